#pragma once
// One lens order that the store placed with its lens supplier, as the supplier's
// order-tracking service lists it: one `item` element of the track-and-trace reply. Values
// stay as the supplier sends them (prescription values and dates are texts).

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QXmlStreamReader;

class LensOrder
{
public:
    QString customerNumber;
    QString orderNumber;
    std::optional<QString> orderDate;
    QString orderType;
    QString stationName;
    QString logisticStation;
    std::optional<QString> deliveryDate;
    QString commission1;
    QString commission2;
    bool mets = false;
    bool help = false;
    QString right_lens;
    QString right_color;
    QString right_coating;
    QString right_sphere;
    QString right_cylinder;
    QString right_axis;
    QString right_addition;
    QString left_lens;
    QString left_color;
    QString left_coating;
    QString left_sphere;
    QString left_cylinder;
    QString left_axis;
    QString left_addition;
    qint64 dezezivu_station_code = 0;

    // Reads the `item` element at which the reader stands (its start element) up to its end.
    // Every element but orderDate and deliveryDate is required; mets and help must hold a
    // truth value (true/false or 1/0), dezezivu_station_code a whole number. An item that
    // breaks a rule gives nothing.
    static std::optional<LensOrder> fromItem(QXmlStreamReader& reader);

    // Every `item` element of a reply, in document order, dropping those that do not read.
    // A document with a DTD is refused whole (no entity declarations are honoured); so is
    // one that is not well formed.
    static QList<LensOrder> readItems(const QByteArray& xml);
};
