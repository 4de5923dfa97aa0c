// Pairs of glasses built in the configurator against the simulated store, from a kit of the
// store's templates with its product as the glasses row: a frame and a right lens scanned, the
// left lens copied from the right, a typed custom feature, the kit's default service added when
// saving.
// - Into a delivered order, whose delivery action is taken off on the back office: the amounts
//   of the order the configurator leaves.
// - Into an order not yet confirmed, from its screen (Edit, Add, Glasses, the kit), with the
//   technical data typed on their tabs, then Done: the rows the store keeps, the lenses' kit
//   discounts, the customizations and the technical data.
#include "StoreOnLoopback.h"
#include "WorkOrderList.h"
#include "TestRegistry.h"

#include "optical/OpticalScreens.h"
#include "optical/clinical/TechnicalDataSecondViewController.h"
#include "optical/clinical/TechnicalDataViewController.h"
#include "optical/configurator/CustomGlassesFeaturesCell.h"
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/WorkOrder.h"
#include "ui/PopupSelectorScreen.h"

#include <QLineEdit>
#include <QPushButton>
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

// The rows the store keeps of an order, by their upper-case id.
QMap<QString, QJsonObject> glassesKeptRows(const sim::StoreData& data, const QString& orderId)
{
    QMap<QString, QJsonObject> rows;
    for (const QJsonValue& value : data.workOrderDetails()) {
        const QJsonObject row = value.toObject();
        if (ofOrder(row, orderId))
            rows.insert(row.value(QLatin1String("OrderDetailId")).toString().toUpper(), row);
    }
    return rows;
}

// A kept discount as "type cause value".
QStringList glassesDiscountsOf(const QJsonObject& row)
{
    QStringList discounts;
    for (const QJsonValue& value : row.value(QLatin1String("OrderDetailDiscounts")).toArray()) {
        const QJsonObject discount = value.toObject();
        discounts << QStringLiteral("%1 %2 %3")
                         .arg(discount.value(QLatin1String("DiscountType")).toString())
                         .arg(discount.value(QLatin1String("DiscountCauseId")).toInteger())
                         .arg(discount.value(QLatin1String("DiscountValue")).toDouble(), 0, 'f', 2);
    }
    return discounts;
}

// A kept number, whether the store holds it as a number or as decimal text.
double glassesNumber(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

// Taps the row titled `title` of the picker that `screen` presents.
bool glassesPickRow(ViewController* screen, const QString& title)
{
    auto* navigation = qobject_cast<NavigationController*>(screen->presentedViewController());
    auto* picker = navigation ? qobject_cast<PopupSelectorScreen*>(navigation->topViewController()) : nullptr;
    if (!picker) {
        qWarning() << "no picker on" << screen;
        return false;
    }
    const int row = int(picker->rowTitles().indexOf(title));
    if (row < 0) {
        qWarning() << "no row" << title << "among" << picker->rowTitles();
        return false;
    }
    picker->didSelectRow(row);
    settle();
    return true;
}
}

class GlassesRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

    // The frame and the right lens scanned as their codes are read, the left lens copied from
    // the right, and the engraving typed in capitals (a small letter does not go in).
    static void fillPair(WorkOrderConfiguratorViewController* configurator, const QJsonObject& frame, const QJsonObject& lens)
    {
        AlertRecorder& alerts = AlertRecorder::instance();
        GlassesConfiguration& glasses = configurator->configuration();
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

        CustomGlassesFeaturesCell* engraving = nullptr;
        for (int row = 0; row < configurator->tvCustomGlasses->rowCount(); ++row) {
            auto* cell = qobject_cast<CustomGlassesFeaturesCell*>(configurator->tvCustomGlasses->cellWidget(row, 0));
            if (cell && cell->feature && cell->feature->code == QStringLiteral("NM7"))
                engraving = cell;
        }
        QVERIFY(engraving);
        QTest::keyClicks(engraving->tfGlassesFeatures, QStringLiteral("LUCAx7"));
        QCOMPARE(engraving->tfGlassesFeatures->text(), QStringLiteral("LUCA7"));
    }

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

        // The frame and the right lens scanned, the left lens copied from the right, the engraving.
        const QJsonObject frame = data.productByCode(QStringLiteral("MON0005")).value();
        const QJsonObject lens = data.productByCode(QStringLiteral("LEN0003")).value();
        fillPair(configurator, frame, lens);
        if (QTest::currentTestFailed())
            return;

        // Apply: the kit's default service is missing; added, it is announced, and the changed
        // order's delivery action is taken off on the back office before the glasses are saved.
        configurator->applyButton->trigger();
        settle();
        QCOMPARE(alerts.last().message, localizedFormat(QStringLiteral("KitSRDMinQtyRequired"), QStringLiteral("1")));
        QVERIFY(alerts.tap(localized(QStringLiteral("Yes"))));
        settle();
        const double servicePrice = glassesPriceOf(data, QStringLiteral("SER0001"));
        const double frameValue = glassesPriceOf(data, QStringLiteral("MON0005"));
        const double net = frameValue + 59 + 59 + servicePrice;
        QCOMPARE(alerts.last().message, localized(QStringLiteral("DefaultServiceAdded"))
                                            .arg(data.productByCode(QStringLiteral("SER0001"))->value(QLatin1String("Name")).toString(),
                                                 formatAmount(servicePrice), formatAmount(net)));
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

    // The demo's order 35 (264.00, each lens 64.00, its glasses row without a kit) opened, its
    // pair opened in the configurator and applied, then Done: the prices stay those saved,
    // whatever the kit the configurator opens with asks for lenses.
    void aSavedPairKeepsItsPricesThroughTheConfigurator()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder& alerts = AlertRecorder::instance();
        alerts.clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const sim::StoreData& data = store.office->data();
        auto* detail = openWorkOrderFromList(app, [](const WorkOrder& order) { return order.OrderNumber == 35; });
        QVERIFY(detail);
        NavigationController* navigation = detail->navigationController();
        const QString orderId = StateController::shared()._workOrder->OrderId;
        const auto lensCents = [&data, &orderId] {
            QList<qint64> lenses;
            for (const QJsonObject& row : glassesKeptRows(data, orderId)) {
                const QString type = row.value(QLatin1String("RowType")).toString();
                if (type == QLatin1String("LNR") || type == QLatin1String("LNL"))
                    lenses << std::llround(row.value(QLatin1String("NetRowValueVatIncluded")).toDouble() * 100);
            }
            return lenses;
        };
        QCOMPARE(lensCents(), (QList<qint64>{6400, 6400}));
        QCOMPARE(std::llround(StateController::shared()._workOrder->NetValueVatIncluded * 100), 26400);

        detail->editButtonItem()->trigger();
        QVERIFY(detail->isEditing());
        QTest::mouseClick(detail->tableView->viewport(), Qt::LeftButton, {},
                          detail->tableView->visualRect(detail->tableView->model()->index(0, 0)).center());
        settle();
        auto* edit = detail->tableView->cellWidget(0, 1) ? detail->tableView->cellWidget(0, 1)->findChild<QPushButton*>(
                                                               QStringLiteral("btEditRow"))
                                                         : nullptr;
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WOGlassesConfiguratorTabBarController*>(navigation->topViewController()), 15000);
        auto* tabs = qobject_cast<WOGlassesConfiguratorTabBarController*>(navigation->topViewController());
        WorkOrderConfiguratorViewController* configurator = tabs->workOrderConfiguratorViewController;
        QVERIFY(configurator);
        settle();
        QCOMPARE(configurator->btTotalOrder->text(), QStringLiteral("Total: 264,00€"));

        // Apply: the kit the pair opened with asks for its default service; the staff decline it.
        configurator->applyButton->trigger();
        settle();
        QCOMPARE(alerts.last().message, localizedFormat(QStringLiteral("KitSRDMinQtyRequired"), QStringLiteral("1")));
        QVERIFY(alerts.tap(localized(QStringLiteral("No"))));
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(navigation->topViewController(), static_cast<ViewController*>(detail), 15000);
        settle();
        QCOMPARE(std::llround(StateController::shared()._workOrder->NetValueVatIncluded * 100), 26400);

        alerts.clear();
        detail->editButtonItem()->trigger();
        settle();
        QVERIFY(!detail->isEditing());
        for (const auto& alert : alerts.alerts())
            QFAIL(qPrintable(QStringLiteral("alert: ") + alert.title + QStringLiteral(" ") + alert.message));
        QJsonObject kept;
        for (const QJsonValue& value : data.workOrders()) {
            if (ofOrder(value.toObject(), orderId))
                kept = value.toObject();
        }
        QCOMPARE(std::llround(kept.value(QLatin1String("NetValueVatIncluded")).toDouble() * 100), 26400);
        QCOMPARE(lensCents(), (QList<qint64>{6400, 6400}));
    }

    void aKitPairAddedInTheOrderIsKeptWithDone()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder& alerts = AlertRecorder::instance();
        alerts.clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const sim::StoreData& data = store.office->data();

        // An order not yet confirmed, opened from the list, and Edit.
        auto* detail = openWorkOrderFromList(app, [](const WorkOrder& order) { return order.SaleState == 1; });
        QVERIFY(detail);
        NavigationController* navigation = detail->navigationController();
        const std::shared_ptr<WorkOrder> opened = StateController::shared()._workOrder;
        const QString orderId = opened->OrderId;
        const QMap<QString, QJsonObject> rowsBefore = glassesKeptRows(data, orderId);
        QCOMPARE(opened->OrderDetail.size(), rowsBefore.size());
        detail->editButtonItem()->trigger();
        QVERIFY(detail->isEditing());

        // Add, Glasses: her glasses prescription is found and the store's kits are offered.
        QVERIFY(testing_support::clickButton(detail, QStringLiteral("addButton")));
        QVERIFY(alerts.tap(localized(QStringLiteral("Glasses"))));
        settle();
        QVERIFY(glassesPickRow(detail, QStringLiteral("Occhiale monofocale - KIT-MONO")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WOGlassesConfiguratorTabBarController*>(navigation->topViewController()), 15000);
        auto* tabs = qobject_cast<WOGlassesConfiguratorTabBarController*>(navigation->topViewController());
        WorkOrderConfiguratorViewController* configurator = tabs->workOrderConfiguratorViewController;
        QVERIFY(configurator);
        settle();
        QTRY_COMPARE(configurator->tvCustomGlasses->rowCount(), 3);

        // The frame, and a single-vision lens listed above the kit's 59.00.
        const QJsonObject frame = data.productByCode(QStringLiteral("MON0005")).value();
        QJsonObject lens;
        for (const QJsonValue& value : data.products()) {
            const QJsonObject product = value.toObject();
            if (lens.isEmpty() && product.value(QLatin1String("ProductSubfamilyCode")).toString() == QLatin1String("LEN-MON")
                && product.value(QLatin1String("SalePrice")).toDouble() > 70)
                lens = product;
        }
        QVERIFY(!lens.isEmpty());
        const QString lensCode = lens.value(QLatin1String("Code")).toString();
        fillPair(configurator, frame, lens);
        if (QTest::currentTestFailed())
            return;

        // The technical data: the far pupillary distances and the right centre height typed in
        // their dialogs.
        QTest::mouseClick(tabs->tabButton(1), Qt::LeftButton);
        auto* technical = qobject_cast<TechnicalDataViewController*>(tabs->technicalDataViewController.data());
        QVERIFY(technical);
        const QList<QPair<QString, QString>> typed{{"tfSDPRight", "32.5"}, {"tfSDPLeft", "31"}, {"tfOpticalCenterHeightRight", "21.5"}};
        for (const auto& [outlet, text] : typed) {
            QLineEdit* field = technical->field(outlet);
            QVERIFY2(field, qPrintable(outlet));
            QTest::mouseClick(field, Qt::LeftButton);
            QVERIFY(alerts.fillTextField(0, text));
            QVERIFY(alerts.tap(localized(QStringLiteral("Apply"))));
        }
        // The custom-device sheet: the lenses' filter category, which the glasses need, from its
        // picker.
        QTest::mouseClick(tabs->tabButton(2), Qt::LeftButton);
        auto* sheet = qobject_cast<TechnicalDataSecondViewController*>(tabs->technicalDataSecondViewController.data());
        QVERIFY(sheet);
        QTest::mouseClick(sheet->tfCategoriaFiltro, Qt::LeftButton);
        QVERIFY(sheet->pickerViewSimple);
        sheet->pickerViewSimple->selectRow(2, 0, false);
        sheet->didSelectRow(sheet->pickerViewSimple, 2, 0);
        sheet->donePicker();
        QCOMPARE(sheet->tfCategoriaFiltro->text(), localized(QStringLiteral("Filtro 02")));
        QTest::mouseClick(tabs->tabButton(0), Qt::LeftButton);

        // Apply: the kit's default service added and announced; the order has no delivery to
        // take off, so the glasses go into the order screen's order.
        configurator->applyButton->trigger();
        settle();
        QCOMPARE(alerts.last().message, localizedFormat(QStringLiteral("KitSRDMinQtyRequired"), QStringLiteral("1")));
        QVERIFY(alerts.tap(localized(QStringLiteral("Yes"))));
        settle();
        QVERIFY(alerts.tap(QStringLiteral("OK")));
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(navigation->topViewController(), static_cast<ViewController*>(detail), 15000);
        settle();
        QVERIFY(detail->isEditing());
        const std::shared_ptr<WorkOrder> shown = StateController::shared()._workOrder;
        QCOMPARE(shown->OrderDetail.size(), rowsBefore.size() + 5);
        const double shownTotal = shown->NetValueVatIncluded;

        // Done: saved as the order screen holds it.
        alerts.clear();
        detail->editButtonItem()->trigger();
        settle();
        QVERIFY(!detail->isEditing());
        for (const auto& alert : alerts.alerts())
            QFAIL(qPrintable(QStringLiteral("alert: ") + alert.title + QStringLiteral(" ") + alert.message));

        // What the store keeps: the order's rows and the new pair of five.
        const QMap<QString, QJsonObject> kept = glassesKeptRows(data, orderId);
        QCOMPARE(kept.size(), rowsBefore.size() + 5);
        for (auto row = rowsBefore.cbegin(); row != rowsBefore.cend(); ++row)
            QVERIFY2(kept.contains(row.key()), qPrintable(row.key()));
        QJsonObject pair;
        for (const QJsonObject& row : kept) {
            if (!rowsBefore.contains(row.value(QLatin1String("OrderDetailId")).toString().toUpper())
                && row.value(QLatin1String("RowType")).toString() == QLatin1String("GL"))
                pair = row;
        }
        QVERIFY(!pair.isEmpty());
        const QString pairId = pair.value(QLatin1String("OrderDetailId")).toString();
        QCOMPARE(pair.value(QLatin1String("ProductCode")).toString(), QStringLiteral("OCC0001"));
        const double frameValue = glassesPriceOf(data, QStringLiteral("MON0005"));
        const double servicePrice = glassesPriceOf(data, QStringLiteral("SER0001"));
        const double listed = lens.value(QLatin1String("SalePrice")).toDouble();
        QCOMPARE(pair.value(QLatin1String("NetRowValueVatIncluded")).toDouble(), frameValue + 59 + 59 + servicePrice);

        // The components: the frame at its price, each lens at the kit's 59.00 by one "KC"
        // discount of its listed price's difference, the default service.
        QMap<QString, QString> parts;
        for (const QJsonObject& row : kept) {
            if (row.value(QLatin1String("ParentOrderDetailId")).toString().compare(pairId, Qt::CaseInsensitive) != 0)
                continue;
            const QString type = row.value(QLatin1String("RowType")).toString();
            parts.insert(type, row.value(QLatin1String("ProductCode")).toString());
            if (type == QLatin1String("LNR") || type == QLatin1String("LNL")) {
                QCOMPARE(row.value(QLatin1String("GrossUnitValueVatIncluded")).toDouble(), listed);
                QCOMPARE(row.value(QLatin1String("NetRowValueVatIncluded")).toDouble(), 59.0);
                QCOMPARE(glassesDiscountsOf(row), QStringList{QStringLiteral("KC -5 %1").arg(roundToCents(listed - 59), 0, 'f', 2)});
            } else {
                QCOMPARE(glassesDiscountsOf(row), QStringList());
            }
            if (type == QLatin1String("FRM"))
                QCOMPARE(row.value(QLatin1String("NetRowValueVatIncluded")).toDouble(), frameValue);
        }
        QCOMPARE(parts, (QMap<QString, QString>{{"FRM", "MON0005"}, {"LNR", lensCode}, {"LNL", lensCode}, {"SRV", "SER0001"}}));

        // Its customizations: the engraving typed, the other two at their defaults.
        QStringList customizations;
        for (const QJsonValue& value : pair.value(QLatin1String("OrderDetailCustomizations")).toArray()) {
            const QJsonObject customization = value.toObject();
            customizations << QStringLiteral("%1=%2")
                                  .arg(customization.value(QLatin1String("FeatureId")).toInteger())
                                  .arg(customization.value(QLatin1String("FeatureValue")).toString());
        }
        customizations.sort();
        QCOMPARE(customizations, (QStringList{"10=LUCA7", "8=Nulla", "9=Nulla"}));

        // Its technical data: her prescription, the frame's measures, what was typed.
        const QJsonObject technicalData = pair.value(QLatin1String("OrderDetailGlasses")).toObject();
        const QJsonObject customer = data.customerById(opened->CreateContactId.value_or(QString())).value_or(QJsonObject());
        const QJsonObject prescription = customer.value(QLatin1String("Prescriptions")).toArray().first().toObject();
        QCOMPARE(technicalData.value(QLatin1String("ClinicalStatusId")).toString().toUpper(),
                 prescription.value(QLatin1String("PrescriptionId")).toString().toUpper());
        QVERIFY(!technicalData.value(QLatin1String("LensRightSphere")).toString().isEmpty());
        QCOMPARE(glassesNumber(technicalData.value(QLatin1String("LensRightSphere"))),
                 prescription.value(QLatin1String("RightSphere")).toDouble());
        QCOMPARE(glassesNumber(technicalData.value(QLatin1String("LensLeftCylinder"))),
                 prescription.value(QLatin1String("LeftCylinder")).toDouble());
        QCOMPARE(technicalData.value(QLatin1String("LensRightAxis")).toString().toInt(),
                 prescription.value(QLatin1String("RightAxis")).toInt());
        QCOMPARE(glassesNumber(technicalData.value(QLatin1String("SPDFarRight"))), 32.5);
        QCOMPARE(glassesNumber(technicalData.value(QLatin1String("SPDFarLeft"))), 31.0);
        QCOMPARE(glassesNumber(technicalData.value(QLatin1String("OpticalCenterHeightRight"))), 21.5);
        QCOMPARE(technicalData.value(QLatin1String("FilterCategory")).toString(), localized(QStringLiteral("Filtro 02")));
        QMap<QString, double> measures;
        for (const QJsonValue& value : data.frameMeasuresOf(frame.value(QLatin1String("ProductId")).toString())) {
            const QJsonObject measure = value.toObject();
            measures.insert(measure.value(QLatin1String("FeatureName")).toString(),
                            measure.value(QLatin1String("FeatureValue")).toString().toDouble());
        }
        QVERIFY(measures.value(QStringLiteral("Calibro")) > 0 && measures.value(QStringLiteral("Ponte")) > 0);
        QCOMPARE(glassesNumber(technicalData.value(QLatin1String("LensLength"))), measures.value(QStringLiteral("Calibro")));
        QCOMPARE(glassesNumber(technicalData.value(QLatin1String("Bridge"))), measures.value(QStringLiteral("Ponte")));

        // The order's total as the screen showed it; the screen reads the kept order back.
        QJsonObject keptOrder;
        for (const QJsonValue& value : data.workOrders()) {
            if (ofOrder(value.toObject(), orderId))
                keptOrder = value.toObject();
        }
        QCOMPARE(roundToCents(keptOrder.value(QLatin1String("NetValueVatIncluded")).toDouble()), roundToCents(shownTotal));
        QTRY_COMPARE_WITH_TIMEOUT(StateController::shared()._workOrder->OrderDetail.size(), kept.size(), 10000);
    }
};

BREVAN_TEST(GlassesRoadTests)

#include "GlassesRoadTests.moc"
