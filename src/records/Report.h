#pragma once
#include "records/Mapper.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A document printed from an HTML template: the template's resource name, the print job's
// name and the HTML once filled. Report requests derive from it; printing fills and renders.
class Report
{
public:
    virtual ~Report() = default;

    // Fills HTMLContent from the loaded template; the base leaves it as it is.
    virtual void fillTemplate();
    // Reads the bundle template into HTMLContent and fills it: the app language's own
    // (":/bundle/<language>/<htmlTemplateFileName>.html") when the bundle has one, else
    // ":/bundle/<htmlTemplateFileName>.html". Nothing (HTMLContent unchanged) when the template
    // cannot be read.
    virtual std::optional<QString> loadTemplate();
    // Shows the print dialog for one PDF document, or several, under jobName. The completion
    // gets true when the job went to the printer, false when cancelled or failed.
    virtual void presentPrint(const QByteArray& item, std::function<void(bool printed)> completion);
    virtual void presentPrintItems(const QList<QByteArray>& items, std::function<void(bool printed)> completion);

    QString htmlTemplateFileName;
    QString jobName;
    QString HTMLContent;
};

// The reply of every report request (conformity, privacy, data, work order, prescription):
// resultCode 0 and the document as Base64 of a PDF, or another code and the refusal's text.
class ReportResult : public Record
{
public:
    qint64 resultCode = -1;
    QString errorMessage;
    QString document;

    void mapping(JsonMap& map) override;
};
