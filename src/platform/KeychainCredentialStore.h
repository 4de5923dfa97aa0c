#pragma once
#include "platform/CredentialStore.h"

#include <chrono>

// Secrets in the desktop keychain (the freedesktop secret service, KWallet, …) through
// QtKeychain, under one service name. QtKeychain's clear-text fallback stays off.
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = defaultService());

    void save(const QString& account, const QString& secret, SaveCompletion completion) override;
    void load(const QString& account, LoadCompletion completion) override;
    void remove(const QString& account, RemoveCompletion completion) override;

    static QString defaultService() { return QStringLiteral("Brevan"); }

    // Whether the keychain answers: a read of an entry that does not exist gets "not found"
    // from a working service and an error (or nothing, within `patience`) otherwise.
    static void probe(const QString& service, std::function<void(bool answered)> done,
                      std::chrono::milliseconds patience = std::chrono::seconds(5));

private:
    QString service_;
};
