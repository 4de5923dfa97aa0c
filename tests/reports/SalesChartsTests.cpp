// The sales charts: the 24 month slots and what a reply puts in them, the value axis's lower
// bound, the slices of a year and their colours, failed loads, and the redraw after a resize.
#include "ReportsTestSupport.h"
#include "TestRegistry.h"

#include "records/CustomerCompanionRecords.h"
#include "reports/ReportChartsViewController.h"
#include "ui/ChartSettings.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QJsonArray>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QTimer>
#include <QValueAxis>
#include <cmath>
#include <limits>

using namespace reports_testing;

using FamilyRows = QList<QPair<qint64, double>>;

namespace {

// The same two constants register the fake replies and look the requests up again, so a screen
// that asked another address would get neither list.
const QByteArray salesPath = odataPath + "WSSalesView";
const QByteArray familySalesPath = odataPath + "WSFamilySalesView";

// The total goes in as text, so each test that uses it also covers the reading of numbers sent as
// strings. QString::number keeps six significant digits: 5201.7 passes whole, but a total with
// more digits would be rounded before the screen sees it.
QJsonObject monthJson(int year, int month, double total)
{
    return QJsonObject{{"Year", year}, {"Month", month}, {"Total", QString::number(total)}, {"RowNumber", month}};
}

// CreateTime is a bare year, not a timestamp, and that year decides which pie the row counts in.
// The value travels as text, as in monthJson.
QJsonObject familyJson(int year, qint64 id, const QString& name, double value)
{
    return QJsonObject{{"CreateTime", year}, {"ProductFamilyId", id}, {"ProductFamilyName", name},
                       {"SalesNetValue", QString::number(value)}};
}

// Builds the records directly instead of decoding a reply, so values such as 0.10, NaN or 1e300
// reach the slice calculation as the exact doubles the test gave. Names follow the id (7 becomes
// F7), which lets the expected text tell the rows apart.
QList<std::shared_ptr<ContactBestseller>> families(const FamilyRows& rows, int year = 2026)
{
    QList<std::shared_ptr<ContactBestseller>> list;
    for (const auto& [id, value] : rows) {
        auto row = std::make_shared<ContactBestseller>();
        row->createTime = year;
        row->productFamilyId = id;
        row->productFamilyName = QStringLiteral("F%1").arg(id);
        row->salesNetValue = value;
        list.append(row);
    }
    return list;
}

// The contrast ratio of two opaque colours, from their relative luminance (1 to 21).
double contrastRatio(const QColor& one, const QColor& other)
{
    // Undoes the sRGB curve on each channel (0 to 1) before weighting them, as contrast is defined
    // on linear light. White gives 1, black 0, pure red 0.2126 and pure green 0.7152. Alpha is not
    // read, hence the need for opaque colours.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one);
    const double b = luminance(other);
    // The lighter colour goes on top, so the order of the arguments does not matter, and the 0.05
    // keeps black from dividing by zero. White on black is 1.05 / 0.05 = 21; pure green on white
    // is 1.05 / 0.7652, about 1.4.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Turns the slices into one line such as "F1:40 Others:15", so a single comparison checks their
// names, shares, order and number. No slices give an empty text.
QString describe(const QList<ReportChartsViewController::Slice>& slices)
{
    QStringList parts;
    for (const auto& slice : slices)
        parts << QStringLiteral("%1:%2").arg(slice.productFamilyName).arg(slice.percentage);
    return parts.join(QLatin1Char(' '));
}

}

// Each test gives the fake server its two replies, shows the screen through showCharts, then reads
// the screen's fields and the Qt chart objects it built. The pointer to the screen does not own it
// and turns null once the screen is destroyed.
class SalesChartsTests : public ReportsTestBase
{
    Q_OBJECT

    QPointer<ReportChartsViewController> screen_;

    // Both replies must be in place before the screen is shown, because showing it sets off the
    // two loads. The tests read the charts right after this returns.
    void showCharts(const Reply& salesReply, const Reply& familyReply)
    {
        server_->on("GET", salesPath, salesReply);
        server_->on("GET", familySalesPath, familyReply);
        screen_ = make<ReportChartsViewController>(QStringLiteral("reportChartsViewController"));
        showScreen(screen_);
    }

    // Index 0 is last year's area and 1 this year's. A missing view, an index past the end or a
    // series of another type all give null, which callers should check before use.
    static QAreaSeries* yearSeries(QChartView* view, int index)
    {
        return view && view->chart() ? qobject_cast<QAreaSeries*>(view->chart()->series().value(index)) : nullptr;
    }

private Q_SLOTS:
    // The screens are registered once for the class, while init and cleanup run around every test
    // function and every data row, so rows share no server replies or screen.
    void initTestCase() { registerReportTestScreens(); }
    void init() { setUpReports(); }
    void cleanup() { tearDownReports(); }

    // Slots 0 to 11 are last year's months and 12 to 23 this year's: March of last year lands in
    // slot 2, January of this year in 12 and February in 13. The row two years back carries -999
    // so that, if it were counted, both the slots and the axis floor would show it.
    void monthSlotsTakeTheirYearsTotals()
    {
        showCharts(Reply::json(200, listReply({monthJson(2025, 3, 1200), monthJson(2026, 1, 800),
                                               monthJson(2026, 2, -50), monthJson(2024, 5, -999)})),
                   Reply::json(200, listReply({})));
        QCOMPARE(queryOf(requestsTo(salesPath).first()), QStringLiteral("$filter=StoreId eq 12&$orderby=Year,Month"));
        QCOMPARE(queryOf(requestsTo(familySalesPath).first()),
                 QStringLiteral("$filter=StoreId eq 12&$orderby=CreateTime,SalesNetValue desc"));
        // All 24 slots exist although only three rows fall in the two years.
        QCOMPARE(screen_->sales.size(), 24);
        QCOMPARE(screen_->lastYear, 2025);
        QCOMPARE(screen_->thisYear, 2026);
        QCOMPARE(screen_->sales.at(0)->monthName, std::optional<QString>(QStringLiteral("JAN")));
        // The axis value is cut down to its slot, not rounded: 11.7 is still slot 11, December,
        // where rounding would move on to slot 12 of the next year. 24 lies one past the last
        // slot, so it has no name.
        QCOMPARE(screen_->stringForValue(11.7), QStringLiteral("DEC"));
        QCOMPARE(screen_->stringForValue(24), QString());
        QCOMPARE(screen_->sales.at(2)->total, std::optional<double>(1200));
        QCOMPARE(screen_->sales.at(12)->total, std::optional<double>(800));
        QCOMPARE(screen_->sales.at(13)->total, std::optional<double>(-50));
        // Another year changes nothing; the lowest month total is the axis's floor.
        QCOMPARE(screen_->minValue, -50.0);
        auto* last = yearSeries(screen_->lineChart, 0);
        auto* current = yearSeries(screen_->lineChart, 1);
        QVERIFY(last && current);
        QCOMPARE(last->name(), QStringLiteral("2025"));
        QCOMPARE(current->name(), QStringLiteral("2026"));
        // Both years share one axis of months from 0 to 11, so this year's February, slot 13, is
        // drawn at x = 1, above last year's February.
        QCOMPARE(last->upperSeries()->at(2), QPointF(2, 1200));
        QCOMPARE(current->upperSeries()->at(1), QPointF(1, -50));
        QCOMPARE(last->pen().color(), QColor(255, 0, 0));
        // The half-transparent fill lets last year's area show through where the two overlap.
        QCOMPARE(current->brush().color(), QColor::fromRgbF(0, 1, 0, 0.5f));
        // This year's values are written over its line as whole numbers, last year's are not.
        QStringList written;
        for (QGraphicsSimpleTextItem* label : screen_->valueLabels())
            written << label->text();
        // Months without a row are written as 0, so there are always twelve labels here.
        QCOMPARE(written, (QStringList{"800", "-50", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
        // The labels are items of their own, not extra series. yearSeries relies on this, since it
        // finds the years by position.
        QCOMPARE(screen_->lineChart->chart()->series().size(), 2);
        auto* values = screen_->lineChart->chart()->findChild<QValueAxis*>(QStringLiteral("valueAxis"));
        QVERIFY(values);
        QCOMPARE(values->min(), -50.0);
        QCOMPARE(screen_->lineChart->chart()->animationDuration(), 2000);
        // A later reply with higher totals keeps the floor.
        screen_->salesLoaded(QList<std::shared_ptr<Sales>>{});
        // Handing the list straight to salesLoaded stands for a second reply without a new
        // request. The floor only moves down between replies, so -50 stays although no slot holds
        // it any longer.
        screen_->salesLoaded(decodeRecord<SalesResponse>(listReply({monthJson(2026, 2, 10)}))->value);
        QCOMPARE(screen_->minValue, -50.0);
        // A new total replaces the slot's old one: 10, not -50 + 10 = -40.
        QCOMPARE(screen_->sales.at(13)->total, std::optional<double>(10));
    }

    // Shares are percentages of the year's sum. The first four rows keep their names and the rest
    // are summed into Others: with 40, 20, 15, 10, 10 and 5 the sum is 100, and the last two make
    // Others 10 + 5 = 15.
    void slicesOfAYear_data()
    {
        QTest::addColumn<FamilyRows>("rows");
        QTest::addColumn<QString>("slices");
        QTest::newRow("four families: no Others") << FamilyRows{{1, 40}, {2, 30}, {3, 20}, {4, 10}}
                                                  << "F1:40 F2:30 F3:20 F4:10";
        QTest::newRow("the rest goes to Others") << FamilyRows{{1, 40}, {2, 20}, {3, 15}, {4, 10}, {5, 10}, {6, 5}}
                                                 << "F1:40 F2:20 F3:15 F4:10 Others:15";
        // The rest is 7 - 7 = 0, so the year still sums to 100 and the four named shares do not
        // move.
        QTest::newRow("a rest that sums to 0 leaves Others out")
            << FamilyRows{{1, 40}, {2, 30}, {3, 20}, {4, 10}, {5, 7}, {6, -7}} << "F1:40 F2:30 F3:20 F4:10";
        // A sum of 0 leaves nothing to divide by, so the answer is an empty list rather than
        // infinite shares.
        QTest::newRow("a year whose values sum to 0 has no slices") << FamilyRows{{1, 10}, {2, -10}} << "";
        // In cents: 0.10 + 0.20 - 0.30 is nothing, not a binary 5.55e-17 of shares in the 10^17 %.
        QTest::newRow("a year whose cents sum to 0 has no slices") << FamilyRows{{1, 0.10}, {2, 0.20}, {3, -0.30}} << "";
        // Added as doubles, this rest would be about 5.55e-17 instead of 0 and would bring in an
        // Others slice of practically nothing.
        QTest::newRow("a rest whose cents sum to 0 leaves Others out")
            << FamilyRows{{1, 40}, {2, 30}, {3, 20}, {4, 10}, {5, 0.10}, {6, 0.20}, {7, -0.30}} << "F1:40 F2:30 F3:20 F4:10";
        // NaN would turn every share into NaN, and 1e300 would push the real ones down to 0. Both
        // stay in the list with a share of 0 but are left out of the sum, so 50 of 100 is still
        // 50.
        QTest::newRow("values that are no amounts count nothing")
            << FamilyRows{{1, 50}, {2, std::numeric_limits<double>::quiet_NaN()}, {3, 1e300}, {4, 50}} << "F1:50 F2:0 F3:0 F4:50";
        QTest::newRow("no rows") << FamilyRows{} << "";
    }
    void slicesOfAYear()
    {
        QFETCH(FamilyRows, rows);
        QFETCH(QString, slices);
        auto list = families(rows);
        list += families({{9, 1000}}, 2025); // another year takes no share
        // The list holds shared pointers, so summing or rounding inside a row would change the
        // caller's records too. That is why the first row's value is compared afterwards; with no
        // rows for the year, the first one is the 1000 of the year before.
        QCOMPARE(describe(ReportChartsViewController::slicesOfYear(list, 2026)), slices);
        // The reply stays as it came.
        if (!list.isEmpty())
            QCOMPARE(list.first()->salesNetValue, std::optional<double>(rows.isEmpty() ? 1000 : rows.first().second));
    }

    // This year's values sum to 1000. The first four families take 50, 25, 10 and 7.5 percent, and
    // the last two, 50 + 25 = 75, make up Others with 7.5: five slices from six rows. Last year
    // has a single family and so a single slice.
    void bothPiesAreDrawnWithTheirFamilyColours()
    {
        showCharts(Reply::json(200, listReply({})),
                   Reply::json(200, listReply({familyJson(2025, 3, "Frames", 300), familyJson(2026, 3, "Frames", 500),
                                               familyJson(2026, 7, "Lenses", 250), familyJson(2026, 9, "Solutions", 100),
                                               familyJson(2026, 11, "Cases", 75), familyJson(2026, 12, "Sunglasses", 50),
                                               familyJson(2026, 13, "Straps", 25)})));
        // The current year's pie sits in lastYearView, the previous year's in thisYearView.
        QCOMPARE(screen_->currentYearPieChart->parentWidget(), screen_->lastYearView.data());
        QCOMPARE(screen_->previousYearPieChart->parentWidget(), screen_->thisYearView.data());
        auto* current = qobject_cast<QPieSeries*>(screen_->currentYearPieChart->chart()->series().value(0));
        QVERIFY(current);
        QCOMPARE(current->count(), 5);
        QCOMPARE(current->slices().at(0)->label(), QStringLiteral("50%"));
        // The colour follows the family's id, 3 here, not the slice's position, which is how a
        // family keeps its colour in both pies.
        QCOMPARE(current->slices().at(0)->color(), ChartSettings::colorForIndex(3));
        QCOMPARE(current->slices().at(4)->label(), QStringLiteral("7.5%"));
        // Others stands for no single family, so it has a fixed green instead of a colour looked
        // up by id.
        QCOMPARE(current->slices().at(4)->color(), QColor::fromRgbF(0, 1, 0, 1));
        QCOMPARE(current->slices().at(4)->labelPosition(), QPieSlice::LabelOutside);
        QCOMPARE(screen_->currentYearPieChart->chart()->title(), QStringLiteral("Sales per family (2026)"));
        QCOMPARE(screen_->previousYearPieChart->chart()->title(), QStringLiteral("Sales per family (2025)"));
        auto* previous = qobject_cast<QPieSeries*>(screen_->previousYearPieChart->chart()->series().value(0));
        QCOMPARE(previous->count(), 1);
        QCOMPARE(previous->slices().at(0)->color(), ChartSettings::colorForIndex(3));
        // The label exists even when there is data and is merely hidden. isHidden reads the
        // label's own state, whereas isVisible would also be false if a parent were not on screen.
        QVERIFY(screen_->previousYearPieChart->findChild<QLabel*>("noDataLabel")->isHidden());
    }

    void failedLoads_data()
    {
        QTest::addColumn<bool>("salesFail");
        QTest::newRow("monthly sales failed: the alert, no line chart") << true;
        QTest::newRow("family sales failed: empty pies") << false;
    }
    // One load fails and the other answers with an empty list, so the pies have nothing to show in
    // either row and the loop at the end holds for both.
    void failedLoads()
    {
        QFETCH(bool, salesFail);
        showCharts(salesFail ? Reply::withStatus(500, "down") : Reply::json(200, listReply({})),
                   salesFail ? Reply::json(200, listReply({})) : Reply::withStatus(500, "down"));
        if (salesFail) {
            QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
            QCOMPARE(alerts().last().message, QStringLiteral("An error has occurred.\nPlease try again!"));
            QVERIFY(!screen_->lineChart);
        } else {
            // A failed family load raises no alert: the pies' own text is all the user gets. The
            // line chart is still drawn, since an empty sales reply is a valid one.
            QCOMPARE(alerts().count(), 0);
            QVERIFY(screen_->lineChart);
        }
        for (QChartView* pie : {screen_->currentYearPieChart.data(), screen_->previousYearPieChart.data()}) {
            auto* empty = pie->findChild<QLabel*>("noDataLabel");
            QVERIFY(empty && !empty->isHidden());
            QCOMPARE(empty->text(), QStringLiteral("No data available"));
        }
    }

    // The pies below the line chart share their row in equal halves, whatever each holds.
    void thePiesShareTheirRowEqually_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("landscape") << QSize(1180, 820);
        QTest::newRow("portrait") << QSize(768, 1024);
    }
    // The contents are uneven on purpose, five families with long names against one, because a
    // layout that sized the pies by what they hold would show up here.
    void thePiesShareTheirRowEqually()
    {
        QFETCH(QSize, windowSize);
        showCharts(Reply::json(200, listReply({monthJson(2026, 4, 300)})),
                   Reply::json(200, listReply({familyJson(2025, 3, "Frames", 300), familyJson(2026, 3, "Frames", 500),
                                               familyJson(2026, 7, "Progressive lenses", 250),
                                               familyJson(2026, 9, "Contact lens solutions", 100),
                                               familyJson(2026, 11, "Cases", 75), familyJson(2026, 12, "Sunglasses", 50)})));
        window_->resize(windowSize);
        settle();
        QTRY_VERIFY(screen_->lastYearView->width() > 0);
        // An odd width cannot be halved exactly, so one pixel of difference is allowed.
        QVERIFY2(std::abs(screen_->lastYearView->width() - screen_->thisYearView->width()) <= 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(screen_->lastYearView->width()).arg(screen_->thisYearView->width())));
        QCOMPARE(screen_->lastYearView->height(), screen_->thisYearView->height());
    }

    // What a user sees of the values written over this year's line, wherever its highest month
    // falls and with last year's line above or below it, in both languages: each label reads
    // whole (its ink in the picture is its text drawn alone: nothing cut, nothing across it), in
    // a shade that reads on what lies under it (contrast of at least 4.5 to 1), inside the plot,
    // with no pixel of either line in its box, and written as a whole number.
    void everyValueLabelReadsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QList<double>>("thisYear"); // from January
        QTest::addColumn<QList<double>>("lastYear");
        // The 5201.7 is there for the rounding: its label must read 5202. The peak of 13190 moves
        // between the lists because a label at the top or at either edge has the least room inside
        // the plot.
        const QList<double> middle{9404, 10247, 11850, 9900, 10100, 13190, 10400, 8800, 9600, 10300, 5201.7, 9700};
        const QList<double> january{13190, 10247, 9404, 9900, 10100, 9800, 10400, 8800, 9600, 10300, 9850, 9700};
        const QList<double> december{9404, 10247, 9900, 9850, 10100, 9800, 10400, 8800, 9600, 10300, 5201.7, 13190};
        const QList<double> lastYear{10900, 11500, 12100, 10300, 10800, 11200, 11700, 9900, 10400, 10900, 11400, 9600};
        for (const char* language : {"en", "it"}) {
            QTest::addRow("%s, the highest month mid-year, last year above in places", language) << language << middle << lastYear;
            QTest::addRow("%s, the highest month in January", language) << language << january << lastYear;
            QTest::addRow("%s, the highest month in December", language) << language << december << lastYear;
        }
        // Only three months are given; the other nine must read 0, and -300 puts the floor of the
        // axis below zero.
        QTest::newRow("en, a month below zero, no last year") << "en" << QList<double>{-300, 1200, 50} << QList<double>{};
        // The parentheses matter: twelve values of 80, where braces would make a list of the two
        // values 12 and 80. Both years' lines then run over each other.
        QTest::newRow("en, every month the same") << "en" << QList<double>(12, 80) << QList<double>(12, 80);
    }
    void everyValueLabelReadsWhole()
    {
        QFETCH(QString, language);
        QFETCH(QList<double>, thisYear);
        QFETCH(QList<double>, lastYear);
        // Set before the screen is made, so that its texts are built in this language.
        Localization::setLanguage(language);
        QJsonArray months;
        for (qsizetype i = 0; i < thisYear.size(); ++i)
            months.append(monthJson(2026, int(i) + 1, thisYear.at(i)));
        for (qsizetype i = 0; i < lastYear.size(); ++i)
            months.append(monthJson(2025, int(i) + 1, lastYear.at(i)));
        showCharts(Reply::json(200, listReply(months)), Reply::json(200, listReply({})));
        window_->resize(1180, 820);
        // Drawn and laid out at the window's size, no redraw pending.
        auto* redraw = screen_->findChild<QTimer*>(QStringLiteral("redrawTimer"));
        QVERIFY(redraw);
        // A resize replaces the chart, and its labels with it, so the view and labels are fetched
        // only after the redraw timer has stopped and the plot has a real height. Pointers taken
        // earlier could belong to a chart already gone.
        QTRY_VERIFY(!redraw->isActive() && screen_->lineChart && screen_->lineChart->chart()->plotArea().height() > 100);
        settle();
        QChartView* view = screen_->lineChart;
        QString name = QString::fromLatin1(QTest::currentDataTag());
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        const QImage picture = grabToImage(window_.get(), QStringLiteral("reports-charts-labels-") + name);
        const QList<QGraphicsSimpleTextItem*> labels = screen_->valueLabels();
        QCOMPARE(labels.size(), 12);
        const QPoint viewAt = view->viewport()->mapTo(window_.get(), QPoint(0, 0));
        // The picture shows the whole window, so the plot area goes from chart to scene to
        // viewport, and is then shifted by the viewport's place in the window. The label boxes
        // take the same path, which makes the two comparable.
        const QRect plot = view->mapFromScene(view->chart()->mapToScene(view->chart()->plotArea())).boundingRect().translated(viewAt);
        for (qsizetype month = 0; month < labels.size(); ++month) {
            QGraphicsSimpleTextItem* label = labels.at(month);
            const QString where = QStringLiteral("the label of month %1 (%2)").arg(month + 1).arg(label->text());
            // Months past the end of the list read as 0 through value(), matching the empty slots.
            // The text has no thousands separator in either language: 13190, not 13,190.
            QCOMPARE(label->text(), QString::number(std::llround(thisYear.value(month))));
            QVERIFY2(label->isVisible(), qPrintable(where));
            const QRect box = view->mapFromScene(label->sceneBoundingRect()).boundingRect().translated(viewAt);
            QVERIFY2(plot.contains(box), qPrintable(where + QStringLiteral(" outside the plot")));
            // The text drawn alone, where the picture shows it.
            QImage alone(box.size(), QImage::Format_RGB32);
            // White is the reference ground: a pixel still pure white after the drawing is one the
            // text does not touch, which the contrast check below relies on.
            alone.fill(Qt::white);
            {
                QPainter painter(&alone);
                // With the view's own render hints the edges are smoothed alike; otherwise the
                // letters' rims could differ without anything being wrong.
                painter.setRenderHints(view->renderHints());
                QStyleOptionGraphicsItem option;
                label->paint(&painter, &option, nullptr);
            }
            const QImage shown = picture.copy(box).convertToFormat(QImage::Format_RGB32);
            int differing = 0;
            // Bare pixels are compared too, so this catches not only cut letters but also a line
            // or the green fill showing behind them. The tolerance of 24 leaves room for slight
            // differences in drawing.
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x)
                    differing += isNear(shown.pixelColor(x, y), alone.pixelColor(x, y), 24) ? 0 : 1;
            QVERIFY2(differing == 0, qPrintable(where + QStringLiteral(": %1 pixels differ from the text alone").arg(differing)));
            // Contrast of its ink with what lies under it, at every pixel its text leaves bare.
            const QColor ink = label->brush().color();
            for (int y = 0; y < box.height(); ++y) {
                for (int x = 0; x < box.width(); ++x) {
                    // Pixels with even a trace of ink are skipped, since a smoothed edge blends
                    // text and ground and would have a low contrast with the ink by nature.
                    if (alone.pixel(x, y) != qRgb(255, 255, 255))
                        continue;
                    QVERIFY2(contrastRatio(ink, shown.pixelColor(x, y)) >= 4.5,
                             qPrintable(where + QStringLiteral(": %1 on %2").arg(ink.name(), shown.pixelColor(x, y).name())));
                }
            }
            // Neither year's line in its box.
            for (const QColor& line : {QColor(255, 0, 0), QColor(0, 255, 0)})
                QVERIFY2(countNear(picture, box, line, 40) == 0, qPrintable(where + QStringLiteral(" crossed by a line")));
        }
        // Last year's values are not written; each label is a shade of this year's green.
        const QColor ink = labels.first()->brush().color();
        // The label's green has to be darker than the line's: pure green on white reaches only
        // about 1.4 to 1, while a shade with no red or blue meets 4.5 up to a green level of 138.
        QVERIFY(ink.green() > 3 * std::max(ink.red(), ink.blue()) && ink.green() < 255);
    }

    // A resize builds new chart views from the data already held, so the point for April must come
    // back at x = 3 with no request sent.
    void aNewSizeRedrawsWithoutAsking()
    {
        showCharts(Reply::json(200, listReply({monthJson(2026, 4, 300)})),
                   Reply::json(200, listReply({familyJson(2026, 3, "Frames", 500)})));
        // Guarded pointers turn null when the old views are deleted. A plain pointer could match
        // by chance if a new view were given the same address.
        QPointer<QChartView> line = screen_->lineChart;
        QPointer<QChartView> pie = screen_->currentYearPieChart;
        // Emptied after the first load and before the resize, so that a request counted below can
        // only come from the redraw.
        server_->clear();
        window_->resize(768, 1024);
        settle();
        QTRY_VERIFY(screen_->lineChart != line);
        // Checked without a wait of its own: the pies are replaced in the same redraw as the line
        // chart.
        QVERIFY(screen_->currentYearPieChart != pie);
        QCOMPARE(server_->requests().size(), 0);
        QCOMPARE(yearSeries(screen_->lineChart, 1)->upperSeries()->at(3), QPointF(3, 300));
        QCOMPARE(screen_->lineChart->size(), screen_->radarChartView->size());
    }
};

BREVAN_TEST(SalesChartsTests)

#include "SalesChartsTests.moc"
