#include "documents/DocumentsScreens.h"

#include "documents/ReceiptDetailViewController.h"
#include "documents/ReceiptViewController.h"

#include "platform/Storyboard.h"

void registerDocumentScreens()
{
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<ReceiptViewController>(main, QStringLiteral("receiptViewController"));
    Storyboard::registerScreen<ReceiptDetailViewController>(main, QStringLiteral("receiptDetailViewController"));
}
