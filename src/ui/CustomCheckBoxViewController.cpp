/*
 * Runs a searchable check-box list over shared items. The filtered list holds the same item
 * objects as the full list, so checks and codes survive a change of search. Every change of the
 * listed rows ends in reloadData(), which rebuilds the table from the items; user taps travel the
 * other way, from the table's selection through selectionChanged() into the items. applyFilters()
 * collects the checked items from the full list, including those the current search leaves out.
 */
#include "ui/CustomCheckBoxViewController.h"

#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "records/CustomerCompanionRecords.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The bar icons, drawn: a cross to cancel and a tick to apply.
QIcon drawnIcon(bool tick)
{
    QPixmap pixmap(44, 44);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 122, 255), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (tick) {
        painter.drawPolyline(QPolygonF{{10, 23}, {19, 32}, {35, 12}});
    } else {
        painter.drawLine(12, 12, 32, 32);
        painter.drawLine(32, 12, 12, 32);
    }
    return QIcon(pixmap);
}

QString rowTitle(const IItem& item)
{
    return (item.isChecked() ? CustomCheckBoxViewController::kChecked : CustomCheckBoxViewController::kUnchecked) + QLatin1Char(' ') + item.itemName();
}
}

CustomCheckBoxCell::CustomCheckBoxCell(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), code_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("checkBoxCell"));
    title_->setObjectName(QStringLiteral("lfTitle"));
    code_->setObjectName(QStringLiteral("tfCode"));
    code_->setPlaceholderText(localized(QStringLiteral("External Code")));
    code_->setFixedWidth(220);
    code_->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->addWidget(title_, 1);
    layout->addWidget(code_);
    // Return gives up the focus, which can make editingFinished fire more than once for one edit;
    // the picker then just stores the same text again.
    connect(code_, &QLineEdit::returnPressed, code_, [this] { code_->clearFocus(); });
    connect(code_, &QLineEdit::editingFinished, this, [this] {
        qInfo().noquote() << code_->text();
        Q_EMIT externalCodeEdited(this);
    });
}

CustomCheckBoxViewController::CustomCheckBoxViewController(ItemList items, QWidget* parent)
    : ViewController(parent), items_(std::move(items)), search_(new QLineEdit(this)),
      searchCancel_(new QPushButton(QStringLiteral("Cancel"), this)), table_(new QListWidget(this))
{
    setObjectName(QStringLiteral("customCheckBoxViewController"));
    search_->setObjectName(QStringLiteral("searchBar"));
    search_->setPlaceholderText(localized(QStringLiteral("Search")));
    search_->setClearButtonEnabled(true);
    table_->setObjectName(QStringLiteral("checkBoxTable"));
    // In this mode a tap toggles one row and leaves the others alone, so the selection can stand
    // for the check marks.
    table_->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    searchCancel_->setObjectName(QStringLiteral("searchCancelButton"));
    searchCancel_->setFlat(true);
    searchCancel_->hide();
    search_->installEventFilter(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 6, 8, 6);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(searchCancel_);
    layout->addLayout(searchRow);
    layout->addWidget(table_, 1);
}

void CustomCheckBoxViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto* cancel = new BarButtonItem(drawnIcon(false), [this] { dismissView(); }, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* apply = new BarButtonItem(drawnIcon(true), [this] { applyFilters(); }, this);
    apply->setObjectName(QStringLiteral("checkMarkButton"));
    navigationItem()->setLeftBarButtonItem(cancel);
    navigationItem()->setRightBarButtonItem(apply);

    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CustomCheckBoxViewController::selectionChanged);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A burst of changes filters once, on the next pass of the event loop.
        pendingSearch_ = text;
        if (filterPending_)
            return;
        filterPending_ = true;
        // The timer reads pendingSearch_ when it fires, not the text that started it: typing "a"
        // then "ab" before the next pass filters once, for "ab". With this object as context, the
        // call is dropped if the picker is destroyed first.
        QTimer::singleShot(0, this, [this] {
            filterPending_ = false;
            filterDataSourceWithSearchText(pendingSearch_);
        });
    });
    connect(search_, &QLineEdit::returnPressed, search_, [this] { search_->clearFocus(); });
    connect(searchCancel_, &QPushButton::clicked, this, &CustomCheckBoxViewController::cancelSearch);
    // Copies the list of pointers, not the items. Items set after this point would not be listed
    // until the next filter or cancelled search.
    filtered_ = items_;
    reloadData();
}

CustomCheckBoxCell* CustomCheckBoxViewController::cellAt(int row) const
{
    QListWidgetItem* item = table_->item(row);
    return item ? qobject_cast<CustomCheckBoxCell*>(table_->itemWidget(item)) : nullptr;
}

void CustomCheckBoxViewController::reloadData()
{
    // clear() and setSelected() both change the selection. Without this flag, selectionChanged()
    // would take the clearing for user taps and uncheck items in filtered_, which already holds
    // the new rows.
    reloading_ = true;
    table_->clear();
    for (int row = 0; row < filtered_.size(); ++row) {
        const std::shared_ptr<IItem>& item = filtered_[row];
        auto* entry = new QListWidgetItem(table_);
        auto* cell = new CustomCheckBoxCell;
        connect(cell, &CustomCheckBoxCell::externalCodeEdited, this, &CustomCheckBoxViewController::externalCodeEdited);
        cell->tfCode()->setText(item->externalCode());
        // Tall enough for the styled code field of a checked row.
        entry->setSizeHint(QSize(0, 56));
        // The cell must be attached before showChecked(), which finds it through cellAt().
        table_->setItemWidget(entry, cell);
        showChecked(row, item->isChecked());
        entry->setSelected(item->isChecked());
    }
    reloading_ = false;
}

// Redraws one row from its item. The title reads the item's own check state, so callers update the
// item first; `checked` only decides whether the code field shows. Unchecking hides the field but
// leaves the item's code as it is.
void CustomCheckBoxViewController::showChecked(int row, bool checked)
{
    CustomCheckBoxCell* cell = cellAt(row);
    if (!cell || row >= filtered_.size())
        return;
    cell->lfTitle()->setText(rowTitle(*filtered_[row]));
    cell->tfCode()->setVisible(checked);
}

void CustomCheckBoxViewController::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (reloading_)
        return;
    const QModelIndexList on = selected.indexes();
    for (const QModelIndex& index : on) {
        // Table rows are positions in filtered_, not in items_, so the two must be kept in the
        // same order.
        if (index.row() < filtered_.size()) {
            filtered_[index.row()]->setChecked(true);
            showChecked(index.row(), true);
        }
    }
    const QModelIndexList off = deselected.indexes();
    for (const QModelIndex& index : off) {
        if (index.row() < filtered_.size()) {
            filtered_[index.row()]->setChecked(false);
            showChecked(index.row(), false);
        }
    }
}

void CustomCheckBoxViewController::externalCodeEdited(CustomCheckBoxCell* cell)
{
    // The cell does not know its row, and rows move with each filter, so it is looked up at the
    // time of the edit. A cell no longer in the table leaves -1 and the edit is ignored.
    int row = -1;
    for (int i = 0; i < table_->count(); ++i) {
        if (cellAt(i) == cell)
            row = i;
    }
    if (row < 0 || row >= filtered_.size())
        return;
    const std::shared_ptr<IItem> listed = filtered_[row];
    const QString code = cell->tfCode()->text();
    listed->setExternalCode(code);
    // The same record may be offered as another object: keep every copy with the same id in step.
    for (const std::shared_ptr<IItem>& item : std::as_const(items_)) {
        // Items without an id are skipped, since two empty optionals compare equal and unrelated
        // records would otherwise share a code.
        if (item != listed && item->itemId() && item->itemId() == listed->itemId())
            item->setExternalCode(code);
    }
    qInfo().noquote() << QStringLiteral("External Code: ") + code;
}

void CustomCheckBoxViewController::dismissView()
{
    dismiss(true);
}

void CustomCheckBoxViewController::applyFilters()
{
    // Commit a code still being typed.
    for (int row = 0; row < table_->count(); ++row) {
        CustomCheckBoxCell* cell = cellAt(row);
        // The code field may still have the focus when the check-mark button is used, in which
        // case editingFinished has not yet reported its text.
        if (cell && cell->tfCode()->hasFocus())
            externalCodeEdited(cell);
    }
    // The completion may run after the picker is gone, so it holds a guarded pointer and its own
    // copy of the list, which keeps the items alive.
    QPointer<CustomCheckBoxViewController> self = this;
    const ItemList all = items_;
    dismiss(true, [self, all] {
        ItemList checked;
        for (const std::shared_ptr<IItem>& item : all) {
            if (item->isChecked())
                checked.append(item);
        }
        if (!self)
            return;
        // The delegate is told first, then the signal goes out with the same list, so a receiver
        // using both is called twice.
        if (self->delegate)
            self->delegate->checkBoxItemsSelected(checked);
        Q_EMIT self->itemsSelected(checked);
    });
}

void CustomCheckBoxViewController::filterDataSourceWithSearchText(const QString& text)
{
    // Only the visible list is replaced. With items "North" and "South", the text "th" lists both,
    // "No" only the first and "no" neither.
    filtered_.clear();
    if (text.isEmpty()) {
        filtered_ = items_;
    } else {
        for (const std::shared_ptr<IItem>& item : std::as_const(items_)) {
            if (item->itemName().contains(text, Qt::CaseSensitive))
                filtered_.append(item);
        }
    }
    reloadData();
}

bool CustomCheckBoxViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Beginning to edit the search shows its cancel button.
    if (watched == search_ && event->type() == QEvent::FocusIn)
        searchCancel_->show();
    // The event is only observed and still goes on to the search field. Losing the focus does not
    // hide the button; cancelSearch() does.
    return ViewController::eventFilter(watched, event);
}

void CustomCheckBoxViewController::cancelSearch()
{
    searchCancel_->hide();
    // A filter still pending for the text being cancelled lists everything instead.
    pendingSearch_.clear();
    // Signals are blocked so that clearing the field does not queue another filter; the full list
    // is reloaded directly below.
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    search_->clearFocus();
    filtered_ = items_;
    reloadData();
}

// The cluster must not be null: every accessor below dereferences it without a check.
ContactClustersItem::ContactClustersItem(std::shared_ptr<ContactClusters> cluster) : cluster_(std::move(cluster))
{
    Q_ASSERT(cluster_);
}

std::optional<qint64> ContactClustersItem::itemId() const
{
    return cluster_->contactClusterId;
}

QString ContactClustersItem::itemCode() const
{
    return cluster_->code;
}

QString ContactClustersItem::itemName() const
{
    return cluster_->name;
}

QString ContactClustersItem::externalCode() const
{
    return cluster_->_externalCode;
}

void ContactClustersItem::setExternalCode(const QString& code)
{
    // Writes into the shared record itself, so every holder of the same pointer sees the new code
    // at once; the same goes for setChecked().
    cluster_->_externalCode = code;
}

bool ContactClustersItem::isChecked() const
{
    return cluster_->_isChecked;
}

void ContactClustersItem::setChecked(bool checked)
{
    cluster_->_isChecked = checked;
}
