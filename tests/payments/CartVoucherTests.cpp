// The cart's vouchers: their rows and their removal from the current cart.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "payments/CartVoucherViewController.h"
#include "payments/RemovableRowsTable.h"

#include <QPushButton>
#include <QTest>

using namespace payments_testing;

namespace {
// The unit depends on the category: the tests below expect 10 of VDP to read as "10.00 %" and 5 of
// the default VDV as "5.00 €". The generator is written through without a check, so a new
// VoucherInfo must already own one.
std::shared_ptr<VoucherInfo> voucher(const QString& code, double amount, VoucherCategory category = VoucherCategory::VDV)
{
    auto info = std::make_shared<VoucherInfo>();
    info->voucherCode = code;
    info->amount = amount;
    info->generator->categoryCode = category;
    return info;
}
}

class CartVoucherTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> window_;
    QPointer<CartVoucherViewController> screen_;
    std::shared_ptr<ShoppingCart> cart_;

    // The cart reaches the screen through the shared StateController, so it is put there before
    // the screen is made. Its rows start with promotions switched off; a flag found true later was
    // therefore set by the code under test.
    void open(QList<std::shared_ptr<VoucherInfo>> vouchers)
    {
        cart_ = cartOf({product("A", 10), product("B", 20)});
        for (const auto& row : std::as_const(cart_->cartItems))
            row->canApplyPromotions = false;
        cart_->vouchersInfo = std::move(vouchers);
        StateController::shared()._shoppingCart = cart_;
        auto* navigation = new NavigationController(new ViewController);
        window_ = showInWindow(navigation);
        screen_ = Storyboard::instantiate<CartVoucherViewController>("Main", "cartVoucherViewController");
        push(navigation, screen_);
    }

    QList<bool> promotionFlags() const
    {
        QList<bool> flags;
        for (const auto& row : std::as_const(cart_->cartItems))
            flags << row->canApplyPromotions;
        return flags;
    }

private Q_SLOTS:
    void initTestCase() { registerPaymentScreens(); }
    void init()
    {
        // Fresh shared state keeps one test's cart out of the next. The login is renewed too,
        // because the first test leaves CHF in the settings.
        StateController::replaceShared();
        logInWithEuros();
    }
    void cleanup() { window_.reset(); }

    void eachVoucherShowsItsCodeValueAndUnit()
    {
        open({voucher("P10", 10, VoucherCategory::VDP), voucher("V5", 5), voucher("V7", 7.5), voucher("V8", 8),
              voucher("V9", 9)});
        QCOMPARE(screen_->title(), localized("Vouchers"));
        RemovableRowsTable* table = screen_->tableView;
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->rowText(0), QStringLiteral("P10 : 10.00 %"));
        QCOMPARE(table->rowText(1), QStringLiteral("V5 : 5.00 \u20AC"));
        // Even rows are cyan and odd rows yellow; five rows show the pattern repeating.
        const QList<QColor> colours{Qt::cyan, Qt::yellow, Qt::cyan, Qt::yellow, Qt::cyan};
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(table->rowBackground(row), colours[row]);
            QVERIFY(table->removeButton(row) && table->removeButton(row)->isVisible());
        }
        // The currency changes after the rows were built. The text is then asked of the screen,
        // not the table, so this checks that the screen makes it from the current settings.
        auto login = std::make_shared<UserValidationResponse>();
        login->currencyId = QStringLiteral("CHF");
        SettingsController::shared().setUserSettings(login);
        QCOMPARE(screen_->rowText(1), QStringLiteral("V5 : 5.00 CHF"));
    }

    void promotionsApplyAgainOnlyWhenTheLastVoucherGoes()
    {
        auto first = voucher("V1", 5);
        auto second = voucher("V2", 6);
        open({first, second});
        screen_->tableView->removeButton(0)->click();
        flushEvents();
        QCOMPARE(cart_->vouchersInfo, QList<std::shared_ptr<VoucherInfo>>{second});
        QCOMPARE(promotionFlags(), (QList<bool>{false, false}));
        QCOMPARE(screen_->tableView->rowCount(), 1);
        // The remaining voucher has moved up to row 0, so the same index is clicked again.
        screen_->tableView->removeButton(0)->click();
        flushEvents();
        QVERIFY(cart_->vouchersInfo.isEmpty());
        QCOMPARE(promotionFlags(), (QList<bool>{true, true}));
        QCOMPARE(cart_->netValue, 0.0);
    }

    void twoVouchersOfOneCodeGoFirstOneFirst()
    {
        auto first = voucher("SAME", 5);
        auto second = voucher("SAME", 6);
        open({first, second});
        // Row 1 holds the second voucher, yet the first one goes: removal looks for the code and
        // takes the first match.
        screen_->removeRow(1);
        QCOMPARE(cart_->vouchersInfo, QList<std::shared_ptr<VoucherInfo>>{second});
        // A code that is not in the cart leaves the list as it was.
        screen_->removeVoucher(voucher("OTHER", 1));
        QCOMPARE(cart_->vouchersInfo.size(), 1);
    }
};

// The class carries Q_OBJECT inside a .cpp file, so its generated .moc has to be included here,
// after the class.
BREVAN_TEST(CartVoucherTests)
#include "CartVoucherTests.moc"
