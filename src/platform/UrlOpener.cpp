/*
 * Gives the program one replaceable object for opening addresses, with the desktop's own opener as
 * the default. canOpenUrl() answers from the scheme, on other systems than Windows and macOS also
 * from the desktop's handler lists; openUrl() does not ask it first.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

std::unique_ptr<UrlOpener>& installedUrlOpener()
{
    static std::unique_ptr<UrlOpener> opener;
    return opener;
}

QStringList schemeHandlerFiles()
{
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files << QDir(folder).filePath(QStringLiteral("mimeapps.list")) << QDir(folder).filePath(QStringLiteral("mimeinfo.cache"));
    return files;
}

}

UrlOpener& UrlOpener::current()
{
    auto& opener = installedUrlOpener();
    if (!opener)
        opener = std::make_unique<DesktopUrlOpener>();
    return *opener;
}

void UrlOpener::setCurrent(std::unique_ptr<UrlOpener> opener)
{
    // Destroys the previous opener, so a reference from current() must not be kept across this
    // call. After null, the next current() makes a DesktopUrlOpener.
    installedUrlOpener() = std::move(opener);
}

bool DesktopUrlOpener::canOpenUrl(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
        return true;
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // Here only the three schemes above are reported as openable.
    return false;
#else
    // For mailto this finds a line such as "x-scheme-handler/mailto=mail.desktop". MultilineOption
    // lets ^ match at each line's start, and escaping covers the "+" and "." a scheme may contain.
    const QRegularExpression handler(QStringLiteral("^x-scheme-handler/%1=\\s*\\S").arg(QRegularExpression::escape(scheme)),
                                     QRegularExpression::MultilineOption);
    for (const QString& path : schemeHandlerFiles()) {
        QFile file(path);
        // A list that does not exist fails to open and is passed over.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text) && handler.match(QString::fromUtf8(file.readAll())).hasMatch())
            return true;
    }
    return false;
#endif
}

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}
