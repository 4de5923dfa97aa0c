#pragma once
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

// The device settings: a flat key → value store that survives restarts.
// Backed by QSettings; tests point it at a private file with useFile().
class UserDefaults
{
public:
    static UserDefaults& standard();

    // Replaces the backing file (tests) and forgets every cached value.
    static void useFile(const QString& path);
    // The backing file.
    QString fileName() const;

    std::optional<QString> string(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    bool flag(const QString& key, bool fallback = false) const;
    bool contains(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setNumber(const QString& key, double value);
    void setInteger(const QString& key, qint64 value);
    void setFlag(const QString& key, bool value);
    void remove(const QString& key);
    void removeAll();
    // Writes what was set to the file; false when it could not be written (a full disk, a
    // folder gone): the values stay for this run only, and a later sync tries again.
    bool sync();

private:
    UserDefaults();
    std::unique_ptr<QSettings> settings_;
};
