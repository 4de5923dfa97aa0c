/*
 * Lays out a row of buttons made from bar button items and paints the bar behind them. setItems()
 * clears the row and builds it again from the list it remembers; an item's changed() signal comes
 * back through rebuild() to the same path, so buttons are replaced, not updated.
 */
#include "platform/Toolbar.h"

#include "platform/BarButtonItem.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

Toolbar::Toolbar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("toolbar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    // Black titles on the light bar; the done style is bold.
    setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; color: black;"
                                 " font-size: 17px; padding: 0 10px; min-height: 44px; }"
                                 "QToolButton:pressed { color: #8E8E93; }"
                                 "QToolButton:disabled { color: #A8A8AD; }"
                                 "QToolButton[barButtonStyle=\"done\"] { font-weight: bold; }"));
}

void Toolbar::setItems(const QList<BarButtonItem*>& items)
{
    QLayout* layout = this->layout();
    // takeAt() hands over the layout entry, which must be deleted here; deleting it does not
    // delete its widget.
    while (QLayoutItem* entry = layout->takeAt(0)) {
        if (QWidget* widget = entry->widget()) {
            // A tap on one of these may be what is running now.
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    // rebuild() can pass the current items here, because items() returns a separate list.
    items_.clear();
    auto* row = static_cast<QHBoxLayout*>(layout);
    for (BarButtonItem* item : items) {
        items_.append(item);
        if (!item) {
            // In Clear, null, Done the stretch pushes Clear to the left end and Done to the right.
            row->addStretch(1);
            continue;
        }
        // An item that already has a parent keeps it.
        if (!item->parent())
            item->setParent(this);
        // Rebuilding passes the same items again; a second connection would double the work at the
        // next change.
        connect(item, &BarButtonItem::changed, this, &Toolbar::rebuild, Qt::UniqueConnection);
        row->addWidget(item->makeButton(this));
    }
}

void Toolbar::rebuild()
{
    setItems(items());
}

QList<BarButtonItem*> Toolbar::items() const
{
    QList<BarButtonItem*> items;
    for (const auto& item : items_)
        items.append(item.data());
    return items;
}

QSize Toolbar::sizeHint() const
{
    // The width follows the buttons, the height does not.
    return {QWidget::sizeHint().width(), kHeight};
}

void Toolbar::paintEvent(QPaintEvent*)
{
    // The translucent light bar of the platform, with its hairline on top.
    QPainter painter(this);
    // Alpha 0xF2 is 242 of 255, about 95 per cent opaque.
    painter.fillRect(rect(), QColor(0xF6, 0xF6, 0xF7, 0xF2));
    painter.setPen(QColor(0xC6, 0xC6, 0xC8));
    painter.drawLine(0, 0, width(), 0);
}
