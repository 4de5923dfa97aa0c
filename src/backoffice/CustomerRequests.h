#pragma once
// What the customer, prescription and appointment operations share in building their
// requests (internal to the back-office library).
#include "backoffice/BackOfficeOperation.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/StateController.h"
#include "records/DeviceSettings.h"

#include <functional>
#include <optional>

namespace customer_requests {

// Shows the operation's overlay and the network indicator only while `sending` runs: the
// operations that take them away as soon as their request is out.
inline void whileSending(const BackOfficeOperation& operation, const std::function<void()>& sending)
{
    RequestProgress::begin(operation);
    sending();
    RequestProgress::end();
}

// A text that counts as given: set and not empty.
inline bool given(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

}
