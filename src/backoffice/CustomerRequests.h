#pragma once
// What the customer, prescription and appointment operations share in building their
// requests (internal to the back-office library).
#include "backoffice/BackOfficeOperation.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "records/DeviceSettings.h"

#include <functional>
#include <optional>

namespace customer_requests {

// The store id as a number: the setting read as a whole number; a setting of another
// form makes the address invalid, so that nothing is sent.
inline UrlText& storeIdNumber(UrlText& url)
{
    if (const auto id = DeviceSettings::storeId())
        return url.wholeNumber(*id);
    return url.wholeNumber(DeviceSettings::storeIdText());
}

// Shows the operation's overlay and the network indicator only while `sending` runs: the
// operations that take them away as soon as their request is out.
inline void whileSending(const BackOfficeOperation& operation, const std::function<void()>& sending)
{
    QString text = localized(QString::fromLatin1(operation.overlayKey));
    if (operation.overlayEllipsis)
        text += QStringLiteral("...");
    NetworkActivityIndicator::begin();
    ProgressOverlay::current().show(text, true);
    sending();
    NetworkActivityIndicator::end();
    ProgressOverlay::current().hide();
}

// A text that counts as given: set and not empty.
inline bool given(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

}
