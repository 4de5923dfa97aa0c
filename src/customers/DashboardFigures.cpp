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
constexpr int kMostSliceLists = 5;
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
    Money sum;
    for (const auto& row : rows) {
        sum += valueOf(row);
        if (pie.familiesIndexes.size() < kMostSliceLists)
            pie.familiesIndexes.append(QList<qint64>());
    }
    if (sum.isZero())
        return pie;
    const auto percentOf = [sum](Money part) { return double(part.cents()) * 100 / double(sum.cents()); };

    Slice others{othersName, 0, -1, {}};
    Money othersValue;
    for (qsizetype n = 0; n < rows.size(); ++n) {
        const std::shared_ptr<ContactBestseller>& row = rows.at(n);
        const qint64 family = row && row->productFamilyId ? *row->productFamilyId : 0;
        if (n < kNamedSlices) {
            pie.familiesIndexes[n].append(family);
            pie.slices.append({row ? row->productFamilyName.value_or(QString()) : QString(), percentOf(valueOf(row)),
                               family, {family}});
        } else {
            othersValue += valueOf(row);
            others.familyIds.append(family);
            pie.familiesIndexes[kNamedSlices].append(family);
        }
    }
    if (!othersValue.isZero()) {
        others.share = percentOf(othersValue);
        pie.slices.append(others);
    }
    return pie;
}

}
