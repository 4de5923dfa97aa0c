#include "optical/configurator/GlassesPricing.h"

#include "records/NumberText.h"

#include <QSet>
#include <cmath>

namespace glasses_pricing {

namespace {
double rowValue(const WorkOrderDetail& row)
{
    return row.GrossUnitValueVatIncluded * row.OrderedQuantity;
}

bool isComponentOf(const WorkOrderDetail& row, const QString& parentId)
{
    return row.ParentOrderDetailId && *row.ParentOrderDetailId == parentId;
}

void priceComponentTree(WorkOrder& order, WorkOrderDetail& row, const ItemTemplate& kit,
                        QSet<const WorkOrderDetail*>& visited)
{
    if (visited.contains(&row))
        return;
    visited.insert(&row);
    order.removeDetailDiscounts(row, WorkOrderDiscountType::KC);
    bool priced = false;
    for (const auto& detail : kit.itemTemplateDetails) {
        if (!detail || !row.RowType || detail->rowType != *row.RowType || !detail->price)
            continue;
        const double kitPrice = *detail->price;
        row.IsOriginalPriceChanged = true;
        row.applyPromoEngine = false;
        if (kitPrice < row.GrossUnitValueVatIncluded)
            addKitDiscount(order, row, (row.GrossUnitValueVatIncluded - kitPrice) * row.OrderedQuantity);
        else
            row.GrossUnitValueVatIncluded = kitPrice;
        priced = true;
        break;
    }
    if (!priced && !kit.itemTemplateDetails.isEmpty())
        row.applyPromoEngine = true;
    row.NetRowValueVatIncluded = rowValue(row) - row.DiscountValue.value_or(0);
    if (row.VatRate)
        row.VatValue = vatOfIncludedValue(row.NetRowValueVatIncluded, *row.VatRate);
    const QList<std::shared_ptr<WorkOrderDetail>> rows = order.OrderDetail;
    for (const auto& child : rows) {
        if (child && isComponentOf(*child, row.OrderDetailId))
            priceComponentTree(order, *child, kit, visited);
    }
}

double sumOfDiscounts(const WorkOrderDetail& row, const std::function<bool(const QString&)>& counts)
{
    double sum = 0;
    if (!row.discounts)
        return sum;
    for (const auto& discount : *row.discounts) {
        if (discount && counts(discount->DiscountType))
            sum += discount->DiscountValue.value_or(0);
    }
    return sum;
}
}

QList<std::shared_ptr<WorkOrderDetail>> components(const WorkOrder& order, const WorkOrderDetail& glasses)
{
    QList<std::shared_ptr<WorkOrderDetail>> rows;
    for (const auto& row : order.OrderDetail) {
        if (row && isComponentOf(*row, glasses.OrderDetailId))
            rows.append(row);
    }
    return rows;
}

void spreadOverGlassesComponents(WorkOrder& order, const WorkOrderDetail& glasses, WorkOrderDiscountType type,
                                 qint64 discountCauseId, double amount)
{
    const double spread = roundToCents(amount);
    if (!std::isfinite(spread) || spread == 0)
        return;
    const QList<std::shared_ptr<WorkOrderDetail>> rows = components(order, glasses);
    std::shared_ptr<WorkOrderDetail> largest;
    double total = 0;
    for (const auto& row : rows) {
        if (!largest || rowValue(*row) > rowValue(*largest))
            largest = row;
        total += roundToCents(rowValue(*row));
    }
    double rest = spread;
    for (const auto& row : rows) {
        // Components worth nothing share nothing: the largest takes it all.
        if (row == largest || total == 0)
            continue;
        const double share = roundToCents(spread * rowValue(*row) / total);
        if (!(share > 0))
            continue;
        const double taken = std::min(roundToCents(row->NetRowValueVatIncluded), share);
        row->addDiscount(discountCauseId, type, std::nullopt, taken);
        rest = roundToCents(rest) - roundToCents(taken);
    }
    if (rest > 0 && largest)
        largest->addDiscount(discountCauseId, type, std::nullopt,
                             std::min(roundToCents(rest), roundToCents(largest->NetRowValueVatIncluded)));
}

void spreadGlassesManualDiscount(WorkOrder& order, const WorkOrderDetail& glasses)
{
    if (!glasses.discounts)
        return;
    const QString manual = workOrderDiscountTypeCode(WorkOrderDiscountType::MA);
    double amount = 0;
    std::optional<qint64> cause;
    bool any = false;
    for (const auto& discount : *glasses.discounts) {
        if (!discount || discount->DiscountType != manual)
            continue;
        any = true;
        amount += discount->DiscountValue.value_or(0);
        cause = discount->DiscountCauseId;
    }
    if (!any)
        return;
    for (const auto& row : components(order, glasses))
        order.removeDetailDiscounts(*row, WorkOrderDiscountType::MA);
    spreadOverGlassesComponents(order, glasses, WorkOrderDiscountType::MA, cause.value_or(0), amount);
}

void applyKitPriceDiscount(WorkOrder& order, const WorkOrderDetail& glasses, const WorkOrder* saved,
                           std::optional<double> kitPrice)
{
    if (glasses.ParentOrderDetailId && !glasses.ParentOrderDetailId->isEmpty())
        return;
    if (!saved)
        return;
    const QList<std::shared_ptr<WorkOrderDetail>> savedComponents = components(*saved, glasses);
    if (savedComponents.isEmpty() || !kitPrice || *kitPrice == 0)
        return;
    double savedValue = 0;
    for (const auto& row : savedComponents)
        savedValue += rowValue(*row);
    // Against the kit's own price: the glasses row's unit price becomes the components' sum
    // at the first reload and would wipe the difference at the next.
    const double difference = roundToCents(savedValue) - roundToCents(*kitPrice);
    if (difference > 0)
        spreadOverGlassesComponents(order, glasses, WorkOrderDiscountType::KT, kitDiscountCauseId, difference);
}

void addKitDiscount(WorkOrder& order, WorkOrderDetail& row, double value)
{
    order.removeDetailDiscounts(row, WorkOrderDiscountType::KC);
    row.addDiscount(kitDiscountCauseId, WorkOrderDiscountType::KC, std::nullopt, value);
}

void priceComponentFromKit(WorkOrder& order, WorkOrderDetail& row, const ItemTemplate& kit)
{
    QSet<const WorkOrderDetail*> visited;
    priceComponentTree(order, row, kit, visited);
}

void recomputeComponentNets(WorkOrder& order, WorkOrderDetail& glasses)
{
    // Each row's own: a kit-priced component keeps out of the engine's walk, but its kit
    // difference must not pile up from one reload to the next.
    order.removeDetailDiscounts(glasses, WorkOrderDiscountType::KT);
    const QList<std::shared_ptr<WorkOrderDetail>> rows = components(order, glasses);
    for (const auto& row : rows)
        order.removeDetailDiscounts(*row, WorkOrderDiscountType::KT);
    for (const auto& row : rows)
        row->NetRowValueVatIncluded = rowValue(*row) - row->DiscountValue.value_or(0);
}

void componentNetsFromDiscounts(const WorkOrder& order, const WorkOrderDetail& glasses)
{
    for (const auto& row : components(order, glasses)) {
        row->NetRowValueVatIncluded = rowValue(*row) - row->DiscountValue.value_or(0);
        if (row->VatRate)
            row->VatValue = vatOfIncludedValue(row->NetRowValueVatIncluded, *row->VatRate);
    }
}

void totalGlassesFromComponents(const WorkOrder& order, WorkOrderDetail& glasses)
{
    double net = 0;
    double gross = 0;
    double discount = 0;
    for (const auto& row : components(order, glasses)) {
        net += row->NetRowValueVatIncluded;
        gross += rowValue(*row);
        discount += row->DiscountValue.value_or(0);
    }
    glasses.NetRowValueVatIncluded = net;
    glasses.GrossUnitValueVatIncluded = gross;
    glasses.DiscountValue = discount;
    glasses.VatValue = vatOfIncludedValue(net, roundToCents(glasses.VatRate.value_or(0)));
}

void resetComponentPrices(const WorkOrder& order, const WorkOrderDetail& glasses)
{
    for (const auto& row : components(order, glasses)) {
        if (!order.VatId) {
            if (row->OriginalPrice)
                row->GrossUnitValueVatIncluded = *row->OriginalPrice;
            continue;
        }
        if (row->VatRate)
            row->VatValue = vatOfIncludedValue(row->NetRowValueVatIncluded, *row->VatRate);
        row->DiscountValue = 0;
        row->NetRowValueVatIncluded = rowValue(*row);
    }
}

void removeGlassesDiscounts(WorkOrder& order, WorkOrderDetail& glasses, WorkOrderDiscountType type)
{
    order.removeDetailDiscounts(glasses, type);
    for (const auto& row : components(order, glasses))
        order.removeDetailDiscounts(*row, type);
}

double componentDiscount(const WorkOrderDetail& row)
{
    return sumOfDiscounts(row, [](const QString& type) {
        return type != QLatin1String("PR") && type != QLatin1String("MA");
    });
}

GlassesAmounts glassesAmounts(const WorkOrder& order, const WorkOrderDetail& glasses, bool kitHasPrice)
{
    GlassesAmounts amounts;
    for (const auto& row : components(order, glasses)) {
        if (row->RowType == QStringLiteral("SRV"))
            amounts.extra += rowValue(*row);
        else
            amounts.singleGlasses += rowValue(*row);
        amounts.componentDiscount += componentDiscount(*row);
    }
    amounts.subtotal = amounts.singleGlasses + amounts.extra - amounts.componentDiscount;
    amounts.glassesDiscount = sumOfDiscounts(glasses, [](const QString& type) {
        return type == QLatin1String("PR") || type == QLatin1String("MA");
    });
    amounts.total = kitHasPrice ? glasses.NetRowValueVatIncluded : amounts.subtotal - amounts.glassesDiscount;
    return amounts;
}

void applyComponentDiscount(WorkOrder& order, WorkOrderDetail& row, const PriceChangeResult& result)
{
    order.removeDetailDiscounts(row, WorkOrderDiscountType::MC);
    if (result.discountValue > 0)
        row.addDiscount(result.discountCause ? result.discountCause->discountCauseId : 0, WorkOrderDiscountType::MC,
                        std::nullopt, result.discountValue);
}

void applyGlassesDiscount(WorkOrder& order, WorkOrderDetail& glasses, const PriceChangeResult& result)
{
    glasses.IsOriginalPriceChanged = true;
    removeGlassesDiscounts(order, glasses, WorkOrderDiscountType::MA);
    if (result.discountValue > 0)
        glasses.addDiscount(result.discountCause ? result.discountCause->discountCauseId : 0,
                            WorkOrderDiscountType::MA, std::nullopt, result.discountValue);
}

void totalOrderFromTopLevelRows(WorkOrder& order)
{
    double gross = 0;
    double discount = 0;
    double net = 0;
    for (const auto& row : order.OrderDetail) {
        if (!row || (row->ParentOrderDetailId && !row->ParentOrderDetailId->isEmpty()))
            continue;
        gross += rowValue(*row);
        discount += row->DiscountValue.value_or(0);
        net += row->NetRowValueVatIncluded;
    }
    order.GrossValueVatIncluded = gross;
    order.DiscountValue = discount;
    order.NetValueVatIncluded = net;
}

bool chainCustomizationAllowed(const WorkOrderDetail& glasses)
{
    QString nm5;
    QString nm7;
    QString nm8;
    for (const auto& customization : glasses.Customizations) {
        if (!customization || !customization->Feature || !customization->Feature->code)
            continue;
        const QString& code = *customization->Feature->code;
        const QString value = customization->FeatureValue.value_or(QString());
        if (code == QLatin1String("NM7"))
            nm7 = value;
        else if (code == QLatin1String("NM8"))
            nm8 = value;
        else if (code == QLatin1String("NM5"))
            nm5 = value;
    }
    return nm7.isEmpty() || nm8 != QLatin1String("Nulla")
        || (nm5 != QLatin1String("Nulla") && nm5 != QLatin1String("Logo VINTOR!"));
}

QString defaultServiceCode(const QString& criteria)
{
    const qsizetype first = criteria.indexOf(QLatin1Char('\''));
    const qsizetype last = criteria.size() - 1;
    if (first < 0 || first >= last)
        return {};
    return criteria.mid(first + 1, last - first - 1);
}

QString kitQuantityText(double quantity)
{
    return decimalText(roundHalfAwayFromZero(quantity, 0)).value_or(QStringLiteral("0.0"));
}

} // namespace glasses_pricing
