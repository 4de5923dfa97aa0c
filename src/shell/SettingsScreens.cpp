/*
 * Binds SettingsViewController to the identifier by which the login screen opens it.
 */
#include "shell/SettingsScreens.h"

#include "platform/Storyboard.h"
#include "shell/SettingsViewController.h"

void registerSettingsScreens()
{
    Storyboard::registerScreen<SettingsViewController>(QStringLiteral("Main"), QStringLiteral("settingsViewController"));
}
