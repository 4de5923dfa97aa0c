#pragma once
#include "platform/HttpRequest.h"
#include "records/DeviceSettings.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The built-in values used when a device setting is missing, the header set of every
// back-office request and the place service's key of the current store.
class DefaultsController
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static DefaultsController& shared();

    const QString defaultDataService = QStringLiteral("localhost");
    const QString defaultFiscalPrinter = QStringLiteral("192.168.1.100");
    const QString defaultStoreId = DeviceSettings::defaultStoreId;
    const QString defaultCashRegister = DeviceSettings::defaultCashRegister;
    const int defaultPrinterColumns = 42;
    const QString defaultGeocodingService = QStringLiteral("https://maps.googleapis.com");
    // Well above the largest reply of a chain's data (a whole catalogue, a year of receipts).
    const qint64 defaultMaximumReplyBytes = HttpRequest::defaultMaximumBodyBytes;
    // Set at each login from the store setup; a secret, never written anywhere.
    QString googleApiKey;
    // In the order they go on the wire.
    const Headers headers = {
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
    };

private:
    DefaultsController() = default;
};
