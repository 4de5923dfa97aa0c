// The pricing rules of a pair of glasses: a discount spread over the components, kit prices
// and the kit difference, the glasses' totals and amounts, fixed discount causes and the
// chain's customization rule.
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "optical/configurator/GlassesPricing.h"
#include "records/NumberText.h"
#include "records/FixedDiscountCause.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace optical_testing;
using namespace glasses_pricing;

namespace {
using Values = QList<double>;

// Components worth `values` (unit prices, quantity 1), with net values `nets` when given.
std::shared_ptr<WorkOrder> orderOfValues(const Values& values, const Values& nets = {})
{
    QList<std::shared_ptr<WorkOrderDetail>> parts;
    for (qsizetype index = 0; index < values.size(); ++index) {
        // Components are numbered from 2 because the glasses themselves come first in the order,
        // so component 0 of `values` is later read as `OrderDetail.at(1)`.
        auto row = component(QStringLiteral("SRV"), values.at(index), 1, index + 2);
        // A `nets` list shorter than `values` leaves the remaining rows with the net that
        // `component` gave them, which the spreading test expects to equal the unit price.
        if (index < nets.size())
            row->NetRowValueVatIncluded = nets.at(index);
        parts << row;
    }
    return glassesOrder(parts);
}

// Joins the discounts of the glasses' components in row order, so one string comparison checks
// type, amount and cause of every share at once. "MA 6.00 3" is type MA, 6.00 off, cause 3.
QString discountsOfComponents(const WorkOrder& order)
{
    QStringList texts;
    // A component without discounts is written as "-" instead of being skipped, so an expected
    // text also shows which component got nothing.
    for (const auto& row : components(order, *order.OrderDetail.first()))
        texts << (discountTexts(*row).isEmpty() ? QStringLiteral("-") : discountTexts(*row).join(QLatin1Char('+')));
    return texts.join(QStringLiteral(" | "));
}
}

// Qt Test runs each private slot as a test and calls a slot once per row of the matching `_data`
// slot. The names and types in QFETCH must match the columns added there. Every test builds its
// own order, so no state passes from one to the next. The usual pattern is to build rows, call one
// or two pricing functions, then compare the rows they changed in place.
class GlassesPricingTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the components' values, which set the proportions, and their nets, which cap
    // what a component can take. An empty `nets` means that net equals value.
    void spreadsOverTheComponents_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<Values>("nets");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("discounts");
        // The smaller component gets 40/100 of 10.00 = 4.00 and the largest gets what is left,
        // 6.00. Giving the remainder to one row keeps the sum of the shares equal to the amount.
        QTest::newRow("60/40: the largest takes what is left")
            << Values{60, 40} << Values{} << 10.0 << "MA 6.00 3 | MA 4.00 3";
        // A third of 10.00 rounds to 3.33, and three of those make 9.99. The largest takes 10.00 -
        // 2 x 3.33 = 3.34, and among equal values the first row counts as the largest.
        QTest::newRow("3 x 10: the earliest of equals is the largest")
            << Values{10, 10, 10} << Values{} << 10.0 << "MA 3.34 3 | MA 3.33 3 | MA 3.33 3";
        // The second share would be 4.00 but its net is 2.00, so it stops there and the largest
        // takes 10.00 - 2.00 = 8.00.
        QTest::newRow("a share is cut at the row's net value")
            << Values{60, 40} << Values{60, 2} << 10.0 << "MA 8.00 3 | MA 2.00 3";
        // The largest would take 6.00 but has a net of 5.00. The 1.00 it cannot hold is added to
        // the other's 4.00, giving 5.00 each.
        QTest::newRow("the largest is cut at its net value, the rest goes to the other")
            << Values{60, 40} << Values{5, 40} << 10.0 << "MA 5.00 3 | MA 5.00 3";
        QTest::newRow("an amount of 0 in cents spreads nothing")
            << Values{60, 40} << Values{} << 0.004 << "- | -";
        // With a total value of 0 there are no proportions to divide by. The first row counts as
        // the largest and takes 3.00, its whole net; the other 7.00 is dropped, since the second
        // row has a net of 0.
        QTest::newRow("components worth nothing: all to the largest, cut at its net")
            << Values{0, 0} << Values{3, 0} << 10.0 << "MA 3.00 3 | -";
        // The amount is rounded to cents before it is divided. 20/100 of 10.01 is 2.00 for each
        // small row, and the largest takes 10.01 - 4.00 = 6.01.
        QTest::newRow("10.005 is 10.01") << Values{60, 20, 20} << Values{} << 10.005 << "MA 6.01 3 | MA 2.00 3 | MA 2.00 3";
        // The row at -5 still counts in the total of 100, so the last row's share stays 20/100 of
        // 10.00 = 2.00. The share of the negative row falls to the largest: 6.00 + 2.00 = 8.00.
        QTest::newRow("a component already below nothing takes none")
            << Values{60, 20, 20} << Values{60, -5, 20} << 10.0 << "MA 8.00 3 | - | MA 2.00 3";
        // The largest has a net of 0, so the whole 10.00 moves to the other row, well within its
        // net of 40. A share of zero must leave no discount record behind.
        QTest::newRow("a largest at nothing gets no record of nothing")
            << Values{60, 40} << Values{0, 40} << 10.0 << "- | MA 10.00 3";
    }
    void spreadsOverTheComponents()
    {
        QFETCH(Values, values);
        QFETCH(Values, nets);
        QFETCH(double, amount);
        QFETCH(QString, discounts);
        const auto order = orderOfValues(values, nets);
        spreadOverGlassesComponents(*order, *order->OrderDetail.first(), WorkOrderDiscountType::MA, 3, amount);
        QCOMPARE(discountsOfComponents(*order), discounts);
        // Net values are left to the kit pricing that follows.
        QCOMPARE(order->OrderDetail.at(1)->NetRowValueVatIncluded, nets.isEmpty() ? values.first() : nets.first());
    }

    // The glasses' manual discounts are added up before spreading: 4 + 6 = 10.00, which over 60/40
    // gives 6.00 and 4.00.
    void glassesManualDiscountGoesToTheComponents()
    {
        const auto order = orderOfValues({60, 40});
        auto& glasses = *order->OrderDetail.first();
        glasses.addDiscount(11, WorkOrderDiscountType::MA, std::nullopt, 4);
        glasses.addDiscount(12, WorkOrderDiscountType::MA, std::nullopt, 6);
        // A share left by an earlier spreading. If it were kept, the first component would show
        // the 99.00 as well and the discount would grow with each recalculation.
        order->OrderDetail.at(1)->addDiscount(11, WorkOrderDiscountType::MA, std::nullopt, 99);
        spreadGlassesManualDiscount(*order, glasses);
        // The earlier shares go; the cause is the glasses' last "MA"; the glasses keep theirs.
        QCOMPARE(discountsOfComponents(*order), QStringLiteral("MA 6.00 12 | MA 4.00 12"));
        QCOMPARE(discountTexts(glasses), (QStringList{"MA 4.00 11", "MA 6.00 12"}));
    }

    // The difference between the components' worth and the kit price becomes a "KT" discount with
    // cause -5, spread by value. For 120 against 100 it is 20.00: 72/120 of it is 12.00 and 48/120
    // is 8.00.
    void kitPriceDifference_data()
    {
        QTest::addColumn<bool>("savedComponents");
        QTest::addColumn<std::optional<double>>("kitPrice");
        QTest::addColumn<QString>("discounts");
        QTest::newRow("saved glasses of a priced kit: 120 over 100")
            << true << std::optional<double>(100) << "KT 12.00 -5 | KT 8.00 -5";
        // The price alone is not enough: the earlier state of the glasses must already hold
        // components. Here it holds none, so even a kit price of 100 under a worth of 120 gives no
        // discount.
        QTest::newRow("glasses new in the configurator get none") << false << std::optional<double>(100) << "- | -";
        QTest::newRow("a kit without a price gets none") << true << std::optional<double>() << "- | -";
        QTest::newRow("a kit price of 0 is no price") << true << std::optional<double>(0) << "- | -";
        // The difference would be 120 - 130 = -10.00. It is not turned into a surcharge or a
        // negative discount.
        QTest::newRow("components worth less than the kit get none") << true << std::optional<double>(130) << "- | -";
    }
    void kitPriceDifference()
    {
        QFETCH(bool, savedComponents);
        QFETCH(std::optional<double>, kitPrice);
        QFETCH(QString, discounts);
        const auto saved = glassesOrder({component(QStringLiteral("FRM"), 72, 1, 2), component(QStringLiteral("LNR"), 48, 1, 3)},
                                        120);
        // The discounts go on the copy, while `saved` is passed as the state before the change.
        const auto working = saved->copy();
        // Glasses with the same price of 120 but no components, standing for a pair whose
        // components were not there before.
        const auto before = glassesOrder({}, 120);
        applyKitPriceDiscount(*working, *working->OrderDetail.first(), savedComponents ? saved.get() : before.get(),
                              kitPrice);
        QCOMPARE(discountsOfComponents(*working), discounts);
    }

    // The matching kit detail decides the price. A lower one keeps the unit price and gives a "KC"
    // discount, a higher one replaces the unit price without a discount, and one without a price
    // changes nothing but the engine flag.
    void kitDetailPricesAComponent_data()
    {
        QTest::addColumn<std::optional<double>>("kitPrice");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<QString>("discounts");
        QTest::addColumn<bool>("applyPromoEngine");
        QTest::addColumn<double>("net");
        // (50 - 30) x 2 = 40.00 off a gross of 100.00 leaves 60.00. The unit price has to stay at
        // 50, or the next repricing would find no difference to discount.
        QTest::newRow("a lower kit price is a KC discount of the difference x quantity")
            << std::optional<double>(30) << 50.0 << "KC 40.00 -5" << false << 60.0;
        QTest::newRow("a higher kit price raises the unit price")
            << std::optional<double>(70) << 70.0 << "" << false << 140.0;
        QTest::newRow("a kit detail without a price leaves the engine to price it")
            << std::optional<double>() << 50.0 << "" << true << 100.0;
    }
    void kitDetailPricesAComponent()
    {
        QFETCH(std::optional<double>, kitPrice);
        QFETCH(double, unitPrice);
        QFETCH(QString, discounts);
        QFETCH(bool, applyPromoEngine);
        QFETCH(double, net);
        const auto lens = component(QStringLiteral("LNR"), 50, 2, 2);
        // The flag starts at the opposite of the expected value, so the check passes only if the
        // pricing call really sets it.
        lens->applyPromoEngine = !applyPromoEngine;
        const auto order = glassesOrder({lens});
        // The frame's detail comes first and has another price, which shows that the detail is
        // matched to the component and not simply taken from the front. Its price of 10 would give
        // a discount of 80.00 instead of 40.00.
        const auto template_ = kit({kitDetail(QStringLiteral("FRM"), 10), kitDetail(QStringLiteral("LNR"), kitPrice)});
        // Repricing again and again keeps one kit discount.
        for (int reload = 0; reload < 3; ++reload)
            priceComponentFromKit(*order, *lens, *template_);
        QCOMPARE(discountTexts(*lens).join(QLatin1Char('+')), discounts);
        QCOMPARE(lens->GrossUnitValueVatIncluded, unitPrice);
        QCOMPARE(lens->applyPromoEngine, applyPromoEngine);
        QCOMPARE(lens->NetRowValueVatIncluded, net);
        // VAT is taken out of the net after the kit discount, not out of the gross. For a net of
        // 60.00 at 22 % it is 60 - 60 / 1.22 = 10.82.
        QCOMPARE(lens->VatValue.value_or(-1), vatOfIncludedValue(net, 0.22));
        QCOMPARE(lens->IsOriginalPriceChanged.value_or(false), kitPrice.has_value());
    }

    // A kit with no details leaves the flag as it was, unlike a matching detail without a price,
    // which turns the engine on.
    void kitWithoutDetailsLeavesTheEngineFlag()
    {
        const auto lens = component(QStringLiteral("LNR"), 50);
        lens->applyPromoEngine = false;
        const auto order = glassesOrder({lens});
        priceComponentFromKit(*order, *lens, *kit({}));
        QVERIFY(!lens->applyPromoEngine);
    }

    // Follows one pair from its component discounts to the glasses' row and then to the amounts.
    // The frame is 100 - 10 - 5 = 85.00, the service 2 x 15 = 30.00 and the default service 20.00.
    void glassesTotalsAndAmounts()
    {
        const auto frame = component(QStringLiteral("FRM"), 100, 1, 2);
        frame->addDiscount(1, WorkOrderDiscountType::MC, std::nullopt, 10);
        frame->addDiscount(1, WorkOrderDiscountType::PR, std::nullopt, 5);
        const auto service = component(QStringLiteral("SRV"), 15, 2, 3);
        const auto defaultService = component(QStringLiteral("SRD"), 20, 1, 4);
        const auto order = glassesOrder({frame, service, defaultService});
        auto& glasses = *order->OrderDetail.first();
        glasses.addDiscount(1, WorkOrderDiscountType::MA, std::nullopt, 7);
        // The component nets must be brought up to date first, because the glasses' totals are
        // added up from them.
        recomputeComponentNets(*order, glasses);
        totalGlassesFromComponents(*order, glasses);
        QCOMPARE(glasses.GrossUnitValueVatIncluded, 150.0);
        // Only the components' 10 + 5 counts here. The glasses' own "MA" of 7.00 stays out of the
        // row's discount and net.
        QCOMPARE(glasses.DiscountValue.value_or(-1), 15.0);
        QCOMPARE(glasses.NetRowValueVatIncluded, 135.0);
        // The sum of the components' rounded VAT: 15.33 + 5.41 + 3.61 = 24.35. Taking VAT once
        // from the total of 135.00 would give 24.34, a cent less.
        QCOMPARE(glasses.VatValue.value_or(-1), 24.35);

        const GlassesAmounts amounts = glassesAmounts(*order, glasses, false);
        // The default service counts with the glasses, not with the extras.
        QCOMPARE(amounts.singleGlasses, 120.0);
        QCOMPARE(amounts.extra, 30.0);
        // The "MC" of 10.00 counts but the "PR" of 5.00 does not, so the subtotal is 150 - 10 =
        // 140.00. The glasses' "MA" then brings the total to 133.00.
        QCOMPARE(amounts.componentDiscount, 10.0);
        QCOMPARE(amounts.subtotal, 140.0);
        QCOMPARE(amounts.glassesDiscount, 7.0);
        QCOMPARE(amounts.total, 133.0);
        // With the last argument true the total equals the row's net: 150 - 15 = 135.00, with the
        // "PR" discount taken off and the glasses' "MA" not.
        QCOMPARE(glassesAmounts(*order, glasses, true).total, 135.0);
    }

    // Whether the order has a `VatId` selects the kind of reset: without one the unit price may go
    // back to the original, with one the discount leaves the values and the unit price stays.
    void resettingComponentPrices_data()
    {
        QTest::addColumn<bool>("orderVat");
        QTest::addColumn<bool>("originalPrice");
        QTest::addColumn<QString>("values");
        // Only the unit price moves. The net stays at the 90.00 it had and is not worked out again
        // as 80 - 10.
        QTest::newRow("no VAT on the order: back to the original price, discounts kept")
            << false << true << "unit 80.00 discount 10.00 net 90.00";
        QTest::newRow("no VAT and no original price: the price stays")
            << false << false << "unit 100.00 discount 10.00 net 90.00";
        QTest::newRow("VAT on the order: discounts out of the values")
            << true << true << "unit 100.00 discount 0.00 net 100.00";
    }
    void resettingComponentPrices()
    {
        QFETCH(bool, orderVat);
        QFETCH(bool, originalPrice);
        QFETCH(QString, values);
        const auto frame = component(QStringLiteral("FRM"), 100, 1, 2);
        frame->OriginalPrice = originalPrice ? std::optional<double>(80) : std::nullopt;
        frame->addDiscount(1, WorkOrderDiscountType::MC, std::nullopt, 10);
        frame->NetRowValueVatIncluded = 90;
        const auto order = glassesOrder({frame});
        order->VatId = orderVat ? std::optional<qint64>(4) : std::nullopt;
        resetComponentPrices(*order, *order->OrderDetail.first());
        QCOMPARE(QStringLiteral("unit %1 discount %2 net %3")
                     .arg(frame->GrossUnitValueVatIncluded, 0, 'f', 2)
                     .arg(frame->DiscountValue.value_or(0), 0, 'f', 2)
                     .arg(frame->NetRowValueVatIncluded, 0, 'f', 2),
                 values);
        // 90 - 90 / 1.22 = 16.23. The net after the reset, 100.00, would give 18.03, so the order
        // of these two steps inside the reset shows in the result.
        if (orderVat)
            QCOMPARE(frame->VatValue.value_or(-1), 16.23); // from the net before the reset
    }

    void manualDiscounts()
    {
        const auto frame = component(QStringLiteral("FRM"), 100, 1, 2);
        const auto order = glassesOrder({frame});
        auto& glasses = *order->OrderDetail.first();
        PriceChangeResult change;
        change.discountCause->discountCauseId = 21;
        change.discountValue = 12;
        applyComponentDiscount(*order, *frame, change);
        // The same discount is applied twice on purpose: the second replaces the first, so the
        // frame keeps one record of 12.00 and not two.
        applyComponentDiscount(*order, *frame, change);
        QCOMPARE(discountTexts(*frame), QStringList{"MC 12.00 21"});
        // A value of 0 is how a manual discount is removed. The record goes, and the row's
        // discount and net return to 0.00 and 100.00 in the same call.
        change.discountValue = 0;
        applyComponentDiscount(*order, *frame, change);
        QVERIFY(discountTexts(*frame).isEmpty());
        QCOMPARE(frame->DiscountValue.value_or(-1), 0.0);
        QCOMPARE(frame->NetRowValueVatIncluded, 100.0);

        change.discountValue = 8;
        // A share from an earlier discount on the whole glasses. Applying a new one clears it and
        // records the 8.00 on the glasses alone; sharing it out again is the work of
        // `spreadGlassesManualDiscount`.
        frame->addDiscount(21, WorkOrderDiscountType::MA, std::nullopt, 3);
        applyGlassesDiscount(*order, glasses, change);
        QCOMPARE(discountTexts(glasses), QStringList{"MA 8.00 21"});
        QVERIFY(discountTexts(*frame).isEmpty());
        QCOMPARE(glasses.IsOriginalPriceChanged, std::optional<bool>(true));
    }

    // The discount is for the whole row, but the net is for one unit: 10 % of 2 x 50.00 is 10.00
    // off, and the net is 45.00, not 90.00.
    void fixedDiscountCause_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<double>("net");
        QTest::newRow("10 % of 2 x 50.00") << 0.10 << 10.0 << 10.0 << 45.0;
        // A cause from the back office is held to 0–100 %: no frame below nothing.
        QTest::newRow("a cause of 1.5 takes the whole price") << 1.5 << 100.0 << 100.0 << 0.0;
        QTest::newRow("a cause of -0.1 takes nothing") << -0.1 << 0.0 << 0.0 << 50.0;
        // NaN compares false with everything, so a plain limit to the range 0 to 1 can let it
        // through. The expected result is no discount.
        QTest::newRow("a cause that is not a number takes nothing")
            << std::numeric_limits<double>::quiet_NaN() << 0.0 << 0.0 << 50.0;
    }
    void fixedDiscountCause()
    {
        QFETCH(double, fraction);
        QFETCH(double, discount);
        QFETCH(double, percentage);
        QFETCH(double, net);
        PriceChangeItem item;
        item.rowNumber = 3;
        item.grossUnitValue = 50;
        item.quantity = 2;
        auto cause = std::make_shared<DiscountCauses>();
        cause->maxDiscount = fraction;
        cause->isFixedDiscount = true;
        const auto result = fixedDiscountCauseResult(item, cause);
        QCOMPARE(result->discountValue, discount);
        QCOMPARE(result->discountPercentage, percentage);
        QCOMPARE(result->netRowValueVatIncluded, net);
        QCOMPARE(result->effectCategory, QStringLiteral("PD%"));
        QVERIFY(!result->canApplyPromotions);
        // Compares the shared pointers: the result must carry the very cause it was given, not a
        // copy.
        QCOMPARE(result->discountCause, cause);

        // On a frame of the glasses: its manual discount never takes it below nothing.
        const auto frame = component(QStringLiteral("FRM"), 50, 2, 2);
        const auto order = glassesOrder({frame}, 100);
        applyComponentDiscount(*order, *frame, *result);
        // Applying the discount and deriving the net are separate steps. The frame's gross is 2 x
        // 50.00, so a cause of 1.5, held to 100.00, ends at exactly 0.00.
        componentNetsFromDiscounts(*order, *order->OrderDetail.first());
        QCOMPARE(frame->DiscountValue.value_or(0), discount);
        QCOMPARE(frame->NetRowValueVatIncluded, 100 - discount);
    }

    // A pair of frame 60.00, lens 40.00 and a service, its discount made by a fixed cause or
    // come from outside, then one service fewer: the service never goes below nothing, every
    // amount is in whole cents and the glasses' total is their components'. Cents by hand.
    void glassesMoneyInCents_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("cause");    // NaN: none
        QTest::addColumn<double>("discount"); // an "MC" from outside; NaN: none
        QTest::addColumn<int>("fewer");
        QTest::addColumn<qint64>("serviceNet");
        QTest::addColumn<qint64>("glassesNet");
        // The discount is first 75 % of 20.00 = 15.00. With one unit left it must become 7.50, for
        // a net of 2.50; keeping 15.00 would take the whole 10.00. The qint64 casts are needed
        // because Qt Test checks each value's type against its column.
        QTest::newRow("75 % of 2 x 10.00, one fewer: 75 % of 10.00") << 10.0 << 2.0 << 0.75 << nan << 1 << qint64(250)
                                                                     << qint64(10250);
        QTest::newRow("75 % of 2 x 10.00") << 10.0 << 2.0 << 0.75 << nan << 0 << qint64(500) << qint64(10500);
        QTest::newRow("a cause of 1.5") << 10.0 << 1.0 << 1.5 << nan << 0 << qint64(0) << qint64(10000);
        QTest::newRow("a cause of -0.1") << 10.0 << 1.0 << -0.1 << nan << 0 << qint64(1000) << qint64(11000);
        // A price of 0.005 rounds up to a whole cent, and the glasses come to 100.01.
        QTest::newRow("half a cent") << 0.005 << 1.0 << nan << 0.0 << 0 << qint64(1) << qint64(10001);
        // A discount larger than the row is cut to the row's 10.00, so the service ends at nothing
        // and the frame and lens keep their 100.00.
        QTest::newRow("a discount above the service") << 10.0 << 1.0 << nan << 25.0 << 0 << qint64(0) << qint64(10000);
        QTest::newRow("a discount that is not a number") << 10.0 << 1.0 << nan << nan << 0 << qint64(1000) << qint64(11000);
        // Unlike 25.00, which is cut to the price, an amount this large is ignored like NaN and
        // negative values, and the service keeps its full 10.00.
        QTest::newRow("a discount of 1e300") << 10.0 << 1.0 << nan << 1e300 << 0 << qint64(1000) << qint64(11000);
        QTest::newRow("a negative discount") << 10.0 << 1.0 << nan << -3.0 << 0 << qint64(1000) << qint64(11000);
    }
    void glassesMoneyInCents()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(double, cause);
        QFETCH(double, discount);
        QFETCH(int, fewer);
        QFETCH(qint64, serviceNet);
        QFETCH(qint64, glassesNet);
        const auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        const auto lens = component(QStringLiteral("LNR"), 40, 1, 3);
        const auto service = component(QStringLiteral("SRV"), price, quantity, 4);
        const auto order = glassesOrder({frame, lens, service}, 100);
        auto& glasses = *order->OrderDetail.first();
        QList<std::shared_ptr<DiscountCauses>> causes;
        // NaN in `cause` selects the discount from outside. The row where `discount` is NaN too
        // also takes that branch, and there NaN is the value under test.
        if (!std::isnan(cause)) {
            PriceChangeItem item;
            item.rowNumber = 4;
            item.grossUnitValue = price;
            item.quantity = quantity;
            auto fixed = std::make_shared<DiscountCauses>();
            fixed->discountCauseId = 8;
            fixed->maxDiscount = cause;
            fixed->isFixedDiscount = true;
            causes << fixed;
            applyComponentDiscount(*order, *service, *fixedDiscountCauseResult(item, fixed));
        } else {
            // Written straight into the record and the row, without `applyComponentDiscount`, so
            // the raw value reaches the net calculation that has to cope with it.
            auto outside = std::make_shared<WorkOrderDetailDiscounts>();
            outside->DiscountType = QStringLiteral("MC");
            outside->DiscountValue = discount;
            service->discounts = QList<std::shared_ptr<WorkOrderDetailDiscounts>>{outside};
            service->DiscountValue = discount;
        }
        for (int i = 0; i < fewer; ++i) {
            // The quantity has to drop before the discounts are fitted, since the fixed cause is
            // worked out again on what is left. `causes` supplies the fraction for that; it is
            // empty for a discount from outside.
            service->OrderedQuantity -= 1;
            service->fitDiscountsToQuantity(causes);
        }
        componentNetsFromDiscounts(*order, glasses);
        totalGlassesFromComponents(*order, glasses);
        // Turns an amount into whole cents and gives -1 for one that is not: 2.505 scales to 250.5
        // and fails. NaN fails the comparison too. The tolerance of 1e-6 absorbs binary rounding
        // such as 102.5 x 100.
        const auto cents = [](double amount) {
            const double scaled = amount * 100;
            return std::fabs(scaled - std::round(scaled)) < 1e-6 ? qint64(std::round(scaled)) : qint64(-1);
        };
        QCOMPARE(cents(service->NetRowValueVatIncluded), serviceNet);
        QCOMPARE(cents(glasses.NetRowValueVatIncluded), glassesNet);
        QVERIFY(service->NetRowValueVatIncluded >= 0);
        // Because the helper gives -1 for fractions of a cent, this checks both that the discount
        // is in whole cents and that it is not negative.
        QVERIFY(cents(service->DiscountValue.value_or(0)) >= 0);
        QCOMPARE(cents(glassesAmounts(*order, glasses, false).total), glassesNet);
        // Gross minus discount must give the net to the cent. In the first row that is 110.00 -
        // 7.50 = 102.50.
        QCOMPARE(cents(glasses.GrossUnitValueVatIncluded) - cents(glasses.DiscountValue.value_or(0)), glassesNet);
    }

    // The frame of 100.00 is a component and must not be added on top of its glasses: 90 + 30 =
    // 120.00 gross, less 10.00, is 110.00. Counting the frame as well would give a gross of
    // 220.00.
    void orderTotalsFromTopLevelRows()
    {
        const auto order = glassesOrder({component(QStringLiteral("FRM"), 100, 1, 2)}, 90);
        order->OrderDetail.first()->DiscountValue = 10;
        order->OrderDetail.first()->NetRowValueVatIncluded = 80;
        order->addProduct(product(QStringLiteral("SOL"), 30));
        totalOrderFromTopLevelRows(*order);
        QCOMPARE(order->GrossValueVatIncluded, 120.0);
        QCOMPARE(order->DiscountValue.value_or(-1), 10.0);
        QCOMPARE(order->NetValueVatIncluded, 110.0);
    }

    // A refusal needs three things together: NM7 filled in, NM8 "Nulla", and NM5 either "Nulla" or
    // the chain's logo. Each passing row breaks one of these conditions.
    void chainCustomizationRule_data()
    {
        QTest::addColumn<QString>("nm7");
        QTest::addColumn<QString>("nm8");
        QTest::addColumn<QString>("nm5");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("NM8 Nulla with the chain's logo is refused") << "X" << "Nulla" << "Logo VINTOR!" << false;
        QTest::newRow("NM8 Nulla with NM5 Nulla is refused") << "X" << "Nulla" << "Nulla" << false;
        QTest::newRow("another NM5 passes") << "X" << "Nulla" << "Inciso" << true;
        QTest::newRow("NM8 other than Nulla passes") << "X" << "Oro" << "Nulla" << true;
        QTest::newRow("NM7 empty passes") << "" << "Nulla" << "Nulla" << true;
    }
    void chainCustomizationRule()
    {
        QFETCH(QString, nm7);
        QFETCH(QString, nm8);
        QFETCH(QString, nm5);
        QFETCH(bool, allowed);
        WorkOrderDetail glasses;
        // One record is added per feature even when its value is empty, so the last row tests an
        // NM7 that is present but blank, not one that is absent.
        for (const auto& [code, value] : {std::pair{QStringLiteral("NM7"), nm7}, std::pair{QStringLiteral("NM8"), nm8},
                                          std::pair{QStringLiteral("NM5"), nm5}}) {
            auto record = std::make_shared<WorkOrderDetailCustomizations>();
            record->Feature->code = code;
            record->FeatureValue = value;
            glasses.Customizations.append(record);
        }
        QCOMPARE(chainCustomizationAllowed(glasses), allowed);
    }

    // Rounds to the nearest whole number, with the half going up: cutting off decimals would turn
    // 1.5 into 1, and rounding up throughout would turn 2.4 into 3.
    void kitQuantityIsWrittenWhole()
    {
        QCOMPARE(kitQuantityText(2), QStringLiteral("2"));
        QCOMPARE(kitQuantityText(1.5), QStringLiteral("2"));
        QCOMPARE(kitQuantityText(2.4), QStringLiteral("2"));
    }

    // The code is the text between the apostrophes. Without an opening apostrophe, or with nothing
    // after it, the result is an empty string and not part of the criteria.
    void defaultServiceCodeFromCriteria_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("code");
        QTest::newRow("the quoted code") << "ProductCode = 'ABC123'" << "ABC123";
        QTest::newRow("no apostrophe") << "ProductCode = ABC123" << "";
        QTest::newRow("the only apostrophe is the last character") << "ProductCode = ABC123'" << "";
        QTest::newRow("empty") << "" << "";
    }
    void defaultServiceCodeFromCriteria()
    {
        QFETCH(QString, criteria);
        QFETCH(QString, code);
        QCOMPARE(defaultServiceCode(criteria), code);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the .moc file generated from it has to be
// included after the class, or its meta-object code is not compiled in.
BREVAN_TEST(GlassesPricingTests)
#include "GlassesPricingTests.moc"
