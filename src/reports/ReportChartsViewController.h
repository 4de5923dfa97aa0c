#pragma once
#include "platform/ViewController.h"

#include <QPointer>
#include <memory>

class ContactBestseller;
class QChartView;
class QGraphicsSimpleTextItem;
class QLabel;
class QTimer;
class Sales;

// The store's sales charts: the monthly sales of this year against last year (a line chart),
// and the share of each product family in this year's and in last year's sales (two pies of
// at most four families and "Others"). Both views reload at every appearance; each reply
// draws its own charts, and a change of the screen's size draws them again from what came.
//
// The containers keep their historical names: radarChartView holds the line chart,
// lastYearView the current year's pie and thisYearView the previous year's.
class ReportChartsViewController : public ViewController
{
    Q_OBJECT
public:
    // One slice of a year's pie: the family, its share of the year in percent.
    struct Slice
    {
        qint64 productFamilyId = 0;
        QString productFamilyName;
        double percentage = 0;
    };
    // The slices of `year` in reply order: the first four families of the year, then "Others"
    // (id -1) with the rest unless that is 0. None when the year's values sum to 0.
    static QList<Slice> slicesOfYear(const QList<std::shared_ptr<ContactBestseller>>& rows, qint64 year);

    explicit ReportChartsViewController(QWidget* parent = nullptr);
    ~ReportChartsViewController() override;

    QPointer<QWidget> radarChartView;
    QPointer<QWidget> lastYearView;
    QPointer<QWidget> thisYearView;
    QPointer<QChartView> lineChart;
    QPointer<QChartView> previousYearPieChart;
    QPointer<QChartView> currentYearPieChart;
    QList<std::shared_ptr<Sales>> sales;
    QList<std::shared_ptr<ContactBestseller>> bestsellers;
    int lastYear = 0;
    int thisYear = 0;
    double minValue = 0;

    // The label of an x value: the month name of slot v (empty beyond the slots).
    QString stringForValue(double value) const;

    void salesLoaded(const std::optional<QList<std::shared_ptr<Sales>>>& reply);
    void familySalesLoaded(const QList<std::shared_ptr<ContactBestseller>>& reply);
    void drawLineChart();
    void drawPies();
    // The month values written over this year's line, January first (none before it is drawn).
    QList<QGraphicsSimpleTextItem*> valueLabels() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMonthSlots();
    QChartView* drawPie(QWidget* container, QChartView* previous, int year);

    bool lineDrawn_ = false;
    bool piesDrawn_ = false;
    QPointer<QTimer> redrawTimer_;
};
