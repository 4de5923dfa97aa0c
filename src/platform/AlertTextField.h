#pragma once
#include <QLineEdit>
#include <functional>

// A text field of an alert: a line edit with the tablet's words for secure entry, the kind of
// keyboard it asks for, and a callback on every change of its text.
class AlertTextField : public QLineEdit
{
    Q_OBJECT
public:
    enum class KeyboardKind { Default, Number, Decimal, Email, Phone, Url };

    explicit AlertTextField(QWidget* parent = nullptr);

    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setSecureTextEntry(bool secure);
    KeyboardKind keyboardKind() const { return keyboardKind_; }
    void setKeyboardKind(KeyboardKind kind);
    // Runs on every change of the text, typed or set (replaces an earlier callback).
    void onTextChanged(std::function<void(const QString&)> callback);

private:
    KeyboardKind keyboardKind_ = KeyboardKind::Default;
    std::function<void(const QString&)> textChanged_;
};
