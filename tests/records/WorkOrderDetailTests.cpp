/*
 * Checks one row of a work order: its JSON form with the records nested in it, the defaults of a
 * new row, the pictures and texts chosen from its type and state, the items made for a price
 * change, and its copy. Several tests decode the same JSON fixture and then overwrite the few
 * fields they are about, so the figures they expect start from that fixture. Each test has its own
 * row, so a change made in one is not seen in another.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/NumberText.h"
#include "records/WorkOrderDetail.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>

using namespace records_testing;

namespace {
// The price figures hang together: the row discount of 15 is the promotion (10) plus the manual
// one (5), without the kit discount of 7. Changing one of them changes the expected values of the
// price tests below.
const char* rowJson = R"({
    "OrderDetailId": "0D000000-0000-4000-8000-000000000001",
    "OrderId": "0A000000-0000-4000-8000-000000000001",
    "OrderDetailRowNumber": 1,
    "RowType": "GL",
    "ProductCode": "KIT-01",
    "ProductName": "Occhiale completo",
    "ProductFamilyName": "Occhiali",
    "ProductSubfamilyCode": "VIS",
    "StyleId": 4411,
    "OrderedQuantity": "1.005",
    "GrossUnitValueVatIncluded": "120.004",
    "DiscountValue": "15.0",
    "NetRowValueVatIncluded": "90.0",
    "VatId": 1,
    "VatRate": "0.22",
    "WorkApprovedQuantity": 1.5,
    "ApproveTime": "2024-05-01T10:00:00",
    "IsOriginalPriceChanged": false,
    "SaleState": 9,
    "OriginalPrice": "130.0",
    "OperationType": "V",
    "FiscalExpenseTypeId": 2,
    "FiscalExpenseTypes": {"FiscalExpenseTypeId": 2, "Code": "AD"},
    "ItemTemplateId": 7,
    "ItemTemplates": {"ItemTemplateId": 7, "Code": "K1", "Name": "Kit"},
    "OrderDetailDiscounts": [
        {"OrderDiscountId": "D1000000-0000-4000-8000-000000000001", "OrderDetailId": "0D000000-0000-4000-8000-000000000001",
         "DiscountType": "PR", "DiscountValue": "10.0", "PromotionId": 3},
        {"OrderDiscountId": "D2000000-0000-4000-8000-000000000002", "OrderDetailId": "0D000000-0000-4000-8000-000000000001",
         "DiscountType": "MA", "DiscountValue": "5.0", "DiscountCauseId": 4},
        {"OrderDiscountId": "D3000000-0000-4000-8000-000000000003", "OrderDetailId": "0D000000-0000-4000-8000-000000000001",
         "DiscountType": "KT", "DiscountValue": "7.0"}
    ],
    "OrderDetailGlasses": {"OrderDetailId": "0D000000-0000-4000-8000-000000000001", "LensRightSphere": "-1.00",
                           "FrameSuppliedByCustomer": false},
    "ApplyPromoEngine": false,
    "OrderDetailCustomizations": []
})";
}

class WorkOrderDetailTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aRowTravelsWithItsNestedRecords()
    {
        const auto row = decodeRecord<WorkOrderDetail>(object(rowJson));
        QCOMPARE(row->OrderDetailId, QStringLiteral("0D000000-0000-4000-8000-000000000001"));
        QCOMPARE(row->OrderedQuantity, 1.005); // quantities keep every digit
        QCOMPARE(row->GrossUnitValueVatIncluded, 120.0);
        QCOMPARE(row->productFamilyName, QStringLiteral("Occhiali"));
        // The fixture has a time for this key, yet the field stays unset after reading, so the key
        // is also missing from what is written.
        QVERIFY(!row->ApproveTime.has_value());
        QCOMPARE(row->discounts->size(), 3);
        QCOMPARE(row->discounts->at(1)->DiscountCauseId, 4);
        QCOMPARE(row->orderDetailGlasses->LensRightSphere, QStringLiteral("-1.00"));
        QCOMPARE(row->FiscalExpenseType->code, QStringLiteral("AD"));
        QCOMPARE(row->itemTemplate->code, QStringLiteral("K1"));
        QCOMPARE(row->applyPromoEngine, false);

        const QJsonObject written = toJSONObject(*row);
        QJsonObject expected = object(rowJson);
        expected.remove(QStringLiteral("ApproveTime")); // bound without a date transform
        expected.insert(QStringLiteral("GrossUnitValueVatIncluded"), QStringLiteral("120.0"));
        // Nested records are checked for presence here and then taken out of both sides, so the
        // comparison below covers the row's own keys. The empty customizations list stays in, so
        // it must be written as an empty array.
        for (const char* key : {"FiscalExpenseTypes", "ItemTemplates", "OrderDetailDiscounts", "OrderDetailGlasses"}) {
            QVERIFY2(written.contains(QLatin1String(key)), key);
            expected.remove(QLatin1String(key));
        }
        QJsonObject own = written;
        for (const char* key : {"FiscalExpenseTypes", "ItemTemplates", "OrderDetailDiscounts", "OrderDetailGlasses"})
            own.remove(QLatin1String(key));
        QCOMPARE(own, expected);
        QCOMPARE(written.value(QLatin1String("OrderDetailDiscounts")).toArray().at(0).toObject(),
                 object(rowJson).value(QLatin1String("OrderDetailDiscounts")).toArray().at(0).toObject());
        // Device-only fields never travel.
        for (const char* key : {"cartItems", "isChecked", "canApplyPromotions", "itemTemplateCode", "Effects"})
            QVERIFY2(!written.contains(QLatin1String(key)), key);
    }

    void aNewRowIsAQuotationWithFreshIds()
    {
        const WorkOrderDetail row;
        QVERIFY(UuidTransform::parse(row.OrderDetailId));
        QVERIFY(UuidTransform::parse(row.OrderId));
        QVERIFY(row.OrderDetailId != row.OrderId);
        // Comparing with toUpper() fixes the case in which new ids are made.
        QCOMPARE(row.OrderDetailId, row.OrderDetailId.toUpper());
        // The list is unset, not empty: code that appends a discount has to create it first.
        QVERIFY(!row.discounts.has_value());
        QVERIFY(row.canApplyPromotions && row.applyPromoEngine);
        QCOMPARE(row.saleStateText(), QStringLiteral("Quotation"));
    }

    void picturesAndStatesOfRows_data()
    {
        QTest::addColumn<QString>("rowType"); // "-": unset
        // QTest wants each value to have exactly the column's type, hence the qint64 casts in the
        // rows.
        QTest::addColumn<qint64>("state");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("component"); // "": none
        QTest::addColumn<QString>("stateIcon"); // "": none
        QTest::addColumn<QString>("stateText");
        QTest::newRow("glasses quotation") << "GL" << qint64(0) << "glasses.png" << "" << "" << "Quotation";
        QTest::newRow("frame not confirmed") << "FRM" << qint64(1) << "defaultProduct.png" << "frame.png" << "" << "Not confirmed";
        QTest::newRow("right lens preparing") << "LNR" << qint64(4) << "defaultProduct.png" << "lens.png" << "Cancel.png" << "Preparing";
        QTest::newRow("left lens 5") << "LNL" << qint64(5) << "defaultProduct.png" << "lens.png" << "GreenBag.png" << "";
        // State 6 is tried with a service row alone, so the table says nothing of other types in
        // that state.
        QTest::newRow("service never has an icon") << "SRV" << qint64(6) << "defaultProduct.png" << "services.png" << "" << "";
        QTest::newRow("state 7") << "FRM" << qint64(7) << "defaultProduct.png" << "frame.png" << "Ok.png" << "";
        QTest::newRow("state 8") << "FRM" << qint64(8) << "defaultProduct.png" << "frame.png" << "" << "";
        QTest::newRow("ready") << "OTH" << qint64(9) << "defaultProduct.png" << "" << "" << "Ready";
        QTest::newRow("partially ready") << "-" << qint64(10) << "defaultProduct.png" << "" << "" << "Partially ready";
        QTest::newRow("canceled") << "GL" << qint64(11) << "glasses.png" << "" << "" << "Canceled";
        QTest::newRow("delivered") << "LNR" << qint64(2) << "defaultProduct.png" << "lens.png" << "" << "Delivered";
        // The type code is matched by case: gl is not GL, so the row gets the default picture.
        QTest::newRow("returned") << "gl" << qint64(3) << "defaultProduct.png" << "" << "" << "Returned";
        // States outside the known range, 12 here and -1 below, give no icon and an empty text
        // instead of failing.
        QTest::newRow("unknown state") << "FRM" << qint64(12) << "defaultProduct.png" << "frame.png" << "" << "";
        QTest::newRow("negative state") << "FRM" << qint64(-1) << "defaultProduct.png" << "frame.png" << "" << "";
    }
    void picturesAndStatesOfRows()
    {
        QFETCH(QString, rowType);
        QFETCH(qint64, state);
        QFETCH(QString, product);
        QFETCH(QString, component);
        QFETCH(QString, stateIcon);
        QFETCH(QString, stateText);
        WorkOrderDetail row;
        if (rowType != QLatin1String("-"))
            row.RowType = rowType;
        row.SaleState = state;
        QCOMPARE(row.productImage(), product);
        QCOMPARE(row.componentImage().value_or(QString()), component);
        // value_or() turns a missing picture into an empty text, so has_value() is needed to tell
        // it from a picture with an empty name.
        QCOMPARE(row.componentImage().has_value(), !component.isEmpty());
        QCOMPARE(row.saleStateImage().value_or(QString()), stateIcon);
        QCOMPARE(row.saleStateImage().has_value(), !stateIcon.isEmpty());
        QCOMPARE(row.saleStateText(), stateText);
    }

    void priceChangeItemsCarryTheRowValues()
    {
        auto row = decodeRecord<WorkOrderDetail>(object(rowJson));
        // Replaces the 1.005 of the fixture so that unit values equal row values in the figures
        // below.
        row->OrderedQuantity = 1;
        const auto plain = row->toPriceChangeItem();
        QVERIFY(plain);
        QCOMPARE(plain->rowNumber, 1);
        QCOMPARE(plain->name, QStringLiteral("Occhiale completo"));
        QCOMPARE(plain->code, QStringLiteral("KIT-01"));
        QCOMPARE(plain->originalPrice, 130.0);
        QCOMPARE(plain->grossUnitValue, 120.0);
        QCOMPARE(plain->netRowValue, 90.0);
        QCOMPARE(plain->discountValue, 15.0);

        // The glasses header: net 90 plus its promotion (10) and manual (5) discounts; the
        // kit discount (7) stays out.
        const auto header = row->toPriceChangeItemBeforeDiscounts();
        QCOMPARE(header->grossUnitValue, 105.0);
        QCOMPARE(header->discountValue, 15.0);
        QCOMPARE(header->netRowValue, 90.0);
        QCOMPARE(header->quantity, 1.0);

        row->OrderedQuantity = 2;
        row->discounts.reset();
        row->OriginalPrice.reset();
        row->DiscountValue.reset();
        // Without a discount list the header price is the net value spread over the quantity: 90 /
        // 2 = 45.
        QCOMPARE(row->toPriceChangeItemBeforeDiscounts()->grossUnitValue, 45.0);
        QCOMPARE(row->toPriceChangeItemBeforeDiscounts()->discountValue, 0.0);
        QCOMPARE(row->toPriceChangeItem()->originalPrice, 0.0);
        QCOMPARE(row->toPriceChangeItem()->discountValue, 0.0);
    }

    // The glasses' price before their discounts is worked out in cents: 2.30 with 0.10 and 0.20
    // taken off was 2.60, not 2.5999999999999996.
    void theHeaderPriceBeforeDiscountsIsInCents()
    {
        // The row has no DiscountValue of its own, so the 0.3 expected below can come only from
        // the sum of the two discounts.
        WorkOrderDetail row;
        row.ProductName = QStringLiteral("Occhiale");
        row.ProductCode = QStringLiteral("GL");
        row.OrderedQuantity = 1;
        row.NetRowValueVatIncluded = 2.30;
        for (const auto& [type, value] : {std::pair{"PR", 0.10}, std::pair{"MA", 0.20}}) {
            auto discount = std::make_shared<WorkOrderDetailDiscounts>();
            discount->DiscountType = QString::fromLatin1(type);
            discount->DiscountValue = value;
            if (!row.discounts)
                row.discounts = QList<std::shared_ptr<WorkOrderDetailDiscounts>>();
            row.discounts->append(discount);
        }
        const auto item = row.toPriceChangeItemBeforeDiscounts();
        // Exactly: these values travel in bodies.
        QCOMPARE(decimalText(item->discountValue), std::optional<QString>("0.3"));
        // Compared as text, because QCOMPARE on doubles tolerates a small relative error and would
        // accept 2.5999999999999996 for 2.6.
        QCOMPARE(decimalText(item->grossUnitValue), std::optional<QString>("2.6"));
    }

    void aRowWithoutQuantityKeepsAFiniteUnitValue()
    {
        auto row = decodeRecord<WorkOrderDetail>(object(rowJson));
        // Dividing 90 + 15 by 0 would give infinity. The item takes the row's own gross unit value
        // instead, 120, and still carries the discount sum of 15.
        row->OrderedQuantity = 0;
        const auto item = row->toPriceChangeItemBeforeDiscounts();
        QVERIFY(std::isfinite(item->grossUnitValue));
        QCOMPARE(item->grossUnitValue, row->toPriceChangeItem()->grossUnitValue);
        QCOMPARE(item->discountValue, 15.0);
        row->NetRowValueVatIncluded = 0; // 0/0 would not even be a number
        QCOMPARE(row->toPriceChangeItemBeforeDiscounts()->grossUnitValue, 120.0);
    }

    // A quantity read from the reply so close to zero that dividing by it overflows.
    void aVanishingQuantityKeepsTheRowsUnitValue_data()
    {
        // 1e-320 is not zero but lies far below the smallest normal double. 105 / 1e-320 is about
        // 1e322, beyond the double limit of about 1.8e308, so the result is infinite; a test for a
        // zero quantity does not catch it.
        QTest::addColumn<QString>("quantity");
        QTest::newRow("positive") << "1e-320";
        QTest::newRow("negative") << "-1e-320";
    }
    void aVanishingQuantityKeepsTheRowsUnitValue()
    {
        QFETCH(QString, quantity);
        auto row = decodeRecord<WorkOrderDetail>(object(rowJson));
        // A second reply with one key is mapped onto the row already read, so the quantity passes
        // through the JSON reading instead of being assigned. Name and code from the first reading
        // have to survive, or there would be no item to compare.
        const QJsonObject reply{{QStringLiteral("OrderedQuantity"), quantity}};
        JsonMap reader(reply);
        row->mapping(reader);
        // Fails if the tiny quantity were read as 0, which would make this the zero case again.
        QVERIFY(row->OrderedQuantity != 0);
        QCOMPARE(row->toPriceChangeItemBeforeDiscounts()->grossUnitValue, row->GrossUnitValueVatIncluded);
    }

    void aRowWithoutNameOrCodeHasNoPriceChangeItem()
    {
        WorkOrderDetail row;
        row.ProductName = QStringLiteral("Montatura");
        QVERIFY(!row.toPriceChangeItem());
        QVERIFY(!row.toPriceChangeItemBeforeDiscounts());
        // A null QString still gives the optional a value: what counts is that the code is set,
        // not that it has text.
        row.ProductCode = QString();
        QVERIFY(row.toPriceChangeItem());
    }

    void aCopyKeepsIdsCopiesDiscountsAndSharesTheRest()
    {
        auto source = decodeRecord<WorkOrderDetail>(object(rowJson));
        // The lists that the copy must leave behind are filled first; with empty ones the checks
        // below would prove nothing.
        source->cartItems.append(std::make_shared<DetailItem>());
        source->Effects = QList<std::shared_ptr<Effect>>{std::make_shared<Effect>()};
        source->isChecked = true;
        source->Customizations.append(std::make_shared<WorkOrderDetailCustomizations>());

        const auto copy = source->copy();
        QCOMPARE(copy->OrderDetailId, source->OrderDetailId);
        QCOMPARE(copy->OrderId, source->OrderId);
        QCOMPARE(copy->isChecked, true);
        QCOMPARE(toJSONObject(*copy), toJSONObject(*source));
        // Shared pointers compare by address: copy and source hold the same object, so a change to
        // the glasses through one shows in the other.
        QCOMPARE(copy->orderDetailGlasses, source->orderDetailGlasses);
        QCOMPARE(copy->itemTemplate, source->itemTemplate);
        QCOMPARE(copy->FiscalExpenseType, source->FiscalExpenseType);
        QCOMPARE(copy->Customizations.at(0), source->Customizations.at(0));
        QVERIFY(copy->cartItems.isEmpty());
        QVERIFY(!copy->Effects.has_value());

        QCOMPARE(copy->discounts->size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            // Here the addresses must differ while the ids agree: the copy gets new objects that
            // stand for the same discounts.
            QVERIFY(copy->discounts->at(i) != source->discounts->at(i));
            QCOMPARE(copy->discounts->at(i)->OrderDiscountId, source->discounts->at(i)->OrderDiscountId);
        }
        // One change goes inside a discount and one to the list, since sharing either would leak
        // into the source.
        copy->discounts->at(0)->DiscountValue = 1.0;
        copy->discounts->removeLast();
        QCOMPARE(source->discounts->at(0)->DiscountValue, 10.0);
        QCOMPARE(source->discounts->size(), 3);

        // A missing list stays missing in the copy and does not turn into an empty one.
        source->discounts.reset();
        QVERIFY(!source->copy()->discounts.has_value());
    }
};

BREVAN_TEST(WorkOrderDetailTests)
#include "WorkOrderDetailTests.moc"
