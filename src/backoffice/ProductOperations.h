#pragma once
// Descriptors of the product lookups and searches.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
inline constexpr BackOfficeOperation loadBarcodeInfo{.name = "loadBarcodeInfo", .path = "WSBarcodeInfo",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadStyleInfoByBarcode{.name = "loadStyleInfoByBarcode", .path = "WSStyleInfo",
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadStyleInfoByCode{.name = "loadStyleInfoByCode", .path = "WSStyleInfo",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadStyleInfoByStyleId{.name = "loadStyleInfoByStyleId", .path = "WSStyleInfo",
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProductImages{.name = "loadProductImages", .path = "ProductImages",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
// Quiet: the lists ask for icons row by row.
inline constexpr BackOfficeOperation getProductIcon{.name = "getProductIcon", .path = "WSProductsView"};
inline constexpr BackOfficeOperation searchProducts{.name = "searchProducts", .path = "WSProductsView",
                                                    .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation searchProductsInFamilies{.name = "searchProductsInFamilies",
                                                              .path = "WSProductsView", .overlayKey = "Loading",
                                                              .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadFilteredProducts{.name = "loadFilteredProducts", .method = "POST",
                                                          .service = BackOfficeOperation::Service::PromoEngine,
                                                          .path = "ProductsFilter/LoadProducts",
                                                          .encoding = UrlText::Encoding::AsBuilt,
                                                          .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation loadStyles{.name = "loadStyles", .path = "WSStylesView", .overlayKey = "Loading",
                                                .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProductFamilies{.name = "loadProductFamilies", .path = "ProductFamilies",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProductSubfamilies{.name = "loadProductSubfamilies",
                                                            .path = "ProductSubfamilies", .overlayKey = "Loading",
                                                            .overlayEllipsis = true};
inline constexpr BackOfficeOperation getProductInfo{.name = "getProductInfo", .path = "WSProductInfo",
                                                    .overlayKey = "Loading", .overlayEllipsis = true};
}
