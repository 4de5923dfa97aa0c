/*
 * Describes back-office requests as compile-time constants: which service and path a request goes
 * to, with which method, and what the waiting overlay shows. Nothing is sent from here; code that
 * sends a request takes one of these descriptors and adds its own query or body. A setting that is
 * left out keeps the default from BackOfficeOperation, so an omission has meaning too. The
 * designated initializers must follow the order in which that struct declares its members, or the
 * header does not compile.
 */
#pragma once
// Descriptors of the voucher, loyalty and Satispay operations.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
using Service = BackOfficeOperation::Service;
using Encoding = UrlText::Encoding;

// ---- Vouchers and gift cards -------------------------------------------------------------
inline constexpr BackOfficeOperation validateVoucher{.name = "validateVoucher", .method = "POST",
                                                     .service = Service::PromoEngine,
                                                     .path = "Vouchers/ValidateVoucher/1",
                                                     .encoding = Encoding::AsBuilt,
                                                     .overlayKey = "Please wait"};
// Runs without overlay and indicator.
inline constexpr BackOfficeOperation createVoucher{.name = "createVoucher", .method = "POST",
                                                   .service = Service::PromoEngine,
                                                   .path = "Vouchers/CreateVoucher",
                                                   .encoding = Encoding::AsBuilt};
// Marked as a read and given no service, so it goes to the struct's default service and not to the
// promotion engine that validates and creates vouchers. The next two descriptors use the same
// path, so a change of that path has to be made in three places.
inline constexpr BackOfficeOperation loadVoucherGenerators{.name = "loadVoucherGenerators", .read = true,
                                                           .path = "VoucherGenerators",
                                                           .overlayKey = "Please wait", .overlayEllipsis = true};
// Same settings as loadVoucherGenerators apart from the name, which keeps the two requests
// distinguishable; the path alone would not.
inline constexpr BackOfficeOperation getVoucherGeneratorForStyle{.name = "getVoucherGeneratorForStyle", .read = true,
                                                                 .path = "VoucherGenerators",
                                                                 .overlayKey = "Please wait",
                                                                 .overlayEllipsis = true};
// The third descriptor on this path, set apart by its name and by the overlay text "Loading".
inline constexpr BackOfficeOperation getVoucherGeneratorByPrefix{.name = "getVoucherGeneratorByPrefix", .read = true,
                                                                 .path = "VoucherGenerators",
                                                                 .overlayKey = "Loading", .overlayEllipsis = true};
// Sets neither .read nor .method, so both come from the defaults of BackOfficeOperation. Whoever
// changes those defaults changes this request as well, while the POST descriptors around it stay
// as they are.
inline constexpr BackOfficeOperation tryUseVoucher{.name = "tryUseVoucher",
                                                   .service = Service::PromoEngine,
                                                   .path = "Transaction/TryUseVoucher",
                                                   .overlayKey = "Please wait"};

// ---- Loyalty -------------------------------------------------------------------------------
inline constexpr BackOfficeOperation createFidelityCard{.name = "createFidelityCard", .method = "POST",
                                                        .path = "FidelityCards",
                                                        .encoding = Encoding::AsBuilt,
                                                        .overlayKey = "Please wait"};
// A lookup sent as POST and not marked .read, so the mark cannot be inferred from a name starting
// with "get". AsBuilt affects the fixed text of the address; values added through UrlText::value
// or literal are still escaped.
inline constexpr BackOfficeOperation getFidelityCardInfo{.name = "getFidelityCardInfo", .method = "POST",
                                                         .service = Service::PromoEngine,
                                                         .path = "Fidelity/GetCardInfo",
                                                         .encoding = Encoding::AsBuilt,
                                                         .overlayKey = "Please wait"};
// Shares its settings with getFidelityCardInfo; just the name and the path differ.
inline constexpr BackOfficeOperation getRedemptionRules{.name = "getRedemptionRules", .method = "POST",
                                                        .service = Service::PromoEngine,
                                                        .path = "Fidelity/GetRedemptionRules",
                                                        .encoding = Encoding::AsBuilt,
                                                        .overlayKey = "Please wait"};
// The one loyalty descriptor marked .read. It names the promotion engine explicitly, which shows
// that being a read and using the default service are independent settings.
inline constexpr BackOfficeOperation loadFidelityCardTypes{.name = "loadFidelityCardTypes", .read = true,
                                                           .service = Service::PromoEngine,
                                                           .path = "Fidelity/GetFidelityCardTypes",
                                                           .overlayKey = "Please wait", .overlayEllipsis = true};
// Shows "Sending" where the other loyalty requests show "Please wait", and also sets the ellipsis
// flag. The overlay settings do not touch the address or the method.
inline constexpr BackOfficeOperation requestVirtualFidelity{.name = "requestVirtualFidelity", .method = "POST",
                                                            .service = Service::PromoEngine,
                                                            .path = "Fidelity/RequestVirtualFidelity",
                                                            .encoding = Encoding::AsBuilt,
                                                            .overlayKey = "Sending", .overlayEllipsis = true};
// Registering and updating a client are both POST and have the same settings, so the path alone
// tells the back office which one is meant. A descriptor copied from this one needs its path
// changed along with its name.
inline constexpr BackOfficeOperation registerClientFidelity{.name = "registerClientFidelity", .method = "POST",
                                                            .service = Service::PromoEngine,
                                                            .path = "Fidelity/RegisterClientFidelity",
                                                            .encoding = Encoding::AsBuilt,
                                                            .overlayKey = "Please wait", .overlayEllipsis = true};
// Stays a POST although it updates; the method must not be derived from the verb in the name.
inline constexpr BackOfficeOperation updateClientFidelity{.name = "updateClientFidelity", .method = "POST",
                                                          .service = Service::PromoEngine,
                                                          .path = "Fidelity/UpdateClientFidelity",
                                                          .encoding = Encoding::AsBuilt,
                                                          .overlayKey = "Please wait", .overlayEllipsis = true};
// Names no encoding, unlike the Fidelity POST requests above, so fixed address text is encoded by
// the struct's default. The path itself has only letters and a slash, which both encodings leave
// unchanged; the choice matters once a query with spaces or other escaped characters is added.
inline constexpr BackOfficeOperation tryGenerateWelcomeVoucher{.name = "tryGenerateWelcomeVoucher", .method = "POST",
                                                               .service = Service::PromoEngine,
                                                               .path = "Contacts/TryGenerateWelcomeVoucherForContact",
                                                               .overlayKey = "Please wait"};
// Loads data but is a POST without the .read mark, with the same settings as
// tryGenerateWelcomeVoucher apart from name and path.
inline constexpr BackOfficeOperation loadContactVouchers{.name = "loadContactVouchers", .method = "POST",
                                                         .service = Service::PromoEngine,
                                                         .path = "Contacts/GetContactVouchers",
                                                         .overlayKey = "Please wait"};

// ---- Satispay ------------------------------------------------------------------------------
inline constexpr BackOfficeOperation loadSatispayPendingPayments{.name = "loadSatispayPendingPayments", .read = true,
                                                                 .service = Service::PromoEngine,
                                                                 .path = "Satispay/GetPendingPaymentsList",
                                                                 .overlayKey = "Please wait"};
// Accepting and cancelling share method, service and overlay, so the path is what separates two
// opposite actions on a payment; a mix-up there would not show up when compiling.
inline constexpr BackOfficeOperation acceptSatispayPayment{.name = "acceptSatispayPayment", .method = "PUT",
                                                           .service = Service::PromoEngine,
                                                           .path = "Satispay/AcceptPayment",
                                                           .overlayKey = "Please wait"};
// Cancelling is a PUT, while voidSatispayPayment below is a POST to a path of its own. The two are
// separate operations and cannot stand in for each other.
inline constexpr BackOfficeOperation cancelSatispayPayment{.name = "cancelSatispayPayment", .method = "PUT",
                                                           .service = Service::PromoEngine,
                                                           .path = "Satispay/CancelPayment",
                                                           .overlayKey = "Please wait"};
// The one Satispay request sent as POST. A new descriptor copied from accept or cancel would carry
// PUT instead, so the method has to be checked along with the path.
inline constexpr BackOfficeOperation voidSatispayPayment{.name = "voidSatispayPayment", .method = "POST",
                                                         .service = Service::PromoEngine,
                                                         .path = "Satispay/VoidPayment",
                                                         .overlayKey = "Please wait"};
}
