// Barcode decoder, promotions engine, payment types, transaction numbers, the saving of a
// sale with its vouchers, the payment terminal, discount causes, the multi-use advance cart
// and the receipt lottery, against the fake back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/BackOfficeLog.h"
#include "backoffice/IPrinter.h"
#include "backoffice/PrinterRegistry.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/CatalogueLookupRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

#include <limits>
#include <QTimeZone>
#include <climits>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Runs the sale operations of StateController against a local HTTP server and checks the request
// sent, the value passed to the completion and the state left behind. Tests common to several
// operations name one by this enum: start() launches it and turns its result into one line of
// text, so a single table can hold expected results of different types. Tests about one operation
// call StateController directly. init() sets store 12, register 3, the terminal and a login before
// each row, and cleanup() waits for the progress overlay to go.
enum class SaleCall {
    DecodeBarcode,
    CalculatePromotions,
    LoadPaymentTypes,
    SaveShoppingCart,
    GetNextTransactionNumber,
    GetNextProgressive,
    RequestTerminalPayment,
    LoadDiscountCauses,
};

// A driver of the protocol; with voucher printing when made so.
class FakeSalePrinter : public IPrinter
{
public:
    // The overrides of this class do nothing and drop their completion uncalled, so a caller that
    // waits for one never hears back. That is enough here, as the tests look at vouchers only.
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion) override {}
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion) override {}
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>,
                          QList<std::shared_ptr<ReceiptPayment>>, PrintCompletion) override
    {
    }
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion) override {}
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion) override {}
    void printZReport(PrintCompletion) override {}
    void readPrinterCounter(int, CounterCompletion) override {}
    void printNonFiscalText(const QString&, PrintCompletion) override {}
    void readPrinterSerialNumber(TextCompletion) override {}
    void reprintReceipt(const QString&, const QString&, PrintCompletion) override {}
    void queryPrinterStatus(TextCompletion) override {}
};

// Voucher printing is the separate IVoucherPrinter interface. FakeSalePrinter does not have it,
// which gives the tests a working printer that cannot print vouchers.
class FakeVoucherPrinter : public FakeSalePrinter, public IVoucherPrinter
{
public:
    // Static, because the instance is made by a factory inside the registry and the test has no
    // pointer to it. init() resets both members before each row.
    static inline bool succeeds = true;
    static inline QStringList printed;

    void printVoucher(std::shared_ptr<EffectVoucher> voucher, PrintCompletion completion) override
    {
        printed << voucher->code;
        // The completion is posted, so it runs after printVoucher() has returned and not from
        // within it. succeeds is read only when the posted call runs, so a test must leave it
        // alone until the save has finished.
        postToMainThread([completion] { completion(succeeds ? PrintResult::Printed : PrintResult::NotPrinted); });
    }
};

// The sale library's cart is not part of this library: the fake builder keeps the rows it
// was given and hands back a token that stands for the cart.
int cartToken = 0;
// Holds on to the rows after the operation has ended, so a test can read the price and code that
// the builder was given. init() empties it.
QList<std::shared_ptr<WSBarcodeInfo>> builtRows;
std::shared_ptr<ShoppingCart> buildCart(std::shared_ptr<WSBarcodeInfo> row)
{
    builtRows << row;
    // The aliasing constructor shares ownership with the row but points at cartToken. The result
    // is a non-null cart pointer that tests may check or pass on but must not dereference, as
    // there is no ShoppingCart behind it.
    return std::shared_ptr<ShoppingCart>(row, reinterpret_cast<ShoppingCart*>(&cartToken));
}

// Keeps a missing number apart from a real 0: the first reads none, the second 0.
QString saleText(const std::optional<qint64>& number)
{
    return number ? QString::number(*number) : QStringLiteral("none");
}

// Collects the console lines of the back office while alive.
struct ConsoleLines
{
    // Static, because Qt takes a plain function pointer as message handler, so the lambda can
    // capture nothing. Two collectors alive at once would share and clear the same list.
    static inline QStringList lines;
    QtMessageHandler previous;
    ConsoleLines()
    {
        lines.clear();
        // While the collector lives, messages of other categories are swallowed: they are neither
        // kept nor passed to the previous handler.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArrayView(context.category) == "brevan.backoffice")
                lines << message;
        });
        // Turns the info level of the category on, so that its lines are not filtered out before
        // they reach the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("brevan.backoffice.info=true"));
    }
    // The destructor puts the earlier handler back, so a test that returns early on a failed check
    // does not leave the collector installed.
    ~ConsoleLines()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
    }
};
}

// QFETCH and addColumn need the enum as a metatype, and the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(SaleCall)

class SaleOperationsTests : public QObject
{
    Q_OBJECT
    using Call = SaleCall;

    // One server serves the whole class. init() points the terminal host at it as well, so back
    // office and terminal requests land in the same list.
    FakeHttpServer server_;

    // Asks for the shared instance each time and does not keep a reference, since replaceShared()
    // can swap it between two calls.
    StateController& state() { return StateController::shared(); }

    // Starts one operation; its completion writes what it received as a line of text.
    void start(Call call, const std::shared_ptr<Outcome<QString>>& done)
    {
        const auto report = done->completion();
        switch (call) {
        case Call::DecodeBarcode:
            // A null result is a valid outcome and is written as null; a result without a code
            // shows none in its place.
            return state().decodeBarcode(DecodeBarcodeRequest::init(QStringLiteral("8001"), std::make_shared<DecodeFilter>()),
                                         [report](std::shared_ptr<DecodeBarcodeResult> result) {
                                             report(result ? QStringLiteral("type %1 code %2")
                                                                 .arg(int(result->resultType))
                                                                 .arg(result->resultCode.value_or("none"))
                                                           : QStringLiteral("null"));
                                         });
        case Call::CalculatePromotions: {
            auto cart = std::make_shared<PromoShoppingCart>();
            cart->storeId = 12;
            // The response is used without a null check: this operation has to deliver one even on
            // failure. Rows -1 would mean that it came without a cart, which differs from the
            // empty cart (rows 0) expected after a failure.
            return state().calculatePromotions(cart, [report](std::shared_ptr<PromoEngineResponse> priced) {
                report(QStringLiteral("code %1 rows %2")
                           .arg(saleText(priced->resultCode))
                           .arg(priced->shoppingCart ? priced->shoppingCart->items.size() : -1));
            });
        }
        case Call::LoadPaymentTypes:
            // The list size is read from the state inside the completion, so the line also proves
            // that the types were stored before the caller was told. Two stored types read "1 2".
            return state().loadPaymentTypes([this, report](bool stored) {
                report(QStringLiteral("%1 %2").arg(stored).arg(state()._paymentType.size()));
            });
        case Call::SaveShoppingCart: {
            auto cart = std::make_shared<PromoShoppingCart>();
            cart->storeId = 12;
            cart->receiptType = QStringLiteral("E");
            // The last part tells whether the state took over the id of the response: kept 1 after
            // a real save, kept 0 when the id was only made up for an unsaved sale.
            return state().saveShoppingCart(cart, [this, report](std::shared_ptr<TransactionResponse> saved) {
                report(QStringLiteral("code %1 number %2 id %3 kept %4")
                           .arg(saved->resultCode)
                           .arg(saved->transactionNumber)
                           .arg(saved->transactionId.isNull() ? "null" : "set")
                           .arg(state().transactionId == std::optional<QUuid>(saved->transactionId)));
            });
        }
        case Call::GetNextTransactionNumber:
            // Starts from 7, so that the "0 1" of a failed call proves a reset to 1 and not a
            // number that was there before.
            state().newTransactionNumber = 7;
            return state().getNextTransactionNumber([this, report](bool obtained) {
                report(QStringLiteral("%1 %2").arg(obtained).arg(state().newTransactionNumber));
            });
        case Call::GetNextProgressive:
            // The apostrophe in the table name is there to exercise the quoting of text in the
            // URL.
            return state().getNextProgressive(QStringLiteral("Store'CreditNote"),
                                              [report](std::optional<qint64> number) { report(saleText(number)); });
        case Call::RequestTerminalPayment:
            // A null result and a refused payment read differently: null means no usable answer,
            // while a refusal shows its message without the word approved. A missing
            // isTransactionOK counts as not approved.
            return state().requestTerminalPayment(20, [report](std::shared_ptr<PTTransactionResult> result) {
                if (!result)
                    return report(QStringLiteral("null"));
                report((result->isTransactionOK == true ? QStringLiteral("approved ") : QString())
                       + result->transactionMessage.value_or("no message"));
            });
        case Call::LoadDiscountCauses:
            // The search text has both an apostrophe and a space, to exercise quoting and
            // percent-encoding together. An empty list would read 0, which keeps it apart from
            // null.
            return state().loadDiscountCauses(
                QStringLiteral("a'b c"), [report](std::optional<QList<std::shared_ptr<DiscountCauses>>> causes) {
                    report(causes ? QString::number(causes->size()) : QStringLiteral("null"));
                });
        }
    }

    // The table of the outcome tests: each call with the path it is answered on.
    static QList<std::tuple<const char*, Call, QByteArray, QByteArray>> calls()
    {
        // The paths carry no query, because the fake server is told what to answer by method and
        // path. The names become the first part of the row names.
        return {
            {"decodeBarcode", Call::DecodeBarcode, "POST", enginePath + "DecodeBarcode/DecodeBarcode"},
            {"calculatePromotions", Call::CalculatePromotions, "POST", enginePath + "ShoppingCartV2"},
            {"loadPaymentTypes", Call::LoadPaymentTypes, "GET", odataPath + "PosPaymentTypes"},
            {"saveShoppingCart", Call::SaveShoppingCart, "POST", enginePath + "Transaction/SaveShoppingCart"},
            {"getNextTransactionNumber", Call::GetNextTransactionNumber, "GET", odataPath + "GetNextTransactionNumber"},
            {"getNextProgressive", Call::GetNextProgressive, "GET", odataPath + "GetNextProgressiveAndIncrement"},
            {"requestTerminalPayment", Call::RequestTerminalPayment, "GET", terminalPath + "WSExchangeAmount"},
            {"loadDiscountCauses", Call::LoadDiscountCauses, "GET", odataPath + "DiscountCauses"},
        };
    }

private Q_SLOTS:
    // When initTestCase() fails Qt Test skips the test functions, so a server that cannot listen
    // gives one clear failure and not a long run of them.
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        UserDefaults::standard().setString(Keys::wsTerminalIp, hostOf(server_));
        UserDefaults::standard().setString(Keys::terminalIp, QStringLiteral("term1"));
        UserDefaults::standard().setString(Keys::terminalPort, QStringLiteral("1024"));
        UserDefaults::standard().setString(Keys::terminalId, QStringLiteral("T1"));
        // A new login is made for each row because lotteryRule() changes the country code on it.
        // The country id 1 turns up again in the discount cause filter.
        auto login = std::make_shared<UserValidationResponse>();
        login->countryId = 1;
        login->countryCode = QStringLiteral("ITA");
        SettingsController::shared().setUserSettings(login);
        // Set again each time, since one row of advanceCartLooksTheProductUp() takes the builder
        // away.
        StateController::setAdvanceCartBuilder(buildCart);
        builtRows.clear();
        FakeVoucherPrinter::printed.clear();
        FakeVoucherPrinter::succeeds = true;
    }

    void cleanup()
    {
        // Waits for the overlay count to fall to 0, so an operation still running is not carried
        // into the next row, and a count that is never released fails here.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
        Clock::setSource(nullptr);
    }

    // Undoes what the class set for the whole process, so that other test classes do not meet its
    // login, store setup, cart builder or printers.
    void cleanupTestCase()
    {
        SettingsController::shared().setUserSettings(nullptr);
        SettingsController::shared().setStoreSetupSettings(nullptr);
        StateController::setAdvanceCartBuilder(nullptr);
        for (PrinterKind kind : {PrinterKind::EpsonFiscal, PrinterKind::EpsonNonFiscal})
            PrinterRegistry::registerPrinter(kind, nullptr);
        // Has to follow the loop: the printer is chosen again once the fake factories are gone.
        SettingsController::shared().setupPrinter();
    }

    void sendsItsRequest_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QJsonObject>("body"); // empty: no body

        // Store 12 and register 3 come from the settings and not from the caller. The three true
        // flags are what a DecodeFilter holds when nothing is set on it.
        QTest::newRow("decodeBarcode")
            << Call::DecodeBarcode << "POST " + enginePath + "DecodeBarcode/DecodeBarcode HTTP/1.1" << "Please wait"
            << QJsonObject{{"Barcode", "8001"},
                           {"StoreId", 12},
                           {"CashRegister", 3},
                           {"Filter",
                            QJsonObject{{"AllowDownloadContactOnProcessFidelity", true},
                                        {"AllowProcessFidelityAfterContact", true},
                                        {"AllowProcessContactAfterFidelity", true}}}};
        // An empty object means that the content of the body is not compared; the test still
        // requires a POST to have one.
        QTest::newRow("calculatePromotions") << Call::CalculatePromotions
                                             << "POST " + enginePath + "ShoppingCartV2 HTTP/1.1" << "Please wait"
                                             << QJsonObject();
        QTest::newRow("loadPaymentTypes") << Call::LoadPaymentTypes << "GET " + odataPath + "PosPaymentTypes HTTP/1.1"
                                          << "Loading..." << QJsonObject();
        QTest::newRow("saveShoppingCart") << Call::SaveShoppingCart
                                          << "POST " + enginePath + "Transaction/SaveShoppingCart HTTP/1.1"
                                          << "Saving..." << QJsonObject();
        QTest::newRow("getNextTransactionNumber")
            << Call::GetNextTransactionNumber
            << "GET " + odataPath + "GetNextTransactionNumber?StoreId=12&CashRegister=3 HTTP/1.1" << "Please wait..."
            << QJsonObject();
        // In OData a quote inside a text literal is written twice, so Store'CreditNote travels as
        // 'Store''CreditNote' and does not end the literal early.
        QTest::newRow("getNextProgressive: quotes of the table name doubled")
            << Call::GetNextProgressive
            << "GET " + odataPath + "GetNextProgressiveAndIncrement?StoreId=12&TableName='Store''CreditNote' HTTP/1.1"
            << "Loading..." << QJsonObject();
        // start() asks for 20. A whole amount keeps one decimal and takes the suffix m of an OData
        // decimal, which gives 20.0m.
        QTest::newRow("requestTerminalPayment: ten as 20.0")
            << Call::RequestTerminalPayment
            << "GET " + terminalPath + "WSExchangeAmount?IpAddress='term1'&Port=1024&TerminalId='T1'&Amount=20.0m HTTP/1.1"
            << "Waiting for payment..." << QJsonObject();
        // The search text a'b c becomes 'a''b%20c': the quote is doubled for OData and the space
        // is encoded for the URL.
        QTest::newRow("loadDiscountCauses: the text inside the filter")
            << Call::LoadDiscountCauses
            << "GET " + odataPath
                   + "DiscountCauses?$filter=IsEnabled%20eq%20true%20and%20DiscountCauseId%20gt%200%20and%20"
                     "CountryId%20eq%201%20and%20substringof('a''b%20c',Name) HTTP/1.1"
            << "Loading..." << QJsonObject();
    }
    void sendsItsRequest()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QString, overlay);
        QFETCH(QJsonObject, body);
        auto done = outcome<QString>();
        start(call, done);
        // Read right after start(), before the event loop has run, so the overlay must already be
        // up when the operation returns to its caller.
        QCOMPARE(ProgressOverlay::current().text(), overlay);
        QVERIFY(server_.waitForRequests(1));
        // Waits for the completion as well, so that the operation is over before the row ends.
        QVERIFY(done->wait());
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        if (!body.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(request.body).object(), body);
        // Checks both directions at once: a POST must carry a body and a GET must not.
        QCOMPARE(request.method == "POST", !request.body.isEmpty());
    }

    void completesWithWhatCameBack_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");

        // An error in the form OData services use, sent under status 500. It is valid JSON, so it
        // tests something else than the HTML body.
        const QByteArray error = R"({"odata.error":{"code":"","message":{"lang":"en-US","value":"boom"}}})";
        // The good reply of each call. The same bodies are sent again under status 503, where they
        // must not count as a success.
        const QMap<Call, QByteArray> success{
            {Call::DecodeBarcode, R"({"ResultType":0,"ResultCode":"NOTFOUND"})"},
            {Call::CalculatePromotions, R"({"ResultCode":0,"ShoppingCart":{"Items":[{"RowNumber":1,"RowType":"S"}]}})"},
            {Call::LoadPaymentTypes, R"({"value":[{"PosPaymentTypeId":1},{"PosPaymentTypeId":2}]})"},
            {Call::SaveShoppingCart,
             R"({"TransactionId":"0f8fad5b-d9cb-469f-a165-70867728950e","TransactionNumber":45,"ResultCode":0})"},
            {Call::GetNextTransactionNumber, R"({"value":45})"},
            {Call::GetNextProgressive, R"({"ResultCode":118,"ResultMessage":""})"},
            {Call::RequestTerminalPayment, R"({"IsTransactionOK":true,"TransactionMessage":"PAGAMENTO OK"})"},
            {Call::LoadDiscountCauses, R"({"value":[{"DiscountCauseId":4,"Name":"Staff"}]})"},
        };
        // What each call receives: on success, on an error object, on a body that is not
        // JSON, without an answer, and on the body of a success under an error status (which
        // is read for its refusal only: never a success, its messages kept).
        const QMap<Call, QStringList> received{
            {Call::DecodeBarcode,
             {"type 0 code NOTFOUND", "null", "null", "null", "null"}},
            {Call::CalculatePromotions,
             {"code 0 rows 1", "code none rows 0", "code none rows 0", "code none rows 0", "code 503 rows 0"}},
            {Call::LoadPaymentTypes, {"1 2", "0 0", "0 0", "0 0", "0 0"}},
            {Call::SaveShoppingCart,
             {"code 0 number 45 id set kept 1", "code -1 number 1 id set kept 0", "code -1 number 1 id set kept 0",
              "code -1 number 1 id set kept 0", "code 503 number 1 id set kept 0"}},
            {Call::GetNextTransactionNumber, {"1 45", "0 1", "0 1", "0 1", "0 1"}},
            {Call::GetNextProgressive, {"118", "none", "none", "none", "none"}},
            {Call::RequestTerminalPayment, {"approved PAGAMENTO OK", "no message", "null", "null", "PAGAMENTO OK"}},
            {Call::LoadDiscountCauses, {"1", "null", "null", "null", "null"}},
        };
        // Eight calls with five replies each make 40 rows, and expected[0] to expected[4] follow
        // the order of the received lists. A new call needs an entry in calls(), in success and in
        // received; without the last, value() gives an empty list and the indexes run past its
        // end.
        for (const auto& [name, call, method, path] : calls()) {
            const QStringList expected = received.value(call);
            QTest::addRow("%s: success", name) << call << method << path << Reply::json(200, success.value(call))
                                               << expected[0];
            // The terminal's result shows that this object was read as a reply without a message:
            // it gives "no message", while a body that is not JSON gives null.
            QTest::addRow("%s: error object", name) << call << method << path << Reply::json(500, error) << expected[1];
            QTest::addRow("%s: not JSON", name) << call << method << path
                                                << Reply::withStatus(200, "<html/>", "text/html") << expected[2];
            // Status 200 alone is not enough: a body that cannot be parsed ends like a lost
            // answer, for instance "code -1 number 1" for a save.
            QTest::addRow("%s: no answer", name) << call << method << path << Reply::closeWithoutAnswer()
                                                 << expected[3];
            // For the terminal, the word approved must vanish although the body says
            // IsTransactionOK true, while the message stays. A save reports 503 as its code and
            // does not take the number 45.
            QTest::addRow("%s: a success's body under status 503", name)
                << call << method << path << Reply::json(503, success.value(call)) << expected[4];
        }
        // The decoder's null is a code it could not be asked about; a refusal below 500 is its answer.
        QTest::newRow("decodeBarcode: an unknown code refused under 404")
            << Call::DecodeBarcode << QByteArray("POST") << enginePath + "DecodeBarcode/DecodeBarcode"
            << Reply::json(404, R"({"ResultCode":"NOTFOUND","ResultMessage":"Codice non trovato"})") << "type 0 code NOTFOUND";
    }
    void completesWithWhatCameBack()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        // The reply has to be in place before start(), since the request may reach the server as
        // soon as the event loop runs.
        server_.on(method, path, reply);
        auto done = outcome<QString>();
        start(call, done);
        // Exactly one overlay must be up at once, before any reply can have been handled.
        QCOMPARE(ProgressOverlay::current().count(), 1);
        QVERIFY(done->wait());
        // A second call of the completion would make the caller handle the same payment or sale
        // twice.
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, received);
        // Let go before the completion runs.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
    }

    // A number handed out and a card charged are asked for with GET. On a kept-alive connection
    // that drops once the request is read, none goes out a second time behind the caller's back:
    // the caller hears of a lost answer.
    void writesGoOutOnceWhenTheirConnectionDrops_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("received");
        // "0 1" means not obtained and the number reset: start() set it to 7 just before.
        QTest::newRow("getNextTransactionNumber") << Call::GetNextTransactionNumber << QByteArray("GET")
                                                  << odataPath + "GetNextTransactionNumber" << "0 1";
        QTest::newRow("getNextProgressive") << Call::GetNextProgressive << QByteArray("GET")
                                            << odataPath + "GetNextProgressiveAndIncrement" << "none";
        QTest::newRow("requestTerminalPayment") << Call::RequestTerminalPayment << QByteArray("GET")
                                                << terminalPath + "WSExchangeAmount" << "null";
        // Saving goes out with POST, but it is held to the same rule, since a second request could
        // record the sale twice.
        QTest::newRow("saveShoppingCart") << Call::SaveShoppingCart << QByteArray("POST")
                                          << enginePath + "Transaction/SaveShoppingCart"
                                          << "code -1 number 1 id set kept 0";
    }
    void writesGoOutOnceWhenTheirConnectionDrops()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, received);
        // Empties the request list, so that first() below is the warm-up read and the count covers
        // this row only.
        server_.clear();
        server_.on("GET", odataPath + "PosPaymentTypes", Reply::json(200, R"({"value":[]})"));
        server_.on(method, path, Reply::closeWithoutAnswer());
        auto read = outcome<QString>();
        // This read opens the connection and leaves it alive for the next request. Without it the
        // call under test would go out on a new connection and the case would not arise.
        start(Call::LoadPaymentTypes, read);
        QVERIFY(read->wait());
        auto done = outcome<QString>();
        start(call, done);
        QVERIFY(done->wait());
        QTest::qWait(200); // a request sent again would reach the server meanwhile
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, received);
        const auto requests = server_.requests();
        // Counts by path, so the warm-up read is left out. A second request to the same path would
        // make the count 2.
        QCOMPARE(std::count_if(requests.cbegin(), requests.cend(), [&path](const auto& r) { return r.path == path; }), 1);
        // Proves that the dropped request really used the connection of the warm-up read;
        // otherwise the row could pass without testing anything.
        QCOMPARE(requests.last().connection, requests.first().connection);
    }

    void unsavedSaleKeepsTheLastTransactionAndGetsAFreshId()
    {
        const QUuid last = QUuid::createUuid();
        state().transactionId = last;
        // Nothing listens on this port, so the save fails without reaching any server.
        useBackOffice(QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        // Set once more after the host was switched, so that the value is in place for the saves
        // whatever the switch did to the state.
        state().transactionId = last;
        QList<QUuid> ids;
        // Two failed saves are needed to show that each gets an id of its own and not one fixed
        // substitute.
        for (int i = 0; i < 2; ++i) {
            auto done = outcome<std::shared_ptr<TransactionResponse>>();
            state().saveShoppingCart(std::make_shared<PromoShoppingCart>(), done->completion());
            QVERIFY(done->wait());
            // Code -1 and number 1 mark a sale that was not saved; the caller still gets a full
            // response and not null.
            QCOMPARE(done->value->resultCode, -1);
            QCOMPARE(done->value->transactionNumber, 1);
            ids << done->value->transactionId;
        }
        QVERIFY(!ids[0].isNull() && ids[0] != ids[1]);
        // The id made up for a failed save goes to the caller only. The state keeps the id of the
        // last sale that was really saved.
        QCOMPARE(state().transactionId, std::optional<QUuid>(last));
        QVERIFY(FakeVoucherPrinter::printed.isEmpty());
    }

    void savedSalePrintsItsVouchersWhereItCan_data()
    {
        QTest::addColumn<QString>("printer"); // "voucher", "failing voucher", "receipt" or "none"
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("console");
        const QString unsupported = QStringLiteral("The current printer does not support voucher printing.");
        // Only V2 is expected: V1 comes with an empty list of ticket lines, so there is nothing to
        // print for it.
        QTest::newRow("fiscal printer") << "voucher" << QStringList{"V2"}
                                        << QStringList{"Voucher printed successfully."};
        QTest::newRow("fiscal printer that fails") << "failing voucher" << QStringList{"V2"}
                                                   << QStringList{"Failed to print voucher."};
        // A printer without voucher support and no printer at all end the same way: nothing is
        // printed and one line goes to the log. The save itself still succeeds.
        QTest::newRow("receipt printer") << "receipt" << QStringList() << QStringList{unsupported};
        QTest::newRow("no printer") << "none" << QStringList() << QStringList{unsupported};
    }
    void savedSalePrintsItsVouchersWhereItCan()
    {
        QFETCH(QString, printer);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, console);
        // Both kinds are registered in every row, and the settings below decide which one
        // setupPrinter() picks: type 0 gives the voucher printer, type 1 the plain one, and the
        // switched-off flag none.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal,
                                         [] { return std::make_shared<FakeVoucherPrinter>(); });
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, [] { return std::make_shared<FakeSalePrinter>(); });
        UserDefaults::standard().setFlag(Keys::enablePrinter, printer != "none");
        UserDefaults::standard().setInteger(Keys::printerType, printer == "receipt" ? 1 : 0);
        // Must come after the registrations and the settings and before the save, as this is where
        // the printer is chosen.
        SettingsController::shared().setupPrinter();
        FakeVoucherPrinter::succeeds = printer != "failing voucher";

        server_.on("POST", enginePath + "Transaction/SaveShoppingCart",
                   Reply::json(200, R"({"TransactionId":"0f8fad5b-d9cb-469f-a165-70867728950e","ResultCode":0,)"
                                    R"("EffectVouchers":[{"Code":"V1","PrintableTicketLines":[]},)"
                                    R"({"Code":"V2","PrintableTicketLines":["BUONO 10 EUR"]}]})"));
        // Made just before the save, so that it catches its log lines and leaves out those of the
        // printer setup.
        ConsoleLines lines;
        auto done = outcome<std::shared_ptr<TransactionResponse>>();
        state().saveShoppingCart(std::make_shared<PromoShoppingCart>(), done->completion());
        // The checks that follow run as soon as the save completes, so by then the voucher must
        // have been printed and its result logged.
        QVERIFY(done->wait());
        QCOMPARE(done->value->resultCode, 0);
        QCOMPARE(state().transactionId,
                 std::optional<QUuid>(QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"))));
        QCOMPARE(FakeVoucherPrinter::printed, printed);
        QStringList voucherLines;
        for (const QString& line : std::as_const(ConsoleLines::lines)) {
            // Leaving out the first letter matches both "Voucher" and "voucher". Other lines of
            // the category are of no interest here.
            if (line.contains(QLatin1String("oucher")))
                voucherLines << line;
        }
        QCOMPARE(voucherLines, console);
    }

    void transactionNumberIsOneUntilAReplyBringsOne()
    {
        // The delay keeps the reply away long enough for the check right after the call to see the
        // number in between.
        server_.on("GET", odataPath + "GetNextTransactionNumber", Reply::json(200, R"({"value":9})").after(std::chrono::milliseconds(100)));
        // 5 differs from both the interim 1 and the final 9, so neither check can pass on the old
        // value.
        state().newTransactionNumber = 5;
        auto done = outcome<bool>();
        state().getNextTransactionNumber(done->completion());
        // The old number must be gone as soon as the request starts, so that nobody uses it again
        // while the answer is on its way.
        QCOMPARE(state().newTransactionNumber, 1);
        QVERIFY(done->wait());
        QVERIFY(done->value);
        QCOMPARE(state().newTransactionNumber, 9);
    }

    // A number is handed out only by a good reply: one that came with an error status, or
    // that is not above 0, is not obtained.
    void numbersComeOnlyFromAGoodReply_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");
        // The body holds a usable 45, so only the status can be the reason to turn it down.
        QTest::newRow("transaction number with an error status")
            << Call::GetNextTransactionNumber << Reply::json(500, R"({"value":45})") << "0 1";
        QTest::newRow("transaction number 0") << Call::GetNextTransactionNumber << Reply::json(200, R"({"value":0})")
                                              << "0 1";
        QTest::newRow("negative transaction number")
            << Call::GetNextTransactionNumber << Reply::json(200, R"({"value":-45})") << "0 1";
        QTest::newRow("progressive with an error status")
            << Call::GetNextProgressive << Reply::json(500, R"({"ResultCode":118})") << "none";
        // In this reply ResultCode is the number itself: 118 is handed out, while 0 and -1 are
        // refused although the status is good.
        QTest::newRow("progressive 0") << Call::GetNextProgressive << Reply::json(200, R"({"ResultCode":0})")
                                       << "none";
        QTest::newRow("negative progressive") << Call::GetNextProgressive << Reply::json(200, R"({"ResultCode":-1})")
                                              << "none";
    }
    void numbersComeOnlyFromAGoodReply()
    {
        QFETCH(Call, call);
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        // start() picks the operation, so the reply must be set on the path which that operation
        // asks for.
        server_.on("GET", odataPath + (call == Call::GetNextProgressive ? "GetNextProgressiveAndIncrement"
                                                                        : "GetNextTransactionNumber"),
                   reply);
        auto done = outcome<QString>();
        start(call, done);
        QVERIFY(done->wait());
        QCOMPARE(done->value, received);
        // A number that was turned down must not be asked for again, since each request may use
        // one up.
        QCOMPARE(server_.requests().size(), 1);
    }

    void numbersAskedWithBadSettingsAreNotSent_data()
    {
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("port");
        // Put into the URL as it stands, this text would add a second CashRegister to the query.
        // It is not a whole number, so the request must not go out.
        QTest::newRow("store id with a parameter") << "12&CashRegister=1" << "1024";
        // Here the text would put another Amount into the query, ahead of the real one.
        QTest::newRow("terminal port with a parameter") << "12" << "1024&Amount=0.01";
    }
    void numbersAskedWithBadSettingsAreNotSent()
    {
        QFETCH(QString, storeId);
        QFETCH(QString, port);
        UserDefaults::standard().setString(Keys::storeId, storeId);
        UserDefaults::standard().setString(Keys::terminalPort, port);
        auto number = outcome<bool>();
        auto payment = outcome<std::shared_ptr<PTTransactionResult>>();
        // Each row spoils one setting, so the operation that reads that setting is the one to
        // start.
        if (storeId != "12")
            state().getNextTransactionNumber(number->completion());
        else
            state().requestTerminalPayment(20, payment->completion());
        // Waits only for the outcome that was started. The other one still holds its initial
        // value, so both can be checked below.
        QVERIFY(storeId != "12" ? number->wait() : payment->wait());
        QVERIFY(!number->value);
        QVERIFY(!payment->value);
        QVERIFY(server_.requests().isEmpty());
    }

    void terminalAmountsAreShortestDecimals_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("twelve and a half") << 12.5 << QByteArray("12.5");
        QTest::newRow("one cent") << 0.01 << QByteArray("0.01");
        QTest::newRow("ten") << 10.0 << QByteArray("10.0");
        // In binary floating point 0.1 + 0.2 is not exactly 0.3. The text is the shortest that
        // reads back as the same double, so no rounding to cents takes place here.
        QTest::newRow("sum of cents") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    }
    void terminalAmountsAreShortestDecimals()
    {
        QFETCH(double, amount);
        QFETCH(QByteArray, written);
        // The quote in the terminal id must be doubled like any other OData text: T'1 travels as
        // 'T''1'.
        UserDefaults::standard().setString(Keys::terminalId, QStringLiteral("T'1"));
        auto done = outcome<std::shared_ptr<PTTransactionResult>>();
        state().requestTerminalPayment(amount, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(server_.requests().first().target,
                 terminalPath + "WSExchangeAmount?IpAddress='term1'&Port=1024&TerminalId='T''1'&Amount=" + written + "m");
    }

    // Neither value has a decimal form that could stand in the query, so the payment ends with
    // null before anything is sent.
    void terminalAmountsThatAreNotFiniteAreNotSent_data()
    {
        QTest::addColumn<double>("amount");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void terminalAmountsThatAreNotFiniteAreNotSent()
    {
        QFETCH(double, amount);
        auto done = outcome<std::shared_ptr<PTTransactionResult>>();
        state().requestTerminalPayment(amount, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QVERIFY(!done->value);
        QVERIFY(server_.requests().isEmpty());
    }

    void terminalWithoutServiceHostGivesNull()
    {
        // Without a saved host the terminal URL would have an empty host part, as RunStateTests
        // shows. The operation must notice this itself and still complete, once and with null.
        UserDefaults::standard().remove(Keys::wsTerminalIp);
        auto done = outcome<std::shared_ptr<PTTransactionResult>>();
        state().requestTerminalPayment(20, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QVERIFY(!done->value);
        QVERIFY(server_.requests().isEmpty());
    }

    // Leaving out the text drops the substringof part altogether; an empty text inside it is not
    // sent. The enabled, id and country conditions stay.
    void discountCausesWithoutTextAskForTheCountryOnly()
    {
        auto done = outcome<std::optional<QList<std::shared_ptr<DiscountCauses>>>>();
        state().loadDiscountCauses(std::nullopt, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(server_.requests().first().target,
                 odataPath
                     + "DiscountCauses?$filter=IsEnabled%20eq%20true%20and%20DiscountCauseId%20gt%200%20and%20CountryId%20eq%201");
    }

    void advanceCartUsesTheKnownProductOfThisStore()
    {
        auto known = std::make_shared<WSBarcodeInfo>();
        known->Code = QStringLiteral("CPRMLT");
        // The product is for store 12, the store init() sets, so it may be used without asking the
        // server.
        known->StoreId = 12;
        // A price other than the requested 150 makes it visible if the known product itself is
        // changed.
        known->SalePrice = 1;
        state()._multiUseAdvanceProduct = known;
        auto done = outcome<std::shared_ptr<ShoppingCart>>();
        state().makeMultiUseAdvanceCart(150, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QVERIFY(done->value);
        QCOMPARE(builtRows.size(), 1);
        QCOMPARE(builtRows.first()->SalePrice, 150.0);
        QCOMPARE(builtRows.first()->Code, QStringLiteral("CPRMLT"));
        // The builder got a copy with the price 150. Writing the price into the known product
        // would carry it over to the next advance.
        QCOMPARE(known->SalePrice, 1.0);
        QVERIFY(server_.requests().isEmpty());
    }

    void advanceCartLooksTheProductUp_data()
    {
        QTest::addColumn<qint64>("knownStore"); // 0: none known
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("withBuilder");
        QTest::addColumn<bool>("cart");
        QTest::addColumn<QString>("stored"); // code of _multiUseAdvanceProduct afterwards
        const Reply found = Reply::json(200, R"({"value":[{"Code":"CPRMLT","StoreId":12,"SalePrice":0}]})");
        QTest::newRow("first advance") << qint64(0) << found << true << true << "CPRMLT";
        // A product known for store 7 does not fit store 12, so it is looked up again.
        QTest::newRow("product of another store") << qint64(7) << found << true << true << "CPRMLT";
        QTest::newRow("no such product") << qint64(0) << Reply::json(200, R"({"value":[]})") << true << false << "";
        QTest::newRow("no answer") << qint64(0) << Reply::closeWithoutAnswer() << true << false << "";
        // The product found is stored even though no cart can be built, and the completion still
        // gets its null.
        QTest::newRow("no cart builder") << qint64(0) << found << false << false << "CPRMLT";
    }
    void advanceCartLooksTheProductUp()
    {
        QFETCH(qint64, knownStore);
        QFETCH(Reply, reply);
        QFETCH(bool, withBuilder);
        QFETCH(bool, cart);
        QFETCH(QString, stored);
        if (knownStore != 0) {
            auto known = std::make_shared<WSBarcodeInfo>();
            known->Code = QStringLiteral("CPRMLT");
            known->StoreId = knownStore;
            state()._multiUseAdvanceProduct = known;
        }
        if (!withBuilder)
            StateController::setAdvanceCartBuilder(nullptr);
        server_.on("GET", odataPath + "WSBarcodeInfo", reply);
        auto done = outcome<std::shared_ptr<ShoppingCart>>();
        state().makeMultiUseAdvanceCart(80, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(bool(done->value), cart);
        // The lookup uses the current store and the fixed code, whichever product was known
        // before.
        QCOMPARE(server_.requests().first().target,
                 odataPath + "WSBarcodeInfo?$filter=StoreId%20eq%2012%20and%20Barcode%20eq%20'CPRMLT'");
        if (stored.isEmpty())
            QVERIFY(!state()._multiUseAdvanceProduct || knownStore != 0);
        else
            QCOMPARE(state()._multiUseAdvanceProduct->Code, stored);
        // The stored product keeps the price 0 of the reply while the builder gets 80, so the
        // price was set on a copy here too.
        if (cart) {
            QCOMPARE(builtRows.first()->SalePrice, 80.0);
            QCOMPARE(state()._multiUseAdvanceProduct->SalePrice, 0.0);
            // The two must be separate objects, so that a change to one cannot show up in the
            // other.
            QVERIFY(state()._multiUseAdvanceProduct != state()._barcodeInfo);
        }
    }

    void lotteryRule_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("firmware"); // null: not known
        QTest::addColumn<QString>("startingFirmware");
        QTest::addColumn<int>("startsInMinutes"); // INT_MIN: no starting date
        QTest::addColumn<bool>("enabled");
        // The parts are compared as numbers: 10 is above 9, although as text "5.10" would sort
        // before "5.9".
        QTest::newRow("firmware 5.10 after 5.9") << "ITA" << "5.10" << "5.9" << -60 << true;
        // An unknown firmware does not hold the lottery back; only a version known to be older
        // does.
        QTest::newRow("firmware not known") << "ITA" << QString() << "5.9" << -60 << true;
        QTest::newRow("same firmware") << "ITA" << "5.9" << "5.9" << -60 << true;
        // The versions may differ in length: 5.8.1 is already below 5.9 at the second part, so the
        // third does not matter.
        QTest::newRow("older firmware") << "ITA" << "5.8.1" << "5.9" << -60 << false;
        QTest::newRow("5.9 before 5.10") << "ITA" << "5.9" << "5.10" << -60 << false;
        QTest::newRow("another country") << "FRA" << "5.10" << "5.9" << -60 << false;
        // Without a starting date the lottery stays off, even with the right country and firmware.
        QTest::newRow("no starting date") << "ITA" << "5.10" << "5.9" << INT_MIN << false;
        QTest::newRow("starting in an hour") << "ITA" << "5.10" << "5.9" << 60 << false;
        // The start is inclusive: a date equal to the current time already counts.
        QTest::newRow("starting this instant") << "ITA" << "5.10" << "5.9" << 0 << true;
    }
    void lotteryRule()
    {
        QFETCH(QString, country);
        QFETCH(QString, firmware);
        QFETCH(QString, startingFirmware);
        QFETCH(int, startsInMinutes);
        QFETCH(bool, enabled);
        // A fixed time in UTC keeps the rows exact; with the real clock, the row that starts this
        // instant could not be tested.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-05T10:00:00Z"), Qt::ISODate);
        Clock::setSource([now] { return now; });
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->lotteryStartingFirmwareVersion = startingFirmware;
        // The date is given in another time zone, so only a comparison of instants is right. In
        // the row with 0 minutes it shows 11:00 in Rome against 10:00 UTC, which is the same
        // moment; comparing the clock faces would call it an hour away.
        if (startsInMinutes != INT_MIN)
            setup->lotteryStartingDate = now.addSecs(startsInMinutes * 60).toTimeZone(QTimeZone("Europe/Rome"));
        SettingsController::shared().setStoreSetupSettings(setup);
        // Changes the login made by init(), so the country lasts for this row only.
        SettingsController::shared().userSettings()->countryCode = country;
        // A null column becomes an unset optional and not an empty version text, so the row tests
        // a firmware that is not known.
        state().firmwareVersion = firmware.isNull() ? std::nullopt : std::optional<QString>(firmware);
        QCOMPARE(state().isLotteryEnabled(), enabled);
    }
};

BREVAN_TEST(SaleOperationsTests)
#include "SaleOperationsTests.moc"
