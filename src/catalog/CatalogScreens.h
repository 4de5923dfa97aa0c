#pragma once

// Registers the catalogue screens with the storyboard "Main": "productViewFamilyUserControl",
// "productViewSubfamilyUserControl", "productViewController", "filterSelectorViewController",
// "productFilterDetailsViewController", "productDetailViewController".
void registerCatalogScreens();
