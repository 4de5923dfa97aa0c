#include "printing/PrintingServices.h"

#include "backoffice/PrinterRegistry.h"
#include "printing/discovery/PrinterChoiceServices.h"
#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"
#include "backoffice/PrinterSettingsServices.h"
#include "platform/MainThread.h"
#include "printing/displays/EpsonCustomerDisplays.h"
#include "printing/epson-receipt/EpsonNonFiscalPrinter.h"
#include "printing/epson-receipt/PrinterData.h"

void installPrintingServices()
{
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [] { return std::make_shared<EpsonFiscalPrinter>(); });
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscalRT,
                                     [] { return std::make_shared<EpsonFiscalPrinterRT>(); });
    installPrinterChoiceServices();
    PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal,
                                     [] { return std::make_shared<EpsonNonFiscalPrinter>(); });
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal,
                                             [] { return std::make_shared<EpsonCustomerDisplayNonFiscal>(); });
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonFiscal,
                                             [] { return std::make_shared<EpsonCustomerDisplayFiscal>(); });
    PrinterSettingsServices::setSeriesNames(&PrinterData::printerSeriesNames);
    PrinterSettingsServices::setSeriesColumns(&PrinterData::printerSeriesColumns);
    // A driver of the saved settings of the moment, whatever the current one is.
    PrinterSettingsServices::setReceiptPrinterCheck([](std::function<void(int)> completion) {
        const int code = std::make_shared<EpsonNonFiscalPrinter>()->checkConnection();
        postToMainThread([completion = std::move(completion), code] { completion(code); });
    });
}
