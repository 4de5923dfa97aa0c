#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// What came back for one request. A response either arrived whole or not at all: a dropped
// connection, a time-out, a refused certificate or a cancellation leave `status` empty and
// the body empty, even when part of a reply had been read.
struct HttpResponse
{
    std::optional<int> status;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // For the console only: says what failed (or which error status came back) without the
    // URL's query, which may carry credentials. Empty for a status below 400.
    QString error;
    // Set when the request never left the device (an address or body that could not be made,
    // a record held back): nothing of it can have been carried out.
    bool notSent = false;

    bool arrived() const { return status.has_value(); }
    // The first header of that name (names compare without case); empty when absent.
    QByteArray header(QByteArrayView name) const;
};
