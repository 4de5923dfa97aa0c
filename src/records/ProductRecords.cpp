/*
 * Ties the wire names of the product, style and picture records to their fields, and gives new
 * records their start values. Each mapping() hands its keys and fields to the JsonMap one by one;
 * amounts, pictures and dates pass through a transform, other fields go by their own type. The
 * constructors of the two view records run before any mapping and fill fields from the device
 * settings and the clock. A key is the contract with the server, so a field may be renamed freely
 * but its key may not.
 */
#include "records/ProductRecords.h"

#include "platform/Clock.h"
#include "records/DeviceSettings.h"

#include <algorithm>

namespace {
// The device's store id as a number; 0 when the setting is not a whole number.
qint64 storeIdOfDevice()
{
    // StoreId is a plain number in both views, with no unset state, so a setting that does not
    // read has to become some number. A record with StoreId 0 therefore does not tell whether the
    // setting was unreadable or really 0.
    return DeviceSettings::storeId().value_or(0);
}
}

void WSBarcodeInfo::mapping(JsonMap& map)
{
    map("ProductId", ProductId);
    map("Code", Code);
    map("Name", Name);
    map("Barcode", Barcode);
    map("StyleId", StyleId);
    map("StoreId", StoreId);
    map("ColorName", ColorName);
    map("SizeCode", SizeCode);
    map("SalePrice", SalePrice, amountTransform);
    map("Discount", Discount, amountTransform);
    map("FiscalPrinterDepartment", FiscalPrinterDepartment);
    map("VatId", VatId);
    map("VatRate", VatRate, amountTransform);
    map("WOVatId", WOVatId);
    map("WOVatRate", WOVatRate, amountTransform);
    map("UnitOfMeasure", UnitOfMeasure);
    map("DecimalPlaces", DecimalPlaces);
    map("IsPriceChangeRequired", IsPriceChangeRequired);
    map("IsPosSaleEnabled", IsPosSaleEnabled);
    map("IsOutOfStockSaleEnabled", IsOutOfStockSaleEnabled);
    map("IsWorkOrderSaleEnabled", IsWorkOrderSaleEnabled);
    map("IsDiscountEnabled", IsDiscountEnabled);
    map("MedicalDevice", MedicalDevice);
    map("AvailableStockQuantity", AvailableStockQuantity);
    map("Description", Description);
    map("ImageIcon", ImageIcon, imageTransform);
    map("FiscalExpenseTypeId", FiscalExpenseTypeId);
    map("FiscalExpenseTypeCode", FiscalExpenseTypeCode);
    map("HasSerialNumber", hasSerialNumber);
    map("SerialNumber", serialNumber);
    map("ProductFamilyId", productFamilyId);
    map("ProductFamilyCode", productFamilyCode);
    map("ProductFamilyName", productFamilyName);
    map("ProductSubfamilyId", productSubfamilyId);
    map("ProductSubfamilyCode", productSubfamilyCode);
    map("ProductSubfamilyName", productSubfamilyName);
    map("Product", Product);
    // The key "Quantity" belongs to productContainerQuantity, not to the field quantity. Tying it
    // to quantity would let a reply overwrite the amount the user is about to sell.
    map("Quantity", productContainerQuantity);
}

int WSBarcodeInfo::quantityDecimals() const
{
    // The clamp works on qint64 and the cast comes last, so a huge value is cut to 6 before it
    // could wrap in an int. Unset gives 0, -2 gives 0, 3 gives 3 and 9 gives 6.
    return int(std::clamp<qint64>(DecimalPlaces.value_or(0), 0, 6));
}

// Uses the copy constructor, so a field added to the class later is copied with no change here.
// That holds only for value fields: a pointer field would be shared between both records.
std::shared_ptr<WSBarcodeInfo> WSBarcodeInfo::copy() const
{
    // Every field is a value; QImage shares its pixels with the source until one side
    // changes them, so the picture is the same until then and never altered through the copy.
    return std::make_shared<WSBarcodeInfo>(*this);
}

// The setting is read once per record, so a style made before the setting changes keeps the old
// store id.
WSStyleView::WSStyleView()
    : StoreId(storeIdOfDevice())
{
}

void WSStyleView::mapping(JsonMap& map)
{
    map("StoreId", StoreId);
    map("StyleId", StyleId);
    map("Barcode", Barcode);
    map("ProductId", ProductId);
    map("ProductName", ProductName);
    map("ColorId", ColorId);
    map("ColorName", ColorName);
    map("SizeId", SizeId);
    map("SizeCode", SizeCode);
    map("AvailableStockQuantity", AvailableStockQuantity);
    map("SalePrice", SalePrice, amountTransform);
    map("Discount", Discount, amountTransform);
    map("StyleAttributeId", StyleAttributeId);
    map("StyleAttributeName", StyleAttributeName);
    map("ColorGroupId", ColorGroupId);
    map("ColorGroupName", ColorGroupName);
}

// CreateTime is not optional, so without the clock a new product would hold an invalid date.
WSProductView::WSProductView()
    : StoreId(storeIdOfDevice())
    , CreateTime(Clock::now())
{
}

void WSProductView::mapping(JsonMap& map)
{
    map("StoreId", StoreId);
    map("ProductId", ProductId);
    map("Code", Code);
    map("Name", Name);
    map("ImageIcon", ImageIcon, imageTransform);
    map("FiscalPrinterDepartment", FiscalPrinterDepartment);
    map("CountryVatId", CountryVatId);
    // Key and field differ: the rate of CountryVatId travels without the "Country" prefix, while
    // VatId below has its own key.
    map("VatRate", CountryVatRate, amountTransform);
    map("UnitOfMeasure", UnitOfMeasure);
    map("DecimalPlaces", DecimalPlaces);
    map("IsPriceChangeRequired", IsPriceChangeRequired);
    map("IsPosSaleEnabled", IsPosSaleEnabled);
    map("IsOutOfStockSaleEnabled", IsOutOfStockSaleEnabled);
    map("IsDiscountEnabled", IsDiscountEnabled);
    map("MedicalDevice", MedicalDevice);
    map("ProductFamilyId", ProductFamilyId);
    map("ProductFamilyCode", ProductFamilyCode);
    map("ProductFamilyName", ProductFamilyName);
    map("ProductSubfamilyId", ProductSubfamilyId);
    map("ProductSubfamilyCode", ProductSubfamilyCode);
    map("ProductSubfamilyName", ProductSubfamilyName);
    map("DefaultBarcode", DefaultBarcode);
    map("ProducerId", ProducerId);
    map("ProducerName", ProducerName);
    map("CreateTime", CreateTime, dateTransform);
    map("DisableTime", DisableTime, dateTransform);
    map("SalePrice", SalePrice, amountTransform);
    map("SoldQuantity", SoldQuantity);
    map("VatId", VatId);
    map("VatName", VatName);
    map("VatCode", VatCode);
    map("ProducerLineId", ProducerLineId);
    map("ProducerLineName", ProducerLineName);
    map("SeasonId", SeasonId);
    map("SeasonName", SeasonName);
    map("SizeClassId", SizeClassId);
    map("SizeClassName", SizeClassName);
    map("Description", Description);
}

QString WSProductView::displayName() const
{
    // Reading an unset optional is undefined, so this test must come first. "Shirt" with code "A1"
    // gives "Shirt - A1"; a name that is set but empty still gives " - A1".
    if (!Name)
        return Code;
    return *Name + QStringLiteral(" - ") + Code;
}

void ProductImages::mapping(JsonMap& map)
{
    map("ProductImageId", ProductImageId);
    map("ProductId", ProductId);
    map("ProductImage", ProductImage, imageTransform);
    map("ProductImageIcon", ProductImageIcon, imageTransform);
    map("IsDefault", IsDefault);
}
