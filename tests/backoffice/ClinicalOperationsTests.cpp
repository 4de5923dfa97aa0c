// Prescription, clinical parameter and prescriber operations against the fake back office
// on 127.0.0.1: the exact requests, what each completion receives on success, HTTP error,
// a body that does not decode and no answer, and what the loads keep.
#include "BackOfficeTestSupport.h"
#include "OperationTableSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"
#include "records/ClinicalStatus.h"
#include "records/PrescriberRecords.h"
#include "records/WorkOrderSupportRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Names one StateController call together with the arguments it is tested with. The data tables
// store these values and start() turns each into the real call, so a new value needs a case there
// as well as rows in the tables.
enum class ClinicalCall {
    LoadForContactOfType,
    LoadForContact,
    LoadStorePage,
    GetContactClinicalStatuses,
    GetLastClinicalStatusNumber,
    CreateClinicalStatus,
    UpdateClinicalStatus,
    FindClinicalStatus,
    LoadClinicalParameters,
    LoadPrescribers,
    LoadPrescribersEmptyText,
    LoadPrescribersWithoutText,
    CreatePrescriber,
};

// Both identifiers are in upper case, and the expected request lines contain them exactly so. An
// identifier that is not a well-formed GUID is turned down before anything is sent, as
// identifiersOfAnotherFormSendNothing() shows.
const QString clinicalContactId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString statusId = QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7");

// A record with a few fields set and the rest left unset, so that a write can be checked for both
// real values and nulls. A new object is built per call, so a test may change its copy freely.
std::shared_ptr<ClinicalStatus> fixtureStatus()
{
    auto status = std::make_shared<ClinicalStatus>();
    status->ClinicalStatusId = statusId;
    status->ContactId = clinicalContactId;
    status->ClinicalStatusNumber = 7;
    status->R_DIST_SPHERE = QStringLiteral("+1.25");
    // The nested objects are filled in only so that the write test can prove they stay out of the
    // body. PrescriberId is left unset beside them and is expected to go out as null.
    status->Contact = std::make_shared<Contact>();
    status->Prescriber = std::make_shared<Prescriber>();
    return status;
}
}

// QTest keeps table cells as QVariant, so the enum must be a known metatype before
// addColumn<Call>() and QFETCH can use it. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ClinicalCall)

class ClinicalOperationsTests : public QObject
{
    Q_OBJECT
    using Call = ClinicalCall;

    // A new server for every test: the rules of one test never answer another's requests.
    std::unique_ptr<FakeHttpServer> server_;

    // The controller is shared, so the lists it holds outlast a single test. A test that depends
    // on what was held before a load has to set that list itself.
    StateController& state() { return StateController::shared(); }

    // Runs the call with fixed arguments and reduces whatever its completion receives to one text,
    // so that calls with different result types can share the same tables. An optional bool, for
    // example, arrives as "true", "false" or "null", and a write as "done", "lost 500", "lost" or
    // "unsent".
    void start(Call call, std::function<void(QString)> done)
    {
        const auto flag = [done](std::optional<bool> value) { done(describe(value)); };
        const auto written = [done](const WriteOutcome& outcome) { done(outcome.describe()); };
        // A generic lambda, so the type of the received list need not be spelled out. One record
        // reads as "list of 1" and a failed load as "null".
        const auto list = [done](auto received) { done(describe(received)); };
        switch (call) {
        case Call::LoadForContactOfType:
            // The quote inside the type is deliberate: an OData string literal doubles it, so C'L
            // has to appear as 'C''L' in the filter.
            return state().loadClinicalStatuses(clinicalContactId, QStringLiteral("C'L"), 100, 0, flag);
        case Call::LoadForContact:
            // The limit of 100 and offset of 0 are passed here too, yet the expected request has
            // neither $top nor $skip: a load for one customer is not paged.
            return state().loadClinicalStatuses(clinicalContactId, std::nullopt, 100, 0, flag);
        case Call::LoadStorePage:
            // Limit 20 and offset 40 differ from each other so that swapped arguments would show
            // up. They are expected as $top=20&$skip=40.
            return state().loadClinicalStatuses(std::nullopt, QStringLiteral("GL"), 20, 40, flag);
        case Call::GetContactClinicalStatuses:
            return state().getContactClinicalStatuses(clinicalContactId, QStringLiteral("GL"), [done](auto status) {
                // Only the number is passed on, which is enough to tell which record of a reply
                // was chosen.
                done(describe(status, [](const ClinicalStatus& s) { return QString::number(s.ClinicalStatusNumber); }));
            });
        case Call::GetLastClinicalStatusNumber:
            return state().getLastClinicalStatusNumber(
                [done](std::optional<qint64> number) { done(number ? describe(*number) : QStringLiteral("null")); });
        case Call::CreateClinicalStatus:
            return state().createClinicalStatus(fixtureStatus(), written);
        case Call::UpdateClinicalStatus:
            return state().updateClinicalStatus(fixtureStatus(), written);
        case Call::FindClinicalStatus:
            return state().findClinicalStatus(statusId, flag);
        case Call::LoadClinicalParameters:
            return state().loadClinicalParameters([done](bool stored) { done(describe(stored)); });
        case Call::LoadPrescribers:
            return state().loadPrescribers(QStringLiteral("O'Neil & Co"), list);
        case Call::LoadPrescribersEmptyText:
            // An empty text is not the same as no text: this call still sends a filter, with '' as
            // its literal, while std::nullopt below drops the filter altogether.
            return state().loadPrescribers(QString(""), list);
        case Call::LoadPrescribersWithoutText:
            return state().loadPrescribers(std::nullopt, list);
        case Call::CreatePrescriber: {
            auto prescriber = std::make_shared<Prescriber>();
            prescriber->name = QStringLiteral("Dr. Bianchi");
            return state().createPrescriber(prescriber, written);
        }
        }
    }

private Q_SLOTS:
    // QTest runs this before every test function and again before every data row, so each row
    // starts with an empty request log and no reply rules. The store identifier 12 given here is
    // the one that the expected filters contain.
    void init()
    {
        server_ = std::make_unique<FakeHttpServer>();
        QVERIFY(server_->isListening());
        useFakeBackOffice(*server_, QStringLiteral("12"), QStringLiteral("3"));
    }

    // Waits until the overlay count is back to zero, then expects the activity count to be zero at
    // once. An overlay left behind would otherwise spoil the next row, which expects a count of
    // exactly 1 after its own start.
    void cleanup()
    {
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
    }

    void sendsItsRequestLine_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QString>("overlay");

        const QByteArray id = clinicalContactId.toLatin1();
        // Begins with an escaped blank, so each filter placed before it ends in %20 ahead of
        // &$expand. It also closes the request line with the protocol version, which means nothing
        // can be appended after it.
        const QByteArray tail = "%20&$expand=Contacts,Prescribers,SecuritySystemUser1&$orderby=CreateTime%20desc HTTP/1.1";
        const QByteArray forContact =
            "GET " + odataPath + "ClinicalStatus?$filter=ContactId%20eq%20(guid'" + id + "')%20and%20StoreId%20eq%2012";
        // The type clause goes between the store clause and the tail, giving
        // StoreId%20eq%2012%20and%20PrescriptionType%20eq%20'C''L'%20&$expand and so on.
        QTest::newRow("loadClinicalStatuses of a customer and type")
            << Call::LoadForContactOfType << forContact + "%20and%20PrescriptionType%20eq%20'C''L'" + tail << "Loading...";
        QTest::newRow("loadClinicalStatuses of a customer: no type clause")
            << Call::LoadForContact << forContact + tail << "Loading...";
        QTest::newRow("loadClinicalStatuses of the store: a page, no type")
            << Call::LoadStorePage
            << "GET " + odataPath + "ClinicalStatus?$filter=StoreId%20eq%2012%20&$top=20&$skip=40" + tail << "Loading...";
        // The clause brings its own trailing %20 and the tail starts with another, so the line has
        // %20%20 before &$expand. The comparison is exact, so dropping either blank fails this
        // row.
        QTest::newRow("getContactClinicalStatuses: two blanks before the expansion")
            << Call::GetContactClinicalStatuses << forContact + "%20and%20PrescriptionType%20eq%20'GL'%20" + tail
            << "Loading...";
        // The two adjacent literals join into StoreId%20eq%2012%20&$orderby. Descending order with
        // $top=1 asks for just the record with the highest number in the store.
        QTest::newRow("getLastClinicalStatusNumber")
            << Call::GetLastClinicalStatusNumber
            << "GET " + odataPath
                   + "ClinicalStatus?$select=ClinicalStatusNumber&$top=1&$filter=StoreId%20eq%2012"
                     "%20&$orderby=ClinicalStatusNumber%20desc HTTP/1.1"
            << "Loading...";
        QTest::newRow("createClinicalStatus") << Call::CreateClinicalStatus
                                              << "POST " + odataPath + "ClinicalStatus HTTP/1.1" << "Please wait";
        QTest::newRow("updateClinicalStatus")
            << Call::UpdateClinicalStatus
            << "PATCH " + odataPath + "ClinicalStatus(guid'" + statusId.toLatin1() + "') HTTP/1.1" << "Please wait";
        QTest::newRow("findClinicalStatus")
            << Call::FindClinicalStatus << "GET " + odataPath + "ClinicalStatus(guid'" + statusId.toLatin1() + "') HTTP/1.1"
            << "Loading...";
        QTest::newRow("loadClinicalParameters") << Call::LoadClinicalParameters
                                                << "GET " + odataPath + "ClinicalParameters HTTP/1.1" << "Loading...";
        // Two kinds of escaping meet here. The quote in O'Neil is doubled for the OData literal,
        // and the ampersand becomes %26, since a bare one would end the filter and begin another
        // query option.
        QTest::newRow("loadPrescribers with a text")
            << Call::LoadPrescribers
            << "GET " + odataPath
                   + "Prescribers?$select=PrescriberId,Name&$orderby=Name&$filter%20=%20substringof('O''Neil%20%26%20Co',Name)"
                     " HTTP/1.1"
            << "Loading...";
        QTest::newRow("loadPrescribers with an empty text")
            << Call::LoadPrescribersEmptyText
            << "GET " + odataPath + "Prescribers?$select=PrescriberId,Name&$orderby=Name&$filter%20=%20substringof('',Name) HTTP/1.1"
            << "Loading...";
        QTest::newRow("loadPrescribers without a text")
            << Call::LoadPrescribersWithoutText
            << "GET " + odataPath + "Prescribers?$select=PrescriberId,Name&$orderby=Name HTTP/1.1" << "Loading...";
        QTest::newRow("createPrescriber") << Call::CreatePrescriber << "POST " + odataPath + "Prescribers HTTP/1.1"
                                          << "Please wait";
    }
    // Checks only what is sent, so no reply rule is set up and the value received by the
    // completion is ignored.
    void sendsItsRequestLine()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QString, overlay);
        auto done = outcome<QString>();
        start(call, done->completion());
        // Compared straight after start(), without running the event loop first: the overlay must
        // be up by the time the call returns.
        QCOMPARE(ProgressOverlay::current().text(), overlay);
        QVERIFY(server_->waitForRequests(1));
        // The call is allowed to finish before the comparisons, so that a failing one does not
        // leave it running into the next row.
        QVERIFY(done->wait());
        const auto request = server_->requests().first();
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // Expected on every call in the table, including the GET requests that have no body to
        // describe.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void completesWithWhatCameBack_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");

        const Reply noAnswer = Reply::closeWithoutAnswer();
        // Status 200 with a body that is not JSON separates the two ways of reading a reply: loads
        // need the body and fail, while writes look at the status alone and still count as done.
        const Reply notJson = Reply::withStatus(200, "<html>", "text/html");
        const Reply error = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"boom"}}})");

        // Adds four rows for one call, with the same three failing replies each time, so only the
        // successful reply and the four expected texts vary. The path is given without a query,
        // although the loads send one.
        const auto rows = [&](const char* name, Call call, const QByteArray& method, const QByteArray& path,
                              const Reply& success, const QString& onSuccess, const QString& onError,
                              const QString& onNotJson, const QString& onNoAnswer) {
            const QByteArray n(name);
            const QByteArray p = odataPath + path;
            newRow(n + ": success") << call << method << p << success << onSuccess;
            newRow(n + ": HTTP error") << call << method << p << error << onError;
            newRow(n + ": undecodable") << call << method << p << notJson << onNotJson;
            newRow(n + ": no answer") << call << method << p << noAnswer << onNoAnswer;
        };
        const QByteArray get("GET");
        // Two records in an order that is not ascending. Taking the first gives 9, so picking the
        // lowest or the last would give 4 and be noticed.
        const Reply two = Reply::json(200, R"({"value":[{"ClinicalStatusNumber":9},{"ClinicalStatusNumber":4}]})");
        rows("loadClinicalStatuses", Call::LoadForContact, get, "ClinicalStatus", two, "true", "null", "null", "null");
        rows("getContactClinicalStatuses: the first", Call::GetContactClinicalStatuses, get, "ClinicalStatus", two, "9",
             "null", "null", "null");
        rows("getLastClinicalStatusNumber", Call::GetLastClinicalStatusNumber, get, "ClinicalStatus",
             Reply::json(200, R"({"value":[{"ClinicalStatusNumber":57}]})"), "57", "null", "null", "null");
        // This load reports a plain bool, so every failure reads as "false"; the loads with an
        // optional result say "null" instead.
        rows("loadClinicalParameters", Call::LoadClinicalParameters, get, "ClinicalParameters",
             Reply::json(200, R"({"value":[{"Name":"ADD","Value":"1.00"}]})"), "true", "false", "false", "false");
        rows("loadPrescribers", Call::LoadPrescribers, get, "Prescribers",
             Reply::json(200, R"({"value":[{"PrescriberId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","Name":"B"}]})"),
             "list of 1", "null", "null", "null");
        // The writes read as every write is: a 2xx is done whatever its body, an error says why,
        // no answer may have been carried out.
        rows("createClinicalStatus", Call::CreateClinicalStatus, "POST", "ClinicalStatus", Reply::withStatus(201),
             "done", "lost 500", "done", "lost");
        rows("updateClinicalStatus", Call::UpdateClinicalStatus, "PATCH",
             "ClinicalStatus(guid'" + statusId.toLatin1() + "')", Reply::withStatus(204), "done", "lost 500",
             "done", "lost");
        // Found by its key: the record named, none (404), or it cannot be told.
        const QByteArray byKey = "ClinicalStatus(guid'" + statusId.toLatin1() + "')";
        // The reply has the identifier in lower case while the request used upper case, and it
        // still has to count as the same record: the comparison must ignore case.
        rows("findClinicalStatus", Call::FindClinicalStatus, get, byKey,
             Reply::json(200, QJsonDocument(QJsonObject{{"ClinicalStatusId", statusId.toLower()}}).toJson()), "true",
             "null", "null", "null");
        // A 404 is a definite answer that the record does not exist, hence "false". The 500 in the
        // rows above leaves the question open, hence "null".
        QTest::newRow("findClinicalStatus: none kept") << Call::FindClinicalStatus << get << odataPath + byKey
                                                       << Reply::json(404, R"({"odata.error":{}})") << "false";
        // A 200 that holds a different identifier proves neither that the record exists nor that
        // it is missing, so the result is "null" and not "false".
        QTest::newRow("findClinicalStatus: another record") << Call::FindClinicalStatus << get << odataPath + byKey
                                                            << Reply::json(200, R"({"ClinicalStatusId":"0F8FAD5B-D9CB-469F-A165-70867728950E"})")
                                                            << "null";
        rows("createPrescriber", Call::CreatePrescriber, "POST", "Prescribers", Reply::withStatus(204), "done",
             "lost 500", "done", "lost");

        QTest::newRow("getContactClinicalStatuses: empty list")
            << Call::GetContactClinicalStatuses << get << odataPath + "ClinicalStatus"
            << Reply::json(200, R"({"value":[]})") << "null";
        // An empty list is a successful answer and gives 1, whereas a failed request gives "null".
        // Callers can therefore tell a store without prescriptions from a load that did not work.
        QTest::newRow("getLastClinicalStatusNumber: no prescription yet")
            << Call::GetLastClinicalStatusNumber << get << odataPath + "ClinicalStatus"
            << Reply::json(200, R"({"value":[]})") << "1";
        // The number is taken only from a list of exactly one record, such as 57 above. With 9 and
        // 4 in the reply the result is 1, as for an empty list.
        QTest::newRow("getLastClinicalStatusNumber: more than one record") << Call::GetLastClinicalStatusNumber << get
                                                                           << odataPath + "ClinicalStatus" << two << "1";
        // The first status past the 2xx range, which fixes the upper limit of what counts as done.
        QTest::newRow("createClinicalStatus: 300") << Call::CreateClinicalStatus << QByteArray("POST")
                                                   << odataPath + "ClinicalStatus" << Reply::withStatus(300) << "lost 300";
    }
    void completesWithWhatCameBack()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        // The rule has to be in place before start(), because the request may reach the server as
        // soon as the event loop runs.
        server_->on(method, path, reply);
        auto done = outcome<QString>();
        start(call, done->completion());
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        // wait() is satisfied once the completion has run, so the count is checked separately to
        // show that it was not called twice.
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, received);
        // Let go before the completion runs.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
    }

    void createAndUpdateWriteEveryKeyWithoutTheNestedObjects_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("createClinicalStatus") << Call::CreateClinicalStatus;
        QTest::newRow("updateClinicalStatus") << Call::UpdateClinicalStatus;
    }
    // Unset fields have to be written as explicit nulls. In a PATCH a key that is left out leaves
    // the stored field as it was, so a value the user has cleared would survive if its key were
    // missing.
    void createAndUpdateWriteEveryKeyWithoutTheNestedObjects()
    {
        QFETCH(Call, call);
        // A fallback answers whatever path is requested, so one setup serves both the POST to the
        // collection and the PATCH to a single record.
        server_->setFallback(Reply::withStatus(204));
        auto done = outcome<QString>();
        start(call, done->completion());
        QVERIFY(done->wait());
        const QJsonObject body = QJsonDocument::fromJson(server_->requests().first().body).object();
        QCOMPARE(body.value("ClinicalStatusId").toString(), statusId);
        QCOMPARE(body.value("ClinicalStatusNumber").toInt(), 7);
        QCOMPARE(body.value("R_DIST_SPHERE").toString(), QStringLiteral("+1.25"));
        // value() gives the same empty text for a null key and a missing one, so the nulls are
        // collected by name to prove that the keys are really in the body.
        const QStringList nulls = nullKeys(body);
        for (const char* key : {"NOTES", "L_DIST_SPHERE", "PrescriptionType", "R_NEAR_DIAMETER", "PrescriberId",
                                "OpticianId", "MeasurementMethod"})
            QVERIFY2(nulls.contains(QLatin1String(key)), key);
        // These are the names used in $expand for the related records. They belong to the reply of
        // a load and must not be sent back with the record.
        for (const char* key : {"Contacts", "Prescribers", "SecuritySystemUser1"})
            QVERIFY2(!body.contains(QLatin1String(key)), key);
    }

    // The opposite rule to the clinical status writes: only the name is set, and the unset fields,
    // Notes among them, must be absent and not null.
    void prescriberIsSentWithoutNulls()
    {
        server_->setFallback(Reply::withStatus(204));
        auto done = outcome<QString>();
        start(Call::CreatePrescriber, done->completion());
        QVERIFY(done->wait());
        const QJsonObject body = QJsonDocument::fromJson(server_->requests().first().body).object();
        QCOMPARE(body.value("Name").toString(), QStringLiteral("Dr. Bianchi"));
        QVERIFY(nullKeys(body).isEmpty() && !body.contains("Notes"));
    }

    // Identifiers are placed into the URL as text, so one of the wrong form could change the
    // request: x') would close the guid literal early, and "1 or 1 eq 1" would add a condition to
    // the filter. Each call must still complete, without sending.
    void identifiersOfAnotherFormSendNothing()
    {
        auto status = fixtureStatus();
        status->ClinicalStatusId = QStringLiteral("x')");
        auto update = outcome<WriteOutcome>();
        state().updateClinicalStatus(status, update->completion());
        auto load = outcome<std::optional<bool>>();
        state().loadClinicalStatuses(QStringLiteral("1 or 1 eq 1"), std::nullopt, 100, 0, load->completion());
        // Changed only after the first two calls have been made, so those are started with store
        // 12 and fail on their own identifiers. init() supplies store 12 again for the next test.
        UserDefaults::standard().setString(Keys::storeId, QStringLiteral("12)"));
        auto last = outcome<std::optional<qint64>>();
        state().getLastClinicalStatusNumber(last->completion());
        // An optional that was never filled in looks just like a failed load, so the values below
        // mean something only once each completion is known to have run.
        QVERIFY(update->wait() && load->wait() && last->wait());
        QCOMPARE(update->value.describe(), QStringLiteral("unsent"));
        QVERIFY(!load->value);
        QVERIFY(!last->value);
        QVERIFY(server_->requests().isEmpty());
    }

    // Each row starts from a held list with the single number 1 and gives the list expected after
    // the load. An offset of 0 replaces what is held and a later offset appends, so [2] at offset
    // 20 turns {1} into {1, 2}. An empty page reads as "false" in both cases.
    void prescriptionListsKeepPages_data()
    {
        QTest::addColumn<bool>("ofCustomer");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("store, later page extends") << false << 20 << QByteArray(R"([{"ClinicalStatusNumber":2}])")
                                                   << "true" << QList<qint64>{1, 2};
        QTest::newRow("store, empty later page leaves the list") << false << 20 << QByteArray("[]") << "false"
                                                                 << QList<qint64>{1};
        QTest::newRow("store, empty first page empties it") << false << 0 << QByteArray("[]") << "false"
                                                            << QList<qint64>{};
        QTest::newRow("customer replaces the store's pages") << true << 0 << QByteArray(R"([{"ClinicalStatusNumber":5}])")
                                                             << "true" << QList<qint64>{5};
    }
    void prescriptionListsKeepPages()
    {
        QFETCH(bool, ofCustomer);
        QFETCH(int, offset);
        QFETCH(QByteArray, list);
        QFETCH(QString, received);
        QFETCH(QList<qint64>, numbers);
        auto held = std::make_shared<ClinicalStatus>();
        held->ClinicalStatusNumber = 1;
        // Seeded directly, so that the row does not depend on an earlier load or on what another
        // test left behind.
        state()._clinicalStatus = {held};
        server_->on("GET", odataPath + "ClinicalStatus", Reply::json(200, R"({"value":)" + list + "}"));
        auto done = outcome<std::optional<bool>>();
        // The first branch is spelled as an optional because QString and std::nullopt have no
        // common type for the conditional operator.
        state().loadClinicalStatuses(ofCustomer ? std::optional<QString>(clinicalContactId) : std::nullopt, std::nullopt, 20,
                                     offset, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(describe(done->value), received);
        QList<qint64> kept;
        for (const auto& status : std::as_const(state()._clinicalStatus))
            kept << status->ClinicalStatusNumber;
        QCOMPARE(kept, numbers);
    }

    // The order expected is missing values and texts first, then numbers by value and not by
    // spelling: -1.00, 0, +0.25. Entries that compare equal stay as they were sent, so 1.50
    // remains ahead of 1.5.
    void clinicalParametersAreKeptInNumericOrder_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("texts first, then by number")
            << QByteArray(R"("+0.25","Plano","-1.00","0")") << QStringList{"Plano", "-1.00", "0", "+0.25"};
        QTest::newRow("equal numbers keep their order") << QByteArray(R"("1.50","1.5","1.25")")
                                                        << QStringList{"1.25", "1.50", "1.5"};
        QTest::newRow("all texts keep their order") << QByteArray(R"("OD","OS"," 1")") << QStringList{"OD", "OS", " 1"};
        QTest::newRow("no value first") << QByteArray(R"("2",null)") << QStringList{"(none)", "2"};
    }
    void clinicalParametersAreKeptInNumericOrder()
    {
        QFETCH(QByteArray, values);
        QFETCH(QStringList, ordered);
        QByteArray list;
        // Each piece keeps its own quotes and is pasted in as a JSON token, which also lets null
        // through unquoted: "2",null becomes one record with "Value":"2" and one with
        // "Value":null. A value containing a comma would be cut in two, so the rows must not use
        // one.
        for (const QByteArray& value : values.split(','))
            list += (list.isEmpty() ? "" : ",") + QByteArray(R"({"Name":"SPH","Value":)") + value + "}";
        server_->on("GET", odataPath + "ClinicalParameters", Reply::json(200, R"({"value":[)" + list + "]}"));
        auto done = outcome<bool>();
        state().loadClinicalParameters(done->completion());
        QVERIFY(done->wait());
        QVERIFY(done->value);
        QStringList kept;
        for (const auto& parameter : std::as_const(state()._clinicalParameters))
            kept << parameter->value.value_or(QStringLiteral("(none)"));
        QCOMPARE(kept, ordered);
    }

    // A failed load must keep the parameters already held. Unlike in findClinicalStatus, a 404
    // here is simply a failure and says nothing about the list being empty.
    void failedParameterLoadLeavesTheList()
    {
        state()._clinicalParameters = {std::make_shared<ClinicalParameter>()};
        server_->on("GET", odataPath + "ClinicalParameters", Reply::json(404, R"({"odata.error":{}})"));
        auto done = outcome<bool>();
        state().loadClinicalParameters(done->completion());
        QVERIFY(done->wait());
        QVERIFY(!done->value);
        QCOMPARE(state()._clinicalParameters.size(), 1);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the code moc generates for it has to be
// included after the class. Without that include the meta-object is missing when linking.
BREVAN_TEST(ClinicalOperationsTests)
#include "ClinicalOperationsTests.moc"
