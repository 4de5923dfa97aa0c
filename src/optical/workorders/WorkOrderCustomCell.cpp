/*
 * Builds the empty labels of one list row and gives the number and time column the same width on
 * every row in the same language and fonts. That width is measured once, kept in a cache shared by
 * the cells, and applied in the constructor. The owner then fills the labels through the public
 * pointers.
 */
#include "optical/workorders/WorkOrderCustomCell.h"

#include "optical/workorders/WorkOrderScreenParts.h"

#include "platform/Localization.h"
#include "records/Formatting.h"

#include <QFontMetrics>
#include <QHash>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

using workorderscreen::plainLabel;

namespace {
// The width of the column of order numbers and times: the widest time the list can write in
// this language, or a seven-digit number, whichever is wider. Worked out once per language.
int numberColumnWidth(const QFont& numberFont, const QFont& timeFont)
{
    // Shared by all cells and unlocked, which suits widgets, as they are built on the GUI thread.
    static QHash<QString, int> widths;
    // Whatever can alter the measured width is in the key, so a change of language, locale or font
    // measures afresh instead of reusing an old width.
    const QString key = Localization::language() + QLatin1Char('|') + QLocale().name() + QLatin1Char('|')
                        + numberFont.key() + QLatin1Char('|') + timeFont.key();
    const auto known = widths.constFind(key);
    if (known != widths.constEnd())
        return *known;
    const QFontMetrics times(timeFont);
    int width = QFontMetrics(numberFont).horizontalAdvance(QStringLiteral("0000000"));
    // The widest form wins: with digits 70 wide and forms of 60 and 85, the column becomes 85.
    for (const QString& form : relativeTimeTextForms())
        width = std::max(width, times.horizontalAdvance(form));
    widths.insert(key, width);
    return width;
}
}

// The number and time labels must exist before the column is measured, since their own fonts are
// what is measured.
WorkOrderCustomCell::WorkOrderCustomCell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CellWorkOrders"));
    wOState = new QLabel(this);
    wOState->setObjectName(QStringLiteral("wOState"));
    wOState->setFixedSize(44, 44);
    // The picture is stretched to the full square, so one that is not square loses its
    // proportions.
    wOState->setScaledContents(true);
    wONumber = plainLabel(this, QStringLiteral("wONumber"), 17, true);
    wODate = plainLabel(this, QStringLiteral("wODate"), 13);
    wODate->setStyleSheet(QStringLiteral("color: #8E8E93;"));
    wOFirstName = plainLabel(this, QStringLiteral("wOFirstName"), 17);
    wOLastName = plainLabel(this, QStringLiteral("wOLastName"), 17, true);
    wOPrice = plainLabel(this, QStringLiteral("wOPrice"), 17, true);
    wOPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    wOStatus = plainLabel(this, QStringLiteral("wOStatus"), 13);
    wOStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // One width on every row, so that the names after it form a column.
    const int numberWidth = numberColumnWidth(wONumber->font(), wODate->font());
    // The width is fixed, so text wider than the column is cut off rather than pushing the names
    // aside.
    wONumber->setFixedWidth(numberWidth);
    wODate->setFixedWidth(numberWidth);
    auto* numberColumn = new QVBoxLayout;
    numberColumn->setSpacing(2);
    numberColumn->addWidget(wONumber);
    numberColumn->addWidget(wODate);
    auto* names = new QHBoxLayout;
    names->setSpacing(6);
    names->addWidget(wOLastName);
    names->addWidget(wOFirstName);
    // The stretch takes the spare width, keeping both names together at the left.
    names->addStretch();
    auto* amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(2);
    amountColumn->addWidget(wOPrice);
    amountColumn->addWidget(wOStatus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 16, 6);
    layout->setSpacing(12);
    layout->addWidget(wOState);
    layout->addLayout(numberColumn);
    layout->addSpacing(12);
    layout->addLayout(names, 1);
    layout->addLayout(amountColumn);
}
