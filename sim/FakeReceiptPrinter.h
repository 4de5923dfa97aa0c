#pragma once
#include "sim/FakeHttpServer.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace sim {

// A receipt printer's web services on 127.0.0.1 for printing tests: the ePOS-Print service
// (POST /cgi-bin/epos/service.cgi) and the display service beside it
// (POST /cgi-bin/eposDisp/service.cgi), plus the fiscal printer's service path
// (/cgi-bin/fpmate.cgi) for the display documents a fiscal printer takes.
//
// Print documents are read strictly: well-formed XML, a SOAP 1.1 envelope "s:Envelope" /
// "s:Body" holding one "epos-print" of the ePOS-Print namespace, and only the elements and
// attribute values it knows. A broken one is refused (success "false", code "SchemaError")
// and its reason kept in rejections(). An empty document is a status query. Display documents
// (of its display service, and the fiscal printer's posted to it) are recorded exactly as sent
// and answered 200; StoreDevices reads their lines.
//
//   FakeReceiptPrinter printer;
//   settings: ST_FISCALPRINTER = printer.address(), ST_PRINTERTYPE = 1
//   printer.script(FakeReceiptPrinter::Answer::CoverOpen);  // the next print job only
class FakeReceiptPrinter : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray printPath = QByteArrayLiteral("/cgi-bin/epos/service.cgi");
    static inline const QByteArray displayPath = QByteArrayLiteral("/cgi-bin/eposDisp/service.cgi");
    static inline const QByteArray fiscalPath = QByteArrayLiteral("/cgi-bin/fpmate.cgi");

    enum class Answer {
        Printed,
        Refuse,    // success "false" with the script's code
        CoverOpen, // success "false", EPTR_COVER_OPEN, and the cover-open bit in the status
        NoAnswer,  // the connection stays silent
        HttpError, // 500 without a body
    };

    struct Element
    {
        QString name;
        QList<QPair<QString, QString>> attributes; // in document order
        QString text;                              // character references resolved
        QString attribute(const QString& name) const;
        // "name a=v b=v" and, with text, its text quoted, line feeds as "\n".
        QString line() const;
    };

    struct Document
    {
        QList<Element> elements;
        // One line per element, in order: the journal form the golden files hold.
        QString journal() const;
        // The printed text: every text element's text, "[barcode X]", "[qrcode X]".
        QString printedText() const;
    };

    explicit FakeReceiptPrinter(QObject* parent = nullptr);

    // "127.0.0.1:<port>", as the printer address setting holds it.
    QString address() const;
    FakeHttpServer& server() { return server_; }
    QList<FakeHttpServer::Request> requests() const { return server_.requests(); }
    QList<FakeHttpServer::Request> requestsTo(const QByteArray& path) const;

    // The status bits of every answer (0 by default: online, cover closed, paper).
    void setStatus(quint32 status) { status_ = status; }
    // Print jobs answered by the scripts, one each, in order; then printed.
    void script(Answer answer, const QString& code = {});
    // Asked before the scripts for each print job; an answer (and code) it gives is used
    // instead. The simulated store's device faults come this way.
    std::function<std::optional<std::pair<Answer, QString>>()> injectedAnswer;
    // Stops listening: connections are refused from now on.
    void refuseConnections() { server_.close(); }

    // Print jobs the printer accepted and printed, in order.
    const QList<Document>& journal() const { return journal_; }
    // Every print job received, printed or not.
    const QList<Document>& jobs() const { return jobs_; }
    int statusQueries() const { return statusQueries_; }
    const QStringList& rejections() const { return rejections_; }
    // The display documents, as sent, with the path they were posted to.
    QList<QPair<QByteArray, QByteArray>> displayDocuments() const;
    void clear();

    static std::optional<Document> parse(const QByteArray& body, QString* error);

Q_SIGNALS:
    // A print job was printed.
    void printed(const sim::FakeReceiptPrinter::Document& document);
    // A display document came, as sent, with the path it was posted to.
    void displayed(const QByteArray& path, const QByteArray& body);

private:
    FakeHttpServer::Reply respond(const FakeHttpServer::Request& request);
    QByteArray answer(bool success, const QString& code, quint32 status) const;

    FakeHttpServer server_;
    quint32 status_ = 0;
    struct Script
    {
        Answer answer;
        QString code;
    };
    QList<Script> scripts_;
    QList<Document> journal_;
    QList<Document> jobs_;
    int statusQueries_ = 0;
    QStringList rejections_;
};

}
