// The pictures a slide moves: each view drawn once, placed frame by frame, the later layers over
// the earlier, a dimming over what lies beneath it, the area's colour where no picture is; taps
// go through them to the views.
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/SlidePictures.h"

#include <QPointer>
#include <QTest>

using namespace testing_support;

namespace {
QWidget* plainView(QWidget* area, const QColor& colour)
{
    auto* view = new QWidget(area);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, colour);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
    view->setGeometry(area->rect());
    return view;
}

QColor slidePixel(QWidget& area, int x)
{
    return area.grab().toImage().pixelColor(x, area.height() / 2);
}
}

class SlidePicturesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layersShowTheirViewsWhereTheyArePlaced()
    {
        QWidget area;
        QPalette palette = area.palette();
        palette.setColor(QPalette::Window, Qt::green);
        area.setPalette(palette);
        area.resize(300, 100);
        QWidget* red = plainView(&area, Qt::red);
        QWidget* blue = plainView(&area, Qt::blue);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        auto* pictures = new SlidePictures(&area);
        const int under = pictures->addView(red);
        const int over = pictures->addViewLater(blue, QPoint(300, 0));
        // Until the first move the later picture is not taken: the first one shows alone.
        QCOMPARE(slidePixel(area, 290), QColor(Qt::red));
        // The views change after their pictures are taken: the pictures do not.
        pictures->setPosition(over, QPoint(200, 0));
        red->setPalette(QPalette(Qt::yellow));
        QCOMPARE(slidePixel(area, 10), QColor(Qt::red));
        QCOMPARE(slidePixel(area, 250), QColor(Qt::blue));
        // Where neither picture is, the area's own colour.
        pictures->setPosition(under, QPoint(-150, 0));
        QCOMPARE(slidePixel(area, 10), QColor(Qt::red));
        QCOMPARE(slidePixel(area, 175), QColor(Qt::green));
        QCOMPARE(slidePixel(area, 250), QColor(Qt::blue));
        // Taps reach the views beneath the pictures.
        QCOMPARE(area.childAt(250, 50), blue);
    }

    void aDimmingDarkensOnlyWhatLiesBeneathIt()
    {
        QWidget area;
        area.resize(300, 100);
        QWidget* red = plainView(&area, Qt::red);
        QWidget* white = plainView(&area, Qt::white);
        white->resize(100, 100);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        auto* pictures = new SlidePictures(&area);
        pictures->addView(red);
        const int dimming = pictures->addDimming(QColor(0, 0, 0, 128), 0.0);
        const int panel = pictures->addView(white, QPoint(-100, 0));
        QCOMPARE(slidePixel(area, 150), QColor(Qt::red));
        pictures->setOpacity(dimming, 1.0);
        pictures->setPosition(panel, QPoint(0, 0));
        QVERIFY2(isNear(slidePixel(area, 150), QColor(127, 0, 0), 2), qPrintable(slidePixel(area, 150).name()));
        QCOMPARE(slidePixel(area, 50), QColor(Qt::white));
    }
};

BREVAN_TEST(SlidePicturesTests)
#include "SlidePicturesTests.moc"
