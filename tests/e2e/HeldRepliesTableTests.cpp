// Replies released out of order, through the app's screens and the simulated store: a row per
// read that replaces what a screen (or the record it edits) shows, a column per way its older
// request can end late. Each row makes an older request, then a newer one (or a change that
// makes the older stale), with the store's replies to both held back; then the replies are
// released newest first. Only the newest applies: the cell checks what the screen shows or the
// record holds (and what it is saved with) and that nothing was told of the stale one.
//
// Columns:
// - older reply last: the older request is answered as the store answers it, after the newer;
// - older failure last: the older request fails (500), after the newer was answered.
//
// To add a row: a HeldRow in rows(): the paths whose replies are held, how many replies the
// older and the newer steps hold, the steps, and what is shown (as text) against what the
// newer request alone would show (Cell::expected, set by the row's steps, or, where only the
// store's answer tells it, by newestAnswered once the newer replies are in). Add a field to
// Cell if the row needs to keep something between its steps.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "catalog/EditProductFeaturesTableViewController.h"
#include "catalog/EditProductTabBarViewController.h"
#include "catalog/EditProductTableViewController.h"
#include "customers/CustomerDashboardViewController.h"
#include "documents/DocumentsScreens.h"
#include "documents/ReceiptViewController.h"
#include "optical/OpticalScreens.h"
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "platform/BarButtonItem.h"
#include "platform/DatePicker.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/TabBarController.h"
#include "platform/TabBarItem.h"
#include "records/CatalogueLookupRecords.h"
#include "records/Contact.h"
#include "records/DayCloseRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"
#include "reports/CommissionViewController.h"
#include "reports/DateRangeFields.h"
#include "reports/ReportsScreens.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace e2e_testing;

// Named, not anonymous: the e2e files build as one unit.
namespace heldtable {

enum class Column { OlderReplyLast, OlderFailureLast };

const QList<std::pair<Column, const char*>> kColumns{
    {Column::OlderReplyLast, "older reply last"},
    {Column::OlderFailureLast, "older failure last"},
};

// One row in one column: the store, the app, and what the row's steps keep between them.
struct Cell
{
    StoreOnLoopback& store;
    AppWindow& app;
    Column column;
    QPointer<ViewController> screen;
    // What the screen shows once everything is answered, when only the newer request counts.
    QString expected;
    // The product editor's record.
    std::shared_ptr<CustomProduct> product;
    // The glasses configurator's screen, inside its tabs (Cell::screen).
    QPointer<WorkOrderConfiguratorViewController> configurator;
    // The dashboard's customers: the one it shows at the end, and the one before.
    std::shared_ptr<Contact> customer;
    std::shared_ptr<Contact> customerBefore;
};

// One read of the table.
struct HeldRow
{
    QString name;
    // The replies to requests whose path ends so are held while the steps run.
    QList<QByteArray> paths;
    // How many replies the older step and the newer step hold.
    int olderHeld = 1;
    int newerHeld = 1;
    // The screen with its record; nothing held yet.
    std::function<void(Cell&)> open;
    // The older request, then the newer one (or the change that makes the older stale); each
    // sets `expected` as it needs. Neither waits for its replies (they are held).
    std::function<void(Cell&)> older;
    std::function<void(Cell&)> newer;
    // Once the newer step's replies are in and handled (before any older one): sets
    // `expected` when only the store's answer tells it. None: the steps set it.
    std::function<void(Cell&)> newestAnswered;
    // What the screen shows (or the record holds) now, as text.
    std::function<QString(Cell&)> shown;
    // Checks of the row's own once everything is answered (what a save sends).
    std::function<void(Cell&)> check;
};

AlertRecorder& alerts()
{
    return AlertRecorder::instance();
}

QString columnName(Column column)
{
    for (const auto& [each, name] : kColumns) {
        if (each == column)
            return QString::fromLatin1(name);
    }
    return QString();
}

// The family and subfamily records of the store's data set, as the pickers give them.
std::shared_ptr<ProductFamily> familyCoded(const QString& code)
{
    bool loaded = false;
    StateController::shared().loadProductFamilies(std::nullopt, [&loaded](bool ok) { loaded = ok; });
    if (!QTest::qWaitFor([&loaded] { return loaded; }, 10000))
        return nullptr;
    for (const auto& family : std::as_const(StateController::shared()._productFamily)) {
        if (family && family->code == code)
            return family;
    }
    return nullptr;
}

std::shared_ptr<ProductSubfamily> firstSubfamilyOf(const ProductFamily& family)
{
    bool loaded = false;
    StateController::shared().loadProductSubfamilies(family.productFamilyId.value_or(-1), std::nullopt,
                                                     [&loaded](bool ok) { loaded = ok; });
    if (!QTest::qWaitFor([&loaded] { return loaded; }, 10000) || StateController::shared()._productSubfamily.isEmpty())
        return nullptr;
    return StateController::shared()._productSubfamily.first();
}

// Picks a family and then one of its subfamilies on the product tab, as the two pickers do.
void pickSubfamily(EditProductTableViewController* tab, const std::shared_ptr<ProductFamily>& family,
                   const std::shared_ptr<ProductSubfamily>& subfamily)
{
    QVERIFY(tab && family && subfamily);
    tab->popupItemSelected(PickerObject(std::static_pointer_cast<INameable>(family)), std::nullopt);
    tab->popupItemSelected(PickerObject(std::static_pointer_cast<INameable>(subfamily)), std::nullopt);
}

// The product editor pushed as the catalogue pushes it, on the store's record of `code`.
EditProductTabBarViewController* openProductEditor(Cell& cell, const QString& code)
{
    const auto seed = cell.store.office->data().productByCode(code);
    if (!seed)
        return nullptr;
    std::shared_ptr<CustomProduct> record;
    bool read = false;
    StateController::shared().getProductInfo(seed->value(QLatin1String("ProductId")).toString(),
                                             [&record, &read](std::shared_ptr<CustomProduct> product) {
                                                 record = product;
                                                 read = true;
                                             });
    if (!QTest::qWaitFor([&read] { return read; }, 10000) || !record)
        return nullptr;
    auto* editor = Storyboard::instantiate<EditProductTabBarViewController>(QStringLiteral("Main"),
                                                                             QStringLiteral("editProductTabBarViewController"));
    if (!editor)
        return nullptr;
    editor->setProperty("product", QVariant::fromValue(record));
    cell.app.mainNavigation()->pushViewController(editor, false);
    settle();
    cell.screen = editor;
    cell.product = record;
    return editor;
}

EditProductTabBarViewController* editorOf(const Cell& cell)
{
    return qobject_cast<EditProductTabBarViewController*>(cell.screen.data());
}

// The product the store kept from the editor's save, as text: "subfamily 12, values [Shape=Round]".
QString keptProduct(const Cell& cell)
{
    for (const QJsonValue& value : cell.store.office->savedProducts()) {
        const QJsonObject product = value.toObject();
        if (product.value(QLatin1String("ProductId")).toString().compare(cell.product->productId.value_or(QString()),
                                                                          Qt::CaseInsensitive) != 0)
            continue;
        QStringList values;
        for (const QJsonValue& feature : product.value(QLatin1String("FeaturesForProduct")).toArray())
            values << feature.toObject().value(QLatin1String("FeatureValue")).toString();
        return QStringLiteral("subfamily %1, values [%2]")
            .arg(product.value(QLatin1String("ProductSubfamilyId")).toInteger())
            .arg(values.join(QLatin1Char(',')));
    }
    return QStringLiteral("not saved");
}

// ---- The rows ---------------------------------------------------------------------------------

// A product's own values, read for the family it was opened with, arrive after the family was
// changed: they are not written into the record, and the save sends the new family without
// them (nor waits for them).
HeldRow productValuesRow()
{
    HeldRow row;
    row.name = QStringLiteral("product values after a family change");
    row.paths = {"/WSProductsGetFeaturesForProduct"};
    row.olderHeld = 1;
    row.newerHeld = 0;
    // A frame of the store, in the editor.
    row.open = [](Cell& cell) { QVERIFY(openProductEditor(cell, QStringLiteral("MON0003"))); };
    // The features tab: the product's values are asked for.
    row.older = [](Cell& cell) {
        EditProductTabBarViewController* editor = editorOf(cell);
        QVERIFY(editor);
        QTest::mouseClick(editor->tabButton(1), Qt::LeftButton);
    };
    // Another family and subfamily on the product tab, then back to the features.
    row.newer = [](Cell& cell) {
        EditProductTabBarViewController* editor = editorOf(cell);
        QVERIFY(editor);
        QTest::mouseClick(editor->tabButton(0), Qt::LeftButton);
        const auto lenses = familyCoded(QStringLiteral("LAC"));
        QVERIFY(lenses);
        const auto subfamily = firstSubfamilyOf(*lenses);
        QVERIFY(subfamily);
        pickSubfamily(editor->editProductTableViewController, lenses, subfamily);
        QTest::mouseClick(editor->tabButton(1), Qt::LeftButton);
        cell.expected = QStringLiteral("subfamily %1, values []").arg(subfamily->productSubfamilyId.value_or(-1));
    };
    row.shown = [](Cell& cell) {
        return QStringLiteral("subfamily %1, values [%2]")
            .arg(cell.product->productSubfamilyId.value_or(-1))
            .arg(cell.product->featuresForProduct.size() ? QStringLiteral("some") : QString());
    };
    // Saved: the new subfamily, without the values of the old one.
    row.check = [](Cell& cell) {
        EditProductTabBarViewController* editor = editorOf(cell);
        QVERIFY(editor);
        editor->enableSaveButton();
        editor->saveButton->trigger();
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(keptProduct(cell), cell.expected, 15000);
        QVERIFY2(alerts().alerts().isEmpty(), qPrintable(alerts().last().message));
    };
    return row;
}

// The size class and VAT of a subfamily chosen first arrive after those of the subfamily chosen
// next: the record keeps the later ones.
HeldRow subfamilySizeClassAndVatRow()
{
    HeldRow row;
    row.name = QStringLiteral("size class and VAT of an earlier subfamily");
    row.paths = {"/SizeClasses", "/Vats"};
    row.olderHeld = 2;
    row.newerHeld = 2;
    row.open = [](Cell& cell) { QVERIFY(openProductEditor(cell, QStringLiteral("MON0003"))); };
    // Sunglasses first, then contact lenses: another size class and another VAT.
    row.older = [](Cell& cell) {
        const auto sunglasses = familyCoded(QStringLiteral("SOL"));
        QVERIFY(sunglasses);
        const auto subfamily = firstSubfamilyOf(*sunglasses);
        QVERIFY(subfamily);
        pickSubfamily(editorOf(cell)->editProductTableViewController, sunglasses, subfamily);
    };
    row.newer = [](Cell& cell) {
        const auto lenses = familyCoded(QStringLiteral("LAC"));
        QVERIFY(lenses);
        const auto subfamily = firstSubfamilyOf(*lenses);
        QVERIFY(subfamily);
        pickSubfamily(editorOf(cell)->editProductTableViewController, lenses, subfamily);
        QString vat;
        for (const QJsonValue& value : cell.store.office->data().vats()) {
            if (value.toObject().value(QLatin1String("VatId")).toInteger() == lenses->vatId.value_or(-1))
                vat = value.toObject().value(QLatin1String("Code")).toString();
        }
        cell.expected = QStringLiteral("size class %1, VAT %2").arg(lenses->sizeClassId.value_or(-1)).arg(vat);
    };
    // In the failure column the later replies are the only ones that come.
    row.shown = [](Cell& cell) {
        return QStringLiteral("size class %1, VAT %2")
            .arg(cell.product->sizeClassId.value_or(-1))
            .arg(cell.product->vatCode.value_or(QString()));
    };
    return row;
}

// The commissions of one range asked for, then those of another: the list holds the second
// range's days only.
HeldRow commissionsRow()
{
    HeldRow row;
    row.name = QStringLiteral("commissions of a range");
    row.paths = {"/WSCommissionsView"};
    row.open = [](Cell& cell) {
        auto* screen = new CommissionViewController;
        cell.app.mainNavigation()->pushViewController(screen, false);
        settle();
        cell.screen = screen;
    };
    // The last ninety days, then only the last three.
    row.older = [](Cell& cell) {
        auto* screen = qobject_cast<CommissionViewController*>(cell.screen.data());
        QVERIFY(screen);
        const QDateTime now = Clock::now().toLocalTime();
        screen->range()->setRange(QDateTime(now.date().addDays(-90), QTime(0, 0)), now);
        screen->loadButton_Click();
    };
    row.newer = [](Cell& cell) {
        auto* screen = qobject_cast<CommissionViewController*>(cell.screen.data());
        QVERIFY(screen);
        const QDateTime now = Clock::now().toLocalTime();
        screen->range()->setRange(QDateTime(now.date().addDays(-3), QTime(0, 0)), now);
        screen->loadButton_Click();
        QStringList days;
        for (const QJsonValue& value : cell.store.office->data().pastReceipts()) {
            const QDate day = QDateTime::fromString(value.toObject().value(QLatin1String("Day")).toString(), Qt::ISODate)
                                  .toLocalTime()
                                  .date();
            if (day >= now.date().addDays(-3) && day <= now.date() && !days.contains(day.toString(Qt::ISODate)))
                days << day.toString(Qt::ISODate);
        }
        std::sort(days.begin(), days.end());
        cell.expected = days.join(QLatin1Char(','));
    };
    row.shown = [](Cell&) {
        QStringList days;
        for (const auto& commission : std::as_const(StateController::shared()._commissionView)) {
            if (commission && commission->day)
                days << commission->day->toLocalTime().date().toString(Qt::ISODate);
        }
        std::sort(days.begin(), days.end());
        return days.join(QLatin1Char(','));
    };
    return row;
}

// The receipts of one day asked for, then those of another: the list holds the second day's.
HeldRow receiptsOfADayRow()
{
    HeldRow row;
    row.name = QStringLiteral("receipts of a day");
    row.paths = {"/Receipts"};
    row.open = [](Cell& cell) {
        auto* screen = Storyboard::instantiate<ReceiptViewController>(QStringLiteral("Main"),
                                                                      QStringLiteral("receiptViewController"));
        QVERIFY(screen);
        cell.app.mainNavigation()->pushViewController(screen, false);
        settle();
        cell.screen = screen;
    };
    // The day of the store's latest past receipt, then the day before it.
    row.older = [](Cell& cell) {
        auto* screen = qobject_cast<ReceiptViewController*>(cell.screen.data());
        QVERIFY(screen);
        QDate latest;
        for (const QJsonValue& value : cell.store.office->data().pastReceipts())
            latest = std::max(latest, QDateTime::fromString(value.toObject().value(QLatin1String("Day")).toString(),
                                                            Qt::ISODate).toLocalTime().date());
        QVERIFY(latest.isValid());
        screen->datePicker->setDate(latest);
        screen->loadTimer->stop();
        screen->loadReceipt();
        cell.expected = latest.addDays(-1).toString(Qt::ISODate);
    };
    row.newer = [](Cell& cell) {
        auto* screen = qobject_cast<ReceiptViewController*>(cell.screen.data());
        QVERIFY(screen);
        screen->datePicker->setDate(QDate::fromString(cell.expected, Qt::ISODate));
        screen->loadTimer->stop();
        screen->loadReceipt();
        QStringList ids;
        for (const QJsonValue& value : cell.store.office->data().pastReceipts()) {
            const QJsonObject receipt = value.toObject();
            if (QDateTime::fromString(receipt.value(QLatin1String("Day")).toString(), Qt::ISODate).toLocalTime().date().toString(Qt::ISODate)
                == cell.expected)
                ids << receipt.value(QLatin1String("ReceiptId")).toString().toUpper();
        }
        std::sort(ids.begin(), ids.end());
        cell.expected = ids.join(QLatin1Char(','));
    };
    row.shown = [](Cell&) {
        QStringList ids;
        for (const auto& receipt : std::as_const(StateController::shared()._receiptView)) {
            if (receipt)
                ids << receipt->receiptId.toString(QUuid::WithoutBraces).toUpper();
        }
        std::sort(ids.begin(), ids.end());
        return ids.join(QLatin1Char(','));
    };
    return row;
}

// ---- Work orders --------------------------------------------------------------------------------

QString heldBarcodeOf(const Cell& cell, const QString& code)
{
    return cell.store.office->data().productByCode(code).value_or(QJsonObject()).value(QLatin1String("Barcode")).toString();
}

// The order opened as the user opens it: the work orders as the main screen, its row tapped.
WorkOrderDetailViewContoller* heldOpenWorkOrder(Cell& cell, const QString& orderId)
{
    auto* list = Storyboard::instantiate<WorkOrderViewContoller>(QStringLiteral("Main"), QStringLiteral("workOrdersViewController"));
    cell.app.mainNavigation()->pushViewController(list, false);
    settle();
    const auto& orders = StateController::shared()._workOrders;
    for (int i = 0; i < list->tableView->rowCount() && i < orders.size(); ++i) {
        if (!orders.at(i) || orders.at(i)->OrderId.compare(orderId, Qt::CaseInsensitive) != 0)
            continue;
        list->tableView->scrollToItem(list->tableView->item(i, 0));
        QTest::mouseClick(list->tableView->viewport(), Qt::LeftButton, {},
                          list->tableView->visualRect(list->tableView->model()->index(i, 0)).center());
        settle();
        return qobject_cast<WorkOrderDetailViewContoller*>(cell.app.mainNavigation()->topViewController());
    }
    return nullptr;
}

// A product typed in on the order's screen in editing; back on the order once it is priced.
void heldTypeIntoWorkOrder(Cell& cell, WorkOrderDetailViewContoller* detail, const QString& code)
{
    QVERIFY(testing_support::clickButton(detail, QStringLiteral("keyboardSearchButton")));
    auto* search = qobject_cast<SearchBarcodeViewController*>(cell.app.mainNavigation()->topViewController());
    QVERIFY(search);
    QTest::keyClicks(search->tfBarcode, heldBarcodeOf(cell, code));
    QTest::keyClick(search->tfBarcode, Qt::Key_Return);
    settle();
    QCOMPARE(cell.app.mainNavigation()->topViewController(), static_cast<ViewController*>(detail));
}

// The rows' prices and discounts, and the order's total: "SOL0002 120.00-24.00=96.00 | … | 230.00".
QString workOrderPricing(const WorkOrder& order)
{
    QStringList shown;
    const auto money = [](double value) { return QString::number(value, 'f', 2); };
    for (const auto& row : order.OrderDetail) {
        if (row)
            shown << QStringLiteral("%1 %2-%3=%4")
                         .arg(row->ProductCode.value_or(QString()), money(row->GrossUnitValueVatIncluded * row->OrderedQuantity),
                              money(row->DiscountValue.value_or(0)), money(row->NetRowValueVatIncluded));
    }
    shown << money(order.NetValueVatIncluded);
    return shown.join(QStringLiteral(" | "));
}

// The engine asked twice over an order in editing, its rows renumbered between: a product taken
// off (the engine asked), then another before it (asked again, the rows after it renumbered).
// The older round's reply, written by row number, would price a row with another's price and
// promotion; its failure would put back what the newer round priced from, and say so.
HeldRow workOrderRenumberedRow()
{
    HeldRow row;
    row.name = QStringLiteral("work-order pricing, rows renumbered");
    row.paths = {"/ShoppingCartV2"};
    // The newest order not yet confirmed, in editing, with sunglasses (a promotion of their
    // family), a lens spray and a frame typed in at its end.
    row.open = [](Cell& cell) {
        QString orderId;
        for (const QJsonValue& value : cell.store.office->data().workOrders()) {
            if (value.toObject().value(QLatin1String("SaleState")).toInteger() == 1)
                orderId = value.toObject().value(QLatin1String("OrderId")).toString();
        }
        WorkOrderDetailViewContoller* detail = heldOpenWorkOrder(cell, orderId);
        QVERIFY(detail);
        cell.screen = detail;
        detail->editButtonItem()->trigger();
        QVERIFY(detail->isEditing());
        for (const char* code : {"SOL0002", "SOLU0001", "MON0003"})
            heldTypeIntoWorkOrder(cell, detail, QString::fromLatin1(code));
    };
    // The lens spray taken off: the engine asked.
    row.older = [](Cell& cell) {
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(cell.screen.data());
        QVERIFY(detail);
        const int rows = int(StateController::shared()._workOrder->OrderDetail.size());
        detail->removeRow(2 * (rows - 2));
    };
    // The sunglasses taken off: the frame is renumbered into their place, and the engine asked.
    row.newer = [](Cell& cell) {
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(cell.screen.data());
        QVERIFY(detail);
        const int rows = int(StateController::shared()._workOrder->OrderDetail.size());
        detail->removeRow(2 * (rows - 2));
    };
    row.newestAnswered = [](Cell& cell) { cell.expected = workOrderPricing(*StateController::shared()._workOrder); };
    row.shown = [](Cell&) { return workOrderPricing(*StateController::shared()._workOrder); };
    return row;
}

// The configurator's glasses priced twice: the right lens scanned (the engine asked), then
// copied to the left (asked again). The older round's reply is not written over the newer
// one's, and its failure neither puts back what it took off nor tells of it.
HeldRow glassesRepricedRow()
{
    HeldRow row;
    row.name = QStringLiteral("glasses pricing in the configurator");
    row.paths = {"/ShoppingCartV2"};
    // A kit pair of a delivered order in the configurator, its frame scanned.
    row.open = [](Cell& cell) {
        StateController& state = StateController::shared();
        QString orderId;
        for (const QJsonValue& value : cell.store.office->data().workOrderActions()) {
            const QJsonObject action = value.toObject();
            if (orderId.isEmpty() && action.value(QLatin1String("ActionType")).toString() == QLatin1String("RVS"))
                orderId = action.value(QLatin1String("OrderId")).toString();
        }
        state._workOrder = std::make_shared<WorkOrder>();
        state._workOrder->OrderId = orderId;
        bool loaded = false;
        state.loadWorkOrder([&loaded](bool ok) { loaded = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 10000);
        loaded = false;
        state.loadWorkOrderDetails(state._workOrder, [&loaded](bool ok) { loaded = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 10000);
        std::optional<QList<std::shared_ptr<ItemTemplate>>> kits;
        bool read = false;
        state.loadItemTemplates(std::nullopt, std::nullopt, [&](std::optional<QList<std::shared_ptr<ItemTemplate>>> found) {
            kits = found;
            read = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(read, 10000);
        QVERIFY(kits && !kits->isEmpty());
        const std::shared_ptr<ItemTemplate> kit = kits->first();
        read = false;
        state.loadStyleInfoByBarcode(kit->productId, std::nullopt, [&read](std::optional<bool>) { read = true; });
        QTRY_VERIFY_WITH_TIMEOUT(read, 10000);
        settle();
        QVERIFY(state._barcodeInfo);
        auto* tabs = Storyboard::instantiate<WOGlassesConfiguratorTabBarController>(
            QStringLiteral("Main"), QStringLiteral("WOGlassesConfiguratorTabBarController"));
        auto* configurator = Storyboard::instantiate<WorkOrderConfiguratorViewController>(
            QStringLiteral("Main"), QStringLiteral("workOrderConfiguratorViewController"));
        QVERIFY(tabs && configurator);
        configurator->configuration().barcodeInfo = state._barcodeInfo->copy();
        configurator->configuration().itemTemplate = kit;
        tabs->workOrderConfiguratorViewController = configurator;
        cell.app.mainNavigation()->pushViewController(tabs, false);
        settle();
        cell.screen = tabs;
        cell.configurator = configurator;
        configurator->btFrameMoreActions_Click();
        QVERIFY(alerts().tap(localized(QStringLiteral("Cancel"))));
        configurator->codeScanned(heldBarcodeOf(cell, QStringLiteral("MON0005")), [] {});
        settle();
        QVERIFY(configurator->configuration().frame);
    };
    row.older = [](Cell& cell) {
        QVERIFY(cell.configurator);
        cell.configurator->btRightLensMoreActions_Click();
        QVERIFY(alerts().tap(localized(QStringLiteral("Cancel"))));
        cell.configurator->codeScanned(heldBarcodeOf(cell, QStringLiteral("LEN0003")), [] {});
    };
    row.newer = [](Cell& cell) {
        QVERIFY(cell.configurator && cell.configurator->configuration().rightLens);
        cell.configurator->btRightLensMoreActions_Click();
        QVERIFY(alerts().tap(localized(QStringLiteral("Duplicate"))));
        QVERIFY(cell.configurator->configuration().leftLens);
        // The slots' menus were the user's: what counts is what the replies bring.
        alerts().clear();
    };
    row.newestAnswered = [](Cell& cell) { cell.expected = workOrderPricing(*cell.configurator->configuration().order); };
    row.shown = [](Cell& cell) {
        return cell.configurator ? workOrderPricing(*cell.configurator->configuration().order) : QStringLiteral("gone");
    };
    return row;
}

// A seeded customer as the customer list hands it to a dashboard.
std::shared_ptr<Contact> seededCustomer(const Cell& cell, int index)
{
    const QJsonObject seeded = cell.store.office->data().customers().at(index).toObject();
    auto contact = std::make_shared<Contact>();
    contact->ContactId = seeded.value(QLatin1String("ContactId")).toString();
    contact->FirstName = seeded.value(QLatin1String("FirstName")).toString();
    contact->LastName = seeded.value(QLatin1String("LastName")).toString();
    contact->FiscalCode = seeded.value(QLatin1String("FiscalCode")).toString();
    return contact;
}

CustomerDashboardViewController* dashboardOf(const Cell& cell)
{
    return qobject_cast<CustomerDashboardViewController*>(cell.screen.data());
}


// What a dashboard shows of its customer: sales, work orders, the pie's families, the badges.
QString dashboardText(const Cell& cell)
{
    auto* dashboard = qobject_cast<DetailViewController*>(dashboardOf(cell));
    if (!dashboard)
        return QStringLiteral("no dashboard");
    QStringList families;
    for (const dashboard::Slice& slice : dashboard->slices())
        families << slice.name;
    return QStringLiteral("%1 %2 %3; %4 %5; pie [%6]; badges %7/%8")
        .arg(dashboard->fullName->text(), dashboard->lfNumberOfSales->text(), dashboard->lfTotalSales->text(),
             dashboard->lfNumberOfWO->text(), dashboard->lfTotalWO->text(), families.join(QLatin1Char(',')),
             dashboard->tabBar->item(CustomerDashboardViewController::kDocumentsTag)->badgeValue(),
             dashboard->tabBar->item(CustomerDashboardViewController::kAppointmentsTag)->badgeValue());
}

// A dashboard given another customer (the cart's, the scanner's) while the reads of the one
// before are out: their replies (or failures), coming last, change nothing of what it shows of
// the new one, nor the receipts its Receipts button hands on.
HeldRow dashboardRow()
{
    HeldRow row;
    row.name = QStringLiteral("dashboard given another customer");
    row.paths = {"/Receipts", "/Orders"};
    row.olderHeld = 2;
    row.newerHeld = 2;
    // The dashboard of one customer, read through: what it shows of her is what it must show
    // at the end.
    row.open = [](Cell& cell) {
        cell.customer = seededCustomer(cell, 4);
        cell.customerBefore = seededCustomer(cell, 2);
        auto* dashboard = Storyboard::instantiate<DetailViewController>(QStringLiteral("Main"),
                                                                         QStringLiteral("detailViewController"));
        QVERIFY(dashboard);
        dashboard->setProperty("contact", QVariant::fromValue(cell.customer));
        cell.app.mainNavigation()->pushViewController(dashboard, false);
        settle();
        cell.screen = dashboard;
        cell.expected = dashboardText(cell);
        QVERIFY(!dashboard->lfTotalWO->text().isEmpty());
    };
    // Another customer, then the first one again.
    row.older = [](Cell& cell) {
        QVERIFY(dashboardOf(cell));
        dashboardOf(cell)->setProperty("contact", QVariant::fromValue(cell.customerBefore));
    };
    row.newer = [](Cell& cell) {
        QVERIFY(dashboardOf(cell));
        dashboardOf(cell)->setProperty("contact", QVariant::fromValue(cell.customer));
    };
    row.shown = dashboardText;
    // Receipts: the shown customer's.
    row.check = [](Cell& cell) {
        CustomerDashboardViewController* dashboard = dashboardOf(cell);
        QVERIFY(dashboard);
        QTest::mouseClick(dashboard->btSales, Qt::LeftButton);
        settle();
        QVERIFY(!StateController::shared()._receiptView.isEmpty());
        for (const auto& receipt : std::as_const(StateController::shared()._receiptView))
            QCOMPARE(receipt->contactId.value_or(QUuid()), QUuid::fromString(cell.customer->ContactId));
    };
    return row;
}

const QList<HeldRow>& rows()
{
    static const QList<HeldRow> table{productValuesRow(), subfamilySizeClassAndVatRow(), commissionsRow(),
                                      receiptsOfADayRow(), workOrderRenumberedRow(), glassesRepricedRow(),
                                      dashboardRow()};
    return table;
}

}

using namespace heldtable;
Q_DECLARE_METATYPE(heldtable::Column)

class HeldRepliesTableTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreOnLoopback> store_;
    AppWindow app_;
    QTemporaryDir journal_;
    QStringList table_;
    // The paths whose replies are held now; the older step's fail in the failure column.
    QList<QByteArray> holding_;
    bool failing_ = false;

    bool held(const FakeHttpServer::Request& request) const
    {
        return std::any_of(holding_.cbegin(), holding_.cend(),
                           [&request](const QByteArray& path) { return request.path.endsWith(path); });
    }

    // Requests out that are not held have come back and been handled.
    void waitForAllButHeld()
    {
        QTRY_COMPARE_WITH_TIMEOUT(StateController::shared().sessionManager().outstandingRequests(),
                                  store_->server.heldCount(), 15000);
        testing_support::flushEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerReportScreens();
        registerDocumentScreens();
        registerOpticalScreens();
        Localization::setLanguage(QStringLiteral("en"));
        store_ = std::make_unique<StoreOnLoopback>();
        store_->configure();
        store_->server.onRequest([this](const FakeHttpServer::Request& request) { return held(request); },
                                 [this](const FakeHttpServer::Request& request) {
                                     FakeHttpServer::Reply reply =
                                         failing_ ? FakeHttpServer::Reply::json(
                                                        500, R"({"odata.error":{"message":{"value":"Late failure"}}})")
                                                  : store_->office->answer(request);
                                     return reply.hold();
                                 });
        app_.showLogin();
        app_.signIn(demoUser, demoPassword);
        table_ << QStringLiteral("read | older ends | shown | expected");
    }

    void cleanupTestCase()
    {
        for (const QString& line : std::as_const(table_))
            qInfo().noquote() << line;
        app_.close();
        store_.reset();
        PendingSalesJournal::setDirectory({});
    }

    void init()
    {
        alerts().clear();
        store_->server.clear();
    }

    void cleanup()
    {
        holding_.clear();
        failing_ = false;
        while (store_->server.heldCount() > 0)
            store_->server.releaseHeld(store_->server.heldCount() - 1);
        while (AlertController* open = alerts().openAlert())
            open->dismiss();
        settle();
        NavigationController* navigation = app_.mainNavigation();
        while (navigation && navigation->viewControllers().size() > 1)
            testing_support::pop(navigation);
        settle();
    }

    void onlyTheNewestApplies_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Column>("column");
        for (int row = 0; row < rows().size(); ++row) {
            for (const auto& [column, name] : kColumns)
                QTest::addRow("%s, %s", qPrintable(rows().at(row).name), name) << row << column;
        }
    }

    void onlyTheNewestApplies()
    {
        QFETCH(int, row);
        QFETCH(Column, column);
        const HeldRow& read = rows().at(row);
        Cell cell{*store_, app_, column, {}, {}, {}, {}, {}, {}};
        read.open(cell);
        if (QTest::currentTestFailed())
            return;
        alerts().clear();

        holding_ = read.paths;
        failing_ = column == Column::OlderFailureLast;
        read.older(cell);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(store_->server.heldCount(), read.olderHeld, 15000);
        waitForAllButHeld();
        failing_ = false;
        read.newer(cell);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(store_->server.heldCount(), read.olderHeld + read.newerHeld, 15000);
        waitForAllButHeld();
        holding_.clear();

        // Newest first, each handled before the next is let go.
        int released = 0;
        while (store_->server.heldCount() > 0) {
            QVERIFY(store_->server.releaseHeld(store_->server.heldCount() - 1));
            waitForAllButHeld();
            if (++released == read.newerHeld && read.newestAnswered)
                read.newestAnswered(cell);
        }
        settle();
        QCOMPARE(read.shown(cell), cell.expected);
        // Nothing is told of a request that no longer counts.
        QVERIFY2(alerts().alerts().isEmpty(), qPrintable(alerts().last().title + QLatin1Char(' ') + alerts().last().message));
        if (read.check)
            read.check(cell);
        table_ << QStringLiteral("%1 | %2 | %3 | %4").arg(read.name, columnName(column), read.shown(cell), cell.expected);
    }
};

BREVAN_TEST(HeldRepliesTableTests)
#include "HeldRepliesTableTests.moc"
