#pragma once
#include "platform/ViewController.h"
#include "shell/LeftMenu.h"

#include <QList>
#include <QPointer>
#include <functional>

class NavigationController;
class QLabel;
class QListWidget;
class QListWidgetItem;

// What the menu offers to the screens around it.
class LeftMenuProtocol
{
public:
    virtual ~LeftMenuProtocol() = default;
    virtual void openMenuEntry(LeftMenu entry) = 0;
};

// One row of the menu: the entry's image and its title.
class LeftViewCustomCell : public QWidget
{
    Q_OBJECT
public:
    explicit LeftViewCustomCell(QWidget* parent = nullptr);
    QPointer<QLabel> listImage;
    QPointer<QLabel> lfText;
};

// The main menu on the left of the slide-out container. It makes the area screens once, each in
// its own navigation controller, when its view loads and keeps them while it lives, so an area
// keeps its state between visits; only the appointments screen is made anew on every visit.
// Choosing an entry makes the area the container's main screen and closes the menu.
//
// Areas whose screens are not registered with the storyboard have no screen: choosing them does
// nothing but write a console line naming the identifier.
class LeftViewController : public ViewController, public LeftMenuProtocol
{
    Q_OBJECT
public:
    LeftViewController();
    ~LeftViewController() override;

    // How the menu reads the quantities of the current cart's rows (set by the sale library, which
    // owns the cart). Without it the cart counts no rows.
    static void setCartQuantitiesSource(std::function<QList<double>()> source);
    // The rows that count in the cart title: those whose quantity is not zero, one each.
    static int countedCartRows(const QList<double>& quantities);

    void buildMenu();
    void updateAuthorizationsEntry();
    void instantiateMenuScreens();
    LeftViewCustomCell* configureMenuCell(int row);
    void openMenuEntry(LeftMenu entry) override;
    void createAppointmentsScreen();

    // The navigation controller kept for an entry (`receipt` has the reports screen); null when
    // the area has no screen.
    NavigationController* navigationControllerFor(LeftMenu entry) const;

    QPointer<QListWidget> tableView;
    QList<Menu> menus;

    QPointer<NavigationController> contactsViewController;
    QPointer<NavigationController> clinicalStatusViewController;
    QPointer<NavigationController> workOrdersViewController;
    QPointer<NavigationController> productFamilyViewController;
    QPointer<NavigationController> shoppingCartViewController;
    QPointer<NavigationController> reportViewController;
    QPointer<NavigationController> scannerViewController;
    QPointer<NavigationController> settingsViewController;
    QPointer<NavigationController> appointmentsViewController;
    QPointer<NavigationController> helpViewController;
    QPointer<NavigationController> fiscalDayClosesViewController;
    QPointer<NavigationController> lensOrderViewController;
    QPointer<NavigationController> prospectViewController;
    QPointer<NavigationController> productContainersViewController;
    QPointer<NavigationController> entranceGoodsViewController;
    QPointer<NavigationController> authorizationRequestsViewController;
    // The product-families screen: its "delegate" property receives the cart screen when products
    // are chosen from the menu.
    QPointer<ViewController> productFamilyView;
    QPointer<ViewController> shoppingCartView;

    // The cart screen in a navigation controller of its own, as the cart screen hands itself back
    // after leaving a stack it was pushed on; the menu keeps it like the others.
    void setShoppingCartViewController(NavigationController* navigation);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void reloadData();
    NavigationController* makeArea(const QString& storyboard, const QString& identifier,
                                   ViewController** screen = nullptr);
};

// The menu of the latest installation of the root container, or null before the first one.
LeftViewController* currentMenuController();
void setCurrentMenuController(LeftViewController* menu);
