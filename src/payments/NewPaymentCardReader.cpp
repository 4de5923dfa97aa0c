// The new-payment screen's road of a card on the card reader, driven through the card
// reader's service.
#include "payments/NewPaymentCharge.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentMath.h"

#include "backoffice/StateController.h"
#include "backoffice/UrlText.h"
#include "platform/Localization.h"
#include "platform/UuidSource.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

using paymentmath::plainText;

namespace {
void logReaderEvent(const QString& text)
{
    Util::logAnalyticsEvent(QStringLiteral("save_payment"), QStringLiteral("Payment"), text);
}

std::optional<QString> textEntry(const QVariantMap& map, const QString& key)
{
    // Only real strings are taken. A missing key gives an invalid variant and a number such as
    // 1234 is not turned into text; both return nullopt.
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}
}

void NewPaymentViewController::presentCardReaderLogin(const std::shared_ptr<Payment>& payment)
{
    CardReader& reader = CardPaymentService::reader();
    // Does nothing when the reader is already logged in, not even a checkout: the caller then has
    // to call startCardReaderCheckout itself.
    if (reader.isLoggedIn() || !takesChoices())
        return;
    // The login belongs to this payment: a second tap neither opens a second login nor, once
    // logged in, starts a second checkout.
    loggingIn_ = true;
    // The guarded pointer covers a screen closed while the login is open; the captured payment
    // stays alive until the answer comes.
    reader.presentLogin(this, true,
                        [self = QPointer<NewPaymentViewController>(this), payment](bool, const std::optional<CardReaderError>& error) {
                            if (!self)
                                return;
                            // Cleared first, because startCardReaderCheckout asks takesChoices()
                            // again and must not find the login still open.
                            self->loggingIn_ = false;
                            // Only the error decides. A login that ends without an error and
                            // without a merchant is caught by the merchant check in
                            // startCardReaderCheckout.
                            if (!error)
                                self->startCardReaderCheckout(payment);
                        });
}

void NewPaymentViewController::startCardReaderCheckout(const std::shared_ptr<Payment>& payment)
{
    if (!payment || !takesChoices())
        return;
    CardReader& reader = CardPaymentService::reader();
    const std::optional<CardReaderMerchant> merchant = reader.currentMerchant();
    // The request needs the merchant's currency. This and the amount are checked before
    // beginCharge, so these early returns have no charge to end.
    if (!merchant || !merchant->currencyCode) {
        Util::showAlert(this, localized(QStringLiteral("Not logged in!")), Util::kAppTitle);
        logReaderEvent(QStringLiteral("Not logged in!"));
        return;
    }
    const double amount = payment->amount.value_or(0);
    if (amount == 0)
        return;
    CardCheckoutRequest request = CardCheckoutRequest::make(plainText(amount), kCheckoutTitle, *merchant->currencyCode);
    // A new id for each checkout, so two tries at the same payment do not share one.
    request.setForeignTransactionId(kForeignTransactionIdPrefix + UrlText::guidText(UuidSource::next()));
    const std::shared_ptr<CardCharge> charge = beginCharge(payment, amount);
    // Noted before it goes out: a crash from here on leaves the charge in sight at the next login.
    if (!noteChargeSent(*charge)) {
        endCharge(charge);
        return;
    }
    // The callback holds the charge and not the screen, so the answer is still handled, and the
    // charge noted, after the screen has closed.
    reader.checkout(request, this,
                    [charge](std::optional<CardCheckoutResult> result, std::optional<CardReaderError> error) {
                        finishCardReaderCheckout(result, error, charge);
                    });
    // Catches a checkout that never started, for which no callback may come. The `ended` test
    // leaves out a charge already closed by a callback that ran inside checkout().
    if (!charge->ended && !reader.isCheckoutInProgress()) {
        endCharge(charge);
        Util::showAlert(this, localized(QStringLiteral("Failed to start checkout")), Util::kAppTitle);
        logReaderEvent(QStringLiteral("Failed to start checkout"));
    }
}

void NewPaymentViewController::finishCardReaderCheckout(const std::optional<CardCheckoutResult>& result,
                                                        const std::optional<CardReaderError>& error,
                                                        const std::shared_ptr<CardCharge>& charge)
{
    // The first answer wins. A second call would otherwise add the approved payment again or
    // overwrite what was noted.
    if (charge->answered)
        return;
    charge->answered = true;
    // May be null, so each alert tests it, while ending and noting the charge do not depend on it.
    NewPaymentViewController* screen = charge->screen;
    // An error is looked at before the result and outranks it: the charge is noted as not approved
    // even if a result came along.
    if (error) {
        endCharge(charge);
        noteChargeAnswered(*charge, false);
        qInfo().noquote() << QStringLiteral("error during checkout: ") + error->description;
        logReaderEvent(QStringLiteral("Error during checkout: ") + error->description);
        // An error code has meaning only within its domain, so both must match before the staff
        // are told that they are not logged in.
        const bool notLoggedIn = error->domain == CardPaymentService::kErrorDomain
            && error->code == CardPaymentService::kNotLoggedInErrorCode;
        if (screen)
            Util::showAlert(screen,
                            localized(notLoggedIn ? QStringLiteral("Not logged in")
                                                  : QStringLiteral("Error.Please try again later!")),
                            Util::kAppTitle);
        return;
    }
    if (!result) {
        // Neither charged nor refused: left noted as sent, of unknown outcome.
        endCharge(charge);
        qInfo().noquote() << QStringLiteral("no error and no result should not happen");
        logReaderEvent(QStringLiteral("No error and no result should not happen"));
        return;
    }
    qInfo().noquote() << QStringLiteral("result_transaction==") + result->transactionCode.value_or(QString());
    // No error but no success either is taken as a cancelled checkout. Unlike the missing result
    // above, this is a definite answer, so the note is settled as not approved.
    if (!result->success) {
        endCharge(charge);
        noteChargeAnswered(*charge, false);
        qInfo().noquote() << QStringLiteral("cancelled: no error, no success");
        if (screen)
            Util::showAlert(screen, localized(QStringLiteral("No charge (cancelled)")), Util::kAppTitle);
        logReaderEvent(QStringLiteral("No charge (cancelled)"));
        return;
    }

    qInfo().noquote() << QStringLiteral("success");
    Payment& payment = *charge->payment;
    if (screen)
        Util::showAlert(screen,
                        localized(QStringLiteral("Thank You")) + QStringLiteral(" - ")
                            + result->transactionCode.value_or(QString()),
                        Util::kAppTitle);
    // Whatever the service leaves out, the approved payment is taken with what it gave.
    const QVariantMap& info = result->additionalInfo;
    payment.STAN = textEntry(info, QStringLiteral("transaction_code"));
    // A missing or differently typed entry gives an empty map; the card lookups below then return
    // nullopt and their fields keep their values.
    const QVariantMap card = info.value(QStringLiteral("card")).toMap();
    // Last digits "1234" become "**** **** **** 1234". Without them PAN is left alone, whereas
    // STAN above is cleared when its entry is missing.
    if (const auto last4 = textEntry(card, QStringLiteral("last_4_digits")))
        payment.PAN = QStringLiteral("**** **** **** ") + *last4;
    payment.Ticket = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(info)).toJson(QJsonDocument::Compact));
    if (const auto cardType = textEntry(card, QStringLiteral("type"))) {
        for (const auto& type : std::as_const(StateController::shared()._paymentType)) {
            // The name must match exactly, letter case included, and the first match wins. Without
            // a match the payment keeps the type it had.
            if (type && type->Name == *cardType) {
                payment.paymentType = type;
                payment.paymentTypeId = type->PosPaymentTypeId;
                payment.name = type->Name;
                break;
            }
        }
    }
    // Noted only after the payment's fields are filled, and before the payment is added, so the
    // approval is already on record when the ticket takes it.
    noteChargeAnswered(*charge, true);
    addApprovedCardPayment(charge);
    const QString name = payment.paymentType ? payment.paymentType->Name.value_or(QString()) : QString();
    logReaderEvent(QStringLiteral("Payment confirmed: ") + name + QStringLiteral(")-") + plainText(payment.amount));
}
