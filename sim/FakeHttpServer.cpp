/*
 * Serves scripted HTTP answers on the loopback address, over plain TCP or TLS, driven by the Qt
 * event loop. Bytes from a socket gather in its entry of open_, readRequests() cuts whole requests
 * out of them, replyFor() picks the reply, and answer() writes it at once, after a delay or on
 * releaseHeld(). The busy and stopped flags of that entry decide whether the next buffered request
 * may be taken, so answers on one connection keep the order of their requests. Delayed and held
 * answers look the socket up in open_ again before writing, because the entry goes away with the
 * connection.
 */
#include "FakeHttpServer.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace sim {
namespace {
enum class Parse { Incomplete, Complete, Malformed };

// An absent header and one with an empty value both come back empty; hasHeader() tells them apart.
QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, QByteArrayView name)
{
    for (const auto& [headerName, value] : headers) {
        if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Reads one chunked body starting at `position`; `consumed` ends after the last chunk's trailer.
Parse parseChunkedBody(const QByteArray& buffer, qsizetype position, QByteArray& body, qsizetype& consumed)
{
    // Each call starts again at the first chunk. For "4\r\nabcd\r\n0\r\n\r\n" from position 0, the
    // data starts at 3, the next size line at 9, and `consumed` ends as 14.
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", position);
        if (lineEnd < 0)
            return Parse::Incomplete;
        QByteArray sizeText = buffer.mid(position, lineEnd - position);
        // A chunk extension is ignored: "1a;name=value" leaves "1a", which is hexadecimal for 26
        // bytes.
        if (const qsizetype extension = sizeText.indexOf(';'); extension >= 0)
            sizeText.truncate(extension);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::Malformed;
        position = lineEnd + 2;
        if (size == 0) {
            // Without a trailer only one CR LF follows the zero chunk, so the search for a double
            // one below would not find the end.
            if (buffer.mid(position, 2) == "\r\n") {
                consumed = position + 2;
                return Parse::Complete;
            }
            const qsizetype trailerEnd = buffer.indexOf("\r\n\r\n", position);
            if (trailerEnd < 0)
                return Parse::Incomplete;
            consumed = trailerEnd + 4;
            return Parse::Complete;
        }
        // The chunk counts as arrived only together with the CR LF behind its data, hence the 2
        // extra bytes.
        if (buffer.size() < position + size + 2)
            return Parse::Incomplete;
        body += buffer.mid(position, size);
        position += size + 2;
    }
}

// Reads from the start of the buffer and leaves it unchanged. `consumed` is set only on Complete;
// on the other results the request may be partly filled, so a retry needs a fresh one.
Parse parseRequest(const QByteArray& buffer, FakeHttpServer::Request& request, qsizetype& consumed)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return Parse::Incomplete;
    // Splitting at LF leaves a CR at the line ends, which is cut off the request line here and off
    // each header in the loop.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    request.requestLine = lines.first();
    if (request.requestLine.endsWith('\r'))
        request.requestLine.chop(1);
    const QList<QByteArray> parts = request.requestLine.split(' ');
    // Exactly two single spaces are accepted: a doubled one yields an empty fourth part and the
    // request is malformed.
    if (parts.size() != 3)
        return Parse::Malformed;
    request.method = parts.at(0);
    request.target = parts.at(1);
    request.version = parts.at(2);
    const qsizetype query = request.target.indexOf('?');
    request.path = query >= 0 ? request.target.left(query) : request.target;

    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon (-1) as well as one with an empty name (0).
        if (colon <= 0)
            return Parse::Malformed;
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    const qsizetype bodyStart = headerEnd + 4;
    // Checked before Content-Length, so chunked framing wins when a request carries both.
    if (headerValue(request.headers, "Transfer-Encoding").toLower().contains("chunked"))
        return parseChunkedBody(buffer, bodyStart, request.body, consumed);

    // Starts as true because an absent length skips the conversion and means an empty body.
    bool ok = true;
    const QByteArray lengthText = headerValue(request.headers, "Content-Length");
    const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || length < 0)
        return Parse::Malformed;
    if (buffer.size() < bodyStart + length)
        return Parse::Incomplete;
    // Bytes beyond the length belong to the next request on the connection and stay in the
    // caller's buffer.
    request.body = buffer.mid(bodyStart, length);
    consumed = bodyStart + length;
    return Parse::Complete;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// For these statuses answer() sends neither a body nor a computed Content-Length: HTTP ends such a
// response at its head, and a client would take further bytes for the next response.
bool statusHasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(":/fixtures/") + name);
    // Ends the program, so callers need not check for a missing file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test fixture %s", qPrintable(name));
    return file.readAll();
}

QSslKey privateKey(const QString& name)
{
    return QSslKey(fixture(name + QStringLiteral(".key")), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
}

// Runs the event loop until `done` holds or `timeoutMs` has passed; whether it holds.
template <class Condition>
bool waitFor(Condition done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Short slices let the condition and the deadline be looked at again while events keep
        // coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not carry out deleteLater(), so closed sockets would pile up during
        // a long wait without this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Closing from inside a read handler would re-enter it through disconnected().
void closeLater(QTcpSocket* socket)
{
    // With the socket as context the queued call is dropped if the socket is destroyed first.
    // disconnectFromHost() still sends what was written before it closes.
    QMetaObject::invokeMethod(socket, [socket] { socket->disconnectFromHost(); }, Qt::QueuedConnection);
}
}

QByteArray FakeHttpServer::Request::header(QByteArrayView name) const
{
    return headerValue(headers, name);
}

bool FakeHttpServer::Request::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.begin(), headers.end(), [name](const QPair<QByteArray, QByteArray>& header) {
        return QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0;
    });
}

FakeHttpServer::Reply FakeHttpServer::Reply::withStatus(int status, QByteArray body, QByteArray contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    if (!contentType.isEmpty())
        reply.headers.append({QByteArrayLiteral("Content-Type"), std::move(contentType)});
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::json(int status, QByteArray body)
{
    return withStatus(status, std::move(body), QByteArrayLiteral("application/json; charset=utf-8"));
}

FakeHttpServer::Reply FakeHttpServer::Reply::closeWithoutAnswer()
{
    Reply reply;
    reply.action = Action::CloseWithoutAnswer;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::neverAnswer()
{
    Reply reply;
    reply.action = Action::NeverAnswer;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::raw(QByteArray bytes)
{
    Reply reply;
    reply.action = Action::Raw;
    reply.body = std::move(bytes);
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::trickle(int status, QByteArray body, std::chrono::milliseconds every)
{
    Reply reply;
    reply.status = status;
    reply.action = Action::Trickle;
    reply.body = std::move(body);
    reply.interval = every;
    return reply;
}

// Appends without replacing, so a name given twice is sent twice.
FakeHttpServer::Reply& FakeHttpServer::Reply::header(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

// The delay counts only for replies that are written and not held; readRequests() looks at `held`
// first.
FakeHttpServer::Reply& FakeHttpServer::Reply::after(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

FakeHttpServer::Reply& FakeHttpServer::Reply::hold()
{
    held = true;
    return *this;
}

FakeHttpServer::FakeHttpServer(Transport transport, QObject* parent)
    : QTcpServer(parent)
    , transport_(transport)
    , fallback_(Reply::withStatus(404, "no rule for this request", "text/plain"))
{
    // Port 0 lets the system choose a free port, which baseUrl() then reports. A failure only
    // warns, and the object exists without listening.
    if (!listen(QHostAddress::LocalHost, 0))
        qWarning("FakeHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(errorString()));
}

FakeHttpServer::~FakeHttpServer()
{
    const QList<QTcpSocket*> sockets = open_.keys();
    // abort() can emit disconnected(), whose handler changes open_. The table is emptied and the
    // handlers cut off first, so none runs while this object is being destroyed.
    open_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeHttpServer::listenOn(quint16 port)
{
    // A server that is already listening cannot listen again. Closing ends only the listening;
    // accepted connections go on. If the new port fails, the server no longer listens at all.
    close();
    if (listen(QHostAddress::LocalHost, port))
        return true;
    qWarning("FakeHttpServer: cannot listen on 127.0.0.1:%u: %s", unsigned(port), qPrintable(errorString()));
    return false;
}

QByteArray FakeHttpServer::baseUrl() const
{
    return (transport_ == Transport::Tls ? QByteArrayLiteral("https") : QByteArrayLiteral("http"))
        + "://127.0.0.1:" + QByteArray::number(serverPort());
}

void FakeHttpServer::on(const QByteArray& method, const QByteArray& path, const Reply& reply)
{
    onRequest([method, path](const Request& request) {
        return (method.isEmpty() || request.method == method) && request.path == path;
    },
              [reply](const Request&) { return reply; });
}

void FakeHttpServer::onTarget(const QByteArray& method, const QByteArray& target, const Reply& reply)
{
    onRequest([method, target](const Request& request) {
        return (method.isEmpty() || request.method == method) && request.target == target;
    },
              [reply](const Request&) { return reply; });
}

void FakeHttpServer::onRequest(Predicate matches, Responder respond)
{
    rules_.append({std::move(matches), std::move(respond)});
}

void FakeHttpServer::setFallback(const Reply& reply)
{
    fallback_ = reply;
}

// Counts what requests_ holds now, so clear() starts the count afresh. With recording off the list
// does not grow.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    return waitFor([this, count] { return requests_.size() >= count; }, timeoutMs);
}

std::optional<FakeHttpServer::Request> FakeHttpServer::waitForRequestTo(const QByteArray& path, int timeoutMs)
{
    std::optional<Request> found;
    waitFor(
        [this, &path, &found] {
            for (const Request& request : std::as_const(requests_)) {
                if (request.path == path) {
                    // Copied, so the result stays valid when requests_ grows or is cleared.
                    found = request;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

void FakeHttpServer::presentCertificate(const QString& name)
{
    certificateName_ = name;
    // incomingConnection() prefers the caller's own certificate, so it must be emptied for the
    // named fixture to take effect.
    ownCertificate_ = QSslCertificate();
    ownKey_ = QSslKey();
}

void FakeHttpServer::presentCertificate(const QSslCertificate& certificate, const QSslKey& key)
{
    ownCertificate_ = certificate;
    ownKey_ = key;
}

QSslCertificate FakeHttpServer::certificate(const QString& name)
{
    return QSslCertificate(fixture(name + QStringLiteral(".crt")), QSsl::Pem);
}

QString FakeHttpServer::certificateFingerprint(const QString& name)
{
    // Digest bytes 0x0a 0xff, for example, become "0A:FF".
    return QString::fromLatin1(certificate(name).digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QSslCertificate FakeHttpServer::authorityCertificate()
{
    return certificate(QStringLiteral("authority"));
}

void FakeHttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket* socket = nullptr;
    if (transport_ == Transport::Tls) {
        auto* tls = new QSslSocket(this);
        if (!ownCertificate_.isNull()) {
            tls->setLocalCertificate(ownCertificate_);
            tls->setPrivateKey(ownKey_);
        } else {
            tls->setLocalCertificate(certificate(certificateName_));
            tls->setPrivateKey(privateKey(certificateName_));
        }
        // As the server side, it asks the client for no certificate.
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
    }
    // Nothing is connected or entered in open_ yet, so the socket can be deleted directly.
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }

    // The entry is made before the handlers are connected, since they find their buffer through
    // it. The reference is used only here: a later insertion may move the entry.
    Connection& connection = open_[socket];
    connection.number = ++connections_;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const auto it = open_.find(socket);
        if (it == open_.end())
            return;
        it->buffer += socket->readAll();
        readRequests(socket);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Once the entry is gone, a delayed or held answer for this socket is dropped. The socket
        // is emitting this signal, so its deletion has to wait for the event loop.
        open_.remove(socket);
        socket->deleteLater();
    });
    // The handshake needs the adopted descriptor, so it starts last; readyRead then delivers
    // decrypted bytes.
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        tls->startServerEncryption();
}

void FakeHttpServer::readRequests(QTcpSocket* socket)
{
    // Goes on until the buffer holds no whole request, so several sent at once are answered one
    // after another. The entry is looked up anew each round because answering can change the
    // table.
    for (;;) {
        const auto it = open_.find(socket);
        if (it == open_.end() || it->busy || it->stopped)
            return;

        Request request;
        qsizetype consumed = 0;
        const Parse parsed = parseRequest(it->buffer, request, consumed);
        if (parsed == Parse::Incomplete)
            return;
        if (parsed == Parse::Malformed) {
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            // The start of a next request cannot be found after a malformed one. The flag is set
            // now because the close is only queued and more bytes may arrive before it.
            it->stopped = true;
            closeLater(socket);
            return;
        }
        // Removed before the reply is chosen, so that reading on after a delay or a hold starts at
        // the next request.
        it->buffer.remove(0, consumed);
        request.connection = it->number;
        if (recording_)
            requests_.append(request);

        const Reply reply = replyFor(request);
        switch (reply.action) {
        case Reply::Action::NeverAnswer:
            // The socket stays open, but later bytes are only buffered and never parsed.
            it->stopped = true;
            return;
        case Reply::Action::CloseWithoutAnswer:
            it->stopped = true;
            closeLater(socket);
            return;
        case Reply::Action::Answer:
        case Reply::Action::Raw:
        case Reply::Action::Trickle:
            break;
        }

        // Comes before the delay, so a reply with both waits for releaseHeld() alone.
        if (reply.held) {
            it->busy = true;
            held_.append({socket, request, reply});
            return;
        }
        if (reply.delay.count() > 0) {
            it->busy = true;
            // The socket is the timer's context, so the answer is dropped if the socket is
            // destroyed. Afterwards the requests that arrived meanwhile are read, unless the
            // answer stopped the connection.
            QTimer::singleShot(reply.delay, socket, [this, socket, request, reply] {
                answer(socket, request, reply);
                if (const auto again = open_.find(socket); again != open_.end() && !again->stopped) {
                    again->busy = false;
                    readRequests(socket);
                }
            });
            return;
        }
        answer(socket, request, reply);
    }
}

bool FakeHttpServer::releaseHeld(int index)
{
    if (index < 0 || index >= held_.size())
        return false;
    // Taken out first, because reading on below may append new held replies. Later entries move
    // up, so releasing index 0 twice sends the first two. The entry is used up even when its
    // connection has gone.
    const Held held = held_.takeAt(index);
    QTcpSocket* socket = held.socket.data();
    // The pointer is null once the socket is deleted; open_ covers the time between its
    // disconnection and its deletion.
    if (!socket || !open_.contains(socket))
        return false;
    answer(socket, held.request, held.reply);
    if (const auto again = open_.find(socket); again != open_.end() && !again->stopped) {
        again->busy = false;
        readRequests(socket);
    }
    return true;
}

void FakeHttpServer::answer(QTcpSocket* socket, const Request& request, const Reply& reply)
{
    const auto it = open_.find(socket);
    if (it == open_.end())
        return;

    // A raw reply must bring its own status line and headers: `status` and `headers` are not used.
    if (reply.action == Reply::Action::Raw) {
        socket->write(reply.body);
        it->stopped = true;
        closeLater(socket);
        return;
    }
    const bool closing = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0
        || request.version == "HTTP/1.0";
    // An answer to HEAD keeps the Content-Length of the body it leaves out.
    const bool noBody = statusHasNoBody(reply.status) || request.method == "HEAD";
    const auto scripted = [&reply](QByteArrayView name) { return !headerValue(reply.headers, name).isEmpty(); };

    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        bytes += name + ": " + value + "\r\n";
    // A length or transfer encoding set by the script is sent as given, even if it does not fit
    // the body.
    if (!statusHasNoBody(reply.status) && !scripted("Content-Length") && !scripted("Transfer-Encoding"))
        bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (closing)
        bytes += "Connection: close\r\n";
    bytes += "\r\n";
    if (reply.action == Reply::Action::Trickle) {
        // The head at once, then the body a byte at a time; the connection stays open.
        socket->write(bytes);
        // Keeps any later answer from mixing with the bytes still dripping.
        it->stopped = true;
        // Owned by the socket, so the dripping ends with it.
        auto* drip = new QTimer(socket);
        drip->setInterval(reply.interval);
        // The body is copied and the position kept inside the handler, because `reply` may be gone
        // when the timer fires.
        connect(drip, &QTimer::timeout, socket, [socket, drip, body = reply.body, sent = qsizetype(0)]() mutable {
            if (sent >= body.size()) {
                drip->stop();
                return;
            }
            socket->write(body.constData() + sent++, 1);
        });
        drip->start();
        return;
    }
    if (!noBody)
        bytes += reply.body;
    socket->write(bytes);

    if (closing) {
        it->stopped = true;
        closeLater(socket);
    }
}

FakeHttpServer::Reply FakeHttpServer::replyFor(const Request& request) const
{
    // Goes from the newest rule back, so adding a rule overrides an earlier one without removing
    // it. The responder runs for each request and may answer differently each time.
    for (auto rule = rules_.crbegin(); rule != rules_.crend(); ++rule) {
        if (rule->matches(request))
            return rule->respond(request);
    }
    return fallback_;
}

}
