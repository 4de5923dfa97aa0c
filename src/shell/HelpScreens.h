#pragma once

// Registers the help, about-us and about-app screens with the storyboard "Second".
void registerHelpScreens();
