#pragma once
#include "platform/ViewController.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class NavigationController;
class QPushButton;
class StoreSetup_Result;

// The first screen of a device that has never been configured. Each time it is about to
// appear it announces the device on the local network with a one-byte datagram; its button
// opens the settings screen for a configuration by hand. It also applies an automatic
// configuration (server, store, cash register, store code) and then leads to the login screen.
class FirstConfigurationViewController : public ViewController
{
    Q_OBJECT
public:
    // One address of one of the device's network interfaces.
    struct InterfaceAddress
    {
        QString interfaceName;
        bool canBroadcast = false;
        QHostAddress address;
    };
    using InterfaceList = std::function<QList<InterfaceAddress>()>;

    // Sends the probe's datagrams: one socket per address family, opened before and closed
    // after the sends. Sends never block and their results are ignored.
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

    static constexpr quint16 kProbePort = 9;
    static inline const QByteArray kProbeDatagram = QByteArrayLiteral("!");

    // Where the interface list and the datagram sender come from; null restores the
    // device's own (QNetworkInterface and UDP sockets).
    static void setInterfaceList(InterfaceList list);
    static void setDatagramSenderFactory(DatagramSenderFactory factory);
    static QList<InterfaceAddress> deviceInterfaces();

    explicit FirstConfigurationViewController(QWidget* parent = nullptr);
    ~FirstConfigurationViewController() override;

    QPushButton* manualConfigurationButton = nullptr;
    // The login screen opened after a successful automatic configuration.
    QPointer<NavigationController> loginViewController;

    void manualConfiguration_Click();
    void applyAutomaticConfiguration(const QString& host, qint64 storeId, qint64 cashRegister,
                                     const QString& storeCode);
    void applyStoreSetupReply(std::shared_ptr<StoreSetup_Result> storeSetup);
    void copyStoreSetupToSettings();
    void openLoginScreen();
    void openSettingsInPreConfiguration();
    void resetForManualConfiguration();
    void sendLocalNetworkProbe();
    // The broadcast-capable interfaces' own IPv4 and IPv6 addresses, each with port 9.
    QList<QPair<QHostAddress, quint16>> interfaceAddresses() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
