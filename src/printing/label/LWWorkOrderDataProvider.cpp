/*
 * Supplies what the kit asks for while a work order's label prints: one page, its form, and the
 * text for each content name in that form. The form is loaded once at construction, while the
 * order's fields are read at each request, so later changes to the order still reach the label.
 * The start and end calls only write to the log.
 */
#include "printing/label/LWWorkOrderDataProvider.h"

#include "platform/PropertyList.h"
#include "printing/PrintingLog.h"
#include "records/Contact.h"
#include "records/WorkOrder.h"

LWWorkOrderDataProvider::LWWorkOrderDataProvider(std::shared_ptr<WorkOrder> order)
    : workOrder(std::move(order)), formDataString(PropertyList::bundleDictionary(QStringLiteral("WorkOrderLabel")))
{
}

void LWWorkOrderDataProvider::startOfPrint()
{
    qCInfo(lcPrinting).noquote() << "<startOfPrint()>";
}

void LWWorkOrderDataProvider::endOfPrint()
{
    qCInfo(lcPrinting).noquote() << "<endOfPrint()>";
}

void LWWorkOrderDataProvider::startPage()
{
    qCInfo(lcPrinting).noquote() << "<startPage()>";
}

void LWWorkOrderDataProvider::endPage()
{
    qCInfo(lcPrinting).noquote() << "<endPage()>";
}

int LWWorkOrderDataProvider::numberOfPages()
{
    qCInfo(lcPrinting).noquote() << "<numberOfPages()>";
    return 1;
}

std::optional<QVariantMap> LWWorkOrderDataProvider::formDataForPage(int pageIndex)
{
    qCInfo(lcPrinting).noquote() << QStringLiteral("<formData(forPage:)>pageIndex=%1").arg(pageIndex);
    // The same form whatever the page; pageIndex only goes to the log.
    return formDataString;
}

std::optional<QString> LWWorkOrderDataProvider::contentData(const std::optional<QString>& contentName, int pageIndex)
{
    qCInfo(lcPrinting).noquote() << QStringLiteral("<contentData(_:forPage:)>contentName=%1,pageIndex=%2")
                                        .arg(contentName.value_or(QStringLiteral("(none)")))
                                        .arg(pageIndex);
    if (!contentName || !workOrder)
        return std::nullopt;
    // Stays empty for a name not handled below, and for "ContactName" when the order has no
    // contact.
    std::optional<QString> value;
    if (*contentName == u"Barcode")
        value = workOrder->Barcode;
    else if (*contentName == u"OrderNumber")
        value = QStringLiteral("WO  ") + QString::number(workOrder->OrderNumber);
    else if (*contentName == u"ContactName" && workOrder->contact)
        value = workOrder->contact->FirstName + QLatin1Char(' ') + workOrder->contact->LastName;
    // The customer's name is kept out of the plain console.
    if (value)
        qCDebug(lcPrintingDocuments).noquote() << *value;
    return value;
}
