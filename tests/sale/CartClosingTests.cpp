// Closing a paid sale on the cart screen: the numbers, the record per ticket type, printing,
// saving, the reset and the route, and what a single fault on the way leaves behind.

#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

#include "platform/AlertTextField.h"
#include "platform/Analytics.h"
#include "backoffice/FiscalPrintGuard.h"
#include "platform/Clock.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Formatting.h"
#include "records/PaymentServiceRecords.h"
#include "records/StoreSetupRecords.h"
#include "sale/CardChargeNote.h"
#include "sale/CartSnapshot.h"
#include "sale/FiscalPrintRun.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/GivenUpSales.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SaleClosing.h"
#include "sale/SavedSaleLookup.h"
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "shell/LeftViewController.h"

#include "FakeFiscalPrinter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace cart_testing;

Q_DECLARE_METATYPE(givenupsales::Way)
Q_DECLARE_METATYPE(givenupsales::OrderSale)
Q_DECLARE_METATYPE(givenupsales::Document)

namespace {

const QByteArray numberPath = odataPath + "GetNextTransactionNumber";
const QByteArray progressivePath = odataPath + "GetNextProgressiveAndIncrement";
const QByteArray receiptsPath = odataPath + "Receipts";
const QByteArray savePath = enginePath + "Transaction/SaveShoppingCart";
const QByteArray createVoucherPath = enginePath + "Vouchers/CreateVoucher";
const QByteArray validateVoucherPath = enginePath + "Vouchers/ValidateVoucher/1";
const QString savedId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
// The fiscal printer's takings counter of the VAT group the test's products print under.
constexpr int takingsCounter = 1;
// What the staff are told of a document sent to the printer and never answered.
const QString receiptMayBeOut = QStringLiteral("The printer did not answer: the receipt may have been printed. Retry checks "
                                               "with the printer first (and asks you when it cannot tell): the receipt is "
                                               "never printed twice.");
const QString refundMayBeOut = QStringLiteral("The printer did not answer: the credit note may have been printed. The "
                                              "printer cannot confirm a credit note: check the credit notes it printed. "
                                              "Retry asks you whether it came out before it prints it again.");
const QString voucherMayBeOut = QStringLiteral("The printer did not confirm the gift voucher: it may have been printed. "
                                               "Retry first asks you whether it came out.");

// A fiscal printer driven by the test: each print answers the next scripted result (printed
// when none is left) and a printed fiscal document writes its numbers into the shared state,
// as the drivers do. Its five takings counters (VAT groups 0 to 4) move on by the receipts that
// come out (a credit note moves none, as on the printer): a printed one, and an unanswered one
// when `comesOutUnanswered`; a counterless printer reads 0 everywhere; the first `silentReads`
// reads get no answer at all, the next `valuelessReads` an answer without a value; while
// `documentOpen` every answer's status shows a receipt open. Every answer comes on a later pass
// of the event loop.
class ScriptedPrinter : public IPrinter,
                        public IVoucherPrinter,
                        public ICounterReadPrinter,
                        public std::enable_shared_from_this<ScriptedPrinter>
{
public:
    QStringList calls;
    // The transaction number the shared state held at each print (the receipts show it).
    QList<qint64> transactionNumbers;
    // The names of the payments each fiscal document printed.
    QList<QStringList> printedPayments;
    // The rows each fiscal document printed: "code x quantity = net".
    QList<QStringList> printedRows;
    QList<PrintResult> results;
    QList<double> takings{0, 1200, 0, 0, 0};
    int takingsGroup = 1;
    bool comesOutUnanswered = false;
    bool counterless = false;
    bool documentOpen = false;
    // The printer's day, as every counter read's answer carries it.
    std::optional<qint64> day = 7;
    int silentReads = 0;
    int valuelessReads = 0;
    QList<int> counterReads;
    qint64 lastReceiptNumber = 41;

    int fiscalPrints() const { return int(calls.count("receipt") + calls.count("refund")); }

    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion done) override
    {
        keepPayments(cart);
        double total = 0;
        for (const auto& row : cart ? cart->cartItems : QList<std::shared_ptr<ShoppingCartItem>>())
            total += row ? row->NetRowValue : 0;
        print("receipt", true, done, total);
    }
    void printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion done) override
    {
        keepPayments(cart);
        print("refund", true, done);
    }
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion done) override { print("slip", false, done); }
    void readPrinterCounter(int index, CounterCompletion done) override
    {
        readCounter(index, [done](CounterRead read) { done(read.value); });
    }
    void readCounter(int index, CounterReadCompletion done) override
    {
        counterReads << index;
        const bool answered = silentReads == 0;
        silentReads = std::max(0, silentReads - 1);
        const std::optional<double> value = !answered || valuelessReads > 0 ? std::nullopt
                                            : counterless                   ? std::optional<double>(0)
                                                                            : std::optional<double>(takings.value(index));
        if (answered)
            valuelessReads = std::max(0, valuelessReads - 1);
        ICounterReadPrinter::CounterRead read{value, answered};
        read.noDocumentOpen = !documentOpen;
        read.zReportNumber = day;
        QTimer::singleShot(0, [done, read] { done(read); });
    }
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion done) override { refuse(done); }
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion done) override { refuse(done); }
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>, QList<std::shared_ptr<ReceiptPayment>>,
                          PrintCompletion done) override { refuse(done); }
    void printSignatureCopies(std::shared_ptr<PTTransactionResult>, PrintCompletion done) override { refuse(done); }
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult>, double, PrintCompletion done) override { refuse(done); }
    void printZReport(PrintCompletion done) override { refuse(done); }
    void printNonFiscalText(const QString&, PrintCompletion done) override { refuse(done); }
    void readPrinterSerialNumber(TextCompletion done) override { done(std::nullopt); }
    void reprintReceipt(const QString&, const QString&, PrintCompletion done) override { refuse(done); }
    void queryPrinterStatus(TextCompletion done) override { done(std::nullopt); }
    void printVoucher(std::shared_ptr<EffectVoucher> voucher, PrintCompletion done) override
    {
        calls << QStringLiteral("voucher ") + voucher->code;
        QTimer::singleShot(0, [done] { done(PrintResult::Printed); });
    }

private:
    void keepPayments(const std::shared_ptr<ShoppingCart>& cart)
    {
        QStringList rows;
        for (const auto& row : cart ? cart->cartItems : QList<std::shared_ptr<ShoppingCartItem>>()) {
            if (row && row->barcodeInfo)
                rows << QStringLiteral("%1 x %2 = %3").arg(row->barcodeInfo->Code).arg(row->Quantity).arg(row->NetRowValue, 0, 'f', 2);
        }
        printedRows << rows;
        QStringList names;
        for (const auto& payment : cart ? cart->payments : QList<std::shared_ptr<Payment>>())
            names << (payment ? payment->name.value_or(QString()) : QString());
        printedPayments << names;
    }
    void print(const QString& kind, bool fiscal, const PrintCompletion& done, double takes = 0)
    {
        calls << kind;
        transactionNumbers << StateController::shared().newTransactionNumber;
        const PrintResult result = results.isEmpty() ? PrintResult::Printed : results.takeFirst();
        if (fiscal && result == PrintResult::Printed) {
            StateController::shared().receiptFiscalNumber = ++lastReceiptNumber;
            StateController::shared().zReportNumber = 7;
        }
        if (fiscal && (result == PrintResult::Printed || (result == PrintResult::NoReply && comesOutUnanswered)))
            takings[takingsGroup] += takes;
        QTimer::singleShot(0, [done, result] { done(result); });
    }
    static void refuse(const PrintCompletion& done) { done(PrintResult::NotPrinted); }
};

// A receipt of the day as the back office lists it: its total is unsigned, its sign apart.
QJsonObject receiptOf(qint64 number, qint64 cashRegister, double total = 10.0, qint64 sign = 1)
{
    return {{"ReceiptId", savedId}, {"ReceiptNumber", number}, {"CashRegister", cashRegister},
            {"TotalAmount", QString::number(total, 'f', 2)}, {"TransactionSign", sign}};
}

// A sale's rows: each net, and its share of a discount spread over the sale.
using SaleRows = QList<QPair<double, double>>;

QByteArray receiptsReply(const QJsonArray& receipts)
{
    return QJsonDocument(QJsonObject{{"value", receipts}}).toJson(QJsonDocument::Compact);
}

}

class CartClosingTests : public CartScreenTestBase
{
    Q_OBJECT

    std::shared_ptr<ScriptedPrinter> printer_;
    std::shared_ptr<RecordingDisplay> display_;
    QStringList events_;
    qint64 nextNumber_ = 45;
    QTemporaryDir journal_;
    QDateTime now_;

    QString eventLine(const QString& name, const QString& text) const
    {
        return (name == "Payment" ? QStringLiteral("save_payment|") : QStringLiteral("print_ticket|")) + name
               + QStringLiteral("|[12][3]") + text;
    }

    // The back office hands out 45, 46, … and saves with id savedId.
    void answerNumbersAndSaves()
    {
        server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == numberPath; },
                           [this](const FakeHttpServer::Request&) {
                               return Reply::json(200, QByteArray(R"({"value":)") + QByteArray::number(nextNumber_++) + "}");
                           });
        server_->on("GET", progressivePath, Reply::json(200, R"({"ResultCode":118})"));
        server_->on("GET", receiptsPath, Reply::json(200, R"({"value":[]})"));
        saveAnswers(0);
    }

    void saveAnswers(int resultCode, const QByteArray& message = "Sale refused", const QByteArray& details = "Rule 4 forbids it.")
    {
        server_->on("POST", savePath,
                    Reply::json(200, QByteArray("{\"TransactionId\":\"") + savedId.toLatin1() + "\",\"TransactionNumber\":45,\"ResultCode\":"
                                         + QByteArray::number(resultCode) + ",\"ResultMessage\":\"" + message
                                         + "\",\"ResultErrorDetails\":\"" + details + "\"}"));
    }

    // The paid cart of one 10.00 product, paid in cash, on the payment screen's stand-in.
    void payCart(TicketType type = TicketType::Receipt, QString paymentCode = QStringLiteral("CASH"),
                 QString category = QStringLiteral("CASH"), bool waitUntilDone = true, double price = 10.0)
    {
        fillCart({product("A1", price)});
        cart_->ticketType = type;
        navigation_->pushViewController(new StubScreen(QStringLiteral("paymentViewController")), false);
        settle();
        auto kind = std::make_shared<PaymentType>();
        kind->Code = paymentCode;
        kind->CategoryCode = category;
        kind->Name = QStringLiteral("Cash");
        auto payment = Payment::initWithPaymentType(kind, price);
        payment->VoucherCode = QStringLiteral("CR-77");
        cart_->paymentsCompleted({payment}, price, 0.0, price, 0.0);
        if (waitUntilDone)
            settle();
    }

    QJsonObject lastSaved() const { return bodyOf(lastRequestTo(savePath)); }
    int saves() const { return requestsTo(savePath); }
    QString topIdentifier() const
    {
        if (qobject_cast<ShoppingCartViewController*>(topScreen()))
            return QStringLiteral("shoppingCartViewController");
        return topScreen() ? topScreen()->objectName() : QString();
    }
    bool cartWasReset() const { return sale()->cartItems.isEmpty(); }
    // The XML fiscal printer's driver, talking to `device`.
    void printThrough(testing_support::FakeFiscalPrinter& device)
    {
        device.setNumbers(1233, 88);
        UserDefaults::standard().setString(SettingsController::Keys::fiscalPrinter, device.address());
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [] { return std::make_shared<EpsonFiscalPrinter>(); });
        SettingsController::shared().setupPrinter();
    }

    static std::shared_ptr<PaymentType> paymentType(const QString& code, const QString& category, const QString& name)
    {
        auto type = std::make_shared<PaymentType>();
        type->Code = code;
        type->CategoryCode = category;
        type->Name = name;
        return type;
    }

    // The cart paid in cash on the payment screen's stand-in.
    void payInCash(double total)
    {
        navigation_->pushViewController(new StubScreen(QStringLiteral("paymentViewController")), false);
        settle();
        const auto cash = paymentType("CASH", "CASH", "Cash");
        cart_->paymentsCompleted({Payment::initWithPaymentType(cash, total)}, total, 0.0, total, 0.0);
    }

    // One product of a fiscal department, paid in cash.
    void payOneFiscalProduct()
    {
        auto sold = product("A1", 10.0);
        sold->FiscalPrinterDepartment = 1;
        fillCart({sold});
        payInCash(10.0);
    }

    // The cart set to sell a gift voucher of 10.00 of that kind: a gift card activated (no
    // fiscal receipt, its voucher printed), or a multi-use voucher the back office makes as it
    // is sold (a fiscal receipt, then its voucher); nothing for a sale of goods.
    void sellVoucherOf(TicketType type)
    {
        if (type == TicketType::MultiUseVoucher) {
            cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
            cart_->financialVoucherToCreate->voucherGeneratorCode = "GC50";
            cart_->financialVoucherToCreate->amount = 10;
            server_->on("POST", createVoucherPath,
                        Reply::json(200, R"({"VoucherInfo":{"Generator":{"VoucherGeneratorId":5},"VoucherCode":"V-1","Amount":10,"Status":2}})"));
        } else if (type == TicketType::FinancialVoucher) {
            auto voucher = std::make_shared<VoucherInfo>();
            voucher->voucherCode = "V-2";
            voucher->amount = 10;
            voucher->generator->voucherGeneratorId = 6;
            cart_->financialVoucherToActivate = voucher;
        }
    }

    static QList<testing_support::FakeFiscalPrinter::Document> fiscalReceipts(const testing_support::FakeFiscalPrinter& device)
    {
        QList<testing_support::FakeFiscalPrinter::Document> receipts;
        for (const auto& document : device.journal()) {
            if (document.kind == testing_support::FakeFiscalPrinter::Document::Kind::FiscalReceipt)
                receipts << document;
        }
        return receipts;
    }

    // The titles of the buttons on the alerts shown on the window.
    QStringList visibleAlertButtons() const
    {
        QStringList titles;
        for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
            if (!card->isVisible())
                continue;
            for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton")))
                titles << button->text();
        }
        return titles;
    }

    // Taps the button of that title on the alert shown on the window.
    bool tapShown(const QString& title) const
    {
        for (QWidget* card : window_->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
            for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
                if (card->isVisible() && button->text() == title) {
                    button->click();
                    return true;
                }
            }
        }
        return false;
    }

    // A cart of 10.00 with two card charges noted: 6.00 approved (STAN 000777), 4.00 sent and
    // never answered. The approved payment.
    std::shared_ptr<Payment> noteTwoCardCharges()
    {
        fillCart({product("A1", 10.0)});
        const auto card = paymentType("EP1", "EFT", "Card");
        CardChargeNote approved = CardChargeNote::sent(600);
        [&] { QVERIFY(cart_->noteCardCharge(approved)); }();
        approved.state = CardChargeNote::State::Approved;
        approved.payment = Payment::initWithPaymentType(card, 6.0);
        approved.payment->STAN = QStringLiteral("000777");
        [&] { QVERIFY(cart_->noteCardCharge(approved)); }();
        [&] { QVERIFY(cart_->noteCardCharge(CardChargeNote::sent(400))); }();
        return approved.payment;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCartScreens();
        for (const QString& identifier : {QStringLiteral("InvoiceViewController"), QStringLiteral("TransactionStatusViewController")})
            Storyboard::registerScreen(QStringLiteral("Main"), identifier, [identifier] { return new StubScreen(identifier); });
        QVERIFY(journal_.isValid());
        PendingSalesJournal::setDirectory(journal_.path());
    }
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void init()
    {
        setUpBackOffice();
        nextNumber_ = 45;
        answerNumbersAndSaves();
        StateController::shared().setCountryVats(QList<std::shared_ptr<CountryVat>>{});
        printer_ = std::make_shared<ScriptedPrinter>();
        display_ = std::make_shared<RecordingDisplay>();
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [p = printer_] { return p; });
        PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonFiscal, [d = display_] { return d; });
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 0);
        UserDefaults::standard().setString(SettingsController::Keys::printerManufacturer, SettingsController::epsonIntelligent);
        UserDefaults::standard().setInteger(SettingsController::Keys::fiscalDocumentType, 0);
        SettingsController::shared().setupPrinter();
        events_.clear();
        Analytics::setSink([this](const QString& name, const Analytics::Parameters& parameters) {
            events_ << name + "|" + parameters.value("name").toString() + "|" + parameters.value("full_text").toString();
        });
        now_ = QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15));
        Clock::setSource([this] { return now_; });
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        QDir(givenupsales::directory()).removeRecursively();
        showCart();
    }

    void cleanup()
    {
        Analytics::setSink(nullptr);
        Clock::setSource(nullptr);
        UserDefaults::standard().remove(SettingsController::Keys::loggedInUserId);
        UserDefaults::standard().remove(SettingsController::Keys::fiscalDocumentType);
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
        SettingsController::shared().setupPrinter();
        PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, nullptr);
        PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonFiscal, nullptr);
        tearDownCart();
    }

    // ---- The record of each kind of sale ------------------------------------------------------

    void eachKindOfSaleSavesItsRecord_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<QString>("countryCode");
        QTest::addColumn<qint64>("sign");
        QTest::addColumn<QString>("receiptType");
        QTest::addColumn<qint64>("receiptNumber");
        QTest::addColumn<QStringList>("prints");
        QTest::addColumn<QString>("voucherAction");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("printed");

        QTest::newRow("receipt, Italy") << TicketType::Receipt << "ITA" << qint64(1) << "" << qint64(42)
                                        << QStringList{"receipt"} << "" << "TransactionStatusViewController"
                                        << "Receipts|Receipt printed : 42.Try save transaction.";
        QTest::newRow("receipt, abroad") << TicketType::Receipt << "ESP" << qint64(1) << "" << qint64(42)
                                         << QStringList{"receipt"} << "" << "TransactionStatusViewController"
                                         << "Receipts|Receipt printed : 42.Try save transaction.";
        QTest::newRow("refund") << TicketType::Refund << "ITA" << qint64(-1) << "" << qint64(42)
                                << QStringList{"refund"} << "" << "TransactionStatusViewController"
                                << "Refunds|Refund printed : 42.Try save transaction.";
        QTest::newRow("multi-use voucher, created active") << TicketType::MultiUseVoucher << "ITA" << qint64(1) << "E" << qint64(42)
                                                           << QStringList{"receipt", "slip"} << "N"
                                                           << "TransactionStatusViewController"
                                                           << "Receipts|Receipt printed : 42.Try save transaction.";
        QTest::newRow("financial voucher") << TicketType::FinancialVoucher << "ITA" << qint64(1) << "F" << qint64(0)
                                           << QStringList{"slip"} << "A" << "shoppingCartViewController"
                                           << "Receipts|Receipt printed : 9.Try save transaction.";
    }

    void eachKindOfSaleSavesItsRecord()
    {
        QFETCH(TicketType, type);
        QFETCH(QString, countryCode);
        QFETCH(qint64, sign);
        QFETCH(QString, receiptType);
        QFETCH(qint64, receiptNumber);
        QFETCH(QStringList, prints);
        QFETCH(QString, voucherAction);
        QFETCH(QString, route);
        QFETCH(QString, printed);

        auto login = std::make_shared<UserValidationResponse>();
        login->currencyId = "EUR";
        login->countryCode = countryCode;
        SettingsController::shared().setUserSettings(login);
        UserDefaults::standard().setString(SettingsController::Keys::loggedInUserId, "6a2f41a3-c54c-fce8-32d2-0324e1c32e22");
        StateController& state = StateController::shared();
        state.receiptFiscalNumber = 9; // another sale's, never this one's
        state.zReportNumber = 3;
        state.contactFiscalCodeForTransaction = "RSSMRA80A01H501U";
        auto card = std::make_shared<FidelityCard>();
        card->contactId = "11111111-2222-3333-4444-555555555555";
        card->cardBarcode = "2900000012345";
        sale()->fidelityCard = card;
        if (type == TicketType::MultiUseVoucher) {
            cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
            cart_->financialVoucherToCreate->voucherGeneratorCode = "GC50";
            server_->on("POST", createVoucherPath,
                        Reply::json(200, R"({"VoucherInfo":{"Generator":{"VoucherGeneratorId":5},"VoucherCode":"V-1","Amount":10,"Status":2}})"));
        } else if (type == TicketType::FinancialVoucher) {
            auto voucher = std::make_shared<VoucherInfo>();
            voucher->voucherCode = "V-2";
            voucher->amount = 10;
            voucher->generator->voucherGeneratorId = 6;
            cart_->financialVoucherToActivate = voucher;
        }

        payCart(type);
        QTRY_COMPARE(saves(), 1);
        settle();

        const QJsonObject record = lastSaved();
        QCOMPARE(record.value("TransactionNumber").toInteger(), 45);
        QCOMPARE(record.value("TransactionSign").toInteger(), sign);
        QCOMPARE(record.value("ReceiptType").toString(), receiptType);
        QCOMPARE(record.value("ReceiptFiscalNumber").toInteger(), receiptNumber);
        QCOMPARE(record.value("ZReportNumber").toInteger(-1), receiptNumber ? 7 : -1);
        QCOMPARE(record.value("ClientFiscalCode").toString(), "RSSMRA80A01H501U");
        QCOMPARE(QUuid(record.value("CashierUserId").toString()), QUuid("6a2f41a3-c54c-fce8-32d2-0324e1c32e22"));
        QCOMPARE(QUuid(record.value("FidelityCardId").toString()), QUuid("11111111-2222-3333-4444-555555555555"));
        QCOMPARE(record.value("PaybackCard").toObject().value("CardNumber").toString(), "2900000012345");
        QCOMPARE(record.value("PaybackCard").toObject().value("FidelityCardId"), record.value("FidelityCardId"));
        QCOMPARE(record.value("TransactionTime").toString(), countryCode == "ITA" ? QString() : "20260305093015");
        QCOMPARE(record.value("IssuedVoucherCode").toString(), QString());
        const QJsonArray vouchers = record.value("CartVouchers").toArray();
        if (voucherAction.isEmpty()) {
            QCOMPARE(record.value("Items").toArray().size(), 1);
        } else {
            QCOMPARE(vouchers.size(), 1);
            QCOMPARE(vouchers.first().toObject().value("VoucherAction").toString(), voucherAction);
            const QJsonObject payment = record.value("Payments").toArray().first().toObject();
            QCOMPARE(payment.value("VoucherGeneratorId").toInteger(), type == TicketType::FinancialVoucher ? 6 : 5);
            QCOMPARE(payment.value("VoucherCode").toString(), type == TicketType::FinancialVoucher ? "V-2" : "CR-77");
            QCOMPARE(record.value("Items").toArray().isEmpty(), type == TicketType::FinancialVoucher);
        }
        QCOMPARE(requestsTo(progressivePath), type == TicketType::Refund ? 1 : 0);
        QCOMPARE(printer_->calls, prints);
        // The five takings counters are read before each fiscal document.
        const bool fiscal = prints.contains("receipt") || prints.contains("refund");
        QCOMPARE(printer_->counterReads, fiscal ? (QList<int>{0, 1, 2, 3, 4}) : QList<int>());
        QCOMPARE(events_.last(), eventLine("Payment", "Transaction succeeded - " + savedId + " [45]"));
        QVERIFY(events_.contains(eventLine(printed.section('|', 0, 0), printed.section('|', 1))));
        QCOMPARE(topIdentifier(), route);
        if (route == "TransactionStatusViewController")
            QCOMPARE(topScreen()->property("receiptId").toString(), savedId);
        QVERIFY(cartWasReset());
        QCOMPARE(cart_->ticketType, TicketType::Receipt);
        QCOMPARE(display_->clears > 0, true);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A store documenting its sales by invoice: nothing printed, the invoice screen follows.
    // The journal keeps its cart all the same, as it does for every sale.
    void aSaleDocumentedByInvoiceIsSavedWithoutPrinting()
    {
        UserDefaults::standard().setInteger(SettingsController::Keys::fiscalDocumentType, 1);
        server_->on("POST", savePath, Reply::json(200, QByteArray("{\"TransactionId\":\"") + savedId.toLatin1()
                                                           + "\",\"TransactionNumber\":45,\"ResultCode\":0}").hold());
        payCart(TicketType::Receipt, QStringLiteral("CASH"), QStringLiteral("CASH"), false);
        QVERIFY(server_->waitForRequestTo(savePath));
        const auto kept = cartsnapshot::read(PendingSalesJournal::entries().value(0).cart);
        QVERIFY(kept);
        QCOMPARE(kept->cart->cartItems.size(), 1);
        QVERIFY(server_->releaseHeld());
        QTRY_COMPARE(saves(), 1);
        settle();
        QVERIFY(printer_->calls.isEmpty());
        QCOMPARE(topIdentifier(), "InvoiceViewController");
        QCOMPARE(topScreen()->property("receiptId").toString(), savedId);
        QCOMPARE(lastSaved().value("IssuedVoucherCode").toString(), QString());
    }

    // ---- Through the real fiscal printer ----------------------------------------------------

    // A paid sale printed by the XML fiscal printer's driver on a printer at the other end of
    // the network: the record that is saved carries the numbers that printer handed back.
    void aSaleThroughTheFiscalPrinterSavesItsNumbers()
    {
        testing_support::FakeFiscalPrinter device;
        printThrough(device);
        payOneFiscalProduct();
        QTRY_COMPARE(saves(), 1);
        settle();

        // One fiscal receipt (the takings counter is read before it, as a command).
        const auto receipts = fiscalReceipts(device);
        QCOMPARE(receipts.size(), 1);
        const auto& printed = receipts.first();
        QVERIFY(printed.receiptNumber > 0);
        const QJsonObject record = lastSaved();
        QCOMPARE(record.value("ReceiptFiscalNumber").toInteger(), printed.receiptNumber);
        QCOMPARE(record.value("ZReportNumber").toInteger(), printed.zReportNumber);
        QCOMPARE(record.value("TransactionNumber").toInteger(), 45);
        QCOMPARE(topIdentifier(), "TransactionStatusViewController");
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A print through the XML fiscal printer's driver whose answer never came: the printer's
    // takings counter, read as the driver reads it, tells whether the receipt came out; the
    // user is asked when it did not move. One fiscal receipt either way.
    void anUnansweredFiscalPrintIsNeverPrintedTwice_data()
    {
        QTest::addColumn<bool>("cameOut");
        QTest::addColumn<QStringList>("taps");
        QTest::newRow("takings moved on") << true << QStringList{"Retry"};
        QTest::newRow("takings unchanged, it did not come out") << false << QStringList{"Retry", "No"};
    }

    void anUnansweredFiscalPrintIsNeverPrintedTwice()
    {
        QFETCH(bool, cameOut);
        QFETCH(QStringList, taps);
        testing_support::FakeFiscalPrinter device;
        printThrough(device);
        device.setCounter(takingsCounter, 1500000);
        const auto timeout = EpsonFiscalPrinter::requestTimeout();
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(400));
        const auto restore = qScopeGuard([timeout] { EpsonFiscalPrinter::setRequestTimeout(timeout); });

        // The five counter reads are answered; the receipt is printed with its answer lost, or
        // lost on the way.
        for (int read = 0; read < 5; ++read)
            device.script(testing_support::FakeFiscalPrinter::Answer::Normal);
        device.script(cameOut ? testing_support::FakeFiscalPrinter::Answer::Held
                              : testing_support::FakeFiscalPrinter::Answer::NoAnswer);
        payOneFiscalProduct();
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("ReceiptMayBePrintedRetryChecks"));
        if (cameOut)
            device.setCounter(takingsCounter, 1510000);

        // While it is unresolved nothing else prints fiscally on that printer: a Z report now
        // would move the counters the sale is judged by.
        std::optional<PrintResult> zReport;
        SettingsController::shared().printer()->printZReport([&zReport](PrintResult result) { zReport = result; });
        QTRY_VERIFY(zReport);
        QCOMPARE(*zReport, PrintResult::NotPrinted);
        QCOMPARE(alerts().last().message, FiscalPrintGuard::refusalText());
        QVERIFY(alerts().tap("OK"));
        const int requestsBefore = int(device.requests().size());

        for (const QString& tap : taps) {
            QTRY_VERIFY(alerts().openAlert());
            QVERIFY(alerts().tap(tap));
            settle();
        }
        QTRY_COMPARE(saves(), 1);
        settle();

        const auto receipts = fiscalReceipts(device);
        QCOMPARE(receipts.size(), 1);
        QVERIFY(device.rejections().isEmpty());
        // The counter is no receipt number: a receipt whose answer was lost is saved without one.
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), cameOut ? 0 : receipts.first().receiptNumber);
        QCOMPARE(topIdentifier(), "TransactionStatusViewController");
        QVERIFY(int(device.requests().size()) > requestsBefore);
        // Resolved: the printer takes fiscal documents again.
        zReport.reset();
        SettingsController::shared().printer()->printZReport([&zReport](PrintResult result) { zReport = result; });
        QTRY_VERIFY(zReport);
        QCOMPARE(*zReport, PrintResult::Printed);
        device.releaseHeld();
    }

    // The same at the next login, through the XML fiscal printer's driver and the printer as it
    // answers: its counters, read before the receipt went and kept in the journal with the
    // printer's day, tell whether the receipt whose answer was lost came out. Out, it is never
    // printed again, whichever answer the staff give; lost on the way, "Send only" is told the
    // printer counted none, and the receipt prints once.
    void aReceiptLeftInDoubtIsCheckedOnTheFiscalPrintersTakings_data()
    {
        QTest::addColumn<bool>("cameOut");
        QTest::addColumn<QString>("answer");
        QTest::newRow("it came out, print and send") << true << "Print and send";
        QTest::newRow("it came out, send only") << true << "Send only";
        QTest::newRow("lost on the way, send only") << false << "Send only";
        QTest::newRow("lost on the way, print and send") << false << "Print and send";
    }
    void aReceiptLeftInDoubtIsCheckedOnTheFiscalPrintersTakings()
    {
        QFETCH(bool, cameOut);
        QFETCH(QString, answer);
        using Answer = testing_support::FakeFiscalPrinter::Answer;
        testing_support::FakeFiscalPrinter device;
        printThrough(device);
        device.setCounter(takingsCounter, 1500000);
        const auto timeout = EpsonFiscalPrinter::requestTimeout();
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(400));
        const auto restore = qScopeGuard([timeout] { EpsonFiscalPrinter::setRequestTimeout(timeout); });
        for (int read = 0; read < FiscalPrintRun::takingsCounters; ++read)
            device.script(Answer::Normal);
        device.script(cameOut ? Answer::Held : Answer::NoAnswer);
        payOneFiscalProduct();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        QCOMPARE(fiscalReceipts(device).size(), cameOut ? 1 : 0);

        // The next run.
        delete cart_->closing();
        cart_->resetSale();
        alerts().clear();
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized(answer)));
        if (!cameOut && answer == "Send only") {
            QTRY_COMPARE(alerts().last().message, localized("SaleHeldNotCountedByPrinter").arg("45"));
            QVERIFY(alerts().tap(localized("Print the receipt")));
        }
        QTRY_COMPARE(saves(), 1);
        settle();
        const auto receipts = fiscalReceipts(device);
        QCOMPARE(receipts.size(), 1);
        QVERIFY(device.rejections().isEmpty());
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), cameOut ? 0 : receipts.first().receiptNumber);
        QCOMPARE(alertMessages().contains(localized("SaleHeldCountedByPrinter").arg("45")), cameOut && answer == "Print and send");
        QCOMPARE(device.counter(takingsCounter), qint64(1600000));
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        device.releaseHeld();
    }

    // A receipt held open on the printer (its paper out) has not moved the counters yet: a read
    // beside it cannot tell, and the staff's word stands either way.
    void aReadBesideAnOpenReceiptCannotTell()
    {
        testing_support::FakeFiscalPrinter device;
        printThrough(device);
        const auto timeout = EpsonFiscalPrinter::requestTimeout();
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(400));
        const auto restore = qScopeGuard([timeout] { EpsonFiscalPrinter::setRequestTimeout(timeout); });
        for (int read = 0; read < FiscalPrintRun::takingsCounters; ++read)
            device.script(testing_support::FakeFiscalPrinter::Answer::Normal);
        device.script(testing_support::FakeFiscalPrinter::Answer::NoAnswer);
        payOneFiscalProduct();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        alerts().clear();
        // Unmoved, but with a receipt open: "It was printed" is taken as said.
        device.setStatus(QStringLiteral("00100"));
        QVERIFY(!backToTheCart());
        QVERIFY(alerts().tap(localized("It was printed")));
        // Each read's answer shows the open receipt, as the driver tells any status.
        for (int read = 0; read < FiscalPrintRun::takingsCounters; ++read) {
            QTRY_VERIFY(alerts().openAlert() && alerts().last().title == localized("Warning"));
            QVERIFY(alerts().tap("OK"));
        }
        QTRY_COMPARE(saves(), 1);
        settle();
        QVERIFY(!alertMessages().contains(localized("SaleHeldNotCountedByPrinter").arg("45")));
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 0);
        QVERIFY(fiscalReceipts(device).isEmpty());
    }

    // A printer that takes the connection and never answers is waited on once before the staff
    // are told. Silent at its first takings counter read, the reads end there and the receipt is
    // not sent; silent at the receipt, the receipt may be out, and silent again while that is
    // resolved, the staff are asked after one read. Once it answers, one receipt, one save.
    void aSilentPrinterIsWaitedOnOnceBeforeTheStaffAreTold_data()
    {
        QTest::addColumn<int>("answeredReads");
        QTest::addColumn<QString>("told");
        QTest::newRow("silent from its first read") << 0 << "The printer did not answer: the receipt was not printed";
        QTest::newRow("silent from the receipt on") << FiscalPrintRun::takingsCounters
                                                    << receiptMayBeOut;
    }

    void aSilentPrinterIsWaitedOnOnceBeforeTheStaffAreTold()
    {
        QFETCH(int, answeredReads);
        QFETCH(QString, told);
        using Answer = testing_support::FakeFiscalPrinter::Answer;
        testing_support::FakeFiscalPrinter device;
        printThrough(device);
        const auto timeout = EpsonFiscalPrinter::requestTimeout();
        const std::chrono::milliseconds wait(800);
        EpsonFiscalPrinter::setRequestTimeout(wait);
        const auto restore = qScopeGuard([timeout] { EpsonFiscalPrinter::setRequestTimeout(timeout); });
        for (int read = 0; read < answeredReads; ++read)
            device.script(Answer::Normal);
        // Then silent, whatever the till sends.
        for (int request = 0; request < 2 * (FiscalPrintRun::takingsCounters + 1); ++request)
            device.script(Answer::NoAnswer);
        // How many requests the till sent and how long the staff were told after the first
        // request left unanswered came (`answered` before it): the wait is timed from the
        // printer's side, whatever the till did before it on a loaded machine.
        const auto toldAfter = [this, &device](qsizetype requestsBefore, int answered) {
            QElapsedTimer clock;
            [&] { QTRY_VERIFY_WITH_TIMEOUT(device.requests().size() > requestsBefore + answered, 10000); }();
            clock.start();
            [&] { QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 10000); }();
            return std::pair(int(device.requests().size() - requestsBefore), clock.elapsed());
        };

        payOneFiscalProduct();
        const auto [sent, waited] = toldAfter(0, answeredReads);
        QCOMPARE(sent, answeredReads + 1);
        QVERIFY2(waited < 2 * wait.count(), qPrintable(QStringLiteral("told after %1 ms").arg(waited)));
        QCOMPARE(alerts().last().message, told);
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        QVERIFY(fiscalReceipts(device).isEmpty());

        if (answeredReads > 0) {
            // Still silent: the unanswered receipt is asked about after its first read.
            QVERIFY(alerts().tap(localized("Retry")));
            const auto [resolveSent, resolveWaited] = toldAfter(device.requests().size(), 0);
            QCOMPARE(resolveSent, 1);
            QVERIFY2(resolveWaited < 2 * wait.count(), qPrintable(QStringLiteral("asked after %1 ms").arg(resolveWaited)));
            QCOMPARE(alerts().last().message, localized("Did the receipt come out of the printer?"));
        }

        // The printer answers again; the staff retry (or say it did not come out).
        device.clear();
        QVERIFY(alerts().tap(localized(answeredReads > 0 ? "No" : "Retry")));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(fiscalReceipts(device).size(), 1);
        QVERIFY(device.rejections().isEmpty());
        QCOMPARE(topIdentifier(), "TransactionStatusViewController");
    }

    // A print without an answer is told in the words of its document, with the actions of any
    // failed print: one that went may be out and holds its cart (and a fiscal one the printer,
    // until it is resolved); a printer silent before the fiscal document went leaves nothing out,
    // the cart and the printer free.
    void aPrintWithoutAnAnswerIsToldAsSuch_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<bool>("silentRead");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("prints");
        QTest::addColumn<bool>("printerHeld");
        QTest::addColumn<bool>("cartHeld");
        QTest::newRow("receipt, printer silent at its first read") << TicketType::Receipt << true
                                                                   << "The printer did not answer: the receipt was not printed"
                                                                   << QStringList{} << false << false;
        QTest::newRow("refund, printer silent at its first read") << TicketType::Refund << true
                                                                  << "The printer did not answer: the refund was not printed"
                                                                  << QStringList{} << false << false;
        QTest::newRow("receipt sent, no answer") << TicketType::Receipt << false << receiptMayBeOut << QStringList{"receipt"}
                                                 << true << true;
        QTest::newRow("refund sent, no answer") << TicketType::Refund << false << refundMayBeOut << QStringList{"refund"}
                                                << true << true;
        // A gift voucher is no fiscal document: the printer stays free, its sale held.
        QTest::newRow("gift voucher sent, no answer") << TicketType::FinancialVoucher << false << voucherMayBeOut
                                                      << QStringList{"slip"} << false << true;
    }

    void aPrintWithoutAnAnswerIsToldAsSuch()
    {
        QFETCH(TicketType, type);
        QFETCH(bool, silentRead);
        QFETCH(QString, told);
        QFETCH(QStringList, prints);
        QFETCH(bool, printerHeld);
        QFETCH(bool, cartHeld);
        sellVoucherOf(type);
        if (silentRead)
            printer_->silentReads = 1;
        else
            printer_->results = {PrintResult::NoReply};
        payCart(type);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, told);
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Retry"), localized("Cancel")}));
        QCOMPARE(printer_->calls, prints);
        const QList<int> reads = silentRead ? QList<int>{0} : printerHeld ? QList<int>{0, 1, 2, 3, 4} : QList<int>{};
        QCOMPARE(printer_->counterReads, reads);
        QCOMPARE(FiscalPrintGuard::admits(FiscalPrintGuard::currentPrinter()), !printerHeld);
        QCOMPARE(saves(), 0);
        // Paused, the cart stays as it printed only when its document may be out.
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        QVERIFY(cart_->closing());
        QCOMPARE(cart_->closing()->cartLocked(), cartHeld);
        QCOMPARE(cart_->paymentsHeld(), cartHeld);
    }

    // ---- One closing at a time, and the journal ---------------------------------------------------

    void aSecondReportDuringAClosingIsIgnored()
    {
        server_->on("GET", numberPath, Reply::json(200, R"({"value":45})").hold());
        fillCart({product("A1", 10.0)});
        auto payment = Payment::initWithPaymentType(std::make_shared<PaymentType>(), 10.0);
        cart_->paymentsCompleted({payment}, 10.0, 0.0, 10.0, 0.0);
        cart_->paymentsCompleted({payment}, 10.0, 0.0, 10.0, 0.0);
        QVERIFY(server_->waitForRequestTo(numberPath));
        QTest::qWait(50);
        QCOMPARE(requestsTo(numberPath), 1);
        QVERIFY(server_->releaseHeld());
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->fiscalPrints(), 1);
    }

    // The paid sale is in the journal before its first request goes out, and from then on the
    // journal holds the record exactly as it is sent.
    void thePaidSaleWaitsInTheJournalFromItsPayment()
    {
        server_->on("GET", numberPath, Reply::json(200, R"({"value":45})").hold());
        server_->on("POST", savePath, Reply::json(200, R"({"ResultCode":0})").hold());
        payCart(TicketType::Receipt, QStringLiteral("CASH"), QStringLiteral("CASH"), false);
        QVERIFY(server_->waitForRequestTo(numberPath));
        QList<PendingSalesJournal::Entry> pending = PendingSalesJournal::entries();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().kind, PendingSalesJournal::kindCart);
        QCOMPARE(pending.first().paidAt, QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15)));
        QVERIFY(pending.first().record.isEmpty());
        const auto kept = cartsnapshot::read(pending.first().cart);
        QVERIFY(kept);
        QCOMPARE(kept->cart->payments.size(), 1);
        QCOMPARE(kept->cart->payments.first()->amount, std::optional<double>(10.0));

        QVERIFY(server_->releaseHeld());
        QVERIFY(server_->waitForRequestTo(savePath));
        pending = PendingSalesJournal::entries();
        QCOMPARE(pending.size(), 1);
        QVERIFY(pending.first().receiptNumbersRecorded);
        QCOMPARE(pending.first().sendDays, QList<QDate>{QDate(2026, 3, 5)});
        // What a sale recovered after a crash would send is what was sent.
        QCOMPARE(pending.first().record, lastSaved());
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);

        QVERIFY(server_->releaseHeld());
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        settle();
        // Saved without an id: reset, the payment screens closed, nothing else to show.
        QVERIFY(cartWasReset());
        QCOMPARE(topIdentifier(), "shoppingCartViewController");
        // A late report of the same payments closes nothing again.
        cart_->paymentsCompleted({Payment::initWithPaymentType(std::make_shared<PaymentType>(), 10.0)}, 10.0, 0.0, 10.0, 0.0);
        settle();
        QCOMPARE(requestsTo(numberPath), 1);
        QCOMPARE(printer_->fiscalPrints(), 1);
        QCOMPARE(saves(), 1);
    }

    // A crash between payment and number leaves the sale in the journal without a number: the
    // next login closes it all the way (number, print, save), under the same entry.
    void aSalePaidButNeverNumberedIsClosedAfterTheNextLogin()
    {
        server_->on("GET", numberPath, Reply::json(200, R"({"value":45})").hold());
        payCart(TicketType::Receipt, QStringLiteral("CASH"), QStringLiteral("CASH"), false);
        QVERIFY(server_->waitForRequestTo(numberPath));
        // The app goes down here; the number it asked for reaches nobody.
        delete cart_->closing();
        QVERIFY(server_->releaseHeld());
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        cart_->resetSale();
        answerNumbersAndSaves();

        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Close the sale"), localized("Cancel")}));
        QVERIFY(alerts().tap(localized("Close the sale")));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->calls, QStringList{"receipt"});
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
        QCOMPARE(lastSaved().value("Payments").toArray().size(), 1);
        QCOMPARE(lastSaved().value("Items").toArray().size(), 1);
        QCOMPARE(alerts().last().message, localized("PendingSaleSent"));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        // The run's own sale is untouched.
        QVERIFY(cartWasReset());
    }

    // Files of the journal that do not read (cut short, wrong types) are named in the log, set
    // aside and told once; a sale that may have printed is never offered for printing.
    void theJournalKeepsOnlyWhatItCanNameAndRead()
    {
        const QDateTime paid(QDate(2026, 3, 5), QTime(9, 0));
        PendingSalesJournal::Entry entry{.id = "../escape", .kind = "cart", .paidAt = paid, .sendDays = {},
                                         .record = {{"TransactionNumber", 61}}, .cart = {}, .sale = {}};
        QVERIFY(!PendingSalesJournal::write(entry));
        entry.id = PendingSalesJournal::newId();
        QVERIFY(PendingSalesJournal::write(entry));
        const QDir folder(journal_.path());
        const QList<QByteArray> broken{"{\"kind\":", R"({"kind":"cart","paidAt":"2026-03-05T09:00:00","record":"sale"})",
                                       R"({"kind":"cart","paidAt":"2026-03-05T09:00:00","sendDays":[7],"record":{"A":1}})"};
        QStringList names;
        for (const QByteArray& text : broken) {
            QFile file(folder.filePath(PendingSalesJournal::newId() + ".json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            names << QFileInfo(file).fileName();
        }
        QStringList unreadable;
        QCOMPARE(PendingSalesJournal::entries(&unreadable).size(), 1);
        names.sort();
        unreadable.sort();
        QCOMPARE(unreadable, names);

        // Told once after a login; the files stay, under another name, and are not read again.
        server_->on("GET", receiptsPath, Reply::json(200, receiptsReply({receiptOf(61, 3, 0)})));
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("PendingSaleUnreadable"));
        QVERIFY(alerts().tap("OK"));
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().last().message.contains("61"));
        QCOMPARE(folder.entryList({"*.unreadable"}, QDir::Files).size(), 3);
        unreadable.clear();
        QCOMPARE(PendingSalesJournal::entries(&unreadable).size(), 1);
        QVERIFY(unreadable.isEmpty());
        for (const QString& name : folder.entryList({"*.unreadable"}, QDir::Files))
            QVERIFY(QFile::remove(folder.filePath(name)));
        PendingSalesJournal::remove(entry.id);
    }

    // A journal folder that cannot be written leaves every sale unguarded against a crash: the
    // user is told after the login, and once at the sale whose entry could not be written,
    // which goes on to its save.
    void aJournalThatCannotBeWrittenIsTold()
    {
        // Under a file: no folder can be made there, whoever runs the test.
        QFile blocker(journal_.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PendingSalesJournal::setDirectory(blocker.fileName() + QStringLiteral("/pending-sales"));
        const auto restore = qScopeGuard([this] {
            PendingSalesJournal::setDirectory(journal_.path());
            QFile::remove(journal_.filePath(QStringLiteral("blocker")));
        });
        QVERIFY(!PendingSalesJournal::isWritable());

        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("JournalFolderNotWritable"));
        QVERIFY(alerts().tap("OK"));
        settle();

        alerts().clear();
        payCart();
        QTRY_COMPARE(saves(), 1);
        QCOMPARE(alertMessages().count(localized("JournalEntryNotWritten")), 1);
    }

    // An entry whose kind nothing takes on ("cart" mistyped) is set aside and told like one that
    // does not read, then the next sale is offered; it is not met again at the next login.
    void anEntryOfAKindNothingTakesOnIsSetAsideAndTold()
    {
        const QDir folder(journal_.path());
        PendingSalesJournal::Entry stray{.id = PendingSalesJournal::newId(), .kind = "cert",
                                         .paidAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0)), .sendDays = {},
                                         .record = {{"TransactionNumber", 60}}, .cart = {}, .sale = {}};
        QVERIFY(PendingSalesJournal::write(stray));
        PendingSalesJournal::Entry sale = stray;
        sale.id = PendingSalesJournal::newId();
        sale.kind = PendingSalesJournal::kindCart;
        sale.paidAt = sale.paidAt.addSecs(60);
        sale.record = {{"TransactionNumber", 61}};
        QVERIFY(PendingSalesJournal::write(sale));
        server_->on("GET", receiptsPath, Reply::json(200, receiptsReply({receiptOf(61, 3, 0)})));

        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("PendingSaleUnreadable"));
        QVERIFY(alerts().tap("OK"));
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().last().message.contains("61"));
        QVERIFY(!QFile::exists(folder.filePath(stray.id + ".json")));
        QCOMPARE(folder.entryList({stray.id + "*.unreadable"}, QDir::Files).size(), 1);
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        for (const QString& name : folder.entryList({"*.unreadable"}, QDir::Files))
            QVERIFY(QFile::remove(folder.filePath(name)));
        PendingSalesJournal::remove(sale.id);
    }

    // After a login a sale left in the journal is offered; one already in the back office is
    // not sent again. A flag that is not a clear "no", or a record with a receipt number, means
    // that the receipt may have come out: the sale is only sent.
    void aPendingSaleIsOfferedAfterTheNextLogin_data()
    {
        QTest::addColumn<QJsonValue>("numbersRecorded");
        QTest::addColumn<qint64>("receiptNumber");
        QTest::addColumn<bool>("alreadySaved");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<int>("saveRequests");
        QTest::newRow("printed, not saved") << QJsonValue(true) << qint64(12) << false << "OK" << 1;
        QTest::newRow("printed, saved after all") << QJsonValue(true) << qint64(12) << true << "OK" << 0;
        QTest::newRow("maybe not printed, send only") << QJsonValue(false) << qint64(0) << false << "Send only" << 1;
        QTest::newRow("a flag that is not a boolean") << QJsonValue("no") << qint64(0) << false << "OK" << 1;
        QTest::newRow("not flagged, but a receipt number") << QJsonValue(false) << qint64(12) << false << "OK" << 1;
    }

    void aPendingSaleIsOfferedAfterTheNextLogin()
    {
        QFETCH(QJsonValue, numbersRecorded);
        QFETCH(qint64, receiptNumber);
        QFETCH(bool, alreadySaved);
        QFETCH(QString, tap);
        QFETCH(int, saveRequests);
        if (alreadySaved)
            server_->on("GET", receiptsPath, Reply::json(200, receiptsReply({receiptOf(61, 3, 0)})));
        const QString id = PendingSalesJournal::newId();
        QFile file(QDir(journal_.path()).filePath(id + ".json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QJsonObject stored{{"kind", "cart"}, {"paidAt", "2026-03-04T18:00:00"}, {"receiptNumbersRecorded", numbersRecorded},
                                 {"record", QJsonObject{{"TransactionNumber", 61}, {"ReceiptFiscalNumber", receiptNumber},
                                                        {"ReceiptType", "E"}, {"CashRegister", 3}}},
                                 {"cart", cartsnapshot::write(*cartOf({product("A1", 10.0)}), std::nullopt, std::nullopt)}};
        file.write(QJsonDocument(stored).toJson());
        file.close();
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().last().message.contains("61"));
        QVERIFY(alerts().tap(tap));
        settle();
        // The day it was paid first, then today; a sale found is not looked for further.
        QStringList days;
        for (const auto& request : server_->requests()) {
            if (request.path == receiptsPath)
                days << (request.target.contains("2026-03-04") ? "paid" : request.target.contains("2026-03-05") ? "today" : "other");
        }
        QCOMPARE(days, alreadySaved ? QStringList{"paid"} : (QStringList{"paid", "today"}));
        QCOMPARE(saves(), saveRequests);
        if (saveRequests)
            QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), receiptNumber);
        QVERIFY(printer_->calls.isEmpty());
        QCOMPARE(alerts().last().message, localized("PendingSaleSent"));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A pending sale the back office refuses is not offered with only an OK at every login: it
    // may be tried again, left, or given up (confirmed, with the warning about its card
    // payments). Looking for it leaves the receipts the receipts screens show as they were.
    void aRefusedPendingSaleCanBeGivenUp()
    {
        saveAnswers(2);
        payCart(TicketType::Receipt, QStringLiteral("CC"), QStringLiteral("EFT"));
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Retry"), localized("Give up"), localized("Cancel")}));
        // The app goes down with the alert open.
        delete cart_->closing();
        cart_->resetSale();
        alerts().clear();
        auto shown = std::make_shared<Receipt>();
        shown->receiptNumber = 7;
        StateController::shared()._receiptView = {shown};

        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("OK"));
        QTRY_COMPARE(saves(), 2);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, "Sale refused. Rule 4 forbids it.");
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Retry"), localized("Give up"), localized("Cancel")}));
        QVERIFY(alerts().tap(localized("Give up")));
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().last().message.contains("45"));
        QVERIFY(!PendingSalesJournal::entries().isEmpty());
        QVERIFY(alerts().tap(localized("Give up")));
        // Its payment is a card's (of the type the fixture names "Cash"): reversed at the terminal.
        QTRY_COMPARE(alerts().last().message, localized("GivenUpPaid").arg("45", "Cash 10.00 to reverse at the terminal") + "\n\n"
                                                  + localized("GiveUpReceiptStays").arg(" 42"));
        QVERIFY(alerts().tap("OK"));
        settle();
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QVERIFY(!alerts().openAlert());
        QCOMPARE(StateController::shared()._receiptView.size(), 1);
        QCOMPARE(StateController::shared()._receiptView.first(), shown);
    }

    // A sale being paid by card notes each charge in the journal before it goes out: after a
    // crash the next login names each (amount, STAN; one never answered as of unknown outcome)
    // and gives it up only when confirmed, or keeps it for the next login. What a sale given up
    // there had taken is noted for the day close, as at the till: the cash taken before its
    // cards to hand back, a card (one taken on a terminal of its own too) to reverse at the
    // terminal.
    void cardChargesOfASaleLeftWhileBeingPaidAreNamedAtTheNextLogin_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("before"); // the code of a payment taken before the cards
        QTest::addColumn<QString>("asked");  // the give-up's question, after its card charges
        QTest::addColumn<QStringList>("noted"); // the day close's note, each payment as told; none: kept
        const QString charges = QStringLiteral("6.00 (STAN 000777), 4.00");
        const QStringList cards{"Card charge 6.00 (STAN 000777) to reverse at the terminal",
                                "Card charge 4.00 of unknown outcome: check it at the terminal, and reverse it there if it went through"};
        QTest::newRow("given up, confirmed") << localized("Give up") << "" << localized("PayingSaleGiveUpQuestion").arg(charges) << cards;
        QTest::newRow("given up, cash taken before")
            << localized("Give up") << "CASH"
            << localized("PayingSaleGiveUpQuestion").arg(charges) + "\n\n" + localized("PayingSaleGiveUpHandBack").arg("Cash 5.00")
            << QStringList{"Cash 5.00 to hand back from the drawer"} + cards;
        QTest::newRow("given up, a card taken offline before")
            << localized("Give up") << "CCOFF" << localized("PayingSaleGiveUpQuestion").arg(charges + ", Card 5.00")
            << QStringList{"Card 5.00 to reverse at the terminal"} + cards;
        QTest::newRow("cancelled") << localized("Cancel") << "CASH" << "" << QStringList();
    }
    void cardChargesOfASaleLeftWhileBeingPaidAreNamedAtTheNextLogin()
    {
        QFETCH(QString, answer);
        QFETCH(QString, before);
        QFETCH(QString, asked);
        QFETCH(QStringList, noted);
        const std::shared_ptr<Payment> approved = noteTwoCardCharges();
        if (!before.isEmpty()) {
            const auto kind = before == "CASH" ? paymentType("CASH", "CASH", "Cash") : paymentType(before, "EFT", "Card");
            cart_->paymentsChanged({Payment::initWithPaymentType(kind, 5.0), approved});
        }
        // Offered at no login of this run while its sale is being paid.
        offerPendingSales(cart_);
        settle();
        QVERIFY(!alerts().openAlert());
        // The app goes down here, and starts again.
        cardcharges::payingNow().clear();
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().last().message.contains("6.00 (STAN 000777)"));
        QVERIFY(alerts().last().message.contains(localized("PayingSaleUnknown").arg("4.00")));
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Back to the sale"), localized("Give up"), localized("Cancel")}));
        QVERIFY(alerts().tap(answer));
        if (answer == localized("Give up")) {
            QTRY_VERIFY(alerts().openAlert());
            QCOMPARE(alerts().last().message, asked);
            QVERIFY(!PendingSalesJournal::entries().isEmpty());
            QVERIFY(givenupsales::of(now_.date()).isEmpty());
            QVERIFY(alerts().tap(localized("Give up")));
        }
        settle();
        QCOMPARE(PendingSalesJournal::entries().isEmpty(), !noted.isEmpty());
        const QList<givenupsales::Sale> given = givenupsales::of(now_.date());
        QCOMPARE(given.size(), noted.isEmpty() ? 0 : 1);
        if (noted.isEmpty())
            return;
        QCOMPARE(givenupsales::told(given.first().payments, false), noted);
        QVERIFY(!given.first().refund);
        QCOMPARE(given.first().document, givenupsales::Document::None);
        cart_->resetSale();
    }

    // Cash taken before a card charge is money of the sale as much as the card: the entry its
    // charges are noted in keeps it, the next login names it (and asks for it to be handed back
    // on a give-up), and "Back to the sale" brings it back with the approved charge.
    void cashTakenBeforeACardIsKeptWithItsCharges()
    {
        Storyboard::registerScreen(QStringLiteral("Main"), QStringLiteral("paymentViewController"),
                                   [] { return new StubScreen(QStringLiteral("paymentViewController")); });
        const auto cash = paymentType("CASH", "CASH", "Cash");
        const std::shared_ptr<Payment> taken = Payment::initWithPaymentType(cash, 4.0);
        fillCart({product("A1", 10.0)});
        cart_->paymentsChanged({taken});
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        const auto card = paymentType("EP1", "EFT", "Card");
        CardChargeNote approved = CardChargeNote::sent(600);
        QVERIFY(cart_->noteCardCharge(approved));
        approved.state = CardChargeNote::State::Approved;
        approved.payment = Payment::initWithPaymentType(card, 6.0);
        approved.payment->STAN = QStringLiteral("000777");
        QVERIFY(cart_->noteCardCharge(approved));
        // The screen takes the card too: one payment each, however often the entry is written.
        cart_->paymentsChanged({taken, approved.payment});
        const PendingSalesJournal::Entry entry = PendingSalesJournal::entries().value(0);
        QVERIFY(entry.paying);

        // The app goes down here, and starts again.
        cardcharges::payingNow().clear();
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().last().message.contains(localized("PayingSaleApproved").arg("6.00 (STAN 000777)")));
        QVERIFY(alerts().last().message.contains(localized("PayingSaleAlsoTaken").arg("Cash 4.00")));
        QVERIFY(alerts().tap(localized("Give up")));
        QTRY_COMPARE(alerts().last().message, localized("PayingSaleGiveUpQuestion").arg("6.00 (STAN 000777)") + "\n\n"
                                                  + localized("PayingSaleGiveUpHandBack").arg("Cash 4.00"));
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        alerts().clear();

        cart_->resetSale();
        QVERIFY(cart_->resumePaying(entry));
        settle();
        QCOMPARE(topIdentifier(), "paymentViewController");
        const auto payments = topScreen()->property("payments").value<QList<std::shared_ptr<Payment>>>();
        QCOMPARE(payments.size(), 2);
        QCOMPARE(cardcharges::describePayment(*payments.at(0)), "Cash 4.00");
        QCOMPARE(cardcharges::describePayment(*payments.at(1)), "Card 6.00 (STAN 000777)");
        cart_->resetSale();
        PendingSalesJournal::remove(entry.id);
    }

    // A sale left while it was paid is named by what its entry holds: a Satispay payment as one
    // (also one an older version noted without its kind), to check or refund in the Satispay
    // service; an order's sale by the order's number and customer (an older entry by its day).
    // Paid the day before and given up at this sign-in, it is named at this day's close, whose
    // drawer its cash leaves, with the time it was paid.
    void aSaleLeftWhilePaidIsNamedByWhatItsEntryHolds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("sale");
        QTest::addColumn<QJsonArray>("charges");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QString>("giveUp");
        // Given up, the day close's note names an order's sale by its order.
        QTest::addColumn<givenupsales::OrderSale>("orderSale");
        QTest::addColumn<qint64>("orderNumber");
        const auto cartSaleOf = givenupsales::OrderSale::None;
        const auto deliveryOf = givenupsales::OrderSale::Delivery;
        auto card = std::make_shared<PaymentType>();
        card->Code = QStringLiteral("EP1");
        card->Name = QStringLiteral("Card");
        auto satispayType = std::make_shared<PaymentType>();
        satispayType->Code = QStringLiteral("EPSTP");
        satispayType->Name = QStringLiteral("Satispay");
        CardChargeNote approved = CardChargeNote::sent(66330);
        approved.state = CardChargeNote::State::Approved;
        approved.payment = Payment::initWithPaymentType(card, 663.3);
        approved.payment->STAN = QStringLiteral("000002");
        CardChargeNote satispay = CardChargeNote::sent(1250);
        satispay.kind = CardChargeNote::Kind::Satispay;
        satispay.payment = Payment::initWithPaymentType(satispayType, 12.5);
        satispay.payment->STAN = QStringLiteral("sp-7");
        QJsonObject olderSatispay = satispay.toJson();
        olderSatispay.remove(QStringLiteral("kind"));
        const QString day = QLocale().toString(QDate(2026, 3, 4), QLocale::ShortFormat);
        const QString cart = PendingSalesJournal::kindCart;
        const QJsonObject cartSale = cartsnapshot::writeSale(cartsnapshot::SaleFacts());
        const QString delivery = QStringLiteral("workOrderDelivery");
        const QJsonObject order{{"orderId", "0A000000-0000-4000-8000-000000000001"}, {"orderNumber", 663}, {"customer", "Sara Ferrandi"}};
        const QString cardGiveUp = localized("PayingSaleGiveUpQuestion").arg("663.30 (STAN 000002)");
        const QString satispayUnknown = localized("PayingSaleSatispayUnknown").arg("12.50 (Satispay sp-7)");
        const QString satispayGiveUp = localized("PayingSaleGiveUpSatispayQuestion").arg("12.50 (Satispay sp-7)");

        QTest::newRow("a Satispay accept left unanswered")
            << cart << cartSale << QJsonArray{satispay.toJson()}
            << QStringList{localized("PayingSaleLeft").arg(day), satispayUnknown} << satispayGiveUp
            << cartSaleOf << qint64(0);
        QTest::newRow("a Satispay accept an older version noted")
            << cart << cartSale << QJsonArray{olderSatispay}
            << QStringList{localized("PayingSaleLeft").arg(day), satispayUnknown} << satispayGiveUp
            << cartSaleOf << qint64(0);
        QTest::newRow("a card and a Satispay payment")
            << cart << cartSale << QJsonArray{approved.toJson(), satispay.toJson()}
            << QStringList{localized("PayingSaleLeft").arg(day), localized("PayingSaleApproved").arg("663.30 (STAN 000002)"),
                           satispayUnknown}
            << cardGiveUp + "\n\n" + localized("PayingSaleGiveUpSatispay").arg("12.50 (Satispay sp-7)")
            << cartSaleOf << qint64(0);
        QTest::newRow("an order's sale")
            << delivery << order << QJsonArray{approved.toJson()}
            << QStringList{localized("PayingOrderSaleLeftFor").arg("663", "Sara Ferrandi", day),
                           localized("PayingSaleApproved").arg("663.30 (STAN 000002)"), localized("PayingOrderSaleAgain")}
            << cardGiveUp
            << deliveryOf << qint64(663);
        QJsonObject nameless = order;
        nameless.insert("customer", "");
        QTest::newRow("an order's sale without its customer's name")
            << QStringLiteral("workOrderAdvance") << nameless << QJsonArray{approved.toJson()}
            << QStringList{localized("PayingOrderSaleLeft").arg("663", day),
                           localized("PayingSaleApproved").arg("663.30 (STAN 000002)"), localized("PayingOrderSaleAgain")}
            << cardGiveUp
            << givenupsales::OrderSale::Advance << qint64(663);
        QTest::newRow("an order's sale an older version noted")
            << delivery << QJsonObject{{"orderId", "0A000000-0000-4000-8000-000000000001"}} << QJsonArray{approved.toJson()}
            << QStringList{localized("PayingSaleLeft").arg(day), localized("PayingSaleApproved").arg("663.30 (STAN 000002)"),
                           localized("PayingOrderSaleAgain")}
            << cardGiveUp
            << deliveryOf << qint64(0);
    }
    void aSaleLeftWhilePaidIsNamedByWhatItsEntryHolds()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, sale);
        QFETCH(QJsonArray, charges);
        QFETCH(QStringList, named);
        QFETCH(QString, giveUp);
        QFETCH(givenupsales::OrderSale, orderSale);
        QFETCH(qint64, orderNumber);
        PendingSalesJournal::Entry entry{.id = PendingSalesJournal::newId(), .kind = kind,
                                         .paidAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0)), .sendDays = {},
                                         .receiptNumbersRecorded = false, .record = {}, .cart = {}, .sale = sale,
                                         .paying = true, .charges = charges};
        QVERIFY(PendingSalesJournal::write(entry));
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, named.join("\n\n"));
        QVERIFY(alerts().tap(localized("Give up")));
        QTRY_COMPARE(alerts().last().message, giveUp);
        QVERIFY(alerts().tap(localized("Give up")));
        settle();
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QVERIFY(givenupsales::of(QDate(2026, 3, 4)).isEmpty());
        const QList<givenupsales::Sale> given = givenupsales::of(now_.date());
        QCOMPARE(given.size(), 1);
        QCOMPARE(given.first().paidAt, entry.paidAt);
        QCOMPARE(given.first().givenUpAt, now_);
        QCOMPARE(given.first().orderSale, orderSale);
        QCOMPARE(given.first().orderNumber, orderNumber);
        givenupsales::forgetBefore(now_.date().addDays(1));
    }

    // A charge the journal cannot note is told once, by the screen that would have sent it
    // (nothing goes out, nothing of it is kept); an answer that cannot be noted is told here,
    // once, since its charge went out with the sale unguarded.
    void aChargeTheJournalCannotNoteIsToldOnce_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("told");
        QTest::newRow("its first note") << false << 0;
        QTest::newRow("its answer") << true << 1;
    }
    void aChargeTheJournalCannotNoteIsToldOnce()
    {
        QFETCH(bool, answer);
        QFETCH(int, told);
        fillCart({product("A1", 10.0)});
        CardChargeNote note = CardChargeNote::sent(1000);
        if (answer) {
            QVERIFY(cart_->noteCardCharge(note));
            note.state = CardChargeNote::State::Refused;
        }
        // The sale given up once the journal can be written again.
        const auto reset = qScopeGuard([this] { cart_->resetSale(); });
        QFile blocker(journal_.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PendingSalesJournal::setDirectory(blocker.fileName() + QStringLiteral("/pending-sales"));
        const auto restore = qScopeGuard([this] {
            PendingSalesJournal::setDirectory(journal_.path());
            QFile::remove(journal_.filePath(QStringLiteral("blocker")));
        });
        QVERIFY(!cart_->noteCardCharge(note));
        QVERIFY(!cart_->noteCardCharge(note));
        settle();
        QCOMPARE(alertMessages().count(localized("JournalEntryNotWritten")), told);
        // A note never written is no charge of the sale: nothing to ask about or name.
        QCOMPARE(cart_->notedCardCharges().size(), answer ? 1 : 0);
    }

    // A charge note read back from the journal names whole, positive cents or is not taken.
    void aCardChargeNoteIsReadOnlyWithWholeCents_data()
    {
        QTest::addColumn<QJsonValue>("cents");
        QTest::addColumn<qint64>("read");
        QTest::newRow("whole") << QJsonValue(600) << qint64(600);
        QTest::newRow("a fraction") << QJsonValue(0.5) << qint64(-1);
        QTest::newRow("a fraction above one") << QJsonValue(12.5) << qint64(-1);
        QTest::newRow("beyond any whole number") << QJsonValue(1e300) << qint64(-1);
        QTest::newRow("zero") << QJsonValue(0) << qint64(-1);
        QTest::newRow("negative") << QJsonValue(-600) << qint64(-1);
        QTest::newRow("text") << QJsonValue(QStringLiteral("600")) << qint64(-1);
    }
    void aCardChargeNoteIsReadOnlyWithWholeCents()
    {
        QFETCH(QJsonValue, cents);
        QFETCH(qint64, read);
        QJsonObject object = CardChargeNote::sent(600).toJson();
        object.insert(QStringLiteral("cents"), cents);
        const std::optional<CardChargeNote> note = CardChargeNote::fromJson(object);
        QCOMPARE(note ? note->cents : qint64(-1), read);
    }

    // Taken back after a crash, the sale is paid with its approved charge in, and its entry
    // becomes the sale's; refusals alone leave no entry behind.
    void aSaleTakenBackIsPaidWithItsApprovedChargeUnderTheSameEntry()
    {
        Storyboard::registerScreen(QStringLiteral("Main"), QStringLiteral("paymentViewController"),
                                   [] { return new StubScreen(QStringLiteral("paymentViewController")); });
        const auto unregister = qScopeGuard([] {
            Storyboard::registerScreen(QStringLiteral("Main"), QStringLiteral("paymentViewController"),
                                       [] { return new StubScreen(QStringLiteral("paymentViewController")); });
        });
        const std::shared_ptr<Payment> approved = noteTwoCardCharges();
        const PendingSalesJournal::Entry entry = PendingSalesJournal::entries().value(0);
        QVERIFY(entry.paying);
        cart_->resetSale();
        QVERIFY(cartWasReset());
        QCOMPARE(PendingSalesJournal::entries().size(), 1);

        QVERIFY(cart_->resumePaying(entry));
        settle();
        // The charge never answered comes back too: the payments screen asks about it before
        // the next card and names it when the sale is paid.
        QCOMPARE(cardcharges::describe(cardcharges::inState(cart_->notedCardCharges(), CardChargeNote::State::Sent)),
                 QStringLiteral("4.00"));
        QCOMPARE(sale()->cartItems.size(), 1);
        QCOMPARE(topIdentifier(), "paymentViewController");
        const auto payments = topScreen()->property("payments").value<QList<std::shared_ptr<Payment>>>();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first()->STAN, std::optional<QString>("000777"));
        QCOMPARE(payments.first()->amount, std::optional<double>(6.0));

        server_->on("GET", numberPath, Reply::json(200, R"({"value":45})").hold());
        auto cash = std::make_shared<PaymentType>();
        cash->Code = QStringLiteral("CASH");
        cash->CategoryCode = QStringLiteral("CASH");
        cart_->paymentsCompleted({payments.first(), Payment::initWithPaymentType(cash, 4.0)}, 10.0, 0.0, 10.0, 0.0);
        QVERIFY(server_->waitForRequestTo(numberPath));
        const QList<PendingSalesJournal::Entry> pending = PendingSalesJournal::entries();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().id, entry.id);
        QVERIFY(!pending.first().paying);
        QVERIFY(server_->releaseHeld());
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        QCOMPARE(lastSaved().value("Payments").toArray().size(), 2);

        // Refused charges alone: the sale left unpaid leaves nothing behind.
        fillCart({product("A1", 10.0)});
        CardChargeNote refused = CardChargeNote::sent(1000);
        QVERIFY(cart_->noteCardCharge(refused));
        refused.state = CardChargeNote::State::Refused;
        QVERIFY(cart_->noteCardCharge(refused));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        cart_->resetSale();
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // Pending sales are offered in the order they were paid, whatever their files are called.
    void pendingSalesAreOfferedInPaymentOrder()
    {
        QStringList ids{PendingSalesJournal::newId(), PendingSalesJournal::newId()};
        ids.sort();
        // The file that sorts first was paid last.
        const QList<QDateTime> paid{QDateTime(QDate(2026, 3, 4), QTime(18, 0)), QDateTime(QDate(2026, 3, 4), QTime(9, 0))};
        for (int i = 0; i < 2; ++i) {
            const PendingSalesJournal::Entry entry{.id = ids[i], .kind = PendingSalesJournal::kindCart, .paidAt = paid[i],
                                                   .sendDays = {}, .receiptNumbersRecorded = true,
                                                   .record = {{"TransactionNumber", 70 + i}, {"ReceiptFiscalNumber", 5}}, .cart = {}, .sale = {}};
            QVERIFY(PendingSalesJournal::write(entry));
        }
        QCOMPARE(PendingSalesJournal::entries().first().id, ids[1]);
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().last().message.contains("71"));
        QVERIFY(alerts().tap("OK"));
        QTRY_COMPARE(saves(), 1);
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 71);
        QTRY_COMPARE(alerts().last().message, localized("PendingSaleSent"));
        QVERIFY(alerts().tap("OK"));
        QTRY_VERIFY(alerts().last().message.contains("70"));
        QVERIFY(alerts().tap("OK"));
        QTRY_COMPARE(saves(), 2);
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 70);
    }

    // The journal keeps a paid cart so that its receipt, printed from what was kept after a
    // restart, is the receipt the sale would have printed.
    void aKeptCartPrintsTheSameReceipt()
    {
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->isOpticalClient = true;
        SettingsController::shared().setStoreSetupSettings(setup);
        StateController::shared().contactFiscalCodeForTransaction = "RSSMRA80A01H501U";

        auto lens = product("L1", 80.0);
        lens->FiscalPrinterDepartment = 2;
        lens->MedicalDevice = true;
        lens->Product = "Lens L1";
        lens->ImageIcon = QImage(8, 8, QImage::Format_RGB32);
        auto frame = product("F1", 120.0);
        frame->FiscalPrinterDepartment = 1;
        frame->Product = "Frame F1";
        const auto cart = cartOf({lens, frame});
        ShoppingCartItem& discounted = *cart->cartItems.first();
        discounted.GrossUnitValue = 80;
        discounted.DiscountValue = 8;
        discounted.NetRowValue = 72;
        discounted.fiscalExpenseTypeId = 3;
        discounted.fiscalExpenseTypeCode = "AD";
        auto rowEffect = std::make_shared<Effect>();
        rowEffect->effectCategory = "PD%";
        rowEffect->rowDiscountPercent = 10;
        discounted.Effects = QList<std::shared_ptr<Effect>>{rowEffect};
        cart->cartItems.last()->GrossUnitValue = 120;
        cart->cartItems.last()->NetRowValue = 120;
        auto cartDiscount = std::make_shared<Effect>();
        cartDiscount->promotionName = "Spring days";
        cartDiscount->rowDiscountValue = 2;
        cart->effects = QList<std::shared_ptr<Effect>>{cartDiscount};
        cart->netValue = 190;
        cart->allowSendToHealthInsurance = false;

        auto cash = std::make_shared<PaymentType>();
        cash->Code = "CASH";
        cash->CategoryCode = "CASH";
        cash->Name = "Cash";
        cash->ImageIcon = QImage(8, 8, QImage::Format_RGB32);
        auto giftCardType = std::make_shared<PaymentType>();
        giftCardType->Code = "GC";
        giftCardType->CategoryCode = "VOUCHER";
        giftCardType->Name = "Gift card";
        auto giftCard = Payment::initWithPaymentType(giftCardType, 40.0);
        giftCard->voucherInfo = std::make_shared<VoucherInfo>();
        giftCard->voucherInfo->voucherCode = "GC-0012345678";
        giftCard->voucherInfo->generator->categoryCode = VoucherCategory::GFT;
        giftCard->voucherInfo->voucherAction = VoucherStates::Redemption;
        giftCard->voucherInfo->amount = 40;
        giftCard->voucherInfo->initialAmount = 100;
        cart->payments = {Payment::initWithPaymentType(cash, 150.0), giftCard};

        auto card = std::make_shared<FidelityCard>();
        card->cardBarcode = "2900000012345";
        card->cardInfo = std::make_shared<CardInfo>();
        card->cardInfo->availablePointsAmount = 120;
        card->fidelityCardType = std::make_shared<FidelityCardTypes>();
        card->fidelityCardType->spendAmountForPoint = 10;
        cart->fidelityCard = card;
        cart->contact = std::make_shared<Contact>();
        cart->contact->FirstName = "Anna";
        cart->contact->FidelityCard = card;

        // Through the journal's file and back.
        const PendingSalesJournal::Entry entry{.id = PendingSalesJournal::newId(), .kind = PendingSalesJournal::kindCart,
                                               .paidAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0)), .sendDays = {},
                                               .record = {{"TransactionNumber", 45}},
                                               .cart = cartsnapshot::write(*cart, QStringLiteral("LOT12345"), 17), .sale = {}};
        QVERIFY(PendingSalesJournal::write(entry));
        const auto kept = PendingSalesJournal::entry(entry.id);
        QVERIFY(kept);
        QVERIFY(!QJsonDocument(kept->cart).toJson().contains("ImageIcon"));
        const std::optional<cartsnapshot::Snapshot> restored = cartsnapshot::read(kept->cart);
        QVERIFY(restored);
        QCOMPARE(restored->lotteryCode, std::optional<QString>("LOT12345"));
        QCOMPARE(restored->creditNoteNumber, std::optional<qint64>(17));
        QCOMPARE(restored->cart->contact->FidelityCard->cardBarcode, "2900000012345");
        QVERIFY(!cartsnapshot::read({}));

        EpsonFiscalPrinter printer;
        const std::optional<QString> original = printer.cartReceiptDocument(*cart);
        QVERIFY(original);
        for (const char* part : {"(DM) Product L1", "Spring days", "*********5678", "Gift card", "Dispositivo", "*********2345"})
            QVERIFY2(original->contains(QString::fromLatin1(part), Qt::CaseInsensitive), part);
        QCOMPARE(printer.cartReceiptDocument(*restored->cart), original);
        // The sale's own records are left as they were.
        QVERIFY(lens->ImageIcon);
        QVERIFY(cash->ImageIcon);
        PendingSalesJournal::remove(entry.id);
    }

    // A pending sale whose receipt may not have printed: "Print and send" prints it from the
    // kept cart with the sale's own numbers, then sends it with the numbers the printer handed
    // back; a sale that did not print stays pending, one already saved is not printed again.
    void aPendingSaleIsPrintedAndSent_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("prints");
        QTest::addColumn<int>("saveRequests");
        QTest::addColumn<qint64>("receiptNumber");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("told");

        const QStringList all{"Print and send", "Send only", "Cancel"};
        const QStringList sendOnly{"Send only", "Cancel"};
        QTest::newRow("receipt printed, sent") << TicketType::Receipt << "" << all << QStringList{"Print and send"}
                                               << QStringList{"receipt"} << 1 << qint64(42) << false << "PendingSaleSent";
        QTest::newRow("refund printed, sent") << TicketType::Refund << "" << all << QStringList{"Print and send"}
                                              << QStringList{"refund"} << 1 << qint64(42) << false << "PendingSaleSent";
        QTest::newRow("printed, save failed: it is only sent later") << TicketType::Receipt << "save fails" << all
                                                                     << QStringList{"Print and send", "Cancel"} << QStringList{"receipt"}
                                                                     << 1 << qint64(42) << true << "PendingSaleNotSent";
        QTest::newRow("printer refused") << TicketType::Receipt << "refused" << all << QStringList{"Print and send", "Cancel"}
                                         << QStringList{"receipt"} << 0 << qint64(-1) << true << "PendingSaleNotPrinted";
        QTest::newRow("no answer, it came out") << TicketType::Receipt << "no answer" << all << QStringList{"Print and send", "Retry", "Yes"}
                                                << QStringList{"receipt"} << 1 << qint64(0) << false << "PendingSaleSent";
        QTest::newRow("no answer, it did not: printed again") << TicketType::Receipt << "no answer" << all
                                                              << QStringList{"Print and send", "Retry", "No"}
                                                              << QStringList{"receipt", "receipt"} << 1 << qint64(42) << false
                                                              << "PendingSaleSent";
        QTest::newRow("already saved: not printed again") << TicketType::Receipt << "already saved" << all
                                                          << QStringList{"Print and send"} << QStringList{} << 0 << qint64(-1)
                                                          << false << "PendingSaleSent";
        QTest::newRow("receipts unreadable: nothing printed") << TicketType::Receipt << "receipts fail" << all
                                                              << QStringList{"Print and send", "Cancel"} << QStringList{} << 0
                                                              << qint64(-1) << true << "PendingSaleNotPrinted";
        QTest::newRow("older entry without its cart") << TicketType::Receipt << "no cart" << sendOnly << QStringList{"Send only"}
                                                      << QStringList{} << 1 << qint64(0) << false << "PendingSaleSent";
        QTest::newRow("no printer set up") << TicketType::Receipt << "no printer" << sendOnly << QStringList{"Send only"}
                                           << QStringList{} << 1 << qint64(0) << false << "PendingSaleSent";
    }

    void aPendingSaleIsPrintedAndSent()
    {
        QFETCH(TicketType, type);
        QFETCH(QString, setup);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, taps);
        QFETCH(QStringList, prints);
        QFETCH(int, saveRequests);
        QFETCH(qint64, receiptNumber);
        QFETCH(bool, kept);
        QFETCH(QString, told);

        // A sale paid and left unprinted: the printer refused and the user cancelled.
        printer_->results = {PrintResult::NotPrinted};
        payCart(type);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        PendingSalesJournal::Entry entry = PendingSalesJournal::entries().first();
        QVERIFY(!entry.receiptNumbersRecorded);
        QVERIFY(!entry.cart.isEmpty());

        // The next run: a new sale under way, another transaction number in the shared state.
        delete cart_->closing();
        cart_->resetSale();
        StateController& state = StateController::shared();
        state.newTransactionNumber = 99;
        state.lotteryCode = "NEXTSALE";
        printer_->calls.clear();
        printer_->transactionNumbers.clear();
        alerts().clear();
        if (setup == "no cart") {
            entry.cart = {};
            QVERIFY(PendingSalesJournal::write(entry));
        } else if (setup == "no printer") {
            UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
            SettingsController::shared().setupPrinter();
        } else if (setup == "refused") {
            printer_->results = {PrintResult::NotPrinted};
        } else if (setup == "no answer") {
            printer_->results = {PrintResult::NoReply};
        } else if (setup == "save fails") {
            server_->on("POST", savePath, Reply::withStatus(500, "boom", "text/plain"));
        } else if (setup == "already saved") {
            server_->on("GET", receiptsPath, Reply::json(200, QJsonDocument(QJsonObject{{"value", QJsonArray{receiptOf(45, 3)}}}).toJson()));
        } else if (setup == "receipts fail") {
            server_->on("GET", receiptsPath, Reply::withStatus(500, "boom", "text/plain"));
        }
        // A sale only ever sought where a save of it went out: here the run before sent one.
        if (setup == "already saved" || setup == "receipts fail") {
            entry.sendDays = {now_.date()};
            QVERIFY(PendingSalesJournal::write(entry));
        }

        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().actionTitles, buttons);
        for (const QString& tap : taps) {
            QTRY_VERIFY(alerts().openAlert());
            QVERIFY(alerts().tap(tap));
            settle();
        }
        settle();

        QCOMPARE(printer_->calls, prints);
        // Printed with the pending sale's own number; the run's values come back after it.
        QCOMPARE(printer_->transactionNumbers, QList<qint64>(prints.size(), 45));
        QCOMPARE(state.newTransactionNumber, 99);
        QCOMPARE(state.lotteryCode, std::optional<QString>("NEXTSALE"));
        QCOMPARE(saves(), saveRequests);
        if (saveRequests) {
            QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
            QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), receiptNumber);
            QCOMPARE(lastSaved().value("ZReportNumber").toInteger(-1), receiptNumber > 0 ? 7 : -1);
            QCOMPARE(lastSaved().value("TransactionSign").toInteger(), type == TicketType::Refund ? -1 : 1);
        }
        QVERIFY(alertMessages().contains(localized(told)));
        const QList<PendingSalesJournal::Entry> left = PendingSalesJournal::entries();
        QCOMPARE(left.size(), kept ? 1 : 0);
        if (kept) {
            // A printed sale is never offered for printing again.
            QCOMPARE(left.first().receiptNumbersRecorded, receiptNumber > 0);
            QCOMPARE(left.first().record.value("ReceiptFiscalNumber").toInteger(), std::max<qint64>(receiptNumber, 0));
        }
    }

    // A receipt sent and never answered, the till gone before anyone said whether it came out:
    // the journal kept the counters read just before it went, with the printer and its day. At
    // the next login "Print and send" reads them again and, on the same printer and day, moved
    // by exactly the receipt's amount, it came out: finished as printed, the staff told so,
    // nothing printed. "Send only" with them unmoved since: the printer counted no receipt, and
    // the staff are told so and offered to print it. Anything else (another amount, another
    // printer, a day closed since, an entry of the earlier version) leaves the staff's word.
    void aReceiptLeftInDoubtIsCheckedOnItsKeptTakingsAtTheNextLogin_data()
    {
        QTest::addColumn<QString>("answer");
        // What the counters did since the receipt went.
        QTest::addColumn<QString>("since");
        // "counted" (finished as printed, told), "printed" (printed now), "not counted" (told,
        // then printed on the staff's word), "sent" (sent as printed on the staff's word).
        QTest::addColumn<QString>("outcome");
        const QString printAndSend = "Print and send";
        const QString sendOnly = "Send only";
        QTest::newRow("print and send, moved by exactly it") << printAndSend << "exactly" << "counted";
        QTest::newRow("print and send, moved by another amount") << printAndSend << "other amount" << "printed";
        QTest::newRow("print and send, another printer") << printAndSend << "another printer" << "printed";
        QTest::newRow("print and send, a day closed since") << printAndSend << "day closed" << "printed";
        QTest::newRow("print and send, unmoved") << printAndSend << "unmoved" << "printed";
        QTest::newRow("send only, unmoved") << sendOnly << "unmoved" << "not counted";
        QTest::newRow("send only, moved by exactly it") << sendOnly << "exactly" << "sent";
        QTest::newRow("send only, moved by another amount") << sendOnly << "other amount" << "sent";
        QTest::newRow("send only, another printer, unmoved") << sendOnly << "another printer" << "sent";
        QTest::newRow("send only, a day closed since, unmoved") << sendOnly << "day closed" << "sent";
        QTest::newRow("send only, an entry kept without takings") << sendOnly << "older entry" << "sent";
    }
    void aReceiptLeftInDoubtIsCheckedOnItsKeptTakingsAtTheNextLogin()
    {
        QFETCH(QString, answer);
        QFETCH(QString, since);
        QFETCH(QString, outcome);
        StateController& state = StateController::shared();
        state.fiscalPrinterSN = QStringLiteral("99MEY012345");
        printer_->comesOutUnanswered = since == "exactly";
        printer_->results = {PrintResult::NoReply};
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        PendingSalesJournal::Entry entry = PendingSalesJournal::entries().value(0);
        QVERIFY(entry.sale.value("takingsBefore").isObject());

        // The next run.
        delete cart_->closing();
        cart_->resetSale();
        printer_->calls.clear();
        alerts().clear();
        if (since == "other amount")
            printer_->takings[takingsCounter] += 15;
        else if (since == "another printer")
            state.fiscalPrinterSN = QStringLiteral("99MEY054321");
        else if (since == "day closed")
            printer_->day = 8;
        if (since == "older entry") {
            entry.sale.remove("takingsBefore");
            QVERIFY(PendingSalesJournal::write(entry));
        }
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized(answer)));
        settle();
        if (outcome == "not counted") {
            QTRY_COMPARE(alerts().last().message, localized("SaleHeldNotCountedByPrinter").arg("45"));
            QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Print the receipt"), localized("Cancel")}));
            QCOMPARE(saves(), 0);
            QVERIFY(alerts().tap(localized("Print the receipt")));
            settle();
        }
        QTRY_COMPARE(saves(), 1);
        settle();
        const bool printedNow = outcome == "printed" || outcome == "not counted";
        QCOMPARE(printer_->calls, printedNow ? QStringList{"receipt"} : QStringList{});
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), printedNow ? 42 : 0);
        QCOMPARE(alertMessages().contains(localized("SaleHeldCountedByPrinter").arg("45")), outcome == "counted");
        QCOMPARE(alertMessages().contains(localized("SavedWithoutReceiptNumber").arg("45", "3")), !printedNow);
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // Two receipts left in doubt, taken on at one login: the second's counters, read before it
    // went, are the first's evidence, whatever printed after. The first did not come out (the
    // second's read found the counters unmoved), the second did: each is judged by its own.
    void twoReceiptsLeftInDoubtAreEachJudgedByTheirOwnTakings()
    {
        printer_->results = {PrintResult::NoReply};
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        // The first sale's print is given up on here as the till going would: another sale prints.
        delete cart_->closing();
        cart_->resetSale();
        alerts().clear();
        now_ = now_.addSecs(60);
        printer_->results = {PrintResult::NoReply};
        printer_->comesOutUnanswered = true;
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        delete cart_->closing();
        cart_->resetSale();
        QCOMPARE(PendingSalesJournal::entries().size(), 2);
        printer_->calls.clear();
        alerts().clear();

        offerPendingSales(cart_);
        // The first, of the same amount: the counters moved by 10.00 since its read, but the
        // second's read shows they had not moved when it went. It is printed.
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("PendingSaleWithoutReceipt").arg(QLocale().toString(now_.date(), QLocale::ShortFormat), "45"));
        QVERIFY(alerts().tap(localized("Print and send")));
        QTRY_COMPARE(saves(), 1);
        QCOMPARE(printer_->calls, QStringList{"receipt"});
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
        QTRY_COMPARE(alerts().last().message, localized("PendingSaleSent"));
        QVERIFY(alerts().tap("OK"));
        // The second: moved by exactly it since its own read, it came out.
        QTRY_COMPARE(alerts().last().message, localized("PendingSaleWithoutReceipt").arg(QLocale().toString(now_.date(), QLocale::ShortFormat), "46"));
        QVERIFY(alerts().tap(localized("Print and send")));
        QTRY_COMPARE(saves(), 2);
        settle();
        QCOMPARE(printer_->calls, QStringList{"receipt"});
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 46);
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 0);
        QVERIFY(alertMessages().contains(localized("SaleHeldCountedByPrinter").arg("46")));
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A pending sale is told in the words of its kind, at the next login and after printing it
    // again failed: a gift voucher sold alone prints its voucher and no fiscal receipt, so the
    // staff are never sent to look for a receipt; a multi-use voucher prints a receipt, then its
    // voucher.
    void aPendingSaleIsToldInTheWordsOfItsKind_data()
    {
        QTest::addColumn<TicketType>("type");
        // Where it stopped: "maybe not printed" (its print refused, Cancel), "printed" (its save
        // failed, Cancel), "printed again, refused" (maybe not printed, then Print and send refused).
        QTest::addColumn<QString>("stopped");
        QTest::addColumn<QString>("told");
        const TicketType goods = TicketType::Receipt;
        const TicketType giftVoucher = TicketType::FinancialVoucher;
        const TicketType multiUse = TicketType::MultiUseVoucher;
        QTest::newRow("goods, maybe not printed") << goods << "maybe not printed" << "PendingSaleWithoutReceipt";
        QTest::newRow("gift voucher, maybe not printed") << giftVoucher << "maybe not printed" << "PendingGiftVoucherMayNotBePrinted";
        QTest::newRow("multi-use voucher, maybe not printed") << multiUse << "maybe not printed" << "PendingMultiUseVoucherMayNotBePrinted";
        QTest::newRow("goods, printed") << goods << "printed" << "PendingSaleWithReceipt";
        QTest::newRow("gift voucher, printed") << giftVoucher << "printed" << "PendingGiftVoucherPrinted";
        QTest::newRow("multi-use voucher, printed") << multiUse << "printed" << "PendingMultiUseVoucherPrinted";
        QTest::newRow("goods, printed again, refused") << goods << "printed again, refused" << "PendingSaleNotPrinted";
        QTest::newRow("gift voucher, printed again, refused") << giftVoucher << "printed again, refused" << "PendingGiftVoucherNotPrinted";
        QTest::newRow("multi-use voucher, printed again, refused") << multiUse << "printed again, refused"
                                                                   << "PendingMultiUseVoucherNotPrinted";
        // A refund pays out and prints a credit note: told so, never as a sale paid.
        const TicketType refund = TicketType::Refund;
        QTest::newRow("refund, maybe not printed") << refund << "maybe not printed" << "PendingRefundWithoutReceipt";
        QTest::newRow("refund, printed") << refund << "printed" << "PendingRefundWithReceipt";
        QTest::newRow("refund, printed again, refused") << refund << "printed again, refused" << "PendingRefundNotPrinted";
    }
    void aPendingSaleIsToldInTheWordsOfItsKind()
    {
        QFETCH(TicketType, type);
        QFETCH(QString, stopped);
        QFETCH(QString, told);
        sellVoucherOf(type);
        if (stopped == "printed")
            server_->on("POST", savePath, Reply::withStatus(500, "boom", "text/plain"));
        else
            printer_->results = {PrintResult::NotPrinted};
        payCart(type);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QCOMPARE(PendingSalesJournal::entries().first().receiptNumbersRecorded, stopped == "printed");

        // The next run.
        delete cart_->closing();
        cart_->resetSale();
        alerts().clear();
        printer_->results = {PrintResult::NotPrinted};
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        const QString day = QLocale().toString(QDate(2026, 3, 5), QLocale::ShortFormat);
        if (stopped != "printed again, refused") {
            QCOMPARE(alerts().last().message, localized(told).arg(day, "45"));
            PendingSalesJournal::remove(PendingSalesJournal::entries().first().id);
            return;
        }
        QVERIFY(alerts().tap(localized("Print and send")));
        // A gift voucher prints its voucher alone; a multi-use voucher its receipt first.
        QTRY_COMPARE(alerts().last().message,
                     localized(type == TicketType::FinancialVoucher ? "VoucherNotPrinted" : "Receipt not printed!"));
        QVERIFY(alerts().tap("Cancel"));
        QTRY_COMPARE(alerts().last().message, localized(told));
        QCOMPARE(saves(), 0);
        PendingSalesJournal::remove(PendingSalesJournal::entries().first().id);
    }

    // "Print and send" looks the sale up first; the staff open another screen before the answer
    // comes. Nothing is printed or sent from a screen no one sees: the staff are told over the
    // screen showing now, and the journal keeps the sale for the next login.
    void aPendingSaleWhoseScreenLeftBeforeItsLookUpIsToldAndKept()
    {
        printer_->results = {PrintResult::NotPrinted};
        payCart(TicketType::Receipt);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        PendingSalesJournal::Entry entry = PendingSalesJournal::entries().first();
        // Its save went out in the run before: it is looked up first.
        entry.sendDays = {now_.date()};
        QVERIFY(PendingSalesJournal::write(entry));
        delete cart_->closing();
        cart_->resetSale();
        printer_->calls.clear();
        alerts().clear();
        const int savesBefore = saves();

        server_->on("GET", receiptsPath, Reply::json(200, R"({"value":[]})").hold());
        offerPendingSales(cart_);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Print and send"));
        QVERIFY(server_->waitForRequestTo(receiptsPath));
        // The day closes from the menu: another screen takes the offer's place.
        auto* other = new ViewController;
        navigation_->setViewControllers({other});
        flushEvents();
        alerts().clear();
        QVERIFY(server_->releaseHeld());
        settle();

        QVERIFY(printer_->calls.isEmpty());
        QCOMPARE(saves(), savesBefore);
        const QList<AlertRecorder::Entry> shown = AlertRecorder::instance().alerts();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().isNotice());
        QCOMPARE(shown.first().title, localized("PendingSaleNotClosed").arg(45));
        const QList<PendingSalesJournal::Entry> left = PendingSalesJournal::entries();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().id, entry.id);
        QVERIFY(!left.first().receiptNumbersRecorded);
        PendingSalesJournal::remove(entry.id);
    }

    // The offer of a pending sale that may not have printed, as the user sees it.
    void pendingSalePictures_data() { addLanguageRows(); }
    void pendingSalePictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        const StandardPresenterInUse presenter;
        auto sold = product("A1", 10.0);
        const PendingSalesJournal::Entry entry{.id = PendingSalesJournal::newId(), .kind = PendingSalesJournal::kindCart,
                                               .paidAt = QDateTime(QDate(2026, 3, 4), QTime(18, 0)), .sendDays = {}, .record = {{"TransactionNumber", 61}},
                                               .cart = cartsnapshot::write(*cartOf({sold}), std::nullopt, std::nullopt), .sale = {}};
        QVERIFY(PendingSalesJournal::write(entry));
        offerPendingSales(cart_);
        QStringList titles;
        QTRY_VERIFY(!(titles = visibleAlertButtons()).isEmpty());
        QCOMPARE(titles, (QStringList{localized("Print and send"), localized("Send only"), localized("Cancel")}));
        grabToPng(window_.get(), QStringLiteral("pending_sale_offer_") + language);
        PendingSalesJournal::remove(entry.id);
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The paused sale held by its receipt, unanswered or out, as staff see it when they go back.
    void lockedCartPictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fault");
        for (const char* language : {"en", "it"}) {
            for (const char* fault : {"print silent", "save silent", "print silent, not counted", "refund silent"})
                QTest::addRow("%s, %s", language, fault) << QString::fromLatin1(language) << QString::fromLatin1(fault);
        }
    }
    void lockedCartPictures()
    {
        QFETCH(QString, language);
        QFETCH(QString, fault);
        Localization::setLanguage(language);
        if (fault == "refund silent") {
            // A credit note the printer cannot confirm, as the staff are told it.
            const StandardPresenterInUse presenter;
            printer_->results = {PrintResult::NoReply};
            payCart(TicketType::Refund);
            QTRY_COMPARE(visibleAlertButtons(), (QStringList{localized("Retry"), localized("Cancel")}));
            grabToPng(window_.get(), QStringLiteral("refund_may_be_printed_") + language);
            QVERIFY(tapShown(localized("Cancel")));
            settle();
            QVERIFY(!cart_->mayLeavePayments(topScreen()));
            QTRY_COMPARE(visibleAlertButtons().size(), 3);
            grabToPng(window_.get(), QStringLiteral("held_refund_maybe_printed_") + language);
            QVERIFY(tapShown(localized("Cancel")));
            Localization::setLanguage(QStringLiteral("en"));
            return;
        }
        const bool notCounted = fault == "print silent, not counted";
        // The receipt whose answer never came is out: the staff who say otherwise are told so;
        // or it is not, and those who say it came out are told that.
        printer_->comesOutUnanswered = !notCounted;
        holdThePaidSale(notCounted ? QStringLiteral("print silent") : fault);
        const StandardPresenterInUse presenter;
        QVERIFY(!cart_->mayLeavePayments(topScreen()));
        QStringList titles;
        QTRY_VERIFY(!(titles = visibleAlertButtons()).isEmpty());
        QCOMPARE(titles.size(), 3);
        QVERIFY(titles.contains(localized(fault == "save silent" ? "Finish later" : "It was not printed")));
        QVERIFY(!titles.contains(localized("Give up")));
        if (notCounted) {
            QVERIFY(tapShown(localized("It was printed")));
            QTRY_VERIFY(visibleAlertButtons().contains(localized("Print the receipt")));
            QCOMPARE(visibleAlertButtons().size(), 2);
            grabToPng(window_.get(), QStringLiteral("held_sale_not_counted_by_printer_") + language);
            QVERIFY(tapShown(localized("Cancel")));
            Localization::setLanguage(QStringLiteral("en"));
            return;
        }
        grabToPng(window_.get(), QStringLiteral("held_sale_%1_%2").arg(fault == "print silent" ? "maybe_printed" : "printed", language));
        if (fault == "print silent") {
            QVERIFY(tapShown(localized("It was not printed")));
            QTRY_VERIFY(!visibleAlertButtons().isEmpty());
            grabToPng(window_.get(), QStringLiteral("held_sale_counted_by_printer_") + language);
            QTRY_COMPARE(saves(), 1);
            settle();
        } else {
            QVERIFY(tapShown(localized("Cancel")));
        }
        Localization::setLanguage(QStringLiteral("en"));
    }

    // A gift voucher that may have printed, and the question before it prints again, as staff
    // see them.
    void heldVoucherSalePictures_data() { addLanguageRows(); }
    void heldVoucherSalePictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        const StandardPresenterInUse presenter;
        sellVoucherOf(TicketType::FinancialVoucher);
        printer_->results = {PrintResult::NoReply};
        payCart(TicketType::FinancialVoucher);
        const auto buttonsShown = [this] { return visibleAlertButtons(); };
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("Retry"), localized("Cancel")}));
        grabToPng(window_.get(), QStringLiteral("held_voucher_may_be_printed_") + language);
        QVERIFY(tapShown(localized("Retry")));
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("Print and send"), localized("Send only"), localized("Cancel")}));
        grabToPng(window_.get(), QStringLiteral("held_voucher_asked_") + language);
        QVERIFY(tapShown(localized("Send only")));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->calls, QStringList{"slip"});
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The offer of a gift voucher sale that may not have printed its voucher, as the user sees it.
    void pendingVoucherSalePictures_data() { addLanguageRows(); }
    void pendingVoucherSalePictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        const StandardPresenterInUse presenter;
        cartsnapshot::SaleFacts facts;
        facts.ticketType = TicketType::FinancialVoucher;
        facts.transactionNumber = 61;
        auto sold = cartOf({});
        sold->voucherSaleAmount = 50.0;
        sold->netValue = 50.0;
        const PendingSalesJournal::Entry entry{.id = PendingSalesJournal::newId(), .kind = PendingSalesJournal::kindCart,
                                               .paidAt = QDateTime(QDate(2026, 3, 4), QTime(18, 0)), .sendDays = {},
                                               .record = {{"TransactionNumber", 61}},
                                               .cart = cartsnapshot::write(*sold, std::nullopt, std::nullopt),
                                               .sale = cartsnapshot::writeSale(facts)};
        QVERIFY(PendingSalesJournal::write(entry));
        offerPendingSales(cart_);
        QStringList titles;
        QTRY_VERIFY(!(titles = visibleAlertButtons()).isEmpty());
        QCOMPARE(titles, (QStringList{localized("Print and send"), localized("Send only"), localized("Cancel")}));
        grabToPng(window_.get(), QStringLiteral("pending_gift_voucher_offer_") + language);
        PendingSalesJournal::remove(entry.id);
        Localization::setLanguage(QStringLiteral("en"));
    }

    // An order's sale left while it was paid, with a card and a Satispay payment, and the
    // give-up question, as staff see them.
    void payingSalePictures_data() { addLanguageRows(); }
    void payingSalePictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        auto card = std::make_shared<PaymentType>();
        card->Code = QStringLiteral("EP1");
        auto satispayType = std::make_shared<PaymentType>();
        satispayType->Code = QStringLiteral("EPSTP");
        CardChargeNote approved = CardChargeNote::sent(66330);
        approved.state = CardChargeNote::State::Approved;
        approved.payment = Payment::initWithPaymentType(card, 663.3);
        approved.payment->STAN = QStringLiteral("000002");
        CardChargeNote satispay = CardChargeNote::sent(5000);
        satispay.kind = CardChargeNote::Kind::Satispay;
        satispay.payment = Payment::initWithPaymentType(satispayType, 50);
        satispay.payment->STAN = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
        const PendingSalesJournal::Entry entry{
            .id = PendingSalesJournal::newId(), .kind = QStringLiteral("workOrderDelivery"),
            .paidAt = QDateTime(QDate(2026, 12, 16), QTime(18, 0)), .sendDays = {}, .receiptNumbersRecorded = false,
            .record = {}, .cart = {},
            .sale = {{"orderId", "0A000000-0000-4000-8000-000000000001"}, {"orderNumber", 1042}, {"customer", "Maria Francesca Castelli Brambilla"}},
            .paying = true, .charges = {approved.toJson(), CardChargeNote::sent(1990).toJson(), satispay.toJson()}};
        QVERIFY(PendingSalesJournal::write(entry));
        const StandardPresenterInUse presenter;
        offerPendingSales(cart_);
        QTRY_COMPARE(visibleAlertButtons(), (QStringList{localized("Cancel"), localized("Give up")}));
        settle();
        grabToPng(window_.get(), QStringLiteral("paying_order_sale_") + language);
        QPushButton* giveUp = nullptr;
        for (QPushButton* button : window_->findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
            if (button->isVisible() && button->text() == localized("Give up"))
                giveUp = button;
        }
        QVERIFY(giveUp);
        QTest::mouseClick(giveUp, Qt::LeftButton);
        // The offer gone, the question alone on the window.
        const auto questionAlone = [this] {
            const QList<QWidget*> cards = window_->findChildren<QWidget*>(QStringLiteral("alertCard"));
            return std::count_if(cards.cbegin(), cards.cend(), [](QWidget* card) { return card->isVisible(); }) == 1
                && visibleAlertButtons() == QStringList{localized("Cancel"), localized("Give up")};
        };
        QTRY_VERIFY(questionAlone());
        settle();
        grabToPng(window_.get(), QStringLiteral("paying_order_sale_give_up_") + language);
        PendingSalesJournal::remove(entry.id);
    }

    // ---- Single faults ----------------------------------------------------------------------------

    void underASingleFaultThePaidSaleIsNeverLost_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("seen");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<int>("fiscalPrints");
        QTest::addColumn<int>("saveRequests");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<qint64>("receiptNumber");
        QTest::addColumn<QString>("route");

        // Numbers.
        QTest::newRow("no number: HTTP 500, Cancel") << "number 500" << "No network connection!" << QStringList{"Cancel"}
                                                     << 0 << 0 << false << qint64(0) << "paymentViewController";
        QTest::newRow("no number: bad body, Retry") << "number bad body" << "No network connection!" << QStringList{"Retry"}
                                                    << 1 << 1 << true << qint64(42) << "TransactionStatusViewController";
        QTest::newRow("no number: no answer, Cancel") << "number no answer" << "No network connection!" << QStringList{"Cancel"}
                                                      << 0 << 0 << false << qint64(0) << "paymentViewController";
        QTest::newRow("no credit-note number") << "credit note 500" << "No network connection!" << QStringList{"Cancel"}
                                               << 0 << 0 << false << qint64(0) << "paymentViewController";
        // Printer.
        QTest::newRow("printer refused, Retry") << "refused" << "Receipt not printed!" << QStringList{"Retry"}
                                                << 2 << 1 << true << qint64(42) << "TransactionStatusViewController";
        QTest::newRow("printer refused, Cancel") << "refused" << "Receipt not printed!" << QStringList{"Cancel"}
                                                 << 1 << 0 << false << qint64(0) << "paymentViewController";
        // A print sent without an answer is told as one that may be out.
        // The takings counter is no receipt number: a sale it shows printed is saved without one.
        QTest::newRow("no answer, takings moved on") << "unanswered, counter moved" << receiptMayBeOut << QStringList{"Retry"}
                                                     << 1 << 1 << true << qint64(0) << "TransactionStatusViewController";
        QTest::newRow("no answer, takings unchanged, it did not") << "unanswered, counter same" << receiptMayBeOut
                                                                  << QStringList{"Retry", "No"} << 2 << 1 << true << qint64(42)
                                                                  << "TransactionStatusViewController";
        QTest::newRow("no answer, takings unchanged, it came out") << "unanswered, counter same" << receiptMayBeOut
                                                                   << QStringList{"Retry", "Yes"} << 1 << 1 << true << qint64(0)
                                                                   << "TransactionStatusViewController";
        QTest::newRow("no answer, another VAT group's takings moved on") << "unanswered, group 3 moved" << receiptMayBeOut
                                                                        << QStringList{"Retry"} << 1 << 1 << true << qint64(0)
                                                                        << "TransactionStatusViewController";
        // Counters read without a value before the print are unknown, not 0: the real ones read
        // after it show nothing moved on, and the user is asked.
        QTest::newRow("no answer, counters without a value before, it did not") << "unanswered, counters valueless first" << receiptMayBeOut
                                                                           << QStringList{"Retry", "No"} << 2 << 1 << true << qint64(42)
                                                                           << "TransactionStatusViewController";
        QTest::newRow("no answer, no counter, it came out") << "unanswered" << receiptMayBeOut << QStringList{"Retry", "Yes"}
                                                            << 1 << 1 << true << qint64(0) << "TransactionStatusViewController";
        QTest::newRow("no answer, no counter, it did not") << "unanswered" << receiptMayBeOut << QStringList{"Retry", "No"}
                                                           << 2 << 1 << true << qint64(42) << "TransactionStatusViewController";
        // Back office.
        QTest::newRow("save HTTP 500, Retry resends") << "save 500" << "Could not save the transaction, check your connection and try again later."
                                                      << QStringList{"Retry"} << 1 << 2 << true << qint64(42) << "TransactionStatusViewController";
        QTest::newRow("save taken, answer lost, Retry finds it") << "save taken" << "Could not save the transaction, check your connection and try again later."
                                                                 << QStringList{"Retry"} << 1 << 1 << true << qint64(42) << "TransactionStatusViewController";
        QTest::newRow("save taken before midnight, filed the next day") << "save taken after midnight"
                                                                        << "Could not save the transaction, check your connection and try again later."
                                                                        << QStringList{"Retry"} << 1 << 1 << true << qint64(42)
                                                                        << "TransactionStatusViewController";
        QTest::newRow("save taken, a receipt of that number with another amount") << "save taken, another amount"
                                                                                  << "Could not save the transaction, check your connection and try again later."
                                                                                  << QStringList{"Retry", "OK"} << 1 << 1 << false << qint64(42)
                                                                                  << "paymentViewController";
        QTest::newRow("save and receipts unreadable") << "save 500, receipts 500" << "Could not save the transaction, check your connection and try again later."
                                                      << QStringList{"Retry"} << 1 << 1 << false << qint64(42) << "paymentViewController";
        // A refusal is given up only by a confirmed "Give up": no plain OK drops a paid sale.
        QTest::newRow("save refused, given up") << "save refused" << "Sale refused. Rule 4 forbids it." << QStringList{"Give up", "Give up", "OK"}
                                                << 1 << 1 << false << qint64(42) << "shoppingCartViewController";
        QTest::newRow("save warning code 1, given up") << "save warning" << "Sale refused" << QStringList{"Give up", "Give up", "OK"}
                                                       << 1 << 1 << false << qint64(42) << "shoppingCartViewController";
        QTest::newRow("a refund's save refused, given up") << "refund save refused" << "Sale refused. Rule 4 forbids it."
                                                           << QStringList{"Give up", "Give up", "OK"} << 1 << 1 << false << qint64(42)
                                                           << "shoppingCartViewController";
        QTest::newRow("save refused, Cancel keeps it") << "save refused" << "Sale refused. Rule 4 forbids it." << QStringList{"Cancel"}
                                                       << 1 << 1 << false << qint64(42) << "paymentViewController";
        QTest::newRow("save unknown code") << "save code 7" << "Sale refused. Rule 4 forbids it." << QStringList{"Retry"}
                                           << 1 << 2 << false << qint64(42) << "paymentViewController";
        // Read as every write is: an error message refuses it, whatever its result code says.
        QTest::newRow("save 200 with code 0 and an error message") << "save error message" << "Sale rejected: the day is closed"
                                                                   << QStringList{"Give up", "Give up", "OK"} << 1 << 1 << false << qint64(42)
                                                                   << "shoppingCartViewController";
    }

    void underASingleFaultThePaidSaleIsNeverLost()
    {
        QFETCH(QString, fault);
        QFETCH(QString, seen);
        QFETCH(QStringList, taps);
        QFETCH(int, fiscalPrints);
        QFETCH(int, saveRequests);
        QFETCH(bool, saved);
        QFETCH(qint64, receiptNumber);
        QFETCH(QString, route);

        TicketType type = TicketType::Receipt;
        if (fault.startsWith("number")) {
            const Reply failure = fault.endsWith("500") ? Reply::withStatus(500, "boom", "text/plain")
                                  : fault.endsWith("body") ? Reply::json(200, "<html/>")
                                                           : Reply::closeWithoutAnswer();
            // The first request fails; a retry is answered. A connection closed without an
            // answer fails every time.
            const bool always = !fault.endsWith("500") && !fault.endsWith("body");
            server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == numberPath; },
                               [this, failure, always](const FakeHttpServer::Request&) {
                                   return always || requestsTo(numberPath) == 1 ? failure : Reply::json(200, R"({"value":45})");
                               });
        } else if (fault == "credit note 500") {
            type = TicketType::Refund;
            server_->on("GET", progressivePath, Reply::withStatus(500, "boom", "text/plain"));
        } else if (fault == "refused") {
            printer_->results = {PrintResult::NotPrinted};
        } else if (fault.startsWith("unanswered")) {
            printer_->results = {PrintResult::NoReply};
            printer_->comesOutUnanswered = fault.endsWith("moved") || fault == "unanswered";
            printer_->counterless = fault == "unanswered";
            if (fault.endsWith("valueless first"))
                printer_->valuelessReads = FiscalPrintRun::takingsCounters;
            if (fault.contains("group 3"))
                printer_->takingsGroup = 3;
        } else if (fault.startsWith("save 500")) {
            server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == savePath; },
                               [this](const FakeHttpServer::Request&) {
                                   return requestsTo(savePath) == 1 ? Reply::withStatus(500, "boom", "text/plain")
                                                                    : Reply::json(200, QByteArray("{\"TransactionId\":\"")
                                                                                           + savedId.toLatin1() + "\",\"TransactionNumber\":45,\"ResultCode\":0}");
                               });
            if (fault.endsWith("receipts 500"))
                server_->on("GET", receiptsPath, Reply::withStatus(500, "boom", "text/plain"));
        } else if (fault == "save taken") {
            server_->on("POST", savePath, Reply::closeWithoutAnswer());
            server_->on("GET", receiptsPath, Reply::json(200, receiptsReply({receiptOf(45, 9), receiptOf(45, 3)})));
        } else if (fault == "save taken after midnight") {
            // An Italian store sends no time with the sale: the back office files it under the
            // day it arrived, here the day after it was paid and sent.
            auto login = std::make_shared<UserValidationResponse>();
            login->countryCode = "ITA";
            SettingsController::shared().setUserSettings(login);
            now_ = QDateTime(QDate(2026, 3, 5), QTime(23, 59, 50));
            server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == savePath; },
                               [this](const FakeHttpServer::Request&) {
                                   now_ = QDateTime(QDate(2026, 3, 6), QTime(0, 0, 30));
                                   return Reply::closeWithoutAnswer();
                               });
            server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == receiptsPath; },
                               [](const FakeHttpServer::Request& r) {
                                   const bool nextDay = r.target.contains("2026-03-06");
                                   return Reply::json(200, receiptsReply(nextDay ? QJsonArray{receiptOf(45, 3)} : QJsonArray{}));
                               });
        } else if (fault == "save taken, another amount") {
            // The register's number 45 is in the back office, with another amount: another
            // sale, or this one changed; neither saved nor safe to send again.
            server_->on("POST", savePath, Reply::closeWithoutAnswer());
            server_->on("GET", receiptsPath, Reply::json(200, receiptsReply({receiptOf(45, 3, 99.0)})));
        } else if (fault == "save refused" || fault == "refund save refused") {
            saveAnswers(2);
            if (fault.startsWith("refund"))
                type = TicketType::Refund;
        } else if (fault == "save warning") {
            saveAnswers(1);
        } else if (fault == "save code 7") {
            saveAnswers(7);
        } else if (fault == "save error message") {
            server_->on("POST", savePath,
                        Reply::json(200, QByteArray("{\"TransactionId\":\"") + savedId.toLatin1()
                                             + "\",\"TransactionNumber\":45,\"ResultCode\":0,"
                                               "\"ErrorMessage\":\"Sale rejected: the day is closed\"}"));
        }

        payCart(type);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message.contains(seen) || alerts().last().title == seen, true);
        // The sale is never reset before it is saved or given up.
        QVERIFY(!cartWasReset());
        for (const QString& tap : taps) {
            QTRY_VERIFY(alerts().openAlert());
            QVERIFY(alerts().tap(tap));
            settle();
        }
        settle();

        QCOMPARE(printer_->fiscalPrints(), fiscalPrints);
        QCOMPARE(saves(), saveRequests);
        if (saveRequests) {
            // Every send carries the same number and only what its own receipt handed back.
            for (const auto& request : server_->requests()) {
                if (request.path == savePath) {
                    QCOMPARE(bodyOf(request).value("TransactionNumber").toInteger(), 45);
                    QCOMPARE(bodyOf(request).value("ReceiptFiscalNumber").toInteger(), receiptNumber);
                }
            }
        }
        QCOMPARE(topIdentifier(), route);
        QCOMPARE(cartWasReset(), saved || route == "shoppingCartViewController");
        if (route == "TransactionStatusViewController")
            QCOMPARE(topScreen()->property("receiptId").toString(), savedId);
        // Paid and neither saved nor given up: in the journal, numbered or not.
        QCOMPARE(PendingSalesJournal::entries().isEmpty(), saved || route == "shoppingCartViewController");
        QCOMPARE(cart_->isClosingSale(), !saved && route == "paymentViewController" && saveRequests + fiscalPrints > 0);
        // Given up, it is not lost either: the day close names it, a refund as one, with what it
        // was paid (or paid out) and the receipt or credit note that came out.
        const QList<givenupsales::Sale> given = givenupsales::of(now_.date());
        QCOMPARE(given.size(), route == "shoppingCartViewController" ? 1 : 0);
        if (given.isEmpty())
            return;
        QCOMPARE(given.first().refund, type == TicketType::Refund);
        QCOMPARE(given.first().documentNumber, type == TicketType::Refund ? "118" : "42");
        QCOMPARE(givenupsales::textsOf(given.first().payments), QStringList{"Cash 10.00"});
    }

    // A save whose answer was lost is looked for among the receipts of its own register and
    // number only, every page the back office links; a link elsewhere is not followed, and the
    // sale is then neither done nor sent again.
    void aLostSaveIsLookedUpByRegisterAndNumberOnEveryPage_data()
    {
        QTest::addColumn<QString>("nextLink");
        QTest::addColumn<bool>("saved");
        QTest::newRow("found on the page linked next") << "/Receipts?$skiptoken=2" << true;
        QTest::newRow("a link to another server is not followed") << "http://198.51.100.7/Receipts?$skiptoken=2" << false;
        QTest::newRow("a link to another entity set is not followed") << "/Contacts?$skiptoken=2" << false;
    }
    void aLostSaveIsLookedUpByRegisterAndNumberOnEveryPage()
    {
        QFETCH(QString, nextLink);
        QFETCH(bool, saved);
        server_->on("POST", savePath, Reply::closeWithoutAnswer());
        const QString base = QString::fromLatin1(server_->baseUrl() + receiptsPath).section(QStringLiteral("/Receipts"), 0, 0);
        const QString link = nextLink.startsWith(QLatin1Char('/')) ? base + nextLink : nextLink;
        server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == receiptsPath; },
                           [link](const FakeHttpServer::Request& r) {
                               // A paging back office: the receipt of the sale on the second page.
                               if (r.target.contains("skiptoken"))
                                   return Reply::json(200, receiptsReply({receiptOf(45, 3)}));
                               QJsonObject first{{"value", QJsonArray{}}, {"odata.nextLink", link}};
                               return Reply::json(200, QJsonDocument(first).toJson(QJsonDocument::Compact));
                           });
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Retry"));
        settle();
        QTRY_VERIFY(saved ? topIdentifier() == "TransactionStatusViewController" : alerts().openAlert() != nullptr);
        QCOMPARE(saves(), 1);
        QCOMPARE(PendingSalesJournal::entries().isEmpty(), saved);
        for (const auto& request : server_->requests()) {
            if (request.path == receiptsPath && !request.target.contains("skiptoken"))
                QVERIFY2(QUrl::fromPercentEncoding(request.target).contains("StoreId eq 12 and CashRegister eq 3 and ReceiptNumber eq 45"),
                         request.target.constData());
        }
    }

    // What a sale is looked for by among the day's receipts is what the back office files for
    // its kind: the rows net of the discounts spread over them; for a sale without rows (a gift
    // voucher sold alone, whose financial receipt has no goods) the vouchers it sells.
    void aSaleIsLookedUpByWhatItsReceiptIsFiledAt_data()
    {
        QTest::addColumn<SaleRows>("rows"); // net, discount spread over it
        QTest::addColumn<QStringList>("vouchers");            // action and amount: "A 50"
        QTest::addColumn<QString>("amount");
        QTest::newRow("goods: each row net of its share of a discount") << SaleRows{{96.0, 10.0}, {20.0, 0.0}}
                                                                       << QStringList() << "106.00";
        QTest::newRow("a return: its rows, negative") << SaleRows{{-20.0, 0.0}} << QStringList() << "-20.00";
        QTest::newRow("goods paid with a voucher: the rows alone") << SaleRows{{30.0, 0.0}}
                                                                   << QStringList{"R 10"} << "30.00";
        QTest::newRow("a gift voucher sold alone: the voucher it activates") << SaleRows{}
                                                                            << QStringList{"A 50"} << "50.00";
        QTest::newRow("a gift voucher sold alone: the voucher it makes") << SaleRows{} << QStringList{"N 25.5"}
                                                                        << "25.50";
        QTest::newRow("a voucher only used is no part of a sale without rows") << SaleRows{}
                                                                              << QStringList{"R 10", "A 40"} << "40.00";
        QTest::newRow("a multi-use voucher sold as a row: its row, once") << SaleRows{{50.0, 0.0}}
                                                                          << QStringList{"N 50"} << "50.00";
        QTest::newRow("nothing sold") << SaleRows{} << QStringList() << "0.00";
    }
    void aSaleIsLookedUpByWhatItsReceiptIsFiledAt()
    {
        QFETCH(SaleRows, rows);
        QFETCH(QStringList, vouchers);
        QFETCH(QString, amount);
        PromoShoppingCart record;
        for (const auto& [net, spread] : rows) {
            auto item = std::make_shared<PromoCartItem>();
            item->netRowValueVatIncluded = net;
            item->distributedDiscount = spread;
            record.items.append(item);
        }
        for (const QString& voucher : vouchers) {
            auto sold = std::make_shared<CartVouchers>();
            sold->voucherAction = voucher.section(QLatin1Char(' '), 0, 0);
            sold->amount = voucher.section(QLatin1Char(' '), 1).toDouble();
            record.vouchers.append(sold);
        }
        QCOMPARE(QString::number(savedsale::saleAmount(record), 'f', 2), amount);
    }

    // A gift voucher sale whose save was taken but whose answer never came back (the connection
    // dropped, a gateway's page or time-out) is found on Retry among the day's receipts at what
    // the back office files it at, and ends as saved, sent once. A receipt of its register and
    // number at another amount, the 0.00 of its (absent) rows among them, is another sale: told,
    // neither saved nor sent again, as for any sale.
    void aLostVoucherSaleSaveIsFoundAtTheVouchersValue_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<QString>("lost");
        QTest::addColumn<double>("filedAt");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("retriedNextDay");
        QTest::newRow("gift voucher, answer dropped") << TicketType::FinancialVoucher << "dropped" << 10.0 << true << false;
        QTest::newRow("gift voucher, a gateway's 502 page") << TicketType::FinancialVoucher << "502 page" << 10.0 << true << false;
        QTest::newRow("gift voucher, a gateway's time-out") << TicketType::FinancialVoucher << "504" << 10.0 << true << false;
        QTest::newRow("multi-use voucher, answer dropped") << TicketType::MultiUseVoucher << "dropped" << 10.0 << true << false;
        QTest::newRow("gift voucher, its number at another amount") << TicketType::FinancialVoucher << "dropped" << 20.0 << false << false;
        QTest::newRow("gift voucher, its number at 0.00") << TicketType::FinancialVoucher << "dropped" << 0.0 << false << false;
        QTest::newRow("multi-use voucher, its number at another amount") << TicketType::MultiUseVoucher << "dropped" << 20.0 << false << false;
        // The back office numbers the sales by day: today's sale of that number and amount is
        // another sale, the one sent yesterday was not filed, and it is sent again.
        QTest::newRow("gift voucher sent yesterday, today's sale of its number and amount")
            << TicketType::FinancialVoucher << "dropped" << 10.0 << false << true;
    }
    void aLostVoucherSaleSaveIsFoundAtTheVouchersValue()
    {
        QFETCH(TicketType, type);
        QFETCH(QString, lost);
        QFETCH(double, filedAt);
        QFETCH(bool, found);
        QFETCH(bool, retriedNextDay);
        server_->on("POST", savePath,
                    lost == "502 page" ? Reply::withStatus(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html")
                    : lost == "504"    ? Reply::withStatus(504)
                                       : Reply::closeWithoutAnswer());
        const QString filedOn = (retriedNextDay ? now_.date().addDays(1) : now_.date()).toString(Qt::ISODate);
        server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == receiptsPath; },
                           [filedOn, filedAt](const FakeHttpServer::Request& r) {
                               return Reply::json(200, receiptsReply(r.target.contains(filedOn.toLatin1()) ? QJsonArray{receiptOf(45, 3, filedAt)}
                                                                                                          : QJsonArray{}));
                           });
        sellVoucherOf(type);
        payCart(type);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("Could not save the transaction, check your connection and try again later."));
        if (retriedNextDay)
            now_ = now_.addDays(1);
        QVERIFY(alerts().tap("Retry"));
        settle();
        if (retriedNextDay) {
            // Not found on the day it was sent: sent again, and still unanswered.
            QTRY_COMPARE(saves(), 2);
            QTRY_VERIFY(alerts().openAlert());
            QVERIFY(!alertMessages().contains(localized("SavedSaleConflict").arg(45)));
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
            QVERIFY(!cartWasReset());
            return;
        }
        QCOMPARE(saves(), 1);
        if (found) {
            QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
            QVERIFY(cartWasReset());
            QVERIFY(!alertMessages().contains(localized("SavedSaleConflict").arg(45)));
            return;
        }
        QTRY_COMPARE(alerts().last().message, localized("SavedSaleConflict").arg(45));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        QVERIFY(!cartWasReset());
    }

    // A sale found saved after a lost answer has no save reply to print its promotion vouchers
    // from: those its record carries print, and one that cannot is told before the sale ends.
    void aSaleFoundSavedPrintsTheVouchersItsRecordCarries_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("told");
        QTest::newRow("a voucher with its lines prints") << QStringList{"BUONO 5 EURO", "V9"} << false;
        QTest::newRow("a voucher without lines is told") << QStringList() << true;
    }
    void aSaleFoundSavedPrintsTheVouchersItsRecordCarries()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, told);
        server_->on("POST", savePath, Reply::closeWithoutAnswer());
        server_->on("GET", receiptsPath, Reply::json(200, receiptsReply({receiptOf(45, 3)})));
        fillCart({product("A1", 10.0)});
        auto voucher = std::make_shared<EffectVoucher>();
        voucher->code = QStringLiteral("V9");
        voucher->printableTicketLines = lines;
        sale()->effectVouchers = {voucher};
        navigation_->pushViewController(new StubScreen(QStringLiteral("paymentViewController")), false);
        settle();
        auto cash = std::make_shared<PaymentType>();
        cash->Code = QStringLiteral("CASH");
        cash->CategoryCode = QStringLiteral("CASH");
        cart_->paymentsCompleted({Payment::initWithPaymentType(cash, 10.0)}, 10.0, 0.0, 10.0, 0.0);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Retry"));
        settle();
        if (told) {
            QTRY_COMPARE(alerts().last().message, localized("FoundSaleVouchersNotPrinted").arg(45));
            QCOMPARE(topIdentifier(), "paymentViewController");
            QVERIFY(alerts().tap("OK"));
            settle();
        }
        QTRY_COMPARE(topIdentifier(), "TransactionStatusViewController");
        QCOMPARE(printer_->calls, told ? QStringList{"receipt"} : (QStringList{"receipt", "voucher V9"}));
        QCOMPARE(saves(), 1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A gift voucher sold is created before the sale is printed; the back office cannot look one
    // up by its sale. A creation whose answer was lost (none, or cut short) is noted in the
    // journal before it went and is told as maybe made, as is one answered by a server's or a
    // gateway's error rather than the service's word: it goes again only on the staff's word,
    // also after a restart, whose offer names the sale's number and its voucher in doubt. A
    // refusal, even one that carries a voucher, makes none and saves nothing.
    void aSoldVoucherIsCreatedAgainOnlyOnTheStaffsWord_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("creations");
        QTest::addColumn<int>("saveRequests");
        QTest::newRow("answer lost, created again when confirmed") << "lost" << false << 2 << 1;
        QTest::newRow("answer lost, the till restarted, created again when confirmed") << "lost" << true << 2 << 1;
        QTest::newRow("answer cut short, created again when confirmed") << "cut" << false << 2 << 1;
        QTest::newRow("a gateway's time-out, created again when confirmed") << "504" << false << 2 << 1;
        QTest::newRow("a gateway's page, the till restarted, created again when confirmed") << "502 page" << true << 2 << 1;
        QTest::newRow("a server error, created again when confirmed") << "500" << false << 2 << 1;
        QTest::newRow("refused with a voucher in the reply") << "refused" << false << 2 << 1;
        QTest::newRow("refused by the service under a server error") << "refused 500" << false << 2 << 1;
    }
    void aSoldVoucherIsCreatedAgainOnlyOnTheStaffsWord()
    {
        QFETCH(QString, fault);
        QFETCH(bool, restart);
        QFETCH(int, creations);
        QFETCH(int, saveRequests);
        const Reply created = Reply::json(
            200, R"({"VoucherInfo":{"Generator":{"VoucherGeneratorId":5},"VoucherCode":"V-1","Amount":10,"Status":2},"ResultCode":"0"})");
        const bool refused = fault.startsWith("refused");
        const Reply first = fault == "lost" ? Reply::closeWithoutAnswer()
                            : fault == "cut"
                                ? Reply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n"
                                             R"({"VoucherInfo":{"VoucherCode":"V-0",)")
                            : fault == "504"      ? Reply::withStatus(504)
                            : fault == "502 page" ? Reply::withStatus(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html")
                            : fault == "500"      ? Reply::json(500, R"({"Message":"An error has occurred."})")
                                                  : Reply::json(fault == "refused 500" ? 500 : 200,
                                                                R"({"VoucherInfo":{"VoucherCode":"V-0","Amount":10},)"
                                                                R"("ResultCode":"1","ResultMessage":"Generatore non attivo"})");
        server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == createVoucherPath; },
                           [this, first, created](const FakeHttpServer::Request&) {
                               return requestsTo(createVoucherPath) == 1 ? first : created;
                           });
        cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
        cart_->financialVoucherToCreate->voucherGeneratorCode = "GC50";
        cart_->financialVoucherToCreate->amount = 10;
        payCart(TicketType::MultiUseVoucher);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(requestsTo(createVoucherPath), 1);
        QCOMPARE(saves(), 0);
        QVERIFY(printer_->calls.isEmpty());
        const auto again = [this] {
            cart_->paymentsCompleted({Payment::initWithPaymentType(std::make_shared<PaymentType>(), 10.0)}, 10.0, 0.0, 10.0, 0.0);
            settle();
        };
        if (refused) {
            QCOMPARE(alerts().last().message, "Generatore non attivo");
            QVERIFY(alerts().tap("OK"));
            settle();
            // Nothing was made: confirming the payment again creates it.
            again();
        } else {
            QCOMPARE(alerts().last().message, localized("SoldVoucherMayBeCreated").arg(45));
            QCOMPARE(alerts().last().actionTitles, (QStringList{localized("It was created"), localized("Create it again"),
                                                                localized("Give up"), localized("Cancel")}));
            const auto entries = PendingSalesJournal::entries();
            QCOMPARE(entries.size(), 1);
            QVERIFY(cartsnapshot::readSale(entries.first().sale)->voucherCreationSent);
            QVERIFY(alerts().tap(localized("Cancel")));
            settle();
            if (restart) {
                delete cart_->closing();
                cart_->resetSale();
                offerPendingSales(cart_);
                QTRY_VERIFY(alerts().openAlert());
                QCOMPARE(alerts().last().message, localized("PendingVoucherSaleInDoubt").arg(QLocale().toString(QDate(2026, 3, 5), QLocale::ShortFormat), "45"));
                QVERIFY(alerts().tap(localized("Close the sale")));
            } else {
                // A new confirmation asks again: nothing goes out without the staff's word.
                again();
            }
            QTRY_COMPARE(alerts().last().message, localized("SoldVoucherMayBeCreated").arg(45));
            QCOMPARE(requestsTo(createVoucherPath), 1);
            QVERIFY(alerts().tap(localized("Create it again")));
        }
        QTRY_COMPARE(saves(), saveRequests);
        settle();
        QCOMPARE(requestsTo(createVoucherPath), creations);
        QCOMPARE(requestsTo(numberPath), 1);
        const QJsonArray vouchers = lastSaved().value("CartVouchers").toArray();
        QCOMPARE(vouchers.size(), 1);
        QCOMPARE(vouchers.first().toObject().value("VoucherCode").toString(), "V-1");
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A gift voucher that may have been created is no dead end: the staff who find it made type
    // its code and the sale is finished with that voucher (activated), at the till or after a
    // restart; a voucher that is not the one this sale made is never sold, and the question
    // comes back; or the sale is given up once confirmed. Nothing is created again unasked.
    void aSoldVoucherInDoubtIsSoldAsFoundOrGivenUp_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("found");
        // "sold", "given up", or the alert that refuses the voucher typed.
        QTest::addColumn<QString>("outcome");
        const auto voucher = [](const char* sale, int amount, int status) {
            const QJsonObject info{{"Generator", QJsonObject{{"VoucherGeneratorId", 5}, {"VoucherGeneratorCode", "GC50"}}},
                                   {"VoucherCode", "V-7"}, {"Amount", amount}, {"Status", status}, {"TransactionNumber", sale}};
            return QJsonDocument(QJsonObject{{"VoucherInfo", info}, {"ResultCode", "0"}, {"ResultMessage", "OK"}})
                .toJson(QJsonDocument::Compact);
        };
        const QString notThisSale = localized("SoldVoucherNotThisSale").arg("V-7", "45");
        QTest::newRow("the voucher made, typed") << false << "It was created" << voucher("45", 10, 0) << "sold";
        QTest::newRow("the voucher made, typed after a restart") << true << "It was created" << voucher("45", 10, 0) << "sold";
        QTest::newRow("another sale's voucher") << false << "It was created" << voucher("44", 10, 0) << notThisSale;
        QTest::newRow("a voucher of another amount") << false << "It was created" << voucher("45", 20, 0) << notThisSale;
        QTest::newRow("a voucher already used") << false << "It was created" << voucher("45", 10, 3) << notThisSale;
        QTest::newRow("a code the back office does not know")
            << false << "It was created" << QByteArray(R"({"ResultCode":"1","ResultMessage":"Buono non trovato"})")
            << "Buono non trovato";
        QTest::newRow("given up, confirmed") << false << "Give up" << QByteArray() << "given up";
        QTest::newRow("given up after a restart") << true << "Give up" << QByteArray() << "given up";
    }
    void aSoldVoucherInDoubtIsSoldAsFoundOrGivenUp()
    {
        QFETCH(bool, restart);
        QFETCH(QString, answer);
        QFETCH(QByteArray, found);
        QFETCH(QString, outcome);
        server_->on("POST", createVoucherPath, Reply::closeWithoutAnswer());
        server_->on("POST", validateVoucherPath, Reply::json(200, found));
        cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
        cart_->financialVoucherToCreate->voucherGeneratorCode = "GC50";
        cart_->financialVoucherToCreate->amount = 10;
        payCart(TicketType::MultiUseVoucher);
        QTRY_COMPARE(alerts().last().message, localized("SoldVoucherMayBeCreated").arg(45));
        if (restart) {
            QVERIFY(alerts().tap(localized("Cancel")));
            settle();
            delete cart_->closing();
            cart_->resetSale();
            offerPendingSales(cart_);
            QTRY_VERIFY(alerts().openAlert());
            QVERIFY(alerts().tap(localized("Close the sale")));
            QTRY_COMPARE(alerts().last().message, localized("SoldVoucherMayBeCreated").arg(45));
        }
        if (answer == "Give up") {
            QVERIFY(alerts().tap(localized("Give up")));
            // The question names what was paid, to be handed back; so does the give-up.
            QTRY_COMPARE(alerts().last().message,
                         localized("SoldVoucherGiveUpQuestion").arg(45) + "\n\n" + localized("GiveUpPaid").arg("Cash 10.00 to hand back from the drawer"));
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
            QVERIFY(alerts().tap(localized("Give up")));
            QTRY_VERIFY(alerts().last().message.startsWith(localized("GivenUpPaid").arg("45", "Cash 10.00 to hand back from the drawer")));
            QVERIFY(alerts().tap("OK"));
            settle();
            QVERIFY(PendingSalesJournal::entries().isEmpty());
            QVERIFY(cartWasReset());
            QCOMPARE(saves(), 0);
        } else {
            QVERIFY(alerts().tap(localized("It was created")));
            QTRY_COMPARE(alerts().last().title, localized("SoldVoucherFoundTitle"));
            QVERIFY(alerts().fillTextField(0, QStringLiteral(" V-7 ")));
            QVERIFY(alerts().tap(localized("Use this voucher")));
            if (outcome == "sold") {
                QTRY_COMPARE(saves(), 1);
                settle();
                const QJsonArray vouchers = lastSaved().value("CartVouchers").toArray();
                QCOMPARE(vouchers.size(), 1);
                QCOMPARE(vouchers.first().toObject().value("VoucherCode").toString(), "V-7");
                QCOMPARE(vouchers.first().toObject().value("VoucherAction").toString(), "A");
                QCOMPARE(printer_->calls, (QStringList{"receipt", "slip"}));
                QVERIFY(PendingSalesJournal::entries().isEmpty());
            } else {
                QTRY_COMPARE(alerts().last().message, outcome);
                QVERIFY(alerts().tap("OK"));
                QTRY_COMPARE(alerts().last().message, localized("SoldVoucherMayBeCreated").arg(45));
                QVERIFY(alerts().tap(localized("Cancel")));
                settle();
                QCOMPARE(saves(), 0);
                QVERIFY(printer_->calls.isEmpty());
                QCOMPARE(PendingSalesJournal::entries().size(), 1);
                QVERIFY(cartsnapshot::readSale(PendingSalesJournal::entries().first().sale)->voucherCreationSent);
                PendingSalesJournal::remove(PendingSalesJournal::entries().first().id);
            }
        }
        QCOMPARE(requestsTo(createVoucherPath), 1);
        QCOMPARE(requestsTo(numberPath), 1);
    }

    // The voucher's creation goes out and the staff open another screen before its answer, which
    // comes cut short: they are told over the screen showing now, and the journal keeps the
    // creation as sent, to be asked about at the next login.
    void aSoldVoucherWhoseScreenLeftBeforeItsAnswerIsTold()
    {
        server_->on("POST", createVoucherPath,
                    Reply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"Voucher").hold());
        cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
        cart_->financialVoucherToCreate->voucherGeneratorCode = "GC50";
        cart_->financialVoucherToCreate->amount = 10;
        payCart(TicketType::MultiUseVoucher, QStringLiteral("CASH"), QStringLiteral("CASH"), false);
        QVERIFY(server_->waitForRequestTo(createVoucherPath));
        auto* other = new ViewController;
        navigation_->setViewControllers({other});
        flushEvents();
        alerts().clear();
        QVERIFY(server_->releaseHeld());
        settle();

        const QList<AlertRecorder::Entry> shown = AlertRecorder::instance().alerts();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().isNotice());
        QCOMPARE(shown.first().title, localized("PendingSaleNotClosed").arg(45));
        const QList<PendingSalesJournal::Entry> left = PendingSalesJournal::entries();
        QCOMPARE(left.size(), 1);
        QVERIFY(cartsnapshot::readSale(left.first().sale)->voucherCreationSent);
        QCOMPARE(saves(), 0);
        PendingSalesJournal::remove(left.first().id);
    }

    // Cancel leaves the sale paid; confirming the payment again takes it on with the same number.
    void aCancelledPrintResumesWithTheSameNumber()
    {
        printer_->results = {PrintResult::NoReply};
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        QCOMPARE(events_, QStringList{eventLine("Receipts", "Error print.No network connection!")});
        auto payment = Payment::initWithPaymentType(std::make_shared<PaymentType>(), 10.0);
        cart_->paymentsCompleted({payment}, 10.0, 0.0, 10.0, 0.0);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("No"));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(requestsTo(numberPath), 1);
        QCOMPARE(printer_->fiscalPrints(), 2);
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
    }

    // A cash sale whose number or receipt fails: the staff tap Cancel and the customer pays by
    // card instead. The sale closes once, with the card on its receipt and its record, and the
    // card's note ends with the sale: from the card on, the journal holds the sale alone, and
    // nothing is left to offer at the next login.
    void aSalePaidAgainAfterACancelClosesOnceWithItsNewPayments_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("number request unanswered") << "number";
        QTest::newRow("receipt refused by the printer") << "print";
    }
    void aSalePaidAgainAfterACancelClosesOnceWithItsNewPayments()
    {
        QFETCH(QString, fault);
        if (fault == "number") {
            server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == numberPath; },
                               [this](const FakeHttpServer::Request&) {
                                   return requestsTo(numberPath) == 1 ? Reply::closeWithoutAnswer()
                                                                      : Reply::json(200, R"({"value":45})");
                               });
        } else {
            printer_->results = {PrintResult::NotPrinted};
        }
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        QCOMPARE(saves(), 0);

        // The card, noted before it goes to the terminal and once approved.
        const auto kind = paymentType("EP1", "EFT", "Card");
        CardChargeNote charge = CardChargeNote::sent(1000);
        QVERIFY(cart_->noteCardCharge(charge));
        charge.state = CardChargeNote::State::Approved;
        charge.payment = Payment::initWithPaymentType(kind, 10.0);
        charge.payment->STAN = QStringLiteral("000321");
        QVERIFY(cart_->noteCardCharge(charge));
        QCOMPARE(PendingSalesJournal::entries().size(), 1);

        server_->on("POST", savePath,
                    Reply::json(200, QByteArray("{\"TransactionId\":\"") + savedId.toLatin1() + "\",\"TransactionNumber\":45,\"ResultCode\":0}")
                        .hold());
        cart_->paymentsCompleted({charge.payment}, 10.0, 0.0, 10.0, 0.0);
        QVERIFY(server_->waitForRequestTo(savePath));
        // Killed here, the next login would find this sale once, paid by card.
        const QList<PendingSalesJournal::Entry> pending = PendingSalesJournal::entries();
        QCOMPARE(pending.size(), 1);
        QVERIFY(!pending.first().paying);
        const auto kept = cartsnapshot::read(pending.first().cart);
        QVERIFY(kept);
        QCOMPARE(kept->cart->payments.size(), 1);
        QCOMPARE(kept->cart->payments.first()->STAN, std::optional<QString>("000321"));

        QVERIFY(server_->releaseHeld());
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        settle();
        QCOMPARE(saves(), 1);
        QCOMPARE(printer_->fiscalPrints(), fault == "print" ? 2 : 1);
        QCOMPARE(printer_->printedPayments.last(), QStringList{"Card"});
        const QJsonArray payments = lastSaved().value("Payments").toArray();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().toObject().value("STAN").toString(), "000321");
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
        QVERIFY(cartWasReset());

        // The next login offers nothing.
        alerts().clear();
        cardcharges::payingNow().clear();
        offerPendingSales(cart_);
        settle();
        QVERIFY(!alerts().openAlert());
    }

    // The same sale paid again by card, the till killed while the card is out: the next login
    // offers the sale once, with the charge in it (approved, or never answered and named so),
    // and back at the till it is numbered, printed and saved once, with what it is paid by now.
    // A sale whose receipt was tried is asked about as the login asks ("Print and send" / "Send
    // only"): nothing in its entry says that its receipt did not come out.
    void aSalePaidAgainAfterACancelAndKilledWithTheCardOutIsOfferedOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("approved");
        // The staff's answer to the receipt's question; none: not asked.
        QTest::addColumn<QString>("answer");
        QTest::newRow("number unanswered, card approved") << "number" << true << "";
        QTest::newRow("receipt refused, card approved") << "print" << true << "Print and send";
        QTest::newRow("receipt refused, card never answered") << "print" << false << "Print and send";
        QTest::newRow("receipt unanswered, it came out, card approved") << "unanswered" << true << "Send only";
        QTest::newRow("receipt unanswered, it did not, card approved") << "unanswered" << true << "Print and send";
    }
    void aSalePaidAgainAfterACancelAndKilledWithTheCardOutIsOfferedOnce()
    {
        QFETCH(QString, fault);
        QFETCH(bool, approved);
        QFETCH(QString, answer);
        Storyboard::registerScreen(QStringLiteral("Main"), QStringLiteral("paymentViewController"),
                                   [] { return new StubScreen(QStringLiteral("paymentViewController")); });
        const auto unregister = qScopeGuard([] {
            Storyboard::registerScreen(QStringLiteral("Main"), QStringLiteral("paymentViewController"),
                                       [] { return new StubScreen(QStringLiteral("paymentViewController")); });
        });
        if (fault == "number") {
            server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == numberPath; },
                               [this](const FakeHttpServer::Request&) {
                                   return requestsTo(numberPath) == 1 ? Reply::closeWithoutAnswer()
                                                                      : Reply::json(200, R"({"value":45})");
                               });
        } else {
            printer_->results = {fault == "unanswered" ? PrintResult::NoReply : PrintResult::NotPrinted};
            // The receipt that came out moved the printer's takings, as the staff then find it.
            printer_->comesOutUnanswered = answer == "Send only";
        }
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();

        // The cash taken off, the card noted before it goes and, approved, once answered.
        const auto kind = paymentType("EP1", "EFT", "Card");
        CardChargeNote charge = CardChargeNote::sent(1000);
        QVERIFY(cart_->noteCardCharge(charge));
        if (approved) {
            charge.state = CardChargeNote::State::Approved;
            charge.payment = Payment::initWithPaymentType(kind, 10.0);
            charge.payment->STAN = QStringLiteral("000321");
            QVERIFY(cart_->noteCardCharge(charge));
        }

        // Killed: the journal stays as it is on disk, the run's memory goes.
        QMap<QString, QByteArray> files;
        for (const QFileInfo& file : QDir(journal_.path()).entryInfoList(QDir::Files)) {
            QFile in(file.filePath());
            QVERIFY(in.open(QIODevice::ReadOnly));
            files.insert(file.fileName(), in.readAll());
        }
        window_.reset();
        flushEvents();
        for (const QFileInfo& file : QDir(journal_.path()).entryInfoList(QDir::Files))
            QFile::remove(file.filePath());
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            QFile out(QDir(journal_.path()).filePath(file.key()));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.value());
        }
        cardcharges::payingNow().clear();
        const int printsBefore = printer_->fiscalPrints();
        const int numbersBefore = requestsTo(numberPath);
        showCart();
        auto* menu = new LeftViewController;
        menu->loadViewIfNeeded();
        setCurrentMenuController(menu);
        const auto noMenu = qScopeGuard([menu] {
            setCurrentMenuController(nullptr);
            delete menu;
            flushEvents();
        });

        // The next login: one offer, naming the charge.
        alerts().clear();
        offerPendingSales(cart_);
        settle();
        QVERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Back to the sale"), localized("Give up"), localized("Cancel")}));
        QVERIFY2(alerts().last().message.contains(approved ? localized("PayingSaleApproved").arg("10.00 (STAN 000321)")
                                                           : localized("PayingSaleUnknown").arg("10.00")),
                 qPrintable(alerts().last().message));
        QVERIFY(alerts().tap(localized("Back to the sale")));
        settle();
        QCOMPARE(alerts().count(), 1);
        auto* till = qobject_cast<ShoppingCartViewController*>(menu->shoppingCartView.data());
        QVERIFY(till);
        QCOMPARE(StateController::shared()._shoppingCart->cartItems.size(), 1);
        ViewController* paying = till->navigationController() ? till->navigationController()->topViewController() : nullptr;
        QVERIFY(paying);
        QCOMPARE(paying->objectName(), "paymentViewController");
        const auto taken = paying->property("payments").value<QList<std::shared_ptr<Payment>>>();
        QCOMPARE(taken.size(), approved ? 1 : 0);
        QCOMPARE(cardcharges::inState(till->notedCardCharges(), CardChargeNote::State::Sent).size(), approved ? 0 : 1);

        // Paid in full: by the approved card, or in cash once the terminal shows the charge
        // never went through.
        const auto cash = paymentType("CASH", "CASH", "Cash");
        const std::shared_ptr<Payment> paid = approved ? taken.first() : Payment::initWithPaymentType(cash, 10.0);
        till->paymentsCompleted({paid}, 10.0, 0.0, 10.0, 0.0);
        settle();
        if (!answer.isEmpty()) {
            // Nothing printed before the staff say.
            QCOMPARE(printer_->fiscalPrints(), printsBefore);
            QVERIFY(alerts().openAlert());
            QCOMPARE(alerts().last().actionTitles,
                     (QStringList{localized("Print and send"), localized("Send only"), localized("Cancel")}));
            QVERIFY(alerts().tap(localized(answer)));
        }
        QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        settle();
        QCOMPARE(saves(), 1);
        const bool printed = answer != "Send only";
        QCOMPARE(printer_->fiscalPrints(), printsBefore + (printed ? 1 : 0));
        if (printed)
            QCOMPARE(printer_->printedPayments.last(), QStringList{approved ? "Card" : "Cash"});
        else
            QTRY_COMPARE(alerts().last().message, localized("SavedWithoutReceiptNumber").arg("45", QString::number(StateController::cashRegister())));
        const QJsonArray payments = lastSaved().value("Payments").toArray();
        QCOMPARE(payments.size(), 1);
        const QJsonValue amount = payments.first().toObject().value("Amount");
        QCOMPARE(amount.isString() ? amount.toString().toDouble() : amount.toDouble(), 10.0);
        QCOMPARE(payments.first().toObject().value("STAN").toString(), approved ? "000321" : "");
        // The sale keeps the number it had, or gets its first.
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
        QCOMPARE(requestsTo(numberPath), fault == "number" ? numbersBefore + 1 : numbersBefore);

        // Nothing is left for the login after.
        alerts().clear();
        cardcharges::payingNow().clear();
        offerPendingSales(cart_);
        settle();
        QVERIFY(!alerts().openAlert());
    }

    // ---- A sale changed after a Cancel -------------------------------------------------------------

    // The staff leave the payments of the paused sale for its cart, as Back does.
    bool backToTheCart()
    {
        if (!cart_->mayLeavePayments(topScreen()))
            return false;
        navigation_->popToViewController(cart_, false);
        settle();
        return true;
    }

    // The rows of a saved record, as the printer's rows read.
    static QStringList savedRows(const QJsonObject& record)
    {
        QStringList rows;
        for (const QJsonValue& value : record.value("Items").toArray()) {
            const QJsonObject item = value.toObject();
            rows << QStringLiteral("%1 x %2 = %3")
                        .arg(item.value("ProductCode").toString())
                        .arg(number(item.value("Quantity")))
                        .arg(number(item.value("NetRowValueVatIncluded")), 0, 'f', 2);
        }
        return rows;
    }

    // A sale whose receipt did not come out (the printer refused it, or the number never came)
    // is changed after Cancel and paid again: the receipt prints the cart as it stands, and the
    // same sale, with its number, is saved as it printed: rows, the customer's card, the total.
    void aSaleChangedAfterACancelIsSavedAsItPrints_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("receipt refused, a row added") << TicketType::Receipt << "print" << "add" << QStringList{"A1 x 1 = 10.00", "B2 x 1 = 5.00"};
        QTest::newRow("receipt refused, its row swapped for another at the same price")
            << TicketType::Receipt << "print" << "swap" << QStringList{"C3 x 1 = 10.00"};
        QTest::newRow("receipt refused, a loyalty card shown") << TicketType::Receipt << "print" << "card" << QStringList{"A1 x 1 = 10.00"};
        QTest::newRow("number unanswered, a row added") << TicketType::Receipt << "number" << "add" << QStringList{"A1 x 1 = 10.00", "B2 x 1 = 5.00"};
        QTest::newRow("refund refused, its row swapped") << TicketType::Refund << "print" << "swap" << QStringList{"C3 x 1 = 10.00"};
    }
    void aSaleChangedAfterACancelIsSavedAsItPrints()
    {
        QFETCH(TicketType, type);
        QFETCH(QString, fault);
        QFETCH(QString, change);
        QFETCH(QStringList, rows);
        if (fault == "number") {
            server_->onRequest([](const FakeHttpServer::Request& r) { return r.path == numberPath; },
                               [this](const FakeHttpServer::Request&) {
                                   return requestsTo(numberPath) == 1 ? Reply::closeWithoutAnswer() : Reply::json(200, R"({"value":45})");
                               });
        } else {
            printer_->results = {PrintResult::NotPrinted};
        }
        payCart(type);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        alerts().clear();

        // Back to the cart, changed, paid again.
        QVERIFY(backToTheCart());
        QVERIFY(!alerts().openAlert());
        if (change == "add") {
            fillCart({product("B2", 5.0)});
        } else if (change == "swap") {
            sale()->cartItems.clear();
            fillCart({product("C3", 10.0)});
        } else {
            auto card = std::make_shared<FidelityCard>();
            card->contactId = "11111111-2222-3333-4444-555555555555";
            card->cardBarcode = "2900000000056";
            sale()->fidelityCard = card;
        }
        const double total = change == "add" ? 15.0 : 10.0;
        payInCash(total);
        QTRY_COMPARE(saves(), 1);
        settle();

        const QJsonObject record = lastSaved();
        QCOMPARE(printer_->printedRows.last(), rows);
        QCOMPARE(savedRows(record), rows);
        QCOMPARE(record.value("TransactionNumber").toInteger(), 45);
        QCOMPARE(record.value("TransactionSign").toInteger(), type == TicketType::Refund ? -1 : 1);
        QCOMPARE(requestsTo(numberPath), fault == "number" ? 2 : 1);
        QCOMPARE(requestsTo(progressivePath), type == TicketType::Refund ? 1 : 0);
        const QJsonArray payments = record.value("Payments").toArray();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(number(payments.first().toObject().value("Amount")), total);
        QCOMPARE(record.value("PaybackCard").toObject().value("CardNumber").toString(), change == "card" ? "2900000000056" : "");
        QCOMPARE(QUuid(record.value("FidelityCardId").toString()),
                 change == "card" ? QUuid("11111111-2222-3333-4444-555555555555") : QUuid());
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QVERIFY(cartWasReset());
    }

    // The paused sale of one 10.00 product held as `fault` holds it (the receipt unanswered,
    // printed with its save unanswered, or no printer and the save unanswered); Cancel leaves it
    // on its payments screen.
    void holdThePaidSale(const QString& fault, TicketType type = TicketType::Receipt, double price = 10.0)
    {
        if (fault == "print silent") {
            printer_->results = {PrintResult::NoReply};
        } else {
            server_->on("POST", savePath, Reply::closeWithoutAnswer());
            if (fault == "no printer") {
                UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
                SettingsController::shared().setupPrinter();
            }
        }
        payCart(type, QStringLiteral("CASH"), QStringLiteral("CASH"), true, price);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        alerts().clear();
    }

    // A sale whose receipt (or refund's credit note) came out is a fact: Back and a product
    // added from elsewhere are told the hold, with no give-up; it is finished as printed, now or
    // later (the till then clear, the journal keeping it for the next login), and printed once.
    void aSaleWhoseReceiptCameOutIsFinishedAsPrinted_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("told");
        QTest::newRow("receipt out, finished now") << TicketType::Receipt << "Finish the sale"
                                                   << localized("SaleHeldByItsReceipt").arg("45", localized("HeldReceiptName").arg("42"));
        QTest::newRow("receipt out, finished later") << TicketType::Receipt << "Finish later"
                                                     << localized("SaleHeldByItsReceipt").arg("45", localized("HeldReceiptName").arg("42"));
        QTest::newRow("credit note out, finished later")
            << TicketType::Refund << "Finish later" << localized("RefundHeldByItsCreditNote").arg("45", localized("HeldCreditNoteName").arg("118"));
    }
    void aSaleWhoseReceiptCameOutIsFinishedAsPrinted()
    {
        QFETCH(TicketType, type);
        QFETCH(QString, finish);
        QFETCH(QString, told);
        holdThePaidSale("save silent", type);
        QCOMPARE(printer_->fiscalPrints(), 1);
        QVERIFY(cart_->paymentsHeld());

        QVERIFY(!backToTheCart());
        QCOMPARE(alerts().last().message, told);
        QCOMPARE(alerts().last().actionTitles,
                 (QStringList{localized("Finish the sale"), localized("Finish later"), localized("Cancel")}));
        QVERIFY(alerts().tap(localized("Cancel")));
        cart_->productSelected(product("B2", 5.0), nullptr);
        settle();
        QCOMPARE(sale()->cartItems.size(), 1);
        QCOMPARE(alerts().last().message, told);
        QVERIFY(alerts().tap(localized("Cancel")));
        QCOMPARE(topIdentifier(), "paymentViewController");

        QVERIFY(!backToTheCart());
        server_->on("POST", savePath,
                    Reply::json(200, QByteArray("{\"TransactionId\":\"") + savedId.toLatin1() + "\",\"TransactionNumber\":45,\"ResultCode\":0}"));
        QVERIFY(alerts().tap(localized(finish)));
        settle();
        if (finish == "Finish the sale") {
            QTRY_COMPARE(saves(), 2);
            settle();
            QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
            QVERIFY(PendingSalesJournal::entries().isEmpty());
        } else {
            // Set aside: the till is clear, the journal keeps it, the next login sends it as printed.
            QCOMPARE(alerts().last().message, localized("SaleSetAside").arg("45"));
            QVERIFY(cartWasReset());
            QCOMPARE(topIdentifier(), "shoppingCartViewController");
            QVERIFY(!cart_->closing());
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
            alerts().clear();
            offerPendingSales(cart_);
            QTRY_VERIFY(alerts().openAlert());
            QCOMPARE(alerts().last().actionTitles, QStringList{localized("OK")});
            QVERIFY(alerts().tap(localized("OK")));
            QTRY_COMPARE(saves(), 2);
            QTRY_VERIFY(PendingSalesJournal::entries().isEmpty());
        }
        QCOMPARE(printer_->fiscalPrints(), 1);
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
    }

    // A receipt whose print was never answered is asked about before the cart may change, and
    // whichever answer the staff give is checked against the printer's takings first, where they
    // can tell. "It was printed": moved on, or unreadable, or read beside a receipt held open, it
    // is finished as printed (saved without its number); unmoved, the printer counted no receipt:
    // the staff are told so and it stays held until it is printed, the counters read once more
    // just before (moved by then, it is finished as printed and not printed again). "It was not
    // printed": moved on, it came out after all and is finished as printed, the staff told so;
    // otherwise the staff's word stands, the cart is free and keeps what was paid, and the sale,
    // changed, is printed once with its own number. A credit note and a receipt of 0.00 move no
    // counter: nothing is read for them, and the staff's word stands.
    void aReceiptThatMayBeOutIsAskedAboutBeforeTheCartChanges_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("answer");
        // The takings when the staff answer: moved on by the unanswered document, unmoved,
        // unreadable (the printer silent at the read), or read with a receipt open.
        QTest::addColumn<QString>("takings");
        // What becomes of it: "printed" (finished as printed), "counted" (finished as printed,
        // the staff told the printer counted it), "not counted" (told, held), or "freed".
        QTest::addColumn<QString>("outcome");
        const auto receipt = TicketType::Receipt;
        QTest::newRow("printed, counted") << receipt << 10.0 << "It was printed" << "moved" << "printed";
        QTest::newRow("printed, not counted") << receipt << 10.0 << "It was printed" << "unmoved" << "not counted";
        QTest::newRow("printed, takings unreadable") << receipt << 10.0 << "It was printed" << "unreadable" << "printed";
        QTest::newRow("printed, a receipt open") << receipt << 10.0 << "It was printed" << "open" << "printed";
        QTest::newRow("not printed, not counted") << receipt << 10.0 << "It was not printed" << "unmoved" << "freed";
        QTest::newRow("not printed, takings unreadable") << receipt << 10.0 << "It was not printed" << "unreadable" << "freed";
        QTest::newRow("not printed, a receipt open") << receipt << 10.0 << "It was not printed" << "open" << "freed";
        QTest::newRow("not printed, but counted") << receipt << 10.0 << "It was not printed" << "moved" << "counted";
        QTest::newRow("credit note printed") << TicketType::Refund << 10.0 << "It was printed" << "unmoved" << "printed";
        QTest::newRow("credit note not printed, though it came out") << TicketType::Refund << 10.0 << "It was not printed"
                                                                     << "moved" << "freed";
        QTest::newRow("receipt of 0.00 printed") << receipt << 0.0 << "It was printed" << "unmoved" << "printed";
        QTest::newRow("receipt of 0.00 not printed") << receipt << 0.0 << "It was not printed" << "moved" << "freed";
    }
    void aReceiptThatMayBeOutIsAskedAboutBeforeTheCartChanges()
    {
        QFETCH(TicketType, type);
        QFETCH(double, price);
        QFETCH(QString, answer);
        QFETCH(QString, takings);
        QFETCH(QString, outcome);
        const bool refund = type == TicketType::Refund;
        const bool counts = !refund && price > 0;
        printer_->comesOutUnanswered = takings == "moved";
        holdThePaidSale("print silent", type, price);
        QVERIFY(!backToTheCart());
        QCOMPARE(alerts().last().message, localized(refund ? "RefundHeldMayBePrinted" : "SaleHeldMayBePrinted").arg("45"));
        QCOMPARE(alerts().last().actionTitles,
                 (QStringList{localized("It was printed"), localized("It was not printed"), localized("Cancel")}));
        const qsizetype readsBefore = printer_->counterReads.size();
        if (takings == "unreadable")
            printer_->silentReads = 1;
        printer_->documentOpen = takings == "open";
        QVERIFY(alerts().tap(localized(answer)));
        settle();
        const QList<int> read = !counts ? QList<int>{} : takings == "unreadable" ? QList<int>{0} : QList<int>{0, 1, 2, 3, 4};
        QTRY_COMPARE(printer_->counterReads.mid(readsBefore), read);
        printer_->documentOpen = false;
        if (outcome == "not counted") {
            // Held, never saved as printed without a receipt: Cancel leaves it as it is.
            QTRY_COMPARE(alerts().last().message, localized("SaleHeldNotCountedByPrinter").arg("45"));
            QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Print the receipt"), localized("Cancel")}));
            QVERIFY(alerts().tap(localized("Cancel")));
            settle();
            QCOMPARE(saves(), 0);
            QVERIFY(cart_->closing() && cart_->closing()->cartLocked());
            QVERIFY(!FiscalPrintGuard::admits(FiscalPrintGuard::currentPrinter()));
            QVERIFY(!backToTheCart());
            QVERIFY(alerts().tap(localized("It was printed")));
            QTRY_COMPARE(alerts().last().message, localized("SaleHeldNotCountedByPrinter").arg("45"));
            QVERIFY(alerts().tap(localized("Print the receipt")));
            QTRY_COMPARE(saves(), 1);
            settle();
            QCOMPARE(printer_->fiscalPrints(), 2);
            QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
            QVERIFY(cartWasReset());
            QVERIFY(PendingSalesJournal::entries().isEmpty());
            QVERIFY(FiscalPrintGuard::admits(FiscalPrintGuard::currentPrinter()));
            return;
        }
        if (outcome == "printed" || outcome == "counted") {
            QTRY_COMPARE(saves(), 1);
            settle();
            QCOMPARE(printer_->fiscalPrints(), 1);
            QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 0);
            QVERIFY(alertMessages().contains(localized("SavedWithoutReceiptNumber").arg("45", "3")));
            QCOMPARE(alertMessages().contains(localized("SaleHeldCountedByPrinter").arg("45")), outcome == "counted");
            QVERIFY(cartWasReset());
            QVERIFY(PendingSalesJournal::entries().isEmpty());
            QVERIFY(FiscalPrintGuard::admits(FiscalPrintGuard::currentPrinter()));
            return;
        }
        QVERIFY(FiscalPrintGuard::admits(FiscalPrintGuard::currentPrinter()));
        // Back on the cart, which changes; Pay brings back what was paid.
        QCOMPARE(topIdentifier(), "shoppingCartViewController");
        QCOMPARE(saves(), 0);
        fillCart({product("B2", 5.0)});
        cart_->openPaymentScreens();
        settle();
        QCOMPARE(topIdentifier(), "paymentViewController");
        const auto kept = topScreen()->property("payments").value<QList<std::shared_ptr<Payment>>>();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first()->amount.value_or(0), price);
        // A terminal's protocol error drops no payment kept.
        cart_->paymentStateReset();
        settle();
        QCOMPARE(sale()->cartItems.size(), 2);
        QCOMPARE(PendingSalesJournal::entries().size(), 1);
        const auto cash = paymentType("CASH", "CASH", "Cash");
        cart_->paymentsCompleted({kept.first(), Payment::initWithPaymentType(cash, 5.0)}, price + 5.0, 0.0, price + 5.0, 0.0);
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->fiscalPrints(), 2);
        QCOMPARE(printer_->printedRows.last(),
                 (QStringList{QStringLiteral("A1 x 1 = %1").arg(price, 0, 'f', 2), "B2 x 1 = 5.00"}));
        QCOMPARE(savedRows(lastSaved()), printer_->printedRows.last());
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
        QCOMPARE(lastSaved().value("Payments").toArray().size(), 2);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A credit note moves no takings counter: one sent without an answer is asked about on Retry
    // with nothing read, whatever the counters did meanwhile (another till's receipt on the same
    // printer moved them); "Yes" finishes it as printed, "No" prints it again.
    void aCreditNoteWithoutAnAnswerIsAskedAboutWithoutTheTakings_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("it came out") << "Yes";
        QTest::newRow("it did not") << "No";
    }
    void aCreditNoteWithoutAnAnswerIsAskedAboutWithoutTheTakings()
    {
        QFETCH(QString, answer);
        printer_->results = {PrintResult::NoReply};
        payCart(TicketType::Refund);
        QTRY_COMPARE(alerts().last().message, refundMayBeOut);
        printer_->takings[takingsCounter] += 10;
        const qsizetype readsBefore = printer_->counterReads.size();
        QVERIFY(alerts().tap(localized("Retry")));
        QTRY_COMPARE(alerts().last().message, localized("Did the receipt come out of the printer?"));
        QCOMPARE(printer_->counterReads.size(), readsBefore);
        QVERIFY(alerts().tap(localized(answer)));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->fiscalPrints(), answer == "Yes" ? 1 : 2);
        QCOMPARE(lastSaved().value("TransactionSign").toInteger(), -1);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The receipt the printer counted none of, printed at the staff's word: the counters are read
    // once more just before it goes, and moved on by then (it came out late), it is finished as
    // printed, the staff told so, and never printed twice.
    void aReceiptNotCountedIsLookedForOnceMoreBeforeItPrints()
    {
        holdThePaidSale("print silent");
        QVERIFY(!backToTheCart());
        QVERIFY(alerts().tap(localized("It was printed")));
        QTRY_COMPARE(alerts().last().message, localized("SaleHeldNotCountedByPrinter").arg("45"));
        printer_->takings[takingsCounter] += 10;
        const qsizetype readsBefore = printer_->counterReads.size();
        QVERIFY(alerts().tap(localized("Print the receipt")));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->counterReads.mid(readsBefore), (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(printer_->fiscalPrints(), 1);
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 0);
        QVERIFY(alertMessages().contains(localized("SaleHeldCountedByPrinter").arg("45")));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QVERIFY(FiscalPrintGuard::admits(FiscalPrintGuard::currentPrinter()));
    }

    // A sale held by its save (no printer) is looked up before its cart may change: found, it is
    // finished as saved and told so; not filed, the cart is free with its payments; not
    // readable, it stays held. A give-up after a save went out is looked up the same way first.
    void aSaleWhoseSaveWentOutIsLookedUpBeforeItChanges_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("filed");
        QTest::newRow("back: found saved") << "back" << "found";
        QTest::newRow("back: not filed") << "back" << "absent";
        QTest::newRow("back: receipts unreadable") << "back" << "unknown";
        QTest::newRow("given up: found saved") << "give up" << "found";
        QTest::newRow("given up: not filed") << "give up" << "absent";
        QTest::newRow("given up: receipts unreadable") << "give up" << "unknown";
    }
    void aSaleWhoseSaveWentOutIsLookedUpBeforeItChanges()
    {
        QFETCH(QString, how);
        QFETCH(QString, filed);
        // A gateway's time-out page, the back office having saved it or not.
        server_->on("POST", savePath, Reply::withStatus(504));
        server_->on("GET", receiptsPath,
                    filed == "unknown" ? Reply::withStatus(500, "boom", "text/plain")
                                       : Reply::json(200, receiptsReply(filed == "found" ? QJsonArray{receiptOf(45, 3)} : QJsonArray{})));
        if (how == "back") {
            UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
            SettingsController::shared().setupPrinter();
        }
        payCart();
        QTRY_VERIFY(alerts().openAlert());
        if (how == "back") {
            QVERIFY(alerts().tap(localized("Cancel")));
            settle();
            QVERIFY(!backToTheCart());
            QCOMPARE(alerts().last().message, localized("SaleHeldBySave").arg("45"));
            QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Look it up"), localized("Finish later"), localized("Cancel")}));
            QVERIFY(alerts().tap(localized("Look it up")));
        } else {
            QVERIFY(alerts().tap(localized("Give up")));
        }
        settle();
        QCOMPARE(saves(), 1);
        if (filed == "found") {
            QTRY_VERIFY(alertMessages().contains(localized("SaleFoundSaved").arg("45")));
            QTRY_VERIFY(cartWasReset());
            QVERIFY(PendingSalesJournal::entries().isEmpty());
            QCOMPARE(topIdentifier(), "TransactionStatusViewController");
            return;
        }
        if (filed == "unknown") {
            QTRY_COMPARE(alerts().last().message,
                         localized(how == "back" ? "SaleHeldLookUpFailed" : "SaleGiveUpLookUpFailed").arg("45"));
            QVERIFY(cart_->paymentsHeld() || how == "give up");
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
            QVERIFY(!cartWasReset());
            return;
        }
        if (how == "back") {
            QCOMPARE(topIdentifier(), "shoppingCartViewController");
            QVERIFY(!cart_->paymentsHeld());
            QCOMPARE(sale()->cartItems.size(), 1);
            QCOMPARE(PendingSalesJournal::entries().size(), 1);
            return;
        }
        QTRY_VERIFY(alerts().last().message.startsWith(localized("PendingSaleGiveUpQuestion").arg("45")));
        QVERIFY(alerts().tap(localized("Give up")));
        QTRY_COMPARE(alerts().last().message, localized("GivenUpPaid").arg("45", "Cash 10.00 to hand back from the drawer") + "\n\n"
                                                  + localized("GiveUpReceiptStays").arg(" 42"));
    }
    // A gift voucher sold through the XML fiscal printer's driver, one of whose two copies went
    // unanswered or was refused beside the printed one: its voucher may be out, never "not
    // printed". Its sale is held as a receipt that may be out is: its payments stay, and Back or
    // Retry ask whether it came out before its cart changes or it prints again; it is saved once.
    void aGiftVoucherThatMayBeOutIsAskedAboutBeforeItChanges_data()
    {
        QTest::addColumn<bool>("secondRefused"); // else its answer is lost, the copy printed
        QTest::addColumn<QString>("askedBy");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("slips");
        QTest::newRow("a copy's answer lost, Back, it came out") << false << "Back" << "Send only" << 2;
        QTest::newRow("a copy's answer lost, Retry, it did not") << false << "Retry" << "Print and send" << 4;
        QTest::newRow("a copy refused beside the printed one, Back, it came out") << true << "Back" << "Send only" << 1;
    }
    void aGiftVoucherThatMayBeOutIsAskedAboutBeforeItChanges()
    {
        using Answer = testing_support::FakeFiscalPrinter::Answer;
        QFETCH(bool, secondRefused);
        QFETCH(QString, askedBy);
        QFETCH(QString, answer);
        QFETCH(int, slips);
        testing_support::FakeFiscalPrinter device;
        printThrough(device);
        const auto timeout = EpsonFiscalPrinter::requestTimeout();
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(400));
        const auto restore = qScopeGuard([timeout, &device] {
            EpsonFiscalPrinter::setRequestTimeout(timeout);
            device.releaseHeld();
        });
        device.script(Answer::Normal);
        device.script(secondRefused ? Answer::Refuse : Answer::Held, QStringLiteral("EPTR_REC_EMPTY"));
        const auto slipsPrinted = [&device] {
            return std::count_if(device.journal().cbegin(), device.journal().cend(), [](const auto& document) {
                return document.kind == testing_support::FakeFiscalPrinter::Document::Kind::NonFiscal;
            });
        };
        sellVoucherOf(TicketType::FinancialVoucher);
        payCart(TicketType::FinancialVoucher);
        QTRY_VERIFY(alerts().openAlert());
        if (secondRefused) {
            // The printer's own warning about the refused copy first.
            QVERIFY(alerts().last().message.contains("EPTR_REC_EMPTY"));
            QVERIFY(alerts().tap(localized("OK")));
            QTRY_VERIFY(alerts().openAlert());
        }
        QCOMPARE(alerts().last().message, voucherMayBeOut);
        QCOMPARE(saves(), 0);
        const QString held = localized("PendingGiftVoucherMayNotBePrinted").arg(formatTextDate(now_.date()), "45");
        const QStringList asked{localized("Print and send"), localized("Send only"), localized("Cancel")};
        if (askedBy == "Retry") {
            // Asked, not printed again.
            QVERIFY(alerts().tap(localized("Retry")));
            settle();
            QCOMPARE(slipsPrinted(), 2);
        } else {
            QVERIFY(alerts().tap(localized("Cancel")));
            settle();
            QVERIFY(cart_->paymentsHeld());
            QVERIFY(!backToTheCart());
        }
        QCOMPARE(alerts().last().message, held);
        QCOMPARE(alerts().last().actionTitles, asked);
        QVERIFY(alerts().tap(localized(answer)));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(slipsPrinted(), slips);
        QCOMPARE(fiscalReceipts(device).size(), 0);
        QCOMPARE(lastSaved().value("CartVouchers").toArray().size(), 1);
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 0);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        QVERIFY(device.rejections().isEmpty());
    }

    // A voucher sale without a row of its own, kept as a multi-use voucher (an earlier version's
    // voucher of another kind): no fiscal receipt of nothing, its voucher document alone.
    void aVoucherSoldWithoutARowPrintsNoFiscalReceipt()
    {
        sellVoucherOf(TicketType::MultiUseVoucher);
        cart_->ticketType = TicketType::MultiUseVoucher;
        navigation_->pushViewController(new StubScreen(QStringLiteral("paymentViewController")), false);
        settle();
        const auto cash = paymentType("CASH", "CASH", "Cash");
        cart_->paymentsCompleted({Payment::initWithPaymentType(cash, 10.0)}, 10.0, 0.0, 10.0, 0.0);
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->calls, QStringList{"slip"});
        QCOMPARE(lastSaved().value("ReceiptType").toString(), "F");
        QVERIFY(lastSaved().value("Items").toArray().isEmpty());
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A multi-use voucher whose voucher document fails: Retry prints the voucher document only.
    void aMultiUseVoucherRetryPrintsOnlyTheVoucherDocument()
    {
        cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
        printer_->results = {PrintResult::Printed, PrintResult::NotPrinted};
        payCart(TicketType::MultiUseVoucher);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Retry"));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->calls, (QStringList{"receipt", "slip", "slip"}));
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
        QCOMPARE(lastSaved().value("CartVouchers").toArray().first().toObject().value("VoucherAction").toString(), "A");
    }

    // A multi-use voucher whose receipt came out and whose voucher went without an answer: the
    // voucher may be out, so Retry, and Back then "Finish the sale", ask whether it came out
    // before it prints again ("Print and send" prints it, "Send only" saves the sale as it is).
    void aMultiUseVoucherThatMayBeOutIsAskedAboutBeforeItPrintsAgain_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Retry, it came out") << "Retry" << "Send only";
        QTest::newRow("Retry, it did not") << "Retry" << "Print and send";
        QTest::newRow("Back, finished now, it came out") << "Back" << "Send only";
        QTest::newRow("Back, finished now, it did not") << "Back" << "Print and send";
    }
    void aMultiUseVoucherThatMayBeOutIsAskedAboutBeforeItPrintsAgain()
    {
        QFETCH(QString, way);
        QFETCH(QString, answer);
        sellVoucherOf(TicketType::MultiUseVoucher);
        printer_->results = {PrintResult::Printed, PrintResult::NoReply};
        payCart(TicketType::MultiUseVoucher);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("VoucherMayBePrinted"));
        if (way == "Retry") {
            QVERIFY(alerts().tap(localized("Retry")));
        } else {
            QVERIFY(alerts().tap(localized("Cancel")));
            settle();
            QVERIFY(!backToTheCart());
            QVERIFY(alerts().tap(localized("Finish the sale")));
        }
        settle();
        QCOMPARE(printer_->calls, (QStringList{"receipt", "slip"}));
        QVERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message,
                 localized("PendingMultiUseVoucherDocumentMayNotBePrinted").arg(formatTextDate(now_.date()), "45"));
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Print and send"), localized("Send only"), localized("Cancel")}));
        QVERIFY(alerts().tap(localized(answer)));
        QTRY_COMPARE(saves(), 1);
        settle();
        const QStringList printed = answer == "Print and send" ? QStringList{"receipt", "slip", "slip"} : QStringList{"receipt", "slip"};
        QCOMPARE(printer_->calls, printed);
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // A multi-use voucher whose receipt came out and whose voucher was refused, left with Cancel:
    // the failure names the voucher, and the next login asks about the voucher alone and prints
    // only it before the sale is sent.
    void aMultiUseVoucherLeftWithoutItsVoucherPrintsTheVoucherAtTheNextLogin()
    {
        cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
        printer_->results = {PrintResult::Printed, PrintResult::NotPrinted};
        payCart(TicketType::MultiUseVoucher);
        QTRY_VERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message, localized("VoucherNotPrinted"));
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        QCOMPARE(PendingSalesJournal::entries().size(), 1);

        // The next run.
        delete cart_->closing();
        cart_->resetSale();
        printer_->calls.clear();
        alerts().clear();
        offerPendingSales(cart_);
        settle();
        QVERIFY(alerts().openAlert());
        QCOMPARE(alerts().last().message,
                 localized("PendingMultiUseVoucherDocumentMayNotBePrinted").arg(formatTextDate(now_.date()), "45"));
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Print and send"), localized("Send only"), localized("Cancel")}));
        QVERIFY(alerts().tap(localized("Print and send")));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->calls, QStringList{"slip"});
        QCOMPARE(lastSaved().value("ReceiptFiscalNumber").toInteger(), 42);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    }

    // The voucher document printed again after a Cancel names the sale's own number, though the
    // run handed out another one meanwhile (an order delivered in between).
    void aVoucherDocumentPrintedAfterACancelNamesItsOwnSale()
    {
        cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
        printer_->results = {PrintResult::Printed, PrintResult::NotPrinted};
        payCart(TicketType::MultiUseVoucher);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Cancel"));
        settle();
        StateController::shared().newTransactionNumber = 99;
        cart_->paymentsCompleted({Payment::initWithPaymentType(std::make_shared<PaymentType>(), 10.0)}, 10.0, 0.0, 10.0, 0.0);
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->calls, (QStringList{"receipt", "slip", "slip"}));
        QCOMPARE(printer_->transactionNumbers, (QList<qint64>{45, 45, 45}));
        QCOMPARE(StateController::shared().newTransactionNumber, qint64(99));
        QCOMPARE(lastSaved().value("TransactionNumber").toInteger(), 45);
    }

    // A sale given up for good names each payment with how its money goes back: cash from the
    // drawer, a card reversed at the terminal (by its STAN), anything else handed back; a refund's
    // cash is taken back instead. The document that came out is named by what the staff find it
    // by: a receipt or credit note by its number, a gift voucher sold alone by the code of the
    // voucher it made (to void it), a multi-use voucher's sale by its fiscal receipt; the day
    // close's note keeps all of it.
    void givingUpASaleNamesWhatItWasPaid_data()
    {
        QTest::addColumn<TicketType>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stan");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("told");
        QTest::addColumn<givenupsales::Way>("way");
        QTest::addColumn<double>("tendered");
        QTest::addColumn<givenupsales::Document>("document");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("out"); // the document as told
        const TicketType sale = TicketType::Receipt;
        const auto receipt = givenupsales::Document::Receipt;
        const QString receiptOut = QStringLiteral("Its receipt 42 came out and stays in the printer's day.");
        const auto creditNote = givenupsales::Document::CreditNote;
        const QString creditNoteOut = QStringLiteral("Its credit note 118 came out and stays in the printer's day.");
        QTest::newRow("card") << sale << "CC" << "Card" << "000001" << "Card 10.00 (STAN 000001)"
                              << "Card 10.00 (STAN 000001) to reverse at the terminal" << givenupsales::Way::Card << 10.0 << receipt
                              << "42" << receiptOut;
        QTest::newRow("card taken offline") << sale << "CCOFF" << "Card" << "" << "Card 10.00" << "Card 10.00 to reverse at the terminal"
                                            << givenupsales::Way::Card << 10.0 << receipt << "42" << receiptOut;
        QTest::newRow("cash") << sale << "CASH" << "Cash" << "" << "Cash 10.00" << "Cash 10.00 to hand back from the drawer"
                              << givenupsales::Way::Cash << 10.0 << receipt << "42" << receiptOut;
        // The change given back is not in the drawer: the cash it kept is what goes back.
        QTest::newRow("cash with change") << sale << "CASH" << "Cash" << "" << "Cash 10.00" << "Cash 10.00 to hand back from the drawer"
                                          << givenupsales::Way::Cash << 50.0 << receipt << "42" << receiptOut;
        QTest::newRow("cheque") << sale << "CHECK" << "Cheque" << "" << "Cheque 10.00" << "Cheque 10.00 to hand back"
                                << givenupsales::Way::Other << 10.0 << receipt << "42" << receiptOut;
        const TicketType refund = TicketType::Refund;
        QTest::newRow("a refund's cash") << refund << "CASH" << "Cash" << "" << "Cash 10.00" << "Cash 10.00 to take back into the drawer"
                                         << givenupsales::Way::Cash << 10.0 << creditNote << "118" << creditNoteOut;
        QTest::newRow("a refund's card") << refund << "EP1" << "Card" << "000002" << "Card 10.00 (STAN 000002)"
                                         << "Card 10.00 (STAN 000002) to reverse at the terminal" << givenupsales::Way::Card << 10.0
                                         << creditNote << "118" << creditNoteOut;
        QTest::newRow("a refund's cheque") << refund << "CHECK" << "Cheque" << "" << "Cheque 10.00" << "Cheque 10.00 to get back"
                                           << givenupsales::Way::Other << 10.0 << creditNote << "118" << creditNoteOut;
        // A gift voucher sold alone prints its voucher and no receipt; a multi-use voucher's sale
        // prints a fiscal receipt before its voucher.
        QTest::newRow("a gift voucher, by its code")
            << TicketType::FinancialVoucher << "CASH" << "Cash" << "" << "Cash 10.00" << "Cash 10.00 to hand back from the drawer"
            << givenupsales::Way::Cash << 10.0 << givenupsales::Document::GiftVoucher << "V-2" << "Its gift voucher V-2 was printed.";
        QTest::newRow("a multi-use voucher, by its receipt")
            << TicketType::MultiUseVoucher << "CASH" << "Cash" << "" << "Cash 10.00" << "Cash 10.00 to hand back from the drawer"
            << givenupsales::Way::Cash << 10.0 << givenupsales::Document::VoucherReceipt << "42"
            << "Its gift voucher's receipt 42 came out and stays in the printer's day.";
    }
    void givingUpASaleNamesWhatItWasPaid()
    {
        QFETCH(TicketType, type);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, stan);
        QFETCH(QString, line);
        QFETCH(QString, told);
        QFETCH(givenupsales::Way, way);
        QFETCH(double, tendered);
        QFETCH(givenupsales::Document, document);
        QFETCH(QString, number);
        QFETCH(QString, out);
        const bool isRefund = type == TicketType::Refund;
        saveAnswers(2);
        sellVoucherOf(type);
        fillCart({product("A1", 10.0)});
        cart_->ticketType = type;
        navigation_->pushViewController(new StubScreen(QStringLiteral("paymentViewController")), false);
        settle();
        auto payment = Payment::initWithPaymentType(paymentType(code, code == "CASH" || code == "CHECK" ? code : QStringLiteral("EFT"), name), tendered);
        if (!stan.isEmpty())
            payment->STAN = stan;
        cart_->paymentsCompleted({payment}, 10.0, 0.0, tendered, tendered - 10.0);
        QTRY_VERIFY(alerts().openAlert());
        QVERIFY(alerts().tap("Give up"));
        // A refund's credit note takes the number the back office hands out.
        QTRY_COMPARE(alerts().last().message, localized("PendingSaleGiveUpQuestion").arg("45") + "\n\n" + out + "\n\n"
                                                  + localized(isRefund ? "GiveUpPaidOut" : "GiveUpPaid").arg(told));
        QVERIFY(alerts().tap("Give up"));
        QTRY_COMPARE(alerts().last().message, localized(isRefund ? "GivenUpPaidOut" : "GivenUpPaid").arg("45", told) + "\n\n" + out);
        QVERIFY(!cartWasReset());
        QVERIFY(alerts().tap("OK"));
        settle();
        QVERIFY(cartWasReset());
        QCOMPARE(topIdentifier(), "shoppingCartViewController");
        QCOMPARE(events_.last(), eventLine("Payment", "Sale refused. Rule 4 forbids it."));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
        const QList<givenupsales::Sale> given = givenupsales::of(now_.date());
        QCOMPARE(given.size(), 1);
        QCOMPARE(given.first().transactionNumber, std::optional<qint64>(45));
        QCOMPARE(given.first().refund, isRefund);
        QCOMPARE(givenupsales::textsOf(given.first().payments), QStringList{line});
        QCOMPARE(given.first().payments.first().way, way);
        QCOMPARE(given.first().document, document);
        QCOMPARE(given.first().documentNumber, number);
        QCOMPARE(given.first().receipt, out);
        givenupsales::forgetBefore(now_.date().addDays(1));
        QVERIFY(givenupsales::of(now_.date()).isEmpty());
    }

    // The questions of a gift voucher that may have been created, as the staff see them: at the
    // till, its code typed, a voucher refused, the give-up, and the offer after a restart.
    void soldVoucherPictures_data() { addLanguageRows(); }
    void soldVoucherPictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        const StandardPresenterInUse presenter;
        server_->on("POST", createVoucherPath, Reply::closeWithoutAnswer());
        server_->on("POST", validateVoucherPath,
                    Reply::json(200, R"({"VoucherInfo":{"VoucherCode":"GC50000123","Amount":10,"TransactionNumber":"44"},"ResultCode":"0"})"));
        cart_->financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
        cart_->financialVoucherToCreate->voucherGeneratorCode = "GC50";
        cart_->financialVoucherToCreate->amount = 10;
        payCart(TicketType::MultiUseVoucher);
        const auto buttonsShown = [this] { return visibleAlertButtons(); };
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("It was created"), localized("Create it again"), localized("Give up"),
                                                  localized("Cancel")}));
        grabToPng(window_.get(), QStringLiteral("sold_voucher_in_doubt_") + language);
        QVERIFY(tapShown(localized("It was created")));
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("Cancel"), localized("Use this voucher")}));
        AlertTextField* code = nullptr;
        QTRY_VERIFY((code = window_->findChild<AlertTextField*>(QStringLiteral("tfVoucherCode"))) && code->isVisible());
        QTest::keyClicks(code, QStringLiteral("GC50000123"));
        grabToPng(window_.get(), QStringLiteral("sold_voucher_code_") + language);
        QVERIFY(tapShown(localized("Use this voucher")));
        QTRY_COMPARE(buttonsShown(), QStringList{localized("OK")});
        grabToPng(window_.get(), QStringLiteral("sold_voucher_not_this_sale_") + language);
        QVERIFY(tapShown(localized("OK")));
        QTRY_VERIFY(buttonsShown().contains(localized("Give up")));
        QVERIFY(tapShown(localized("Give up")));
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("Cancel"), localized("Give up")}));
        grabToPng(window_.get(), QStringLiteral("sold_voucher_give_up_") + language);
        QVERIFY(tapShown(localized("Cancel")));
        QTRY_VERIFY(buttonsShown().contains(localized("It was created")));
        QVERIFY(tapShown(localized("Cancel")));
        settle();
        delete cart_->closing();
        cart_->resetSale();
        offerPendingSales(cart_);
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("Cancel"), localized("Close the sale")}));
        grabToPng(window_.get(), QStringLiteral("pending_voucher_sale_") + language);
        QVERIFY(tapShown(localized("Cancel")));
        settle();
        QCOMPARE(saves(), 0);
        QCOMPARE(requestsTo(createVoucherPath), 1);
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The alerts of a print that went unanswered, as the user sees them.
    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        const StandardPresenterInUse presenter;
        printer_->results = {PrintResult::NoReply};
        payCart();
        const auto buttonsShown = [this] { return visibleAlertButtons(); };
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("Retry"), localized("Cancel")}));
        grabToPng(window_.get(), QStringLiteral("closing_print_failed_") + language);
        QVERIFY(tapShown(localized("Retry")));
        QTRY_COMPARE(buttonsShown(), (QStringList{localized("Yes"), localized("No")}));
        grabToPng(window_.get(), QStringLiteral("closing_receipt_came_out_") + language);
        QVERIFY(tapShown(localized("No")));
        QTRY_COMPARE(saves(), 1);
        settle();
        QCOMPARE(printer_->fiscalPrints(), 2);
        Localization::setLanguage(QStringLiteral("en"));
    }
};

BREVAN_TEST(CartClosingTests)
#include "CartClosingTests.moc"
