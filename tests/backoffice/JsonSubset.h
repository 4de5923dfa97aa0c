#pragma once
// Comparing a request body with the members a test cares about.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace backoffice_testing {

// Every member of an expected object is in the actual one with a value that holds it in
// turn; arrays hold element by element and have the same length; other values compare equal.
inline bool holds(const QJsonValue& actual, const QJsonValue& expected)
{
    if (expected.isObject()) {
        if (!actual.isObject())
            return false;
        const QJsonObject object = actual.toObject();
        const QJsonObject wanted = expected.toObject();
        for (auto member = wanted.begin(); member != wanted.end(); ++member) {
            if (!object.contains(member.key()) || !holds(object.value(member.key()), member.value()))
                return false;
        }
        return true;
    }
    if (expected.isArray()) {
        if (!actual.isArray() || actual.toArray().size() != expected.toArray().size())
            return false;
        for (qsizetype i = 0; i < expected.toArray().size(); ++i) {
            if (!holds(actual.toArray().at(i), expected.toArray().at(i)))
                return false;
        }
        return true;
    }
    return actual == expected;
}

// The same for a body text: the body is JSON and holds `expected` (JSON text too).
inline bool bodyHolds(const QByteArray& body, const QByteArray& expected)
{
    const QJsonDocument sent = QJsonDocument::fromJson(body);
    const QJsonDocument wanted = QJsonDocument::fromJson(expected);
    if (sent.isNull() || wanted.isNull())
        return false;
    const auto value = [](const QJsonDocument& document) {
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    };
    return holds(value(sent), value(wanted));
}

}
