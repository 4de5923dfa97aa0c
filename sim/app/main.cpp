// brevan-store: a whole store on this machine for the demo and for trying Brevan without a
// real one. Everything listens on 127.0.0.1 only.
#include "sim/BackOffice.h"
#include "sim/ControlInterface.h"
#include "sim/FakeHttpServer.h"
#include "sim/LensSupplier.h"
#include "sim/StoreDevices.h"
#include "sim/StoreCertificate.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Used when the matching option is not given. The six differ from one another, so a start without
// options does not make two listeners compete for a port.
constexpr quint16 defaultPort = 18740;
constexpr quint16 defaultControlPort = 18741;
constexpr quint16 defaultFiscalPort = 18742;
constexpr quint16 defaultEcrPort = 18743;
constexpr quint16 defaultReceiptPort = 18744;
constexpr quint16 defaultTlsPort = 18745;

// A port above 1024 (no privileges needed), or 0 for any free one; none when it does not read.
std::optional<quint16> portOption(const QCommandLineParser& parser, const QString& name, quint16 fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const uint port = parser.value(name).toUInt(&ok);
    // 80 and 70000 are refused, 1025 and 0 pass. An empty or non-numeric text fails in toUInt and
    // is refused as well, rather than falling back to the default.
    if (!ok || (port != 0 && port <= 1024) || port > 65535)
        return std::nullopt;
    return quint16(port);
}

void say(const QString& line)
{
    // Flushed line by line because stdout is buffered when it goes to a pipe or a file: a program
    // that starts the store and waits for these lines would otherwise see them late.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
}

// Reads the options, brings up the servers and devices one after the other, prints how to reach
// them and then runs the event loop. Returns 2 for an option value it refuses and 1 when a port, a
// folder or the certificate cannot be had. The objects are locals that refer to each other, so the
// order of their declarations matters: they are destroyed in reverse, the office before the
// servers it answers on.
int main(int argc, char* argv[])
{
    // The journals' pictures are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevan-store"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated optical store: back office and devices on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder for everything the store keeps (sales, numbers, vouchers, points, "
                                                       "customers, orders, day closes, payments) and what its "
                                                       "printers print, read back at the next start."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption portOptionSpec(QStringLiteral("port"),
                                            QStringLiteral("Back-office port (above 1024, 0 for any free one; default 18740)."),
                                            QStringLiteral("PORT"));
    const QCommandLineOption controlOption(QStringLiteral("control-port"),
                                           QStringLiteral("Control interface port (above 1024, 0 for any free one; default 18741)."),
                                           QStringLiteral("PORT"));
    const QCommandLineOption fiscalOption(QStringLiteral("fiscal-port"),
                                          QStringLiteral("XML fiscal printer port (default 18742; 0 for any free one)."),
                                          QStringLiteral("PORT"));
    const QCommandLineOption ecrOption(QStringLiteral("ecr-port"),
                                       QStringLiteral("Web-ECR fiscal printer port (default 18743; 0 for any free one)."),
                                       QStringLiteral("PORT"));
    const QCommandLineOption receiptOption(QStringLiteral("receipt-port"),
                                           QStringLiteral("Receipt printer and customer display port (default 18744; 0 for any free one)."),
                                           QStringLiteral("PORT"));
    const QCommandLineOption tlsOption(QStringLiteral("tls-port"),
                                       QStringLiteral("Back-office HTTPS port (above 1024, 0 for any free one; default 18745)."),
                                       QStringLiteral("PORT"));
    const QCommandLineOption dataSetOption(QStringLiteral("data-set"),
                                           QStringLiteral("The store's size: demo (about 200 products, 50 customers; the "
                                                          "default) or chain (20,000 products, 100,000 customers)."),
                                           QStringLiteral("SIZE"));
    parser.addOptions({dataOption, portOptionSpec, controlOption, fiscalOption, ecrOption, receiptOption, tlsOption, dataSetOption});
    // Ends the program itself on --help or an unknown option, so nothing below runs in those
    // cases.
    parser.process(app);
    const QString dataSet = parser.value(dataSetOption);
    // An empty value passes and means demo, as only "chain" selects the large set further down.
    if (!dataSet.isEmpty() && dataSet != QLatin1String("demo") && dataSet != QLatin1String("chain")) {
        std::fputs("brevan-store: the data set is demo or chain\n", stderr);
        return 2;
    }

    // All ports are read before anything listens, so a bad one stops the start with nothing
    // opened. The names must match those of the options declared above.
    const auto port = portOption(parser, QStringLiteral("port"), defaultPort);
    const auto controlPort = portOption(parser, QStringLiteral("control-port"), defaultControlPort);
    const auto fiscalPort = portOption(parser, QStringLiteral("fiscal-port"), defaultFiscalPort);
    const auto ecrPort = portOption(parser, QStringLiteral("ecr-port"), defaultEcrPort);
    const auto receiptPort = portOption(parser, QStringLiteral("receipt-port"), defaultReceiptPort);
    const auto tlsPort = portOption(parser, QStringLiteral("tls-port"), defaultTlsPort);
    // This tests whether each port could be read, not its value: a port of 0 is present and
    // passes.
    if (!port || !controlPort || !fiscalPort || !ecrPort || !receiptPort || !tlsPort) {
        std::fputs("brevan-store: a port must be 0 or a number from 1025 to 65535\n", stderr);
        return 2;
    }

    sim::FakeHttpServer backOfficeServer;
    backOfficeServer.setRecording(false);
    // The server took a free port when made; a chosen one replaces it.
    if (*port != 0 && !backOfficeServer.listenOn(*port))
        return 1;
    // Needed for port 0, where listenOn is skipped and the server must already be listening on the
    // free port it took when made.
    if (!backOfficeServer.isListening())
        return 1;
    sim::BackOffice office(backOfficeServer, QDate::currentDate(),
                           dataSet == QLatin1String("chain") ? sim::StoreData::chain : sim::StoreData::demo);
    // Comes before the office is served over TLS and before the printers are set up, so a folder
    // that cannot be used ends the start early.
    if (parser.isSet(dataOption) && !office.useDataFolder(parser.value(dataOption))) {
        std::fprintf(stderr, "brevan-store: cannot use the data folder %s\n", qPrintable(parser.value(dataOption)));
        return 1;
    }
    // The same back office over TLS, with the store's own certificate: kept in the data
    // folder so that the pin stays good across starts, else made afresh for this run.
    QTemporaryDir runFolder;
    // runFolder is declared in main's own scope because QTemporaryDir deletes its folder when
    // destroyed. Without a data folder the certificate lives there until the program ends.
    const QString certificateFolder = parser.isSet(dataOption) ? parser.value(dataOption) : runFolder.path();
    QString certificateError;
    const auto certificate = sim::StoreCertificate::inFolder(certificateFolder, &certificateError);
    if (!certificate) {
        std::fprintf(stderr, "brevan-store: %s\n", qPrintable(certificateError));
        return 1;
    }
    sim::FakeHttpServer tlsServer(sim::FakeHttpServer::Transport::Tls);
    tlsServer.setRecording(false);
    // The certificate is handed over before the server moves to its chosen port and before the
    // office answers on it.
    tlsServer.presentCertificate(certificate->certificate, certificate->key);
    if (*tlsPort != 0 && !tlsServer.listenOn(*tlsPort))
        return 1;
    if (!tlsServer.isListening())
        return 1;
    // Both servers share the one office, so a sale saved over plain HTTP is also there for a
    // client that comes over TLS.
    office.serveAlsoOn(tlsServer);
    // The lens supplier's order service, reached over TLS beside the back office.
    sim::LensSupplier lensSupplier(tlsServer, office.data());

    sim::ControlInterface control(office, *controlPort);
    if (!control.isListening())
        return 1;
    // The devices work with the office's own faults object, not a copy of their own making, so the
    // office must outlive them.
    sim::StoreDevices devices(office.faults());
    // The order is fiscal printer, web ECR, receipt printer. The three have the same type, so the
    // compiler would not notice a swap.
    if (!devices.listen({*fiscalPort, *ecrPort, *receiptPort}))
        return 1;
    // The department groups come from the office's data, so the printer and the back office agree
    // on them from the first receipt.
    devices.fiscalPrinter().setDepartmentGroups(office.data().printerDepartmentGroups());
    if (parser.isSet(dataOption) && !devices.useDataFolder(parser.value(dataOption))) {
        std::fprintf(stderr, "brevan-store: cannot use the data folder %s for the printers\n", qPrintable(parser.value(dataOption)));
        return 1;
    }

    // From here on the start has succeeded and the lines tell the user what to enter in the app.
    // The values are read from the running objects, not from the options.
    const QJsonObject store = office.data().store();
    const QJsonObject user = office.data().users().first().toObject();
    say(QStringLiteral("brevan-store: %1 (store %2)").arg(store.value(QLatin1String("Name")).toString())
            .arg(office.data().storeId()));
    // The port is asked of the server, so that with a port of 0 the line shows the free one really
    // taken.
    say(QStringLiteral("  back office     %1/Ostrela/v4/  (data service setting: 127.0.0.1:%2, plain HTTP)")
            .arg(QString::fromLatin1(backOfficeServer.baseUrl()))
            .arg(backOfficeServer.serverPort()));
    say(QStringLiteral("  back office TLS %1/Ostrela/v4/  (data service 127.0.0.1:%2 with SSL on)")
            .arg(QString::fromLatin1(tlsServer.baseUrl()))
            .arg(tlsServer.serverPort()));
    // Printed so that the user can compare or pin it. With a data folder it stays the same from
    // start to start, without one it changes with each run.
    say(QStringLiteral("  certificate SHA-256 %1").arg(certificate->fingerprint()));
    say(QStringLiteral("  payment terminal service  the same host (terminal service setting: 127.0.0.1:%1)")
            .arg(backOfficeServer.serverPort()));
    // %1 stands twice in the text and one arg call fills both places, as in the printer lines
    // below.
    say(QStringLiteral("  geocoder        %1/maps/api/geocode/json  (ST_GEOCODINGSERVICE=%1; the store setup's places key)")
            .arg(QString::fromLatin1(backOfficeServer.baseUrl())));
    say(QStringLiteral("  control         %1  (GET/POST/DELETE /faults, GET /sales, POST /satispay)")
            .arg(QString::fromLatin1(control.baseUrl())));
    say(QStringLiteral("  fiscal printer  %1  (ST_FISCALPRINTER=%1, ST_PRINTERTYPE=0, ST_PRINTERMANUFACTURER=\"EPSON INTELLIGENT\")")
            .arg(devices.fiscalPrinter().address()));
    say(QStringLiteral("  web ECR         %1  (ST_FISCALPRINTER=%1, ST_PRINTERTYPE=0, ST_PRINTERMANUFACTURER=\"DITRON\"; "
                       "user ecruser, password ecrpass)")
            .arg(devices.webEcr().address()));
    say(QStringLiteral("  receipt printer %1  (ST_FISCALPRINTER=%1, ST_PRINTERTYPE=1; its customer display beside it)")
            .arg(devices.receiptPrinter().address()));
    // An empty journal folder means the printers write no journals, which the line says in words
    // instead of showing a blank.
    say(QStringLiteral("  printer journals %1").arg(devices.journalFolder().isEmpty() ? QStringLiteral("none (no data folder)")
                                                                                     : devices.journalFolder()));
    say(QStringLiteral("  store id %1, cash registers 1 and 2").arg(office.data().storeId()));
    say(QStringLiteral("  catalogue       %1 products, %2 customers")
            .arg(office.data().products().size())
            .arg(office.data().customers().size()));
    // What a new user can type on the sale screen's Type code without reading the data set.
    const QJsonObject customer = office.data().customers().at(4).toObject();
    // The three texts go into a single arg call, which fills all markers in one pass, so a percent
    // sign in a name is not taken for a marker.
    say(QStringLiteral("  to type         loyalty card %1 (%2 %3), products MON0003 SOL0002 SOLU0001 LAC0001, "
                       "voucher SCONTO10")
            .arg(customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString(),
                 customer.value(QLatin1String("FirstName")).toString(), customer.value(QLatin1String("LastName")).toString()));
    // The demo data set's own user, printed so that a new user can sign in.
    say(QStringLiteral("  demo user       %1 / %2").arg(user.value(QLatin1String("UserName")).toString(),
                                                        user.value(QLatin1String("Password")).toString()));
    // Shown as an absolute path, since a relative DIR depends on the folder the program was
    // started from.
    say(QStringLiteral("  data folder     %1").arg(parser.isSet(dataOption) ? QDir(parser.value(dataOption)).absolutePath()
                                                                            : QStringLiteral("none (nothing kept after exit)")));
    // Connected after the start-up lines, so sales are listed below them. The lambda captures
    // nothing and needs no context object. A sale without a TransactionNumber is shown with 0.
    QObject::connect(&office, &sim::BackOffice::saleSaved, [](const QJsonObject& sale) {
        say(QStringLiteral("  sale saved      %1, transaction %2")
                .arg(sale.value(QLatin1String("TransactionId")).toString())
                .arg(sale.value(QLatin1String("TransactionNumber")).toInteger()));
    });
    // The servers and devices do their work from this event loop. When it ends, its exit code is
    // returned and the locals above are destroyed, the temporary certificate folder among them.
    return app.exec();
}
