/*
 * Checks product containers and goods-entrance rows: which fields travel as JSON, how a scanned
 * product finds or creates a row, and how a row's state moves. Records are decoded from JSON or
 * built directly, changed in memory, and then compared with what the encoders yield. Stored
 * settings are the state shared between tests, so they are emptied before each one. A test that
 * needs a store number writes it before constructing the record, because the record takes its
 * store at construction.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/ContainerRecords.h"
#include "records/DeviceSettings.h"
#include "records/ProductRecords.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace records_testing;

namespace {
// Style id, name and code are fixed so that a test can check them on the row made from the
// product. Passing std::nullopt gives a product with no barcode at all, which differs from one
// whose barcode is an empty text.
std::shared_ptr<WSBarcodeInfo> product(std::optional<QString> barcode, qint64 quantity)
{
    auto info = std::make_shared<WSBarcodeInfo>();
    info->Barcode = std::move(barcode);
    info->productContainerQuantity = quantity;
    info->StyleId = 77;
    info->Name = QStringLiteral("Occhiale");
    info->Code = QStringLiteral("OC1");
    return info;
}

// Only the barcode and the quantity are set, because they are what the scan tests match on and
// count; the other fields keep the record's defaults.
std::shared_ptr<ProductContainerDetails> rowWithBarcode(const QString& barcode, qint64 quantity)
{
    auto row = std::make_shared<ProductContainerDetails>();
    row->barcode = barcode;
    row->quantity = quantity;
    return row;
}
}

// The macro specializes a Qt template, so it stands at global scope and ahead of the first
// addColumn and QFETCH that use RowState.
Q_DECLARE_METATYPE(RowState)

class ContainerRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Without it a store number
    // written by one test, such as "tre", would still be there for the next.
    void init()
    {
        UserDefaults::standard().removeAll();
    }

    void containerTravelsWithItsRowsButNotTheirDisplayData()
    {
        // Identifiers are in upper case and times have no fraction of a second, the forms the
        // encoder writes, so the whole object can be compared after the round trip.
        const QJsonObject json = object(R"({"ProductContainerId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
            "ProductContainerName": "Scatola 1", "StoreId": 3, "ProductContainerTypeId": 2,
            "CreateTime": "2026-03-02T18:00:00", "Notes": "n", "DeliveryStoreId": 4, "CauseId": 5,
            "TransferTime": "2026-03-03T09:00:00", "EntranceGoodsId": "11111111-2222-3333-4444-555555555555",
            "Details": [{"ProductContainerId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "StyleId": 77,
                "Quantity": 3, "StoreOrderDetailId": "66666666-7777-8888-9999-AAAAAAAAAAAA",
                "ProductContainerRowId": "BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF", "SeasonId": 1, "RowId": 2}]})");
        auto container = decodeRecord<ProductContainer>(json);
        // Barcode and name are filled in after decoding, as display data. Comparing the whole
        // object then fails if either one adds a key to the encoded row.
        container->productContainerDetails.at(0)->barcode = QStringLiteral("800123");
        container->productContainerDetails.at(0)->productName = QStringLiteral("Occhiale");
        QCOMPARE(toJSONObject(*container), json);
    }

    void newContainerSendsOnlyItsSetFields()
    {
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("3"));
        ProductContainer container;
        const QJsonObject body = toJSONObject(container);
        // QJsonObject returns its keys sorted, hence the alphabetical list. Unset fields such as
        // "Notes" or "CauseId" are left out altogether, not sent as null.
        QCOMPARE(body.keys(), QStringList({"CreateTime", "Details", "ProductContainerId", "ProductContainerName",
                                           "ProductContainerTypeId", "StoreId"}));
        // A container whose type has not been chosen sends -1, not a missing key.
        QCOMPARE(body.value(QLatin1String("ProductContainerTypeId")).toInteger(), -1);
        QCOMPARE(body.value(QLatin1String("StoreId")).toInteger(), 3);
        // The list of rows is sent even when empty, unlike the unset single values.
        QCOMPARE(body.value(QLatin1String("Details")).toArray(), QJsonArray());

        // Text that is not a number leaves the store unset instead of turning it into 0.
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("tre"));
        QVERIFY(!ProductContainer().storeId);
    }

    void scanningAProductAlreadyInTheContainerCountsItsRowUpByOne()
    {
        ProductContainer container;
        container.productContainerDetails = {rowWithBarcode(QStringLiteral("800123"), 3)};
        // The product's own quantity, 5, plays no part when a row matches: the row goes from 3 to
        // 4, not to 8.
        auto row = container.detailForProduct(*product(QStringLiteral("800123"), 5));
        // This compares pointers: the caller gets the container's own row, so the new count is
        // already in the container.
        QVERIFY(row == container.productContainerDetails.at(0));
        QCOMPARE(row->quantity, 4);
        QVERIFY(row->alreadyExist);
        QCOMPARE(container.productContainerDetails.size(), 1);

        // A row at the 64-bit limit stays there: never wrapped into the negative.
        container.productContainerDetails = {rowWithBarcode(QStringLiteral("800123"), std::numeric_limits<qint64>::max())};
        QCOMPARE(container.detailForProduct(*product(QStringLiteral("800123"), 5))->quantity, std::numeric_limits<qint64>::max());

        // No barcode matches a row with an empty one.
        container.productContainerDetails = {rowWithBarcode(QString(), 1)};
        QVERIFY(container.detailForProduct(*product(std::nullopt, 1))->alreadyExist);
    }

    void newProductsGiveNewRowsWithTheirOwnQuantity()
    {
        ProductContainer container;
        // Both products have the same barcode, yet they are not merged: the container holds no row
        // to match, and the row made for the first is not added before the second is looked up.
        const auto rows = container.detailsForProducts({product(QStringLiteral("800123"), 2),
                                                        product(QStringLiteral("800123"), 5)});
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.at(0) != rows.at(1));
        QCOMPARE(rows.at(0)->quantity, 2);
        QCOMPARE(rows.at(1)->quantity, 5);
        // A new row is tied to the container that made it, although it is not in that container's
        // list yet.
        QCOMPARE(rows.at(1)->productContainerId, container.productContainerId);
        QCOMPARE(rows.at(1)->styleId, 77);
        QCOMPARE(rows.at(1)->productCode, QStringLiteral("OC1"));
        QVERIFY(!rows.at(1)->alreadyExist);
        // Making rows leaves the container unchanged. A caller that wants to keep them has to
        // append them itself.
        QVERIFY(container.productContainerDetails.isEmpty());
    }

    void rowStateFollowsTheUsersActions_data()
    {
        QTest::addColumn<RowState>("from");
        QTest::addColumn<QString>("action");
        QTest::addColumn<RowState>("to");
        // An Unchanged row can go either way, and a Modified one can still become Deleted. The
        // later rows of the table cover states that ignore an action.
        QTest::newRow("unchanged modified") << RowState::Unchanged << "modify" << RowState::Modified;
        QTest::newRow("unchanged deleted") << RowState::Unchanged << "delete" << RowState::Deleted;
        QTest::newRow("modified deleted") << RowState::Modified << "delete" << RowState::Deleted;
        QTest::newRow("deleted stays") << RowState::Deleted << "modify" << RowState::Deleted;
        QTest::newRow("inserted stays") << RowState::Inserted << "modify" << RowState::Inserted;
        // Deleting a row that is still Inserted gives Detached, not Deleted, so the two kinds of
        // removed row stay distinguishable.
        QTest::newRow("inserted detached") << RowState::Inserted << "delete" << RowState::Detached;
        QTest::newRow("detached stays") << RowState::Detached << "delete" << RowState::Detached;
        // Action words are matched exactly, including case: "Delete" is not "delete" and leaves
        // the state alone.
        QTest::newRow("other word") << RowState::Unchanged << "Delete" << RowState::Unchanged;
    }
    void rowStateFollowsTheUsersActions()
    {
        QFETCH(RowState, from);
        QFETCH(QString, action);
        QFETCH(RowState, to);
        EntranceGoodsDetails row;
        row.rowState = from;
        row.changeRowState(action);
        QCOMPARE(row.rowState, to);
    }

    void goodsEntranceDocumentsAndRows()
    {
        const QJsonObject rowJson = object(R"({"EntranceGoodsId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
            "EntranceGoodsDetailId": "11111111-2222-3333-4444-555555555555", "ProductId": "P1",
            "ProductCode": "OC1", "ProductName": "Occhiale", "ProductSalePrice": "120.0",
            "ProductSaleDiscount": "0.0", "ProductDocumentQuantity": 3, "ProductRevealedQuantity": 2})");
        auto reply = decodeRecord<EntranceGoodsAndDetailsResponse>(QJsonObject{
            {QStringLiteral("EntranceGoodsAndDetails"),
             QJsonObject{{QStringLiteral("DocumentNumber"), QStringLiteral("DDT 12")},
                         {QStringLiteral("EntranceGoodsDetails"), QJsonArray{rowJson}}}}});
        // A decoded document starts as Unchanged, while one made with init() starts as Inserted,
        // as checked at the end.
        QCOMPARE(reply->entranceGoods->rowState, RowState::Unchanged);
        // The row is shared with the document, so the state change below acts on the very row that
        // is encoded afterwards.
        auto row = reply->entranceGoods->entranceGoodsOrderDetails.at(0);
        row->changeRowState(QStringLiteral("modify"));
        // The posted rows carry their nine keys, whatever their state.
        const QJsonDocument posted = QJsonDocument::fromJson(encodeJSONBody(reply->entranceGoods->entranceGoodsOrderDetails));
        // Comparing parsed objects ignores key order and spacing. An extra key for the Modified
        // state would make the comparison fail.
        QCOMPARE(posted.array().at(0).toObject(), rowJson);

        QCOMPARE(EntranceGoods::init()->rowState, RowState::Inserted);
    }
};

BREVAN_TEST(ContainerRecordsTests)
#include "ContainerRecordsTests.moc"
