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

#include <QJsonDocument>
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
    // What the till is started with: at each start, and at its first only.
    QStringList everyStart = {};
    QStringList firstStart = {};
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

// Rows: the road left to finish, then every point of it, before and after. A road split over
// two classes, which run side by side, gives each a part of its points (`count` of them from
// `first`; all the rest when -1), and the round left to finish to the class with its first.
void addRoadRows(const Road& road, qsizetype first = 0, qsizetype count = -1)
{
    if (first == 0)
        QTest::newRow(qPrintable(road.work + QStringLiteral(" to the end"))) << road.work << QString() << 0 << QString();
    for (const Point& point : road.points.mid(first, count)) {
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
        const Round played = play(work, kill, road->judge, road->order, road->everyStart, road->firstStart);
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

// The customer pays by Satispay: once the store has priced the cart (with a product in it), a
// payment of its amount waits at the register, once a round.
QString customerWaitsWithSatispay(TillStore& store)
{
    sim::BackOffice* office = store.office.get();
    store.server.onRequest(
        [](const FakeHttpServer::Request& request) { return request.method == "POST" && request.path.endsWith("/ShoppingCartV2"); },
        [office, waiting = std::make_shared<bool>(false)](const FakeHttpServer::Request& request) {
            FakeHttpServer::Reply reply = office->answer(request);
            const QJsonObject cart = QJsonDocument::fromJson(reply.body).object().value(QLatin1String("ShoppingCart")).toObject();
            qint64 net = 0;
            for (const QJsonValue& item : cart.value(QLatin1String("Items")).toArray())
                net += centsOf(item.toObject().value(QLatin1String("NetRowValueVatIncluded")));
            if (net > 0 && !std::exchange(*waiting, true))
                office->addSatispayPayment(QStringLiteral("Cliente Satispay"), double(net) / 100);
            return reply;
        });
    return {};
}

// A sale paid by Satispay: kept once, to the cent, printed once; the customer's payment
// accepted once, and in the sale, or named to check in the Satispay service. An accept sent
// again (the staff found the payment still waiting) comes only after the first was named so.
void judgeSatispaySale(Referee& referee, TillStore& store, Round& round, const QString&)
{
    referee.cartSale(round.soldCents());
    referee.satispayAccountedFor(referee.keptSales());
    if (const auto accepted = store.office->satispayAccepted().size(); accepted > 1)
        referee.problem(QStringLiteral("%1 Satispay payments accepted for one sale").arg(accepted));
    const auto accepts = std::count_if(round.points.cbegin(), round.points.cend(),
                                       [](const Point& point) { return point.name == QLatin1String("PUT Satispay/AcceptPayment"); });
    if (accepts > 1 && !round.wasToldTogether(QStringLiteral("outcome unknown"), QStringLiteral("Satispay service")))
        referee.problem(QStringLiteral("the Satispay accept sent %1 times, the first never named as one to check").arg(accepts));
}

// The cart's sale paid by Satispay: the accept, then the sale's number, receipt and save.
const QList<Road>& satispayRoads()
{
    static const QList<Road> roads{
        {QStringLiteral("sale:satispay"),
         {at("PUT Satispay/AcceptPayment"), at("GET GetNextTransactionNumber"), at("print FiscalReceipt"),
          at("POST Transaction/SaveShoppingCart")},
         judgeSatispaySale,
         customerWaitsWithSatispay},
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

// A gift voucher of 50.00 sold in cash: one voucher made, active, of the sale's amount; the
// sale kept once and paid to the cent. After a restart, a sale that had its number is never
// offered as one without a number; one the store filed is found at the voucher's value (never
// told as another sale of its number); and the sale, which prints its voucher and no fiscal
// receipt, is never told as a receipt to look for at the printer.
void judgeVoucherSale(Referee& referee, TillStore& store, Round& round, const QString&)
{
    const qint64 sold = round.soldCents();
    const QList<QJsonObject> made = store.madeVouchers();
    if (made.size() != 1)
        referee.problem(QStringLiteral("%1 gift vouchers made").arg(made.size()));
    for (const QJsonObject& voucher : made) {
        if (voucher.value(QLatin1String("Status")).toInt() != 2)
            referee.problem(QStringLiteral("voucher %1 left with status %2")
                                .arg(voucher.value(QLatin1String("VoucherCode")).toString())
                                .arg(voucher.value(QLatin1String("Status")).toInt()));
        if (centsOf(voucher.value(QLatin1String("Amount"))) != sold)
            referee.problem(QStringLiteral("voucher made of %1, for %2").arg(centsOf(voucher.value(QLatin1String("Amount")))).arg(sold));
    }
    const QList<QJsonObject> sales = referee.keptSales();
    if (sales.size() != 1)
        referee.problem(QStringLiteral("%1 sales kept").arg(sales.size()));
    else if (Referee::paymentsTotal(sales.first()) != sold)
        referee.problem(QStringLiteral("the sale kept with %1 paid, for %2").arg(Referee::paymentsTotal(sales.first())).arg(sold));
    // A sale numbered before the restart is numbered once: offered as one without a number, it
    // would ask for another.
    const auto numbers = std::count_if(round.points.cbegin(), round.points.cend(),
                                       [](const Point& point) { return point.name == QLatin1String("GET GetNextTransactionNumber"); });
    if (numbers == 1 && round.wasTold(QStringLiteral("no transaction number yet")))
        referee.problem(QStringLiteral("a numbered sale offered as one without a number"));
    if (round.wasTold(QStringLiteral("not with this sale's amount")))
        referee.problem(QStringLiteral("the sale the store filed told as another sale of its number"));
    if (round.wasTold(QStringLiteral("last receipt")))
        referee.problem(QStringLiteral("the gift voucher sale told as a receipt to look for at the printer"));
    referee.noGoodsPrintedTwiceUnasked();
    referee.paymentsTraced();
}

const QList<Road>& voucherRoads()
{
    static const QList<Road> roads{
        {QStringLiteral("voucher:sold"),
         {at("GET GetNextTransactionNumber"), at("POST Vouchers/CreateVoucher"), at("print NonFiscal"), at("print NonFiscal", 2),
          at("POST Transaction/SaveShoppingCart")},
         judgeVoucherSale,
         {}},
    };
    return roads;
}

// What the store does wrong once on a road, set before the till starts: the next request to
// `pattern` fails as `kind`; no order to work on.
std::function<QString(TillStore&)> failsOnce(sim::Fault::Kind kind, const char* pattern, std::function<QString(TillStore&)> order = {})
{
    return [kind, pattern, order](TillStore& store) {
        sim::Fault fault;
        fault.pattern = QString::fromLatin1(pattern);
        fault.kind = kind;
        fault.once = true;
        store.office->faults().add(fault);
        return order ? order(store) : QString();
    };
}

// The printer refuses the first print job it is sent (its paper out), then prints.
QString refusesFirstPrint(TillStore& store)
{
    store.printer.injectedAnswer = [refused = false]() mutable -> std::optional<std::pair<FakeFiscalPrinter::Answer, QString>> {
        if (std::exchange(refused, true))
            return std::nullopt;
        return std::pair{FakeFiscalPrinter::Answer::Refuse, QStringLiteral("EPTR_REC_EMPTY")};
    };
    return {};
}

// A cash sale whose number or receipt failed, left with Cancel and paid by card instead: one
// sale of what was sold, one fiscal receipt that shows the card as the sale keeps it (not
// cash), and every charge in it.
void judgeRepaidSale(Referee& referee, TillStore&, Round& round, const QString&)
{
    referee.cartSale(round.soldCents());
}

// The cart's sale paid again after a Cancel: the number request unanswered once, or the receipt
// refused once. The first number asked for is the failed one; the card then goes through the
// terminal, its slips, the number, the receipt and the save.
const QList<Road>& repaidRoads()
{
    static const QList<Point> afterCard{at("GET WSExchangeAmount"), at("print NonFiscal"), at("print NonFiscal", 2)};
    static const QList<Road> roads{
        {QStringLiteral("repaid:number"),
         QList<Point>{at("GET GetNextTransactionNumber")} + afterCard
             + QList<Point>{at("GET GetNextTransactionNumber", 2), at("print FiscalReceipt"), at("POST Transaction/SaveShoppingCart")},
         judgeRepaidSale, failsOnce(sim::Fault::Kind::DropBefore, "*/GetNextTransactionNumber")},
        {QStringLiteral("repaid:print"),
         QList<Point>{at("GET GetNextTransactionNumber"), at("print FiscalReceipt")} + afterCard
             + QList<Point>{at("print FiscalReceipt", 2), at("POST Transaction/SaveShoppingCart")},
         judgeRepaidSale, refusesFirstPrint},
        // Changed after the Cancel: saved as it printed, with its first number, the card shown.
        {QStringLiteral("repaid:changed"),
         QList<Point>{at("GET GetNextTransactionNumber"), at("print FiscalReceipt")} + afterCard
             + QList<Point>{at("print FiscalReceipt", 2), at("POST Transaction/SaveShoppingCart")},
         [](Referee& referee, TillStore&, Round& round, const QString&) {
             // Stopped before the staff changed it, the sale is the one first paid.
             const qint64 changed = round.soldCents(QStringLiteral("resells "));
             referee.cartSale(changed >= 0 ? changed : round.soldCents());
             if (changed >= 0)
                 referee.loyaltyCardKept(QStringLiteral("2900000000056"));
         },
         refusesFirstPrint},
    };
    return roads;
}

// A delivery whose number request goes unanswered once: the staff Cancel, the paid delivery is
// kept and offered at the next sign-in, then delivered once.
const QList<Road>& cancelledDeliveryRoads()
{
    static const QList<Road> roads{
        {QStringLiteral("delivery:cancelled"),
         {at("GET GetNextTransactionNumber"), at("GET GetNextTransactionNumber", 2), at("print FiscalReceipt"),
          at("POST Transaction/SaveWorkOrder")},
         [](Referee& referee, TillStore&, Round& round, const QString& orderId) {
             if (!round.wasTold(QStringLiteral("No network connection")) && !round.runs.first().killed)
                 referee.problem(QStringLiteral("the number's failure was not told"));
             referee.delivery(orderId, round.soldCents(QStringLiteral("delivers ")));
         },
         failsOnce(sim::Fault::Kind::DropBefore, "*/GetNextTransactionNumber",
                   [](TillStore&) { return TillStore::orderToWorkOn(4, 0, true); })},
    };
    return roads;
}

// The delivery's order carries a voucher of the store's, still active: the delivery uses it at
// the back office once it has its number, before its receipt. Only this round's store has it; the order's code, or none
// when the store has no active voucher to give.
QString orderWithItsVoucher(TillStore& store)
{
    const QString orderId = TillStore::orderToWorkOn(4, 0, true);
    const QList<QJsonObject> vouchers = store.office->data().vouchers();
    const auto active = std::find_if(vouchers.cbegin(), vouchers.cend(), [](const QJsonObject& voucher) {
        return voucher.value(QLatin1String("Status")).toInt() == 2 && centsOf(voucher.value(QLatin1String("Amount"))) > 0;
    });
    if (active == vouchers.cend())
        return {};
    for (QJsonValueRef value : store.office->data().changedWorkOrders()) {
        QJsonObject order = value.toObject();
        if (order.value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) != 0)
            continue;
        order.insert(QStringLiteral("VoucherCode"), active->value(QLatin1String("VoucherCode")));
        order.insert(QStringLiteral("VoucherValue"), active->value(QLatin1String("Amount")));
        value = order;
        return orderId;
    }
    return {};
}

// A delivery whose order's voucher is used: the voucher used, once; the delivery kept once and
// paid to the cent.
const QList<Road>& voucherDeliveryRoads()
{
    static const QList<Road> roads{
        {QStringLiteral("delivery:voucher"),
         {at("GET GetNextTransactionNumber"), at("GET Transaction/TryUseVoucher"), at("print FiscalReceipt"),
          at("POST Transaction/SaveWorkOrder")},
         [](Referee& referee, TillStore& store, Round& round, const QString& orderId) {
             const QString code = store.order(orderId).value(QLatin1String("VoucherCode")).toString();
             const auto voucher = store.office->data().voucher(code);
             if (code.isEmpty() || !voucher)
                 referee.problem(QStringLiteral("the order has no voucher"));
             else if (voucher->value(QLatin1String("Status")).toInt() != 3)
                 referee.problem(QStringLiteral("the order's voucher %1 left with status %2").arg(code).arg(voucher->value(QLatin1String("Status")).toInt()));
             referee.delivery(orderId, round.soldCents(QStringLiteral("delivers ")));
         },
         orderWithItsVoucher},
    };
    return roads;
}

// An advance whose number request goes unanswered once: the staff Cancel, the paid advance is
// kept and offered at the next sign-in, then held by the order once.
const QList<Road>& cancelledAdvanceRoads()
{
    static const QList<Road> roads{
        {QStringLiteral("advance:cancelled"),
         {at("GET GetNextTransactionNumber"), at("GET GetNextTransactionNumber", 2), at("print NonFiscal"),
          at("print NonFiscal", 2), at("POST Transaction/SaveWorkOrder")},
         [](Referee& referee, TillStore&, Round& round, const QString& orderId) {
             if (!round.wasTold(QStringLiteral("No network connection")) && !round.runs.first().killed)
                 referee.problem(QStringLiteral("the number's failure was not told"));
             referee.advance(orderId, 5000, TillStore::heldBefore(orderId));
         },
         failsOnce(sim::Fault::Kind::DropBefore, "*/GetNextTransactionNumber",
                   [](TillStore&) { return TillStore::orderToWorkOn(2, 50, false); })},
    };
    return roads;
}

// The terminal charged more than once for the round's sale only after the staff were asked
// "Charge again?", the charge before named.
void judgeChargedAgainWhenAsked(Referee& referee, Round& round)
{
    const auto charges = std::count_if(round.points.cbegin(), round.points.cend(),
                                       [](const Point& point) { return point.name == QLatin1String("GET WSExchangeAmount"); });
    if (charges > 1 && !round.wasToldTogether(QStringLiteral("Charge again?"), QStringLiteral("may have gone through")))
        referee.problem(QStringLiteral("the terminal asked %1 times for one sale, the staff never asked to charge again").arg(charges));
}

// An order's sale paid by card whose first charge gets a gateway's time-out, carried out: the
// staff go Back and pay the sale again by card, charging again when asked (the first named at
// the close). Stopped anywhere, the login names the sale left while it was paid; the staff
// leave it and pay the order's sale again, asked the same. The advance's number, slip copies
// and save, or the delivery's number, receipt and save, follow the card and its two slips.
const QList<Road>& chargedAgainRoads()
{
    static const QList<Point> card{at("GET WSExchangeAmount"), at("GET WSExchangeAmount", 2), at("print NonFiscal"),
                                   at("print NonFiscal", 2)};
    static const QList<Road> roads{
        {QStringLiteral("advance:again"),
         card + QList<Point>{at("GET GetNextTransactionNumber"), at("print NonFiscal", 3), at("print NonFiscal", 4),
                             at("POST Transaction/SaveWorkOrder")},
         [](Referee& referee, TillStore&, Round& round, const QString& orderId) {
             judgeChargedAgainWhenAsked(referee, round);
             referee.advance(orderId, 5000, TillStore::heldBefore(orderId));
         },
         failsOnce(sim::Fault::Kind::GatewayTimeout, "*/WSExchangeAmount",
                   [](TillStore&) { return TillStore::orderToWorkOn(2, 50, false); })},
        {QStringLiteral("delivery:again"),
         card + QList<Point>{at("GET GetNextTransactionNumber"), at("print FiscalReceipt"), at("POST Transaction/SaveWorkOrder")},
         [](Referee& referee, TillStore&, Round& round, const QString& orderId) {
             judgeChargedAgainWhenAsked(referee, round);
             referee.delivery(orderId, round.soldCents(QStringLiteral("delivers ")));
         },
         failsOnce(sim::Fault::Kind::GatewayTimeout, "*/WSExchangeAmount",
                   [](TillStore&) { return TillStore::orderToWorkOn(4, 0, true); })},
    };
    return roads;
}

// The printer takes the sale's first fiscal receipt and never answers it: printed (`answer`
// Held, its answer kept back for good) or not (NoAnswer). The store's trip wire sees each job
// first; a job it stops the till on spends the printer's fault.
std::function<QString(TillStore&)> firstReceiptUnanswered(FakeFiscalPrinter::Answer answer)
{
    return [answer](TillStore& store) {
        store.printer.onPrintJob = [wire = store.printer.onPrintJob, answer, seen = false](
                                       const FakeFiscalPrinter::Document& job) mutable -> std::optional<FakeFiscalPrinter::Answer> {
            const std::optional<FakeFiscalPrinter::Answer> tripped = wire ? wire(job) : std::nullopt;
            if (job.kind != DocumentKind::FiscalReceipt || std::exchange(seen, true))
                return tripped;
            return tripped ? tripped : std::optional(answer);
        };
        return QString();
    };
}

// The customer's card charged no more than once for a held sale: its staff never pay it again
// (a till stopped before the charge went out has the rest paid in cash).
void judgeChargedOnce(Referee& referee, TillStore& store)
{
    if (const auto charges = store.office->terminalCharges().size(); charges > 1)
        referee.problem(QStringLiteral("the card charged %1 times for one held sale").arg(charges));
}

// How long the till waits for the printer's answer on the roads where it never comes.
const QStringList printSilence{QStringLiteral("--print-silence-ms"), QStringLiteral("3000")};

// A held sale (its receipt out or maybe out, or its save sent) left with Cancel and met again
// with Back: never given up from there (the till fails the round when offered), finished once.
// The sale is kept once and paid to the cent, its goods on one fiscal receipt, the card charged
// once; every payment traced.
const QList<Road>& heldRoads()
{
    static const QList<Point> card{at("GET WSExchangeAmount"), at("print NonFiscal"), at("print NonFiscal", 2),
                                   at("GET GetNextTransactionNumber"), at("print FiscalReceipt")};
    static const QList<Road> roads{
        // Its receipt out and its save's answer lost before the store saved it: finished later,
        // at the next sign-in.
        {QStringLiteral("held:printed"),
         card + QList<Point>{at("POST Transaction/SaveShoppingCart"), at("POST Transaction/SaveShoppingCart", 2)},
         [](Referee& referee, TillStore& store, Round& round, const QString&) {
             if (!round.runs.first().killed && !round.wasTold(QStringLiteral("is kept among the pending sales")))
                 referee.problem(QStringLiteral("the sale finished later was not told as set aside"));
             referee.cartSale(round.soldCents());
             judgeChargedOnce(referee, store);
         },
         failsOnce(sim::Fault::Kind::DropBefore, "*/Transaction/SaveShoppingCart")},
        // Its receipt printed, the printer's answer never come: "It was printed", saved without the
        // receipt's number and told so.
        {QStringLiteral("held:unanswered"), card + QList<Point>{at("POST Transaction/SaveShoppingCart")},
         [](Referee& referee, TillStore& store, Round& round, const QString&) {
             referee.cartSale(round.soldCents());
             judgeChargedOnce(referee, store);
         },
         firstReceiptUnanswered(FakeFiscalPrinter::Answer::Held), printSilence,
         QStringList{QStringLiteral("--came-out"), QStringLiteral("receipt")}},
        // Nothing printed and no answer: "It was not printed", a lens solution added, the card
        // kept and the rest paid in cash; the changed sale printed once with its first number.
        {QStringLiteral("held:unprinted"),
         card + QList<Point>{at("print FiscalReceipt", 2), at("POST Transaction/SaveShoppingCart")},
         [](Referee& referee, TillStore& store, Round& round, const QString&) {
             const qint64 changed = round.soldCents(QStringLiteral("resells "));
             referee.cartSale(changed >= 0 ? changed : round.soldCents());
             judgeChargedOnce(referee, store);
         },
         firstReceiptUnanswered(FakeFiscalPrinter::Answer::NoAnswer), printSilence},
        // No printer: its save's answer a gateway's time-out after the store saved it; looked up,
        // found saved and told so. Nothing printed.
        {QStringLiteral("held:save"),
         {at("GET WSExchangeAmount"), at("GET GetNextTransactionNumber"), at("POST Transaction/SaveShoppingCart")},
         [](Referee& referee, TillStore& store, Round& round, const QString&) {
             if (!round.runs.first().killed && !round.wasTold(QStringLiteral("had already saved the sale")))
                 referee.problem(QStringLiteral("the sale found saved by its look-up was not told so"));
             const QList<QJsonObject> sales = referee.keptSales();
             if (sales.size() != 1)
                 referee.problem(QStringLiteral("%1 sales kept").arg(sales.size()));
             else if (Referee::paymentsTotal(sales.first()) != round.soldCents())
                 referee.problem(QStringLiteral("the sale kept with %1 paid, for %2").arg(Referee::paymentsTotal(sales.first())).arg(round.soldCents()));
             if (const auto printed = store.printed(DocumentKind::FiscalReceipt).size(); printed != 0)
                 referee.problem(QStringLiteral("%1 fiscal receipts printed by a till without a printer").arg(printed));
             referee.chargesAccountedFor(sales);
             referee.noGoodsPrintedTwiceUnasked();
             referee.paymentsTraced();
             judgeChargedOnce(referee, store);
         },
         failsOnce(sim::Fault::Kind::GatewayTimeout, "*/Transaction/SaveShoppingCart"), {},
         QStringList{QStringLiteral("--without-printer")}},
    };
    return roads;
}

// A cash sale printed and not saved (its save failed once and was left with Cancel), then the
// day closed with it pending: the staff are told of it before the close, the close keeps the
// printer's takings, one Z report; the sale is saved once at the next sign-in.
const QList<Road>& pendingDayCloseRoads()
{
    static const QList<Road> roads{
        {QStringLiteral("dayclose:pending"),
         {at("GET GetNextTransactionNumber"), at("print FiscalReceipt"), at("POST Transaction/SaveShoppingCart"),
          at("POST StoreDayCloses"), at("print ZReport"), at("POST Transaction/SaveShoppingCart", 2)},
         [](Referee& referee, TillStore&, Round& round, const QString&) {
             const TillRun& first = round.runs.first();
             const bool closedWithItPending =
                 std::any_of(first.steps.cbegin(), first.steps.cend(), [](const QString& step) { return step.startsWith(QLatin1String("closes ")); });
             // The sale named with its amount, as the till shows money ("188,90 €").
             const QString sold = QString::number(round.soldCents() / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
             if (closedWithItPending && !round.wasToldTogether(QStringLiteral("paid but not yet saved"), sold))
                 referee.problem(QStringLiteral("the day closed with its sale of %1 pending, untold").arg(sold));
             referee.cartSale(round.soldCents());
             referee.dayClose(round.soldCents());
         },
         failsOnce(sim::Fault::Kind::ServerError, "*/Transaction/SaveShoppingCart")},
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

class KillTableSatispaySaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillAcceptsTheSatispayPaymentOnce_data()
    {
        addColumns();
        addRoadRows(satispayRoads().first());
    }
    void aKilledTillAcceptsTheSatispayPaymentOnce() { playRow(satispayRoads()); }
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

// The gift voucher's road up to its voucher made; its prints and save are the next class's.
class KillTableGiftVoucherTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillMakesTheVoucherOnce_data()
    {
        addColumns();
        addRoadRows(voucherRoads().first(), 0, 2);
    }
    void aKilledTillMakesTheVoucherOnce() { playRow(voucherRoads()); }
};

class KillTableGiftVoucherSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillPrintsAndSavesTheVoucherSaleOnce_data()
    {
        addColumns();
        addRoadRows(voucherRoads().first(), 2);
    }
    void aKilledTillPrintsAndSavesTheVoucherSaleOnce() { playRow(voucherRoads()); }
};

class KillTableRepaidSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSalePaidAgainAfterACancelIsKeptOnce_data()
    {
        addColumns();
        addRoadRows(*roadNamed(repaidRoads(), QStringLiteral("repaid:number")));
        addRoadRows(*roadNamed(repaidRoads(), QStringLiteral("repaid:print")));
    }
    void aSalePaidAgainAfterACancelIsKeptOnce() { playRow(repaidRoads()); }
};

class KillTableChangedSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSaleChangedAfterACancelIsKeptAsItPrinted_data()
    {
        addColumns();
        addRoadRows(*roadNamed(repaidRoads(), QStringLiteral("repaid:changed")));
    }
    void aSaleChangedAfterACancelIsKeptAsItPrinted() { playRow(repaidRoads()); }
};

class KillTableCancelledDeliveryTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCancelledDeliveryIsKeptAndDeliveredOnce_data()
    {
        addColumns();
        addRoadRows(cancelledDeliveryRoads().first());
    }
    void aCancelledDeliveryIsKeptAndDeliveredOnce() { playRow(cancelledDeliveryRoads()); }
};

class KillTableVoucherDeliveryTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledTillUsesTheOrdersVoucherOnce_data()
    {
        addColumns();
        addRoadRows(voucherDeliveryRoads().first());
    }
    void aKilledTillUsesTheOrdersVoucherOnce() { playRow(voucherDeliveryRoads()); }
};

class KillTableCancelledAdvanceTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCancelledAdvanceIsKeptAndHeldOnce_data()
    {
        addColumns();
        addRoadRows(cancelledAdvanceRoads().first());
    }
    void aCancelledAdvanceIsKeptAndHeldOnce() { playRow(cancelledAdvanceRoads()); }
};

class KillTableAdvanceChargedAgainTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anAdvanceIsChargedAgainOnlyWhenAsked_data()
    {
        addColumns();
        addRoadRows(*roadNamed(chargedAgainRoads(), QStringLiteral("advance:again")));
    }
    void anAdvanceIsChargedAgainOnlyWhenAsked() { playRow(chargedAgainRoads()); }
};

class KillTableDeliveryChargedAgainTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aDeliveryIsChargedAgainOnlyWhenAsked_data()
    {
        addColumns();
        addRoadRows(*roadNamed(chargedAgainRoads(), QStringLiteral("delivery:again")));
    }
    void aDeliveryIsChargedAgainOnlyWhenAsked() { playRow(chargedAgainRoads()); }
};

// The held sales' roads, a class each, or two when the printer's silence is waited on: their
// rounds wait on the failures they meet.
class KillTableHeldPrintedSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSaleHeldByItsReceiptIsFinishedLaterOnce_data()
    {
        addColumns();
        addRoadRows(*roadNamed(heldRoads(), QStringLiteral("held:printed")));
    }
    void aSaleHeldByItsReceiptIsFinishedLaterOnce() { playRow(heldRoads()); }
};

// Up to the sale's number; its receipt and save are the next class's.
class KillTableHeldUnansweredSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aReceiptThatCameOutUnansweredIsFinishedAsPrinted_data()
    {
        addColumns();
        addRoadRows(*roadNamed(heldRoads(), QStringLiteral("held:unanswered")), 0, 4);
    }
    void aReceiptThatCameOutUnansweredIsFinishedAsPrinted() { playRow(heldRoads()); }
};

class KillTableHeldUnansweredReceiptTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aReceiptThatCameOutUnansweredIsSavedOnce_data()
    {
        addColumns();
        addRoadRows(*roadNamed(heldRoads(), QStringLiteral("held:unanswered")), 4);
    }
    void aReceiptThatCameOutUnansweredIsSavedOnce() { playRow(heldRoads()); }
};

// Up to the sale's number; its receipts and save are the next class's.
class KillTableHeldUnprintedSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aReceiptNotPrintedFreesTheCartWithItsPayments_data()
    {
        addColumns();
        addRoadRows(*roadNamed(heldRoads(), QStringLiteral("held:unprinted")), 0, 4);
    }
    void aReceiptNotPrintedFreesTheCartWithItsPayments() { playRow(heldRoads()); }
};

class KillTableHeldUnprintedReceiptTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aChangedSaleIsPrintedOnceWithItsKeptPayments_data()
    {
        addColumns();
        addRoadRows(*roadNamed(heldRoads(), QStringLiteral("held:unprinted")), 4);
    }
    void aChangedSaleIsPrintedOnceWithItsKeptPayments() { playRow(heldRoads()); }
};

class KillTableHeldSavedSaleTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSaleHeldByItsSaveIsLookedUpAndFoundSaved_data()
    {
        addColumns();
        addRoadRows(*roadNamed(heldRoads(), QStringLiteral("held:save")));
    }
    void aSaleHeldByItsSaveIsLookedUpAndFoundSaved() { playRow(heldRoads()); }
};

class KillTablePendingDayCloseTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aDayClosedWithASalePendingCountsItOnce_data()
    {
        addColumns();
        addRoadRows(pendingDayCloseRoads().first());
    }
    void aDayClosedWithASalePendingCountsItOnce() { playRow(pendingDayCloseRoads()); }
};

BREVAN_TEST(KillTableCashSaleTests)
BREVAN_TEST(KillTableHeldPrintedSaleTests)
BREVAN_TEST(KillTableHeldUnansweredSaleTests)
BREVAN_TEST(KillTableHeldUnansweredReceiptTests)
BREVAN_TEST(KillTableHeldUnprintedSaleTests)
BREVAN_TEST(KillTableHeldUnprintedReceiptTests)
BREVAN_TEST(KillTableHeldSavedSaleTests)
BREVAN_TEST(KillTableCardSaleTests)
BREVAN_TEST(KillTableSplitSaleTests)
BREVAN_TEST(KillTableSatispaySaleTests)
BREVAN_TEST(KillTableDeliveryTests)
BREVAN_TEST(KillTableCashAdvanceTests)
BREVAN_TEST(KillTableCardAdvanceTests)
BREVAN_TEST(KillTableDayCloseTests)
BREVAN_TEST(KillTableGiftVoucherTests)
BREVAN_TEST(KillTableGiftVoucherSaleTests)
BREVAN_TEST(KillTableRepaidSaleTests)
BREVAN_TEST(KillTableChangedSaleTests)
BREVAN_TEST(KillTableCancelledDeliveryTests)
BREVAN_TEST(KillTableVoucherDeliveryTests)
BREVAN_TEST(KillTableCancelledAdvanceTests)
BREVAN_TEST(KillTablePendingDayCloseTests)
BREVAN_TEST(KillTableAdvanceChargedAgainTests)
BREVAN_TEST(KillTableDeliveryChargedAgainTests)
#include "KillTableTests.moc"
