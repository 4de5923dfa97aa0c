/*
 * Binds the store setup, the login reply, users, companies and stores to their JSON keys, one
 * mapping body serving both reading and writing. Values JSON has no type for, such as identifiers,
 * dates, images and permission lists, pass through a transform named in the binding. The login
 * reply carries the store setup as a nested record, and a store carries its company, which carries
 * its country. Constructors create those last two objects up front, and mapRequired binds them, so
 * code may follow them without a null check. The small text methods turn optional fields into
 * something a list can show.
 */
#include "records/StoreSetupRecords.h"

#include "platform/UuidSource.h"
#include "records/Formatting.h"
#include "records/RequiredRecord.h"

// ---- Store setup --------------------------------------------------------------------------

void StoreSetup_Result::mapping(JsonMap& map)
{
    map("ReceiptHeader", receiptHeader);
    map("ReceiptFooter", receiptFooter);
    // SecurityKey, LoginPassword and APIKeyGooglePlaces are bound like ordinary fields, so JSON
    // written from this record contains them in readable form. Keep that JSON out of logs, not
    // just the fields.
    map("SecurityKey", securityKey);
    map("CustomerNumber", customerNumber);
    map("LoginName", loginName);
    map("LoginPassword", loginPassword);
    map("IsOpticalClient", isOpticalClient);
    map("ClientName", clientName);
    map("AdvanceRequiredValue", advanceRequiredValue);
    map("POSWorkOrderAdvanceType", posWorkOrderAdvanceType);
    map("AdvanceMessageLine1", advanceMessageLine1);
    map("AdvanceMessageLine2", advanceMessageLine2);
    map("IsEditingProductsEnabled", isEditingProductsEnabled);
    map("IsAddingNewUserEnabled", isAddingNewUserEnabled);
    map("PrintWorkOrderLabel", printWorkOrderLabel);
    map("AuthSensitiveDataRequirements", authSensitiveDataRequirements);
    map("AuthMarketingNotificationsRequirements", authMarketingNotificationsRequirements);
    map("AuthMarketingAnalysisRequirements", authMarketingAnalysisRequirements);
    map("AuthThirdPartiesAnalysisRequirements", authThirdPartiesAnalysisRequirements);
    map("AuthSensitiveDataReportType", authSensitiveDataReportType);
    map("AuthMarketingNotificationsReportType", authMarketingNotificationsReportType);
    map("AuthMarketingAnalysisReportType", authMarketingAnalysisReportType);
    map("AuthThirdPartiesAnalysisReportType", authThirdPartiesAnalysisReportType);
    map("POSAllowModifyWorkOrder", posAllowModifyWorkOrder);
    map("PrinterEthernetIp", printerEthernetIp);
    map("PrinterManufacturer", printerManufacturer);
    map("PrinterModel", printerModel);
    map("TerminalId", terminalId);
    map("TerminalIp", terminalIp);
    map("TerminalPort", terminalPort);
    map("AssembleCanTakePhoto", assembleCanTakePhoto);
    map("WorkOrderGlassesMaxCount", workOrderGlassesMaxCount);
    map("UseGlassesVatOnComponents", useGlassesVatOnComponents);
    map("WorkOrderDefaultState", WorkOrderDefaultState);
    map("SMSProvider", SMSProvider);
    map("ECRMPrintPreviousPointsBalance", ECRMPrintPreviousPointsBalance);
    map("ECRMFidelityMessage", ECRMFidelityMessage);
    // The transform is what lets a date travel; a date bound without one is neither read nor
    // written. The same holds for LotteryStartingDate.
    map("RTStartingDate", RTStartingDate, dateTransform);
    map("AuthSensitiveDataDescription", authSensitiveDataDescription);
    map("AuthMarketingNotificationsDescription", authMarketingNotificationsDescription);
    map("AuthMarketingAnalysisDescription", authMarketingAnalysisDescription);
    map("AuthThirdPartiesAnalysisDescription", authThirdPartiesAnalysisDescription);
    map("PrivacySignedExternally", privacySignedExternally);
    map("IsSearchContactOnHQEnabled", isSearchContactOnHQEnabled);
    map("LotteryStartingDate", lotteryStartingDate, dateTransform);
    map("LotteryStartingFirmwareVersion", lotteryStartingFirmwareVersion);
    map("WelcomeVoucherGeneratorId", welcomeVoucherGeneratorId);
    map("PosSalesContactRequired", posSalesContactRequired);
    map("IsPaymentRoundingEnabled", isPaymentRoundingEnabled);
    map("IsECRMFidelityEnabled", isECRMFidelityEnabled);
    map("IsHWSFidelityEnabled", isHWSFidelityEnabled);
    map("APIKeyGooglePlaces", apiKeyGooglePlaces);
    map("EnableClinicalStatusValidation", enableClinicalStatusValidation);
    map("PrinterBarcodeType", printerBarcodeType);
}

// ---- Login reply --------------------------------------------------------------------------

std::optional<QStringList> PermissionNamesTransform::read(const QJsonValue& json)
{
    // A number, null or array gives no value rather than an empty list, which keeps "not a text"
    // apart from "a text without names".
    if (!json.isString())
        return std::nullopt;
    // Splits at each comma and nothing else: "A, B" gives "A" and " B" with its leading blank, and
    // "A,,B" gives three names, the middle one empty. A lookup by exact name has to allow for
    // that.
    return json.toString().split(u',');
}

// The reverse of read for names that contain no comma; a name "A,B" would come back as two. An
// empty list is written as the empty text, which reads back as a list holding one empty name, so
// test for a name and not for an empty list.
QJsonValue PermissionNamesTransform::write(const QStringList& value)
{
    return value.join(u',');
}

void UserValidationResponse::mapping(JsonMap& map)
{
    map("Message", message);
    map("StoreId", storeId);
    map("StoreCode", storeCode);
    map("UserId", userId, uuidTransform);
    map("UserCode", userCode);
    map("UserName", userName);
    map("IsUsernameOrPasswordInvalid", isUsernameOrPasswordInvalid);
    map("IsUsernameDisabled", isUsernameDisabled);
    map("IsAdministrative", isAdministrative);
    map("ChangePasswordOnFirstLogon", changePasswordOnFirstLogon);
    map("CurrencyId", currencyId);
    // The two lists arrive as comma-separated texts and are never sent back.
    if (map.isReading()) {
        // The transform can write as well as read, so without the surrounding check both texts
        // would appear in a written reply.
        map("UserPermissionsString", userPermissions, permissionNamesTransform);
        map("UserRolesString", userRoles, permissionNamesTransform);
    }
    map("CountryId", countryId);
    map("CountryCode", countryCode);
    map("CompanyId", companyId);
    map("CompanyCode", companyCode);
    map("CompanyName", companyName);
    map("TwoLettersISOCultureCode", twoLettersISOCultureCode);
    // Bound with plain map and not created by a constructor, unlike a store's company: the pointer
    // is null in a new reply, so check it before use.
    map("StoreSetup_Result", storeSetup);
}

QString UserValidationResponse::currencySymbol() const
{
    // The leading :: picks the free function. Inside this method the bare name finds the member
    // itself, which takes no argument, and the call would not compile.
    return ::currencySymbol(currencyId);
}

// ---- Users --------------------------------------------------------------------------------

void SecuritySystemUser::mapping(JsonMap& map)
{
    // Bound without uuidTransform, so Oid does not travel in either direction, whereas UserRole
    // below passes its identifier through the transform.
    map("Oid", userId);
    map("UserName", userName);
}

// Gives the row a newly generated identifier, since the field is not optional. Until mapping reads
// a UserId, it names no back-office user.
UserRole::UserRole()
    : userId(UuidSource::next())
{
}

void UserRole::mapping(JsonMap& map)
{
    map("UserId", userId, uuidTransform);
    map("UserName", userName);
    map("RoleId", roleId, uuidTransform);
    map("RoleName", roleName);
    map("RoleCode", roleCode);
    // Unlike the lists of the login reply, this one is bound for both directions.
    map("PermissionsName", permissionsName, permissionNamesTransform);
}

QString UserRole::displayName() const
{
    return userName.value_or(QString());
}

void UserRequest::mapping(JsonMap& map)
{
    // Spelled with a small n, unlike "UserName" in the other records. JSON keys are
    // case-sensitive, so keep the difference.
    map("Username", username);
    map("RoleCode", roleCode);
}

void UserResponse::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    // The field is a text, so it needs no transform; code that wants a QUuid has to parse it.
    map("UserId", userId);
}

void StoreInformationResponse::mapping(JsonMap& map)
{
    map("odata.metadata", odataMetadata);
    map("UserId", userId, uuidTransform);
    map("StoreId", storeId);
    map("ResponseMessage", responseMessage);
}

// ---- Companies and stores -----------------------------------------------------------------

Company::Company()
    : country(std::make_shared<Country>())
{
}

void Company::mapping(JsonMap& map)
{
    map("CompanyId", companyId);
    map("Code", code);
    map("ExternalCode", externalCode);
    map("Name", name);
    map("Description", description);
    map("VatCode", vatCode);
    map("FiscalCode", fiscalCode);
    map("Type", type);
    map("IsConsignment", isInConsignment);
    map("IsDefaultCompany", isDefaultCompany);
    map("Address", address);
    map("PostalCode", postalCode);
    map("City", city);
    map("RegionCode", regionCode);
    // The counterpart of the constructor, which creates the country before any reading takes
    // place.
    mapRequired(map, "Countries", country);
    map("Tel", tel);
    map("Fax", fax);
    map("Email", email);
    map("StreetNumber", streetNumber);
    map("ApartmentNumber", apartmentNumber);
    map("PaymentTypeId", paymentTypeId);
    map("BanckId", bankId);
    map("VatId", vatId);
    map("IsGoodsSupplier", isGoodsSupplier);
    map("ZoneId", zoneId);
    map("IsolationLevel", isolationLevel);
    map("OwnerName", ownerName);
    map("HealthInsuranceCode", healthInsuranceCode);
    // JSON cannot hold a QImage, hence the transform.
    map("DocumentHeaderImage", documentHeaderImage, imageTransform);
}

// An unset name gives an empty text; code and description are not used in its place.
QString Company::displayName() const
{
    return name.value_or(QString());
}

// Creating the company also creates its country, so company->country can be followed even in a new
// store.
Store::Store()
    : company(std::make_shared<Company>())
{
}

void Store::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("Code", code);
    map("ExternalCode", externalCode);
    map("Name", name);
    map("Description", description);
    mapRequired(map, "Companies", company);
    map("Address", address);
    // A text here but a whole number in Company, so a value like "12/A" fits only the store's
    // field.
    map("StreetNumber", streetNumber);
    map("ApartmentNumber", apartmentNumber);
    map("PostalCode", postalCode);
    map("City", city);
    map("RegionCode", regionCode);
    map("Tel", tel);
    map("Fax", fax);
    map("Email", email);
}

QString Store::displayName() const
{
    QString text = code.value_or(QString());
    // Tests whether the name is set, not whether it has content: code "001" with a set but empty
    // name gives "001 - ".
    if (name)
        text += QStringLiteral(" - ") + *name;
    return text;
}
