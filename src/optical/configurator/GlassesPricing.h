#pragma once
// The pricing rules of one pair of glasses in a work order: the glasses row ("GL") and its
// components (frame, lenses, services: the rows whose parent is the glasses row). Kit prices,
// the spreading of a discount over the components, the totals of the glasses and of the
// order, manual and fixed discounts. No screen: the configurator calls these and draws.

#include "records/WorkOrder.h"

#include <QList>
#include <memory>

namespace glasses_pricing {

// The discount cause of a kit price difference ("KT", "KC").
inline constexpr qint64 kitDiscountCauseId = -5;

// The component rows of the glasses, in the order's order.
QList<std::shared_ptr<WorkOrderDetail>> components(const WorkOrder& order, const WorkOrderDetail& glasses);

// Spreads `amount` (taken in cents) over the components as discounts of `type`, with the work
// order's one spread (workorder_pricing::componentShares): each row but the largest (greatest
// unit price × quantity, the earliest of equals) gets its share in proportion to its value,
// within 0 … its net value; the largest gets what is left, cut at its net value; no discount
// of nothing is written. Components worth nothing in all give the largest row the whole
// amount. The net values are not changed.
void spreadOverGlassesComponents(WorkOrder& order, const WorkOrderDetail& glasses, WorkOrderDiscountType type,
                                 qint64 discountCauseId, double amount);
// The glasses row's manual discounts ("MA") spread over its components, whose own "MA"
// shares go first; the glasses row keeps its discounts.
void spreadGlassesManualDiscount(WorkOrder& order, const WorkOrderDetail& glasses);
// The kit price difference: what the glasses' saved components (in `saved`, the order as it
// stood before the configurator) are worth above the kit's price, spread over the working
// copy's components as "KT" discounts. Nothing for glasses without saved components, for a
// kit without a price of its own, or for a row that is itself a component.
void applyKitPriceDiscount(WorkOrder& order, const WorkOrderDetail& glasses, const WorkOrder* saved,
                           std::optional<double> kitPrice);

// One "KC" discount of `value` in place of the row's others.
void addKitDiscount(WorkOrder& order, WorkOrderDetail& row, double value);
// The row priced from its kit detail: the kit price fixes it (a lower one as a "KC"
// discount, a higher one as the unit price); then its net value and VAT; then the same for
// its own children.
void priceComponentFromKit(WorkOrder& order, WorkOrderDetail& row, const ItemTemplate& kit);
// The "KT" discounts of the glasses and its components gone, the components' net values
// from their unit price, quantity and discounts.
void recomputeComponentNets(WorkOrder& order, WorkOrderDetail& glasses);
// Each component's net value (unit price × quantity − its discounts, held to 0 … its value)
// and its VAT.
void componentNetsFromDiscounts(const WorkOrder& order, const WorkOrderDetail& glasses);
// The glasses row's net, gross and discount values the sums over its components; its VAT
// from its net value.
void totalGlassesFromComponents(const WorkOrder& order, WorkOrderDetail& glasses);
// Back to list prices on a switch of the price mode: without a VAT on the order, each
// component's unit price becomes its original price (a row without one keeps its price);
// with one, the discounts are dropped from the values and the net is unit price × quantity.
void resetComponentPrices(const WorkOrder& order, const WorkOrderDetail& glasses);

// Removes the discounts of `type` from the glasses row and from each of its components.
void removeGlassesDiscounts(WorkOrder& order, WorkOrderDetail& glasses, WorkOrderDiscountType type);

// A component's own discount: its discounts other than "PR" and "MA", held to 0 … its value.
double componentDiscount(const WorkOrderDetail& row);

// The amounts of the glasses as the total button and the summary show them.
struct GlassesAmounts
{
    double singleGlasses = 0; // components that are not "SRV"
    double extra = 0;         // "SRV" components
    double componentDiscount = 0;
    double subtotal = 0;
    double glassesDiscount = 0; // the glasses row's "PR" and "MA"
    double total = 0;
};
GlassesAmounts glassesAmounts(const WorkOrder& order, const WorkOrderDetail& glasses, bool kitHasPrice);

// A price change applied to a component ("MC") or to the whole glasses ("MA"): the earlier
// manual discount of that kind goes, a positive discount comes in its place.
void applyComponentDiscount(WorkOrder& order, WorkOrderDetail& row, const PriceChangeResult& result);
void applyGlassesDiscount(WorkOrder& order, WorkOrderDetail& glasses, const PriceChangeResult& result);

// The order's totals over its top-level rows, not rounded; the discount total is set, 0
// included.
void totalOrderFromTopLevelRows(WorkOrder& order);

// The chain's customization rule on the glasses' feature values "NM5", "NM7", "NM8".
bool chainCustomizationAllowed(const WorkOrderDetail& glasses);

// The default service's product code in a kit criteria text: after its first apostrophe, up
// to but not including its last character; empty without an apostrophe or when the only
// one is the last character.
QString defaultServiceCode(const QString& criteria);
// A kit quantity as the save messages write it: a whole number, halves away from zero ("2").
QString kitQuantityText(double quantity);

} // namespace glasses_pricing
