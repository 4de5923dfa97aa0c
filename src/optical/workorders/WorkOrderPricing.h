#pragma once
// The work order's prices on the device, without screens: the discounts of one type added to a
// row or taken off it, the promotions and vouchers of a pair of glasses spread over its
// components, every row's and the order's totals, the promotions-engine round with its undo,
// the discount voucher's rules and the advance's availability. The detail screen calls these on
// the shared work order and redraws.

#include "records/Money.h"
#include "records/WorkOrder.h"

#include <QStringList>
#include <memory>
#include <optional>

class PriceChangeItem;
class PriceChangeResult;
class DiscountCauses;

namespace workorder_pricing {

bool isTopLevel(const WorkOrderDetail& row);
// The rows whose parent is `row`, in list order.
QList<std::shared_ptr<WorkOrderDetail>> componentsOf(const WorkOrder& order, const WorkOrderDetail& row);
// The group row of a component; null for a top-level row or a parent not in the order.
std::shared_ptr<WorkOrderDetail> groupRowOf(const WorkOrder& order, const WorkOrderDetail& row);

// Appends one discount of `type` (none for a value of 0), leaving the row's totals to
// recalculateRow; on a top-level row with components, other than "FK", the value for all its
// units is also spread over the components.
void addRowDiscount(WorkOrder& order, WorkOrderDetail& row, WorkOrderDiscountType type, std::optional<qint64> causeId,
                    std::optional<qint64> promotionId, double value);
// Takes the row's discounts of `type` off (its discount, net value and VAT follow when its
// discount is set), then the same on each of its components.
void removeRowDiscounts(WorkOrder& order, WorkOrderDetail& row, WorkOrderDiscountType type);
// The shares of `amount` (in cents) of the components of `parent`, by their values: each share
// within 0 … the component's net value (a net of 0 or less takes none); the largest component
// takes what is left, as far as its own net value allows, and the rest is dropped. Components
// worth nothing in all: the whole amount goes to the largest (the first). Only the components
// given something come back, in the order's order.
QList<std::pair<std::shared_ptr<WorkOrderDetail>, Money>> componentShares(const WorkOrder& order,
                                                                        const WorkOrderDetail& parent, double amount);
// Gives each component its share (componentShares) as a discount of `type`.
void spreadDiscountOverComponents(WorkOrder& order, const WorkOrderDetail& parent, WorkOrderDiscountType type,
                                  std::optional<qint64> causeId, std::optional<qint64> promotionId, double amount);
// The "PR" and "VC" discounts of every group row copied onto its components, in place of the
// copies they hold.
void distributeGroupDiscounts(WorkOrder& order);
// One row's discount (held to its value), net value and VAT, then its components'.
void recalculateRow(WorkOrder& order, WorkOrderDetail& row);
// Every row's totals and the order's gross, discount and net, in cents (the net is the sum of
// the top-level rows' nets); the order counts as not transferred since.
void recalculateTotals(WorkOrder& order);
// distributeGroupDiscounts and recalculateTotals; returns the lines written to the console
// (the order's totals, then each row's code and values).
QStringList refreshAfterRecalculation(WorkOrder& order);

// One round of the promotions engine over the whole order. `prepare` takes the "PR" and "VC"
// discounts off the rows not priced by hand, zeroes the totals, switches promotions off under a
// voucher that may not be combined (or on an order that allows none, whose rows then keep the
// promotions and vouchers they hold) and builds the cart; what it changed is remembered so that
// a failed round puts it back.
class EngineRound
{
public:
    static EngineRound prepare(WorkOrder& order);

    std::shared_ptr<PromoShoppingCart> cart;

    // Writes the reply into the rows. No reply, or no rows back for the rows sent, is a failure:
    // the discounts are put back, the rows' values and the totals follow the rows as they now
    // are, and false comes back.
    bool apply(WorkOrder& order, const std::shared_ptr<PromoEngineResponse>& reply) const;

private:
    WorkOrder::PricingSnapshot before_;
    std::optional<QDateTime> transferTime_;
    void restore(WorkOrder& order) const;
};

// ---- Manual price changes of a row ------------------------------------------------------------
// The fixed cause's discount of a row: the unit discount (price less its cents at the cause's
// fraction) for every unit, the percentage, "PD%", no promotions; the item's net value is kept.
std::shared_ptr<PriceChangeResult> fixedDiscountResult(const PriceChangeItem& item,
                                                       const std::shared_ptr<DiscountCauses>& cause);
// The "OTH" row of the result's row number gets the result's "MC" discount in place of its own
// (none for a discount of 0 or less). Returns the row changed, null when no "OTH" row has the
// number.
std::shared_ptr<WorkOrderDetail> applyRowPriceChange(WorkOrder& order, const PriceChangeResult& result);

// ---- The discount voucher ---------------------------------------------------------------------
// Why the voucher may not go on the order (a localised text), none when it may.
std::optional<QString> voucherRefusal(const WorkOrder& order, const VoucherInfo& voucher);
// Puts the voucher on the order in place of any other.
void applyVoucher(WorkOrder& order, const std::shared_ptr<VoucherInfo>& voucher);
void removeVoucher(WorkOrder& order);
// Whether the order carries a voucher: a code that is not empty.
bool hasVoucher(const WorkOrder& order);

// ---- The advance --------------------------------------------------------------------------------
// The value of what was delivered (less what came back) at each row's net unit value, each
// row's part in cents.
Money deliveredValue(const WorkOrder& order);
// What is left to pay: the order's net value less what was delivered and the advances paid.
Money remainingToPay(const WorkOrder& order);
// An order below closed with something left to pay.
bool canTakeAdvance(const WorkOrder& order);

}
