/*
 * Sets up printer choice by handing StateController a factory that makes a new EpsonLabelPrinter
 * on each call, registering the two search screens under their storyboard names, and then
 * installing document printing.
 */
#include "printing/discovery/PrinterChoiceServices.h"

#include "backoffice/StateController.h"
#include "platform/Storyboard.h"
#include "printing/discovery/SearchPrinterViewController.h"
#include "printing/documents/DocumentPrinting.h"
#include "printing/label/DiscoverTableViewController.h"
#include "printing/label/EpsonLabelPrinter.h"

void installPrinterChoiceServices()
{
    StateController::setLabelPrinterFactory([] { return std::make_shared<EpsonLabelPrinter>(); });
    const QString main = QStringLiteral("Main");
    Storyboard::registerScreen<DiscoverTableViewController>(main, QStringLiteral("discoverTableViewController"));
    Storyboard::registerScreen<SearchPrinterViewController>(main, QStringLiteral("searchPrinterViewController"));
    installDocumentPrinting();
}
