#pragma once
#include <memory>

class FidelityCard;

// Receives the loyalty card made on the enrolment screen; the receiver keeps it for the
// customer and closes the screen.
class FidelityRegistrationViewControllerDelegate
{
public:
    virtual ~FidelityRegistrationViewControllerDelegate() = default;
    virtual void fidelityCardRegistered(std::shared_ptr<FidelityCard> card) = 0;
};
