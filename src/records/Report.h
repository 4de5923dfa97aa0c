#pragma once
#include "records/Mapper.h"

#include <QString>

// A document printed from an HTML template: the template's resource name, the print job's
// name and the HTML once filled. Report requests derive from it; printing fills and renders.
class Report
{
public:
    virtual ~Report() = default;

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
