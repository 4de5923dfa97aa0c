#pragma once
// What the end-to-end tests share: a whole store on loopback (the simulated back office and the
// XML fiscal printer), the app's settings pointing at it as a store's staff would set them, and
// the app's own screens from the sign-in on: the login screen in the slide-out container, the
// cart screen, the payment screens.

#include "../sim/ServedReads.h"
#include "AlertRecorder.h"
#include "FakeFiscalPrinter.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"

#include "backoffice/GeocodingPlacePredictions.h"
#include "backoffice/ProgressOverlay.h"
#include "catalog/CatalogScreens.h"
#include "customers/CustomersScreens.h"
#include "customers/MasterViewController.h"
#include "payments/PaymentsScreens.h"
#include "printing/PrintingServices.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SaleServices.h"
#include "shell/LoginScreens.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScannerViewController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "sale/SearchBarcodeViewController.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartViewController.h"
#include "shell/LoginViewController.h"
#include "sim/BackOffice.h"
#include "sim/EntityTypes.h"
#include "ui/MenuButton.h"
#include "ui/SlideMenuController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <memory>

namespace e2e_testing {

using testing_support::AlertRecorder;
using testing_support::FakeFiscalPrinter;
using testing_support::FakeHttpServer;

// Stands in for the screens of areas the road does not go through (the left menu).
class StandInScreen : public ViewController
{
    Q_OBJECT
};

// The app's screens and services as it installs them at start, the pending-sales journal in
// `journalFolder`: the customer list is the first screen after login.
inline void installApp(const QString& journalFolder)
{
    PendingSalesJournal::setDirectory(journalFolder);
    registerLoginScreens();
    installSaleServices();
    registerSaleScreens();
    registerPaymentScreens();
    registerCatalogScreens();
    registerPopupSelectorScreens();
    registerScannerScreens();
    installPrintingServices();
    registerCustomerScreens();
    installGeocodingPlacePredictions();
}

// The demo data set's user.
inline const QString demoUser = QStringLiteral("demo");
inline const QString demoPassword = QStringLiteral("Vista2026");

// Store 1, register 1 against the store at `host` (its data service and the card terminal's web
// service) and the fiscal printer at `printer`, on the network, as a store's staff set a till up.
inline void setTillUp(const QString& host, const QString& printer)
{
    using Keys = SettingsController::Keys;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(Keys::dataService, host);
    defaults.setFlag(Keys::enableSSL, false);
    defaults.setString(Keys::storeId, QStringLiteral("1"));
    defaults.setString(Keys::cashRegister, QStringLiteral("1"));
    defaults.setString(Keys::wsTerminalIp, host);
    defaults.setString(Keys::terminalIp, QStringLiteral("127.0.0.1"));
    defaults.setString(Keys::terminalPort, QStringLiteral("9100"));
    defaults.setString(Keys::terminalId, QStringLiteral("T0001"));
    defaults.setFlag(Keys::enablePrinter, true);
    defaults.setInteger(Keys::printerType, 0);
    defaults.setString(Keys::printerManufacturer, SettingsController::epsonIntelligent);
    defaults.setString(Keys::fiscalPrinter, printer);
    defaults.setInteger(Keys::fiscalDocumentType, 0);
}

class StoreOnLoopback
{
public:
    FakeHttpServer server;
    std::unique_ptr<sim::BackOffice> office = std::make_unique<sim::BackOffice>(server);
    FakeFiscalPrinter printer;

    // The printer programmed as the store's: its departments in the VAT groups of the data set.
    StoreOnLoopback() { printer.setDepartmentGroups(office->data().printerDepartmentGroups()); }
    // The road's reads of the store's sets each have their row among the served reads.
    ~StoreOnLoopback() { checkReadsHaveRows(); }

    // Fails the running test for every form of read of a set that the road sent and that has no
    // row in tests/sim/ServedReads.h: a read the store's rows were not checked for.
    void checkReadsHaveRows() const
    {
        static const QSet<QString> known = [] {
            QSet<QString> forms;
            for (const served_reads::Read& read : served_reads::reads)
                forms.insert(served_reads::formOf(QString::fromUtf8(read.target)));
            return forms;
        }();
        const QString base = sim::BackOffice::odataBase.toString();
        QStringList missing;
        for (const auto& request : server.requests()) {
            const QString target = QString::fromUtf8(QByteArray::fromPercentEncoding(request.target));
            if (request.method != "GET" || !target.startsWith(base))
                continue;
            const QString read = target.mid(base.size());
            if (!sim::entities::entityType(read.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('('), 0, 0)))
                continue;
            const QString form = served_reads::formOf(read);
            if (!known.contains(form) && !missing.contains(form))
                missing << form;
        }
        if (!missing.isEmpty() && QTest::currentTestFunction())
            QTest::qFail(qPrintable(QStringLiteral("reads without their row in tests/sim/ServedReads.h: ") + missing.join(QStringLiteral("; "))),
                         __FILE__, __LINE__);
    }

    // Fresh settings of store 1, register 1 against this store, the fiscal printer on the
    // network, and a fresh shared state.
    StateController& configure()
    {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.removeAll();
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        setTillUp(host, printer.address());
        // The address search asks the store's own geocoder.
        defaults.setString(SettingsController::Keys::geocodingService, QStringLiteral("http://") + host);
        SettingsController::shared().setUserSettings(nullptr);
        SettingsController::shared().setStoreSetupSettings(nullptr);
        return StateController::replaceShared();
    }

    // The fiscal receipts in the printer's journal.
    QList<FakeFiscalPrinter::Document> fiscalReceipts() const
    {
        QList<FakeFiscalPrinter::Document> receipts;
        for (const auto& document : printer.journal()) {
            if (document.kind == FakeFiscalPrinter::Document::Kind::FiscalReceipt)
                receipts << document;
        }
        return receipts;
    }

    // The saved sales of register 1 with this transaction number.
    QList<QJsonObject> savedSalesNumbered(qint64 transactionNumber) const
    {
        QList<QJsonObject> found;
        for (const QJsonValue& sale : office->savedSales()) {
            if (sale.toObject().value(QLatin1String("TransactionNumber")).toInteger() == transactionNumber)
                found << sale.toObject();
        }
        return found;
    }
};

// A tap on the visible tool button of a navigation bar's item of that name.
inline bool tapBarItem(const QWidget& window, const QString& name)
{
    for (QToolButton* button : window.findChildren<QToolButton*>(name)) {
        if (button->isVisible() && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// Waits until no request is out and what came back has been handled.
inline void settle()
{
    QTRY_COMPARE_WITH_TIMEOUT(ProgressOverlay::current().count(), 0, 15000);
    QTest::qWait(30);
    testing_support::flushEvents();
}

// The app on a tablet-sized window: the slide-out container with the login screen as its main
// screen, and what follows it.
class AppWindow
{
public:
    ~AppWindow() { close(); }

    void showLogin()
    {
        login_ = Storyboard::instantiate<LoginViewController>(QStringLiteral("Main"), QStringLiteral("loginViewController"));
        QVERIFY(login_);
        auto* navigation = new NavigationController(login_);
        container_ = SlideMenuController::initWithLeftMenu(navigation, new StandInScreen);
        window_ = testing_support::showInWindow(container_);
        window_->resize(1180, 820);
        testing_support::flushEvents();
    }

    // Types the user and password as a user would and taps Sign In; done once the app has
    // left the login screen.
    void signIn(const QString& user, const QString& password)
    {
        QVERIFY(login_);
        QTest::keyClicks(login_->tfUsername, user);
        QTest::keyClicks(login_->tfPassword, password);
        QVERIFY(login_->btSignIn->isEnabled());
        QTest::mouseClick(login_->btSignIn, Qt::LeftButton);
        // The login screen goes with its navigation once the customer list replaces it.
        if (!QTest::qWaitFor([this] { return customerList() != nullptr; }, 15000)) {
            for (const auto& alert : AlertRecorder::instance().alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("the login screen did not let the user in");
        }
        settle();
        QVERIFY(SettingsController::shared().userSettings());
    }

    // The cart screen as the main screen, as the menu's cart entry shows it.
    ShoppingCartViewController* openCart()
    {
        ViewController* from = mainTop();
        auto* cart = Storyboard::instantiate<ShoppingCartViewController>(QStringLiteral("Main"),
                                                                         QStringLiteral("shoppingCartViewController"));
        if (!from || !cart)
            return nullptr;
        navigation_ = SlideMenu::replaceMainScreen(from, cart);
        cart_ = cart;
        settle();
        return cart;
    }

    // The customer list, while it is the main screen.
    MasterViewController* customerList() const { return qobject_cast<MasterViewController*>(mainTop()); }
    NavigationController* mainNavigation() const
    {
        return container_ ? qobject_cast<NavigationController*>(container_->mainViewController()) : nullptr;
    }

    SlideMenuController* container() const { return container_; }
    ShoppingCartViewController* cart() const { return cart_; }
    NavigationController* navigation() const { return navigation_; }
    ViewController* top() const { return navigation_ ? navigation_->topViewController() : nullptr; }
    Window* window() const { return window_.get(); }

    // Opens the typed-code screen and types `code` with Return.
    void typeCode(const QString& code)
    {
        QVERIFY(testing_support::clickButton(cart_, QStringLiteral("buttonBarcodeSearch")));
        auto* search = qobject_cast<SearchBarcodeViewController*>(top());
        QVERIFY(search);
        QTest::keyClicks(search->tfBarcode, code);
        QTest::keyClick(search->tfBarcode, Qt::Key_Return);
        settle();
    }

    // Taps Pay and waits for the payment screens.
    NewPaymentViewController* openPayment()
    {
        if (!testing_support::clickButton(cart_, QStringLiteral("buttonPayment")))
            return nullptr;
        if (!QTest::qWaitFor([this] { return qobject_cast<NewPaymentViewController*>(top()) != nullptr; }, 15000))
            return nullptr;
        settle();
        return qobject_cast<NewPaymentViewController*>(top());
    }

    // Types `amount` into the new-payment screen and chooses the payment type of that code.
    static bool pay(NewPaymentViewController* screen, const QString& code, double amount)
    {
        screen->tfTotal->setText(QString::number(amount, 'f', 2));
        for (int row = 0; row < screen->paymentTypes.size(); ++row) {
            if (screen->paymentTypes[row] && screen->paymentTypes[row]->Code == code) {
                screen->choosePaymentType(row);
                return true;
            }
        }
        return false;
    }

    void close()
    {
        window_.reset();
        testing_support::flushEvents();
    }

private:
    ViewController* mainTop() const
    {
        NavigationController* navigation = mainNavigation();
        return navigation ? navigation->topViewController() : nullptr;
    }

    std::unique_ptr<Window> window_;
    QPointer<SlideMenuController> container_;
    QPointer<LoginViewController> login_;
    QPointer<NavigationController> navigation_;
    QPointer<ShoppingCartViewController> cart_;
};

}
