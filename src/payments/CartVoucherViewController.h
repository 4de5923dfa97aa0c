#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <memory>

class RemovableRowsTable;
class VoucherInfo;

// The vouchers applied to the sale being built, one row each, any of which can be removed. It
// works straight on the shared state's current cart (nothing to set): removing the last voucher
// lets promotions apply to every row again. It does not reprice the cart.
//
// Made by identifier ("Main", "cartVoucherViewController"); the cart pushes it while its cart
// holds at least one applied voucher.
class CartVoucherViewController : public ViewController
{
    Q_OBJECT
public:
    explicit CartVoucherViewController(QWidget* parent = nullptr);

    QPointer<RemovableRowsTable> tableView;

    // A row's Remove action.
    void removeRow(int row);
    // Removes the cart's first voucher with the same code; none: nothing changes.
    void removeVoucher(const std::shared_ptr<VoucherInfo>& voucher);
    // A row's text as shown.
    QString rowText(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void reloadTable();
};
