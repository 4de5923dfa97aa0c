#include "payments/PaymentMath.h"

#include "backoffice/SettingsController.h"
#include "backoffice/UrlText.h"
#include "records/Formatting.h"
#include "records/StoreSetupRecords.h"

#include <charconv>
#include <cmath>

namespace paymentmath {

double roundHalfAwayFromZero(double value, int digits)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return value;
    digits = qBound(0, digits, 14);
    // d.dddddddddddddde±x: the 15 significant digits of the value.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view text(buffer, written.ptr - buffer);
    const size_t exponentAt = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + exponentAt + 1 + (text[exponentAt + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    std::string significant;
    for (size_t i = 0; i < exponentAt; ++i) {
        if (text[i] != '.')
            significant.push_back(text[i]);
    }
    // How many of the significant digits lie before the cut after `digits` fraction digits.
    const int kept = exponent + 1 + digits;
    if (kept >= int(significant.size()))
        return value == 0 ? 0.0 : value;
    qint64 units = 0;
    for (int i = 0; i < kept; ++i)
        units = units * 10 + (significant[size_t(i)] - '0');
    if (kept >= 0 && significant[size_t(kept)] >= '5')
        ++units;
    // One division by an exact power of ten gives the double nearest to the decimal.
    const double result = double(units) / std::pow(10.0, digits);
    return value < 0 && units != 0 ? -result : result;
}

QString twoDecimals(double amount)
{
    if (!std::isfinite(amount))
        return {};
    return QString::asprintf("%.2f", cents(amount));
}

QString currencySymbol()
{
    const auto login = SettingsController::shared().userSettings();
    return ::currencySymbol(login ? login->currencyId : QString());
}

QString amountText(double amount)
{
    if (!std::isfinite(amount))
        return {};
    return twoDecimals(amount) + QLatin1Char(' ') + currencySymbol();
}

QString plainText(double value)
{
    return UrlText::decimalText(value);
}

QString plainText(const std::optional<double>& value)
{
    return plainText(value.value_or(0.0));
}

}
