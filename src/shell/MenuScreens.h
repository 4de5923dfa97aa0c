#pragma once

// Registers the main menu ("Main", "leftViewController") and the splash screen shown during the
// automatic login ("Main", "splashScreenViewController") with the storyboard.
void registerMenuScreens();
