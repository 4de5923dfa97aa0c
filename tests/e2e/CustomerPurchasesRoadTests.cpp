// A customer's purchases through the app's screens against the simulated store: her dashboard's
// best-sales pie gives each family the share of her money the store's receipts say, a slice
// opens her purchases of that family, and a receipt of hers opens with its rows as the store
// keeps them.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "customers/CustomerDashboardViewController.h"
#include "customers/DashboardFigures.h"
#include "documents/DocumentsScreens.h"
#include "documents/ReceiptCustomCell.h"
#include "documents/ReceiptDetailViewController.h"
#include "documents/ReceiptViewController.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "sale/CartItemCustomCell.h"

#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace e2e_testing;

namespace {
// A row of a receipt as the store keeps it: its product's code and family, and what it took.
struct KeptRow
{
    QString receiptId;
    QString code;
    QString family;
    qint64 familyId = 0;
    // The row's net value with VAT included; the shares, the family totals and the receipt totals
    // expected below are sums of this field.
    double value = 0;
};

// Flattens the movements of the customer's receipts into one list, in the store's order. Ids are
// compared without regard to case; a customer with no receipts gives an empty list.
QList<KeptRow> rowsOfCustomer(const sim::StoreData& data, const QString& contactId)
{
    QList<KeptRow> rows;
    for (const QJsonValue& value : data.pastReceipts()) {
        const QJsonObject receipt = value.toObject();
        if (receipt.value("ContactId").toString().compare(contactId, Qt::CaseInsensitive) != 0)
            continue;
        for (const QJsonValue& movement : receipt.value("Movements").toArray()) {
            const QJsonObject product = movement.toObject().value("WSStyleInfo").toObject();
            // The braces fill KeptRow by position, so this order must follow the struct's fields:
            // the first three are all strings, and swapping two of them would still compile.
            rows.append({receipt.value("ReceiptId").toString(), product.value("Code").toString(),
                         product.value("ProductFamilyName").toString(), product.value("ProductFamilyId").toInteger(),
                         movement.toObject().value("NetRowValueVatIncluded").toDouble()});
        }
    }
    return rows;
}

QString euros(double amount)
{
    return formatAmount(amount) + QStringLiteral(" \u20AC");
}
}

class CustomerPurchasesRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes QtTest skip the test itself, so the app is not installed on a
        // folder that could not be created.
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerDocumentScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }

    // Runs while journal_ still exists; the folder is deleted only later, when the test object is
    // destroyed.
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    // The expected codes, shares and totals are computed from the store's own JSON, not from the
    // app, so an error in the app's sums cannot hide in both sides of a comparison.
    void herBestSalesAndHerReceiptsAreTheStores()
    {
        // Declared before the window, so it is destroyed after it and the store outlives the app's
        // screens.
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        MasterViewController* list = app.customerList();
        QVERIFY(list);

        // The customer who bought of the most families, and what she spent on each.
        const sim::StoreData& data = store.office->data();
        QJsonObject customer;
        QList<KeptRow> rows;
        qsizetype families = 0;
        for (const QJsonValue& value : data.customers()) {
            const QList<KeptRow> hers = rowsOfCustomer(data, value.toObject().value("ContactId").toString());
            QSet<QString> bought;
            for (const KeptRow& row : hers)
                bought.insert(row.family);
            // The strict comparison keeps the first customer on a tie, and starting from 0 passes
            // over those without purchases. Rows of families A, A and B count as two, since the
            // set holds each name once.
            if (bought.size() > families) {
                families = bought.size();
                customer = value.toObject();
                rows = hers;
            }
        }
        QVERIFY2(families >= 2, "no customer of the store bought of two families");
        QMap<QString, double> spent;
        double total = 0;
        for (const KeptRow& row : std::as_const(rows)) {
            spent[row.family] += row.value;
            total += row.value;
        }
        // The map hands the families over in name order and the stable sort keeps that order
        // between equal amounts, so the expected sequence is the same on each run.
        QList<std::pair<QString, double>> bySpending(spent.keyValueBegin(), spent.keyValueEnd());
        std::stable_sort(bySpending.begin(), bySpending.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

        // Her dashboard, opened from the customer list.
        const QString name = customer.value("LastName").toString() + u' ' + customer.value("FirstName").toString();
        int listed = -1;
        for (int n = 0; n < list->tableView->count(); ++n) {
            if (list->tableView->item(n)->text().startsWith(name))
                listed = n;
        }
        QVERIFY(listed >= 0);
        // The row must be scrolled into view first: visualItemRect gives viewport coordinates, and
        // the centre of a row out of view would lie outside the area that takes the click.
        list->tableView->scrollToItem(list->tableView->item(listed));
        QTest::mouseClick(list->tableView->viewport(), Qt::LeftButton, {},
                          list->tableView->visualItemRect(list->tableView->item(listed)).center());
        CustomerDashboardViewController* dashboard = nullptr;
        // The assignment inside the condition is intended: the cast gives null while another
        // screen is on top, which keeps the wait going, and leaves the pointer set once the
        // dashboard arrives.
        QVERIFY(QTest::qWaitFor([&] {
            return (dashboard = qobject_cast<CustomerDashboardViewController*>(app.mainNavigation()->topViewController()));
        }));
        settle();

        // The pie: a slice per family, largest first, with its share of her money.
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->slices().isEmpty(), 15000);
        const QList<dashboard::Slice> slices = dashboard->slices();
        // Three families give three slices, seven give five: the four largest and one for the
        // remainder.
        QCOMPARE(slices.size(), std::min<qsizetype>(bySpending.size(), 5));
        for (qsizetype n = 0; n < slices.size() && n < 4; ++n) {
            QCOMPARE(slices.at(n).name, bySpending.at(n).first);
            // Shares are percentages: 30 spent out of 120 must give 25. The tolerance absorbs
            // rounding when the app adds the same doubles in another order.
            QVERIFY2(std::abs(slices.at(n).share - bySpending.at(n).second * 100 / total) < 1e-6,
                     qPrintable(QStringLiteral("%1: %2").arg(slices.at(n).name).arg(slices.at(n).share)));
        }
        // With exactly five families the last slice still carries the collective name, though it
        // holds one family. For spendings of 50, 20, 10, 8, 7 and 5 the rest is 12, a share of 12.
        if (bySpending.size() > 4) {
            double rest = 0;
            for (qsizetype n = 4; n < bySpending.size(); ++n)
                rest += bySpending.at(n).second;
            QCOMPARE(slices.at(4).name, localized(QStringLiteral("Others")));
            QVERIFY(std::abs(slices.at(4).share - rest * 100 / total) < 1e-6);
        }
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-customer-best-sales"));

        // The largest slice opens her purchases of that family, as her receipts hold them.
        dashboard->sliceTapped(0);
        ReceiptDetailViewController* purchases = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            return (purchases = qobject_cast<ReceiptDetailViewController*>(app.mainNavigation()->topViewController()));
        }));
        settle();
        QStringList expected;
        // Codes go into a list and not a set, so a product bought twice must be shown twice.
        for (const KeptRow& row : std::as_const(rows)) {
            if (row.family == bySpending.first().first)
                expected << row.code;
        }
        QStringList shown;
        for (int r = 0; r < purchases->tableView->rowCount(); ++r)
            shown << purchases->cellAt(r)->productCode->text();
        // Both sides are sorted because only the content is checked here, not the order of the
        // rows on the screen.
        expected.sort();
        shown.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(purchases->receiptTotal->text(), euros(bySpending.first().second));
        // Brings the dashboard back on top; it stayed on the navigation stack, so the pointer
        // taken earlier is used again below.
        app.mainNavigation()->popViewController(false);
        settle();

        // Her receipts: each opens with its rows as the store keeps them.
        dashboard->btSales_Click();
        ReceiptViewController* receipts = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            return (receipts = qobject_cast<ReceiptViewController*>(app.mainNavigation()->topViewController()));
        }));
        settle();
        const QList<std::shared_ptr<Receipt>> listedReceipts = StateController::shared()._receiptView;
        QVERIFY(receipts->tableView->rowCount() > 0);
        QCOMPARE(receipts->tableView->rowCount(), int(listedReceipts.size()));
        // Her first receipt of goods (the receipts of an order's advance are financial and do not open).
        const auto goods = std::find_if(listedReceipts.begin(), listedReceipts.end(), [](const std::shared_ptr<Receipt>& receipt) {
            return receipt && receipt->receiptType == QLatin1String("E");
        });
        QVERIFY(goods != listedReceipts.end());
        const std::shared_ptr<Receipt> first = *goods;
        // The table's rows are taken to follow the list's order, so the distance from its start is
        // the row: a match at the third entry selects row 2.
        receipts->selectRow(int(goods - listedReceipts.begin()));
        ReceiptDetailViewController* detail = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            return (detail = qobject_cast<ReceiptDetailViewController*>(app.mainNavigation()->topViewController()));
        }));
        settle();
        QStringList kept;
        double keptTotal = 0;
        for (const KeptRow& row : std::as_const(rows)) {
            // Compared as parsed ids, so braces or letter case in the store's text make no
            // difference.
            if (QUuid::fromString(row.receiptId) == first->receiptId) {
                kept << row.code;
                keptTotal += row.value;
            }
        }
        QStringList opened;
        for (int r = 0; r < detail->tableView->rowCount(); ++r)
            opened << detail->cellAt(r)->productCode->text();
        kept.sort();
        opened.sort();
        // Without this check, two empty lists would compare equal and the test would pass having
        // compared no rows.
        QVERIFY(!kept.isEmpty());
        QCOMPARE(opened, kept);
        QCOMPARE(detail->receiptTotal->text(), euros(keptTotal));
    }
};

BREVAN_TEST(CustomerPurchasesRoadTests)
#include "CustomerPurchasesRoadTests.moc"
