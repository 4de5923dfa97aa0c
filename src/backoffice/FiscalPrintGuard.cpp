/*
 * Keeps a process-wide set of held printers and the key of the holder now starting its own
 * document. hold() adds a key, release() removes it, and admits() checks both. Nothing is locked,
 * so calls must stay on one thread.
 */
#include "backoffice/FiscalPrintGuard.h"

#include "backoffice/SettingsController.h"
#include "platform/Localization.h"

#include <QSet>

namespace {

// The printers held now, by address.
QSet<QString>& heldPrinters()
{
    static QSet<QString> printers;
    return printers;
}

// The printer whose holder is starting its own document, while it does.
QString& runningHolder()
{
    static QString printer;
    return printer;
}

// One spelling per printer: " Printer1 " and "printer1" give the same key.
QString keyOf(const QString& printer)
{
    return printer.trimmed().toLower();
}

}

FiscalPrintGuard::Hold::~Hold()
{
    release();
}

void FiscalPrintGuard::Hold::release()
{
    // Without this, a destructor running after an explicit release() would free a printer that a
    // later sale has since taken.
    if (released_)
        return;
    released_ = true;
    heldPrinters().remove(keyOf(printer_));
}

void FiscalPrintGuard::Hold::run(const std::function<void()>& start) const
{
    // A released hold names no holder, so it cannot pass another sale's hold. The previous value
    // is restored afterwards, which lets runs nest.
    const QString before = std::exchange(runningHolder(), released_ ? QString() : keyOf(printer_));
    start();
    runningHolder() = before;
}

QString FiscalPrintGuard::currentPrinter()
{
    return SettingsController::shared().fiscalPrinterAddress();
}

std::shared_ptr<FiscalPrintGuard::Hold> FiscalPrintGuard::hold(const QString& printer)
{
    const QString key = keyOf(printer);
    if (heldPrinters().contains(key))
        return nullptr;
    heldPrinters().insert(key);
    return std::shared_ptr<Hold>(new Hold(printer));
}

bool FiscalPrintGuard::admits(const QString& printer)
{
    const QString key = keyOf(printer);
    return !heldPrinters().contains(key) || runningHolder() == key;
}

QString FiscalPrintGuard::refusalText()
{
    return localized(QStringLiteral("FiscalPrintUnresolved"));
}
