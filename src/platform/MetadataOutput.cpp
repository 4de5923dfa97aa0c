#include "platform/MetadataOutput.h"

#include "platform/CaptureSession.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

MetadataOutput::MetadataOutput(CaptureSession* session)
    : QObject(session), session_(session), reading_(new QFutureWatcher<QList<MachineReadableCode>>(this))
{
    connect(session_, &CaptureSession::frameCaptured, this, &MetadataOutput::readFrame);
    connect(reading_, &QFutureWatcherBase::finished, this, &MetadataOutput::frameRead);
}

MetadataOutput::~MetadataOutput()
{
    // A read under way finishes on its own copy of the frame; nobody hears of it.
    reading_->disconnect(this);
}

void MetadataOutput::readFrame(const QImage& frame)
{
    if (types_.isEmpty() || busy_)
        return;
    busy_ = true;
    readingRun_ = session_->runNumber();
    reading_->setFuture(QtConcurrent::run([frame, types = types_] { return MachineCodes::read(frame, types); }));
}

void MetadataOutput::frameRead()
{
    busy_ = false;
    const QFuture<QList<MachineReadableCode>> future = reading_->future();
    if (future.resultCount() == 0)
        return;
    const QList<MachineReadableCode> codes = future.result();
    // A frame of a run that has ended reports nothing: its read was not asked for any more.
    if (codes.isEmpty() || !session_->isRunning() || session_->runNumber() != readingRun_)
        return;
    Q_EMIT metadataObjectsDetected(codes);
}
