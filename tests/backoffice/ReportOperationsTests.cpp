// Server-rendered reports and server mail against the fake back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "platform/UuidSource.h"
#include "records/AuthorizationRecords.h"
#include "records/ClinicalStatus.h"
#include "records/PrescriberRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrderRequests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Starts the report and mail operations of the shared StateController against a fake HTTP server
// and checks both the request sent and what the completion is told. A table holds, for each
// operation, how to start it, the expected request, a good reply and the resulting texts; one
// data-driven test plays every entry under four kinds of answer. Results of different types are
// turned into short strings, so that one helper, run(), can start any entry, wait for it and hand
// back comparable text. Further cases cover requests that must not be sent, invoice ids after a
// failure and the result code of mail.
const QString reportReceiptId = QStringLiteral("0A000000-0000-4000-8000-00000000000A");
const QString reportContactId = QStringLiteral("0C000000-0000-4000-8000-00000000000C");
const QString reportOrderId = QStringLiteral("0B000000-0000-4000-8000-00000000000B");
const QString rowId = QStringLiteral("0E000000-0000-4000-8000-00000000000E");
// init() stores this as the logged-in user; the privacy report must then carry it although its
// request object never sets it.
const QString reportUserId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

using Said = std::function<void(QString)>;
using Start = std::function<void(StateController&, Said)>;

// As in the receipt tests: how to start an operation, what the engine must receive and
// what its completion says for a good reply and for a failure.
struct ReportOperation
{
    // Starts the operation and passes its result on as text. The lambda hides the request and
    // result types, which lets operations with different signatures share one table.
    Start start{};
    QByteArray requestLine{};
    QJsonObject body{}; // POST only
    // The JSON body served with status 200 for the good reply.
    QByteArray answer{};
    QString onAnswer{};
    // One text for three failures: an error status, an undecodable body and no answer must look
    // the same to the caller.
    QString onFailure{};
    // Entries that leave this out expect the general text; loading an attachment and sending mail
    // name their own.
    QString overlay = QStringLiteral("Please wait");
};

// Works for any result type that has a code, a document and an error message. A null pointer
// becomes the text "null", which matches no expectation, so the row fails with a readable
// difference instead of a crash.
template <class Result>
QString reportText(const std::shared_ptr<Result>& result)
{
    if (!result)
        return QStringLiteral("null");
    // Both strings go into a single arg() call, which replaces them in one pass. Chained calls
    // would take a "%3" inside the document for the place of the message.
    return QStringLiteral("code %1 doc '%2' message '%3'").arg(result->resultCode).arg(result->document, result->errorMessage);
}

// QUuid keeps no letter case. The bodies below are compared with the upper-case constants, so
// these cases also prove that ids are written in upper case.
QUuid id(const QString& text)
{
    return QUuid::fromString(text);
}

// The keys serve twice: they name the data rows and look up the entry again inside the test. A new
// operation needs only an entry here to be played with all four answers.
QHash<QString, ReportOperation> reportOperationTable()
{
    const QByteArray rendered = R"({"ResultCode":0,"ErrorMessage":"","Document":"JVBERi0="})";
    const QString renderedText = "code 0 doc 'JVBERi0=' message ''";
    // What a caller gets when no usable reply came: a result object with code -1 and empty texts,
    // not a null pointer.
    const QString empty = "code -1 doc '' message ''";
    QHash<QString, ReportOperation> table;
    table["getInvoice"] = {
        [](StateController& s, Said r) {
            // IsOpticalClient is not set here but is expected as true in the body, so this case
            // also pins that default.
            auto request = InvoiceRequest::init();
            request->storeId = 12;
            request->cashRegister = 3;
            request->receiptId = id(reportReceiptId);
            request->contactId = id(reportContactId);
            // The invoice number is added to the common text because only this result has one.
            // After a failure it must be empty as well.
            s.getInvoice(request, [r](auto result) { r(reportText(result) + " number '" + result->invoiceNumber + "'"); });
        },
        "POST " + enginePath + "GetInvoice HTTP/1.1",
        QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"ReceiptId", reportReceiptId}, {"ContactId", reportContactId},
                    {"IsOpticalClient", true}},
        R"({"ResultCode":0,"Document":"JVBERi0=","InvoiceNumber":"12/2024","InvoiceId":"0d000000-0000-4000-8000-00000000000d"})",
        "code 0 doc 'JVBERi0=' message '' number '12/2024'", empty + " number ''"};
    table["getDataReport"] = {
        [](StateController& s, Said r) {
            // Neither UserId nor ReportType is set here, yet both are expected in the body; the
            // user is the one init() stores.
            auto request = DataReportRequest::init();
            request->storeId = 12;
            request->contactId = id(reportContactId);
            request->signature = QStringLiteral("iVBORw0=");
            s.getDataReport(request, [r](auto result) { r(reportText(result)); });
        },
        "POST " + enginePath + "GetDataReport HTTP/1.1",
        QJsonObject{{"StoreId", 12}, {"ContactId", reportContactId}, {"UserId", reportUserId}, {"Signature", "iVBORw0="},
                    {"ReportType", "SNS"}},
        rendered, renderedText, empty};
    // The only GET in the table, with no body to compare. The id holds a blank, an ampersand and
    // an equals sign: "A 1&x=2" must arrive as A%201%26x%3D2, or x=2 would become a parameter of
    // its own.
    table["loadDataReport"] = {
        [](StateController& s, Said r) { s.loadDataReport("A 1&x=2", [r](auto result) { r(reportText(result)); }); },
        "GET " + enginePath + "GetDataReport/LoadDataReport?AttachmentId=A%201%26x%3D2 HTTP/1.1", {}, rendered,
        renderedText, empty, QStringLiteral("Loading...")};
    table["getConformityReport"] = {
        [](StateController& s, Said r) {
            // The store is left unset; the expected StoreId of 12 matches the store that init()
            // configures.
            auto request = ConformityReportRequest::init();
            request->orderDetailId = id(rowId);
            s.getConformityReport(request, [r](auto result) { r(reportText(result)); });
        },
        "POST " + enginePath + "GetConformityReport HTTP/1.1", QJsonObject{{"StoreId", 12}, {"OrderDetailId", rowId}},
        // A refusal reaches the caller as it came.
        R"({"ResultCode":3,"ErrorMessage":"Riga senza lenti"})", "code 3 doc '' message 'Riga senza lenti'", empty};
    table["getWorkOrderReport"] = {
        [](StateController& s, Said r) {
            // Built without an init() call and without a store, yet the body must still hold
            // StoreId 12 next to the order.
            auto request = std::make_shared<WorkOrderReportRequest>();
            request->orderId = id(reportOrderId);
            s.getWorkOrderReport(request, [r](auto result) { r(reportText(result)); });
        },
        "POST " + enginePath + "GetWorkOrderReport HTTP/1.1", QJsonObject{{"StoreId", 12}, {"OrderId", reportOrderId}},
        rendered, renderedText, empty};
    table["getClinicalStatusReport"] = {
        [](StateController& s, Said r) {
            auto request = std::make_shared<ClinicalStatusReportRequest>();
            request->storeId = 12;
            request->clinicalStatusId = id(rowId);
            s.getClinicalStatusReport(request, [r](auto result) { r(reportText(result)); });
        },
        "POST " + enginePath + "GetClinicalStatusReport HTTP/1.1",
        QJsonObject{{"StoreId", 12}, {"ClinicalStatusId", rowId}}, rendered, renderedText, empty};
    table["sendEmail"] = {
        [](StateController& s, Said r) {
            auto attachment = std::make_shared<EmailAttachment>();
            attachment->document = QStringLiteral("JVBERi0=");
            attachment->name = QStringLiteral("fattura.pdf");
            // The recipient and report type go in through init(), while StoreId and CashRegister
            // are not given here and must still appear in the body.
            auto request = EmailRequest::init(QStringLiteral("anna@shop.it"), QStringLiteral("EMAIL_INV"),
                                              QList<std::shared_ptr<EmailAttachment>>{attachment});
            // Mail has no document to show, so the completion is cut down to done or not done. The
            // finer split into refused and lost is checked in the mail test at the end.
            s.sendEmail(request, [r](const WriteOutcome& outcome) { r(outcome.isDone() ? "done" : "not done"); });
        },
        "POST " + enginePath + "Email HTTP/1.1",
        QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"Email", "anna@shop.it"}, {"ReportType", "EMAIL_INV"},
                    {"Attachments", QJsonArray{QJsonObject{{"Document", "JVBERi0="}, {"Name", "fattura.pdf"}}}}},
        R"({"ResultCode":0})", "done", "not done", QStringLiteral("Sending mail, please wait...")};
    table["sendWorkOrderEmail"] = {
        [](StateController& s, Said r) {
            // This request takes its ids as strings, unlike the report requests, which hold QUuid
            // values. An empty ErrorMessage beside code 0 still counts as done.
            s.sendWorkOrderEmail(std::make_shared<EmailWORequest>(reportOrderId, rowId),
                                 [r](const WriteOutcome& outcome) { r(outcome.isDone() ? "done" : "not done"); });
        },
        "POST " + enginePath + "SendWorkOrderEmail HTTP/1.1",
        QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"OrderId", reportOrderId}, {"OrderDetailId", rowId}},
        R"({"ResultCode":0,"ErrorMessage":""})", "done", "not done", QStringLiteral("Sending mail, please wait...")};
    return table;
}

// Good leads to the onAnswer text of an entry; the other three must lead to its onFailure text.
enum class ReportAnswer { Good, ErrorStatus, Undecodable, None };
}

// Lets QTest columns carry the enum. The macro has to stand at global scope, so it follows the
// closing brace of the namespace.
Q_DECLARE_METATYPE(ReportAnswer)

class ReportOperationsTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    const QHash<QString, ReportOperation> operations_ = reportOperationTable();

    StateController& state() { return StateController::shared(); }

    // `overlay` gets the overlay's count while the request is out, then while the completion runs.
    QString run(const Start& start, int* calls = nullptr, std::pair<int, int>* overlay = nullptr)
    {
        // The Outcome records the value, the number of calls and the overlay count at completion;
        // run() reads them only after wait().
        auto done = outcome<QString>();
        start(state(), done->completion());
        // Taken before wait() runs the event loop, so the completion has not had its turn and the
        // overlay should still be up.
        if (overlay)
            overlay->first = ProgressOverlay::current().count();
        const bool called = done->wait();
        if (calls)
            *calls = done->calls;
        if (overlay)
            overlay->second = done->overlayCountDuringCompletion;
        // This text equals no expected result, so an operation that never calls back fails its
        // comparison with a clear message.
        return called ? done->value : QStringLiteral("(no completion)");
    }

    void answerEverythingWith(const Reply& reply)
    {
        // The rule accepts any method and path. A wrong address therefore still gets its answer,
        // and the mistake shows in the comparison of the request line.
        server_.onRequest([](const auto&) { return true; }, [reply](const auto&) { return reply; });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        // Set again before each row because the case without a logged-in user removes the key.
        UserDefaults::standard().setString(Keys::loggedInUserId, reportUserId);
    }

    // Waits for the overlay to go down, since the next row expects a count of exactly one while
    // its request is out.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    void eachOperationSendsItsRequestAndCompletes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ReportAnswer>("answer");
        auto names = operations_.keys();
        // QHash gives its keys in no fixed order; sorting keeps the rows in the same order on
        // every run.
        names.sort();
        for (const QString& name : std::as_const(names)) {
            QTest::addRow("%s: good reply", qPrintable(name)) << name << ReportAnswer::Good;
            QTest::addRow("%s: HTTP 500 without JSON", qPrintable(name)) << name << ReportAnswer::ErrorStatus;
            QTest::addRow("%s: body that is not JSON", qPrintable(name)) << name << ReportAnswer::Undecodable;
            QTest::addRow("%s: no answer", qPrintable(name)) << name << ReportAnswer::None;
        }
    }
    void eachOperationSendsItsRequestAndCompletes()
    {
        QFETCH(QString, name);
        QFETCH(ReportAnswer, answer);
        // On a const QHash, operator[] returns a copy, which this reference keeps alive to the end
        // of the test. An unknown name would give an empty entry, not an error.
        const ReportOperation& operation = operations_[name];
        switch (answer) {
        case ReportAnswer::Good:
            answerEverythingWith(Reply::json(200, operation.answer));
            break;
        case ReportAnswer::ErrorStatus:
            answerEverythingWith(Reply::withStatus(500, "Internal Server Error", "text/plain"));
            break;
        case ReportAnswer::Undecodable:
            // Status 200 alone must not count as success: the body is a JSON array, which cannot
            // be read as a reply object.
            answerEverythingWith(Reply::withStatus(200, "[1,2]", "application/json"));
            break;
        case ReportAnswer::None:
            answerEverythingWith(Reply::closeWithoutAnswer());
            break;
        }

        int calls = 0;
        // Starting values that no finished run leaves behind, so a value that was not filled in
        // cannot pass for the expected pair of 1 and 0.
        std::pair overlay{-1, -1};
        // run() fills calls and overlay here, so this comparison has to come before the two that
        // read them.
        QCOMPARE(run(operation.start, &calls, &overlay), answer == ReportAnswer::Good ? operation.onAnswer : operation.onFailure);
        QCOMPARE(calls, 1);
        // Up while the request is out, gone before the completion runs.
        QCOMPARE(overlay, std::pair(1, 0));
        // The overlay is already down at this point; the text it showed last can still be read.
        QCOMPARE(ProgressOverlay::current().text(), operation.overlay);

        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, operation.requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Comparing parsed objects ignores key order and spacing, but a missing, extra or
        // differently typed field fails.
        if (request.method == "POST")
            QCOMPARE(QJsonDocument::fromJson(request.body).object(), operation.body);
        else
            QVERIFY(request.body.isEmpty());
    }

    // A request made for no real receipt, customer, row, order, prescription or user is not
    // sent: the caller gets the empty reply at once.
    void reportsThatNameNoRealRecordAreNotSent_data()
    {
        // The short name selects the branch that builds the request; "none" is what falls through
        // to the last one.
        QTest::addColumn<QString>("name");
        QTest::newRow("invoice without a receipt") << "invoice";
        QTest::newRow("privacy report without a logged-in user") << "dataReport";
        QTest::newRow("privacy report without a customer") << "dataReportNoContact";
        QTest::newRow("conformity report without a row") << "conformity";
        QTest::newRow("work-order report without an order") << "workOrder";
        QTest::newRow("prescription report without a prescription") << "clinicalStatus";
        QTest::newRow("no request at all") << "none";
    }
    void reportsThatNameNoRealRecordAreNotSent()
    {
        QFETCH(QString, name);
        // The server would answer well. If a request did go out, the result would be code 0 with a
        // document and the comparison with code -1 would fail.
        answerEverythingWith(Reply::json(200, R"({"ResultCode":0,"Document":"JVBERi0="})"));
        // reportText is a template and has no single address to pass around; this generic lambda
        // can be captured and called with any result type.
        const auto text = [](auto result) { return reportText(result); };
        Start start;
        if (name == "invoice") {
            start = [text](StateController& s, Said r) {
                auto request = InvoiceRequest::init();
                // The customer is filled in, so only the absent receipt can be what stops the
                // invoice.
                request->contactId = id(reportContactId);
                s.getInvoice(request, [r, text](auto result) { r(text(result)); });
            };
        } else if (name == "dataReport" || name == "dataReportNoContact") {
            // The two rows mirror each other: "dataReport" has a customer but no user,
            // "dataReportNoContact" has the user from init() but no customer. Each thus lacks just
            // one id.
            if (name == "dataReport")
                UserDefaults::standard().remove(Keys::loggedInUserId);
            const bool withContact = name == "dataReport";
            start = [text, withContact](StateController& s, Said r) {
                auto request = DataReportRequest::init();
                if (withContact)
                    request->contactId = id(reportContactId);
                s.getDataReport(request, [r, text](auto result) { r(text(result)); });
            };
        } else if (name == "conformity") {
            start = [text](StateController& s, Said r) {
                s.getConformityReport(ConformityReportRequest::init(), [r, text](auto result) { r(text(result)); });
            };
        } else if (name == "workOrder") {
            start = [text](StateController& s, Said r) {
                s.getWorkOrderReport(std::make_shared<WorkOrderReportRequest>(),
                                     [r, text](auto result) { r(text(result)); });
            };
        } else if (name == "clinicalStatus") {
            start = [text](StateController& s, Said r) {
                s.getClinicalStatusReport(std::make_shared<ClinicalStatusReportRequest>(),
                                          [r, text](auto result) { r(text(result)); });
            };
        } else {
            start = [text](StateController& s, Said r) {
                // Even a null request must give a result object: a null result would read "null"
                // and fail the comparison below.
                s.getWorkOrderReport(nullptr, [r, text](auto result) { r(text(result)); });
            };
        }
        QCOMPARE(run(start), QStringLiteral("code -1 doc '' message ''"));
        // The completion comes without waiting for the server, so a request sent by mistake could
        // still be on its way. These 50 ms run the event loop and give it time to arrive before
        // the list is checked.
        QTest::qWait(50);
        QVERIFY(server_.requests().isEmpty());
    }

    void invoiceWithoutAnswerHasAFreshIdEachTime()
    {
        // Nothing accepts the connection, so both calls below end without an answer and the result
        // has to be made up locally.
        useBackOffice(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        QList<QUuid> ids;
        for (int i = 0; i < 2; ++i) {
            auto request = InvoiceRequest::init();
            request->receiptId = id(reportReceiptId);
            request->contactId = id(reportContactId);
            auto done = outcome<std::shared_ptr<InvoiceResult>>();
            state().getInvoice(request, done->completion());
            QVERIFY(done->wait());
            QCOMPARE(done->value->resultCode, qint64(-1));
            QVERIFY(done->value->document.isEmpty() && done->value->invoiceNumber.isEmpty());
            // Both results carry code -1 and empty texts; the invoice id is what must tell them
            // apart.
            ids << done->value->invoiceId;
        }
        // Checked first because two null ids would be equal, and one null id beside a real one
        // would pass the inequality.
        QVERIFY(!ids.at(0).isNull() && !ids.at(1).isNull());
        QVERIFY(ids.at(0) != ids.at(1));
    }

    void mailCountsAsSentOnlyWithResultCodeZero_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("told");
        QTest::newRow("ResultCode 0") << QByteArray(R"({"ResultCode":0})") << "done";
        // The HTTP status is 200 in every row, so ResultCode decides. The text joins that status
        // and the ErrorMessage: "refused 200: SMTP".
        QTest::newRow("ResultCode 1") << QByteArray(R"({"ResultCode":1,"ErrorMessage":"SMTP"})") << "refused 200: SMTP";
        // Without its code the reply tells nothing: the mail may have gone.
        QTest::newRow("no ResultCode") << QByteArray(R"({"Message":"busy"})") << "lost";
    }
    // Uses describe() where the table above only asks isDone(), because a refused mail and a lost
    // one must reach the caller as different outcomes.
    void mailCountsAsSentOnlyWithResultCodeZero()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, told);
        answerEverythingWith(Reply::json(200, answer));
        auto done = outcome<WriteOutcome>();
        state().sendEmail(EmailRequest::init(QStringLiteral("anna@shop.it"), std::nullopt), done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value.describe(), told);
    }
};

BREVAN_TEST(ReportOperationsTests)
#include "ReportOperationsTests.moc"
