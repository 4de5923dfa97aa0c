/*
 * Defines the drivers' log categories; document dumps start at warning level.
 */
#include "printing/PrintingLog.h"

Q_LOGGING_CATEGORY(lcPrinting, "brevan.printing")
Q_LOGGING_CATEGORY(lcPrintingDocuments, "brevan.printing.documents", QtWarningMsg)
