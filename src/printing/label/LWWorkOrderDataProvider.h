#pragma once
#include "platform/LWPrint.h"

#include <QObject>
#include <QVariantMap>
#include <memory>
#include <optional>

class WorkOrder;

// What the label printer asks while it prints a work order's label: the bundle form
// "WorkOrderLabel" and, by the form's content names, the order's barcode ("Barcode"), its
// number ("OrderNumber", "WO  57") and its customer's name ("ContactName").
class LWWorkOrderDataProvider : public QObject, public LWPrintDataProvider
{
    Q_OBJECT
public:
    explicit LWWorkOrderDataProvider(std::shared_ptr<WorkOrder> workOrder);

    std::shared_ptr<WorkOrder> workOrder;
    // The label form; none when the bundle has no readable dictionary of that name.
    std::optional<QVariantMap> formDataString;

    void startOfPrint() override;
    void endOfPrint() override;
    void startPage() override;
    void endPage() override;
    int numberOfPages() override;
    std::optional<QVariantMap> formDataForPage(int pageIndex) override;
    std::optional<QString> contentData(const std::optional<QString>& contentName, int pageIndex) override;
};
