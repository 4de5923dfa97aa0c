#pragma once
#include "platform/NavigationController.h"
#include "platform/ViewController.h"

// Pushes `screen` (animated) on the navigation controller of `from`; without one the screen is
// dropped. Returns whether it was pushed.
inline bool pushOnNavigation(ViewController* from, ViewController* screen)
{
    NavigationController* navigation = from ? from->navigationController() : nullptr;
    if (!navigation) {
        delete screen;
        return false;
    }
    navigation->pushViewController(screen, true);
    return true;
}
