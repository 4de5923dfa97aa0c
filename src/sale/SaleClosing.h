#pragma once
#include "sale/CartSnapshot.h"
#include "sale/GivenUpSales.h"
#include "sale/JournalTakings.h"
#include "sale/PendingSalesJournal.h"

#include "backoffice/WriteRoad.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FiscalPrintRun;
class Payment;
class PromoShoppingCart;
class ShoppingCart;
class ViewController;
enum class VoucherStatus;

// The closing of one paid cart sale: the numbers it needs, its transaction record, the fiscal
// print, the save, and what the pending-sales journal keeps of it on the way.
//
// A paid sale is never lost, numbered twice or reported done when it was not:
// - the journal holds the sale from its payment, before any request goes out, and is written
//   again at each step (numbers, printed receipt, each send) with the record as it is sent;
//   it goes once the back office confirmed the save or the user gave the sale up;
// - without a transaction number (or a refund's credit-note number) nothing is printed,
//   created or saved; the user may retry;
// - the record carries only the fiscal numbers its own receipt handed back; a print that went
//   unanswered is resolved before the sale is printed again (FiscalPrintRun);
// - a failed save keeps the sale, and a retry first looks whether the first send arrived.
//
// A closing runs on a screen, which shows its alerts and owns it: the cart screen for a sale
// just paid, or whichever screen a login ends on for a sale taken on from the journal. Every
// step runs on the main thread; one step is under way at a time.
class SaleClosing : public QObject
{
    Q_OBJECT
public:
    // Where the sale is closed: at the till, just paid, or taken on after a login. Either way a
    // failed save offers Retry, "Give up" (confirmed) or Cancel (the sale kept: the next
    // confirmation or the next login takes it on).
    enum class Road { Till, Recovery };

    // A sale just paid: `cart` is the sale's cart (the payments go into it at each report),
    // `facts` what the screen and the shared state hold of it.
    SaleClosing(ViewController* screen, std::shared_ptr<ShoppingCart> cart, cartsnapshot::SaleFacts facts,
                std::optional<QString> lotteryCode);
    // A sale taken on from its journal entry; null when the entry cannot be (no sale facts nor
    // record that read, or no cart where the sale still needs one).
    static SaleClosing* fromJournal(ViewController* screen, const PendingSalesJournal::Entry& entry);
    ~SaleClosing() override;

    // ---- At the till --------------------------------------------------------------------------
    // What the till holds of the sale as it is paid again after a Cancel: its kind, fiscal code
    // and lottery code, beside its cart.
    struct Standing
    {
        TicketType ticketType = TicketType::Receipt;
        std::optional<QString> fiscalCode;
        std::optional<QString> lotteryCode;
    };
    // The payment screens report the sale paid. The first report (and any before the sale has
    // its numbers) takes the payments, writes the journal and asks for the numbers; after a
    // step the user cancelled, a report takes the sale on from that step; while a step is
    // under way a report is ignored. A report from the till (`standing`) takes the cart as it
    // stands: a sale changed since its record was made is made again with its numbers, unless
    // its cart may no longer change (cartLocked()), which is told and the sale kept paused.
    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed, double change,
                           std::optional<Standing> standing = std::nullopt);

    // ---- After a login --------------------------------------------------------------------------
    // A sale without its number yet: through the whole closing (numbers, print, save).
    void closeFromPayment();
    // A sale whose receipt may not have come out: unless the back office has it already, it
    // is printed, then saved.
    void printAndSend();
    // Sent, unless the back office has it already. A receipt that may have come out in an
    // earlier run is checked on the printer's takings first (told and offered to print when
    // they show none counted).
    void send();
    // A sale left while it was paid again after a Cancel goes back to the till's payments: the
    // next report takes the payments it has then and closes it from where it stopped (its
    // numbers, or its print and save, or its save). A receipt that may have come out in the
    // run before is asked about first ("Print and send" / "Send only"), as after a login.
    void resumeAtTill();

    // ---- The cart while the sale is paused ------------------------------------------------------
    // How far the sale went, which decides every way out of it (Back, a change of its cart, Give
    // up, Retry, the login's offer):
    // - Open: nothing of it is out; its cart may change and its record is made again;
    // - ReceiptMaybeOut: a print was never answered (in this run, or the one before the stop
    //   with nobody saying it was not printed); the staff say whether it came out before the
    //   cart may change;
    // - ReceiptOut: its receipt (or refund, or gift voucher) came out: a fact the printer's day
    //   counts, so the sale is finished as printed and a change is a new sale after it;
    // - SaveSent: its save went out and may have been filed: looked up before the cart may change;
    // - Closed: saved, set aside for the login, or given up.
    enum class Stage { Open, ReceiptMaybeOut, ReceiptOut, SaveSent, Closed };
    Stage stage() const;
    // The sale's cart and payments can no longer change: what prints is what is saved, and
    // the payments a receipt shows are what the back office is told.
    bool cartLocked() const;
    // The staff are about to change the cart of the paused sale (they leave its payments for
    // the cart, or add to it from another screen): false when it is held, the staff told why
    // and what they may do (tellHeld); otherwise the sale's record is dropped (kept numbers
    // and payments), to be made again from the cart as it stands when the sale is next paid.
    // `freed` runs when the staff free the held cart from that telling (its receipt did not
    // come out, or its save is not filed): the sale keeps its payments.
    bool allowCartChange(std::function<void()> freed = {});
    // What holds the sale, told with what the staff may do about it in its stage.
    void tellHeld(std::function<void()> freed = {});

    // ---- Paid again after a Cancel --------------------------------------------------------------
    // The card charges noted while the sale is paid again are kept on the sale's own entry,
    // until the next report's payments replace them. False when the entry could not be written
    // (it is kept as it was).
    bool noteCharges(const QJsonArray& charges);

    // ---- State ----------------------------------------------------------------------------------
    bool isActive() const { return active_; }
    bool isBusy() const { return busy_; }
    // A step under way, its record made, or something of it out: a paid sale that is closed,
    // never dropped.
    bool holdsPaidSale() const { return active_ && (busy_ || record_ || cartLocked()); }
    // The sale's cart; an empty one when the journal kept none (hasCart() false).
    const std::shared_ptr<ShoppingCart>& cart() const { return cart_; }
    bool hasCart() const { return hasCart_; }
    // The transaction record; null until the sale has its numbers.
    const std::shared_ptr<PromoShoppingCart>& record() const { return record_; }
    const QString& journalId() const { return journalId_; }
    // Takes over the journal entry the sale's card charges were noted in while it was being
    // paid: the sale's entry replaces it, at the next report's journal write, and the entry the
    // closing wrote before (a sale paid again after a Cancel) goes once that write is done.
    // False, and nothing taken, while a step is under way.
    bool adoptJournalEntry(const QString& id);
    const cartsnapshot::SaleFacts& facts() const { return facts_; }
    const QDateTime& paidAt() const { return paidAt_; }
    // The printed receipt's numbers are in the record (or it came out without them).
    bool receiptNumbersRecorded() const { return receiptNumbersRecorded_; }
    // The card payments of a sale given up, which the back office does not know of.
    const QList<std::shared_ptr<Payment>>& electronicPayments() const { return electronicPayments_; }
    // The card charges noted while the sale was paid again after a Cancel (not yet payments).
    const QJsonArray& charges() const { return charges_; }
    // A multi-use voucher sale whose receipt came out and whose voucher may not have.
    bool voucherDocumentInDoubt() const;
    // The key of a text about what a pending sale printed, in the words of its kind (a gift
    // voucher prints no receipt): `key` is the text of a sale of goods.
    QString textKeyOfKind(const QString& key) const;
    // Whether the sale of that journal entry is being closed in this run.
    static bool isClosing(const QString& journalId);

Q_SIGNALS:
    // The back office has the sale (saved now, or found saved); the journal entry is gone.
    void saved(QUuid transactionId, qint64 transactionNumber);
    // The user gave the sale up (after the warning about its card payments); the entry is gone.
    void givenUp();
    // The user cancelled a failed step: the sale stays paid and in the journal.
    void paused();
    // The staff finish the sale later: it stays in the journal, for the next login and the day
    // close, and the till is free for the next sale.
    void setAside();

private:
    SaleClosing(ViewController* screen, Road road);

    // Numbers.
    void requestNumbers();
    // The sale's transaction number, asked for unless it has one; `next` runs once it has it.
    void withTransactionNumber(std::function<void()> next);
    void numberMissing();
    void createSoldVoucher();
    // The sold voucher's creation on the write road, noted in the journal before it goes.
    void sendVoucherCreation();
    void voucherCreationAnswered(const WriteOutcome& outcome);
    // A creation whose answer was lost may have made the voucher: sent again only on the
    // staff's word. The staff may instead type the code of the voucher they found made, or give
    // the sale up.
    void askBeforeCreatingAgain();
    void askFoundVoucherCode();
    // The voucher of that code, read from the back office, is sold if it is the one this sale
    // made (its generator, amount and transaction number, and not spent).
    void checkFoundVoucher(const QString& code);
    void foundVoucherNotTaken(const QString& why);
    void confirmVoucherGiveUp();
    QString soldVoucherKey() const;
    void completeReceiptSale();
    void countryVatsLoaded();
    void completeRefundSale();
    void completeVoucherSale(std::optional<VoucherStatus> createdStatus);
    std::shared_ptr<PromoShoppingCart> buildTransaction() const;
    // The record of a receipt or a refund from the cart as it stands, with the sale's numbers.
    std::shared_ptr<PromoShoppingCart> makeRecord(TicketType type, const std::optional<QString>& fiscalCode,
                                                  const std::optional<QString>& lotteryCode) const;
    // Whether the till's sale differs from the record made of it (rows, prices, customer,
    // loyalty card, vouchers, totals, kind, fiscal and lottery codes).
    bool differsFromRecord(const Standing& standing) const;
    // Before a receipt or a refund is printed, the record is made again from the cart that
    // prints: what prints is what is saved.
    void recordThePrintedCart();
    // The staff's word on a receipt that may have come out: it did (finished as printed), or it
    // did not (the cart is free again, its payments kept).
    void takeAsPrinted();
    // The staff's "It was printed", checked against the printer's takings first where they can
    // tell: counted no receipt, the staff are told so and offered to print it
    // (tellNotCounted); otherwise finished as printed.
    void staffSayPrinted();
    void tellNotCounted();
    // The receipt the printer counted none of, printed: on this run's printer still held, its
    // counters read again just before it goes; of an earlier run, as after a login.
    void printNotCounted();
    // What the takings kept in the journal say of a receipt of an earlier run, judged by the
    // first read made after it, else by one made now; CannotTell without any.
    void judgeKeptTakings(std::function<void(journaltakings::Verdict)> done);
    // The receipt's amount in cents, for the takings: 0 for what moves none (a credit note, a
    // receipt of 0.00).
    qint64 takingsCents() const;
    // A receipt that came out by the counters alone is finished as printed, the staff told so.
    void tellCountedByPrinter();
    // The staff's "not printed": an unanswered receipt the printer's takings show out is
    // finished as printed, and the staff told so; otherwise the cart is released.
    void freeTheCart(const std::function<void()>& freed);
    void releaseTheCart(const std::function<void()>& freed);
    // A sale whose save went out, looked up before its cart may change or it is given up: found
    // filed, it is finished as saved (and told so); `absent` runs when it is not filed, `untold`
    // with what the look-up came to otherwise (the back office could not tell, or another
    // receipt is under its number).
    void lookUpSentSave(std::function<void()> absent, std::function<void(const WriteOutcome&)> untold);
    // Finished as printed from where it stopped: its save sent, or its voucher printed.
    void finishAsPrinted();
    // Sent as printed, on the staff's word.
    void sendAsPrinted();
    void putAside();
    // The sale's transaction number as text ("0" before it has one).
    QString numberText() const;
    // The number of the receipt (or a refund's credit note) that came out; empty when not known.
    QString receiptNumberText() const;
    // "Its receipt 1233 came out and stays in the printer's day.", in the words of its kind.
    QString receiptOutText() const;
    // Each payment and charge the customer made, "Cash 10.00", "Card 6.00 (STAN 000777)", with
    // how its money goes back.
    QList<givenupsales::Paid> paymentLines() const;
    // A receipt that may have come out in an earlier run: printed now, or sent as printed, on
    // the staff's word.
    void askPrintOrSend();
    bool receiptInDoubt() const;
    static QJsonObject contentOf(PromoShoppingCart& record);
    // Printing.
    void printReceipt();
    void printRefund();
    void printVoucherSale();
    // Retry of a voucher document: one that may be out is asked about first (tellHeld).
    void printVoucherAgain();
    void printSaleDocument();
    void fiscalPrint(bool refund, std::function<void()> retry, std::function<void()> printed);
    void printVoucherDocument(std::function<void()> printed);
    void takeReceiptNumbers(qint64 receiptNumber, std::optional<qint64> zReportNumber);
    void takeReceiptText();
    void showPrintFailure(std::function<void()> retry, const QString& notPrintedKey);
    // Saving.
    // The sale's write on the road: sent with the journal written first, looked up by its
    // register, number and amount.
    WriteRoad::Write saleWrite();
    void saveTransaction();
    void saveAnswered(const WriteOutcome& outcome);
    void retrySave();
    void showSaveFailure();
    void showConflict();
    void transactionSaved(const QUuid& id, qint64 number);
    // A sale found saved had no save reply: its promotion vouchers print from the record sent,
    // and what cannot print is told before the sale is reported saved.
    void foundSaved(const QUuid& receiptId);
    void confirmGiveUp();
    void askToGiveUp(const QString& questionKey, std::function<void()> cancelled);
    void abandonUnsavedSale();
    // Steps.
    void pause(std::function<void()> resume);
    // The payments the sale has now, into its cart and, once built, its record.
    void takePayments(const QList<std::shared_ptr<Payment>>& payments, double totalPayed, double change);
    // A voucher sale's first payment names the voucher it pays.
    void markVoucherPayment();
    void writeJournal();
    // The sale's entry as it stands; false when it could not be written.
    bool writeEntry();
    void removeFormerEntries();
    QString logNumbers() const;

    QPointer<ViewController> screen_;
    Road road_;
    std::shared_ptr<ShoppingCart> cart_;
    bool hasCart_ = true;
    cartsnapshot::SaleFacts facts_;
    std::optional<QString> lotteryCode_;
    std::shared_ptr<PromoShoppingCart> record_;
    std::shared_ptr<FiscalPrintRun> printRun_;

    QString journalId_;
    // The entries the sale was kept under before it took over its card charges' entry: removed
    // once the sale's entry is written under the new one.
    QStringList formerJournalIds_;
    QDateTime paidAt_;
    // The card charges of the sale paid again after a Cancel, until its payments come.
    QJsonArray charges_;
    // The days the road sent the sale on, as the journal keeps them for the next run.
    QList<QDate> sendDays_;
    bool receiptNumbersRecorded_ = false;
    // Taken on from the journal with its record and without its receipt's numbers: its
    // receipt may have come out in the run before, until a print of this run tells.
    bool receiptInDoubtFromJournal_ = false;
    // Its voucher document went and its answer never came (or not for every copy): it may be
    // out, until the staff say whether it is or a print of it tells.
    bool voucherDocumentUnanswered_ = false;
    // Its save, sent, was looked up and is not filed: its cart may change until it is sent again.
    bool saveFoundAbsent_ = false;
    // The printer's takings read just before its receipt went, while that receipt may be out:
    // kept in the journal, for the next run to tell whether it came out.
    std::optional<journaltakings::Kept> takings_;
    // Found saved by a look-up the staff asked for: told so once saved.
    bool foundByLookUp_ = false;
    // The receipt may have come out without giving back its number: the save is told so.
    bool withoutReceiptNumber_ = false;

    bool active_ = true;
    bool busy_ = false;
    // What a new report (at the till) resumes after a cancelled step.
    std::function<void()> resume_;
    // The warning of the last failed save, shown again when a retry cannot tell.
    QString saveWarning_;
    QList<std::shared_ptr<Payment>> electronicPayments_;
};
