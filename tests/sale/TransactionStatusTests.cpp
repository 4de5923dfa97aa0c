// The after-sale status screen: the receipt as the back office sends it, the way back to the
// cart, the load that fails, the invoice chain, the reprint, and pictures of it.
#include "CartScreenTestSupport.h"
#include "DeviceLocale.h"
#include "TestRegistry.h"

#include "backoffice/IPrinter.h"
#include "backoffice/PrinterRegistry.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/NavigationItem.h"
#include "platform/UserDefaults.h"
#include "records/Mapper.h"
#include "records/SalesDocumentRecords.h"
#include "sale/TransactionStatusViewController.h"

using namespace cart_testing;

namespace {

// Written in upper case. The request check in theReceiptIsShownAsTheServerSendsIt accepts the id
// in either case, so the spelling in the URL is left to the screen.
const QString receiptGuid = QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
// The fixed "now" of these tests: init() feeds it to Clock, and receiptJson() uses it as the
// default creation time, so an unchanged receipt counts as created today. The date label check
// expects this same moment as "2026-03-14 16:45".
const QDateTime today(QDate(2026, 3, 14), QTime(16, 45));

// The argument has three useful forms: true or false for a known kind, JSON null for a null field,
// and QJsonValue::Undefined for a contact that lacks the field. The default contact has every
// field the invoice checks ask for.
QJsonObject personJson(const QJsonValue& legalPerson = false)
{
    QJsonObject contact{{"ContactId", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
                        {"FirstName", "Anna"},
                        {"LastName", "Neri"},
                        {"FiscalCode", "NRENNA80A41H501X"},
                        {"VatCode", "01234567890"},
                        {"StreetName", "Via Roma"},
                        {"StreetNumber", "12"},
                        {"PostalCode", "00100"},
                        {"RegionCode", "RM"},
                        {"City", "Roma"},
                        {"CountryId", 1}};
    // Undefined means the key is left out, which the "unknown kind" row needs; null would still
    // send the key.
    if (!legalPerson.isUndefined())
        contact.insert("IsLegalPerson", legalPerson);
    return contact;
}

// personJson(true) alone lacks the destination code and brings up the "Continue anyway" warning.
// This variant gets past that check to the VAT code confirmation.
QJsonObject companyWithDestinationJson()
{
    QJsonObject company = personJson(true);
    company.insert("EIDestinationCode", "ABC1234");
    return company;
}

// A receipt of 30.50 paid 20.50 in cash and 10.00 by card, created `created`.
QJsonObject receiptJson(const QDateTime& created = today)
{
    // Amounts travel as strings without trailing zeros, so "30.5" must come out as "30.50€" on
    // screen. The payments add up to the total: 20.5 + 10.0 = 30.5. Callers replace top-level keys
    // of this object to build their variants.
    return {{"ReceiptId", receiptGuid},
            {"ReceiptNumber", 42},
            {"TotalAmount", "30.5"},
            {"TransactionSign", 1},
            {"CreateTime", created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {"ReceiptPayments",
             QJsonArray{QJsonObject{{"Amount", "20.5"}, {"PosPaymentTypes", QJsonObject{{"Name", "Cash"}}}},
                        QJsonObject{{"Amount", "10.0"}, {"PosPaymentTypes", QJsonObject{{"Name", "Card"}}}}}},
            {"Contacts2", personJson()}};
}

// The screen reads a list even for one receipt, so the object is wrapped as the single element of
// "value". An empty "value" array is the error case of anEmptyAnswerIsAnErrorToo.
Reply receiptListReply(const QJsonObject& receipt)
{
    return Reply::json(200, QJsonDocument(QJsonObject{{"value", QJsonArray{receipt}}}).toJson(QJsonDocument::Compact));
}

// A receipt printer whose reprint answers as scripted, later on the main thread.
class ReprintPrinter : public IPrinter
{
public:
    // Set before the click: reprintReceipt copies it at the moment of the call, so a later change
    // does not alter an answer already under way.
    PrintResult answer = PrintResult::Printed;
    // One entry per call, text and barcode joined with "|", so a test can check both the number of
    // reprints and what was sent.
    QStringList reprinted;

    void reprintReceipt(const QString& text, const QString& barcode, PrintCompletion completion) override
    {
        reprinted << text + "|" + barcode;
        // The completion is posted instead of called here, so the caller returns before it hears
        // the result. A test has to let the event loop run before it looks for the message.
        postToMainThread([completion, result = answer] { completion(result); });
    }
    // From here on the overrides exist to satisfy the interface. They drop their completion
    // without calling it, so a test that waits for one of these answers would get none.
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion) override {}
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion) override {}
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>, QList<std::shared_ptr<ReceiptPayment>>,
                          PrintCompletion) override
    {
    }
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion) override {}
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion) override {}
    void printZReport(PrintCompletion) override {}
    void readPrinterCounter(int, CounterCompletion) override {}
    void printNonFiscalText(const QString&, PrintCompletion) override {}
    void readPrinterSerialNumber(TextCompletion) override {}
    void queryPrinterStatus(TextCompletion) override {}
};

}

// Lets PrintResult be a QtTest data column and be read with QFETCH. It has to stand at global
// scope, outside the anonymous namespace, and before its first use in addColumn.
Q_DECLARE_METATYPE(PrintResult)

class TransactionStatusTests : public CartScreenTestBase
{
    Q_OBJECT

    QPointer<TransactionStatusViewController> status_;

    // The cart at the root, the status screen pushed over it for the receipt the server sends.
    void showStatus(const Reply& receipt, bool newTransaction = true)
    {
        // The reply is scripted before the screen is pushed, because the screen asks for its
        // receipt by itself once it is shown.
        server_->on("GET", odataPath + "Receipts", receipt);
        showCart();
        status_ = Storyboard::instantiate<TransactionStatusViewController>(QStringLiteral("Main"),
                                                                           QStringLiteral("TransactionStatusViewController"));
        QVERIFY(status_);
        // The id is handed over as a property before the push, so it is in place when the screen
        // starts loading.
        status_->setProperty("receiptId", receiptGuid);
        // For a new transaction nothing is set, so those tests also rely on the screen's own
        // default for isNewTransaction being true.
        if (!newTransaction)
            status_->setProperty("isNewTransaction", false);
        // Pushed without animation; settle() then lets the request and its answer run, so callers
        // can check labels or alerts as soon as showStatus returns.
        navigation_->pushViewController(status_, false);
        settle();
    }

    // Gives null when the top screen is not a stub, for example while the real status screen is
    // still on top.
    StubScreen* topStub() const { return qobject_cast<StubScreen*>(topScreen()); }

    // Null covers both an absent bar item and one whose custom view is not a push button.
    // aPastReceiptShowsItsPaymentDetailsWithTheBackButton relies on null for the absent Skip.
    QPushButton* skipButton() const
    {
        BarButtonItem* item = status_->navigationItem()->rightBarButtonItem();
        return item ? qobject_cast<QPushButton*>(item->customView()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { registerCartScreens(); }
    // QtTest runs this before each data row, not just once per test function, so every row starts
    // with a new back office, the fixed time and printer type 0.
    void init()
    {
        setUpBackOffice();
        Clock::setSource([] { return today; });
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 0);
    }
    // Runs after each row, also after a failed one. The settings and the printer registration are
    // shared by the whole process, so what the reprint test changes must be undone here or it
    // would reach later tests.
    void cleanup()
    {
        tearDownCart();
        Clock::setSource(nullptr);
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, nullptr);
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 0);
        // Comes last, after the factory is removed and the settings are put back, so the shared
        // controller is set up again from the restored state.
        SettingsController::shared().setupPrinter();
    }

    // ---- The receipt shown --------------------------------------------------------------------

    void theReceiptIsShownAsTheServerSendsIt_data()
    {
        // "changes" holds top-level receipt keys laid over receiptJson(); the other columns are
        // the exact texts expected on the screen.
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("invoiceTitle");
        QTest::addColumn<bool>("documentButtons");
        // One line per payment, each ending in a line break, the last one too. A missing final
        // break would fail the comparison.
        const QString both = QStringLiteral("Cash 20.50€\nCard 10.00€\n");
        QTest::newRow("a sale") << QJsonObject{} << "Total 30.50€" << both << "Neri Anna" << "Create invoice" << true;
        // The server sends the amount without a sign: 30.5 with TransactionSign -1 is shown as
        // -30.50€. The payment lines keep their positive amounts, and both document buttons
        // disappear.
        QTest::newRow("a refund shows a negative total, no document buttons")
            << QJsonObject{{"TransactionSign", -1}} << "Total -30.50€" << both << "Neri Anna" << "Create invoice" << false;
        // A null sign must count as +1, so the total stays positive and the buttons stay visible.
        QTest::newRow("no sign: a sale") << QJsonObject{{"TransactionSign", QJsonValue::Null}} << "Total 30.50€" << both
                                         << "Neri Anna" << "Create invoice" << true;
        QTest::newRow("an invoiced receipt") << QJsonObject{{"InvoiceNumber", "F-7"}} << "Total 30.50€" << both
                                             << "Neri Anna" << "Open invoice" << true;
        // For a legal person the name stands in FirstName, so the label is "Anna" and not "Neri
        // Anna", although LastName is filled in as well.
        QTest::newRow("a company shows its name") << QJsonObject{{"Contacts2", personJson(true)}} << "Total 30.50€"
                                                  << both << "Anna" << "Create invoice" << true;
        QTest::newRow("a customer of unknown kind shows as a person")
            << QJsonObject{{"Contacts2", personJson(QJsonValue::Undefined)}} << "Total 30.50€" << both << "Neri Anna"
            << "Create invoice" << true;
        QTest::newRow("no customer") << QJsonObject{{"Contacts2", QJsonValue::Null}} << "Total 30.50€" << both << ""
                                     << "Create invoice" << true;
        // No stray space may stand before the amount when the name is missing: the line is
        // "30.50€" and its line break.
        QTest::newRow("a payment type without name: the amount alone")
            << QJsonObject{{"ReceiptPayments", QJsonArray{QJsonObject{{"Amount", "30.5"}, {"PosPaymentTypes", QJsonObject{}}}}}}
            << "Total 30.50€" << "30.50€\n" << "Neri Anna" << "Create invoice" << true;
    }
    void theReceiptIsShownAsTheServerSendsIt()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, total);
        QFETCH(QString, payments);
        QFETCH(QString, customer);
        QFETCH(QString, invoiceTitle);
        QFETCH(bool, documentButtons);
        QJsonObject receipt = receiptJson();
        // insert() replaces a key that already exists, so a changed "Contacts2" or
        // "ReceiptPayments" takes the place of the whole nested value; nothing is merged.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            receipt.insert(it.key(), it.value());
        showStatus(receiptListReply(receipt));
        // Proves that the screen asked for this receipt, since the scripted server would send the
        // same answer whatever id was requested.
        QVERIFY(lastRequestTo(odataPath + "Receipts").target.contains(receiptGuid.toLower().toUtf8())
                || lastRequestTo(odataPath + "Receipts").target.contains(receiptGuid.toUtf8()));
        QCOMPARE(status_->statusTextLabel->text(), QStringLiteral("Transaction no. 42"));
        QCOMPARE(status_->totalLabel->text(), total);
        QCOMPARE(status_->cashLabel->text(), payments);
        QCOMPARE(status_->contactLabel->text(), customer);
        QCOMPARE(status_->dateLabel->text(), QStringLiteral("2026-03-14 16:45"));
        QCOMPARE(status_->createInvoiceButton->text(), invoiceTitle);
        QCOMPARE(status_->createInvoiceButton->isVisible(), documentButtons);
        QCOMPARE(status_->openReceiptButton->isVisible(), documentButtons);
        QVERIFY(alerts().alerts().isEmpty());
    }

    void afterASaleSkipLeadsBackToTheCart()
    {
        showStatus(receiptListReply(receiptJson()));
        QCOMPARE(status_->title(), QStringLiteral("Payment successful"));
        // The back button is hidden after a sale, which leaves Skip as the way out of the screen.
        QVERIFY(status_->navigationItem()->hidesBackButton());
        QPushButton* skip = skipButton();
        QVERIFY(skip);
        QCOMPARE(skip->text(), QStringLiteral("Skip"));
        // 50 wide as drawn, at least 30 high (bar buttons are touch-sized).
        QCOMPARE(skip->width(), 50);
        QVERIFY(skip->height() >= 30);
        // The move back to the cart may finish through posted events, so they are flushed before
        // the top screen is checked.
        skip->click();
        flushEvents();
        QCOMPARE(topScreen(), cart_.data());
    }

    // The counterpart of the sale case: with isNewTransaction false the title changes, the back
    // button returns and Skip is gone.
    void aPastReceiptShowsItsPaymentDetailsWithTheBackButton()
    {
        showStatus(receiptListReply(receiptJson()), false);
        QCOMPARE(status_->title(), QStringLiteral("Payment details"));
        QVERIFY(!status_->navigationItem()->hidesBackButton());
        QVERIFY(!skipButton());
    }

    // The rows come from the shared test base, which fills the "failure" column with the replies
    // to try.
    void aReceiptThatCannotBeLoadedOffersRetryAndCancel_data() { addFailureRows(); }
    void aReceiptThatCannotBeLoadedOffersRetryAndCancel()
    {
        QFETCH(Reply, failure);
        showStatus(failure);
        QCOMPARE(alerts().last().title, QStringLiteral("Error"));
        QCOMPARE(alerts().last().message, QStringLiteral("An error has occured."));
        // After a failed load the labels must stay empty, not show a half-filled receipt.
        QCOMPARE(status_->statusTextLabel->text(), QString());
        // Retry reads again and shows what comes.
        server_->on("GET", odataPath + "Receipts", receiptListReply(receiptJson()));
        QVERIFY(alerts().tap(QStringLiteral("Retry")));
        settle();
        QCOMPARE(status_->statusTextLabel->text(), QStringLiteral("Transaction no. 42"));
        // Cancel on a later failure goes back to the cart.
        server_->on("GET", odataPath + "Receipts", failure);
        // Loads again on a screen that already shows a receipt, so Cancel is tried after a success
        // as well. It must still leave the screen and not stay on the old data.
        status_->loadReceipt();
        settle();
        QVERIFY(alerts().tap(QStringLiteral("Cancel")));
        flushEvents();
        QCOMPARE(topScreen(), cart_.data());
    }

    // The request succeeds with status 200, but without a receipt there is nothing to show, so the
    // user gets the same message as for a failed request.
    void anEmptyAnswerIsAnErrorToo()
    {
        showStatus(Reply::json(200, R"({"value":[]})"));
        QCOMPARE(alerts().last().message, QStringLiteral("An error has occured."));
    }

    // ---- Invoice --------------------------------------------------------------------------------

    void theInvoiceButtonChecksTheReceiptAndItsCustomer_data()
    {
        // "taps" are the alert buttons pressed in order, "messages" is the complete list of alerts
        // expected, and "opened" names the screen on top at the end. An empty "opened" means that
        // the status screen stays.
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("opened");
        const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // Gives 2026-02-14, the same day number as today. A check that compared just the day of
        // the month would wrongly accept it.
        const QString lastMonth = today.addMonths(-1).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const QString personConfirmation = QStringLiteral(
            "Are you sure that you want to create an invoice for the customer with fiscal code NRENNA80A41H501X?");
        QTest::newRow("a person: confirmed with the fiscal code, Yes")
            << QJsonObject{} << QStringList{"Yes"} << QStringList{personConfirmation} << "InvoiceViewController";
        QTest::newRow("a company: confirmed with the VAT code")
            << QJsonObject{{"Contacts2", companyWithDestinationJson()}}
            << QStringList{"Yes"}
            << QStringList{"Are you sure that you want to create an invoice for the customer with VAT code 01234567890?"}
            << "InvoiceViewController";
        // "Continue anyway" leads straight to the invoice; no second confirmation with the VAT
        // code follows, so one message is expected.
        QTest::newRow("a company without destination code: Continue anyway")
            << QJsonObject{{"Contacts2", personJson(true)}} << QStringList{"Continue anyway"}
            << QStringList{"The company has no destination code for electronic invoices."} << "InvoiceViewController";
        QTest::newRow("a receipt of yesterday")
            << QJsonObject{{"CreateTime", yesterday}} << QStringList{} << QStringList{"The receipt was not created today."} << "";
        QTest::newRow("the same day last month")
            << QJsonObject{{"CreateTime", lastMonth}} << QStringList{} << QStringList{"The receipt was not created today."} << "";
        // Both reasons to refuse apply here, but just the date message may appear. This fixes the
        // order of the checks: date first, then lottery.
        QTest::newRow("a lottery receipt of yesterday: the date first")
            << QJsonObject{{"CreateTime", yesterday}, {"HasLotteryCode", true}} << QStringList{}
            << QStringList{"The receipt was not created today."} << "";
        QTest::newRow("a lottery receipt")
            << QJsonObject{{"HasLotteryCode", true}} << QStringList{}
            << QStringList{"The receipt takes part in the receipt lottery: no invoice can be created for it."} << "";
        // An existing invoice number skips the date check and the confirmation, because the
        // invoice is opened and not created. Without that, an old invoice could not be viewed from
        // here.
        QTest::newRow("an invoiced receipt of last month opens at once")
            << QJsonObject{{"CreateTime", lastMonth}, {"InvoiceNumber", "F-7"}} << QStringList{} << QStringList{}
            << "InvoiceViewController";
        QTest::newRow("no customer: the picker")
            << QJsonObject{{"Contacts2", QJsonValue::Null}} << QStringList{} << QStringList{} << "contactsViewController";
        // This contact has a name but neither a fiscal code nor an address, so the check for
        // missing data stops it before the confirmation.
        QTest::newRow("a customer without invoice data: Edit contact")
            << QJsonObject{{"Contacts2", QJsonObject{{"FirstName", "Anna"}, {"LastName", "Neri"}, {"IsLegalPerson", false}}}}
            << QStringList{"Edit contact"} << QStringList{"This contact is missing info required for invoicing!"}
            << "editViewController";
        QTest::newRow("a customer without invoice data: Change contact")
            << QJsonObject{{"Contacts2", QJsonObject{{"FirstName", "Anna"}, {"IsLegalPerson", false}}}}
            << QStringList{"Change customer"} << QStringList{"This contact is missing info required for invoicing!"}
            << "contactsViewController";
        // The taps list holds just "No"; the test body recognises that exact list and presses the
        // invoice button a second time.
        QTest::newRow("No, then the button again: the picker")
            << QJsonObject{} << QStringList{"No"} << QStringList{personConfirmation} << "contactsViewController";
    }
    void theInvoiceButtonChecksTheReceiptAndItsCustomer()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QStringList, taps);
        QFETCH(QStringList, messages);
        QFETCH(QString, opened);
        QJsonObject receipt = receiptJson();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            receipt.insert(it.key(), it.value());
        showStatus(receiptListReply(receipt));
        QVERIFY(clickButton(status_, QStringLiteral("createInvoiceButton")));
        flushEvents();
        // Events are flushed after each tap, so a screen or a further alert caused by it is there
        // before the next step.
        for (const QString& tap : taps) {
            QVERIFY(alerts().tap(tap));
            flushEvents();
        }
        // Declining the confirmation takes the contact off the receipt. The second press therefore
        // behaves as for a receipt without customer and opens the picker.
        if (taps == QStringList{"No"}) {
            QVERIFY(!status_->receipt->contact);
            QVERIFY(clickButton(status_, QStringLiteral("createInvoiceButton")));
            flushEvents();
        }
        // Compares the whole list of alerts, so an extra message fails the row just as a missing
        // one does.
        QCOMPARE(alertMessages(), messages);
        if (opened.isEmpty()) {
            QCOMPARE(topScreen(), status_.data());
            return;
        }
        StubScreen* screen = topStub();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), opened);
        if (opened == QLatin1String("InvoiceViewController")) {
            // Compares the shared pointers: the invoice screen must work on the very receipt
            // object the status screen holds, not on a copy.
            QCOMPARE(screen->property("receipt").value<std::shared_ptr<Receipt>>(), status_->receipt);
            QCOMPARE(screen->property("isInvoice").toBool(), true);
            // True because showStatus ran with its default, a new transaction. The tests that open
            // a past receipt expect false for the same property.
            QCOMPARE(screen->property("isNewInvoice").toBool(), true);
            // isValid() tells whether the property was set at all, not what it holds. It has to be
            // set for the receipt with number F-7 and left unset for the others that reach the
            // invoice screen.
            QCOMPARE(screen->property("isCreateInvoiceEnabled").isValid(), status_->isInvoiceIssued);
        } else if (opened == QLatin1String("contactsViewController")) {
            // The picker reports back through its delegate, so the status screen must be the one
            // named there; contactSelected is the call that receives the choice.
            QCOMPARE(screen->delegateObject(), status_.data());
            QCOMPARE(screen->property("isSlideButtonEnabled").toBool(), false);
        } else {
            QCOMPARE(screen->field<Contact>("contact"), status_->receipt->contact);
        }
    }

    // Starts from a past receipt without customer and calls contactSelected directly, in place of
    // the stub picker. It tries a contact with missing data first, then a complete one.
    void aCustomerChosenInThePickerIsConfirmedAndThePickerCloses()
    {
        QJsonObject receipt = receiptJson();
        receipt.insert("Contacts2", QJsonValue::Null);
        showStatus(receiptListReply(receipt), false);
        QVERIFY(clickButton(status_, QStringLiteral("createInvoiceButton")));
        flushEvents();
        QCOMPARE(topStub()->objectName(), QStringLiteral("contactsViewController"));
        auto chosen = std::make_shared<Contact>();
        chosen->FirstName = QStringLiteral("Luca");
        chosen->LastName = QStringLiteral("Bruni");
        chosen->IsLegalPerson = false;
        status_->contactSelected(chosen);
        flushEvents();
        // A contact chosen in the picker gets its own wording for missing data, different from the
        // message shown when the receipt's own customer is incomplete.
        QCOMPARE(alerts().last().message,
                 QStringLiteral("This customer is missing information required for invoicing!\nDo you want to edit the customer?"));
        QVERIFY(alerts().tap(QStringLiteral("No")));
        // After "No" the incomplete contact must not stay on the receipt, and the picker stays
        // open for another choice.
        QVERIFY(!status_->receipt->contact);
        QCOMPARE(topStub()->objectName(), QStringLiteral("contactsViewController"));

        chosen = decodeRecord<Contact>(personJson(false));
        QVERIFY(chosen);
        // With the address present, a person without fiscal code is still accepted. There is no
        // code to quote, so the confirmation uses its general wording.
        chosen->FiscalCode.reset(); // a customer from abroad
        status_->contactSelected(chosen);
        flushEvents();
        QCOMPARE(alerts().last().message, QStringLiteral("Are you sure that you want to create an invoice for this customer?"));
        QVERIFY(alerts().tap(QStringLiteral("Yes")));
        flushEvents();
        const QList<ViewController*> stack = navigation_->viewControllers();
        // The three screens are the cart, the status screen and the invoice. The picker must have
        // left the stack, so that going back from the invoice leads to the status screen.
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack.at(1), status_.data());
        QCOMPARE(stack.at(2)->objectName(), QStringLiteral("InvoiceViewController"));
        QCOMPARE(stack.at(2)->property("isNewInvoice").toBool(), false);
        // The contact goes onto the receipt once it is confirmed, as the same object that was
        // passed to contactSelected.
        QCOMPARE(status_->receipt->contact, chosen);
    }

    // Opens the same kind of screen as the invoice button; the isInvoice property is what tells
    // the two documents apart.
    void theReceiptDocumentOpensAsANonInvoice()
    {
        showStatus(receiptListReply(receiptJson()), false);
        QVERIFY(clickButton(status_, QStringLiteral("openReceiptButton")));
        flushEvents();
        QCOMPARE(topStub()->objectName(), QStringLiteral("InvoiceViewController"));
        QCOMPARE(topStub()->property("isInvoice").toBool(), false);
        QCOMPARE(topStub()->property("isNewInvoice").toBool(), false);
    }

    // ---- Reprint ----------------------------------------------------------------------------------

    void theReprintReportsWhatThePrinterDid_data()
    {
        // "printerType" is the setting while the screen is open, and "stored" tells whether the
        // receipt carries its printed text and barcode. An empty "message" means that no reprint
        // and no alert may happen.
        QTest::addColumn<qint64>("printerType");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<PrintResult>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("printed") << qint64(1) << true << PrintResult::Printed << "The receipt was reprinted.";
        QTest::newRow("not printed") << qint64(1) << true << PrintResult::NotPrinted << "Receipt not printed!";
        // A printer that gives no answer is reported like one that refused, since in neither case
        // is a printed receipt confirmed.
        QTest::newRow("no answer") << qint64(1) << true << PrintResult::NoReply << "Receipt not printed!";
        QTest::newRow("no stored text: nothing") << qint64(1) << false << PrintResult::Printed << "";
        QTest::newRow("a fiscal printer: no button") << qint64(0) << true << PrintResult::Printed << "";
    }
    void theReprintReportsWhatThePrinterDid()
    {
        QFETCH(qint64, printerType);
        QFETCH(bool, stored);
        QFETCH(PrintResult, answer);
        QFETCH(QString, message);
        auto printer = std::make_shared<ReprintPrinter>();
        printer->answer = answer;
        // The factory hands out this same object each time, so the test can read afterwards what
        // the screen sent to the printer.
        PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, [printer] { return printer; });
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
        // Type 1 is set while the printer is set up and replaced by the row's type afterwards,
        // without a second setup. In the row with type 0 the printer is thus already set up, and
        // the setting alone must keep the screen from using it.
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 1);
        SettingsController::shared().setupPrinter();
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, printerType);
        QJsonObject receipt = receiptJson();
        if (stored) {
            receipt.insert("ReceiptLines", "OTTICA BLU\nTOTAL 30.50");
            receipt.insert("ReceiptBarcode", "0042");
        }
        showStatus(receiptListReply(receipt));
        // The button depends on the printer type alone: it is also visible in the row without
        // stored text, where pressing it does nothing.
        QCOMPARE(status_->reprintReceipt->isVisible(), printerType == 1);
        if (printerType == 1)
            QCOMPARE(status_->reprintReceipt->text(), QStringLiteral("Reprint"));
        // Calls the handler directly, because the button is hidden in the type 0 row and the
        // handler must do nothing there too.
        status_->reprintReceipt_Click();
        flushEvents();
        // The printer's answer is posted to the main thread, so the event loop is given a little
        // time between two flushes for the completion and its alert to arrive.
        QTest::qWait(20);
        flushEvents();
        // Counts the calls: exactly one reprint where a message is expected, none otherwise.
        QCOMPARE(printer->reprinted.size(), message.isEmpty() ? 0 : 1);
        if (message.isEmpty()) {
            QVERIFY(alerts().alerts().isEmpty());
            return;
        }
        QCOMPARE(printer->reprinted.first(), QStringLiteral("OTTICA BLU\nTOTAL 30.50|0042"));
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts().last().message, message);
    }

    // ---- Pictures ---------------------------------------------------------------------------------

    void picturesAfterASaleOfAPastReceiptAndOfARefund_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("kind");
        // Two languages and three kinds give six rows, from "en sale" to "it refund". QtTest turns
        // the plain char strings into QString for the columns.
        for (const char* language : {"en", "it"}) {
            for (const char* kind : {"sale", "past", "refund"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(language, kind))) << language << kind;
        }
    }
    void picturesAfterASaleOfAPastReceiptAndOfARefund()
    {
        QFETCH(QString, language);
        QFETCH(QString, kind);
        // The language and the locale are set before showStatus, so the screen is built and filled
        // with them from the start.
        Localization::setLanguage(language);
        DeviceLocale locale(language == QLatin1String("it") ? QStringLiteral("it_IT") : QStringLiteral("en_US"));
        QJsonObject receipt = receiptJson();
        if (kind == QLatin1String("refund"))
            receipt.insert("TransactionSign", -1);
        showStatus(receiptListReply(receipt), kind != QLatin1String("past"));
        window_->resize(768, 1024);
        flushEvents();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("transaction-status-%1-%2").arg(language, kind));
        QVERIFY(!picture.isNull());
        // Everything fits a tablet held upright: no label or button runs off the screen.
        const QRect screenArea = window_->rect();
        for (QWidget* part : std::initializer_list<QWidget*>{status_->statusTextLabel, status_->totalLabel,
                                                             status_->cashLabel, status_->contactLabel,
                                                             status_->dateLabel, status_->openReceiptButton}) {
            // A child widget's position is relative to its parent, so it is mapped into window
            // coordinates before it is compared with the window's area.
            const QRect area(part->mapTo(window_.get(), QPoint(0, 0)), part->size());
            QVERIFY2(screenArea.contains(area), qPrintable(part->objectName()));
            // Lying inside the window is not enough for wrapped text: a label can be too low for
            // its lines. heightForWidth gives the height the text needs at the label's actual
            // width.
            if (auto* label = qobject_cast<QLabel*>(part))
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(part->objectName()));
        }
        // The status picture is drawn: its centre is not the white background.
        const QPoint centre = status_->imageView->mapTo(window_.get(), status_->imageView->rect().center());
        // The centre is in logical points and the picture in device pixels, so it is scaled: at a
        // ratio of 2, point (384, 200) is read at pixel (768, 400).
        const QColor middle = picture.pixelColor(centre * picture.devicePixelRatio());
        QVERIFY2(middle != QColor(Qt::white), qPrintable(middle.name()));
        if (kind == QLatin1String("refund"))
            QVERIFY(status_->totalLabel->text().contains(QLatin1Char('-')));
        QCOMPARE(status_->createInvoiceButton->isVisible(), kind != QLatin1String("refund"));
        // The language is shared by the whole process and cleanup() does not touch it. Tests that
        // follow compare English texts, so it is put back here.
        Localization::setLanguage(QStringLiteral("en"));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included after it or its meta-object code would be missing at link time.
BREVAN_TEST(TransactionStatusTests)

#include "TransactionStatusTests.moc"
