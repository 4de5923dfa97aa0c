/*
 * Builds the two event screens and carries their buttons' actions to the event store and to a
 * delegate. Each screen fills its widgets from its own copy of the event when its view loads, so
 * the event and its options have to be set before that. The edit screen writes the fields back
 * into its copy on Done, saves that copy and then reports the outcome. The detail screen opens the
 * edit screen on a further copy. Both delete buttons go through the same question first, and the
 * screens leave closing to whoever presented them.
 */
#include "platform/EventScreens.h"

#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Switch.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shared by both screens. The lfTitle and btDelete rules match by object name, so they apply only
// while viewDidLoad gives the widgets exactly those names.
const QString kEventStyle = QStringLiteral(
    "QLineEdit, QDateTimeEdit { min-height: 44px; font-size: 17px; border: 1px solid #C8C7CC; border-radius: 6px;"
    " padding: 0 10px; }"
    "QLabel { font-size: 17px; }"
    "QLabel#lfTitle { font-size: 24px; font-weight: bold; }"
    "QPushButton#btDelete { min-height: 44px; font-size: 17px; color: #FF3B30; background: white;"
    " border: 1px solid #FF3B30; border-radius: 8px; }");
}

void confirmEventDeletion(ViewController* screen, std::function<void()> confirmed)
{
    // Without a screen there is nothing to present the question on, so `confirmed` is dropped
    // without being run.
    if (!screen)
        return;
    auto* question = new AlertController(localized(QStringLiteral("Delete Event")),
                                         localized(QStringLiteral("DeleteEventQuestion")));
    question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    // Only this action carries the callback; Cancel has none, so declining changes nothing.
    question->addAction(localized(QStringLiteral("Delete Event")), AlertAction::Style::Destructive, std::move(confirmed));
    screen->present(question, true);
}

// ---- Edit ----------------------------------------------------------------------------------------

EventEditViewController::EventEditViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("eventEditViewController"));
}

void EventEditViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // An event gets its identifier when it is first saved, so an empty one marks a new event. It
    // decides the title and whether Delete is shown.
    const bool isNew = event.eventIdentifier.isEmpty();
    setTitle(localized(isNew ? QStringLiteral("New Event") : QStringLiteral("Edit Event")));
    setStyleSheet(kEventStyle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    auto* form = new QFormLayout;
    form->setSpacing(12);
    tfTitle = new QLineEdit(event.title, this);
    tfTitle->setObjectName(QStringLiteral("tfTitle"));
    tfLocation = new QLineEdit(event.location.value_or(QString()), this);
    tfLocation->setObjectName(QStringLiteral("tfLocation"));
    // An event without a valid start begins now, and one without a valid end lasts 3600 seconds
    // from that start: opened at 10:15, it proposes 10:15 to 11:15.
    const QDateTime start = event.startDate.isValid() ? event.startDate : QDateTime::currentDateTime();
    dtStart = new QDateTimeEdit(start, this);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd = new QDateTimeEdit(event.endDate.isValid() ? event.endDate : start.addSecs(3600), this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (QDateTimeEdit* edit : {dtStart.data(), dtEnd.data()}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    swAllDay = new Switch(this);
    swAllDay->setObjectName(QStringLiteral("swAllDay"));
    swAllDay->setOn(event.allDay);
    tvNotes = new QPlainTextEdit(event.notes.value_or(QString()), this);
    tvNotes->setObjectName(QStringLiteral("tvNotes"));
    tvNotes->setMinimumHeight(120);
    form->addRow(localized(QStringLiteral("EventTitle")), tfTitle);
    form->addRow(localized(QStringLiteral("EventLocation")), tfLocation);
    form->addRow(localized(QStringLiteral("EventAllDay")), swAllDay);
    form->addRow(localized(QStringLiteral("EventStarts")), dtStart);
    form->addRow(localized(QStringLiteral("EventEnds")), dtEnd);
    form->addRow(localized(QStringLiteral("EventNotes")), tvNotes);
    column->addLayout(form);
    btDelete = new QPushButton(localized(QStringLiteral("Delete Event")), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    // A new event is not in the store yet, so there is nothing for Delete to remove.
    btDelete->setVisible(!isNew);
    connect(btDelete, &QPushButton::clicked, this, &EventEditViewController::btDelete_Click);
    column->addWidget(btDelete);
    column->addStretch(1);

    auto* cancelItem = new BarButtonItem(BarButtonItem::SystemItem::Cancel, [this] { cancel(); }, this);
    cancelItem->setObjectName(QStringLiteral("cancel"));
    navigationItem()->setLeftBarButtonItem(cancelItem);
    auto* doneItem = new BarButtonItem(BarButtonItem::SystemItem::Done, [this] { done(); }, this);
    doneItem->setObjectName(QStringLiteral("done"));
    navigationItem()->setRightBarButtonItem(doneItem);
}

void EventEditViewController::cancel()
{
    finish(EventEditViewAction::Canceled);
}

// Copies the fields into `event`, saves it, and reports Saved only when the store accepted it or
// when there is no store.
void EventEditViewController::done()
{
    // The fields are created in viewDidLoad and are null before it; without a loaded view the
    // event is saved as it was given.
    if (isViewLoaded()) {
        event.title = tfTitle->text();
        // An emptied field becomes no value rather than an empty text, so the saved calendar
        // leaves the property out. The notes follow the same rule.
        event.location = tfLocation->text().isEmpty() ? std::nullopt : std::optional<QString>(tfLocation->text());
        event.notes = tvNotes->toPlainText().isEmpty() ? std::nullopt : std::optional<QString>(tvNotes->toPlainText());
        event.allDay = swAllDay->isOn();
        event.startDate = dtStart->dateTime();
        // The store refuses an event that ends before it starts, so the end is raised to the start
        // if needed: 15:00 to 14:00 is saved as 15:00 to 15:00.
        event.endDate = std::max(dtEnd->dateTime(), dtStart->dateTime());
    }
    if (event.calendarIdentifier.isEmpty())
        event.calendarIdentifier = defaultCalendar.calendarIdentifier;
    // A refused save leaves the screen open and the delegate untold. If only the writing failed,
    // `event` already carries its new identifier, so pressing Done again updates that event
    // instead of adding a second one.
    if (eventStore && !eventStore->saveEvent(event))
        return;
    finish(EventEditViewAction::Saved);
}

void EventEditViewController::btDelete_Click()
{
    // The question is answered later, when this screen may already be gone. The guarded pointer
    // then reads null and the answer is ignored.
    QPointer<EventEditViewController> self(this);
    confirmEventDeletion(this, [self] {
        if (self)
            self->deleteEvent();
    });
}

void EventEditViewController::deleteEvent()
{
    if (eventStore && !event.eventIdentifier.isEmpty())
        eventStore->removeEvent(event.eventIdentifier);
    finish(EventEditViewAction::Deleted);
}

// The last step of cancel, done and deleteEvent: none of them touches the screen after the
// delegate has been told. Without a delegate the outcome goes unreported.
void EventEditViewController::finish(EventEditViewAction action)
{
    if (editViewDelegate)
        editViewDelegate->eventEditViewDidComplete(this, action);
}

// ---- View -----------------------------------------------------------------------------------------

EventDetailScreen::EventDetailScreen(QWidget* parent)
    : ViewController(parent)
{
}

void EventDetailScreen::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Event")));
    setStyleSheet(kEventStyle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    // Each pair holds the address of a label member and its object name, so one loop creates the
    // labels, stores them in their members and stacks them in this order. Plain text format keeps
    // markup typed into an event from being rendered.
    for (auto [label, name] : {std::pair{&lfTitle, "lfTitle"}, {&lfLocation, "lfLocation"}, {&lfTimes, "lfTimes"}, {&lfNotes, "lfNotes"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(QLatin1String(name));
        (*label)->setTextFormat(Qt::PlainText);
        (*label)->setWordWrap(true);
        column->addWidget(*label);
    }
    btDelete = new QPushButton(localized(QStringLiteral("Delete Event")), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btDelete->setVisible(allowsEditing);
    connect(btDelete, &QPushButton::clicked, this, &EventDetailScreen::btDelete_Click);
    column->addWidget(btDelete);
    column->addStretch(1);
    if (allowsEditing) {
        auto* edit = new BarButtonItem(BarButtonItem::SystemItem::Edit, [this] { editEvent(); }, this);
        edit->setObjectName(QStringLiteral("edit"));
        navigationItem()->setRightBarButtonItem(edit);
    }
    showEventTexts();
}

// Can be called again after `event` changes, since the labels hold copies of its texts. Before the
// view is loaded there are no labels and the call does nothing.
void EventDetailScreen::showEventTexts()
{
    if (!isViewLoaded())
        return;
    const QLocale locale;
    lfTitle->setText(event.title);
    lfLocation->setText(event.location.value_or(QString()));
    // Two lines, start above end, in the long format of the default locale.
    lfTimes->setText(locale.toString(event.startDate, QLocale::LongFormat) + QStringLiteral("\n")
                     + locale.toString(event.endDate, QLocale::LongFormat));
    lfNotes->setText(event.notes.value_or(QString()));
}

void EventDetailScreen::editEvent()
{
    auto* editor = new EventEditViewController;
    // The editor keeps only a pointer to its store, so the store must outlive this call; a static
    // one does. It works on the same calendars as every other EventStore.
    static EventStore sharedStore;
    editor->eventStore = &sharedStore;
    // The editor works on a copy, so this screen goes on showing the old texts until its own
    // `event` is replaced and showEventTexts is called.
    editor->event = event;
    editor->editViewDelegate = editDelegate();
    auto* navigation = new NavigationController(editor);
    present(navigation, true);
}

void EventDetailScreen::btDelete_Click()
{
    QPointer<EventDetailScreen> self(this);
    confirmEventDeletion(this, [self] {
        if (self)
            self->deleteEvent();
    });
}

void EventDetailScreen::deleteEvent()
{
    // A temporary store is enough here, because every EventStore works on the one shared database.
    EventStore store;
    store.removeEvent(event.eventIdentifier);
    if (eventViewDelegate)
        eventViewDelegate->eventViewDidComplete(this, EventViewAction::Deleted);
}
