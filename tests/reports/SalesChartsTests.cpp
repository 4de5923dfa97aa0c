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
#include <QFontMetricsF>
#include <QJsonArray>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QTimer>
#include <QValueAxis>
#include <limits>

using namespace reports_testing;

using FamilyRows = QList<QPair<qint64, double>>;

namespace {

const QByteArray salesPath = odataPath + "WSSalesView";
const QByteArray familySalesPath = odataPath + "WSFamilySalesView";

QJsonObject monthJson(int year, int month, double total)
{
    return QJsonObject{{"Year", year}, {"Month", month}, {"Total", QString::number(total)}, {"RowNumber", month}};
}

QJsonObject familyJson(int year, qint64 id, const QString& name, double value)
{
    return QJsonObject{{"CreateTime", year}, {"ProductFamilyId", id}, {"ProductFamilyName", name},
                       {"SalesNetValue", QString::number(value)}};
}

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

QString describe(const QList<ReportChartsViewController::Slice>& slices)
{
    QStringList parts;
    for (const auto& slice : slices)
        parts << QStringLiteral("%1:%2").arg(slice.productFamilyName).arg(slice.percentage);
    return parts.join(QLatin1Char(' '));
}

}

class SalesChartsTests : public ReportsTestBase
{
    Q_OBJECT

    QPointer<ReportChartsViewController> screen_;

    void showCharts(const Reply& salesReply, const Reply& familyReply)
    {
        server_->on("GET", salesPath, salesReply);
        server_->on("GET", familySalesPath, familyReply);
        screen_ = make<ReportChartsViewController>(QStringLiteral("reportChartsViewController"));
        showScreen(screen_);
    }

    static QAreaSeries* yearSeries(QChartView* view, int index)
    {
        return view && view->chart() ? qobject_cast<QAreaSeries*>(view->chart()->series().value(index)) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { registerReportTestScreens(); }
    void init() { setUpReports(); }
    void cleanup() { tearDownReports(); }

    void monthSlotsTakeTheirYearsTotals()
    {
        showCharts(Reply::json(200, listReply({monthJson(2025, 3, 1200), monthJson(2026, 1, 800),
                                               monthJson(2026, 2, -50), monthJson(2024, 5, -999)})),
                   Reply::json(200, listReply({})));
        QCOMPARE(queryOf(requestsTo(salesPath).first()), QStringLiteral("$filter=StoreId eq 12&$orderby=Year,Month"));
        QCOMPARE(queryOf(requestsTo(familySalesPath).first()),
                 QStringLiteral("$filter=StoreId eq 12&$orderby=CreateTime,SalesNetValue desc"));
        QCOMPARE(screen_->sales.size(), 24);
        QCOMPARE(screen_->lastYear, 2025);
        QCOMPARE(screen_->thisYear, 2026);
        QCOMPARE(screen_->sales.at(0)->monthName, std::optional<QString>(QStringLiteral("JAN")));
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
        QCOMPARE(last->upperSeries()->at(2), QPointF(2, 1200));
        QCOMPARE(current->upperSeries()->at(1), QPointF(1, -50));
        QCOMPARE(last->pen().color(), QColor(255, 0, 0));
        QCOMPARE(current->brush().color(), QColor::fromRgbF(0, 1, 0, 0.5f));
        // This year's values are written over its line, last year's are not.
        auto* values0 = qobject_cast<QLineSeries*>(screen_->lineChart->chart()->series().value(2));
        QVERIFY(values0 && values0->pointLabelsVisible());
        QCOMPARE(values0->points(), current->upperSeries()->points());
        QCOMPARE(values0->pointLabelsColor(), QColor(0, 255, 0));
        QCOMPARE(screen_->lineChart->chart()->series().size(), 3);
        auto* values = screen_->lineChart->chart()->findChild<QValueAxis*>(QStringLiteral("valueAxis"));
        QVERIFY(values);
        QCOMPARE(values->min(), -50.0);
        QCOMPARE(screen_->lineChart->chart()->animationDuration(), 2000);
        // A later reply with higher totals keeps the floor.
        screen_->salesLoaded(QList<std::shared_ptr<Sales>>{});
        screen_->salesLoaded(decodeRecord<SalesResponse>(listReply({monthJson(2026, 2, 10)}))->value);
        QCOMPARE(screen_->minValue, -50.0);
        QCOMPARE(screen_->sales.at(13)->total, std::optional<double>(10));
    }

    void slicesOfAYear_data()
    {
        QTest::addColumn<FamilyRows>("rows");
        QTest::addColumn<QString>("slices");
        QTest::newRow("four families: no Others") << FamilyRows{{1, 40}, {2, 30}, {3, 20}, {4, 10}}
                                                  << "F1:40 F2:30 F3:20 F4:10";
        QTest::newRow("the rest goes to Others") << FamilyRows{{1, 40}, {2, 20}, {3, 15}, {4, 10}, {5, 10}, {6, 5}}
                                                 << "F1:40 F2:20 F3:15 F4:10 Others:15";
        QTest::newRow("a rest that sums to 0 leaves Others out")
            << FamilyRows{{1, 40}, {2, 30}, {3, 20}, {4, 10}, {5, 7}, {6, -7}} << "F1:40 F2:30 F3:20 F4:10";
        QTest::newRow("a year whose values sum to 0 has no slices") << FamilyRows{{1, 10}, {2, -10}} << "";
        // In cents: 0.10 + 0.20 - 0.30 is nothing, not a binary 5.55e-17 of shares in the 10^17 %.
        QTest::newRow("a year whose cents sum to 0 has no slices") << FamilyRows{{1, 0.10}, {2, 0.20}, {3, -0.30}} << "";
        QTest::newRow("a rest whose cents sum to 0 leaves Others out")
            << FamilyRows{{1, 40}, {2, 30}, {3, 20}, {4, 10}, {5, 0.10}, {6, 0.20}, {7, -0.30}} << "F1:40 F2:30 F3:20 F4:10";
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
        QCOMPARE(describe(ReportChartsViewController::slicesOfYear(list, 2026)), slices);
        // The reply stays as it came.
        if (!list.isEmpty())
            QCOMPARE(list.first()->salesNetValue, std::optional<double>(rows.isEmpty() ? 1000 : rows.first().second));
    }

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
        QCOMPARE(current->slices().at(0)->color(), ChartSettings::colorForIndex(3));
        QCOMPARE(current->slices().at(4)->label(), QStringLiteral("7.5%"));
        QCOMPARE(current->slices().at(4)->color(), QColor::fromRgbF(0, 1, 0, 1));
        QCOMPARE(current->slices().at(4)->labelPosition(), QPieSlice::LabelOutside);
        QCOMPARE(screen_->currentYearPieChart->chart()->title(), QStringLiteral("Sales per family (2026)"));
        QCOMPARE(screen_->previousYearPieChart->chart()->title(), QStringLiteral("Sales per family (2025)"));
        auto* previous = qobject_cast<QPieSeries*>(screen_->previousYearPieChart->chart()->series().value(0));
        QCOMPARE(previous->count(), 1);
        QCOMPARE(previous->slices().at(0)->color(), ChartSettings::colorForIndex(3));
        QVERIFY(screen_->previousYearPieChart->findChild<QLabel*>("noDataLabel")->isHidden());
    }

    void failedLoads_data()
    {
        QTest::addColumn<bool>("salesFail");
        QTest::newRow("monthly sales failed: the alert, no line chart") << true;
        QTest::newRow("family sales failed: empty pies") << false;
    }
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
        QVERIFY2(std::abs(screen_->lastYearView->width() - screen_->thisYearView->width()) <= 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(screen_->lastYearView->width()).arg(screen_->thisYearView->width())));
        QCOMPARE(screen_->lastYearView->height(), screen_->thisYearView->height());
    }

    // The value written over each month of this year lies whole inside the plot, the highest
    // month's too, wherever it falls.
    void everyValueLabelReadsWhole_data()
    {
        QTest::addColumn<QList<double>>("totals"); // this year's months from January
        QTest::newRow("the highest month in the middle") << QList<double>{100, 400, 1200, 800, 650, 0, 0, 30, 90, 500, 700, 300};
        QTest::newRow("the highest month is January") << QList<double>{1200, 400, 100};
        QTest::newRow("the highest month is December") << QList<double>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
        QTest::newRow("a round highest month") << QList<double>{1000, 500, 250};
        QTest::newRow("a month below zero") << QList<double>{-300, 1200, 50};
        QTest::newRow("every month the same") << QList<double>{80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80};
    }
    void everyValueLabelReadsWhole()
    {
        QFETCH(QList<double>, totals);
        QJsonArray months;
        for (qsizetype i = 0; i < totals.size(); ++i)
            months.append(monthJson(2026, int(i) + 1, totals.at(i)));
        showCharts(Reply::json(200, listReply(months)), Reply::json(200, listReply({})));
        // Drawn and laid out at the window's size, no redraw pending.
        auto* redraw = screen_->findChild<QTimer*>(QStringLiteral("redrawTimer"));
        QVERIFY(redraw);
        QTRY_VERIFY(!redraw->isActive() && screen_->lineChart && screen_->lineChart->chart()->plotArea().height() > 100);
        QChart* chart = screen_->lineChart->chart();
        auto* labels = qobject_cast<QLineSeries*>(chart->series().value(2));
        QVERIFY(labels);
        const QRectF plot = chart->plotArea();
        const QFontMetricsF metrics(labels->pointLabelsFont());
        for (const QPointF& point : labels->points()) {
            // Written centred over its point, its baseline half the pen's width and 2 pixels above
            // it (digits have nothing below the baseline).
            const QPointF at = chart->mapToPosition(point, labels);
            const double width = metrics.horizontalAdvance(QString::number(point.y()));
            const double baseline = at.y() - labels->pen().widthF() / 2 - 2;
            const QRectF label(at.x() - width / 2, baseline - metrics.ascent(), width, metrics.ascent());
            QVERIFY2(plot.contains(label), qPrintable(QStringLiteral("the label of %1 at (%2, %3) in a plot from (%4, %5)")
                                                          .arg(point.y())
                                                          .arg(label.left())
                                                          .arg(label.top())
                                                          .arg(plot.left())
                                                          .arg(plot.top())));
        }
    }

    void aNewSizeRedrawsWithoutAsking()
    {
        showCharts(Reply::json(200, listReply({monthJson(2026, 4, 300)})),
                   Reply::json(200, listReply({familyJson(2026, 3, "Frames", 500)})));
        QPointer<QChartView> line = screen_->lineChart;
        QPointer<QChartView> pie = screen_->currentYearPieChart;
        server_->clear();
        window_->resize(768, 1024);
        settle();
        QTRY_VERIFY(screen_->lineChart != line);
        QVERIFY(screen_->currentYearPieChart != pie);
        QCOMPARE(server_->requests().size(), 0);
        QCOMPARE(yearSeries(screen_->lineChart, 1)->upperSeries()->at(3), QPointF(3, 300));
        QCOMPARE(screen_->lineChart->size(), screen_->radarChartView->size());
    }
};

BREVAN_TEST(SalesChartsTests)

#include "SalesChartsTests.moc"
