#pragma once
#include "platform/LWPrint.h"
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <optional>

class QLabel;
class QListWidget;

// The label printers found on the network, as the kit describes them ("BonjourName" above
// "type"); tapping one hands it to the delegate. Both a tap and Done stop the search and go
// back to the work order's detail.
class DiscoverTableViewController : public ViewController, public LWPrintDiscoverPrinterDelegate
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegate WRITE setDelegate)
public:
    explicit DiscoverTableViewController(QWidget* parent = nullptr);
    ~DiscoverTableViewController() override;

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    const QString CELL_IDENTIFIER = QStringLiteral("DiscoverPrinteCell");
    LWPrintDiscoverPrinter* discover() const { return discover_; }
    const std::optional<QList<QVariantMap>>& printers() const { return printers_; }

    void didFindPrinter(LWPrintDiscoverPrinter* discover, const QVariantMap& printer) override;
    void didRemovePrinter(LWPrintDiscoverPrinter* discover, const QVariantMap& printer) override;

    // A row tapped, and the Done button.
    void didSelectRow(int row);
    void doneButton();
    // Pops back to the first "workOrderDetail" screen of the stack; nothing when there is none.
    void returnToWorkOrderDetail();

    QListWidget* tableView() const { return tableView_; }

protected:
    void viewDidLoad() override;

private:
    void reloadData();
    void stopDiscovery();

    QPointer<QObject> delegate_;
    QPointer<LWPrintDiscoverPrinter> discover_;
    std::optional<QList<QVariantMap>> printers_;
    QListWidget* tableView_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
};
