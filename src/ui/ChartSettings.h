#pragma once
#include <QColor>
#include <QLocale>
#include <QString>

#include <functional>

// The companion of the pie charts (sales charts, customer dashboards): writes slice values
// as percentages and gives each product family a colour of its own, the same on every chart.
class ChartSettings
{
public:
    ChartSettings() = default;

    // The text a chart shows for a slice value, in the device's locale.
    QString stringForValue(double value) const { return percentText(value, QLocale()); }

    // A plain decimal with at most one fraction digit (half to even on the decimal value, no
    // trailing zero, no grouping), no integer digit when the integer part is 0 except a "0"
    // before a leading separator, then "%": 12.34 → "12.3%", 0.46 → "0.5%", 0.96 → "1%",
    // 7 → "7%". Empty for NaN and the infinities.
    static QString percentText(double value, const QLocale& locale);

    // The remainder of `index` by 20 (keeping its sign) picks one of 20 fixed colours, -1 a
    // pure green (the "Others" slice); -2 to -19 a random colour drawn at each call.
    static QColor colorForIndex(qint64 index);

    // The source of the random colour components (each 0 to 255); tests set their own.
    // An empty function restores the system's random generator.
    static void setRandomComponentSource(std::function<int()> source);
};
