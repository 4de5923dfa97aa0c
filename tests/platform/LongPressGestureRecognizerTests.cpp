// The long press as a button on screen gets it: recognized after the minimum press, once per
// press, then Changed and Ended; a short press or a press that wanders off stays a click.
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/GestureRecognizer.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace testing_support;

class LongPressGestureRecognizerTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    QPushButton* button_ = nullptr;
    LongPressGestureRecognizer* press_ = nullptr;
    // One entry for each call of the recognizer's callback, in order, holding the state read
    // during that call.
    QList<GestureRecognizer::State> states_;
    int clicks_ = 0;

    QPoint centre() const { return button_->rect().center(); }

private Q_SLOTS:
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(300, 200);
        auto* layout = new QVBoxLayout(window_.get());
        button_ = new QPushButton(QStringLiteral("Customer"), window_.get());
        // Tall enough that a press at the centre lies well inside the button.
        button_->setMinimumHeight(80);
        layout->addWidget(button_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        states_.clear();
        clicks_ = 0;
        connect(button_, &QPushButton::clicked, this, [this] { ++clicks_; });
        press_ = new LongPressGestureRecognizer([this](GestureRecognizer* recognizer) {
            states_.append(recognizer->state());
        });
        // Shorter than the default to keep the tests quick. The waits of 250 and 300 ms below are
        // chosen to outlast these 200 ms, so raising this value means raising them too.
        press_->setMinimumPressDuration(0.2);
        press_->attachTo(button_);
    }

    void cleanup() { window_.reset(); }

    void theMinimumPressIsHalfASecondUnlessSet()
    {
        // Durations are in seconds. A negative one is stored as zero, as the -1 below shows.
        QCOMPARE(LongPressGestureRecognizer().minimumPressDuration(), 0.5);
        LongPressGestureRecognizer negative;
        negative.setMinimumPressDuration(-1);
        QCOMPARE(negative.minimumPressDuration(), 0.0);
    }

    void aHeldPressBeginsOnceThenChangesAndEndsWithoutClicking()
    {
        QTest::mousePress(button_, Qt::LeftButton, {}, centre());
        // The press is recognized by time alone, with the mouse still, so the event loop has to
        // run until the minimum has passed.
        QTRY_COMPARE(states_, QList<GestureRecognizer::State>{GestureRecognizer::State::Began});
        QTest::qWait(300); // held on: no second Began
        QCOMPARE(states_.size(), 1);
        // Once the press has begun, a move of 3 points is reported as Changed and doesn't give it
        // up.
        QTest::mouseMove(button_, centre() + QPoint(3, 0));
        QTest::mouseRelease(button_, Qt::LeftButton, {}, centre() + QPoint(3, 0));
        QCOMPARE(states_, (QList<GestureRecognizer::State>{GestureRecognizer::State::Began, GestureRecognizer::State::Changed,
                                                           GestureRecognizer::State::Ended}));
        // The return to Possible after Ended isn't reported: the callback ran three times, and the
        // state is read here directly.
        QCOMPARE(press_->state(), GestureRecognizer::State::Possible);
        QCOMPARE(clicks_, 0);
        // The button saw the mouse go down before the press was recognized. It has to come up
        // again without a click, or it would stay drawn as pressed.
        QVERIFY(!button_->isDown());
    }

    void aShortPressOrOneThatWandersOffStaysAClick_data()
    {
        QTest::addColumn<QPoint>("moveBy");
        QTest::addColumn<int>("clicks");
        // A null offset also tells the test to leave out the moves and the wait.
        QTest::newRow("released at once") << QPoint() << 1;
        // The 20 points stay within the button, so it is the distance that gives the press up and
        // not leaving the button. Coming back to the centre doesn't revive it.
        QTest::newRow("moved 20 points away and back") << QPoint(20, 0) << 1;
    }
    void aShortPressOrOneThatWandersOffStaysAClick()
    {
        QFETCH(QPoint, moveBy);
        QFETCH(int, clicks);
        QTest::mousePress(button_, Qt::LeftButton, {}, centre());
        if (!moveBy.isNull()) {
            QTest::mouseMove(button_, centre() + moveBy);
            QTest::mouseMove(button_, centre());
            QTest::qWait(300); // past the minimum: the press was given up
        }
        QTest::mouseRelease(button_, Qt::LeftButton, {}, centre());
        // Waits past the 200 ms minimum after the release: a timer still running from the press
        // would add a Began here.
        QTest::qWait(250);
        QCOMPARE(states_, QList<GestureRecognizer::State>{});
        QCOMPARE(clicks_, clicks);
    }

    void aDelegateCanRefuseThePress()
    {
        struct Refusing : GestureRecognizerDelegate
        {
            bool gestureRecognizerShouldReceiveTouch(GestureRecognizer*, const QPointF&) override { return false; }
        } refusing;
        press_->setDelegate(&refusing);
        QTest::mousePress(button_, Qt::LeftButton, {}, centre());
        // Held longer than the minimum, so the empty list comes from the refusal and not from a
        // short press. The button still gets its click.
        QTest::qWait(300);
        QTest::mouseRelease(button_, Qt::LeftButton, {}, centre());
        QCOMPARE(states_, QList<GestureRecognizer::State>{});
        QCOMPARE(clicks_, 1);
        // The delegate is a local of this function while the recognizer stays attached until
        // later, so it is taken out before it goes.
        press_->setDelegate(nullptr);
    }
};

BREVAN_TEST(LongPressGestureRecognizerTests)
#include "LongPressGestureRecognizerTests.moc"
