// The simulated back office's printed documents of a work order: the declaration of conformity
// of a pair of glasses ("GetConformityReport", by the glasses row) and the order's report
// ("GetWorkOrderReport", by the order), each a one-page PDF of the order as the store keeps it.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"
#include "sim/RequestBodies.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace sim {
using namespace replies;

namespace bodies {
// The schema is a function-local static: built on the first call, then shared by reference for the
// rest of the run, so callers may hold the reference but get no copy of their own.
const Schema& conformityReportRequest()
{
    static const Schema schema{QStringLiteral("ConformityReportRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("OrderDetailId"), Kind::Identifier, true}}};
    return schema;
}

const Schema& workOrderReportRequest()
{
    static const Schema schema{QStringLiteral("WorkOrderReportRequest"),
                               {{QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("OrderId"), Kind::Identifier, true}}};
    return schema;
}
}

namespace {
// A missing or non-numeric value prints as 0,00 instead of failing the report. QString::number
// writes a point whatever the locale, so the replacement gives the Italian comma: 12.5 prints as
// 12,50, with no thousands separator.
QString money(const QJsonValue& value)
{
    return QString::number(cents(numberOf(value).value_or(0)), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}
}

// Draws one text line per list entry on a single page. Nothing here wraps a long line or starts a
// new page, so callers pass short lines and few of them.
QByteArray replies::pagePdf(const QString& title, const QStringList& lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one painter unit is one point, which is what the 50, 60 and 20 below are
    // measured in. Size and resolution are set before the painter opens the first page.
    writer.setResolution(72);
    writer.setTitle(title);
    QPainter painter(&writer);
    int y = 60;
    for (const QString& line : lines) {
        painter.drawText(50, y, line);
        // An empty entry draws nothing but still moves down 20 points, which is how the callers'
        // QString() entries become blank lines.
        y += 20;
    }
    // Ending the painter writes the closing part of the PDF into the buffer, so it has to happen
    // before the bytes are returned.
    painter.end();
    return bytes;
}

// Scans the store's orders and returns a copy of the first match; nullopt is what the reports turn
// into a refusal.
std::optional<QJsonObject> BackOffice::keptWorkOrder(const QString& orderId) const
{
    for (const QJsonValue& value : data_.workOrders()) {
        if (sameId(value.toObject().value(QLatin1String("OrderId")), orderId))
            return value.toObject();
    }
    return std::nullopt;
}

// Top-level rows and their components come back together, in stored order; an unknown order gives
// an empty array, not an error.
QJsonArray BackOffice::keptWorkOrderRows(const QString& orderId) const
{
    QJsonArray rows;
    for (const QJsonValue& value : data_.workOrderDetails()) {
        if (sameId(value.toObject().value(QLatin1String("OrderId")), orderId))
            rows.append(value);
    }
    return rows;
}

QStringList BackOffice::workOrderHeading(const QJsonObject& order) const
{
    // An order whose customer is not found still gets its heading, with the names left blank.
    const QJsonObject customer =
        data_.customerById(order.value(QLatin1String("CreateContactId")).toString()).value_or(QJsonObject());
    // The last of the four entries is empty, to leave a gap before the body. The names go through
    // one two-argument arg call, so a first name containing "%2" is not itself filled in.
    return {data_.store().value(QLatin1String("Name")).toString(),
            QStringLiteral("Ordine n. %1 del %2")
                .arg(order.value(QLatin1String("OrderNumber")).toInteger())
                .arg(localTime(order.value(QLatin1String("CreateTime")).toString()).date().toString(QStringLiteral("dd/MM/yyyy"))),
            QStringLiteral("Cliente: %1 %2")
                .arg(customer.value(QLatin1String("FirstName")).toString(), customer.value(QLatin1String("LastName")).toString()),
            QString()};
}

FakeHttpServer::Reply BackOffice::conformityReport(const Call& call)
{
    if (call.body.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return documentRefusal(2, QStringLiteral("Negozio sconosciuto"));
    const QString detailId = call.body.value(QLatin1String("OrderDetailId")).toString();
    // The declaration is of a pair of glasses: a glasses row at the top of its order.
    QJsonObject glasses;
    // The scan runs to the end, so the last row with this id would win; an object left empty means
    // no row matched.
    for (const QJsonValue& value : data_.workOrderDetails()) {
        if (sameId(value.toObject().value(QLatin1String("OrderDetailId")), detailId))
            glasses = value.toObject();
    }
    if (glasses.isEmpty())
        return documentRefusal(3, QStringLiteral("Riga d'ordine sconosciuta"));
    if (glasses.value(QLatin1String("RowType")).toString() != QLatin1String("GL")
        || !glasses.value(QLatin1String("ParentOrderDetailId")).toString().isEmpty())
        return documentRefusal(4, QStringLiteral("La riga non e' un occhiale"));
    const auto order = keptWorkOrder(glasses.value(QLatin1String("OrderId")).toString());
    if (!order)
        return documentRefusal(3, QStringLiteral("Ordine sconosciuto"));
    QStringList lines = workOrderHeading(*order);
    lines << QStringLiteral("DICHIARAZIONE DI CONFORMITA'") << glasses.value(QLatin1String("ProductName")).toString();
    // Only rows whose parent is this glasses row are listed, so a second pair in the same order
    // stays out of the declaration.
    for (const QJsonValue& value : keptWorkOrderRows(order->value(QLatin1String("OrderId")).toString())) {
        const QJsonObject row = value.toObject();
        if (sameId(row.value(QLatin1String("ParentOrderDetailId")), detailId))
            lines << QStringLiteral("  %1 %2").arg(row.value(QLatin1String("RowType")).toString(),
                                                   row.value(QLatin1String("ProductName")).toString());
    }
    lines << QString() << QStringLiteral("Dispositivo medico su misura conforme al regolamento (UE) 2017/745");
    return documentReply(pagePdf(QStringLiteral("Dichiarazione di conformita'"), lines));
}

FakeHttpServer::Reply BackOffice::workOrderReport(const Call& call)
{
    if (call.body.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return documentRefusal(2, QStringLiteral("Negozio sconosciuto"));
    const auto order = keptWorkOrder(call.body.value(QLatin1String("OrderId")).toString());
    if (!order)
        return documentRefusal(3, QStringLiteral("Ordine sconosciuto"));
    QStringList lines = workOrderHeading(*order);
    for (const QJsonValue& value : keptWorkOrderRows(order->value(QLatin1String("OrderId")).toString())) {
        const QJsonObject row = value.toObject();
        // A row with a parent is a component and is indented by two spaces. Rows are not
        // regrouped: a component is printed where the store keeps it.
        const bool component = !row.value(QLatin1String("ParentOrderDetailId")).toString().isEmpty();
        lines << QStringLiteral("%1%2 %3  %4")
                     .arg(component ? QStringLiteral("  ") : QString(), row.value(QLatin1String("RowType")).toString(),
                          row.value(QLatin1String("ProductName")).toString(),
                          money(row.value(QLatin1String("NetRowValueVatIncluded"))));
    }
    // Total and advance are the order's own stored fields, not sums of the rows printed above.
    lines << QString() << QStringLiteral("Totale EUR %1").arg(money(order->value(QLatin1String("NetValueVatIncluded"))))
          << QStringLiteral("Acconto EUR %1").arg(money(order->value(QLatin1String("AdvancePayedValue"))));
    // An order without a delivery date simply has no such line.
    if (order->contains(QLatin1String("DeliveryDate")))
        lines << QStringLiteral("Consegna prevista: %1")
                     .arg(localTime(order->value(QLatin1String("DeliveryDate")).toString()).date().toString(QStringLiteral("dd/MM/yyyy")));
    return documentReply(pagePdf(QStringLiteral("Ordine"), lines));
}

}
