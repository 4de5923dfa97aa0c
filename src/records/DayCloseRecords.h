#pragma once
// The fiscal day close of a cash register (the list of past closes, one close's money
// movements and VAT lines, the body that saves it) and the figures of the report screens.

#include "records/Mapper.h"
#include "records/ODataListResponse.h"

// One past day close, a row of "FiscalDayClosesViewer". The cash amounts stay texts.
class FiscalDayClosesViewer : public Record
{
public:
    // A random identifier and the current moment until a reply replaces them.
    FiscalDayClosesViewer();

    QUuid fiscalDayCloseId;
    QDateTime day;
    std::optional<QString> user;
    std::optional<QString> openDayCash;
    std::optional<QString> closeDayCash;
    std::optional<QString> salesCash;
    std::optional<QString> salesDebitCard;
    std::optional<QString> salesCreditCard;

    void mapping(JsonMap& map) override;
};
using FiscalDayClosesViewerResponse = ODataListResponse<FiscalDayClosesViewer>;

// One VAT line of a day close. Amounts are plain JSON numbers, read unrounded; code places
// the line on the day-close screen ("V0" to "V4", "N0" to "N4").
class StoreDayClosesFiscalDayVats : public Record
{
public:
    StoreDayClosesFiscalDayVats();

    QUuid storeDayCloseVatId;
    QUuid storeDayCloseId;
    std::optional<qint64> storeId;
    std::optional<qint64> vatId;
    std::optional<qint64> vatRate;
    std::optional<QString> code;
    std::optional<QString> description;
    std::optional<QString> documentType;
    std::optional<double> vatValue;
    std::optional<double> valueVatExcluded;
    std::optional<double> valueVatIncluded;
    std::optional<double> pcValueVatIncluded;
    std::optional<double> fpValueVatIncluded;

    void mapping(JsonMap& map) override;
};

// One money movement of the day (cash fund, takings, payments in and out).
class StoreDayClosesFiscalDayMoneyMovements : public Record
{
public:
    StoreDayClosesFiscalDayMoneyMovements();

    QUuid moneyMovementId;
    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    // Never travels: bound without a date transform.
    std::optional<QDateTime> createTime;
    std::optional<qint64> causeAccountantKeyId;
    std::optional<qint64> sourceAccountantKeyId;
    std::optional<qint64> destinationAccountantKeyId;
    std::optional<qint64> posPaymentTypeId;
    std::optional<double> amount;
    QUuid userId;
    std::optional<QString> notes;
    std::optional<QString> causeCode;
    std::optional<QString> posPaymentTypeCode;
    std::optional<QString> code;
    std::optional<QString> movementType;

    void mapping(JsonMap& map) override;
};

// The reply of "StoreDayCloses"; its keys are in lower camel case.
class StoreDayClosesResponse : public Record
{
public:
    std::optional<QUuid> storeDayCloseId;
    std::optional<QString> notes;
    std::optional<QList<std::shared_ptr<StoreDayClosesFiscalDayMoneyMovements>>> moneyMovements;
    std::optional<QList<std::shared_ptr<StoreDayClosesFiscalDayVats>>> vats;

    void mapping(JsonMap& map) override;
};

// The body that saves a day close. The day-close screen makes it with init(); the default
// constructor is the one for JSON and gives storeDayCloseId a random identifier.
class StoreDayClosesRequest : public Record
{
public:
    // storeDayCloseId unset, a random userId, the five VAT amounts 0.
    static std::shared_ptr<StoreDayClosesRequest> init();
    StoreDayClosesRequest();

    std::optional<QUuid> storeDayCloseId;
    QUuid userId;
    // Never travel: bound without a date transform.
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    std::optional<double> cashDifference;
    std::optional<QString> notes;
    // The amounts confirmed for the VAT lines "V0" to "V4".
    double vat0Value = 0;
    double vat1Value = 0;
    double vat2Value = 0;
    double vat3Value = 0;
    double vat4Value = 0;

    void mapping(JsonMap& map) override;
};

// The commission figures of one day, a row of "WSCommissionsView".
class Commission : public Record
{
public:
    std::optional<qint64> storeId;
    std::optional<QDateTime> day;
    std::optional<double> ordersAmount;
    std::optional<double> salesAmount;

    void mapping(JsonMap& map) override;
};
using CommissionsResponse = ODataListResponse<Commission>;

// The sales total of one month (1 to 12), a row of "WSSalesView".
class Sales : public Record
{
public:
    std::optional<qint64> rowNumber;
    std::optional<qint64> month;
    std::optional<qint64> year;
    // Local: the month's short name shown by the chart.
    std::optional<QString> monthName;
    std::optional<double> total;

    void mapping(JsonMap& map) override;
};
using SalesResponse = ODataListResponse<Sales>;
