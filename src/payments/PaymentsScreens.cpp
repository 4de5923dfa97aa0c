/*
 * Ties each payment and loyalty screen class to a text identifier within one storyboard, so that
 * an opener can ask for a screen by name without including its header.
 */
#include "payments/PaymentsScreens.h"

#include "payments/CartVoucherViewController.h"
#include "payments/FidelityCardController.h"
#include "payments/FidelityRegistrationViewController.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "payments/SatispayViewController.h"
#include "payments/ValidateGiftCardViewController.h"

#include "platform/Storyboard.h"

void registerPaymentScreens()
{
    // All seven registrations share this storyboard name; an opener needs it together with the
    // screen's identifier.
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<PaymentViewController>(main, QStringLiteral("paymentViewController"));
    Storyboard::registerScreen<NewPaymentViewController>(main, QStringLiteral("newPaymentViewController"));
    Storyboard::registerScreen<ValidateGiftCardViewController>(main, QStringLiteral("validateGiftCardViewController"));
    // Starts with a capital S, unlike the other six identifiers, so keep the spelling in step with
    // whatever opens the screen.
    Storyboard::registerScreen<SatispayViewController>(main, QStringLiteral("SatispayViewController"));
    Storyboard::registerScreen<CartVoucherViewController>(main, QStringLiteral("cartVoucherViewController"));
    Storyboard::registerScreen<FidelityRegistrationViewController>(main,
                                                                   QStringLiteral("fidelityRegistrationViewController"));
    Storyboard::registerScreen<FidelityCardController>(main, QStringLiteral("fidelityCardController"));
}
