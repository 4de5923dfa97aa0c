/*
 * Holds what the navigation bar reads and reports a difference through the one signal changed(). A
 * setter given the value it already has returns without a signal, which spares the bar a rebuild.
 * Button items are held by guarded pointers and filtered on reading, so a deleted item drops out
 * of its list by itself.
 */
#include "platform/NavigationItem.h"

#include "platform/BarButtonItem.h"

namespace {
QList<BarButtonItem*> alive(const QList<QPointer<BarButtonItem>>& items)
{
    QList<BarButtonItem*> result;
    for (const auto& item : items) {
        if (item)
            result.append(item.data());
    }
    return result;
}

// Drops null entries. Setters compare alive(guarded(items)) with the current list, so a, null
// counts as the same as a.
QList<QPointer<BarButtonItem>> guarded(const QList<BarButtonItem*>& items)
{
    QList<QPointer<BarButtonItem>> result;
    for (BarButtonItem* item : items) {
        if (item)
            result.append(item);
    }
    return result;
}
}

NavigationItem::NavigationItem(QObject* parent)
    : QObject(parent)
{
}

NavigationItem::~NavigationItem()
{
    // The view may have the bar as its parent or no parent at all, so it is deleted here
    // explicitly. If it is already gone the pointer is null and delete does nothing.
    delete titleView_.data();
}

void NavigationItem::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget* view)
{
    // This check also protects the view: without it, setting the same one again would delete it
    // and then store it.
    if (titleView_ == view)
        return;
    // The old view goes before changed() is emitted; by then the guarded pointers to it read null.
    delete titleView_.data();
    titleView_ = view;
    emit changed();
}

void NavigationItem::setBackButtonTitle(const QString& title)
{
    if (backButtonTitle_ == title)
        return;
    backButtonTitle_ = title;
    emit changed();
}

QList<BarButtonItem*> NavigationItem::leftBarButtonItems() const
{
    return alive(left_);
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem*>& items)
{
    // The same items again change nothing: the bar is not built anew.
    if (alive(guarded(items)) == leftBarButtonItems())
        return;
    adopt(items);
    left_ = guarded(items);
    emit changed();
}

BarButtonItem* NavigationItem::leftBarButtonItem() const
{
    const auto items = leftBarButtonItems();
    return items.isEmpty() ? nullptr : items.first();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item)
{
    setLeftBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

QList<BarButtonItem*> NavigationItem::rightBarButtonItems() const
{
    return alive(right_);
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem*>& items)
{
    // As on the left, equal lists leave the bar alone.
    if (alive(guarded(items)) == rightBarButtonItems())
        return;
    adopt(items);
    right_ = guarded(items);
    emit changed();
}

BarButtonItem* NavigationItem::rightBarButtonItem() const
{
    const auto items = rightBarButtonItems();
    return items.isEmpty() ? nullptr : items.first();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item)
{
    setRightBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

void NavigationItem::setHidesBackButton(bool hides, bool animated)
{
    Q_UNUSED(animated);
    if (hidesBackButton_ == hides)
        return;
    hidesBackButton_ = hides;
    emit changed();
}

void NavigationItem::setLeftItemsSupplementBackButton(bool supplement)
{
    if (leftItemsSupplementBackButton_ == supplement)
        return;
    leftItemsSupplementBackButton_ = supplement;
    emit changed();
}

void NavigationItem::adopt(const QList<BarButtonItem*>& items)
{
    for (BarButtonItem* item : items) {
        if (!item)
            continue;
        // An item that already has a parent stays with that owner; one without would otherwise
        // have nobody to delete it.
        if (!item->parent())
            item->setParent(this);
        // A changed or deleted item changes what the bar shows.
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
        // By the time destroyed() is emitted the guarded pointers are null, so the bar rebuilds
        // without the item. Unique connections keep an item that is set repeatedly at one signal
        // per change.
        connect(item, &QObject::destroyed, this, &NavigationItem::changed, Qt::UniqueConnection);
    }
}
