#include "shell/MenuScreens.h"

#include "platform/Storyboard.h"
#include "shell/LeftViewController.h"

void registerMenuScreens()
{
    Storyboard::registerScreen<LeftViewController>(QStringLiteral("Main"), QStringLiteral("leftViewController"));
}
