/*
 * Holds what a tab shows and emits changed() when it is altered, which the tab bar answers by
 * rebuilding its buttons.
 */
#include "platform/TabBarItem.h"

TabBarItem::TabBarItem(QObject* parent)
    : QObject(parent)
{
}

void TabBarItem::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit changed();
}

void TabBarItem::setIcon(const QIcon& icon)
{
    // QIcon has no equality comparison, so setting the same icon signals again.
    icon_ = icon;
    emit changed();
}

void TabBarItem::setBadgeValue(const QString& value)
{
    if (badgeValue_ == value)
        return;
    badgeValue_ = value;
    emit changed();
}
