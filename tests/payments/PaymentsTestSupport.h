/*
 * Supplies the fixtures that payment tests are built from. A test puts the list from
 * storePaymentTypes into the shared StateController and logs in; from then on payments are made by
 * type code, through payment() or by pay() on the new-payment screen. That list has to be in place
 * first, since typeWithCode finds nothing in an empty one. openPaymentScreens stacks real screens
 * over a plain cart and hands them a RecordingHolder, which keeps what the screens report. The
 * printer, terminal and recorder helpers work through process-wide settings and hooks, so what one
 * test leaves there is seen by the next.
 */
#pragma once
// What the payment tests share: the store's payment types, a fake back office and payment
// terminal, a printer and a card reader that answer as scripted, a holder of the payments
// screen, and recorders of analytics events and console lines.

#include "../sale/SaleTestSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "backoffice/PrinterRegistry.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "payments/PaymentsScreens.h"
#include "platform/Analytics.h"
#include "platform/CardPaymentService.h"
#include "platform/MainThread.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "sale/CardChargeNote.h"
#include "sale/PaymentViewControllerDelegate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace payments_testing {

using namespace sale_testing;
using namespace testing_support;

// ---- Payment types ---------------------------------------------------------------------------

inline std::shared_ptr<PaymentType> paymentType(qint64 id, const QString& name, const QString& code,
                                                const std::optional<QString>& category = std::nullopt,
                                                const std::optional<QString>& roundingMode = std::nullopt,
                                                std::optional<bool> enabled = true)
{
    // The optional fields are passed on as they come, so a type can be built with no category, no
    // rounding mode or no enabled flag at all, which is a different case from an empty text or
    // false.
    auto type = std::make_shared<PaymentType>();
    type->PosPaymentTypeId = id;
    type->Name = name;
    type->Code = code;
    type->CategoryCode = category;
    type->RoundingMode = roundingMode;
    type->IsEnabled = enabled;
    return type;
}

// The payment types of a store that takes every kind of payment.
inline QList<std::shared_ptr<PaymentType>> storePaymentTypes(const QString& cashRounding = QStringLiteral("D"))
{
    // Codes must stay unique here, because the helpers below find a type by its code and stop at
    // the first match; several types share the category EFT, so the category cannot tell them
    // apart. Cash alone carries a rounding mode, and the two ROUND types are the disabled ones.
    return {paymentType(1, "Cash", "CASH", "CASH", cashRounding),
            paymentType(2, "Cheque", "CHECK", "BANK"),
            paymentType(3, "Meal ticket", "TICKET", "TICKET"),
            paymentType(4, "Loan", "CR", "LOAN"),
            paymentType(5, "Gift card", "GC", "VOUCHER"),
            paymentType(6, "Card terminal", "EP1", "EFT"),
            paymentType(7, "Card reader", "SU", "EFT"),
            paymentType(8, "Satispay", "EPSTP", "EFT"),
            paymentType(9, "Debit card", "DC1", "EFT"),
            paymentType(10, "Mastercard", "CC01", "EFT"),
            paymentType(11, "Visa", "CC02", "EFT"),
            paymentType(12, "Credit card", "CC1", "EFT"),
            paymentType(13, "Round down", "ROUNDDOWN", "ROUND", std::nullopt, false),
            paymentType(14, "Round up", "ROUNDUP", "ROUND", std::nullopt, false),
            paymentType(15, "Gift", "GIFT", "VOUCHER"),
            paymentType(16, "Second terminal", "EP2PP", "EFT")};
}

// Looks in the list the application itself holds and returns that same object, not a copy, so a
// change to it shows in the whole test. An unknown code, or a list not yet filled, gives null.
inline std::shared_ptr<PaymentType> typeWithCode(const QString& code)
{
    for (const auto& type : std::as_const(StateController::shared()._paymentType)) {
        if (type->Code == code)
            return type;
    }
    return nullptr;
}

// Needs StateController's payment types to be set beforehand: the type is looked up at the moment
// of the call, and an unknown code hands a null type on to Payment.
inline std::shared_ptr<Payment> payment(const QString& code, double amount)
{
    return Payment::initWithPaymentType(typeWithCode(code), amount);
}

// A login in euros and a store setup with cash rounding on or off.
inline void logInStore(bool cashRounding = true)
{
    logInWithEuros();
    // A new setup record on each call, with the rounding flag alone filled in; its other fields
    // keep their defaults, so nothing set on an earlier record is carried over.
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->isPaymentRoundingEnabled = cashRounding;
    SettingsController::shared().setStoreSetupSettings(setup);
}

// ---- Peers -----------------------------------------------------------------------------------

// The payment terminal's reply.
inline QByteArray terminalReply(std::optional<bool> approved, const QString& message = {}, const QString& cardType = {},
                                const QString& ticket = {})
{
    // The metadata, STAN and masked PAN are in every reply. The rest goes in when given, so a test
    // can also play a terminal that leaves a field out: `approved` as nullopt omits
    // IsTransactionOK, which is not the same reply as one saying false.
    QJsonObject reply{{"odata.metadata", "meta"}, {"STAN", "000123"}, {"PAN", "************4321"}};
    if (approved)
        reply.insert("IsTransactionOK", *approved);
    // An empty text means the key is left out, here and for the two below, so this helper cannot
    // send a key with an empty value.
    if (!message.isEmpty())
        reply.insert("TransactionMessage", message);
    if (!cardType.isEmpty())
        reply.insert("CardType", cardType);
    if (!ticket.isEmpty())
        reply.insert("Ticket", ticket);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Points the payment-terminal settings at the fake back office.
inline void useTerminalOf(const FakeHttpServer& server)
{
    // Of the four settings this one takes the fake server's host; the others are fixed values.
    // They are written to the shared defaults and this helper does not put the old ones back.
    UserDefaults::standard().setString(SettingsController::Keys::wsTerminalIp, hostOf(server));
    UserDefaults::standard().setString(SettingsController::Keys::terminalIp, QStringLiteral("10.0.0.7"));
    UserDefaults::standard().setString(SettingsController::Keys::terminalPort, QStringLiteral("1024"));
    UserDefaults::standard().setString(SettingsController::Keys::terminalId, QStringLiteral("T1"));
}

inline const QByteArray exchangePath = terminalPath + "WSExchangeAmount";

// A printer driver whose answers are scripted: each job gets the next answer (Printed when none
// is left), later on the main thread, `answerTimes` times; or, holding, the test answers.
class ScriptedPrinter : public IPrinter
{
public:
    // One line per recorded job, in the order asked for. The line is added before the answer is
    // decided, so a job that is held or answered with a failure is listed as well.
    QStringList jobs;
    QList<PrintResult> answers;
    // Above 1 the same result is delivered repeatedly for a single job, to see how a screen takes
    // a completion that comes twice; 0 leaves the job unanswered. With one scripted answer and a
    // value of 2, both calls carry that answer and the next job gets Printed.
    int answerTimes = 1;
    // Switching this off again does not release the jobs already in `held`; the test has to call
    // those completions itself.
    bool holding = false;
    QList<PrintCompletion> held;

    void printSignatureCopies(std::shared_ptr<PTTransactionResult> reply, PrintCompletion completion) override
    {
        // A reply without a STAN still gives a job line, ending in the space after "copies".
        jobs << "signature copies " + reply->stan.value_or(QString());
        answer(std::move(completion));
    }
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult> reply, double amount, PrintCompletion completion) override
    {
        // QString::number writes up to six significant digits and no trailing zeros, so an amount
        // of 12.50 is recorded as "12.5" and expected texts must be written that way.
        jobs << "card slip " + reply->transactionMessage.value_or(QString()) + " " + QString::number(amount);
        answer(std::move(completion));
    }
    void printNonFiscalText(const QString& text, PrintCompletion completion) override
    {
        jobs << "text " + text;
        answer(std::move(completion));
    }

    // From here on the jobs are ignored: they are not added to `jobs` and their completions are
    // not called, so a caller waiting for one of them gets no answer.
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder>, std::optional<QString>, PrintCompletion) override {}
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printRefundReceipt(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart>, PrintCompletion) override {}
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder>, PrintCompletion) override {}
    void printGiftReceipt(std::shared_ptr<Receipt>, QList<std::shared_ptr<Movement>>, QList<std::shared_ptr<ReceiptPayment>>,
                          PrintCompletion) override
    {
    }
    void printZReport(PrintCompletion) override {}
    void readPrinterCounter(int, CounterCompletion) override {}
    void readPrinterSerialNumber(TextCompletion) override {}
    void reprintReceipt(const QString&, const QString&, PrintCompletion) override {}
    void queryPrinterStatus(TextCompletion) override {}

private:
    void answer(PrintCompletion completion)
    {
        // Checked before an answer is taken, so a held job uses up none of the scripted answers.
        if (holding) {
            held.append(std::move(completion));
            return;
        }
        // Taken once, outside the loop, so that repeated deliveries for one job agree and do not
        // eat into the answers meant for later jobs.
        const PrintResult result = answers.isEmpty() ? PrintResult::Printed : answers.takeFirst();
        // Posted instead of called at once, so the screen's own print call has returned before the
        // completion runs. A test must therefore let events run before it looks for the effect.
        for (int time = 0; time < answerTimes; ++time)
            postToMainThread([completion, result] { completion(result); });
    }
};

// Makes a scripted printer the settings store's current driver.
inline std::shared_ptr<ScriptedPrinter> installScriptedPrinter()
{
    auto printer = std::make_shared<ScriptedPrinter>();
    // The factory hands out this one object each time, so the driver in use and the pointer
    // returned to the test are the same, and scripting the pointer scripts the driver. The
    // lambda's copy also keeps the printer alive after the test drops its own.
    PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, [printer] { return printer; });
    UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
    UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 1);
    // Comes last, so that it runs with the factory, the flag and the printer type already in
    // place.
    SettingsController::shared().setupPrinter();
    return printer;
}

// Undoes installScriptedPrinter for the tests that follow. Clearing the factory also lets go of
// its share of the printer, and the second setupPrinter runs with the flag off. The printer type
// setting is left as it is.
inline void removePrinter()
{
    PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal, nullptr);
    UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
    SettingsController::shared().setupPrinter();
}

// ---- Recorders -------------------------------------------------------------------------------

// Analytics events as "event | name | full_text".
class EventRecorder
{
public:
    EventRecorder()
    {
        // The sink is global and captures this object, so one recorder should live at a time: a
        // second one takes over the events of the first, and the end of either clears the sink. A
        // parameter that is absent is written as an empty text, which keeps the three parts in
        // place.
        Analytics::setSink([this](const QString& name, const Analytics::Parameters& parameters) {
            events << name + " | " + parameters.value("name").toString() + " | " + parameters.value("full_text").toString();
        });
    }
    ~EventRecorder() { Analytics::setSink(nullptr); }
    QStringList events;
    // The events of that name, their full texts without the store prefix "[1][1]".
    QStringList texts(const QString& event) const
    {
        // Splits each line at " | " again and keeps the event's order. For example "payment |
        // Payment | [1][1]Payment selected: Satispay-12.5" is returned for "payment" as "Payment |
        // Payment selected: Satispay-12.5". A full text that itself holds " | " is cut at that
        // point.
        QStringList found;
        for (const QString& line : events) {
            const QStringList parts = line.split(" | ");
            // Anchored to the start, so just the two leading bracketed groups go and brackets
            // later in the text stay. Static, so the pattern is built once and not for each line.
            static const QRegularExpression storePrefix(QStringLiteral("^\\[[^\\]]*\\]\\[[^\\]]*\\]"));
            if (parts.value(0) == event)
                found << parts.value(1) + " | " + QString(parts.value(2)).remove(storePrefix);
        }
        return found;
    }
};

// Console lines written while it lives.
class ConsoleRecorder
{
public:
    ConsoleRecorder()
    {
        // Cleared at the start and not at the end, so the lines can still be read after the
        // recorder has gone, until the next one is made.
        lines().clear();
        previous_ = qInstallMessageHandler(&ConsoleRecorder::record);
    }
    // Puts back the handler found at construction, so nested recorders have to end in the reverse
    // order of their making.
    ~ConsoleRecorder() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function as message handler, with no object to go with it;
    // the list is thus shared by all recorders.
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }

private:
    // Messages are kept here and not passed to the previous handler, so they do not reach the
    // console meanwhile.
    static void record(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }
    QtMessageHandler previous_ = nullptr;
};

// The holder of the payments screen (the cart in the application).
class RecordingHolder : public QObject, public PaymentViewControllerDelegate
{
    Q_OBJECT
public:
    struct Completion
    {
        QList<std::shared_ptr<Payment>> payments;
        double total = 0;
        double remaining = 0;
        double paid = 0;
        double change = 0;
    };
    QList<Completion> completions;
    int resets = 0;

    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalValueToPay, double remainingValueToPay,
                           double totalValuePayed, double change) override
    {
        // The braces fill Completion by position, and four of its fields are doubles: swapping two
        // of them in the struct would still compile and silently mix up, say, paid and change.
        completions.append({payments, totalValueToPay, remainingValueToPay, totalValuePayed, change});
    }
    void paymentStateReset() override { ++resets; }
    // The card charges noted, each as it was noted then; a note fails while `notesFail`.
    QList<CardChargeNote> notes;
    bool notesFail = false;
    bool noteCardCharge(const CardChargeNote& note) override
    {
        // Added before the result is given, so a note that was told to fail can still be found in
        // `notes`.
        notes.append(note);
        return !notesFail;
    }
    // The ticket's entry as it holds its charges now (as taken back after a restart).
    QList<CardChargeNote> kept;
    // Separate from `notes` on purpose: noting a charge does not add to this list, so a test that
    // plays a restart fills `kept` itself.
    QList<CardChargeNote> notedCardCharges() const override { return kept; }
    // The ticket's payments held (its receipt out), and how often the staff were told so.
    bool held = false;
    int heldTold = 0;
    int leaves = 0;
    bool mayLeavePayments(ViewController*) override
    {
        // Leaving is allowed each time; the count shows whether the screen asked.
        ++leaves;
        return true;
    }
    bool paymentsHeld() const override { return held; }
    void tellPaymentsHeld(ViewController*) override { ++heldTold; }

Q_SIGNALS:
    // Setting `held` does not emit this. A test that changes the value while a screen is open has
    // to emit it as well.
    void paymentsHeldChanged();
};

// ---- Screens ---------------------------------------------------------------------------------

// The payments screen over a stand-in cart, opened by property as the cart does, with the
// new-payment screen on top when `withNewPayment`.
struct PaymentScreens
{
    // The one owning member: the screens go with the window, and the other members merely point
    // into it.
    std::unique_ptr<Window> window;
    NavigationController* navigation = nullptr;
    // Turns null when the screen is destroyed, so a test can wait for a screen to be really gone;
    // the same holds for `newPayment`.
    QPointer<PaymentViewController> payments;
    QPointer<NewPaymentViewController> newPayment;
};

// The holder is passed as a bare pointer and must outlive the screens, so tests declare it before
// the result of this call. With `withNewPayment` false, `newPayment` stays null.
inline PaymentScreens openPaymentScreens(RecordingHolder* holder, double total, bool withNewPayment = true,
                                         TicketType ticket = TicketType::Receipt,
                                         QList<std::shared_ptr<Payment>> taken = {})
{
    PaymentScreens screens;
    auto* cart = new ViewController;
    cart->setObjectName("cartStandIn");
    screens.navigation = new NavigationController(cart);
    screens.window = showInWindow(screens.navigation);
    ViewController* paymentScreen = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("paymentViewController"));
    // The properties are set before the push, so the screen has its values by the time it is
    // shown. They go by name: a misspelt one compiles and just becomes a dynamic property the
    // screen does not read.
    paymentScreen->setProperty("totalValueToPay", total);
    paymentScreen->setProperty("ticketType", int(rawValue(ticket)));
    paymentScreen->setProperty("receiptType", int(rawValue(ReceiptType::ShoppingCart)));
    paymentScreen->setProperty("payments", QVariant::fromValue(taken));
    // Wrapped as a QObject pointer, not as a RecordingHolder, so the variant has a type the screen
    // can know.
    paymentScreen->setProperty("delegate", QVariant::fromValue<QObject*>(holder));
    push(screens.navigation, paymentScreen);
    screens.payments = qobject_cast<PaymentViewController*>(paymentScreen);
    if (withNewPayment) {
        ViewController* next = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("newPaymentViewController"));
        // The new-payment screen reports to the payments screen, not to the holder; the holder
        // hears of a payment through the payments screen.
        next->setProperty("delegate", QVariant::fromValue<QObject*>(paymentScreen));
        next->setProperty("payments", QVariant::fromValue(taken));
        next->setProperty("remainingValueToPay", total);
        next->setProperty("ticketType", int(rawValue(ticket)));
        next->setProperty("contactId", QStringLiteral("C0FFEE00-0000-0000-0000-000000000001"));
        push(screens.navigation, next);
        screens.newPayment = qobject_cast<NewPaymentViewController*>(next);
    }
    return screens;
}

// Types `amount` into the new-payment screen and chooses the type of that code.
inline void pay(NewPaymentViewController* screen, const QString& code, const QString& amount)
{
    // The amount has to be in the field before the type is chosen, because choosing takes only a
    // row and nothing passes the amount along.
    screen->tfTotal->setText(amount);
    // The row is the place in the screen's own list, which need not match the store's list or the
    // type's id.
    for (int row = 0; row < screen->paymentTypes.size(); ++row) {
        if (screen->paymentTypes[row]->Code == code) {
            screen->choosePaymentType(row);
            return;
        }
    }
    // QFAIL marks the test as failed and returns from this helper alone; the calling test goes on
    // with its next line. It is also why this helper returns void.
    QFAIL(qPrintable("no listed payment type " + code));
}

// The rows of the payments screen as shown.
inline QStringList rowTexts(const PaymentViewController* screen)
{
    QStringList rows;
    for (int row = 0; row < screen->payments.size(); ++row)
        rows << screen->rowText(row);
    return rows;
}

}
