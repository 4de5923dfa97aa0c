#include "backoffice/WriteRoad.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Notice.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "platform/WindowLevel.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <type_traits>

namespace {

Q_LOGGING_CATEGORY(lcWriteRoad, "brevan.writes")

// How long before midnight a send may still arrive on the next day: three times the longest
// a write waits for its answer.
constexpr qint64 kLateSendSeconds = 15 * 60;

// Whether the screen that made a write has left: gone, or taken off its navigation or window
// (a screen pushed over it, or a modal shown over it, keeps it).
bool writerHasLeft(const QPointer<ViewController>& screen)
{
    return !screen || (!screen->isOnScreen() && !screen->parentWidget());
}

// The screen showing now: the key window's root screen, or the last one presented over it.
QWidget* screenShowingNow()
{
    Window* window = WindowLevel::keyWindow();
    ViewController* screen = window ? window->rootViewController() : nullptr;
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    if (screen)
        return screen;
    return window;
}

// Wraps a completion so that it runs once, whatever its caller does.
template <class... Args>
std::function<void(Args...)> runOnce(std::type_identity_t<std::function<void(Args...)>> function)
{
    auto used = std::make_shared<bool>(false);
    return [used, function = std::move(function)](Args... args) {
        if (*used)
            return;
        *used = true;
        function(std::forward<Args>(args)...);
    };
}

}

// What the road keeps of one record.
struct WriteRoad::Record
{
    Mode mode = Mode::Update;
    QList<QDate> sendDays;
    // Sent since it was last seen absent: looked up before the next send.
    bool mayBeFiled = false;
    bool out = false;
    int readsOut = 0;
    bool readFailed = false;
    // The write waiting for the reads.
    std::function<void()> afterReads;
};

// One submit() or lookUpThen() on its way.
struct WriteRoad::Call
{
    Write write;
    Completion completion;
    // lookUpThen's next step; none for submit().
    std::function<void()> proceed;
    std::shared_ptr<Record> record;
    bool hadScreen = false;
};

WriteRoad& WriteRoad::shared()
{
    static WriteRoad* road = new WriteRoad;
    return *road;
}

QString WriteRoad::key(const QString& kind, const QUuid& id)
{
    return kind + QLatin1Char('/') + id.toString(QUuid::WithoutBraces).toUpper();
}

QString WriteRoad::key(const QString& kind, const QString& ownKeys)
{
    return kind + QLatin1Char('/') + ownKeys;
}

QList<QDate> WriteRoad::daysToRead(const QList<QDate>& sendDays, const QDate& today)
{
    QList<QDate> days;
    for (const QDate& day : sendDays) {
        if (day.isValid() && (!today.isValid() || day <= today) && !days.contains(day))
            days.append(day);
    }
    std::sort(days.begin(), days.end());
    return days;
}

std::shared_ptr<WriteRoad::Record> WriteRoad::recordFor(const Write& write)
{
    std::shared_ptr<Record>& record = records_[write.key];
    if (!record)
        record = std::make_shared<Record>();
    // A record never sent takes the write's own account of itself.
    if (record->sendDays.isEmpty()) {
        record->mode = write.mode;
        record->mayBeFiled = !write.sentOn.isEmpty();
    }
    for (const QDate& day : write.sentOn) {
        if (day.isValid() && !record->sendDays.contains(day))
            record->sendDays.append(day);
    }
    return record;
}

bool WriteRoad::submit(Write write, Completion completion)
{
    return start(std::move(write), std::move(completion), {});
}

bool WriteRoad::lookUpThen(Write write, std::function<void()> proceed, Completion completion)
{
    if (!proceed)
        proceed = [] {};
    return start(std::move(write), std::move(completion), std::move(proceed));
}

bool WriteRoad::start(Write write, Completion completion, std::function<void()> proceed)
{
    const std::shared_ptr<Record> record = recordFor(write);
    if (record->out) {
        qCInfo(lcWriteRoad).noquote() << "A write of" << write.key << "is out: this one is not taken.";
        return false;
    }
    record->out = true;
    auto call = std::make_shared<Call>();
    call->hadScreen = !write.screen.isNull();
    call->write = std::move(write);
    call->completion = std::move(completion);
    call->proceed = std::move(proceed);
    call->record = record;
    emit outChanged(call->write.key, true);
    if (record->readsOut > 0) {
        qCInfo(lcWriteRoad).noquote() << "The write of" << call->write.key << "waits for its reads.";
        record->afterReads = [this, call] { go(call); };
        return true;
    }
    go(call);
    return true;
}

void WriteRoad::go(const std::shared_ptr<Call>& call)
{
    if (call->record->readFailed) {
        // Told on the next pass: the caller of submit() has not finished yet.
        QTimer::singleShot(0, this, [this, call] { finish(call, WriteOutcome::unsent()); });
        return;
    }
    if (call->proceed || call->record->mayBeFiled)
        lookUp(call);
    else
        send(call);
}

void WriteRoad::lookUp(const std::shared_ptr<Call>& call)
{
    const auto next = [this, call] {
        if (!call->proceed) {
            send(call);
            return;
        }
        call->record->out = false;
        emit outChanged(call->write.key, false);
        if (!call->hadScreen || !writerHasLeft(call->write.screen)) {
            call->proceed();
            return;
        }
        // The step the look-up stood for is not taken once its screen has left; nothing was
        // sent, and that is told, not dropped in silence.
        qCInfo(lcWriteRoad).noquote() << "The screen of" << call->write.key << "has left: its step is not taken.";
        tell(*call, WriteOutcome::unsent());
    };
    if (!call->write.lookUp) {
        next();
        return;
    }
    const QList<QDate> days = daysToRead(call->record->sendDays, Clock::now().date());
    qCInfo(lcWriteRoad).noquote() << "Looking" << call->write.key << "up before it is sent:" << days;
    call->write.lookUp(days, runOnce<Found>([this, call, next](Found found) {
        WriteOutcome outcome;
        outcome.lookedUp = true;
        outcome.filedId = found.id;
        switch (found.state) {
        case Found::State::Absent:
            call->record->mayBeFiled = false;
            next();
            return;
        case Found::State::Present:
            call->record->mayBeFiled = false;
            call->record->mode = Mode::Update;
            next();
            return;
        case Found::State::Done:
            outcome.kind = WriteOutcome::Kind::Done;
            break;
        case Found::State::Unknown:
            outcome.kind = WriteOutcome::Kind::Lost;
            break;
        case Found::State::Conflict:
            outcome.kind = WriteOutcome::Kind::Refused;
            if (!found.message.isEmpty())
                outcome.messages = {found.message};
            break;
        }
        finish(call, std::move(outcome));
    }));
}

void WriteRoad::send(const std::shared_ptr<Call>& call)
{
    const std::shared_ptr<Record> record = call->record;
    const QDateTime now = Clock::now();
    const bool wasFiled = record->mayBeFiled;
    // The back office files a record under the day it arrives: a send in the last minutes of
    // a day may arrive on the next one, which is then among its days too.
    QList<QDate> added;
    for (const QDate& day : {now.date(), now.addSecs(kLateSendSeconds).date()}) {
        if (!record->sendDays.contains(day) && !added.contains(day)) {
            record->sendDays.append(day);
            added.append(day);
        }
    }
    // From now on it may be filed, whatever comes back: a refusal too is looked up first.
    record->mayBeFiled = true;
    Attempt attempt;
    attempt.mode = record->mode;
    attempt.sendDays = record->sendDays;
    if (!call->write.send) {
        finish(call, WriteOutcome::unsent());
        return;
    }
    call->write.send(attempt, runOnce<const WriteOutcome&>([this, call, wasFiled, added](const WriteOutcome& outcome) {
        if (outcome.kind == WriteOutcome::Kind::Unsent) {
            call->record->mayBeFiled = wasFiled;
            for (const QDate& day : added)
                call->record->sendDays.removeAll(day);
        }
        finish(call, outcome);
    }));
}

void WriteRoad::finish(const std::shared_ptr<Call>& call, WriteOutcome outcome)
{
    const QString& key = call->write.key;
    call->record->out = false;
    if (outcome.isDone() && records_.value(key) == call->record)
        records_.remove(key);
    qCInfo(lcWriteRoad).noquote() << "The write of" << key << (outcome.lookedUp ? "(looked up)" : "")
                                  << outcome.describe();
    emit outChanged(key, false);
    if (call->hadScreen && writerHasLeft(call->write.screen)) {
        tell(*call, outcome);
        return;
    }
    if (call->completion)
        call->completion(outcome);
}

void WriteRoad::tell(const Call& call, const WriteOutcome& outcome) const
{
    if (outcome.isDone() || call.write.failureNotice.isEmpty())
        return;
    QString reason;
    switch (outcome.kind) {
    case WriteOutcome::Kind::Refused:
        reason = outcome.message(localized(QStringLiteral("WriteRefused")));
        break;
    case WriteOutcome::Kind::Lost:
        reason = localized(QStringLiteral("WriteAnswerLost"));
        break;
    case WriteOutcome::Kind::Unsent:
        reason = outcome.message(localized(QStringLiteral("WriteNotSent")));
        break;
    case WriteOutcome::Kind::Done:
        return;
    }
    QWidget* front = screenShowingNow();
    if (!front) {
        qCWarning(lcWriteRoad).noquote() << "No screen to tell:" << call.write.failureNotice << reason;
        return;
    }
    Notice::show(front, call.write.failureNotice, reason, kNoticeSeconds);
}

bool WriteRoad::isOut(const QString& key) const
{
    const std::shared_ptr<Record> record = records_.value(key);
    return record && record->out;
}

QList<QDate> WriteRoad::sendDays(const QString& key) const
{
    const std::shared_ptr<Record> record = records_.value(key);
    return record ? record->sendDays : QList<QDate>();
}

void WriteRoad::forget(const QString& key)
{
    records_.remove(key);
}

std::function<void(bool)> WriteRoad::beginRead(const QString& key)
{
    std::shared_ptr<Record>& slot = records_[key];
    if (!slot)
        slot = std::make_shared<Record>();
    const std::shared_ptr<Record> record = slot;
    ++record->readsOut;
    record->readFailed = false;
    return runOnce<bool>([this, key, record](bool succeeded) {
        --record->readsOut;
        if (!succeeded)
            record->readFailed = true;
        if (record->readsOut > 0)
            return;
        if (record->afterReads) {
            const std::function<void()> next = std::move(record->afterReads);
            record->afterReads = nullptr;
            next();
            return;
        }
        // Nothing left to keep of a record only read.
        if (!record->out && !record->readFailed && record->sendDays.isEmpty() && records_.value(key) == record)
            records_.remove(key);
    });
}
