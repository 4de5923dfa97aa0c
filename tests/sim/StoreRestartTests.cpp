// The simulated store as a store across a restart: started again on its data folder in the
// middle of a day (as staff start it again after a crash), it answers every read as it did
// before and goes on from every number it handed out; what a kill can leave in the folder is
// read as the store meant it, and an older store's folder is read too.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace sim_testing;

namespace {

const QByteArray restartOdata = BackOffice::odataBase.toUtf8();
const QByteArray restartEngine = BackOffice::engineBase.toUtf8();
const QByteArray restartTerminal = BackOffice::terminalBase.toUtf8();
const QString restartUserId = QStringLiteral("3F1B6C2E-7A41-4D0E-9C55-1A2B3C4D5E01");
const QString restartNewCustomerId = QStringLiteral("7D4C2B1A-0F9E-4D8C-B7A6-5E4D3C2B1A09");

// One store started on `folder`, as brevan-store starts: the data folder read before any request.
struct RestartedStore
{
    FakeHttpServer server;
    BackOffice office{server, madeStoreData()};
    bool started = false;

    explicit RestartedStore(const QString& folder) { started = office.useDataFolder(folder); }

    QJsonObject get(const QByteArray& target) { return replyObject(askOffice(office, "GET", target)); }
    QJsonObject post(const QByteArray& target, const QJsonObject& body)
    {
        return replyObject(askOffice(office, "POST", target, QJsonDocument(body).toJson()));
    }
    qint64 nextNumber() { return get(restartOdata + "GetNextTransactionNumber?StoreId=1&CashRegister=1").value("value").toInteger(); }
    qint64 nextProgressive()
    {
        return get(restartOdata + "GetNextProgressiveAndIncrement?StoreId=1&TableName='WorkOrders'").value("ResultCode").toInteger();
    }
    QString charge(const QByteArray& amount)
    {
        return get(restartTerminal + "WSExchangeAmount?IpAddress='127.0.0.1'&Port=9100&TerminalId='T0001'&Amount=" + amount)
            .value("STAN")
            .toString();
    }
    QString newGiftCard(qint64 number)
    {
        return post(restartEngine + "Vouchers/CreateVoucher", {{"VoucherGeneratorCode", "REGALO"}, {"Amount", 50}, {"StoreId", 1},
                                                         {"CashRegister", 1}, {"TransactionNumber", number}})
            .value("VoucherInfo")
            .toObject()
            .value("VoucherCode")
            .toString();
    }
    int save(const QJsonObject& sale) { return post(restartEngine + "Transaction/SaveShoppingCart", sale).value("ResultCode").toInt(-1); }
};

QJsonObject restartSale(qint64 number, const QJsonArray& items, const QJsonArray& payments)
{
    return {{"StoreId", 1},  {"CashRegister", 1}, {"TransactionNumber", number},
            {"TransactionSign", 1}, {"Items", items}, {"Payments", payments}};
}

QJsonObject restartRow(const char* code, double net, double distributed = 0)
{
    return {{"RowNumber", 1}, {"ProductCode", code}, {"VatId", 1}, {"Quantity", "1"},
            {"OriginalUnitValueVatIncluded", net}, {"NetRowValueVatIncluded", net}, {"DistributedDiscount", distributed}};
}

QJsonObject restartPaid(qint64 type, double amount)
{
    return {{"PaymentTypeId", type}, {"Amount", amount}};
}

// The answer without what the store makes afresh for every answer (the open day's ids).
QJsonValue restartWithoutFreshIds(const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(restartWithoutFreshIds(item));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    object.remove(QStringLiteral("MoneyMovementId"));
    object.remove(QStringLiteral("StoreDayCloseVatId"));
    for (auto it = object.begin(); it != object.end(); ++it)
        *it = restartWithoutFreshIds(*it);
    return object;
}

// The ids the restartReads are about.
struct RestartIds
{
    QString giftCard;
    QString cardBarcode;
    QString changedCustomerId;
    QString orderId;
    QString closeId;
};

// Every read of what the store was told, by name.
QMap<QString, QJsonValue> restartReads(RestartedStore& store, const RestartIds& kept)
{
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    const auto voucher = [&store](const QString& code) {
        return store.post(restartEngine + "Vouchers/ValidateVoucher/1", {{"StoreId", 1}, {"CashRegister", 1}, {"VoucherCode", code}});
    };
    const QByteArray order = "guid'" + kept.orderId.toUtf8() + "'";
    return {
        {"the gift card sold", voucher(kept.giftCard)},
        {"the voucher redeemed", voucher(QStringLiteral("SCONTO10"))},
        {"the card's points", store.post(restartEngine + "Fidelity/GetCardInfo", {{"StoreId", 1}, {"CashRegister", 1}, {"Barcode", kept.cardBarcode}})},
        {"the customer added", store.get(restartOdata + "Contacts(guid'" + restartNewCustomerId.toUtf8() + "')")},
        {"the customer changed", store.get(restartOdata + "Contacts(guid'" + kept.changedCustomerId.toUtf8() + "')")},
        {"the order", store.get(restartOdata + "Orders?$filter=OrderId%20eq%20" + order)},
        {"its actions", store.get(restartOdata + "OrderActions?$filter=OrderId%20eq%20" + order)},
        {"the open day", restartWithoutFreshIds(store.get(restartEngine + "StoreDayCloses?StoreId=1&CashRegister=1"))},
        {"the day's closes", store.get(restartOdata + "FiscalDayClosesViewer?StoreId=1&CashRegister=1&StartDate=datetime'" + today
                                       + "'&EndDate=datetime'" + today + "'&UserName='demo'")},
        {"the close", store.get(restartEngine + "StoreDayCloses?StoreDayCloseId=" + kept.closeId.toUtf8() + "&StoreId=1&CashRegister=1")},
        {"the day's receipts", store.get(restartOdata + "Receipts?$expand=ReceiptPayments&$filter=Day%20eq%20datetime'" + today
                                         + "'%20and%20StoreId%20eq%201&$orderby=CreateTime")},
        {"Satispay's waiting payments", store.get(restartEngine + "Satispay/GetPendingPaymentsList")},
        {"the sales", store.office.savedSales()},
        {"the charges", store.office.terminalCharges()},
        {"Satispay's accepted payments", store.office.satispayAccepted()},
    };
}

// The restartReads that answer otherwise than before, by name.
QStringList restartDiffering(const QMap<QString, QJsonValue>& after, const QMap<QString, QJsonValue>& before)
{
    QStringList names;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.value(it.key()) != it.value())
            names << it.key();
    }
    return names;
}

QString restartFileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool restartWriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// What the store holds that each write of restartWrite changes, as text.
QString restartHeld(BackOffice& office)
{
    const sim::StoreData& data = office.data();
    return QStringLiteral("%1 sales, %2 charges, %3 Satispay waiting, %4 accepted, %5 closes, %6 vouchers, %7 customers")
        .arg(office.savedSales().size())
        .arg(office.terminalCharges().size())
        .arg(office.data().satispayPayments().size())
        .arg(office.satispayAccepted().size())
        .arg(office.savedDayCloses().size())
        .arg(data.vouchers().size())
        .arg(data.customers().size());
}

// One write of the kind named, as the till sends it: its HTTP status and what it answered (the
// number, STAN, code or id handed out).
std::pair<int, QString> restartWrite(RestartedStore& store, const QString& kind)
{
    const auto asked = [&store](const QByteArray& method, const QByteArray& target, const QJsonObject& body = {}) {
        return askOffice(store.office, method, target, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
    };
    FakeHttpServer::Reply reply;
    QString handedOut;
    if (kind == QLatin1String("sale")) {
        reply = asked("POST", restartEngine + "Transaction/SaveShoppingCart",
                      restartSale(7, {restartRow("LAC0001", 20.0)}, {restartPaid(1, 20)}));
        handedOut = QString::number(replyObject(reply).value("ResultCode").toInt(-1));
    } else if (kind == QLatin1String("number")) {
        reply = asked("GET", restartOdata + "GetNextTransactionNumber?StoreId=1&CashRegister=1");
        handedOut = QString::number(replyObject(reply).value("value").toInteger());
    } else if (kind == QLatin1String("gift card")) {
        reply = asked("POST", restartEngine + "Vouchers/CreateVoucher",
                      {{"VoucherGeneratorCode", "REGALO"}, {"Amount", 50}, {"StoreId", 1}, {"CashRegister", 1}, {"TransactionNumber", 7}});
        handedOut = replyObject(reply).value("VoucherInfo").toObject().value("VoucherCode").toString();
    } else if (kind == QLatin1String("customer")) {
        reply = asked("POST", restartOdata + "Contacts",
                      {{"ContactId", restartNewCustomerId}, {"CreateStoreId", 1}, {"FirstName", "Nora"}, {"LastName", "Galli"}});
        handedOut = replyObject(reply).value("ContactId").toString().toUpper();
    } else if (kind == QLatin1String("card charge")) {
        reply = asked("GET", restartTerminal + "WSExchangeAmount?IpAddress='127.0.0.1'&Port=9100&TerminalId='T0001'&Amount=12m");
        handedOut = replyObject(reply).value("STAN").toString();
    } else if (kind == QLatin1String("Satispay accept")) {
        // The customer added last, waiting at the register.
        const QString waiting = store.office.data().satispayPayments().last().toObject().value("Id").toString();
        reply = asked("PUT", restartEngine + "Satispay/AcceptPayment?id=" + waiting.toUtf8());
        handedOut = waiting;
    } else if (kind == QLatin1String("day close")) {
        reply = asked("POST", restartEngine + "StoreDayCloses",
                      {{"UserId", restartUserId}, {"StoreId", 1}, {"CashRegister", 1}, {"CashDifference", 0.0}, {"vat0Value", 0.0},
                       {"vat1Value", 0.0}, {"vat2Value", 0.0}, {"vat3Value", 0.0}, {"vat4Value", 0.0}});
        handedOut = replyObject(reply).value("storeDayCloseId").toString().isEmpty() ? QString() : QStringLiteral("closed");
    } else if (kind == QLatin1String("Satispay payment waiting")) {
        // Not a request: the control interface's customer who waits to pay.
        const QString id = store.office.addSatispayPayment(QStringLiteral("Irene Sormani"), 15.2);
        return {id.isEmpty() ? 500 : 200, id};
    }
    return {reply.status, handedOut};
}

// The journal's folder made unwritable as a full disk makes it (even for root): a file in its
// place; and put back.
bool restartFillDisk(const QString& folder)
{
    QDir dir(folder);
    return dir.rename(QStringLiteral("journal"), QStringLiteral("journal-away")) && restartWriteFile(dir.filePath("journal"), "full");
}

bool restartFreeDisk(const QString& folder)
{
    QDir dir(folder);
    return dir.remove(QStringLiteral("journal")) && dir.rename(QStringLiteral("journal-away"), QStringLiteral("journal"));
}

}

class StoreRestartTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Half a day told to the store, then the store started again on its folder: from the journal
    // of the changes, then from the one file they were folded into, with more changes after it.
    void aRestartInTheMiddleOfADayKeepsEverything()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        RestartIds kept;
        QMap<QString, QJsonValue> before;
        {
            RestartedStore store(folder.path());
            QVERIFY(store.started);
            const sim::StoreData& data = store.office.data();
            const QJsonObject holder = data.customers().at(4).toObject();
            kept.cardBarcode = holder.value("FidelityCards").toObject().value("CardBarcode").toString();
            const QJsonObject changed = data.customers().at(2).toObject();
            kept.changedCustomerId = changed.value("ContactId").toString();
            for (const QJsonValue& order : data.workOrders()) {
                if (order.toObject().value("SaleState").toInteger() == 1 && kept.orderId.isEmpty())
                    kept.orderId = order.toObject().value("OrderId").toString();
            }
            QVERIFY(!kept.orderId.isEmpty());

            // Two requests, two numbers.
            QCOMPARE(store.nextNumber(), qint64(1));
            QCOMPARE(store.nextNumber(), qint64(2));
            // Sale 1: frames for the card holder, SCONTO10 redeemed, partly by card.
            QCOMPARE(store.charge("40.5m"), QStringLiteral("000001"));
            QJsonObject goods = restartSale(1, {restartRow("MON0003", 96.0, 10.0)}, {restartPaid(1, 45.5), restartPaid(2, 40.5)});
            goods.insert("ContactId", holder.value("ContactId"));
            goods.insert("FidelityCardId", holder.value("ContactId").toString().toUpper());
            goods.insert("CartVouchers", QJsonArray{QJsonObject{{"VoucherCode", "SCONTO10"}, {"VoucherAction", "R"}}});
            QCOMPARE(store.save(goods), 0);
            // Sale 2: a gift card of 50.00 in cash.
            kept.giftCard = store.newGiftCard(2);
            QCOMPARE(kept.giftCard, QStringLiteral("REGALO000001"));
            QJsonObject giftCard = restartSale(2, {}, {restartPaid(1, 50)});
            giftCard.insert("CartVouchers", QJsonArray{QJsonObject{{"VoucherCode", kept.giftCard}, {"VoucherAction", "N"}, {"Amount", "50"}}});
            giftCard.insert("ReceiptType", "F");
            QCOMPARE(store.save(giftCard), 0);
            // A customer added, another changed.
            QCOMPARE(askOffice(store.office, "POST", restartOdata + "Contacts",
                               QJsonDocument(QJsonObject{{"ContactId", restartNewCustomerId}, {"CreateStoreId", 1}, {"FirstName", "Nora"},
                                                         {"LastName", "D'Amico"}})
                                   .toJson())
                         .status,
                     201);
            QVERIFY(askOffice(store.office, "PATCH", restartOdata + "Contacts(guid'" + kept.changedCustomerId.toUtf8() + "')",
                              QJsonDocument(QJsonObject{{"ContactId", kept.changedCustomerId}, {"FirstName", changed.value("FirstName")},
                                                        {"LastName", changed.value("LastName")}, {"Email", "nuovo.indirizzo@mail.example"}})
                                  .toJson())
                        .status
                    < 300);
            // The order confirmed, and 100.00 advanced on it in cash (number 3).
            QVERIFY(store.get(restartOdata + "ConfirmOrderAndDetails?OrderId=guid'" + kept.orderId.toUtf8() + "'").value("value").toBool());
            QCOMPARE(store.nextNumber(), qint64(3));
            QCOMPARE(store.post(restartEngine + "Transaction/SaveWorkOrder",
                                {{"OrderId", kept.orderId},
                                 {"OrderSale", QJsonObject{{"Payments", QJsonArray{restartPaid(1, 100)}}, {"StoreId", 1}, {"CashRegister", 1},
                                                           {"TransactionNumber", 3}, {"TransactionSign", 1}, {"ActionType", "RA1"},
                                                           {"TotalAmount", "300"}, {"VoucherValue", "100"}, {"RestValue", "0"}}}})
                         .value("ResultCode")
                         .toInt(-1),
                     0);
            // Satispay, a progressive number, and the day closed.
            const QString satispay = store.office.addSatispayPayment(QStringLiteral("Irene Sormani"), 15.2);
            QCOMPARE(store.office.addSatispayPayment(QStringLiteral("Dario Galli"), 9.9), QStringLiteral("sp-run-0002"));
            QVERIFY(askOffice(store.office, "PUT", restartEngine + "Satispay/AcceptPayment?id=" + satispay.toUtf8()).status == 200);
            QCOMPARE(store.nextProgressive(), qint64(1));
            const QJsonObject close = store.post(restartEngine + "StoreDayCloses",
                                                 {{"UserId", restartUserId}, {"StoreId", 1}, {"CashRegister", 1}, {"CashDifference", 0.0},
                                                  {"vat0Value", 0.0}, {"vat1Value", 86.0}, {"vat2Value", 0.0}, {"vat3Value", 0.0},
                                                  {"vat4Value", 0.0}});
            kept.closeId = close.value("storeDayCloseId").toString();
            QVERIFY(!kept.closeId.isEmpty());
            // The next day of the register goes on: sale 4.
            QCOMPARE(store.nextNumber(), qint64(4));
            QCOMPARE(store.save(restartSale(4, {restartRow("LAC0001", 20.0)}, {restartPaid(1, 20)})), 0);
            before = restartReads(store, kept);
        }
        // Nothing of the day is the seed's any more.
        QCOMPARE(before.value("the voucher redeemed").toObject().value("VoucherInfo").toObject().value("Status").toInt(), 3);
        QCOMPARE(before.value("the gift card sold").toObject().value("VoucherInfo").toObject().value("Status").toInt(), 2);
        QCOMPARE(before.value("the open day").toObject().value("vats").toArray().size(), 1);

        QMap<QString, QJsonValue> later;
        {
            // Started again on the journal: every read as before.
            RestartedStore store(folder.path());
            QVERIFY(store.started);
            QCOMPARE(restartDiffering(restartReads(store, kept), before), QStringList());
            // It goes on from every number it handed out.
            QCOMPARE(store.nextNumber(), qint64(5));
            QCOMPARE(store.charge("12m"), QStringLiteral("000002"));
            QCOMPARE(store.newGiftCard(5), QStringLiteral("REGALO000002"));
            QCOMPARE(store.nextProgressive(), qint64(2));
            // SCONTO10 was redeemed once: a cart cannot take it again.
            const QJsonObject priced = store.post(restartEngine + "ShoppingCartV2",
                                                  {{"StoreId", 1}, {"CashRegister", 1}, {"Items", QJsonArray{restartRow("MON0003", 96.0)}},
                                                   {"CartVouchers", QJsonArray{QJsonObject{{"VoucherCode", "SCONTO10"}}}}});
            QCOMPARE(priced.value("ResultCode").toInt(), 1);
            // The register's day closed before the restart stays closed: a second close files
            // only what came after it.
            QCOMPARE(store.save(restartSale(5, {restartRow("SOLU0001", 12.0)}, {restartPaid(2, 12)})), 0);
            const QJsonArray vats = store.get(restartEngine + "StoreDayCloses?StoreId=1&CashRegister=1").value("vats").toArray();
            QCOMPARE(vats.size(), 1);
            QCOMPARE(vats.at(0).toObject().value("ValueVatIncluded").toDouble(), 32.0);
            later = restartReads(store, kept);
        }
        // Started again on the one file the restart wrote and the journal after it.
        RestartedStore store(folder.path());
        QVERIFY(store.started);
        QCOMPARE(QDir(folder.filePath("journal")).entryList({"*.json"}, QDir::Files).size(), 0);
        QCOMPARE(restartDiffering(restartReads(store, kept), later), QStringList());
        QCOMPARE(store.nextNumber(), qint64(6));
        // Each sale also as a file of its own, for people to read.
        QCOMPARE(QDir(folder.filePath("sales")).entryList({"*.json"}, QDir::Files).size(), 5);
    }

    // A change the data folder cannot take (a full disk) is refused with a server error and not
    // kept, in the folder or in memory: nothing is handed out, filed or told as filed. Once the
    // disk takes it again, the same write is carried out once, with what the refused one would
    // have handed out, and a restart finds it kept.
    void aChangeTheFolderCannotTakeIsRefusedAndNotKept_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("handedOut"); // by the write once the disk takes it
        QTest::addColumn<qint64>("nextNumber"); // after a restart
        QTest::newRow("a sale saved") << "sale" << "0" << qint64(8);
        QTest::newRow("a transaction number") << "number" << "1" << qint64(2);
        QTest::newRow("a gift card made") << "gift card" << "REGALO000001" << qint64(1);
        QTest::newRow("a customer added") << "customer" << restartNewCustomerId << qint64(1);
        QTest::newRow("a card charged") << "card charge" << "000001" << qint64(1);
        QTest::newRow("a Satispay payment accepted") << "Satispay accept" << "sp-run-0001" << qint64(1);
        QTest::newRow("the day closed") << "day close" << "closed" << qint64(1);
        QTest::newRow("a Satispay payment waiting, from the control interface") << "Satispay payment waiting" << "sp-run-0002"
                                                                                << qint64(1);
    }
    void aChangeTheFolderCannotTakeIsRefusedAndNotKept()
    {
        QFETCH(QString, write);
        QFETCH(QString, handedOut);
        QFETCH(qint64, nextNumber);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir journal(folder.filePath("journal"));
        QString held;
        {
            RestartedStore store(folder.path());
            QVERIFY(store.started);
            // Satispay's customer waiting, kept before the disk fills.
            QCOMPARE(store.office.addSatispayPayment(QStringLiteral("Dario Galli"), 9.9), QStringLiteral("sp-run-0001"));
            int told = 0;
            QObject::connect(&store.office, &BackOffice::saleSaved, [&told] { ++told; });
            const QStringList records = journal.entryList({"*.json"}, QDir::Files);
            const QString before = restartHeld(store.office);

            QVERIFY(restartFillDisk(folder.path()));
            const auto [refused, refusedAnswer] = restartWrite(store, write);
            QCOMPARE(refused, 500);
            QCOMPARE(restartHeld(store.office), before);
            QCOMPARE(told, 0);
            QVERIFY(restartFreeDisk(folder.path()));
            QCOMPARE(journal.entryList({"*.json"}, QDir::Files), records);
            QCOMPARE(journal.entryList(QDir::Files | QDir::Hidden).size(), records.size());

            const auto [status, answer] = restartWrite(store, write);
            QVERIFY2(status >= 200 && status < 300, qPrintable(QString::number(status)));
            QCOMPARE(answer, handedOut);
            QVERIFY(restartHeld(store.office) != before || write == QLatin1String("number"));
            QCOMPARE(told, write == QLatin1String("sale") ? 1 : 0);
            held = restartHeld(store.office);
        }
        RestartedStore store(folder.path());
        QVERIFY(store.started);
        QCOMPARE(restartHeld(store.office), held);
        // The number refused first was never handed out: the one after the kept one follows (after
        // the sale's own number, for a sale).
        QCOMPARE(store.nextNumber(), nextNumber);
    }

    // What a store killed at any moment, or an older store, leaves in the folder.
    void whatIsLeftInTheFolderIsReadAsMeant_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("sales");
        QTest::addColumn<qint64>("nextProgressive"); // after the folder is read
        QTest::newRow("a record cut short before it was renamed") << "cut short" << true << 1 << qint64(2);
        QTest::newRow("a compaction cut short before it removed the records") << "compaction" << true << 1 << qint64(2);
        QTest::newRow("an older store's sales and numbers") << "older store" << true << 2 << qint64(6);
        QTest::newRow("a record that does not read") << "unreadable" << false << 0 << qint64(0);
    }
    void whatIsLeftInTheFolderIsReadAsMeant()
    {
        QFETCH(QString, left);
        QFETCH(bool, started);
        QFETCH(int, sales);
        QFETCH(qint64, nextProgressive);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir journal(folder.filePath("journal"));
        QStringList records;
        {
            RestartedStore store(folder.path());
            QVERIFY(store.started);
            QCOMPARE(store.save(restartSale(1, {restartRow("LAC0001", 20.0)}, {restartPaid(1, 20)})), 0);
            QCOMPARE(store.nextProgressive(), qint64(1));
            records = journal.entryList({"*.json"}, QDir::Files);
            QCOMPARE(records.size(), 2);
        }
        if (left == QLatin1String("cut short")) {
            QVERIFY(restartWriteFile(journal.filePath(".00000003.json.Ab12Cd"), R"({"parts":{"progressives":{"WorkOrders":)"));
        } else if (left == QLatin1String("compaction")) {
            QHash<QString, QString> texts;
            for (const QString& name : std::as_const(records))
                texts.insert(name, restartFileText(journal.filePath(name)));
            RestartedStore{folder.path()};
            QVERIFY(journal.entryList({"*.json"}, QDir::Files).isEmpty());
            for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                QVERIFY(restartWriteFile(journal.filePath(it.key()), it.value().toUtf8()));
        } else if (left == QLatin1String("older store")) {
            // Its progressive numbers in state.json, its sales as files only.
            QVERIFY(restartWriteFile(folder.filePath("state.json"), R"({"progressives":{"WorkOrders":5}})"));
            const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
            QJsonObject older = restartSale(7, {restartRow("SOLU0001", 12.0)}, {restartPaid(1, 12)});
            older.insert("TransactionId", id);
            older.insert("SavedAt", QDateTime::currentDateTime().addSecs(-3600).toString(Qt::ISODateWithMs));
            QVERIFY(restartWriteFile(folder.filePath("sales/" + id + ".json"), QJsonDocument(older).toJson()));
            for (const QString& name : std::as_const(records))
                QVERIFY(QFile::remove(journal.filePath(name)));
            QVERIFY(!QFile::exists(folder.filePath("kept.json")));
            // The store's own copy of its first sale is among the files, as an older store
            // left every sale.
        } else if (left == QLatin1String("unreadable")) {
            QVERIFY(restartWriteFile(journal.filePath("00000003.json"), "{\"sales\": ["));
        }
        RestartedStore store(folder.path());
        QCOMPARE(store.started, started);
        if (!started) {
            // Nothing the store kept is overwritten.
            QCOMPARE(journal.entryList({"*.json"}, QDir::Files).size(), 3);
            return;
        }
        // Folded into one file, nothing left over.
        QCOMPARE(journal.entryList(QDir::Files | QDir::Hidden).size(), 0);
        QCOMPARE(store.office.savedSales().size(), sales);
        QCOMPARE(store.nextProgressive(), nextProgressive);
    }
};

BREVAN_TEST(StoreRestartTests)

#include "StoreRestartTests.moc"
