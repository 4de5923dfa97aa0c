/*
 * Decides by exact category code whether a payment may stand beside a lottery code, and reads or
 * drops the single code that StateController shares across the run.
 */
#include "payments/PaymentCodes.h"

#include "backoffice/StateController.h"

namespace paymentcodes {

bool allowedWithLotteryCode(const std::optional<QString>& categoryCode)
{
    return categoryCode
        && (*categoryCode == QLatin1String("EFT") || *categoryCode == QLatin1String("BANK")
            || *categoryCode == QLatin1String("VOUCHER"));
}

bool hasLotteryCode()
{
    const std::optional<QString>& code = StateController::shared().lotteryCode;
    return code && !code->isEmpty();
}

void clearLotteryCode()
{
    StateController::shared().lotteryCode = std::nullopt;
}

}
