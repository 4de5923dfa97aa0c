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
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kChartAnimationMs = 2000;
// The opacity of a year's fill, and the room between a value's label and the lines under it.
constexpr double kFillAlpha = 0.5;
constexpr double kLabelGap = 2;
// The item data that marks the layer of the value labels.
constexpr int kValueLabelKey = 0;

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
    fill.setAlphaF(float(kFillAlpha));
    area->setBrush(fill);
    area->setPointsVisible(false);
    return area;
}

// The top of a value axis from `floor` that leaves `room` pixels above `highest` in a plot
// `plotHeight` pixels high: the label written over the highest value stays inside the plot.
double topWithRoom(double floor, double highest, double plotHeight, double room)
{
    if (!(plotHeight > room) || !(highest > floor))
        return highest;
    // (top - highest) / (top - floor) of the height is the room.
    const double share = room / plotHeight;
    return highest + (highest - floor) * share / (1 - share);
}

// Relative luminance of an opaque colour, and the contrast ratio of two (1 to 21).
double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& one, const QColor& other)
{
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// `colour` over white at `alpha`, as a fill shows it.
QColor overWhite(const QColor& colour, double alpha)
{
    const auto mix = [alpha](int channel) { return int(std::lround(channel * alpha + 255 * (1 - alpha))); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// The series' colour, darkened until text in it reads on white and on the series' own fill.
QColor labelShade(const QColor& colour)
{
    static constexpr double kReadable = 4.5;
    const QColor fill = overWhite(colour, kFillAlpha);
    QColor shade = colour;
    for (int step = 0; step < 40 && (contrast(shade, Qt::white) < kReadable || contrast(shade, fill) < kReadable); ++step)
        shade = shade.darker(110);
    return shade;
}

// A month's value as written over the line: a whole number, as the value axis writes them.
QString wholeText(double value)
{
    return std::abs(value) < 1e15 ? QString::number(std::llround(value)) : QString::number(value, 'f', 0);
}

// The highest point (the least y) of the lines of `areas` between `left` and `right`, in the
// chart's coordinates; +infinity when no line passes there.
double topOfLines(QChart* chart, const QList<QAreaSeries*>& areas, double left, double right)
{
    double top = std::numeric_limits<double>::infinity();
    for (QAreaSeries* area : areas) {
        QList<QPointF> points = area->upperSeries()->points();
        for (QPointF& point : points)
            point = chart->mapToPosition(point, area);
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF& a = points.at(i);
            if (a.x() >= left && a.x() <= right)
                top = std::min(top, a.y());
            if (i + 1 == points.size())
                continue;
            const QPointF& b = points.at(i + 1);
            const double from = std::max(left, a.x());
            const double to = std::min(right, b.x());
            if (from > to || !(b.x() > a.x()))
                continue;
            const auto yAt = [&](double x) { return a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()); };
            top = std::min({top, yAt(from), yAt(to)});
        }
    }
    return top;
}

// Places each month's label centred over its point and above every line that passes under
// it (its own year's and the other's), shifted inwards at the plot's sides: it crosses no line
// and stays whole in the plot, whose value axis leaves room over the highest line.
void placeValueLabels(QChart* chart, QAreaSeries* values, const QList<QAreaSeries*>& lines,
                      const QList<QGraphicsSimpleTextItem*>& labels)
{
    const QRectF plot = chart->plotArea();
    const double lift = values->pen().widthF() / 2 + kLabelGap;
    for (qsizetype i = 0; i < labels.size() && i < values->upperSeries()->count(); ++i) {
        QGraphicsSimpleTextItem* label = labels.at(i);
        const QPointF point = chart->mapToPosition(values->upperSeries()->at(int(i)), values);
        const QRectF box = label->boundingRect();
        const double x = std::max(std::ceil(plot.left()) + 2,
                                  std::min(std::round(point.x() - box.width() / 2), std::floor(plot.right() - box.width()) - 2));
        const double bottom = std::min(point.y(), topOfLines(chart, lines, x - 1, x + box.width() + 1)) - lift;
        label->setPos(x, std::max(std::floor(bottom - box.height()), std::ceil(plot.top()) + 1));
    }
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
    chart->setAnimationOptions(ViewController::animationsEnabled() ? QChart::SeriesAnimations : QChart::NoAnimation);
    chart->setAnimationDuration(kChartAnimationMs);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);

    const QColor thisYearColour(0, 255, 0);
    QAreaSeries* last = yearSeries(sales, 0, lastYear, minValue, QColor(255, 0, 0), chart);
    QAreaSeries* current = yearSeries(sales, 12, thisYear, minValue, thisYearColour, chart);
    chart->addSeries(last);
    chart->addSeries(current);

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
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{last, current}) {
        series->attachAxis(months);
        series->attachAxis(values);
    }
    lineChart = replaceChartView(radarChartView, lineChart, chart, QStringLiteral("lineChart"));
    // Zoom by dragging a rectangle, both axes together.
    lineChart->setRubberBand(QChartView::RectangleRubberBand);

    // This year's values written over its line in a shade of its colour that reads on white and
    // on its fill, once the line has been drawn; last year's are not written.
    auto* layer = new QGraphicsRectItem(chart);
    layer->setPen(Qt::NoPen);
    layer->setZValue(10);
    layer->setData(kValueLabelKey, QStringLiteral("valueLabels"));
    layer->setVisible(chart->animationOptions() == QChart::NoAnimation);
    if (!layer->isVisible())
        QTimer::singleShot(kChartAnimationMs, chart, [layer] { layer->setVisible(true); });
    QFont font = chart->font();
    font.setPointSize(10);
    const QColor ink = labelShade(thisYearColour);
    QList<QGraphicsSimpleTextItem*> labels;
    for (const QPointF& point : current->upperSeries()->points()) {
        auto* label = new QGraphicsSimpleTextItem(wholeText(point.y()), layer);
        label->setFont(font);
        label->setBrush(ink);
        labels.append(label);
    }
    const double room = QFontMetricsF(font).height() + current->pen().widthF() / 2 + kLabelGap + 1;
    const auto place = [chart, values, current, last, labels, fitValues, floor = minValue, maxValue, room] {
        const QRectF plot = chart->plotArea();
        if (plot.isEmpty())
            return;
        const double top = topWithRoom(floor, maxValue, plot.height(), room);
        if (top > values->max()) {
            fitValues(top); // places them again
            return;
        }
        placeValueLabels(chart, current, {last, current}, labels);
        // A month zoomed out of the plot has no label.
        for (qsizetype month = 0; month < labels.size(); ++month) {
            const QPointF at = chart->mapToPosition(current->upperSeries()->at(int(month)), current);
            labels.at(month)->setVisible(at.x() >= plot.left() - 0.5 && at.x() <= plot.right() + 0.5
                                         && at.y() >= plot.top() - 0.5 && at.y() <= plot.bottom() + 0.5);
        }
    };
    connect(chart, &QChart::plotAreaChanged, values, place);
    connect(values, &QValueAxis::rangeChanged, chart, place);
    connect(months, &QCategoryAxis::rangeChanged, chart, place);
    place();
}

QList<QGraphicsSimpleTextItem*> ReportChartsViewController::valueLabels() const
{
    QList<QGraphicsSimpleTextItem*> labels;
    if (!lineChart || !lineChart->chart())
        return labels;
    for (QGraphicsItem* layer : lineChart->chart()->childItems()) {
        if (layer->data(kValueLabelKey) != QStringLiteral("valueLabels"))
            continue;
        for (QGraphicsItem* item : layer->childItems())
            labels.append(static_cast<QGraphicsSimpleTextItem*>(item));
    }
    return labels;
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
