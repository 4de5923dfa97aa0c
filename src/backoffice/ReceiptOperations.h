/*
 * Compile-time constants that say how a back-office request is addressed, sent and announced to
 * the user. The reads of the OData service come from one helper and differ in name and path alone;
 * the promotions engine's operations are spelled out because they name their service and, for the
 * POSTs, the encoding. RequestProgress::begin() takes such a descriptor, translates its overlayKey
 * and adds the dots when overlayEllipsis is set. Being inline constexpr, a descriptor is one
 * object across the whole program, however many sources include the header.
 */
#pragma once
// Descriptors of the receipt, document, sales-figure and day-close operations.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
namespace receipts {
using Service = BackOfficeOperation::Service;
using Encoding = UrlText::Encoding;

// Reads of the OData service: the whole address percent-encoded, "Loading..." shown.
constexpr BackOfficeOperation odataRead(const char* name, const char* path)
{
    // Method, service and encoding are not named here, so these reads follow the defaults of
    // BackOfficeOperation; changing a default there changes all of them. C++ wants the named
    // fields in the order of their declaration, so a new one has to be put in its proper place.
    return {.name = name, .read = true, .path = path, .overlayKey = "Loading", .overlayEllipsis = true};
}
}

// The path does not identify an operation: "Receipts" also serves loadContactReceipts and
// getReceipt. Tell them apart by name.
inline constexpr BackOfficeOperation loadReceiptsOfDay = receipts::odataRead("loadReceiptsOfDay", "Receipts");
// Shares "WSMovementsView" with loadContactMovements and getReceiptMovements, so a renamed view
// has to be changed in all three.
inline constexpr BackOfficeOperation loadReceiptMovements = receipts::odataRead("loadReceiptMovements",
                                                                                "WSMovementsView");
inline constexpr BackOfficeOperation loadCommissions = receipts::odataRead("loadCommissions", "WSCommissionsView");
inline constexpr BackOfficeOperation loadContactReceipts = receipts::odataRead("loadContactReceipts", "Receipts");
inline constexpr BackOfficeOperation loadContactBestsellers = receipts::odataRead("loadContactBestsellers",
                                                                                  "WSContactBestsellersView");
// One view, "WSDocumentsView", stands behind this descriptor and the two that follow. The
// descriptor carries no filter or column choice; whatever sets the three requests apart has to
// come from the address the caller builds.
inline constexpr BackOfficeOperation getDocumentData = receipts::odataRead("getDocumentData", "WSDocumentsView");
inline constexpr BackOfficeOperation loadContactDocuments = receipts::odataRead("loadContactDocuments",
                                                                                "WSDocumentsView");
inline constexpr BackOfficeOperation loadContactDocumentIds = receipts::odataRead("loadContactDocumentIds",
                                                                                  "WSDocumentsView");
inline constexpr BackOfficeOperation loadAttachmentTypes = receipts::odataRead("loadAttachmentTypes",
                                                                               "AttachmentTypes");
inline constexpr BackOfficeOperation loadContactMovements = receipts::odataRead("loadContactMovements",
                                                                                "WSMovementsView");
// The overlay key is the bare word "Loading": localized() gets it without dots and
// RequestProgress::begin() appends "..." to the translation, so the dots do not belong in the key.
inline constexpr BackOfficeOperation loadReceiptInvoice = receipts::odataRead("loadReceiptInvoice", "Invoices");
inline constexpr BackOfficeOperation loadReceiptPayments = receipts::odataRead("loadReceiptPayments",
                                                                               "ReceiptPayments");
inline constexpr BackOfficeOperation getReceiptMovements = receipts::odataRead("getReceiptMovements",
                                                                               "WSMovementsView");
inline constexpr BackOfficeOperation getReceipt = receipts::odataRead("getReceipt", "Receipts");
inline constexpr BackOfficeOperation loadSales = receipts::odataRead("loadSales", "WSSalesView");
inline constexpr BackOfficeOperation loadFamilySales = receipts::odataRead("loadFamilySales", "WSFamilySalesView");
inline constexpr BackOfficeOperation loadFiscalDayCloses = receipts::odataRead("loadFiscalDayCloses",
                                                                               "FiscalDayClosesViewer");

// The promotions engine.
inline constexpr BackOfficeOperation loadStoreDayCloses{.name = "loadStoreDayCloses", .read = true,
                                                        .service = receipts::Service::PromoEngine,
                                                        .path = "StoreDayCloses", .overlayKey = "Loading",
                                                        .overlayEllipsis = true};
// Same path as loadStoreDayCloses; what separates the two is POST against the read flag. The
// encoding is set to AsBuilt here, while the read keeps the default.
inline constexpr BackOfficeOperation saveStoreDayClose{.name = "saveStoreDayClose", .method = "POST",
                                                       .service = receipts::Service::PromoEngine,
                                                       .path = "StoreDayCloses",
                                                       .encoding = receipts::Encoding::AsBuilt,
                                                       .overlayKey = "Saving", .overlayEllipsis = true};
// A POST in spite of the "load" in its name, and not marked as a read. overlayEllipsis is left at
// its default, unlike in the day-close operations above.
inline constexpr BackOfficeOperation loadElectronicInvoice{.name = "loadElectronicInvoice", .method = "POST",
                                                           .service = receipts::Service::PromoEngine,
                                                           .path = "ElectronicInvoice/Load",
                                                           .encoding = receipts::Encoding::AsBuilt,
                                                           .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation addElectronicInvoiceSender{.name = "addElectronicInvoiceSender",
                                                                .method = "POST",
                                                                .service = receipts::Service::PromoEngine,
                                                                .path = "ElectronicInvoice/AddSender",
                                                                .encoding = receipts::Encoding::AsBuilt,
                                                                .overlayKey = "Please wait"};
// Built like the two electronic invoice operations: POST, address as built, the same overlay key.
// Only name and path differ, so a change to how these are sent belongs in all three.
inline constexpr BackOfficeOperation loadHealthInsurance{.name = "loadHealthInsurance", .method = "POST",
                                                         .service = receipts::Service::PromoEngine,
                                                         .path = "HealthInsurance/Load",
                                                         .encoding = receipts::Encoding::AsBuilt,
                                                         .overlayKey = "Please wait"};
}
