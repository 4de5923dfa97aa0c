#pragma once
// Descriptors of the sale operations.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
inline constexpr BackOfficeOperation calculatePromotions{.name = "calculatePromotions", .method = "POST",
                                                         .service = BackOfficeOperation::Service::PromoEngine,
                                                         .path = "ShoppingCartV2",
                                                         .encoding = UrlText::Encoding::AsBuilt,
                                                         .overlayKey = "Please wait"};
}
