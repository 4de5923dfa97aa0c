/*
 * Fills the storyboard's table of optical screens and names the function that takes up pending
 * sales of two kinds. One free function does both, passing a widget class with its text identifier
 * to Storyboard and a journal kind with a handler to the pending-sale recovery. Nothing is stored
 * here, so the function has to run before such a screen is asked for by identifier or such a sale
 * is recovered.
 */
#include "optical/OpticalScreens.h"

#include "optical/clinical/ClinicalStatusDetailViewController.h"
#include "optical/clinical/ClinicalStatusViewContoller.h"
#include "optical/clinical/TechnicalDataSecondViewController.h"
#include "optical/clinical/TechnicalDataViewController.h"
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderInfoViewController.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "optical/workorders/LensOrderDetailViewController.h"
#include "optical/workorders/LensOrderViewController.h"
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/PrepareViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderSMSViewController.h"

#include "platform/Storyboard.h"
#include "sale/PendingSaleRecovery.h"

void registerOpticalScreens()
{
    const QString main = QStringLiteral("Main");
    // The identifiers aren't formed by one rule: some start with a capital and some don't, so take
    // the exact literal from here when asking for a screen.
    Storyboard::registerScreen<WorkOrderConfiguratorViewController>(main, QStringLiteral("workOrderConfiguratorViewController"));
    Storyboard::registerScreen<WOGlassesConfiguratorTabBarController>(main,
                                                                      QStringLiteral("WOGlassesConfiguratorTabBarController"));
    // "history" and "clinicalStatus" can't be derived from their class names; the second is also
    // the object name that the detail screen gives itself.
    Storyboard::registerScreen<ClinicalStatusViewContoller>(main, QStringLiteral("history"));
    Storyboard::registerScreen<ClinicalStatusDetailViewController>(main, QStringLiteral("clinicalStatus"));
    Storyboard::registerScreen<TechnicalDataViewController>(main, QStringLiteral("technicalDataViewController"));
    Storyboard::registerScreen<TechnicalDataSecondViewController>(main, QStringLiteral("technicalDataSecondViewController"));
    Storyboard::registerScreen<WorkOrderViewContoller>(main, QStringLiteral("workOrdersViewController"));
    Storyboard::registerScreen<WorkOrderDetailViewContoller>(main, QStringLiteral("workOrderDetail"));
    Storyboard::registerScreen<WorkOrderInfoViewController>(main, QStringLiteral("WorkOrderInfoViewController"));
    Storyboard::registerScreen<CustomNotesViewController>(main, QStringLiteral("customNotesViewController"));
    Storyboard::registerScreen<LensOrderViewController>(main, QStringLiteral("lensOrderViewController"));
    Storyboard::registerScreen<LensOrderDetailViewController>(main, QStringLiteral("lensOrderDetailViewController"));
    Storyboard::registerScreen<WorkOrderSMSViewController>(main, QStringLiteral("WorkOrderSMSViewController"));
    Storyboard::registerScreen<PrepareViewController>(main, QStringLiteral("prepareViewController"));
    Storyboard::registerScreen<PayAdvenceViewController>(main, QStringLiteral("PayAdvenceViewController"));
    // Both kinds go to the same function, so advancerecovery::take must cope with either journal.
    // Taking the kind from the class's own constant keeps the two in step.
    setPendingSaleTaker(PayAdvenceViewController::journalKind, advancerecovery::take);
    setPendingSaleTaker(WorkOrderDeliverySale::journalKind, advancerecovery::take);
}
