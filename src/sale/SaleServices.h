#pragma once

// What the sale library gives the libraries below it, which may not call it: the empty cart of
// every new shared state, the one-row cart of a multi-use advance, the row quantities that the
// main menu counts, the pricing of one product alone for the shared screen components, and the
// product selector behind the popup selector's frame, lens and service lines.
// Call once at start-up, before the shared state is first used.
void installSaleServices();

// Registers the sale screens with the storyboard "Main": the barcode screen
// ("searchBarcodeViewController"), the cart ("shoppingCartViewController") and the product
// selector ("popupSelectorSecondChildViewController").
void registerSaleScreens();
