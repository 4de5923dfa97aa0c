/*
 * Compile-time descriptors for requests that, with the exception of loadProductContainers, go to
 * the PromoEngine service through paths of the form "Controller/Action". The two aliases shorten
 * the descriptors but live in namespace operations, so every file that includes this header sees
 * them there; the descriptors that spell out the full type names do not depend on them. Containers
 * and entrance goods follow the same course: a list is loaded first, then details, and changes go
 * back through a save or post action. Encoding and ellipsis vary between entries, so copy from the
 * closest one with care.
 */
#pragma once
// Descriptors of the product-container and goods-entrance operations.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
using Service = BackOfficeOperation::Service;
using Encoding = UrlText::Encoding;

// ---- Product containers --------------------------------------------------------------------
inline constexpr BackOfficeOperation loadProductContainers{.name = "loadProductContainers", .read = true,
                                                           .path = "ProductContainers",
                                                           .overlayKey = "Please wait", .overlayEllipsis = true};
// Container and details go out in one request, as the path says, so there is no separate
// descriptor for saving the details. It writes to PromoEngine, while the list is read from the
// default service.
inline constexpr BackOfficeOperation saveProductContainer{.name = "saveProductContainer", .method = "POST",
                                                          .service = Service::PromoEngine,
                                                          .path = "ProductContainer/SaveProductContainerAndDetails",
                                                          .encoding = Encoding::AsBuilt,
                                                          .overlayKey = "Please wait", .overlayEllipsis = true};
// Uses the DELETE verb although the action name already says delete; both are part of the request.
// The path covers the details as well, so no second call for them is described here.
inline constexpr BackOfficeOperation deleteProductContainer{.name = "deleteProductContainer", .method = "DELETE",
                                                            .service = Service::PromoEngine,
                                                            .path = "ProductContainer/DeleteProductContainerAndDetails",
                                                            .encoding = Encoding::AsBuilt,
                                                            .overlayKey = "Please wait", .overlayEllipsis = true};
// A read that asks for AsBuilt encoding, unlike the other reads in this header, which keep the
// default. Its URL is therefore handled differently from that of loadEntranceGoodsDetails.
inline constexpr BackOfficeOperation loadProductContainerDetails{.name = "loadProductContainerDetails", .read = true,
                                                                 .service = Service::PromoEngine,
                                                                 .path = "ProductContainer/GetProductContainerDetails",
                                                                 .encoding = Encoding::AsBuilt,
                                                                 .overlayKey = "Please wait", .overlayEllipsis = true};
// A lookup by name, yet sent as POST and not flagged as a read, so whatever treats reads specially
// does not apply to it.
inline constexpr BackOfficeOperation decodeStylesAndBarcode{.name = "decodeStylesAndBarcode", .method = "POST",
                                                            .service = Service::PromoEngine,
                                                            .path = "DecodeStylesAndBarcodes/DecodeBarcode",
                                                            .encoding = Encoding::AsBuilt,
                                                            .overlayKey = "Please wait"};

// ---- Goods entrance --------------------------------------------------------------------------
inline constexpr BackOfficeOperation loadEntranceGoods{.name = "loadEntranceGoods", .read = true, .service = Service::PromoEngine,
                                                       .path = "EntranceGoods/GetEntranceGoods",
                                                       .overlayKey = "Please wait", .overlayEllipsis = true};
// Its action returns goods together with their details, by its path, while loadEntranceGoods asks
// for the goods alone. Use that one when a list is enough.
inline constexpr BackOfficeOperation loadEntranceGoodsDetails{.name = "loadEntranceGoodsDetails", .read = true,
                                                              .service = Service::PromoEngine,
                                                              .path = "EntranceGoods/GetEntranceGoodsAndDetails",
                                                              .overlayKey = "Please wait", .overlayEllipsis = true};
// Sends back details of the kind loadEntranceGoodsDetails reads. As a POST it should not be
// repeated blindly after a lost reply, since the first one may have been carried out.
inline constexpr BackOfficeOperation postEntranceGoodsDetails{.name = "postEntranceGoodsDetails", .method = "POST",
                                                              .service = Service::PromoEngine,
                                                              .path = "EntranceGoods/PostEntranceGoodsDetails",
                                                              .encoding = Encoding::AsBuilt,
                                                              .overlayKey = "Please wait"};
}
