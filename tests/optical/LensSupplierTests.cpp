// The lens supplier's order service against a TLS peer on 127.0.0.1 whose certificate is pinned
// by its fingerprint: both envelopes byte for byte, the replies (a session or none, a SOAP fault,
// items that do not read, white space and other children, a DTD), no body and a dropped
// connection, a certificate that is not the pinned one; then the two lens-order screens.
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/workorders/LensOrderDetailViewController.h"
#include "optical/workorders/LensOrderViewController.h"
#include "optical/workorders/LensSupplierService.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "sim/LensSupplier.h"
#include "sim/StoreData.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

using namespace optical_testing;
using namespace testing_support;

namespace {

// This is the path without its query: the request line carries "?wsdl" after it, and
// isSupplierCall compares the two by equality, so adding the query here would leave every answer
// unmatched.
const QByteArray supplierSoapPath = "/soap/order/v2";

// The ident goes into the XML as it is, so it has to be free of markup characters. The ns1 prefix
// matters too: the "another prefix" row rewrites it and expects the session ident to go unread.
QByteArray supplierLoginReply(const QString& ident)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:SilentOrder\">"
                          "<env:Body><ns1:loginResponse><sessionIdent>%1</sessionIdent></ns1:loginResponse></env:Body>"
                          "</env:Envelope>")
        .arg(ident)
        .toUtf8();
}

// It holds neither a session ident nor a list, so it can stand in for the reply of either
// operation.
const QByteArray supplierFault =
    "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault>"
    "<env:Code><env:Value>env:Sender</env:Value></env:Code><env:Reason><env:Text xml:lang=\"en\">Invalid login</env:Text>"
    "</env:Reason></env:Fault></env:Body></env:Envelope>";

// The two flags leave whole elements out, while an empty station still gives an empty stationName
// element. The difference counts: the tests expect an item without orderType to be dropped from
// the result and an item without dates to be kept.
QString supplierItem(const QString& number, bool withOrderType, const QString& rightSphere = QStringLiteral("1.25"),
                     bool withDates = true, const QString& station = QStringLiteral("Milano"))
{
    QString item = QStringLiteral("<item><customerNumber>C1</customerNumber><orderNumber>%1</orderNumber>").arg(number);
    if (withDates)
        item += QStringLiteral("<orderDate>2026-12-01</orderDate>");
    if (withOrderType)
        item += QStringLiteral("<orderType>RX</orderType>");
    item += QStringLiteral("<stationName>%1</stationName><logisticStation>L1</logisticStation>").arg(station);
    if (withDates)
        item += QStringLiteral("<deliveryDate>2026-12-09</deliveryDate>");
    // The left lens carries the values that get no sign added on the detail screen: "+85" has one
    // already, " 2.00" starts with a blank and "0" is zero. The right lens has plain positive ones
    // such as "2.00", shown as "+2.00".
    item += QStringLiteral("<commission1>Rossi Anna</commission1><commission2>B-7</commission2><mets>false</mets><help>1</help>"
                           "<right_lens>Progressive 1.6</right_lens><right_color>clear</right_color><right_coating>AR</right_coating>"
                           "<right_sphere>%1</right_sphere><right_cylinder>-0.50</right_cylinder><right_axis>90</right_axis>"
                           "<right_addition>2.00</right_addition><left_lens>Progressive 1.6</left_lens><left_color>clear</left_color>"
                           "<left_coating>AR</left_coating><left_sphere>-1.00</left_sphere><left_cylinder>0</left_cylinder>"
                           "<left_axis>+85</left_axis><left_addition> 2.00</left_addition>"
                           "<dezezivu_station_code>4</dezezivu_station_code></item>")
                .arg(rightSphere);
    return item;
}

// The children are inserted unescaped, so a caller can mix items with white space and other
// elements. An empty string gives an empty list element, which reads as a reply with no orders.
QByteArray supplierListReply(const QString& children)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:SilentOrder\">"
                          "<env:Body><ns1:getTrackAndTraceListResponse><getTrackAndTraceListResult><list>%1</list>"
                          "</getTrackAndTraceListResult></ns1:getTrackAndTraceListResponse></env:Body></env:Envelope>")
        .arg(children)
        .toUtf8();
}

// The closing bracket belongs to the search text, so "login" matches the element <ns1:login> and
// no longer name that merely starts with it. The path alone cannot tell the calls apart, since
// both operations are posted to the same one.
bool isSupplierCall(const FakeHttpServer::Request& request, const char* operation)
{
    return request.path == supplierSoapPath && request.body.contains(QByteArray("<ns1:") + operation + ">");
}

}

// Each test scripts the supplier with answer(), starts LoginRequest::login() and checks what the
// completion received and what the server recorded. LoginRequest keeps its credentials and session
// ident in static state, so the tests depend on useSupplier() having reset it. The server is
// shared by all of them, which is why it is cleared there as well.
class LensSupplierTests : public QObject
{
    Q_OBJECT

    FakeHttpServer supplier_{FakeHttpServer::Transport::Tls};
    // A member rather than a local, so that cleanup() destroys the window even when a failed check
    // leaves the test function early.
    std::unique_ptr<Window> window_;

    // The supplier's credentials in the store setup, its address and certificate in the settings.
    void useSupplier(const QString& fingerprint = FakeHttpServer::certificateFingerprint())
    {
        supplier_.clear();
        // A call that no rule matches is dropped without an answer, so an unexpected operation
        // shows up as a missing completion instead of passing on some default reply.
        supplier_.setFallback(Reply::closeWithoutAnswer());
        UserDefaults::standard().removeAll();
        StateController::replaceShared();
        // The credentials are taken at first use and then kept, so without this reset the store
        // set up below would not reach the envelopes of the next test.
        LoginRequest::reset();
        // The key and the login name together hold all five characters that XML escapes: & < > "
        // and '.
        opticalStore([](StoreSetup_Result& setup) {
            setup.securityKey = QStringLiteral("K&<1>");
            setup.customerNumber = QStringLiteral("4711");
            setup.loginName = QStringLiteral("ottica\"rossi'");
            setup.loginPassword = QStringLiteral("s3cret");
        });
        UserDefaults::standard().setString(LoginRequest::addressKey,
                                           QStringLiteral("https://127.0.0.1:%1").arg(supplier_.serverPort()));
        // An empty fingerprint is the case without a pin, where the server's self-signed
        // certificate has to be refused.
        UserDefaults::standard().setString(LoginRequest::certificateKey, fingerprint);
    }

    // The reply is captured by value and given to each matching request. Registering an operation
    // a second time must override the first rule, because noBodyNoCompletion lays its failing
    // answer over a good one.
    void answer(const char* operation, Reply reply)
    {
        supplier_.onRequest([operation](const FakeHttpServer::Request& request) { return isSupplierCall(request, operation); },
                            [reply](const FakeHttpServer::Request&) { return reply; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
    }
    // Qt Test calls this before each test function and each data row, so rows do not inherit a
    // session from one another. A test that needs another pin calls useSupplier() again.
    void init() { useSupplier(); }
    // The window goes first, then the language returns to English, because listAndDetailScreens
    // ends in Italian while the texts it checks at its start are English.
    void cleanup()
    {
        window_.reset();
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
        // Waits for a request that is still running to take down its overlay, so that it cannot
        // disturb the overlay counts of the next test.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    // The line breaks are part of the expected text. The key K&<1> must come out as
    // K&amp;&lt;1&gt;, and the country as "it" although the signed-in store has "ITA".
    void envelopesAreWrittenAsTheServiceReadsThem()
    {
        QCOMPARE(LoginRequest::loginEnvelope(),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:SilentOrder\">\n"
                                "<env:Body>\n<ns1:login>\n<secKey>K&amp;&lt;1&gt;</secKey>\n<countryCode>it</countryCode>\n"
                                "<customerNumber>4711</customerNumber>\n<loginName>ottica&quot;rossi&apos;</loginName>\n"
                                "<loginPassword>s3cret</loginPassword>\n</ns1:login>\n</env:Body>\n</env:Envelope>"));
        // No login has run yet, so the session ident is empty, but its element is still written.
        QCOMPARE(LoginRequest::trackAndTraceEnvelope(),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:SilentOrder\">\n"
                                "<env:Body>\n<ns1:getTrackAndTraceList>\n<secKey>K&amp;&lt;1&gt;</secKey>\n"
                                "<sessionIdent></sessionIdent>\n<maxCount>0</maxCount>\n</ns1:getTrackAndTraceList>\n"
                                "</env:Body>\n</env:Envelope>"));
        // The credentials are those of the first use: a later store setup does not reach them.
        opticalStore([](StoreSetup_Result& setup) { setup.securityKey = QStringLiteral("other"); });
        QVERIFY(LoginRequest::loginEnvelope().contains(QStringLiteral("<secKey>K&amp;&lt;1&gt;</secKey>")));
    }

    // The logout takes the supplier's credentials and session with the user's other secrets;
    // the next login's store setup gives the next ones.
    void theLogoutForgetsTheSuppliersSecrets()
    {
        answer("login", Reply::withStatus(200, supplierLoginReply(QStringLiteral("S-1"))));
        answer("getTrackAndTraceList", Reply::withStatus(200, supplierListReply({})));
        auto received = outcome<QList<LensOrder>>();
        // One call runs both requests, first the login and then the list, and the completion comes
        // after the list reply. That is why both operations need an answer even though this test
        // looks at the session alone.
        LoginRequest::login(received->completion());
        QVERIFY(received->wait());
        QCOMPARE(LoginRequest::sessionIdent(), QStringLiteral("S-1"));

        SettingsController::shared().forgetLoggedInUser();
        QCOMPARE(LoginRequest::sessionIdent(), QString());
        // Building an envelope here must not fix the empty credentials as those of a first use:
        // the store setup that follows still has to reach the next envelope.
        const QString afterLogout = LoginRequest::loginEnvelope();
        for (const char* secret : {"<secKey></secKey>", "<loginName></loginName>", "<loginPassword></loginPassword>"})
            QVERIFY2(afterLogout.contains(QLatin1String(secret)), qPrintable(afterLogout));

        opticalStore([](StoreSetup_Result& setup) {
            setup.securityKey = QStringLiteral("K-2");
            setup.customerNumber = QStringLiteral("4711");
            setup.loginName = QStringLiteral("bianchi");
            setup.loginPassword = QStringLiteral("n3w");
        });
        const QString nextLogin = LoginRequest::loginEnvelope();
        for (const char* secret : {"<secKey>K-2</secKey>", "<loginName>bianchi</loginName>", "<loginPassword>n3w</loginPassword>"})
            QVERIFY2(nextLogin.contains(QLatin1String(secret)), qPrintable(nextLogin));
    }

    void loginThenListOverPinnedTls()
    {
        answer("login", Reply::withStatus(200, supplierLoginReply(QStringLiteral("S-1")), "application/soap+xml"));
        // Three items, one without its order type, white space between them and a child that
        // is no item.
        answer("getTrackAndTraceList",
               Reply::withStatus(200,
                                 supplierListReply(QStringLiteral("\n  ") + supplierItem("A1", true) + QStringLiteral("\n  ")
                                                   + supplierItem("A2", false) + QStringLiteral("<note>x</note>\n ")
                                                   + supplierItem("A3", true, QStringLiteral("-2.00"), false, {})),
                                 "application/soap+xml"));
        auto received = outcome<QList<LensOrder>>();
        LoginRequest::login(received->completion());
        QVERIFY(received->wait());
        QCOMPARE(received->calls, 1);
        // The progress overlay has to be gone before the completion runs, so that a caller can
        // present something of its own from there.
        QCOMPARE(received->overlayCountDuringCompletion, 0);
        // Of the four elements sent, A2 is dropped for its missing order type and the note is
        // passed over, which leaves A1 and A3 in the order they were sent.
        QCOMPARE(received->value.size(), 2);
        QCOMPARE(received->value.at(0).orderNumber, QStringLiteral("A1"));
        QCOMPARE(received->value.at(1).orderNumber, QStringLiteral("A3"));
        // A missing date leaves the optional empty and does not cost the order its place in the
        // list.
        QVERIFY(!received->value.at(1).orderDate);

        const QList<FakeHttpServer::Request> requests = supplier_.requests();
        QCOMPARE(requests.size(), 2);
        for (const auto& request : requests) {
            QCOMPARE(request.requestLine, QByteArray("POST /soap/order/v2?wsdl HTTP/1.1"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/soap+xml"));
        }
        // The envelope can be built again for the comparison because the credentials are kept: the
        // same values give the same bytes.
        QCOMPARE(requests.at(0).body, LoginRequest::loginEnvelope().toUtf8());
        // The ident read from the login reply must already be in the list request that follows it.
        QVERIFY(requests.at(1).body.contains("<sessionIdent>S-1</sessionIdent>\n<maxCount>0</maxCount>"));
        QCOMPARE(LoginRequest::sessionIdent(), QStringLiteral("S-1"));
    }

    // sentIdent is both what the second list request must carry and what must be stored
    // afterwards. It is "S-0" in each row, since none of the login replies may replace the earlier
    // session.
    void repliesThatDoNotReadKeepTheSession_data()
    {
        QTest::addColumn<QByteArray>("loginBody");
        QTest::addColumn<QByteArray>("listBody");
        QTest::addColumn<QString>("sentIdent");
        QTest::addColumn<int>("orders");
        // The list is still requested with the old session after a fault, and its one item is
        // read.
        QTest::newRow("fault, then a list") << supplierFault << supplierListReply(supplierItem("B1", true)) << "S-0" << 1;
        // If the entity were expanded, the session would become "Z". The list reply has a DTD as
        // well and has to give no orders.
        QTest::newRow("a DTD and its entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"Z\">]><env:Envelope "
                          "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:SilentOrder\"><env:Body>"
                          "<ns1:loginResponse><sessionIdent>&e;</sessionIdent></ns1:loginResponse></env:Body></env:Envelope>")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x><a/>") << "S-0" << 0;
        // Two replacements are needed because "ns1:" does not occur in the declaration
        // xmlns:ns1="...". The result is still well-formed with the same namespace, so what is
        // tested is that the prefix itself has to match.
        QTest::newRow("another prefix") << supplierLoginReply("S-2").replace("ns1:", "ns2:").replace("xmlns:ns1", "xmlns:ns2")
                                        << supplierFault << "S-0" << 0;
        QTest::newRow("not XML") << QByteArray("<html>busy") << supplierListReply({}) << "S-0" << 0;
    }
    void repliesThatDoNotReadKeepTheSession()
    {
        QFETCH(QByteArray, loginBody);
        QFETCH(QByteArray, listBody);
        QFETCH(QString, sentIdent);
        QFETCH(int, orders);
        // An earlier login gave "S-0".
        answer("login", Reply::withStatus(200, supplierLoginReply(QStringLiteral("S-0"))));
        answer("getTrackAndTraceList", Reply::withStatus(200, supplierListReply({})));
        auto first = outcome<QList<LensOrder>>();
        LoginRequest::login(first->completion());
        QVERIFY(first->wait());
        // Removes the answers of the first login, so that the second one meets just those of the
        // data row.
        supplier_.clear();

        // A status of 500 that comes with a body does not end the sequence: the list is still
        // requested and the completion still called, unlike the answers without a body in
        // noBodyNoCompletion.
        answer("login", Reply::withStatus(500, loginBody));
        answer("getTrackAndTraceList", Reply::withStatus(200, listBody));
        auto received = outcome<QList<LensOrder>>();
        LoginRequest::login(received->completion());
        QVERIFY(received->wait());
        QCOMPARE(received->value.size(), orders);
        QCOMPARE(LoginRequest::sessionIdent(), sentIdent);
        // Checks the request as it was sent, since the stored ident alone would not show which one
        // the supplier received.
        QVERIFY(supplier_.requests().last().body.contains(QStringLiteral("<sessionIdent>%1</sessionIdent>").arg(sentIdent).toUtf8()));
    }

    // Two steps times two failures: the connection closes without an answer, or a 200 arrives with
    // nothing in it.
    void noBodyNoCompletion_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("drop");
        QTest::newRow("login dropped") << "login" << true;
        QTest::newRow("login without body") << "login" << false;
        QTest::newRow("list dropped") << "getTrackAndTraceList" << true;
        QTest::newRow("list without body") << "getTrackAndTraceList" << false;
    }
    // The caller hears nothing in these cases, but the overlay and the network indicator must
    // still go away, or the screen would stay blocked.
    void noBodyNoCompletion()
    {
        QFETCH(QString, step);
        QFETCH(bool, drop);
        answer("login", Reply::withStatus(200, supplierLoginReply(QStringLiteral("S-9"))));
        answer("getTrackAndTraceList", Reply::withStatus(200, supplierListReply(supplierItem("C1", true))));
        const Reply failing = drop ? Reply::closeWithoutAnswer() : Reply::withStatus(200);
        // Registered after the good answers so that it takes the place of the one for the failing
        // step; the other step keeps its good answer.
        answer(step == QLatin1String("login") ? "login" : "getTrackAndTraceList", failing);
        auto received = outcome<QList<LensOrder>>();
        LoginRequest::login(received->completion());
        // A failed login stops after one request, while a failed list needs the login before it,
        // hence two. Waiting for them first keeps the overlay check below from passing before
        // anything was sent.
        QVERIFY(supplier_.waitForRequests(step == QLatin1String("login") ? 1 : 2));
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(!NetworkActivityIndicator::isVisible());
        // An absent call cannot be waited for, so a late completion gets a short time to show
        // itself before the count is checked.
        QTest::qWait(50);
        QCOMPARE(received->calls, 0);
    }

    // The requests column says whether a connection was opened, 1 or 0, and not how many HTTP
    // requests were read; that number is zero in every row.
    void onlyThePinnedCertificateOverHttps_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<int>("requests");
        const QString https = QStringLiteral("https://127.0.0.1:%1");
        QTest::newRow("no pin: self-signed refused") << https << QString() << 1;
        QTest::newRow("another fingerprint") << https << FakeHttpServer::certificateFingerprint(QStringLiteral("other-name")) << 1;
        // Here the fingerprint is right and the scheme alone is wrong, so the address has to be
        // turned down before any connection is made.
        QTest::newRow("plain HTTP is not asked") << QStringLiteral("http://127.0.0.1:%1") << FakeHttpServer::certificateFingerprint() << 0;
        QTest::newRow("no address") << QString() << FakeHttpServer::certificateFingerprint() << 0;
    }
    void onlyThePinnedCertificateOverHttps()
    {
        QFETCH(QString, address);
        QFETCH(QString, fingerprint);
        QFETCH(int, requests);
        // Repeats the setup that init() did with the valid pin, this time with the fingerprint of
        // the row.
        useSupplier(fingerprint);
        // The port is known only at run time, so the rows leave a placeholder for it. The empty
        // address has none, and QString::arg would warn about the missing marker.
        UserDefaults::standard().setString(LoginRequest::addressKey,
                                           address.contains(QLatin1String("%1")) ? address.arg(supplier_.serverPort()) : address);
        answer("login", Reply::withStatus(200, supplierLoginReply(QStringLiteral("S-5"))));
        // The server object is shared by the tests of the class, so the check below compares
        // against this starting count instead of assuming zero.
        const int connectionsBefore = supplier_.connectionCount();
        auto received = outcome<QList<LensOrder>>();
        LoginRequest::login(received->completion());
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        // The overlay count can be zero from the start, so this pause gives a connection attempt
        // and its handshake time to happen.
        QTest::qWait(200);
        QCOMPARE(received->calls, 0);
        // The TLS handshake fails before a request is read.
        QCOMPARE(int(supplier_.requests().size()), 0);
        // Reduced to 1 or 0, so that a repeated connection attempt does not fail the row.
        QCOMPARE(supplier_.connectionCount() > connectionsBefore ? 1 : 0, requests);
        QCOMPARE(LoginRequest::sessionIdent(), QString());
    }

    // The simulated store's supplier, as strict as the service: the store's own credentials
    // give its orders, each read as it was sent; another password gives a fault, then nothing.
    void theSimulatedSupplierAnswersTheStore()
    {
        // A fixed day instead of today's date keeps the store data independent of when the test
        // runs.
        const sim::StoreData store(QDate(2026, 12, 15));
        // Declared before the supplier that is built on it, so it is destroyed after it. It passes
        // the pin set by init() because that fingerprint belongs to the certificate of the fake
        // server class and not to one instance.
        FakeHttpServer simulatedServer(FakeHttpServer::Transport::Tls);
        sim::LensSupplier simulated(simulatedServer, store);
        // Makes sure that the comparison loop below has orders to compare.
        QVERIFY(simulated.orders().size() > 2);
        const QJsonObject setup = store.setup();
        // The right password has to come first: the second round expects the login count to be
        // still 1 from the first.
        for (const QString& password : {setup.value("LoginPassword").toString(), QStringLiteral("wrong")}) {
            // Without the reset the second round would send the kept password of the first and be
            // accepted.
            LoginRequest::reset();
            UserDefaults::standard().setString(LoginRequest::addressKey,
                                               QStringLiteral("https://127.0.0.1:%1").arg(simulatedServer.serverPort()));
            opticalStore([&setup, &password](StoreSetup_Result& storeSetup) {
                storeSetup.securityKey = setup.value("SecurityKey").toString();
                storeSetup.customerNumber = setup.value("CustomerNumber").toString();
                storeSetup.loginName = setup.value("LoginName").toString();
                storeSetup.loginPassword = password;
            });
            auto received = outcome<QList<LensOrder>>();
            LoginRequest::login(received->completion());
            QVERIFY(received->wait());
            if (password == QLatin1String("wrong")) {
                // A refused login still calls the completion, with an empty list, because the
                // fault replies have a body.
                QCOMPARE(received->value.size(), 0);
                // The refused login is not counted, so the one here is that of the round before.
                QCOMPARE(simulated.logins(), 1);
                continue;
            }
            // Equal sizes must hold before the loop, which pairs received and sent orders by
            // index.
            QCOMPARE(received->value.size(), simulated.orders().size());
            for (qsizetype i = 0; i < received->value.size(); ++i) {
                const LensOrder& order = received->value.at(i);
                const QJsonObject sent = simulated.orders().at(i).toObject();
                QCOMPARE(order.orderNumber, sent.value("orderNumber").toString());
                QCOMPARE(order.commission1, sent.value("commission1").toString());
                QCOMPARE(order.right_sphere, sent.value("right_sphere").toString());
                // The optional has to be set exactly when the supplier sent the element, so a date
                // that fails to read is caught here too.
                QCOMPARE(order.orderDate.has_value(), sent.contains("orderDate"));
                QCOMPARE(order.deliveryDate.has_value(), sent.contains("deliveryDate"));
                // The code is a number in the record and text in the reply, so it is compared as
                // text.
                QCOMPARE(QString::number(order.dezezivu_station_code), sent.value("dezezivu_station_code").toString());
            }
        }
    }

    // A plus is added to a plain positive number alone. Zero, negatives, values already signed, a
    // leading blank, a decimal comma, other text and the empty string come back unchanged, so "2"
    // gives "+2" but " 1.25" stays " 1.25".
    void signedValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("positive") << "1.25" << "+1.25";
        QTest::newRow("whole") << "2" << "+2";
        QTest::newRow("negative") << "-0.75" << "-0.75";
        QTest::newRow("zero") << "0.00" << "0.00";
        QTest::newRow("leading blank") << " 1.25" << " 1.25";
        QTest::newRow("decimal comma") << "1,25" << "1,25";
        QTest::newRow("already signed") << "+1.25" << "+1.25";
        QTest::newRow("text") << "plano" << "plano";
        QTest::newRow("empty") << "" << "";
    }
    void signedValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(LensOrderDetailViewController::signedValue(value), shown);
    }

    void listAndDetailScreens()
    {
        answer("login", Reply::withStatus(200, supplierLoginReply(QStringLiteral("S-7"))));
        answer("getTrackAndTraceList",
               Reply::withStatus(200, supplierListReply(supplierItem("A1", true) + supplierItem("A3", true, "-2.00", false, {}))));
        auto* list = Storyboard::instantiate<LensOrderViewController>(QStringLiteral("Main"), QStringLiteral("lensOrderViewController"));
        QVERIFY(list);
        auto* navigation = new NavigationController(list);
        window_ = showInWindow(navigation);
        window_->resize(820, 1180);
        QCOMPARE(list->title(), QStringLiteral("Lens Orders"));
        // The list is fetched when the screen appears and the reply arrives later, so the row
        // count is waited for.
        QTRY_COMPARE(list->tableView->rowCount(), 2);
        auto* first = qobject_cast<LensOrderCell*>(list->tableView->cellWidget(0, 0));
        auto* second = qobject_cast<LensOrderCell*>(list->tableView->cellWidget(1, 0));
        QVERIFY(first && second);
        QCOMPARE(first->objectName(), QStringLiteral("Cell"));
        QCOMPARE(first->textLabel->text(), QStringLiteral("Rossi Anna"));
        QCOMPARE(first->detailTextLabel->text(), QStringLiteral("A1 - 2026-12-01 - Milano"));
        // A3 has neither date nor station, and the separators go with the missing parts: "A3" and
        // not "A3 -  - ".
        QCOMPARE(second->detailTextLabel->text(), QStringLiteral("A3"));
        grabToPng(window_.get(), QStringLiteral("lens-orders-en"));

        // A failed fetch on the next appearance keeps the list.
        supplier_.clear();
        // The list operation needs no answer here, since a dropped login ends the sequence before
        // it is asked for.
        answer("login", Reply::closeWithoutAnswer());
        list->openOrder(0);
        auto* detail = qobject_cast<LensOrderDetailViewController*>(navigation->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->title(), QStringLiteral("A1"));
        // The two eyes mirror each other: the right one has its caption before the value, the left
        // one after it. Sphere 1.25 and addition 2.00 gain a plus, while the right axis 90 is
        // shown without one.
        const QList<QPair<QLabel*, QString>> expected{
            {detail->lfR_SPH, "SPH   +1.25"},   {detail->lfR_CYL, "CYL   -0.50"}, {detail->lfR_AXIS, "AXIS  90"},
            {detail->lfR_ADD, "ADD   +2.00"},   {detail->lfL_SPH, "-1.00   SPH"},  {detail->lfL_CYL, "0   CYL"},
            {detail->lfL_AXIS, "+85  AXIS"},    {detail->lfL_ADD, " 2.00   ADD"},  {detail->lfDeliveryDateValue, "2026-12-09"},
            {detail->lfOrderTypeValue, "RX"},   {detail->lfSecondCommissionValue, "B-7"},
            {detail->lfRightLensValue, "Progressive 1.6"}, {detail->lfLeftLensValue, "Progressive 1.6"}};
        for (const auto& [label, text] : expected)
            QCOMPARE(label->text(), text);
        const QImage picture = grabToImage(window_.get(), QStringLiteral("lens-order-detail-en"));
        // An empty page would come out in one or two colours, so more than two shows that
        // something was drawn.
        QVERIFY(colourCount(picture) > 2);
        // Going back makes the list appear again, which starts the fetch that is set up to fail.
        pop(navigation);
        // Without this wait the row count could be checked before the second fetch had begun, and
        // would prove nothing.
        QVERIFY(supplier_.waitForRequests(1));
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(list->tableView->rowCount(), 2);

        // The detail of the order without dates, in Italian.
        Localization::setLanguage(QStringLiteral("it"));
        // The detail is opened after the language change, so its texts are made in Italian from
        // the start; the SPH caption reads the same in both languages.
        list->openOrder(1);
        detail = qobject_cast<LensOrderDetailViewController*>(navigation->topViewController());
        QVERIFY(detail);
        // An order without a delivery date shows an empty value rather than a placeholder or a
        // default date.
        QCOMPARE(detail->lfDeliveryDateValue->text(), QString());
        QCOMPARE(detail->lfR_SPH->text(), QStringLiteral("SPH   -2.00"));
        grabToPng(window_.get(), QStringLiteral("lens-order-detail-it"));
    }
};

BREVAN_TEST(LensSupplierTests)
#include "LensSupplierTests.moc"
