// The new-store registration request against the fake back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/StoreSetupRecords.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

using namespace backoffice_testing;

// Drives the store registration call of the shared StateController over real HTTP to a
// FakeHttpServer that the class owns. Each case starts registerNewUser, waits on an Outcome that
// records the completion, then checks the request the server saw or what the caller was told.
// init() resets the server and points the back office at it before every data row, and cleanup()
// lets the progress overlay go down, so no row depends on the one before it.
class RegistrationOperationsTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;

    StateController& state() { return StateController::shared(); }

    // Returns while the request is still out, so the caller can look at the overlay first and must
    // then call wait() before reading the value. Only the password varies.
    std::shared_ptr<Outcome<WriteOutcome>> registerAnna(const QString& password)
    {
        auto result = outcome<WriteOutcome>();
        state().registerNewUser(QStringLiteral("Ottica Anna"), QStringLiteral("IT0123"), QStringLiteral("Roma"),
                                QStringLiteral("anna@shop.it"), QStringLiteral("06 123"), password,
                                result->completion());
        return result;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        server_.clear();
        // A request that matches no rule gets a 404 and so ends quickly in a failed outcome. The
        // test of the sent texts relies on this: it sets no rule and looks only at the request.
        server_.setFallback(Reply::withStatus(404, "no rule for this request", "text/plain"));
        useBackOffice(hostOf(server_));
    }

    // QTRY_COMPARE keeps the event loop running while it polls, so an overlay that is just closing
    // is tolerated and one that stays up fails the case.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    void sendsTheTypedTextsInsideTheirLiterals_data()
    {
        QTest::addColumn<QStringList>("texts"); // name, VAT code, city, e-mail, phone, password
        QTest::addColumn<QByteArray>("query");  // after "RegisterNewUser?" up to WsDataSource

        QTest::newRow("plain texts")
            << QStringList{"Ottica", "IT01", "Roma", "a@b.it", "061", "pw"}
            << QByteArray("Name='Ottica'&VatCode='IT01'&City='Roma'&Email='a@b.it'&Tel='061'&Password='pw'");
        // An apostrophe is doubled, as OData string literals need, then the text is
        // percent-encoded as UTF-8: ì becomes %C3%AC. A plus must become %2B, since a server may
        // read a bare one as a blank.
        QTest::newRow("blanks, apostrophes and accents")
            << QStringList{"Ottica dell'Arco", "IT 01", "Forlì", "d'arco@b.it", "+39 06", "p'w d"}
            << QByteArray("Name='Ottica%20dell''Arco'&VatCode='IT%2001'&City='Forl%C3%AC'&Email='d''arco@b.it'"
                          "&Tel='%2B39%2006'&Password='p''w%20d'");
        // The percent sign is encoded too: a typed a%20b goes out as a%2520b and is decoded back
        // to the typed text, not to "a b".
        QTest::newRow("texts that try to add parameters or cut the address")
            << QStringList{"A' or 1 eq 1 or 'x", "x&StoreId=9", "R#oma", "x+y@shop.it", "1&Tel=2", "a%20b&c=d"}
            << QByteArray("Name='A''%20or%201%20eq%201%20or%20''x'&VatCode='x%26StoreId%3D9'&City='R%23oma'"
                          "&Email='x%2By@shop.it'&Tel='1%26Tel%3D2'&Password='a%2520b%26c%3Dd'");
    }
    void sendsTheTypedTextsInsideTheirLiterals()
    {
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, query);
        auto result = outcome<WriteOutcome>();
        state().registerNewUser(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], result->completion());
        QVERIFY(result->wait());
        QCOMPARE(server_.requests().size(), 1);
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, "GET " + odataPath + "RegisterNewUser?" + query + "&WsDataSource='http://"
                                          + hostOf(server_).toLatin1() + "/Ostrela/v4/contactsodata/' HTTP/1.1");
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void completesWithTheReplyOrNothing_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("told");
        QTest::addColumn<qint64>("storeId"); // -1: none

        QTest::newRow("store created")
            << Reply::json(200, R"({"UserId":"0f8fad5b-d9cb-469f-a165-70867728950e","StoreId":42})") << "done" << qint64(42);
        // The store refuses an e-mail address registered already by answering without the user.
        QTest::newRow("user exists, with a message")
            << Reply::json(200, R"({"UserId":null,"ResponseMessage":"Già registrato"})") << "refused 200: Già registrato"
            << qint64(-1);
        // A StoreId alone is not enough: without a UserId the reply counts as refused.
        QTest::newRow("user exists, without a message") << Reply::json(200, R"({"StoreId":42})") << "refused 200" << qint64(-1);
        QTest::newRow("server error page") << Reply::withStatus(500, "<html>down</html>", "text/html") << "lost 500"
                                           << qint64(-1);
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "lost" << qint64(-1);
    }
    void completesWithTheReplyOrNothing()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, told);
        QFETCH(qint64, storeId);
        server_.on("GET", odataPath + "RegisterNewUser", reply);
        const auto result = registerAnna(QStringLiteral("pw"));
        // Read before wait() runs the event loop, so the overlay has to be up as soon as
        // registerNewUser returns.
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(result->wait());
        QCOMPARE(result->calls, 1);
        QCOMPARE(result->overlayCountDuringCompletion, 0);
        QCOMPARE(result->value.describe(), told);
        // Only the "store created" row gets past this point, which is why the expected user id
        // below can be fixed.
        if (!result->value.isDone())
            return;
        const auto answer = decodeRecord<StoreInformationResponse>(result->value.body);
        QCOMPARE(answer->userId, std::optional<QUuid>(QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"))));
        QCOMPARE(answer->storeId.value_or(-1), storeId);
    }

    void thePasswordNeverReachesTheConsole()
    {
        // Static because a message handler is a plain function pointer: the lambda cannot capture,
        // so it needs storage that outlives the call.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines << message; });
        // A failing QVERIFY returns from the test at once; the guard still puts back the handler
        // and the filter rules.
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        QLoggingCategory::setFilterRules(QStringLiteral("brevan.*=true"));

        server_.on("GET", odataPath + "RegisterNewUser", Reply::withStatus(500, "down"));
        QVERIFY(registerAnna(QStringLiteral("Secret99"))->wait());
        useBackOffice(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        QVERIFY(registerAnna(QStringLiteral("Secret99"))->wait());

        // With no line captured, the loop below would pass without proving anything.
        QVERIFY(!lines.isEmpty());
        for (const QString& line : std::as_const(lines))
            QVERIFY2(!line.contains(QLatin1String("Secret99")), qPrintable(line));
    }
};

BREVAN_TEST(RegistrationOperationsTests)
#include "RegistrationOperationsTests.moc"
