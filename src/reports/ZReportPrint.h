#pragma once
#include "backoffice/IPrinter.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

// The printer's Z report (its fiscal close of the day) for a day close the back office has
// accepted. It goes out once per accepted close whatever taps or late replies follow; a
// failure is shown with "Retry", which prints again and never saves again, and is shown also
// when the screen that asked has gone (over the screen on top then).
namespace zreport {

// Prints the Z report of the close `closeId` unless one was already asked for it. Printing
// switched on ("ST_ENABLEPRINTER") without a driver is a failed Z report; printing switched
// off prints nothing and says nothing. Returns whether a print was started or failed now.
bool printOnce(const QUuid& closeId, QWidget* from);

// The outcome of a print: nothing when printed, else "Error printing Z Report" with "Retry"
// (prints again) and "Cancel" (nothing).
void zReportPrinted(PrintResult result, QPointer<QWidget> from);
// Prints again on the current driver (a failure when printing is on without one).
void retryZReport(QPointer<QWidget> from);

// Forgets the closes printed for (tests start from none).
void resetForTesting();

}
