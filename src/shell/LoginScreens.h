#pragma once

// Registers the login and first-configuration screens with the storyboard "Main".
void registerLoginScreens();
