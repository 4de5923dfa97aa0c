#include "platform/Analytics.h"

#include <QDebug>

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
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    qInfo().noquote() << "analytics:" << name << parts.join(QLatin1String(", "));
}

void Analytics::setSink(Sink s)
{
    sink() = std::move(s);
}
