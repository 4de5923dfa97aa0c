// What the sale library installs for the libraries below it: the cart of a new shared state,
// the one-row advance cart, the row quantities of the menu's cart entry, and the pricing of one
// product alone for the shared screen components.
#include "SaleTestSupport.h"
#include "TestRegistry.h"

#include "shell/LeftViewController.h"
#include "ui/ProductPricing.h"

#include <QTest>

using namespace sale_testing;

class SaleServicesTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;

private Q_SLOTS:
    // Runs once before all tests, since the shared state, the menu and the product pricing depend
    // on what is installed here.
    void initTestCase() { installSaleServices(); }
    void init() { useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3")); }
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    void everyNewSharedStateStartsWithAnEmptyCart()
    {
        // Holding the first cart keeps it alive, so the new one cannot reuse its address and the
        // comparison below means something.
        const auto first = StateController::shared()._shoppingCart;
        QVERIFY(first);
        QVERIFY(first->cartItems.isEmpty());
        // Puts a row in the old cart, so that a new state sharing that cart would be noticed.
        first->addItem(product("A", 1));
        StateController::replaceShared();
        const auto second = StateController::shared()._shoppingCart;
        QVERIFY(second && second != first);
        QVERIFY(second->cartItems.isEmpty());
    }

    void aMultiUseAdvanceIsAOneRowCartAtTheAdvancesPrice()
    {
        StateController& state = StateController::shared();
        auto advance = product("CPRMLT", 1);
        advance->StoreId = 12;
        state._multiUseAdvanceProduct = advance;
        std::shared_ptr<ShoppingCart> cart;
        // The result is checked straight after the call without waiting, so the callback has to
        // run before the call returns.
        state.makeMultiUseAdvanceCart(150, [&](std::shared_ptr<ShoppingCart> made) { cart = made; });
        QVERIFY(cart);
        QVERIFY(cart != state._shoppingCart);
        QCOMPARE(cart->cartItems.size(), 1);
        // The row takes the amount passed in, 150, and not the product's own price of 1.
        QCOMPARE(cart->cartItems.first()->GrossUnitValue, 150.0);
        QCOMPARE(cart->cartItems.first()->RowNumber, qint64(1));
        // The stored advance product keeps its price, so it can serve the next advance unchanged.
        QCOMPARE(advance->SalePrice, 1.0);
    }

    void theMenuCountsTheRowsOfTheCurrentCart()
    {
        auto cart = StateController::shared()._shoppingCart;
        // Quantities of 2, 0 and -1. The menu must show 2, which is neither the number of rows, 3,
        // nor the plain sum, 1.
        cart->addItem(product("A", 1, 2));
        cart->addItem(product("B", 1, 0));
        cart->addItem(product("C", 1, -1));
        LeftViewController menu;
        menu.buildMenu();
        QCOMPARE(menu.menus.at(3).key, LeftMenu::shoppingCart);
        QCOMPARE(menu.menus.at(3).value, QStringLiteral("Shopping Cart(2)"));
    }

    void theScreenComponentsGetAProductPricedAlone()
    {
        server_.on("POST", enginePath + "ShoppingCartV2", Reply::json(200, engineReply({{30, 6, 24, 0, {12}}})));
        auto info = product("F1", 30);
        std::shared_ptr<ShoppingCartItem> row;
        int calls = 0;
        // Counting the calls matters as much as the row: the callback must arrive exactly once.
        ProductPricing::priceAlone(info, [&](std::shared_ptr<ShoppingCartItem> priced) {
            ++calls;
            row = priced;
        });
        QTRY_COMPARE(calls, 1);
        QVERIFY(row);
        QCOMPARE(row->barcodeInfo, info);
        // The engine's net value, 30 - 6 = 24, with promotion 12 taken from the row's effects.
        QCOMPARE(row->NetRowValue, 24.0);
        QCOMPARE(row->PromotionId, std::optional<qint64>(12));
        // The product was priced in a cart of its own, so the sale's cart stays empty.
        QVERIFY(StateController::shared()._shoppingCart->cartItems.isEmpty());
        const QJsonArray items = bodyOf(server_.requests().last())["Items"].toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject()["ProductCode"].toString(), QStringLiteral("F1"));

        // Without an answer the row keeps the product's own price, and still arrives once.
        server_.on("POST", enginePath + "ShoppingCartV2", Reply::withStatus(503));
        calls = 0;
        ProductPricing::priceAlone(product("F2", 40), [&](std::shared_ptr<ShoppingCartItem> priced) {
            ++calls;
            row = priced;
        });
        QTRY_COMPARE(calls, 1);
        // Leaves time for a second callback, which the repeated check would then catch.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
        QCOMPARE(row->NetRowValue, 40.0);
    }
};

BREVAN_TEST(SaleServicesTests)
#include "SaleServicesTests.moc"
