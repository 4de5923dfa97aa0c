/*
 * Checks how barcode lookups, style rows, product rows and product images take their values from
 * JSON replies, write them back and fill in defaults. Test replies go through decodeRecord into a
 * record, and toJSONObject turns the record back into an object that is compared as text or key by
 * key. The store setting and the clock are process-wide, so cleanup resets both after a test
 * function or data row has run. Functions ending in _data supply the rows for the test of the same
 * name.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/ProductRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// A small picture in its wire form, made the way the application writes pictures.
QString pictureText(Qt::GlobalColor colour)
{
    // The picture is encoded at run time, so the expected text follows the encoder instead of a
    // pasted constant. The round trip compares text, which means a decoded picture has to encode
    // to exactly this text again.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return ImageTransform::write(image).toString();
}

// Every mapped key of a WSBarcodeInfo, as a barcode lookup answers.
QJsonObject barcodeInfoReply()
{
    // Values stand in the form the record writes, because the round trip compares text: amounts
    // and rates are strings with a decimal part, such as "10.0", while ids and piece counts are
    // plain JSON numbers. Writing 10.0 as a number here would make the comparison fail.
    QJsonObject reply = object(R"({
        "ProductId": "P-000123", "Code": "RB3025", "Name": "Aviator", "Barcode": "8001234567890",
        "StyleId": 15, "StoreId": 4, "ColorName": "Gold", "SizeCode": "58",
        "SalePrice": "149.9", "Discount": "10.0", "FiscalPrinterDepartment": 2,
        "VatId": 22, "VatRate": "22.0", "WOVatId": 4, "WOVatRate": "4.0",
        "UnitOfMeasure": "PZ", "DecimalPlaces": 0,
        "IsPriceChangeRequired": false, "IsPosSaleEnabled": true, "IsOutOfStockSaleEnabled": true,
        "IsWorkOrderSaleEnabled": true, "IsDiscountEnabled": false, "MedicalDevice": true,
        "AvailableStockQuantity": 3, "Description": "Gold frame",
        "FiscalExpenseTypeId": 2, "FiscalExpenseTypeCode": "AD",
        "HasSerialNumber": true, "SerialNumber": "SN-1",
        "ProductFamilyId": 1, "ProductFamilyCode": "SUN", "ProductFamilyName": "Sunglasses",
        "ProductSubfamilyId": 11, "ProductSubfamilyCode": "POL", "ProductSubfamilyName": "Polarised",
        "Product": "Aviator gold", "Quantity": 6})");
    // The picture text is computed, so it cannot sit in the literal above. Adding it last does no
    // harm to the text comparison, since QJsonObject keeps its keys sorted.
    reply.insert(QStringLiteral("ImageIcon"), pictureText(Qt::blue));
    return reply;
}
}

class ProductRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // The key is removed rather than set to a default, because the "nothing saved" row of the
        // store test needs it to be absent. QTest calls cleanup after a failed check too, so a
        // failure does not leak its store into later tests.
        UserDefaults::standard().remove(DeviceSettings::storeIdKey);
        // Drops the fixed time set by newProductRowIsCreatedNow, which would otherwise stay in
        // force for later tests.
        Clock::setSource(nullptr);
    }

    void everyKeyOfAReplyIsReadAndWrittenBack_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("WSBarcodeInfo") << "WSBarcodeInfo" << barcodeInfoReply();
        // The zero discount has to come back as "0.0": a zero amount is a value and must not be
        // left out like an unset one.
        QTest::newRow("WSStyleView") << "WSStyleView" << object(R"({
            "StoreId": 4, "StyleId": 15, "Barcode": "8001234567890", "ProductId": "P-000123",
            "ProductName": "Aviator", "ColorId": 61, "ColorName": "Gold", "SizeId": 31, "SizeCode": "58",
            "AvailableStockQuantity": 2, "SalePrice": "149.9", "Discount": "0.0", "StyleAttributeId": 8,
            "StyleAttributeName": "Matte", "ColorGroupId": 6, "ColorGroupName": "Metals"})");
        // CountryVatId 220 and VatId 22 differ, so writing one under the other's key shows up.
        // Times carry no zone suffix and must return in the same form.
        QJsonObject productView = object(R"({
            "StoreId": 4, "ProductId": "P-000123", "Code": "RB3025", "Name": "Aviator",
            "FiscalPrinterDepartment": 2, "CountryVatId": 220, "VatRate": "22.0", "UnitOfMeasure": "PZ",
            "DecimalPlaces": 0, "IsPriceChangeRequired": false, "IsPosSaleEnabled": true,
            "IsOutOfStockSaleEnabled": false, "IsDiscountEnabled": true, "MedicalDevice": false,
            "ProductFamilyId": 1, "ProductFamilyCode": "SUN", "ProductFamilyName": "Sunglasses",
            "ProductSubfamilyId": 11, "ProductSubfamilyCode": "POL", "ProductSubfamilyName": "Polarised",
            "DefaultBarcode": "8001234567890", "ProducerId": 4, "ProducerName": "Rayburn",
            "CreateTime": "2025-11-02T09:15:00", "DisableTime": "2026-12-31T00:00:00", "SalePrice": "149.9",
            "SoldQuantity": 12, "VatId": 22, "VatName": "Ordinary", "VatCode": "22", "ProducerLineId": 40,
            "ProducerLineName": "Classic", "SeasonId": 9, "SeasonName": "Summer", "SizeClassId": 3,
            "SizeClassName": "Calibre", "Description": "Gold frame"})");
        productView.insert(QStringLiteral("ImageIcon"), pictureText(Qt::green));
        QTest::newRow("WSProductView") << "WSProductView" << productView;
        // The two pictures have different colours, so reading or writing one in place of the other
        // changes the text. A swap made in both directions would cancel out and go unnoticed.
        QJsonObject image = object(R"({"ProductImageId": 5, "ProductId": "P-000123", "IsDefault": true})");
        image.insert(QStringLiteral("ProductImage"), pictureText(Qt::red));
        image.insert(QStringLiteral("ProductImageIcon"), pictureText(Qt::yellow));
        QTest::newRow("ProductImages") << "ProductImages" << image;
    }
    void everyKeyOfAReplyIsReadAndWrittenBack()
    {
        QFETCH(QString, record);
        QFETCH(QJsonObject, reply);
        QJsonObject written;
        // A data column holds a value, not a C++ type, so the record name picks the template
        // argument. The last branch accepts whatever name is left; a row for a further record
        // needs its own branch, or it is decoded as ProductImages.
        if (record == QLatin1String("WSBarcodeInfo"))
            written = toJSONObject(*decodeRecord<WSBarcodeInfo>(reply));
        else if (record == QLatin1String("WSStyleView"))
            written = toJSONObject(*decodeRecord<WSStyleView>(reply));
        else if (record == QLatin1String("WSProductView"))
            written = toJSONObject(*decodeRecord<WSProductView>(reply));
        else
            written = toJSONObject(*decodeRecord<ProductImages>(reply));
        // Comparing whole objects catches a key that is skipped on reading, left out on writing,
        // added or changed in form. It does not show which field held the value, so the tests
        // below check the less obvious fields directly.
        QCOMPARE(compact(written), compact(reply));
    }

    void newBarcodeInfoSellsOnePieceOfStoreOne()
    {
        // Store 7 is saved first to prove that a new barcode info ignores the device setting and
        // starts at store 1, unlike the style and product rows tested further down.
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("7"));
        WSBarcodeInfo info;
        QCOMPARE(info.StoreId, 1);
        QCOMPARE(info.productContainerQuantity, 1);
        QCOMPARE(info.quantity, 1.0);
        QVERIFY(!info.hasSerialNumber);
        QCOMPARE(info.SalePrice, 0.0);
        // Unset is distinct from false here: a new record does not yet say whether the product may
        // be sold.
        QVERIFY(!info.IsPosSaleEnabled.has_value());
    }

    void quantityKeyIsTheContainerQuantityNeverTheQuantityToSell()
    {
        auto info = decodeRecord<WSBarcodeInfo>(object(R"({"Quantity": 6, "SalePrice": "12.345"})"));
        QCOMPARE(info->productContainerQuantity, 6);
        QCOMPARE(info->quantity, 1.0);
        // Amount text is read to two decimals, so "12.345" becomes 12.35, and the check below
        // expects that rounded value to be written instead of the received text.
        QCOMPARE(info->SalePrice, 12.35);

        // Moves the quantity to sell away from its default of 1 so the two fields cannot be
        // confused: "Quantity" must still be written as 6, the container quantity, and not as 2.5.
        info->quantity = 2.5;
        const QJsonObject written = toJSONObject(*info);
        QCOMPARE(written.value(QLatin1String("Quantity")).toInteger(), 6);
        QCOMPARE(written.value(QLatin1String("SalePrice")).toString(), QStringLiteral("12.35"));
    }

    void copyOwnsItsValuesAndSharesThePicture()
    {
        auto source = decodeRecord<WSBarcodeInfo>(barcodeInfoReply());
        source->quantity = 3.0;
        auto copy = source->copy();
        QVERIFY(copy && copy != source);
        // This covers the mapped keys. The quantity to sell is not among them, so a copy that lost
        // it would still pass here; the check for 3.0 further down catches that.
        QCOMPARE(compact(toJSONObject(*copy)), compact(toJSONObject(*source)));
        QCOMPARE(copy->WOVatId, 4);
        QCOMPARE(copy->WOVatRate, 4.0);
        QCOMPARE(copy->productFamilyId, 1);
        QCOMPARE(copy->productSubfamilyId, 11);
        QCOMPARE(copy->quantity, 3.0);
        // Equal cache keys mean both QImage objects refer to the same pixel data, so copying a
        // record does not duplicate the picture.
        QCOMPARE(copy->ImageIcon->cacheKey(), source->ImageIcon->cacheKey());

        copy->quantity = 5.0;
        copy->SalePrice = 99.0;
        copy->serialNumber = QStringLiteral("SN-2");
        // QImage is copy-on-write: this write detaches the copy's picture, giving it its own
        // pixels. The source must therefore stay blue at (0, 0), although the pixels were shared
        // until now.
        copy->ImageIcon->setPixelColor(0, 0, Qt::white);
        QCOMPARE(source->quantity, 3.0);
        QCOMPARE(source->SalePrice, 149.9);
        QCOMPARE(source->serialNumber, QStringLiteral("SN-1"));
        QCOMPARE(source->ImageIcon->pixelColor(0, 0), QColor(Qt::blue));
    }

    void styleAndProductRowsTakeTheDevicesStore_data()
    {
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<qint64>("storeId");
        // The setting is stored as text and parsed as a whole number, so "12" and "+12" both give
        // store 12.
        QTest::newRow("saved store") << std::optional<QString>(QStringLiteral("12")) << qint64(12);
        QTest::newRow("signed store") << std::optional<QString>(QStringLiteral("+12")) << qint64(12);
        // The built-in store 1 applies just when no setting exists. A saved text that does not
        // parse, such as "12a", gives 0: neither its leading 12 nor the built-in store.
        QTest::newRow("nothing saved: built-in store") << std::optional<QString>() << qint64(1);
        QTest::newRow("not a number") << std::optional<QString>(QStringLiteral("12a")) << qint64(0);
        QTest::newRow("empty") << std::optional<QString>(QString()) << qint64(0);
    }
    void styleAndProductRowsTakeTheDevicesStore()
    {
        QFETCH(std::optional<QString>, setting);
        QFETCH(qint64, storeId);
        // An unset column leaves the key alone, so this row depends on cleanup having removed what
        // the previous row saved.
        if (setting)
            UserDefaults::standard().setString(DeviceSettings::storeIdKey, *setting);
        // The store is picked up while the record is constructed, so the setting has to be saved
        // before this point.
        QCOMPARE(WSStyleView().StoreId, storeId);
        QCOMPARE(WSProductView().StoreId, storeId);
        // A reply without "StoreId" starts from the same default.
        QCOMPARE(decodeRecord<WSProductView>(QJsonObject())->StoreId, storeId);
        // A store in the reply wins over the setting: with 12 saved, this row still ends up with
        // store 4.
        QCOMPARE(decodeRecord<WSProductView>(object(R"({"StoreId": 4})"))->StoreId, 4);
    }

    void newStyleRowHasStyleZeroAndReloadsItsBarcodes()
    {
        WSStyleView style;
        QCOMPARE(style.StyleId, 0);
        // A new row has no barcodes yet and is marked for reloading, so its empty list must not be
        // taken as a loaded result.
        QVERIFY(style.shouldReloadStyleBarcode);
        QVERIFY(style.styleBarcodes.isEmpty());
    }

    void newProductRowIsCreatedNow()
    {
        const QDateTime now(QDate(2026, 2, 3), QTime(11, 12, 13));
        // The source must be in place before the product is constructed, because CreateTime is
        // filled in at that moment. The lambda captures the time by value and so does not depend
        // on this function's local variable.
        Clock::setSource([now] { return now; });
        WSProductView product;
        QCOMPARE(product.CreateTime, now);
        QVERIFY(!product.DisableTime.has_value());
        QCOMPARE(product.SalePrice, 0.0);
        QCOMPARE(toJSONObject(product).value(QLatin1String("CreateTime")).toString(),
                 QStringLiteral("2026-02-03T11:12:13"));
    }

    void productRowRateTravelsAsVatRate()
    {
        // The field is called CountryVatRate but its key is "VatRate", in both directions. A reply
        // that uses the field's name as the key is ignored and leaves the rate unset.
        auto product = decodeRecord<WSProductView>(object(R"({"VatRate": "22.0"})"));
        QCOMPARE(product->CountryVatRate, 22.0);
        auto other = decodeRecord<WSProductView>(object(R"({"CountryVatRate": "22.0"})"));
        QVERIFY(!other->CountryVatRate.has_value());
        QVERIFY(!toJSONObject(*product).contains(QLatin1String("CountryVatRate")));
    }

    void productRowIsListedByNameAndCode_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name and code") << QByteArray(R"({"Name": "Aviator", "Code": "RB3025"})")
                                       << "Aviator - RB3025";
        // A missing code leaves the separator standing, giving "Aviator - ", whereas a missing
        // name drops it and gives just the code. Changing the joining rule has to keep both
        // results.
        QTest::newRow("empty code") << QByteArray(R"({"Name": "Aviator"})") << "Aviator - ";
        QTest::newRow("no name") << QByteArray(R"({"Code": "RB3025"})") << "RB3025";
    }
    void productRowIsListedByNameAndCode()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        QCOMPARE(decodeRecord<WSProductView>(object(reply))->displayName(), shown);
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, the generated .moc file has to be included
// after it, as the next line does.
BREVAN_TEST(ProductRecordsTests)
#include "ProductRecordsTests.moc"
