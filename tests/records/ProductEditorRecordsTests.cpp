/*
 * Checks the product editor's records in both directions: replies must be written back with the
 * same keys and values, and a new product must carry its defaults and the device's store. The
 * store makes the two cases differ, since a newly built product reads it from UserDefaults while a
 * decoded one has only what the JSON carries. Further tests pin down the irregular attribute key,
 * the rounding of prices and a product id that stays in memory. Tests that save a store rely on
 * the cleanup after each test or data row.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/ProductEditorRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// A product as "WSProductInfo" answers it, with every key the editor sends back.
QJsonObject productReply()
{
    QJsonObject reply = object(R"({
        "StoreId": 4, "ProductId": "P-000123", "StyleId": 15, "ProductCode": "RB3025", "ProductName": "Aviator",
        "Barcode": "8001234567890", "ProducerId": 4, "ProducerCode": "RB", "ProducerName": "Rayburn",
        "ProducerLineId": 40, "ProducerLineName": "Classic", "SupplierId": 8, "SupplierName": "Luxor",
        "SeasonId": 9, "SeasonName": "Summer", "MaterialId": 7, "MaterialName": "Metal",
        "ColorGroupId": 6, "ColorGroupName": "Metals", "ColorId": 61, "ColorName": "Gold",
        "ProductSubfamilyId": 11, "ProductSubfamilyName": "Polarised", "ProductFamilyName": "Sunglasses",
        "ProductFamilyId": 1, "SizeClassId": 3, "SizeClassName": "Calibre", "SizeId": 31, "SizeCode": "58",
        "SeasonalityName": "Seasonal", "ProductTypeName": "Frame", "ProductGroupName": "Optical",
        "CompositionName": "Steel", "ThemeName": "Pilot", "EventName": "Launch", "LinkageName": "None",
        "UnitOfMeasureName": "Piece", "OriginCountryName": "Italy", "VatCode": "22", "VatName": "Ordinary",
        "CustomCode": "9004", "Description": "Gold frame",
        "IsPriceChangeRequired": true, "IsManualVoucher": false, "HasSerialNumber": true,
        "MedicalDevice": true, "IsSensitive": false, "IsReplenishable": false, "IsReorderable": true,
        "IsNickelFree": true, "IsPosSaleEnabled": true, "IsWorkOrderSaleEnabled": false,
        "IsOutOfStockEnabled": false, "IsDiscountEnabled": true, "IsSyncEnabled": false,
        "VolumeInCm3": 250, "WeightInGrams": 32, "MinReorderQty": 2,
        "SalePrice": "149.9", "AcquisitionPrice": "60.25", "AvailableStockQuantity": 3,
        "ProductImages": [{"ProductImageId": 5, "ProductId": "P-000123", "IsDefault": true}],
        "FeaturesForProduct": [{"ProductFeatureId": 70, "FeatureId": 7, "FeatureName": "Shape",
                                "FeatureValueId": 71, "FeatureValue": "Round"}]})");
    // Adds thirty keys: an id, a name and a code for each of the attributes 0 to 9. Attribute 4
    // gets the id 104 under "Attribute4Id", while attribute 5 gets 105 under "Aattribute5Id", the
    // one key with a different spelling.
    for (int n = 0; n < 10; ++n) {
        const QString idKey = n == 5 ? QStringLiteral("Aattribute5Id") : QStringLiteral("Attribute%1Id").arg(n);
        reply.insert(idKey, 100 + n);
        reply.insert(QStringLiteral("Attribute%1Name").arg(n), QStringLiteral("Name %1").arg(n));
        reply.insert(QStringLiteral("Attribute%1Code").arg(n), QStringLiteral("C%1").arg(n));
    }
    return reply;
}
}

class ProductEditorRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The saved store has to go after each row as well, because the row "nothing saved" passes
    // only when the key is absent.
    void cleanup() { UserDefaults::standard().remove(DeviceSettings::storeIdKey); }

    // Each row pairs a record's name with a reply that fills its keys. A new record also needs a
    // branch in the test below, which picks the type to decode by this name.
    void everyKeyOfAReplyIsReadAndWrittenBack_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("CustomProduct") << "CustomProduct" << productReply();
        QTest::newRow("Features") << "Features" << object(R"({
            "FeatureId": 7, "ProductFamilyId": 1, "ProductSubfamilyId": 11, "Name": "Shape", "Code": "SHP",
            "EditorType": "combo", "IsVisible": true, "IsRequired": false, "DefaultValueId": 71,
            "FeatureValues": [{"FeatureValueId": 71, "FeatureId": 7, "Value": "Round", "SortIndex": 1,
                               "IsVisible": true}]})");
        QTest::newRow("ProductFeatures") << "ProductFeatures" << object(R"({
            "ProductFeatureId": 70, "ProductId": "P-000123", "FeatureValueId": 71, "FeatureId": 7})");
        QTest::newRow("SaveProductResponse") << "SaveProductResponse" << object(R"({
            "odata.metadata": "m", "ProductId": "P-000123", "ProductCode": "RB3025", "Barcode": "8001234567890",
            "StyleId": 15})");
    }
    void everyKeyOfAReplyIsReadAndWrittenBack()
    {
        QFETCH(QString, record);
        QFETCH(QJsonObject, reply);
        // decodeRecord needs its type at compile time, so the name is matched by hand. The last
        // branch takes any name not matched before it and decodes it as a SaveProductResponse.
        QJsonObject written;
        if (record == QLatin1String("CustomProduct"))
            written = toJSONObject(*decodeRecord<CustomProduct>(reply));
        else if (record == QLatin1String("Features"))
            written = toJSONObject(*decodeRecord<Features>(reply));
        else if (record == QLatin1String("ProductFeatures"))
            written = toJSONObject(*decodeRecord<ProductFeatures>(reply));
        else
            written = toJSONObject(*decodeRecord<SaveProductResponse>(reply));
        // The prices must come back as the same text: "149.9" may not turn into a number or gain a
        // second decimal.
        QCOMPARE(compact(written), compact(reply));
    }

    // A setting that is absent and one that is empty differ: the first gives the built-in store 1,
    // the second gives no store at all, just like "x12".
    void newProductIsSentWithEveryFlagAndTheDevicesStore_data()
    {
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<std::optional<qint64>>("storeId");
        QTest::newRow("saved store") << std::optional<QString>(QStringLiteral("12")) << std::optional<qint64>(12);
        QTest::newRow("nothing saved: built-in store") << std::optional<QString>() << std::optional<qint64>(1);
        QTest::newRow("not a number") << std::optional<QString>(QStringLiteral("x12")) << std::optional<qint64>();
        QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<qint64>();
    }
    void newProductIsSentWithEveryFlagAndTheDevicesStore()
    {
        QFETCH(std::optional<QString>, setting);
        QFETCH(std::optional<qint64>, storeId);
        // Nothing is saved for an unset setting, so the key stays absent. This has to happen
        // before the product is built, because its constructor reads the store.
        if (setting)
            UserDefaults::standard().setString(DeviceSettings::storeIdKey, *setting);

        CustomProduct product;
        QCOMPARE(product.storeId, storeId);
        // A new product writes its flags even when they are false, its stock of 0 and its two
        // empty lists. Texts and ids that were never set are left out.
        QJsonObject expected = object(R"({
            "IsPriceChangeRequired": false, "IsManualVoucher": false, "HasSerialNumber": false,
            "MedicalDevice": false, "IsSensitive": false, "IsReplenishable": true, "IsReorderable": true,
            "IsNickelFree": false, "IsPosSaleEnabled": true, "IsWorkOrderSaleEnabled": true,
            "IsOutOfStockEnabled": true, "IsDiscountEnabled": true, "IsSyncEnabled": true,
            "AvailableStockQuantity": 0, "ProductImages": [], "FeaturesForProduct": []})");
        // A store that could not be read leaves the key out of the body; it is not sent as null or
        // as a placeholder number.
        if (storeId)
            expected.insert(QStringLiteral("StoreId"), *storeId);
        // The product is encoded to bytes and parsed again, so the check covers the body as it
        // would be sent and not just the object behind it.
        QCOMPARE(compact(QJsonDocument::fromJson(encodeJSONBody(product)).object()), compact(expected));
    }

    void productReadFromTheServerHasOnlyTheStoreItCarries()
    {
        // The saved 12 is there to be ignored: if decoding took the device's store, it would show
        // up in the products that came without one.
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("12"));
        QVERIFY(!decodeRecord<CustomProduct>(object(R"({"ProductCode": "RB3025"})"))->storeId.has_value());
        auto reply = decodeRecord<CustomProductResponse>(object(R"({"value": [{"ProductCode": "RB3025"},
                                                                               {"StoreId": 4}]})"));
        QCOMPARE(reply->items().size(), 2);
        QVERIFY(!reply->items().at(0)->storeId.has_value());
        QCOMPARE(reply->items().at(1)->storeId, 4);
        // The rest of the defaults still apply.
        QCOMPARE(reply->items().at(0)->isSyncEnabled, true);
        QCOMPARE(reply->items().at(0)->stockQty, 0);
    }

    void attributeFiveTravelsUnderItsDoubledKey()
    {
        // The regular spelling is not accepted for the id, although the attribute's name does use
        // it.
        auto product = decodeRecord<CustomProduct>(object(R"({"Attribute5Id": 51, "Attribute5Name": "Bridge"})"));
        QVERIFY(!product->attribute5Id.has_value());
        QCOMPARE(product->attribute5Name, QStringLiteral("Bridge"));

        product = decodeRecord<CustomProduct>(object(R"({"Aattribute5Id": 52, "Attribute4Id": 4})"));
        QCOMPARE(product->attribute5Id, 52);
        QCOMPARE(product->attribute4Id, 4);
        // Writing must use the same irregular key as reading, otherwise an edited product would
        // lose its fifth attribute on the next read.
        const QJsonObject written = toJSONObject(*product);
        QCOMPARE(written.value(QLatin1String("Aattribute5Id")).toInteger(), 52);
        QVERIFY(!written.contains(QLatin1String("Attribute5Id")));
    }

    void acquisitionPriceIsAnAmount()
    {
        // Prices travel as text and are held as numbers rounded to two decimals. The third decimal
        // is gone once decoded, so "12.345" is written back as "12.35".
        auto product = decodeRecord<CustomProduct>(object(R"({"AcquisitionPrice": "12.345"})"));
        QCOMPARE(product->acqPrice, 12.35);
        QCOMPARE(toJSONObject(*product).value(QLatin1String("AcquisitionPrice")).toString(), QStringLiteral("12.35"));
    }

    void featureValuesOfAProductKeepTheirProductLocal()
    {
        auto read = decodeRecord<FeaturesForProduct>(object(R"({"FeatureId": 7, "ProductId": "P-000123"})"));
        // The product id in the JSON is ignored here, since it is not one of the keys this record
        // maps.
        QVERIFY(!read->productId.has_value());

        auto added = std::make_shared<FeaturesForProduct>();
        added->productId = QStringLiteral("P-000123");
        added->featureId = 7;
        added->featureValueId = 71;
        CustomProduct product;
        // The list holds shared pointers, so the product and this test refer to the same object.
        product.featuresForProduct.append(added);
        // Even with unset fields written as null, only the five mapped keys go out.
        const QJsonArray sent = toJSONObject(product, true).value(QLatin1String("FeaturesForProduct")).toArray();
        QCOMPARE(sent.size(), 1);
        // The name, the value and the product feature id were never set and are present as null.
        // ProductId is missing even though it is set, so the mapping decides here, not whether a
        // value exists.
        QCOMPARE(sent.at(0).toObject().keys(),
                 QStringList({"FeatureId", "FeatureName", "FeatureValue", "FeatureValueId", "ProductFeatureId"}));
        // Leaving the id out of the JSON does not clear it in the record.
        QCOMPARE(added->productId, QStringLiteral("P-000123"));
    }
};

BREVAN_TEST(ProductEditorRecordsTests)
#include "ProductEditorRecordsTests.moc"
