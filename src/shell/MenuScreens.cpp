#include "shell/MenuScreens.h"

#include "platform/Storyboard.h"
#include "shell/LeftViewController.h"
#include "shell/SplashScreenViewController.h"

void registerMenuScreens()
{
    Storyboard::registerScreen<LeftViewController>(QStringLiteral("Main"), QStringLiteral("leftViewController"));
    Storyboard::registerScreen<SplashScreenViewController>(QStringLiteral("Main"),
                                                           QStringLiteral("splashScreenViewController"));
}
