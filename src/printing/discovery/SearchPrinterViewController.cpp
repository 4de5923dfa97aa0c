/*
 * Runs a printer search and shows what it finds as a list to tap. Start empties the list and
 * begins a discovery with this object as its delegate; each device reported is appended to
 * printerList_ and the table is rebuilt from it. A tap is turned back into a device by its row
 * number, so the table's rows must stay in the order of printerList_. Stop, a new Start and
 * leaving the screen all end the search through stopDiscovery().
 */
#include "printing/discovery/SearchPrinterViewController.h"

#include "backoffice/SearchPrinterViewDelegate.h"
#include "platform/Localization.h"
#include "printing/PrintingLog.h"
#include "printing/discovery/PrinterCustomCell.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 72;
constexpr int kButtonHeight = 48;

bool hasAddress(const QString& text)
{
    return !text.isEmpty();
}

}

SearchPrinterViewController::SearchPrinterViewController(QWidget* parent) : ViewController(parent)
{
}

SearchPrinterViewController::~SearchPrinterViewController() = default;

void SearchPrinterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Printers")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 0);
    buttons->setSpacing(16);
    startButton_ = new QPushButton(localized(QStringLiteral("Start")), this);
    startButton_->setObjectName(QStringLiteral("startButton"));
    stopButton_ = new QPushButton(localized(QStringLiteral("Stop")), this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    for (QPushButton* button : {startButton_.data(), stopButton_.data()}) {
        button->setMinimumHeight(kButtonHeight);
        button->setMinimumWidth(160);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    connect(startButton_, &QPushButton::clicked, this, &SearchPrinterViewController::startButton_Click);
    connect(stopButton_, &QPushButton::clicked, this, &SearchPrinterViewController::stopButton_Click);
    layout->addLayout(buttons);

    tableView_ = new QListWidget(this);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The item's current row is its index in printerList_, because reloadData() adds the items in
    // that order.
    connect(tableView_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { didSelectRow(tableView_->row(item)); });
    layout->addWidget(tableView_, 1);
}

void SearchPrinterViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    startButton_->setEnabled(true);
    stopButton_->setEnabled(false);
}

void SearchPrinterViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The discovery was given this object as its delegate, so it is ended before the screen goes
    // and the list is emptied.
    stopDiscovery();
    printerList_.clear();
}

void SearchPrinterViewController::startButton_Click()
{
    printerList_.clear();
    filterOption_.setDeviceType(1);
    filterOption_.setPortType(0);
    startButton_->setEnabled(false);
    stopButton_->setEnabled(true);
    // A search still running from the last Start ends first, so that this one can begin.
    stopDiscovery();
    Epos2Discovery::start(filterOption_, this);
    reloadData();
}

void SearchPrinterViewController::stopButton_Click()
{
    startButton_->setEnabled(true);
    stopButton_->setEnabled(false);
    stopDiscovery();
}

void SearchPrinterViewController::stopDiscovery()
{
    // The kit answers busy while it winds a search down; a kit that never stops answering so
    // must not hold the screen for ever.
    for (int attempt = 0; attempt < kMaxStopAttempts; ++attempt) {
        // Only a busy answer is asked again, at once and without a pause; any other answer, an
        // error included, ends the loop.
        if (Epos2Discovery::stop() != Epos2Discovery::kErrProcessing)
            return;
    }
    qCWarning(lcPrinting) << "The printer search did not stop after" << kMaxStopAttempts << "attempts";
}

void SearchPrinterViewController::onDiscovery(const Epos2DeviceInfo& deviceInfo)
{
    // Each report adds a row at the end, without a look for the same device further up.
    printerList_.append(deviceInfo);
    reloadData();
}

void SearchPrinterViewController::reloadData()
{
    // The pointer is null until viewDidLoad() has made the table, and again once the table is
    // destroyed.
    if (!tableView_)
        return;
    tableView_->clear();
    for (const Epos2DeviceInfo& device : std::as_const(printerList_)) {
        auto* item = new QListWidgetItem(tableView_);
        // The list takes the row's height from the item and not from the cell put on it; without
        // this hint the cell would be squeezed into a text row.
        item->setSizeHint(QSize(0, kRowHeight));
        auto* cell = new PrinterCustomCell;
        QFont bold = cell->printerName()->font();
        bold.setBold(true);
        cell->printerName()->setFont(bold);
        cell->printerName()->setText(device.getDeviceName());
        if (hasAddress(device.getIpAddress())) {
            cell->wifiImage()->setPixmap(QPixmap::fromImage(PrinterCustomCell::image(QStringLiteral("wi-fi.png"))));
            cell->printerAddress()->setText(device.getIpAddress());
        } else {
            cell->wifiImage()->clear();
        }
        // Set after the network address: a printer with both shows both icons, and the label keeps
        // the Bluetooth address.
        if (hasAddress(device.getBdAddress())) {
            cell->bluetoothImage()->setPixmap(
                QPixmap::fromImage(PrinterCustomCell::image(QStringLiteral("bluetooth.png"))));
            cell->printerAddress()->setText(device.getBdAddress());
        } else {
            cell->bluetoothImage()->clear();
        }
        // The table takes ownership of the cell, so the clear() of the next reload deletes it
        // together with its item.
        tableView_->setItemWidget(item, cell);
    }
}

void SearchPrinterViewController::didSelectRow(int row)
{
    // Null when no delegate was set, when it has been destroyed (delegate_ is a QPointer) or when
    // it does not implement the interface; the tap then does nothing.
    auto* delegate = dynamic_cast<SearchPrinterViewDelegate*>(delegate_.data());
    if (!delegate || row < 0 || row >= printerList_.size())
        return;
    // A copy, because the delegate may leave this screen in answer, and viewWillDisappear()
    // empties the list.
    const Epos2DeviceInfo device = printerList_.at(row);
    // The network address wins over the Bluetooth one, and the target is used only when both are
    // empty.
    QString address = device.getTarget();
    if (hasAddress(device.getIpAddress()))
        address = device.getIpAddress();
    else if (hasAddress(device.getBdAddress()))
        address = device.getBdAddress();
    delegate->printerSelected(device.getDeviceName(), address);
}
