#pragma once
// Who works at the cash register and how the store is set up: the login reply with the
// store setup it carries, back-office users and roles, stores and companies.
//
// The store setup holds secrets (the lens supplier's password and security key, the places
// service's API key): they travel as the server sends them and stay in memory for the
// operations that use them, but never go to the console or a log.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PlaceRecords.h"

#include <QStringList>

// The configuration of the store and cash register ("StoreSetup_Result" of the login reply).
// Texts compared with fixed values: "Y", "N", "AUTO" exactly; "MLT" and "CODE128" in upper case.
class StoreSetup_Result : public Record
{
public:
    QString receiptHeader;
    QString receiptFooter;
    // Lens supplier's order service: secret, never logged.
    QString securityKey;
    QString customerNumber;
    QString loginName;
    // Lens supplier's order service: secret, never logged.
    QString loginPassword;
    bool isOpticalClient = false;
    QString clientName;
    // Per cent of a work order's amount.
    qint64 advanceRequiredValue = 0;
    QString posWorkOrderAdvanceType = QStringLiteral("FIN");
    QString advanceMessageLine1;
    QString advanceMessageLine2;
    bool isEditingProductsEnabled = true;
    bool isAddingNewUserEnabled = false;
    bool printWorkOrderLabel = true;
    QString authSensitiveDataRequirements;
    QString authMarketingNotificationsRequirements;
    QString authMarketingAnalysisRequirements;
    QString authThirdPartiesAnalysisRequirements;
    QString authSensitiveDataReportType;
    QString authMarketingNotificationsReportType;
    QString authMarketingAnalysisReportType;
    QString authThirdPartiesAnalysisReportType;
    bool posAllowModifyWorkOrder = false;
    QString printerEthernetIp;
    QString printerManufacturer;
    QString printerModel;
    QString terminalId;
    QString terminalIp;
    QString terminalPort;
    bool assembleCanTakePhoto = true;
    qint64 workOrderGlassesMaxCount = 1;
    bool useGlassesVatOnComponents = true;
    QString WorkOrderDefaultState = QStringLiteral("MAN");
    QString SMSProvider;
    bool ECRMPrintPreviousPointsBalance = true;
    QString ECRMFidelityMessage;
    std::optional<QDateTime> RTStartingDate;
    QString authSensitiveDataDescription;
    QString authMarketingNotificationsDescription;
    QString authMarketingAnalysisDescription;
    QString authThirdPartiesAnalysisDescription;
    QString privacySignedExternally = QStringLiteral("N");
    bool isSearchContactOnHQEnabled = false;
    std::optional<QDateTime> lotteryStartingDate;
    QString lotteryStartingFirmwareVersion;
    std::optional<QString> welcomeVoucherGeneratorId;
    bool posSalesContactRequired = false;
    bool isPaymentRoundingEnabled = false;
    bool isECRMFidelityEnabled = false;
    bool isHWSFidelityEnabled = false;
    // Places service key: secret, never logged.
    QString apiKeyGooglePlaces;
    bool enableClinicalStatusValidation = false;
    QString printerBarcodeType = QStringLiteral("CODE39");

    void mapping(JsonMap& map) override;
};

// The login reply of "ValidateUser". A new reply refuses the login until the server says
// otherwise.
class UserValidationResponse : public Record
{
public:
    QString message;
    qint64 storeId = -1;
    QString storeCode;
    std::optional<QUuid> userId;
    std::optional<qint64> userCode;
    std::optional<QString> userName;
    bool isUsernameOrPasswordInvalid = true;
    bool isUsernameDisabled = true;
    bool isAdministrative = false;
    bool changePasswordOnFirstLogon = false;
    // ISO code of the store's currency.
    QString currencyId;
    // Read from the comma-separated "UserPermissionsString" and "UserRolesString"; never
    // written.
    QStringList userPermissions;
    QStringList userRoles;
    qint64 countryId = -1;
    // Three letters ("ITA").
    QString countryCode;
    qint64 companyId = -1;
    QString companyCode;
    QString companyName;
    QString twoLettersISOCultureCode;
    std::shared_ptr<StoreSetup_Result> storeSetup;

    void mapping(JsonMap& map) override;

    // The symbol of currencyId ("EUR" gives €); any other code unchanged.
    QString currencySymbol() const;
};

// A back-office user as prescriptions name it. userId never travels (bound without a
// transform): the clinical-status editor sets it in memory.
class SecuritySystemUser : public Record
{
public:
    std::optional<QUuid> userId;
    std::optional<QString> userName;

    void mapping(JsonMap& map) override;
};
using SecuritySystemUserResponse = ODataListResponse<SecuritySystemUser>;

// Permission names: one comma-separated text on the wire, a list in memory. Nothing is
// trimmed and empty parts are kept; the empty text reads as one empty name.
struct PermissionNamesTransform
{
    using Value = QStringList;
    static std::optional<QStringList> read(const QJsonValue& json);
    static QJsonValue write(const QStringList& value);
};
inline constexpr PermissionNamesTransform permissionNamesTransform{};

// A user with role and permissions, a row of "WSGetUserAndRole"; listed by userName.
class UserRole : public Record, public INameable
{
public:
    UserRole();

    QUuid userId;
    std::optional<QString> userName;
    std::optional<QUuid> roleId;
    std::optional<QString> roleName;
    std::optional<QString> roleCode;
    QStringList permissionsName;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using UserRolesResponse = ODataListResponse<UserRole>;

// Body of "Users/AddUserAndUserRole".
class UserRequest : public Record
{
public:
    std::optional<QString> username;
    std::optional<QString> roleCode;

    void mapping(JsonMap& map) override;
};

// Reply of "Users/AddUserAndUserRole"; userId is the new user's identifier as text.
class UserResponse : public Record
{
public:
    std::optional<qint64> resultCode;
    std::optional<QString> resultMessage;
    std::optional<QString> userId;

    void mapping(JsonMap& map) override;
};

// Reply of the new-store registration "RegisterNewUser".
class StoreInformationResponse : public Record
{
public:
    std::optional<QString> odataMetadata;
    std::optional<QUuid> userId;
    std::optional<qint64> storeId;
    std::optional<QString> responseMessage;

    void mapping(JsonMap& map) override;
};

// A company: the logged-in user's own firm or a supplier ("Companies"); listed by name.
// Its country travels under "Countries" (one object) and is never unset.
class Company : public Record, public INameable
{
public:
    Company();

    std::optional<qint64> companyId;
    std::optional<QString> code;
    std::optional<QString> externalCode;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> vatCode;
    std::optional<QString> fiscalCode;
    std::optional<QString> type;
    std::optional<bool> isInConsignment;
    std::optional<bool> isDefaultCompany;
    std::optional<QString> address;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> regionCode;
    std::shared_ptr<Country> country;
    std::optional<QString> tel;
    std::optional<QString> fax;
    std::optional<QString> email;
    std::optional<qint64> streetNumber;
    std::optional<qint64> apartmentNumber;
    std::optional<qint64> paymentTypeId;
    // On the wire as "BanckId".
    std::optional<qint64> bankId;
    std::optional<qint64> vatId;
    std::optional<bool> isGoodsSupplier;
    std::optional<qint64> zoneId;
    std::optional<QString> isolationLevel;
    std::optional<QString> ownerName;
    std::optional<QString> healthInsuranceCode;
    std::optional<QImage> documentHeaderImage;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using CompaniesResponse = ODataListResponse<Company>;

// A store ("Stores"). Its company travels under "Companies" (one object) and is never unset.
class Store : public Record, public INameable
{
public:
    Store();

    std::optional<qint64> storeId;
    std::optional<QString> code;
    std::optional<QString> externalCode;
    std::optional<QString> name;
    std::optional<QString> description;
    std::shared_ptr<Company> company;
    std::optional<QString> address;
    std::optional<QString> streetNumber;
    std::optional<qint64> apartmentNumber;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<QString> regionCode;
    std::optional<QString> tel;
    std::optional<QString> fax;
    std::optional<QString> email;

    void mapping(JsonMap& map) override;
    // "code - name", either part alone ("001", " - Centro"), empty with neither.
    QString displayName() const override;
};
using StoresResponse = ODataListResponse<Store>;
