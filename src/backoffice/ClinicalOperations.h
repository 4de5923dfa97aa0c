/*
 * Compile-time descriptors for requests on the ClinicalStatus, ClinicalParameters and Prescribers
 * paths. They fix the name, the verb or read flag, the path, the encoding and the overlay text;
 * keys, filters and bodies are not set here, so the code that sends a request supplies them. The
 * reads set read and name no verb, while the writes name POST or PATCH and ask for the AsBuilt
 * encoding. C++20 designated initializers must follow the member order of BackOfficeOperation, so
 * keep the field order used here.
 */
#pragma once
// Descriptors of the prescription (clinical status), clinical parameter and prescriber
// operations.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
inline constexpr BackOfficeOperation loadClinicalStatuses{.name = "loadClinicalStatuses", .read = true, .path = "ClinicalStatus",
                                                          .overlayKey = "Loading", .overlayEllipsis = true};
// Matches loadClinicalStatuses in every field but the name, so which records come back depends on
// the query added when it is sent.
inline constexpr BackOfficeOperation getContactClinicalStatuses{.name = "getContactClinicalStatuses", .read = true,
                                                                .path = "ClinicalStatus", .overlayKey = "Loading",
                                                                .overlayEllipsis = true};
// Reads ClinicalStatus itself, not an endpoint for numbers, so picking out the last one is left to
// the query or to whoever reads the reply.
inline constexpr BackOfficeOperation getLastClinicalStatusNumber{.name = "getLastClinicalStatusNumber", .read = true,
                                                                 .path = "ClinicalStatus", .overlayKey = "Loading",
                                                                 .overlayEllipsis = true};
inline constexpr BackOfficeOperation createClinicalStatus{.name = "createClinicalStatus", .method = "POST",
                                                          .path = "ClinicalStatus",
                                                          .encoding = UrlText::Encoding::AsBuilt,
                                                          .overlayKey = "Please wait"};
// Shares its path with createClinicalStatus; the verb tells the two apart on the wire, and with
// POST here a change would go out as a create.
inline constexpr BackOfficeOperation updateClinicalStatus{.name = "updateClinicalStatus", .method = "PATCH",
                                                          .path = "ClinicalStatus",
                                                          .encoding = UrlText::Encoding::AsBuilt,
                                                          .overlayKey = "Please wait"};
// One prescription by its key, to tell whether the store keeps it.
inline constexpr BackOfficeOperation findClinicalStatus{.name = "findClinicalStatus", .read = true, .path = "ClinicalStatus",
                                                        .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadClinicalParameters{.name = "loadClinicalParameters", .read = true,
                                                            .path = "ClinicalParameters", .overlayKey = "Loading",
                                                            .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadPrescribers{.name = "loadPrescribers", .read = true, .path = "Prescribers",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
// Follows the same pattern as createClinicalStatus, on the path that loadPrescribers reads.
inline constexpr BackOfficeOperation createPrescriber{.name = "createPrescriber", .method = "POST",
                                                      .path = "Prescribers", .encoding = UrlText::Encoding::AsBuilt,
                                                      .overlayKey = "Please wait"};
}
