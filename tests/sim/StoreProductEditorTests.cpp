// The simulated back office's side of the product editors: the products saved kept for the run
// (a taken code refused), a body that does not bind refused with nothing kept, and the lists
// read by the ids and names the editors send.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/Mapper.h"
#include "records/ProductEditorRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;

namespace {
const QByteArray kEditorOData = sim::BackOffice::odataBase.toUtf8();
const QByteArray kEditorEngine = sim::BackOffice::engineBase.toUtf8();

// A new product as the app's record writes it.
QJsonObject appProduct(const QString& code)
{
    CustomProduct product;
    product.storeId = 1;
    product.code = code;
    product.name = QStringLiteral("Tonda");
    product.salePrice = 99.5;
    product.acqPrice = 40;
    product.attribute5Id = 2;
    auto value = std::make_shared<FeaturesForProduct>();
    value->featureId = 1;
    value->featureValueId = 101;
    value->featureValue = QStringLiteral("Rotonda");
    product.featuresForProduct = {value};
    return QJsonDocument::fromJson(encodeJSONBody(product)).object();
}

QJsonObject replyObject(const FakeHttpServer::Reply& reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}
}

class StoreProductEditorTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedProducts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the field left out
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<int>("kept");
        QTest::newRow("as the app writes it") << QString() << QJsonValue() << "ART9001" << 200 << 0 << 1;
        QTest::newRow("a code a product has") << QString() << QJsonValue() << "MON0003" << 200 << 3 << 0;
        QTest::newRow("a price as a number") << "SalePrice" << QJsonValue(99.5) << "ART9001" << 400 << 1 << 0;
        QTest::newRow("no name") << "ProductName" << QJsonValue(QJsonValue::Undefined) << "ART9001" << 400 << 1 << 0;
        QTest::newRow("a feature value as a text") << "FeaturesForProduct" << QJsonValue(QJsonArray{QJsonObject{
                                                         {"FeatureId", 1}, {"FeatureValueId", "101"}}})
                                                   << "ART9001" << 400 << 1 << 0;
    }
    void savedProducts()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(int, resultCode);
        QFETCH(int, kept);
        SimulatedStore store;
        QJsonObject body = appProduct(code);
        if (!key.isEmpty()) {
            if (value.isUndefined())
                body.remove(key);
            else
                body.insert(key, value);
        }
        const auto reply = askOffice(*store.office, "POST", kEditorEngine + "CustomProduct", QJsonDocument(body).toJson());
        QCOMPARE(reply.status, status);
        QCOMPARE(replyObject(reply).value("ResultCode").toInt(), resultCode);
        QCOMPARE(store.office->savedProducts().size(), kept);
        if (kept) {
            const QJsonObject saved = store.office->savedProducts().first().toObject();
            QCOMPARE(saved.value("SalePrice").toString().toDouble(), 99.5);
            QCOMPARE(saved.value("Aattribute5Id").toInteger(), 2);
            // A copy needs a code of its own.
            const auto again = askOffice(*store.office, "POST", kEditorEngine + "CustomProduct", QJsonDocument(body).toJson());
            QCOMPARE(replyObject(again).value("ResultCode").toInt(), 3);
            QCOMPARE(store.office->savedProducts().size(), 1);
            // Its feature values come back by its id.
            const QString id = saved.value("ProductId").toString();
            const auto features = askOffice(*store.office, "GET",
                                            kEditorOData + "WSProductsGetFeaturesForProduct?ProductId='" + id.toUtf8() + "'");
            QCOMPARE(replyObject(features).value("value").toArray().first().toObject().value("FeatureValueId").toInt(), 101);
        }
    }

    void listsByWhatTheEditorsSend_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("first"); // the first entry's name or code; empty for none
        QTest::newRow("the calibers' class") << "SizeClasses?$orderby=Name&$filter%20=%20"
                + QUrl::toPercentEncoding("substringof('CLB',Name) or substringof('CLB',Code)") << 200 << "Calibri montature";
        QTest::newRow("its sizes") << "Sizes?$filter=" + QUrl::toPercentEncoding("SizeClassId eq 1") << 200 << "48";
        QTest::newRow("sizes of no class") << QByteArray("Sizes") << 400 << "";
        QTest::newRow("the producer's colour group") << "ColorGroups?$filter=" + QUrl::toPercentEncoding("Name eq 'Lucenti'")
                                                     << 200 << "Lucenti";
        QTest::newRow("no group of that name") << "ColorGroups?$filter=" + QUrl::toPercentEncoding("Name eq 'Nessuno'") << 200
                                               << "";
        QTest::newRow("a group compared with a number") << "Colors?$orderby=Name&$filter="
                + QUrl::toPercentEncoding("ColorGroupId eq 'uno'") << 400 << "";
        QTest::newRow("the colours of group -1") << "Colors?$orderby=Name&$filter=" + QUrl::toPercentEncoding("ColorGroupId eq -1")
                                                 << 200 << "";
        QTest::newRow("a label in Italian") << QByteArray("GetCustomResource?Name='ProductAttribute0'&Category='General'&LanguageISOCode='it'")
                                            << 200 << "Ponte";
        QTest::newRow("a label without quotes") << QByteArray("GetCustomResource?Name=ProductAttribute0&Category='General'&LanguageISOCode='it'")
                                                << 400 << "";
        QTest::newRow("features of the frames") << "Features?$expand=FeatureValues&$orderby=SortIndex&$filter="
                + QUrl::toPercentEncoding("ProductFamilyId eq 1 or ProductSubfamilyId eq 11") << 200 << "Forma";
        QTest::newRow("a barcode with a text for its type") << QByteArray("GenerateBarcode?BarcodeTypeId='1'&StyleId=1&IsDefault=true")
                                                            << 400 << "";
    }
    void listsByWhatTheEditorsSend()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, first);
        SimulatedStore store;
        const auto reply = askOffice(*store.office, "GET", kEditorOData + target);
        QCOMPARE(reply.status, status);
        if (status != 200)
            return;
        const QJsonValue listed = replyObject(reply).value("value");
        if (listed.isString()) {
            QCOMPARE(listed.toString(), first);
            return;
        }
        const QJsonObject entry = listed.toArray().first().toObject();
        QCOMPARE(entry.value("Name").toString().isEmpty() ? entry.value("Code").toString() : entry.value("Name").toString(), first);
    }

    // New barcodes are EAN-13 of the store's prefix, each another.
    void generatedBarcodesAreValidAndNew()
    {
        SimulatedStore store;
        QSet<QString> seen;
        for (int i = 0; i < 3; ++i) {
            const auto reply = askOffice(*store.office, "GET", kEditorOData + "GenerateBarcode?BarcodeTypeId=1&StyleId=1&IsDefault=true");
            const QString barcode = replyObject(reply).value("value").toString();
            QCOMPARE(barcode.size(), 13);
            QVERIFY(barcode.startsWith("200"));
            int sum = 0;
            for (int d = 0; d < 12; ++d)
                sum += barcode.at(d).digitValue() * (d % 2 ? 3 : 1);
            QCOMPARE(barcode.at(12).digitValue(), (10 - sum % 10) % 10);
            seen.insert(barcode);
        }
        QCOMPARE(seen.size(), 3);
    }
};

BREVAN_TEST(StoreProductEditorTests)

#include "StoreProductEditorTests.moc"
