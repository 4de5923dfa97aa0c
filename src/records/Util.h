#pragma once
// Util is a namespace rather than a class so that the screen helpers (alerts, event log)
// can join it from their own library.

#include <QString>

namespace Util {

// A version number "major.minor.build". Empty pieces between points are skipped
// ("1..2.3" is 1.2.3) and pieces after the third ignored; with fewer than three pieces all
// numbers stay 0, and a piece that is not a whole number reads 0 ("2.x.3" is 2.0.3).
struct Version
{
    Version() = default;
    explicit Version(const QString& text);

    QString version;
    qint64 major = 0;
    qint64 minor = 0;
    qint64 build = 0;
};

}
