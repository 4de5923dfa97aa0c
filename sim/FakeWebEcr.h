#pragma once
#include "sim/FakeHttpServer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace sim {

// A fiscal printer's web ECR service on 127.0.0.1 for printing tests: POST /ecrwec/init,
// /ecrwec/cmd/batch, /ecrwec/cmd and /ecrwec/close, each with HTTP Basic authorization.
//
// It reads every request as the printer does: wrong or missing credentials get 401; init and
// close take a JSON object; a batch is a form (file, content, async) whose content is the
// document, every line a known command with its parameters in their formats and ended by
// CR LF; a single command is a form with cmd alone. A receipt is closed only as the printer
// closes one: it has a sale line (VEND), and its payments (CHIUS) reach the total of its
// lines less their discounts (SCONTO), only cash (T=1) going beyond it, the change given; a
// return's negative total counts the other way. A request that breaks a rule gets 500 and its
// reason goes to rejections(). It keeps the session state (init opens one, close
// ends it) and notes what a printer would frown on in sessionNotes(): a batch or command
// with no session open, an init over an open one, a close with none. Every document it
// accepted goes to the journal.
//
//   FakeWebEcr ecr;                      // user "ecruser", password "ecrpass"
//   settings: ST_FISCALPRINTER = ecr.address()
//   ecr.script("/ecrwec/cmd/batch", FakeWebEcr::Answer::ServerError); // that path's next request
class FakeWebEcr : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray initPath = QByteArrayLiteral("/ecrwec/init");
    static inline const QByteArray closePath = QByteArrayLiteral("/ecrwec/close");
    static inline const QByteArray commandPath = QByteArrayLiteral("/ecrwec/cmd");
    static inline const QByteArray batchPath = QByteArrayLiteral("/ecrwec/cmd/batch");

    // How the next request to a path is answered (scripts of one path are used in order).
    enum class Answer {
        Ok,                 // 200, the request carried out
        OkWithError,        // 200 with an error text in the body, nothing carried out
        Unauthorized,       // 401
        ServerError,        // 500, nothing carried out
        CloseWithoutAnswer, // the connection dropped once the request is read
        NoAnswer,           // the connection stays silent
        Slow,               // the normal answer after slowDelay
        Held,               // the normal answer, kept back until releaseHeld()
    };

    // One command line: "ALLEG ON" is keyword ALLEG and word ON; RIGA='x' a parameter whose
    // value is x (the apostrophes taken off).
    struct Command
    {
        QString line;
        QString keyword;
        QString word;
        QList<QPair<QString, QString>> parameters;
        // The parameter's value; none when the line has no such parameter.
        std::optional<QString> parameter(const QString& name) const;
    };

    struct Document
    {
        QByteArray path;       // batchPath or commandPath
        QString file;          // the batch's file name
        QString async;         // the batch's async field
        QList<Command> commands;
        bool inSession = false;

        QStringList lines() const;
    };

    explicit FakeWebEcr(QString user = QStringLiteral("ecruser"), QString password = QStringLiteral("ecrpass"),
                        QObject* parent = nullptr);

    // "127.0.0.1:<port>", as the fiscal printer setting holds an address.
    QString address() const;
    FakeHttpServer& server() { return server_; }
    QList<FakeHttpServer::Request> requests() const { return server_.requests(); }
    // The paths of the requests so far, in the order they came.
    QList<QByteArray> requestPaths() const;
    bool waitForRequests(int count, int timeoutMs = 5000) { return server_.waitForRequests(count, timeoutMs); }

    void setCredentials(const QString& user, const QString& password);
    void script(const QByteArray& path, Answer answer);
    std::chrono::milliseconds slowDelay{300};
    // Asked before the scripts for each authorized request to a path; an answer it gives is
    // used instead. The simulated store's device faults come this way.
    std::function<std::optional<Answer>(const QByteArray& path)> injectedAnswer;
    int heldCount() const { return server_.heldCount(); }
    bool releaseHeld(int index = 0) { return server_.releaseHeld(index); }

    const QList<Document>& journal() const { return journal_; }
    bool sessionOpen() const { return sessionOpen_; }
    const QStringList& sessionNotes() const { return sessionNotes_; }
    const QStringList& rejections() const { return rejections_; }
    // Forgets requests, journal, notes, rejections and scripts, and ends any session.
    void clear();

    // The printer's reading of a form body (name=value pairs joined by "&", "+" a blank,
    // %XX a byte); none when a pair has no "=" or an escape is broken.
    static std::optional<QList<QPair<QString, QString>>> formFields(const QByteArray& body);
    // The printer's reading of a document; none, with the reason in `error`, when a line is
    // not a known command.
    static std::optional<QList<Command>> parseDocument(const QString& content, QString* error);
    static std::optional<Command> parseCommand(const QString& line, QString* error);
    // Why the printer would not close the receipt these commands make; empty when it would,
    // and for a document that is no receipt.
    static QString receiptFault(const QList<Command>& commands);

Q_SIGNALS:
    // A batch or command was accepted and went to the journal.
    void accepted(const sim::FakeWebEcr::Document& document);

private:
    FakeHttpServer::Reply respond(const FakeHttpServer::Request& request);
    FakeHttpServer::Reply reject(const QString& reason);
    bool authorized(const FakeHttpServer::Request& request) const;

    FakeHttpServer server_;
    QString user_;
    QString password_;
    QHash<QByteArray, QList<Answer>> scripts_;
    QList<Document> journal_;
    QStringList sessionNotes_;
    QStringList rejections_;
    bool sessionOpen_ = false;
};

}
