/*
 * Shows the label printers that a running search reports and hands the tapped one to the delegate.
 * viewDidLoad builds the list and starts the search; the find and remove callbacks then change
 * printers_ and redraw through reloadData. Rows are built in the order of printers_, so a row
 * number is also an index into it. A tap and Done both stop the search before popping back to the
 * work order.
 */
#include "printing/label/DiscoverTableViewController.h"

#include "backoffice/SettingsController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "printing/PrintingLog.h"
#include "printing/label/DiscoverTableViewControllerDelegate.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

constexpr int kLabelPrinterRowHeight = 72;

// The default cell: the printer's name over its type.
QWidget* makeCell(const QString& identifier, const QVariantMap& printer)
{
    auto* cell = new QWidget;
    cell->setObjectName(identifier);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->setSpacing(2);
    auto* title = new QLabel(cell);
    title->setObjectName(QStringLiteral("textLabel"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    auto* detail = new QLabel(cell);
    detail->setObjectName(QStringLiteral("detailTextLabel"));
    detail->setStyleSheet(QStringLiteral("color: #6d6d72;"));
    const QVariant name = printer.value(QStringLiteral("BonjourName"));
    const QVariant type = printer.value(QStringLiteral("type"));
    // A missing key or a value that is not a string leaves the label empty; nothing is converted
    // to text.
    title->setText(name.typeId() == QMetaType::QString ? name.toString() : QString());
    detail->setText(type.typeId() == QMetaType::QString ? type.toString() : QString());
    // The texts come from devices on the network, and a label would otherwise guess their format:
    // plain text shows a name such as "<b>Desk</b>" as it is written.
    title->setTextFormat(Qt::PlainText);
    detail->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addWidget(detail);
    return cell;
}

}

DiscoverTableViewController::DiscoverTableViewController(QWidget* parent) : ViewController(parent)
{
}

DiscoverTableViewController::~DiscoverTableViewController()
{
    // The search object may still exist while this screen is being destroyed, so it must forget
    // its delegate first or it could call back into a dead object. discover_ is a QPointer and
    // reads null if the search has already gone.
    if (discover_)
        discover_->setDelegate(nullptr);
}

void DiscoverTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Label printers")));
    auto* done = new BarButtonItem(BarButtonItem::SystemItem::Done, [this] { doneButton(); }, this);
    done->setObjectName(QStringLiteral("doneButton"));
    navigationItem()->setRightBarButtonItem(done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tableView_ = new QListWidget(this);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(tableView_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { didSelectRow(tableView_->row(item)); });
    layout->addWidget(tableView_);
    emptyLabel_ = new QLabel(localized(QStringLiteral("Searching for label printers…")), this);
    emptyLabel_->setObjectName(QStringLiteral("searchingLabel"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setStyleSheet(QStringLiteral("color: #6d6d72; padding: 24px;"));
    layout->addWidget(emptyLabel_);

    if (!printers_)
        printers_ = QList<QVariantMap>();
    // An existing search is kept, so running this again would not start a second one beside it.
    if (!discover_) {
        const std::optional<int> type = SettingsController::shared().printerDiscoverType();
        if (!type)
            qCWarning(lcPrinting) << "Label printer search without a saved label-printer setting: Wi-Fi assumed";
        // Without a saved type the search runs with 1, the Wi-Fi named in the warning above.
        discover_ = new LWPrintDiscoverPrinter({}, type.value_or(1), this);
        // Set before the start, so that a printer found at once is already reported here.
        discover_->setDelegate(this);
        discover_->startDiscover();
    }
    reloadData();
}

void DiscoverTableViewController::reloadData()
{
    // Before viewDidLoad has made the list there is nothing to draw. printers_ keeps what has been
    // reported, and the call at the end of viewDidLoad shows it.
    if (!tableView_)
        return;
    tableView_->clear();
    const QList<QVariantMap> printers = printers_.value_or(QList<QVariantMap>());
    for (const QVariantMap& printer : printers) {
        auto* item = new QListWidgetItem(tableView_);
        // The list does not take a row's height from the widget placed on it, so the item has to
        // state it.
        item->setSizeHint(QSize(0, kLabelPrinterRowHeight));
        // The list takes ownership of the cell, which makeCell creates without a parent; clear()
        // deletes it along with its item.
        tableView_->setItemWidget(item, makeCell(CELL_IDENTIFIER, printer));
    }
    emptyLabel_->setVisible(printers.isEmpty());
}

void DiscoverTableViewController::didFindPrinter(LWPrintDiscoverPrinter*, const QVariantMap& printer)
{
    if (!printers_)
        printers_ = QList<QVariantMap>();
    // Entries are not compared here: a printer reported twice takes two rows, and each removal
    // takes out one of them.
    printers_->append(printer);
    reloadData();
}

void DiscoverTableViewController::didRemovePrinter(LWPrintDiscoverPrinter*, const QVariantMap& printer)
{
    if (printers_) {
        // Whole maps are compared, so an entry is found only if its keys and values all equal
        // those reported on removal. Without a match the list stays as it was.
        const qsizetype at = printers_->indexOf(printer);
        if (at >= 0)
            printers_->removeAt(at);
    }
    reloadData();
}

void DiscoverTableViewController::didSelectRow(int row)
{
    if (!printers_ || row < 0 || row >= printers_->size())
        return;
    // A copy, so the choice stays valid even if printers_ changes while the delegate is running.
    const QVariantMap printer = printers_->at(row);
    if (auto* delegate = dynamic_cast<DiscoverTableViewControllerDelegate*>(delegate_.data()))
        delegate->discoverView(this, printer);
    stopDiscovery();
    returnToWorkOrderDetail();
}

void DiscoverTableViewController::doneButton()
{
    stopDiscovery();
    returnToWorkOrderDetail();
}

void DiscoverTableViewController::stopDiscovery()
{
    if (discover_)
        discover_->stopDiscover();
}

void DiscoverTableViewController::returnToWorkOrderDetail()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const QList<ViewController*> stack = navigation->viewControllers();
    // The loop walks its own copy of the stack and returns after the first pop, so at most one pop
    // happens. Without a matching screen this one stays open, although its callers have already
    // stopped the search.
    for (ViewController* screen : stack) {
        if (screen && screen->storyboardIdentifier() == u"workOrderDetail") {
            navigation->popToViewController(screen, false);
            return;
        }
    }
}
