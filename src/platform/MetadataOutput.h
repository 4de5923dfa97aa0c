#pragma once
#include "platform/MachineCode.h"

#include <QList>
#include <QObject>

class CaptureSession;
template <class T>
class QFutureWatcher;

// The codes that a capture session's frames show. Frames are read one at a time on a worker
// thread; frames that arrive while one is being read are skipped. What is found is reported on
// the main thread, and only while the session is still in the run the frame came from.
class MetadataOutput : public QObject
{
    Q_OBJECT
public:
    // Reads the frames of `session`, which owns the output.
    explicit MetadataOutput(CaptureSession* session);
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

    CaptureSession* session_;
    QList<CodeType> types_;
    QFutureWatcher<QList<MachineReadableCode>>* reading_;
    bool busy_ = false;
    quint64 readingRun_ = 0;
};
