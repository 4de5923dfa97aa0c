#pragma once
#include "sim/FakeFiscalPrinter.h"
#include "sim/FakeReceiptPrinter.h"
#include "sim/FakeWebEcr.h"
#include "sim/Faults.h"

#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace sim {

// One device's journal folder: every document it printed as a text file, the receipt as a
// customer reads it, and a picture of the same text on a receipt-wide white strip. Files are
// numbered so that they sort in the order printed ("0007-fiscal-receipt-42.txt" / ".png"),
// and the device's running numbers are kept beside them in "state.json".
class DeviceJournal
{
public:
    // Nothing is written until open() has succeeded.
    bool open(const QString& folder);
    bool isOpen() const { return !folder_.isEmpty(); }
    QString folder() const { return folder_; }

    // The numbers kept in state.json ({} when there is none or it does not read).
    QJsonObject state() const { return state_; }
    void saveState(const QJsonObject& state);

    // Writes the next "<nnnn>-<name>.txt" and its ".png"; the text file's path, empty when not
    // written.
    QString write(const QString& name, const QStringList& lines);

    // The text drawn black on white, 576 pixels wide (an 80 mm roll).
    static QImage picture(const QStringList& lines);

private:
    QString folder_;
    QJsonObject state_;
};

// The store's printers for brevan-store: the XML fiscal printer, the web-ECR fiscal printer
// and the receipt printer with its customer display, each on its own loopback port. With a
// data folder each keeps a journal under <data>/printers/<device>/ and its receipt and Z
// numbers across restarts. Device faults armed in `faults` (Fault::device) show in their
// answers: offline (no answer), paper end, cover open. Paper end or cover open armed once is
// spent by the next print job, not by a query or a display line before it; offline armed once
// by the first request it leaves unanswered, whatever it was, as a printer switched on again.
//
//   StoreDevices devices(office.faults());
//   devices.listen({18742, 18743, 18744});
//   devices.useDataFolder(dataFolder);
class StoreDevices : public QObject
{
    Q_OBJECT
public:
    struct Ports
    {
        quint16 fiscalPrinter = 0; // 0: any free port
        quint16 webEcr = 0;
        quint16 receiptPrinter = 0;
    };

    // `faults` must outlive this. The devices listen on free ports until listen().
    explicit StoreDevices(FaultScript& faults, QObject* parent = nullptr);

    // False, with a warning, when a chosen port is taken.
    bool listen(const Ports& ports);
    // Journals and numbers under <folder>/printers/; the numbers an earlier run left there are
    // taken up. False when a folder cannot be made.
    bool useDataFolder(const QString& folder);
    // <folder>/printers, or empty without a data folder.
    QString journalFolder() const { return journalFolder_; }

    FakeFiscalPrinter& fiscalPrinter() { return fiscal_; }
    FakeWebEcr& webEcr() { return ecr_; }
    FakeReceiptPrinter& receiptPrinter() { return receipt_; }

    // The texts the journals hold.
    static QStringList fiscalText(const FakeFiscalPrinter::Document& document);
    static QStringList webEcrText(const FakeWebEcr::Document& document, qint64 receiptNumber, qint64 zReportNumber);
    // The lines of a display document (both the display service's and the fiscal printer's).
    static QStringList displayLines(const QByteArray& body);

private:
    void serveFaults(FakeHttpServer& server, const QString& device);
    std::optional<Fault> printFault(const QString& device);
    void journalFiscal(const FakeFiscalPrinter::Document& document);
    void journalWebEcr(const FakeWebEcr::Document& document);
    void journalReceipt(const FakeReceiptPrinter::Document& document);
    void showOnDisplay(const QStringList& lines);

    FaultScript& faults_;
    FakeFiscalPrinter fiscal_;
    FakeWebEcr ecr_;
    FakeReceiptPrinter receipt_;
    QString journalFolder_;
    DeviceJournal fiscalJournal_;
    DeviceJournal ecrJournal_;
    DeviceJournal receiptJournal_;
    // The web ECR hands back no numbers; the simulator counts them for its journal.
    qint64 ecrReceiptNumber_ = 0;
    qint64 ecrZReportNumber_ = 1;
    QStringList displayed_;
};

}
