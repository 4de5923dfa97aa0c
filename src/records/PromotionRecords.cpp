/*
 * Maps the cart sent to the promotion engine, with its rows, payments, vouchers and loyalty card,
 * and the replies that come back. PromoShoppingCart is the root: its mapping reaches the nested
 * records, and PromoEngineResponse carries a cart of the same kind back. Identifiers go through
 * the uuid transform and enum fields through their raw values, while one float field has a
 * transform of its own. Two small factories build a payment from its type and a price change
 * result from its item, and resetFiscalData() strips a cart of its rows and receipt numbers.
 */
#include "records/PromotionRecords.h"
#include "records/RequiredRecord.h"

#include "platform/UuidSource.h"

#include <charconv>
#include <cmath>

namespace {
// A single-precision JSON number. It is written as the shortest decimal that reads back as
// the same float, so 10.1f goes out as 10.1 rather than 10.100000381469727.
struct SinglePrecisionTransform
{
    using Value = float;
    // Anything but a JSON number gives no value, including a number written as text such as
    // "10.1".
    static std::optional<float> read(const QJsonValue& json)
    {
        if (!json.isDouble())
            return std::nullopt;
        const double value = json.toDouble();
        // The limit is the largest finite float. Casting a double beyond it, such as 1e39, is
        // undefined, so the test must come before the cast. NaN needs the isfinite test, because
        // every comparison with NaN is false.
        if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38)
            return std::nullopt;
        return static_cast<float>(value);
    }
    static QJsonValue write(float value)
    {
        // JSON has no form for NaN or infinity, so Undefined stands for "no value" here.
        if (!std::isfinite(value))
            return QJsonValue(QJsonValue::Undefined);
        // to_chars and from_chars ignore the C locale, so a comma locale cannot interfere.
        char buffer[32];
        // The shortest text of a float has at most about 15 characters, such as "-1.17549435e-38",
        // so 32 are enough and the error code need not be tested.
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        // Starts as the plain widening, 10.100000381469727 for 10.1f, because from_chars leaves
        // its target untouched when it fails. On success it becomes the double nearest to the text
        // "10.1".
        double widened = value;
        // to_chars writes no terminating zero, so written.ptr is the only mark of where the text
        // ends; parsing up to the end of the buffer would reach uninitialised characters.
        std::from_chars(buffer, written.ptr, widened);
        return QJsonValue(widened);
    }
};
constexpr SinglePrecisionTransform singlePrecisionTransform{};
}

// ---- Effect -----------------------------------------------------------------------------

void Effect::mapping(JsonMap& map)
{
    map("RowNumber", rowNumber);
    map("PromotionId", promotionId);
    map("PromotionName", promotionName);
    map("RowDiscountValue", rowDiscountValue);
    map("RowDiscountPercent", rowDiscountPercent);
    map("EffectCategory", effectCategory);
    map("PromotionCode", promotionCode);
    map("TriggerVoucherCode", triggerVoucherCode);
    map("DiscountCauseId", discountCauseId);
    map("EffectVoucherGeneratorId", effectVoucherGeneratorId);
}

// ---- PromoCartItem ----------------------------------------------------------------------

void PromoCartItem::mapping(JsonMap& map)
{
    map("RowNumber", rowNumber);
    map("ProductCode", productCode);
    map("ProductName", productName);
    map("Barcode", barcode);
    map("StyleId", styleId);
    map("OriginalUnitValueVatIncluded", originalUnitValueVatIncluded);
    // The quantity is the one field of the row that takes amountTransform; the unit values and
    // discounts are mapped by their own types.
    map("Quantity", quantity, amountTransform);
    map("CanApplyPromotions", canApplyPromotions);
    map("VatId", vatId);
    map("NewVatRate", newVatRate);
    map("OriginalVatRate", originalVatRate);
    map("FiscalExpenseTypeId", fiscalExpenseTypeId);
    map("SerialNumber", serialNumber);
    map("RowType", rowType);
    map("ItemTemplateCode", itemTemplateCode);
    map("ProductFamilyName", productFamilyName);
    map("ProductFamilyCode", productFamilyCode);
    map("ProductSubfamilyName", productSubfamilyName);
    map("ProductSubfamilyCode", productSubfamilyCode);
    map("GrossUnitValueVatIncluded", grossUnitValueVatIncluded);
    map("RowDiscountValue", rowDiscountValue);
    map("DistributedDiscount", distributedDiscount);
    map("NetRowValueVatIncluded", netRowValueVatIncluded);
    // These are the effects on this row; the cart has a separate "Effects" entry of its own.
    map("Effects", effects);
}

// ---- Payment ----------------------------------------------------------------------------

void Payment::mapping(JsonMap& map)
{
    // name and paymentType, which initWithPaymentType() fills, have no key here, so the type
    // travels only as its id.
    map("PaymentTypeId", paymentTypeId);
    map("Amount", amount);
    map("STAN", STAN);
    map("PAN", PAN);
    map("Ticket", Ticket);
    map("VoucherCode", VoucherCode);
    map("VoucherGeneratorId", VoucherGeneratorId);
    map("VoucherCategoryCode", VoucherCategoryCode);
    map("VoucherType", VoucherType);
    map("LoanNo", loanNo);
}

// Builds a payment ready for the cart's payment list. The amount is taken as given, with no check
// of sign or range.
std::shared_ptr<Payment> Payment::initWithPaymentType(const std::shared_ptr<PaymentType>& type, double amount)
{
    auto payment = std::make_shared<Payment>();
    // A null type is allowed: the payment then keeps its default id and name but still gets the
    // amount, so the caller must set the type before relying on it.
    if (type) {
        payment->paymentTypeId = type->PosPaymentTypeId;
        payment->name = type->Name;
        payment->paymentType = type;
    }
    payment->amount = amount;
    return payment;
}

// ---- Vouchers ---------------------------------------------------------------------------

void CartVouchers::mapping(JsonMap& map)
{
    map("VoucherCode", voucherCode);
    // Category and status are enums and travel as their raw values, so changing a raw value
    // changes what is sent and understood.
    map("CategoryCode", categoryCode, rawValueTransform<VoucherCategory>);
    map("VoucherStatus", voucherStatus, rawValueTransform<VoucherStatus>);
    map("Amount", amount, amountTransform);
    map("VoucherAction", voucherAction);
}

void EffectVoucher::mapping(JsonMap& map)
{
    map("Code", code);
    map("VoucherGeneratorId", voucherGeneratorId);
    // Needs the float transform above, since plain widening would send the float's rounding error
    // along with the value.
    map("Value", value, singlePrecisionTransform);
    map("EffectVoucherGeneratorCode", effectVoucherGeneratorCode);
    map("IsRowDiscountEffect", isRowDiscountEffect);
    map("PrintableTicketLines", printableTicketLines);
    map("ContactId", contactId, uuidTransform);
    map("PromotionId", promotionId);
}

void PaybackCard::mapping(JsonMap& map)
{
    map("FidelityCardId", fidelityCardId, uuidTransform);
    map("CardNumber", cardNumber);
    map("Action", action);
    map("TotalPointsAmount", totalPointsAmount);
    map("AvailablePointsAmount", availablePointsAmount);
    map("BlockedPointsAmount", blockedPointsAmount);
}

// ---- PromoShoppingCart ------------------------------------------------------------------

void PromoShoppingCart::mapping(JsonMap& map)
{
    map("Items", items);
    // Key and field differ here. These are the cart's own vouchers, kept apart from
    // "EffectVouchers" and "IssuedVoucherCode" further down.
    map("CartVouchers", vouchers);
    map("TransactionNumber", transactionNumber);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("Payments", payments);
    map("ContactId", contactId, uuidTransform);
    map("OrderId", orderId, uuidTransform);
    map("FidelityCardId", fidelityCardId, uuidTransform);
    map("ClientCode", clientCode);
    map("ClientFiscalCode", clientFiscalCode);
    map("PaybackCard", paybackCard);
    map("TransactionTime", transactionTime);
    map("AllowSendToHealthInsurance", allowSendToHealthInsurance);
    map("TransactionSign", transactionSign);
    map("CashierUserId", cashierUserId, uuidTransform);
    map("ReceiptFiscalNumber", receiptFiscalNumber);
    map("ZReportNumber", zReportNumber);
    map("FiscalPrinterSN", fiscalPrinterSN);
    map("RestValue", restValue, amountTransform);
    map("UsedPoints", usedPoints);
    map("Effects", effects);
    map("ReceiptLines", receiptLines);
    map("ReceiptType", receiptType);
    map("HasLotteryCode", hasLotteryCode);
    map("EffectVouchers", effectVouchers);
    map("IssuedVoucherCode", issuedVoucherCode);
}

// Clears only the rows and the receipt's identity. Payments, vouchers, effects, receipt lines and
// customer data stay as they are, so a caller that wants an empty cart must clear those itself.
void PromoShoppingCart::resetFiscalData()
{
    items.clear();
    receiptType = QStringLiteral("F");
    // The receipt number goes back to 0, while the two fields below become unset: a cart with
    // number 152 ends with 0, not with no number.
    receiptFiscalNumber = 0;
    zReportNumber.reset();
    fiscalPrinterSN.reset();
}

// ---- Replies ----------------------------------------------------------------------------

void PromoEngineResponse::mapping(JsonMap& map)
{
    // The cart goes through mapRequired, unlike the result fields below, which are mapped in the
    // ordinary way.
    mapRequired(map, "ShoppingCart", shoppingCart);
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    map("ResultErrorDetails", resultErrorDetails);
}

// Every new reply gets a fresh id at once, so transactionId has a value even before mapping()
// runs.
TransactionResponse::TransactionResponse()
    : transactionId(UuidSource::next())
{
}

void TransactionResponse::mapping(JsonMap& map)
{
    map("TransactionId", transactionId, uuidTransform);
    map("TransactionNumber", transactionNumber);
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    map("ResultErrorDetails", resultErrorDetails);
    map("EffectVouchers", effectVouchers);
}

void DefaultPromoEngineResponse::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    // The text is under "ErrorMessage" here, while the other two replies use "ResultMessage"; the
    // result code has the same key in all three.
    map("ErrorMessage", errorMessage);
}

// ---- Price change -----------------------------------------------------------------------

std::shared_ptr<PriceChangeResult> PriceChangeResult::initFromItem(const PriceChangeItem& item)
{
    // The figures are copied as they stand and nothing is recalculated, so discount, percentage
    // and net value must already agree in the item.
    auto result = std::make_shared<PriceChangeResult>();
    result->rowNumber = item.rowNumber;
    result->discountValue = item.discountValue;
    result->discountPercentage = item.discountPercentage;
    result->effectCategory = item.effectCategory;
    // The item's names are shorter: netRowValue and grossUnitValue fill the two fields that say
    // "VatIncluded", with no VAT added on the way.
    result->netRowValueVatIncluded = item.netRowValue;
    result->grossUnitValueVatIncluded = item.grossUnitValue;
    result->discountCause = item.discountCause;
    // Set to true for every result rather than taken from the item, so a caller that wants
    // promotions kept off the row must change it afterwards.
    result->canApplyPromotions = true;
    return result;
}
