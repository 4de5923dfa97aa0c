#pragma once
#include <QString>
#include <QUuid>
#include <optional>

// What records read of the device settings: the store, the cash register and the logged-in
// user. The settings store of the back-office client writes these same keys; the defaults
// of the store id and cash register ("1") are the built-in ones used when nothing is saved.
class DeviceSettings
{
public:
    static inline const QString storeIdKey = QStringLiteral("ST_STOREID");
    static inline const QString cashRegisterKey = QStringLiteral("ST_CASHREGISTER");
    static inline const QString loggedInUserIdKey = QStringLiteral("ST_LOGGEDINUSERID");
    static inline const QString defaultStoreId = QStringLiteral("1");
    static inline const QString defaultCashRegister = QStringLiteral("1");

    // The saved text, or the built-in default when the setting has no value.
    static QString storeIdText();
    static QString cashRegisterText();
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
