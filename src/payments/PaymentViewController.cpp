/*
 * Keeps the payments of one ticket, works out from them what is paid, what is left and what change
 * is due, and hands them to the ticket's holder. A payment comes in through paymentAdded, where
 * cash may be rounded, and goes out through removePayment, which has a Satispay payment voided
 * first. After a change to the list the order matters: refreshPayments computes the totals,
 * updateTicketButton reads them, and tellHolderPayments passes the list on. Handing over can pause
 * for two questions, one about the lottery code and one about charges that have had no answer.
 */
#include "payments/PaymentViewController.h"

#include "payments/NewPaymentViewController.h"
#include "payments/PaymentCodes.h"
#include "payments/PaymentMath.h"
#include "payments/RemovableRowsTable.h"
#include "payments/SatispayViewController.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/GenericResponses.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "sale/PaymentViewControllerDelegate.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using paymentmath::amountText;
using paymentmath::cents;
using paymentmath::nearest;

namespace {
const QColor kGroupedBackground(239, 239, 244);

QString codeOf(const Payment& payment)
{
    return payment.paymentType ? payment.paymentType->Code.value_or(QString()) : QString();
}

// Rounding rows belong to a cash payment: canRemovePayment uses this to refuse removing one alone,
// and removeRoundingRows takes them away together with the cash.
bool isRoundingCode(const QString& code)
{
    return code == paymentcodes::roundUp || code == paymentcodes::roundDown;
}
}

PaymentViewController::PaymentViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("paymentViewController"));
}

PaymentViewController::~PaymentViewController() = default;

// ---- Properties --------------------------------------------------------------------------------

int PaymentViewController::ticketTypeValue() const
{
    return int(rawValue(ticketType));
}

void PaymentViewController::setTicketTypeValue(int value)
{
    // A number that is no known ticket type leaves the present value as it is.
    if (const auto type = ticketTypeFromRawValue(value))
        ticketType = *type;
}

int PaymentViewController::receiptTypeValue() const
{
    return int(rawValue(receiptType));
}

void PaymentViewController::setReceiptTypeValue(int value)
{
    if (const auto type = receiptTypeFromRawValue(value))
        receiptType = *type;
}

void PaymentViewController::setDelegateObject(QObject* object)
{
    delegateObject_ = object;
    // The cast gives null for an object that does not implement the delegate interface. The
    // connection below is made by name because a plain QObject has no such signal at compile time;
    // the index check skips holders without it, and the unique connection keeps a holder set twice
    // from redrawing the table twice.
    delegate = dynamic_cast<PaymentViewControllerDelegate*>(object);
    // A holder that tells when its ticket's payments come to be held (its receipt out after a
    // Cancel): the rows are drawn again, without their remove buttons.
    if (object && object->metaObject()->indexOfSignal("paymentsHeldChanged()") >= 0)
        connect(object, SIGNAL(paymentsHeldChanged()), this, SLOT(reloadTable()), Qt::UniqueConnection);
}

// ---- Life cycle --------------------------------------------------------------------------------

void PaymentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Payment")));

    lfTotal = new QLabel(this);
    lfTotal->setObjectName(QStringLiteral("lfTotal"));
    lfChange = new QLabel(this);
    lfChange->setObjectName(QStringLiteral("lfChange"));
    for (QLabel* label : {lfTotal.data(), lfChange.data()}) {
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(64);
        label->setAttribute(Qt::WA_StyledBackground);
    }
    tableView = new RemovableRowsTable(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setHeaderText(localized(QStringLiteral("AddedPayments")));
    btPrintTicket = new QPushButton(this);
    btPrintTicket->setObjectName(QStringLiteral("btPrintTicket"));
    btPrintTicket->setMinimumHeight(60);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(16);
    totals->addWidget(lfTotal, 1);
    totals->addWidget(lfChange, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addLayout(totals);
    layout->addWidget(tableView, 1);
    layout->addWidget(btPrintTicket);

    // The total label is written here and refreshPayments does not rewrite it, so totalValueToPay
    // has to be set before the view loads. The change label is a placeholder until the first
    // refresh.
    setupLabels();
    connect(tableView, &RemovableRowsTable::removeRequested, this, &PaymentViewController::confirmRemovePayment);
    connect(btPrintTicket, &QPushButton::clicked, this, &PaymentViewController::confirmPayments);
    styleControls();

    addButton_ = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { openNewPayment(); }, this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    navigationItem()->setRightBarButtonItem(addButton_);
}

void PaymentViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The totals come first, since updateTicketButton decides by the remainingValueToPay computed
    // here.
    refreshPayments();
    updateTicketButton();
    setupBackButton();
    // A ticket with a total of zero shows no removing, which matches the rule in canRemovePayment.
    tableView->setEditing(totalValueToPay != 0, true);
}

void PaymentViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    reloadTable();
}

void PaymentViewController::setupLabels()
{
    lfTotal->setText(localized(QStringLiteral("Total")) + QLatin1Char(' ') + amountText(totalValueToPay));
    lfChange->setText(localized(QStringLiteral("Change")) + QLatin1Char(' ') + amountText(0));
}

void PaymentViewController::styleControls()
{
    lfTotal->setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 244); border: 1px solid rgb(239, 239, 244);"
                                          " color: black; font-size: 22px; font-weight: bold;"));
    lfChange->setStyleSheet(QStringLiteral("background-color: rgb(33, 128, 33); border: 1px solid rgb(33, 128, 33);"
                                           " border-radius: 5px; color: white; font-size: 22px; font-weight: bold;"));
    btPrintTicket->setText(localized(QStringLiteral("PrintTicket")));
}

void PaymentViewController::setupBackButton()
{
    // The button is made once and put back at each appearance. It replaces the built-in back
    // button so that leaving goes through the checks in goBack.
    if (!backButton_) {
        backButton_ = new BarButtonItem(localized(QStringLiteral("Back")), [this] { goBack(); }, this);
        backButton_->setObjectName(QStringLiteral("backButton"));
    }
    navigationItem()->setHidesBackButton(true);
    navigationItem()->setLeftBarButtonItem(backButton_);
}

// ---- Rows --------------------------------------------------------------------------------------

QString PaymentViewController::rowText(int row) const
{
    // The row is an index into payments; one out of range or holding a null payment gives an empty
    // text instead of a crash.
    if (row < 0 || row >= payments.size() || !payments[row])
        return {};
    const Payment& payment = *payments[row];
    const QString name = payment.paymentType ? payment.paymentType->Name.value_or(QString()) : QString();
    return name + QStringLiteral(" : ") + amountText(payment.amount.value_or(0));
}

void PaymentViewController::reloadTable()
{
    // The holder's signal is connected as soon as the delegate is set, so a redraw can be asked
    // for before viewDidLoad has made the table.
    if (!tableView)
        return;
    QList<RemovableRowsTable::Row> rows;
    // Each entry gets a row, even a null one, so that the row number sent back by removeRequested
    // is still the index into payments.
    for (int row = 0; row < payments.size(); ++row)
        rows.append({rowText(row), row % 2 == 0 ? QColor(Qt::cyan) : QColor(Qt::yellow), canRemovePayment(row)});
    tableView->setRows(rows);
}

// ---- Totals and buttons ------------------------------------------------------------------------

void PaymentViewController::refreshPayments()
{
    // With 20.00 to pay and payments of 15.00 and 10.00, paid is 25.00, change 5.00 and nothing
    // remains. With the 15.00 alone, change is -5.00, so 5.00 remains and the label switches from
    // change to amount due.
    double paid = 0;
    for (const auto& payment : std::as_const(payments)) {
        if (payment)
            paid += payment->amount.value_or(0);
    }
    // The amounts are cents: their sum is too, without the binary remainders of the additions.
    totalValuePayed = cents(paid);
    // Subtracting two cent values can leave a binary remainder: 0.30 - 0.10 gives
    // 0.19999999999999998. Counting in whole cents turns that into 20, and dividing by 100 gives
    // 0.2.
    change = nearest(100 * (cents(totalValuePayed) - cents(totalValueToPay))) / 100;
    // An exact payment gives a change of 0 and counts as fully paid.
    if (cents(change) >= 0) {
        remainingValueToPay = 0;
        if (lfChange)
            lfChange->setText(localized(QStringLiteral("Change")) + QLatin1Char(' ') + amountText(change));
    } else {
        remainingValueToPay = -change;
        if (lfChange)
            lfChange->setText(localized(QStringLiteral("ToPay")) + QLatin1Char(' ') + amountText(remainingValueToPay));
    }
    reloadTable();
}

void PaymentViewController::updateTicketButton()
{
    // At least one payment is required, so a ticket of 0.00 without payments keeps printing
    // disabled and adding enabled. The two buttons are opposites: one of them is usable at a time.
    const bool paid = !payments.isEmpty() && cents(remainingValueToPay) <= 0;
    if (btPrintTicket) {
        btPrintTicket->setEnabled(paid);
        btPrintTicket->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(31, 143, 255);"
                                                    " border: 1px solid rgb(31, 143, 255); border-radius: 5px;"
                                                    " color: rgba(255, 255, 255, %1); font-size: 20px; }")
                                         .arg(paid ? QStringLiteral("1.0") : QStringLiteral("0.25")));
    }
    if (addButton_)
        addButton_->setEnabled(!paid);
}

// ---- Adding ------------------------------------------------------------------------------------

void PaymentViewController::paymentAdded(std::shared_ptr<Payment> payment, QObject* from)
{
    if (!payment)
        return;
    // Shared pointers compare by object, not by content: two separate cash payments of 5.00 are
    // both taken, while the same object delivered twice is counted once.
    if (payments.contains(payment)) {
        qInfo().noquote() << QStringLiteral("Payment already taken: ") + rowText(int(payments.indexOf(payment)));
        return;
    }
    // A new-payment screen that is leaving may still pass on a tap: one payment per screen.
    if (from && handedOver_.contains(from)) {
        qInfo().noquote() << QStringLiteral("Second payment of one screen refused");
        return;
    }
    if (from) {
        // A destroyed screen turns its QPointer null; dropping those entries keeps the list from
        // growing with each screen opened. The screen is recorded before the pop below, so a tap
        // it passes on while sliding out is already refused.
        handedOver_.removeIf([](const QPointer<QObject>& screen) { return screen.isNull(); });
        handedOver_.append(from);
    }
    // Only the screens above this one close; this one stays whatever is on top.
    if (NavigationController* navigation = navigationController()) {
        // Popping is skipped when this screen is already on top or is not in the stack at all; the
        // payment is taken in either case.
        if (navigation->viewControllers().contains(this) && navigation->topViewController() != this)
            navigation->popToViewController(this, true);
    }
    if (needsCashRounding(*payment))
        applyCashRounding(payment);
    else
        payments.append(payment);
    // Runs after rounding, because applyCashRounding may have changed the cash amount and added a
    // second row that the totals must include.
    refreshPayments();
    updateTicketButton();
    tellHolderPayments();
}

void PaymentViewController::tellHolderPayments()
{
    // The holder gets the complete list each time, not the difference, so additions and removals
    // need no separate message.
    if (PaymentViewControllerDelegate* ticket = holder())
        ticket->paymentsChanged(payments);
}

bool PaymentViewController::needsCashRounding(const Payment& payment) const
{
    // Rounding applies when one cash payment covers the whole ticket. The comparison is with the
    // total, not with what is left: for 12.34 paid with 10.00 by card and 2.34 in cash, the cash
    // is not rounded.
    const auto storeSetup = SettingsController::shared().storeSetupSettings();
    return codeOf(payment) == paymentcodes::cash && payment.amount && *payment.amount >= totalValueToPay
        && ticketType == TicketType::Receipt && storeSetup && storeSetup->isPaymentRoundingEnabled;
}

void PaymentViewController::applyCashRounding(const std::shared_ptr<Payment>& payment)
{
    // The difference to a multiple of 0.05 is taken off the cash and booked as a row of its own,
    // so the sum still meets the total. Mode "D" with 12.34: the fraction 0.34 holds 6 steps, or
    // 0.30, so rounding is 0.04, the cash becomes 12.30 and a ROUNDDOWN row of 0.04 follows.
    const double total = totalValueToPay;
    const double fraction = std::isfinite(total) ? total - std::trunc(total) : 0.0;
    const std::optional<QString> mode = payment->paymentType ? payment->paymentType->RoundingMode : std::nullopt;
    double rounding = 0;
    if (mode == QStringLiteral("D")) {
        // The whole 0.05 steps in the fraction, counted in whole cents.
        const qint64 steps = qint64(nearest(fraction * 100)) / 5;
        rounding = cents(fraction) - cents(double(steps) * 0.05);
    } else if (mode == QStringLiteral("F")) {
        // Mode "F" goes to the nearest step: for 12.38, 0.38 * 20 is 7.6, which rounds to 8 and
        // gives 0.40. Rounding is then -0.02, the cash becomes 12.40 and a ROUNDUP row of -0.02
        // brings the sum back to 12.38.
        rounding = cents(fraction) - cents(nearest(fraction * 20) / 20);
    } else {
        // A missing or other rounding mode takes the cash as it is, without a rounding row.
        payments.append(payment);
        return;
    }
    // Kept in cents, so that no binary remainder travels on into the sale.
    rounding = cents(rounding);
    // Cash above the total keeps the amount that was handed in, and the rounding row shifts the
    // change instead: 20.00 for 12.34 in mode "D" counts as 20.04 paid, so the change is 7.70 and
    // not 7.66.
    if (payment->amount && *payment->amount == total)
        payment->amount = cents(*payment->amount - rounding);
    payments.append(payment);

    // A total that already lies on a step, such as 12.35, gives a rounding of 0 and adds no row.
    if (rounding > 0 || (rounding < 0 && mode == QStringLiteral("F"))) {
        const QString wanted = rounding > 0 ? paymentcodes::roundDown : paymentcodes::roundUp;
        const auto& types = StateController::shared()._paymentType;
        for (const auto& type : types) {
            if (type && type->Code == wanted) {
                // The row is an ordinary payment, so refreshPayments sums it like the others. The
                // search stops at the first matching type, which keeps it to one row per cash
                // payment.
                payments.append(Payment::initWithPaymentType(type, rounding));
                break;
            }
        }
    }
}

void PaymentViewController::completeIfPaid()
{
    // Unlike the print button, this does not ask for a payment in the list: a ticket with nothing
    // left to pay is handed over even when the list is empty. It relies on the remainder from the
    // last refreshPayments.
    if (cents(remainingValueToPay) <= 0)
        handOver();
}

// ---- Navigation --------------------------------------------------------------------------------

void PaymentViewController::openNewPayment()
{
    auto* screen = Storyboard::instantiate<NewPaymentViewController>(QStringLiteral("Main"),
                                                                     QStringLiteral("newPaymentViewController"));
    NavigationController* navigation = navigationController();
    // Without a navigation controller no one takes over the new screen, so it is deleted here;
    // deleting null is harmless when it could not be made.
    if (!screen || !navigation) {
        delete screen;
        return;
    }
    // These values are set before the push, so that the new screen has its amount and ticket type
    // by the time it loads and appears.
    screen->delegate = this;
    screen->remainingValueToPay = remainingValueToPay;
    screen->payments = payments;
    screen->ticketType = ticketType;
    navigation->pushViewController(screen, true);
}

void PaymentViewController::goBack()
{
    // A ticket whose payments are held (its receipt came out, or may have, or its save went
    // out) is told as such first: no payment is to be taken off it.
    if (PaymentViewControllerDelegate* ticket = holder(); ticket && ticket->paymentsHeld()) {
        ticket->tellPaymentsHeld(this);
        return;
    }
    // On a ticket other than a refund, with a total that is not zero, the payments have to be
    // removed before the user may go back to the cart.
    if (ticketType != TicketType::Refund && cents(totalValueToPay) != 0 && !payments.isEmpty()) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("BackToCart")));
        return;
    }
    // The holder has the last word and may refuse; it is asked only after this screen's own checks
    // have passed.
    if (PaymentViewControllerDelegate* ticket = holder(); ticket && !ticket->mayLeavePayments(this))
        return;
    if (NavigationController* navigation = navigationController()) {
        // Popping depends on this screen being on top, so a late tap cannot close a different
        // screen.
        if (navigation->topViewController() == this)
            navigation->popViewController(true);
    }
}

// ---- Removing ----------------------------------------------------------------------------------

bool PaymentViewController::canRemovePayment(int row) const
{
    if (row < 0 || row >= payments.size() || !payments[row])
        return false;
    if (PaymentViewControllerDelegate* ticket = holder(); ticket && ticket->paymentsHeld())
        return false;
    // Refunds and tickets with a total of zero keep their payments. Rounding rows have no button
    // of their own, as removing one alone would leave the rounded cash without its counterpart.
    return totalValueToPay != 0 && ticketType != TicketType::Refund && !isRoundingCode(codeOf(*payments[row]));
}

void PaymentViewController::confirmRemovePayment(int row)
{
    // Held since the table was drawn: told, and the rows drawn again without their buttons.
    if (PaymentViewControllerDelegate* ticket = holder(); ticket && ticket->paymentsHeld()) {
        reloadTable();
        ticket->tellPaymentsHeld(this);
        return;
    }
    // The row comes from a table drawn earlier, so the rule is checked again at the moment of the
    // tap.
    if (!canRemovePayment(row))
        return;
    // The alert holds on to the payment object instead of the row, because rows can shift while
    // the question is open.
    const std::shared_ptr<Payment> payment = payments[row];
    const auto& type = payment->paymentType;
    // Electronic payments are confirmed first, with a separate text for Satispay; the other
    // categories are removed at once.
    if (type && type->CategoryCode == paymentcodes::electronicCategory) {
        const QString message = codeOf(*payment) == paymentcodes::satispay
            ? localized(QStringLiteral("SatispayRemovePaymentMessage"))
            : localized(QStringLiteral("ConfirmRemoveElectronicPayment"));
        auto* alert = new AlertController(localized(QStringLiteral("Warning")), message);
        alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                         [self = QPointer<PaymentViewController>(this), payment] {
                             if (self) {
                                 // The position is looked up again when the answer comes. If the
                                 // payment has left the list by then, the index is -1 and nothing
                                 // is removed.
                                 const qsizetype at = self->payments.indexOf(payment);
                                 if (at >= 0)
                                     self->removePayment(int(at));
                             }
                         });
        alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
        present(alert, true);
        return;
    }
    removePayment(row);
}

void PaymentViewController::removeRoundingRows()
{
    // Up rows first, then down rows; the others keep their order.
    for (const QString& code : {paymentcodes::roundUp, paymentcodes::roundDown}) {
        payments.removeIf([&code](const std::shared_ptr<Payment>& payment) { return payment && codeOf(*payment) == code; });
    }
}

void PaymentViewController::removePayment(int row)
{
    if (row < 0 || row >= payments.size() || !payments[row])
        return;
    const std::shared_ptr<Payment> payment = payments[row];
    const QString code = codeOf(*payment);
    if (code == paymentcodes::satispay) {
        // A void for this payment is still running, so a second tap must not send another one.
        if (voiding_.contains(payment.get()))
            return;
        // The mark is set before the request starts, so that finishVoid finds it even if the reply
        // came during the call. The raw pointer stays valid as a key because the reply callback
        // holds the shared pointer.
        voiding_.insert(payment.get());
        const QString id = payment->STAN.value_or(QString());
        const double amount = payment->amount.value_or(0);
        const bool taken = SatispayViewController::changePayment(
            id, [id, amount](auto replied) { StateController::shared().voidSatispayPaymentWrite(id, amount, std::move(replied)); },
            [self = QPointer<PaymentViewController>(this), payment](const WriteOutcome& outcome) {
                if (self)
                    self->finishVoid(payment, outcome);
            });
        // No change was started, so no reply will clear the mark; it is cleared here to let the
        // user try again.
        if (!taken)
            voiding_.remove(payment.get());
        // The payment stays in the list and in the totals until finishVoid learns the outcome.
        return;
    }
    if (code == paymentcodes::cash)
        removeRoundingRows();
    // The object, not the row: rounding rows never stand before their cash payment, but the
    // object is what was chosen.
    payments.removeOne(payment);
    refreshPayments();
    updateTicketButton();
    tellHolderPayments();
}

void PaymentViewController::finishVoid(const std::shared_ptr<Payment>& payment, const WriteOutcome& outcome)
{
    // The mark goes whatever the outcome, so that a failed void can be repeated.
    voiding_.remove(payment.get());
    // The payment leaves the ticket when the outcome counts as a successful void; otherwise it
    // stays and still counts as paid.
    if (SatispayViewController::checkChangeOutcome(this, outcome))
        payments.removeOne(payment);
    refreshPayments();
    updateTicketButton();
    tellHolderPayments();
}

// ---- Handing over ------------------------------------------------------------------------------

bool PaymentViewController::lotteryCodeAllowed() const
{
    // The check concerns receipts of a work order while a lottery code is held; in other cases the
    // answer is yes without looking at payments.
    if (receiptType != ReceiptType::WorkOrder || ticketType != TicketType::Receipt || !paymentcodes::hasLotteryCode())
        return true;
    const auto& workOrder = StateController::shared()._workOrder;
    if (!workOrder)
        return true;
    // Looks through the receipts already on the work order, not the payments of this screen. One
    // payment outside the permitted categories is enough to refuse, and a payment without a type
    // or category counts as outside.
    for (const auto& action : workOrder->OrderAction) {
        if (!action || action->ActionType != QStringLiteral("RA1") || action->ActionState != 1 || !action->receipt)
            continue;
        for (const auto& receiptPayment : action->receipt->receiptPayments) {
            if (!receiptPayment)
                continue;
            const auto& type = receiptPayment->posPaymentTypes;
            if (!paymentcodes::allowedWithLotteryCode(type ? type->CategoryCode : std::nullopt))
                return false;
        }
    }
    return true;
}

void PaymentViewController::confirmPayments()
{
    // When the code and the earlier payments do not go together, the user chooses: Yes drops the
    // code and hands over, No leaves the code, the payments and the screen as they are.
    if (lotteryCodeAllowed()) {
        handOver();
        return;
    }
    auto* alert = new AlertController(localized(QStringLiteral("Not allowed")),
                                      localized(QStringLiteral("ConfirmDeleteLotteryCodePaymentCategoryCode")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                     [self = QPointer<PaymentViewController>(this)] {
                         if (self)
                             self->completeWithoutLotteryCode();
                     });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(alert, true);
}

void PaymentViewController::completeWithoutLotteryCode()
{
    // The code is dropped before the handover, so the holder already finds the sale without it
    // when it receives the payments.
    paymentcodes::clearLotteryCode();
    handOver();
}

void PaymentViewController::handOver()
{
    // Runs in up to two passes. If charges without an answer have not been named yet, it shows
    // them and stops; the OK calls it again, and once none is left to name the payments go to the
    // holder. A charge that becomes unanswered in between causes another alert.
    PaymentViewControllerDelegate* holder = delegate.get();
    // While the charges without an answer are named, the ticket waits for the staff's OK.
    if (!holder || namingAlert_)
        return;
    // A charge without an answer may have gone through: the sale is closed without it, and it
    // is named first, for the staff to check where it was taken (its note goes with the
    // ticket's entry once the sale is closed).
    QList<CardChargeNote> unnamed;
    for (const CardChargeNote& note : unansweredCharges()) {
        if (!named_.contains(note.id))
            unnamed.append(note);
    }
    if (unnamed.isEmpty()) {
        holder->paymentsCompleted(payments, totalValueToPay, remainingValueToPay, totalValuePayed, change);
        return;
    }
    QStringList lines;
    // Cards and Satispay have different texts, so the charges are split by kind and each kind
    // present gets its own paragraph in one alert.
    const QList<CardChargeNote> cards = cardcharges::ofKind(unnamed, CardChargeNote::Kind::Card);
    const QList<CardChargeNote> satispay = cardcharges::ofKind(unnamed, CardChargeNote::Kind::Satispay);
    if (!cards.isEmpty())
        lines << localized(QStringLiteral("UnansweredChargesAtClose")).arg(cardcharges::describe(cards));
    if (!satispay.isEmpty())
        lines << localized(QStringLiteral("UnansweredSatispayAtClose")).arg(cardcharges::describe(satispay));
    // Marked as named before the alert is shown; otherwise the second pass would find the same
    // charges and ask again without end.
    for (const CardChargeNote& note : std::as_const(unnamed))
        named_.insert(note.id);
    qWarning().noquote() << "A ticket is closed with charges that had no answer:" << cardcharges::describe(unnamed);
    auto* alert = new AlertController(localized(QStringLiteral("Warning")), lines.join(QStringLiteral("\n\n")));
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [self = QPointer<PaymentViewController>(this)] {
        if (self) {
            // Cleared before the call, since handOver returns at once while an alert is noted as
            // open.
            self->namingAlert_ = nullptr;
            self->handOver();
        }
    });
    namingAlert_ = alert;
    present(alert, true);
}

// ---- Charges without an answer -----------------------------------------------------------------

QList<CardChargeNote> PaymentViewController::unansweredCharges() const
{
    // Joins two sources: the holder's notes still in state Sent, and the charges reported directly
    // to this screen.
    const QList<CardChargeNote> noted = delegate.get() ? delegate.get()->notedCardCharges() : QList<CardChargeNote>();
    QList<CardChargeNote> found = cardcharges::inState(noted, CardChargeNote::State::Sent);
    // What the holder notes of a charge is what it came to.
    for (const CardChargeNote& note : unanswered_) {
        // A note of the holder wins in whichever state it is. If this screen has a charge as
        // unanswered but the holder has noted its answer, the id matches and the charge is left
        // out; if both have it as sent, it appears once.
        const bool known = std::any_of(noted.cbegin(), noted.cend(), [&note](const CardChargeNote& kept) { return kept.id == note.id; });
        if (!known)
            found.append(note);
    }
    return found;
}

void PaymentViewController::chargeUnanswered(const CardChargeNote& note)
{
    // Keeps the charge on this screen, which matters when the holder has no note of it;
    // chargeAnswered takes it out again by its id.
    cardcharges::put(unanswered_, note);
}

void PaymentViewController::chargeAnswered(const QString& noteId)
{
    unanswered_.removeIf([&noteId](const CardChargeNote& note) { return note.id == noteId; });
}

QList<CardChargeNote> PaymentViewController::chargesToAskAbout() const
{
    // Satispay charges are left out here, though handOver does name them.
    QList<CardChargeNote> found;
    for (const CardChargeNote& note : cardcharges::ofKind(unansweredCharges(), CardChargeNote::Kind::Card)) {
        if (!askedAbout_.contains(note.id))
            found.append(note);
    }
    return found;
}

void PaymentViewController::chargeAgainConfirmed(const QList<CardChargeNote>& notes)
{
    // Remembered by id, so the same charge is not asked about twice, while a later unanswered
    // charge brings its own id and is asked about. This set is separate from named_: a charge
    // confirmed here is still named when the ticket is closed.
    for (const CardChargeNote& note : notes)
        askedAbout_.insert(note.id);
}
