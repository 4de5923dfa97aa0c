#include "printing/MedicalDevices.h"

#include "records/NumberText.h"
#include "records/Transforms.h"
#include "records/WorkOrder.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

namespace medicaldevices {

bool isDeductible(const std::optional<qint64>& expenseTypeId, const std::optional<QString>& expenseTypeCode,
                  const QString& codeAD, const QString& codeAA)
{
    return expenseTypeId && expenseTypeCode && (*expenseTypeCode == codeAD || *expenseTypeCode == codeAA);
}

double cartTotal(const ShoppingCart& cart, const QString& codeAD, const QString& codeAA)
{
    double total = 0;
    for (const auto& row : cart.cartItems) {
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
    std::shared_ptr<WorkOrderDetail> groupRow;
    for (const auto& row : order.OrderDetail) {
        if (row && row->OrderDetailId == *parentRowId) {
            groupRow = row;
            break;
        }
    }
    if (!groupRow)
        return 0;
    double total = 0;
    bool hasChildren = false;
    for (const auto& row : order.OrderDetail) {
        if (!row || row->ParentOrderDetailId != groupRow->OrderDetailId)
            continue;
        hasChildren = true;
        if (rowIsDeductible(*row, codeAD, codeAA))
            total += row->NetRowValueVatIncluded;
    }
    if (!hasChildren && rowIsDeductible(*groupRow, codeAD, codeAA))
        total = groupRow->NetRowValueVatIncluded;
    return roundToCents(total);
}

}
