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
//       printing the resident memory every 10 sales and the client's processor time per sale.
#include "DemoMenuPictures.h"
#include "app/AppScreens.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "platform/BarButtonItem.h"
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
#include <QTest>
#include <QToolButton>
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

// The resident memory of this process in MB, from /proc; 0 where there is none.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The processor time of this process (every thread), in milliseconds.
double processorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The application, counting the processor time its widgets spend painting (the screens drawn,
// the slides of their transitions frame by frame) apart from the rest of its work.
class MeteredApplication : public QApplication
{
public:
    using QApplication::QApplication;

    double paintingMilliseconds() const { return painting_; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paints = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint;
        if (!paints || depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        const double before = processorMilliseconds();
        const bool handled = QApplication::notify(receiver, event);
        painting_ += processorMilliseconds() - before;
        --depth_;
        return handled;
    }

private:
    double painting_ = 0;
    int depth_ = 0;
};

MeteredApplication* meteredApplication()
{
    return static_cast<MeteredApplication*>(QCoreApplication::instance());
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

// Waits until no request is out, then for the slide of a screen to end.
bool settle(int timeoutMs = 15000)
{
    const bool idle = QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; }, timeoutMs);
    QTest::qWait(ViewController::kTransitionMs + 150);
    return idle;
}

// The sale screen's stack of screens, and what is on top of it.
ViewController* topOf(const ShoppingCartViewController& cart)
{
    NavigationController* navigation = cart.navigationController();
    return navigation ? navigation->topViewController() : nullptr;
}

template <class T>
T* waitForTop(const ShoppingCartViewController& cart, int timeoutMs = 15000)
{
    if (!QTest::qWaitFor([&] { return qobject_cast<T*>(topOf(cart)) != nullptr; }, timeoutMs))
        return nullptr;
    settle();
    return qobject_cast<T*>(topOf(cart));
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

// A tap on a visible, enabled tool button of that name.
bool tapToolButton(const QWidget& window, const QString& name)
{
    for (QToolButton* button : window.findChildren<QToolButton*>(name)) {
        if (button->isVisible() && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// A tap on the button of the alert on screen that says `title`.
bool tapAlertButton(const QWidget& window, const QString& title, int timeoutMs = 10000)
{
    QPushButton* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QPushButton* button : window.findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
                if (button->isVisible() && button->text() == title)
                    found = button;
            }
            return found != nullptr;
        },
        timeoutMs);
    if (!shown)
        return false;
    QTest::mouseClick(found, Qt::LeftButton);
    return true;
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
// asked for; each step that does not arrive stops the road with its reason.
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
        if (!QTest::qWaitFor([] { return rowOf(promotedCode) && rowOf(promotedCode)->DiscountValue > 0; }, 10000))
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

    // Opens the typed-code screen and types `code`; with `pictured` a picture before Return.
    bool typeCode(const QString& code, bool pictured = false)
    {
        if (!cart_.buttonBarcodeSearch || !cart_.buttonBarcodeSearch->isEnabled())
            return fail(QStringLiteral("the sale screen's Type code button is not there"));
        QTest::mouseClick(cart_.buttonBarcodeSearch, Qt::LeftButton);
        SearchBarcodeViewController* search = waitForTop<SearchBarcodeViewController>(cart_);
        if (!search)
            return fail(QStringLiteral("the typed-code screen did not open"));
        QTest::keyClicks(search->tfBarcode, code);
        if (pictured)
            pictures_.take(window_, QStringLiteral("loyalty-card-typed"));
        QTest::keyClick(search->tfBarcode, Qt::Key_Return);
        // The code found, the screen goes back to the sale.
        if (!waitForTop<ShoppingCartViewController>(cart_))
            return fail(QStringLiteral("the code %1 did not bring the sale screen back").arg(code));
        return true;
    }

    bool attachCustomer(const QString& cardCode, bool pictured = false)
    {
        if (!typeCode(cardCode, pictured))
            return false;
        if (!QTest::qWaitFor([] { return currentSale() && currentSale()->fidelityCard; }, 10000))
            return fail(QStringLiteral("the loyalty card %1 did not join the sale").arg(cardCode));
        settle();
        if (pictured)
            pictures_.take(window_, QStringLiteral("customer"));
        return true;
    }

    bool addProducts(const QStringList& codes)
    {
        for (const QString& code : codes) {
            if (!typeCode(code))
                return false;
            if (!QTest::qWaitFor([&code] { return rowOf(code) != nullptr; }, 10000))
                return fail(QStringLiteral("%1 did not come into the cart").arg(code));
        }
        // Priced by the promotions engine.
        const bool priced = QTest::qWaitFor([] { return currentSale()->isRecalculated; }, 10000);
        settle();
        return priced || fail(QStringLiteral("the cart was not repriced"));
    }

    bool applyVoucher(const QString& code)
    {
        if (!typeCode(code))
            return false;
        const auto applied = [&code] {
            const auto sale = currentSale();
            return sale && sale->isRecalculated
                && std::any_of(sale->vouchersInfo.cbegin(), sale->vouchersInfo.cend(),
                               [&code](const auto& voucher) { return voucher && voucher->voucherCode == code; });
        };
        if (!QTest::qWaitFor(applied, 10000))
            return fail(QStringLiteral("the voucher %1 was not applied").arg(code));
        settle();
        return true;
    }

    bool openPayment(NewPaymentViewController*& entry, bool pictured = false)
    {
        QTest::mouseClick(cart_.buttonPayment, Qt::LeftButton);
        entry = waitForTop<NewPaymentViewController>(cart_);
        if (!entry)
            return fail(QStringLiteral("the payment screens did not open"));
        if (pictured)
            pictures_.take(window_, QStringLiteral("payment"));
        return true;
    }

    bool payAllInCash()
    {
        NewPaymentViewController* entry = nullptr;
        if (!openPayment(entry))
            return false;
        // The amount to pay is there already: cash takes it all, and the payments screen waits
        // for the till to confirm the sale.
        const int cash = paymentRow(*entry, QStringLiteral("CASH"));
        if (cash < 0)
            return fail(QStringLiteral("cash is not offered"));
        tapRow(*entry->tableView, cash);
        return confirmPayments();
    }

    bool payCashPart(double amount, bool pictured = false)
    {
        const double total = currentSale()->netValue;
        if (!(total > amount))
            return payAllInCash();
        NewPaymentViewController* entry = nullptr;
        if (!openPayment(entry, pictured))
            return false;
        // The amount is selected when the screen opens: typing replaces it.
        QTest::keyClicks(entry->tfTotal, QString::number(amount, 'f', 0));
        const int cash = paymentRow(*entry, QStringLiteral("CASH"));
        if (cash < 0)
            return fail(QStringLiteral("cash is not offered"));
        tapRow(*entry->tableView, cash);
        payments_ = waitForTop<PaymentViewController>(cart_);
        if (!payments_ || payments_->payments.size() != 1)
            return fail(QStringLiteral("the cash payment did not reach the payments screen"));
        if (pictured)
            pictures_.take(window_, QStringLiteral("cash-taken"));
        return true;
    }

    bool payRestByCard()
    {
        if (!payments_)
            return true; // paid all in cash already
        if (!payments_->addButton() || !tapToolButton(window_, payments_->addButton()->objectName()))
            return fail(QStringLiteral("the payments screen's add button is not there"));
        NewPaymentViewController* entry = waitForTop<NewPaymentViewController>(cart_);
        if (!entry)
            return fail(QStringLiteral("the second payment's screen did not open"));
        const int card = paymentRow(*entry, QStringLiteral("EP1"));
        if (card < 0)
            return fail(QStringLiteral("the card terminal is not offered"));
        // The card pays what is left: the payments screen hands the sale over by itself.
        tapRow(*entry->tableView, card);
        payments_ = nullptr;
        return waitForAfterSale();
    }

    // The first row given back: selected, then minus (one piece sold becomes one returned).
    bool giveBack()
    {
        if (!cart_.tableView || cart_.tableView->rowCount() == 0)
            return fail(QStringLiteral("the sale screen shows no row to give back"));
        tapRow(*cart_.tableView, 0);
        QTest::qWait(ViewController::kTransitionMs);
        if (!tapToolButton(window_, QStringLiteral("btMinus")))
            return fail(QStringLiteral("the row's minus button is not there"));
        tapRow(*cart_.tableView, 0); // deselected, the row is priced again
        if (!QTest::qWaitFor([] { return currentSale()->netValue < 0 && currentSale()->isRecalculated; }, 10000))
            return fail(QStringLiteral("the returned row did not make the total negative (quantity %1, total %2)")
                            .arg(currentSale()->cartItems.value(0) ? currentSale()->cartItems.value(0)->Quantity : 0)
                            .arg(currentSale()->netValue));
        settle();
        return true;
    }

    bool refundInCash()
    {
        QTest::mouseClick(cart_.buttonPayment, Qt::LeftButton);
        if (!tapAlertButton(window_, QStringLiteral("Yes")))
            return fail(QStringLiteral("no credit-note question for the refund"));
        return confirmPayments();
    }

    // The payments screen's print button closes the sale.
    bool confirmPayments()
    {
        auto* summary = waitForTop<PaymentViewController>(cart_);
        if (!summary || !summary->btPrintTicket || !summary->btPrintTicket->isEnabled())
            return fail(QStringLiteral("the payments screen did not offer to close the sale"));
        QTest::mouseClick(summary->btPrintTicket, Qt::LeftButton);
        return waitForAfterSale();
    }

    bool waitForAfterSale()
    {
        if (!QTest::qWaitFor([this] { return qobject_cast<TransactionStatusViewController*>(topOf(cart_)) != nullptr; },
                             20000))
            return fail(QStringLiteral("the sale did not end on the after-sale screen"));
        return true;
    }

    bool showAfterSale(bool pictured)
    {
        settle();
        auto* status = qobject_cast<TransactionStatusViewController*>(topOf(cart_));
        if (!status || !QTest::qWaitFor([status] { return status->receipt != nullptr; }, 10000))
            return fail(QStringLiteral("the after-sale screen did not show the saved receipt"));
        settle();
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
        if (skip)
            QTest::mouseClick(skip, Qt::LeftButton);
        if (!skip || !waitForTop<ShoppingCartViewController>(cart_))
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

// Starts Brevan on the login screen, types the user and password and taps Sign In; the time
// to the first working screen (the overlay gone), or none.
std::optional<double> signIn(Window& window, const StoreAddress& store, Pictures& pictures)
{
    QPointer<LoginViewController> login;
    if (!QTest::qWaitFor([&] { return (login = visible<LoginViewController>(window)) != nullptr; }, 10000))
        return std::nullopt;
    QTest::qWait(200);
    // Typed as a user types: the button is enabled by the edits.
    QTest::keyClicks(login->tfUsername, store.user);
    QTest::keyClicks(login->tfPassword, store.password);
    pictures.take(window, QStringLiteral("login"));

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(login->btSignIn, Qt::LeftButton);
    const bool arrived = QTest::qWaitFor(
        [&] { return (!login || !login->isVisible()) && ProgressOverlay::current().count() == 0; }, 30000);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (!arrived) {
        pictures.stuck(window);
        return std::nullopt;
    }
    QTest::qWait(300);
    pictures.take(window, QStringLiteral("first-screen"));
    return elapsed;
}

// The sale screen, opened as a user does from the first screen after the sign-in (the customer
// list): the menu button, then the menu's sale entry; none when a step did not come.
ShoppingCartViewController* openSaleScreen(Window& window)
{
    if (auto* cart = visible<ShoppingCartViewController>(window))
        return cart;
    if (!tapToolButton(window, QStringLiteral("leftMenuButton")))
        return nullptr;
    LeftViewController* menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = visible<LeftViewController>(window)) != nullptr; }, 5000))
        return nullptr;
    settle();
    const QString entry = localized(QStringLiteral("Shopping Cart"));
    for (int row = 0; row < menu->tableView->count(); ++row) {
        auto* cell = qobject_cast<LeftViewCustomCell*>(menu->tableView->itemWidget(menu->tableView->item(row)));
        if (cell && cell->lfText->text().startsWith(entry)) {
            tapRow(*menu->tableView, row);
            break;
        }
    }
    ShoppingCartViewController* cart = nullptr;
    if (!QTest::qWaitFor([&] { return (cart = visible<ShoppingCartViewController>(window)) != nullptr; }, 10000))
        return nullptr;
    settle();
    return cart;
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
    QList<double> processor;
    QList<double> working; // the same without the painting
    double residentAt10 = 0;
    double highest = 0;
    for (int n = 0; n < sales; ++n) {
        const Sale sale = saleOfTheDay(n, customers);
        const double before = processorMilliseconds();
        const double paintedBefore = meteredApplication()->paintingMilliseconds();
        if (!till.sell(sale))
            return failed(QStringLiteral("sale %1 (%2): %3").arg(n + 1).arg(sale.products.join(QLatin1Char(' ')), till.failure()));
        processor << processorMilliseconds() - before;
        working << processor.last() - (meteredApplication()->paintingMilliseconds() - paintedBefore);
        const double resident = residentMegabytes();
        highest = std::max(highest, resident);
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
    report("  not painting", working);
    const double resident = residentMegabytes();
    if (sales >= 10)
        std::printf("resident       %.1f MB after sale 10, %.1f MB after sale %d: %+.1f MB (goal under 5 MB); highest "
                    "%.1f MB (goal under 100 MB)\n",
                    residentAt10, resident, sales, resident - residentAt10, highest);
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
    MeteredApplication app(argc, argv);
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
