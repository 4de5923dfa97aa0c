#include "printing/documents/DocumentPrinting.h"

#include "platform/PrintInteraction.h"
#include "printing/PrintingLog.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

namespace {

bool printDocuments(QPrinter& printer, const QList<QByteArray>& documents)
{
    QPainter painter;
    bool first = true;
    for (const QByteArray& data : documents) {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        if (pdf.status() != QPdfDocument::Status::Ready) {
            qCWarning(lcPrinting) << "A document to print is not a readable PDF";
            return false;
        }
        for (int page = 0; page < pdf.pageCount(); ++page) {
            if (first) {
                if (!painter.begin(&printer))
                    return false;
                first = false;
            } else if (!printer.newPage()) {
                return false;
            }
            const QRect area = painter.viewport();
            const QSizeF points = pdf.pagePointSize(page);
            QSize size = points.scaled(area.size(), Qt::KeepAspectRatio).toSize();
            const QImage picture = pdf.render(page, size);
            painter.drawImage(QRect(area.topLeft(), picture.size()), picture);
        }
    }
    return !first && painter.end();
}

}

void installDocumentPrinting()
{
    PrintInteraction::setPresenter([](const PrintInteraction::Job& job, std::function<void(bool)> completion) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(job.jobName);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setWindowTitle(job.jobName);
        const bool printed = dialog.exec() == QDialog::Accepted && printDocuments(printer, job.documents);
        completion(printed);
    });
}
