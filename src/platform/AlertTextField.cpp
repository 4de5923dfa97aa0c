/*
 * Extends a line edit with three settings for alerts: masked entry, on-screen keyboard and a text
 * callback.
 */
#include "platform/AlertTextField.h"

AlertTextField::AlertTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("alertTextField"));
    // Connected once; the callback is looked up at each signal, so onTextChanged() can replace or
    // clear it without reconnecting.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (textChanged_)
            textChanged_(text);
    });
}

void AlertTextField::setSecureTextEntry(bool secure)
{
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void AlertTextField::setKeyboardKind(KeyboardKind kind)
{
    keyboardKind_ = kind;
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (kind) {
    case KeyboardKind::Default:
        break;
    case KeyboardKind::Number:
        // Digits alone, without a decimal separator, which the Decimal kind allows.
        hints = Qt::ImhDigitsOnly;
        break;
    case KeyboardKind::Decimal:
        hints = Qt::ImhFormattedNumbersOnly;
        break;
    case KeyboardKind::Email:
        hints = Qt::ImhEmailCharactersOnly;
        break;
    case KeyboardKind::Phone:
        hints = Qt::ImhDialableCharactersOnly;
        break;
    case KeyboardKind::Url:
        hints = Qt::ImhUrlCharactersOnly;
        break;
    }
    // Hints steer the input method; they do not filter text set from code.
    setInputMethodHints(hints);
}

void AlertTextField::onTextChanged(std::function<void(const QString&)> callback)
{
    textChanged_ = std::move(callback);
}
