/*
 * Lists receipts with a signed total for each of two types, and opens the rows of an "E" receipt.
 * In day mode the picker holds the chosen day: turning its wheels restarts a timer, and
 * loadReceipt asks the shared state for that day, then recalculates the totals and refills the
 * table in the callback. In customer mode this screen loads nothing and setupTotals shows the
 * shared list as it stands. isLoadReceiptsAvailable must therefore be set before the view loads.
 */
#include "documents/ReceiptViewController.h"

#include "documents/DocumentTexts.h"
#include "documents/ReceiptCustomCell.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Toolbar.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "records/SalesDocumentRecords.h"
#include "ui/ScreenHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using documenttexts::currencySymbolText;

namespace {

QString dayText(const QDate& day)
{
    return formatDayMonthYear(day.day(), day.month(), day.year());
}

// A receipt's total with its sign, in cents as its row shows it; a receipt without a sign is a
// sale.
Money signedAmount(const Receipt& receipt)
{
    // The amount becomes Money before the sign is applied: 12.50 with sign -1 gives -12.50. A
    // missing total counts as 0.
    return Money::fromAmountOr(receipt.totalAmount.value_or(0)).times(receipt.transactionSign.value_or(1));
}

QLabel* totalLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(44);
    // Lets the label fill its own background; its colours come later from styleTotalLabels, which
    // finds the label by the object name set here.
    label->setAutoFillBackground(true);
    return label;
}

}

// Makes the picker and the timer before any view exists, so later steps can rely on both. The
// picker stays hidden until editReceiptDate hands it over as the date field's input.
ReceiptViewController::ReceiptViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("receiptViewController"));
    datePicker = new DatePicker(this);
    datePicker->setObjectName(QStringLiteral("datePicker"));
    datePicker->hide();
    loadTimer = new QTimer(this);
    loadTimer->setObjectName(QStringLiteral("loadTimer"));
    // Each start gives one load at most; starting it again while it runs begins the wait anew.
    loadTimer->setSingleShot(true);
    loadTimer->setInterval(kLoadDelayMs);
    connect(loadTimer, &QTimer::timeout, this, [this] { loadReceipt(); });
}

ReceiptViewController::~ReceiptViewController() = default;

QColor ReceiptViewController::economicColour()
{
    return QColor(0xE3, 0xF1, 0xFD);
}

QColor ReceiptViewController::financialColour()
{
    return QColor(0xEF, 0xEF, 0xF4);
}

// The widgets must exist before setupTotals writes to them, and the total labels must have their
// names before styleTotalLabels builds selectors from them.
void ReceiptViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Receipts")));
    buildView();
    setupTotals();
    styleTotalLabels();
}

void ReceiptViewController::buildView()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("ReceiptViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(10);

    tfReceiptDate = new QLineEdit(this);
    tfReceiptDate->setObjectName(QStringLiteral("tfReceiptDate"));
    tfReceiptDate->setAlignment(Qt::AlignCenter);
    tfReceiptDate->setMinimumHeight(44);
    tfReceiptDate->setStyleSheet(QStringLiteral("font-size: 18px;"));
    // The wheels choose the day: typing does not.
    tfReceiptDate->setReadOnly(true);
    // The wheels open on a tap only, not when the screen first gives out the keyboard focus.
    tfReceiptDate->setFocusPolicy(Qt::ClickFocus);
    connect(tfReceiptDate, &QLineEdit::returnPressed, this, [this] { tfReceiptDate->clearFocus(); });
    // Runs at each start of editing, so editReceiptDate has to bear being called many times on the
    // same field and picker.
    InputViews::onBeginEditing(tfReceiptDate, this, [this] { editReceiptDate(); });

    totalStackView = new QWidget(this);
    totalStackView->setObjectName(QStringLiteral("totalStackView"));
    auto* totals = new QHBoxLayout(totalStackView);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(10);
    lfEconomicTotal = totalLabel(QStringLiteral("lfEconomicTotal"), totalStackView);
    lfFinanciarTotal = totalLabel(QStringLiteral("lfFinanciarTotal"), totalStackView);
    totals->addWidget(lfEconomicTotal, 1);
    totals->addWidget(lfFinanciarTotal, 1);

    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    // Clicks on every row arrive here, the dimmed ones too; selectRow sorts out which may open.
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });

    layout->addWidget(tfReceiptDate);
    layout->addWidget(totalStackView);
    layout->addWidget(tableView, 1);
}

// Gives the screen its first content. Day mode shows zero totals and today's date, and leaves the
// load to viewWillAppear. Customer mode has its receipts in the shared state already, so the
// totals and rows are filled at once and the date field is hidden.
void ReceiptViewController::setupTotals()
{
    if (isLoadReceiptsAvailable) {
        const QString zero = QStringLiteral(" 0,00 ") + currencySymbolText();
        lfEconomicTotal->setText(localized(QStringLiteral("EconomicTotal")) + zero);
        lfFinanciarTotal->setText(localized(QStringLiteral("FinanciarTotal")) + zero);
        showDay(Clock::now().toLocalTime().date());
    } else {
        tfReceiptDate->hide();
        calculateTotals();
        reloadData();
    }
}

void ReceiptViewController::styleTotalLabels()
{
    // %1 is the label's object name and %2 its colour, so each rule applies to that one label. The
    // colours are the same ones fillCell gives to the rows of that type.
    const QString style = QStringLiteral("QLabel#%1 { font-size: 17px; font-weight: bold; color: #1C1C1E;"
                                         " background: %2; border: 1px solid #F2F2F7; }");
    lfEconomicTotal->setStyleSheet(style.arg(lfEconomicTotal->objectName(), economicColour().name()));
    lfFinanciarTotal->setStyleSheet(style.arg(lfFinanciarTotal->objectName(), financialColour().name()));
}

// In day mode the picker's day is loaded at each appearance, so coming back from a receipt's rows
// also refreshes the list. The chosen day is kept, since only the picker decides it.
void ReceiptViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (isLoadReceiptsAvailable)
        loadReceipt();
    else
        tfReceiptDate->hide();
}

// Keeps the picker and the field on the same day. loadReceipt reads the picker and never the text,
// so changing the text alone would load the wrong day.
void ReceiptViewController::showDay(const QDate& day)
{
    datePicker->setDate(day, true);
    tfReceiptDate->setText(dayText(day));
}

// ---- The date wheels -------------------------------------------------------------------------------

void ReceiptViewController::editReceiptDate()
{
    // The toolbar and the picker are handed to the field anew at each start of editing, with the
    // picker as wide as the screen is at that moment.
    auto* today = new BarButtonItem(localized(QStringLiteral("Today")), [this] { todayButton(); });
    today->setObjectName(QStringLiteral("todayButton"));
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { doneButton(); });
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    InputViews::setPickerInput(tfReceiptDate, datePicker, QSize(width(), DatePicker::kDefaultHeight),
                               QStringLiteral("datePickerContainer"), QStringLiteral("receiptDateToolbar"),
                               {today, nullptr, done});

    // Dropping the earlier connection first keeps it at one. Otherwise each opening would add
    // another, and one turn of the wheels would call handleDatePicker several times.
    disconnect(datePicker, &DatePicker::dateChanged, this, nullptr);
    connect(datePicker, &DatePicker::dateChanged, this, [this] { handleDatePicker(); });
    // Called once by hand, so opening the wheels writes the picker's day into the field and starts
    // the delayed load even if nothing is turned.
    handleDatePicker();
}

// The field follows the wheels at once, while the load is put off by 500 ms from the last change:
// turns at 0, 300 and 700 ms lead to one load, at 1200 ms.
void ReceiptViewController::handleDatePicker()
{
    tfReceiptDate->setText(dayText(datePicker->date()));
    // The load waits until the wheels have been still for a moment.
    loadTimer->start();
}

// Goes back to the current local day and loads it without the delay that the wheels have. The
// field keeps the focus, so the wheels stay open.
void ReceiptViewController::todayButton()
{
    // Cancels a load still waiting from an earlier turn of the wheels.
    loadTimer->stop();
    showDay(Clock::now().toLocalTime().date());
    loadReceipt();
}

void ReceiptViewController::doneButton()
{
    // Only ends the editing. A delayed load that is still waiting runs on, so the last day turned
    // to is loaded all the same.
    tfReceiptDate->clearFocus();
}

// ---- Loading and totals ----------------------------------------------------------------------------

void ReceiptViewController::loadReceipt()
{
    const QString day = datePicker->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The answer may come after the screen is gone; the guarded pointer is then null, and the
    // callback leaves the shared list alone as well.
    QPointer<ReceiptViewController> self(this);
    StateController::shared().loadReceiptsOfDay(day, [self](bool loaded) {
        if (!self)
            return;
        // The receipts of the day shown before are not shown under the new one.
        if (!loaded)
            StateController::shared()._receiptView.clear();
        // Both calls read the shared list, so they come after the clearing: a failed load shows
        // zero totals and an empty table behind the alert.
        self->calculateTotals();
        self->reloadData();
        if (!loaded)
            NetworkController::showNoConnectionAlert(self);
    });
}

// Adds up the shared list by type, each receipt with its sign: "E" receipts of 20.00 and 5.00, the
// second with sign -1, give an economic total of 15.00. Receipts of another type count in neither
// sum, and an empty list gives two zeros.
void ReceiptViewController::calculateTotals()
{
    Money economic;
    Money financial;
    for (const auto& receipt : std::as_const(StateController::shared()._receiptView)) {
        if (!receipt)
            continue;
        if (receipt->receiptType == QLatin1String("E"))
            economic += signedAmount(*receipt);
        else if (receipt->receiptType == QLatin1String("F"))
            financial += signedAmount(*receipt);
    }
    const QString symbol = currencySymbolText();
    lfEconomicTotal->setText(localized(QStringLiteral("EconomicTotal")) + QLatin1Char(' ') + formatAmount(economic.amount())
                             + symbol);
    lfFinanciarTotal->setText(localized(QStringLiteral("FinanciarTotal")) + QLatin1Char(' ')
                              + formatAmount(financial.amount()) + symbol);
}

// Gives each entry of the shared list the table row of the same index, which selectRow relies on.
// Existing cells are reused and refilled; the table owns them.
void ReceiptViewController::reloadData()
{
    const QList<std::shared_ptr<Receipt>>& receipts = StateController::shared()._receiptView;
    const int rows = int(receipts.size());
    tableView->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        auto* cell = qobject_cast<ReceiptCustomCell*>(tableView->cellWidget(row, 0));
        if (!cell) {
            cell = new ReceiptCustomCell;
            tableView->setCellWidget(row, 0, cell);
        }
        tableView->setRowHeight(row, ReceiptCustomCell::rowHeight);
        const std::shared_ptr<Receipt>& receipt = receipts.at(row);
        // A null entry is drawn from an empty Receipt and not skipped, since skipping would shift
        // or leave stale the rows that follow the list.
        fillCell(cell, receipt ? *receipt : Receipt());
    }
}

// Writes each text, style, colour and cursor in every branch, because a reused cell still has
// those of the receipt it showed before.
void ReceiptViewController::fillCell(ReceiptCustomCell* cell, const Receipt& receipt) const
{
    // A missing number becomes an empty text, not 0: receipt 42 at register 3 reads "#42/C3", and
    // with neither known it reads "#/C".
    const auto whole = [](const std::optional<qint64>& number) {
        return number ? QString::number(*number) : QString();
    };
    cell->lfReceiptNumber->setText(QLatin1Char('#') + whole(receipt.receiptNumber) + QStringLiteral("/C")
                                   + whole(receipt.cashRegister));
    cell->lfTotal->setText(documenttexts::amountWithSymbol(signedAmount(receipt).amount()));
    const QDateTime created = receipt.createTime.toLocalTime();
    cell->lfCreateTime->setText(created.toString(QStringLiteral("HH:mm")));
    // Day mode names the customer, or leaves both lines blank without one. In customer mode the
    // rows belong to one person, so the first line shows the receipt's local date in smaller type
    // and the second is cleared.
    if (isLoadReceiptsAvailable) {
        cell->lfFirstName->setStyleSheet(QStringLiteral("font-size: 17px; color: #1C1C1E; background: transparent;"));
        cell->lfFirstName->setText(receipt.contact ? receipt.contact->FirstName : QString());
        cell->lfLastName->setText(receipt.contact ? receipt.contact->LastName : QString());
    } else {
        cell->lfFirstName->setStyleSheet(QStringLiteral("font-size: 12px; color: #1C1C1E; background: transparent;"));
        cell->lfFirstName->setText(created.toString(QStringLiteral("dd/MM/yyyy")));
        cell->lfLastName->clear();
    }
    // The caption and the number appear together or not at all, so no caption stands without a
    // number.
    if (receipt.invoiceNumber) {
        cell->lfInvoiceNo->setText(localized(QStringLiteral("Inv. no.")));
        cell->lfInvoiceNr->setText(*receipt.invoiceNumber);
    } else {
        cell->lfInvoiceNo->clear();
        cell->lfInvoiceNr->clear();
    }
    const bool economic = receipt.receiptType == QLatin1String("E");
    const bool financial = receipt.receiptType == QLatin1String("F");
    // A type other than "E" or "F" gets a white row and, like "F", is dimmed.
    if (financial)
        cell->setBackground(financialColour());
    else
        cell->setBackground(economic ? economicColour() : QColor(Qt::white));
    // Only an "E" receipt opens its rows; the others are shown dimmed.
    cell->setLabelAlpha(economic ? 1.0 : 0.5);
    cell->setCursor(economic ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Gives null before the table is built, for a row outside it, or when the row holds no such cell.
ReceiptCustomCell* ReceiptViewController::cellAt(int row) const
{
    return tableView ? qobject_cast<ReceiptCustomCell*>(tableView->cellWidget(row, 0)) : nullptr;
}

// Opens the rows of an "E" receipt. The checks are needed because the click brings only a row
// number: dimmed rows are clickable too, and the list entry may be null.
void ReceiptViewController::selectRow(int row)
{
    const QList<std::shared_ptr<Receipt>>& receipts = StateController::shared()._receiptView;
    if (row < 0 || row >= receipts.size() || !receipts.at(row) || receipts.at(row)->receiptType != QLatin1String("E"))
        return;
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    ViewController* detail = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("receiptDetailViewController"));
    if (!detail)
        return;
    // The detail screen gets a shared pointer to the same Receipt, not a copy, and gets it before
    // the push, since it reads the receipt for its title and load when it appears.
    detail->setProperty("receipt", QVariant::fromValue(receipts.at(row)));
    detail->navigationItem()->setLeftItemsSupplementBackButton(true);
    navigation->pushViewController(detail, true);
}
