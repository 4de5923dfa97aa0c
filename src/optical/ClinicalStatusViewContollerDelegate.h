#pragma once
#include <memory>

class ClinicalStatus;

// The prescription history hands the prescription the user picked to whoever opened it.
class ClinicalStatusViewContollerDelegate
{
public:
    virtual ~ClinicalStatusViewContollerDelegate() = default;
    virtual void clinicalStatusSelected(std::shared_ptr<ClinicalStatus> clinicalStatus) = 0;
};
