/*
 * Sends one small UDP datagram to each of the device's own broadcast-capable addresses, then
 * closes the sockets. The work runs in a fixed order: get a sender, open both families, list the
 * targets, send, close. Two replaceable functions, held as process-wide statics, supply the
 * interface list and the sender; while one is empty, the device's real interfaces or sockets are
 * used. No outcome is reported to the caller, whether the probe was sent or given up early.
 */
#include "platform/LocalNetworkProbe.h"

#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

using Family = QAbstractSocket::NetworkLayerProtocol;

// The device's own UDP sockets, one per address family.
class UdpDatagramSender : public LocalNetworkProbe::DatagramSender
{
public:
    bool open(Family family) override
    {
        // The socket stays local until it is bound, so a failed open leaves the member as it was.
        // Port 0 lets the system pick a free local port.
        auto socket = std::make_unique<QUdpSocket>();
        const QHostAddress any = family == QAbstractSocket::IPv4Protocol ? QHostAddress(QHostAddress::AnyIPv4)
                                                                          : QHostAddress(QHostAddress::AnyIPv6);
        if (!socket->bind(any, 0))
            return false;
        (family == QAbstractSocket::IPv4Protocol ? ipv4_ : ipv6_) = std::move(socket);
        return true;
    }
    void send(Family family, const QHostAddress& address, quint16 port, const QByteArray& datagram) override
    {
        QUdpSocket* socket = family == QAbstractSocket::IPv4Protocol ? ipv4_.get() : ipv6_.get();
        // A family that was not opened has no socket, and its datagram is silently dropped.
        if (socket)
            socket->writeDatagram(datagram, address, port);
    }
    void close() override
    {
        ipv4_.reset();
        ipv6_.reset();
    }

private:
    std::unique_ptr<QUdpSocket> ipv4_;
    std::unique_ptr<QUdpSocket> ipv6_;
};

LocalNetworkProbe::InterfaceList& interfaceListSource()
{
    // Starts as an empty function, which addresses() tests before calling; setting null brings
    // that state back.
    static LocalNetworkProbe::InterfaceList source;
    return source;
}

LocalNetworkProbe::DatagramSenderFactory& senderFactory()
{
    static LocalNetworkProbe::DatagramSenderFactory factory;
    return factory;
}

}

void LocalNetworkProbe::setInterfaceList(InterfaceList list)
{
    interfaceListSource() = std::move(list);
}

void LocalNetworkProbe::setDatagramSenderFactory(DatagramSenderFactory factory)
{
    senderFactory() = std::move(factory);
}

QList<LocalNetworkProbe::InterfaceAddress> LocalNetworkProbe::deviceInterfaces()
{
    QList<InterfaceAddress> list;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        // The flag belongs to the interface, so it is copied to each of its addresses: an
        // interface with one IPv4 and two IPv6 addresses gives three entries.
        const bool canBroadcast = networkInterface.flags().testFlag(QNetworkInterface::CanBroadcast);
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            list.append({networkInterface.name(), canBroadcast, entry.ip()});
    }
    return list;
}

QList<QPair<QHostAddress, quint16>> LocalNetworkProbe::addresses()
{
    const QList<InterfaceAddress> interfaces = interfaceListSource() ? interfaceListSource()() : deviceInterfaces();
    QList<QPair<QHostAddress, quint16>> found;
    for (const InterfaceAddress& entry : interfaces) {
        // An entry holding a null address has neither protocol and is left out, so send() can
        // treat whatever is not IPv4 as IPv6.
        const auto family = entry.address.protocol();
        if (entry.canBroadcast && (family == QAbstractSocket::IPv4Protocol || family == QAbstractSocket::IPv6Protocol))
            found.append({entry.address, kPort});
    }
    return found;
}

void LocalNetworkProbe::send()
{
    // A factory may return null, in which case nothing is sent.
    std::unique_ptr<DatagramSender> sender = senderFactory() ? senderFactory()() : std::make_unique<UdpDatagramSender>();
    if (!sender || !sender->open(QAbstractSocket::IPv4Protocol))
        return;
    // Both families are required: without IPv6 not even the IPv4 targets are reached. The IPv4
    // socket is already open here, so it has to be closed before leaving.
    if (!sender->open(QAbstractSocket::IPv6Protocol)) {
        sender->close();
        return;
    }
    const auto targets = addresses();
    for (const auto& [address, port] : targets) {
        const Family family = address.protocol() == QAbstractSocket::IPv4Protocol ? QAbstractSocket::IPv4Protocol
                                                                                  : QAbstractSocket::IPv6Protocol;
        sender->send(family, address, port, kDatagram);
    }
    sender->close();
}
