#pragma once

// Registers the main menu ("Main", "leftViewController") and the splash screen shown during the
// automatic login ("Main", "splashScreenViewController") with the storyboard, and lets the shared
// screens reach the current menu's cart screen (MenuCartScreen).
void registerMenuScreens();
