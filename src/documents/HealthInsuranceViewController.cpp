/*
 * Lists the health-expense receipts of a chosen period and lets the user tick those that are still
 * unsent. Picking a period runs load(), whose outcome goes to showReply(), which replaces
 * receipts, updates the count and the send button, and redraws the table through reloadData(). A
 * tick is stored on the receipt itself and the cell merely displays it, so redrawing keeps it
 * while a new load brings in fresh receipts. Row numbers are indexes into receipts, so the list is
 * replaced before the table is redrawn.
 */
#include "documents/HealthInsuranceViewController.h"

#include "documents/DocumentImages.h"
#include "documents/DocumentTexts.h"
#include "documents/PeriodPicker.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/HealthInsuranceRecords.h"
#include "records/Mapper.h"
#include "records/NumberText.h"
#include "ui/ScreenHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Labels for the receipt cell. Plain text shows any markup in a name or message literally, and
// letting mouse events through means a tap on a label still reaches the table as cellClicked.
QLabel* healthCellLabel(QWidget* cell, const QString& name, const QString& style)
{
    auto* label = new QLabel(cell);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(style);
    return label;
}

// A missing amount is shown as zero, not as a blank.
QString healthAmountText(const std::optional<double>& amount, const QString& symbol)
{
    return formatAmount(amount.value_or(0)) + symbol;
}

}

// Lays a receipt out on a grid: the status icon on the left and the tick on the right span the
// three rows, with the receipt, the contact and the error message stacked between them. The
// amounts stand beside the first two rows, and the error message runs beneath them too.
HealthInsuranceCustomCell::HealthInsuranceCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cell"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("HealthInsuranceCustomCell { background: white; border-bottom: 1px solid #E5E5EA; }"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(1);
    ivStatus = healthCellLabel(this, QStringLiteral("ivStatus"), QString());
    ivStatus->setFixedSize(36, 36);
    // The icon is scaled to the fixed 36 by 36 square, whatever size the image has.
    ivStatus->setScaledContents(true);
    lfReceiptDetails = healthCellLabel(this, QStringLiteral("lfReceiptDetails"), QStringLiteral("font-size: 17px; font-weight: bold;"));
    lfContactDetails = healthCellLabel(this, QStringLiteral("lfContactDetails"), QStringLiteral("font-size: 15px;"));
    lfAmountDetails = healthCellLabel(this, QStringLiteral("lfAmountDetails"), QStringLiteral("font-size: 15px;"));
    lfAmountDetails->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lfErrorMessage = healthCellLabel(this, QStringLiteral("lfErrorMessage"), QStringLiteral("font-size: 13px; color: #FF3B30;"));
    accessoryView = healthCellLabel(this, QStringLiteral("accessoryView"), QStringLiteral("font-size: 22px; color: #007AFF;"));
    accessoryView->setFixedWidth(28);
    layout->addWidget(ivStatus, 0, 0, 3, 1, Qt::AlignVCenter);
    layout->addWidget(lfReceiptDetails, 0, 1);
    layout->addWidget(lfContactDetails, 1, 1);
    layout->addWidget(lfErrorMessage, 2, 1, 1, 2);
    layout->addWidget(lfAmountDetails, 0, 2, 2, 1);
    layout->addWidget(accessoryView, 0, 3, 3, 1);
    // The text column takes the spare width, which pushes the amounts and the tick to the right
    // edge.
    layout->setColumnStretch(1, 1);
}

HealthInsuranceViewController::HealthInsuranceViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("healthInsuranceViewController"));
    periods_ = new PeriodPicker(this);
    datePicker = periods_->picker();
}

HealthInsuranceViewController::~HealthInsuranceViewController() = default;

QStringList HealthInsuranceViewController::datasource() const
{
    return periods_->titles();
}

// buildView() has to come first, since the later lines use its widgets. The periods are built
// before load(), which reads the selected row for its dates.
void HealthInsuranceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildView();
    setTitle(localized(QStringLiteral("HealthInsurance")));
    lfReceipts->setText(localized(QStringLiteral("SendHIReceipts")));
    lfReceiptsCount->setText(QStringLiteral("0"));
    periods_->attach(tfFilter, [this] { doneButton(); });
    periods_->buildPeriods();
    load();
}

void HealthInsuranceViewController::buildView()
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("HealthInsuranceViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(10);
    tfFilter = new QLineEdit(this);
    tfFilter->setObjectName(QStringLiteral("tfFilter"));
    tfFilter->setReadOnly(true);
    // The wheels open on a tap only, not when the screen first gives out the keyboard focus.
    tfFilter->setFocusPolicy(Qt::ClickFocus);
    tfFilter->setAlignment(Qt::AlignCenter);
    tfFilter->setMinimumHeight(44);
    tfFilter->setStyleSheet(QStringLiteral("font-size: 18px;"));

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    btSendReceipts = new QPushButton(this);
    btSendReceipts->setObjectName(QStringLiteral("btSendReceipts"));
    // Agrees with the stylesheet below, where 60 of content and a border of 2 on either side make
    // 64.
    btSendReceipts->setFixedSize(64, 64);
    lfReceiptsCount = new QLabel(btSendReceipts);
    lfReceiptsCount->setObjectName(QStringLiteral("lfReceiptsCount"));
    lfReceiptsCount->setAlignment(Qt::AlignCenter);
    lfReceiptsCount->setGeometry(0, 0, 64, 64);
    // The label covers the whole button, so it has to let taps through to it.
    lfReceiptsCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    lfReceiptsCount->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #1C1C1E; background: transparent;"));
    // A round outline, half the button's width for its corners, 2 points of green.
    btSendReceipts->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid #34C759; border-radius: 32px; background: white;"
                                                 " min-width: 60px; max-width: 60px; min-height: 60px; max-height: 60px; padding: 0px; }"));
    lfReceipts = new QLabel(this);
    lfReceipts->setObjectName(QStringLiteral("lfReceipts"));
    lfReceipts->setTextFormat(Qt::PlainText);
    lfReceipts->setStyleSheet(QStringLiteral("font-size: 18px; color: #1C1C1E;"));
    header->addWidget(btSendReceipts);
    header->addWidget(lfReceipts, 1);

    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    // Taps on a row go to selectRow(); the column is ignored, as the cell widget in column 0 holds
    // the whole receipt.
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });
    layout->addWidget(tfFilter);
    layout->addLayout(header);
    layout->addWidget(tableView, 1);
}

void HealthInsuranceViewController::doneButton()
{
    // Ends the field's editing before the chosen period is loaded.
    tfFilter->clearFocus();
    load();
}

void HealthInsuranceViewController::load()
{
    auto request = HealthInsuranceRequest::init();
    if (!request) {
        // The store or cash register setting is not a number: no request can name them.
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")), this);
        return;
    }
    request->senderCompanyId = 1;
    request->loadType = QStringLiteral("N");
    request->action = QStringLiteral("L");
    // The picker's selected row is turned into a load type and a date range here, so a load uses
    // the period chosen at the moment it is called.
    const documenttexts::Period period = documenttexts::periodOfRow(periods_->selectedRow());
    request->loadType = period.loadType;
    request->dateFrom = period.from;
    request->dateTo = period.to;
    // The reply can arrive after the screen is gone; the QPointer is null by then and the outcome
    // is dropped.
    QPointer<HealthInsuranceViewController> self(this);
    StateController::shared().loadHealthInsurance(request, [self](const WriteOutcome& outcome) {
        if (self)
            self->showReply(outcome);
    });
}

void HealthInsuranceViewController::showReply(const WriteOutcome& outcome)
{
    // Only a reply with the success code lists receipts; a refusal never reads as none.
    const auto reply = outcome.isDone() ? decodeRecord<HealthInsuranceResponse>(outcome.body) : nullptr;
    const QList<std::shared_ptr<HealthInsuranceReceipt>> loaded = reply ? reply->receipts
                                                                        : QList<std::shared_ptr<HealthInsuranceReceipt>>();
    // A failed load goes through the same steps with an empty list: the count reads 0, the text
    // says there are no receipts, the button is disabled and the rows disappear. The alert further
    // down then tells the user that it was a failure.
    lfReceiptsCount->setText(QString::number(loaded.size()));
    const bool any = !loaded.isEmpty();
    lfReceipts->setText(localized(any ? QStringLiteral("SendHIReceipts") : QStringLiteral("NoHIReceipts")));
    btSendReceipts->setEnabled(any);
    // Assigned before reloadData(), which takes its rows from this member. Ticks were kept on the
    // old receipts and go with them.
    receipts = loaded;
    reloadData();
    // A load that failed is not shown as a period without receipts.
    if (!reply) {
        if (outcome.kind == WriteOutcome::Kind::Refused && !outcome.messages.isEmpty())
            Util::showAlert(Util::kAppTitle, outcome.message(), this);
        else
            NetworkController::showNoConnectionAlert(this);
    }
}

// Puts three amounts on one line. With a total of 50, an other amount of 30 and no medical device
// amount, T: is followed by 50, AA: by 30 and AD: by 0, each in formatAmount's form with the
// symbol after it.
QString HealthInsuranceViewController::amountDetails(const HealthInsuranceReceipt& receipt, const QString& symbol)
{
    return QStringLiteral("T:") + healthAmountText(receipt.totalAmount, symbol) + QStringLiteral(" AA:")
        + healthAmountText(receipt.amountOther, symbol) + QStringLiteral(" AD:")
        + healthAmountText(receipt.amountMedicalDevice, symbol);
}

void HealthInsuranceViewController::reloadData()
{
    const QString symbol = documenttexts::currencySymbolText();
    // Changing the row count drops surplus rows along with their cells and keeps the remaining
    // cells for reuse.
    tableView->setRowCount(int(receipts.size()));
    for (int row = 0; row < receipts.size(); ++row) {
        // A cell from an earlier load may still show another receipt, so the lines below set every
        // label again, including to blank. A new label in the cell needs the same treatment.
        auto* cell = qobject_cast<HealthInsuranceCustomCell*>(tableView->cellWidget(row, 0));
        if (!cell) {
            cell = new HealthInsuranceCustomCell;
            tableView->setCellWidget(row, 0, cell);
        }
        const HealthInsuranceReceipt& receipt = *receipts.at(row);
        // Receipt number 12 without a creation time gives "#12 " and nothing more. A creation time
        // is turned into local time first, so the day shown is the user's own.
        cell->lfReceiptDetails->setText(
            QLatin1Char('#') + (receipt.receiptNumber ? QString::number(*receipt.receiptNumber) : QString()) + QLatin1Char(' ')
            + (receipt.createTime ? receipt.createTime->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QString()));
        cell->lfContactDetails->setText(receipt.contactName.value_or(QString()) + QStringLiteral(" (")
                                        + receipt.contactFiscalCode.value_or(QString()) + QLatin1Char(')'));
        cell->lfAmountDetails->setText(amountDetails(receipt, symbol));
        // The presence of a message decides both whether this label shows and, below, whether the
        // row gets the taller height, so the two conditions have to stay the same.
        cell->lfErrorMessage->setVisible(receipt.resultMessage.has_value());
        cell->lfErrorMessage->setText(receipt.resultMessage.value_or(QString()));
        // A receipt without a status, or a status without an image, gets an empty pixmap, which
        // also removes the icon a reused cell had before.
        const QImage icon = receipt.sendStatus ? documentimages::sendStatus(*receipt.sendStatus) : QImage();
        cell->ivStatus->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
        // The tick is read back from the receipt, so it survives a redraw of the table.
        cell->accessoryView->setText(receipt.accessoryType == HealthInsuranceReceipt::Accessory::Checkmark
                                         ? QStringLiteral("\u2713")
                                         : QString());
        tableView->setRowHeight(row, receipt.resultMessage ? tallRowHeight : rowHeight);
    }
}

HealthInsuranceCustomCell* HealthInsuranceViewController::cellAt(int row) const
{
    // Null before buildView() has made the table, and for a row without a cell, so callers have to
    // check the result.
    return tableView ? qobject_cast<HealthInsuranceCustomCell*>(tableView->cellWidget(row, 0)) : nullptr;
}

void HealthInsuranceViewController::selectRow(int row)
{
    if (row < 0 || row >= receipts.size() || !receipts.at(row))
        return;
    HealthInsuranceReceipt& receipt = *receipts.at(row);
    // Only a receipt not sent yet can be ticked.
    if (receipt.sendStatus != 0)
        return;
    // The tick flips on the receipt first, as that is the state a later reloadData() draws from: a
    // first tap sets the checkmark and a second removes it.
    receipt.accessoryType = receipt.accessoryType == HealthInsuranceReceipt::Accessory::Checkmark
        ? HealthInsuranceReceipt::Accessory::None
        : HealthInsuranceReceipt::Accessory::Checkmark;
    // Just the tapped row's mark is redrawn; nothing else in the table depends on it.
    if (HealthInsuranceCustomCell* cell = cellAt(row))
        cell->accessoryView->setText(receipt.accessoryType == HealthInsuranceReceipt::Accessory::Checkmark
                                         ? QStringLiteral("\u2713")
                                         : QString());
}
