/*
 * Shows a list of coloured text rows, each an ordinary widget placed over a list item, and reports
 * which row's removal was asked for. It deletes nothing itself: the owner handles the signal and
 * passes a fresh set of rows. The rows are kept as data beside the widgets, so text and colour are
 * read back from the data, while cells and buttons are looked up in the list.
 */
#include "payments/RemovableRowsTable.h"
#include "payments/SectionHeader.h"

#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Alpha is dropped, and an invalid colour, which is what a Row holds by default, comes out as
// rgb(0, 0, 0).
QString rgb(const QColor& colour)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}
}

RemovableRowsTable::RemovableRowsTable(QWidget* parent)
    : QWidget(parent), header_(makeSectionHeader(QString(), this)), list_(new QListWidget(this))
{
    list_->setObjectName(QStringLiteral("tableRows"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(list_, 1);
}

void RemovableRowsTable::setHeaderText(const QString& text)
{
    header_->setText(text);
}

QString RemovableRowsTable::headerText() const
{
    return header_->text();
}

void RemovableRowsTable::setRows(const QList<Row>& rows)
{
    rows_ = rows;
    list_->clear();
    for (int index = 0; index < rows_.size(); ++index) {
        const Row& row = rows_[index];
        // Constructing the item with the list as parent appends it, so its list row equals index;
        // cellAt() relies on that.
        auto* item = new QListWidgetItem(list_);
        item->setSizeHint(QSize(0, kRowHeight));
        auto* cell = new QWidget;
        cell->setObjectName(QStringLiteral("cell"));
        cell->setAttribute(Qt::WA_StyledBackground);
        // The #cell selector keeps the row colour from spreading to the label and the button
        // inside.
        cell->setStyleSheet(QStringLiteral("#cell { background-color: %1; }").arg(rgb(row.background)));
        auto* text = new QLabel(row.text, cell);
        text->setObjectName(QStringLiteral("textLabel"));
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: black; font-size: 15px; font-weight: bold;"));
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(12, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(text, 1);
        if (row.removable) {
            auto* remove = new QPushButton(localized(QStringLiteral("Remove")), cell);
            remove->setObjectName(QStringLiteral("btRemove"));
            remove->setMinimumSize(110, kRowHeight);
            remove->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(255, 59, 48); color: white;"
                                                 " border-radius: 0; font-weight: normal; }"));
            // The index is captured by value, so the third row's button emits 2. It stays right
            // because any change of rows goes through here and rebuilds every button.
            connect(remove, &QPushButton::clicked, this, [this, index] { Q_EMIT removeRequested(index); });
            layout->addWidget(remove);
        }
        list_->setItemWidget(item, cell);
    }
    // New buttons would otherwise appear with their cells even outside editing mode.
    showRemoveButtons();
}

QString RemovableRowsTable::rowText(int row) const
{
    // A row out of range gives an empty string, the same as a row without text.
    return row >= 0 && row < rows_.size() ? rows_[row].text : QString();
}

QColor RemovableRowsTable::rowBackground(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].background : QColor();
}

QWidget* RemovableRowsTable::cellAt(int row) const
{
    // QListWidget returns null for a row out of range, so callers get null rather than a crash.
    QListWidgetItem* item = list_->item(row);
    return item ? list_->itemWidget(item) : nullptr;
}

QPushButton* RemovableRowsTable::removeButton(int row) const
{
    QWidget* cell = cellAt(row);
    // Finds the button by the object name given in setRows(); the two strings must stay the same.
    return cell ? cell->findChild<QPushButton*>(QStringLiteral("btRemove")) : nullptr;
}

void RemovableRowsTable::setEditing(bool editing, bool animated)
{
    Q_UNUSED(animated);
    // The flag is kept because later setRows() calls apply it to the rows they build.
    editing_ = editing;
    showRemoveButtons();
}

void RemovableRowsTable::showRemoveButtons()
{
    for (int row = 0; row < list_->count(); ++row) {
        if (QPushButton* remove = removeButton(row))
            remove->setVisible(editing_);
    }
}
