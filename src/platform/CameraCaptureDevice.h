#pragma once
#include "platform/CaptureDevice.h"

#include <QCameraDevice>

class FrameConversion;
class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

// The system's camera through Qt Multimedia: the camera's video frames, converted to pictures
// on a worker thread (FrameConversion), the frames that come while one is converted skipped.
class CameraCaptureDevice : public CaptureDevice
{
    Q_OBJECT
public:
    // The default video input; null, with the reason, when there is none or it is not usable.
    static std::unique_ptr<CaptureDevice> openDefault(QString* error);

    explicit CameraCaptureDevice(const QCameraDevice& device, QObject* parent = nullptr);
    ~CameraCaptureDevice() override;

    QString name() const override;
    void start() override;
    void stop() override;

private:
    void takeFrame(const QVideoFrame& frame);

    QCameraDevice device_;
    QCamera* camera_;
    QMediaCaptureSession* session_;
    QVideoSink* sink_;
    FrameConversion* conversion_;
};
