#pragma once
// The loyalty side of the back office: the card and its type, the card-info reply with its
// points, member and error blocks, redemption rules, card types, a customer's vouchers, the
// welcome voucher, and enrolment.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

// The points state of a card.
class CardInfo : public Record
{
public:
    qint64 totalPointsAmount = 0;
    qint64 availablePointsAmount = 0;
    qint64 blockedPointsAmount = 0;
    qint64 cardStatus = 0;

    void mapping(JsonMap& map) override;
};

// One type of loyalty card (one record per type). Pickers list it by name.
class FidelityCardTypes : public Record, public INameable
{
public:
    qint64 fidelityCardTypeId = 0;
    QString name;
    std::optional<qint64> companyId;
    // Money spent per point.
    std::optional<double> spendAmountForPoint;
    std::optional<double> discount;
    bool isEnabled = false;
    qint64 fidelityRedemptionTypeId = 0;
    std::optional<QString> code;
    bool isDefault = false;
    std::optional<qint64> maxAllowedPointsPerTransaction;
    // "HWS", "ECRM", "PBK" or another repository.
    std::optional<QString> repositoryType;
    // Barcode prefix of the type's cards.
    QString prefix;
    std::optional<qint64> voucherGeneratorId;
    std::optional<double> voucherValue;
    bool canEnrollVirtual = false;
    bool canEnrollCustomer = false;
    bool canUpdateCustomer = false;
    // Device only: a virtual card of this type was chosen.
    bool isVirtual = false;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};

// The points an amount earns at `spendForPoint` a point, for a sale and a work order alike:
// the quotient truncated towards zero, where one that misses a whole number only by the binary
// error of the division counts as that number (0.70 / 0.10 is 7, 2.30 / 0.10 is 23). No
// points for a spend of 0 or a quotient that is not a number; beyond the 64-bit range the
// count stops at its end.
qint64 loyaltyPointsFor(double amount, double spendForPoint);

// A customer's loyalty card. pendingRequestTime has no JSON form.
class FidelityCard : public Record
{
public:
    FidelityCard();

    std::shared_ptr<CardInfo> cardInfo;
    QString contactId;
    qint64 fidelityCardTypeId = 0;
    QString cardBarcode;
    bool isEnabled = false;
    qint64 activationStoreId = 1;
    QDateTime activationTime;
    std::optional<QDateTime> pendingRequestTime;
    // Sent by the server under "FidelityCardTypes".
    std::shared_ptr<FidelityCardTypes> fidelityCardType;

    void mapping(JsonMap& map) override;
    // Every field copied; the card info and the card type are the same objects.
    virtual std::shared_ptr<FidelityCard> copy() const;
};

using FidelityCardResponse = ODataListResponse<FidelityCard>;
using FidelityCardTypesResponse = ODataListResponse<FidelityCardTypes>;

class MemberInfo : public Record
{
public:
    QString membershipIdentifier;
    QString generatedMemberAlias;
    QStringList additionalGeneratedMemberAlias;

    void mapping(JsonMap& map) override;
};

class FidelityError : public Record
{
public:
    QString code;
    // Shown to the staff.
    QString userFriendlyMessage;
    QString systemErrorMessage;

    void mapping(JsonMap& map) override;
};

// Reply of "Fidelity/GetCardInfo": a failure whenever error is set.
class FidelityResponse : public Record
{
public:
    std::shared_ptr<CardInfo> cardInfo;
    std::shared_ptr<MemberInfo> memberInfo;
    std::shared_ptr<FidelityError> error;

    void mapping(JsonMap& map) override;
};

// Spending requiredPoints gives a discount of redemptionValue.
class RedemptionRule : public Record
{
public:
    qint64 requiredPoints = 0;
    double redemptionValue = 0;

    void mapping(JsonMap& map) override;
};

// Reply of "Fidelity/GetRedemptionRules": a failure whenever errorMessage is set.
class GetRedemptionRulesResponse : public Record
{
public:
    std::optional<qint64> resultCode;
    std::optional<QString> errorMessage;
    std::optional<QList<std::shared_ptr<RedemptionRule>>> rules;

    void mapping(JsonMap& map) override;
};

// Reply of "Fidelity/GetFidelityCardTypes".
class FidelityCardTypeEngineResponse : public Record
{
public:
    QList<std::shared_ptr<FidelityCardTypes>> fidelityCardTypes;
    qint64 resultCode = -1;
    QString errorMessage;

    void mapping(JsonMap& map) override;
};

// Body of "Contacts/GetContactVouchers". Store and cash register come from the settings
// (unset when a setting is not a whole number); the caller sets contactId.
class ContactVouchersRequest : public Record
{
public:
    ContactVouchersRequest();

    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    QString contactId;
    // Never sent: the key of the first setting the request could not read; empty when all
    // read. Such a request must not be sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class ContactVoucher : public Record
{
public:
    QString contactId;
    std::optional<QString> voucherCode;
    std::optional<QString> voucherName;

    void mapping(JsonMap& map) override;
};

class ContactVouchersResponse : public Record
{
public:
    QList<std::shared_ptr<ContactVoucher>> contactVouchers;

    void mapping(JsonMap& map) override;
};

// Body of "Contacts/TryGenerateWelcomeVoucherForContact"; the user is the logged-in one.
class WelcomeVoucherRequest : public Record
{
public:
    WelcomeVoucherRequest();

    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    QString userId;
    QString contactId;
    // As ContactVouchersRequest::unreadableSetting; also names a missing logged-in user.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class WelcomeVoucherResponse : public Record
{
public:
    bool isContactValid = false;
    bool shouldGenerateVoucher = false;
    std::optional<QString> voucherCode;
    bool isEmailSent = false;
    bool isSMSSent = false;

    void mapping(JsonMap& map) override;
};

// Body of the enrolment operations ("Fidelity/RegisterClientFidelity",
// "Fidelity/UpdateClientFidelity", "Fidelity/RequestVirtualFidelity").
class RegisterClientFidelityRequest : public Record
{
public:
    RegisterClientFidelityRequest();

    qint64 storeId = -1;
    qint64 cashRegister = -1;
    std::optional<QString> barcode = QString();
    QString firstName;
    QString lastName;
    // "yyyy-MM-dd".
    std::optional<QString> birthDate = QString();
    // 1 man, 2 otherwise.
    std::optional<qint64> gender = 0;
    std::optional<QString> streetName = QString();
    std::optional<QString> streetNumber = QString();
    std::optional<QString> postalCode = QString();
    std::optional<QString> city = QString();
    std::optional<QString> mobile = QString();
    std::optional<QString> email = QString();
    std::optional<QString> region = QString();
    std::optional<QString> fiscalCode = QString();
    bool sensitiveData = false;
    bool marketingContent = false;
    bool profilingContent = false;
    std::optional<QString> fidelityCustomerId;
    std::optional<QString> repositoryType;
    // As ContactVouchersRequest::unreadableSetting (the field is then -1).
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class RegisterClientFidelityResponse : public Record
{
public:
    QString fidelityCustomerId;
    QString barcode;
    qint64 resultCode = -1;
    QString errorMessage;

    void mapping(JsonMap& map) override;
};

class VirtualFidelityCardRequest : public Record
{
public:
    VirtualFidelityCardRequest();

    qint64 storeId = -1;
    qint64 cashRegister = -1;
    QString contactId;
    QString firstName;
    QString lastName;
    QString email;
    bool sensitiveData = false;
    // As ContactVouchersRequest::unreadableSetting (the field is then -1).
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class VirtualFidelityCardResponse : public Record
{
public:
    QString cardNumber;
    qint64 fidelityCardTypeId = -1;
    qint64 resultCode = -1;
    QString errorMessage;

    void mapping(JsonMap& map) override;
};
