#include "documents/DocumentsScreens.h"

#include "documents/InvoiceViewController.h"
#include "documents/ReceiptDetailViewController.h"
#include "documents/ReceiptViewController.h"

#include "platform/Storyboard.h"

void registerDocumentScreens()
{
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<InvoiceViewController>(main, QStringLiteral("InvoiceViewController"));
    Storyboard::registerScreen<ReceiptViewController>(main, QStringLiteral("receiptViewController"));
    Storyboard::registerScreen<ReceiptDetailViewController>(main, QStringLiteral("receiptDetailViewController"));
}
