/*
 * Compile-time constants that describe product requests as data: a name, a path, how the request
 * is made and which overlay text goes with it. Every entry but one is a read; the exception is a
 * POST to the promo engine. Fields an entry does not set keep the defaults of BackOfficeOperation,
 * and those it does set must follow that struct's declaration order, as designated initialisers
 * require.
 */
#pragma once
// Descriptors of the product lookups and searches.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
// The name repeats the constant's own identifier, here and in every entry below; keep the two in
// step when renaming.
inline constexpr BackOfficeOperation loadBarcodeInfo{.name = "loadBarcodeInfo", .read = true, .path = "WSBarcodeInfo",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
// This and the next two entries share the path WSStyleInfo and differ only in name, so the path
// alone does not tell which lookup was made.
inline constexpr BackOfficeOperation loadStyleInfoByBarcode{.name = "loadStyleInfoByBarcode", .read = true, .path = "WSStyleInfo",
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadStyleInfoByCode{.name = "loadStyleInfoByCode", .read = true, .path = "WSStyleInfo",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadStyleInfoByStyleId{.name = "loadStyleInfoByStyleId", .read = true, .path = "WSStyleInfo",
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProductImages{.name = "loadProductImages", .read = true, .path = "ProductImages",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
// Quiet: the lists ask for icons row by row.
inline constexpr BackOfficeOperation getProductIcon{.name = "getProductIcon", .read = true, .path = "WSProductsView"};
// Same path as getProductIcon, but with an overlay text.
inline constexpr BackOfficeOperation searchProducts{.name = "searchProducts", .read = true, .path = "WSProductsView",
                                                    .overlayKey = "Loading", .overlayEllipsis = true};
// Differs from searchProducts in its name alone; whatever narrows the search to families is not
// part of the descriptor.
inline constexpr BackOfficeOperation searchProductsInFamilies{.name = "searchProductsInFamilies", .read = true,
                                                              .path = "WSProductsView", .overlayKey = "Loading",
                                                              .overlayEllipsis = true};
// Leaves `read` at its default and names its method, service and encoding itself. Its overlay text
// is "Please wait", and overlayEllipsis is not set, unlike in the entries that show "Loading".
inline constexpr BackOfficeOperation loadFilteredProducts{.name = "loadFilteredProducts", .method = "POST",
                                                          .service = BackOfficeOperation::Service::PromoEngine,
                                                          .path = "ProductsFilter/LoadProducts",
                                                          .encoding = UrlText::Encoding::AsBuilt,
                                                          .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation loadStyles{.name = "loadStyles", .read = true, .path = "WSStylesView", .overlayKey = "Loading",
                                                .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProductFamilies{.name = "loadProductFamilies", .read = true, .path = "ProductFamilies",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
// Has a path of its own, so families and subfamilies are two separate requests.
inline constexpr BackOfficeOperation loadProductSubfamilies{.name = "loadProductSubfamilies", .read = true,
                                                            .path = "ProductSubfamilies", .overlayKey = "Loading",
                                                            .overlayEllipsis = true};
inline constexpr BackOfficeOperation getProductInfo{.name = "getProductInfo", .read = true, .path = "WSProductInfo",
                                                    .overlayKey = "Loading", .overlayEllipsis = true};
}
