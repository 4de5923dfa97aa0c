/*
 * Lays the HTML out once as a tall document cut into pages, then paints each page through a window
 * that slides down it onto its own PDF page. Layout and writer share a scale of 72 units per inch,
 * so sizes in points serve both. The PDF collects in memory and comes back as bytes, empty if
 * painting could not start.
 */
#include "printing/documents/CustomPrintPageRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <cmath>

QByteArray CustomPrintPageRenderer::renderPDF(const QString& html, double horizontalMargin)
{
    // Half the width, 297.6, already leaves no room for text, so it falls back to 0 like a
    // negative or non-finite margin.
    if (!std::isfinite(horizontalMargin) || horizontalMargin < 0 || 2 * horizontalMargin >= A4PageWidth)
        horizontalMargin = 0;
    const QSizeF printable(A4PageWidth - 2 * horizontalMargin, A4PageHeight - 2 * kVerticalMargin);

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QString());
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(A4PageWidth, A4PageHeight), QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));

    QTextDocument document;
    // Laid out at the writer's resolution, so that a point of the HTML is a point of the page.
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    document.setHtml(html);
    document.setPageSize(printable);
    const int pages = document.pageCount();
    if (pages <= 0)
        return {};

    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        // Page 1 shifts by 20 - 801.8 = -781.8, which brings its top, at 801.8 in the document, to
        // 20 on the paper.
        painter.translate(horizontalMargin, kVerticalMargin - page * printable.height());
        const QRectF area(0, page * printable.height(), printable.width(), printable.height());
        painter.setClipRect(area);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = area;
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    // Ending the painter makes the writer finish the PDF, so it must come before the buffer is
    // closed.
    painter.end();
    buffer.close();
    return pdf;
}
