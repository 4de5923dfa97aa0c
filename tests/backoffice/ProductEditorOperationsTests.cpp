// The product editor's data against the fake back office on 127.0.0.1: the exact requests,
// what each completion receives on every kind of reply, the order of the attribute lists
// and the product save.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"
#include "records/CatalogueLookupRecords.h"
#include "records/GenericResponses.h"
#include "records/ProductEditorRecords.h"
#include "records/StoreSetupRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace backoffice_testing;

namespace {
// The operations under test as plain values, so that a table row can name one. start() turns a
// value into the matching StateController call; a new operation needs an entry here and a case
// there.
enum class ProductEditorCall {
    LoadProductAttributes, // list number in `id`
    SaveCustomProduct,
    LoadMaterials,
    LoadSuppliers,
    GetCustomResource,
    FindProductByCode,
    FindProductsWithCode,
    LoadFeatures,
    LoadFeatureValues,
    LoadProductFeatures,
};

// One set of arguments for all operations, each of which reads only what it needs. It is an
// aggregate filled by position in the rows, so {{}, 0, 3, 12} means no text, id 0, family 3 and
// subfamily 12. Reordering the members would silently change the rows.
struct EditorArguments
{
    QString text; // null: no search text
    // The list number for the attribute lists and the feature's id for its values; the other
    // operations ignore it.
    qint64 id = 7;
    // Read by LoadFeatures only, like the subfamily; an unset one leaves its condition out of the
    // filter.
    std::optional<qint64> family = std::nullopt;
    std::optional<qint64> subfamily = std::nullopt;
};

QString editorShown(const std::optional<QString>& text)
{
    // The quotes keep an empty text, shown as '', apart from an absent one, and the word 'null'
    // apart from no value.
    return text ? QLatin1Char('\'') + *text + QLatin1Char('\'') : QStringLiteral("null");
}

// "[a,b]" of a list result by one text of each entry, "null" without a list.
template <class R, class Key>
QString editorListed(const std::optional<QList<std::shared_ptr<R>>>& list, Key key)
{
    // No list and an empty list are different results: the first gives "null", the second "[]".
    if (!list)
        return QStringLiteral("null");
    QStringList texts;
    // A null entry is written as null rather than dereferenced, so it would show up in the
    // comparison.
    for (const auto& entry : *list)
        texts << (entry ? editorShown(key(*entry)) : QStringLiteral("null"));
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Generic, so it fits each record type whose name is an optional text, without a common base
// class.
const auto byName = [](const auto& record) { return record.name; };
}

// QTest columns carry their values in a QVariant, which needs both types declared as metatypes.
// The macro has to stand at global scope, after the types and before their first use in addColumn
// or QFETCH.
Q_DECLARE_METATYPE(ProductEditorCall)
Q_DECLARE_METATYPE(EditorArguments)

class ProductEditorOperationsTests : public QObject
{
    Q_OBJECT
    using Call = ProductEditorCall;

    FakeHttpServer server_;

    // Asks for the shared controller on each use instead of keeping a reference, because
    // replaceShared() can put another one in its place.
    StateController& state() { return StateController::shared(); }

    // Turns a completion that takes text into one that takes a list of records, writing the list
    // as its names. List appears only in the return type, so it cannot be deduced and callers have
    // to spell it out.
    template <class List>
    static std::function<void(List)> names(std::function<void(QString)> done)
    {
        return [done = std::move(done)](List list) { done(editorListed(list, byName)); };
    }

    // The ten attribute lists have a method and a record type each, so a number from a table row
    // has to be mapped by hand. Numbers outside 0 to 8 end up at list 9; the rows use 0 to 9.
    void loadAttributes(qint64 number, std::function<void(QString)> done)
    {
        switch (number) {
        case 0: return state().loadProductAttributes0(names<std::optional<QList<std::shared_ptr<ProductAttribute0>>>>(done));
        case 1: return state().loadProductAttributes1(names<std::optional<QList<std::shared_ptr<ProductAttribute1>>>>(done));
        case 2: return state().loadProductAttributes2(names<std::optional<QList<std::shared_ptr<ProductAttribute2>>>>(done));
        case 3: return state().loadProductAttributes3(names<std::optional<QList<std::shared_ptr<ProductAttribute3>>>>(done));
        case 4: return state().loadProductAttributes4(names<std::optional<QList<std::shared_ptr<ProductAttribute4>>>>(done));
        case 5: return state().loadProductAttributes5(names<std::optional<QList<std::shared_ptr<ProductAttribute5>>>>(done));
        case 6: return state().loadProductAttributes6(names<std::optional<QList<std::shared_ptr<ProductAttribute6>>>>(done));
        case 7: return state().loadProductAttributes7(names<std::optional<QList<std::shared_ptr<ProductAttribute7>>>>(done));
        case 8: return state().loadProductAttributes8(names<std::optional<QList<std::shared_ptr<ProductAttribute8>>>>(done));
        default: return state().loadProductAttributes9(names<std::optional<QList<std::shared_ptr<ProductAttribute9>>>>(done));
        }
    }

    // Starts one operation; what its completion received is written as text into `result`.
    void start(Call call, const EditorArguments& a, const std::shared_ptr<Outcome<QString>>& result)
    {
        // This completion records the text, the number of calls and whether an overlay or the
        // network indicator was still up at that moment. The tests read these from the same
        // Outcome after waiting.
        auto done = result->completion();
        // Only a null text becomes "no search text"; an empty but non-null one is passed on as a
        // text.
        const std::optional<QString> text = a.text.isNull() ? std::nullopt : std::optional<QString>(a.text);
        switch (call) {
        case Call::LoadProductAttributes:
            return loadAttributes(a.id, done);
        case Call::SaveCustomProduct: {
            // Only the code is set here; saveSendsTheWholeProduct looks at the body with more
            // members filled in.
            auto product = std::make_shared<CustomProduct>();
            product->code = a.text;
            return state().saveCustomProduct(product, [done](const WriteOutcome& outcome) { done(outcome.describe()); });
        }
        case Call::LoadMaterials:
            return state().loadMaterials(names<std::optional<QList<std::shared_ptr<Material>>>>(done));
        case Call::LoadSuppliers:
            return state().loadSuppliers(text, names<std::optional<QList<std::shared_ptr<Company>>>>(done));
        case Call::GetCustomResource:
            return state().getCustomResource(a.text, QStringLiteral("General"),
                                             [done](std::optional<QString> resource) { done(editorShown(resource)); });
        case Call::FindProductByCode:
            return state().findProductByCode(a.text, [done](std::optional<bool> free) {
                // Three results are told apart: no answer, a free code and a taken one. An empty
                // reply list gives true, a list with a product gives false.
                done(!free ? QStringLiteral("null") : *free ? QStringLiteral("true") : QStringLiteral("false"));
            });
        case Call::FindProductsWithCode:
            return state().findProductsWithCode(a.text, [done](std::optional<QList<std::shared_ptr<CustomProduct>>> list) {
                // Joins two members so that one text shows both were read: product P1 with barcode
                // 800 gives 'P1/800'. An absent member leaves its side of the slash empty.
                done(editorListed(list, [](const CustomProduct& entry) {
                    return std::optional<QString>(entry.productId.value_or(QString()) + QLatin1Char('/')
                                                  + entry.barcode.value_or(QString()));
                }));
            });
        case Call::LoadFeatures:
            return state().loadFeatures(a.family, a.subfamily,
                                        names<std::optional<QList<std::shared_ptr<Features>>>>(done));
        case Call::LoadFeatureValues:
            // These records hold their text in value, not in name, so names() does not fit and the
            // list is written here.
            return state().loadFeatureValues(a.id, [done](std::optional<QList<std::shared_ptr<FeatureValues>>> list) {
                done(editorListed(list, [](const FeatureValues& entry) { return entry.value; }));
            });
        case Call::LoadProductFeatures:
            return state().loadProductFeatures(
                a.text, [done](std::optional<QList<std::shared_ptr<FeaturesForProduct>>> list) {
                    done(editorListed(list, [](const FeaturesForProduct& entry) { return entry.featureName; }));
                });
        }
    }

private Q_SLOTS:
    // A failure here makes QTest skip the test functions, so a server that could not open its port
    // is reported once instead of as a timeout in each row.
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        useFakeBackOffice(server_);
        // The language goes into the text resource request, so it is fixed here; the expected
        // request line has LanguageISOCode='EN'.
        state().languageCode = QStringLiteral("EN");
    }

    // Waits for overlays to go instead of only looking once. One left over from a row that ended
    // early would spoil the overlay count of the next.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    // The language set in init() lives in the shared controller, so the controller is replaced
    // once these tests are done.
    void cleanupTestCase() { StateController::replaceShared(); }

    void sendsItsRequestLine_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<EditorArguments>("arguments");
        QTest::addColumn<QByteArray>("requestLine");

        // Rows give only what follows odataPath; the method and protocol are added here. The plus
        // operators bind tighter than the stream operators, so the joined request line goes in as
        // one column.
        const auto row = [](const QByteArray& name, Call call, EditorArguments arguments, const QByteArray& pathAndQuery) {
            QTest::newRow(name.constData()) << call << arguments << "GET " + odataPath + pathAndQuery + " HTTP/1.1";
        };
        for (qint64 n = 0; n <= 9; ++n) {
            // The empty first member leaves the text null and n becomes the id, which
            // loadAttributes() reads as the list number.
            row("attributes " + QByteArray::number(n), Call::LoadProductAttributes, {{}, n},
                "ProductAttributes" + QByteArray::number(n));
        }
        row("materials", Call::LoadMaterials, {}, "Materials?$orderby=Name");
        // Without a text the filter has only the company type; the substringof condition is left
        // out rather than sent with an empty literal.
        row("suppliers without a text", Call::LoadSuppliers, {}, "Companies?$orderby=Name&$filter=Type%20eq%20'SUP'");
        row("suppliers with a text", Call::LoadSuppliers, {"ott"},
            "Companies?$orderby=Name&$filter=Type%20eq%20'SUP'%20and%20substringof('ott',Name)");
        // The quote in the text is doubled, so the OData literal goes on past it. The ampersand
        // becomes %26 and the equals sign %3D, so $top=1 does not become a query parameter. Both
        // steps are needed, since they guard different levels of the syntax.
        row("suppliers: a text cannot leave its literal", Call::LoadSuppliers, {"o') or (1 eq 1&$top=1"},
            "Companies?$orderby=Name&$filter=Type%20eq%20'SUP'%20and%20substringof('o'')%20or%20(1%20eq%201%26$top%3D1',"
            "Name)");
        row("text resource in the device's language", Call::GetCustomResource, {"ProductAttribute0"},
            "GetCustomResource?Name='ProductAttribute0'&Category='General'&LanguageISOCode='EN'");
        // The same two steps for a function parameter: a'&Category='x arrives as
        // a''%26Category%3D''x, and the only Category parameter is the one the operation adds.
        row("text resource: a name cannot add parameters", Call::GetCustomResource, {"a'&Category='x"},
            "GetCustomResource?Name='a''%26Category%3D''x'&Category='General'&LanguageISOCode='EN'");
        row("product code check", Call::FindProductByCode, {"RB 3025"},
            "WSProductInfo?$select=ProductCode&$filter=ProductCode%20eq%20'RB%203025'");
        // O'K becomes O''K: the doubled quote stands for one quote inside the literal.
        row("product code check: quotes doubled", Call::FindProductByCode, {"O'K"},
            "WSProductInfo?$select=ProductCode&$filter=ProductCode%20eq%20'O''K'");
        // Family and subfamily are joined with "or", so features attached to either one are asked
        // for.
        row("features of family or subfamily", Call::LoadFeatures, {{}, 0, 3, 12},
            "Features?$expand=FeatureValues&$orderby=SortIndex&$filter=ProductFamilyId%20eq%203%20or%20"
            "ProductSubfamilyId%20eq%2012");
        row("features of a family", Call::LoadFeatures, {{}, 0, 3, std::nullopt},
            "Features?$expand=FeatureValues&$orderby=SortIndex&$filter=ProductFamilyId%20eq%203");
        row("features of a subfamily", Call::LoadFeatures, {{}, 0, std::nullopt, 12},
            "Features?$expand=FeatureValues&$orderby=SortIndex&$filter=ProductSubfamilyId%20eq%2012");
        // With neither id the filter parameter is still sent, with nothing after its equals sign.
        row("features without family or subfamily", Call::LoadFeatures, {},
            "Features?$expand=FeatureValues&$orderby=SortIndex&$filter=");
        // The condition on visibility is part of the request, so hidden values are left out by the
        // server, not by the client.
        row("visible values of a feature", Call::LoadFeatureValues, {{}, 9},
            "FeatureValues?$orderby=SortIndex&$filter=FeatureId%20eq%209%20and%20IsVisible%20eq%20true");
        row("features of a product", Call::LoadProductFeatures, {"0F8FAD5B-D9CB-469F-A165-70867728950E"},
            "WSProductsGetFeaturesForProduct?ProductId='0F8FAD5B-D9CB-469F-A165-70867728950E'");
        row("features of a product: the id stays in its literal", Call::LoadProductFeatures, {"P'1&x=2"},
            "WSProductsGetFeaturesForProduct?ProductId='P''1%26x%3D2'");
    }
    void sendsItsRequestLine()
    {
        // No reply is registered here: only the request matters, and the completion still has to
        // come exactly once.
        QFETCH(Call, call);
        QFETCH(EditorArguments, arguments);
        QFETCH(QByteArray, requestLine);
        auto done = outcome<QString>();
        start(call, arguments, done);
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        // Counts on init() leaving no requests of an earlier row in the list, and shows that an
        // operation sends one request only.
        QCOMPARE(server_.requests().size(), 1);
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The Content-Type header is sent although a GET has no body.
        QVERIFY(request.body.isEmpty());
    }

    void completesWithWhatCameBack_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("overlay"); // the overlay's text; null: neither overlay nor indicator

        // One operation with its expected results. The loop below makes four rows of it: a
        // success, an HTTP error, an undecodable body and no answer.
        struct Shape
        {
            QByteArray name;
            Call call;
            qint64 id;
            QByteArray path;
            QByteArray body;       // a successful reply
            QString success;       // what it gives
            QString failure;       // what an undecodable body and no answer give
            QString httpError;     // what an OData error object gives; null: the failure
            // The members with defaults stand last, so that a loading GET can leave them out of
            // its brace list.
            QString overlay = QStringLiteral("Loading...");
            QByteArray method = "GET";
        };
        // Names that are words come first, then the numbers ascending; lists 8 and 9 as sent.
        const QByteArray attributes = R"({"value":[{"Name":"10"},{"Name":"Rosso"},{"Name":"8"},{"Name":"9"}]})";
        QList<Shape> shapes;
        for (qint64 n = 0; n <= 9; ++n) {
            // Lists 0 to 7 are put in order: the word Rosso first, then 8, 9 and 10, where sorting
            // as text would put 10 before 8. Lists 8 and 9 keep the order of the reply. The last
            // {} is a null httpError, so an HTTP error gives the same result as the other
            // failures.
            shapes.append({"loadProductAttributes" + QByteArray::number(n), Call::LoadProductAttributes, n,
                           odataPath + "ProductAttributes" + QByteArray::number(n), attributes,
                           n <= 7 ? "['Rosso','8','9','10']" : "['10','Rosso','8','9']", "null", {}});
        }
        // A refusal carries its reason, whatever name the error object gives it; a body that does
        // not read is an answer lost.
        shapes.append({"saveCustomProduct", Call::SaveCustomProduct, 0, enginePath + "CustomProduct",
                       R"({"ResultCode":0,"ResultMessage":"Saved"})", "done", "lost",
                       "lost 500", QStringLiteral("Saving..."), "POST"});
        shapes.append({"loadMaterials", Call::LoadMaterials, 0, odataPath + "Materials",
                       R"({"value":[{"Name":"Acetato"},{"Name":"Titanio"}]})", "['Acetato','Titanio']", "null", {}});
        shapes.append({"loadSuppliers", Call::LoadSuppliers, 0, odataPath + "Companies",
                       R"({"value":[{"Name":"Ottica Sud"}]})", "['Ottica Sud']", "null", {}});
        // The null text at the end means that this lookup shows no overlay; the {} before it is
        // the unset httpError.
        shapes.append({"getCustomResource", Call::GetCustomResource, 0, odataPath + "GetCustomResource",
                       R"({"value":"Colore montatura"})", "'Colore montatura'", "null", {}, QString()});
        // No product with the code means that the code is free, hence true for an empty list.
        shapes.append({"findProductByCode", Call::FindProductByCode, 0, odataPath + "WSProductInfo",
                       R"({"value":[]})", "true", "null", {}});
        shapes.append({"findProductsWithCode", Call::FindProductsWithCode, 0, odataPath + "WSProductInfo",
                       R"({"value":[{"ProductId":"P1","ProductCode":"RB 3025","Barcode":"800"}]})", "['P1/800']",
                       "null", {}});
        shapes.append({"loadFeatures", Call::LoadFeatures, 0, odataPath + "Features",
                       R"({"value":[{"Name":"Forma","FeatureValues":[{"Value":"Tonda"}]}]})", "['Forma']", "null", {}});
        shapes.append({"loadFeatureValues", Call::LoadFeatureValues, 9, odataPath + "FeatureValues",
                       R"({"value":[{"Value":"Tonda"},{"Value":"Ovale"}]})", "['Tonda','Ovale']", "null", {}});
        shapes.append({"loadProductFeatures", Call::LoadProductFeatures, 0, odataPath + "WSProductsGetFeaturesForProduct",
                       R"({"value":[{"FeatureName":"Forma","FeatureValue":"Tonda"}]})", "['Forma']", "null", {}});

        const Reply odataError = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"boom"}}})");
        for (const Shape& s : shapes) {
            // The name is a temporary that lives until the end of the statement using it; newRow
            // keeps its own copy.
            const auto row = [&s](const char* what) { return (s.name + ": " + what); };
            QTest::newRow(row("success").constData())
                << s.call << s.id << s.method << s.path << Reply::json(200, s.body) << s.success << s.overlay;
            // The save is the one shape with its own result for an HTTP error; the others fall
            // back to the general failure.
            QTest::newRow(row("HTTP error").constData()) << s.call << s.id << s.method << s.path << odataError
                                                         << (s.httpError.isNull() ? s.failure : s.httpError) << s.overlay;
            // Status 200 alone is not a success: a body that is not JSON gives the failure result.
            QTest::newRow(row("undecodable body").constData()) << s.call << s.id << s.method << s.path
                                                               << Reply::json(200, "<html>busy</html>") << s.failure
                                                               << s.overlay;
            QTest::newRow(row("no answer").constData()) << s.call << s.id << s.method << s.path
                                                        << Reply::closeWithoutAnswer() << s.failure << s.overlay;
        }

        const QByteArray empty = R"({"value":[]})";
        // An empty list must arrive as a list, "[]", and not as the null that stands for a
        // failure.
        QTest::newRow("an empty attribute list") << Call::LoadProductAttributes << qint64(5) << QByteArray("GET")
                                                 << odataPath + "ProductAttributes5" << Reply::json(200, empty)
                                                 << "[]" << "Loading...";
        QTest::newRow("a code that is taken") << Call::FindProductByCode << qint64(0) << QByteArray("GET")
                                              << odataPath + "WSProductInfo"
                                              << Reply::json(200, R"({"value":[{"ProductCode":"RB 3025"}]})")
                                              << "false" << "Loading...";
        // The refusal is in the body, not in the HTTP status: ResultCode -2 with status 200 is
        // reported as refused, together with the message for the user.
        QTest::newRow("a refused save is handed over")
            << Call::SaveCustomProduct << qint64(0) << QByteArray("POST") << enginePath + "CustomProduct"
            << Reply::json(200, R"({"ResultCode":-2,"ResultMessage":"Code already used"})")
            << "refused 200: Code already used" << "Saving...";
        // A readable reply without a value gives null, the same result as a failed request.
        QTest::newRow("a resource without a value") << Call::GetCustomResource << qint64(0) << QByteArray("GET")
                                                    << odataPath + "GetCustomResource" << Reply::json(200, "{}")
                                                    << "null" << QString();
    }
    void completesWithWhatCameBack()
    {
        QFETCH(Call, call);
        QFETCH(qint64, id);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        QFETCH(QString, overlay);
        // Registered by method and path without the query; sendsItsRequestLine covers the full
        // line.
        server_.on(method, path, reply);
        auto done = outcome<QString>();
        // All operations get the same text, and those without a text parameter ignore it. The id
        // matters only to the attribute lists and the feature values.
        start(call, {QStringLiteral("RB 3025"), id}, done);
        // Checked before the event loop runs again: the overlay has to be up by the time the call
        // returns. A null overlay text means that there must be none.
        QCOMPARE(ProgressOverlay::current().count(), overlay.isNull() ? 0 : 1);
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, received);
        // Let go before the completion runs.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        // The completion may open a window or start another request, so both the overlay and the
        // network indicator must be gone when it runs.
        QVERIFY(!done->indicatorDuringCompletion);
        // The overlay is already down here; text() still gives the text it showed last.
        if (!overlay.isNull())
            QCOMPARE(ProgressOverlay::current().text(), overlay);
        QCOMPARE(ProgressOverlay::current().count(), 0);
        QVERIFY(!NetworkActivityIndicator::isVisible());
    }

    // The product code's number: the editors show the message of a reply that brought none.
    void progressiveHandsOverItsMessage_data()
    {
        // The result is written as the number, a blank and the message, with a dash for each one
        // that is absent; "42 -" is a number without a message.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("received");
        QTest::newRow("a number") << Reply::json(200, R"({"ResultCode":42})") << "42 -";
        QTest::newRow("a message only") << Reply::json(200, R"({"ResultMessage":"Numbering closed"})")
                                        << "- Numbering closed";
        // An empty message arrives as no message, so a caller that tests for one does not show an
        // empty text.
        QTest::newRow("an empty message is none") << Reply::json(200, R"({"ResultMessage":""})") << "- -";
        QTest::newRow("nothing") << Reply::json(200, "{}") << "- -";
        // A lost connection also calls the completion, with neither number nor message.
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "- -";
    }
    void progressiveHandsOverItsMessage()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, received);
        server_.on("GET", odataPath + "GetNextProgressiveAndIncrement", reply);
        auto done = outcome<QString>();
        // The inner done is the completion and hides the outer one only inside the callback; the
        // outer Outcome is still needed below for waiting and reading the value.
        state().getNextProgressive(QStringLiteral("ProductCode"),
                                   [done = done->completion()](std::optional<qint64> number,
                                                               std::optional<QString> message) {
                                       done((number ? QString::number(*number) : QStringLiteral("-")) + QLatin1Char(' ')
                                            + message.value_or(QStringLiteral("-")));
                                   });
        QVERIFY(done->wait());
        QCOMPARE(done->value, received);
    }

    void saveSendsTheWholeProduct()
    {
        // A ResultCode of 0 is enough for "done"; the reply needs no message.
        server_.on("POST", enginePath + "CustomProduct", Reply::json(200, R"({"ResultCode":0})"));
        auto product = std::make_shared<CustomProduct>();
        product->code = QStringLiteral("RB 3025");
        product->name = QStringLiteral("Aviator");
        product->salePrice = 129.9;
        auto done = outcome<QString>();
        state().saveCustomProduct(product, [done = done->completion()](const WriteOutcome& outcome) {
            done(outcome.describe());
        });
        QVERIFY(done->wait());
        QCOMPARE(done->value, QStringLiteral("done"));
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, "POST " + enginePath + "CustomProduct HTTP/1.1");
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compared as parsed objects, so the order of members and the white space do not matter.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body, toJSONObject(*product));
        // The names are also checked as literals. Comparing with toJSONObject alone would still
        // pass if a member were renamed there, since the request body and the expectation would
        // change together.
        QCOMPARE(body.value(QStringLiteral("ProductCode")).toString(), QStringLiteral("RB 3025"));
        QCOMPARE(body.value(QStringLiteral("ProductName")).toString(), QStringLiteral("Aviator"));
        QVERIFY(body.contains(QStringLiteral("SalePrice")));
        QVERIFY(!body.contains(QStringLiteral("Barcode"))); // unset members are left out
        QVERIFY(request.body.contains('\n'));               // pretty-printed
    }

    void saveWithoutAProductSendsNothing()
    {
        auto done = outcome<QString>();
        // Without a product the completion is still called, with an outcome of its own, so a
        // caller waiting for it does not hang.
        state().saveCustomProduct(nullptr, [done = done->completion()](const WriteOutcome& outcome) {
            done(outcome.describe());
        });
        QVERIFY(done->wait());
        QCOMPARE(done->value, QStringLiteral("unsent"));
        // Shows that "unsent" is meant literally: the server saw no request at all.
        QVERIFY(server_.requests().isEmpty());
    }
};

BREVAN_TEST(ProductEditorOperationsTests)
#include "ProductEditorOperationsTests.moc"
