/*
 * Tests how an alert is put up, answered and taken down, and what the person at the screen sees of
 * it. A test builds an alert with its actions and fields, presents it on a screen, then taps an
 * action by title and checks the handler's effect. The earlier tests go through a recorder that
 * keeps what was shown and draws nothing. The later ones switch to the standard presenter and look
 * at the real card, its buttons and its pixels. The current presenter and the recorder are shared
 * by all tests, so each must be left as the next test expects it.
 */
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/AlertController.h"
#include "platform/AlertSheetPresenter.h"
#include "platform/NavigationController.h"
#include "platform/Notice.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

namespace {
// Shows alerts through the standard in-window presenter for the life of a test.
struct StandardPresenterInUse
{
    StandardPresenterInUse() { AlertPresenter::setCurrent(&AlertPresenter::standard()); }
    // Puts the recorder back even when a failed check leaves the test early, since the destructor
    // runs on every return.
    ~StandardPresenterInUse() { AlertPresenter::setCurrent(&AlertRecorder::instance()); }
};

// Searches at any depth for widgets named "alertButton" and returns the first with this exact
// text, or null. Titles must therefore differ within a card.
QPushButton* cardButton(QWidget* card, const QString& title)
{
    const QList<QPushButton*> buttons = card->findChildren<QPushButton*>(QStringLiteral("alertButton"));
    for (QPushButton* button : buttons) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}
}

class AlertTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Empties the recorder before each test, so that count() and last() speak only of alerts the
    // test itself showed.
    void init() { AlertRecorder::instance().clear(); }

    void aTappedActionClosesTheAlertAndRunsItsHandler()
    {
        ViewController screen;
        QString chosen;
        auto* alert = new AlertController(QStringLiteral("Brevan"), QStringLiteral("Receipt not printed!"));
        alert->addAction(QStringLiteral("Retry"), AlertAction::Style::Default, [&chosen] { chosen = "Retry"; });
        alert->addAction(QStringLiteral("Cancel"), AlertAction::Style::Cancel, [&chosen] { chosen = "Cancel"; });
        screen.present(alert, true);

        AlertRecorder& recorder = AlertRecorder::instance();
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().title, QStringLiteral("Brevan"));
        QCOMPARE(recorder.last().message, QStringLiteral("Receipt not printed!"));
        // The titles come back in the order they were added, whatever their style. It is the
        // standard presenter that moves the cancel button.
        QCOMPARE(recorder.last().actionTitles, (QStringList{"Retry", "Cancel"}));
        QCOMPARE(recorder.last().from, &screen);
        QCOMPARE(screen.presentedAlert(), alert);

        // The alert deletes itself after closing, so a plain pointer would dangle; the guard turns
        // null instead.
        QPointer<AlertController> guard(alert);
        QVERIFY(recorder.tap(QStringLiteral("Retry")));
        QCOMPARE(chosen, QStringLiteral("Retry"));
        QVERIFY(recorder.last().closed);
        // The screen lets go of the alert during the tap, while the deletion is checked only after
        // events have run.
        QCOMPARE(screen.presentedAlert(), nullptr);
        flushEvents();
        QVERIFY(guard.isNull()); // deleted once closed
    }

    void aHandlerReadsWhatWasTypedInTheTextField()
    {
        ViewController screen;
        QString typed;
        auto* alert = new AlertController(QStringLiteral("Brevan"), QStringLiteral("Quantity"));
        alert->addTextField([](AlertTextField* field) {
            field->setPlaceholderText(QStringLiteral("Quantity"));
            field->setKeyboardKind(AlertTextField::KeyboardKind::Number);
        });
        alert->addTextField([](AlertTextField* field) { field->setSecureTextEntry(true); });
        alert->addAction(QStringLiteral("OK"), AlertAction::Style::Default,
                         [alert, &typed] { typed = alert->textFields().at(0)->text(); });
        // The static counterpart of present(), with the alert first and the screen second.
        AlertController::show(alert, &screen);

        AlertRecorder& recorder = AlertRecorder::instance();
        QCOMPARE(recorder.last().fields.size(), 2);
        QCOMPARE(recorder.last().fields.at(0).placeholder, QStringLiteral("Quantity"));
        QCOMPARE(recorder.last().fields.at(0).keyboard, AlertTextField::KeyboardKind::Number);
        QVERIFY(recorder.last().fields.at(1).secure);
        QVERIFY(recorder.fillTextField(0, QStringLiteral("3")));
        QVERIFY(recorder.tap(QStringLiteral("OK")));
        QCOMPARE(typed, QStringLiteral("3"));
    }

    void aDisabledActionCannotBeTapped()
    {
        ViewController screen;
        auto* alert = new AlertController(QStringLiteral("Brevan"), QString());
        AlertAction* ok = alert->addAction(QStringLiteral("OK"));
        ok->setEnabled(false);
        screen.present(alert, false);
        // Goes straight to the alert with the action itself, not by title through the recorder.
        // The tap must be ignored and leave the alert open, so that the same action works once
        // enabled.
        alert->tap(ok);
        QVERIFY(alert->isShown());
        ok->setEnabled(true);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QVERIFY(!AlertRecorder::instance().openAlert());
    }

    void dismissingTheScreenClosesTheAlertItPresents()
    {
        ViewController screen;
        bool ran = false;
        auto* alert = new AlertController(QStringLiteral("Brevan"), QStringLiteral("Barcode not found!"));
        alert->addAction(QStringLiteral("OK"), AlertAction::Style::Default, [&ran] { ran = true; });
        screen.present(alert, true);
        // Closing the screen's alert this way is not an answer: the alert goes, but the handler of
        // its action must not run.
        screen.dismiss(true);
        QVERIFY(AlertRecorder::instance().last().closed);
        QVERIFY(!ran);
    }

    void anAlertGoesWithItsScreen()
    {
        auto* screen = new ViewController;
        QPointer<AlertController> alert(new AlertController(QStringLiteral("Brevan"), QStringLiteral("Saving...")));
        screen->present(alert, false);
        delete screen;
        // Checked without running events first, so the alert must be destroyed together with the
        // screen. The recorder's entry outlives it and is marked closed.
        QVERIFY(alert.isNull());
        QVERIFY(AlertRecorder::instance().last().closed);
    }

    void aNoticeClosesItself()
    {
        ViewController screen;
        QPointer<AlertController> notice =
            Notice::show(&screen, QStringLiteral("Brevan"), QStringLiteral("The stock is very high!"), 0.05);
        // A copy, which keeps the state at the time of showing. Waiting for the notice to close
        // has to read last() afresh, because this copy never changes.
        const AlertRecorder::Entry shown = AlertRecorder::instance().last();
        QVERIFY(shown.isNotice());
        QCOMPARE(shown.message, QStringLiteral("The stock is very high!"));
        QVERIFY(!shown.closed);
        QTRY_VERIFY(AlertRecorder::instance().last().closed);
        QTRY_VERIFY(notice.isNull());
    }

    void theStandardPresenterShowsACardInTheWindowAndAButtonTapRunsTheHandler()
    {
        // Declared before the window, so it is destroyed after it: the window is taken down while
        // the standard presenter is still in use.
        StandardPresenterInUse standard;
        auto* root = new ViewController;
        auto window = showInWindow(root);
        int taps = 0;
        auto* alert = new AlertController(QStringLiteral("Brevan"), QStringLiteral("Connection succeeded!"));
        alert->addAction(QStringLiteral("OK"), AlertAction::Style::Default, [&taps] { ++taps; });
        root->present(alert, true);

        auto* card = findWidget<QWidget>(window.get(), QStringLiteral("alertCard"));
        QVERIFY(card);
        QVERIFY(card->isVisible());
        QCOMPARE(findWidget<QLabel>(card, QStringLiteral("alertTitle"))->text(), QStringLiteral("Brevan"));
        QCOMPARE(findWidget<QLabel>(card, QStringLiteral("alertMessage"))->text(), QStringLiteral("Connection succeeded!"));
        QVERIFY(window->rect().contains(card->geometry()));

        QPushButton* ok = cardButton(card, QStringLiteral("OK"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The card is hidden as soon as the button is tapped but removed only once events have
        // run, hence the second look below.
        QVERIFY(!card->isVisible());
        flushEvents();
        QVERIFY(!window->findChild<QWidget*>(QStringLiteral("alertCard")));
    }

    void theStandardPresenterLaysTwoButtonsSideBySideAndMoreStacked()
    {
        StandardPresenterInUse standard;
        auto* root = new ViewController;
        auto window = showInWindow(root);
        auto* two = new AlertController(QStringLiteral("Brevan"), QStringLiteral("Delete the row?"));
        // Yes is added first and still has to stand on the right; the style decides the place, not
        // the order of adding.
        two->addAction(QStringLiteral("Yes"), AlertAction::Style::Destructive);
        two->addAction(QStringLiteral("No"), AlertAction::Style::Cancel);
        root->present(two, false);
        // standard() is typed as the base presenter, while cardOf belongs to the sheet presenter.
        // The cast is unchecked and holds only as long as the standard presenter is that type.
        QWidget* card = static_cast<AlertSheetPresenter&>(AlertPresenter::standard()).cardOf(two);
        QVERIFY(card);
        QPushButton* no = cardButton(card, QStringLiteral("No"));
        QPushButton* yes = cardButton(card, QStringLiteral("Yes"));
        QCOMPARE(no->y(), yes->y());
        QVERIFY(no->x() < yes->x()); // cancel on the left
        // The sheet's light card over the window, which darkens behind it.
        const QImage picture = grabToImage(window.get(), QStringLiteral("alert-sheet"));
        // Samples the card midway across and 4 points below its top edge, where its plain
        // background is expected.
        QVERIFY(isNear(colourIn(picture, window.get(), card, QPoint(card->width() / 2, 4)), QColor(0xF2, 0xF2, 0xF2)));
        // A point in the window's corner, outside the card. Lightness runs from 0 to 255, so below
        // 180 means the window has been dimmed.
        QVERIFY(colourIn(picture, window.get(), window.get(), QPoint(4, 4)).lightness() < 180);
        // A card with nothing but its background would have a single colour; more than two shows
        // that its contents were drawn.
        QVERIFY(colourCount(picture, areaIn(picture, window.get(), card)) > 2);
        QTest::keyClick(card, Qt::Key_Escape);
        QVERIFY(!two->isShown());

        auto* three = new AlertController(QStringLiteral("Add new contact"), QString(), AlertController::Style::ActionSheet);
        // Added first but expected at the bottom, while the other two keep their order above it.
        three->addAction(QStringLiteral("Cancel"), AlertAction::Style::Cancel);
        three->addAction(QStringLiteral("Individual Person"));
        three->addAction(QStringLiteral("Legal Person"));
        root->present(three, false);
        card = static_cast<AlertSheetPresenter&>(AlertPresenter::standard()).cardOf(three);
        QVERIFY(card);
        QPushButton* individual = cardButton(card, QStringLiteral("Individual Person"));
        QPushButton* legal = cardButton(card, QStringLiteral("Legal Person"));
        QPushButton* cancel = cardButton(card, QStringLiteral("Cancel"));
        QVERIFY(individual->y() < legal->y());
        QVERIFY(legal->y() < cancel->y()); // cancel last
        three->dismiss();
    }

    void theStandardPresenterHandsTheTextFieldsBackForTheHandler()
    {
        StandardPresenterInUse standard;
        auto* root = new ViewController;
        auto window = showInWindow(root);
        QString typed;
        auto* alert = new AlertController(QStringLiteral("Brevan"), QStringLiteral("Name"));
        AlertTextField* field = alert->addTextField();
        // addAction returns the new action, which is made the preferred one here so that Return in
        // the text field triggers it.
        alert->setPreferredAction(alert->addAction(QStringLiteral("OK"), AlertAction::Style::Default,
                                                   [alert, &typed] { typed = alert->textFields().at(0)->text(); }));
        root->present(alert, false);
        // Nothing in the test places the field; the presenter must have taken it into the shown
        // card. The handler then reads the same field through the alert.
        QVERIFY(field->isVisible());
        QTest::keyClicks(field, QStringLiteral("Rossi"));
        QTest::keyClick(field, Qt::Key_Return); // the preferred action
        QCOMPARE(typed, QStringLiteral("Rossi"));
    }

    // Pictures of any size and shape end up 25 x 25 points, the shape kept, and show on the button.
    void anActionPictureIsRedrawnAt25PointsAndShownOnItsButton()
    {
        StandardPresenterInUse standard;
        auto* root = new ViewController;
        auto window = showInWindow(root);
        // Twice as wide as high, so fitting it into 25 x 25 makes it 25 wide and about 12 high,
        // with some 6 clear points above and below.
        QImage wide(200, 100, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        auto* alert = new AlertController(QStringLiteral("Cart"), QStringLiteral("Add"));
        AlertAction* pictured = alert->addAction(QStringLiteral("Product"));
        pictured->setImage(wide);
        alert->addAction(QStringLiteral("Cancel"), AlertAction::Style::Destructive);

        const QPixmap drawn = pictured->image();
        // Measured in points, not pixels, so the check also holds on a screen with a higher pixel
        // ratio. The image below is in real pixels, hence positions taken from its own width and
        // height.
        QCOMPARE(drawn.deviceIndependentSize().toSize(), QSize(25, 25));
        const QImage pixels = drawn.toImage();
        QCOMPARE(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2), QColor(Qt::red));
        QCOMPARE(pixels.pixelColor(pixels.width() / 2, 1).alpha(), 0); // letterboxed, not stretched
        // An action that was given no picture has a null one, and its button further down must
        // have no icon.
        QVERIFY(alert->actions().at(1)->image().isNull());

        root->present(alert, false);
        QWidget* card = static_cast<AlertSheetPresenter&>(AlertPresenter::standard()).cardOf(alert);
        QVERIFY(card);
        QPushButton* product = cardButton(card, QStringLiteral("Product"));
        QVERIFY(product);
        QVERIFY(!product->icon().isNull());
        QCOMPARE(product->iconSize(), QSize(25, 25));
        QVERIFY(cardButton(card, QStringLiteral("Cancel"))->icon().isNull());
        alert->dismiss();
    }
};

BREVAN_TEST(AlertTests)
#include "AlertTests.moc"
