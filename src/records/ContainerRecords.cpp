/*
 * Holds the defaults, JSON mapping and row logic of product containers and goods-entrance
 * documents. Constructors fill in random ids, which mapping can replace with those of a reply.
 * Scanned products go through detailForProduct, which searches the container's rows by barcode and
 * either counts one up in place or builds a new one for the caller to add. Changes to entrance
 * rows are tracked outside the JSON, in rowState.
 */
#include "records/ContainerRecords.h"

#include "platform/Clock.h"
#include "platform/UuidSource.h"
#include "records/DeviceSettings.h"
#include "records/Money.h"
#include "records/ProductRecords.h"

// ---- Product containers -------------------------------------------------------------------

ProductContainerDetails::ProductContainerDetails()
    : productContainerId(UuidSource::next())
    , productContainerRowId(UuidSource::next())
{
}

// The barcode is not mapped, so a row read from JSON has an empty one. It must be filled in before
// detailForProduct can find the row by a scanned barcode.
void ProductContainerDetails::mapping(JsonMap& map)
{
    map("ProductContainerId", productContainerId, uuidTransform);
    map("StyleId", styleId);
    map("Quantity", quantity);
    map("StoreOrderDetailId", storeOrderDetailId, uuidTransform);
    map("ProductContainerRowId", productContainerRowId, uuidTransform);
    map("SeasonId", seasonId);
    map("RowId", rowId);
}

ProductContainer::ProductContainer()
    : productContainerId(UuidSource::next())
    , createTime(Clock::now())
{
    // Assigned in the body, not the initialiser list: storeId is declared before
    // unreadableSetting, so there the call would be handed a string not yet constructed.
    storeId = DeviceSettings::storeId(unreadableSetting);
}

void ProductContainer::mapping(JsonMap& map)
{
    map("ProductContainerId", productContainerId, uuidTransform);
    map("ProductContainerName", productContainerName);
    // Must come before the check below, which looks at the store just read. While storeId is still
    // unset, the unreadable key stays.
    map("StoreId", storeId);
    // A container read from a reply belongs to the store it names, whatever the setting.
    if (map.isReading() && storeId)
        unreadableSetting.clear();
    map("ProductContainerTypeId", productContainerTypeId);
    map("CreateTime", createTime, dateTransform);
    map("Notes", notes);
    map("DeliveryStoreId", deliveryStoreId);
    map("CauseId", causeId);
    map("TransferTime", transferTime, dateTransform);
    map("EntranceGoodsId", entranceGoodsId, uuidTransform);
    map("Details", productContainerDetails);
}

std::shared_ptr<ProductContainerDetails> ProductContainer::detailForProduct(const WSBarcodeInfo& product) const
{
    const QString barcode = product.Barcode.value_or(QString());
    for (const auto& row : productContainerDetails) {
        // The method is const, yet the row changes: the list holds shared pointers, so the new
        // count shows wherever that row is held.
        if (row && row->barcode == barcode) {
            // Counted up to the 64-bit limit, never past it into the negative.
            row->quantity = saturatingSum(row->quantity, 1);
            row->alreadyExist = true;
            return row;
        }
    }
    auto row = std::make_shared<ProductContainerDetails>();
    // Replaces the random container id from the row's constructor, tying the row to this
    // container. The row's own id stays the fresh one.
    row->productContainerId = productContainerId;
    row->barcode = barcode;
    row->styleId = product.StyleId;
    row->quantity = product.productContainerQuantity;
    row->productName = product.Name;
    row->productCode = product.Code;
    return row;
}

QList<std::shared_ptr<ProductContainerDetails>>
ProductContainer::detailsForProducts(const QList<std::shared_ptr<WSBarcodeInfo>>& products) const
{
    QList<std::shared_ptr<ProductContainerDetails>> rows;
    rows.reserve(products.size());
    // A null product still yields an entry, so the result matches the input in length and order. A
    // product already in the container and scanned twice takes its row from 3 to 5, and the same
    // row object is returned twice.
    for (const auto& product : products)
        rows.append(detailForProduct(product ? *product : WSBarcodeInfo()));
    return rows;
}

void ProductContainerResult::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
}

// ---- Goods entrance -----------------------------------------------------------------------

EntranceGoodsDetails::EntranceGoodsDetails()
    : entranceGoodsId(UuidSource::next())
    , entranceGoodsDetailId(UuidSource::next())
{
}

void EntranceGoodsDetails::mapping(JsonMap& map)
{
    map("EntranceGoodsId", entranceGoodsId, uuidTransform);
    map("EntranceGoodsDetailId", entranceGoodsDetailId, uuidTransform);
    map("ProductId", productId);
    map("ProductCode", productCode);
    map("ProductName", productName);
    map("ProductSalePrice", productSalePrice, amountTransform);
    map("ProductSaleDiscount", productSaleDiscount, amountTransform);
    map("ProductDocumentQuantity", productDocumentQuantity);
    map("ProductRevealedQuantity", productRevealedQuantity);
}

void EntranceGoodsDetails::changeRowState(const QString& action)
{
    // An inserted row stays Inserted when modified, and Deleted and Detached are final. For
    // example, Unchanged goes to Modified on "modify", then to Deleted on "delete", and a further
    // "modify" leaves it there.
    if (action == QLatin1String("modify")) {
        if (rowState == RowState::Unchanged)
            rowState = RowState::Modified;
    } else if (action == QLatin1String("delete")) {
        if (rowState == RowState::Inserted)
            rowState = RowState::Detached;
        else if (rowState == RowState::Unchanged || rowState == RowState::Modified)
            rowState = RowState::Deleted;
    }
}

EntranceGoods::EntranceGoods()
    : entranceGoodsId(UuidSource::next())
    , documentDate(Clock::now())
{
}

std::shared_ptr<EntranceGoods> EntranceGoods::init()
{
    auto document = std::make_shared<EntranceGoods>();
    // The constructor leaves Unchanged and mapping never touches rowState, so a document made on
    // the device has to be marked here.
    document->rowState = RowState::Inserted;
    return document;
}

void EntranceGoods::mapping(JsonMap& map)
{
    map("EntranceGoodsId", entranceGoodsId, uuidTransform);
    map("DocumentNumber", documentNumber);
    map("DocumentDate", documentDate, dateTransform);
    map("EntranceNumber", entranceNumber);
    map("CertifyTime", certifyTime, dateTransform);
    map("SourceSupplierId", sourceSupplierId);
    map("SourceSupplierName", sourceSupplierName);
    map("SourceStoreId", sourceStoreId);
    map("SourceStoreName", sourceStoreName);
    map("DocumentQuantity", documentQuantity);
    map("RevealedQuantity", revealedQuantity);
    map("EntranceGoodsDetails", entranceGoodsOrderDetails);
}

void EntranceGoodsResponse::mapping(JsonMap& map)
{
    map("EntranceGoods", entranceGoods);
    map("ErrorMessage", errorMessage);
}

// The pointer starts out null, so check it before use, for instance when the reply carries only an
// error message.
void EntranceGoodsAndDetailsResponse::mapping(JsonMap& map)
{
    map("EntranceGoodsAndDetails", entranceGoods);
    map("ErrorMessage", errorMessage);
}
