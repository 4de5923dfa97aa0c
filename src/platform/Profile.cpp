/*
 * Finds the profile folder asked for at start-up and redirects per-user storage into it.
 * requested() reads the arguments, then the environment; use() prepares the folders and changes
 * process-wide settings only once they are ready.
 */
#include "platform/Profile.h"

#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

namespace Profile {

std::optional<QString> requested(int argc, const char* const* argv)
{
    const QLatin1String option("--profile");
    // Starts at 1 to pass over the program's name; the first match wins.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // A missing folder gives an empty text, not nullopt, and use() turns it down.
        if (argument == option)
            return i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        // The option has 9 characters, so "--profile=/tmp/a" is cut at 10 and gives "/tmp/a".
        if (argument.startsWith(option + QLatin1Char('=')))
            return argument.mid(option.size() + 1);
    }
    const QString fromEnvironment = qEnvironmentVariable("BREVAN_PROFILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return std::nullopt;
}

bool use(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    // Absolute, so a later change of the working directory does not move the profile.
    const QDir root(QDir(dir).absolutePath());
    const QStringList folders{QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("cache"),
                              QStringLiteral("state")};
    // The owner's alone, the profile's own folder included when it is made here.
    for (const QString& folder : folders) {
        if (!privatefiles::makeFolder(root.filePath(folder)))
            return false;
    }
    // makeFolder() accepts an existing folder it could not narrow, so writing is checked
    // separately, before the environment changes.
    if (!QFileInfo(root.filePath(QStringLiteral("config"))).isWritable())
        return false;

    // Qt's per-user folders (QStandardPaths, and with it QSettings) follow these on this
    // platform. XDG_RUNTIME_DIR stays: the display server's socket lives there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("state"))));
    UserDefaults::useFile(root.filePath(QStringLiteral("config/Brevan/Brevan.ini")));
    CredentialStore::setCurrent(std::make_unique<MemoryCredentialStore>());
    return true;
}

}
