#pragma once
#include <QImage>
#include <QObject>
#include <QVideoFrame>
#include <functional>
#include <optional>

template <class T>
class QFutureWatcher;

// Turns a camera's video frames into pictures on a worker thread, one frame at a time. A frame
// that comes while one is being converted waits in place of the one that waited before: frames
// that nobody would see are never converted, and the main thread converts none. Pictures are
// handed out on the main thread, in the order their frames came.
class FrameConversion : public QObject
{
    Q_OBJECT
public:
    using Convert = std::function<QImage(const QVideoFrame&)>;

    // `convert` runs on the worker thread; none converts with QVideoFrame::toImage().
    explicit FrameConversion(Convert convert = {}, QObject* parent = nullptr);
    ~FrameConversion() override;

    void take(const QVideoFrame& frame);
    // Forgets the frame that waits, and the picture of the one being converted: a stopped
    // camera hands out nothing more.
    void clear();

Q_SIGNALS:
    void converted(const QImage& picture);

private:
    void convertNext(const QVideoFrame& frame);
    void finished();

    Convert convert_;
    QFutureWatcher<QImage>* converting_;
    std::optional<QVideoFrame> waiting_;
    bool busy_ = false;
    // Counts clear(): the picture of a frame taken before the last one is stale.
    quint64 generation_ = 0;
    quint64 convertingGeneration_ = 0;
};
