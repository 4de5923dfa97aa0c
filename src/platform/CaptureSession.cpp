/*
 * Owns one input device and forwards its frames only while the running flag is set. Starting and
 * stopping change that flag before calling the device, so anything the device signals during the
 * call already meets the new state.
 */
#include "platform/CaptureSession.h"

#include <QDebug>

CaptureSession::CaptureSession(std::unique_ptr<CaptureDevice> input, QObject* parent)
    : QObject(parent), input_(std::move(input))
{
    Q_ASSERT(input_);
    connect(input_.get(), &CaptureDevice::frameCaptured, this, &CaptureSession::takeFrame);
    // When the session is not running, a failure is only logged, as stopRunning() then returns at
    // once.
    connect(input_.get(), &CaptureDevice::failed, this, [this](const QString& reason) {
        qInfo().noquote() << QStringLiteral("Camera %1: %2").arg(input_->name(), reason);
        stopRunning();
    });
}

CaptureSession::~CaptureSession()
{
    if (running_)
        input_->stop();
}

void CaptureSession::startRunning()
{
    if (running_)
        return;
    running_ = true;
    ++runNumber_;
    input_->start();
    Q_EMIT runningChanged(true);
}

void CaptureSession::stopRunning()
{
    if (!running_)
        return;
    running_ = false;
    input_->stop();
    Q_EMIT runningChanged(false);
}

void CaptureSession::takeFrame(const QImage& frame)
{
    // A device may still deliver a frame it had on its way when it was stopped.
    if (!running_ || frame.isNull())
        return;
    lastFrame_ = frame;
    Q_EMIT frameCaptured(frame);
}
