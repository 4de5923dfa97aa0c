#pragma once
// The lens supplier's order-tracking service (SOAP 1.2, "urn:SilentOrder") as the store reaches
// it: a login with the store's supplier credentials (the store setup's SecurityKey,
// CustomerNumber, LoginName, LoginPassword) that hands out a session, and the track-and-trace
// list of the store's lens orders for a session. It reads an envelope as strictly as the
// service: a POST to "/soap/order/v2?wsdl" of "application/soap+xml", no DTD, the elements
// where the service expects them; anything else gets a SOAP fault (status 500).
#include "sim/FakeHttpServer.h"

#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>

namespace sim {

class StoreData;

class LensSupplier : public QObject
{
    Q_OBJECT
public:
    static constexpr QStringView path = u"/soap/order/v2";

    // Answers on `server` (which must outlive this) for the store of `data`.
    LensSupplier(FakeHttpServer& server, const StoreData& data, QObject* parent = nullptr);

    // The store's lens orders, as the list gives them (one per glasses work order in the works).
    QJsonArray orders() const { return orders_; }
    int logins() const { return logins_; }

    // The reply to one request (public for tests).
    FakeHttpServer::Reply answer(const FakeHttpServer::Request& request);

private:
    FakeHttpServer::Reply login(const QHash<QString, QString>& values);
    FakeHttpServer::Reply trackAndTrace(const QHash<QString, QString>& values);

    QString securityKey_;
    QString customerNumber_;
    QString loginName_;
    QString loginPassword_;
    QSet<QString> sessions_;
    QJsonArray orders_;
    int logins_ = 0;
};

}
