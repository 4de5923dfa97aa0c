/*
 * Lists the vouchers of the current cart and takes them out one at a time. Each appearance of the
 * screen fills the table afresh; a Remove action reaches removeRow, which hands the entry to
 * removeVoucher and then looks at what is left. The cart is fetched from the shared state at each
 * step and no copy is kept here, so without a cart the table is empty.
 */
#include "payments/CartVoucherViewController.h"

#include "payments/PaymentMath.h"
#include "payments/RemovableRowsTable.h"

#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/VoucherRecords.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <QVBoxLayout>

namespace {
std::shared_ptr<ShoppingCart> sharedCart()
{
    return StateController::shared()._shoppingCart;
}
}

CartVoucherViewController::CartVoucherViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("cartVoucherViewController"));
}

void CartVoucherViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Vouchers")));
    tableView = new RemovableRowsTable(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setHeaderText(localized(QStringLiteral("Vouchers")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView);
    connect(tableView, &RemovableRowsTable::removeRequested, this, &CartVoucherViewController::removeRow);
}

void CartVoucherViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    reloadTable();
    tableView->setEditing(true, true);
}

void CartVoucherViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    reloadTable();
}

QString CartVoucherViewController::rowText(int row) const
{
    const auto cart = sharedCart();
    if (!cart || row < 0 || row >= cart->vouchersInfo.size() || !cart->vouchersInfo[row])
        return {};
    const VoucherInfo& voucher = *cart->vouchersInfo[row];
    // A voucher without a generator counts as a money amount and gets the currency symbol.
    const bool percentage = voucher.generator && voucher.generator->categoryCode == VoucherCategory::VDP;
    const QString unit = percentage ? QStringLiteral(" %") : QStringLiteral(" ") + paymentmath::currencySymbol();
    return voucher.voucherCode + QStringLiteral(" : ") + formatAmount(voucher.amount) + unit;
}

void CartVoucherViewController::reloadTable()
{
    // removeVoucher is public and can run before viewDidLoad has made the table: the cart still
    // changes, and there is nothing to redraw.
    if (!tableView)
        return;
    QList<RemovableRowsTable::Row> rows;
    const auto cart = sharedCart();
    const qsizetype count = cart ? cart->vouchersInfo.size() : 0;
    for (int row = 0; row < count; ++row)
        rows.append({rowText(row), row % 2 == 0 ? QColor(Qt::cyan) : QColor(Qt::yellow), true});
    tableView->setRows(rows);
}

void CartVoucherViewController::removeRow(int row)
{
    const auto cart = sharedCart();
    if (!cart || row < 0 || row >= cart->vouchersInfo.size())
        return;
    removeVoucher(cart->vouchersInfo[row]);
    // Looked at after the removal. With two vouchers, the first removal leaves one and the items
    // keep their flag; the second empties the list and sets it on each item.
    if (cart->vouchersInfo.isEmpty()) {
        for (const auto& item : std::as_const(cart->cartItems)) {
            if (item)
                item->canApplyPromotions = true;
        }
    }
}

void CartVoucherViewController::removeVoucher(const std::shared_ptr<VoucherInfo>& voucher)
{
    const auto cart = sharedCart();
    if (!cart || !voucher)
        return;
    // Copied before the list changes: removeRow passes a reference to the list's own entry, which
    // no longer stands for this voucher once removeAt has run.
    const QString code = voucher->voucherCode;
    for (qsizetype at = 0; at < cart->vouchersInfo.size(); ++at) {
        if (cart->vouchersInfo[at] && cart->vouchersInfo[at]->voucherCode == code) {
            cart->vouchersInfo.removeAt(at);
            reloadTable();
            return;
        }
    }
}
