/*
 * Exercises the first configuration screen: the network probe it sends on appearing, its button
 * for configuring by hand, and the automatic configuration from the back office's store setup. The
 * probe's interface list and its sender are replaced and a FakeHttpServer answers the requests, so
 * the tests run without a real network. Before each row init() resets the shared state and shows a
 * new screen, which already sends a first probe; cleanup() closes it and waits for the progress
 * overlays to go. Results are read from the recorded probe events, UserDefaults, the alerts and
 * the navigation.
 */
#include "AlertRecorder.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"
#include "LoginTestSupport.h"
#include "TestEnvironment.h"
#include "TestRegistry.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/LocalNetworkProbe.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "records/StoreSetupRecords.h"
#include "shell/FirstConfigurationViewController.h"
#include "shell/LoginScreens.h"
#include "shell/LoginViewController.h"
#include "ui/SlideMenuController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace testing_support;
using namespace login_testing;
using Keys = SettingsController::Keys;
using Reply = FakeHttpServer::Reply;
using ConfigurationScreen = FirstConfigurationViewController;
using Probe = LocalNetworkProbe;

namespace {
// Writes down what the probe asks of its sockets instead of sending anything.
struct SenderLog
{
    // Holds the calls for both address families in one list, so their order can be compared as
    // well.
    QStringList events;
    // The answers open() gives for the two families; a test sets one to false to play a socket
    // that cannot be opened.
    bool ipv4Opens = true;
    bool ipv6Opens = true;
};

// The factory hands the sender over as a unique_ptr, so the test keeps no hold on it. The log is
// shared instead and can still be read when the sender is gone.
class RecordingSender : public Probe::DatagramSender
{
public:
    explicit RecordingSender(std::shared_ptr<SenderLog> log)
        : log_(std::move(log))
    {
    }
    bool open(QAbstractSocket::NetworkLayerProtocol family) override
    {
        // Any family other than IPv4 is treated as IPv6 here.
        const bool v4 = family == QAbstractSocket::IPv4Protocol;
        // The attempt is written down before its result is known, so a failed open leaves its line
        // too.
        log_->events << (v4 ? QStringLiteral("open v4") : QStringLiteral("open v6"));
        return v4 ? log_->ipv4Opens : log_->ipv6Opens;
    }
    void send(QAbstractSocket::NetworkLayerProtocol family, const QHostAddress& address, quint16 port,
              const QByteArray& datagram) override
    {
        log_->events << QStringLiteral("send %1 %2 %3 %4")
                            .arg(family == QAbstractSocket::IPv4Protocol ? "v4" : "v6", address.toString())
                            .arg(port)
                            .arg(QString::fromLatin1(datagram));
    }
    void close() override { log_->events << QStringLiteral("close"); }

private:
    std::shared_ptr<SenderLog> log_;
};

// Loopback addresses only: the probe's tests never reach a real network.
QList<Probe::InterfaceAddress> loopbackInterfaces()
{
    return {
        {QStringLiteral("lo"), false, QHostAddress(QStringLiteral("127.0.0.1"))},
        {QStringLiteral("eth0"), true, QHostAddress(QStringLiteral("127.0.0.2"))},
        {QStringLiteral("eth0"), true, QHostAddress(QStringLiteral("::1"))},
        {QStringLiteral("lo"), false, QHostAddress(QStringLiteral("::1"))},
    };
}
}

class FirstConfigurationViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Supplies the window and the container the screen is shown in; closing it takes the screen
    // away again.
    LoginWorld world_;
    // A guarded pointer, because the screen may be deleted when the world closes or the login
    // replaces it; it then reads as null instead of dangling.
    QPointer<ConfigurationScreen> screen_;
    // Replaced by a new log before each row, so no events carry over.
    std::shared_ptr<SenderLog> log_;

    // Showing the screen is what sends the probe, so the log and the probe's setting must be ready
    // before this is called.
    void showScreen()
    {
        screen_ = Storyboard::instantiate<ConfigurationScreen>(QStringLiteral("Main"), QStringLiteral("firstConfigurationViewController"));
        QVERIFY(screen_);
        world_.show(screen_);
    }

    QByteArray storeSetupJson(const QString& maker, const QString& printerIp) const
    {
        QJsonObject setup{{"PrinterEthernetIp", printerIp},
                          {"PrinterManufacturer", maker},
                          {"PrinterModel", "RT"},
                          {"TerminalId", "T-7"},
                          {"TerminalIp", "127.0.0.9"},
                          {"TerminalPort", "8081"}};
        return QJsonDocument(setup).toJson(QJsonDocument::Compact);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Before any screen appears: no probe of these tests may leave the machine.
        Probe::setInterfaceList(loopbackInterfaces);
        // Reads log_ when a sender is made, not now: the log does not exist yet, and init() puts a
        // new one in place for each row.
        Probe::setDatagramSenderFactory([this] { return std::make_unique<RecordingSender>(log_); });
        installUiTestSeams();
        registerLoginScreens();
        registerStandIns();
        QVERIFY(server_.isListening());
    }

    void cleanupTestCase()
    {
        // The factory installed in initTestCase() refers to this object, so it must not stay in
        // force after these tests.
        TestEnvironment::isolateNetworkProbe();
    }

    void init()
    {
        log_ = std::make_shared<SenderLog>();
        server_.clear();
        // A request without a rule gets a 404, so a test has to name the replies it depends on.
        server_.setFallback(Reply::withStatus(404, "no rule for this request", "text/plain"));
        useBackOffice(hostOf(server_));
        UserDefaults::standard().removeAll();
        // Must follow removeAll(), which would erase the flag again; without it the screen sends
        // no probe on appearing.
        UserDefaults::standard().setFlag(Keys::localNetworkProbe, true);
        SettingsController::shared().setStoreSetupSettings(nullptr);
        AlertRecorder::instance().clear();
        // Comes last, since the screen acts on the settings, the log and the server address as
        // soon as it appears.
        showScreen();
    }

    void cleanup()
    {
        world_.close();
        // An overlay may outlast its screen for a moment; waiting for it keeps one row's overlay
        // out of the next.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    // Both sockets are opened before the first datagram leaves. If IPv4 fails, IPv6 is not even
    // tried and there is nothing to close; if IPv6 fails, the IPv4 socket is already open and must
    // be closed, without any send.
    void theProbe_data()
    {
        QTest::addColumn<bool>("ipv4Opens");
        QTest::addColumn<bool>("ipv6Opens");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one datagram per broadcast address, each through its family's socket")
            << true << true
            << QStringList{"open v4", "open v6", "send v4 127.0.0.2 9 !", "send v6 ::1 9 !", "close"};
        QTest::newRow("no IPv4 socket sends nothing") << false << true << QStringList{"open v4"};
        QTest::newRow("no IPv6 socket closes the IPv4 one") << true << false
                                                            << QStringList{"open v4", "open v6", "close"};
    }
    void theProbe()
    {
        QFETCH(bool, ipv4Opens);
        QFETCH(bool, ipv6Opens);
        QFETCH(QStringList, events);
        // Drops the events of the probe that init() caused by showing the screen, so that those of
        // the direct call below remain.
        log_->events.clear();
        log_->ipv4Opens = ipv4Opens;
        log_->ipv6Opens = ipv6Opens;
        screen_->sendLocalNetworkProbe();
        QCOMPARE(log_->events, events);
    }

    void theProbeGoesOutEachTimeTheScreenAppears()
    {
        // The first probe went out when init() showed the screen. Popping Settings makes it appear
        // again and raises the count to 2, which also means that configuring by hand must leave
        // the probe's setting switched on.
        QCOMPARE(log_->events.count(QStringLiteral("send v4 127.0.0.2 9 !")), 1);
        QVERIFY(clickButton(screen_, QStringLiteral("manualConfigurationButton")));
        NavigationController* navigation = screen_->navigationController();
        QCOMPARE(navigation->topViewController()->storyboardIdentifier(), QStringLiteral("settingsViewController"));
        pop(navigation);
        QCOMPARE(log_->events.count(QStringLiteral("send v4 127.0.0.2 9 !")), 2);
    }

    void interfacesWithoutBroadcastOrWithoutAddressesGetNone()
    {
        // Each entry fails one condition: lo has an address but no broadcast, eth1 can broadcast
        // but has a null address.
        Probe::setInterfaceList([] {
            return QList<Probe::InterfaceAddress>{{QStringLiteral("lo"), false, QHostAddress(QHostAddress::LocalHost)},
                                                  {QStringLiteral("eth1"), true, QHostAddress()}};
        });
        QVERIFY(screen_->interfaceAddresses().isEmpty());
        // The list is installed once for all tests in initTestCase(), so it has to be put back
        // here.
        Probe::setInterfaceList(loopbackInterfaces);
    }

    // A desktop has no permission prompt for the probe to raise: it goes out only when asked for.
    void theProbeStaysHomeUnlessTheSettingIsOn_data()
    {
        // "on" expects 2 sends, one for each address of eth0.
        QTest::addColumn<QVariant>("setting"); // invalid: absent
        QTest::addColumn<int>("sends");
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("off") << QVariant(false) << 0;
        QTest::newRow("on") << QVariant(true) << 2;
    }
    void theProbeStaysHomeUnlessTheSettingIsOn()
    {
        QFETCH(QVariant, setting);
        QFETCH(int, sends);
        // init() has already shown a screen with the setting on, so it is closed and shown again
        // under the row's own setting.
        world_.close();
        UserDefaults::standard().remove(Keys::localNetworkProbe);
        // An invalid variant leaves the key absent, which is a different case from a stored false.
        if (setting.isValid())
            UserDefaults::standard().setFlag(Keys::localNetworkProbe, setting.toBool());
        log_->events.clear();
        showScreen();
        QCOMPARE(int(log_->events.filter(QStringLiteral("send ")).size()), sends);
        QCOMPARE(log_->events.isEmpty(), sends == 0); // not even a socket opened
    }

    void manualConfigurationEmptiesTheConnectionAndOpensTheSettings()
    {
        UserDefaults& defaults = UserDefaults::standard();
        // These start values are the opposite of what is expected afterwards, so a button that did
        // nothing would be noticed.
        defaults.setString(Keys::storeId, QStringLiteral("12"));
        defaults.setFlag(Keys::enablePrinter, true);
        defaults.setFlag(Keys::enableSSL, true);
        defaults.setInteger(Keys::printerType, 1);
        QVERIFY(clickButton(screen_, QStringLiteral("manualConfigurationButton")));
        // The keys are emptied, not removed: string() gives no value for an absent key, and that
        // would not equal an empty text.
        for (const QString& key : {Keys::dataService, Keys::fiscalPrinter, Keys::storeId, Keys::storeCode, Keys::cashRegister})
            QCOMPARE(defaults.string(key), QString(""));
        // The second argument of flag() is the fallback for an absent key. With true as fallback,
        // a false answer can only come from a stored false.
        QVERIFY(defaults.contains(Keys::enablePrinter) && !defaults.flag(Keys::enablePrinter, true));
        QVERIFY(defaults.contains(Keys::enableSSL) && !defaults.flag(Keys::enableSSL, true));
        QVERIFY(defaults.contains(Keys::printerType));
        QCOMPARE(SettingsController::shared().printerType(), qint64(0));
        ViewController* top = screen_->navigationController()->topViewController();
        QCOMPARE(top->storyboardIdentifier(), QStringLiteral("settingsViewController"));
        // Tells the settings screen that it was opened before the device is configured.
        QVERIFY(top->property("isInPreConfigState").toBool());
    }

    // The printer type depends on the maker's full text: 1 with "(NON FISCAL)" behind the Epson
    // name, 0 without it. The Ditron row has no address, which must leave the printer switched
    // off.
    void automaticConfigurationCopiesTheStoreSetup_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("printerIp");
        QTest::addColumn<qint64>("printerType");
        QTest::newRow("non-fiscal Epson") << "EPSON INTELLIGENT (NON FISCAL)" << "127.0.0.5" << qint64(1);
        QTest::newRow("fiscal Epson") << "EPSON INTELLIGENT" << "127.0.0.5" << qint64(0);
        QTest::newRow("Ditron without an address") << "DITRON" << "" << qint64(0);
    }
    void automaticConfigurationCopiesTheStoreSetup()
    {
        QFETCH(QString, maker);
        QFETCH(QString, printerIp);
        QFETCH(qint64, printerType);
        server_.on("GET", odataPath + "GetSettingsFromStoreSetup", Reply::json(200, storeSetupJson(maker, printerIp)));
        server_.on("GET", odataPath + "GetVersion", Reply::json(200, R"({"value":"2.3.1"})"));
        const QString host = hostOf(server_);
        // Store 12 and register 3 end up in the query as StoreId=12&CashRegister=3. The code S001
        // is not sent; it is stored and repeated in the closing message.
        screen_->applyAutomaticConfiguration(host, 12, 3, QStringLiteral("S001"));
        // By path: a login screen of an earlier row may still ask for the version.
        const auto request = server_.waitForRequestTo(odataPath + "GetSettingsFromStoreSetup");
        QVERIFY(request);
        QCOMPARE(request->requestLine,
                 "GET " + odataPath + "GetSettingsFromStoreSetup?StoreId=12&CashRegister=3 HTTP/1.1");
        // The alert marks the end of the configuration, so everything below is read without
        // further waiting.
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);

        UserDefaults& defaults = UserDefaults::standard();
        QCOMPARE(defaults.string(Keys::dataService), host);
        QCOMPARE(defaults.string(Keys::storeId), QStringLiteral("12"));
        QCOMPARE(defaults.string(Keys::cashRegister), QStringLiteral("3"));
        QCOMPARE(defaults.string(Keys::storeCode), QStringLiteral("S001"));
        QVERIFY(defaults.contains(Keys::enableSSL) && !defaults.flag(Keys::enableSSL, true));
        // The printer is switched on exactly when the reply names an address for it.
        QCOMPARE(defaults.flag(Keys::enablePrinter), !printerIp.isEmpty());
        QCOMPARE(SettingsController::shared().printerType(), printerType);
        QCOMPARE(defaults.string(Keys::fiscalPrinter), printerIp);
        QCOMPARE(defaults.string(Keys::printerManufacturer), maker);
        QCOMPARE(defaults.string(Keys::printerModel), QStringLiteral("RT"));
        // Takes the back office's host, not the TerminalIp of the reply, which goes to terminalIp
        // below.
        QCOMPARE(defaults.string(Keys::wsTerminalIp), host);
        QCOMPARE(defaults.string(Keys::terminalPort), QStringLiteral("8081"));
        QCOMPARE(defaults.string(Keys::terminalIp), QStringLiteral("127.0.0.9"));
        QCOMPARE(defaults.string(Keys::terminalId), QStringLiteral("T-7"));
        QCOMPARE(SettingsController::shared().storeSetupSettings()->printerManufacturer, maker);

        AlertRecorder& alerts = AlertRecorder::instance();
        QCOMPARE(alerts.last().title, QStringLiteral("Warning"));
        QCOMPARE(alerts.last().message, QStringLiteral("Automatic configuration succeeded! (S001)"));
        // Acknowledging the message is what brings up the login; the container then gets a
        // different main view.
        QVERIFY(alerts.tap(QStringLiteral("OK")));
        flushEvents();
        // The screen may already be deleted here, so it is compared with null before its
        // navigation controller is asked for.
        QVERIFY(screen_ == nullptr || world_.container()->mainViewController() != screen_->navigationController());
        auto* main = qobject_cast<NavigationController*>(world_.container()->mainViewController());
        QVERIFY(main);
        QVERIFY(qobject_cast<LoginViewController*>(main->topViewController()));
    }

    void aFailedStoreSetupErasesEverySetting()
    {
        // This key is not among the values passed in. Its disappearance shows that a failure
        // clears older settings too, not just the ones being configured.
        UserDefaults::standard().setString(Keys::printerModel, QStringLiteral("RT"));
        server_.on("GET", odataPath + "GetSettingsFromStoreSetup", Reply::withStatus(500));
        // Remembered before the attempt, to show at the end that the container still has the same
        // main view.
        NavigationController* navigation = screen_->navigationController();
        screen_->applyAutomaticConfiguration(hostOf(server_), 12, 3, QStringLiteral("S001"));
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        for (const QString& key : {Keys::dataService, Keys::storeId, Keys::cashRegister, Keys::storeCode, Keys::printerModel})
            QVERIFY2(!UserDefaults::standard().contains(key), qPrintable(key));
        QCOMPARE(AlertRecorder::instance().last().message,
                 QStringLiteral("Automatic configuration failed! (SS_READ_FAILED)"));
        // Unlike after a success, acknowledging the failure leaves the user on this screen, where
        // another attempt is possible.
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        flushEvents();
        QCOMPARE(world_.container()->mainViewController(), navigation);
        QCOMPARE(navigation->topViewController(), screen_);
    }

    void looksLikeATabletScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void looksLikeATabletScreen()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // Restores English even when a check below ends the test early, because the language
        // applies to the whole process.
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        // init() built the screen before the row's language was set, so it is closed and created
        // anew to take up the translated texts.
        world_.close();
        showScreen();
        QPushButton* button = screen_->manualConfigurationButton;
        QCOMPARE(button->text(), localized(QStringLiteral("Manual configuration")));
        // A minimum height that a finger can hit comfortably.
        QVERIFY(button->height() >= 44);

        Window* window = world_.window();
        const QImage picture = grabToImage(window, QStringLiteral("first-configuration-screen-") + language);
        auto* card = findWidget<QWidget>(screen_, QStringLiteral("firstConfigurationCard"));
        auto* message = findWidget<QLabel>(screen_, QStringLiteral("firstConfigurationMessage"));
        QVERIFY(card && message);
        // A white card on the screen's grey, its message written, a filled button.
        QVERIFY(isNear(colourIn(picture, window, card, QPoint(8, 8)), Qt::white));
        QVERIFY(!isNear(colourIn(picture, window, screen_, QPoint(8, screen_->height() - 8)), Qt::white));
        // An empty area would show a single colour; more than two mean that letters with smoothed
        // edges were drawn.
        QVERIFY(colourCount(picture, areaIn(picture, window, message)) > 2);
        // Taken 6 pixels from the left edge at half height, to meet the button's fill rather than
        // its label.
        const QColor fill = colourIn(picture, window, button, QPoint(6, button->height() / 2));
        // Asks for a clearly blue fill without fixing the exact shade; the colour's name is
        // printed if it fails.
        QVERIFY2(fill.blue() > 200 && fill.red() < 100, qPrintable(fill.name()));
    }
};

BREVAN_TEST(FirstConfigurationViewControllerTests)
#include "FirstConfigurationViewControllerTests.moc"
