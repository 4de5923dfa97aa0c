/*
 * Checks the platform's small services, each on its own: the settings store and its file, the text
 * tables, the bundle values, the analytics line and the dispatch group. The settings file, the
 * language, an environment variable and Qt's message handler hold for the whole process, so the
 * slots that switch them switch them back. A slot ending in _data fills rows, and the slot of the
 * same name runs once for each. A failed check returns from its slot at once, which is why a scope
 * guard gives the settings file back.
 */
#include "TestRegistry.h"

#include "platform/Analytics.h"
#include "platform/BundleInfo.h"
#include "platform/DispatchGroup.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class PlatformServicesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Values are converted on reading: the string "12" also reads as the integer 12. A removed
    // string has no value at all, while a missing flag reads as false, so contains() is needed to
    // tell a missing flag from one set to false.
    void settingsKeepEachKindAndForgetOnRemove()
    {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setString(QStringLiteral("ST_STOREID"), QStringLiteral("12"));
        defaults.setFlag(QStringLiteral("ST_FLAG"), true);
        defaults.setNumber(QStringLiteral("ST_NUMBER"), 2.5);
        QCOMPARE(defaults.string(QStringLiteral("ST_STOREID")), QStringLiteral("12"));
        QCOMPARE(defaults.integer(QStringLiteral("ST_STOREID")), qint64(12));
        QVERIFY(defaults.flag(QStringLiteral("ST_FLAG")));
        QCOMPARE(defaults.number(QStringLiteral("ST_NUMBER")), 2.5);

        defaults.remove(QStringLiteral("ST_STOREID"));
        QVERIFY(!defaults.string(QStringLiteral("ST_STOREID")).has_value());
        defaults.removeAll();
        QVERIFY(!defaults.contains(QStringLiteral("ST_FLAG")));
        QVERIFY(!defaults.flag(QStringLiteral("ST_FLAG")));
    }

    // A file that cannot be written is told at each sync, not only at the first; once it can be
    // written again, what was set meanwhile reaches it.
    void aSyncTellsWhetherTheFileWasWritten()
    {
        UserDefaults& defaults = UserDefaults::standard();
        const QString kept = defaults.fileName();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(folder));
        UserDefaults::useFile(folder + QStringLiteral("/settings.ini"));
        // Locals are destroyed in reverse order, so this runs before the temporary folder is
        // deleted, and the settings have left that folder by then.
        const auto restore = qScopeGuard([kept] { UserDefaults::useFile(kept); });
        defaults.setString(QStringLiteral("ST_CASHREGISTER"), QStringLiteral("1"));
        QVERIFY(defaults.sync());

        // The folder gone, a file in its place: nothing can be written there.
        QVERIFY(QDir(folder).removeRecursively());
        // A plain file where the folder was stops the write for every user, root included, which
        // taking away permissions would not.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        defaults.setString(QStringLiteral("ST_CASHREGISTER"), QStringLiteral("2"));
        QVERIFY(!defaults.sync());
        QVERIFY(!defaults.sync());
        QCOMPARE(defaults.string(QStringLiteral("ST_CASHREGISTER")), QStringLiteral("2"));

        QVERIFY(blocker.remove());
        QVERIFY(QDir().mkpath(folder));
        // Nothing is set between the failed syncs and this one, so the "2" must have been kept for
        // a later try.
        QVERIFY(defaults.sync());
        QSettings written(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("ST_CASHREGISTER")).toString(), QStringLiteral("2"));
    }

    void missingTextKeyShowsTheKey_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("english") << "en" << "Cancel" << "Cancel";
        QTest::newRow("italian") << "it" << "Cancel" << "Annulla";
        QTest::newRow("an area's own table") << "it" << "Change price or discount" << "Modifica prezzo o sconto";
        QTest::newRow("missing key") << "it" << "NoSuchKey" << "NoSuchKey";
    }
    void missingTextKeyShowsTheKey()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, text);
        Localization::setLanguage(language);
        QCOMPARE(localized(key), text);
        Localization::setLanguage(QStringLiteral("en"));
    }

    // Every area's table is loaded into one: a key that two of them give different texts would
    // show whichever table loads last, in every area.
    void aKeyHasOneTextAcrossTheTables_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    // The main table comes first, then the areas' tables by name, and each key is remembered with
    // the first table and text it was met in. A later table may repeat the key with the same text;
    // a different text is noted against the first. Conflicts are gathered before the check, so one
    // run names them all.
    void aKeyHasOneTextAcrossTheTables()
    {
        QFETCH(QString, language);
        QStringList tables{QStringLiteral(":/i18n/%1.json").arg(language)};
        const QDir areas(QStringLiteral(":/i18n/%1").arg(language));
        for (const QString& name : areas.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            tables << areas.filePath(name);
        // A folder that is not found gives no names and no error. The main table alone holds no
        // conflict, so without this check the test would pass having compared nothing.
        QVERIFY(tables.size() > 1);
        QHash<QString, std::pair<QString, QString>> first; // key → table, text
        QStringList conflicts;
        for (const QString& table : std::as_const(tables)) {
            QFile file(table);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(table));
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            // fromJson() gives a null document on a syntax error, so isObject() catches that as
            // well as a table whose top level is an array.
            QVERIFY2(document.isObject(), qPrintable(table + QStringLiteral(": ") + error.errorString()));
            const QJsonObject texts = document.object();
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                const auto seen = first.constFind(it.key());
                if (seen == first.cend())
                    first.insert(it.key(), {table, it.value().toString()});
                else if (seen->second != it.value().toString())
                    conflicts << QStringLiteral("%1 in %2 and %3").arg(it.key(), seen->first, table);
            }
        }
        QCOMPARE(conflicts.join(QStringLiteral("; ")), QString());
    }

    void bundleValueIsOverriddenByEnvironment()
    {
        QCOMPARE(BundleInfo::value(QStringLiteral("CFBundleDisplayName")), QStringLiteral("Brevan"));
        // The variable's name is the key with BREVAN_ in front.
        qputenv("BREVAN_API_KEY_SUMUP", "from-environment");
        QCOMPARE(BundleInfo::value(QStringLiteral("API_KEY_SUMUP")), QStringLiteral("from-environment"));
        qunsetenv("BREVAN_API_KEY_SUMUP");
        QVERIFY(!BundleInfo::value(QStringLiteral("NO_SUCH_KEY")).has_value());
    }

    // Without a service the event is a console line, lists and maps written whole.
    void analyticsConsoleLineWritesListsWhole()
    {
        // Static because qInstallMessageHandler() takes a plain function pointer, so the lambda
        // cannot capture a local. A static also outlives the call, hence the clear().
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            lines << text;
        });
        Analytics::logEvent(QStringLiteral("add_to_cart"),
                            {{QStringLiteral("currency"), QStringLiteral("EUR")},
                             {QStringLiteral("value"), 9.5},
                             {QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("item_name"), QStringLiteral("Vela")},
                                                                                {QStringLiteral("price"), 9.5}}}}});
        qInstallMessageHandler(previous);
        // The parameters stand in key order, so items comes before value although it was given
        // last.
        QCOMPARE(lines, QStringList{"analytics: add_to_cart currency=EUR, items=[{item_name=Vela, price=9.5}], value=9.5"});
    }

    void dispatchGroupNotifiesOnceAllHaveLeft()
    {
        auto group = DispatchGroup::create();
        int notified = 0;
        group->enter();
        group->enter();
        group->notify([&] { ++notified; });
        group->leave();
        // Gives a notification queued too early its chance to run, so the 0 below means that one
        // enter() is still open, not merely that no event was handled.
        QCoreApplication::processEvents();
        QCOMPARE(notified, 0);
        group->leave();
        QCOMPARE(notified, 0); // queued, never inside leave()
        QTRY_COMPARE(notified, 1);
    }
};

BREVAN_TEST(PlatformServicesTests)
#include "PlatformServicesTests.moc"
