/*
 * Checks how Profile finds its folder in the command line or the environment, and what changes
 * once a folder is in use. Profile::requested() only answers which folder was asked for, while
 * Profile::use() redirects the whole process: settings, Qt's standard locations and the credential
 * store. The tests therefore alter process-wide state such as environment variables, and scope
 * guards put the variables they set back even when a check ends the test early.
 */
#include "TestRegistry.h"

#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/Profile.h"
#include "platform/UserDefaults.h"

#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Every file under `dir`, relative to it.
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    // Hidden is needed because settings and caches usually land in dot folders such as .config;
    // without it a stray file there would go unseen and the check for an empty home would pass
    // wrongly.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    return files;
}
}

class ProfileTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void folderComesFromArgumentsOrEnvironment_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        // No value means no profile was asked for; an empty string means the option was given
        // without a folder. The two must stay distinct.
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("none") << QStringList{} << QString() << std::optional<QString>();
        QTest::newRow("separate") << QStringList{"--profile", "/p/a b"} << QString() << std::optional<QString>("/p/a b");
        QTest::newRow("joined") << QStringList{"-x", "--profile=/p/x"} << QString() << std::optional<QString>("/p/x");
        QTest::newRow("environment") << QStringList{} << QStringLiteral("/p/env") << std::optional<QString>("/p/env");
        QTest::newRow("argument before environment") << QStringList{"--profile", "/p/arg"} << QStringLiteral("/p/env")
                                                     << std::optional<QString>("/p/arg");
        QTest::newRow("option without folder") << QStringList{"--profile"} << QString() << std::optional<QString>("");
        // "--profiles" begins with "--profile" but is another option, so a match on the prefix
        // alone would fail this row.
        QTest::newRow("other options only") << QStringList{"--profiles", "/p"} << QString() << std::optional<QString>();
    }
    void folderComesFromArgumentsOrEnvironment()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(std::optional<QString>, expected);
        const QByteArray saved = qgetenv("BREVAN_PROFILE");
        const auto restore = qScopeGuard([&] { qputenv("BREVAN_PROFILE", saved); });
        // A null QString turns into an empty value, so rows without an environment run with the
        // variable set but empty, which must count as no profile.
        qputenv("BREVAN_PROFILE", environment.toLocal8Bit());

        // The program name takes the first place, as in main(); the "separate" row thus gives a
        // count of 3.
        QList<QByteArray> bytes{"brevan"};
        for (const QString& argument : arguments)
            bytes.append(argument.toLocal8Bit());
        // The pointers borrow the buffers held by `bytes`, which must stay alive and unchanged
        // until requested() returns.
        std::vector<const char*> argv;
        for (const QByteArray& argument : bytes)
            argv.push_back(argument.constData());
        QCOMPARE(Profile::requested(int(argv.size()), argv.data()), expected);
    }

    // With a profile, what Brevan keeps goes into its folder alone: nothing lands in the
    // user's home, and secrets stay in memory instead of the keychain.
    void keepsEverythingInsideItsFolder()
    {
        QTemporaryDir home;
        QTemporaryDir scratch;
        QVERIFY(home.isValid() && scratch.isValid());
        const QStringList variables{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
        QHash<QString, QByteArray> saved;
        for (const QString& name : variables)
            saved.insert(name, qgetenv(name.toLatin1()));
        const auto restore = qScopeGuard([&] {
            for (const QString& name : variables) {
                // qgetenv() gives a null array for an unset variable and an empty one for a
                // variable set to nothing; the difference decides whether the variable is removed
                // or written back.
                if (saved.value(name).isNull())
                    qunsetenv(name.toLatin1());
                else
                    qputenv(name.toLatin1(), saved.value(name));
            }
        });
        // The folders a user's run would get, not the test runner's private ones.
        const bool testMode = QStandardPaths::isTestModeEnabled();
        QStandardPaths::setTestModeEnabled(false);
        const auto restoreTestMode = qScopeGuard([testMode] { QStandardPaths::setTestModeEnabled(testMode); });
        // With HOME in an empty folder and the XDG variables gone, any location the profile fails
        // to redirect falls back to this home, where the check below finds it.
        qputenv("HOME", QFile::encodeName(home.path()));
        for (const QString& name : variables.mid(1))
            qunsetenv(name.toLatin1());

        const QString profile = scratch.filePath(QStringLiteral("profile/one"));
        QVERIFY(Profile::use(profile));

        UserDefaults::standard().setString(QStringLiteral("ST_DATASERVICE"), QStringLiteral("127.0.0.1:1"));
        // Settings must be on disk before the profile folder is searched for Brevan.ini.
        UserDefaults::standard().sync();
        for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation,
                                    QStandardPaths::CacheLocation, QStandardPaths::GenericCacheLocation,
                                    QStandardPaths::AppLocalDataLocation, QStandardPaths::GenericConfigLocation}) {
            const QString dir = QStandardPaths::writableLocation(location);
            // The slash keeps a sibling such as "profile/one2" from passing as a folder inside the
            // profile.
            QVERIFY2(dir.startsWith(profile + QLatin1Char('/')), qPrintable(dir));
            QVERIFY(QDir().mkpath(dir));
            // A real file in each location shows where writes end up, not just which path is
            // reported.
            QFile file(QDir(dir).filePath(QStringLiteral("kept")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(filesUnder(home.path()), QStringList());
        QVERIFY(filesUnder(profile).contains(QStringLiteral("config/Brevan/Brevan.ini")));

        auto* memory = dynamic_cast<MemoryCredentialStore*>(&CredentialStore::current());
        // The cast gives null for any other kind of store, and the test stops here before using
        // it.
        QVERIFY(memory);
        // The result callback is ignored and the secret is read back on the next line, so the
        // memory store has to save before save() returns.
        CredentialStore::current().save(QStringLiteral("account"), QStringLiteral("secret"), [](bool) {});
        QCOMPARE(memory->secrets().value(QStringLiteral("account")), QStringLiteral("secret"));
    }

    void refusesAFolderItCannotMake()
    {
        QTemporaryDir scratch;
        // A plain file stands where a parent folder would be needed, so "file/profile" cannot be
        // made whatever rights the test runs with.
        QFile blocker(scratch.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        QVERIFY(!Profile::use(scratch.filePath(QStringLiteral("file/profile"))));
        // An empty folder is what requested() answers for "--profile" with nothing after it, so
        // use() has to turn it down.
        QVERIFY(!Profile::use(QString()));
        // A refused folder must leave the environment as it was, not half redirected.
        QCOMPARE(qgetenv("XDG_CONFIG_HOME"), before);
    }
};

BREVAN_TEST(ProfileTests)
#include "ProfileTests.moc"
