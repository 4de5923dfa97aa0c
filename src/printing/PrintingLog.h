#pragma once
#include <QLoggingCategory>

// Console lines of the printer drivers.
//
// "brevan.printing" says what a driver did, without anything of the customer or the sale.
// "brevan.printing.documents" carries whole documents as they are sent to a printer, with
// names and fiscal codes; it is off unless enabled (QT_LOGGING_RULES=
// "brevan.printing.documents.debug=true"). Every driver writes its documents there only.
Q_DECLARE_LOGGING_CATEGORY(lcPrinting)
Q_DECLARE_LOGGING_CATEGORY(lcPrintingDocuments)
