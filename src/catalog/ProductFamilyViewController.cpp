/*
 * Shows the store's product families as a list and sends the user on from there: to a family's
 * subfamilies, a product list for a typed text, a scanned product or the editor of a new one. The
 * rows are drawn from the family list held by StateController, and a tap reads that same list
 * again, so row numbers and list indexes must agree. The subfamily, search and editor screens get
 * their values by property before they are pushed. Replies arrive in callbacks that hold this
 * screen through a QPointer and do nothing once it is gone.
 */
#include "catalog/ProductFamilyViewController.h"

#include "catalog/CatalogImages.h"
#include "catalog/CatalogueNavigation.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "payments/CameraScanner.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "platform/SearchBar.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/ProductRecords.h"
#include "sale/CartImages.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The code of the frames' family, compared exactly.
const QString kFrameFamilyCode = QStringLiteral("MNT");
}

ProductFamilyViewController::ProductFamilyViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("productViewFamilyUserControl"));
}

// Makes the outlets and their connections but no rows. viewWillAppear fills the table, so it
// counts on tableView having been made here first.
void ProductFamilyViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Products")));

    searchBar = new SearchBar(this);
    searchBar->setPlaceholder(localized(QStringLiteral("Search")));
    btScanBarcode = new QPushButton(QIcon(QPixmap::fromImage(cartimages::camera())), QString(), this);
    btScanBarcode->setObjectName(QStringLiteral("btScanBarcode"));
    btScanBarcode->setIconSize(QSize(32, 32));
    btScanBarcode->setFixedSize(56, 44);
    btScanBarcode->setStyleSheet(QStringLiteral("QPushButton { background: transparent; }"));
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 8, 0);
    top->setSpacing(0);
    top->addWidget(searchBar, 1);
    top->addWidget(btScanBarcode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(tableView, 1);

    // didSelectRow takes an index into the family list, so the clicked item is turned into its row
    // number.
    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });
    connect(btScanBarcode, &QPushButton::clicked, this, &ProductFamilyViewController::btScanBarcode_Click);
    connect(searchBar, &SearchBar::textDidBeginEditing, this, &ProductFamilyViewController::searchBarTextDidBeginEditing);
    connect(searchBar, &SearchBar::searchButtonClicked, this, &ProductFamilyViewController::searchBarSearchButtonClicked);
    connect(searchBar, &SearchBar::cancelButtonClicked, this, &ProductFamilyViewController::searchBarCancelButtonClicked);
}

// Draws the rows from the list already held, then sets the bar buttons, then asks for a fresh
// list. When that load fails, the rows drawn at the start stay in place behind the no-connection
// alert.
void ProductFamilyViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The last known list while the new one loads.
    reloadData();
    if (isSlideButtonEnabled) {
        SlideMenu::installMenuButton(this);
        if (catalogue::isEditingProductsEnabled()) {
            auto* add = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { addNewProduct(); }, this);
            add->setObjectName(QStringLiteral("addNewProduct"));
            navigationItem()->setRightBarButtonItem(add);
        } else {
            // The permission to edit is asked again at each appearance, so a button left from an
            // earlier one is taken away here.
            navigationItem()->setRightBarButtonItem(nullptr);
        }
    }
    // The reply may come after the screen was destroyed. The QPointer is null by then, and the
    // callback returns before it touches anything.
    QPointer<ProductFamilyViewController> self(this);
    StateController::shared().loadProductFamilies(std::nullopt, [self](bool loaded) {
        if (!self)
            return;
        if (loaded)
            self->reloadData();
        else
            NetworkController::showNoConnectionAlert(self);
    });
}

void ProductFamilyViewController::reloadData()
{
    // A null family or one without a name still adds an empty string. Skipping it would shift the
    // rows below: with the families A, null, B, row 2 has to stay B, because didSelectRow takes
    // the family at the row's own index.
    QStringList names;
    for (const auto& family : std::as_const(StateController::shared()._productFamily))
        names << (family && family->name ? *family->name : QString());
    catalogue::showNameRows(tableView, names, kRowHeight);
}

QStringList ProductFamilyViewController::rowTitles() const
{
    return catalogue::nameRows(tableView);
}

void ProductFamilyViewController::didSelectRow(int row)
{
    const QList<std::shared_ptr<ProductFamily>>& families = StateController::shared()._productFamily;
    // The state's list is shared and may have been replaced since the rows were drawn, so the row
    // is checked against its present size. A blank row that stands for a null family does nothing.
    if (row < 0 || row >= families.size() || !families.at(row))
        return;
    // A copy of the shared pointer, so the family stays alive while the next screen is made, even
    // if the state's list changes.
    const std::shared_ptr<ProductFamily> family = families.at(row);
    ViewController* subfamilies = catalogue::instantiate(this, QStringLiteral("productViewSubfamilyUserControl"));
    if (!subfamilies)
        return;
    subfamilies->setTitle(family->name.value_or(QString()));
    // A family without an id passes an invalid QVariant rather than a number that could be taken
    // for a real id.
    subfamilies->setProperty("productFamilyId", family->productFamilyId ? QVariant(*family->productFamilyId) : QVariant());
    subfamilies->setProperty("delegate", QVariant::fromValue<QObject*>(delegate_.data()));
    catalogue::push(this, subfamilies);
}

// ---- Search ---------------------------------------------------------------------------------

void ProductFamilyViewController::searchBarTextDidBeginEditing()
{
    searchBar->setShowsCancelButton(true, true);
    searchActive = true;
}

void ProductFamilyViewController::searchBarSearchButtonClicked()
{
    const QString text = searchBar->text();
    // Two characters such as "ab" are dropped silently, with the keyboard and the text left as
    // they are; "abc" goes on to the list.
    if (text.size() < kMinimumSearchLength)
        return;
    searchBar->endEditing();
    searchActive = true;
    ViewController* list = catalogue::newProductList(this, delegate_);
    if (!list)
        return;
    list->setProperty("filterString", text);
    list->setTitle(localized(QStringLiteral("Products")));
    catalogue::push(this, list);
}

void ProductFamilyViewController::searchBarCancelButtonClicked()
{
    searchBar->setText(QString());
    searchBar->setShowsCancelButton(false, false);
    searchBar->endEditing();
    searchActive = false;
}

// ---- Scanning -------------------------------------------------------------------------------

void ProductFamilyViewController::btScanBarcode_Click()
{
    pushCameraScanner(this, this);
}

// The answer of the lookup is not passed to the callback: showScannedProduct picks it up from
// StateController. restartCapture travels along the whole chain, so that whichever step fails can
// set the scanner going again.
void ProductFamilyViewController::codeScanned(const QString& code, const std::function<void()>& restartCapture)
{
    QPointer<ProductFamilyViewController> self(this);
    catalogue::lookUpScannedCode(this, code, restartCapture, [self, code, restartCapture] {
        if (self)
            self->showScannedProduct(code, restartCapture);
    });
}

// Must run as the continuation of a lookup, since it reads the _barcodeInfo that the lookup left
// in the shared state. A record that does not count as a found product ends in the alert; any
// other goes on to pricing, with the same alert under another message for when no price can be
// had.
void ProductFamilyViewController::showScannedProduct(const QString& code, const std::function<void()>& restartCapture)
{
    const std::shared_ptr<WSBarcodeInfo> found = StateController::shared()._barcodeInfo;
    if (!catalogue::isFoundProduct(found)) {
        showCodeNotFound(code, QStringLiteral("Barcode not found!"), restartCapture);
        return;
    }
    QPointer<ProductFamilyViewController> self(this);
    catalogue::openPricedProduct(this, found, delegate_, [self, code, restartCapture] {
        if (self)
            self->showCodeNotFound(code, QStringLiteral("The product could not be priced."), restartCapture);
    });
}

void ProductFamilyViewController::showCodeNotFound(const QString& code, const QString& messageKey,
                                                   const std::function<void()>& restartCapture)
{
    auto* alert = new AlertController(code, localized(messageKey));
    QPointer<ProductFamilyViewController> self(this);
    // The lambda keeps its own copy of restartCapture. The parameter is a reference that may be
    // gone by the time OK is pressed, long after this method has returned.
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [self, restartCapture] {
        if (self)
            Util::dismissAndResumeScanning(self, restartCapture);
    });
    present(alert, true);
}

// ---- New product ----------------------------------------------------------------------------

void ProductFamilyViewController::addNewProduct()
{
    // An alert rather than an action sheet: the desktop is a tablet here.
    auto* choice = new AlertController(QStringLiteral("Add new product"), QString());
    QPointer<ProductFamilyViewController> self(this);
    AlertAction* frame = choice->addAction(localized(QStringLiteral("Frame")), AlertAction::Style::Default, [self] {
        if (self)
            self->openFrameEditor();
    });
    frame->setImage(catalogimages::glasses50());
    AlertAction* others = choice->addAction(localized(QStringLiteral("Others")), AlertAction::Style::Default, [self] {
        if (self)
            self->openProductEditor();
    });
    others->setImage(cartimages::defaultProduct50());
    choice->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    present(choice, true);
}

// Needs the family list to be loaded already, because the new frame takes its family from there.
// The first family with the frames' code wins.
void ProductFamilyViewController::openFrameEditor()
{
    std::shared_ptr<ProductFamily> frames;
    for (const auto& family : std::as_const(StateController::shared()._productFamily)) {
        if (family && family->code == kFrameFamilyCode) {
            frames = family;
            break;
        }
    }
    // Also reached when the families have not arrived yet, as an empty list has no match. No
    // editor is made in that case.
    if (!frames) {
        Util::showAlert(this, localizedFormat(QStringLiteral("InvalidFamilyCode"), kFrameFamilyCode), Util::kAppTitle);
        return;
    }
    ViewController* editor = catalogue::instantiate(this, QStringLiteral("frameProductTableViewController"));
    if (!editor)
        return;
    // The editor's own new frame, when it has one, gets the family.
    auto frame = editor->property("productFrame").value<std::shared_ptr<CustomProduct>>();
    // value() gives a null pointer when the property is absent or holds another type, so a new
    // record is made for the editor.
    if (!frame)
        frame = std::make_shared<CustomProduct>();
    frame->productFamilyId = frames->productFamilyId;
    frame->productFamilyName = frames->name.value_or(QString());
    // Set again even when the frame came from the editor, since the record may have been made just
    // above and the editor would not know of it otherwise.
    editor->setProperty("productFrame", QVariant::fromValue(frame));
    editor->setTitle(frames->name.value_or(QString()));
    catalogue::push(this, editor);
}

void ProductFamilyViewController::openProductEditor()
{
    ViewController* editor = catalogue::instantiate(this, QStringLiteral("editProductTabBarViewController"));
    if (!editor)
        return;
    // Unlike a frame, this product starts with no family set here.
    editor->setProperty("product", QVariant::fromValue(std::make_shared<CustomProduct>()));
    catalogue::push(this, editor);
}
