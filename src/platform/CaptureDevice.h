#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// A video input: a camera that hands out its pictures as they come, on the main thread,
// between start() and stop().
//
// The default device is the system's default camera (CameraCaptureDevice). Tests and machines
// without a camera install a factory of their own: noCamera(), or a device whose frames they
// feed themselves.
class CaptureDevice : public QObject
{
    Q_OBJECT
public:
    // Makes the default video device; null, with a reason for the console in *error, when there
    // is no camera or it cannot be used.
    using Factory = std::function<std::unique_ptr<CaptureDevice>(QString* error)>;
    // A null factory returns to the system's default camera.
    static void setFactory(Factory factory);
    // A factory that finds no camera.
    static Factory noCamera();
    static std::unique_ptr<CaptureDevice> defaultVideoDevice(QString* error = nullptr);

    using QObject::QObject;

    virtual QString name() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void frameCaptured(const QImage& frame);
    // The camera stopped working (unplugged, taken by another program); the reason is for the
    // console.
    void failed(const QString& reason);
};
