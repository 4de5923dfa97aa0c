// Both printer searches against a DNS-SD responder on 127.0.0.1 and scripted Bluetooth
// devices: the rows a user sees, the address handed over, the label printers' list as they
// come and go, and the way back to the work order.
#include "AlertRecorder.h"
#include "FakeDnsSdResponder.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "backoffice/SearchPrinterViewDelegate.h"
#include "backoffice/SettingsController.h"
#include "platform/DnsMessage.h"
#include "platform/DnsServiceBrowser.h"
#include "platform/Epos2Discovery.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "printing/PrintingServices.h"
#include "printing/discovery/PrinterCustomCell.h"
#include "printing/discovery/SearchPrinterViewController.h"
#include "printing/label/DiscoverTableViewController.h"
#include "printing/label/DiscoverTableViewControllerDelegate.h"

#include <QListWidget>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using testing_support::FakeDnsSdResponder;

namespace {

// Builds one service as the fake responder announces it. The host name is derived from the
// instance name, lower-cased and without spaces, so "TM-m30 Cassa" becomes "tm-m30cassa.local";
// two printers in one test need names that still differ after that.
FakeDnsSdResponder::Service networkPrinter(const QString& instance, const QString& model, const QString& address)
{
    FakeDnsSdResponder::Service service;
    service.instanceName = instance;
    service.serviceType = QStringLiteral("_pdl-datastream._tcp.local");
    service.port = 9100;
    service.hostName = instance.toLower().remove(QLatin1Char(' ')) + QStringLiteral(".local");
    service.address = QHostAddress(address);
    service.txt = {{QStringLiteral("ty"), model}};
    return service;
}

// Only records what it is given and leaves the navigation alone, so a test can tap several rows in
// turn and read all the choices afterwards.
class SettingsScreen : public ViewController, public SearchPrinterViewDelegate
{
public:
    QList<QPair<QString, QString>> chosen;
    void printerSelected(const QString& deviceName, const QString& address) override { chosen.append({deviceName, address}); }
};

// Keeps the whole map of the chosen printer, so a test can compare it with the entry in the
// search's own list.
class PrepareScreen : public ViewController, public DiscoverTableViewControllerDelegate
{
public:
    QList<QVariantMap> chosen;
    void discoverView(DiscoverTableViewController*, const QVariantMap& printerInfo) override { chosen.append(printerInfo); }
};

// Returns the cells in row order. A row whose widget is missing or of another class yields a null
// pointer, so the caller should know that the rows are complete before it dereferences them.
QList<PrinterCustomCell*> cells(QListWidget* table)
{
    QList<PrinterCustomCell*> found;
    for (int row = 0; row < table->count(); ++row)
        found.append(qobject_cast<PrinterCustomCell*>(table->itemWidget(table->item(row))));
    return found;
}

}

// Lets a list of subnets be a column of a QTest data table and be fetched from it by type.
Q_DECLARE_METATYPE(QList<DnsServiceBrowser::LocalSubnet>)

class PrinterDiscoveryTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeDnsSdResponder> responder_;
    std::unique_ptr<Window> window_;
    // Each test that shows screens assigns this before using it; nothing is carried from one test
    // to the next.
    NavigationController* navigation_ = nullptr;

    // Clicks the way a user does, through the list's own mouse handling. visualItemRect gives
    // viewport coordinates, so the click must go to the viewport and not to the list widget, and
    // the row must be scrolled into view.
    void tapRow(QListWidget* table, int row)
    {
        const QRect area = table->visualItemRect(table->item(row));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, area.center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        testing_support::installUiTestSeams();
        installPrintingServices();
    }

    // Runs before each test and each data row. A new responder means that no announced service or
    // recorded question is left from the one before, and when it can't listen the test itself is
    // not run.
    void init()
    {
        responder_ = std::make_unique<FakeDnsSdResponder>();
        QVERIFY(responder_->listen());
        Epos2Discovery::resetForTests();
    }

    // The order matters: the window goes first and pending events are flushed, so the screens are
    // taken down while the responder and the scripted devices are still there. Only then are those
    // reset.
    void cleanup()
    {
        window_.reset();
        testing_support::flushEvents();
        Epos2Discovery::resetForTests();
        responder_.reset();
        // Drops the lambda a subnet test installed, which would otherwise decide whose answers the
        // next test hears.
        DnsServiceBrowser::setLocalSubnetSource({});
        // 5353 is the standard multicast DNS port. Checking it here holds each test to leaving the
        // browser's endpoint restored, including the one that points it at a socket of its own.
        QCOMPARE(DnsServiceBrowser::queryPort(), quint16(5353));
    }

    // Only a sender on the local link is listened to: an answer from beyond the interfaces'
    // subnets (routed in from elsewhere) could announce any printer.
    void answersCountOnlyFromTheLocalLink_data()
    {
        QTest::addColumn<QList<DnsServiceBrowser::LocalSubnet>>("subnets");
        QTest::addColumn<bool>("found");
        using Subnets = QList<DnsServiceBrowser::LocalSubnet>;
        QTest::newRow("the responder's subnet")
            << Subnets{{QHostAddress("192.168.1.10"), 24}, {QHostAddress("127.0.0.1"), 8}} << true;
        QTest::newRow("another subnet only") << Subnets{{QHostAddress("192.168.1.10"), 24}} << false;
        QTest::newRow("a narrower subnet beside it") << Subnets{{QHostAddress("127.0.0.2"), 32}} << false;
        // An empty list means that nobody is local, not that the check is off.
        QTest::newRow("no interface") << Subnets{} << false;
    }
    void answersCountOnlyFromTheLocalLink()
    {
        QFETCH(QList<DnsServiceBrowser::LocalSubnet>, subnets);
        QFETCH(bool, found);
        // The list is captured by value because the source stays installed until cleanup, after
        // this function's locals are gone.
        DnsServiceBrowser::setLocalSubnetSource([subnets] { return subnets; });
        responder_->addService(networkPrinter(QStringLiteral("TM-m30 Cassa"), QStringLiteral("TM-m30"),
                                              "192.168.1.40"));
        DnsServiceBrowser browser(QStringLiteral("_pdl-datastream._tcp.local"));
        QSignalSpy spy(&browser, &DnsServiceBrowser::serviceFound);
        QVERIFY(browser.start());
        // wait returns as soon as the signal comes, so the 3000 ms are only an upper limit. When
        // nothing may be found the full 1500 ms pass, which is the price of showing an absence.
        QCOMPARE(spy.wait(found ? 3000 : 1500), found);
    }

    void theLocalLinkIsTheInterfacesSubnets_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("local");
        QTest::newRow("same /24") << "192.168.1.77" << true;
        QTest::newRow("next /24") << "192.168.2.77" << false;
        QTest::newRow("elsewhere") << "8.8.8.8" << false;
        // A socket open to both IP versions can report an IPv4 sender in this form, so it has to
        // be compared as the IPv4 address it carries.
        QTest::newRow("IPv4 written as IPv6") << "::ffff:192.168.1.77" << true;
        // Shares its first 64 bits with the interface's fe80::1, which is all the prefix asks for.
        QTest::newRow("IPv6 link-local of the interface") << "fe80::1234" << true;
        QTest::newRow("IPv6 elsewhere") << "2001:db8::1" << false;
        QTest::newRow("no address") << "" << false;
    }
    void theLocalLinkIsTheInterfacesSubnets()
    {
        QFETCH(QString, sender);
        QFETCH(bool, local);
        DnsServiceBrowser::setLocalSubnetSource([] {
            return QList<DnsServiceBrowser::LocalSubnet>{{QHostAddress("192.168.1.10"), 24},
                                                         {QHostAddress("fe80::1"), 64}};
        });
        QCOMPARE(DnsServiceBrowser::isOnLocalLink(QHostAddress(sender)), local);
    }

    void browseFindsAndLosesInstances_data()
    {
        QTest::addColumn<bool>("additionals");
        QTest::newRow("answered at once") << true;
        QTest::newRow("host and address asked for") << false;
    }
    void browseFindsAndLosesInstances()
    {
        QFETCH(bool, additionals);
        // When this is false the first answer is not enough, and the browser has to ask for the
        // host and address itself before it can report the printer. The checks below are the same
        // either way.
        responder_->answerAdditionals = additionals;
        responder_->addService(networkPrinter(QStringLiteral("TM-m30 Cassa"), QStringLiteral("TM-m30"), "192.168.1.40"));
        DnsServiceBrowser browser(QStringLiteral("_pdl-datastream._tcp.local"));
        QSignalSpy found(&browser, &DnsServiceBrowser::serviceFound);
        QSignalSpy removed(&browser, &DnsServiceBrowser::serviceRemoved);
        QVERIFY(browser.start());
        QVERIFY(found.wait(3000));
        const auto service = found.first().first().value<DnsService>();
        QCOMPARE(service.instanceName, QStringLiteral("TM-m30 Cassa"));
        QCOMPARE(service.address, QHostAddress("192.168.1.40"));
        QCOMPARE(service.port, quint16(9100));
        QCOMPARE(service.txt.value("ty"), QStringLiteral("TM-m30"));
        // The responder notes a question as name and record type; 12 is PTR, the type a DNS-SD
        // browse begins with. Only the first question is compared, since others may follow.
        QCOMPARE(responder_->questions.first(), QStringLiteral("_pdl-datastream._tcp.local 12"));
        responder_->withdraw(QStringLiteral("TM-m30 Cassa"));
        QVERIFY(removed.wait(3000));
        // Still one: neither a repeated answer nor the withdrawal was reported as a new find.
        QCOMPARE(found.size(), 1);
    }

    void brokenAnswersAreIgnored()
    {
        // A peer that answers the browse with a name pointer that points at itself, with a
        // reply cut short and with a pointer past the end: nothing found, nothing broken.
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // Must come before start, so that the query goes to this socket instead of the responder
        // set up in init.
        DnsServiceBrowser::setQueryEndpoint(QHostAddress(QHostAddress::LocalHost), peer.localPort());
        DnsServiceBrowser browser(QStringLiteral("_pdl-datastream._tcp.local"));
        QSignalSpy found(&browser, &DnsServiceBrowser::serviceFound);
        QVERIFY(browser.start());
        // The query has to arrive first, because its sender address and port are where the broken
        // replies must be sent.
        QTRY_VERIFY(peer.hasPendingDatagrams());
        const QNetworkDatagram query = peer.receiveDatagram();
        // A DNS header is 12 bytes, here a response that promises one answer, so the body starts
        // at offset 12, or 0c. The name c00c therefore points at itself, and c0ff points at offset
        // 255 of an 18-byte message. The reply between them has 5 bytes, less than a header.
        const QByteArray header = QByteArray::fromHex("000084000000000100000000");
        const QList<QByteArray> broken{header + QByteArray::fromHex("c00c000c0001"), QByteArray::fromHex("0000840000"),
                                       header + QByteArray::fromHex("c0ff000c0001")};
        for (const QByteArray& reply : broken) {
            // Checks the decoder directly as well, so that the silence below is known to come from
            // replies it refused.
            QVERIFY(!dns::decode(reply));
            peer.writeDatagram(reply, query.senderAddress(), quint16(query.senderPort()));
        }
        // There is no signal to wait for when nothing should happen, so the event loop simply gets
        // time to read the three datagrams.
        QTest::qWait(100);
        QCOMPARE(found.size(), 0);
        QVERIFY(browser.isRunning());
    }

    void receiptPrinterSearchRowsAndChoice()
    {
        responder_->addService(networkPrinter(QStringLiteral("TM-m30 Cassa"), QStringLiteral("TM-m30"), "192.168.1.40"));
        // One device has only a Bluetooth address, one has a network address too, and one has
        // nothing but its target. With the responder's printer that makes the four rows expected
        // below.
        Epos2Discovery::setBluetoothDevices(
            {Epos2DeviceInfo(QStringLiteral("TM-P20"), {}, QStringLiteral("00:01:90:AB:CD:EF"), QStringLiteral("BT:00:01:90:AB:CD:EF")),
             Epos2DeviceInfo(QStringLiteral("TM-P80"), QStringLiteral("192.168.1.41"), QStringLiteral("00:01:90:12:34:56"),
                             QStringLiteral("TCP:192.168.1.41")),
             Epos2DeviceInfo(QStringLiteral("TM-T20"), {}, {}, QStringLiteral("USB:1"))});
        auto* settings = new SettingsScreen;
        navigation_ = new NavigationController(settings);
        window_ = testing_support::showInWindow(navigation_);
        auto* search = Storyboard::instantiate<SearchPrinterViewController>(QStringLiteral("Main"),
                                                                             QStringLiteral("searchPrinterViewController"));
        QVERIFY(search);
        search->setProperty("delegate", QVariant::fromValue<QObject*>(settings));
        testing_support::push(navigation_, search);
        // Opening the screen does not start a search; the two buttons then swap their states with
        // each start and stop.
        QVERIFY(search->startButton()->isEnabled());
        QVERIFY(!search->stopButton()->isEnabled());

        QVERIFY(testing_support::clickButton(search, QStringLiteral("startButton")));
        QVERIFY(!search->startButton()->isEnabled());
        QVERIFY(search->stopButton()->isEnabled());
        QTRY_COMPARE(search->tableView()->count(), 4);
        const QList<PrinterCustomCell*> rows = cells(search->tableView());
        QStringList seen;
        for (PrinterCustomCell* cell : rows) {
            seen.append(QStringLiteral("%1|%2|%3|%4")
                            .arg(cell->printerName()->text(), cell->printerAddress()->text(),
                                 cell->wifiImage()->pixmap().isNull() ? "-" : "wifi",
                                 cell->bluetoothImage()->pixmap().isNull() ? "-" : "bt"));
            QVERIFY(cell->printerName()->font().bold());
        }
        // The order in which printers turn up is not fixed, so the rows are sorted before
        // comparing. The sort is case-sensitive, which puts "TM-T20" before "TM-m30".
        seen.sort();
        QCOMPARE(seen, (QStringList{"TM-P20|00:01:90:AB:CD:EF|-|bt", "TM-P80|00:01:90:12:34:56|wifi|bt",
                                    "TM-T20||-|-", "TM-m30|192.168.1.40|wifi|-"}));
        const QImage picture = testing_support::grabToImage(window_.get(), QStringLiteral("receipt-printer-search"));
        QVERIFY(!picture.isNull());
        QVERIFY(search->tableView()->visualItemRect(search->tableView()->item(0)).height() >= 44);

        // The address handed over: network first, then Bluetooth, then the target.
        for (int row = 0; row < rows.size(); ++row)
            tapRow(search->tableView(), row);
        QList<QPair<QString, QString>> chosen = settings->chosen;
        std::sort(chosen.begin(), chosen.end());
        QCOMPARE(chosen, (QList<QPair<QString, QString>>{{"TM-P20", "00:01:90:AB:CD:EF"},
                                                         {"TM-P80", "192.168.1.41"},
                                                         {"TM-T20", "USB:1"},
                                                         {"TM-m30", "192.168.1.40"}}));
        // Choosing a printer does not close this search, unlike the label printers' one.
        QCOMPARE(navigation_->topViewController(), search);

        // Start again: the list empties and fills anew.
        QVERIFY(testing_support::clickButton(search, QStringLiteral("stopButton")));
        QVERIFY(!Epos2Discovery::isRunning());
        QVERIFY(testing_support::clickButton(search, QStringLiteral("startButton")));
        // Read straight after the click: the old rows must be gone at once, not when the first new
        // answer arrives.
        QCOMPARE(search->tableView()->count(), 0);
        QTRY_COMPARE(search->tableView()->count(), 4);

        // Leaving stops the search.
        testing_support::pop(navigation_);
        QVERIFY(!Epos2Discovery::isRunning());
    }

    void stopAsksWhileBusyButNotForEver()
    {
        auto* search = new SearchPrinterViewController;
        navigation_ = new NavigationController(search);
        window_ = testing_support::showInWindow(navigation_);
        search->startButton_Click();
        // Three answers of 6 make the controller ask again and the fourth call ends the search,
        // hence 4 calls below. The counter is compared with its earlier value because only the
        // difference belongs to this stop.
        Epos2Discovery::setStopAnswers({6, 6, 6});
        const int before = Epos2Discovery::stopCalls();
        search->stopButton_Click();
        QCOMPARE(Epos2Discovery::stopCalls() - before, 4);
        QVERIFY(!Epos2Discovery::isRunning());

        search->startButton_Click();
        // Enough refusals that the controller's own limit, and not a willing answer, has to end
        // the loop.
        Epos2Discovery::setStopAnswers(QList<int>(1000, 6));
        const int again = Epos2Discovery::stopCalls();
        // Must be set before the click that logs the warning; the test also fails if the warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not stop"));
        search->stopButton_Click();
        QCOMPARE(Epos2Discovery::stopCalls() - again, SearchPrinterViewController::kMaxStopAttempts);
        // Even after giving up the screen lets the user start again.
        QVERIFY(search->startButton()->isEnabled());
    }

    void labelPrinterListAndReturn()
    {
        // Set before the screen is pushed, because the search already has its connection type when
        // push returns. A setting of 1 gives type 1; the next test has 0 giving type 2.
        SettingsController::shared().setPrinterLabel(1);
        auto label = networkPrinter(QStringLiteral("LW-600P Banco"), QStringLiteral("LW-600P"), "192.168.1.50");
        responder_->addService(label);
        responder_->addService(networkPrinter(QStringLiteral("LW-PX400 Lab"), QStringLiteral("LW-PX400"), "192.168.1.51"));
        auto* root = new ViewController;
        navigation_ = new NavigationController(root);
        window_ = testing_support::showInWindow(navigation_);
        auto* detail = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
        // The return after a tap looks for this screen in the stack, so if the storyboard has none
        // by that name a plain one is registered under it.
        if (!detail) {
            Storyboard::registerScreen<ViewController>(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
            detail = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("workOrderDetail"));
        }
        testing_support::push(navigation_, detail);
        auto* prepare = new PrepareScreen;
        testing_support::push(navigation_, prepare);
        auto* discover = Storyboard::instantiate<DiscoverTableViewController>(
            QStringLiteral("Main"), QStringLiteral("discoverTableViewController"));
        QVERIFY(discover);
        discover->setDelegate(prepare);
        testing_support::push(navigation_, discover);
        // This search has no start button: it exists as soon as the screen has been pushed.
        QVERIFY(discover->discover());
        QCOMPARE(discover->discover()->connectionType(), 1);
        QTRY_COMPARE(discover->tableView()->count(), 2);
        testing_support::grabToPng(window_.get(), QStringLiteral("label-printer-search"));
        QWidget* cell = discover->tableView()->itemWidget(discover->tableView()->item(0));
        QCOMPARE(cell->objectName(), QStringLiteral("DiscoverPrinteCell"));
        QStringList titles;
        for (int row = 0; row < 2; ++row) {
            QWidget* each = discover->tableView()->itemWidget(discover->tableView()->item(row));
            titles.append(each->findChild<QLabel*>("textLabel")->text() + "/" + each->findChild<QLabel*>("detailTextLabel")->text());
        }
        titles.sort();
        QCOMPARE(titles, (QStringList{"LW-600P Banco/LW-600P", "LW-PX400 Lab/LW-PX400"}));

        // The same printer twice, then withdrawn once: only the first of the two goes.
        const QVariantMap first = discover->printers()->first();
        // Calls the search's callbacks directly, so the list changes at once and without the
        // network. Duplicates are kept, which gives three entries.
        discover->didFindPrinter(discover->discover(), first);
        QCOMPARE(discover->printers()->size(), 3);
        discover->didRemovePrinter(discover->discover(), first);
        QCOMPARE(discover->printers()->size(), 2);
        // With A and B in the list and A added again, it reads A, B, A. Removing the first A
        // leaves B, A, so the last entry is still A.
        QCOMPARE(discover->printers()->last(), first);
        // A name that is not in the list must leave it untouched.
        discover->didRemovePrinter(discover->discover(), QVariantMap{{"BonjourName", "nobody"}});
        QCOMPARE(discover->printers()->size(), 2);

        // A tap hands the printer over, stops the search and goes back to the detail.
        const QVariantMap tapped = discover->printers()->first();
        tapRow(discover->tableView(), 0);
        QCOMPARE(prepare->chosen, QList<QVariantMap>{tapped});
        QCOMPARE(navigation_->topViewController(), detail);
        // The stack was root, detail, prepare and search; going back to the detail drops the upper
        // two together.
        QCOMPARE(navigation_->viewControllers().size(), 2);
    }

    void labelSearchWithoutADelegateOrADetail()
    {
        SettingsController::shared().setPrinterLabel(0);
        responder_->addService(networkPrinter(QStringLiteral("LW-600P Banco"), QStringLiteral("LW-600P"), "192.168.1.50"));
        auto* root = new ViewController;
        navigation_ = new NavigationController(root);
        window_ = testing_support::showInWindow(navigation_);
        auto* discover = new DiscoverTableViewController;
        // The root is a plain ViewController without the delegate interface, so there is nobody to
        // receive the choice, and the stack holds no detail to return to.
        discover->setDelegate(root);
        testing_support::push(navigation_, discover);
        QCOMPARE(discover->discover()->connectionType(), 2);
        QTRY_COMPARE(discover->tableView()->count(), 1);
        tapRow(discover->tableView(), 0);
        // The tap ends the search even though the choice goes nowhere.
        QVERIFY(!discover->discover()->isDiscovering());
        QCOMPARE(navigation_->topViewController(), discover);
        QVERIFY(testing_support::clickButton(window_.get(), QStringLiteral("doneButton")));
        // With no detail in the stack the done button leaves the screen where it is, just as the
        // tap did.
        QCOMPARE(navigation_->topViewController(), discover);
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a source file and
// not in a header.
BREVAN_TEST(PrinterDiscoveryTests)
#include "PrinterDiscoveryTests.moc"
