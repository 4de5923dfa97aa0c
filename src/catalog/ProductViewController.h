#pragma once
#include "catalog/ProductFilterDelegates.h"

#include "platform/GestureRecognizer.h"
#include "platform/ViewController.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CustomProduct;
class LongPressGestureRecognizer;
class ProductCustomCell;
class ProductsView;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class SearchBar;
class ShoppingCartItem;

// The catalogue's products that match what the opener chose (families, subfamilies, family
// codes, a criteria text, a search text), a hundred at a time, the next hundred loaded when the
// last row shows. Above the list: the number of matching products, the sort order and the
// number of filters in force. A product opens its detail already priced for sale; a store that
// edits products opens one in the product editor with the row's Edit action or a long press.
//
// The list comes from the back office's faceted search, through the shared state's one request
// (rewritten before every load) and its kept reply, which the opener empties before the push
// and the filter screens read and mark.
//
// Made by identifier ("Main", "productViewController"); each opener sets the title and, by
// property, what it uses of:
//   filterString            QString, the search text (none: an invalid QVariant)
//   selectedFamilyIds       QList<qint64>
//   selectedFamilyCodes     QStringList
//   selectedSubfamilyIds    QList<qint64>
//   selectedSubfamilyCodes  QStringList
//   criteriaXPO             QString, the opener's extra criterion, sent as given
//   delegate                QObject*, the product listener, handed to the product detail
class ProductViewController : public ViewController,
                              public ProductFiltersViewControllerDelegate,
                              public GestureRecognizerDelegate
{
    Q_OBJECT
    Q_PROPERTY(QVariant filterString READ filterStringValue WRITE setFilterStringValue)
    Q_PROPERTY(QList<qint64> selectedFamilyIds MEMBER selectedFamilyIds)
    Q_PROPERTY(QStringList selectedFamilyCodes MEMBER selectedFamilyCodes)
    Q_PROPERTY(QList<qint64> selectedSubfamilyIds MEMBER selectedSubfamilyIds)
    Q_PROPERTY(QStringList selectedSubfamilyCodes MEMBER selectedSubfamilyCodes)
    Q_PROPERTY(QString criteriaXPO MEMBER criteriaXPO)
    Q_PROPERTY(QObject* delegate READ delegate WRITE setDelegate)
public:
    static constexpr int kPageSize = 100;
    static constexpr int kMinimumSearchLength = 3;
    static constexpr int kRowHeight = 72;
    static constexpr double kLongPressSeconds = 1.0;
    // The orders the sort sheet offers.
    static inline const QString kBestsellers = QStringLiteral("SoldQuantity desc");
    static inline const QString kNewest = QStringLiteral("CreateTime desc");
    static inline const QString kPriceAscending = QStringLiteral("Price asc");
    static inline const QString kPriceDescending = QStringLiteral("Price desc");

    explicit ProductViewController(QWidget* parent = nullptr);
    ~ProductViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QListWidget> tableView;
    QPointer<SearchBar> searchBar;
    QPointer<QPushButton> btSortButton;
    QPointer<QPushButton> btFilterProducts;
    QPointer<QLabel> lfFilter;
    QPointer<QLabel> lfSort;
    QPointer<QLabel> lfNumberOfProducts;
    QPointer<QWidget> svProductEvents;
    QPointer<QFrame> viewFilter;
    QPointer<QFrame> viewSort;
    QPointer<QFrame> viewCount;

    // ---- State ------------------------------------------------------------------------------
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* listener) { delegate_ = listener; }
    bool lastRequestReturnData = true;
    bool searchActive = false;
    int totalFiltersCount = 0;
    // The search text of the list shown: set by the opener, by typing, and by the searches.
    std::optional<QString> filterString;
    QString sortTypeString;
    FilterList availableFilters;
    FilterList availableDetailFilters;
    QList<qint64> selectedFamilyIds;
    QStringList selectedFamilyCodes;
    QList<qint64> selectedSubfamilyIds;
    QStringList selectedSubfamilyCodes;
    QList<qint64> selectedProducerIds;
    QList<qint64> selectedProducerLineIds;
    QList<qint64> selectedFeatureIds;
    QList<qint64> selectedFeatureValueIds;
    QString criteriaXPO;

    // ---- Actions ----------------------------------------------------------------------------
    void btSortProducts_Click();
    void btFilterProducts_Click();
    void didSelectRow(int row);
    void searchBarTextDidChange(const QString& text);
    void searchBarTextDidBeginEditing();
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    void filtersApplied(const FilterList& filters) override;
    void longPress(GestureRecognizer* recognizer);

    // A row action of the table: its title, its colour and what it does.
    struct RowAction
    {
        QString title;
        QColor background;
        std::function<void()> handler;
    };
    // tableView:canEditRowAtIndexPath: and tableView:editActionsForRowAtIndexPath:.
    bool canEditRow(int row) const;
    QList<RowAction> editActionsForRow(int row);

    // ---- Operations -------------------------------------------------------------------------
    void loadProducts(int top, int skip, const std::optional<QString>& filter, bool shouldLoadFilters);
    void productsLoaded(std::optional<bool> result, bool nextPage = false);
    void resetSort();
    void updateFilterLabel();
    void showProductCount();
    void applySort(const QString& labelKey, const QString& order);
    void showSelectedProduct(std::optional<bool> result);
    void editProduct(int row);
    void openProductEditor(const std::shared_ptr<CustomProduct>& product);
    void decorateInfoViews();

    // The cell of a row as it is filled when the row shows; null for a row not filled yet.
    ProductCustomCell* cellForRow(int row) const;
    // Fills the rows that show now (and so asks for the next page at the last row).
    void fillVisibleRows();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant filterStringValue() const;
    void setFilterStringValue(const QVariant& value);
    void reloadData();
    // A next page come below the rows shown: only its rows are added, the others keep their cells.
    // False (nothing done) when the rows shown are no longer the reply's first ones.
    bool appendRows();
    // tableView:cellForRowAtIndexPath:, with the next page it may ask for.
    void fillRow(int row);
    QFrame* infoBox(const QString& name, QWidget* content);

    QPointer<QObject> delegate_;
    QPointer<LongPressGestureRecognizer> longPressRecognizer_;
    // The search text of the first page of the list shown: what its next pages ask for.
    std::optional<QString> listedFilter_;
    bool pageLoading_ = false;
    // The products the rows show, in order.
    QList<const ProductsView*> rowsShown_;
};
