#pragma once

// What the printing library adds for the printers the staff choose and the documents printed
// on paper: the label printer of the run (StateController's label-printer factory), the two
// printer searches as screens ("discoverTableViewController", "searchPrinterViewController"
// of the "Main" storyboard) and the sheet printer's print dialog. Call once at start-up.
void installPrinterChoiceServices();
