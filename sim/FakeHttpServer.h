#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace sim {

// An HTTP/1.1 server on 127.0.0.1, the simulator's peer for every HTTP device and the fake
// server of the network tests, with its own parser so that each
// request is recorded exactly as it came: the raw request line, headers and body bytes.
// It answers from a script; what matches no rule gets 404.
//
//   FakeHttpServer server;
//   server.on("GET", "/svc/Contacts", FakeHttpServer::Reply::json(200, R"({"value":[]})"));
//   client.send({.url = server.baseUrl() + "/svc/Contacts?$top=1"}, …);
//   QVERIFY(server.waitForRequests(1));
//
// The TLS variant presents a certificate from the ":/fixtures/" resources, which the test
// support library compiles in from tests/support/fixtures (make-certificates.sh made them,
// valid until 2056):
// - "localhost" (the default): self-signed, names localhost and 127.0.0.1, so a client
//   reaches the server only by pinning its fingerprint for 127.0.0.1;
// - "other-name": self-signed for backoffice.example only, so reached as 127.0.0.1 its
//   name does not match either;
// - "authority-signed": names 127.0.0.1, signed by the test authority ("authority.crt"),
//   so it verifies for a client that trusts that authority.
class FakeHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    enum class Transport { Plain, Tls };

    struct Request
    {
        QByteArray requestLine; // without its CR LF
        QByteArray method;
        QByteArray target; // as on the request line: path and query, still encoded
        QByteArray path;   // the target up to "?"
        QByteArray version;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body; // chunked bodies are joined
        int connection = 0; // which connection it came on, counting from 1

        // The first header of that name (names compare without case); empty when absent.
        QByteArray header(QByteArrayView name) const;
        bool hasHeader(QByteArrayView name) const;
    };

    struct Reply
    {
        enum class Action {
            Answer,
            CloseWithoutAnswer, // drop the connection once the request is read
            NeverAnswer,        // keep the connection open and silent: for time-outs
            Raw,                // write `body` as the whole answer, then close
            Trickle,            // the head at once, then the body one byte every `interval`
        };

        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::chrono::milliseconds delay{0};
        std::chrono::milliseconds interval{0};
        Action action = Action::Answer;
        // Kept back until releaseHeld(): replies in an order the test chooses.
        bool held = false;

        static Reply withStatus(int status, QByteArray body = {}, QByteArray contentType = {});
        static Reply json(int status, QByteArray body);
        static Reply closeWithoutAnswer();
        static Reply neverAnswer();
        static Reply raw(QByteArray bytes);
        static Reply trickle(int status, QByteArray body, std::chrono::milliseconds every);
        Reply& header(QByteArray name, QByteArray value);
        Reply& after(std::chrono::milliseconds wait);
        Reply& hold();
    };

    using Responder = std::function<Reply(const Request&)>;
    using Predicate = std::function<bool(const Request&)>;

    explicit FakeHttpServer(Transport transport = Transport::Plain, QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1:`port` instead of the free port it took at construction (0: any
    // free port); false, with a warning, when the port is taken.
    bool listenOn(quint16 port);
    // Whether requests are recorded for requests() and the waits (on by default). A server that
    // runs for hours turns it off.
    void setRecording(bool on) { recording_ = on; }

    // "http://127.0.0.1:<port>" or "https://…", without a trailing slash.
    QByteArray baseUrl() const;

    // Script rules; the most recently added rule that matches answers. An empty method
    // matches every method.
    void on(const QByteArray& method, const QByteArray& path, const Reply& reply);   // target without query
    void onTarget(const QByteArray& method, const QByteArray& target, const Reply& reply); // whole target
    void onRequest(Predicate matches, Responder respond);
    void setFallback(const Reply& reply);

    QList<Request> requests() const { return requests_; }
    // Waits (running the event loop) until at least `count` requests have been recorded.
    bool waitForRequests(int count, int timeoutMs = 5000);
    // Waits until a request for `path` (the target without its query) has been recorded, and
    // returns the first one; none after `timeoutMs`. Unlike counting requests, this holds when
    // something else (a screen of an earlier test) also asks the server.
    std::optional<Request> waitForRequestTo(const QByteArray& path, int timeoutMs = 5000);
    // Forgets the recorded requests; the script stays.
    void clear() { requests_.clear(); }
    int connectionCount() const { return connections_; }
    // Replies kept back by Reply::hold(), in the order their requests came.
    int heldCount() const { return int(held_.size()); }
    // Sends the held reply at `index` (later requests on its connection follow); false when
    // there is none or its connection has gone.
    bool releaseHeld(int index = 0);

    // The certificate presented to connections made from now on (a fixture's name).
    void presentCertificate(const QString& name);
    // Or one of the caller's own, with its private key (brevan-store's, made at first start).
    void presentCertificate(const QSslCertificate& certificate, const QSslKey& key);

    static QSslCertificate certificate(const QString& name = QStringLiteral("localhost"));
    // SHA-256 of the certificate as upper-case hex pairs joined by colons.
    static QString certificateFingerprint(const QString& name = QStringLiteral("localhost"));
    // The test authority that signed "authority-signed".
    static QSslCertificate authorityCertificate();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Rule
    {
        Predicate matches;
        Responder respond;
    };
    struct Held
    {
        QPointer<QTcpSocket> socket;
        Request request;
        Reply reply;
    };
    struct Connection
    {
        QByteArray buffer;
        int number = 0;
        bool busy = false;    // an answer is due (possibly delayed); later requests wait
        bool stopped = false; // never answer again on this connection
    };

    void readRequests(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request, const Reply& reply);
    Reply replyFor(const Request& request) const;

    Transport transport_;
    QString certificateName_ = QStringLiteral("localhost");
    QSslCertificate ownCertificate_; // when not null, presented instead of the fixture
    QSslKey ownKey_;
    QList<Rule> rules_;
    Reply fallback_;
    QList<Request> requests_;
    QHash<QTcpSocket*, Connection> open_;
    QList<Held> held_;
    int connections_ = 0;
    bool recording_ = true;
};

}

Q_DECLARE_METATYPE(sim::FakeHttpServer::Reply)
