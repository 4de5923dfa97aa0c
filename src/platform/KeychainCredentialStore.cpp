#include "platform/KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcKeychain, "brevan.keychain")

namespace {
// Account names are not secret; the secrets never reach the console.
void logFailure(const char* action, const QString& account, const QKeychain::Job* job)
{
    qCWarning(lcKeychain).noquote() << QStringLiteral("Keychain: could not %1 the secret of \"%2\": %3")
                                           .arg(QLatin1String(action), account, job->errorString());
}

template<typename Job>
Job* makeJob(const QString& service, const QString& account)
{
    auto* job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}
}

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : service_(std::move(service))
{
}

void KeychainCredentialStore::save(const QString& account, const QString& secret, SaveCompletion completion)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(service_, account);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, [account, completion = std::move(completion)](QKeychain::Job* done) {
        const bool saved = done->error() == QKeychain::NoError;
        if (!saved)
            logFailure("save", account, done);
        if (completion)
            completion(saved);
    });
    job->start();
}

void KeychainCredentialStore::load(const QString& account, LoadCompletion completion)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(service_, account);
    QObject::connect(job, &QKeychain::Job::finished, [account, completion = std::move(completion)](QKeychain::Job* done) {
        std::optional<QString> secret;
        if (done->error() == QKeychain::NoError)
            secret = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
        else if (done->error() != QKeychain::EntryNotFound)
            logFailure("read", account, done);
        if (completion)
            completion(std::move(secret));
    });
    job->start();
}

void KeychainCredentialStore::remove(const QString& account, RemoveCompletion completion)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(service_, account);
    QObject::connect(job, &QKeychain::Job::finished, [account, completion = std::move(completion)](QKeychain::Job* done) {
        const bool removed = done->error() == QKeychain::NoError || done->error() == QKeychain::EntryNotFound;
        if (!removed)
            logFailure("remove", account, done);
        if (completion)
            completion(removed);
    });
    job->start();
}

void KeychainCredentialStore::probe(const QString& service, std::function<void(bool answered)> done,
                                    std::chrono::milliseconds patience)
{
    // Whichever comes first, the answer or the end of our patience, decides.
    auto decide = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto settle = [decide](bool answered) {
        if (!*decide)
            return;
        const auto callback = std::exchange(*decide, nullptr);
        callback(answered);
    };

    auto* job = makeJob<QKeychain::ReadPasswordJob>(service, QStringLiteral("brevan.keychain-probe"));
    QObject::connect(job, &QKeychain::Job::finished, [decide, settle](QKeychain::Job* finished) {
        if (!*decide)
            return;
        const QKeychain::Error error = finished->error();
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
            qCInfo(lcKeychain).noquote() << QStringLiteral("Keychain: no secret service (%1); secrets will not be kept")
                                                .arg(finished->errorString());
        }
        settle(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
    });
    QTimer::singleShot(patience, QCoreApplication::instance(), [decide, settle] {
        if (!*decide)
            return;
        qCInfo(lcKeychain) << "Keychain: the secret service did not answer; secrets will not be kept";
        settle(false);
    });
    job->start();
}
