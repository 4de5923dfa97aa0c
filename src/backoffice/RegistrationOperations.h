#pragma once
// The descriptor of the new-store registration.
#include "backoffice/BackOfficeOperation.h"

namespace operations {
// ---- New-store registration ---------------------------------------------------------------
inline constexpr BackOfficeOperation registerNewUser{.name = "registerNewUser", .path = "RegisterNewUser",
                                                     .encoding = UrlText::Encoding::WholeUrl,
                                                     .overlayKey = "Please wait", .overlayEllipsis = true};
}
