/*
 * Runs one conversion at a time through a future watcher: take() starts a frame or parks it, and
 * finished() starts the parked one before it hands out the picture just made.
 */
#include "platform/FrameConversion.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

FrameConversion::FrameConversion(Convert convert, QObject* parent)
    : QObject(parent)
    , convert_(convert ? std::move(convert) : [](const QVideoFrame& frame) { return frame.toImage(); })
    , converting_(new QFutureWatcher<QImage>(this))
{
    connect(converting_, &QFutureWatcherBase::finished, this, &FrameConversion::finished);
}

FrameConversion::~FrameConversion()
{
    // A conversion under way ends on its own copy of the frame; nobody hears of it.
    converting_->disconnect(this);
}

void FrameConversion::take(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    if (busy_) {
        waiting_ = frame;
        return;
    }
    convertNext(frame);
}

void FrameConversion::clear()
{
    waiting_.reset();
    // A running conversion is not stopped; the generation noted at its start no longer matches, so
    // finished() drops its picture.
    ++generation_;
}

void FrameConversion::convertNext(const QVideoFrame& frame)
{
    busy_ = true;
    convertingGeneration_ = generation_;
    converting_->setFuture(QtConcurrent::run([convert = convert_, frame] { return convert(frame); }));
}

void FrameConversion::finished()
{
    busy_ = false;
    const QFuture<QImage> future = converting_->future();
    const QImage picture = future.resultCount() > 0 ? future.result() : QImage();
    // Must be read before convertNext(), which overwrites convertingGeneration_ with the next
    // frame's value.
    const bool current = convertingGeneration_ == generation_;
    if (waiting_) {
        const QVideoFrame next = *waiting_;
        waiting_.reset();
        convertNext(next);
    }
    if (current && !picture.isNull())
        Q_EMIT converted(picture);
}
