#include "printing/PrintingServices.h"

#include "backoffice/PrinterRegistry.h"
#include "printing/discovery/PrinterChoiceServices.h"
#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"

void installPrintingServices()
{
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [] { return std::make_shared<EpsonFiscalPrinter>(); });
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscalRT,
                                     [] { return std::make_shared<EpsonFiscalPrinterRT>(); });
    installPrinterChoiceServices();
}
