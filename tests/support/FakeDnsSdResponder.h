#pragma once
#include "platform/DnsServiceBrowser.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QUdpSocket;

namespace testing_support {

// A DNS-SD responder on 127.0.0.1 that answers the questions sent to it by unicast, as a
// multicast DNS responder answers "QU" questions. listen() points every DnsServiceBrowser
// at it; the destructor points them back at the multicast group.
class FakeDnsSdResponder : public QObject
{
    Q_OBJECT
public:
    using Service = DnsService;

    FakeDnsSdResponder();
    ~FakeDnsSdResponder() override;

    bool listen();
    quint16 port() const;

    void addService(const Service& service);
    // Withdraws the service: a goodbye (time to live 0) to everyone who asked.
    void withdraw(const QString& instance);

    // Whether a browse answer carries the instance's host and address along (as responders
    // usually do) or leaves the asker to ask for them.
    bool answerAdditionals = true;
    // Every question asked, as "<name> <type>".
    QStringList questions;

private:
    void answer();

    QPointer<QUdpSocket> socket_;
    QList<Service> services_;
    QList<QPair<QHostAddress, quint16>> askers_;
};

}
