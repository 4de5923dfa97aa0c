#pragma once

// Told by the glasses configurator once the glasses are in the current work order; the
// work-order detail screen reprices the order then.
class WorkOrderConfiguratorViewControllerDelegate
{
public:
    virtual ~WorkOrderConfiguratorViewControllerDelegate() = default;
    virtual void glassesSaved() = 0;
};
