// The rows of a receipt and a customer's purchases: the requests, the row texts and the
// discount mark, the summary, putting a row back into the cart with the badge, the bag and info
// buttons, failures, and a picture of it.
#include "DocumentsTestSupport.h"
#include "TestRegistry.h"

#include "documents/ReceiptDetailViewController.h"
#include "records/SalesDocumentRecords.h"
#include "sale/CartItemCustomCell.h"
#include "ui/MJBadgeBarButton.h"

using namespace documents_testing;

namespace {

// Builds one row as the server sends it, with the product nested under productKey: WSStyleInfo for
// a receipt's rows, WSBarcodeInfo for a customer's purchases. Prices travel as strings. The gross
// is for one unit and the net for the whole row, so 2.0 at 100.0 with a net of 180.0 is a row sold
// 20.00 below list.
QJsonObject movementRow(const QString& code, const QJsonValue& quantity, const QString& gross, const QString& net,
                        const char* productKey = "WSStyleInfo")
{
    QJsonObject row{{"MovementId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {"GrossUnitValueVatIncluded", gross},
                    {"NetRowValueVatIncluded", net},
                    {QLatin1String(productKey),
                     QJsonObject{{"Code", code}, {"Name", "Product " + code}, {"SizeCode", "52"}, {"ColorName", "Black"},
                                 {"SalePrice", gross}, {"VatId", 4}, {"VatRate", "22.0"}}}};
    // An undefined quantity leaves the key out altogether, which is not the same as sending null.
    // The badge test needs this for its row without a quantity.
    if (!quantity.isUndefined())
        row.insert("Quantity", quantity);
    return row;
}

// Decodes the receipt from JSON, as a server reply would be. Its total of 380.0 equals the two
// nets, 200.0 and 180.0, used by the tests with two rows. Without a customer the Contacts2 key is
// absent, which the bag test uses to hand the cart an empty contact.
std::shared_ptr<Receipt> receipt125(bool withCustomer = true)
{
    QJsonObject json{{"ReceiptId", receiptGuid}, {"ReceiptNumber", 125}, {"TotalAmount", "380.0"},
                     {"TransactionSign", 1},     {"ReceiptType", "E"},   {"Day", "2026-12-13T00:00:00"}};
    if (withCustomer)
        json.insert("Contacts2", customerJson());
    return decodeRecord<Receipt>(json);
}

}

// Each test goes through one of two helpers: showReceipt for the rows of one receipt,
// showPurchases for the rows of a customer. Both ask the same path, so the property set before the
// screen is shown decides the mode. screen_ is a QPointer and turns null if the screen is deleted,
// for instance after it leaves the navigation.
class ReceiptDetailTests : public DocumentsTestBase
{
    Q_OBJECT

    QPointer<ReceiptDetailViewController> screen_;

    // The reply is registered and the receipt set before the screen is shown, so its load finds
    // both in place. The default argument is evaluated anew at each call, so no two tests share a
    // receipt object.
    void showReceipt(const Reply& rows, std::shared_ptr<Receipt> receipt = receipt125())
    {
        server_->on("GET", odataPath + "WSMovementsView", rows);
        screen_ = make<ReceiptDetailViewController>(QStringLiteral("receiptDetailViewController"));
        QVERIFY(screen_);
        screen_->setProperty("receipt", QVariant::fromValue(receipt));
        showScreen(screen_);
    }

    // Sets a contact and family ids instead of a receipt. The property names are plain strings and
    // must match the screen's own spelling, familliesId included: for an undeclared name
    // setProperty just makes a dynamic property and no compiler complains.
    void showPurchases(const Reply& rows)
    {
        server_->on("GET", odataPath + "WSMovementsView", rows);
        screen_ = make<ReceiptDetailViewController>(QStringLiteral("receiptDetailViewController"));
        QVERIFY(screen_);
        screen_->setProperty("contact", QVariant::fromValue(decodeRecord<Contact>(customerJson())));
        screen_->setProperty("familliesId", QVariant::fromValue(QList<qint64>{3, 7}));
        showScreen(screen_);
    }

    // Keeps the order of the bar items, so the tests check which buttons are there and also how
    // they are arranged. An empty list means that the right side has no buttons.
    QStringList rightItemNames() const
    {
        QStringList names;
        for (BarButtonItem* item : screen_->navigationItem()->rightBarButtonItems())
            names << item->objectName();
        return names;
    }

private Q_SLOTS:
    // Qt Test calls this once for the class, while init and cleanup run around every test function
    // and again for each of its data rows.
    void initTestCase() { registerDocumentTestScreens(); }
    void init() { setUpDocuments(); }
    void cleanup() { tearDownDocuments(); }

    void receiptModeAsksForTheRowsAndShowsThem()
    {
        showReceipt(Reply::json(200, listReply({movementRow("MON0003", "1.0", "200.0", "200.0"),
                                                movementRow("SOL0002", "2.0", "100.0", "180.0")})));
        const auto requests = requestsTo(odataPath + "WSMovementsView");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(queryOf(requests.first()),
                 "$expand=WSStyleInfo&$filter=ReceiptId eq (guid'" + receiptGuid + "')");
        // The title joins the receipt number and its day: 125 and 2026-12-13 give 125-13/12/2026.
        QCOMPARE(screen_->title(), QStringLiteral("125-13/12/2026"));
        // Rows are counted, not units: the quantities 1.0 and 2.0 would add up to 3.
        QCOMPARE(screen_->nrOfProducts->text(), QStringLiteral("2 Products"));
        QCOMPARE(screen_->receiptTotal->text(), QStringLiteral("380.00 €"));
        QCOMPARE(rightItemNames(), (QStringList{"infoButton", "btnBarBadge"}));
        CartItemCustomCell* cell = screen_->cellAt(0);
        QVERIFY(cell);
        QCOMPARE(cell->productName->text(), QStringLiteral("Product MON0003"));
        QCOMPARE(cell->productCode->text(), QStringLiteral("MON0003"));
        QCOMPARE(cell->sizeCode->text(), QStringLiteral("52"));
        QCOMPARE(cell->productColor->text(), QStringLiteral("Black"));
        // The quantity keeps its decimal and ends in a blank, because the unit price follows it in
        // a label of its own.
        QCOMPARE(cell->quantity->text(), QStringLiteral("1.0 x "));
        QCOMPARE(cell->grossUnitValue->text(), QStringLiteral("200.00 €"));
        QCOMPARE(cell->netRowValue->text(), QStringLiteral("200.00 €"));
    }

    // The mark depends on quantity times gross against net, both taken in cents. Two at 100.0 make
    // 20000 cents, so a net of 180.0 (18000) is discounted and one of 200.0 is not.
    void aRowIsDiscountedWhenItsCentsAreBelowTheList_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("net");
        QTest::addColumn<bool>("discounted");
        QTest::newRow("two at 100.00 for 180.00") << "2.0" << "100.0" << "180.0" << true;
        QTest::newRow("two at 100.00 for 200.00") << "2.0" << "100.0" << "200.0" << false;
        // As doubles, 3.0 times 0.1 comes out slightly above 0.3, so a direct comparison would
        // strike the price through. In cents both sides are 30 and the row stays unmarked.
        QTest::newRow("a third of a cent below rounds away") << "3.0" << "0.1" << "0.3" << false;
        // The smallest difference that counts: 1000 cents against 999.
        QTest::newRow("one cent below") << "1.0" << "10.0" << "9.99" << true;
    }
    void aRowIsDiscountedWhenItsCentsAreBelowTheList()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, gross);
        QFETCH(QString, net);
        QFETCH(bool, discounted);
        showReceipt(Reply::json(200, listReply({movementRow("LEN0001", quantity, gross, net)})));
        CartItemCustomCell* cell = screen_->cellAt(0);
        QVERIFY(cell);
        // The two marks must go together: the gross price struck through and the net price in red.
        QCOMPARE(cell->isGrossStruckThrough(), discounted);
        QCOMPARE(cell->netRowValue->styleSheet().contains(QLatin1String("#ff3b30")), discounted);
    }

    void purchasesModeSumsTheRowsAndAsksByFamily()
    {
        showPurchases(Reply::json(200, listReply({movementRow("LAC0001", "1.0", "20.0", "20.0", "WSBarcodeInfo"),
                                                  movementRow("LAC0002", "1.0", "20.0", "10.5", "WSBarcodeInfo")})));
        const auto requests = requestsTo(odataPath + "WSMovementsView");
        QCOMPARE(requests.size(), 1);
        // Each family id becomes one clause joined by "or". The brackets keep the customer
        // condition in force for all of them, since "and" binds tighter than "or" in OData.
        QCOMPARE(queryOf(requests.first()), "$expand=WSBarcodeInfo&$filter=ContactId eq (guid'" + customerGuid
                                                + "') and (ProductFamilyId eq 3 or ProductFamilyId eq 7)");
        QCOMPARE(screen_->title(), QStringLiteral("Purchases"));
        // There is no receipt to take a total from here, so it is the sum of the nets: 20.0 + 10.5
        // = 30.50. The info button is missing as well, as it leads to the payment of a single
        // receipt.
        QCOMPARE(screen_->receiptTotal->text(), QStringLiteral("30.50 €"));
        QCOMPARE(rightItemNames(), (QStringList{"btnBarBadge"}));
        // The products expanded under the barcode key are read.
        QCOMPARE(screen_->cellAt(1)->productName->text(), QStringLiteral("Product LAC0002"));
    }

    void failuresAreReported_data() { addFailureRows(); }
    void failuresAreReported()
    {
        QFETCH(Reply, failure);
        showPurchases(failure);
        // The same failure is worded differently in the two modes: purchases show this general
        // message, a receipt the title about the network.
        QCOMPARE(alerts().last().message, QStringLiteral("An error has occurred.\nPlease try again!"));
        QVERIFY(rightItemNames().isEmpty());
        QCOMPARE(screen_->tableView->rowCount(), 0);
        // The first screen has to leave and its alerts have to go before the second mode is tried.
        // Otherwise last() could still find the alert of the purchases.
        pop(navigation_);
        alerts().clear();
        // A receipt whose rows did not come is not shown as a receipt without rows.
        showReceipt(failure);
        QCOMPARE(alerts().last().title, QStringLiteral("No network connection!"));
        QVERIFY(rightItemNames().isEmpty());
        QCOMPARE(screen_->nrOfProducts->text(), QStringLiteral("0 Products"));
    }

    void aReceiptWithoutRowsLosesItsButtons()
    {
        // An empty list is a successful answer, so the buttons go without an alert. The total
        // still reads 380.00 because it comes from the receipt and not from its rows.
        showReceipt(Reply::json(200, listReply({})));
        QVERIFY(rightItemNames().isEmpty());
        QCOMPARE(alerts().count(), 0);
        QCOMPARE(screen_->receiptTotal->text(), QStringLiteral("380.00 €"));
    }

    void addingARowSellsItsQuantityAgainAndCountsTheBadge_data()
    {
        QTest::addColumn<QJsonValue>("rowQuantity");
        QTest::addColumn<double>("added");
        QTest::addColumn<QString>("badge");
        // The cart already holds one piece. A quantity of -2.0 is added as 2.0, so the badge goes
        // from 1 to 3.
        QTest::newRow("a returned pair sells two") << QJsonValue("-2.0") << 2.0 << "3";
        QTest::newRow("no quantity sells one") << QJsonValue(QJsonValue::Undefined) << 1.0 << "2";
        // The sum is 2.5 and the badge shows a whole number, 2, while the cart line itself keeps
        // the exact 1.5.
        QTest::newRow("one and a half: 1.5 and 1 show 2") << QJsonValue("1.5") << 1.5 << "2";
    }
    void addingARowSellsItsQuantityAgainAndCountsTheBadge()
    {
        QFETCH(QJsonValue, rowQuantity);
        QFETCH(double, added);
        QFETCH(QString, badge);
        const auto cart = StateController::shared()._shoppingCart;
        QVERIFY(cart);
        // A product with another code comes first, so the row must become a second cart line, and
        // last() below is the line that was added.
        cart->addItem(product(QStringLiteral("SOLU0001"), 9.0, 1.0));
        showReceipt(Reply::json(200, listReply({movementRow("MON0003", rowQuantity, "120.0", "120.0")})));
        QCOMPARE(screen_->btnBarBadge->badgeValue(), QStringLiteral("1"));
        QVERIFY(clickButton(screen_->cellAt(0), QStringLiteral("addToCart")));
        // The item reaches the cart after a request to the engine, so the test waits for that
        // request and lets the events settle before it looks at the cart.
        QTRY_COMPARE(engine_.requests(), 1);
        settle();
        QCOMPARE(cart->cartItems.size(), 2);
        QCOMPARE(cart->cartItems.last()->Quantity, added);
        QCOMPARE(cart->cartItems.last()->barcodeInfo->Code, QStringLiteral("MON0003"));
        // The cart holds a copy: the row's product is not the cart's.
        QVERIFY(cart->cartItems.last()->barcodeInfo != StateController::shared()._movementView.first()->barcodeInfo);
        QCOMPARE(alerts().last().message, QStringLiteral("Product added to the shopping cart"));
        QVERIFY(alerts().last().isNotice());
        QCOMPARE(screen_->btnBarBadge->badgeValue(), badge);
    }

    void theBagOpensTheCartOnceAndHandsItTheCustomer()
    {
        const auto cart = StateController::shared()._shoppingCart;
        // The cart starts with some other customer and the receipt has none. Opening the cart must
        // overwrite the old contact even with nothing, or the sale would stay in the wrong name.
        cart->contact = decodeRecord<Contact>(customerJson(QStringLiteral("Old"), QStringLiteral("Customer")));
        showReceipt(Reply::json(200, listReply({movementRow("MON0003", "1.0", "120.0", "120.0")})),
                    receipt125(false));
        QVERIFY(clickButton(window_.get(), QStringLiteral("bagButton")));
        settle();
        QCOMPARE(topScreen(), menuCart_.data());
        QVERIFY(!cart->contact);
        QCOMPARE(menuCart_->property("isSlideButtonEnabled").toBool(), false);

        // With the cart already below, back to it rather than a second copy.
        navigation_->setViewControllers({root_, menuCart_, screen_}, false);
        settle();
        QVERIFY(clickButton(window_.get(), QStringLiteral("bagButton")));
        settle();
        QCOMPARE(navigation_->viewControllers(), (QList<ViewController*>{root_, menuCart_}));
        QCOMPARE(menuCart_->property("isSlideButtonEnabled").toBool(), true);
        menuCart_->setKeptWhenRemoved(false);
    }

    void infoOpensThePaymentDetails()
    {
        showReceipt(Reply::json(200, listReply({movementRow("MON0003", "1.0", "120.0", "120.0")})));
        QVERIFY(clickButton(window_.get(), QStringLiteral("infoButton")));
        settle();
        // The cast gives null if any other kind of screen is on top, so the check after it guards
        // the property reads.
        auto* status = qobject_cast<StubScreen*>(topScreen());
        QVERIFY(status);
        QCOMPARE(status->objectName(), QStringLiteral("TransactionStatusViewController"));
        QCOMPARE(status->property("receiptId").toString(), receiptGuid);
        // The payment is looked up for an existing receipt, so the status screen must not take it
        // for a new transaction.
        QCOMPARE(status->property("isNewTransaction").toBool(), false);
    }

    void picture()
    {
        showReceipt(Reply::json(200, listReply({movementRow("MON0003", "1.0", "200.0", "200.0"),
                                                movementRow("SOL0002", "2.0", "100.0", "180.0")})));
        const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-receipt-rows"));
        // The second row is the discounted one, 180.0 for two at 100.0.
        CartItemCustomCell* discounted = screen_->cellAt(1);
        const QRect net = areaIn(picture, window_.get(), discounted->netRowValue);
        // QColor(255, 59, 48) is the #ff3b30 of the style sheet. Smoothed text edges blend with
        // the background, so the check asks for more than ten pixels near the colour, not for an
        // exact match.
        QVERIFY(countNear(picture, net, QColor(255, 59, 48), 40) > 10);
        QVERIFY(discounted->btDeleteRow->isVisible());
    }
};

BREVAN_TEST(ReceiptDetailTests)

#include "ReceiptDetailTests.moc"
