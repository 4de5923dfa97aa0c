#include "optical/clinical/CustomUITextField.h"

#include <QMouseEvent>

CustomUITextField::CustomUITextField(QWidget* parent)
    : QLineEdit(parent)
{
    // Read-only draws no caret and takes no typing, cutting or pasting.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (hasSelectedText())
            deselect();
    });
}

void CustomUITextField::mouseMoveEvent(QMouseEvent* event)
{
    event->accept(); // no selection by dragging
}

void CustomUITextField::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept(); // no word selection
}
