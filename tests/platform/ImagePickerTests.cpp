// The image picker's camera: the preview presented full screen, "Take Photo" handing over the
// camera's latest picture, Cancel handing over none, and no camera offered where there is none.
#include "FakeCamera.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/BarButtonItem.h"
#include "platform/ImagePicker.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Window.h"

#include <QTest>

using namespace testing_support;

class ImagePickerTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this once, before the first test function, so what it installs stays in place for
    // both tests.
    void initTestCase() { installUiTestSeams(); }
    // Runs after each test function and each data row, also after a failed check, so a capture
    // factory set by one test can't decide which camera the next one finds.
    void cleanup() { CaptureDevice::setFactory({}); }

    void theCameraHandsOverWhatItShows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("picture");
        QTest::newRow("Take Photo: the latest picture") << "Take Photo" << true;
        QTest::newRow("Cancel: none") << "Cancel" << false;
    }
    void theCameraHandsOverWhatItShows()
    {
        QFETCH(QString, button);
        QFETCH(bool, picture);
        FakeCamera::install();
        QVERIFY(ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::Camera));
        auto* screen = new ViewController;
        auto window = showInWindow(new NavigationController(screen));
        int calls = 0;
        std::optional<QImage> received;
        // The callback writes into locals of this function, so it has to come before the function
        // returns. Calls are counted and not just flagged: a second call by the time of the check
        // fails the test.
        ImagePicker::present(screen, ImagePicker::SourceType::Camera, false, [&](std::optional<QImage> image) {
            ++calls;
            received = image;
        });
        flushEvents();
        auto* navigation = qobject_cast<NavigationController*>(screen->presentedViewController());
        QVERIFY(navigation);
        ViewController* camera = navigation->topViewController();
        QCOMPARE(camera->objectName(), QStringLiteral("cameraPhotoScreen"));
        QVERIFY(FakeCamera::made() && FakeCamera::made()->active);
        // The frame is fed in both rows. In the Cancel row this gives the missing picture its
        // meaning: the camera had one to hand over and Cancel withheld it.
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(Qt::blue);
        FakeCamera::made()->feed(frame);
        // Cancel stands on the left of the bar and Take Photo on the right; the title check below
        // fails if the two change places.
        BarButtonItem* item = button == "Cancel" ? camera->navigationItem()->leftBarButtonItem()
                                                 : camera->navigationItem()->rightBarButtonItem();
        QCOMPARE(item->title(), button);
        item->trigger();
        // The answer may come after trigger() has returned, so the event loop runs until it does.
        // By then the camera screen must be gone too, as the next line doesn't wait for it.
        QTRY_COMPARE(calls, 1);
        QVERIFY(!screen->presentedViewController());
        QCOMPARE(received.has_value(), picture);
        if (picture)
            QCOMPARE(received->pixelColor(10, 10), QColor(Qt::blue));
    }

    void noCameraIsNotOffered()
    {
        CaptureDevice::setFactory(CaptureDevice::noCamera());
        QVERIFY(!ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::Camera));
        QVERIFY(ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::PhotoLibrary));
        auto* screen = new ViewController;
        auto window = showInWindow(screen);
        bool called = false;
        // Without a camera the caller gets no callback at all, which differs from Cancel: that one
        // calls back with an empty optional. Code waiting for an answer has to ask
        // isSourceTypeAvailable() first.
        ImagePicker::present(screen, ImagePicker::SourceType::Camera, false, [&](std::optional<QImage>) { called = true; });
        flushEvents();
        QVERIFY(!called);
        QVERIFY(!screen->presentedViewController());
    }
};

BREVAN_TEST(ImagePickerTests)

#include "ImagePickerTests.moc"
