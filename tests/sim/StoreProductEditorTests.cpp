// The simulated back office's side of the product editors: the products saved kept for the run
// (a taken code refused), a body that does not bind refused with nothing kept, and the lists
// read by the ids and names the editors send.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/GenericResponses.h"
#include "records/Mapper.h"
#include "records/ProductEditorRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;

namespace {
// Both bases are kept as bytes because the tests join them to targets that are byte arrays
// themselves, often with a query percent-encoded beforehand.
const QByteArray kEditorOData = sim::BackOffice::odataBase.toUtf8();
const QByteArray kEditorEngine = sim::BackOffice::engineBase.toUtf8();

// A new product as the app's record writes it.
QJsonObject appProduct(const QString& code)
{
    // Filled through CustomProduct and encodeJSONBody instead of hand-written JSON, so the keys
    // and the form of the values are the app's own: the price goes out as text, and the row that
    // sends 99.5 as a number expects a refusal. No product id is set here, so a save of this body
    // adds a product.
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
    // Parsed back into an object so that a row can remove or replace a single key before the body
    // is sent.
    return QJsonDocument::fromJson(encodeJSONBody(product)).object();
}
}

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Every test builds its own SimulatedStore, so nothing saved by one is seen by
// another. Requests go two ways: askOffice hands the office a raw request, which may be one the
// app would not write, while store.connect() gives the StateController whose operations the
// editors use.
class StoreProductEditorTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row changes at most one key of the body made by appProduct; an empty key leaves it whole.
    // Both the HTTP status and the ResultCode are needed to tell the refusals apart: ResultCode 1
    // comes with 400 for a body that does not bind, and with 200 for one that binds but names
    // another store.
    void savedProducts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the field left out
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<int>("kept");
        QTest::newRow("as the app writes it") << QString() << QJsonValue() << "ART9001" << 200 << 0 << 1;
        // MON0003 is taken by a product of the catalogue, not by an earlier save, so the check of
        // codes has to cover both.
        QTest::newRow("a code a product has") << QString() << QJsonValue() << "MON0003" << 200 << 3 << 0;
        QTest::newRow("a price as a number") << "SalePrice" << QJsonValue(99.5) << "ART9001" << 400 << 1 << 0;
        // Undefined is not the same as the null QJsonValue() of the first rows: it makes the test
        // remove ProductName, where a null would be sent as a value.
        QTest::newRow("no name") << "ProductName" << QJsonValue(QJsonValue::Undefined) << "ART9001" << 400 << 1 << 0;
        // The id is well formed, so the body binds and the status stays 200; it is the lookup of
        // the product that fails, with code 4.
        QTest::newRow("an id the store does not have") << "ProductId" << QJsonValue("0F8FAD5B-D9CB-469F-A165-70867728950E")
                                                       << "ART9001" << 200 << 4 << 0;
        QTest::newRow("another store's product") << "StoreId" << QJsonValue(2) << "ART9001" << 200 << 1 << 0;
        // The wrong type sits one level down, in an element of the list: "101" as a text where the
        // record writes the number 101. It has to refuse the whole product, not just drop that
        // value.
        QTest::newRow("a feature value as a text") << "FeaturesForProduct" << QJsonValue(QJsonArray{QJsonObject{
                                                         {"FeatureId", 1}, {"FeatureValueId", "101"}}})
                                                   << "ART9001" << 400 << 1 << 0;
        // A value typed by hand has no FeatureValueId. Being a kept row, it also goes through the
        // comparison at the end of savedProducts, so the missing id must still be missing when the
        // value is read back.
        QTest::newRow("a typed feature value, without a value id")
            << "FeaturesForProduct"
            << QJsonValue(QJsonArray{QJsonObject{{"FeatureId", 6}, {"FeatureName", "Calibro"}, {"FeatureValue", "52"}}})
            << "ART9001" << 200 << 0 << 1;
    }
    void savedProducts()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(int, resultCode);
        QFETCH(int, kept);
        // A new store for each row, so the count of saved products starts at zero and kept can be
        // compared with the whole list.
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
        // A reply without a ResultCode would read as 0 here, the same as success; the status
        // before and the count after keep such a reply from passing unnoticed.
        QCOMPARE(replyObject(reply).value("ResultCode").toInt(), resultCode);
        QCOMPARE(store.office->savedProducts().size(), kept);
        if (kept) {
            const QJsonObject saved = store.office->savedProducts().first().toObject();
            // toString() gives an empty text for a JSON number, which would then read as 0, so
            // this checks that the price is kept as text as well as its amount.
            QCOMPARE(saved.value("SalePrice").toString().toDouble(), 99.5);
            // The key is looked up exactly as the record writes it, doubled letter included. Under
            // another spelling the value would be undefined, read as 0 and fail against the 2 set
            // by appProduct.
            QCOMPARE(saved.value("Aattribute5Id").toInteger(), 2);
            // A copy needs a code of its own.
            const auto again = askOffice(*store.office, "POST", kEditorEngine + "CustomProduct", QJsonDocument(body).toJson());
            QCOMPARE(replyObject(again).value("ResultCode").toInt(), 3);
            QCOMPARE(store.office->savedProducts().size(), 1);
            // Its feature values come back by its id.
            const QString id = saved.value("ProductId").toString();
            const auto features = askOffice(*store.office, "GET",
                                            kEditorOData + "WSProductsGetFeaturesForProduct?ProductId='" + id.toUtf8() + "'");
            // The arrays are compared whole, so order, keys and JSON types must all match what was
            // sent, not only the ids.
            QCOMPARE(replyObject(features).value("value").toArray(), body.value("FeaturesForProduct").toArray());
        }
    }

    // A product of the catalogue opens in the editor with what the editor needs to save it
    // again; saved with another price, it is read back so, by its id and by its code. A new
    // product's code is taken from its save on.
    void savedProductsAreReadBackByTheEditor()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // value() takes the product for granted: MON0004 has to stay in the simulated catalogue.
        // The expectations below are mostly read from this object, so they follow the catalogue if
        // its data changes.
        const QJsonObject frame = store.office->data().productByCode(QStringLiteral("MON0004")).value();
        // These three helpers turn an operation with a completion into a plain call that waits for
        // the answer. Here no answer gives a null pointer, the same as a product not found.
        const auto read = [&state](const QString& productId) {
            auto info = outcome<std::shared_ptr<CustomProduct>>();
            state.getProductInfo(productId, info->completion());
            return info->wait() ? info->value : nullptr;
        };
        // The answer has three states: true when no product has the code, false when one has it,
        // and unset when no answer came. The checks compare with a set optional, so a missing
        // answer fails instead of passing for "taken".
        const auto isFree = [&state](const QString& code) {
            auto free = outcome<std::optional<bool>>();
            state.findProductByCode(code, free->completion());
            return free->wait() ? free->value : std::optional<bool>();
        };
        // The outcome is returned as its text, so a failed comparison with "done" prints the
        // reason for the refusal.
        const auto save = [&state](const std::shared_ptr<CustomProduct>& product) {
            auto saved = outcome<WriteOutcome>();
            state.saveCustomProduct(product, saved->completion());
            return saved->wait() ? saved->value.describe() : QStringLiteral("no answer");
        };

        const std::shared_ptr<CustomProduct> opened = read(frame.value("ProductId").toString());
        QVERIFY(opened);
        // Comparing with a set optional makes a field that was not read fail, where comparing
        // plain texts could let an unset one pass for an empty one.
        QCOMPARE(opened->sizeClassName, std::optional<QString>(QStringLiteral("Calibri montature")));
        QCOMPARE(opened->sizeCode, std::optional<QString>(frame.value("SizeCode").toString()));
        QCOMPARE(opened->producerName, std::optional<QString>(frame.value("ProducerName").toString()));
        QVERIFY(opened->producerLineName == QStringLiteral("Classic") || opened->producerLineName == QStringLiteral("Sport"));
        // A producer's colours are in the group that bears the producer's name, which is how the
        // editor can ask for a group by name.
        QCOMPARE(opened->colorGroupName, opened->producerName);
        QCOMPARE(opened->colorName, std::optional<QString>(frame.value("ColorName").toString()));
        QCOMPARE(opened->attribute0Name, std::optional<QString>(QStringLiteral("18"))); // the bridge of its measures
        QVERIFY(opened->attribute9Name);
        QCOMPARE(opened->vatCode, std::optional<QString>(QStringLiteral("22")));

        opened->storeId = 1;
        opened->salePrice = 149.5;
        // The product goes back with its own code, MON0004, which a product already has. The rule
        // on taken codes must leave out the product being saved, or no existing product could be
        // saved again.
        QCOMPARE(save(opened), QStringLiteral("done"));
        QCOMPARE(read(frame.value("ProductId").toString())->salePrice, std::optional<double>(149.5));
        QCOMPARE(isFree(QStringLiteral("MON0004")), std::optional<bool>(false));

        // Asked before the save, so that the answer false further down can only come from the save
        // itself.
        QCOMPARE(isFree(QStringLiteral("ART9001")), std::optional<bool>(true));
        const auto added = std::make_shared<CustomProduct>();
        added->storeId = 1;
        added->code = QStringLiteral("ART9001");
        added->name = QStringLiteral("Tonda");
        added->salePrice = 89;
        QCOMPARE(save(added), QStringLiteral("done"));
        // Asked in lower case although saved as ART9001: codes are matched without regard to case.
        QCOMPARE(isFree(QStringLiteral("art9001")), std::optional<bool>(false));
        // The list also holds the earlier save of MON0004, so the new product is the last one. Its
        // id was given by the office, as added has none.
        const QString id = store.office->savedProducts().last().toObject().value("ProductId").toString();
        QCOMPARE(read(id)->name, std::optional<QString>(QStringLiteral("Tonda")));
    }

    // One catalogue: a product saved by the editors is what every view of the sale reads, at its
    // new price, the store's count of its stock kept (the editor sends none for an existing
    // product); a new one is found by its code, barcode and style from its save on.
    void everyViewReadsTheSavedProducts_data()
    {
        QTest::addColumn<QByteArray>("method");
        // A target starts with "O:" or "E:", which the test replaces with the OData or the engine
        // base. Text values stand in quotes in a filter and numbers do not, so {style} is written
        // bare.
        QTest::addColumn<QString>("target"); // {code}, {barcode}, {style}, {id} of the product
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("at"); // where the product is in the reply
        QTest::newRow("WSBarcodeInfo by barcode")
            << QByteArray("GET") << "O:WSBarcodeInfo?$top=1&$filter=StoreId eq 1 and Barcode eq '{barcode}'" << QString() << "value";
        QTest::newRow("WSStyleInfo by style")
            << QByteArray("GET") << "O:WSStyleInfo?$top=1&$filter=StoreId eq 1 and StyleId eq {style}" << QString() << "value";
        QTest::newRow("WSStyleInfo by product")
            << QByteArray("GET") << "O:WSStyleInfo?$top=1&$filter=StoreId eq 1 and ProductId eq '{id}' and IsDefault eq true"
            << QString() << "value";
        QTest::newRow("WSProductsView by style")
            << QByteArray("GET") << "O:WSProductsView?$filter=StyleId eq {style}" << QString() << "value";
        // The decoder takes a JSON body instead of a query and answers with one object under
        // ResultObject, where the views answer with a list under value. The test accepts both
        // shapes.
        QTest::newRow("the barcode decoder, by barcode")
            << QByteArray("POST") << "E:DecodeBarcode/DecodeBarcode"
            << R"({"Barcode":"{barcode}","StoreId":1,"CashRegister":1,"Filter":{}})" << "ResultObject";
        QTest::newRow("the barcode decoder, by code")
            << QByteArray("POST") << "E:DecodeBarcode/DecodeBarcode"
            << R"({"Barcode":"{code}","StoreId":1,"CashRegister":1,"Filter":{}})" << "ResultObject";
    }
    // Each row saves a changed product and a new one, then asks the row's question about both, so
    // every view is tried with an existing product and with an added one.
    void everyViewReadsTheSavedProducts()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QString, body);
        QFETCH(QString, at);
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject frame = store.office->data().productByCode(QStringLiteral("MON0004")).value();
        const auto save = [&state](const std::shared_ptr<CustomProduct>& product) {
            auto saved = outcome<WriteOutcome>();
            state.saveCustomProduct(product, saved->completion());
            return saved->wait() ? saved->value.describe() : QStringLiteral("no answer");
        };
        auto opened = outcome<std::shared_ptr<CustomProduct>>();
        state.getProductInfo(frame.value("ProductId").toString(), opened->completion());
        QVERIFY(opened->wait() && opened->value);
        const std::shared_ptr<CustomProduct> changed = opened->value;
        changed->storeId = 1;
        changed->salePrice = 151.25;
        // A zero that must not be stored: the stock expected below is still the catalogue's
        // AvailableStockQuantity. For the new product the 4 sent is the stock expected, so the two
        // cases differ on purpose in what the office does with the field.
        changed->stockQty = 0; // as the editor sends an existing product
        QCOMPARE(save(changed), QStringLiteral("done"));
        const auto added = std::make_shared<CustomProduct>();
        added->storeId = 1;
        added->code = QStringLiteral("ART9001");
        added->name = QStringLiteral("Tonda");
        added->barcode = QStringLiteral("2009999000017");
        added->vatCode = QStringLiteral("22");
        added->salePrice = 89;
        added->stockQty = 4;
        QCOMPARE(save(added), QStringLiteral("done"));
        const QJsonObject addedKept = store.office->savedProducts().last().toObject();

        // Reads a price whether a reply carries it as text or as a number, since the same check
        // serves every view.
        const auto number = [](const QJsonValue& value) { return value.isString() ? value.toString().toDouble() : value.toDouble(); };
        const struct
        {
            QString code, barcode, id;
            qint64 style;
            double price;
            qint64 stock;
        } expected[] = {
            {"MON0004", frame.value("Barcode").toString(), frame.value("ProductId").toString(), frame.value("StyleId").toInteger(),
             151.25, frame.value("AvailableStockQuantity").toInteger()},
            {"ART9001", "2009999000017", addedKept.value("ProductId").toString(), addedKept.value("StyleId").toInteger(), 89, 4},
        };
        // The new product must have a style of its own. With 0, or with the style of MON0004, the
        // rows that ask by style would not tell the two products apart.
        QVERIFY(expected[1].style > 0 && expected[1].style != expected[0].style);
        for (const auto& product : expected) {
            const auto filled = [&product](QString text) {
                return text.replace("{code}", product.code)
                    .replace("{barcode}", product.barcode)
                    .replace("{id}", product.id)
                    .replace("{style}", QString::number(product.style));
            };
            QString path = filled(target);
            // Both prefixes are two characters long, so one replacement serves either base.
            path.replace(0, 2, path.startsWith("O:") ? sim::BackOffice::odataBase.toString() : sim::BackOffice::engineBase.toString());
            const qsizetype mark = path.indexOf('?');
            // Only the part after the question mark is encoded, and "&" and "=" are left as they
            // are because they separate the parameters: "StoreId eq 1" becomes "StoreId%20eq%201",
            // while "$top=1" keeps its equals sign.
            const QByteArray sent = mark < 0 ? path.toUtf8()
                                             : path.left(mark + 1).toUtf8() + path.mid(mark + 1).toUtf8().toPercentEncoding("&=");
            const QJsonObject reply = replyObject(askOffice(*store.office, method, sent, filled(body).toUtf8()));
            const QJsonValue found = reply.value(at);
            // first() of an empty list gives an undefined value and so an empty object; a product
            // that was not found then fails on its code below.
            const QJsonObject read = found.isArray() ? found.toArray().first().toObject() : found.toObject();
            QCOMPARE(read.value("Code").toString(), product.code);
            QCOMPARE(number(read.value("SalePrice")), product.price);
            QCOMPARE(read.value("AvailableStockQuantity").toInteger(), product.stock);
        }
    }

    // A product of the catalogue has the values the catalogue gives it, then a frame's measures
    // (typed values, without a value id); the editor saves them back as it read them.
    void catalogueProductsFeatureValues()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const sim::StoreData& data = store.office->data();
        const QString productId = data.productByCode(QStringLiteral("MON0004")).value().value("ProductId").toString();
        auto values = outcome<std::optional<QList<std::shared_ptr<FeaturesForProduct>>>>();
        state.loadProductFeatures(productId, values->completion());
        QVERIFY(values->wait() && values->value);
        QList<qint64> ids;
        QStringList typed;
        for (const auto& value : *values->value) {
            // A value id marks a value chosen from the catalogue's list; without one the value was
            // typed, and is kept as "name=value".
            if (value->featureValueId)
                ids << *value->featureValueId;
            else
                typed << value->featureName.value_or(QString()) + u'=' + value->featureValue.value_or(QString());
        }
        QList<qint64> seeded = data.featureValuesOf(productId);
        // The order of the ids is not part of the check, so both lists are sorted. The typed
        // values keep the order they came in, because the first must be Calibro.
        std::sort(ids.begin(), ids.end());
        std::sort(seeded.begin(), seeded.end());
        // Without this, two empty lists would compare as equal and prove nothing.
        QVERIFY(!seeded.isEmpty());
        QCOMPARE(ids, seeded);
        QCOMPARE(typed.size(), 2);
        QVERIFY(typed.first().startsWith(QStringLiteral("Calibro=")));

        auto info = outcome<std::shared_ptr<CustomProduct>>();
        state.getProductInfo(productId, info->completion());
        QVERIFY(info->wait() && info->value);
        info->value->storeId = 1;
        info->value->featuresForProduct = *values->value;
        auto saved = outcome<WriteOutcome>();
        state.saveCustomProduct(info->value, saved->completion());
        QVERIFY(saved->wait());
        QCOMPARE(saved->value.describe(), QStringLiteral("done"));
        // The count covers both kinds: the seeded values with an id and the two typed measures. A
        // save that dropped the typed ones would be short by two.
        QCOMPARE(store.office->savedProducts().first().toObject().value("FeaturesForProduct").toArray().size(),
                 (*values->value).size());
    }

    void listsByWhatTheEditorsSend_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("first"); // the first entry's name or code; empty for none
        // The name of this parameter carries encoded spaces around the equals sign and must still
        // be taken as $filter. "Calibri montature" does not contain CLB, so the match has to come
        // from the second half of the condition, on Code.
        QTest::newRow("the calibers' class") << "SizeClasses?$orderby=Name&$filter%20=%20"
                + QUrl::toPercentEncoding("substringof('CLB',Name) or substringof('CLB',Code)") << 200 << "Calibri montature";
        QTest::newRow("its sizes") << "Sizes?$filter=" + QUrl::toPercentEncoding("SizeClassId eq 1") << 200 << "48";
        QTest::newRow("the sizes of every class") << QByteArray("Sizes") << 200 << "48";
        QTest::newRow("the producer's colour group") << "ColorGroups?$filter=" + QUrl::toPercentEncoding("Name eq 'Lucenti'")
                                                     << 200 << "Lucenti";
        QTest::newRow("no group of that name") << "ColorGroups?$filter=" + QUrl::toPercentEncoding("Name eq 'Nessuno'") << 200
                                               << "";
        // A text compared with a numeric id is an error, 400. The next row sends a number that no
        // group has, and that is a good request with an empty list.
        QTest::newRow("a group compared with a number") << "Colors?$orderby=Name&$filter="
                + QUrl::toPercentEncoding("ColorGroupId eq 'uno'") << 400 << "";
        QTest::newRow("the colours of group -1") << "Colors?$orderby=Name&$filter=" + QUrl::toPercentEncoding("ColorGroupId eq -1")
                                                 << 200 << "";
        // The reply to a label is a text directly under value, not a list, and the test reads it
        // by a branch of its own.
        QTest::newRow("a label in Italian") << QByteArray("GetCustomResource?Name='ProductAttribute0'&Category='General'&LanguageISOCode='it'")
                                            << 200 << "Ponte";
        QTest::newRow("a label without quotes") << QByteArray("GetCustomResource?Name=ProductAttribute0&Category='General'&LanguageISOCode='it'")
                                                << 400 << "";
        QTest::newRow("features of the frames") << "Features?$expand=FeatureValues&$orderby=SortIndex&$filter="
                + QUrl::toPercentEncoding("ProductFamilyId eq 1 or ProductSubfamilyId eq 11") << 200 << "Forma";
        // The reverse of the label without quotes: a number parameter given as a quoted text is
        // refused too.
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
        // An entry without a name is shown by its code, as sizes are. An empty list gives an empty
        // text for both, which matches the rows that expect no entry.
        QCOMPARE(entry.value("Name").toString().isEmpty() ? entry.value("Code").toString() : entry.value("Name").toString(), first);
    }

    // New barcodes are EAN-13 of the store's prefix, each another.
    void generatedBarcodesAreValidAndNew()
    {
        // One store for the three requests, because a barcode has to differ from those the same
        // store gave before.
        SimulatedStore store;
        QSet<QString> seen;
        for (int i = 0; i < 3; ++i) {
            const auto reply = askOffice(*store.office, "GET", kEditorOData + "GenerateBarcode?BarcodeTypeId=1&StyleId=1&IsDefault=true");
            const QString barcode = replyObject(reply).value("value").toString();
            // Checked first, as the digits are then read by position up to the thirteenth.
            QCOMPARE(barcode.size(), 13);
            QVERIFY(barcode.startsWith("200"));
            int sum = 0;
            for (int d = 0; d < 12; ++d)
                sum += barcode.at(d).digitValue() * (d % 2 ? 3 : 1);
            // The first twelve digits weigh 1 and 3 in turn, and the last brings the sum up to a
            // multiple of ten. For 200000000001 the sum is 2 + 1*3 = 5, so the check digit is 5.
            // The outer remainder turns 10 into 0 when the sum already ends in 0.
            QCOMPARE(barcode.at(12).digitValue(), (10 - sum % 10) % 10);
            seen.insert(barcode);
        }
        QCOMPARE(seen.size(), 3);
    }
};

BREVAN_TEST(StoreProductEditorTests)

#include "StoreProductEditorTests.moc"
