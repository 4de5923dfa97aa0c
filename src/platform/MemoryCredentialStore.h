#pragma once
#include "platform/CredentialStore.h"

#include <QHash>

// Keeps secrets in memory for the life of the object; for tests and profiles (see Profile.h). Each operation takes
// effect at the call, and its completion runs later, as with the keychain.
class MemoryCredentialStore : public CredentialStore
{
public:
    void save(const QString& account, const QString& secret, SaveCompletion completion) override;
    void load(const QString& account, LoadCompletion completion) override;
    void remove(const QString& account, RemoveCompletion completion) override;

    // What is kept now, for tests to look at without a round trip.
    const QHash<QString, QString>& secrets() const { return secrets_; }

private:
    QHash<QString, QString> secrets_;
};
