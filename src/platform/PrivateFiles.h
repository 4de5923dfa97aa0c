#pragma once
#include <QByteArray>
#include <QString>

class QFileDevice;

// What the till keeps on the device (the settings with their passwords, the pending-sales
// journal with customers and card payments, notes of days and documents) is for the account
// that runs it alone. Every writer of the profile goes through here: the folders it makes are
// 0700 and the files 0600, whatever the umask, set as each is made and before its first byte.
namespace privatefiles {

// Makes `path` and whichever of its parents are missing, each 0700. An existing `path` is
// narrowed to 0700 (an earlier version may have left it open); parents that existed are left
// as they are. False, and *error says why, when the folder is not there afterwards. A folder
// that cannot be narrowed (not ours, a file system without modes) is logged and still used:
// the data is better kept than lost.
bool makeFolder(const QString& path, QString* error = nullptr);

// Puts `bytes` in the file at `path` as one step: a new 0600 file beside it, written and
// synced, renamed over `path`, the folder synced. A crash leaves the earlier file or the new
// one, whole; on failure the earlier file is untouched. The folder is made by makeFolder().
bool save(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Narrows an existing file to 0600; true when it is 0600 afterwards or there is no file.
bool narrow(const QString& path, QString* error = nullptr);

// Narrows a file that is open for writing to 0600 (a file another writer opened: call it
// before writing its first byte).
bool narrow(QFileDevice& file);

// Makes what changed in `folder` (a file made, renamed or removed) survive a power cut.
void syncFolder(const QString& folder);

} // namespace privatefiles
