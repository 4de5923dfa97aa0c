/*
 * Builds one line of a commission table as four labels side by side: day, orders, sales and total.
 * The header form sets its localised titles itself; the other form leaves the labels empty, to be
 * filled through the label members.
 */
#include "reports/CommissionCustomCell.h"

#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QLabel>

CommissionCustomCell::CommissionCustomCell(bool header, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(header ? QStringLiteral("CellCommissionHeader") : QStringLiteral("CellCommission"));
    // A QWidget subclass does not paint a style sheet's background by itself; without this
    // attribute the colours set below would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the class, so renaming the class means changing these strings too.
    setStyleSheet(header ? QStringLiteral("CommissionCustomCell { background: #E5E5EA; } QLabel { font-size: 15px;"
                                          " font-weight: bold; color: #1C1C1E; }")
                         : QStringLiteral("CommissionCustomCell { background: white; } QLabel { font-size: 15px;"
                                          " color: #1C1C1E; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    // Labels join the layout in the order of the calls, and the equal stretch of 1 gives the
    // columns equal shares of the width.
    const auto label = [this, layout](const char* name, Qt::Alignment alignment) {
        auto* made = new QLabel(this);
        made->setObjectName(QString::fromLatin1(name));
        // Keeps Qt from reading text that looks like markup as rich text.
        made->setTextFormat(Qt::PlainText);
        made->setAlignment(alignment | Qt::AlignVCenter);
        layout->addWidget(made, 1);
        return made;
    };
    lfDay = label("lfDay", Qt::AlignLeft);
    lfOrdersAmount = label("lfOrdersAmount", Qt::AlignRight);
    lfSalesAmount = label("lfSalesAmount", Qt::AlignRight);
    lfTotalDay = label("lfTotalDay", Qt::AlignRight);
    if (header) {
        lfDay->setText(localized(QStringLiteral("CommissionDay")));
        lfOrdersAmount->setText(localized(QStringLiteral("CommissionOrders")));
        lfSalesAmount->setText(localized(QStringLiteral("CommissionSales")));
        lfTotalDay->setText(localized(QStringLiteral("Total")));
    }
}
