// Product containers and goods entrance against the fake back office on 127.0.0.1.
#include "BackOfficeTestSupport.h"
#include "JsonSubset.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/BarcodeDecoderRecords.h"
#include "records/ContainerRecords.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/ProductRecords.h"

#include <QDateTime>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Each value stands for one operation with fixed arguments, so a data row can name a call and
// start() can make it. The switch in start() has no default: a value added here without its own
// case would start nothing, and its row would never see a completion.
enum class ContainerCall {
    LoadProductContainers,
    LoadProductContainersOfDefaultStore,
    SaveProductContainer,
    DeleteProductContainer,
    LoadProductContainerDetails,
    DecodeStylesAndBarcode,
    LoadEntranceGoodsWithEveryFilter,
    LoadEntranceGoodsFromStartOnly,
    LoadEntranceGoodsNotCertified,
    LoadEntranceGoodsDetails,
    PostEntranceGoodsDetails,
    PostNoEntranceGoodsDetails,
};

// Both ids are written in lower case on purpose of the comparison: the expected request lines
// spell them in upper case, so the rows also pin the conversion made when an id goes into a URL.
const QUuid containerId = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
const QUuid entranceId = QUuid::fromString(QStringLiteral("{7c9e6679-7425-40de-944b-e07fc1f90ae7}"));

// The record carries no store id, yet the expected save body holds "StoreId":12. That value has to
// come from the store setting made in init(), not from this object.
std::shared_ptr<ProductContainer> container()
{
    auto box = std::make_shared<ProductContainer>();
    box->productContainerId = containerId;
    box->productContainerName = QStringLiteral("Box 'A'");
    auto row = std::make_shared<ProductContainerDetails>();
    // Quantity 2 and style 31 come back in the Details array that the save row expects. Changing
    // them here means changing that row too.
    row->quantity = 2;
    row->styleId = 31;
    box->productContainerDetails = {row};
    return box;
}

// Builds one counted row. A count of 0 is a real result and has to travel: the row for P2 is
// expected in the body with "ProductRevealedQuantity":0, not without the member.
std::shared_ptr<EntranceGoodsDetails> entranceRow(const QString& code, qint64 counted)
{
    auto row = std::make_shared<EntranceGoodsDetails>();
    row->productCode = code;
    row->productRevealedQuantity = counted;
    return row;
}

// 23:30 UTC on 4 March is already 5 March in Rome.
const QDateTime lateOnTheFourth(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC);
// Noon UTC is 13:00 in Rome, so this moment falls on 1 March in both zones. It gives a start date
// that does not depend on the conversion, next to an end date that does.
const QDateTime midFirst(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
}

// Qt Test keeps row values in QVariant, so addColumn<Call> and QFETCH need the enum declared as a
// metatype. The macro must stand at global scope and before its first use in the class.
Q_DECLARE_METATYPE(ContainerCall)

class ContainerOperationsTests : public QObject
{
    Q_OBJECT
    using Call = ContainerCall;

    // One server serves the whole class. The tests read requests().first() or expect requests() to
    // be empty, so they rely on each row starting without the requests of the row before.
    FakeHttpServer server_;

    StateController& state() { return StateController::shared(); }

    // Starts one operation; `done` receives a short account of what its completion got.
    void start(Call call, std::function<void(QString)> done)
    {
        // The lambdas copy `done` because the completion runs after start() has returned; a
        // reference to the parameter would dangle by then.
        const auto containerResult = [done](const WriteOutcome& outcome) { done(outcome.describe()); };
        // An absent list and an empty one must stay apart: no value becomes "null", a list without
        // elements becomes "0 containers". The failure rows and the empty-list rows depend on this
        // difference.
        const auto containers = [done](std::optional<QList<std::shared_ptr<ProductContainer>>> list) {
            done(list ? QStringLiteral("%1 containers").arg(list->size()) : QStringLiteral("null"));
        };
        const auto entrances = [done](std::optional<QList<std::shared_ptr<EntranceGoods>>> list) {
            done(list ? QStringLiteral("%1 entrances").arg(list->size()) : QStringLiteral("null"));
        };
        switch (call) {
        case Call::LoadProductContainers:
            return state().loadProductContainers(containers);
        case Call::LoadProductContainersOfDefaultStore:
            // Undoes part of what init() has just set up. The next test gets its store id back
            // because init() runs again before it.
            UserDefaults::standard().remove(Keys::storeId);
            return state().loadProductContainers(containers);
        case Call::SaveProductContainer:
            return state().saveProductContainer(container(), containerResult);
        case Call::DeleteProductContainer:
            return state().deleteProductContainer(container(), containerResult);
        case Call::LoadProductContainerDetails:
            // The account tells three cases apart: no reply object, a reply with products, and a
            // reply without them. The last one shows the result code, which proves that the body
            // of an error answer was decoded and handed on; "-" means the reply had no code.
            return state().loadProductContainerDetails(
                container(), [done](std::shared_ptr<DecodeStylesAndBarcodes::DecodeStylesResult> reply) {
                    done(!reply             ? QStringLiteral("null")
                         : reply->products ? QStringLiteral("%1 products").arg(reply->products->size())
                                           : QStringLiteral("no products, code %1").arg(reply->resultCode.value_or("-")));
                });
        // The request names its store itself, unlike the container above. The ampersand in the
        // barcode must reach the server unchanged, since it travels in a JSON body and not in a
        // query.
        case Call::DecodeStylesAndBarcode: {
            auto request = std::make_shared<DecodeStylesAndBarcodes::DecodeBarcodeRequest>();
            request->barcode = QStringLiteral("8001&2");
            request->storeId = 12;
            return state().decodeStylesAndBarcode(
                request, [done](std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult> reply) {
                    done(!reply           ? QStringLiteral("null")
                         : reply->product ? "product " + reply->product->Code
                                          : QStringLiteral("no product, code %1").arg(reply->resultCode.value_or("-")));
                });
        }
        case Call::LoadEntranceGoodsWithEveryFilter:
            // Arguments are the certified flag, first day, last day and supplier. The flag has
            // three states: true, false and not set, which the rows expect as "true", "false" and
            // an empty value.
            return state().loadEntranceGoods(true, midFirst, lateOnTheFourth, 77, entrances);
        case Call::LoadEntranceGoodsFromStartOnly:
            return state().loadEntranceGoods(std::nullopt, midFirst, std::nullopt, std::nullopt, entrances);
        case Call::LoadEntranceGoodsNotCertified:
            return state().loadEntranceGoods(false, std::nullopt, std::nullopt, std::nullopt, entrances);
        case Call::LoadEntranceGoodsDetails:
            // The text joins a field of the entrance with its number of rows, so "D1 with 2 rows"
            // shows that both the head and the nested list were decoded.
            return state().loadEntranceGoodsDetails(entranceId, [done](std::shared_ptr<EntranceGoods> entrance) {
                done(entrance ? QStringLiteral("%1 with %2 rows")
                                    .arg(entrance->documentNumber)
                                    .arg(entrance->entranceGoodsOrderDetails.size())
                              : QStringLiteral("null"));
            });
        case Call::PostEntranceGoodsDetails:
            return state().postEntranceGoodsDetails({entranceRow("P1", 3), entranceRow("P2", 0)}, containerResult);
        case Call::PostNoEntranceGoodsDetails:
            // An empty list is still posted. The matching row expects the body "[]", so an early
            // return for no rows would break it.
            return state().postEntranceGoodsDetails({}, containerResult);
        }
    }

    // Runs one operation to its end and folds the ways it can go wrong into the returned text. A
    // comparison with the expected result then fails with "no completion" or "2 completions"
    // instead of a bare false.
    QString run(Call call)
    {
        auto done = outcome<QString>();
        start(call, done->completion());
        if (!done->wait())
            return QStringLiteral("no completion");
        // A completion that runs twice would make a caller act twice, so the count is checked
        // before the value is used.
        if (done->calls != 1)
            return QStringLiteral("%1 completions").arg(done->calls);
        return done->value;
    }

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the test functions, which spares a long list of
    // failures that all come from the server not listening.
    void initTestCase() { QVERIFY(server_.isListening()); }

    // Runs before each test function and each data row. That is why a test may remove or overwrite
    // the store id without putting it back.
    void init()
    {
        // The first number is the store id, which reappears as StoreId=12 in the expected
        // requests.
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
    }

    // The overlay is shared by the whole process. Waiting for its count to reach 0 catches an
    // operation that shows it without hiding it, and keeps one row's overlay out of the checks of
    // the next.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    void sendsItsRequest_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QByteArray>("body"); // JSON that the body holds; empty: no body
        QTest::addColumn<QString>("overlay");

        const QByteArray engine = enginePath;
        // Common start of the entrance rows. The store comes first, and the rows append the four
        // filters in the order in which they must be sent.
        const QByteArray entrances = "GET " + engine + "EntranceGoods/GetEntranceGoods?StoreId=12";
        // The query is compared byte for byte: "$filter" and "$orderby" keep their dollar sign
        // while spaces become %20. The list is limited to the store of the settings, newest first.
        QTest::newRow("loadProductContainers")
            << Call::LoadProductContainers
            << "GET " + odataPath + "ProductContainers?$filter=StoreId%20eq%2012&$orderby=CreateTime%20desc HTTP/1.1"
            << QByteArray() << "Please wait...";
        // The rows of the container travel under the name Details. bodyHolds() accepts further
        // members, so the container's id may be in the body without failing this row.
        QTest::newRow("saveProductContainer: the rows go along")
            << Call::SaveProductContainer << "POST " + engine + "ProductContainer/SaveProductContainerAndDetails HTTP/1.1"
            << QByteArray(R"({"ProductContainerName":"Box 'A'","StoreId":12,"Details":[{"StyleId":31,"Quantity":2}]})")
            << "Please wait...";
        QTest::newRow("deleteProductContainer: upper-case key, empty body")
            << Call::DeleteProductContainer
            << "DELETE " + engine
                   + "ProductContainer/DeleteProductContainerAndDetails?ProductContainerId="
                     "0F8FAD5B-D9CB-469F-A165-70867728950E HTTP/1.1"
            << QByteArray() << "Please wait...";
        QTest::newRow("loadProductContainerDetails")
            << Call::LoadProductContainerDetails
            << "GET " + engine
                   + "ProductContainer/GetProductContainerDetails?ProductContainerId="
                     "0F8FAD5B-D9CB-469F-A165-70867728950E&StoreId=12 HTTP/1.1"
            << QByteArray() << "Please wait...";
        // The overlay text has no dots here, nor in the rows that post entrance details. The
        // comparison is exact, so the two wordings are not interchangeable.
        QTest::newRow("decodeStylesAndBarcode")
            << Call::DecodeStylesAndBarcode << "POST " + engine + "DecodeStylesAndBarcodes/DecodeBarcode HTTP/1.1"
            << QByteArray(R"({"Barcode":"8001&2","StoreId":12})") << "Please wait";
        // The end date is 23:30 UTC on 4 March and is sent as 2024-03-05, the day in Rome. Taking
        // the UTC date would give 2024-03-04 and lose the last local day.
        QTest::newRow("loadEntranceGoods: every filter, local days")
            << Call::LoadEntranceGoodsWithEveryFilter
            << entrances + "&FromDate=2024-03-01&ToDate=2024-03-05&SupplierId=77&IsCertified=true HTTP/1.1"
            << QByteArray() << "Please wait...";
        // The start date was given, yet both dates are expected empty: the range counts when it
        // has two ends. Unset filters keep their names in the query with nothing after the equals
        // sign.
        QTest::newRow("loadEntranceGoods: a start date alone filters no dates")
            << Call::LoadEntranceGoodsFromStartOnly
            << entrances + "&FromDate=&ToDate=&SupplierId=&IsCertified= HTTP/1.1" << QByteArray() << "Please wait...";
        // False must be written out. Treating it like an unset flag would send "IsCertified=" and
        // ask a different question.
        QTest::newRow("loadEntranceGoods: not certified")
            << Call::LoadEntranceGoodsNotCertified
            << entrances + "&FromDate=&ToDate=&SupplierId=&IsCertified=false HTTP/1.1" << QByteArray()
            << "Please wait...";
        QTest::newRow("loadEntranceGoodsDetails")
            << Call::LoadEntranceGoodsDetails
            << "GET " + engine
                   + "EntranceGoods/GetEntranceGoodsAndDetails?EntranceGoodsId=7C9E6679-7425-40DE-944B-E07FC1F90AE7"
                     " HTTP/1.1"
            << QByteArray() << "Please wait...";
        // The two raw strings join into one JSON array. bodyHolds() compares arrays by position
        // and length, so P2 before P1, or a dropped row, fails.
        QTest::newRow("postEntranceGoodsDetails: an array in list order")
            << Call::PostEntranceGoodsDetails << "POST " + engine + "EntranceGoods/PostEntranceGoodsDetails HTTP/1.1"
            << QByteArray(R"([{"ProductCode":"P1","ProductRevealedQuantity":3},)"
                          R"({"ProductCode":"P2","ProductRevealedQuantity":0}])")
            << "Please wait";
        // "[]" is not the same as the empty QByteArray of other rows: that one demands a request
        // without a body, this one a body holding an array of length 0.
        QTest::newRow("postEntranceGoodsDetails: no rows, an empty array")
            << Call::PostNoEntranceGoodsDetails << "POST " + engine + "EntranceGoods/PostEntranceGoodsDetails HTTP/1.1"
            << QByteArray("[]") << "Please wait";
    }
    // A configured till whose store id is gone asks for no store's containers: no built-in store
    // stands in for it.
    void aTillWithoutItsStoreAsksNothing()
    {
        auto done = outcome<QString>();
        start(Call::LoadProductContainersOfDefaultStore, done->completion());
        // Sending nothing does not excuse the operation from completing: the caller still gets one
        // call, with null, and is not left waiting.
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, QStringLiteral("null"));
        QVERIFY(server_.requests().isEmpty());
    }
    void sendsItsRequest()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QByteArray, body);
        QFETCH(QString, overlay);
        auto done = outcome<QString>();
        start(call, done->completion());
        // Read straight after start(), before the test waits for anything, so the overlay and the
        // network indicator must be switched on by the call itself and not later by the reply.
        QCOMPARE(ProgressOverlay::current().text(), overlay);
        QVERIFY(NetworkActivityIndicator::isVisible());
        QVERIFY(done->wait());
        QCOMPARE(done->calls, 1);
        // The overlay has to be gone before the completion runs. A completion that opens a screen
        // or starts another operation would otherwise do so under the old overlay.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        QVERIFY(!server_.requests().isEmpty());
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, requestLine);
        // Both headers are expected on each request, including the GET and DELETE ones that carry
        // no body.
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // An empty column means that not one byte of body may be sent. Otherwise the expected
        // members must be present; on failure the body that was really sent is printed.
        if (body.isEmpty())
            QVERIFY2(request.body.isEmpty(), request.body.constData());
        else
            QVERIFY2(bodyHolds(request.body, body), request.body.constData());
    }

    void completesWith_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("result");

        // The status is 200 but the body is HTML, so an operation that trusted the status alone
        // would report a success.
        const Reply undecodable = Reply::withStatus(200, "<html>busy</html>", "text/html");
        const Reply noAnswer = Reply::closeWithoutAnswer();
        const Reply odataError = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"down"}}})");
        // Success, an HTTP error whose body is read, a body that does not decode and no
        // answer; every failure gives null.
        const auto rows = [&](const char* name, Call call, const Reply& success, const QString& successResult,
                              const Reply& error, const QString& errorResult) {
            QTest::addRow("%s: success", name) << call << success << successResult;
            // The error result is a parameter because the operations differ: some give null on an
            // HTTP error, others hand over the decoded error body with its code.
            QTest::addRow("%s: HTTP error", name) << call << error << errorResult;
            QTest::addRow("%s: undecodable", name) << call << undecodable << "null";
            QTest::addRow("%s: no answer", name) << call << noAnswer << "null";
        };
        rows("loadProductContainers", Call::LoadProductContainers,
             Reply::json(200, R"({"value":[{"ProductContainerName":"A"},{"ProductContainerName":"B"}]})"),
             "2 containers", odataError, "null");
        // A store without containers is a valid answer and must not be reported as the null of a
        // failure.
        QTest::newRow("loadProductContainers: empty list")
            << Call::LoadProductContainers << Reply::json(200, R"({"value":[]})") << "0 containers";
        // The writes read as every write is: an undecodable body or no answer may have been
        // carried out (lost).
        const auto writeRows = [&](const char* name, Call call) {
            QTest::addRow("%s: success", name) << call << Reply::json(200, R"({"ResultCode":0})") << "done";
            QTest::addRow("%s: HTTP error", name)
                << call << Reply::json(500, R"({"ResultCode":1,"ErrorMessage":"locked"})") << "refused 500: locked";
            // The reason is taken from Message when the body has no ErrorMessage, and the status
            // goes into the text: 400 with "In uso" becomes "refused 400: In uso".
            QTest::addRow("%s: refused under 400 without ErrorMessage", name)
                << call << Reply::json(400, R"({"Message":"In uso","ResultCode":1})") << "refused 400: In uso";
            // The status does not settle a write: code 2 under 200 is a refusal, with its reason
            // read from ResultMessage.
            QTest::addRow("%s: refused under 200 by its code", name)
                << call << Reply::json(200, R"({"ResultCode":2,"ResultMessage":"Bloccato"})") << "refused 200: Bloccato";
            // Lost is kept apart from refused because the server may already have made the change;
            // a caller that repeated the write blindly could make it twice.
            QTest::addRow("%s: undecodable", name) << call << undecodable << "lost";
            QTest::addRow("%s: no answer", name) << call << noAnswer << "lost";
        };
        writeRows("saveProductContainer", Call::SaveProductContainer);
        writeRows("deleteProductContainer", Call::DeleteProductContainer);
        // A 500 with a readable body still delivers a reply object here, without products and with
        // code 9, so callers have to look at the products and not just at null.
        rows("loadProductContainerDetails", Call::LoadProductContainerDetails,
             Reply::json(200, R"({"ResultCode":"0","Products":[{"Code":"A1"},{"Code":"A2"}]})"), "2 products",
             Reply::json(500, R"({"ResultCode":"9"})"), "no products, code 9");
        rows("decodeStylesAndBarcode", Call::DecodeStylesAndBarcode,
             Reply::json(200, R"({"ResultCode":"0","Product":{"Code":"A1"}})"), "product A1",
             Reply::json(404, R"({"ResultCode":"NOTFOUND"})"), "no product, code NOTFOUND");
        // Compare the 404 above, whose code reaches the caller: this 500 carries a ResultMessage
        // and gives null, so it cannot be mistaken for an unknown barcode.
        QTest::newRow("decodeStylesAndBarcode: a server's failure with its message")
            << Call::DecodeStylesAndBarcode << Reply::json(500, R"({"ResultCode":"1","ResultMessage":"Errore interno"})")
            << "null";
        rows("loadEntranceGoods", Call::LoadEntranceGoodsNotCertified,
             Reply::json(200, R"({"EntranceGoods":[{"DocumentNumber":"D1"}]})"), "1 entrances",
             Reply::json(500, R"({"ErrorMessage":"down"})"), "null");
        QTest::newRow("loadEntranceGoods: empty list")
            << Call::LoadEntranceGoodsNotCertified << Reply::json(200, R"({"EntranceGoods":[]})") << "0 entrances";
        // The entrance sits one level down, under EntranceGoodsAndDetails, and its rows arrive as
        // EntranceGoodsDetails.
        rows("loadEntranceGoodsDetails", Call::LoadEntranceGoodsDetails,
             Reply::json(200, R"({"EntranceGoodsAndDetails":{"DocumentNumber":"D1","EntranceGoodsDetails":[)"
                              R"({"ProductCode":"P1"},{"ProductCode":"P2"}]}})"),
             "D1 with 2 rows", Reply::json(500, R"({"ErrorMessage":"not found"})"), "null");
        writeRows("postEntranceGoodsDetails", Call::PostEntranceGoodsDetails);
    }
    void completesWith()
    {
        QFETCH(Call, call);
        QFETCH(Reply, reply);
        QFETCH(QString, result);
        // The reply is set without naming a path, so these rows check how an answer is read; the
        // address that was asked is the business of sendsItsRequest().
        server_.setFallback(reply);
        QCOMPARE(run(call), result);
    }

    void storeThatIsNotANumberSendsNothing_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("loadProductContainers") << Call::LoadProductContainers;
        QTest::newRow("loadProductContainerDetails") << Call::LoadProductContainerDetails;
        QTest::newRow("loadEntranceGoods") << Call::LoadEntranceGoodsNotCertified;
    }
    void storeThatIsNotANumberSendsNothing()
    {
        QFETCH(Call, call);
        // Pasted into the container filter, this text would read "StoreId eq 12 or 1 eq 1", which
        // is true for each store. Starting with a valid number, it also catches a check that reads
        // just the leading digits.
        UserDefaults::standard().setString(Keys::storeId, QStringLiteral("12 or 1 eq 1"));
        // run() also insists on exactly one completion, so a refused setting must still answer the
        // caller.
        QCOMPARE(run(call), QStringLiteral("null"));
        QVERIFY(server_.requests().isEmpty());
    }
};

BREVAN_TEST(ContainerOperationsTests)
#include "ContainerOperationsTests.moc"
