#pragma once
#include <memory>

class PaymentType;
class VoucherInfo;

// Receives a gift card or voucher found valid and allowed: the payment type it is taken under,
// the voucher and its value. The receiver turns them into a payment and closes the screen.
class ValidateGiftCardViewControllerDelegate
{
public:
    virtual ~ValidateGiftCardViewControllerDelegate() = default;
    virtual void giftCardAccepted(std::shared_ptr<PaymentType> type, std::shared_ptr<VoucherInfo> voucher,
                                  double amount) = 0;
};
