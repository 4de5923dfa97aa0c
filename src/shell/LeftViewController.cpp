#include "shell/LeftViewController.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Resources.h"
#include "platform/Storyboard.h"
#include "records/StoreSetupRecords.h"
#include "ui/MenuButton.h"
#include "ui/SlideMenuController.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QPointer<LeftViewController>& currentMenu()
{
    static QPointer<LeftViewController> menu;
    return menu;
}

std::function<QList<double>()>& cartQuantitiesSource()
{
    static std::function<QList<double>()> source;
    return source;
}

// Where each entry's screen comes from (the appointments screen included, made on each visit).
struct AreaScreen
{
    const char* storyboard;
    const char* identifier;
};

AreaScreen areaScreen(LeftMenu entry)
{
    switch (entry) {
    case LeftMenu::contacts: return {"Main", "contactsViewController"};
    case LeftMenu::clinicalStatus: return {"Main", "history"};
    case LeftMenu::workOrders: return {"Main", "workOrdersViewController"};
    case LeftMenu::products: return {"Main", "productViewFamilyUserControl"};
    case LeftMenu::shoppingCart: return {"Main", "shoppingCartViewController"};
    case LeftMenu::receipt: return {"Main", "reportViewController"};
    case LeftMenu::appointments: return {"Main", "appointmentsViewController"};
    case LeftMenu::fiscalDayCloses: return {"Second", "fiscalDayClosesViewController"};
    case LeftMenu::barcodeScanner: return {"Main", "scannerViewController"};
    case LeftMenu::prospects: return {"Main", "prospectViewController"};
    case LeftMenu::productContainers: return {"Main", "productContainersViewController"};
    case LeftMenu::entranceGoods: return {"Main", "entranceGoodsViewController"};
    case LeftMenu::authorization: return {"Main", "authorizationRequestsViewController"};
    case LeftMenu::settings: return {"Main", "settingsViewController"};
    case LeftMenu::help: return {"Second", "helpViewController"};
    }
    return {"Main", ""};
}

// A colour of its own for each entry's drawn icon.
QColor entryColour(LeftMenu entry)
{
    static const QColor colours[] = {
        QColor(0x2e, 0x86, 0xc1), QColor(0x16, 0xa0, 0x85), QColor(0xd3, 0x54, 0x00), QColor(0x8e, 0x44, 0xad),
        QColor(0x27, 0xae, 0x60), QColor(0x34, 0x49, 0x5e), QColor(0xc0, 0x39, 0x2b), QColor(0xb7, 0x95, 0x0b),
        QColor(0x5d, 0x6d, 0x7e), QColor(0x1a, 0x93, 0x6f), QColor(0xa0, 0x40, 0x00), QColor(0x1f, 0x61, 0x8d),
        QColor(0x7d, 0x3c, 0x98), QColor(0x56, 0x65, 0x73), QColor(0x21, 0x8c, 0xd0),
    };
    return colours[static_cast<int>(entry)];
}

// The entry's image from the bundle; when the bundle has none, a round badge with the title's
// initials in the entry's colour.
QPixmap entryImage(LeftMenu entry)
{
    static QHash<int, QPixmap> cache;
    const int key = static_cast<int>(entry);
    if (cache.contains(key))
        return cache.value(key);
    initBrevanResources();
    QPixmap image;
    const QString path = QStringLiteral(":/images/") + leftmenu::imageName(entry);
    if (QFile::exists(path))
        image = QPixmap(path).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) {
        image = QPixmap(64, 64);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(entryColour(entry));
        painter.drawRoundedRect(QRectF(0, 0, 32, 32), 8, 8);
        const QStringList words = leftmenu::titleKey(entry).split(u' ', Qt::SkipEmptyParts);
        QString initials;
        for (const QString& word : words.mid(0, 2))
            initials += word.at(0).toUpper();
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(initials.size() > 1 ? 13 : 16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, initials);
    }
    cache.insert(key, image);
    return image;
}

}

// ---- cell ----

LeftViewCustomCell::LeftViewCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Cell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 12, 0);
    layout->setSpacing(16);
    listImage = new QLabel(this);
    listImage->setObjectName(QStringLiteral("listImage"));
    listImage->setFixedSize(32, 32);
    lfText = new QLabel(this);
    lfText->setObjectName(QStringLiteral("lfText"));
    lfText->setStyleSheet(QStringLiteral("font-size: 17px; color: #1c2833; background: transparent;"));
    layout->addWidget(listImage);
    layout->addWidget(lfText, 1);
}

// ---- menu ----

LeftViewController::LeftViewController()
{
    setObjectName(QStringLiteral("leftViewController"));
}

LeftViewController::~LeftViewController()
{
    // Areas not on screen are the menu's to delete; the one the container shows goes with it.
    QList<QPointer<NavigationController>*> areas = keptAreas();
    areas.append(&appointmentsViewController);
    for (QPointer<NavigationController>* area : areas) {
        NavigationController* navigation = area->data();
        if (!navigation)
            continue;
        *area = nullptr;
        if (navigation->parentViewController() || navigation->parentWidget())
            navigation->setKeptWhenRemoved(false);
        else
            delete navigation;
    }
}

void LeftViewController::setCartQuantitiesSource(std::function<QList<double>()> source)
{
    cartQuantitiesSource() = std::move(source);
}

int LeftViewController::countedCartRows(const QList<double>& quantities)
{
    int count = 0;
    for (double quantity : quantities) {
        if (quantity != 0.0)
            ++count;
    }
    return count;
}

QList<QPointer<NavigationController>*> LeftViewController::keptAreas()
{
    return {&contactsViewController,      &clinicalStatusViewController,   &workOrdersViewController,
            &lensOrderViewController,     &productFamilyViewController,    &shoppingCartViewController,
            &reportViewController,        &scannerViewController,          &settingsViewController,
            &helpViewController,          &fiscalDayClosesViewController,  &prospectViewController,
            &productContainersViewController, &entranceGoodsViewController, &authorizationRequestsViewController};
}

void LeftViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setStyleSheet(QStringLiteral("LeftViewController { background: #f7f9fb; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QLabel(QStringLiteral("Brevan"), this);
    header->setObjectName(QStringLiteral("menuHeader"));
    header->setFixedHeight(64);
    header->setContentsMargins(20, 12, 0, 0);
    header->setStyleSheet(QStringLiteral(
        "QLabel { background: #1f5f9f; color: white; font-size: 24px; font-weight: 600; }"));
    layout->addWidget(header);

    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setFrameShape(QFrame::NoFrame);
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(tableView, 1);
    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = tableView->row(item);
        if (row < 0 || row >= menus.size())
            return;
        if (const std::optional<LeftMenu> key = menus.at(row).key)
            openMenuEntry(*key);
    });

    instantiateMenuScreens();
}

void LeftViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    buildMenu();
    reloadData();
}

void LeftViewController::buildMenu()
{
    menus.clear();
    const std::shared_ptr<StoreSetup_Result> stored = SettingsController::shared().storeSetupSettings();
    const StoreSetup_Result storeSetup = stored ? *stored : StoreSetup_Result();
    const QString clientName = storeSetup.clientName.toUpper();
    const auto add = [this](LeftMenu entry, std::optional<QString> title = std::nullopt) {
        menus.append(Menu(entry, title ? *title : localized(leftmenu::titleKey(entry))));
    };

    add(LeftMenu::contacts);
    if (storeSetup.isOpticalClient) {
        add(LeftMenu::clinicalStatus);
        if (clientName == QLatin1String("VINTOR!"))
            add(LeftMenu::prospects);
    }
    add(LeftMenu::workOrders);
    add(LeftMenu::products);
    const int cartRows = cartQuantitiesSource() ? countedCartRows(cartQuantitiesSource()()) : 0;
    add(LeftMenu::shoppingCart, localized(QStringLiteral("Shopping Cart")) + QStringLiteral("(%1)").arg(cartRows));
    for (LeftMenu entry : {LeftMenu::receipt, LeftMenu::appointments, LeftMenu::fiscalDayCloses,
                           LeftMenu::barcodeScanner, LeftMenu::productContainers, LeftMenu::entranceGoods,
                           LeftMenu::authorization, LeftMenu::settings, LeftMenu::help})
        add(entry);

    if (clientName == QLatin1String("TAVOS")) {
        QPointer<LeftViewController> self(this);
        StateController::shared().loadAuthorizationRequests(false, [self] {
            if (self)
                self->updateAuthorizationsEntry();
        });
    }
}

void LeftViewController::updateAuthorizationsEntry()
{
    for (Menu& menu : menus) {
        if (menu.key == LeftMenu::authorization) {
            menu.value = localized(QStringLiteral("Authorizations"))
                + QStringLiteral("(%1)").arg(StateController::shared()._authorizationRequests.size());
            reloadData();
            return;
        }
    }
}

NavigationController* LeftViewController::makeArea(const QString& storyboard, const QString& identifier,
                                                   ViewController** screen)
{
    // An area whose screen is not registered yet simply has none (no console line here: the
    // menu names it when it is chosen).
    if (!Storyboard::isRegistered(storyboard, identifier))
        return nullptr;
    ViewController* root = Storyboard::instantiate(storyboard, identifier);
    if (!root)
        return nullptr;
    if (screen)
        *screen = root;
    return new NavigationController(root);
}

void LeftViewController::instantiateMenuScreens()
{
    buildMenu();
    tableView->setStyleSheet(QStringLiteral(
        "QListWidget { background: #f7f9fb; outline: none; }"
        "QListWidget::item { border-bottom: 1px solid rgba(224, 224, 224, 255); }"
        "QListWidget::item:hover { background: #e8f0f8; }"
        "QScrollBar:vertical { width: 4px; background: transparent; }"
        "QScrollBar::handle:vertical { background: #c5ccd3; border-radius: 2px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
    reloadData();

    const auto keep = [](QPointer<NavigationController>& field, NavigationController* navigation) {
        if (navigation)
            navigation->setKeptWhenRemoved(true);
        field = navigation;
    };
    ViewController* screen = nullptr;
    keep(contactsViewController, makeArea(QStringLiteral("Main"), QStringLiteral("contactsViewController")));
    keep(clinicalStatusViewController, makeArea(QStringLiteral("Main"), QStringLiteral("history")));
    keep(workOrdersViewController, makeArea(QStringLiteral("Main"), QStringLiteral("workOrdersViewController")));
    keep(lensOrderViewController, makeArea(QStringLiteral("Main"), QStringLiteral("lensOrderViewController")));
    keep(productFamilyViewController,
         makeArea(QStringLiteral("Main"), QStringLiteral("productViewFamilyUserControl"), &screen));
    productFamilyView = productFamilyViewController ? screen : nullptr;
    screen = nullptr;
    keep(shoppingCartViewController,
         makeArea(QStringLiteral("Main"), QStringLiteral("shoppingCartViewController"), &screen));
    shoppingCartView = shoppingCartViewController ? screen : nullptr;
    keep(reportViewController, makeArea(QStringLiteral("Main"), QStringLiteral("reportViewController")));
    keep(scannerViewController, makeArea(QStringLiteral("Main"), QStringLiteral("scannerViewController")));
    keep(settingsViewController, makeArea(QStringLiteral("Main"), QStringLiteral("settingsViewController")));
    keep(helpViewController, makeArea(QStringLiteral("Second"), QStringLiteral("helpViewController")));
    keep(fiscalDayClosesViewController,
         makeArea(QStringLiteral("Second"), QStringLiteral("fiscalDayClosesViewController")));
    keep(prospectViewController, makeArea(QStringLiteral("Main"), QStringLiteral("prospectViewController")));
    keep(productContainersViewController,
         makeArea(QStringLiteral("Main"), QStringLiteral("productContainersViewController")));
    keep(entranceGoodsViewController, makeArea(QStringLiteral("Main"), QStringLiteral("entranceGoodsViewController")));
    keep(authorizationRequestsViewController,
         makeArea(QStringLiteral("Main"), QStringLiteral("authorizationRequestsViewController")));
}

void LeftViewController::createAppointmentsScreen()
{
    // The earlier one goes: the container releases it when it is replaced on screen, and one
    // that is not on screen is deleted here.
    NavigationController* earlier = appointmentsViewController;
    appointmentsViewController =
        makeArea(QStringLiteral("Main"), QStringLiteral("appointmentsViewController"));
    if (earlier && !earlier->parentViewController() && !earlier->parentWidget())
        earlier->deleteLater();
}

void LeftViewController::setShoppingCartViewController(NavigationController* navigation)
{
    NavigationController* earlier = shoppingCartViewController;
    if (navigation)
        navigation->setKeptWhenRemoved(true);
    shoppingCartViewController = navigation;
    if (earlier && earlier != navigation) {
        earlier->setKeptWhenRemoved(false);
        if (!earlier->parentViewController() && !earlier->parentWidget())
            earlier->deleteLater();
    }
}

NavigationController* LeftViewController::navigationControllerFor(LeftMenu entry) const
{
    switch (entry) {
    case LeftMenu::contacts: return contactsViewController;
    case LeftMenu::clinicalStatus: return clinicalStatusViewController;
    case LeftMenu::workOrders: return workOrdersViewController;
    case LeftMenu::products: return productFamilyViewController;
    case LeftMenu::shoppingCart: return shoppingCartViewController;
    case LeftMenu::receipt: return reportViewController;
    case LeftMenu::appointments: return appointmentsViewController;
    case LeftMenu::fiscalDayCloses: return fiscalDayClosesViewController;
    case LeftMenu::barcodeScanner: return scannerViewController;
    case LeftMenu::prospects: return prospectViewController;
    case LeftMenu::productContainers: return productContainersViewController;
    case LeftMenu::entranceGoods: return entranceGoodsViewController;
    case LeftMenu::authorization: return authorizationRequestsViewController;
    case LeftMenu::settings: return settingsViewController;
    case LeftMenu::help: return helpViewController;
    }
    return nullptr;
}

void LeftViewController::openMenuEntry(LeftMenu entry)
{
    if (entry == LeftMenu::appointments)
        createAppointmentsScreen();
    if (entry == LeftMenu::products && productFamilyView)
        productFamilyView->setProperty("delegate", QVariant::fromValue<QObject*>(shoppingCartView.data()));

    SlideMenuController* container = SlideMenu::findSlideMenuController(this);
    if (!container)
        return;
    NavigationController* navigation = navigationControllerFor(entry);
    if (!navigation) {
        qInfo().noquote() << QStringLiteral("No screen for the menu entry: %1")
                                 .arg(QString::fromLatin1(areaScreen(entry).identifier));
        return;
    }
    container->replaceMainViewController(navigation, true);
}

LeftViewCustomCell* LeftViewController::configureMenuCell(int row)
{
    auto* cell = new LeftViewCustomCell;
    if (row < 0 || row >= menus.size())
        return cell;
    const Menu& menu = menus.at(row);
    cell->lfText->setText(menu.value.value_or(QString()));
    if (menu.key)
        cell->listImage->setPixmap(entryImage(*menu.key));
    return cell;
}

void LeftViewController::reloadData()
{
    if (!tableView)
        return;
    tableView->clear();
    for (int row = 0; row < menus.size(); ++row) {
        auto* item = new QListWidgetItem(tableView);
        item->setSizeHint(QSize(0, 50));
        if (menus.at(row).key)
            item->setData(Qt::UserRole, static_cast<int>(*menus.at(row).key));
        tableView->setItemWidget(item, configureMenuCell(row));
    }
}

LeftViewController* currentMenuController()
{
    return currentMenu();
}

void setCurrentMenuController(LeftViewController* menu)
{
    currentMenu() = menu;
}
