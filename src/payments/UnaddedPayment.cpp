#include "payments/UnaddedPayment.h"

#include "payments/PaymentMath.h"

#include "platform/Localization.h"
#include "platform/Window.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "ui/ScreenHelpers.h"

#include <QApplication>
#include <QDebug>

QWidget* alertHostOr(QWidget* preferredHost)
{
    if (preferredHost)
        return preferredHost;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<Window*>(window) && window->isVisible())
            return window;
    }
    return nullptr;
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
    Util::showAlert(alertHostOr(preferredHost),
                    localized(QStringLiteral("ApprovedPaymentNotAdded"))
                        .arg(name, paymentmath::amountText(payment.amount.value_or(0)), code),
                    Util::kAppTitle);
}
