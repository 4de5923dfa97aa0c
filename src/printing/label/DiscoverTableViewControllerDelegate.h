#pragma once
#include <QVariantMap>

class DiscoverTableViewController;

// Told which label printer the user picked. Optional: the screen's "delegate" property is any
// QObject, and only one that implements this protocol is told.
class DiscoverTableViewControllerDelegate
{
public:
    virtual ~DiscoverTableViewControllerDelegate() = default;
    virtual void discoverView(DiscoverTableViewController* discoverView, const QVariantMap& printerInfo) = 0;
};
