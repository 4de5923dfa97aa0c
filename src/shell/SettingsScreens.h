#pragma once

// Registers the settings screen with the storyboard "Main" ("settingsViewController").
void registerSettingsScreens();
