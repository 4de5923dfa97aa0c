/*
 * Passes a camera's video frames through a converter and out as frameCaptured pictures. The
 * capture session ties camera and sink together, takeFrame hands each sink frame to the
 * conversion, and the picture arrives later through the converted signal. The camera's active
 * state is checked at both ends, since a conversion may finish after the camera has stopped.
 */
#include "platform/CameraCaptureDevice.h"

#include "platform/FrameConversion.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

std::unique_ptr<CaptureDevice> CameraCaptureDevice::openDefault(QString* error)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        if (error)
            *error = QStringLiteral("no video input device");
        return nullptr;
    }
    auto camera = std::make_unique<CameraCaptureDevice>(device);
    // On failure the error text is composed while the camera still exists; the return then
    // destroys it together with the device.
    if (!camera->camera_->isAvailable() || camera->camera_->error() != QCamera::NoError) {
        if (error)
            *error = QStringLiteral("the camera %1 cannot be used: %2")
                         .arg(device.description(), camera->camera_->errorString());
        return nullptr;
    }
    return camera;
}

CameraCaptureDevice::CameraCaptureDevice(const QCameraDevice& device, QObject* parent)
    : CaptureDevice(parent), device_(device), camera_(new QCamera(device, this)),
      session_(new QMediaCaptureSession(this)), sink_(new QVideoSink(this)), conversion_(new FrameConversion({}, this))
{
    session_->setCamera(camera_);
    session_->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &CameraCaptureDevice::takeFrame);
    connect(conversion_, &FrameConversion::converted, this, [this](const QImage& picture) {
        if (camera_->isActive())
            Q_EMIT frameCaptured(picture);
    });
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error code, const QString& reason) {
        if (code != QCamera::NoError)
            Q_EMIT failed(reason);
    });
}

CameraCaptureDevice::~CameraCaptureDevice()
{
    // The camera is a child object, so it is still alive here; the QObject base deletes it
    // afterwards.
    camera_->stop();
}

QString CameraCaptureDevice::name() const
{
    return device_.description();
}

void CameraCaptureDevice::start()
{
    camera_->start();
}

void CameraCaptureDevice::stop()
{
    // The camera stops before the conversion is cleared; the other way round, a frame still coming
    // in could enter the conversion after the clearing.
    camera_->stop();
    conversion_->clear();
}

void CameraCaptureDevice::takeFrame(const QVideoFrame& frame)
{
    // The frame is a handle to the camera's buffer: keeping or skipping it costs nothing here.
    if (camera_->isActive())
        conversion_->take(frame);
}
