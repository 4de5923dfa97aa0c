/*
 * Keeps a device calendar as a mirror of the back office's appointments, lists its events, and
 * turns what the user does in the event screens into writes. loadEvents makes the calendar anew
 * and stores each saved event's identifier in the appointment's EventID; matching uses that
 * identifier to get from an event back to its appointment. The list and the single event screen
 * both end in sendEdit, which chooses create, update or remove, and handleWrite deals with the
 * answer. The appointments themselves are held in StateController's shared list, which both
 * screens read through matching.
 */
#include "customers/AppointmentsViewController.h"
#include "customers/ScreenPush.h"

#include "customers/AppointmentContact.h"
#include "customers/AppointmentWrites.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/DeviceSettings.h"
#include "records/DocumentRecords.h"
#include "platform/ListRowDelegate.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QDir>
#include <QListWidget>
#include <QLocale>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAppointments, "brevan.customers.appointments", QtInfoMsg)

namespace appointments {

// Searches the shared list from its start and returns the first match. EventID is written anew by
// each loadEvents, so an identifier kept from before a reload may match nothing.
std::shared_ptr<Appointment> matching(const std::optional<QString>& eventIdentifier)
{
    // An appointment that shows no event matches none.
    if (!eventIdentifier || eventIdentifier->isEmpty())
        return nullptr;
    for (const auto& appointment : std::as_const(StateController::shared()._appointments)) {
        if (appointment && appointment->EventID == eventIdentifier)
            return appointment;
    }
    return nullptr;
}

// Overwrites what an event can carry and leaves UniqueId, ContactId and contact alone, so an
// edited appointment keeps its number and its customer.
void fillFromEvent(Appointment& appointment, const CalendarEvent& event)
{
    appointment.StoreId = DeviceSettings::storeId();
    appointment.StartDate = event.startDate;
    appointment.EndDate = event.endDate;
    appointment.Subject = event.title;
    appointment.Location = event.location;
    appointment.Description = event.notes;
    appointment.IsAllDay = event.allDay;
    appointment.EventID = event.eventIdentifier;
}

void handleWrite(ViewController* screen, const WriteOutcome& outcome)
{
    if (!screen)
        return;
    const QString notDone = localized(QStringLiteral("An error has occured.\nPlease try again!"));
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done:
        break;
    case WriteOutcome::Kind::Lost:
        NetworkController::showNoConnectionAlert(screen);
        return;
    case WriteOutcome::Kind::Refused:
    case WriteOutcome::Kind::Unsent:
        Util::showErrorAlert(screen, outcome.message(notDone));
        return;
    }
    // Only Done gets here; the other kinds have returned and leave the screen open for another
    // try.
    if (NavigationController* navigation = screen->navigationController())
        navigation->popViewController(true);
}

// A delete is matched by deletedIdentifier and a save by the event's own identifier, so a caller
// can pass an identifier it noted earlier for the delete.
void sendEdit(ViewController* screen, EventEditViewAction action, const CalendarEvent& event,
              const std::optional<QString>& deletedIdentifier)
{
    QPointer<ViewController> self(screen);
    const auto answered = [self](const WriteOutcome& outcome) { handleWrite(self, outcome); };
    WriteRoad& road = WriteRoad::shared();
    if (action == EventEditViewAction::Deleted) {
        const std::shared_ptr<Appointment> appointment = matching(deletedIdentifier);
        // The delete goes by the appointment's number, so an event without a matching appointment
        // that has one sends nothing.
        if (appointment && appointment->UniqueId)
            road.submit(appointmentwrites::remove(appointment, screen), answered);
        return;
    }
    if (action != EventEditViewAction::Saved)
        return;
    // A store the settings do not name: nothing is sent.
    if (!DeviceSettings::storeId()) {
        Util::showErrorAlert(screen, localized(QStringLiteral("An error has occured.\nPlease try again!")));
        return;
    }
    if (const std::shared_ptr<Appointment> appointment = matching(event.eventIdentifier)) {
        if (!appointment->UniqueId)
            return;
        // This changes the record in the shared list before the write is submitted, because the
        // send closure reads its fields from that same record.
        fillFromEvent(*appointment, event);
        road.submit(appointmentwrites::update(appointment, screen), answered);
        return;
    }
    // Not added to the shared list here, so the calendar can hold one event more than that list;
    // viewDidAppear goes by that difference.
    auto created = std::make_shared<Appointment>();
    fillFromEvent(*created, event);
    if (appointmentContact) {
        created->ContactId = appointmentContact->ContactId;
        created->contact = appointmentContact;
    }
    // While a write of the event's appointment is out, another adds nothing.
    road.submit(appointmentwrites::create(created, screen), answered);
}

}

// ---- The list --------------------------------------------------------------------------------------

AppointmentsViewController::AppointmentsViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("appointmentsViewController"));
}

AppointmentsViewController::~AppointmentsViewController() = default;

void AppointmentsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Appointments")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #E0E0E0; }"));
    // The appointment's subject and customer over its hours.
    tableView->setItemDelegate(new ListRowDelegate(ListRowDelegate::Kind::TitlesOverDetails, 64, tableView));
    layout->addWidget(tableView);
    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { openEvent(tableView->row(item)); });

    // Must exist before loadEvents or the editor is used, as both dereference it without a check.
    eventStore.emplace();
    tellOfUnreadableCalendarFile();
    addButton = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { addNewAppointment(); }, this);
    addButton->setObjectName(QStringLiteral("addButton"));
    navigationItem()->setRightBarButtonItem(addButton);

    switch (EventStore::authorizationStatus()) {
    case EventStore::AuthorizationStatus::Restricted:
    case EventStore::AuthorizationStatus::Denied:
        Util::showNotAllowedAlert(this, localized(QStringLiteral("Permission was not granted for Calendar")));
        makeInert();
        break;
    case EventStore::AuthorizationStatus::NotDetermined: {
        QPointer<AppointmentsViewController> self(this);
        eventStore->requestAccess([self](bool granted) {
            if (!self)
                return;
            if (granted)
                self->loadEvents();
            else
                self->makeInert();
        });
        break;
    }
    case EventStore::AuthorizationStatus::FullAccess:
        loadEvents();
        break;
    case EventStore::AuthorizationStatus::WriteOnly:
        break;
    }
    if (isSlideButtonEnabled)
        SlideMenu::installMenuButton(this);
}

void AppointmentsViewController::tellOfUnreadableCalendarFile()
{
    const std::optional<EventStore::UnreadableFile> unreadable = EventStore::takeUnreadableFile();
    if (!unreadable)
        return;
    const QString key = unreadable->movedAside ? QStringLiteral("CalendarFileSetAside") : QStringLiteral("CalendarFileNotMoved");
    Util::showAlert(this, localizedFormat(key, QDir::toNativeSeparators(unreadable->file)), Util::kAppTitle);
}

void AppointmentsViewController::makeInert()
{
    tableView->setEnabled(false);
    // The attribute keeps mouse events from the child widgets as well; disabling the table stops
    // its keyboard handling too.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    navigationItem()->setRightBarButtonItem(nullptr);
    addButton = nullptr;
}

void AppointmentsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
}

void AppointmentsViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // loadEvents sets the flag once its events are in the calendar. While it is false, appearing
    // starts no load of its own beside the one from viewDidLoad.
    if (!shouldFetchEvents)
        return;
    // The calendar and the back office differ in number when an event was added or removed in
    // the calendar's screens: the back office's state replaces the calendar's.
    readCalendar();
    // With 5 events and 5 appointments a redraw is enough, since rowTexts reads the edited
    // appointment; with 6 and 5 everything is loaded again.
    if (eventsList.size() == StateController::shared()._appointments.size())
        reloadTable();
    else
        loadEvents();
}

void AppointmentsViewController::loadEvents()
{
    EventStore& store = *eventStore;
    // The calendars with this title go before the new one is saved; the other way round, the loop
    // would remove the new one too.
    for (const EventCalendar& held : store.calendars()) {
        if (held.title != kCalendarTitle)
            continue;
        QString error;
        if (store.removeCalendar(held, &error))
            qCInfo(lcAppointments) << "Brevan deleted..";
        else
            qCInfo(lcAppointments) << error;
    }
    EventCalendar mirror{QString(), kCalendarTitle, store.defaultCalendarForNewEvents().sourceIdentifier};
    QString error;
    if (store.saveCalendar(mirror, &error))
        qCInfo(lcAppointments) << "Brevan created..";
    else
        qCInfo(lcAppointments) << error;
    // Copied after the save, because the identifier was empty until then and both the events below
    // and readCalendar go by it.
    calendar = mirror;
    // The table keeps its old rows until the answer arrives; while this list is empty, openEvent's
    // range check ignores a click on them.
    eventsList.clear();

    QPointer<AppointmentsViewController> self(this);
    StateController::shared().loadAppointments(contactId, [self](bool loaded) {
        if (!self)
            return;
        if (!loaded) {
            NetworkController::showNoConnectionAlert(self);
            return;
        }
        EventStore& events = *self->eventStore;
        for (const auto& appointment : std::as_const(StateController::shared()._appointments)) {
            if (!appointment)
                continue;
            CalendarEvent event;
            event.calendarIdentifier = self->calendar->calendarIdentifier;
            event.title = appointment->Subject.value_or(QString());
            if (appointment->StartDate)
                event.startDate = *appointment->StartDate;
            if (appointment->EndDate)
                event.endDate = *appointment->EndDate;
            event.location = appointment->Location;
            event.notes = appointment->Description;
            QString failure;
            if (events.saveEvent(event, &failure)) {
                // Taken only after a successful save. This is the link matching needs; an
                // appointment whose event was not saved gets no row in the table.
                appointment->EventID = event.eventIdentifier;
                qCInfo(lcAppointments) << "Event saved!";
            } else {
                qCInfo(lcAppointments).noquote() << "Error! Event not saved!" << failure;
            }
        }
        self->readCalendar();
        self->reloadTable();
        self->shouldFetchEvents = true;
    });
}

void AppointmentsViewController::readCalendar()
{
    if (!calendar)
        return;
    const QDateTime now = Clock::now();
    // Midnight a month back to midnight a month ahead: on the 15th, from the 15th of last month to
    // the start of the 15th of next month. addMonths falls back to a shorter month's last day, so
    // the 31st of March gives the 30th of April.
    const QDateTime start(now.date().addMonths(-1), QTime(0, 0));
    const QDateTime end(now.date().addMonths(1), QTime(0, 0));
    eventsList = eventStore->events(start, end, {calendar->calendarIdentifier});
}

// From 09:00 to 10:30 on one day the text ends in "09:00 - 10:30"; from 22:00 to 01:00 the next
// day the end gets its full date. Adding the seconds between the two to the start gives the end in
// the start's time zone. Day and month names follow the default locale.
QString AppointmentsViewController::dateText(const QDateTime& start, const QDateTime& end)
{
    const QLocale locale;
    const QString full = QStringLiteral("ddd dd MMM yyyy HH:mm");
    QString text = locale.toString(start, full) + QStringLiteral(" - ");
    // The end's time alone only on the start's own date (not another month's same day).
    if (start.date() == end.date())
        text += locale.toString(start.addSecs(start.secsTo(end)), QStringLiteral("HH:mm"));
    else
        text += locale.toString(end, full);
    return text;
}

QPair<QString, QString> AppointmentsViewController::rowTexts(int row) const
{
    const CalendarEvent& event = eventsList.at(row);
    const auto withName = [](QString title, const std::shared_ptr<Contact>& customer) {
        if (customer && !(customer->FirstName.isEmpty() && customer->LastName.isEmpty()))
            title += QStringLiteral(" - ") + customer->FirstName + QLatin1Char(' ') + customer->LastName;
        return title;
    };
    if (const std::shared_ptr<Appointment> appointment = appointments::matching(event.eventIdentifier)) {
        return {withName(appointment->Subject.value_or(QString()), appointment->contact),
                appointment->StartDate && appointment->EndDate ? dateText(*appointment->StartDate, *appointment->EndDate)
                                                               : QString()};
    }
    // An event without a match, such as one just made in the editor, is shown with the customer
    // last put in appointmentContact.
    return {withName(event.title, appointmentContact), dateText(event.startDate, event.endDate)};
}

// Rows are added in the order of eventsList, and openEvent uses the row number as an index into
// it, so sorting the table alone would open the wrong event.
void AppointmentsViewController::reloadTable()
{
    tableView->clear();
    for (int row = 0; row < eventsList.size(); ++row) {
        const auto [title, subtitle] = rowTexts(row);
        auto* item = new QListWidgetItem(title, tableView);
        item->setData(ListRowDelegate::kSubtitleRole, subtitle);
        item->setData(Qt::UserRole, eventsList.at(row).eventIdentifier);
    }
}

void AppointmentsViewController::openEvent(int row)
{
    if (row < 0 || row >= eventsList.size())
        return;
    auto* screen = new EventViewController;
    // Must be set before the screen's view loads, since its viewDidLoad takes the identifier from
    // this event.
    screen->event = eventsList.at(row);
    screen->allowsEditing = true;
    pushOnNavigation(this, screen);
}

// ---- New appointments and the edit screen ------------------------------------------------------

void AppointmentsViewController::addNewAppointment()
{
    // A list opened for one customer skips the choice; sendEdit then takes the customer from
    // appointmentContact, not from contactId.
    if (contactId) {
        presentNewEventEditor();
        return;
    }
    const QString board = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    ViewController* list = Storyboard::instantiate(board, QStringLiteral("contactsViewController"));
    if (!list)
        return;
    // Set by name because only the base class is known here; a misspelt name would still compile
    // and merely add a dynamic property.
    list->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    list->setProperty("isSlideButtonEnabled", false);
    pushOnNavigation(this, list);
}

void AppointmentsViewController::contactSelected(std::shared_ptr<Contact> contact)
{
    // Stored before the editor opens, as sendEdit reads it when the event is saved. It stays set
    // for later new events.
    appointmentContact = contact;
    presentNewEventEditor();
}

void AppointmentsViewController::presentNewEventEditor()
{
    auto* editor = new EventEditViewController;
    // The editor gets a bare pointer into this screen's own store, so this screen must outlive it.
    editor->eventStore = &*eventStore;
    editor->editViewDelegate = this;
    editor->defaultCalendar = calendar.value_or(EventCalendar());
    present(new NavigationController(editor), true);
}

void AppointmentsViewController::eventEditViewDidComplete(EventEditViewController* controller, EventEditViewAction action)
{
    // Copied first, so that the callback of dismiss does not depend on the controller still being
    // there.
    const CalendarEvent event = controller->event;
    QPointer<AppointmentsViewController> self(this);
    dismiss(true, [self, action, event] {
        if (self)
            appointments::sendEdit(self, action, event, event.eventIdentifier);
    });
}

// ---- One event ---------------------------------------------------------------------------------------

EventViewController::EventViewController(QWidget* parent)
    : EventDetailScreen(parent)
{
    setObjectName(QStringLiteral("eventViewController"));
}

void EventViewController::viewDidLoad()
{
    eventViewDelegate = this;
    EventDetailScreen::viewDidLoad();
    // Noted once, so that a later delete still names the appointment even after event has been
    // replaced by an edited copy.
    eventIdentifier = event.eventIdentifier;
}

void EventViewController::eventViewDidComplete(EventDetailScreen*, EventViewAction action)
{
    if (action != EventViewAction::Deleted)
        return;
    appointments::sendEdit(this, EventEditViewAction::Deleted, event, eventIdentifier);
}

void EventViewController::eventEditViewDidComplete(EventEditViewController* controller, EventEditViewAction action)
{
    const CalendarEvent edited = controller->event;
    if (action == EventEditViewAction::Saved) {
        event = edited;
        showEventTexts();
    }
    QPointer<EventViewController> self(this);
    dismiss(true, [self, action, edited] {
        if (self)
            appointments::sendEdit(self, action, edited, self->eventIdentifier);
    });
}
