#include "platform/CredentialStore.h"

#include "platform/KeychainCredentialStore.h"
#include "platform/NullCredentialStore.h"

namespace {
std::unique_ptr<CredentialStore>& currentStore()
{
    static std::unique_ptr<CredentialStore> store = std::make_unique<NullCredentialStore>();
    return store;
}
}

CredentialStore& CredentialStore::current()
{
    return *currentStore();
}

void CredentialStore::setCurrent(std::unique_ptr<CredentialStore> store)
{
    currentStore() = store ? std::move(store) : std::make_unique<NullCredentialStore>();
}

void CredentialStore::installSystemStore(std::function<void(bool keychainInstalled)> done)
{
    KeychainCredentialStore::probe(KeychainCredentialStore::defaultService(), [done = std::move(done)](bool answered) {
        if (answered)
            setCurrent(std::make_unique<KeychainCredentialStore>());
        else
            setCurrent(std::make_unique<NullCredentialStore>());
        if (done)
            done(answered);
    });
}
