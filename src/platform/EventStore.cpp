/*
 * Holds the calendars and events of the whole process in one shared database and mirrors them to
 * an iCalendar file. EventStore objects are only doors to that database: the first one constructed
 * after setStorageFile reads the file, so the path has to be set before a store is made. Each
 * change is applied in memory first, and then the complete text is written out again. Reading
 * replaces the lists instead of merging into them. A file that does not read is renamed out of the
 * way, and saving is refused if that rename fails.
 */
#include "platform/EventStore.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QCoreApplication>
#include <QDebug>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <utility>

namespace {
// The run's calendar database.
struct EventDatabase
{
    QList<EventCalendar> calendars;
    QList<CalendarEvent> events;
    // Empty means memory only: loading finds nothing to read, and saving succeeds without writing.
    QString file;
    // Set before the file is tried, so each path is read at most once, whether or not the reading
    // succeeds; setStorageFile clears it.
    bool loaded = false;
    // False while an unreadable file could not be moved aside: it is not written over.
    bool writable = true;
    // Kept until takeUnreadableFile collects it or another storage file is set.
    std::optional<EventStore::UnreadableFile> unreadable;
    EventStore::AuthorizationStatus status = EventStore::AuthorizationStatus::FullAccess;
    // The answer requestAccess will give; setAccessAnswer changes it.
    bool answer = true;
};

// Created on first use and then shared by all EventStore objects and by the static functions.
EventDatabase& eventDatabase()
{
    static EventDatabase database;
    return database;
}

const QString kLocalSource = QStringLiteral("local");
const char* const kCalendarProperty = "X-BREVAN-CALENDAR";

QString newEventIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A file that cannot be opened or read as a calendar is moved aside, readable by the user only,
// so that the next save does not write an empty calendar over it; the screens tell the user.
void setAside(EventDatabase& database)
{
    const QFileInfo held(database.file);
    const QDir folder = held.absoluteDir();
    // For calendar.ics the suffix is ".ics" and the first target is calendar-unreadable.ics. A
    // name without a suffix gets no trailing dot.
    const QString suffix = held.suffix().isEmpty() ? QString() : QLatin1Char('.') + held.suffix();
    QString target = folder.filePath(held.completeBaseName() + QStringLiteral("-unreadable") + suffix);
    // Earlier set-aside files are kept: the next names are calendar-unreadable-2.ics, then -3. The
    // link test is separate because exists() follows a link and says false when its target is
    // missing.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = folder.filePath(held.completeBaseName() + QStringLiteral("-unreadable-%1").arg(n) + suffix);
    const bool moved = QFile::rename(database.file, target);
    // If the calendar path was a symbolic link, the renamed entry can still be one, and then its
    // permissions are left alone.
    if (moved && !QFileInfo(target).isSymLink())
        privatefiles::narrow(target);
    // Reports where the content is now: the new name when it was moved, the old one otherwise.
    database.unreadable = EventStore::UnreadableFile{moved ? target : database.file, moved};
    database.writable = moved;
    qWarning().noquote() << "The calendar file could not be read:" << database.file
                         << (moved ? QStringLiteral("(set aside as %1)").arg(target) : QStringLiteral("(not moved)"));
}

void loadOnce()
{
    EventDatabase& database = eventDatabase();
    if (database.loaded)
        return;
    database.loaded = true;
    if (database.file.isEmpty())
        return;
    // A missing file is an ordinary first start with empty lists. A link whose target is missing
    // also fails exists(), but it goes on to the open below, fails there and is set aside.
    const QFileInfo info(database.file);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(database.file);
    bool read = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        // readAll can return part of a file when reading fails, so the error is checked before
        // parsing; a partial text never reaches the lists.
        read = file.error() == QFileDevice::NoError && EventStore::readICalendarText(text);
    }
    if (!read)
        setAside(database);
}

// Writes the complete calendar, not just the change. The lists are already changed when this runs,
// and a false result does not undo that.
bool persist(QString* error)
{
    const EventDatabase& database = eventDatabase();
    if (database.file.isEmpty())
        return true;
    // The unreadable original still sits at this path, and writing here would destroy it.
    if (!database.writable) {
        if (error)
            *error = QStringLiteral("The calendar file could not be read nor moved aside");
        return false;
    }
    // The store's appointments name its customers.
    return privatefiles::save(database.file, EventStore::iCalendarText(), error);
}

// ---- iCalendar text ----------------------------------------------------------------------------

QString icsEscape(const QString& text)
{
    // Backslash, semicolon and comma get a backslash in front and a line feed becomes the two
    // characters \n, so a value always stays on one content line. Carriage returns are dropped,
    // which turns a CR LF pair into a single \n.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(','))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

QString icsUnescape(const QString& text)
{
    QString out;
    // Goes through once from left to right, taking a backslash together with the character after
    // it. An escaped backslash followed by n therefore gives a backslash and an n, which replacing
    // \n first would turn into a line break. A lone backslash at the very end is kept.
    for (qsizetype n = 0; n < text.size(); ++n) {
        const QChar c = text.at(n);
        if (c == QLatin1Char('\\') && n + 1 < text.size()) {
            const QChar next = text.at(++n);
            out += next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += c;
        }
    }
    return out;
}

QString icsTime(const QDateTime& time)
{
    // The Z in the pattern is only a quoted letter, so the time has to be converted first: 14:30
    // at UTC+2 is written as T123000Z. Fractions of a second are lost.
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QDateTime icsTimeRead(const QString& text)
{
    // Only this exact form is accepted. Anything else, such as a date without a time, gives an
    // invalid time, and the reader then leaves the event out.
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The quoted Z tells the parser nothing about the zone, so the digits come out as local time.
    // This relabels them as UTC without shifting them, and only then does the conversion to local
    // time give the right moment.
    time.setTimeSpec(Qt::UTC);
    return time.toLocalTime();
}

// One content line, folded so that no line holds more than 75 octets (a continuation's leading
// blank counted, the CR LF not), never inside a UTF-8 sequence.
void icsLine(QByteArray& out, const QString& name, const QString& value)
{
    constexpr qsizetype kLineOctets = 75;
    QByteArray line = (name + QLatin1Char(':') + value).toUtf8();
    // The limit counts octets, not characters, which is why the line is converted to UTF-8 before
    // it is measured.
    qsizetype room = kLineOctets;
    while (line.size() > room) {
        qsizetype cut = room;
        // Octets of the form 10xxxxxx continue a character, so the cut moves back to the octet
        // that starts one. With a three-octet character at offsets 74 to 76, the cut goes from 75
        // to 74 and the character moves whole to the next line.
        while (cut > 0 && (uchar(line.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += line.left(cut) + "\r\n ";
        line = line.mid(cut);
        // The blank that starts a continuation takes one octet: 160 ASCII octets are split into
        // 75, 74 and 11.
        room = kLineOctets - 1;
    }
    out += line + "\r\n";
}
}

EventStore::EventStore()
{
    loadOnce();
}

EventStore::AuthorizationStatus EventStore::authorizationStatus()
{
    return eventDatabase().status;
}

void EventStore::setAuthorizationStatus(AuthorizationStatus status)
{
    eventDatabase().status = status;
}

void EventStore::setAccessAnswer(bool granted)
{
    eventDatabase().answer = granted;
}

// Always answers through the event loop, never inside the call itself, so the caller can finish
// its own work first.
void EventStore::requestAccess(std::function<void(bool)> completion)
{
    // The user's answer arrives later and is handed over on the main thread.
    QTimer::singleShot(0, QCoreApplication::instance(), [completion = std::move(completion)] {
        // The answer is read when the timer fires, so a setAccessAnswer made in between still
        // counts. The status is updated before the completion runs, which therefore already sees
        // the new one.
        EventDatabase& database = eventDatabase();
        database.status = database.answer ? AuthorizationStatus::FullAccess : AuthorizationStatus::Denied;
        if (completion)
            completion(database.answer);
    });
}

// Forgets what is in memory and notes the path, but reads nothing. Stores that already exist see
// empty lists until another EventStore is constructed and loads the file.
void EventStore::setStorageFile(const QString& path)
{
    EventDatabase& database = eventDatabase();
    database.calendars.clear();
    database.events.clear();
    database.file = path;
    database.loaded = false;
    database.writable = true;
    database.unreadable.reset();
}

std::optional<EventStore::UnreadableFile> EventStore::takeUnreadableFile()
{
    // Hands the report over and clears it in one step, so the user is told once; later calls
    // return none.
    return std::exchange(eventDatabase().unreadable, std::nullopt);
}

QString EventStore::defaultStorageFile()
{
    // Only names the path; it takes effect when it is passed to setStorageFile.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("calendar.ics"));
}

QList<EventCalendar> EventStore::calendars() const
{
    return eventDatabase().calendars;
}

// The first calendar held is the default. With none there, asking for it creates one called
// "Calendar" and saves it, so this call can write to the file. saveCalendar fills in the
// identifier, which the returned copy then carries.
EventCalendar EventStore::defaultCalendarForNewEvents()
{
    EventDatabase& database = eventDatabase();
    if (!database.calendars.isEmpty())
        return database.calendars.first();
    EventCalendar calendar{QString(), QStringLiteral("Calendar"), kLocalSource};
    saveCalendar(calendar);
    return calendar;
}

// Adds or replaces by identifier. The caller's object is changed as well: it receives the default
// source and a new identifier where these are empty.
bool EventStore::saveCalendar(EventCalendar& calendar, QString* error)
{
    EventDatabase& database = eventDatabase();
    if (calendar.sourceIdentifier.isEmpty())
        calendar.sourceIdentifier = kLocalSource;
    if (calendar.calendarIdentifier.isEmpty()) {
        calendar.calendarIdentifier = newEventIdentifier();
        database.calendars.append(calendar);
    } else {
        bool found = false;
        for (EventCalendar& held : database.calendars) {
            if (held.calendarIdentifier == calendar.calendarIdentifier) {
                held = calendar;
                found = true;
            }
        }
        // A calendar with an unknown identifier is added under that identifier rather than
        // refused.
        if (!found)
            database.calendars.append(calendar);
    }
    return persist(error);
}

bool EventStore::removeCalendar(const EventCalendar& calendar, QString* error)
{
    EventDatabase& database = eventDatabase();
    const qsizetype before = database.calendars.size();
    database.calendars.removeIf([&](const EventCalendar& held) { return held.calendarIdentifier == calendar.calendarIdentifier; });
    if (database.calendars.size() == before) {
        if (error)
            *error = QStringLiteral("No such calendar");
        return false;
    }
    // Events belong to a calendar through its identifier, so they go with it; otherwise they would
    // name a calendar that no longer exists. One write covers both removals.
    database.events.removeIf([&](const CalendarEvent& held) { return held.calendarIdentifier == calendar.calendarIdentifier; });
    return persist(error);
}

// Checks the event, gives a new one its identifier, then adds it or replaces the held one. A
// rejected event is left unchanged.
bool EventStore::saveEvent(CalendarEvent& event, QString* error)
{
    EventDatabase& database = eventDatabase();
    const bool known = std::any_of(database.calendars.cbegin(), database.calendars.cend(),
                                   [&](const EventCalendar& held) { return held.calendarIdentifier == event.calendarIdentifier; });
    // The calendar must be held already, and the end may equal the start but not precede it.
    if (!known || !event.startDate.isValid() || !event.endDate.isValid() || event.endDate < event.startDate) {
        if (error)
            *error = known ? QStringLiteral("The event's dates are not valid") : QStringLiteral("No such calendar");
        return false;
    }
    if (event.eventIdentifier.isEmpty()) {
        event.eventIdentifier = newEventIdentifier();
        database.events.append(event);
    } else {
        bool found = false;
        for (CalendarEvent& held : database.events) {
            if (held.eventIdentifier == event.eventIdentifier) {
                held = event;
                found = true;
            }
        }
        if (!found)
            database.events.append(event);
    }
    // When writing fails, the event stays in memory with its identifier, and the next write that
    // succeeds includes it.
    return persist(error);
}

bool EventStore::removeEvent(const QString& eventIdentifier, QString* error)
{
    EventDatabase& database = eventDatabase();
    const qsizetype before = database.events.size();
    database.events.removeIf([&](const CalendarEvent& held) { return held.eventIdentifier == eventIdentifier; });
    // An unchanged count means nothing matched; the call then fails without rewriting the file.
    if (database.events.size() == before) {
        if (error)
            *error = QStringLiteral("No such event");
        return false;
    }
    return persist(error);
}

std::optional<CalendarEvent> EventStore::event(const QString& eventIdentifier) const
{
    // The const view keeps the loop from detaching, and so copying, a list that shares its data
    // with another.
    for (const CalendarEvent& held : std::as_const(eventDatabase().events)) {
        if (held.eventIdentifier == eventIdentifier)
            return held;
    }
    return std::nullopt;
}

QList<CalendarEvent> EventStore::events(const QDateTime& start, const QDateTime& end, const QStringList& calendarIdentifiers) const
{
    QList<CalendarEvent> found;
    for (const CalendarEvent& held : std::as_const(eventDatabase().events)) {
        // The end of the range is exclusive and its start inclusive. For 10:00 to 11:00, an event
        // from 9:00 to 10:00 is found and one from 11:00 to 12:00 is not. An empty identifier list
        // finds nothing, and the results keep the stored order, not the order of time.
        if (calendarIdentifiers.contains(held.calendarIdentifier) && held.startDate < end && held.endDate >= start)
            found.append(held);
    }
    return found;
}

QByteArray EventStore::iCalendarText()
{
    const EventDatabase& database = eventDatabase();
    QByteArray out;
    icsLine(out, QStringLiteral("BEGIN"), QStringLiteral("VCALENDAR"));
    icsLine(out, QStringLiteral("VERSION"), QStringLiteral("2.0"));
    icsLine(out, QStringLiteral("PRODID"), QStringLiteral("-//Brevan//Calendar//EN"));
    // Calendar definitions stand outside the events, because the reader ignores them inside one.
    for (const EventCalendar& calendar : database.calendars) {
        // The separating semicolons are left unescaped while those within a part are escaped:
        // identifier A, source local and title "Shop; back" give A;local;Shop\; back.
        icsLine(out, QStringLiteral("X-BREVAN-CALENDAR-DEF"),
                icsEscape(calendar.calendarIdentifier) + QLatin1Char(';') + icsEscape(calendar.sourceIdentifier) + QLatin1Char(';')
                    + icsEscape(calendar.title));
    }
    const QString stamp = icsTime(QDateTime::currentDateTimeUtc());
    for (const CalendarEvent& event : database.events) {
        icsLine(out, QStringLiteral("BEGIN"), QStringLiteral("VEVENT"));
        icsLine(out, QStringLiteral("UID"), icsEscape(event.eventIdentifier));
        icsLine(out, QStringLiteral("DTSTAMP"), stamp);
        icsLine(out, QStringLiteral("DTSTART"), icsTime(event.startDate));
        icsLine(out, QStringLiteral("DTEND"), icsTime(event.endDate));
        icsLine(out, QStringLiteral("SUMMARY"), icsEscape(event.title));
        // An absent value writes no line, so it reads back as absent rather than as an empty text.
        if (event.location)
            icsLine(out, QStringLiteral("LOCATION"), icsEscape(*event.location));
        if (event.notes)
            icsLine(out, QStringLiteral("DESCRIPTION"), icsEscape(*event.notes));
        if (event.allDay)
            icsLine(out, QStringLiteral("X-BREVAN-ALLDAY"), QStringLiteral("TRUE"));
        icsLine(out, QLatin1String(kCalendarProperty), icsEscape(event.calendarIdentifier));
        icsLine(out, QStringLiteral("END"), QStringLiteral("VEVENT"));
    }
    icsLine(out, QStringLiteral("END"), QStringLiteral("VCALENDAR"));
    return out;
}

bool EventStore::readICalendarText(const QByteArray& text)
{
    // Unfolded lines: a line that starts with a blank goes on the one before. The octets are
    // joined before they are read as UTF-8, so that a fold inside a character (which some
    // writers make) gives the character back; a leading byte-order mark is skipped.
    const QByteArrayView bytes = QByteArrayView(text).startsWith("\xEF\xBB\xBF") ? QByteArrayView(text).sliced(3)
                                                                                 : QByteArrayView(text);
    QList<QByteArray> joined;
    // Splitting at the line feed and dropping a trailing carriage return accepts both line ending
    // styles. Blank lines are skipped, and a continuation loses only its first blank, so further
    // blanks stay part of the value.
    for (QByteArray raw : bytes.toByteArray().split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if ((raw.startsWith(' ') || raw.startsWith('\t')) && !joined.isEmpty())
            joined.last() += raw.sliced(1);
        else if (!raw.isEmpty())
            joined.append(raw);
    }
    QStringList lines;
    lines.reserve(joined.size());
    for (const QByteArray& line : std::as_const(joined))
        lines.append(QString::fromUtf8(line));
    // Checked before anything is cleared, so a text that is not a calendar leaves the lists as
    // they were. An empty file has no first line and is refused too.
    if (lines.value(0) != QLatin1String("BEGIN:VCALENDAR"))
        return false;
    EventDatabase& database = eventDatabase();
    database.calendars.clear();
    database.events.clear();
    std::optional<CalendarEvent> current;
    for (const QString& line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // Parameters after a semicolon are cut off: DTSTART;VALUE=DATE:20240105 gives the name
        // DTSTART and the value 20240105.
        const QString name = line.left(colon).section(QLatin1Char(';'), 0, 0).toUpper();
        const QString value = line.mid(colon + 1);
        if (name == QLatin1String("X-BREVAN-CALENDAR-DEF") && !current) {
            // Identifier, source and title, separated by unescaped semicolons.
            QStringList parts{QString()};
            // Escape pairs are copied untouched, so an escaped semicolon does not split, and each
            // part is unescaped exactly once below. A;local;Shop\; back gives three parts, the
            // last being Shop\; back.
            for (qsizetype n = 0; n < value.size(); ++n) {
                if (value.at(n) == QLatin1Char('\\') && n + 1 < value.size()) {
                    parts.last() += value.mid(n, 2);
                    ++n;
                } else if (value.at(n) == QLatin1Char(';')) {
                    parts.append(QString());
                } else {
                    parts.last() += value.at(n);
                }
            }
            // A definition without exactly three parts is ignored. The text has the source before
            // the title, whereas the struct takes the title first, hence the order 0, 2, 1.
            if (parts.size() == 3)
                database.calendars.append({icsUnescape(parts.at(0)), icsUnescape(parts.at(2)), icsUnescape(parts.at(1))});
        } else if (name == QLatin1String("BEGIN") && value == QLatin1String("VEVENT")) {
            // Starts from an empty event, so nothing carries over from the one before; an event
            // still open at this point is discarded.
            current = CalendarEvent();
        } else if (name == QLatin1String("END") && value == QLatin1String("VEVENT") && current) {
            // An event is kept only with an identifier and two readable times; one without them is
            // skipped and the rest of the file is still read.
            if (!current->eventIdentifier.isEmpty() && current->startDate.isValid() && current->endDate.isValid())
                database.events.append(*current);
            current.reset();
        } else if (current) {
            // Properties not named here are ignored, so they are gone from the file after the next
            // save.
            if (name == QLatin1String("UID"))
                current->eventIdentifier = icsUnescape(value);
            else if (name == QLatin1String("DTSTART"))
                current->startDate = icsTimeRead(value);
            else if (name == QLatin1String("DTEND"))
                current->endDate = icsTimeRead(value);
            else if (name == QLatin1String("SUMMARY"))
                current->title = icsUnescape(value);
            else if (name == QLatin1String("LOCATION"))
                current->location = icsUnescape(value);
            else if (name == QLatin1String("DESCRIPTION"))
                current->notes = icsUnescape(value);
            else if (name == QLatin1String("X-BREVAN-ALLDAY"))
                current->allDay = value == QLatin1String("TRUE");
            else if (name == QLatin1String(kCalendarProperty))
                current->calendarIdentifier = icsUnescape(value);
        }
    }
    return true;
}
