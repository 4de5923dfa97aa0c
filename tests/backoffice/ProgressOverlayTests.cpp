/*
 * Checks that the progress overlay and the network activity indicator count their users: the first
 * show or begin makes them appear, the last hide or end takes them away, and surplus closes change
 * nothing. A recording subclass is installed as the current overlay and logs each drawing hook as
 * text, so the exact order of drawing calls can be compared.
 */
#include "TestRegistry.h"

#include "backoffice/ProgressOverlay.h"

#include <QTest>

namespace {
// What a drawing overlay is asked to do.
class RecordingOverlay : public ProgressOverlay
{
public:
    QStringList calls;

protected:
    void presentOverlay(const QString& text, bool blockTouches) override
    {
        calls << QStringLiteral("present %1%2").arg(text, blockTouches ? QStringLiteral(" blocking") : QString());
    }
    void changeText(const QString& text) override { calls << QStringLiteral("text %1").arg(text); }
    void removeOverlay() override { calls << QStringLiteral("remove"); }
};
}

class ProgressOverlayTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appearsWithTheFirstCountAndGoesWithTheLast()
    {
        RecordingOverlay overlay;
        ProgressOverlay::setCurrent(&overlay);
        ProgressOverlay& current = ProgressOverlay::current();
        QCOMPARE(&current, &overlay);

        current.hide(); // nothing outstanding: nothing happens
        current.show(QStringLiteral("Loading..."));
        // Already up, so only the text changes: the log gets "text Saving" and the false flag
        // leaves no trace in it.
        current.show(QStringLiteral("Saving"), false);
        QCOMPARE(current.count(), 2);
        QCOMPARE(current.text(), QStringLiteral("Saving"));
        current.hide();
        QVERIFY(current.isShown());
        current.hide();
        current.hide();
        QCOMPARE(current.count(), 0);
        QCOMPARE(overlay.calls, (QStringList{"present Loading... blocking", "text Saving", "remove"}));

        // The overlay is a local, so it has to be uninstalled before it goes out of scope.
        ProgressOverlay::setCurrent(nullptr);
        QVERIFY(&ProgressOverlay::current() != &overlay);
    }

    void indicatorCountsLikeTheOverlay()
    {
        NetworkActivityIndicator::begin();
        NetworkActivityIndicator::begin();
        NetworkActivityIndicator::end();
        QVERIFY(NetworkActivityIndicator::isVisible());
        NetworkActivityIndicator::end();
        // One end() more than begin(): the count must stop at 0.
        NetworkActivityIndicator::end();
        QVERIFY(!NetworkActivityIndicator::isVisible());
        QCOMPARE(NetworkActivityIndicator::count(), 0);
    }
};

BREVAN_TEST(ProgressOverlayTests)
#include "ProgressOverlayTests.moc"
