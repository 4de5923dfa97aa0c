#pragma once

// Registers the main menu with the storyboard ("Main", "leftViewController").
void registerMenuScreens();
