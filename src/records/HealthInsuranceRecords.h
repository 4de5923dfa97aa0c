#pragma once
// The store's health-expense receipts as the back office hands them to the health-expense
// transmission system: the load request, the reply with its receipt rows, and the
// company's transmission settings.

#include "records/Mapper.h"

class HealthInsuranceRequest : public Record
{
public:
    // A request as read from JSON: no store, cash register or company, both dates now,
    // a normal load ("N") listing the receipts ("L").
    HealthInsuranceRequest();

    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    std::optional<qint64> companyId;
    std::optional<qint64> senderCompanyId;
    QDateTime dateFrom;
    QDateTime dateTo;
    QString loadType = QStringLiteral("N");
    QString action = QStringLiteral("L");
    // Written as upper-case identifier texts.
    QList<QUuid> receipts;

    void mapping(JsonMap& map) override;

    // A request for the configured store and cash register and the logged-in company; none
    // when either setting is not a whole number.
    static std::shared_ptr<HealthInsuranceRequest> init();
};

class HealthInsuranceReceipt : public Record
{
public:
    // The mark a list row shows; the screen sets it on selected rows.
    enum class Accessory { None, Checkmark };

    std::optional<qint64> healthInsuranceReceiptId;
    // Bound without a transform: never read from a reply nor written.
    std::optional<QUuid> receiptId;
    std::optional<QDateTime> exportTime;
    std::optional<QString> protocolNumber;
    std::optional<QDateTime> issueDate;
    std::optional<qint64> cashRegister;
    std::optional<QString> documentFiscalNumber;
    std::optional<QString> contactFiscalCode;
    std::optional<double> amountMedicalDevice;
    std::optional<double> amountOther;
    std::optional<QDateTime> createTime;
    std::optional<double> totalAmount;
    std::optional<QString> contactName;
    std::optional<QDateTime> paymentDate;
    std::optional<qint64> receiptNumber;
    std::optional<QString> resultMessage;
    // 0 to 3: the sending state the health-expense screen shows.
    std::optional<qint64> sendStatus;
    std::optional<QString> rowType;
    std::optional<qint64> referenceCashRegister;
    std::optional<QDateTime> referenceCreateTime;
    std::optional<QString> referenceReceiptFiscalNumber;
    std::optional<QString> storeName;
    std::optional<QString> storeCode;
    // Local to the list.
    Accessory accessoryType = Accessory::None;

    void mapping(JsonMap& map) override;
};

// The company's access to the transmission system. User, password and PIN are the
// credentials the back office keeps: carried as they come, never logged or shown.
class HealthInsuranceSettings : public Record
{
public:
    std::optional<qint64> healthInsuranceSettingsId;
    std::optional<qint64> companyId;
    std::optional<QString> ownerType;
    std::optional<QString> environment;
    std::optional<QString> regionCode;
    std::optional<QString> aslCode;
    std::optional<QString> ssaCode;
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> pin;
    std::optional<qint64> senderCompanyId;
    std::optional<QString> vatCode;
    std::optional<QString> fiscalCode;

    void mapping(JsonMap& map) override;

    static std::shared_ptr<HealthInsuranceSettings> init();
};

// A reply without any of its keys reads as result code -1 with no receipts.
class HealthInsuranceResponse : public Record
{
public:
    QList<std::shared_ptr<HealthInsuranceReceipt>> receipts;
    std::shared_ptr<HealthInsuranceSettings> settings = std::make_shared<HealthInsuranceSettings>();
    qint64 resultCode = -1;
    QString errorMessage;

    void mapping(JsonMap& map) override;
};

class HISetSettingsRequest : public Record
{
public:
    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    std::shared_ptr<HealthInsuranceSettings> healthInsuranceSettings = std::make_shared<HealthInsuranceSettings>();

    void mapping(JsonMap& map) override;
};
