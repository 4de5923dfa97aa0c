// Appointments in the calendar: the calendar made again from the back office at each load, the
// rows' texts, the permission, and the events added, changed and removed in the calendar's
// screens sent back as appointments; the calendar's file.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "customers/AppointmentContact.h"
#include "customers/AppointmentsViewController.h"
#include "platform/EventScreens.h"
#include "platform/NavigationItem.h"
#include "records/DocumentRecords.h"
#include "platform/ListRowDelegate.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QListWidget>
#include <QTemporaryDir>

using namespace customers_testing;

namespace {
// Serves both as the address of the collection and as the prefix of a single appointment's
// address, which adds the key in brackets, as in "Appointments(41)". Reads are matched with
// equality and writes with startsWith for that reason.
const QByteArray appointmentsPath = odataPath + "Appointments";

// Without a customer the row keeps its ContactId but has no "Contacts" object, so the screen has
// no name to join to the subject. The dates carry no zone, the same form that the screen sends
// back.
QJsonObject appointmentJson(int id, const QString& subject, const QString& start, const QString& end, bool withCustomer = true)
{
    QJsonObject row{{"UniqueID", id}, {"Subject", subject}, {"StartDate", start}, {"EndDate", end}, {"StoreId", 1},
                    {"Location", "Negozio"}, {"ContactId", "5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"}};
    if (withCustomer)
        row.insert("Contacts", contactJson(7, "Anna", "Neri"));
    return row;
}

// One appointment within a day and with a customer, one running over a month's end and without.
// The rows on the screen follow this order and not the dates: 41 is row 0 although 42 starts
// earlier, and tests that call openEvent(0) or openEvent(1) count on it.
QJsonArray twoAppointments()
{
    return {appointmentJson(41, "Controllo vista", "2026-03-12T10:00:00", "2026-03-12T10:30:00"),
            appointmentJson(42, "Ritiro occhiali", "2026-02-27T17:00:00", "2026-03-02T09:00:00", false)};
}
}

// Qt Test runs init() and cleanup() around each test and each data row. Tests open the real screen
// against the fake server, act as the user would, then check what was sent, what the shared event
// store holds and which alerts were recorded. Much of the state is global (store, clock, alerts,
// chosen customer), so init() sets it afresh and a test that changes more must put it back.
class AppointmentsTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Declared after the server, so even without the reset in cleanup() the screens would be
    // destroyed before the server they talk to.
    std::unique_ptr<CustomersWorld> world_;

    // With a contactId the screen acts as when pushed from the dashboard: the query is limited to
    // that customer, and the screen leaves once an appointment is accepted. Without one it shows
    // the whole store's calendar. The properties are set before the push because the first load
    // depends on them.
    AppointmentsViewController* open(const std::optional<QString>& contactId = std::nullopt)
    {
        auto* screen = Storyboard::instantiate<AppointmentsViewController>(QStringLiteral("Main"),
                                                                           QStringLiteral("appointmentsViewController"));
        if (contactId) {
            screen->setProperty("contactId", *contactId);
            screen->setProperty("isSlideButtonEnabled", false);
        }
        push(world_->navigation(), screen);
        return screen;
    }

    // Holds what came since the last server_.clear(), in order of arrival. The prefix match takes
    // in both the POST to the collection and the PATCH or DELETE to a single appointment.
    QList<FakeHttpServer::Request> writes() const
    {
        QList<FakeHttpServer::Request> found;
        for (const auto& request : server_.requests()) {
            if (request.method != "GET" && request.path.startsWith(appointmentsPath))
                found << request;
        }
        return found;
    }

    // The editor is presented inside a navigation controller of its own, so it is reached in two
    // steps. Null comes back when nothing is presented or something else is on top; callers check
    // it before use.
    EventEditViewController* presentedEditor(ViewController* screen)
    {
        auto* navigation = qobject_cast<NavigationController*>(screen->presentedViewController());
        return navigation ? qobject_cast<EventEditViewController*>(navigation->topViewController()) : nullptr;
    }

private Q_SLOTS:
    // Called once for the whole class, ahead of the first init(), because open() takes the screen
    // from the storyboard by name.
    void initTestCase() { registerCustomerScreens(); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        signInStore();
        // The tests compare the query's date window with fixed text, 2026-02-10 to 2026-04-10, so
        // the current date must not move with the real one.
        Clock::setSource([] { return testNow; });
        // The store's contents are shared by all EventStore objects, which is why a test can save
        // through one and read through another. Starting again with no file keeps one test's
        // calendars out of the next, whose lists of titles are compared exactly.
        EventStore::setStorageFile({});
        // Access is granted by default so that open() goes on to load; permission() overrides both
        // settings after this has run.
        EventStore::setAuthorizationStatus(EventStore::AuthorizationStatus::FullAccess);
        EventStore::setAccessAnswer(true);
        // A customer left over from an earlier test would be added to the text of events that have
        // no appointment, and to new appointments.
        appointmentContact.reset();
        server_.on("GET", appointmentsPath, Reply::json(200, listReply(twoAppointments())));
        AlertRecorder::instance().clear();
        world_ = std::make_unique<CustomersWorld>();
    }

    void cleanup()
    {
        // The screens go first, while the server and the fixed clock they may still use are in
        // place.
        world_.reset();
        server_.clear();
        Clock::setSource({});
        // Waits for work still under way to take down its progress overlay, since the count is
        // shared and would otherwise run into the next test.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    // The third row has the same day number, 31, in January and in March: the short form with a
    // single date is right only when the whole date is equal, not just the day of the month.
    void dateTexts_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("text");
        const QDateTime start(QDate(2026, 1, 31), QTime(10, 0));
        QTest::newRow("same day") << start << QDateTime(QDate(2026, 1, 31), QTime(11, 30)) << "Sat 31 Jan 2026 10:00 - 11:30";
        QTest::newRow("another date") << start << QDateTime(QDate(2026, 2, 1), QTime(9, 0))
                                      << "Sat 31 Jan 2026 10:00 - Sun 01 Feb 2026 09:00";
        QTest::newRow("same day of a later month") << start << QDateTime(QDate(2026, 3, 31), QTime(9, 0))
                                                   << "Sat 31 Jan 2026 10:00 - Tue 31 Mar 2026 09:00";
    }
    void dateTexts()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, text);
        QCOMPARE(AppointmentsViewController::dateText(start, end), text);
    }

    void theCalendarMadeAgainFromTheBackOffice()
    {
        // A calendar of the same title made by hand, and one of another title.
        EventStore store;
        // This calendar has the title the screen gives to its own. It must be replaced and not
        // doubled, while the calendar with another title must be left alone.
        EventCalendar byHand{QString(), QStringLiteral("Brevan"), QString()};
        EventCalendar personal{QString(), QStringLiteral("Personale"), QString()};
        QVERIFY(store.saveCalendar(byHand));
        QVERIFY(store.saveCalendar(personal));

        AppointmentsViewController* screen = open();
        // Loading is asynchronous; this flag turning true is the sign the tests wait for before
        // they read the rows or open an event.
        QTRY_VERIFY(screen->shouldFetchEvents);
        QStringList titles;
        for (const EventCalendar& held : store.calendars())
            titles << held.title;
        // One "Brevan" remains of the two that could be there, and it comes last because the new
        // one was added after the old one was removed.
        QCOMPARE(titles, (QStringList{"Personale", "Brevan"}));
        QCOMPARE(screen->eventsList.size(), 2);
        QCOMPARE(screen->rowTexts(0).first, QStringLiteral("Controllo vista - Anna Neri"));
        QCOMPARE(screen->rowTexts(0).second, QStringLiteral("Thu 12 Mar 2026 10:00 - 10:30"));
        QCOMPARE(screen->rowTexts(1).first, QStringLiteral("Ritiro occhiali"));
        const QString query = lastQueryTo(server_, appointmentsPath);
        // The fake server gives both rows whatever the filter says, so the rows prove nothing
        // about the window and the query text is checked itself. Opened without a contact, the
        // screen must not filter by one.
        QVERIFY(query.contains("StartDate ge datetime'2026-02-10' and EndDate le datetime'2026-04-10'"));
        QVERIFY(!query.contains("ContactId"));
        // Each appointment knows its event.
        for (const auto& appointment : StateController::shared()._appointments)
            QVERIFY(appointment->EventID && !appointment->EventID->isEmpty());

        // An event added by hand: the counts differ at the next appearance and the mirror is
        // made again from the back office.
        CalendarEvent extra;
        // Put in the mirror calendar itself, so that the calendar holds three events against two
        // appointments from the back office.
        extra.calendarIdentifier = screen->calendar->calendarIdentifier;
        extra.title = QStringLiteral("A mano");
        extra.startDate = QDateTime(QDate(2026, 3, 11), QTime(9, 0));
        extra.endDate = extra.startDate.addSecs(600);
        QVERIFY(store.saveEvent(extra));
        // The added event has no appointment to take a name from, so its row shows the customer
        // chosen now. It is read at index 2, after the others, although it starts a day before the
        // event in row 0.
        appointmentContact = storedCustomer();
        screen->readCalendar();
        QCOMPARE(screen->rowTexts(2).first, QStringLiteral("A mano - Anna D'Amico"));
        // Forgets the first load's requests but keeps the prepared answers, so the wait below can
        // be met only by a new request.
        server_.clear();
        // Covering the screen and uncovering it makes it appear again, which is when the counts
        // are compared. The list then goes from three rows back to two.
        auto* other = new ViewController;
        push(world_->navigation(), other);
        pop(world_->navigation());
        QVERIFY(server_.waitForRequestTo(appointmentsPath).has_value());
        QTRY_COMPARE(screen->eventsList.size(), 2);
    }

    // Permission already denied gets the screen's own alert. A user who has just been asked and
    // refused gets none, since the answer was given a moment ago.
    void permission_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("told");
        QTest::newRow("denied") << int(EventStore::AuthorizationStatus::Denied) << false << true;
        QTest::newRow("refused when asked") << int(EventStore::AuthorizationStatus::NotDetermined) << false << false;
    }
    void permission()
    {
        QFETCH(int, status);
        QFETCH(bool, answer);
        QFETCH(bool, told);
        EventStore::setAuthorizationStatus(EventStore::AuthorizationStatus(status));
        EventStore::setAccessAnswer(answer);
        AppointmentsViewController* screen = open();
        // The disabled table is the sign that the screen has dealt with the refusal. The checks
        // after it show that no add button is offered and that nothing was asked of the back
        // office.
        QTRY_VERIFY(!screen->tableView->isEnabled());
        QCOMPARE(screen->navigationItem()->rightBarButtonItem(), nullptr);
        QCOMPARE(AlertRecorder::instance().count(), told ? 1 : 0);
        if (told)
            QCOMPARE(AlertRecorder::instance().last().message, localized("Permission was not granted for Calendar"));
        QVERIFY(server_.requests().isEmpty());
    }

    void aNewAppointmentForTheDashboardsCustomer()
    {
        server_.on("POST", appointmentsPath, Reply::withStatus(201));
        appointmentContact = storedCustomer();
        AppointmentsViewController* screen = open(appointmentContact->ContactId);
        QTRY_VERIFY(screen->shouldFetchEvents);
        // The GUID is the one in storedCustomer(), passed through open(), so this shows that the
        // property reached the query.
        QVERIFY(lastQueryTo(server_, appointmentsPath).contains("ContactId eq (guid'5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D')"));
        screen->addNewAppointment();
        EventEditViewController* editor = presentedEditor(screen);
        QVERIFY(editor);
        editor->tfTitle->setText(QStringLiteral("Lenti a contatto"));
        editor->dtStart->setDateTime(QDateTime(QDate(2026, 3, 20), QTime(15, 0)));
        editor->dtEnd->setDateTime(QDateTime(QDate(2026, 3, 20), QTime(15, 45)));
        editor->done();
        QVERIFY(server_.waitForRequestTo(appointmentsPath).has_value());
        QTRY_COMPARE(writes().size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(writes().first().body).object();
        QCOMPARE(sent.value("Subject").toString(), QStringLiteral("Lenti a contatto"));
        QCOMPARE(sent.value("ContactId").toString(), appointmentContact->ContactId);
        QCOMPARE(sent.value("StoreId").toInt(), 1);
        // Local time with no zone or offset: 15:00 typed in the editor goes out as 15:00.
        QCOMPARE(sent.value("StartDate").toString(), QStringLiteral("2026-03-20T15:00:00"));
        // The customer is sent by ContactId alone; the nested object found in answers must not be
        // sent back.
        QVERIFY(!sent.contains("Contacts"));
        // Accepted: the screen the dashboard pushed goes.
        QTRY_VERIFY(world_->top() != screen);
    }

    // A second Done while the edit screen is being dismissed (and a Cancel after it) adds
    // nothing: one appointment is created.
    void theEditScreenCompletesOnce()
    {
        server_.on("POST", appointmentsPath, Reply::withStatus(201));
        appointmentContact = storedCustomer();
        AppointmentsViewController* screen = open(appointmentContact->ContactId);
        QTRY_VERIFY(screen->shouldFetchEvents);
        screen->addNewAppointment();
        EventEditViewController* editor = presentedEditor(screen);
        QVERIFY(editor);
        editor->tfTitle->setText(QStringLiteral("Lenti a contatto"));
        editor->done();
        editor->done();
        editor->cancel();
        QVERIFY(editor->isCompleted());
        QTRY_VERIFY(world_->top() != screen);
        // A second POST could arrive after the screen has gone, and a check that retries would
        // pass at the first one. The fixed wait gives a late request time to show up before the
        // count.
        QTest::qWait(200);
        QCOMPARE(writes().size(), 1);
        QCOMPARE(writes().first().method, QByteArray("POST"));
    }

    // A create carried out whose answer was lost: added again (the calendar is made again from
    // the back office, so it is a new event), it is looked up among the customer's appointments
    // of its day and, found, updated with the place given now; never made twice.
    void aCreateWhoseAnswerWasLostIsLookedUpBeforeTheRetry()
    {
        appointmentContact = storedCustomer();
        // What the back office files, and how many creates came.
        auto filed = std::make_shared<QJsonArray>();
        auto creates = std::make_shared<int>(0);
        // The handlers stay in the server after this function returns, so they hold the list and
        // the counter by shared pointer and not by reference to locals.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "POST"; },
                          [filed, creates](const FakeHttpServer::Request& request) {
                              QJsonObject appointment = QJsonDocument::fromJson(request.body).object();
                              // The client never receives this number with an answer to its POST.
                              // A later PATCH to "(77)" can therefore come only from looking the
                              // appointment up.
                              appointment.insert("UniqueID", 77);
                              filed->append(appointment);
                              // The appointment is filed before the connection is closed: the back
                              // office has it, the client does not know. Any further create would
                              // be filed and counted too, and would show in the last check of the
                              // counter.
                              return ++*creates == 1 ? Reply::closeWithoutAnswer() : Reply::withStatus(201);
                          });
        // Tells the lookup from the screen's ordinary load by the day in the query: the load's
        // window names 2026-02-10 and 2026-04-10 and so never contains 2026-03-20. The path has no
        // query in it; the target does.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "GET" && request.path == appointmentsPath && request.target.contains("2026-03-20");
        }, [filed](const FakeHttpServer::Request&) { return Reply::json(200, listReply(*filed)); });
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "PATCH"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        AppointmentsViewController* screen = open(appointmentContact->ContactId);
        QTRY_VERIFY(screen->shouldFetchEvents);
        // Both rounds give the same subject and hours and differ only in the place. The lookup can
        // thus recognise the first one, and the PATCH must carry the second place.
        const auto add = [this, screen](const QString& location) {
            screen->addNewAppointment();
            EventEditViewController* editor = presentedEditor(screen);
            QVERIFY(editor);
            editor->tfTitle->setText(QStringLiteral("Lenti a contatto"));
            editor->tfLocation->setText(location);
            editor->dtStart->setDateTime(QDateTime(QDate(2026, 3, 20), QTime(15, 0)));
            editor->dtEnd->setDateTime(QDateTime(QDate(2026, 3, 20), QTime(15, 45)));
            editor->done();
        };
        add(QStringLiteral("Negozio"));
        // A lost answer is reported as no connection and the screen stays, so the user can add the
        // appointment again.
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        QCOMPARE(world_->top(), screen);

        // Drops the first round's alert and its POST, so the checks below see the second round
        // alone. The counter of creates is separate and runs on over both.
        AlertRecorder::instance().clear();
        server_.clear();
        add(QStringLiteral("Sala visite"));
        QTRY_COMPARE(writes().size(), 1);
        QCOMPARE(writes().first().method, QByteArray("PATCH"));
        QCOMPARE(writes().first().path, appointmentsPath + "(77)");
        const QJsonObject sent = QJsonDocument::fromJson(writes().first().body).object();
        QCOMPARE(sent.value("Location").toString(), QStringLiteral("Sala visite"));
        QCOMPARE(sent.value("ContactId").toString(), appointmentContact->ContactId);
        QCOMPARE(*creates, 1);
        // Done: the screen the dashboard pushed goes.
        QTRY_VERIFY(world_->top() != screen);
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void changesAndRemovalsFromTheEventView()
    {
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "PATCH"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        // The deletion is made to fail while the change above succeeds, so one test shows both
        // ways the event view can end.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "DELETE"; },
                          [](const FakeHttpServer::Request&) { return Reply::closeWithoutAnswer(); });
        AppointmentsViewController* screen = open();
        QTRY_VERIFY(screen->shouldFetchEvents);
        screen->openEvent(0);
        auto* view = qobject_cast<EventViewController*>(world_->top());
        QVERIFY(view);
        view->editEvent();
        // The editor is presented over the event view, not over the list, so it is looked for
        // there.
        EventEditViewController* editor = presentedEditor(view);
        QVERIFY(editor);
        editor->tfTitle->setText(QStringLiteral("Controllo vista e pressione"));
        editor->done();
        QTRY_COMPARE(writes().size(), 1);
        QCOMPARE(writes().first().method, QByteArray("PATCH"));
        QCOMPARE(writes().first().path, appointmentsPath + "(41)");
        QCOMPARE(QJsonDocument::fromJson(writes().first().body).object().value("Subject").toString(),
                 QStringLiteral("Controllo vista e pressione"));
        // An accepted change closes the event view and leads back to the list.
        QTRY_COMPARE(world_->top(), screen);

        // Removed from the event view: the kept identifier finds the appointment although the
        // calendar has dropped the event; no answer tells so and the screen stays.
        screen->openEvent(1);
        view = qobject_cast<EventViewController*>(world_->top());
        QVERIFY(view);
        // Called directly, this deletes without asking; the question belongs to the button and is
        // covered by deleteEventAsksFirst(). The PATCH is still among the writes, hence two.
        view->deleteEvent();
        QTRY_COMPARE(writes().size(), 2);
        QCOMPARE(writes().last().method, QByteArray("DELETE"));
        QCOMPARE(writes().last().path, appointmentsPath + "(42)");
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        QCOMPARE(world_->top(), view);
    }

    // Cancel on the question sends nothing and keeps the screen; Delete Event deletes.
    void deleteEventAsksFirst_data()
    {
        QTest::addColumn<bool>("fromTheEditScreen");
        QTest::newRow("the event view") << false;
        QTest::newRow("the edit screen") << true;
    }
    // The same question is asked from two screens, so the steps run on whichever one holds the
    // button. Each row first cancels, checks that nothing changed, then confirms.
    void deleteEventAsksFirst()
    {
        QFETCH(bool, fromTheEditScreen);
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "DELETE"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        AppointmentsViewController* screen = open();
        QTRY_VERIFY(screen->shouldFetchEvents);
        screen->openEvent(0);
        auto* view = qobject_cast<EventViewController*>(world_->top());
        QVERIFY(view);
        // Copied now because the event is looked up again after its deletion, when the view may no
        // longer hold it.
        const QString eventIdentifier = view->event.eventIdentifier;
        ViewController* asking = view;
        if (fromTheEditScreen) {
            view->editEvent();
            asking = presentedEditor(view);
            QVERIFY(asking);
        }
        // Leaves the question as the one alert counted below.
        AlertRecorder::instance().clear();
        QVERIFY(clickButton(asking, QStringLiteral("btDelete")));
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized("Delete Event"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Cancel"), localized("Delete Event")}));
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        // Gives a request sent in spite of Cancel time to arrive; an empty list checked at once
        // would prove nothing.
        QTest::qWait(100);
        QVERIFY(writes().isEmpty());
        QVERIFY(EventStore().event(eventIdentifier));
        QCOMPARE(world_->top(), view);
        // On the edit screen Cancel must close only the question and leave the editor presented
        // over the view.
        if (fromTheEditScreen)
            QCOMPARE(presentedEditor(view), asking);

        QVERIFY(clickButton(asking, QStringLiteral("btDelete")));
        QVERIFY(AlertRecorder::instance().tap(localized("Delete Event")));
        QTRY_COMPARE(writes().size(), 1);
        QCOMPARE(writes().first().method, QByteArray("DELETE"));
        QCOMPARE(writes().first().path, appointmentsPath + "(41)");
        QVERIFY(!EventStore().event(eventIdentifier));
    }

    void look_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void look()
    {
        QFETCH(QString, language);
        // The app's texts and the locale that names days and months are two settings, and both are
        // changed here. They hold for the whole process, so the end of the test sets English again
        // for tests that expect texts such as "Sat 31 Jan".
        Localization::setLanguage(language);
        QLocale::setDefault(QLocale(language == QLatin1String("it") ? QStringLiteral("it_IT") : QStringLiteral("en_US")));
        AppointmentsViewController* screen = open();
        QTRY_COMPARE(screen->tableView->count(), 2);
        flushEvents();
        Window* window = world_->window();
        const QImage picture = grabToImage(window, QStringLiteral("customers-appointments-") + language);
        // Rows are kept at least 44 pixels high, enough for a finger.
        QVERIFY(screen->tableView->visualItemRect(screen->tableView->item(0)).height() >= 44);
        // The item's rectangle is relative to the table's viewport while the picture is of the
        // whole window, so it is moved by the viewport's position before pixels are looked at.
        const QRect firstRow = screen->tableView->visualItemRect(screen->tableView->item(0))
                                   .translated(screen->tableView->viewport()->mapTo(window, QPoint(0, 0)));
        QVERIFY(countNear(picture, firstRow, QColor(0, 0, 0), 80) > 40);
        // The subject and hours start where every list's text does.
        const int textStart = inkStart(picture, firstRow, QColor(0x1c, 0x1c, 0x1e));
        QVERIFY2(textStart >= 16 && textStart <= 18, qPrintable(QString::number(textStart)));
        // The comparison minds upper and lower case, so "mar" and "Mar" tell the Italian month
        // name from the English one for row 0, which is on 12 March.
        QVERIFY(screen->tableView->item(0)->data(ListRowDelegate::kSubtitleRole).toString().contains(
            language == QLatin1String("it") ? "mar" : "Mar"));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Localization::setLanguage(QStringLiteral("en"));
    }

    void theCalendarFile()
    {
        QTemporaryDir folder;
        // The "data" folder does not exist yet, so saving has to create it.
        const QString path = folder.filePath(QStringLiteral("data/calendar.ics"));
        EventStore::setStorageFile(path);
        {
            EventStore store;
            EventCalendar mirror{QString(), QStringLiteral("Brevan"), QString()};
            // Saving fills in the identifier of the object passed, which the event below then
            // refers to.
            QVERIFY(store.saveCalendar(mirror));
            CalendarEvent event;
            event.calendarIdentifier = mirror.calendarIdentifier;
            // The semicolon, the comma and the backslash each need escaping in the file. The
            // backslash stands before an "n" on purpose: left unescaped, the pair would be read
            // back as a line break. The 80 letters at the end make the line long enough to be
            // folded.
            event.title = QStringLiteral("Visita; controllo, lenti\\nuove ") + QString(80, QLatin1Char('x'));
            event.notes = QStringLiteral("riga uno\nriga due");
            event.startDate = QDateTime(QDate(2026, 3, 12), QTime(10, 0));
            event.endDate = QDateTime(QDate(2026, 3, 12), QTime(10, 30));
            QVERIFY(store.saveEvent(event));
        }
        QFile file(path);
        // Group and others must have no reading right, and others no writing right, since the file
        // holds customers' appointments.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
        // With its escapes this part is 42 octets long, so it lies wholly before the fold at 75,
        // which falls among the x's, and can be searched for in one piece.
        QVERIFY(text.contains("SUMMARY:Visita\\; controllo\\, lenti\\\\nuove "));
        // Every line ends with CR LF and holds at most 75 octets without it.
        QVERIFY(text.endsWith("\r\n"));
        // The last LF is cut off first, so that splitting does not yield an empty piece at the
        // end. Each piece still has its CR, which the size check below leaves out.
        for (const QByteArray& line : text.chopped(1).split('\n')) {
            QVERIFY(line.endsWith('\r'));
            QVERIFY2(line.size() - 1 <= 75, line.constData());
        }
        // Read back as a new run finds it.
        EventStore::setStorageFile(path);
        // Naming the file again made the store drop what it held and read from disk, so these
        // checks see the file's contents and not the objects saved above.
        EventStore again;
        QCOMPARE(again.calendars().size(), 1);
        const QList<CalendarEvent> events = again.events(QDateTime(QDate(2026, 3, 1), QTime()), QDateTime(QDate(2026, 4, 1), QTime()),
                                                         {again.calendars().first().calendarIdentifier});
        QCOMPARE(events.size(), 1);
        QVERIFY(events.first().title.startsWith(QStringLiteral("Visita; controllo, lenti\\nuove ")));
        QCOMPARE(events.first().notes, std::optional<QString>(QStringLiteral("riga uno\nriga due")));
        QCOMPARE(events.first().startDate, QDateTime(QDate(2026, 3, 12), QTime(10, 0)));
        // Lets go of the file before the temporary folder is removed at the end of the function.
        EventStore::setStorageFile({});
    }

    // A long value folded three times, with letters of two, three and four octets where the
    // lines are cut: no line over 75 octets (the blank of a continuation counted), no letter
    // split, and read back whole.
    void aLongLineFoldedAtLetterBoundaries()
    {
        EventStore store;
        EventCalendar mirror{QString(), QStringLiteral("Brevan"), QString()};
        QVERIFY(store.saveCalendar(mirror));
        CalendarEvent event;
        event.calendarIdentifier = mirror.calendarIdentifier;
        // "SUMMARY:" and 66 letters end at octet 74: the first cut falls inside "è"; the next
        // ones inside "€" and the emoji.
        const QString title = QString(66, QLatin1Char('a')) + QStringLiteral("è") + QString(71, QLatin1Char('b'))
                            + QStringLiteral("€") + QString(70, QLatin1Char('c')) + QStringLiteral("\U0001F453") + QStringLiteral("fine");
        event.title = title;
        event.startDate = QDateTime(QDate(2026, 3, 12), QTime(10, 0));
        event.endDate = event.startDate.addSecs(1800);
        QVERIFY(store.saveEvent(event));
        const QByteArray text = EventStore::iCalendarText();
        const qsizetype start = text.indexOf("SUMMARY:");
        QVERIFY(start >= 0);
        QList<QByteArray> lines;
        // Collects the folded SUMMARY line by line. A blank at the start of the next line marks a
        // continuation, and any other character begins a new property and ends the loop. Adding 2
        // steps over the CR LF.
        for (qsizetype at = start;;) {
            const qsizetype end = text.indexOf("\r\n", at);
            lines.append(text.mid(at, end - at));
            at = end + 2;
            if (text.at(at) != ' ')
                break;
        }
        // Line one is 8 + 66 = 74 octets, as "è" needs two. Line two is the blank, 2 and 71, again
        // 74, as "€" needs three. Line three is the blank, 3 and 70, also 74, as the emoji needs
        // four. Line four holds the emoji and "fine".
        QCOMPARE(lines.size(), 4);
        QByteArray joined;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QByteArray& line = lines.at(n);
            QVERIFY2(line.size() <= 75, line.constData());
            // The blank belongs to the fold and not to the value, so it is taken off before the
            // pieces are joined.
            const QByteArray content = n == 0 ? line : line.sliced(1);
            if (n > 0)
                QCOMPARE(line.at(0), ' ');
            // Each line is whole UTF-8 on its own.
            QStringDecoder decoder(QStringDecoder::Utf8);
            (void)QString(decoder(content));
            // The conversion to QString above is what runs the decoder, so errors are known only
            // after it. The decoder is new for each line: a letter cut in two would leave its last
            // octets at the start of the next line, where a fresh decoder rejects them.
            QVERIFY2(!decoder.hasError(), line.constData());
            joined += content;
        }
        QCOMPARE(QString::fromUtf8(joined), QStringLiteral("SUMMARY:") + title);
        // The cuts moved back before the letters that would have been split.
        QCOMPARE(lines.at(0).size(), 74);
        QVERIFY(lines.at(1).endsWith("b") && lines.at(2).startsWith(" \xE2\x82\xAC"));
        QVERIFY(lines.at(3).startsWith(" \xF0\x9F\x91\x93"));

        // Reading the text replaces the store's contents, and the event is still found by the same
        // identifier, so the identifier is kept in the text as well.
        QVERIFY(EventStore::readICalendarText(text));
        QCOMPARE(EventStore().event(event.eventIdentifier)->title, title);
    }

    // A file that begins with a byte-order mark is read; one that is no calendar is kept aside,
    // readable by the user only, a new calendar is written in its place, and the screen names
    // it once.
    void theCalendarFileThatCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reads");
        // A small calendar written by hand: the definition line names calendar C1, and event E1
        // points to it. Each row builds on these bytes or, for the one that is no calendar, on
        // plain text.
        const QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-BREVAN-CALENDAR-DEF:C1;local;Personale\r\n"
                                    "BEGIN:VEVENT\r\nUID:E1\r\nDTSTART:20260311T090000Z\r\nDTEND:20260311T093000Z\r\n"
                                    "SUMMARY:Caff\xC3\xA8\r\nX-BREVAN-CALENDAR:C1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF") + calendar << true;
        QTest::newRow("no calendar") << QByteArray("Appuntamenti:\n12/03 Rossi\n") << false;
        const QString wide = QString::fromUtf8(calendar);
        // The same calendar in another encoding must count as unreadable. The length is given in
        // bytes, two for each UTF-16 unit, because about every second byte is zero and a search
        // for the end would stop at the first.
        QTest::newRow("UTF-16 text") << QByteArray("\xFF\xFE")
                                            + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2)
                                     << false;
    }
    void theCalendarFileThatCannotBeRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("calendar.ics"));
        const QString aside = folder.filePath(QStringLiteral("calendar-unreadable.ics"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            // Starts with rights for group and others, so that the check on the file kept aside
            // shows they were taken away.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        EventStore::setStorageFile(path);
        AppointmentsViewController* screen = open();
        QTRY_VERIFY(screen->shouldFetchEvents);
        EventStore store;
        QStringList titles;
        for (const EventCalendar& calendar : store.calendars())
            titles << calendar.title;
        // Read, its calendar is kept beside the one made again from the back office; kept
        // aside, the calendar starts with the local one that new events need.
        QCOMPARE(titles, reads ? (QStringList{"Personale", "Brevan"}) : (QStringList{"Calendar", "Brevan"}));
        if (reads) {
            QCOMPARE(store.event(QStringLiteral("E1"))->title, QStringLiteral("Caffè"));
            QVERIFY(!QFile::exists(aside));
            QVERIFY(AlertRecorder::instance().alerts().isEmpty());
            // In the readable case nothing was set aside and the remaining checks do not apply.
            // The file is released here too, before the folder goes.
            EventStore::setStorageFile({});
            return;
        }
        // Kept as it was, for the user only.
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        // Qt may report the current user's rights next to the owner's, so the user flags are
        // masked out. What is left must be exactly reading and writing for the owner.
        QCOMPARE(kept.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The calendar made again from the back office is in the file's place.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith("BEGIN:VCALENDAR\r\n"));
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message,
                 localizedFormat(QStringLiteral("CalendarFileSetAside"), QDir::toNativeSeparators(aside)));
        // The comparison above would also hold if the localized text had no place for the path;
        // this makes sure that the user sees the file's name.
        QVERIFY(AlertRecorder::instance().last().message.contains(QStringLiteral("calendar-unreadable.ics")));
        // Told once.
        pop(world_->navigation());
        // A second screen in the same run must not repeat the alert, so the count stays at one
        // after its events have been handled.
        open();
        flushEvents();
        QCOMPARE(AlertRecorder::instance().count(), 1);
        EventStore::setStorageFile({});
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc file included after this line is needed
// for its meta-object code and for Qt Test to find the test slots.
BREVAN_TEST(AppointmentsTests)
#include "AppointmentsTests.moc"
