/*
 * Binds two screen classes to storyboard identifiers, so that code such as the settings screen can
 * open the login through Storyboard::instantiate by name alone.
 */
#include "shell/LoginScreens.h"

#include "platform/Storyboard.h"
#include "shell/FirstConfigurationViewController.h"
#include "shell/LoginViewController.h"

void registerLoginScreens()
{
    Storyboard::registerScreen<LoginViewController>(QStringLiteral("Main"), QStringLiteral("loginViewController"));
    Storyboard::registerScreen<FirstConfigurationViewController>(QStringLiteral("Main"),
                                                                 QStringLiteral("firstConfigurationViewController"));
}
