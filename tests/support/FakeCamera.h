#pragma once
#include "platform/CaptureDevice.h"

#include <QImage>
#include <QPointer>

namespace testing_support {

// A camera whose frames the test hands it. It keeps what it was told: started or stopped.
class FakeCamera : public CaptureDevice
{
    Q_OBJECT
public:
    using CaptureDevice::CaptureDevice;

    // Installs a factory that gives this kind of camera and remembers the last one made.
    static void install()
    {
        last() = nullptr;
        CaptureDevice::setFactory([](QString*) {
            auto camera = std::make_unique<FakeCamera>();
            last() = camera.get();
            return camera;
        });
    }
    // The camera that the factory made last (null once it is gone).
    static FakeCamera* made() { return last(); }

    QString name() const override { return QStringLiteral("fake camera"); }
    void start() override
    {
        active = true;
        ++starts;
    }
    void stop() override
    {
        active = false;
        ++stops;
    }

    // Delivers a frame as a camera would, whether or not it runs.
    void feed(const QImage& frame) { Q_EMIT frameCaptured(frame); }

    bool active = false;
    int starts = 0;
    int stops = 0;

private:
    static QPointer<FakeCamera>& last()
    {
        static QPointer<FakeCamera> camera;
        return camera;
    }
};

}
