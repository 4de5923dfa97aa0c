#pragma once
#include "backoffice/IPrinter.h"

// What every fiscal driver does at the start of a fiscal document (a receipt, a refund, a
// work-order receipt, a Z report): while another sale's print on this printer is unresolved
// (FiscalPrintGuard), the document is not started; the user is told why and the completion
// gets "not printed", on a later pass of the event loop. True when it was refused so.
bool refusedByFiscalGuard(IPrinter::PrintCompletion& completion);
