#pragma once
// How the operations send request records (internal to the back-office library): the one
// rule that decides whether a record may go out, and the body template that applies it.
#include "backoffice/JsonBody.h"
#include "backoffice/StateController.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace request_records {

// Why a request record may not be sent, for the console; none when it may. A record is held
// back when
// - none was given;
// - it still names a placeholder where the caller was to put a real record
//   (hasReferenceId());
// - a device setting it was made from did not read, such as a store id that is not a whole
//   number (unreadableSetting).
// The operation then completes with its failure value, as when no answer came.
template <class Request>
std::optional<QString> refusal(const Request* request)
{
    if (!request)
        return QStringLiteral("no request given");
    if constexpr (requires { request->hasReferenceId(); }) {
        if (!request->hasReferenceId())
            return QStringLiteral("the request names no real record");
    }
    if constexpr (requires { request->unreadableSetting; }) {
        if (!request->unreadableSetting.isEmpty())
            return QStringLiteral("the setting %1 has no usable value").arg(request->unreadableSetting);
    }
    return std::nullopt;
}

// Makes the body text of a request record; the record's own type is taken from the request.
template <class Request>
using BodyOf = std::type_identity_t<std::function<std::optional<QString>(Request&)>>;

// Body template for a request record: sends `request` to `url` with its JSON text as the
// body (or the text `bodyOf` makes of it), unless refusal() holds it back.
template <class Request>
void send(StateController& state, const BackOfficeOperation& operation, const UrlText& url,
          const std::shared_ptr<Request>& request, StateController::ReplyHandler handler,
          const BodyOf<Request>& bodyOf = {}, bool showProgress = true)
{
    if (const auto reason = refusal(request.get())) {
        state.failAtOnce(operation, std::move(handler), *reason);
        return;
    }
    const std::optional<QString> body = bodyOf ? bodyOf(*request) : jsonText(*request);
    state.sendBody(operation, url, body, std::move(handler), showProgress);
}

// The same to the operation's own address.
template <class Request>
void send(StateController& state, const BackOfficeOperation& operation, const std::shared_ptr<Request>& request,
          StateController::ReplyHandler handler, const BodyOf<Request>& bodyOf = {})
{
    send(state, operation, StateController::address(operation), request, std::move(handler), bodyOf);
}

}
