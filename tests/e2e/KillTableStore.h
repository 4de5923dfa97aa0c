#pragma once
// The store's side of the kill table (KillTable.h): the simulated store on loopback, the till
// started on a profile folder in a process of its own and killed at a point of the store, and
// the referee that compares, to the cent, what the store kept, printed and charged with what
// was paid and what the staff were told.
//
// Rounds per point: BREVAN_KILL_ROUNDS (1 unless set); rows whose name matches the regular
// expression BREVAN_KILL_FILTER only (all unless set).

#include "KillTable.h"

#include "FakeFiscalPrinter.h"
#include "FakeHttpServer.h"

#include "sim/BackOffice.h"
#include "sim/JsonValues.h"
#include "sim/TripWire.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <signal.h>

namespace killtable {

using testing_support::FakeFiscalPrinter;
using testing_support::FakeHttpServer;
using When = sim::TripWire::When;

inline qint64 centsOf(const QJsonValue& value)
{
    return std::llround(sim::numberOf(value).value_or(0) * 100);
}

// The writes and the numbers the roads ask for: the points a till can be stopped at, besides
// the print jobs.
inline bool isKillPoint(const QByteArray& method, const QString& operation)
{
    static const QStringList gets{QStringLiteral("GetNextTransactionNumber"), QStringLiteral("GetNextProgressiveAndIncrement"),
                                  QStringLiteral("WSExchangeAmount"), QStringLiteral("Transaction/TryUseVoucher"),
                                  QStringLiteral("ConfirmOrderAndDetails"), QStringLiteral("WSOrdersAssembleKit"),
                                  QStringLiteral("RemoveExistingRVSAction")};
    // Posted, but reads.
    static const QStringList postedReads{QStringLiteral("ShoppingCartV2"), QStringLiteral("DecodeBarcode/DecodeBarcode"),
                                         QStringLiteral("DecodeStylesAndBarcodes/DecodeBarcode"),
                                         QStringLiteral("Fidelity/GetCardInfo"), QStringLiteral("Fidelity/GetRedemptionRules"),
                                         QStringLiteral("Contacts/GetContactVouchers"), QStringLiteral("WorkOrder/GetSMSMessage"),
                                         QStringLiteral("Vouchers/ValidateVoucher/1"), QStringLiteral("ProductsFilter/LoadProducts")};
    if (method == "GET")
        return gets.contains(operation);
    return !postedReads.contains(operation);
}

inline int roundsPerPoint()
{
    const int rounds = qEnvironmentVariableIntValue("BREVAN_KILL_ROUNDS");
    return rounds > 0 ? rounds : 1;
}

// The rows run when BREVAN_KILL_FILTER is not set (as in CI): one of each road, that pass under load
// and keep each class well under a minute. The rest run only when asked for (BREVAN_KILL_FILTER=. for
// all): each round takes seconds.
inline const QStringList& rowsRunByDefault()
{
    static const QStringList rows{
        QStringLiteral("sale:cash killed after print FiscalReceipt #1"),
        QStringLiteral("sale:card killed after GET WSExchangeAmount #1"),
        QStringLiteral("sale:card+cash killed after GET WSExchangeAmount #1"),
        QStringLiteral("sale:cash+card killed after GET WSExchangeAmount #1"),
        QStringLiteral("sale:satispay killed after PUT Satispay/AcceptPayment #1"),
        QStringLiteral("advance:cash killed after print NonFiscal #1"),
        QStringLiteral("advance:card killed after GET WSExchangeAmount #1"),
        QStringLiteral("delivery killed after print FiscalReceipt #1"),
        QStringLiteral("dayclose killed after POST StoreDayCloses #1"),
        QStringLiteral("voucher:sold killed after POST Vouchers/CreateVoucher #1"),
        QStringLiteral("voucher:sold killed before print NonFiscal #1"),
        QStringLiteral("voucher:sold killed after POST Transaction/SaveShoppingCart #1"),
        QStringLiteral("repaid:number killed after POST Transaction/SaveShoppingCart #1"),
        QStringLiteral("repaid:print killed after POST Transaction/SaveShoppingCart #1"),
        QStringLiteral("repaid:changed killed after print FiscalReceipt #2"),
        QStringLiteral("delivery:cancelled killed after print FiscalReceipt #1"),
        QStringLiteral("delivery:voucher killed after GET Transaction/TryUseVoucher #1"),
        QStringLiteral("advance:cancelled killed after print NonFiscal #1"),
        QStringLiteral("dayclose:pending killed after POST StoreDayCloses #1"),
        QStringLiteral("advance:cash killed before print NonFiscal #2"),
        QStringLiteral("advance:again to the end"),
        QStringLiteral("advance:again killed after GET WSExchangeAmount #1"),
        QStringLiteral("delivery:again to the end"),
        QStringLiteral("delivery:again killed after GET WSExchangeAmount #1"),
        QStringLiteral("held:printed to the end"),
        QStringLiteral("held:printed killed after POST Transaction/SaveShoppingCart #2"),
        QStringLiteral("held:unanswered to the end"),
        QStringLiteral("held:unanswered killed after POST Transaction/SaveShoppingCart #1"),
        QStringLiteral("held:unprinted to the end"),
        QStringLiteral("held:unprinted killed after print FiscalReceipt #2"),
        QStringLiteral("held:save to the end"),
        QStringLiteral("held:save killed after POST Transaction/SaveShoppingCart #1"),
    };
    return rows;
}

inline bool rowWanted(const QString& name)
{
    const QString filter = qEnvironmentVariable("BREVAN_KILL_FILTER");
    if (filter.isEmpty())
        return rowsRunByDefault().contains(name);
    return QRegularExpression(filter).match(name).hasMatch();
}

// The whole store on loopback, fresh for each round, with its trip wire.
class TillStore
{
public:
    FakeHttpServer server;
    std::unique_ptr<sim::BackOffice> office = std::make_unique<sim::BackOffice>(server, madeData());
    FakeFiscalPrinter printer;
    sim::TripWire wire{*office, server, printer, isKillPoint};

    TillStore()
    {
        printer.setDepartmentGroups(office->data().printerDepartmentGroups());
        printer.setNumbers(200, 9);
    }

    // The store's data, made once for every round.
    static const sim::StoreData& madeData()
    {
        static const sim::StoreData data;
        return data;
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

    QList<FakeFiscalPrinter::Document> printed(FakeFiscalPrinter::Document::Kind kind) const
    {
        QList<FakeFiscalPrinter::Document> found;
        for (const auto& document : printer.journal()) {
            if (document.kind == kind)
                found << document;
        }
        return found;
    }

    // A card slip names its charge's STAN; what else is printed outside the fiscal memory is the
    // road's own slip (an advance's).
    static bool isCardSlip(const FakeFiscalPrinter::Document& document)
    {
        return document.printedLines().join(QLatin1Char('\n')).contains(QLatin1String("STAN"));
    }
    bool hasRoadSlip() const
    {
        const auto slips = printed(FakeFiscalPrinter::Document::Kind::NonFiscal);
        return std::any_of(slips.cbegin(), slips.cend(), [](const auto& slip) { return !isCardSlip(slip); });
    }
    // How many of the road's slips name themselves the customer's copy, and the store's.
    std::pair<int, int> roadSlipCopies() const
    {
        std::pair<int, int> copies;
        for (const auto& slip : printed(FakeFiscalPrinter::Document::Kind::NonFiscal)) {
            if (isCardSlip(slip))
                continue;
            const QString text = slip.printedLines().join(QLatin1Char('\n'));
            copies.first += text.contains(QLatin1String("Customer copy"), Qt::CaseInsensitive) ? 1 : 0;
            copies.second += text.contains(QLatin1String("Store copy"), Qt::CaseInsensitive) ? 1 : 0;
        }
        return copies;
    }
    // The copies of the road's slip that came out, as the staff name them when asked.
    QStringList roadSlipCopiesOut() const
    {
        const auto [customer, store] = roadSlipCopies();
        QStringList out;
        if (customer > 0)
            out << QStringLiteral("slip:customer");
        if (store > 0)
            out << QStringLiteral("slip:store");
        return out;
    }

    // The order of that id in `data`; empty when it has none.
    static QJsonObject orderIn(const sim::StoreData& data, const QString& orderId)
    {
        for (const QJsonValue& value : data.workOrders()) {
            if (value.toObject().value(QLatin1String("OrderId")).toString().compare(orderId, Qt::CaseInsensitive) == 0)
                return value.toObject();
        }
        return {};
    }
    QJsonObject order(const QString& orderId) const { return orderIn(office->data(), orderId); }

    // The first order of `saleState` with more than `left` still to pay, and an advance held when
    // `withAdvance`: the advance's and the delivery's order.
    static QString orderToWorkOn(qint64 saleState, double left, bool withAdvance)
    {
        for (const QJsonValue& value : madeData().workOrders()) {
            const QJsonObject order = value.toObject();
            const double net = sim::numberOf(order.value(QLatin1String("NetValueVatIncluded"))).value_or(0);
            const double held = sim::numberOf(order.value(QLatin1String("AdvancePayedValue"))).value_or(0);
            if (order.value(QLatin1String("SaleState")).toInteger() == saleState && net - held > left && (!withAdvance || held > 0))
                return order.value(QLatin1String("OrderId")).toString();
        }
        return {};
    }
    // The vouchers the store made during the round.
    QList<QJsonObject> madeVouchers() const
    {
        QSet<QString> before;
        for (const QJsonObject& voucher : madeData().vouchers())
            before.insert(voucher.value(QLatin1String("VoucherCode")).toString());
        QList<QJsonObject> made;
        for (const QJsonObject& voucher : office->data().vouchers()) {
            if (!before.contains(voucher.value(QLatin1String("VoucherCode")).toString()))
                made << voucher;
        }
        return made;
    }

    // What the order held before the round.
    static qint64 heldBefore(const QString& orderId)
    {
        return centsOf(orderIn(madeData(), orderId).value(QLatin1String("AdvancePayedValue")));
    }
};

struct Kill
{
    sim::TripWire::Point point;
    When when = When::Before;
};

// One start of the till on `profile`, doing `work`; killed with SIGKILL where the store's wire
// trips when `kill` is given.
inline TillRun startTill(TillStore& store, const QString& profile, const QString& work, const QStringList& more,
                         const std::optional<Kill>& kill = std::nullopt, int limitMs = 120000)
{
    QProcess till;
    QStringList arguments{QStringLiteral("--role"), tillRole, QStringLiteral("--profile"), profile,
                          QStringLiteral("--staff"), work};
    arguments << more;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A till that is killed leaves no leak report, and the leak check at the end of one that is
    // not is no part of what the table looks at; the sanitizers' other options stay as the run's.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    till.setProcessEnvironment(environment);
    till.setProgram(QCoreApplication::applicationFilePath());
    till.setArguments(arguments);
    bool killed = false;
    if (kill) {
        store.wire.arm(kill->point, kill->when, [&till, &killed] {
            if (till.processId() > 0 && ::kill(pid_t(till.processId()), SIGKILL) == 0)
                killed = true;
        });
    } else {
        store.wire.disarm();
    }
    till.start();
    till.waitForStarted(10000);
    if (!QTest::qWaitFor([&till] { return till.state() == QProcess::NotRunning; }, limitMs)) {
        till.kill();
        till.waitForFinished(5000);
    }
    store.wire.disarm();
    TillRun run = TillRun::read(QString::fromUtf8(till.readAllStandardOutput()));
    run.killed = killed;
    // BREVAN_KILL_VERBOSE: every till's lines in the log.
    if (qEnvironmentVariableIsSet("BREVAN_KILL_VERBOSE"))
        qInfo().noquote() << QStringLiteral("till %1%2:\n").arg(work, killed ? QStringLiteral(" (killed)") : QString()) + run.output;
    if (!run.done && !run.killed)
        run.output += QStringLiteral("\n--- stderr ---\n") + QString::fromUtf8(till.readAllStandardError()).right(6000);
    return run;
}

// What one round came to: the till's starts and what the referee found wrong.
struct Round
{
    QList<TillRun> runs;
    // The points the store saw, in order.
    QList<sim::TripWire::Point> points;
    QStringList problems;
    QString line;
    // The lines of the given-up sales' notes the till left for the day close, each payment's.
    QStringList givenUpNotes;

    const TillRun& last() const { return runs.last(); }
    bool wasTold(const QString& text) const
    {
        return std::any_of(runs.cbegin(), runs.cend(), [&text](const TillRun& run) { return run.wasTold(text); });
    }
    // Whether one thing the till told holds every text.
    bool wasToldTogether(const QStringList& texts) const
    {
        for (const TillRun& run : runs) {
            for (const ToldLine& line : run.told) {
                const QString told = line.title + QLatin1Char(' ') + line.message;
                if (std::all_of(texts.cbegin(), texts.cend(), [&told](const QString& text) { return told.contains(text); }))
                    return true;
            }
        }
        return false;
    }
    bool wasToldTogether(const QString& one, const QString& other) const { return wasToldTogether(QStringList{one, other}); }
    // How many times the staff said a document they were asked about did not come out.
    int saidNotOut() const
    {
        int count = 0;
        for (const TillRun& run : runs)
            count += int(std::count_if(run.steps.cbegin(), run.steps.cend(),
                                       [](const QString& step) { return step.startsWith(QLatin1String("says it did not come out")); }));
        return count;
    }
    // Whether a told line, or a given-up sale's note, holds every text.
    bool wasNamed(const QStringList& texts) const
    {
        return wasToldTogether(texts) || std::any_of(givenUpNotes.cbegin(), givenUpNotes.cend(), [&texts](const QString& line) {
                   return std::all_of(texts.cbegin(), texts.cend(), [&line](const QString& text) { return line.contains(text); });
               });
    }
    // Whether the staff gave up a sale left while its card was paid.
    bool gaveUpAPayingSale() const
    {
        return std::any_of(runs.cbegin(), runs.cend(), [](const TillRun& run) {
            return std::any_of(run.steps.cbegin(), run.steps.cend(),
                               [](const QString& step) { return step.startsWith(QLatin1String("reverses at the terminal")); });
        });
    }
    QString toldText() const
    {
        QStringList told;
        for (const TillRun& run : runs)
            told << run.toldText();
        return told.join(QStringLiteral(" // "));
    }
    // The amount the staff said they were selling ("sells 94.45"), in cents.
    qint64 soldCents(const QString& step = QStringLiteral("sells ")) const
    {
        for (const TillRun& run : runs) {
            for (const QString& said : run.steps) {
                if (said.startsWith(step))
                    return std::llround(said.mid(step.size()).toDouble() * 100);
            }
        }
        return -1;
    }
};

// The referee: what the store kept, printed and charged against what was paid and told.
class Referee
{
public:
    Referee(const TillStore& store, Round& round)
        : store_(store)
        , round_(round)
    {
    }

    void problem(const QString& what) { round_.problems << what; }

    // The till's last start ended its work with nothing left in the journal.
    void tillFinished()
    {
        const TillRun& last = round_.last();
        if (!last.done)
            // What it said last, with its log when it stopped on its own, goes with the reason.
            problem(QStringLiteral("the till did not finish: %1\n%2").arg(last.failure, last.output.right(6000)));
        if (last.pending != 0)
            problem(QStringLiteral("%1 sales left in the journal").arg(last.pending));
    }

    QList<QJsonObject> keptSales(const QString& orderId = {}, const QString& action = {}) const
    {
        QList<QJsonObject> found;
        for (const QJsonValue& value : store_.office->savedSales()) {
            const QJsonObject sale = value.toObject();
            const QString order = sale.value(QLatin1String("OrderId")).toString();
            if (orderId.isEmpty() ? order.isEmpty() || QUuid::fromString(order).isNull()
                                  : order.compare(orderId, Qt::CaseInsensitive) == 0) {
                if (action.isEmpty() || sale.value(QLatin1String("ActionType")).toString() == action)
                    found << sale;
            }
        }
        return found;
    }

    QString paymentCode(qint64 typeId, const char* field = "Code") const
    {
        for (const QJsonValue& type : store_.office->data().paymentTypes()) {
            if (type.toObject().value(QLatin1String("PosPaymentTypeId")).toInteger() == typeId)
                return type.toObject().value(QLatin1String(field)).toString();
        }
        return {};
    }

    static qint64 paymentsTotal(const QJsonObject& sale)
    {
        qint64 total = 0;
        for (const QJsonValue& payment : sale.value(QLatin1String("Payments")).toArray())
            total += centsOf(payment.toObject().value(QLatin1String("Amount")));
        return total;
    }

    qint64 cashOf(const QJsonObject& sale) const
    {
        qint64 cash = 0;
        for (const QJsonValue& payment : sale.value(QLatin1String("Payments")).toArray()) {
            // The printer takes as cash every payment but a cheque, a card, a discount or a
            // voucher: an advance a delivery uses too.
            static const QStringList notCash{QStringLiteral("CHECK"), QStringLiteral("EFT"), QStringLiteral("DISCOUNT"),
                                             QStringLiteral("VOUCHER")};
            if (!notCash.contains(paymentCode(payment.toObject().value(QLatin1String("PaymentTypeId")).toInteger(), "CategoryCode")))
                cash += centsOf(payment.toObject().value(QLatin1String("Amount")));
        }
        return cash;
    }

    // Every charge the terminal approved is a payment of a sale the store kept, or the staff
    // were told of it (its amount and number) as one to reverse; no card payment kept lacks
    // its charge.
    void chargesAccountedFor(const QList<QJsonObject>& sales)
    {
        QHash<QString, qint64> paidByCard;
        for (const QJsonObject& sale : sales) {
            for (const QJsonValue& value : sale.value(QLatin1String("Payments")).toArray()) {
                const QJsonObject payment = value.toObject();
                const QString stan = payment.value(QLatin1String("STAN")).toString();
                // A Satispay payment keeps its payment's id there: no charge of the terminal's.
                if (!stan.isEmpty() && !isSatispay(payment))
                    paidByCard.insert(stan, centsOf(payment.value(QLatin1String("Amount"))));
            }
        }
        QSet<QString> charged;
        for (const QJsonValue& value : store_.office->terminalCharges()) {
            const QJsonObject charge = value.toObject();
            const QString stan = charge.value(QLatin1String("STAN")).toString();
            const qint64 amount = charge.value(QLatin1String("Amount")).toInteger();
            charged.insert(stan);
            if (paidByCard.contains(stan)) {
                if (paidByCard.value(stan) != amount)
                    problem(QStringLiteral("charge %1 of %2 kept as %3").arg(stan).arg(amount).arg(paidByCard.value(stan)));
                continue;
            }
            const QString shown = QString::number(amount / 100.0, 'f', 2);
            // The till tells amounts as its store writes them (188,90 in an Italian store).
            const QString told = QString(shown).replace(QLatin1Char('.'), QLatin1Char(','));
            // One left out of every sale is named (amount and STAN) as one to reverse at the
            // terminal: the simulated terminal cannot void a charge, so one named is counted as
            // given back. One whose answer never reached the till is known there by its amount
            // alone, as of unknown outcome.
            const bool named = round_.wasToldTogether({QStringLiteral("%1 (STAN %2)").arg(shown, stan), QStringLiteral("Reverse")})
                               || round_.wasToldTogether({QStringLiteral("%1 (STAN %2)").arg(told, stan), QStringLiteral("Reverse")});
            const bool unanswered = round_.wasToldTogether(shown, QStringLiteral("outcome unknown"))
                                    || round_.wasToldTogether(told, QStringLiteral("outcome unknown"));
            if (!named && !unanswered)
                problem(QStringLiteral("charge %1 of %2 in no sale kept, and not told").arg(stan, shown));
        }
        for (auto it = paidByCard.cbegin(); it != paidByCard.cend(); ++it) {
            if (!charged.contains(it.key()))
                problem(QStringLiteral("card payment %1 kept without its charge").arg(it.key()));
        }
    }

    bool isSatispay(const QJsonObject& payment) const
    {
        return paymentCode(payment.value(QLatin1String("PaymentTypeId")).toInteger()) == QLatin1String("EPSTP");
    }

    // Every Satispay payment the service accepted is a payment of a sale the store kept, of its
    // amount; or the staff were told of it by its id as one to check in the Satispay service
    // (never as a card charge to check at the terminal). No Satispay payment is kept that the
    // service did not accept, and none is accepted twice.
    void satispayAccountedFor(const QList<QJsonObject>& sales)
    {
        QHash<QString, qint64> kept;
        for (const QJsonObject& sale : sales) {
            for (const QJsonValue& value : sale.value(QLatin1String("Payments")).toArray()) {
                const QJsonObject payment = value.toObject();
                if (!isSatispay(payment))
                    continue;
                const QString id = payment.value(QLatin1String("STAN")).toString();
                if (kept.contains(id))
                    problem(QStringLiteral("Satispay payment %1 kept twice").arg(id));
                kept.insert(id, centsOf(payment.value(QLatin1String("Amount"))));
            }
        }
        QSet<QString> accepted;
        for (const QJsonValue& value : store_.office->satispayAccepted()) {
            const QJsonObject payment = value.toObject();
            const QString id = payment.value(QLatin1String("Id")).toString();
            // Satispay gives its amounts in whole cents.
            const qint64 amount = payment.value(QLatin1String("AmountToPay")).toInteger();
            if (accepted.contains(id))
                problem(QStringLiteral("Satispay payment %1 accepted twice").arg(id));
            accepted.insert(id);
            if (kept.contains(id)) {
                if (kept.value(id) != amount)
                    problem(QStringLiteral("Satispay payment %1 of %2 kept as %3").arg(id).arg(amount).arg(kept.value(id)));
                continue;
            }
            const QString named = QStringLiteral("Satispay %1").arg(id);
            if (!round_.wasToldTogether(named, QStringLiteral("Satispay service")))
                problem(QStringLiteral("Satispay payment %1 of %2 in no sale kept, and not told to check it in the Satispay service")
                            .arg(id)
                            .arg(amount));
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            if (!accepted.contains(it.key()))
                problem(QStringLiteral("Satispay payment %1 kept, never accepted").arg(it.key()));
        }
        // One left without an answer is Satispay's to tell, not the terminal's.
        for (const QString& id : accepted + QSet<QString>(kept.keyBegin(), kept.keyEnd())) {
            if (round_.wasTold(QStringLiteral("STAN ") + id) || round_.wasToldTogether(id, QStringLiteral("terminal")))
                problem(QStringLiteral("Satispay payment %1 told as a card charge to check at the terminal").arg(id));
        }
    }

    // No goods printed on two fiscal documents (receipts or credit notes) unless the staff were
    // asked and said the one before did not come out: each such word allows one document again.
    void noGoodsPrintedTwiceUnasked()
    {
        QList<FakeFiscalPrinter::Document> documents;
        for (const auto& document : store_.printer.journal()) {
            if (document.kind == FakeFiscalPrinter::Document::Kind::FiscalReceipt || document.kind == FakeFiscalPrinter::Document::Kind::Refund)
                documents << document;
        }
        const auto goodsOf = [](const FakeFiscalPrinter::Document& document) {
            QSet<QString> goods;
            for (const QString& element : {QStringLiteral("printRecItem"), QStringLiteral("printRecRefund")}) {
                for (const FakeFiscalPrinter::Element& item : document.elementsNamed(element))
                    goods.insert(item.attribute(QStringLiteral("description")).remove(QStringLiteral("(DM) ")).trimmed());
            }
            goods.remove(QString());
            return goods;
        };
        QStringList again;
        for (qsizetype i = 1; i < documents.size(); ++i) {
            const QSet<QString> goods = goodsOf(documents.at(i));
            for (qsizetype before = 0; before < i; ++before) {
                const QSet<QString> both = goodsOf(documents.at(before)) & goods;
                if (both.isEmpty())
                    continue;
                again << QStringLiteral("%1 on receipts %2 and %3")
                             .arg(QStringList(both.cbegin(), both.cend()).join(QStringLiteral(", ")))
                             .arg(documents.at(before).receiptNumber)
                             .arg(documents.at(i).receiptNumber);
                break;
            }
        }
        if (again.size() > round_.saidNotOut())
            problem(QStringLiteral("goods printed again, the staff never saying the document before did not come out: %1")
                        .arg(again.join(QStringLiteral("; "))));
    }

    // Every payment the customer made in the round is traced: the cash the staff took (and did
    // not hand back), each charge the terminal approved, each Satispay payment accepted is a
    // payment of a sale the store kept, on the cart of a sale the till's journal still holds at
    // the end, or named to the staff (told with its amount, a card with its STAN, a Satispay
    // payment with its id; or in a given-up sale's note for the day close). Each payment kept
    // traces one payment taken.
    void paymentsTraced()
    {
        struct Traced
        {
            QString code;
            qint64 cents = 0;
            QString stan;
        };
        QList<Traced> kept;
        for (const QJsonValue& value : store_.office->savedSales()) {
            for (const QJsonValue& paid : value.toObject().value(QLatin1String("Payments")).toArray()) {
                const QJsonObject payment = paid.toObject();
                kept.append({paymentCode(payment.value(QLatin1String("PaymentTypeId")).toInteger()), centsOf(payment.value(QLatin1String("Amount"))),
                             payment.value(QLatin1String("STAN")).toString()});
            }
        }
        QList<Traced> left;
        for (const KeptPayment& payment : round_.last().kept)
            left.append({payment.code, payment.cents, payment.stan});
        // The first payment of `list` that matches, taken out of it so that it traces no other.
        const auto take = [](QList<Traced>& list, const std::function<bool(const Traced&)>& matches) {
            const auto found = std::find_if(list.begin(), list.end(), matches);
            if (found == list.end())
                return false;
            list.erase(found);
            return true;
        };
        // An amount as the till shows it: 94.45, or 94,45 in an Italian store.
        const auto shown = [](qint64 cents) {
            const QString text = QString::number(double(cents) / 100, 'f', 2);
            return QStringList{text, QString(text).replace(QLatin1Char('.'), QLatin1Char(','))};
        };
        // Named with its amount as `what` says it ("Contanti %1", "%1 (STAN 000001)"); a charge
        // whose answer never reached the till, by its amount as one of unknown outcome.
        const auto namedWith = [this, &shown](qint64 cents, const QString& what, bool mayBeUnanswered) {
            const QStringList amounts = shown(cents);
            return std::any_of(amounts.cbegin(), amounts.cend(), [this, &what, mayBeUnanswered](const QString& amount) {
                return round_.wasNamed({what.arg(amount)}) || (mayBeUnanswered && round_.wasNamed({amount, QStringLiteral("outcome unknown")}));
            });
        };

        // The cash the staff said they took, less what they said they handed back.
        QList<qint64> cash;
        const QString paid = QStringLiteral("pays CASH ");
        const QString handedBack = QStringLiteral("hands back CASH ");
        for (const TillRun& run : round_.runs) {
            for (const QString& step : run.steps) {
                if (step.startsWith(paid))
                    cash << std::llround(step.mid(paid.size()).toDouble() * 100);
                else if (step.startsWith(handedBack))
                    cash.removeOne(std::llround(step.mid(handedBack.size()).toDouble() * 100));
            }
        }
        QString cashName = QStringLiteral("CASH");
        for (const QJsonValue& type : store_.office->data().paymentTypes()) {
            if (type.toObject().value(QLatin1String("Code")).toString() == QLatin1String("CASH"))
                cashName = type.toObject().value(QLatin1String("Name")).toString();
        }
        for (const qint64 cents : cash) {
            const auto isCash = [cents](const Traced& payment) { return payment.code == QLatin1String("CASH") && payment.cents == cents; };
            if (take(kept, isCash) || take(left, isCash) || namedWith(cents, cashName + QStringLiteral(" %1"), false))
                continue;
            problem(QStringLiteral("cash of %1 the staff took is in no sale kept, on no sale left in the journal, and was never named to them")
                        .arg(shown(cents).first()));
        }

        for (const QJsonValue& value : store_.office->terminalCharges()) {
            const QJsonObject charge = value.toObject();
            const QString stan = charge.value(QLatin1String("STAN")).toString();
            const qint64 cents = charge.value(QLatin1String("Amount")).toInteger();
            const auto isCharge = [&stan](const Traced& payment) { return !stan.isEmpty() && payment.stan == stan; };
            if (take(kept, isCharge) || take(left, isCharge) || namedWith(cents, QStringLiteral("%1 (STAN ") + stan + QLatin1Char(')'), true))
                continue;
            problem(QStringLiteral("card charge %1 of %2 the terminal approved is in no sale kept, on no sale left in the journal, and was never named to the staff")
                        .arg(stan, shown(cents).first()));
        }

        for (const QJsonValue& value : store_.office->satispayAccepted()) {
            const QJsonObject payment = value.toObject();
            const QString id = payment.value(QLatin1String("Id")).toString();
            // Satispay gives its amounts in whole cents.
            const qint64 cents = payment.value(QLatin1String("AmountToPay")).toInteger();
            const auto isAccepted = [&id](const Traced& kept) { return !id.isEmpty() && kept.stan == id; };
            if (take(kept, isAccepted) || take(left, isAccepted) || round_.wasNamed({QStringLiteral("Satispay ") + id})
                || namedWith(cents, QStringLiteral("%1 (Satispay ") + id + QLatin1Char(')'), true))
                continue;
            problem(QStringLiteral("Satispay payment %1 of %2 accepted is in no sale kept, on no sale left in the journal, and was never named to the staff")
                        .arg(id, shown(cents).first()));
        }
    }

    // One fiscal receipt of `total`, and the sale kept with its payments, the cash as printed
    // and the receipt's number (or told that it went without it).
    void receiptMatches(const QJsonObject& sale, qint64 total)
    {
        const auto receipts = store_.printed(FakeFiscalPrinter::Document::Kind::FiscalReceipt);
        if (receipts.size() != 1) {
            problem(QStringLiteral("%1 fiscal receipts printed").arg(receipts.size()));
            return;
        }
        const FakeFiscalPrinter::Till till = FakeFiscalPrinter::tillOf(receipts.first(), store_.office->data().printerDepartmentGroups());
        if (till.total != total || till.paid != total)
            problem(QStringLiteral("the receipt shows %1 paid %2, for a sale of %3").arg(till.total).arg(till.paid).arg(total));
        if (sale.isEmpty())
            return;
        if (till.cash != cashOf(sale))
            problem(QStringLiteral("%1 cash printed, %2 kept").arg(till.cash).arg(cashOf(sale)));
        const qint64 number = sale.value(QLatin1String("ReceiptFiscalNumber")).toInteger();
        if (number == 0 && !round_.wasTold(QStringLiteral("without its receipt")))
            problem(QStringLiteral("the sale kept without its receipt's number, untold"));
        else if (number != 0 && number != receipts.first().receiptNumber)
            problem(QStringLiteral("the sale kept with receipt %1, printed as %2").arg(number).arg(receipts.first().receiptNumber));
    }

    // A cart sale of `total`: kept once, paid to the cent, printed once, every charge in it.
    void cartSale(qint64 total)
    {
        const QList<QJsonObject> sales = keptSales();
        if (sales.size() != 1)
            problem(QStringLiteral("%1 sales kept").arg(sales.size()));
        const QJsonObject sale = sales.value(0);
        if (!sale.isEmpty() && paymentsTotal(sale) != total)
            problem(QStringLiteral("the sale kept with %1 paid, for %2").arg(paymentsTotal(sale)).arg(total));
        receiptMatches(sale, total);
        rowsMatch(sale);
        chargesAccountedFor(sales);
        noGoodsPrintedTwiceUnasked();
        paymentsTraced();
    }

    // What prints is what is saved: the receipt's rows are the kept sale's rows, product by
    // product, and their total its total.
    void rowsMatch(const QJsonObject& sale)
    {
        const auto receipts = store_.printed(FakeFiscalPrinter::Document::Kind::FiscalReceipt);
        if (sale.isEmpty() || receipts.size() != 1)
            return;
        QStringList printed;
        for (const FakeFiscalPrinter::Element& item : receipts.first().elementsNamed(QStringLiteral("printRecItem")))
            // A medical device's row is marked before its name.
            printed << item.attribute(QStringLiteral("description")).remove(QStringLiteral("(DM) ")).trimmed();
        QStringList kept;
        qint64 keptTotal = 0;
        for (const QJsonValue& value : sale.value(QLatin1String("Items")).toArray()) {
            const QJsonObject item = value.toObject();
            kept << item.value(QLatin1String("ProductName")).toString().trimmed();
            keptTotal += centsOf(item.value(QLatin1String("NetRowValueVatIncluded")));
        }
        bool same = printed.size() == kept.size();
        for (qsizetype i = 0; same && i < printed.size(); ++i)
            same = !printed.at(i).isEmpty() && kept.at(i).startsWith(printed.at(i));
        if (!same)
            problem(QStringLiteral("the receipt printed the rows %1, the sale kept %2")
                        .arg(printed.join(QStringLiteral(", ")), kept.join(QStringLiteral(", "))));
        const qint64 paid = paymentsTotal(sale) - centsOf(sale.value(QLatin1String("RestValue")));
        if (keptTotal != paid)
            problem(QStringLiteral("the sale kept rows of %1, paid %2").arg(keptTotal).arg(paid));
    }

    // The sale kept the customer's loyalty card, and its receipt names it as the sale keeps it.
    void loyaltyCardKept(const QString& card)
    {
        const QJsonObject sale = keptSales().value(0);
        if (sale.isEmpty())
            return;
        if (sale.value(QLatin1String("PaybackCard")).toObject().value(QLatin1String("CardNumber")).toString() != card)
            problem(QStringLiteral("the sale kept without the card %1 shown").arg(card));
        const auto receipts = store_.printed(FakeFiscalPrinter::Document::Kind::FiscalReceipt);
        if (receipts.size() == 1 && !receipts.first().printedLines().join(QLatin1Char('\n')).contains(card.right(4)))
            problem(QStringLiteral("the receipt does not name the card %1 the sale keeps").arg(card));
    }

    // A delivery of the pair of `price`: kept once for the order, paid to the cent (the advance it
    // uses among its payments), printed once, every charge in it.
    void delivery(const QString& orderId, qint64 price)
    {
        const QList<QJsonObject> sales = keptSales(orderId, QStringLiteral("RVS"));
        if (sales.size() != 1)
            problem(QStringLiteral("%1 deliveries kept").arg(sales.size()));
        const QJsonObject sale = sales.value(0);
        const qint64 paid = paymentsTotal(sale) - centsOf(sale.value(QLatin1String("RestValue")));
        if (!sale.isEmpty() && paid != price)
            problem(QStringLiteral("the delivery kept with %1 paid, for %2").arg(paid).arg(price));
        receiptMatches(sale, price);
        chargesAccountedFor(keptSales(orderId));
    }

    // An advance of `amount` on the order: kept once, the order holding it once, its slip out
    // once, every charge in it.
    void advance(const QString& orderId, qint64 amount, qint64 heldBefore)
    {
        const QList<QJsonObject> sales = keptSales(orderId);
        if (round_.gaveUpAPayingSale()) {
            // Given up while its card was paid: nothing kept, nothing on the order, no slip of
            // its own, its charge named to be reversed.
            if (!sales.isEmpty())
                problem(QStringLiteral("%1 advances kept for one given up").arg(sales.size()));
            const qint64 held = centsOf(store_.order(orderId).value(QLatin1String("AdvancePayedValue")));
            if (held != heldBefore)
                problem(QStringLiteral("the order holds %1 of advance after one given up, %2 before").arg(held).arg(heldBefore));
            if (store_.hasRoadSlip())
                problem(QStringLiteral("an advance slip printed for one given up"));
            chargesAccountedFor(sales);
            return;
        }
        if (sales.size() != 1)
            problem(QStringLiteral("%1 advances kept").arg(sales.size()));
        const QJsonObject sale = sales.value(0);
        const qint64 paid = paymentsTotal(sale) - centsOf(sale.value(QLatin1String("RestValue")));
        if (!sale.isEmpty() && paid != amount)
            problem(QStringLiteral("the advance kept with %1 paid, for %2").arg(paid).arg(amount));
        const qint64 held = centsOf(store_.order(orderId).value(QLatin1String("AdvancePayedValue")));
        if (held != heldBefore + amount)
            problem(QStringLiteral("the order holds %1 of advance, %2 before").arg(held).arg(heldBefore));
        // The slip comes out as two copies, the customer's and the store's: each once, whatever
        // the till was stopped between (the staff asked about the copy that may be missing).
        const auto [customerCopies, storeCopies] = store_.roadSlipCopies();
        if (customerCopies != 1 || storeCopies != 1)
            problem(QStringLiteral("the advance slip printed with %1 customer's and %2 store's copies").arg(customerCopies).arg(storeCopies));
        if (!store_.printed(FakeFiscalPrinter::Document::Kind::FiscalReceipt).isEmpty())
            problem(QStringLiteral("a fiscal receipt printed for an advance"));
        chargesAccountedFor(sales);
    }

    // The day closed once after the sale, with the printer's takings of it, and its Z report out
    // once after it.
    void dayClose(qint64 sold)
    {
        const QJsonArray closes = store_.office->savedDayCloses();
        if (closes.size() != 1) {
            problem(QStringLiteral("%1 day closes kept").arg(closes.size()));
            return;
        }
        const QJsonObject request = closes.first().toObject().value(QLatin1String("Request")).toObject();
        qint64 takings = 0;
        for (int group = 0; group < 5; ++group)
            takings += centsOf(request.value(QStringLiteral("vat%1Value").arg(group)));
        if (takings != sold)
            problem(QStringLiteral("the close kept %1 of printer takings, for a sale of %2").arg(takings).arg(sold));
        const auto zReports = store_.printed(FakeFiscalPrinter::Document::Kind::ZReport);
        if (zReports.size() != 1)
            problem(QStringLiteral("%1 Z reports printed").arg(zReports.size()));
    }

private:
    const TillStore& store_;
    Round& round_;
};

// The payment lines of the given-up sales' notes the till wrote under its profile folder (a
// "given-up" folder beside its pending sales, a JSON file a sale).
inline QStringList givenUpNotesIn(const QString& profile)
{
    QStringList lines;
    QDirIterator files(profile, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (QFileInfo(path).dir().dirName() != QLatin1String("given-up"))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QJsonValue& line : QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("payments")).toArray())
            lines << line.toString();
    }
    return lines;
}

// A round of `work`: the till set up on a fresh profile against a fresh store, killed at `kill`
// (none: left to finish), started again to take on what it left, then refereed by `judge`.
// `order` picks the work order the staff work on.
using Judge = std::function<void(Referee& referee, TillStore& store, Round& round, const QString& orderId)>;
// `everyStart` goes to each start of the till, `firstStart` to its first only.
inline Round play(const QString& work, const std::optional<Kill>& kill, const Judge& judge,
                  const std::function<QString(TillStore&)>& order = {}, const QStringList& everyStart = {},
                  const QStringList& firstStart = {})
{
    QElapsedTimer made;
    made.start();
    TillStore store;
    if (qEnvironmentVariableIsSet("BREVAN_KILL_VERBOSE"))
        qInfo() << "store made in" << made.elapsed() << "ms";
    Round round;
    QTemporaryDir profile;
    if (!profile.isValid()) {
        round.problems << QStringLiteral("no profile folder");
        return round;
    }
    const QString orderId = order ? order(store) : QString();
    QStringList common = everyStart;
    if (!orderId.isEmpty())
        common << QStringLiteral("--order") << orderId;
    round.runs << startTill(store, profile.path(), work,
                            common + firstStart
                                + QStringList{QStringLiteral("--store"), store.host(), QStringLiteral("--printer"), store.printer.address()},
                            kill);
    if (kill) {
        if (!round.runs.last().killed) {
            round.problems << QStringLiteral("the till was never stopped there: %1").arg(round.runs.last().output.right(3000));
            round.points = store.wire.points();
            return round;
        }
        // What the staff find at the printer when the till asks.
        QStringList cameOut;
        if (!store.printed(FakeFiscalPrinter::Document::Kind::FiscalReceipt).isEmpty())
            cameOut << QStringLiteral("receipt");
        if (store.hasRoadSlip())
            cameOut << QStringLiteral("slip");
        // An advance's slip is two copies: the staff see which came out.
        cameOut << store.roadSlipCopiesOut();
        if (!store.printed(FakeFiscalPrinter::Document::Kind::ZReport).isEmpty())
            cameOut << QStringLiteral("z");
        // What they find made at the back office when the till asks: the vouchers of the round.
        QStringList found;
        for (const QJsonObject& voucher : store.madeVouchers())
            found << voucher.value(QLatin1String("VoucherCode")).toString();
        round.runs << startTill(store, profile.path(), QStringLiteral("recover"),
                                common + QStringList{QStringLiteral("--came-out"), cameOut.join(QLatin1Char(',')),
                                                     QStringLiteral("--was"), work, QStringLiteral("--found"),
                                                     found.join(QLatin1Char(','))});
    }
    round.points = store.wire.points();
    round.givenUpNotes = givenUpNotesIn(profile.path());
    Referee referee(store, round);
    referee.tillFinished();
    if (judge)
        judge(referee, store, round, orderId);
    return round;
}

}
