/*
 * Loads a report's HTML template from the application's resources, lets the derived report fill
 * it, and hands finished documents to the print dialog. It also maps the reply that carries a
 * report's document.
 */
#include "records/Report.h"

#include "platform/Localization.h"
#include "platform/PrintInteraction.h"

#include <QDebug>
#include <QFile>

void Report::fillTemplate()
{
}

std::optional<QString> Report::loadTemplate()
{
    const QString translated = QStringLiteral(":/bundle/%1/%2.html").arg(Localization::language(), htmlTemplateFileName);
    QFile file(QFile::exists(translated) ? translated : QStringLiteral(":/bundle/%1.html").arg(htmlTemplateFileName));
    // The tests run left to right, so open() is tried only for a name that is not empty and has no
    // slash.
    if (htmlTemplateFileName.isEmpty() || htmlTemplateFileName.contains(QLatin1Char('/'))
        || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Unable to open and use HTML template files.";
        return std::nullopt;
    }
    // The raw template has to be in place first, because fillTemplate() works on HTMLContent, and
    // the filled text is what is returned.
    HTMLContent = QString::fromUtf8(file.readAll());
    fillTemplate();
    return HTMLContent;
}

void Report::presentPrint(const QByteArray& item, std::function<void(bool printed)> completion)
{
    presentPrintItems({item}, std::move(completion));
}

void Report::presentPrintItems(const QList<QByteArray>& items, std::function<void(bool printed)> completion)
{
    PrintInteraction::present({jobName, items}, std::move(completion));
}

void ReportResult::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ErrorMessage", errorMessage);
    map("Document", document);
}
