#pragma once
// Our stand-in of the device's calendar database: calendars and their events, the permission to
// use them, and the screens that show and edit one event (EventEditViewController,
// EventDetailScreen).
//
// Every EventStore reads and writes the one database of the run. On the desktop it is kept in one
// iCalendar (RFC 5545) file readable by the user only, in the application's data folder, read when
// the first EventStore of the run is made; tests use the database in memory (setStorageFile({}))
// and script the permission.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A calendar of the database.
class EventCalendar
{
public:
    QString calendarIdentifier;
    QString title;
    QString sourceIdentifier;
};

// An event of a calendar. A new event has no identifier until it is saved.
class CalendarEvent
{
public:
    QString eventIdentifier;
    QString calendarIdentifier;
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    bool allDay = false;
    std::optional<QString> location;
    std::optional<QString> notes;
};

class EventStore
{
public:
    enum class AuthorizationStatus { NotDetermined, Restricted, Denied, FullAccess, WriteOnly };

    EventStore();

    // The permission to use the events, and the answer when it is asked for. The answer comes
    // later, as from another thread, and is passed to the main thread.
    static AuthorizationStatus authorizationStatus();
    void requestAccess(std::function<void(bool granted)> completion);
    // Tests: the status now, and the answer the user gives when asked.
    static void setAuthorizationStatus(AuthorizationStatus status);
    static void setAccessAnswer(bool granted);

    // Where the database is kept: a file (made readable by the user only), or memory for an
    // empty path. Changing it empties the database of the run and reads the file, if any.
    static void setStorageFile(const QString& path);
    static QString defaultStorageFile();

    // A file that cannot be opened, or read as a calendar, is not written over: it is moved
    // aside in its folder as "<name>-unreadable.<suffix>" (readable by the user only) and the
    // database starts empty. When it cannot be moved, nothing is saved to it (saves fail) and
    // `file` is the file itself. The screens that use the calendar tell the user, once: this
    // hands the finding over and forgets it.
    struct UnreadableFile
    {
        QString file;
        bool movedAside = false;
    };
    static std::optional<UnreadableFile> takeUnreadableFile();

    QList<EventCalendar> calendars() const;
    // The calendar new events go to: the first one, or a calendar of the local source made for it.
    EventCalendar defaultCalendarForNewEvents();
    // False, with the reason, when it could not be saved or removed.
    bool saveCalendar(EventCalendar& calendar, QString* error = nullptr);
    bool removeCalendar(const EventCalendar& calendar, QString* error = nullptr);
    // Saves a new event (giving it its identifier) or the changes to one.
    bool saveEvent(CalendarEvent& event, QString* error = nullptr);
    bool removeEvent(const QString& eventIdentifier, QString* error = nullptr);
    std::optional<CalendarEvent> event(const QString& eventIdentifier) const;
    // The events that overlap [start, end) in the given calendars, in the database's order.
    QList<CalendarEvent> events(const QDateTime& start, const QDateTime& end, const QStringList& calendarIdentifiers) const;

    // The iCalendar text of the whole database, and the database read back from one (what the
    // file holds). Text values are escaped as RFC 5545 says; a leading byte-order mark is read
    // past. False, with the database left as it was, for a text that is no calendar.
    static QByteArray iCalendarText();
    static bool readICalendarText(const QByteArray& text);
};
