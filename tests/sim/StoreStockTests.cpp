// The simulated store's stock side read as strictly as the back office: containers saved
// whole and refused when a row does not fit, deleted once, their rows read back as products;
// goods entrances listed by a filter that must read, and posted counts taken only whole.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace sim_testing;

namespace {
// The tests append resource and query straight to these bases, so nothing is put between them, and
// what follows must already be percent-encoded: the spaces of a filter are written %20.
const QByteArray kStockOdata = sim::BackOffice::odataBase.toUtf8();
const QByteArray kStockEngine = sim::BackOffice::engineBase.toUtf8();
const QString kStockBoxId = QStringLiteral("6F1C2A4E-0B3D-4C59-8E21-7A9B0C1D2E3F");

QByteArray stockBody(const QJsonValue& value)
{
    // A QJsonDocument holds an array or an object and nothing else, so the two are built apart; a
    // value that is neither would go out as the empty object.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson();
}

// A container as the app writes it, with one row of the style.
QJsonObject stockBox(qint64 styleId, qint64 quantity)
{
    // The id stands in the header and again in the row. The style and the quantity are the parts a
    // test varies; the rest is fixed and fits, so the refusal of an altered box comes from the
    // altered part.
    return QJsonObject{{"ProductContainerId", kStockBoxId},
                       {"ProductContainerName", "Vetrina"},
                       {"StoreId", 1},
                       {"ProductContainerTypeId", -1},
                       {"CreateTime", "2026-03-10T09:00:00"},
                       {"Details", QJsonArray{QJsonObject{{"ProductContainerId", kStockBoxId},
                                                          {"StyleId", styleId},
                                                          {"Quantity", quantity},
                                                          {"ProductContainerRowId", "11111111-2222-4333-8444-555555555555"},
                                                          {"RowId", 0}}}}};
}
}

// Each test builds a store or an office of its own, so what one saves or posts is not there for
// the next. Malformed requests are checked by their 400, well-formed ones that ask for something
// impossible by the Italian message in the reply.
class StoreStockTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The order of the steps matters: the refusals run before the one good save, so that an empty
    // list proves that none of them left anything behind, and the delete comes last because it
    // takes away what the list and the rows are read from.
    void containersAreSavedWholeAndReadBack()
    {
        SimulatedStore store;
        BackOffice& office = *store.office;
        const QJsonObject frame = office.data().productByCode(QStringLiteral("MON0003")).value();
        const qint64 style = frame.value("StyleId").toInteger();
        const QByteArray save = kStockEngine + "ProductContainer/SaveProductContainerAndDetails";

        // Refused: a row of an unknown style, a negative count, a text for a number, a missing id.
        QCOMPARE(replyObject(askOffice(office, "POST", save, stockBody(stockBox(999999999, 1)))).value("ErrorMessage").toString(),
                 QStringLiteral("Articolo sconosciuto"));
        QCOMPARE(replyObject(askOffice(office, "POST", save, stockBody(stockBox(style, -1)))).value("ErrorMessage").toString(),
                 QStringLiteral("Quantità non valida"));
        // The text "1" for the number 1: the type alone is wrong, and it is answered with a
        // status, not a message.
        QJsonObject typed = stockBox(style, 1);
        typed.insert("StoreId", "1");
        QCOMPARE(askOffice(office, "POST", save, stockBody(typed)).status, 400);
        QJsonObject unnamed = stockBox(style, 1);
        unnamed.remove("ProductContainerId");
        QCOMPARE(askOffice(office, "POST", save, stockBody(unnamed)).status, 400);
        QVERIFY(office.savedContainers().isEmpty());

        const auto saved = askOffice(office, "POST", save, stockBody(stockBox(style, 4)));
        QCOMPARE(saved.status, 200);
        QVERIFY(!replyObject(saved).contains("ErrorMessage"));
        QCOMPARE(office.savedContainers().size(), 1);

        // Listed newest first only, per store, without rows.
        QCOMPARE(askOffice(office, "GET", kStockOdata + "ProductContainers?$filter=StoreId%20eq%201&$orderby=Name").status, 400);
        const QJsonArray listed =
            replyObject(askOffice(office, "GET", kStockOdata + "ProductContainers?$filter=StoreId%20eq%201&$orderby=CreateTime%20desc"))
                .value("value")
                .toArray();
        QCOMPARE(listed.size(), 1);
        QVERIFY(!listed.first().toObject().contains("Details"));

        // The rows come back as products with the quantity counted.
        const QByteArray rows = kStockEngine + "ProductContainer/GetProductContainerDetails?ProductContainerId=" + kStockBoxId.toUtf8();
        QCOMPARE(askOffice(office, "GET", rows + "&StoreId=x").status, 400);
        const QJsonArray products = replyObject(askOffice(office, "GET", rows + "&StoreId=1")).value("Products").toArray();
        QCOMPARE(products.size(), 1);
        QCOMPARE(products.first().toObject().value("Code").toString(), QStringLiteral("MON0003"));
        // The 4 is the quantity saved above, so the container's own count comes back and not a
        // figure of the catalogue.
        QCOMPARE(products.first().toObject().value("Quantity").toInteger(), 4);

        // Deleted once; then it is no more.
        const QByteArray remove = kStockEngine + "ProductContainer/DeleteProductContainerAndDetails?ProductContainerId=" + kStockBoxId.toUtf8();
        QVERIFY(!replyObject(askOffice(office, "DELETE", remove)).contains("ErrorMessage"));
        QCOMPARE(replyObject(askOffice(office, "DELETE", remove)).value("ErrorMessage").toString(), QStringLiteral("Contenitore inesistente"));
        QCOMPARE(askOffice(office, "DELETE", kStockEngine + "ProductContainer/DeleteProductContainerAndDetails?ProductContainerId=12").status, 400);
    }

    // The query has five keys. A key with no value does not filter, but its absence is refused, as
    // the last row shows by leaving out SupplierId. A refused row expects 0 entrances because no
    // list is then found in the reply.
    void entranceQueriesMustRead_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("entrances");
        QTest::newRow("the uncertified ones") << QByteArray("StoreId=1&FromDate=&ToDate=&SupplierId=&IsCertified=false") << 200 << 4;
        QTest::newRow("the certified one") << QByteArray("StoreId=1&FromDate=&ToDate=&SupplierId=&IsCertified=true") << 200 << 1;
        QTest::newRow("one supplier's") << QByteArray("StoreId=1&FromDate=&ToDate=&SupplierId=301&IsCertified=") << 200 << 2;
        // Both days are given, and the window is read against an office whose day is fixed at 10
        // March 2026, the window's last day.
        QTest::newRow("a week of days") << QByteArray("StoreId=1&FromDate=2026-03-03&ToDate=2026-03-10&SupplierId=&IsCertified=") << 200 << 3;
        // The two days go together: one alone is refused rather than read as an open window.
        QTest::newRow("one day without the other") << QByteArray("StoreId=1&FromDate=2026-03-03&ToDate=&SupplierId=&IsCertified=") << 400 << 0;
        QTest::newRow("a day that is none") << QByteArray("StoreId=1&FromDate=03/03/2026&ToDate=2026-03-10&SupplierId=&IsCertified=") << 400 << 0;
        QTest::newRow("a certification word") << QByteArray("StoreId=1&FromDate=&ToDate=&SupplierId=&IsCertified=yes") << 400 << 0;
        QTest::newRow("a supplier that is no number") << QByteArray("StoreId=1&FromDate=&ToDate=&SupplierId=x&IsCertified=") << 400 << 0;
        QTest::newRow("a key left out") << QByteArray("StoreId=1&FromDate=&ToDate=&IsCertified=") << 400 << 0;
    }
    void entranceQueriesMustRead()
    {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QFETCH(int, entrances);
        FakeHttpServer server;
        // The day is fixed so that the counts and the window of the table hold whatever day the
        // tests run.
        BackOffice office(server, QDate(2026, 3, 10));
        const auto reply = askOffice(office, "GET", kStockEngine + "EntranceGoods/GetEntranceGoods?" + query);
        QCOMPARE(reply.status, status);
        // A missing key reads as an empty array, which lets one comparison serve the refused rows
        // too.
        const QJsonArray listed = replyObject(reply).value("EntranceGoods").toArray();
        QCOMPARE(listed.size(), entrances);
        for (const QJsonValue& entrance : listed)
            QVERIFY(!entrance.toObject().contains("EntranceGoodsDetails"));
    }

    // Posted counts: a list of rows with their nine keys, each of an entrance not certified;
    // one row that does not fit refuses the whole post.
    void postedCountsAreTakenWhole()
    {
        FakeHttpServer server;
        BackOffice office(server, QDate(2026, 3, 10));
        const QJsonObject listed = replyObject(askOffice(office, "GET", kStockEngine + "EntranceGoods/GetEntranceGoods?StoreId=1&FromDate=&ToDate=&SupplierId=&IsCertified="));
        QString open;
        QString closed;
        // CertifyTime marks a certified entrance. Each pass overwrites the id of its kind, so the
        // last open one and the last certified one are kept.
        for (const QJsonValue& value : listed.value("EntranceGoods").toArray()) {
            const QJsonObject entrance = value.toObject();
            (entrance.contains("CertifyTime") ? closed : open) = entrance.value("EntranceGoodsId").toString();
        }
        // Reads the rows anew from the office, so that the checks below see what it holds and not
        // the local copies.
        const auto rowsOf = [&office](const QString& id) {
            return replyObject(askOffice(office, "GET", kStockEngine + "EntranceGoods/GetEntranceGoodsAndDetails?EntranceGoodsId=" + id.toUtf8()))
                .value("EntranceGoodsAndDetails")
                .toObject()
                .value("EntranceGoodsDetails")
                .toArray();
        };
        const QByteArray post = kStockEngine + "EntranceGoods/PostEntranceGoodsDetails";
        QJsonArray rows = rowsOf(open);
        QVERIFY(!rows.isEmpty());
        // A row as the office itself wrote it, with the count changed from 0 to 9: it has its keys
        // and types, and the two copies made from it are wrong in one member each.
        QJsonObject counted = rows.first().toObject();
        counted.insert("ProductRevealedQuantity", 9);
        QJsonObject untyped = counted;
        untyped.insert("ProductSalePrice", 12.5);
        QJsonObject unknown = counted;
        unknown.insert("EntranceGoodsDetailId", "99999999-9999-4999-8999-999999999999");

        // A good row sent bare: the body must be a list even for one row.
        QCOMPARE(askOffice(office, "POST", post, stockBody(counted)).status, 400);
        // The good row goes first in both mixed posts, so that an office that stored rows as it
        // read them would be caught with a 9 in place of the 0 checked further down.
        QCOMPARE(askOffice(office, "POST", post, stockBody(QJsonArray{counted, untyped})).status, 400);
        QCOMPARE(replyObject(askOffice(office, "POST", post, stockBody(QJsonArray{counted, unknown}))).value("ResultMessage").toString(),
                 QStringLiteral("Riga sconosciuta"));
        QCOMPARE(replyObject(askOffice(office, "POST", post, stockBody(rowsOf(closed)))).value("ResultMessage").toString(),
                 QStringLiteral("Entrata merci già certificata"));
        QVERIFY(office.postedEntranceRows().isEmpty());
        QCOMPARE(rowsOf(open).first().toObject().value("ProductRevealedQuantity").toInteger(), 0);

        // The same row alone is taken, which shows that its neighbours were what refused the mixed
        // posts.
        QCOMPARE(replyObject(askOffice(office, "POST", post, stockBody(QJsonArray{counted}))).value("ResultMessage").toString(),
                 QStringLiteral("Ok"));
        QCOMPARE(office.postedEntranceRows().size(), 1);
        QCOMPARE(rowsOf(open).first().toObject().value("ProductRevealedQuantity").toInteger(), 9);
        QCOMPARE(askOffice(office, "GET", kStockEngine + "EntranceGoods/GetEntranceGoodsAndDetails?EntranceGoodsId=x").status, 400);
    }
};

BREVAN_TEST(StoreStockTests)
#include "StoreStockTests.moc"
