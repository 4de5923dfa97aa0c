#pragma once
#include "records/Money.h"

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
//   written again at each step; it goes once the back office confirmed the save or the user gave
//   the sale up;
// - without a transaction number nothing is printed or saved ("No network connection!", Retry);
// - the receipt goes out through FiscalPrintRun, which holds the printer and resolves a print
//   that went unanswered before printing again; after a printed receipt nothing reprints;
// - only a save answered 0 is a save; a failed one keeps its warning and adds Retry, which first
//   looks the sale up (an earlier send that arrived is not sent again).
// Every stop after the payments ends in checkUnregisteredPayments. Runs on `screen`, which shows
// its alerts; everything on the main thread, one step at a time.
class WorkOrderDeliverySale : public QObject
{
    Q_OBJECT
public:
    // The journal's kind of the deliveries.
    static inline const QString journalKind = QStringLiteral("workOrderDelivery");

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

    // The payment screens report the sale paid; a report after the first is ignored.
    void paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed, double change);

    bool isClosing() const { return closing_; }
    const QString& journalId() const { return journalId_; }
    const QList<std::shared_ptr<Payment>>& electronicPayments() const { return electronicPayments_; }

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
    void withCountryVats();
    void printDeliveryReceipt();
    void receiptPrinted(bool numbered);
    void showPrintFailure();
    void saveDeliveryTransaction();
    void saveAnswered(qint64 resultCode, const QString& message, const QUuid& transactionId, qint64 transactionNumber);
    void showSaveFailure();
    void retrySave();
    void deliverySaved(const QUuid& transactionId, qint64 transactionNumber);
    void giveUp(bool keepInJournal = false);
    void checkUnregisteredPayments();
    void askRetry(const QString& title, const QString& message, std::function<void()> retry, std::function<void()> other,
                  const QString& otherTitle, bool otherFirst);
    void writeJournal();
    void dropJournal();

    QPointer<ViewController> screen_;
    Facts facts_;
    QList<std::shared_ptr<Payment>> payments_;
    double totalPayed_ = 0;
    double change_ = 0;
    bool closing_ = false;
    std::optional<qint64> transactionNumber_;
    // The order as it is saved: a copy cut to the delivered rows, its sale record filled.
    std::shared_ptr<WorkOrder> record_;
    bool printed_ = false;
    std::shared_ptr<FiscalPrintRun> printRun_;
    QString journalId_;
    QDateTime paidAt_;
    QList<QDate> sendDays_;
    QString saveWarning_;
    QList<std::shared_ptr<Payment>> electronicPayments_;
};
