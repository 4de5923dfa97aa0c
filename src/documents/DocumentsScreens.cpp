/*
 * Ties the documents screens' classes to the storyboard identifiers they are made by.
 */
#include "documents/DocumentsScreens.h"

#include "documents/DocumentDetailViewController.h"
#include "documents/DocumentsViewController.h"
#include "documents/ElectronicInvoiceViewController.h"
#include "documents/HealthInsuranceViewController.h"
#include "documents/InvoiceViewController.h"
#include "documents/ReceiptDetailViewController.h"
#include "documents/ReceiptViewController.h"

#include "platform/Storyboard.h"

// Has to run before one of these screens is asked for by identifier. The openers use the strings,
// not the class names, so a changed identifier still compiles here and has to be changed at the
// openers too.
void registerDocumentScreens()
{
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<DocumentsViewController>(main, QStringLiteral("documentsViewController"));
    Storyboard::registerScreen<DocumentDetailViewController>(main, QStringLiteral("documentDetailViewController"));
    Storyboard::registerScreen<ElectronicInvoiceViewController>(main, QStringLiteral("electronicInvoiceViewController"));
    Storyboard::registerScreen<HealthInsuranceViewController>(main, QStringLiteral("healthInsuranceViewController"));
    // This identifier begins with a capital letter, unlike the six others.
    Storyboard::registerScreen<InvoiceViewController>(main, QStringLiteral("InvoiceViewController"));
    Storyboard::registerScreen<ReceiptViewController>(main, QStringLiteral("receiptViewController"));
    Storyboard::registerScreen<ReceiptDetailViewController>(main, QStringLiteral("receiptDetailViewController"));
}
