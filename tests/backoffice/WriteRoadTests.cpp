// The write road: one reading of every write's reply, one write in flight per record, a lost
// write looked up over the days it could be filed under before it is sent again, a write that
// waits for its record's reads, a failure after its screen left told by a notice, and the
// generations that keep a late reply from applying.
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "backoffice/Generation.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "platform/Clock.h"
#include "platform/HttpResponse.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QSignalSpy>
#include <QTest>

using testing_support::AlertRecorder;

Q_DECLARE_METATYPE(WriteOutcome)

namespace {

using Found = WriteRoad::Found;

HttpResponse reply(int status, const QByteArray& body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// A record's writes as the back office sees them: each send (its mode and send days) and each
// look-up (its days), the sends answered at once as scripted or held for the test to answer.
// A screen pushed on a navigation in a shown window: popping it is the user leaving it.
struct PushedScreen
{
    NavigationController* navigation = new NavigationController(new ViewController);
    std::unique_ptr<Window> window = testing_support::showInWindow(navigation);
    ViewController* screen = new ViewController;

    PushedScreen() { testing_support::push(navigation, screen); }
    void leave() { testing_support::pop(navigation); }
};

struct FakeRecord
{
    QString key = WriteRoad::key(QStringLiteral("Box"), QUuid::fromString(QStringLiteral("{6f1c2a4e-0b3d-4c59-8e21-7a9b0c1d2e3f}")));
    QStringList sends;
    QList<QList<QDate>> lookUps;
    QList<WriteOutcome> answers;    // the sends' answers in order; none left: held
    QList<WriteRoad::Completion> held;
    Found found;
    QStringList told;               // what the completions got
    QPointer<ViewController> screen;

    WriteRoad::Write write()
    {
        WriteRoad::Write write;
        write.key = key;
        write.mode = WriteRoad::Mode::Create;
        write.screen = screen;
        write.failureNotice = QStringLiteral("The box was not saved.");
        write.send = [this](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
            QStringList days;
            for (const QDate& day : attempt.sendDays)
                days << day.toString(QStringLiteral("MM-dd"));
            sends << (attempt.mode == WriteRoad::Mode::Create ? QStringLiteral("create ") : QStringLiteral("update "))
                    + days.join(QLatin1Char(','));
            if (answers.isEmpty())
                held << sent;
            else
                sent(answers.takeFirst());
        };
        write.lookUp = [this](const QList<QDate>& days, std::function<void(Found)> answer) {
            lookUps << days;
            answer(found);
        };
        return write;
    }

    bool submit()
    {
        return WriteRoad::shared().submit(write(), [this](const WriteOutcome& outcome) { told << outcome.describe(); });
    }
};

}

class WriteRoadTests : public QObject
{
    Q_OBJECT

    QDateTime now_;

private Q_SLOTS:
    void initTestCase()
    {
        testing_support::installUiTestSeams();
        Clock::setSource([this] { return now_; });
    }
    void cleanupTestCase() { Clock::setSource(nullptr); }
    void init()
    {
        now_ = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
        AlertRecorder::instance().clear();
    }
    void cleanup() { WriteRoad::shared().forget(FakeRecord().key); }

    // ---- The reading -------------------------------------------------------------------------

    void aReplyIsReadAsEveryWriteIs_data()
    {
        QTest::addColumn<int>("status");  // 0: no reply; -1: never sent
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("statusOnly");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("the success code") << 200 << QByteArray(R"({"ResultCode":0})") << false << "done";
        QTest::newRow("the success code as text") << 200 << QByteArray(R"({"ResultCode":"0"})") << false << "done";
        QTest::newRow("another code under 200 is a refusal")
            << 200 << QByteArray(R"({"ResultCode":1,"ResultMessage":"Bloccato"})") << false << "refused 200: Bloccato";
        QTest::newRow("an error message under 200 with the success code is a refusal")
            << 200 << QByteArray(R"({"ResultCode":0,"ErrorMessage":"In uso"})") << false << "refused 200: In uso";
        QTest::newRow("a status refusal without ErrorMessage keeps its message")
            << 400 << QByteArray(R"({"Message":"The request is invalid.","ResultCode":1})") << false
            << "refused 400: The request is invalid.";
        QTest::newRow("a 4xx is a refusal whatever its body") << 403 << QByteArray("<html>Forbidden</html>") << false
                                                              << "refused 403";
        QTest::newRow("a failure code with its reason under a 5xx is the service's refusal")
            << 500 << QByteArray(R"({"ResultCode":3,"ResultMessage":"Terminale non raggiungibile"})") << false
            << "refused 500: Terminale non raggiungibile";
        // A server error or a gateway in front of the service says nothing of whether it was
        // carried out.
        QTest::newRow("a success claimed under 500 is no answer")
            << 500 << QByteArray(R"({"ResultCode":0,"ResultMessage":"Saved"})") << false << "lost 500";
        QTest::newRow("a 500 with text is no answer") << 500 << QByteArray("boom") << false << "lost 500";
        QTest::newRow("a failure code without a reason under a 5xx is no answer")
            << 500 << QByteArray(R"({"ResultCode":3})") << false << "lost 500";
        QTest::newRow("a reason without a code under a 5xx is no answer")
            << 503 << QByteArray(R"({"Message":"Service Unavailable"})") << false << "lost 503";
        QTest::newRow("a proxy's page under 502 is no answer")
            << 502 << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>") << false << "lost 502";
        QTest::newRow("a gateway's time-out is no answer") << 504 << QByteArray() << false << "lost 504";
        QTest::newRow("a redirect is no answer") << 302 << QByteArray() << false << "lost 302";
        QTest::newRow("an OData error under a 5xx is no answer")
            << 500 << QByteArray(R"({"odata.error":{"code":"","message":{"lang":"en-US","value":"Timeout"}}})") << true
            << "lost 500";
        QTest::newRow("an OData error names its reason")
            << 409 << QByteArray(R"({"odata.error":{"code":"","message":{"lang":"en-US","value":"Key exists"}}})") << true
            << "refused 409: Key exists";
        QTest::newRow("every reason, each once")
            << 400 << QByteArray(R"({"ResultMessage":"A","ResultErrorDetails":"B","ErrorMessage":"A"})") << false
            << "refused 400: A; B";
        QTest::newRow("a body that is no JSON may have been carried out")
            << 200 << QByteArray("<html>busy</html>") << false << "lost";
        QTest::newRow("a reply without its result code may have been carried out")
            << 200 << QByteArray(R"({"TransactionId":"x"})") << false << "lost";
        QTest::newRow("no reply") << 0 << QByteArray() << false << "lost";
        QTest::newRow("never sent") << -1 << QByteArray() << false << "unsent";
        QTest::newRow("an entity write answered 204") << 204 << QByteArray() << true << "done";
        QTest::newRow("an entity write answered with the entity") << 201 << QByteArray(R"({"ContactId":"x"})") << true
                                                                  << "done";
    }
    void aReplyIsReadAsEveryWriteIs()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, statusOnly);
        QFETCH(QString, outcome);
        HttpResponse response = reply(status, body);
        if (status <= 0) {
            response.status.reset();
            response.notSent = status < 0;
        }
        const WriteOutcome read = writeoutcome::read(response, statusOnly ? WriteSuccess::statusOnly() : WriteSuccess());
        QCOMPARE(read.describe(), outcome);
        // A refusal's body never claims success: its result code is one of failure.
        if (read.kind == WriteOutcome::Kind::Refused && !read.body.isEmpty())
            QVERIFY(read.body.value(QLatin1String("ResultCode")).toVariant().toString() != QLatin1String("0"));
    }

    // A write whose reply is the record it made is done only with the record's id.
    void aReplyCarryingTheRecordIsDoneByItsId_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("the id") << 200 << QByteArray(R"({"storeDayCloseId":"7c9e6679-7425-40de-944b-e07fc1f90ae7"})")
                                << "done";
        QTest::newRow("no id may have been carried out") << 200 << QByteArray(R"({"notes":"x"})") << "lost";
        QTest::newRow("the null id is none") << 200
                                             << QByteArray(R"({"storeDayCloseId":"00000000-0000-0000-0000-000000000000"})")
                                             << "lost";
        QTest::newRow("a result code of failure is a refusal")
            << 200 << QByteArray(R"({"ResultCode":1,"ResultMessage":"Refused"})") << "refused 200: Refused";
        QTest::newRow("a status refusal") << 400 << QByteArray(R"({"Message":"Invalid","ResultCode":1})")
                                          << "refused 400: Invalid";
        QTest::newRow("the service's refusal under a 5xx")
            << 500 << QByteArray(R"({"ResultCode":2,"ResultMessage":"Day closed"})") << "refused 500: Day closed";
        QTest::newRow("a gateway's page is no answer") << 502 << QByteArray("<html>Bad Gateway</html>") << "lost 502";
    }
    void aReplyCarryingTheRecordIsDoneByItsId()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QCOMPARE(writeoutcome::read(reply(status, body), WriteSuccess::idMember(QStringLiteral("storeDayCloseId"))).describe(),
                 outcome);
    }

    // A read whose reply may leave its result code out: done without one, refused by another.
    void aResultCodeThatMayBeLeftOut_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("no code") << 200 << QByteArray(R"({"Rules":[]})") << "done";
        QTest::newRow("the success code") << 200 << QByteArray(R"({"ResultCode":0,"Rules":[]})") << "done";
        QTest::newRow("another code without a reason") << 200 << QByteArray(R"({"ResultCode":3})") << "refused 200";
        QTest::newRow("a code that is no number") << 200 << QByteArray(R"({"ResultCode":"x"})") << "lost";
        QTest::newRow("a body that is no JSON") << 200 << QByteArray("busy") << "lost";
        QTest::newRow("a refusal by status without a body") << 400 << QByteArray() << "refused 400";
        QTest::newRow("a server error without a body is no answer") << 500 << QByteArray() << "lost 500";
    }
    void aResultCodeThatMayBeLeftOut()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QCOMPARE(writeoutcome::read(reply(status, body), WriteSuccess::resultCodeIfAny()).describe(), outcome);
    }

    // ---- The days ----------------------------------------------------------------------------

    // A record is looked up on the days it was sent on, and on no other: the back office files
    // it under the day it arrives, and another record may carry its keys on another day (a
    // sale's number is the day's). A send in the last minutes of a day counts the next day.
    void theDaysAWriteMayBeFiledUnder_data()
    {
        QTest::addColumn<QTime>("sentAt");
        QTest::addColumn<QDateTime>("lookedUpAt");
        QTest::addColumn<QList<QDate>>("days");
        const QDate fifth(2026, 3, 5);
        const QDate sixth = fifth.addDays(1);
        QTest::newRow("sent in the morning, looked up the next day: its own day alone")
            << QTime(10, 0) << QDateTime(sixth, QTime(9, 0)) << QList<QDate>{fifth};
        QTest::newRow("sent before midnight, looked up after it: both days")
            << QTime(23, 59, 50) << QDateTime(sixth, QTime(0, 1)) << QList<QDate>{fifth, sixth};
        QTest::newRow("sent before midnight, looked up before it: no day to come")
            << QTime(23, 50) << QDateTime(fifth, QTime(23, 55)) << QList<QDate>{fifth};
        QTest::newRow("never sent: filed nowhere") << QTime() << QDateTime(sixth, QTime(9, 0)) << QList<QDate>{};
    }
    void theDaysAWriteMayBeFiledUnder()
    {
        QFETCH(QTime, sentAt);
        QFETCH(QDateTime, lookedUpAt);
        QFETCH(QList<QDate>, days);
        FakeRecord record;
        if (sentAt.isValid()) {
            now_ = QDateTime(QDate(2026, 3, 5), sentAt);
            record.answers = {WriteOutcome::lost()};
            QVERIFY(record.submit());
        }
        now_ = lookedUpAt;
        record.found = {Found::State::Absent, {}, {}};
        QVERIFY(WriteRoad::shared().lookUpThen(record.write(), [] {}, [](const WriteOutcome&) {}));
        QCOMPARE(record.lookUps, QList<QList<QDate>>{days});
        QCOMPARE(WriteRoad::daysToRead(WriteRoad::shared().sendDays(record.key), lookedUpAt.date()), days);
        WriteRoad::shared().forget(record.key);
    }

    // ---- One write in flight -----------------------------------------------------------------

    // A second tap while the first is out adds nothing; once answered, the record takes writes
    // again.
    void oneWriteOfARecordIsOut()
    {
        FakeRecord record;
        QSignalSpy changes(&WriteRoad::shared(), &WriteRoad::outChanged);
        QVERIFY(record.submit());
        QVERIFY(WriteRoad::shared().isOut(record.key));
        QVERIFY(!record.submit());
        QCOMPARE(record.sends.size(), 1);
        QCOMPARE(record.held.size(), 1);
        record.held.takeFirst()(WriteOutcome::done());
        QCOMPARE(record.told, QStringList{"done"});
        QVERIFY(!WriteRoad::shared().isOut(record.key));
        QCOMPARE(changes.size(), 2);
        // Done: nothing kept, the next write is sent at once as the record's first.
        record.answers = {WriteOutcome::done()};
        QVERIFY(record.submit());
        QCOMPARE(record.sends, (QStringList{"create 03-05", "create 03-05"}));
        QVERIFY(record.lookUps.isEmpty());
    }

    // ---- Lost answers ------------------------------------------------------------------------

    // A create whose answer was lost just before midnight is looked up after it over its send's
    // day and the next: what was found decides what the retry sends.
    void aLostWriteIsLookedUpBeforeItIsSentAgain_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<QStringList>("sends");
        QTest::addColumn<QString>("told");
        using State = Found::State;
        QTest::newRow("not filed: sent again as made")
            << int(State::Absent) << QStringList{"create 03-05,03-06", "create 03-05,03-06"} << "done";
        QTest::newRow("created: goes on as an update of it")
            << int(State::Present) << QStringList{"create 03-05,03-06", "update 03-05,03-06"} << "done";
        QTest::newRow("filed as wanted: not sent again") << int(State::Done) << QStringList{"create 03-05,03-06"} << "done";
        QTest::newRow("cannot be told: not sent") << int(State::Unknown) << QStringList{"create 03-05,03-06"} << "lost";
        QTest::newRow("another record under its keys: refused")
            << int(State::Conflict) << QStringList{"create 03-05,03-06"} << "refused: Another amount";
    }
    void aLostWriteIsLookedUpBeforeItIsSentAgain()
    {
        QFETCH(int, found);
        QFETCH(QStringList, sends);
        QFETCH(QString, told);
        FakeRecord record;
        now_ = QDateTime(QDate(2026, 3, 5), QTime(23, 59, 50));
        record.answers = {WriteOutcome::lost()};
        QVERIFY(record.submit());
        QCOMPARE(record.told, QStringList{"lost"});
        // Sent in the day's last minutes: it may arrive after midnight.
        QCOMPARE(WriteRoad::shared().sendDays(record.key), (QList<QDate>{QDate(2026, 3, 5), QDate(2026, 3, 6)}));

        now_ = QDateTime(QDate(2026, 3, 6), QTime(0, 1));
        record.found = {Found::State(found), QStringLiteral("F1"), QStringLiteral("Another amount")};
        record.answers = {WriteOutcome::done()};
        QVERIFY(record.submit());
        QCOMPARE(record.lookUps, (QList<QList<QDate>>{{QDate(2026, 3, 5), QDate(2026, 3, 6)}}));
        QCOMPARE(record.sends, sends);
        QCOMPARE(record.told.last(), told);
        // Still unsettled: the next try looks it up again.
        if (told != QLatin1String("done")) {
            QVERIFY(record.submit());
            QCOMPARE(record.lookUps.size(), 2);
        }
    }

    // A refusal is told with its reasons and kept: the retry looks the record up first, as
    // after any send.
    void aRefusedWriteIsLookedUpBeforeItIsSentAgain()
    {
        FakeRecord record;
        record.answers = {WriteOutcome::refused({QStringLiteral("Quantità non valida")}, 400), WriteOutcome::done()};
        QVERIFY(record.submit());
        QCOMPARE(record.told, QStringList{"refused 400: Quantità non valida"});
        record.found = {Found::State::Absent, {}, {}};
        QVERIFY(record.submit());
        QCOMPARE(record.lookUps.size(), 1);
        QCOMPARE(record.sends.size(), 2);
        QCOMPARE(record.told.last(), QStringLiteral("done"));
    }

    // A step of the area's own (a print) runs only for a record not filed; one found done ends
    // there; afterwards the send goes without a second look-up.
    void aStepRunsOnlyForARecordNotFiled()
    {
        FakeRecord record;
        int steps = 0;
        record.found = {Found::State::Done, QStringLiteral("R9"), {}};
        QVERIFY(WriteRoad::shared().lookUpThen(record.write(), [&steps] { ++steps; },
                                               [&record](const WriteOutcome& outcome) {
                                                   record.told << outcome.describe() + QLatin1Char(' ') + outcome.filedId;
                                               }));
        QCOMPARE(steps, 0);
        QCOMPARE(record.told, QStringList{"done R9"});

        record.found = {Found::State::Absent, {}, {}};
        QVERIFY(WriteRoad::shared().lookUpThen(record.write(), [&steps] { ++steps; }, {}));
        QCOMPARE(steps, 1);
        QVERIFY(!WriteRoad::shared().isOut(record.key));
        record.answers = {WriteOutcome::done()};
        QVERIFY(record.submit());
        QCOMPARE(record.lookUps.size(), 2);
        QCOMPARE(record.sends.size(), 1);
    }

    // A step whose screen left while its look-up was out is not taken: nothing is sent, and the
    // screen now showing is told so, once.
    void aStepWhoseScreenLeftIsNotTakenAndIsTold()
    {
        PushedScreen pushed;
        FakeRecord record;
        record.screen = pushed.screen;
        std::function<void(Found)> answer;
        WriteRoad::Write write = record.write();
        write.lookUp = [&answer](const QList<QDate>&, std::function<void(Found)> found) { answer = std::move(found); };
        int steps = 0;
        QVERIFY(WriteRoad::shared().lookUpThen(std::move(write), [&steps] { ++steps; },
                                               [&record](const WriteOutcome& outcome) { record.told << outcome.describe(); }));
        pushed.leave();
        QVERIFY(!record.screen);
        QVERIFY(answer);
        answer({Found::State::Absent, {}, {}});

        QCOMPARE(steps, 0);
        QVERIFY(record.told.isEmpty());
        QVERIFY(record.sends.isEmpty());
        QVERIFY(!WriteRoad::shared().isOut(record.key));
        const QList<AlertRecorder::Entry> shown = AlertRecorder::instance().alerts();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().isNotice());
        QCOMPARE(shown.first().title, QStringLiteral("The box was not saved."));
        QCOMPARE(shown.first().message, QStringLiteral("It was not sent."));
    }

    // A send that never left the device leaves the record as it was: no send day kept.
    void aWriteNeverSentKeepsNoDay()
    {
        FakeRecord record;
        record.answers = {WriteOutcome::unsent()};
        QVERIFY(record.submit());
        QCOMPARE(record.told, QStringList{"unsent"});
        QVERIFY(WriteRoad::shared().sendDays(record.key).isEmpty());
        record.answers = {WriteOutcome::done()};
        QVERIFY(record.submit());
        QVERIFY(record.lookUps.isEmpty());
    }

    // ---- Reads -------------------------------------------------------------------------------

    void aWriteWaitsForItsRecordsReads()
    {
        FakeRecord record;
        const auto first = WriteRoad::shared().beginRead(record.key);
        const auto second = WriteRoad::shared().beginRead(record.key);
        record.answers = {WriteOutcome::done()};
        QVERIFY(record.submit());
        QVERIFY(WriteRoad::shared().isOut(record.key));
        QVERIFY(!record.submit());
        first(true);
        QVERIFY(record.sends.isEmpty());
        second(true);
        QCOMPARE(record.sends.size(), 1);
        QCOMPARE(record.told, QStringList{"done"});
    }

    // A failed read keeps the write from being sent until a new read of the record succeeds.
    void aFailedReadKeepsTheWriteUnsent()
    {
        FakeRecord record;
        const auto read = WriteRoad::shared().beginRead(record.key);
        QVERIFY(record.submit());
        read(false);
        QTRY_COMPARE(record.told, QStringList{"unsent"});
        QVERIFY(record.sends.isEmpty());
        QVERIFY(record.submit());
        QTRY_COMPARE(record.told.size(), 2);
        QVERIFY(record.sends.isEmpty());

        WriteRoad::shared().beginRead(record.key)(true);
        record.answers = {WriteOutcome::done()};
        QVERIFY(record.submit());
        QCOMPARE(record.sends.size(), 1);
    }

    // ---- After the screen left ---------------------------------------------------------------

    void aFailureAfterTheScreenLeftIsToldByANotice_data()
    {
        QTest::addColumn<WriteOutcome>("answer");
        QTest::addColumn<QString>("notice"); // empty: none
        QTest::newRow("refused with its reason") << WriteOutcome::refused({QStringLiteral("In uso")}, 400) << "In uso";
        QTest::newRow("refused without one") << WriteOutcome::refused({}, 500) << "The back office refused it.";
        QTest::newRow("lost")
            << WriteOutcome::lost()
            << "No answer came from the back office: it will be looked up before it is sent again.";
        QTest::newRow("done: nothing to tell") << WriteOutcome::done() << QString();
    }
    void aFailureAfterTheScreenLeftIsToldByANotice()
    {
        QFETCH(WriteOutcome, answer);
        QFETCH(QString, notice);
        PushedScreen pushed;
        FakeRecord record;
        record.screen = pushed.screen;
        QVERIFY(record.submit());
        pushed.leave();
        QVERIFY(!record.screen);
        record.held.takeFirst()(answer);
        // The screen's completion does not run; the screen now showing is told.
        QVERIFY(record.told.isEmpty());
        const QList<AlertRecorder::Entry> shown = AlertRecorder::instance().alerts();
        if (notice.isEmpty()) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().isNotice());
        QCOMPARE(shown.first().title, QStringLiteral("The box was not saved."));
        QCOMPARE(shown.first().message, notice);
    }

    // Under a screen pushed over it the screen has not left: its completion runs.
    void aScreenCoveredByAnotherHasNotLeft()
    {
        auto* root = new ViewController;
        auto* navigation = new NavigationController(root);
        const auto window = testing_support::showInWindow(navigation);
        FakeRecord record;
        record.screen = root;
        QVERIFY(record.submit());
        testing_support::push(navigation, new ViewController);
        record.held.takeFirst()(WriteOutcome::lost());
        QCOMPARE(record.told, QStringList{"lost"});
        QVERIFY(AlertRecorder::instance().alerts().isEmpty());
    }

    // ---- Generations -------------------------------------------------------------------------

    void onlyTheLatestRequestApplies()
    {
        struct Screen : QObject
        {
            Generation figures;
            QStringList shown;
            void show(const QString& value) { shown << value; }
        } screen;
        auto first = screen.figures.latest(&screen, &Screen::show);
        auto second = screen.figures.latest(&screen, &Screen::show);
        first(QStringLiteral("old"));
        second(QStringLiteral("new"));
        QCOMPARE(screen.shown, QStringList{"new"});
        auto third = screen.figures.latest(&screen, &Screen::show);
        // Another record: every request so far is stale.
        screen.figures.reset();
        third(QStringLiteral("other record's"));
        QCOMPARE(screen.shown, QStringList{"new"});
    }
};

BREVAN_TEST(WriteRoadTests)
#include "WriteRoadTests.moc"
