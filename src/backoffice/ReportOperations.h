/*
 * Compile-time descriptors for requests that have the server render a report or send a mail.
 * enginePost() fixes method, service and encoding, leaving name, path and overlay key to the
 * caller; loadDataReport is the exception, a read written out in full.
 */
#pragma once
// Descriptors of the server reports and the server's e-mails, all on the promotions engine.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
namespace reports {
// A rendered document or a mail: the request record posted as built.
constexpr BackOfficeOperation enginePost(const char* name, const char* path, const char* overlayKey)
{
    // The three pointers are stored as given. String literals suit them, since they last as long
    // as the program and keep the descriptor a constant expression.
    return {.name = name, .method = "POST", .service = BackOfficeOperation::Service::PromoEngine, .path = path,
            .encoding = UrlText::Encoding::AsBuilt, .overlayKey = overlayKey};
}
}

inline constexpr BackOfficeOperation getInvoice = reports::enginePost("getInvoice", "GetInvoice", "Please wait");
inline constexpr BackOfficeOperation getDataReport = reports::enginePost("getDataReport", "GetDataReport",
                                                                         "Please wait");
// Not made with enginePost(), which would turn it into a POST with the address as built; this one
// is a read and keeps the default encoding.
inline constexpr BackOfficeOperation loadDataReport{.name = "loadDataReport", .read = true,
                                                    .service = BackOfficeOperation::Service::PromoEngine,
                                                    .path = "GetDataReport/LoadDataReport", .overlayKey = "Loading",
                                                    .overlayEllipsis = true};
inline constexpr BackOfficeOperation getConformityReport = reports::enginePost("getConformityReport",
                                                                               "GetConformityReport", "Please wait");
inline constexpr BackOfficeOperation getWorkOrderReport = reports::enginePost("getWorkOrderReport",
                                                                              "GetWorkOrderReport", "Please wait");
// Here the dots are part of the key that localized() looks up. Setting overlayEllipsis as well
// would append three more to a translation that already ends in them.
inline constexpr BackOfficeOperation sendEmail = reports::enginePost("sendEmail", "Email",
                                                                     "Sending mail, please wait...");
inline constexpr BackOfficeOperation sendWorkOrderEmail = reports::enginePost("sendWorkOrderEmail",
                                                                              "SendWorkOrderEmail",
                                                                              "Sending mail, please wait...");
inline constexpr BackOfficeOperation getClinicalStatusReport = reports::enginePost("getClinicalStatusReport",
                                                                                   "GetClinicalStatusReport",
                                                                                   "Please wait");
}
