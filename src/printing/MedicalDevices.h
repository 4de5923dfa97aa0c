#pragma once
// The deductible health-expense value of a sale: the medical devices it sells, which the
// receipts print in their medical-device footer. The same rules for every printer driver.

#include <QString>
#include <optional>

class ShoppingCart;
class WorkOrder;

namespace medicaldevices {

// The fiscal expense codes of deductible medical devices.
inline const QString expenseTypeAD = QStringLiteral("AD");
inline const QString expenseTypeAA = QStringLiteral("AA");

// A row counts when it has a fiscal expense type id and its code is one of the two given.
bool isDeductible(const std::optional<qint64>& expenseTypeId, const std::optional<QString>& expenseTypeCode,
                  const QString& codeAD = expenseTypeAD, const QString& codeAA = expenseTypeAA);

// The cart's medical rows: each one's net value less its own share of the cart-wide
// discount. Discounts spread over the other rows do not lower it. Rounded to cents.
double cartTotal(const ShoppingCart& cart, const QString& codeAD = expenseTypeAD,
                 const QString& codeAA = expenseTypeAA);

// The group of a work order sold at once: the row with `parentRowId` and the rows under it
// (for the order's own id, each top-level row with the rows under it, summed). With rows
// under it, the sum of their net values when they count (not the group row's); without, the
// group row's own net value when it counts. 0 when the id is absent or names no row. No
// discount is taken off: the rows' net values already hold theirs. In cents; NaN when a value
// it counts is no amount.
double workOrderGroupTotal(const WorkOrder& order, const std::optional<QString>& parentRowId,
                           const QString& codeAD = expenseTypeAD, const QString& codeAA = expenseTypeAA);

}
