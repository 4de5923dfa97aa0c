#include "optical/OpticalScreens.h"

#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"

#include "platform/Storyboard.h"

void registerOpticalScreens()
{
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<WorkOrderConfiguratorViewController>(main, QStringLiteral("workOrderConfiguratorViewController"));
    Storyboard::registerScreen<WOGlassesConfiguratorTabBarController>(main,
                                                                      QStringLiteral("WOGlassesConfiguratorTabBarController"));
}
