#pragma once

// What the printing library gives the settings store: the Epson fiscal drivers (the RT series
// included) that setupPrinter() builds when the settings choose them. Call once at start-up.
void installPrintingServices();
