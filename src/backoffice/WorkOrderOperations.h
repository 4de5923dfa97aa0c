/*
 * Compile-time descriptors of the requests made about work orders: where each one goes, how it is
 * sent and, for nearly all, which overlay text goes with it. The constants hold data only, with no
 * logic and no shared state. Several of them point at the same path, so a path does not identify
 * an operation; the name does. A field left out takes the default from BackOfficeOperation, so
 * changing a default there also changes the entries here that omit it. The initializers are
 * designated, which obliges them to follow the order in which the struct declares its fields.
 */
#pragma once
// Descriptors of the work-order operations. Reading requests percent-encode the whole
// address; the saves and the engine calls send theirs as built.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
namespace workorder {
using Service = BackOfficeOperation::Service;
using Encoding = UrlText::Encoding;

// Four operations read Orders with the same fields apart from the name. Passing one in place of
// another compiles and reaches the same path, so the name is all that tells them apart here.
inline constexpr BackOfficeOperation searchWorkOrders{.name = "searchWorkOrders", .read = true, .path = "Orders",
                                                      .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadWorkOrder{.name = "loadWorkOrder", .read = true, .path = "Orders",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation getWorkOrderModifyTime{.name = "getWorkOrderModifyTime", .read = true, .path = "Orders",
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation findWorkOrder{.name = "findWorkOrder", .read = true, .path = "Orders",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
// Neither read nor method is given, so both come from the struct's defaults, as they do for
// confirmOrderAndDetails and assembleKit. These three name an action as their path rather than a
// collection, and they must not be taken for reads just because no POST is spelled out.
inline constexpr BackOfficeOperation removeExistingRVSAction{.name = "removeExistingRVSAction",
                                                             .path = "RemoveExistingRVSAction",
                                                             .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadWorkOrderDetails{.name = "loadWorkOrderDetails", .read = true, .path = "OrderDetails",
                                                          .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadWorkOrderActions{.name = "loadWorkOrderActions", .read = true, .path = "OrderActions",
                                                          .overlayKey = "Loading", .overlayEllipsis = true};
// The one operation here without an overlay key: both overlay fields stay at their defaults,
// unlike the other reads of OrderActions.
inline constexpr BackOfficeOperation hasOrderActionForReceipt{.name = "hasOrderActionForReceipt", .read = true,
                                                              .path = "OrderActions"};
// Shares its path with the reads of OrderActions; the method is what makes it a write. It is also
// the only POST here that leaves the service at its default, since the other four name
// PromoEngine.
inline constexpr BackOfficeOperation createOrderAction{.name = "createOrderAction", .method = "POST",
                                                       .path = "OrderActions", .encoding = Encoding::AsBuilt,
                                                       .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation confirmOrderAndDetails{.name = "confirmOrderAndDetails",
                                                            .path = "ConfirmOrderAndDetails",
                                                            .overlayKey = "Please wait", .overlayEllipsis = true};
// Same fields as saveWorkOrder except for the name and the path, so a mix-up of the two would
// compile and post to the other endpoint.
inline constexpr BackOfficeOperation saveWorkOrderTransaction{.name = "saveWorkOrderTransaction", .method = "POST",
                                                              .service = Service::PromoEngine,
                                                              .path = "Transaction/SaveWorkOrder",
                                                              .encoding = Encoding::AsBuilt,
                                                              .overlayKey = "Saving", .overlayEllipsis = true};
inline constexpr BackOfficeOperation assembleKit{.name = "assembleKit", .path = "WSOrdersAssembleKit",
                                                 .overlayKey = "Please wait", .overlayEllipsis = true};
inline constexpr BackOfficeOperation saveWorkOrder{.name = "saveWorkOrder", .method = "POST",
                                                   .service = Service::PromoEngine, .path = "WorkOrder/SaveWorkOrder",
                                                   .encoding = Encoding::AsBuilt, .overlayKey = "Saving",
                                                   .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadItemTemplates{.name = "loadItemTemplates", .read = true, .path = "ItemTemplates",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
// Fetches by POST and is not marked as a read, so code that goes by the read flag will not count
// it among the reads, whatever its name suggests.
inline constexpr BackOfficeOperation getWorkOrderSMSMessage{.name = "getWorkOrderSMSMessage", .method = "POST",
                                                            .service = Service::PromoEngine,
                                                            .path = "WorkOrder/GetSMSMessage",
                                                            .encoding = Encoding::AsBuilt,
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation sendWorkOrderSMS{.name = "sendWorkOrderSMS", .method = "POST",
                                                      .service = Service::PromoEngine,
                                                      .path = "WorkOrder/SendSMSNotification",
                                                      .encoding = Encoding::AsBuilt, .overlayKey = "Sending",
                                                      .overlayEllipsis = true};
inline constexpr BackOfficeOperation getDeliveryActionId{.name = "getDeliveryActionId", .read = true, .path = "OrderActions",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
}
}
