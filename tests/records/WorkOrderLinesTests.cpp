// The rows of a work order: adding a product, removing and grouping rows, row discounts by
// type, the advance paid, loyalty points and the health-expense question.
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/LoyaltyRecords.h"
#include "records/RecordContext.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"

#include <QTest>

using namespace records_testing;

namespace {
// Row ids are the names of the rows in these fixtures ("GL", "FRM" …), so that lists
// compare as names.
std::shared_ptr<WorkOrderDetail> row(const QString& id, const QString& type, const QString& parent = QString())
{
    // An empty type or parent is left unset, not stored as empty text. The quantity of 1 makes it
    // visible when a removal sets it to 0.
    auto detail = std::make_shared<WorkOrderDetail>();
    detail->OrderDetailId = id;
    detail->RowType = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
    if (!parent.isEmpty())
        detail->ParentOrderDetailId = parent;
    detail->OrderedQuantity = 1;
    return detail;
}

QStringList ids(const WorkOrder& order)
{
    QStringList names;
    for (const auto& detail : order.OrderDetail)
        names << detail->OrderDetailId;
    return names;
}

// Rows written "ID:TYPE" or "ID:TYPE<PARENT".
std::shared_ptr<WorkOrder> orderOf(const QStringList& rows)
{
    auto order = std::make_shared<WorkOrder>();
    for (const QString& text : rows) {
        // FRM:FRM<GL gives id FRM, type FRM and parent GL. In N:<GL the part before the sign is
        // empty, so the row has a parent and no type; without the sign the parent is empty and the
        // row stands alone.
        const QString id = text.section(u':', 0, 0);
        const QString rest = text.section(u':', 1);
        order->OrderDetail.append(row(id, rest.section(u'<', 0, 0), rest.section(u'<', 1)));
    }
    for (qsizetype i = 0; i < order->OrderDetail.size(); ++i)
        order->OrderDetail[i]->OrderDetailRowNumber = i + 1;
    return order;
}

std::shared_ptr<WorkOrderDetailDiscounts> discount(WorkOrderDiscountType type, double value)
{
    auto made = std::make_shared<WorkOrderDetailDiscounts>();
    made->DiscountType = workOrderDiscountTypeCode(type);
    made->DiscountValue = value;
    return made;
}

std::shared_ptr<WorkOrderAction> action(const QString& type, double value, qint64 state)
{
    auto made = std::make_shared<WorkOrderAction>();
    made->ActionType = type;
    made->VoucherValue = value;
    made->ActionState = state;
    return made;
}
}

// Makes the optional bool known to Qt's metatype system, through which QTest passes the
// legalPerson column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<bool>)

class WorkOrderLinesTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this after every test function and every data row. The store setup is held
    // outside the orders, so without the reset the client name set by one points test would still
    // apply in the next test.
    void cleanup() { RecordContext::setStoreSetup(nullptr); }

    void addedProductIsAnOtherRowAtTheEnd()
    {
        auto order = orderOf({"A:OTH", "B:OTH", "C:OTH"});
        WSBarcodeInfo product;
        product.Code = QStringLiteral("RB-1");
        product.Name = QStringLiteral("Occhiale da sole");
        product.Barcode = QStringLiteral("8050000000017");
        product.StyleId = 44;
        product.SalePrice = 10.00;
        product.VatId = 2;
        product.VatRate = 0.22;
        // The two rates differ, so the checks below show which one is used: 0.22 goes to the row
        // and into the VAT, 10.00 x 0.22 / 1.22 = 1.80. A rate of 0.04 would give 0.38.
        product.WOVatRate = 0.04;
        product.UnitOfMeasure = QStringLiteral("PZ");
        product.FiscalExpenseTypeId = 3;
        product.MedicalDevice = true;
        product.quantity = 2;
        order->addProduct(product);

        QCOMPARE(order->OrderDetail.size(), 4);
        const auto& added = *order->OrderDetail.last();
        QCOMPARE(added.OrderDetailRowNumber, 4);
        QCOMPARE(added.OrderId, order->OrderId);
        QCOMPARE(added.RowType, std::optional<QString>("OTH"));
        // State 1 reads as not confirmed, so an added product does not start in the quotation
        // state of a new row.
        QCOMPARE(added.SaleState, 1);
        QCOMPARE(added.OperationType, std::optional<QString>("V"));
        QCOMPARE(added.PrintType, std::optional<QString>("F"));
        QCOMPARE(added.OrderedQuantity, 2.0);
        QCOMPARE(added.GrossUnitValueVatIncluded, 10.0);
        // The net value stays that of one unit, 10, although the quantity is 2.
        QCOMPARE(added.NetRowValueVatIncluded, 10.0);
        QVERIFY(!added.DiscountValue);
        // The VAT held in the VAT-included price, as the row discounts compute it.
        QCOMPARE(added.VatValue, std::optional<double>(1.80));
        QCOMPARE(added.VatRate, std::optional<double>(0.22));
        QCOMPARE(added.VatId, std::optional<qint64>(2));
        QCOMPARE(added.StyleId, 44);
        QCOMPARE(added.ProductCode, std::optional<QString>("RB-1"));
        QCOMPARE(added.UnitOfMeasureName, std::optional<QString>("PZ"));
        QCOMPARE(added.FiscalExpenseTypeId, std::optional<qint64>(3));
        QVERIFY(added.applyPromoEngine);
        // The order's gross total stays at 0: adding a product does not recompute it.
        QCOMPARE(order->GrossValueVatIncluded, 0.0);

        // Without a rate there is no VAT to work out, and the field stays unset instead of
        // becoming 0.
        WSBarcodeInfo withoutVat;
        withoutVat.SalePrice = 5;
        order->addProduct(withoutVat);
        QVERIFY(!order->OrderDetail.last()->VatValue);
    }

    void removingARowTakesItsComponentsAndRenumbers_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");

        // Seven rows, indexes 0 to 6: GL at 1 owns the four rows after it, while A and B stand
        // alone.
        const QStringList glasses{"A:OTH", "GL:GL", "FRM:FRM<GL", "LNR:LNR<GL", "LNL:LNL<GL", "SRV:SRV<GL", "B:OTH"};
        QTest::newRow("glasses with their components") << glasses << 1 << QStringList{"A", "B"};
        QTest::newRow("one lens") << glasses << 3 << QStringList{"A", "GL", "FRM", "LNL", "SRV", "B"};
        QTest::newRow("row without components") << glasses << 0
                                                << QStringList{"GL", "FRM", "LNR", "LNL", "SRV", "B"};
        // Components are found by parent id, not by position: LNR goes although B stands between
        // it and the rest.
        QTest::newRow("a component elsewhere goes too")
            << QStringList{"GL:GL", "FRM:FRM<GL", "B:OTH", "LNR:LNR<GL"} << 0 << QStringList{"B"};
        // 7 equals the number of rows, the first index out of range; the call must change nothing,
        // as with -1 below.
        QTest::newRow("index past the end") << glasses << 7 << QStringList{"A", "GL", "FRM", "LNR", "LNL", "SRV", "B"};
        QTest::newRow("negative index") << glasses << -1 << QStringList{"A", "GL", "FRM", "LNR", "LNL", "SRV", "B"};
    }
    void removingARowTakesItsComponentsAndRenumbers()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, index);
        QFETCH(QStringList, left);
        auto order = orderOf(rows);
        // Copies the list of shared pointers, so rows taken out of the order are still alive to be
        // checked.
        const auto before = order->OrderDetail;
        order->removeDetail(index);
        QCOMPARE(ids(*order), left);
        for (qsizetype i = 0; i < order->OrderDetail.size(); ++i)
            QCOMPARE(order->OrderDetail[i]->OrderDetailRowNumber, i + 1);
        // Rows removed with their parent are left with no quantity.
        if (before.size() - order->OrderDetail.size() > 1) {
            // Reached when more than one row is gone, that is, a parent with its components; then
            // the parent's quantity must be 0 as well. A single removed row is not checked.
            for (const auto& detail : before) {
                if (!order->OrderDetail.contains(detail))
                    QCOMPARE(detail->OrderedQuantity, 0.0);
            }
        }
    }

    void groupingPutsComponentsUnderTheirParent_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("grouped");
        // The expected order of components is frame, right lens, left lens, service, whatever
        // order they come in.
        QTest::newRow("components in component order")
            << QStringList{"LNR:LNR<GL", "GL:GL", "SRV:SRV<GL", "FRM:FRM<GL", "LNL:LNL<GL"}
            << QStringList{"GL", "FRM", "LNR", "LNL", "SRV"};
        QTest::newRow("a row without children keeps its place")
            << QStringList{"A:OTH", "SRD:SRD<GL", "GL:GL", "FRM:FRM<GL", "B:OTH"}
            << QStringList{"A", "GL", "FRM", "SRD", "B"};
        // Groups follow their parents' order, G1 then G2, even though the frame of G2 comes first
        // among the components.
        QTest::newRow("two glasses") << QStringList{"G1:GL", "G2:GL", "F2:FRM<G2", "F1:FRM<G1"}
                                     << QStringList{"G1", "F1", "G2", "F2"};
        // X and N are children of GL but of no component type, so they follow FRM in the order
        // they came in. O names a parent that is not in the order. C has FRM as its parent, itself
        // a child; grouping goes one level deep, so C ends up at the end with O.
        QTest::newRow("no row is dropped: other children after the components, orphans at the end")
            << QStringList{"X:CL<GL", "O:FRM<GONE", "GL:GL", "FRM:FRM<GL", "N:<GL", "C:FRM<FRM"}
            << QStringList{"GL", "FRM", "X", "N", "O", "C"};
    }
    void groupingPutsComponentsUnderTheirParent()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, grouped);
        auto order = orderOf(rows);
        // Kept by id before grouping, because positions change and the numbers must not: in the
        // first case GL moves to the front and keeps 2. Unlike a removal, grouping does not
        // renumber.
        QHash<QString, qint64> numbers;
        for (const auto& detail : order->OrderDetail)
            numbers.insert(detail->OrderDetailId, detail->OrderDetailRowNumber);
        order->groupDetailsUnderParents();
        QCOMPARE(ids(*order), grouped);
        // Row numbers stay with their rows.
        for (const auto& detail : order->OrderDetail)
            QCOMPARE(detail->OrderDetailRowNumber, numbers.value(detail->OrderDetailId));
    }

    void removingDiscountsOfATypeRecomputesTheRow_data()
    {
        QTest::addColumn<WorkOrderDiscountType>("type");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<double>("discountValue");
        QTest::addColumn<double>("netValue");
        QTest::addColumn<double>("vatValue");
        // 100 - 2 = 98 net, with VAT 98 x 0.22 / 1.22 = 17.67. In the next row 5 + 3 stay: net 92,
        // VAT 16.59.
        QTest::newRow("both promotions") << WorkOrderDiscountType::PR << QStringList{"MA"} << 2.0 << 98.0 << 17.67;
        QTest::newRow("the manual one") << WorkOrderDiscountType::MA << QStringList{"PR", "PR"} << 8.0 << 92.0
                                        << 16.59;
        // With nothing of that type to remove, the row is not recomputed: VatValue keeps its 7.0.
        QTest::newRow("a type the row has not") << WorkOrderDiscountType::KC << QStringList{"PR", "PR", "MA"} << 10.0
                                                << 90.0 << 7.0;
    }
    void removingDiscountsOfATypeRecomputesTheRow()
    {
        QFETCH(WorkOrderDiscountType, type);
        QFETCH(QStringList, kept);
        QFETCH(double, discountValue);
        QFETCH(double, netValue);
        QFETCH(double, vatValue);
        auto order = orderOf({"A:OTH"});
        auto& detail = *order->OrderDetail.first();
        detail.GrossUnitValueVatIncluded = 100;
        detail.VatRate = 0.22;
        // Not the VAT of 90, which would be 16.23, so it shows whether the row was recomputed.
        detail.VatValue = 7.0;
        detail.DiscountValue = 10;
        detail.NetRowValueVatIncluded = 90;
        detail.discounts = QList{discount(WorkOrderDiscountType::PR, 5), discount(WorkOrderDiscountType::PR, 3),
                                 discount(WorkOrderDiscountType::MA, 2)};
        order->removeDetailDiscounts(detail, type);
        QStringList types;
        for (const auto& left : *detail.discounts)
            types << left->DiscountType;
        QCOMPARE(types, kept);
        QCOMPARE(detail.DiscountValue, std::optional<double>(discountValue));
        QCOMPARE(detail.NetRowValueVatIncluded, netValue);
        QCOMPARE(detail.VatValue, std::optional<double>(vatValue));
    }

    void removingAllDiscountsGivesTheGrossBack()
    {
        auto order = orderOf({"A:OTH"});
        auto& detail = *order->OrderDetail.first();
        detail.GrossUnitValueVatIncluded = 100;
        detail.VatRate = 0.22;
        detail.DiscountValue = 8;
        detail.discounts = QList{discount(WorkOrderDiscountType::PR, 5), discount(WorkOrderDiscountType::PR, 3)};
        order->removeDetailDiscounts(detail, WorkOrderDiscountType::PR);
        // The list is empty now, but the sum is written as 0 and not unset. VAT is that of the
        // full price, 100 x 0.22 / 1.22 = 18.03.
        QCOMPARE(detail.DiscountValue, std::optional<double>(0.0));
        QCOMPARE(detail.NetRowValueVatIncluded, 100.0);
        QCOMPARE(detail.VatValue, std::optional<double>(18.03));
    }

    void removingDiscountsGoesOnToChildrenPricedByTheEngine()
    {
        auto order = orderOf({"GL:GL", "FRM:FRM<GL", "LNR:LNR<GL", "B:OTH"});
        for (const auto& detail : order->OrderDetail) {
            detail->GrossUnitValueVatIncluded = 50;
            detail->DiscountValue = 4;
            detail->NetRowValueVatIncluded = 46;
            detail->discounts = QList{discount(WorkOrderDiscountType::MA, 4)};
        }
        // A header without a list is left as it is, with its discount of 4, but the removal still
        // has to reach its children.
        order->OrderDetail[0]->discounts.reset(); // the header has no discount list
        // This flag keeps the child out of the removal, so LNR holds on to its discount and FRM
        // does not.
        order->OrderDetail[2]->applyPromoEngine = false;
        order->removeDetailDiscounts(*order->OrderDetail[0], WorkOrderDiscountType::MA);
        QCOMPARE(order->OrderDetail[1]->discounts->size(), 0);
        QCOMPARE(order->OrderDetail[1]->NetRowValueVatIncluded, 50.0);
        QCOMPARE(order->OrderDetail[2]->discounts->size(), 1);
        QCOMPARE(order->OrderDetail[3]->discounts->size(), 1);
        QCOMPARE(order->OrderDetail[0]->DiscountValue, std::optional<double>(4));
    }

    void addedDiscountsGrowTheRowDiscountOnly()
    {
        // A real UUID is used in place of a name, as the discount stores the row id as a QUuid,
        // which a text such as GL could not give.
        auto detail = row(QStringLiteral("0A000000-0000-4000-8000-00000000000A"), QStringLiteral("OTH"));
        detail->NetRowValueVatIncluded = 100;
        detail->VatValue = 18.03;
        // The arguments are cause, type, promotion and value. The row discount starts unset and
        // grows to 10 + 5 = 15.
        detail->addDiscount(7, WorkOrderDiscountType::PR, 12, 10);
        detail->addDiscount(8, WorkOrderDiscountType::KT, std::nullopt, 5);
        QCOMPARE(detail->discounts->size(), 2);
        QCOMPARE(detail->DiscountValue, std::optional<double>(15.0));
        // Net value and VAT stay as they were, unlike in removeDetailDiscounts(), which recomputes
        // both; a caller that adds a discount still has the old net.
        QCOMPARE(detail->NetRowValueVatIncluded, 100.0);
        QCOMPARE(detail->VatValue, std::optional<double>(18.03));
        const auto& first = *detail->discounts->first();
        QCOMPARE(first.DiscountType, QStringLiteral("PR"));
        QCOMPARE(first.DiscountCauseId, std::optional<qint64>(7));
        QCOMPARE(first.PromotionId, std::optional<qint64>(12));
        QCOMPARE(first.DiscountValue, std::optional<double>(10));
        QCOMPARE(first.OrderDetailId, QUuid::fromString(QStringLiteral("0A000000-0000-4000-8000-00000000000A")));
        QVERIFY(first.OrderDiscountId != detail->discounts->last()->OrderDiscountId);
        QVERIFY(!detail->discounts->last()->PromotionId);
    }

    void advancePaidCountsConfirmedAdvancesLessReturns()
    {
        WorkOrder order;
        // Of the two states here only 1 counts: RA1 and RAN add 50 + 20, RVS and EBC take off 30 +
        // 5, which leaves 35. The RA1 in state 2 and the SMS action have no effect.
        order.OrderAction = {action("RA1", 50, 1), action("RAN", 20, 1), action("RVS", 30, 1), action("RA1", 40, 2),
                             action("EBC", 5, 1), action("SMS", 99, 1)};
        // The helper sets both a value and a type, so they are cleared afterwards; an action
        // lacking either adds nothing.
        auto withoutValue = action("RA1", 0, 1);
        withoutValue->VoucherValue.reset();
        auto withoutType = action("RA1", 10, 1);
        withoutType->ActionType.reset();
        order.OrderAction << withoutValue << withoutType;
        QCOMPARE(order.advancePaidTotal(), 35.0);
    }

    // Each advance is read in cents once: the total is the sum of the amounts as shown.
    void advancePaidAddsCents()
    {
        WorkOrder order;
        // 0.105 becomes 0.11 for each advance, so the total is 0.22. Adding first and rounding
        // once would give 0.21.
        order.OrderAction = {action("RA1", 0.105, 1), action("RAN", 0.105, 1)};
        QCOMPARE(order.advancePaidTotal(), 0.22);
    }

    void fidelityPointsFollowTheCardType_data()
    {
        QTest::addColumn<std::optional<double>>("spendForPoint");
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<bool>("giftCardPayment");
        QTest::addColumn<qint64>("points");
        QTest::newRow("10 per point") << std::optional<double>(10) << "Ottica Sole" << false << qint64(10);
        // The gift card's 25 comes off first: (105 - 25) / 10 = 8. Under another client name, in
        // the row below, the 105 counts in full and 10.5 is cut to 10.
        QTest::newRow("gift card under VINTOR!") << std::optional<double>(10) << "Vintor!" << true << qint64(8);
        QTest::newRow("gift card under another store") << std::optional<double>(10) << "Ottica Sole" << true
                                                       << qint64(10);
        // An unset or zero spend amount gives no points instead of a division by 0.
        QTest::newRow("no spend amount") << std::optional<double>() << "Ottica Sole" << false << qint64(0);
        QTest::newRow("zero spend amount") << std::optional<double>(0) << "Ottica Sole" << false << qint64(0);
    }
    void fidelityPointsFollowTheCardType()
    {
        QFETCH(std::optional<double>, spendForPoint);
        QFETCH(QString, clientName);
        QFETCH(bool, giftCardPayment);
        QFETCH(qint64, points);
        auto storeSetup = std::make_shared<StoreSetup_Result>();
        storeSetup->clientName = clientName;
        // fidelityPoints() takes the client name from this context, not from the order.
        RecordContext::setStoreSetup(storeSetup);

        WorkOrder order;
        order.NetValueVatIncluded = 105;
        // Asked before the card is attached: an order whose contact has no card earns nothing.
        QCOMPARE(order.fidelityPoints(), 0); // no card
        auto card = std::make_shared<FidelityCard>();
        card->cardInfo = std::make_shared<CardInfo>();
        card->fidelityCardType = std::make_shared<FidelityCardTypes>();
        card->fidelityCardType->spendAmountForPoint = spendForPoint;
        order.contact->FidelityCard = card;
        // A plain payment is present in every case, so that taking it off by mistake would show:
        // (105 - 40) / 10 gives 6.
        auto other = std::make_shared<Payment>();
        other->amount = 40;
        order.workOrderSale->payments << other;
        if (giftCardPayment) {
            auto payment = std::make_shared<Payment>();
            payment->voucherInfo = std::make_shared<VoucherInfo>();
            payment->voucherInfo->amount = 25;
            payment->voucherInfo->generator->voucherType = VoucherType::FIN;
            payment->voucherInfo->generator->categoryCode = VoucherCategory::GFT;
            order.workOrderSale->payments << payment;
        }
        QCOMPARE(order.fidelityPoints(), points);
    }

    // The amount in cents over the spend a point, as a sale divides it: a quotient that is whole
    // but for the binary error of the division earns that whole number.
    void fidelityPointsDivideTheCents_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("giftCard"); // paid by gift card under VINTOR!; 0: none
        QTest::addColumn<double>("spendForPoint");
        QTest::addColumn<qint64>("points");
        // In binary 2.30 / 0.10 is 22.999999999999996, and cutting that would lose a point.
        QTest::newRow("2.30 at 0.10") << 2.30 << 0.0 << 0.10 << qint64(23);
        QTest::newRow("0.70 at 0.10") << 0.70 << 0.0 << 0.10 << qint64(7);
        QTest::newRow("0.29 at 0.01") << 0.29 << 0.0 << 0.01 << qint64(29);
        // The gift card comes off first, 50.00 - 20.10 = 29.90, and 29.90 at 0.10 makes 299.
        QTest::newRow("50.00 less a gift card of 20.10 at 0.10") << 50.00 << 20.10 << 0.10 << qint64(299);
        // 23.5 stays 23: the correction for binary error must not turn into rounding up.
        QTest::newRow("2.35 at 0.10 is truncated") << 2.35 << 0.0 << 0.10 << qint64(23);
        QTest::newRow("123.45 at 1.00 is truncated") << 123.45 << 0.0 << 1.00 << qint64(123);
    }
    void fidelityPointsDivideTheCents()
    {
        QFETCH(double, net);
        QFETCH(double, giftCard);
        QFETCH(double, spendForPoint);
        QFETCH(qint64, points);
        auto storeSetup = std::make_shared<StoreSetup_Result>();
        // This client name makes gift cards count against the points, as the 50.00 case needs; the
        // other cases make no gift payment.
        storeSetup->clientName = QStringLiteral("Vintor!");
        RecordContext::setStoreSetup(storeSetup);
        WorkOrder order;
        order.NetValueVatIncluded = net;
        auto card = std::make_shared<FidelityCard>();
        card->cardInfo = std::make_shared<CardInfo>();
        card->fidelityCardType = std::make_shared<FidelityCardTypes>();
        card->fidelityCardType->spendAmountForPoint = spendForPoint;
        order.contact->FidelityCard = card;
        if (giftCard > 0) {
            auto payment = std::make_shared<Payment>();
            payment->voucherInfo = std::make_shared<VoucherInfo>();
            payment->voucherInfo->amount = giftCard;
            payment->voucherInfo->generator->voucherType = VoucherType::FIN;
            payment->voucherInfo->generator->categoryCode = VoucherCategory::GFT;
            order.workOrderSale->payments << payment;
        }
        QCOMPARE(order.fidelityPoints(), points);
    }

    void healthInsuranceNeedsAPrivateCustomerAndAnExpenseType_data()
    {
        QTest::addColumn<QString>("fiscalCode"); // null: none
        QTest::addColumn<std::optional<bool>>("legalPerson");
        QTest::addColumn<int>("rowIndex");
        QTest::addColumn<bool>("allowed");
        const QString code = QStringLiteral("RSSMRA80A01H501U");
        // GL has no type itself; it qualifies through LNL, its child, which gets type 4 in the
        // test below.
        QTest::newRow("glasses whose lens has a type") << code << std::optional<bool>(false) << 0 << true;
        QTest::newRow("row with its own type") << code << std::optional<bool>(false) << 2 << true;
        QTest::newRow("row without any") << code << std::optional<bool>(false) << 3 << false;
        // A null QString leaves the contact's code untouched, while the empty text of the next row
        // is stored. Both must be refused.
        QTest::newRow("no fiscal code") << QString() << std::optional<bool>(false) << 0 << false;
        QTest::newRow("empty fiscal code") << "" << std::optional<bool>(false) << 0 << false;
        QTest::newRow("legal person") << code << std::optional<bool>(true) << 0 << false;
    }
    void healthInsuranceNeedsAPrivateCustomerAndAnExpenseType()
    {
        QFETCH(QString, fiscalCode);
        QFETCH(std::optional<bool>, legalPerson);
        QFETCH(int, rowIndex);
        QFETCH(bool, allowed);
        auto order = orderOf({"GL:GL", "LNR:LNR<GL", "LNL:LNL<GL", "B:OTH"});
        order->OrderDetail[2]->FiscalExpenseTypeId = 4;
        if (!fiscalCode.isNull())
            order->contact->FiscalCode = fiscalCode;
        order->contact->IsLegalPerson = legalPerson;
        QCOMPARE(order->canSendDetailToHealthInsurance(*order->OrderDetail[rowIndex]), allowed);
    }
};

BREVAN_TEST(WorkOrderLinesTests)
#include "WorkOrderLinesTests.moc"
