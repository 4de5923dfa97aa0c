#pragma once
#include "platform/EventScreens.h"
#include "platform/EventStore.h"
#include "platform/ViewController.h"
#include "sale/MasterViewControllerDelegate.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class Appointment;
class BarButtonItem;
class QListWidget;

// The store's appointments as events of the device calendar "Brevan" ("Main",
// "appointmentsViewController"): a main-menu screen for all of them, or pushed by a dashboard for
// one customer's. The back office holds them: every load throws the calendar away and makes it
// again from the appointments of a month either side of today, and every event added, changed or
// removed in the calendar's screens is sent back as the matching appointment.
//
// Callers may set `contactId` and `isSlideButtonEnabled` (also by property), and
// appointmentContact, before the push.
class AppointmentsViewController : public ViewController,
                                   public EventEditViewDelegate,
                                   public MasterViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString contactId READ contactIdText WRITE setContactId)
    Q_PROPERTY(bool isSlideButtonEnabled MEMBER isSlideButtonEnabled)
public:
    static inline const QString kCalendarTitle = QStringLiteral("Brevan");

    explicit AppointmentsViewController(QWidget* parent = nullptr);
    ~AppointmentsViewController() override;

    QPointer<QListWidget> tableView;
    std::optional<QString> contactId;
    bool isSlideButtonEnabled = true;
    bool shouldFetchEvents = false;
    std::optional<EventCalendar> calendar;
    std::optional<EventStore> eventStore;
    QList<CalendarEvent> eventsList;
    BarButtonItem* addButton = nullptr;

    QString contactIdText() const { return contactId.value_or(QString()); }
    void setContactId(const QString& id) { contactId = id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

    void loadEvents();
    void readCalendar();
    void addNewAppointment();
    void openEvent(int row);
    // The title and subtitle of row `row`.
    QPair<QString, QString> rowTexts(int row) const;
    void contactSelected(std::shared_ptr<Contact> contact) override;
    void eventEditViewDidComplete(EventEditViewController* controller, EventEditViewAction action) override;

    // "EEE dd MMM yyyy HH:mm - " and the end: its time alone on the start's date, else in full.
    static QString dateText(const QDateTime& start, const QDateTime& end);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void presentNewEventEditor();
    void makeInert();
    // A calendar file that could not be read, and where it was kept, told once.
    void tellOfUnreadableCalendarFile();
    void reloadTable();
};

// One event of the calendar, shown from the appointments' list; its changes and its removal go
// to the back office as the matching appointment's. The destination of the list's rows.
class EventViewController : public EventDetailScreen, public EventDetailDelegate, public EventEditViewDelegate
{
    Q_OBJECT
public:
    explicit EventViewController(QWidget* parent = nullptr);

    // Kept when the view loads: a removal is still matched once the calendar has dropped the event.
    std::optional<QString> eventIdentifier;

    void eventViewDidComplete(EventDetailScreen* controller, EventViewAction action) override;
    void eventEditViewDidComplete(EventEditViewController* controller, EventEditViewAction action) override;

protected:
    void viewDidLoad() override;
    EventEditViewDelegate* editDelegate() override { return this; }
};

namespace appointments {
// The first appointment of the loaded list whose event is `eventIdentifier`; none for an absent
// or empty identifier.
std::shared_ptr<Appointment> matching(const std::optional<QString>& eventIdentifier);
// The appointment's fields from the event (store, dates, subject, place, notes, all-day, event).
void fillFromEvent(Appointment& appointment, const CalendarEvent& event);
// The answer of a write: none tells there is no connection, false the refusal, true pops the
// top screen of `screen`'s navigation.
void handleWrite(ViewController* screen, std::optional<bool> accepted);
// Sends what the edit screen did with `event`: the update or creation when saved, the removal
// when deleted (matched by `deletedIdentifier`).
void sendEdit(ViewController* screen, EventEditViewAction action, const CalendarEvent& event,
              const std::optional<QString>& deletedIdentifier);
}
