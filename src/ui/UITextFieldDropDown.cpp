/*
 * Keeps a suggestion list as a child of the field's window instead of the field, so the field has
 * to move, hide and delete it itself. The first build creates the list without a parent; later
 * builds, run when the visible field is shown, moved or resized, put it on the window. Each build
 * ends in a layout, which also refills the rows from the data.
 */
#include "ui/UITextFieldDropDown.h"

#include "platform/ViewController.h"

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QPropertyAnimation>

UITextFieldDropDown::UITextFieldDropDown(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("dropDownTextField"));
}

UITextFieldDropDown::~UITextFieldDropDown()
{
    // The table may have no parent, or belong to a window that outlives the field. If the window
    // was destroyed first, the guarded pointer is null and this does nothing.
    delete table_;
}

bool UITextFieldDropDown::event(QEvent* event)
{
    // The base class goes first, so the code below sees the field's new state.
    const bool handled = QLineEdit::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Hide:
        // Moving to or from a window: the table comes back at the next layout pass.
        if (window() != window_ || event->type() == QEvent::Hide)
            removeTableFromWindow();
        break;
    case QEvent::Show:
        buildSuggestionsTable();
        break;
    default:
        break;
    }
    return handled;
}

void UITextFieldDropDown::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (isVisible())
        buildSuggestionsTable();
}

void UITextFieldDropDown::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    if (isVisible())
        buildSuggestionsTable();
}

void UITextFieldDropDown::removeTableFromWindow()
{
    if (table_ && table_->parentWidget()) {
        // The owner's choice outlives the trip: a list that was showing shows again on return.
        showOnReturn_ = !table_->isHidden();
        // Hidden before it loses its parent, because a widget without one is a window of its own.
        table_->hide();
        table_->setParent(nullptr);
    }
    window_ = nullptr;
}

void UITextFieldDropDown::buildSuggestionsTable()
{
    if (!table_) {
        table_ = new QListWidget;
        table_->setObjectName(QStringLiteral("dropDownSuggestions"));
        table_->setFrameShape(QFrame::NoFrame);
        table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table_->setAttribute(Qt::WA_StyledBackground);
        // A tap on a suggestion must not take the keyboard from the field.
        table_->setFocusPolicy(Qt::NoFocus);
        // White, rounded by 5 points, a thin black border and light grey lines between rows that
        // run from edge to edge; rows themselves are clear (the stylesheet's #dropDownSuggestions).
        connect(table_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            if (table_)
                selectRow(table_->row(item));
        });
    } else if (isVisible() && window() != this) {
        QWidget* host = window();
        if (table_->parentWidget() != host) {
            // Read before setParent(), which itself hides the widget.
            const bool hidden = table_->isHidden();
            table_->setParent(host);
            table_->setVisible(!hidden || showOnReturn_);
            showOnReturn_ = false;
        }
        window_ = host;
        table_->raise();
    }
    layoutSuggestionsTable();
}

int UITextFieldDropDown::contentHeight() const
{
    if (!table_)
        return 0;
    int height = 0;
    for (int row = 0; row < table_->count(); ++row)
        height += table_->sizeHintForRow(row);
    // The border is drawn around the rows, not over them.
    return height > 0 ? height + 2 * table_->frameWidth() : 0;
}

void UITextFieldDropDown::layoutSuggestionsTable()
{
    if (!table_)
        return;
    // Must come before contentHeight(), which measures the rows in the table.
    reloadSuggestions();
    const QPoint corner = table_->parentWidget() ? mapTo(window(), QPoint(0, 0)) : QPoint(0, 0);
    // A field at (10, 50) in the window, 200 by 30, puts the table at (12, 82) with a width of
    // 196.
    const QRect target(corner.x() + 2, corner.y() + height() + 2, width() - 4, contentHeight());
    if (ViewController::animationsEnabled() && table_->isVisible() && table_->geometry() != target) {
        // The animation is a child of the table, so it cannot outlive the widget it moves.
        auto* animation = new QPropertyAnimation(table_, "geometry", table_);
        animation->setDuration(kAnimationMs);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        table_->setGeometry(target);
    }
    if (hasFocus() && parentWidget())
        raise();
}

void UITextFieldDropDown::reloadSuggestions()
{
    if (!table_)
        return;
    table_->clear();
    // A null entry still gets an empty row, because selectRow() uses the row number as an index
    // into dataList.
    for (const std::shared_ptr<IDropDownItem>& item : std::as_const(dataList))
        table_->addItem(item ? item->displayName() : QString());
}

void UITextFieldDropDown::selectRow(int row)
{
    if (row < 0 || row >= dataList.size())
        return;
    // Copied, so the suggestion stays alive even if a listener refills dataList.
    const std::shared_ptr<IDropDownItem> item = dataList.at(row);
    clearFocus();
    if (table_)
        table_->hide();
    if (QWidget* focused = QApplication::focusWidget(); focused == this)
        focused->clearFocus();
    // Listeners run last, when editing has ended and the list is hidden; the delegate hears before
    // the signal's receivers.
    if (dropDownDelegate)
        dropDownDelegate->dropDownItemSelected(item);
    Q_EMIT dropDownItemSelected(item);
}
