#pragma once
// Small helpers that the cart screen's source files share.
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"

#include <QString>
#include <functional>
#include <memory>

class ShoppingCart;

namespace cartscreen {

// The sale being built: the shared state's current cart.
inline std::shared_ptr<ShoppingCart> currentCart()
{
    return StateController::shared()._shoppingCart;
}

using ::localizedFormat;

// "Warning" / "DestinationCodeMissing" for a company that has no e-invoice destination code:
// "Edit" and "Continue anyway", for the caller to present.
inline AlertController* destinationCodeMissingAlert(std::function<void()> edit, std::function<void()> continueAnyway)
{
    auto* warning = new AlertController(localized(QStringLiteral("Warning")), localized(QStringLiteral("DestinationCodeMissing")));
    warning->addAction(localized(QStringLiteral("Edit")), AlertAction::Style::Default, std::move(edit));
    warning->addAction(localized(QStringLiteral("Continue anyway")), AlertAction::Style::Default, std::move(continueAnyway));
    return warning;
}

}
