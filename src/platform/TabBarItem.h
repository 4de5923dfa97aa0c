#pragma once
#include <QIcon>
#include <QObject>
#include <QString>

// What a screen shows on its tab of a tab bar: a title, an icon and an optional badge text.
class TabBarItem : public QObject
{
    Q_OBJECT
public:
    explicit TabBarItem(QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QIcon icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    // Empty: no badge.
    QString badgeValue() const { return badgeValue_; }
    void setBadgeValue(const QString& value);

Q_SIGNALS:
    void changed();

private:
    QString title_;
    QIcon icon_;
    QString badgeValue_;
};
