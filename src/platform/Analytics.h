#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>

// The analytics event service. Events are written as one console line each; tests
// replace the sink to see them.
class Analytics
{
public:
    // Texts, and numbers where an event counts something (the login's "success").
    using Parameters = QVariantMap;
    using Sink = std::function<void(const QString& name, const Parameters& parameters)>;

    static void start();
    static bool isStarted();
    static void logEvent(const QString& name, const Parameters& parameters = {});

    // Replaces where events go (null restores the console).
    static void setSink(Sink sink);
};
