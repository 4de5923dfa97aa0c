/*
 * Binds the day-close records and the report figures to their JSON keys, and sets the identifiers
 * that new records start with. Past closes are read as rows, one close arrives with its movements
 * and VAT lines nested in it, and a separate request carries the confirmed amounts back.
 * Constructors fill identifiers with random values, which stand only until a reply or the caller
 * replaces them. Amounts are handled in three ways: as texts, as plain numbers, or through
 * amountTransform.
 */
#include "records/DayCloseRecords.h"

#include "platform/Clock.h"
#include "platform/UuidSource.h"

FiscalDayClosesViewer::FiscalDayClosesViewer()
    : fiscalDayCloseId(UuidSource::next())
    , day(Clock::now())
{
}

void FiscalDayClosesViewer::mapping(JsonMap& map)
{
    map("FiscalDayCloseId", fiscalDayCloseId, uuidTransform);
    map("Day", day, dateTransform);
    map("User", user);
    // This and the four amounts below are texts, so they must be converted before any sum or
    // comparison by size.
    map("OpenDayCash", openDayCash);
    map("CloseDayCash", closeDayCash);
    map("SalesCash", salesCash);
    map("SalesDebitCard", salesDebitCard);
    map("SalesCreditCard", salesCreditCard);
}

// The two identifiers are drawn separately, so a line built in code points to no existing close
// until storeDayCloseId is replaced.
StoreDayClosesFiscalDayVats::StoreDayClosesFiscalDayVats()
    : storeDayCloseVatId(UuidSource::next())
    , storeDayCloseId(UuidSource::next())
{
}

void StoreDayClosesFiscalDayVats::mapping(JsonMap& map)
{
    map("StoreDayCloseVatId", storeDayCloseVatId, uuidTransform);
    map("StoreDayCloseId", storeDayCloseId, uuidTransform);
    map("StoreId", storeId);
    map("VatId", vatId);
    map("VatRate", vatRate);
    map("Code", code);
    map("Description", description);
    map("DocumentType", documentType);
    map("VatValue", vatValue);
    map("ValueVatExcluded", valueVatExcluded);
    map("ValueVatIncluded", valueVatIncluded);
    map("PCValueVatIncluded", pcValueVatIncluded);
    map("FPValueVatIncluded", fpValueVatIncluded);
}

// userId is random here too and is not taken from the logged-in user.
StoreDayClosesFiscalDayMoneyMovements::StoreDayClosesFiscalDayMoneyMovements()
    : moneyMovementId(UuidSource::next())
    , userId(UuidSource::next())
{
}

void StoreDayClosesFiscalDayMoneyMovements::mapping(JsonMap& map)
{
    map("MoneyMovementId", moneyMovementId, uuidTransform);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("CreateTime", createTime);
    map("CauseAccountantKeyId", causeAccountantKeyId);
    map("SourceAccountantKeyId", sourceAccountantKeyId);
    map("DestinationAccountantKeyId", destinationAccountantKeyId);
    map("PosPaymentTypeId", posPaymentTypeId);
    map("Amount", amount);
    map("UserId", userId, uuidTransform);
    map("Notes", notes);
    map("CauseCode", causeCode);
    map("PosPaymentTypeCode", posPaymentTypeCode);
    map("Code", code);
    map("MovementType", movementType);
}

void StoreDayClosesResponse::mapping(JsonMap& map)
{
    map("storeDayCloseId", storeDayCloseId, uuidTransform);
    map("notes", notes);
    // Both lists are optional, so an unset list and an empty one are different states; test for a
    // value before walking through them.
    map("moneyMovements", moneyMovements);
    map("vats", vats);
}

StoreDayClosesRequest::StoreDayClosesRequest()
    : storeDayCloseId(UuidSource::next())
    , userId(UuidSource::next())
{
}

std::shared_ptr<StoreDayClosesRequest> StoreDayClosesRequest::init()
{
    auto request = std::make_shared<StoreDayClosesRequest>();
    // The constructor has just drawn a random identifier; clearing it keeps the request from
    // naming a close that does not exist. userId keeps its random value until the caller sets it.
    request->storeDayCloseId.reset();
    return request;
}

void StoreDayClosesRequest::mapping(JsonMap& map)
{
    map("StoreDayCloseId", storeDayCloseId, uuidTransform);
    map("UserId", userId, uuidTransform);
    map("StartDate", startDate);
    map("EndDate", endDate);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("CashDifference", cashDifference);
    map("Notes", notes);
    // These five keys start in lower case, unlike the others of this body. The fields are not
    // optional, so an amount nobody confirmed is 0 rather than unset.
    map("vat0Value", vat0Value);
    map("vat1Value", vat1Value);
    map("vat2Value", vat2Value);
    map("vat3Value", vat3Value);
    map("vat4Value", vat4Value);
}

void Commission::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("Day", day, dateTransform);
    map("OrdersAmount", ordersAmount, amountTransform);
    map("SalesAmount", salesAmount, amountTransform);
}

void Sales::mapping(JsonMap& map)
{
    map("RowNumber", rowNumber);
    map("Month", month);
    map("Year", year);
    // monthName has no binding, so whoever shows the row must fill it from month.
    map("Total", total, amountTransform);
}
