#include "customers/DashboardFigures.h"

#include "records/CustomerCompanionRecords.h"
#include "records/Money.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"

#include <cmath>

namespace dashboard {

namespace {
// The highest state of an order still being worked on ("ready").
constexpr qint64 kLastOpenSaleState = 4;
constexpr int kNamedSlices = 4;
}

SalesFigures salesFigures(const QList<std::shared_ptr<Receipt>>& receipts)
{
    SalesFigures figures;
    figures.count = receipts.size();
    Money total;
    for (const auto& receipt : receipts) {
        if (!receipt || !receipt->totalAmount)
            continue;
        const qint64 sign = receipt->transactionSign ? qint64(*receipt->transactionSign) : 1;
        total += Money::fromAmountOr(*receipt->totalAmount).times(sign);
    }
    figures.total = total.amount();
    return figures;
}

WorkOrderFigures workOrderFigures(const QList<std::shared_ptr<WorkOrder>>& orders)
{
    WorkOrderFigures open{true, 0, 0};
    WorkOrderFigures closed{false, 0, 0};
    Money openTotal;
    Money closedTotal;
    for (const auto& order : orders) {
        if (!order)
            continue;
        const bool isOpen = order->SaleState <= kLastOpenSaleState;
        ++(isOpen ? open : closed).count;
        (isOpen ? openTotal : closedTotal) += Money::fromAmountOr(order->NetValueVatIncluded);
    }
    open.total = openTotal.amount();
    closed.total = closedTotal.amount();
    return open.count > 0 ? open : closed;
}

Pie bestsellersPie(const QList<std::shared_ptr<ContactBestseller>>& rows, const QString& othersName)
{
    Pie pie;
    // In cents: families of 0.10, 0.20 and -0.30 add up to nothing, not to a binary leftover.
    const auto valueOf = [](const std::shared_ptr<ContactBestseller>& row) {
        return row && row->salesNetValue ? Money::fromAmountOr(*row->salesNetValue) : Money();
    };
    // A family whose returns match or outweigh its sales is not drawn: no wedge stands for a
    // share of nothing or less, and the shares drawn are of what is drawn.
    Money drawn;
    for (const auto& row : rows) {
        if (valueOf(row).isPositive())
            drawn += valueOf(row);
    }
    if (!drawn.isPositive())
        return pie;
    const auto percentOf = [drawn](Money part) { return double(part.cents()) * 100 / double(drawn.cents()); };

    Slice others{othersName, 0, -1, {}};
    Money othersValue;
    for (const std::shared_ptr<ContactBestseller>& row : rows) {
        const Money value = valueOf(row);
        if (!value.isPositive())
            continue;
        const qint64 family = row->productFamilyId.value_or(0);
        if (pie.slices.size() < kNamedSlices) {
            pie.slices.append({row->productFamilyName.value_or(QString()), percentOf(value), family, {family}});
            pie.familiesIndexes.append(QList<qint64>{family});
        } else {
            othersValue += value;
            others.familyIds.append(family);
        }
    }
    if (othersValue.isPositive()) {
        others.share = percentOf(othersValue);
        pie.familiesIndexes.append(others.familyIds);
        pie.slices.append(others);
    }
    return pie;
}

}
