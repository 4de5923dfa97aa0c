#include "platform/HttpClient.h"

#include "platform/MemoryTuning.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

Q_LOGGING_CATEGORY(lcHttp, "brevan.http")

namespace {
// The failures that a pinned fingerprint overrules: the chain cannot be traced to a trusted
// root, or the certificate names another host (a back office reached by its address). The
// pin names that very certificate, so neither says anything about it. Anything else
// (expired, revoked, malformed) still refuses the server.
bool isOverruledByPin(const QSslError& error)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
        return true;
    default:
        return false;
    }
}

// QNetworkReply errors below 200 are transport and proxy failures: whatever status line
// had been read, the reply did not arrive whole.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

QString pinKey(const QString& host)
{
    const QUrl url(QStringLiteral("https://") + host.trimmed());
    return url.isValid() && !url.host().isEmpty() ? url.host() : host.trimmed().toLower();
}

// Qt's error texts quote the whole URL; the query may hold credentials.
QString withoutUrlDetails(QString text, const QUrl& url)
{
    const QString redacted = HttpClient::redactedUrl(url);
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString(),
                                url.toDisplayString(QUrl::FullyEncoded)}) {
        if (!form.isEmpty())
            text.replace(form, redacted);
    }
    for (const QString& query : {url.query(), url.query(QUrl::FullyEncoded), url.query(QUrl::FullyDecoded)}) {
        if (!query.isEmpty())
            text.replace(query, QStringLiteral("[query]"));
    }
    return text;
}

// The body of a request that may not be repeated, readable once. When a connection drops after the
// server has read a request, QNetworkAccessManager sends the request again on a new
// connection, rewinding its body: a sale would be saved twice. This body refuses to rewind
// once it has been read (and always when it is empty, since then nothing shows whether it
// went out), so the request fails instead and the caller decides whether to try again.
class SentOnceBody : public QIODevice
{
public:
    explicit SentOnceBody(QByteArray data)
        : data_(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() - offset_; }
    bool atEnd() const override { return offset_ >= data_.size(); }
    bool reset() override { return !data_.isEmpty() && offset_ == 0; }

protected:
    qint64 readData(char* out, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, data_.size() - offset_);
        if (count <= 0)
            return atEnd() ? -1 : 0;
        std::memcpy(out, data_.constData() + offset_, size_t(count));
        offset_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 offset_ = 0;
};

int timerInterval(std::chrono::milliseconds timeout)
{
    if (timeout.count() <= 0)
        return int(HttpRequest::defaultTimeout.count());
    return int(std::min<qint64>(timeout.count(), std::numeric_limits<int>::max()));
}

QString refusal(const QString& host, const QString& reasons, const QSslCertificate& peer)
{
    return QStringLiteral("certificate of %1 refused (%2); its SHA-256 fingerprint is %3")
        .arg(host, reasons, peer.isNull() ? QStringLiteral("unknown") : HttpClient::fingerprint(peer));
}
}

namespace {
QSet<HttpClient*>& liveClients()
{
    static QSet<HttpClient*> clients;
    return clients;
}

void releaseNetworkAtExit()
{
    const QSet<HttpClient*> clients = liveClients();
    for (HttpClient* client : clients) {
        if (liveClients().contains(client))
            client->releaseNetwork();
    }
}
}

HttpClient::HttpClient(QObject* parent)
    : HttpClient(new QNetworkAccessManager, parent)
{
}

HttpClient::HttpClient(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent)
    , manager_(manager)
{
    manager_->setParent(this);
    static const bool atExit = (qAddPostRoutine(releaseNetworkAtExit), true);
    Q_UNUSED(atExit);
    liveClients().insert(this);
}

HttpClient::~HttpClient()
{
    liveClients().remove(this);
    releaseNetwork();
}

void HttpClient::releaseNetwork()
{
    const QHash<RequestId, Pending> outstanding = std::exchange(pending_, {});
    for (const Pending& pending : outstanding) {
        pending.reply->disconnect(this);
        pending.reply->abort();
    }
    delete manager_;
    manager_ = nullptr;
}

HttpClient& HttpClient::shared()
{
    static QPointer<HttpClient> instance;
    if (!instance)
        instance = new HttpClient(QCoreApplication::instance());
    return *instance;
}

HttpClient::RequestId HttpClient::send(const HttpRequest& request, Completion completion)
{
    const RequestId id = ++lastId_;
    const QUrl url = QUrl::fromEncoded(request.url, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // Only the web: a settings text such as file:///… must not make us read local files.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        const QString shown = redactedUrl(request.url);
        qCWarning(lcHttp).noquote() << QStringLiteral("Not sent, the URL is not valid: %1").arg(shown);
        HttpResponse response;
        response.error = QStringLiteral("%1 %2: the URL is not valid")
                             .arg(QString::fromLatin1(request.method), shown);
        completeLater(std::move(completion), std::move(response));
        return id;
    }

    if (!manager_) {
        HttpResponse response;
        response.error = QStringLiteral("%1 %2: the application is closing")
                             .arg(QString::fromLatin1(request.method), redactedUrl(request.url));
        completeLater(std::move(completion), std::move(response));
        return id;
    }

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QNetworkReply* reply = nullptr;
    if (!request.repeatable) {
        // Sent at most once; without a body of its own it goes with an empty one.
        const QByteArray data = request.body.value_or(QByteArray());
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
        networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new SentOnceBody(data);
        reply = manager_->sendCustomRequest(networkRequest, request.method, body);
        body->setParent(reply);
    } else if (request.body) {
        reply = manager_->sendCustomRequest(networkRequest, request.method, *request.body);
    } else {
        reply = manager_->sendCustomRequest(networkRequest, request.method);
    }

    Pending& pending = pending_[id];
    pending.reply = reply;
    pending.completion = std::move(completion);
    pending.method = request.method;
    pending.url = url;
    pending.timeoutMs = timerInterval(request.timeout);
    pending.deadlineMs = request.deadline.count() > 0 ? timerInterval(request.deadline) : pending.timeoutMs;
    pending.maximumBodyBytes = std::max<qint64>(0, request.maximumBodyBytes);

    const auto expire = [this, id](bool overran) {
        const auto it = pending_.find(id);
        if (it == pending_.end())
            return;
        it->timedOut = !overran;
        it->overran = overran;
        it->reply->abort();
    };
    auto* silence = new QTimer(reply);
    silence->setSingleShot(true);
    silence->setInterval(pending.timeoutMs);
    connect(silence, &QTimer::timeout, this, [expire] { expire(false); });
    const auto restart = [silence] { silence->start(); };
    connect(reply, &QNetworkReply::metaDataChanged, silence, restart);
    connect(reply, &QNetworkReply::uploadProgress, silence, restart);
    connect(reply, &QNetworkReply::downloadProgress, silence, restart);
    silence->start();
    // A server that sends a byte now and then keeps the silence short for ever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setInterval(pending.deadlineMs);
    connect(deadline, &QTimer::timeout, this, [expire] { expire(true); });
    deadline->start();

    // A body too long for the request is cut off as it comes: its announced length first,
    // then what has arrived.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id, reply] {
        bool announced = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
        if (announced)
            checkSize(id, length);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, id](qint64 received, qint64) { checkSize(id, received); });

    connect(reply, &QNetworkReply::sslErrors, this,
            [this, id](const QList<QSslError>& errors) { handleSslErrors(id, errors); });
    connect(reply, &QNetworkReply::encrypted, this, [this, id] { checkPin(id); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { finish(id); });
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, [this, id] { finish(id); }, Qt::QueuedConnection);
    return id;
}

void HttpClient::cancel(RequestId id)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    it->cancelled = true;
    it->reply->abort();
}

void HttpClient::checkSize(RequestId id, qint64 received)
{
    const auto it = pending_.find(id);
    if (it == pending_.end() || it->tooLarge || received <= it->maximumBodyBytes)
        return;
    it->tooLarge = true;
    it->reply->abort();
}

void HttpClient::handleSslErrors(RequestId id, const QList<QSslError>& errors)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    const QString host = it->url.host();
    const QSslCertificate peer = it->reply->sslConfiguration().peerCertificate();
    const QByteArray pin = pins_.value(host);
    const bool onlyOverruled = std::all_of(errors.begin(), errors.end(), isOverruledByPin);
    if (!pin.isEmpty() && onlyOverruled && !peer.isNull() && peer.digest(QCryptographicHash::Sha256) == pin) {
        it->reply->ignoreSslErrors(errors);
        return;
    }

    QStringList reasons;
    for (const QSslError& error : errors)
        reasons << error.errorString();
    it->failure = refusal(host, reasons.join(QStringLiteral("; ")), peer);
    qCWarning(lcHttp).noquote() << it->failure;
}

void HttpClient::checkPin(RequestId id)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    const QString host = it->url.host();
    const QByteArray pin = pins_.value(host);
    if (pin.isEmpty())
        return;
    // With a pin, a certificate that verifies is not enough: it must be that one. Refused
    // here, before anything of the request has gone out.
    const QSslCertificate peer = it->reply->sslConfiguration().peerCertificate();
    if (!peer.isNull() && peer.digest(QCryptographicHash::Sha256) == pin)
        return;
    it->failure = refusal(host, QStringLiteral("it is not the pinned certificate"), peer);
    qCWarning(lcHttp).noquote() << it->failure;
    it->reply->abort();
}

void HttpClient::finish(RequestId id)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    Pending pending = std::move(*it);
    pending_.erase(it);

    QNetworkReply* reply = pending.reply;
    reply->deleteLater();

    const QString request = QStringLiteral("%1 %2").arg(QString::fromLatin1(pending.method), redactedUrl(pending.url));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // What is left to read may still be longer than the request takes.
    pending.tooLarge = pending.tooLarge || reply->bytesAvailable() > pending.maximumBodyBytes;
    const bool failed = pending.timedOut || pending.overran || pending.cancelled || pending.tooLarge
        || !pending.failure.isEmpty() || isTransportFailure(reply->error());

    HttpResponse response;
    if (status.isValid() && !failed) {
        response.status = status.toInt();
        response.headers = reply->rawHeaderPairs();
        response.body = reply->readAll();
        if (*response.status >= 400) {
            response.error = QStringLiteral("%1: HTTP %2 %3")
                                 .arg(request, QString::number(*response.status),
                                      reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        }
    } else if (pending.timedOut) {
        response.error = QStringLiteral("%1: no answer within %2 ms").arg(request).arg(pending.timeoutMs);
    } else if (pending.overran) {
        response.error = QStringLiteral("%1: not finished within %2 ms").arg(request).arg(pending.deadlineMs);
    } else if (pending.tooLarge) {
        response.error = QStringLiteral("%1: the reply is longer than %2 bytes").arg(request).arg(pending.maximumBodyBytes);
    } else if (pending.cancelled) {
        response.error = QStringLiteral("%1: cancelled").arg(request);
    } else if (!pending.failure.isEmpty()) {
        response.error = QStringLiteral("%1: %2").arg(request, pending.failure);
    } else {
        response.error = QStringLiteral("%1: %2").arg(request, withoutUrlDetails(reply->errorString(), pending.url));
    }

    // abort() finishes the reply inside cancel(); the caller must not be re-entered there.
    if (pending.cancelled) {
        completeLater(std::move(pending.completion), std::move(response));
        return;
    }
    const bool large = response.body.size() >= largeReplyBytes;
    if (pending.completion)
        pending.completion(response);
    if (large) {
        // The body, and whatever its reader built and dropped, is free by now: the heap
        // would otherwise keep the peak of the largest reply for the rest of the run.
        response = {};
        handBackFreedMemory();
    }
}

void HttpClient::completeLater(Completion completion, HttpResponse response)
{
    if (!completion)
        return;
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), response = std::move(response)] { completion(response); },
        Qt::QueuedConnection);
}

bool HttpClient::pinCertificate(const QString& host, const QString& sha256Fingerprint)
{
    QString hex = sha256Fingerprint;
    hex.remove(QLatin1Char(':'));
    hex.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!sha256Hex.match(hex).hasMatch())
        return false;
    pins_.insert(pinKey(host), QByteArray::fromHex(hex.toLatin1()));
    // Connections kept alive were accepted under the old pin.
    if (manager_)
        manager_->clearConnectionCache();
    return true;
}

void HttpClient::unpinCertificate(const QString& host)
{
    pins_.remove(pinKey(host));
    if (manager_)
        manager_->clearConnectionCache();
}

QString HttpClient::fingerprint(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString HttpClient::redactedUrl(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

QString HttpClient::redactedUrl(const QByteArray& encodedUrl)
{
    QByteArray shown = encodedUrl;
    for (const char delimiter : {'?', '#'}) {
        const qsizetype end = shown.indexOf(delimiter);
        if (end >= 0)
            shown.truncate(end);
    }
    const qsizetype authority = shown.indexOf("://");
    if (authority >= 0) {
        const qsizetype pathStart = shown.indexOf('/', authority + 3);
        const qsizetype at = shown.lastIndexOf('@', pathStart >= 0 ? pathStart : shown.size());
        if (at > authority)
            shown.remove(authority + 3, at - authority - 2);
    }
    QString text = QString::fromUtf8(shown);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    }
    return text;
}
