#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QItemSelection;

// An item that the check-box picker offers: the picker sets its check mark and its external code.
class IItem
{
public:
    virtual ~IItem() = default;
    virtual std::optional<qint64> itemId() const = 0;
    virtual QString itemCode() const = 0;
    virtual QString itemName() const = 0;
    virtual QString externalCode() const = 0;
    virtual void setExternalCode(const QString& code) = 0;
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool checked) = 0;
};
using ItemList = QList<std::shared_ptr<IItem>>;

// Receives the checked items when the picker's check-mark button closes it.
class CustomCheckBoxViewControllerDelegate
{
public:
    virtual ~CustomCheckBoxViewControllerDelegate() = default;
    virtual void checkBoxItemsSelected(const ItemList& items) = 0;
};

// A row of the picker: the check mark and name, and the code field of a checked item.
class CustomCheckBoxCell : public QWidget
{
    Q_OBJECT
public:
    explicit CustomCheckBoxCell(QWidget* parent = nullptr);

    QLabel* lfTitle() const { return title_; }
    QLineEdit* tfCode() const { return code_; }

Q_SIGNALS:
    // The code field finished editing (return, focus lost, or the picker's apply).
    void externalCodeEdited(CustomCheckBoxCell* cell);

private:
    QLabel* title_;
    QLineEdit* code_;
};

// A full-screen, searchable multi-select list. Each row shows "■ name" or "□ name"; a checked row
// also shows a field for the item's external code. The picker works on the items it is given
// (checking and typing change them at once); the check-mark button hands the checked ones back,
// in the order given, through itemsSelected(); the cancel button closes without a word.
//   auto* picker = new CustomCheckBoxViewController(freshCopies);
//   picker->setTitle(localized("Clusters"));
//   connect(picker, &CustomCheckBoxViewController::itemsSelected, this, &CustomerEditor::clustersChosen);
//   present(new NavigationController(picker), true);
class CustomCheckBoxViewController : public ViewController
{
    Q_OBJECT
public:
    static inline const QString kChecked = QStringLiteral("\u25A0");
    static inline const QString kUnchecked = QStringLiteral("\u25A1");

    explicit CustomCheckBoxViewController(ItemList items = {}, QWidget* parent = nullptr);

    // Not owned: the presenting screen, which outlives the picker.
    CustomCheckBoxViewControllerDelegate* delegate = nullptr;

    ItemList items() const { return items_; }
    // Set before the screen loads.
    void setItems(const ItemList& items) { items_ = items; }
    ItemList filteredItems() const { return filtered_; }

    QLineEdit* searchBar() const { return search_; }
    // Shown while the search bar is being edited; empties the search and lists every item.
    QPushButton* searchCancelButton() const { return searchCancel_; }
    QListWidget* tableView() const { return table_; }
    // The cell of a listed row, or null.
    CustomCheckBoxCell* cellAt(int row) const;

    // The bar buttons' work.
    void dismissView();
    void applyFilters();
    // Lists the items whose name contains `text` (letter case counts); all for an empty text.
    void filterDataSourceWithSearchText(const QString& text);
    void cancelSearch();

Q_SIGNALS:
    void itemsSelected(const ItemList& items);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadData();
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void showChecked(int row, bool checked);
    void externalCodeEdited(CustomCheckBoxCell* cell);

    ItemList items_;
    ItemList filtered_;
    QLineEdit* search_;
    QPushButton* searchCancel_;
    QListWidget* table_;
    bool reloading_ = false;
    bool filterPending_ = false;
    QString pendingSearch_;
};

class ContactClusters;

// A customer cluster offered by the picker: the check mark and the external code are the
// record's own picker fields, so the record the editor handed over carries the choice.
class ContactClustersItem : public IItem
{
public:
    explicit ContactClustersItem(std::shared_ptr<ContactClusters> cluster);

    const std::shared_ptr<ContactClusters>& cluster() const { return cluster_; }

    std::optional<qint64> itemId() const override;
    QString itemCode() const override;
    QString itemName() const override;
    QString externalCode() const override;
    void setExternalCode(const QString& code) override;
    bool isChecked() const override;
    void setChecked(bool checked) override;

private:
    std::shared_ptr<ContactClusters> cluster_;
};
