// The calendar stand-in: the permission's answer handed over later on the main thread, the events
// of a range and of the calendars asked, a calendar's removal taking its events, and the edit
// screen's three endings.
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/EventScreens.h"
#include "platform/EventStore.h"
#include "platform/NavigationController.h"
#include "platform/Window.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

using namespace testing_support;

namespace {
// Records how the edit screen ended.
class EditEndings : public EventEditViewDelegate
{
public:
    // One entry per call in order, so a screen that completed twice would show as an extra entry.
    QList<EventEditViewAction> actions;
    void eventEditViewDidComplete(EventEditViewController*, EventEditViewAction action) override { actions.append(action); }
};

// Negative minutes give an end before the start. The event's own identifier is left for saveEvent
// to fill in.
CalendarEvent storeEvent(const QString& calendar, const QString& title, const QDateTime& start, int minutes)
{
    CalendarEvent event;
    event.calendarIdentifier = calendar;
    event.title = title;
    event.startDate = start;
    event.endDate = start.addSecs(minutes * 60);
    return event;
}
}

// Qt Test calls initTestCase once, and init and cleanup around each test. The storage file, the
// authorization status and the access answer are static on EventStore, so they would otherwise
// carry over between tests.
class EventStoreTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }
    void init() { EventStore::setStorageFile({}); }
    // Runs after a failed test as well, so the Denied status left by the permission test does not
    // reach the next one.
    void cleanup()
    {
        EventStore::setAuthorizationStatus(EventStore::AuthorizationStatus::FullAccess);
        EventStore::setAccessAnswer(true);
    }

    void thePermissionsAnswerComesLater()
    {
        EventStore::setAuthorizationStatus(EventStore::AuthorizationStatus::NotDetermined);
        EventStore::setAccessAnswer(false);
        EventStore store;
        std::optional<bool> answer;
        QThread* thread = nullptr;
        // The handler writes to locals by reference, so the test has to stay in this function
        // until the answer arrives.
        store.requestAccess([&](bool granted) {
            answer = granted;
            thread = QThread::currentThread();
        });
        // Still empty straight after the call: the handler must not run inside requestAccess.
        QVERIFY(!answer);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, false);
        QCOMPARE(thread, QThread::currentThread());
        // The refusal is also recorded: the status goes from NotDetermined to Denied.
        QCOMPARE(EventStore::authorizationStatus(), EventStore::AuthorizationStatus::Denied);
    }

    void eventsOfARangeAndACalendar()
    {
        EventStore store;
        EventCalendar work{QString(), QStringLiteral("Lavoro"), QString()};
        EventCalendar home{QString(), QStringLiteral("Casa"), QString()};
        // Saving writes the new identifier into the calendar passed in. The events below copy it,
        // so both calendars must be saved before them.
        QVERIFY(store.saveCalendar(work));
        QVERIFY(store.saveCalendar(home));
        const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
        CalendarEvent before = storeEvent(work.calendarIdentifier, "prima", day.addDays(-1), 30);
        CalendarEvent inside = storeEvent(work.calendarIdentifier, "dentro", day.addSecs(9 * 3600), 60);
        CalendarEvent elsewhere = storeEvent(home.calendarIdentifier, "altrove", day.addSecs(10 * 3600), 60);
        // Ends five minutes before it starts, so saveEvent has to refuse it and fill in the error
        // text.
        CalendarEvent broken = storeEvent(work.calendarIdentifier, "rotto", day, -5);
        // Goes through pointers so that saveEvent writes each identifier into the original event,
        // not into a copy.
        for (CalendarEvent* event : {&before, &inside, &elsewhere})
            QVERIFY(store.saveEvent(*event));
        QString error;
        QVERIFY(!store.saveEvent(broken, &error));
        QVERIFY(!error.isEmpty());
        // The range is the whole of 10 March. "prima" ends at 00:30 the day before and "altrove"
        // belongs to the other calendar, which leaves "dentro".
        const QList<CalendarEvent> found = store.events(day, day.addDays(1), {work.calendarIdentifier});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().title, QStringLiteral("dentro"));
        QVERIFY(!inside.eventIdentifier.isEmpty());

        // A change keeps the identifier; a calendar's removal takes its events along.
        inside.title = QStringLiteral("spostato");
        QVERIFY(store.saveEvent(inside));
        QCOMPARE(store.event(inside.eventIdentifier)->title, QStringLiteral("spostato"));
        QVERIFY(store.removeCalendar(work));
        QVERIFY(!store.event(inside.eventIdentifier));
        QVERIFY(store.event(elsewhere.eventIdentifier));
        // The event went with its calendar, so removing it again reports false.
        QVERIFY(!store.removeEvent(inside.eventIdentifier));
    }

    void theEditScreensEndings()
    {
        EventStore store;
        EventCalendar calendar{QString(), QStringLiteral("Brevan"), QString()};
        QVERIFY(store.saveCalendar(calendar));
        EditEndings endings;
        auto* editor = new EventEditViewController;
        editor->eventStore = &store;
        editor->editViewDelegate = &endings;
        // The new event names no calendar, so the saved one must take this.
        editor->defaultCalendar = calendar;
        auto window = showInWindow(new NavigationController(editor));
        editor->tfTitle->setText(QStringLiteral("Visita"));
        editor->dtStart->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        // The end is an hour before the start. saveEvent refuses such an event, so the screen has
        // to even out the times before saving.
        editor->dtEnd->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
        // A new event has nothing to delete. isHidden asks about the button itself, whether or not
        // its window is on screen.
        QVERIFY(editor->btDelete->isHidden());
        editor->done();
        // An end before the start ends with the start.
        QCOMPARE(endings.actions, QList<EventEditViewAction>{EventEditViewAction::Saved});
        // After done() the screen's event carries the identifier it was stored under. This copy
        // serves the later checks and screens.
        const std::optional<CalendarEvent> saved = store.event(editor->event.eventIdentifier);
        QVERIFY(saved);
        QCOMPARE(saved->calendarIdentifier, calendar.calendarIdentifier);
        QCOMPARE(saved->endDate, saved->startDate);
        // Completed: a later Done, Cancel or Delete of the same screen (while it goes) ends nothing.
        editor->done();
        editor->cancel();
        editor->deleteEvent();
        QCOMPARE(endings.actions, QList<EventEditViewAction>{EventEditViewAction::Saved});
        // Still stored, so the late deleteEvent() not only stayed silent but also removed nothing.
        QVERIFY(store.event(saved->eventIdentifier));

        // Screens of the saved event: one cancelled, one deleting it.
        const auto editorOf = [&store, &endings](const CalendarEvent& event) {
            auto* screen = new EventEditViewController;
            screen->eventStore = &store;
            screen->editViewDelegate = &endings;
            screen->event = event;
            return screen;
        };
        auto* cancelled = editorOf(*saved);
        auto cancelledWindow = showInWindow(new NavigationController(cancelled));
        cancelled->cancel();
        cancelled->cancel();
        auto* deleting = editorOf(*saved);
        auto deletingWindow = showInWindow(new NavigationController(deleting));
        QVERIFY(!deleting->btDelete->isHidden());
        deleting->deleteEvent();
        // A Done after the deletion must not store the event again, which the last check confirms.
        deleting->done();
        // Eight calls on three screens leave three entries, one per screen: the first call on each
        // counts and the rest add nothing.
        QCOMPARE(endings.actions, (QList<EventEditViewAction>{EventEditViewAction::Saved, EventEditViewAction::Canceled,
                                                              EventEditViewAction::Deleted}));
        QVERIFY(!store.event(saved->eventIdentifier));
    }
};

BREVAN_TEST(EventStoreTests)
#include "EventStoreTests.moc"
