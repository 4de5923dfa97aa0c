// The configurator's model against a fake back office: the working copy, loading new and
// existing glasses, the kit's slots, the price modes and their switch, the features and their
// defaults, the frame measures, and the checks and commit of saving.
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "optical/configurator/GlassesPricing.h"
#include "platform/UserDefaults.h"
#include "records/Transforms.h"

#include <QSignalSpy>
#include <QTest>

using namespace optical_testing;

namespace {
using FeaturesLoad = GlassesConfiguration::FeaturesOutcome;
using Check = GlassesConfiguration::SaveCheck;

// Builds an order whose glasses hold a frame, a right lens and a service but no left lens. The
// components add up to 72 + 48 + 10 = 130, while the order is built with 100, so a test that reads
// 130 knows the glasses were summed again from their components. The rows after the glasses are
// numbered 2, 3 and 4, which makes 5 the next free number.
std::shared_ptr<WorkOrder> savedGlasses()
{
    const auto frame = component(QStringLiteral("FRM"), 72, 1, 2);
    const auto right = component(QStringLiteral("LNR"), 48, 1, 3);
    const auto service = component(QStringLiteral("SRV"), 10, 1, 4);
    auto order = glassesOrder({frame, right, service}, 100);
    // One stored feature value, for feature 5. Tests rely on it twice: to see that an edit of the
    // working copy leaves it alone, and to see that a default does not overwrite it.
    auto feature = std::make_shared<WorkOrderDetailCustomizations>();
    feature->FeatureId = 5;
    feature->FeatureValue = QStringLiteral("BLU");
    order->OrderDetail.first()->Customizations.append(feature);
    return order;
}

// One entry of the Features reply. It offers a hidden value 50 and a visible value 51, so a
// default of 51 resolves to "Rosso". Without a default the field is sent as an explicit null
// instead of being left out.
QJsonObject featureJson(int id, const QString& name, bool visible, std::optional<int> defaultValue = {},
                        bool required = false)
{
    return {{"FeatureId", id},
            {"Name", name},
            {"Code", QStringLiteral("NM%1").arg(id)},
            {"IsVisible", visible},
            {"IsRequired", required},
            {"DefaultValueId", defaultValue ? QJsonValue(*defaultValue) : QJsonValue()},
            {"FeatureValues", QJsonArray{QJsonObject{{"FeatureValueId", 50}, {"Value", "Hidden"}, {"IsVisible", false}},
                                         QJsonObject{{"FeatureValueId", 51}, {"Value", "Rosso"}, {"IsVisible", true}}}}};
}

// Prices every cart by echoing its rows; or fails, answering nothing.
struct EchoEngine
{
    // When set, the engine answers with a null reply, which the order must treat as a failed
    // recalculation.
    bool fails = false;
    // Counts the failed calls too, because it is raised before the failure branch. Tests read it
    // to prove that an operation did or did not ask for promotions.
    int calls = 0;
    void install()
    {
        // The lambda keeps a pointer to this object, so the object must outlive the installation.
        // It answers before returning, and the reply holds the very cart it received, so no
        // promotion is added and a change in prices comes from the configurator itself.
        WorkOrder::setPromotionsEngine([this](std::shared_ptr<PromoShoppingCart> cart, auto done) {
            ++calls;
            if (fails) {
                done(nullptr);
                return;
            }
            auto reply = std::make_shared<PromoEngineResponse>();
            reply->shoppingCart = cart;
            done(reply);
        });
    }
};
}

// Qt Test runs init() before and cleanup() after each test function, and once per row where a
// matching _data slot supplies rows. Server replies, store setup and engine are therefore set anew
// for each case, and a test that needs another store setup calls opticalStore again in its own
// body, before it loads a configuration.
class GlassesConfigurationTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    EchoEngine engine_;

private Q_SLOTS:
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore();
        // Assigning a fresh value clears the failure flag and the call count left by the previous
        // test. The member's address stays the same, so the pointer captured by install() remains
        // valid.
        engine_ = EchoEngine();
        engine_.install();
    }
    // The installed lambda points into this test object. It has to be taken out before the object
    // goes away, or a later recalculation would call through a dangling pointer.
    void cleanup()
    {
        // The back office's engine again, for the classes that follow.
        WorkOrder::setPromotionsEngine({});
        StateController::installWorkOrderPromotionsEngine();
    }

    // Opens saved glasses and follows them to the commit. The configuration works on its own order
    // object, so the shared order and the state controller keep the old values until commit() puts
    // the working order in their place.
    void existingGlassesWorkOnACopy()
    {
        const auto shared = savedGlasses();
        StateController::shared()._workOrder = shared;
        const auto configuration = openExisting(shared, kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("SRV")}));

        QVERIFY(configuration->order != shared);
        // The glasses pointer must be the row inside the copied order, not a second copy;
        // otherwise edits to it would be lost when the order is committed.
        QCOMPARE(configuration->glasses, configuration->order->OrderDetail.first());
        QCOMPARE(configuration->frame->ProductCode, std::optional<QString>("FRM2"));
        QCOMPARE(configuration->rightLens->ProductCode, std::optional<QString>("LNR3"));
        QVERIFY(!configuration->leftLens);
        QCOMPARE(configuration->extras.size(), 1);
        QCOMPARE(configuration->frame->itemTemplateCode, QStringLiteral("KIT7"));
        // 72 + 48 + 10, not the 100 the order was built with: opening sums the components again.
        // That sum does not count as an edit, so the changed flag stays false.
        QCOMPARE(configuration->glasses->NetRowValueVatIncluded, 130.0);
        QVERIFY(!configuration->isOrderChanged);

        // A feature value changed here reaches the shared order only by saving.
        auto feature = std::make_shared<Features>();
        feature->featureId = 5;
        configuration->setGlassesCustomization(feature, QStringLiteral("ROSSO"));
        QCOMPARE(shared->OrderDetail.first()->Customizations.first()->FeatureValue, std::optional<QString>("BLU"));
        // Feature 5 already had a value, so setting it replaces that entry instead of adding a
        // second one for the same feature.
        QCOMPARE(configuration->glasses->Customizations.size(), 1);
        QCOMPARE(StateController::shared()._workOrder, shared);

        // prepareForSave() comes before commit(), which hands over the working order itself. The
        // pointer comparison that follows shows that no further copy is made.
        configuration->prepareForSave();
        configuration->commit();
        QCOMPARE(StateController::shared()._workOrder, configuration->order);
        QCOMPARE(StateController::shared()._workOrder->OrderDetail.first()->Customizations.first()->FeatureValue,
                 std::optional<QString>("ROSSO"));
    }

    // Builds glasses from nothing: load() creates the glasses row in the working copy, then
    // products are added to whichever slot rowType names. The test goes on through one
    // configuration, so row numbers, slots and totals further down depend on the earlier steps.
    void newGlassesFromTheKitProduct()
    {
        const auto shared = std::make_shared<WorkOrder>();
        shared->addProduct(product(QStringLiteral("SOL"), 30));
        auto configuration = std::make_shared<GlassesConfiguration>();
        *configuration->barcodeInfo = product(QStringLiteral("KITP"), 122);
        // Set before load() so that it can be followed: the glasses row itself stays without it,
        // while a component added later receives it.
        configuration->barcodeInfo->FiscalExpenseTypeId = 3;
        configuration->itemTemplate = kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("SRV", {}, 2),
                                           kitDetail("SRD", {}, 2, "ProductCode = 'SRV-DEF'")});
        configuration->load(shared);

        const auto& glasses = *configuration->glasses;
        QCOMPARE(glasses.RowType, std::optional<QString>("GL"));
        // The product already in the order is row 1, so the new glasses become row 2 and the first
        // component row 3.
        QCOMPARE(glasses.OrderDetailRowNumber, 2);
        QCOMPARE(glasses.VatValue.value_or(-1), 0.0); // no components yet
        QCOMPARE(glasses.PrintType, std::optional<QString>("N"));
        QVERIFY(!glasses.FiscalExpenseTypeId);
        QCOMPARE(glasses.itemTemplateId, std::optional<qint64>(7));
        // New glasses count as a change from the start, unlike saved glasses, which open
        // unchanged.
        QVERIFY(configuration->isOrderChanged);
        // The new row exists in the working copy; the shared order still has its single product.
        QCOMPARE(shared->OrderDetail.size(), 1);
        QVERIFY(configuration->kitContainsFrame && configuration->kitContainsRightLens);
        QVERIFY(!configuration->kitContainsLeftLens);
        QVERIFY(configuration->servicesSlotEnabled);
        QCOMPARE(configuration->kitMinRequiredQuantity, 2.0);
        // The code is taken out of the kit row's filter text, "ProductCode = 'SRV-DEF'".
        QCOMPARE(configuration->defaultServiceProductId, QStringLiteral("SRV-DEF"));

        // A lens priced 122.00 at the glasses' 22 % carries 22.00 of VAT and the glasses'
        // fiscal data; a second lens of the same side takes the first one's place.
        configuration->rowType = QStringLiteral("LNR");
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("L1"), 122, 0.10)));
        const auto first = configuration->rightLens;
        // The price includes VAT, so the tax is 122 × 0.22 / 1.22 = 22. The product's own 10 %
        // would have given about 11.09, so this figure also shows which rate was used.
        QCOMPARE(first->VatValue.value_or(-1), 22.0);
        QCOMPARE(first->VatRate, std::optional<double>(0.22));
        QCOMPARE(first->FiscalExpenseTypeId, std::optional<qint64>(3));
        QCOMPARE(first->OperationType, std::optional<QString>("D"));
        QCOMPARE(first->OrderDetailRowNumber, 3);
        // Put on the first lens so that the replacement can be seen to drop it. The second lens
        // takes over the row's identifier and number but none of its discounts.
        first->addDiscount(1, WorkOrderDiscountType::MC, std::nullopt, 5);
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("L2"), 80)));
        QCOMPARE(configuration->rightLens->OrderDetailId, first->OrderDetailId);
        QCOMPARE(configuration->rightLens->OrderDetailRowNumber, 3);
        QVERIFY(discountTexts(*configuration->rightLens).isEmpty());
        QCOMPARE(glasses_pricing::components(*configuration->order, glasses).size(), 1);

        // Two services are two rows; the default service comes short of its minimum.
        configuration->rowType = QStringLiteral("SRV");
        // The same product twice gives two service rows, not one row with a larger quantity. A
        // lens slot, by contrast, holds one row, and a new lens replaces the old.
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("S1"), 10)));
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("S1"), 10)));
        QCOMPARE(configuration->extras.size(), 2);
        configuration->extras.last()->ProductCode = QStringLiteral("SRV-DEF");
        // Turns the second service into half a unit of the default service. Its unit price stays
        // 10, so the row is worth 5 in the final sum.
        configuration->extras.last()->OrderedQuantity = 0.5;
        configuration->rowType = QStringLiteral("SRD");
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("SRV-DEF"), 4)));
        // The slot asks for 2 and 0.5 is already there, so the added row gets the remaining 1.5.
        // It is stored as an ordinary service: SRD names the kit slot, not the type of the row.
        QCOMPARE(configuration->extras.last()->OrderedQuantity, 1.5);
        QCOMPARE(configuration->extras.last()->RowType, std::optional<QString>("SRV"));
        // Lens 80, first service 10, half a unit at 10 makes 5, and 1.5 units at 4 make 6: 101 in
        // total.
        QCOMPARE(configuration->glasses->NetRowValueVatIncluded, 80.0 + 10 + 5 + 6);
    }

    // The store's setting decides whose VAT applies. With it off, a lens at 10 % keeps its own
    // rate and VAT identifier, where the glasses' 22 % replaced the same rate in the test above.
    void withoutGlassesVatAComponentTakesItsOwn()
    {
        opticalStore([](StoreSetup_Result& setup) { setup.useGlassesVatOnComponents = false; });
        auto configuration = std::make_shared<GlassesConfiguration>();
        *configuration->barcodeInfo = product(QStringLiteral("KITP"), 122);
        configuration->load(std::make_shared<WorkOrder>());
        configuration->rowType = QStringLiteral("LNL");
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("L1"), 110, 0.10)));
        QCOMPARE(configuration->leftLens->VatRate, std::optional<double>(0.10));
        QCOMPARE(configuration->leftLens->VatId, std::optional<qint64>(9));
    }

    // Two conditions are crossed here. A product needs a style in either case; it needs VAT data
    // of its own just when the glasses' VAT is not used for the components.
    void productsThatCannotBecomeRows_data()
    {
        QTest::addColumn<bool>("glassesVat");
        QTest::addColumn<bool>("style");
        QTest::addColumn<bool>("ownVat");
        QTest::addColumn<bool>("added");
        QTest::newRow("no style") << true << false << true << false;
        QTest::newRow("glasses VAT: its own VAT is not needed") << true << true << false << true;
        QTest::newRow("own VAT: missing") << false << true << false << false;
        QTest::newRow("own VAT: present") << false << true << true << true;
    }
    void productsThatCannotBecomeRows()
    {
        QFETCH(bool, glassesVat);
        QFETCH(bool, style);
        QFETCH(bool, ownVat);
        QFETCH(bool, added);
        opticalStore([glassesVat](StoreSetup_Result& setup) { setup.useGlassesVatOnComponents = glassesVat; });
        auto configuration = std::make_shared<GlassesConfiguration>();
        *configuration->barcodeInfo = product(QStringLiteral("KITP"), 122);
        configuration->load(std::make_shared<WorkOrder>());
        // load() marks new glasses as changed. The flag is cleared so that the last check can tell
        // whether addProductToGlasses set it: a refused product must leave both the rows and the
        // flag as they were.
        configuration->isOrderChanged = false;
        WSBarcodeInfo info = product(QStringLiteral("F1"), 90, ownVat ? std::optional<double>(0.22) : std::nullopt);
        if (!style)
            info.StyleId.reset();
        configuration->rowType = QStringLiteral("SRV");
        QCOMPARE(configuration->addProductToGlasses(info), added);
        QCOMPARE(configuration->extras.size(), added ? 1 : 0);
        QCOMPARE(configuration->isOrderChanged, added);
    }

    // Mode 0 is manual prices, 1 promotions and 2 the kit's own price. A kit price other than 0
    // decides first. Next come the discounts already on the glasses: a PC discount gives mode 1
    // even beside a manual MC, and manual discounts alone give 0. Without discounts the store's
    // default decides, and only the exact text "AUTO" gives 1.
    void priceModeAtOpening_data()
    {
        QTest::addColumn<std::optional<double>>("kitPrice");
        QTest::addColumn<QStringList>("discountTypes");
        QTest::addColumn<QString>("defaultState");
        QTest::addColumn<int>("mode");
        QTest::newRow("a kit with its own price") << std::optional<double>(150) << QStringList{"PC"} << "AUTO" << 2;
        // The store's MAN would give mode 0 and so would the MC discount alone, so the expected 1
        // can come only from the PC discount.
        QTest::newRow("a kit price of 0 is no price: promotions win") << std::optional<double>(0) << QStringList{"MC", "PC"} << "MAN" << 1;
        QTest::newRow("manual discounts") << std::optional<double>() << QStringList{"MA"} << "AUTO" << 0;
        QTest::newRow("no discounts, store AUTO") << std::optional<double>() << QStringList{} << "AUTO" << 1;
        QTest::newRow("no discounts, store auto") << std::optional<double>() << QStringList{} << "auto" << 0;
        QTest::newRow("no discounts, store empty") << std::optional<double>() << QStringList{} << "" << 0;
    }
    void priceModeAtOpening()
    {
        QFETCH(std::optional<double>, kitPrice);
        QFETCH(QStringList, discountTypes);
        QFETCH(QString, defaultState);
        QFETCH(int, mode);
        opticalStore([defaultState](StoreSetup_Result& setup) { setup.WorkOrderDefaultState = defaultState; });
        const auto shared = savedGlasses();
        // Added after the glasses and their components, so it is the order's last row. The final
        // check reads it there to see that a row outside the glasses keeps its promotions flag in
        // manual mode too.
        shared->addProduct(product(QStringLiteral("SOL"), 30));
        for (const QString& type : discountTypes)
            shared->OrderDetail.at(1)->addDiscount(1, *workOrderDiscountTypeFromCode(type), std::nullopt, 1);
        const auto configuration = openExisting(shared, kit({}, kitPrice));
        QCOMPARE(configuration->discountMode, mode);
        // A kit with its own price shuts out the promotions engine; the other two modes allow it.
        QCOMPARE(configuration->kitHasPrice, mode == 2);
        QCOMPARE(configuration->canApplyPromoEngine, mode != 2);
        // The glasses' rows follow the mode; the order's other rows keep their own flag.
        if (mode != 2) {
            QCOMPARE(configuration->glasses->canApplyPromotions, mode == 1);
            QCOMPARE(configuration->frame->canApplyPromotions, mode == 1);
            QVERIFY(configuration->order->OrderDetail.last()->canApplyPromotions);
        }
    }

    // New glasses in an order whose product was discounted by hand: the price mode prices the
    // glasses only; the product keeps its flag and its 5.00 through the recalculation.
    void theModePricesOnlyTheGlasses_data()
    {
        QTest::addColumn<QString>("defaultState");
        QTest::addColumn<int>("mode");
        QTest::newRow("automatic prices") << "AUTO" << 1;
        QTest::newRow("manual prices") << "MAN" << 0;
    }
    void theModePricesOnlyTheGlasses()
    {
        QFETCH(QString, defaultState);
        QFETCH(int, mode);
        opticalStore([defaultState](StoreSetup_Result& setup) { setup.WorkOrderDefaultState = defaultState; });
        const auto shared = std::make_shared<WorkOrder>();
        shared->addProduct(product(QStringLiteral("SOL"), 30));
        shared->OrderDetail.first()->addDiscount(4, WorkOrderDiscountType::MC, std::nullopt, 5);
        // The discount is added directly to the row, so the net is set by hand to match: 30 - 5 =
        // 25.
        shared->OrderDetail.first()->NetRowValueVatIncluded = 25;
        auto configuration = std::make_shared<GlassesConfiguration>();
        *configuration->barcodeInfo = product(QStringLiteral("KITP"), 122);
        configuration->itemTemplate = kit({kitDetail("FRM"), kitDetail("LNR")});
        configuration->load(shared);
        // The MC discount of the other product would point to manual prices, yet with the store on
        // AUTO the mode is 1: discounts outside the glasses have no part in the choice.
        QCOMPARE(configuration->discountMode, mode);
        configuration->rowType = QStringLiteral("LNR");
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("L1"), 60)));
        configuration->rightLens->addDiscount(2, WorkOrderDiscountType::MC, std::nullopt, 6);
        // An optional tells "no answer yet" from "answered false", so the wait ends on either
        // result and a failure shows in the next check, not as a timeout.
        std::optional<bool> recalculated;
        configuration->recalculate([&](bool ok) { recalculated = ok; });
        QTRY_VERIFY(recalculated.has_value());
        QVERIFY(*recalculated);

        const auto sold = configuration->order->OrderDetail.first();
        QCOMPARE(sold->RowType, std::optional<QString>("OTH"));
        QVERIFY(sold->canApplyPromotions);
        // The text reads type, amount, then the first argument of addDiscount. The 4 must survive
        // along with the 5.00.
        QCOMPARE(discountTexts(*sold), QStringList{"MC 5.00 4"});
        QCOMPARE(sold->DiscountValue, std::optional<double>(5));
        // The glasses follow the mode: automatic prices take their manual discounts off.
        QCOMPARE(configuration->glasses->canApplyPromotions, mode == 1);
        QCOMPARE(configuration->rightLens->canApplyPromotions, mode == 1);
        QCOMPARE(discountTexts(*configuration->rightLens), mode == 1 ? QStringList() : QStringList{"MC 6.00 2"});
    }

    // The segment numbers run opposite to the modes: segment 0 is automatic prices, mode 1, and
    // segment 1 is manual prices, mode 0. Choosing the segment already in force returns false and
    // does not reach the engine.
    void switchingThePriceMode()
    {
        const auto shared = savedGlasses();
        const auto frame = shared->OrderDetail.at(1);
        // Differs from the row's price of 72, so the 70 read after the switch proves that the
        // price was restored from OriginalPrice.
        frame->OriginalPrice = 70;
        frame->addDiscount(1, WorkOrderDiscountType::MC, std::nullopt, 5);
        const auto configuration = openExisting(shared, kit({}));
        QCOMPARE(configuration->discountMode, 0);
        // Added after opening, on the glasses row itself. With the frame's discount it shows that
        // the switch clears manual discounts on the glasses and on their components.
        configuration->glasses->addDiscount(1, WorkOrderDiscountType::MA, std::nullopt, 3);

        // The current segment changes nothing.
        QVERIFY(!configuration->switchPriceMode(1, {}));
        QCOMPARE(engine_.calls, 0);

        bool recalculated = false;
        QVERIFY(configuration->switchPriceMode(0, [&](bool ok) { recalculated = ok; }));
        // No waiting is needed, because the echo engine answers inside the call.
        QVERIFY(recalculated);
        QCOMPARE(configuration->discountMode, 1);
        QVERIFY(discountTexts(*configuration->glasses).isEmpty());
        QVERIFY(discountTexts(*configuration->frame).isEmpty());
        QCOMPARE(configuration->frame->GrossUnitValueVatIncluded, 70.0); // no VAT on the order
        // Switching the mode and recalculating does not by itself mark the order as changed.
        QVERIFY(!configuration->isOrderChanged);
    }

    // The switch is accepted and returns true even though the engine then fails. The failure
    // arrives later through the callback, as false, so a caller must not take the return value as
    // the result of the recalculation.
    void aFailedRecalculationPutsTheValuesBack()
    {
        const auto shared = savedGlasses();
        // A PC discount opens the glasses in mode 1, so segment 1, manual prices, is a real change
        // and leads to a recalculation.
        shared->OrderDetail.at(1)->addDiscount(1, WorkOrderDiscountType::PC, std::nullopt, 5);
        const auto configuration = openExisting(shared, kit({}));
        QCOMPARE(configuration->discountMode, 1);
        engine_.fails = true;
        std::optional<bool> outcome;
        QVERIFY(configuration->switchPriceMode(1, [&](bool ok) { outcome = ok; }));
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!*outcome);
    }

    // Saved lenses of 45.50 under a kit that prices lenses at 59.00: opening, reloading and
    // saving keep 45.50; a lens the staff place takes the kit's price; a new price mode prices
    // every component anew.
    void openingKeepsTheSavedPrices()
    {
        const auto right = component(QStringLiteral("LNR"), 45.50, 1, 3);
        const auto left = component(QStringLiteral("LNL"), 45.50, 1, 4);
        const auto shared = glassesOrder({component(QStringLiteral("FRM"), 136, 1, 2), right, left}, 227);
        const auto configuration =
            openExisting(shared, kit({kitDetail("FRM"), kitDetail("LNR", 59), kitDetail("LNL", 59)}));
        QCOMPARE(configuration->discountMode, 0);
        // Net prices of the components in order, with the glasses' total last. Whole cents are
        // compared so that rounding noise in the doubles cannot fail the test.
        const auto cents = [&] {
            QList<qint64> values;
            for (const auto& row : glasses_pricing::components(*configuration->order, *configuration->glasses))
                values << std::llround(row->NetRowValueVatIncluded * 100);
            values << std::llround(configuration->glasses->NetRowValueVatIncluded * 100);
            return values;
        };
        QCOMPARE(cents(), (QList<qint64>{13600, 4550, 4550, 22700}));
        // Repricing and preparing to save must not bring in the kit's 59.00. If either did, merely
        // opening and saving an old order would change what the customer was charged.
        configuration->repriceGlasses();
        configuration->prepareForSave();
        QCOMPARE(cents(), (QList<qint64>{13600, 4550, 4550, 22700}));
        QCOMPARE(std::llround(configuration->order->NetValueVatIncluded * 100), 22700);

        configuration->rowType = QStringLiteral("LNL");
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("LNL9"), 45.50)));
        // The placed lens costs 45.50 by itself but takes the kit's 59.00, while the untouched
        // right lens stays at 45.50: 136 + 45.50 + 59 = 240.50.
        QCOMPARE(cents(), (QList<qint64>{13600, 4550, 5900, 24050}));

        QVERIFY(configuration->switchPriceMode(0, {}));
        // Waits for the engine before the prices are read. The count of exactly 1 also shows that
        // opening, repricing, preparing to save and placing a lens did not call it.
        QTRY_COMPARE(engine_.calls, 1);
        configuration->repriceGlasses();
        // After the switch the right lens loses its saved price as well: 136 + 59 + 59 = 254.
        QCOMPARE(cents(), (QList<qint64>{13600, 5900, 5900, 25400}));
    }

    // With the kit's own price in force both segments are refused, so the mode stays 2. The test
    // then shows when the gap between components and kit price is settled: not on opening or
    // repricing, but once a component is placed.
    void kitPriceModeIgnoresTheSwitch()
    {
        const auto configuration = openExisting(savedGlasses(), kit({}, 100));
        QVERIFY(!configuration->switchPriceMode(0, {}));
        QVERIFY(!configuration->switchPriceMode(1, {}));
        QCOMPARE(configuration->discountMode, 2);
        // Saved components worth 130 over a kit of 100: opened, they keep their prices, also
        // after another reload; the kit difference comes once the staff change a component.
        for (int reload = 0; reload < 2; ++reload) {
            QStringList kitDiscounts;
            for (const auto& row : glasses_pricing::components(*configuration->order, *configuration->glasses))
                kitDiscounts << discountTexts(*row);
            QCOMPARE(kitDiscounts, QStringList{});
            QCOMPARE(configuration->glasses->NetRowValueVatIncluded, 130.0);
            configuration->repriceGlasses();
        }
        configuration->rowType = QStringLiteral("LNR");
        QVERIFY(configuration->addProductToGlasses(product(QStringLiteral("LNR9"), 48)));
        QStringList kitDiscounts;
        for (const auto& row : glasses_pricing::components(*configuration->order, *configuration->glasses))
            kitDiscounts << discountTexts(*row);
        // The new lens also costs 48, so the components are still worth 130 and 30 must come off,
        // shared by price. The lens gives 48 × 30 / 130 = 11.08 and the service 2.31. The frame's
        // share would round to 16.62 and make 30.01, so it carries 16.61 and the kit comes to
        // exactly 100.
        QCOMPARE(kitDiscounts, (QStringList{"KT 16.61 -5", "KT 11.08 -5", "KT 2.31 -5"}));
        QCOMPARE(configuration->glasses->NetRowValueVatIncluded, 100.0);
    }

    // Loading features asks for the product first and the feature list second. Feature 5 has a
    // saved value, 6 is hidden, and 7 is required and has no value, so one load covers keeping,
    // leaving out and filling in.
    void featuresAndTheirDefaults()
    {
        server_.on("GET", odataPath + "WSProductInfo",
                   Reply::json(200, opticalList({QJsonObject{{"ProductId", "P-KIT"}, {"ProductFamilyId", 8}, {"ProductSubfamilyId", 81}}})));
        server_.on("GET", odataPath + "Features",
                   Reply::json(200, opticalList({featureJson(5, "Colore", true, 51), featureJson(6, "Nascosta", false, 51),
                                                 featureJson(7, "Incisione", true, 51, true)})));
        const auto configuration = openExisting(savedGlasses(), kit({}));
        std::optional<FeaturesLoad> outcome;
        configuration->loadFeatures([&](FeaturesLoad received) { outcome = received; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, FeaturesLoad::Loaded);
        // The first request looks up the glasses' product in store 12, the store given to the fake
        // back office in init(). The comparison is on the encoded text, so a change in the order
        // or escaping of the query fails here.
        QCOMPARE(server_.requests().at(0).target,
                 odataPath + "WSProductInfo?$top=1&$filter=ProductId%20eq%20'P-KIT'%20and%20StoreId%20eq%2012&$expand=ProductImages");
        // Three features were sent; the hidden one is left out.
        QCOMPARE(configuration->features.size(), 2);
        // A feature with a value keeps it; one without takes its visible default.
        QCOMPARE(configuration->customizationValue(*configuration->features.at(0)), std::optional<QString>("BLU"));
        QCOMPARE(configuration->customizationValue(*configuration->features.at(1)), std::optional<QString>("Rosso"));
        QVERIFY(!configuration->missingRequiredFeature());
        // An empty value counts as missing for a required feature, so clearing the default that
        // was just filled in brings the feature back as the one to complete.
        configuration->setGlassesCustomization(configuration->features.at(1), QString());
        QCOMPARE(configuration->missingRequiredFeature(), configuration->features.at(1));
    }

    // Both cases leave the features empty, so the outcome is what tells them apart: a successful
    // reply with no entries hides the factory switch, while a failed request counts as not loaded.
    void featureListOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<int>("outcome");
        QTest::newRow("an empty list hides the factory switch") << 200 << opticalList({}) << int(FeaturesLoad::HideFactorySwitch);
        QTest::newRow("no list leaves the table empty") << 500 << QByteArray("{}") << int(FeaturesLoad::NotLoaded);
    }
    void featureListOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, features);
        QFETCH(int, outcome);
        server_.on("GET", odataPath + "WSProductInfo",
                   Reply::json(200, opticalList({QJsonObject{{"ProductId", "P-KIT"}, {"ProductFamilyId", 8}}})));
        server_.on("GET", odataPath + "Features", Reply::json(status, features));
        const auto configuration = openExisting(savedGlasses(), kit({}));
        std::optional<FeaturesLoad> received;
        configuration->loadFeatures([&](FeaturesLoad value) { received = value; });
        QTRY_VERIFY(received.has_value());
        QCOMPARE(int(*received), outcome);
        QVERIFY(configuration->features.isEmpty());
    }

    void frameMeasures_data()
    {
        QTest::addColumn<QString>("calibro");
        QTest::addColumn<QString>("ponte");
        QTest::addColumn<QString>("measures");
        QTest::newRow("numbers are stored") << "52" << "18" << "52 18";
        QTest::newRow("a leading blank or a unit is not a number") << " 52" << "18mm" << "- -";
    }
    void frameMeasures()
    {
        QFETCH(QString, calibro);
        QFETCH(QString, ponte);
        QFETCH(QString, measures);
        server_.on("GET", odataPath + "WSProductsGetFeaturesForProduct",
                   Reply::json(200, opticalList({QJsonObject{{"FeatureId", 30}, {"FeatureValue", calibro}},
                                                 QJsonObject{{"FeatureId", 31}, {"FeatureValue", ponte}}})));
        // The names arrive in the opposite order to the values, so the two lists have to be joined
        // by FeatureId. Matching them by position would swap the lens length and the bridge.
        server_.on("GET", odataPath + "Features",
                   Reply::json(200, opticalList({QJsonObject{{"FeatureId", 31}, {"Name", "Ponte"}},
                                                 QJsonObject{{"FeatureId", 30}, {"Name", "Calibro"}}})));
        const auto configuration = openExisting(savedGlasses(), kit({kitDetail("FRM")}));
        // The measures are written into this object. It starts empty, so a refused text shows as
        // "-" and not as an older number.
        configuration->orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        bool done = false;
        configuration->loadFrameMeasures(product(QStringLiteral("F9"), 90), [&] { done = true; });
        QTRY_VERIFY(done);
        const auto text = [](const std::optional<double>& value) {
            return value ? QString::number(*value) : QStringLiteral("-");
        };
        QCOMPARE(text(configuration->orderDetailGlasses->LensLength) + QLatin1Char(' ')
                     + text(configuration->orderDetailGlasses->Bridge),
                 measures);
    }

    // One distance type for the glasses is turned into flags on both lenses. NI and FN are known
    // here; FNI falls back to far, although a single lens can hold all three distances.
    void lensDistances_data()
    {
        QTest::addColumn<QString>("distanceType");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<QString>("leftCode");
        QTest::newRow("near and intermediate") << "NI" << "NI" << "NI";
        QTest::newRow("far and near") << "FN" << "FN" << "FN";
        QTest::newRow("anything else is far") << "FNI" << "F" << "F";
    }
    void lensDistances()
    {
        QFETCH(QString, distanceType);
        QFETCH(QString, applied);
        QFETCH(QString, leftCode);
        GlassesConfiguration configuration;
        // Without the glasses' detail object there are no flags to read, and the code is an empty
        // text instead of a crash.
        QCOMPARE(configuration.lensDistanceCode(true), QString());
        configuration.orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        configuration.glassesDistanceType = distanceType;
        QCOMPARE(configuration.applyDistanceTypeToLenses(), applied);
        QCOMPARE(configuration.lensDistanceCode(true), leftCode);
        QCOMPARE(configuration.lensDistanceCode(false), leftCode);
    }

    // Copies the right lens into the empty left slot. The copy belongs to the same glasses but
    // needs identifiers of its own, for the row and for its discounts, or two records would share
    // a key.
    void duplicatingALens()
    {
        const auto configuration = openExisting(savedGlasses(), kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("LNL")}));
        const auto right = configuration->rightLens;
        right->addDiscount(1, WorkOrderDiscountType::MC, std::nullopt, 2);
        right->addDiscount(1, WorkOrderDiscountType::PC, std::nullopt, 3);
        const auto copy = configuration->duplicateLens(*right, QStringLiteral("LNL"));
        QVERIFY(copy);
        QCOMPARE(configuration->leftLens, copy);
        QCOMPARE(copy->RowType, std::optional<QString>("LNL"));
        QVERIFY(copy->OrderDetailId != right->OrderDetailId);
        QCOMPARE(copy->OrderDetailId, copy->OrderDetailId.toUpper());
        // The glasses and their three components hold rows 1 to 4, so the copy takes 5 and goes to
        // the end of the order.
        QCOMPARE(copy->OrderDetailRowNumber, 5);
        QCOMPARE(copy->ParentOrderDetailId, right->ParentOrderDetailId);
        QCOMPARE(copy->discounts->size(), 2);
        for (qsizetype index = 0; index < 2; ++index) {
            QVERIFY(copy->discounts->at(index)->OrderDiscountId != right->discounts->at(index)->OrderDiscountId);
            // A discount keeps its row's identifier as a UUID while the row keeps upper-case text,
            // so the value is converted before comparing. The link must lead to the copy, not back
            // to the original lens.
            QCOMPARE(UuidTransform::text(copy->discounts->at(index)->OrderDetailId).toUpper(), copy->OrderDetailId);
        }
        QCOMPARE(configuration->order->OrderDetail.last(), copy);
        QVERIFY(configuration->isOrderChanged);
    }

    // The left lens starts as far and near, the right as far. A choice replaces the flags of its
    // own side and leaves the other alone: "Near-Intermedio" on the left clears far and gives NI,
    // with the right still F.
    void lensDistanceChoices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        using Kind = GlassesConfiguration::RowKind;
        QTest::newRow("near-intermediate on the left") << int(Kind::LeftLens) << "Near-Intermedio" << "NI" << "F";
        QTest::newRow("all three on the right") << int(Kind::RightLens) << "Far-Near-Intermedio" << "FN" << "FNI";
        QTest::newRow("another kind changes nothing") << int(Kind::Frame) << "Near" << "FN" << "F";
    }
    void lensDistanceChoices()
    {
        QFETCH(int, kind);
        QFETCH(QString, choice);
        QFETCH(QString, left);
        QFETCH(QString, right);
        GlassesConfiguration configuration;
        configuration.orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        configuration.orderDetailGlasses->LensLeftIsFar = true;
        configuration.orderDetailGlasses->LensLeftIsNear = true;
        configuration.orderDetailGlasses->LensRightIsFar = true;
        configuration.setLensDistance(GlassesConfiguration::RowKind(kind), choice);
        QCOMPARE(configuration.lensDistanceCode(true), left);
        QCOMPARE(configuration.lensDistanceCode(false), right);
        // A row kind that is not a lens changes neither the flags nor the changed state.
        QCOMPARE(configuration.isOrderChanged, kind != int(GlassesConfiguration::RowKind::Frame));
        // Seven is the number of non-empty combinations of far, near and intermediate: 2 × 2 × 2 -
        // 1.
        QCOMPARE(GlassesConfiguration::lensDistanceChoices().size(), 7);
    }

    // The check returns the first problem it meets, so several rows fail in more than one way to
    // fix the order. A missing frame comes before a missing left lens, that before the right lens,
    // and missing parts and too few services come before the empty filter category.
    void saveChecks_data()
    {
        QTest::addColumn<QStringList>("kitRows");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("filterCategory");
        QTest::addColumn<int>("check");
        const QStringList fullKit{"FRM", "LNL", "LNR"};
        QTest::newRow("frame and left lens missing: the frame first")
            << fullKit << QStringList{"LNR"} << "" << int(Check::MissingFrame);
        QTest::newRow("left lens before right lens") << fullKit << QStringList{"FRM"} << "" << int(Check::MissingLeftLens);
        QTest::newRow("services below the minimum") << QStringList{"SRV"} << QStringList{"SRV"} << "" << int(Check::ServicesBelowMinimum);
        QTest::newRow("an empty filter category") << QStringList{} << QStringList{} << "" << int(Check::FilterCategoryMissing);
        QTest::newRow("the default service short") << QStringList{"SRD"} << QStringList{} << "3" << int(Check::DefaultServiceShort);
        // The kit rows are built with a minimum of 2, yet one frame and one lens per side pass:
        // that minimum is not applied to frames and lenses.
        QTest::newRow("everything in place") << fullKit << fullKit << "3" << int(Check::Passed);
    }
    void saveChecks()
    {
        QFETCH(QStringList, kitRows);
        QFETCH(QStringList, rows);
        QFETCH(QString, filterCategory);
        QFETCH(int, check);
        QList<std::shared_ptr<ItemTemplateDetail>> details;
        for (const QString& type : kitRows)
            details << kitDetail(type, {}, 2, QStringLiteral("ProductCode = 'DEF'"));
        // Components are numbered from 2, since the glasses take row 1.
        QList<std::shared_ptr<WorkOrderDetail>> parts;
        for (const QString& type : rows)
            parts << component(type, 10, 1, parts.size() + 2);
        const auto shared = glassesOrder(parts);
        shared->OrderDetail.first()->orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        shared->OrderDetail.first()->orderDetailGlasses->FilterCategory = filterCategory;
        const auto configuration = std::make_shared<GlassesConfiguration>();
        // Opened by hand, because the filter category must be in place first. The new-glasses
        // flag, the glasses and their details are set before load(), which then treats them as
        // existing.
        configuration->isNewConfigurator = false;
        configuration->glasses = shared->OrderDetail.first()->copy();
        configuration->orderDetailGlasses = shared->OrderDetail.first()->orderDetailGlasses->copy();
        configuration->itemTemplate = kit(details);
        configuration->load(shared);
        QCOMPARE(int(configuration->saveCheck()), check);
    }

    // The rule applies to one client name, compared exactly, letter case included. The feature
    // values are the same in the three rows, so the name alone decides the result.
    void chainRuleOnlyForTheChainsStores_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the chain's store") << "VINTOR!" << true;
        QTest::newRow("another letter case is another client") << "Vintor!" << false;
        QTest::newRow("another client") << "Ottica" << false;
    }
    void chainRuleOnlyForTheChainsStores()
    {
        QFETCH(QString, clientName);
        QFETCH(bool, refused);
        opticalStore([clientName](StoreSetup_Result& setup) { setup.clientName = clientName; });
        GlassesConfiguration configuration;
        for (const auto& [code, value] : {std::pair{"NM7", "X"}, std::pair{"NM8", "Nulla"}, std::pair{"NM5", "Nulla"}}) {
            auto feature = std::make_shared<Features>();
            // The count so far gives the identifiers 0, 1 and 2. They must differ, because setting
            // a feature whose identifier is already present replaces its value.
            feature->featureId = configuration.glasses->Customizations.size();
            feature->code = QString::fromLatin1(code);
            configuration.setGlassesCustomization(feature, QString::fromLatin1(value));
        }
        QCOMPARE(configuration.chainRuleRefuses(), refused);
    }

    // A discount on the glasses row is shared among the components by price when saving is
    // prepared: 10 over 60 and 40 gives 6 and 4. Type and number go with it, and the order then
    // shows 100 gross, 10 discount and 90 net.
    void savingSpreadsTheGlassesDiscount()
    {
        const auto shared = glassesOrder({component("FRM", 60, 1, 2), component("LNR", 40, 1, 3)});
        const auto configuration = openExisting(shared, kit({kitDetail("FRM"), kitDetail("LNR")}));
        configuration->glasses->addDiscount(4, WorkOrderDiscountType::MA, std::nullopt, 10);
        configuration->prepareForSave();
        QCOMPARE(discountTexts(*configuration->frame), QStringList{"MA 6.00 4"});
        QCOMPARE(discountTexts(*configuration->rightLens), QStringList{"MA 4.00 4"});
        QCOMPARE(configuration->frame->NetRowValueVatIncluded, 54.0);
        QCOMPARE(configuration->glasses->NetRowValueVatIncluded, 90.0);
        QCOMPARE(configuration->order->NetValueVatIncluded, 90.0);
        QCOMPARE(configuration->order->GrossValueVatIncluded, 100.0);
        QCOMPARE(configuration->order->DiscountValue, std::optional<double>(10.0));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that the Q_OBJECT members would have no definition at link time.
BREVAN_TEST(GlassesConfigurationTests)
#include "GlassesConfigurationTests.moc"
