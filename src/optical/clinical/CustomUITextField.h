#pragma once
#include <QLineEdit>

// A text field that shows no caret, no selection and no edit menu: its value comes from a
// picker or an entry alert, never from typing into it. It still takes the focus, so that it
// begins and ends editing like any field.
class CustomUITextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit CustomUITextField(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
