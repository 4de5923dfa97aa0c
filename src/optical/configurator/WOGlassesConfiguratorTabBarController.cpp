/*
 * Joins the configurator and up to two technical-data screens in one tab bar and keeps them on the
 * same data. On loading, the configurator is loaded first, then the tabs are installed and titled,
 * and its bar buttons move to this controller's navigation item. On a tab selection the
 * technical-data tabs receive the configurator's current objects before the switch goes ahead.
 */
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"

#include "optical/configurator/WorkOrderConfiguratorViewController.h"

#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "platform/TabBarItem.h"

WOGlassesConfiguratorTabBarController::WOGlassesConfiguratorTabBarController(QWidget* parent)
    : TabBarController(parent)
{
}

void WOGlassesConfiguratorTabBarController::viewDidLoad()
{
    TabBarController::viewDidLoad();
    setTitle(localized(QStringLiteral("Configurator")));
    // The configurator makes its bar buttons while it loads, before they are taken over here.
    if (workOrderConfiguratorViewController)
        workOrderConfiguratorViewController->loadViewIfNeeded();
    installTabs();
    // Comes after installTabs, since it titles the screens that viewControllers returns.
    setTabTitles();
    if (workOrderConfiguratorViewController) {
        NavigationItem* own = workOrderConfiguratorViewController->navigationItem();
        navigationItem()->setRightBarButtonItem(own->rightBarButtonItem());
        navigationItem()->setLeftBarButtonItem(own->leftBarButtonItem());
        // The configurator's own left button takes the place of the standard back button.
        navigationItem()->setHidesBackButton(true);
    }
}

void WOGlassesConfiguratorTabBarController::installTabs()
{
    QList<ViewController*> screens;
    // A screen that was not set, or has since been destroyed, reads as null and gets no tab.
    for (ViewController* screen : {static_cast<ViewController*>(workOrderConfiguratorViewController.data()),
                                   technicalDataViewController.data(), technicalDataSecondViewController.data()}) {
        if (screen)
            screens << screen;
    }
    setViewControllers(screens);
}

void WOGlassesConfiguratorTabBarController::setTabTitles()
{
    const QStringList titles{QStringLiteral("SingleGlasses"), QStringLiteral("TechnicalData"), QStringLiteral("Others")};
    const QList<ViewController*> screens = viewControllers();
    // Titles go by position, so their order must match the one in installTabs; the double bound
    // covers fewer screens than titles.
    for (int index = 0; index < screens.size() && index < titles.size(); ++index)
        screens.at(index)->tabBarItem()->setTitle(localized(titles.at(index)));
}

bool WOGlassesConfiguratorTabBarController::shouldSelectViewController(ViewController* screen)
{
    Q_UNUSED(screen);
    if (workOrderConfiguratorViewController) {
        GlassesConfiguration& configuration = workOrderConfiguratorViewController->configuration();
        for (ViewController* tab : {technicalDataViewController.data(), technicalDataSecondViewController.data()}) {
            // The cast gives null for a missing screen and for one without this interface, and
            // both are skipped.
            if (auto* technical = dynamic_cast<GlassesTechnicalDataTab*>(tab)) {
                technical->setOrderDetailGlasses(configuration.orderDetailGlasses);
                technical->setClinicalStatus(configuration.clinicalStatus);
            }
        }
    }
    return true;
}
