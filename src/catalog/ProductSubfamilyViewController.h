#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <memory>
#include <optional>

class ProductSubfamily;
class QListWidget;
class SearchBar;

// The subfamilies of one product family. A subfamily opens the product list on the products of
// the family and subfamily; a search text of three characters or more opens it on the family's
// products that match the text. The list is the shared state's cached subfamily list, of which
// only the entries of this screen's family are shown: the cache is shared with every other
// screen, and may still hold another family's after a failed request.
//
// Made by identifier ("Main", "productViewSubfamilyUserControl") by the families screen, which
// sets the title and, by property:
//   productFamilyId  the family's id (a whole number; none: the screen lists nothing)
//   delegate         QObject*, the product listener, handed on to the product list
class ProductSubfamilyViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QVariant productFamilyId READ productFamilyIdValue WRITE setProductFamilyIdValue)
    Q_PROPERTY(QObject* delegate READ delegate WRITE setDelegate)
public:
    static constexpr int kRowHeight = 56;
    static constexpr int kMinimumSearchLength = 3;

    explicit ProductSubfamilyViewController(QWidget* parent = nullptr);

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QListWidget> tableView;
    QPointer<SearchBar> searchBar;

    // ---- State ------------------------------------------------------------------------------
    std::optional<qint64> productFamilyId;
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* listener) { delegate_ = listener; }

    // ---- Actions ----------------------------------------------------------------------------
    void didSelectRow(int row);
    void searchBarTextDidBeginEditing();
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();

    // The subfamilies shown, in the table's order.
    QList<std::shared_ptr<ProductSubfamily>> shownSubfamilies() const { return rows_; }
    QStringList rowTitles() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The scope buttons' titles; the scope chosen does not change the search.
    virtual void localizeScopeButtons();
    // The search button's work.
    virtual void startSearch();
    // The product list for a search text.
    virtual void openProductList(const QString& text);

private:
    QVariant productFamilyIdValue() const;
    void setProductFamilyIdValue(const QVariant& value);
    void reloadData();

    QPointer<QObject> delegate_;
    QList<std::shared_ptr<ProductSubfamily>> rows_;
};
