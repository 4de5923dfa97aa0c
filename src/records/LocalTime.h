#pragma once
// The device's local wall-clock time, as the back office writes dates, and the instants it
// names. Reading thousands of dates must not ask the C library about the time zone for each
// one (without TZ set it reads the zone file on every call), so the offset of each local day
// is asked once and remembered; days next to a clock change are resolved one by one.

#include <QDateTime>

namespace LocalTime {

// The instant that the local wall-clock `date` and `time` name, as a date-time that carries
// the local offset of that instant (its date() and time() are the wall-clock values given).
// A time that a clock change skips becomes the first valid time after the gap (02:30 on the
// spring-forward night is 03:00; a midnight that is skipped becomes that day's start); a time
// that occurs twice is the first of the two. Invalid when the date or the time is.
QDateTime at(QDate date, QTime time);

// The local wall-clock date and time of `date`, as a date-time whose date() and time() are
// those values. A local or fixed-offset date keeps its own wall clock (an edited date keeps
// the day the user chose); a UTC or zone date is converted to the device's zone.
QDateTime wallClock(const QDateTime& date);

}
