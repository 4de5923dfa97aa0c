// Every write of the store against every fault of the write road, through the app's screens
// and the simulated store: a row per write, a column per fault. Each cell checks what the store
// kept (one record, the last values, no number used twice) and what the user was told.
//
// Columns:
// - double tap: the write's tap twice at once: one request, one record, nothing to tell;
// - refusal by status (400 without "ErrorMessage") and by result code (200 with a code): the
//   reason is told, nothing is kept, and the user's retry (with new values where the record
//   can change) is kept once;
// - lost answer: carried out and its answer lost: the user is told, and the retry finds it and
//   goes on as an update of it (the last values), never a second record;
// - lost answer across midnight: the same, sent at 23:59:50 and filed under the next day;
// - late refusal after the screen left: the refusal comes after the user left the screen: a
//   notice on the screen now showing tells it, nothing is kept;
// - refused after it was carried out: the store keeps it and answers a refusal: the reason is
//   told, and the user's retry finds it (one record); a write with nothing to look it up by is
//   not sent again (the store was asked once).
//
// A row's cells run one after the other. A cell starts from what the row's cell before it left
// showing when the row can go on from there (WriteRow::again: the same screen, a fresh change
// made on it), and opens the row's screen only otherwise: the screen is the costly part of a
// cell, so a row that can go on opens it once rather than once for each column.
//
// To add a write: a WriteRow in rows() (its screen steps and what the store keeps, as text);
// the columns it cannot take go in `skipped`, each with its reason at the row. To add a column:
// its case in the cell's switch, every row's answer to it, and `skipped` where a row cannot take it.
#include "SignOnPad.h"
#include "StoreOnLoopback.h"
#include "TestRegistry.h"
#include "WorkOrderList.h"

#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "catalog/EditProductTabBarViewController.h"
#include "catalog/EditProductTableViewController.h"
#include "catalog/containers/ProductContainerDetailsViewController.h"
#include "catalog/containers/ProductContainersViewController.h"
#include "catalog/entrance/EntranceGoodsDetailViewController.h"
#include "catalog/entrance/EntranceGoodsViewController.h"
#include "catalog/entrance/EntranceWrites.h"
#include "customers/AppointmentContact.h"
#include "customers/AppointmentWrites.h"
#include "customers/AddDocumentViewController.h"
#include "customers/AppointmentsViewController.h"
#include "customers/AuthorizationDetailViewController.h"
#include "customers/ContactWrites.h"
#include "customers/EditLegalPersonViewController.h"
#include "customers/EditViewController.h"
#include "customers/ProspectViewController.h"
#include "documents/DocumentDetailViewController.h"
#include "documents/DocumentsScreens.h"
#include "documents/ElectronicInvoiceViewController.h"
#include "documents/InvoiceViewController.h"
#include "optical/OpticalScreens.h"
#include "optical/clinical/ClinicalStatusDetailViewController.h"
#include "optical/clinical/ClinicalStatusWrites.h"
#include "optical/clinical/CustomUITextField.h"
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/PrepareViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderSMSViewController.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "payments/FidelityCardController.h"
#include "payments/FidelityRegistrationViewController.h"
#include "payments/LoyaltyWrites.h"
#include "payments/PaymentCodes.h"
#include "payments/SatispayViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/EventScreens.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "platform/SegmentedControl.h"
#include "platform/Stepper.h"
#include "platform/Switch.h"
#include "records/ClinicalStatus.h"
#include "records/ContainerRecords.h"
#include "records/DocumentRecords.h"
#include "records/ElectronicInvoiceRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"
#include "records/AuthorizationRecords.h"
#include "records/LoyaltyRecords.h"
#include "reports/FiscalDayClosesDetailViewController.h"
#include "reports/DayCloseWrites.h"
#include "reports/FiscalDayClosesViewController.h"
#include "reports/ReportsScreens.h"
#include "sale/GivenUpSales.h"
#include "sale/TransactionStatusViewController.h"
#include "shell/HelloViewController.h"
#include "ui/EditViewControllerDelegate.h"
#include "ui/SignatureWriterViewController.h"

#include <QBuffer>
#include <QDateTimeEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <optional>
#include <QUuid>
#include <cmath>

using namespace e2e_testing;

// Named, not anonymous: the e2e files build as one unit.
namespace writetable {

enum class Column { DoubleTap, RefusedByStatus, RefusedByCode, LostAnswer, LostAcrossMidnight, LateRefusalAfterLeaving, RefusedAfter };

const QList<std::pair<Column, const char*>> kColumns{
    {Column::DoubleTap, "double tap"},
    {Column::RefusedByStatus, "refusal by status"},
    {Column::RefusedByCode, "refusal by result code"},
    {Column::LostAnswer, "lost answer"},
    {Column::LostAcrossMidnight, "lost answer across midnight"},
    {Column::LateRefusalAfterLeaving, "late refusal after the screen left"},
    {Column::RefusedAfter, "refused after it was carried out"},
};

// The money table's columns (below).
enum class MoneyFault {
    DoubleTap,
    RefusedByStatus,
    RefusedByCode,
    LostAnswer,
    RefusedAfterCarriedOut,
    GatewayPage,
    GatewayTimeout
};

// What the simulated store's refusals say (sim/BackOffice.cpp).
const QString refusedByStatusText = QStringLiteral("The request is invalid (simulated)");
const QString refusedByCodeText = QStringLiteral("Refused by the store (simulated)");

// One write in one column: the store, the app, and what the row's steps keep between them.
struct Cell
{
    StoreOnLoopback& store;
    AppWindow& app;
    Column column;
    QPointer<ViewController> screen;
    // The container rows' record.
    std::shared_ptr<ProductContainer> container;
    // What the store keeps of the record, as the row's kept() writes it: before the write, with
    // the first values, with the values changed before the retry.
    QString keptBefore;
    QString keptFirst;
    QString keptLast;
    // The sale row: the store's sales and the printer's receipts before the cell.
    qsizetype salesBefore = 0;
    qsizetype receiptsBefore = 0;
    // The work-order rows: the order, and its detail screen under the payment screens.
    QString orderId;
    QPointer<ViewController> orderScreen;
    // The customer, prescription and appointment rows' records, and the numbers the store was
    // asked for before the cell.
    std::shared_ptr<Contact> contact;
    std::shared_ptr<ClinicalStatus> prescription;
    std::shared_ptr<Appointment> appointment;
    int numbersAskedBefore = 0;
    // The form presented over the row's screen that takes the tap (the appointment's edit screen).
    QPointer<ViewController> form;
    // The product row's record.
    std::shared_ptr<CustomProduct> product;
    // The entrance row's delivery.
    QUuid entranceId;
    // The day-close row: the store's closes and the printer's Z reports before the cell.
    qsizetype closesBefore = 0;
    qsizetype zReportsBefore = 0;
    // The hand-over row: the invoices handed over before the cell.
    int handedOverBefore = 0;
    // The card charge row: what the card is to take, in cents.
    qint64 cardCents = 0;
    // The address the row's prospect or mail goes to, when the row has one of its own.
    QString address;
    // The mails the store had sent before the cell.
    qsizetype mailsBefore = 0;
};

// One write of the table.
struct WriteRow
{
    QString name;
    // The write's request path ends so (the fault script's pattern is "*" and this).
    QByteArray path;
    // Its method, when the path is also read ("ClinicalStatus": the number read, then the
    // create); empty: any request to the path is the write.
    QByteArray method;
    // The columns this write cannot take.
    QList<Column> skipped;
    // What the user is told of a lost answer (an alert's title or message holds it).
    QString lostTold;
    // What the write shows that tells no failure (the question its tap answers, its word of
    // success).
    QStringList alsoShown;
    // Which of the requests to `path` are the write (others are reads of the same path).
    std::function<bool(const FakeHttpServer::Request&)> isWrite;
    // The screen with the record, its first values made; sets keptBefore and keptFirst.
    std::function<void(Cell&)> open;
    // As `open`, from what the row's cell before left showing (the cell holds what that cell
    // held, its column changed and nothing kept yet); false, having changed nothing, when that
    // is not the row's screen any more. None: every cell opens the screen.
    std::function<bool(Cell&)> again;
    // The user's tap that sends the write.
    std::function<void(Cell&)> tap;
    // After a failure was told: the user's way to send it again.
    std::function<void(Cell&)> retry;
    // New values before the retry; sets keptLast. None: the record cannot change.
    std::function<void(Cell&)> change;
    // The user leaves the screen while the write is out.
    std::function<void(Cell&)> leave;
    // The screen shows the write done.
    std::function<bool(Cell&)> finished;
    // What the store keeps of the record, as text.
    std::function<QString(Cell&)> kept;
    // The notice's title after the screen left.
    std::function<QString(Cell&)> failureNotice;
    // Checks of the row's own, at the end of every cell (numbers, receipts).
    std::function<void(Cell&)> check;
    // The row takes the column "refused after it was carried out".
    bool refusedAfter = false;
    // Nothing to look it up by: after a lost answer it goes again only when the user says so,
    // and the row's retry declines, so the store is asked once; `question`, when given, is what
    // the retry was asked.
    bool nothingToLookUp = false;
    QString question;
    // The device whose own fault loses the answer (the payment terminal: the card charged, its
    // answer lost), instead of the path's.
    QString lostOnDevice;
    // A money row whose customer pays at a peer (the terminal, Satispay): what the peer took in
    // the cell, in cents. With the sale's cash it comes to the sale's amount, to the cent.
    std::function<qint64(const Cell&)> takenAtPeer;
    // The columns in which the customer may have paid twice (at the peer, and the sale again),
    // each with why the till cannot know; and how the closed sale names what had no answer.
    QList<std::pair<MoneyFault, QString>> paidTwiceBecause;
    QString namedAtClose;
};

AlertRecorder& alerts()
{
    return AlertRecorder::instance();
}

// Closes the open alert as the user reads it: its only button, or the one titled `title`.
void closeAlert(const QString& title = QString())
{
    QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
    AlertController* open = alerts().openAlert();
    if (!title.isEmpty()) {
        QVERIFY(alerts().tap(title));
    } else {
        QVERIFY(open->actions().size() == 1);
        open->tap(open->actions().first());
    }
    settle();
}

void wedgeCode(ProductContainerDetailsViewController* details, const QString& code)
{
    details->tfBarcode->setFocus();
    QTest::keyClicks(details->tfBarcode, code);
    QTest::keyClick(details->tfBarcode, Qt::Key_Return);
    settle();
}

QString barcodeOf(const sim::StoreData& data, const QString& code)
{
    return data.productByCode(code).value_or(QJsonObject()).value(QLatin1String("Barcode")).toString();
}

qint64 styleOf(const sim::StoreData& data, const QString& code)
{
    return data.productByCode(code).value_or(QJsonObject()).value(QLatin1String("StyleId")).toInteger();
}

// The containers of that id the store keeps, with their rows: "1 kept: 12x1,7x2".
QString keptContainer(const Cell& cell)
{
    QStringList found;
    for (const QJsonValue& value : cell.store.office->keptContainers()) {
        const QJsonObject container = value.toObject();
        if (QUuid::fromString(container.value(QLatin1String("ProductContainerId")).toString())
            != cell.container->productContainerId)
            continue;
        QStringList rows;
        for (const QJsonValue& row : container.value(QLatin1String("Details")).toArray())
            rows << QStringLiteral("%1x%2").arg(row.toObject().value(QLatin1String("StyleId")).toInteger())
                        .arg(row.toObject().value(QLatin1String("Quantity")).toInteger());
        found << rows.join(QLatin1Char(','));
    }
    return QStringLiteral("%1 kept: %2").arg(found.size()).arg(found.join(QStringLiteral(" | ")));
}

QString columnName(Column column)
{
    for (const auto& [each, name] : kColumns) {
        if (each == column)
            return QString::fromLatin1(name);
    }
    return QString();
}

ProductContainersViewController* openContainerList(Cell& cell)
{
    auto* list = Storyboard::instantiate<ProductContainersViewController>(QStringLiteral("Main"),
                                                                           QStringLiteral("productContainersViewController"));
    cell.app.mainNavigation()->pushViewController(list, false);
    settle();
    return list;
}

// The requests to a path (its end) that carry `marker` in their target.
int requestsWith(const Cell& cell, const QByteArray& pathEnd, const QByteArray& marker)
{
    const auto requests = cell.store.server.requests();
    return int(std::count_if(requests.cbegin(), requests.cend(), [&](const auto& request) {
        return request.path.endsWith(pathEnd) && request.target.contains(marker);
    }));
}

// The cell's screen is no longer the one showing (left, or gone).
bool screenLeft(const Cell& cell)
{
    return !cell.screen || cell.app.mainNavigation()->topViewController() != cell.screen;
}

// The back button: the cell's screen left.
void leaveScreen(Cell& cell)
{
    testing_support::pop(cell.app.mainNavigation());
    QVERIFY(!cell.screen || cell.app.mainNavigation()->topViewController() != cell.screen);
}

// The customer seeded eighth, as the screens hold a customer.
std::shared_ptr<Contact> seededCustomer(const Cell& cell)
{
    const QJsonObject seeded = cell.store.office->data().customers().at(7).toObject();
    auto contact = std::make_shared<Contact>();
    contact->ContactId = seeded.value(QLatin1String("ContactId")).toString();
    contact->FirstName = seeded.value(QLatin1String("FirstName")).toString();
    contact->LastName = seeded.value(QLatin1String("LastName")).toString();
    return contact;
}

// ---- The rows ---------------------------------------------------------------------------------

// A new container named after the column, added on the list and filled by the wedge with a pair
// of sunglasses and a frame.
void addContainer(Cell& cell, ProductContainersViewController* list)
{
    QVERIFY(list);
    list->addItem();
    QVERIFY(alerts().fillTextField(0, QStringLiteral("W ") + columnName(cell.column)));
    QVERIFY(alerts().tap(QStringLiteral("Apply")));
    settle();
    auto* details = qobject_cast<ProductContainerDetailsViewController*>(cell.app.mainNavigation()->topViewController());
    QVERIFY(details);
    QVERIFY(details->isEditing());
    const sim::StoreData& data = cell.store.office->data();
    wedgeCode(details, barcodeOf(data, QStringLiteral("MON0003")));
    wedgeCode(details, barcodeOf(data, QStringLiteral("SOL0002")));
    QCOMPARE(details->productContainer->productContainerDetails.size(), 2);
    cell.screen = details;
    cell.container = details->productContainer;
    const qint64 frame = styleOf(data, QStringLiteral("MON0003"));
    const qint64 sunglasses = styleOf(data, QStringLiteral("SOL0002"));
    cell.keptBefore = QStringLiteral("0 kept: ");
    cell.keptFirst = QStringLiteral("1 kept: %1x1,%2x1").arg(sunglasses).arg(frame);
    cell.keptLast = QStringLiteral("1 kept: %1x1,%2x2").arg(sunglasses).arg(frame);
}

WriteRow containerSaveRow()
{
    WriteRow row;
    row.name = QStringLiteral("container save");
    row.path = "/ProductContainer/SaveProductContainerAndDetails";
    row.lostTold = QStringLiteral("No network connection!");
    // A new container named after the column, filled by the wedge with a pair of sunglasses and
    // a frame, on the store's containers' list.
    row.open = [](Cell& cell) { addContainer(cell, openContainerList(cell)); };
    // Back on the list after the container before was saved: a new one added there.
    row.again = [](Cell& cell) {
        auto* list = qobject_cast<ProductContainersViewController*>(cell.app.mainNavigation()->topViewController());
        if (!list)
            return false;
        addContainer(cell, list);
        return true;
    };
    // Done, the edit button's tap (nothing while it is not offered).
    row.tap = [](Cell& cell) {
        QVERIFY(cell.screen);
        cell.screen->editButtonItem()->trigger();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(cell.screen && cell.screen->isEditing());
        cell.screen->editButtonItem()->trigger();
        settle();
    };
    // One more frame, stepped up on its row.
    row.change = [](Cell& cell) {
        auto* details = qobject_cast<ProductContainerDetailsViewController*>(cell.screen.data());
        QVERIFY(details && details->isEditing());
        details->cellForRow(1)->stQuantity->increment();
    };
    // The back button, while the save is out.
    row.leave = [](Cell& cell) {
        QVERIFY(!cell.screen->isEditing());
        testing_support::pop(cell.app.mainNavigation());
        QVERIFY(!cell.screen);
    };
    row.finished = screenLeft;
    row.kept = keptContainer;
    row.failureNotice = [](Cell& cell) {
        return localized(QStringLiteral("ContainerNotSaved")).arg(cell.container->productContainerName);
    };
    return row;
}

WriteRow containerDeleteRow()
{
    WriteRow row;
    row.name = QStringLiteral("container delete");
    row.path = "/ProductContainer/DeleteProductContainerAndDetails";
    row.lostTold = QStringLiteral("No network connection!");
    // A container the store keeps (saved as the details screen saves it), on the list in editing.
    row.open = [](Cell& cell) {
        auto box = std::make_shared<ProductContainer>();
        box->productContainerName = QStringLiteral("D ") + columnName(cell.column);
        auto frame = std::make_shared<ProductContainerDetails>();
        frame->productContainerId = box->productContainerId;
        frame->styleId = styleOf(cell.store.office->data(), QStringLiteral("MON0003"));
        frame->quantity = 2;
        frame->rowId = 0;
        box->productContainerDetails = {frame};
        bool saved = false;
        StateController::shared().saveProductContainer(box, [&saved](const WriteOutcome& outcome) { saved = outcome.isDone(); });
        QTRY_VERIFY(saved);
        ProductContainersViewController* list = openContainerList(cell);
        list->setEditing(true, false);
        for (const auto& listed : std::as_const(list->productContainers)) {
            if (listed->productContainerId == box->productContainerId)
                cell.container = listed;
        }
        QVERIFY(cell.container);
        cell.screen = list;
        cell.keptBefore = QStringLiteral("1 kept: %1x2").arg(*frame->styleId);
        cell.keptFirst = QStringLiteral("0 kept: ");
        cell.keptLast = cell.keptFirst;
    };
    // The row's delete, as the table's swipe gives it.
    row.tap = [](Cell& cell) {
        auto* list = qobject_cast<ProductContainersViewController*>(cell.screen.data());
        QVERIFY(list);
        const auto at = std::find(list->productContainers.cbegin(), list->productContainers.cend(), cell.container);
        QVERIFY(at != list->productContainers.cend());
        list->commitEditingStyle(StockTable::EditingStyle::Delete, int(at - list->productContainers.cbegin()));
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        // A lost answer leaves editing: the user goes back into it.
        if (!cell.screen->isEditing())
            cell.screen->setEditing(true, false);
        auto* list = qobject_cast<ProductContainersViewController*>(cell.screen.data());
        const auto at = std::find(list->productContainers.cbegin(), list->productContainers.cend(), cell.container);
        QVERIFY(at != list->productContainers.cend());
        list->commitEditingStyle(StockTable::EditingStyle::Delete, int(at - list->productContainers.cbegin()));
        settle();
    };
    row.leave = [](Cell& cell) {
        testing_support::pop(cell.app.mainNavigation());
        QVERIFY(!cell.screen);
    };
    row.finished = [](Cell& cell) {
        auto* list = qobject_cast<ProductContainersViewController*>(cell.screen.data());
        return list && !list->productContainers.contains(cell.container);
    };
    row.kept = keptContainer;
    row.failureNotice = [](Cell& cell) {
        return localized(QStringLiteral("ContainerNotDeleted")).arg(cell.container->productContainerName);
    };
    return row;
}

WriteRow saleRow()
{
    WriteRow row;
    row.name = QStringLiteral("sale");
    row.path = "/Transaction/SaveShoppingCart";
    // The payment screen cannot be left while its sale closes: the sale stays in the journal
    // and is offered at the next login (FaultMatrixTests).
    row.skipped = {Column::LateRefusalAfterLeaving};
    row.lostTold = QStringLiteral("Could not save the transaction, check your connection and try again later.");
    // A frame paid in cash, on the payments screen.
    row.open = [](Cell& cell) {
        StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
        QVERIFY(cell.app.openCart());
        cell.app.typeCode(QStringLiteral("MON0003"));
        const double total = StateController::shared()._shoppingCart->netValue;
        NewPaymentViewController* entry = cell.app.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), total));
        settle();
        auto* payments = qobject_cast<PaymentViewController*>(cell.app.top());
        QVERIFY(payments);
        cell.screen = payments;
        cell.salesBefore = cell.store.office->savedSales().size();
        cell.receiptsBefore = cell.store.fiscalReceipts().size();
        cell.keptBefore = QStringLiteral("0 sales");
        cell.keptFirst = QStringLiteral("1 sales");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        auto* payments = qobject_cast<PaymentViewController*>(cell.screen.data());
        QVERIFY(payments);
        QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
    };
    row.retry = [](Cell&) { closeAlert(QStringLiteral("Retry")); };
    row.finished = [](Cell& cell) { return qobject_cast<TransactionStatusViewController*>(cell.app.top()) != nullptr; };
    row.kept = [](Cell& cell) {
        return QStringLiteral("%1 sales").arg(cell.store.office->savedSales().size() - cell.salesBefore);
    };
    // One receipt printed, whatever the fault; no transaction number in the store twice.
    row.check = [](Cell& cell) {
        QCOMPARE(cell.store.fiscalReceipts().size() - cell.receiptsBefore, qsizetype(1));
        QSet<qint64> numbers;
        for (const QJsonValue& saved : cell.store.office->savedSales()) {
            const qint64 number = saved.toObject().value(QLatin1String("TransactionNumber")).toInteger();
            QVERIFY2(!numbers.contains(number), qPrintable(QString::number(number)));
            numbers.insert(number);
        }
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    };
    return row;
}

// ---- Gift vouchers sold at the till -----------------------------------------------------------

// The gift vouchers the store made while the cell ran ("REGALO" and a number past the last made
// before), oldest first.
QList<QJsonObject> giftVouchersMade(const Cell& cell)
{
    static const QRegularExpression made(QStringLiteral("^REGALO(\\d{6})$"));
    QList<QJsonObject> found;
    for (const QJsonObject& voucher : cell.store.office->data().vouchers()) {
        const auto match = made.match(voucher.value(QLatin1String("VoucherCode")).toString());
        if (match.hasMatch() && match.captured(1).toInt() > cell.numbersAskedBefore)
            found << voucher;
    }
    std::sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String("VoucherCode")).toString() < b.value(QLatin1String("VoucherCode")).toString();
    });
    return found;
}

// The gift vouchers made, in cents: "1 made: 5000".
QString keptGiftVouchers(const Cell& cell)
{
    QStringList amounts;
    for (const QJsonObject& voucher : giftVouchersMade(cell))
        amounts << QString::number(std::llround(voucher.value(QLatin1String("Amount")).toDouble() * 100));
    return QStringLiteral("%1 made: %2").arg(amounts.size()).arg(amounts.join(QLatin1Char(',')));
}

PaymentViewController* giftVoucherPayments(const Cell& cell)
{
    return qobject_cast<PaymentViewController*>(cell.screen.data());
}

// The sale was saved and the cart shows again, empty.
bool giftVoucherSold(const Cell& cell)
{
    return qobject_cast<ShoppingCartViewController*>(cell.app.top())
           && cell.store.office->savedSales().size() > cell.salesBefore;
}

// A gift voucher of 50.00 chosen from the empty cart's add button, paid in cash: the payments
// screen, its receipt not yet asked for.
void openGiftVoucherPayments(Cell& cell)
{
    static const QRegularExpression made(QStringLiteral("^REGALO(\\d{6})$"));
    cell.numbersAskedBefore = 0;
    for (const QJsonObject& voucher : cell.store.office->data().vouchers()) {
        const auto match = made.match(voucher.value(QLatin1String("VoucherCode")).toString());
        if (match.hasMatch())
            cell.numbersAskedBefore = std::max(cell.numbersAskedBefore, match.captured(1).toInt());
    }
    cell.salesBefore = cell.store.office->savedSales().size();
    cell.cardCents = 5000;
    StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
    ShoppingCartViewController* cart = cell.app.openCart();
    QVERIFY(cart);
    QTest::mouseClick(cart->btAddNewItem, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
    QVERIFY(alerts().tap(QStringLiteral("Carta regalo")));
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert() && alerts().openAlert()->textFields().size() == 2, 15000);
    AlertController* dialog = alerts().openAlert();
    QVERIFY(dialog->textFields().at(0)->isReadOnly());
    QTest::keyClicks(dialog->textFields().at(1), QStringLiteral("50"));
    QVERIFY(alerts().tap(localized(QStringLiteral("Activate"))));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(cell.app.top()), 15000);
    settle();
    QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(cell.app.top()), QStringLiteral("CASH"), 50.0));
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentViewController*>(cell.app.top()), 15000);
    cell.screen = cell.app.top();
}

// The gift voucher sale's own save, once its voucher is made: a sale without rows, which the
// back office files at the voucher's value. After a lost answer Retry finds it filed there.
WriteRow giftVoucherSaleRow()
{
    WriteRow row;
    row.name = QStringLiteral("gift voucher sale");
    row.path = "/Transaction/SaveShoppingCart";
    // As the sale's: its payments screen cannot be left while the sale closes.
    row.skipped = {Column::LateRefusalAfterLeaving};
    row.lostTold = QStringLiteral("Could not save the transaction, check your connection and try again later.");
    row.open = [](Cell& cell) {
        openGiftVoucherPayments(cell);
        cell.keptBefore = QStringLiteral("0 sales");
        cell.keptFirst = QStringLiteral("1 sales");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(giftVoucherPayments(cell));
        QTest::mouseClick(giftVoucherPayments(cell)->btPrintTicket, Qt::LeftButton);
    };
    row.retry = [](Cell&) { closeAlert(QStringLiteral("Retry")); };
    row.finished = [](Cell& cell) { return giftVoucherSold(cell); };
    row.kept = [](Cell& cell) {
        return QStringLiteral("%1 sales").arg(cell.store.office->savedSales().size() - cell.salesBefore);
    };
    // One voucher made and active; the sale of it paid its 50.00; nothing left in the journal.
    row.check = [](Cell& cell) {
        const QList<QJsonObject> made = giftVouchersMade(cell);
        QCOMPARE(made.size(), qsizetype(1));
        QCOMPARE(made.first().value(QLatin1String("Status")).toInt(), 2);
        const QJsonArray sales = cell.store.office->savedSales();
        QCOMPARE(sales.size() - cell.salesBefore, qsizetype(1));
        qint64 paid = 0;
        for (const QJsonValue& payment : sales.last().toObject().value(QLatin1String("Payments")).toArray())
            paid += std::llround(payment.toObject().value(QLatin1String("Amount")).toDouble() * 100);
        QCOMPARE(paid, cell.cardCents);
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    };
    return row;
}

// ---- Work orders ----------------------------------------------------------------------------

qint64 orderCents(const QJsonValue& amount)
{
    return std::llround((amount.isString() ? amount.toString().toDouble() : amount.toDouble()) * 100);
}

// The order as the store keeps it: "1 kept: 5 rows, 23010" (rows and net in cents).
QString keptWorkOrder(const Cell& cell)
{
    const sim::StoreData& data = cell.store.office->data();
    qsizetype orders = 0;
    qint64 net = 0;
    for (const QJsonValue& value : data.workOrders()) {
        if (ofOrder(value.toObject(), cell.orderId)) {
            ++orders;
            net = orderCents(value.toObject().value(QLatin1String("NetValueVatIncluded")));
        }
    }
    qsizetype rows = 0;
    for (const QJsonValue& value : data.workOrderDetails())
        rows += ofOrder(value.toObject(), cell.orderId) ? 1 : 0;
    return QStringLiteral("%1 kept: %2 rows, %3").arg(orders).arg(rows).arg(net);
}

// The store's sales of the cell's order of one action ("RVS" a delivery, "RA1" an advance)
// since the cell began.
QString keptOrderSales(const Cell& cell, const QString& actionType, const QString& name)
{
    qsizetype count = 0;
    const QJsonArray sales = cell.store.office->savedSales();
    for (qsizetype i = cell.salesBefore; i < sales.size(); ++i) {
        const QJsonObject sale = sales.at(i).toObject();
        count += ofOrder(sale, cell.orderId) && sale.value(QLatin1String("ActionType")).toString() == actionType ? 1 : 0;
    }
    return QStringLiteral("%1 %2").arg(count).arg(name);
}

// The order opened as the user opens it: the work orders as the main screen, its row tapped.
WorkOrderDetailViewContoller* openWorkOrder(Cell& cell, const QString& orderId)
{
    auto* detail = openWorkOrderById(cell.app, orderId);
    if (detail)
        cell.orderId = orderId;
    return detail;
}

// A product typed in on the order's screen in editing, as its code's barcode.
void typeIntoWorkOrder(Cell& cell, WorkOrderDetailViewContoller* detail, const QString& code)
{
    QVERIFY(detail->isEditing());
    QVERIFY(testing_support::clickButton(detail, QStringLiteral("keyboardSearchButton")));
    auto* search = qobject_cast<SearchBarcodeViewController*>(cell.app.mainNavigation()->topViewController());
    QVERIFY(search);
    QTest::keyClicks(search->tfBarcode, barcodeOf(cell.store.office->data(), code));
    QTest::keyClick(search->tfBarcode, Qt::Key_Return);
    settle();
    QCOMPARE(cell.app.mainNavigation()->topViewController(), static_cast<ViewController*>(detail));
}

// A ready order of the store copied under a new id and number, with its rows (new ids) and no
// advance: a pair to deliver for each cell. Its id.
QString copyReadyOrder(sim::StoreData& data)
{
    QJsonArray& orders = data.changedWorkOrders();
    QJsonObject ready;
    qint64 highest = 0;
    for (const QJsonValue& value : std::as_const(orders)) {
        const QJsonObject order = value.toObject();
        highest = std::max(highest, order.value(QLatin1String("OrderNumber")).toInteger());
        if (ready.isEmpty() && order.value(QLatin1String("SaleState")).toInteger() == 4
            && order.value(QLatin1String("AdvancePayedValue")).toDouble() > 0)
            ready = order;
    }
    if (ready.isEmpty())
        return {};
    const QString seededId = ready.value(QLatin1String("OrderId")).toString();
    const QString orderId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    ready.insert(QStringLiteral("OrderId"), orderId);
    ready.insert(QStringLiteral("OrderNumber"), highest + 1);
    ready.insert(QStringLiteral("AdvancePayedValue"), 0);
    ready.insert(QStringLiteral("CreateTime"), sim::StoreData::timeText(QDateTime::currentDateTime()));
    orders.append(ready);
    QJsonArray& details = data.changedWorkOrderDetails();
    QHash<QString, QString> newIds;
    QList<QJsonObject> copied;
    for (const QJsonValue& value : std::as_const(details)) {
        if (!ofOrder(value.toObject(), seededId))
            continue;
        QJsonObject row = value.toObject();
        const QString rowId = row.value(QLatin1String("OrderDetailId")).toString().toUpper();
        newIds.insert(rowId, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        copied << row;
    }
    for (QJsonObject row : std::as_const(copied)) {
        row.insert(QStringLiteral("OrderId"), orderId);
        const QString rowId = newIds.value(row.value(QLatin1String("OrderDetailId")).toString().toUpper());
        row.insert(QStringLiteral("OrderDetailId"), rowId);
        const QString parent = row.value(QLatin1String("ParentOrderDetailId")).toString().toUpper();
        if (!parent.isEmpty())
            row.insert(QStringLiteral("ParentOrderDetailId"), newIds.value(parent));
        if (row.contains(QLatin1String("OrderDetailGlasses"))) {
            QJsonObject glasses = row.value(QLatin1String("OrderDetailGlasses")).toObject();
            glasses.insert(QStringLiteral("OrderDetailId"), rowId);
            row.insert(QStringLiteral("OrderDetailGlasses"), glasses);
        }
        details.append(row);
    }
    return orderId;
}

// One receipt (fiscal for a delivery, the slip for an advance) whatever the fault; no
// transaction number of the register twice; nothing left in the journal.
void checkOneSale(Cell& cell, bool fiscal)
{
    QCOMPARE(cell.store.fiscalReceipts().size() - cell.receiptsBefore, qsizetype(fiscal ? 1 : 0));
    QSet<qint64> numbers;
    for (const QJsonValue& saved : cell.store.office->savedSales()) {
        const qint64 number = saved.toObject().value(QLatin1String("TransactionNumber")).toInteger();
        QVERIFY2(!numbers.contains(number), qPrintable(QString::number(number)));
        numbers.insert(number);
    }
    QVERIFY(PendingSalesJournal::entries().isEmpty());
}

// The order in editing, a lens spray typed in.
void addSpray(Cell& cell, WorkOrderDetailViewContoller* detail)
{
    cell.keptBefore = keptWorkOrder(cell);
    const auto order = StateController::shared()._workOrder;
    QVERIFY(order && order->OrderId.compare(cell.orderId, Qt::CaseInsensitive) == 0);
    const qsizetype rows = order->OrderDetail.size();
    const qint64 net = orderCents(order->NetValueVatIncluded);
    detail->editButtonItem()->trigger();
    typeIntoWorkOrder(cell, detail, QStringLiteral("SOLU0001"));
    QCOMPARE(order->OrderDetail.size(), rows + 1);
    cell.keptFirst = QStringLiteral("1 kept: %1 rows, %2").arg(rows + 1).arg(orderCents(order->NetValueVatIncluded));
    QVERIFY(orderCents(order->NetValueVatIncluded) > net);
}

WriteRow workOrderRow()
{
    WriteRow row;
    row.name = QStringLiteral("work order");
    row.path = "/WorkOrder/SaveWorkOrder";
    row.lostTold = QStringLiteral("No network connection!");
    // The newest order not yet confirmed, in editing, a lens spray typed in.
    row.open = [](Cell& cell) {
        QString orderId;
        for (const QJsonValue& value : cell.store.office->data().workOrders()) {
            if (value.toObject().value(QLatin1String("SaleState")).toInteger() == 1)
                orderId = value.toObject().value(QLatin1String("OrderId")).toString();
        }
        WorkOrderDetailViewContoller* detail = openWorkOrder(cell, orderId);
        QVERIFY(detail);
        cell.screen = detail;
        addSpray(cell, detail);
    };
    // The order the cell before saved, still showing: one more spray.
    row.again = [](Cell& cell) {
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(cell.screen.data());
        if (!detail || cell.app.mainNavigation()->topViewController() != detail || detail->isEditing())
            return false;
        addSpray(cell, detail);
        return true;
    };
    // Done, the edit button's tap (nothing while it is not offered).
    row.tap = [](Cell& cell) {
        QVERIFY(cell.screen);
        cell.screen->editButtonItem()->trigger();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(cell.screen && cell.screen->isEditing());
        cell.screen->editButtonItem()->trigger();
        settle();
    };
    // A pair of sunglasses typed in too.
    row.change = [](Cell& cell) {
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(cell.screen.data());
        QVERIFY(detail);
        typeIntoWorkOrder(cell, detail, QStringLiteral("SOL0002"));
        const auto order = StateController::shared()._workOrder;
        cell.keptLast = QStringLiteral("1 kept: %1 rows, %2").arg(order->OrderDetail.size()).arg(orderCents(order->NetValueVatIncluded));
    };
    // The back button, while the save is out.
    row.leave = [](Cell& cell) {
        QVERIFY(!cell.screen->isEditing());
        testing_support::pop(cell.app.mainNavigation());
        QVERIFY(!cell.screen);
    };
    row.finished = [](Cell& cell) {
        return cell.screen && !cell.screen->isEditing() && cell.screen->editButtonItem()->isEnabled()
               && !alerts().openAlert();
    };
    row.kept = keptWorkOrder;
    row.failureNotice = [](Cell& cell) {
        const QJsonObject order = [&] {
            for (const QJsonValue& value : cell.store.office->data().workOrders()) {
                if (ofOrder(value.toObject(), cell.orderId))
                    return value.toObject();
            }
            return QJsonObject();
        }();
        return localized(QStringLiteral("WorkOrderNotSaved")).arg(order.value(QLatin1String("OrderNumber")).toInteger());
    };
    return row;
}

// The store's customers of that company name, with their notes: "1 kept: Prima nota".
QString keptCustomer(const Cell& cell)
{
    QStringList found;
    for (const QJsonValue& value : cell.store.office->data().customers()) {
        const QJsonObject customer = value.toObject();
        if (customer.value(QLatin1String("FirstName")).toString() == cell.contact->FirstName)
            found << customer.value(QLatin1String("Notes")).toString();
    }
    return QStringLiteral("%1 kept: %2").arg(found.size()).arg(found.join(QStringLiteral(" | ")));
}

WriteRow customerRow()
{
    WriteRow row;
    row.name = QStringLiteral("customer");
    row.path = "/Contacts";
    row.method = "POST";
    // An entity write carries no result code: its status says it all, a 200 is done.
    row.skipped = {Column::RefusedByCode};
    row.lostTold = QStringLiteral("No network connection!");
    // A new company named after the column, with an address of its own (the duplicate search
    // has a criterion to find it by), its consents given and a note.
    row.open = [](Cell& cell) {
        cell.contact = std::make_shared<Contact>();
        auto* editor = Storyboard::instantiate<EditLegalPersonViewController>(QStringLiteral("Main"),
                                                                             QStringLiteral("EditLegalPersonViewController"));
        QVERIFY(editor);
        editor->setProperty("contact", QVariant::fromValue(cell.contact));
        editor->setProperty("isNew", true);
        cell.app.mainNavigation()->pushViewController(editor, false);
        settle();
        QTest::keyClicks(editor->firstName, QStringLiteral("W ") + columnName(cell.column));
        editor->email->setText(QStringLiteral("w%1@mail.example").arg(int(cell.column)));
        editor->country->setText(QStringLiteral("Italia"));
        for (Switch* consent : {editor->authSensitiveData.data(), editor->authMarketingAnalysis.data(),
                                editor->authMarketingNotification.data(), editor->authThirdPartyAnalysis.data()})
            consent->setOn(true);
        editor->notes->setPlainText(QStringLiteral("Prima nota"));
        QVERIFY(editor->hasUnsavedChanges());
        cell.contact->FirstName = editor->firstName->text();
        cell.screen = editor;
        cell.numbersAskedBefore = requestsWith(cell, "/GetContactsNextProgressiveAndIncrement", "");
        cell.keptBefore = QStringLiteral("0 kept: ");
        cell.keptFirst = QStringLiteral("1 kept: Prima nota");
        cell.keptLast = QStringLiteral("1 kept: Seconda nota");
    };
    // Save, a real tap on the bar's button (taken by no one while the save's requests run).
    row.tap = [](Cell& cell) { QVERIFY(tapBarItem(*cell.app.window(), QStringLiteral("save"))); };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(tapBarItem(*cell.app.window(), QStringLiteral("save")));
        settle();
    };
    row.change = [](Cell& cell) {
        auto* editor = qobject_cast<ContactEditorViewController*>(cell.screen.data());
        QVERIFY(editor);
        editor->notes->setPlainText(QStringLiteral("Seconda nota"));
    };
    // Cancel, once the write is out (the checks before it still belong to the screen).
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(contactwrites::key(*cell.contact)), 15000);
        testing_support::pop(cell.app.mainNavigation());
        QVERIFY(!cell.screen);
    };
    row.finished = screenLeft;
    row.kept = keptCustomer;
    row.failureNotice = [](Cell& cell) {
        return localized(QStringLiteral("ContactNotSaved")).arg(cell.contact->fullName().trimmed());
    };
    // One customer number asked, whatever the fault, and kept: no number used twice.
    row.check = [](Cell& cell) {
        QCOMPARE(requestsWith(cell, "/GetContactsNextProgressiveAndIncrement", "") - cell.numbersAskedBefore, 1);
        QSet<qint64> numbers;
        for (const QJsonValue& value : cell.store.office->data().customers()) {
            const QJsonObject customer = value.toObject();
            const qint64 number = customer.value(QLatin1String("NumericId")).toInteger();
            QVERIFY2(!numbers.contains(number), qPrintable(QString::number(number)));
            numbers.insert(number);
            if (customer.value(QLatin1String("FirstName")).toString() == cell.contact->FirstName)
                QCOMPARE(std::optional<qint64>(number), cell.contact->NumericId);
        }
    };
    return row;
}

// The store's prescriptions of that id, with their notes: "1 kept: W lost answer".
QString keptPrescription(const Cell& cell)
{
    QStringList found;
    for (const QJsonValue& value : cell.store.office->clinicalStatusList()) {
        const QJsonObject prescription = value.toObject();
        if (QUuid::fromString(prescription.value(QLatin1String("ClinicalStatusId")).toString())
            == QUuid::fromString(cell.prescription->ClinicalStatusId))
            found << prescription.value(QLatin1String("NOTES")).toString();
    }
    return QStringLiteral("%1 kept: %2").arg(found.size()).arg(found.join(QStringLiteral(" | ")));
}

WriteRow prescriptionRow()
{
    WriteRow row;
    row.name = QStringLiteral("prescription");
    row.path = "/ClinicalStatus";
    row.method = "POST";
    // An entity write carries no result code: its status says it all, a 200 is done.
    row.skipped = {Column::RefusedByCode};
    row.lostTold = QStringLiteral("No network connection!");
    // A new glasses prescription of a seeded customer: a far sphere, its optician, a note.
    row.open = [](Cell& cell) {
        const std::shared_ptr<Contact> customer = seededCustomer(cell);
        cell.prescription = std::make_shared<ClinicalStatus>();
        cell.prescription->ContactId = customer->ContactId;
        cell.prescription->Contact = customer;
        cell.prescription->PrescriptionType = QStringLiteral("GL");
        cell.contact = customer;
        auto* editor = Storyboard::instantiate<ClinicalStatusDetailViewController>(QStringLiteral("Main"),
                                                                                    QStringLiteral("clinicalStatus"));
        QVERIFY(editor);
        editor->isNew = true;
        editor->originalClinicalStatus = cell.prescription;
        editor->copyClinicalStatus = cell.prescription;
        editor->contact = customer;
        cell.app.mainNavigation()->pushViewController(editor, false);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->sphereDataSource.isEmpty(), 15000);
        editor->tfPerformedByType->setText(localized(QStringLiteral("Optician")));
        editor->tfPerformedByName->setText(QStringLiteral("Giulia Ottica"));
        editor->field("rFarSph")->setText(QStringLiteral("-2.00"));
        editor->tvNotes->setPlainText(QStringLiteral("W ") + columnName(cell.column));
        // As the edits above do on the screen.
        editor->save->setEnabled(true);
        cell.screen = editor;
        cell.numbersAskedBefore = requestsWith(cell, "/ClinicalStatus", "ClinicalStatusNumber");
        cell.keptBefore = QStringLiteral("0 kept: ");
        cell.keptFirst = QStringLiteral("1 kept: W ") + columnName(cell.column);
        cell.keptLast = cell.keptFirst + QStringLiteral(", rivista");
    };
    row.tap = [](Cell& cell) {
        auto* editor = qobject_cast<ClinicalStatusDetailViewController*>(cell.screen.data());
        QVERIFY(editor);
        editor->save->trigger();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        auto* editor = qobject_cast<ClinicalStatusDetailViewController*>(cell.screen.data());
        QVERIFY(editor);
        editor->save->trigger();
        settle();
    };
    row.change = [](Cell& cell) {
        auto* editor = qobject_cast<ClinicalStatusDetailViewController*>(cell.screen.data());
        QVERIFY(editor);
        editor->tvNotes->setPlainText(editor->tvNotes->toPlainText() + QStringLiteral(", rivista"));
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(clinicalwrites::key(*cell.prescription)), 15000);
        testing_support::pop(cell.app.mainNavigation());
        QVERIFY(!cell.screen);
    };
    row.finished = screenLeft;
    row.kept = keptPrescription;
    row.failureNotice = [](Cell& cell) {
        return localized(QStringLiteral("PrescriptionNotSaved")).arg(cell.contact->fullName().trimmed());
    };
    // The store's highest number read once, whatever the fault; no number kept twice.
    row.check = [](Cell& cell) {
        QCOMPARE(requestsWith(cell, "/ClinicalStatus", "ClinicalStatusNumber") - cell.numbersAskedBefore, 1);
        QSet<qint64> numbers;
        for (const QJsonValue& value : cell.store.office->clinicalStatusList()) {
            const QJsonObject prescription = value.toObject();
            const qint64 number = prescription.value(QLatin1String("ClinicalStatusNumber")).toInteger();
            QVERIFY2(!numbers.contains(number), qPrintable(QString::number(number)));
            numbers.insert(number);
            if (QUuid::fromString(prescription.value(QLatin1String("ClinicalStatusId")).toString())
                == QUuid::fromString(cell.prescription->ClinicalStatusId))
                QCOMPARE(number, cell.prescription->ClinicalStatusNumber);
        }
    };
    return row;
}

// Adds the cell's appointment on its list: "+", its subject and times, Done.
void addAppointment(Cell& cell)
{
    auto* list = qobject_cast<AppointmentsViewController*>(cell.screen.data());
    QVERIFY(list);
    list->addNewAppointment();
    auto* navigation = qobject_cast<NavigationController*>(list->presentedViewController());
    QVERIFY(navigation);
    auto* editor = qobject_cast<EventEditViewController*>(navigation->topViewController());
    QVERIFY(editor);
    editor->tfTitle->setText(*cell.appointment->Subject);
    editor->dtStart->setDateTime(*cell.appointment->StartDate);
    editor->dtEnd->setDateTime(*cell.appointment->EndDate);
    QVERIFY(editor->navigationItem()->rightBarButtonItem());
    cell.form = editor;
}

// Done on the appointment's edit screen, while the screen is there (it goes once done).
void tapDone(const Cell& cell)
{
    if (auto* editor = qobject_cast<EventEditViewController*>(cell.form.data()))
        editor->navigationItem()->rightBarButtonItem()->trigger();
}

// The store's appointments of that subject, with their start: "1 kept: 10:00".
QString keptAppointment(const Cell& cell)
{
    QStringList found;
    for (const QJsonValue& value : cell.store.office->appointmentList()) {
        const QJsonObject appointment = value.toObject();
        if (appointment.value(QLatin1String("Subject")).toString() == cell.appointment->Subject)
            found << appointment.value(QLatin1String("StartDate")).toString().mid(11, 5);
    }
    return QStringLiteral("%1 kept: %2").arg(found.size()).arg(found.join(QStringLiteral(" | ")));
}

WriteRow appointmentRow()
{
    WriteRow row;
    row.name = QStringLiteral("appointment");
    row.path = "/Appointments";
    row.method = "POST";
    // An entity write carries no result code: its status says it all, a 200 is done.
    row.skipped = {Column::RefusedByCode};
    row.lostTold = QStringLiteral("No network connection!");
    // A seeded customer's appointments, as her dashboard opens them; a new one named after the
    // column, tomorrow at ten, in its edit screen.
    row.open = [](Cell& cell) {
        const std::shared_ptr<Contact> customer = seededCustomer(cell);
        appointmentContact = customer;
        auto* list = Storyboard::instantiate<AppointmentsViewController>(QStringLiteral("Main"),
                                                                         QStringLiteral("appointmentsViewController"));
        QVERIFY(list);
        list->setProperty("contactId", customer->ContactId);
        list->setProperty("isSlideButtonEnabled", false);
        cell.app.mainNavigation()->pushViewController(list, false);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(list->shouldFetchEvents, 15000);
        cell.screen = list;
        cell.contact = customer;
        cell.appointment = std::make_shared<Appointment>();
        cell.appointment->ContactId = customer->ContactId;
        cell.appointment->Subject = QStringLiteral("W ") + columnName(cell.column);
        const QDate tomorrow = QDate::currentDate().addDays(1);
        cell.appointment->StartDate = QDateTime(tomorrow, QTime(10, 0));
        cell.appointment->EndDate = QDateTime(tomorrow, QTime(10, 30));
        addAppointment(cell);
        cell.keptBefore = QStringLiteral("0 kept: ");
        cell.keptFirst = QStringLiteral("1 kept: 10:00");
    };
    // Done on the edit screen (taken once: the screen completes once).
    row.tap = [](Cell& cell) {
        QVERIFY(cell.form);
        tapDone(cell);
    };
    // The calendar is made again from the store: the user adds the appointment again.
    row.retry = [](Cell& cell) {
        closeAlert();
        addAppointment(cell);
        QVERIFY(cell.form);
        tapDone(cell);
        settle();
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(appointmentwrites::key(*cell.appointment)), 15000);
        testing_support::pop(cell.app.mainNavigation());
        QVERIFY(!cell.screen);
    };
    row.finished = screenLeft;
    row.kept = keptAppointment;
    row.failureNotice = [](Cell& cell) {
        return localized(QStringLiteral("AppointmentNotSaved")).arg(*cell.appointment->Subject);
    };
    return row;
}

// The products of that id the store kept from the editor's saves, with their names: "1 kept: Aviator".
QString keptProduct(const Cell& cell)
{
    QStringList names;
    for (const QJsonValue& value : cell.store.office->savedProducts()) {
        const QJsonObject product = value.toObject();
        if (product.value(QLatin1String("ProductId")).toString().compare(cell.product->productId.value_or(QString()),
                                                                          Qt::CaseInsensitive) == 0)
            names << product.value(QLatin1String("ProductName")).toString();
    }
    return QStringLiteral("%1 kept: %2").arg(names.size()).arg(names.join(QStringLiteral(" | ")));
}

// The name typed on the product tab, as the user ends typing it.
void typeProductName(Cell& cell, const QString& name)
{
    auto* editor = qobject_cast<EditProductTabBarViewController*>(cell.screen.data());
    QVERIFY(editor && editor->editProductTableViewController);
    EditProductTableViewController* tab = editor->editProductTableViewController;
    tab->tfName->setText(name);
    tab->textFieldDidEndEditing(tab->tfName);
    editor->enableSaveButton();
}

WriteRow productRow()
{
    WriteRow row;
    row.name = QStringLiteral("product");
    row.path = "/CustomProduct";
    row.lostTold = QStringLiteral("No network connection!");
    // A frame of the store (one for each column), in the editor as the catalogue opens it, its
    // name changed.
    row.open = [](Cell& cell) {
        const QString code = QStringLiteral("MON%1").arg(10 + int(cell.column), 4, 10, QLatin1Char('0'));
        const auto seed = cell.store.office->data().productByCode(code);
        QVERIFY(seed);
        bool read = false;
        StateController::shared().getProductInfo(seed->value(QLatin1String("ProductId")).toString(),
                                                 [&cell, &read](std::shared_ptr<CustomProduct> product) {
                                                     cell.product = product;
                                                     read = true;
                                                 });
        QTRY_VERIFY(read);
        QVERIFY(cell.product);
        auto* editor = Storyboard::instantiate<EditProductTabBarViewController>(QStringLiteral("Main"),
                                                                                 QStringLiteral("editProductTabBarViewController"));
        editor->setProperty("product", QVariant::fromValue(cell.product));
        cell.app.mainNavigation()->pushViewController(editor, false);
        settle();
        cell.screen = editor;
        const QString first = QStringLiteral("P ") + columnName(cell.column);
        typeProductName(cell, first);
        cell.keptBefore = QStringLiteral("0 kept: ");
        cell.keptFirst = QStringLiteral("1 kept: ") + first;
        cell.keptLast = QStringLiteral("1 kept: ") + first + QStringLiteral(" changed");
    };
    row.tap = [](Cell& cell) {
        auto* editor = qobject_cast<EditProductTabBarViewController*>(cell.screen.data());
        QVERIFY(editor);
        editor->saveButton->trigger();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        auto* editor = qobject_cast<EditProductTabBarViewController*>(cell.screen.data());
        QVERIFY(editor);
        editor->saveButton->trigger();
        settle();
    };
    row.change = [](Cell& cell) { typeProductName(cell, cell.product->name.value_or(QString()) + QStringLiteral(" changed")); };
    // Cancel, and Yes to losing the changes, while the save is out.
    row.leave = [](Cell& cell) {
        auto* editor = qobject_cast<EditProductTabBarViewController*>(cell.screen.data());
        QVERIFY(editor);
        editor->navigationItem()->leftBarButtonItem()->trigger();
        QVERIFY(alerts().tap(QStringLiteral("Yes")));
        settle();
        QVERIFY(!cell.screen || cell.app.mainNavigation()->topViewController() != cell.screen);
    };
    // A product the store had closes its editor once saved.
    row.finished = screenLeft;
    row.kept = keptProduct;
    row.failureNotice = [](Cell& cell) {
        return localized(QStringLiteral("ProductNotSaved")).arg(cell.product->name.value_or(QString()));
    };
    return row;
}

// The delivery of the first pair of the order, paid in cash, on the payments screen.
void openDelivery(Cell& cell, const QString& orderId)
{
    QVERIFY(!orderId.isEmpty());
    WorkOrderDetailViewContoller* detail = openWorkOrder(cell, orderId);
    QVERIFY(detail);
    cell.orderScreen = detail;
    NavigationController* navigation = cell.app.mainNavigation();
    QTest::mouseClick(detail->tableView->viewport(), Qt::LeftButton, {},
                      detail->tableView->visualRect(detail->tableView->model()->index(0, 0)).center());
    QVERIFY(detail->selectedOrderDetail);
    const double price = detail->selectedOrderDetail->NetRowValueVatIncluded;
    QVERIFY(detail->deliverButton->isEnabled());
    QTest::mouseClick(detail->deliverButton, Qt::LeftButton);
    // A customer with a fiscal code is asked about the health insurance: not sent.
    QVERIFY(QTest::qWaitFor([&] { return qobject_cast<NewPaymentViewController*>(navigation->topViewController())
                                         || alerts().count() > 0; }, 15000));
    if (!qobject_cast<NewPaymentViewController*>(navigation->topViewController())) {
        const QString message = alerts().last().message;
        QVERIFY2(alerts().tap(localized(message.startsWith(localized("Do you want to send the receipt to Health Insurance?"))
                                            ? "No"
                                            : "Continue anyway")),
                 qPrintable(message));
    }
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(navigation->topViewController()), 10000);
    settle();
    QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(navigation->topViewController()), QStringLiteral("CASH"), price));
    settle();
    auto* payments = qobject_cast<PaymentViewController*>(navigation->topViewController());
    QVERIFY(payments);
    cell.screen = payments;
    cell.salesBefore = cell.store.office->savedSales().size();
    cell.receiptsBefore = cell.store.fiscalReceipts().size();
    cell.keptBefore = QStringLiteral("0 deliveries");
    cell.keptFirst = QStringLiteral("1 deliveries");
    cell.keptLast = cell.keptFirst;
}

WriteRow deliveryRow()
{
    WriteRow row;
    row.name = QStringLiteral("delivery");
    row.path = "/Transaction/SaveWorkOrder";
    // The payment screens cannot be left while the delivery closes: a delivery not saved stays
    // in the journal and is offered at the next login (WorkOrderSaleTests).
    row.skipped = {Column::LateRefusalAfterLeaving};
    row.lostTold = QStringLiteral("Could not save the transaction, check your connection and try again later.");
    // A ready pair of its own order, paid in cash, on the payments screen.
    row.open = [](Cell& cell) { openDelivery(cell, copyReadyOrder(cell.store.office->data())); };
    row.tap = [](Cell& cell) {
        auto* payments = qobject_cast<PaymentViewController*>(cell.screen.data());
        QVERIFY(payments);
        QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
    };
    row.retry = [](Cell&) { closeAlert(QStringLiteral("Retry")); };
    row.finished = [](Cell& cell) {
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(cell.orderScreen.data());
        return detail && cell.app.mainNavigation()->topViewController() == detail && detail->deliverySale()
               && !detail->deliverySale()->isClosing();
    };
    row.kept = [](Cell& cell) { return keptOrderSales(cell, QStringLiteral("RVS"), QStringLiteral("deliveries")); };
    row.check = [](Cell& cell) { checkOneSale(cell, true); };
    return row;
}

// An advance of 10.00 on the order showing, paid in cash, on the payments screen.
void payAdvance(Cell& cell, WorkOrderDetailViewContoller* detail)
{
    NavigationController* navigation = cell.app.mainNavigation();
    QTRY_VERIFY_WITH_TIMEOUT(detail->advanceButton->isEnabled(), 10000);
    QTest::mouseClick(detail->advanceButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PayAdvenceViewController*>(navigation->topViewController()), 10000);
    settle();
    auto* advance = qobject_cast<PayAdvenceViewController*>(navigation->topViewController());
    advance->tfAdvancedPaymentSliderValue->setText(QStringLiteral("10"));
    QTest::mouseClick(advance->payButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NewPaymentViewController*>(navigation->topViewController()), 10000);
    settle();
    QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(navigation->topViewController()), QStringLiteral("CASH"), 10));
    settle();
    auto* payments = qobject_cast<PaymentViewController*>(navigation->topViewController());
    QVERIFY(payments);
    cell.screen = payments;
    cell.salesBefore = cell.store.office->savedSales().size();
    cell.receiptsBefore = cell.store.fiscalReceipts().size();
    cell.keptBefore = QStringLiteral("0 advances");
    cell.keptFirst = QStringLiteral("1 advances");
    cell.keptLast = cell.keptFirst;
}

WriteRow advanceRow()
{
    WriteRow row;
    row.name = QStringLiteral("advance");
    row.path = "/Transaction/SaveWorkOrder";
    // As the delivery: the payment screens cannot be left while the advance closes.
    row.skipped = {Column::LateRefusalAfterLeaving};
    row.lostTold = QStringLiteral("Could not save the transaction, check your connection and try again later.");
    // An advance of 10.00 on an order being prepared, paid in cash, on the payments screen.
    row.open = [](Cell& cell) {
        QString orderId;
        for (const QJsonValue& value : cell.store.office->data().workOrders()) {
            const QJsonObject order = value.toObject();
            if (orderId.isEmpty() && order.value(QLatin1String("SaleState")).toInteger() == 2
                && order.value(QLatin1String("NetValueVatIncluded")).toDouble()
                       - order.value(QLatin1String("AdvancePayedValue")).toDouble() > 100)
                orderId = order.value(QLatin1String("OrderId")).toString();
        }
        WorkOrderDetailViewContoller* detail = openWorkOrder(cell, orderId);
        QVERIFY(detail);
        cell.orderScreen = detail;
        payAdvance(cell, detail);
    };
    // Back on the order after the advance before: one more.
    row.again = [](Cell& cell) {
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(cell.orderScreen.data());
        if (!detail || cell.app.mainNavigation()->topViewController() != detail)
            return false;
        payAdvance(cell, detail);
        return true;
    };
    row.tap = [](Cell& cell) {
        auto* payments = qobject_cast<PaymentViewController*>(cell.screen.data());
        QVERIFY(payments);
        QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
    };
    row.retry = [](Cell&) { closeAlert(QStringLiteral("Retry")); };
    row.finished = [](Cell& cell) {
        return cell.orderScreen && cell.app.mainNavigation()->topViewController() == cell.orderScreen;
    };
    row.kept = [](Cell& cell) { return keptOrderSales(cell, QStringLiteral("RA1"), QStringLiteral("advances")); };
    row.check = [](Cell& cell) { checkOneSale(cell, false); };
    return row;
}

// The counts the store keeps of the delivery's rows, in order: "counts 4,1,0".
QString keptEntranceCounts(const Cell& cell)
{
    for (const QJsonValue& value : cell.store.office->keptEntrances()) {
        const QJsonObject entrance = value.toObject();
        if (QUuid::fromString(entrance.value(QLatin1String("EntranceGoodsId")).toString()) != cell.entranceId)
            continue;
        QStringList counts;
        for (const QJsonValue& row : entrance.value(QLatin1String("EntranceGoodsDetails")).toArray())
            counts << QString::number(row.toObject().value(QLatin1String("ProductRevealedQuantity")).toInteger());
        return QStringLiteral("counts ") + counts.join(QLatin1Char(','));
    }
    return QStringLiteral("no delivery");
}

EntranceGoodsDetailViewController* entranceScreen(const Cell& cell)
{
    return qobject_cast<EntranceGoodsDetailViewController*>(cell.screen.data());
}

// The delivery in editing, its first row stepped up.
void stepUpEntrance(Cell& cell, EntranceGoodsDetailViewController* delivery)
{
    cell.keptBefore = keptEntranceCounts(cell);
    delivery->editButtonItem()->trigger();
    QVERIFY(delivery->isEditing());
    delivery->cellForRow(0)->stProductQuantity->increment();
    QStringList first;
    QStringList last;
    for (const auto& line : std::as_const(delivery->entranceGoods->entranceGoodsOrderDetails)) {
        first << QString::number(line->productRevealedQuantity);
        last << QString::number(line->productRevealedQuantity + (last.isEmpty() ? 1 : 0));
    }
    cell.keptFirst = QStringLiteral("counts ") + first.join(QLatin1Char(','));
    cell.keptLast = QStringLiteral("counts ") + last.join(QLatin1Char(','));
}

WriteRow entrancePostRow()
{
    WriteRow row;
    row.name = QStringLiteral("entrance post");
    row.path = "/EntranceGoods/PostEntranceGoodsDetails";
    row.lostTold = QStringLiteral("No network connection!");
    // A supplier's delivery from the list, in editing, its first row stepped up.
    row.open = [](Cell& cell) {
        auto* entrances = Storyboard::instantiate<EntranceGoodsViewController>(QStringLiteral("Main"),
                                                                               QStringLiteral("entranceGoodsViewController"));
        cell.app.mainNavigation()->pushViewController(entrances, false);
        settle();
        int at = -1;
        for (int i = 0; i < entrances->entranceGoods.size(); ++i) {
            if (entrances->entranceGoods.at(i)->documentNumber == QLatin1String("DDT 118/2026"))
                at = i;
        }
        QVERIFY(at >= 0);
        entrances->didSelectRow(at);
        settle();
        auto* delivery = qobject_cast<EntranceGoodsDetailViewController*>(cell.app.mainNavigation()->topViewController());
        QVERIFY(delivery);
        cell.screen = delivery;
        cell.entranceId = delivery->entranceGoods->entranceGoodsId;
        stepUpEntrance(cell, delivery);
    };
    // The delivery the cell before posted, still showing: its first row stepped up again.
    row.again = [](Cell& cell) {
        EntranceGoodsDetailViewController* delivery = entranceScreen(cell);
        if (!delivery || cell.app.mainNavigation()->topViewController() != delivery || delivery->isEditing())
            return false;
        stepUpEntrance(cell, delivery);
        return true;
    };
    // Done, the edit button's tap (nothing while it is not offered).
    row.tap = [](Cell& cell) {
        QVERIFY(cell.screen);
        cell.screen->editButtonItem()->trigger();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(cell.screen && cell.screen->isEditing());
        cell.screen->editButtonItem()->trigger();
        settle();
    };
    // The first row stepped up once more.
    row.change = [](Cell& cell) {
        EntranceGoodsDetailViewController* delivery = entranceScreen(cell);
        QVERIFY(delivery && delivery->isEditing());
        delivery->cellForRow(0)->stProductQuantity->increment();
    };
    // The back button, while the post is out.
    row.leave = [](Cell& cell) {
        QVERIFY(!cell.screen->isEditing());
        leaveScreen(cell);
    };
    row.finished = [](Cell& cell) {
        EntranceGoodsDetailViewController* delivery = entranceScreen(cell);
        return delivery && !delivery->isEditing() && !WriteRoad::shared().isOut(entrancewrites::key(*delivery->entranceGoods));
    };
    row.kept = keptEntranceCounts;
    row.failureNotice = [](Cell& cell) {
        const auto& entrance = *entranceScreen(cell)->entranceGoods;
        return localized(QStringLiteral("EntranceCountsNotSaved"))
            .arg(entrance.sourceSupplierName.value_or(QString()) + QLatin1Char(' ') + entrance.documentNumber);
    };
    return row;
}

qsizetype zReportsPrinted(const Cell& cell)
{
    qsizetype count = 0;
    for (const auto& document : cell.store.printer.journal())
        count += document.kind == FakeFiscalPrinter::Document::Kind::ZReport ? 1 : 0;
    return count;
}

FiscalDayClosesDetailViewController* closeScreen(const Cell& cell)
{
    return qobject_cast<FiscalDayClosesDetailViewController*>(cell.screen.data());
}

WriteRow dayCloseRow()
{
    WriteRow row;
    row.name = QStringLiteral("day close");
    row.path = "/StoreDayCloses";
    row.method = "POST";
    row.lostTold = localized(QStringLiteral("DayCloseOutcomeUnknown"));
    row.alsoShown = {QStringLiteral("Are you sure you want to continue?")};
    // A new close of the register, from the day closes' Add, its counters read.
    row.open = [](Cell& cell) {
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        QVERIFY(list);
        cell.app.mainNavigation()->pushViewController(list, false);
        settle();
        BarButtonItem* add = list->navigationItem()->rightBarButtonItem();
        QVERIFY(add);
        add->trigger();
        settle();
        auto* close = qobject_cast<FiscalDayClosesDetailViewController*>(cell.app.mainNavigation()->topViewController());
        QVERIFY(close);
        QTRY_VERIFY_WITH_TIMEOUT(close->countersRead() && close->save && close->save->isEnabled(), 10000);
        cell.screen = close;
        cell.closesBefore = cell.store.office->savedDayCloses().size();
        cell.zReportsBefore = zReportsPrinted(cell);
        cell.keptBefore = QStringLiteral("0 closes");
        cell.keptFirst = QStringLiteral("1 closes");
        cell.keptLast = cell.keptFirst;
    };
    // Save, and Yes to the question (Save does nothing while a save is out).
    row.tap = [](Cell& cell) {
        FiscalDayClosesDetailViewController* close = closeScreen(cell);
        QVERIFY(close && close->save);
        close->save->trigger();
        if (alerts().openAlert())
            QVERIFY(alerts().tap(QStringLiteral("Yes")));
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        FiscalDayClosesDetailViewController* close = closeScreen(cell);
        QVERIFY(close && close->save && close->save->isEnabled());
        close->save->trigger();
        QVERIFY(alerts().tap(QStringLiteral("Yes")));
        settle();
    };
    row.leave = leaveScreen;
    row.finished = [](Cell& cell) {
        FiscalDayClosesDetailViewController* close = closeScreen(cell);
        return close && close->fiscalDayCloseId.has_value();
    };
    row.kept = [](Cell& cell) {
        return QStringLiteral("%1 closes").arg(cell.store.office->savedDayCloses().size() - cell.closesBefore);
    };
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("DayCloseNotSaved")); };
    // The Z report of a close kept is printed once; none for a close not kept.
    row.check = [](Cell& cell) {
        const bool kept = cell.store.office->savedDayCloses().size() > cell.closesBefore;
        QTRY_COMPARE_WITH_TIMEOUT(zReportsPrinted(cell) - cell.zReportsBefore, qsizetype(kept ? 1 : 0), 10000);
        if (FiscalDayClosesDetailViewController* close = closeScreen(cell); close && kept) {
            const QJsonObject last = cell.store.office->savedDayCloses().last().toObject();
            QCOMPARE(QUuid::fromString(last.value(QLatin1String("StoreDayCloseId")).toString()), *close->fiscalDayCloseId);
        }
    };
    return row;
}

ElectronicInvoiceViewController* invoiceScreen(const Cell& cell)
{
    return qobject_cast<ElectronicInvoiceViewController*>(cell.screen.data());
}

ElectronicInvoiceViewController* openInvoices(Cell& cell)
{
    auto* screen = Storyboard::instantiate<ElectronicInvoiceViewController>(QStringLiteral("Main"),
                                                                            QStringLiteral("electronicInvoiceViewController"));
    cell.app.mainNavigation()->pushViewController(screen, false);
    settle();
    cell.screen = screen;
    return screen;
}

// The invoices the store has handed over for sending: "2 handed over".
QString keptHandOvers(const Cell& cell)
{
    int sent = 0;
    for (const QJsonValue& invoice : cell.store.office->keptInvoices())
        sent += invoice.toObject().value(QLatin1String("Sent")).toBool() ? 1 : 0;
    return QStringLiteral("%1 handed over").arg(sent - cell.handedOverBefore);
}

// A receipt of the store's past with a customer (one for each column) invoiced, as the invoice
// screen asks for it.
void invoiceAReceipt(Cell& cell)
{
    QList<QJsonObject> withCustomer;
    for (const QJsonValue& value : cell.store.office->data().pastReceipts()) {
        if (!value.toObject().value(QLatin1String("ContactId")).toString().isEmpty())
            withCustomer << value.toObject();
    }
    QVERIFY(withCustomer.size() > int(cell.column));
    const QJsonObject receipt = withCustomer.at(int(cell.column));
    auto request = InvoiceRequest::init();
    request->storeId = 1;
    request->cashRegister = 1;
    request->receiptId = QUuid::fromString(receipt.value(QLatin1String("ReceiptId")).toString());
    request->contactId = QUuid::fromString(receipt.value(QLatin1String("ContactId")).toString());
    bool invoiced = false;
    StateController::shared().getInvoice(request, [&invoiced](std::shared_ptr<InvoiceResult> result) { invoiced = result != nullptr; });
    QTRY_VERIFY(invoiced);
}

WriteRow invoiceHandOverRow()
{
    WriteRow row;
    row.name = QStringLiteral("electronic invoices hand-over");
    row.path = "/ElectronicInvoice/Load";
    row.isWrite = [](const FakeHttpServer::Request& request) {
        return QJsonDocument::fromJson(request.body).object().value(QLatin1String("Action")).toString() == QLatin1String("E");
    };
    row.lostTold = QStringLiteral("No network connection!");
    row.alsoShown = {localized(QStringLiteral("InvoiceSent"))};
    // A hand-over is filed under no day and never looked up (sent again, it hands over only
    // what is left): the lost-answer column is its case. Its period ends at the clock's now, so
    // the column's clock, put back to yesterday, would leave out the invoice made for the cell.
    row.skipped = {Column::LostAcrossMidnight};
    // One invoice more to hand over, the firm as its sender, on the electronic invoices' screen.
    row.open = [](Cell& cell) {
        invoiceAReceipt(cell);
        auto sender = std::make_shared<EIAddSenderRequest>();
        sender->name = QStringLiteral("Ottica");
        sender->fiscalCode = QStringLiteral("01234567890");
        sender->email = QStringLiteral("pec@ottica.it");
        sender->telephone = QStringLiteral("06 123");
        sender->senderType = QStringLiteral("D");
        bool saved = false;
        StateController::shared().addElectronicInvoiceSender(sender, [&saved](const WriteOutcome& outcome) { saved = outcome.isDone(); });
        QTRY_VERIFY(saved);
        ElectronicInvoiceViewController* screen = openInvoices(cell);
        QTRY_VERIFY(screen->btSendElectronicInvoice->isEnabled());
        // Handed over before this cell: counted apart.
        cell.handedOverBefore = keptHandOvers(cell).section(QLatin1Char(' '), 0, 0).toInt();
        cell.keptBefore = QStringLiteral("0 handed over");
        cell.keptFirst = QStringLiteral("1 handed over");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(invoiceScreen(cell));
        invoiceScreen(cell)->btSendElectronicInvoice->click();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(invoiceScreen(cell));
        invoiceScreen(cell)->btSendElectronicInvoice->click();
        settle();
    };
    row.leave = leaveScreen;
    row.finished = [](Cell&) {
        const auto& shown = alerts().alerts();
        return std::any_of(shown.cbegin(), shown.cend(),
                           [](const auto& alert) { return alert.message == localized(QStringLiteral("InvoiceSent")); });
    };
    row.kept = keptHandOvers;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("InvoicesNotHandedOver")); };
    return row;
}

// Who sends the invoices, as the store keeps it: "sender S double tap".
QString keptSender(const Cell& cell)
{
    return QStringLiteral("sender ") + cell.store.office->keptInvoiceSender().value(QLatin1String("Name")).toString();
}

void typeSender(Cell& cell, const QString& name)
{
    ElectronicInvoiceViewController* screen = invoiceScreen(cell);
    QVERIFY(screen);
    screen->tfName->setText(name);
}

WriteRow invoiceSenderRow()
{
    WriteRow row;
    row.name = QStringLiteral("electronic invoices sender");
    row.path = "/ElectronicInvoice/AddSender";
    row.lostTold = QStringLiteral("No network connection!");
    row.alsoShown = {localized(QStringLiteral("SenderSaved"))};
    // An intermediary typed in the sender's panel.
    row.open = [](Cell& cell) {
        ElectronicInvoiceViewController* screen = openInvoices(cell);
        screen->swShowAdvancedSettings->setOn(true);
        screen->swShowAdvancedSettings_ValueChanged();
        screen->scSenderSettings->setSelectedSegmentIndex(1);
        screen->scSenderSettings_ValueChanged();
        const QString name = QStringLiteral("S ") + columnName(cell.column);
        typeSender(cell, name);
        screen->tfFiscalCode->setText(QStringLiteral("RSSMRA70A01H501U"));
        screen->tfEmail->setText(QStringLiteral("pec@studio.it"));
        screen->tfTel->setText(QStringLiteral("06 1234567"));
        cell.keptBefore = keptSender(cell);
        cell.keptFirst = QStringLiteral("sender ") + name;
        cell.keptLast = QStringLiteral("sender ") + name + QStringLiteral(" changed");
    };
    row.tap = [](Cell& cell) {
        QVERIFY(invoiceScreen(cell));
        invoiceScreen(cell)->saveSenderSettings->click();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(invoiceScreen(cell));
        invoiceScreen(cell)->saveSenderSettings->click();
        settle();
    };
    row.change = [](Cell& cell) { typeSender(cell, invoiceScreen(cell)->tfName->text() + QStringLiteral(" changed")); };
    row.leave = leaveScreen;
    // Saved: the panel closes.
    row.finished = [](Cell& cell) { return invoiceScreen(cell) && !invoiceScreen(cell)->swShowAdvancedSettings->isOn(); };
    row.kept = keptSender;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("SenderNotSaved")); };
    return row;
}

// ---- Loyalty, customers' companions, and the writes with nothing to look up -----------------
//
// The loyalty enrolment, card and welcome voucher; the prospect, prescriber, optician and
// customer document; the customer's and the appointment's changes; and the mails, SMS,
// consent signature and registration, which the back office keeps nothing of to look up: after
// a lost answer they go again only when the user says so (`question`), so their lost-answer
// cells end with the user declining it, and the store asked once.

// A path's ending as a pattern: "*" stands for any run, slashes included.
QRegularExpression pathPattern(const QByteArray& ending)
{
    QStringList parts;
    for (const QString& part : QString::fromLatin1(ending).split(QLatin1Char('*')))
        parts << QRegularExpression::escape(part);
    return QRegularExpression(QStringLiteral("^.*") + parts.join(QStringLiteral(".*")) + QLatin1Char('$'));
}

// The requests whose path ends as the pattern, of its method when given.
int requestsMatching(const Cell& cell, const QByteArray& pattern, const QByteArray& method = {})
{
    const QRegularExpression anchored = pathPattern(pattern);
    const auto requests = cell.store.server.requests();
    return int(std::count_if(requests.cbegin(), requests.cend(), [&](const auto& request) {
        return (method.isEmpty() || request.method == method) && anchored.match(QString::fromUtf8(request.path)).hasMatch();
    }));
}

// The k-th seeded customer with or without a loyalty card, as the screens hold a customer. With
// a card, from the end (so as not to meet the other rows'); without one, a customer of the middle
// whose card the store forgets (every seeded customer has one).
std::shared_ptr<Contact> seededCustomerWith(const Cell& cell, bool card, int k)
{
    if (!card) {
        constexpr int firstWithout = 29;
        QJsonObject customer = cell.store.office->data().customers().at(firstWithout - k).toObject();
        customer.remove(QStringLiteral("FidelityCards"));
        customer.remove(QStringLiteral("FidelityCustomerId"));
        cell.store.office->data().putCustomer(customer);
        return decodeRecord<Contact>(customer);
    }
    const QJsonArray customers = cell.store.office->data().customers();
    for (qsizetype i = customers.size() - 1; i >= 0; --i) {
        const QJsonObject customer = customers.at(i).toObject();
        const bool hasCard = !customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString().isEmpty();
        if (hasCard != card || customer.value(QLatin1String("IsLegalPerson")).toBool())
            continue;
        if (k-- > 0)
            continue;
        auto contact = decodeRecord<Contact>(customer);
        return contact;
    }
    return nullptr;
}

// Closes the open alert with the action of that title, after checking its text holds `text`.
void answerAlert(const QString& text, const QString& action)
{
    QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
    const auto shown = alerts().last();
    QVERIFY2(shown.message.contains(text) || shown.title.contains(text), qPrintable(shown.title + ": " + shown.message));
    QVERIFY(alerts().tap(action));
    settle();
}

// A row's question was asked and declined, and nothing is open: the write is over.
bool askedAndDeclined(const QString& question)
{
    const auto& shown = alerts().alerts();
    return !alerts().openAlert()
        && std::any_of(shown.cbegin(), shown.cend(), [&question](const auto& alert) { return alert.message == question; });
}

// ---- Enrolment -----------------------------------------------------------------------------

// Takes the card the enrolment screen hands back.
class EnrolmentReceiver : public QObject, public FidelityRegistrationViewControllerDelegate
{
public:
    QList<std::shared_ptr<FidelityCard>> cards;
    void fidelityCardRegistered(std::shared_ptr<FidelityCard> card) override { cards << card; }
};

EnrolmentReceiver& enrolmentReceiver()
{
    static EnrolmentReceiver receiver;
    return receiver;
}

FidelityRegistrationViewController* enrolmentScreen(const Cell& cell)
{
    return qobject_cast<FidelityRegistrationViewController*>(cell.screen.data());
}

// The enrolments the store made for the cell's customer: "1 enrolled".
QString keptEnrolments(const Cell& cell)
{
    int count = 0;
    for (const QJsonValue& value : cell.store.office->enrolments())
        count += value.toObject().value(QLatin1String("LastName")).toString() == cell.contact->LastName ? 1 : 0;
    return QStringLiteral("%1 enrolled").arg(count);
}

WriteRow enrolmentRow()
{
    WriteRow row;
    row.name = QStringLiteral("loyalty enrolment");
    row.path = "/Fidelity/RequestVirtualFidelity";
    row.lostTold = localized(QStringLiteral("EnrolmentOutcomeUnknown"));
    row.question = localized(QStringLiteral("EnrolAgainQuestion"));
    row.refusedAfter = true;
    // A virtual card for a customer without one, on the enrolment screen.
    row.open = [](Cell& cell) {
        cell.contact = seededCustomerWith(cell, false, int(cell.column));
        QVERIFY(cell.contact);
        enrolmentReceiver().cards.clear();
        ViewController* screen = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("fidelityRegistrationViewController"));
        QVERIFY(screen);
        screen->setProperty("contact", QVariant::fromValue(cell.contact));
        screen->setProperty("fidelityRegistrationViewControllerDelegate", QVariant::fromValue<QObject*>(&enrolmentReceiver()));
        cell.app.mainNavigation()->pushViewController(screen, false);
        settle();
        auto* enrolment = qobject_cast<FidelityRegistrationViewController*>(screen);
        QTRY_VERIFY(enrolment->fidelityCard->fidelityCardType);
        enrolment->scCardType->setCurrentIndex(1);
        cell.screen = enrolment;
        cell.keptBefore = keptEnrolments(cell);
        QCOMPARE(cell.keptBefore, QStringLiteral("0 enrolled"));
        cell.keptFirst = QStringLiteral("1 enrolled");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(enrolmentScreen(cell));
        enrolmentScreen(cell)->saveButton()->trigger();
    };
    // Once sent, Save looks for the customer's card, finds none and asks whether to enrol
    // again: after a refusal the staff say yes; after a lost answer, or a refusal of what was
    // carried out, no.
    row.retry = [](Cell& cell) {
        const bool refused = cell.column == Column::RefusedByStatus || cell.column == Column::RefusedByCode;
        closeAlert();
        QVERIFY(enrolmentScreen(cell));
        enrolmentScreen(cell)->saveButton()->trigger();
        answerAlert(localized(QStringLiteral("EnrolAgainQuestion")),
                    localized(refused ? QStringLiteral("EnrolAgain") : QStringLiteral("Cancel")));
        settle();
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(loyaltywrites::enrolmentKey(cell.contact->ContactId)), 15000);
        leaveScreen(cell);
    };
    row.finished = [](Cell&) {
        return enrolmentReceiver().cards.size() == 1 || askedAndDeclined(localized(QStringLiteral("EnrolAgainQuestion")));
    };
    row.kept = keptEnrolments;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("EnrolmentNotDoneNotice")); };
    // The card handed back is the one enrolled, when one was.
    row.check = [](Cell& cell) {
        if (enrolmentReceiver().cards.isEmpty())
            return;
        const QJsonArray enrolments = cell.store.office->enrolments();
        QCOMPARE(enrolmentReceiver().cards.first()->cardBarcode, enrolments.last().toObject().value(QLatin1String("Barcode")).toString());
    };
    return row;
}

// ---- Welcome voucher ------------------------------------------------------------------------

// The store's setup names its welcome-voucher generator, for the app and for the store.
void offerWelcomeVouchers(Cell& cell)
{
    cell.store.office->data().setSetupValue(QStringLiteral("WelcomeVoucherGeneratorId"), QStringLiteral("1"));
    if (const auto setup = SettingsController::shared().storeSetupSettings())
        setup->welcomeVoucherGeneratorId = QStringLiteral("1");
}

// The welcome vouchers the store gave the cell's customer: "1 vouchers".
QString keptWelcomeVouchers(const Cell& cell)
{
    int count = 0;
    for (const QJsonValue& value : cell.store.office->welcomeVouchers()) {
        count += QUuid::fromString(value.toObject().value(QLatin1String("ContactId")).toString()) == QUuid::fromString(cell.contact->ContactId)
                   ? 1
                   : 0;
    }
    return QStringLiteral("%1 vouchers").arg(count);
}

FidelityCardController* loyaltyPanel(const Cell& cell)
{
    return qobject_cast<FidelityCardController*>(cell.screen.data());
}

int welcomeEntry(const FidelityCardController* panel)
{
    for (int i = 0; panel && i < panel->vouchers.size(); ++i) {
        if (panel->vouchers.at(i)->voucherCode == FidelityCardController::kWelcomeVoucherCode)
            return i;
    }
    return -1;
}

void tapWelcomeEntry(Cell& cell)
{
    FidelityCardController* panel = loyaltyPanel(cell);
    QVERIFY(panel);
    QTRY_VERIFY(welcomeEntry(panel) >= 0);
    panel->rowSelected(panel->tvVouchers, welcomeEntry(panel));
}

WriteRow welcomeVoucherPanelRow()
{
    WriteRow row;
    row.name = QStringLiteral("welcome voucher, the cart's loyalty panel");
    row.path = "/Contacts/TryGenerateWelcomeVoucherForContact";
    row.lostTold = localized(QStringLiteral("WelcomeVoucherMayHaveBeenGenerated"));
    row.refusedAfter = true;
    // A customer with a card, registered today, on the cart's loyalty panel.
    row.open = [](Cell& cell) {
        offerWelcomeVouchers(cell);
        cell.contact = seededCustomerWith(cell, true, int(cell.column));
        QVERIFY(cell.contact && cell.contact->FidelityCard);
        cell.contact->CreateTime = Clock::now();
        StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
        ViewController* screen = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("fidelityCardController"));
        QVERIFY(screen);
        screen->setProperty("fidelityCard", QVariant::fromValue(cell.contact->FidelityCard));
        screen->setProperty("contact", QVariant::fromValue(cell.contact));
        cell.app.mainNavigation()->pushViewController(screen, false);
        settle();
        cell.screen = screen;
        QTRY_VERIFY(welcomeEntry(loyaltyPanel(cell)) >= 0);
        cell.keptBefore = QStringLiteral("0 vouchers");
        cell.keptFirst = QStringLiteral("1 vouchers");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = tapWelcomeEntry;
    // After a lost answer the panel has read the vouchers again: the alert is closed. After a
    // refusal, the entry is tapped again (a refusal after it was carried out finds it).
    row.retry = [](Cell& cell) {
        const bool lost = cell.column == Column::LostAnswer || cell.column == Column::LostAcrossMidnight;
        closeAlert();
        if (!lost)
            tapWelcomeEntry(cell);
        settle();
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(loyaltywrites::welcomeVoucherKey(cell.contact->ContactId)), 15000);
        leaveScreen(cell);
    };
    // The voucher shows among the customer's.
    row.finished = [](Cell& cell) {
        const FidelityCardController* panel = loyaltyPanel(cell);
        return panel && !alerts().openAlert()
            && std::any_of(panel->vouchers.cbegin(), panel->vouchers.cend(), [](const auto& voucher) {
                   return voucher->voucherCode.value_or(QString()).startsWith(QLatin1String("SCONTO"));
               });
    };
    row.kept = keptWelcomeVouchers;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("WelcomeVoucherNotGeneratedNotice")); };
    return row;
}

// The names typed for a new person of the cell, and her consent; the store's country.
void typeNewPerson(Cell& cell, EditViewController* editor)
{
    QTest::keyClicks(editor->firstName, QStringLiteral("Wanda"));
    QTest::keyClicks(editor->lastName, QStringLiteral("V ") + columnName(cell.column));
    editor->email->setText(QStringLiteral("v%1@mail.example").arg(int(cell.column)));
    editor->mobile->setText(QStringLiteral("+39 333 55500%1").arg(int(cell.column)));
    editor->country->setText(QStringLiteral("Italia"));
    editor->authSensitiveData->setOn(true);
    QVERIFY(editor->hasUnsavedChanges());
}

WriteRow welcomeVoucherEditorRow()
{
    WriteRow row;
    row.name = QStringLiteral("welcome voucher, the new customer's editor");
    row.path = "/Contacts/TryGenerateWelcomeVoucherForContact";
    row.lostTold = localized(QStringLiteral("WelcomeVoucherMayHaveBeenGenerated"));
    row.refusedAfter = true;
    // A new person in the editor; Save makes her, then asks for her welcome voucher.
    row.open = [](Cell& cell) {
        offerWelcomeVouchers(cell);
        cell.contact = std::make_shared<Contact>();
        auto* editor = Storyboard::instantiate<EditViewController>(QStringLiteral("Main"), QStringLiteral("editViewController"));
        QVERIFY(editor);
        editor->setProperty("contact", QVariant::fromValue(cell.contact));
        editor->setProperty("isNew", true);
        cell.app.mainNavigation()->pushViewController(editor, false);
        settle();
        typeNewPerson(cell, editor);
        cell.screen = editor;
        cell.keptBefore = QStringLiteral("0 vouchers");
        cell.keptFirst = QStringLiteral("1 vouchers");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) { QVERIFY(tapBarItem(*cell.app.window(), QStringLiteral("save"))); };
    // The step's own Retry: after a lost answer it finds the voucher among hers.
    row.retry = [](Cell&) { closeAlert(localized(QStringLiteral("Retry"))); };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(loyaltywrites::welcomeVoucherKey(cell.contact->ContactId)), 15000);
        leaveScreen(cell);
    };
    row.finished = screenLeft;
    row.kept = keptWelcomeVouchers;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("WelcomeVoucherNotGeneratedNotice")); };
    // One customer made, whatever the fault.
    row.check = [](Cell& cell) {
        int customers = 0;
        for (const QJsonValue& value : cell.store.office->data().customers())
            customers += value.toObject().value(QLatin1String("LastName")).toString() == cell.contact->LastName ? 1 : 0;
        QCOMPARE(customers, 1);
    };
    return row;
}

// ---- Mails: nothing to look up ---------------------------------------------------------------

// The mails the store sent to the cell's address since the cell began, each as its kind and
// its attachments' names.
QStringList mailsSent(const Cell& cell)
{
    QStringList mails;
    const QJsonArray sent = cell.store.office->sentEmails();
    for (qsizetype i = cell.mailsBefore; i < sent.size(); ++i) {
        const QJsonObject mail = sent.at(i).toObject();
        if (mail.value(QLatin1String("Email")).toString() != cell.address)
            continue;
        QStringList parts{mail.value(QLatin1String("ReportType")).toString()};
        for (const QJsonValue& attachment : mail.value(QLatin1String("Attachments")).toArray())
            parts << attachment.toObject().value(QLatin1String("Name")).toString();
        mails << parts.join(QLatin1Char(' '));
    }
    return mails;
}

// What the store mailed to the cell's address since the cell began: "1 mailed: EMAIL_DOC Ricetta.pdf".
QString keptMails(const Cell& cell)
{
    const QStringList mails = mailsSent(cell);
    return QStringLiteral("%1 mailed").arg(mails.size()) + (mails.isEmpty() ? QString() : QStringLiteral(": ") + mails.join(QStringLiteral(" | ")));
}

// The cell's mail goes to `address`, as `expected` (its kind and attachments), once.
void expectMail(Cell& cell, const QString& address, const QString& expected)
{
    cell.address = address;
    cell.mailsBefore = cell.store.office->sentEmails().size();
    cell.keptBefore = QStringLiteral("0 mailed");
    cell.keptFirst = QStringLiteral("1 mailed: ") + expected;
    cell.keptLast = cell.keptFirst;
}

bool lostColumn(const Cell& cell)
{
    return cell.column == Column::LostAnswer || cell.column == Column::LostAcrossMidnight;
}

// A refusal: Retry. A lost answer: its alert declined.
void retryOrDecline(Cell& cell)
{
    closeAlert(localized(lostColumn(cell) ? QStringLiteral("Cancel") : QStringLiteral("Retry")));
}

// The screen left once the write has reached the store (its answer held back).
std::function<void(Cell&)> leaveOnceSent(const char* pattern, const char* method = "")
{
    return [pattern, method](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(requestsMatching(cell, pattern, method) > 0, 15000);
        leaveScreen(cell);
    };
}

// A mail the store sends, to `path`: nothing to look it up by, so after a lost answer it goes
// again only by the staff's word; a refusal after it went is not sent again. Done: sent once,
// as expected, nothing left open.
WriteRow mailRow(const QString& name, const QByteArray& path = "/Email")
{
    WriteRow row;
    row.name = name;
    row.path = path;
    row.lostTold = localized(QStringLiteral("EmailMayHaveBeenSent"));
    row.nothingToLookUp = true;
    row.alsoShown = {localized(QStringLiteral("The email was sent successfully!"))};
    row.refusedAfter = true;
    row.finished = [](Cell& cell) { return !alerts().openAlert() && keptMails(cell) == cell.keptFirst; };
    row.kept = keptMails;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("EmailNotSentNotice")); };
    return row;
}

// ---- Prospect, prescriber, optician ----------------------------------------------------------

ProspectViewController* prospectScreen(const Cell& cell)
{
    return qobject_cast<ProspectViewController*>(cell.screen.data());
}

QString prospectAddress(const Cell& cell)
{
    return cell.address.isEmpty() ? QStringLiteral("p%1@mail.example").arg(int(cell.column)) : cell.address;
}

// The prospects of the cell's address: "1 kept".
QString keptProspect(const Cell& cell)
{
    int prospects = 0;
    for (const QJsonValue& value : cell.store.office->prospects())
        prospects += value.toObject().value(QLatin1String("Email")).toString() == prospectAddress(cell) ? 1 : 0;
    return QStringLiteral("%1 kept").arg(prospects);
}

ProspectViewController* openProspect(Cell& cell)
{
    auto* screen = Storyboard::instantiate<ProspectViewController>(QStringLiteral("Main"), QStringLiteral("prospectViewController"));
    cell.app.mainNavigation()->pushViewController(screen, false);
    settle();
    screen->tfFirstName->setText(QStringLiteral("Paola"));
    screen->tfLastName->setText(QStringLiteral("P ") + columnName(cell.column));
    screen->tfEmail->setText(prospectAddress(cell));
    screen->swAuthSensitiveData->setOn(true);
    cell.screen = screen;
    return screen;
}

WriteRow prospectRow()
{
    WriteRow row;
    row.name = QStringLiteral("prospect");
    row.path = "/Prospects";
    row.method = "POST";
    row.skipped = {Column::RefusedByCode};
    row.lostTold = localized(QStringLiteral("ProspectAnswerLost"));
    row.alsoShown = {localized(QStringLiteral("The email was sent successfully!"))};
    row.refusedAfter = true;
    // A prospect typed in; Save posts it, then the store mails her.
    row.open = [](Cell& cell) {
        cell.address = prospectAddress(cell);
        cell.mailsBefore = cell.store.office->sentEmails().size();
        openProspect(cell);
        cell.keptBefore = QStringLiteral("0 kept");
        cell.keptFirst = QStringLiteral("1 kept");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(prospectScreen(cell));
        prospectScreen(cell)->addNewProspect();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(prospectScreen(cell));
        prospectScreen(cell)->addNewProspect();
        settle();
    };
    // Saved: the form is emptied for the next one, and her mail has gone.
    row.finished = [](Cell& cell) {
        return prospectScreen(cell) && prospectScreen(cell)->tfEmail->text().isEmpty()
            && mailsSent(cell).size() == 1;
    };
    row.leave = leaveScreen;
    row.kept = keptProspect;
    row.failureNotice = [](Cell& cell) {
        return localized(QStringLiteral("ProspectNotSavedNotice")).arg(QStringLiteral("Paola P ") + columnName(cell.column));
    };
    // A prospect kept is mailed once; found after a lost answer or a refusal that was carried
    // out, it is not posted again.
    row.check = [](Cell& cell) {
        QCOMPARE(QStringLiteral("%1 kept").arg(mailsSent(cell).size()), keptProspect(cell));
        if (lostColumn(cell) || cell.column == Column::RefusedAfter || cell.column == Column::DoubleTap)
            QCOMPARE(requestsMatching(cell, "/Prospects", "POST"), 1);
    };
    return row;
}

WriteRow prospectMailRow()
{
    WriteRow row = mailRow(QStringLiteral("prospect's mail"));
    // A prospect of its own, apart from the prospect row's.
    row.open = [](Cell& cell) {
        expectMail(cell, QStringLiteral("pm%1@mail.example").arg(int(cell.column)), QStringLiteral("EMAIL_PRS"));
        openProspect(cell);
    };
    row.tap = [](Cell& cell) {
        QVERIFY(prospectScreen(cell));
        prospectScreen(cell)->addNewProspect();
    };
    // A refusal's Retry sends it again; a lost answer's alert asks, and the user declines: the
    // form is empty, nothing else sends it.
    row.retry = retryOrDecline;
    // The back button once the mail is out.
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(keptProspect(cell) == QLatin1String("1 kept") && requestsMatching(cell, "/Email") == 1, 15000);
        leaveScreen(cell);
    };
    return row;
}

// The prescription editor of a new glasses prescription of a seeded customer, its performer of
// the type `typeKey` ("Oculist", "Optician").
ClinicalStatusDetailViewController* openPerformerEditor(Cell& cell, const char* typeKey)
{
    const std::shared_ptr<Contact> customer = seededCustomer(cell);
    auto status = std::make_shared<ClinicalStatus>();
    status->ContactId = customer->ContactId;
    status->Contact = customer;
    status->PrescriptionType = QStringLiteral("GL");
    auto* editor = Storyboard::instantiate<ClinicalStatusDetailViewController>(QStringLiteral("Main"), QStringLiteral("clinicalStatus"));
    if (!editor)
        return nullptr;
    editor->isNew = true;
    editor->originalClinicalStatus = status;
    editor->copyClinicalStatus = status;
    editor->contact = customer;
    cell.app.mainNavigation()->pushViewController(editor, false);
    settle();
    editor->tfPerformedByType->setText(localized(QLatin1String(typeKey)));
    cell.screen = editor;
    return editor;
}

ClinicalStatusDetailViewController* performerEditor(const Cell& cell)
{
    return qobject_cast<ClinicalStatusDetailViewController*>(cell.screen.data());
}

// The name typed in the people picker, as its "add" row gives it.
void typePerformer(Cell& cell, const QString& name)
{
    ClinicalStatusDetailViewController* editor = performerEditor(cell);
    QVERIFY(editor);
    editor->performerChosen(nullptr, nullptr, name);
}

QString prescriberName(const Cell& cell)
{
    return QStringLiteral("Dott. W ") + columnName(cell.column);
}

// The prescribers of the cell's name the store keeps: "1 kept".
QString keptPrescribers(const Cell& cell)
{
    int count = 0;
    for (const QJsonValue& value : cell.store.office->keptPrescribers())
        count += value.toObject().value(QLatin1String("Name")).toString() == prescriberName(cell) ? 1 : 0;
    return QStringLiteral("%1 kept").arg(count);
}

WriteRow prescriberRow()
{
    WriteRow row;
    row.name = QStringLiteral("prescriber");
    row.path = "/Prescribers";
    row.method = "POST";
    row.skipped = {Column::RefusedByCode};
    row.lostTold = localized(QStringLiteral("PrescriberAnswerLost"));
    row.refusedAfter = true;
    row.open = [](Cell& cell) {
        QVERIFY(openPerformerEditor(cell, "Oculist"));
        cell.keptBefore = QStringLiteral("0 kept");
        cell.keptFirst = QStringLiteral("1 kept");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) { typePerformer(cell, prescriberName(cell)); };
    // The same name chosen again: the same prescriber, looked up first.
    row.retry = [](Cell& cell) {
        closeAlert();
        typePerformer(cell, prescriberName(cell));
        settle();
    };
    row.leave = leaveScreen;
    // Chosen: the prescription names it.
    row.finished = [](Cell& cell) {
        const ClinicalStatusDetailViewController* editor = performerEditor(cell);
        return editor && editor->copyClinicalStatus->PrescriberId.has_value() && editor->tfPerformedByName->text() == prescriberName(cell);
    };
    row.kept = keptPrescribers;
    row.failureNotice = [](Cell& cell) { return localized(QStringLiteral("PrescriberNotAddedNotice")).arg(prescriberName(cell)); };
    // The prescriber chosen is the one kept, under the id it was sent with every time.
    row.check = [](Cell& cell) {
        const ClinicalStatusDetailViewController* editor = performerEditor(cell);
        if (!editor || !editor->copyClinicalStatus->PrescriberId)
            return;
        QStringList ids;
        for (const QJsonValue& value : cell.store.office->keptPrescribers()) {
            if (value.toObject().value(QLatin1String("Name")).toString() == prescriberName(cell))
                ids << value.toObject().value(QLatin1String("PrescriberId")).toString();
        }
        QCOMPARE(ids.size(), 1);
        QCOMPARE(QUuid::fromString(ids.first()), *editor->copyClinicalStatus->PrescriberId);
    };
    return row;
}

QString opticianName(const Cell& cell)
{
    return QStringLiteral("Ottica W ") + columnName(cell.column);
}

// The users of the cell's name the store added: "1 kept".
QString keptOpticians(const Cell& cell)
{
    int count = 0;
    for (const QJsonValue& value : cell.store.office->addedUsers())
        count += value.toObject().value(QLatin1String("UserName")).toString() == opticianName(cell) ? 1 : 0;
    return QStringLiteral("%1 kept").arg(count);
}

WriteRow opticianRow()
{
    WriteRow row;
    row.name = QStringLiteral("optician");
    row.path = "/Users/AddUserAndUserRole";
    row.lostTold = localized(QStringLiteral("UserAnswerLost"));
    row.refusedAfter = true;
    row.open = [](Cell& cell) {
        QVERIFY(openPerformerEditor(cell, "Optician"));
        cell.keptBefore = QStringLiteral("0 kept");
        cell.keptFirst = QStringLiteral("1 kept");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) { typePerformer(cell, opticianName(cell)); };
    // The same name chosen again: looked up by it and picked.
    row.retry = [](Cell& cell) {
        closeAlert();
        typePerformer(cell, opticianName(cell));
        settle();
    };
    row.leave = leaveScreen;
    row.finished = [](Cell& cell) {
        const ClinicalStatusDetailViewController* editor = performerEditor(cell);
        return editor && editor->copyClinicalStatus->OpticianId.has_value() && editor->tfPerformedByName->text() == opticianName(cell);
    };
    row.kept = keptOpticians;
    row.failureNotice = [](Cell& cell) { return localized(QStringLiteral("UserNotAddedNotice")).arg(opticianName(cell)); };
    // The optician picked is the user the store added.
    row.check = [](Cell& cell) {
        const ClinicalStatusDetailViewController* editor = performerEditor(cell);
        if (!editor || !editor->copyClinicalStatus->OpticianId)
            return;
        for (const QJsonValue& value : cell.store.office->addedUsers()) {
            if (value.toObject().value(QLatin1String("UserName")).toString() == opticianName(cell))
                QCOMPARE(QUuid::fromString(value.toObject().value(QLatin1String("UserId")).toString()), *editor->copyClinicalStatus->OpticianId);
        }
    };
    return row;
}

// ---- A customer's document ----------------------------------------------------------------

AddDocumentViewController* documentScreen(const Cell& cell)
{
    return qobject_cast<AddDocumentViewController*>(cell.screen.data());
}

QString documentName(const Cell& cell)
{
    return QStringLiteral("tessera %1.jpg").arg(int(cell.column));
}

// The customer's documents of the cell's name the store keeps: "1 kept".
QString keptDocuments(const Cell& cell)
{
    int count = 0;
    bool read = false;
    StateController::shared().loadContactDocuments(cell.contact->ContactId,
                                                   [&cell, &count, &read](std::optional<QList<std::shared_ptr<Document>>> documents) {
                                                       for (const auto& document : documents.value_or(QList<std::shared_ptr<Document>>()))
                                                           count += document->name == documentName(cell) ? 1 : 0;
                                                       read = true;
                                                   });
    if (!QTest::qWaitFor([&read] { return read; }, 10000))
        return QStringLiteral("not read");
    return QStringLiteral("%1 kept").arg(count);
}

WriteRow attachmentRow()
{
    WriteRow row;
    row.name = QStringLiteral("customer's document");
    row.path = "/Attachment/SaveAttachments";
    row.lostTold = localized(QStringLiteral("AttachmentAnswerLost"));
    row.refusedAfter = true;
    // A photo of a seeded customer's card, named and typed, on the new-document screen.
    row.open = [](Cell& cell) {
        cell.contact = seededCustomer(cell);
        auto* screen = Storyboard::instantiate<AddDocumentViewController>(QStringLiteral("Main"), QStringLiteral("addDocumentViewController"));
        QVERIFY(screen);
        screen->setProperty("contactId", cell.contact->ContactId);
        cell.app.mainNavigation()->pushViewController(screen, false);
        settle();
        QTRY_VERIFY(!screen->documentTypes.isEmpty());
        QImage photo(320, 200, QImage::Format_RGB32);
        photo.fill(QColor(40, 90, 160 + int(cell.column)));
        screen->picture = photo;
        screen->tfDocumentName->setText(documentName(cell));
        screen->documentTypeChosen(screen->documentTypes.first());
        cell.screen = screen;
        cell.keptBefore = keptDocuments(cell);
        QCOMPARE(cell.keptBefore, QStringLiteral("0 kept"));
        cell.keptFirst = QStringLiteral("1 kept");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(documentScreen(cell));
        documentScreen(cell)->saveButton_Click();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(documentScreen(cell));
        documentScreen(cell)->saveButton_Click();
        settle();
    };
    row.leave = leaveScreen;
    row.finished = screenLeft;
    row.kept = keptDocuments;
    row.failureNotice = [](Cell& cell) { return localized(QStringLiteral("AttachmentNotSavedNotice")).arg(documentName(cell)); };
    return row;
}

// ---- Mails, SMS, signature and registration: nothing to look up -----------------------------

DocumentDetailViewController* documentViewer(const Cell& cell)
{
    return qobject_cast<DocumentDetailViewController*>(cell.screen.data());
}

// A one-page PDF, as Base64.
QString onePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Ricetta"));
    }
    return QString::fromLatin1(bytes.toBase64());
}

WriteRow documentMailRow()
{
    WriteRow row = mailRow(QStringLiteral("document mail"));
    row.question = localized(QStringLiteral("EmailSendAgainQuestion"));
    // A customer's PDF, on the document viewer, mailed to her.
    row.open = [](Cell& cell) {
        expectMail(cell, QStringLiteral("m%1@mail.example").arg(int(cell.column)), QStringLiteral("EMAIL_DOC Ricetta.pdf"));
        auto contact = std::make_shared<Contact>();
        contact->FirstName = QStringLiteral("Marta");
        contact->LastName = QStringLiteral("M ") + columnName(cell.column);
        contact->Email = cell.address;
        cell.contact = contact;
        auto* viewer = Storyboard::instantiate<DocumentDetailViewController>(QStringLiteral("Main"),
                                                                            QStringLiteral("documentDetailViewController"));
        QVERIFY(viewer);
        viewer->setProperty("contact", QVariant::fromValue(contact));
        viewer->setProperty("viewTitle", QStringLiteral("Ricetta.pdf"));
        viewer->setProperty("documentId", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        viewer->setProperty("documentTypeId", qint64(4));
        viewer->setProperty("binaryData", onePagePdf());
        cell.app.mainNavigation()->pushViewController(viewer, false);
        settle();
        cell.screen = viewer;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(documentViewer(cell));
        QVERIFY(testing_support::clickButton(documentViewer(cell), QStringLiteral("emailButton")));
    };
    // A refusal: Retry. A lost answer: its alert declined, then Email again asks, declined too.
    row.retry = [](Cell& cell) {
        if (!lostColumn(cell)) {
            closeAlert(localized(QStringLiteral("Retry")));
            return;
        }
        closeAlert(localized(QStringLiteral("Cancel")));
        QVERIFY(testing_support::clickButton(documentViewer(cell), QStringLiteral("emailButton")));
        answerAlert(localized(QStringLiteral("EmailSendAgainQuestion")), localized(QStringLiteral("Cancel")));
    };
    row.leave = leaveOnceSent("/Email");
    return row;
}

InvoiceViewController* invoiceViewer(const Cell& cell)
{
    return qobject_cast<InvoiceViewController*>(cell.screen.data());
}

WriteRow invoiceMailRow()
{
    WriteRow row = mailRow(QStringLiteral("invoice mail"));
    row.question = localized(QStringLiteral("EmailSendAgainQuestion"));
    // The invoice of a past receipt of a customer with an address (one receipt a column), on
    // its screen, mailed to her.
    row.open = [](Cell& cell) {
        const sim::StoreData& data = cell.store.office->data();
        int skip = int(cell.column);
        QString receiptId;
        for (const QJsonValue& value : data.pastReceipts()) {
            const QJsonObject receipt = value.toObject();
            const auto customer = data.customerById(receipt.value(QLatin1String("ContactId")).toString());
            const QString address = customer ? customer->value(QLatin1String("Email")).toString() : QString();
            if (!address.contains(QLatin1Char('@')) || skip-- > 0)
                continue;
            receiptId = receipt.value(QLatin1String("ReceiptId")).toString();
            expectMail(cell, address, QStringLiteral("EMAIL_INV ") + localized(QStringLiteral("Invoice")) + QStringLiteral(".pdf"));
            break;
        }
        QVERIFY(!receiptId.isEmpty());
        auto* invoice = Storyboard::instantiate<InvoiceViewController>(QStringLiteral("Main"), QStringLiteral("InvoiceViewController"));
        QVERIFY(invoice);
        invoice->setProperty("receiptId", receiptId.toUpper());
        invoice->setProperty("isNewInvoice", false);
        cell.app.mainNavigation()->pushViewController(invoice, false);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(invoice->mailButton->isEnabled(), 15000);
        cell.screen = invoice;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(invoiceViewer(cell));
        QTest::mouseClick(invoiceViewer(cell)->mailButton, Qt::LeftButton);
    };
    // A refusal: Retry. A lost answer: its alert declined, then Email again asks, declined too.
    row.retry = [](Cell& cell) {
        if (!lostColumn(cell)) {
            closeAlert(localized(QStringLiteral("Retry")));
            return;
        }
        closeAlert(localized(QStringLiteral("Cancel")));
        QTest::mouseClick(invoiceViewer(cell)->mailButton, Qt::LeftButton);
        answerAlert(localized(QStringLiteral("EmailSendAgainQuestion")), localized(QStringLiteral("Cancel")));
    };
    row.leave = leaveOnceSent("/Email");
    return row;
}

AuthorizationDetailViewController* consentScreen(const Cell& cell)
{
    return qobject_cast<AuthorizationDetailViewController*>(cell.screen.data());
}

// The consent request's signatures the store kept: "1 signed".
QString keptSignatures(const Cell& cell)
{
    int count = 0;
    for (const QJsonValue& value : cell.store.office->signedRequests())
        count += value.toObject().value(QLatin1String("AuthorizationRequestId")).toInteger() == cell.numbersAskedBefore ? 1 : 0;
    return QStringLiteral("%1 signed").arg(count);
}

void signConsent(Cell& cell)
{
    AuthorizationDetailViewController* screen = consentScreen(cell);
    QVERIFY(screen);
    QImage signature(200, 80, QImage::Format_RGB32);
    signature.fill(Qt::white);
    screen->signatureCaptured(signature, QByteArray());
}

WriteRow consentSignatureRow()
{
    WriteRow row;
    row.name = QStringLiteral("consent signature");
    row.path = "/AuthorizationRequests(*";
    row.method = "PATCH";
    row.skipped = {Column::RefusedByCode};
    row.lostTold = localized(QStringLiteral("SignatureMayHaveBeenSaved"));
    row.question = localized(QStringLiteral("SignatureSaveAgainQuestion"));
    row.nothingToLookUp = true;
    row.refusedAfter = true;
    // A seeded customer's consent request waiting at the till, its consents given.
    row.open = [](Cell& cell) {
        const QJsonObject customer = cell.store.office->data().customers().at(30 + int(cell.column)).toObject();
        const QJsonObject waiting = cell.store.office->addConsentRequest(customer);
        auto* list = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("authorizationRequestsViewController"));
        cell.app.mainNavigation()->pushViewController(list, false);
        auto* screen = new AuthorizationDetailViewController;
        screen->authorizationRequest = decodeRecord<AuthorizationRequest>(waiting);
        QVERIFY(screen->authorizationRequest);
        cell.app.mainNavigation()->pushViewController(screen, false);
        settle();
        screen->svAuthSensitiveData.control->setOn(true);
        cell.screen = screen;
        cell.numbersAskedBefore = int(waiting.value(QLatin1String("AuthorizationRequestId")).toInteger());
        cell.keptBefore = QStringLiteral("0 signed");
        cell.keptFirst = QStringLiteral("1 signed");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = signConsent;
    row.retry = [](Cell& cell) {
        closeAlert(lostColumn(cell) ? localized(QStringLiteral("Cancel")) : QString());
        signConsent(cell);
        if (lostColumn(cell))
            answerAlert(localized(QStringLiteral("SignatureSaveAgainQuestion")), localized(QStringLiteral("Cancel")));
        settle();
    };
    row.leave = leaveOnceSent("/AuthorizationRequests(*", "PATCH");
    // Saved: back on the request list; or, after a lost answer, the question declined.
    row.finished = [](Cell& cell) {
        return !cell.screen || cell.app.mainNavigation()->topViewController() != cell.screen
            || askedAndDeclined(localized(QStringLiteral("SignatureSaveAgainQuestion")));
    };
    row.kept = keptSignatures;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("SignatureNotSavedNotice")); };
    return row;
}

HelloViewController* helloScreen(const Cell& cell)
{
    return qobject_cast<HelloViewController*>(cell.screen.data());
}

QString registrationAddress(const Cell& cell)
{
    return QStringLiteral("nuova%1@ottica.example").arg(int(cell.column));
}

// The store's registrations of the cell's address: "1 registered".
QString keptRegistrations(const Cell& cell)
{
    int count = 0;
    for (const QJsonValue& value : cell.store.office->registrations())
        count += value.toObject().value(QLatin1String("Email")).toString() == registrationAddress(cell) ? 1 : 0;
    return QStringLiteral("%1 registered").arg(count);
}

// Next, and Yes to the question of the e-mail address.
void sendRegistration(Cell& cell)
{
    HelloViewController* hello = helloScreen(cell);
    QVERIFY(hello);
    QVERIFY(testing_support::clickButton(hello, QStringLiteral("nextButton")));
    QVERIFY(alerts().tap(localized(QStringLiteral("Yes"))));
}

WriteRow registrationRow()
{
    WriteRow row;
    row.name = QStringLiteral("store registration");
    row.path = "/RegisterNewUser";
    row.lostTold = localized(QStringLiteral("RegistrationMayHaveBeenReceived"));
    row.question = localized(QStringLiteral("RegistrationSendAgainQuestion"));
    row.nothingToLookUp = true;
    row.alsoShown = {localized(QStringLiteral("emailValidation")), QStringLiteral("OK")};
    row.refusedAfter = true;
    // A new store typed on the registration screen.
    row.open = [](Cell& cell) {
        auto* hello = Storyboard::instantiate<HelloViewController>(QStringLiteral("Main"), QStringLiteral("CreateStoreViewController"));
        QVERIFY(hello);
        cell.app.mainNavigation()->topViewController()->present(hello, false);
        settle();
        const QList<std::pair<QLineEdit*, QString>> typed{{hello->companyNametf, QStringLiteral("Ottica W ") + columnName(cell.column)},
                                                          {hello->vatCodetf, QStringLiteral("0123456789%1").arg(int(cell.column))},
                                                          {hello->citytf, QStringLiteral("Como")},
                                                          {hello->emailtf, registrationAddress(cell)},
                                                          {hello->phonetf, QStringLiteral("031 555 010%1").arg(int(cell.column))},
                                                          {hello->tfPassword, QStringLiteral("Nuova2026")}};
        for (const auto& [field, text] : typed)
            QTest::keyClicks(field, text);
        QVERIFY(hello->nextButton->isEnabled());
        cell.screen = hello;
        cell.keptBefore = QStringLiteral("0 registered");
        cell.keptFirst = QStringLiteral("1 registered");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = sendRegistration;
    row.retry = [](Cell& cell) {
        closeAlert(lostColumn(cell) ? localized(QStringLiteral("Cancel")) : QString());
        sendRegistration(cell);
        if (lostColumn(cell))
            answerAlert(localized(QStringLiteral("RegistrationSendAgainQuestion")), localized(QStringLiteral("Cancel")));
        settle();
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(requestsMatching(cell, "/RegisterNewUser") > 0, 15000);
        if (HelloViewController* hello = helloScreen(cell))
            hello->dismiss(false);
        settle();
    };
    // Registered: the screen goes; or, after a lost answer, the question declined.
    row.finished = [](Cell& cell) {
        return !cell.screen || !helloScreen(cell)->presentingViewController()
            || askedAndDeclined(localized(QStringLiteral("RegistrationSendAgainQuestion")));
    };
    row.kept = keptRegistrations;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("RegistrationNotSavedNotice")); };
    // The screen goes with the cell.
    row.check = [](Cell& cell) {
        if (HelloViewController* hello = helloScreen(cell); hello && hello->presentingViewController())
            hello->dismiss(false);
        settle();
    };
    return row;
}

// ---- The customer editor's card step, and a customer's change -------------------------------

// Takes the customers an editor saved: the editor stays where it is.
class SavedCustomers : public QObject, public EditViewControllerDelegate
{
public:
    QList<std::shared_ptr<Contact>> saved;
    void contactSaved(std::shared_ptr<Contact> contact) override { saved << contact; }
};

SavedCustomers& savedCustomers()
{
    static SavedCustomers receiver;
    return receiver;
}

EditViewController* personEditor(const Cell& cell)
{
    return qobject_cast<EditViewController*>(cell.screen.data());
}

// A seeded customer in the person editor as the dashboard opens it, told back when saved.
EditViewController* openPersonEditor(Cell& cell, const std::shared_ptr<Contact>& customer)
{
    auto* editor = Storyboard::instantiate<EditViewController>(QStringLiteral("Main"), QStringLiteral("editViewController"));
    if (!editor)
        return nullptr;
    savedCustomers().saved.clear();
    editor->setProperty("contact", QVariant::fromValue(customer));
    editor->setProperty("isNew", false);
    editor->setProperty("delegate", QVariant::fromValue<QObject*>(&savedCustomers()));
    cell.app.mainNavigation()->pushViewController(editor, false);
    settle();
    if (editor->country->text().isEmpty())
        editor->country->setText(QStringLiteral("Italia"));
    editor->authSensitiveData->setOn(true);
    cell.screen = editor;
    cell.contact = customer;
    return editor;
}

// The card the store keeps on the cell's customer: "card 2901…" or "no card".
QString keptCard(const Cell& cell)
{
    const auto customer = cell.store.office->data().customerById(cell.contact->ContactId);
    const QString barcode = customer ? customer->value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString()
                                     : QString();
    return barcode.isEmpty() ? QStringLiteral("no card") : QStringLiteral("card ") + barcode;
}

QString cardBarcodeOf(const Cell& cell)
{
    return sim::StoreData::ean13(QStringLiteral("29777000000%1").arg(int(cell.column)));
}

WriteRow cardStepRow()
{
    WriteRow row;
    row.name = QStringLiteral("loyalty card stored with the customer");
    row.path = "/FidelityCards";
    row.method = "POST";
    // An entity write carries no result code: its status says it all.
    row.skipped = {Column::RefusedByCode};
    row.lostTold = localized(QStringLiteral("FidelityCardMayHaveBeenStored"));
    row.alsoShown = {};
    row.refusedAfter = true;
    // A customer without a card in her editor; the card the enrolment screen hands back saves
    // her, then the card.
    row.open = [](Cell& cell) {
        QVERIFY(openPersonEditor(cell, seededCustomerWith(cell, false, 10 + int(cell.column))));
        cell.keptBefore = keptCard(cell);
        QCOMPARE(cell.keptBefore, QStringLiteral("no card"));
        cell.keptFirst = QStringLiteral("card ") + cardBarcodeOf(cell);
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        EditViewController* editor = personEditor(cell);
        QVERIFY(editor);
        auto card = std::make_shared<FidelityCard>();
        card->fidelityCardTypeId = 1;
        card->cardBarcode = cardBarcodeOf(cell);
        card->isEnabled = true;
        card->activationStoreId = 1;
        card->contactId = cell.contact->ContactId;
        editor->fidelityCardRegistered(card);
    };
    // The step's alert read (the queue goes on, the customer is told back), then Save again:
    // the card is looked up on her record before it is posted again.
    row.retry = [](Cell& cell) {
        closeAlert();
        QTRY_VERIFY_WITH_TIMEOUT(savedCustomers().saved.size() == 1, 15000);
        QVERIFY(tapBarItem(*cell.app.window(), QStringLiteral("save")));
        settle();
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(loyaltywrites::cardKey(cell.contact->ContactId)), 15000);
        leaveScreen(cell);
    };
    // Stored: the editor holds it as the customer's card, and told the customer back.
    row.finished = [](Cell& cell) {
        const EditViewController* editor = personEditor(cell);
        return editor && editor->contact->FidelityCard && !savedCustomers().saved.isEmpty() && !alerts().openAlert();
    };
    row.kept = keptCard;
    row.failureNotice = [](Cell& cell) { return localized(QStringLiteral("FidelityCardNotStoredNotice")).arg(cardBarcodeOf(cell)); };
    // One card posted after a lost answer or a refusal that was carried out: found, not sent again.
    row.check = [](Cell& cell) {
        if (lostColumn(cell) || cell.column == Column::RefusedAfter || cell.column == Column::DoubleTap)
            QCOMPARE(requestsMatching(cell, "/FidelityCards", "POST"), 1);
    };
    return row;
}

// The notes the store keeps of the cell's customer: "notes Nota W …".
QString keptNotes(const Cell& cell)
{
    const auto customer = cell.store.office->data().customerById(cell.contact->ContactId);
    return QStringLiteral("notes ") + (customer ? customer->value(QLatin1String("Notes")).toString() : QStringLiteral("-"));
}

// The customer's notes typed anew: the column's note.
void typeNote(Cell& cell, EditViewController* editor)
{
    cell.keptBefore = keptNotes(cell);
    editor->notes->clear();
    // Taken into the notes, as a tap does.
    cell.app.window()->activateWindow();
    QApplication::setActiveWindow(cell.app.window());
    editor->notes->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(editor->notes, QStringLiteral("Nota W ") + columnName(cell.column));
    QVERIFY(editor->hasUnsavedChanges());
    cell.keptFirst = QStringLiteral("notes Nota W ") + columnName(cell.column);
    cell.keptLast = cell.keptFirst + QStringLiteral(", rivista");
}

WriteRow customerUpdateRow()
{
    WriteRow row;
    row.name = QStringLiteral("customer update");
    row.path = "/Contacts(*";
    row.method = "PATCH";
    // An entity write carries no result code: its status says it all, a 200 is done.
    row.skipped = {Column::RefusedByCode};
    row.lostTold = QStringLiteral("No network connection!");
    row.refusedAfter = true;
    // A seeded customer in her editor, a note of the column typed.
    row.open = [](Cell& cell) {
        EditViewController* editor = openPersonEditor(cell, seededCustomerWith(cell, true, 10 + int(cell.column)));
        QVERIFY(editor);
        typeNote(cell, editor);
    };
    // The customer the cell before saved, still in her editor: the note typed anew.
    row.again = [](Cell& cell) {
        EditViewController* editor = personEditor(cell);
        if (!editor || cell.app.mainNavigation()->topViewController() != editor || editor->hasUnsavedChanges())
            return false;
        savedCustomers().saved.clear();
        typeNote(cell, editor);
        return true;
    };
    row.tap = [](Cell& cell) { QVERIFY(tapBarItem(*cell.app.window(), QStringLiteral("save"))); };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(tapBarItem(*cell.app.window(), QStringLiteral("save")));
        settle();
    };
    row.change = [](Cell& cell) {
        EditViewController* editor = personEditor(cell);
        QVERIFY(editor);
        editor->notes->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->notes, QStringLiteral(", rivista"));
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(WriteRoad::shared().isOut(contactwrites::key(*cell.contact)), 15000);
        testing_support::pop(cell.app.mainNavigation());
        QVERIFY(!cell.screen);
    };
    row.finished = [](Cell&) { return !savedCustomers().saved.isEmpty() && !alerts().openAlert(); };
    row.kept = keptNotes;
    row.failureNotice = [](Cell& cell) { return localized(QStringLiteral("ContactNotSaved")).arg(cell.contact->fullName().trimmed()); };
    return row;
}

// ---- An appointment's change and removal ---------------------------------------------------

// A seeded customer's appointment of the column, made in the store, on its event screen from
// her appointments' list.
EventViewController* openStoredAppointment(Cell& cell, const QString& subject)
{
    const std::shared_ptr<Contact> customer = seededCustomer(cell);
    appointmentContact = customer;
    cell.contact = customer;
    cell.appointment = std::make_shared<Appointment>();
    cell.appointment->ContactId = customer->ContactId;
    cell.appointment->StoreId = 1;
    cell.appointment->Subject = subject;
    const QDate day = QDate::currentDate().addDays(2);
    cell.appointment->StartDate = QDateTime(day, QTime(10, 0));
    cell.appointment->EndDate = QDateTime(day, QTime(10, 30));
    bool made = false;
    StateController::shared().createAppointment(cell.appointment, [&made](const WriteOutcome& outcome) { made = outcome.isDone(); });
    if (!QTest::qWaitFor([&made] { return made; }, 10000))
        return nullptr;
    auto* list = Storyboard::instantiate<AppointmentsViewController>(QStringLiteral("Main"), QStringLiteral("appointmentsViewController"));
    list->setProperty("contactId", customer->ContactId);
    list->setProperty("isSlideButtonEnabled", false);
    cell.app.mainNavigation()->pushViewController(list, false);
    settle();
    if (!QTest::qWaitFor([list] { return list->shouldFetchEvents; }, 15000))
        return nullptr;
    for (int row = 0; row < list->eventsList.size(); ++row) {
        if (list->eventsList.at(row).title == subject) {
            list->openEvent(row);
            settle();
            cell.screen = list;
            return qobject_cast<EventViewController*>(cell.app.mainNavigation()->topViewController());
        }
    }
    return nullptr;
}

EventViewController* eventScreen(const Cell& cell)
{
    return qobject_cast<EventViewController*>(cell.form.data());
}

// Edit, a new start, Done.
void moveAppointment(Cell& cell, const QTime& start)
{
    QPointer<EventViewController> view = eventScreen(cell);
    QVERIFY(view);
    view->editEvent();
    settle();
    // A second tap finds the screen gone once the first was saved.
    if (!view)
        return;
    auto* navigation = qobject_cast<NavigationController*>(view->presentedViewController());
    auto* editor = navigation ? qobject_cast<EventEditViewController*>(navigation->topViewController()) : nullptr;
    QVERIFY(editor);
    const QDate day = editor->dtStart->dateTime().date();
    editor->dtStart->setDateTime(QDateTime(day, start));
    editor->dtEnd->setDateTime(QDateTime(day, start.addSecs(30 * 60)));
    editor->navigationItem()->rightBarButtonItem()->trigger();
}

WriteRow appointmentUpdateRow()
{
    WriteRow row;
    row.name = QStringLiteral("appointment update");
    row.path = "/Appointments(*";
    row.method = "PATCH";
    row.skipped = {Column::RefusedByCode};
    row.lostTold = QStringLiteral("No network connection!");
    row.refusedAfter = true;
    row.open = [](Cell& cell) {
        EventViewController* view = openStoredAppointment(cell, QStringLiteral("U ") + columnName(cell.column));
        QVERIFY(view);
        cell.form = view;
        cell.keptBefore = QStringLiteral("1 kept: 10:00");
        cell.keptFirst = QStringLiteral("1 kept: 11:00");
        cell.keptLast = QStringLiteral("1 kept: 12:00");
    };
    row.tap = [](Cell& cell) { moveAppointment(cell, QTime(11, 0)); };
    // Told, the edit screen left as it was: Done again, with the newer start.
    row.retry = [](Cell& cell) {
        closeAlert();
        EventViewController* view = eventScreen(cell);
        QVERIFY(view);
        auto* navigation = qobject_cast<NavigationController*>(view->presentedViewController());
        auto* editor = navigation ? qobject_cast<EventEditViewController*>(navigation->topViewController()) : nullptr;
        if (editor) {
            editor->navigationItem()->rightBarButtonItem()->trigger();
            settle();
            return;
        }
        // Refused after it was kept: the same start again; otherwise the newer one.
        moveAppointment(cell, cell.column == Column::RefusedAfter ? QTime(11, 0) : QTime(12, 0));
        settle();
    };
    row.change = [](Cell& cell) {
        EventViewController* view = eventScreen(cell);
        auto* navigation = view ? qobject_cast<NavigationController*>(view->presentedViewController()) : nullptr;
        auto* editor = navigation ? qobject_cast<EventEditViewController*>(navigation->topViewController()) : nullptr;
        if (!editor)
            return;
        const QDate day = editor->dtStart->dateTime().date();
        editor->dtStart->setDateTime(QDateTime(day, QTime(12, 0)));
        editor->dtEnd->setDateTime(QDateTime(day, QTime(12, 30)));
    };
    // Once the change has reached the store (its answer held back), the event screen left.
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(requestsMatching(cell, "/Appointments(*", "PATCH") > 0, 15000);
        testing_support::pop(cell.app.mainNavigation());
        settle();
    };
    // Done: the event screen goes back to the list.
    row.finished = [](Cell& cell) { return !eventScreen(cell) || cell.app.mainNavigation()->topViewController() != eventScreen(cell); };
    row.kept = keptAppointment;
    row.failureNotice = [](Cell& cell) { return localized(QStringLiteral("AppointmentNotSaved")).arg(*cell.appointment->Subject); };
    return row;
}

WriteRow appointmentDeleteRow()
{
    WriteRow row;
    row.name = QStringLiteral("appointment delete");
    row.path = "/Appointments(*";
    row.method = "DELETE";
    row.skipped = {Column::RefusedByCode};
    row.lostTold = QStringLiteral("No network connection!");
    row.refusedAfter = true;
    row.open = [](Cell& cell) {
        EventViewController* view = openStoredAppointment(cell, QStringLiteral("D ") + columnName(cell.column));
        QVERIFY(view);
        cell.form = view;
        cell.keptBefore = QStringLiteral("1 kept: 10:00");
        cell.keptFirst = QStringLiteral("0 kept: ");
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(eventScreen(cell));
        eventScreen(cell)->deleteEvent();
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(eventScreen(cell));
        eventScreen(cell)->deleteEvent();
        settle();
    };
    row.leave = [](Cell& cell) {
        QTRY_VERIFY_WITH_TIMEOUT(requestsMatching(cell, "/Appointments(*", "DELETE") > 0, 15000);
        testing_support::pop(cell.app.mainNavigation());
        settle();
    };
    row.finished = [](Cell& cell) { return !eventScreen(cell) || cell.app.mainNavigation()->topViewController() != eventScreen(cell); };
    row.kept = keptAppointment;
    row.failureNotice = [](Cell& cell) { return localized(QStringLiteral("AppointmentNotDeleted")).arg(*cell.appointment->Subject); };
    return row;
}

// ---- The privacy report's mail: nothing to look up ------------------------------------------

// The store's setup has a report made of a changed marketing analysis consent, for the app and
// for the store.
void reportMarketingConsents(Cell& cell, const QString& reportType)
{
    cell.store.office->data().setSetupValue(QStringLiteral("AuthMarketingAnalysisReportType"), reportType);
    if (const auto setup = SettingsController::shared().storeSetupSettings())
        setup->authMarketingAnalysisReportType = reportType;
}

// The choice of the privacy report's way out, open over the customer's editor.
QPointer<AlertController>& privacyReportChoice()
{
    static QPointer<AlertController> choice;
    return choice;
}

WriteRow privacyMailRow()
{
    WriteRow row = mailRow(QStringLiteral("privacy report mail"));
    // Its button goes with the choice's alert: there is no second tap of it.
    row.skipped = {Column::DoubleTap};
    // A customer's marketing consent changed in her editor and saved: signed on the pad, the
    // store's report made, and the choice of the report's way out offered.
    row.open = [](Cell& cell) {
        reportMarketingConsents(cell, QStringLiteral("MRK"));
        sim::StoreData& data = cell.store.office->data();
        const int index = 40 + int(cell.column);
        QVERIFY(index < data.customers().size());
        QJsonObject customer = data.customers().at(index).toObject();
        customer.insert(QStringLiteral("Email"), QStringLiteral("pv%1@mail.example").arg(int(cell.column)));
        data.putCustomer(customer);
        EditViewController* editor = openPersonEditor(cell, decodeRecord<Contact>(customer));
        QVERIFY(editor);
        QTest::mouseClick(editor->authMarketingAnalysis.data(), Qt::LeftButton);
        QVERIFY(tapBarItem(*cell.app.window(), QStringLiteral("save")));
        SignatureWriterViewController* pad = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pad = qobject_cast<SignatureWriterViewController*>(cell.app.mainNavigation()->topViewController())), 15000);
        signOnPad(pad);
        QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert() && alerts().last().title == localized(QStringLiteral("Privacy Report")), 15000);
        privacyReportChoice() = alerts().openAlert();
        expectMail(cell, customer.value(QLatin1String("Email")).toString(),
                   QStringLiteral("EMAIL_PRV ") + localized(QStringLiteral("Privacy Report")) + QStringLiteral(".pdf"));
    };
    row.tap = [](Cell&) {
        AlertController* choice = privacyReportChoice();
        QVERIFY(choice);
        AlertAction* byMail = choice->action(localized(QStringLiteral("Send by email")));
        QVERIFY(byMail);
        choice->tap(byMail);
    };
    // A refusal: Retry. A lost answer: its alert declined; the save goes on without it.
    row.retry = retryOrDecline;
    row.leave = leaveOnceSent("/Email");
    return row;
}

// ---- The work order's SMS and its ready mail: nothing to look up ------------------------------

// Takes the SMS screen's end: the screen stays where it is.
class SmsEnds : public WorkOrderSMSViewControllerDelegate
{
public:
    int ended = 0;
    void smsFinished() override { ++ended; }
};

SmsEnds& smsEnds()
{
    static SmsEnds receiver;
    return receiver;
}

WorkOrderSMSViewController* smsScreen(const Cell& cell)
{
    return qobject_cast<WorkOrderSMSViewController*>(cell.screen.data());
}

// The store sends the SMS of the work orders itself (the setup names its provider), for the
// app and for the store.
void sendSmsThroughStore(Cell& cell, const QString& provider)
{
    cell.store.office->data().setSetupValue(QStringLiteral("SMSProvider"), provider);
    if (const auto setup = SettingsController::shared().storeSetupSettings())
        setup->SMSProvider = provider;
}

// The texts the store sent for the cell's order: "1 sent: Gentile …".
QString keptSms(const Cell& cell)
{
    QStringList texts;
    for (const QJsonValue& value : cell.store.office->sentWorkOrderMessages()) {
        if (value.toObject().value(QLatin1String("OrderId")).toString().compare(cell.orderId, Qt::CaseInsensitive) == 0)
            texts << value.toObject().value(QLatin1String("Message")).toString();
    }
    return QStringLiteral("%1 sent").arg(texts.size()) + (texts.isEmpty() ? QString() : QStringLiteral(": ") + texts.join(QStringLiteral(" | ")));
}

void tapSendSms(Cell& cell)
{
    QVERIFY(smsScreen(cell));
    QTest::mouseClick(smsScreen(cell)->btSend, Qt::LeftButton);
}

WriteRow workOrderSmsRow()
{
    WriteRow row;
    row.name = QStringLiteral("work order SMS");
    row.path = "/WorkOrder/SendSMSNotification";
    row.lostTold = localized(QStringLiteral("SMSMayHaveBeenSent"));
    row.question = localized(QStringLiteral("SMSSendAgainQuestion"));
    row.nothingToLookUp = true;
    row.alsoShown = {localized(QStringLiteral("SMSSentSuccessfully"))};
    row.refusedAfter = true;
    // A ready order of its own, its SMS screen opened from its detail with the store's text.
    row.open = [](Cell& cell) {
        sendSmsThroughStore(cell, QStringLiteral("gw"));
        WorkOrderDetailViewContoller* detail = openWorkOrder(cell, copyReadyOrder(cell.store.office->data()));
        QVERIFY(detail);
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        QVERIFY(order && order->OrderId.compare(cell.orderId, Qt::CaseInsensitive) == 0);
        smsEnds().ended = 0;
        cell.screen = workordersms::open(detail, *order, QString(), &smsEnds());
        QVERIFY(smsScreen(cell));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(!smsScreen(cell)->tvMessage->toPlainText().isEmpty() && !smsScreen(cell)->isRefreshPending(), 15000);
        const QString text = smsScreen(cell)->tvMessage->toPlainText();
        QVERIFY2(text.contains(QString::number(order->OrderNumber)) && !text.contains(WorkOrderSMSViewController::deliveryDatePlaceholder),
                 qPrintable(text));
        cell.keptBefore = QStringLiteral("0 sent");
        cell.keptFirst = QStringLiteral("1 sent: ") + text;
        cell.keptLast = cell.keptFirst;
    };
    row.tap = tapSendSms;
    // A refusal: Retry. A lost answer: its alert declined, then Send again asks, declined too.
    row.retry = [](Cell& cell) {
        if (!lostColumn(cell)) {
            closeAlert(localized(QStringLiteral("Retry")));
            return;
        }
        closeAlert(localized(QStringLiteral("Cancel")));
        tapSendSms(cell);
        answerAlert(localized(QStringLiteral("SMSSendAgainQuestion")), localized(QStringLiteral("Cancel")));
    };
    row.leave = leaveOnceSent("/WorkOrder/SendSMSNotification");
    // Sent: told so; or, after a lost answer, the screen's end chosen and the question declined.
    row.finished = [](Cell&) {
        const AlertController* open = alerts().openAlert();
        return (open && alerts().last().message == localized(QStringLiteral("SMSSentSuccessfully")))
            || (smsEnds().ended > 0 && askedAndDeclined(localized(QStringLiteral("SMSSendAgainQuestion"))));
    };
    row.kept = keptSms;
    row.failureNotice = [](Cell&) { return localized(QStringLiteral("SMSNotSentNotice")); };
    return row;
}

PrepareViewController* prepareScreen(const Cell& cell)
{
    return qobject_cast<PrepareViewController*>(cell.screen.data());
}

WriteRow prepareMailRow()
{
    WriteRow row = mailRow(QStringLiteral("order ready mail"), "/SendWorkOrderEmail");
    // A ready order of its own (the store mails its customer), its pair on the preparation screen
    // with the e-mail chosen. The mail is the only step queued: the kit's steps after it have
    // their own tests. Assemble runs the queue once, so after a refusal or a lost answer the mail
    // goes again only from its own alert.
    row.open = [](Cell& cell) {
        WorkOrderDetailViewContoller* detail = openWorkOrder(cell, copyReadyOrder(cell.store.office->data()));
        QVERIFY(detail);
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        QVERIFY(order && order->contact);
        const QString address = order->contact->Email.value_or(QString());
        QVERIFY2(address.contains(QLatin1Char('@')), qPrintable(address));
        QString pair;
        for (const auto& each : std::as_const(order->OrderDetail)) {
            if (each && each->RowType == QLatin1String("GL")) {
                pair = each->OrderDetailId;
                break;
            }
        }
        QVERIFY(!pair.isEmpty());
        auto* screen = Storyboard::instantiate<PrepareViewController>(QStringLiteral("Main"), QStringLiteral("prepareViewController"));
        QVERIFY(screen);
        screen->workOrder = order;
        screen->parentDetailId = pair;
        cell.app.mainNavigation()->pushViewController(screen, false);
        settle();
        QVERIFY(screen->emailSwitch->isEnabled());
        screen->emailSwitch->setOn(true);
        screen->jobs = {QStringLiteral("email")};
        cell.screen = screen;
        expectMail(cell, address, QStringLiteral("WorkOrderReady"));
    };
    row.tap = [](Cell& cell) {
        QVERIFY(prepareScreen(cell));
        QTest::mouseClick(prepareScreen(cell)->btAssemble, Qt::LeftButton);
    };
    // A refusal: Retry. A lost answer: its alert declined; the steps go on without it.
    row.retry = retryOrDecline;
    row.leave = leaveOnceSent("/SendWorkOrderEmail");
    return row;
}

const QList<WriteRow>& loyaltyAndCompanionRows()
{
    static const QList<WriteRow> table{enrolmentRow(),      cardStepRow(),         welcomeVoucherEditorRow(),
                                       welcomeVoucherPanelRow(), prospectRow(),     prospectMailRow(),
                                       prescriberRow(),     opticianRow(),         attachmentRow(),
                                       documentMailRow(),   invoiceMailRow(),      privacyMailRow(),
                                       consentSignatureRow(),
                                       registrationRow(),
                                       customerUpdateRow(), appointmentUpdateRow(), appointmentDeleteRow()};
    return table;
}

// Not rows: the health-expense receipts' load and the fidelity card's redemption rules read by
// the write road's rule (a refusal without a reason is never an empty list), but they change
// nothing the store keeps, so no column has a record to check. Their refusals are tested on
// their screens (tests/documents HealthExpenseTests, tests/payments LoyaltyTests).
const QList<WriteRow>& rows()
{
    static const QList<WriteRow> table{containerSaveRow(),   containerDeleteRow(), saleRow(),          giftVoucherSaleRow(),
                                       productRow(),         workOrderRow(),       deliveryRow(),      advanceRow(),
                                       customerRow(),        prescriptionRow(),    appointmentRow(),   entrancePostRow(),
                                       dayCloseRow(),        invoiceHandOverRow(), invoiceSenderRow(), workOrderSmsRow(),
                                       prepareMailRow()};
    return table;
}

// ---- The money writes that go by GET ---------------------------------------------------------
// The writes that move money: the order voucher's use in a delivery, the order's confirmation
// and the card charge (the terminal's own lost answer: the card charged, its answer lost), which
// change the store with a GET, and the gift voucher sold at the till and the Satispay accept,
// which the back office cannot look up. Their own table, with a column the other rows do not
// take: refused after it was carried out (the store keeps it and answers a refusal: the refusal
// is told, nothing goes again by itself). Each cell checks what the store kept, how often it was
// asked (by the row's method, GET when none is given), and what was told.

const QList<std::pair<MoneyFault, const char*>> kMoneyFaults{
    {MoneyFault::DoubleTap, "double tap"},
    {MoneyFault::RefusedByStatus, "refusal by status"},
    {MoneyFault::RefusedByCode, "refusal by result code"},
    {MoneyFault::LostAnswer, "lost answer"},
    {MoneyFault::RefusedAfterCarriedOut, "refused after it was carried out"},
    {MoneyFault::GatewayPage, "gateway's 502 page"},
    {MoneyFault::GatewayTimeout, "504"},
};

// The order's voucher, as the store keeps it: "voucher active", "voucher used".
QString keptVoucher(const Cell& cell)
{
    const auto order = [&]() -> QJsonObject {
        for (const QJsonValue& value : cell.store.office->data().workOrders()) {
            if (ofOrder(value.toObject(), cell.orderId))
                return value.toObject();
        }
        return {};
    }();
    const auto voucher = cell.store.office->data().voucher(order.value(QLatin1String("VoucherCode")).toString());
    if (!voucher)
        return QStringLiteral("no voucher");
    return voucher->value(QLatin1String("Status")).toInt() == 3 ? QStringLiteral("voucher used") : QStringLiteral("voucher active");
}

WriteRow orderVoucherRow()
{
    WriteRow row;
    row.name = QStringLiteral("order voucher in a delivery");
    row.path = "/Transaction/TryUseVoucher";
    row.lostTold = localized(QStringLiteral("VoucherUseOutcomeUnknown"));
    // A ready pair of its own order, which carries an active voucher of 10.00 of its own.
    row.open = [](Cell& cell) {
        sim::StoreData& data = cell.store.office->data();
        const QString orderId = copyReadyOrder(data);
        const QString generator =
            data.voucherGenerators().first().toObject().value(QLatin1String("VoucherGeneratorCode")).toString();
        const auto voucher = data.createVoucher(generator, 10, 0);
        QVERIFY(voucher);
        const QString code = voucher->value(QLatin1String("VoucherCode")).toString();
        QVERIFY(data.activateVoucher(code));
        QJsonArray& orders = data.changedWorkOrders();
        for (qsizetype i = 0; i < orders.size(); ++i) {
            QJsonObject order = orders.at(i).toObject();
            if (order.value(QLatin1String("OrderId")).toString() != orderId)
                continue;
            order.insert(QStringLiteral("VoucherCode"), code);
            order.insert(QStringLiteral("VoucherValue"), 10);
            orders.replace(i, order);
        }
        openDelivery(cell, orderId);
        cell.keptBefore = QStringLiteral("voucher active");
        cell.keptFirst = QStringLiteral("voucher used");
    };
    row.tap = [](Cell& cell) {
        auto* payments = qobject_cast<PaymentViewController*>(cell.screen.data());
        QVERIFY(payments);
        QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
    };
    // Retry looks the voucher up (used: not used again) and goes on with the delivery.
    row.retry = [](Cell&) { closeAlert(localized(QStringLiteral("Retry"))); };
    row.finished = [](Cell& cell) {
        auto* detail = qobject_cast<WorkOrderDetailViewContoller*>(cell.orderScreen.data());
        return detail && cell.app.mainNavigation()->topViewController() == detail && detail->deliverySale()
               && !detail->deliverySale()->isClosing();
    };
    row.kept = keptVoucher;
    // A delivery goes on only with its voucher used: its one receipt then, none otherwise, and
    // nothing left in the journal.
    row.check = [](Cell& cell) {
        const bool delivered = keptOrderSales(cell, QStringLiteral("RVS"), QStringLiteral("deliveries"))
                               == QStringLiteral("1 deliveries");
        QCOMPARE(cell.store.fiscalReceipts().size() - cell.receiptsBefore, qsizetype(delivered ? 1 : 0));
        if (delivered)
            QCOMPARE(keptVoucher(cell), QStringLiteral("voucher used"));
        QVERIFY(PendingSalesJournal::entries().isEmpty());
    };
    return row;
}

// The order's state as the store keeps it: "new", "confirmed".
QString keptOrderState(const Cell& cell)
{
    for (const QJsonValue& value : cell.store.office->data().workOrders()) {
        const QJsonObject order = value.toObject();
        if (ofOrder(order, cell.orderId))
            return order.value(QLatin1String("SaleState")).toInteger() >= 2 ? QStringLiteral("confirmed") : QStringLiteral("new");
    }
    return QStringLiteral("no order");
}

PayAdvenceViewController* advanceScreen(const Cell& cell)
{
    return qobject_cast<PayAdvenceViewController*>(cell.screen.data());
}

WriteRow orderConfirmationRow()
{
    WriteRow row;
    row.name = QStringLiteral("order confirmation");
    row.path = "/ConfirmOrderAndDetails";
    row.lostTold = localized(QStringLiteral("OrderConfirmationOutcomeUnknown"));
    // A new order of its own (a copy of a ready one, not confirmed), its advance screen asked
    // for no advance: Pay confirms the order.
    row.open = [](Cell& cell) {
        sim::StoreData& data = cell.store.office->data();
        const QString orderId = copyReadyOrder(data);
        QJsonArray& orders = data.changedWorkOrders();
        for (qsizetype i = 0; i < orders.size(); ++i) {
            QJsonObject order = orders.at(i).toObject();
            if (order.value(QLatin1String("OrderId")).toString() != orderId)
                continue;
            order.insert(QStringLiteral("SaleState"), 1);
            orders.replace(i, order);
        }
        WorkOrderDetailViewContoller* detail = openWorkOrder(cell, orderId);
        QVERIFY(detail);
        cell.orderScreen = detail;
        QTRY_VERIFY_WITH_TIMEOUT(detail->advanceButton->isEnabled(), 10000);
        QTest::mouseClick(detail->advanceButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PayAdvenceViewController*>(cell.app.mainNavigation()->topViewController()), 10000);
        settle();
        cell.screen = cell.app.mainNavigation()->topViewController();
        advanceScreen(cell)->tfAdvancedPaymentSliderValue->setText(QStringLiteral("0"));
        cell.keptBefore = QStringLiteral("new");
        cell.keptFirst = QStringLiteral("confirmed");
    };
    row.tap = [](Cell& cell) {
        QVERIFY(advanceScreen(cell));
        QTest::mouseClick(advanceScreen(cell)->payButton, Qt::LeftButton);
    };
    row.retry = [](Cell& cell) {
        closeAlert();
        QVERIFY(advanceScreen(cell));
        QTest::mouseClick(advanceScreen(cell)->payButton, Qt::LeftButton);
        settle();
    };
    row.finished = [](Cell& cell) {
        return cell.orderScreen && cell.app.mainNavigation()->topViewController() == cell.orderScreen;
    };
    row.kept = keptOrderState;
    return row;
}

// The amounts in `list` from the cell's start on, in cents: "1 charged: 2500".
QString keptAmounts(const QJsonArray& list, qsizetype from, QLatin1String field, const char* verb)
{
    QStringList amounts;
    for (qsizetype i = from; i < list.size(); ++i)
        amounts << QString::number(list.at(i).toObject().value(field).toInteger());
    return QStringLiteral("%1 %2: %3").arg(amounts.size()).arg(QLatin1String(verb), amounts.join(QLatin1Char(',')));
}

// What `list` holds from the cell's start on, in cents.
qint64 takenFrom(const QJsonArray& list, qsizetype from, QLatin1String field)
{
    qint64 taken = 0;
    for (qsizetype i = from; i < list.size(); ++i)
        taken += list.at(i).toObject().value(field).toInteger();
    return taken;
}

// The terminal's charges of the cell, in cents: "1 charged: 2500".
QString keptCharges(const Cell& cell)
{
    return keptAmounts(cell.store.office->terminalCharges(), cell.numbersAskedBefore, QLatin1String("Amount"), "charged");
}

// The sale printed from its payments screen: the store keeps one sale, of which the payments of
// the types `counted` takes come to `cents`, and nothing is left in the journal.
void printAndCheckSale(Cell& cell, PaymentViewController* payments, const std::function<bool(qint64)>& counted, qint64 cents)
{
    QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
    // Charges left without an answer are named before the sale is handed back: read, and OK.
    const auto handedBack = [&cell] {
        if (alerts().openAlert() && alerts().last().title == localized(QStringLiteral("Warning")))
            closeAlert();
        return qobject_cast<TransactionStatusViewController*>(cell.app.top()) != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(handedBack(), 15000);
    const QJsonArray sales = cell.store.office->savedSales();
    QCOMPARE(sales.size() - cell.salesBefore, qsizetype(1));
    qint64 paid = 0;
    for (const QJsonValue& payment : sales.last().toObject().value(QLatin1String("Payments")).toArray()) {
        if (counted(payment.toObject().value(QLatin1String("PaymentTypeId")).toInteger()))
            paid += std::llround(payment.toObject().value(QLatin1String("Amount")).toDouble() * 100);
    }
    QCOMPARE(paid, cents);
    QVERIFY(PendingSalesJournal::entries().isEmpty());
}

NewPaymentViewController* paymentEntry(const Cell& cell)
{
    return qobject_cast<NewPaymentViewController*>(cell.screen.data());
}

// The card's part of the sale: all of it but 10.00.
double cardPart(const Cell& cell)
{
    return double(cell.cardCents) / 100;
}

WriteRow cardChargeRow()
{
    WriteRow row;
    row.name = QStringLiteral("card charge");
    row.path = "/WSExchangeAmount";
    row.lostOnDevice = sim::Fault::paymentTerminal;
    row.lostTold = localized(QStringLiteral("OutcomeUnknown"));
    row.question = localized(QStringLiteral("ChargeAgainQuestion")).section(QLatin1Char('%'), 0, 0);
    // A frame on the new-payment screen, the card to take all of it but 10.00.
    row.open = [](Cell& cell) {
        StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
        QVERIFY(cell.app.openCart());
        cell.app.typeCode(QStringLiteral("MON0003"));
        NewPaymentViewController* entry = cell.app.openPayment();
        QVERIFY(entry);
        cell.screen = entry;
        cell.salesBefore = cell.store.office->savedSales().size();
        cell.receiptsBefore = cell.store.fiscalReceipts().size();
        cell.numbersAskedBefore = int(cell.store.office->terminalCharges().size());
        cell.cardCents = std::llround(StateController::shared()._shoppingCart->netValue * 100) - 1000;
        cell.keptBefore = QStringLiteral("0 charged: ");
        cell.keptFirst = QStringLiteral("1 charged: %1").arg(cell.cardCents);
        cell.keptLast = cell.keptFirst;
    };
    row.tap = [](Cell& cell) {
        QVERIFY(paymentEntry(cell));
        QVERIFY(AppWindow::pay(paymentEntry(cell), QStringLiteral("EP1"), cardPart(cell)));
    };
    // A refusal is read and closed; a lost answer's charge is asked again, and the staff cancel.
    row.retry = [](Cell& cell) {
        closeAlert();
        if (auto* entry = paymentEntry(cell); entry && !alerts().openAlert()) {
            QVERIFY(AppWindow::pay(entry, QStringLiteral("EP1"), cardPart(cell)));
            answerAlert(localized(QStringLiteral("ChargeAgainQuestion")).section(QLatin1Char('%'), 0, 0),
                        localized(QStringLiteral("Cancel")));
        }
    };
    // Taken: the card is among the sale's payments; or, after a lost answer, charging again declined.
    row.finished = [](Cell& cell) {
        auto* payments = qobject_cast<PaymentViewController*>(cell.app.top());
        const bool taken = payments && payments->payments.size() == 1 && payments->payments.first()->STAN;
        const QString question = localized(QStringLiteral("ChargeAgainQuestion")).section(QLatin1Char('%'), 0, 0);
        const auto& shown = alerts().alerts();
        const bool declined = std::any_of(shown.cbegin(), shown.cend(), [&question](const auto& alert) {
            return alert.message.startsWith(question);
        });
        return taken || (paymentEntry(cell) && !paymentEntry(cell)->isCharging() && !alerts().openAlert() && declined);
    };
    row.kept = keptCharges;
    row.takenAtPeer = [](const Cell& cell) {
        return takenFrom(cell.store.office->terminalCharges(), cell.numbersAskedBefore, QLatin1String("Amount"));
    };
    const QString unanswered = QStringLiteral(
        "no answer came from the terminal: the staff were told to check it and asked before the card went again, "
        "and at the close to reverse it there; the till has no way to read the terminal's charges back");
    row.namedAtClose = localized(QStringLiteral("UnansweredChargesAtClose")).section(QLatin1Char('%'), 0, 0);
    row.paidTwiceBecause = {
        {MoneyFault::LostAnswer, unanswered},
        {MoneyFault::GatewayPage, unanswered},
        {MoneyFault::GatewayTimeout, unanswered},
        {MoneyFault::RefusedAfterCarriedOut,
         QStringLiteral("the payment service refused it with its own reason: its word that the card was not charged")},
    };
    // The sale is ended in cash: the store keeps one sale whose card part is what the app took
    // from the terminal's answer (none after a lost or refused answer), and nothing is left in
    // the journal.
    row.check = [](Cell& cell) {
        while (alerts().openAlert())
            closeAlert(alerts().openAlert()->actions().size() == 1 ? QString() : localized(QStringLiteral("Cancel")));
        auto* payments = qobject_cast<PaymentViewController*>(cell.app.top());
        const bool withCard = payments && !payments->payments.isEmpty();
        if (!payments) {
            QVERIFY(paymentEntry(cell));
            QVERIFY(AppWindow::pay(paymentEntry(cell), QStringLiteral("CASH"), StateController::shared()._shoppingCart->netValue));
        } else {
            payments->addButton()->trigger();
            QTRY_VERIFY(qobject_cast<NewPaymentViewController*>(cell.app.top()));
            QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(cell.app.top()), QStringLiteral("CASH"), 10.0));
        }
        settle();
        payments = qobject_cast<PaymentViewController*>(cell.app.top());
        QVERIFY(payments);
        printAndCheckSale(cell, payments, [](qint64 type) { return type != 1; }, withCard ? cell.cardCents : 0);
    };
    return row;
}

WriteRow giftVoucherRow()
{
    WriteRow row;
    row.name = QStringLiteral("gift voucher sold");
    row.path = "/Vouchers/CreateVoucher";
    row.method = "POST";
    row.lostTold = localized(QStringLiteral("SoldVoucherUnknownTitle"));
    row.question = localized(QStringLiteral("SoldVoucherMayBeCreated")).section(QLatin1Char('%'), 0, 0);
    row.open = [](Cell& cell) {
        openGiftVoucherPayments(cell);
        cell.keptBefore = QStringLiteral("0 made: ");
        cell.keptFirst = QStringLiteral("1 made: 5000");
    };
    row.tap = [](Cell& cell) {
        QVERIFY(giftVoucherPayments(cell));
        QTest::mouseClick(giftVoucherPayments(cell)->btPrintTicket, Qt::LeftButton);
    };
    // A lost answer: the staff do not create it again (the store may have it).
    row.retry = [](Cell&) { answerAlert(localized(QStringLiteral("SoldVoucherMayBeCreated")).section(QLatin1Char('%'), 0, 0),
                                        localized(QStringLiteral("Cancel"))); };
    // Sold: the sale saved and the cart shown again; or, after a lost answer, creating it again
    // declined.
    row.finished = [](Cell& cell) {
        if (giftVoucherSold(cell))
            return true;
        const QString question = localized(QStringLiteral("SoldVoucherMayBeCreated")).section(QLatin1Char('%'), 0, 0);
        const auto& shown = alerts().alerts();
        const bool declined = std::any_of(shown.cbegin(), shown.cend(), [&question](const auto& alert) {
            return alert.message.startsWith(question);
        });
        return declined && !alerts().openAlert();
    };
    row.kept = keptGiftVouchers;
    // Sold: one sale of 50.00 saved, its one voucher active. Not sold (refused, or its answer
    // lost): no sale saved, and no voucher made active.
    row.check = [](Cell& cell) {
        const QList<QJsonObject> made = giftVouchersMade(cell);
        const QJsonArray sales = cell.store.office->savedSales();
        if (giftVoucherSold(cell)) {
            QCOMPARE(sales.size() - cell.salesBefore, qsizetype(1));
            QCOMPARE(made.size(), qsizetype(1));
            QCOMPARE(made.first().value(QLatin1String("Status")).toInt(), 2);
            qint64 paid = 0;
            for (const QJsonValue& payment : sales.last().toObject().value(QLatin1String("Payments")).toArray())
                paid += std::llround(payment.toObject().value(QLatin1String("Amount")).toDouble() * 100);
            QCOMPARE(paid, cell.cardCents);
            QVERIFY(PendingSalesJournal::entries().isEmpty());
            return;
        }
        QCOMPARE(sales.size() - cell.salesBefore, qsizetype(0));
        for (const QJsonObject& voucher : made)
            QCOMPARE(voucher.value(QLatin1String("Status")).toInt(), 0);
        // The paid sale stays in the journal until it is closed; the cell's ends here.
        for (const auto& entry : PendingSalesJournal::entries())
            PendingSalesJournal::remove(entry.id);
    };
    return row;
}

// The id of the Satispay payment the cell's customer waits with.
QString& satispayPendingId()
{
    static QString id;
    return id;
}

// The Satispay payments the store accepted in the cell, in cents: "1 accepted: 12990".
QString keptSatispay(const Cell& cell)
{
    return keptAmounts(cell.store.office->satispayAccepted(), cell.numbersAskedBefore, QLatin1String("AmountToPay"), "accepted");
}

SatispayViewController* satispayScreen(const Cell& cell)
{
    return qobject_cast<SatispayViewController*>(cell.screen.data());
}

// What a lost answer to the accept tells.
QString satispayLostText()
{
    return localized(QStringLiteral("SatispayUnexpextedError")) + QStringLiteral("\n\n")
           + localized(QStringLiteral("SatispayOutcomeUnknown"));
}

WriteRow satispayAcceptRow()
{
    WriteRow row;
    row.name = QStringLiteral("Satispay accept");
    row.path = "/Satispay/AcceptPayment";
    row.method = "PUT";
    row.lostTold = localized(QStringLiteral("SatispayOutcomeUnknown"));
    row.alsoShown = {localized(QStringLiteral("SatispayAcceptPaymentMessage"))};
    // A frame paid by Satispay: its customer waits with the sale's whole amount, listed on the
    // Satispay screen.
    row.open = [](Cell& cell) {
        StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
        QVERIFY(cell.app.openCart());
        cell.app.typeCode(QStringLiteral("MON0003"));
        NewPaymentViewController* entry = cell.app.openPayment();
        QVERIFY(entry);
        cell.salesBefore = cell.store.office->savedSales().size();
        cell.numbersAskedBefore = int(cell.store.office->satispayAccepted().size());
        cell.cardCents = std::llround(StateController::shared()._shoppingCart->netValue * 100);
        satispayPendingId() = cell.store.office->addSatispayPayment(QStringLiteral("Cliente Satispay"), double(cell.cardCents) / 100);
        QVERIFY(AppWindow::pay(entry, paymentcodes::satispay, double(cell.cardCents) / 100));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SatispayViewController*>(cell.app.top()), 15000);
        cell.screen = cell.app.top();
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(satispayScreen(cell)->pendingPayments.cbegin(), satispayScreen(cell)->pendingPayments.cend(),
                                             [](const auto& pending) { return pending->Id == satispayPendingId(); }),
                                 15000);
        settle();
        cell.keptBefore = QStringLiteral("0 accepted: ");
        cell.keptFirst = QStringLiteral("1 accepted: %1").arg(cell.cardCents);
    };
    // Accept on the customer's row, and Yes; nothing while the screen is gone or the accept out.
    row.tap = [](Cell& cell) {
        SatispayViewController* screen = satispayScreen(cell);
        if (!screen || cell.app.top() != screen)
            return;
        for (int i = 0; i < screen->pendingPayments.size(); ++i) {
            if (screen->pendingPayments.at(i)->Id != satispayPendingId())
                continue;
            QTest::mouseClick(screen->cellAt(i)->btAccept, Qt::LeftButton);
            if (alerts().openAlert() && alerts().last().message == localized(QStringLiteral("SatispayAcceptPaymentMessage")))
                QVERIFY(alerts().tap(localized(QStringLiteral("Yes"))));
            return;
        }
    };
    // A lost answer is read and closed: it stays unknown, nothing goes again.
    row.retry = [](Cell&) { closeAlert(); };
    // Taken: the Satispay payment is among the sale's payments; or its outcome told unknown.
    row.finished = [](Cell& cell) {
        auto* payments = qobject_cast<PaymentViewController*>(cell.app.top());
        const bool taken = payments && payments->payments.size() == 1
                           && payments->payments.first()->STAN == std::optional<QString>(satispayPendingId());
        return taken || askedAndDeclined(satispayLostText());
    };
    row.kept = keptSatispay;
    row.takenAtPeer = [](const Cell& cell) {
        return takenFrom(cell.store.office->satispayAccepted(), cell.numbersAskedBefore, QLatin1String("AmountToPay"));
    };
    const QString unanswered = QStringLiteral(
        "no answer came to the accept: the staff were told to check it in the Satispay service, and at the close "
        "to refund it there; the till has no way to read an accepted payment back");
    row.namedAtClose = localized(QStringLiteral("UnansweredSatispayAtClose")).section(QLatin1Char('%'), 0, 0);
    row.paidTwiceBecause = {
        {MoneyFault::LostAnswer, unanswered},
        {MoneyFault::GatewayPage, unanswered},
        {MoneyFault::GatewayTimeout, unanswered},
        {MoneyFault::RefusedAfterCarriedOut,
         QStringLiteral("the service refused the accept with its own reason: its word that nothing was taken")},
    };
    // The sale is ended (in cash when Satispay did not take it): the store keeps one sale whose
    // Satispay part is what the app took (none after a lost or refused answer), and nothing is
    // left in the journal.
    row.check = [](Cell& cell) {
        while (alerts().openAlert())
            closeAlert();
        auto* payments = qobject_cast<PaymentViewController*>(cell.app.top());
        const bool withSatispay = payments && !payments->payments.isEmpty();
        if (!payments) {
            testing_support::pop(cell.app.navigation());
            settle();
            QVERIFY(qobject_cast<NewPaymentViewController*>(cell.app.top()));
            QVERIFY(AppWindow::pay(qobject_cast<NewPaymentViewController*>(cell.app.top()), QStringLiteral("CASH"),
                                   double(cell.cardCents) / 100));
            settle();
            payments = qobject_cast<PaymentViewController*>(cell.app.top());
        }
        QVERIFY(payments);
        printAndCheckSale(cell, payments, [](qint64 type) { return type == 5; }, withSatispay ? cell.cardCents : 0);
        if (QTest::currentTestFailed())
            return;
        // The customer no longer waits.
        QJsonArray& waiting = cell.store.office->data().satispayPayments();
        for (qsizetype i = waiting.size() - 1; i >= 0; --i) {
            if (waiting.at(i).toObject().value(QLatin1String("Id")).toString() == satispayPendingId())
                waiting.removeAt(i);
        }
    };
    return row;
}

const QList<WriteRow>& moneyRows()
{
    static const QList<WriteRow> table{orderVoucherRow(), orderConfirmationRow(), cardChargeRow(), giftVoucherRow(),
                                        satispayAcceptRow()};
    return table;
}

}

using namespace writetable;
Q_DECLARE_METATYPE(writetable::Column)
Q_DECLARE_METATYPE(writetable::MoneyFault)

// The store, the app and what each cell needs, shared by the tables below: each table is its
// own test class, so that they run side by side.
class WriteFaultTable : public QObject
{
protected:
    std::unique_ptr<StoreOnLoopback> store_;
    AppWindow app_;
    QTemporaryDir journal_;
    QStringList table_;
    // The app's clock; the real time when unset.
    QDateTime now_;
    // A write whose request, when it comes, turns the day: it is carried out after midnight.
    QByteArray midnightPath_;
    // The cell before, while it was the row's and it passed: the next cell of its row may go
    // on from it.
    std::optional<Cell> last_;
    QString lastRow_;

    // A fresh cell of `column` on the store and the app.
    Cell cellIn(Column column)
    {
        return Cell{*store_, app_, column, {}, {}, {}, {}, {}, 0, 0, {}, {}, {}, {}, {}, 0, {}, {}, {}, 0, 0, 0, 0, {}, 0};
    }

    // The cell of `column` of that row with its screen and first values: gone on with from the
    // row's cell before when the row can, else opened.
    Cell openCell(const WriteRow& write, Column column)
    {
        if (write.again && last_ && lastRow_ == write.name) {
            Cell cell = *last_;
            last_.reset();
            cell.column = column;
            cell.keptBefore.clear();
            cell.keptFirst.clear();
            cell.keptLast.clear();
            if (write.again(cell) || QTest::currentTestFailed())
                return cell;
        }
        last_.reset();
        Cell cell = cellIn(column);
        write.open(cell);
        return cell;
    }

    // The cell passed: the next of its row may go on from it.
    void keep(const WriteRow& write, const Cell& cell)
    {
        if (QTest::currentTestFailed())
            return;
        last_.emplace(cell);
        lastRow_ = write.name;
    }

    void arm(const WriteRow& write, sim::Fault::Kind kind, std::optional<std::chrono::milliseconds> delay = {})
    {
        sim::Fault fault;
        fault.pattern = QStringLiteral("*") + QString::fromLatin1(write.path);
        fault.method = QString::fromLatin1(write.method);
        fault.kind = kind;
        fault.once = true;
        fault.delay = delay;
        store_->office->faults().add(fault);
    }

    void armDevice(const QString& device, sim::Fault::Kind kind)
    {
        sim::Fault fault;
        fault.device = device;
        fault.kind = kind;
        fault.once = true;
        store_->office->faults().add(fault);
    }

    QString whatTheUserSaw() const
    {
        QStringList shown;
        for (const auto& alert : alerts().alerts())
            shown << (alert.title + QStringLiteral(": ") + alert.message).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
        return shown.isEmpty() ? QStringLiteral("nothing") : shown.join(QStringLiteral(" / "));
    }

    bool told(const QString& text) const
    {
        const auto& shown = alerts().alerts();
        return std::any_of(shown.cbegin(), shown.cend(),
                           [&text](const auto& alert) { return alert.title.contains(text) || alert.message.contains(text); });
    }

    // The requests of the write: to its path, a pattern when it holds "*" (of its method, when
    // given).
    int requestsTo(const WriteRow& write) const
    {
        const QRegularExpression pattern = writetable::pathPattern(write.path);
        const auto requests = store_->server.requests();
        return int(std::count_if(requests.cbegin(), requests.cend(), [&](const auto& r) {
            return pattern.match(QString::fromUtf8(r.path)).hasMatch() && (write.method.isEmpty() || r.method == write.method)
                && (!write.isWrite || write.isWrite(r));
        }));
    }

    // What was shown besides what tells no failure.
    QList<AlertRecorder::Entry> toldBeside(const QStringList& alsoShown) const
    {
        QList<AlertRecorder::Entry> told;
        for (const auto& alert : alerts().alerts()) {
            if (!alsoShown.contains(alert.message))
                told << alert;
        }
        return told;
    }

    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        registerReportScreens();
        registerDocumentScreens();
        registerRegistrationScreens();
        Localization::setLanguage(QStringLiteral("en"));
        store_ = std::make_unique<StoreOnLoopback>();
        store_->configure();
        Clock::setSource([this] { return now_.isValid() ? now_ : QDateTime::currentDateTime(); });
        store_->server.onRequest(
            [this](const FakeHttpServer::Request& request) {
                return !midnightPath_.isEmpty() && writetable::pathPattern(midnightPath_).match(QString::fromUtf8(request.path)).hasMatch();
            },
            [this](const FakeHttpServer::Request& request) {
                midnightPath_.clear();
                now_ = QDateTime(QDate::currentDate(), QTime(0, 0, 30));
                return store_->office->answer(request);
            });
        app_.showLogin();
        app_.signIn(demoUser, demoPassword);
        table_ << QStringLiteral("write | fault | user saw | store kept");
    }

    void cleanupTestCase()
    {
        for (const QString& line : std::as_const(table_))
            qInfo().noquote() << line;
        app_.close();
        store_.reset();
        Clock::setSource(nullptr);
        PendingSalesJournal::setDirectory({});
    }

    void init()
    {
        alerts().clear();
        store_->office->faults().clear();
        store_->server.clear();
        // A sale an earlier cell gave up stays noted for the day close, which would name it
        // before a close of this cell is saved: each cell starts on a day without one.
        givenupsales::forgetBefore(QDate(9999, 12, 31));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            last_.reset();
        store_->office->faults().clear();
        midnightPath_.clear();
        now_ = QDateTime();
        // The welcome vouchers the loyalty rows turn on go off again.
        store_->office->data().setSetupValue(QStringLiteral("WelcomeVoucherGeneratorId"), QJsonValue());
        if (const auto setup = SettingsController::shared().storeSetupSettings())
            setup->welcomeVoucherGeneratorId.reset();
        // So do the SMS sent by the store and the consent's report the SMS and mail rows turn on.
        store_->office->data().setSetupValue(QStringLiteral("SMSProvider"), QJsonValue());
        store_->office->data().setSetupValue(QStringLiteral("AuthMarketingAnalysisReportType"), QStringLiteral("None"));
        if (const auto setup = SettingsController::shared().storeSetupSettings()) {
            setup->SMSProvider.clear();
            setup->authMarketingAnalysisReportType = QStringLiteral("None");
        }
        // Whatever a cell left open is closed, and its notices have gone.
        while (AlertController* open = alerts().openAlert())
            open->dismiss();
        if (ViewController* top = app_.mainNavigation() ? app_.mainNavigation()->topViewController() : nullptr;
            top && top->presentedViewController())
            top->dismiss(false);
        settle();
    }

    void everyWriteUnderEveryFault_data(const QList<WriteRow>& rows)
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Column>("column");
        for (int row = 0; row < rows.size(); ++row) {
            for (const auto& [column, name] : kColumns) {
                if (column == Column::RefusedAfter && !rows.at(row).refusedAfter)
                    continue;
                if (!rows.at(row).skipped.contains(column))
                    QTest::addRow("%s, %s", qPrintable(rows.at(row).name), name) << row << column;
            }
        }
    }

    void everyWriteUnderEveryFault(const QList<WriteRow>& rows)
    {
        QFETCH(int, row);
        QFETCH(Column, column);
        const WriteRow& write = rows.at(row);
        Cell cell = openCell(write, column);
        if (QTest::currentTestFailed())
            return;
        alerts().clear();
        QCOMPARE(write.kept(cell), cell.keptBefore);
        const int requestsBefore = requestsTo(write);
        using Kind = sim::Fault::Kind;

        switch (column) {
        case Column::DoubleTap:
            write.tap(cell);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
            QCOMPARE(requestsTo(write) - requestsBefore, 1);
            QVERIFY2(toldBeside(write.alsoShown).isEmpty(), qPrintable(whatTheUserSaw()));
            QCOMPARE(write.kept(cell), cell.keptFirst);
            break;
        case Column::RefusedByStatus:
        case Column::RefusedByCode: {
            const bool byStatus = column == Column::RefusedByStatus;
            arm(write, byStatus ? Kind::RefusedByStatus : Kind::RefusedByCode);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
            QVERIFY2(told(byStatus ? refusedByStatusText : refusedByCodeText), qPrintable(whatTheUserSaw()));
            QVERIFY(!write.finished(cell));
            QCOMPARE(write.kept(cell), cell.keptBefore);
            if (write.change)
                write.change(cell);
            write.retry(cell);
            QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
            QCOMPARE(write.kept(cell), write.change ? cell.keptLast : cell.keptFirst);
            break;
        }
        case Column::LostAnswer:
        case Column::LostAcrossMidnight:
            if (column == Column::LostAcrossMidnight) {
                now_ = QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59, 50));
                midnightPath_ = write.path;
            }
            arm(write, Kind::DropAfter);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(told(write.lostTold), 15000);
            QVERIFY(!write.finished(cell));
            // Carried out: the store has it, with the first values.
            QCOMPARE(write.kept(cell), cell.keptFirst);
            if (column == Column::LostAcrossMidnight)
                QCOMPARE(now_.date(), QDate::currentDate());
            if (write.change)
                write.change(cell);
            write.retry(cell);
            QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
            // Found and gone on with: one record, the last values.
            QCOMPARE(write.kept(cell), write.change ? cell.keptLast : cell.keptFirst);
            // Nothing to look it up by: not sent again, the user asked.
            if (write.nothingToLookUp)
                QCOMPARE(requestsTo(write) - requestsBefore, 1);
            if (!write.question.isEmpty())
                QVERIFY2(told(write.question), qPrintable(whatTheUserSaw()));
            break;
        case Column::LateRefusalAfterLeaving: {
            arm(write, Kind::RefusedByStatus, std::chrono::milliseconds(800));
            const QString notice = write.failureNotice(cell);
            write.tap(cell);
            write.leave(cell);
            QTRY_VERIFY_WITH_TIMEOUT(told(notice), 15000);
            const auto shown = alerts().last();
            QVERIFY(shown.isNotice());
            QCOMPARE(shown.title, notice);
            QCOMPARE(shown.message, refusedByStatusText);
            QCOMPARE(write.kept(cell), cell.keptBefore);
            break;
        }
        case Column::RefusedAfter:
            arm(write, Kind::RefusedAfter);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
            QVERIFY2(told(refusedByStatusText), qPrintable(whatTheUserSaw()));
            // Kept all the same.
            QCOMPARE(write.kept(cell), cell.keptFirst);
            if (write.nothingToLookUp) {
                QCOMPARE(requestsTo(write) - requestsBefore, 1);
                break;
            }
            // The retry finds it: still one record, as first kept.
            write.retry(cell);
            QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
            QCOMPARE(write.kept(cell), cell.keptFirst);
            break;
        }
        if (write.check)
            write.check(cell);
        table_ << QStringLiteral("%1 | %2 | %3 | %4").arg(write.name, columnName(column), whatTheUserSaw(), write.kept(cell));
        keep(write, cell);
    }

    void moneyWritesUnderEveryFault_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<MoneyFault>("fault");
        for (int row = 0; row < moneyRows().size(); ++row) {
            for (const auto& [fault, name] : kMoneyFaults)
                QTest::addRow("%s, %s", qPrintable(moneyRows().at(row).name), name) << row << fault;
        }
    }

    void moneyWritesUnderEveryFault()
    {
        QFETCH(int, row);
        QFETCH(MoneyFault, fault);
        const WriteRow& write = moneyRows().at(row);
        Cell cell = openCell(write, Column::DoubleTap);
        if (QTest::currentTestFailed())
            return;
        alerts().clear();
        QCOMPARE(write.kept(cell), cell.keptBefore);
        const int requestsBefore = requestsTo(write);
        const QByteArray method = write.method.isEmpty() ? QByteArrayLiteral("GET") : write.method;
        const int askedBefore = store_->office->requestsTo(method, QString::fromLatin1(write.path));
        using Kind = sim::Fault::Kind;
        switch (fault) {
        case MoneyFault::DoubleTap:
            write.tap(cell);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
            QVERIFY2(toldBeside(write.alsoShown).isEmpty(), qPrintable(whatTheUserSaw()));
            break;
        case MoneyFault::RefusedByStatus:
        case MoneyFault::RefusedByCode: {
            const bool byStatus = fault == MoneyFault::RefusedByStatus;
            arm(write, byStatus ? Kind::RefusedByStatus : Kind::RefusedByCode);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
            QVERIFY2(told(byStatus ? refusedByStatusText : refusedByCodeText), qPrintable(whatTheUserSaw()));
            QVERIFY(!write.finished(cell));
            QCOMPARE(write.kept(cell), cell.keptBefore);
            closeAlert();
            break;
        }
        case MoneyFault::LostAnswer:
            if (!write.lostOnDevice.isEmpty())
                armDevice(write.lostOnDevice, Kind::DropAfter);
            else
                arm(write, Kind::DropAfter);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(told(write.lostTold), 15000);
            QVERIFY(!write.finished(cell));
            QCOMPARE(write.kept(cell), cell.keptFirst);
            // Found done by the look-up: gone on with, not asked again.
            write.retry(cell);
            QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
            break;
        case MoneyFault::RefusedAfterCarriedOut:
            arm(write, Kind::RefusedAfter);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(alerts().openAlert(), 15000);
            QVERIFY2(told(refusedByStatusText), qPrintable(whatTheUserSaw()));
            QVERIFY(!write.finished(cell));
            closeAlert();
            break;
        case MoneyFault::GatewayPage:
        case MoneyFault::GatewayTimeout:
            // Carried out, then a proxy in front of the service answers with its own page: no
            // refusal of the service's, so the outcome is unknown until looked up.
            arm(write, fault == MoneyFault::GatewayPage ? Kind::GatewayPage : Kind::GatewayTimeout);
            write.tap(cell);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(told(write.lostTold), 15000);
            QVERIFY2(!told(localized(QStringLiteral("WriteRefused"))) && !told(QStringLiteral("Gateway")),
                     qPrintable(whatTheUserSaw()));
            QVERIFY(!write.finished(cell));
            QCOMPARE(write.kept(cell), cell.keptFirst);
            // Looked up and gone on with, or asked about and declined: never sent again unasked.
            write.retry(cell);
            QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
            if (!write.question.isEmpty())
                QVERIFY2(told(write.question), qPrintable(whatTheUserSaw()));
            break;
        }
        settle();
        // Asked once whatever the fault; what the store did stays as it did it.
        QCOMPARE(requestsTo(write) - requestsBefore, 1);
        QCOMPARE(store_->office->requestsTo(method, QString::fromLatin1(write.path)) - askedBefore, 1);
        const bool carriedOut = fault != MoneyFault::RefusedByStatus && fault != MoneyFault::RefusedByCode;
        QCOMPARE(write.kept(cell), carriedOut ? cell.keptFirst : cell.keptBefore);
        if (write.check)
            write.check(cell);
        if (QTest::currentTestFailed())
            return;
        const QString paidTwice = paidTwiceWhy(write, cell, fault);
        if (QTest::currentTestFailed())
            return;
        table_ << QStringLiteral("%1 | %2 | %3 | %4%5")
                      .arg(write.name, QString::fromLatin1(kMoneyFaults.at(int(fault)).second), whatTheUserSaw(), write.kept(cell),
                           paidTwice.isEmpty() ? QString() : QStringLiteral(" (paid twice: %1)").arg(paidTwice));
        keep(write, cell);
    }

    // A money row's customer pays once: what the peer took in the cell and the sale's cash come
    // to the sale's amount, to the cent. Otherwise the row says why the till cannot know (the
    // reason, returned), and, but for the peer's own refusal, the staff were told to check.
    QString paidTwiceWhy(const WriteRow& write, const Cell& cell, MoneyFault fault)
    {
        if (!write.takenAtPeer)
            return {};
        const QJsonArray sales = store_->office->savedSales();
        [&] { QCOMPARE(sales.size() - cell.salesBefore, qsizetype(1)); }();
        if (QTest::currentTestFailed())
            return {};
        constexpr qint64 cashType = 1;
        qint64 amount = 0;
        qint64 cash = 0;
        for (const QJsonValue& payment : sales.last().toObject().value(QLatin1String("Payments")).toArray()) {
            const qint64 cents = std::llround(payment.toObject().value(QLatin1String("Amount")).toDouble() * 100);
            amount += cents;
            if (payment.toObject().value(QLatin1String("PaymentTypeId")).toInteger() == cashType)
                cash += cents;
        }
        const qint64 taken = write.takenAtPeer(cell);
        if (taken + cash == amount)
            return {};
        const auto because = std::find_if(write.paidTwiceBecause.cbegin(), write.paidTwiceBecause.cend(),
                                          [fault](const auto& entry) { return entry.first == fault; });
        [&] {
            QVERIFY2(because != write.paidTwiceBecause.cend(),
                     qPrintable(QStringLiteral("the peer took %1, the sale of %2 took %3 in cash; the staff saw: %4")
                                    .arg(taken)
                                    .arg(amount)
                                    .arg(cash)
                                    .arg(whatTheUserSaw())));
            if (fault != MoneyFault::RefusedAfterCarriedOut)
                QVERIFY2(told(write.lostTold) && told(write.namedAtClose), qPrintable(whatTheUserSaw()));
        }();
        return because != write.paidTwiceBecause.cend() ? because->second : QString();
    }

    // A day close whose answer was lost outlives a restart of the app: the register's next close
    // finds it, prints its Z report once, and sends nothing again.
    void aDayCloseLostThenRestartedIsFoundNotSentAgain()
    {
        const WriteRow write = dayCloseRow();
        Cell cell = cellIn(Column::LostAnswer);
        write.open(cell);
        if (QTest::currentTestFailed())
            return;
        alerts().clear();
        const int requestsBefore = requestsTo(write);
        arm(write, sim::Fault::Kind::DropAfter);
        write.tap(cell);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(told(write.lostTold), 15000);
        QCOMPARE(write.kept(cell), cell.keptFirst);
        closeAlert();

        // The app goes down and starts again: nothing of the run is left but the profile.
        app_.close();
        settle();
        WriteRoad::shared().forget(dayclosewrites::key());
        StateController::replaceShared();
        SettingsController::shared().setUserSettings(nullptr);
        app_.showLogin();
        app_.signIn(demoUser, demoPassword);
        alerts().clear();

        // The register's next close finds it on opening: shown as stored, its Z report printed
        // once, nothing sent again.
        auto* list = Storyboard::instantiate<FiscalDayClosesViewController>(QStringLiteral("Second"),
                                                                            QStringLiteral("fiscalDayClosesViewController"));
        QVERIFY(list);
        app_.mainNavigation()->pushViewController(list, false);
        settle();
        BarButtonItem* add = list->navigationItem()->rightBarButtonItem();
        QVERIFY(add);
        add->trigger();
        settle();
        cell.screen = qobject_cast<FiscalDayClosesDetailViewController*>(app_.mainNavigation()->topViewController());
        QVERIFY(cell.screen);
        QTRY_VERIFY_WITH_TIMEOUT(write.finished(cell), 15000);
        settle();
        QCOMPARE(requestsTo(write) - requestsBefore, 1);
        QCOMPARE(write.kept(cell), cell.keptFirst);
        write.check(cell);
        table_ << QStringLiteral("%1 | lost answer, then a restart | %2 | %3").arg(write.name, whatTheUserSaw(), write.kept(cell));
    }
};

// The writes of the sale, the catalogue, the work orders, the customers and the day close.
class WriteFaultTableTests : public WriteFaultTable
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WriteFaultTable::initTestCase(); }
    void cleanupTestCase() { WriteFaultTable::cleanupTestCase(); }
    void init() { WriteFaultTable::init(); }
    void cleanup() { WriteFaultTable::cleanup(); }
    void everyWriteUnderEveryFault_data() { WriteFaultTable::everyWriteUnderEveryFault_data(rows()); }
    void everyWriteUnderEveryFault() { WriteFaultTable::everyWriteUnderEveryFault(rows()); }
};

// The writes of the loyalty programme and the customer's companions (documents, consent,
// prescribers, appointments).
class LoyaltyWriteFaultTableTests : public WriteFaultTable
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WriteFaultTable::initTestCase(); }
    void cleanupTestCase() { WriteFaultTable::cleanupTestCase(); }
    void init() { WriteFaultTable::init(); }
    void cleanup() { WriteFaultTable::cleanup(); }
    void everyWriteUnderEveryFault_data() { WriteFaultTable::everyWriteUnderEveryFault_data(loyaltyAndCompanionRows()); }
    void everyWriteUnderEveryFault() { WriteFaultTable::everyWriteUnderEveryFault(loyaltyAndCompanionRows()); }
};

// The money writes that go by GET, and the day close found again after a restart.
class MoneyWriteFaultTableTests : public WriteFaultTable
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WriteFaultTable::initTestCase(); }
    void cleanupTestCase() { WriteFaultTable::cleanupTestCase(); }
    void init() { WriteFaultTable::init(); }
    void cleanup() { WriteFaultTable::cleanup(); }
    void moneyWritesUnderEveryFault_data() { WriteFaultTable::moneyWritesUnderEveryFault_data(); }
    void moneyWritesUnderEveryFault() { WriteFaultTable::moneyWritesUnderEveryFault(); }
    void aDayCloseLostThenRestartedIsFoundNotSentAgain() { WriteFaultTable::aDayCloseLostThenRestartedIsFoundNotSentAgain(); }
};

BREVAN_TEST(WriteFaultTableTests)
BREVAN_TEST(LoyaltyWriteFaultTableTests)
BREVAN_TEST(MoneyWriteFaultTableTests)
#include "WriteFaultTableTests.moc"
