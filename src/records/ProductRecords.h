#pragma once
// The catalogue as the sale side sees it: the product at a barcode, the styles (colour and
// size) of a product, a product row of the catalogue list and a product picture. Product
// ids are the server's texts; store, style and the other catalogue ids are numbers.

#include "records/CatalogueLookupRecords.h"
#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

// The product at one barcode, from "WSBarcodeInfo" and "WSStyleInfo"; carried by cart,
// work-order and receipt rows as the description of what is sold.
class WSBarcodeInfo : public Record
{
public:
    QString ProductId;
    QString Code;
    QString Name;
    std::optional<QString> Barcode;
    std::optional<qint64> StyleId;
    // 1 in a new record, whatever store the device belongs to.
    qint64 StoreId = 1;
    std::optional<QString> ColorName;
    std::optional<QString> SizeCode;
    double SalePrice = 0;
    std::optional<double> Discount;
    std::optional<qint64> FiscalPrinterDepartment;
    // VAT of a till sale.
    std::optional<qint64> VatId;
    std::optional<double> VatRate;
    // VAT of a work-order sale.
    std::optional<qint64> WOVatId;
    std::optional<double> WOVatRate;
    std::optional<QString> UnitOfMeasure;
    std::optional<qint64> DecimalPlaces;
    // The fraction digits of a quantity of the product: DecimalPlaces within 0 to 6, what a
    // measured quantity ever needs (a broken reply's 2147483647 must not size a text).
    int quantityDecimals() const;
    // Three-state flags: the screens act only on true.
    std::optional<bool> IsPriceChangeRequired;
    std::optional<bool> IsPosSaleEnabled;
    std::optional<bool> IsOutOfStockSaleEnabled;
    std::optional<bool> IsWorkOrderSaleEnabled;
    std::optional<bool> IsDiscountEnabled;
    std::optional<bool> MedicalDevice;
    std::optional<qint64> AvailableStockQuantity;
    std::optional<QString> Description;
    std::optional<QImage> ImageIcon;
    std::optional<qint64> FiscalExpenseTypeId;
    std::optional<QString> FiscalExpenseTypeCode;
    bool hasSerialNumber = false;
    std::optional<QString> serialNumber;
    qint64 productFamilyId = 0;
    QString productFamilyCode;
    QString productFamilyName;
    qint64 productSubfamilyId = 0;
    QString productSubfamilyCode;
    QString productSubfamilyName;
    QString Product;
    // The quantity a product container lists for this product (travels as "Quantity").
    qint64 productContainerQuantity = 1;
    // The quantity to sell; local to the application.
    double quantity = 1.0;

    void mapping(JsonMap& map) override;

    // A record of its own for a new row: every field copied; the picture is shared.
    std::shared_ptr<WSBarcodeInfo> copy() const;
};
using WSBarcodeInfoResponse = ODataListResponse<WSBarcodeInfo>;

// One style (colour and size) of a product with its stock and price, from "WSStylesView".
class WSStyleView : public Record
{
public:
    // StoreId comes from the device's store id setting.
    WSStyleView();

    qint64 StoreId = 0;
    std::optional<qint64> StyleId = 0;
    std::optional<QString> Barcode;
    QString ProductId;
    QString ProductName;
    std::optional<qint64> ColorId;
    std::optional<QString> ColorName;
    std::optional<qint64> SizeId;
    std::optional<QString> SizeCode;
    std::optional<qint64> AvailableStockQuantity;
    std::optional<double> SalePrice;
    std::optional<double> Discount;
    std::optional<qint64> StyleAttributeId;
    std::optional<QString> StyleAttributeName;
    std::optional<qint64> ColorGroupId;
    std::optional<QString> ColorGroupName;
    // Local to the style screens.
    QList<std::shared_ptr<StyleBarcode>> styleBarcodes;
    bool shouldReloadStyleBarcode = true;

    void mapping(JsonMap& map) override;
};
using WSStylesViewResponse = ODataListResponse<WSStyleView>;

// A product row of the catalogue view "WSProductsView".
class WSProductView : public Record, public INameable
{
public:
    // StoreId comes from the device's store id setting; CreateTime is the moment of creation.
    WSProductView();

    qint64 StoreId = 0;
    QString ProductId;
    QString Code;
    std::optional<QString> Name;
    std::optional<QImage> ImageIcon;
    std::optional<qint64> FiscalPrinterDepartment;
    std::optional<qint64> CountryVatId;
    // Travels as "VatRate".
    std::optional<double> CountryVatRate;
    std::optional<QString> UnitOfMeasure;
    std::optional<qint64> DecimalPlaces;
    std::optional<bool> IsPriceChangeRequired;
    std::optional<bool> IsPosSaleEnabled;
    std::optional<bool> IsOutOfStockSaleEnabled;
    std::optional<bool> IsDiscountEnabled;
    std::optional<bool> MedicalDevice;
    std::optional<qint64> ProductFamilyId;
    std::optional<QString> ProductFamilyCode;
    std::optional<QString> ProductFamilyName;
    std::optional<qint64> ProductSubfamilyId;
    std::optional<QString> ProductSubfamilyCode;
    std::optional<QString> ProductSubfamilyName;
    std::optional<QString> DefaultBarcode;
    std::optional<qint64> ProducerId;
    std::optional<QString> ProducerName;
    QDateTime CreateTime;
    std::optional<QDateTime> DisableTime;
    double SalePrice = 0;
    std::optional<qint64> SoldQuantity;
    std::optional<qint64> VatId;
    std::optional<QString> VatName;
    std::optional<QString> VatCode;
    std::optional<qint64> ProducerLineId;
    std::optional<QString> ProducerLineName;
    std::optional<qint64> SeasonId;
    std::optional<QString> SeasonName;
    std::optional<qint64> SizeClassId;
    std::optional<QString> SizeClassName;
    std::optional<QString> Description;
    // Local to the product screens.
    QList<std::shared_ptr<WSStyleView>> styles;

    void mapping(JsonMap& map) override;
    // "Name - Code"; only the code when the name is unset.
    QString displayName() const override;
};
using WSProductsViewResponse = ODataListResponse<WSProductView>;

// One picture of a product, from "ProductImages"; also the picture list of the editor's product.
class ProductImages : public Record
{
public:
    std::optional<qint64> ProductImageId;
    std::optional<QString> ProductId;
    std::optional<QImage> ProductImage;
    std::optional<QImage> ProductImageIcon;
    std::optional<bool> IsDefault;

    void mapping(JsonMap& map) override;
};
using ProductImagesResponse = ODataListResponse<ProductImages>;
