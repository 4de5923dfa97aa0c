#include "payments/SatispayViewController.h"
#include "payments/SectionHeader.h"

#include "payments/NewPaymentViewController.h"
#include "payments/PaymentMath.h"
#include "payments/PaymentViewController.h"
#include "payments/UnaddedPayment.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "records/GenericResponses.h"
#include "records/Money.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "sale/CardChargeNote.h"
#include "sale/PaymentViewControllerDelegate.h"
#include "ui/ScreenHelpers.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The write-road record of a Satispay payment's accept, cancel or void: one out at a time.
QString changeKey(const QString& paymentId)
{
    return WriteRoad::key(QStringLiteral("SatispayPayment"), paymentId);
}

// An accepted payment reaches the sale: through the new-payment screen, else straight to the
// payments screen, else an alert over `host` names it.
void handOverAccepted(const std::shared_ptr<Payment>& sale, SatispayDelegate* receiver,
                      NewPaymentViewControllerDelegate* paymentsScreen, QWidget* host)
{
    if (receiver) {
        receiver->satispayPaymentAccepted(sale);
    } else if (paymentsScreen) {
        paymentsScreen->paymentAdded(sale);
        NewPaymentViewController::logSatispayPayment(*sale);
    } else {
        reportUnaddedPayment(*sale, host);
    }
}
}

SatispayViewController::SatispayViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("SatispayViewController"));
}

SatispayViewController::~SatispayViewController() = default;

void SatispayViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Satispay")));
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("pollTimer"));
    timer->setInterval(kPollIntervalMs);
    connect(timer, &QTimer::timeout, this, &SatispayViewController::loadPendingPayments);
    timer->start();

    tableHeader = makeSectionHeader(localized(QStringLiteral("SatispaySelectPendingPayment")), this);
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tableHeader);
    layout->addWidget(tableView, 1);

    loadPendingPayments();
}

void SatispayViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Polls end with the first disappearance and do not come back.
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
}

// ---- The list ----------------------------------------------------------------------------------

void SatispayViewController::loadPendingPayments()
{
    if (isLoading || actionPending_ || listRunning_)
        return;
    isLoading = true;
    listRunning_ = true;
    StateController::shared().loadSatispayPendingPayments(
        showActivityDialog,
        [self = QPointer<SatispayViewController>(this)](std::shared_ptr<GetPendingPaymentsResponse> reply) {
            if (self)
                self->handlePendingPaymentsReply(reply);
        });
}

void SatispayViewController::handlePendingPaymentsReply(const std::shared_ptr<GetPendingPaymentsResponse>& reply)
{
    listRunning_ = false;
    pendingPayments.clear();
    if (const auto failure = satispayFailureMessage(reply.get())) {
        // A back office that keeps failing gets one alert, not one per poll.
        if (!pollAlert_ || !pollAlert_->isShown())
            pollAlert_ = Util::showAlert(this, *failure, Util::kAppTitle);
    } else {
        for (const auto& pending : std::as_const(reply->PendingPayments)) {
            if (!pending)
                continue;
            // The back office sends cents; an amount that is no number is no amount.
            if (pending->AmountToPay && std::isfinite(*pending->AmountToPay))
                pending->AmountToPay = *pending->AmountToPay / 100;
            else
                pending->AmountToPay = std::nullopt;
            pendingPayments.append(pending);
        }
    }
    reloadTable();
    showActivityDialog = false;
    // An accept or cancel under way keeps the polls paused.
    if (!actionPending_)
        isLoading = false;
}

bool SatispayViewController::canAccept(const PendingPayment& pending) const
{
    return payment && payment->amount && pending.AmountToPay && *payment->amount == *pending.AmountToPay;
}

void SatispayViewController::reloadTable()
{
    if (!tableView)
        return;
    tableView->clear();
    for (const auto& pending : std::as_const(pendingPayments)) {
        auto* item = new QListWidgetItem(tableView);
        item->setSizeHint(QSize(0, PendingPaymentCell::kRowHeight));
        item->setFlags(Qt::ItemIsEnabled);
        auto* cell = new PendingPaymentCell;
        cell->pendingPayment = pending;
        cell->lfCustomerName->setText(pending->CustomerName.value_or(QString()));
        cell->lfPrice->setText(QString::asprintf("%.2f", pending->AmountToPay.value_or(0)));
        cell->lfCurrency->setText(pending->Currency.value_or(QString()));
        cell->btAccept->setEnabled(canAccept(*pending));
        cell->btCancel->setEnabled(true);
        cell->delegate = this;
        tableView->setItemWidget(item, cell);
    }
}

PendingPaymentCell* SatispayViewController::cellAt(int row) const
{
    QListWidgetItem* item = tableView ? tableView->item(row) : nullptr;
    return item ? qobject_cast<PendingPaymentCell*>(tableView->itemWidget(item)) : nullptr;
}

// ---- Accept ------------------------------------------------------------------------------------

void SatispayViewController::acceptPendingPayment(std::shared_ptr<PendingPayment> pendingPayment)
{
    // One accept or cancel at a time, and only for the sale's own amount.
    if (actionPending_ || !pendingPayment || !canAccept(*pendingPayment))
        return;
    actionPending_ = true;
    isLoading = true;
    confirmAccept(pendingPayment);
}

void SatispayViewController::confirmAccept(const std::shared_ptr<PendingPayment>& pending)
{
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("SatispayAcceptPaymentMessage")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                     [self = QPointer<SatispayViewController>(this), pending] {
                         if (self)
                             self->acceptPayment(pending);
                     });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default,
                     [self = QPointer<SatispayViewController>(this)] {
                         if (self)
                             self->endAction();
                     });
    present(alert, true);
}

void SatispayViewController::acceptPayment(const std::shared_ptr<PendingPayment>& pending)
{
    // The amounts are compared again just before the call.
    if (!canAccept(*pending)) {
        endAction();
        return;
    }
    const QString id = pending->Id;
    // One accept or cancel out per payment: nothing is noted for one that would not go.
    if (WriteRoad::shared().isOut(changeKey(id))) {
        endAction();
        return;
    }
    // Noted with the ticket's holder, by its id, before it is accepted: a crash from here on
    // leaves it in sight at the next login.
    CardChargeNote note = CardChargeNote::sent(Money::fromAmountOr(payment->amount.value_or(0)).cents());
    note.kind = CardChargeNote::Kind::Satispay;
    note.payment = std::make_shared<Payment>(*payment);
    note.payment->STAN = pending->Id;
    // Accepted again after an answer that never came: the same payment, the same note, which
    // only an acceptance answers (a refusal now may be of the accept that went through).
    bool again = false;
    if (auto* ticket = dynamic_cast<PaymentViewController*>(paymentsScreen.get())) {
        for (const CardChargeNote& left : ticket->unansweredCharges()) {
            if (left.kind == CardChargeNote::Kind::Satispay && left.stan() == pending->Id) {
                note.id = left.id;
                again = true;
            }
        }
    }
    auto noted = std::make_shared<std::optional<CardChargeNote>>();
    if (PaymentViewControllerDelegate* holder = PaymentViewController::holderOf(paymentsScreen.get())) {
        // One accepted again is noted already, as sent.
        if (!again && !holder->noteCardCharge(note)) {
            Util::showAlert(this, localized(QStringLiteral("SatispayNotNoted")), Util::kAppTitle);
            endAction();
            return;
        }
        *noted = note;
    }
    // A lost answer leaves the note sent: its outcome is not known, and the ticket's payments
    // screen names it as a Satispay payment to check when the ticket is paid.
    const auto answered = [noted, note, again, holderScreen = paymentsScreen](const WriteOutcome& outcome) {
        auto* paymentsScreen = dynamic_cast<PaymentViewController*>(holderScreen.get());
        if (outcome.kind == WriteOutcome::Kind::Lost || (again && !outcome.isDone())) {
            if (paymentsScreen)
                paymentsScreen->chargeUnanswered(note);
            return;
        }
        if (paymentsScreen)
            paymentsScreen->chargeAnswered(note.id);
        PaymentViewControllerDelegate* holder = PaymentViewController::holderOf(holderScreen.get());
        if (!*noted || !holder)
            return;
        (*noted)->state = outcome.isDone() ? CardChargeNote::State::Approved : CardChargeNote::State::Refused;
        holder->noteCardCharge(**noted);
    };
    // The accepted payment must reach the sale even if this screen closes before the reply.
    const bool taken = changePayment(
        id, [id](auto replied) { StateController::shared().acceptSatispayPaymentWrite(id, std::move(replied)); },
        [self = QPointer<SatispayViewController>(this), receiver = delegate, paymentsScreen = paymentsScreen,
         sale = payment, pending, answered](const WriteOutcome& outcome) {
            answered(outcome);
            if (self) {
                self->handleAcceptReply(pending, outcome);
                return;
            }
            QWidget* host = dynamic_cast<QWidget*>(receiver.get());
            if (!host)
                host = dynamic_cast<QWidget*>(paymentsScreen.get());
            if (!checkChangeOutcome(alertHostOr(host), outcome))
                return;
            sale->STAN = pending->Id;
            handOverAccepted(sale, receiver.get(), paymentsScreen.get(), nullptr);
        });
    if (!taken) {
        // Never sent: the note must not leave it in doubt.
        answered(WriteOutcome::unsent());
        endAction();
    }
}

bool SatispayViewController::changePayment(const QString& paymentId, std::function<void(std::function<void(WriteOutcome)>)> send,
                                           std::function<void(const WriteOutcome&)> done)
{
    WriteRoad::Write write;
    write.key = changeKey(paymentId);
    write.send = [send = std::move(send)](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        send([sent](const WriteOutcome& outcome) { sent(outcome); });
    };
    // No screen: what Satispay did always reaches the sale.
    return WriteRoad::shared().submit(std::move(write), [done = std::move(done)](const WriteOutcome& outcome) { done(outcome); });
}

void SatispayViewController::handleAcceptReply(const std::shared_ptr<PendingPayment>& pending, const WriteOutcome& outcome)
{
    if (checkChangeOutcome(this, outcome)) {
        payment->STAN = pending->Id;
        handOverAccepted(payment, delegate.get(), paymentsScreen.get(), this);
    }
    endAction();
}

// ---- Cancel ------------------------------------------------------------------------------------

void SatispayViewController::cancelPendingPayment(std::shared_ptr<PendingPayment> pendingPayment)
{
    if (actionPending_ || !pendingPayment)
        return;
    actionPending_ = true;
    isLoading = true;
    confirmCancel(pendingPayment);
}

void SatispayViewController::confirmCancel(const std::shared_ptr<PendingPayment>& pending)
{
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("SatispayCancelPaymentMessage")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                     [self = QPointer<SatispayViewController>(this), pending] {
                         if (self)
                             self->cancelPayment(pending);
                     });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default,
                     [self = QPointer<SatispayViewController>(this)] {
                         if (self)
                             self->endAction();
                     });
    present(alert, true);
}

void SatispayViewController::cancelPayment(const std::shared_ptr<PendingPayment>& pending)
{
    const QString id = pending->Id;
    const bool taken = changePayment(
        id, [id](auto replied) { StateController::shared().cancelSatispayPaymentWrite(id, std::move(replied)); },
        [self = QPointer<SatispayViewController>(this)](const WriteOutcome& outcome) {
            if (self)
                self->handleCancelReply(outcome);
        });
    if (!taken)
        endAction();
}

void SatispayViewController::handleCancelReply(const WriteOutcome& outcome)
{
    // The list is refreshed by the next poll, with the overlay.
    if (checkChangeOutcome(this, outcome))
        showActivityDialog = true;
    endAction();
}

void SatispayViewController::endAction()
{
    actionPending_ = false;
    isLoading = listRunning_;
}

// ---- Reply check -------------------------------------------------------------------------------

namespace {
// The text of a Satispay result code other than 0.
QString resultCodeText(std::optional<qint64> code)
{
    switch (code.value_or(-1)) {
    case 6:
        return localized(QStringLiteral("SatispayNotConfiguratedError"));
    case 7:
    case 10:
        return localized(QStringLiteral("SatispayInternalError"));
    case 8:
        return localized(QStringLiteral("SatispayAuthenticationError"));
    case 9:
        return localized(QStringLiteral("SatispayConnectionError"));
    default:
        return localized(QStringLiteral("SatispayUnexpextedError"));
    }
}
}

std::optional<QString> SatispayViewController::satispayFailureMessage(const DefaultResponse* reply)
{
    if (reply && reply->resultCode == 0)
        return std::nullopt;
    return resultCodeText(reply ? reply->resultCode : std::nullopt);
}

bool SatispayViewController::checkSatispayResult(QWidget* from, const DefaultResponse* reply)
{
    const auto failure = satispayFailureMessage(reply);
    if (!failure)
        return true;
    Util::showAlert(from, *failure, Util::kAppTitle);
    return false;
}

std::optional<QString> SatispayViewController::changeFailureMessage(const WriteOutcome& outcome)
{
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done:
        return std::nullopt;
    case WriteOutcome::Kind::Refused: {
        const QJsonValue code = outcome.body.value(QLatin1String("ResultCode"));
        if (code.isDouble())
            return outcome.message(resultCodeText(code.toInteger()));
        return outcome.message(resultCodeText(std::nullopt));
    }
    case WriteOutcome::Kind::Unsent:
        return outcome.message(resultCodeText(std::nullopt));
    case WriteOutcome::Kind::Lost:
        break;
    }
    // No answer to an accept, cancel or void (none, or a server's or gateway's error): it may
    // have gone through all the same, which the Satispay service tells.
    return resultCodeText(std::nullopt) + QStringLiteral("\n\n") + localized(QStringLiteral("SatispayOutcomeUnknown"));
}

bool SatispayViewController::checkChangeOutcome(QWidget* from, const WriteOutcome& outcome)
{
    const auto failure = changeFailureMessage(outcome);
    if (!failure)
        return true;
    Util::showAlert(from, *failure, Util::kAppTitle);
    return false;
}
