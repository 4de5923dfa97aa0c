#pragma once
// Descriptors of the catalogue master-data lookups and of the product editor's data.
#include "backoffice/BackOfficeOperation.h"

namespace operations {

// ---- Catalogue master data ----------------------------------------------------------------
inline constexpr BackOfficeOperation loadSeasons{.name = "loadSeasons", .path = "Seasons", .overlayKey = "Loading",
                                                 .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadSizeClasses{.name = "loadSizeClasses", .path = "SizeClasses",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation getSizeClass{.name = "getSizeClass", .path = "SizeClasses"};
inline constexpr BackOfficeOperation loadVats{.name = "loadVats", .path = "Vats"};
inline constexpr BackOfficeOperation getVat{.name = "getVat", .path = "Vats", .overlayKey = "Loading",
                                            .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProducers{.name = "loadProducers", .path = "Producers",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProducerLines{.name = "loadProducerLines", .path = "ProducerLines",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadSizes{.name = "loadSizes", .path = "Sizes", .overlayKey = "Loading",
                                               .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadColors{.name = "loadColors", .path = "Colors", .overlayKey = "Loading",
                                                .overlayEllipsis = true};
inline constexpr BackOfficeOperation getColorGroup{.name = "getColorGroup", .path = "ColorGroups",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation generateBarcode{.name = "generateBarcode", .path = "GenerateBarcode",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadCountryVats{.name = "loadCountryVats", .path = "CountryVats",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadFrameProducerLines{.name = "loadFrameProducerLines",
                                                            .path = "WSFramesProducerLinesView",
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadLensProducerLines{.name = "loadLensProducerLines",
                                                           .path = "WSLensProducerLinesView",
                                                           .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadTreatmentProducerLines{.name = "loadTreatmentProducerLines",
                                                                .path = "WSTreatmentsProducerLinesView",
                                                                .overlayKey = "Loading", .overlayEllipsis = true};

// ---- Product editor data ------------------------------------------------------------------
// The ten attribute lists, by their number.
inline constexpr BackOfficeOperation loadProductAttributes[10]{
    {.name = "loadProductAttributes0", .path = "ProductAttributes0", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes1", .path = "ProductAttributes1", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes2", .path = "ProductAttributes2", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes3", .path = "ProductAttributes3", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes4", .path = "ProductAttributes4", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes5", .path = "ProductAttributes5", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes6", .path = "ProductAttributes6", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes7", .path = "ProductAttributes7", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes8", .path = "ProductAttributes8", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes9", .path = "ProductAttributes9", .overlayKey = "Loading", .overlayEllipsis = true},
};
inline constexpr BackOfficeOperation saveCustomProduct{.name = "saveCustomProduct", .method = "POST",
                                                       .service = BackOfficeOperation::Service::PromoEngine,
                                                       .path = "CustomProduct", .encoding = UrlText::Encoding::AsBuilt,
                                                       .overlayKey = "Saving", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadMaterials{.name = "loadMaterials", .path = "Materials",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadSuppliers{.name = "loadSuppliers", .path = "Companies",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation getCustomResource{.name = "getCustomResource", .path = "GetCustomResource"};
inline constexpr BackOfficeOperation findProductByCode{.name = "findProductByCode", .path = "WSProductInfo",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadFeatures{.name = "loadFeatures", .path = "Features", .overlayKey = "Loading",
                                                  .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadFeatureValues{.name = "loadFeatureValues", .path = "FeatureValues",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProductFeatures{.name = "loadProductFeatures",
                                                         .path = "WSProductsGetFeaturesForProduct",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
}
