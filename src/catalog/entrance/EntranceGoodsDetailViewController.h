#pragma once
#include "catalog/containers/StockTable.h"
#include "catalog/entrance/EntranceGoodsDetailCell.h"

#include "platform/ViewController.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <memory>

class EntranceGoods;
class EntranceGoodsDetails;
class QLabel;
class QPushButton;
struct WriteOutcome;

// One goods entrance: its rows with the quantity each declares and the quantity counted, and
// the totals (document, revealed, difference, with their values). In editing mode rows are
// counted with the stepper or by typing, and deleted; leaving editing mode posts every row.
// Leaving the screen while editing ends the typing (its count is reported) and then leaves
// editing mode, which posts the counts. A certified entrance is read-only.
//
// The post goes by the write road (EntranceWrites): once at a time, Edit not offered while it
// is out. A post not kept (refused, or no answer) is told and puts the screen back in editing
// with its counts; one that fails after the screen left is told by a notice.
//
// Made by identifier ("Main", "entranceGoodsDetailViewController"); the list sets
// entranceGoods. Every appearance reloads the entrance with its rows.
class EntranceGoodsDetailViewController : public ViewController, public EntranceGoodsDetailCellDelegate
{
    Q_OBJECT
public:
    explicit EntranceGoodsDetailViewController(QWidget* parent = nullptr);
    ~EntranceGoodsDetailViewController() override;

    // ---- Outlets and state ----------------------------------------------------------------
    std::shared_ptr<EntranceGoods> entranceGoods;
    QPointer<StockTable> tableView;
    QPointer<QWidget> headerView;
    QPointer<QLabel> lfSupplierCaption;
    QPointer<QLabel> lfSupplierName;
    QPointer<QLabel> lfDocQtyCaption;
    QPointer<QLabel> lfDocQty;
    QPointer<QLabel> lfRevQtyCaption;
    QPointer<QLabel> lfRevQty;
    QPointer<QLabel> lfDifQtyCaption;
    QPointer<QLabel> lfDifQty;
    QPointer<QLabel> lfDocQtyPrice;
    QPointer<QLabel> lfRevQtyPrice;
    QPointer<QLabel> lfDifQtyPrice;
    QPointer<QLabel> lfEntranceGoodsStatusCaption;
    QPointer<QLabel> lfEntranceGoodsStatus;
    QPointer<QPushButton> btCertify;

    // ---- Actions --------------------------------------------------------------------------
    void btCertify_Click();
    bool canEditRow(int row) const;
    void commitEditingStyle(StockTable::EditingStyle style, int row);
    void setEditing(bool editing, bool animated) override;
    void keyboardDidShowWithNotification(const QRect& endFrame);
    void keyboardWillHideWithNotification(const QRect& endFrame);

    // ---- Delegate -------------------------------------------------------------------------
    void countedQuantityStepperChanged(EntranceGoodsDetailCell* cell, qint64 value) override;
    void countedQuantityTyped(EntranceGoodsDetailCell* cell, qint64 value) override;
    void countedQuantityEditingBegan(EntranceGoodsDetailCell* cell) override;

    // ---- Operations -----------------------------------------------------------------------
    void showCaptions();
    void showListHeader();
    void updateNavigationButtons();
    void showEntranceStatus();
    void showEntranceTitle();
    void refreshTotals();
    bool isCertified() const;
    // The rows neither deleted nor detached, in their order: table position n shows the n-th.
    QList<std::shared_ptr<EntranceGoodsDetails>> visibleRows() const;
    EntranceGoodsDetailCell* cellForRow(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void postCounts();
    void postAnswered(const WriteOutcome& outcome);
    void updateEditButton();
    void reloadData();
    void endTextEditing();
    // The visible row that `cell` shows; null when the cell is no longer in the table.
    std::shared_ptr<EntranceGoodsDetails> rowOf(EntranceGoodsDetailCell* cell, int* position = nullptr) const;

    QMetaObject::Connection keyboardShown_;
    QMetaObject::Connection keyboardHidden_;
};
