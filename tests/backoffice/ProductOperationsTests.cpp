// Product lookups and searches against the fake back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "records/CatalogueLookupRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/ProductRecords.h"
#include "records/ProductSearchRecords.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Sends product, style, barcode and family lookups through the shared StateController to a local
// fake HTTP server and checks what goes out and what comes back. The values below name one
// prepared call each, which start() turns into a StateController method with fixed arguments.
// sendsItsRequest() runs them from a table and compares the request line. The other tests prepare
// replies first, put known entries into the controller where they need them, then check the
// completion value, the stored fields, the overlay and the activity indicator. The controller is
// shared, so its fields outlive a single test row.
enum class ProductCall {
    BarcodeEan13LeadingZero,
    BarcodeEan13,
    BarcodeTwelveLeadingZero,
    BarcodeWithQuote,
    StyleInfoDefault,
    StyleInfoByBarcode,
    StyleInfoByCode,
    StyleInfoByStyleId,
    ProductImages,
    ProductIcon,
    SearchProducts,
    SearchProductsWithLine,
    SearchInFamilies,
    SearchInNoFamilies,
    FilteredProducts,
    Styles,
    Families,
    FamiliesWithText,
    Subfamilies,
    SubfamiliesWithText,
    ProductInfo,
};

// The picture is tiny but real, so the icon test can decode it and recognise it by its 2 by 2
// size. Base64 turns the bytes into text that can be placed in a JSON string without escaping.
QByteArray pngBase64()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved to it. QBuffer writes straight
    // into bytes, so nothing has to be flushed before the return.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}
}

// Lets the enum travel through QTest::addColumn and QFETCH as a column value. The macro
// specialises a Qt template, so it has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ProductCall)

class ProductOperationsTests : public QObject
{
    Q_OBJECT
    using Call = ProductCall;

    // One server serves the whole test object; init() points the application at it before each
    // row.
    FakeHttpServer server_;

    StateController& state() { return StateController::shared(); }

    // Issues one call and sets the flag when its completion runs, whatever the outcome. There is
    // no default branch, so a compiler that checks enum switches can point out a new value without
    // a case.
    void start(Call call, const std::shared_ptr<bool>& done)
    {
        // The generic parameter pack lets one lambda fit completions with different signatures,
        // including one without arguments. It holds its own reference to the flag, so a late
        // completion still writes to live memory after a failed check has ended the test function.
        const auto finished = [done](auto&&...) { *done = true; };
        switch (call) {
        case Call::BarcodeEan13LeadingZero:
            return state().loadBarcodeInfo(QStringLiteral("0123456789012"), finished);
        case Call::BarcodeEan13:
            return state().loadBarcodeInfo(QStringLiteral("8123456789012"), finished);
        case Call::BarcodeTwelveLeadingZero:
            return state().loadBarcodeInfo(QStringLiteral("012345678901"), finished);
        case Call::BarcodeWithQuote:
            return state().loadBarcodeInfo(QStringLiteral("A'1 #&x"), finished);
        case Call::StyleInfoDefault:
            return state().loadStyleInfoByBarcode(QStringLiteral("P1"), std::nullopt, finished);
        case Call::StyleInfoByBarcode:
            return state().loadStyleInfoByBarcode(QStringLiteral("P1"), QStringLiteral("800'1"), finished);
        case Call::StyleInfoByCode:
            return state().loadStyleInfoByCode(QStringLiteral("RB 3025"), finished);
        case Call::StyleInfoByStyleId:
            return state().loadStyleInfoByStyleId(77, finished);
        case Call::ProductImages:
            return state().loadProductImages(QStringLiteral("P1"), finished);
        case Call::ProductIcon:
            return state().getProductIcon(QStringLiteral("C'1"), finished);
        case Call::SearchProducts:
            return state().searchProducts(3, std::nullopt, QStringLiteral("FRM"), QStringLiteral("ray"), finished);
        case Call::SearchProductsWithLine:
            return state().searchProducts(3, 9, std::nullopt, std::nullopt, finished);
        case Call::SearchInFamilies:
            return state().searchProductsInFamilies(3, 9, QStringList{"FRM", "SUN"}, QStringLiteral("o'k"), finished);
        case Call::SearchInNoFamilies:
            return state().searchProductsInFamilies(3, std::nullopt, QStringList(), std::nullopt, finished);
        // Unlike the lookups, this call takes its store and paging from a request object, so the
        // store id is set here by hand. The values travel in the POST body, which the request line
        // check does not see.
        case Call::FilteredProducts: {
            auto request = std::make_shared<ProductsFilterRequest>();
            request->storeId = 12;
            request->top = 40;
            request->skip = 40;
            return state().loadFilteredProducts(request, finished);
        }
        case Call::Styles:
            return state().loadStyles(QStringLiteral("P1"), finished);
        case Call::Families:
            return state().loadProductFamilies(std::nullopt, finished);
        case Call::FamiliesWithText:
            return state().loadProductFamilies(QStringLiteral("ab"), finished);
        case Call::Subfamilies:
            return state().loadProductSubfamilies(5, std::nullopt, finished);
        case Call::SubfamiliesWithText:
            return state().loadProductSubfamilies(5, QStringLiteral("ab"), finished);
        case Call::ProductInfo:
            return state().getProductInfo(QStringLiteral("P1"), finished);
        }
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining test functions, which could not reach the
    // fake server anyway.
    void initTestCase() { QVERIFY(server_.isListening()); }

    void init()
    {
        // The "12" reappears as StoreId%20eq%2012 in the expected request lines.
        useFakeBackOffice(server_, QStringLiteral("12"));
    }

    void cleanup()
    {
        // Runs after each data row, including one that failed early with its call still under way,
        // so it gives the overlay time to go. The indicator is then compared once, without
        // waiting. An overlay left open by one row would upset the counts in the next.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(NetworkActivityIndicator::count(), 0);
    }

    void sendsItsRequest_data()
    {
        QTest::addColumn<Call>("call");
        // The streamed values must have exactly the column's type. Adding to a QByteArray gives
        // the request line its type, while a plain string literal is stored as QString, which is
        // why the overlay column is a QString.
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QString>("overlay"); // empty: none shown

        const QByteArray get = "GET " + odataPath;
        const QByteArray http = " HTTP/1.1";
        // Shared start of the product search lines, for store 12 and producer 3. Each search row
        // appends its own clauses, so a change to the selected fields is made here once.
        const QByteArray select = "WSProductsView?$select=ProductId,Name,Code,ProducerId,ProducerLineId&$filter=StoreId%20eq%2012"
                                  "%20and%20ProducerId%20eq%203";
        // For '0123456789012' the filter also accepts '123456789012'. Both could be present, so
        // the order matters: descending text order puts the one starting with 1 ahead of the one
        // starting with 0, and $top=1 keeps that one.
        QTest::newRow("barcode: 13 characters with a leading zero also match the 12 after it")
            << Call::BarcodeEan13LeadingZero
            << get + "WSBarcodeInfo?$top=1&$orderby=Barcode%20desc%20&$filter=StoreId%20eq%2012%20and%20"
                     "(Barcode%20eq%20'0123456789012'%20or%20Barcode%20eq%20'123456789012')" + http
            << "Loading...";
        QTest::newRow("barcode: 13 characters without a leading zero")
            << Call::BarcodeEan13
            << get + "WSBarcodeInfo?$filter=StoreId%20eq%2012%20and%20Barcode%20eq%20'8123456789012'" + http
            << "Loading...";
        // A leading zero alone does not widen the search: at 12 characters the code is compared as
        // given, with neither $top nor $orderby.
        QTest::newRow("barcode: 12 characters with a leading zero")
            << Call::BarcodeTwelveLeadingZero
            << get + "WSBarcodeInfo?$filter=StoreId%20eq%2012%20and%20Barcode%20eq%20'012345678901'" + http
            << "Loading...";
        // A'1 #&x becomes A''1%20%23%26x. The doubled quote stays part of the OData string; a bare
        // & would start another query option and a bare # would cut off the rest as a fragment.
        QTest::newRow("barcode: quote doubled, & and # cannot leave the literal")
            << Call::BarcodeWithQuote
            << get + "WSBarcodeInfo?$filter=StoreId%20eq%2012%20and%20Barcode%20eq%20'A''1%20%23%26x'" + http
            << "Loading...";
        // Without a barcode the style is chosen by IsDefault; in the next row the barcode clause
        // takes the place of that condition.
        QTest::newRow("style info: the default style")
            << Call::StyleInfoDefault
            << get + "WSStyleInfo?$top=1&$filter=StoreId%20eq%2012%20and%20ProductId%20eq%20'P1'%20and%20IsDefault%20eq%20true"
                   + http
            << "Loading...";
        QTest::newRow("style info by barcode")
            << Call::StyleInfoByBarcode
            << get + "WSStyleInfo?$top=1&$filter=StoreId%20eq%2012%20and%20ProductId%20eq%20'P1'%20and%20Barcode%20eq%20'800''1'"
                   + http
            << "Loading...";
        QTest::newRow("style info by code")
            << Call::StyleInfoByCode
            << get + "WSStyleInfo?$top=1&$filter=StoreId%20eq%2012%20and%20Code%20eq%20'RB%203025'" + http << "Loading...";
        // StyleId is compared as a number and so stands without quotes, unlike the codes and
        // barcodes.
        QTest::newRow("style info by style")
            << Call::StyleInfoByStyleId
            << get + "WSStyleInfo?$top=1&$filter=StoreId%20eq%2012%20and%20StyleId%20eq%2077" + http << "Loading...";
        QTest::newRow("product images") << Call::ProductImages
                                        << get + "ProductImages?$filter=ProductId%20eq%20'P1'" + http << "Loading...";
        QTest::newRow("product icon: no store, no overlay")
            << Call::ProductIcon
            << get + "WSProductsView?$select=ProductId,ImageIcon&$top=1&$filter=Code%20eq%20'C''1'" + http << "";
        // The text is looked for in Name or Code. The parentheses keep that "or" together, since
        // "and" binds tighter and would otherwise tie the store and producer conditions to the
        // Name half only.
        QTest::newRow("search products with family and text")
            << Call::SearchProducts
            << get + select
                   + "%20and%20DisableTime%20eq%20null%20and%20ProductFamilyCode%20eq%20'FRM'%20and%20"
                     "(substringof('ray',Name)%20or%20substringof('ray',Code))"
                   + http
            << "Loading...";
        QTest::newRow("search products of a line")
            << Call::SearchProductsWithLine
            << get + select + "%20and%20DisableTime%20eq%20null%20and%20ProducerLineId%20eq%209" + http << "Loading...";
        // The family search differs from the plain one in two ways: it has no DisableTime
        // condition, and the text is looked for in Name only.
        QTest::newRow("search in families")
            << Call::SearchInFamilies
            << get + select
                   + "%20and%20ProducerLineId%20eq%209%20and%20(ProductFamilyCode%20eq%20'FRM'%20or%20"
                     "ProductFamilyCode%20eq%20'SUN')%20and%20substringof('o''k',Name)"
                   + http
            << "Loading...";
        // An empty list adds no family clause at all, so the search covers the producer's products
        // in any family. Empty parentheses would not be a valid filter.
        QTest::newRow("search in an empty family list") << Call::SearchInNoFamilies << get + select + http
                                                        << "Loading...";
        // The only POST in this table, and the only row with a different overlay text. Its body is
        // examined in filteredProductsMergePages().
        QTest::newRow("filtered products")
            << Call::FilteredProducts << "POST " + enginePath + "ProductsFilter/LoadProducts" + http << "Please wait";
        QTest::newRow("styles")
            << Call::Styles << get + "WSStylesView?$filter=StoreId%20eq%2012%20and%20ProductId%20eq%20'P1'" + http
            << "Loading...";
        QTest::newRow("families") << Call::Families << get + "ProductFamilies?$orderby=Name" + http << "Loading...";
        QTest::newRow("families with a text")
            << Call::FamiliesWithText
            << get + "ProductFamilies?$orderby=Name&$filter%20=%20substringof('ab',Name)" + http << "Loading...";
        QTest::newRow("subfamilies")
            << Call::Subfamilies << get + "ProductSubfamilies?$filter=ProductFamilyId%20eq%205%20&$orderby=Name" + http
            << "Loading...";
        QTest::newRow("subfamilies with a text")
            << Call::SubfamiliesWithText
            << get + "ProductSubfamilies?$filter=ProductFamilyId%20eq%205%20and%20substringof('ab',Name)%20&$orderby=Name"
                   + http
            << "Loading...";
        QTest::newRow("product info")
            << Call::ProductInfo
            << get + "WSProductInfo?$top=1&$filter=ProductId%20eq%20'P1'%20and%20StoreId%20eq%2012&$expand=ProductImages"
                   + http
            << "Loading...";
    }
    void sendsItsRequest()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QString, overlay);
        auto done = std::make_shared<bool>(false);
        start(call, done);
        // Compared straight after the call, before events are processed, so the overlay has to
        // appear within the call itself and not when the request starts or the answer comes.
        QCOMPARE(ProgressOverlay::current().count(), overlay.isEmpty() ? 0 : 1);
        if (!overlay.isEmpty())
            QCOMPARE(ProgressOverlay::current().text(), overlay);
        QVERIFY(server_.waitForRequests(1));
        // The row prepares no reply of its own; it only needs the completion to run, so that the
        // call is over before cleanup() looks at the counters.
        QTRY_VERIFY(*done);
        const auto request = server_.requests().first();
        // The whole line is compared byte for byte, so the order of the clauses, the
        // percent-encoding and the blanks around them are all part of the expectation.
        QCOMPARE(request.requestLine, requestLine);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void lookupsEmptyTheProductAndTellWhatCame_data()
    {
        QTest::addColumn<QString>("lookup"); // "barcode" or "style"
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("found"); // "true", "false", "none"
        QTest::addColumn<QString>("code");  // of _barcodeInfo afterwards

        // Two rows are sent although one product is wanted: the expected code RB1 shows that the
        // first is taken.
        const Reply product = Reply::json(200, R"({"value":[{"Code":"RB1","StoreId":12},{"Code":"RB2"}]})");
        const Reply empty = Reply::json(200, R"({"value":[]})");
        const Reply error = Reply::json(500, R"({"odata.error":{"code":""}})");
        // Both lookups get the same six replies. Only a readable list gives a yes or no; an error
        // object, text that is not JSON, a gateway page and a dropped connection give no value, so
        // a caller can tell "not found" from "could not ask".
        for (const char* lookup : {"barcode", "style"}) {
            QTest::addRow("%s: a product", lookup) << lookup << product << "true" << "RB1";
            QTest::addRow("%s: an empty list", lookup) << lookup << empty << "false" << "";
            QTest::addRow("%s: an error object", lookup) << lookup << error << "none" << "";
            QTest::addRow("%s: not JSON", lookup) << lookup << Reply::withStatus(200, "x", "text/plain") << "none" << "";
            QTest::addRow("%s: a gateway's page", lookup)
                << lookup << Reply::withStatus(502, "<html>Bad Gateway</html>", "text/html") << "none" << "";
            QTest::addRow("%s: no answer", lookup) << lookup << Reply::closeWithoutAnswer() << "none" << "";
        }
    }
    void lookupsEmptyTheProductAndTellWhatCame()
    {
        QFETCH(QString, lookup);
        QFETCH(Reply, reply);
        QFETCH(QString, found);
        QFETCH(QString, code);
        // Both addresses get the reply, so the row need not know which one its lookup uses.
        server_.on("GET", odataPath + "WSBarcodeInfo", reply);
        server_.on("GET", odataPath + "WSStyleInfo", reply);
        // A leftover product with a recognisable code. If a failed lookup left it in place, the
        // code would read FORMER instead of the expected empty text, and a caller could take the
        // old product for the new one.
        auto former = std::make_shared<WSBarcodeInfo>();
        former->Code = QStringLiteral("FORMER");
        state()._barcodeInfo = former;

        auto done = outcome<std::optional<bool>>();
        if (lookup == "barcode")
            state().loadBarcodeInfo(QStringLiteral("8001"), done->completion());
        else
            state().loadStyleInfoByCode(QStringLiteral("RB1"), done->completion());
        QVERIFY(done->wait());
        // Waiting only shows that the completion ran; the count shows that it ran once, which
        // matters for failures that could be reported from more than one place.
        QCOMPARE(done->calls, 1);
        // Folds the three states of the optional into text, so that a mismatch is printed
        // readably: no value becomes "none", a held false becomes "false".
        QCOMPARE(done->value ? QString(*done->value ? "true" : "false") : QString("none"), found);
        // Even after a failure there must be an object, a blank one, so that reading its Code
        // works without a null check.
        QVERIFY(state()._barcodeInfo);
        QCOMPARE(state()._barcodeInfo->Code, code);
        // The caller reads the product after the overlay has gone.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!done->indicatorDuringCompletion);
    }

    void productIconIsDecodedWithoutOverlay_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("icon");
        QTest::newRow("icon") << Reply::json(200, R"({"value":[{"ProductId":"P1","ImageIcon":")" + pngBase64() + R"("}]})")
                              << true;
        // A product without a picture, an empty list and a lost connection look alike to the
        // caller: no image.
        QTest::newRow("row without icon") << Reply::json(200, R"({"value":[{"ProductId":"P1"}]})") << false;
        QTest::newRow("no row") << Reply::json(200, R"({"value":[]})") << false;
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << false;
    }
    void productIconIsDecodedWithoutOverlay()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, icon);
        server_.on("GET", odataPath + "WSProductsView", reply);
        // An overlay belonging to other work is already up, so the count starts at 1. During and
        // after the call it must still be 1: 2 would mean that the icon call showed its own, 0
        // that it closed a foreign one.
        ProgressOverlay::current().show(QStringLiteral("someone else's"));
        auto done = outcome<std::optional<QImage>>();
        state().getProductIcon(QStringLiteral("C1"), done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value.has_value(), icon);
        // The value may be read here because the comparison above has already ended the test if
        // the image was missing.
        if (icon)
            QCOMPARE(done->value->size(), QSize(2, 2));
        QCOMPARE(done->overlayCountDuringCompletion, 1);
        QVERIFY(!done->indicatorDuringCompletion);
        QCOMPARE(ProgressOverlay::current().count(), 1);
        // Balances the show() above; otherwise cleanup() would wait for a count of 0 and fail.
        ProgressOverlay::current().hide();
    }

    // Walks one list through its life in fixed order: first page, next page, two failures, a fresh
    // empty list, a refused request. The steps build on each other's stored response and cannot be
    // reordered.
    void filteredProductsMergePages()
    {
        // Prepares the reply, sends one request for up to 40 products from the given offset and
        // returns what the completion received: true or false for an answer with or without
        // products, no value for a failure.
        auto page = [this](qint64 skip, bool filters, const Reply& reply) {
            server_.on("POST", enginePath + "ProductsFilter/LoadProducts", reply);
            auto request = std::make_shared<ProductsFilterRequest>();
            request->storeId = 12;
            request->top = 40;
            request->skip = skip;
            request->shouldLoadFilters = filters;
            auto done = outcome<std::optional<bool>>();
            state().loadFilteredProducts(request, done->completion());
            // QVERIFY leaves its function with a plain return, which a lambda returning a value
            // does not allow, so it gets a void lambda of its own. After a timeout the outer
            // lambda still returns, and the comparison at the call reports the difference.
            [&] { QVERIFY(done->wait()); }();
            return done->value;
        };
        auto codes = [this] {
            QStringList list;
            for (const auto& row : std::as_const(state().productsFilterResponse->productsView))
                list << row->Code;
            return list;
        };
        // Bound once and read after each page, so the checks rely on answers being merged into
        // this same object; codes() goes through the controller's pointer each time.
        const ProductsFilterResponse& stored = *state().productsFilterResponse;

        QCOMPARE(page(0, true,
                      Reply::json(200, R"({"ProductsView":[{"ProductCode":"A"},{"ProductCode":"B"}],"ProductsCount":3,)"
                                       R"("ProducersView":[{"ProducerId":1,"ProducerName":"Sole"}]})")),
                 std::optional<bool>(true));
        QCOMPARE(codes(), (QStringList{"A", "B"}));
        QCOMPARE(stored.productsCount, 3);
        QCOMPARE(stored.producersView.size(), 1);
        // Parses the body of the newest request, the one just made by page(), to see that offset
        // and filter flag went out under these names.
        const QJsonObject body = QJsonDocument::fromJson(server_.requests().last().body).object();
        QCOMPARE(body.value("Skip").toInteger(), 0);
        QCOMPARE(body.value("ShouldLoadFilters").toBool(), true);

        // The next page is appended; the count is replaced, the filter values kept.
        QCOMPARE(page(40, false, Reply::json(200, R"({"ProductsView":[{"ProductCode":"C"}],"ProductsCount":4})")),
                 std::optional<bool>(true));
        QCOMPARE(codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(stored.productsCount, 4);
        QCOMPARE(stored.producersView.size(), 1);

        // Failures change nothing.
        QCOMPARE(page(80, false, Reply::closeWithoutAnswer()), std::nullopt);
        // This request starts at 0 and asks for filters, as for a new list. The three products
        // must survive it, so the old list may be dropped only once a good answer is there, not
        // when the request is sent.
        QCOMPARE(page(0, true, Reply::json(500, R"({"Message":"An error has occurred."})")), std::nullopt);
        QCOMPARE(codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(stored.producersView.size(), 1);

        // A new list without products.
        QCOMPARE(page(0, true, Reply::json(200, R"({"ProductsView":[],"ProductsCount":0})")), std::optional<bool>(false));
        // The answer holds no ProducersView, yet the producers kept while paging are gone too: an
        // answer for offset 0 replaces the whole response, whereas one for offset 40 adds to it.
        QVERIFY(codes().isEmpty());
        QCOMPARE(stored.productsCount, 0);
        QVERIFY(stored.producersView.isEmpty());

        // A request made from a store id setting that did not read is not sent: no value.
        server_.clear();
        // The clear() above is needed for the last check, as the earlier pages have already left
        // requests in the server's log.
        auto unread = std::make_shared<ProductsFilterRequest>();
        unread->top = 40;
        unread->unreadableSetting = QStringLiteral("ST_STOREID");
        auto refused = outcome<std::optional<bool>>();
        state().loadFilteredProducts(unread, refused->completion());
        // Although nothing is sent, the completion must still run; a caller waiting for it would
        // otherwise hang.
        QVERIFY(refused->wait());
        QCOMPARE(refused->value, std::nullopt);
        QVERIFY(server_.requests().isEmpty());
    }

    void listsAreKeptOnlyWhenTheyCame_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("size"); // -1: null completion / left as it was (1 entry)
        for (const char* list : {"images", "families", "subfamilies", "styles", "search", "info"}) {
            // One reply suits all six lists, because only the number of entries and, for "info",
            // the first ProductId are examined.
            QTest::addRow("%s: two entries", list)
                << list << Reply::json(200, R"({"value":[{"ProductId":"P1","Name":"a"},{"ProductId":"P2","Name":"b"}]})")
                << 2;
            QTest::addRow("%s: error object", list) << list << Reply::json(404, R"({"odata.error":{}})") << -1;
            QTest::addRow("%s: no answer", list) << list << Reply::closeWithoutAnswer() << -1;
        }
    }
    void listsAreKeptOnlyWhenTheyCame()
    {
        QFETCH(QString, list);
        QFETCH(Reply, reply);
        QFETCH(int, size);
        // Matches any request, since the six calls go to different addresses. The reply is
        // captured by value, so the handler does not depend on this function's local variable.
        server_.onRequest([](const FakeHttpServer::Request&) { return true; },
                          [reply](const FakeHttpServer::Request&) { return reply; });
        // One entry in each stored list makes the outcomes distinguishable: 2 afterwards means
        // replaced, 1 left alone, 3 appended and 0 emptied.
        state()._productImages = {std::make_shared<ProductImages>()};
        state()._productFamily = {std::make_shared<ProductFamily>()};
        state()._productSubfamily = {std::make_shared<ProductSubfamily>()};
        state()._styleView = {std::make_shared<WSStyleView>()};
        auto flag = outcome<bool>();
        auto products = outcome<std::optional<QList<std::shared_ptr<WSProductView>>>>();
        auto product = outcome<std::shared_ptr<CustomProduct>>();
        // Neither expected count, 1 or 2, equals this start value, so a branch that forgot to set
        // it would fail.
        int count = -1;
        if (list == "images") {
            state().loadProductImages(QStringLiteral("P1"), flag->completion());
            QVERIFY(flag->wait());
            QCOMPARE(flag->value, size > 0);
            count = state()._productImages.size();
        } else if (list == "families") {
            state().loadProductFamilies(std::nullopt, flag->completion());
            QVERIFY(flag->wait());
            QCOMPARE(flag->value, size > 0);
            count = state()._productFamily.size();
        } else if (list == "subfamilies") {
            state().loadProductSubfamilies(5, std::nullopt, flag->completion());
            QVERIFY(flag->wait());
            QCOMPARE(flag->value, size > 0);
            count = state()._productSubfamily.size();
        } else if (list == "styles") {
            auto report = flag->completion();
            // This completion takes no argument, so it is wrapped to report a fixed true. That
            // says only that the call ended; whether it succeeded shows in the list size alone.
            state().loadStyles(QStringLiteral("P1"), [report] { report(true); });
            QVERIFY(flag->wait());
            count = state()._styleView.size();
        } else if (list == "search") {
            state().searchProducts(3, std::nullopt, std::nullopt, std::nullopt, products->completion());
            QVERIFY(products->wait());
            QCOMPARE(products->value.has_value(), size > 0);
            // The search hands its result to the completion and this test looks at no stored list,
            // so a missing result is counted as 1 to fit the common comparison at the end.
            count = products->value ? products->value->size() : 1;
        } else {
            state().getProductInfo(QStringLiteral("P1"), product->completion());
            QVERIFY(product->wait());
            QCOMPARE(bool(product->value), size > 0);
            if (product->value)
                QCOMPARE(product->value->productId, std::optional<QString>(QStringLiteral("P1")));
            // A single product has no size to count, so present and missing are mapped to 2 and 1,
            // the numbers the last line expects.
            count = product->value ? 2 : 1;
        }
        // A size of -1 stands for failure and expects the single entry placed at the start; a size
        // of 2 expects the two entries received.
        QCOMPARE(count, size > 0 ? size : 1);
    }
};

BREVAN_TEST(ProductOperationsTests)
#include "ProductOperationsTests.moc"
