#include "reports/DayCloseWrites.h"

#include "reports/ZReportPrint.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/DayCloseRecords.h"
#include "records/DeviceSettings.h"

#include <QHash>
#include <algorithm>

namespace {

using Found = WriteRoad::Found;

// What a register's close sent keeps until it is found or saved.
struct Pending
{
    QDate madeOn;
    // The user's closes of the register on the day counted, before the close was first sent.
    std::optional<QSet<QUuid>> known;
};

QHash<QString, std::shared_ptr<Pending>>& pendingCloses()
{
    static QHash<QString, std::shared_ptr<Pending>> closes;
    return closes;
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
    pendingCloses().remove(key);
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
    return pendingCloses().contains(key);
}

void forget(const QString& key)
{
    pendingCloses().remove(key);
    WriteRoad::shared().forget(key);
}

WriteRoad::Write save(std::shared_ptr<StoreDayClosesRequest> request, const QDate& madeOn,
                      std::optional<QSet<QUuid>> known, ViewController* screen)
{
    const QString closeKey = key();
    // A close of the register sent before keeps the account it would be found by.
    std::shared_ptr<Pending> pending = pendingCloses().value(closeKey);
    const bool earlier = pending != nullptr;
    if (!pending) {
        pending = std::make_shared<Pending>();
        pending->madeOn = madeOn;
        pending->known = std::move(known);
    }
    WriteRoad::Write write = closeWrite(closeKey, screen);
    write.madeOn = pending->madeOn;
    // Known to the road from an earlier screen: looked up before this one sends.
    if (earlier)
        write.sentOn = {pending->madeOn};
    write.send = [closeKey, pending, request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        auto post = [closeKey, pending, request, sent] {
            pendingCloses().insert(closeKey, pending);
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
    std::shared_ptr<Pending> pending = pendingCloses().value(closeKey);
    WriteRoad::Write write = closeWrite(closeKey, screen);
    if (!pending)
        return write;
    write.madeOn = pending->madeOn;
    write.sentOn = {pending->madeOn};
    write.send = [](const WriteRoad::Attempt&, WriteRoad::Completion sent) { sent(WriteOutcome::unsent()); };
    write.lookUp = findSent(closeKey, pending);
    return write;
}

}
