// The simulated back office's answers to the glasses configurator: the kit templates with
// their rows, and the removal of an order's delivery action when its glasses change.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"

namespace sim {
using namespace replies;

namespace {
FakeHttpServer::Reply kitRefusal(const QString& message)
{
    return json({{QStringLiteral("odata.error"),
                  QJsonObject{{QStringLiteral("code"), QString()},
                              {QStringLiteral("message"), QJsonObject{{QStringLiteral("lang"), QStringLiteral("en-US")},
                                                                      {QStringLiteral("value"), message}}}}}},
                400);
}
}

// ItemTemplates?$expand=ItemTemplateDetails&$filter=IsEnabled eq true [and ItemTemplateId eq 2]
// [and substringof('mono',Name)]: the rows only when expanded, as the service gives them.
FakeHttpServer::Reply BackOffice::itemTemplates(const Call& call)
{
    // What $expand names is checked against the type (EntityTypes.cpp); the rows come when it
    // names them.
    const auto enabled = call.filter.firstEqualTo(QStringLiteral("IsEnabled"));
    if (enabled && enabled->type != odata::Literal::Type::Boolean)
        return kitRefusal(QStringLiteral("IsEnabled is compared with a value that is not true or false"));
    const auto templateId = call.filter.wholeNumber(QStringLiteral("ItemTemplateId"));
    const auto name = call.filter.searchedText();
    QJsonArray found;
    for (const QJsonValue& value : data_.itemTemplates()) {
        QJsonObject kit = value.toObject();
        if ((enabled && kit.value(QLatin1String("IsEnabled")).toBool() != enabled->truth)
            || (templateId && kit.value(QLatin1String("ItemTemplateId")).toInteger() != *templateId)
            || (name && !kit.value(QLatin1String("Name")).toString().contains(*name, Qt::CaseInsensitive)))
            continue;
        found.append(kit);
    }
    return list(QStringLiteral("ItemTemplates"), found);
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
