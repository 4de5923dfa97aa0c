/*
 * Turns the two decoders' requests and replies into JSON and back, with one mapping method per
 * record serving both directions. A request starts in an init function, which takes the store, and
 * for the universal decoder also the cash register, from the device settings and gives null
 * instead of a partly filled request. In the universal reply the kind is mapped first and then
 * selects the field that receives "ResultObject". The product-only decoder has a fixed reply shape
 * and needs no such choice.
 */
#include "records/BarcodeDecoderRecords.h"
#include "records/RequiredRecord.h"

#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/PlaceRecords.h"
#include "records/ProductRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new kind needs a row here as well as a case in DecodeBarcodeResult::mapping.
const QList<QPair<ResultTypes, QJsonValue>>& RawValues<ResultTypes>::table()
{
    static const QList<QPair<ResultTypes, QJsonValue>> values{
        {ResultTypes::None, 0},    {ResultTypes::Product, 1},      {ResultTypes::Voucher, 2},
        {ResultTypes::Contact, 3}, {ResultTypes::FidelityCard, 4}, {ResultTypes::Receipt, 5},
        {ResultTypes::WorkOrder, 6}, {ResultTypes::FiscalCode, 7},
    };
    return values;
}

DecodeFilter::DecodeFilter(bool allowDownloadContactOnProcessFidelity, bool allowProcessFidelityAfterContact,
                           bool allowProcessContactAfterFidelity)
    : allowDownloadContactOnProcessFidelity(allowDownloadContactOnProcessFidelity)
    , allowProcessFidelityAfterContact(allowProcessFidelityAfterContact)
    , allowProcessContactAfterFidelity(allowProcessContactAfterFidelity)
{
}

void DecodeFilter::mapping(JsonMap& map)
{
    map("AllowDownloadContactOnProcessFidelity", allowDownloadContactOnProcessFidelity);
    map("AllowProcessFidelityAfterContact", allowProcessFidelityAfterContact);
    map("AllowProcessContactAfterFidelity", allowProcessContactAfterFidelity);
}

// Mapping can change the request itself: a null filter is replaced in the field, not just in the
// JSON.
void DecodeBarcodeRequest::mapping(JsonMap& map)
{
    map("Barcode", barcode);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    // The decoder needs its options: a request without them carries the default ones.
    if (!filter)
        filter = std::make_shared<DecodeFilter>();
    mapRequired(map, "Filter", filter);
}

std::shared_ptr<DecodeBarcodeRequest> DecodeBarcodeRequest::init(const QString& barcode,
                                                                 std::shared_ptr<DecodeFilter> filter)
{
    const auto storeId = DeviceSettings::storeId();
    const auto cashRegister = DeviceSettings::cashRegister();
    // The test is for presence, not value: a store or cash register numbered 0 still gives a
    // request.
    if (!storeId || !cashRegister)
        return nullptr;
    auto request = std::make_shared<DecodeBarcodeRequest>();
    request->barcode = barcode;
    request->storeId = *storeId;
    request->cashRegister = *cashRegister;
    // A null argument must not be assigned, as it would wipe out the default filter made by the
    // field's initialiser.
    if (filter)
        request->filter = std::move(filter);
    return request;
}

void DecodeBarcodeResult::mapping(JsonMap& map)
{
    // This has to come before the switch, which reads resultType. For example, 2 becomes Voucher,
    // and "ResultObject" then goes to the voucher field.
    map("ResultType", resultType, rawValueTransform<ResultTypes>);
    map("ResultMessage", resultMessage);
    map("ResultCode", resultCode);
    switch (resultType) {
    case ResultTypes::None:
        break;
    case ResultTypes::Product:
        map("ResultObject", product);
        break;
    case ResultTypes::Voucher:
        map("ResultObject", voucher);
        break;
    case ResultTypes::Contact:
        map("ResultObject", contact);
        break;
    case ResultTypes::FidelityCard:
        // When reading, the same key is visited up to three times: as a probe for the id, as the
        // contact and as the card. When writing, just the card is mapped, so the contact is not
        // sent under that key.
        if (map.isReading()) {
            // The card's object doubles as its customer when it carries a customer id.
            std::shared_ptr<DummyContact> owner;
            map("ResultObject", owner);
            if (owner && owner->contactId)
                map("ResultObject", contact);
        }
        map("ResultObject", fidelityCard);
        break;
    case ResultTypes::Receipt:
        map("ResultObject", receipt);
        break;
    case ResultTypes::WorkOrder:
        map("ResultObject", workOrder);
        break;
    case ResultTypes::FiscalCode:
        map("ResultObject", fiscalCode);
        break;
    }
}

std::shared_ptr<DecodeBarcodeResult> DecodeBarcodeResult::init()
{
    return std::make_shared<DecodeBarcodeResult>();
}

void DummyContact::mapping(JsonMap& map)
{
    map("ContactId", contactId);
}

namespace DecodeStylesAndBarcodes {

void DecodeStylesRequest::mapping(JsonMap& map)
{
    map("StyleIds", styleIds);
    map("StoreId", storeId);
}

void DecodeBarcodeRequest::mapping(JsonMap& map)
{
    map("Barcode", barcode);
    map("StoreId", storeId);
}

// Needs no cash register, so it works on a device where only the store is set.
std::shared_ptr<DecodeBarcodeRequest> DecodeBarcodeRequest::init(const QString& barcode)
{
    const auto storeId = DeviceSettings::storeId();
    if (!storeId)
        return nullptr;
    // Inside this namespace the name means the product-only request, not the global class of the
    // same name.
    auto request = std::make_shared<DecodeBarcodeRequest>();
    request->barcode = barcode;
    request->storeId = *storeId;
    return request;
}

void DecodeStylesResult::mapping(JsonMap& map)
{
    map("Products", products);
    map("ResultMessage", resultMessage);
    map("ResultCode", resultCode);
}

// The product has its own key here, and no kind is read, so a caller looks at the product field
// directly.
void DecodeBarcodeResult::mapping(JsonMap& map)
{
    map("Product", product);
    map("ResultMessage", resultMessage);
    map("ResultCode", resultCode);
}

}
