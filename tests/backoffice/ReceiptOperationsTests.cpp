// Receipts, customer documents, sales figures, day closes, electronic invoices and
// health-expense receipts against the fake back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/CustomerCompanionRecords.h"
#include "records/DayCloseRecords.h"
#include "records/DeviceSettings.h"
#include "records/DocumentRecords.h"
#include "records/ElectronicInvoiceRecords.h"
#include "records/GenericResponses.h"
#include "records/HealthInsuranceRecords.h"
#include "records/SalesDocumentRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Upper case, as it appears in the expected queries.
const QString receiptContactId = QStringLiteral("0C000000-0000-4000-8000-00000000000C");
// The same receipt as an id and, below, as the upper-case text that the requests must carry.
// Operations that take the QUuid have to produce that text themselves.
const QUuid receiptId = QUuid::fromString(QStringLiteral("0a000000-0000-4000-8000-00000000000a"));
const QString receiptIdText = QStringLiteral("0A000000-0000-4000-8000-00000000000A");
const QUuid dayCloseId = QUuid::fromString(QStringLiteral("0d000000-0000-4000-8000-00000000000d"));
// Saved as the logged-in user by init(); the day-close requests must repeat it letter for letter.
const QString userId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// An OData error object: decodes, but carries no "value" list.
const QByteArray errorObject = R"({"odata.error":{"code":"","message":{"lang":"en-US","value":"boom"}}})";

using Said = std::function<void(QString)>;
using Start = std::function<void(StateController&, Said)>;

// One operation: how to start it, what the back office must receive, and what its
// completion says (as a short text) for a good reply, an error object and a failure.
struct Operation
{
    // Has to hand its completion's result to the Said callback as text; run() waits for that call.
    Start start{};
    QByteArray requestLine{};
    QByteArray answer{};       // the body of the good reply (status 200)
    QString onAnswer{};
    QString onFailure{};       // undecodable body, no answer
    QString onErrorObject{};   // empty: as onFailure
    // This and the member after it have defaults, so a table entry that shows the usual loading
    // text and sends no body can stop before them.
    QString overlay = QStringLiteral("Loading...");
    QJsonObject body{};        // POST only
};

QString receiptFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Keeps a missing list apart from an empty one: no value gives "null", a list without rows gives
// "list 0".
template <class T>
QString listText(const std::optional<QList<T>>& list)
{
    return list ? QStringLiteral("list %1").arg(list->size()) : QStringLiteral("null");
}

// A stored-list operation's completion with the size of its cached field.
template <class Field>
void withCache(const Said& report, bool value, const Field& field)
{
    // The size is read while the completion runs, so the text also proves that the cache was
    // already up to date by then. With the single entry that init() stores, "cache 1" after a
    // failure means kept and "cache 0" means emptied.
    report(QStringLiteral("%1 cache %2").arg(receiptFlag(value)).arg(field.size()));
}

// An absent amount gives "-" and a zero gives "0", a difference that the commission filter depends
// on.
QString amount(const std::optional<double>& value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Gives the whole first line of the HTTP request, so the target must be written here exactly as
// sent, with its percent escapes.
QByteArray odata(const char* target)
{
    return "GET " + odataPath + target + " HTTP/1.1";
}

// Builds the expectations, keyed by operation name; the same name labels the test rows and finds
// the entry again. Values follow the member order of Operation: start, request line, good reply,
// text for it, text for a failure, then optionally the text for an error object, the overlay text
// and the posted body.
QHash<QString, Operation> operationTable()
{
    // Two records without fields, for operations where only the number of rows matters.
    const QByteArray two = R"({"value":[{},{}]})";
    QHash<QString, Operation> table;
    // A failed read leaves the receipts of the earlier read in place: init() stores one, hence
    // "false cache 1".
    table["loadReceiptsOfDay"] = {
        [](StateController& s, Said r) {
            s.loadReceiptsOfDay("2024-03-05", [&s, r](bool ok) { withCache(r, ok, s._receiptView); });
        },
        odata("Receipts?$expand=Contacts2,Contacts2/FidelityCards&$filter=Day%20eq%20datetime'2024-03-05'%20and%20"
              "StoreId%20eq%2012&$orderby=CreateTime%20desc"),
        two, "true cache 2", "false cache 1"};
    // No rows is a success that replaces the cache, so the stored receipt goes and the text is
    // "true cache 0".
    table["loadContactReceipts"] = {
        [](StateController& s, Said r) {
            s.loadContactReceipts(receiptContactId, [&s, r](bool ok) { withCache(r, ok, s._receiptView); });
        },
        odata("Receipts?$expand=Contacts2,Contacts2/FidelityCards&$filter=ContactId%20eq%20"
              "guid'0C000000-0000-4000-8000-00000000000C'%20and%20StoreId%20eq%2012&$orderby=CreateTime%20desc"),
        R"({"value":[]})", "true cache 0", "false cache 1"};
    // Unlike the receipts, the movements of an earlier read do not survive a failure: the one that
    // init() stores is gone, hence "false cache 0".
    table["loadReceiptMovements"] = {
        [](StateController& s, Said r) {
            s.loadReceiptMovements(receiptId, [&s, r](bool ok) { withCache(r, ok, s._movementView); });
        },
        odata("WSMovementsView?$expand=WSStyleInfo&$filter=ReceiptId%20eq%20"
              "(guid'0A000000-0000-4000-8000-00000000000A')"),
        two, "true cache 2", "false cache 0"};
    // Two families are joined with "or" inside parentheses. In OData "and" binds tighter than
    // "or", so without them family 7 would match the movements of every customer.
    table["loadContactMovements"] = {
        [](StateController& s, Said r) {
            s.loadContactMovements(receiptContactId, {3, 7}, [&s, r](bool ok) { withCache(r, ok, s._movementView); });
        },
        odata("WSMovementsView?$expand=WSBarcodeInfo&$filter=ContactId%20eq%20"
              "(guid'0C000000-0000-4000-8000-00000000000C')%20and%20"
              "(ProductFamilyId%20eq%203%20or%20ProductFamilyId%20eq%207)"),
        two, "true cache 2", "false cache 0"};
    // Days whose two amounts are both zero are dropped. Of the three rows below, "0" and "0.00"
    // goes, "0" and "12.5" stays as "0/12.5", and the row without SalesAmount stays as "-/0",
    // because an absent amount does not count as zero. A failure leaves the cache empty.
    table["loadCommissions"] = {
        [](StateController& s, Said r) {
            s.loadCommissions("2024-03-01", "2024-03-31", [&s, r](bool ok) {
                QStringList kept;
                for (const auto& c : std::as_const(s._commissionView))
                    kept << amount(c->salesAmount) + "/" + amount(c->ordersAmount);
                r(receiptFlag(ok) + " [" + kept.join(", ") + "]");
            });
        },
        odata("WSCommissionsView?$filter=Day%20ge%20datetime'2024-03-01'%20and%20Day%20le%20datetime'2024-03-31'"
              "%20and%20StoreId%20eq%2012&$orderby=Day%20desc"),
        // Decimals come as texts.
        R"({"value":[{"SalesAmount":"0","OrdersAmount":"0.00"},{"SalesAmount":"0","OrdersAmount":"12.5"},)"
        R"({"OrdersAmount":"0"}]})",
        "true [0/12.5, -/0]", "false []"};
    // The completion gets a plain list, so a failure looks the same as a customer without
    // bestsellers: "list 0".
    table["loadContactBestsellers"] = {
        [](StateController& s, Said r) {
            s.loadContactBestsellers(receiptContactId, [r](auto list) { r(QStringLiteral("list %1").arg(list.size())); });
        },
        odata("WSContactBestsellersView?$filter=ContactId%20eq%20guid'0C000000-0000-4000-8000-00000000000C'"
              "&$orderby=SalesNetValue%20desc"),
        two, "list 2", "list 0"};
    // Here the list is optional and a failure gives "null". The contact id is compared as quoted
    // text in this view, not as a guid literal as in the receipt queries.
    table["getDocumentData"] = {
        [](StateController& s, Said r) {
            s.getDocumentData(receiptContactId, "D-9", [r](auto list) { r(listText(list)); });
        },
        odata("WSDocumentsView?$select=BinaryData&$filter=ContactId%20eq%20'0C000000-0000-4000-8000-00000000000C'"
              "%20and%20DocumentId%20eq%20'D-9'"),
        R"({"value":[{"BinaryData":"AA=="}]})", "list 1", "null"};
    // Names the descriptive columns and leaves out BinaryData, which getDocumentData asks for one
    // document at a time.
    table["loadContactDocuments"] = {
        [](StateController& s, Said r) { s.loadContactDocuments(receiptContactId, [r](auto list) { r(listText(list)); }); },
        odata("WSDocumentsView?$select=DocumentId,Name,CreateTime,DocumentType,InvoiceNumber,DocumentTypeName,"
              "LayoutId,LayoutType&$filter=ContactId%20eq%20'0C000000-0000-4000-8000-00000000000C'"
              "&$orderby=CreateTime%20desc"),
        two, "list 2", "null"};
    // The number is 0 both for a customer without documents and for a failure; only the flag tells
    // "true 0" from "false 0".
    table["loadContactDocumentIds"] = {
        [](StateController& s, Said r) {
            s.loadContactDocumentIds(receiptContactId, [r](bool ok, qint64 n) { r(receiptFlag(ok) + " " + QString::number(n)); });
        },
        odata("WSDocumentsView?$select=DocumentId&$filter=ContactId%20eq%20'0C000000-0000-4000-8000-00000000000C'"),
        R"({"value":[]})", "true 0", "false 0"};
    // The cached field is dereferenced, so it must hold a list even after a failed read. The one
    // type stored by init() is kept then, hence "false cache 1".
    table["loadAttachmentTypes"] = {
        [](StateController& s, Said r) {
            s.loadAttachmentTypes([&s, r](bool ok) { withCache(r, ok, *s._documentTypes); });
        },
        odata("AttachmentTypes"), two, "true cache 2", "false cache 1"};
    // Two invoices come back and the first one is taken, so "F-1" is expected.
    table["loadReceiptInvoice"] = {
        [](StateController& s, Said r) {
            s.loadReceiptInvoice(receiptIdText, [r](auto invoice) { r(invoice ? invoice->invoiceNumber : "null"); });
        },
        odata("Invoices?$select=InvoiceNumber,Contacts,PdfDocument&$expand=Contacts&$filter=ReceiptId%20eq%20"
              "(guid'0A000000-0000-4000-8000-00000000000A')"),
        R"({"value":[{"InvoiceNumber":"F-1"},{"InvoiceNumber":"F-2"}]})", "F-1", "null"};
    table["loadReceiptPayments"] = {
        [](StateController& s, Said r) {
            s.loadReceiptPayments(receiptIdText, [r](auto list) { r(QStringLiteral("list %1").arg(list.size())); });
        },
        odata("ReceiptPayments?$expand=PosPaymentTypes&$select=PosPaymentTypes/PosPaymentTypeId,PosPaymentTypes/Name"
              "&$filter=ReceiptId%20eq%20(guid'0A000000-0000-4000-8000-00000000000A')"),
        two, "list 2", "list 0"};
    // Asks for the same receipt's rows as loadReceiptMovements, but expands WSBarcodeInfo instead
    // of WSStyleInfo, hands the list to the completion and reports a failure as "null".
    table["getReceiptMovements"] = {
        [](StateController& s, Said r) { s.getReceiptMovements(receiptId, [r](auto list) { r(listText(list)); }); },
        odata("WSMovementsView?$expand=WSBarcodeInfo&$filter=ReceiptId%20eq%20"
              "(guid'0A000000-0000-4000-8000-00000000000A')"),
        two, "list 2", "null"};
    // A receipt without a number would read "-1", which keeps it apart from "null" for no receipt
    // at all.
    table["getReceipt"] = {
        [](StateController& s, Said r) {
            s.getReceipt(receiptIdText, [r](auto receipt) {
                r(receipt ? QString::number(receipt->receiptNumber.value_or(-1)) : QStringLiteral("null"));
            });
        },
        odata("Receipts?$expand=Contacts2/Countries,ReceiptPayments/PosPaymentTypes&$filter=ReceiptId%20eq%20"
              "(guid'0A000000-0000-4000-8000-00000000000A')"),
        R"({"value":[{"ReceiptNumber":41}]})", "41", "null"};
    // Takes no store argument: the 12 in the filter is the store id that init() saves in the
    // settings.
    table["loadSales"] = {
        [](StateController& s, Said r) { s.loadSales([r](auto list) { r(listText(list)); }); },
        odata("WSSalesView?$filter=StoreId%20eq%2012&$orderby=Year,Month"), two, "list 2", "null"};
    // Filters on the saved store like loadSales, but a failure ends in an empty list instead of
    // "null".
    table["loadFamilySales"] = {
        [](StateController& s, Said r) {
            s.loadFamilySales([r](auto list) { r(QStringLiteral("list %1").arg(list.size())); });
        },
        odata("WSFamilySalesView?$filter=StoreId%20eq%2012&$orderby=CreateTime,SalesNetValue%20desc"), two,
        "list 2", "list 0"};
    // The user name comes from the settings, where init() stores O'Brien. Its apostrophe has to be
    // doubled, giving 'O''Brien', or the literal would end after the O.
    table["loadFiscalDayCloses"] = {
        [](StateController& s, Said r) {
            s.loadFiscalDayCloses("2024-03-01", "2024-03-31", [r](auto list) { r(listText(list)); });
        },
        odata("FiscalDayClosesViewer?StoreId=12&CashRegister=3&StartDate=datetime'2024-03-01'"
              "&EndDate=datetime'2024-03-31'&UserName='O''Brien'"),
        two, "list 2", "null"};

    // A record without notes gives "notes -" and no record gives "null", so the two cannot be
    // mixed up.
    const auto dayClose = [](auto close) {
        return close ? QStringLiteral("notes ") + close->notes.value_or("-") : QStringLiteral("null");
    };
    // Goes to the engine path, where dates and ids stand without quotes or datetime literals. The
    // error object is valid JSON and decodes into a record with nothing filled in, so that case
    // says "notes -" while an undecodable body says "null".
    table["loadStoreDayCloses"] = {
        [dayClose](StateController& s, Said r) {
            s.loadStoreDayCloses(dayCloseId, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                 [r, dayClose](auto close) { r(dayClose(close)); });
        },
        "GET " + enginePath + "StoreDayCloses?StoreDayCloseId=0D000000-0000-4000-8000-00000000000D"
            "&StartDate=2024-03-01&EndDate=2024-03-31&UserId=" + userId.toLatin1() + "&StoreId=12&CashRegister=3"
            " HTTP/1.1",
        R"({"storeDayCloseId":"0d000000-0000-4000-8000-00000000000d","notes":"ok","vats":[]})", "notes ok", "null",
        "notes -"};
    // A write reports a WriteOutcome instead of a record. "lost" stands for a request that went
    // out without a readable reply, and "lost 500" adds the status when the server did answer with
    // an error.
    table["saveStoreDayClose"] = {
        [](StateController& s, Said r) {
            auto request = StoreDayClosesRequest::init();
            request->userId = QUuid::fromString(userId);
            request->storeId = 12;
            request->cashRegister = 3;
            request->notes = QStringLiteral("cassa");
            // Only this VAT value is set, yet the expected body holds all five, the other four as
            // 0.
            request->vat1Value = 122.5;
            s.saveStoreDayClose(request, [r](const WriteOutcome& outcome) { r(outcome.describe()); });
        },
        "POST " + enginePath + "StoreDayCloses HTTP/1.1",
        R"({"storeDayCloseId":"0d000000-0000-4000-8000-00000000000d","notes":"saved"})", "done", "lost",
        "lost 500",
        QStringLiteral("Saving..."),
        QJsonObject{{"UserId", userId}, {"StoreId", 12}, {"CashRegister", 3}, {"Notes", "cassa"}, {"vat0Value", 0},
                    {"vat1Value", 122.5}, {"vat2Value", 0}, {"vat3Value", 0}, {"vat4Value", 0}}};

    // The bounds run from the first to the last second of March and are sent without a time zone,
    // as 2024-03-01T00:00:00 and 2024-03-31T23:59:59. The start functions below capture both by
    // value, because they are called after this function has returned.
    const QDateTime from(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime to(QDate(2024, 3, 31), QTime(23, 59, 59));
    // Action "L" in the expected body is not set here; the request supplies it by itself.
    table["loadElectronicInvoice"] = {
        [from, to](StateController& s, Said r) {
            auto request = std::make_shared<ElectronicInvoiceRequest>();
            request->storeId = 12;
            request->cashRegister = 3;
            request->companyId = 5;
            request->dateFrom = from;
            request->dateTo = to;
            request->loadType = QStringLiteral("T");
            s.loadElectronicInvoice(request, [r](const WriteOutcome& outcome) {
                // The body is decoded only for a done outcome; otherwise there may be no record to
                // read the count from.
                r(outcome.isDone() ? QStringLiteral("done, count %1")
                                         .arg(decodeRecord<ElectronicInvoiceResponse>(outcome.body)->electronicInvoiceCount)
                                   : outcome.describe());
            });
        },
        "POST " + enginePath + "ElectronicInvoice/Load HTTP/1.1", R"({"ElectronicInvoiceCount":4,"ResultCode":0})",
        "done, count 4", "lost", "lost 500", QStringLiteral("Please wait"),
        QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"CompanyId", 5}, {"DateFrom", "2024-03-01T00:00:00"},
                    {"DateTo", "2024-03-31T23:59:59"}, {"LoadType", "T"}, {"Action", "L"}}};
    table["addElectronicInvoiceSender"] = {
        [](StateController& s, Said r) {
            auto request = std::make_shared<EIAddSenderRequest>();
            request->storeId = 12;
            request->cashRegister = 3;
            request->companyId = 5;
            request->name = QStringLiteral("Ottica Sole");
            // Kept as text from here to the JSON body, since a number would lose the leading zero.
            request->fiscalCode = QStringLiteral("01234567890");
            request->email = QStringLiteral("pec@sole.it");
            request->telephone = QStringLiteral("0612345");
            request->senderType = QStringLiteral("D");
            s.addElectronicInvoiceSender(request, [r](const WriteOutcome& outcome) { r(outcome.describe()); });
        },
        "POST " + enginePath + "ElectronicInvoice/AddSender HTTP/1.1", R"({"ResultCode":0,"ResultMessage":"ok"})",
        "done", "lost", "lost 500", QStringLiteral("Please wait"),
        QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"CompanyId", 5}, {"Name", "Ottica Sole"},
                    {"FiscalCode", "01234567890"}, {"Email", "pec@sole.it"}, {"Telephone", "0612345"},
                    {"SenderType", "D"}}};
    // Both LoadType "N" and Action "L" come from the request itself. The receipt id is given as a
    // QUuid and must arrive in upper case inside a JSON array.
    table["loadHealthInsurance"] = {
        [from, to](StateController& s, Said r) {
            auto request = std::make_shared<HealthInsuranceRequest>();
            request->storeId = 12;
            request->cashRegister = 3;
            request->companyId = 5;
            request->dateFrom = from;
            request->dateTo = to;
            request->receipts = {receiptId};
            s.loadHealthInsurance(request, [r](const WriteOutcome& outcome) {
                // Decoded for a failed outcome too, but the record is dereferenced only in the
                // done branch below. The good reply holds an empty Settings object, which counts
                // as present and gives "yes".
                const auto reply = decodeRecord<HealthInsuranceResponse>(outcome.body);
                r(outcome.isDone() ? QStringLiteral("done, receipts %1 settings %2")
                                         .arg(reply->receipts.size())
                                         .arg(reply->settings ? "yes" : "no")
                                   : outcome.describe());
            });
        },
        "POST " + enginePath + "HealthInsurance/Load HTTP/1.1",
        R"({"ResultCode":0,"HealthInsuranceReceipts":[{},{}],"Settings":{}})", "done, receipts 2 settings yes", "lost",
        "lost 500", QStringLiteral("Please wait"),
        QJsonObject{{"StoreId", 12}, {"CashRegister", 3}, {"CompanyId", 5}, {"DateFrom", "2024-03-01T00:00:00"},
                    {"DateTo", "2024-03-31T23:59:59"}, {"LoadType", "N"}, {"Action", "L"},
                    {"Receipts", QJsonArray{receiptIdText}}}};
    return table;
}

// Only ErrorObject comes with status 500. Undecodable is sent with status 200, so that failure has
// to be noticed from the body alone.
enum class Answer { Good, ErrorObject, Undecodable, None };
}

// Lets the enum be stored in a test data column and fetched again. The macro specializes a Qt
// template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class ReceiptOperationsTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Being const, the table gives a default Operation for an unknown name and gains no entry from
    // the lookup.
    const QHash<QString, Operation> operations_ = operationTable();

    // One shared object serves all tests, so whatever a test leaves in its caches is there for the
    // next one until init() overwrites it.
    StateController& state() { return StateController::shared(); }

    // Runs an operation to its completion; what it said, or "(no completion)".
    // `overlay` gets the overlay's count while the request is out, then while the completion runs.
    QString run(const Start& start, int* calls = nullptr, std::pair<int, int>* overlay = nullptr)
    {
        // Collects the value, the number of calls and the overlay count seen by the completion.
        auto done = outcome<QString>();
        start(state(), done->completion());
        if (overlay)
            overlay->first = ProgressOverlay::current().count();
        // The overlay count above has to be read before this wait, during which the reply arrives
        // and the overlay goes.
        const bool called = done->wait();
        if (calls)
            *calls = done->calls;
        // Noted by the completion itself: read at this point, the count could not show whether the
        // overlay went before or after the completion started.
        if (overlay)
            overlay->second = done->overlayCountDuringCompletion;
        // A text that no operation reports, so a completion that did not come cannot pass for a
        // result.
        return called ? done->value : QStringLiteral("(no completion)");
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining tests, which would otherwise all fail for
    // want of a server.
    void initTestCase() { QVERIFY(server_.isListening()); }

    // Runs before each data row, so a row may change settings and caches freely. Store 12 and cash
    // register 3 are the numbers found in the expected queries.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        UserDefaults::standard().setString(Keys::loggedInUserName, QStringLiteral("O'Brien"));
        UserDefaults::standard().setString(Keys::loggedInUserId, userId);
        // What an earlier read left in the caches.
        state()._receiptView = {std::make_shared<Receipt>()};
        // One entry in each cache makes the outcomes distinguishable: 1 is kept, 0 is emptied and
        // 2 is replaced by a reply with two rows.
        state()._movementView = {std::make_shared<Movement>()};
        state()._commissionView = {std::make_shared<Commission>()};
        state()._documentTypes = QList<std::shared_ptr<DocumentType>>{std::make_shared<DocumentType>()};
    }

    // Lets the event loop run until no request holds the overlay any more. A leftover one would
    // raise the count in the next row, which expects exactly 1.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    // Crosses each table entry with the four kinds of answer, so a new operation gets its four
    // rows without a change here.
    void eachOperationSendsItsRequestAndCompletes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Answer>("answer");
        auto names = operations_.keys();
        // QHash gives its keys in no fixed order; sorting keeps the rows in the same order from
        // run to run.
        names.sort();
        for (const QString& name : std::as_const(names)) {
            QTest::addRow("%s: good reply", qPrintable(name)) << name << Answer::Good;
            QTest::addRow("%s: HTTP 500 with an error object", qPrintable(name)) << name << Answer::ErrorObject;
            QTest::addRow("%s: body that is not JSON", qPrintable(name)) << name << Answer::Undecodable;
            QTest::addRow("%s: no answer", qPrintable(name)) << name << Answer::None;
        }
    }
    void eachOperationSendsItsRequestAndCompletes()
    {
        QFETCH(QString, name);
        QFETCH(Answer, answer);
        const Operation& operation = operations_[name];
        // Starts from the plain failure: no answer and the onFailure text. The cases below change
        // only what differs, so None has nothing to do.
        Reply reply = Reply::closeWithoutAnswer();
        QString expected = operation.onFailure;
        switch (answer) {
        case Answer::Good:
            reply = Reply::json(200, operation.answer);
            expected = operation.onAnswer;
            break;
        case Answer::ErrorObject:
            reply = Reply::json(500, errorObject);
            // Most operations treat an error object like any other failure and leave this text
            // empty; then the onFailure text stands.
            if (!operation.onErrorObject.isEmpty())
                expected = operation.onErrorObject;
            break;
        case Answer::Undecodable:
            reply = Reply::withStatus(200, "<html>proxy</html>", "text/html");
            break;
        case Answer::None:
            break;
        }
        // Matches whatever is asked, so a wrong request still gets its answer and shows up in the
        // request line comparison below.
        server_.onRequest([](const auto&) { return true; }, [reply](const auto&) { return reply; });

        int calls = 0;
        // Impossible counts, so values that run() did not fill in cannot match the expected pair.
        std::pair overlay{-1, -1};
        QCOMPARE(run(operation.start, &calls, &overlay), expected);
        // Exactly once, on failures too: neither a forgotten completion nor a second one is
        // accepted.
        QCOMPARE(calls, 1);
        // Up while the request is out, gone before the completion runs.
        QCOMPARE(overlay, std::pair(1, 0));
        // The overlay has gone by now, but its last text can still be read.
        QCOMPARE(ProgressOverlay::current().text(), operation.overlay);

        const auto request = server_.requests().first();
        // Compares method, path and query in one go, so the order of the parameters matters as
        // well.
        QCOMPARE(request.requestLine, operation.requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The body is compared as a JSON object, so the order of its members does not matter. A
        // GET must send none, although it carries the same Content-Type.
        if (request.method == "POST")
            QCOMPARE(QJsonDocument::fromJson(request.body).object(), operation.body);
        else
            QVERIFY(request.body.isEmpty());
    }

    // Values from outside stay inside their literal or are refused before anything is sent.
    void outsideTextCannotChangeTheQuery_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("target"); // empty: nothing may be sent
        QTest::addColumn<QString>("completion");

        // The contact text x' or '1'='1 must arrive as 'x'' or ''1''=''1', one literal with its
        // inner quotes doubled. In the document id the & becomes %26, so $top stays part of the
        // text and does not become a parameter.
        QTest::newRow("document ids: quotes doubled, & and = escaped")
            << "document" << QByteArray("WSDocumentsView?$select=BinaryData&$filter=ContactId%20eq%20'x''%20or%20"
                                        "''1''%3D''1'%20and%20DocumentId%20eq%20'a%26$top%3D1'")
            << "list 0";
        QTest::newRow("day text: stays inside its datetime literal")
            << "day" << QByteArray("Receipts?$expand=Contacts2,Contacts2/FidelityCards&$filter=Day%20eq%20"
                                   "datetime'2024-03-05''%20or%201%20eq%201%20or%20''x'%20and%20StoreId%20eq%2012"
                                   "&$orderby=CreateTime%20desc")
            << "true";
        // The absent day-close id leaves "?&" at the start. The plus sign must become %2B, because
        // a bare + in a query is commonly read as a space. The reply {"value":[]} decodes into a
        // record without notes, hence "notes -".
        QTest::newRow("store day closes: free texts cannot add parameters")
            << "dayCloses" << QByteArray("StoreDayCloses?&StartDate=1%26StoreId%3D99&EndDate=2024-03-31%2B01:00"
                                         "&UserId=u%26x%3D1&StoreId=12&CashRegister=3")
            << "notes -";
        // From here on the target is empty: the operation must refuse, send nothing and still call
        // its completion.
        QTest::newRow("contact id that is not a GUID") << "contact" << QByteArray() << "false";
        QTest::newRow("receipt id that is not a GUID") << "receipt" << QByteArray() << "null";
        QTest::newRow("no product family") << "families" << QByteArray() << "false";
        QTest::newRow("no user logged in") << "noUser" << QByteArray() << "null";
        QTest::newRow("store id that is not a number") << "badStore" << QByteArray() << "false";
        QTest::newRow("cash register that is not a number") << "badRegister" << QByteArray() << "null";
        // "unsent" differs from "lost": the request did not leave, so the back office cannot have
        // acted on it.
        QTest::newRow("electronic invoices of a store that cannot be read")
            << "badStoreInvoice" << QByteArray() << "unsent";
        QTest::newRow("health-expense receipts of a cash register that cannot be read")
            << "badRegisterHealth" << QByteArray() << "unsent";
    }
    void outsideTextCannotChangeTheQuery()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, target);
        QFETCH(QString, completion);
        // A refused operation would get a good reply if it did send something, so its failure text
        // cannot stem from a missing answer.
        server_.onRequest([](const auto&) { return true; },
                          [](const auto&) { return Reply::json(200, R"({"value":[]})"); });
        // Each name in the data rows needs a branch below, as calling an empty std::function
        // throws. Changed settings must be in place before run() starts the operation.
        Start start;
        if (name == "document") {
            start = [](StateController& s, Said r) {
                s.getDocumentData("x' or '1'='1", "a&$top=1", [r](auto list) { r(listText(list)); });
            };
        } else if (name == "day") {
            start = [](StateController& s, Said r) {
                s.loadReceiptsOfDay("2024-03-05' or 1 eq 1 or 'x", [r](bool ok) { r(receiptFlag(ok)); });
            };
        } else if (name == "dayCloses") {
            UserDefaults::standard().setString(Keys::loggedInUserId, QStringLiteral("u&x=1"));
            start = [](StateController& s, Said r) {
                s.loadStoreDayCloses(std::nullopt, QStringLiteral("1&StoreId=99"), QStringLiteral("2024-03-31+01:00"),
                                     [r](auto close) { r(close ? "notes " + close->notes.value_or("-") : "null"); });
            };
        } else if (name == "contact") {
            start = [](StateController& s, Said r) {
                s.loadContactReceipts("x') or (1 eq 1", [r](bool ok) { r(receiptFlag(ok)); });
            };
        } else if (name == "receipt") {
            start = [](StateController& s, Said r) {
                s.getReceipt("0A000000-0000-4000-8000-00000000000A') or (1 eq 1",
                             [r](auto receipt) { r(receipt ? "receipt" : "null"); });
            };
        } else if (name == "families") {
            start = [](StateController& s, Said r) {
                // An empty family list would leave empty parentheses in the filter. The expected
                // plain "false" also demands that the movement cache was emptied although nothing
                // was sent; otherwise " (cache kept)" would follow.
                s.loadContactMovements(receiptContactId, {}, [&s, r](bool ok) {
                    r(receiptFlag(ok) + (s._movementView.isEmpty() ? "" : " (cache kept)"));
                });
            };
        } else if (name == "noUser") {
            UserDefaults::standard().remove(Keys::loggedInUserName);
            start = [](StateController& s, Said r) {
                s.loadFiscalDayCloses("2024-03-01", "2024-03-31", [r](auto list) { r(listText(list)); });
            };
        } else if (name == "badStore") {
            // Begins with a valid number, so reading just the leading digits would not be enough
            // to refuse it. The commission cache has to be emptied in this case too, or the text
            // would end in " (kept)".
            UserDefaults::standard().setString(Keys::storeId, QStringLiteral("12 or StoreId eq 13"));
            start = [](StateController& s, Said r) {
                s.loadCommissions("2024-03-01", "2024-03-31",
                                  [&s, r](bool ok) { r(receiptFlag(ok) + (s._commissionView.isEmpty() ? "" : " (kept)")); });
            };
        } else if (name == "badRegister") {
            UserDefaults::standard().setString(Keys::cashRegister, QStringLiteral("3&StoreId=9"));
            start = [](StateController& s, Said r) {
                // With id and dates left out, the unreadable cash register is what has to stop the
                // request.
                s.loadStoreDayCloses(std::nullopt, std::nullopt, std::nullopt,
                                     [r](auto close) { r(close ? "record" : "null"); });
            };
        } else if (name == "badStoreInvoice") {
            // A single stray character after the number is enough for a refusal.
            UserDefaults::standard().setString(Keys::storeId, QStringLiteral("12;"));
            start = [](StateController& s, Said r) {
                s.loadElectronicInvoice(std::make_shared<ElectronicInvoiceRequest>(),
                                        [r](const WriteOutcome& outcome) { r(outcome.describe()); });
            };
        } else if (name == "badRegisterHealth") {
            UserDefaults::standard().setString(Keys::cashRegister, QStringLiteral("three"));
            start = [](StateController& s, Said r) {
                s.loadHealthInsurance(HealthInsuranceRequest::init(),
                                      [r](const WriteOutcome& outcome) { r(outcome.describe()); });
            };
        }
        QCOMPARE(run(start), completion);
        if (target.isEmpty()) {
            QVERIFY(server_.requests().isEmpty());
        } else {
            QCOMPARE(server_.requests().size(), 1);
            const QByteArray sent = server_.requests().first().target;
            // Only the end is compared, because the rows mix OData and engine requests, whose
            // paths begin differently. The sent target is printed if they differ.
            QVERIFY2(sent.endsWith(target), sent.constData());
        }
    }

    void storeDayClosesAskOnlyForWhatIsGiven_data()
    {
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("withStart");
        QTest::addColumn<bool>("withUser");
        QTest::addColumn<QByteArray>("target");
        // Absent values drop out together with their parameter names, which leaves "?&EndDate" at
        // the start. Store and cash register are still sent.
        QTest::newRow("an end only, no saved user")
            << false << false << false << QByteArray("StoreDayCloses?&EndDate=2024-03-31&StoreId=12&CashRegister=3");
        QTest::newRow("everything")
            << true << true << true
            << "StoreDayCloses?StoreDayCloseId=0D000000-0000-4000-8000-00000000000D&StartDate=2024-03-01"
               "&EndDate=2024-03-31&UserId=" + userId.toLatin1() + "&StoreId=12&CashRegister=3";
    }
    void storeDayClosesAskOnlyForWhatIsGiven()
    {
        QFETCH(bool, withId);
        QFETCH(bool, withStart);
        QFETCH(bool, withUser);
        QFETCH(QByteArray, target);
        // The user id is read from the settings and is no argument, so leaving it out means
        // removing the saved one.
        if (!withUser)
            UserDefaults::standard().remove(Keys::loggedInUserId);
        auto done = outcome<std::shared_ptr<StoreDayClosesResponse>>();
        state().loadStoreDayCloses(withId ? std::optional<QUuid>(dayCloseId) : std::nullopt,
                                   withStart ? std::optional<QString>(QStringLiteral("2024-03-01")) : std::nullopt,
                                   QStringLiteral("2024-03-31"), done->completion());
        QVERIFY(done->wait());
        // Compares the whole target, so an extra parameter fails as well. The decoded reply is not
        // looked at.
        QCOMPARE(server_.requests().first().target, enginePath + target);
    }

    // A configured till whose store id is gone asks for no store's sales (no built-in store stands
    // in); one with a store id asks by its text.
    void salesFilterOnTheStoreIdTextAndNoBuiltInStore()
    {
        UserDefaults::standard().remove(Keys::storeId);
        auto done = outcome<std::optional<QList<std::shared_ptr<Sales>>>>();
        state().loadSales(done->completion());
        QVERIFY(done->wait());
        // No value rather than an empty list, so the caller can tell a refusal from a store
        // without sales.
        QVERIFY(!done->value);
        QVERIFY(server_.requests().isEmpty());

        server_.clear();
        // The leading zero shows whether the id went through a number on its way: then the query
        // would say 12 instead of 012.
        UserDefaults::standard().setString(Keys::storeId, QStringLiteral("012"));
        auto family = outcome<QList<std::shared_ptr<ContactBestseller>>>();
        state().loadFamilySales(family->completion());
        QVERIFY(family->wait());
        // The & ends the id, so a longer number starting with 012 would not match.
        QVERIFY(server_.requests().first().target.contains("StoreId%20eq%20012&"));
    }

    void contactMovementsWithOneFamilyCloseTheirParenthesis()
    {
        auto done = outcome<bool>();
        state().loadContactMovements(receiptContactId, {3}, done->completion());
        QVERIFY(done->wait());
        // One family needs no "or", but the parenthesis must still be closed, and the filter must
        // be the last thing in the target.
        QVERIFY(server_.requests().first().target.endsWith("%20and%20(ProductFamilyId%20eq%203)"));
    }

    void receiptPickingNeedsExactlyOneRowAndInvoicesTakeTheFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("completion");
        // Asking for one receipt by id and getting two is treated like getting none, whereas
        // loadReceiptInvoice settles for the first of several rows.
        QTest::newRow("two receipts") << "getReceipt"
                                      << QByteArray(R"({"value":[{"ReceiptNumber":1},{"ReceiptNumber":2}]})") << "null";
        QTest::newRow("no receipt") << "getReceipt" << QByteArray(R"({"value":[]})") << "null";
        QTest::newRow("no invoice") << "loadReceiptInvoice" << QByteArray(R"({"value":[]})") << "null";
        QTest::newRow("documents of a customer who has some")
            << "loadContactDocumentIds" << QByteArray(R"({"value":[{"DocumentId":"1"},{"DocumentId":"2"}]})")
            << "true 2";
        // Success with no rows removes the receipt that init() stored, while a failed read keeps
        // it.
        QTest::newRow("a day without receipts empties the list") << "loadReceiptsOfDay"
                                                                << QByteArray(R"({"value":[]})") << "true cache 0";
        // The only row has two zero amounts and is filtered out, so the read succeeds with an
        // empty cache.
        QTest::newRow("days whose amounts are all zero")
            << "loadCommissions" << QByteArray(R"({"value":[{"SalesAmount":"0","OrdersAmount":"0"}]})") << "true []";
    }
    void receiptPickingNeedsExactlyOneRowAndInvoicesTakeTheFirst()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, answer);
        QFETCH(QString, completion);
        // The status is 200 for all rows, so each "null" comes from the number of rows and not
        // from a failed request.
        server_.onRequest([](const auto&) { return true; }, [answer](const auto&) { return Reply::json(200, answer); });
        // Reuses the start functions of the table, so the completions are worded as in
        // operationTable().
        QCOMPARE(run(operations_[name].start), completion);
    }

    void commissionsAreEmptiedWhenTheRequestIsSent()
    {
        server_.onRequest([](const auto&) { return true; },
                          [](const auto&) { return Reply::json(200, R"({"value":[{"SalesAmount":"3"}]})"); });
        auto done = outcome<bool>();
        state().loadCommissions("2024-03-01", "2024-03-31", done->completion());
        // Checked before wait(), while the reply is still outstanding: the entry stored by init()
        // must be gone as soon as the request is sent, so that old figures are not shown
        // meanwhile.
        QVERIFY(state()._commissionView.isEmpty());
        QVERIFY(done->wait());
        QCOMPARE(state()._commissionView.size(), 1);
        // The amount arrives as the text "3" and is stored as a number. The row has no
        // OrdersAmount and is kept.
        QCOMPARE(state()._commissionView.first()->salesAmount, std::optional<double>(3));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it, as the next
// line does.
BREVAN_TEST(ReceiptOperationsTests)
#include "ReceiptOperationsTests.moc"
