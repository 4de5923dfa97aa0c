#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <QStringList>

class QTableWidget;

// The reports menu: receipts, commissions, charts, electronic invoices and health-expense
// receipts, or the first three only for the company codes that have no electronic documents.
// A row opens its screen by position, on this screen's navigation stack, handing it nothing.
class ReportViewController : public ViewController
{
    Q_OBJECT
public:
    // The destinations of rows 0 to 4 ("Main" storyboard).
    static const QStringList& rowIdentifiers();
    // Whether a store setup's client name (upper-cased, not trimmed) is one of the codes
    // that see three rows.
    static bool isShortMenuClient(const QString& clientName);

    explicit ReportViewController(QWidget* parent = nullptr);

    QPointer<QTableWidget> tableView;
    QStringList reportMenus;

    void selectRow(int row);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void reloadData();
};
