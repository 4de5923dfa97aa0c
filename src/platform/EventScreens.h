#pragma once
// The calendar's own screens: one event shown (EventDetailScreen) and one event edited or made
// (EventEditViewController). Each tells its delegate how it ended and never closes itself.

#include "platform/EventStore.h"
#include "platform/ViewController.h"

#include <QPointer>
#include <functional>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Switch;

class EventEditViewController;

// Asks whether the event may be deleted (Cancel or Delete Event); `confirmed` runs on Delete Event.
void confirmEventDeletion(ViewController* screen, std::function<void()> confirmed);

enum class EventEditViewAction { Canceled, Saved, Deleted };

class EventEditViewDelegate
{
public:
    virtual ~EventEditViewDelegate() = default;
    virtual void eventEditViewDidComplete(EventEditViewController* controller, EventEditViewAction action) = 0;
};

// The edit screen, presented in a navigation controller: Cancel, Done (saves into the store) and,
// for an event already saved, Delete (asks first; its confirmation removes it from the store).
class EventEditViewController : public ViewController
{
    Q_OBJECT
public:
    explicit EventEditViewController(QWidget* parent = nullptr);

    // Not owned: the store outlives the screen.
    EventStore* eventStore = nullptr;
    // Not owned: the screen that presented it.
    EventEditViewDelegate* editViewDelegate = nullptr;
    // A new event unless one is given; new events go to `defaultCalendar`.
    CalendarEvent event;
    EventCalendar defaultCalendar;

    QPointer<QLineEdit> tfTitle, tfLocation;
    QPointer<QDateTimeEdit> dtStart, dtEnd;
    QPointer<Switch> swAllDay;
    QPointer<QPlainTextEdit> tvNotes;
    QPointer<QPushButton> btDelete;

    void cancel();
    void done();
    // The Delete button: asks, and deletes only when the deletion is confirmed.
    void btDelete_Click();
    void deleteEvent();

protected:
    void viewDidLoad() override;

private:
    void finish(EventEditViewAction action);
};

class EventDetailScreen;

enum class EventViewAction { Done, Responded, Deleted };

class EventDetailDelegate
{
public:
    virtual ~EventDetailDelegate() = default;
    virtual void eventViewDidComplete(EventDetailScreen* controller, EventViewAction action) = 0;
};

// One event shown: its title, place, times and notes; with `allowsEditing`, Edit presents the
// edit screen (its delegate is the view's `editDelegate()`) and Delete, once confirmed, removes
// the event.
class EventDetailScreen : public ViewController
{
    Q_OBJECT
public:
    explicit EventDetailScreen(QWidget* parent = nullptr);

    CalendarEvent event;
    bool allowsEditing = false;
    // Not owned.
    EventDetailDelegate* eventViewDelegate = nullptr;

    QPointer<QLabel> lfTitle, lfLocation, lfTimes, lfNotes;
    QPointer<QPushButton> btDelete;

    void editEvent();
    // The Delete button: asks, and deletes only when the deletion is confirmed.
    void btDelete_Click();
    void deleteEvent();
    // The shown texts, from `event`.
    void showEventTexts();

protected:
    void viewDidLoad() override;
    virtual EventEditViewDelegate* editDelegate() { return nullptr; }
};
