// The cart table: row heights and cells, the edit strip's minus, plus, info and discount,
// quantities priced once when a row is left, discount causes and price changes, and deletion.
#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"

using namespace cart_testing;

namespace {
// Takes the index of the item in the request, counted from 0, not a table row. An index out of
// range gives an empty object, so a missing item makes the comparison fail instead of stopping the
// run.
QJsonObject engineItem(const QJsonObject& body, int index)
{
    return body.value("Items").toArray().at(index).toObject();
}

// Names the two colours that the cells are tested for; another colour comes back as its hex name,
// so a failed comparison shows what was found. A style sheet reaches the palette only when the
// widget is polished, which is why that is forced before reading.
QString colourOf(QLabel* label)
{
    label->ensurePolished();
    const QColor colour = label->palette().color(QPalette::WindowText);
    return colour == QColor(255, 59, 48) ? QStringLiteral("red") : colour == QColor(0, 0, 0) ? QStringLiteral("black")
                                                                                              : colour.name();
}

// Wraps the causes in the "value" array that an OData collection reply has.
Reply discountCauses(const QJsonArray& causes)
{
    return Reply::json(200, QJsonDocument(QJsonObject{{"value", causes}}).toJson(QJsonDocument::Compact));
}

// The code is derived from the id, so cause 3 named Staff is listed as "Staff - C3". The maximum
// discount is a fraction sent as text: 0.2 stands for 20 %.
QJsonObject cause(qint64 id, const QString& name, double maxDiscount, bool fixed)
{
    return {{"DiscountCauseId", id},   {"Name", name},         {"Code", "C" + QString::number(id)},
            {"IsEnabled", true},       {"MaxDiscount", QString::number(maxDiscount)},
            {"IsFixedDiscount", fixed}};
}
}

// Two ways of counting meet in these tests. Items count 0, 1, 2, as in row() and the quantity
// snapshot, while the table gives each item two rows: item i sits at table row 2i and its edit
// strip at 2i + 1. tapRow(), tapStrip(), itemCell() and deleteRow() take table rows. Quantities
// changed on a strip are priced only when the row is left, so request counts are compared with one
// taken just before the action.
class CartTableTests : public CartScreenTestBase
{
    Q_OBJECT

    std::shared_ptr<ShoppingCartItem> row(int index) const { return sale()->cartItems.value(index); }

private Q_SLOTS:
    void initTestCase() { registerCartScreens(); }
    // The screen is shown with an empty cart here; each test then adds its rows, through
    // fillCart() where they must be priced, or straight into the sale where prices are set by
    // hand.
    void init()
    {
        setUpBackOffice();
        showCart();
    }
    void cleanup() { tearDownCart(); }

    // ---- Heights and cells ------------------------------------------------------------------------

    void onlyTheOpenRowsStripHasHeightAndAFoldingStripCollapsesOnce()
    {
        // Four items make eight table rows, the last strip being row 7. The first half sets the
        // open and the folding index by hand and asks for heights; the second half reaches the
        // same heights through taps.
        fillCart({product("A", 1), product("B", 1), product("C", 1), product("D", 1)});
        QCOMPARE(cart_->tableView->rowCount(), 8);
        cart_->indexToShow = 7;
        QCOMPARE(cart_->heightForRow(6), 72);
        QCOMPARE(cart_->heightForRow(7), 40);
        QCOMPARE(cart_->heightForRow(5), 0);
        cart_->indexToHide = 7;
        // Asking for the height uses up the folding index: the first answer is 0 and clears it,
        // the second is 40 again because the row is still marked as open. The order of these three
        // checks therefore matters.
        QCOMPARE(cart_->heightForRow(7), 0);
        QVERIFY(!cart_->indexToHide);
        QCOMPARE(cart_->heightForRow(7), 40);

        // An open row holds back the sale: payment and scanner stay disabled until the same row is
        // tapped again and its strip has folded.
        tapRow(6);
        QCOMPARE(cart_->tableView->rowHeight(7), 40);
        QCOMPARE(cart_->selectedRows(), QList<int>{6});
        QVERIFY(!cart_->buttonPayment->isEnabled());
        QVERIFY(!cart_->buttonBarcodeScanner->isEnabled());
        tapRow(6);
        QCOMPARE(cart_->tableView->rowHeight(7), 0);
        QVERIFY(!cart_->indexToShow);
        QVERIFY(cart_->buttonPayment->isEnabled());
        QVERIFY(cart_->editButtonItem()->isEnabled());
        QVERIFY(!cart_->willSelectRow(7)); // an edit strip is never selected
        QVERIFY(cart_->selectedRows().isEmpty());
    }

    void itemCellsShowQuantityPricesAndWhetherTheRowIsDiscounted_data()
    {
        // A price is struck through when the net value differs from gross times quantity or when a
        // promotion is set. At 10 a piece, two pieces at 18 differ from 20, while -1 piece at -10
        // does not. Red names and quantities mark a negative quantity; a red net value marks a
        // negative quantity or a discount.
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("net");
        QTest::addColumn<bool>("promotion");
        QTest::addColumn<QString>("quantityText");
        QTest::addColumn<bool>("struck");
        QTest::addColumn<QString>("netColour");
        QTest::addColumn<QString>("nameColour");
        QTest::newRow("discounted by price") << 2.0 << 18.0 << false << "2.0 x " << true << "red" << "black";
        QTest::newRow("a promotion without price difference") << 1.0 << 10.0 << true << "1.0 x " << true << "red"
                                                              << "black";
        QTest::newRow("a returned item") << -1.0 << -10.0 << false << "-1.0 x " << false << "red" << "red";
        QTest::newRow("full price") << 1.0 << 10.0 << false << "1.0 x " << false << "black" << "black";
        QTest::newRow("a decimal quantity") << 0.75 << 7.5 << false << "0.75 x " << false << "black" << "black";
        // In binary, 3 x 0.1 gives 0.30000000000000004 and not 0.3, so an exact comparison would
        // strike this price through.
        QTest::newRow("a cent's binary leftover is no discount") << 3.0 << 0.3 << false << "3.0 x " << false
                                                                 << "black" << "black";
    }
    void itemCellsShowQuantityPricesAndWhetherTheRowIsDiscounted()
    {
        QFETCH(double, quantity);
        QFETCH(double, net);
        QFETCH(bool, promotion);
        QFETCH(QString, quantityText);
        QFETCH(bool, struck);
        QFETCH(QString, netColour);
        QFETCH(QString, nameColour);
        // Only the cent case needs a price other than 10. The tag is compared with a QByteArray so
        // that the text counts and not the pointer.
        const double gross = QTest::currentDataTag() == QByteArray("a cent's binary leftover is no discount") ? 0.1 : 10;
        sale()->addItem(product(QStringLiteral("F1"), gross, quantity));
        const auto shown = row(0);
        // Values go straight into the row and the cells are rebuilt without asking the engine,
        // whose reply would bring its own net value.
        shown->GrossUnitValue = gross;
        shown->NetRowValue = net;
        if (promotion)
            shown->PromotionId = 7;
        cart_->reloadData();
        CartItemCustomCell* cell = cart_->itemCell(0);
        QVERIFY(cell);
        QCOMPARE(cell->quantity->text(), quantityText);
        QCOMPARE(cell->quantityVar, quantity);
        QCOMPARE(cell->isGrossStruckThrough(), struck);
        QCOMPARE(colourOf(cell->netRowValue), netColour);
        QCOMPARE(colourOf(cell->productName), nameColour);
        QCOMPARE(colourOf(cell->quantity), nameColour);
    }

    void itemCellsShowTheProductsPictureCodeAndSerialNumber()
    {
        // Serial number and code share one label, joined by " - ", and a colour the product does
        // not have leaves its label empty. The price of 1234.5 tests the thousands separator and
        // the two decimals.
        auto serial = product(QStringLiteral("F1"), 1234.5);
        serial->serialNumber = QStringLiteral("ABC");
        serial->SizeCode = QStringLiteral("52-18");
        fillCart({serial});
        CartItemCustomCell* cell = cart_->itemCell(0);
        QCOMPARE(cell->productCode->text(), QStringLiteral("F1 - ABC"));
        QCOMPARE(cell->productName->text(), QStringLiteral("Product F1"));
        QCOMPARE(cell->sizeCode->text(), QStringLiteral("52-18"));
        QCOMPARE(cell->productColor->text(), QString());
        QCOMPARE(cell->grossUnitValue->text(), QStringLiteral("1,234.50 €"));
        QCOMPARE(cell->netRowValue->text(), QStringLiteral("1,234.50 €"));
        QVERIFY(!cell->imageIcon->pixmap().isNull()); // the default product picture
    }

    // A name wider than its row ends with an ellipsis inside the label, not cut through a
    // letter at its edge.
    void aNameTooLongForItsRowEndsWithAnEllipsis()
    {
        // 120 capital W are far wider than the row, so the name cannot fit.
        auto frame = product(QStringLiteral("F1"), 129);
        frame->Name = QStringLiteral("Frame ") + QString(120, QLatin1Char('W'));
        fillCart({frame});
        CartItemCustomCell* cell = cart_->itemCell(0);
        // The label keeps the whole name; the shortening happens in the painting alone and can
        // only be seen in the picture.
        QCOMPARE(cell->productName->text(), frame->Name);
        const QImage picture = grabToImage(cell, QStringLiteral("cart_row_long_name"));
        const QRect name = areaIn(picture, cell, cell->productName);
        // A rectangle's right() is its last column, so starting one before it with width 2 covers
        // exactly the last two columns of the label.
        const QRect rightEdge(name.right() - 1, name.top(), 2, name.height());
        // A single colour there means that no letter reaches the edge. The next check, more than
        // one colour in the left half, makes sure that a name was painted at all.
        QCOMPARE(colourCount(picture, rightEdge), 1);
        QVERIFY(colourCount(picture, QRect(name.topLeft(), QSize(name.width() / 2, name.height()))) > 1);
    }

    // ---- Minus and plus ---------------------------------------------------------------------------

    void minusAndPlusChangeTheRowInPlace_data()
    {
        // The taps are played in order, "-" for minus and "+" for plus, and only the end state is
        // checked. Where promotions are off, the price was set by hand and the discount has to
        // follow the quantity.
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("promotions");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("taps");
        QTest::addColumn<double>("newQuantity");
        QTest::addColumn<double>("newDiscount");
        // A quantity of 0 is stepped over in both directions, so a sold piece turns straight into
        // a returned one.
        QTest::newRow("minus from 1 skips 0") << 0 << false << true << 1.0 << 0.0 << "-" << -1.0 << 0.0;
        QTest::newRow("plus from -1 skips 0") << 0 << false << true << -1.0 << 0.0 << "+" << 1.0 << 0.0;
        QTest::newRow("minus then plus from 3") << 0 << false << true << 3.0 << 0.0 << "-+" << 3.0 << 0.0;
        // 8 off 4 pieces is 2 a piece, so 3 pieces keep 6. Going from 1 to -1 piece turns the sign
        // of the discount instead, 4 into -4.
        QTest::newRow("a price by hand: 4 pieces and 8 off, minus") << 0 << false << false << 4.0 << 8.0 << "-"
                                                                   << 3.0 << 6.0;
        QTest::newRow("a price by hand: -2 pieces and 8 off, minus") << 0 << false << false << -2.0 << 8.0 << "-"
                                                                    << -3.0 << 4.0;
        QTest::newRow("a price by hand: 1 piece and 4 off, minus changes the sign")
            << 0 << false << false << 1.0 << 4.0 << "-" << -1.0 << -4.0;
        QTest::newRow("a price by hand: -1 piece, plus") << 0 << false << false << -1.0 << -4.0 << "+" << 1.0 << 4.0;
        // With 0 pieces there is no discount per piece to work out, so the 8 stays as it is.
        QTest::newRow("a price by hand on 0 pieces keeps its discount") << 0 << false << false << 0.0 << 8.0 << "-"
                                                                       << -1.0 << 8.0;
        // A piece with a serial number moves between 1 and -1, and a discount it had is dropped: 5
        // becomes 0.
        QTest::newRow("a serial number from 1") << 0 << true << false << 1.0 << 5.0 << "-" << -1.0 << 0.0;
        QTest::newRow("a serial number back to 1") << 0 << true << true << -1.0 << 0.0 << "+" << 1.0 << 0.0;
        QTest::newRow("decimal 1.5: minus, minus") << 2 << false << true << 1.5 << 0.0 << "--" << -1.5 << 0.0;
        QTest::newRow("decimal 1.5: minus, minus, plus") << 2 << false << true << 1.5 << 0.0 << "--+" << 1.5 << 0.0;
    }
    void minusAndPlusChangeTheRowInPlace()
    {
        QFETCH(int, decimals);
        QFETCH(bool, serial);
        QFETCH(bool, promotions);
        QFETCH(double, quantity);
        QFETCH(double, discount);
        QFETCH(QString, taps);
        QFETCH(double, newQuantity);
        QFETCH(double, newDiscount);
        auto info = product(QStringLiteral("F1"), 10, quantity);
        // Set only where the case asks for decimals, so the other cases keep the product's own
        // default.
        if (decimals)
            info->DecimalPlaces = decimals;
        info->hasSerialNumber = serial;
        sale()->addItem(info);
        // The row is prepared by hand and not priced by the engine, so the discount given here is
        // the one that the first tap starts from.
        row(0)->canApplyPromotions = promotions;
        row(0)->DiscountValue = discount;
        // addItem() alone takes no snapshot; this one matches the row, so the row counts as
        // unchanged until a button is tapped.
        cart_->quantity = {quantity};
        cart_->reloadData();
        tapRow(0);
        // Taken after the row is opened, so that the last check covers the taps alone.
        const int requests = engine_.requests();
        // The open item is table row 0, so its strip is table row 1 for every tap.
        for (QChar tap : taps)
            tapStrip(1, tap == u'-' ? QStringLiteral("btMinus") : QStringLiteral("btPlus"));
        QCOMPARE(row(0)->Quantity, newQuantity);
        QCOMPARE(row(0)->DiscountValue, newDiscount);
        QCOMPARE(cart_->itemCell(0)->quantityVar, newQuantity);
        QCOMPARE(cart_->itemCell(0)->quantity->text(), CartItemCustomCell::quantityText(newQuantity));
        QCOMPARE(engine_.requests(), requests); // priced only when the row is left
    }

    void minusTellsTheDisplayOfARemovalAndPlusOfAnAddition()
    {
        // Product B starts with 3 pieces, so a minus lowers it to 2 and the row stays in the sale.
        fillCart({product("A", 1), product("B", 2, 3)});
        tapRow(2);
        tapStrip(3, QStringLiteral("btMinus"));
        QCOMPARE(sale()->lastItemRemoved, row(1));
        // Compared with an optional holding false, because an unset flag must not pass for a
        // removal.
        QCOMPARE(sale()->isItemAdded, std::optional<bool>(false));
        // Lowered, not removed: the display stays on the last product added.
        QCOMPARE(sale()->customerDisplayLines().first, QStringLiteral("Product B"));
        tapStrip(3, QStringLiteral("btPlus"));
        QCOMPARE(sale()->lastItemAdded, row(1));
        QCOMPARE(sale()->isItemAdded, std::optional<bool>(true));
    }

    void stripButtonsActOnlyOnTheSelectedRowAbove()
    {
        // The handlers are called directly, as a click cannot produce these cases: no row number
        // at all, and the strip of B while A is open. Each call has to leave both quantities and
        // the top screen as they were.
        fillCart({product("A", 1), product("B", 2)});
        tapRow(0);
        cart_->rowQuantityIncreased(std::nullopt);
        cart_->rowQuantityIncreased(3); // the strip of a row that is not open
        cart_->rowInfoTapped(std::nullopt);
        QCOMPARE(row(0)->Quantity, 1.0);
        QCOMPARE(row(1)->Quantity, 1.0);
        QCOMPARE(topScreen(), cart_.data());
    }

    // ---- Leaving a row ---------------------------------------------------------------------------

    void selectingAnotherRowPricesTheChangedOneAndKeepsTheNewOneOpen()
    {
        // Product A goes from 1 to 2 pieces without a request; tapping B then leaves A, which
        // sends the one request expected. B must stay open when the reply comes in and the table
        // is brought up to date.
        fillCart({product("A", 1), product("B", 2)});
        tapRow(0);
        tapStrip(1, QStringLiteral("btPlus"));
        const int requests = engine_.requests();
        tapRow(2);
        settle();
        QCOMPARE(engine_.requests(), requests + 1);
        // The quantity travels as text with a decimal, "2.0", and index 0 is product A.
        QCOMPARE(engineItem(engine_.bodies.last(), 0).value("Quantity").toString(), QStringLiteral("2.0"));
        QCOMPARE(cart_->quantity, (QList<double>{2, 1}));
        QCOMPARE(cart_->selectedRows(), QList<int>{2});
        QCOMPARE(cart_->tableView->rowHeight(3), 40);
        QCOMPARE(cart_->tableView->rowHeight(1), 0);
        QCOMPARE(cart_->itemCell(0)->netRowValue->text(), QStringLiteral("2.00 €"));
        // Still disabled, because leaving one row has opened another.
        QVERIFY(!cart_->buttonPayment->isEnabled());

        tapRow(2); // unchanged: closed without a request
        settle();
        QCOMPARE(engine_.requests(), requests + 1);
        QVERIFY(cart_->buttonPayment->isEnabled());
    }

    // ---- Product detail ------------------------------------------------------------------------------

    void infoShowsTheProductPricedAloneInItsDetail()
    {
        // The detail screen needs a price for the product by itself, so a cart of one item is sent
        // to the engine while the sale keeps its two rows.
        fillCart({product("A", 1), product("B", 2)});
        tapRow(2);
        const int requests = engine_.requests();
        tapStrip(3, QStringLiteral("btInfo"));
        // The screen is pushed only after the engine has answered, so the test has to wait for it.
        QTRY_COMPARE(topScreen()->objectName(), QStringLiteral("productDetailViewController"));
        QCOMPARE(engine_.requests(), requests + 1);
        QCOMPARE(engine_.bodies.last().value("Items").toArray().size(), 1);
        auto* detail = static_cast<StubScreen*>(topScreen());
        QCOMPARE(detail->delegateObject(), cart_.data());
        // The cart hands over its item as a dynamic property, read back here with the exact shared
        // pointer type; another type would give null.
        const auto shown = detail->field<ShoppingCartItem>("cartItem");
        QVERIFY(shown);
        QCOMPARE(shown->barcodeInfo->Code, QStringLiteral("B"));
        QVERIFY(shown->barcodeInfo != row(1)->barcodeInfo); // a copy, not the sale's row
        QVERIFY(!cart_->isBagButtonEnabled());
        QCOMPARE(sale()->cartItems.size(), 2);
    }

    // ---- Discounts ---------------------------------------------------------------------------------

    void aFixedCauseDiscountsTheRowWithoutADialog_data()
    {
        // The fraction is the cause's share of the price, net is the new price of one piece and
        // discount is the amount for the whole row. A quarter off 20 leaves 15, and two pieces
        // lose 2 x 5 = 10.
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("percentage");
        QTest::newRow("a quarter off 20, two pieces") << 20.0 << 2.0 << 0.25 << 15.0 << 10.0 << 25.0;
        // 9.99 x 0.85 is 8.4915, rounded to 8.49; the discount is the difference, 1.50.
        QTest::newRow("15 % off 9.99") << 9.99 << 1.0 << 0.15 << 8.49 << 1.5 << 15.0;
        QTest::newRow("a third off 10, three pieces") << 10.0 << 3.0 << 0.333 << 6.67 << 9.99 << 33.3;
        // The unit discount is what the price loses, 1.235, not its cents.
        QTest::newRow("10 % off 12.345, two pieces") << 12.345 << 2.0 << 0.1 << 11.11 << 2.47 << 10.0;
        // The new price is 11.11, so a piece loses 12.345 - 11.11 = 1.235 and three lose 3.705,
        // which rounds to 3.71. Rounding each piece first to 1.24 would give 3.72.
        QTest::newRow("10 % off 12.345, three pieces") << 12.345 << 3.0 << 0.1 << 11.11 << 3.71 << 10.0;
        // Held to 0–100 %: the row never goes below nothing, nor above its price.
        QTest::newRow("a cause of 1.5 takes the whole price") << 20.0 << 2.0 << 1.5 << 0.0 << 40.0 << 100.0;
        QTest::newRow("a cause of -0.1 takes nothing") << 20.0 << 2.0 << -0.1 << 20.0 << 0.0 << 0.0;
    }
    void aFixedCauseDiscountsTheRowWithoutADialog()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(double, fraction);
        QFETCH(double, net);
        QFETCH(double, discount);
        QFETCH(double, percentage);
        // Product A is there only so that the discounted item is not the first: row number 2 and
        // index 1 must both find B.
        fillCart({product("A", 1), product("B", price, quantity)});
        auto item = row(1)->toPriceChangeItem();
        // As the row's price may stand elsewhere (a work order's row), sub-cent digits and all.
        item->grossUnitValue = price;
        auto fixed = std::make_shared<DiscountCauses>();
        fixed->discountCauseId = 9;
        fixed->maxDiscount = fraction;
        fixed->isFixedDiscount = true;
        item->discountCause = fixed;
        // Called as the picker would do for a fixed cause; the empty alert list then proves that
        // no price dialog was opened.
        cart_->applyFixedDiscountCause(item, fixed);
        settle();
        QVERIFY(alerts().alerts().isEmpty());
        const QJsonObject sent = engineItem(engine_.bodies.last(), 1);
        // Despite its name, the value compared here is for one piece: 15 for two pieces at 20 less
        // a quarter. The discount on the next line is for the whole row.
        QCOMPARE(number(sent.value("NetRowValueVatIncluded")), net);
        // The amount sent may have parts of a cent, such as 3.705, so it is rounded before the
        // comparison.
        QCOMPARE(std::round(number(sent.value("RowDiscountValue")) * 100) / 100, discount);
        // Promotions are switched off for the row, so that the engine keeps the discount given by
        // hand. The default of true makes a missing field fail.
        QCOMPARE(sent.value("CanApplyPromotions").toBool(true), false);
        const QJsonArray effects = sent.value("Effects").toArray();
        QCOMPARE(effects.size(), 1);
        QCOMPARE(effects.at(0).toObject().value("DiscountCauseId").toInt(), 9);
        QCOMPARE(effects.at(0).toObject().value("EffectCategory").toString(), QStringLiteral("PD%"));
        // The percentage is the fraction times 100 after it was held to its limits: 1.5 gives 100
        // and -0.1 gives 0. An effect is sent even when it takes nothing off.
        QCOMPARE(effects.at(0).toObject().value("RowDiscountPercent").toDouble(), percentage);
        QCOMPARE(effects.at(0).toObject().value("RowNumber").toInt(), 2);
    }

    void theDiscountButtonPricesAChangedQuantityFirstThenOffersTheCauses()
    {
        // One fixed and one open cause: the fixed one would be applied at once, while the open one
        // chosen below has to ask for a price.
        server_->on("GET", odataPath + "DiscountCauses",
                    discountCauses({cause(3, "Staff", 0.2, true), cause(4, "Damaged", 0.5, false)}));
        fillCart({product("A", 10), product("B", 20)});
        tapRow(2);
        // Leaves B with 2 pieces, not yet priced. The discount button must send that change first,
        // since the discount is worked out on the row as priced.
        tapStrip(3, QStringLiteral("btPlus"));
        const int requests = engine_.requests();
        tapStrip(3, QStringLiteral("btDiscount"));
        settle();
        QCOMPARE(engine_.requests(), requests + 1);
        QCOMPARE(requestsTo(odataPath + "DiscountCauses"), 1);
        QVERIFY(!lastRequestTo(odataPath + "DiscountCauses").target.contains("substringof")); // no name filter
        QCOMPARE(cart_->selectedRows(), QList<int>{2});
        // The snapshot already has the 2 pieces, so B no longer counts as changed although it is
        // still open.
        QCOMPARE(cart_->quantity, (QList<double>{1, 2}));
        auto* navigation = qobject_cast<NavigationController*>(cart_->presentedViewController());
        QVERIFY(navigation);
        auto* picker = qobject_cast<PopupSelectorViewController*>(navigation->topViewController());
        QVERIFY(picker);
        QCOMPARE(picker->title(), QStringLiteral("Discount Causes"));
        QCOMPARE(picker->dataSourceType, QStringLiteral("DiscountCauses"));
        QVERIFY(!picker->shouldBeSearchBarHidden);
        QCOMPARE(picker->rowTitles(), (QStringList{"Staff - C3", "Damaged - C4"}));
        QCOMPARE(cart_->changeDiscountForItem, row(1));

        // A cause that is not fixed opens the price dialog on the row.
        picker->didSelectRow(1);
        flushEvents();
        QCOMPARE(alerts().last().title, QStringLiteral("Change price or discount"));
        QCOMPARE(alerts().last().message, QStringLiteral("Product B\nB"));
        // The 50 is a percentage: a piece falls from 20 to 10, and the two pieces lose 20
        // together, as the request below shows.
        QVERIFY(alerts().fillTextField(1, QStringLiteral("50")));
        QVERIFY(alerts().tap(QStringLiteral("Apply")));
        settle();
        const QJsonObject sent = engineItem(engine_.bodies.last(), 1);
        // Again the price of one piece, 10, next to a discount for the whole row, 20. The cell
        // later shows the row's own total, 40 - 20 = 20.00.
        QCOMPARE(number(sent.value("NetRowValueVatIncluded")), 10.0);
        QCOMPARE(number(sent.value("RowDiscountValue")), 20.0);
        QCOMPARE(sent.value("Effects").toArray().at(0).toObject().value("DiscountCauseId").toInt(), 4);
        // The row closes with its new price and the sale's buttons come back.
        QVERIFY(cart_->selectedRows().isEmpty());
        QCOMPARE(cart_->tableView->rowHeight(3), 0);
        QVERIFY(cart_->buttonPayment->isEnabled());
        QCOMPARE(cart_->itemCell(2)->netRowValue->text(), QStringLiteral("20.00 €"));
    }

    void noDiscountCausesShowNothing_data() { addFailureRows(); }
    void noDiscountCausesShowNothing()
    {
        // Whatever way the request fails, the outcome is the same: no picker, no item waiting for
        // a discount, and the row still open.
        QFETCH(Reply, failure);
        server_->on("GET", odataPath + "DiscountCauses", failure);
        fillCart({product("A", 10)});
        tapRow(0);
        tapStrip(1, QStringLiteral("btDiscount"));
        settle();
        // A GET whose connection closes unanswered may be sent once more by the network stack.
        QVERIFY(requestsTo(odataPath + "DiscountCauses") >= 1);
        QVERIFY(!cart_->presentedViewController());
        QVERIFY(!cart_->changeDiscountForItem);
        QCOMPARE(cart_->selectedRows(), QList<int>{0});
    }

    // ---- Deleting -----------------------------------------------------------------------------------

    void deletingTheLastRowEmptiesTheTableAndPricesTheEmptyCart()
    {
        // The second tap closes the row, because rows cannot be edited while one is open. Only
        // then is editing switched on, which brings out the delete button.
        fillCart({product("A", 10)});
        tapRow(0);
        QVERIFY(!cart_->canEditRow(0)); // not while a row is open
        tapRow(0);
        cart_->setEditing(true, false);
        QPushButton* remove = cart_->itemCell(0)->btDeleteRow;
        QVERIFY(remove->isVisibleTo(cart_->itemCell(0)));
        const int requests = engine_.requests();
        // A real click on the button, so that its connection to the deletion is tested too.
        QTest::mouseClick(remove, Qt::LeftButton);
        settle();
        QVERIFY(sale()->cartItems.isEmpty());
        // The edit strip goes together with its item, and the emptied cart is still sent to the
        // engine, with no items.
        QCOMPARE(cart_->tableView->rowCount(), 0);
        QVERIFY(cart_->quantity.isEmpty());
        QCOMPARE(engine_.requests(), requests + 1);
        QCOMPARE(engine_.bodies.last().value("Items").toArray().size(), 0);
        QCOMPARE(cart_->lfNumberOfProducts->text(), QStringLiteral("0 Products"));
    }

    void deletingARowMovesTheOthersUp()
    {
        fillCart({product("A", 10), product("B", 20), product("C", 30)});
        cart_->setEditing(true, false);
        // Table row 2 is the second item, B. Product C moves from item 2 to item 1, and its row
        // number from 3 to 2.
        cart_->deleteRow(2);
        settle();
        QCOMPARE(sale()->cartItems.size(), 2);
        QCOMPARE(row(1)->barcodeInfo->Code, QStringLiteral("C"));
        QCOMPARE(row(1)->RowNumber, 2);
        QCOMPARE(cart_->quantity, (QList<double>{1, 1}));
        // A strip keeps its own table row, which it passes on when a button is tapped. C's strip
        // moved from 5 to 3, and with the old number its buttons would point to a row that is
        // gone.
        QCOMPARE(qobject_cast<CartItemEditCustomCell*>(cart_->tableView->cellWidget(3, 0))->rowNumber, 3);
        QCOMPARE(cart_->itemCell(2)->productName->text(), QStringLiteral("Product C"));
    }
};

BREVAN_TEST(CartTableTests)
#include "CartTableTests.moc"
