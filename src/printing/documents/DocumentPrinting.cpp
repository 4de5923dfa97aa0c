#include "printing/documents/DocumentPrinting.h"

#include "backoffice/ProgressOverlay.h"
#include "platform/Localization.h"
#include "platform/PrintInteraction.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "printing/PrintingLog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QTranslator>

#include <memory>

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

// Qt's own texts of the dialog (its buttons, labels and the printers' properties) in the
// till's language, where Qt ships a translation of it; English is Qt's own.
void followTillLanguageInQtTexts()
{
    static QPointer<QTranslator> installed;
    static QString installedLanguage = QStringLiteral("en");
    const QString language = Localization::language();
    if (language == installedLanguage)
        return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    installedLanguage = language;
    if (language == QLatin1String("en"))
        return;
    auto* translator = new QTranslator(qApp);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCInfo(lcPrinting).noquote() << "Qt has no translation of its dialogs for" << language << "in" << folder;
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

// The print dialog, opened without a loop of its own: the caller's code (a reply's handler
// among them) returns at once, and the answer comes through `completion` once the user has
// chosen. Called with no busy panel up.
void openPrintDialog(const PrintInteraction::Job& job, std::function<void(bool)> completion)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(job.jobName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    auto* dialog = new QPrintDialog(printer.get(), Window::dialogHost());
    dialog->setObjectName(QStringLiteral("printDialog"));
    dialog->setWindowTitle(job.jobName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Answered once: by the user's choice, or as not printed when the dialog goes with its window.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(completion));
    QObject::connect(dialog, &QDialog::finished, dialog, [printer, documents = job.documents, pending](int result) {
        const bool printed = result == QDialog::Accepted && printDocuments(*printer, documents);
        if (auto answer = std::exchange(*pending, {}))
            answer(printed);
    });
    QObject::connect(dialog, &QObject::destroyed, qApp, [pending] {
        if (auto answer = std::exchange(*pending, {}))
            QTimer::singleShot(0, qApp, [answer = std::move(answer)] { answer(false); });
    });
    dialog->open();
}

}

void installDocumentPrinting()
{
    PrintInteraction::setPresenter([](const PrintInteraction::Job& job, std::function<void(bool)> completion) {
        // Before the dialog is made: the windows are told of a new translation on a later pass,
        // and a dialog told after it was made would put the standard texts back on its buttons.
        followTillLanguageInQtTexts();
        // A busy panel takes every tap and key: the dialog waits until it has gone.
        ProgressOverlay::current().whenHidden(qApp, [job, completion = std::move(completion)]() mutable {
            openPrintDialog(job, std::move(completion));
        });
    });
}
