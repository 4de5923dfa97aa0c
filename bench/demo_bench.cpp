// The demo store's day, timed: Brevan's own screens, offscreen, against the simulated store
// served in this process (the back office over TLS with its pinned certificate, the XML fiscal
// printer on its own loopback port), set up as `bash scripts/run --demo` sets it up. Prints the
// time from tapping Sign In to the first working screen, then walks one sale through the
// screens as a user does it (a customer by her loyalty card, three products by their typed
// codes, part cash and the rest by card on the payment terminal, the fiscal receipt, the
// after-sale screen) and prints the resident memory after it. With a folder argument it also
// writes a picture of each step there.
//   demo_bench [PICTURES_DIR]
#include "app/AppScreens.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentViewController.h"
#include "platform/BarButtonItem.h"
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
#include "shell/LoginViewController.h"
#include "sim/BackOffice.h"
#include "sim/FakeHttpServer.h"
#include "sim/StoreCertificate.h"
#include "sim/StoreDevices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>

namespace {
// The sale of the day: three products of the store's catalogue, typed at the till (frames,
// sunglasses with their family's 20 % promotion, a lens solution), and the part paid in cash.
const QStringList productCodes = {QStringLiteral("MON0003"), QStringLiteral("SOL0002"), QStringLiteral("SOLU0001")};
const QString promotedCode = QStringLiteral("SOL0002");
constexpr double cashPart = 50.0;
// The customer of the day: the one whose loyalty card is typed.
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

// The row of the payment type with that code on the new-payment screen; -1 when not offered.
int paymentRow(const NewPaymentViewController& screen, const QString& code)
{
    for (int row = 0; row < screen.paymentTypes.size(); ++row) {
        if (screen.paymentTypes[row] && screen.paymentTypes[row]->Code == code)
            return row;
    }
    return -1;
}

// A tap on the button the navigation bar shows for `item`.
bool tapBarButton(const QWidget& window, const BarButtonItem& item)
{
    for (QToolButton* button : window.findChildren<QToolButton*>(item.objectName())) {
        if (button->isVisible() && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// Walks the day's sale from the empty sale screen to the screen after it, a picture at each
// step; each step that does not arrive stops the road with its reason.
class DayOfTheStore
{
public:
    DayOfTheStore(QWidget& window, ShoppingCartViewController& cart, Pictures& pictures, sim::StoreDevices& devices)
        : window_(window)
        , cart_(cart)
        , pictures_(pictures)
        , devices_(devices)
    {
    }

    QString failure() const { return failure_; }

    bool walk(const QString& cardCode)
    {
        return attachCustomer(cardCode) && addProducts() && payCashPart() && payRestByCard() && showAfterSale();
    }

private:
    bool fail(const QString& why)
    {
        failure_ = why;
        pictures_.stuck(window_);
        return false;
    }

    // Opens the typed-code screen and types `code`; `name` takes a picture before Return.
    bool typeCode(const QString& code, const QString& name = {})
    {
        if (!cart_.buttonBarcodeSearch || !cart_.buttonBarcodeSearch->isEnabled())
            return fail(QStringLiteral("the sale screen's Type code button is not there"));
        QTest::mouseClick(cart_.buttonBarcodeSearch, Qt::LeftButton);
        SearchBarcodeViewController* search = waitForTop<SearchBarcodeViewController>(cart_);
        if (!search)
            return fail(QStringLiteral("the typed-code screen did not open"));
        QTest::keyClicks(search->tfBarcode, code);
        if (!name.isEmpty())
            pictures_.take(window_, name);
        QTest::keyClick(search->tfBarcode, Qt::Key_Return);
        // The code found, the screen goes back to the sale.
        if (!waitForTop<ShoppingCartViewController>(cart_))
            return fail(QStringLiteral("the code %1 did not bring the sale screen back").arg(code));
        return true;
    }

    bool attachCustomer(const QString& cardCode)
    {
        if (!typeCode(cardCode, QStringLiteral("loyalty-card-typed")))
            return false;
        if (!QTest::qWaitFor([] { return currentSale() && currentSale()->fidelityCard; }, 10000))
            return fail(QStringLiteral("the loyalty card %1 did not join the sale").arg(cardCode));
        settle();
        pictures_.take(window_, QStringLiteral("customer"));
        return true;
    }

    bool addProducts()
    {
        for (const QString& code : productCodes) {
            if (!typeCode(code))
                return false;
            if (!QTest::qWaitFor([&code] { return rowOf(code) != nullptr; }, 10000))
                return fail(QStringLiteral("%1 did not come into the cart").arg(code));
        }
        // Priced by the promotions engine: the sunglasses' promotion shows on their row.
        const bool priced = QTest::qWaitFor(
            [] { return currentSale()->isRecalculated && rowOf(promotedCode) && rowOf(promotedCode)->DiscountValue > 0; },
            10000);
        settle();
        if (!priced)
            return fail(QStringLiteral("the cart was not repriced with the promotion of %1").arg(promotedCode));
        pictures_.take(window_, QStringLiteral("cart"));
        return true;
    }

    bool payCashPart()
    {
        const double total = currentSale()->netValue;
        if (!(total > cashPart))
            return fail(QStringLiteral("the sale's total %1 leaves nothing for the card").arg(total, 0, 'f', 2));
        QTest::mouseClick(cart_.buttonPayment, Qt::LeftButton);
        NewPaymentViewController* entry = waitForTop<NewPaymentViewController>(cart_);
        if (!entry)
            return fail(QStringLiteral("the payment screens did not open"));
        pictures_.take(window_, QStringLiteral("payment"));

        // The amount is selected when the screen opens: typing replaces it.
        QTest::keyClicks(entry->tfTotal, QString::number(cashPart, 'f', 0));
        const int cash = paymentRow(*entry, QStringLiteral("CASH"));
        if (cash < 0)
            return fail(QStringLiteral("cash is not offered"));
        tapRow(*entry->tableView, cash);
        payments_ = waitForTop<PaymentViewController>(cart_);
        if (!payments_ || payments_->payments.size() != 1)
            return fail(QStringLiteral("the cash payment did not reach the payments screen"));
        pictures_.take(window_, QStringLiteral("cash-taken"));
        return true;
    }

    bool payRestByCard()
    {
        if (!payments_->addButton() || !tapBarButton(window_, *payments_->addButton()))
            return fail(QStringLiteral("the payments screen's add button is not there"));
        NewPaymentViewController* entry = waitForTop<NewPaymentViewController>(cart_);
        if (!entry)
            return fail(QStringLiteral("the second payment's screen did not open"));
        const int card = paymentRow(*entry, QStringLiteral("EP1"));
        if (card < 0)
            return fail(QStringLiteral("the card terminal is not offered"));
        // The card pays what is left: the payments screen hands the sale over by itself.
        tapRow(*entry->tableView, card);
        if (!QTest::qWaitFor([this] { return qobject_cast<TransactionStatusViewController*>(topOf(cart_)) != nullptr; },
                             20000))
            return fail(QStringLiteral("the sale did not end on the after-sale screen"));
        return true;
    }

    bool showAfterSale()
    {
        settle();
        auto* status = qobject_cast<TransactionStatusViewController*>(topOf(cart_));
        if (!status || !QTest::qWaitFor([status] { return status->receipt != nullptr; }, 10000))
            return fail(QStringLiteral("the after-sale screen did not show the saved receipt"));
        settle();
        pictures_.take(window_, QStringLiteral("after-sale"));
        // What the fiscal printer printed for it.
        const QString receipt = lastFiscalReceipt();
        if (receipt.isEmpty())
            return fail(QStringLiteral("the fiscal printer's journal has no receipt"));
        pictures_.copy(receipt, QStringLiteral("receipt"));
        return true;
    }

    // The picture of the last fiscal receipt in the printer's journal; empty when none.
    QString lastFiscalReceipt() const
    {
        const QDir journal(QDir(devices_.journalFolder()).filePath(QStringLiteral("fiscal-printer")));
        const QStringList receipts = journal.entryList({QStringLiteral("*-fiscal-receipt-*.png")}, QDir::Files, QDir::Name);
        return receipts.isEmpty() ? QString() : journal.filePath(receipts.last());
    }

    QWidget& window_;
    ShoppingCartViewController& cart_;
    Pictures& pictures_;
    sim::StoreDevices& devices_;
    QPointer<PaymentViewController> payments_;
    QString failure_;
};

// The settings scripts/demo writes for the store: the back office over TLS with its
// certificate pinned, the payment terminal's service on the same host, the XML fiscal printer.
void configure(const QString& host, const QString& fingerprint, qint64 storeId, const QString& fiscalPrinter)
{
    using Keys = SettingsController::Keys;
    UserDefaults& settings = UserDefaults::standard();
    settings.setString(Keys::dataService, host);
    settings.setFlag(Keys::enableSSL, true);
    settings.setString(Keys::dataServiceCertificateSHA256, fingerprint);
    settings.setString(Keys::storeId, QString::number(storeId));
    settings.setString(Keys::cashRegister, QStringLiteral("1"));
    settings.setFlag(Keys::enablePrinter, true);
    settings.setInteger(Keys::printerType, 0);
    settings.setString(Keys::printerManufacturer, SettingsController::epsonIntelligent);
    settings.setString(Keys::fiscalPrinter, fiscalPrinter);
    settings.setInteger(Keys::printerLabel, 0);
    settings.setInteger(Keys::printerColumns, 42);
    settings.setString(Keys::wsTerminalIp, host);
    settings.setString(Keys::terminalIp, QStringLiteral("127.0.0.1"));
    settings.setString(Keys::terminalPort, QStringLiteral("9100"));
    settings.setString(Keys::terminalId, QStringLiteral("T0001"));
    settings.sync();
}

int failed(const char* why)
{
    std::fprintf(stderr, "demo_bench: %s\n", why);
    return 1;
}
}

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QTemporaryDir scratch;
    if (!scratch.isValid() || !Profile::use(scratch.filePath(QStringLiteral("profile"))))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevan"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    Pictures pictures(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    initBrevanResources();

    // The store, in this process, on free loopback ports; the printers keep their journals
    // (text and pictures) in the scratch folder.
    const QString storeFolder = scratch.filePath(QStringLiteral("store"));
    QString error;
    const auto certificate = sim::StoreCertificate::inFolder(storeFolder, &error);
    if (!certificate)
        return failed(qPrintable(error));
    sim::FakeHttpServer server(sim::FakeHttpServer::Transport::Tls);
    server.setRecording(false);
    server.presentCertificate(certificate->certificate, certificate->key);
    sim::BackOffice office(server);
    sim::StoreDevices devices(office.faults());
    if (!devices.listen({}) || !devices.useDataFolder(storeFolder))
        return failed("the simulated printers did not start");
    devices.fiscalPrinter().setDepartmentGroups(office.data().printerDepartmentGroups());
    configure(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), certificate->fingerprint(), office.data().storeId(),
              devices.fiscalPrinter().address());

    Window window;
    installAppScreens();
    AppDelegate delegate(&window);
    delegate.didFinishLaunching();

    QPointer<LoginViewController> login;
    if (!QTest::qWaitFor([&] { return (login = visible<LoginViewController>(window)) != nullptr; }, 10000))
        return failed("the login screen did not appear");
    QTest::qWait(200);
    const QJsonObject user = office.data().users().first().toObject();
    // Typed as a user types: the button is enabled by the edits.
    QTest::keyClicks(login->tfUsername, user.value(QLatin1String("UserName")).toString());
    QTest::keyClicks(login->tfPassword, user.value(QLatin1String("Password")).toString());
    pictures.take(window, QStringLiteral("login"));

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(login->btSignIn, Qt::LeftButton);
    const bool arrived = QTest::qWaitFor(
        [&] { return (!login || !login->isVisible()) && ProgressOverlay::current().count() == 0; }, 15000);
    const double signInMs = timer.nsecsElapsed() / 1e6;
    if (!arrived) {
        pictures.stuck(window);
        return failed("still on the login screen after 15 s");
    }
    QTest::qWait(300);
    pictures.take(window, QStringLiteral("first-screen"));

    QPointer<ShoppingCartViewController> cart = visible<ShoppingCartViewController>(window);
    if (!cart)
        return failed("the first screen is not the sale screen");
    std::printf("sign in        %.0f ms (goal under 500 ms)\n", signInMs);

    const QJsonObject customer = office.data().customers().at(customerIndex).toObject();
    const QString card = customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString();
    DayOfTheStore day(window, *cart, pictures, devices);
    if (!day.walk(card))
        return failed(qPrintable(day.failure()));
    std::printf("resident       %.1f MB after the day's sale (goal under 100 MB)\n", residentMegabytes());
    return 0;
}
