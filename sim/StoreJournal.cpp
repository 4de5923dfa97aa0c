/*
 * Keeps a store's changes on disk as numbered record files folded on top of one compacted file.
 * Opening reads the compacted file, drops the records it already holds and folds the later ones in
 * number order; appending writes the next number, and compacting replaces the records with a
 * single file. The last number is shared by all three, so a journal has to be opened before it is
 * written to. All writing goes through one routine that syncs a scratch file and renames it into
 * place.
 */
#include "sim/StoreJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace sim {
namespace {

const QString keptName = QStringLiteral("kept.json");
const QString journalName = QStringLiteral("journal");

// A write may take fewer bytes than it was given, so the loop goes on from where the last one
// stopped.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            // A signal came before anything was written: the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

// Makes a rename or a removal in the folder last through a power cut. It is done as far as
// possible: a failure is not reported, since the file is already in place by then.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The keyed lists of the store's data: the key of their records, and whether it is compared
// without case (the service's identifiers are).
struct KeyedList
{
    const char* name;
    const char* key;
    bool anyCase;
};
// A list named here is merged record by record in fold(); under any other name the whole value is
// replaced.
constexpr KeyedList keyedLists[] = {
    {"customers", "ContactId", true},
    {"vouchers", "VoucherCode", false},
    {"products", "ProductId", true},
};

// A record without the key, or with one that is not a string, gets the empty key.
QString keyOf(const QJsonObject& record, const KeyedList& list)
{
    const QString key = record.value(QLatin1String(list.key)).toString();
    return list.anyCase ? key.toUpper() : key;
}

// The record a file holds; none when it is missing or does not read as one.
std::optional<QJsonObject> readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // The scratch file lies in the target's own folder because a rename cannot cross file systems.
    // The leading dot is what open() looks for when it clears leftovers, and mkostemp() writes the
    // final name into this buffer.
    QByteArray scratch = QFile::encodeName(QDir(folder).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The bytes are synced before the rename; otherwise a power cut could leave the new name on a
    // file whose content never reached the disk.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The close comes first in the condition so that the descriptor is released even when the
    // writing failed.
    if (::close(fd) != 0 || !written
        || ::rename(scratch.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        ::unlink(scratch.constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

// Number 42 gives journal/00000042.json. Longer numbers simply take more digits.
QString StoreJournal::recordPath(qint64 number) const
{
    return QDir(folder_).filePath(journalName + QStringLiteral("/%1.json").arg(number, 8, 10, QLatin1Char('0')));
}

bool StoreJournal::open(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(journalName))
        return false;
    folder_ = dir.absolutePath();
    kept_ = {};
    last_ = 0;
    recordsRead_ = 0;
    // What a write cut short left behind: never renamed, never read.
    QDir journal(dir.filePath(journalName));
    for (const QString& name : journal.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        journal.remove(name);
    for (const QString& name : dir.entryList({QLatin1Char('.') + keptName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        dir.remove(name);

    // A file the store wrote that does not read is not passed over: what comes after it was
    // kept on top of it, and a later compaction would lose it for good.
    const QString keptPath = dir.filePath(keptName);
    if (QFileInfo::exists(keptPath)) {
        const auto kept = readObject(keptPath);
        if (!kept) {
            qWarning("brevan-store: %s does not read", qPrintable(keptPath));
            return false;
        }
        kept_ = kept->value(QLatin1String("kept")).toObject();
        last_ = kept->value(QLatin1String("through")).toInteger();
    }
    // Sorted by number and not by name: as text, 100000000.json would come before 99999999.json
    // and be folded too early.
    std::map<qint64, QString> records;
    for (const QString& name : journal.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        bool ok = false;
        const qint64 number = name.chopped(5).toLongLong(&ok);
        if (ok && number > 0)
            records.emplace(number, journal.filePath(name));
    }
    // A copy, because last_ moves on with each record read below.
    const qint64 through = last_;
    for (const auto& [number, path] : records) {
        // Those kept.json holds already: a compaction cut short before it removed them.
        if (number <= through) {
            QFile::remove(path);
            continue;
        }
        const auto record = readObject(path);
        if (!record) {
            qWarning("brevan-store: %s does not read", qPrintable(path));
            return false;
        }
        fold(kept_, *record);
        last_ = number;
        ++recordsRead_;
    }
    return true;
}

// Leaves kept() as it was: a record appended here shows there after the next open(), or once
// compact() is given it.
bool StoreJournal::append(const QJsonObject& record)
{
    if (folder_.isEmpty())
        return false;
    if (!writeWhole(recordPath(last_ + 1), QJsonDocument(record).toJson(QJsonDocument::Compact)))
        return false;
    // Counted once the file is in place, so a failed write leaves its number free for the next
    // attempt.
    ++last_;
    return true;
}

// `everything` has to include all records up to last_, since their files are removed. After record
// 12 the file says "through" 12, and the next append writes 13.
bool StoreJournal::compact(const QJsonObject& everything)
{
    if (folder_.isEmpty())
        return false;
    const QJsonObject kept{{QStringLiteral("through"), last_}, {QStringLiteral("kept"), everything}};
    // Written before any record is removed: a stop in between leaves records that open()
    // recognises by "through" and drops, while the other order would lose them.
    if (!writeWhole(QDir(folder_).filePath(keptName), QJsonDocument(kept).toJson(QJsonDocument::Compact)))
        return false;
    QDir journal(QDir(folder_).filePath(journalName));
    for (const QString& name : journal.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        bool ok = false;
        const qint64 number = name.chopped(5).toLongLong(&ok);
        if (ok && number <= last_)
            journal.remove(name);
    }
    syncFolder(journal.absolutePath());
    kept_ = everything;
    recordsRead_ = 0;
    return true;
}

// The objects are copies, so each group is changed and then put back into `into`; an empty group
// is not written.
void StoreJournal::fold(QJsonObject& into, const QJsonObject& record)
{
    QJsonObject parts = into.value(QLatin1String("parts")).toObject();
    const QJsonObject newParts = record.value(QLatin1String("parts")).toObject();
    for (auto it = newParts.begin(); it != newParts.end(); ++it)
        parts.insert(it.key(), it.value());
    // Comes after the replaced parts, so a record with both for one name replaces first and then
    // appends: a part [1, 2] with [3] added becomes [1, 2, 3].
    const QJsonObject added = record.value(QLatin1String("added")).toObject();
    for (auto it = added.begin(); it != added.end(); ++it) {
        QJsonArray list = parts.value(it.key()).toArray();
        for (const QJsonValue& value : it.value().toArray())
            list.append(value);
        parts.insert(it.key(), list);
    }
    if (!parts.isEmpty())
        into.insert(QStringLiteral("parts"), parts);

    QJsonArray sales = into.value(QLatin1String("sales")).toArray();
    for (const QJsonValue& sale : record.value(QLatin1String("sales")).toArray())
        sales.append(sale);
    if (!sales.isEmpty())
        into.insert(QStringLiteral("sales"), sales);

    QJsonObject store = into.value(QLatin1String("store")).toObject();
    const QJsonObject changes = record.value(QLatin1String("store")).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const auto keyed = std::find_if(std::begin(keyedLists), std::end(keyedLists),
                                        [&it](const KeyedList& list) { return it.key() == QLatin1String(list.name); });
        if (keyed == std::end(keyedLists)) {
            store.insert(it.key(), it.value());
            continue;
        }
        QJsonArray list = store.value(it.key()).toArray();
        // Maps a key to its position, so a changed record keeps its place in the list.
        QHash<QString, qsizetype> at;
        for (qsizetype i = 0; i < list.size(); ++i)
            at.insert(keyOf(list.at(i).toObject(), *keyed), i);
        for (const QJsonValue& value : it.value().toArray()) {
            const QString key = keyOf(value.toObject(), *keyed);
            if (const auto found = at.constFind(key); found != at.constEnd()) {
                list.replace(*found, value);
            } else {
                // New records are indexed as well, so that a key met twice in one record ends as a
                // single entry with the later value.
                at.insert(key, list.size());
                list.append(value);
            }
        }
        store.insert(it.key(), list);
    }
    if (!store.isEmpty())
        into.insert(QStringLiteral("store"), store);
}

}
