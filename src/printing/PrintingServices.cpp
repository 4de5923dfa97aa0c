#include "printing/PrintingServices.h"

#include "backoffice/PrinterRegistry.h"
#include "backoffice/PrinterSettingsServices.h"
#include "printing/ditron/DitronFiscalPrinter.h"
#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"

void installPrintingServices()
{
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [] { return std::make_shared<EpsonFiscalPrinter>(); });
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscalRT,
                                     [] { return std::make_shared<EpsonFiscalPrinterRT>(); });
    PrinterRegistry::registerPrinter(PrinterKind::DitronFiscal, [] { return std::make_shared<DitronFiscalPrinter>(); });
    // The settings screen's test: a driver of its own at the address typed in the form.
    PrinterSettingsServices::setDitronConnectionTest([](const QString& address, std::function<void(PrintResult)> completion) {
        auto printer = std::make_shared<DitronFiscalPrinter>();
        printer->ecrIpAddress = address;
        printer->testConnection(std::move(completion));
    });
}
