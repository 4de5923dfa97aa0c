/*
 * Builds a one-button alert and presents it on the caller's screen.
 */
#include "backoffice/NetworkController.h"

#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"

void NetworkController::showNoConnectionAlert(ViewController* screen, std::function<void()> closed)
{
    // Without a screen nothing is shown and `closed` is never run, so a caller must not count on
    // it in that case.
    if (!screen)
        return;
    auto* alert = new AlertController(localized(QStringLiteral("No network connection!")),
                                      localized(QStringLiteral("Check your internet settings and try again")));
    alert->addAction(QStringLiteral("Ok"), AlertAction::Style::Default, std::move(closed));
    screen->present(alert, true);
}
