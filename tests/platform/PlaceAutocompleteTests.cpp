// The place search: typing asks the installed provider once the user pauses, the answer to the
// latest text alone is listed (at most twenty), a chosen prediction reaches the delegate with its
// place id or without one, and a failure, a missing provider and cancel are told as such.
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/ListRowDelegate.h"
#include "platform/PlaceAutocomplete.h"
#include "platform/Window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace testing_support;

namespace {
// A provider that keeps every request until the test answers it.
class HeldPlaceProvider : public PlacePredictionProvider
{
public:
    // Each entry is one call the search made, held until a test calls its done. Entries are not
    // removed when answered, so at(0) stays the earliest request whatever the order of the
    // answers.
    struct Asked
    {
        QString text;
        int filter = 0;
        Completion done;
    };
    QList<Asked> asked;
    void findPredictions(const QString& text, const AutocompleteFilter& filter, Completion done) override
    {
        asked.append({text, filter.type, std::move(done)});
    }
};

// What the search told its delegate, in order.
class PlaceSearchLog : public AutocompleteViewControllerDelegate
{
public:
    QStringList events;
    void didAutocompleteWithPlace(AutocompleteViewController*, const AutocompletePlace& place) override
    {
        // Both values go in through a single arg() call, so a percent marker inside an id or a
        // name is not replaced in turn.
        events << QStringLiteral("place %1 %2").arg(place.placeID.value_or(QStringLiteral("(none)")), place.name);
    }
    void didFailAutocompleteWithError(AutocompleteViewController*, const QString& error) override
    {
        events << QStringLiteral("failed: ") + error;
    }
    void wasCancelled(AutocompleteViewController*) override { events << QStringLiteral("cancelled"); }
    void didRequestAutocompletePredictions(AutocompleteViewController*) override { events << QStringLiteral("request"); }
    void didUpdateAutocompletePredictions(AutocompleteViewController*) override { events << QStringLiteral("update"); }
};

QList<AutocompletePrediction> placePredictions(int count)
{
    QList<AutocompletePrediction> found;
    for (int n = 1; n <= count; ++n)
        found.append({QStringLiteral("place-%1").arg(n), QStringLiteral("Via Roma, %1").arg(n), QStringLiteral("Milano")});
    return found;
}
}

class PlaceAutocompleteTests : public QObject
{
    Q_OBJECT

    std::shared_ptr<HeldPlaceProvider> provider_;
    // Declared ahead of window_ and so destroyed after it: the search screen is given this
    // object's address as its delegate.
    PlaceSearchLog log_;
    std::unique_ptr<Window> window_;
    QPointer<AutocompleteViewController> search_;

    void typeText(const QString& text)
    {
        search_->searchField()->setFocus();
        QTest::keyClicks(search_->searchField(), text);
    }

private Q_SLOTS:
    // Runs before every test function and every data row, on one shared fixture object, so the log
    // is emptied here. The provider is installed before the screen exists, and the delegate and
    // filter are set before it is shown, so the first search finds all three in place.
    void init()
    {
        provider_ = std::make_shared<HeldPlaceProvider>();
        PlacePredictionProvider::install(provider_);
        log_.events.clear();
        search_ = new AutocompleteViewController;
        search_->delegate = &log_;
        search_->autocompleteFilter.type = AutocompleteFilter::addressType;
        window_ = showInWindow(search_);
    }

    // The window goes first, and pending events run while the test's provider is still installed;
    // only then is the provider taken out.
    void cleanup()
    {
        window_.reset();
        flushEvents();
        PlacePredictionProvider::install(nullptr);
    }

    // The pause is not waited out: the timer is checked to be running with the set delay, then
    // firePendingSearch() runs the waiting search at once.
    void typingAsksOnceThePauseHasPassedAndListsTheLatestAnswer()
    {
        typeText(QStringLiteral("via ro"));
        QVERIFY(search_->typingTimer()->isActive());
        QCOMPARE(search_->typingTimer()->interval(), AutocompleteViewController::kTypingDelayMs);
        QVERIFY(provider_->asked.isEmpty());
        QVERIFY(search_->firePendingSearch());
        QTest::keyClicks(search_->searchField(), QStringLiteral("ma 1"));
        QVERIFY(search_->firePendingSearch());
        QCOMPARE(provider_->asked.size(), 2);
        QCOMPARE(provider_->asked.at(1).text, QStringLiteral("via roma 1"));
        QCOMPARE(provider_->asked.at(1).filter, AutocompleteFilter::addressType);
        // The later answer first, then the earlier one, which is not listed.
        provider_->asked.at(1).done(placePredictions(30), QString());
        provider_->asked.at(0).done(placePredictions(1), QString());
        // Thirty predictions came for the latest text and one for the outdated text. A full list
        // of twenty shows both that the long answer was cut and that the late one did not replace
        // it.
        QCOMPARE(search_->predictionsList()->count(), AutocompleteViewController::kMaximumPredictions);
        QCOMPARE(search_->predictionsList()->item(0)->text(), QStringLiteral("Via Roma, 1"));
        QCOMPARE(search_->predictionsList()->item(0)->data(ListRowDelegate::kSubtitleRole).toString(), QStringLiteral("Milano"));
        QCOMPARE(log_.events, (QStringList{"request", "request", "update", "update"}));
    }

    void aChosenPredictionGoesToTheDelegate_data()
    {
        QTest::addColumn<bool>("withId");
        QTest::addColumn<QString>("event");
        QTest::newRow("with its place id") << true << "place place-1 Via Roma, 1";
        QTest::newRow("without one") << false << "place (none) Via Roma, 1";
    }
    void aChosenPredictionGoesToTheDelegate()
    {
        QFETCH(bool, withId);
        QFETCH(QString, event);
        typeText(QStringLiteral("via"));
        QVERIFY(search_->firePendingSearch());
        QList<AutocompletePrediction> found = placePredictions(2);
        // Clearing the optional id leaves the street and town in place, so the row is still listed
        // and can be tapped.
        if (!withId)
            found[0].placeID.reset();
        provider_->asked.first().done(found, QString());
        QVERIFY(tapRow(search_->predictionsList(), 0));
        QCOMPARE(log_.events.last(), event);
        // The screen stays for its presenter to close.
        QVERIFY(search_);
    }

    // The street in bold over its town, 16 pixels in as every list's rows, on every row alike;
    // a prediction with a town alone shows it as its title.
    void predictionsAreDrawnAsEveryListsRows()
    {
        typeText(QStringLiteral("via"));
        QVERIFY(search_->firePendingSearch());
        QList<AutocompletePrediction> found = placePredictions(3);
        // Without a street the town moves up to the title and no subtitle is left. The pixel
        // checks below therefore cover rows 0 and 1 only, as this row has no second line to
        // measure.
        found[2] = {QStringLiteral("place-town"), QString(), QStringLiteral("Como")};
        provider_->asked.first().done(found, QString());
        QListWidget* list = search_->predictionsList();
        QCOMPARE(list->item(2)->text(), QStringLiteral("Como"));
        QCOMPARE(list->item(2)->data(ListRowDelegate::kSubtitleRole).toString(), QString());
        const QImage picture = grabToImage(window_.get(), QStringLiteral("place-search-predictions"));
        // visualItemRect() is relative to the list's viewport while the picture shows the whole
        // window, so each row is shifted by the viewport's place in the window.
        const QPoint listAt = list->viewport()->mapTo(window_.get(), QPoint(0, 0));
        const QColor title(0x1c, 0x1c, 0x1e);
        const QColor town(0x6d, 0x6d, 0x72);
        for (int row = 0; row < 2; ++row) {
            const QRect area = list->visualItemRect(list->item(row)).translated(listAt);
            QVERIFY(area.height() >= 44);
            // The row is cut into halves, one line of text in each: a height of 44 gives 22 and
            // 22, an odd 45 gives 23 and 23 that share the middle pixel row.
            const QRect upper = area.adjusted(0, 0, 0, -area.height() / 2);
            const QRect lower = area.adjusted(0, area.height() / 2, 0, 0);
            // Where the first letter's ink starts: at the inset, or a pixel or two in.
            for (const int start : {inkStart(picture, upper, title, 40), inkStart(picture, lower, town, 20)})
                QVERIFY2(start >= ListRowDelegate::kInset && start <= ListRowDelegate::kInset + 2, qPrintable(QString::number(start)));
            // The two text colours lie at least 81 levels apart in each channel (0x6d less 0x1c),
            // so title-coloured ink here would mean the street had reached the town's line.
            QVERIFY(countNear(picture, lower, title, 20) == 0);
        }
    }

    void failuresAndCancelAreTold()
    {
        typeText(QStringLiteral("via"));
        QVERIFY(search_->firePendingSearch());
        provider_->asked.first().done(std::nullopt, QStringLiteral("no answer"));
        QCOMPARE(log_.events, (QStringList{"request", "update", "failed: no answer"}));
        QVERIFY(clickButton(search_, QStringLiteral("placeSearchCancel")));
        QCOMPARE(log_.events.last(), QStringLiteral("cancelled"));
        // Without a provider every search fails.
        PlacePredictionProvider::install(nullptr);
        log_.events.clear();
        QTest::keyClicks(search_->searchField(), QStringLiteral("x"));
        QVERIFY(search_->firePendingSearch());
        // Waited for, since the failure need not have come when firePendingSearch() returns. The
        // log was emptied after the cancel, so the three events belong to this search alone.
        QTRY_COMPARE(log_.events.size(), 3);
        QCOMPARE(log_.events.first(), QStringLiteral("request"));
        QVERIFY(log_.events.last().startsWith(QStringLiteral("failed: ")));
    }

    void anEmptyTextAsksNothing()
    {
        typeText(QStringLiteral(" "));
        // The space does leave a search pending, as firePendingSearch() returns true, but a blank
        // text ends there: the provider is not asked and the delegate hears neither a request nor
        // an update.
        QVERIFY(search_->firePendingSearch());
        QVERIFY(provider_->asked.isEmpty());
        QCOMPARE(search_->predictionsList()->count(), 0);
        QVERIFY(log_.events.isEmpty());
    }
};

BREVAN_TEST(PlaceAutocompleteTests)
#include "PlaceAutocompleteTests.moc"
