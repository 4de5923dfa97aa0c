#pragma once
#include "backoffice/WriteRoad.h"
#include "optical/workorders/WorkOrderPayments.h"
#include "records/Money.h"
#include "sale/CardChargeNote.h"
#include "sale/JournalTakings.h"
#include "sale/PendingSalesJournal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FiscalPrintRun;
class Payment;
class ViewController;
class WorkOrder;
class WorkOrderDetail;

// The closing of a paid work-order delivery: the order-change check, the transaction number, the
// sale record ("RVS"), the customer's loyalty card, the order's voucher, the country VAT rates,
// the fiscal receipt and the save of the order cut down to the delivered rows: one row with its
// components, or, at the order's total, every top-level row with its components.
//
// A paid delivery is never lost, numbered twice or reported done when it was not:
// - it is in the pending-sales journal from the report of its payments, before any request, and
//   written again at each step (the print noted just before the receipt goes to the printer); it
//   goes once the back office confirmed the save or the user gave the sale up;
// - without a transaction number nothing is printed or saved ("No network connection!", Retry);
// - the receipt goes out through FiscalPrintRun, which holds the printer and resolves a print
//   that went unanswered before printing again; after a printed receipt nothing reprints;
// - the save goes on the write road (saleWrite): only a save answered 0 is a save; once sent,
//   the sale is looked up by its record's own keys (its register, number and payments) before it
//   is sent again, and a sale found filed is not sent again.
// A failed step's Cancel keeps it in the journal for the next login; given up or stopped, it
// ends in checkUnregisteredPayments. Runs on `screen`, which shows its alerts; everything on the
// main thread, one step at a time. Its card charges are noted as the cart's are; a delivery left
// unpaid leaves those that may have gone through to the order's next sale (ordercharges).
//
// A delivery left in the journal (the app went before its save was confirmed) is taken on after
// the next login from the journal (fromJournal), as the cart's sale is: never numbered, it is
// closed whole from its payments; numbered but never printed, it is printed and sent once the
// look-up found it not filed; printed, or its print unanswered, it is sent.
class WorkOrderDeliverySale : public QObject
{
    Q_OBJECT
public:
    // The journal's kind of the deliveries.
    static inline const QString journalKind = PendingSalesJournal::kindWorkOrderDelivery;

    struct Facts
    {
        bool isNew = false;
        // The row the sale record names.
        std::shared_ptr<WorkOrderDetail> selectedRow;
        // What is handed over (WorkOrder::cutToDelivery): the selected row's id, or the order's
        // own id for the whole order.
        QString deliveredGroupId;
        // What the customer was asked to pay for the delivered rows.
        double amount = 0;
    };

    // What the ticked rows of the order ask to deliver: the whole order when every row is ticked;
    // one tree when every ticked row is `selected` or under it; none (Nothing) without a ticked
    // row; several trees otherwise, which no single sale records.
    enum class Ticked { Nothing, OneTree, WholeOrder, SeveralTrees };
    static Ticked tickedRows(const WorkOrder& order, const WorkOrderDetail* selected);
    // The advance a sale uses: the sum of its payments of the type "ADV", 0 without one.
    static Money advanceUsed(const QList<std::shared_ptr<Payment>>& payments);

    WorkOrderDeliverySale(ViewController* screen, Facts facts);
    ~WorkOrderDeliverySale() override;

    // ---- Taken on from the journal ----------------------------------------------------------------
    // How far a journalled delivery went.
    using Stage = workorderpayments::JournalStage;
    // The delivery of a journal entry, on `screen` (the screen offering it), or null when the
    // entry cannot be read.
    static WorkOrderDeliverySale* fromJournal(ViewController* screen, const PendingSalesJournal::Entry& entry);
    Stage stage() const;
    // Closes a delivery never numbered from its payments, on the order as the back office has it.
    void closeFromPayment();
    // Prints the receipt of a delivery never printed once the sale is found not filed, then saves.
    void printAndSend();
    // Saves it (looked up first when a save was sent before). A receipt that may have come out
    // is checked on the printer's takings first: none counted since it went, the staff are
    // told so and offered to print it.
    void send();

    // The payment screens report the sale paid; a report after the first is ignored.
    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed, double change);

    bool isClosing() const { return closing_; }
    // The delivery's card charges, in a journal entry of its own until it is paid; dropped
    // (unless one may have charged) when the delivery is left unpaid.
    bool noteCardCharge(const CardChargeNote& note);
    // Those noted while it is paid, with those an earlier sale of the order left.
    const QList<CardChargeNote>& notedCardCharges() const { return paying_.notes; }
    // Takes on the card charges an earlier sale of the order `orderId` left unpaid (a Back, a
    // till stopped); returns the payments approved for them, to be among the sale's payments.
    QList<std::shared_ptr<Payment>> takeLeftCardCharges(const QString& orderId);
    void dropCardCharges() { paying_.drop(); }
    const QString& journalId() const { return journalId_; }
    const QList<std::shared_ptr<Payment>>& electronicPayments() const { return electronicPayments_; }
    // The code of the order's voucher when its use went out (it may be spent): given up, the
    // delivery names it, to be restored at the back office. Empty otherwise.
    QString voucherToRestore() const;
    // What the delivery took and printed (its receipt only where it went to a printer), as a
    // give-up names it.
    workorderpayments::GivenUpSale givenUpSale() const;

    // The order's rows reduced, in place, to `rowId` and the rows whose parent it is.
    static void cutOrderToSelectedRow(WorkOrder& order, const QString& rowId);

Q_SIGNALS:
    // The back office has the sale. Sent before the way back to the detail screen, which reloads
    // the order as it appears (the rows cut for the save come back).
    void saved();
    // The closing stopped after the payments (given up, refused, cancelled) and the user was told
    // about the card payments; sent, like saved(), before the way back.
    void stopped();

private:
    void completeDeliverySale();
    void withTransactionNumber();
    void buildDeliverySale();
    void loyaltyCardInfo();
    void redeemOrderVoucher();
    // The use of the order's voucher on the write road, looked up by the voucher's state before
    // it goes again.
    WriteRoad::Write voucherWrite();
    void voucherAnswered(const WriteOutcome& outcome);
    void withCountryVats();
    void printDeliveryReceipt();
    void receiptPrinted(bool numbered);
    // The receipt's amount in cents (what was taken less the change), 0 when it moves no takings.
    qint64 takingsCents() const;
    void ensurePrintRun();
    // The printer counted no receipt of it since it went: told, and offered to print it.
    void tellNotCounted();
    void saveAsPrinted();
    // A print never answered may have come out: told so.
    void showPrintFailure(bool mayBePrinted = false);
    WriteRoad::Write saleWrite();
    void saveDeliveryTransaction();
    void saveAnswered(const WriteOutcome& outcome);
    void showSaveFailure();
    void deliverySaved(const QUuid& transactionId, qint64 transactionNumber);
    void giveUp(bool keepInJournal = false);
    // Fills `electronicPayments`, then tells `givenUp` (what a give-up for good names: each
    // payment with how its money goes back), or, without it, the card payments unregistered.
    void checkUnregisteredPayments(const QString& givenUp);
    void askRetry(const QString& title, const QString& message, std::function<void()> retry, std::function<void()> other,
                  const QString& otherTitle, bool otherFirst);
    // Reads the order the journal names (with its rows) into the shared state, then `next`;
    // ends the closing as unsent when it cannot be read.
    void withJournalledOrder(std::function<void()> next);
    void writeJournal();
    void dropJournal();

    QPointer<ViewController> screen_;
    Facts facts_;
    // Taken on from the journal after a login: a failure keeps the entry for the next one.
    bool fromJournal_ = false;
    QList<std::shared_ptr<Payment>> payments_;
    double totalPayed_ = 0;
    double change_ = 0;
    bool closing_ = false;
    std::optional<qint64> transactionNumber_;
    // The order as it is saved: a copy cut to the delivered rows, its sale record filled.
    std::shared_ptr<WorkOrder> record_;
    bool printed_ = false;
    bool printSent_ = false;
    // Its receipt went out without giving back its numbers: the user is told once it is saved.
    bool withoutReceiptNumber_ = false;
    // The order's voucher use went out (noted before it goes), and whether it was redeemed: from
    // then on the voucher may be spent, and a delivery given up names it.
    bool voucherSent_ = false;
    bool voucherUsed_ = false;
    std::optional<QString> lotteryCode_;
    std::shared_ptr<FiscalPrintRun> printRun_;
    // The printer's takings read just before its receipt went, while that receipt may be out
    // (journaltakings).
    std::optional<journaltakings::Kept> takings_;
    QString journalId_;
    cardcharges::PayingEntry paying_;
    QString orderId_;
    // The order's number, for the staff to find a given-up delivery; 0 when not known.
    qint64 orderNumber_ = 0;
    QDateTime paidAt_;
    QList<QDate> sendDays_;
    QString saveWarning_;
    QList<std::shared_ptr<Payment>> electronicPayments_;
};
