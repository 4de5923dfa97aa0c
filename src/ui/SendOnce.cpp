#include "ui/SendOnce.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/Notice.h"
#include "platform/ViewController.h"
#include "ui/ScreenHelpers.h"

#include <QSet>
#include <QTimer>

namespace {

// The writes whose question is open: a tap meanwhile asks nothing more.
QSet<QString>& asking()
{
    static QSet<QString> keys;
    return keys;
}

// What the road keeps of a refused write is dropped: it may go again without a look-up.
void settle(const QString& key, const WriteOutcome& outcome)
{
    if (outcome.kind == WriteOutcome::Kind::Refused)
        WriteRoad::shared().forget(key);
}

// Whether the screen that made the write has left: gone, or taken off its navigation or window
// (one pushed or presented over it keeps it), as the write road tells it.
bool hasLeft(const QPointer<ViewController>& screen)
{
    return !screen || (!screen->isOnScreen() && !screen->parentWidget());
}

// A failure that came after the screen left, on the screen showing now.
void tellAfterLeaving(const sendonce::Write& write, const WriteOutcome& outcome)
{
    if (outcome.isDone() || (outcome.kind == WriteOutcome::Kind::Lost && outcome.lookedUp))
        return;
    QWidget* front = Util::topMostScreen();
    if (!front)
        return;
    if (outcome.kind == WriteOutcome::Kind::Lost)
        Notice::show(front, write.lostNotice, QString(), WriteRoad::kNoticeSeconds);
    else if (!write.write.failureNotice.isEmpty())
        Notice::show(front, write.write.failureNotice, sendonce::reasonOf(outcome), WriteRoad::kNoticeSeconds);
}

void ask(const sendonce::Write& write, WriteRoad::Completion completion, std::function<void()> declined)
{
    const QString key = write.write.key;
    ViewController* screen = write.askFrom ? write.askFrom.data() : write.write.screen.data();
    QWidget* from = screen ? static_cast<QWidget*>(screen) : Util::topMostScreen();
    if (!from) {
        if (declined)
            declined();
        return;
    }
    asking().insert(key);
    auto* question = new AlertController(Util::kAppTitle, write.question);
    question->addAction(write.sendAgainTitle, AlertAction::Style::Default, [write, completion] {
        asking().remove(write.write.key);
        sendonce::sendAgain(write, completion);
    });
    question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [key, declined] {
        asking().remove(key);
        if (declined)
            declined();
    });
    // Closed some other way: nothing is sent.
    QObject::connect(question, &AlertController::dismissed, question, [key] { asking().remove(key); });
    AlertController::show(question, from);
}

}

namespace sendonce {

bool send(Write write, WriteRoad::Completion completion, std::function<void()> declined)
{
    const QString key = write.write.key;
    if (asking().contains(key))
        return false;
    WriteRoad::Write road = write.write;
    // What comes after the screen left is told here: a lost answer's notice is this write's own.
    road.screen = nullptr;
    road.failureNotice.clear();
    // Nothing to look it up by: once it may have gone, it cannot be told.
    // (Told on the next pass, as a read would be: the caller of send() has not finished yet.)
    road.lookUp = [](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        QTimer::singleShot(0, &WriteRoad::shared(), [found] { found(WriteRoad::Found()); });
    };
    const bool hadScreen = !write.write.screen.isNull();
    return WriteRoad::shared().submit(road, [write, key, completion, declined, hadScreen](const WriteOutcome& outcome) {
        if (hadScreen && hasLeft(write.write.screen)) {
            settle(key, outcome);
            tellAfterLeaving(write, outcome);
            return;
        }
        if (outcome.kind == WriteOutcome::Kind::Lost && outcome.lookedUp) {
            ask(write, completion, declined);
            return;
        }
        settle(key, outcome);
        if (completion)
            completion(outcome);
    });
}

bool sendAgain(Write write, WriteRoad::Completion completion)
{
    if (WriteRoad::shared().isOut(write.write.key))
        return false;
    WriteRoad::shared().forget(write.write.key);
    return send(std::move(write), std::move(completion));
}

bool mayHaveGone(const QString& key)
{
    return !WriteRoad::shared().sendDays(key).isEmpty();
}

Write mail(const QString& ownKeys, std::shared_ptr<EmailRequest> request, ViewController* screen)
{
    Write write;
    write.write.key = WriteRoad::key(QStringLiteral("Email"), ownKeys);
    write.write.screen = screen;
    write.write.failureNotice = localized(QStringLiteral("EmailNotSentNotice"));
    write.write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().sendEmail(request, std::move(sent));
    };
    write.question = localized(QStringLiteral("EmailSendAgainQuestion"));
    write.sendAgainTitle = localized(QStringLiteral("SendAgain"));
    write.lostNotice = localized(QStringLiteral("EmailMayHaveBeenSent"));
    return write;
}

void tellLost(ViewController* screen, const QString& message, const QString& sendAgainTitle, std::function<void()> again,
              std::function<void()> cancelled)
{
    if (!screen)
        return;
    auto* alert = new AlertController(Util::kAppTitle, message);
    alert->addAction(sendAgainTitle, AlertAction::Style::Default, std::move(again));
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, std::move(cancelled));
    screen->present(alert, true);
}

QString reasonOf(const WriteOutcome& outcome)
{
    switch (outcome.kind) {
    case WriteOutcome::Kind::Refused:
        return outcome.message(localized(QStringLiteral("WriteRefused")));
    case WriteOutcome::Kind::Unsent:
        return outcome.message(localized(QStringLiteral("WriteNotSent")));
    case WriteOutcome::Kind::Lost:
    case WriteOutcome::Kind::Done:
        break;
    }
    return QString();
}

}
