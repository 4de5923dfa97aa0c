#include "platform/UserDefaults.h"

#include "platform/PrivateFiles.h"
#include "platform/SettingsFile.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> openSettings()
{
    auto settings = overridePath().isEmpty()
        ? std::make_unique<QSettings>(settingsfile::format(), QSettings::UserScope, QStringLiteral("Brevan"),
                                      QStringLiteral("Brevan"))
        : std::make_unique<QSettings>(overridePath(), settingsfile::format());
    // The file holds the settings password and the back office's address and pin: its folder
    // and the file are the owner's alone, a file an earlier version left readable included.
    // Each write makes a new file, narrowed before its first byte (settingsfile::write).
    const QString file = settings->fileName();
    QString error;
    if (!privatefiles::makeFolder(QFileInfo(file).absolutePath(), &error) || !privatefiles::narrow(file, &error))
        qWarning().noquote() << "The settings file could not be made private:" << error;
    return settings;
}
}

UserDefaults::UserDefaults()
    : settings_(openSettings())
{
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::useFile(const QString& path)
{
    overridePath() = path;
    standard().settings_ = openSettings();
}

QString UserDefaults::fileName() const
{
    return settings_->fileName();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<double> UserDefaults::number(const QString& key) const
{
    bool ok = false;
    const double value = settings_->value(key).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    bool ok = false;
    const qint64 value = settings_->value(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool UserDefaults::flag(const QString& key, bool fallback) const
{
    const QVariant value = settings_->value(key);
    return value.isValid() ? value.toBool() : fallback;
}

bool UserDefaults::contains(const QString& key) const
{
    return settings_->contains(key);
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
}

void UserDefaults::setNumber(const QString& key, double value)
{
    settings_->setValue(key, value);
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    settings_->setValue(key, value);
}

void UserDefaults::setFlag(const QString& key, bool value)
{
    settings_->setValue(key, value);
}

void UserDefaults::remove(const QString& key)
{
    settings_->remove(key);
}

void UserDefaults::removeAll()
{
    settings_->clear();
}

bool UserDefaults::sync()
{
    // QSettings keeps the first error it met for good. After one, a fresh object on the same
    // file takes over the values not yet written (the file's cache is shared while the old one
    // lives), so that each sync tells its own outcome.
    if (settings_->status() != QSettings::NoError) {
        std::unique_ptr<QSettings> fresh = openSettings();
        settings_.swap(fresh);
    }
    settings_->sync();
    if (settings_->status() == QSettings::NoError)
        return true;
    qWarning().noquote() << "The settings could not be written to" << settings_->fileName();
    return false;
}
