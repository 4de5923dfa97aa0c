#pragma once
// The catalogue's reference lists as the back office sends them: producers and lines,
// families and subfamilies, sizes, colours, seasons, VAT codes, materials, the ten generic
// product-attribute lists, fiscal expense types and discount causes. The application only
// reads them; pickers list most of them by name.

#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

// A producer (brand), from "Producers".
class Producer : public Record, public INameable
{
public:
    std::optional<qint64> producerId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<qint64> producerTypeId;
    // Selection marks of the filter screens; never travel.
    bool isChecked = false;
    bool shouldBeChecked = false;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using ProducersResponse = ODataListResponse<Producer>;

// A line (collection) of one producer, from "ProducerLines".
class ProducerLine : public Record, public INameable
{
public:
    std::optional<qint64> producerLineId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<qint64> producerId;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using ProducerLinesResponse = ODataListResponse<ProducerLine>;

// The shape shared by the lens and frame producer-line views: parentId is the producer,
// keyId the line.
class ProducerLinesViewRow : public Record, public INameable
{
public:
    std::optional<qint64> parentId;
    std::optional<qint64> keyId;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};

// Producer lines of lenses, from "WSLensProducerLinesView".
class WSLensProducerLinesView : public ProducerLinesViewRow
{
};
using WSLensProducerLinesViewResponse = ODataListResponse<WSLensProducerLinesView>;

// Producer lines of frames, from "WSFramesProducerLinesView".
class WSFramesProducerLinesView : public ProducerLinesViewRow
{
};
using WSFramesProducerLinesViewResponse = ODataListResponse<WSFramesProducerLinesView>;

// A product family with its size class and VAT code, from "ProductFamilies".
class ProductFamily : public Record, public INameable
{
public:
    std::optional<qint64> productFamilyId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<qint64> sizeClassId;
    std::optional<qint64> vatId;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using ProductFamiliesResponse = ODataListResponse<ProductFamily>;

// A subfamily of one product family, from "ProductSubfamilies".
class ProductSubfamily : public Record, public INameable
{
public:
    std::optional<qint64> productSubfamilyId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<qint64> productFamilyId;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using ProductSubfamiliesResponse = ODataListResponse<ProductSubfamily>;

// A size scale, from "SizeClasses".
class SizeClass : public Record, public INameable
{
public:
    std::optional<qint64> sizeClassId;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using SizeClassesResponse = ODataListResponse<SizeClass>;

// One size of a size class, from "Sizes"; listed by its code.
class Size : public Record, public INameable
{
public:
    std::optional<qint64> sizeId;
    std::optional<QString> code;
    std::optional<qint64> sizeClassId;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using SizesResponse = ODataListResponse<Size>;

// A group of colours, from "ColorGroups".
class ColorGroup : public Record, public INameable
{
public:
    std::optional<qint64> colorGroupId;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using ColorGroupsResponse = ODataListResponse<ColorGroup>;

// A colour of one colour group, from "Colors".
class Color : public Record, public INameable
{
public:
    std::optional<qint64> colorId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<qint64> colorGroupId;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using ColorsResponse = ODataListResponse<Color>;

// A season, from "Seasons"; its code is a number.
class Season : public Record, public INameable
{
public:
    std::optional<qint64> seasonId;
    std::optional<qint64> code;
    std::optional<QString> name;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<bool> isEnabled;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using SeasonsResponse = ODataListResponse<Season>;

// A material, from "Materials".
class Material : public Record, public INameable
{
public:
    std::optional<qint64> materialId;
    std::optional<QString> name;
    std::optional<QString> code;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using MaterialResponse = ODataListResponse<Material>;

// A VAT code, from "Vats".
class Vat : public Record, public INameable
{
public:
    std::optional<qint64> vatId;
    std::optional<QString> code;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using VatsResponse = ODataListResponse<Vat>;

// A VAT code as it applies in one country: its rate (a whole number) and the fiscal
// printer's department for it, from "CountryVats".
class CountryVat : public Record
{
public:
    std::optional<qint64> countryVatId;
    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<qint64> vatId;
    std::optional<qint64> countryId;
    std::optional<qint64> rate;
    std::optional<qint64> fiscalPrinterDepartment;
    std::optional<bool> isPosVisible;

    void mapping(JsonMap& map) override;
};
using CountryVatsResponse = ODataListResponse<CountryVat>;

// The ten generic product-attribute lists, "ProductAttributes0" to "ProductAttributes9".
// They differ only in the key of their identifier ("ProductAttribute<N>Id").
template <int N>
class NumberedProductAttribute : public Record, public INameable
{
    static_assert(N >= 0 && N <= 9);

public:
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> code;

    void mapping(JsonMap& map) override;
    QString displayName() const override { return name.value_or(QString()); }
};

extern template class NumberedProductAttribute<0>;
extern template class NumberedProductAttribute<1>;
extern template class NumberedProductAttribute<2>;
extern template class NumberedProductAttribute<3>;
extern template class NumberedProductAttribute<4>;
extern template class NumberedProductAttribute<5>;
extern template class NumberedProductAttribute<6>;
extern template class NumberedProductAttribute<7>;
extern template class NumberedProductAttribute<8>;
extern template class NumberedProductAttribute<9>;

using ProductAttribute0 = NumberedProductAttribute<0>;
using ProductAttribute1 = NumberedProductAttribute<1>;
using ProductAttribute2 = NumberedProductAttribute<2>;
using ProductAttribute3 = NumberedProductAttribute<3>;
using ProductAttribute4 = NumberedProductAttribute<4>;
using ProductAttribute5 = NumberedProductAttribute<5>;
using ProductAttribute6 = NumberedProductAttribute<6>;
using ProductAttribute7 = NumberedProductAttribute<7>;
using ProductAttribute8 = NumberedProductAttribute<8>;
using ProductAttribute9 = NumberedProductAttribute<9>;

using ProductAttribute0Response = ODataListResponse<ProductAttribute0>;
using ProductAttribute1Response = ODataListResponse<ProductAttribute1>;
using ProductAttribute2Response = ODataListResponse<ProductAttribute2>;
using ProductAttribute3Response = ODataListResponse<ProductAttribute3>;
using ProductAttribute4Response = ODataListResponse<ProductAttribute4>;
using ProductAttribute5Response = ODataListResponse<ProductAttribute5>;
using ProductAttribute6Response = ODataListResponse<ProductAttribute6>;
using ProductAttribute7Response = ODataListResponse<ProductAttribute7>;
using ProductAttribute8Response = ODataListResponse<ProductAttribute8>;
using ProductAttribute9Response = ODataListResponse<ProductAttribute9>;

// An identifier and a name that the product screens pair up to list a product's attributes.
// It never travels.
class ProductAttribute : public INameable
{
public:
    ProductAttribute(std::optional<qint64> id, std::optional<QString> name);

    std::optional<qint64> id;
    std::optional<QString> name;

    QString displayName() const override;
};

// The fiscal expense type of a work-order row; travels nested in the row.
class FiscalExpenseTypes : public Record
{
public:
    std::optional<qint64> fiscalExpenseTypeId;
    std::optional<QString> code;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
};

// The reason given for a manual discount, from "DiscountCauses". maxDiscount is a fraction
// of the price (1.0 the whole price); maxValoricDiscount an amount of money.
class DiscountCauses : public Record, public INameable
{
public:
    qint64 discountCauseId = 0;
    QString name;
    bool isEnabled = false;
    // Filled only when the reply carries the country as text.
    QString countryId;
    double maxDiscount = 1.0;
    bool isFixedDiscount = false;
    std::optional<double> maxValoricDiscount;
    QString code;

    void mapping(JsonMap& map) override;
    // "name - code".
    QString displayName() const override;
};
using DiscountCausesResponse = ODataListResponse<DiscountCauses>;

// A barcode of a product style. No request fills these lists today.
class StyleBarcode : public Record, public INameable
{
public:
    std::optional<QString> barcode;
    std::optional<qint64> styleId;
    std::optional<bool> isDefault;
    std::optional<qint64> barcodeTypeId;
    // Local: the screens may put the type's name here; never travels.
    std::optional<QString> barcodeTypeName;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using StyleBarcodesResponse = ODataListResponse<StyleBarcode>;

// A kind of barcode.
class BarcodeType : public Record, public INameable
{
public:
    std::optional<qint64> barcodeTypeId;
    std::optional<QString> code;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using BarcodeTypesResponse = ODataListResponse<BarcodeType>;

// An attribute of a product style.
class StyleAttribute : public Record, public INameable
{
public:
    std::optional<qint64> attributeId;
    std::optional<QString> name;

    void mapping(JsonMap& map) override;
    QString displayName() const override;
};
using StyleAttributesResponse = ODataListResponse<StyleAttribute>;

// A producer with the number of its products.
class ProducerView : public Record
{
public:
    std::optional<qint64> producerId;
    std::optional<QString> producerName;
    qint64 countProducts = 0;
    // Selection marks of the filter screens; never travel.
    bool isChecked = false;
    bool shouldBeChecked = false;

    void mapping(JsonMap& map) override;
};
using ProducersViewResponse = ODataListResponse<ProducerView>;
