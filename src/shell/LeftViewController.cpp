/*
 * Runs the main menu: it makes the screens behind the entries, builds the rows and switches the
 * container to the chosen area. The table of areas drives most of this, linking an entry to its
 * storyboard screen and to the member that keeps its navigation controller. buildMenu only fills
 * menus, and reloadData then brings the list in line with it, so the two are called as a pair.
 * Most areas are made once at load and reused; the appointments area is replaced on each visit.
 * The cart's count comes from a source shared by all menus, the authorizations' count from a later
 * callback.
 */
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

// Being a QPointer, it turns null by itself when the menu is deleted, so readers never get a
// dangling pointer.
QPointer<LeftViewController>& currentMenu()
{
    static QPointer<LeftViewController> menu;
    return menu;
}

// One source for the whole program, independent of the life of a menu. It is an empty function
// until set, so it has to be tested before it is called.
std::function<QList<double>()>& cartQuantitiesSource()
{
    static std::function<QList<double>()> source;
    return source;
}

// The menu's areas, in the order their screens are made: the entry that opens each (the lens
// orders have none), where its screen comes from, the field that keeps its navigation
// controller (and the one that keeps the screen itself, where other screens need it), and the
// colour of the entry's drawn icon. The appointments screen is made anew on every visit.
struct Area
{
    // An empty optional equals no LeftMenu value, so areaOf passes over such a row, while the
    // loops that make and delete areas still include it.
    std::optional<LeftMenu> entry;
    const char* storyboard;
    const char* identifier;
    // A pointer to member, so that one loop can fill or clear a different field for each row
    // through this->*.
    QPointer<NavigationController> LeftViewController::*field;
    // Null for the areas whose screen is not kept separately.
    QPointer<ViewController> LeftViewController::*screen;
    QRgb colour;
    bool madeOnEachVisit = false;
};

using L = LeftViewController;
// This order is independent of the order on screen, which buildMenu decides. Every LeftMenu value
// needs a row here, or areaOf has nothing to return for it.
const Area areas[] = {
    {LeftMenu::contacts, "Main", "contactsViewController", &L::contactsViewController, nullptr, 0x2e86c1},
    {LeftMenu::clinicalStatus, "Main", "history", &L::clinicalStatusViewController, nullptr, 0x16a085},
    {LeftMenu::workOrders, "Main", "workOrdersViewController", &L::workOrdersViewController, nullptr, 0xd35400},
    {std::nullopt, "Main", "lensOrderViewController", &L::lensOrderViewController, nullptr, 0},
    {LeftMenu::products, "Main", "productViewFamilyUserControl", &L::productFamilyViewController,
     &L::productFamilyView, 0x8e44ad},
    {LeftMenu::shoppingCart, "Main", "shoppingCartViewController", &L::shoppingCartViewController,
     &L::shoppingCartView, 0x27ae60},
    {LeftMenu::receipt, "Main", "reportViewController", &L::reportViewController, nullptr, 0x34495e},
    {LeftMenu::barcodeScanner, "Main", "scannerViewController", &L::scannerViewController, nullptr, 0x5d6d7e},
    {LeftMenu::settings, "Main", "settingsViewController", &L::settingsViewController, nullptr, 0x566573},
    {LeftMenu::help, "Second", "helpViewController", &L::helpViewController, nullptr, 0x218cd0},
    {LeftMenu::fiscalDayCloses, "Second", "fiscalDayClosesViewController", &L::fiscalDayClosesViewController,
     nullptr, 0xb7950b},
    {LeftMenu::prospects, "Main", "prospectViewController", &L::prospectViewController, nullptr, 0x1a936f},
    {LeftMenu::productContainers, "Main", "productContainersViewController", &L::productContainersViewController,
     nullptr, 0xa04000},
    {LeftMenu::entranceGoods, "Main", "entranceGoodsViewController", &L::entranceGoodsViewController, nullptr,
     0x1f618d},
    {LeftMenu::authorization, "Main", "authorizationRequestsViewController",
     &L::authorizationRequestsViewController, nullptr, 0x7d3c98},
    {LeftMenu::appointments, "Main", "appointmentsViewController", &L::appointmentsViewController, nullptr, 0xc0392b,
     true},
};

const Area& areaOf(LeftMenu entry)
{
    for (const Area& area : areas) {
        if (area.entry == entry)
            return area;
    }
    // Getting here is undefined behaviour in a release build, not an error return; add the row
    // before using a new entry.
    Q_UNREACHABLE(); // every entry has its row
    return areas[0];
}

// The entry's image from the bundle; when the bundle has none, a round badge with the title's
// initials in the entry's colour.
QPixmap entryImage(LeftMenu entry)
{
    // Kept for the life of the program, drawn badges included, so each entry is loaded or painted
    // once however often the menu is rebuilt.
    static QHash<int, QPixmap> cache;
    const int key = static_cast<int>(entry);
    if (cache.contains(key))
        return cache.value(key);
    initBrevanResources();
    QPixmap image;
    const QString path = QStringLiteral(":/images/") + leftmenu::imageName(entry);
    if (QFile::exists(path))
        image = QPixmap(path).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Catches a file that exists but cannot be read as an image as well as a missing one, since
    // scaling a null pixmap gives a null pixmap.
    if (image.isNull()) {
        // 64 x 64 pixels at a ratio of 2 cover the 32 x 32 units used for painting, the same size
        // as the label in the cell.
        image = QPixmap(64, 64);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(areaOf(entry).colour));
        painter.drawRoundedRect(QRectF(0, 0, 32, 32), 8, 8);
        // The initials come from the untranslated key and are the same in every language: "Fiscal
        // Day Closes" gives "FD", "Contacts" gives "C". Splitting without empty parts makes
        // word.at(0) valid for each word.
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
    // The size matches the pictures made by entryImage, so the titles of all rows start at the
    // same place.
    listImage->setFixedSize(32, 32);
    lfText = new QLabel(this);
    lfText->setObjectName(QStringLiteral("lfText"));
    layout->addWidget(listImage);
    layout->addWidget(lfText, 1);
}

// ---- menu ----

LeftViewController::LeftViewController()
{
    setObjectName(QStringLiteral("leftViewController"));
}

// Walks the same table that made the areas, which also covers the lens orders and the last
// appointments area.
LeftViewController::~LeftViewController()
{
    // Areas not on screen are the menu's to delete; the one the container shows goes with it.
    for (const Area& area : areas) {
        NavigationController* navigation = (this->*area.field).data();
        if (!navigation)
            continue;
        this->*area.field = nullptr;
        // A parent means that something else holds the controller, so deleting it here would pull
        // it out from under its holder. Taking back the kept mark leaves the deletion to that
        // side.
        if (navigation->parentViewController() || navigation->parentWidget())
            navigation->setKeptWhenRemoved(false);
        else
            delete navigation;
    }
}

// The new source is first asked at the next buildMenu; an empty function makes the count 0.
void LeftViewController::setCartQuantitiesSource(std::function<QList<double>()> source)
{
    cartQuantitiesSource() = std::move(source);
}

// Counts rows, not pieces: quantities 2, 0 and 1.5 give 2. A negative quantity counts too, as only
// exactly zero is left out.
int LeftViewController::countedCartRows(const QList<double>& quantities)
{
    int count = 0;
    for (double quantity : quantities) {
        if (quantity != 0.0)
            ++count;
    }
    return count;
}

void LeftViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QLabel(QStringLiteral("Brevan"), this);
    header->setObjectName(QStringLiteral("menuHeader"));
    header->setFixedHeight(64);
    header->setContentsMargins(20, 12, 0, 0);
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
    // The clicked row is looked up in menus, so list and menus must have the same order;
    // reloadData sees to that. The range check covers a click that finds no matching row.
    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = tableView->row(item);
        if (row < 0 || row >= menus.size())
            return;
        if (const std::optional<LeftMenu> key = menus.at(row).key)
            openMenuEntry(*key);
    });

    // Has to come after the table is created, because reloadData does nothing without one.
    instantiateMenuScreens();
}

void LeftViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Built anew each time the menu appears, so that changed store settings and the current cart
    // count show up.
    buildMenu();
    reloadData();
}

void LeftViewController::buildMenu()
{
    menus.clear();
    const std::shared_ptr<StoreSetup_Result> stored = SettingsController::shared().storeSetupSettings();
    // With no stored setup a default record stands in, so the menu can still be built.
    const StoreSetup_Result storeSetup = stored ? *stored : StoreSetup_Result();
    // Upper case on this side makes the comparisons below ignore case: "Tavos" matches "TAVOS".
    const QString clientName = storeSetup.clientName.toUpper();
    const auto add = [this](LeftMenu entry, std::optional<QString> title = std::nullopt) {
        menus.append(Menu(entry, title ? *title : localized(leftmenu::titleKey(entry))));
    };

    add(LeftMenu::contacts);
    // The client check for prospects sits inside this block, so the name alone does not bring up
    // that entry.
    if (storeSetup.isOpticalClient) {
        add(LeftMenu::clinicalStatus);
        if (clientName == QLatin1String("VINTOR!"))
            add(LeftMenu::prospects);
    }
    add(LeftMenu::workOrders);
    add(LeftMenu::products);
    // The first pair of brackets fetches the stored function, the second calls it. With two
    // counted rows the title ends in "(2)"; without a source it ends in "(0)".
    const int cartRows = cartQuantitiesSource() ? countedCartRows(cartQuantitiesSource()()) : 0;
    add(LeftMenu::shoppingCart, localized(QStringLiteral("Shopping Cart")) + QStringLiteral("(%1)").arg(cartRows));
    for (LeftMenu entry : {LeftMenu::receipt, LeftMenu::appointments, LeftMenu::fiscalDayCloses,
                           LeftMenu::barcodeScanner, LeftMenu::productContainers, LeftMenu::entranceGoods,
                           LeftMenu::authorization, LeftMenu::settings, LeftMenu::help})
        add(entry);

    // The authorization entry is already in menus at this point, with its plain title, so the
    // callback finds it whenever it arrives. The QPointer covers the case that the menu has been
    // deleted by then.
    if (clientName == QLatin1String("TAVOS")) {
        QPointer<LeftViewController> self(this);
        StateController::shared().loadAuthorizationRequests(false, [self] {
            if (self)
                self->updateAuthorizationsEntry();
        });
    }
}

// Searches by key because the entry's position shifts with the optional entries above it. With
// three requests the title becomes "Authorizations(3)"; the next buildMenu puts the plain title
// back until its own callback runs.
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

// Returns null when the screen is not registered or cannot be made. In both cases *screen is left
// untouched, so a caller that passes it has to set it to null first.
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
    // The controller starts without a parent, and until a container takes it the menu is
    // responsible for deleting it.
    return new NavigationController(root);
}

void LeftViewController::instantiateMenuScreens()
{
    // The separator colour, rgb(224, 224, 224), is the stylesheet's.
    buildMenu();
    reloadData();

    for (const Area& area : areas) {
        // The appointments field stays null until the entry is first opened.
        if (area.madeOnEachVisit)
            continue;
        ViewController* screen = nullptr;
        NavigationController* navigation = makeArea(QString::fromLatin1(area.storyboard),
                                                    QString::fromLatin1(area.identifier), &screen);
        // Marked as kept because the menu hands out the same controller on the next visit; it has
        // to outlive being replaced on screen.
        if (navigation)
            navigation->setKeptWhenRemoved(true);
        // The dot binds tighter than ->*, so this writes the member that area.field points to. A
        // failed area stores null, which openMenuEntry reports when the entry is chosen.
        this->*area.field = navigation;
        if (area.screen)
            this->*area.screen = navigation ? screen : nullptr;
    }
}

// Unlike the other areas, the new controller is not marked as kept, so it does not survive being
// replaced on screen.
void LeftViewController::createAppointmentsScreen()
{
    // The earlier one goes: the container releases it when it is replaced on screen, and one
    // that is not on screen is deleted here.
    const Area& area = areaOf(LeftMenu::appointments);
    // Remembered before the field is overwritten, as this is the last reference the menu has to
    // it.
    NavigationController* earlier = appointmentsViewController;
    appointmentsViewController =
        makeArea(QString::fromLatin1(area.storyboard), QString::fromLatin1(area.identifier));
    // A controller that still has a parent is on screen at this moment and is left alone; the
    // container lets it go once the new one takes its place.
    if (earlier && !earlier->parentViewController() && !earlier->parentWidget())
        earlier->deleteLater();
}

// Passing the controller already held changes nothing. Passing null releases the earlier one and
// leaves the cart entry without a screen.
void LeftViewController::setShoppingCartViewController(NavigationController* navigation)
{
    NavigationController* earlier = shoppingCartViewController;
    if (navigation)
        navigation->setKeptWhenRemoved(true);
    shoppingCartViewController = navigation;
    if (earlier && earlier != navigation) {
        // The mark is taken back first, so an earlier controller still on screen goes when it is
        // replaced; only one without a parent is deleted from here.
        earlier->setKeptWhenRemoved(false);
        if (!earlier->parentViewController() && !earlier->parentWidget())
            earlier->deleteLater();
    }
}

// Null when the area could not be made, and for appointments before the first visit.
NavigationController* LeftViewController::navigationControllerFor(LeftMenu entry) const
{
    return this->*areaOf(entry).field;
}

void LeftViewController::openMenuEntry(LeftMenu entry)
{
    // Must run before the lookup below, which reads the field that this call renews.
    if (entry == LeftMenu::appointments)
        createAppointmentsScreen();
    // Set again at every opening, so the product screen gets the cart screen held at that moment.
    // Both are held as plain ViewController pointers, hence the generic property and the QObject
    // pointer.
    if (entry == LeftMenu::products && productFamilyView)
        productFamilyView->setProperty("delegate", QVariant::fromValue<QObject*>(shoppingCartView.data()));

    // A menu outside a slide-out container has nowhere to show the area, so the call ends here.
    SlideMenuController* container = SlideMenu::findSlideMenuController(this);
    if (!container)
        return;
    NavigationController* navigation = navigationControllerFor(entry);
    if (!navigation) {
        qInfo().noquote() << QStringLiteral("No screen for the menu entry: %1")
                                 .arg(QString::fromLatin1(areaOf(entry).identifier));
        return;
    }
    container->replaceMainViewController(navigation, true);
}

// Returns a cell even for a row out of range, then blank, so the result is never null. The cell
// has no parent; the caller passes it on to the list.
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
    // The menu is reloaded each time it opens; when its entries are those it shows, each row's
    // cell only takes its title again (the cart's count changes), instead of every row and cell
    // being made anew.
    bool sameEntries = tableView->count() == menus.size();
    // Stops at the first difference. When a store becomes an optical client the count goes from 13
    // to at least 14, so the comparison is not even started and the list is rebuilt.
    for (int row = 0; sameEntries && row < menus.size(); ++row) {
        QListWidgetItem* item = tableView->item(row);
        const QVariant shown = item->data(Qt::UserRole);
        const std::optional<LeftMenu> key = menus.at(row).key;
        // A row without a key only matches an item that carries no data. The check of the cell's
        // type is what allows the loop below to use the cast result without testing it.
        sameEntries = (key ? shown == QVariant(static_cast<int>(*key)) : !shown.isValid())
                      && qobject_cast<LeftViewCustomCell*>(tableView->itemWidget(item));
    }
    if (sameEntries) {
        // The pictures are left as they are, since they depend on the entry alone.
        for (int row = 0; row < menus.size(); ++row) {
            auto* cell = qobject_cast<LeftViewCustomCell*>(tableView->itemWidget(tableView->item(row)));
            cell->lfText->setText(menus.at(row).value.value_or(QString()));
        }
        return;
    }
    tableView->clear();
    for (int row = 0; row < menus.size(); ++row) {
        auto* item = new QListWidgetItem(tableView);
        item->setSizeHint(QSize(0, 50));
        // This is the value that the comparison above reads on the next reload; without it the row
        // would never be recognised as unchanged.
        if (menus.at(row).key)
            item->setData(Qt::UserRole, static_cast<int>(*menus.at(row).key));
        tableView->setItemWidget(item, configureMenuCell(row));
    }
}

// Null before a menu has been set and after the one that was set is deleted.
LeftViewController* currentMenuController()
{
    return currentMenu();
}

// Only remembers the menu and takes no ownership; null clears the reference.
void setCurrentMenuController(LeftViewController* menu)
{
    currentMenu() = menu;
}
