// The demo store, timed: Brevan's own screens, offscreen, against the simulated store, set up
// as `bash scripts/run --demo` sets it up (the back office over TLS with its pinned certificate,
// the XML fiscal printer with its customer display).
//
//   demo_bench [PICTURES_DIR]
//       The store served in this process. Times the sign-in, walks one sale of the day as a user
//       does it (a customer by her loyalty card, three products by their typed codes, part cash
//       and the rest by card on the payment terminal, the fiscal receipt, the after-sale screen)
//       and prints the resident memory after it; then opens from the menu her dashboard, the
//       sales charts, the work orders and the first order. With a folder, a picture of each
//       step there.
//   demo_bench --day N [--chain]
//       brevan-store in its own process, so that the figures are Brevan's alone; with --chain
//       the store is chain-sized (20,000 products, 100,000 customers). Times the sign-in, then
//       makes N sales through the screens (customers by their loyalty cards and without,
//       one to three products, a voucher in some, cash, cash and card, a refund in twenty),
//       and before every tenth sale, from the first, walks the store's other lists (a customer
//       searched and opened, a work order opened, the catalogue's product list scrolled to its
//       next page).
//       Prints the resident memory every 10 sales, the client's processor time per sale, and
//       for every kind of tap its client time and the time of the frames painted in slides and
//       scrolling (ScreenMeter.h says how each is measured).
#include "DemoMenuPictures.h"
#include "ScreenMeter.h"
#include "app/AppScreens.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/MemoryTuning.h"
#include "platform/NavigationController.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "sale/SearchBarcodeViewController.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"
#include "sale/ShoppingCartViewController.h"
#include "sale/TransactionStatusViewController.h"
#include "shell/LeftViewController.h"
#include "shell/LoginViewController.h"
#include "sim/BackOffice.h"
#include "sim/FakeHttpServer.h"
#include "sim/StoreCertificate.h"
#include "sim/StoreData.h"
#include "sim/StoreDevices.h"
#ifdef BREVAN_HAS_CUSTOMERS
#include "customers/MasterViewController.h"
#endif
#ifdef BREVAN_HAS_CATALOG
#include "catalog/ProductFamilyViewController.h"
#include "catalog/ProductSubfamilyViewController.h"
#include "catalog/ProductViewController.h"
#endif
#ifdef BREVAN_HAS_OPTICAL
#include "optical/workorders/WorkOrderViewContoller.h"
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
// The sale of the pictures: three products of the store's catalogue, typed at the till (frames,
// sunglasses with their family's 20 % promotion, a lens solution), and the part paid in cash.
const QStringList productCodes = {QStringLiteral("MON0003"), QStringLiteral("SOL0002"), QStringLiteral("SOLU0001")};
const QString promotedCode = QStringLiteral("SOL0002");
constexpr double cashPart = 50.0;
// The customer of the pictures: the one whose loyalty card is typed.
constexpr int customerIndex = 4;

using bench_meter::ScreenMeter;
using bench_meter::residentMegabytes;

ScreenMeter& meter()
{
    return ScreenMeter::instance();
}

bench_meter::MeteredApplication* meteredApplication()
{
    return static_cast<bench_meter::MeteredApplication*>(QCoreApplication::instance());
}

// The kinds of tap timed, in the order of the table.
namespace tap_kind {
const QString signIn = QStringLiteral("sign in");
const QString openMenu = QStringLiteral("open the menu");
const QString openSale = QStringLiteral("open the sale screen");
const QString typeCodeScreen = QStringLiteral("open the Type code screen");
const QString typedCode = QStringLiteral("a typed code priced and shown");
const QString rowChanged = QStringLiteral("a cart row tapped or changed");
const QString pay = QStringLiteral("Pay");
const QString paymentTaken = QStringLiteral("a payment taken");
const QString afterSale = QStringLiteral("the after-sale screen");
const QString emptySale = QStringLiteral("back to an empty sale");
const QString openList = QStringLiteral("open a list from the menu");
const QString customerSearch = QStringLiteral("the customer list's search");
const QString openCustomer = QStringLiteral("open a customer");
const QString openWorkOrder = QStringLiteral("open a work order");
const QString catalogueStep = QStringLiteral("a catalogue family or subfamily");
const QString nextPage = QStringLiteral("the product list's next page");
const QString back = QStringLiteral("back");
}

// One tap of a kind: `input` sends it, then the screen must come to what `arrived` says and
// settle; false when it did not.
bool tap(const QString& kind, const std::function<void()>& input, const std::function<bool()>& arrived,
         int timeoutMs = 20000)
{
    meter().beginTap(kind);
    input();
    return meter().endTap(arrived, timeoutMs);
}

bool waitFor(const std::function<bool()>& predicate, int timeoutMs = 15000)
{
    return meter().waitFor(predicate, timeoutMs);
}

template <class T>
T* visible(const QWidget& window)
{
    for (T* candidate : window.findChildren<T*>()) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// The pictures of the steps, numbered in the order taken: "demo-<n>-<name>.png", 800 pixels
// wide. Nothing is written without a folder.
class Pictures
{
public:
    explicit Pictures(QString folder)
        : folder_(std::move(folder))
    {
        if (!folder_.isEmpty())
            QDir().mkpath(folder_);
    }

    void take(QWidget& window, const QString& name) { save(window.grab().toImage(), numbered(name)); }

    // A picture made elsewhere (the printer's journal), as it is.
    void copy(const QString& from, const QString& name)
    {
        if (!from.isEmpty())
            save(QImage(from), numbered(name));
    }

    // Not numbered: what the screen showed when a step did not arrive.
    void stuck(QWidget& window) { save(window.grab().toImage(), QStringLiteral("demo-stuck")); }

private:
    QString numbered(const QString& name) { return QStringLiteral("demo-%1-%2").arg(next_++).arg(name); }

    void save(const QImage& image, const QString& name)
    {
        if (folder_.isEmpty())
            return;
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        QImage picture = image.convertToFormat(QImage::Format_RGB888);
        if (picture.width() > 800)
            picture = picture.scaledToWidth(800, Qt::SmoothTransformation);
        if (!picture.save(path))
            std::fprintf(stderr, "demo_bench: %s could not be written\n", qPrintable(path));
        else
            std::printf("picture        %s\n", qPrintable(path));
    }

    QString folder_;
    int next_ = 1;
};

// Waits until no request is out, no slide runs and nothing more is painted.
bool settle(int timeoutMs = 15000)
{
    return meter().settle(timeoutMs);
}

// The sale screen's stack of screens, and what is on top of it.
ViewController* topOf(const ShoppingCartViewController& cart)
{
    NavigationController* navigation = cart.navigationController();
    return navigation ? navigation->topViewController() : nullptr;
}

template <class T>
bool onTop(const ShoppingCartViewController& cart)
{
    return qobject_cast<T*>(topOf(cart)) != nullptr;
}

std::shared_ptr<ShoppingCart> currentSale()
{
    return StateController::shared()._shoppingCart;
}

std::shared_ptr<ShoppingCartItem> rowOf(const QString& code)
{
    const auto sale = currentSale();
    if (!sale)
        return nullptr;
    for (const auto& row : sale->cartItems) {
        if (row && row->barcodeInfo && row->barcodeInfo->Code == code)
            return row;
    }
    return nullptr;
}

// A tap on a row of a list, where it is drawn.
void tapRow(QListWidget& list, int row)
{
    QListWidgetItem* item = list.item(row);
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

// A tap on the first cell of a table's row.
void tapRow(QTableWidget& table, int row)
{
    const QModelIndex cell = table.model()->index(row, 0);
    table.scrollTo(cell);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(cell).center());
}

// The row of the payment type with that code on the new-payment screen; -1 when not offered.
int paymentRow(const NewPaymentViewController& screen, const QString& code)
{
    for (int row = 0; row < screen.paymentTypes.size(); ++row) {
        if (screen.paymentTypes[row] && screen.paymentTypes[row]->Code == code)
            return row;
    }
    return -1;
}

// The visible button of the alert on screen that says `title`; null when there is none.
QPushButton* alertButton(const QWidget& window, const QString& title)
{
    for (QPushButton* button : window.findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
        if (button->isVisible() && button->text() == title)
            return button;
    }
    return nullptr;
}

// A visible, enabled tool button of that name; null when there is none.
QToolButton* toolButton(const QWidget& window, const QString& name)
{
    for (QToolButton* button : window.findChildren<QToolButton*>(name)) {
        if (button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

// One sale of the day, as the till sees it.
struct Sale
{
    QString card;          // a customer's loyalty card; empty for a customer without one
    QStringList products;  // typed codes
    QString voucher;       // a discount voucher typed after the products; empty for none
    double cashPart = 0;   // 0: all in cash; else this in cash, the rest by card
    bool refund = false;   // the first product given back and its money returned in cash
};

// Walks sales from the empty sale screen to the screen after it, a picture at each step when
// asked for; each step that does not arrive stops the road with its reason. Every tap is timed.
class Till
{
public:
    Till(QWidget& window, ShoppingCartViewController& cart, Pictures& pictures)
        : window_(window)
        , cart_(cart)
        , pictures_(pictures)
    {
    }

    QString failure() const { return failure_; }

    bool sell(const Sale& sale)
    {
        if (!sale.card.isEmpty() && !attachCustomer(sale.card))
            return false;
        if (!addProducts(sale.products) || (!sale.voucher.isEmpty() && !applyVoucher(sale.voucher)))
            return false;
        if (sale.refund)
            return giveBack() && refundInCash() && showAfterSale(false) && backToTheCart();
        return (sale.cashPart > 0 ? payCashPart(sale.cashPart) && payRestByCard() : payAllInCash()) && showAfterSale(false)
            && backToTheCart();
    }

    // The sale of the pictures.
    bool walkThePictures(const QString& cardCode, const sim::StoreDevices& devices)
    {
        if (!attachCustomer(cardCode, true) || !addProducts(productCodes))
            return false;
        if (!waitFor([] { return rowOf(promotedCode) && rowOf(promotedCode)->DiscountValue > 0; }, 10000))
            return fail(QStringLiteral("the cart was not repriced with the promotion of %1").arg(promotedCode));
        pictures_.take(window_, QStringLiteral("cart"));
        if (!payCashPart(cashPart, true) || !payRestByCard() || !showAfterSale(true))
            return false;
        // What the fiscal printer printed for it.
        const QDir journal(QDir(devices.journalFolder()).filePath(QStringLiteral("fiscal-printer")));
        const QStringList receipts = journal.entryList({QStringLiteral("*-fiscal-receipt-*.png")}, QDir::Files, QDir::Name);
        if (receipts.isEmpty())
            return fail(QStringLiteral("the fiscal printer's journal has no receipt"));
        pictures_.copy(journal.filePath(receipts.last()), QStringLiteral("receipt"));
        return true;
    }

private:
    bool fail(const QString& why)
    {
        meter().dropTap();
        // What was on the screen: the top screen and an alert's texts.
        ViewController* top = topOf(cart_);
        QStringList shown{top ? QString::fromLatin1(top->metaObject()->className()) : QStringLiteral("no screen")};
        for (QLabel* label : window_.findChildren<QLabel*>()) {
            if (label->isVisible() && label->objectName().startsWith(QLatin1String("alert")))
                shown << label->text();
        }
        failure_ = why + QStringLiteral(" (on screen: ") + shown.join(QStringLiteral(" / ")) + QLatin1Char(')');
        pictures_.stuck(window_);
        return false;
    }

    // Opens the typed-code screen and types `code`, then Return: the sale screen comes back with
    // what `taken` says; with `pictured` a picture before Return.
    bool typeCode(const QString& code, const std::function<bool()>& taken, bool pictured = false)
    {
        if (!cart_.buttonBarcodeSearch || !cart_.buttonBarcodeSearch->isEnabled())
            return fail(QStringLiteral("the sale screen's Type code button is not there"));
        if (!tap(tap_kind::typeCodeScreen, [this] { QTest::mouseClick(cart_.buttonBarcodeSearch, Qt::LeftButton); },
                 [this] { return onTop<SearchBarcodeViewController>(cart_); }))
            return fail(QStringLiteral("the typed-code screen did not open"));
        auto* search = qobject_cast<SearchBarcodeViewController*>(topOf(cart_));
        if (!search)
            return fail(QStringLiteral("the typed-code screen did not stay"));
        // The code typed as the till types it, then Return: the code found, the sale screen
        // comes back with it.
        meter().beginTap(tap_kind::typedCode);
        QTest::keyClicks(search->tfBarcode, code);
        if (pictured)
            pictures_.take(window_, QStringLiteral("loyalty-card-typed"));
        QTest::keyClick(search->tfBarcode, Qt::Key_Return);
        if (!meter().endTap([this, &taken] { return onTop<ShoppingCartViewController>(cart_) && taken(); }))
            return fail(QStringLiteral("the code %1 was not taken on the sale screen").arg(code));
        return true;
    }

    bool attachCustomer(const QString& cardCode, bool pictured = false)
    {
        if (!typeCode(cardCode, [] { return currentSale() && currentSale()->fidelityCard; }, pictured))
            return false;
        if (pictured)
            pictures_.take(window_, QStringLiteral("customer"));
        return true;
    }

    bool addProducts(const QStringList& codes)
    {
        // Each priced by the promotions engine.
        for (const QString& code : codes) {
            if (!typeCode(code, [&code] { return rowOf(code) != nullptr && currentSale()->isRecalculated; }))
                return false;
        }
        return true;
    }

    bool applyVoucher(const QString& code)
    {
        const auto applied = [&code] {
            const auto sale = currentSale();
            return sale && sale->isRecalculated
                && std::any_of(sale->vouchersInfo.cbegin(), sale->vouchersInfo.cend(),
                               [&code](const auto& voucher) { return voucher && voucher->voucherCode == code; });
        };
        return typeCode(code, applied);
    }

    bool openPayment(bool pictured = false)
    {
        if (!tap(tap_kind::pay, [this] { QTest::mouseClick(cart_.buttonPayment, Qt::LeftButton); },
                 [this] { return onTop<NewPaymentViewController>(cart_); }))
            return fail(QStringLiteral("the payment screens did not open"));
        if (pictured)
            pictures_.take(window_, QStringLiteral("payment"));
        return true;
    }

    NewPaymentViewController* paymentEntry() { return qobject_cast<NewPaymentViewController*>(topOf(cart_)); }

    bool payAllInCash()
    {
        if (!openPayment())
            return false;
        // The amount to pay is there already: cash takes it all, and the payments screen waits
        // for the till to confirm the sale.
        NewPaymentViewController* entry = paymentEntry();
        const int cash = entry ? paymentRow(*entry, QStringLiteral("CASH")) : -1;
        if (cash < 0)
            return fail(QStringLiteral("cash is not offered"));
        if (!tap(tap_kind::paymentTaken, [entry, cash] { tapRow(*entry->tableView, cash); },
                 [this] { return onTop<PaymentViewController>(cart_); }))
            return fail(QStringLiteral("the cash payment did not reach the payments screen"));
        return confirmPayments();
    }

    bool payCashPart(double amount, bool pictured = false)
    {
        const double total = currentSale()->netValue;
        if (!(total > amount))
            return payAllInCash();
        if (!openPayment(pictured))
            return false;
        NewPaymentViewController* entry = paymentEntry();
        const int cash = entry ? paymentRow(*entry, QStringLiteral("CASH")) : -1;
        if (cash < 0)
            return fail(QStringLiteral("cash is not offered"));
        // The amount is selected when the screen opens: typing replaces it.
        const bool taken = tap(
            tap_kind::paymentTaken,
            [entry, cash, amount] {
                QTest::keyClicks(entry->tfTotal, QString::number(amount, 'f', 0));
                tapRow(*entry->tableView, cash);
            },
            [this] { return onTop<PaymentViewController>(cart_); });
        payments_ = qobject_cast<PaymentViewController*>(topOf(cart_));
        if (!taken || !payments_ || payments_->payments.size() != 1)
            return fail(QStringLiteral("the cash payment did not reach the payments screen"));
        if (pictured)
            pictures_.take(window_, QStringLiteral("cash-taken"));
        return true;
    }

    bool payRestByCard()
    {
        if (!payments_)
            return true; // paid all in cash already
        QToolButton* add = payments_->addButton() ? toolButton(window_, payments_->addButton()->objectName()) : nullptr;
        if (!add)
            return fail(QStringLiteral("the payments screen's add button is not there"));
        if (!tap(tap_kind::pay, [add] { QTest::mouseClick(add, Qt::LeftButton); },
                 [this] { return onTop<NewPaymentViewController>(cart_); }))
            return fail(QStringLiteral("the second payment's screen did not open"));
        NewPaymentViewController* entry = paymentEntry();
        const int card = entry ? paymentRow(*entry, QStringLiteral("EP1")) : -1;
        if (card < 0)
            return fail(QStringLiteral("the card terminal is not offered"));
        // The card pays what is left: the payments screen hands the sale over by itself.
        payments_ = nullptr;
        if (!tap(tap_kind::afterSale, [entry, card] { tapRow(*entry->tableView, card); }, [this] { return afterSaleShown(); }))
            return fail(QStringLiteral("the sale did not end on the after-sale screen with its receipt"));
        return true;
    }

    // The first row given back: selected, then minus (one piece sold becomes one returned), then
    // deselected, and the sale priced again.
    bool giveBack()
    {
        if (!cart_.tableView || cart_.tableView->rowCount() == 0)
            return fail(QStringLiteral("the sale screen shows no row to give back"));
        if (!tap(tap_kind::rowChanged, [this] { tapRow(*cart_.tableView, 0); },
                 [this] { return toolButton(window_, QStringLiteral("btMinus")) != nullptr; }))
            return fail(QStringLiteral("the row's minus button is not there"));
        QToolButton* minus = toolButton(window_, QStringLiteral("btMinus"));
        if (!minus || !tap(tap_kind::rowChanged, [minus] { QTest::mouseClick(minus, Qt::LeftButton); }, [] { return true; }))
            return fail(QStringLiteral("the row's minus button did nothing"));
        if (!tap(tap_kind::rowChanged, [this] { tapRow(*cart_.tableView, 0); },
                 [] { return currentSale()->netValue < 0 && currentSale()->isRecalculated; }))
            return fail(QStringLiteral("the returned row did not make the total negative (quantity %1, total %2)")
                            .arg(currentSale()->cartItems.value(0) ? currentSale()->cartItems.value(0)->Quantity : 0)
                            .arg(currentSale()->netValue));
        return true;
    }

    bool refundInCash()
    {
        if (!tap(tap_kind::pay, [this] { QTest::mouseClick(cart_.buttonPayment, Qt::LeftButton); },
                 [this] { return alertButton(window_, QStringLiteral("Yes")) != nullptr; }, 10000))
            return fail(QStringLiteral("no credit-note question for the refund"));
        QPushButton* yes = alertButton(window_, QStringLiteral("Yes"));
        if (!yes || !tap(tap_kind::paymentTaken, [yes] { QTest::mouseClick(yes, Qt::LeftButton); },
                         [this] { return onTop<PaymentViewController>(cart_); }))
            return fail(QStringLiteral("the refund did not reach the payments screen"));
        return confirmPayments();
    }

    // The payments screen's print button closes the sale.
    bool confirmPayments()
    {
        auto* summary = qobject_cast<PaymentViewController*>(topOf(cart_));
        if (!summary || !summary->btPrintTicket || !summary->btPrintTicket->isEnabled())
            return fail(QStringLiteral("the payments screen did not offer to close the sale"));
        if (!tap(tap_kind::afterSale, [summary] { QTest::mouseClick(summary->btPrintTicket, Qt::LeftButton); },
                 [this] { return afterSaleShown(); }))
            return fail(QStringLiteral("the sale did not end on the after-sale screen with its receipt"));
        return true;
    }

    bool afterSaleShown() const
    {
        auto* status = qobject_cast<TransactionStatusViewController*>(topOf(cart_));
        return status && status->receipt != nullptr;
    }

    bool showAfterSale(bool pictured)
    {
        if (!afterSaleShown())
            return fail(QStringLiteral("the after-sale screen did not show the saved receipt"));
        if (pictured)
            pictures_.take(window_, QStringLiteral("after-sale"));
        return true;
    }

    // Skip, from the after-sale screen back to an empty sale.
    bool backToTheCart()
    {
        QPushButton* skip = nullptr;
        for (QPushButton* button : window_.findChildren<QPushButton*>(QStringLiteral("skipButton"))) {
            if (button->isVisible())
                skip = button;
        }
        if (!skip || !tap(tap_kind::emptySale, [skip] { QTest::mouseClick(skip, Qt::LeftButton); },
                          [this] { return onTop<ShoppingCartViewController>(cart_); }))
            return fail(QStringLiteral("the after-sale screen did not go back to the sale screen"));
        if (!currentSale() || !currentSale()->cartItems.isEmpty())
            return fail(QStringLiteral("the next sale does not start empty"));
        return true;
    }

    QWidget& window_;
    ShoppingCartViewController& cart_;
    Pictures& pictures_;
    QPointer<PaymentViewController> payments_;
    QString failure_;
};

// Where the app reaches the store, as scripts/demo writes it into the settings.
struct StoreAddress
{
    QString host; // the back office over TLS, "127.0.0.1:<port>"
    QString fingerprint;
    qint64 storeId = 1;
    QString fiscalPrinter;
    QString user;
    QString password;
};

void configure(const StoreAddress& store)
{
    using Keys = SettingsController::Keys;
    UserDefaults& settings = UserDefaults::standard();
    settings.setString(Keys::dataService, store.host);
    settings.setFlag(Keys::enableSSL, true);
    settings.setString(Keys::dataServiceCertificateSHA256, store.fingerprint);
    settings.setString(Keys::storeId, QString::number(store.storeId));
    settings.setString(Keys::cashRegister, QStringLiteral("1"));
    settings.setFlag(Keys::enablePrinter, true);
    settings.setInteger(Keys::printerType, 0);
    settings.setString(Keys::printerManufacturer, SettingsController::epsonIntelligent);
    settings.setString(Keys::fiscalPrinter, store.fiscalPrinter);
    settings.setInteger(Keys::printerLabel, 0);
    settings.setInteger(Keys::printerColumns, 42);
    settings.setString(Keys::wsTerminalIp, store.host);
    settings.setString(Keys::terminalIp, QStringLiteral("127.0.0.1"));
    settings.setString(Keys::terminalPort, QStringLiteral("9100"));
    settings.setString(Keys::terminalId, QStringLiteral("T0001"));
    settings.sync();
}

// brevan-store in a process of its own, on free loopback ports, with its data in `folder`.
class StoreProcess
{
public:
    ~StoreProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    std::optional<StoreAddress> start(const QString& folder, bool chain, QString* error)
    {
        QStringList arguments{QStringLiteral("--data"), folder};
        for (const char* port : {"--port", "--control-port", "--tls-port", "--fiscal-port", "--ecr-port", "--receipt-port"})
            arguments << QString::fromLatin1(port) << QStringLiteral("0");
        if (chain)
            arguments << QStringLiteral("--data-set") << QStringLiteral("chain");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(BREVAN_STORE_BINARY), arguments);
        QByteArray said;
        const bool ready = QTest::qWaitFor(
            [&] {
                said += process_.readAllStandardOutput();
                return (said.contains("\n  demo user") && said.endsWith('\n')) || process_.state() == QProcess::NotRunning;
            },
            300000);
        if (!ready || process_.state() == QProcess::NotRunning) {
            *error = QStringLiteral("brevan-store did not start: ") + QString::fromUtf8(said);
            return std::nullopt;
        }
        StoreAddress store;
        for (const QString& line : QString::fromUtf8(said).split(QLatin1Char('\n'))) {
            const QString text = line.trimmed();
            const auto after = [&text](const char* label) { return text.mid(qstrlen(label)).trimmed().section(QLatin1Char(' '), 0, 0); };
            if (text.startsWith(QLatin1String("back office TLS https://")))
                store.host = text.section(QStringLiteral("https://"), 1).section(QLatin1Char('/'), 0, 0);
            else if (text.startsWith(QLatin1String("certificate SHA-256")))
                store.fingerprint = after("certificate SHA-256");
            else if (text.startsWith(QLatin1String("fiscal printer")))
                store.fiscalPrinter = after("fiscal printer");
            else if (text.startsWith(QLatin1String("store id")))
                store.storeId = after("store id").remove(QLatin1Char(',')).toLongLong();
            else if (text.startsWith(QLatin1String("demo user"))) {
                store.user = text.mid(9).section(QStringLiteral(" / "), 0, 0).trimmed();
                store.password = text.section(QStringLiteral(" / "), 1).trimmed();
            }
        }
        if (store.host.isEmpty() || store.fingerprint.isEmpty() || store.fiscalPrinter.isEmpty() || store.user.isEmpty()) {
            *error = QStringLiteral("brevan-store's addresses did not read: ") + QString::fromUtf8(said);
            return std::nullopt;
        }
        return store;
    }

private:
    QProcess process_;
};

int failed(const QString& why)
{
    std::fprintf(stderr, "demo_bench: %s\n", qPrintable(why));
    return 1;
}

// Starts Brevan on the login screen, types the user and password and taps Sign In; the wall
// time to the first working screen (the overlay gone), or none.
std::optional<double> signIn(Window& window, const StoreAddress& store, Pictures& pictures)
{
    QPointer<LoginViewController> login;
    if (!waitFor([&] { return (login = visible<LoginViewController>(window)) != nullptr; }, 10000) || !settle())
        return std::nullopt;
    // Typed as a user types: the button is enabled by the edits.
    QTest::keyClicks(login->tfUsername, store.user);
    QTest::keyClicks(login->tfPassword, store.password);
    pictures.take(window, QStringLiteral("login"));

    QElapsedTimer timer;
    double elapsed = 0;
    const bool arrived = tap(
        tap_kind::signIn,
        [&] {
            timer.start();
            QTest::mouseClick(login->btSignIn, Qt::LeftButton);
        },
        [&] {
            const bool there = (!login || !login->isVisible()) && ProgressOverlay::current().count() == 0;
            if (there && elapsed == 0)
                elapsed = timer.nsecsElapsed() / 1e6;
            return there;
        },
        30000);
    if (!arrived) {
        pictures.stuck(window);
        return std::nullopt;
    }
    pictures.take(window, QStringLiteral("first-screen"));
    return elapsed;
}

// The menu button, then the menu's entry whose title starts with the text of `titleKey`; true
// once a screen that `arrived` accepts is there.
bool openFromMenu(Window& window, const QString& titleKey, const QString& kind, const std::function<bool()>& arrived)
{
    QToolButton* menuButton = toolButton(window, QStringLiteral("leftMenuButton"));
    LeftViewController* menu = nullptr;
    if (!menuButton
        || !tap(tap_kind::openMenu, [menuButton] { QTest::mouseClick(menuButton, Qt::LeftButton); },
                [&] { return (menu = visible<LeftViewController>(window)) != nullptr; }))
        return false;
    menu = visible<LeftViewController>(window);
    if (!menu)
        return false;
    const QString entry = localized(titleKey);
    for (int row = 0; row < menu->tableView->count(); ++row) {
        auto* cell = qobject_cast<LeftViewCustomCell*>(menu->tableView->itemWidget(menu->tableView->item(row)));
        if (cell && cell->lfText->text().startsWith(entry))
            return tap(kind, [menu, row] { tapRow(*menu->tableView, row); }, arrived);
    }
    return false;
}

// The sale screen, opened as a user does from another screen: the menu button, then the menu's
// sale entry; none when a step did not come.
ShoppingCartViewController* openSaleScreen(Window& window)
{
    if (auto* cart = visible<ShoppingCartViewController>(window))
        return cart;
    ShoppingCartViewController* cart = nullptr;
    if (!openFromMenu(window, QStringLiteral("Shopping Cart"), tap_kind::openSale,
                      [&] { return (cart = visible<ShoppingCartViewController>(window)) != nullptr; }))
        return nullptr;
    return visible<ShoppingCartViewController>(window);
}

// Brevan started on `window` and signed in, on its sale screen.
struct OpenTill
{
    std::unique_ptr<AppDelegate> delegate;
    QPointer<ShoppingCartViewController> cart;
};

// Starts Brevan, signs in and prints how long that took; no sale screen when a step did not come.
OpenTill openTheTill(Window& window, const StoreAddress& store, Pictures& pictures)
{
    installAppScreens();
    OpenTill till{std::make_unique<AppDelegate>(&window), {}};
    till.delegate->didFinishLaunching();
    const auto signInMs = signIn(window, store, pictures);
    if (!signInMs) {
        failed(QStringLiteral("still on the login screen"));
        return till;
    }
    std::printf("sign in        %.0f ms to the first working screen (goal under 150 ms)\n", *signInMs);
    till.cart = openSaleScreen(window);
    if (!till.cart) {
        pictures.stuck(window);
        failed(QStringLiteral("the sale screen did not open from the menu"));
    }
    return till;
}

// The top screen of the navigation that shows `screen`.
ViewController* topAbove(const ViewController* screen)
{
    NavigationController* navigation = screen ? screen->navigationController() : nullptr;
    return navigation ? navigation->topViewController() : nullptr;
}

// The navigation bar's back button, tapped; true once `screen` is on top again.
bool goBackTo(Window& window, ViewController* screen)
{
    QPointer<ViewController> guarded(screen);
    for (QToolButton* button : window.findChildren<QToolButton*>(QStringLiteral("backButton"))) {
        if (button->isVisible() && button->isEnabled())
            return tap(tap_kind::back, [button] { QTest::mouseClick(button, Qt::LeftButton); },
                       [guarded] { return guarded && topAbove(guarded) == guarded; });
    }
    return false;
}

// Before every tenth sale, the store's other lists, as staff visit them between sales: a customer
// searched and opened, a work order opened, the catalogue's product list scrolled to its next
// page; then the sale screen again. Each list is skipped where its screens are not built in.
class StoreRounds
{
public:
    explicit StoreRounds(Window& window)
        : window_(window)
    {
    }

    QString failure() const { return failure_; }

    bool walk(int round)
    {
        return customers(round) && workOrders(round) && catalogue(round) && (openSaleScreen(window_) || fail("the sale screen"));
    }

private:
    bool fail(const char* what)
    {
        meter().dropTap();
        failure_ = QStringLiteral("the store's lists: %1 did not come").arg(QLatin1String(what));
        return false;
    }

    bool customers(int round)
    {
#ifdef BREVAN_HAS_CUSTOMERS
        MasterViewController* list = nullptr;
        if (!openFromMenu(window_, QStringLiteral("Contacts"), tap_kind::openList,
                          [&] { return (list = visible<MasterViewController>(window_)) != nullptr; }))
            return fail("the customer list");
        list = visible<MasterViewController>(window_);
        if (!list || !list->searchBar || list->tableView->count() == 0)
            return fail("the customer list's search bar");
        // The first name of a customer the list shows ("surname first name"), typed over what
        // the bar held: a name the store has, whatever its seed. The search runs once the typing
        // pauses.
        const QString shown = list->tableView->item((round * 7) % list->tableView->count())->text();
        const QString typed = shown.section(QLatin1Char(' '), -1);
        QPointer<MasterViewController> guarded(list);
        const bool found = tap(
            tap_kind::customerSearch,
            [list, &typed] {
                list->searchBar->setFocus();
                QTest::keyClick(list->searchBar, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(list->searchBar, typed);
            },
            [guarded] { return guarded && !guarded->typingTimer()->isActive() && guarded->tableView->count() > 0; });
        if (!found)
            return fail("the customer search");
        const int row = std::min(round % 7, list->tableView->count() - 1);
        if (!tap(tap_kind::openCustomer, [list, row] { tapRow(*list->tableView, row); },
                 [guarded] { return guarded && topAbove(guarded) && topAbove(guarded) != guarded; }))
            return fail("a customer's screen");
        if (!goBackTo(window_, list))
            return fail("the customer list again");
#else
        Q_UNUSED(round);
#endif
        return true;
    }

    bool workOrders(int round)
    {
#ifdef BREVAN_HAS_OPTICAL
        WorkOrderViewContoller* list = nullptr;
        if (!openFromMenu(window_, QStringLiteral("Work Orders"), tap_kind::openList,
                          [&] { return (list = visible<WorkOrderViewContoller>(window_)) != nullptr && list->tableView->rowCount() > 0; }))
            return fail("the work orders");
        list = visible<WorkOrderViewContoller>(window_);
        if (!list)
            return fail("the work orders");
        QPointer<WorkOrderViewContoller> guarded(list);
        const int row = std::min(round % 9, list->tableView->rowCount() - 1);
        if (!tap(tap_kind::openWorkOrder, [list, row] { tapRow(*list->tableView, row); },
                 [guarded] { return guarded && topAbove(guarded) && topAbove(guarded) != guarded; }))
            return fail("a work order's screen");
        if (!goBackTo(window_, list))
            return fail("the work orders again");
#else
        Q_UNUSED(round);
#endif
        return true;
    }

    bool catalogue(int round)
    {
#ifdef BREVAN_HAS_CATALOG
        ProductFamilyViewController* families = nullptr;
        if (!openFromMenu(window_, QStringLiteral("Products"), tap_kind::openList,
                          [&] { return (families = visible<ProductFamilyViewController>(window_)) != nullptr && families->tableView->count() > 0; }))
            return fail("the catalogue");
        families = visible<ProductFamilyViewController>(window_);
        if (!families)
            return fail("the catalogue");
        // The frames, the largest family, and one of their subfamilies.
        const int family = int(families->rowTitles().indexOf(QStringLiteral("Montature")));
        QPointer<ProductFamilyViewController> familiesShown(families);
        if (family < 0
            || !tap(tap_kind::catalogueStep, [families, family] { tapRow(*families->tableView, family); },
                    [familiesShown] { return familiesShown && qobject_cast<ProductSubfamilyViewController*>(topAbove(familiesShown)); }))
            return fail("the frames' subfamilies");
        auto* subfamilies = qobject_cast<ProductSubfamilyViewController*>(topAbove(families));
        if (!subfamilies || subfamilies->tableView->count() == 0)
            return fail("the frames' subfamilies");
        const int subfamily = round % subfamilies->tableView->count();
        if (!tap(tap_kind::catalogueStep, [subfamilies, subfamily] { tapRow(*subfamilies->tableView, subfamily); },
                 [familiesShown] {
                     auto* list = familiesShown ? qobject_cast<ProductViewController*>(topAbove(familiesShown)) : nullptr;
                     return list && list->tableView->count() > 0;
                 }))
            return fail("the product list");
        auto* list = qobject_cast<ProductViewController*>(topAbove(families));
        if (!list || !scrollToNextPage(*list))
            return fail("the product list's next page");
        // Back to the families, the next visit starts there.
        if (!goBackTo(window_, subfamilies) || !goBackTo(window_, families))
            return fail("the families again");
#else
        Q_UNUSED(round);
#endif
        return true;
    }

#ifdef BREVAN_HAS_CATALOG
    // Scrolls the list down as a wheel does, a step a frame, until its next page has come.
    bool scrollToNextPage(ProductViewController& list)
    {
        QWidget* viewport = list.tableView->viewport();
        const int before = list.tableView->count();
        if (before < ProductViewController::kPageSize)
            return true; // one page holds them all
        for (int step = 0; step < 2000; ++step) {
            const QPoint at = viewport->rect().center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            meter().beginTap(tap_kind::nextPage);
            meter().beginScrollFrame();
            QApplication::sendEvent(viewport, &wheel);
            if (outstandingRequests() > 0)
                return meter().endTap([&list, before] { return list.tableView->count() > before; });
            meter().dropTap();
            // The next step a frame later.
            const double sent = bench_meter::wallMilliseconds();
            waitFor([sent] { return bench_meter::wallMilliseconds() - sent >= 16; }, 100);
        }
        return false;
    }

    static int outstandingRequests()
    {
        int count = 0;
        for (const HttpClient* client : qApp->findChildren<HttpClient*>(Qt::FindDirectChildrenOnly))
            count += client->outstandingRequests();
        return count;
    }
#endif

    Window& window_;
    QString failure_;
};

// The plan of sale `n` (from 0) of a day: the same day every run.
Sale saleOfTheDay(int n, int customers)
{
    static const QStringList families{QStringLiteral("MON"), QStringLiteral("SOL"), QStringLiteral("SOLU"),
                                      QStringLiteral("LAC"), QStringLiteral("LEN")};
    Sale sale;
    if (n % 3 != 0) {
        const int customer = 1 + int((qint64(n) * 7919) % customers);
        sale.card = sim::StoreData::ean13(QStringLiteral("29%1").arg(customer, 10, 10, QLatin1Char('0')));
    }
    for (int k = 0; k <= n % 3; ++k) {
        const int product = 1 + (n * 7 + k * 3) % 20;
        sale.products << QStringLiteral("%1%2").arg(families.at((n + k) % families.size())).arg(product, 4, 10, QLatin1Char('0'));
    }
    sale.products.removeDuplicates();
    if (n % 10 == 4)
        sale.voucher = QStringLiteral("SCONTO10-%1").arg(n / 10 + 1, 3, 10, QLatin1Char('0'));
    sale.cashPart = n % 2 == 0 ? 0 : 20;
    sale.refund = n % 20 == 19;
    if (sale.refund) {
        // One piece given back, with its money in cash.
        sale.products = sale.products.mid(0, 1);
        sale.voucher.clear();
    }
    return sale;
}

// The one sale of the pictures, the store in this process.
int walkThePictures(Window& window, const QString& folder)
{
    Pictures pictures(folder);
    QTemporaryDir scratch;
    const QString storeFolder = scratch.filePath(QStringLiteral("store"));
    QString error;
    const auto certificate = sim::StoreCertificate::inFolder(storeFolder, &error);
    if (!certificate)
        return failed(error);
    sim::FakeHttpServer server(sim::FakeHttpServer::Transport::Tls);
    server.setRecording(false);
    server.presentCertificate(certificate->certificate, certificate->key);
    sim::BackOffice office(server);
    sim::StoreDevices devices(office.faults());
    if (!devices.listen({}) || !devices.useDataFolder(storeFolder))
        return failed(QStringLiteral("the simulated printers did not start"));
    devices.fiscalPrinter().setDepartmentGroups(office.data().printerDepartmentGroups());
    const QJsonObject user = office.data().users().first().toObject();
    const StoreAddress store{QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), certificate->fingerprint(),
                             office.data().storeId(), devices.fiscalPrinter().address(),
                             user.value(QLatin1String("UserName")).toString(), user.value(QLatin1String("Password")).toString()};
    configure(store);
    const OpenTill open = openTheTill(window, store, pictures);
    if (!open.cart)
        return 1;

    const QJsonObject customer = office.data().customers().at(customerIndex).toObject();
    const QString card = customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString();
    Till till(window, *open.cart, pictures);
    if (!till.walkThePictures(card, devices))
        return failed(till.failure());
    std::printf("resident       %.1f MB after the day's sale (goal under 100 MB)\n", residentMegabytes());
    // Then the screens of the menu: her dashboard, the charts, the work orders.
    const QString name = customer.value(QLatin1String("LastName")).toString() + QLatin1Char(' ')
                         + customer.value(QLatin1String("FirstName")).toString();
    const QString missing = demopictures::walkTheMenu(window, name, [&](const QString& step) { pictures.take(window, step); });
    if (!missing.isEmpty()) {
        pictures.stuck(window);
        return failed(missing + QStringLiteral(" did not come"));
    }
    return 0;
}

// A day of `sales` sales, brevan-store in its own process.
int walkTheDay(Window& window, int sales, bool chain)
{
    QTemporaryDir scratch;
    StoreProcess process;
    QString error;
    const auto store = process.start(scratch.filePath(QStringLiteral("store")), chain, &error);
    if (!store)
        return failed(error);
    configure(*store);
    const int customers = (chain ? sim::StoreData::chain : sim::StoreData::demo).customers;
    std::printf("store          %s data set, in its own process\n", chain ? "chain-sized" : "demo");

    Pictures none({});
    const OpenTill open = openTheTill(window, *store, none);
    if (!open.cart)
        return 1;
    std::printf("resident       %.1f MB after signing in\n", residentMegabytes());

    Till till(window, *open.cart, none);
    StoreRounds rounds(window);
    QList<double> processor;
    QList<double> painting;
    QList<double> working; // the same without the painting
    double residentAt10 = 0;
    double residentAtEnd = 0;
    double highest = 0;
    for (int n = 0; n < sales; ++n) {
        // Before every tenth sale, from the first, the store's other lists (not counted in the
        // sales' figures).
        if (n % 10 == 0) {
            if (!rounds.walk(n / 10))
                return failed(QStringLiteral("before sale %1: %2").arg(n + 1).arg(rounds.failure()));
            highest = std::max(highest, residentMegabytes());
        }
        const Sale sale = saleOfTheDay(n, customers);
        const double before = bench_meter::processMilliseconds() - meter().benchOverheadMilliseconds();
        const double paintedBefore = meteredApplication()->paintingMilliseconds();
        if (!till.sell(sale))
            return failed(QStringLiteral("sale %1 (%2): %3").arg(n + 1).arg(sale.products.join(QLatin1Char(' ')), till.failure()));
        processor << bench_meter::processMilliseconds() - meter().benchOverheadMilliseconds() - before;
        painting << meteredApplication()->paintingMilliseconds() - paintedBefore;
        working << processor.last() - painting.last();
        const double resident = residentMegabytes();
        highest = std::max(highest, resident);
        residentAtEnd = resident;
        if ((n + 1) % 10 == 0) {
            if (n + 1 == 10)
                residentAt10 = resident;
            std::printf("sale %4d      resident %.1f MB\n", n + 1, resident);
            std::fflush(stdout);
        }
    }
    const auto report = [](const char* what, QList<double> values) {
        std::sort(values.begin(), values.end());
        double sum = 0;
        for (double value : std::as_const(values))
            sum += value;
        std::printf("%s %.1f ms per sale on average, median %.1f ms, slowest %.1f ms\n", what, sum / values.size(),
                    values.at(values.size() / 2), values.last());
    };
    // Brevan's alone: the store is another process, and waiting for it takes no processor time.
    report("processor     ", processor);
    report("  painting    ", painting);
    report("  not painting", working);
    bench_meter::printTaps(meter());
    bench_meter::printFrames(meter());
    // As measured after the last sale, before the tables above were printed.
    if (sales >= 10)
        std::printf("resident       %.1f MB after sale 10, %.1f MB after sale %d: %+.1f MB (goal under 5 MB); highest "
                    "%.1f MB (goal under 100 MB)\n",
                    residentAt10, residentAtEnd, sales, residentAtEnd - residentAt10, highest);
    return 0;
}
}

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QTemporaryDir profile;
    if (!profile.isValid() || !Profile::use(profile.filePath(QStringLiteral("profile"))))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench_meter::MeteredApplication app(argc, argv);
    // No blinking text cursor: its repaints are no tap's.
    QApplication::setCursorFlashTime(0);
    meter().install();
    QApplication::setApplicationName(QStringLiteral("Brevan"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    initBrevanResources();

    const QStringList arguments = QApplication::arguments().mid(1);
    Window window;
    const qsizetype day = arguments.indexOf(QStringLiteral("--day"));
    if (day < 0)
        return walkThePictures(window, arguments.value(0));
    bool ok = false;
    const int sales = arguments.value(day + 1).toInt(&ok);
    if (!ok || sales < 1 || sales > 999)
        return failed(QStringLiteral("--day takes a number of sales from 1 to 999"));
    return walkTheDay(window, sales, arguments.contains(QStringLiteral("--chain")));
}
