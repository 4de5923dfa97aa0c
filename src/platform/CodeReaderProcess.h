#pragma once
#include "platform/MachineCode.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QProcess;

// Reads camera frames in a child process (brevan-codereader), so that the code library failing
// on a frame (a crash, a hang) never takes the app down. One frame is read at a time; a frame
// that comes meanwhile waits, in place of the one that waited before. A frame that takes longer
// than the time-out has its child killed; a child that dies, hangs or answers out of order is
// started again only after a back-off (doubling up to a limit, back to the first after a frame
// is read), and frames read meanwhile give no code.
//
// Every read completes once, on the thread of the reader (the main thread), never from within
// read(): with the codes found, or none when the frame could not be read. Completions still due
// when the reader is destroyed are dropped.
class CodeReaderProcess : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const QList<MachineReadableCode>&)>;

    struct Timing
    {
        int timeoutMs = 2000;
        int firstBackOffMs = 500;
        int maxBackOffMs = 30000;
    };

    explicit CodeReaderProcess(const QString& program, QObject* parent = nullptr);
    CodeReaderProcess(const QString& program, const Timing& timing, QObject* parent = nullptr);
    ~CodeReaderProcess() override;

    // The helper program: BREVAN_CODE_READER when set, else brevan-codereader beside the app.
    // Empty when that is no executable file; `why` then says so.
    static QString locate(QString* why = nullptr);
    // The app's reader, made on first use; null when there is no helper (said once in the log),
    // and codes are then read in this process.
    static CodeReaderProcess* shared();

    void read(const QImage& frame, const QList<CodeType>& types, Completion done);

    QString program() const { return program_; }
    // After a failure, until the back-off has passed: frames give no code.
    bool isBackingOff() const { return restart_.isActive(); }
    // The back-off of the last failure (0 before any).
    int backOffMs() const { return lastBackOffMs_; }

private:
    struct Waiting
    {
        QByteArray message;
        Completion done;
    };

    void send(const QByteArray& message, Completion done);
    void startChild();
    void answerArrived();
    void childFailed(const QString& why);
    void finishLater(Completion done, const QList<MachineReadableCode>& codes = {});

    QString program_;
    Timing timing_;
    QProcess* child_ = nullptr;
    QByteArray answers_;
    std::optional<Completion> inFlight_;
    std::optional<Waiting> waiting_;
    QTimer timeout_;
    QTimer restart_;
    int nextBackOffMs_;
    int lastBackOffMs_ = 0;
};
