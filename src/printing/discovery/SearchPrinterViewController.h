#pragma once
#include "platform/Epos2Discovery.h"
#include "platform/ViewController.h"

#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>


// Searches the network and Bluetooth for receipt printers and hands the one the user taps to
// the delegate (a SearchPrinterViewDelegate given through the "delegate" property) as its
// name and address. The screen stays open: the delegate decides what follows.
class SearchPrinterViewController : public ViewController, public Epos2DiscoveryDelegate
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegate WRITE setDelegate)
public:
    explicit SearchPrinterViewController(QWidget* parent = nullptr);
    ~SearchPrinterViewController() override;

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    void startButton_Click();
    void stopButton_Click();
    void onDiscovery(const Epos2DeviceInfo& deviceInfo) override;
    void didSelectRow(int row);

    const QList<Epos2DeviceInfo>& printerList() const { return printerList_; }
    QPushButton* startButton() const { return startButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QListWidget* tableView() const { return tableView_; }

    // The most times one stop asks the kit while it answers busy.
    static constexpr int kMaxStopAttempts = 50;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void reloadData();
    void stopDiscovery();

    QPointer<QPushButton> startButton_;
    QPointer<QListWidget> tableView_;
    QPointer<QPushButton> stopButton_;
    QList<Epos2DeviceInfo> printerList_;
    Epos2FilterOption filterOption_;
    QPointer<QObject> delegate_;
};
