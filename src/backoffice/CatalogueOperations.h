/*
 * Supplies the request constants for the catalogue's lookup lists and for the data the product
 * editor loads and saves. Nearly all are OData GETs marked as reads, so the HTTP stack may repeat
 * them after a dropped connection; generating a barcode and saving a custom product are the two
 * exceptions. None sets a time-out, so each has the default 60 seconds. Several descriptors share
 * a path and differ in their name or overlay, which is why they are kept apart: the name labels
 * the console lines and the overlay decides what the user sees.
 */
#pragma once
// Descriptors of the catalogue master-data lookups and of the product editor's data.
#include "backoffice/BackOfficeOperation.h"

namespace operations {

// ---- Catalogue master data ----------------------------------------------------------------
inline constexpr BackOfficeOperation loadSeasons{.name = "loadSeasons", .read = true, .path = "Seasons", .overlayKey = "Loading",
                                                 .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadSizeClasses{.name = "loadSizeClasses", .read = true, .path = "SizeClasses",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
// Same path as loadSizeClasses, but without an overlay, so fetching through this descriptor does
// not cover the screen. The query built by the operation is what can narrow the result.
inline constexpr BackOfficeOperation getSizeClass{.name = "getSizeClass", .read = true, .path = "SizeClasses"};
// The reverse of the size classes: here the list loads without an overlay, while getVat on the
// same path shows one. Swapping the two descriptors would still reach the right resource but
// change what the user sees.
inline constexpr BackOfficeOperation loadVats{.name = "loadVats", .read = true, .path = "Vats"};
inline constexpr BackOfficeOperation getVat{.name = "getVat", .read = true, .path = "Vats", .overlayKey = "Loading",
                                            .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProducers{.name = "loadProducers", .read = true, .path = "Producers",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadProducerLines{.name = "loadProducerLines", .read = true, .path = "ProducerLines",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadSizes{.name = "loadSizes", .read = true, .path = "Sizes", .overlayKey = "Loading",
                                               .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadColors{.name = "loadColors", .read = true, .path = "Colors", .overlayKey = "Loading",
                                                .overlayEllipsis = true};
inline constexpr BackOfficeOperation getColorGroup{.name = "getColorGroup", .read = true, .path = "ColorGroups",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
// Left unmarked as a read although it is a GET, because each call may hand out a new number. A
// repeat by the HTTP stack could use up a second barcode for one request, so a dropped connection
// counts as a lost answer instead.
inline constexpr BackOfficeOperation generateBarcode{.name = "generateBarcode", .path = "GenerateBarcode",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadCountryVats{.name = "loadCountryVats", .read = true, .path = "CountryVats",
                                                     .overlayKey = "Loading", .overlayEllipsis = true};
// The frame, lens and treatment lines each have a path of their own, separate from the general
// ProducerLines, so the kind is chosen by picking the descriptor and not by a query argument.
inline constexpr BackOfficeOperation loadFrameProducerLines{.name = "loadFrameProducerLines", .read = true,
                                                            .path = "WSFramesProducerLinesView",
                                                            .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadLensProducerLines{.name = "loadLensProducerLines", .read = true,
                                                           .path = "WSLensProducerLinesView",
                                                           .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadTreatmentProducerLines{.name = "loadTreatmentProducerLines", .read = true,
                                                                .path = "WSTreatmentsProducerLinesView",
                                                                .overlayKey = "Loading", .overlayEllipsis = true};

// ---- Product editor data ------------------------------------------------------------------
// The ten attribute lists, by their number.
inline constexpr BackOfficeOperation loadProductAttributes[10]{
    {.name = "loadProductAttributes0", .read = true, .path = "ProductAttributes0", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes1", .read = true, .path = "ProductAttributes1", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes2", .read = true, .path = "ProductAttributes2", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes3", .read = true, .path = "ProductAttributes3", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes4", .read = true, .path = "ProductAttributes4", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes5", .read = true, .path = "ProductAttributes5", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes6", .read = true, .path = "ProductAttributes6", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes7", .read = true, .path = "ProductAttributes7", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes8", .read = true, .path = "ProductAttributes8", .overlayKey = "Loading", .overlayEllipsis = true},
    {.name = "loadProductAttributes9", .read = true, .path = "ProductAttributes9", .overlayKey = "Loading", .overlayEllipsis = true},
};
// A POST to the PromoEngine service, not marked as a read, so a lost answer does not make the HTTP
// stack save the product again. The enum names are written in full because the short aliases
// belong to BackOfficeOperations.h, which this header does not include.
inline constexpr BackOfficeOperation saveCustomProduct{.name = "saveCustomProduct", .method = "POST",
                                                       .service = BackOfficeOperation::Service::PromoEngine,
                                                       .path = "CustomProduct", .encoding = UrlText::Encoding::AsBuilt,
                                                       .overlayKey = "Saving", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadMaterials{.name = "loadMaterials", .read = true, .path = "Materials",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
// Apart from its name this equals loadCompany: both read Companies with the same overlay. The
// separate name tells the two requests apart in the console lines, and only their queries can make
// the results differ.
inline constexpr BackOfficeOperation loadSuppliers{.name = "loadSuppliers", .read = true, .path = "Companies",
                                                   .overlayKey = "Loading", .overlayEllipsis = true};
// Runs without an overlay or activity indicator, so a slow or failed fetch shows nothing by
// itself; the code that uses the result has to deal with that.
inline constexpr BackOfficeOperation getCustomResource{.name = "getCustomResource", .read = true, .path = "GetCustomResource"};
inline constexpr BackOfficeOperation findProductByCode{.name = "findProductByCode", .read = true, .path = "WSProductInfo",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadFeatures{.name = "loadFeatures", .read = true, .path = "Features", .overlayKey = "Loading",
                                                  .overlayEllipsis = true};
inline constexpr BackOfficeOperation loadFeatureValues{.name = "loadFeatureValues", .read = true, .path = "FeatureValues",
                                                       .overlayKey = "Loading", .overlayEllipsis = true};
// Reads a path of its own, so it is independent of the Features and FeatureValues lists loaded by
// the two descriptors above.
inline constexpr BackOfficeOperation loadProductFeatures{.name = "loadProductFeatures", .read = true,
                                                         .path = "WSProductsGetFeaturesForProduct",
                                                         .overlayKey = "Loading", .overlayEllipsis = true};
}
