#pragma once

// The optical screens the storyboard makes by identifier.
void registerOpticalScreens();
