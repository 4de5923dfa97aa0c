/*
 * Checks credential stores that save, load and remove secrets by account and answer through a
 * callback. The await helper turns such a callback into a value the tests can compare, and rejects
 * an answer given inside the call. Two tests replace the store shared through
 * CredentialStore::current(); a scope guard resets it to null, which also happens when a failing
 * QCOMPARE returns early.
 */
#include "TestRegistry.h"

#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/NullCredentialStore.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Runs one store operation and waits for its completion, which must come later, not
// inside the call.
template<typename Result, typename Operation>
std::optional<Result> await(Operation operation)
{
    // The callback shares ownership of the result, since it may still run after the wait has timed
    // out and this function has returned. A reference to a local would dangle then.
    auto result = std::make_shared<std::optional<Result>>();
    operation([result](Result value) { *result = std::move(value); });
    // A value already present means the callback ran inside the call. The empty result then
    // differs from any answer a test expects.
    if (result->has_value())
        return std::nullopt;
    // Runs the event loop while waiting, so completions posted to this thread can arrive, for at
    // most 8 seconds.
    if (!QTest::qWaitFor([result] { return result->has_value(); }, 8000))
        return std::nullopt;
    return *result;
}
}

class CredentialStoreTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void memoryStoreKeepsEachAccountUntilRemoved()
    {
        MemoryCredentialStore store;
        const auto save = [&store](const QString& account, const QString& secret) {
            return await<bool>([&](auto done) { store.save(account, secret, done); });
        };
        const auto load = [&store](const QString& account) {
            return await<std::optional<QString>>([&](auto done) { store.load(account, done); });
        };

        QCOMPARE(save(QStringLiteral("user"), QStringLiteral("first")), std::optional<bool>(true));
        // A second save for the same account replaces the first: the load below gives "s3cret",
        // not "first".
        QCOMPARE(save(QStringLiteral("user"), QStringLiteral("s3cret")), std::optional<bool>(true));
        QCOMPARE(save(QStringLiteral("printer"), QStringLiteral("p\u00e0ss")), std::optional<bool>(true));
        QCOMPARE(load(QStringLiteral("user")), std::optional<std::optional<QString>>(QStringLiteral("s3cret")));

        QCOMPARE(await<bool>([&](auto done) { store.remove(QStringLiteral("user"), done); }), std::optional<bool>(true));
        // The outer optional says that an answer came, the inner one whether the account has a
        // secret. Here the answer came and holds none.
        QCOMPARE(load(QStringLiteral("user")), std::optional<std::optional<QString>>(std::optional<QString>()));
        QCOMPARE(load(QStringLiteral("printer")), std::optional<std::optional<QString>>(QStringLiteral("p\u00e0ss")));
    }

    void storeWithoutSecretServiceKeepsNothing()
    {
        NullCredentialStore store;
        QCOMPARE(await<bool>([&](auto done) { store.save(QStringLiteral("user"), QStringLiteral("s3cret"), done); }),
                 std::optional<bool>(false));
        QCOMPARE(await<std::optional<QString>>([&](auto done) { store.load(QStringLiteral("user"), done); }),
                 std::optional<std::optional<QString>>(std::optional<QString>()));
        // Removing succeeds though nothing was ever kept, while saving reports false.
        QCOMPARE(await<bool>([&](auto done) { store.remove(QStringLiteral("user"), done); }), std::optional<bool>(true));
    }

    // The keychain answers later than start-up asks: what is asked meanwhile waits for it.
    void operationsBeforeTheDecisionGoToTheStoreDecided()
    {
        const auto restore = qScopeGuard([] { CredentialStore::setCurrent(nullptr); });
        CredentialStore::Decided decide;
        // Keeps the function that delivers the decision, so the test picks the moment at which the
        // store becomes known.
        CredentialStore::installWhenDecided([&decide](CredentialStore::Decided decided) { decide = decided; });
        QStringList answers;
        CredentialStore::current().save(QStringLiteral("user"), QStringLiteral("s3cret"),
                                        [&answers](bool saved) { answers << QStringLiteral("saved %1").arg(saved); });
        CredentialStore::current().load(QStringLiteral("user"), [&answers](std::optional<QString> secret) {
            answers << QStringLiteral("loaded ") + secret.value_or(QStringLiteral("nothing"));
        });
        // Gives the event loop 20 ms in which a premature answer would show.
        QTest::qWait(20);
        QVERIFY(answers.isEmpty());

        auto keychain = std::make_unique<MemoryCredentialStore>();
        // The pointer is taken before the move, which leaves keychain null. It lets the test check
        // that current() is this very object.
        MemoryCredentialStore* decided = keychain.get();
        decide(std::move(keychain));
        QCOMPARE(&CredentialStore::current(), static_cast<CredentialStore*>(decided));
        // The order matters: the load finds the secret only if the waiting save reaches the store
        // first.
        QTRY_COMPARE(answers, (QStringList{"saved 1", "loaded s3cret"}));
    }

    // A session bus that is not there stands for a desktop without a secret service.
    void systemStoreWithoutSecretServiceKeepsNothing()
    {
        QTemporaryDir nowhere;
        // qgetenv gives an empty array for an unset variable too, which is why the guard below
        // unsets it in that case.
        const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + nowhere.filePath(QStringLiteral("no-bus")).toUtf8());
        const auto restore = qScopeGuard([&savedAddress] {
            if (savedAddress.isEmpty())
                qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
            CredentialStore::setCurrent(nullptr);
        });

        // Starts from a store that does keep secrets, so the refused save below shows that the
        // installation replaced it.
        CredentialStore::setCurrent(std::make_unique<MemoryCredentialStore>());
        QCOMPARE(await<bool>([](auto done) { CredentialStore::installSystemStore(done); }), std::optional<bool>(false));
        // Fetched after the installation, as a reference taken earlier would name the replaced
        // store.
        CredentialStore& store = CredentialStore::current();
        QCOMPARE(await<bool>([&](auto done) { store.save(QStringLiteral("user"), QStringLiteral("s3cret"), done); }),
                 std::optional<bool>(false));
        QCOMPARE(await<std::optional<QString>>([&](auto done) { store.load(QStringLiteral("user"), done); }),
                 std::optional<std::optional<QString>>(std::optional<QString>()));
    }
};

BREVAN_TEST(CredentialStoreTests)
#include "CredentialStoreTests.moc"
