// Addresses typed for a server or a device: a host and a port, or a printer's own forms, and
// nothing that could reach the path, the query or another host of the address built on them.
#include "TestRegistry.h"

#include "platform/HostAddress.h"

#include <QTest>

// One table drives both checks, isHost and isPrinterAddress, so a new form of address needs one
// row that states how each of them takes it.
class HostAddressTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addressesAreAHostAndAPortOrAPrintersForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("takenAs"); // "host" (also a printer), "printer" (only), "neither"
        QTest::newRow("a name") << "printer.local" << "host";
        QTest::newRow("a name with a port") << "bo.example:8080" << "host";
        QTest::newRow("one label") << "localhost" << "host";
        QTest::newRow("an IPv4 address") << "10.0.0.5" << "host";
        QTest::newRow("an IPv4 address with a port") << "127.0.0.1:18742" << "host";
        QTest::newRow("an IPv6 address in brackets") << "[fe80::1]" << "host";
        QTest::newRow("an IPv6 address with a port") << "[::1]:8443" << "host";
        QTest::newRow("a path") << "10.0.0.5/x?" << "neither";
        QTest::newRow("a query") << "10.0.0.5?a=1" << "neither";
        QTest::newRow("a fragment") << "10.0.0.5#top" << "neither";
        // In a URL the text before "@" is user information, so this would lead to other.host and
        // not to the printer it seems to name.
        QTest::newRow("a user before another host") << "printer.local@other.host" << "neither";
        QTest::newRow("a scheme") << "http://10.0.0.5" << "neither";
        QTest::newRow("a blank") << "10.0.0.5 " << "neither";
        QTest::newRow("a percent escape") << "printer%2elocal" << "neither";
        QTest::newRow("empty") << "" << "neither";
        QTest::newRow("a port of 0") << "10.0.0.5:0" << "neither";
        // A port has 16 bits, so 65535 is the last one; 65536 is the first beyond it.
        QTest::newRow("a port beyond 65535") << "10.0.0.5:65536" << "neither";
        QTest::newRow("an empty port") << "10.0.0.5:" << "neither";
        QTest::newRow("a port with a sign") << "10.0.0.5:+80" << "neither";
        QTest::newRow("two ports") << "10.0.0.5:80:81" << "neither";
        QTest::newRow("an IPv4 part beyond 255") << "10.0.0.256" << "neither";
        QTest::newRow("an IPv4 address of three parts") << "10.0.5" << "neither";
        QTest::newRow("an empty label") << "printer..local" << "neither";
        QTest::newRow("a label beginning with a hyphen") << "-printer.local" << "neither";
        QTest::newRow("an underscore") << "my_printer" << "neither";
        QTest::newRow("letters beyond ASCII") << "stampante.caffè" << "neither";
        // Without brackets nothing tells the last group of the address from a port.
        QTest::newRow("an IPv6 address without brackets") << "fe80::1" << "neither";
        QTest::newRow("an IPv6 address with a zone") << "[fe80::1%eth0]" << "neither";
        QTest::newRow("brackets around a name") << "[printer]" << "neither";
        QTest::newRow("text after the brackets") << "[::1]x" << "neither";
        QTest::newRow("TCP and a host") << "TCP:192.168.1.20" << "printer";
        QTest::newRow("TCP and a host with a port") << "TCP:printer.local:9100" << "printer";
        QTest::newRow("TCP and a path") << "TCP:192.168.1.20/x" << "neither";
        // The hex digits may be in either case, mixed within one address, while the prefix itself
        // must be in capitals, as the last row shows.
        QTest::newRow("BT and a Bluetooth address") << "BT:00:01:90:AB:cd:EF" << "printer";
        QTest::newRow("BT and a host") << "BT:192.168.1.20" << "neither";
        // Six pairs are taken without the prefix, but by the printer check alone: as a host, the
        // text would have far too many colons.
        QTest::newRow("a bare Bluetooth address") << "00:01:90:AB:CD:EF" << "printer";
        QTest::newRow("five pairs") << "00:01:90:AB:CD" << "neither";
        QTest::newRow("a lower-case prefix") << "tcp:192.168.1.20" << "neither";
    }
    void addressesAreAHostAndAPortOrAPrintersForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, takenAs);
        // isHost is asked first, so "printer" comes out just for a text that isHost refuses and
        // isPrinterAddress takes.
        const QString outcome = HostAddress::isHost(text)      ? QStringLiteral("host")
                                : HostAddress::isPrinterAddress(text) ? QStringLiteral("printer")
                                                                      : QStringLiteral("neither");
        QCOMPARE(outcome, takenAs);
        // The conditional above stops at isHost, so a text taken as a host has not yet been tried
        // as a printer's address; this checks that the printer form includes each host form.
        if (takenAs == QLatin1String("host"))
            QVERIFY(HostAddress::isPrinterAddress(text));
    }
};

BREVAN_TEST(HostAddressTests)
#include "HostAddressTests.moc"
