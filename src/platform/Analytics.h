#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>

// The analytics event service. Events are written as one console line each; tests
// replace the sink to see them.
class Analytics
{
public:
    // Texts, numbers where an event counts or prices something (the login's "success"), and
    // lists of maps where an event names several things (the items added to a cart).
    using Parameters = QVariantMap;
    using Sink = std::function<void(const QString& name, const Parameters& parameters)>;

    static void start();
    static bool isStarted();
    static void logEvent(const QString& name, const Parameters& parameters = {});

    // Replaces where events go (null restores the console).
    static void setSink(Sink sink);
};
