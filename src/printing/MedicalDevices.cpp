/*
 * Adds up the deductible medical-device value of a cart or of a work-order group. Both totals pick
 * their rows with isDeductible, the cart summing doubles and rounding at the end, the work order
 * summing Money amounts.
 */
#include "printing/MedicalDevices.h"

#include "records/Money.h"
#include "records/NumberText.h"
#include "records/Transforms.h"
#include "records/WorkOrder.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <limits>

namespace medicaldevices {

bool isDeductible(const std::optional<qint64>& expenseTypeId, const std::optional<QString>& expenseTypeCode,
                  const QString& codeAD, const QString& codeAA)
{
    // The two presence tests come first because the code is dereferenced after them; the
    // comparison is exact, case included.
    return expenseTypeId && expenseTypeCode && (*expenseTypeCode == codeAD || *expenseTypeCode == codeAA);
}

double cartTotal(const ShoppingCart& cart, const QString& codeAD, const QString& codeAA)
{
    double total = 0;
    for (const auto& row : cart.cartItems) {
        // A row of 100.00 with 10.00 of distributed discount adds 90.00.
        if (row && isDeductible(row->fiscalExpenseTypeId, row->fiscalExpenseTypeCode, codeAD, codeAA))
            total += row->NetRowValue - row->DistributedDiscount;
    }
    return roundToCents(total);
}

namespace {
bool rowIsDeductible(const WorkOrderDetail& row, const QString& codeAD, const QString& codeAA)
{
    const auto& type = row.FiscalExpenseType;
    return type && isDeductible(type->fiscalExpenseTypeId, type->code, codeAD, codeAA);
}
}

double workOrderGroupTotal(const WorkOrder& order, const std::optional<QString>& parentRowId, const QString& codeAD,
                           const QString& codeAA)
{
    if (!parentRowId)
        return 0;
    // Each group the receipt sells: its deductible children, or the group row itself when it
    // has none. A counted value that is no amount leaves no total (the footer cannot be written).
    Money total;
    bool counted = true;
    const auto count = [&counted](Money& sum, double value) {
        const std::optional<Money> amount = Money::fromAmount(value);
        counted = counted && amount;
        // A value that is no amount adds zero here, but "counted" stays false from then on and the
        // result becomes NaN.
        sum += amount.value_or(Money());
    };
    for (const auto& groupRow : order.OrderDetail) {
        if (!groupRow || !order.headsDeliveredGroup(*groupRow, *parentRowId))
            continue;
        Money group;
        bool hasChildren = false;
        for (const auto& row : order.OrderDetail) {
            if (!row || row->ParentOrderDetailId != groupRow->OrderDetailId)
                continue;
            // Set before the deductible test: a group whose children are all non-deductible totals
            // 0 and doesn't fall back on the group row. With children of 60.00 deductible and
            // 40.00 not, the group gives 60.00.
            hasChildren = true;
            if (rowIsDeductible(*row, codeAD, codeAA))
                count(group, row->NetRowValueVatIncluded);
        }
        if (!hasChildren && rowIsDeductible(*groupRow, codeAD, codeAA)) {
            group = Money();
            count(group, groupRow->NetRowValueVatIncluded);
        }
        total += group;
    }
    return counted ? total.amount() : std::numeric_limits<double>::quiet_NaN();
}

}
