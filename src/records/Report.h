#pragma once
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
