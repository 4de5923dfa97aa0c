// The cart screen as a whole: its totals, what it does as it appears and leaves, the voucher
// sale left unpaid, the menu taking back a cart popped from another stack, and pictures of it
// in English and Italian.
#include "CartScreenTestSupport.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"

#include "shell/LeftViewController.h"

#include <QApplication>

using namespace cart_testing;

namespace {
// Reads one pixel of the widget as painted, near its left edge and half-way up, so a test can
// check a background colour that only shows after styling. The grabbed image is in device pixels:
// the 14 is multiplied by the pixel ratio (28 on a display of ratio 2), while the image's height
// already is in device pixels.
QColor centreLeftColour(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(int(14 * image.devicePixelRatio()), image.height() / 2);
}
}

// Unlike the table tests, init() here prepares only the back office and leaves the screen unshown.
// A test first puts rows, a voucher or settings into the shared state and then calls showCart(),
// so that the first repricing and the first totals already work on them. The menu test does not
// call it and shows a stack of its own.
class CartScreenTests : public CartScreenTestBase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { registerCartScreens(); }
    void init() { setUpBackOffice(); }
    void cleanup() { tearDownCart(); }

    // ---- Totals -------------------------------------------------------------------------------

    void theTotalsCountRowsAndPriceThePayButton_data()
    {
        // Each row of the cart is one product at 10.00 with the given number of pieces. Quantities
        // 1, 0 and 3 therefore make 4 pieces, "Pay 40.00€", but only 2 counted rows, because the
        // count goes by rows that are not at 0 and ignores the pieces. A voucher sale adds its
        // amount to what is paid without adding to the count.
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<std::optional<double>>("voucherSale");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("payable");
        QTest::addColumn<QString>("payTitle");
        QTest::newRow("one row of two pieces counts once") << QList<double>{2} << std::optional<double>() << "1 Product"
                                                           << true << "Pay 20.00€";
        QTest::newRow("a row of quantity 0 is not counted")
            << QList<double>{1, 0, 3} << std::optional<double>() << "2 Products" << true << "Pay 40.00€";
        QTest::newRow("an empty cart cannot be paid") << QList<double>{} << std::optional<double>() << "0 Products"
                                                      << false << "Pay 0.00€";
        QTest::newRow("an empty cart selling a voucher can") << QList<double>{} << std::optional<double>(50)
                                                             << "0 Products" << true << "Pay 50.00€";
        QTest::newRow("a negative total is a refund") << QList<double>{-1} << std::optional<double>() << "1 Product"
                                                      << true << "Refund -10.00€";
    }
    void theTotalsCountRowsAndPriceThePayButton()
    {
        // The sale is complete before the screen is shown, so the texts compared are those of the
        // normal way in, with no refresh asked for by the test.
        QFETCH(QList<double>, quantities);
        QFETCH(std::optional<double>, voucherSale);
        QFETCH(QString, count);
        QFETCH(bool, payable);
        QFETCH(QString, payTitle);
        for (double pieces : quantities)
            sale()->addItem(product(QStringLiteral("F%1").arg(sale()->cartItems.size()), 10, pieces));
        // Set before showCart(), since the first totals must already see it: with no rows, this
        // amount is all that makes the button payable.
        sale()->voucherSaleAmount = voucherSale;
        showCart();
        QCOMPARE(cart_->lfNumberOfProducts->text(), count);
        QCOMPARE(cart_->buttonPayment->isEnabled(), payable);
        QCOMPARE(cart_->buttonPayment->text(), payTitle);
        QCOMPARE(cart_->btDiscount->text(), QStringLiteral("Disc. 0.00€"));
        // The expected colour follows from the title, red for a refund and green for a payment. It
        // is compared only for a payable cart; the colour of a disabled button is left open.
        const QColor expected = payTitle.startsWith(QLatin1String("Refund")) ? QColor(255, 59, 48) : QColor(11, 163, 0);
        if (payable)
            QCOMPARE(centreLeftColour(cart_->buttonPayment), expected);
    }

    void theDiscountButtonSumsTheRowsSharesOfCartDiscounts()
    {
        // The promotion takes 1.5 off each of two pieces, so the row costs 20 - 3 = 17. The 3.00
        // must not appear on the discount button, which shows 2.25 from the share set by hand
        // below. The fake engine answers 0 for that share, so it has to be set after the first
        // repricing.
        engine_.unitPromotions.insert(QStringLiteral("F1"), 1.5);
        sale()->addItem(product(QStringLiteral("F1"), 10, 2));
        showCart();
        // The engine's row discount is the row's own; the button sums what was spread over the cart.
        sale()->cartItems.first()->DistributedDiscount = 2.25;
        // Works from the rows as they stand, so the share set by hand is shown without being
        // overwritten by a new reply.
        cart_->refreshTotals();
        QCOMPARE(cart_->btDiscount->text(), QStringLiteral("Disc. 2.25€"));
        QCOMPARE(cart_->buttonPayment->text(), QStringLiteral("Pay 17.00€"));
    }

    // ---- Appearing and leaving ------------------------------------------------------------------

    void appearingCachesThePaymentTypesAndRepricesTheCart()
    {
        // One piece at 10, with the flag of an added item already set, so that finding it unset
        // afterwards proves that appearing cleared it.
        sale()->addItem(product(QStringLiteral("F1"), 10));
        sale()->isItemAdded = true;
        showCart();
        QCOMPARE(requestsTo(odataPath + "PosPaymentTypes"), 1);
        QCOMPARE(engine_.requests(), 1);
        QVERIFY(!sale()->isItemAdded);
        QCOMPARE(cart_->title(), QStringLiteral("Shopping Cart"));
        QCOMPARE(cart_->navigationItem()->rightBarButtonItem(), cart_->editButtonItem());
        QCOMPARE(cart_->quantity, QList<double>{1});
        // One item takes two table rows: its own and the edit strip below it.
        QCOMPARE(cart_->tableView->rowCount(), 2);
        QVERIFY(cart_->fakeTextField->hasFocus() || QApplication::focusWidget() == cart_->fakeTextField);
    }

    void leavingRepricesOnceForEachRowChangedInPlace()
    {
        // Four rows tell the cases apart: the first is changed by its strip, the second is left
        // alone, the third is changed behind the screen's back and the fourth has no snapshot to
        // compare with. Three of them differ from the snapshot, hence three requests.
        sale()->addItem(product(QStringLiteral("F1"), 10));
        sale()->addItem(product(QStringLiteral("F2"), 10));
        sale()->addItem(product(QStringLiteral("F3"), 10));
        showCart();
        tapRow(0);
        tapStrip(1, QStringLiteral("btPlus"));
        sale()->cartItems[2]->Quantity = 4;                       // changed by another screen
        sale()->addItem(product(QStringLiteral("F4"), 10, 2));    // added without a snapshot
        // Counted after the changes and before the push: only the requests made by leaving are of
        // interest.
        const int before = engine_.requests();
        // Covering the cart with another screen is what makes it leave. Afterwards the snapshot
        // holds all four quantities and no strip is marked as open.
        push(navigation_, new StubScreen(QStringLiteral("elsewhere")));
        settle();
        QCOMPARE(engine_.requests() - before, 3);
        QCOMPARE(cart_->quantity, (QList<double>{2, 1, 4, 2}));
        QVERIFY(!cart_->indexToShow);
    }

    // ---- A voucher sale left without paying ------------------------------------------------------

    void aVoucherSaleLeftUnpaidGivesWayToAnEmptyCartKeepingTheCustomer()
    {
        // The display has to be recording before the cart goes back to empty, as the total it
        // shows then is part of what is checked.
        auto display = installRecordingDisplay();
        showCart();
        auto customer = std::make_shared<Contact>();
        customer->FirstName = QStringLiteral("Anna");
        auto card = std::make_shared<FidelityCard>();
        card->cardBarcode = QStringLiteral("FC-1");
        // Holding the old cart keeps it alive, so the later comparison cannot be fooled by a new
        // cart created at the same address.
        const std::shared_ptr<ShoppingCart> voucherSale = sale();
        voucherSale->contact = customer;
        voucherSale->fidelityCard = card;
        voucherSale->voucherSaleAmount = 50;
        voucherSale->voucherSaleTicketType = TicketType::FinancialVoucher;
        cart_->ticketType = TicketType::FinancialVoucher;
        auto* payment = new StubScreen(QStringLiteral("paymentViewController"));
        // Ties the voucher sale to this payment screen before it is pushed. Popping the screen
        // above it changes nothing, while popping this one ends the checkout.
        cart_->rememberVoucherCheckout(payment);
        push(navigation_, payment);
        push(navigation_, new StubScreen(QStringLiteral("newPaymentViewController")));
        pop(navigation_); // back to the summary: the checkout goes on
        QCOMPARE(sale(), voucherSale);

        // Emptied so that the last entry read below must have been written by the pop that
        // follows.
        display->shown.clear();
        // Back on the cart itself: the voucher sale is replaced by a new cart which takes over the
        // contact and the fidelity card but not the voucher amount, and the ticket type returns to
        // a receipt.
        pop(navigation_);
        QVERIFY(sale() != voucherSale);
        QCOMPARE(sale()->contact, customer);
        QCOMPARE(sale()->fidelityCard, card);
        QVERIFY(!sale()->voucherSaleAmount);
        QCOMPARE(cart_->ticketType, TicketType::Receipt);
        QVERIFY(!cart_->giftCardCheckoutCart);
        QCOMPARE(display->shown.last(), (QStringList{"TOTAL", "EUR 0.00"}));
        QCOMPARE(cart_->buttonPayment->text(), QStringLiteral("Pay 0.00€"));
        removeRecordingDisplay();
    }

    void aReceiptSaleIsNoVoucherCheckout()
    {
        showCart();
        cart_->ticketType = TicketType::Receipt;
        auto* payment = new StubScreen(QStringLiteral("paymentViewController"));
        cart_->rememberVoucherCheckout(payment);
        QVERIFY(!cart_->giftCardCheckoutCart);
        // This screen was not pushed, so no navigation controller owns it and the test has to
        // delete it.
        delete payment;
    }

    // ---- Back to the menu -------------------------------------------------------------------------

    void theMenuTakesBackItsCartPoppedFromAnotherStack()
    {
        auto* menu = new LeftViewController;
        menu->loadViewIfNeeded();
        setCurrentMenuController(menu);
        // A QPointer becomes null when its object is destroyed, which is how the check after the
        // pop sees that the cart survived leaving a stack that is not the menu's.
        QPointer<ViewController> menuCart = menu->shoppingCartView;
        QVERIFY(menuCart);
        auto* root = new StubScreen(QStringLiteral("productDetailViewController"));
        auto* other = new NavigationController(root);
        auto window = showInWindow(other);
        // Switched off first, so that finding it on again shows that the menu did it while taking
        // the cart back.
        menuCart->setProperty("isSlideButtonEnabled", false);
        push(other, menuCart);
        QCOMPARE(other->topViewController(), menuCart.data());

        pop(other);
        flushEvents();
        QVERIFY(menuCart);
        QVERIFY(menu->shoppingCartViewController);
        QCOMPARE(menu->shoppingCartViewController->viewControllers(), QList<ViewController*>{menuCart.data()});
        QCOMPARE(menu->shoppingCartView, menuCart);
        QVERIFY(menuCart->property("isSlideButtonEnabled").toBool());

        // The foreign stack goes first, then the menu is unregistered and only then deleted, so
        // that the current menu controller does not point to a deleted object.
        window.reset();
        setCurrentMenuController(nullptr);
        delete menu;
        flushEvents();
    }

    // ---- Pictures ----------------------------------------------------------------------------------

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Language and store settings are in place before the screen is built; the base set-up had
        // chosen English and blank store settings. With the start date in 2020 and the country ITA
        // the lottery field is expected to show.
        Localization::setLanguage(language);
        auto setup = std::make_shared<StoreSetup_Result>();
        setup->lotteryStartingDate = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
        SettingsController::shared().setStoreSetupSettings(setup);
        SettingsController::shared().userSettings()->countryCode = QStringLiteral("ITA");

        showCart();
        QVERIFY(cart_->tfLotteryCode->isHidden() == false);
        QVERIFY(cart_->btLotteryCode->isVisible());
        grabToPng(window_.get(), QStringLiteral("cart_empty_") + language);
        QVERIFY(!cart_->buttonPayment->isEnabled());

        // Set before fillCart(), whose repricing applies it. The rows come to 129 for the frame, 2
        // x 85 - 2 x 12.5 = 145 for the lenses and -99 for the returned glasses, 175 in all, so
        // the button is green.
        engine_.unitPromotions.insert(QStringLiteral("LENS-2"), 12.5);
        auto frame = product(QStringLiteral("FR-1001"), 129);
        frame->Name = QStringLiteral("Frame Aurora 52");
        frame->ColorName = QStringLiteral("Havana");
        frame->SizeCode = QStringLiteral("52-18");
        auto lens = product(QStringLiteral("LENS-2"), 85, 2);
        lens->Name = QStringLiteral("Progressive lens 1.6");
        auto returned = product(QStringLiteral("SUN-7"), 99, -1);
        returned->Name = QStringLiteral("Sunglasses Riva");
        returned->serialNumber = QStringLiteral("SN-4471");
        fillCart({frame, lens, returned});
        auto customer = std::make_shared<Contact>();
        customer->FirstName = QStringLiteral("Anna");
        customer->LastName = QStringLiteral("Rossi");
        customer->IsLegalPerson = false;
        cart_->setContact(customer);
        auto card = std::make_shared<FidelityCard>();
        card->cardBarcode = QStringLiteral("FC-000123");
        card->cardInfo = std::make_shared<CardInfo>();
        card->cardInfo->availablePointsAmount = 340;
        cart_->showFidelityCard(card);
        // Given in lower case on purpose: the field is expected to show AB12CD34.
        cart_->setLotteryCode(QStringLiteral("ab12cd34"));
        cart_->setUpLotteryCodeField();
        // Sampled before a row is opened, because an open row disables the button.
        QCOMPARE(centreLeftColour(cart_->buttonPayment), QColor(11, 163, 0));
        tapRow(2); // open: the sale's buttons wait
        flushEvents();

        QCOMPARE(cart_->lfSelectedContact->text(), QStringLiteral("Anna Rossi"));
        QCOMPARE(cart_->lfFidelityCard->text(),
                 QStringLiteral("FC-000123 / ") + localized(QStringLiteral("Points")) + QStringLiteral(": 340"));
        QCOMPARE(cart_->tfLotteryCode->text(), QStringLiteral("AB12CD34"));
        // The caption is a label inside the text field, and its wording is the same Italian one in
        // both languages.
        auto* caption = cart_->tfLotteryCode->findChild<QLabel*>(QStringLiteral("lotteryCodeLabel"));
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->text(), QStringLiteral(" Codice Lotteria"));
        QCOMPARE(cart_->tableView->rowHeight(3), 40);
        QVERIFY(cart_->tableView->cellWidget(3, 0)->isVisible());
        QVERIFY(cart_->itemCell(2)->isGrossStruckThrough());
        QVERIFY(!cart_->buttonPayment->isEnabled());
        grabToPng(window_.get(), QStringLiteral("cart_rows_") + language);

        // The second tap closes the row. Then the first two items are taken out of the sale
        // directly, leaving the returned glasses at -99, which turns the payment into a refund.
        tapRow(2);
        sale()->cartItems.takeFirst();
        sale()->cartItems.takeFirst();
        // It was row 3 of the sale; as the only row left it has to be number 1 before the cart is
        // priced again.
        sale()->cartItems.first()->RowNumber = 1;
        bool done = false;
        // The rows were removed without the screen's own deletion, so the test itself reprices
        // and, once the reply is in, refreshes the totals.
        sale()->recalculate([&done] { done = true; });
        QTRY_VERIFY(done);
        cart_->refreshTotals();
        QVERIFY(cart_->buttonPayment->text().startsWith(localized(QStringLiteral("Refund")) + QLatin1Char(' ')));
        QCOMPARE(centreLeftColour(cart_->buttonPayment), QColor(255, 59, 48));
        grabToPng(window_.get(), QStringLiteral("cart_refund_") + language);
    }
};

BREVAN_TEST(CartScreenTests)
#include "CartScreenTests.moc"
