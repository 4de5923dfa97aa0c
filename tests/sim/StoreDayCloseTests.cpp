// The simulated store's day closes and reports: requests read as strictly as the back office
// reads them, a saved close kept with the day's movements and the printer's counters and
// starting the register's next day, and the sales, family and commission figures.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;

namespace {

// Requests are built as bytes on these two bases: the viewers and reports hang on the OData one,
// the day closes, carts, work orders and vouchers on the engine one.
const QByteArray closeOdata = sim::BackOffice::odataBase.toUtf8();
const QByteArray closeEngine = sim::BackOffice::engineBase.toUtf8();
// Has to be the id of a user the simulated store has: a close under a well-formed but unknown id
// is refused. The store lists closes made with it under the name "demo".
const QString demoUserId = QStringLiteral("3F1B6C2E-7A41-4D0E-9C55-1A2B3C4D5E01");

// A close as the app's request record writes it.
QJsonObject appClose()
{
    // The counters and the difference are JSON numbers, since the same figures as text are
    // refused. vat1Value equals the total of cardAndCashSale, so the counter agrees with the sale
    // when both are posted. The difference is negative to bring out the cause for a shortage.
    return QJsonObject{{"UserId", demoUserId}, {"StoreId", 1},         {"CashRegister", 1},   {"CashDifference", -2.5},
                       {"Notes", "Float short"}, {"vat0Value", 0.0},  {"vat1Value", 96.0},   {"vat2Value", 0.0},
                       {"vat3Value", 0.0},       {"vat4Value", 0.0}};
}

// A sale of one row in VAT group 1 (22 %), half in cash and half by card.
QJsonObject cardAndCashSale()
{
    // The payments, 40.00 of type 1 and 56.00 of type 2, add up to the row's 96.00. They differ so
    // that the movements made from them can be told apart by amount. Tests that file more on this
    // register go on from transaction number 2.
    return QJsonObject{
        {"StoreId", 1},
        {"CashRegister", 1},
        {"TransactionNumber", 1},
        {"TransactionSign", 1},
        {"Items", QJsonArray{QJsonObject{{"RowNumber", 1}, {"ProductCode", "MON0003"}, {"VatId", 1}, {"Quantity", "1"},
                                         {"ProductFamilyCode", "MNT"}, {"NetRowValueVatIncluded", 96.0},
                                         {"GrossUnitValueVatIncluded", 96.0}, {"OriginalUnitValueVatIncluded", 96.0}}}},
        {"Payments", QJsonArray{QJsonObject{{"PaymentTypeId", 1}, {"Amount", 40.0}},
                                QJsonObject{{"PaymentTypeId", 2}, {"Amount", 56.0}}}},
    };
}

// Asks for one day by giving it as both start and end, which works because the range includes its
// ends. The user name goes in as it is, without percent-encoding, so it suits plain names such as
// "demo".
QByteArray closesOfToday(const sim::StoreData& data, const QString& user)
{
    // The day comes from the store's data and not from the system clock, so the request follows
    // the date the store itself works by.
    const QByteArray day = data.today().toString(Qt::ISODate).toUtf8();
    return closeOdata + "FiscalDayClosesViewer?StoreId=1&CashRegister=1&StartDate=datetime'" + day
        + "'&EndDate=datetime'" + day + "'&UserName='" + user.toUtf8() + "'";
}

}

// Each test makes its own SimulatedStore and talks to it through askOffice, so the transaction
// numbers can start at 1 and no sale or close is left from another test. Within a test the order
// of requests matters: a sale belongs to the day that is open when it is posted.
class StoreDayCloseTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Most refused rows differ in one point from a request that is accepted, so the status can be
    // laid to that point.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        // The end reads "2026-12-13 15:45:00 +0000" once decoded. Its plus sign is sent as %2B
        // because a bare plus in a query may be read as a space. Store and register are left off
        // so that the rows can add them, leave one out or spoil one.
        const QByteArray open = closeEngine + "StoreDayCloses?&EndDate=2026-12-13%2015:45:00%20%2B0000&UserId=" + demoUserId.toUtf8();
        QTest::newRow("the open day as the app asks") << open + "&StoreId=1&CashRegister=1" << 200;
        QTest::newRow("no register") << open + "&StoreId=1" << 400;
        QTest::newRow("a store that is a text") << open + "&StoreId=one&CashRegister=1" << 400;
        // "demo" is good as the UserName of the list of closes, but UserId takes an identifier.
        QTest::newRow("a user that is no identifier")
            << closeEngine + "StoreDayCloses?UserId=demo&StoreId=1&CashRegister=1" << 400;
        // The T between day and time and the missing offset set this end apart from the accepted
        // one. The user is left out without harm: the open day is also read without one further
        // down.
        QTest::newRow("an end in another form")
            << closeEngine + "StoreDayCloses?EndDate=2026-12-13T15:45:00&StoreId=1&CashRegister=1" << 400;
        // The id is well formed, so the request passes as a request and fails on the lookup: 404,
        // where a malformed one gets 400.
        QTest::newRow("a close that was never made")
            << closeEngine + "StoreDayCloses?StoreDayCloseId=0F8FAD5B-D9CB-469F-A165-70867728950E&StoreId=1&CashRegister=1"
            << 404;
        QTest::newRow("the list as the app asks")
            << closeOdata + "FiscalDayClosesViewer?StoreId=1&CashRegister=1&StartDate=datetime'2026-12-06'"
                            "&EndDate=datetime'2026-12-13'&UserName='demo'"
            << 200;
        QTest::newRow("the list without its user")
            << closeOdata + "FiscalDayClosesViewer?StoreId=1&CashRegister=1&StartDate=datetime'2026-12-06'"
                            "&EndDate=datetime'2026-12-13'"
            << 400;
        // In OData a bare quoted value is a string; the datetime prefix is what makes it a date,
        // even though the characters inside are the same.
        QTest::newRow("the list with days as texts")
            << closeOdata + "FiscalDayClosesViewer?StoreId=1&CashRegister=1&StartDate='2026-12-06'"
                            "&EndDate='2026-12-13'&UserName='demo'"
            << 400;
        // The filter's value is encoded apart from the rest, so its spaces and quotes travel
        // safely while the ampersand before $orderby still separates two parameters.
        QTest::newRow("commissions between two days")
            << closeOdata + "WSCommissionsView?$filter="
                   + QUrl::toPercentEncoding("Day ge datetime'2026-12-06' and Day le datetime'2026-12-13' and StoreId eq 1")
                   + "&$orderby=Day%20desc"
            << 200;
        QTest::newRow("commissions from a day that is a text")
            << closeOdata + "WSCommissionsView?$filter=" + QUrl::toPercentEncoding("Day ge '2026-12-06'") << 400;
    }
    void requests()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        SimulatedStore store;
        // The store is new and has no saved close, which is what the 404 row relies on.
        QCOMPARE(askOffice(*store.office, "GET", target).status, status);
    }

    // A row changes at most one field of appClose: an empty key changes nothing, an undefined
    // value takes the field out, and another value replaces it.
    void savedCloseBodies_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the field left out
        QTest::addColumn<bool>("kept");
        // A default QJsonValue is null, not undefined, so this row does not reach the removal; its
        // empty key then leaves the body whole.
        QTest::newRow("as the app writes it") << QString() << QJsonValue() << true;
        QTest::newRow("the user not an identifier") << "UserId" << QJsonValue("demo") << false;
        // An unknown user inside a body is a bad request, 400, unlike the unknown close id in a
        // query, which gets 404.
        QTest::newRow("a user the store does not have")
            << "UserId" << QJsonValue("0F8FAD5B-D9CB-469F-A165-70867728950E") << false;
        QTest::newRow("the store left out") << "StoreId" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("a counter as a text") << "vat1Value" << QJsonValue("96.00") << false;
        // The counter left out is one that stands at zero in appClose: a zero has to be sent, it
        // is not assumed.
        QTest::newRow("a counter left out") << "vat4Value" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("the difference as a text") << "CashDifference" << QJsonValue("-2.5") << false;
    }
    void savedCloseBodies()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, kept);
        QJsonObject close = appClose();
        // Undefined is tested first because it means removal here. The null of the unchanged row
        // falls through to the second test and is stopped there by its empty key.
        if (value.isUndefined())
            close.remove(key);
        else if (!key.isEmpty())
            close.insert(key, value);
        SimulatedStore store;
        const auto reply = askOffice(*store.office, "POST", closeEngine + "StoreDayCloses", QJsonDocument(close).toJson());
        QCOMPARE(reply.status, kept ? 200 : 400);
        // The status alone would not show that a refused close left nothing behind, so the saved
        // closes are counted too.
        QCOMPARE(store.office->savedDayCloses().size(), kept ? 1 : 0);
        QCOMPARE(replyObject(reply).contains("storeDayCloseId"), kept);
    }

    // The open day holds the sales since the register's last close; a close keeps them with
    // the printer's counters and the difference, and the next day starts empty.
    void aCloseKeepsTheDayAndStartsTheNext()
    {
        SimulatedStore store;
        const auto sale = askOffice(*store.office, "POST", closeEngine + "Transaction/SaveShoppingCart",
                                    QJsonDocument(cardAndCashSale()).toJson());
        QCOMPARE(sale.status, 200);
        // Without a StoreDayCloseId the request reads the day still open. The same target is used
        // again after the close, when it has to show the next day.
        const QByteArray openDay = closeEngine + "StoreDayCloses?StoreId=1&CashRegister=1";
        const QJsonObject open = replyObject(askOffice(*store.office, "GET", openDay));
        const QJsonArray movements = open.value("moneyMovements").toArray();
        // The cash fund of 150.00 the day opens with, then one movement for each of the sale's two
        // payments.
        QCOMPARE(movements.size(), 3);
        QCOMPARE(movements.at(0).toObject().value("CauseCode").toString(), QStringLiteral("CC_APERTURAFONDOCASSA"));
        QCOMPARE(movements.at(0).toObject().value("Amount").toDouble(), 150.0);
        QCOMPARE(movements.at(1).toObject().value("PosPaymentTypeCode").toString(), QStringLiteral("CASH"));
        QCOMPARE(movements.at(2).toObject().value("PosPaymentTypeCode").toString(), QStringLiteral("CC01"));
        QCOMPARE(movements.at(2).toObject().value("Amount").toDouble(), 56.0);
        const QJsonArray vats = open.value("vats").toArray();
        // Groups without sales are not listed, so the one row in group 1 gives one entry.
        QCOMPARE(vats.size(), 1);
        QCOMPARE(vats.at(0).toObject().value("Code").toString(), QStringLiteral("V1"));
        // No counter has been sent yet, so this figure comes from the sale; the printer's stands
        // in FPValueVatIncluded once the close is saved.
        QCOMPARE(vats.at(0).toObject().value("PCValueVatIncluded").toDouble(), 96.0);

        const auto saved = askOffice(*store.office, "POST", closeEngine + "StoreDayCloses", QJsonDocument(appClose()).toJson());
        const QJsonObject close = replyObject(saved);
        const QString id = close.value("storeDayCloseId").toString();
        // fromString gives a null identifier for text that is not a UUID, so this tests the form
        // of the id as well as its presence.
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(close.value("notes").toString(), QStringLiteral("Float short"));
        // The difference comes after the day's other movements. Its sign moves into the cause:
        // -2.5 in the request becomes the cause for negative differences with an amount of 2.5.
        const QJsonObject difference = close.value("moneyMovements").toArray().last().toObject();
        QCOMPARE(difference.value("CauseCode").toString(), QStringLiteral("CC_DIFFERENZENEGATIVE"));
        QCOMPARE(difference.value("Amount").toDouble(), 2.5);
        QCOMPARE(close.value("vats").toArray().at(0).toObject().value("FPValueVatIncluded").toDouble(), 96.0);

        // Read back by its id, and listed among the user's closes of today.
        const QJsonObject again = replyObject(askOffice(*store.office, "GET", closeEngine + "StoreDayCloses?StoreDayCloseId="
                                                                                + id.toUtf8() + "&StoreId=1&CashRegister=1"));
        // The whole object is compared, so the close read by its id must match the reply to the
        // save in every field, movements and counters included.
        QCOMPARE(again, close);
        const QJsonArray listed = replyObject(askOffice(*store.office, "GET", closesOfToday(store.office->data(), "demo")))
                                      .value("value").toArray();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).toObject().value("FiscalDayCloseId").toString(), id);
        QCOMPARE(listed.at(0).toObject().value("User").toString(), QStringLiteral("demo"));
        // The same day and register under another user's name give nothing, which shows that the
        // list is filtered by user.
        QCOMPARE(replyObject(askOffice(*store.office, "GET", closesOfToday(store.office->data(), "commessa")))
                     .value("value").toArray().size(),
                 0);
        // The next day has only its cash fund.
        const QJsonObject next = replyObject(askOffice(*store.office, "GET", openDay));
        // The sale went with the closed day, so neither its payments nor its VAT group may show up
        // again.
        QCOMPARE(next.value("moneyMovements").toArray().size(), 1);
        QCOMPARE(next.value("vats").toArray().size(), 0);
    }

    // A gift card sold and an order's advance are no sales of goods: each is filed at its
    // amount, a financial receipt among the day's, and counted as the day's gift-card sales
    // and advances received, in no VAT group; their payments count as any sale's.
    void giftCardsAndAdvancesAreFiledAtTheirAmounts()
    {
        SimulatedStore store;
        // Returns just the reply's object, so callers judge the outcome by ResultCode or by the
        // value they need.
        const auto post = [&store](const QByteArray& path, const QJsonObject& body) {
            return replyObject(askOffice(*store.office, "POST", closeEngine + path, QJsonDocument(body).toJson()));
        };
        // The default of -1 keeps a reply without a ResultCode from passing as 0, which is success
        // here.
        QCOMPARE(post("Transaction/SaveShoppingCart", cardAndCashSale()).value("ResultCode").toInt(-1), 0);
        // The card has to be created first, because the cart that sells it names it by the code
        // returned here. Both requests carry the amount 50, yet the day must count it once.
        const QString card = post("Vouchers/CreateVoucher", {{"VoucherGeneratorCode", "REGALO"}, {"Amount", 50}, {"StoreId", 1},
                                                             {"CashRegister", 1}, {"TransactionNumber", 2}})
                                 .value("VoucherInfo").toObject().value("VoucherCode").toString();
        QVERIFY(!card.isEmpty());
        // No goods rows: the 50.00 stands in the voucher entry, as text, and in the card payment,
        // as a number.
        const QJsonObject giftCard{{"StoreId", 1}, {"CashRegister", 1}, {"TransactionNumber", 2}, {"TransactionSign", 1},
                                   {"ReceiptType", "F"}, {"Items", QJsonArray{}},
                                   {"CartVouchers", QJsonArray{QJsonObject{{"VoucherCode", card}, {"VoucherAction", "N"}, {"Amount", "50.00"}}}},
                                   {"Payments", QJsonArray{QJsonObject{{"PaymentTypeId", 2}, {"Amount", 50.0}}}}};
        QCOMPARE(post("Transaction/SaveShoppingCart", giftCard).value("ResultCode").toInt(-1), 0);
        QString orderId;
        for (const QJsonValue& order : store.office->data().workOrders()) {
            // The test for an empty orderId keeps the first order in this state; later ones are
            // passed over.
            if (order.toObject().value("SaleState").toInteger() == 2 && orderId.isEmpty())
                orderId = order.toObject().value("OrderId").toString();
        }
        // The customer hands over 120.00 in cash for an advance of 100 on an order of 400 and gets
        // 20 back. The three amounts differ so that the figure the store files can be recognised.
        const QJsonObject advance{{"OrderId", orderId},
                                  {"OrderSale", QJsonObject{{"Payments", QJsonArray{QJsonObject{{"PaymentTypeId", 1}, {"Amount", 120.0}}}},
                                                            {"StoreId", 1}, {"CashRegister", 1}, {"TransactionNumber", 3},
                                                            {"TransactionSign", 1}, {"ActionType", "RA1"}, {"TotalAmount", "400"},
                                                            {"VoucherValue", "100"}, {"RestValue", "20"}}}};
        QCOMPARE(post("Transaction/SaveWorkOrder", advance).value("ResultCode").toInt(-1), 0);

        // The day's receipts, as the receipts report reads them: type and total.
        const QByteArray today = store.office->data().today().toString(Qt::ISODate).toUtf8();
        QStringList receipts;
        for (const QJsonValue& value : replyObject(askOffice(*store.office, "GET", closeOdata + "Receipts?$filter=Day%20eq%20datetime'"
                                                                                    + today + "'&$orderby=CreateTime"))
                                           .value("value").toArray()) {
            const QJsonObject receipt = value.toObject();
            // Going through a variant gives the total as text whether the JSON holds a number or a
            // string; a whole number prints without decimals, as in "1 E 96".
            receipts << QStringLiteral("%1 %2 %3").arg(receipt.value("ReceiptNumber").toInt())
                            .arg(receipt.value("ReceiptType").toString(), receipt.value("TotalAmount").toVariant().toString());
        }
        // The advance is filed at 100, neither the 120 handed over nor the 400 of the whole order.
        QCOMPARE(receipts, (QStringList{"1 E 96", "2 F 50", "3 F 100"}));

        // The open day: the gift card and the advance under their own causes, every payment as
        // a product-sale movement (the card ones under the card code; the cash one less the
        // 20.00 given back as change), the goods in group 1.
        const QJsonObject open = replyObject(askOffice(*store.office, "GET", closeEngine + "StoreDayCloses?StoreId=1&CashRegister=1"));
        QStringList movements;
        for (const QJsonValue& value : open.value("moneyMovements").toArray()) {
            const QJsonObject movement = value.toObject();
            // A movement without a payment code leaves two spaces in a row, which the expected
            // texts below repeat.
            movements << QStringLiteral("%1 %2 %3").arg(movement.value("CauseCode").toString(),
                                                         movement.value("PosPaymentTypeCode").toString(),
                                                         QString::number(movement.value("Amount").toDouble(), 'f', 2));
        }
        // The product-sale movements come to 40 + 56 + 50 + 100 = 246, which is the goods at 96,
        // the gift card at 50 and the advance at 100. The causes of the last two are extra entries
        // beside their payments.
        QCOMPARE(movements, (QStringList{"CC_APERTURAFONDOCASSA  150.00", "CC_VENDITAPRODOTTI CASH 40.00",
                                         "CC_VENDITAPRODOTTI CC01 56.00", "CC_VENDITAGIFTCARD  50.00",
                                         "CC_VENDITAPRODOTTI CC01 50.00", "CC_VENDITACAPARRA  100.00",
                                         "CC_VENDITAPRODOTTI CASH 100.00"}));
        const QJsonArray vats = open.value("vats").toArray();
        QCOMPARE(vats.size(), 1);
        QCOMPARE(vats.at(0).toObject().value("Code").toString(), QStringLiteral("V1"));
        // Still the 96.00 of the goods: had the gift card or the advance been put in a group, this
        // or the number of groups would have grown.
        QCOMPARE(vats.at(0).toObject().value("ValueVatIncluded").toDouble(), 96.0);
    }

    void reportFigures()
    {
        SimulatedStore store;
        const sim::StoreData& data = store.office->data();
        // Posted before the reports are read, so that today and the current month hold a known
        // 96.00.
        askOffice(*store.office, "POST", closeEngine + "Transaction/SaveShoppingCart", QJsonDocument(cardAndCashSale()).toJson());
        const QJsonArray months = replyObject(askOffice(*store.office, "GET", closeOdata + "WSSalesView?$filter=StoreId%20eq%201"
                                                                                       "&$orderby=Year,Month"))
                                      .value("value").toArray();
        // Last year's twelve months, then this year's up to the current one, in order.
        QCOMPARE(months.size(), 12 + data.today().month());
        QCOMPARE(months.first().toObject().value("Year").toInt(), data.today().year() - 1);
        QCOMPARE(months.last().toObject().value("Month").toInt(), data.today().month());
        // Totals come as text and are turned into numbers for comparing. The month may hold seeded
        // sales as well, hence at least 96 and not exactly.
        QVERIFY(months.last().toObject().value("Total").toString().toDouble() >= 96.0);
        // A store's year: every month before this one whole, near the others, the month the
        // past weeks' receipts begin in too; this one so far at their pace per open day.
        const auto openDays = [](QDate from, QDate to) { // from included, to not
            // Sundays count as closed. With the end left out, a month runs from its first day to
            // the first of the next: Monday 14 to Monday 21 December 2026 gives 6.
            int days = 0;
            for (QDate day = from; day < to; day = day.addDays(1))
                days += day.dayOfWeek() == Qt::Sunday ? 0 : 1;
            return days;
        };
        QList<double> perOpenDay;
        // Stops before the last entry, the current month, which is not complete and is judged
        // separately below. Dividing by open days keeps longer months from looking better than
        // short ones.
        for (qsizetype i = 0; i + 1 < months.size(); ++i) {
            const QJsonObject month = months.at(i).toObject();
            const QDate first(month.value("Year").toInt(), month.value("Month").toInt(), 1);
            perOpenDay << month.value("Total").toString().toDouble() / openDays(first, first.addMonths(1));
        }
        double level = 0;
        for (double day : std::as_const(perOpenDay))
            level += day / double(perOpenDay.size());
        // With a mean of 1000 a day, each full month must lie between 600 and 1400.
        for (qsizetype i = 0; i < perOpenDay.size(); ++i)
            QVERIFY2(perOpenDay.at(i) > 0.6 * level && perOpenDay.at(i) < 1.4 * level,
                     qPrintable(QStringLiteral("month %1: %2 a day against %3").arg(i + 1).arg(perOpenDay.at(i)).arg(level)));
        const QDate thisMonth(data.today().year(), data.today().month(), 1);
        // Today is not among the elapsed days, so the sale posted by this test is taken off the
        // total before dividing. On 14 December 2026 that leaves 13 days less two Sundays, 11.
        // With fewer than 6 the check is skipped, as a few days say little about the pace, and the
        // bounds are wider than for full months.
        if (const int elapsed = openDays(thisMonth, data.today()); elapsed >= 6) {
            const double soFar = (months.last().toObject().value("Total").toString().toDouble() - 96.0) / elapsed;
            QVERIFY2(soFar > 0.4 * level && soFar < 2.0 * level, qPrintable(QStringLiteral("%1 a day against %2").arg(soFar).arg(level)));
        }
        const QJsonArray families = replyObject(askOffice(*store.office, "GET", closeOdata + "WSFamilySalesView?$filter="
                                                                                          "StoreId%20eq%201"))
                                        .value("value").toArray();
        QVERIFY(families.size() >= 12);
        // Compares neighbours, which is enough to prove the order of the whole list: CreateTime
        // rising and, where it is equal, net sales falling. The sales are compared as numbers
        // because as text "9.00" would come after "10.00".
        for (qsizetype i = 1; i < families.size(); ++i) {
            const QJsonObject a = families.at(i - 1).toObject();
            const QJsonObject b = families.at(i).toObject();
            QVERIFY(a.value("CreateTime").toInt() < b.value("CreateTime").toInt()
                    || (a.value("CreateTime") == b.value("CreateTime")
                        && a.value("SalesNetValue").toString().toDouble() >= b.value("SalesNetValue").toString().toDouble()));
        }
        // Both ends of the range are days of it; today's sale is there.
        const QByteArray from = data.today().addDays(-2).toString(Qt::ISODate).toUtf8();
        const QByteArray to = data.today().toString(Qt::ISODate).toUtf8();
        // The filter is joined first and then encoded in one piece. It asks for no order, so the
        // check on the first row also shows that the newest day comes first by default.
        const QJsonArray days = replyObject(askOffice(*store.office, "GET",
                                                      closeOdata + "WSCommissionsView?$filter="
                                                          + QUrl::toPercentEncoding("Day ge datetime'" + from
                                                                                    + "' and Day le datetime'" + to
                                                                                    + "' and StoreId eq 1")))
                                    .value("value").toArray();
        QVERIFY(!days.isEmpty());
        QCOMPARE(days.first().toObject().value("Day").toString().left(10), QString::fromUtf8(to));
        // An exact figure: today's amount is the test's own sale and nothing else.
        QCOMPARE(days.first().toObject().value("SalesAmount").toString(), QStringLiteral("96.00"));
        // ISO dates sort as text in the order of time, so the first ten characters, the day
        // without its time, can be compared directly.
        for (const QJsonValue& day : days)
            QVERIFY(day.toObject().value("Day").toString().left(10) >= QString::fromUtf8(from));
    }
};

BREVAN_TEST(StoreDayCloseTests)

#include "StoreDayCloseTests.moc"
