// The one rule for what the till keeps on the device: folders it makes are 0700 and files
// 0600 whatever the umask, an open folder of ours is narrowed, and a file is replaced whole.
#include "TestRegistry.h"

#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// The mode bits of what is at `path`, as "0640"; "none" when nothing is there.
QString modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("none");
    return QStringLiteral("0%1").arg(info.st_mode & 07777, 3, 8, QLatin1Char('0'));
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
}

class PrivateFilesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void madeFoldersAndFilesAreTheOwnersAlone_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("usual umask 022") << 022;
        QTest::newRow("umask 000 takes nothing away") << 0;
        QTest::newRow("umask 077") << 077;
        QTest::newRow("umask 277 would leave the owner unable to write") << 0277;
    }
    void madeFoldersAndFilesAreTheOwnersAlone()
    {
        QFETCH(int, mask);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // An existing parent keeps its mode: it is not ours.
        QVERIFY(QFile::setPermissions(scratch.path(), QFileDevice::Permissions(0x7755)));
        const mode_t saved = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([saved] { ::umask(saved); });

        const QString file = scratch.filePath(QStringLiteral("data/Brevan/pending-sales/entry.json"));
        QString error;
        QVERIFY2(privatefiles::save(file, "{\"kind\":\"cart\"}", &error), qPrintable(error));
        QVERIFY2(privatefiles::save(file, "{\"kind\":\"cart\",\"step\":2}", &error), qPrintable(error));
        ::umask(saved);

        const QStringList paths{scratch.path(), scratch.filePath(QStringLiteral("data")),
                                scratch.filePath(QStringLiteral("data/Brevan")),
                                scratch.filePath(QStringLiteral("data/Brevan/pending-sales")), file};
        const QStringList modes{modeOf(paths[0]), modeOf(paths[1]), modeOf(paths[2]), modeOf(paths[3]), modeOf(paths[4])};
        QCOMPARE(modes, (QStringList{"0755", "0700", "0700", "0700", "0600"}));
        QCOMPARE(contentOf(file), QByteArray("{\"kind\":\"cart\",\"step\":2}"));
        // Nothing of the writing is left beside it.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"entry.json"});
    }

    // What an earlier version left readable by all is narrowed when it is next used or written.
    void whatWasLeftOpenIsNarrowed()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("pending-sales"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        const QString written = QDir(folder).filePath(QStringLiteral("old.json"));
        const QString kept = QDir(folder).filePath(QStringLiteral("settings.ini"));
        for (const QString& path : {written, kept}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("readable by all");
            file.close();
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
        }

        QVERIFY(privatefiles::makeFolder(folder));
        QVERIFY(privatefiles::save(written, "rewritten"));
        QVERIFY(privatefiles::narrow(kept));
        QCOMPARE((QStringList{modeOf(folder), modeOf(written), modeOf(kept)}), (QStringList{"0700", "0600", "0600"}));
        QCOMPARE(contentOf(kept), QByteArray("readable by all"));
        // No file is nothing to narrow.
        QVERIFY(privatefiles::narrow(QDir(folder).filePath(QStringLiteral("absent.ini"))));
    }

    // The settings file holds the settings password: one left readable is narrowed as the
    // settings are opened, and a write at umask 000 (each write makes a new file) stays 0600.
    void theSettingsFileIsTheOwnersAlone()
    {
        QTemporaryDir scratch;
        const QString file = scratch.filePath(QStringLiteral("config/Brevan/Brevan.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(QFile::setPermissions(QFileInfo(file).path(), QFileDevice::Permissions(0x7755)));
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[General]\nST_SETTINGSPASSWORD=store-own\n");
        }
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6644)));

        UserDefaults::useFile(file);
        QCOMPARE((QStringList{modeOf(QFileInfo(file).path()), modeOf(file)}), (QStringList{"0700", "0600"}));
        QCOMPARE(UserDefaults::standard().string(QStringLiteral("ST_SETTINGSPASSWORD")), QStringLiteral("store-own"));

        const mode_t saved = ::umask(0);
        const auto restore = qScopeGuard([saved] { ::umask(saved); });
        UserDefaults::standard().setString(QStringLiteral("ST_DATASERVICE"), QStringLiteral("127.0.0.1:1"));
        UserDefaults::standard().sync();
        QVERIFY(QFile::remove(file));
        UserDefaults::standard().setString(QStringLiteral("ST_STOREID"), QStringLiteral("1"));
        UserDefaults::standard().sync();
        ::umask(saved);
        QCOMPARE(modeOf(file), QStringLiteral("0600"));
        QVERIFY(contentOf(file).contains("ST_STOREID=1"));
    }

    // A failed save says why and leaves what was there, with no scratch file beside it.
    void aFailedSaveKeepsWhatWasThere()
    {
        QTemporaryDir scratch;
        const QString blocker = scratch.filePath(QStringLiteral("data"));
        QVERIFY(privatefiles::save(blocker, "a file where a folder is wanted"));
        QString error;
        QVERIFY(!privatefiles::save(QDir(blocker).filePath(QStringLiteral("entry.json")), "x", &error));
        QVERIFY2(error.contains(blocker), qPrintable(error));
        QVERIFY(!privatefiles::makeFolder(QDir(blocker).filePath(QStringLiteral("below"))));
        QCOMPARE(contentOf(blocker), QByteArray("a file where a folder is wanted"));

        // A folder in the file's place is not replaced.
        const QString folderInTheWay = scratch.filePath(QStringLiteral("busy"));
        QVERIFY(QDir().mkpath(QDir(folderInTheWay).filePath(QStringLiteral("inside"))));
        error.clear();
        QVERIFY(!privatefiles::save(folderInTheWay, "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(QDir(folderInTheWay).filePath(QStringLiteral("inside"))).isDir());
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"busy", "data"}));
    }
};

BREVAN_TEST(PrivateFilesTests)
#include "PrivateFilesTests.moc"
