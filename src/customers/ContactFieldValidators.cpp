/*
 * Both validators settle every edit at once as Acceptable or Invalid; the upper-case one rewrites
 * the input in place.
 */
#include "customers/ContactFieldValidators.h"

QValidator::State UpperCaseValidator::validate(QString& input, int&) const
{
    input = input.toUpper();
    return Acceptable;
}

MaximumLengthValidator::MaximumLengthValidator(int maximum, QObject* parent)
    : QValidator(parent)
    , maximum_(maximum)
{
}

QValidator::State MaximumLengthValidator::validate(QString& input, int&) const
{
    return input.size() <= maximum_ ? Acceptable : Invalid;
}
