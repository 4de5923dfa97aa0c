#pragma once
#include "platform/CaptureDevice.h"

#include <QImage>
#include <QObject>
#include <memory>

// A camera capture: one video input whose frames go to the session's outputs (a code reader,
// a preview, a still picture) while the session runs. Stopping pauses the input; starting
// again resumes it.
//
//   QString reason;
//   auto device = CaptureDevice::defaultVideoDevice(&reason);   // null: no camera
//   auto* session = new CaptureSession(std::move(device), this);
//   auto* codes = new MetadataOutput(session);                   // MetadataOutput.h
//   new CapturePreviewView(session, container);                  // CapturePreviewView.h
//   session->startRunning();
class CaptureSession : public QObject
{
    Q_OBJECT
public:
    // `input` must not be null.
    explicit CaptureSession(std::unique_ptr<CaptureDevice> input, QObject* parent = nullptr);
    ~CaptureSession() override;

    CaptureDevice* input() const { return input_.get(); }

    bool isRunning() const { return running_; }
    void startRunning();
    void stopRunning();
    // Counts the starts: what was taken from a frame of an earlier run is stale.
    quint64 runNumber() const { return runNumber_; }

    // The latest frame (kept after the session stops), for a still picture; null before the
    // first.
    QImage lastFrame() const { return lastFrame_; }

Q_SIGNALS:
    // Each frame of the input while the session runs.
    void frameCaptured(const QImage& frame);
    void runningChanged(bool running);

private:
    void takeFrame(const QImage& frame);

    std::unique_ptr<CaptureDevice> input_;
    bool running_ = false;
    quint64 runNumber_ = 0;
    QImage lastFrame_;
};
