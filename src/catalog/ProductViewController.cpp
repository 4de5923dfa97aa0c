/*
 * Shows the catalogue products matching the opener's choice as a paged list, with a filter box, a
 * sort box and a count above it. A load copies the controller's selection fields into the request
 * held by StateController; the callback comes to productsLoaded, which refreshes the labels and
 * then appends or rebuilds rows from the shared reply. Rows start as empty items of fixed height
 * and get their cell when they come into view, and filling the last one asks for the next page.
 * Sorting, filtering and searching start again at skip 0. Callbacks hold a QPointer to the
 * controller, because it may be gone when a reply comes.
 */
#include "catalog/ProductViewController.h"

#include "catalog/CatalogImages.h"
#include "catalog/CatalogueNavigation.h"
#include "catalog/ProductFiltersViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/SearchBar.h"
#include "platform/Storyboard.h"
#include "records/DeviceSettings.h"
#include "records/ProductEditorRecords.h"
#include "records/ProductRecords.h"
#include "records/ProductSearchRecords.h"
#include "sale/CartImages.h"
#include "ui/ListCells.h"
#include "ui/ScreenHelpers.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The count label blinks half a second after it changes, for a second.
constexpr int kCountBlinkDelayMs = 500;
constexpr int kCountBlinkMs = 1000;

// The products of the shared reply, in its order.
QList<std::shared_ptr<ProductsView>> listedProducts()
{
    // The local shared pointer keeps the reply alive while its list is copied, even if the shared
    // state is given another one. Without a reply the list is empty, so callers need no null
    // check.
    const auto reply = StateController::shared().productsFilterResponse;
    return reply ? reply->productsView : QList<std::shared_ptr<ProductsView>>();
}

// Null when there is no reply or the row lies outside it, including the -1 that an invalid model
// index gives. Callers rely on this as their range check, since the table and the shared reply can
// differ in length for a while.
std::shared_ptr<ProductsView> listedProduct(int row)
{
    const auto reply = StateController::shared().productsFilterResponse;
    if (!reply || row < 0 || row >= reply->productsView.size())
        return nullptr;
    return reply->productsView.at(row);
}
}

ProductViewController::ProductViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("productViewController"));
}

ProductViewController::~ProductViewController() = default;

// No text becomes an invalid QVariant, so a reader of the property can tell "no search" from an
// empty search text.
QVariant ProductViewController::filterStringValue() const
{
    return filterString ? QVariant(*filterString) : QVariant();
}

void ProductViewController::setFilterStringValue(const QVariant& value)
{
    // An invalid or null variant removes the search text. A valid empty string is kept as a text,
    // so the two cases reach the request as different values.
    if (value.isValid() && !value.isNull())
        filterString = value.toString();
    else
        filterString.reset();
}

// Needs svProductEvents to exist already, as it is the parent of the box. The layout takes the
// content over as a child of the box, and the object name is what decorateInfoViews later puts in
// its style selector.
QFrame* ProductViewController::infoBox(const QString& name, QWidget* content)
{
    auto* box = new QFrame(svProductEvents);
    box->setObjectName(name);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 4, 12, 4);
    layout->setSpacing(6);
    layout->addWidget(content);
    return box;
}

void ProductViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    searchBar = new SearchBar(this);
    svProductEvents = new QWidget(this);
    svProductEvents->setObjectName(QStringLiteral("svProductEvents"));

    btFilterProducts = new QPushButton(catalogimages::filter(), QString(), svProductEvents);
    btFilterProducts->setObjectName(QStringLiteral("btFilterProducts"));
    lfFilter = new QLabel(svProductEvents);
    lfFilter->setObjectName(QStringLiteral("lfFilter"));
    btSortButton = new QPushButton(catalogimages::sort(), QString(), svProductEvents);
    btSortButton->setObjectName(QStringLiteral("btSortButton"));
    lfSort = new QLabel(svProductEvents);
    lfSort->setObjectName(QStringLiteral("lfSort"));
    lfNumberOfProducts = new QLabel(svProductEvents);
    lfNumberOfProducts->setObjectName(QStringLiteral("lfNumberOfProducts"));
    for (QPushButton* button : {btFilterProducts.data(), btSortButton.data()}) {
        button->setIconSize(QSize(28, 28));
        button->setFixedSize(48, 44);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; padding: 0; }"));
    }
    for (QLabel* label : {lfFilter.data(), lfSort.data(), lfNumberOfProducts.data()}) {
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("font-size: 17px;"));
    }
    // Made without a parent: infoBox gives it one below. The button and label, first children of
    // svProductEvents, move into it when its row layout takes them.
    auto* filterContent = new QWidget;
    auto* filterRow = new QHBoxLayout(filterContent);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->addWidget(btFilterProducts);
    filterRow->addWidget(lfFilter, 1);
    auto* sortContent = new QWidget;
    auto* sortRow = new QHBoxLayout(sortContent);
    sortRow->setContentsMargins(0, 0, 0, 0);
    sortRow->addWidget(btSortButton);
    sortRow->addWidget(lfSort, 1);
    viewFilter = infoBox(QStringLiteral("viewFilter"), filterContent);
    viewSort = infoBox(QStringLiteral("viewSort"), sortContent);
    viewCount = infoBox(QStringLiteral("viewCount"), lfNumberOfProducts);
    lfNumberOfProducts->setAlignment(Qt::AlignCenter);
    auto* boxes = new QHBoxLayout(svProductEvents);
    boxes->setContentsMargins(12, 8, 12, 8);
    boxes->setSpacing(12);
    boxes->addWidget(viewFilter, 1);
    boxes->addWidget(viewSort, 1);
    boxes->addWidget(viewCount, 1);

    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The event filter sits on the viewport, not on the list, because the size of the viewport
    // decides which rows are in view.
    tableView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar);
    layout->addWidget(svProductEvents);
    layout->addWidget(tableView, 1);

    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });
    // Scrolling uncovers rows that have no cell yet, so each change of the scroll value looks for
    // rows to fill.
    connect(tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, &ProductViewController::fillVisibleRows);
    connect(tableView, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = tableView->indexAt(at).row();
        const QList<RowAction> actions = editActionsForRow(row);
        // A press below the last row gives row -1, for which there are no actions, and a store
        // that doesn't edit products has none for any row. No empty sheet is put up in either
        // case, and item(row) below is reached only with a real row.
        if (actions.isEmpty())
            return;
        auto* sheet = new AlertController(QString(), QString(), AlertController::Style::ActionSheet);
        for (const RowAction& action : actions)
            sheet->addAction(action.title, AlertAction::Style::Default, action.handler);
        sheet->setSourceWidget(tableView->viewport(), tableView->visualItemRect(tableView->item(row)));
        present(sheet, true);
    });
    connect(btSortButton, &QPushButton::clicked, this, &ProductViewController::btSortProducts_Click);
    connect(btFilterProducts, &QPushButton::clicked, this, &ProductViewController::btFilterProducts_Click);
    connect(searchBar, &SearchBar::textDidChange, this, &ProductViewController::searchBarTextDidChange);
    connect(searchBar, &SearchBar::textDidBeginEditing, this, &ProductViewController::searchBarTextDidBeginEditing);
    connect(searchBar, &SearchBar::searchButtonClicked, this, &ProductViewController::searchBarSearchButtonClicked);
    connect(searchBar, &SearchBar::cancelButtonClicked, this, &ProductViewController::searchBarCancelButtonClicked);

    if (!title().isEmpty())
        searchBar->setPlaceholder(localized(QStringLiteral("Search")) + QLatin1Char(' ') + title());
    if (filterString && !filterString->isEmpty())
        searchBar->setText(*filterString);
    // Must come before loadProducts, which copies sortTypeString into the request. It sets the
    // order and its label but loads nothing itself.
    resetSort();
    decorateInfoViews();
    loadProducts(kPageSize, 0, filterString, true);
    // The setting is read once here for the long press. editProduct asks it again, so a recognizer
    // attached earlier doesn't open the editor after editing is turned off.
    if (catalogue::isEditingProductsEnabled()) {
        longPressRecognizer_ = new LongPressGestureRecognizer([this](GestureRecognizer* recognizer) { longPress(recognizer); });
        longPressRecognizer_->setMinimumPressDuration(kLongPressSeconds);
        longPressRecognizer_->setDelegate(this);
        longPressRecognizer_->attachTo(tableView->viewport());
    }
}

// The rows are rebuilt from the shared reply each time the screen appears, for instance on coming
// back from a product. The count is written directly and not through showProductCount, so it
// doesn't blink here.
void ProductViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    reloadData();
    const auto reply = StateController::shared().productsFilterResponse;
    lfNumberOfProducts->setText(localized(QStringLiteral("Products")) + QStringLiteral(": ")
                                + QString::number(reply ? reply->productsCount : 0));
}

// A resize or a first show can uncover rows without any scrolling. The zero timer puts the filling
// off until the event has been handled, so that the list can take its new size before rows are
// measured. The event itself is passed on as usual.
bool ProductViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Rows fill as they come into view, as the table's cells are asked for.
    if (tableView && watched == tableView->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, &ProductViewController::fillVisibleRows);
    return ViewController::eventFilter(watched, event);
}

void ProductViewController::decorateInfoViews()
{
    // The selector names the one box by its object name. QLabel derives from QFrame, so a plain
    // QFrame rule would also draw the border around the labels inside the box.
    for (QFrame* box : {viewFilter.data(), viewSort.data(), viewCount.data()}) {
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid rgb(242, 242, 247);"
                                          " border-radius: 10px; }")
                               .arg(box->objectName()));
    }
}

// ---- Loading --------------------------------------------------------------------------------

void ProductViewController::loadProducts(int top, int skip, const std::optional<QString>& filter, bool shouldLoadFilters)
{
    StateController& state = StateController::shared();
    if (!state.productsFilterRequest)
        state.productsFilterRequest = std::make_shared<ProductsFilterRequest>();
    // The one request object is rewritten in place, so a field left out here would keep the value
    // of an earlier load. A new selection field of the controller has to be copied here too.
    ProductsFilterRequest& request = *state.productsFilterRequest;
    request.unreadableSetting.clear();
    // A store id that can't be had is sent as 0, and the load still goes ahead.
    request.storeId = DeviceSettings::storeId(request.unreadableSetting).value_or(0);
    request.top = top;
    request.skip = skip;
    request.filterString = filter;
    request.orderBy = sortTypeString;
    request.selectedFamilyIds = selectedFamilyIds;
    request.selectedFamilyCodes = selectedFamilyCodes;
    request.selectedSubfamilyIds = selectedSubfamilyIds;
    request.selectedSubfamilyCodes = selectedSubfamilyCodes;
    request.criteriaXPO = criteriaXPO;
    request.selectedProducerIds = selectedProducerIds;
    request.selectedProducerLineIds = selectedProducerLineIds;
    request.selectedFeatureIds = selectedFeatureIds;
    request.selectedFeatureValueIds = selectedFeatureValueIds;
    request.shouldLoadFilters = shouldLoadFilters;
    // Set before the call starts, so that rows filled while the page is on its way don't ask for
    // another one. productsLoaded clears it.
    pageLoading_ = true;
    QPointer<ProductViewController> self(this);
    // The filter and skip are captured by value, because the bar's text may change before the
    // reply. Testing the optional asks whether an answer came, not whether it was true: a first
    // page answered with false still sets listedFilter_.
    state.loadFilteredProducts(state.productsFilterRequest, [self, skip, filter](std::optional<bool> result) {
        if (!self)
            return;
        // A first page that came starts the list its next pages continue.
        if (result && skip == 0)
            self->listedFilter_ = filter;
        self->productsLoaded(result, skip > 0);
    });
}

// Takes three outcomes: no value means the request failed and the rows stay as they are, false
// means the reply brought no products, and true means there may be more pages.
void ProductViewController::productsLoaded(std::optional<bool> result, bool nextPage)
{
    // Cleared before the rows are touched. Adding rows fills the visible ones at once, and if the
    // last row is among them fillRow must be free to ask for the next page.
    pageLoading_ = false;
    if (!result) {
        NetworkController::showNoConnectionAlert(this);
        return;
    }
    // Stored before the rows are rebuilt for the same reason: fillRow reads it to decide whether
    // paging goes on. After a false no further page is asked for until another load answers true.
    lastRequestReturnData = *result;
    showProductCount();
    updateFilterLabel();
    // appendRows is tried only for a next page. When it finds that the rows no longer match the
    // reply it changes nothing, and the whole list is rebuilt instead.
    if (!nextPage || !appendRows())
        reloadData();
}

// Shows the reply's productsCount, not the number of rows loaded so far, and 0 when there is no
// reply.
void ProductViewController::showProductCount()
{
    const auto reply = StateController::shared().productsFilterResponse;
    lfNumberOfProducts->setText(localized(QStringLiteral("Products")) + QStringLiteral(": ")
                                + QString::number(reply ? reply->productsCount : 0));
    QPointer<QLabel> label(lfNumberOfProducts);
    // The count blinks from its own black to red, never fading out: it is read while it blinks,
    // after every page, and from nothing its first second is near-white on the white box.
    QTimer::singleShot(kCountBlinkDelayMs, lfNumberOfProducts, [label] {
        // The label is the timer's context, so the timer doesn't fire once the label is destroyed.
        // The colour is put back when the animation finishes, and nothing is connected if no
        // animation was made.
        if (QAbstractAnimation* blink = Util::blinkLabelBetween(label, Qt::black, Qt::red, kCountBlinkMs))
            QObject::connect(blink, &QAbstractAnimation::finished, label, [label] { Util::resetLabelColour(label); });
    });
}

void ProductViewController::updateFilterLabel()
{
    // Counts producers and feature values; the producer line and feature id lists are left out.
    // Two producers and one value give "3 Filters", one alone gives "1 Filter", and none gives "0
    // Filters". Call it after any change to the two counted lists.
    totalFiltersCount = int(selectedProducerIds.size() + selectedFeatureValueIds.size());
    lfFilter->setText(QString::number(totalFiltersCount) + QLatin1Char(' ')
                      + localized(totalFiltersCount == 1 ? QStringLiteral("Filter") : QStringLiteral("Filters")));
}

void ProductViewController::resetSort()
{
    updateFilterLabel();
    sortTypeString = kBestsellers;
    lfSort->setText(localized(QStringLiteral("Bestsellers")));
}

// ---- Rows -----------------------------------------------------------------------------------

void ProductViewController::reloadData()
{
    if (!tableView)
        return;
    // A page added below keeps the rows in view where they were.
    const int offset = tableView->verticalScrollBar()->value();
    // Clearing takes the cells away with their items, so all visible rows are filled anew at the
    // end.
    tableView->clear();
    const qsizetype count = listedProducts().size();
    for (qsizetype row = 0; row < count; ++row) {
        auto* item = new QListWidgetItem(tableView);
        // The fixed height gives the list its full length before any cell exists: 100 rows of 72
        // make 7200 pixels to scroll through.
        item->setSizeHint(QSize(0, kRowHeight));
    }
    // The layout has to run before the offset is restored. Until then the scroll bar's range is
    // not yet that of the new rows, and the old value would be cut down to it.
    tableView->doItemsLayout();
    tableView->verticalScrollBar()->setValue(offset);
    // The stored pointers serve only for comparison in appendRows and are not dereferenced, so
    // they don't need to keep the products alive.
    rowsShown_.clear();
    for (const auto& product : listedProducts())
        rowsShown_.append(product.get());
    // Called outright because the scroll bar signals only a changed value: with the offset at 0
    // before and after, nothing else would fill the rows here.
    fillVisibleRows();
}

bool ProductViewController::appendRows()
{
    // The table must still have one item per remembered product; otherwise the comparison below
    // would say nothing about what is on screen.
    if (!tableView || tableView->count() != rowsShown_.size())
        return false;
    const QList<std::shared_ptr<ProductsView>> products = listedProducts();
    if (products.size() < rowsShown_.size())
        return false;
    // Compares the product objects themselves, not their ids: the reply must still begin with the
    // very objects shown. A replaced or reordered reply fails here before any row is added.
    for (qsizetype row = 0; row < rowsShown_.size(); ++row) {
        if (products.at(row).get() != rowsShown_.at(row))
            return false;
    }
    // The new rows in one insertion: the view places every cell shown again after each one,
    // and the rows above keep theirs.
    const int first = tableView->count();
    // With 100 rows shown and 200 products in the reply, 100 rows are added, numbered 100 to 199.
    // When the reply has grown by nothing, none are added and the result is still true.
    const int added = int(products.size() - rowsShown_.size());
    tableView->addItems(QStringList(added, QString()));
    for (int row = first; row < first + added; ++row) {
        tableView->item(row)->setSizeHint(QSize(0, kRowHeight));
        rowsShown_.append(products.at(row).get());
    }
    tableView->doItemsLayout();
    fillVisibleRows();
    return true;
}

void ProductViewController::fillVisibleRows()
{
    if (!tableView || tableView->count() == 0)
        return;
    // Both this rectangle and visualItemRect are in viewport coordinates, so they can be compared
    // without the scroll offset.
    const QRect shown = tableView->viewport()->rect();
    // From the row at the top of the view: the rows above it are not looked at one by one. The
    // rows are found first and filled after: a cell set in a row lays the whole list out again
    // before the next row's place can be asked.
    QListWidgetItem* top = tableView->itemAt(shown.topLeft());
    // No item at the top left corner means starting from row 0; the loop then skips the rows above
    // the view.
    const int first = top ? tableView->row(top) : 0;
    QList<int> empty;
    for (int row = first; row < tableView->count(); ++row) {
        QListWidgetItem* item = tableView->item(row);
        const QRect area = tableView->visualItemRect(item);
        if (area.bottom() < shown.top())
            continue;
        // Rows lie in order from top to bottom, so the first one below the view ends the search.
        // In a view 600 pixels high scrolled to 1000, rows 13 to 22 are found: row 23 starts at
        // 656, below the last visible pixel.
        if (area.top() > shown.bottom())
            break;
        if (!tableView->itemWidget(item))
            empty.append(row);
    }
    // Each row is checked again before filling, because filling the last row may start a load, and
    // its answer can rebuild the table or give the row a cell.
    for (int row : std::as_const(empty)) {
        if (tableView && row < tableView->count() && !tableView->itemWidget(tableView->item(row)))
            fillRow(row);
    }
}

ProductCustomCell* ProductViewController::cellForRow(int row) const
{
    QListWidgetItem* item = tableView ? tableView->item(row) : nullptr;
    return item ? qobject_cast<ProductCustomCell*>(tableView->itemWidget(item)) : nullptr;
}

void ProductViewController::fillRow(int row)
{
    const std::shared_ptr<ProductsView> product = listedProduct(row);
    if (!product)
        return;
    auto* cell = new ProductCustomCell;
    cell->setObjectName(QStringLiteral("Cell"));
    cell->productTitle()->setText(product->Name);
    cell->productSubtitle()->setText(product->Code);
    // A product without an icon, or with a null image, gets the default product picture.
    const QImage icon = product->ImageIcon && !product->ImageIcon->isNull() ? *product->ImageIcon : cartimages::defaultProduct();
    cell->productImage()->setPixmap(QPixmap::fromImage(icon));
    // The cell and its parts let the mouse through to the viewport. Otherwise they would take the
    // presses that the list's click signal, the context menu and the long press depend on.
    for (QWidget* part : {static_cast<QWidget*>(cell), static_cast<QWidget*>(cell->productImage()),
                          static_cast<QWidget*>(cell->productTitle()), static_cast<QWidget*>(cell->productSubtitle())})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // From here the list owns the cell and deletes it with the row.
    tableView->setItemWidget(tableView->item(row), cell);

    // The last row asks for the next page while the pages bring products.
    const int loaded = tableView->count();
    // With 100 rows, filling row 99 asks for products from skip 100. A first page of 40 is shorter
    // than a page, so nothing more is asked. The next page uses listedFilter_ and not
    // filterString, which typing changes: otherwise one list could mix the results of two
    // searches.
    if (row == loaded - 1 && loaded >= kPageSize && lastRequestReturnData && !pageLoading_)
        loadProducts(kPageSize, loaded, listedFilter_, false);
}

void ProductViewController::didSelectRow(int row)
{
    const std::shared_ptr<ProductsView> product = listedProduct(row);
    if (!product)
        return;
    // An empty barcode is no barcode: the product's default style.
    const std::optional<QString> barcode = product->Barcode && !product->Barcode->isEmpty() ? product->Barcode : std::nullopt;
    QPointer<ProductViewController> self(this);
    // The answer carries only success or failure; the style found is read from the shared state in
    // showSelectedProduct.
    StateController::shared().loadStyleInfoByBarcode(product->ProductId, barcode, [self](std::optional<bool> result) {
        if (self)
            self->showSelectedProduct(result);
    });
}

// No value is shown as a lost connection and false as a missing barcode. A true answer still has
// to pass isFoundProduct before the detail is opened.
void ProductViewController::showSelectedProduct(std::optional<bool> result)
{
    if (!result) {
        NetworkController::showNoConnectionAlert(this);
        return;
    }
    if (!*result) {
        Util::showAlert(this, localized(QStringLiteral("This product does not have a barcode!")), Util::kAppTitle);
        return;
    }
    const std::shared_ptr<WSBarcodeInfo> found = StateController::shared()._barcodeInfo;
    if (!catalogue::isFoundProduct(found)) {
        NetworkController::showNoConnectionAlert(this);
        return;
    }
    QPointer<ProductViewController> self(this);
    catalogue::openPricedProduct(this, found, delegate_, [self] {
        if (self)
            NetworkController::showNoConnectionAlert(self);
    });
}

// ---- Sort and filters -----------------------------------------------------------------------

void ProductViewController::btSortProducts_Click()
{
    auto* sheet = new AlertController(QString(), QString(), AlertController::Style::ActionSheet);
    // Two keys per order: the action is the text in the sheet, the label the text for the narrow
    // sort box, such as "Price ascending" and "Price asc.".
    struct Order
    {
        const char* action;
        const char* label;
        QString order;
    };
    const Order orders[] = {{"Bestsellers", "Bestsellers", kBestsellers},
                            {"Newest", "Newest", kNewest},
                            {"Price ascending", "Price asc.", kPriceAscending},
                            {"Price descending", "Price desc.", kPriceDescending}};
    QPointer<ProductViewController> self(this);
    for (const Order& order : orders) {
        // The handlers run after this method has returned and its array is gone, so each one
        // captures its own copies of the label and the order.
        const QString label = QLatin1String(order.label);
        const QString sortOrder = order.order;
        sheet->addAction(localized(QLatin1String(order.action)), AlertAction::Style::Default, [self, label, sortOrder] {
            if (self)
                self->applySort(label, sortOrder);
        });
    }
    sheet->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    // A popover under the sort box: the desktop is a tablet here.
    sheet->setSourceWidget(viewSort, viewSort->rect());
    present(sheet, true);
}

// Loads from skip 0, since pages fetched under the old order can't be continued under the new one.
// The available filter values don't depend on the order and are not asked for again. Takes the
// untranslated key and localizes it here.
void ProductViewController::applySort(const QString& labelKey, const QString& order)
{
    lfSort->setText(localized(labelKey));
    sortTypeString = order;
    loadProducts(kPageSize, 0, filterString, false);
}

void ProductViewController::btFilterProducts_Click()
{
    auto* filters = Storyboard::instantiate<ProductFiltersViewController>(
        storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName(), QStringLiteral("filterSelectorViewController"));
    if (!filters)
        return;
    // The delegate link brings the choice back through filtersApplied. The detail filters passed
    // along are the ones that call stored last time, so the screen can start from the earlier
    // choice.
    filters->delegate = this;
    filters->availableFilters = availableFilters;
    filters->availableDetailFilters = availableDetailFilters;
    filters->setTitle(localized(QStringLiteral("Filters")));
    auto* navigation = new NavigationController(filters);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    present(navigation, true);
}

// Rebuilds both selections from the marks on the shared reply's producers and feature values; the
// list passed in is only kept for the next opening of the filter screen. Without a reply both
// selections end up empty and the list loads unfiltered by them.
void ProductViewController::filtersApplied(const FilterList& filters)
{
    availableDetailFilters = filters;
    selectedFeatureValueIds.clear();
    selectedProducerIds.clear();
    if (const auto reply = StateController::shared().productsFilterResponse) {
        for (const auto& producer : std::as_const(reply->producersView)) {
            if (!producer)
                continue;
            // Turns the pending mark into the applied one, for unmarked entries too, so that a
            // filter taken off is also cleared.
            producer->setChecked(producer->shouldBeChecked());
            if (producer->shouldBeChecked())
                selectedProducerIds.append(producer->producerId.value_or(0));
        }
        for (const auto& value : std::as_const(reply->featureValuesView)) {
            if (!value)
                continue;
            value->setChecked(value->shouldBeChecked());
            if (value->shouldBeChecked())
                selectedFeatureValueIds.append(value->featureValueId.value_or(0));
        }
    }
    // The search of the list shown, not what the bar holds now.
    loadProducts(kPageSize, 0, filterString, false);
}

// ---- Search ---------------------------------------------------------------------------------

void ProductViewController::searchBarTextDidChange(const QString& text)
{
    // Typing only stores the text and loads nothing; a search starts with the search button.
    filterString = text;
}

void ProductViewController::searchBarTextDidBeginEditing()
{
    searchBar->setShowsCancelButton(true, true);
    searchActive = true;
}

void ProductViewController::searchBarSearchButtonClicked()
{
    // A text under three characters is ignored and the bar stays in editing: "ab" does nothing,
    // "abc" searches.
    const QString text = searchBar->text();
    if (text.size() < kMinimumSearchLength)
        return;
    searchBar->endEditing();
    searchActive = true;
    filterString = text;
    // A new search starts without the filters of the last one: its filter values are new.
    selectedProducerIds.clear();
    selectedFeatureIds.clear();
    selectedFeatureValueIds.clear();
    updateFilterLabel();
    loadProducts(kPageSize, 0, text, true);
}

void ProductViewController::searchBarCancelButtonClicked()
{
    // Both ways out of this method write filterString afterwards, so whatever emptying the bar
    // does to it doesn't last.
    searchBar->setText(QString());
    searchBar->setShowsCancelButton(false, false);
    searchBar->endEditing();
    searchActive = false;
    // Both a family and a subfamily must be chosen for the list to be loaded again; with only one
    // of them, the list on screen is kept.
    if (!selectedFamilyIds.isEmpty() && !selectedSubfamilyIds.isEmpty()) {
        // The whole subfamily again, without a text and without the filters of the search.
        selectedProducerIds.clear();
        selectedFeatureIds.clear();
        selectedFeatureValueIds.clear();
        updateFilterLabel();
        filterString.reset();
        loadProducts(kPageSize, 0, std::nullopt, true);
        return;
    }
    // The list stays, and so does the search it shows.
    filterString = listedFilter_;
}

// ---- Editing --------------------------------------------------------------------------------

bool ProductViewController::canEditRow(int row) const
{
    Q_UNUSED(row);
    // The answer is the same for each row, as it depends on the store's setting alone.
    return catalogue::isEditingProductsEnabled();
}

QList<ProductViewController::RowAction> ProductViewController::editActionsForRow(int row)
{
    if (!canEditRow(row) || !listedProduct(row))
        return {};
    QPointer<ProductViewController> self(this);
    // The handler keeps the row number, and editProduct looks the product up in the shared reply
    // when the action is chosen.
    return {{localized(QStringLiteral("Edit")), QColor(0, 122, 255), [self, row] {
                 if (self)
                     self->editProduct(row);
             }}};
}

void ProductViewController::longPress(GestureRecognizer* recognizer)
{
    // Acts when the press is first recognized and ignores the recognizer's later states, so that
    // one long press opens one editor.
    if (!recognizer || recognizer->state() != GestureRecognizer::State::Began || !tableView)
        return;
    const QModelIndex at = tableView->indexAt(recognizer->locationInView().toPoint());
    if (at.isValid())
        editProduct(at.row());
}

// Reached from the row action and from the long press, so the row and the setting are checked here
// for both. The full record is fetched first, and if none comes the editor is not opened.
void ProductViewController::editProduct(int row)
{
    const std::shared_ptr<ProductsView> product = listedProduct(row);
    if (!product || !catalogue::isEditingProductsEnabled())
        return;
    QPointer<ProductViewController> self(this);
    StateController::shared().getProductInfo(product->ProductId, [self](std::shared_ptr<CustomProduct> record) {
        if (self && record)
            self->openProductEditor(record);
    });
}

void ProductViewController::openProductEditor(const std::shared_ptr<CustomProduct>& product)
{
    ViewController* editor = catalogue::instantiate(this, QStringLiteral("editProductTabBarViewController"));
    if (!editor)
        return;
    // Set before the push, so the editor has its product when it is shown. The variant holds the
    // shared pointer, so the editor works on the same record and not on a copy.
    editor->setProperty("product", QVariant::fromValue(product));
    catalogue::push(this, editor);
}
