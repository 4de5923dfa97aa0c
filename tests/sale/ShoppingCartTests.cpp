// The cart model: rows and their numbers, loyalty points, the points discount, gift cards
// mixed with goods, and a row's price change.
#include "SaleTestSupport.h"
#include "TestRegistry.h"

#include "records/LoyaltyRecords.h"
#include "records/PromotionRecords.h"

#include <QTest>
#include <limits>

using namespace sale_testing;

namespace {
// Reads the numbers in list order, so a result of 1, 2, 3 proves both the numbering and its order.
QList<qint64> rowNumbers(const ShoppingCart& cart)
{
    QList<qint64> numbers;
    for (const auto& row : cart.cartItems)
        numbers << row->RowNumber;
    return numbers;
}

// Builds a card with all the parts fidelityPoints needs, so that a test can take away one part at
// a time. The spend amount itself may be missing.
std::shared_ptr<FidelityCard> cardWithSpendAmount(std::optional<double> spendAmountForPoint)
{
    auto card = std::make_shared<FidelityCard>();
    card->cardInfo = std::make_shared<CardInfo>();
    card->fidelityCardType = std::make_shared<FidelityCardTypes>();
    card->fidelityCardType->spendAmountForPoint = spendAmountForPoint;
    return card;
}

// Discount cause and value keep their defaults, so effectTexts shows such an effect as "0:0:" and
// its row number. That sets it apart from the points discount, whose cause is -2.
std::shared_ptr<Effect> engineEffect(qint64 rowNumber)
{
    auto effect = std::make_shared<Effect>();
    effect->rowNumber = rowNumber;
    effect->promotionId = 70 + rowNumber;
    return effect;
}

// The cart's effects as "cause:value" texts.
QStringList effectTexts(const ShoppingCart& cart)
{
    QStringList texts;
    // The row number follows as a third part, as in "-2:5:1". A cart without an effects list and
    // one with an empty list give the same result, so the tests check cart.effects itself where
    // the difference matters.
    for (const auto& effect : cart.effects.value_or(QList<std::shared_ptr<Effect>>()))
        texts << QStringLiteral("%1:%2:%3").arg(effect->discountCauseId).arg(effect->rowDiscountValue).arg(effect->rowNumber);
    return texts;
}
}

class ShoppingCartTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aNewCartIsEmptyAndUnpriced()
    {
        const ShoppingCart cart;
        QVERIFY(cart.cartItems.isEmpty());
        QCOMPARE(cart.netValue, 0.0);
        QVERIFY(!cart.isRecalculated);
        // This is an optional flag: a new cart has no value in it, which is not the same as false.
        QVERIFY(!cart.isItemAdded);
        // Both rows exist from the start, so they can be read before anything has been added or
        // removed.
        QVERIFY(cart.lastItemAdded && cart.lastItemRemoved);
        QVERIFY(!cart.effects && !cart.usedPoints && !cart.voucherSaleAmount);
        QCOMPARE(cart.receiptType, QString());
    }

    void rowsAreNumberedInListOrderAfterAdditionsAndRemovals()
    {
        auto cart = cartOf({product("A", 1), product("B", 2), product("C", 3)});
        QCOMPARE(rowNumbers(*cart), (QList<qint64>{1, 2, 3}));
        QCOMPARE(cart->isItemAdded, std::optional<bool>(true));
        QCOMPARE(cart->lastItemAdded, cart->cartItems.last());

        // Taken before the removal, to check afterwards that lastItemRemoved is this very row.
        const auto first = cart->cartItems.first();
        cart->removeItem(0);
        // B and C move up from 2 and 3 to 1 and 2, leaving no gap in the numbers.
        QCOMPARE(rowNumbers(*cart), (QList<qint64>{1, 2}));
        QCOMPARE(cart->cartItems.first()->barcodeInfo->Code, QStringLiteral("B"));
        QCOMPARE(cart->lastItemRemoved, first);
        // The removal clears the flag back to no value; it does not set it to false.
        QVERIFY(!cart->isItemAdded);
    }

    void removingAPositionOutsideTheRowsChangesNothing_data()
    {
        // The cart has two rows, so only 0 and 1 are valid. The cases cover both edges and the
        // largest possible position.
        QTest::addColumn<qsizetype>("position");
        QTest::newRow("before the first") << qsizetype(-1);
        QTest::newRow("one past the last") << qsizetype(2);
        QTest::newRow("far beyond") << std::numeric_limits<qsizetype>::max();
    }
    void removingAPositionOutsideTheRowsChangesNothing()
    {
        QFETCH(qsizetype, position);
        auto cart = cartOf({product("A", 1), product("B", 2)});
        const auto removedBefore = cart->lastItemRemoved;
        cart->removeItem(position);
        QCOMPARE(rowNumbers(*cart), (QList<qint64>{1, 2}));
        QCOMPARE(cart->lastItemRemoved, removedBefore);
        // Still true from the last addition: a refused removal does not clear the flag as a real
        // one does.
        QCOMPARE(cart->isItemAdded, std::optional<bool>(true));
    }

    void anAddedRowTakesTheProductItselfAndLeavesTheTotals()
    {
        auto cart = std::make_shared<ShoppingCart>();
        // Totals that no product could explain, so that any recalculation during addItem would
        // show.
        cart->netValue = 40;
        cart->grossValue = 45;
        auto info = product("F1", 12.50, 2);
        info->FiscalExpenseTypeId = 3;
        info->FiscalExpenseTypeCode = QStringLiteral("AD");
        info->serialNumber = QStringLiteral("SN-9");
        cart->addItem(info);

        const auto row = cart->cartItems.last();
        // The row shares the product object and does not copy it, so later changes to the product
        // are seen through the row.
        QCOMPARE(row->barcodeInfo, info);
        QCOMPARE(row->GrossUnitValue, 12.50);
        // An unpriced row starts with the unit price as its net value. It is not multiplied by the
        // quantity of 2.
        QCOMPARE(row->NetRowValue, 12.50);
        QCOMPARE(row->Quantity, 2.0);
        QCOMPARE(row->fiscalExpenseTypeId, std::optional<qint64>(3));
        QCOMPARE(row->fiscalExpenseTypeCode, std::optional<QString>(QStringLiteral("AD")));
        QCOMPARE(row->serialNumber, std::optional<QString>(QStringLiteral("SN-9")));
        QCOMPARE(cart->netValue, 40.0);
        QCOMPARE(cart->grossValue, 45.0);
    }

    void fidelityPointsTruncateTheNetValueOverTheSpendAmount_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<double>("netValue");
        QTest::addColumn<std::optional<double>>("spendAmount");
        QTest::addColumn<qint64>("points");
        // 99.99 / 10 = 9.999, and only whole points count, so 9.
        QTest::newRow("99.99 at 10 a point") << true << 99.99 << std::optional<double>(10) << qint64(9);
        QTest::newRow("49.99 at 5 a point") << true << 49.99 << std::optional<double>(5) << qint64(9);
        // -49.99 / 5 = -9.998 is cut towards zero to -9; rounding down would give -10.
        QTest::newRow("a refund earns negative points") << true << -49.99 << std::optional<double>(5) << qint64(-9);
        // In binary floating point 0.70 / 0.10 comes out just below 7, and plain truncation would
        // lose a point. The next row is the same case, just below 23.
        QTest::newRow("0.70 at 0.10 is 7, whatever the binary quotient")
            << true << 0.70 << std::optional<double>(0.10) << qint64(7);
        QTest::newRow("2.30 at 0.10 is 23") << true << 2.30 << std::optional<double>(0.10) << qint64(23);
        QTest::newRow("no loyalty card") << false << 99.99 << std::optional<double>(10) << qint64(0);
        QTest::newRow("no spend amount") << true << 99.99 << std::optional<double>() << qint64(0);
        // A spend amount of 0 earns nothing, so there is no division by zero.
        QTest::newRow("a spend amount of 0") << true << 99.99 << std::optional<double>(0) << qint64(0);
        // 1e300 / 0.01 is far beyond a qint64. The result stops at the largest value, since
        // converting such a double directly is undefined.
        QTest::newRow("beyond a whole number") << true << 1e300 << std::optional<double>(0.01)
                                               << std::numeric_limits<qint64>::max();
    }
    void fidelityPointsTruncateTheNetValueOverTheSpendAmount()
    {
        QFETCH(bool, card);
        QFETCH(double, netValue);
        QFETCH(std::optional<double>, spendAmount);
        QFETCH(qint64, points);
        ShoppingCart cart;
        if (card)
            cart.fidelityCard = cardWithSpendAmount(spendAmount);
        cart.netValue = netValue;
        QCOMPARE(cart.fidelityPoints(), points);
    }

    void fidelityPointsNeedTheCardInfoAndType()
    {
        ShoppingCart cart;
        cart.netValue = 100;
        cart.fidelityCard = cardWithSpendAmount(10);
        cart.fidelityCard->cardInfo.reset();
        QCOMPARE(cart.fidelityPoints(), qint64(0));
        // A complete new card, so that only the type is missing in the second check.
        cart.fidelityCard = cardWithSpendAmount(10);
        cart.fidelityCard->fidelityCardType.reset();
        QCOMPARE(cart.fidelityPoints(), qint64(0));
    }

    void usedPointsKeepOnePointsDiscountAmongTheCartEffects()
    {
        ShoppingCart cart;
        // Adds an effect with cause -2, the value of the points and the next free number, here 1.
        cart.setUsedPoints(100, 5.0);
        QCOMPARE(cart.usedPoints, std::optional<qint64>(100));
        QCOMPARE(effectTexts(cart), QStringList{"-2:5:1"});

        // A second use replaces the first discount. Adding to it would leave two effects, or a
        // value of 15.
        cart.setUsedPoints(200, 10.0);
        QCOMPARE(cart.usedPoints, std::optional<qint64>(200));
        QCOMPARE(effectTexts(cart), QStringList{"-2:10:1"});

        cart.setUsedPoints(std::nullopt, std::nullopt);
        QVERIFY(!cart.usedPoints);
        QCOMPARE(effectTexts(cart), QStringList());
        // Removing the discount leaves an empty list behind; the list itself is not reset.
        QVERIFY(cart.effects);
    }

    void thePointsDiscountJoinsTheEngineEffects()
    {
        ShoppingCart cart;
        // Two effects from the engine take numbers 1 and 2, so the points discount below becomes
        // number 3.
        cart.effects = QList<std::shared_ptr<Effect>>{engineEffect(1), engineEffect(2)};
        cart.setUsedPoints(50, 2.5);
        QCOMPARE(effectTexts(cart), (QStringList{"0:0:1", "0:0:2", "-2:2.5:3"}));
        // Only the points discount goes; the engine's effects keep their place and numbers.
        cart.setUsedPoints(std::nullopt, std::nullopt);
        QCOMPARE(effectTexts(cart), (QStringList{"0:0:1", "0:0:2"}));
    }

    void pointsWithoutAValueAreWorthNothing()
    {
        ShoppingCart cart;
        cart.setUsedPoints(30, std::nullopt);
        QCOMPARE(cart.usedPoints, std::optional<qint64>(30));
        // The effect is still recorded, with a value of 0, so the used points do not get lost.
        QCOMPARE(effectTexts(cart), QStringList{"-2:0:1"});
        ShoppingCart untouched;
        untouched.setUsedPoints(std::nullopt, std::nullopt);
        // Clearing points that were never used does not create a list, unlike the cart above that
        // once had a discount.
        QVERIFY(!untouched.effects);
    }

    void giftCardsMixedWithGoods_data()
    {
        // Style 7 is the one passed in as a gift card style, so 9 stands for goods.
        QTest::addColumn<QList<int>>("rowStyles"); // 0: a product without style
        QTest::addColumn<std::optional<qint64>>("voucherSaleStyleId");
        QTest::addColumn<bool>("voucherSale");
        QTest::addColumn<bool>("mixes");
        QTest::newRow("gift cards only") << QList<int>{7, 7} << std::optional<qint64>() << false << false;
        QTest::newRow("gift card and goods") << QList<int>{7, 9} << std::optional<qint64>() << false << true;
        QTest::newRow("goods only") << QList<int>{9} << std::optional<qint64>() << false << false;
        QTest::newRow("gift card and a product without style") << QList<int>{7, 0} << std::optional<qint64>() << false
                                                                << true;
        // Style 8 is not in the list passed in; it counts as a gift card only because the cart
        // names it as the voucher sale's style. Together with style 9 the cart is mixed.
        QTest::newRow("the voucher sale's style counts as a gift card")
            << QList<int>{8, 9} << std::optional<qint64>(8) << true << true;
        // A voucher sale without a style of its own has no row to stand for it. Any row then makes
        // the cart mixed, even a gift card, while the empty cart in the next case does not.
        QTest::newRow("voucher without a row, cart with rows") << QList<int>{7} << std::optional<qint64>() << true << true;
        QTest::newRow("voucher without a row, empty cart") << QList<int>{} << std::optional<qint64>() << true << false;
    }
    void giftCardsMixedWithGoods()
    {
        QFETCH(QList<int>, rowStyles);
        QFETCH(std::optional<qint64>, voucherSaleStyleId);
        QFETCH(bool, voucherSale);
        QFETCH(bool, mixes);
        ShoppingCart cart;
        for (int style : rowStyles) {
            auto info = product(QString::number(style), 1);
            // Style 0 leaves StyleId unset, so the row is tested as a product without any style,
            // which counts as goods.
            if (style != 0)
                info->StyleId = style;
            cart.addItem(info);
        }
        cart.voucherSaleStyleId = voucherSaleStyleId;
        if (voucherSale)
            cart.voucherSaleTicketType = TicketType::FinancialVoucher;
        QCOMPARE(cart.mixesGiftCardsAndProducts({7}), mixes);
    }

    void aRowGoesToThePriceDialogAndTakesItsResult()
    {
        auto info = product("F1", 22);
        info->Name = QStringLiteral("Frame");
        auto cart = cartOf({product("A", 1), info});
        const auto row = cart->cartItems.at(1);
        // The row now differs from its product on purpose: 2 pieces at 20 make 40, less 4, or 10
        // percent, gives 36.
        row->GrossUnitValue = 20;
        row->NetRowValue = 36;
        row->Quantity = 2;
        row->DiscountValue = 4;
        row->DiscountPercentage = 10;

        const auto item = row->toPriceChangeItem();
        // The second row of the cart, so number 2 and not index 1.
        QCOMPARE(item->rowNumber, qint64(2));
        QCOMPARE(item->name, QStringLiteral("Frame"));
        QCOMPARE(item->code, QStringLiteral("F1"));
        // The original price comes from the product, 22, while the unit value below is the row's
        // current 20.
        QCOMPARE(item->originalPrice, 22.0);
        QCOMPARE(item->grossUnitValue, 20.0);
        QCOMPARE(item->netRowValue, 36.0);
        QCOMPARE(item->quantity, 2.0);
        QCOMPARE(item->discountValue, 4.0);
        QCOMPARE(item->discountPercentage, 10.0);
        QCOMPARE(item->effectCategory, QString());
        // The item always brings a discount cause here, though none was chosen; its limit of 1.0
        // can be read without a null check.
        QCOMPARE(item->discountCause->maxDiscount, 1.0);

        PriceChangeResult result;
        // The result's values belong together: 25 less 10 is 15, and 10 is 40 percent of 25.
        result.netRowValueVatIncluded = 15;
        result.grossUnitValueVatIncluded = 25;
        result.discountValue = 10;
        result.discountPercentage = 40;
        result.canApplyPromotions = false;
        row->applyPriceChange(result);
        QCOMPARE(row->NetRowValue, 15.0);
        QCOMPARE(row->GrossUnitValue, 25.0);
        QCOMPARE(row->DiscountValue, 10.0);
        QCOMPARE(row->DiscountPercentage, 40.0);
        QVERIFY(!row->canApplyPromotions);
        // The result carries no quantity, so the row keeps its own.
        QCOMPARE(row->Quantity, 2.0);
        // Only the row changes. The cart's total stays as it was until something prices the cart
        // again.
        QCOMPARE(cart->netValue, 0.0);
    }
};

BREVAN_TEST(ShoppingCartTests)
#include "ShoppingCartTests.moc"
