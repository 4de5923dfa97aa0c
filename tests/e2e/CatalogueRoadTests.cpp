// A product found in the catalogue and sold, through the app's screens against the simulated
// store: the cart opens the catalogue, a family, a subfamily and a brand narrow the list, the
// product's detail shows the engine's promotional price, another colour and size of it go to
// the cart by the bag, and the sale saved in the back office holds that very style at that
// price.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "catalog/FilterCell.h"
#include "catalog/ItemTabBar.h"
#include "catalog/ProductDetailViewController.h"
#include "catalog/ProductFamilyViewController.h"
#include "catalog/ProductFilterDetailsViewController.h"
#include "catalog/ProductFiltersViewController.h"
#include "catalog/ProductSubfamilyViewController.h"
#include "catalog/ProductViewController.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/ProductSearchRecords.h"
#include "sale/ShoppingCartItem.h"
#include "sim/JsonValues.h"
#include "ui/ListCells.h"
#include "ui/MJBadgeBarButton.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/StrikeLabel.h"

#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace e2e_testing;

namespace {
// Taps a row of a list as a user would.
void tapRow(QListWidget* table, int row)
{
    // QVERIFY leaves only the function it stands in, so a bad row fails the test here while the
    // caller runs on. A title that rowTitled does not find arrives as -1 and is caught by this
    // check.
    QVERIFY(table && row >= 0 && row < table->count());
    // visualItemRect answers in viewport coordinates, so the row has to be scrolled into view
    // first; otherwise the centre of a row further down lies outside the viewport and the click
    // misses it.
    table->scrollToItem(table->item(row));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row)).center());
}

// Gives the first row that bears the title, or -1 when there is none or the table is null. A row
// drawn by its own widget is read from that widget's QLabel named textLabel, which it must have; a
// plain row is read from the item's text.
int rowTitled(QListWidget* table, const QString& title)
{
    for (int row = 0; table && row < table->count(); ++row) {
        const QString text = table->itemWidget(table->item(row))
            ? table->itemWidget(table->item(row))->findChild<QLabel*>(QStringLiteral("textLabel"))->text()
            : table->item(row)->text();
        // A row may carry something before its title, parted by a space: "3 Solaria" matches
        // "Solaria", but "NewSolaria" does not.
        if (text == title || text.endsWith(QLatin1Char(' ') + title))
            return row;
    }
    return -1;
}

// Waits up to 15 seconds for a screen of the given type to be on top and returns it, or null when
// the time runs out, so callers check the result before using it.
template <class Screen>
Screen* waitForTop(AppWindow& app)
{
    if (!QTest::qWaitFor([&app] { return qobject_cast<Screen*>(app.top()) != nullptr; }, 15000))
        return nullptr;
    // The top screen is looked up again after settling, because the events handled there may have
    // put another one on top; the caller then gets null and not a covered screen.
    settle();
    return qobject_cast<Screen*>(app.top());
}
}

class CatalogueRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        // The tests compare with English texts such as "Products: %1" and "Add to cart", so the
        // language is fixed before a screen is made.
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The journal's directory is a static setting, while journal_ removes its folder when this
    // object goes. The setting is therefore reset first.
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aProductFoundInTheCatalogueIsSoldInAnotherColourAndSize()
    {
        StoreOnLoopback store;
        store.printer.setNumbers(40, 3);
        store.configure();
        const sim::StoreData& data = store.office->data();
        AppWindow app;
        // The recorder is one shared instance, so alerts left by an earlier test are dropped
        // before this one signs in.
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        QVERIFY(app.openCart());

        // The cart's add button: a product, from the catalogue.
        QVERIFY(testing_support::clickButton(app.cart(), QStringLiteral("btAddNewItem")));
        settle();
        // The button's question is answered through the recorder, by the title of the choice in
        // the app's current language.
        QVERIFY(AlertRecorder::instance().tap(localized(QStringLiteral("Product"))));
        auto* families = waitForTop<ProductFamilyViewController>(app);
        QVERIFY(families);
        // The whole list is compared in order, which also pins the index tapped next: row 3,
        // counted from 0, is "Occhiali da sole".
        QCOMPARE(families->rowTitles(), (QStringList{"Lenti a contatto", "Lenti oftalmiche", "Montature", "Occhiali da sole",
                                                     "Servizi", "Soluzioni e accessori"}));
        tapRow(families->tableView, 3);
        auto* subfamilies = waitForTop<ProductSubfamilyViewController>(app);
        QVERIFY(subfamilies);
        QCOMPARE(subfamilies->rowTitles(), (QStringList{"Classici", "Polarizzati"}));
        tapRow(subfamilies->tableView, 1);
        auto* list = waitForTop<ProductViewController>(app);
        QVERIFY(list);

        // The polarised sunglasses: the store's data says which and how many.
        QList<QJsonObject> polarised;
        for (const QJsonValue& value : data.products()) {
            if (value.toObject().value("ProductSubfamilyId").toInteger() == 21)
                polarised << value.toObject();
        }
        // The label and the table must agree with the same count, so all the products of the
        // subfamily have to be in the list by now, not just a first part of them.
        QCOMPARE(list->lfNumberOfProducts->text(), QStringLiteral("Products: %1").arg(polarised.size()));
        QCOMPARE(list->tableView->count(), polarised.size());

        // Only Solaria's, chosen on the filter screens.
        QVERIFY(testing_support::clickButton(list, QStringLiteral("btFilterProducts")));
        settle();
        auto* filters = qobject_cast<ProductFiltersViewController*>(
            qobject_cast<NavigationController*>(list->presentedViewController())->topViewController());
        QVERIFY(filters);
        // The filters sit in a navigation controller of their own, presented over the list; the
        // brands screen is pushed there and not on the app's main navigation.
        tapRow(filters->tableView, rowTitled(filters->tableView, QStringLiteral("Brands")));
        auto* brands = qobject_cast<ProductFilterDetailsViewController*>(filters->navigationController()->topViewController());
        QVERIFY(brands);
        tapRow(brands->tableView, rowTitled(brands->tableView, QStringLiteral("Solaria")));
        // Back from the brands to the filters before applying, so that the choice is taken from
        // the filters screen as a user would leave it.
        filters->navigationController()->popViewController(true);
        settle();
        QVERIFY(testing_support::clickButton(filters->navigationController(), QStringLiteral("applyFilters")));
        settle();
        QList<QJsonObject> solaria;
        for (const QJsonObject& product : std::as_const(polarised)) {
            if (product.value("ProducerName").toString() == QLatin1String("Solaria"))
                solaria << product;
        }
        // Without a Solaria product the comparison below could pass with zero on both sides and
        // prove nothing about the filter.
        QVERIFY(!solaria.isEmpty());
        QCOMPARE(list->lfNumberOfProducts->text(), QStringLiteral("Products: %1").arg(solaria.size()));
        QCOMPARE(list->lfFilter->text(), QStringLiteral("1 Filter"));

        // A product in stock, by its row.
        const auto reply = StateController::shared().productsFilterResponse;
        // The index in the engine's reply serves as the table's row, so the list must show the
        // products in the reply's order. The loop stops at the first one in stock: with stocks 0,
        // 4, 7 it ends with row 1.
        int row = -1;
        QJsonObject chosen;
        for (int at = 0; at < reply->productsView.size() && row < 0; ++at) {
            const auto product = data.productById(reply->productsView.at(at)->ProductId);
            if (product && product->value("AvailableStockQuantity").toInteger() > 0) {
                row = at;
                chosen = *product;
            }
        }
        QVERIFY(row >= 0);
        tapRow(list->tableView, row);
        auto* detail = waitForTop<ProductDetailViewController>(app);
        QVERIFY(detail);
        // The sunglasses' family is 20 % off: the list price struck through beside the price.
        const double price = chosen.value("SalePrice").toDouble();
        // The price times 80 is the discounted price in cents, rounded to a whole cent and then
        // brought back to euros: 99.99 gives 7999.2, then 7999, then 79.99.
        const double promoted = std::round(price * 80) / 100;
        QCOMPARE(detail->lfPrice->text(), formatAmount(price) + QStringLiteral(" €"));
        QCOMPARE(detail->lfPromoPrice->text(), formatAmount(promoted) + QStringLiteral(" €"));
        QVERIFY(detail->lfPrice->isStruckThrough());
        QCOMPARE(detail->images.size(), 3);
        testing_support::grabToPng(app.window(), QStringLiteral("e2e-catalogue-detail"));

        // Another colour, and a size: the style the store has in both.
        const QJsonArray styles = data.stylesOf(chosen.value("ProductId").toString());
        QJsonObject wanted;
        for (const QJsonValue& style : styles) {
            // The style must differ in colour and have a barcode, since the label, the cart line
            // and the saved sale are all checked against that barcode. The first that fits is
            // taken.
            if (style.toObject().value("ColorName") != chosen.value("ColorName") && style.toObject().value("Barcode").isString()) {
                wanted = style.toObject();
                break;
            }
        }
        QVERIFY(!wanted.isEmpty());
        // Opens the picker of one tab, finds the row by its title and selects it. The checks
        // inside leave only this lambda, so a failed pick shows up again in the comparisons after
        // it.
        const auto pick = [&](int item, const QString& name) {
            detail->tabBarDidSelectItem(item);
            flushPickers();
            auto* navigation = qobject_cast<NavigationController*>(detail->presentedViewController());
            QVERIFY(navigation);
            auto* picker = qobject_cast<PopupSelectorViewController*>(navigation->topViewController());
            QVERIFY(picker);
            const int at = int(picker->rowTitles().indexOf(name));
            QVERIFY2(at >= 0, qPrintable(picker->rowTitles().join(',')));
            picker->didSelectRow(at);
            settle();
        };
        pick(ProductDetailViewController::ColorItem, wanted.value("ColorName").toString());
        // Picking a colour leaves no size chosen, which is why the colour is picked before the
        // size; only both together lead to the one barcode expected below.
        QVERIFY(!detail->barcodeInfo->SizeCode);
        pick(ProductDetailViewController::SizeItem, wanted.value("SizeCode").toString());
        QCOMPARE(detail->lfBarcode->text(), wanted.value("Barcode").toString());

        // Into the cart, and back to it by the bag.
        QCOMPARE(detail->tabBar->title(ProductDetailViewController::ActionItem), QStringLiteral("Add to cart"));
        QVERIFY(testing_support::clickButton(detail->tabBar, QStringLiteral("actionItem")));
        settle();
        // Having the line in the cart is not enough: its net value is compared further on, so the
        // wait also asks for the cart to be recalculated.
        QTRY_VERIFY_WITH_TIMEOUT(StateController::shared()._shoppingCart->cartItems.size() == 1
                                     && StateController::shared()._shoppingCart->isRecalculated,
                                 10000);
        QCOMPARE(detail->btnBarBadge->badgeValue(), QStringLiteral("1"));
        QVERIFY(testing_support::clickButton(app.navigation(), QStringLiteral("shoppingBag")));
        settle();
        // The bag must lead back to the very cart the test began with, so the pointers are
        // compared. The cast gives both sides the same type, as QCOMPARE needs.
        QCOMPARE(app.top(), static_cast<ViewController*>(app.cart()));
        const auto sold = StateController::shared()._shoppingCart->cartItems.first();
        QCOMPARE(sold->barcodeInfo->Barcode, std::optional<QString>(wanted.value("Barcode").toString()));
        QCOMPARE(sold->barcodeInfo->StyleId, std::optional<qint64>(wanted.value("StyleId").toInteger()));
        // Amounts are compared as whole cents, because a double such as 79.99 times 100 need not
        // be exactly 7999.
        QCOMPARE(std::llround(sold->NetRowValue * 100), std::llround(promoted * 100));

        // Paid in cash: the back office keeps that style at that price.
        NewPaymentViewController* entry = app.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), promoted));
        settle();
        // The print button is pressed only if the payments screen is on top after paying; either
        // way, the wait below decides whether the sale reached the back office.
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.office->savedSales().size() == 1, 15000);
        settle();
        const QJsonObject saved = store.office->savedSales().first().toObject();
        const QJsonArray items = saved.value("Items").toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject item = items.first().toObject();
        QCOMPARE(item.value("Barcode").toString(), wanted.value("Barcode").toString());
        QCOMPARE(item.value("StyleId").toInteger(), wanted.value("StyleId").toInteger());
        QCOMPARE(item.value("ProductCode").toString(), chosen.value("Code").toString());
        // A missing amount becomes -1, that is -100 cents, which no price can equal, so it fails
        // the comparison instead of passing as zero.
        QCOMPARE(std::llround(sim::numberOf(item.value("NetRowValueVatIncluded")).value_or(-1) * 100), std::llround(promoted * 100));
        // The saved line keeps the full list price beside the promotional one, so the discount can
        // still be read from the sale.
        QCOMPARE(std::llround(sim::numberOf(item.value("OriginalUnitValueVatIncluded")).value_or(-1) * 100), std::llround(price * 100));
        const QList<FakeFiscalPrinter::Document> receipts = store.fiscalReceipts();
        QCOMPARE(receipts.size(), 1);
        const FakeFiscalPrinter::Till till = FakeFiscalPrinter::tillOf(receipts.first(), data.printerDepartmentGroups());
        // The till's total is already in cents, so only the expected price is multiplied.
        QCOMPARE(till.total, std::llround(promoted * 100));
    }

private:
    static void flushPickers() { testing_support::flushEvents(); }
};

BREVAN_TEST(CatalogueRoadTests)
#include "CatalogueRoadTests.moc"
