// Pricing a work order: totals without the engine, the two engine carts, the order's
// voucher, the discount type of an effect, writing a reply back and recalculating through a
// fake engine.
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/WorkOrder.h"

#include <QTest>
#include <QTimer>

using namespace records_testing;

namespace {
// Every "GL" row built by detail() gets this id, and the component rows of glassesOrder() name it
// as their parent.
const QString glassesId = QStringLiteral("0A000000-0000-4000-8000-000000000001");
const QString contactId = QStringLiteral("0C000000-0000-4000-8000-000000000001");
// Differs from contactId, so a cart that mixed up the contact and the owner of the card would fail
// the comparison.
const QString cardOwnerId = QStringLiteral("0C000000-0000-4000-8000-000000000002");

// Builds one row from exactly the figures passed in. The net value isn't computed, so callers must
// keep it consistent themselves: 2 × 20 less 5 is passed as 35. The product code joins type and
// number, as in "OTH6".
std::shared_ptr<WorkOrderDetail> detail(qint64 number, const QString& type, double gross, double quantity,
                                        std::optional<double> discount, double net, const QString& parent = QString())
{
    auto row = std::make_shared<WorkOrderDetail>();
    if (type == QLatin1String("GL"))
        row->OrderDetailId = glassesId;
    row->OrderDetailRowNumber = number;
    row->RowType = type;
    // Without a parent the field stays unset, which is what makes a row top level.
    if (!parent.isEmpty())
        row->ParentOrderDetailId = parent;
    row->ProductCode = type + QString::number(number);
    row->GrossUnitValueVatIncluded = gross;
    row->OrderedQuantity = quantity;
    row->DiscountValue = discount;
    row->NetRowValueVatIncluded = net;
    row->VatRate = 0.22;
    return row;
}

// "GL" 300 with frame, two lenses and a service, and an "OTH" row of 2 × 20.00 less 5.00.
std::shared_ptr<WorkOrder> glassesOrder()
{
    auto order = std::make_shared<WorkOrder>();
    // The four components add up to the price of the glasses: 120 + 80 + 80 + 20 = 300. A total
    // that counted both levels would therefore be 300 too high.
    order->OrderDetail = {detail(1, "GL", 300, 1, std::nullopt, 300),
                          detail(2, "FRM", 120, 1, std::nullopt, 120, glassesId),
                          detail(3, "LNR", 80, 1, std::nullopt, 80, glassesId),
                          detail(4, "LNL", 80, 1, std::nullopt, 80, glassesId),
                          detail(5, "SRV", 20, 1, std::nullopt, 20, glassesId),
                          detail(6, "OTH", 20, 2, 5, 35)};
    return order;
}

// Makes a promotion effect with fixed cause 9 and promotion 31, so that a test can find both ids
// again on the discount made from it.
std::shared_ptr<Effect> effect(const QString& category, double value, const QString& trigger = QString())
{
    auto made = std::make_shared<Effect>();
    made->effectCategory = category;
    made->rowDiscountValue = value;
    made->discountCauseId = 9;
    made->promotionId = 31;
    // Tests for null, not empty: an empty trigger code is still stored, while the default argument
    // leaves the field unset.
    if (!trigger.isNull())
        made->triggerVoucherCode = trigger;
    return made;
}

// One priced line of an engine reply. The row number is what ties it to a row of the order, and
// the effects may be empty for a line that only carries a price.
std::shared_ptr<PromoCartItem> replyItem(qint64 rowNumber, double gross, QList<std::shared_ptr<Effect>> effects)
{
    auto item = std::make_shared<PromoCartItem>();
    item->rowNumber = rowNumber;
    item->grossUnitValueVatIncluded = gross;
    item->effects = effects;
    return item;
}

// Lists the discount types in their stored order. A row with no list at all and a row with an
// empty list both give an empty result.
QStringList discountTypes(const WorkOrderDetail& row)
{
    QStringList types;
    for (const auto& discount : row.discounts.value_or(QList<std::shared_ptr<WorkOrderDetailDiscounts>>()))
        types << discount->DiscountType;
    return types;
}

// A frame with a manual discount of 10 that may take promotions.
void giveFrameAManualDiscount(WorkOrder& order)
{
    auto& frame = *order.OrderDetail[1];
    frame.DiscountValue.reset();
    frame.addDiscount(1, WorkOrderDiscountType::MC, std::nullopt, 10);
    // Adding a discount leaves the net value alone, so the matching figures are set by hand: 120 −
    // 10 = 110, of which VAT at 22% is 110 − 110 / 1.22 = 19.84.
    frame.NetRowValueVatIncluded = 110;
    frame.VatValue = 19.84;
}
}


// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and a slot
// ending in _data supplies the rows for the test of the same name. The engine is set on WorkOrder
// itself and not on one order, so it is shared by all tests and has to be put back.
class WorkOrderPromotionsTests : public QObject
{
    Q_OBJECT

    WorkOrder::PromotionsEngine savedEngine_;
    // The cart last handed to a fake engine. It is emptied before each test, so a non-null value
    // proves that the engine was called in this one.
    std::shared_ptr<PromoShoppingCart> sentCart_;

private Q_SLOTS:
    // Runs once before the first test, while the engine is still the one set outside this class.
    void initTestCase() { savedEngine_ = WorkOrder::promotionsEngine(); }
    void init()
    {
        // The store id and cash register are read from these defaults, so values set by one test
        // must not reach the next.
        UserDefaults::standard().removeAll();
        sentCart_.reset();
    }
    // Runs after a failed test too. The fake engines capture this object or local variables of a
    // test, and must not stay installed once those are gone.
    void cleanup() { WorkOrder::setPromotionsEngine(savedEngine_); }

    void totalsWithoutTheEngineCountTopLevelRows()
    {
        auto order = glassesOrder();
        order->DiscountValue.reset();
        int calls = 0;
        bool succeeded = false;
        // Without the engine the completion runs before recalculate() returns, so the checks below
        // need no event loop.
        order->recalculate(false, [&](bool ok) {
            ++calls;
            succeeded = ok;
        });
        QCOMPARE(calls, 1);
        QVERIFY(succeeded);
        // Top-level rows only: 300 for the glasses plus 2 × 20 = 340. Less the 5 on the "OTH" row,
        // the net total is 335.
        QCOMPARE(order->GrossValueVatIncluded, 340.0);
        QCOMPARE(order->DiscountValue, std::optional<double>(5.0));
        QCOMPARE(order->NetValueVatIncluded, 335.0);
        // The flag stands for a price from the engine, so a successful local total does not set
        // it.
        QVERIFY(!order->isRecalculated);
    }

    void componentCartHasEveryRowButTheGlasses()
    {
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("12"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("3"));
        auto order = glassesOrder();
        order->contact->ContactId = contactId;
        auto card = std::make_shared<FidelityCard>();
        card->contactId = cardOwnerId;
        card->cardBarcode = QStringLiteral("2900000000012");
        order->contact->FidelityCard = card;
        order->VoucherCode = QStringLiteral("V-1");
        order->OrderDetail[1]->IsOriginalPriceChanged = true;
        order->OrderDetail[2]->canApplyPromotions = false;
        order->OrderDetail[5]->itemTemplateCode = QStringLiteral("KIT");
        order->OrderDetail[5]->FiscalExpenseTypeId = 3;

        const auto cart = order->toPromoShoppingCart();
        QList<qint64> numbers;
        // A missing row number becomes -1, so it shows up as a mismatch in the list instead of
        // being skipped.
        for (const auto& item : cart->items)
            numbers << item->rowNumber.value_or(-1);
        // The "GL" row at index 0 is left out, so item n of this cart is row n + 1 of OrderDetail
        // in the checks that follow.
        QCOMPARE(numbers, (QList<qint64>{2, 3, 4, 5, 6}));
        // The order has voucher code V-1, but the voucher belongs to the order cart and not to
        // this one.
        QVERIFY(cart->vouchers.isEmpty());
        QVERIFY(cart->payments.isEmpty());
        // Both settings are stored as strings and have to arrive as numbers.
        QCOMPARE(cart->storeId, std::optional<qint64>(12));
        QCOMPARE(cart->cashRegister, std::optional<qint64>(3));
        QCOMPARE(cart->contactId, std::optional<QUuid>(QUuid::fromString(contactId)));
        // The cart's card id is the contact id held by the card, neither the barcode nor the
        // order's own contact.
        QCOMPARE(cart->fidelityCardId, std::optional<QUuid>(QUuid::fromString(cardOwnerId)));
        QVERIFY(cart->paybackCard);
        QCOMPARE(cart->paybackCard->cardNumber, std::optional<QString>("2900000000012"));
        QCOMPARE(cart->paybackCard->fidelityCardId, std::optional<QUuid>(QUuid::fromString(cardOwnerId)));
        QVERIFY(!cart->paybackCard->action && !cart->paybackCard->totalPointsAmount);

        // A changed price keeps the row's own flag in this cart.
        QCOMPARE(cart->items[0]->canApplyPromotions, std::optional<bool>(true));
        QCOMPARE(cart->items[1]->canApplyPromotions, std::optional<bool>(false));
        const auto& other = *cart->items[4];
        QCOMPARE(other.productCode, std::optional<QString>("OTH6"));
        QCOMPARE(other.originalUnitValueVatIncluded, std::optional<double>(20));
        QCOMPARE(other.grossUnitValueVatIncluded, std::optional<double>(20));
        QCOMPARE(other.rowDiscountValue, std::optional<double>(5));
        QCOMPARE(other.netRowValueVatIncluded, std::optional<double>(35));
        QCOMPARE(other.quantity, 2.0);
        QCOMPARE(other.rowType, QStringLiteral("OTH"));
        QCOMPARE(other.itemTemplateCode, QStringLiteral("KIT"));
        QCOMPARE(other.fiscalExpenseTypeId, std::optional<qint64>(3));
        // A row that never had a discount sends no value at all, which differs from the 0 sent
        // after a discount was removed.
        QVERIFY(!cart->items[0]->rowDiscountValue);
    }

    // Building the cart changes the order itself. Three rows show the rule: the frame's manual MC
    // discount goes, the MA discount stays because its row may not take promotions, and the PR
    // discount stays because it is not a manual one.
    void componentCartDropsTheManualDiscountsOfRowsThatTakePromotions()
    {
        auto order = glassesOrder();
        giveFrameAManualDiscount(*order);
        order->OrderDetail[2]->addDiscount(1, WorkOrderDiscountType::MA, std::nullopt, 4);
        order->OrderDetail[2]->canApplyPromotions = false;
        order->OrderDetail[3]->addDiscount(1, WorkOrderDiscountType::PR, 5, 6);
        const auto cart = order->toPromoShoppingCart();
        QVERIFY(discountTypes(*order->OrderDetail[1]).isEmpty());
        // Removing the discount recomputes the net value from 110 back to 120, and the cart must
        // carry the recomputed figure.
        QCOMPARE(order->OrderDetail[1]->NetRowValueVatIncluded, 120.0);
        QCOMPARE(cart->items[0]->netRowValueVatIncluded, std::optional<double>(120));
        QCOMPARE(cart->items[0]->rowDiscountValue, std::optional<double>(0));
        QCOMPARE(discountTypes(*order->OrderDetail[2]), QStringList{"MA"});
        QCOMPARE(discountTypes(*order->OrderDetail[3]), QStringList{"PR"});
    }

    // The order cart holds the "GL" and "OTH" rows and leaves out the components. Here a changed
    // price, applyPromoEngine off or canApplyPromotions off is each enough to bar a row from
    // promotions.
    void orderCartHasTheTopLevelRowsAndTheVoucher()
    {
        auto order = glassesOrder();
        order->VoucherCode = QStringLiteral("V-30");
        order->VoucherValue = 30;
        order->OrderDetail[5]->IsOriginalPriceChanged = true;
        giveFrameAManualDiscount(*order);
        const auto cart = order->toOrderPromoShoppingCart();
        QCOMPARE(cart->items.size(), 2);
        QCOMPARE(cart->items[0]->rowType, QStringLiteral("GL"));
        QCOMPARE(cart->items[0]->canApplyPromotions, std::optional<bool>(true));
        QCOMPARE(cart->items[1]->rowNumber, std::optional<qint64>(6));
        QCOMPARE(cart->items[1]->canApplyPromotions, std::optional<bool>(false));
        QCOMPARE(cart->vouchers.size(), 1);
        // No discount is removed for this cart.
        QCOMPARE(discountTypes(*order->OrderDetail[1]), QStringList{"MC"});

        // The changed price is cleared first and applyPromoEngine is set back before the last
        // check, so that each condition is tried on its own.
        order->OrderDetail[5]->IsOriginalPriceChanged = false;
        order->OrderDetail[5]->applyPromoEngine = false;
        QCOMPARE(order->toOrderPromoShoppingCart()->items[1]->canApplyPromotions, std::optional<bool>(false));
        order->OrderDetail[5]->applyPromoEngine = true;
        order->OrderDetail[5]->canApplyPromotions = false;
        QCOMPARE(order->toOrderPromoShoppingCart()->items[1]->canApplyPromotions, std::optional<bool>(false));
    }

    // The code alone decides whether a voucher is sent. A missing value is passed on as missing,
    // an empty code still counts as a code, and a value without a code sends nothing.
    void orderVoucherGoesIntoTheCart_data()
    {
        QTest::addColumn<QString>("code"); // null: none
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<int>("vouchers");
        QTest::newRow("code and value") << "V-30" << std::optional<double>(30) << 1;
        QTest::newRow("code without value") << "V-30" << std::optional<double>() << 1;
        QTest::newRow("empty code") << "" << std::optional<double>(30) << 1;
        QTest::newRow("value without code") << QString() << std::optional<double>(30) << 0;
    }
    void orderVoucherGoesIntoTheCart()
    {
        QFETCH(QString, code);
        QFETCH(std::optional<double>, value);
        QFETCH(int, vouchers);
        WorkOrder order;
        // Keeps a null code apart from an empty one, since the two rows of the table expect
        // different results.
        if (!code.isNull())
            order.VoucherCode = code;
        order.VoucherValue = value;
        PromoShoppingCart cart;
        // The cart starts with a voucher in it, so the expected counts of 1 and 0 also prove that
        // the call replaces the list and does not append to it.
        cart.vouchers << std::make_shared<CartVouchers>();
        order.fillPromoCartVouchers(cart);
        QCOMPARE(cart.vouchers.size(), vouchers);
        if (vouchers == 1) {
            const auto& voucher = *cart.vouchers.first();
            QCOMPARE(voucher.voucherCode, code);
            QCOMPARE(voucher.amount, value);
            QCOMPARE(voucher.voucherAction, QStringLiteral("R"));
            QVERIFY(!voucher.categoryCode && !voucher.voucherStatus);
        }
    }

    // The category is looked at first: KC and KT give their own type. VRV and VR% give VC only
    // with a non-empty voucher code. Whatever is left goes by row type: PR for "GL", "CL" and
    // "OTH", and PC for frames, lenses and rows without a type.
    void effectsBecomeDiscountsOfTheirType_data()
    {
        QTest::addColumn<QString>("category"); // null: none
        QTest::addColumn<QString>("trigger");  // null: none
        QTest::addColumn<QString>("rowType");  // null: none
        QTest::addColumn<WorkOrderDiscountType>("type");
        QTest::newRow("KC") << "KC" << QString() << "FRM" << WorkOrderDiscountType::KC;
        QTest::newRow("KT with a voucher") << "KT" << "V1" << "OTH" << WorkOrderDiscountType::KT;
        QTest::newRow("VRV with a voucher on a frame") << "VRV" << "V1" << "FRM" << WorkOrderDiscountType::VC;
        QTest::newRow("VR% with a voucher on other") << "VR%" << "V1" << "OTH" << WorkOrderDiscountType::VC;
        QTest::newRow("VRV without a voucher on a frame") << "VRV" << QString() << "FRM" << WorkOrderDiscountType::PC;
        // An empty trigger code counts as no voucher, so the row type decides and "OTH" gives PR.
        QTest::newRow("VRV with an empty voucher on other") << "VRV" << "" << "OTH" << WorkOrderDiscountType::PR;
        QTest::newRow("promotion on glasses") << "PRV" << QString() << "GL" << WorkOrderDiscountType::PR;
        QTest::newRow("promotion on CL") << "PRV" << QString() << "CL" << WorkOrderDiscountType::PR;
        QTest::newRow("no category on a lens") << QString() << QString() << "LNL" << WorkOrderDiscountType::PC;
        QTest::newRow("a row without type") << "PRV" << QString() << QString() << WorkOrderDiscountType::PC;
    }
    void effectsBecomeDiscountsOfTheirType()
    {
        QFETCH(QString, category);
        QFETCH(QString, trigger);
        QFETCH(QString, rowType);
        QFETCH(WorkOrderDiscountType, type);
        Effect made;
        if (!category.isNull())
            made.effectCategory = category;
        if (!trigger.isNull())
            made.triggerVoucherCode = trigger;
        WorkOrderDetail row;
        if (!rowType.isNull())
            row.RowType = rowType;
        QCOMPARE(WorkOrder::discountTypeForEffect(made, row), type);
    }

    // Items are matched by row number, not by position: the reply lists 6, 99 and 2. Number 99 has
    // no row in the order and is passed over.
    void replyIsWrittenIntoTheRowsOfItsRowNumbers()
    {
        auto order = glassesOrder();
        auto& other = *order->OrderDetail[5];
        // Clears the 5 from glassesOrder(), so that the earlier promotion of 3 is the only
        // discount: 40 − 3 = 37.
        other.DiscountValue.reset();
        other.addDiscount(1, WorkOrderDiscountType::PR, 1, 3); // an earlier promotion, replaced
        other.NetRowValueVatIncluded = 37;
        PromoEngineResponse reply;
        reply.shoppingCart->items = {replyItem(6, 19.5, {effect("PRV", 10), effect("PRV", 5)}),
                                     replyItem(99, 1, {effect("PRV", 1)}), replyItem(2, 110, {})};
        int calls = 0;
        order->applyPromoEngineResponse(reply, [&] { ++calls; });
        QCOMPARE(calls, 1);
        QVERIFY(order->isRecalculated);
        // The new price has to be in the row before the old promotion is removed, because that
        // removal computes the net value. With the old price it would give 40 and not 39.
        QCOMPARE(other.GrossUnitValueVatIncluded, 19.5);
        QCOMPARE(discountTypes(other), (QStringList{"PR", "PR"}));
        // The two new effects add up to 10 + 5 = 15, and the earlier 3 no longer counts.
        QCOMPARE(other.DiscountValue, std::optional<double>(15));
        // Only the removal recomputes the net value: 2 × 19.50 with nothing off.
        QCOMPARE(other.NetRowValueVatIncluded, 39.0);
        QCOMPARE(other.discounts->first()->PromotionId, std::optional<qint64>(31));
        QCOMPARE(other.discounts->first()->DiscountCauseId, std::optional<qint64>(9));
        // An item without effects still writes its price into the row.
        QCOMPARE(order->OrderDetail[1]->GrossUnitValueVatIncluded, 110.0);
    }

    // The counterpart of the test above: with no earlier discount there is nothing to remove, so
    // nothing recomputes the net value. It stays 120 although discounts of 15 are added.
    void effectsOnARowWithoutDiscountsKeepItsNetValue()
    {
        auto order = glassesOrder();
        auto& frame = *order->OrderDetail[1];
        PromoEngineResponse reply;
        reply.shoppingCart->items = {replyItem(2, 120, {effect("PRV", 10), effect("PRV", 5)})};
        order->applyPromoEngineResponse(reply, {});
        QCOMPARE(discountTypes(frame), (QStringList{"PC", "PC"}));
        QCOMPARE(frame.DiscountValue, std::optional<double>(15));
        QCOMPARE(frame.NetRowValueVatIncluded, 120.0);
    }

    void recalculatingWithTheEngineAppliesItsReply()
    {
        auto order = glassesOrder();
        giveFrameAManualDiscount(*order);
        // A value that neither the reply nor the rows would give, so the check at the end shows
        // that the total was overwritten.
        order->GrossValueVatIncluded = 1;
        WorkOrder::setPromotionsEngine([this](std::shared_ptr<PromoShoppingCart> cart, auto done) {
            sentCart_ = cart;
            auto reply = std::make_shared<PromoEngineResponse>();
            reply->shoppingCart->items = {replyItem(2, 120, {effect("PRV", 12)})};
            // Answers from the event loop, after recalculate() has returned. The lambda holds
            // copies of the callback and the reply, which keeps both alive until then.
            QTimer::singleShot(0, [done, reply] { done(reply); });
        });
        std::optional<bool> result;
        order->recalculate(true, [&](bool ok) { result = ok; });
        // Has to come before anything that runs the event loop, since the answer is still waiting
        // there.
        QVERIFY(!result);
        QVERIFY(sentCart_);
        QCOMPARE(sentCart_->items.size(), 5);
        QTRY_VERIFY(result);
        QVERIFY(*result);
        QVERIFY(order->isRecalculated);
        QCOMPARE(discountTypes(*order->OrderDetail[1]), QStringList{"PC"});
        // Only the promotion's 12 is left. The manual 10 was dropped when the cart was built,
        // otherwise this would be 22.
        QCOMPARE(order->OrderDetail[1]->DiscountValue, std::optional<double>(12));
        // The reply carries no totals, and the order ends at 0. After an engine round the totals
        // are not added up from the rows, which would give 340.
        QCOMPARE(order->GrossValueVatIncluded, 0.0);
        QCOMPARE(order->NetValueVatIncluded, 0.0);
        QCOMPARE(order->DiscountValue, std::optional<double>(0));
    }

    // A reply object without items fails just like a null reply or an engine that isn't set.
    void failedEngineCallPutsTheOrderBack_data()
    {
        QTest::addColumn<QString>("engine"); // how it answers
        QTest::newRow("empty reply") << "empty";
        QTest::newRow("no reply") << "null";
        QTest::newRow("no engine") << "none";
    }
    void failedEngineCallPutsTheOrderBack()
    {
        QFETCH(QString, engine);
        auto order = glassesOrder();
        giveFrameAManualDiscount(*order);
        // Figures that fit the rows: 340 gross less 10 on the frame and 5 on the "OTH" row is 325.
        // They are set by hand so that putting them back can be told from zeroing them.
        order->GrossValueVatIncluded = 340;
        order->NetValueVatIncluded = 325;
        order->DiscountValue = 15;
        // Copies the list but shares the discount objects. The later comparison is by pointer, so
        // the very same objects have to come back, not equal new ones.
        const auto discountsBefore = order->OrderDetail[1]->discounts;
        if (engine == "none")
            WorkOrder::setPromotionsEngine({});
        else
            WorkOrder::setPromotionsEngine([engine](auto, auto done) {
                done(engine == "empty" ? std::make_shared<PromoEngineResponse>() : nullptr);
            });
        std::optional<bool> result;
        order->recalculate(true, [&](bool ok) { result = ok; });
        // Waits if need be, so the test holds whether the failure is reported at once or from the
        // event loop.
        QTRY_VERIFY(result);
        QVERIFY(!*result);
        QVERIFY(!order->isRecalculated);
        const auto& frame = *order->OrderDetail[1];
        // The manual discount was taken off to build the cart, so a failure has to restore the
        // list, the discount value, the net value and the VAT of the row as well as the order's
        // totals.
        QCOMPARE(frame.discounts, discountsBefore);
        QCOMPARE(frame.DiscountValue, std::optional<double>(10));
        QCOMPARE(frame.NetRowValueVatIncluded, 110.0);
        QCOMPARE(frame.VatValue, std::optional<double>(19.84));
        QCOMPARE(order->GrossValueVatIncluded, 340.0);
        QCOMPARE(order->NetValueVatIncluded, 325.0);
        QCOMPARE(order->DiscountValue, std::optional<double>(15));
    }

    // Rows come from the server: two whose parents name each other must not send the walk
    // from a row to its children round for ever. Each loses its manual discount once.
    void rowsThatAreEachOthersParentArePricedOnce()
    {
        const QString firstId = QStringLiteral("0A000000-0000-4000-8000-00000000000A");
        const QString secondId = QStringLiteral("0A000000-0000-4000-8000-00000000000B");
        auto first = detail(1, "FRM", 100, 1, std::nullopt, 90, secondId);
        auto second = detail(2, "LNR", 80, 1, std::nullopt, 75, firstId);
        // detail() gives an id to "GL" rows only, so these two get theirs here, closing the loop
        // between them.
        first->OrderDetailId = firstId;
        second->OrderDetailId = secondId;
        first->addDiscount(1, WorkOrderDiscountType::MA, std::nullopt, 10);
        second->addDiscount(1, WorkOrderDiscountType::MA, std::nullopt, 5);
        for (const auto& row : {first, second})
            row->applyPromoEngine = true;
        auto order = std::make_shared<WorkOrder>();
        order->OrderDetail = {first, second};
        WorkOrder::setPromotionsEngine([this](std::shared_ptr<PromoShoppingCart> cart, auto done) {
            sentCart_ = cart;
            auto reply = std::make_shared<PromoEngineResponse>();
            // Same prices and no effects, so a change in the net values can only come from
            // removing the manual discounts.
            reply->shoppingCart->items = {replyItem(1, 100, {}), replyItem(2, 80, {})};
            done(reply);
        });
        std::optional<bool> result;
        order->recalculate(true, [&](bool ok) { result = ok; });
        QTRY_VERIFY(result);
        QVERIFY(*result);
        // Neither row is top level, yet both must reach the engine.
        QCOMPARE(sentCart_->items.size(), 2);
        for (const auto& row : {first, second}) {
            QVERIFY(discountTypes(*row).isEmpty());
            QCOMPARE(row->DiscountValue, std::optional<double>(0));
        }
        // The net values return to the full price: 90 becomes 100 and 75 becomes 80.
        QCOMPARE(first->NetRowValueVatIncluded, 100.0);
        QCOMPARE(second->NetRowValueVatIncluded, 80.0);
    }

    // Two rounds out at once (the configurator reprices before the engine answered): when the
    // older answers last, its reply is not written into the rows, its failure puts nothing
    // back, and its completion does not run; the newer one alone prices the order.
    void anOlderRoundAnsweringLastChangesNothing_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("an older reply") << false;
        QTest::newRow("an older failure") << true;
    }
    void anOlderRoundAnsweringLastChangesNothing()
    {
        QFETCH(bool, olderFails);
        auto order = glassesOrder();
        QList<std::function<void(std::shared_ptr<PromoEngineResponse>)>> answers;
        // This engine only stores the callbacks, which lets the test choose the order in which the
        // two rounds are answered.
        WorkOrder::setPromotionsEngine([&answers](auto, auto done) { answers.append(done); });
        const auto pricedFrame = [](double promotion) {
            auto reply = std::make_shared<PromoEngineResponse>();
            reply->shoppingCart->items = {replyItem(2, 120, {effect("PRV", promotion)})};
            return reply;
        };
        QList<bool> told;
        order->recalculate(true, [&](bool ok) { told.append(ok); });
        // Starts the newer round while the first is still open. Both reach the engine, as the
        // count of 2 below shows.
        order->recalculate(true, [&](bool ok) { told.append(ok); });
        QCOMPARE(answers.size(), 2);
        answers.at(1)(pricedFrame(12));
        QCOMPARE(told, QList<bool>{true});
        const auto& frame = *order->OrderDetail[1];
        QCOMPARE(frame.DiscountValue, std::optional<double>(12));

        answers.at(0)(olderFails ? nullptr : pricedFrame(30));
        // Still a single entry: the older round reports neither success nor failure to its caller.
        QCOMPARE(told, QList<bool>{true});
        QCOMPARE(discountTypes(frame), QStringList{"PC"});
        // Neither 30 nor 42: the late reply does not replace the newer promotion and is not added
        // to it.
        QCOMPARE(frame.DiscountValue, std::optional<double>(12));
        QCOMPARE(frame.NetRowValueVatIncluded, 120.0);
        QVERIFY(order->isRecalculated);
    }

    void nonCumulativeVoucherStopsPromotionsOnEveryRow()
    {
        auto order = glassesOrder();
        giveFrameAManualDiscount(*order);
        // No voucher code is set on the order, so the flag alone is enough to turn promotions off.
        order->isVoucherCumulative = false;
        WorkOrder::setPromotionsEngine([this](std::shared_ptr<PromoShoppingCart> cart, auto done) {
            sentCart_ = cart;
            done(std::make_shared<PromoEngineResponse>());
        });
        order->recalculate(true, [](bool) {});
        QVERIFY(sentCart_);
        for (const auto& item : sentCart_->items)
            QCOMPARE(item->canApplyPromotions, std::optional<bool>(false));
        // The flag is cleared on the order's own rows, the "GL" row included, though that one is
        // not in the cart that was sent.
        for (const auto& row : order->OrderDetail)
            QVERIFY(!row->canApplyPromotions);
        // A row that may not take promotions keeps its manual discount in the cart.
        QCOMPARE(sentCart_->items[0]->rowDiscountValue, std::optional<double>(10));
    }
};

// Q_OBJECT is used in a source file here, so the generated .moc has to be included after the
// class, or its meta-object would be missing at link time.
BREVAN_TEST(WorkOrderPromotionsTests)
#include "WorkOrderPromotionsTests.moc"
