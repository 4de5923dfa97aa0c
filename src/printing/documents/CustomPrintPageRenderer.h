#pragma once
#include <QByteArray>
#include <QString>

// HTML laid out on A4 pages and written as a PDF document.
class CustomPrintPageRenderer
{
public:
    // Points (1/72 inch).
    static constexpr double A4PageWidth = 595.2;
    static constexpr double A4PageHeight = 841.8;
    static constexpr double kVerticalMargin = 20;

    // Every page is A4, the text inset by `horizontalMargin` left and right and by 20 at the top
    // and the bottom. Empty when the HTML lays out no page.
    static QByteArray renderPDF(const QString& html, double horizontalMargin);
};
