/*
 * Lays out one header row and turns a work-order row into its price texts. The constructor builds
 * the labels once, and the owner then fills them directly or through the show methods, as often as
 * it likes. showPrices works out gross, discount and net, picks the strike and the colour from
 * them and ends by calling showDiscountCut, so one call refreshes all amounts. Each show method
 * also undoes what an earlier row left behind.
 */
#include "optical/WorkOrderDetailCustomCell.h"

#include "backoffice/SettingsController.h"
#include "optical/configurator/GlassesPricing.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "records/NumberText.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrderDetail.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QString detailCellSymbol()
{
    // Read anew at each call, so a changed login shows at the next fill. Without user settings the
    // symbol is empty and the amounts stand alone.
    const auto login = SettingsController::shared().userSettings();
    return login ? currencySymbol(login->currencyId) : QString();
}

// The style sheet's colour, which the application's style sheet for table cells would
// otherwise take over; the palette says the same for readers of it.
void paintText(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // For Qt::red this gives "color: #ff0000;". It replaces the label's whole style sheet, so any
    // other rule set on the label itself is lost here.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}
}

WorkOrderDetailCustomCell::WorkOrderDetailCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CellWorkOrderHeaders"));
    // Without this the window colour that setSelected puts in the palette would not be painted.
    setAutoFillBackground(true);
    wOHState = new QLabel(this);
    wOHState->setObjectName(QStringLiteral("wOHState"));
    wOHState->setFixedSize(40, 40);
    wOHState->setScaledContents(true);
    wOHcode = new QLabel(this);
    wOHcode->setObjectName(QStringLiteral("wOHcode"));
    wOHname = new QLabel(this);
    wOHname->setObjectName(QStringLiteral("wOHname"));
    QFont bold = wOHname->font();
    bold.setBold(true);
    wOHname->setFont(bold);
    wOHquantity = new QLabel(this);
    wOHquantity->setObjectName(QStringLiteral("wOHquantity"));
    wOHprice = new StrikeLabel(this);
    wOHprice->setObjectName(QStringLiteral("wOHprice"));
    wOHStatus = new QLabel(this);
    wOHStatus->setObjectName(QStringLiteral("wOHStatus"));
    wOHStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Nothing in this class fills or shows this label; an owner that sets its text must show it
    // too.
    wOHrowPrice = new QLabel(this);
    wOHrowPrice->setObjectName(QStringLiteral("wOHrowPrice"));
    wOHrowPrice->hide();
    wOHdiscountCut = new QLabel(this);
    wOHdiscountCut->setObjectName(QStringLiteral("wOHdiscountCut"));
    wOHdiscountCut->setTextFormat(Qt::PlainText);
    paintText(wOHdiscountCut, Qt::red);
    wOHdiscountCut->hide();

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wOHname);
    texts->addWidget(wOHcode);
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(wOHquantity);
    amounts->addWidget(wOHprice);
    amounts->addWidget(wOHrowPrice);
    amounts->addWidget(wOHdiscountCut);
    amounts->addStretch();
    texts->addLayout(amounts);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->addWidget(wOHState);
    layout->addLayout(texts, 1);
    layout->addWidget(wOHStatus);
}

QString WorkOrderDetailCustomCell::quantityText(double quantity)
{
    return decimalText(quantity).value_or(QStringLiteral("0.0")) + QStringLiteral(" x ");
}

void WorkOrderDetailCustomCell::showQuantity()
{
    // Assigning quantityVar changes nothing on screen until this is called.
    wOHquantity->setText(quantityText(quantityVar));
}

void WorkOrderDetailCustomCell::showPrices(const WorkOrderDetail& row)
{
    const QString symbol = detailCellSymbol();
    const Money gross = row.value();
    const Money discount = Money::fromAmountOr(glasses_pricing::componentDiscount(row));
    const Money net = gross - discount;
    const QString unit = formatAmount(row.GrossUnitValueVatIncluded) + QLatin1Char(' ') + symbol;
    // With a gross of 100 and a discount of 20 the net is 80, so the price is struck and the net
    // turns red. A discount of zero takes the other branch.
    if (gross > net) {
        wOHprice->setText(unit + QLatin1Char('(') + formatAmount((-discount).amount())
                          + QLatin1Char(' ') + symbol + QLatin1Char(')'));
        // Only the unit price is struck: the range ends where the bracketed discount begins.
        wOHprice->setStrikethrough(0, int(unit.size()), StrikeLabel::kThick);
        paintText(wOHStatus, Qt::red);
    } else {
        // A refilled cell may still carry the strike and the red of a discounted row, so both are
        // reset.
        wOHprice->clearStrikethrough();
        wOHprice->setText(unit);
        paintText(wOHStatus, Qt::black);
    }
    wOHStatus->setText(formatAmount(net.amount()) + QLatin1Char(' ') + symbol);
    showDiscountCut(row);
}

void WorkOrderDetailCustomCell::showDiscountCut(const WorkOrderDetail& row)
{
    if (!row.discountCutFrom) {
        wOHdiscountCut->clear();
        wOHdiscountCut->hide();
        return;
    }
    wOHdiscountCut->setText(localizedFormat(QStringLiteral("DiscountCutFrom"),
                                            formatAmount(*row.discountCutFrom) + QLatin1Char(' ') + detailCellSymbol()));
    wOHdiscountCut->show();
}

void WorkOrderDetailCustomCell::setSelected(bool selected)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, selected ? QColor(0xD1, 0xD1, 0xD6) : QColor(Qt::white));
    setPalette(palette);
}
