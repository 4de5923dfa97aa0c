#pragma once
// Vouchers and gift cards of the voucher service: the voucher with its generator, the
// validate, create and redeem requests and replies, the try-use reply, and the generators
// as the OData entity set lists them.

#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/SaleEnums.h"

enum class VoucherType { ECN = 0, FIN = 1, DSC = 2 };

enum class VoucherStatus {
    Inactive = 0,
    ValidityNotStarted = 1,
    Active = 2,
    Used = 3,
    Expired = 4,
    Disabled = 5,
    MaxUseCountExceeded = 6,
};

enum class VoucherCategory { VDV = 0, VDP = 1, VPV = 2, GFT = 3, TRG = 4 };

template <>
struct RawValues<VoucherType>
{
    static const QList<QPair<VoucherType, QJsonValue>>& table();
};

template <>
struct RawValues<VoucherStatus>
{
    static const QList<QPair<VoucherStatus, QJsonValue>>& table();
};

template <>
struct RawValues<VoucherCategory>
{
    static const QList<QPair<VoucherCategory, QJsonValue>>& table();
};

// Usable as keys of QHash and QSet.
inline size_t qHash(VoucherType value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
inline size_t qHash(VoucherStatus value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
inline size_t qHash(VoucherCategory value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

// The member's name as text ("FIN", "Used", "GFT").
QString caseName(VoucherType value);
QString caseName(VoucherStatus value);
QString caseName(VoucherCategory value);

// The generator of a voucher, as nested in VoucherInfo.
class VoucherGenerator : public Record
{
public:
    qint64 voucherGeneratorId = 0;
    QString voucherGeneratorCode;
    QString voucherGeneratorName;
    std::optional<VoucherCategory> categoryCode;
    std::optional<VoucherType> voucherType;
    QString redemptionType;
    QString repositoryType;
    QString repositoryWSAddress;
    std::optional<qint64> styleId;
    QString message;
    bool isScalable = false;
    bool cumulative = false;
    bool isRefundable = false;
    bool isRedeemedByPromotion = false;
    std::optional<double> minValue = 0.0;
    std::optional<double> maxValue = 0.0;
    std::optional<qint64> paymentTypeId;
    std::optional<QString> paymentTypeCode;
    std::optional<qint64> discountCauseId;
    qint64 validityDays = 365;

    void mapping(JsonMap& map) override;

    // A financial voucher that is not redeemed as one: type FIN with a redemption type
    // other than "FIN" (compared trimmed and in upper case).
    bool isFinancialVoucher() const;
};

// One voucher as the voucher service describes it.
class VoucherInfo : public Record
{
public:
    std::shared_ptr<VoucherGenerator> generator = std::make_shared<VoucherGenerator>();
    QString voucherCode;
    double amount = 0;
    std::optional<VoucherStatus> status;
    std::optional<QDateTime> activationTime;
    std::optional<QDateTime> validityStartDate;
    std::optional<QDateTime> validityEndDate;
    std::optional<QDateTime> createTime;
    QString currencyId;
    QString securityCode;
    QString salePaymentCategory;
    QString transactionNumber;
    QString resultCode;
    QString resultMessage;
    // Device only: what the sale does with the voucher, and its value before it paid.
    std::optional<VoucherStates> voucherAction;
    double initialAmount = 0;

    void mapping(JsonMap& map) override;

    // The end of validity when it is later than the epoch; otherwise the validity start
    // (or now) plus the generator's validity days in calendar days.
    QDateTime expiryDate() const;
};

// Body of "Vouchers/ValidateVoucher/1". Store and cash register come from the settings
// whenever one is made, from JSON too.
class ValidateVoucherRequest : public Record
{
public:
    ValidateVoucherRequest();

    qint64 storeId = -1;
    qint64 cashRegister = -1;
    QString voucherCode;
    // Never sent: the key of the setting that did not read as a whole number when the
    // request was made (its field is then -1); empty when both read. Such a request must
    // not be sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class ValidateVoucherResponse : public Record
{
public:
    std::shared_ptr<VoucherInfo> voucherInfo = std::make_shared<VoucherInfo>();
    QString resultCode;
    QString resultMessage;
    QString resultErrorDetails;

    void mapping(JsonMap& map) override;
};

// Body of "Vouchers/CreateVoucher". An unreadable store or cash register gives -1.
// The transaction time has no JSON form and is never sent.
class CreateVoucherRequest : public Record
{
public:
    CreateVoucherRequest();

    QString voucherGeneratorCode;
    double amount = 0;
    qint64 storeId = -1;
    qint64 cashRegister = -1;
    qint64 transactionNumber = 0;
    QDateTime transactionTime;
    // As ValidateVoucherRequest::unreadableSetting.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class CreateVoucherResponse : public Record
{
public:
    std::shared_ptr<VoucherInfo> voucherInfo;
    QString resultCode;
    QString resultMessage;
    std::optional<QString> resultErrorDetails;

    void mapping(JsonMap& map) override;
};

// The redeem request of the voucher service. The receipt day and id have no JSON form.
class RedeemVoucherRequest : public Record
{
public:
    RedeemVoucherRequest();

    qint64 storeId = -1;
    qint64 cashRegister = -1;
    QString voucherCode;
    qint64 transactionNumber = 0;
    QDateTime receiptDay;
    QUuid receiptId;
    double voucherValue = 0;
    // As ValidateVoucherRequest::unreadableSetting.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class RedeemVoucherResponse : public Record
{
public:
    QString resultCode;
    QString resultMessage;
    QString resultErrorDetails;

    void mapping(JsonMap& map) override;
};

// Reply of "Transaction/TryUseVoucher".
class UseVoucherResult : public Record
{
public:
    bool shouldVoucherBeUnlocked = false;
    bool isVoucherUnlocked = false;
    bool isVoucherRedeemed = false;

    void mapping(JsonMap& map) override;
};

// One row of the OData entity set "VoucherGenerators" (wider than VoucherGenerator).
// validityStartDate has no JSON form: it is never read.
class VoucherGenerators : public Record
{
public:
    qint64 voucherGeneratorId = 0;
    std::optional<QString> code;
    QString name;
    std::optional<qint64> styleId;
    QString voucherType;
    std::optional<bool> isGiftCard;
    std::optional<bool> isolationLevel;
    qint64 validityDays = 0;
    std::optional<QDateTime> validityStartDate;
    std::optional<bool> isPlasticGift;
    QString message;
    double minValue = 0;
    double maxValue = 0;
    std::optional<bool> isRefundable;
    std::optional<bool> assignExistingCode;
    qint64 maxUseCount = 0;
    std::optional<bool> cumulative;
    std::optional<bool> isScalable;
    std::optional<bool> isPOSVisible;
    std::optional<bool> printBarcode;
    std::optional<QString> repositoryType;
    std::optional<QString> repositoryWSAddress;
    std::optional<bool> allowReuse;
    QString categoryCode;
    std::optional<bool> isRedeemedByPromotion;
    std::optional<qint64> cumulativeCount;
    QString codeAssignmentMode;
    std::optional<qint64> posPaymentTypeId;
    std::optional<qint64> discountCauseId;
    std::optional<QString> prefix;
    std::optional<QString> redemptionType;

    void mapping(JsonMap& map) override;
};

using VoucherGeneratorsResponse = ODataListResponse<VoucherGenerators>;
