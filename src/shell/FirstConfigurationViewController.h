#pragma once
#include "platform/ViewController.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <memory>

class NavigationController;
class QPushButton;
class StoreSetup_Result;

// The first screen of a device that has never been configured. Each time it is about to
// appear it announces the device on the local network with a one-byte datagram
// (LocalNetworkProbe), when the setting "ST_LOCALNETWORKPROBE" allows it: on a tablet the probe
// raises the local-network permission prompt, a desktop has no such prompt, so it is off unless
// switched on. Its button opens the settings screen for a configuration by hand. It also applies an automatic
// configuration (server, store, cash register, store code) and then leads to the login screen.
class FirstConfigurationViewController : public ViewController
{
    Q_OBJECT
public:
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
    // Sends the probe when the setting is on.
    void sendLocalNetworkProbe();
    // The broadcast-capable interfaces' own IPv4 and IPv6 addresses, each with port 9.
    QList<QPair<QHostAddress, quint16>> interfaceAddresses() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
