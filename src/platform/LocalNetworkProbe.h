#pragma once
#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

// A one-byte datagram "!" to port 9 of the device's own address on each broadcast-capable
// interface, IPv4 and IPv6. The interface list and the sockets are seams: tests give a
// loopback-only list and a sender that records instead of sending.
class LocalNetworkProbe
{
public:
    // One address of one of the device's network interfaces.
    struct InterfaceAddress
    {
        QString interfaceName;
        bool canBroadcast = false;
        QHostAddress address;
    };
    using InterfaceList = std::function<QList<InterfaceAddress>()>;

    // Sends the datagrams: one socket per address family, opened before and closed after the
    // sends. Sends never block and their results are ignored.
    class DatagramSender
    {
    public:
        virtual ~DatagramSender() = default;
        virtual bool open(QAbstractSocket::NetworkLayerProtocol family) = 0;
        virtual void send(QAbstractSocket::NetworkLayerProtocol family, const QHostAddress& address, quint16 port,
                          const QByteArray& datagram) = 0;
        virtual void close() = 0;
    };
    using DatagramSenderFactory = std::function<std::unique_ptr<DatagramSender>()>;

    static constexpr quint16 kPort = 9;
    static inline const QByteArray kDatagram = QByteArrayLiteral("!");

    // Where the interface list and the sender come from; null restores the device's own
    // (QNetworkInterface and UDP sockets).
    static void setInterfaceList(InterfaceList list);
    static void setDatagramSenderFactory(DatagramSenderFactory factory);
    static QList<InterfaceAddress> deviceInterfaces();

    // The broadcast-capable interfaces' own IPv4 and IPv6 addresses, each with port 9.
    static QList<QPair<QHostAddress, quint16>> addresses();
    // Opens the IPv4 socket, then the IPv6 one (stopping when either fails), sends the datagram
    // to every address through its family's socket and closes both.
    static void send();
};
