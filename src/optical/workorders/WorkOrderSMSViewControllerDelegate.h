#pragma once

// The opener of the work-order SMS screen: told once the screen is done, whatever became of the
// message; it then takes the screen away.
class WorkOrderSMSViewControllerDelegate
{
public:
    virtual ~WorkOrderSMSViewControllerDelegate() = default;
    virtual void smsFinished() = 0;
};
