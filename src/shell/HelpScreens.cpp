/*
 * Ties the three help classes to their identifiers in the storyboard "Second", so that they can be
 * instantiated by name; an area whose screen is unregistered when the main menu loads gets none.
 */
#include "shell/HelpScreens.h"

#include "platform/Storyboard.h"
#include "shell/AboutAppViewController.h"
#include "shell/AboutUsViewController.h"
#include "shell/HelpViewController.h"

void registerHelpScreens()
{
    Storyboard::registerScreen<HelpViewController>(QStringLiteral("Second"), QStringLiteral("helpViewController"));
    Storyboard::registerScreen<AboutUsViewController>(QStringLiteral("Second"), QStringLiteral("aboutUsViewController"));
    Storyboard::registerScreen<AboutAppViewController>(QStringLiteral("Second"), QStringLiteral("aboutAppViewController"));
}
