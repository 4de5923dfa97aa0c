#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Property lists in their XML form, as the bundle keeps forms and settings: dict (QVariantMap),
// array (QVariantList), string, integer (qint64), real (double), true/false, date (QDateTime)
// and data (QByteArray). Nothing when the text is not a well-formed property list.
namespace PropertyList {

std::optional<QVariant> read(const QByteArray& xml);
// The bundle resource ":/bundle/<name>.plist" when it is a dictionary.
std::optional<QVariantMap> bundleDictionary(const QString& name);

}
