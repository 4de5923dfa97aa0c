#pragma once
#include <QDateTime>
#include <functional>

// The current time, replaceable in tests.
class Clock
{
public:
    static QDateTime now();
    // A fixed or scripted time source; null returns to the system clock.
    static void setSource(std::function<QDateTime()> source);
};
