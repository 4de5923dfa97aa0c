#pragma once
#include <QString>

// Told which printer the user picked on the receipt-printer discovery screen
// ("searchPrinterViewController"). The discovery screen takes its delegate through its
// "delegate" property: a QObject that implements this protocol (the settings screen).
class SearchPrinterViewDelegate
{
public:
    virtual ~SearchPrinterViewDelegate() = default;
    // `address` is the device's network address, or its Bluetooth address when it has none.
    virtual void printerSelected(const QString& deviceName, const QString& address) = 0;
};
