// Documents, consent requests, clusters, privacy data and appointments against the fake
// back office on 127.0.0.1: the exact requests, what each completion receives on success,
// HTTP error, a body that does not decode and no answer, the appointment window and what
// the loads keep.
#include "BackOfficeTestSupport.h"
#include "OperationTableSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "platform/Clock.h"
#include "records/AuthorizationRecords.h"
#include "records/CustomerCompanionRecords.h"
#include "records/DocumentRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Names one operation together with the arguments start() gives it, so a data table can carry it
// as a plain value. Two values may call the same method: the pair of authorization loads differ in
// the overlay flag, the pair of appointment loads in whether a customer is given.
enum class ConsentCall {
    SaveAttachments,
    LoadAuthorizationRequests,
    LoadAuthorizationRequestsQuietly,
    UpdateAuthorizationRequest,
    LoadContactClusters,
    SaveContactClusterDetails,
    PostGDPRData,
    LoadAppointments,
    LoadAppointmentsOfContact,
    GetContactAppointments,
    FindAppointments,
    CreateAppointment,
    UpdateAppointment,
    DeleteAppointment,
};

// Kept in upper case because the expected request lines are compared byte for byte, and because
// bodiesOfTheEngineCalls upper-cases a GUID before comparing it with this one.
const QString consentContactId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Builds a new record on every call, so a test can change its copy, as the one that resets
// UniqueId does, without touching another test.
std::shared_ptr<Appointment> fixtureAppointment()
{
    auto appointment = std::make_shared<Appointment>();
    // The key that ends up in the address of an update or a delete, as in Appointments(88).
    appointment->UniqueId = 88;
    appointment->Subject = QStringLiteral("Controllo vista");
    appointment->ContactId = consentContactId;
    // Written through a pointer that is not set here, so a new Appointment must already own a
    // contact. Filling it gives appointmentsAreSentWithoutTheirCustomer something that could
    // wrongly reach the body.
    appointment->contact->FirstName = QStringLiteral("Anna");
    return appointment;
}

// The moment the appointment window is taken from: 31 March, noon, in Rome.
QDateTime lastOfMarch()
{
    // Noon in Rome is 10:00 UTC on this day, so the date is 31 March in both zones. The 31st is
    // used because neither neighbouring month has one: a month back ends on 29 February in this
    // leap year, a month ahead on 30 April.
    return QDateTime(QDate(2024, 3, 31), QTime(12, 0), QTimeZone("Europe/Rome"));
}
}

// Lets QVariant hold the enum, which addColumn and QFETCH rely on. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ConsentCall)

class ConsentOperationsTests : public QObject
{
    Q_OBJECT
    using Call = ConsentCall;

    // A new server for every test: the rules of one test never answer another's requests.
    std::unique_ptr<FakeHttpServer> server_;

    // One shared object serves all the tests, so the lists it keeps outlive a test. Where the kept
    // lists matter, the test fills them itself first.
    StateController& state() { return StateController::shared(); }

    // Starts one operation with fixed arguments and turns whatever its completion receives into a
    // single text. That lets operations with different completion types share one table column and
    // one test body. A new enum value needs a case here, since the switch has no default.
    void start(Call call, std::function<void(QString)> done)
    {
        const auto written = [done](const WriteOutcome& outcome) { done(outcome.describe()); };
        // This completion receives nothing, so the result is read from the shared list at the
        // moment it runs. An error status leaves that list as it was, so the "0" expected after a
        // failed load relies on the list being empty when the test starts.
        const auto requests = [done] { done(QString::number(StateController::shared()._authorizationRequests.size())); };
        switch (call) {
        case Call::SaveAttachments: {
            auto attachment = std::make_shared<Attachment>();
            attachment->Name = QStringLiteral("tessera.jpg");
            attachment->TableKey = consentContactId;
            return state().saveAttachments(attachment, written);
        }
        case Call::LoadAuthorizationRequests:
            // The flag decides whether the load shows the overlay; the request is the same either
            // way.
            return state().loadAuthorizationRequests(true, requests);
        case Call::LoadAuthorizationRequestsQuietly:
            return state().loadAuthorizationRequests(false, requests);
        case Call::UpdateAuthorizationRequest: {
            // Leaves the other fields unset, which bodiesOfTheEngineCalls uses to check that
            // Document is left out of the body.
            auto request = std::make_shared<AuthorizationRequest>();
            request->authorizationRequestId = 31;
            request->signature = QStringLiteral("iVBOR");
            return state().updateAuthorizationRequest(request, written);
        }
        case Call::LoadContactClusters:
            return state().loadContactClusters([done](auto list) { done(describe(list)); });
        case Call::SaveContactClusterDetails: {
            // No cluster details are added, and the body is still expected to name them, as an
            // empty array.
            auto request = std::make_shared<SaveContactClusterDetailsRequest>();
            request->contactId = consentContactId;
            return state().saveContactClusterDetails(request, [done](const WriteOutcome& outcome) { done(outcome.describe()); });
        }
        case Call::PostGDPRData: {
            auto request = std::make_shared<RetrieveAndPostDataRequest>();
            // This request holds a QUuid and not a text, so the case of the letters in the
            // constant is lost here.
            request->contactId = QUuid::fromString(consentContactId);
            return state().postGDPRData(request, [done](auto reply) {
                done(describe(reply, [](const RetrieveAndPostDataResponse& r) {
                    // A default reply reads "0 ''", which is how the failure rows recognise it.
                    return QStringLiteral("%1 '%2'").arg(r.statusCode).arg(r.statusMessage);
                }));
            });
        }
        case Call::LoadAppointments:
            // Without a customer the load covers the whole store; the next case narrows the same
            // window to one customer.
            return state().loadAppointments(std::nullopt, [done](bool stored) { done(describe(stored)); });
        case Call::LoadAppointmentsOfContact:
            return state().loadAppointments(consentContactId, [done](bool stored) { done(describe(stored)); });
        case Call::GetContactAppointments:
            // Joins both values, so "true 0" for a customer without appointments stays distinct
            // from "false 0" for a failed reading.
            return state().getContactAppointments(consentContactId, [done](bool read, qint64 count) {
                done(describe(read) + QLatin1Char(' ') + QString::number(count));
            });
        case Call::FindAppointments:
            // The days are given by the caller, so this request does not depend on the fixed
            // clock. A missing list and an empty one give different texts, "null" and "list of 0".
            return state().findAppointments(QDate(2024, 3, 20), QDate(2024, 3, 21), consentContactId, [done](auto list) {
                done(list ? QStringLiteral("list of %1").arg(list->size()) : QStringLiteral("null"));
            });
        case Call::CreateAppointment:
            return state().createAppointment(fixtureAppointment(), written);
        case Call::UpdateAppointment:
            return state().updateAppointment(fixtureAppointment(), written);
        case Call::DeleteAppointment:
            return state().deleteAppointment(fixtureAppointment(), written);
        }
    }

    // Whether the operation holds the overlay and the indicator while its completion runs.
    static bool holdsOverlay(Call call)
    {
        // postGDPRData does show its text, but has let the overlay go by the time the call
        // returns: sendsItsRequestLine finds "Please wait" while the count here is expected to be
        // 0. The quiet load shows nothing at all.
        return call != Call::PostGDPRData && call != Call::LoadAuthorizationRequestsQuietly;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The appointment window is computed from the current date, so without a fixed clock the
        // expected request lines would be right on one day only.
        Clock::setSource(lastOfMarch);
    }

    // The source is static and would otherwise outlast this class, fixing the date for whatever
    // runs after it in the same program.
    void cleanupTestCase() { Clock::setSource(nullptr); }

    // Qt Test runs this before each test function and each data row. The server has to be
    // listening before its address is handed to the settings; a failed check here keeps the test
    // itself from running.
    void init()
    {
        server_ = std::make_unique<FakeHttpServer>();
        QVERIFY(server_->isListening());
        // 12 is the store id and 3 the cash register; the 12 comes back in the filters and bodies
        // expected below.
        useFakeBackOffice(*server_, QStringLiteral("12"), QStringLiteral("3"));
    }

    void cleanup()
    {
        // The overlay and the indicator are shared by the tests, so a count left above zero would
        // spoil the next one. The first check keeps the event loop running until the overlay is
        // released or the wait times out.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
    }

    void sendsItsRequestLine_data()
    {
        // The values streamed into a row must follow the order and the types of these columns.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QString>("overlay"); // empty: none shown

        const QByteArray id = consentContactId.toLatin1();
        // From the last day of February (the calendar clamps the 31st) to 30 April.
        const QByteArray window = "GET " + odataPath
            + "Appointments?$filter=StoreId%20eq%2012%20and%20StartDate%20ge%20datetime'2024-02-29'"
              "%20and%20EndDate%20le%20datetime'2024-04-30'";
        QTest::newRow("saveAttachments") << Call::SaveAttachments
                                         << "POST " + enginePath + "Attachment/SaveAttachments HTTP/1.1" << "Saving...";
        // The filter asks for the store's requests that have no signature yet. This row and the
        // next expect the same line and differ in the overlay text alone.
        QTest::newRow("loadAuthorizationRequests")
            << Call::LoadAuthorizationRequests
            << "GET " + odataPath + "AuthorizationRequests?$filter=Signature%20eq%20null%20and%20StoreId%20eq%2012 HTTP/1.1"
            << "Please wait...";
        QTest::newRow("loadAuthorizationRequests without overlay")
            << Call::LoadAuthorizationRequestsQuietly
            << "GET " + odataPath + "AuthorizationRequests?$filter=Signature%20eq%20null%20and%20StoreId%20eq%2012 HTTP/1.1"
            << "";
        // The 31 in the address is the id set in start().
        QTest::newRow("updateAuthorizationRequest")
            << Call::UpdateAuthorizationRequest << "PATCH " + odataPath + "AuthorizationRequests(31) HTTP/1.1"
            << "Please wait";
        QTest::newRow("loadContactClusters")
            << Call::LoadContactClusters
            << "GET " + odataPath + "ContactClusters?$filter=IsActive%20eq%20true&$orderby=Name HTTP/1.1" << "Loading...";
        QTest::newRow("saveContactClusterDetails")
            << Call::SaveContactClusterDetails
            << "POST " + enginePath + "ContactCluster/SaveContactClusterDetails HTTP/1.1" << "Please wait";
        QTest::newRow("postGDPRData") << Call::PostGDPRData
                                      << "POST " + enginePath + "Contacts/PostGDPRDataToZovazOzu HTTP/1.1"
                                      << "Please wait";
        // The window constant stops before the protocol version, so the rows can append their own
        // conditions, ordering and expansion to it.
        QTest::newRow("loadAppointments of the store")
            << Call::LoadAppointments << window + "&$orderby=StartDate%20desc%20&$expand=Contacts HTTP/1.1"
            << "Loading...";
        QTest::newRow("loadAppointments of a customer: no blank before and")
            << Call::LoadAppointmentsOfContact
            << window + "and%20ContactId%20eq%20(guid'" + id + "')&$orderby=StartDate%20desc%20&$expand=Contacts HTTP/1.1"
            << "Loading...";
        // Same window as loadAppointments, but without ordering or expansion: the completion
        // passes on a count, so neither the order nor the customers are needed.
        QTest::newRow("getContactAppointments")
            << Call::GetContactAppointments << window + "%20and%20ContactId%20eq%20(guid'" + id + "') HTTP/1.1"
            << "Loading...";
        // The two days replace the window: 20 and 21 March appear exactly as passed to
        // findAppointments.
        QTest::newRow("findAppointments of a customer's days")
            << Call::FindAppointments
            << "GET " + odataPath
                   + "Appointments?$filter=StoreId%20eq%2012%20and%20StartDate%20ge%20datetime'2024-03-20'"
                     "%20and%20EndDate%20le%20datetime'2024-03-21'%20and%20ContactId%20eq%20(guid'" + id + "') HTTP/1.1"
            << "Loading...";
        // A new record goes to the collection itself, while an update and a delete name the record
        // by its number.
        QTest::newRow("createAppointment") << Call::CreateAppointment << "POST " + odataPath + "Appointments HTTP/1.1"
                                           << "Please wait";
        QTest::newRow("updateAppointment") << Call::UpdateAppointment
                                           << "PATCH " + odataPath + "Appointments(88) HTTP/1.1" << "Please wait";
        QTest::newRow("deleteAppointment") << Call::DeleteAppointment
                                           << "DELETE " + odataPath + "Appointments(88) HTTP/1.1" << "Please wait";
    }
    // No rule is set on the server, so the reply is whatever it gives by default and the
    // completion's value is not looked at. The test is about what goes out and about the
    // completion coming at all.
    void sendsItsRequestLine()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QString, overlay);
        // The overlay keeps its last text after it is hidden. Showing an empty text first clears
        // what an earlier row left, so the quiet load, which expects an empty text, cannot fail on
        // a leftover.
        ProgressOverlay::current().show(QString());
        ProgressOverlay::current().hide();
        auto done = outcome<QString>();
        start(call, done->completion());
        // Read before the event loop runs again, so the text has to be set during the call and not
        // when the reply arrives.
        QCOMPARE(ProgressOverlay::current().text(), overlay);
        QVERIFY(server_->waitForRequests(1));
        QVERIFY(done->wait());
        const auto request = server_->requests().first();
        // Compares the whole line, including the encoding, the order of the parameters and the
        // protocol version.
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // Expected on the GET requests too, although they carry no content.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void completesWithWhatCameBack_data()
    {
        // Method and path select the server's rule. The path is given without its query: a rule
        // for Appointments also answers a request that continues with ?$filter=.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");

        const Reply noAnswer = Reply::closeWithoutAnswer();
        // The status is a success and the body is not JSON, which separates operations that trust
        // the status from those that must read the reply.
        const Reply notJson = Reply::withStatus(200, "<html>", "text/html");
        // An error in OData form. The expected outcome of a write is "lost 500" without the
        // message, since a 500 does not tell whether the write was carried out.
        const Reply error = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"boom"}}})");

        // Adds four rows for one operation, with the expected texts in the order success, HTTP
        // error, undecodable, no answer. For saveAttachments these are "done", "lost 500", "lost"
        // and "lost".
        const auto rows = [&](const char* name, Call call, const QByteArray& method, const QByteArray& path,
                              const Reply& success, const QString& onSuccess, const QString& onError,
                              const QString& onNotJson, const QString& onNoAnswer) {
            const QByteArray n(name);
            newRow(n + ": success") << call << method << path << success << onSuccess;
            newRow(n + ": HTTP error") << call << method << path << error << onError;
            newRow(n + ": undecodable") << call << method << path << notJson << onNotJson;
            newRow(n + ": no answer") << call << method << path << noAnswer << onNoAnswer;
        };
        const QByteArray get("GET");
        const QByteArray appointments = odataPath + "Appointments";
        // The items carry nothing but a number, which is enough because the appointment rows check
        // a flag or a count.
        const Reply three = Reply::json(200, R"({"value":[{"UniqueID":1},{"UniqueID":2},{"UniqueID":3}]})");
        // A 200 whose body cannot be read is "lost" here and not "done", because this upload
        // reports its result in the body.
        rows("saveAttachments", Call::SaveAttachments, "POST", enginePath + "Attachment/SaveAttachments",
             Reply::json(200, R"({"ResultCode":0,"ResultMessage":"Saved"})"), "done", "lost 500", "lost", "lost");
        rows("loadAuthorizationRequests", Call::LoadAuthorizationRequests, get, odataPath + "AuthorizationRequests",
             Reply::json(200, R"({"value":[{"AuthorizationRequestId":1},{"AuthorizationRequestId":2}]})"), "2", "0",
             "0", "0");
        rows("loadAuthorizationRequests quietly", Call::LoadAuthorizationRequestsQuietly, get,
             odataPath + "AuthorizationRequests", Reply::json(200, R"({"value":[{"AuthorizationRequestId":1}]})"), "1",
             "0", "0", "0");
        // A 204 has no body, and an unreadable one does not matter either: a success status alone
        // makes this write "done".
        rows("updateAuthorizationRequest", Call::UpdateAuthorizationRequest, "PATCH",
             odataPath + "AuthorizationRequests(31)", Reply::withStatus(204), "done", "lost 500", "done", "lost");
        // The three failures give the same "null", so the completion cannot tell an HTTP error
        // from a lost connection.
        rows("loadContactClusters", Call::LoadContactClusters, get, odataPath + "ContactClusters",
             Reply::json(200, R"({"value":[{"Code":"VIP","Name":"Vip"}]})"), "list of 1", "null", "null", "null");
        // Done only with ResultCode 0: a refusal is never a save.
        rows("saveContactClusterDetails", Call::SaveContactClusterDetails, "POST",
             enginePath + "ContactCluster/SaveContactClusterDetails", Reply::json(200, R"({"ResultCode":0})"), "done",
             "lost 500", "lost", "lost");
        QTest::newRow("saveContactClusterDetails: refused by its code")
            << Call::SaveContactClusterDetails << QByteArray("POST") << enginePath + "ContactCluster/SaveContactClusterDetails"
            << Reply::json(200, R"({"ResultCode":1,"ResultMessage":"Cluster sconosciuto"})") << "refused 200: Cluster sconosciuto";
        // A failure arrives as a default reply and not as a null one, so a status code of 0 is
        // what shows that nothing usable came back.
        rows("postGDPRData", Call::PostGDPRData, "POST", enginePath + "Contacts/PostGDPRDataToZovazOzu",
             Reply::json(200, R"({"StatusCode":200,"StatusMessage":"Sent"})"), "200 'Sent'", "0 ''", "0 ''", "0 ''");
        // The completion gets a flag and no list; the appointments themselves go into the shared
        // state.
        rows("loadAppointments", Call::LoadAppointments, get, appointments, three, "true", "false", "false", "false");
        rows("getContactAppointments", Call::GetContactAppointments, get, appointments, three, "true 3", "false 0",
             "false 0", "false 0");
        rows("findAppointments", Call::FindAppointments, get, appointments, three, "list of 3", "null", "null", "null");
        // The writes read as every write is: a 2xx is done whatever its body, an error says why,
        // no answer may have been carried out.
        rows("createAppointment", Call::CreateAppointment, "POST", appointments, Reply::withStatus(201), "done",
             "lost 500", "done", "lost");
        rows("updateAppointment", Call::UpdateAppointment, "PATCH", appointments + "(88)", Reply::withStatus(204),
             "done", "lost 500", "done", "lost");
        rows("deleteAppointment", Call::DeleteAppointment, "DELETE", appointments + "(88)", Reply::withStatus(204),
             "done", "lost 500", "done", "lost");

        // The upload is done only with a message, a result code of 0 or none, and a status below
        // 300; without its message the reply tells nothing.
        const QByteArray upload = enginePath + "Attachment/SaveAttachments";
        QTest::newRow("saveAttachments: code without message")
            << Call::SaveAttachments << QByteArray("POST") << upload << Reply::json(200, R"({"ResultCode":0})") << "lost";
        QTest::newRow("saveAttachments: message without code")
            << Call::SaveAttachments << QByteArray("POST") << upload << Reply::json(200, R"({"ResultMessage":"ok"})")
            << "done";
        QTest::newRow("saveAttachments: refused with a message")
            << Call::SaveAttachments << QByteArray("POST") << upload
            << Reply::json(200, R"({"ResultCode":3,"ResultMessage":"Too large"})") << "refused 200: Too large";
        QTest::newRow("saveAttachments: a success claimed under an error status is no answer")
            << Call::SaveAttachments << QByteArray("POST") << upload
            << Reply::json(500, R"({"ResultCode":0,"ResultMessage":"Saved"})") << "lost 500";
        // An empty list is a successful reading with a count of 0, unlike the failures above,
        // which give "false 0".
        QTest::newRow("getContactAppointments: none") << Call::GetContactAppointments << get << appointments
                                                      << Reply::json(200, R"({"value":[]})") << "true 0";
    }
    void completesWithWhatCameBack()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        server_->on(method, path, reply);
        auto done = outcome<QString>();
        start(call, done->completion());
        // Checked as soon as the call returns and before the reply can be handled, so it shows
        // whether the operation still holds the overlay while its request is out.
        QCOMPARE(ProgressOverlay::current().count(), holdsOverlay(call) ? 1 : 0);
        QVERIFY(done->wait());
        // Guards against a completion that runs twice, for example once for the error and once for
        // the end of the connection.
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, received);
        // Let go before the completion runs.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
    }

    void quietConsentLoadLeavesAnotherOverlayAlone()
    {
        // Takes one hold on the overlay on behalf of another operation, so the count starts at 1.
        ProgressOverlay::current().show(QStringLiteral("someone else's"));
        server_->on("GET", odataPath + "AuthorizationRequests", Reply::closeWithoutAnswer());
        auto done = outcome<QString>();
        start(Call::LoadAuthorizationRequestsQuietly, done->completion());
        // A count of 2 would mean that the quiet load took a hold of its own.
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(!NetworkActivityIndicator::isVisible());
        QVERIFY(done->wait());
        // A count of 0 would mean that the load, on failing, released a hold it had not taken.
        QCOMPARE(ProgressOverlay::current().count(), 1);
        // Gives back the test's own hold; cleanup expects the count to return to zero.
        ProgressOverlay::current().hide();
    }

    void storedListsFollowEveryListThatCame_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<Reply>("reply");
        // Both lists start with one entry, so 0 means the empty answer replaced it and 1 means it
        // was left alone.
        QTest::addColumn<int>("kept");
        const Reply empty = Reply::json(200, R"({"value":[]})");
        const Reply error = Reply::json(404, R"({"odata.error":{}})");
        QTest::newRow("appointments: empty list") << Call::LoadAppointments << empty << 0;
        QTest::newRow("appointments: error leaves them") << Call::LoadAppointments << error << 1;
        QTest::newRow("consent requests: empty list") << Call::LoadAuthorizationRequests << empty << 0;
        QTest::newRow("consent requests: error leaves them") << Call::LoadAuthorizationRequests << error << 1;
    }
    void storedListsFollowEveryListThatCame()
    {
        QFETCH(Call, call);
        QFETCH(Reply, reply);
        QFETCH(int, kept);
        // Fills both lists whichever load runs, so the comparison at the end starts from a known
        // size.
        state()._appointments = {std::make_shared<Appointment>()};
        state()._authorizationRequests = {std::make_shared<AuthorizationRequest>()};
        // The fallback answers without a path, so the same line serves both loads.
        server_->setFallback(reply);
        auto done = outcome<QString>();
        start(call, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(call == Call::LoadAppointments ? state()._appointments.size() : state()._authorizationRequests.size(),
                 kept);
    }

    void appointmentsAreSentWithoutTheirCustomer_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("create") << Call::CreateAppointment;
        QTest::newRow("update") << Call::UpdateAppointment;
        QTest::newRow("delete") << Call::DeleteAppointment;
    }
    // Create, update and delete are expected to send the same record, so one set of checks covers
    // the three, the body of the DELETE included.
    void appointmentsAreSentWithoutTheirCustomer()
    {
        QFETCH(Call, call);
        server_->setFallback(Reply::withStatus(204));
        auto done = outcome<QString>();
        start(call, done->completion());
        QVERIFY(done->wait());
        const QJsonObject body = QJsonDocument::fromJson(server_->requests().first().body).object();
        // The key in the JSON is UniqueID, while the field in the code is UniqueId.
        QCOMPARE(body.value("UniqueID").toInt(), 88);
        QCOMPARE(body.value("Subject").toString(), QStringLiteral("Controllo vista"));
        QCOMPARE(body.value("ContactId").toString(), consentContactId);
        QVERIFY(!body.contains("Contacts"));
        // Unset fields are left out and not written as null. In an OData PATCH a property sent as
        // null is emptied, while one left out keeps its value.
        QVERIFY(nullKeys(body).isEmpty());
    }

    void appointmentWithoutItsNumberIsNotSent()
    {
        auto appointment = fixtureAppointment();
        // Without the number there is no address to send to, since both operations put it between
        // the parentheses of Appointments(88).
        appointment->UniqueId.reset();
        auto update = outcome<WriteOutcome>();
        state().updateAppointment(appointment, update->completion());
        auto remove = outcome<WriteOutcome>();
        state().deleteAppointment(appointment, remove->completion());
        // Both completions still have to come, although nothing goes out; a caller waiting for one
        // would otherwise hang.
        QVERIFY(update->wait() && remove->wait());
        QCOMPARE(update->value.describe(), QStringLiteral("unsent"));
        QCOMPARE(remove->value.describe(), QStringLiteral("unsent"));
        QVERIFY(server_->requests().isEmpty());
        // The customer is left out of the body, but must stay on the caller's own record.
        QVERIFY(appointment->contact);
    }

    void requestsNamingNoOneAreNotSent()
    {
        // Privacy data without a customer: the default reply, nothing sent.
        auto gdpr = outcome<std::shared_ptr<RetrieveAndPostDataResponse>>();
        // The request is passed with its contactId unset.
        state().postGDPRData(std::make_shared<RetrieveAndPostDataRequest>(), gdpr->completion());
        auto contactAppointments = outcome<QString>();
        // The text is no GUID. Put between the quotes of guid'...', it would close them and add a
        // condition to the filter, so the operation has to stop before sending.
        state().getContactAppointments(QStringLiteral("1') or (1 eq 1"), [done = contactAppointments->completion()](
                                                                             bool read, qint64 count) {
            done(describe(read) + QLatin1Char(' ') + QString::number(count));
        });
        QVERIFY(gdpr->wait() && contactAppointments->wait());
        // The reply must exist even though nothing was sent, because callers read its fields
        // directly.
        QVERIFY(gdpr->value);
        QCOMPARE(gdpr->value->statusCode, 0);
        QCOMPARE(gdpr->value->statusMessage, QString());
        QCOMPARE(contactAppointments->value, QStringLiteral("false 0"));
        QVERIFY(server_->requests().isEmpty());
    }

    void bodiesOfTheEngineCalls()
    {
        // An empty object answers the four calls alike; their outcomes are not checked here, just
        // what they sent.
        server_->setFallback(Reply::json(200, "{}"));
        // Each call is waited for before the next one starts, so a request's index on the server
        // equals its place in this list: 0 is the attachment, 3 the authorization request.
        for (Call call : {Call::SaveAttachments, Call::SaveContactClusterDetails, Call::PostGDPRData,
                          Call::UpdateAuthorizationRequest}) {
            auto done = outcome<QString>();
            start(call, done->completion());
            QVERIFY(done->wait());
        }
        const auto body = [this](int index) { return QJsonDocument::fromJson(server_->requests().at(index).body).object(); };
        QCOMPARE(body(0).value("Name").toString(), QStringLiteral("tessera.jpg"));
        // start() sets no store on the attachment, so the operation itself has to add the 12 from
        // the settings.
        QCOMPARE(body(0).value("StoreId").toInt(), 12);
        // Compares the whole object, so a further key in the body would fail the test.
        QCOMPARE(body(1), (QJsonObject{{"ContactId", consentContactId}, {"ContactClusterDetails", QJsonArray()}}));
        // Qt writes a QUuid in lower case, hence the conversion before comparing with the
        // upper-case constant.
        QCOMPARE(body(2).value("ContactId").toString().toUpper(), consentContactId);
        QCOMPARE(body(3).value("AuthorizationRequestId").toInt(), 31);
        QCOMPARE(body(3).value("Signature").toString(), QStringLiteral("iVBOR"));
        QVERIFY(!body(3).contains("Document"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included here, after the
// definition it refers to.
BREVAN_TEST(ConsentOperationsTests)
#include "ConsentOperationsTests.moc"
