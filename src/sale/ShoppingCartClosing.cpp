// The closing of a sale on the cart screen: once the payment screens report the cart paid, the
// numbers the sale needs, the transaction record, the printing, the save, the reset and the
// screen that follows.
//
// A paid sale is never lost, numbered twice or reported done when it was not:
// - without a transaction number (or a refund's credit-note number) nothing is printed,
//   created or saved; the user may retry;
// - the record carries only the fiscal numbers its own receipt handed back;
// - a print that went unanswered may still have printed: before printing the same sale again
//   the printer's takings counter, when it moved on, or else the user tells whether it did;
// - a failed save keeps the sale, and a retry first looks whether the first send arrived;
// - the record waits in the pending-sales journal until the save is confirmed or given up.
#include "sale/ShoppingCartViewController.h"

#include "sale/CartSnapshot.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SavedSaleLookup.h"
#include "sale/ShoppingCart.h"

#include "backoffice/ICustomerDiplay.h"
#include "backoffice/IPrinter.h"
#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Clock.h"
#include "platform/DispatchGroup.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUuid>
#include <cmath>

namespace {

const QString printEvent = QStringLiteral("print_ticket");
const QString saveEvent = QStringLiteral("save_payment");
const QString salesName = QStringLiteral("Receipts");
const QString refundsName = QStringLiteral("Refunds");
const QString paymentName = QStringLiteral("Payment");
const QString printerDisabledText = QStringLiteral("Printer disabled.Try save transaction without printer.");
const QString noConnectionPrintText = QStringLiteral("Error print.No network connection!");
const QString saveFailedKey = QStringLiteral("Could not save the transaction, check your connection and try again later.");

// The counter the fiscal printer is asked about around a print. The XML fiscal printer's
// counters are the day's running values of its VAT rows (the day close reads rows 0 to 4), in
// currency units: one moves on when a receipt with goods of that row is printed. They hold no
// receipt number, and a receipt without such goods leaves them as they were.
constexpr int takingsCounterIndex = 1;

// A sale documented by an invoice rather than a fiscal receipt (a setting of the device).
bool documentedByInvoice()
{
    return SettingsController::shared().integer(SettingsController::Keys::fiscalDocumentType) != 0;
}

void console(const QString& line)
{
    qInfo().noquote() << line;
}

std::optional<QUuid> uuidOf(const QString& text)
{
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString printedText(const QString& prefix)
{
    return prefix + QString::number(StateController::shared().receiptFiscalNumber) + QStringLiteral(".Try save transaction.");
}

// A counter read that can be compared: the drivers answer 0 when they have none.
std::optional<double> counterValue(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

}

// ---- The payment screens' reports ------------------------------------------------------------

void ShoppingCartViewController::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalValueToPay,
                                                   double remainingValueToPay, double totalValuePayed, double change)
{
    Q_UNUSED(totalValueToPay)
    Q_UNUSED(remainingValueToPay)
    paymentsCompleted(std::move(payments), totalValuePayed, change);
}

void ShoppingCartViewController::paymentStateReset()
{
    // A sale being closed was paid: it is saved or given up, never dropped from here.
    if (closing_.active) {
        console(QStringLiteral("Payment state reset ignored: a paid sale is being closed."));
        return;
    }
    resetSale();
    returnToCartScreen();
}

void ShoppingCartViewController::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed,
                                                   double change)
{
    if (closing_.active) {
        if (closing_.busy || !closing_.resume) {
            console(QStringLiteral("Payments completed ignored: the sale is being closed."));
            return;
        }
        // The user cancelled a failed step: confirming the payment again takes the same sale on
        // from there, with the numbers it already has.
        closing_.busy = true;
        std::function<void()> resume = std::move(closing_.resume);
        closing_.resume = nullptr;
        resume();
        return;
    }
    QPointer<ShoppingCartViewController> self(this);
    StateController& state = StateController::shared();
    const auto numberMissing = [self, payments, totalPayed, change] {
        if (!self)
            return;
        self->closing_ = SaleClosing();
        auto* alert = new AlertController(localized(QStringLiteral("No network connection!")),
                                          localized(QStringLiteral("Check your internet settings and try again")));
        alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self, payments, totalPayed, change] {
            if (self)
                self->paymentsCompleted(payments, totalPayed, change);
        });
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
        self->present(alert, true);
    };

    const auto startClosing = [this] {
        closing_ = SaleClosing();
        closing_.active = true;
        closing_.busy = true;
    };

    switch (ticketType) {
    case TicketType::Receipt:
        startClosing();
        state.getNextTransactionNumber([self, payments, totalPayed, change, numberMissing](bool obtained) {
            if (!self)
                return;
            console(QStringLiteral("Get next receipt number finished: ") + QString::number(StateController::shared().newTransactionNumber));
            if (!obtained)
                return numberMissing();
            self->completeReceiptSale(payments, totalPayed, change);
        });
        return;
    case TicketType::Refund: {
        startClosing();
        auto group = DispatchGroup::create();
        auto creditNote = std::make_shared<std::optional<qint64>>();
        auto numbered = std::make_shared<bool>(false);
        group->enter();
        state.getNextProgressive(QStringLiteral("StoreCreditNote"), [group, creditNote](std::optional<qint64> number) {
            *creditNote = number;
            if (number)
                StateController::shared().nextCreditNoteNumber = *number;
            console(QStringLiteral("Get next credit note number finished: ")
                    + (number ? QString::number(*number) : QStringLiteral("none")));
            group->leave();
        });
        group->enter();
        state.getNextTransactionNumber([group, numbered](bool obtained) {
            *numbered = obtained;
            console(QStringLiteral("Get next receipt number finished: ") + QString::number(StateController::shared().newTransactionNumber));
            group->leave();
        });
        group->notify([self, payments, totalPayed, change, creditNote, numbered, numberMissing] {
            if (!self)
                return;
            console(QStringLiteral("Finished all requests."));
            if (!*creditNote || !*numbered)
                return numberMissing();
            self->completeRefundSale(payments, totalPayed, change);
        });
        return;
    }
    case TicketType::FinancialVoucher:
    case TicketType::MultiUseVoucher: {
        startClosing();
        auto group = DispatchGroup::create();
        auto numbered = std::make_shared<bool>(false);
        auto created = std::make_shared<std::optional<bool>>();
        auto createdStatus = std::make_shared<std::optional<VoucherStatus>>();
        group->enter();
        state.getNextTransactionNumber([self, group, numbered, created, createdStatus](bool obtained) {
            *numbered = obtained;
            StateController& shared = StateController::shared();
            console(QStringLiteral("Get next receipt number finished: ") + QString::number(shared.newTransactionNumber));
            const std::shared_ptr<CreateVoucherRequest> request = self ? self->financialVoucherToCreate : nullptr;
            // Without a number nothing is created: the voucher would carry a number no sale has.
            if (obtained && request && !request->voucherGeneratorCode.isEmpty()) {
                group->enter();
                request->transactionNumber = shared.newTransactionNumber;
                request->transactionTime = Clock::now();
                shared.createVoucher(request, [self, group, created, createdStatus](std::shared_ptr<CreateVoucherResponse> reply) {
                    console(QStringLiteral("Create voucher finished"));
                    if (reply && reply->voucherInfo) {
                        if (self) {
                            self->financialVoucherToActivate = reply->voucherInfo;
                            self->financialVoucherToActivate->voucherAction = VoucherStates::Creation;
                        }
                        *createdStatus = reply->voucherInfo->status;
                        *created = true;
                    } else if (reply) {
                        *created = false;
                        if (self)
                            Util::showAlert(self, reply->resultMessage + QStringLiteral(".") + reply->resultErrorDetails.value_or(QString()),
                                            Util::kAppTitle);
                    } else {
                        *created = false;
                        if (self)
                            NetworkController::showNoConnectionAlert(self);
                    }
                    group->leave();
                });
            }
            group->leave();
        });
        group->notify([self, payments, totalPayed, change, numbered, created, createdStatus, numberMissing] {
            if (!self)
                return;
            console(QStringLiteral("Finished all requests."));
            if (!*numbered)
                return numberMissing();
            self->completeVoucherSale(payments, totalPayed, change, *created, *createdStatus);
        });
        return;
    }
    case TicketType::AdvancePayment:
    case TicketType::ChangeVoucherToMoney:
    case TicketType::ReturnAdvance:
        return;
    }
}

// ---- The record ------------------------------------------------------------------------------

namespace {

void takePaymentResult(const std::shared_ptr<ShoppingCart>& cart, const QList<std::shared_ptr<Payment>>& payments,
                       double totalPayed, double change)
{
    if (!cart)
        return;
    cart->payments = payments;
    cart->change = change;
    cart->totalPayed = totalPayed;
}

void addFidelityCard(PromoShoppingCart& record, const std::shared_ptr<ShoppingCart>& cart)
{
    if (!cart || !cart->fidelityCard)
        return;
    record.fidelityCardId = uuidOf(cart->fidelityCard->contactId);
    auto payback = std::make_shared<PaybackCard>();
    payback->cardNumber = cart->fidelityCard->cardBarcode;
    payback->fidelityCardId = record.fidelityCardId;
    record.paybackCard = payback;
}

}

std::shared_ptr<PromoShoppingCart> ShoppingCartViewController::buildTransaction()
{
    StateController& state = StateController::shared();
    const std::shared_ptr<ShoppingCart> cart = state._shoppingCart;
    std::shared_ptr<PromoShoppingCart> record = cart ? cart->toPromoShoppingCart() : std::make_shared<PromoShoppingCart>();
    record->contactId = cart && cart->contact ? uuidOf(cart->contact->ContactId) : std::nullopt;
    record->clientFiscalCode = state.contactFiscalCodeForTransaction;
    record->transactionSign = 1;
    if (const auto userId = SettingsController::shared().text(SettingsController::Keys::loggedInUserId))
        record->cashierUserId = uuidOf(*userId);
    record->transactionNumber = state.newTransactionNumber;
    // The shared numbers are those of the last receipt printed, maybe another sale's: the
    // record takes only what its own receipt hands back.
    record->receiptFiscalNumber = 0;
    record->zReportNumber.reset();
    record->fiscalPrinterSN = state.fiscalPrinterSN;
    const auto login = SettingsController::shared().userSettings();
    if (!login || login->countryCode != QLatin1String("ITA"))
        record->transactionTime = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    return record;
}

namespace {

// The journal entry of the record as it stands.
void journalRecord(const ShoppingCartViewController::SaleClosing& closing, PromoShoppingCart& record,
                   bool receiptNumbersRecorded)
{
    PendingSalesJournal::Entry entry;
    entry.id = closing.journalId;
    entry.kind = PendingSalesJournal::kindCart;
    entry.paidDay = closing.paidDay;
    entry.receiptNumbersRecorded = receiptNumbersRecorded;
    entry.record = QJsonDocument::fromJson(encodeJSONBody(record)).object();
    entry.cart = closing.cartSnapshot;
    if (!PendingSalesJournal::write(entry))
        console(QStringLiteral("The paid sale could not be written to the pending-sales journal."));
}

}

void ShoppingCartViewController::completeReceiptSale(QList<std::shared_ptr<Payment>> payments, double totalPayed,
                                                     double change)
{
    StateController& state = StateController::shared();
    takePaymentResult(state._shoppingCart, payments, totalPayed, change);
    promoCart = buildTransaction();
    promoCart->transactionSign = 1;
    promoCart->restValue = change;
    promoCart->hasLotteryCode = state.isLotteryEnabled() && state.lotteryCode && !state.lotteryCode->isEmpty();
    addFidelityCard(*promoCart, state._shoppingCart);
    closing_.journalId = PendingSalesJournal::newId();
    closing_.paidDay = Clock::now().date();
    if (state._shoppingCart && SettingsController::shared().printer() && !documentedByInvoice())
        closing_.cartSnapshot = cartsnapshot::write(*state._shoppingCart, state.lotteryCode, std::nullopt);
    journalRecord(closing_, *promoCart, false);
    if (!state.countryVats()) {
        QPointer<ShoppingCartViewController> self(this);
        state.loadCountryVats([self](bool loaded) {
            if (self)
                self->countryVatsLoaded(loaded);
        });
        return;
    }
    countryVatsLoaded(true);
}

void ShoppingCartViewController::countryVatsLoaded(bool loaded)
{
    Q_UNUSED(loaded)
    if (documentedByInvoice())
        saveTransaction();
    else
        printReceipt();
}

void ShoppingCartViewController::completeRefundSale(QList<std::shared_ptr<Payment>> payments, double totalPayed,
                                                    double change)
{
    StateController& state = StateController::shared();
    takePaymentResult(state._shoppingCart, payments, totalPayed, change);
    promoCart = buildTransaction();
    promoCart->transactionSign = -1;
    promoCart->restValue = change;
    addFidelityCard(*promoCart, state._shoppingCart);
    closing_.journalId = PendingSalesJournal::newId();
    closing_.paidDay = Clock::now().date();
    if (state._shoppingCart && SettingsController::shared().printer())
        closing_.cartSnapshot =
            cartsnapshot::write(*state._shoppingCart, state.lotteryCode, state.nextCreditNoteNumber);
    journalRecord(closing_, *promoCart, false);
    printRefund();
}

void ShoppingCartViewController::completeVoucherSale(QList<std::shared_ptr<Payment>> payments, double totalPayed,
                                                     double change, std::optional<bool> created,
                                                     std::optional<VoucherStatus> createdStatus)
{
    if (created == false) {
        // The creation was refused or went unanswered: the payment screens stay and a new
        // confirmation starts the closing again.
        closing_ = SaleClosing();
        return;
    }
    StateController& state = StateController::shared();
    const std::shared_ptr<VoucherInfo> voucher = financialVoucherToActivate ? financialVoucherToActivate
                                                                           : std::make_shared<VoucherInfo>();
    if (voucher->generator && voucher->generator->isFinancialVoucher())
        ticketType = TicketType::FinancialVoucher;
    takePaymentResult(state._shoppingCart, payments, totalPayed, change);
    promoCart = buildTransaction();
    promoCart->transactionSign = 1;
    if (ticketType == TicketType::FinancialVoucher) {
        promoCart->resetFiscalData();
    } else {
        promoCart->receiptType = QStringLiteral("E");
        promoCart->receiptFiscalNumber = 0;
    }
    promoCart->restValue = change;
    promoCart->transactionNumber = state.newTransactionNumber;
    addFidelityCard(*promoCart, state._shoppingCart);
    if (state._shoppingCart)
        state._shoppingCart->vouchersInfo = {voucher};
    auto sold = std::make_shared<CartVouchers>();
    sold->voucherCode = voucher->voucherCode;
    sold->categoryCode = VoucherCategory::GFT;
    sold->voucherStatus = VoucherStatus::Inactive;
    sold->amount = voucher->amount;
    sold->voucherAction = !createdStatus || *createdStatus == VoucherStatus::Inactive ? QStringLiteral("A") : QStringLiteral("N");
    promoCart->vouchers = {sold};
    if (state._shoppingCart && !state._shoppingCart->payments.isEmpty()) {
        const std::shared_ptr<Payment>& first = state._shoppingCart->payments.first();
        if (first) {
            if (ticketType == TicketType::FinancialVoucher)
                first->VoucherCode = voucher->voucherCode;
            first->VoucherGeneratorId = voucher->generator ? voucher->generator->voucherGeneratorId : 0;
        }
    }
    closing_.journalId = PendingSalesJournal::newId();
    closing_.paidDay = Clock::now().date();
    journalRecord(closing_, *promoCart, false);
    printVoucherSale();
    financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
    financialVoucherToActivate = std::make_shared<VoucherInfo>();
}

// ---- Printing ---------------------------------------------------------------------------------

namespace {

using Screen = QPointer<ShoppingCartViewController>;
using PrintJob = std::function<void(IPrinter&, const std::shared_ptr<ShoppingCart>&, IPrinter::PrintCompletion)>;

// One fiscal document of the sale: the fiscal receipt, or the refund's.
struct FiscalPrint
{
    QString eventName;
    QString printedPrefix;
    QString notPrintedText;
    PrintJob job;
    // The named print operation again (the alert's Retry), and what follows a printed document.
    std::function<void()> retry;
    std::function<void()> printed;
};

void logPrint(const QString& name, const QString& text)
{
    Util::logAnalyticsEvent(printEvent, name, text);
}

void logSave(const QString& text)
{
    Util::logAnalyticsEvent(saveEvent, paymentName, text);
}

// A print failed: Retry runs the print operation again; Cancel leaves the sale paid and unsaved,
// and a new confirmation of the payment screens takes it on from the same print.
void showPrintFailure(const Screen& screen, const std::function<void()>& retry)
{
    if (!screen)
        return;
    auto* alert = new AlertController(localized(QStringLiteral("Something went wrong")),
                                      localized(QStringLiteral("Receipt not printed!")));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, retry);
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [screen, retry] {
        if (!screen)
            return;
        screen->closing_.busy = false;
        screen->closing_.resume = retry;
    });
    screen->present(alert, true);
}

// The printed document's numbers into the record, which the journal keeps from now on: the
// sale is not printed again.
void takeReceiptNumbers(const Screen& screen)
{
    StateController& state = StateController::shared();
    PromoShoppingCart& record = *screen->promoCart;
    record.receiptFiscalNumber = state.receiptFiscalNumber;
    record.zReportNumber = state.zReportNumber;
    record.fiscalPrinterSN = state.fiscalPrinterSN;
    screen->closing_.printUnanswered = false;
    journalRecord(screen->closing_, record, true);
}

void sendFiscalPrint(const Screen& screen, const FiscalPrint& print)
{
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!screen || !printer)
        return;
    StateController& state = StateController::shared();
    // The driver writes the new receipt's numbers here: none may be left from another print.
    state.receiptFiscalNumber = 0;
    state.zReportNumber = 0;
    screen->closing_.printAttempted = true;
    print.job(*printer, state._shoppingCart, [screen, print](PrintResult result) {
        if (!screen)
            return;
        switch (result) {
        case PrintResult::Printed:
            logPrint(print.eventName, printedText(print.printedPrefix));
            takeReceiptNumbers(screen);
            print.printed();
            return;
        case PrintResult::NoReply:
            screen->closing_.printUnanswered = true;
            logPrint(print.eventName, noConnectionPrintText);
            showPrintFailure(screen, print.retry);
            return;
        case PrintResult::NotPrinted:
            screen->closing_.printUnanswered = false;
            logPrint(print.eventName, print.notPrintedText);
            showPrintFailure(screen, print.retry);
            return;
        }
    });
}

// Printed, but its numbers never came back: the sale is saved without them.
void printedWithoutNumbers(const Screen& screen, const FiscalPrint& print)
{
    if (!screen)
        return;
    StateController::shared().receiptFiscalNumber = 0;
    StateController::shared().zReportNumber = 0;
    logPrint(print.eventName, printedText(print.printedPrefix));
    takeReceiptNumbers(screen);
    screen->promoCart->zReportNumber.reset();
    print.printed();
}

// The unanswered print may have come out: the user, who has the printer in front of them, says.
void askWhetherPrinted(const Screen& screen, const FiscalPrint& print)
{
    if (!screen)
        return;
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("Did the receipt come out of the printer?")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                     [screen, print] { printedWithoutNumbers(screen, print); });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [screen, print] {
        if (!screen)
            return;
        screen->closing_.printUnanswered = false;
        sendFiscalPrint(screen, print);
    });
    screen->present(alert, true);
}

// Prints the sale's fiscal document at most once: the first print reads the takings counter
// before it; after an unanswered print a counter that moved on tells that it came out, and
// otherwise the user does (an unmoved counter does not tell that nothing was printed).
void runFiscalPrint(const Screen& screen, const FiscalPrint& print)
{
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!screen || !printer)
        return;
    if (!screen->closing_.printAttempted) {
        printer->readPrinterCounter(takingsCounterIndex, [screen, print](double value) {
            if (!screen)
                return;
            screen->closing_.counterBeforePrint = counterValue(value);
            sendFiscalPrint(screen, print);
        });
        return;
    }
    if (!screen->closing_.printUnanswered) {
        sendFiscalPrint(screen, print);
        return;
    }
    printer->readPrinterCounter(takingsCounterIndex, [screen, print](double value) {
        if (!screen)
            return;
        const std::optional<double> before = screen->closing_.counterBeforePrint;
        const std::optional<double> now = counterValue(value);
        if (before && now && *now > *before)
            printedWithoutNumbers(screen, print);
        else
            askWhetherPrinted(screen, print);
    });
}

// The fiscal document of a sale or of a refund, with what its print-failure alert retries and
// what follows once it printed.
FiscalPrint fiscalDocument(bool refund, std::function<void()> retry, std::function<void()> printed)
{
    FiscalPrint print{.eventName = refund ? refundsName : salesName,
                      .printedPrefix = refund ? QStringLiteral("Refund printed : ") : QStringLiteral("Receipt printed : "),
                      .notPrintedText = refund ? QStringLiteral("Error print.Refund not printed!")
                                               : QStringLiteral("Error print.Receipt not printed!"),
                      .job = {},
                      .retry = std::move(retry),
                      .printed = std::move(printed)};
    print.job = [refund](IPrinter& printer, const std::shared_ptr<ShoppingCart>& cart, IPrinter::PrintCompletion done) {
        if (refund)
            printer.printRefundReceipt(cart, std::move(done));
        else
            printer.printShoppingCartReceipt(cart, std::move(done));
    };
    return print;
}

// The non-fiscal voucher document; Retry runs printVoucherSale again.
void printVoucherDocument(const Screen& screen, const std::function<void()>& printed)
{
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!screen)
        return;
    if (!printer) {
        logPrint(salesName, printerDisabledText);
        screen->saveTransaction();
        return;
    }
    printer->printLoyaltyPointsSlip(StateController::shared()._shoppingCart, [screen, printed](PrintResult result) {
        if (!screen)
            return;
        const auto retry = [screen] {
            if (screen)
                screen->printVoucherSale();
        };
        switch (result) {
        case PrintResult::Printed:
            logPrint(salesName, printedText(QStringLiteral("Receipt printed : ")));
            printed();
            return;
        case PrintResult::NoReply:
            logPrint(salesName, noConnectionPrintText);
            showPrintFailure(screen, retry);
            return;
        case PrintResult::NotPrinted:
            logPrint(salesName, QStringLiteral("Error print.Receipt not printed!"));
            showPrintFailure(screen, retry);
            return;
        }
    });
}

}

void ShoppingCartViewController::printReceipt()
{
    closing_.busy = true;
    if (!SettingsController::shared().printer()) {
        logPrint(salesName, printerDisabledText);
        saveTransaction();
        return;
    }
    Screen self(this);
    runFiscalPrint(self, fiscalDocument(
                             false, [self] { if (self) self->printReceipt(); },
                             [self] { if (self) self->saveTransaction(); }));
}

void ShoppingCartViewController::printRefund()
{
    closing_.busy = true;
    if (!SettingsController::shared().printer()) {
        logPrint(refundsName, printerDisabledText);
        saveTransaction();
        return;
    }
    Screen self(this);
    runFiscalPrint(self, fiscalDocument(
                             true, [self] { if (self) self->printRefund(); },
                             [self] { if (self) self->saveTransaction(); }));
}

void ShoppingCartViewController::printVoucherSale()
{
    closing_.busy = true;
    Screen self(this);
    if (!SettingsController::shared().printer()) {
        logPrint(salesName, printerDisabledText);
        saveTransaction();
        return;
    }
    if (ticketType != TicketType::MultiUseVoucher) {
        // A financial voucher: no fiscal receipt, the voucher document alone.
        printVoucherDocument(self, [self] {
            if (!self)
                return;
            self->promoCart->resetFiscalData();
            self->saveTransaction();
        });
        return;
    }
    const auto save = [self] {
        if (self)
            self->saveTransaction();
    };
    if (closing_.fiscalPrinted) {
        printVoucherDocument(self, save);
        return;
    }
    runFiscalPrint(self, fiscalDocument(
                             false, [self] { if (self) self->printVoucherSale(); },
                             [self, save] {
                                 if (!self)
                                     return;
                                 self->closing_.fiscalPrinted = true;
                                 printVoucherDocument(self, save);
                             }));
}

// ---- Saving -----------------------------------------------------------------------------------

namespace {

void transactionSaved(const Screen& screen, const QUuid& id, qint64 number)
{
    if (!screen)
        return;
    PendingSalesJournal::remove(screen->closing_.journalId);
    screen->closing_ = ShoppingCartViewController::SaleClosing();
    screen->afterTransactionSaved();
    logSave(QStringLiteral("Transaction succeeded - ") + uuidText(id) + QStringLiteral(" [") + QString::number(number)
            + QStringLiteral("]"));
}

void retrySave(const Screen& screen);

// The save failed: OK gives the sale up, Retry tries again.
void showSaveFailure(const Screen& screen)
{
    if (!screen)
        return;
    auto* alert = new AlertController(localized(QStringLiteral("Warning")), screen->closing_.saveWarning);
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [screen] {
        if (screen)
            screen->abandonUnsavedSale();
    });
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [screen] { retrySave(screen); });
    screen->present(alert, true);
}

// The first send may have arrived with its answer lost: the receipts of the day the sale was
// paid tell, and a sale found there is not sent again.
void retrySave(const Screen& screen)
{
    if (!screen || !screen->promoCart || !screen->promoCart->transactionNumber)
        return;
    lookUpSavedSale(*screen->promoCart->transactionNumber, screen->closing_.paidDay,
                    [screen](std::optional<bool> saved, QUuid receiptId) {
                        if (!screen)
                            return;
                        if (!saved) {
                            showSaveFailure(screen);
                        } else if (*saved) {
                            StateController::shared().transactionId = receiptId;
                            transactionSaved(screen, receiptId, screen->promoCart->transactionNumber.value_or(0));
                        } else {
                            screen->saveTransaction();
                        }
                    });
}

}

void ShoppingCartViewController::saveTransaction()
{
    closing_.busy = true;
    StateController& state = StateController::shared();
    const std::shared_ptr<ShoppingCart> cart = state._shoppingCart;
    if (!promoCart)
        promoCart = buildTransaction();
    if (cart) {
        promoCart->receiptLines = cart->receiptLines;
        if (!cart->payments.isEmpty()) {
            const std::shared_ptr<Payment>& first = cart->payments.first();
            if (first && first->paymentType && first->paymentType->Code == QLatin1String("CR"))
                promoCart->issuedVoucherCode = first->VoucherCode;
        }
    }
    // The routes open only what this save hands back.
    state.transactionId.reset();
    Screen self(this);
    state.saveShoppingCart(promoCart, [self](std::shared_ptr<TransactionResponse> reply) {
        if (!self)
            return;
        if (!reply)
            reply = std::make_shared<TransactionResponse>();
        QString warning;
        QString logged;
        switch (reply->resultCode) {
        case 0:
            transactionSaved(self, reply->transactionId, reply->transactionNumber);
            return;
        case -1:
            warning = localized(saveFailedKey);
            logged = saveFailedKey;
            break;
        case 1:
            warning = logged = reply->resultMessage;
            break;
        default:
            // 2, and any code the back office may add: a refusal with its message.
            warning = logged = reply->resultMessage + QStringLiteral(" ") + reply->resultErrorDetails;
            break;
        }
        self->closing_.saveWarning = warning;
        showSaveFailure(self);
        logSave(logged);
    });
}

void ShoppingCartViewController::afterTransactionSaved()
{
    const bool byInvoice = documentedByInvoice();
    const bool financial = promoCart && promoCart->receiptType == QLatin1String("F");
    resetSale();
    if (byInvoice)
        openInvoice();
    else if (financial)
        returnToCartScreen();
    else
        showTransactionStatus();
}

void ShoppingCartViewController::abandonUnsavedSale()
{
    PendingSalesJournal::remove(closing_.journalId);
    closing_ = SaleClosing();
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (cart) {
        for (const auto& payment : cart->payments) {
            if (!payment || !payment->paymentType || payment->paymentType->CategoryCode != QLatin1String("EFT"))
                continue;
            const std::optional<QString>& code = payment->paymentType->Code;
            if (!code || (*code != QLatin1String("DCOFF") && *code != QLatin1String("CCOFF")))
                electronicPayments.append(payment);
        }
    }
    if (!electronicPayments.isEmpty()) {
        QPointer<ShoppingCartViewController> self(this);
        Util::showWarningAlert(this, localized(QStringLiteral("ElectronicPaymentsNotRegistred")), [self] {
            if (!self)
                return;
            self->resetSale();
            self->returnToCartScreen();
        });
        return;
    }
    resetSale();
    returnToCartScreen();
}

// ---- Reset and routes ---------------------------------------------------------------------------

void ShoppingCartViewController::resetSale()
{
    giftCardCheckoutCart = nullptr;
    giftCardPaymentViewController = nullptr;
    StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
    ticketType = TicketType::Receipt;
    financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
    financialVoucherToActivate = std::make_shared<VoucherInfo>();
    refreshTotals();
    removeContact();
    removeFidelityCard();
    clearLotteryCode();
    quantity.clear();
    if (const auto display = SettingsController::shared().customerDisplay())
        display->clear();
}

namespace {

void openSavedTransaction(ShoppingCartViewController& cart, const QString& identifier,
                          const std::function<bool(ViewController*)>& push)
{
    const std::optional<QUuid> id = StateController::shared().transactionId;
    if (!id)
        return;
    ViewController* screen = Storyboard::instantiate(QStringLiteral("Main"), identifier);
    if (!screen) {
        console(QStringLiteral("No screen is registered as ") + identifier);
        return;
    }
    screen->setProperty("receiptId", uuidText(*id));
    cart.fiscalCode.reset();
    cart.shoppingCart = nullptr;
    push(screen);
}

}

void ShoppingCartViewController::openInvoice()
{
    openSavedTransaction(*this, QStringLiteral("InvoiceViewController"), [this](ViewController* screen) { return pushScreen(screen); });
}

void ShoppingCartViewController::showTransactionStatus()
{
    openSavedTransaction(*this, QStringLiteral("TransactionStatusViewController"),
                         [this](ViewController* screen) { return pushScreen(screen); });
}

void ShoppingCartViewController::returnToCartScreen()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const QList<ViewController*> stack = navigation->viewControllers();
    for (ViewController* screen : stack) {
        if (qobject_cast<ShoppingCartViewController*>(screen)) {
            navigation->popToViewController(screen, false);
            return;
        }
    }
}
