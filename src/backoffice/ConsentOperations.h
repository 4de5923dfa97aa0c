/*
 * Compile-time descriptors for requests that go to two places: those that name the PromoEngine
 * service use action-style paths such as "Attachment/SaveAttachments", and the rest leave the
 * service at its default and use plain resource paths. On a resource path the verb decides what
 * happens, so several descriptors share one path. Keys, filters and bodies are not part of a
 * descriptor and come from the code that sends it. Check the encoding of each write separately,
 * since not all of them ask for AsBuilt.
 */
#pragma once
// Descriptors of the operations on what a customer carries besides the record: documents,
// privacy-consent requests, clusters, the hand-over of privacy data and appointments.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
// Shows "Saving" with an ellipsis, where the other writes here show a plain "Please wait".
inline constexpr BackOfficeOperation saveAttachments{.name = "saveAttachments", .method = "POST",
                                                     .service = BackOfficeOperation::Service::PromoEngine,
                                                     .path = "Attachment/SaveAttachments",
                                                     .encoding = UrlText::Encoding::AsBuilt, .overlayKey = "Saving",
                                                     .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadAuthorizationRequests{.name = "loadAuthorizationRequests", .read = true,
                                                               .path = "AuthorizationRequests",
                                                               .overlayKey = "Please wait", .overlayEllipsis = true};
// Uses the path that loadAuthorizationRequests reads. PATCH changes part of an existing record, so
// the request has to say which one; the descriptor does not.
inline constexpr BackOfficeOperation updateAuthorizationRequest{.name = "updateAuthorizationRequest",
                                                                .method = "PATCH", .path = "AuthorizationRequests",
                                                                .encoding = UrlText::Encoding::AsBuilt,
                                                                .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation loadContactClusters{.name = "loadContactClusters", .read = true, .path = "ContactClusters",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
// Leaves the encoding at the struct's default, unlike saveAttachments on the same service. Adding
// AsBuilt for uniformity would change how its URL is treated.
inline constexpr BackOfficeOperation saveContactClusterDetails{.name = "saveContactClusterDetails", .method = "POST",
                                                               .service = BackOfficeOperation::Service::PromoEngine,
                                                               .path = "ContactCluster/SaveContactClusterDetails",
                                                               .overlayKey = "Please wait"};
// Keeps the default encoding too, like saveContactClusterDetails. The last part of the path is the
// service's action name and must stay spelled exactly as it is.
inline constexpr BackOfficeOperation postGDPRData{.name = "postGDPRData", .method = "POST",
                                                  .service = BackOfficeOperation::Service::PromoEngine,
                                                  .path = "Contacts/PostGDPRDataToZovazOzu",
                                                  .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation loadAppointments{.name = "loadAppointments", .read = true, .path = "Appointments",
                                                      .overlayKey = "Loading", .overlayEllipsis = true};
// This, loadAppointments and findAppointments are equal in all but the name. Changing the path or
// overlay of one therefore leaves the other two behind.
inline constexpr BackOfficeOperation getContactAppointments{.name = "getContactAppointments", .read = true,
                                                            .path = "Appointments", .overlayKey = "Loading",
                                                            .overlayEllipsis = true};
inline constexpr BackOfficeOperation findAppointments{.name = "findAppointments", .read = true, .path = "Appointments",
                                                      .overlayKey = "Loading", .overlayEllipsis = true};
// Create, update and delete share the Appointments path and differ on the wire by verb: POST,
// PATCH and DELETE.
inline constexpr BackOfficeOperation createAppointment{.name = "createAppointment", .method = "POST",
                                                       .path = "Appointments", .encoding = UrlText::Encoding::AsBuilt,
                                                       .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation updateAppointment{.name = "updateAppointment", .method = "PATCH",
                                                       .path = "Appointments", .encoding = UrlText::Encoding::AsBuilt,
                                                       .overlayKey = "Please wait"};
// Carries no key, just the path of the whole collection. The sender must add the key of the
// appointment, or the DELETE would not name a single record.
inline constexpr BackOfficeOperation deleteAppointment{.name = "deleteAppointment", .method = "DELETE",
                                                       .path = "Appointments", .encoding = UrlText::Encoding::AsBuilt,
                                                       .overlayKey = "Please wait"};
}
