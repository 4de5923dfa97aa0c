#pragma once

// Installs the print dialog of the sheet printer: each PDF document of a job drawn page by
// page on the printer the user picks. Call once at start-up.
void installDocumentPrinting();
