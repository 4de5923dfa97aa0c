/*
 * Checks several separate pieces of UI: a badge on a bar button, a text field with a drop-down
 * list, a signature pad, and the orientations that a navigation controller allows. The badge is
 * judged by its label's state and by the pixels of a grabbed picture. In the drop-down tests the
 * window owns the screen and the screen owns the field, while the list is a child of the window,
 * so they follow the list as the field leaves and returns. The signature tests draw strokes, read
 * alpha values back from the image, and compare what saving hands to the signal and to the
 * delegate.
 */
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "ui/MJBadgeBarButton.h"
#include "ui/UITextFieldDropDown.h"
#include "ui/ListCells.h"
#include "ui/Orientation.h"
#include "ui/SignatureWriterViewController.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace testing_support;

namespace {
struct Suggestion : IDropDownItem
{
    // Inside the parentheses the name means the parameter, outside them the member.
    explicit Suggestion(QString text) : text(std::move(text)) {}
    QString displayName() const override { return text; }
    QString text;
};

class LoginViewController : public ViewController
{
    Q_OBJECT
public:
    // Allows all orientations through the property, so a Portrait answer for this screen cannot
    // have come from it.
    LoginViewController() { setProperty("supportedInterfaceOrientations", int(Orientation::kAll)); }
};
// Adds nothing of its own; it shows that the rule for the login screen holds for its subclasses
// too.
class DerivedLoginScreen : public LoginViewController
{
    Q_OBJECT
};

// Keeps the PNG of each delegate call, so a test can check both the number of calls and the bytes.
struct Holder : SignatureDelegate
{
    void signatureCaptured(const QImage&, const QByteArray& png) override { pngs.append(png); }
    QList<QByteArray> pngs;
};

int inkedPixels(const QImage& image)
{
    int count = 0;
    // Counts pixels that are at least about half opaque, so the faint rim left by antialiasing
    // stays out.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 127 ? 1 : 0;
    return count;
}
}

class MJBadgeBarButtonTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }

    void badgeShowsHidesAndBouncesOnlyOnChange_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hideAtZero");
        QTest::addColumn<bool>("visible");
        QTest::newRow("count") << "3" << true << true;
        QTest::newRow("zero hidden") << "0" << true << false;
        QTest::newRow("zero shown") << "0" << false << true;
        QTest::newRow("empty, hide at zero") << "" << true << false;
        // An empty value hides the badge under either setting; the option matters for a zero.
        QTest::newRow("empty, show zero") << "" << false << false;
    }
    void badgeShowsHidesAndBouncesOnlyOnChange()
    {
        QFETCH(QString, value);
        QFETCH(bool, hideAtZero);
        QFETCH(bool, visible);
        MJBadgeBarButton badge;
        auto* bag = new QPushButton;
        bag->resize(35, 35);
        badge.setupBadge(bag);
        badge.shouldHideBadgeAtZero = hideAtZero;
        // A child of a hidden widget reports itself as not visible, so without this the rows that
        // expect a badge would fail.
        badge.customView()->show();
        badge.setBadgeValue(value);
        QCOMPARE(badge.badgeLabel()->isVisible(), visible);
        if (visible)
            QCOMPARE(badge.badgeLabel()->text(), value);
    }

    void sameValueDoesNotBounceAgain()
    {
        MJBadgeBarButton badge;
        badge.setupBadge(new QPushButton);
        // Setting up may bounce by itself, so the checks count from here and not from zero.
        const int afterSetup = badge.bounceCount();
        badge.setBadgeValue(QStringLiteral("2"));
        QCOMPARE(badge.bounceCount(), afterSetup + 1);
        badge.setBadgeValue(QStringLiteral("2"));
        QCOMPARE(badge.bounceCount(), afterSetup + 1);
        badge.shouldAnimateBadge = false;
        // With animation off, a new value still reaches the label; it just does not bounce.
        badge.setBadgeValue(QStringLiteral("5"));
        QCOMPARE(badge.bounceCount(), afterSetup + 1);
        QCOMPARE(badge.badgeLabel()->text(), QStringLiteral("5"));
    }

    void oneDigitIsACircleAtTheOrigin()
    {
        MJBadgeBarButton badge;
        auto* bag = new QPushButton;
        bag->resize(35, 35);
        badge.setupBadge(bag);
        QCOMPARE(badge.badgePadding, 4.0);
        QCOMPARE(badge.badgeMinSize, 10.0);
        QCOMPARE(badge.badgeFont.pixelSize(), 14);
        badge.setBadgeValue(QStringLiteral("7"));
        badge.setBadgeOrigin(20, -4);
        // The diameter is the height of the font plus the padding of 4. The minimum size of 10
        // plays no part, as a 14-pixel font is already taller.
        const int diameter = QFontMetrics(badge.badgeFont).height() + 4;
        QCOMPARE(badge.badgeFrame(), QRect(20, -4, diameter, diameter));
        // The label's geometry is relative to the holder and the badge frame relative to the
        // button, so the button's position is taken off before they are compared.
        QCOMPARE(badge.badgeLabel()->geometry().translated(-bag->pos()), badge.badgeFrame());
        QCOMPARE(badge.contentView(), bag);

        // Three digits need more width than height, so the circle becomes a pill.
        badge.setBadgeValue(QStringLiteral("128"));
        QVERIFY(badge.badgeFrame().width() > badge.badgeFrame().height());
    }

    // What the user sees: red in the middle of the badge, and no red in its corners, for one
    // digit (a circle) as for three (a pill).
    void badgesAreRoundedWhateverTheirWidth_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("one digit, a circle") << "3";
        QTest::newRow("two digits, a pill") << "12";
        QTest::newRow("three digits, a pill") << "128";
    }
    void badgesAreRoundedWhateverTheirWidth()
    {
        QFETCH(QString, value);
        MJBadgeBarButton badge;
        auto* bag = new QPushButton;
        bag->resize(35, 35);
        badge.setupBadge(bag);
        // A white ground makes whatever shows through at the rounded corners clearly not red.
        badge.customView()->setStyleSheet(QStringLiteral("#badgeButtonHolder { background: #ffffff; }"));
        badge.setBadgeValue(value);
        badge.setBadgeOrigin(20, -4);
        QWidget frame;
        frame.resize(90, 60);
        // Must come before frame.show(): setParent() hides a widget, and showing the frame then
        // shows its children with it.
        badge.customView()->setParent(&frame);
        badge.customView()->move(10, 15);
        frame.show();
        const QImage picture = grabToImage(&frame, QStringLiteral("badge_button_") + value);
        const QLabel* label = badge.badgeLabel();
        const QRect box = label->rect();
        // The limits leave some room for blending at the edges, so the colour need not be pure
        // red.
        const auto isRed = [&](QPoint at) {
            const QColor colour = colourIn(picture, &frame, label, at);
            return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
        };
        // Both points lie two pixels inside the ends at half height, where a circle and a pill are
        // filled and the digits do not reach.
        QVERIFY(isRed(QPoint(box.left() + 2, box.center().y())));
        QVERIFY(isRed(QPoint(box.right() - 2, box.center().y())));
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            QVERIFY2(!isRed(corner), qPrintable(QStringLiteral("red corner at %1,%2").arg(corner.x()).arg(corner.y())));
    }

    void cellsHoldTheirNamedLabels()
    {
        DocumentCustomCell document;
        QCOMPARE(document.lfName()->objectName(), QStringLiteral("lfName"));
        QVERIFY(document.lfDate() && document.lfType());
        ProductCustomCell product;
        QVERIFY(product.productImage() && product.productTitle() && product.productSubtitle());
    }
};

// Follows the list through the life of its field: placed under it, closed by a choice, taken away
// with it and brought back.
class UITextFieldDropDownTests : public QObject
{
    Q_OBJECT
private:
    ViewController* screen_ = nullptr;
    UITextFieldDropDown* field_ = nullptr;
    std::unique_ptr<Window> window_;

private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }
    void init()
    {
        screen_ = new ViewController;
        field_ = new UITextFieldDropDown(screen_);
        window_ = showInWindow(screen_);
        // The screen must have its final place before its offset in the window is used below.
        flushEvents();
        // Top-left corner at (100, 200) in the window.
        field_->setGeometry(QRect(QPoint(100, 200) - screen_->mapTo(window_.get(), QPoint(0, 0)), QSize(300, 30)));
        QCOMPARE(field_->mapTo(window_.get(), QPoint(0, 0)), QPoint(100, 200));
    }
    void cleanup()
    {
        window_.reset();
        flushEvents();
    }

    void tableHangsUnderTheFieldInTheWindow()
    {
        field_->dataList = {std::make_shared<Suggestion>(QStringLiteral("Gold")),
                            std::make_shared<Suggestion>(QStringLiteral("Silver")),
                            std::make_shared<Suggestion>(QStringLiteral("Bronze"))};
        field_->buildSuggestionsTable();
        field_->layoutSuggestionsTable();
        QListWidget* table = field_->tableView();
        QVERIFY(table);
        // Being the window's child, the list has its geometry in window coordinates.
        QCOMPARE(table->parentWidget(), window_.get());
        table->show();
        QCOMPARE(table->count(), 3);
        QCOMPARE(table->item(1)->text(), QStringLiteral("Silver"));
        // The list is exactly as high as its three rows plus the frame above and below, so it
        // needs no scrolling.
        const int rows = table->sizeHintForRow(0) * 3 + 2 * table->frameWidth();
        // The style sheet may make the field taller than asked: the table hangs 2 points under it.
        QCOMPARE(table->geometry(), QRect(102, 200 + field_->height() + 2, 296, rows));
        grabToPng(window_.get(), QStringLiteral("drop_down_field"));
    }

    void choosingARowHidesTheTableAndReportsTheItem()
    {
        field_->dataList = {std::make_shared<Suggestion>(QStringLiteral("Gold")),
                            std::make_shared<Suggestion>(QStringLiteral("Silver")),
                            std::make_shared<Suggestion>(QStringLiteral("Bronze"))};
        field_->buildSuggestionsTable();
        field_->tableView()->show();
        // The field gets the focus first, so that the last check can see the choice take it away.
        field_->setFocus();
        QSignalSpy chosen(field_, &UITextFieldDropDown::dropDownItemSelected);
        QListWidget* table = field_->tableView();
        // The click goes to the viewport, since that is the widget receiving an item view's mouse
        // events, and visualItemRect() uses its coordinates.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1)).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].value<std::shared_ptr<IDropDownItem>>()->displayName(), QStringLiteral("Silver"));
        QVERIFY(table->isHidden());
        QVERIFY(!field_->hasFocus());
    }

    void emptyListShowsNothingAndTheTableLeavesWithTheField()
    {
        field_->buildSuggestionsTable();
        QCOMPARE(field_->tableView()->count(), 0);
        QCOMPARE(field_->tableView()->height(), 0);
        // A QPointer turns null when its widget is destroyed, which the last check relies on.
        QPointer<QListWidget> table = field_->tableView();
        QCOMPARE(table->parentWidget(), window_.get());
        window_->setRootViewController(new ViewController);
        // The list has to be out of the window at once, before the old screen is actually deleted.
        QVERIFY(table->parentWidget() != window_.get());
        flushEvents(); // the old screen, its field and the field's table go
        QVERIFY(!table);
    }

    void theListComesBackWithItsFieldAsItWas_data()
    {
        QTest::addColumn<bool>("fieldTakenOut"); // else its screen is hidden for a while
        QTest::addColumn<bool>("shown");
        QTest::newRow("screen away and back, list shown") << false << true;
        QTest::newRow("screen away and back, list hidden") << false << false;
        QTest::newRow("field out and back, list shown") << true << true;
        QTest::newRow("field out and back, list hidden") << true << false;
    }
    void theListComesBackWithItsFieldAsItWas()
    {
        QFETCH(bool, fieldTakenOut);
        QFETCH(bool, shown);
        field_->dataList = {std::make_shared<Suggestion>(QStringLiteral("Gold")),
                            std::make_shared<Suggestion>(QStringLiteral("Silver"))};
        field_->buildSuggestionsTable();
        QPointer<QListWidget> table = field_->tableView();
        table->setVisible(shown);
        // Taken before the field leaves, because the list must come back to exactly this place.
        const QRect placed = table->geometry();

        if (fieldTakenOut) {
            field_->setParent(nullptr);
            QVERIFY(table->parentWidget() != window_.get());
            field_->setParent(screen_);
            // setParent() leaves a widget hidden, so the field has to be shown again by hand.
            field_->show();
        } else {
            screen_->hide();
            QVERIFY(table->parentWidget() != window_.get());
            screen_->show();
        }
        flushEvents();
        QCOMPARE(table->parentWidget(), window_.get());
        // A list that was hidden must stay hidden; coming back is no reason to pop it up.
        QCOMPARE(table->isVisible(), shown);
        QCOMPARE(table->geometry(), placed);
    }

    void fieldRemovedFromItsScreenTakesTheTableAlong()
    {
        field_->buildSuggestionsTable();
        QPointer<QListWidget> table = field_->tableView();
        QCOMPARE(table->parentWidget(), window_.get());
        field_->setParent(nullptr);
        QVERIFY(table->parentWidget() != window_.get());
        // Without a parent the field belongs to the test. The list dies with it at once, with no
        // events to run, and cleanup() does not touch the field again.
        delete field_;
        QVERIFY(!table);
    }
};

// Strokes are drawn straight on the surface or through mouse events and judged by single pixels;
// the last test deals with orientations instead.
class SignaturePadTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installUiTestSeams(); }

    void tapLeavesADotAndStrokesAreFiveWide()
    {
        SignatureSurface surface;
        surface.resize(200, 120);
        surface.beginStroke(QPointF(50, 50));
        surface.endStroke();
        QImage dot = surface.image();
        QCOMPARE(dot.size(), QSize(200, 120));
        QVERIFY(qAlpha(dot.pixel(50, 50)) > 200);
        QCOMPARE(QColor(dot.pixel(50, 50)).rgb() & 0xFFFFFF, 0u);
        // A dot 5 wide reaches 2.5 points from its centre, so a pixel 4 to the right must be
        // empty.
        QVERIFY(qAlpha(dot.pixel(54, 50)) == 0);
        // A circle 5 wide covers about 3.14 * 2.5 * 2.5 = 19.6 pixels; the range allows for the
        // way its rim is rasterized.
        QVERIFY(inkedPixels(dot) >= 12 && inkedPixels(dot) <= 30);

        surface.beginStroke(QPointF(20, 100));
        surface.moveStroke(QPointF(120, 100));
        surface.endStroke();
        const QImage stroke = surface.image();
        QVERIFY(qAlpha(stroke.pixel(70, 100)) > 200);
        // The stroke reaches down to 102.5 and so covers about half of this pixel row, which is
        // why the limit is lower than on the centre line.
        QVERIFY(qAlpha(stroke.pixel(70, 102)) > 100);
        QCOMPARE(qAlpha(stroke.pixel(70, 105)), 0);
        // The second stroke is added to the picture and does not replace the dot.
        QVERIFY(qAlpha(stroke.pixel(50, 50)) > 200);
    }

    void aResizeScalesTheSignatureIntoTheNewFrame()
    {
        SignatureSurface surface;
        surface.resize(200, 120);
        surface.beginStroke(QPointF(50, 50));
        surface.endStroke();
        surface.resize(400, 240);

        // As shown at once: the dot at twice its place.
        const QImage shown = grabToImage(&surface, QStringLiteral("signature_resized"));
        // Both sides have doubled, so the dot moves from (50, 50) to (100, 100) and its old place
        // is blank.
        QVERIFY(qGray(shown.pixel(100, 100)) < 100);
        QVERIFY(qGray(shown.pixel(50, 50)) > 200);

        // The next stroke draws on the picture scaled into the new frame.
        surface.beginStroke(QPointF(300, 200));
        surface.endStroke();
        const QImage drawn = surface.image();
        // The image itself is checked here, not the painted widget: it has the new size and holds
        // the old dot and the new one.
        QCOMPARE(drawn.size(), QSize(400, 240));
        QVERIFY(qAlpha(drawn.pixel(100, 100)) > 200);
        QCOMPARE(qAlpha(drawn.pixel(50, 50)), 0);
        QVERIFY(qAlpha(drawn.pixel(300, 200)) > 200);
    }

    void saveHandsOverAPngAndNothingWhenEmpty()
    {
        auto* pad = new SignatureWriterViewController; // the window owns it
        auto window = showInWindow(pad);
        // Showing the pad is enough to ask for landscape.
        QVERIFY(Orientation::requestedDeviceOrientation() == InterfaceOrientation::LandscapeRight);
        Holder holder;
        pad->delegate = &holder;
        QSignalSpy captured(pad, &SignatureWriterViewController::signatureCaptured);
        pad->saveImage();
        // Saving an empty pad emits nothing, so listeners need not expect a blank picture.
        QCOMPARE(captured.size(), 0);

        SignatureSurface* surface = pad->surface();
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(30, 40));
        for (int x = 40; x <= 200; x += 20) {
            // The event names no button as changed but holds the left one down, as in a drag. The
            // last step, x = 200, gives y = 40 + 50 = 90, where the release follows.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 40 + x / 4), surface->mapToGlobal(QPointF(x, 40 + x / 4)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &move);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 90));
        grabToPng(window.get(), QStringLiteral("signature_pad"));
        pad->saveImage();
        QCOMPARE(captured.size(), 1);
        QCOMPARE(holder.pngs.size(), 1);
        // The signal and the delegate must be given the same bytes.
        QCOMPARE(holder.pngs[0], captured[0][1].toByteArray());
        const QImage fromPng = QImage::fromData(captured[0][1].toByteArray(), "PNG");
        QVERIFY(!fromPng.isNull());
        QCOMPARE(fromPng.size(), surface->size());
        // A decoded PNG may come in another pixel format, so both are converted to one before
        // their pixels are compared.
        QCOMPARE(fromPng.convertToFormat(QImage::Format_ARGB32), captured[0][0].value<QImage>().convertToFormat(QImage::Format_ARGB32));

        pad->undoDrawing();
        pad->saveImage();
        // The count stays at 1: after the undo the pad is empty again, and saving it is silent.
        QCOMPARE(captured.size(), 1);
        surface->beginStroke(QPointF(10, 10));
        surface->endStroke();
        // The new stroke must not bring the undone one back.
        QCOMPARE(qAlpha(surface->image().pixel(30, 40)), 0);
        QVERIFY(qAlpha(surface->image().pixel(10, 10)) > 200);
    }

    void navigationOrientationFollowsItsVisibleScreen()
    {
        // With no controller, or a navigation controller without a screen, the answer falls back
        // to portrait.
        QCOMPARE(Orientation::supportedBy(nullptr), InterfaceOrientations(InterfaceOrientation::Portrait));
        NavigationController empty;
        QCOMPARE(Orientation::supportedBy(&empty), InterfaceOrientations(InterfaceOrientation::Portrait));

        NavigationController login(new LoginViewController);
        QCOMPARE(Orientation::supportedBy(&login), InterfaceOrientations(InterfaceOrientation::Portrait));
        NavigationController derived(new DerivedLoginScreen);
        QCOMPARE(Orientation::supportedBy(&derived), InterfaceOrientations(InterfaceOrientation::Portrait));
        NavigationController pad(new SignatureWriterViewController);
        // The pad allows landscape right alone, and the navigation controller passes on what its
        // screen says.
        QCOMPARE(Orientation::supportedBy(&pad), InterfaceOrientations(InterfaceOrientation::LandscapeRight));
        NavigationController plain(new ViewController);
        QCOMPARE(Orientation::supportedBy(&plain), Orientation::kAll);
    }
};

// Q_OBJECT classes defined in this .cpp, the helper screens included, need the .moc include below,
// after their definitions.
BREVAN_TEST(MJBadgeBarButtonTests)
BREVAN_TEST(UITextFieldDropDownTests)
BREVAN_TEST(SignaturePadTests)
#include "WidgetsTests.moc"
