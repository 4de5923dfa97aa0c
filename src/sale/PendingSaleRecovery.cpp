#include "sale/PendingSaleRecovery.h"

#include "sale/CartSnapshot.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SavedSaleLookup.h"
#include "sale/ShoppingCart.h"

#include "backoffice/IPrinter.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Mapper.h"
#include "records/PromotionRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <QSet>

namespace {

void offerNext(QPointer<ViewController> screen, QSet<QString> offered);

void tellSent(QPointer<ViewController> screen, QSet<QString> offered, bool saved)
{
    if (!screen)
        return;
    Util::showAlert(screen, localized(saved ? QStringLiteral("PendingSaleSent") : QStringLiteral("PendingSaleNotSent")),
                    Util::kAppTitle);
    offerNext(screen, offered);
}

// Runs `notSaved` when the back office does not have the sale yet. A sale it has already
// leaves the journal; when the receipts of the day cannot be read, nothing is done.
void unlessSaved(QPointer<ViewController> screen, const PendingSalesJournal::Entry& entry, QSet<QString> offered,
                 std::function<void(std::shared_ptr<PromoShoppingCart>)> notSaved)
{
    const auto record = decodeRecord<PromoShoppingCart>(entry.record);
    if (!record || !record->transactionNumber) {
        tellSent(screen, offered, false);
        return;
    }
    lookUpSavedSale(*record->transactionNumber, entry.paidDay,
                    [screen, record, entry, offered, notSaved](std::optional<bool> saved, QUuid) {
                        if (!saved) {
                            tellSent(screen, offered, false);
                        } else if (*saved) {
                            PendingSalesJournal::remove(entry.id);
                            tellSent(screen, offered, true);
                        } else {
                            notSaved(record);
                        }
                    });
}

// Saves the record the back office does not have yet; the entry goes once saved.
void saveRecord(QPointer<ViewController> screen, PendingSalesJournal::Entry entry, QSet<QString> offered,
                std::shared_ptr<PromoShoppingCart> record)
{
    StateController::shared().transactionId.reset();
    StateController::shared().saveShoppingCart(record, [screen, entry, offered](std::shared_ptr<TransactionResponse> reply) {
        const bool savedNow = reply && reply->resultCode == 0;
        if (savedNow)
            PendingSalesJournal::remove(entry.id);
        tellSent(screen, offered, savedNow);
    });
}

// Sends the journal's record unless the back office has it already.
void sendPendingSale(QPointer<ViewController> screen, PendingSalesJournal::Entry entry, QSet<QString> offered)
{
    unlessSaved(screen, entry, offered, [screen, entry, offered](std::shared_ptr<PromoShoppingCart> record) {
        saveRecord(screen, entry, offered, record);
    });
}

// What the drivers read of the sale being printed from the shared state rather than from the
// cart. The pending sale's stand in for the print and the run's own come back after it.
struct PrintedSaleState
{
    qint64 transactionNumber = 0;
    qint64 creditNoteNumber = 0;
    std::optional<QString> fiscalCode;
    std::optional<QString> lotteryCode;

    static PrintedSaleState of(const StateController& state)
    {
        return {state.newTransactionNumber, state.nextCreditNoteNumber, state.contactFiscalCodeForTransaction,
                state.lotteryCode};
    }
    void putInto(StateController& state) const
    {
        state.newTransactionNumber = transactionNumber;
        state.nextCreditNoteNumber = creditNoteNumber;
        state.contactFiscalCodeForTransaction = fiscalCode;
        state.lotteryCode = lotteryCode;
    }
};

// The printed receipt's numbers into the record, which the journal keeps from now on: the
// sale is only sent from here, never printed again.
void recordReceiptNumbers(PendingSalesJournal::Entry& entry, PromoShoppingCart& record, qint64 receiptNumber,
                          std::optional<qint64> zReportNumber, const ShoppingCart& cart)
{
    record.receiptFiscalNumber = receiptNumber;
    record.zReportNumber = zReportNumber;
    record.fiscalPrinterSN = StateController::shared().fiscalPrinterSN;
    record.receiptLines = cart.receiptLines;
    entry.record = toJSONObject(record);
    entry.receiptNumbersRecorded = true;
    if (!PendingSalesJournal::write(entry))
        qWarning().noquote() << "The printed pending sale could not be written to the pending-sales journal.";
}

// Nothing was sent: the sale stays in the journal for the next login.
void tellNotPrinted(QPointer<ViewController> screen, QSet<QString> offered)
{
    if (!screen)
        return;
    Util::showAlert(localized(QStringLiteral("Receipt not printed!")), localized(QStringLiteral("PendingSaleNotPrinted")),
                    screen);
    offerNext(screen, offered);
}

// Prints the kept cart as the closing would have: the drivers find the sale's own numbers in
// the shared state, and whatever they hand back goes into the record.
void printSnapshot(QPointer<ViewController> screen, PendingSalesJournal::Entry entry, QSet<QString> offered,
                   const cartsnapshot::Snapshot& snapshot, std::shared_ptr<PromoShoppingCart> record)
{
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!printer) {
        tellNotPrinted(screen, offered);
        return;
    }
    StateController& state = StateController::shared();
    const PrintedSaleState own = PrintedSaleState::of(state);
    PrintedSaleState{*record->transactionNumber, snapshot.creditNoteNumber.value_or(state.nextCreditNoteNumber),
                     record->clientFiscalCode, snapshot.lotteryCode}
        .putInto(state);
    // The driver writes the receipt's numbers here: none may be left from another print.
    state.receiptFiscalNumber = 0;
    state.zReportNumber = 0;
    const std::shared_ptr<ShoppingCart> cart = snapshot.cart;
    auto printed = [screen, entry, offered, record, cart, own](PrintResult result) mutable {
        StateController& state = StateController::shared();
        const qint64 receiptNumber = state.receiptFiscalNumber;
        const qint64 zReportNumber = state.zReportNumber;
        own.putInto(state);
        switch (result) {
        case PrintResult::Printed:
            recordReceiptNumbers(entry, *record, receiptNumber, zReportNumber, *cart);
            saveRecord(screen, entry, offered, record);
            return;
        case PrintResult::NotPrinted:
            tellNotPrinted(screen, offered);
            return;
        case PrintResult::NoReply:
            break;
        }
        // It may have printed: the user, who has the printer in front of them, says. A receipt
        // that came out is sent without its numbers; one that did not stays to be printed.
        if (!screen)
            return;
        auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("Did the receipt come out of the printer?")));
        alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [screen, entry, offered, record, cart]() mutable {
            recordReceiptNumbers(entry, *record, 0, std::nullopt, *cart);
            saveRecord(screen, entry, offered, record);
        });
        alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default,
                         [screen, offered] { tellNotPrinted(screen, offered); });
        screen->present(alert, true);
    };
    if (record->transactionSign.value_or(1) < 0)
        printer->printRefundReceipt(cart, std::move(printed));
    else
        printer->printShoppingCartReceipt(cart, std::move(printed));
}

// Prints the fiscal document of a sale whose receipt may not have come out, from the cart the
// journal kept, then saves it. A sale the back office already has is not printed; the look-up
// made before the print stands for the save that follows it.
void printPendingSale(QPointer<ViewController> screen, PendingSalesJournal::Entry entry, QSet<QString> offered)
{
    // The choice is offered only with a printer and a kept cart; one gone since prints nothing.
    const std::optional<cartsnapshot::Snapshot> snapshot = cartsnapshot::read(entry.cart);
    if (!SettingsController::shared().printer() || !snapshot) {
        tellNotPrinted(screen, offered);
        return;
    }
    unlessSaved(screen, entry, offered, [screen, entry, offered, snapshot](std::shared_ptr<PromoShoppingCart> record) {
        if (!screen)
            return;
        StateController& state = StateController::shared();
        if (!state.countryVats()) {
            // Some receipts list the VAT rates: they are asked for first, as the closing does.
            state.loadCountryVats([screen, entry, offered, snapshot, record](bool) {
                if (screen)
                    printSnapshot(screen, entry, offered, *snapshot, record);
            });
            return;
        }
        printSnapshot(screen, entry, offered, *snapshot, record);
    });
}

// A sale can be printed again when the journal kept its cart and a printer is set up.
bool canPrint(const PendingSalesJournal::Entry& entry)
{
    return SettingsController::shared().printer() && cartsnapshot::read(entry.cart).has_value();
}

void offerNext(QPointer<ViewController> screen, QSet<QString> offered)
{
    if (!screen)
        return;
    for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
        if (entry.kind != PendingSalesJournal::kindCart || offered.contains(entry.id))
            continue;
        offered.insert(entry.id);
        const QString day = QLocale().toString(entry.paidDay, QLocale::ShortFormat);
        const QString number = QString::number(entry.record.value(QStringLiteral("TransactionNumber")).toInteger());
        auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), QString());
        if (entry.receiptNumbersRecorded) {
            alert->setMessage(localized(QStringLiteral("PendingSaleWithReceipt")).arg(day, number));
            alert->addAction(Util::kOkTitle, AlertAction::Style::Default,
                             [screen, entry, offered] { sendPendingSale(screen, entry, offered); });
        } else {
            alert->setMessage(localized(QStringLiteral("PendingSaleWithoutReceipt")).arg(day, number));
            if (canPrint(entry))
                alert->addAction(localized(QStringLiteral("Print and send")), AlertAction::Style::Default,
                                 [screen, entry, offered] { printPendingSale(screen, entry, offered); });
            alert->addAction(localized(QStringLiteral("Send only")), AlertAction::Style::Default,
                             [screen, entry, offered] { sendPendingSale(screen, entry, offered); });
            alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel,
                             [screen, offered] { offerNext(screen, offered); });
        }
        screen->present(alert, true);
        return;
    }
}

}

void offerPendingSales(ViewController* screen)
{
    offerNext(QPointer<ViewController>(screen), {});
}
