#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Secrets (passwords, keys) kept by account name, away from the settings file.
//
// Every operation is asynchronous, because the desktop keychain answers over D-Bus and may
// wait for the user to unlock it: the completion runs later on the main thread, never inside
// the call. Nothing is cached; callers that need a secret at start-up load it while the
// splash screen is up.
class CredentialStore
{
public:
    using SaveCompletion = std::function<void(bool saved)>;
    using LoadCompletion = std::function<void(std::optional<QString> secret)>;
    using RemoveCompletion = std::function<void(bool removed)>;

    virtual ~CredentialStore() = default;

    virtual void save(const QString& account, const QString& secret, SaveCompletion completion) = 0;
    // No secret (nullopt) when none is kept for that account or the store could not be read.
    virtual void load(const QString& account, LoadCompletion completion) = 0;
    // Removing what is not there counts as removed.
    virtual void remove(const QString& account, RemoveCompletion completion) = 0;

    // The process-wide store. Until installSystemStore() has decided, or a test has set
    // another, it is a NullCredentialStore.
    static CredentialStore& current();
    static void setCurrent(std::unique_ptr<CredentialStore> store);

    // Installs the store that `decide` hands to its argument later, on the event loop. Until
    // then the current store holds every operation back and passes them, in order, to the store
    // decided: a secret read at start-up comes from the real store, never from a placeholder.
    using Decided = std::function<void(std::unique_ptr<CredentialStore> store)>;
    static void installWhenDecided(std::function<void(Decided decided)> decide);

    // Makes the keychain current when the desktop's secret service answers (within 5 seconds),
    // else a store that keeps nothing: a secret is never written anywhere in clear text.
    static void installSystemStore(std::function<void(bool keychainInstalled)> done = {});
};
