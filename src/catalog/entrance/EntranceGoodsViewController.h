#pragma once
#include "catalog/containers/StockTable.h"

#include "platform/ViewController.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class DatePicker;
class EntranceGoods;
class INameable;
class QLabel;
class QLineEdit;
class QPushButton;

// What the goods-entrance list asks the back office for.
class EntranceGoodsFilter
{
public:
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<qint64> supplierId;
    std::optional<bool> isCertified;
};

// One goods entrance of the list: where it comes from, its document, its certification and
// its document and revealed quantities.
class EntranceGoodsCell : public QWidget
{
    Q_OBJECT
public:
    explicit EntranceGoodsCell(QWidget* parent = nullptr);

    QLabel* lfProvenience;
    QLabel* lfDocumentNumber;
    QLabel* lfDocumentDate;
    QLabel* lfEntranceNumber;
    QLabel* lfEntranceDate;
    QLabel* lfDocumentQuantityCaption;
    QLabel* lfDocumentQuantity;
    QLabel* lfRevealedQuantityCaption;
    QLabel* lfRevealedQuantity;
};

// The store's goods entrances for a filter: certified or not (not certified at first), a
// range of days from the date panel and one supplier. A row opens its detail; in editing mode
// an entrance that is not certified leaves the list on screen only (the next load brings it
// back). A failed load removes the editing toggle for the life of the screen.
//
// A main-menu screen ("Main", "entranceGoodsViewController").
class EntranceGoodsViewController : public ViewController
{
    Q_OBJECT
public:
    // The date panel opens on the week before now.
    static constexpr qint64 kDefaultRangeSeconds = 604800;
    static constexpr int kDatePanelHeight = 200;

    explicit EntranceGoodsViewController(QWidget* parent = nullptr);
    ~EntranceGoodsViewController() override;

    // ---- Outlets and state ----------------------------------------------------------------
    QList<std::shared_ptr<EntranceGoods>> entranceGoods;
    std::shared_ptr<EntranceGoodsFilter> filter;
    QPointer<DatePicker> startDate;
    QPointer<DatePicker> endDate;
    QPointer<QLineEdit> fakeTextField;
    QPointer<QWidget> headerView;
    QPointer<StockTable> tableView;
    QPointer<QPushButton> btCertified;
    QPointer<QPushButton> btUncertified;
    QPointer<QPushButton> btDate;
    QPointer<QPushButton> btSupplier;
    QPointer<QLineEdit> tfStatus;
    QPointer<QLineEdit> tfDate;
    QPointer<QLineEdit> tfSupplier;

    // ---- Actions --------------------------------------------------------------------------
    void btCertified_Click();
    void btUncertified_Click();
    void btDate_Click();
    void btSupplier_Click();
    void handleDatePicker(DatePicker* picker);
    void doneButton();
    void cancelButton();
    // The clear button of tfDate and tfSupplier.
    bool textFieldShouldClear(QLineEdit* field);
    void didSelectRow(int row);
    bool canEditRow(int row) const;
    void commitEditingStyle(StockTable::EditingStyle style, int row);
    void setEditing(bool editing, bool animated) override;

    // ---- Operations -----------------------------------------------------------------------
    void resetFilter();
    void reloadList();
    void showDateInput();
    void supplierPicked(const std::shared_ptr<INameable>& item);
    static bool isCertified(const EntranceGoods& entrance);

protected:
    void viewDidLoad() override;

private:
    void reloadData();
    void closeDateInput();
    // The certification filter and its buttons, then the list.
    void showCertified(bool certified);
    void hideField(QLineEdit* field);

    QPointer<QWidget> datePanel_;
};
