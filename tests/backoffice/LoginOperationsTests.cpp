// Login, server version, store setup, connection tests, users and registration mail
// against the fake back office on 127.0.0.1.
#include "AlertRecorder.h"
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "platform/ViewController.h"
#include "records/StoreSetupRecords.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// One value for each prepared call, some of them the same operation with other arguments. A new
// value needs a case in start() and a row in sendsItsRequestLine_data(), or it stays untested.
enum class LoginCall {
    ValidateUser,
    ValidateUserWithAmpersand,
    SendConfirmationEmail,
    GetServiceVersion,
    LoadStoreSetupSettings,
    LoadStoresWithText,
    LoadStoresWithoutText,
    TestDataSource,
    TestTerminal,
    LoadUsersAndRolesByName,
    LoadUsersAndRoles,
    LoadCompany,
    SendRegistrationEmail,
};

// Written in lower case, while the expected request carries it in upper case inside guid'...'.
const QUuid key = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
}

// Lets the enum travel through QVariant in the data rows; the macro has to stand outside
// namespaces and before the class uses the type.
Q_DECLARE_METATYPE(LoginCall)

class LoginOperationsTests : public QObject
{
    Q_OBJECT
    using Call = LoginCall;

    FakeHttpServer server_;

    // The controller is one shared object, so what a test leaves in it, such as the version text
    // or the store list, is still there for the next one.
    StateController& state() { return StateController::shared(); }

    // Starts one operation; `done` becomes true when it has completed (the registration mail
    // has no completion: it is done when the server has its request).
    void start(Call call, const std::shared_ptr<bool>& done)
    {
        // The completions take different arguments: a reply, a flag, a text or a list. The generic
        // lambda accepts them all and drops them, since this test is about the request. The shared
        // flag stays alive even if the completion comes after the test has ended.
        const auto finished = [done](auto&&...) { *done = true; };
        // Some operations are given an address instead of reading the configured one, so the fake
        // server's own address has to be passed to them.
        const QString host = hostOf(server_);
        switch (call) {
        case Call::ValidateUser:
            // The characters cover the cases of escaping: an apostrophe in both values, and in the
            // password also a plus, an ampersand, a non-ASCII letter and a space.
            return state().validateUser(QStringLiteral("O'Neil"), QStringLiteral("p+w&d'é 1"), true, finished);
        case Call::ValidateUserWithAmpersand:
            // Unescaped, this name would end at the ampersand and add a second StoreId to the
            // query.
            return state().validateUser(QStringLiteral("a&StoreId=9"), QStringLiteral("x"), true, finished);
        case Call::SendConfirmationEmail:
            return state().sendConfirmationEmail(QStringLiteral("x+y@shop.it"), key, finished);
        case Call::GetServiceVersion:
            return state().getServiceVersion(finished);
        case Call::LoadStoreSetupSettings:
            return state().loadStoreSetupSettings(finished);
        case Call::LoadStoresWithText:
            return state().loadStores(host, QStringLiteral("a b#%+'&x=1"), finished);
        case Call::LoadStoresWithoutText:
            return state().loadStores(host, std::nullopt, finished);
        case Call::TestDataSource:
            // After the address and the kind come the store id, the terminal id, the port and the
            // back office address. This kind needs just the first of these, so the others are left
            // unset.
            return state().testConnection(host, QStringLiteral("dataSource"), QStringLiteral("7"), std::nullopt,
                                          std::nullopt, std::nullopt, finished);
        case Call::TestTerminal:
            // The first address is the terminal's and is merely passed on as a parameter. The
            // request itself goes to the back office given last, so nothing has to listen on
            // 10.0.0.9.
            return state().testConnection(QStringLiteral("10.0.0.9"), QStringLiteral("terminal"), std::nullopt,
                                          QStringLiteral("T'1"), QStringLiteral("8080"), host, finished);
        case Call::LoadUsersAndRolesByName:
            return state().loadUsersAndRoles(QStringLiteral("O'Neil"), finished);
        case Call::LoadUsersAndRoles:
            return state().loadUsersAndRoles(std::nullopt, finished);
        case Call::LoadCompany:
            return state().loadCompany(finished);
        case Call::SendRegistrationEmail:
            // No screen is passed and there is no completion to wait for. The flag is therefore
            // set at once, and the caller must wait for the request itself.
            state().sendRegistrationEmail(QStringLiteral("x+y@shop.it"), nullptr);
            *done = true;
            return;
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        // Store 12 and cash register 3 are the values that appear in the expected query strings.
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        auto login = std::make_shared<UserValidationResponse>();
        // loadCompany() takes its filter from the current login, so company 5 turns up as
        // "CompanyId%20eq%205". Without a login in place that row would have no id to ask for.
        login->companyId = 5;
        SettingsController::shared().setUserSettings(login);
    }

    // Waits for the shared overlay to be released after each row; an overlay still counted here
    // would upset the counts that the next test compares.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    // The login lives in a shared controller that outlasts this class, so it is taken out again
    // for whatever runs afterwards in the same process.
    void cleanupTestCase() { SettingsController::shared().setUserSettings(nullptr); }

    void sendsItsRequestLine_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QByteArray>("accept"); // the Accept header; empty: none

        const QByteArray json = "application/json";
        // Two steps are visible in the password p+w&d'é 1: the apostrophe is doubled for the OData
        // literal, then the value is percent-encoded, giving p%2Bw%26d%27%27%C3%A9%201. In the
        // user name the doubled apostrophe stays readable as O''Neil.
        QTest::newRow("validateUser: quotes doubled, password escaped")
            << Call::ValidateUser
            << "GET " + odataPath
                   + "ValidateUser?UserName='O''Neil'&Password='p%2Bw%26d%27%27%C3%A9%201'&StoreId=12&CashRegister=3"
                     " HTTP/1.1"
            << json;
        // The ampersand and the equals sign arrive as %26 and %3D inside the quotes, so the one
        // StoreId in the query is still the 12 of the settings.
        QTest::newRow("validateUser: a user name cannot add parameters")
            << Call::ValidateUserWithAmpersand
            << "GET " + odataPath + "ValidateUser?UserName='a%26StoreId%3D9'&Password='x'&StoreId=12&CashRegister=3 HTTP/1.1"
            << json;
        // The plus must become %2B because servers commonly read a bare plus in a query as a
        // space, while the at sign may stay. The address of the back office is itself a parameter
        // here, with its slashes left as they are.
        QTest::newRow("sendConfirmationEmail")
            << Call::SendConfirmationEmail
            << "GET " + odataPath + "SendConfirmationEmail?Email='x%2By@shop.it'&WsDataSource='http://"
                   + hostOf(server_).toLatin1()
                   + "/Ostrela/v4/contactsodata/'&Key=guid'0F8FAD5B-D9CB-469F-A165-70867728950E' HTTP/1.1"
            << json;
        QTest::newRow("getServiceVersion") << Call::GetServiceVersion
                                           << "GET " + odataPath + "GetVersion HTTP/1.1" << json;
        QTest::newRow("loadStoreSetupSettings")
            << Call::LoadStoreSetupSettings
            << "GET " + odataPath + "GetSettingsFromStoreSetup?StoreId=12&CashRegister=3 HTTP/1.1" << json;
        // The search text goes in twice, once for the name and once for the code. A percent sign
        // in the input becomes %25 and must not be escaped again; the apostrophe is doubled so
        // that it does not end the literal early.
        QTest::newRow("loadStores with a search text")
            << Call::LoadStoresWithText
            << "GET " + odataPath
                   + "Stores?$orderby=Name&$filter=substringof('a%20b%23%25%2B''%26x%3D1',Name)%20or%20"
                     "substringof('a%20b%23%25%2B''%26x%3D1',Code) HTTP/1.1"
            << json;
        QTest::newRow("loadStores") << Call::LoadStoresWithoutText
                                    << "GET " + odataPath + "Stores?$orderby=Name HTTP/1.1" << json;
        QTest::newRow("testConnection dataSource")
            << Call::TestDataSource << "GET " + odataPath + "Stores?$filter=StoreId%20eq%207 HTTP/1.1" << json;
        // The terminal id T'1 is doubled to T''1 like other OData text, while the port stands
        // without quotes as a number. The suffix m marks the amount as an OData decimal.
        QTest::newRow("testConnection terminal")
            << Call::TestTerminal
            << "GET " + terminalPath
                   + "WSExchangeAmount?IpAddress='10.0.0.9'&Port=8080&TerminalId='T''1'&Amount=0.01m HTTP/1.1"
            << json;
        QTest::newRow("loadUsersAndRoles by name")
            << Call::LoadUsersAndRolesByName << "GET " + odataPath + "WSGetUserAndRole?Username='O''Neil' HTTP/1.1"
            << json;
        // Without a name the parameter is dropped altogether; an empty Username='' would ask for a
        // user with an empty name.
        QTest::newRow("loadUsersAndRoles") << Call::LoadUsersAndRoles
                                           << "GET " + odataPath + "WSGetUserAndRole HTTP/1.1" << json;
        // The 5 is the company of the login that init() installs.
        QTest::newRow("loadCompany: the login's company")
            << Call::LoadCompany << "GET " + odataPath + "Companies?$filter=CompanyId%20eq%205 HTTP/1.1" << json;
        // This address goes to the engine and not to OData, so the value has no quotes around it.
        // The operation is a POST although its one value is in the query.
        QTest::newRow("sendRegistrationEmail")
            << Call::SendRegistrationEmail
            << "POST " + enginePath + "EmailRegistration/sendEmail?email=x%2By@shop.it HTTP/1.1" << json;
    }
    void sendsItsRequestLine()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QByteArray, accept);
        auto done = std::make_shared<bool>(false);
        start(call, done);
        // The order matters for the registration mail, whose flag is already true when start()
        // returns: the wait for the request is what keeps first() from being called on an empty
        // list.
        QVERIFY(server_.waitForRequests(1));
        QTRY_VERIFY(*done);
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), accept);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void storeSetupAsksWithItsOwnHeaders()
    {
        server_.on("GET", odataPath + "GetSettingsFromStoreSetup",
                   Reply::json(200, R"({"PrinterModel":"RT","ClientName":"Ottica Sole"})"));
        auto done = outcome<std::shared_ptr<StoreSetup_Result>>();
        state().loadStoreSetupSettings(done->completion());
        // The overlay has to be up as soon as the call returns, before a reply can have arrived.
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        QVERIFY(done->value);
        QCOMPARE(done->value->printerModel, QStringLiteral("RT"));
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        // Hiding lowers the count but leaves the last text readable, so the wording can still be
        // checked after the operation has finished.
        QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("Retrieving settings.Please wait!..."));
        const auto headers = server_.requests().first().headers;
        // Collects just the two headers of interest in the order in which they arrived, so further
        // headers between them do not matter. Names are compared without regard to case, as HTTP
        // requires.
        QStringList order;
        for (const auto& [name, value] : headers) {
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0 || name.compare("Accept", Qt::CaseInsensitive) == 0)
                order << QString::fromLatin1(name);
        }
        QCOMPARE(order, (QStringList{"Content-Type", "Accept"}));
    }

    void settingsThatAreNotNumbersSendNothing()
    {
        // Put into the query as it stands, this would add a CashRegister=1 of its own next to the
        // real one. Both operations that use the store id in this way have to refuse it.
        UserDefaults::standard().setString(Keys::storeId, QStringLiteral("12&CashRegister=1"));
        auto login = outcome<std::shared_ptr<UserValidationResponse>>();
        state().validateUser(QStringLiteral("anna"), QStringLiteral("pw"), true, login->completion());
        auto setup = outcome<std::shared_ptr<StoreSetup_Result>>();
        state().loadStoreSetupSettings(setup->completion());
        // Both completions must come although no request leaves; the values checked below are null
        // for each.
        QVERIFY(login->wait());
        QVERIFY(setup->wait());
        QVERIFY(!login->value);
        QVERIFY(!setup->value);
        QVERIFY(server_.requests().isEmpty());
    }

    void validateUserDecodesTheLoginReply()
    {
        server_.on("GET", odataPath + "ValidateUser",
                   Reply::json(200, R"({"UserId":"0f8fad5b-d9cb-469f-a165-70867728950e","CountryCode":"ITA",)"
                                    R"("IsUsernameOrPasswordInvalid":false,"IsUsernameDisabled":false})"));
        auto done = outcome<std::shared_ptr<UserValidationResponse>>();
        state().validateUser(QStringLiteral("anna"), QStringLiteral("pw"), true, done->completion());
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        QVERIFY(done->value);
        QCOMPARE(done->value->countryCode, QStringLiteral("ITA"));
        // A well-formed login reply can still say that the password was wrong, so callers need
        // this flag as well as a reply that is not null.
        QVERIFY(!done->value->isUsernameOrPasswordInvalid);
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        // The network indicator, like the overlay, is already off when the completion runs.
        QVERIFY(!done->indicatorDuringCompletion);
    }

    void quietLoginThatFailsLeavesTheOverlayAlone()
    {
        // Stands for an overlay that another operation has put up. The quiet login passes false
        // for the overlay, so it may neither add to this count nor take from it.
        ProgressOverlay::current().show(QStringLiteral("someone else's"));
        // Nothing listens on this port, so the connection fails and the error path is the one
        // under test.
        useBackOffice(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        auto done = outcome<std::shared_ptr<UserValidationResponse>>();
        state().validateUser(QStringLiteral("anna"), QStringLiteral("pw"), false, done->completion());
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        QVERIFY(!done->value);
        // The count must be 1 even inside the completion. A login that hid an overlay it had not
        // shown would bring it to 0 and uncover the other operation's screen.
        QCOMPARE(done->overlayCountDuringCompletion, 1);
        QVERIFY(!done->indicatorDuringCompletion);
        QCOMPARE(ProgressOverlay::current().count(), 1);
        // Releases the overlay shown at the start; otherwise cleanup() would wait for 0 in vain
        // and fail the test.
        ProgressOverlay::current().hide();
    }

    void passwordsNeverReachTheConsole()
    {
        // Qt takes a plain function pointer as message handler, so the lambda cannot capture
        // anything and the list has to be static. It is cleared because a static outlives the test
        // function.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines << message; });
        // A failing QVERIFY returns from the function at once. The guard puts the former handler
        // back on that path too, so later tests keep their output.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        // Switches on each message level of the application's own categories, so a password in a
        // debug line would be caught as well.
        QLoggingCategory::setFilterRules(QStringLiteral("brevan.*=true"));

        // The password is part of the request URL, and failures are where a URL tends to be
        // logged. Two are tried: an error status here, and a connection that cannot be made
        // further down.
        server_.on("GET", odataPath + "ValidateUser", Reply::withStatus(500, "down"));
        auto refused = outcome<std::shared_ptr<UserValidationResponse>>();
        state().validateUser(QStringLiteral("anna"), QStringLiteral("Secret99"), true, refused->completion());
        QVERIFY(refused->wait());
        useBackOffice(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        auto offline = outcome<std::shared_ptr<UserValidationResponse>>();
        state().validateUser(QStringLiteral("anna"), QStringLiteral("Secret99"), true, offline->completion());
        QVERIFY(offline->wait());
        // An empty rule text drops the filter again; the guard above restores just the handler.
        QLoggingCategory::setFilterRules(QString());

        // With no lines captured the loop below would pass without having looked at anything.
        QVERIFY(!lines.isEmpty());
        for (const QString& line : std::as_const(lines))
            QVERIFY2(!line.contains(QLatin1String("Secret99")), qPrintable(line));
    }

    void serviceVersionIsKeptOnlyWhenRead_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("version");
        QTest::newRow("version in the reply") << Reply::json(200, R"({"value":"4.2.1"})") << true << "4.2.1";
        // The reply is valid JSON under 200 but lacks the value, so it counts as not read and the
        // former version stays.
        QTest::newRow("reply without value") << Reply::json(200, R"({"odata.metadata":"m"})") << false << "former";
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << false << "former";
    }
    void serviceVersionIsKeptOnlyWhenRead()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, read);
        QFETCH(QString, version);
        server_.on("GET", odataPath + "GetVersion", reply);
        // A known text from before the call makes it visible whether a failed read overwrites or
        // clears the version.
        state().wsVersionString = QStringLiteral("former");
        auto done = outcome<bool>();
        state().getServiceVersion(done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, read);
        QCOMPARE(state().wsVersionString, version);
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
    }

    void confirmationEmailIsSentOnlyOnSuccess_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("sent");
        QTest::newRow("200") << Reply::json(200, "{}") << true;
        QTest::newRow("204") << Reply::withStatus(204) << true;
        // The first status past the 2xx range, which pins the upper limit of success; 204 above
        // shows that a body is not needed.
        QTest::newRow("300") << Reply::withStatus(300) << false;
        QTest::newRow("500") << Reply::withStatus(500) << false;
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << false;
    }
    void confirmationEmailIsSentOnlyOnSuccess()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, sent);
        server_.on("GET", odataPath + "SendConfirmationEmail", reply);
        auto done = outcome<bool>();
        state().sendConfirmationEmail(QStringLiteral("anna@shop.it"), key, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, sent);
    }

    void loadStoresFillsTheStoreListOfAnyHost()
    {
        server_.on("GET", odataPath + "Stores", Reply::json(200, R"({"value":[{"StoreId":3,"Code":"003"}]})"));
        auto done = outcome<bool>();
        // The address is passed in, so stores can be listed from a back office other than the
        // configured one.
        state().loadStores(hostOf(server_), std::nullopt, done->completion());
        QVERIFY(done->wait());
        QVERIFY(done->value);
        // The completion brings just a flag. The stores themselves are left in the controller,
        // where callers have to fetch them.
        QCOMPARE(state()._stores.size(), 1);
        QCOMPARE(state()._stores.first()->storeId, std::optional<qint64>(3));
        QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("Loading..."));
    }

    void connectionTestsSayWhatCameBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("storeId"); // null: none given
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");

        const QByteArray stores = odataPath + "Stores";
        const QByteArray exchange = terminalPath + "WSExchangeAmount";
        QTest::newRow("store found") << "dataSource" << "7" << QByteArray("GET") << stores
                                     << Reply::json(200, R"({"value":[{"StoreId":7}]})")
                                     << "Connection established!\nStore ID found!";
        QTest::newRow("store not found") << "dataSource" << "7" << QByteArray("GET") << stores
                                         << Reply::json(200, R"({"value":[]})")
                                         << "Connection established!\nStore ID not found!";
        // Without an id to look for, two stores in the list are enough to prove the connection,
        // and the message says nothing about an id.
        QTest::newRow("stores without an id") << "dataSource" << QString() << QByteArray("GET") << stores
                                              << Reply::json(200, R"({"value":[{"StoreId":7},{"StoreId":8}]})")
                                              << "Connection established!";
        // The connection works, but an empty list gives the "not found" wording even though no id
        // was given: the message depends on the list being empty.
        QTest::newRow("no stores without an id") << "dataSource" << QString() << QByteArray("GET") << stores
                                                 << Reply::json(200, R"({"value":[]})")
                                                 << "Connection established!\nStore ID not found!";
        QTest::newRow("back office error") << "dataSource" << "7" << QByteArray("GET") << stores
                                           << Reply::withStatus(500, "oops") << "Connection failed!";
        // The printer is asked directly at its own address, so the path is not below the back
        // office paths used by the other kinds.
        QTest::newRow("printer answers 200") << "printer" << QString() << QByteArray("POST")
                                             << QByteArray("/cgi-bin/fpmate.cgi")
                                             << Reply::withStatus(200, "<ok/>", "text/xml") << "Connection established!";
        QTest::newRow("printer answers 500") << "printer" << QString() << QByteArray("POST")
                                             << QByteArray("/cgi-bin/fpmate.cgi") << Reply::withStatus(500)
                                             << "Connection failed!";
        // The text from the terminal is passed on untranslated and takes the place of the usual
        // message.
        QTest::newRow("terminal message") << "terminal" << QString() << QByteArray("GET") << exchange
                                          << Reply::json(200, R"({"TransactionMessage":"TRANSAZIONE OK"})")
                                          << "TRANSAZIONE OK";
        // The answer is 200 and readable, but with no message to show it counts as a failure.
        QTest::newRow("terminal without message") << "terminal" << QString() << QByteArray("GET") << exchange
                                                  << Reply::json(200, R"({"IsTransactionOK":false})")
                                                  << "Connection failed!";
    }
    void connectionTestsSayWhatCameBack()
    {
        QFETCH(QString, kind);
        QFETCH(QString, storeId);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        server_.on(method, path, reply);
        const QString host = hostOf(server_);
        // For a terminal the address is just data in the request and may be unreachable; for the
        // other kinds it is the server that gets asked, so it must be the fake one.
        const QString address = kind == "terminal" ? QStringLiteral("10.0.0.9") : host;
        auto done = outcome<QString>();
        // A null QString in the row stands for no store id. The terminal values are passed for
        // each kind, which also shows that the other kinds work with them present.
        state().testConnection(address, kind, storeId.isNull() ? std::nullopt : std::optional<QString>(storeId),
                               QStringLiteral("T1"), QStringLiteral("8080"), host, done->completion());
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, message);
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        // One request exactly: a connection test must not repeat itself or probe a second address.
        QCOMPARE(server_.requests().size(), 1);
    }

    void printerTestPostsAnEmptyEnvelope()
    {
        server_.on("POST", "/cgi-bin/fpmate.cgi", Reply::withStatus(200));
        auto done = outcome<QString>();
        state().testConnection(hostOf(server_), QStringLiteral("printer"), std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, done->completion());
        QVERIFY(done->wait());
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, QByteArray("POST /cgi-bin/fpmate.cgi HTTP/1.1"));
        QCOMPARE(request.header("Content-Type"), QByteArray("text/xml"));
        // The printer speaks XML, so the JSON headers used for the back office must not leak into
        // this request.
        QVERIFY(request.header("Accept") != "application/json");
        // Compared as exact bytes, including the quotes and the space before the closing slash, so
        // a change in how the envelope is written shows up here.
        QCOMPARE(request.body, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                          "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" />"));
    }

    void connectionTestsWithoutWhatTheyNeedFailAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("port");
        // Begins with a valid id, so reading just the leading digits would wrongly accept it; in
        // the store filter the rest would make the condition true for each store.
        QTest::newRow("store id that is not a number") << "dataSource" << "7 or 1 eq 1" << "8080";
        // Accepted as text, this would add a parameter of its own to the terminal request.
        QTest::newRow("port that is not a number") << "terminal" << QString() << "80&x=1";
        QTest::newRow("unknown kind") << "fax" << QString() << "8080";
    }
    void connectionTestsWithoutWhatTheyNeedFailAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, storeId);
        QFETCH(QString, port);
        auto done = outcome<QString>();
        state().testConnection(hostOf(server_), kind, storeId.isNull() ? std::nullopt : std::optional<QString>(storeId),
                               QStringLiteral("T1"), port, hostOf(server_), done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, QStringLiteral("Connection failed!"));
        // The refusal must come before anything is sent; the same message after a request would
        // not be enough.
        QVERIFY(server_.requests().isEmpty());
    }

    void usersAndRolesAreAListResult()
    {
        server_.on("GET", odataPath + "WSGetUserAndRole",
                   Reply::json(200, R"({"value":[{"UserId":"0f8fad5b-d9cb-469f-a165-70867728950e","UserName":"anna"}]})"));
        auto done = outcome<std::optional<QList<std::shared_ptr<UserRole>>>>();
        state().loadUsersAndRoles(std::nullopt, done->completion());
        QVERIFY(done->wait());
        QVERIFY(done->value);
        // Checks the size before first() is used, because first() on an empty list is not allowed.
        QCOMPARE(done->value->size(), 1);
        QCOMPARE(done->value->first()->userName, std::optional<QString>(QStringLiteral("anna")));
    }

    void addUserPostsTheRequestAndIsDoneOnlyWithTheNewId()
    {
        server_.on("POST", enginePath + "Users/AddUserAndUserRole",
                   Reply::json(200, R"({"ResultCode":0,"UserId":"5E0A4C2B-1D3F-4A5B-8C7D-9E0F1A2B3C4D"})"));
        auto user = std::make_shared<UserRequest>();
        user->username = QStringLiteral("anna");
        user->roleCode = QStringLiteral("SALES");
        auto done = outcome<WriteOutcome>();
        state().addUserAndUserRole(user, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value.describe(), QStringLiteral("done"));
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, "POST " + enginePath + "Users/AddUserAndUserRole HTTP/1.1");
        // Whole objects are compared here, not just the expected members, so the fields of the
        // request that were not set must be missing from the body.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"Username", "anna"}, {"RoleCode", "SALES"}}));
        QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("Please wait"));

        // A name taken is refused with the store's reason; a reply without the id may or may
        // not have added the user.
        server_.on("POST", enginePath + "Users/AddUserAndUserRole",
                   Reply::json(200, R"({"ResultCode":1,"ResultMessage":"Utente già esistente"})"));
        // The same request object is posted again; under status 200 it is the non-zero code that
        // turns the reply into a refusal.
        auto taken = outcome<WriteOutcome>();
        state().addUserAndUserRole(user, taken->completion());
        QVERIFY(taken->wait());
        QCOMPARE(taken->value.describe(), QStringLiteral("refused 200: Utente già esistente"));
        // Code 0 alone is not enough for this write. Without a UserId the outcome is lost, where
        // the container writes would report done.
        server_.on("POST", enginePath + "Users/AddUserAndUserRole", Reply::json(200, R"({"ResultCode":0})"));
        auto withoutId = outcome<WriteOutcome>();
        state().addUserAndUserRole(user, withoutId->completion());
        QVERIFY(withoutId->wait());
        QCOMPARE(withoutId->value.describe(), QStringLiteral("lost"));

        useBackOffice(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        auto offline = outcome<WriteOutcome>();
        state().addUserAndUserRole(user, offline->completion());
        QVERIFY(offline->wait());
        // Asks just that the write is not reported as done, and leaves open which kind of failure
        // a refused connection is.
        QVERIFY(!offline->value.isDone());
    }

    void companyIsTheFirstOfTheListOrAnEmptyOne_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("name"); // null: the empty company
        QTest::newRow("one company") << Reply::json(200, R"({"value":[{"CompanyId":5,"Name":"Ottica Sole"}]})")
                                     << "Ottica Sole";
        // An empty list and a missing answer look the same to the caller: a company without a
        // name.
        QTest::newRow("empty list") << Reply::json(200, R"({"value":[]})") << QString();
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << QString();
    }
    void companyIsTheFirstOfTheListOrAnEmptyOne()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, name);
        server_.on("GET", odataPath + "Companies", reply);
        auto done = outcome<std::shared_ptr<Company>>();
        state().loadCompany(done->completion());
        QVERIFY(done->wait());
        // The pointer must be set even when the server gives no answer, so callers tell a missing
        // company by its unset fields and not by null.
        QVERIFY(done->value);
        QCOMPARE(done->value->name, name.isNull() ? std::nullopt : std::optional<QString>(name));
    }

    void registrationEmailAlertsOnlyOnFailure_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("alert");
        // The count of requests is 0 here, which makes the test skip the overlay check and look
        // just for the alert.
        QTest::newRow("no address: alert, nothing sent") << false << Reply::json(200, "\"ok\"") << 0 << true;
        QTest::newRow("reply with a body") << true << Reply::json(200, "\"ok\"") << 1 << false;
        QTest::newRow("error status with a body") << true << Reply::json(500, "\"error\"") << 1 << true;
        QTest::newRow("204 without body") << true << Reply::withStatus(204) << 1 << false;
        // A 200 with nothing in it is treated as a failure, while 204, which promises no body, is
        // a success. Judging by the status alone would get this row wrong.
        QTest::newRow("200 without body") << true << Reply::withStatus(200) << 1 << true;
        QTest::newRow("no answer") << true << Reply::closeWithoutAnswer() << 1 << true;
    }
    void registrationEmailAlertsOnlyOnFailure()
    {
        QFETCH(bool, withAddress);
        QFETCH(Reply, reply);
        QFETCH(int, requests);
        QFETCH(bool, alert);
        // Alerts are recorded instead of shown, so the test can count them and read their texts.
        // It is installed before the operation starts, so that an alert raised at once is not
        // missed.
        auto& recorder = testing_support::AlertRecorder::install();
        server_.on("POST", enginePath + "EmailRegistration/sendEmail", reply);
        ViewController screen;
        state().sendRegistrationEmail(withAddress ? std::optional<QString>(QStringLiteral("anna@shop.it")) : std::nullopt,
                                      &screen);
        // With no address the operation ends before it shows an overlay or sends anything, so
        // neither can be waited for.
        if (requests > 0) {
            QCOMPARE(ProgressOverlay::current().text(), QStringLiteral("Sending mail, please wait..."));
            QVERIFY(server_.waitForRequests(requests));
        }
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // Gives a repeated request or a late alert time to turn up; checking at once could pass
        // before either had happened.
        QTest::qWait(50);
        // A dropped POST is not sent again.
        QCOMPARE(server_.requests().size(), requests);
        // Exactly one alert on failure and none on success, so a success is silent and a failure
        // is not reported twice.
        QCOMPARE(recorder.count(), alert ? 1 : 0);
        if (alert) {
            QCOMPARE(recorder.last().title, QStringLiteral("Brevan"));
            QCOMPARE(recorder.last().message, QStringLiteral("Please be good spot"));
            QCOMPARE(recorder.last().actionTitles, QStringList{QStringLiteral("OK")});
        }
    }
};

BREVAN_TEST(LoginOperationsTests)
#include "LoginOperationsTests.moc"
