/*
 * Keeps the version text unchanged and parses its first three non-empty pieces separately, so one
 * bad number reads 0 without spoiling the others.
 */
#include "records/Util.h"

#include "records/DeviceSettings.h"

#include <QStringList>

namespace Util {

Version::Version(const QString& text)
    : version(text)
{
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 3)
        return;
    major = DeviceSettings::parseWholeNumber(pieces.at(0)).value_or(0);
    minor = DeviceSettings::parseWholeNumber(pieces.at(1)).value_or(0);
    build = DeviceSettings::parseWholeNumber(pieces.at(2)).value_or(0);
}

}
