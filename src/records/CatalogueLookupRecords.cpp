/*
 * Binds each reference list's rows to their JSON keys and gives the rows that pickers show their
 * display text. The records are independent of one another: they refer to a parent, such as a
 * family or a size class, by its id and hold no pointer to it. No map call depends on a value read
 * by an earlier one, so unlike a record that switches on its kind, these have no required reading
 * order. Display text is computed from the fields at each call, so it follows later changes to
 * them.
 */
#include "records/CatalogueLookupRecords.h"

#include <array>

namespace {
// Turns an unset text into an empty one, so a row without a name shows as blank and the caller has
// no optional to check.
QString textOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}
}

void Producer::mapping(JsonMap& map)
{
    map("ProducerId", producerId);
    map("Code", code);
    map("Name", name);
    map("ProducerTypeId", producerTypeId);
}

QString Producer::displayName() const
{
    return textOrEmpty(name);
}

void ProducerLine::mapping(JsonMap& map)
{
    map("ProducerLineId", producerLineId);
    map("Code", code);
    map("Name", name);
    map("ProducerId", producerId);
}

QString ProducerLine::displayName() const
{
    return textOrEmpty(name);
}

// The lens and frame views inherit this mapping unchanged, so a key altered here changes both.
void ProducerLinesViewRow::mapping(JsonMap& map)
{
    map("ParentId", parentId);
    map("KeyId", keyId);
    map("Name", name);
}

QString ProducerLinesViewRow::displayName() const
{
    return textOrEmpty(name);
}

void ProductFamily::mapping(JsonMap& map)
{
    map("ProductFamilyId", productFamilyId);
    map("Code", code);
    map("Name", name);
    map("SizeClassId", sizeClassId);
    map("VatId", vatId);
}

QString ProductFamily::displayName() const
{
    return textOrEmpty(name);
}

void ProductSubfamily::mapping(JsonMap& map)
{
    map("ProductSubfamilyId", productSubfamilyId);
    map("Code", code);
    map("Name", name);
    map("ProductFamilyId", productFamilyId);
}

QString ProductSubfamily::displayName() const
{
    return textOrEmpty(name);
}

void SizeClass::mapping(JsonMap& map)
{
    map("SizeClassId", sizeClassId);
    map("Name", name);
}

QString SizeClass::displayName() const
{
    return textOrEmpty(name);
}

void Size::mapping(JsonMap& map)
{
    map("SizeId", sizeId);
    map("Code", code);
    map("SizeClassId", sizeClassId);
}

// A size has no name field, so its code is the text shown.
QString Size::displayName() const
{
    return textOrEmpty(code);
}

void ColorGroup::mapping(JsonMap& map)
{
    map("ColorGroupId", colorGroupId);
    map("Name", name);
}

QString ColorGroup::displayName() const
{
    return textOrEmpty(name);
}

void Color::mapping(JsonMap& map)
{
    map("ColorId", colorId);
    map("Code", code);
    map("Name", name);
    map("ColorGroupId", colorGroupId);
}

QString Color::displayName() const
{
    return textOrEmpty(name);
}

void Season::mapping(JsonMap& map)
{
    map("SeasonId", seasonId);
    map("Code", code);
    map("Name", name);
    // Both dates go through dateTransform; the bounds are optional, so a season can lack either
    // one.
    map("StartDate", startDate, dateTransform);
    map("EndDate", endDate, dateTransform);
    map("IsEnabled", isEnabled);
}

QString Season::displayName() const
{
    return textOrEmpty(name);
}

void Material::mapping(JsonMap& map)
{
    map("MaterialId", materialId);
    map("Name", name);
    map("Code", code);
}

QString Material::displayName() const
{
    return textOrEmpty(name);
}

void Vat::mapping(JsonMap& map)
{
    map("VatId", vatId);
    map("Code", code);
    map("Name", name);
}

QString Vat::displayName() const
{
    return textOrEmpty(name);
}

// Both ids are needed to place a row: vatId says which VAT code it refines and countryId where it
// applies.
void CountryVat::mapping(JsonMap& map)
{
    map("CountryVatId", countryVatId);
    map("Code", code);
    map("Name", name);
    map("VatId", vatId);
    map("CountryId", countryId);
    map("Rate", rate);
    map("FiscalPrinterDepartment", fiscalPrinterDepartment);
    map("IsPosVisible", isPosVisible);
}

// The body lives in this source file, so other files can use only the instantiations listed below
// it.
template <int N>
void NumberedProductAttribute<N>::mapping(JsonMap& map)
{
    // The position in the array is the list's number, so the order must not change: N = 3 picks
    // "ProductAttribute3Id". The header's static_assert keeps N within 0 to 9, which matches the
    // ten entries.
    static constexpr std::array<QLatin1StringView, 10> idKeys{
        QLatin1StringView("ProductAttribute0Id"), QLatin1StringView("ProductAttribute1Id"),
        QLatin1StringView("ProductAttribute2Id"), QLatin1StringView("ProductAttribute3Id"),
        QLatin1StringView("ProductAttribute4Id"), QLatin1StringView("ProductAttribute5Id"),
        QLatin1StringView("ProductAttribute6Id"), QLatin1StringView("ProductAttribute7Id"),
        QLatin1StringView("ProductAttribute8Id"), QLatin1StringView("ProductAttribute9Id"),
    };
    map(JsonKey(idKeys[N]), id);
    map("Name", name);
    map("Code", code);
}

// The header declares these ten as extern templates, which stops other files from generating them.
// Removing a line here would leave the users of that list with a link error.
template class NumberedProductAttribute<0>;
template class NumberedProductAttribute<1>;
template class NumberedProductAttribute<2>;
template class NumberedProductAttribute<3>;
template class NumberedProductAttribute<4>;
template class NumberedProductAttribute<5>;
template class NumberedProductAttribute<6>;
template class NumberedProductAttribute<7>;
template class NumberedProductAttribute<8>;
template class NumberedProductAttribute<9>;

// The name is taken by value and moved into the field, so a caller passing a temporary pays for no
// extra copy.
ProductAttribute::ProductAttribute(std::optional<qint64> id, std::optional<QString> name)
    : id(id)
    , name(std::move(name))
{
}

QString ProductAttribute::displayName() const
{
    return textOrEmpty(name);
}

void FiscalExpenseTypes::mapping(JsonMap& map)
{
    map("FiscalExpenseTypeId", fiscalExpenseTypeId);
    map("Code", code);
    map("Name", name);
}

// Apart from maxValoricDiscount, the fields are plain values with defaults, so an unset one cannot
// be told from one that was sent with the default. For maxValoricDiscount, unset and 0 stay
// distinct.
void DiscountCauses::mapping(JsonMap& map)
{
    map("DiscountCauseId", discountCauseId);
    map("Code", code);
    map("Name", name);
    map("CountryId", countryId);
    map("MaxDiscount", maxDiscount, amountTransform);
    map("MaxValoricDiscount", maxValoricDiscount, amountTransform);
    map("IsEnabled", isEnabled);
    map("IsFixedDiscount", isFixedDiscount);
}

// The separator is added even when a part is empty: name "Damaged" and code "D1" give "Damaged -
// D1", while two empty texts give " - " and not an empty string.
QString DiscountCauses::displayName() const
{
    return name + QStringLiteral(" - ") + code;
}

void StyleBarcode::mapping(JsonMap& map)
{
    map("Barcode", barcode);
    map("StyleId", styleId);
    map("IsDefault", isDefault);
    map("BarcodeTypeId", barcodeTypeId);
}

// The barcode itself is the text shown, as this record has no name.
QString StyleBarcode::displayName() const
{
    return textOrEmpty(barcode);
}

void BarcodeType::mapping(JsonMap& map)
{
    map("BarcodeTypeId", barcodeTypeId);
    map("Code", code);
    map("Name", name);
}

QString BarcodeType::displayName() const
{
    return textOrEmpty(name);
}

void StyleAttribute::mapping(JsonMap& map)
{
    map("AttributeId", attributeId);
    map("Name", name);
}

QString StyleAttribute::displayName() const
{
    return textOrEmpty(name);
}

// This record has no displayName, so a list showing it must take producerName and handle the unset
// case itself.
void ProducerView::mapping(JsonMap& map)
{
    map("ProducerId", producerId);
    map("ProducerName", producerName);
    map("CountProducts", countProducts);
}
