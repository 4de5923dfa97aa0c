#include "optical/workorders/WorkOrderPayments.h"

#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"

bool workorderpayments::isUnregisteredCardPayment(const Payment& payment)
{
    if (!payment.paymentType || payment.paymentType->CategoryCode != QLatin1String("EFT"))
        return false;
    const std::optional<QString>& code = payment.paymentType->Code;
    return !code || (*code != QLatin1String("DCOFF") && *code != QLatin1String("CCOFF"));
}

QJsonArray workorderpayments::toJson(const QList<std::shared_ptr<Payment>>& payments)
{
    QJsonArray list;
    for (const auto& payment : payments) {
        if (payment)
            list.append(toJSONObject(*payment));
    }
    return list;
}
