/*
 * Formats chart values as percentages and maps slice indexes to colours. percentText() rounds to
 * tenths in decimal and builds the text digit by digit; colorForIndex() reads a fixed palette or
 * draws random components. Those draws go through one replaceable source shared by the whole
 * program.
 */
#include "ui/ChartSettings.h"

#include <QRandomGenerator>

#include <array>
#include <cmath>

namespace {

std::function<int()>& chartRandomSource()
{
    static std::function<int()> source;
    return source;
}

int chartRandomComponent()
{
    const auto& source = chartRandomSource();
    const int drawn = source ? source() : int(QRandomGenerator::global()->bounded(256));
    // A custom source may return any int; 300 becomes 255, so QColor gets a valid component.
    return std::clamp(drawn, 0, 255);
}

struct ChartRgb
{
    double red;
    double green;
    double blue;
};

constexpr std::array<ChartRgb, 20> kChartPalette{{
    {0.10, 0.60, 0.33}, {1.00, 0.00, 1.00}, {1.00, 0.00, 0.00}, {1.00, 1.00, 0.00},
    {0.00, 1.00, 1.00}, {0.00, 0.00, 1.00}, {0.60, 0.50, 0.80}, {0.00, 0.74, 1.00},
    {0.10, 0.30, 0.98}, {1.00, 0.54, 0.00}, {0.22, 0.72, 0.11}, {0.00, 0.20, 0.22},
    {0.90, 0.44, 0.00}, {1.00, 0.30, 0.20}, {0.00, 1.00, 0.10}, {0.50, 0.20, 0.80},
    {0.60, 0.30, 0.00}, {0.20, 0.50, 1.00}, {0.50, 0.76, 0.00}, {0.00, 0.10, 0.66},
}};

} // namespace

QString ChartSettings::percentText(double value, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString();
    const QString separator = locale.decimalPoint();
    QString text;
    const double tenths = value * 10.0;
    if (std::abs(tenths) < 1e15) {
        // Round the decimal value (its first 15 significant digits), not the binary one:
        // 0.35 is a half and goes to the even 0.4.
        const double decimal = QString::number(tenths, 'g', 15).toDouble();
        // floor() keeps the fraction non-negative for negative values too: -1.25 gives -12.5,
        // floor -13 and fraction 0.5; -13 is odd, so it rounds to -12 and prints "-1.2%".
        double rounded = std::floor(decimal);
        const double fraction = decimal - rounded;
        if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0))
            rounded += 1.0;
        const qint64 whole = qint64(rounded);
        const qint64 magnitude = whole < 0 ? -whole : whole;
        const qint64 integerPart = magnitude / 10;
        const qint64 fractionDigit = magnitude % 10;
        if (whole < 0)
            text += QLatin1Char('-');
        if (integerPart != 0)
            text += QString::number(integerPart);
        if (fractionDigit != 0)
            text += separator + QString::number(fractionDigit);
        // Also drops the sign of tiny negatives: -0.04 rounds to zero tenths and prints "0%".
        if (magnitude == 0)
            text = QStringLiteral("0");
    } else {
        text = QString::number(value, 'f', 0);
    }
    if (text.startsWith(separator))
        text.prepend(QLatin1Char('0'));
    return text + QLatin1Char('%');
}

QColor ChartSettings::colorForIndex(qint64 index)
{
    // The C++ remainder takes the sign of the index: 20 and -20 both give 0, the first palette
    // colour, while -21 gives -1, the green.
    const qint64 remainder = index % 20;
    if (remainder >= 0) {
        const ChartRgb& rgb = kChartPalette[std::size_t(remainder)];
        return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), 1.0f);
    }
    if (remainder == -1)
        return QColor::fromRgbF(0.0f, 1.0f, 0.0f, 1.0f);
    // Separate statements fix the draw order as red, green, blue; the evaluation order of call
    // arguments is unspecified.
    const int red = chartRandomComponent();
    const int green = chartRandomComponent();
    const int blue = chartRandomComponent();
    return QColor(red, green, blue);
}

void ChartSettings::setRandomComponentSource(std::function<int()> source)
{
    chartRandomSource() = std::move(source);
}
