#include "records/LocalTime.h"

#include <QHash>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace {
constexpr qint64 secondsPerDay = 86400;
constexpr qint64 unixEpochJulianDay = 2440588;
// Wider than any offset from UTC a zone has ever had.
constexpr qint64 offsetMargin = 16 * 3600;
constexpr int nearAClockChange = std::numeric_limits<int>::min();

// The zone's offset at an instant, from the C library's own conversion of that instant. One
// instant has one offset; asking QDateTime instead goes through a local wall-clock time, which
// on a night the clocks go back names two instants, and which of them it then takes depends on
// what was converted before.
int systemOffsetAt(qint64 utcSeconds)
{
    const auto time = std::time_t(utcSeconds);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return 0;
    return int(local.tm_gmtoff);
}

QDateTime instant(qint64 utcMSecs, int offset)
{
    return QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::OffsetFromUTC, offset);
}

// The offset of each local day that has one offset throughout, asked of the system once.
// A day is settled when the offset is the same from 16 hours before its start to 16 hours
// after its end (every instant whose local time falls in the day lies in that span) and at
// its middle; zones change their clocks months apart, never twice within a day.
class DayOffsets
{
public:
    // The day's offset in seconds, or nearAClockChange.
    int offsetOf(qint64 julianDay)
    {
        forgetWhenTheZoneChanged();
        const auto found = offsets_.constFind(julianDay);
        if (found != offsets_.cend())
            return *found;
        if (offsets_.size() >= maximumDays)
            offsets_.clear();
        const qint64 start = (julianDay - unixEpochJulianDay) * secondsPerDay;
        const int before = systemOffsetAt(start - offsetMargin);
        const int middle = systemOffsetAt(start + secondsPerDay / 2);
        const int after = systemOffsetAt(start + secondsPerDay + offsetMargin);
        const int offset = before == middle && middle == after ? before : nearAClockChange;
        offsets_.insert(julianDay, offset);
        return offset;
    }

private:
    static constexpr qsizetype maximumDays = 1 << 16;

    // A process may set TZ while it runs (tests do); the days asked before then are void.
    void forgetWhenTheZoneChanged()
    {
        const char* zone = std::getenv("TZ");
        if ((zone != nullptr) == zoneSet_ && (!zone || zone_ == zone))
            return;
        zoneSet_ = zone != nullptr;
        zone_ = zone ? zone : "";
        offsets_.clear();
        // localtime_r() need not read TZ again by itself.
        tzset();
    }

    QHash<qint64, int> offsets_;
    std::string zone_;
    bool zoneSet_ = false;
};

DayOffsets& dayOffsets()
{
    thread_local DayOffsets offsets;
    return offsets;
}

// A wall-clock time within a day and a half of a clock change, asked of the system directly.
QDateTime resolveNearAChange(qint64 wallMSecs)
{
    const qint64 wall = wallMSecs / 1000;
    const qint64 fraction = wallMSecs % 1000;
    const int before = systemOffsetAt(wall - offsetMargin);
    const int after = systemOffsetAt(wall + offsetMargin);
    std::optional<qint64> first;
    int firstOffset = 0;
    for (const int offset : {before, after}) {
        const qint64 candidate = wall - offset;
        if (systemOffsetAt(candidate) == offset && (!first || candidate < *first)) {
            first = candidate;
            firstOffset = offset;
        }
    }
    if (first)
        return instant(*first * 1000 + fraction, firstOffset);
    if (after <= before)
        return {};
    // Skipped: the clock jumps from `before` to `after` somewhere between these two instants;
    // the first valid time after the gap is the local time of that jump.
    qint64 low = wall - after;
    qint64 high = wall - before;
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        (systemOffsetAt(middle) == before ? low : high) = middle;
    }
    return instant(high * 1000, systemOffsetAt(high));
}
}

QDateTime LocalTime::at(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 wallMSecs = (date.toJulianDay() - unixEpochJulianDay) * secondsPerDay * 1000
                             + time.msecsSinceStartOfDay();
    const int offset = dayOffsets().offsetOf(date.toJulianDay());
    if (offset == nearAClockChange)
        return resolveNearAChange(wallMSecs);
    return instant(wallMSecs - qint64(offset) * 1000, offset);
}

QDateTime LocalTime::wallClock(const QDateTime& date)
{
    switch (date.timeSpec()) {
    case Qt::LocalTime:
    case Qt::OffsetFromUTC:
        return date;
    default:
        return date.toLocalTime();
    }
}
