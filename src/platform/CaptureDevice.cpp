/*
 * Chooses where the default video device comes from: a process-wide factory if one is installed,
 * otherwise the system's camera.
 */
#include "platform/CaptureDevice.h"

#include "platform/CameraCaptureDevice.h"

namespace {
CaptureDevice::Factory& installedFactory()
{
    static CaptureDevice::Factory factory;
    return factory;
}
}

void CaptureDevice::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

CaptureDevice::Factory CaptureDevice::noCamera()
{
    return [](QString* error) -> std::unique_ptr<CaptureDevice> {
        if (error)
            *error = QStringLiteral("no video input device");
        return nullptr;
    };
}

std::unique_ptr<CaptureDevice> CaptureDevice::defaultVideoDevice(QString* error)
{
    // An empty std::function tests false, so control falls through to the camera until a factory
    // is set.
    if (const Factory& factory = installedFactory())
        return factory(error);
    return CameraCaptureDevice::openDefault(error);
}
