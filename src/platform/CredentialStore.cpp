#include "platform/CredentialStore.h"

#include "platform/KeychainCredentialStore.h"
#include "platform/NullCredentialStore.h"

#include <vector>

namespace {
std::unique_ptr<CredentialStore>& currentStore()
{
    static std::unique_ptr<CredentialStore> store = std::make_unique<NullCredentialStore>();
    return store;
}

// What waits for the store being decided: the operations asked of it so far, in order.
struct Waiting
{
    std::vector<std::function<void(CredentialStore&)>> operations;
    bool current = true; // the waiting store is still the current one
};

// Current while the store is being decided: it holds every operation back until then, so that
// nothing is read from, or lost in, a store that is about to be replaced.
class PendingCredentialStore : public CredentialStore
{
public:
    explicit PendingCredentialStore(std::shared_ptr<Waiting> waiting)
        : waiting_(std::move(waiting))
    {
    }
    ~PendingCredentialStore() override { waiting_->current = false; }

    void save(const QString& account, const QString& secret, SaveCompletion completion) override
    {
        waiting_->operations.push_back([account, secret, completion = std::move(completion)](CredentialStore& store) {
            store.save(account, secret, completion);
        });
    }
    void load(const QString& account, LoadCompletion completion) override
    {
        waiting_->operations.push_back([account, completion = std::move(completion)](CredentialStore& store) {
            store.load(account, completion);
        });
    }
    void remove(const QString& account, RemoveCompletion completion) override
    {
        waiting_->operations.push_back([account, completion = std::move(completion)](CredentialStore& store) {
            store.remove(account, completion);
        });
    }

private:
    std::shared_ptr<Waiting> waiting_;
};
}

CredentialStore& CredentialStore::current()
{
    return *currentStore();
}

void CredentialStore::setCurrent(std::unique_ptr<CredentialStore> store)
{
    currentStore() = store ? std::move(store) : std::make_unique<NullCredentialStore>();
}

void CredentialStore::installWhenDecided(std::function<void(Decided decided)> decide)
{
    auto waiting = std::make_shared<Waiting>();
    setCurrent(std::make_unique<PendingCredentialStore>(waiting));
    decide([waiting](std::unique_ptr<CredentialStore> store) {
        // A store set meanwhile by someone else (a later installation) stays.
        if (waiting->current)
            setCurrent(std::move(store));
        const auto operations = std::exchange(waiting->operations, {});
        for (const auto& operation : operations)
            operation(current());
    });
}

void CredentialStore::installSystemStore(std::function<void(bool keychainInstalled)> done)
{
    installWhenDecided([done = std::move(done)](Decided decided) {
        KeychainCredentialStore::probe(KeychainCredentialStore::defaultService(), [decided, done](bool answered) {
            if (answered)
                decided(std::make_unique<KeychainCredentialStore>());
            else
                decided(std::make_unique<NullCredentialStore>());
            if (done)
                done(answered);
        });
    });
}
