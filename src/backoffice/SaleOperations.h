/*
 * Compile-time descriptors of the requests made during a sale, for three kinds of destination.
 * Barcode decoding, promotions and cart saving are POSTs to the promotions engine with the address
 * as built; payment types and discount causes are reads with the default service and encoding.
 * requestTerminalPayment goes to the payment terminal and sets its own time limit, 300 seconds or
 * five minutes, where the other descriptors keep the default.
 */
#pragma once
// Descriptors of the sale operations.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
// The overlay shows the translated key alone, as overlayEllipsis is not set; calculatePromotions
// does the same.
inline constexpr BackOfficeOperation decodeBarcode{.name = "decodeBarcode", .method = "POST",
                                                   .service = BackOfficeOperation::Service::PromoEngine,
                                                   .path = "DecodeBarcode/DecodeBarcode",
                                                   .encoding = UrlText::Encoding::AsBuilt, .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation calculatePromotions{.name = "calculatePromotions", .method = "POST",
                                                         .service = BackOfficeOperation::Service::PromoEngine,
                                                         .path = "ShoppingCartV2",
                                                         .encoding = UrlText::Encoding::AsBuilt,
                                                         .overlayKey = "Please wait"};
inline constexpr BackOfficeOperation loadPaymentTypes{.name = "loadPaymentTypes", .read = true, .path = "PosPaymentTypes",
                                                      .overlayKey = "Loading", .overlayEllipsis = true};
// The path is relative to the promotions engine chosen by service; without that field the same
// path would go to the default service.
inline constexpr BackOfficeOperation saveShoppingCart{.name = "saveShoppingCart", .method = "POST",
                                                      .service = BackOfficeOperation::Service::PromoEngine,
                                                      .path = "Transaction/SaveShoppingCart",
                                                      .encoding = UrlText::Encoding::AsBuilt, .overlayKey = "Saving",
                                                      .overlayEllipsis = true};
// Neither a method nor the read flag is given, here and in getNextProgressive, so both are sent by
// the defaults of BackOfficeOperation. Do not mark them as reads merely because their names begin
// with "get".
inline constexpr BackOfficeOperation getNextTransactionNumber{.name = "getNextTransactionNumber",
                                                              .path = "GetNextTransactionNumber",
                                                              .overlayKey = "Please wait", .overlayEllipsis = true};
inline constexpr BackOfficeOperation getNextProgressive{.name = "getNextProgressive",
                                                        .path = "GetNextProgressiveAndIncrement",
                                                        .overlayKey = "Loading", .overlayEllipsis = true};
// The customer pays at the terminal meanwhile: the answer may take minutes.
inline constexpr BackOfficeOperation requestTerminalPayment{.name = "requestTerminalPayment",
                                                            .service = BackOfficeOperation::Service::PaymentTerminal,
                                                            .path = "WSExchangeAmount",
                                                            .overlayKey = "WaitingPayment", .overlayEllipsis = true,
                                                            .timeoutSeconds = 300};
// A read like loadPaymentTypes; the two differ in name and path alone.
inline constexpr BackOfficeOperation loadDiscountCauses{.name = "loadDiscountCauses", .read = true, .path = "DiscountCauses",
                                                        .overlayKey = "Loading", .overlayEllipsis = true};
}
