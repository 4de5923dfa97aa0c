#pragma once
// For the table-driven tests of the customer, prescription and appointment operations:
// what a completion received, written as a short text so that one table column can hold
// the expectation of any completion kind.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTest>
#include <memory>
#include <optional>

namespace backoffice_testing {

// A data row whose tag is built at run time.
inline QTestData& newRow(const QByteArray& tag)
{
    return QTest::newRow(tag.constData());
}

inline QString describe(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

inline QString describe(const std::optional<bool>& value)
{
    return value ? describe(*value) : QStringLiteral("null");
}

inline QString describe(const std::optional<QString>& text)
{
    return text ? QLatin1Char('\'') + *text + QLatin1Char('\'') : QStringLiteral("null");
}

inline QString describe(qint64 number)
{
    return QString::number(number);
}

template <class T>
QString describe(const std::optional<QList<std::shared_ptr<T>>>& list)
{
    return list ? QStringLiteral("list of %1").arg(list->size()) : QStringLiteral("null");
}

// A record result: null, or what `show` tells of the record.
template <class R, class Show>
QString describe(const std::shared_ptr<R>& record, Show show)
{
    return record ? show(*record) : QStringLiteral("null");
}

// The keys of a JSON object whose value is null.
inline QStringList nullKeys(const QJsonObject& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isNull())
            keys << it.key();
    }
    keys.sort();
    return keys;
}

}
