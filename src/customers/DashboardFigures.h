#pragma once
// The figures of a customer's dashboard, worked out from the lists the back office sent: the
// sales of the receipts, the work orders' panel and the slices of the best-sellers pie.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ContactBestseller;
class Receipt;
class WorkOrder;

namespace dashboard {

// The receipts' total (refunds subtract: amount × sign, the amount alone without a sign; a
// receipt without amount adds nothing) and how many receipts there are.
struct SalesFigures
{
    double total = 0;
    qsizetype count = 0;
};
SalesFigures salesFigures(const QList<std::shared_ptr<Receipt>>& receipts);

// The work orders counted on the panel: the open ones (state up to "ready") when there is one,
// else the closed and cancelled ones.
struct WorkOrderFigures
{
    bool open = false;
    double total = 0;
    qsizetype count = 0;
};
WorkOrderFigures workOrderFigures(const QList<std::shared_ptr<WorkOrder>>& orders);

// One slice of the best-sellers pie: the family's name, its share in percent and the families
// it stands for (several for "Others").
struct Slice
{
    QString name;
    double share = 0;
    qint64 colourIndex = 0;
    QList<qint64> familyIds;
};
struct Pie
{
    QList<Slice> slices;
    // One list per slice, in the same order: what a tap on slice n hands over.
    QList<QList<qint64>> familiesIndexes;
};
// The first four families that sold something (net above zero), then "Others" (`othersName`,
// colour -1) for the rest that did. A family whose net is zero or below (returns matching or
// outweighing its sales) is not drawn, and each share is of the families drawn, so the shares
// add up to 100. Rows without a family or an amount count as 0; no family above zero gives no
// slice at all.
Pie bestsellersPie(const QList<std::shared_ptr<ContactBestseller>>& rows, const QString& othersName);

}
