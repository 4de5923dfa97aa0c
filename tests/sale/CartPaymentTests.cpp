// The pay button: the checks of the cart before payment, as a table of carts, stores, customers
// and back-office answers with what the user sees and which payment screens open; then what the
// payment screens are given for a sale, a total of zero and a refund.
#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

#include "platform/Analytics.h"
#include "platform/UserDefaults.h"
#include "records/PaymentServiceRecords.h"
#include "records/VoucherRecords.h"

using namespace cart_testing;

namespace {

// How the sale's customer is set up.
enum class Customer { None, Person, Company, CompanyWithoutDestination, KindUnknown, WithoutInvoiceData };

// Builds one of six customers. None gives a null pointer, WithoutInvoiceData stops after id and
// name, and the remaining kinds share one full address and differ in IsLegalPerson and
// EIDestinationCode. Changing a shared value here therefore changes the invoice rows and the
// health insurance rows together.
std::shared_ptr<Contact> customer(Customer kind)
{
    if (kind == Customer::None)
        return nullptr;
    auto contact = std::make_shared<Contact>();
    contact->ContactId = QStringLiteral("C-1");
    contact->FirstName = QStringLiteral("Anna");
    contact->LastName = QStringLiteral("Neri");
    if (kind == Customer::WithoutInvoiceData)
        return contact;
    // IsLegalPerson has three states: empty for KindUnknown, true for both company kinds, false
    // for Person. The empty state has its own row in the table, because the cart must treat it
    // like a person and not like a company.
    contact->IsLegalPerson = kind == Customer::KindUnknown ? std::nullopt
                                                            : std::optional<bool>(kind == Customer::Company
                                                                                  || kind == Customer::CompanyWithoutDestination);
    contact->VatCode = QStringLiteral("01234567890");
    contact->StreetName = QStringLiteral("Via Roma");
    contact->StreetNumber = QStringLiteral("12");
    contact->PostalCode = QStringLiteral("00100");
    contact->RegionCode = QStringLiteral("RM");
    contact->City = QStringLiteral("Roma");
    contact->CountryId = 1;
    // CompanyWithoutDestination passes here without a code, which makes it differ from Company in
    // this one field. The invoice row that expects the destination code warning depends on that.
    if (kind == Customer::Company)
        contact->EIDestinationCode = QStringLiteral("ABC1234");
    return contact;
}

// Expected for several different failures: voucher generators that cannot be read, a missing cash
// payment type, and an engine that cannot reprice the sale.
const QString noConnection = QStringLiteral("Check your internet settings and try again");

// One press of the pay button: the sale, the store, the back office, the user's answers, and
// what must come of it.
struct PayCase
{
    // The defaults describe a sale that goes straight through: one row of quantity 1 and an
    // ordinary store. A table row names just what differs from that. Designated initialisers must
    // follow the order of declaration, so moving a field here breaks the rows that set it together
    // with its neighbours.
    QList<double> quantities{1};
    bool fiscalExpense = false;
    // A discount spread over the rows (12 on the first).
    bool distributedDiscount = false;
    // The total as the engine gave it, when not the rows' sum.
    std::optional<double> total{};
    // The default is no customer, which is why the plain sale also shows that a customer is
    // optional when neither the store nor the document type demands one.
    Customer contact = Customer::None;
    QString fiscalCode{};
    // The default answer accepts the fiscal code. It matters only to rows where the cart asks for
    // validation, so the other rows leave it alone.
    Reply validation = Reply::json(200, R"({"value":true})");
    qint64 documentType = 0;
    bool contactRequired = false;
    QString company = QStringLiteral("DEFAULT");
    Reply generators = Reply::json(200, R"({"value":[]})");
    // The first row's product is a gift card of the generators' style 900.
    bool giftCardRow = false;
    // The engine's answer when the sale is repriced at payment (then not priced before).
    std::optional<Reply> engine{};
    // False empties the shared list of payment types before the press, which takes away the type
    // that refunds and zero totals are paid with.
    bool cash = true;
    // The buttons tapped, one per alert, in order.
    QStringList taps{};

    // Compared as a complete, ordered list, so an empty list states that no alert may appear, and
    // an unexpected extra alert fails the row.
    QStringList messages{};
    // Names from the bottom of the stack to the top, without the cart itself. An empty list means
    // the press must leave the user on the cart.
    QStringList screens{};
    TicketType ticket = TicketType::Receipt;
    // Empty when the question was not put or the code was not accepted, true after Yes and false
    // after No. An empty value and false are different results and must not be merged.
    std::optional<bool> healthInsurance{};
};

const QString fiscalCode = QStringLiteral("RSSMRA80A01H501U");
// The order is that of the navigation stack: the summary lies directly above the cart and the
// entry screen covers it.
const QStringList bothScreens{QStringLiteral("paymentViewController"), QStringLiteral("newPaymentViewController")};
const QStringList summaryOnly{QStringLiteral("paymentViewController")};

}

// Lets Qt Test carry a PayCase through addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(PayCase)

class CartPaymentTests : public CartScreenTestBase
{
    Q_OBJECT

    std::shared_ptr<PaymentType> cashType()
    {
        // The code CASH is what the payment made for a refund or a zero total is later compared
        // with, so it has to match the expectation in that test.
        auto cash = std::make_shared<PaymentType>();
        cash->Code = QStringLiteral("CASH");
        cash->Name = QStringLiteral("Cash");
        return cash;
    }

    void setStore(const QString& company, bool contactRequired)
    {
        // A new setup object replaces the previous one whole, so a case starts with the two values
        // given here and nothing left from an earlier store.
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->clientName = company;
        setup->posSalesContactRequired = contactRequired;
        SettingsController::shared().setStoreSetupSettings(setup);
    }

    // Rows of price 10 and the given quantities, priced by the engine.
    void fillRows(const QList<double>& quantities)
    {
        // The name is built from the row count before the row is added: quantities 1 and -1 give
        // R0 with one piece sold and R1 with one piece returned, both at price 10.
        for (double pieces : quantities)
            sale()->addItem(product(QStringLiteral("R%1").arg(sale()->cartItems.size()), 10, pieces));
        // The rows are already in the sale with their quantities, so no further product is handed
        // over. Values that a test wants to force, such as the total, must be set after this call.
        fillCart({});
    }

    QStringList screensAboveCart() const
    {
        QStringList names;
        const QList<ViewController*> stack = navigation_->viewControllers();
        // Starts at 1 because index 0 is the cart, the root of the stack. With the cart alone the
        // loop does not run and the list stays empty.
        for (qsizetype i = 1; i < stack.size(); ++i)
            names << stack.at(i)->objectName();
        return names;
    }

    // Searches the stack from the bottom for the object name. It returns null when the screen is
    // not open or is not a StubScreen, so callers compare screensAboveCart() first and then use
    // the pointer.
    StubScreen* screen(const QString& identifier) const
    {
        for (ViewController* shown : navigation_->viewControllers()) {
            if (shown->objectName() == identifier)
                return qobject_cast<StubScreen*>(shown);
        }
        return nullptr;
    }

    void pay()
    {
        // QVERIFY leaves the function it stands in, here pay() and not the test that called it. A
        // failed click is recorded as a failure, but the caller still runs on to its own
        // comparisons.
        QVERIFY(clickButton(cart_, QStringLiteral("buttonPayment")));
        settle();
    }

private Q_SLOTS:
    // Runs once before the first test, while init() and cleanup() surround every data row. The
    // screens registered here must be known before a press can open them.
    void initTestCase() { registerCartScreens(); }
    void init()
    {
        // The order in init() matters: the back office and its answers come first, because showing
        // the cart already sends requests.
        setUpBackOffice();
        // No voucher generators unless a case says otherwise.
        server_->on("GET", odataPath + "VoucherGenerators", Reply::json(200, R"({"value":[]})"));
        // The cart reads the payment types as it appears: cash among them.
        server_->on("GET", odataPath + "PosPaymentTypes", Reply::json(200, R"({"value":[{"Code":"CASH","Name":"Cash"}]})"));
        // The fiscal code lives in shared state and not in the sale, so a code left by one row
        // would turn the next row without a code into one with a code.
        StateController::shared().contactFiscalCodeForTransaction.reset();
        UserDefaults::standard().setInteger(SettingsController::Keys::fiscalDocumentType, 0);
        showCart();
        // Waits until the cart has asked for the payment types, then lets the reply be handled.
        // Without this a late reply could replace the list set just below and bring cash back into
        // a case that removed it.
        QTRY_VERIFY(requestsTo(odataPath + "PosPaymentTypes") >= 1);
        settle();
        // From here on the list holds exactly one known type, whatever the cart made of the reply.
        StateController::shared()._paymentType = {cashType()};
    }
    void cleanup()
    {
        tearDownCart();
        // Just one test installs this display. Removing it here and not at the end of that test
        // also covers the run where a failed comparison leaves the test early.
        removeRecordingDisplay();
        // The payment types, the fiscal code and the document type outlive the cart screen, so
        // they are put back here for whatever test runs next in the same process.
        StateController::shared()._paymentType.clear();
        StateController::shared().contactFiscalCodeForTransaction.reset();
        UserDefaults::standard().setInteger(SettingsController::Keys::fiscalDocumentType, 0);
    }

    // ---- The checks before payment ------------------------------------------------------------

    void thePayButtonChecksTheSaleBeforeThePaymentScreens_data()
    {
        QTest::addColumn<PayCase>("scenario");
        // Three texts for three situations: no code and no customer, a code that could not be
        // confirmed, and a confirmed code. The first two can be passed with "Continue anyway" and
        // leave the insurance choice empty; the third records Yes or No.
        const QString hiNoContact = QStringLiteral(
            "No customer and no fiscal code are set for this sale: the receipt cannot be sent to the Health Insurance.");
        const QString hiInvalid = QStringLiteral(
            "The fiscal code of this sale could not be validated: the receipt cannot be sent to the Health Insurance.");
        const QString hiQuestion = QStringLiteral("Do you want to send the receipt to Health Insurance?");

        QTest::newRow("a plain sale opens both payment screens") << PayCase{.screens = bothScreens};
        // A row of 10 with a discount of 12 comes to -2. The discount is what selects this
        // message: a negative total on a sold row without it gets the text about sold items
        // instead.
        QTest::newRow("a discount below zero is refused")
            << PayCase{.quantities = {1}, .distributedDiscount = true, .total = -2,
                       .messages = {"The purchase amount can not be negative."}};
        // Health insurance, by fiscal code and customer.
        QTest::newRow("fiscal expense, valid fiscal code, Yes")
            << PayCase{.fiscalExpense = true, .contact = Customer::Person, .fiscalCode = fiscalCode, .taps = {"Yes"},
                       .messages = {hiQuestion}, .screens = bothScreens, .healthInsurance = true};
        // No does not stop the payment. Both screens open as after Yes, and the refusal is kept as
        // false, not as an empty value.
        QTest::newRow("fiscal expense, valid fiscal code, No")
            << PayCase{.fiscalExpense = true, .fiscalCode = fiscalCode, .taps = {"No"},
                       .messages = {hiQuestion}, .screens = bothScreens, .healthInsurance = false};
        QTest::newRow("fiscal expense, customer of unknown kind: asked as a person")
            << PayCase{.fiscalExpense = true, .contact = Customer::KindUnknown, .fiscalCode = fiscalCode,
                       .taps = {"Yes"}, .messages = {hiQuestion}, .screens = bothScreens, .healthInsurance = true};
        // The fiscal code is valid here, so it is the customer being a company that suppresses the
        // question. The insurance choice must stay empty.
        QTest::newRow("fiscal expense, a company: nothing asked")
            << PayCase{.fiscalExpense = true, .contact = Customer::Company, .fiscalCode = fiscalCode,
                       .screens = bothScreens};
        QTest::newRow("fiscal expense, code refused, Continue anyway")
            << PayCase{.fiscalExpense = true, .fiscalCode = fiscalCode, .validation = Reply::json(200, R"({"value":false})"),
                       .taps = {"Continue anyway"}, .messages = {hiInvalid}, .screens = bothScreens};
        // A server error counts like a refused code: the user gets the same warning and decides.
        // Cancel keeps the cart on top, while the previous row shows the other button.
        QTest::newRow("fiscal expense, validation HTTP 500, Cancel")
            << PayCase{.fiscalExpense = true, .fiscalCode = fiscalCode,
                       .validation = Reply::withStatus(500, "down", "text/plain"), .taps = {"Cancel"},
                       .messages = {hiInvalid}};
        QTest::newRow("fiscal expense, validation not answered")
            << PayCase{.fiscalExpense = true, .fiscalCode = fiscalCode, .validation = Reply::closeWithoutAnswer(),
                       .taps = {"Continue anyway"}, .messages = {hiInvalid}, .screens = bothScreens};
        // The status is 200 but the body is not JSON. It must end in the warning and not be taken
        // for an accepted code.
        QTest::newRow("fiscal expense, validation with a bad body")
            << PayCase{.fiscalExpense = true, .fiscalCode = fiscalCode, .validation = Reply::json(200, "<html/>"),
                       .taps = {"Cancel"}, .messages = {hiInvalid}};
        // A customer without a fiscal code passes silently, whereas the next row, with neither of
        // them, is warned.
        QTest::newRow("fiscal expense, no fiscal code, a customer: nothing asked")
            << PayCase{.fiscalExpense = true, .contact = Customer::Person, .screens = bothScreens};
        QTest::newRow("fiscal expense, no fiscal code, no customer")
            << PayCase{.fiscalExpense = true, .taps = {"Continue anyway"}, .messages = {hiNoContact},
                       .screens = bothScreens};
        // The invoice customer.
        QTest::newRow("invoice without a customer")
            << PayCase{.documentType = 1, .messages = {"Please select a contact."}};
        // This customer has an id and a name but no address or VAT code. The message offers no way
        // on, unlike the missing destination code further down, which the user may accept.
        QTest::newRow("invoice, customer without invoice data")
            << PayCase{.contact = Customer::WithoutInvoiceData, .documentType = 1,
                       .messages = {"The selected contact is missing info required for invoicing.\nPlease edit it."}};
        QTest::newRow("invoice, a person") << PayCase{.contact = Customer::Person, .documentType = 1, .screens = bothScreens};
        QTest::newRow("invoice, a company with its destination code")
            << PayCase{.contact = Customer::Company, .documentType = 1, .screens = bothScreens};
        QTest::newRow("invoice, a company without destination code, Continue anyway")
            << PayCase{.contact = Customer::CompanyWithoutDestination, .documentType = 1, .taps = {"Continue anyway"},
                       .messages = {"The company has no destination code for electronic invoices."}, .screens = bothScreens};
        // The same sale without a customer is refused under document type 1, so this row fixes
        // that the customer check belongs to that type and not to every type above 0.
        QTest::newRow("document type 2 checks no customer") << PayCase{.documentType = 2, .screens = bothScreens};
        // Gift cards, customer required, mixed rows.
        QTest::newRow("voucher generators HTTP 500")
            << PayCase{.generators = Reply::withStatus(500, "down", "text/plain"), .messages = {noConnection}};
        QTest::newRow("voucher generators not answered")
            << PayCase{.generators = Reply::closeWithoutAnswer(), .messages = {noConnection}};
        // An unreadable list must stop the payment. Treating it as an empty list would open both
        // screens and skip the gift card check.
        QTest::newRow("voucher generators with a bad body")
            << PayCase{.generators = Reply::json(200, "<html/>"), .messages = {noConnection}};
        // The first row gets style 900, the style of the generator in the reply, and the second
        // row does not. That makes one gift card next to one ordinary product, which is the
        // refused mix.
        QTest::newRow("a gift card sold with goods")
            << PayCase{.quantities = {1, 1},
                       .generators = Reply::json(200, R"({"value":[{"VoucherGeneratorId":1,"Code":"G","StyleId":900}]})"),
                       .giftCardRow = true,
                       .messages = {"Gift cards cannot be sold together with other products. Sell them in a separate sale."}};
        QTest::newRow("a customer is required") << PayCase{.contactRequired = true,
                                                           .messages = {"Add a customer to the sale to use this payment type."}};
        QTest::newRow("mixed rows") << PayCase{.quantities = {1, -1},
                                               .messages = {"Sold and returned items cannot be in the same sale."}};
        // Both rules are broken at once, and one message is expected. This fixes the order of the
        // checks: the required customer comes before the mix of sold and returned rows.
        QTest::newRow("mixed rows, a customer required: that first")
            << PayCase{.quantities = {1, -1}, .contactRequired = true,
                       .messages = {"Add a customer to the sale to use this payment type."}};
        // Refunds and totals.
        QTest::newRow("a negative total with a sold row")
            << PayCase{.total = -5,
                       .messages = {"The total is negative but the sale contains sold items: the receipt cannot be issued."}};
        // One piece returned at 10 gives -10, which leads to the question. The company is written
        // in lower case here and in capitals in the defaults, and a refund must pass with both
        // spellings.
        QTest::newRow("a returned row, credit note Yes")
            << PayCase{.quantities = {-1}, .company = "default", .taps = {"Yes"},
                       .messages = {"The total is negative. Do you want to issue a credit note and refund the customer in cash?"},
                       .screens = summaryOnly, .ticket = TicketType::Refund};
        // No ends the attempt: no screen opens, and the ticket type expected afterwards is the
        // default Receipt, not Refund.
        QTest::newRow("a returned row, credit note No")
            << PayCase{.quantities = {-1}, .taps = {"No"},
                       .messages = {"The total is negative. Do you want to issue a credit note and refund the customer in cash?"}};
        // The user is asked first and the store is checked after Yes, hence two messages for one
        // tap. The second alert is left open, as nothing is expected after it.
        QTest::newRow("a returned row in a store without refunds")
            << PayCase{.quantities = {-1}, .company = "VINTOR!", .taps = {"Yes"},
                       .messages = {"The total is negative. Do you want to issue a credit note and refund the customer in cash?",
                                    "Refunds are not allowed for this store."}};
        // The user has agreed to the refund, yet without a cash type it cannot be paid. The cart
        // must then show Receipt, so that the abandoned refund does not mark the next attempt.
        QTest::newRow("a refund without a cash payment type")
            << PayCase{.quantities = {-1}, .cash = false, .taps = {"Yes"},
                       .messages = {"The total is negative. Do you want to issue a credit note and refund the customer in cash?",
                                    noConnection},
                       .ticket = TicketType::Receipt};
        QTest::newRow("a total of zero: the summary alone")
            << PayCase{.total = 0.0, .screens = summaryOnly};
        // A zero total is also settled with a cash payment, of amount 0, so it depends on the cash
        // type just as a refund does.
        QTest::newRow("a total of zero without a cash payment type")
            << PayCase{.total = 0.0, .cash = false, .messages = {noConnection}};
        QTest::newRow("the engine cannot price the sale")
            << PayCase{.engine = Reply::withStatus(500, "down", "text/plain"), .messages = {noConnection}};
    }
    // Prepares the store and the server, fills and prices the rows, and only then forces the
    // special values of the case. After the press it answers the alerts in turn and compares the
    // alerts, the screens, the ticket type and the insurance choice.
    void thePayButtonChecksTheSaleBeforeThePaymentScreens()
    {
        QFETCH(PayCase, scenario);
        const PayCase& pay = scenario;
        setStore(pay.company, pay.contactRequired);
        if (!pay.cash)
            StateController::shared()._paymentType.clear();
        UserDefaults::standard().setInteger(SettingsController::Keys::fiscalDocumentType, pay.documentType);
        // Matches on the end of the path. The handler holds its own copy of the reply, so it does
        // not depend on the fetched case staying alive.
        server_->onRequest([](const FakeHttpServer::Request& request) { return request.path.endsWith("ValidateFiscalCodeCheckDigit"); },
                           [validation = pay.validation](const FakeHttpServer::Request&) { return validation; });
        // Replaces the empty list set in init(). The cart asks for the generators when the button
        // is pressed, so setting the reply at this point is early enough.
        server_->on("GET", odataPath + "VoucherGenerators", pay.generators);

        fillRows(pay.quantities);
        // Marks the first row alone. With a second row in the case, that row stays an ordinary
        // product.
        if (pay.giftCardRow)
            sale()->cartItems.first()->barcodeInfo->StyleId = 900;
        if (pay.fiscalExpense)
            sale()->cartItems.first()->fiscalExpenseTypeId = 1;
        if (pay.distributedDiscount)
            sale()->cartItems.first()->DistributedDiscount = 12;
        // Has to follow fillRows(), because pricing sets the total and would overwrite a value
        // forced earlier.
        if (pay.total)
            sale()->netValue = *pay.total;
        if (pay.engine) {
            // The failing reply is installed after the rows were priced normally. Clearing
            // isRecalculated then makes the press price the sale again and meet the failure;
            // without that the sale would count as priced.
            server_->on("POST", enginePathV2, *pay.engine);
            sale()->isRecalculated = false;
        }
        sale()->contact = customer(pay.contact);
        // An empty string in the case means that the shared value stays unset, as init() left it,
        // and not that it holds an empty code.
        if (!pay.fiscalCode.isEmpty())
            StateController::shared().contactFiscalCodeForTransaction = pay.fiscalCode;

        // The local variable pay hides the method of the same name, so the call needs this->.
        this->pay();
        // Settles after every tap, since an answer can lead to another request or another alert,
        // which must be there before the next tap or the comparisons. A tap with no matching
        // button fails the row.
        for (const QString& tap : pay.taps) {
            QVERIFY(alerts().tap(tap));
            settle();
        }
        QCOMPARE(alertMessages(), pay.messages);
        QCOMPARE(screensAboveCart(), pay.screens);
        QCOMPARE(cart_->ticketType, pay.ticket);
        QCOMPARE(sale()->allowSendToHealthInsurance, pay.healthInsurance);
        // Holds for refusals and failures as well as for opened screens. A flag left set would
        // make the cart treat later presses as repeats of one still running.
        QVERIFY(!cart_->isOpeningPayment);
    }
    // ---- What the payment screens are given ------------------------------------------------------

    void aSaleOpensTheSummaryUnderTheEntryScreenWithTheRoundedTotal()
    {
        const auto display = installRecordingDisplay();
        sale()->contact = customer(Customer::Person);
        fillRows({1, 2});
        // The rows add up to 10 + 20 = 30. The total is forced to 30.005 after pricing, so the
        // 30.01 expected below can come only from rounding to cents.
        sale()->netValue = 30.005; // the engine's total, to the third decimal
        pay();
        QCOMPARE(screensAboveCart(), bothScreens);
        StubScreen* summary = screen(QStringLiteral("paymentViewController"));
        StubScreen* entry = screen(QStringLiteral("newPaymentViewController"));
        QCOMPARE(summary->property("totalValueToPay").toDouble(), 30.01);
        // The delegates form a chain: the summary reports to the cart, and the entry screen
        // reports to the summary, not to the cart.
        QCOMPARE(summary->delegateObject(), cart_.data());
        QCOMPARE(summary->property("ticketType").toInt(), int(TicketType::Receipt));
        QCOMPARE(summary->property("receiptType").toInt(), int(ReceiptType::ShoppingCart));
        QCOMPARE(entry->delegateObject(), summary);
        QCOMPARE(entry->property("remainingValueToPay").toDouble(), 30.01);
        QCOMPARE(entry->property("ticketType").toInt(), int(TicketType::Receipt));
        QCOMPARE(entry->property("contactId").toString(), QStringLiteral("C-1"));
        // The last thing shown is a list of texts, the label first and the amount last.
        QCOMPARE(display->shown.last().first(), QStringLiteral("TOTAL"));
        // Checks the amount only as far as the first decimal, so 30.00 and 30.01 both pass here.
        // The exact cents are checked on the two screens above.
        QVERIFY(display->shown.last().last().startsWith(QLatin1String("EUR 30.0")));
    }

    void aTotalOfZeroAndARefundArePaidInCashOnTheSummaryAlone_data()
    {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<double>("total");
        QTest::addColumn<TicketType>("ticket");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("event");
        QTest::newRow("zero") << QList<double>{1} << 0.0 << TicketType::Receipt << 0.0 << "Payment selected: Cash - 0.00";
        QTest::newRow("0.004 rounds to zero") << QList<double>{1} << 0.004 << TicketType::Receipt << 0.0
                                              << "Payment selected: Cash - 0.00";
        // The total is rounded before its sign is looked at: -0.004 becomes 0, so a returned row
        // ends as a receipt without a credit note question. The text must read 0.00, with no minus
        // sign.
        QTest::newRow("-0.004 rounds to zero") << QList<double>{-1} << -0.004 << TicketType::Receipt << 0.0
                                               << "Payment selected: Cash - 0.00";
        // -10.005 rounds to -10.01 and is paid out as the positive amount 10.01. It is the ticket
        // type that carries the direction, not the sign of the payment.
        QTest::newRow("a refund, halves away from zero") << QList<double>{-1} << -10.005 << TicketType::Refund << 10.01
                                                         << "Payment selected: Cash - 10.01";
    }
    void aTotalOfZeroAndARefundArePaidInCashOnTheSummaryAlone()
    {
        QFETCH(QList<double>, quantities);
        QFETCH(double, total);
        QFETCH(TicketType, ticket);
        QFETCH(double, amount);
        QFETCH(QString, event);
        // Declared before the sink, which writes into this list by reference.
        QList<QPair<QString, Analytics::Parameters>> events;
        Analytics::setSink([&events](const QString& name, const Analytics::Parameters& parameters) {
            events.append({name, parameters});
        });
        setStore(QStringLiteral("DEFAULT"), false);
        fillRows(quantities);
        sale()->netValue = total;
        pay();
        // A refund waits for the user's agreement, while the rows that round to zero must reach
        // the summary without a tap.
        if (ticket == TicketType::Refund)
            QVERIFY(alerts().tap(QStringLiteral("Yes")));
        settle();
        // The sink refers to a local list, and a failed comparison below would leave the function
        // at once, so it is detached before they start.
        Analytics::setSink(nullptr);
        QCOMPARE(screensAboveCart(), summaryOnly);
        StubScreen* summary = screen(QStringLiteral("paymentViewController"));
        QCOMPARE(summary->property("totalValueToPay").toDouble(), amount);
        QCOMPARE(summary->property("ticketType").toInt(), int(ticket));
        QCOMPARE(summary->delegateObject(), cart_.data());
        // The property holds the list inside a QVariant. If the stored type differed, value()
        // would give an empty list, which the size check catches before first() is used.
        const auto payments = summary->property("payments").value<QList<std::shared_ptr<Payment>>>();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first()->amount, std::optional<double>(amount));
        QCOMPARE(payments.first()->paymentType->Code, std::optional<QString>(QStringLiteral("CASH")));
        QCOMPARE(cart_->ticketType, ticket);
        // Exactly one event for the whole press: the automatic cash payment is logged once, and
        // opening the summary adds nothing.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first, QStringLiteral("save_payment"));
        QCOMPARE(events.first().second.value("name").toString(), QStringLiteral("Payment"));
        // Compares the end of the text only, so whatever stands before the payment part is left
        // open. On a mismatch the full text is printed.
        QVERIFY2(events.first().second.value("full_text").toString().endsWith(event),
                 qPrintable(events.first().second.value("full_text").toString()));
    }

    void aVoucherSaleWhoseRowWasDeletedIsPaidAsASale()
    {
        fillRows({1});
        // Sets what a voucher sale leaves behind, style 44 and amount 40, while the one row in the
        // cart is an ordinary product at 10. The press must notice that no row belongs to the
        // voucher, clear the three values and pay as a receipt.
        sale()->voucherSaleTicketType = TicketType::MultiUseVoucher;
        sale()->voucherSaleStyleId = 44;
        sale()->voucherSaleAmount = 40;
        pay();
        QCOMPARE(screensAboveCart(), bothScreens);
        QVERIFY(!sale()->voucherSaleTicketType);
        QVERIFY(!sale()->voucherSaleStyleId);
        QVERIFY(!sale()->voucherSaleAmount);
        QCOMPARE(screen(QStringLiteral("paymentViewController"))->property("ticketType").toInt(), int(TicketType::Receipt));
    }

    void aSecondPressWhileTheGeneratorsLoadOpensNothingMore()
    {
        // hold() keeps the reply back until releaseHeld(), which freezes the first press between
        // its request and its answer.
        server_->on("GET", odataPath + "VoucherGenerators", Reply::json(200, R"({"value":[]})").hold());
        fillRows({1});
        QVERIFY(clickButton(cart_, QStringLiteral("buttonPayment")));
        // The second press must come after the request has arrived, otherwise the test would not
        // show that a running press blocks another.
        QVERIFY(server_->waitForRequestTo(odataPath + "VoucherGenerators"));
        QVERIFY(cart_->isOpeningPayment);
        QVERIFY(clickButton(cart_, QStringLiteral("buttonPayment")));
        // Leaves time for a wrongly sent second request to arrive, so that the count below would
        // see it.
        QTest::qWait(50);
        server_->releaseHeld();
        settle();
        // One request in total shows that the second press was dropped at the start and not merely
        // kept from opening screens.
        QCOMPARE(requestsTo(odataPath + "VoucherGenerators"), 1);
        QCOMPARE(screensAboveCart(), bothScreens);
        QVERIFY(!cart_->isOpeningPayment);
    }

    void generatorsThatComeBackForAReplacedSaleOpenNothing()
    {
        server_->on("GET", odataPath + "VoucherGenerators", Reply::json(200, R"({"value":[]})").hold());
        fillRows({1});
        QVERIFY(clickButton(cart_, QStringLiteral("buttonPayment")));
        QVERIFY(server_->waitForRequestTo(odataPath + "VoucherGenerators"));
        // The sale is exchanged for a new object while the reply is held back. The continuation
        // therefore belongs to a sale that is no longer current and must stop.
        StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
        server_->releaseHeld();
        settle();
        QVERIFY(screensAboveCart().isEmpty());
        // The stop is silent: the user is on a new sale, and a message about the old one would be
        // misplaced. The flag is still released, so the new sale can be paid.
        QVERIFY(alertMessages().isEmpty());
        QVERIFY(!cart_->isOpeningPayment);
    }
};

BREVAN_TEST(CartPaymentTests)

#include "CartPaymentTests.moc"
