// The back office's data folder: everything the store was told, kept across a restart. Each
// request that changes anything leaves one record in the folder's journal (StoreJournal), written
// whole before its answer goes out, so that a store killed at any moment comes back with every
// change it answered and none it did not. A change the folder cannot take (a full disk) is put
// back and its request refused with a server error: the store never answers what it did not
// keep. At the start the records are read back and put on the store as it was made, then
// written as one file.
//
// What a folder of an older store holds is read too: its sales as files ("sales/<id>.json") and
// its progressive numbers ("state.json"). Each sale filed is also written out as such a file, for
// people to read.
#include "sim/BackOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <type_traits>

namespace sim {
namespace {

template<typename Value>
QJsonObject keptObject(const QHash<QString, Value>& values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A sale an older store left as a file; none when it does not read as one.
std::optional<QJsonObject> olderSale(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject() || !document.object().contains(QLatin1String("TransactionId")))
        return std::nullopt;
    return document.object();
}

// A sale's file is named by the id this store gave it, never by anything a client sent.
QString saleFileName(const QJsonObject& sale)
{
    const QUuid id = QUuid::fromString(sale.value(QLatin1String("TransactionId")).toString());
    return id.isNull() ? QString() : QStringLiteral("sales/%1.json").arg(id.toString(QUuid::WithoutBraces));
}

}

QHash<QString, QJsonValue> BackOffice::keptParts() const
{
    QJsonObject closed;
    for (auto it = closedSales_.cbegin(); it != closedSales_.cend(); ++it)
        closed.insert(QString::number(it.key()), qint64(it.value()));
    return {
        {QStringLiteral("progressives"), keptObject(progressives_)},
        {QStringLiteral("transactionNumbers"), transactionNumbers_},
        {QStringLiteral("satispayCounter"), satispayCounter_},
        {QStringLiteral("satispayAccepted"), satispayAccepted_},
        {QStringLiteral("terminalStan"), terminalStan_},
        {QStringLiteral("terminalCharges"), terminalCharges_},
        {QStringLiteral("enrolledCards"), enrolledCards_},
        {QStringLiteral("invoices"), keptObject(invoices_)},
        {QStringLiteral("emails"), emails_},
        {QStringLiteral("eiSender"), eiSender_},
        {QStringLiteral("savedProducts"), savedProducts_},
        {QStringLiteral("workOrderMessages"), workOrderMessages_},
        {QStringLiteral("generatedBarcodes"), generatedBarcodes_},
        {QStringLiteral("clinicalStatuses"), clinicalStatuses_},
        {QStringLiteral("clinicalSeeded"), clinicalSeeded_},
        {QStringLiteral("savedClinicalStatuses"), savedClinicalStatuses_},
        {QStringLiteral("prescribers"), prescribers_},
        {QStringLiteral("addedUsers"), addedUsers_},
        {QStringLiteral("storeDayCloses"), storeDayCloses_},
        {QStringLiteral("closedSales"), closed},
        {QStringLiteral("containers"), containers_},
        {QStringLiteral("savedContainers"), savedContainers_},
        {QStringLiteral("entrances"), entrances_},
        {QStringLiteral("postedEntranceRows"), postedEntranceRows_},
        {QStringLiteral("clusterLinks"), clusterLinks_},
        {QStringLiteral("dataReports"), dataReports_},
        {QStringLiteral("signedRequests"), signedRequests_},
        {QStringLiteral("consentRequests"), consentRequests_},
        {QStringLiteral("consentRequestsSeeded"), consentRequestsSeeded_},
        {QStringLiteral("prospects"), prospects_},
        {QStringLiteral("welcomeVouchers"), welcomeVouchers_},
        {QStringLiteral("enrolments"), enrolments_},
        {QStringLiteral("registrations"), registrations_},
        {QStringLiteral("appointments"), appointments_},
        {QStringLiteral("appointmentsSeeded"), appointmentsSeeded_},
        {QStringLiteral("attachments"), attachments_},
    };
}

void BackOffice::restoreParts(const QJsonObject& parts)
{
    const auto list = [&parts](const char* name, QJsonArray& member) {
        if (parts.value(QLatin1String(name)).isArray())
            member = parts.value(QLatin1String(name)).toArray();
    };
    const auto object = [&parts](const char* name, QJsonObject& member) {
        if (parts.value(QLatin1String(name)).isObject())
            member = parts.value(QLatin1String(name)).toObject();
    };
    const auto number = [&parts](const char* name, auto& member) {
        if (parts.value(QLatin1String(name)).isDouble())
            member = std::remove_reference_t<decltype(member)>(parts.value(QLatin1String(name)).toInteger());
    };
    const auto flag = [&parts](const char* name, bool& member) {
        if (parts.value(QLatin1String(name)).isBool())
            member = parts.value(QLatin1String(name)).toBool();
    };
    if (parts.value(QLatin1String("progressives")).isObject()) {
        const QJsonObject tables = parts.value(QLatin1String("progressives")).toObject();
        progressives_.clear();
        for (auto it = tables.begin(); it != tables.end(); ++it)
            progressives_.insert(it.key(), it.value().toInteger());
    }
    object("transactionNumbers", transactionNumbers_);
    number("satispayCounter", satispayCounter_);
    list("satispayAccepted", satispayAccepted_);
    number("terminalStan", terminalStan_);
    list("terminalCharges", terminalCharges_);
    number("enrolledCards", enrolledCards_);
    if (parts.value(QLatin1String("invoices")).isObject()) {
        const QJsonObject invoices = parts.value(QLatin1String("invoices")).toObject();
        invoices_.clear();
        for (auto it = invoices.begin(); it != invoices.end(); ++it)
            invoices_.insert(it.key(), it.value().toObject());
    }
    list("emails", emails_);
    object("eiSender", eiSender_);
    list("savedProducts", savedProducts_);
    list("workOrderMessages", workOrderMessages_);
    number("generatedBarcodes", generatedBarcodes_);
    list("clinicalStatuses", clinicalStatuses_);
    flag("clinicalSeeded", clinicalSeeded_);
    list("savedClinicalStatuses", savedClinicalStatuses_);
    list("prescribers", prescribers_);
    list("addedUsers", addedUsers_);
    list("storeDayCloses", storeDayCloses_);
    if (parts.value(QLatin1String("closedSales")).isObject()) {
        const QJsonObject closed = parts.value(QLatin1String("closedSales")).toObject();
        closedSales_.clear();
        for (auto it = closed.begin(); it != closed.end(); ++it)
            closedSales_.insert(it.key().toLongLong(), qsizetype(it.value().toInteger()));
    }
    list("containers", containers_);
    list("savedContainers", savedContainers_);
    list("entrances", entrances_);
    list("postedEntranceRows", postedEntranceRows_);
    object("clusterLinks", clusterLinks_);
    list("dataReports", dataReports_);
    list("signedRequests", signedRequests_);
    list("consentRequests", consentRequests_);
    flag("consentRequestsSeeded", consentRequestsSeeded_);
    list("prospects", prospects_);
    list("welcomeVouchers", welcomeVouchers_);
    list("enrolments", enrolments_);
    list("registrations", registrations_);
    list("appointments", appointments_);
    flag("appointmentsSeeded", appointmentsSeeded_);
    list("attachments", attachments_);
}

bool BackOffice::useDataFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("sales")) || !journal_.open(dir.absolutePath()))
        return false;
    folder_ = dir.absolutePath();

    // An older store's numbers, under what the journal kept since.
    QJsonObject everything;
    QFile state(dir.filePath(QStringLiteral("state.json")));
    if (state.open(QIODevice::ReadOnly)) {
        const QJsonObject saved = QJsonDocument::fromJson(state.readAll()).object();
        if (saved.value(QLatin1String("progressives")).isObject())
            everything.insert(QStringLiteral("parts"),
                              QJsonObject{{QStringLiteral("progressives"), saved.value(QLatin1String("progressives"))}});
    }
    StoreJournal::fold(everything, journal_.kept());

    // An older store's sales, filed before any the journal holds.
    QSet<QString> journalled;
    for (const QJsonValue& sale : everything.value(QLatin1String("sales")).toArray())
        journalled.insert(sale.toObject().value(QLatin1String("TransactionId")).toString().toUpper());
    QList<QJsonObject> older;
    QDir salesDir(dir.filePath(QStringLiteral("sales")));
    for (const QString& name : salesDir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const auto sale = olderSale(salesDir.filePath(name));
        if (sale && !journalled.contains(sale->value(QLatin1String("TransactionId")).toString().toUpper()))
            older.append(*sale);
    }
    std::stable_sort(older.begin(), older.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String("SavedAt")).toString() < b.value(QLatin1String("SavedAt")).toString();
    });
    if (!older.isEmpty()) {
        QJsonArray sales;
        for (const QJsonObject& sale : std::as_const(older))
            sales.append(sale);
        for (const QJsonValue& sale : everything.value(QLatin1String("sales")).toArray())
            sales.append(sale);
        everything.insert(QStringLiteral("sales"), sales);
    }

    restoreParts(everything.value(QLatin1String("parts")).toObject());
    sales_ = everything.value(QLatin1String("sales")).toArray();
    data_.applyChanges(everything.value(QLatin1String("store")).toObject());
    data_.trackChanges();
    keptParts_ = keptParts();
    keptSales_ = sales_.size();
    // One file for all of it from now on, when there was more than it.
    if ((journal_.recordsRead() > 0 || everything != journal_.kept()) && !journal_.compact(everything))
        qWarning("brevan-store: what the store keeps could not be written to %s", qPrintable(folder_));
    // A sale's copy that a kill left unwritten.
    for (const QJsonValue& sale : std::as_const(sales_)) {
        const QString name = saleFileName(sale.toObject());
        if (!name.isEmpty() && !QFileInfo::exists(dir.filePath(name)))
            writeSaleCopy(sale.toObject());
    }
    return true;
}

bool BackOffice::keep()
{
    if (folder_.isEmpty())
        return true;
    const QHash<QString, QJsonValue> parts = keptParts();
    QJsonObject changedParts;
    QJsonObject addedParts;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // A list or object not changed since it was kept shares its data with the kept copy
        // and compares at once.
        const QJsonValue before = keptParts_.value(it.key());
        if (before == it.value())
            continue;
        // A list that only grew (the mails sent, the charges made) is kept by what it grew by.
        if (const QJsonArray was = before.toArray(), now = it.value().toArray();
            before.isArray() && it.value().isArray() && now.size() > was.size()) {
            bool grew = true;
            for (qsizetype i = 0; grew && i < was.size(); ++i)
                grew = was.at(i) == now.at(i);
            if (grew) {
                QJsonArray tail;
                for (qsizetype i = was.size(); i < now.size(); ++i)
                    tail.append(now.at(i));
                addedParts.insert(it.key(), tail);
                continue;
            }
        }
        changedParts.insert(it.key(), it.value());
    }
    QJsonArray sales;
    for (qsizetype i = keptSales_; i < sales_.size(); ++i)
        sales.append(sales_.at(i));
    const QJsonObject store = data_.takeChanges();
    if (changedParts.isEmpty() && addedParts.isEmpty() && sales.isEmpty() && store.isEmpty())
        return true;

    QJsonObject record;
    if (!changedParts.isEmpty())
        record.insert(QStringLiteral("parts"), changedParts);
    if (!addedParts.isEmpty())
        record.insert(QStringLiteral("added"), addedParts);
    if (!sales.isEmpty())
        record.insert(QStringLiteral("sales"), sales);
    if (!store.isEmpty())
        record.insert(QStringLiteral("store"), store);
    // Nothing is counted as kept until its record is in the folder: a change the disk did not
    // take is put back by the caller, and the next record starts from what was kept before it.
    if (!journal_.append(record)) {
        qWarning("brevan-store: a change could not be written to %s; it is refused and not kept",
                 qPrintable(journal_.folder()));
        return false;
    }
    keptParts_ = parts;
    keptSales_ = sales_.size();
    for (const QJsonValue& sale : std::as_const(sales))
        writeSaleCopy(sale.toObject());
    return true;
}

BackOffice::Held BackOffice::held() const
{
    return Held{data_, keptParts(), sales_};
}

void BackOffice::putBack(const Held& before)
{
    data_ = before.data;
    QJsonObject parts;
    for (auto it = before.parts.cbegin(); it != before.parts.cend(); ++it)
        parts.insert(it.key(), it.value());
    restoreParts(parts);
    sales_ = before.sales;
}

void BackOffice::writeSaleCopy(const QJsonObject& sale) const
{
    const QString name = saleFileName(sale);
    if (name.isEmpty() || !writeWhole(QDir(folder_).filePath(name), QJsonDocument(sale).toJson()))
        qWarning("brevan-store: the sale %s could not be written", qPrintable(sale.value(QLatin1String("TransactionId")).toString()));
}

}
