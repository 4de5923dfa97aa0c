// The simulated back office's answers to the glasses configurator: the kit templates with
// their rows, and the removal of an order's delivery action when its glasses change.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"

namespace sim {
using namespace replies;

// The kits with their rows (the answer keeps the rows when the query expands them).
FakeHttpServer::Reply BackOffice::itemTemplates(const Call& call)
{
    return yield(call, data_.itemTemplates());
}

// RemoveExistingRVSAction?ActionId=guid'…': 0 when the order's delivery action is gone, 1 with
// the reason when there is no delivery action of that id.
FakeHttpServer::Reply BackOffice::removeExistingRVSAction(const Call& call)
{
    const QString actionId = call.parameterText(QStringLiteral("ActionId"));
    if (!data_.removeDeliveryAction(actionId))
        return json({{QStringLiteral("ResultCode"), 1},
                     {QStringLiteral("ResultMessage"), QStringLiteral("No delivery action %1").arg(actionId)}});
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

}
