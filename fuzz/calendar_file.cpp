// The calendar file read back as a new run finds it (the device calendar's stand-in): cut or
// folded lines, bad dates, unknown properties, any bytes. What it reads is queried as the
// appointment screens do, and written out and read again it gives the same text.
#include "FuzzSupport.h"

#include "platform/EventStore.h"

#include <cstdlib>

namespace {
// The text without its time stamps, which say when it was written.
QByteArray withoutStamps(const QByteArray& text)
{
    QByteArray out;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("DTSTAMP:"))
            out += line + '\n';
    }
    return out;
}
}

BREVAN_FUZZ_TARGET
{
    // What a new run reads from the file (it hands the reader the file's bytes as they are).
    EventStore::setStorageFile({});
    (void)EventStore::readICalendarText(fuzzing::bytes(data, size));
    EventStore store;
    QStringList calendars;
    for (const EventCalendar& calendar : store.calendars())
        calendars.append(calendar.calendarIdentifier);
    const QList<CalendarEvent> events =
        store.events(QDateTime(QDate(1, 1, 1), QTime(0, 0)), QDateTime(QDate(9999, 12, 31), QTime(23, 59)), calendars);
    for (const CalendarEvent& event : events) {
        if (!store.event(event.eventIdentifier))
            std::abort();
    }

    const QByteArray written = EventStore::iCalendarText();
    if (!EventStore::readICalendarText(written))
        std::abort();
    if (withoutStamps(EventStore::iCalendarText()) != withoutStamps(written))
        std::abort();
    return 0;
}
