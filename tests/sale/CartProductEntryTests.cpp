// A decoded product joining the sale: the serial number, price and quantity dialogs and their
// OK rules, the pricing of the product alone and then of the whole cart, what follows for a
// code from a screen above the cart or from the wedge, and products picked in the catalogue.
#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

#include <QApplication>

using namespace cart_testing;

// Feeds products into the cart in three ways, as a code typed into the search and answered by the
// decoder, as a direct call of addDecodedProduct(), and as a pick through the catalogue's
// listener. It then follows them through the entry dialogs to the row, the engine requests and the
// screen left on top. The alert recorder stands in for the user, so a dialog must be open before a
// field is filled or a button tapped. Each test starts with a newly shown cart, whose own engine
// request is already counted, so tests on request numbers take a baseline or include it.
class CartProductEntryTests : public CartScreenTestBase
{
    Q_OBJECT

    bool okEnabled() const
    {
        // Reads the first button, which is the confirming one in the price and quantity dialogs.
        // The result is also false when no alert is open, so the tests check the dialog's message
        // before relying on a disabled button.
        const AlertController* open = AlertRecorder::instance().openAlert();
        return open && !open->actions().isEmpty() && open->actions().first()->isEnabled();
    }

private Q_SLOTS:
    void initTestCase() { registerCartScreens(); }
    void init()
    {
        setUpBackOffice();
        showCart();
    }
    void cleanup() { tearDownCart(); }

    // ---- Pricing ---------------------------------------------------------------------------------

    void aProductIsPricedAloneThenTheWholeCartAndTheScreenAboveCloses()
    {
        fillCart({product("A", 10)});
        // Showing and filling the cart already caused requests. The baseline also serves as the
        // index of the first new body further down.
        const int before = engine_.requests();
        server_->on("POST", decoderPath, decoded(1, productJson("F1", 25)));
        typeCode(QStringLiteral("8001"));
        // The product alone, the whole cart, then the cart showing again once the search closed.
        QCOMPARE(engine_.requests() - before, 3);
        // The first new request carries F1 alone, though A is already in the cart. The second
        // carries both.
        const QJsonArray alone = engine_.bodies.at(before).value("Items").toArray();
        QCOMPARE(alone.size(), 1);
        QCOMPARE(alone.at(0).toObject().value("ProductCode").toString(), QStringLiteral("F1"));
        QCOMPARE(engine_.bodies.at(before + 1).value("Items").toArray().size(), 2);
        QCOMPARE(topScreen(), cart_.data());
        QCOMPARE(StateController::shared()._barcodeInfo->Code, QStringLiteral("F1"));
        QCOMPARE(cart_->tableView->rowCount(), 4);
        QCOMPARE(cart_->quantity, (QList<double>{1, 1}));
        // 10 for A plus 25 for F1.
        QCOMPARE(cart_->buttonPayment->text(), QStringLiteral("Pay 35.00€"));
    }

    void anEngineThatFailsDoesNotStopTheProduct_data() { addFailureRows(); }
    void anEngineThatFailsDoesNotStopTheProduct()
    {
        QFETCH(Reply, failure);
        server_->on("POST", enginePathV2, failure);
        server_->on("POST", decoderPath, decoded(1, productJson("F1", 25)));
        typeCode(QStringLiteral("8001"));
        // The appearance, the product alone, the cart, the cart showing again.
        QCOMPARE(requestsTo(enginePathV2), 4);
        // The product is kept although no price came back, and the sale stays marked as not
        // recalculated, so that it can be priced again later.
        QCOMPARE(sale()->cartItems.size(), 1);
        QVERIFY(!sale()->isRecalculated);
        QCOMPARE(topScreen(), cart_.data());
    }

    // ---- Entry dialogs -------------------------------------------------------------------------------

    void aSerialNumberIsAskedUntilGivenAndNothingElse()
    {
        // The product also wants a price and allows two decimals, each of which opens a dialog by
        // itself. The serial number takes precedence, and the other two must not be asked.
        server_->on("POST", decoderPath,
                    decoded(1, productJson("SN", 300, {{"HasSerialNumber", true}, {"IsPriceChangeRequired", true},
                                                       {"DecimalPlaces", 2}})));
        typeCode(QStringLiteral("8003"));
        QCOMPARE(alerts().last().message, QStringLiteral("Enter the serial number"));
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Apply", "Cancel"}));
        QVERIFY(alerts().tap(QStringLiteral("Apply"))); // empty: asked again
        QCOMPARE(alerts().count(), 2);
        QCOMPARE(alerts().last().message, QStringLiteral("Enter the serial number"));
        QVERIFY(alerts().fillTextField(0, QStringLiteral("SN-0042")));
        QVERIFY(alerts().tap(QStringLiteral("Apply")));
        settle();
        // Still two alerts, the first question and its repetition: neither a price nor a quantity
        // dialog followed.
        QCOMPARE(alerts().count(), 2);
        QCOMPARE(sale()->cartItems.size(), 1);
        QCOMPARE(sale()->cartItems.first()->serialNumber, std::optional<QString>("SN-0042"));
        QCOMPARE(sale()->cartItems.first()->Quantity, 1.0);
        QCOMPARE(cart_->itemCell(0)->productCode->text(), QStringLiteral("SN - SN-0042"));
        QCOMPARE(topScreen(), cart_.data());
    }

    // What Cancel closes depends on where the code came from. For a pushed screen it closes that
    // screen; for the hidden field there is no such screen, and whatever is on top must stay.
    void cancellingTheSerialNumberClosesTheScreenAboveOnly()
    {
        auto serial = product(QStringLiteral("SN"), 300);
        serial->hasSerialNumber = true;
        push(navigation_, new StubScreen(QStringLiteral("scannerViewController")));
        cart_->addDecodedProduct(serial, CodeEntrySource::pushedScreen);
        QVERIFY(alerts().tap(QStringLiteral("Cancel")));
        QCOMPARE(topScreen(), cart_.data());
        cart_->addDecodedProduct(serial, CodeEntrySource::hiddenField);
        // Pushed while the dialog is open. A Cancel that simply closed the top screen would remove
        // this unrelated one.
        push(navigation_, new StubScreen(QStringLiteral("elsewhere")));
        QVERIFY(alerts().tap(QStringLiteral("Cancel")));
        QCOMPARE(topScreen()->objectName(), QStringLiteral("elsewhere"));
        QVERIFY(sale()->cartItems.isEmpty());
    }

    // Two rules apply together: the text must be a number with a point and at most two decimals,
    // and its value must be above zero. So 0.00 fails by value, 12.345 by its decimals, and 12,34
    // by its comma.
    void thePriceDialogTakesOnlyAPriceAboveZeroWithCents_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing typed") << "" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0.00") << "0.00" << false;
        QTest::newRow("three decimals") << "12.345" << false;
        QTest::newRow("a comma") << "12,34" << false;
        QTest::newRow("two decimals") << "12.34" << true;
        QTest::newRow("a whole price") << "12" << true;
    }
    void thePriceDialogTakesOnlyAPriceAboveZeroWithCents()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        auto priced = product(QStringLiteral("PR"), 0);
        priced->IsPriceChangeRequired = true;
        cart_->addDecodedProduct(priced, CodeEntrySource::hiddenField);
        QCOMPARE(alerts().last().title, QStringLiteral("Product PR"));
        QCOMPARE(alerts().last().message, QStringLiteral("Enter the price"));
        QVERIFY(!okEnabled()); // nothing typed yet
        QVERIFY(alerts().fillTextField(0, typed));
        QCOMPARE(okEnabled(), enabled);
    }

    void aPriceThenADecimalQuantityMakeTheRow()
    {
        auto weighed = product(QStringLiteral("W"), 0);
        weighed->IsPriceChangeRequired = true;
        // Two decimal places have two effects: the quantity is asked at all, prefilled as 1.00,
        // and entries with more decimals, such as 1.505, keep the button disabled.
        weighed->DecimalPlaces = 2;
        cart_->addDecodedProduct(weighed, CodeEntrySource::hiddenField);
        QVERIFY(alerts().fillTextField(0, QStringLiteral("4.20")));
        QVERIFY(alerts().tap(localized(QStringLiteral("Ok"))));
        QCOMPARE(alerts().last().message, QStringLiteral("Enter the quantity"));
        QCOMPARE(alerts().last().fields.at(0).text, QStringLiteral("1.00"));
        // The prefilled quantity is valid as it stands, unlike the empty price field, so the user
        // may confirm at once.
        QVERIFY(okEnabled());
        QVERIFY(alerts().fillTextField(0, QStringLiteral("1.505")));
        QVERIFY(!okEnabled());
        QVERIFY(alerts().fillTextField(0, QStringLiteral("1.5")));
        QVERIFY(okEnabled());
        QVERIFY(alerts().tap(localized(QStringLiteral("Ok"))));
        settle();
        QCOMPARE(sale()->cartItems.size(), 1);
        QCOMPARE(sale()->cartItems.first()->Quantity, 1.5);
        QCOMPARE(sale()->cartItems.first()->GrossUnitValue, 4.2);
        // 4.20 x 1.5 = 6.30, which shows that both typed values reached the pricing.
        QCOMPARE(cart_->buttonPayment->text(), QStringLiteral("Pay 6.30€"));
        // The focus must return to this field after the dialogs, so that the next code entered
        // reaches the cart.
        QCOMPARE(QApplication::focusWidget(), cart_->fakeTextField.data());
    }

    // The decimal places come from the server: a broken reply's must not size the dialog's text.
    void theQuantityDialogShowsDecimalPlacesWithinSix_data()
    {
        QTest::addColumn<qint64>("decimalPlaces");
        QTest::addColumn<QString>("shown"); // the dialog's first quantity; empty: no dialog
        QTest::newRow("none: no dialog") << qint64(0) << "";
        QTest::newRow("fewer than none: no dialog") << qint64(-3) << "";
        QTest::newRow("two") << qint64(2) << "1.00";
        QTest::newRow("six") << qint64(6) << "1.000000";
        QTest::newRow("beyond six: six") << qint64(7) << "1.000000";
        QTest::newRow("the largest 32-bit number: six") << qint64(2147483647) << "1.000000";
        // 4294967298 is 2^32 + 2. Cut to 32 bits it would become 2 and show 1.00, so the limit of
        // six has to be applied to the full 64-bit value first.
        QTest::newRow("beyond 32 bits: six") << qint64(4294967298) << "1.000000";
    }
    void theQuantityDialogShowsDecimalPlacesWithinSix()
    {
        QFETCH(qint64, decimalPlaces);
        QFETCH(QString, shown);
        auto measured = product(QStringLiteral("M"), 5);
        measured->DecimalPlaces = decimalPlaces;
        cart_->addDecodedProduct(measured, CodeEntrySource::hiddenField);
        settle();
        // Without decimal places the product goes straight into the cart, with no dialog.
        if (shown.isEmpty()) {
            QVERIFY(alerts().alerts().isEmpty());
            QCOMPARE(sale()->cartItems.size(), 1);
            return;
        }
        QCOMPARE(alerts().last().message, QStringLiteral("Enter the quantity"));
        QCOMPARE(alerts().last().fields.at(0).text, shown);
        // Builds a number with one decimal too many: the text 1.00 has four characters, which
        // gives three fives and so 1.555. For six places it gives seven fives.
        QVERIFY(alerts().fillTextField(0, QStringLiteral("1.") + QString(shown.size() - 1, QLatin1Char('5'))));
        QVERIFY(!okEnabled());
    }

    // ---- Catalogue picks --------------------------------------------------------------------------

    void aCataloguePickIsAddedOnlyWhenItMayBeSold_data()
    {
        QTest::addColumn<std::optional<bool>>("posSale");
        QTest::addColumn<std::optional<bool>>("outOfStockSale");
        QTest::addColumn<std::optional<qint64>>("stock");
        QTest::addColumn<QString>("notice");
        // The stock of 3 and the permission to sell without stock would both allow the sale, so
        // the unset till permission alone refuses it. Unset counts as no.
        QTest::newRow("not for the till") << std::optional<bool>() << std::optional<bool>(true)
                                          << std::optional<qint64>(3) << "Article cannot be sold in cash register.";
        QTest::newRow("out of stock") << std::optional<bool>(true) << std::optional<bool>()
                                      << std::optional<qint64>(0)
                                      << "Article is out of stock.Cannot be sold in cash register.";
        // An unknown stock is treated like a stock of zero, not like an unlimited one.
        QTest::newRow("no stock known") << std::optional<bool>(true) << std::optional<bool>(false)
                                        << std::optional<qint64>()
                                        << "Article is out of stock.Cannot be sold in cash register.";
        // With stock available, the unset permission for sales without stock plays no part.
        QTest::newRow("in stock") << std::optional<bool>(true) << std::optional<bool>() << std::optional<qint64>(2)
                                  << "Product added to the shopping cart.";
        QTest::newRow("out of stock but allowed") << std::optional<bool>(true) << std::optional<bool>(true)
                                                  << std::optional<qint64>(0) << "Product added to the shopping cart.";
    }
    void aCataloguePickIsAddedOnlyWhenItMayBeSold()
    {
        QFETCH(std::optional<bool>, posSale);
        QFETCH(std::optional<bool>, outOfStockSale);
        QFETCH(std::optional<qint64>, stock);
        QFETCH(QString, notice);
        auto picked = product(QStringLiteral("CAT"), 49);
        picked->IsPosSaleEnabled = posSale;
        picked->IsOutOfStockSaleEnabled = outOfStockSale;
        picked->AvailableStockQuantity = stock;
        auto* catalogue = new StubScreen(QStringLiteral("productViewFamilyUserControl"));
        push(navigation_, catalogue);
        // Goes through the interface the catalogue uses, and passes the catalogue screen along so
        // that the notice can be shown on it and not on the cart.
        IProductSelectorListener* listener = cart_.data();
        const int before = engine_.requests();
        listener->productSelected(picked, catalogue);
        settle();
        QCOMPARE(alerts().last().message, notice);
        QVERIFY(alerts().last().isNotice());
        QCOMPARE(alerts().last().from, catalogue);
        // The expected text also decides the expected result, so changing the wording in the table
        // means changing it here too.
        const bool added = notice == QLatin1String("Product added to the shopping cart.");
        QCOMPARE(sale()->cartItems.size(), added ? 1 : 0);
        QCOMPARE(engine_.requests() - before, added ? 1 : 0); // not priced alone first
        if (added) {
            // The row must hold its own object, so that later changes to the row do not reach the
            // product still held by the catalogue.
            QVERIFY(sale()->cartItems.first()->barcodeInfo != picked); // a copy
            QCOMPARE(listener->badgeCount(), 1);
        }
    }

    void theCatalogueAsksTheCartHowToShowItsAction()
    {
        IProductSelectorListener* listener = cart_.data();
        QCOMPARE(listener->actionTitle(), QStringLiteral("Add to cart"));
        QVERIFY(listener->isActionEnabled());
        QVERIFY(listener->isBagButtonEnabled());
        sale()->addItem(product(QStringLiteral("A"), 1, 0));
        sale()->addItem(product(QStringLiteral("B"), 1, 2));
        // Quantities 0 and 2 give a badge of 1: the row without pieces is left out, and the other
        // counts once, not as two pieces.
        QCOMPARE(listener->badgeCount(), 1);
    }
};

BREVAN_TEST(CartProductEntryTests)
#include "CartProductEntryTests.moc"
