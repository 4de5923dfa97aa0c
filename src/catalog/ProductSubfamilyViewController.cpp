/*
 * Lists one family's subfamilies and leads on to the product list, either from a tapped row or
 * from a search text. Each appearance asks StateController to load the family's subfamilies; once
 * that succeeds, reloadData filters the shared list into rows_ and fills the table from it. Table
 * row n is entry n of rows_, and didSelectRow relies on that. Both ways out create the list
 * through the catalogue helpers, set its filters as named properties and then push it. The search
 * text does not filter the rows shown here.
 */
#include "catalog/ProductSubfamilyViewController.h"

#include "catalog/CatalogueNavigation.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/SearchBar.h"
#include "records/CatalogueLookupRecords.h"

#include <QListWidget>
#include <QVBoxLayout>

ProductSubfamilyViewController::ProductSubfamilyViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("productViewSubfamilyUserControl"));
}

QVariant ProductSubfamilyViewController::productFamilyIdValue() const
{
    // An invalid QVariant stands for a missing id, so reading the property tells "none" apart from
    // an id of 0.
    return productFamilyId ? QVariant(*productFamilyId) : QVariant();
}

void ProductSubfamilyViewController::setProductFamilyIdValue(const QVariant& value)
{
    productFamilyId = catalogue::wholeNumberOf(value);
}

void ProductSubfamilyViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    searchBar = new SearchBar(this);
    // The bar of the tablet's storyboard has three scope buttons.
    searchBar->setScopeButtonTitles({QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("DefaultBarcode")});
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar);
    layout->addWidget(tableView, 1);

    // The title is read once here, so it has to be set before the view loads to appear in the
    // placeholder. A title of Drinks gives the localized "Search" followed by " in Drinks".
    if (!title().isEmpty())
        searchBar->setPlaceholder(localized(QStringLiteral("Search")) + QStringLiteral(" in ") + title());
    localizeScopeButtons();

    connect(tableView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });
    connect(searchBar, &SearchBar::textDidBeginEditing, this, &ProductSubfamilyViewController::searchBarTextDidBeginEditing);
    connect(searchBar, &SearchBar::searchButtonClicked, this, &ProductSubfamilyViewController::searchBarSearchButtonClicked);
    connect(searchBar, &SearchBar::cancelButtonClicked, this, &ProductSubfamilyViewController::searchBarCancelButtonClicked);
}

void ProductSubfamilyViewController::localizeScopeButtons()
{
    const QStringList keys{QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("DefaultBarcode")};
    QStringList titles = searchBar->scopeButtonTitles();
    if (titles.isEmpty())
        return;
    // Titles are matched to keys by position, so the two lists must keep the same order; a title
    // beyond the third would stay as it is.
    for (int index = 0; index < titles.size() && index < keys.size(); ++index)
        titles[index] = localized(keys.at(index));
    searchBar->setScopeButtonTitles(titles);
}

void ProductSubfamilyViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!productFamilyId) {
        // Nothing to ask for; whatever the shared list holds belongs to another family.
        reloadData();
        return;
    }
    // The answer may come after the screen has been closed, hence the guarded pointer.
    QPointer<ProductSubfamilyViewController> self(this);
    StateController::shared().loadProductSubfamilies(*productFamilyId, std::nullopt, [self](bool loaded) {
        if (!self)
            return;
        // After a failed load the rows stay as they were and only the alert appears.
        if (loaded)
            self->reloadData();
        else
            NetworkController::showNoConnectionAlert(self);
    });
}

void ProductSubfamilyViewController::reloadData()
{
    // Entries without a family id are kept along with the family's own: for family 7, entries with
    // 7 or no id are listed and one with 9 is not. Null entries are dropped, so rows_ can be
    // dereferenced freely. Without a family id the table ends up empty.
    rows_.clear();
    if (productFamilyId) {
        for (const auto& subfamily : std::as_const(StateController::shared()._productSubfamily)) {
            // Another family's entries never show, whatever the shared list holds.
            if (subfamily && (!subfamily->productFamilyId || *subfamily->productFamilyId == *productFamilyId))
                rows_.append(subfamily);
        }
    }
    // A subfamily without a name still gets a row with empty text; leaving it out would shift the
    // table against rows_.
    QStringList names;
    for (const auto& subfamily : std::as_const(rows_))
        names << subfamily->name.value_or(QString());
    catalogue::showNameRows(tableView, names, kRowHeight);
}

QStringList ProductSubfamilyViewController::rowTitles() const
{
    return catalogue::nameRows(tableView);
}

void ProductSubfamilyViewController::didSelectRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    // The pointer is copied, so the entry stays alive even if rows_ is rebuilt while the list is
    // being opened.
    const std::shared_ptr<ProductSubfamily> subfamily = rows_.at(row);
    // The list is for one family and one subfamily: without both ids there is nothing to open.
    if (!subfamily->productFamilyId || !subfamily->productSubfamilyId)
        return;
    ViewController* list = catalogue::newProductList(this, delegate_);
    if (!list)
        return;
    list->setTitle(subfamily->name.value_or(QString()));
    // The properties are set by name, and Qt does not stop on a name the class does not declare,
    // so the spelling must match the product list's. Each id goes in a list of one.
    list->setProperty("selectedFamilyIds", QVariant::fromValue(QList<qint64>{*subfamily->productFamilyId}));
    list->setProperty("selectedSubfamilyIds", QVariant::fromValue(QList<qint64>{*subfamily->productSubfamilyId}));
    catalogue::push(this, list);
}

void ProductSubfamilyViewController::searchBarTextDidBeginEditing()
{
    searchBar->setShowsCancelButton(true, true);
}

void ProductSubfamilyViewController::searchBarSearchButtonClicked()
{
    startSearch();
}

void ProductSubfamilyViewController::startSearch()
{
    const QString text = searchBar->text();
    // The text is counted as typed, spaces included: "ab" does nothing and leaves the keyboard
    // focus in place, "abc" opens the list.
    if (text.size() < kMinimumSearchLength)
        return;
    searchBar->endEditing();
    openProductList(text);
}

void ProductSubfamilyViewController::openProductList(const QString& text)
{
    ViewController* list = catalogue::newProductList(this, delegate_);
    if (!list)
        return;
    // The family is optional here, unlike in didSelectRow: without it the list opens with the
    // search text alone.
    if (productFamilyId)
        list->setProperty("selectedFamilyIds", QVariant::fromValue(QList<qint64>{*productFamilyId}));
    list->setProperty("filterString", text);
    catalogue::push(this, list);
}

void ProductSubfamilyViewController::searchBarCancelButtonClicked()
{
    // Only the search bar is reset; the rows need no reload because a search never changed them.
    searchBar->setText(QString());
    searchBar->setShowsCancelButton(false, false);
    searchBar->endEditing();
}
