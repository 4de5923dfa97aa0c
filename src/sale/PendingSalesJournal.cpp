#include "sale/PendingSalesJournal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>

namespace {

QString& directoryOverride()
{
    static QString path;
    return path;
}

// Ids are made here, but a name read back from the folder is checked all the same: it becomes
// part of a path.
bool isJournalId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(id).hasMatch();
}

QString pathOf(const QString& id)
{
    return QDir(PendingSalesJournal::directory()).filePath(id + QStringLiteral(".json"));
}

std::optional<PendingSalesJournal::Entry> readEntry(const QString& id)
{
    if (!isJournalId(id))
        return std::nullopt;
    QFile file(pathOf(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(16 * 1024 * 1024), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    PendingSalesJournal::Entry entry;
    entry.id = id;
    entry.kind = object.value(QStringLiteral("kind")).toString();
    entry.paidDay = QDate::fromString(object.value(QStringLiteral("paidDay")).toString(), Qt::ISODate);
    entry.receiptNumbersRecorded = object.value(QStringLiteral("receiptNumbersRecorded")).toBool();
    entry.record = object.value(QStringLiteral("record")).toObject();
    entry.cart = object.value(QStringLiteral("cart")).toObject();
    if (entry.kind.isEmpty() || !entry.paidDay.isValid() || entry.record.isEmpty())
        return std::nullopt;
    return entry;
}

}

QString PendingSalesJournal::directory()
{
    if (!directoryOverride().isEmpty())
        return directoryOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("pending-sales"));
}

void PendingSalesJournal::setDirectory(const QString& path)
{
    directoryOverride() = path;
}

QString PendingSalesJournal::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool PendingSalesJournal::write(const Entry& entry)
{
    if (!isJournalId(entry.id) || !QDir().mkpath(directory()))
        return false;
    QJsonObject object{{QStringLiteral("kind"), entry.kind},
                       {QStringLiteral("paidDay"), entry.paidDay.toString(Qt::ISODate)},
                       {QStringLiteral("receiptNumbersRecorded"), entry.receiptNumbersRecorded},
                       {QStringLiteral("record"), entry.record}};
    if (!entry.cart.isEmpty())
        object.insert(QStringLiteral("cart"), entry.cart);
    QSaveFile file(pathOf(entry.id));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void PendingSalesJournal::remove(const QString& id)
{
    if (isJournalId(id))
        QFile::remove(pathOf(id));
}

QList<PendingSalesJournal::Entry> PendingSalesJournal::entries()
{
    QList<Entry> found;
    const QStringList names = QDir(directory()).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString& name : names) {
        if (auto entry = readEntry(name.chopped(5)))
            found.append(*entry);
    }
    std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.paidDay < b.paidDay; });
    return found;
}

std::optional<PendingSalesJournal::Entry> PendingSalesJournal::entry(const QString& id)
{
    return readEntry(id);
}
