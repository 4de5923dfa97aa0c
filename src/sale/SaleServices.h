#pragma once

// What the sale library gives the libraries below it, which may not call it: the empty cart of
// every new shared state, the one-row cart of a multi-use advance, the row quantities that the
// main menu counts, and the pricing of one product alone for the shared screen components.
// Call once at start-up, before the shared state is first used.
void installSaleServices();

// Registers the sale screens with the storyboard "Main": the barcode screen
// ("searchBarcodeViewController") and the cart ("shoppingCartViewController").
void registerSaleScreens();
