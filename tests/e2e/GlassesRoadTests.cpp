// A pair of glasses built in the configurator against the simulated store: a kit from the
// store's templates, its product as the glasses row, a frame and a right lens scanned, the left
// lens copied from the right, a typed custom feature, the kit's default service added when
// saving, and the order's delivery action taken off the order on the back office; the amounts
// of the order and what the back office keeps are checked.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "platform/BarButtonItem.h"
#include "optical/configurator/CustomGlassesFeaturesCell.h"
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"
#include "platform/Localization.h"
#include "records/NumberText.h"
#include "records/WorkOrder.h"

#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e_testing;

namespace {
struct GlassesSavedRecorder : WorkOrderConfiguratorViewControllerDelegate
{
    int saves = 0;
    void glassesSaved() override { ++saves; }
};

// Runs a request of the shared state and waits for its completion's value.
template <class T, class Start>
std::optional<T> glassesAwaited(Start start)
{
    std::optional<T> result;
    bool done = false;
    start([&](T value) {
        result = std::move(value);
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 15000))
        return std::nullopt;
    settle();
    return result;
}

double glassesPriceOf(const sim::StoreData& data, const QString& code)
{
    return data.productByCode(code).value().value(QLatin1String("SalePrice")).toDouble();
}
}

class GlassesRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aKitPairIsBuiltAndSavedIntoADeliveredOrder()
    {
        StoreOnLoopback store;
        StateController& state = store.configure();
        AppWindow app;
        AlertRecorder& alerts = AlertRecorder::instance();
        alerts.clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const sim::StoreData& data = store.office->data();

        // A delivered order, as the work-order screens read it.
        QString orderId;
        QString deliveryId;
        for (const QJsonValue& value : data.workOrderActions()) {
            const QJsonObject action = value.toObject();
            if (deliveryId.isEmpty() && action.value(QLatin1String("ActionType")).toString() == QLatin1String("RVS")) {
                deliveryId = action.value(QLatin1String("OrderActionId")).toString();
                orderId = action.value(QLatin1String("OrderId")).toString();
            }
        }
        QVERIFY(!deliveryId.isEmpty());
        state._workOrder = std::make_shared<WorkOrder>();
        state._workOrder->OrderId = orderId;
        QCOMPARE(glassesAwaited<bool>([&](auto done) { state.loadWorkOrder(done); }), std::optional<bool>(true));
        QCOMPARE(glassesAwaited<bool>([&](auto done) { state.loadWorkOrderDetails(state._workOrder, done); }),
                 std::optional<bool>(true));
        const std::shared_ptr<WorkOrder> before = state._workOrder;
        const qsizetype rowsBefore = before->OrderDetail.size();

        // The store's enabled kits; the single-vision one, with its product.
        const auto kits = glassesAwaited<std::optional<QList<std::shared_ptr<ItemTemplate>>>>(
            [&](auto done) { state.loadItemTemplates(std::nullopt, std::nullopt, done); });
        QVERIFY(kits && *kits);
        QStringList codes;
        for (const auto& kit : **kits)
            codes << kit->code;
        QCOMPARE(codes, (QStringList{"KIT-MONO", "KIT-199"}));
        const std::shared_ptr<ItemTemplate> kit = (*kits)->first();
        QCOMPARE(kit->itemTemplateDetails.size(), 5);
        QCOMPARE(glassesAwaited<std::optional<bool>>([&](auto done) { state.loadStyleInfoByBarcode(kit->productId, std::nullopt, done); }),
                 std::optional<std::optional<bool>>(true));
        QVERIFY(state._barcodeInfo && state._barcodeInfo->WOVatRate);

        auto* tabs = Storyboard::instantiate<WOGlassesConfiguratorTabBarController>(
            QStringLiteral("Main"), QStringLiteral("WOGlassesConfiguratorTabBarController"));
        auto* configurator = Storyboard::instantiate<WorkOrderConfiguratorViewController>(
            QStringLiteral("Main"), QStringLiteral("workOrderConfiguratorViewController"));
        QVERIFY(tabs && configurator);
        GlassesSavedRecorder recorder;
        configurator->configuration().barcodeInfo = state._barcodeInfo->copy();
        configurator->configuration().itemTemplate = kit;
        configurator->configuratorDelegate = &recorder;
        tabs->workOrderConfiguratorViewController = configurator;
        app.mainNavigation()->pushViewController(tabs, false);
        settle();
        GlassesConfiguration& glasses = configurator->configuration();
        // The kit product's family brings three custom features, two with their default.
        QTRY_COMPARE(configurator->tvCustomGlasses->rowCount(), 3);
        QCOMPARE(glasses.glasses->ProductCode, std::optional<QString>("OCC0001"));

        // The frame and the right lens scanned, the left lens copied from the right.
        const QJsonObject frame = data.productByCode(QStringLiteral("MON0005")).value();
        const QJsonObject lens = data.productByCode(QStringLiteral("LEN0003")).value();
        configurator->btFrameMoreActions_Click();
        QVERIFY(alerts.tap(localized(QStringLiteral("Cancel"))));
        configurator->codeScanned(frame.value(QLatin1String("Barcode")).toString(), [] {});
        settle();
        configurator->btRightLensMoreActions_Click();
        QVERIFY(alerts.tap(localized(QStringLiteral("Cancel"))));
        configurator->codeScanned(lens.value(QLatin1String("Barcode")).toString(), [] {});
        settle();
        QVERIFY(glasses.frame && glasses.rightLens);
        configurator->btRightLensMoreActions_Click();
        QVERIFY(alerts.tap(localized(QStringLiteral("Duplicate"))));
        settle();
        QVERIFY(glasses.leftLens);

        // The engraving typed in capitals; a small letter does not go in.
        CustomGlassesFeaturesCell* engraving = nullptr;
        for (int row = 0; row < configurator->tvCustomGlasses->rowCount(); ++row) {
            auto* cell = qobject_cast<CustomGlassesFeaturesCell*>(configurator->tvCustomGlasses->cellWidget(row, 0));
            if (cell && cell->feature && cell->feature->code == QStringLiteral("NM7"))
                engraving = cell;
        }
        QVERIFY(engraving);
        QTest::keyClicks(engraving->tfGlassesFeatures, QStringLiteral("LUCAx7"));
        QCOMPARE(engraving->tfGlassesFeatures->text(), QStringLiteral("LUCA7"));

        // Apply: the kit's default service is missing; added, it is announced, and the changed
        // order's delivery action is taken off on the back office before the glasses are saved.
        configurator->applyButton->trigger();
        settle();
        QCOMPARE(alerts.last().message, localizedFormat(QStringLiteral("KitSRDMinQtyRequired"), QStringLiteral("1.0")));
        QVERIFY(alerts.tap(localized(QStringLiteral("Yes"))));
        settle();
        const double servicePrice = glassesPriceOf(data, QStringLiteral("SER0001"));
        const double frameValue = glassesPriceOf(data, QStringLiteral("MON0005"));
        const double net = frameValue + 59 + 59 + servicePrice;
        QCOMPARE(alerts.last().message, QStringLiteral("Product %1 added. Price: %2. Total Order Value: %3")
                                            .arg(data.productByCode(QStringLiteral("SER0001"))->value(QLatin1String("Name")).toString(),
                                                 decimalText(servicePrice).value(), decimalText(net).value()));
        QVERIFY(alerts.tap(QStringLiteral("OK")));
        settle();
        QCOMPARE(alerts.last().message, localized(QStringLiteral("RemoveExistingRVSAction")));
        QVERIFY(alerts.tap(localized(QStringLiteral("Confirm"))));
        settle();
        QCOMPARE(recorder.saves, 1);
        QVERIFY(app.mainNavigation()->topViewController() != tabs);

        // The shared order holds the new glasses: the frame at its price, each lens at the kit's
        // 59.00 (a lens listed above it by a kit discount of cause -5), the default service.
        const std::shared_ptr<WorkOrder> saved = state._workOrder;
        QVERIFY(saved != before);
        QCOMPARE(saved->OrderDetail.size(), rowsBefore + 5);
        std::shared_ptr<WorkOrderDetail> row;
        for (const auto& candidate : saved->OrderDetail) {
            if (candidate->ProductCode == QStringLiteral("OCC0001"))
                row = candidate;
        }
        QVERIFY(row);
        QCOMPARE(row->RowType, std::optional<QString>("GL"));
        QCOMPARE(row->NetRowValueVatIncluded, net);
        QCOMPARE(row->VatValue.value_or(-1), roundToCents(0.22 * roundToCents(net / 1.22)));
        QMap<QString, QString> parts;
        for (const auto& component : saved->OrderDetail) {
            if (component->ParentOrderDetailId != row->OrderDetailId)
                continue;
            parts.insert(component->RowType.value_or(QString()), component->ProductCode.value_or(QString()));
            if (component->RowType == QStringLiteral("LNR") || component->RowType == QStringLiteral("LNL")) {
                QCOMPARE(component->NetRowValueVatIncluded, 59.0);
                const double listed = lens.value(QLatin1String("SalePrice")).toDouble();
                QCOMPARE(component->DiscountValue.value_or(0), listed > 59 ? roundToCents(listed - 59) : 0.0);
            }
            if (component->RowType == QStringLiteral("FRM"))
                QCOMPARE(component->NetRowValueVatIncluded, frameValue);
        }
        QCOMPARE(parts, (QMap<QString, QString>{{"FRM", "MON0005"}, {"LNR", "LEN0003"}, {"LNL", "LEN0003"}, {"SRV", "SER0001"}}));
        QStringList values;
        for (const auto& customization : row->Customizations)
            values << customization->Feature->code.value_or(QString()) + QLatin1Char('=') + customization->FeatureValue.value_or(QString());
        values.sort();
        QCOMPARE(values, (QStringList{"NM5=Nulla", "NM7=LUCA7", "NM8=Nulla"}));
        double total = 0;
        for (const auto& top : saved->OrderDetail) {
            if (!top->ParentOrderDetailId || top->ParentOrderDetailId->isEmpty())
                total += top->NetRowValueVatIncluded;
        }
        QCOMPARE(saved->NetValueVatIncluded, total);

        // The back office no longer holds the order's delivery action.
        for (const QJsonValue& value : data.workOrderActions())
            QVERIFY(value.toObject().value(QLatin1String("OrderActionId")).toString() != deliveryId);
        const auto delivery = glassesAwaited<std::optional<QString>>([&](auto done) { state.getDeliveryActionId(done); });
        QVERIFY(delivery);
        QCOMPARE(*delivery, std::optional<QString>());
    }
};

BREVAN_TEST(GlassesRoadTests)

#include "GlassesRoadTests.moc"
