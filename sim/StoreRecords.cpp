// What the store keeps on its customers besides cards and prescriptions: the type of their
// loyalty cards.
#include "sim/StoreData.h"

namespace sim {

QJsonObject StoreData::cardType() const
{
    // A point for every euro spent. The amounts go as decimal text, as the back office writes
    // them and as the app reads them.
    return QJsonObject{{QStringLiteral("FidelityCardTypeId"), 1},
                       {QStringLiteral("Name"), QStringLiteral("Carta Amici della Vista")},
                       {QStringLiteral("CompanyId"), company().value(QLatin1String("CompanyId"))},
                       {QStringLiteral("SpendAmountForPoint"), QStringLiteral("1")},
                       {QStringLiteral("Discount"), QStringLiteral("0")},
                       {QStringLiteral("IsEnabled"), true},
                       {QStringLiteral("Code"), QStringLiteral("AMICI")},
                       {QStringLiteral("IsDefault"), true},
                       {QStringLiteral("MaxAllowedPointsPerTransaction"), 1000},
                       {QStringLiteral("RepositoryType"), 0},
                       {QStringLiteral("Prefix"), QStringLiteral("29")},
                       {QStringLiteral("CanEnrollVirtual"), true},
                       {QStringLiteral("CanEnrollCustomer"), true},
                       {QStringLiteral("CanUpdateCustomer"), true}};
}

}
