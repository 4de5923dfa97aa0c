// The glasses kits of the simulated store: their templates and kit products, the measures of
// the frames, and the delivery actions a changed pair of glasses takes off its order.
#include "sim/StoreData.h"

#include <QUuid>

namespace sim {

namespace {
// Far above the catalogue's styles and their variants, even chain-sized.
constexpr qint64 kitFirstStyleId = 900000;
// Picked by the remainder of a frame's number divided by three, so the list has to keep three
// entries for as long as frameMeasuresOf() takes that remainder.
const char* const kitBridges[] = {"16", "18", "20"};

// A name-based UUID: the same kind and number give the same id on every start, so what was written
// about a kit on one run still finds it on the next. Changing the namespace or a kind changes all
// the ids made from it.
QString kitRecordId(const QString& kind, qint64 number)
{
    return QUuid::createUuidV5(QUuid(QStringLiteral("{0b7c2e64-91d3-4f5a-a8e6-3c5d9f1b2e70}")),
                               kind + QString::number(number))
        .toString(QUuid::WithoutBraces);
}
}

// Each missing level reads as an empty object, so a seed without kits gives an empty family rather
// than an error.
QJsonObject StoreData::kitFamily() const
{
    return seed_.value(QLatin1String("glassesKits")).toObject().value(QLatin1String("family")).toObject();
}

// Makes one product, one style and one template for each seeded kit and adds them to the store's
// lists and indexes. It appends without looking for earlier kits, so a second call on the same
// data would add them all again.
void StoreData::makeGlassesKits()
{
    const QJsonObject family = kitFamily();
    const QJsonObject subfamily = family.value(QLatin1String("Subfamily")).toObject();
    const qint64 familyId = family.value(QLatin1String("ProductFamilyId")).toInteger();
    QJsonObject vat;
    // Finds the family's VAT record by its id. JSON values compare with their type, so a number
    // does not match the same digits in a string. Without a match the record stays empty and the
    // rate below comes out as 0.
    for (const QJsonValue& entry : vats()) {
        if (entry.toObject().value(QLatin1String("VatId")) == family.value(QLatin1String("VatId")))
            vat = entry.toObject();
    }
    const QJsonArray templates = seed_.value(QLatin1String("glassesKits")).toObject().value(QLatin1String("templates")).toArray();
    // Runs on across the templates and does not start again at each, so a detail's id is unique
    // among all kits.
    qint64 detailId = 0;
    for (qsizetype index = 0; index < templates.size(); ++index) {
        const QJsonObject kit = templates.at(index).toObject();
        // Kits count from 1, and this one number feeds the id, the code, the barcode and the
        // style. Their order in the seed therefore matters: a kit put in the middle renumbers
        // those after it.
        const qint64 n = index + 1;
        const QString productId = kitRecordId(QStringLiteral("kit-product"), n);
        const QString code = QStringLiteral("%1%2").arg(family.value(QLatin1String("Code")).toString()).arg(n, 4, 10, QLatin1Char('0'));
        // Twelve digits go to ean13(): the prefix 20, two of the family and eight of the kit.
        // Family 7 and kit 3 give 200700000003. The widths are minimums, so a family id above 99
        // would make the text longer.
        const QString barcode = ean13(QStringLiteral("20%1%2").arg(familyId, 2, 10, QLatin1Char('0')).arg(n, 8, 10, QLatin1Char('0')));
        // The VAT table holds percentages and a product holds fractions, hence the division: 22
        // becomes 0.22.
        const QJsonObject product{
            {QStringLiteral("ProductId"), productId},
            {QStringLiteral("Code"), code},
            {QStringLiteral("Name"), kit.value(QLatin1String("Name"))},
            {QStringLiteral("Barcode"), barcode},
            {QStringLiteral("StyleId"), kitFirstStyleId + n},
            {QStringLiteral("StoreId"), storeId()},
            {QStringLiteral("SalePrice"), kit.value(QLatin1String("ProductPrice")).toDouble()},
            {QStringLiteral("Discount"), 0},
            {QStringLiteral("FiscalPrinterDepartment"), vat.value(QLatin1String("FiscalPrinterDepartment"))},
            {QStringLiteral("VatId"), vat.value(QLatin1String("VatId"))},
            {QStringLiteral("VatRate"), vat.value(QLatin1String("Rate")).toDouble() / 100},
            {QStringLiteral("WOVatId"), vat.value(QLatin1String("VatId"))},
            {QStringLiteral("WOVatRate"), vat.value(QLatin1String("Rate")).toDouble() / 100},
            {QStringLiteral("UnitOfMeasure"), QStringLiteral("PZ")},
            {QStringLiteral("DecimalPlaces"), 0},
            {QStringLiteral("IsPriceChangeRequired"), false},
            {QStringLiteral("IsPosSaleEnabled"), false},
            {QStringLiteral("IsOutOfStockSaleEnabled"), true},
            {QStringLiteral("IsWorkOrderSaleEnabled"), true},
            {QStringLiteral("IsDiscountEnabled"), true},
            {QStringLiteral("MedicalDevice"), family.value(QLatin1String("MedicalDevice")).toBool()},
            {QStringLiteral("AvailableStockQuantity"), 0},
            {QStringLiteral("Description"), family.value(QLatin1String("Name"))},
            {QStringLiteral("Product"), subfamily.value(QLatin1String("Name")).toString() + QStringLiteral(" - ") + code},
            {QStringLiteral("HasSerialNumber"), false},
            {QStringLiteral("ProductFamilyId"), familyId},
            {QStringLiteral("ProductFamilyCode"), family.value(QLatin1String("Code"))},
            {QStringLiteral("ProductFamilyName"), family.value(QLatin1String("Name"))},
            {QStringLiteral("ProductSubfamilyId"), subfamily.value(QLatin1String("Id"))},
            {QStringLiteral("ProductSubfamilyCode"), subfamily.value(QLatin1String("Code"))},
            {QStringLiteral("ProductSubfamilyName"), subfamily.value(QLatin1String("Name"))},
            {QStringLiteral("CreateTime"), timeText(QDateTime(today_.addDays(-60), QTime(9, 0)))},
        };
        // The indexes hold positions in products_, so the size is read before the product is
        // appended. Codes are keyed in upper case and ids in lower case, and a lookup has to fold
        // its key the same way.
        productsByBarcode_.insert(barcode, products_.size());
        productsByCode_.insert(code.toUpper(), products_.size());
        productsById_.insert(productId.toLower(), products_.size());
        products_.append(product);
        styles_.insert(productId.toLower(), QJsonArray{QJsonObject{{QStringLiteral("StoreId"), storeId()},
                                                                   {QStringLiteral("StyleId"), kitFirstStyleId + n},
                                                                   {QStringLiteral("ProductId"), productId},
                                                                   {QStringLiteral("Barcode"), barcode},
                                                                   {QStringLiteral("IsDefault"), true},
                                                                   {QStringLiteral("AvailableStockQuantity"), 0}}});

        const qint64 templateId = kit.value(QLatin1String("ItemTemplateId")).toInteger();
        QJsonArray details;
        for (const QJsonValue& value : kit.value(QLatin1String("Details")).toArray()) {
            // A copy of the seed's detail, stamped with its own id and its template's; the seed
            // itself stays as it was read.
            QJsonObject detail = value.toObject();
            detail.insert(QStringLiteral("ItemTemplateDetailId"), ++detailId);
            detail.insert(QStringLiteral("ItemTemplateId"), templateId);
            details.append(detail);
        }
        QJsonObject record{{QStringLiteral("ItemTemplateId"), templateId},
                           {QStringLiteral("Code"), kit.value(QLatin1String("Code"))},
                           {QStringLiteral("Name"), kit.value(QLatin1String("Name"))},
                           {QStringLiteral("ProductId"), productId},
                           {QStringLiteral("ModifyTime"), timeText(QDateTime(today_.addDays(-60), QTime(9, 0)))},
                           {QStringLiteral("IsEnabled"), kit.value(QLatin1String("IsEnabled"))},
                           {QStringLiteral("MinimumAdvanceRequired"), kit.value(QLatin1String("MinimumAdvanceRequired"))},
                           {QStringLiteral("ItemTemplateDetails"), details}};
        // The key is left out altogether when the seed has none, so that a kit without a price of
        // its own differs from one priced at 0.
        if (kit.contains(QLatin1String("Price")))
            record.insert(QStringLiteral("Price"), kit.value(QLatin1String("Price")));
        itemTemplates_.append(record);
    }
}

// Derives the measures from the product on each call and stores nothing. An unknown product, or
// one outside the MNT family, has none and gets an empty list.
QJsonArray StoreData::frameMeasuresOf(const QString& productId) const
{
    const auto product = productById(productId);
    if (!product || product->value(QLatin1String("ProductFamilyCode")).toString() != QLatin1String("MNT"))
        return {};
    // The last four characters of the code, read as a number, choose the bridge: a code ending in
    // 0007 gives 7, the remainder 1, and so "18". Text that is no number reads as 0 and gives
    // "16".
    const int n = product->value(QLatin1String("Code")).toString().right(4).toInt();
    const QHash<QString, QString> measures{
        {QStringLiteral("CLB"), product->value(QLatin1String("SizeCode")).toString(QStringLiteral("52"))},
        {QStringLiteral("PNT"), QLatin1String(kitBridges[n % 3])}};
    QJsonArray found;
    // The features lead and the measures follow, so the result keeps the features' order, and a
    // measure whose feature is not listed is left out.
    for (const QJsonValue& value : glassesFeatures()) {
        const QJsonObject feature = value.toObject();
        const QString code = feature.value(QLatin1String("Code")).toString();
        if (!measures.contains(code))
            continue;
        const qint64 featureId = feature.value(QLatin1String("FeatureId")).toInteger();
        // The feature's id is moved past the frame's number, which has at most four digits:
        // feature 3 of frame 7 is 300007. Two features of one frame thus cannot share an id.
        found.append(QJsonObject{{QStringLiteral("ProductFeatureId"), featureId * 100000 + n},
                                 {QStringLiteral("FeatureId"), featureId},
                                 {QStringLiteral("FeatureName"), feature.value(QLatin1String("Name"))},
                                 {QStringLiteral("FeatureValue"), measures.value(code)}});
    }
    return found;
}

// Takes the action out of the list and changes nothing else: the order, its rows and the receipt
// are not touched here. False means that nothing was removed.
bool StoreData::removeDeliveryAction(const QString& actionId)
{
    for (qsizetype index = 0; index < workOrderActions_.size(); ++index) {
        const QJsonObject action = workOrderActions_.at(index).toObject();
        if (action.value(QLatin1String("OrderActionId")).toString().compare(actionId, Qt::CaseInsensitive) != 0)
            continue;
        // An id that belongs to another kind of action ends the search at once, so an advance or a
        // notice cannot be removed this way.
        if (action.value(QLatin1String("ActionType")).toString() != QLatin1String("RVS"))
            return false;
        // Removing shifts the later positions, which does no harm because the loop ends here.
        workOrderActions_.removeAt(index);
        return true;
    }
    return false;
}

}
