/*
 * Holds compile-time constants that the request templates read to send the login, set-up, user and
 * company requests. A field left out takes the default of BackOfficeOperation: GET, the OData
 * service, WholeUrl encoding, no overlay, 60 seconds, and not a read. Leaving out `.read`
 * therefore has an effect: the request goes out once per send, and the HTTP stack does not repeat
 * it after a dropped connection. Designated initializers must follow the order in which the struct
 * declares its fields, or the constant does not compile.
 */
#pragma once
// One descriptor per back-office operation: method, service, path, encoding of the
// address, progress overlay and time-out. The query, when there is one, is built by the
// operation from its arguments.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
using Service = BackOfficeOperation::Service;
using Encoding = UrlText::Encoding;

// ---- Login, server version and store setup ----------------------------------------------
inline constexpr BackOfficeOperation validateUser{.name = "validateUser", .read = true, .path = "ValidateUser",
                                                  .encoding = Encoding::AsBuilt, .overlayKey = "Please wait",
                                                  .overlayEllipsis = true};
// A GET that is not marked as a read, because it has an effect: a silent resend could send the
// mail twice.
inline constexpr BackOfficeOperation sendConfirmationEmail{.name = "sendConfirmationEmail",
                                                           .path = "SendConfirmationEmail",
                                                           .encoding = Encoding::AsBuilt,
                                                           .overlayKey = "Please wait", .overlayEllipsis = true};
// Without an overlay key the request runs unseen, with no activity indicator either.
inline constexpr BackOfficeOperation getServiceVersion{.name = "getServiceVersion", .read = true, .path = "GetVersion"};
// Allowed 300 seconds, five times the default. The overlay text is a localisation key, so its
// spacing and punctuation must stay exactly as the translations have them.
inline constexpr BackOfficeOperation loadStoreSetupSettings{.name = "loadStoreSetupSettings", .read = true,
                                                            .path = "GetSettingsFromStoreSetup",
                                                            .overlayKey = "Retrieving settings.Please wait!",
                                                            .overlayEllipsis = true, .timeoutSeconds = 300};
// With Service::Custom the path stays empty, since the operation supplies the whole address; it is
// still percent-encoded, as WholeUrl is the default.
inline constexpr BackOfficeOperation loadStores{.name = "loadStores", .read = true, .service = Service::Custom,
                                                .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation testDataSourceConnection{.name = "testConnection(dataSource)",
                                                              .service = Service::Custom,
                                                              .overlayKey = "Please wait", .overlayEllipsis = true};
// Unlike the other two connection tests this one is a POST.
inline constexpr BackOfficeOperation testPrinterConnection{.name = "testConnection(printer)", .method = "POST",
                                                           .service = Service::Custom, .encoding = Encoding::AsBuilt,
                                                           .overlayKey = "Please wait", .overlayEllipsis = true};
inline constexpr BackOfficeOperation testTerminalConnection{.name = "testConnection(terminal)",
                                                            .service = Service::Custom,
                                                            .encoding = Encoding::AsBuilt,
                                                            .overlayKey = "Please wait", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadUsersAndRoles{.name = "loadUsersAndRoles", .read = true, .path = "WSGetUserAndRole",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
// Goes to the PromoEngine base address, not the OData one. The overlay text is shown without dots,
// as `.overlayEllipsis` keeps its default of false.
inline constexpr BackOfficeOperation addUserAndUserRole{.name = "addUserAndUserRole", .method = "POST",
                                                        .service = Service::PromoEngine,
                                                        .path = "Users/AddUserAndUserRole",
                                                        .encoding = Encoding::AsBuilt, .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation loadCompany{.name = "loadCompany", .read = true, .path = "Companies", .overlayKey = "Loading",
                                                 .overlayEllipsis = true};
// The key already ends in "...", so setting `.overlayEllipsis` here would show the dots twice.
inline constexpr BackOfficeOperation sendRegistrationEmail{.name = "sendRegistrationEmail", .method = "POST",
                                                           .service = Service::PromoEngine,
                                                           .path = "EmailRegistration/sendEmail",
                                                           .overlayKey = "Sending mail, please wait..."};
}
