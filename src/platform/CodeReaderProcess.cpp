/*
 * Sends camera frames to a child process one at a time and hands the codes it answers to each
 * frame's completion. read() ends a frame without codes, parks it in waiting_ or passes it to
 * send(), which starts a child when there is none. answerArrived() gathers the child's output in
 * answers_, completes the frame in flight and sends the parked one. A time-out, a process error,
 * an exit or a bad answer leads to childFailed(), which drops the child, completes both frames
 * without codes and starts the back-off.
 */
#include "platform/CodeReaderProcess.h"

#include "platform/CodeReaderMessages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

CodeReaderProcess::CodeReaderProcess(const QString& program, QObject* parent)
    : CodeReaderProcess(program, Timing{}, parent)
{
}

CodeReaderProcess::CodeReaderProcess(const QString& program, const Timing& timing, QObject* parent)
    : QObject(parent), program_(program), timing_(timing), nextBackOffMs_(timing.firstBackOffMs)
{
    timeout_.setSingleShot(true);
    timeout_.setTimerType(Qt::PreciseTimer);
    // Nothing is connected to it: its running is the back-off, and the next read() after it has
    // run out starts the child.
    restart_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        childFailed(QStringLiteral("no answer within %1 ms").arg(timing_.timeoutMs));
    });
}

CodeReaderProcess::~CodeReaderProcess()
{
    // The helper, and any killed one not yet gone, end with the reader.
    for (QProcess* child : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // Cut off first, so that the kill is not taken for a failure by a reader being destroyed.
        child->disconnect(this);
        if (child->state() != QProcess::NotRunning) {
            child->kill();
            child->waitForFinished(1000);
        }
    }
}

QString CodeReaderProcess::locate(QString* why)
{
    const QString named = qEnvironmentVariable("BREVAN_CODE_READER");
    // A program named in the environment is final: when it is no executable file, the one beside
    // the app is not tried.
    const QString path = !named.isEmpty() ? named
        : QCoreApplication::instance()
        ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brevan-codereader"))
        : QString();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isExecutable()) {
        if (why)
            *why = QStringLiteral("%1 is no executable file").arg(path.isEmpty() ? QStringLiteral("(none)") : path);
        return {};
    }
    return info.absoluteFilePath();
}

CodeReaderProcess* CodeReaderProcess::shared()
{
    // The application owns the reader, so the pointer turns null with it; a call made before there
    // is an application leaves the search for later.
    static QPointer<CodeReaderProcess> instance;
    static bool looked = false;
    if (looked || !QCoreApplication::instance())
        return instance;
    looked = true;
    QString why;
    const QString program = locate(&why);
    if (program.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Code reader: %1; camera frames are read in this process").arg(why);
        return nullptr;
    }
    instance = new CodeReaderProcess(program, QCoreApplication::instance());
    return instance;
}

void CodeReaderProcess::read(const QImage& frame, const QList<CodeType>& types, Completion done)
{
    if (isBackingOff()) {
        finishLater(std::move(done));
        return;
    }
    // Written before the slots are looked at, so a frame that cannot be sent does not push out the
    // one waiting.
    const QByteArray message = CodeReaderMessages::writeFrame(frame, types);
    if (message.isEmpty()) {
        finishLater(std::move(done));
        return;
    }
    if (inFlight_) {
        if (waiting_)
            finishLater(std::move(waiting_->done));
        waiting_ = Waiting{message, std::move(done)};
        return;
    }
    send(message, std::move(done));
}

void CodeReaderProcess::send(const QByteArray& message, Completion done)
{
    // Set before the child starts, since childFailed() may run inside startChild() and must find
    // the completion.
    inFlight_ = std::move(done);
    if (!child_)
        startChild();
    // A child that could not start has failed already, and the frame has its completion.
    if (!child_)
        return;
    child_->write(message);
    timeout_.start(timing_.timeoutMs);
}

void CodeReaderProcess::startChild()
{
    auto* child = new QProcess(this);
    child_ = child;
    child->setProgram(program_);
    // The helper's own complaints (and a crash's report) go to the app's log.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(child, &QProcess::readyReadStandardOutput, this, &CodeReaderProcess::answerArrived);
    connect(child, &QProcess::errorOccurred, this, [this, child](QProcess::ProcessError error) {
        if (child == child_)
            childFailed(QStringLiteral("process error %1 (%2)").arg(int(error)).arg(child->errorString()));
    });
    connect(child, &QProcess::finished, this, [this, child](int code, QProcess::ExitStatus status) {
        if (child == child_)
            childFailed(status == QProcess::CrashExit ? QStringLiteral("crashed")
                                                      : QStringLiteral("exited with %1").arg(code));
    });
    child->start(QIODevice::ReadWrite);
}

void CodeReaderProcess::answerArrived()
{
    if (!child_)
        return;
    answers_.append(child_->readAllStandardOutput());
    for (;;) {
        QByteArray body;
        const auto taken = CodeReaderMessages::takeMessage(answers_, CodeReaderMessages::kMaxCodesMessage, body);
        if (taken == CodeReaderMessages::Take::Incomplete)
            return;
        if (taken == CodeReaderMessages::Take::Broken) {
            childFailed(QStringLiteral("an answer's length is out of range"));
            return;
        }
        QString error;
        const auto codes = CodeReaderMessages::readCodes(body, &error);
        if (!codes) {
            childFailed(error);
            return;
        }
        if (!inFlight_) {
            childFailed(QStringLiteral("an answer to no frame"));
            return;
        }
        timeout_.stop();
        nextBackOffMs_ = timing_.firstBackOffMs;
        // Both slots are emptied before send(), which fills inFlight_ again and can end in
        // childFailed(), where a completion left behind would be run twice.
        Completion done = std::move(*inFlight_);
        inFlight_.reset();
        finishLater(std::move(done), *codes);
        if (waiting_) {
            Waiting next = std::move(*waiting_);
            waiting_.reset();
            send(next.message, std::move(next.done));
        }
    }
}

void CodeReaderProcess::childFailed(const QString& why)
{
    qInfo().noquote() << QStringLiteral("Code reader: %1; restarted in %2 ms").arg(why).arg(nextBackOffMs_);
    if (QProcess* child = child_) {
        // Let go of before the kill, so that its end is not counted as a second failure.
        child_ = nullptr;
        child->disconnect(this);
        // A child that never started sends no finished(), so it is deleted here; a running one is
        // deleted once it has ended.
        if (child->state() == QProcess::NotRunning) {
            child->deleteLater();
        } else {
            connect(child, &QProcess::finished, child, &QObject::deleteLater);
            child->kill();
        }
    }
    // Half an answer of this child would be read as the start of the next child's.
    answers_.clear();
    timeout_.stop();
    if (inFlight_) {
        finishLater(std::move(*inFlight_));
        inFlight_.reset();
    }
    if (waiting_) {
        finishLater(std::move(waiting_->done));
        waiting_.reset();
    }
    // With the default timing, failures in a row wait 500, 1000, 2000, 4000, 8000 and 16000 ms,
    // then 30000, as 32000 is over the limit.
    lastBackOffMs_ = nextBackOffMs_;
    restart_.start(nextBackOffMs_);
    nextBackOffMs_ = qMin(nextBackOffMs_ * 2, timing_.maxBackOffMs);
}

void CodeReaderProcess::finishLater(Completion done, const QList<MachineReadableCode>& codes)
{
    if (!done)
        return;
    QMetaObject::invokeMethod(this, [done = std::move(done), codes] { done(codes); }, Qt::QueuedConnection);
}
