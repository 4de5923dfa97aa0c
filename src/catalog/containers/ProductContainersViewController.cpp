/*
 * Shows the product containers as a table and turns taps and the "+" prompt into a details screen.
 * Each appearance requests the list again; the answer replaces productContainers, and the table is
 * rebuilt from it, so a row number is an index into that list. Tapped and newly named containers
 * both go through openContainer. A delete goes out on the write road, and its row stays until
 * deleteAnswered handles the outcome. Answers arrive later, so their callbacks hold the screen
 * through a QPointer and do nothing once it is gone.
 */
#include "catalog/containers/ProductContainersViewController.h"

#include "catalog/containers/ContainerWrites.h"
#include "catalog/containers/ProductContainerDetailsViewController.h"
#include "catalog/containers/StockLooks.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/GestureRecognizer.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/ContainerRecords.h"
#include "records/Formatting.h"
#include "ui/MenuButton.h"
#include "ui/ScreenHelpers.h"

#include <QLabel>
#include <QVBoxLayout>

// The labels are stacked top to bottom and start empty; reloadData fills them for its row.
ProductContainerCell::ProductContainerCell(QWidget* parent)
    : QWidget(parent)
    , lfFileName(new QLabel(this))
    , lfDate(new QLabel(this))
    , lfFileStatus(new QLabel(this))
{
    lfFileName->setObjectName(QStringLiteral("lfFileName"));
    lfDate->setObjectName(QStringLiteral("lfDate"));
    lfFileStatus->setObjectName(QStringLiteral("lfFileStatus"));
    // The name is text a user typed. QLabel's automatic format would draw a name such as
    // "<b>x</b>" as markup; plain text shows it as it was entered.
    for (QLabel* label : {lfFileName, lfDate, lfFileStatus})
        label->setTextFormat(Qt::PlainText);
    lfDate->setStyleSheet(QStringLiteral("font-size: 14px; color: rgb(120, 120, 128);"));
    // No colour is set here: stocklooks::setTextColour keeps this sheet as its base and appends
    // the colour to it.
    lfFileStatus->setStyleSheet(QStringLiteral("font-size: 14px;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);
    layout->addWidget(lfFileName);
    layout->addWidget(lfDate);
    layout->addWidget(lfFileStatus);
    setMinimumHeight(76);
}

ProductContainersViewController::ProductContainersViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("productContainersViewController"));
}

ProductContainersViewController::~ProductContainersViewController() = default;

void ProductContainersViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Product Containers")));
    tableView = new StockTable(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView);
    connect(tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { didSelectRow(tableView->row(item)); });
    connect(tableView, &StockTable::deleteRequested, this,
            [this](int row) { commitEditingStyle(StockTable::EditingStyle::Delete, row); });
    add = new BarButtonItem(BarButtonItem::SystemItem::Add, [this] { addItem(); }, this);
    add->setObjectName(QStringLiteral("add"));
}

void ProductContainersViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    SlideMenu::installMenuButton(this);
    // Set again on each appearance, because a failed load or a lost delete answer takes both
    // buttons away.
    navigationItem()->setRightBarButtonItems({editButtonItem(), add.data()});
    QPointer<ProductContainersViewController> self(this);
    StateController::shared().loadProductContainers(
        [self](std::optional<QList<std::shared_ptr<ProductContainer>>> containers) {
            if (self)
                self->containersLoaded(containers);
        });
}

// No value means the load failed: the rows of an earlier load stay, but without Edit and "+" until
// the next appearance. An empty list is a proper answer and empties the table.
void ProductContainersViewController::containersLoaded(
    const std::optional<QList<std::shared_ptr<ProductContainer>>>& containers)
{
    if (!containers) {
        NetworkController::showNoConnectionAlert(this);
        navigationItem()->setRightBarButtonItems({});
        return;
    }
    productContainers = *containers;
    // The row builder and deleteAnswered dereference entries without a check, so null ones are
    // dropped before the table is built.
    productContainers.removeAll(nullptr);
    reloadData();
}

void ProductContainersViewController::reloadData()
{
    // setEditing also leads here and can run before viewDidLoad has made the table.
    if (!tableView)
        return;
    tableView->reload(
        int(productContainers.size()),
        [this](int row) {
            const std::shared_ptr<ProductContainer>& container = productContainers.at(row);
            auto* cell = new ProductContainerCell;
            cell->lfFileName->setText(container->productContainerName);
            QFont bold = cell->lfFileName->font();
            bold.setBold(true);
            bold.setPixelSize(17);
            cell->lfFileName->setFont(bold);
            cell->lfDate->setText(relativeTimeText(container->createTime));
            cell->lfFileStatus->setText(localized(QStringLiteral("Exported")));
            stocklooks::setTextColour(cell->lfFileStatus, stocklooks::kGreen);
            return cell;
        },
        [this](int row) { return canEditRow(row); });
}

// QListWidget::row gives -1 for an item it no longer holds, so the range is checked before the
// list is indexed.
void ProductContainersViewController::didSelectRow(int row)
{
    if (row >= 0 && row < productContainers.size())
        openContainer(productContainers.at(row));
}

void ProductContainersViewController::openContainer(const std::shared_ptr<ProductContainer>& container)
{
    // Checked before the details screen is made, so none is created with no navigation to take it.
    NavigationController* navigation = navigationController();
    if (!navigation || !container)
        return;
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    auto* details = Storyboard::instantiate<ProductContainerDetailsViewController>(
        storyboard, QStringLiteral("productContainerDetailsViewController"));
    if (!details)
        return;
    // Set before the push, since the details screen works on this container as soon as it appears.
    // The pointer is shared: changes made there are changes to the listed object.
    details->productContainer = container;
    navigation->pushViewController(details, true);
}

void ProductContainersViewController::addItem()
{
    auto* alert = new AlertController(QString(), localized(QStringLiteral("Insert the file name")));
    alert->addTextField([](AlertTextField* field) { Util::configurePromptTextField(field); });
    QPointer<ProductContainersViewController> self(this);
    // The Apply handler reads the field only when pressed, so it reaches the alert through a
    // guarded pointer rather than keeping a raw one.
    QPointer<AlertController> guard(alert);
    alert->addAction(localized(QStringLiteral("Apply")), AlertAction::Style::Default, [self, guard] {
        if (!self || !guard)
            return;
        // The name as typed: an empty field names the container with empty text.
        const QList<AlertTextField*> fields = guard->textFields();
        // Without a field the name has no value and createContainer stops; an empty field still
        // gives a value and opens the details screen.
        self->createContainer(fields.isEmpty() || !fields.first() ? std::nullopt
                                                                  : std::optional<QString>(fields.first()->text()));
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(alert, true);
}

// The new container is not put into productContainers: it shows in the table only once a later
// load lists it.
void ProductContainersViewController::createContainer(const std::optional<QString>& name)
{
    if (!name)
        return;
    auto container = std::make_shared<ProductContainer>();
    container->productContainerName = *name;
    openContainer(container);
}

void ProductContainersViewController::setEditing(bool editing, bool animated)
{
    // The base class goes first: canEditRow reads isEditing(), and the reload asks it again for
    // each row.
    ViewController::setEditing(editing, animated);
    reloadData();
}

bool ProductContainersViewController::canEditRow(int row) const
{
    return isEditing() && row >= 0 && row < productContainers.size();
}

void ProductContainersViewController::commitEditingStyle(StockTable::EditingStyle style, int row)
{
    if (style != StockTable::EditingStyle::Delete || row < 0 || row >= productContainers.size())
        return;
    // Held by value, so the container outlives a reload that replaces the list while the request
    // is out. The row number is not kept, as it may point at another container by then.
    const std::shared_ptr<ProductContainer> container = productContainers.at(row);
    QPointer<ProductContainersViewController> self(this);
    // While a write of the container is out (its save, or this delete), another adds nothing.
    WriteRoad::shared().submit(containerwrites::remove(container, this), [self, container](const WriteOutcome& outcome) {
        if (self)
            self->deleteAnswered(container, outcome);
    });
}

void ProductContainersViewController::deleteAnswered(const std::shared_ptr<ProductContainer>& container,
                                                     const WriteOutcome& outcome)
{
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done:
        // The container deleted, wherever it is now: the list may have been loaded again
        // (other objects, another order) while the request was out.
        productContainers.removeIf([&container](const std::shared_ptr<ProductContainer>& listed) {
            // Matched by id, since a reloaded list holds different objects for the same
            // containers. If the container has already left the list, nothing is removed.
            return listed->productContainerId == container->productContainerId;
        });
        reloadData();
        return;
    case WriteOutcome::Kind::Refused:
        // The back office keeps it: so does the list.
        Util::showAlert(this, outcome.message(localized(QStringLiteral("WriteRefused"))), Util::kAppTitle);
        return;
    // Without an answer it is not known whether the container was deleted, so its row stays.
    // Editing is ended here because the Edit button that would end it has just been removed; the
    // next appearance loads the list and brings the buttons back.
    case WriteOutcome::Kind::Lost:
        NetworkController::showNoConnectionAlert(this);
        navigationItem()->setRightBarButtonItems({});
        setEditing(false, false);
        return;
    // The request did not go out, so the list, the buttons and the editing mode stay as they are
    // and the delete can be tried again.
    case WriteOutcome::Kind::Unsent:
        Util::showAlert(this, outcome.message(localized(QStringLiteral("WriteNotSent"))), Util::kAppTitle);
        return;
    }
}
