#include "sale/PendingSalesJournal.h"

#include "platform/Clock.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>
#include <QDebug>
#include <algorithm>

namespace {

const QString extension = QStringLiteral(".json");
const QString setAsideExtension = QStringLiteral(".unreadable");
// No sale's entry comes near this; a longer file is not one of ours.
constexpr qint64 kMaxJournalEntryBytes = 16 * 1024 * 1024;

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
    return QDir(PendingSalesJournal::directory()).filePath(id + extension);
}

// Makes what was written into the folder (a new name, a rename) survive a power cut.
void syncFolder()
{
    privatefiles::syncFolder(PendingSalesJournal::directory());
}

std::optional<QJsonObject> objectOrNothing(const QJsonObject& object, const QString& key, bool& broken)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QJsonObject();
    if (!value.isObject()) {
        broken = true;
        return std::nullopt;
    }
    return value.toObject();
}

// A whole number written as a number or as decimal text, 0 otherwise.
qint64 wholeNumber(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toInteger();
    if (value.isString())
        return value.toString().toLongLong();
    return 0;
}

std::optional<PendingSalesJournal::Entry> readEntry(const QString& id)
{
    if (!isJournalId(id))
        return std::nullopt;
    QFile file(pathOf(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read for what it holds: reading up to the limit would set aside that much memory for
    // every entry.
    if (file.size() > kMaxJournalEntryBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    PendingSalesJournal::Entry entry;
    entry.id = id;
    entry.kind = object.value(QStringLiteral("kind")).toString();
    const QJsonValue paidAt = object.value(QStringLiteral("paidAt"));
    if (paidAt.isString()) {
        entry.paidAt = QDateTime::fromString(paidAt.toString(), Qt::ISODate);
    } else {
        // An entry of an older version kept the day alone.
        const QDate day = QDate::fromString(object.value(QStringLiteral("paidDay")).toString(), Qt::ISODate);
        if (day.isValid())
            entry.paidAt = QDateTime(day, QTime(0, 0));
    }
    bool broken = false;
    const QJsonValue sendDays = object.value(QStringLiteral("sendDays"));
    if (!sendDays.isUndefined()) {
        if (!sendDays.isArray())
            return std::nullopt;
        for (const QJsonValue& day : sendDays.toArray()) {
            const QDate date = QDate::fromString(day.toString(), Qt::ISODate);
            if (!date.isValid())
                return std::nullopt;
            entry.sendDays.append(date);
        }
    }
    const QJsonValue recorded = object.value(QStringLiteral("receiptNumbersRecorded"));
    // Anything but a clear "false" may mean that the receipt came out.
    entry.receiptNumbersRecorded = recorded.isBool() ? recorded.toBool() : !recorded.isUndefined();
    entry.record = objectOrNothing(object, QStringLiteral("record"), broken).value_or(QJsonObject());
    entry.cart = objectOrNothing(object, QStringLiteral("cart"), broken).value_or(QJsonObject());
    entry.sale = objectOrNothing(object, QStringLiteral("sale"), broken).value_or(QJsonObject());
    const QJsonValue paying = object.value(QStringLiteral("paying"));
    entry.paying = paying.isBool() ? paying.toBool() : !paying.isUndefined();
    const QJsonValue charges = object.value(QStringLiteral("charges"));
    if (!charges.isUndefined() && !charges.isArray())
        return std::nullopt;
    entry.charges = charges.toArray();
    if (broken || entry.kind.isEmpty() || !entry.paidAt.isValid() || (entry.record.isEmpty() && entry.sale.isEmpty()))
        return std::nullopt;
    // An entry of an older version does not say on which days its save went out: it is looked
    // for on the day it was paid and today, as that version looked for it.
    if (sendDays.isUndefined() && !entry.paying)
        entry.sendDays = {entry.paidDay(), Clock::now().toLocalTime().date()};
    if (wholeNumber(entry.record.value(QStringLiteral("ReceiptFiscalNumber"))) > 0)
        entry.receiptNumbersRecorded = true;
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

bool PendingSalesJournal::isWritable()
{
    if (!privatefiles::makeFolder(directory()))
        return false;
    QTemporaryFile probe(QDir(directory()).filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open() && probe.write("-", 1) == 1 && probe.flush();
}

bool PendingSalesJournal::write(const Entry& entry)
{
    if (!isJournalId(entry.id) || !entry.paidAt.isValid())
        return false;
    QJsonArray sendDays;
    for (const QDate& day : entry.sendDays)
        sendDays.append(day.toString(Qt::ISODate));
    QJsonObject object{{QStringLiteral("kind"), entry.kind},
                       {QStringLiteral("paidAt"), entry.paidAt.toString(Qt::ISODate)},
                       {QStringLiteral("paidDay"), entry.paidDay().toString(Qt::ISODate)},
                       {QStringLiteral("sendDays"), sendDays},
                       {QStringLiteral("receiptNumbersRecorded"), entry.receiptNumbersRecorded}};
    if (!entry.record.isEmpty())
        object.insert(QStringLiteral("record"), entry.record);
    if (!entry.cart.isEmpty())
        object.insert(QStringLiteral("cart"), entry.cart);
    if (!entry.sale.isEmpty())
        object.insert(QStringLiteral("sale"), entry.sale);
    if (entry.paying)
        object.insert(QStringLiteral("paying"), true);
    if (!entry.charges.isEmpty())
        object.insert(QStringLiteral("charges"), entry.charges);
    // It holds the customer and the card payments: the owner's alone, replaced whole and synced.
    QString error;
    if (!privatefiles::save(pathOf(entry.id), QJsonDocument(object).toJson(QJsonDocument::Compact), &error)) {
        qWarning().noquote() << "A pending sale could not be kept:" << error;
        return false;
    }
    return true;
}

void PendingSalesJournal::remove(const QString& id)
{
    if (isJournalId(id) && QFile::remove(pathOf(id)))
        syncFolder();
}

QList<PendingSalesJournal::Entry> PendingSalesJournal::entries(QStringList* unreadable)
{
    QList<Entry> found;
    const QStringList names = QDir(directory()).entryList({QStringLiteral("*") + extension}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (auto entry = readEntry(name.chopped(extension.size())))
            found.append(*entry);
        else if (unreadable)
            unreadable->append(name);
    }
    std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.paidAt < b.paidAt; });
    return found;
}

std::optional<PendingSalesJournal::Entry> PendingSalesJournal::entry(const QString& id)
{
    return readEntry(id);
}

std::optional<QString> PendingSalesJournal::setAside(const QString& fileName)
{
    if (!fileName.endsWith(extension) || !isJournalId(fileName.chopped(extension.size())))
        return std::nullopt;
    const QDir folder(directory());
    QString target = fileName.chopped(extension.size()) + setAsideExtension;
    for (int n = 2; folder.exists(target); ++n)
        target = fileName.chopped(extension.size()) + QStringLiteral("-%1").arg(n) + setAsideExtension;
    if (!QFile::rename(folder.filePath(fileName), folder.filePath(target)))
        return std::nullopt;
    syncFolder();
    return target;
}
