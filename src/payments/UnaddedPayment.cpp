/*
 * Tells of an approved payment that reached no ticket, in turn on the console, as an analytics
 * event and in an alert. The alert goes over the caller's widget or, when that is null, over the
 * window's dialog host. A missing type name or code becomes an empty text.
 */
#include "payments/UnaddedPayment.h"

#include "payments/PaymentMath.h"

#include "platform/Localization.h"
#include "platform/Window.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>

QWidget* alertHostOr(QWidget* preferredHost)
{
    return preferredHost ? preferredHost : Window::dialogHost();
}

void reportUnaddedPayment(const Payment& payment, QWidget* preferredHost)
{
    const QString name = payment.paymentType ? payment.paymentType->Name.value_or(QString()) : QString();
    const QString code = payment.STAN.value_or(QString());
    const QString amount = paymentmath::plainText(payment.amount);
    qWarning().noquote() << QStringLiteral("Approved payment not added to a ticket: ") + name + QLatin1Char('-') + amount
            + QStringLiteral(" - ") + code;
    Util::logAnalyticsEvent(QStringLiteral("save_payment"), QStringLiteral("Payment"),
                            QStringLiteral("Approved payment not added: ") + name + QLatin1Char('-') + amount
                                + QStringLiteral(" - ") + code);
    // The alert shows a missing amount as 0; the two log texts are made from the optional amount
    // itself.
    Util::showAlert(alertHostOr(preferredHost),
                    localized(QStringLiteral("ApprovedPaymentNotAdded"))
                        .arg(name, paymentmath::amountText(payment.amount.value_or(0)), code),
                    Util::kAppTitle);
}
