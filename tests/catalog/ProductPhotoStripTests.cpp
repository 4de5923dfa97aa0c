// The product editors' photos: the menu as it changes with the photos, pictures from the camera
// and the pictures folder scaled to 200 points wide, the default photo's mark, removal, and the
// record's images in step with the pages.
#include "ProductEditorTestSupport.h"
#include "TestRegistry.h"

#include "catalog/FrameProductTableViewController.h"
#include "catalog/PagedPictureView.h"
#include "catalog/ProductPhotoStrip.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImagePicker.h"

#include <QPushButton>

using namespace editor_testing;

namespace {
// A picture of one colour, sized in pixels. The ratio changes its size in points, not its pixels:
// 600 x 800 at 2.0 is 300 x 400 points. RGB32 has no alpha channel, so an alpha channel found
// after scaling was added by the scaling.
QImage photoOf(int width, int height, const QColor& colour, double ratio = 1.0)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

// One request that reached the picker, kept so that a test can check the source and the editing
// flag, or that no request was made.
struct PickerCall
{
    ImagePicker::SourceType source;
    bool allowsEditing;
};
}

// The picker callbacks are installed once for the whole class and work on the members below. A
// test prepares `nextPictures_` and `cameraAvailable_`, picks through the menu and then reads
// `calls_`; `init` puts all three back before each test function.
class ProductPhotoStripTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CatalogueHost> host_;
    QList<PickerCall> calls_;
    // Handed out from the front, one for each call of the picker. When it is empty, the picker
    // answers as if the user had cancelled.
    QList<QImage> nextPictures_;
    bool cameraAvailable_ = true;

    // The main tab of an editor on `product`.
    EditProductTableViewController* openMainTab(const std::shared_ptr<CustomProduct>& product)
    {
        EditProductTabBarViewController* editor = openEditor(*host_, product);
        settled();
        // Forgets alerts from opening the editor, so that `last()` in a test means the menu the
        // test itself opened.
        AlertRecorder::instance().clear();
        return editor ? editor->editProductTableViewController.data() : nullptr;
    }
    // Picks the next prepared picture through the menu entry `entry`.
    bool pickThrough(ProductPhotoStrip* strip, const QString& entry)
    {
        // The menu is opened anew for each pick, because its entries depend on the photos at that
        // moment. The result is that of the tap and does not tell whether a photo was added: it is
        // also true for a cancelled pick and for a missing camera.
        strip->showPhotoMenu();
        return AlertRecorder::instance().tap(entry);
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerEditorsForTests();
        // The pictures folder is there at all times. The camera follows the member, so a test can
        // take it away halfway through.
        ImagePicker::setAvailability([this](ImagePicker::SourceType source) {
            return source == ImagePicker::SourceType::PhotoLibrary || cameraAvailable_;
        });
        ImagePicker::setPresenter([this](ViewController*, ImagePicker::SourceType source, bool editing,
                                         ImagePicker::Completion done) {
            // The call is recorded before the answer is given, so a cancelled pick counts too.
            // `done` runs at once, inside the tap, and a test can check the strip as soon as the
            // tap returns.
            calls_.append({source, editing});
            done(nextPictures_.isEmpty() ? std::nullopt : std::optional<QImage>(nextPictures_.takeFirst()));
        });
    }
    void cleanupTestCase()
    {
        // Both callbacks hold `this`. They are static settings of ImagePicker and would otherwise
        // outlast the test object they point to.
        ImagePicker::setPresenter({});
        ImagePicker::setAvailability({});
    }
    void init()
    {
        host_ = startInStore(server_);
        // A picture left over from one test would be handed out by the first pick of the next.
        calls_.clear();
        nextPictures_.clear();
        cameraAvailable_ = true;
    }
    void cleanup()
    {
        host_.reset();
        QVERIFY(settled());
    }

    void photosAreScaledTo200PointsWide_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("points"); // empty: not taken
        QTest::addColumn<double>("ratio");
        // The height follows the width: 400 x 200 / 300 = 266.7, which becomes 267.
        QTest::newRow("300 x 400 is 200 x 267, rounded up") << photoOf(300, 400, Qt::red) << QSize(200, 267) << 1.0;
        QTest::newRow("400 x 300 is 200 x 150") << photoOf(400, 300, Qt::red) << QSize(200, 150) << 1.0;
        // At a ratio of 2.0 the picture is 300 x 400 points, so it gets the same 200 x 267 points
        // as the first row. The ratio is kept, which makes the result 400 pixels wide.
        QTest::newRow("at the picture's own pixel ratio") << photoOf(600, 800, Qt::red, 2.0) << QSize(200, 267) << 2.0;
        QTest::newRow("a picture that did not decode") << QImage() << QSize() << 1.0;
        // Narrow pictures are enlarged to the full width: 30 becomes 200, and 300 becomes 2000.
        QTest::newRow("ten times as tall as wide is still a photo") << photoOf(30, 300, Qt::red) << QSize(200, 2000) << 1.0;
        // At 200 wide this strip would be 10000 tall and is refused. With the row above, the limit
        // lies somewhere between 10 and 50 times as tall as wide; these rows do not fix it more
        // closely.
        QTest::newRow("a strip 50 times as tall as wide") << photoOf(1, 50, Qt::red) << QSize() << 1.0;
        // At 200 wide this would be 12000000 tall, so the refusal has to come before an image of
        // that size is made.
        QTest::newRow("an extreme aspect ratio") << photoOf(1, 60000, Qt::red) << QSize() << 1.0;
    }
    void photosAreScaledTo200PointsWide()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, points);
        QFETCH(double, ratio);
        const std::optional<QImage> scaled = ProductPhotoStrip::scaledPhoto(picture);
        // A default QSize is not valid, so the rows without a size expect no photo at all, not an
        // empty one.
        QCOMPARE(scaled.has_value(), points.isValid());
        if (!scaled)
            return;
        // Compared in points, that is pixels divided by the ratio, so the same size holds for the
        // row at 2.0.
        QCOMPARE(scaled->deviceIndependentSize().toSize(), points);
        QCOMPARE(scaled->devicePixelRatio(), ratio);
        QVERIFY(scaled->hasAlphaChannel());
        // The middle pixel shows that the picture was really drawn into the new image. `width` and
        // `height` count pixels here, as `pixel` expects.
        QCOMPARE(QColor(scaled->pixel(scaled->width() / 2, scaled->height() / 2)), QColor(Qt::red));
    }

    // No photo: the placeholder, no page, and only the two sources and Cancel.
    void anEmptyStrip()
    {
        EditProductTableViewController* tab = openMainTab(std::make_shared<CustomProduct>());
        ProductPhotoStrip* strip = tab->photoStrip;
        QVERIFY(strip->placeholder()->isVisible());
        QCOMPARE(strip->pageControl()->numberOfPages(), 0);
        QCOMPARE(strip->longPress()->minimumPressDuration(), 0.5);
        strip->showPhotoMenu();
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{"Take Photo", "Choose Photo", "Cancel"}));
        QCOMPARE(AlertRecorder::instance().last().title, QString());
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Cancel")));
        // Cancel in the menu ends there and does not reach the picker.
        QVERIFY(calls_.isEmpty());
    }

    // Camera without editing, the pictures folder with it; each photo adds a page and an entry of
    // the record, the last page current, the Save enabled; a source that is missing does nothing.
    void photosFromBothSources()
    {
        auto product = existingProduct();
        // Cleared before the editor opens, so the counts below start from zero. The strip writes
        // to this same record, which is why the test can read the new photos from `product`.
        product->productImages.clear();
        EditProductTabBarViewController* editor = openEditor(*host_, product);
        settled();
        ProductPhotoStrip* strip = editor->editProductTableViewController->photoStrip;
        // Handed out in order: the red one to the camera, the blue one to the pictures folder.
        nextPictures_ = {photoOf(300, 400, Qt::red), photoOf(400, 300, Qt::blue)};
        QVERIFY(pickThrough(strip, QStringLiteral("Take Photo")));
        QVERIFY(pickThrough(strip, QStringLiteral("Choose Photo")));
        QCOMPARE(calls_.size(), 2);
        QCOMPARE(calls_.at(0).source, ImagePicker::SourceType::Camera);
        QVERIFY(!calls_.at(0).allowsEditing);
        QCOMPARE(calls_.at(1).source, ImagePicker::SourceType::PhotoLibrary);
        QVERIFY(calls_.at(1).allowsEditing);
        QCOMPARE(strip->uiImagesView.size(), 2);
        QCOMPARE(product->productImages.size(), 2);
        // A new photo takes the product's id but has no image id of its own yet.
        QCOMPARE(product->productImages.at(1)->ProductId, product->productId);
        QVERIFY(!product->productImages.at(1)->IsDefault);
        QVERIFY(!product->productImages.at(1)->ProductImageId);
        // `size` is in pixels, which equal points at a ratio of 1.0: 400 x 300 gives 200 x 150.
        QCOMPARE(product->productImages.at(1)->ProductImage->size(), QSize(200, 150));
        QCOMPARE(strip->pageControl()->numberOfPages(), 2);
        // Pages count from 0, so 1 is the second and last photo.
        QCOMPARE(strip->pageControl()->currentPage(), 1);
        QVERIFY(!strip->placeholder()->isVisible());
        // Adding photos makes none of them the default; that takes the menu.
        QVERIFY(!strip->defaultMark());
        QVERIFY(editor->saveButton->isEnabled());

        // Cancelled, or a source the machine lacks: nothing changes.
        QVERIFY(pickThrough(strip, QStringLiteral("Choose Photo")));
        cameraAvailable_ = false;
        QVERIFY(pickThrough(strip, QStringLiteral("Take Photo")));
        // Two picks and the cancelled one make three. The missing camera is turned away before the
        // picker is called, or this would be 4.
        QCOMPARE(calls_.size(), 3);
        QCOMPARE(product->productImages.size(), 2);
    }

    // The default photo's mark sits on its page; "Set as default" is not offered for it; removing
    // it removes the mark; removing the last photo brings the placeholder back.
    void theDefaultPhotoAndRemoval()
    {
        auto frameHost = host_->open<FrameProductTableViewController>(QStringLiteral("frameProductTableViewController"));
        settled();
        ProductPhotoStrip* strip = frameHost->photoStrip;
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
            strip->addPhoto(photoOf(300, 300, colour));
        // A reference, not a copy, so the checks below follow the record as photos are marked and
        // removed.
        const auto& images = frameHost->productFrame->productImages;
        QCOMPARE(images.size(), 3);
        // The menu acts on the current page. Adding has left that at the last photo, index 2, so
        // the green one at 1 is chosen first.
        strip->pageControl()->setCurrentPage(1);
        strip->showPhotoMenu();
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Set as default")));
        // The choice is written to the other photos too: the first one becomes an explicit false,
        // not just unset.
        QCOMPARE(images.at(1)->IsDefault, std::optional<bool>(true));
        QCOMPARE(images.at(0)->IsDefault, std::optional<bool>(false));
        QVERIFY(strip->defaultMark());
        // The mark is a child of the photo's page, not of the strip, so it moves with that page
        // when the strip scrolls.
        QCOMPARE(strip->defaultMark()->parentWidget(), strip->imageScrollView()->pageViews().at(1));
        QCOMPARE(strip->defaultMark()->geometry(), QRect(0, 0, 25, 25));
        strip->showPhotoMenu();
        QCOMPARE(AlertRecorder::instance().last().actionTitles,
                 (QStringList{"Take Photo", "Choose Photo", "Remove this Photo", "Cancel"}));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Remove this Photo")));
        QVERIFY(!strip->defaultMark());
        // Record and pages shrink together. Red and blue are left, so index 1, green until now,
        // has to be blue; (100, 100) is the middle of a 300 x 300 photo scaled to 200 x 200.
        QCOMPARE(images.size(), 2);
        QCOMPARE(strip->uiImagesView.size(), 2);
        QCOMPARE(QColor(images.at(1)->ProductImage->pixel(100, 100)), QColor(Qt::blue));
        strip->removePhoto(0);
        // Index 0 again: once the first photo is gone, the remaining one has moved down to it.
        strip->removePhoto(0);
        QVERIFY(images.isEmpty());
        QVERIFY(strip->placeholder()->isVisible());
        strip->showPhotoMenu();
        QVERIFY(!AlertRecorder::instance().last().actionTitles.contains("Remove this Photo"));
    }

    // An existing product opens on its own photos, its default marked.
    void anExistingProductsPhotos()
    {
        auto product = existingProduct();
        for (const QColor& colour : {QColor(Qt::red), QColor(Qt::green)}) {
            auto image = std::make_shared<ProductImages>();
            image->ProductImage = photoOf(200, 100, colour);
            // Marks the green photo, the second, so the mark is expected on page 1.
            image->IsDefault = colour == QColor(Qt::green);
            product->productImages.append(image);
        }
        EditProductTableViewController* tab = openMainTab(product);
        ProductPhotoStrip* strip = tab->photoStrip;
        QCOMPARE(strip->pageControl()->numberOfPages(), 2);
        QVERIFY(strip->defaultMark());
        QCOMPARE(strip->defaultMark()->parentWidget(), strip->imageScrollView()->pageViews().at(1));
        const QImage picture = grabToImage(host_->navigation(), QStringLiteral("product-editor-photos"));
        // The pages rest on the current dot's photo, the last.
        QCOMPARE(strip->pageControl()->currentPage(), 1);
        // The green photo has to be in view and no red may show, so the first page must be
        // scrolled out completely.
        QVERIFY(countNear(picture, areaIn(picture, host_->navigation(), strip), QColor(Qt::green)) > 100);
        QCOMPARE(countNear(picture, areaIn(picture, host_->navigation(), strip), QColor(Qt::red)), 0);
    }
};

BREVAN_TEST(ProductPhotoStripTests)

#include "ProductPhotoStripTests.moc"
