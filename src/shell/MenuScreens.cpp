/*
 * Binds the menu and splash classes to their storyboard identifiers and gives the shared screens a
 * callback that finds the cart.
 */
#include "shell/MenuScreens.h"

#include "platform/Storyboard.h"
#include "shell/LeftViewController.h"
#include "shell/SplashScreenViewController.h"
#include "ui/MenuCartScreen.h"

void registerMenuScreens()
{
    Storyboard::registerScreen<LeftViewController>(QStringLiteral("Main"), QStringLiteral("leftViewController"));
    Storyboard::registerScreen<SplashScreenViewController>(QStringLiteral("Main"),
                                                           QStringLiteral("splashScreenViewController"));
    // The shared screens reach the cart screen of whichever menu is current.
    MenuCartScreen::setSource([]() -> ViewController* {
        // Looked up on every call, so a newer menu is followed; before the first one the answer is
        // null.
        LeftViewController* menu = currentMenuController();
        return menu ? menu->shoppingCartView.data() : nullptr;
    });
}
