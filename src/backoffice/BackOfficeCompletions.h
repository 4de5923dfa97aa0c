#pragma once
// The completion kinds of the back-office operations. Each makes the handler that turns a
// reply into what the operation's completion receives; the request templates of
// StateController run it, then release the overlay and the activity indicator.
//
// The status flag reads the HTTP status alone. The others judge a reply by whether it
// arrived and decoded: a body that is not a JSON object does not decode, and a list reply
// that decoded from an error object has no "value" list, which every list kind treats as a
// failure. A reply of an error status (300 and above) is decoded from its refusal only
// (errorreply::refusal): its result code and messages are read, while nothing in it counts
// as a success, whatever the body says.

#include "backoffice/ErrorReply.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "records/Mapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace completion {

template <class Response>
using ListOf = typename decltype(Response::value)::value_type;

template <class T>
using ListStore = std::function<void(StateController& sender, QList<std::shared_ptr<T>> list)>;

// A cached field of the instance that sent the request, replaced by the received list.
template <class T>
ListStore<T> replacing(QList<std::shared_ptr<T>> StateController::*field)
{
    return [field](StateController& sender, QList<std::shared_ptr<T>> list) { sender.*field = std::move(list); };
}

// The same, the received list appended to what the field holds (paged searches).
template <class T>
ListStore<T> appending(QList<std::shared_ptr<T>> StateController::*field)
{
    return [field](StateController& sender, QList<std::shared_ptr<T>> list) { (sender.*field).append(list); };
}

// Status flag: true for a response below 300, false for 300 and above, none without a
// response. The body is not read.
inline std::optional<bool> statusFlag(const HttpResponse& reply)
{
    if (!reply.arrived())
        return std::nullopt;
    return *reply.status < 300;
}

inline StateController::ReplyHandler completeWithStatus(std::function<void(std::optional<bool>)> done)
{
    return [done = std::move(done)](StateController&, const HttpResponse& reply) { done(statusFlag(reply)); };
}

// The reply decoded (an error reply from its refusal), or null when none arrived or it does
// not decode.
template <RecordType Response>
std::shared_ptr<Response> decoded(const HttpResponse& reply)
{
    if (!reply.arrived())
        return nullptr;
    if (!errorreply::isError(reply))
        return decodeRecord<Response>(reply.body);
    const std::optional<QJsonObject> refusal = errorreply::refusal(reply);
    return refusal ? decodeRecord<Response>(*refusal) : nullptr;
}

// Record result: the decoded record, else `starting` (null, or an empty reply record the
// operation made before sending). An error reply decodes from its refusal, which always
// carries a result code of failure and its reasons (errorreply::refusal): never a record
// that reads as a success.
template <RecordType Response>
StateController::ReplyHandler recordResult(std::function<void(std::shared_ptr<Response>)> done,
                                           std::shared_ptr<Response> starting = nullptr)
{
    return [done = std::move(done), starting = std::move(starting)](StateController&, const HttpResponse& reply) {
        auto record = decoded<Response>(reply);
        done(record ? std::move(record) : starting);
    };
}

// Look-up result: the decoded record when the peer answered, else null: no answer, a server's
// failure (status 500 and above, a gateway's page included, whatever its body says) or a body
// that does not decode. An error reply below 500 decodes from its refusal (a code the service
// does not know may come as one): an answer, not a failed look-up.
template <RecordType Response>
StateController::ReplyHandler lookupResult(std::function<void(std::shared_ptr<Response>)> done)
{
    return [done = std::move(done)](StateController&, const HttpResponse& reply) {
        done(reply.arrived() && *reply.status < 500 ? decoded<Response>(reply) : nullptr);
    };
}

// Write result: the reply read as every write is (writeoutcome::read): done, refused with its
// reasons, lost, or never sent. The writes that go through WriteRoad complete with it.
inline StateController::ReplyHandler writeResult(WriteSuccess success, std::function<void(WriteOutcome)> done)
{
    return [success = std::move(success), done = std::move(done)](StateController&, const HttpResponse& reply) {
        done(writeoutcome::read(reply, success));
    };
}

// Entity found: whether the store keeps the record an entity read by its key asked for.
// True for a 2xx whose object carries that key under `idKey` (identifiers compare without
// case or braces), false for a 404 (the store has none), none for anything else: no answer,
// another status, or a body that names another record or none.
inline StateController::ReplyHandler entityFound(QString idKey, QString id, std::function<void(std::optional<bool>)> done)
{
    return [idKey = std::move(idKey), id = std::move(id), done = std::move(done)](StateController&, const HttpResponse& reply) {
        if (!reply.arrived()) {
            done(std::nullopt);
            return;
        }
        if (*reply.status == 404) {
            done(false);
            return;
        }
        if (*reply.status < 200 || *reply.status >= 300) {
            done(std::nullopt);
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(reply.body);
        const QUuid asked = QUuid::fromString(id);
        const QUuid named = QUuid::fromString(document.object().value(idKey).toString());
        if (!document.isObject() || asked.isNull() || named != asked) {
            done(std::nullopt);
            return;
        }
        done(true);
    };
}

// List result: the reply's "value" list, or none.
template <RecordType Response>
StateController::ReplyHandler listResult(std::function<void(std::optional<ListOf<Response>>)> done)
{
    return [done = std::move(done)](StateController&, const HttpResponse& reply) {
        const auto record = decoded<Response>(reply);
        done(record ? record->value : std::nullopt);
    };
}

// Stored-list flag: a received "value" list (an empty one too) goes to the cached field and
// the completion gets true; otherwise the field stays and the completion gets false.
template <RecordType Response>
StateController::ReplyHandler storedListFlag(ListStore<typename ListOf<Response>::value_type::element_type> store,
                                             std::function<void(bool)> done)
{
    return [store = std::move(store), done = std::move(done)](StateController& sender, const HttpResponse& reply) {
        const auto record = decoded<Response>(reply);
        if (!record || !record->value) {
            done(false);
            return;
        }
        store(sender, *record->value);
        done(true);
    };
}

// Stored-count flag: none when no list came; otherwise the list is stored and the
// completion gets whether it holds at least one entry.
template <RecordType Response>
StateController::ReplyHandler storedCountFlag(ListStore<typename ListOf<Response>::value_type::element_type> store,
                                              std::function<void(std::optional<bool>)> done)
{
    return [store = std::move(store), done = std::move(done)](StateController& sender, const HttpResponse& reply) {
        const auto record = decoded<Response>(reply);
        if (!record || !record->value) {
            done(std::nullopt);
            return;
        }
        const bool any = !record->value->isEmpty();
        store(sender, *record->value);
        done(any);
    };
}

}
