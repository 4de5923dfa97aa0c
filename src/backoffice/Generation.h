#pragma once
// Which of a screen's (or a record's) requests is current. Each request begins a new
// generation; its reply or failure applies only while it is still the current one: a later
// request of the same kind, or a screen given another record (reset()), makes every earlier
// one stale, and its late answer changes nothing.
//
//   // A member of the screen, one per kind of request that replaces what it shows.
//   Generation figures_;
//   StateController::shared().loadFigures(id, figures_.latest(this, &Dashboard::figuresLoaded));

#include <QPointer>
#include <QtGlobal>
#include <functional>
#include <utility>

class Generation
{
public:
    // A new request: its ticket is the current one from now on.
    quint64 begin() { return ++current_; }
    bool isCurrent(quint64 ticket) const { return ticket == current_; }
    // Every request begun so far is stale (the screen was given another record).
    void reset() { ++current_; }

    // A completion for a request begun now: it runs `method` on `receiver` only while the
    // receiver lives and this request is still the current one. The generation must be a
    // member of the receiver (it lives as long as the receiver does).
    template <class Receiver, class Method>
    auto latest(Receiver* receiver, Method method)
    {
        const quint64 ticket = begin();
        return [receiver = QPointer<Receiver>(receiver), generation = this, ticket, method](auto&&... args) {
            if (receiver && generation->isCurrent(ticket))
                std::invoke(method, receiver.data(), std::forward<decltype(args)>(args)...);
        };
    }

private:
    quint64 current_ = 0;
};
