/*
 * Answers each request with a fixed result, posted to the main thread so that a completion does
 * not run inside the call that asked; an empty completion is skipped.
 */
#include "platform/NullCredentialStore.h"

#include "platform/MainThread.h"

void NullCredentialStore::save(const QString&, const QString&, SaveCompletion completion)
{
    if (completion)
        postToMainThread([completion = std::move(completion)] { completion(false); });
}

void NullCredentialStore::load(const QString&, LoadCompletion completion)
{
    if (completion)
        postToMainThread([completion = std::move(completion)] { completion(std::nullopt); });
}

void NullCredentialStore::remove(const QString&, RemoveCompletion completion)
{
    // Success, since nothing is kept that could remain.
    if (completion)
        postToMainThread([completion = std::move(completion)] { completion(true); });
}
