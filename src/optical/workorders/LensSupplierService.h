#pragma once
// The lens supplier's order-tracking service (SOAP 1.2 over HTTPS): a login with the store's
// supplier credentials, then the track-and-trace list of the store's lens orders.
//
// The service's address is the setting "ST_LENSSUPPLIERADDRESS" ("https://host[:port]"); a
// request goes out only over HTTPS. Its certificate must verify, unless the setting
// "ST_LENSSUPPLIERCERTSHA256" pins a SHA-256 fingerprint: then that certificate alone is taken
// (a supplier reached with a certificate of its own). Every value in an envelope is written as
// XML text, and the replies are read without DTDs or entity declarations. Neither envelopes
// nor credentials go to the console.

#include "records/LensOrder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class HttpClient;

class LoginRequest
{
public:
    using Completion = std::function<void(QList<LensOrder>)>;

    static inline const QString addressKey = QStringLiteral("ST_LENSSUPPLIERADDRESS");
    static inline const QString certificateKey = QStringLiteral("ST_LENSSUPPLIERCERTSHA256");
    static inline const QByteArray servicePath = QByteArrayLiteral("/soap/order/v2?wsdl");

    // Logs in, keeps the session identifier a reply carries, then fetches the list with the same
    // completion (also when the login gave no identifier). A request that gets no reply ends
    // there, without calling the completion.
    static void login(Completion completion);
    // The list with the kept session identifier.
    static void getTrackAndTraceList(Completion completion);

    static QString loginEnvelope();
    static QString trackAndTraceEnvelope();

    // The `sessionIdent` of a login reply; none when the reply does not have it.
    static std::optional<QString> readSessionIdent(const QByteArray& reply);
    // The orders of the reply's `list`, in their order: each child that is an `item` and
    // reads; empty when the reply has no list.
    static QList<LensOrder> readTrackAndTrace(const QByteArray& reply);

    static const QString& sessionIdent();
    // No session and no credentials, as a run starts: at logout, and for tests.
    static void reset();
};
