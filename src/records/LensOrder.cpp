/*
 * Reads lens orders from the supplier's XML reply. readItems() walks the document and hands the
 * reader to fromItem() at an item's start element; fromItem() gathers the child texts by name, and
 * fromChildren() checks them and fills the order. The three share one forward-only reader or its
 * results, so fromItem() must consume its item completely before the walk goes on. An incomplete
 * item costs that item alone, whereas a DTD or an XML error costs the whole list.
 */
#include "records/LensOrder.h"

#include "records/DeviceSettings.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {
// The character data of each child element of the item, by local name; the first of
// several children with the same name counts.
using Children = QHash<QString, QString>;

// Surrounding blanks and letter case do not matter, so " TRUE " reads as true; a text such as
// "yes" gives nothing, which is different from false.
std::optional<bool> readTruthValue(const QString& text)
{
    const QString value = text.trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1"))
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<LensOrder> fromChildren(const Children& children)
{
    LensOrder order;
    bool complete = true;
    // Presence is what counts: an empty right_axis element passes and leaves an empty text, while
    // a missing one marks the order incomplete.
    const auto required = [&](const char* name, QString& field) {
        const auto it = children.constFind(QLatin1String(name));
        if (it == children.constEnd())
            complete = false;
        else
            field = *it;
    };
    // A missing element leaves the field unset; an empty one sets it to an empty text.
    const auto optional = [&](const char* name, std::optional<QString>& field) {
        const auto it = children.constFind(QLatin1String(name));
        if (it != children.constEnd())
            field = *it;
    };
    // Stricter than the required texts: an empty or unreadable element makes the order incomplete
    // just as a missing one does, so the field's default false never stands in for an unknown
    // value.
    const auto truth = [&](const char* name, bool& field) {
        const auto it = children.constFind(QLatin1String(name));
        const auto value = it == children.constEnd() || it->isEmpty() ? std::nullopt : readTruthValue(*it);
        if (value)
            field = *value;
        else
            complete = false;
    };

    required("customerNumber", order.customerNumber);
    required("orderNumber", order.orderNumber);
    optional("orderDate", order.orderDate);
    required("orderType", order.orderType);
    required("stationName", order.stationName);
    required("logisticStation", order.logisticStation);
    optional("deliveryDate", order.deliveryDate);
    required("commission1", order.commission1);
    required("commission2", order.commission2);
    truth("mets", order.mets);
    truth("help", order.help);
    required("right_lens", order.right_lens);
    required("right_color", order.right_color);
    required("right_coating", order.right_coating);
    required("right_sphere", order.right_sphere);
    required("right_cylinder", order.right_cylinder);
    required("right_axis", order.right_axis);
    required("right_addition", order.right_addition);
    required("left_lens", order.left_lens);
    required("left_color", order.left_color);
    required("left_coating", order.left_coating);
    required("left_sphere", order.left_sphere);
    required("left_cylinder", order.left_cylinder);
    required("left_axis", order.left_axis);
    required("left_addition", order.left_addition);

    const auto code = children.constFind(QLatin1String("dezezivu_station_code"));
    const auto number = code == children.constEnd() ? std::nullopt : DeviceSettings::parseWholeNumber(*code);
    if (!number)
        return std::nullopt;
    order.dezezivu_station_code = *number;

    if (!complete)
        return std::nullopt;
    return order;
}
}

std::optional<LensOrder> LensOrder::fromItem(QXmlStreamReader& reader)
{
    if (!reader.isStartElement())
        return std::nullopt;
    Children children;
    // Ends at the item's own end element, or at an error. Reading a child's text leaves the reader
    // on that child's end element, so the next step reaches its sibling.
    while (reader.readNextStartElement()) {
        // Copied into a QString because name() returns a view into the reader, which reading the
        // element's text moves on.
        const QString name = reader.name().toString();
        // Own character data only; anything nested deeper is skipped.
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        if (!children.contains(name))
            children.insert(name, text);
    }
    // An error stops the loop above just as the end of the item does, so it is checked before the
    // children gathered so far are used.
    if (reader.hasError())
        return std::nullopt;
    return fromChildren(children);
}

QList<LensOrder> LensOrder::readItems(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    // External entities are never resolved by the reader; internal ones come only from a DTD,
    // which is refused below. The limit guards whatever slips through.
    reader.setEntityExpansionLimit(0);
    QList<LensOrder> orders;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A DTD comes before the root element, so no order has been read yet when it is met.
        if (token == QXmlStreamReader::DTD)
            return {};
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("item")) {
            // On success or on an incomplete item the reader stands at the item's end, and the
            // walk resumes with what follows it.
            if (auto order = fromItem(reader))
                orders.append(std::move(*order));
        }
    }
    // An error also ends the walk, for instance when the reply is cut off. Orders read before it
    // are discarded, so a truncated list is not taken for a full one.
    if (reader.hasError())
        return {};
    return orders;
}
