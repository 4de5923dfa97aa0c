#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>

// One HTTP request as HttpClient sends it.
//
// The URL is bytes that the caller has already percent-encoded; they go on the request line
// as they are. The body is optional on every method: the back office takes GET and DELETE
// requests with a body, and on GET "no body" (no Content-Length at all) differs from an
// empty one. A request that is not repeatable always carries a Content-Length (see HttpClient).
struct HttpRequest
{
    static constexpr std::chrono::milliseconds defaultTimeout{60'000};
    static constexpr qint64 defaultMaximumBodyBytes = 64 * 1024 * 1024;

    QByteArray method = QByteArrayLiteral("GET");
    QByteArray url;
    QList<QPair<QByteArray, QByteArray>> headers = {};
    std::optional<QByteArray> body = std::nullopt;
    // Longest silence allowed between two steps of the exchange (connecting, sending,
    // receiving); any progress starts it again.
    std::chrono::milliseconds timeout = defaultTimeout;
    // Longest the whole exchange may take, however steadily the server sends: 0 gives it
    // the length of `timeout`.
    std::chrono::milliseconds deadline{0};
    // The largest reply body taken; a longer one is cut off as it comes and the request
    // ends with no response.
    qint64 maximumBodyBytes = defaultMaximumBodyBytes;
    // A read, whose repetition changes nothing: the HTTP stack may send it again when the
    // connection it went out on drops before the answer. Any other request, whatever its
    // method, reaches the server at most once and such a drop ends it with no response.
    bool repeatable = false;

    // Replaces every header of that name (names compare without case).
    void setHeader(const QByteArray& name, const QByteArray& value);
    void setBasicAuthorization(const QString& user, const QString& password);

    // "Basic " and the Base64 of the UTF-8 "user:password".
    static QByteArray basicAuthorization(const QString& user, const QString& password);
};
