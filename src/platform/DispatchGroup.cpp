/*
 * Counts the pieces of work under way and, when the count is zero, hands the callbacks waiting for
 * it to the main thread in one batch; notify() on an idle group posts its callback at once.
 */
#include "platform/DispatchGroup.h"

#include "platform/MainThread.h"

#include <QDebug>

std::shared_ptr<DispatchGroup> DispatchGroup::create()
{
    return std::shared_ptr<DispatchGroup>(new DispatchGroup());
}

void DispatchGroup::enter()
{
    ++count_;
}

void DispatchGroup::leave()
{
    if (count_ == 0) {
        qWarning() << "DispatchGroup: leave() without a matching enter()";
        return;
    }
    --count_;
    fireIfIdle();
}

void DispatchGroup::notify(std::function<void()> done)
{
    waiting_.push_back(std::move(done));
    fireIfIdle();
}

void DispatchGroup::fireIfIdle()
{
    if (count_ != 0 || waiting_.empty())
        return;
    // Taken out of the member, so that a later return to zero does not run them again.
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    // Queued, so the notification never runs inside the leave() that ended the wait.
    postToMainThread([self = shared_from_this(), callbacks = std::move(callbacks)] {
        for (const auto& callback : callbacks)
            callback();
    });
}
