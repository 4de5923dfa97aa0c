// The pie charts' companion: percentage texts in the device's locale and the family colours.
#include "TestRegistry.h"

#include "ui/ChartSettings.h"

#include <QTest>

#include <limits>

// Table-driven checks of ChartSettings, plus one case that feeds the random colours from a fixed
// list.
class ChartSettingsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void percentText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        const QString c = QStringLiteral("C");
        QTest::newRow("one decimal") << 12.34 << c << "12.3%";
        QTest::newRow("under one") << 0.46 << c << "0.5%";
        // One decimal gives 1.0, and a zero decimal is dropped.
        QTest::newRow("rounds up to one") << 0.96 << c << "1%";
        QTest::newRow("whole") << 7.0 << c << "7%";
        QTest::newRow("zero") << 0.0 << c << "0%";
        QTest::newRow("rounds to zero") << 0.04 << c << "0%";
        // 0.25 is exact in binary, a true tie, and goes to the even digit 2.
        QTest::newRow("half to even down") << 0.25 << c << "0.2%";
        // The double nearest 0.35 lies slightly below it, so rounding the binary value would give
        // 0.3. The expected 0.4 means the decimal digits are what gets rounded.
        QTest::newRow("half to even up, decimal") << 0.35 << c << "0.4%";
        QTest::newRow("half of a whole") << 12.25 << c << "12.2%";
        QTest::newRow("no grouping") << 12345.67 << c << "12345.7%";
        QTest::newRow("hundred") << 100.0 << c << "100%";
        QTest::newRow("italian separator") << 33.33 << QStringLiteral("it_IT") << "33,3%";
        QTest::newRow("italian under one") << 0.46 << QStringLiteral("it_IT") << "0,5%";
        QTest::newRow("italian no grouping") << 1234.5 << QStringLiteral("it_IT") << "1234,5%";
        // Values that are not finite give an empty text, without a percent sign.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << c << "";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << c << "";
    }
    void percentText()
    {
        QFETCH(double, value);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(ChartSettings::percentText(value, QLocale(locale)), text);
    }

    // The colours repeat every 20 and the remainder keeps its sign: 27 gives 7, -21 gives -1, the
    // fixed green, and -20 gives 0, the first colour.
    void paletteColours_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0") << qint64(0) << QColor::fromRgbF(0.10f, 0.60f, 0.33f);
        QTest::newRow("7") << qint64(7) << QColor::fromRgbF(0.00f, 0.74f, 1.00f);
        QTest::newRow("19") << qint64(19) << QColor::fromRgbF(0.00f, 0.10f, 0.66f);
        QTest::newRow("27 is 7") << qint64(27) << QColor::fromRgbF(0.00f, 0.74f, 1.00f);
        QTest::newRow("-1 others") << qint64(-1) << QColor::fromRgbF(0.0f, 1.0f, 0.0f);
        QTest::newRow("-21 is -1") << qint64(-21) << QColor::fromRgbF(0.0f, 1.0f, 0.0f);
        QTest::newRow("-20 is 0") << qint64(-20) << QColor::fromRgbF(0.10f, 0.60f, 0.33f);
    }
    void paletteColours()
    {
        QFETCH(qint64, index);
        QFETCH(QColor, colour);
        const QColor drawn = ChartSettings::colorForIndex(index);
        // Compared as 8-bit channels, so tiny differences in the stored fractions do not matter.
        QCOMPARE(drawn.rgba(), colour.rgba());
        QCOMPARE(drawn.alpha(), 255);
    }

    void randomColoursFromTheSource()
    {
        // Two colours of three components each: -2 takes 10, 20, 30 and -19 takes 300, -5, 255.
        // The list must end up empty, so exactly three are drawn per colour.
        QList<int> drawn{10, 20, 30, 300, -5, 255};
        ChartSettings::setRandomComponentSource([&drawn] { return drawn.takeFirst(); });
        QCOMPARE(ChartSettings::colorForIndex(-2), QColor(10, 20, 30));
        // Out of range components are held to 0…255.
        QCOMPARE(ChartSettings::colorForIndex(-19), QColor(255, 0, 255));
        QVERIFY(drawn.isEmpty());
        // The source refers to the local list, so it must be removed before this function returns.
        // The last check then draws without it.
        ChartSettings::setRandomComponentSource({});
        QCOMPARE(ChartSettings::colorForIndex(-3).alpha(), 255);
    }
};

BREVAN_TEST(ChartSettingsTests)
#include "ChartSettingsTests.moc"
