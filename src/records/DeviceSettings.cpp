/*
 * Reads the store, cash register and logged-in user from the saved settings, afresh on each call,
 * with nothing cached. A register setting passes through savedOrBuiltIn() for its text and
 * parseWholeNumber() for its value; the overloads taking a string also record which key failed.
 */
#include "records/DeviceSettings.h"

#include "platform/UserDefaults.h"
#include "records/Transforms.h"

// The cash register key is not among those checked. With only a register "3" saved, the device
// counts as never configured: the register reads 3 and the store falls back to 1.
bool DeviceSettings::isConfigured()
{
    const UserDefaults& settings = UserDefaults::standard();
    for (const QString& key : configurationKeys) {
        // An empty text counts as a value.
        if (settings.string(key).has_value())
            return true;
    }
    return false;
}

namespace {
// A saved text wins even when empty. If only the printer type is saved, the store id comes back
// empty and parses to no number, instead of silently becoming store 1.
QString savedOrBuiltIn(const QString& key, const QString& builtIn)
{
    if (const std::optional<QString> saved = UserDefaults::standard().string(key))
        return *saved;
    return DeviceSettings::isConfigured() ? QString() : builtIn;
}
}

QString DeviceSettings::storeIdText()
{
    return savedOrBuiltIn(storeIdKey, defaultStoreId);
}

QString DeviceSettings::cashRegisterText()
{
    return savedOrBuiltIn(cashRegisterKey, defaultCashRegister);
}

std::optional<QString> DeviceSettings::unreadableRegisterSetting()
{
    if (!storeId())
        return storeIdKey;
    if (!cashRegister())
        return cashRegisterKey;
    return std::nullopt;
}

std::optional<qint64> DeviceSettings::storeId()
{
    return parseWholeNumber(storeIdText());
}

std::optional<qint64> DeviceSettings::cashRegister()
{
    return parseWholeNumber(cashRegisterText());
}

namespace {
// Passes the value through unchanged. Hand the same initially empty string to both lookups: if
// store and register both fail, it keeps the store's key.
std::optional<qint64> noted(std::optional<qint64> value, const QString& key, QString& unreadable)
{
    if (!value && unreadable.isEmpty())
        unreadable = key;
    return value;
}
}

std::optional<qint64> DeviceSettings::storeId(QString& unreadable)
{
    return noted(storeId(), storeIdKey, unreadable);
}

std::optional<qint64> DeviceSettings::cashRegister(QString& unreadable)
{
    return noted(cashRegister(), cashRegisterKey, unreadable);
}

std::optional<QString> DeviceSettings::loggedInUserIdText()
{
    return UserDefaults::standard().string(loggedInUserIdKey);
}

std::optional<QUuid> DeviceSettings::loggedInUserId()
{
    const auto text = loggedInUserIdText();
    return text ? UuidTransform::parse(*text) : std::nullopt;
}

std::optional<qint64> DeviceSettings::parseWholeNumber(const QString& text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        start = 1;
    // Catches the empty text (0 == 0) and a lone sign (1 == 1).
    if (start == text.size())
        return std::nullopt;
    // Checked by hand because toLongLong() ignores surrounding whitespace: " 12" must be refused.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    // Only the range can still fail: 9223372036854775808 is one too many and gives none.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}
