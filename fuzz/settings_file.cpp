// The settings file as read back at start-up, cut short or damaged: the device settings that
// every request carries read as a value or as unreadable, never as something else.
#include "FuzzSupport.h"

#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"

#include <QFile>

BREVAN_FUZZ_TARGET
{
    const QString path = fuzzing::scratchFolder() + QStringLiteral("/settings.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    UserDefaults::useFile(path);
    QString unreadable;
    (void)DeviceSettings::storeId(unreadable);
    (void)DeviceSettings::cashRegister(unreadable);
    (void)DeviceSettings::loggedInUserId();
    const UserDefaults& settings = UserDefaults::standard();
    for (const QString& key : {DeviceSettings::storeIdKey, DeviceSettings::cashRegisterKey, QStringLiteral("ST_LANGUAGE")}) {
        (void)settings.string(key);
        (void)settings.number(key);
        (void)settings.integer(key);
        (void)settings.flag(key);
    }
    return 0;
}
