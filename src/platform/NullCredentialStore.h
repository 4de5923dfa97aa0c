#pragma once
#include "platform/CredentialStore.h"

// The store used when no secret service answers: it keeps nothing, and says so, so that
// a secret is never left in clear text as a fallback.
class NullCredentialStore : public CredentialStore
{
public:
    void save(const QString& account, const QString& secret, SaveCompletion completion) override;
    void load(const QString& account, LoadCompletion completion) override;
    void remove(const QString& account, RemoveCompletion completion) override;
};
