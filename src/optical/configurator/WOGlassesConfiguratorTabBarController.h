#pragma once
// The glasses tabs: the configurator, then the two technical-data screens of the glasses. The
// opener puts the three screens in before the push; the configurator's "Apply" and "Back"
// stand in this controller's navigation bar, and each tab switch hands the technical-data
// screens the configurator's current technical data and prescription.

#include "platform/TabBarController.h"

#include <QPointer>
#include <memory>

class ClinicalStatus;
class WorkOrderConfiguratorViewController;
class WorkOrderDetailGlasses;

// What the technical-data screens take from the glasses tabs before they are shown; they edit
// the technical data in place.
class GlassesTechnicalDataTab
{
public:
    virtual ~GlassesTechnicalDataTab() = default;
    virtual void setOrderDetailGlasses(std::shared_ptr<WorkOrderDetailGlasses> data) = 0;
    virtual void setClinicalStatus(std::shared_ptr<ClinicalStatus> clinicalStatus) = 0;
};

class WOGlassesConfiguratorTabBarController : public TabBarController
{
    Q_OBJECT
public:
    explicit WOGlassesConfiguratorTabBarController(QWidget* parent = nullptr);

    QPointer<WorkOrderConfiguratorViewController> workOrderConfiguratorViewController;
    QPointer<ViewController> technicalDataViewController;
    QPointer<ViewController> technicalDataSecondViewController;

protected:
    void viewDidLoad() override;
    bool shouldSelectViewController(ViewController* screen) override;

private:
    void installTabs();
    void setTabTitles();
};
