#pragma once

// Registers the receipts, receipt rows, customer documents, document viewer, invoice,
// electronic-invoice and health-expense screens with the storyboard ("Main").
void registerDocumentScreens();
