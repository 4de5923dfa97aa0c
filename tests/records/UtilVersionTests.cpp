/*
 * Checks how a dotted version text is split into three numbers, one table row per kind of input.
 */
#include "TestRegistry.h"

#include "records/Util.h"

#include <QTest>

class UtilVersionTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Empty pieces are dropped first, then three must remain; a piece that is not a plain number
    // reads as 0 without affecting the others.
    void versionReadsTheFirstThreeNonEmptyPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("major");
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<qint64>("build");
        QTest::newRow("three pieces") << "2.10.3" << qint64(2) << qint64(10) << qint64(3);
        // With fewer than three pieces none is used: the result is 0, 0, 0, not 2, 10, 0.
        QTest::newRow("two pieces") << "2.10" << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("piece not a number") << "2.x.3" << qint64(2) << qint64(0) << qint64(3);
        QTest::newRow("empty piece skipped") << "1..2.3" << qint64(1) << qint64(2) << qint64(3);
        QTest::newRow("fourth piece ignored") << "1.2.3.4" << qint64(1) << qint64(2) << qint64(3);
        QTest::newRow("empty") << "" << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("blank is not a digit") << " 1.2.3" << qint64(0) << qint64(2) << qint64(3);
        // The first piece overflows qint64 and reads as 0, not as a clipped maximum.
        QTest::newRow("beyond 64 bits") << "99999999999999999999.1.2" << qint64(0) << qint64(1) << qint64(2);
    }
    void versionReadsTheFirstThreeNonEmptyPieces()
    {
        QFETCH(QString, text);
        QFETCH(qint64, major);
        QFETCH(qint64, minor);
        QFETCH(qint64, build);
        const Util::Version version(text);
        QCOMPARE(version.version, text);
        QCOMPARE(version.major, major);
        QCOMPARE(version.minor, minor);
        QCOMPARE(version.build, build);
    }
};

BREVAN_TEST(UtilVersionTests)
#include "UtilVersionTests.moc"
