#include "sale/GivenUpSales.h"

#include "sale/PendingSalesJournal.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace {

const QString givenUpExtension = QStringLiteral(".json");
// A note is a few lines: anything larger is not one.
constexpr qint64 kMaxGivenUpNoteBytes = 64 * 1024;

QString pathOfNote(const QString& id)
{
    return QDir(givenupsales::directory()).filePath(id + givenUpExtension);
}

bool isNoteId(const QString& id)
{
    return !QUuid(id).isNull() && QUuid(id).toString(QUuid::WithoutBraces) == id;
}

std::optional<givenupsales::Sale> readNote(const QString& id)
{
    if (!isNoteId(id))
        return std::nullopt;
    QFile file(pathOfNote(id));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxGivenUpNoteBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    givenupsales::Sale sale;
    sale.id = id;
    sale.paidAt = QDateTime::fromString(object.value(QLatin1String("paidAt")).toString(), Qt::ISODate);
    if (!sale.paidAt.isValid())
        return std::nullopt;
    const QJsonValue number = object.value(QLatin1String("transactionNumber"));
    if (number.isDouble() && std::isfinite(number.toDouble()) && std::fabs(number.toDouble()) < 1e15)
        sale.transactionNumber = qint64(number.toDouble());
    sale.refund = object.value(QLatin1String("refund")).toBool();
    sale.receipt = object.value(QLatin1String("receipt")).toString();
    for (const QJsonValue& line : object.value(QLatin1String("payments")).toArray()) {
        if (line.isString())
            sale.payments << line.toString();
    }
    return sale;
}

QList<givenupsales::Sale> allNotes()
{
    QList<givenupsales::Sale> found;
    const QStringList names = QDir(givenupsales::directory()).entryList({QStringLiteral("*") + givenUpExtension}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (auto sale = readNote(name.chopped(givenUpExtension.size())))
            found.append(*sale);
    }
    std::stable_sort(found.begin(), found.end(), [](const givenupsales::Sale& a, const givenupsales::Sale& b) { return a.paidAt < b.paidAt; });
    return found;
}

}

namespace givenupsales {

QString directory()
{
    return QDir(PendingSalesJournal::directory()).filePath(QStringLiteral("given-up"));
}

bool note(const Sale& sale)
{
    if (!isNoteId(sale.id) || !sale.paidAt.isValid() || !privatefiles::makeFolder(directory()))
        return false;
    QJsonObject object{{QStringLiteral("paidAt"), sale.paidAt.toString(Qt::ISODate)},
                       {QStringLiteral("refund"), sale.refund},
                       {QStringLiteral("receipt"), sale.receipt},
                       {QStringLiteral("payments"), QJsonArray::fromStringList(sale.payments)}};
    if (sale.transactionNumber)
        object.insert(QStringLiteral("transactionNumber"), *sale.transactionNumber);
    return privatefiles::save(pathOfNote(sale.id), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QList<Sale> of(const QDate& day)
{
    QList<Sale> sales;
    for (const Sale& sale : allNotes()) {
        if (sale.paidAt.toLocalTime().date() == day)
            sales.append(sale);
    }
    return sales;
}

void forgetBefore(const QDate& day)
{
    bool removed = false;
    for (const Sale& sale : allNotes()) {
        if (sale.paidAt.toLocalTime().date() < day)
            removed = QFile::remove(pathOfNote(sale.id)) || removed;
    }
    if (removed)
        privatefiles::syncFolder(directory());
}

}
