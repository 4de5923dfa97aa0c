#pragma once
#include <QLocale>

namespace testing_support {
// The device's locale (the default QLocale) for one scope; the tests otherwise run in C.
class DeviceLocale
{
public:
    explicit DeviceLocale(const QString& name)
        : saved_(QLocale())
    {
        QLocale::setDefault(QLocale(name));
    }
    ~DeviceLocale() { QLocale::setDefault(saved_); }
    DeviceLocale(const DeviceLocale&) = delete;
    DeviceLocale& operator=(const DeviceLocale&) = delete;

private:
    QLocale saved_;
};
}
