// The product containers: the list (load, new container by name, delete after the back
// office agrees) and the details screen that fills a container by typed, wedge or scanned
// barcodes, counts rows, and saves the whole container.
#include "CatalogTestSupport.h"
#include "LookupFaults.h"
#include "TestRegistry.h"

#include "catalog/containers/ProductContainerDetailsViewController.h"
#include "catalog/containers/ProductContainersViewController.h"
#include "catalog/containers/StockLooks.h"
#include "backoffice/WriteRoad.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/GestureRecognizer.h"
#include "platform/NavigationItem.h"
#include "platform/Stepper.h"
#include "records/ContainerRecords.h"
#include "records/Formatting.h"
#include "ui/ActivityView.h"
#include "ui/ScannerViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <limits>

using namespace catalog_testing;

namespace {
// The list is read through OData, while rows, save, delete and decoding go to engine calls. This
// is why some checks use odataTargets and others containerRequests.
const QByteArray kContainersPath = odataPath + "ProductContainers";
const QByteArray kContainerRowsPath = enginePath + "ProductContainer/GetProductContainerDetails";
const QByteArray kContainerSavePath = enginePath + "ProductContainer/SaveProductContainerAndDetails";
const QByteArray kContainerDeletePath = enginePath + "ProductContainer/DeleteProductContainerAndDetails";
const QByteArray kStyleDecoderPath = enginePath + "DecodeStylesAndBarcodes/DecodeBarcode";
// Written in upper case on purpose. The list's reply spells the same id in lower case and QUuid
// prints lower case, so comparing a request with this text proves that the screens convert it
// before sending.
const QString kBoxId = QStringLiteral("6F1C2A4E-0B3D-4C59-8E21-7A9B0C1D2E3F");

// One product as the server spells it. The same shape serves the rows of a container and the
// answer of the decoder; the name is derived from the code.
QJsonObject containerProduct(const QString& barcode, const QString& code, qint64 quantity, qint64 styleId)
{
    return QJsonObject{{"Barcode", barcode}, {"Code", code}, {"Name", QStringLiteral("Frame ") + code},
                       {"StyleId", styleId}, {"Quantity", quantity}, {"SalePrice", "99.00"}};
}

// A successful rows reply. An empty array is a valid container without rows, which the screen
// treats differently from a reply that has no "Products" at all.
QByteArray containerRows(const QJsonArray& products)
{
    return QJsonDocument(QJsonObject{{"Products", products}, {"ResultCode", "0"}}).toJson(QJsonDocument::Compact);
}

// The quantity is fixed at 1, so a decoded product either makes a new row with 1 or raises a held
// row by 1: "8002:1" becomes "8002:2".
QByteArray decodedProduct(const QString& barcode, const QString& code, qint64 styleId)
{
    return QJsonDocument(QJsonObject{{"Product", containerProduct(barcode, code, 1, styleId)}, {"ResultCode", "0"}})
        .toJson(QJsonDocument::Compact);
}

// Matches on the path without the query, so a call is found whatever its parameters are; those are
// checked through the request's target. The order of arrival is kept, which makes last() the
// newest call.
QList<FakeHttpServer::Request> containerRequests(const FakeHttpServer& server, const QByteArray& path)
{
    QList<FakeHttpServer::Request> found;
    const QList<FakeHttpServer::Request> all = server.requests();
    for (const auto& request : all) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

// The rows as "barcode:quantity" from the top.
QStringList containerRowTexts(const ProductContainer& container)
{
    QStringList rows;
    // The order is kept as it stands, so comparing these texts checks the position of a row as
    // well as its quantity.
    for (const auto& row : container.productContainerDetails)
        rows << row->barcode + QLatin1Char(':') + QString::number(row->quantity);
    return rows;
}
}

// The tests share one pattern. init starts a store session with two containers in the list,
// openBox or host_->open brings up a screen, and the test then acts through its public handlers,
// keys or the recorded alerts. Replies registered later for the same path take the place of
// earlier ones, which is how a test moves from a refusal to a success. Held replies keep a request
// unanswered, so that what happens meanwhile can be checked.
class ProductContainerScreensTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Holds the navigation and its screens. The raw pointers to screens used in the tests are
    // valid only while the screen is still on the stack and this object lives.
    std::unique_ptr<CatalogueHost> host_;

    // Opens the details on a container made here, without going through the list. The container
    // has the id of the first one in the list's reply, and the tests read the results from the
    // same shared object.
    ProductContainerDetailsViewController* openBox(const QByteArray& rows, const QString& name = QStringLiteral("Vetrina"))
    {
        // The screen asks for its rows while it opens, so the reply has to be in place before
        // that.
        server_.on("GET", kContainerRowsPath, Reply::json(200, rows));
        auto box = std::make_shared<ProductContainer>();
        box->productContainerId = QUuid::fromString(kBoxId);
        box->productContainerName = name;
        auto* details = host_->open<ProductContainerDetailsViewController>(
            QStringLiteral("productContainerDetailsViewController"),
            [&](ProductContainerDetailsViewController* screen) { screen->productContainer = box; });
        settled();
        return details;
    }

    // The usual starting point: 8001 three times with style 11 and 8002 once with style 12, that
    // is two rows and a quantity of 4. Later expectations such as "Quantity: 5" count from here.
    ProductContainerDetailsViewController* openFilledBox()
    {
        return openBox(containerRows({containerProduct("8001", "MON0001", 3, 11), containerProduct("8002", "MON0002", 1, 12)}));
    }

    // Takes the road of the check button. It returns once the decode is answered, so the caller
    // can look at rows, alert and field at once.
    void typeBarcode(ProductContainerDetailsViewController* details, const QString& code)
    {
        details->tfBarcode->setText(code);
        details->btCheck_Click();
        QVERIFY(settled());
    }

private Q_SLOTS:
    // Runs once for the class; the scanner is registered too, since holding the button in the
    // details presents it.
    void initTestCase()
    {
        installUiTestSeams();
        registerCatalogueForTests();
        registerScannerScreens();
    }
    void init()
    {
        host_ = startInStore(server_);
        // Two containers of store 12, the newer one first. Tests that delete row 0 therefore aim
        // at "Vetrina" and expect "Reso" to remain. The reply is set again before every test,
        // because some of them replace it.
        server_.on("GET", kContainersPath, Reply::json(200, R"({"value":[)"
                                                            R"({"ProductContainerId":"6f1c2a4e-0b3d-4c59-8e21-7a9b0c1d2e3f","ProductContainerName":"Vetrina","StoreId":12,"CreateTime":"2026-01-10T09:00:00"},)"
                                                            R"({"ProductContainerId":"11111111-2222-4333-8444-555555555555","ProductContainerName":"Reso","StoreId":12,"CreateTime":"2026-01-09T09:00:00"}]})"));
    }
    void cleanup()
    {
        // The screens are destroyed before the wait, and the kept write is forgotten last, when no
        // pending save can put it back.
        host_.reset();
        QVERIFY(settled());
        // What the write road keeps of the box (a lost or refused save) goes with the test.
        WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("ProductContainer"), QUuid::fromString(kBoxId)));
    }

    // The list asks for the store's containers newest first; every row reads "Exported" in
    // green; a failed load leaves no edit or add button until the screen comes back.
    void theListShowsTheStoresContainers()
    {
        auto* list = host_->open<ProductContainersViewController>(QStringLiteral("productContainersViewController"));
        QVERIFY(settled());
        // The comparison is with the complete list of OData requests, so a second load on opening
        // would fail here too.
        QCOMPARE(odataTargets(server_), QStringList{"ProductContainers?$filter=StoreId eq 12&$orderby=CreateTime desc"});
        QCOMPARE(list->productContainers.size(), 2);
        auto* cell = list->tableView->cellAt<ProductContainerCell>(1);
        QVERIFY(cell);
        QCOMPARE(cell->lfFileName->text(), QStringLiteral("Reso"));
        QVERIFY(cell->lfFileName->font().bold());
        QCOMPARE(cell->lfFileStatus->text(), QStringLiteral("Exported"));
        QCOMPARE(stocklooks::textColour(cell->lfFileStatus), stocklooks::kGreen);
        // The expected text is computed by the same formatter from the date in the reply. This
        // checks the date that is shown without depending on the day the test runs.
        QCOMPARE(cell->lfDate->text(), relativeTimeText(QDateTime(QDate(2026, 1, 9), QTime(9, 0))));
        QCOMPARE(list->navigationItem()->rightBarButtonItems().size(), 2);

        // From here the list cannot be loaded. Opening another screen and going back makes the
        // list appear again, and that is what starts the new load.
        server_.on("GET", kContainersPath, Reply::closeWithoutAnswer());
        auto* other = host_->open<StandInScreen>(QStringLiteral("editProductTabBarViewController"));
        QVERIFY(other);
        pop(host_->navigation());
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QVERIFY(list->navigationItem()->rightBarButtonItems().isEmpty());
        // The failed load takes away the buttons but not the rows that were loaded before.
        QCOMPARE(list->productContainers.size(), 2);
    }

    // "+" asks for a name: Apply opens a new container with the name as typed, an empty one
    // too; Cancel opens nothing; nothing is sent either way.
    void aNewContainerIsNamedAndOpened()
    {
        auto* list = host_->open<ProductContainersViewController>(QStringLiteral("productContainersViewController"));
        QVERIFY(settled());
        // A new container asks for its rows as well. An empty answer is what brings its screen
        // straight into editing.
        server_.on("GET", kContainerRowsPath, Reply::json(200, containerRows({})));
        server_.clear();
        list->addItem();
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Insert the file name"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{"Apply", "Cancel"}));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Cancel")));
        QCOMPARE(host_->top(), list);

        // The two names are the edge cases of taking the text as typed: the spaces around "Saldi"
        // are kept, and an empty name is accepted.
        for (const QString& name : {QStringLiteral("  Saldi "), QString()}) {
            list->addItem();
            QVERIFY(AlertRecorder::instance().fillTextField(0, name));
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Apply")));
            auto* details = qobject_cast<ProductContainerDetailsViewController*>(host_->top());
            QVERIFY(details);
            QCOMPARE(details->productContainer->productContainerName, name);
            // The store is that of the running session, given to the container by the list screen
            // before anything is saved.
            QCOMPARE(details->productContainer->storeId, std::optional<qint64>(12));
            QVERIFY(settled());
            // Nothing on the back office yet: editing at once, the back button kept.
            QVERIFY(details->isEditing());
            QVERIFY(!details->navigationItem()->leftBarButtonItem());
            QVERIFY(details->tfBarcode->isEnabled());
            // The platform's back button: no question, nothing saved.
            pop(host_->navigation());
            QVERIFY(settled());
            QCOMPARE(host_->top(), list);
        }
        QVERIFY(containerRequests(server_, kContainerSavePath).isEmpty());
        // Leaving the new container by the back button must not leave an empty entry in the list.
        QVERIFY(!list->productContainers.contains(nullptr));
    }

    // Outside editing no row deletes; in editing the delete is sent and the row goes only
    // after a reply without a message; a message keeps it; no reply leaves editing.
    void aContainerIsDeletedWhenTheBackOfficeAgrees()
    {
        auto* list = host_->open<ProductContainersViewController>(QStringLiteral("productContainersViewController"));
        QVERIFY(settled());
        QVERIFY(!list->canEditRow(0));
        // Called outside editing, where it must have no effect: both containers are still counted
        // further down.
        list->commitEditingStyle(StockTable::EditingStyle::Delete, 0);
        list->setEditing(true, false);
        QVERIFY(list->canEditRow(0));

        // The call succeeds as HTTP but carries a message. The message decides, so the row stays
        // although the status is 200.
        server_.on("DELETE", kContainerDeletePath, Reply::json(200, R"({"ResultCode":1,"ErrorMessage":"In uso"})"));
        list->commitEditingStyle(StockTable::EditingStyle::Delete, 0);
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("In uso"));
        QCOMPARE(list->productContainers.size(), 2);

        server_.clear();
        server_.on("DELETE", kContainerDeletePath, Reply::json(200, R"({"ResultCode":0})"));
        // This time the real button in the row is clicked, which ties the visible control to the
        // same delete as the direct calls.
        QVERIFY(clickButton(list->tableView->viewport(), QStringLiteral("btDeleteRow")));
        QVERIFY(settled());
        const auto deletes = containerRequests(server_, kContainerDeletePath);
        QCOMPARE(deletes.size(), 1);
        // The full target is compared: the container is named in the query, with its id in upper
        // case although it was read in lower case.
        QCOMPARE(deletes.first().target, kContainerDeletePath + "?ProductContainerId=" + kBoxId.toUtf8());
        QCOMPARE(list->productContainers.size(), 1);
        QCOMPARE(list->productContainers.first()->productContainerName, QStringLiteral("Reso"));

        // Without any reply the screen cannot know whether the delete was done. It keeps the row,
        // leaves editing and offers no buttons, the same state as after a failed load.
        server_.on("DELETE", kContainerDeletePath, Reply::closeWithoutAnswer());
        list->commitEditingStyle(StockTable::EditingStyle::Delete, 0);
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QVERIFY(!list->isEditing());
        QVERIFY(list->navigationItem()->rightBarButtonItems().isEmpty());
        QCOMPARE(list->productContainers.size(), 1);
    }

    // A delete that is not carried out keeps the container in the list, and tells why.
    void aDeleteNotDoneKeepsTheContainer_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("told");
        // A status 500 with plain text gives no reason to show, so the user gets the connection
        // message and not the word "boom".
        QTest::newRow("a server error is no answer")
            << Reply::withStatus(500, "boom", "text/plain") << "Check your internet settings and try again";
        QTest::newRow("refused by status, its reason under Message")
            << Reply::json(400, R"({"Message":"In uso","ResultCode":1})") << "In uso";
        // Here the reason lies three levels deep, under error, message and value; the user must
        // see just "down".
        QTest::newRow("an OData error") << Reply::json(409, R"({"odata.error":{"message":{"value":"down"}}})") << "down";
    }
    // The same steps run for each kind of refusal. The name of the first row is checked along with
    // the count, so the container that was to be deleted is known to be still there.
    void aDeleteNotDoneKeepsTheContainer()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, told);
        auto* list = host_->open<ProductContainersViewController>(QStringLiteral("productContainersViewController"));
        QVERIFY(settled());
        list->setEditing(true, false);
        server_.on("DELETE", kContainerDeletePath, reply);
        list->commitEditingStyle(StockTable::EditingStyle::Delete, 0);
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().message, told);
        QCOMPARE(list->productContainers.size(), 2);
        QCOMPARE(list->productContainers.first()->productContainerName, QStringLiteral("Vetrina"));
    }

    // A delete's late reply removes the container it was sent for, also when the list was
    // loaded again in the meantime in another order.
    void aLateDeleteRemovesItsOwnContainer()
    {
        auto* list = host_->open<ProductContainersViewController>(QStringLiteral("productContainersViewController"));
        QVERIFY(settled());
        list->setEditing(true, false);
        // Holding the reply keeps the delete unanswered while the list is loaded again.
        server_.on("DELETE", kContainerDeletePath, Reply::json(200, R"({"ResultCode":0})").hold());
        list->commitEditingStyle(StockTable::EditingStyle::Delete, 0);
        QTRY_COMPARE(server_.heldCount(), 1);
        // The new load brings both containers in the opposite order. "Reso" now has position 0,
        // which "Vetrina" had when the delete was sent, so removing by position would take the
        // wrong one.
        server_.on("GET", kContainersPath, Reply::json(200, R"({"value":[)"
                                                            R"({"ProductContainerId":"11111111-2222-4333-8444-555555555555","ProductContainerName":"Reso","StoreId":12,"CreateTime":"2026-01-11T09:00:00"},)"
                                                            R"({"ProductContainerId":"6f1c2a4e-0b3d-4c59-8e21-7a9b0c1d2e3f","ProductContainerName":"Vetrina","StoreId":12,"CreateTime":"2026-01-10T09:00:00"}]})"));
        push(host_->navigation(), new StandInScreen);
        pop(host_->navigation());
        // The new order must be in the list before the reply is let go; otherwise the test would
        // not cover the late case.
        QTRY_COMPARE(list->productContainers.first()->productContainerName, QStringLiteral("Reso"));
        QVERIFY(server_.releaseHeld());
        QVERIFY(settled());
        QCOMPARE(list->productContainers.size(), 1);
        QCOMPARE(list->productContainers.first()->productContainerName, QStringLiteral("Reso"));
    }

    // The rows reply: products with their quantities (none counting up another), a message,
    // or no product list; the count label follows.
    void theRowsComeFromTheBackOffice_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("editing");
        // Both products have the barcode 8001 and stay two rows with 3 and 2. Counting up belongs
        // to adding a code; rows that come from the server are taken as they are, giving "Rows: 2
        // - Quantity: 5".
        QTest::newRow("products with their quantities")
            << containerRows({containerProduct("8001", "MON0001", 3, 11), containerProduct("8001", "MON0001", 2, 11)})
            << QStringList{"8001:3", "8001:2"} << QString() << false;
        // This row and the last one both end without rows, but only an empty product list means a
        // container ready to be filled. A missing list is an error and does not start editing.
        QTest::newRow("none: editing at once") << containerRows({}) << QStringList() << QString() << true;
        QTest::newRow("a message") << QByteArray(R"({"ResultCode":"1","ResultMessage":"Contenitore bloccato"})")
                                   << QStringList() << "Brevan: Contenitore bloccato" << false;
        QTest::newRow("no product list") << QByteArray(R"({"ResultCode":"0"})") << QStringList()
                                         << "Oops, something went wrong: The operation cannot be completed for the moment. Please try again later."
                                         << false;
    }
    void theRowsComeFromTheBackOffice()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, rows);
        QFETCH(QString, alert);
        QFETCH(bool, editing);
        AlertRecorder::instance().clear();
        auto* details = openBox(reply);
        QVERIFY(details);
        const auto asked = containerRequests(server_, kContainerRowsPath);
        QCOMPARE(asked.size(), 1);
        // The request names the store as well as the container, with the id in upper case.
        QCOMPARE(asked.first().target, kContainerRowsPath + "?ProductContainerId=" + kBoxId.toUtf8() + "&StoreId=12");
        QCOMPARE(containerRowTexts(*details->productContainer), rows);
        QCOMPARE(details->isEditing(), editing);
        const auto last = AlertRecorder::instance().last();
        QCOMPARE(alert.isEmpty() ? QString() : last.title + QStringLiteral(": ") + last.message, alert);
        // The expected total is added up from the row texts: "8001:3" and "8001:2" give 3 + 2 = 5.
        // The replies that fail give zero rows and zero quantity, so the label is checked for them
        // too.
        qint64 total = 0;
        for (const QString& row : rows)
            total += row.section(QLatin1Char(':'), 1).toLongLong();
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: %1 - Quantity: %2").arg(rows.size()).arg(total));
        QCOMPARE(details->title(), QStringLiteral("Vetrina"));
        QCOMPARE(details->tfBarcode->placeholderText(), QStringLiteral("Type or scan a barcode"));
    }

    // Counts stop at the 64-bit limit instead of wrapping (the label's sum). The stepper steps
    // through what the field takes.
    void countsAtTheLimit()
    {
        // Two rows of 9.2e18 (the most a reply's whole number holds) sum beyond 64 bits.
        constexpr qint64 huge = 9'200'000'000'000'000'000;
        auto* details = openBox(containerRows({containerProduct("8001", "MON0001", huge, 11),
                                               containerProduct("8002", "MON0002", huge, 12)}));
        QVERIFY(details);
        QCOMPARE(containerRowTexts(*details->productContainer),
                 (QStringList{"8001:9200000000000000000", "8002:9200000000000000000"}));
        // The true sum would be 18.4e18. The label stops at 9223372036854775807, the largest
        // signed 64-bit number, where a plain addition would overflow.
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: 2 - Quantity: 9223372036854775807"));

        details->setEditing(true, false);
        ProductContainerDetailCell* cell = details->cellForRow(1);
        // The quantity goes through the field and its end-editing handler, as when typed. The
        // value is large on purpose, so the stepper must go on from it and not from a smaller
        // limit of its own.
        cell->tfQuantity->setText(QStringLiteral("1500000"));
        cell->textFieldDidEndEditing();
        QCOMPARE(details->productContainer->productContainerDetails.at(1)->quantity, 1500000);
        cell->stQuantity->decrement();
        QCOMPARE(details->productContainer->productContainerDetails.at(1)->quantity, 1499999);
        QCOMPARE(cell->tfQuantity->text(), QStringLiteral("1499999"));
        // The sum is made anew from the rows, not carried on from the limited value:
        // 9200000000000000000 + 1499999 fits again and is shown exactly.
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: 2 - Quantity: 9200000000001499999"));
    }

    // A typed code: a product becomes the top row (or counts its row up by 1), a message
    // keeps the code, "not found" and a code that could not be looked up (the connection named)
    // clear it; an empty field sends nothing.
    void typedCodesAreDecoded_data()
    {
        // "fieldAfter" records whether the code stays in the field. Of these cases only the
        // server's own message keeps it.
        QTest::addColumn<Reply>("decoded");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("fieldAfter");
        // The new row goes above the two that were there, so the latest code is at the top of the
        // list.
        QTest::newRow("a new product is the top row with its quantity")
            << Reply::json(200, decodedProduct("8003", "MON0003", 13)) << "8003" << QStringList{"8003:1", "8001:3", "8002:1"}
            << QString() << "";
        // 8002 goes from 1 to 2 and stays in second place: counting up does not move a row.
        QTest::newRow("a product it holds counts up by one")
            << Reply::json(200, decodedProduct("8002", "MON0002", 12)) << "8002" << QStringList{"8001:3", "8002:2"}
            << QString() << "";
        QTest::newRow("a server message keeps the code")
            << Reply::json(200, R"({"ResultCode":"1","ResultMessage":"Codice non trovato"})") << "X1"
            << QStringList{"8001:3", "8002:1"} << "X1: Codice non trovato" << "X1";
        QTest::newRow("neither product nor message") << Reply::json(200, R"({"ResultCode":"0"})") << "X2"
                                                     << QStringList{"8001:3", "8002:1"} << "X2: Barcode not found!" << "";
        // The faults come from a shared list, and each must end in the same title and text with
        // the field emptied. They must not read as "not found", because the code was not looked
        // up.
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << reply << "X3" << QStringList{"8001:3", "8002:1"}
                                << kNotLookedUpTitle + ": " + kNotLookedUp << "";
    }
    void typedCodesAreDecoded()
    {
        QFETCH(Reply, decoded);
        QFETCH(QString, code);
        QFETCH(QStringList, rows);
        QFETCH(QString, alert);
        QFETCH(QString, fieldAfter);
        auto* details = openFilledBox();
        details->setEditing(true, false);
        // Alerts are cleared after the opening and the decoder's reply is set before the typing,
        // so the last alert belongs to the decode.
        server_.on("POST", kStyleDecoderPath, decoded);
        AlertRecorder::instance().clear();
        typeBarcode(details, code);
        // The whole body is compared: the code as typed and the store, nothing else.
        QCOMPARE(bodyOf(containerRequests(server_, kStyleDecoderPath).last()),
                 (QJsonObject{{"Barcode", code}, {"StoreId", 12}}));
        QCOMPARE(containerRowTexts(*details->productContainer), rows);
        const auto last = AlertRecorder::instance().last();
        QCOMPARE(alert.isEmpty() ? QString() : last.title + QStringLiteral(": ") + last.message, alert);
        QCOMPARE(details->tfBarcode->text(), fieldAfter);
        // Row ids run from the top after every add.
        if (alert.isEmpty()) {
            // Checked where a product was accepted. A new row at the top moves the others down, so
            // for three rows the ids must again read 0, 1, 2.
            for (qsizetype i = 0; i < details->productContainer->productContainerDetails.size(); ++i)
                QCOMPARE(details->productContainer->productContainerDetails.at(i)->rowId, std::optional<qint64>(i));
        }
    }

    // Return in the field is the wedge's line feed: it decodes the field, an empty one too;
    // the check button does nothing with an empty field; no answer clears the code.
    void aLineFeedDecodesTheField()
    {
        auto* details = openFilledBox();
        details->setEditing(true, false);
        // An answer with neither a product nor a message, so a decode that is sent shows up as
        // "Barcode not found!".
        server_.on("POST", kStyleDecoderPath, Reply::json(200, R"({"ResultCode":"0"})"));
        server_.clear();
        // With an empty field the check button and the Return key part ways: this call sends
        // nothing, the key press below sends an empty barcode.
        details->btCheck_Click();
        QVERIFY(settled());
        QVERIFY(containerRequests(server_, kStyleDecoderPath).isEmpty());
        details->tfBarcode->setFocus();
        QTest::keyClick(details->tfBarcode, Qt::Key_Return);
        QVERIFY(settled());
        QCOMPARE(containerRequests(server_, kStyleDecoderPath).size(), 1);
        QCOMPARE(bodyOf(containerRequests(server_, kStyleDecoderPath).first()).value("Barcode").toString(), QString());
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Barcode not found!"));
        server_.on("POST", kStyleDecoderPath, Reply::json(200, decodedProduct("8004", "MON0004", 14)));
        // The alert and the decode lie between the two entries, so the focus is set again before
        // the keys are sent to the field.
        details->tfBarcode->setFocus();
        QTest::keyClicks(details->tfBarcode, QStringLiteral("8004"));
        QTest::keyClick(details->tfBarcode, Qt::Key_Return);
        QVERIFY(settled());
        QCOMPARE(containerRowTexts(*details->productContainer).first(), QStringLiteral("8004:1"));
        QCOMPARE(details->tfBarcode->text(), QString());

        server_.on("POST", kStyleDecoderPath, Reply::closeWithoutAnswer());
        typeBarcode(details, QStringLiteral("8005"));
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QCOMPARE(details->tfBarcode->text(), QString());
    }

    // A wedge scans a second code while the first is decoded, the "please wait" panel blocking
    // input: the second arrives whole, waits for the first's answer, and each becomes its row.
    void aSecondWedgeCodeDuringADecodeArrivesWhole()
    {
        // The test needs the real waiting panel, since it is the blocking of input during a decode
        // that could swallow the second code.
        ActivityView::install();
        // A failed check leaves the function early. The guard takes the overlay down in that case
        // as well, so later tests do not run with it.
        const auto counting = qScopeGuard([] { ProgressOverlay::setCurrent(nullptr); });
        auto* details = openFilledBox();
        details->setEditing(true, false);
        // The reply is built from the code in each request and then held, so each decode answers
        // for its own barcode at a moment the test chooses. Both products get style 20 and still
        // become two rows, so the style alone does not make two codes the same row.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == kStyleDecoderPath; },
                          [](const FakeHttpServer::Request& request) {
                              const QString code = bodyOf(request).value("Barcode").toString();
                              return Reply::json(200, decodedProduct(code, QStringLiteral("MON") + code, 20)).hold();
                          });
        server_.clear();
        // Focus and key handling depend on an active window, so the test waits for that before it
        // types.
        details->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(details->window()));
        details->tfBarcode->setFocus();
        QTest::keyClicks(details->tfBarcode, QStringLiteral("8003"));
        QTest::keyClick(details->tfBarcode, Qt::Key_Return);
        QTRY_COMPARE(server_.heldCount(), 1);
        flushEvents();
        // Makes sure that the second code really is typed while input is blocked; without this the
        // test could pass without covering the case.
        QVERIFY(ActivityView::isIgnoringInput());
        QTest::keyClicks(details->tfBarcode, QStringLiteral("8004"));
        QTest::keyClick(details->tfBarcode, Qt::Key_Return);
        flushEvents();
        // Still one request, and an empty field: the second code was taken in whole but is kept
        // back until the first has its answer.
        QCOMPARE(containerRequests(server_, kStyleDecoderPath).size(), 1);
        QCOMPARE(details->tfBarcode->text(), QString());

        // The first answer lets the waiting code go out. It is held in turn, so its content can be
        // checked before its row is made.
        QVERIFY(server_.releaseHeld());
        QTRY_COMPARE(server_.heldCount(), 1);
        QCOMPARE(bodyOf(containerRequests(server_, kStyleDecoderPath).last()).value("Barcode").toString(),
                 QStringLiteral("8004"));
        QVERIFY(server_.releaseHeld());
        QVERIFY(settled());
        // Each code goes to the top when its answer comes, so the second one, 8004, stands above
        // 8003.
        QCOMPARE(containerRowTexts(*details->productContainer), (QStringList{"8004:1", "8003:1", "8001:3", "8002:1"}));
    }

    // Revealing a row: outside the rows in view it scrolls to it, inside it says so; either
    // way the row is selected.
    void anAddedRowIsRevealed()
    {
        QJsonArray many;
        // Thirty rows are more than the table shows at once. The number is padded to three digits,
        // so the barcodes run from 9001 to 9030, and 9030 is the row with index 29.
        for (int n = 1; n <= 30; ++n)
            many.append(containerProduct(QStringLiteral("9%1").arg(n, 3, 10, QLatin1Char('0')), QStringLiteral("C%1").arg(n), 1, 100 + n));
        auto* details = openBox(containerRows(many));
        details->setEditing(true, false);
        server_.on("POST", kStyleDecoderPath, Reply::json(200, decodedProduct("9030", "C30", 130)));
        // The expected message is announced before the action. Qt Test fails a test whose
        // announced message does not come, so this also proves that the branch that scrolls was
        // taken.
        QTest::ignoreMessage(QtInfoMsg, "Will scroll to 29");
        typeBarcode(details, QStringLiteral("9030"));
        QCOMPARE(details->tableView->currentRow(), 29);
        // The row held 1 and the decoded product adds 1. The row is counted up where it stands, at
        // the far end, and has to be brought into view.
        QCOMPARE(details->productContainer->productContainerDetails.at(29)->quantity, 2);
        const int last = details->tableView->lastVisibleRow();
        // The text is built from the rows in view at this moment, so it holds for any window
        // height and font.
        QTest::ignoreMessage(QtInfoMsg, QStringLiteral("Row 29 already between %1 and %2")
                                            .arg(details->tableView->firstVisibleRow()).arg(last).toUtf8().constData());
        details->revealRow(29);
        // Without a row there is nothing to reveal, and the selection stays where it was.
        details->revealRow(std::nullopt);
        QCOMPARE(details->tableView->currentRow(), 29);
    }

    // Done saves the whole container every time: rows renumbered from the top, no display
    // data, identifiers upper case; a clean reply goes back, a message or no reply stays.
    void doneSavesTheContainer()
    {
        auto* details = openFilledBox();
        details->setEditing(true, false);
        QCOMPARE(details->navigationItem()->leftBarButtonItem()->title(), QStringLiteral("Cancel"));
        // Removing the first row leaves 8002, which had the second place. This is what makes the
        // renumbering visible in the body that is sent.
        details->commitEditingStyle(StockTable::EditingStyle::Delete, 0);
        server_.on("POST", kContainerSavePath, Reply::json(200, R"({"ResultCode":1,"ErrorMessage":"Quantità non valida"})"));
        // Leaving editing is what Done does, and it starts the save. The refusal must bring the
        // screen back into editing, or the rows could not be sent again.
        details->setEditing(false, false);
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Quantità non valida"));
        QCOMPARE(host_->top(), details);
        // Back in editing with the rows, for another Done.
        QVERIFY(details->isEditing());

        server_.on("POST", kContainerSavePath, Reply::json(200, R"({"ResultCode":0})"));
        details->setEditing(false, false);
        QVERIFY(settled());
        QCOMPARE(host_->top(), host_->root());
        const auto saves = containerRequests(server_, kContainerSavePath);
        QCOMPARE(saves.size(), 2);
        const QJsonObject sent = bodyOf(saves.last());
        QCOMPARE(sent.value("ProductContainerId").toString(), kBoxId);
        QCOMPARE(sent.value("ProductContainerName").toString(), QStringLiteral("Vetrina"));
        QCOMPARE(sent.value("StoreId").toInteger(), 12);
        // The container was made without a type, and the body carries -1 for it.
        QCOMPARE(sent.value("ProductContainerTypeId").toInteger(), -1);
        const QJsonArray rows = sent.value("Details").toArray();
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        // QJsonObject returns its keys sorted, so the expected names are in alphabetical order.
        // Barcode, code, name and price are missing because they serve the display only.
        QCOMPARE(QStringList(row.keys()), (QStringList{"ProductContainerId", "ProductContainerRowId", "Quantity", "RowId", "StyleId"}));
        QCOMPARE(row.value("ProductContainerId").toString(), kBoxId);
        // The row's id is not known beforehand, so it is compared with its own upper-case form.
        QCOMPARE(row.value("ProductContainerRowId").toString(), row.value("ProductContainerRowId").toString().toUpper());
        // The row was second when loaded and is now the only one, so its number must be 0, while
        // style 12 shows that it is still the product 8002.
        QCOMPARE(row.value("RowId").toInteger(), 0);
        QCOMPARE(row.value("StyleId").toInteger(), 12);
        QCOMPARE(row.value("Quantity").toInteger(), 1);
    }

    // A save that is not carried out keeps the screen with its counted rows, back in editing,
    // and tells why: the reply's reason under any name, or no connection. Done again looks the
    // container up first (the answer may have been lost), then saves it and leaves.
    void aSaveNotDoneKeepsTheScreenAndItsRows_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("told");
        QTest::newRow("refused by status, its reason under Message")
            << Reply::json(400, R"({"Message":"Riga non valida","ResultCode":1})") << "Brevan: Riga non valida";
        QTest::newRow("refused by its result code") << Reply::json(200, R"({"ResultCode":2,"ResultMessage":"Bloccato"})")
                                                    << "Brevan: Bloccato";
        // A status 500 and a closed connection tell the user the same thing, as neither says
        // whether the container was saved.
        QTest::newRow("a server error is no answer")
            << Reply::withStatus(500, "boom", "text/plain") << "No network connection!: Check your internet settings and try again";
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << "No network connection!: Check your internet settings and try again";
    }
    void aSaveNotDoneKeepsTheScreenAndItsRows()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, told);
        auto* details = openFilledBox();
        details->setEditing(true, false);
        // Raises 8002 from 1 to 2. This change exists only on the device, so it shows whether the
        // rows survive the failed save and reach the server with the second one.
        details->cellForRow(1)->stQuantity->increment();
        server_.on("POST", kContainerSavePath, reply);
        details->setEditing(false, false);
        QVERIFY(settled());
        const auto shown = AlertRecorder::instance().last();
        QCOMPARE(shown.title + QStringLiteral(": ") + shown.message, told);
        QCOMPARE(host_->top(), details);
        QVERIFY(details->isEditing());
        QVERIFY(details->tfBarcode->isEnabled());
        QVERIFY(details->editButtonItem()->isEnabled());
        QCOMPARE(containerRowTexts(*details->productContainer), (QStringList{"8001:3", "8002:2"}));

        // Forgets the failed attempt, so the requests below belong to the second Done.
        server_.clear();
        server_.on("POST", kContainerSavePath, Reply::json(200, R"({"ResultCode":0})"));
        details->setEditing(false, false);
        QVERIFY(settled());
        QCOMPARE(host_->top(), host_->root());
        // The list is asked once more before the save, which tells the screen whether the first
        // attempt arrived after all. Here it is the only OData request.
        QCOMPARE(odataTargets(server_), QStringList{"ProductContainers?$filter=StoreId eq 12&$orderby=CreateTime desc"});
        const auto saves = containerRequests(server_, kContainerSavePath);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(bodyOf(saves.first()).value("Details").toArray().at(1).toObject().value("Quantity").toInteger(), 2);
    }

    // A second Done while the save is out adds nothing, and Edit is not offered until the
    // answer came.
    void aSecondDoneWhileTheSaveIsOutAddsNothing()
    {
        auto* details = openFilledBox();
        details->setEditing(true, false);
        // The held reply keeps the save open for as long as the test needs to try a second Done.
        server_.on("POST", kContainerSavePath, Reply::json(200, R"({"ResultCode":0})").hold());
        details->setEditing(false, false);
        QTRY_COMPARE(server_.heldCount(), 1);
        QVERIFY(!details->editButtonItem()->isEnabled());
        details->setEditing(false, false);
        // A wrongly sent second save would need a moment to reach the server, so the count is
        // taken after a short wait. It is taken again at the end, in case one was merely put off
        // until the answer.
        QTest::qWait(50);
        QCOMPARE(containerRequests(server_, kContainerSavePath).size(), 1);
        QVERIFY(server_.releaseHeld());
        QVERIFY(settled());
        QCOMPARE(host_->top(), host_->root());
        QCOMPARE(containerRequests(server_, kContainerSavePath).size(), 1);
    }

    // Cancel while editing asks first; "No" stays, "Yes" leaves without saving. The rows
    // counted on the device stay when the screen comes back from another one.
    void cancelAsksAndComingBackKeepsTheRows()
    {
        auto* details = openFilledBox();
        details->setEditing(true, false);
        // One step changes several things, all checked below: the quantity in the record, the
        // selected row, the text of the field, and the label, whose sum goes from 4 to 5.
        details->cellForRow(1)->stQuantity->increment();
        QCOMPARE(details->productContainer->productContainerDetails.at(1)->quantity, 2);
        QCOMPARE(details->tableView->currentRow(), 1);
        QCOMPARE(details->cellForRow(1)->tfQuantity->text(), QStringLiteral("2"));
        QCOMPARE(details->lfDetailsCount->text(), QStringLiteral("Rows: 2 - Quantity: 5"));

        server_.clear();
        push(host_->navigation(), new StandInScreen);
        pop(host_->navigation());
        QVERIFY(settled());
        // The rows are loaded on opening and not on coming back; another load would overwrite the
        // 2 counted here with the server's 1.
        QVERIFY(containerRequests(server_, kContainerRowsPath).isEmpty());
        QCOMPARE(containerRowTexts(*details->productContainer), (QStringList{"8001:3", "8002:2"}));

        details->backButtonPressed();
        const auto question = AlertRecorder::instance().last();
        QCOMPARE(question.title, QStringLiteral("Brevan"));
        QCOMPARE(question.message, QStringLiteral("Are you sure you want to cancel? All changes will be lost!"));
        QCOMPARE(question.actionTitles, (QStringList{"Yes", "No"}));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("No")));
        QCOMPARE(host_->top(), details);
        // The question is asked again after "No". "Yes" then leaves, and the last check shows that
        // no save was sent on the way out.
        details->backButtonPressed();
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Yes")));
        QVERIFY(settled());
        QCOMPARE(host_->top(), host_->root());
        QVERIFY(containerRequests(server_, kContainerSavePath).isEmpty());
    }

    // Holding the scanner button shows the scanner over the screen; a scanned code adds its
    // row; the release closes whatever shows, the scanner or an alert.
    void theScannerShowsWhileTheButtonIsHeld()
    {
        auto* details = openFilledBox();
        details->setEditing(true, false);
        LongPressGestureRecognizer* press = details->scannerPress();
        // The press has to last 0.2 seconds before the scanner comes up, which is why the next
        // lines wait for it and do not look at once.
        QCOMPARE(press->minimumPressDuration(), 0.2);
        QTest::ignoreMessage(QtInfoMsg, "begin touching button");
        press->touchBegan(QPointF(5, 5), 0);
        QTRY_VERIFY(qobject_cast<NavigationController*>(details->presentedViewController()));
        auto* shown = qobject_cast<NavigationController*>(details->presentedViewController());
        auto* scanner = qobject_cast<ScannerViewController*>(shown->topViewController());
        QVERIFY(scanner);
        // The details screen must be the scanner's delegate, as that is how a scanned code gets to
        // codeScanned.
        QCOMPARE(scanner->delegateObject(), static_cast<QObject*>(details));
        QVERIFY(!scanner->isSlideButtonVisible);
        // The scanner is presented over the details and not pushed onto the stack, so the details
        // screen is still the top one and can go on working.
        QCOMPARE(host_->top(), details);

        server_.on("POST", kStyleDecoderPath, Reply::json(200, decodedProduct("8002", "MON0002", 12)));
        // The code is handed over directly while the button is still held. It takes the same
        // decode as a typed one, so 8002 goes from 1 to 2, and the scanner closes.
        details->codeScanned(QStringLiteral("8002"), [] {});
        QVERIFY(settled());
        QVERIFY(!details->presentedViewController());
        QCOMPARE(containerRowTexts(*details->productContainer), (QStringList{"8001:3", "8002:2"}));

        // A code not found shows its alert; the release closes it.
        server_.on("POST", kStyleDecoderPath, Reply::json(200, R"({"ResultCode":"0"})"));
        details->codeScanned(QStringLiteral("X9"), [] {});
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("X9"));
        QVERIFY(AlertRecorder::instance().openAlert());
        QTest::ignoreMessage(QtInfoMsg, "end touching button");
        // By now the scanner is gone and an alert is open instead. The release must close that one
        // and leave the details screen in place.
        press->touchEnded(QPointF(5, 5), 400);
        QVERIFY(!AlertRecorder::instance().openAlert());
        QCOMPARE(host_->top(), details);
    }

    // How the list and a container being filled look, with the scanner held over it.
    void lookOfTheContainerScreens_data() { addLanguageRows(); }
    void lookOfTheContainerScreens()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // A fixed time keeps the pictures the same from run to run. It lies two and a half hours
        // after the creation of "Vetrina", which is why its relative date is expected to contain a
        // 2.
        Clock::setSource([] { return QDateTime(QDate(2026, 1, 10), QTime(11, 30)); });
        auto* list = host_->open<ProductContainersViewController>(QStringLiteral("productContainersViewController"));
        QVERIFY(settled());
        QWidget* window = host_->navigation()->window();
        const QImage listed = grabToImage(window, QStringLiteral("stock-containers-") + language);
        auto* status = list->tableView->cellAt<ProductContainerCell>(0)->lfFileStatus;
        QCOMPARE(status->text(), language == QLatin1String("it") ? QStringLiteral("Esportato") : QStringLiteral("Exported"));
        // Letters are painted with softened edges, so the test counts pixels near the green within
        // 40 and asks for more than ten, not for an exact colour.
        QVERIFY(countNear(listed, areaIn(listed, window, status), stocklooks::kGreen, 40) > 10);
        QVERIFY(list->tableView->cellAt<ProductContainerCell>(0)->lfDate->text().contains(QLatin1Char('2')));

        QJsonArray rows;
        // Four rows with quantities 1 to 4 give the pictures some varied content.
        for (int n = 1; n <= 4; ++n)
            rows.append(containerProduct(QStringLiteral("800000000%1").arg(n), QStringLiteral("MON000%1").arg(n), n, 10 + n));
        auto* details = openBox(containerRows(rows));
        details->setEditing(true, false);
        // Starts the long press as a finger would. The picture is taken once the scanner is
        // presented, with the button still held.
        details->scannerPress()->touchBegan(QPointF(5, 5), 0);
        QTRY_VERIFY(details->presentedViewController());
        const QImage scanning = grabToImage(window, QStringLiteral("stock-container-scanning-") + language);
        // The screen shows through the half-transparent scanner: its rows' bold barcodes are there.
        const QRect underSheet = areaIn(scanning, window, details->cellForRow(0)->tfQuantity);
        // Under a solid sheet this area would be nearly one colour. More than three colours mean
        // that the text of the quantity field can be seen through it.
        QVERIFY(colourCount(scanning, underSheet) > 3);
        // Closes the scanner again, so the last picture shows the filled container without the
        // sheet.
        details->scannerPress()->touchEnded(QPointF(5, 5), 500);
        QVERIFY(!details->presentedViewController());
        const QImage filled = grabToImage(window, QStringLiteral("stock-container-filled-") + language);
        QVERIFY(countNear(filled, areaIn(filled, window, details->btCheck), QColor(31, 143, 255), 40) > 10);
        // Rows must stay high enough to be hit with a finger, at least 44 units.
        QVERIFY(details->cellForRow(0)->minimumHeight() >= 44);
        // Clock and language are shared by the process, so both are put back before the next test.
        Clock::setSource(nullptr);
        Localization::setLanguage(QStringLiteral("en"));
    }
};

// As the class has Q_OBJECT and lives in a .cpp file, the moc output has to be included after it
// in this same file.
BREVAN_TEST(ProductContainerScreensTests)
#include "ProductContainerScreensTests.moc"
