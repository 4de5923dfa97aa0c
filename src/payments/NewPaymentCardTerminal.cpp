// The new-payment screen's road of a card on the store's payment terminal, reached through
// the back office's payment-terminal service.
#include "payments/NewPaymentCharge.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentCodes.h"
#include "payments/PaymentMath.h"
#include "payments/PaymentViewController.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteRoad.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "printing/PrintTexts.h"
#include "records/Money.h"
#include "records/Formatting.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "sale/PaymentViewControllerDelegate.h"
#include "ui/ScreenHelpers.h"

using paymentmath::plainText;

namespace {
const QString kSavePayment = QStringLiteral("save_payment");
const QString kPrintTerminal = QStringLiteral("print_TerminalPos");
const QString kPrintTerminalError = QStringLiteral("print_TerminalPosError");
const QString kPaymentName = QStringLiteral("Payment");
const QString kReceiptsName = QStringLiteral("Receipts");

// The first cached payment type of that code.
std::shared_ptr<PaymentType> typeWithCode(const QString& code)
{
    for (const auto& type : std::as_const(StateController::shared()._paymentType)) {
        if (type && type->Code == code)
            return type;
    }
    return nullptr;
}

void takeType(Payment& payment, const std::shared_ptr<PaymentType>& type)
{
    if (!type)
        return;
    payment.paymentType = type;
    payment.paymentTypeId = type->PosPaymentTypeId;
    payment.name = type->Name;
}

QString printText(PrintResult result)
{
    switch (result) {
    case PrintResult::Printed:
        return QStringLiteral("Receipt printed!");
    case PrintResult::NotPrinted:
        return QStringLiteral("Error print.Receipt not printed!");
    case PrintResult::NoReply:
        break;
    }
    return QStringLiteral("Error print.No network connection!");
}

// Whether the ticket's payments screen holds a payment a peer approved (a card, Satispay).
bool holdsApprovedPayment(NewPaymentViewControllerDelegate* ticket)
{
    const auto* paymentsScreen = dynamic_cast<const PaymentViewController*>(ticket);
    if (!paymentsScreen)
        return false;
    return std::any_of(paymentsScreen->payments.cbegin(), paymentsScreen->payments.cend(),
                       [](const std::shared_ptr<Payment>& payment) { return payment && payment->STAN && !payment->STAN->isEmpty(); });
}

bool isBrandCode(const QString& code)
{
    return code.size() == 4 && code.startsWith(paymentcodes::creditCardBrandPrefix) && code.at(3) >= QLatin1Char('1')
        && code.at(3) <= QLatin1Char('9');
}
}

void NewPaymentViewController::startTerminalPayment(const std::shared_ptr<Payment>& payment, double amount)
{
    QPointer<NewPaymentViewController> self(this);
    // The ticket's earlier charges without an answer (in this run, or noted before a restart):
    // nothing but the terminal tells whether they went through.
    auto* paymentsScreen = dynamic_cast<PaymentViewController*>(delegate.get());
    const QList<CardChargeNote> unanswered = paymentsScreen ? paymentsScreen->chargesToAskAbout() : QList<CardChargeNote>();
    if (!unanswered.isEmpty()) {
        auto* alert = new AlertController(Util::kAppTitle,
                                          localized(QStringLiteral("ChargeAgainQuestion")).arg(cardcharges::describe(unanswered)));
        alert->addAction(localized(QStringLiteral("Charge again")), AlertAction::Style::Destructive,
                         [self, payment, amount, unanswered, asked = QPointer<PaymentViewController>(paymentsScreen)] {
                             if (!self || !self->takesChoices())
                                 return;
                             if (asked)
                                 asked->chargeAgainConfirmed(unanswered);
                             self->startTerminalPayment(payment, amount);
                         });
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
        present(alert, true);
        return;
    }
    const std::shared_ptr<CardCharge> charge = beginCharge(payment, amount);
    // One charge out per payment, sent once; the terminal's answer is the charge's own.
    const QString chargeKey = WriteRoad::key(QStringLiteral("CardCharge"), QString::number(quintptr(payment.get()), 16));
    if (WriteRoad::shared().isOut(chargeKey)) {
        endCharge(charge);
        return;
    }
    // Noted before it goes out: a crash from here on leaves the charge in sight at the next login.
    if (!noteChargeSent(*charge)) {
        endCharge(charge);
        return;
    }
    WriteRoad::Write write;
    write.key = chargeKey;
    write.mode = WriteRoad::Mode::Create;
    write.send = [amount](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().requestTerminalPaymentWrite(amount, std::move(sent));
    };
    const bool taken = WriteRoad::shared().submit(std::move(write), [charge](const WriteOutcome& outcome) {
        if (outcome.kind == WriteOutcome::Kind::Refused) {
            // The service itself said no: nothing reached the terminal, and the staff read why.
            finishRefusedCharge(outcome, charge);
            return;
        }
        if (outcome.kind == WriteOutcome::Kind::Unsent) {
            // The request was never made (a terminal port that is no number): certain, and
            // nothing to ask about before the next card.
            finishUnsentCharge(outcome, charge);
            return;
        }
        // No answer that reads (none, or a server's or gateway's error): the terminal may have
        // charged. The note stays sent, and the ticket's payments screen asks before the next
        // card goes out.
        const std::shared_ptr<PTTransactionResult> answer =
            outcome.isDone() ? decodeRecord<PTTransactionResult>(outcome.body) : nullptr;
        if (!answer) {
            if (auto* paymentsScreen = dynamic_cast<PaymentViewController*>(charge->paymentsScreen.get()))
                paymentsScreen->chargeUnanswered(charge->note.value_or(CardChargeNote::sent(Money::fromAmountOr(charge->amount).cents())));
        }
        finishTerminalPayment(answer, charge);
    });
    if (!taken) {
        // Never sent: the note must not leave a charge in doubt.
        endCharge(charge);
        noteChargeAnswered(*charge, false);
    }
}

void NewPaymentViewController::finishTerminalPayment(const std::shared_ptr<PTTransactionResult>& reply,
                                                     const std::shared_ptr<CardCharge>& charge)
{
    Payment& payment = *charge->payment;
    const double amount = charge->amount;
    // The service may hand on the card's whole number: from here on (the payment, the
    // journal, the back office, the slips) nothing holds more of it than a slip prints.
    if (reply && reply->pan)
        reply->pan = printtext::maskedPan(*reply->pan);
    if (!reply) {
        // The request may have reached the terminal: say so, so that nobody charges twice.
        endCharge(charge);
        Util::showAlert(alertHost(*charge), localized(QStringLiteral("OutcomeUnknown")),
                        localized(QStringLiteral("OutcomeUnknownTitle")));
        Util::logAnalyticsEvent(kSavePayment, kPaymentName, QStringLiteral("Transaction failed on terminal pos"));
        return;
    }

    if (reply->isTransactionOK == true) {
        payment.STAN = reply->stan;
        payment.PAN = reply->pan;
        payment.Ticket = reply->ticket;
        if (reply->cardType == QStringLiteral("DebitCard"))
            takeType(payment, typeWithCode(paymentcodes::debitCard));
        else if (reply->cardType == QStringLiteral("CreditCard") && reply->ticket)
            takeType(payment, typeWithCode(creditCardCode(*reply->ticket)));
        // Noted approved, with its numbers, before the slip.
        noteChargeAnswered(*charge, true);
        if (const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer()) {
            printer->printSignatureCopies(reply, [charge](PrintResult result) { finishApprovedSlip(result, charge); });
        } else {
            Util::logAnalyticsEvent(kPrintTerminal, kReceiptsName, QStringLiteral("No printer connected!"));
            addApprovedCardPayment(charge);
        }
        const QString name = payment.paymentType ? payment.paymentType->Name.value_or(QString()) : QString();
        Util::logAnalyticsEvent(kSavePayment, kPaymentName,
                                QStringLiteral("Payment confirmed: ") + name + QLatin1Char('-') + plainText(amount));
        return;
    }

    endCharge(charge);
    noteChargeAnswered(*charge, false);
    const QString message = reply->transactionMessage.value_or(QString());
    Util::logAnalyticsEvent(kSavePayment, kPaymentName, QStringLiteral("Transaction refused: ") + message);
    if (const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer()) {
        printer->printCardPaymentSlip(reply, amount, [charge, message](PrintResult result) {
            finishRefusedSlip(result, message, charge);
        });
    } else {
        Util::logAnalyticsEvent(kPrintTerminalError, kReceiptsName, QStringLiteral("No printer connected!"));
        Util::showAlert(alertHost(*charge),
                        localized(QStringLiteral("PosUnsuccessfulPayment")) + QLatin1Char('\n') + message,
                        Util::kAppTitle);
    }
    if (message.contains(kProtocolError)) {
        // An approved payment already held is money taken: nothing is reset under it, the
        // staff are told this card was not taken.
        if (holdsApprovedPayment(charge->paymentsScreen.get()))
            Util::showWarningAlert(alertHost(*charge), localized(QStringLiteral("ProtocolErrorPaymentsKept")), {});
        else
            Util::showWarningAlert(alertHost(*charge), localized(QStringLiteral("IAE_PROTOCOL_ERROR_MSG")),
                                   [charge] { resetAfterProtocolError(charge); });
    }
}

void NewPaymentViewController::finishRefusedCharge(const WriteOutcome& outcome, const std::shared_ptr<CardCharge>& charge)
{
    endCharge(charge);
    noteChargeAnswered(*charge, false);
    const QString reason = outcome.message(localized(QStringLiteral("WriteRefused")));
    Util::logAnalyticsEvent(kSavePayment, kPaymentName, QStringLiteral("Transaction refused: ") + reason);
    Util::showAlert(alertHost(*charge), reason, localized(QStringLiteral("Transaction failed")));
}

void NewPaymentViewController::finishUnsentCharge(const WriteOutcome& outcome, const std::shared_ptr<CardCharge>& charge)
{
    endCharge(charge);
    noteChargeAnswered(*charge, false);
    QString logged = QStringLiteral("Transaction not sent to terminal pos");
    QString told = localized(QStringLiteral("ChargeNotSent"));
    if (!outcome.messages.isEmpty()) {
        logged += QStringLiteral(": ") + outcome.message();
        told += QLatin1Char('\n') + outcome.message();
    }
    Util::logAnalyticsEvent(kSavePayment, kPaymentName, logged);
    Util::showAlert(alertHost(*charge), told, localized(QStringLiteral("Transaction failed")));
}

void NewPaymentViewController::finishApprovedSlip(PrintResult result, const std::shared_ptr<CardCharge>& charge)
{
    if (charge->answered)
        return;
    charge->answered = true;
    Util::logAnalyticsEvent(kPrintTerminal, kReceiptsName, printText(result));
    if (result == PrintResult::Printed) {
        addApprovedCardPayment(charge);
        return;
    }
    // Copies the printer never answered for (or one printed beside one refused) may be out.
    const QString told = result == PrintResult::NoReply ? QStringLiteral("PosSuccessfulPaymentCopiesMayBePrinted")
                                                        : QStringLiteral("PosSuccessfulPaymentButNotPrinted");
    AlertController* warning = Util::showWarningAlert(alertHost(*charge), localized(told),
                                                      [charge] { addApprovedCardPayment(charge); });
    // An approval is never dropped: should the warning go without its "OK" (its screen
    // closed under it), the payment is added all the same.
    if (warning)
        QObject::connect(warning, &QObject::destroyed, [charge] { addApprovedCardPayment(charge); });
    else
        addApprovedCardPayment(charge);
}

void NewPaymentViewController::finishRefusedSlip(PrintResult result, const QString& message,
                                                 const std::shared_ptr<CardCharge>& charge)
{
    if (charge->answered)
        return;
    charge->answered = true;
    Util::logAnalyticsEvent(kPrintTerminalError, kReceiptsName, printText(result));
    const QString key = result == PrintResult::Printed ? QStringLiteral("PosUnsuccessfulPayment")
                                                       : QStringLiteral("PosUnsuccessfulPaymentAndNotPrinted");
    Util::showAlert(alertHost(*charge), localized(key) + QLatin1Char('\n') + message, Util::kAppTitle);
}

void NewPaymentViewController::resetAfterProtocolError(const std::shared_ptr<CardCharge>& charge)
{
    if (holdsApprovedPayment(charge->paymentsScreen.get()))
        return;
    if (PaymentViewControllerDelegate* holder = PaymentViewController::holderOf(charge->paymentsScreen.get()))
        holder->paymentStateReset();
}

QString NewPaymentViewController::creditCardCode(const QString& ticket)
{
    const QStringList lines = ticket.split(QStringLiteral("\r\n"));
    const auto& types = StateController::shared()._paymentType;
    for (const QString& line : lines) {
        const QString upper = line.toUpper();
        for (const auto& type : types) {
            if (!type || !type->Code || !type->Code->startsWith(paymentcodes::creditCardBrandPrefix))
                continue;
            // A brand without a name would be found in every line.
            const QString name = type->Name.value_or(QString());
            if (name.isEmpty())
                continue;
            if (upper.contains(name.toUpper()))
                return isBrandCode(*type->Code) ? *type->Code : paymentcodes::creditCard;
        }
    }
    return paymentcodes::creditCard;
}
