#include "reports/DayCloseWrites.h"

#include "reports/ZReportPrint.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/PrivateFiles.h"
#include "platform/ViewController.h"
#include "records/DayCloseRecords.h"
#include "records/DeviceSettings.h"
#include "sale/PendingSalesJournal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

using Found = WriteRoad::Found;

// What a register's close sent keeps until it is found or saved.
struct Pending
{
    QDate madeOn;
    // The user's closes of the register on the day counted, before the close was first sent.
    std::optional<QSet<QUuid>> known;
    // The days it was sent on.
    QList<QDate> sendDays;
};

// A close sent is kept in the profile, beside the paid sales' journal, one file per register:
// after a restart the register's next close still finds it. The file's name is made from the
// register's key, never taken from it.
QString pendingPath(const QString& key)
{
    return QDir(PendingSalesJournal::directory())
        .filePath(QStringLiteral("day-closes/") + QString::fromLatin1(key.toUtf8().toHex()) + QStringLiteral(".json"));
}

std::shared_ptr<Pending> readPending(const QString& key)
{
    QFile file(pendingPath(key));
    if (!file.exists())
        return nullptr;
    // A file that does not read still says a close went out: it is looked up, and found by
    // nothing it knew (any close of the register since today).
    auto pending = std::make_shared<Pending>();
    pending->madeOn = Clock::now().date();
    pending->known = QSet<QUuid>();
    QJsonParseError error{};
    const QJsonDocument document = file.open(QIODevice::ReadOnly) && file.size() <= 1024 * 1024
        ? QJsonDocument::fromJson(file.readAll(), &error)
        : QJsonDocument();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "The day close kept for" << key << "could not be read";
        return pending;
    }
    pending->known.reset();
    const QJsonObject object = document.object();
    const QDate madeOn = QDate::fromString(object.value(QLatin1String("madeOn")).toString(), Qt::ISODate);
    if (madeOn.isValid())
        pending->madeOn = madeOn;
    const QJsonValue known = object.value(QLatin1String("known"));
    if (known.isArray()) {
        QSet<QUuid> ids;
        for (const QJsonValue& id : known.toArray())
            ids.insert(QUuid::fromString(id.toString()));
        pending->known = ids;
    }
    for (const QJsonValue& day : object.value(QLatin1String("sendDays")).toArray()) {
        const QDate date = QDate::fromString(day.toString(), Qt::ISODate);
        if (date.isValid())
            pending->sendDays.append(date);
    }
    return pending;
}

bool writePending(const QString& key, const Pending& pending, QString* error)
{
    QJsonObject object{{QStringLiteral("madeOn"), pending.madeOn.toString(Qt::ISODate)}};
    if (pending.known) {
        QJsonArray ids;
        for (const QUuid& id : *pending.known)
            ids.append(id.toString(QUuid::WithoutBraces));
        object.insert(QStringLiteral("known"), ids);
    }
    QJsonArray days;
    for (const QDate& day : pending.sendDays)
        days.append(day.toString(Qt::ISODate));
    object.insert(QStringLiteral("sendDays"), days);
    return privatefiles::save(pendingPath(key), QJsonDocument(object).toJson(QJsonDocument::Compact), error);
}

void removePending(const QString& key)
{
    QFile::remove(pendingPath(key));
}

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// The user's closes of the register from `first` to `last`; none when they could not be read.
void readCloses(const QDate& first, const QDate& last, std::function<void(std::optional<QList<std::shared_ptr<FiscalDayClosesViewer>>>)> done)
{
    StateController::shared().loadFiscalDayCloses(dayText(first), dayText(last), std::move(done));
}

// The close accepted or found: its Z report goes out, whatever became of the screen.
void closed(const QString& key, const QUuid& closeId)
{
    removePending(key);
    zreport::printOnce(closeId, nullptr);
}

WriteRoad::LookUp findSent(const QString& key, std::shared_ptr<Pending> pending)
{
    return [key, pending](const QList<QDate>& days, std::function<void(Found)> found) {
        if (!pending->known || days.isEmpty()) {
            found({.state = Found::State::Unknown, .id = {}, .message = {}});
            return;
        }
        const auto [first, last] = std::minmax_element(days.cbegin(), days.cend());
        readCloses(*first, *last, [key, pending, found = std::move(found)](auto closes) {
            if (!closes) {
                found({.state = Found::State::Unknown, .id = {}, .message = {}});
                return;
            }
            for (const auto& close : std::as_const(*closes)) {
                if (!close || pending->known->contains(close->fiscalDayCloseId)
                    || close->day.toLocalTime().date() < pending->madeOn)
                    continue;
                closed(key, close->fiscalDayCloseId);
                found({.state = Found::State::Done,
                       .id = close->fiscalDayCloseId.toString(QUuid::WithoutBraces),
                       .message = {}});
                return;
            }
            found({.state = Found::State::Absent, .id = {}, .message = {}});
        });
    };
}

WriteRoad::Write closeWrite(const QString& key, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = key;
    write.mode = WriteRoad::Mode::Create;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("DayCloseNotSaved"));
    return write;
}

}

namespace dayclosewrites {

QString key()
{
    return WriteRoad::key(QStringLiteral("StoreDayClose"),
                          DeviceSettings::storeIdText() + QLatin1Char('-') + DeviceSettings::cashRegisterText());
}

bool isPending(const QString& key)
{
    return QFile::exists(pendingPath(key));
}

void forget(const QString& key)
{
    removePending(key);
    WriteRoad::shared().forget(key);
}

WriteRoad::Write save(std::shared_ptr<StoreDayClosesRequest> request, const QDate& madeOn,
                      std::optional<QSet<QUuid>> known, ViewController* screen)
{
    const QString closeKey = key();
    // A close of the register sent before (in this run or an earlier one) keeps the account it
    // would be found by.
    std::shared_ptr<Pending> pending = readPending(closeKey);
    const bool earlier = pending != nullptr;
    if (!pending) {
        pending = std::make_shared<Pending>();
        pending->madeOn = madeOn;
        pending->known = std::move(known);
    }
    WriteRoad::Write write = closeWrite(closeKey, screen);
    // Sent before: looked up before this one sends.
    if (earlier)
        write.sentOn = pending->sendDays.isEmpty() ? QList<QDate>{pending->madeOn} : pending->sendDays;
    write.send = [closeKey, pending, request](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        auto post = [closeKey, pending, request, sent, days = attempt.sendDays] {
            // In the profile before it goes: a restart after a lost answer still looks it up. A
            // close that cannot be kept there is not sent: its answer lost, nothing would find it
            // again and it could be closed twice.
            pending->sendDays = days;
            QString error;
            if (!writePending(closeKey, *pending, &error)) {
                qWarning().noquote() << "The day close about to be sent could not be kept in the profile, so it was not sent:"
                                     << closeKey << error;
                sent(WriteOutcome::unsent({localized(QStringLiteral("DayCloseNotKept"))}));
                return;
            }
            StateController::shared().saveStoreDayClose(request, [closeKey, sent](const WriteOutcome& outcome) {
                if (outcome.isDone())
                    closed(closeKey, QUuid::fromString(outcome.body.value(QLatin1String("storeDayCloseId")).toString()));
                sent(outcome);
            });
        };
        if (pending->known) {
            post();
            return;
        }
        // What was there before the first send, to tell the close by later.
        readCloses(pending->madeOn, pending->madeOn, [pending, post, sent](auto closes) {
            if (!closes) {
                sent(WriteOutcome::unsent());
                return;
            }
            QSet<QUuid> ids;
            for (const auto& close : std::as_const(*closes)) {
                if (close)
                    ids.insert(close->fiscalDayCloseId);
            }
            pending->known = ids;
            post();
        });
    };
    write.lookUp = findSent(closeKey, pending);
    return write;
}

WriteRoad::Write lookUpPending(ViewController* screen)
{
    const QString closeKey = key();
    std::shared_ptr<Pending> pending = readPending(closeKey);
    WriteRoad::Write write = closeWrite(closeKey, screen);
    if (!pending)
        return write;
    write.sentOn = pending->sendDays.isEmpty() ? QList<QDate>{pending->madeOn} : pending->sendDays;
    write.send = [](const WriteRoad::Attempt&, WriteRoad::Completion sent) { sent(WriteOutcome::unsent()); };
    write.lookUp = findSent(closeKey, pending);
    return write;
}

void lookUpAfterLogin()
{
    if (!isPending(key()))
        return;
    // Found, the close is done and its Z report goes out (closed()); no screen waits for it.
    WriteRoad::shared().lookUpThen(lookUpPending(nullptr), {}, {});
}

}
