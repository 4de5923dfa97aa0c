#pragma once
#include "platform/MachineCode.h"

#include <QList>
#include <QObject>
#include <QPointer>

class CaptureSession;
class CodeReaderProcess;
template <class T>
class QFutureWatcher;

// The codes that a capture session's frames show. Frames are read one at a time, by the code
// reader process when there is one (a crash of the code library cannot take the app down), else
// on a worker thread; frames that arrive while one is being read are skipped. What is found is reported on
// the main thread, and only while the session is still in the run the frame came from.
class MetadataOutput : public QObject
{
    Q_OBJECT
public:
    // Reads the frames of `session`, which owns the output, through the app's code reader process
    // (CodeReaderProcess::shared()) when there is one.
    explicit MetadataOutput(CaptureSession* session);
    // Reads them through `reader`; with none, on a worker thread of this process.
    MetadataOutput(CaptureSession* session, CodeReaderProcess* reader);
    ~MetadataOutput() override;

    // The types looked for; none until set.
    QList<CodeType> metadataObjectTypes() const { return types_; }
    void setMetadataObjectTypes(const QList<CodeType>& types) { types_ = types; }

    // A frame is being read: from its arrival until its codes are handled on the main thread.
    bool isReading() const { return busy_; }

Q_SIGNALS:
    // The codes of one frame, never an empty list.
    void metadataObjectsDetected(const QList<MachineReadableCode>& codes);

private:
    void readFrame(const QImage& frame);
    void frameRead();
    void codesRead(const QList<MachineReadableCode>& codes);

    CaptureSession* session_;
    QPointer<CodeReaderProcess> reader_;
    QList<CodeType> types_;
    QFutureWatcher<QList<MachineReadableCode>>* reading_;
    bool busy_ = false;
    quint64 readingRun_ = 0;
};
