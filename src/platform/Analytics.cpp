/*
 * Sends events either to a sink set by setSink() or, without one, to the console as a line of
 * text. The sink and the started flag are process-wide statics; start() sets the flag, and
 * logEvent() works whether or not it is set.
 */
#include "platform/Analytics.h"

#include <QDebug>
#include <QStringList>

namespace {
Analytics::Sink& sink()
{
    static Analytics::Sink s;
    return s;
}
bool& started()
{
    static bool s = false;
    return s;
}

// A parameter as the console line shows it: a list as [a, b], a map as {key=value, ...},
// nested as deep as they go; anything else as its text.
QString parameterText(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QStringList parts;
        // toList() turns a string list into a variant list too, so one loop serves both types.
        const QVariantList list = value.toList();
        for (const QVariant& element : list)
            parts << parameterText(element);
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    if (type == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            parts << it.key() + QLatin1Char('=') + parameterText(it.value());
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    return value.toString();
}
}

void Analytics::start()
{
    started() = true;
}

bool Analytics::isStarted()
{
    return started();
}

void Analytics::logEvent(const QString& name, const Parameters& parameters)
{
    if (sink()) {
        sink()(name, parameters);
        return;
    }
    QStringList parts;
    // The map runs in key order: qty 2 and name Tea print as name=Tea, qty=2.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        parts << it.key() + QLatin1Char('=') + parameterText(it.value());
    qInfo().noquote() << "analytics:" << name << parts.join(QLatin1String(", "));
}

void Analytics::setSink(Sink s)
{
    sink() = std::move(s);
}
