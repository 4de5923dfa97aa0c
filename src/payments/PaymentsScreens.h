#pragma once

// Registers the payment and loyalty screens with the storyboard "Main": "paymentViewController",
// "newPaymentViewController", "validateGiftCardViewController", "SatispayViewController",
// "cartVoucherViewController", "fidelityRegistrationViewController", "fidelityCardController".
void registerPaymentScreens();
