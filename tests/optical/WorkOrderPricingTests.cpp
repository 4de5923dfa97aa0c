// The work order's prices without screens: discounts spread over a pair's components, the rows'
// and the order's totals, manual row discounts, the engine round and its undo, the discount
// voucher's rules and the advance's availability.
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "optical/workorders/WorkOrderPricing.h"
#include "platform/Localization.h"
#include "records/NumberText.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace optical_testing;
namespace wp = workorder_pricing;

namespace {
using DoubleList = QList<double>;

std::shared_ptr<WorkOrderDetailDiscounts> pricingDiscount(const QString& type, std::optional<double> value,
                                                          std::optional<qint64> cause = std::nullopt,
                                                          std::optional<qint64> promotion = std::nullopt)
{
    auto discount = std::make_shared<WorkOrderDetailDiscounts>();
    discount->DiscountType = type;
    discount->DiscountValue = value;
    discount->DiscountCauseId = cause;
    discount->PromotionId = promotion;
    return discount;
}

void giveDiscount(WorkOrderDetail& row, const std::shared_ptr<WorkOrderDetailDiscounts>& discount)
{
    if (!row.discounts)
        row.discounts = QList<std::shared_ptr<WorkOrderDetailDiscounts>>();
    row.discounts->append(discount);
}

// The sum of a row's discounts of one type.
double pricingSum(const WorkOrderDetail& row, const QString& type)
{
    double sum = 0;
    if (row.discounts) {
        for (const auto& discount : *row.discounts) {
            if (discount->DiscountType == type)
                sum += discount->DiscountValue.value_or(0);
        }
    }
    return sum;
}

std::shared_ptr<WorkOrderDetail> pricingProduct(qint64 number, double price, double quantity)
{
    auto row = std::make_shared<WorkOrderDetail>();
    row->RowType = QStringLiteral("OTH");
    row->OrderDetailRowNumber = number;
    row->ProductCode = QStringLiteral("P%1").arg(number);
    row->ProductName = QStringLiteral("Product %1").arg(number);
    row->GrossUnitValueVatIncluded = price;
    row->OrderedQuantity = quantity;
    row->NetRowValueVatIncluded = price * quantity;
    row->VatRate = 0.22;
    return row;
}

// Whole cents of an amount that has no digit below them; -1 for one that has.
qint64 wholeCents(double amount)
{
    const double scaled = amount * 100;
    const double whole = std::round(scaled);
    return std::fabs(scaled - whole) < 1e-6 ? qint64(whole) : -1;
}

std::shared_ptr<VoucherInfo> pricingVoucher(std::optional<VoucherStatus> status, bool cumulative,
                                            const QString& code = QStringLiteral("DSC-1"))
{
    auto voucher = std::make_shared<VoucherInfo>();
    voucher->voucherCode = code;
    voucher->amount = 10;
    voucher->status = status;
    voucher->generator->voucherType = VoucherType::DSC;
    voucher->generator->cumulative = cumulative;
    voucher->generator->voucherGeneratorName = QStringLiteral("Spring");
    return voucher;
}
}

class WorkOrderPricingTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Localization::setLanguage(QStringLiteral("en"));
        opticalStore();
    }

    void spreadOverComponents_data()
    {
        QTest::addColumn<DoubleList>("gross");
        QTest::addColumn<DoubleList>("net");
        QTest::addColumn<double>("amount");
        QTest::addColumn<DoubleList>("expected");
        QTest::newRow("frame takes the remainder") << DoubleList{60, 20, 20} << DoubleList{60, 20, 20} << 10.0
                                                   << DoubleList{6, 2, 2};
        QTest::newRow("a share held to the net value") << DoubleList{60, 20, 20} << DoubleList{60, 1, 20} << 10.0
                                                       << DoubleList{7, 1, 2};
        QTest::newRow("the largest held to its net value, the others take the rest")
            << DoubleList{60, 20, 20} << DoubleList{3, 20, 20} << 10.0 << DoubleList{3, 3.5, 3.5};
        QTest::newRow("a voucher of 30.00 on a frame at a kit net of 10.00: 10/10/10")
            << DoubleList{60, 20, 20} << DoubleList{10, 20, 20} << 30.0 << DoubleList{10, 10, 10};
        QTest::newRow("equal values: the earlier is the largest") << DoubleList{50, 50} << DoubleList{50, 50} << 10.01
                                                                   << DoubleList{5.00, 5.01};
        QTest::newRow("an amount that rounds to nothing") << DoubleList{60, 20} << DoubleList{60, 20} << 0.004
                                                          << DoubleList{0, 0};
        QTest::newRow("components worth nothing: the first up to its net, the next the rest")
            << DoubleList{0, 0} << DoubleList{4, 9} << 10.0 << DoubleList{4, 6};
        QTest::newRow("three equal ways: 3.34/3.33/3.33") << DoubleList{10, 10, 10} << DoubleList{10, 10, 10} << 10.0
                                                          << DoubleList{3.34, 3.33, 3.33};
        QTest::newRow("10.005 is 10.01") << DoubleList{60, 20, 20} << DoubleList{60, 20, 20} << 10.005
                                         << DoubleList{6.01, 2, 2};
        QTest::newRow("a lens already below nothing takes none") << DoubleList{60, 20, 20} << DoubleList{60, -5, 20} << 10.0
                                                                 << DoubleList{8, 0, 2};
        QTest::newRow("a largest at nothing takes none") << DoubleList{60, 40} << DoubleList{0, 40} << 10.0
                                                         << DoubleList{0, 10};
        QTest::newRow("a net that is not a number takes none")
            << DoubleList{60, 40} << DoubleList{60, std::numeric_limits<double>::quiet_NaN()} << 10.0 << DoubleList{10, 0};
    }
    void spreadOverComponents()
    {
        QFETCH(DoubleList, gross);
        QFETCH(DoubleList, net);
        QFETCH(double, amount);
        QFETCH(DoubleList, expected);
        QList<std::shared_ptr<WorkOrderDetail>> parts;
        for (qsizetype i = 0; i < gross.size(); ++i) {
            auto part = component(i == 0 ? QStringLiteral("FRM") : QStringLiteral("LNR"), gross.at(i), 1, i + 2);
            part->NetRowValueVatIncluded = net.at(i);
            parts << part;
        }
        auto order = glassesOrder(parts);
        wp::spreadDiscountOverComponents(*order, *order->OrderDetail.first(), WorkOrderDiscountType::PR, -4, 12, amount);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QCOMPARE(pricingSum(*parts.at(i), QStringLiteral("PR")), expected.at(i));
            // No record of nothing.
            QCOMPARE(parts.at(i)->discounts && !parts.at(i)->discounts->isEmpty(), expected.at(i) > 0);
            if (parts.at(i)->discounts && !parts.at(i)->discounts->isEmpty()) {
                const auto& given = parts.at(i)->discounts->first();
                QCOMPARE(given->DiscountCauseId, std::optional<qint64>(-4));
                QCOMPARE(given->PromotionId, std::optional<qint64>(12));
            }
        }
    }

    // A product row and a discount, made by a fixed cause or come from outside, then its
    // quantity lowered: the row's discount is held to its value, everything in whole cents,
    // and the order's total is its top rows' sum. Expected cents are worked out by hand.
    void rowMoneyInCents_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("cause");    // a fixed cause's fraction; NaN: none
        QTest::addColumn<double>("discount"); // an "MC" from outside; NaN: none
        QTest::addColumn<int>("fewer");       // pieces taken off after the discount
        QTest::addColumn<qint64>("discountCents");
        QTest::addColumn<qint64>("netCents");
        QTest::newRow("a cause of 1.5 takes the whole 10.00") << 10.0 << 1.0 << 1.5 << nan << 0 << qint64(1000) << qint64(0);
        QTest::newRow("a cause of -0.1 takes nothing") << 10.0 << 1.0 << -0.1 << nan << 0 << qint64(0) << qint64(1000);
        QTest::newRow("half of 3 x 10.00, two fewer: half of 10.00")
            << 10.0 << 3.0 << 0.5 << nan << 2 << qint64(500) << qint64(500);
        QTest::newRow("half of 3 x 10.00, one fewer: half of 20.00")
            << 10.0 << 3.0 << 0.5 << nan << 1 << qint64(1000) << qint64(1000);
        QTest::newRow("an MC of 15.00 on 3 x 10.00, two fewer: cut to 10.00")
            << 10.0 << 3.0 << nan << 15.0 << 2 << qint64(1000) << qint64(0);
        QTest::newRow("10 % of 3 x 12.345: 37.04 less 3.71") << 12.345 << 3.0 << 0.1 << nan << 0 << qint64(371) << qint64(3333);
        QTest::newRow("a third of 10.00") << 10.0 << 1.0 << 1.0 / 3 << nan << 0 << qint64(333) << qint64(667);
        QTest::newRow("odd cents: 0.005 a piece") << 0.005 << 1.0 << nan << 0.004 << 0 << qint64(0) << qint64(1);
        QTest::newRow("10.005 less 0.01") << 10.005 << 1.0 << nan << 0.01 << 0 << qint64(1) << qint64(1000);
        QTest::newRow("a discount above the price") << 10.0 << 1.0 << nan << 15.0 << 0 << qint64(1000) << qint64(0);
        QTest::newRow("a negative discount from outside") << 10.0 << 1.0 << nan << -5.0 << 0 << qint64(0) << qint64(1000);
        QTest::newRow("a discount that is not a number") << 10.0 << 1.0 << nan << nan << 0 << qint64(0) << qint64(1000);
        QTest::newRow("an infinite discount") << 10.0 << 1.0 << nan << inf << 0 << qint64(0) << qint64(1000);
        QTest::newRow("a discount of 1e300") << 10.0 << 1.0 << nan << 1e300 << 0 << qint64(0) << qint64(1000);
        QTest::newRow("a negative price") << -10.0 << 1.0 << nan << 5.0 << 0 << qint64(0) << qint64(-1000);
        QTest::newRow("a price that is not a number") << nan << 1.0 << nan << 5.0 << 0 << qint64(0) << qint64(0);
        QTest::newRow("a price at the 64-bit limit") << 9223372036854775807.0 << 1.0 << nan << 5.0 << 0 << qint64(0)
                                                     << qint64(0);
    }
    void rowMoneyInCents()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(double, cause);
        QFETCH(double, discount);
        QFETCH(int, fewer);
        QFETCH(qint64, discountCents);
        QFETCH(qint64, netCents);
        auto order = std::make_shared<WorkOrder>();
        auto row = pricingProduct(1, price, quantity);
        order->OrderDetail.append(row);
        order->OrderDetail.append(pricingProduct(2, 20, 1));
        QList<std::shared_ptr<DiscountCauses>> causes;
        if (!std::isnan(cause)) {
            auto fixed = std::make_shared<DiscountCauses>();
            fixed->discountCauseId = 21;
            fixed->maxDiscount = cause;
            fixed->isFixedDiscount = true;
            causes << fixed;
            wp::applyRowPriceChange(*order, *wp::fixedDiscountResult(*row->toPriceChangeItem(), fixed));
        } else {
            giveDiscount(*row, pricingDiscount(QStringLiteral("MC"), discount));
        }
        for (int i = 0; i < fewer; ++i) {
            row->OrderedQuantity -= 1;
            row->fitDiscountsToQuantity(causes);
        }
        wp::recalculateTotals(*order);
        QCOMPARE(wholeCents(row->DiscountValue.value_or(0)), discountCents);
        QCOMPARE(wholeCents(row->NetRowValueVatIncluded), netCents);
        if (row->GrossUnitValueVatIncluded >= 0 || std::isnan(row->GrossUnitValueVatIncluded))
            QVERIFY(row->NetRowValueVatIncluded >= 0);
        // The discounts written here are in whole cents.
        if (!std::isnan(cause) && row->discounts) {
            for (const auto& given : *row->discounts)
                QVERIFY(wholeCents(given->DiscountValue.value_or(0)) >= 0);
        }
        // The order's total is its top rows' (the other one is 20.00).
        QCOMPARE(wholeCents(order->NetValueVatIncluded), netCents + 2000);
        QCOMPARE(wholeCents(order->GrossValueVatIncluded) - wholeCents(order->DiscountValue.value_or(0)),
                 wholeCents(order->NetValueVatIncluded));
    }

    // Quantity 2, no kit price: a component's manual discount is per pair, a promotion spread to
    // it is for the whole group.
    void groupOfTwoCountsManualPerPairAndPromotionsOnce()
    {
        auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        auto order = glassesOrder({frame}, 60);
        order->OrderDetail.first()->OrderedQuantity = 2;
        giveDiscount(*frame, pricingDiscount(QStringLiteral("MC"), 5));
        giveDiscount(*frame, pricingDiscount(QStringLiteral("PR"), 4, -4));
        wp::recalculateTotals(*order);
        QCOMPARE(order->OrderDetail.first()->DiscountValue, std::optional<double>(14));
        QCOMPARE(frame->DiscountValue, std::optional<double>(7));
        QCOMPARE(frame->NetRowValueVatIncluded, 53.0);
        QCOMPARE(frame->VatValue, std::optional<double>(9.56));
        QCOMPARE(order->DiscountValue, std::optional<double>(14));
    }

    // A component's share of the group's promotions is taken once from their sum: 0.05 + 0.05
    // over a group of two is 0.05, not two halves rounded up.
    void groupPromotionsShareTheirSumOnce()
    {
        auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        auto order = glassesOrder({frame}, 60);
        order->OrderDetail.first()->OrderedQuantity = 2;
        giveDiscount(*frame, pricingDiscount(QStringLiteral("PR"), 0.05, -4));
        giveDiscount(*frame, pricingDiscount(QStringLiteral("VC"), 0.05, -4));
        wp::recalculateTotals(*order);
        QCOMPARE(frame->DiscountValue, std::optional<double>(0.05));
        QCOMPARE(frame->NetRowValueVatIncluded, 59.95);
    }

    void totalsOfTheOrder()
    {
        auto order = glassesOrder({component(QStringLiteral("FRM"), 60, 1, 2), component(QStringLiteral("LNR"), 40, 1, 3)},
                                  100);
        auto kitRow = order->OrderDetail.first();
        kitRow->itemTemplateId = 7;
        kitRow->itemTemplate = kit({}, 90);
        giveDiscount(*kitRow, pricingDiscount(QStringLiteral("KT"), 10, -5));
        auto extra = pricingProduct(4, 19.99, 3);
        giveDiscount(*extra, pricingDiscount(QStringLiteral("MC"), 6));
        order->OrderDetail.append(extra);
        order->TransferTime = QDateTime::currentDateTimeUtc();
        wp::recalculateTotals(*order);
        // A kit sold at its price counts its own discounts, not its components'.
        QCOMPARE(kitRow->DiscountValue, std::optional<double>(10));
        QCOMPARE(extra->NetRowValueVatIncluded, 53.97);
        QCOMPARE(order->GrossValueVatIncluded, 159.97);
        QCOMPARE(order->DiscountValue, std::optional<double>(16));
        QCOMPARE(order->NetValueVatIncluded, 143.97);
        QVERIFY(!order->TransferTime);
    }

    // What the back office keeps of an order is money in whole cents: a pair whose components'
    // kit discounts are taken off its gross value, and rows whose sum a double does not hold.
    void rowAndOrderValuesAreWholeCents()
    {
        auto frame = component(QStringLiteral("FRM"), 94.9, 1, 2);
        auto right = component(QStringLiteral("LNR"), 120.5, 1, 3);
        auto left = component(QStringLiteral("LNL"), 120.5, 1, 4);
        auto service = component(QStringLiteral("SRV"), 27, 1, 5);
        auto order = glassesOrder({frame, right, left, service}, 362.9);
        auto glasses = order->OrderDetail.first();
        for (const auto& lens : {right, left})
            giveDiscount(*lens, pricingDiscount(QStringLiteral("KC"), 61.5, -5));
        order->OrderDetail.append(pricingProduct(6, 0.1, 1));
        order->OrderDetail.append(pricingProduct(7, 0.2, 1));
        wp::recalculateTotals(*order);
        const auto text = [](double value) { return decimalText(value).value_or(QStringLiteral("none")); };
        QCOMPARE(text(glasses->DiscountValue.value_or(-1)), QStringLiteral("123.0"));
        QCOMPARE(text(glasses->NetRowValueVatIncluded), QStringLiteral("239.9"));
        QCOMPARE(text(right->NetRowValueVatIncluded), QStringLiteral("59.0"));
        QCOMPARE(text(order->GrossValueVatIncluded), QStringLiteral("363.2"));
        QCOMPARE(text(order->DiscountValue.value_or(-1)), QStringLiteral("123.0"));
        QCOMPARE(text(order->NetValueVatIncluded), QStringLiteral("240.2"));
    }

    void groupPromotionsAndVouchersSpread()
    {
        auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        auto right = component(QStringLiteral("LNR"), 20, 1, 3);
        auto left = component(QStringLiteral("LNL"), 20, 1, 4);
        auto order = glassesOrder({frame, right, left});
        auto glasses = order->OrderDetail.first();
        giveDiscount(*glasses, pricingDiscount(QStringLiteral("PR"), 6, 1));
        giveDiscount(*glasses, pricingDiscount(QStringLiteral("PR"), 4, 2, 31));
        giveDiscount(*glasses, pricingDiscount(QStringLiteral("VC"), 3, 7));
        giveDiscount(*glasses, pricingDiscount(QStringLiteral("VC"), 2, 8, 55));
        giveDiscount(*glasses, pricingDiscount(QStringLiteral("VC"), 5, 9, 66));
        wp::distributeGroupDiscounts(*order);
        QCOMPARE(discountTexts(*frame), QStringList({"PR 6.00 -4", "VC 6.00 8"}));
        QCOMPARE(discountTexts(*right), QStringList({"PR 2.00 -4", "VC 2.00 8"}));
        QCOMPARE(frame->discounts->first()->PromotionId, std::optional<qint64>(31));
        QCOMPARE(frame->discounts->last()->PromotionId, std::optional<qint64>(55));

        // Without a promotion id the cause is the last voucher discount's.
        auto lone = component(QStringLiteral("FRM"), 60, 1, 2);
        auto single = glassesOrder({lone});
        giveDiscount(*single->OrderDetail.first(), pricingDiscount(QStringLiteral("VC"), 3, 7));
        giveDiscount(*single->OrderDetail.first(), pricingDiscount(QStringLiteral("VC"), 2, 8));
        wp::distributeGroupDiscounts(*single);
        QCOMPARE(discountTexts(*lone), QStringList({"VC 5.00 8"}));
        QVERIFY(!lone->discounts->first()->PromotionId);
    }

    void removingATypeFromARowAndItsComponents()
    {
        auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        auto order = glassesOrder({frame});
        frame->applyPromoEngine = false;
        wp::addRowDiscount(*order, *order->OrderDetail.first(), WorkOrderDiscountType::PR, -4, std::nullopt, 5);
        wp::addRowDiscount(*order, *order->OrderDetail.first(), WorkOrderDiscountType::MA, 3, std::nullopt, 0);
        QCOMPARE(discountTexts(*frame), QStringList({"PR 5.00 -4"}));
        frame->DiscountValue = 5;
        wp::removeRowDiscounts(*order, *order->OrderDetail.first(), WorkOrderDiscountType::PR);
        // Every component loses it, also one the engine does not price.
        QVERIFY(frame->discounts->isEmpty());
        QCOMPARE(frame->DiscountValue, std::optional<double>(0));
        QCOMPARE(frame->NetRowValueVatIncluded, 60.0);
        QCOMPARE(frame->VatValue, std::optional<double>(10.82));
    }

    void fixedCauseAndPriceChanges()
    {
        auto order = std::make_shared<WorkOrder>();
        auto row = pricingProduct(1, 19.99, 3);
        order->OrderDetail.append(row);
        auto cause = std::make_shared<DiscountCauses>();
        cause->discountCauseId = 21;
        cause->maxDiscount = 0.1;
        cause->isFixedDiscount = true;
        const auto item = row->toPriceChangeItem();
        QVERIFY(item);
        const auto result = wp::fixedDiscountResult(*item, cause);
        QCOMPARE(result->discountValue, 6.0);
        QCOMPARE(result->discountPercentage, 10.0);
        QCOMPARE(result->effectCategory, QStringLiteral("PD%"));
        QVERIFY(!result->canApplyPromotions);
        QCOMPARE(result->netRowValueVatIncluded, item->netRowValue);

        QCOMPARE(wp::applyRowPriceChange(*order, *result), row);
        QCOMPARE(discountTexts(*row), QStringList({"MC 6.00 21"}));
        result->discountValue = 4;
        wp::applyRowPriceChange(*order, *result);
        QCOMPARE(discountTexts(*row), QStringList({"MC 4.00 21"}));
        result->discountValue = 0;
        wp::applyRowPriceChange(*order, *result);
        QVERIFY(discountTexts(*row).isEmpty());
        // Only "OTH" rows take it.
        result->rowNumber = 7;
        QVERIFY(!wp::applyRowPriceChange(*order, *result));
    }

    void voucherRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cumulative");
        QTest::addColumn<QString>("onOrder");
        QTest::addColumn<int>("orderCumulative");
        QTest::addColumn<bool>("rowDiscounted");
        QTest::addColumn<QString>("expected");
        const int unset = -1;
        const int active = int(VoucherStatus::Active);
        QTest::newRow("inactive") << int(VoucherStatus::Inactive) << true << "" << unset << false
                                  << "The voucher DSC-1 is not active.";
        QTest::newRow("not started") << int(VoucherStatus::ValidityNotStarted) << true << "" << unset << false
                                     << localizedFormat("VoucherValidityNotStarted", "DSC-1");
        QTest::newRow("used") << int(VoucherStatus::Used) << true << "" << unset << false
                              << "The voucher DSC-1 has already been used.";
        QTest::newRow("expired") << int(VoucherStatus::Expired) << true << "" << unset << false
                                 << localizedFormat("VoucherExpired", "DSC-1");
        QTest::newRow("disabled names the generator") << int(VoucherStatus::Disabled) << true << "" << unset << false
                                                      << localizedFormat("VoucherDisabled", "Spring");
        QTest::newRow("used up") << int(VoucherStatus::MaxUseCountExceeded) << true << "" << unset << false
                                 << localizedFormat("VoucherMaxUsed", "DSC-1");
        QTest::newRow("no state") << unset << true << "" << unset << false << localized("Invalid voucher state");
        QTest::newRow("free order") << active << false << "" << unset << false << "";
        QTest::newRow("not cumulative on discounted rows") << active << false << "" << unset << true
                                                          << localized("VoucherNonCumulativeCannotBeUsed");
        QTest::newRow("cumulative beside one that is not") << active << true << "OLD" << 0 << false
                                                          << localized("VoucherNonCumulativeAlreadyPresent");
        QTest::newRow("the same code again") << active << true << "DSC-1" << 1 << false
                                             << localized("VoucherAlreadyExists");
        QTest::newRow("another code replaces") << active << true << "OTHER" << 1 << true << "";
        QTest::newRow("an empty code is no voucher") << active << true << "" << 1 << false << "";
    }
    void voucherRules()
    {
        QFETCH(int, status);
        QFETCH(bool, cumulative);
        QFETCH(QString, onOrder);
        QFETCH(int, orderCumulative);
        QFETCH(bool, rowDiscounted);
        QFETCH(QString, expected);
        auto order = std::make_shared<WorkOrder>();
        auto row = pricingProduct(1, 30, 1);
        if (rowDiscounted)
            giveDiscount(*row, pricingDiscount(QStringLiteral("PR"), 3));
        order->OrderDetail.append(row);
        if (orderCumulative >= 0) {
            order->VoucherCode = onOrder;
            order->isVoucherCumulative = orderCumulative == 1;
        }
        const auto voucher = pricingVoucher(status < 0 ? std::nullopt : std::optional(VoucherStatus(status)), cumulative);
        QCOMPARE(wp::voucherRefusal(*order, *voucher).value_or(QString()), expected);
    }

    void voucherOnAndOff()
    {
        auto order = std::make_shared<WorkOrder>();
        const auto first = pricingVoucher(VoucherStatus::Active, false, QStringLiteral("NC-1"));
        wp::applyVoucher(*order, first);
        QCOMPARE(order->VoucherCode, std::optional<QString>(QStringLiteral("NC-1")));
        QCOMPARE(order->isVoucherCumulative, std::optional<bool>(false));
        QCOMPARE(order->VoucherValue, std::optional<double>(10));
        const auto second = pricingVoucher(VoucherStatus::Active, true, QStringLiteral("C-2"));
        QCOMPARE(wp::voucherRefusal(*order, *second), std::optional<QString>(localized("VoucherNonCumulativeAlreadyPresent")));
        wp::removeVoucher(*order);
        QVERIFY(!order->VoucherCode && !order->VoucherValue && !order->voucherInfo && !order->isVoucherCumulative);
        QVERIFY(!wp::voucherRefusal(*order, *second));
    }

    void advanceButton_data()
    {
        QTest::addColumn<int>("saleState");
        QTest::addColumn<double>("delivered");
        QTest::addColumn<double>("advance");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing paid") << 1 << 0.0 << 0.0 << true;
        QTest::newRow("partly paid") << 3 << 0.0 << 50.0 << true;
        QTest::newRow("fully paid") << 3 << 0.0 << 100.0 << false;
        QTest::newRow("delivered and paid cover it") << 3 << 1.0 << 75.0 << false;
        QTest::newRow("delivered and paid fall short") << 3 << 1.0 << 74.0 << true;
        QTest::newRow("closed") << 5 << 0.0 << 0.0 << false;
    }
    void advanceButton()
    {
        QFETCH(int, saleState);
        QFETCH(double, delivered);
        QFETCH(double, advance);
        QFETCH(bool, enabled);
        auto order = std::make_shared<WorkOrder>();
        order->SaleState = saleState;
        order->NetValueVatIncluded = 100;
        auto row = pricingProduct(1, 25, 2);
        row->DeliveredQuantity = delivered;
        row->ReturnedQuantity = 0;
        order->OrderDetail.append(row);
        if (advance > 0) {
            auto action = std::make_shared<WorkOrderAction>();
            action->ActionType = QStringLiteral("RA1");
            action->ActionState = 1;
            action->VoucherValue = advance;
            order->OrderAction.append(action);
        }
        QCOMPARE(wp::canTakeAdvance(*order), enabled);
    }

    void engineRoundAppliesOrPutsBack()
    {
        auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        auto order = glassesOrder({frame}, 60);
        auto glasses = order->OrderDetail.first();
        giveDiscount(*glasses, pricingDiscount(QStringLiteral("PR"), 5, -4));
        giveDiscount(*frame, pricingDiscount(QStringLiteral("PR"), 5, -4));
        auto byHand = pricingProduct(2, 10, 1);
        byHand->IsOriginalPriceChanged = true;
        giveDiscount(*byHand, pricingDiscount(QStringLiteral("PR"), 1));
        order->OrderDetail.append(byHand);
        wp::recalculateTotals(*order);
        const double netBefore = order->NetValueVatIncluded;
        order->VoucherCode = QString();

        auto round = wp::EngineRound::prepare(*order);
        QVERIFY(!glasses->discounts || glasses->discounts->isEmpty());
        QVERIFY(frame->discounts->isEmpty());
        QCOMPARE(discountTexts(*byHand), QStringList({"PR 1.00 0"}));
        QCOMPARE(round.cart->items.size(), 2);
        QVERIFY(round.cart->vouchers.isEmpty());
        QCOMPARE(round.cart->items.last()->canApplyPromotions, std::optional<bool>(false));
        // No rows back for the rows sent: everything as before.
        QVERIFY(!round.apply(*order, std::make_shared<PromoEngineResponse>()));
        QVERIFY(!round.apply(*order, nullptr));
        QCOMPARE(discountTexts(*glasses), QStringList({"PR 5.00 -4"}));
        QCOMPARE(discountTexts(*frame), QStringList({"PR 5.00 -4"}));
        QCOMPARE(order->NetValueVatIncluded, netBefore);

        auto again = wp::EngineRound::prepare(*order);
        auto reply = std::make_shared<PromoEngineResponse>();
        auto item = std::make_shared<PromoCartItem>();
        item->rowNumber = 1;
        auto effect = std::make_shared<Effect>();
        effect->effectCategory = QStringLiteral("PR%");
        effect->rowDiscountValue = 10;
        effect->promotionId = 4;
        item->effects = QList<std::shared_ptr<Effect>>{effect};
        reply->shoppingCart->items.append(item);
        QVERIFY(again.apply(*order, reply));
        wp::refreshAfterRecalculation(*order);
        QCOMPARE(discountTexts(*frame), QStringList({"PR 10.00 -4"}));
        QCOMPARE(order->NetValueVatIncluded, 60.0 - 10 + 10 - 1);
    }

    // Two rounds out at once, the older answering last: its reply (written by row number into
    // rows a newer round may have renumbered) and its failure (putting back what the newer one
    // works from) change nothing; only the newer round prices the order.
    void anOlderRoundAnsweringLastChangesNothing_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("an older reply") << false;
        QTest::newRow("an older failure") << true;
    }
    void anOlderRoundAnsweringLastChangesNothing()
    {
        QFETCH(bool, olderFails);
        auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        auto order = glassesOrder({frame}, 60);
        giveDiscount(*order->OrderDetail.first(), pricingDiscount(QStringLiteral("PR"), 5, -4));
        wp::refreshAfterRecalculation(*order);
        const auto promotion = [](qint64 rowNumber, double value) {
            auto reply = std::make_shared<PromoEngineResponse>();
            auto item = std::make_shared<PromoCartItem>();
            item->rowNumber = rowNumber;
            auto effect = std::make_shared<Effect>();
            effect->effectCategory = QStringLiteral("PR%");
            effect->rowDiscountValue = value;
            effect->promotionId = 4;
            item->effects = QList<std::shared_ptr<Effect>>{effect};
            reply->shoppingCart->items.append(item);
            return reply;
        };

        const auto older = wp::EngineRound::prepare(*order);
        // A product put before the pair meanwhile: it is row 1, the pair row 3, when the newer
        // round asks; the older reply names the pair row 1.
        order->OrderDetail.prepend(pricingProduct(1, 25, 1));
        order->OrderDetail.at(1)->OrderDetailRowNumber = 3;
        const auto newer = wp::EngineRound::prepare(*order);
        QVERIFY(!older.isCurrent(*order));
        QVERIFY(newer.isCurrent(*order));
        QVERIFY(newer.apply(*order, promotion(3, 8)));
        wp::refreshAfterRecalculation(*order);
        const QStringList pricedFrame = discountTexts(*frame);
        const double pricedNet = order->NetValueVatIncluded;
        QCOMPARE(pricedFrame, QStringList({"PR 8.00 -4"}));

        QVERIFY(!older.apply(*order, olderFails ? nullptr : promotion(1, 20)));
        QCOMPARE(discountTexts(*frame), pricedFrame);
        QVERIFY(!order->OrderDetail.first()->discounts || order->OrderDetail.first()->discounts->isEmpty());
        QCOMPARE(order->NetValueVatIncluded, pricedNet);
    }

    void promotionsOffUnderTheOrdersFlags_data()
    {
        QTest::addColumn<int>("cumulative");
        QTest::addColumn<int>("allowPromotions");
        QTest::addColumn<bool>("sentWithPromotions");
        QTest::newRow("free") << -1 << -1 << true;
        QTest::newRow("voucher not cumulative") << 0 << -1 << false;
        QTest::newRow("order allows none") << -1 << 0 << false;
        QTest::newRow("order allows them") << 1 << 1 << true;
    }
    void promotionsOffUnderTheOrdersFlags()
    {
        QFETCH(int, cumulative);
        QFETCH(int, allowPromotions);
        QFETCH(bool, sentWithPromotions);
        auto order = std::make_shared<WorkOrder>();
        order->OrderDetail.append(pricingProduct(1, 10, 1));
        if (cumulative >= 0)
            order->isVoucherCumulative = cumulative == 1;
        if (allowPromotions >= 0)
            order->posAllowApplyPromotions = allowPromotions == 1;
        const auto round = wp::EngineRound::prepare(*order);
        QCOMPARE(round.cart->items.first()->canApplyPromotions, std::optional<bool>(sentWithPromotions));
    }

    // Saved by a till of a store that lets saved orders be changed, the order allows no new
    // promotion: edited again, its rows keep the promotions they hold (a product's 2.00, a
    // pair's 10.00 copied once onto its frame and lens), as rows priced by hand do. Under a
    // voucher that may not be combined they go, as before.
    void aSavedOrderEditedAgainKeepsItsPromotions_data()
    {
        QTest::addColumn<int>("cumulative"); // -1: no voucher
        QTest::addColumn<qint64>("productNet");
        QTest::addColumn<qint64>("orderNet");
        QTest::newRow("no voucher") << -1 << qint64(2800) << qint64(11800);
        QTest::newRow("a voucher that may not be combined") << 0 << qint64(3000) << qint64(13000);
    }
    void aSavedOrderEditedAgainKeepsItsPromotions()
    {
        QFETCH(int, cumulative);
        QFETCH(qint64, productNet);
        QFETCH(qint64, orderNet);
        auto frame = component(QStringLiteral("FRM"), 60, 1, 2);
        auto lens = component(QStringLiteral("LNR"), 40, 1, 3);
        auto order = glassesOrder({frame, lens}, 100);
        giveDiscount(*order->OrderDetail.first(), pricingDiscount(QStringLiteral("PR"), 10, 1, 31));
        auto product = pricingProduct(4, 30, 1);
        giveDiscount(*product, pricingDiscount(QStringLiteral("PR"), 2, 1, 32));
        order->OrderDetail.append(product);
        wp::refreshAfterRecalculation(*order);
        QCOMPARE(wholeCents(order->NetValueVatIncluded), qint64(11800));
        order->posAllowApplyPromotions = false;
        order->posAllowChangePrices = false;
        if (cumulative >= 0)
            order->isVoucherCumulative = cumulative == 1;

        // A quantity changed and back: the round asks with promotions off, the engine gives none.
        auto round = wp::EngineRound::prepare(*order);
        for (const auto& item : round.cart->items)
            QCOMPARE(item->canApplyPromotions, std::optional<bool>(false));
        auto reply = std::make_shared<PromoEngineResponse>();
        for (const auto& item : round.cart->items) {
            auto back = std::make_shared<PromoCartItem>();
            back->rowNumber = item->rowNumber;
            reply->shoppingCart->items.append(back);
        }
        QVERIFY(round.apply(*order, reply));
        wp::refreshAfterRecalculation(*order);
        QCOMPARE(wholeCents(product->NetRowValueVatIncluded), productNet);
        QCOMPARE(wholeCents(order->NetValueVatIncluded), orderNet);
        if (cumulative < 0) {
            QCOMPARE(discountTexts(*frame), QStringList({"PR 6.00 -4"}));
            QCOMPARE(discountTexts(*lens), QStringList({"PR 4.00 -4"}));
        }
    }
};

BREVAN_TEST(WorkOrderPricingTests)
#include "WorkOrderPricingTests.moc"
