#pragma once
#include <memory>

class Payment;

// Receives the sale's Satispay payment once a pending payment was accepted for it; its STAN
// then holds the Satispay payment's id. The receiver closes the Satispay screen.
class SatispayDelegate
{
public:
    virtual ~SatispayDelegate() = default;
    virtual void satispayPaymentAccepted(std::shared_ptr<Payment> payment) = 0;
};
