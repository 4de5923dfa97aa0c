#pragma once
#include "backoffice/ICustomerDiplay.h"
#include "backoffice/IPrinter.h"

#include <functional>
#include <memory>

// The drivers that the settings store may build. The printing library registers how each
// kind is made (the Epson fiscal factories give their drivers the "text/xml" header set, a
// medical-devices total of 0 and the fiscal expense codes "AD" and "AA"); a kind with no
// factory registered has no driver.
enum class PrinterKind { EpsonFiscal, EpsonFiscalRT, DitronFiscal, EpsonNonFiscal };
enum class CustomerDisplayKind { EpsonFiscal, EpsonNonFiscal };

class PrinterRegistry
{
public:
    using PrinterFactory = std::function<std::shared_ptr<IPrinter>()>;
    using DisplayFactory = std::function<std::shared_ptr<ICustomerDiplay>()>;

    // A null factory takes the kind's registration away.
    static void registerPrinter(PrinterKind kind, PrinterFactory factory);
    static void registerCustomerDisplay(CustomerDisplayKind kind, DisplayFactory factory);

    // A new driver of that kind, or null when none is registered.
    static std::shared_ptr<IPrinter> makePrinter(PrinterKind kind);
    static std::shared_ptr<ICustomerDiplay> makeCustomerDisplay(CustomerDisplayKind kind);
};
