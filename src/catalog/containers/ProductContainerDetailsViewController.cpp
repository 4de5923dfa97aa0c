/*
 * Shows a product container's rows and lets the user count products into it by barcode. Barcodes
 * come from the entry field or the scanner, are decoded by StateController and end in
 * addProductRow, which changes the container's row list. The table mirrors that list, row n
 * showing entry n, so a change to its order or length must be followed by reloadData, and
 * refreshCount brings the totals up to date. Cells report quantities back through the delegate
 * methods. Leaving editing submits the save, and saveAnswered either closes the screen or returns
 * it to editing.
 */
#include "catalog/containers/ProductContainerDetailsViewController.h"

#include "catalog/containers/ContainerWrites.h"
#include "catalog/containers/StockLooks.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/GestureRecognizer.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Stepper.h"
#include "platform/Storyboard.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/ContainerRecords.h"
#include "records/Money.h"
#include "records/ProductRecords.h"
#include "ui/ScreenHelpers.h"
#include "ui/WedgeCodeReader.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The border of the scanner and check buttons.
const QColor kContainerButtonBorder = QColor::fromRgbF(0.12f, 0.56f, 1.0f, 1.0f);
}

ProductContainerDetailsViewController::ProductContainerDetailsViewController(QWidget* parent)
    : ViewController(parent)
    , productContainer(std::make_shared<ProductContainer>())
{
    setObjectName(QStringLiteral("productContainerDetailsViewController"));
}

ProductContainerDetailsViewController::~ProductContainerDetailsViewController() = default;

// ---- Life cycle ---------------------------------------------------------------------------------

void ProductContainerDetailsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    tfBarcode = new QLineEdit(this);
    tfBarcode->setObjectName(QStringLiteral("tfBarcode"));
    tfBarcode->setMinimumHeight(50);
    btCheck = new QPushButton(QStringLiteral("✓"), this);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    btBarcodeScanner = new QPushButton(QStringLiteral("▤"), this);
    btBarcodeScanner->setObjectName(QStringLiteral("btBarcodeScanner"));
    for (QPushButton* button : {btCheck.data(), btBarcodeScanner.data()})
        button->setFixedSize(60, 50);
    lfDetailsCount = new QLabel(this);
    lfDetailsCount->setObjectName(QStringLiteral("lfDetailsCount"));
    lfDetailsCount->setTextFormat(Qt::PlainText);
    lfDetailsCount->setStyleSheet(QStringLiteral("font-size: 17px;"));
    tableView = new StockTable(this);
    tableView->setObjectName(QStringLiteral("tableView"));

    auto* entry = new QHBoxLayout;
    entry->setContentsMargins(16, 12, 16, 4);
    entry->setSpacing(10);
    entry->addWidget(tfBarcode, 1);
    entry->addWidget(btCheck);
    entry->addWidget(btBarcodeScanner);
    auto* count = new QHBoxLayout;
    count->setContentsMargins(16, 4, 16, 8);
    count->addWidget(lfDetailsCount);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(entry);
    layout->addLayout(count);
    layout->addWidget(tableView, 1);

    // A wedge scanner ends its code with Return, which the field takes as the line feed.
    wedgeReader_ = new WedgeCodeReader(tfBarcode, [self = QPointer<ProductContainerDetailsViewController>(this)](const QString& code) {
        if (self)
            self->decodeTyped(code);
    });
    connect(btCheck, &QPushButton::clicked, this, &ProductContainerDetailsViewController::btCheck_Click);
    connect(tableView, &StockTable::deleteRequested, this,
            [this](int row) { commitEditingStyle(StockTable::EditingStyle::Delete, row); });
    // WriteRoad is shared, so the signal can name other records too; only this container's key
    // matters here. The key is built anew at each signal, so it follows whichever container the
    // screen holds by then.
    connect(&WriteRoad::shared(), &WriteRoad::outChanged, this, [this](const QString& key) {
        if (productContainer && key == containerwrites::key(*productContainer))
            updateEditButton();
    });

    tfBarcode->setPlaceholderText(localized(QStringLiteral("TypeBarcode")));
    refreshCount();
    // The scanner shows while its button is held; the button has no tap action.
    scannerPress_ = new LongPressGestureRecognizer([this](GestureRecognizer* sender) { handleLongPressWithSender(sender); });
    scannerPress_->setMinimumPressDuration(kScannerPressSeconds);
    scannerPress_->attachTo(btBarcodeScanner);
}

void ProductContainerDetailsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Dropping the old connections first keeps one of each: a second appearance without a
    // disappearance between would otherwise run the handlers twice.
    disconnect(keyboardShown_);
    disconnect(keyboardHidden_);
    keyboardShown_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardDidShow, this,
                             &ProductContainerDetailsViewController::keyboardDidShowWithNotification);
    keyboardHidden_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardWillHide, this,
                              &ProductContainerDetailsViewController::keyboardWillHideWithNotification);
    navigationItem()->setRightBarButtonItems({editButtonItem()});
    updateLeftBarButtons();
    // A save sent earlier may still be out when the screen appears; the signal tells of changes,
    // not of the state found here.
    updateEditButton();
    setTitle(productContainer ? productContainer->productContainerName : QString());
    QFont bold = tfBarcode->font();
    bold.setBold(true);
    bold.setPixelSize(21);
    tfBarcode->setFont(bold);
    tfBarcode->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    styleButton(btBarcodeScanner);
    styleButton(btCheck);
    // The device's rows stay when the screen comes back; the back office's are read once.
    if (!rowsAsked_ || !productContainer || productContainer->productContainerDetails.isEmpty())
        loadRows();
    for (QWidget* input : {static_cast<QWidget*>(tfBarcode), static_cast<QWidget*>(btCheck),
                           static_cast<QWidget*>(btBarcodeScanner)})
        input->setEnabled(isEditing());
}

void ProductContainerDetailsViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    disconnect(keyboardShown_);
    disconnect(keyboardHidden_);
    endTextEditing();
}

void ProductContainerDetailsViewController::styleButton(QPushButton* button)
{
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 5px; background: white;"
                                         " font-size: 24px; color: %1; }"
                                         " QPushButton:disabled { color: rgb(170, 170, 170); }")
                              .arg(kContainerButtonBorder.name()));
}

void ProductContainerDetailsViewController::endTextEditing()
{
    // Typing ends by losing the focus, provided the focus lies inside this screen. A focused field
    // in another window keeps it.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

// ---- Rows ---------------------------------------------------------------------------------------

void ProductContainerDetailsViewController::loadRows()
{
    // Set before the answer, so a return to a container that has rows does not read them again
    // over the counted ones. While the list is empty, viewWillAppear asks again despite the flag,
    // so a failed first load gets another try.
    rowsAsked_ = true;
    QPointer<ProductContainerDetailsViewController> self(this);
    StateController::shared().loadProductContainerDetails(
        productContainer, [self](std::shared_ptr<DecodeStylesAndBarcodes::DecodeStylesResult> reply) {
            if (!self || !self->productContainer)
                return;
            // Checked in this order: no answer at all, a message from the back office, an answer
            // without a product list. Each of these leaves the rows as they are; a list, even an
            // empty one, replaces them.
            if (!reply) {
                NetworkController::showNoConnectionAlert(self);
                return;
            }
            if (reply->resultMessage) {
                Util::showAlert(self, *reply->resultMessage, Util::kAppTitle);
                return;
            }
            if (!reply->products) {
                Util::showErrorAlert(
                    self, localized(QStringLiteral("The operation cannot be completed for the moment. Please try again later.")));
                return;
            }
            ProductContainer& container = *self->productContainer;
            // The back office's rows with its quantities: none of them counts up another.
            container.productContainerDetails.clear();
            container.productContainerDetails = container.detailsForProducts(*reply->products);
            if (container.productContainerDetails.isEmpty()) {
                // An empty container opens straight in editing, ready for its first barcode. The
                // flag is set before reloadData below, because the cells take their enabled state
                // from it.
                self->ViewController::setEditing(true, true);
                for (QWidget* input : {static_cast<QWidget*>(self->tfBarcode), static_cast<QWidget*>(self->btCheck),
                                       static_cast<QWidget*>(self->btBarcodeScanner)})
                    input->setEnabled(true);
            }
            self->reloadData();
            self->refreshCount();
        });
}

void ProductContainerDetailsViewController::reloadData()
{
    if (!tableView || !productContainer)
        return;
    // A field being edited goes with its cell: its typing ends first.
    endTextEditing();
    const auto& rows = productContainer->productContainerDetails;
    tableView->reload(
        int(rows.size()),
        [this, &rows](int row) {
            // A row without a record still gets a cell, with empty texts and a quantity of 0, so
            // that cells and list entries stay in step.
            const std::shared_ptr<ProductContainerDetails>& detail = rows.at(row);
            auto* cell = new ProductContainerDetailCell;
            cell->setObjectName(QStringLiteral("cell"));
            QFont bold = cell->lfTitle->font();
            bold.setBold(true);
            bold.setPixelSize(21);
            cell->lfTitle->setFont(bold);
            cell->lfTitle->setText(detail ? detail->barcode : QString());
            cell->lfSubtitle->setText(detail ? detail->productName + QStringLiteral(" - ") + detail->productCode : QString());
            const qint64 quantity = detail ? detail->quantity : 0;
            cell->tfQuantity->setText(QString::number(quantity));
            cell->stQuantity->setValue(double(quantity));
            // Set after the field and stepper are filled, so nothing the cell might report while
            // being filled comes back here as a user's change.
            cell->delegate = this;
            cell->setInputEnabled(isEditing());
            return cell;
        },
        [this](int row) { return canEditRow(row); });
}

ProductContainerDetailCell* ProductContainerDetailsViewController::cellForRow(int row) const
{
    return tableView ? tableView->cellAt<ProductContainerDetailCell>(row) : nullptr;
}

void ProductContainerDetailsViewController::refreshCount()
{
    qint64 rows = 0;
    qint64 quantity = 0;
    if (productContainer) {
        // A null entry counts as a row with a quantity of 0: entries of 3, none and 5 give 3 rows
        // and a quantity of 8.
        for (const auto& detail : productContainer->productContainerDetails) {
            ++rows;
            quantity = saturatingSum(quantity, detail ? detail->quantity : 0);
        }
    }
    if (lfDetailsCount)
        lfDetailsCount->setText(localized(QStringLiteral("RowsAndQuantities")).arg(rows).arg(quantity));
}

// Gives each row its position in the list as rowId. A null entry still uses up a number, so the
// ids keep matching table rows: with the second of three null, the others get 0 and 2. A delete
// does not renumber, so ids may have gaps until addProductRow or save calls this.
void ProductContainerDetailsViewController::numberRows()
{
    qint64 index = 0;
    for (const auto& detail : productContainer->productContainerDetails) {
        if (detail)
            detail->rowId = index;
        ++index;
    }
}

bool ProductContainerDetailsViewController::canEditRow(int row) const
{
    return isEditing() && productContainer && row >= 0 && row < productContainer->productContainerDetails.size();
}

// Removes the row from the container in memory; the back office learns of it with the next save.
// The index comes from the table, so it is checked against the list before removeAt.
void ProductContainerDetailsViewController::commitEditingStyle(StockTable::EditingStyle style, int row)
{
    if (style != StockTable::EditingStyle::Delete || !productContainer || row < 0
        || row >= productContainer->productContainerDetails.size())
        return;
    productContainer->productContainerDetails.removeAt(row);
    reloadData();
    refreshCount();
}

// ---- Barcodes -----------------------------------------------------------------------------------

void ProductContainerDetailsViewController::btCheck_Click()
{
    if (!tfBarcode || tfBarcode->text().isEmpty() || !wedgeReader_)
        return;
    // The reader hands the code to decodeTyped, through the callback given to it in viewDidLoad.
    wedgeReader_->submit();
}

// A line feed means the code is complete, so it is submitted. The answer is true whatever the
// text, so the change itself is not held back.
bool ProductContainerDetailsViewController::barcodeShouldChangeCharacters(const QString& replacement)
{
    if (replacement == QLatin1String("\n") && wedgeReader_)
        wedgeReader_->submit();
    return true;
}

// Decodes a code from the entry field and adds its product as a row. The focus goes back to the
// field after a product, an unknown barcode or a missing answer, ready for the next code.
void ProductContainerDetailsViewController::decodeTyped(const QString& text)
{
    QPointer<ProductContainerDetailsViewController> self(this);
    // The code left the field when it was read; what the field holds by the answer is the next
    // code, typed meanwhile, and stays.
    const auto focus = [self] {
        if (self && self->tfBarcode)
            self->tfBarcode->setFocus();
    };
    StateController::shared().decodeStylesAndBarcode(
        DecodeStylesAndBarcodes::DecodeBarcodeRequest::init(text),
        [self, text, focus](std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult> reply) {
            if (!self)
                return;
            if (!reply) {
                NetworkController::showNoConnectionAlert(self);
                focus();
            } else if (reply->resultMessage) {
                // The code comes back into the field to be corrected, unless another one is
                // being read.
                if (self->tfBarcode && self->tfBarcode->text().isEmpty() && self->wedgeReader_
                    && self->wedgeReader_->waitingCount() == 0)
                    self->tfBarcode->setText(text);
                Util::showAlert(self, *reply->resultMessage, text);
            } else if (reply->product) {
                self->addProductRow(reply->product);
                focus();
            } else {
                Util::showAlert(self, localized(QStringLiteral("Barcode not found!")), text);
                focus();
            }
        });
}

// Holding the scanner button shows the scanner and letting go closes it. A cancelled press counts
// as a release; otherwise the scanner would stay open with no press left to end it.
void ProductContainerDetailsViewController::handleLongPressWithSender(GestureRecognizer* sender)
{
    if (!sender)
        return;
    switch (sender->state()) {
    case GestureRecognizer::State::Began:
        qInfo().noquote() << QStringLiteral("begin touching button");
        endTextEditing();
        openScanner();
        break;
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        qInfo().noquote() << QStringLiteral("end touching button");
        // Whatever shows at the release goes: the scanner, or an alert shown meanwhile.
        closePresented({});
        break;
    default:
        break;
    }
}

// Closes what this screen presents and then runs the given function; with nothing presented, the
// function runs at once. It may be empty, as it is when the scanner button is released.
void ProductContainerDetailsViewController::closePresented(std::function<void()> then)
{
    // Only what this screen shows: with nothing shown, nothing above it is closed.
    if (presentedAlert() || presentedViewController())
        dismiss(true, std::move(then));
    else if (then)
        then();
}

void ProductContainerDetailsViewController::openScanner()
{
    const QString storyboard = storyboardName().isEmpty() ? QStringLiteral("Main") : storyboardName();
    ViewController* scanner = Storyboard::instantiate(storyboard, QStringLiteral("scannerViewController"));
    if (!scanner)
        return;
    scanner->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    scanner->setProperty("isSlideButtonVisible", false);
    // White at half alpha in place of the screens' background, in a navigation that draws none.
    scanner->setStyleSheet(QStringLiteral("ScannerViewController { background-color: rgba(255, 255, 255, 128); }"));
    auto* navigation = new NavigationController(scanner);
    navigation->setStyleSheet(QStringLiteral("NavigationController { background-color: transparent; }"));
    // Over the screen, which stays in sight through the half-transparent scanner.
    navigation->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    // The sheet asks for the size of the whole window, so that the scanner lies over all of the
    // screen.
    if (QWidget* shown = window())
        navigation->setPreferredContentSize(shown->size());
    present(navigation, true);
}

// Decodes a code read by the scanner. Unlike decodeTyped, it leaves the entry field alone, as the
// code did not come from there.
void ProductContainerDetailsViewController::codeScanned(const QString& code, const std::function<void()>&)
{
    QPointer<ProductContainerDetailsViewController> self(this);
    StateController::shared().decodeStylesAndBarcode(
        DecodeStylesAndBarcodes::DecodeBarcodeRequest::init(code),
        [self, code](std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult> reply) {
            if (!self)
                return;
            // The result waits until the scanner is closed: an alert shown earlier would count as
            // something presented too, and could be closed along with it. The screen is checked
            // once more inside, because it may go while the scanner is closing.
            self->closePresented([self, code, reply] {
                if (!self)
                    return;
                if (!reply)
                    NetworkController::showNoConnectionAlert(self);
                else if (reply->resultMessage)
                    Util::showAlert(self, *reply->resultMessage, code);
                else if (reply->product)
                    self->addProductRow(reply->product);
                else
                    Util::showAlert(self, localized(QStringLiteral("Barcode not found!")), code);
            });
        });
}

void ProductContainerDetailsViewController::addProductRow(const std::shared_ptr<WSBarcodeInfo>& product)
{
    if (!product || !productContainer)
        return;
    // A row with alreadyExist set is taken to be in the list and keeps its place; inserting it
    // would list it twice. A new row goes on top.
    const std::shared_ptr<ProductContainerDetails> row = productContainer->detailForProduct(*product);
    if (!row->alreadyExist)
        productContainer->productContainerDetails.insert(0, row);
    // The order of these calls matters. An insert at 0 moves the rest down, so rows numbered 0 and
    // 1 become 1 and 2. reloadData then brings the table to the same rows, and revealRow needs
    // both steps, as it uses rowId as a table row and checks it against the table's count.
    numberRows();
    reloadData();
    refreshCount();
    revealRow(row->rowId);
}

// Scrolls to a row and selects it. A missing id, or one outside the table, does nothing: with 3
// rows, 0 to 2 are accepted.
void ProductContainerDetailsViewController::revealRow(std::optional<qint64> rowId)
{
    if (!rowId || !tableView || *rowId < 0 || *rowId >= tableView->count())
        return;
    const int row = int(*rowId);
    const int first = tableView->firstVisibleRow();
    const int last = tableView->lastVisibleRow();
    if (row < first || row > last)
        qInfo().noquote() << QStringLiteral("Will scroll to ") + QString::number(row);
    else
        qInfo().noquote() << QStringLiteral("Row %1 already between %2 and %3").arg(row).arg(first).arg(last);
    tableView->scrollToItem(tableView->item(row), QAbstractItemView::PositionAtBottom);
    tableView->selectRowQuietly(row);
}

// ---- Editing ------------------------------------------------------------------------------------

void ProductContainerDetailsViewController::setEditing(bool editing, bool animated)
{
    // Runs first, so that isEditing gives the new value to all that follows. Turning editing off
    // submits the save, whether or not a row was changed.
    ViewController::setEditing(editing, animated);
    if (!editing) {
        // A quantity being typed is reported by its cell before the save.
        endTextEditing();
        if (productContainer)
            save();
    }
    showEditing(editing);
}

// Brings inputs, bar buttons and cells in line with the editing flag. The cells and the Cancel
// button go by isEditing, not by the parameter, so the flag must be set before this is called, as
// setEditing and saveAnswered do.
void ProductContainerDetailsViewController::showEditing(bool editing)
{
    for (QWidget* input : {static_cast<QWidget*>(tfBarcode), static_cast<QWidget*>(btCheck),
                           static_cast<QWidget*>(btBarcodeScanner)}) {
        // The inputs are null until viewDidLoad has made them.
        if (input)
            input->setEnabled(editing);
    }
    updateLeftBarButtons();
    updateEditButton();
    reloadData();
}

// ---- Saving -------------------------------------------------------------------------------------

void ProductContainerDetailsViewController::save()
{
    // Numbered afresh because deletes leave gaps: of rows 0, 1 and 2 with the middle one deleted,
    // the last still holds 2 and becomes 1 here.
    numberRows();
    QPointer<ProductContainerDetailsViewController> self(this);
    // While a save of the container is out, another Done adds nothing.
    WriteRoad::shared().submit(containerwrites::save(productContainer, this), [self](const WriteOutcome& outcome) {
        if (self)
            self->saveAnswered(outcome);
    });
}

void ProductContainerDetailsViewController::saveAnswered(const WriteOutcome& outcome)
{
    // Pops only when this screen is on top; with another screen above it, the pop would close that
    // one instead.
    if (outcome.isDone()) {
        if (NavigationController* navigation = navigationController()) {
            if (navigation->topViewController() == this)
                navigation->popViewController(true);
        }
        return;
    }
    // Not saved: the screen stays with the counted rows, back in editing for another Done.
    stocklooks::tellNotKept(this, outcome);
    ViewController::setEditing(true, false);
    // The rows were built with their inputs off when editing ended, so they are rebuilt with them
    // on. The counted quantities are still in productContainer and show again.
    showEditing(true);
}

// Called when the screen appears, when editing changes and when outChanged names this container;
// the last of these enables the button again once the save is no longer out.
void ProductContainerDetailsViewController::updateEditButton()
{
    // Edit is not offered while a save is out.
    const bool out = productContainer && WriteRoad::shared().isOut(containerwrites::key(*productContainer));
    editButtonItem()->setEnabled(!out);
}

void ProductContainerDetailsViewController::updateLeftBarButtons()
{
    if (isEditing()) {
        auto* cancel = new BarButtonItem(localized(QStringLiteral("Cancel")), [this] { backButtonPressed(); });
        cancel->setObjectName(QStringLiteral("btCancel"));
        cancel->setStyle(BarButtonItem::Style::Done);
        navigationItem()->setLeftBarButtonItem(cancel);
    } else {
        navigationItem()->setLeftBarButtonItem(nullptr);
    }
}

// Leaves at once outside editing; while editing it asks first. Yes pops the screen without going
// through setEditing, which would submit a save.
void ProductContainerDetailsViewController::backButtonPressed()
{
    NavigationController* navigation = navigationController();
    if (!isEditing()) {
        if (navigation)
            navigation->popViewController(true);
        return;
    }
    auto* alert = new AlertController(Util::kAppTitle,
                                      localized(QStringLiteral("Are you sure you want to cancel? All changes will be lost!")));
    QPointer<ProductContainerDetailsViewController> self(this);
    // The navigation is looked up again at the tap, and the screen must still be on top: both can
    // change while the alert is open.
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self && self->navigationController() && self->navigationController()->topViewController() == self)
            self->navigationController()->popViewController(true);
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(alert, true);
}

// ---- Cells and keyboard -------------------------------------------------------------------------

void ProductContainerDetailsViewController::quantityStepperChanged(ProductContainerDetailCell* cell, qint64 quantity)
{
    // Cells hold no row number, so the table is asked for it at each report. A report whose cell
    // has no row, or a row beyond the list, is dropped.
    const int row = tableView ? tableView->rowOf(cell) : -1;
    if (row < 0 || !productContainer || row >= productContainer->productContainerDetails.size())
        return;
    tableView->selectRowQuietly(row);
    // The value comes from the stepper, so the field is the control left to set.
    cell->tfQuantity->setText(QString::number(quantity));
    if (const auto& detail = productContainer->productContainerDetails.at(row))
        detail->quantity = quantity;
    refreshCount();
}

void ProductContainerDetailsViewController::quantityTyped(ProductContainerDetailCell* cell, qint64 quantity)
{
    const int row = tableView ? tableView->rowOf(cell) : -1;
    if (row < 0 || !productContainer || row >= productContainer->productContainerDetails.size())
        return;
    // Both controls are set: a field left without a number is reported as 1, so 1 must replace
    // what was typed and also become the stepper's value.
    cell->tfQuantity->setText(QString::number(quantity));
    cell->stQuantity->setValue(double(quantity));
    if (const auto& detail = productContainer->productContainerDetails.at(row))
        detail->quantity = quantity;
    refreshCount();
}

void ProductContainerDetailsViewController::quantityEditingBegan(ProductContainerDetailCell* cell)
{
    const int row = tableView ? tableView->rowOf(cell) : -1;
    if (row >= 0)
        tableView->selectRowQuietly(row);
}

void ProductContainerDetailsViewController::keyboardDidShowWithNotification(const QRect& endFrame)
{
    // The inset leaves room below the last rows, so they can scroll clear of the keyboard: one 300
    // high gives an inset of 300, until keyboardWillHideWithNotification sets it back to 0.
    if (tableView)
        tableView->setBottomInset(endFrame.height());
}

void ProductContainerDetailsViewController::keyboardWillHideWithNotification(const QRect&)
{
    if (tableView)
        tableView->setBottomInset(0);
}
