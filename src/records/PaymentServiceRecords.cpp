/*
 * Ties the fields of the payment and loyalty-card records to their JSON keys. One mapping per
 * record serves both reading and writing, the JsonMap passed in deciding the direction, so a key
 * changed here changes for both. The two request types also fill in store and cash register from
 * DeviceSettings as they are constructed, before any mapping runs.
 */
#include "records/PaymentServiceRecords.h"

#include "records/DeviceSettings.h"

// ---- PaymentType ------------------------------------------------------------------------

void PaymentType::mapping(JsonMap& map)
{
    map("PosPaymentTypeId", PosPaymentTypeId);
    map("Name", Name);
    map("IsMoneyMovementEnabled", IsMoneyMovementEnabled);
    map("Code", Code);
    map("CategoryCode", CategoryCode);
    // JSON has no picture type, so the icon goes through imageTransform, unlike the other fields.
    map("ImageIcon", ImageIcon, imageTransform);
    map("IsEnabled", IsEnabled);
    map("PaymentIndex", PaymentIndex);
    map("BackColor1", BackColor1);
    map("BackColor2", BackColor2);
    map("ExternalCode", ExternalCode);
    map("IsRefundEnabled", IsRefundEnabled);
    map("RoundingMode", RoundingMode);
}

QString PaymentType::displayName() const
{
    return Name.value_or(QString());
}

std::shared_ptr<PaymentType> PaymentType::copy() const
{
    return std::make_shared<PaymentType>(*this);
}

// ---- PTTransactionResult ----------------------------------------------------------------

void PTTransactionResult::mapping(JsonMap& map)
{
    map("odata.metadata", odataMetadata);
    map("IsTransactionOK", isTransactionOK);
    map("TransactionMessage", transactionMessage);
    map("STAN", stan);
    map("PAN", pan);
    map("Ticket", ticket);
    map("CardType", cardType);
}

// ---- Pending payments -------------------------------------------------------------------

void PendingPayment::mapping(JsonMap& map)
{
    // The identifier is documented both as "Id" and as "id"; either is read, "Id" is the
    // one written.
    if (map.isReading())
        map("id", Id);
    // Comes after "id", so that "Id" is the last one read when a reply carries both.
    map("Id", Id);
    map("CustomerName", CustomerName);
    map("AmountToPay", AmountToPay);
    map("Status", Status);
    map("Currency", Currency);
}

void GetPendingPaymentsResponse::initWithJSON(const QJsonObject& object)
{
    // The mapping called is the virtual one, so a class derived from this one would have its own
    // keys read as well.
    JsonMap reader(object);
    mapping(reader);
}

void GetPendingPaymentsResponse::mapping(JsonMap& map)
{
    // The two result fields are inherited but mapped here by name, without calling the base's
    // mapping: a field added to DefaultResponse needs its own line here to be read.
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    // The key differs from the member's name.
    map("satispayPayments", PendingPayments);
}

// ---- Loyalty-card requests --------------------------------------------------------------

GetCardInfoRequest::GetCardInfoRequest()
{
    // A setting that yields no number becomes -1. Both calls get the same unreadableSetting, which
    // has room for one key even when both settings fail.
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(-1);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(-1);
}

// Delegates first, so a request made with a barcode has its settings read too.
GetCardInfoRequest::GetCardInfoRequest(const QString& barcode)
    : GetCardInfoRequest()
{
    this->barcode = barcode;
}

void GetCardInfoRequest::mapping(JsonMap& map)
{
    // unreadableSetting has no line here, which is what keeps it out of the body.
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("Barcode", barcode);
}

GetRedemptionRulesRequest::GetRedemptionRulesRequest()
{
    // The same steps as in GetCardInfoRequest, with the same -1 for a setting that gives no
    // number.
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(-1);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(-1);
}

GetRedemptionRulesRequest::GetRedemptionRulesRequest(const QString& barcode, qint64 points,
                                                     std::optional<qint64> usedPoints)
    : GetRedemptionRulesRequest()
{
    this->barcode = barcode;
    this->points = points;
    this->usedPoints = usedPoints;
}

void GetRedemptionRulesRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("Barcode", barcode);
    map("Points", points);
    // Optional, unlike Points, so that no used points given stays distinct from 0.
    map("UsedPoints", usedPoints);
}
