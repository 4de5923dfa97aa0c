/*
 * Checks the busy panel that ActivityView lays over a window, from first show to last hide. Calls
 * arrive through ActivityView's static functions and through ProgressOverlay::current(), and both
 * work on one object with one count: the panel stays while the count is above zero. One root
 * screen and one window, made at the start, serve nearly all cases, so a case that changes the
 * window's size, its visibility, the settings or the language has to put them back. The panel is
 * attached by work that runs later, so flushEvents stands between a show and a look at the panel.
 */
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "ui/ActivityView.h"
#include "ui/WedgeCodeReader.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

using namespace testing_support;

class ActivityViewTests : public QObject
{
    Q_OBJECT
private:
    // Handed to showInWindow and not deleted by these tests, which use it only while window_ is
    // alive.
    ViewController* root_ = nullptr;
    std::unique_ptr<Window> window_;

    // Asked for afresh on each call instead of being kept, so it follows whatever overlay is set
    // as current.
    ProgressOverlay& overlay() { return ProgressOverlay::current(); }
    // A null answer means either that no panel is up or that the panel has no label of this name.
    static QLabel* panelText()
    {
        QWidget* panel = ActivityView::shared().panel();
        return panel ? panel->findChild<QLabel*>(QStringLiteral("activityText")) : nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this once before the first case, so the window made here is shared and not
    // rebuilt per case.
    void initTestCase()
    {
        installUiTestSeams();
        ActivityView::shared(); // its first use makes it the back office's overlay
        root_ = new ViewController;
        window_ = showInWindow(root_);
    }
    // Runs after each case and each data row. Some cases, such as
    // panelStaysCentredWhenTheWindowResizes, end with their show still open, and a failed check
    // returns early, so the count may be above zero here; each hide takes one off until none is
    // left.
    void cleanup()
    {
        while (overlay().count() > 0)
            overlay().hide();
        // A hidden panel's widget is deleted only when events run; this keeps it from lasting into
        // the next case.
        flushEvents();
    }
    // The current overlay is static state that outlives this object, so it is cleared once the
    // window has gone.
    void cleanupTestCase()
    {
        window_.reset();
        ProgressOverlay::setCurrent(nullptr);
    }

    // A show answers true when it brings the panel up, a hide when it takes the panel away. The
    // count goes 1, 2, 1, 0 and the answers are true, false, false, true; the second show reuses
    // the widget and replaces its text.
    void nestedShowsChangeTheTextAndTheLastHideTakesThePanelAway()
    {
        QVERIFY(ActivityView::show(QStringLiteral("Loading...")));
        QCOMPARE(&overlay(), &ActivityView::shared());
        flushEvents();
        QWidget* panel = ActivityView::shared().panel();
        QVERIFY(panel);
        QCOMPARE(panel->parentWidget(), window_.get());
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry().center(), window_->rect().center());

        QVERIFY(!ActivityView::show(QStringLiteral("Saving...")));
        QCOMPARE(ActivityView::shared().panel(), panel);
        QCOMPARE(panelText()->text(), QStringLiteral("Saving..."));

        QVERIFY(!ActivityView::hide());
        QCOMPARE(ActivityView::shared().panel(), panel);
        QVERIFY(panel->isVisible());
        QVERIFY(ActivityView::hide());
        QCOMPARE(ActivityView::shared().panel(), nullptr);
        // Taken while the widget still exists: panel() is null at once after the last hide, but
        // the object is deleted when events run, and the QPointer then turns null.
        QPointer<QWidget> gone = panel;
        flushEvents();
        QVERIFY(!gone);
        QCOMPARE(overlay().count(), 0);
    }

    // The count has to stay at 0. At -1, the next show would only bring it back to 0 and later
    // hides would no longer pair with their shows.
    void aHideWithoutShowChangesNothing()
    {
        QVERIFY(!ActivityView::hide());
        QCOMPARE(overlay().count(), 0);
        QCOMPARE(ActivityView::shared().panel(), nullptr);
        QVERIFY(!ActivityView::isIgnoringInput());
    }

    // Input is blocked from the show itself, before the panel is attached. A hide in that gap has
    // to stop the pending presentation as well, or a panel would appear with nobody left to hide
    // it.
    void showThenHideBeforeThePresentationNeverAttachesThePanel()
    {
        QVERIFY(ActivityView::show(QStringLiteral("Loading...")));
        QVERIFY(ActivityView::isIgnoringInput());
        QVERIFY(ActivityView::hide());
        flushEvents();
        QCOMPARE(ActivityView::shared().panel(), nullptr);
        // Searches the window itself, since a panel could have been attached without panel()
        // knowing of it.
        QVERIFY(window_->findChildren<QWidget*>(QStringLiteral("activityPanel")).isEmpty());
        QVERIFY(!ActivityView::isIgnoringInput());
    }

    // The answer of show tells whether a panel was made, not whether the count was zero. The first
    // show finds no visible window: count 1, false. The second makes the panel at count 2 and
    // answers true, so two hides are needed to take it away.
    void withoutAWindowTheCountIsTakenAndALaterShowMakesThePanel()
    {
        window_->hide();
        QVERIFY(!ActivityView::show(QStringLiteral("Loading...")));
        QCOMPARE(overlay().count(), 1);
        QCOMPARE(ActivityView::shared().panel(), nullptr);
        // Needed by the next show and by the later cases, which share this window.
        window_->show();
        QVERIFY(ActivityView::show(QStringLiteral("Saving...")));
        flushEvents();
        QVERIFY(ActivityView::shared().panel());
        QVERIFY(!ActivityView::hide());
        QVERIFY(ActivityView::shared().panel());
        QVERIFY(ActivityView::hide());
        QCOMPARE(overlay().count(), 0);
    }

    // A show from one side and a hide from the other still pair up: the count goes 1, 2, 1, 0, and
    // the panel stays until the last hide, whoever calls it.
    void backOfficeRequestsAndScreensCountOnOnePanel()
    {
        overlay().show(QStringLiteral("Loading..."));
        flushEvents();
        QWidget* panel = ActivityView::shared().panel();
        QVERIFY(panel);
        QVERIFY(!ActivityView::show(QStringLiteral("Saving...")));
        QCOMPARE(overlay().count(), 2);
        overlay().hide();
        QCOMPARE(ActivityView::shared().panel(), panel);
        QVERIFY(ActivityView::hide());
    }

    void darkeningDimsTheTopScreenUnderThePanel()
    {
        ActivityView::settings().darkensBackground = true;
        ActivityView::show(QStringLiteral("Please wait..."));
        flushEvents();
        // The dimming view is a child of the root screen, not of the panel. After the hide it
        // still exists and is merely invisible, so the pointer can be read again below.
        auto* dim = root_->findChild<QWidget*>(QStringLiteral("activityDimView"));
        QVERIFY(dim);
        QVERIFY(dim->isVisible());
        QCOMPARE(dim->geometry(), root_->rect());
        const QImage picture = window_->grab().toImage();
        // The bottom left corner lies away from the centred panel, so the pixel shows the dimmed
        // screen and not the panel.
        const QColor corner = picture.pixelColor(5, picture.height() - 5);
        QVERIFY2(corner.lightness() < 230, qPrintable(corner.name()));
        grabToPng(window_.get(), QStringLiteral("activity_view_dimmed"));
        ActivityView::hide();
        flushEvents();
        QVERIFY(!dim->isVisible());
        // The settings are shared by all cases; left on, darkening would show in the later
        // screenshots.
        ActivityView::settings().darkensBackground = false;
    }

    // Three shows need three hides. After two the count is still 1 and the click is swallowed;
    // after the third the click arrives with no flushEvents between, so input comes back within
    // the hide itself.
    void inputIsBlockedWhileShownAndBackAfterNestedShows()
    {
        auto* button = new QPushButton(QStringLiteral("Tap"), root_);
        button->setGeometry(10, 10, 80, 30);
        button->show();
        int taps = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++taps; });

        ActivityView::show(QStringLiteral("One"));
        ActivityView::show(QStringLiteral("Two"));
        ActivityView::show(QStringLiteral("Three"));
        flushEvents();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 0);
        overlay().hide();
        overlay().hide();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 0);
        overlay().hide();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The root screen lives on for later cases, so the button is removed by hand.
        delete button;
    }

    // A wedge reader's field, focused, takes its keys while the panel blocks input; any other
    // field, and the mouse, stay blocked; the field's codes are handed over once the back office
    // has answered, one at a time, a code's own request holding back the next.
    void aWedgeFieldTakesItsKeysWhileTheBackOfficeIsBusy()
    {
        // A window of its own, active, the wedge field focused before the panel comes.
        auto* screen = new ViewController;
        const std::unique_ptr<Window> window = showInWindow(screen);
        window->activateWindow();
        // Keyboard focus exists only in an active window; without this wait focusWidget() below
        // could still be null.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* wedge = new QLineEdit(screen);
        auto* other = new QLineEdit(screen);
        auto* button = new QPushButton(QStringLiteral("Tap"), screen);
        other->move(0, 50);
        button->move(0, 100);
        // Children added to a window already on screen stay hidden until shown. The casts give the
        // list a single element type.
        for (QWidget* widget : {static_cast<QWidget*>(wedge), static_cast<QWidget*>(other), static_cast<QWidget*>(button)})
            widget->show();
        int taps = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++taps; });
        QStringList taken;
        bool codesAsk = false;
        // The code is noted before the overlay is raised, so a code that starts a request is
        // already in the list while the count holds back the next one.
        new WedgeCodeReader(wedge, [&](const QString& code) {
            taken << code;
            if (codesAsk)
                overlay().show(QStringLiteral("Please wait..."));
        });
        wedge->setFocus();
        QCOMPARE(QApplication::focusWidget(), wedge);

        overlay().show(QStringLiteral("Please wait..."));
        flushEvents();
        QVERIFY(ActivityView::isIgnoringInput());
        QTest::keyClicks(other, QStringLiteral("99"));
        QCOMPARE(other->text(), QString());
        QTest::keyClicks(wedge, QStringLiteral("8001"));
        QCOMPARE(wedge->text(), QStringLiteral("8001"));
        // Return ends a code: the field is emptied for the next one, which is why it holds just
        // "80" further down and not all the digits typed.
        QTest::keyClick(wedge, Qt::Key_Return);
        QTest::keyClicks(wedge, QStringLiteral("8002"));
        QTest::keyClick(wedge, Qt::Key_Return);
        QTest::keyClicks(wedge, QStringLiteral("80"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 0);
        // Both codes whole and waiting, the third on its way in the field.
        QCOMPARE(wedge->text(), QStringLiteral("80"));
        // Shows that the codes are really held back and not just late: events have run and still
        // nothing was handed over.
        flushEvents();
        QVERIFY(taken.isEmpty());

        // Each code starts a request of its own: the second waits for the first's answer.
        codesAsk = true;
        // The count drops to 0, "8001" is handed over and its own show makes it 1 again, so "8002"
        // stays behind through the next flushEvents. The following hide lets "8002" go in the same
        // way.
        overlay().hide();
        QTRY_COMPARE(taken, QStringList{"8001"});
        flushEvents();
        QCOMPARE(taken, QStringList{"8001"});
        overlay().hide();
        QTRY_COMPARE(taken, (QStringList{"8001", "8002"}));
        overlay().hide();
        flushEvents();
        QCOMPARE(wedge->text(), QStringLiteral("80"));
        // With the overlay down, Return hands the code over at once, so no waiting compare is
        // needed. The digits typed while busy were kept, but did not count as a code until this
        // key.
        QTest::keyClick(wedge, Qt::Key_Return);
        QCOMPARE(taken, (QStringList{"8001", "8002", "80"}));
        // Gives back the show that the code "80" has just raised.
        overlay().hide();
    }

    void hideFromAnotherThreadReleasesOnTheMainThread()
    {
        overlay().show(QStringLiteral("Paying..."));
        flushEvents();
        // Starts as true, so that the false checked below must have come from the worker.
        bool answer = true;
        QThread* worker = QThread::create([&answer] { answer = ActivityView::hide(); });
        worker->start();
        // Blocks the main thread without running its event loop. The queued release therefore
        // cannot run yet, and the count is still 1 after the worker has finished.
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(!answer);
        // The count is only given back once the main thread runs the queued release.
        QCOMPARE(overlay().count(), 1);
        // The retrying compare runs the event loop, and that lets the release through.
        QTRY_COMPARE(overlay().count(), 0);
        QCOMPARE(ActivityView::shared().panel(), nullptr);
        QVERIFY(!ActivityView::isIgnoringInput());
    }

    // The label draws with the size the panel fitted, in the panel's text colour: nothing of the
    // stylesheet reaches it.
    void aLongTextShrinksToFitTheLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        // The keys are looked up in the row's language, so the fitted text may differ from the key
        // shown here.
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("a short text at full size") << "en" << "Loading" << false;
        QTest::newRow("a long text, English") << "en" << "Retrieving settings.Please wait!" << true;
        QTest::newRow("a long text, Italian") << "it" << "Retrieving settings.Please wait!" << true;
    }
    void aLongTextShrinksToFitTheLabel()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(bool, shrinks);
        Localization::setLanguage(language);
        // Runs on each way out, including a failed check, so the language does not leak into other
        // cases.
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        const QString text = localized(key) + QStringLiteral("...");
        ActivityView::show(text);
        flushEvents();
        QLabel* label = panelText();
        QVERIFY(label);
        // Full size is 30 pixels; any smaller size counts as shrunk.
        QCOMPARE(label->font().pixelSize() < 30, shrinks);
        // The floor of the fitting. pixelSize() is -1 for a font set in points, so this also
        // demands a size set in pixels.
        QVERIFY(label->font().pixelSize() >= 8);
        QCOMPARE(label->text(), text);
        // All of it within the label: on one line, or on two when one would not do.
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap())
            QVERIFY(room.contains(metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, text)));
        else
            QVERIFY(metrics.horizontalAdvance(text) <= room.width());
        QCOMPARE(label->palette().color(QPalette::WindowText), ActivityView::settings().textColor);
        grabToImage(window_.get(), QStringLiteral("activity_view_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    }

    // The wait of a fiscal printer ("Please wait") and of a back-office request ("Please
    // wait...") read whole at the till's window size, in both languages: never cut short by a
    // width measured a fraction short.
    void theWaitReadsWholeAtTheTillsWindowSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ending");
        QTest::newRow("printer, English") << "en" << "";
        QTest::newRow("request, English") << "en" << "...";
        QTest::newRow("printer, Italian") << "it" << "";
        QTest::newRow("request, Italian") << "it" << "...";
    }
    void theWaitReadsWholeAtTheTillsWindowSize()
    {
        QFETCH(QString, language);
        QFETCH(QString, ending);
        Localization::setLanguage(language);
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        // The fit is worth checking only at this size; a case that left the window resized would
        // be noticed here.
        QCOMPARE(window_->size(), QSize(1180, 820));
        const QString text = localized(QStringLiteral("Please wait")) + ending;
        ActivityView::show(text);
        flushEvents();
        QLabel* label = panelText();
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QVERIFY(!label->wordWrap());
        // Measured in fractions on purpose: a text 200.4 wide does not fit a label of 200, while
        // whole-number metrics could round that difference away.
        QVERIFY(QFontMetricsF(label->font()).horizontalAdvance(text) <= label->contentsRect().width());
        // geometry() is in the parent's coordinates, so the parent's rectangle has to start at
        // 0,0.
        QVERIFY(QRect(QPoint(), label->parentWidget()->size()).contains(label->geometry()));
        grabToPng(window_.get(), QStringLiteral("activity_view_wait_") + language + (ending.isEmpty() ? "" : "_ellipsis"));
    }

    void panelStaysCentredWhenTheWindowResizes()
    {
        overlay().show(QStringLiteral("Please wait..."));
        flushEvents();
        QWidget* panel = ActivityView::shared().panel();
        QVERIFY(panel);
        // Kept to show that a resize moves the panel but does not change its size.
        const QSize size = panel->size();
        grabToPng(window_.get(), QStringLiteral("activity_view"));
        // Width and height are swapped, as when a tablet is turned upright.
        window_->resize(820, 1180);
        flushEvents();
        QCOMPARE(panel->size(), size);
        QCOMPARE(panel->geometry().center(), window_->rect().center());
        // The window is shared, so it goes back to its standard size.
        window_->resize(Window::kSize);
        flushEvents();
    }
};

// The class has Q_OBJECT in a .cpp, so its moc output is included here, after the class is
// complete.
BREVAN_TEST(ActivityViewTests)
#include "ActivityViewTests.moc"
