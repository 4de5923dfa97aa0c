/*
 * Binds the voucher service's records to their JSON keys and supplies the raw values and names of
 * the voucher enumerations. Each record's mapping hands its members to a JsonMap, naming a
 * transform where enumerations, dates or cents need one, and RawValueTransform searches the tables
 * here for both reading and writing. Request constructors fill in store and cash register from the
 * device settings before any mapping runs. Two rules go beyond mapping: which vouchers count as
 * financial, and when a voucher expires.
 */
#include "records/VoucherRecords.h"
#include "records/RequiredRecord.h"

#include "platform/Clock.h"
#include "platform/UuidSource.h"
#include "records/DeviceSettings.h"

// Built on the first call and returned by reference afterwards. RawValueTransform takes the first
// matching row, so raw values must be unique; a number without a row, such as 3, reads as none.
const QList<QPair<VoucherType, QJsonValue>>& RawValues<VoucherType>::table()
{
    static const QList<QPair<VoucherType, QJsonValue>> values{
        {VoucherType::ECN, 0}, {VoucherType::FIN, 1}, {VoucherType::DSC, 2}};
    return values;
}

// These numbers are what travels, not the enumerators' own values, so a change must be made in
// both places. A member without a row here would be written as an undefined value.
const QList<QPair<VoucherStatus, QJsonValue>>& RawValues<VoucherStatus>::table()
{
    static const QList<QPair<VoucherStatus, QJsonValue>> values{
        {VoucherStatus::Inactive, 0},
        {VoucherStatus::ValidityNotStarted, 1},
        {VoucherStatus::Active, 2},
        {VoucherStatus::Used, 3},
        {VoucherStatus::Expired, 4},
        {VoucherStatus::Disabled, 5},
        {VoucherStatus::MaxUseCountExceeded, 6},
    };
    return values;
}

// The raw values are numbers, so only a JSON number matches: 3 reads as GFT, the text "3" as none.
const QList<QPair<VoucherCategory, QJsonValue>>& RawValues<VoucherCategory>::table()
{
    static const QList<QPair<VoucherCategory, QJsonValue>> values{
        {VoucherCategory::VDV, 0}, {VoucherCategory::VDP, 1}, {VoucherCategory::VPV, 2},
        {VoucherCategory::GFT, 3}, {VoucherCategory::TRG, 4}};
    return values;
}

QString caseName(VoucherType value)
{
    // With no default label, a compiler that warns about incomplete switches can point out a
    // member added to the enumeration but not here.
    switch (value) {
    case VoucherType::ECN: return QStringLiteral("ECN");
    case VoucherType::FIN: return QStringLiteral("FIN");
    case VoucherType::DSC: return QStringLiteral("DSC");
    }
    // Reached only by a value outside the enumeration, such as a cast integer; the name is then a
    // null string.
    return {};
}

QString caseName(VoucherStatus value)
{
    switch (value) {
    case VoucherStatus::Inactive: return QStringLiteral("Inactive");
    case VoucherStatus::ValidityNotStarted: return QStringLiteral("ValidityNotStarted");
    case VoucherStatus::Active: return QStringLiteral("Active");
    case VoucherStatus::Used: return QStringLiteral("Used");
    case VoucherStatus::Expired: return QStringLiteral("Expired");
    case VoucherStatus::Disabled: return QStringLiteral("Disabled");
    case VoucherStatus::MaxUseCountExceeded: return QStringLiteral("MaxUseCountExceeded");
    }
    return {};
}

QString caseName(VoucherCategory value)
{
    switch (value) {
    case VoucherCategory::VDV: return QStringLiteral("VDV");
    case VoucherCategory::VDP: return QStringLiteral("VDP");
    case VoucherCategory::VPV: return QStringLiteral("VPV");
    case VoucherCategory::GFT: return QStringLiteral("GFT");
    case VoucherCategory::TRG: return QStringLiteral("TRG");
    }
    return {};
}

// ---- VoucherGenerator -------------------------------------------------------------------

void VoucherGenerator::mapping(JsonMap& map)
{
    map("VoucherGeneratorId", voucherGeneratorId);
    map("VoucherGeneratorCode", voucherGeneratorCode);
    map("VoucherGeneratorName", voucherGeneratorName);
    // The key is "Category" although the member is categoryCode. A raw value missing from the
    // table reads as none, not as some default category.
    map("Category", categoryCode, rawValueTransform<VoucherCategory>);
    map("VoucherType", voucherType, rawValueTransform<VoucherType>);
    map("RedemptionType", redemptionType);
    map("RepositoryType", repositoryType);
    map("RepositoryWSAddress", repositoryWSAddress);
    map("StyleId", styleId);
    map("Message", message);
    map("IsScalable", isScalable);
    map("Cumulative", cumulative);
    map("IsRefundable", isRefundable);
    map("IsRedeemedByPromotion", isRedeemedByPromotion);
    // Both limits are rounded to cents when read and written as decimal text.
    map("MinValue", minValue, amountTransform);
    map("MaxValue", maxValue, amountTransform);
    // The member names drop the "Pos" that the keys carry; VoucherGenerators keeps it for the same
    // id.
    map("PosPaymentTypeId", paymentTypeId);
    map("PosPaymentTypeCode", paymentTypeCode);
    map("DiscountCauseId", discountCauseId);
    map("ValidityDays", validityDays);
}

bool VoucherGenerator::isFinancialVoucher() const
{
    // An absent type compares unequal to FIN, so the answer is false. For type FIN, " fin " also
    // gives false, while an empty redemption type gives true.
    return voucherType == VoucherType::FIN
           && redemptionType.trimmed().toUpper() != QLatin1String("FIN");
}

// ---- VoucherInfo ------------------------------------------------------------------------

void VoucherInfo::mapping(JsonMap& map)
{
    // The generator alone goes through mapRequired. The pointer is public and can still be set to
    // null, so expiryDate tests it.
    mapRequired(map, "Generator", generator);
    map("VoucherCode", voucherCode);
    // No transform is named here, unlike the generator's MinValue and MaxValue, so
    // amountTransform's rounding to cents is not applied.
    map("Amount", amount);
    map("Status", status, rawValueTransform<VoucherStatus>);
    // dateTransform reads local time and ignores a zone suffix, for this and the three dates
    // below.
    map("ActivationTime", activationTime, dateTransform);
    map("ValidityStartDate", validityStartDate, dateTransform);
    map("ValidityEndDate", validityEndDate, dateTransform);
    map("CreateTime", createTime, dateTransform);
    map("CurrencyId", currencyId);
    map("SecurityCode", securityCode);
    map("SalePaymentCategory", salePaymentCategory);
    map("TransactionNumber", transactionNumber);
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
}

QDateTime VoucherInfo::expiryDate() const
{
    static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // An end date at or before the epoch counts as not set, for example a filler such as
    // "0001-01-01T00:00:00". The comparison is between instants, so the epoch being in UTC does
    // not matter.
    if (validityEndDate && validityEndDate->isValid() && *validityEndDate > epoch)
        return *validityEndDate;
    // In local time: addDays then keeps the wall-clock time across daylight-saving changes (a
    // date read from a reply carries the fixed offset of its own day).
    const QDateTime base = (validityStartDate && validityStartDate->isValid() ? *validityStartDate
                                                                                : Clock::now())
                               .toLocalTime();
    // Without a generator the class default of 365 days applies. A start of 2024-01-10 09:00 with
    // 30 days gives 2024-02-09 09:00.
    const qint64 days = generator ? generator->validityDays : VoucherGenerator().validityDays;
    const QDateTime expiry = base.addDays(days);
    // A day count that leads outside the range of QDateTime makes the sum invalid; the start is
    // returned then, so callers still get a valid date.
    return expiry.isValid() ? expiry : base;
}

// ---- Validate ---------------------------------------------------------------------------

ValidateVoucherRequest::ValidateVoucherRequest()
{
    // Done in the body and not in the initialiser list: unreadableSetting is declared after
    // storeId and must already be constructed when it is passed.
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(-1);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(-1);
}

void ValidateVoucherRequest::mapping(JsonMap& map)
{
    // unreadableSetting is not mapped, so the JSON shows a failed setting only as -1. Whoever
    // sends the request must look at the member first.
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("VoucherCode", voucherCode);
}

void ValidateVoucherResponse::mapping(JsonMap& map)
{
    // Required here, whereas CreateVoucherResponse maps the same key as an ordinary one.
    mapRequired(map, "VoucherInfo", voucherInfo);
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    map("ResultErrorDetails", resultErrorDetails);
}

// ---- Create -----------------------------------------------------------------------------

CreateVoucherRequest::CreateVoucherRequest()
    : transactionTime(Clock::now())
{
    // transactionTime is already set by now: it is the moment the request was made, not the moment
    // it is sent.
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(-1);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(-1);
}

void CreateVoucherRequest::mapping(JsonMap& map)
{
    map("VoucherGeneratorCode", voucherGeneratorCode);
    map("Amount", amount);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("TransactionNumber", transactionNumber);
    // No dateTransform is named, unlike the dates of VoucherInfo; adding one would change the
    // request body.
    map("TransactionTime", transactionTime);
}

void CreateVoucherResponse::mapping(JsonMap& map)
{
    // The pointer starts null and the key is not required, so callers must test it before use.
    map("VoucherInfo", voucherInfo);
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    map("ResultErrorDetails", resultErrorDetails);
}

// ---- Redeem -----------------------------------------------------------------------------

RedeemVoucherRequest::RedeemVoucherRequest()
    : receiptDay(Clock::now())
    , receiptId(UuidSource::next())
{
    // The receipt day and id are taken once, at construction, so a request kept for another try
    // still holds the same ones.
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(-1);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(-1);
}

void RedeemVoucherRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("VoucherCode", voucherCode);
    map("TransactionNumber", transactionNumber);
    // Neither this nor ReceiptId names a transform, which keeps both out of the body. They serve
    // the device only.
    map("ReceiptDay", receiptDay);
    map("ReceiptId", receiptId);
    map("VoucherValue", voucherValue);
}

void RedeemVoucherResponse::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    map("ResultErrorDetails", resultErrorDetails);
}

void UseVoucherResult::mapping(JsonMap& map)
{
    // The outcome is in these three flags alone; there is no result code or message as in the
    // other replies.
    map("ShouldVoucherBeUnlocked", shouldVoucherBeUnlocked);
    map("IsVoucherUnlocked", isVoucherUnlocked);
    map("IsVoucherRedeemed", isVoucherRedeemed);
}

// ---- VoucherGenerators ------------------------------------------------------------------

void VoucherGenerators::mapping(JsonMap& map)
{
    map("VoucherGeneratorId", voucherGeneratorId);
    // The entity set uses the short keys "Code" and "Name" where the nested generator has
    // "VoucherGeneratorCode" and "VoucherGeneratorName", so the two mappings are not
    // interchangeable.
    map("Code", code);
    map("Name", name);
    map("StyleId", styleId);
    // Kept as text, as is CategoryCode below; the nested generator reads its type and category as
    // enumerations through the raw-value tables.
    map("VoucherType", voucherType);
    map("IsGiftCard", isGiftCard);
    map("IsolationLevel", isolationLevel);
    // Starts at 0 in this class, not at the 365 of VoucherGenerator.
    map("ValidityDays", validityDays);
    map("ValidityStartDate", validityStartDate);
    map("IsPlasticGift", isPlasticGift);
    map("Message", message);
    // Mapped as plain numbers, without the rounding to cents that the nested generator's limits
    // get.
    map("MinValue", minValue);
    map("MaxValue", maxValue);
    map("IsRefundable", isRefundable);
    map("AssignExistingCode", assignExistingCode);
    map("MaxUseCount", maxUseCount);
    map("Cumulative", cumulative);
    map("IsScalable", isScalable);
    map("IsPOSVisible", isPOSVisible);
    map("PrintBarcode", printBarcode);
    map("RepositoryType", repositoryType);
    map("RepositoryWSAddress", repositoryWSAddress);
    map("AllowReuse", allowReuse);
    map("CategoryCode", categoryCode);
    map("IsRedeemedByPromotion", isRedeemedByPromotion);
    map("CumulativeCount", cumulativeCount);
    map("CodeAssignmentMode", codeAssignmentMode);
    map("PosPaymentTypeId", posPaymentTypeId);
    map("DiscountCauseId", discountCauseId);
    map("Prefix", prefix);
    map("RedemptionType", redemptionType);
}
