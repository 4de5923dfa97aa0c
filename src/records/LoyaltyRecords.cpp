/*
 * Binds the loyalty records to their JSON keys and works out the points that an amount earns.
 * JsonMap calls a record's mapping() and, for a nested record such as CardInfo, that record's own
 * mapping() in turn. The request constructors take store and cash register from the device
 * settings as they stand at that moment. A setting that cannot be read is noted in
 * unreadableSetting; no mapping() tests or writes that field, so the caller has to look at it
 * before encoding the request.
 */
#include "records/LoyaltyRecords.h"

#include "platform/Clock.h"
#include "records/DeviceSettings.h"

#include <cmath>
#include <limits>

void CardInfo::mapping(JsonMap& map)
{
    map("TotalPointsAmount", totalPointsAmount);
    map("AvailablePointsAmount", availablePointsAmount);
    map("BlockedPointsAmount", blockedPointsAmount);
    map("CardStatus", cardStatus);
}

qint64 loyaltyPointsFor(double amount, double spendForPoint)
{
    // Only a zero divisor is turned away here. Negative values go through: -7.50 at 2 a point is
    // -3.75 and gives -3.
    if (spendForPoint == 0)
        return 0;
    const double points = amount / spendForPoint;
    // Two finite numbers can still overflow to infinity, as 1e300 / 1e-300 does. That gives 0, not
    // the end of the range that a large finite quotient gets below.
    if (!std::isfinite(points))
        return 0;
    // Amounts are decimal while the division is binary: a quotient that far from a whole number
    // only by the binary error counts as that whole number; any other is truncated.
    const double nearest = std::round(points);
    // The tolerance is one part in 1e9 of the nearest whole number, and at least 1e-9 for small
    // quotients. 0.70 / 0.10 comes out just under 7, well within 7e-9, so it counts as 7, where
    // plain truncation would give 6. 19.99 / 10 is 1.999, which misses 2 by 0.001 and is truncated
    // to 1.
    const double whole =
        std::fabs(points - nearest) <= 1e-9 * std::max(1.0, std::fabs(nearest)) ? nearest : std::trunc(points);
    // Lies below 2^63 (about 9.22e18) because converting a double outside the qint64 range is
    // undefined behaviour. The cast at the end therefore sees only values strictly between the two
    // limits.
    constexpr double limit = 9.0e18;
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    if (whole <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

// ---- FidelityCardTypes ------------------------------------------------------------------

void FidelityCardTypes::mapping(JsonMap& map)
{
    map("FidelityCardTypeId", fidelityCardTypeId);
    map("Name", name);
    map("CompanyId", companyId);
    // Spend and discount are read by amountTransform, while VoucherValue below is bound as a plain
    // number: a text sent there unsets it.
    map("SpendAmountForPoint", spendAmountForPoint, amountTransform);
    map("Discount", discount, amountTransform);
    map("IsEnabled", isEnabled);
    map("FidelityRedemptionTypeId", fidelityRedemptionTypeId);
    map("Code", code);
    map("IsDefault", isDefault);
    map("MaxAllowedPointsPerTransaction", maxAllowedPointsPerTransaction);
    map("RepositoryType", repositoryType);
    map("Prefix", prefix);
    map("VoucherGeneratorId", voucherGeneratorId);
    map("VoucherValue", voucherValue);
    map("CanEnrollVirtual", canEnrollVirtual);
    map("CanEnrollCustomer", canEnrollCustomer);
    map("CanUpdateCustomer", canUpdateCustomer);
}

QString FidelityCardTypes::displayName() const
{
    return name;
}

// ---- FidelityCard -----------------------------------------------------------------------

FidelityCard::FidelityCard()
    : activationTime(Clock::now())
{
}

void FidelityCard::mapping(JsonMap& map)
{
    map("CardInfo", cardInfo);
    map("ContactId", contactId);
    map("FidelityCardTypeId", fidelityCardTypeId);
    map("CardBarcode", cardBarcode);
    map("IsEnabled", isEnabled);
    map("ActivationStoreId", activationStoreId);
    // A reply without this key, or with null, keeps the time that the constructor took from Clock.
    map("ActivationTime", activationTime, dateTransform);
    map("PendingRequestTime", pendingRequestTime);
    map("FidelityCardTypes", fidelityCardType);
}

std::shared_ptr<FidelityCard> FidelityCard::copy() const
{
    // Goes through the copy constructor, so activationTime is the original's and not the current
    // time. A class derived from FidelityCard has to override this, or its copy is only the
    // FidelityCard part.
    return std::make_shared<FidelityCard>(*this);
}

// ---- Card info --------------------------------------------------------------------------

void MemberInfo::mapping(JsonMap& map)
{
    map("MembershipIdentifier", membershipIdentifier);
    map("GeneratedMemberAlias", generatedMemberAlias);
    map("AdditionalGeneratedMemberAlias", additionalGeneratedMemberAlias);
}

void FidelityError::mapping(JsonMap& map)
{
    map("Code", code);
    map("UserFriendlyMessage", userFriendlyMessage);
    map("SystemErrorMessage", systemErrorMessage);
}

void FidelityResponse::mapping(JsonMap& map)
{
    map("CardInfo", cardInfo);
    map("MemberInfo", memberInfo);
    // Null or a missing key leaves a new reply without an error, but even an empty object creates
    // a FidelityError and so makes the reply a failure.
    map("Error", error);
}

// ---- Redemption and card types ----------------------------------------------------------

void RedemptionRule::mapping(JsonMap& map)
{
    map("RequiredPoints", requiredPoints);
    map("RedemptionValue", redemptionValue);
}

void GetRedemptionRulesResponse::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
    // An empty array gives an empty list, while null or a missing key leaves rules unset, so test
    // it before use.
    map("Rules", rules);
}

void FidelityCardTypeEngineResponse::mapping(JsonMap& map)
{
    map("FidelityCardTypes", fidelityCardTypes);
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
}

// ---- Customer vouchers ------------------------------------------------------------------

ContactVouchersRequest::ContactVouchersRequest()
{
    storeId = DeviceSettings::storeId(unreadableSetting);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting);
}

void ContactVouchersRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("ContactId", contactId);
}

void ContactVoucher::mapping(JsonMap& map)
{
    map("ContactId", contactId);
    map("VoucherCode", voucherCode);
    map("VoucherName", voucherName);
}

void ContactVouchersResponse::mapping(JsonMap& map)
{
    map("ContactVouchers", contactVouchers);
}

WelcomeVoucherRequest::WelcomeVoucherRequest()
{
    storeId = DeviceSettings::storeId(unreadableSetting);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting);
    // The user is looked up last, and its key is noted only when no earlier setting has failed, so
    // the first failure stays on record.
    if (const auto user = DeviceSettings::loggedInUserIdText())
        userId = *user;
    else if (unreadableSetting.isEmpty())
        unreadableSetting = DeviceSettings::loggedInUserIdKey;
}

void WelcomeVoucherRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("UserId", userId);
    map("ContactId", contactId);
}

void WelcomeVoucherResponse::mapping(JsonMap& map)
{
    map("IsContactValid", isContactValid);
    map("ShouldGenerateVoucher", shouldGenerateVoucher);
    map("VoucherCode", voucherCode);
    map("IsEmailSent", isEmailSent);
    map("IsSMSSent", isSMSSent);
}

// ---- Enrolment --------------------------------------------------------------------------

RegisterClientFidelityRequest::RegisterClientFidelityRequest()
{
    // Both fields are plain numbers, so a -1 would be written into the body like a real value;
    // only unreadableSetting tells the caller that the read failed.
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(-1);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(-1);
}

void RegisterClientFidelityRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    // The optional fields from here to FiscalCode start with a value, so untouched ones still
    // travel, as empty texts or 0 for Gender. FidelityCustomerId and RepositoryType start unset
    // and are left out unless the body asks for nulls.
    map("Barcode", barcode);
    map("FirstName", firstName);
    map("LastName", lastName);
    map("BirthDate", birthDate);
    map("Gender", gender);
    map("StreetName", streetName);
    map("StreetNo", streetNumber);
    map("PostalCode", postalCode);
    map("City", city);
    map("Mobile", mobile);
    map("Email", email);
    map("Region", region);
    map("FiscalCode", fiscalCode);
    map("SensitiveData", sensitiveData);
    map("MarketingContent", marketingContent);
    map("ProfilingContent", profilingContent);
    map("FidelityCustomerId", fidelityCustomerId);
    map("RepositoryType", repositoryType);
}

void RegisterClientFidelityResponse::mapping(JsonMap& map)
{
    map("FidelityCustomerId", fidelityCustomerId);
    map("Barcode", barcode);
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
}

VirtualFidelityCardRequest::VirtualFidelityCardRequest()
{
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(-1);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(-1);
}

void VirtualFidelityCardRequest::mapping(JsonMap& map)
{
    // No field here is optional, so the body carries each of these keys even when its text is
    // empty.
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("ContactId", contactId);
    map("FirstName", firstName);
    map("LastName", lastName);
    map("Email", email);
    map("SensitiveData", sensitiveData);
}

void VirtualFidelityCardResponse::mapping(JsonMap& map)
{
    map("CardNumber", cardNumber);
    map("FidelityCardTypeId", fidelityCardTypeId);
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
}
