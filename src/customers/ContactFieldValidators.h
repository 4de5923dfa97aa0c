#pragma once
#include <QValidator>

// The typing rules of the customer editors' fields, as validators so that they hold for every
// way in: keys, pasting, input methods. Text set from code is not checked.

// Upper case only: whatever is typed or pasted goes in upper-cased.
class UpperCaseValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// At most `maximum` characters: a change that would make the text longer is refused whole.
class MaximumLengthValidator : public QValidator
{
    Q_OBJECT
public:
    MaximumLengthValidator(int maximum, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;

private:
    int maximum_;
};
