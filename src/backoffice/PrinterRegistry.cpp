/*
 * Keeps one table of factories for printers and one for customer displays, keyed by the kind's
 * integer value. Registering fills or empties an entry, and making a driver looks the entry up and
 * runs it. The tables have no lock.
 */
#include "backoffice/PrinterRegistry.h"

#include <QHash>

namespace {
QHash<int, PrinterRegistry::PrinterFactory>& printerFactories()
{
    // Built at the first call, so a registration made during static initialisation already finds
    // the table.
    static QHash<int, PrinterRegistry::PrinterFactory> factories;
    return factories;
}

QHash<int, PrinterRegistry::DisplayFactory>& displayFactories()
{
    static QHash<int, PrinterRegistry::DisplayFactory> factories;
    return factories;
}
}

void PrinterRegistry::registerPrinter(PrinterKind kind, PrinterFactory factory)
{
    // A second registration of the same kind replaces the first.
    if (factory)
        printerFactories().insert(int(kind), std::move(factory));
    else
        printerFactories().remove(int(kind));
}

void PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind kind, DisplayFactory factory)
{
    if (factory)
        displayFactories().insert(int(kind), std::move(factory));
    else
        displayFactories().remove(int(kind));
}

std::shared_ptr<IPrinter> PrinterRegistry::makePrinter(PrinterKind kind)
{
    // A copy of the factory, empty when the kind has no entry, so the call does not depend on the
    // table staying unchanged while it runs.
    const auto factory = printerFactories().value(int(kind));
    return factory ? factory() : nullptr;
}

std::shared_ptr<ICustomerDiplay> PrinterRegistry::makeCustomerDisplay(CustomerDisplayKind kind)
{
    const auto factory = displayFactories().value(int(kind));
    return factory ? factory() : nullptr;
}
