#pragma once
#include <QString>

// Receives the code of a customer voucher chosen on the loyalty-card screen; the cart decodes
// it like a scanned code.
class FidelityCardControllerDelegate
{
public:
    virtual ~FidelityCardControllerDelegate() = default;
    virtual void voucherChosen(const QString& voucherCode) = 0;
};
