// The kill table: the till's own start-up in a process of its own, killed with SIGKILL at every
// point of a road where it talks to the store (each write and number request before it is
// carried out and after it, unanswered; each print job as it arrives and once it is out,
// unanswered), then started again on the same profile to take on what it left. Each round
// compares, to the cent, what the store kept, printed and charged with what was paid, and
// what the staff were told. The first row of each road is the round left to finish: the points
// it passes must be the table's, so that a point added to a road is a point of the table.
// The roads are split over several classes, which run side by side.
#include "KillTableStore.h"
#include "TestRegistry.h"

#include <QTest>

using namespace killtable;

namespace {

using Point = sim::TripWire::Point;
using DocumentKind = FakeFiscalPrinter::Document::Kind;

const QString beforeText = QStringLiteral("before");
const QString afterText = QStringLiteral("after");

// The points of a road, in the order the store sees them.
struct Road
{
    QString work;
    QList<Point> points;
    Judge judge;
    std::function<QString(TillStore&)> order;
};

QString describe(const QList<Point>& points)
{
    QStringList names;
    for (const Point& point : points)
        names << QStringLiteral("at(\"%1\", %2)").arg(point.name).arg(point.occurrence);
    return names.join(QStringLiteral(", "));
}

void addColumns()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("when");
}

// Rows: the road left to finish, then every point of it, before and after.
void addRoadRows(const Road& road)
{
    QTest::newRow(qPrintable(road.work + QStringLiteral(" to the end"))) << road.work << QString() << 0 << QString();
    for (const Point& point : road.points) {
        for (const QString& when : {beforeText, afterText}) {
            const QString name = QStringLiteral("%1 killed %2 %3 #%4").arg(road.work, when, point.name).arg(point.occurrence);
            QTest::newRow(qPrintable(name)) << road.work << point.name << point.occurrence << when;
        }
    }
}

// The road of that work among `roads`; null when none is.
const Road* roadNamed(const QList<Road>& roads, const QString& work)
{
    const auto road = std::find_if(roads.cbegin(), roads.cend(), [&work](const Road& r) { return r.work == work; });
    return road != roads.cend() ? &*road : nullptr;
}

void playRow(const QList<Road>& roads)
{
    QFETCH(QString, work);
    QFETCH(QString, point);
    QFETCH(int, occurrence);
    QFETCH(QString, when);
    if (!rowWanted(QString::fromLatin1(QTest::currentDataTag())))
        QSKIP("not among the rows asked for");
    const Road* road = roadNamed(roads, work);
    QVERIFY(road);
    std::optional<Kill> kill;
    if (!point.isEmpty())
        kill = Kill{Point{point, occurrence}, when == beforeText ? When::Before : When::After};
    for (int round = 0; round < roundsPerPoint(); ++round) {
        const Round played = play(work, kill, road->judge, road->order);
        if (!kill)
            QVERIFY2(played.points == road->points, qPrintable(QStringLiteral("the road passed: ") + describe(played.points)));
        QVERIFY2(played.problems.isEmpty(),
                 qPrintable(played.problems.join(QStringLiteral("\n")) + QStringLiteral("\ntold: ") + played.toldText()));
    }
}

Point at(const char* name, int occurrence = 1)
{
    return Point{QString::fromLatin1(name), occurrence};
}

void judgeCartSale(Referee& referee, TillStore&, Round& round, const QString&)
{
    referee.cartSale(round.soldCents());
}

// The cart's roads: one product, paid in cash, by card, or both.
const QList<Road>& saleRoads()
{
    static const QList<Point> cash{at("GET GetNextTransactionNumber"), at("print FiscalReceipt"),
                                   at("POST Transaction/SaveShoppingCart")};
    static const QList<Point> card = QList<Point>{at("GET WSExchangeAmount"), at("print NonFiscal"), at("print NonFiscal", 2)} + cash;
    static const QList<Road> roads{
        {QStringLiteral("sale:cash"), cash, judgeCartSale, {}},
        {QStringLiteral("sale:card"), card, judgeCartSale, {}},
        {QStringLiteral("sale:card+cash"), card, judgeCartSale, {}},
        {QStringLiteral("sale:cash+card"), card, judgeCartSale, {}},
    };
    return roads;
}

// A glasses order's roads: a pair delivered, the rest paid in cash beside the advance held; an
// advance of 50.00 in cash or by card.
const QList<Road>& orderRoads()
{
    const auto advance = [](const QString& work, const QList<Point>& points) {
        return Road{work,
                    points,
                    [](Referee& referee, TillStore&, Round&, const QString& orderId) {
                        referee.advance(orderId, 5000, TillStore::heldBefore(orderId));
                    },
                    [](TillStore&) { return TillStore::orderToWorkOn(2, 50, false); }};
    };
    // The advance's number, its slip (the customer's copy, then the store's) and its save; by
    // card, the charge and its two slips first.
    static const QList<Point> advanceCash{at("GET GetNextTransactionNumber"), at("print NonFiscal"), at("print NonFiscal", 2),
                                          at("POST Transaction/SaveWorkOrder")};
    static const QList<Point> advanceCard{at("GET WSExchangeAmount"), at("print NonFiscal"), at("print NonFiscal", 2),
                                          at("GET GetNextTransactionNumber"), at("print NonFiscal", 3),
                                          at("print NonFiscal", 4), at("POST Transaction/SaveWorkOrder")};
    static const QList<Road> roads{
        {QStringLiteral("delivery"),
         {at("GET GetNextTransactionNumber"), at("print FiscalReceipt"), at("POST Transaction/SaveWorkOrder")},
         [](Referee& referee, TillStore&, Round& round, const QString& orderId) {
             referee.delivery(orderId, round.soldCents(QStringLiteral("delivers ")));
         },
         [](TillStore&) { return TillStore::orderToWorkOn(4, 0, true); }},
        advance(QStringLiteral("advance:cash"), advanceCash),
        advance(QStringLiteral("advance:card"), advanceCard),
    };
    return roads;
}

// A cash sale, then the day closed.
const QList<Road>& dayCloseRoads()
{
    static const QList<Road> roads{
        {QStringLiteral("dayclose"),
         {at("GET GetNextTransactionNumber"), at("print FiscalReceipt"), at("POST Transaction/SaveShoppingCart"),
          at("POST StoreDayCloses"), at("print ZReport")},
         [](Referee& referee, TillStore&, Round& round, const QString&) {
             referee.cartSale(round.soldCents());
             referee.dayClose(round.soldCents());
         },
         {}},
    };
    return roads;
}

}

class KillTableCashSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillKeepsTheSale_data()
    {
        addColumns();
        addRoadRows(*roadNamed(saleRoads(), QStringLiteral("sale:cash")));
    }
    void aKilledTillKeepsTheSale() { playRow(saleRoads()); }
};

class KillTableCardSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillKeepsTheSaleAndItsCharge_data()
    {
        addColumns();
        addRoadRows(*roadNamed(saleRoads(), QStringLiteral("sale:card")));
    }
    void aKilledTillKeepsTheSaleAndItsCharge() { playRow(saleRoads()); }
};

class KillTableSplitSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillKeepsTheSaleAndItsCharge_data()
    {
        addColumns();
        addRoadRows(*roadNamed(saleRoads(), QStringLiteral("sale:card+cash")));
        addRoadRows(*roadNamed(saleRoads(), QStringLiteral("sale:cash+card")));
    }
    void aKilledTillKeepsTheSaleAndItsCharge() { playRow(saleRoads()); }
};

class KillTableDeliveryTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillDeliversOnce_data()
    {
        addColumns();
        addRoadRows(*roadNamed(orderRoads(), QStringLiteral("delivery")));
    }
    void aKilledTillDeliversOnce() { playRow(orderRoads()); }
};

class KillTableCashAdvanceTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillKeepsTheAdvance_data()
    {
        addColumns();
        addRoadRows(*roadNamed(orderRoads(), QStringLiteral("advance:cash")));
    }
    void aKilledTillKeepsTheAdvance() { playRow(orderRoads()); }
};

class KillTableCardAdvanceTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillKeepsTheAdvanceAndItsCharge_data()
    {
        addColumns();
        addRoadRows(*roadNamed(orderRoads(), QStringLiteral("advance:card")));
    }
    void aKilledTillKeepsTheAdvanceAndItsCharge() { playRow(orderRoads()); }
};

class KillTableDayCloseTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillClosesTheDayOnce_data()
    {
        addColumns();
        addRoadRows(dayCloseRoads().first());
    }
    void aKilledTillClosesTheDayOnce() { playRow(dayCloseRoads()); }
};

BREVAN_TEST(KillTableCashSaleTests)
BREVAN_TEST(KillTableCardSaleTests)
BREVAN_TEST(KillTableSplitSaleTests)
BREVAN_TEST(KillTableDeliveryTests)
BREVAN_TEST(KillTableCashAdvanceTests)
BREVAN_TEST(KillTableCardAdvanceTests)
BREVAN_TEST(KillTableDayCloseTests)
#include "KillTableTests.moc"
