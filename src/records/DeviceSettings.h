#pragma once
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// What records read of the device settings: the store, the cash register and the logged-in
// user. The settings store of the back-office client writes these same keys. The built-in
// store id and cash register ("1") stand in only on a device never configured: on one that
// was, a store or register that is missing or does not read is no number at all, so that
// nothing is sold, saved or closed under another register's name.
class DeviceSettings
{
public:
    static inline const QString storeIdKey = QStringLiteral("ST_STOREID");
    static inline const QString cashRegisterKey = QStringLiteral("ST_CASHREGISTER");
    static inline const QString loggedInUserIdKey = QStringLiteral("ST_LOGGEDINUSERID");
    static inline const QString defaultStoreId = QStringLiteral("1");
    static inline const QString defaultCashRegister = QStringLiteral("1");
    // The settings a configured device has one of at least (the settings store's keys of the
    // same names: data service, fiscal printer, printer type, store id, label printer).
    static inline const QStringList configurationKeys{QStringLiteral("ST_DATASERVICE"), QStringLiteral("ST_FISCALPRINTER"),
                                                      QStringLiteral("ST_PRINTERTYPE"), storeIdKey,
                                                      QStringLiteral("ST_PRINTERLABEL")};

    // Whether the device was ever configured: one of configurationKeys has a value.
    static bool isConfigured();
    // The saved text; the built-in default when the setting has no value on a device never
    // configured, an empty text on one that was.
    static QString storeIdText();
    static QString cashRegisterText();
    // The key of the first of the store id and cash register that does not read as a number
    // (store first); none when both read.
    static std::optional<QString> unreadableRegisterSetting();
    // As whole numbers: an optional sign and decimal digits; none for any other text.
    static std::optional<qint64> storeId();
    static std::optional<qint64> cashRegister();
    // The same for a request made from the settings: a setting that does not read leaves its
    // key in `unreadable` (the first one only). The back-office client sends no request with
    // an unreadable setting: it completes with its failure value.
    static std::optional<qint64> storeId(QString& unreadable);
    static std::optional<qint64> cashRegister(QString& unreadable);
    // The saved text and, when it is an identifier, the identifier.
    static std::optional<QString> loggedInUserIdText();
    static std::optional<QUuid> loggedInUserId();

    // Whole-number text: "+" or "-" then ASCII digits, within 64 bits.
    static std::optional<qint64> parseWholeNumber(const QString& text);
};
