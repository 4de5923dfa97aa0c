/*
 * Forwards the payment screens' rounding to the application's own function and builds amount texts
 * on top of it, taking the currency from the current login.
 */
#include "payments/PaymentMath.h"

#include "backoffice/SettingsController.h"
#include "records/Formatting.h"
#include "records/NumberText.h"
#include "records/StoreSetupRecords.h"

#include <cmath>

namespace paymentmath {

double roundHalfAwayFromZero(double value, int digits)
{
    // The leading :: picks the global function; without it this wrapper would call itself without
    // end.
    return ::roundHalfAwayFromZero(value, digits);
}

QString twoDecimals(double amount)
{
    if (!std::isfinite(amount))
        return {};
    // asprintf ignores the locale, so the text has a point.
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
    return formatAmount(amount) + QLatin1Char(' ') + currencySymbol();
}

QString plainText(double value)
{
    return decimalText(value).value_or(QString());
}

QString plainText(const std::optional<double>& value)
{
    return plainText(value.value_or(0.0));
}

}
