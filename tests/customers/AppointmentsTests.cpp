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
#include "ui/ListRowDelegate.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

using namespace customers_testing;

namespace {
const QByteArray appointmentsPath = odataPath + "Appointments";

QJsonObject appointmentJson(int id, const QString& subject, const QString& start, const QString& end, bool withCustomer = true)
{
    QJsonObject row{{"UniqueID", id}, {"Subject", subject}, {"StartDate", start}, {"EndDate", end}, {"StoreId", 1},
                    {"Location", "Negozio"}, {"ContactId", "5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"}};
    if (withCustomer)
        row.insert("Contacts", contactJson(7, "Anna", "Neri"));
    return row;
}

QJsonArray twoAppointments()
{
    return {appointmentJson(41, "Controllo vista", "2026-03-12T10:00:00", "2026-03-12T10:30:00"),
            appointmentJson(42, "Ritiro occhiali", "2026-02-27T17:00:00", "2026-03-02T09:00:00", false)};
}
}

class AppointmentsTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;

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

    QList<FakeHttpServer::Request> writes() const
    {
        QList<FakeHttpServer::Request> found;
        for (const auto& request : server_.requests()) {
            if (request.method != "GET" && request.path.startsWith(appointmentsPath))
                found << request;
        }
        return found;
    }

    EventEditViewController* presentedEditor(ViewController* screen)
    {
        auto* navigation = qobject_cast<NavigationController*>(screen->presentedViewController());
        return navigation ? qobject_cast<EventEditViewController*>(navigation->topViewController()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { registerCustomerScreens(); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        signInStore();
        Clock::setSource([] { return testNow; });
        EventStore::setStorageFile({});
        EventStore::setAuthorizationStatus(EventStore::AuthorizationStatus::FullAccess);
        EventStore::setAccessAnswer(true);
        appointmentContact.reset();
        server_.on("GET", appointmentsPath, Reply::json(200, listReply(twoAppointments())));
        AlertRecorder::instance().clear();
        world_ = std::make_unique<CustomersWorld>();
    }

    void cleanup()
    {
        world_.reset();
        server_.clear();
        Clock::setSource({});
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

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
        EventCalendar byHand{QString(), QStringLiteral("Brevan"), QString()};
        EventCalendar personal{QString(), QStringLiteral("Personale"), QString()};
        QVERIFY(store.saveCalendar(byHand));
        QVERIFY(store.saveCalendar(personal));

        AppointmentsViewController* screen = open();
        QTRY_VERIFY(screen->shouldFetchEvents);
        QStringList titles;
        for (const EventCalendar& held : store.calendars())
            titles << held.title;
        QCOMPARE(titles, (QStringList{"Personale", "Brevan"}));
        QCOMPARE(screen->eventsList.size(), 2);
        QCOMPARE(screen->rowTexts(0).first, QStringLiteral("Controllo vista - Anna Neri"));
        QCOMPARE(screen->rowTexts(0).second, QStringLiteral("Thu 12 Mar 2026 10:00 - 10:30"));
        QCOMPARE(screen->rowTexts(1).first, QStringLiteral("Ritiro occhiali"));
        const QString query = lastQueryTo(server_, appointmentsPath);
        QVERIFY(query.contains("StartDate ge datetime'2026-02-10' and EndDate le datetime'2026-04-10'"));
        QVERIFY(!query.contains("ContactId"));
        // Each appointment knows its event.
        for (const auto& appointment : StateController::shared()._appointments)
            QVERIFY(appointment->EventID && !appointment->EventID->isEmpty());

        // An event added by hand: the counts differ at the next appearance and the mirror is
        // made again from the back office.
        CalendarEvent extra;
        extra.calendarIdentifier = screen->calendar->calendarIdentifier;
        extra.title = QStringLiteral("A mano");
        extra.startDate = QDateTime(QDate(2026, 3, 11), QTime(9, 0));
        extra.endDate = extra.startDate.addSecs(600);
        QVERIFY(store.saveEvent(extra));
        appointmentContact = storedCustomer();
        screen->readCalendar();
        QCOMPARE(screen->rowTexts(2).first, QStringLiteral("A mano - Anna D'Amico"));
        server_.clear();
        auto* other = new ViewController;
        push(world_->navigation(), other);
        pop(world_->navigation());
        QVERIFY(server_.waitForRequestTo(appointmentsPath).has_value());
        QTRY_COMPARE(screen->eventsList.size(), 2);
    }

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
        QCOMPARE(sent.value("StartDate").toString(), QStringLiteral("2026-03-20T15:00:00"));
        QVERIFY(!sent.contains("Contacts"));
        // Accepted: the screen the dashboard pushed goes.
        QTRY_VERIFY(world_->top() != screen);
    }

    void changesAndRemovalsFromTheEventView()
    {
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "PATCH"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "DELETE"; },
                          [](const FakeHttpServer::Request&) { return Reply::closeWithoutAnswer(); });
        AppointmentsViewController* screen = open();
        QTRY_VERIFY(screen->shouldFetchEvents);
        screen->openEvent(0);
        auto* view = qobject_cast<EventViewController*>(world_->top());
        QVERIFY(view);
        view->editEvent();
        EventEditViewController* editor = presentedEditor(view);
        QVERIFY(editor);
        editor->tfTitle->setText(QStringLiteral("Controllo vista e pressione"));
        editor->done();
        QTRY_COMPARE(writes().size(), 1);
        QCOMPARE(writes().first().method, QByteArray("PATCH"));
        QCOMPARE(writes().first().path, appointmentsPath + "(41)");
        QCOMPARE(QJsonDocument::fromJson(writes().first().body).object().value("Subject").toString(),
                 QStringLiteral("Controllo vista e pressione"));
        QTRY_COMPARE(world_->top(), screen);

        // Removed from the event view: the kept identifier finds the appointment although the
        // calendar has dropped the event; no answer tells so and the screen stays.
        screen->openEvent(1);
        view = qobject_cast<EventViewController*>(world_->top());
        QVERIFY(view);
        view->deleteEvent();
        QTRY_COMPARE(writes().size(), 2);
        QCOMPARE(writes().last().method, QByteArray("DELETE"));
        QCOMPARE(writes().last().path, appointmentsPath + "(42)");
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        QCOMPARE(world_->top(), view);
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
        Localization::setLanguage(language);
        QLocale::setDefault(QLocale(language == QLatin1String("it") ? QStringLiteral("it_IT") : QStringLiteral("en_US")));
        AppointmentsViewController* screen = open();
        QTRY_COMPARE(screen->tableView->count(), 2);
        flushEvents();
        Window* window = world_->window();
        const QImage picture = grabToImage(window, QStringLiteral("customers-appointments-") + language);
        QVERIFY(screen->tableView->visualItemRect(screen->tableView->item(0)).height() >= 44);
        const QRect firstRow = screen->tableView->visualItemRect(screen->tableView->item(0))
                                   .translated(screen->tableView->viewport()->mapTo(window, QPoint(0, 0)));
        QVERIFY(countNear(picture, firstRow, QColor(0, 0, 0), 80) > 40);
        // The subject and hours start where every list's text does.
        const int textStart = inkStart(picture, firstRow, QColor(0x1c, 0x1c, 0x1e));
        QVERIFY2(textStart >= 16 && textStart <= 18, qPrintable(QString::number(textStart)));
        QVERIFY(screen->tableView->item(0)->data(ListRowDelegate::kSubtitleRole).toString().contains(
            language == QLatin1String("it") ? "mar" : "Mar"));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        Localization::setLanguage(QStringLiteral("en"));
    }

    void theCalendarFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("data/calendar.ics"));
        EventStore::setStorageFile(path);
        {
            EventStore store;
            EventCalendar mirror{QString(), QStringLiteral("Brevan"), QString()};
            QVERIFY(store.saveCalendar(mirror));
            CalendarEvent event;
            event.calendarIdentifier = mirror.calendarIdentifier;
            event.title = QStringLiteral("Visita; controllo, lenti\\nuove ") + QString(80, QLatin1Char('x'));
            event.notes = QStringLiteral("riga uno\nriga due");
            event.startDate = QDateTime(QDate(2026, 3, 12), QTime(10, 0));
            event.endDate = QDateTime(QDate(2026, 3, 12), QTime(10, 30));
            QVERIFY(store.saveEvent(event));
        }
        QFile file(path);
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(text.contains("SUMMARY:Visita\\; controllo\\, lenti\\\\nuove "));
        for (const QByteArray& line : text.split('\n'))
            QVERIFY(line.size() <= 76);
        // Read back as a new run finds it.
        EventStore::setStorageFile(path);
        EventStore again;
        QCOMPARE(again.calendars().size(), 1);
        const QList<CalendarEvent> events = again.events(QDateTime(QDate(2026, 3, 1), QTime()), QDateTime(QDate(2026, 4, 1), QTime()),
                                                         {again.calendars().first().calendarIdentifier});
        QCOMPARE(events.size(), 1);
        QVERIFY(events.first().title.startsWith(QStringLiteral("Visita; controllo, lenti\\nuove ")));
        QCOMPARE(events.first().notes, std::optional<QString>(QStringLiteral("riga uno\nriga due")));
        QCOMPARE(events.first().startDate, QDateTime(QDate(2026, 3, 12), QTime(10, 0)));
        EventStore::setStorageFile({});
    }
};

BREVAN_TEST(AppointmentsTests)
#include "AppointmentsTests.moc"
