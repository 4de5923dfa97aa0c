/*
 * Connects the concrete printer and customer-display classes to the registry and the settings
 * services, which reach them through factories and callbacks. Registering builds no driver: each
 * factory makes a new object whenever it is called. The two settings checks also create their own
 * driver, so they don't touch one already in use.
 */
#include "printing/PrintingServices.h"

#include "backoffice/PrinterRegistry.h"
#include "backoffice/PrinterSettingsServices.h"
#include "platform/MainThread.h"
#include "printing/discovery/PrinterChoiceServices.h"
#include "printing/displays/EpsonCustomerDisplays.h"
#include "printing/ditron/DitronFiscalPrinter.h"
#include "printing/epson-fiscal/EpsonFiscalPrinterRT.h"
#include "printing/epson-receipt/EpsonNonFiscalPrinter.h"
#include "printing/epson-receipt/PrinterData.h"

void installPrintingServices()
{
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscal, [] { return std::make_shared<EpsonFiscalPrinter>(); });
    PrinterRegistry::registerPrinter(PrinterKind::EpsonFiscalRT,
                                     [] { return std::make_shared<EpsonFiscalPrinterRT>(); });
    PrinterRegistry::registerPrinter(PrinterKind::DitronFiscal, [] { return std::make_shared<DitronFiscalPrinter>(); });
    PrinterRegistry::registerPrinter(PrinterKind::EpsonNonFiscal,
                                     [] { return std::make_shared<EpsonNonFiscalPrinter>(); });
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal,
                                             [] { return std::make_shared<EpsonCustomerDisplayNonFiscal>(); });
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonFiscal,
                                             [] { return std::make_shared<EpsonCustomerDisplayFiscal>(); });
    installPrinterChoiceServices();

    // The functions themselves are handed over, not their results, so the series tables are read
    // when somebody asks for them.
    PrinterSettingsServices::setSeriesNames(&PrinterData::printerSeriesNames);
    PrinterSettingsServices::setSeriesColumns(&PrinterData::printerSeriesColumns);
    // A driver of the saved settings of the moment, whatever the current one is.
    PrinterSettingsServices::setReceiptPrinterCheck([](std::function<void(int)> completion) {
        // The check runs at once on the calling thread and is finished before the callback
        // returns; only its result code is posted to the main thread.
        const int code = std::make_shared<EpsonNonFiscalPrinter>()->checkConnection();
        postToMainThread([completion = std::move(completion), code] { completion(code); });
    });
    // The settings screen's test: a driver of its own at the address typed in the form.
    PrinterSettingsServices::setDitronConnectionTest([](const QString& address, std::function<void(PrintResult)> completion) {
        auto printer = std::make_shared<DitronFiscalPrinter>();
        // The address has to be set before testConnection starts, since it replaces whatever the
        // new driver holds. The completion goes straight to the driver, without the posting used
        // for the receipt printer.
        printer->ecrIpAddress = address;
        printer->testConnection(std::move(completion));
    });
}
