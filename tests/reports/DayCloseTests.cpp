// The day-close screen: the theoretical cash from the movements and VAT lines (with the payment
// types it needs), the printer's counters of every group, the cash count, and closing: the
// day's sales still pending, the questions, the request, every failure of the save, the check
// that keeps a close from being sent twice, the Z report with its retries, and what is not sent
// because it cannot be kept on the device.
#include "ReportsTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/StateController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "platform/AlertTextField.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "records/PaymentServiceRecords.h"
#include "reports/PendingDaySales.h"
#include "sale/CardChargeNote.h"
#include "sale/CartSnapshot.h"
#include "sale/GivenUpSales.h"
#include "sale/ShoppingCart.h"
#include "shell/AfterLogin.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QScopeGuard>

using namespace reports_testing;

namespace {

const QString continueQuestion = QStringLiteral("Are you sure you want to continue?");
const QString differencesQuestion = QStringLiteral("Are you sure you want to close the day with differences?");
const QString failureText = QStringLiteral("The operation cannot be completed for the moment. Please try again later.");
// What a close whose answer never came is told.
const QString unknownText = QStringLiteral("No answer came: the day close may have been saved. Save again: the close is looked "
                                           "for in the back office before it is sent again, also after a restart.");

QJsonArray allCashCauses()
{
    const char* causes[] = {"CC_APERTURAFONDOCASSA", "CC_VERSAMENTO",      "CC_PRELIEVO",       "CC_SPESE",
                            "OTHIN",                 "OTHOUT",             "CC_INCAMEROCAPARRA", "CC_VENDITACAPARRA",
                            "CC_RESOCAPARRA",        "CC_VENDITAGIFTCARD"};
    QJsonArray movements;
    int amount = 1;
    for (const char* cause : causes)
        movements.append(movementJson(QString::fromLatin1(cause), amount++));
    return movements;
}

// A product sale paid by the payment type of that id.
QJsonObject paidSale(double amount, qint64 paymentTypeId)
{
    QJsonObject movement = movementJson(QStringLiteral("CC_VENDITAPRODOTTI"), amount);
    movement.insert("PosPaymentTypeId", paymentTypeId);
    return movement;
}

std::shared_ptr<PaymentType> paymentType(qint64 id, const char* code, const char* category)
{
    auto type = std::make_shared<PaymentType>();
    type->PosPaymentTypeId = id;
    type->Code = QString::fromLatin1(code);
    type->CategoryCode = QString::fromLatin1(category);
    return type;
}

const QByteArray paymentTypesPath = odataPath + "PosPaymentTypes";

// The pending-sales journal's entry of a sale paid at `time` of the tests' day (or the day
// before): a cart of `amount`, numbered `transaction` when it has one.
PendingSalesJournal::Entry cartSaleEntry(QTime time, double amount, std::optional<qint64> transaction, int daysBefore = 0)
{
    ShoppingCart cart;
    cart.netValue = amount;
    cartsnapshot::SaleFacts facts;
    facts.transactionNumber = transaction;
    PendingSalesJournal::Entry entry;
    entry.id = PendingSalesJournal::newId();
    entry.kind = PendingSalesJournal::kindCart;
    entry.paidAt = QDateTime(documentsNow.date().addDays(-daysBefore), time);
    entry.receiptNumbersRecorded = transaction.has_value();
    entry.cart = cartsnapshot::write(cart, std::nullopt, std::nullopt);
    entry.sale = cartsnapshot::writeSale(facts);
    return entry;
}

// A ticket left while being paid, with one card charge of `amount` in `state`.
PendingSalesJournal::Entry payingEntry(QTime time, double amount, CardChargeNote::State state)
{
    PendingSalesJournal::Entry entry = cartSaleEntry(time, amount, std::nullopt);
    entry.paying = true;
    CardChargeNote charge = CardChargeNote::sent(qint64(std::llround(amount * 100)));
    charge.state = state;
    entry.charges = cardcharges::write({charge});
    return entry;
}

// The time of day and the day as the staff read them in the alerts.
QString shortTime(QTime time)
{
    return QLocale().toString(time, QLocale::ShortFormat);
}
QString shortDate(QDate day)
{
    return QLocale().toString(day, QLocale::ShortFormat);
}

}

class DayCloseTests : public ReportsTestBase
{
    Q_OBJECT

    QPointer<FiscalDayClosesDetailViewController> screen_;
    QDateTime now_;

    // The back office answers for the close it kept (savedCloseGuid) as it stored it.
    void keepTheSavedClose()
    {
        server_->onRequest(
            [](const FakeHttpServer::Request& request) {
                return request.path == storeDayClosesPath && request.method == "GET"
                    && request.target.contains(savedCloseGuid.toUtf8());
            },
            [](const FakeHttpServer::Request&) {
                return Reply::json(200, dayCloseReply({movementJson("CC_APERTURAFONDOCASSA", 100)},
                                                      {vatJson("V0", "Goods", 20, 20, 20)}, savedCloseGuid));
            });
    }

    void openNewClose(const QJsonArray& movements, const QJsonArray& vats)
    {
        server_->on("GET", storeDayClosesPath, Reply::json(200, dayCloseReply(movements, vats)));
        screen_ = showDayClose();
        QVERIFY(screen_);
    }

    // Counts the cash as the user does, through the cash-count alert.
    void count(const QString& text)
    {
        screen_->btCashDrawerValue->click();
        QVERIFY(alerts().fillTextField(0, text));
        QVERIFY(alerts().tap(QStringLiteral("Apply")));
    }

    void pressSaveAndAnswer(const QString& answer = QStringLiteral("Yes"))
    {
        QVERIFY(screen_->save && screen_->save->isEnabled());
        screen_->save->trigger();
        QVERIFY(alerts().tap(answer));
        settle();
    }

    QList<QJsonObject> savedBodies() const
    {
        QList<QJsonObject> bodies;
        for (const auto& request : requestsTo(storeDayClosesPath)) {
            if (request.method == "POST")
                bodies.append(bodyOf(request));
        }
        return bodies;
    }

    void acceptSaves(const QString& closeId = savedCloseGuid)
    {
        server_->on("POST", storeDayClosesPath,
                    Reply::json(200, dayCloseReply({movementJson("CC_APERTURAFONDOCASSA", 100)},
                                                   {vatJson("V0", "Goods", 50, 50, 50)}, closeId)));
    }

private Q_SLOTS:
    void initTestCase() { registerReportTestScreens(); }
    void init() { setUpReports(); }
    void cleanup()
    {
        StateController::shared()._paymentType.clear();
        tearDownReports();
    }

    // ---- The theoretical cash ------------------------------------------------------------------

    void theoreticalCash_data()
    {
        QTest::addColumn<QJsonArray>("movements");
        QTest::addColumn<QJsonArray>("vats");
        QTest::addColumn<QString>("theoretical");
        QTest::addColumn<double>("difference");
        QTest::addColumn<QString>("label");    // "name=text" a label shows
        QTest::newRow("the ten cash causes add") << allCashCauses() << QJsonArray() << "55.00€" << 0.0
                                                 << "lfGiftCardSales_1=10.00 €";
        QTest::newRow("a sale paid by card subtracts, one paid in cash does not")
            << QJsonArray{movementJson("CC_VENDITAPRODOTTI", 40, "CC05"), movementJson("CC_VENDITAPRODOTTI", 25, "CASH"),
                          movementJson("CC_VENDITAPRODOTTI", 5)}
            << QJsonArray() << "-40.00€" << 0.0 << "lfInCash=-";
        QTest::newRow("a cause in other letters is ignored")
            << QJsonArray{movementJson("cc_versamento", 10)} << QJsonArray() << "0.00€" << 0.0 << "lfInCash=-";
        QTest::newRow("two payments in: both add, the row shows both")
            << QJsonArray{movementJson("CC_VERSAMENTO", 10), movementJson("CC_VERSAMENTO", 20)} << QJsonArray()
            << "30.00€" << 0.0 << "lfInCash=30.00 €";
        QTest::newRow("a shortfall is a negative difference with its notes")
            << QJsonArray{movementJson("CC_DIFFERENZENEGATIVE", 5, {}, "short")} << QJsonArray() << "0.00€" << -5.0
            << "btCashDrawerValue=-5.00€";
        QTest::newRow("a surplus and a shortfall net out")
            << QJsonArray{movementJson("CC_DIFFERENZEPOSITIVE", 3, {}, "over"),
                          movementJson("CC_DIFFERENZENEGATIVE", 2, {}, "under")}
            << QJsonArray() << "0.00€" << 1.0 << "lfDifference=1.00€";
        QTest::newRow("a difference of 0 changes nothing")
            << QJsonArray{movementJson("CC_DIFFERENZENEGATIVE", 0, {}, "none")} << QJsonArray() << "0.00€" << 0.0
            << "lfDifference=0.00€";
        QTest::newRow("sales add and returns subtract their cash values")
            << QJsonArray() << QJsonArray{vatJson("V1", "Goods 22%", 100, 90), vatJson("N1", "Goods 22%", 10, 8),
                                          vatJson("v2", "lower case", 70, 70), vatJson("X9", "other", 5, 5)}
            << "82.00€" << 0.0 << "lfN1=R.Goods 22%";
        // A sale paid by the advance held, a voucher or a gift card brought no cash, as a card
        // sale; the payment type is found by id among the cached ones (7 ADV, 8 a voucher, 9 GC,
        // 10 cash).
        QTest::newRow("a pair of 877.50 delivered with 270.00 advanced: 607.50 in cash")
            << QJsonArray{paidSale(270, 7), paidSale(607.50, 10)} << QJsonArray{vatJson("V0", "Goods 22%", 877.50, 877.50)}
            << "607.50€" << 0.0 << "lfV0_1=877.50 €";
        QTest::newRow("50.00 paid 20.00 by voucher: 30.00 in cash")
            << QJsonArray{paidSale(20, 8), paidSale(30, 10)} << QJsonArray{vatJson("V0", "Goods 22%", 50, 50)} << "30.00€"
            << 0.0 << "lfV0_1=50.00 €";
        QTest::newRow("a gift card brings no cash") << QJsonArray{paidSale(15, 9)}
                                                    << QJsonArray{vatJson("V0", "Goods 22%", 15, 15)} << "0.00€" << 0.0
                                                    << "lfV0_1=15.00 €";
        QTest::newRow("a payment type not cached counts as cash")
            << QJsonArray{paidSale(20, 99)} << QJsonArray{vatJson("V0", "Goods 22%", 20, 20)} << "20.00€" << 0.0
            << "lfV0_1=20.00 €";
        QTest::newRow("each amount in cents as shown: 0.105 + 0.105")
            << QJsonArray{movementJson("CC_APERTURAFONDOCASSA", 0.105), movementJson("CC_VERSAMENTO", 0.105)}
            << QJsonArray() << "0.22€" << 0.0 << "lfCashFund=0.11 €";
        QTest::newRow("noise below a cent is no difference")
            << QJsonArray{movementJson("CC_DIFFERENZEPOSITIVE", 1e-13, {}, "noise"), movementJson("OTHIN", 0.1),
                          movementJson("OTHIN", 0.2), movementJson("OTHOUT", -0.3)}
            << QJsonArray() << "0.00€" << 0.0 << "lfDifference=0.00€";
    }
    void theoreticalCash()
    {
        QFETCH(QJsonArray, movements);
        QFETCH(QJsonArray, vats);
        QFETCH(QString, theoretical);
        QFETCH(double, difference);
        QFETCH(QString, label);
        StateController::shared()._paymentType = {paymentType(7, "ADV", "ADVANCE"), paymentType(8, "BUONO", "VOUCHER"),
                                                  paymentType(9, "GC", "GIFTCARD"), paymentType(10, "CASH", "CASH")};
        openNewClose(movements, vats);
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), theoretical);
        QCOMPARE(screen_->Difference, difference);
        QCOMPARE(screen_->CashDrawerTotal, screen_->PCTotal + difference);
        const QString name = label.section(QLatin1Char('='), 0, 0);
        const QString text = label.section(QLatin1Char('='), 1);
        if (name == QLatin1String("btCashDrawerValue"))
            QCOMPARE(screen_->btCashDrawerValue->text(), text);
        else
            QCOMPARE(textOf(screen_, name), text);
        // A difference is red and asks for its reason; none is black and hides it.
        QCOMPARE(isRed(screen_, "lfDifference"), difference != 0);
        QCOMPARE(screen_->tvNotes->isVisible(), difference != 0);
        QCOMPARE(screen_->lfNotes->isVisible(), difference != 0);
        if (difference != 0)
            QVERIFY(!screen_->tvNotes->toPlainText().isEmpty());
    }

    // A store takes several advances and gift cards a day: each row of the cash movements shows
    // the day's total of its cause, with the sign the back office sent, so that the rows add up
    // to the theoretical cash they explain; a cause without movement keeps its dash.
    void eachRowShowsTheDaysTotalOfItsCause_data()
    {
        QTest::addColumn<QJsonArray>("movements");
        QTest::addColumn<QStringList>("rows"); // "name=text" the rows show
        QTest::addColumn<QString>("theoretical");
        QTest::newRow("two advances and two gift cards")
            << QJsonArray{movementJson("CC_VENDITACAPARRA", 100), movementJson("CC_VENDITAGIFTCARD", 50),
                          movementJson("CC_VENDITACAPARRA", 60), movementJson("CC_VENDITAGIFTCARD", 30)}
            << QStringList{"lfAdvReceived_1=160.00 €", "lfGiftCardSales_1=80.00 €", "lfAdvReceived_2=", "lfCashFund=-",
                           "lfAdvRefunded_1=-"}
            << "240.00€";
        QJsonArray twice = allCashCauses();
        for (const QJsonValue& movement : allCashCauses())
            twice.append(movement);
        QTest::newRow("every cause twice") << twice
                                           << QStringList{"lfCashFund=2.00 €", "lfOutCash=6.00 €", "lfOtherCashOut=12.00 €",
                                                          "lfAdvForfeited_1=14.00 €", "lfGiftCardSales_1=20.00 €"}
                                           << "110.00€";
        QTest::newRow("money out keeps the sign sent")
            << QJsonArray{movementJson("CC_APERTURAFONDOCASSA", 150), movementJson("CC_RESOCAPARRA", -40),
                          movementJson("CC_PRELIEVO", -60), movementJson("CC_RESOCAPARRA", -25.5),
                          movementJson("CC_PRELIEVO", 10)}
            << QStringList{"lfAdvRefunded_1=-65.50 €", "lfOutCash=-50.00 €", "lfCashFund=150.00 €"} << "34.50€";
        QTest::newRow("a payment in taken back shows 0.00")
            << QJsonArray{movementJson("CC_VERSAMENTO", 10), movementJson("CC_VERSAMENTO", -10)}
            << QStringList{"lfInCash=0.00 €"} << "0.00€";
        QTest::newRow("each amount in cents: 0.105 twice")
            << QJsonArray{movementJson("CC_VENDITACAPARRA", 0.105), movementJson("CC_VENDITACAPARRA", 0.105)}
            << QStringList{"lfAdvReceived_1=0.22 €"} << "0.22€";
    }
    void eachRowShowsTheDaysTotalOfItsCause()
    {
        QFETCH(QJsonArray, movements);
        QFETCH(QStringList, rows);
        QFETCH(QString, theoretical);
        openNewClose(movements, {});
        for (const QString& row : rows)
            QCOMPARE(textOf(screen_, row.section(QLatin1Char('='), 0, 0)), row.section(QLatin1Char('='), 1));
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), theoretical);
        // The rows read as the staff read them add up to the theoretical cash.
        const QString symbol = QStringLiteral(" €");
        qint64 rowsCents = 0;
        for (const char* name : {"lfCashFund", "lfInCash", "lfOutCash", "lfCashExpenses", "lfOtherCashIn", "lfOtherCashOut",
                                 "lfAdvForfeited_1", "lfAdvReceived_1", "lfAdvRefunded_1", "lfGiftCardSales_1"}) {
            const QString text = textOf(screen_, name);
            if (text == QLatin1String("-"))
                continue;
            QVERIFY2(text.endsWith(symbol), qPrintable(text));
            bool ok = false;
            const double amount = QLocale().toDouble(text.chopped(symbol.size()), &ok);
            QVERIFY2(ok, qPrintable(text));
            rowsCents += std::llround(amount * 100);
        }
        QCOMPARE(rowsCents, std::llround(screen_->PCTotal * 100));
    }

    // A saved close whose day had more than one difference: the difference is their sum, which
    // the counted cash shows beside the theoretical one, and every reason given is kept, each
    // on its own line and once.
    void aCloseAddsUpItsDifferencesAndKeepsEveryReason_data()
    {
        QTest::addColumn<QJsonArray>("movements");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("notes");
        QTest::newRow("a day of two advances, two gift cards and two shortfalls")
            << QJsonArray{movementJson("CC_APERTURAFONDOCASSA", 150), movementJson("CC_VENDITACAPARRA", 100),
                          movementJson("CC_VENDITAGIFTCARD", 50), movementJson("CC_DIFFERENZENEGATIVE", 5, {}, "Wrong change given"),
                          movementJson("CC_VENDITACAPARRA", 60), movementJson("CC_VENDITAGIFTCARD", 30),
                          movementJson("CC_DIFFERENZENEGATIVE", 2.5, {}, "A coin under the drawer")}
            << "-7.50€" << "382.50€" << "Wrong change given\nA coin under the drawer";
        QTest::newRow("a surplus and a shortfall")
            << QJsonArray{movementJson("CC_APERTURAFONDOCASSA", 100), movementJson("CC_DIFFERENZEPOSITIVE", 3, {}, "Over"),
                          movementJson("CC_DIFFERENZENEGATIVE", 2, {}, "Under")}
            << "1.00€" << "101.00€" << "Over\nUnder";
        QTest::newRow("a reason given twice reads once, none no line")
            << QJsonArray{movementJson("CC_APERTURAFONDOCASSA", 100), movementJson("CC_DIFFERENZENEGATIVE", 1, {}, "Wrong change"),
                          movementJson("CC_DIFFERENZENEGATIVE", 1, {}, " Wrong change "),
                          movementJson("CC_DIFFERENZENEGATIVE", 1), movementJson("CC_DIFFERENZEPOSITIVE", 0, {}, "None")}
            << "-3.00€" << "97.00€" << "Wrong change";
    }
    void aCloseAddsUpItsDifferencesAndKeepsEveryReason()
    {
        QFETCH(QJsonArray, movements);
        QFETCH(QString, difference);
        QFETCH(QString, counted);
        QFETCH(QString, notes);
        server_->on("GET", storeDayClosesPath, Reply::json(200, dayCloseReply(movements, {}, savedCloseGuid)));
        screen_ = showDayClose(QUuid::fromString(savedCloseGuid));
        QVERIFY(screen_);
        QCOMPARE(textOf(screen_, "lfDifference"), difference);
        QCOMPARE(screen_->btCashDrawerValue->text(), counted);
        QVERIFY(isRed(screen_, "lfDifference"));
        QVERIFY(screen_->tvNotes->isVisible());
        QCOMPARE(screen_->tvNotes->toPlainText(), notes);
    }

    // Straight after a login no payment type is cached: the close reads them before it counts,
    // so the advance and the voucher that paid part of the day's sales bring no cash.
    void thePaymentTypesAreReadBeforeTheCashIsCounted()
    {
        const QJsonArray types{QJsonObject{{"PosPaymentTypeId", 7}, {"Code", "ADV"}, {"CategoryCode", "ADVANCE"}},
                               QJsonObject{{"PosPaymentTypeId", 8}, {"Code", "BUONO"}, {"CategoryCode", "VOUCHER"}},
                               QJsonObject{{"PosPaymentTypeId", 10}, {"Code", "CASH"}, {"CategoryCode", "CASH"}}};
        server_->on("GET", paymentTypesPath, Reply::json(200, listReply(types)));
        const QJsonArray movements{movementJson("CC_APERTURAFONDOCASSA", 30), paidSale(270, 7), paidSale(607.50, 10),
                                   paidSale(20, 8)};
        const QJsonArray vats{vatJson("V0", "Goods 22%", 877.50, 877.50), vatJson("V1", "Goods 10%", 20, 20)};
        openNewClose(movements, vats);
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), QStringLiteral("637.50€"));
        QCOMPARE(requestsTo(paymentTypesPath).size(), 1);
        // Cached from then on: the next close counts the same without reading them again.
        navigation_->popViewController(false);
        settle();
        openNewClose(movements, vats);
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), QStringLiteral("637.50€"));
        QCOMPARE(requestsTo(paymentTypesPath).size(), 1);
    }

    // A close is never sent without the day's figures: when they, or the payment types they
    // need, cannot be read, it is told and Save stays off (no close with every group at 0.00).
    void noCloseGoesWithoutItsFigures_data()
    {
        QTest::addColumn<QString>("unread");
        QTest::newRow("the day's figures") << "close";
        QTest::newRow("the payment types they need") << "types";
    }
    void noCloseGoesWithoutItsFigures()
    {
        QFETCH(QString, unread);
        usePrinter();
        acceptSaves();
        if (unread == QLatin1String("close")) {
            server_->on("GET", storeDayClosesPath, Reply::withStatus(500, "down"));
            screen_ = showDayClose();
            QVERIFY(screen_);
        } else {
            server_->on("GET", paymentTypesPath, Reply::withStatus(500, "down"));
            openNewClose({paidSale(270, 7)}, {vatJson("V0", "Goods 22%", 877.50, 877.50)});
        }
        QCOMPARE(alerts().last().message, failureText);
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), QStringLiteral("-"));
        QVERIFY(printer_->groupsRead.isEmpty());
        QVERIFY(!screen_->save->isEnabled());
        screen_->beforeSaveData();
        settle();
        QCOMPARE(alerts().last().message, failureText);
        QCOMPARE(savedBodies().size(), 0);
    }

    // Every sales and returns row names its VAT group, with takings or without, in a new close
    // and in a saved one: a group the back office lists by its description, any other (and one
    // listed without a description) by its number.
    void everyRowIsNamedWithOrWithoutTakings_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QJsonArray>("vats");
        QTest::addColumn<QStringList>("names"); // lfV0 … lfV4, then lfN0 … lfN4
        const QStringList unlisted{"S.VAT group 0", "S.VAT group 1", "S.VAT group 2", "S.VAT group 3", "S.VAT group 4",
                                   "R.VAT group 0", "R.VAT group 1", "R.VAT group 2", "R.VAT group 3", "R.VAT group 4"};
        const auto with = [&unlisted](std::initializer_list<std::pair<int, const char*>> changed) {
            QStringList names = unlisted;
            for (const auto& [row, name] : changed)
                names[row] = QString::fromUtf8(name);
            return names;
        };
        QTest::newRow("a new close of a day without takings") << false << QJsonArray() << unlisted;
        QTest::newRow("a new close: the listed groups by their description")
            << false << QJsonArray{vatJson("V1", "Goods 10%", 30, 30), vatJson("N1", "Goods 10%", 5, 5)}
            << with({{1, "S.Goods 10%"}, {6, "R.Goods 10%"}});
        QTest::newRow("a saved close") << true
                                       << QJsonArray{vatJson("V0", "Goods 22%", 20, 20, 20), vatJson("N3", "Goods 4%", 2, 2, 2)}
                                       << with({{0, "S.Goods 22%"}, {8, "R.Goods 4%"}});
        QTest::newRow("a group listed without a description") << false << QJsonArray{vatJson("V2", " ", 12, 12)} << unlisted;
    }
    void everyRowIsNamedWithOrWithoutTakings()
    {
        QFETCH(bool, saved);
        QFETCH(QJsonArray, vats);
        QFETCH(QStringList, names);
        usePrinter();
        server_->on("GET", storeDayClosesPath, Reply::json(200, dayCloseReply({}, vats, saved ? savedCloseGuid : QString())));
        screen_ = showDayClose(saved ? std::optional<QUuid>(QUuid::fromString(savedCloseGuid)) : std::nullopt);
        QVERIFY(screen_);
        QStringList shown;
        for (const char kind : {'V', 'N'}) {
            for (int group = 0; group < FiscalDayClosesDetailViewController::kVatGroups; ++group)
                shown << textOf(screen_, QStringLiteral("lf%1%2").arg(QLatin1Char(kind)).arg(group));
        }
        QCOMPARE(shown, names);
    }

    void anEmptyDayShowsDashesAndZeroTotals()
    {
        usePrinter();
        openNewClose({}, {});
        for (const char* name : {"lfCashFund", "lfAdvForfeited_1", "lfV0_1", "lfV0_2", "lfN4_1", "lfN4_2"})
            QCOMPARE(textOf(screen_, name), QStringLiteral("-"));
        QCOMPARE(textOf(screen_, "lfV0"), QStringLiteral("S.VAT group 0"));
        QCOMPARE(textOf(screen_, "lfAdvForfeited_2"), QString());
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), QStringLiteral("0.00€"));
        QCOMPARE(screen_->btCashDrawerValue->text(), QStringLiteral("0.00€"));
        QCOMPARE(textOf(screen_, "lfDifference"), QStringLiteral("0.00€"));
        QVERIFY(!isRed(screen_, "lfDifference"));
        QVERIFY(screen_->tvNotes->isHidden());
        // No sales line, yet every takings counter is read; zeros leave the rows empty.
        QCOMPARE(printer_->groupsRead, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(textOf(screen_, "lfN4"), QStringLiteral("R.VAT group 4"));
        QVERIFY(screen_->save->isEnabled());
        const auto request = requestsTo(storeDayClosesPath).first();
        QCOMPARE(queryOf(request), QStringLiteral("&EndDate=2026-12-13 15:45:00 +0000&UserId=") + userGuid
                                       + QStringLiteral("&StoreId=12&CashRegister=3"));
    }

    void aSavedCloseShowsThePrinterColumnItKept()
    {
        usePrinter();
        server_->on("GET", storeDayClosesPath,
                    Reply::json(200, dayCloseReply({}, {vatJson("V0", "Goods 22%", 100, 100, 100),
                                                        vatJson("V1", "Goods 10%", 50, 50, 50.01),
                                                        vatJson("N0", "Goods 22%", 10, 10, 10)},
                                                   savedCloseGuid)));
        screen_ = showDayClose(QUuid::fromString(savedCloseGuid));
        QCOMPARE(queryOf(requestsTo(storeDayClosesPath).first()),
                 "StoreDayCloseId=" + savedCloseGuid + "&EndDate=2026-12-13 15:45:00 +0000&UserId=" + userGuid
                     + "&StoreId=12&CashRegister=3");
        QCOMPARE(textOf(screen_, "lfV0"), QStringLiteral("S.Goods 22%"));
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("100.00 €"));
        QVERIFY(!isRed(screen_, "lfV0_2"));
        QCOMPARE(textOf(screen_, "lfV1_2"), QStringLiteral("50.01 €"));
        QVERIFY(isRed(screen_, "lfV1_2"));
        QCOMPARE(textOf(screen_, "lfN0_2"), QStringLiteral("10.00 €"));
        QVERIFY(!isRed(screen_, "lfN0_2"));
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), QStringLiteral("140.00€"));
        // Read-only: no counters, no Save, no cash count.
        QVERIFY(printer_->groupsRead.isEmpty());
        QVERIFY(!screen_->navigationItem()->rightBarButtonItem());
        QVERIFY(!screen_->totalView->isEnabled());
        screen_->askCashDrawerValue();
        QCOMPARE(alerts().count(), 0);
    }

    // ---- The printer's counters ------------------------------------------------------------------

    void saveWaitsForEveryCounterInAnyOrder()
    {
        usePrinter();
        printer_->holdCounters = true;
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)},
                     {vatJson("V0", "Goods 22%", 120, 120), vatJson("V2", "Goods 4%", 30, 30),
                      vatJson("N1", "Goods 10%", 5, 5)});
        // The printer's five takings counters, whatever the back office lists; returns have none.
        QCOMPARE(printer_->counterReads.size(), 5);
        QVERIFY(!screen_->save->isEnabled());
        for (const int group : {4, 2, 1, 3})
            QVERIFY(printer_->answerCounter(group, group == 2 ? 30 : 0));
        QVERIFY(!screen_->save->isEnabled());
        screen_->beforeSaveData();
        QCOMPARE(alerts().count(), 0);
        QVERIFY(printer_->answerCounter(0, 119.5));
        QVERIFY(screen_->save->isEnabled());
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("119.50 €"));
        QVERIFY(isRed(screen_, "lfV0_2"));
        QCOMPARE(textOf(screen_, "lfV2_2"), QStringLiteral("30.00 €"));
        QVERIFY(!isRed(screen_, "lfV2_2"));
        QCOMPARE(textOf(screen_, "lfN1_2"), QStringLiteral("-"));
        // The counters never move the theoretical cash.
        QCOMPARE(screen_->PCTotal, 245.0);
        acceptSaves();
        pressSaveAndAnswer();
        const QJsonObject body = savedBodies().value(0);
        QCOMPARE(body.value("vat0Value").toDouble(), 119.5);
        QCOMPARE(body.value("vat1Value").toDouble(), 0.0);
        QCOMPARE(body.value("vat2Value").toDouble(), 30.0);
    }

    // A counter the printer left unanswered is unknown, not 0: shown as not read and told with
    // Retry; Save waits until a read answers it.
    void anUnansweredCounterHoldsTheSaveUntilRead_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Retry reads it again") << "Retry";
        QTest::newRow("Cancel leaves it not read") << "Cancel";
    }
    void anUnansweredCounterHoldsTheSaveUntilRead()
    {
        QFETCH(QString, answer);
        usePrinter();
        printer_->holdCounters = true;
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)},
                     {vatJson("V0", "Goods 22%", 188.9, 188.9), vatJson("V2", "Goods 4%", 30, 30)});
        QVERIFY(printer_->answerCounter(0, std::nullopt));
        for (const int group : {1, 3, 4})
            QVERIFY(printer_->answerCounter(group, 0));
        QCOMPARE(alerts().count(), 0);
        QVERIFY(printer_->answerCounter(2, 30));
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("Not read"));
        QVERIFY(isRed(screen_, "lfV0_2"));
        QVERIFY(!screen_->countersRead());
        QVERIFY(!screen_->save->isEnabled());
        QCOMPARE(alerts().count(), 1);
        QVERIFY(alerts().last().message.contains(QStringLiteral("did not answer")));
        QCOMPARE(alerts().last().actionTitles, (QStringList{QStringLiteral("Retry"), QStringLiteral("Cancel")}));
        QVERIFY(alerts().tap(answer));
        if (answer == QLatin1String("Cancel")) {
            QVERIFY(printer_->counterReads.isEmpty());
            screen_->beforeSaveData();
            QCOMPARE(alerts().count(), 1);
            QVERIFY(!screen_->save->isEnabled());
            return;
        }
        // Read again, that group alone; Save waits for its answer, which goes with the close.
        QCOMPARE(printer_->counterReads.size(), 1);
        QCOMPARE(printer_->counterReads.first().first, 0);
        QVERIFY(!screen_->save->isEnabled());
        QVERIFY(printer_->answerCounter(0, 188.9));
        QVERIFY(screen_->save->isEnabled());
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("188.90 €"));
        acceptSaves();
        pressSaveAndAnswer();
        QCOMPARE(savedBodies().value(0).value("vat0Value").toDouble(), 188.9);
    }

    // A sale printed and not yet saved (its save left for later): the printer counted it, and
    // the back office's figures have no line for its group. Every counter is read, so the close
    // carries what the printer counted; and the sale is named before the day is closed, the
    // staff finishing it first or closing anyway.
    void aSaleThePrinterCountedGoesWithTheClose_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("Cancel: nothing is sent, the sale is finished first") << "Cancel" << false;
        QTest::newRow("close anyway: the printer's takings go with the close") << "Close anyway" << true;
    }
    void aSaleThePrinterCountedGoesWithTheClose()
    {
        QFETCH(QString, answer);
        QFETCH(bool, sent);
        usePrinter();
        printer_->counters = {{0, 188.9}, {1, 30}};
        QVERIFY(PendingSalesJournal::write(cartSaleEntry(QTime(16, 20), 188.9, 17)));
        acceptSaves();
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {vatJson("V1", "Goods 10%", 30, 30)});
        QCOMPARE(printer_->groupsRead, (QList<int>{0, 1, 2, 3, 4}));
        // The group the back office does not list, with what the printer counted in it.
        QCOMPARE(textOf(screen_, "lfV0"), QStringLiteral("S.VAT group 0"));
        QCOMPARE(textOf(screen_, "lfV0_1"), QStringLiteral("-"));
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("188.90 €"));
        QVERIFY(isRed(screen_, "lfV0_2"));
        QCOMPARE(textOf(screen_, "lfV1_2"), QStringLiteral("30.00 €"));
        QVERIFY(!isRed(screen_, "lfV1_2"));
        // Nothing there either: the row keeps its name, with no takings.
        QCOMPARE(textOf(screen_, "lfV2"), QStringLiteral("S.VAT group 2"));
        QCOMPARE(textOf(screen_, "lfV2_2"), QStringLiteral("-"));

        screen_->save->trigger();
        const auto asked = alerts().last();
        QVERIFY2(asked.message.contains(shortTime(QTime(16, 20)) + QStringLiteral(" · 188.90 € · transaction 17")),
                 qPrintable(asked.message));
        QCOMPARE(asked.actionTitles, (QStringList{"Cancel", "Close anyway"}));
        QVERIFY(alerts().tap(answer));
        if (sent) {
            QCOMPARE(alerts().last().message, continueQuestion);
            QVERIFY(alerts().tap("Yes"));
        }
        settle();
        QCOMPARE(savedBodies().size(), sent ? 1 : 0);
        if (!sent) {
            QVERIFY(!screen_->fiscalDayCloseId);
            QVERIFY(screen_->save->isEnabled());
            QCOMPARE(printer_->zReportCount, 0);
            return;
        }
        QCOMPARE(savedBodies().first().value("vat0Value").toDouble(), 188.9);
        QCOMPARE(savedBodies().first().value("vat1Value").toDouble(), 30.0);
        QCOMPARE(printer_->zReportCount, 1);
    }

    // The journal's entries named before a close: the day's sales, whichever road closes them,
    // and a ticket being paid only when a charge of it may have gone through. The sales given
    // up after their money was taken are named apart, each with the document that came out (by
    // what the staff find it by) and how each payment goes back (cash through the drawer, a card
    // at the terminal by its STAN), and the refunds given up after they paid out apart from
    // them: their money is got back. Each is named at the close of the day it was given up,
    // whose drawer the cash leaves, with the day it was paid when that was another; a note of an
    // older version, which does not say, by the day it was paid.
    void theDaysPendingSalesAreNamed_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("note"); // a given-up sale's note as it is stored, without the time it was paid
        // The sale's line after its time (in English, "%1" and "%2" the day and the time it was
        // paid when they lead it); empty: not named.
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("under"); // the text whose list names it
        const QString pending = QStringLiteral("DayClosePendingSales");
        const QString givenUp = QStringLiteral("DayCloseGivenUpSales");
        const QString givenUpRefunds = QStringLiteral("DayCloseGivenUpRefunds");
        QTest::newRow("a cart sale not numbered yet") << "cart" << QByteArray() << " · 45.00 € · not numbered yet" << pending;
        // The time reads in the alert's language, not in the device's (the tests' en_US: 11:05 AM).
        QTest::newRow("in Italian") << "italian" << QByteArray() << "11:05 · 45.00 € · non ancora numerata" << pending;
        QTest::newRow("a work order's delivery") << "delivery" << QByteArray() << " · 607.50 € · transaction 18" << pending;
        QTest::newRow("a ticket being paid, its card approved") << "approved" << QByteArray() << " · 45.00 € · not numbered yet" << pending;
        QTest::newRow("a ticket being paid, its card refused") << "refused" << QByteArray() << "" << pending;
        QTest::newRow("a sale of yesterday") << "yesterday" << QByteArray() << "" << pending;
        // A note's payments, and the ways they go back (none: noted by an older version).
        const auto note = [](QJsonObject note, const QStringList& payments, const QStringList& ways = {}) {
            note.insert("payments", QJsonArray::fromStringList(payments));
            if (!ways.isEmpty())
                note.insert("ways", QJsonArray::fromStringList(ways));
            return QJsonDocument(note).toJson(QJsonDocument::Compact);
        };
        const QStringList paid{"Cash 20.00", "Card 25.00 (STAN 000001)"};
        const QJsonObject receipt{{"transactionNumber", 17}, {"document", "receipt"}, {"documentNumber", "42"}};
        const QJsonObject creditNote{{"transactionNumber", 18}, {"refund", true}, {"document", "creditNote"}, {"documentNumber", "1"}};
        QTest::newRow("a sale given up after it was paid")
            << "given up" << note(receipt, paid, {"cash", "card"})
            << " · transaction 17 · receipt 42 · Cash 20.00 to hand back from the drawer; Card 25.00 (STAN 000001) to reverse at the terminal"
            << givenUp;
        QTest::newRow("a sale given up at the login, its card's outcome unknown")
            << "given up" << note({}, {"Cash 62.96", "Card charge 125.94"}, {"cash", "cardInDoubt"})
            << " · not numbered · Cash 62.96 to hand back from the drawer; Card charge 125.94 of unknown outcome: check it at the "
               "terminal, and reverse it there if it went through"
            << givenUp;
        QTest::newRow("a refund given up after it paid out")
            << "given up" << note(creditNote, {"Cash 58.80", "Card 10.00 (STAN 000004)"}, {"cash", "card"})
            << " · transaction 18 · credit note 1 · Cash 58.80 to take back into the drawer; Card 10.00 (STAN 000004) to reverse at the terminal"
            << givenUpRefunds;
        QTest::newRow("a sale given up, its receipt's number unknown")
            << "given up" << note({{"transactionNumber", 17}, {"document", "receipt"}}, {"Cheque 20.00"}, {"other"})
            << " · transaction 17 · receipt printed · Cheque 20.00 to hand back" << givenUp;
        QTest::newRow("a sale given up, in Italian")
            << "given up italian" << note(receipt, {"Contanti 20,00", "Carta 25,00 (STAN 000001)"}, {"cash", "card"})
            << "11:05 · transazione 17 · scontrino 42 · Contanti 20,00 da restituire dalla cassa; Carta 25,00 (STAN 000001) da stornare sul terminale"
            << givenUp;
        QTest::newRow("a refund given up, in Italian")
            << "given up italian" << note(creditNote, {"Contanti 58,80"}, {"cash"})
            << "11:05 · transazione 18 · nota di credito 1 · Contanti 58,80 da farsi restituire e rimettere in cassa" << givenUpRefunds;
        // A work order's sale given up: named by its order, for the staff to find it, and by the
        // slip or receipt that came out.
        QTest::newRow("a work order's advance given up, its slip out")
            << "given up"
            << note({{"transactionNumber", 61}, {"document", "advanceSlip"}, {"orderSale", "advance"}, {"orderNumber", 27}},
                    {"Cash 40.00"}, {"cash"})
            << " · transaction 61 · advance on order no. 27 · advance slip printed · Cash 40.00 to hand back from the drawer" << givenUp;
        // Its slip's number as the slip is headed, for the staff to match the customer's copy.
        const QJsonObject slip{{"transactionNumber", 61}, {"document", "advanceSlip"}, {"documentNumber", "61"}, {"orderSale", "advance"},
                               {"orderNumber", 27}};
        QTest::newRow("a work order's advance given up, its slip's number known")
            << "given up" << note(slip, {"Cash 40.00"}, {"cash"})
            << " · transaction 61 · advance on order no. 27 · advance slip “ADVANCE NR. 61” · Cash 40.00 to hand back from the drawer"
            << givenUp;
        QTest::newRow("a work order's advance given up, its slip's number in Italian")
            << "given up italian" << note(slip, {"Contanti 40,00"}, {"cash"})
            << "11:05 · transazione 61 · acconto dell'ordine n. 27 · ricevuta d'acconto «ACCONTO NR. 61» · Contanti 40,00 da restituire dalla cassa"
            << givenUp;
        // A gift voucher sold alone by its code, the voucher to void (the customer may hold its
        // slip); a multi-use voucher's sale by its fiscal receipt.
        const QJsonObject giftVoucher{{"transactionNumber", 19}, {"document", "giftVoucher"}, {"documentNumber", "GC50000123"}};
        QTest::newRow("a gift voucher given up, by its code")
            << "given up" << note(giftVoucher, {"Cash 50.00"}, {"cash"})
            << " · transaction 19 · gift voucher code GC50000123 · Cash 50.00 to hand back from the drawer" << givenUp;
        QTest::newRow("a gift voucher given up, in Italian")
            << "given up italian" << note(giftVoucher, {"Contanti 50,00"}, {"cash"})
            << "11:05 · transazione 19 · buono regalo con codice GC50000123 · Contanti 50,00 da restituire dalla cassa" << givenUp;
        QTest::newRow("a multi-use voucher's sale given up, by its receipt")
            << "given up"
            << note({{"transactionNumber", 20}, {"document", "voucherReceipt"}, {"documentNumber", "1233"}}, {"Card 25.00 (STAN 000003)"},
                    {"card"})
            << " · transaction 20 · gift voucher receipt 1233 · Card 25.00 (STAN 000003) to reverse at the terminal" << givenUp;
        QTest::newRow("a work order's delivery given up, in Italian")
            << "given up italian"
            << note({{"transactionNumber", 62}, {"document", "receipt"}, {"documentNumber", "77"}, {"orderSale", "delivery"},
                     {"orderNumber", 12}},
                    {"Carta 100,00 (STAN 000002)"}, {"card"})
            << "11:05 · transazione 62 · consegna dell'ordine n. 12 · scontrino 77 · Carta 100,00 (STAN 000002) da stornare sul terminale"
            << givenUp;
        QTest::newRow("a work order's advance given up, its order's number not known")
            << "given up" << note({{"orderSale", "advance"}}, {"Cash 40.00"}, {"cash"})
            << " · not numbered · advance on a work order · Cash 40.00 to hand back from the drawer" << givenUp;
        // Written before the ways and the document were kept: listed as it was told.
        QTest::newRow("a sale given up, noted by an older version")
            << "given up"
            << note({{"transactionNumber", 17}, {"refund", false}, {"receipt", "Its receipt 42 came out and stays in the printer's day."}}, paid)
            << " · transaction 17 · Cash 20.00; Card 25.00 (STAN 000001) · Its receipt 42 came out and stays in the printer's day."
            << givenUp;
        QTest::newRow("a sale paid yesterday, noted by an older version: by the day it was paid")
            << "given up yesterday" << note({{"transactionNumber", 17}}, paid) << "" << givenUp;
        // Given up today (at the sign-in, or at the till): today's drawer hands its cash back.
        const auto givenUpToday = [](QJsonObject note) {
            note.insert("givenUpAt", QDateTime(documentsNow.date(), QTime(9, 40)).toString(Qt::ISODate));
            return note;
        };
        QTest::newRow("a sale paid yesterday, given up today")
            << "given up, paid yesterday" << note(givenUpToday(receipt), {"Cash 20.00"}, {"cash"})
            << "paid on %1 at %2 · transaction 17 · receipt 42 · Cash 20.00 to hand back from the drawer" << givenUp;
        QTest::newRow("a sale paid yesterday, given up today, in Italian")
            << "given up, paid yesterday, italian" << note(givenUpToday(receipt), {"Contanti 20,00"}, {"cash"})
            << "pagata il 12/12/26 alle 11:05 · transazione 17 · scontrino 42 · Contanti 20,00 da restituire dalla cassa" << givenUp;
        QTest::newRow("a refund paid out yesterday, given up today, in Italian")
            << "given up, paid yesterday, italian" << note(givenUpToday(creditNote), {"Contanti 58,80"}, {"cash"})
            << "rimborsato il 12/12/26 alle 11:05 · transazione 18 · nota di credito 1 · Contanti 58,80 da farsi restituire e rimettere in cassa"
            << givenUpRefunds;
        // The sign-in forgets the notes of more than a week ago, counted from their give-up.
        QTest::newRow("a sale paid eight days ago, given up today")
            << "given up, paid eight days ago" << note(givenUpToday(receipt), {"Cash 20.00"}, {"cash"})
            << "paid on %1 at %2 · transaction 17 · receipt 42 · Cash 20.00 to hand back from the drawer" << givenUp;
    }
    void theDaysPendingSalesAreNamed()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, note);
        QFETCH(QString, named);
        QFETCH(QString, under);
        const QTime paid(11, 5);
        const int daysBefore = entry.contains(QLatin1String("yesterday")) ? 1 : entry.contains(QLatin1String("eight days ago")) ? 8 : 0;
        const QDate paidDay = documentsNow.date().addDays(-daysBefore);
        PendingSalesJournal::Entry written = cartSaleEntry(paid, 45, std::nullopt, daysBefore);
        if (entry == QLatin1String("delivery")) {
            written.kind = WorkOrderDeliverySale::journalKind;
            written.cart = {};
            written.sale = QJsonObject{{"amount", 607.5}, {"transactionNumber", 18}, {"printed", true}};
        } else if (entry == QLatin1String("approved") || entry == QLatin1String("refused")) {
            written = payingEntry(paid, 45,
                                  entry == QLatin1String("approved") ? CardChargeNote::State::Approved : CardChargeNote::State::Refused);
        }
        if (entry.startsWith(QLatin1String("given up"))) {
            // The note as the till keeps it, with the time it was paid.
            QJsonObject stored = QJsonDocument::fromJson(note).object();
            QVERIFY(!stored.isEmpty());
            stored.insert("paidAt", QDateTime(paidDay, paid).toString(Qt::ISODate));
            QVERIFY(QDir().mkpath(givenupsales::directory()));
            QFile file(QDir(givenupsales::directory()).filePath(written.id + ".json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(stored).toJson());
            file.close();
            // As each sign-in does first.
            givenupsales::forgetBefore(documentsNow.date().addDays(-7));
            const QDateTime givenUpAt = QDateTime::fromString(stored.value("givenUpAt").toString(), Qt::ISODate);
            const QDate givenUpDay = givenUpAt.isValid() ? givenUpAt.date() : paidDay;
            QCOMPARE(givenupsales::of(givenUpDay).size(), 1);
            // Named at one close only.
            if (givenUpDay != paidDay)
                QVERIFY(pendingdaysales::givenUp(paidDay).isEmpty());
        } else {
            QVERIFY(PendingSalesJournal::write(written));
        }
        const auto forget = qScopeGuard([] { QDir(givenupsales::directory()).removeRecursively(); });
        const bool italian = entry.endsWith(QLatin1String("italian"));
        if (italian)
            Localization::setLanguage(QStringLiteral("it"));
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        acceptSaves();
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        screen_->save->trigger();
        if (named.isEmpty()) {
            QCOMPARE(alerts().last().message, continueQuestion);
            return;
        }
        const QString line = italian                        ? named
                             : named.contains(QLatin1String("%1")) ? named.arg(shortDate(paidDay), shortTime(paid))
                                                                   : shortTime(paid) + named;
        const QString told = alerts().last().message;
        // Named alone under its own list's text, and under no other.
        QVERIFY2(told.contains(localized(under).arg(line)), qPrintable(told));
        for (const QString& other : {"DayClosePendingSales", "DayCloseGivenUpSales", "DayCloseGivenUpRefunds"}) {
            if (other != under)
                QVERIFY2(!told.contains(localized(other).section(QStringLiteral("%1"), 0, 0)), qPrintable(other));
        }
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("Cancel"), localized("CloseDayAnyway")}));
    }

    // ---- The cash count ------------------------------------------------------------------------

    void cashCountTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("value"); // "none": Apply stays off
        QTest::newRow("a plain amount") << "12.50" << "12.50" << "12.5";
        QTest::newRow("a decimal comma is no number") << "12,50" << "12,50" << "none";
        QTest::newRow("a pasted amount keeps two decimals") << "12.3456" << "12.34" << "12.34";
        QTest::newRow("an empty field") << "" << "" << "none";
        QTest::newRow("a leading blank") << " 12" << " 12" << "none";
        QTest::newRow("exponent form") << "1e5" << "1e5" << "none";
        QTest::newRow("not a number") << "nan" << "nan" << "none";
        QTest::newRow("beyond any drawer") << "999999999999" << "999999999999" << "none";
        QTest::newRow("a negative count") << "-3.5" << "-3.5" << "-3.5";
    }
    void cashCountTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, value);
        QCOMPARE(FiscalDayClosesDetailViewController::limitCashCount(typed), kept);
        const auto read = FiscalDayClosesDetailViewController::cashCountValue(kept);
        QCOMPARE(read ? QString::number(*read) : QStringLiteral("none"), value);
    }

    void theCashCountStartsFromTheLastCountAndSetsTheDifference()
    {
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 150.5)}, {});
        screen_->btCashDrawerValue->click();
        auto entry = alerts().last();
        QCOMPARE(entry.title, QStringLiteral("Fiscal Day Closes"));
        QCOMPARE(entry.message, QStringLiteral("How much money is in the cash drawer?"));
        QCOMPARE(entry.actionTitles, (QStringList{"Apply", "Cancel"}));
        QCOMPARE(entry.fields.value(0).text, QStringLiteral("150.50"));
        AlertTextField* field = alerts().openAlert()->textFields().at(0);
        QCOMPARE(field->selectedText(), QStringLiteral("150.50"));
        // Typed key by key, the third decimal goes; a comma turns Apply off.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("12.345"));
        QCOMPARE(field->text(), QStringLiteral("12.34"));
        field->setText(QStringLiteral("12,5"));
        QVERIFY(!alerts().openAlert()->action("Apply")->isEnabled());
        field->setText(QStringLiteral("140.25"));
        QVERIFY(alerts().tap("Apply"));
        QCOMPARE(screen_->CashDrawerTotal, 140.25);
        QCOMPARE(screen_->Difference, -10.25);
        QCOMPARE(screen_->btCashDrawerValue->text(), QStringLiteral("140.25€"));
        QCOMPARE(textOf(screen_, "lfDifference"), QStringLiteral("-10.25€"));
        QVERIFY(isRed(screen_, "lfDifference"));
        QVERIFY(screen_->tvNotes->isVisible());
        screen_->btCashDrawerValue->click();
        QCOMPARE(alerts().last().fields.value(0).text, QStringLiteral("140.25"));
        QVERIFY(alerts().tap("Cancel"));
        // Counting the theoretical cash again: no difference, no reason asked.
        count(QStringLiteral("150.50"));
        QCOMPARE(screen_->Difference, 0.0);
        QVERIFY(screen_->tvNotes->isHidden());
    }

    // ---- Closing -------------------------------------------------------------------------------

    void theQuestionsBeforeSaving_data()
    {
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked");     // the question, or the refusal's text
        QTest::addColumn<bool>("sent");
        QTest::newRow("no difference: continue?") << "" << "" << "Yes" << continueQuestion << true;
        QTest::newRow("a difference without reason is refused")
            << "90" << "" << "" << "Insert a reason for differences!" << false;
        QTest::newRow("a reason of blanks is a reason") << "90" << "   " << "Yes" << differencesQuestion << true;
        QTest::newRow("a difference with its reason") << "90" << "Float short" << "Yes" << differencesQuestion << true;
        QTest::newRow("No sends nothing") << "90" << "Float short" << "No" << differencesQuestion << false;
    }
    void theQuestionsBeforeSaving()
    {
        QFETCH(QString, counted);
        QFETCH(QString, reason);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(bool, sent);
        acceptSaves();
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        if (!counted.isEmpty())
            count(counted);
        screen_->tvNotes->setPlainText(reason);
        screen_->save->trigger();
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts().last().message, asked);
        if (!answer.isEmpty()) {
            QCOMPARE(alerts().last().actionTitles, (QStringList{"Yes", "No"}));
            QVERIFY(alerts().tap(answer));
        }
        settle();
        QCOMPARE(savedBodies().size(), sent ? 1 : 0);
        if (!sent)
            return;
        const QJsonObject body = savedBodies().first();
        QCOMPARE(body.value("CashDifference").toDouble(), counted.isEmpty() ? 0.0 : -10.0);
        QCOMPARE(body.value("Notes").toString(), counted.isEmpty() ? QString() : reason);
    }

    void theRequestCarriesTheCloseAndTheSettings_data()
    {
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("sentStore"); // "none": no key
        QTest::newRow("the store as set") << "12" << "12";
        QTest::newRow("a store id that is no number is left out") << "12a" << "none";
    }
    void theRequestCarriesTheCloseAndTheSettings()
    {
        QFETCH(QString, storeId);
        QFETCH(QString, sentStore);
        acceptSaves();
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        UserDefaults::standard().setString(SettingsController::Keys::storeId, storeId);
        pressSaveAndAnswer();
        const QJsonObject body = savedBodies().value(0);
        QCOMPARE(body.contains("StoreId") ? QString::number(body.value("StoreId").toInteger()) : QStringLiteral("none"),
                 sentStore);
        QCOMPARE(body.value("CashRegister").toInteger(), 3);
        QCOMPARE(body.value("UserId").toString().toUpper(), userGuid);
        QVERIFY(!body.contains("StoreDayCloseId"));
        QVERIFY(!body.contains("StartDate") && !body.contains("EndDate"));
        for (int group = 0; group < 5; ++group)
            QCOMPARE(body.value(QStringLiteral("vat%1Value").arg(group)).toDouble(), 0.0);
    }

    void anAcceptedCloseTurnsSavedAndPrintsOneZReport()
    {
        usePrinter();
        acceptSaves();
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        pressSaveAndAnswer();
        QCOMPARE(screen_->fiscalDayCloseId, QUuid::fromString(savedCloseGuid));
        QVERIFY(!screen_->navigationItem()->rightBarButtonItem());
        QVERIFY(!screen_->economicView->isEnabled());
        // Shown as the back office stored it: the printer column from the reply.
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("50.00 €"));
        QCOMPARE(textOf(screen_, "lfTheoreticalValue"), QStringLiteral("150.00€"));
        QCOMPARE(printer_->zReportCount, 1);
        // A late second reply of the same close prints nothing more.
        screen_->dayCloseSaved(decodeRecord<StoreDayClosesResponse>(
            dayCloseReply({}, {}, savedCloseGuid)));
        QCOMPARE(printer_->zReportCount, 1);
        QVERIFY(printer_->answerZReport(PrintResult::Printed));
        QCOMPARE(alerts().count(), 1); // the question only
    }

    void aSaveThatFailsLeavesTheNewClose_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("told");
        QTest::newRow("refused without a reason") << Reply::withStatus(400, "down") << failureText;
        QTest::newRow("a server error is no answer") << Reply::withStatus(500, "down") << unknownText;
        QTest::newRow("no answer at all") << Reply::closeWithoutAnswer() << unknownText;
        QTest::newRow("a reply without the close's id")
            << Reply::json(200, dayCloseReply({movementJson("CC_APERTURAFONDOCASSA", 100)}, {})) << unknownText;
        QTest::newRow("an undecodable reply") << Reply::json(200, "{\"storeDayCloseId\": 12") << unknownText;
    }
    void aSaveThatFailsLeavesTheNewClose()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, told);
        usePrinter();
        server_->on("POST", storeDayClosesPath, reply);
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        count(QStringLiteral("95"));
        screen_->tvNotes->setPlainText(QStringLiteral("Float short"));
        pressSaveAndAnswer();
        QCOMPARE(alerts().last().message, told);
        QCOMPARE(printer_->zReportCount, 0);
        QVERIFY(!screen_->fiscalDayCloseId);
        // Everything the user entered stays, and Save is back.
        QCOMPARE(screen_->CashDrawerTotal, 95.0);
        QCOMPARE(screen_->tvNotes->toPlainText(), QStringLiteral("Float short"));
        QVERIFY(screen_->navigationItem()->rightBarButtonItem() == screen_->save.data());
        QVERIFY(screen_->save->isEnabled());
    }

    void oneSaveAtATime()
    {
        usePrinter();
        server_->on("POST", storeDayClosesPath,
                    Reply::json(200, dayCloseReply({}, {}, savedCloseGuid)).hold());
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        screen_->save->trigger();
        QVERIFY(alerts().tap("Yes"));
        QVERIFY(server_->waitForRequestTo(storeDayClosesPath));
        QTRY_COMPARE(server_->heldCount(), 1);
        QVERIFY(!screen_->save->isEnabled());
        const int shown = alerts().count();
        screen_->beforeSaveData();
        screen_->saveDayClose();
        QCOMPARE(alerts().count(), shown);
        QVERIFY(server_->releaseHeld());
        settle();
        QCOMPARE(savedBodies().size(), 1);
        QCOMPARE(printer_->zReportCount, 1);
    }

    void noSaveWithoutALoggedInUser_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::newRow("no user") << "";
        QTest::newRow("a user id that is no identifier") << "demo";
    }
    void noSaveWithoutALoggedInUser()
    {
        QFETCH(QString, userId);
        acceptSaves();
        openNewClose({}, {});
        if (userId.isEmpty())
            UserDefaults::standard().remove(SettingsController::Keys::loggedInUserId);
        else
            UserDefaults::standard().setString(SettingsController::Keys::loggedInUserId, userId);
        screen_->save->trigger();
        QVERIFY(alerts().tap("Yes"));
        settle();
        QCOMPARE(alerts().last().message,
                 QStringLiteral("The day cannot be closed without a logged-in user. Please sign in again."));
        QCOMPARE(savedBodies().size(), 0);
        QVERIFY(screen_->save->isEnabled());
    }

    // After a save whose outcome is unknown, the next Save looks among the user's closes of
    // today before sending: a new one there is this close.
    void aRepeatedSaveTakesTheCloseTheBackOfficeKept_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("the back office kept the close") << true;
        QTest::newRow("the back office did not") << false;
    }
    void aRepeatedSaveTakesTheCloseTheBackOfficeKept()
    {
        QFETCH(bool, kept);
        usePrinter();
        server_->on("GET", dayClosesListPath, Reply::json(200, dayClosesList({QStringLiteral("11111111-2222-3333-4444-555555555555")})));
        server_->on("POST", storeDayClosesPath, Reply::closeWithoutAnswer());
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        pressSaveAndAnswer();
        QCOMPARE(alerts().last().message, unknownText);
        QCOMPARE(savedBodies().size(), 1);
        if (kept) {
            server_->on("GET", dayClosesListPath,
                        Reply::json(200, dayClosesList({QStringLiteral("11111111-2222-3333-4444-555555555555"),
                                                        savedCloseGuid})));
            server_->onRequest(
                [](const FakeHttpServer::Request& request) {
                    return request.path == storeDayClosesPath && request.method == "GET"
                        && request.target.contains(savedCloseGuid.toUtf8());
                },
                [](const FakeHttpServer::Request&) {
                    return Reply::json(200, dayCloseReply({movementJson("CC_APERTURAFONDOCASSA", 100)},
                                                          {vatJson("V0", "Goods", 20, 20, 20)}, savedCloseGuid));
                });
        }
        acceptSaves(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
        pressSaveAndAnswer();
        QCOMPARE(savedBodies().size(), kept ? 1 : 2);
        QCOMPARE(screen_->fiscalDayCloseId,
                 QUuid::fromString(kept ? savedCloseGuid : QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7")));
        QCOMPARE(printer_->zReportCount, 1);
        QVERIFY(!screen_->navigationItem()->rightBarButtonItem());
        if (kept)
            QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("20.00 €"));
    }

    // A close whose answer was lost at 23:58 is looked for after midnight over the day it was
    // sent and the day after: found on the day it was filed, it is taken; nothing goes twice.
    void aCloseSentBeforeMidnightIsFoundAfterIt()
    {
        now_ = QDateTime(QDate(2026, 12, 13), QTime(23, 58));
        Clock::setSource([this] { return now_; });
        usePrinter();
        server_->on("POST", storeDayClosesPath, Reply::closeWithoutAnswer());
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        pressSaveAndAnswer();
        QCOMPARE(alerts().last().message, unknownText);
        // The back office filed it under the 13th: listed only when that day is asked for.
        server_->onRequest([](const FakeHttpServer::Request& request) { return request.path == dayClosesListPath; },
                           [](const FakeHttpServer::Request& request) {
                               const QString target = QUrl::fromPercentEncoding(request.target);
                               const bool thirteenth = target.contains(QLatin1String("StartDate=datetime'2026-12-13'"));
                               return Reply::json(200, dayClosesList(thirteenth ? QStringList{savedCloseGuid} : QStringList{}));
                           });
        keepTheSavedClose();
        acceptSaves(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
        now_ = QDateTime(QDate(2026, 12, 14), QTime(0, 1));
        pressSaveAndAnswer();
        QCOMPARE(savedBodies().size(), 1);
        QCOMPARE(screen_->fiscalDayCloseId, QUuid::fromString(savedCloseGuid));
        QCOMPARE(printer_->zReportCount, 1);
    }

    // Left after its answer was lost, the close is found by the next close screen of the
    // register, which prints its Z report and shows it as stored; nothing is saved twice. The
    // close sent is kept in the profile: a restart in between (the road's memory gone) finds it
    // the same way, and a close not kept is then sent as new, once.
    void theNextCloseOfTheRegisterFindsTheKeptOne_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("kept");
        QTest::newRow("in the same run") << false << true;
        QTest::newRow("after a restart") << true << true;
        QTest::newRow("after a restart, not kept by the back office") << true << false;
    }
    void theNextCloseOfTheRegisterFindsTheKeptOne()
    {
        QFETCH(bool, restart);
        QFETCH(bool, kept);
        usePrinter();
        server_->on("POST", storeDayClosesPath, Reply::closeWithoutAnswer());
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        pressSaveAndAnswer();
        QCOMPARE(alerts().last().message, unknownText);
        navigation_->popViewController(false);
        settle();
        QCOMPARE(printer_->zReportCount, 0);
        QVERIFY(dayclosewrites::isPending(dayclosewrites::key()));
        if (restart)
            WriteRoad::shared().forget(dayclosewrites::key());
        if (!kept) {
            acceptSaves(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
            openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
            settle();
            QVERIFY(!screen_->fiscalDayCloseId);
            pressSaveAndAnswer();
            QCOMPARE(savedBodies().size(), 2);
            QCOMPARE(screen_->fiscalDayCloseId, QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7")));
            QCOMPARE(printer_->zReportCount, 1);
            QVERIFY(!dayclosewrites::isPending(dayclosewrites::key()));
            return;
        }

        server_->on("GET", dayClosesListPath, Reply::json(200, dayClosesList({savedCloseGuid})));
        keepTheSavedClose();
        acceptSaves(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
        screen_ = showDayClose();
        QVERIFY(screen_);
        settle();
        QCOMPARE(screen_->fiscalDayCloseId, QUuid::fromString(savedCloseGuid));
        QCOMPARE(printer_->zReportCount, 1);
        QVERIFY(!screen_->navigationItem()->rightBarButtonItem());
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("20.00 €"));
        QCOMPARE(savedBodies().size(), 1);
    }

    // The close sent before a restart is looked up after the next login, with no close screen
    // opened: one the back office kept has its Z report printed; one it did not keep stays for
    // the next close screen, and nothing is sent again.
    void theLoginFindsTheKeptCloseAndPrintsItsZReport_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept by the back office") << true;
        QTest::newRow("not kept") << false;
    }
    void theLoginFindsTheKeptCloseAndPrintsItsZReport()
    {
        QFETCH(bool, kept);
        installReportServices();
        usePrinter();
        server_->on("POST", storeDayClosesPath, Reply::closeWithoutAnswer());
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        pressSaveAndAnswer();
        QCOMPARE(alerts().last().message, unknownText);
        navigation_->popViewController(false);
        settle();
        // The restart: the road's memory gone, the profile kept.
        WriteRoad::shared().forget(dayclosewrites::key());
        zreport::resetForTesting(true);
        server_->on("GET", dayClosesListPath, Reply::json(200, dayClosesList(kept ? QStringList{savedCloseGuid} : QStringList{})));

        AfterLogin::run(navigation_->topViewController());
        settle();
        QCOMPARE(printer_->zReportCount, kept ? 1 : 0);
        QCOMPARE(dayclosewrites::isPending(dayclosewrites::key()), !kept);
        QCOMPARE(savedBodies().size(), 1);
        // The next login finds nothing more to do.
        zreport::resetForTesting(true);
        AfterLogin::run(navigation_->topViewController());
        settle();
        QCOMPARE(printer_->zReportCount, kept ? 1 : 0);
        QCOMPARE(savedBodies().size(), 1);
    }

    // A refusal that comes after the screen went is told by a notice.
    void aSaveRefusedAfterTheScreenWentIsToldByANotice()
    {
        server_->on("POST", storeDayClosesPath, Reply::json(400, R"({"Message":"Day already closed"})").hold());
        openNewClose({}, {});
        screen_->save->trigger();
        QVERIFY(alerts().tap("Yes"));
        QTRY_COMPARE(server_->heldCount(), 1);
        navigation_->popViewController(false);
        flushEvents();
        QVERIFY(server_->releaseHeld());
        settle();
        const auto notice = alerts().last();
        QVERIFY(notice.isNotice());
        QCOMPARE(notice.title, QStringLiteral("The day close was not saved."));
        QCOMPARE(notice.message, QStringLiteral("Day already closed"));
    }

    // ---- The Z report --------------------------------------------------------------------------

    void theZReportIsRetriedUntilPrinted()
    {
        usePrinter();
        acceptSaves();
        openNewClose({}, {});
        pressSaveAndAnswer();
        const int before = alerts().count();
        // Refused: Retry. Unanswered: it may have come out, so the user says; "No" prints again.
        QVERIFY(printer_->answerZReport(PrintResult::NotPrinted));
        QCOMPARE(alerts().last().title, QStringLiteral("Brevan"));
        QCOMPARE(alerts().last().message, QStringLiteral("Error printing Z Report"));
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Retry", "Cancel"}));
        QVERIFY(alerts().tap("Retry"));
        QVERIFY(printer_->answerZReport(PrintResult::NoReply));
        QCOMPARE(alerts().last().message, localized(QStringLiteral("ZReportCameOutQuestion")));
        QCOMPARE(alerts().last().actionTitles, (QStringList{"Yes", "No"}));
        QVERIFY(alerts().tap("No"));
        QVERIFY(printer_->answerZReport(PrintResult::Printed));
        QCOMPARE(alerts().count(), before + 2);
        QCOMPARE(printer_->zReportCount, 3);
        // Retries print; they never save again. Printed, nothing is owed any more.
        QCOMPARE(savedBodies().size(), 1);
        QVERIFY(zreport::owed().isEmpty());
    }

    // A Z report owed outlives the app: noted before it goes out, it is settled after the next
    // login. One never sent (refused, left with Cancel) prints; one sent whose answer never came
    // is printed again only once the user says it did not come out.
    void aZReportOwedIsSettledAfterTheNextLogin_data()
    {
        QTest::addColumn<int>("failure"); // how the Z report before the restart ended
        QTest::addColumn<QString>("answer"); // the user's answer after the login; none: not asked
        QTest::addColumn<int>("printsAfter");
        QTest::newRow("refused, never sent again: printed") << int(PrintResult::NotPrinted) << QString() << 1;
        QTest::newRow("unanswered, it came out: not printed again") << int(PrintResult::NoReply) << "Yes" << 0;
        QTest::newRow("unanswered, it did not: printed") << int(PrintResult::NoReply) << "No" << 1;
    }
    void aZReportOwedIsSettledAfterTheNextLogin()
    {
        QFETCH(int, failure);
        QFETCH(QString, answer);
        QFETCH(int, printsAfter);
        usePrinter();
        acceptSaves();
        openNewClose({}, {});
        pressSaveAndAnswer();
        QCOMPARE(zreport::owed().size(), 1);
        QVERIFY(zreport::owed().first().sent);
        QVERIFY(printer_->answerZReport(PrintResult(failure)));
        // The app goes down with the alert open.
        QVERIFY(alerts().openAlert());
        if (failure == int(PrintResult::NotPrinted))
            QVERIFY(alerts().tap("Cancel"));
        QCOMPARE(zreport::owed().size(), 1);
        QCOMPARE(zreport::owed().first().sent, failure == int(PrintResult::NoReply));
        zreport::resetForTesting(true);
        alerts().clear();
        const int printsBefore = printer_->zReportCount;

        zreport::settleOwed(screen_);
        if (!answer.isEmpty()) {
            QCOMPARE(printer_->zReportCount, printsBefore);
            QCOMPARE(alerts().last().message, localized(QStringLiteral("ZReportCameOutQuestion")));
            QVERIFY(alerts().tap(answer));
        }
        QCOMPARE(printer_->zReportCount, printsBefore + printsAfter);
        if (printsAfter)
            QVERIFY(printer_->answerZReport(PrintResult::Printed));
        QVERIFY(zreport::owed().isEmpty());
        // Settled: the next login finds nothing.
        zreport::resetForTesting(true);
        zreport::settleOwed(screen_);
        QCOMPARE(printer_->zReportCount, printsBefore + printsAfter);
    }

    void aFailedZReportIsShownAfterTheScreenWent()
    {
        usePrinter();
        acceptSaves();
        openNewClose({}, {});
        pressSaveAndAnswer();
        navigation_->popViewController(false);
        settle();
        QVERIFY(!screen_ || !screen_->isVisible());
        QVERIFY(printer_->answerZReport(PrintResult::NotPrinted));
        QCOMPARE(alerts().last().message, QStringLiteral("Error printing Z Report"));
        QVERIFY(alerts().tap("Retry"));
        QCOMPARE(printer_->zReportCount, 2);
    }

    void printingWithoutADriver_data()
    {
        QTest::addColumn<bool>("printingOn");
        QTest::newRow("printing on without a driver fails the Z report") << true;
        QTest::newRow("printing off prints nothing and says nothing") << false;
    }
    void printingWithoutADriver()
    {
        QFETCH(bool, printingOn);
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, printingOn);
        UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 7);
        SettingsController::shared().setupPrinter();
        QVERIFY(!SettingsController::shared().printer());
        acceptSaves();
        openNewClose({}, {vatJson("V0", "Goods", 10, 10)});
        QCOMPARE(textOf(screen_, "lfV0_2"), QStringLiteral("-"));
        pressSaveAndAnswer();
        QVERIFY(screen_->fiscalDayCloseId);
        QCOMPARE(alerts().last().message == QLatin1String("Error printing Z Report"), printingOn);
        if (printingOn) {
            QVERIFY(alerts().tap("Retry"));
            QCOMPARE(alerts().last().message, QStringLiteral("Error printing Z Report"));
        }
    }

    // ---- What cannot be kept on the device -----------------------------------------------------

    // A close, and a Z report owed, are kept on the device before they go out, so that a crash
    // after leaves them in sight. One that cannot be kept there (a full disk, a read-only folder)
    // is not sent, and the staff are told; once the folder takes it again, it goes, once.
    void whatCannotBeKeptIsNotSentAndIsTold_data()
    {
        QTest::addColumn<QString>("unkept");
        QTest::addColumn<QString>("told");
        QTest::newRow("the day close") << "close" << localized(QStringLiteral("DayCloseNotKept"));
        QTest::newRow("the Z report") << "z" << localized(QStringLiteral("ZReportNotNoted"));
    }
    void whatCannotBeKeptIsNotSentAndIsTold()
    {
        QFETCH(QString, unkept);
        QFETCH(QString, told);
        // A folder that cannot be made, whoever runs the test: its parent is a file.
        QTemporaryDir scratch;
        QFile blocker(scratch.filePath(QStringLiteral("full")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unusable = scratch.filePath(QStringLiteral("full/profile"));
        const QString usable = scratch.filePath(QStringLiteral("profile"));
        const bool close = unkept == QLatin1String("close");
        if (close)
            PendingSalesJournal::setDirectory(unusable);
        else
            zreport::setDirectory(unusable);
        usePrinter();
        acceptSaves();
        openNewClose({movementJson("CC_APERTURAFONDOCASSA", 100)}, {});
        pressSaveAndAnswer();
        QCOMPARE(alerts().last().message, told);
        QCOMPARE(printer_->zReportCount, 0);
        if (close) {
            QCOMPARE(savedBodies().size(), 0);
            QVERIFY(!screen_->fiscalDayCloseId);
            QVERIFY(screen_->save->isEnabled());
            PendingSalesJournal::setDirectory(usable);
            pressSaveAndAnswer();
        } else {
            // The close is saved; its Z report is owed and said not to be printed.
            QCOMPARE(savedBodies().size(), 1);
            QVERIFY(screen_->fiscalDayCloseId);
            QCOMPARE(alerts().last().actionTitles, (QStringList{"Retry", "Cancel"}));
            zreport::setDirectory(usable);
            QVERIFY(alerts().tap("Retry"));
            QCOMPARE(zreport::owed().size(), 1);
            QVERIFY(zreport::owed().first().sent);
        }
        QCOMPARE(savedBodies().size(), 1);
        QCOMPARE(printer_->zReportCount, 1);
        QVERIFY(printer_->answerZReport(PrintResult::Printed));
        QVERIFY(zreport::owed().isEmpty());
    }
};

BREVAN_TEST(DayCloseTests)

#include "DayCloseTests.moc"
