#pragma once
#include <functional>
#include <memory>
#include <vector>

// Joins several asynchronous pieces of work: each enter() is matched by a leave(); the
// notify() callbacks run on the main thread once the count is back to zero.
class DispatchGroup : public std::enable_shared_from_this<DispatchGroup>
{
public:
    static std::shared_ptr<DispatchGroup> create();

    void enter();
    void leave();
    void notify(std::function<void()> done);
    int pending() const { return count_; }

private:
    DispatchGroup() = default;
    void fireIfIdle();

    int count_ = 0;
    std::vector<std::function<void()>> waiting_;
};
