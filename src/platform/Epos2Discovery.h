#pragma once
#include <QList>
#include <QObject>
#include <QString>

// The receipt-printer kit's discovery: printers announced on the local network by DNS-SD
// over multicast DNS, and Bluetooth printers. This machine has no Bluetooth module, so only
// tests bring Bluetooth devices (setBluetoothDevices).

// What the search looks for: device type 1 printers (0 every kind); port type 0 every port,
// 1 the network, 2 Bluetooth.
class Epos2FilterOption
{
public:
    void setDeviceType(int type) { deviceType_ = type; }
    void setPortType(int type) { portType_ = type; }
    int deviceType() const { return deviceType_; }
    int portType() const { return portType_; }

private:
    int deviceType_ = 0;
    int portType_ = 0;
};

class Epos2DeviceInfo
{
public:
    Epos2DeviceInfo() = default;
    Epos2DeviceInfo(QString deviceName, QString ipAddress, QString bdAddress, QString target)
        : deviceName_(std::move(deviceName)), ipAddress_(std::move(ipAddress)), bdAddress_(std::move(bdAddress)),
          target_(std::move(target))
    {
    }

    QString getDeviceName() const { return deviceName_; }
    QString getIpAddress() const { return ipAddress_; }
    QString getBdAddress() const { return bdAddress_; }
    // "TCP:<address>" or "BT:<address>".
    QString getTarget() const { return target_; }

private:
    QString deviceName_;
    QString ipAddress_;
    QString bdAddress_;
    QString target_;
};

class Epos2DiscoveryDelegate
{
public:
    virtual ~Epos2DiscoveryDelegate() = default;
    virtual void onDiscovery(const Epos2DeviceInfo& deviceInfo) = 0;
};

class Epos2Discovery
{
public:
    static constexpr int kSuccess = 0;
    static constexpr int kErrParam = 1;
    static constexpr int kErrIllegal = 5;
    // A search that is still busy: ask again.
    static constexpr int kErrProcessing = 6;

    // The DNS-SD service type of receipt printers.
    static inline const QString kServiceType = QStringLiteral("_pdl-datastream._tcp.local");

    // Starts a search; `delegate` (a QObject that is an Epos2DiscoveryDelegate) hears each
    // device on the main thread until stop() or its own end. kErrIllegal while a search runs.
    static int start(const Epos2FilterOption& filter, QObject* delegate);
    // kSuccess when a search was stopped, kErrIllegal when none ran.
    static int stop();
    static bool isRunning();

    // Tests: the Bluetooth devices a search finds (none by default), and the answers the next
    // stop() calls give before they behave as above.
    static void setBluetoothDevices(const QList<Epos2DeviceInfo>& devices);
    static void setStopAnswers(const QList<int>& answers);
    // How many times stop() was called since the last reset.
    static int stopCalls();
    static void resetForTests();
};
