#pragma once
// The one road of the writes to the back office: every create, save, post, delete and close
// of a record goes through it, whichever screen makes it.
//
// - One write in flight per record: while a write of a record is out (being looked up, sent,
//   or waiting for the record's reads), another write of it is not taken (submit() gives
//   false): a second tap, a second Done or a leaving screen adds nothing. Screens read
//   isOut() (and outChanged) to stop offering Edit while a save is out.
// - Its outcome is read one way (WriteOutcome): a refusal reaches the screen with the reply's
//   reasons, never as a clean record.
// - A write keeps its send days. Once sent, it is looked up by the record's own keys (the
//   area's LookUp) over every day it could be filed under (daysToRead) before it is sent
//   again: a record found done is not sent again; a create found filed goes on as an update
//   of what was created (Mode::Update), never as a second record or number.
// - A record's write waits for the reads of that record still out (beginRead); a failed read
//   keeps it from being sent (WriteOutcome::Unsent).
// - The completion runs only while the screen that made the write is still there. A failure
//   that comes after the screen left is told by a notice on the screen now showing.
//
// What the road keeps of a record (mode, send days, whether a send may be filed) lasts for
// the run, until a write of it is done or the area forgets it (given up, gone). An area that
// must keep a write across a restart (the paid sale's journal) keeps its send days itself and
// hands them back (Write::sentOn).

#include "backoffice/WriteOutcome.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class ViewController;

class WriteRoad : public QObject
{
    Q_OBJECT
public:
    // How the record is written: made anew, or changed. A create whose record is found filed
    // after a lost answer goes on as an update.
    enum class Mode { Create, Update };

    // What a look-up of the record by its own keys found.
    struct Found
    {
        enum class State {
            // The reads failed: it cannot be told.
            Unknown,
            // Not filed: the write is sent (as it was).
            Absent,
            // The record is filed (created by a send whose answer was lost): the write is sent
            // as an update of it.
            Present,
            // Filed as this write wants it (a sale found saved, a deleted record gone): done
            // without sending.
            Done,
            // A record under the same keys that cannot be this write's (another amount): refused.
            Conflict,
        };
        State state = State::Unknown;
        // The filed record's id, when it has one.
        QString id;
        // Why a record found differs (Conflict), for the user.
        QString message;
    };

    using Completion = std::function<void(const WriteOutcome&)>;
    // One send: how the record is written and the days it has been sent on (this one's day
    // last), for an area that keeps them.
    struct Attempt
    {
        Mode mode = Mode::Update;
        QList<QDate> sendDays;
    };
    // Sends the record and calls `sent` once, always (also when the area's screen is gone:
    // then with what the request came to, or Unsent when nothing went out).
    using Send = std::function<void(const Attempt& attempt, Completion sent)>;
    // Looks the record up by its own keys over `days` and calls `found` once, always.
    using LookUp = std::function<void(const QList<QDate>& days, std::function<void(Found)> found)>;

    struct Write
    {
        // The record: its kind and its own keys (key()), the same for every write of it.
        QString key;
        // How it is first written; the road keeps what a look-up changed.
        Mode mode = Mode::Update;
        // Days it was sent on before the road knew of it (a journal's); any makes it looked up
        // before it is sent.
        QList<QDate> sentOn;
        Send send;
        // None: a write that may be sent again as it is (nothing looked up first).
        LookUp lookUp;
        // The screen that makes the write. Once it has left, the completion does not run and a
        // failure is told by a notice; none given: the completion always runs.
        QPointer<ViewController> screen;
        // The notice's title for a failure after the screen left ("The container “A” was not
        // saved."); empty: no notice.
        QString failureNotice;
    };

    static WriteRoad& shared();

    // "Kind/ID" (the id upper case, without braces): the key of a record by its own id.
    static QString key(const QString& kind, const QUuid& id);
    static QString key(const QString& kind, const QString& ownKeys);
    // The days a write may be filed under, oldest first, none after `today`: the days it was
    // sent on (a send in the last quarter hour of a day counts the next day too: it may arrive
    // after midnight). A record is never filed on a day it was not sent on, where another
    // record may carry its keys (a sale's number is the day's); one never sent is filed nowhere.
    static QList<QDate> daysToRead(const QList<QDate>& sendDays, const QDate& today);

    // Sends the write: after the record's reads, and after a look-up when it was sent before
    // and not seen absent since. False, and nothing done, while a write of the record is out.
    bool submit(Write write, Completion completion);
    // Looks the record up now (a step of the area's own, such as a print, must not run for a
    // record already filed): not filed, or filed to be updated, runs `proceed` (the write is
    // no longer out, and counts as looked up); found done, unknown or conflicting ends as
    // submit() would. When the write's screen has left by then, `proceed` does not run and the
    // failure notice is shown. False while a write of the record is out.
    bool lookUpThen(Write write, std::function<void()> proceed, Completion completion);

    bool isOut(const QString& key) const;
    // The days the record's writes were sent on, while the road keeps it.
    QList<QDate> sendDays(const QString& key) const;
    // Forgets what the road keeps of the record (the write given up, the record gone). A write
    // out keeps going; its outcome is still told.
    void forget(const QString& key);

    // A read of the record begins: its writes wait until it ends. Call the function once with
    // whether the read succeeded; after a failed one, writes of the record are not sent
    // (Unsent) until a new read of it begins.
    std::function<void(bool succeeded)> beginRead(const QString& key);

    // How long a notice shows.
    static constexpr double kNoticeSeconds = 6.0;

Q_SIGNALS:
    // A write of the record went out (true) or ended (false).
    void outChanged(const QString& key, bool out);

private:
    struct Record;
    struct Call;

    WriteRoad() = default;
    std::shared_ptr<Record> recordFor(const Write& write);
    bool start(Write write, Completion completion, std::function<void()> proceed);
    void go(const std::shared_ptr<Call>& call);
    void lookUp(const std::shared_ptr<Call>& call);
    void send(const std::shared_ptr<Call>& call);
    void finish(const std::shared_ptr<Call>& call, WriteOutcome outcome);
    void tell(const Call& call, const WriteOutcome& outcome) const;

    QHash<QString, std::shared_ptr<Record>> records_;
};
