/*
 * Lays out a list row with two labels and hands such rows out on demand. of() reuses the widget a
 * row already has, so filling a row again adds no second cell.
 */
#include "catalog/FilterCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

FilterCell::FilterCell(QWidget* parent)
    : QWidget(parent), textLabel(new QLabel(this)), detailTextLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("Cell"));
    textLabel->setObjectName(QStringLiteral("textLabel"));
    detailTextLabel->setObjectName(QStringLiteral("detailTextLabel"));
    textLabel->setStyleSheet(QStringLiteral("font-size: 17px;"));
    detailTextLabel->setStyleSheet(QStringLiteral("font-size: 15px; color: #8E8E93;"));
    detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {textLabel.data(), detailTextLabel.data()}) {
        label->setTextFormat(Qt::PlainText);
        // Clicks fall through the labels to the cell beneath them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(textLabel, 1);
    layout->addWidget(detailTextLabel);
}

FilterCell* FilterCell::of(QListWidget* table, int row, int height)
{
    // No table, or a row outside it, gives null.
    QListWidgetItem* item = table ? table->item(row) : nullptr;
    if (!item)
        return nullptr;
    if (auto* cell = qobject_cast<FilterCell*>(table->itemWidget(item)))
        return cell;
    auto* cell = new FilterCell;
    // The row's height comes from this hint; setItemWidget then makes the table the owner of the
    // parentless cell.
    item->setSizeHint(QSize(0, height));
    table->setItemWidget(item, cell);
    return cell;
}
