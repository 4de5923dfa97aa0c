/*
 * Checks discounts and the flat rows used for work-order views: which values a record makes up
 * when keys are missing or unreadable, which it writes back, and how discount type codes map to
 * their enum. The records are decoded from short JSON with most keys left out, so the defaults
 * themselves are under test. The clock is replaced only where a default time is compared, and
 * cleanup releases it.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "records/WorkOrderViews.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class WorkOrderViewsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::setSource(nullptr); }

    void aDiscountReadWithoutIdsGetsFreshOnes()
    {
        // The malformed OrderDetailId is treated like the missing OrderDiscountId: a fresh id
        // replaces it. The amount "5.006" is rounded to 5.01.
        const auto first = decodeRecord<WorkOrderDetailDiscounts>(object(R"({"DiscountType": "MA", "DiscountValue": "5.006",
                                                                             "OrderDetailId": "not-a-guid"})"));
        const auto second = decodeRecord<WorkOrderDetailDiscounts>(object(R"({"DiscountType": "MA"})"));
        QCOMPARE(first->DiscountType, QStringLiteral("MA"));
        QCOMPARE(first->DiscountValue, 5.01);
        QVERIFY(!first->OrderDiscountId.isNull() && !first->OrderDetailId.isNull());
        // Two discounts read the same way differ, so the default id is made for each record and is
        // not a constant.
        QVERIFY(first->OrderDiscountId != second->OrderDiscountId);
        QCOMPARE(workOrderDiscountTypeFromCode(first->DiscountType), WorkOrderDiscountType::MA);

        const QJsonObject written = toJSONObject(*first);
        QCOMPARE(written.value(QLatin1String("OrderDiscountId")).toString(), UuidTransform::text(first->OrderDiscountId));
        QCOMPARE(written.value(QLatin1String("DiscountValue")).toString(), QStringLiteral("5.01"));

        const auto copy = first->copy();
        QVERIFY(copy != first);
        // The copy is another object but keeps the ids; fresh ones would make the two outputs
        // differ.
        QCOMPARE(toJSONObject(*copy), written);
    }

    void discountTypeCodesKeepTheirOrder()
    {
        // The position in this list is the enum's value: "PR" is 0, "MA" is 2, "VC" is 8. A type
        // inserted in the middle shifts those after it and fails here.
        const QStringList codes{"PR", "PC", "MA", "MC", "KT", "FP", "FK", "KC", "VC"};
        for (int i = 0; i < codes.size(); ++i) {
            QCOMPARE(workOrderDiscountTypeCode(WorkOrderDiscountType(i)), codes[i]);
            QCOMPARE(workOrderDiscountTypeFromCode(codes[i]), WorkOrderDiscountType(i));
        }
        // Codes match by exact case; one that matches nothing gives no type.
        QVERIFY(!workOrderDiscountTypeFromCode(QStringLiteral("pr")));
    }

    void viewRowsKeepTheirNewValuesForMissingKeys()
    {
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
        Clock::setSource([now] { return now; });
        const auto order = decodeRecord<WSWorkOrderView>(object(R"({"ContactLastName": "Neri", "VoucherValue": 12.5,
            "NetValueVatIncluded": "230.504", "CertifyTime": "2024-04-02T10:00:00", "DeliveryDate": "2024-04-10T00:00:00"})"));
        QCOMPARE(order->OrderNumber, 1);
        QCOMPARE(order->CreateTime, now);
        QVERIFY(UuidTransform::parse(order->OrderId));
        // VoucherValue is a plain number both ways here, while NetValueVatIncluded comes as text
        // and is rounded: "230.504" gives 230.5.
        QCOMPARE(order->VoucherValue, 12.5);
        QCOMPARE(order->NetValueVatIncluded, 230.5);
        QCOMPARE(order->CertifyTime, QDateTime(QDate(2024, 4, 2), QTime(10, 0)));
        // The date was sent and is well formed, yet the view leaves it unset.
        QVERIFY(!order->DeliveryDate.has_value());
        const QJsonObject written = toJSONObject(*order);
        QCOMPARE(written.value(QLatin1String("VoucherValue")), QJsonValue(12.5));
        QCOMPARE(written.value(QLatin1String("CreateTime")).toString(), QStringLiteral("2024-06-01T12:00:00"));
        QVERIFY(!written.contains(QLatin1String("paymentType")) && !written.contains(QLatin1String("PurchaseState")));

        const auto row = decodeRecord<WSWorkOrderDetailView>(object(R"({"OrderedQuantity": "2.0", "OriginalPrice": 99.9,
                                                                        "WorkApprovedQuantity": 1, "SaleState": 4})"));
        // Both ids are missing from the JSON, and each gets its own fresh value.
        QVERIFY(row->OrderDetailId != row->OrderId);
        QCOMPARE(row->OrderedQuantity, 2.0);
        QCOMPARE(row->OriginalPrice, 99.9);
        QCOMPARE(row->WorkApprovedQuantity, 1.0);
        // The check mark belongs to the screen's row and is not written.
        QVERIFY(!toJSONObject(*row).contains(QLatin1String("isChecked")));
    }
};

BREVAN_TEST(WorkOrderViewsTests)
#include "WorkOrderViewsTests.moc"
