/*
 * Plays a DNS-SD responder on the loopback address, so that browsing can be tested without real
 * devices. listen opens the socket and points DnsServiceBrowser at it. Each query then reaches
 * answer, which matches its questions against the added services and replies with records built by
 * the helper functions. Askers are remembered, so that withdraw can send them word of a removed
 * service unasked.
 */
#include "FakeDnsSdResponder.h"

#include "platform/DnsMessage.h"
#include "platform/DnsServiceBrowser.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace testing_support {

namespace {

// The instance name stays one label, so a name with a dot in it, such as "Till 1.2", is not split.
QStringList instanceName(const FakeDnsSdResponder::Service& service)
{
    return QStringList{service.instanceName} + dns::labels(service.serviceType);
}

// Leads from the service type to the instance. The default lifetime is 4500 seconds, or 75
// minutes; withdraw passes 0.
dns::Record ptr(const FakeDnsSdResponder::Service& service, quint32 ttl = 4500)
{
    dns::Record record;
    record.name = dns::labels(service.serviceType);
    record.type = dns::PTR;
    record.ttl = ttl;
    record.target = instanceName(service);
    return record;
}

dns::Record srv(const FakeDnsSdResponder::Service& service)
{
    dns::Record record;
    record.name = instanceName(service);
    record.type = dns::SRV;
    record.target = dns::labels(service.hostName);
    record.port = service.port;
    return record;
}

dns::Record txt(const FakeDnsSdResponder::Service& service)
{
    dns::Record record;
    record.name = instanceName(service);
    record.type = dns::TXT;
    for (auto it = service.txt.cbegin(); it != service.txt.cend(); ++it)
        record.texts.append((it.key() + QLatin1Char('=') + it.value()).toUtf8());
    return record;
}

dns::Record a(const FakeDnsSdResponder::Service& service)
{
    dns::Record record;
    record.name = dns::labels(service.hostName);
    record.type = dns::A;
    record.address = service.address;
    return record;
}

}

FakeDnsSdResponder::FakeDnsSdResponder() = default;

FakeDnsSdResponder::~FakeDnsSdResponder()
{
    // Later browsers must not go on asking a port that closes with this object.
    DnsServiceBrowser::resetQueryEndpoint();
}

bool FakeDnsSdResponder::listen()
{
    auto* socket = new QUdpSocket(this);
    // Port 0 lets the system choose a free one, which is read back below for the browser.
    if (!socket->bind(QHostAddress(QHostAddress::LocalHost), 0)) {
        delete socket;
        return false;
    }
    socket_ = socket;
    connect(socket, &QUdpSocket::readyRead, this, &FakeDnsSdResponder::answer);
    DnsServiceBrowser::setQueryEndpoint(QHostAddress(QHostAddress::LocalHost), socket->localPort());
    return true;
}

quint16 FakeDnsSdResponder::port() const
{
    return socket_ ? socket_->localPort() : 0;
}

// Nothing is announced: a browser learns of the service with its next query.
void FakeDnsSdResponder::addService(const Service& service)
{
    services_.append(service);
}

void FakeDnsSdResponder::withdraw(const QString& instance)
{
    for (qsizetype i = 0; i < services_.size(); ++i) {
        if (services_[i].instanceName != instance)
            continue;
        dns::Message goodbye;
        goodbye.response = true;
        // A pointer record with lifetime 0 is the goodbye of multicast DNS. It is built before the
        // removal because it reads the service.
        goodbye.answers.append(ptr(services_[i], 0));
        services_.removeAt(i);
        for (const auto& [address, port] : std::as_const(askers_))
            socket_->writeDatagram(dns::encode(goodbye), address, port);
        return;
    }
}

void FakeDnsSdResponder::answer()
{
    // Reads until nothing is waiting, as readyRead is not signalled again for datagrams left
    // unread.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const std::optional<dns::Message> query = dns::decode(datagram.data());
        if (!query || query->response)
            continue;
        const QPair<QHostAddress, quint16> asker{datagram.senderAddress(), quint16(datagram.senderPort())};
        // Kept once per address and port, so a repeated query does not bring a second goodbye.
        if (!askers_.contains(asker))
            askers_.append(asker);
        dns::Message reply;
        reply.response = true;
        for (const dns::Question& question : query->questions) {
            // Noted whether or not a service matches, with the type as a number.
            questions.append(dns::text(question.name) + QLatin1Char(' ') + QString::number(question.type));
            for (const Service& service : std::as_const(services_)) {
                if (question.type == dns::PTR && dns::sameName(question.name, dns::labels(service.serviceType))) {
                    reply.answers.append(ptr(service));
                    // Sending the other three records along spares the browser from asking for
                    // them. With the flag off it must ask for each, through the branches below.
                    if (answerAdditionals)
                        reply.additionals += {srv(service), txt(service), a(service)};
                } else if (question.type == dns::SRV && dns::sameName(question.name, instanceName(service))) {
                    reply.answers.append(srv(service));
                } else if (question.type == dns::TXT && dns::sameName(question.name, instanceName(service))) {
                    reply.answers.append(txt(service));
                } else if (question.type == dns::A && dns::sameName(question.name, dns::labels(service.hostName))) {
                    reply.answers.append(a(service));
                }
            }
        }
        // A query that matches nothing gets no reply at all.
        if (!reply.answers.isEmpty())
            socket_->writeDatagram(dns::encode(reply), asker.first, asker.second);
    }
}

}
