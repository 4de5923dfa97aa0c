#pragma once
#include "sim/FakeHttpServer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace sim {

// A fiscal printer's web service on 127.0.0.1 (POST /cgi-bin/fpmate.cgi) for printing tests.
//
// It reads every request strictly: a well-formed UTF-8 XML document with its declaration, a
// SOAP 1.1 envelope "s:Envelope" / "s:Body" holding one command block, and only the commands
// it knows, each with exactly its attributes in their order and numbers in their format.
// A request that breaks a rule is refused like a real printer does (success "false", code
// "SchemaError") and its reason kept in rejections(). What it printed goes to the journal,
// with a running fiscal receipt number (back to 0 after each Z report) and Z report number.
// A receipt whose payments do not cover its total (item rows and adjustments; only cash may
// go beyond it, the change being given), or that has no item row at all (its payments would
// all be change), is refused with "PRINTER_ERROR" and not printed. Each
// sale receipt printed adds its takings to the counters of its VAT groups (read by directIO
// 2014, back to 0 after each Z report): a row counts in the group of its department.
// A customer-display document (beginFiscalReceipt, displayText, endFiscalReceipt straight in
// the body) shows its data as two lines of 20 characters; it is no print job, and takes no
// script or injected answer.
//
// It answers "soapenv:" envelopes whose response carries success, code and status, and whose
// addInfo carries the printer status and, as each command calls for, the receipt and Z
// numbers, responseData, rtType and cpuRel. Scripts change the next answers:
//
//   FakeFiscalPrinter printer;
//   settings: ST_FISCALPRINTER = printer.address(), ST_PRINTERTYPE = 0
//   printer.setStatus("30110");                 // every answer from now on
//   printer.script(FakeFiscalPrinter::Answer::Refuse, "EPTR_REC_EMPTY"); // the next answer only
class FakeFiscalPrinter : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray path = QByteArrayLiteral("/cgi-bin/fpmate.cgi");

    // How the next request is answered (each script is used once, in the order given).
    enum class Answer {
        Normal,
        Refuse,     // success "false" with the script's code (none when the code is empty)
        EmptyBody,  // 200 with no body
        Html,       // an HTML error page
        WrongPrefix, // the envelope under the prefix "s:" instead of "soapenv:"
        NoSuccess,  // a response without its success attribute
        Doctype,    // the normal answer behind a document type declaration
        NoAnswer,   // the connection stays silent
        Slow,       // the normal answer after slowDelay
        Held,       // the normal answer, kept back until releaseHeld()
    };

    struct Element
    {
        QString name;
        QList<QPair<QString, QString>> attributes; // in document order
        QString attribute(const QString& attributeName) const;
    };

    struct Document
    {
        enum class Kind { FiscalReceipt, Refund, NonFiscal, ZReport, Command, Display };
        Kind kind = Kind::Command;
        // Every command element inside the block, in order (the block's own tag not included).
        QList<Element> elements;
        // The numbers the printer gave it: the receipt's fiscal number (fiscal receipts and
        // refunds) and the Z report number of the day it belongs to.
        qint64 receiptNumber = 0;
        qint64 zReportNumber = 0;

        // The printed texts: sale, refund and total descriptions, messages, normal lines, and
        // "[barcode <code>]" for a barcode.
        QStringList printedLines() const;
        QList<Element> elementsNamed(const QString& name) const;
    };

    explicit FakeFiscalPrinter(QObject* parent = nullptr);

    // "127.0.0.1:<port>", as the fiscal printer setting holds an address.
    QString address() const;
    FakeHttpServer& server() { return server_; }
    QList<FakeHttpServer::Request> requests() const { return server_.requests(); }
    bool waitForRequests(int count, int timeoutMs = 5000) { return server_.waitForRequests(count, timeoutMs); }

    // ---- State of the printer ------------------------------------------------------------
    // The five status characters of every answer ("00110": idle, nothing open).
    void setStatus(const QString& status) { status_ = status; }
    // The fiscal number of the last receipt and the current Z report number.
    qint64 receiptNumber() const { return receiptNumber_; }
    qint64 zReportNumber() const { return zReportNumber_; }
    void setNumbers(qint64 receiptNumber, qint64 zReportNumber);
    // The identity read by directIO 3217 and the status query of type 1: an 11-character
    // serial number whose third character is the RT type ("99MEY012345" gives "M").
    void setSerialNumber(const QString& serialNumber) { serialNumber_ = serialNumber; }
    void setFirmware(const QString& release) { firmware_ = release; }
    // The value of a counter read by directIO 2014, in ten-thousandths.
    void setCounter(int index, qint64 tenThousandths) { counters_[index] = tenThousandths; }
    qint64 counter(int index) const { return counters_.value(index); }
    QMap<int, qint64> counters() const { return counters_; }
    // The VAT group (0 to 4) of each department, as the printer is programmed; a department
    // it does not know counts in group 0. A new printer has departments 1 to 4 in groups 1 to 4.
    void setDepartmentGroups(const QHash<int, int>& groups) { departmentGroups_ = groups; }
    // A responseData of directIO commands other than what the printer would answer.
    void setResponseData(const std::optional<QString>& data) { responseData_ = data; }
    // An RT type other than the serial number's (none: the answer has no rtType).
    void setRtType(const std::optional<QString>& type) { rtType_ = type; }

    // ---- Scripts ---------------------------------------------------------------------------
    void script(Answer answer, const QString& code = {});
    // The same answer, kept back until releaseHeld().
    void scriptHeld(Answer answer, const QString& code = {});
    std::chrono::milliseconds slowDelay{300};
    // Asked before the scripts for each request; an answer (and code) it gives is used instead.
    // The simulated store's device faults come this way.
    std::function<std::optional<std::pair<Answer, QString>>()> injectedAnswer;
    // Asked first with each print job (a query or a display line is none) as it arrives; an
    // answer it gives is used instead of any other. Held prints the job and keeps its answer
    // back until releaseHeld(); NoAnswer prints nothing and never answers.
    std::function<std::optional<Answer>(const Document& job)> onPrintJob;
    int heldCount() const { return server_.heldCount(); }
    bool releaseHeld(int index = 0) { return server_.releaseHeld(index); }

    // ---- What happened ----------------------------------------------------------------------
    const QList<Document>& journal() const { return journal_; }
    // Why each refused request was refused, in order.
    const QStringList& rejections() const { return rejections_; }
    // The customer display's lines, each time it was written (the two 20-character lines).
    const QList<QStringList>& displays() const { return displays_; }
    // Forgets requests, journal, rejections, displays and scripts; the numbers and state stay.
    void clear();
    // clear(), and the state of a new printer: idle, receipt 0 of Z report 1, serial number
    // "99MEY012345", firmware "8.00", every counter 0, departments 1 to 4 in groups 1 to 4,
    // its own responseData and RT type.
    void reset();

    // Reads a request body as the printer does; the reason in `error` when it is refused.
    static std::optional<Document> parse(const QByteArray& body, QString* error);
    // The two lines of 20 characters that a display document shows: its data cut in two.
    static QStringList displayedLines(const Document& document);

    // A receipt's money as the printer counts it, in cents: the total of its rows and
    // adjustments, what its payments paid and how much of it in cash, and the takings of
    // each VAT group; and how many item rows it has.
    struct Till
    {
        qsizetype rows = 0;
        qint64 total = 0;
        qint64 paid = 0;
        qint64 cash = 0;
        QMap<int, qint64> byGroup;
    };
    static Till tillOf(const Document& document, const QHash<int, int>& departmentGroups);
    // An amount of the document ("12.50") in cents.
    static qint64 hundredths(const QString& text);
    // A row: quantity times unit price, both in hundredths, in cents (half away from zero).
    static qint64 rowAmount(qint64 quantity, qint64 unitPrice);
    // An adjustment in cents: negative for a discount, positive for a surcharge.
    static qint64 adjustment(const Element& element);

Q_SIGNALS:
    // A receipt, refund, slip or Z report went to the journal (queries do not).
    void printed(const sim::FakeFiscalPrinter::Document& document);
    // The customer display shows these two lines.
    void displayed(const QStringList& lines);

private:
    FakeHttpServer::Reply respond(const FakeHttpServer::Request& request);
    // Without success or code, the response has no such attribute.
    QByteArray envelope(const std::optional<QString>& success, const std::optional<QString>& code, const QList<QPair<QString, QString>>& addInfo,
                        const QString& prefix = QStringLiteral("soapenv")) const;

    FakeHttpServer server_;
    QString status_ = QStringLiteral("00110");
    qint64 receiptNumber_ = 0;
    qint64 zReportNumber_ = 1;
    QString serialNumber_ = QStringLiteral("99MEY012345");
    QString firmware_ = QStringLiteral("8.00");
    QMap<int, qint64> counters_;
    // A new printer's: departments 1 to 4 in groups 1 to 4.
    static inline const QHash<int, int> newPrinterDepartments{{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    QHash<int, int> departmentGroups_ = newPrinterDepartments;
    std::optional<std::optional<QString>> responseData_;
    std::optional<std::optional<QString>> rtType_;
    struct Script
    {
        Answer answer;
        QString code;
        bool held;
    };
    QList<Script> scripts_;
    QList<Document> journal_;
    QStringList rejections_;
    QList<QStringList> displays_;
};

}
