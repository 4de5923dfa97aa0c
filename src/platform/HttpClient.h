#pragma once
#include "platform/HttpRequest.h"
#include "platform/HttpResponse.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QSslCertificate;
class QSslError;

// Sends HTTP requests for the back office and the printers over one QNetworkAccessManager.
//
// Every completion runs once, on the main thread, from the event loop: never inside send()
// or cancel(). Redirects are not followed: a 3xx reaches the caller as it came, so a
// request goes only to the URL it was given. TLS certificates are verified, unless a
// fingerprint is pinned for the host: then that certificate alone is accepted (see
// pinCertificate()). Each request ends with no response when the server falls silent for
// longer than its time-out or the whole exchange outlasts its deadline.
// A request reaches the server at most once unless it is marked repeatable (a read, whatever
// its method): when its connection drops before the answer, it fails rather than being sent
// again. Such a request always carries a Content-Length, 0 without a body (a GET too).
// Destroying the client drops its outstanding requests without calling their completions;
// a completion that wants the client gone uses deleteLater(), since the reply that is
// finishing still belongs to it.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    using RequestId = quint64;
    static constexpr qint64 largeReplyBytes = 16 * 1024 * 1024;
    using Completion = std::function<void(const HttpResponse&)>;

    explicit HttpClient(QObject* parent = nullptr);
    // A client over a network manager that it takes over: one whose replies come from
    // elsewhere than the network (the readers fed directly).
    explicit HttpClient(QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~HttpClient() override;

    // The application's client, created on first use and owned by the application object.
    static HttpClient& shared();

    RequestId send(const HttpRequest& request, Completion completion);
    // Aborts an outstanding request, which completes with no response. Unknown or
    // finished ids are ignored.
    void cancel(RequestId id);
    int outstandingRequests() const { return int(pending_.size()); }

    // For that host only, the certificate whose SHA-256 fingerprint is this one (hex digits
    // in any case, colons and blanks allowed) is accepted even when it is self-signed, from
    // an unknown issuer or made for another name, and every other certificate is refused,
    // one that verifies included. The host may carry a port, which is ignored. Returns
    // false, and pins nothing, for a fingerprint that is not 32 bytes.
    bool pinCertificate(const QString& host, const QString& sha256Fingerprint);
    void unpinCertificate(const QString& host);

    // Upper-case hex pairs joined by colons, as certificate viewers show them.
    static QString fingerprint(const QSslCertificate& certificate);
    // The URL as it may appear on the console: no user info, query or fragment.
    static QString redactedUrl(const QUrl& url);
    static QString redactedUrl(const QByteArray& encodedUrl);

    // Aborts what is outstanding and stops the network manager, whose worker thread must end
    // while the application object still exists. Done for every client as the application
    // goes away (its children are deleted only afterwards); later requests fail at once.
    void releaseNetwork();

private:
    struct Pending
    {
        QNetworkReply* reply = nullptr;
        Completion completion;
        QByteArray method;
        QUrl url;
        QString failure;
        int timeoutMs = 0;
        int deadlineMs = 0;
        bool timedOut = false;
        bool overran = false;
        bool cancelled = false;
        bool tooLarge = false;
        qint64 maximumBodyBytes = 0;
    };

    void handleSslErrors(RequestId id, const QList<QSslError>& errors);
    void checkPin(RequestId id);
    void checkSize(RequestId id, qint64 received);
    void finish(RequestId id);
    void completeLater(Completion completion, HttpResponse response);

    QNetworkAccessManager* manager_;
    QHash<RequestId, Pending> pending_;
    QHash<QString, QByteArray> pins_;
    RequestId lastId_ = 0;
};
