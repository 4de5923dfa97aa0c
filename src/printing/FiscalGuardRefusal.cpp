/*
 * Turns a fiscal document away, with a warning alert if a screen is up, while the guard doesn't
 * admit the current printer.
 */
#include "printing/FiscalGuardRefusal.h"

#include "printing/PrintingLog.h"

#include "backoffice/FiscalPrintGuard.h"
#include "platform/MainThread.h"
#include "ui/ScreenHelpers.h"

bool refusedByFiscalGuard(IPrinter::PrintCompletion& completion)
{
    // Returns before the move below, so the caller still holds its completion when printing may go
    // on.
    if (FiscalPrintGuard::admits(FiscalPrintGuard::currentPrinter()))
        return false;
    qCWarning(lcPrinting).noquote() << "Fiscal document not started: a receipt on this printer is still unresolved.";
    if (ViewController* screen = Util::topMostScreen())
        Util::showWarningAlert(screen, FiscalPrintGuard::refusalText(), {});
    postToMainThread([completion = std::move(completion)] {
        if (completion)
            completion(PrintResult::NotPrinted);
    });
    return true;
}
