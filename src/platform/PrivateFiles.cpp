/*
 * Creates folders and files with owner-only modes and replaces files in one step. save() first has
 * makeFolder() prepare the folder, then writes a scratch file beside the target, syncs it and
 * renames it into place. Failures pass through fail(), which fills the caller's error text if
 * there is one and returns false. The system's error code must be read before another call can
 * change it.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPrivateFiles, "brevan.files")

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// The folder is there; an open mode is narrowed, and a failure to narrow it is only told.
void narrowFolder(const QByteArray& encoded, mode_t mode)
{
    // The mask drops the file type and keeps the special bits: 040755 becomes 0755 and is
    // narrowed, 040700 becomes 0700 and is left alone.
    if ((mode & 07777) == kFolderMode)
        return;
    if (::chmod(encoded.constData(), kFolderMode) != 0)
        qCWarning(lcPrivateFiles).noquote() << QStringLiteral("cannot make the folder %1 private: %2")
                                                   .arg(QFile::decodeName(encoded), systemError(errno));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than asked: if 4 of 10 go out, the next round starts at
        // byte 4 with 6 left. A call interrupted by a signal is simply made again.
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

} // namespace

namespace privatefiles {

bool makeFolder(const QString& path, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder given"));
    // Made absolute so that the climb below passes through real parents and ends at the root.
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());

    // Up to the nearest folder that exists; the ones below it are made here.
    QStringList missing;
    QString at = absolute;
    struct stat info {};
    while (::stat(QFile::encodeName(at).constData(), &info) != 0) {
        // Only a missing entry sends the climb upwards; a refused permission or a file in the
        // middle of the path ends it here.
        if (errno != ENOENT)
            return fail(error, QStringLiteral("cannot reach %1: %2").arg(at, systemError(errno)));
        // Prepending puts parents first, the order mkdir() needs. For /a/b/c with only /a there,
        // the list becomes /a/b, /a/b/c.
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        // The root is its own parent, so without this check the loop would not end.
        if (parent == at)
            return fail(error, QStringLiteral("cannot reach %1").arg(at));
        at = parent;
    }
    // info now describes the nearest entry that exists, which is the wanted path itself when
    // nothing is missing.
    if (!S_ISDIR(info.st_mode))
        return fail(error, QStringLiteral("%1 is not a folder").arg(at));
    if (missing.isEmpty()) {
        narrowFolder(QFile::encodeName(absolute), info.st_mode);
        return true;
    }

    for (const QString& folder : std::as_const(missing)) {
        const QByteArray encoded = QFile::encodeName(folder);
        // EEXIST is let through because another process may have made the folder since the climb;
        // the stat below checks that it is one.
        if (::mkdir(encoded.constData(), kFolderMode) != 0 && errno != EEXIST)
            return fail(error, QStringLiteral("cannot make the folder %1: %2").arg(folder, systemError(errno)));
        // Made now, or by someone else in between: a folder either way, and ours to narrow
        // (the umask may have taken more than it should, or less).
        if (::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return fail(error, QStringLiteral("%1 is not a folder").arg(folder));
        narrowFolder(encoded, info.st_mode);
    }
    return true;
}

bool save(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo target(path);
    // A path ending in a slash has no file name and is refused before any folder is made.
    if (path.isEmpty() || target.fileName().isEmpty())
        return fail(error, QStringLiteral("no file name given"));
    const QString folder = target.absolutePath();
    if (!makeFolder(folder, error))
        return false;

    // A hidden name beside the file: nobody reading the folder's files takes it for one.
    QByteArray scratch =
        QFile::encodeName(QDir(folder).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    // Made 0600 by mkostemp, before anything is in it.
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    // On success mkostemp() has put the real name into scratch, which the unlink and the rename
    // rely on.
    if (fd < 0)
        return fail(error, QStringLiteral("cannot make a file in %1: %2").arg(folder, systemError(errno)));
    const auto giveUp = [&](const QString& step, bool open) {
        // Kept first, since close() and unlink() may overwrite errno before the message is made.
        const int code = errno;
        if (open)
            ::close(fd);
        ::unlink(scratch.constData());
        return fail(error, QStringLiteral("cannot %1 %2: %3").arg(step, target.absoluteFilePath(), systemError(code)));
    };
    // The umask may have left it narrower than 0600 (then the owner could not read it back).
    if (::fchmod(fd, kFileMode) != 0)
        qCWarning(lcPrivateFiles).noquote()
            << QStringLiteral("cannot set the mode of %1: %2").arg(target.absoluteFilePath(), systemError(errno));
    if (!writeAll(fd, bytes))
        return giveUp(QStringLiteral("write"), true);
    // The bytes must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (::fsync(fd) != 0)
        return giveUp(QStringLiteral("sync"), true);
    // After a failed close the descriptor must not be closed again, so giveUp() is told that it is
    // not open.
    if (::close(fd) != 0)
        return giveUp(QStringLiteral("write"), false);
    // Both names are in one folder, so the rename replaces the target in a single step.
    if (::rename(scratch.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return giveUp(QStringLiteral("replace"), false);
    // The new file is already in place, so a folder that cannot be synced does not change the
    // result.
    syncFolder(folder);
    return true;
}

bool narrow(const QString& path, QString* error)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) != 0)
        return errno == ENOENT ? true : fail(error, QStringLiteral("cannot reach %1: %2").arg(path, systemError(errno)));
    if ((info.st_mode & 07777) == kFileMode)
        return true;
    if (::chmod(encoded.constData(), kFileMode) != 0)
        return fail(error, QStringLiteral("cannot make %1 private: %2").arg(path, systemError(errno)));
    return true;
}

bool narrow(QFileDevice& file)
{
    // handle() gives -1 for a file that is not open, and the answer is then false.
    const int fd = file.handle();
    return fd >= 0 && ::fchmod(fd, kFileMode) == 0;
}

void syncFolder(const QString& folder)
{
    // A folder is opened for reading just to have a descriptor for fsync(); if that fails, nothing
    // is reported.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace privatefiles
