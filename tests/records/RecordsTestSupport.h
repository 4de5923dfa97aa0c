#pragma once
// What the record tests share: JSON fixtures in, compact JSON out, and the data-row types
// declared once for the whole folder (its files are compiled together in the test build).

#include "records/Mapper.h"
#include "records/WorkOrderViews.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <optional>

namespace records_testing {

// The object of a JSON fixture; a fixture that does not parse stops the test binary.
inline QJsonObject object(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.object();
}

inline QByteArray compact(const QJsonObject& json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// A record decoded from `json` and written out again, compact.
template <RecordType R>
QByteArray compactRoundTrip(const QJsonObject& json)
{
    return compact(toJSONObject(*decodeRecord<R>(json)));
}

// The clock's time in the tests that fix it.
inline const QDateTime fixedNow(QDate(2026, 1, 15), QTime(9, 30, 0));

}

Q_DECLARE_METATYPE(WorkOrderDiscountType)
Q_DECLARE_METATYPE(std::optional<double>)
