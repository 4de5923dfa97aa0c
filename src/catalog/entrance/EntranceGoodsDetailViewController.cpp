/*
 * Shows one goods entrance with its header totals and a table of counted quantities, and posts the
 * counts when editing ends. The shared entrance object is the single state: cells report input,
 * the handlers write it into the matching row, and the totals are computed again from the rows.
 * Table positions are indexes into the filtered visible rows, so the table must be rebuilt
 * whenever that set changes. Each appearance draws the header from the entrance at hand and then
 * replaces it with the loaded one. Changing the editing mode ends typing, posts if needed, and
 * redraws the buttons, status and rows in that order.
 */
#include "catalog/entrance/EntranceGoodsDetailViewController.h"

#include "catalog/containers/StockLooks.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "catalog/entrance/EntranceWrites.h"
#include "platform/BarButtonItem.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "platform/Stepper.h"
#include "records/ContainerRecords.h"
#include "records/Money.h"
#include "ui/ScreenHelpers.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace {
// The sign decides the colour: 10 declared and 12 counted gives 2 and orange, 10 and 9 gives -1
// and red, and equal quantities give green.
QColor differenceColour(qint64 difference)
{
    if (difference == 0)
        return stocklooks::kGreen;
    return difference > 0 ? stocklooks::kOrange : stocklooks::kRed;
}
}

// The entrance starts as a fresh object rather than null, because most methods here dereference it
// without a check.
EntranceGoodsDetailViewController::EntranceGoodsDetailViewController(QWidget* parent)
    : ViewController(parent)
    , entranceGoods(EntranceGoods::init())
{
    setObjectName(QStringLiteral("entranceGoodsDetailViewController"));
}

EntranceGoodsDetailViewController::~EntranceGoodsDetailViewController() = default;

// ---- Life cycle ---------------------------------------------------------------------------------

void EntranceGoodsDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    navigationItem()->setRightBarButtonItem(editButtonItem());
    headerView = new QWidget(this);
    headerView->setObjectName(QStringLiteral("headerView"));
    // Each label is created as a child of the header, which owns it; the outlet is a QPointer and
    // becomes null if the label is destroyed.
    const auto label = [this](QPointer<QLabel>& outlet, const char* name, const char* style) {
        outlet = new QLabel(headerView);
        outlet->setObjectName(QLatin1String(name));
        outlet->setTextFormat(Qt::PlainText);
        outlet->setStyleSheet(QLatin1String(style));
    };
    const char* caption = "font-size: 14px; color: rgb(110, 110, 116);";
    const char* figure = "font-size: 21px; font-weight: bold;";
    const char* amount = "font-size: 15px;";
    label(lfSupplierCaption, "lfSupplierCaption", caption);
    label(lfSupplierName, "lfSupplierName", figure);
    label(lfDocQtyCaption, "lfDocQtyCaption", caption);
    label(lfDocQty, "lfDocQty", figure);
    label(lfDocQtyPrice, "lfDocQtyPrice", amount);
    label(lfRevQtyCaption, "lfRevQtyCaption", caption);
    label(lfRevQty, "lfRevQty", figure);
    label(lfRevQtyPrice, "lfRevQtyPrice", amount);
    label(lfDifQtyCaption, "lfDifQtyCaption", caption);
    label(lfDifQty, "lfDifQty", figure);
    label(lfDifQtyPrice, "lfDifQtyPrice", amount);
    label(lfEntranceGoodsStatusCaption, "lfEntranceGoodsStatusCaption", caption);
    label(lfEntranceGoodsStatus, "lfEntranceGoodsStatus", figure);
    btCertify = new QPushButton(QStringLiteral("Certify"), headerView);
    btCertify->setObjectName(QStringLiteral("btCertify"));
    btCertify->setMinimumSize(120, 44);

    auto* grid = new QGridLayout(headerView);
    grid->setContentsMargins(16, 12, 16, 8);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(2);
    grid->addWidget(lfSupplierCaption, 0, 0);
    grid->addWidget(lfSupplierName, 1, 0);
    grid->addWidget(lfEntranceGoodsStatusCaption, 2, 0);
    grid->addWidget(lfEntranceGoodsStatus, 3, 0);
    int column = 1;
    // The three groups fill grid columns 1 to 3, with the caption in row 0, the quantity in row 1
    // and its value in row 2. Column 0 is left to the supplier and the status.
    for (const auto& [captionLabel, quantity, value] : {std::tuple{lfDocQtyCaption, lfDocQty, lfDocQtyPrice},
                                                        std::tuple{lfRevQtyCaption, lfRevQty, lfRevQtyPrice},
                                                        std::tuple{lfDifQtyCaption, lfDifQty, lfDifQtyPrice}}) {
        grid->addWidget(captionLabel, 0, column, Qt::AlignCenter);
        grid->addWidget(quantity, 1, column, Qt::AlignCenter);
        grid->addWidget(value, 2, column, Qt::AlignCenter);
        ++column;
    }
    grid->addWidget(btCertify, 3, 1, 1, 3, Qt::AlignRight);
    grid->setColumnStretch(0, 2);

    tableView = new StockTable(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgb(211, 211, 211);"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerView);
    layout->addSpacing(4);
    layout->addWidget(rule);
    layout->addWidget(tableView, 1);

    connect(btCertify, &QPushButton::clicked, this, &EntranceGoodsDetailViewController::btCertify_Click);
    // The key is computed when the signal arrives, not captured, because entranceGoods is replaced
    // after loading. Changes that concern other entrances are ignored.
    connect(&WriteRoad::shared(), &WriteRoad::outChanged, this, [this](const QString& key) {
        if (entranceGoods && key == entrancewrites::key(*entranceGoods))
            updateEditButton();
    });
    // The table only names the row; the deletion itself happens in commitEditingStyle, which
    // checks the position again.
    connect(tableView, &StockTable::deleteRequested, this,
            [this](int row) { commitEditingStyle(StockTable::EditingStyle::Delete, row); });
    showCaptions();
}

void EntranceGoodsDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // These four calls show what the entrance already holds, so the header is filled while the
    // rows are still being loaded.
    showListHeader();
    updateNavigationButtons();
    showEntranceStatus();
    showEntranceTitle();
    // The answer may arrive after the screen is destroyed, so the callback holds a guarded pointer
    // instead of this. A null answer leaves the present entrance and rows untouched.
    QPointer<EntranceGoodsDetailViewController> self(this);
    StateController::shared().loadEntranceGoodsDetails(entranceGoods->entranceGoodsId,
                                                       [self](std::shared_ptr<EntranceGoods> entrance) {
                                                           if (!self || !entrance)
                                                               return;
                                                           entrance->entranceGoodsOrderDetails.removeAll(nullptr);
                                                           // The new entrance must be in place before the two
                                                           // calls that follow, since both read their rows from
                                                           // it.
                                                           self->entranceGoods = entrance;
                                                           self->refreshTotals();
                                                           self->reloadData();
                                                       });
    // Dropping the old connections first keeps repeated appearances from stacking them, which
    // would run each keyboard handler several times. On the first appearance the handles are empty
    // and disconnecting does nothing.
    disconnect(keyboardShown_);
    disconnect(keyboardHidden_);
    keyboardShown_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardDidShow, this,
                             &EntranceGoodsDetailViewController::keyboardDidShowWithNotification);
    keyboardHidden_ = connect(&KeyboardNotifications::shared(), &KeyboardNotifications::keyboardWillHide, this,
                              &EntranceGoodsDetailViewController::keyboardWillHideWithNotification);
}

void EntranceGoodsDetailViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    disconnect(keyboardShown_);
    disconnect(keyboardHidden_);
    // A count being typed is reported first; then leaving editing mode posts the counts.
    endTextEditing();
    if (isEditing())
        setEditing(false, false);
}

// Taking the focus away makes a line edit finish its editing, and that is how a half typed count
// reaches countedQuantityTyped. A focused widget outside this screen keeps its focus.
void EntranceGoodsDetailViewController::endTextEditing()
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

// ---- Header -------------------------------------------------------------------------------------

void EntranceGoodsDetailViewController::showCaptions()
{
    lfSupplierCaption->setText(localized(QStringLiteral("Supplier")));
    lfDocQtyCaption->setText(localized(QStringLiteral("Document Quantity")));
    lfRevQtyCaption->setText(localized(QStringLiteral("Revealed Quantity")));
    lfDifQtyCaption->setText(localized(QStringLiteral("Difference Quantity")));
    lfEntranceGoodsStatusCaption->setText(localized(QStringLiteral("Entrance Goods")));
}

// Uses the totals stored on the entrance itself, with 0 for a missing one. The values read 0 here
// because they need the rows' prices; refreshTotals fills them in once the rows are known.
void EntranceGoodsDetailViewController::showListHeader()
{
    const qint64 document = entranceGoods->documentQuantity.value_or(0);
    const qint64 revealed = entranceGoods->revealedQuantity.value_or(0);
    lfSupplierName->setText(entranceGoods->sourceSupplierName.value_or(QString()));
    lfDocQty->setText(QString::number(document));
    lfRevQty->setText(QString::number(revealed));
    lfDifQty->setText(QString::number(saturatingDifference(revealed, document)));
    for (QLabel* value : {lfDocQtyPrice.data(), lfRevQtyPrice.data(), lfDifQtyPrice.data()})
        value->setText(stocklooks::amountText(0));
}

// Both the time and the number must be present. showEntranceStatus relies on this when it
// dereferences the two optionals without a further check.
bool EntranceGoodsDetailViewController::isCertified() const
{
    return entranceGoods && entranceGoods->certifyTime && entranceGoods->entranceNumber;
}

// A certified entrance loses its Edit button here, which takes away the user's way into editing
// mode.
void EntranceGoodsDetailViewController::updateNavigationButtons()
{
    if (isCertified())
        navigationItem()->setRightBarButtonItems({});
    updateEditButton();
}

void EntranceGoodsDetailViewController::showEntranceStatus()
{
    // The certify button is disabled as well as faded out, so that it cannot be clicked while it
    // is invisible. The return skips the styling meant for open entrances.
    if (isCertified()) {
        lfEntranceGoodsStatus->setText(*entranceGoods->entranceNumber + QStringLiteral(" - ")
                                       + stocklooks::dayText(*entranceGoods->certifyTime));
        btCertify->setEnabled(false);
        stocklooks::setAlpha(btCertify, 0);
        return;
    }
    lfEntranceGoodsStatus->setText(localized(QStringLiteral("-")));
    // For an open entrance the button follows the editing mode: enabled, opaque and green while
    // editing, otherwise disabled, half faded and grey. That is why setEditing calls this method
    // after the mode has changed.
    btCertify->setEnabled(isEditing());
    stocklooks::setAlpha(btCertify, isEditing() ? 1.0 : 0.5);
    const QColor colour = isEditing() ? stocklooks::kGreen : stocklooks::kLightGrey;
    btCertify->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 5px;"
                                            " background: white; font-size: 17px; padding: 0 16px; }")
                                 .arg(colour.name()));
}

void EntranceGoodsDetailViewController::showEntranceTitle()
{
    // With supplier S and document number 17 the title reads "S 17 - " followed by the document's
    // day. Without a supplier it starts at the number.
    QString title;
    if (entranceGoods->sourceSupplierName)
        title = *entranceGoods->sourceSupplierName + QLatin1Char(' ');
    title += entranceGoods->documentNumber + QStringLiteral(" - ") + stocklooks::dayText(entranceGoods->documentDate);
    setTitle(title);
}

// Computes everything afresh from the rows, so calling it again never adds twice. Take a row
// priced 2.50 with 4 declared and 3 counted, and one priced 1.00 with 2 declared and 5 counted:
// the quantities are 6 and 8, the difference 2, the values 12.00 and 12.50, and their difference
// 0.50.
void EntranceGoodsDetailViewController::refreshTotals()
{
    qint64 document = 0;
    qint64 revealed = 0;
    // Each row's value in cents: its price (read in cents) times its count.
    Money documentValue;
    Money revealedValue;
    // Every row counts, deleted ones too: the back office decides what a deletion means.
    for (const auto& row : entranceGoods->entranceGoodsOrderDetails) {
        if (!row)
            continue;
        document = saturatingSum(document, row->productDocumentQuantity);
        revealed = saturatingSum(revealed, row->productRevealedQuantity);
        const Money price = Money::fromAmountOr(row->productSalePrice);
        documentValue += price.times(row->productDocumentQuantity);
        revealedValue += price.times(row->productRevealedQuantity);
    }
    const qint64 difference = saturatingDifference(revealed, document);
    lfDocQty->setText(QString::number(document));
    lfRevQty->setText(QString::number(revealed));
    lfDifQty->setText(QString::number(difference));
    lfDocQtyPrice->setText(stocklooks::amountText(documentValue.amount()));
    lfRevQtyPrice->setText(stocklooks::amountText(revealedValue.amount()));
    lfDifQtyPrice->setText(stocklooks::amountText((revealedValue - documentValue).amount()));
    // The quantity difference colours both figures. One piece too many at 1.00 and one too few at
    // 5.00 gives a quantity difference of 0, so the value difference of -4.00 is shown in green
    // too.
    const QColor colour = differenceColour(difference);
    stocklooks::setTextColour(lfDifQty, colour);
    stocklooks::setTextColour(lfDifQtyPrice, colour);
}

// ---- Rows ---------------------------------------------------------------------------------------

QList<std::shared_ptr<EntranceGoodsDetails>> EntranceGoodsDetailViewController::visibleRows() const
{
    // Positions shift as soon as a row drops out of this list, so a change that hides a row must
    // be followed by reloadData before a table position is used again.
    QList<std::shared_ptr<EntranceGoodsDetails>> rows;
    for (const auto& row : entranceGoods->entranceGoodsOrderDetails) {
        if (row && row->rowState != RowState::Deleted && row->rowState != RowState::Detached)
            rows.append(row);
    }
    return rows;
}

EntranceGoodsDetailCell* EntranceGoodsDetailViewController::cellForRow(int row) const
{
    return tableView ? tableView->cellAt<EntranceGoodsDetailCell>(row) : nullptr;
}

void EntranceGoodsDetailViewController::reloadData()
{
    if (!tableView)
        return;
    // Typing has to end while the old cells are still in the table: the report finds its row
    // through the cell, and after the rebuild that lookup would fail and the count would be lost.
    endTextEditing();
    const QList<std::shared_ptr<EntranceGoodsDetails>> rows = visibleRows();
    const bool takesInput = !isCertified() && isEditing();
    // The fill function may capture the local list by reference because reload calls it before
    // returning and does not keep it.
    tableView->reload(
        int(rows.size()),
        [this, &rows, takesInput](int position) {
            const EntranceGoodsDetails& row = *rows.at(position);
            auto* cell = new EntranceGoodsDetailCell;
            cell->setObjectName(QStringLiteral("cell"));
            cell->lfProductName->setText(row.productName);
            cell->lfProductCode->setText(row.productCode);
            cell->lfProductPrice->setText(stocklooks::amountText(row.productSalePrice));
            cell->lfProductQuantity->setText(QString::number(row.productDocumentQuantity));
            cell->tfProductQuantity->setText(QString::number(row.productRevealedQuantity));
            cell->stProductQuantity->setValue(double(row.productRevealedQuantity));
            cell->setInputEnabled(takesInput);
            // The delegate is set after the values, so nothing that filling the cell sets off can
            // be reported back as a user's count.
            cell->delegate = this;
            return cell;
        },
        [this](int position) { return canEditRow(position); });
}

// The table asks this for each row during a reload, so the Delete buttons appear or go only when
// the rows are rebuilt; setEditing does that on every change of mode.
bool EntranceGoodsDetailViewController::canEditRow(int row) const
{
    return isEditing() && row >= 0 && row < visibleRows().size();
}

void EntranceGoodsDetailViewController::commitEditingStyle(StockTable::EditingStyle style, int row)
{
    if (style != StockTable::EditingStyle::Delete)
        return;
    const QList<std::shared_ptr<EntranceGoodsDetails>> rows = visibleRows();
    if (row < 0 || row >= rows.size())
        return;
    // The row is marked but stays in the entrance's list, so refreshTotals goes on counting it.
    // Once its state is Deleted, visibleRows leaves it out: with the middle of three rows deleted,
    // position 1 shows the former third.
    rows.at(row)->changeRowState(QStringLiteral("delete"));
    reloadData();
    refreshTotals();
}

// Goes from the cell to its table position and from there to the visible row at the same index.
// The position is written only on success, so a caller's initial -1 remains when null is returned.
std::shared_ptr<EntranceGoodsDetails> EntranceGoodsDetailViewController::rowOf(EntranceGoodsDetailCell* cell,
                                                                               int* position) const
{
    const int row = tableView ? tableView->rowOf(cell) : -1;
    const QList<std::shared_ptr<EntranceGoodsDetails>> rows = visibleRows();
    if (row < 0 || row >= rows.size())
        return nullptr;
    if (position)
        *position = row;
    return rows.at(row);
}

// The stepper already shows the new value, so only the field is brought into line. The row must
// hold the value before refreshTotals runs, since the totals are read from the rows.
void EntranceGoodsDetailViewController::countedQuantityStepperChanged(EntranceGoodsDetailCell* cell, qint64 value)
{
    int position = -1;
    const auto row = rowOf(cell, &position);
    if (!row)
        return;
    tableView->selectRowQuietly(position);
    cell->tfProductQuantity->setText(QString::number(value));
    row->productRevealedQuantity = value;
    row->changeRowState(QStringLiteral("modify"));
    refreshTotals();
}

void EntranceGoodsDetailViewController::countedQuantityTyped(EntranceGoodsDetailCell* cell, qint64 value)
{
    const auto row = rowOf(cell);
    if (!row)
        return;
    // The field is rewritten with the number that was reported, which replaces whatever text was
    // typed, and the stepper is moved along so that its next step starts from this count.
    cell->tfProductQuantity->setText(QString::number(value));
    cell->stProductQuantity->setValue(double(value));
    row->productRevealedQuantity = value;
    row->changeRowState(QStringLiteral("modify"));
    refreshTotals();
}

void EntranceGoodsDetailViewController::countedQuantityEditingBegan(EntranceGoodsDetailCell* cell)
{
    int position = -1;
    const auto row = rowOf(cell, &position);
    if (!row)
        return;
    tableView->selectRowQuietly(position);
    // Counting starts from what the document declares when nothing has been counted yet.
    const std::optional<qint64> shown = stockrows::readWholeNumber(cell->tfProductQuantity->text());
    // Only a readable 0 counts as not yet counted. With 12 declared and 0 shown, the field, the
    // stepper and the row all become 12; a shown 5 or an unreadable text is left alone.
    if (!shown || *shown != 0)
        return;
    cell->tfProductQuantity->setText(QString::number(row->productDocumentQuantity));
    cell->stProductQuantity->setValue(double(row->productDocumentQuantity));
    row->productRevealedQuantity = row->productDocumentQuantity;
    refreshTotals();
}

// ---- Editing and posting ------------------------------------------------------------------------

void EntranceGoodsDetailViewController::setEditing(bool editing, bool animated)
{
    // The base class goes first so that the steps below find the new mode in isEditing(). When
    // editing ends, typing is closed before the post so that the last count is in its row, and the
    // rebuild comes last because input fields and Delete buttons depend on the mode.
    ViewController::setEditing(editing, animated);
    if (!editing) {
        // A count being typed is reported before the rows go.
        endTextEditing();
        postCounts();
    }
    updateNavigationButtons();
    showEntranceStatus();
    reloadData();
}

// Runs each time editing mode is left, whether or not a count was changed. If the screen is gone
// when the answer comes, the guarded pointer is null and the answer is not handled here.
void EntranceGoodsDetailViewController::postCounts()
{
    QPointer<EntranceGoodsDetailViewController> self(this);
    // While a post of the entrance is out, another adds nothing (Edit is not offered meanwhile).
    WriteRoad::shared().submit(entrancewrites::postCounts(entranceGoods, this), [self](const WriteOutcome& outcome) {
        if (self)
            self->postAnswered(outcome);
    });
}

void EntranceGoodsDetailViewController::postAnswered(const WriteOutcome& outcome)
{
    // A missing message reads as an empty string and, like a plain "Ok", raises no alert. The
    // return leaves the screen in reading mode.
    if (outcome.isDone()) {
        // Carried out, with a word of the back office's own.
        const QString said = outcome.body.value(QLatin1String("ResultMessage")).toString();
        if (!said.isEmpty() && said != QLatin1String("Ok"))
            Util::showAlert(this, said, Util::kAppTitle);
        return;
    }
    // Not kept: the screen is back in editing with its counts, for another Done.
    stocklooks::tellNotKept(this, outcome);
    // Switching editing on does not post, so a failed post is not repeated by itself; the next try
    // comes when editing is left again. The rows are rebuilt from the same entrance object, which
    // still holds the counts.
    if (!isCertified())
        setEditing(true, false);
}

// Runs on each appearance, on each change of mode and when the write road reports a change for
// this entrance, so the button recovers once the post is no longer out.
void EntranceGoodsDetailViewController::updateEditButton()
{
    // Edit is not offered while the counts are being posted.
    editButtonItem()->setEnabled(!WriteRoad::shared().isOut(entrancewrites::key(*entranceGoods)));
}

void EntranceGoodsDetailViewController::btCertify_Click()
{
    qInfo().noquote() << QStringLiteral("Certify");
}

// The inset takes the height of the keyboard's final frame, which shortens the table's viewport so
// that the last rows can be scrolled clear of it. Hiding the keyboard sets it back to 0.
void EntranceGoodsDetailViewController::keyboardDidShowWithNotification(const QRect& endFrame)
{
    if (tableView)
        tableView->setBottomInset(endFrame.height());
}

void EntranceGoodsDetailViewController::keyboardWillHideWithNotification(const QRect&)
{
    if (tableView)
        tableView->setBottomInset(0);
}
