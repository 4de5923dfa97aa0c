/*
 * Checks the whole work order: its own fields, the nested customer, rows, actions, payments and
 * sale, the values it takes when keys are missing, how deep a copy goes, and the text of each sale
 * state. The tests share one JSON order: orderJson holds the order's own fields and withNested()
 * adds the nested parts, so the same text serves as input and as the expected output once the
 * nested keys are removed. Only the test of missing keys replaces the clock, and cleanup releases
 * it.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "records/WorkOrder.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// The order's own values: every field that travels, in its wire form.
const char* orderJson = R"({
    "OrderId": "0A000000-0000-4000-8000-000000000001",
    "OrderNumber": 512,
    "Name": "Occhiali Neri",
    "ExternalCode": "EXT-9",
    "Barcode": "2000000005128",
    "CreateContactId": "0C000000-0000-4000-8000-000000000001",
    "CreateStoreId": 3,
    "CreateCompanyId": 1,
    "AlternativeAddressId": 4,
    "DestinationStoreId": 5,
    "DeliveryStoreId": 6,
    "CreateTime": "2024-04-01T09:30:00",
    "CreateUserId": "AB000000-0000-0000-0000-000000000001",
    "OrderTypeId": 2,
    "PaymentTypeId": 7,
    "CertifyTime": "2024-04-02T10:00:00",
    "Notes": "urgente",
    "SupplierCompanyId": 8,
    "IsInvoiceMandatory": false,
    "PrintInvoice": true,
    "VoucherValue": "20.0",
    "NetValueVatIncluded": "230.5",
    "LastActionIndex": 2,
    "TotalGrossValueVatExcluded": 204.92,
    "TrackingNumber": "TRK1",
    "GrossValueVatIncluded": "250.0",
    "DiscountValue": "19.5",
    "AdvanceRequiredValue": "50.0",
    "AdvancePayedValue": "60.0",
    "CurrencyId": "EUR",
    "SaleState": 2,
    "ModifyTime": "2024-04-03T11:00:00",
    "TransferTime": "2024-04-03T11:05:00",
    "ReceivedTime": "2024-04-03T11:10:00",
    "ReceivedState": 1,
    "VatId": 1,
    "AllowSendToHealthInsurance": true,
    "PosAllowModifyContact": false,
    "PosAllowAddProducts": true,
    "PosAllowChangePrices": false,
    "PosAllowApplyPromotions": true,
    "VoucherCode": "V-1",
    "VoucherUnlockCode": "1234"
})";

// Builds the full order as it is received. The literal is parsed again at each call and returned
// by value, so a test may change its object without affecting another.
QJsonObject withNested()
{
    QJsonObject json = object(orderJson);
    json.insert(QStringLiteral("Contacts"), object(R"({"ContactId": "0C000000-0000-4000-8000-000000000001",
                                                      "FirstName": "Anna", "LastName": "Neri"})"));
    // The first row carries a discount; the second has none and names the first as its parent. A
    // malformed literal would give an empty array here, which the size checks in the tests would
    // then report.
    json.insert(QStringLiteral("OrderDetails"), QJsonDocument::fromJson(R"([
        {"OrderDetailId": "0D000000-0000-4000-8000-000000000001", "RowType": "GL", "OrderDetailRowNumber": 1,
         "OrderDetailDiscounts": [{"DiscountType": "PR", "DiscountValue": "10.0"}]},
        {"OrderDetailId": "0D000000-0000-4000-8000-000000000002", "RowType": "FRM", "OrderDetailRowNumber": 2,
         "ParentOrderDetailId": "0D000000-0000-4000-8000-000000000001"}])").array());
    json.insert(QStringLiteral("OrderActions"), QJsonDocument::fromJson(R"([
        {"ActionType": "RA1", "ActionState": 1, "VoucherValue": "60.0"}])").array());
    json.insert(QStringLiteral("Payments"), QJsonDocument::fromJson(R"([{"paymentTypeId": 1}])").array());
    json.insert(QStringLiteral("OrderSale"), object(R"({"ActionType": "RVS", "StoreId": 3})"));
    // A well-formed date that the order is expected to ignore, both when reading and when writing.
    json.insert(QStringLiteral("DeliveryDate"), QStringLiteral("2024-04-10T00:00:00"));
    return json;
}
}

class WorkOrderTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failed check returns from its test at once, so the clock is released here and not at the
    // end of the test that sets it.
    void cleanup() { Clock::setSource(nullptr); }

    void anOrderTravelsBothWays()
    {
        const auto order = decodeRecord<WorkOrder>(withNested());
        QCOMPARE(order->OrderNumber, 512);
        QCOMPARE(order->CreateTime, QDateTime(QDate(2024, 4, 1), QTime(9, 30)));
        // This amount travels as a JSON number, while amounts such as NetValueVatIncluded travel
        // as text.
        QCOMPARE(order->TotalGrossValueVatExcluded, 204.92);
        QCOMPARE(order->contact->FirstName, QStringLiteral("Anna"));
        QCOMPARE(order->OrderDetail.size(), 2);
        // Rows keep the order of the array: "GL" first, then "FRM".
        QCOMPARE(order->OrderDetail.at(1)->RowType, QStringLiteral("FRM"));
        QCOMPARE(order->OrderDetail.at(0)->discounts->at(0)->DiscountValue, 10.0);
        QCOMPARE(order->OrderAction.at(0)->ActionType, QStringLiteral("RA1"));
        QCOMPARE(order->payments.size(), 1);
        QCOMPARE(order->workOrderSale->ActionType, QStringLiteral("RVS"));
        QVERIFY(!order->DeliveryDate.has_value()); // bound without a date transform

        const QJsonObject written = toJSONObject(*order);
        // The amount text is written back as the rounded number it was read as, the plain
        // number as a JSON number.
        QCOMPARE(written.value(QLatin1String("NetValueVatIncluded")), QJsonValue(QStringLiteral("230.5")));
        QCOMPARE(written.value(QLatin1String("TotalGrossValueVatExcluded")), QJsonValue(204.92));
        QCOMPARE(written.value(QLatin1String("OrderDetails")).toArray().size(), 2);
        QCOMPARE(written.value(QLatin1String("OrderActions")).toArray().size(), 1);
        QCOMPARE(written.value(QLatin1String("OrderSale")).toObject().value(QLatin1String("ActionType")),
                 QJsonValue(QStringLiteral("RVS")));
        QVERIFY(written.value(QLatin1String("Contacts")).isObject());
        QVERIFY(!written.contains(QLatin1String("DeliveryDate")));

        // Exactly the order's own keys besides the nested ones: the device-only fields
        // (isRecalculated, totalPayed, change, voucherInfo, isVoucherCumulative) stay home.
        QJsonObject own = written;
        // The nested parts were checked above by size or by one value. What is left is compared as
        // a whole, so a new field that gets written must also be added to orderJson.
        for (const char* key : {"Contacts", "OrderDetails", "OrderActions", "Payments", "OrderSale"})
            own.remove(QLatin1String(key));
        QCOMPARE(own, object(orderJson));
    }

    void anOrderReadWithoutKeysKeepsItsNewValues()
    {
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
        // Set before decoding, because the order takes its default CreateTime while it is being
        // made. The time is captured by value: the source stays installed until cleanup, after
        // this function's locals are gone.
        Clock::setSource([now] { return now; });
        const auto order = decodeRecord<WorkOrder>(object(R"({"Contacts": null, "OrderSale": null,
                                                               "CreateTime": "yesterday", "CertifyTime": "bad"})"));
        // The order gets an id of its own that parses as a UUID, not an empty text.
        QVERIFY(UuidTransform::parse(order->OrderId));
        QCOMPARE(order->OrderNumber, 1);
        // An unreadable date counts as a missing one. CreateTime falls back to the clock, while
        // the optional CertifyTime, given as "bad", is left unset.
        QCOMPARE(order->CreateTime, now);
        QVERIFY(!order->CertifyTime.has_value());
        // An explicit null does not remove the customer or the sale; both pointers stay usable.
        QVERIFY(order->contact);
        QVERIFY(order->workOrderSale);
        QVERIFY(order->OrderDetail.isEmpty() && order->OrderAction.isEmpty() && order->payments.isEmpty());

        // Something other than an object is no customer either.
        const auto odd = decodeRecord<WorkOrder>(object(R"({"Contacts": "Anna", "OrderSale": 3})"));
        QVERIFY(odd->contact && odd->workOrderSale);
    }

    void aCopyCopiesRowsAndSharesCustomerSaleAndVoucher()
    {
        auto source = decodeRecord<WorkOrder>(withNested());
        // These three values never travel, so they are set by hand and need their own checks:
        // comparing the JSON of both orders cannot show whether the copy has them.
        source->voucherInfo = std::make_shared<VoucherInfo>();
        source->isVoucherCumulative = true;
        source->totalPayed = 40;

        const auto copy = source->copy();
        QCOMPARE(copy->OrderId, source->OrderId);
        QCOMPARE(copy->OrderNumber, source->OrderNumber);
        QCOMPARE(copy->CreateTime, source->CreateTime);
        QCOMPARE(copy->totalPayed, 40.0);
        QCOMPARE(copy->isVoucherCumulative, true);
        QCOMPARE(toJSONObject(*copy), toJSONObject(*source));
        // Comparing shared pointers compares addresses, so these checks pass only if both orders
        // hold the very same object.
        QCOMPARE(copy->contact, source->contact);
        QCOMPARE(copy->workOrderSale, source->workOrderSale);
        QCOMPARE(copy->voucherInfo, source->voucherInfo);
        // The action itself is shared although the list is not: clearing the copy's list below
        // leaves the source with its one action.
        QCOMPARE(copy->OrderAction.at(0), source->OrderAction.at(0));
        QCOMPARE(copy->payments.at(0), source->payments.at(0));

        // Rows are the copy's own; the lists of actions and payments too.
        QVERIFY(copy->OrderDetail.at(0) != source->OrderDetail.at(0));
        copy->OrderDetail.at(0)->NetRowValueVatIncluded = 1;
        // The discounts inside a row are copied as well: the copy gets 2.0 and the source keeps
        // 10.0.
        copy->OrderDetail.at(0)->discounts->at(0)->DiscountValue = 2.0;
        copy->OrderAction.clear();
        copy->Notes = QStringLiteral("changed");
        QCOMPARE(source->OrderDetail.at(0)->NetRowValueVatIncluded, 0.0);
        QCOMPARE(source->OrderDetail.at(0)->discounts->at(0)->DiscountValue, 10.0);
        QCOMPARE(source->OrderAction.size(), 1);
        QCOMPARE(source->Notes, QStringLiteral("urgente"));

        // The reverse of the rows: the customer is shared, so a name changed through the copy
        // changes in the source too. Code that edits a copy's customer must expect this.
        copy->contact->FirstName = QStringLiteral("Anna Maria");
        QCOMPARE(source->contact->FirstName, QStringLiteral("Anna Maria"));
    }

    void saleStateTexts_data()
    {
        QTest::addColumn<qint64>("state");
        QTest::addColumn<QString>("text");
        // The cast is needed: Qt Test requires the value's type to be the column's type, and a
        // plain 0 is an int.
        QTest::newRow("0") << qint64(0) << "Quotation";
        QTest::newRow("1") << qint64(1) << "Not confirmed";
        QTest::newRow("2") << qint64(2) << "Preparing";
        QTest::newRow("3") << qint64(3) << "Partially ready";
        QTest::newRow("4") << qint64(4) << "Ready";
        QTest::newRow("5") << qint64(5) << "Closed";
        QTest::newRow("6") << qint64(6) << "Canceled";
        // 7 lies just above the last known state and -1 just below the first; both give an empty
        // text.
        QTest::newRow("7") << qint64(7) << "";
        QTest::newRow("-1") << qint64(-1) << "";
    }
    void saleStateTexts()
    {
        QFETCH(qint64, state);
        QFETCH(QString, text);
        WorkOrder order;
        order.SaleState = state;
        QCOMPARE(order.saleStateText(), text);
    }
};

BREVAN_TEST(WorkOrderTests)
#include "WorkOrderTests.moc"
