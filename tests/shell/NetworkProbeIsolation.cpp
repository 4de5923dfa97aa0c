// Before any test of this binary runs, the first-configuration screen's network probe is given
// a loopback-only interface list and a sender that sends nothing, so that no test can send a
// datagram to the network, whichever screen opens the first configuration. Tests that look
// at the probe install their own and put these back when they are done.
#include "NetworkProbeIsolation.h"

#include "shell/FirstConfigurationViewController.h"

#include <QHostAddress>

namespace {
class SilentSender : public FirstConfigurationViewController::DatagramSender
{
public:
    bool open(QAbstractSocket::NetworkLayerProtocol) override { return true; }
    void send(QAbstractSocket::NetworkLayerProtocol, const QHostAddress&, quint16, const QByteArray&) override {}
    void close() override {}
};

const bool isolated = [] {
    isolateNetworkProbe();
    return true;
}();
}

void isolateNetworkProbe()
{
    FirstConfigurationViewController::setInterfaceList([] {
        return QList<FirstConfigurationViewController::InterfaceAddress>{
            {QStringLiteral("lo"), false, QHostAddress(QHostAddress::LocalHost)}};
    });
    FirstConfigurationViewController::setDatagramSenderFactory([] { return std::make_unique<SilentSender>(); });
}
