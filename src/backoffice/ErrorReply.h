#pragma once
// What an error reply (HTTP status 300 and above) is read for: its refusal, never a success.

#include <QJsonObject>
#include <optional>

struct HttpResponse;

namespace errorreply {

// Whether the reply arrived with an error status.
bool isError(const HttpResponse& reply);

// The body of an error reply as its record is to read it: only what says why the request was
// refused — the result code, the members whose name holds "Message" or "Error", and the
// reasons a login is refused — with a result code that claims success (0; "OK" in the
// geocoding service's "status") replaced by the HTTP status. The reasons the body gives under
// any name (writeoutcome::messagesOf) are also under "ErrorMessage" and "ResultMessage" when
// those are not texts already. Whatever else the body carries (data, lists, flags of success,
// ids) is left out, so that no error reply reads as a success. None when the body is not a
// JSON object.
std::optional<QJsonObject> refusal(const HttpResponse& reply);

}
