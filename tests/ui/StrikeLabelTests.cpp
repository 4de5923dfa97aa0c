// The struck-through label: the line lies over the part of the text asked for, as thick as
// asked, in the text's colour, and follows the text when it changes.
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "ui/StrikeLabel.h"

#include <QTest>

using namespace testing_support;

namespace {
// The columns of `area` holding a pixel of the label's text colour on the line's middle row.
int inkedColumns(const QImage& picture, const QRect& area, const QColor& ink)
{
    int columns = 0;
    const int row = area.center().y();
    for (int x = area.left(); x <= area.right(); ++x) {
        if (QColor(picture.pixel(x, row)) == ink)
            ++columns;
    }
    return columns;
}
}

class StrikeLabelTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void strikes_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("thickness");
        QTest::addColumn<QString>("struck");
        QTest::newRow("the whole text, thick") << 0 << -1 << 2.0 << "12.00 € 9.50 €";
        QTest::newRow("the old price only") << 0 << 7 << 1.0 << "12.00 €";
        QTest::newRow("past the end") << 8 << 40 << 1.0 << "9.50 €";
    }
    void strikes()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(double, thickness);
        QFETCH(QString, struck);
        StrikeLabel label;
        label.setStyleSheet(QStringLiteral("background: white; color: black; font-size: 22px;"));
        label.setText(QStringLiteral("12.00 € 9.50 €"));
        label.setStrikethrough(start, length, thickness);
        label.adjustSize();
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(label.isStruckThrough());
        const QRect line = label.strikeRect();
        QCOMPARE(line.height(), int(thickness));
        QCOMPARE(line.width(), label.fontMetrics().horizontalAdvance(struck));
        const QImage picture = label.grab().toImage();
        // The line's row is ink from end to end; the same row beyond it is not.
        QCOMPARE(inkedColumns(picture, line, Qt::black), line.width());
        const QRect rest(line.right() + 1, line.top(), label.width() - line.right() - 1, line.height());
        if (rest.width() > 4)
            QVERIFY(inkedColumns(picture, rest, Qt::black) < rest.width());

        // The whole text stays struck however long it becomes; cleared, nothing is.
        if (length < 0) {
            label.setText(QStringLiteral("1.234,00 €"));
            QCOMPARE(label.strikeRect().width(), label.fontMetrics().horizontalAdvance(label.text()));
        }
        label.clearStrikethrough();
        QVERIFY(!label.isStruckThrough());
        QVERIFY(label.strikeRect().isEmpty());
    }

    // Outside text stays text, and a thickness that is no number strikes nothing.
    void plainTextAndUnusableThickness()
    {
        StrikeLabel label;
        label.setText(QStringLiteral("<b>12.00</b>"));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        label.setStrikethrough(0, -1, std::numeric_limits<double>::quiet_NaN());
        QVERIFY(!label.isStruckThrough());
        QVERIFY(label.strikeRect().isEmpty());
    }
};

BREVAN_TEST(StrikeLabelTests)
#include "StrikeLabelTests.moc"
