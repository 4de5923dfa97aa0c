/*
 * Checks how LensOrder::readItems turns a SOAP reply into orders, and which input it refuses.
 * item() builds the XML of one complete order, optionally without some elements or with one text
 * changed, and envelope() puts one or more such items inside a reply. The tests hand the resulting
 * bytes to readItems and look at the list it returns. Two outcomes are kept apart: an item that
 * breaks a rule is left out alone, while a document that is refused yields an empty list.
 */
#include "TestRegistry.h"

#include "records/LensOrder.h"

#include <QTest>

namespace {
// One complete item; `drop` removes elements (comma-separated), `replace` gives one element
// another text.
QByteArray item(const QString& drop = {}, const QString& replace = {}, const QString& with = {})
{
    // These texts go into the XML as they stand, so they must already be escaped: the ampersand in
    // commission1 is written as an entity and has to come back as a plain character.
    const QList<QPair<QString, QString>> elements{
        {"customerNumber", "C-100"}, {"orderNumber", "ORD-1"}, {"orderDate", "2024-05-01"},
        {"orderType", "RX"}, {"stationName", "Milano"}, {"logisticStation", "LS1"},
        {"deliveryDate", "2024-05-08"}, {"commission1", "Neri &amp; Co"}, {"commission2", ""},
        {"mets", "true"}, {"help", "false"},
        {"right_lens", "Progressiva"}, {"right_color", "Clear"}, {"right_coating", "AR"},
        {"right_sphere", "+1.25"}, {"right_cylinder", "-0.50"}, {"right_axis", "90"}, {"right_addition", "2.00"},
        {"left_lens", "Progressiva"}, {"left_color", "Clear"}, {"left_coating", "AR"},
        {"left_sphere", "+1.00"}, {"left_cylinder", ""}, {"left_axis", ""}, {"left_addition", "2.00"},
        {"dezezivu_station_code", "12"},
    };
    QString xml = QStringLiteral("<item>");
    for (const auto& [name, text] : elements) {
        // An empty drop splits into one empty name, which matches no element, so by default
        // nothing is left out.
        if (drop.split(QLatin1Char(',')).contains(name))
            continue;
        const QString value = name == replace ? with : text;
        // An empty text becomes a self-closing element, which is present but empty. That differs
        // from a dropped element: an empty right_axis is accepted, a missing one is not.
        xml += value.isEmpty() ? QStringLiteral("<%1/>").arg(name) : QStringLiteral("<%1>%2</%1>").arg(name, value);
    }
    xml += QStringLiteral("</item>");
    return xml.toUtf8();
}

QByteArray envelope(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><ns:trackAndTraceResponse xmlns:ns=\"urn:SilentOrder\"><list>"
           + items + "</list></ns:trackAndTraceResponse></soap:Body></soap:Envelope>";
}
}

class LensOrderTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aCompleteItemReadsAsSent()
    {
        const auto orders = LensOrder::readItems(envelope(item()));
        QCOMPARE(orders.size(), 1);
        const LensOrder& order = orders.first();
        QCOMPARE(order.customerNumber, QStringLiteral("C-100"));
        QCOMPARE(order.orderDate, QStringLiteral("2024-05-01"));
        QCOMPARE(order.commission1, QStringLiteral("Neri & Co"));
        QCOMPARE(order.commission2, QString());
        QCOMPARE(order.mets, true);
        QCOMPARE(order.help, false);
        QCOMPARE(order.right_sphere, QStringLiteral("+1.25"));
        QCOMPARE(order.left_axis, QString());
        QCOMPARE(order.dezezivu_station_code, 12);
    }

    void itemsThatBreakARuleAreDropped_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("with");
        QTest::addColumn<bool>("reads");
        QTest::newRow("no dates") << "orderDate,deliveryDate" << "" << "" << true;
        QTest::newRow("empty axis") << "" << "right_axis" << "" << true;
        QTest::newRow("no axis") << "right_axis" << "" << "" << false;
        QTest::newRow("no order number") << "orderNumber" << "" << "" << false;
        QTest::newRow("no station code") << "dezezivu_station_code" << "" << "" << false;
        QTest::newRow("station code with a letter") << "" << "dezezivu_station_code" << "12A" << false;
        QTest::newRow("empty station code") << "" << "dezezivu_station_code" << "" << false;
        QTest::newRow("signed station code") << "" << "dezezivu_station_code" << "-3" << true;
        QTest::newRow("empty help") << "" << "help" << "" << false;
        QTest::newRow("no mets") << "mets" << "" << "" << false;
        // XML Schema's boolean type allows 1 and 0 beside true and false, so 1 reads and yes does
        // not.
        QTest::newRow("mets as a digit") << "" << "mets" << "1" << true;
        QTest::newRow("mets not a truth value") << "" << "mets" << "yes" << false;
    }
    void itemsThatBreakARuleAreDropped()
    {
        QFETCH(QString, drop);
        QFETCH(QString, replace);
        QFETCH(QString, with);
        QFETCH(bool, reads);
        const auto orders = LensOrder::readItems(envelope(item(drop, replace, with)));
        QCOMPARE(orders.size(), reads ? 1 : 0);
        // Of the rows that read, only the one without dates has Date in its drop text; there both
        // fields must be unset, not just empty.
        if (reads && drop.contains(QLatin1String("Date"))) {
            QVERIFY(!orders.first().orderDate.has_value());
            QVERIFY(!orders.first().deliveryDate.has_value());
        }
    }

    void aListKeepsTheItemsThatReadInOrder()
    {
        QByteArray third = item();
        third.replace("ORD-1", "ORD-3");
        // The middle item lacks its order number. ORD-1 and ORD-3 must remain in that sequence, so
        // one bad item neither ends the reading nor disturbs the others.
        const auto orders = LensOrder::readItems(envelope(item() + item(QStringLiteral("orderNumber")) + third));
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders.at(0).orderNumber, QStringLiteral("ORD-1"));
        QCOMPARE(orders.at(1).orderNumber, QStringLiteral("ORD-3"));
    }

    void documentsWithADeclaredTypeOrBrokenMarkupAreRefused()
    {
        // An entity declared in a DTD could expand without bound or pull in outside text.
        const QByteArray withEntities =
            "<?xml version=\"1.0\"?><!DOCTYPE list [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
            "<list>" + item(QString(), QStringLiteral("commission1"), QStringLiteral("&b;")) + "</list>";
        // If the entities were expanded, b would grow to five times ten letters, 50 from one short
        // reference. The reference reaches commission1 intact because item() does not escape its
        // replacement text.
        QVERIFY(LensOrder::readItems(withEntities).isEmpty());
        const QByteArray external =
            "<?xml version=\"1.0\"?><!DOCTYPE list [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
            "<list>" + item(QString(), QStringLiteral("commission1"), QStringLiteral("&x;")) + "</list>";
        QVERIFY(LensOrder::readItems(external).isEmpty());
        // Cutting ten bytes damages only the closing envelope tag. The item before it is whole,
        // yet it must not be returned.
        QVERIFY(LensOrder::readItems(envelope(item()).chopped(10)).isEmpty());
        QVERIFY(LensOrder::readItems(QByteArray()).isEmpty());
    }
};

BREVAN_TEST(LensOrderTests)
#include "LensOrderTests.moc"
