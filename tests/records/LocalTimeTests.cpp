/*
 * Checks that server date texts, which carry no zone, become the right instants in the local zone
 * and are written back with the same wall clock. Most expectations assume Rome's rules, which
 * initTestCase confirms first; one test switches the process to other zones and puts the old
 * setting back. The cases centre on clock changes: a skipped time moves to the first valid one
 * after it, and a repeated time means its first occurrence. parseServerDate, LocalTime::at and
 * DateTransform::write are compared with one another and with QDateTime.
 */
#include "TestRegistry.h"

#include "records/Contact.h"
#include "records/LocalTime.h"
#include "records/Mapper.h"
#include "records/Transforms.h"

#include <QJsonDocument>
#include <QScopeGuard>

#include <ctime>
#include <QTest>

// Runs twice: with TZ=Europe/Rome, and with TZ unset while the system's own zone is Rome
// (ctest entry records.LocalTimeTests.systemZone), where the C library reads the zone file.
class LocalTimeTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them all if it fails. The two offsets,
    // two hours in July and one in January, show that the process really is on Rome time, on which
    // the numbers below depend.
    void initTestCase()
    {
        qInfo("TZ %s", qEnvironmentVariableIsSet("TZ") ? qPrintable(qEnvironmentVariable("TZ")) : "unset");
        QCOMPARE(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
        QCOMPARE(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).offsetFromUtc(), 3600);
    }

    void aTimeAClockChangeSkipsIsTheFirstValidTimeAfterIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("offset");
        QTest::newRow("a skipped midnight is the day's start")
            << "1970-05-31T00:00:00" << "1970-05-31T01:00:00" << 7200;
        QTest::newRow("another year's skipped midnight") << "1979-05-27T00:30:00" << "1979-05-27T01:00:00" << 7200;
        // On this night the clock goes from 02:00 straight to 03:00. The result is 03:00, the end
        // of the gap, and not 03:30, which adding the gap's length to the given time would
        // produce.
        QTest::newRow("inside the gap") << "2026-03-29T02:30:00" << "2026-03-29T03:00:00" << 7200;
        QTest::newRow("the gap's first second") << "2026-03-29T02:00:00" << "2026-03-29T03:00:00" << 7200;
        QTest::newRow("the last second before it") << "2026-03-29T01:59:59" << "2026-03-29T01:59:59" << 3600;
        QTest::newRow("the first second after it") << "2026-03-29T03:00:00" << "2026-03-29T03:00:00" << 7200;
        // 02:30 comes once at two hours ahead of UTC and again an hour later at one hour ahead;
        // the offset 7200 identifies the first.
        QTest::newRow("a time that occurs twice is the first")
            << "2026-10-25T02:30:00" << "2026-10-25T02:30:00" << 7200;
        QTest::newRow("after the autumn change") << "2026-10-25T03:00:00" << "2026-10-25T03:00:00" << 3600;
    }
    void aTimeAClockChangeSkipsIsTheFirstValidTimeAfterIt()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(int, offset);
        const auto date = parseServerDate(text);
        QVERIFY(date.has_value());
        QCOMPARE(date->offsetFromUtc(), offset);
        QCOMPARE(DateTransform::write(*date).toString(), written);
        QCOMPARE(date->toLocalTime().toString(QLatin1String(serverDatePattern)), written);
        // Another pattern goes through QDateTime's own parser: the same rule applies.
        const auto spaced = parseServerDate(QString(text).replace(u'T', u' '), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(spaced.has_value());
        QCOMPARE(*spaced, *date);
    }

    // Clocks put back at or after midnight: the half hour before the change comes twice. The
    // first is meant, whatever the zone's rules and whatever was asked before.
    void aTimeThatOccursTwiceIsItsFirstWhateverCameBefore_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first"); // the instant meant, in UTC
        QTest::addColumn<QString>("second"); // the other one, asked about first
        // 23:30 is 03:30 UTC at four hours behind and 04:30 UTC at five hours behind, after the
        // clock has gone back.
        QTest::newRow("Santiago 1942, back at midnight")
            << QByteArray("America/Santiago") << "1942-05-31T23:30:00" << "1942-06-01T03:30:00Z" << "1942-06-01T04:30:00Z";
        // The change is only half an hour: the two instants are 30 minutes apart, at offsets of
        // 4:00 and 3:30, so code that assumes whole hours fails here.
        QTest::newRow("Tehran 1978, back half an hour at midnight")
            << QByteArray("Asia/Tehran") << "1978-11-10T23:30:00" << "1978-11-10T19:30:00Z" << "1978-11-10T20:00:00Z";
        // The offsets contain seconds: 4:31:19 before the change and 3:31:19 after it. Rounding
        // either to a minute would miss the expected instant.
        QTest::newRow("Moscow 1918, back an hour after midnight")
            << QByteArray("Europe/Moscow") << "1918-09-16T00:30:00" << "1918-09-15T19:58:41Z" << "1918-09-15T20:58:41Z";
    }
    void aTimeThatOccursTwiceIsItsFirstWhateverCameBefore()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Whether TZ was set at all is kept apart from its value, because this class also runs
        // with TZ unset and must leave it that way.
        const std::optional<QByteArray> zoneBefore =
            qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
        // The guard is in place before TZ changes and also runs when a failing QCOMPARE returns
        // early, so later tests do not inherit the foreign zone. After each change of the
        // variable, tzset makes the C library take it up.
        const auto restoreZone = qScopeGuard([&] {
            if (zoneBefore)
                qputenv("TZ", *zoneBefore);
            else
                qunsetenv("TZ");
            tzset();
        });
        qputenv("TZ", zone);
        tzset();
        // Earlier calls: the second occurrence as a local time, and its wall clock.
        const QDateTime later = QDateTime::fromString(second, Qt::ISODate).toLocalTime();
        QCOMPARE(later.toString(QLatin1String(serverDatePattern)), text);
        // The later instant shows the same wall clock as the first, and its text no longer says
        // which was meant. Reading that text must therefore give the first one.
        QCOMPARE(parseServerDate(later.toString(QLatin1String(serverDatePattern)))->toUTC(),
                 QDateTime::fromString(first, Qt::ISODate));
        // The second round asks again after the first has been answered, so a remembered offset
        // must not alter the result.
        for (int round = 0; round < 2; ++round) {
            const auto read = parseServerDate(text);
            QVERIFY(read.has_value());
            QCOMPARE(read->toUTC(), QDateTime::fromString(first, Qt::ISODate));
            QCOMPARE(DateTransform::write(*read).toString(), text);
            QCOMPARE(LocalTime::at(read->date(), read->time()), *read);
        }
    }

    void savingACustomerBornOnASkippedMidnightKeepsTheBirthDate()
    {
        const auto contact = decodeRecord<Contact>(QByteArray(R"({"BirthDate": "1970-05-31T00:00:00"})"));
        QVERIFY(contact && contact->BirthDate);
        QCOMPARE(contact->BirthDate->toLocalTime().date(), QDate(1970, 5, 31));
        // Creating and updating a customer write unset fields as null.
        const QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(*contact, true)).object();
        QCOMPARE(body.value(QLatin1String("BirthDate")).toString(), QStringLiteral("1970-05-31T01:00:00"));
    }

    // Each local day's offset is remembered; every time of every day of these years must
    // still be the instant the system names.
    void everyTimeOfTheYearIsTheInstantTheSystemNames_data()
    {
        QTest::addColumn<int>("year");
        QTest::newRow("1970") << 1970;
        QTest::newRow("2026") << 2026;
    }
    void everyTimeOfTheYearIsTheInstantTheSystemNames()
    {
        QFETCH(int, year);
        // The times lie on and around the gaps at midnight and at 02:00; the one with 250
        // milliseconds shows that fractions of a second survive.
        const QList<QTime> times{QTime(0, 0), QTime(0, 30), QTime(1, 59, 59), QTime(2, 0), QTime(2, 30),
                                 QTime(3, 0), QTime(12, 0, 0, 250), QTime(23, 59, 59)};
        int skipped = 0;
        for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
            for (const QTime& time : times) {
                const QDateTime system(day, time, Qt::LocalTime);
                const QDateTime ours = LocalTime::at(day, time);
                QVERIFY(ours.isValid());
                if (system.isValid()) {
                    QCOMPARE(ours, system);
                    QCOMPARE(ours.date(), day);
                    QCOMPARE(ours.time(), time);
                    continue;
                }
                // Skipped: after the wall-clock time given, and a second earlier the clock
                // still showed a time before it.
                ++skipped;
                // Dates are compared before times, because a second before a midnight gap falls on
                // the previous day. For 02:30 on 2026-03-29 the result is 03:00, later than asked,
                // and one second earlier is 01:59:59, before it. Both checks together leave only
                // the first instant after the gap.
                QVERIFY(std::pair(ours.date(), ours.time()) > std::pair(day, time));
                const QDateTime before = ours.addSecs(-1).toLocalTime();
                QVERIFY(std::pair(before.date(), before.time()) < std::pair(day, time));
            }
        }
        // Without a skipped time in the year, the checks for gaps above would never have run.
        QVERIFY(skipped > 0);
    }

    void aDateKeepsItsWallClockWhenWritten_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("written");
        const auto read = [](const char* text) { return *parseServerDate(QString::fromLatin1(text)); };
        QTest::newRow("local time") << QDateTime(QDate(2026, 3, 29), QTime(9, 0)) << "2026-03-29T09:00:00";
        // 20 March is in winter time and 30 March in summer time. The hour must stay 10:00
        // although the offset grows by an hour in between.
        QTest::newRow("a date read in winter, moved into summer")
            << read("2026-03-20T10:00:00").addDays(10) << "2026-03-30T10:00:00";
        QTest::newRow("UTC is converted") << QDateTime(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC)
                                          << "2026-07-01T12:00:00";
    }
    void aDateKeepsItsWallClockWhenWritten()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, written);
        QCOMPARE(DateTransform::write(date).toString(), written);
    }
};

BREVAN_TEST(LocalTimeTests)
#include "LocalTimeTests.moc"
