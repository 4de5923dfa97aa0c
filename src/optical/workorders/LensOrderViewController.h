#pragma once
#include "platform/ViewController.h"
#include "records/LensOrder.h"
#include "ui/SlideMenuControllerDelegate.h"

#include <QList>
#include <QPointer>

class QLabel;
class QTableWidget;

// The store's lens orders as the lens supplier reports them, fetched again each time the
// screen is shown (LoginRequest::login); a failed fetch keeps the list shown before. A row
// opens the order's detail.
class LensOrderViewController : public ViewController, public SlideMenuControllerDelegate
{
    Q_OBJECT
public:
    explicit LensOrderViewController(QWidget* parent = nullptr);

    QPointer<QTableWidget> tableView;
    QList<LensOrder> lensOrders;

    // What a row shows under the commission: the order's number, its date and its station
    // when they are there.
    static QString detailText(const LensOrder& order);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void reloadData();
    void openOrder(int row);
};

// One row of the lens-order list ("Cell"): the commission over the order's number.
class LensOrderCell : public QWidget
{
    Q_OBJECT
public:
    explicit LensOrderCell(QWidget* parent = nullptr);

    QPointer<QLabel> textLabel;
    QPointer<QLabel> detailTextLabel;
};
