#include "platform/MetadataOutput.h"

#include "platform/CaptureSession.h"
#include "platform/CodeReaderProcess.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

MetadataOutput::MetadataOutput(CaptureSession* session) : MetadataOutput(session, CodeReaderProcess::shared()) {}

MetadataOutput::MetadataOutput(CaptureSession* session, CodeReaderProcess* reader)
    : QObject(session), session_(session), reader_(reader), reading_(new QFutureWatcher<QList<MachineReadableCode>>(this))
{
    connect(session_, &CaptureSession::frameCaptured, this, &MetadataOutput::readFrame);
    connect(reading_, &QFutureWatcherBase::finished, this, &MetadataOutput::frameRead);
    // A reader gone drops its reads' completions: the next frames are read here.
    if (reader)
        connect(reader, &QObject::destroyed, this, [this] { busy_ = false; });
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
    if (reader_) {
        reader_->read(frame, types_, [self = QPointer<MetadataOutput>(this)](const QList<MachineReadableCode>& codes) {
            if (self)
                self->codesRead(codes);
        });
        return;
    }
    reading_->setFuture(QtConcurrent::run([frame, types = types_] { return MachineCodes::read(frame, types); }));
}

void MetadataOutput::frameRead()
{
    const QFuture<QList<MachineReadableCode>> future = reading_->future();
    codesRead(future.resultCount() == 0 ? QList<MachineReadableCode>() : future.result());
}

void MetadataOutput::codesRead(const QList<MachineReadableCode>& codes)
{
    busy_ = false;
    // A frame of a run that has ended reports nothing: its read was not asked for any more.
    if (codes.isEmpty() || !session_->isRunning() || session_->runNumber() != readingRun_)
        return;
    Q_EMIT metadataObjectsDetected(codes);
}
