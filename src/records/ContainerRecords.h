#pragma once
// Stock-side records: the product container (a named box of counted products kept on the
// server) with its rows, and the goods-entrance document (goods received, counted row by
// row) with its rows. Records are shared: a screen hands on the same object it holds.

#include "records/Mapper.h"
#include "records/ODataListResponse.h"

class WSBarcodeInfo;

// One product of a container with its counted quantity. Barcode, name and code are shown
// on screen only and never travel.
class ProductContainerDetails : public Record
{
public:
    ProductContainerDetails();

    QUuid productContainerId;
    std::optional<qint64> styleId;
    qint64 quantity = 0;
    std::optional<QUuid> storeOrderDetailId;
    QUuid productContainerRowId;
    std::optional<qint64> seasonId;
    std::optional<qint64> rowId;
    QString barcode;
    QString productName;
    QString productCode;
    // Set by detailForProduct when it counted an existing row up instead of making one.
    bool alreadyExist = false;

    void mapping(JsonMap& map) override;
};
using ProductContainerDetailsResponse = ODataListResponse<ProductContainerDetails>;

class ProductContainer : public Record
{
public:
    // A random id, created now, of the device's store (unset when the store-id setting is
    // not a whole number), type -1 and no rows; from JSON too.
    ProductContainer();

    QUuid productContainerId;
    QString productContainerName;
    std::optional<qint64> storeId;
    // Never sent: the key of the setting that did not read when the request was made (the
    // field it fills is then unset); empty when every one read, or when
    // the store came with the JSON the container was read from. Such a request is not sent.
    QString unreadableSetting;

    std::optional<qint64> productContainerTypeId = -1;
    QDateTime createTime;
    std::optional<QString> notes;
    std::optional<qint64> deliveryStoreId;
    std::optional<qint64> causeId;
    std::optional<QDateTime> transferTime;
    std::optional<QUuid> entranceGoodsId;
    // Under the key "Details".
    QList<std::shared_ptr<ProductContainerDetails>> productContainerDetails;

    void mapping(JsonMap& map) override;

    // The row for one scanned product. When the container already holds a row with the
    // product's barcode (exact text; no barcode equals an empty one), that row is counted
    // up by 1, marked alreadyExist and returned; otherwise a new row with the product's
    // quantity. The container's list is never changed here: the caller adds new rows.
    std::shared_ptr<ProductContainerDetails> detailForProduct(const WSBarcodeInfo& product) const;
    // detailForProduct for each product, in order, each looked up in the container's
    // current rows (so two new products with one barcode give two rows).
    QList<std::shared_ptr<ProductContainerDetails>>
    detailsForProducts(const QList<std::shared_ptr<WSBarcodeInfo>>& products) const;
};
using ProductContainerResponse = ODataListResponse<ProductContainer>;

// The reply of saving or deleting a container: an errorMessage means the server refused.
class ProductContainerResult : public Record
{
public:
    std::optional<qint64> resultCode;
    std::optional<QString> errorMessage;

    void mapping(JsonMap& map) override;
};

// What the user did to a goods-entrance document or row on the device; never travels.
enum class RowState { Unchanged = 0, Modified = 1, Deleted = 2, Inserted = 3, Detached = 4 };

// One row of a goods-entrance document; rows only come from the server.
class EntranceGoodsDetails : public Record
{
public:
    EntranceGoodsDetails();

    QUuid entranceGoodsId;
    QUuid entranceGoodsDetailId;
    QString productId;
    QString productCode;
    QString productName;
    double productSalePrice = 0;
    double productSaleDiscount = 0;
    // Declared by the document.
    qint64 productDocumentQuantity = 0;
    // Counted in the store.
    qint64 productRevealedQuantity = 0;
    RowState rowState = RowState::Unchanged;

    void mapping(JsonMap& map) override;

    // "modify" or "delete" moves rowState on (an inserted row that is deleted becomes
    // detached); any other word changes nothing.
    void changeRowState(const QString& action);
};

// A goods-entrance document. Made on the device with init() it is Inserted; the default
// constructor is the one for replies and gives Unchanged.
class EntranceGoods : public Record
{
public:
    static std::shared_ptr<EntranceGoods> init();
    EntranceGoods();

    QUuid entranceGoodsId;
    QString documentNumber;
    QDateTime documentDate;
    std::optional<QString> entranceNumber;
    std::optional<QDateTime> certifyTime;
    std::optional<qint64> sourceSupplierId;
    std::optional<QString> sourceSupplierName;
    std::optional<qint64> sourceStoreId;
    std::optional<QString> sourceStoreName;
    std::optional<qint64> documentQuantity;
    std::optional<qint64> revealedQuantity;
    // Under the key "EntranceGoodsDetails".
    QList<std::shared_ptr<EntranceGoodsDetails>> entranceGoodsOrderDetails;
    RowState rowState = RowState::Unchanged;

    void mapping(JsonMap& map) override;
};

// Reply of "EntranceGoods/GetEntranceGoods".
class EntranceGoodsResponse : public Record
{
public:
    std::optional<QList<std::shared_ptr<EntranceGoods>>> entranceGoods;
    std::optional<QString> errorMessage;

    void mapping(JsonMap& map) override;
};

// Reply of "EntranceGoods/GetEntranceGoodsAndDetails": one document with its rows.
class EntranceGoodsAndDetailsResponse : public Record
{
public:
    std::shared_ptr<EntranceGoods> entranceGoods;
    std::optional<QString> errorMessage;

    void mapping(JsonMap& map) override;
};
