#include "reports/ReportChartsViewController.h"

#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "records/CustomerCompanionRecords.h"
#include "records/DayCloseRecords.h"
#include "records/Money.h"
#include "ui/ChartSettings.h"
#include "ui/ScreenHelpers.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kChartAnimationMs = 2000;

QWidget* chartContainer(const QString& name, QWidget* parent)
{
    auto* container = new QWidget(parent);
    container->setObjectName(name);
    // The grid shares the screen out by its stretch factors alone, whatever a chart would like.
    container->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    return container;
}

// A new view of `chart` filling `container`, in place of `previous`. Made with its chart: a
// view made without one makes a default chart of its own, which setChart() would leave behind.
QChartView* replaceChartView(QWidget* container, QChartView* previous, QChart* chart, const QString& name)
{
    delete previous;
    auto* view = new QChartView(chart, container);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(1, 1);
    container->layout()->addWidget(view);
    return view;
}

// A year's line filled down to the value axis's floor.
QAreaSeries* yearSeries(const QList<std::shared_ptr<Sales>>& monthSlots, int first, int year, double floor,
                        const QColor& colour, QObject* parent)
{
    auto* line = new QLineSeries(parent);
    auto* base = new QLineSeries(parent);
    for (int i = 0; i < 12; ++i) {
        const auto& slot = monthSlots.value(first + i);
        line->append(i, slot ? slot->total.value_or(0) : 0);
        base->append(i, floor);
    }
    auto* area = new QAreaSeries(line, base);
    area->setName(QString::number(year));
    area->setPen(QPen(colour, 2));
    QColor fill = colour;
    fill.setAlphaF(0.5f);
    area->setBrush(fill);
    area->setPointsVisible(false);
    return area;
}

// The top of a value axis from `floor` that leaves `room` pixels above `highest` in a plot
// `plotHeight` pixels high: the label written over the highest value stays inside the plot,
// where the charts library clips it.
double topWithRoom(double floor, double highest, double plotHeight, double room)
{
    if (!(plotHeight > room) || !(highest > floor))
        return highest;
    // (top - highest) / (top - floor) of the height is the room.
    const double share = room / plotHeight;
    return highest + (highest - floor) * share / (1 - share);
}

// The month values written over a year's line. The charts library draws the point labels of
// a line, not those of a filled area, so they come on a line of their own over the area.
QLineSeries* valueLabels(QAreaSeries* area, const QColor& colour, QObject* parent)
{
    auto* labels = new QLineSeries(parent);
    labels->setObjectName(QStringLiteral("valueLabels"));
    labels->append(area->upperSeries()->points());
    labels->setPen(QPen(colour, 2));
    labels->setPointsVisible(false);
    QFont font = labels->pointLabelsFont();
    font.setPointSize(10);
    labels->setPointLabelsFont(font);
    labels->setPointLabelsColor(colour);
    labels->setPointLabelsFormat(QStringLiteral("@yPoint"));
    labels->setPointLabelsVisible(true);
    return labels;
}

}

ReportChartsViewController::ReportChartsViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("reportChartsViewController"));
}

ReportChartsViewController::~ReportChartsViewController() = default;

void ReportChartsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized(QStringLiteral("Charts")));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("ReportChartsViewController { background: white; }"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    radarChartView = chartContainer(QStringLiteral("radarChartView"), this);
    lastYearView = chartContainer(QStringLiteral("lastYearView"), this);
    thisYearView = chartContainer(QStringLiteral("thisYearView"), this);
    layout->addWidget(radarChartView, 0, 0, 1, 2);
    layout->addWidget(lastYearView, 1, 0);
    layout->addWidget(thisYearView, 1, 1);
    // The line chart over the whole width, the two pies side by side in equal halves.
    layout->setRowStretch(0, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setObjectName(QStringLiteral("redrawTimer"));
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(0);
    connect(redrawTimer_, &QTimer::timeout, this, [this] {
        if (lineDrawn_)
            drawLineChart();
        if (piesDrawn_)
            drawPies();
    });
    buildMonthSlots();
}

void ReportChartsViewController::buildMonthSlots()
{
    thisYear = Clock::now().toLocalTime().date().year();
    lastYear = thisYear - 1;
    const QLocale locale;
    sales.clear();
    for (int year : {lastYear, thisYear}) {
        for (int month = 1; month <= 12; ++month) {
            auto slot = std::make_shared<Sales>();
            slot->year = year;
            slot->month = month;
            slot->monthName = locale.monthName(month, QLocale::ShortFormat).toUpper();
            slot->total = 0;
            sales.append(slot);
        }
    }
}

QString ReportChartsViewController::stringForValue(double value) const
{
    if (!std::isfinite(value) || value < 0 || value >= double(sales.size()))
        return QString();
    const auto& slot = sales.at(qsizetype(value));
    return slot && slot->monthName ? *slot->monthName : QString();
}

void ReportChartsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    QPointer<ReportChartsViewController> self(this);
    StateController::shared().loadSales([self](std::optional<QList<std::shared_ptr<Sales>>> reply) {
        if (self)
            self->salesLoaded(reply);
    });
    StateController::shared().loadFamilySales([self](QList<std::shared_ptr<ContactBestseller>> reply) {
        if (self)
            self->familySalesLoaded(reply);
    });
}

void ReportChartsViewController::resizeEvent(QResizeEvent* event)
{
    ViewController::resizeEvent(event);
    // A new size draws the charts again from what came, once the size has settled.
    if (redrawTimer_ && (lineDrawn_ || piesDrawn_))
        redrawTimer_->start();
}

void ReportChartsViewController::salesLoaded(const std::optional<QList<std::shared_ptr<Sales>>>& reply)
{
    if (!reply) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("An error has occured.\nPlease try again!")), this);
        return;
    }
    for (const auto& row : *reply) {
        // A row without a month, a year or a total names no amount.
        if (!row || !row->year || !row->month || !row->total || !std::isfinite(*row->total))
            continue;
        for (const auto& slot : std::as_const(sales)) {
            if (slot->year == row->year && slot->month == row->month) {
                slot->total = row->total;
                minValue = std::min(minValue, *row->total);
            }
        }
    }
    drawLineChart();
}

void ReportChartsViewController::drawLineChart()
{
    lineDrawn_ = true;
    auto* chart = new QChart;
    chart->setTitle(localized(QStringLiteral("Sales per month")));
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kChartAnimationMs);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);

    QAreaSeries* last = yearSeries(sales, 0, lastYear, minValue, QColor(255, 0, 0), chart);
    QAreaSeries* current = yearSeries(sales, 12, thisYear, minValue, QColor(0, 255, 0), chart);
    chart->addSeries(last);
    chart->addSeries(current);
    QLineSeries* currentValues = valueLabels(current, QColor(0, 255, 0), chart);
    chart->addSeries(currentValues);

    auto* months = new QCategoryAxis;
    months->setObjectName(QStringLiteral("monthAxis"));
    months->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    months->setGridLineVisible(false);
    // A little room beyond January and December for their value labels.
    months->setRange(-0.3, 11.3);
    for (int i = 0; i < 12; ++i)
        months->append(stringForValue(i), i);
    double maxValue = minValue;
    for (const auto& slot : std::as_const(sales))
        maxValue = std::max(maxValue, slot->total.value_or(0));
    auto* values = new QValueAxis;
    values->setObjectName(QStringLiteral("valueAxis"));
    values->setGridLineVisible(false);
    values->setLabelFormat(QStringLiteral("%.0f"));
    // The lower bound stays the lowest month total (0 when none is below it); the upper one a
    // round number with room for the highest month's label once the plot's height is known.
    const auto fitValues = [values, floor = minValue](double top) {
        values->setRange(floor, top > floor ? top : floor + 1);
        values->applyNiceNumbers();
        values->setMin(floor);
    };
    fitValues(maxValue);
    chart->addAxis(months, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{last, current, currentValues}) {
        series->attachAxis(months);
        series->attachAxis(values);
    }
    lineChart = replaceChartView(radarChartView, lineChart, chart, QStringLiteral("lineChart"));
    // Zoom by dragging a rectangle, both axes together.
    lineChart->setRubberBand(QChartView::RectangleRubberBand);
    // The labels' line is no year of its own in the legend.
    for (QLegendMarker* marker : chart->legend()->markers(currentValues))
        marker->setVisible(false);
    // A label is written a little above its point (half the line's width and 2 pixels).
    const QFontMetricsF label(currentValues->pointLabelsFont());
    const double room = label.height() + currentValues->pen().widthF() / 2 + 2;
    connect(chart, &QChart::plotAreaChanged, values, [values, fitValues, floor = minValue, maxValue, room](const QRectF& plot) {
        const double top = topWithRoom(floor, maxValue, plot.height(), room);
        if (top > values->max())
            fitValues(top);
    });
}

QList<ReportChartsViewController::Slice>
ReportChartsViewController::slicesOfYear(const QList<std::shared_ptr<ContactBestseller>>& rows, qint64 year)
{
    // In cents: a year whose families add up to nothing has no pie, whatever the binary
    // leftovers of their values would say.
    Money sum;
    for (const auto& row : rows) {
        if (row && row->createTime == year)
            sum += Money::fromAmountOr(row->salesNetValue.value_or(0));
    }
    if (sum.isZero())
        return {};
    const auto percentOf = [sum](Money part) { return double(part.cents()) * 100 / double(sum.cents()); };
    QList<Slice> slices;
    Money others;
    int index = 0;
    for (const auto& row : rows) {
        if (!row || row->createTime != year)
            continue;
        const Money value = Money::fromAmountOr(row->salesNetValue.value_or(0));
        if (index < 4)
            slices.append({row->productFamilyId.value_or(0), row->productFamilyName.value_or(QString()), percentOf(value)});
        else
            others += value;
        ++index;
    }
    if (!others.isZero())
        slices.append({-1, localized(QStringLiteral("Others")), percentOf(others)});
    return slices;
}

void ReportChartsViewController::familySalesLoaded(const QList<std::shared_ptr<ContactBestseller>>& reply)
{
    bestsellers = reply;
    drawPies();
}

void ReportChartsViewController::drawPies()
{
    piesDrawn_ = true;
    currentYearPieChart = drawPie(lastYearView, currentYearPieChart, thisYear);
    previousYearPieChart = drawPie(thisYearView, previousYearPieChart, lastYear);
}

QChartView* ReportChartsViewController::drawPie(QWidget* container, QChartView* previous, int year)
{
    auto* chart = new QChart;
    chart->setTitle(localized(QStringLiteral("Sales per family")) + QStringLiteral(" (") + QString::number(year)
                    + QLatin1Char(')'));
    chart->setTitleBrush(Qt::black);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kChartAnimationMs);
    chart->legend()->setLabelColor(Qt::black);
    chart->legend()->setAlignment(Qt::AlignRight);
    const QList<Slice> slices = slicesOfYear(bestsellers, year);
    const ChartSettings settings;
    auto* series = new QPieSeries(chart);
    series->setHoleSize(0);
    for (const Slice& slice : slices) {
        // A negative share cannot be drawn as a slice.
        auto* made = series->append(settings.stringForValue(slice.percentage), std::max(0.0, slice.percentage));
        made->setColor(ChartSettings::colorForIndex(slice.productFamilyId));
        made->setLabelColor(Qt::black);
        made->setLabelPosition(QPieSlice::LabelOutside);
        made->setLabelArmLengthFactor(0.2);
        made->setLabelVisible(true);
        made->setProperty("familyName", slice.productFamilyName);
    }
    chart->addSeries(series);
    // The legend names the families; the slices carry their percentages.
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    for (qsizetype i = 0; i < markers.size() && i < slices.size(); ++i)
        markers.at(i)->setLabel(slices.at(i).productFamilyName);
    QChartView* view = replaceChartView(container, previous, chart, QStringLiteral("pieChart%1").arg(year));
    auto* empty = new QLabel(localized(QStringLiteral("No data available")), view);
    empty->setObjectName(QStringLiteral("noDataLabel"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: black; font-size: 15px; background: transparent;"));
    empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* overlay = new QVBoxLayout(view);
    overlay->addWidget(empty);
    empty->setVisible(slices.isEmpty());
    return view;
}
