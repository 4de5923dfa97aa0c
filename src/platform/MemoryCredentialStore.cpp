/*
 * Keeps credentials in a hash and posts any completion it is given through postToMainThread(),
 * outside the caller's own call.
 */
#include "platform/MemoryCredentialStore.h"

#include "platform/MainThread.h"

void MemoryCredentialStore::save(const QString& account, const QString& secret, SaveCompletion completion)
{
    secrets_.insert(account, secret);
    if (completion)
        postToMainThread([completion = std::move(completion)] { completion(true); });
}

void MemoryCredentialStore::load(const QString& account, LoadCompletion completion)
{
    // Read at the call, so a later save() or remove() does not change what the completion
    // receives. An unknown account gives an empty optional.
    std::optional<QString> secret;
    if (const auto it = secrets_.constFind(account); it != secrets_.constEnd())
        secret = *it;
    if (completion)
        postToMainThread([completion = std::move(completion), secret = std::move(secret)] { completion(secret); });
}

void MemoryCredentialStore::remove(const QString& account, RemoveCompletion completion)
{
    // An account that was not stored still reports success.
    secrets_.remove(account);
    if (completion)
        postToMainThread([completion = std::move(completion)] { completion(true); });
}
