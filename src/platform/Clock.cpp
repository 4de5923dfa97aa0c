/*
 * Gives the time from an installed source, or the system's local time when there is none.
 */
#include "platform/Clock.h"

namespace {
std::function<QDateTime()>& clockSource()
{
    static std::function<QDateTime()> s;
    return s;
}
}

QDateTime Clock::now()
{
    return clockSource() ? clockSource()() : QDateTime::currentDateTime();
}

void Clock::setSource(std::function<QDateTime()> s)
{
    clockSource() = std::move(s);
}
