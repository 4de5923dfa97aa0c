/*
 * Compile-time descriptors for three kinds of request. Plain resources such as Contacts and
 * Prospects are read and written through one path, with the verb telling the writes apart.
 * Function-like paths such as DecodeFiscalCode have a path of their own per operation. The two
 * place lookups use the Custom service and set no path, because their whole address is built by
 * the operation. What varies per call, such as keys, filters and bodies, is added by the sender.
 */
#pragma once
// Descriptors of the customer-record operations: customers and prospects, the store's and
// the head office's customer searches, duplicate checks, the fiscal code, countries,
// cities and the geocoding of a place.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
// The writes on Contacts and Prospects share one shape: a verb, the AsBuilt encoding and "Please
// wait" without an ellipsis. Keep a new write in line with them.
inline constexpr BackOfficeOperation createContact{.name = "createContact", .method = "POST", .path = "Contacts",
                                                   .encoding = UrlText::Encoding::AsBuilt,
                                                   .overlayKey = "Please wait"};
// Differs from createContact on the wire by its verb: PATCH changes an existing record, POST on
// the same path adds one.
inline constexpr BackOfficeOperation updateContact{.name = "updateContact", .method = "PATCH", .path = "Contacts",
                                                   .encoding = UrlText::Encoding::AsBuilt,
                                                   .overlayKey = "Please wait"};
// One customer by its key, to tell whether the store keeps it.
inline constexpr BackOfficeOperation findContact{.name = "findContact", .read = true, .path = "Contacts", .overlayKey = "Loading",
                                                 .overlayEllipsis = true};
// The path names the whole Contacts collection, so the sender must add the key of the customer to
// delete.
inline constexpr BackOfficeOperation deleteContact{.name = "deleteContact", .method = "DELETE", .path = "Contacts",
                                                   .encoding = UrlText::Encoding::AsBuilt,
                                                   .overlayKey = "Please wait"};
// Prospects have a path of their own, so a prospect is not looked up or written through the
// Contacts descriptors.
inline constexpr BackOfficeOperation createProspect{.name = "createProspect", .method = "POST", .path = "Prospects",
                                                    .encoding = UrlText::Encoding::AsBuilt,
                                                    .overlayKey = "Please wait"};
// One prospect by its key, to tell whether the store keeps it.
inline constexpr BackOfficeOperation findProspect{.name = "findProspect", .read = true, .path = "Prospects",
                                                  .overlayKey = "Loading", .overlayEllipsis = true};
// One customer by its key with its loyalty card.
inline constexpr BackOfficeOperation getContactWithCard{.name = "getContactWithCard", .read = true, .path = "Contacts",
                                                        .overlayKey = "Loading", .overlayEllipsis = true};
// Has the same path and flags as findContact and getContactWithCard. The query sets them apart:
// one key for those two, search terms here.
inline constexpr BackOfficeOperation searchContacts{.name = "searchContacts", .read = true, .path = "Contacts",
                                                    .overlayKey = "Loading", .overlayEllipsis = true};
// Goes to its own path instead of Contacts, so a query written for searchContacts cannot be
// assumed to fit here.
inline constexpr BackOfficeOperation searchContactOnCentralDB{.name = "searchContactOnCentralDB", .read = true,
                                                              .path = "SearchContactOnCentralDB",
                                                              .overlayKey = "Loading", .overlayEllipsis = true};
// Flagged as a read with no verb, like the searches, although its name speaks of a download.
inline constexpr BackOfficeOperation downloadContactFromCentralDB{.name = "downloadContactFromCentralDB", .read = true,
                                                                  .path = "DownloadContactFromCentralDB",
                                                                  .overlayKey = "Loading", .overlayEllipsis = true};
// A different path from downloadContactFromCentralDB, so the two are separate calls and not two
// names for one request.
inline constexpr BackOfficeOperation downloadContactByContactId{.name = "downloadContactByContactId", .read = true,
                                                                .path = "DownloadContactByContactId",
                                                                .overlayKey = "Loading", .overlayEllipsis = true};
// A dedicated path does the duplicate check, so it is not a filter on Contacts as searchContacts
// is.
inline constexpr BackOfficeOperation searchContactDuplicates{.name = "searchContactDuplicates", .read = true,
                                                             .path = "SearchContactDuplicates",
                                                             .overlayKey = "Loading", .overlayEllipsis = true};
// The overlay says "Generating" because the reply is a computed code, not a stored record.
inline constexpr BackOfficeOperation getFiscalCode{.name = "getFiscalCode", .read = true, .path = "GetFiscalCode",
                                                   .overlayKey = "Generating", .overlayEllipsis = true};
// The opposite direction to getFiscalCode: a code goes in and what it encodes comes out.
inline constexpr BackOfficeOperation decodeFiscalCode{.name = "decodeFiscalCode", .read = true, .path = "DecodeFiscalCode",
                                                      .overlayKey = "Please wait", .overlayEllipsis = true};
// Checks the code's check digit on the service; decodeFiscalCode is a separate request, so needing
// both means sending both.
inline constexpr BackOfficeOperation validateFiscalCodeCheckDigit{.name = "validateFiscalCodeCheckDigit", .read = true,
                                                                  .path = "ValidateFiscalCodeCheckDigit",
                                                                  .overlayKey = "Loading", .overlayEllipsis = true};
// Sets neither read nor a verb, so both stay at the struct's defaults. Do not add read because it
// looks like a lookup: the path says the call also increments the number, so a repeated call is
// not a harmless reload.
inline constexpr BackOfficeOperation getNextContactProgressive{.name = "getNextContactProgressive",
                                                               .path = "GetContactsNextProgressiveAndIncrement",
                                                               .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadCountries{.name = "loadCountries", .read = true, .path = "Countries",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
// Nothing here ties the cities to a country; any such limit has to come with the query.
inline constexpr BackOfficeOperation loadCities{.name = "loadCities", .read = true, .path = "Cities", .overlayKey = "Loading",
                                                .overlayEllipsis = true};
// The whole address is built by the operation: the service's base from its setting.
inline constexpr BackOfficeOperation geocodePlace{.name = "geocodePlace", .read = true,
                                                  .service = BackOfficeOperation::Service::Custom,
                                                  .encoding = UrlText::Encoding::AsBuilt,
                                                  .overlayKey = "Please wait", .overlayEllipsis = true};
// The addresses that match a typed text, from the same service; quiet: the place search shows
// its own activity.
inline constexpr BackOfficeOperation findPlacePredictions{.name = "findPlacePredictions", .read = true,
                                                          .service = BackOfficeOperation::Service::Custom,
                                                          .encoding = UrlText::Encoding::AsBuilt};
}
