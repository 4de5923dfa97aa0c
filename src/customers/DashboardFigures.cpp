#include "customers/DashboardFigures.h"

#include "records/CustomerCompanionRecords.h"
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
    for (const auto& receipt : receipts) {
        if (!receipt || !receipt->totalAmount || !std::isfinite(*receipt->totalAmount))
            continue;
        const double sign = receipt->transactionSign ? double(*receipt->transactionSign) : 1.0;
        figures.total += *receipt->totalAmount * sign;
    }
    return figures;
}

WorkOrderFigures workOrderFigures(const QList<std::shared_ptr<WorkOrder>>& orders)
{
    WorkOrderFigures open{true, 0, 0};
    WorkOrderFigures closed{false, 0, 0};
    for (const auto& order : orders) {
        if (!order)
            continue;
        WorkOrderFigures& side = order->SaleState <= kLastOpenSaleState ? open : closed;
        ++side.count;
        if (std::isfinite(order->NetValueVatIncluded))
            side.total += order->NetValueVatIncluded;
    }
    return open.count > 0 ? open : closed;
}

Pie bestsellersPie(const QList<std::shared_ptr<ContactBestseller>>& rows, const QString& othersName)
{
    Pie pie;
    const auto valueOf = [](const std::shared_ptr<ContactBestseller>& row) {
        return row && row->salesNetValue && std::isfinite(*row->salesNetValue) ? *row->salesNetValue : 0.0;
    };
    double sum = 0;
    for (const auto& row : rows) {
        sum += valueOf(row);
        if (pie.familiesIndexes.size() < kMostSliceLists)
            pie.familiesIndexes.append(QList<qint64>());
    }
    if (sum == 0 || !std::isfinite(sum))
        return pie;

    Slice others{othersName, 0, -1, {}};
    for (qsizetype n = 0; n < rows.size(); ++n) {
        const std::shared_ptr<ContactBestseller>& row = rows.at(n);
        const qint64 family = row && row->productFamilyId ? *row->productFamilyId : 0;
        if (n < kNamedSlices) {
            pie.familiesIndexes[n].append(family);
            pie.slices.append({row ? row->productFamilyName.value_or(QString()) : QString(), valueOf(row) * 100 / sum,
                               family, {family}});
        } else {
            others.share += valueOf(row);
            others.familyIds.append(family);
            pie.familiesIndexes[kNamedSlices].append(family);
        }
    }
    if (others.share != 0) {
        others.share = others.share * 100 / sum;
        pie.slices.append(others);
    }
    return pie;
}

}
