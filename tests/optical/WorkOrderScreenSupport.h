/*
 * Builds the JSON of a work order and answers the requests made for it, so that a test can drive a
 * screen without a real server. A test sets the fields of OrderBackOffice, installs it on a
 * FakeHttpServer and shows its screen through ScreenStage. The handlers shape their replies with
 * the JSON helpers here, and requestsTo afterwards picks out what was sent to one path.
 */
#pragma once
// What the work-order screen tests share: a fake back office that serves one order with its
// rows and actions, answers the modification-time check and the save, and the order's JSON.

#include "OpticalTestSupport.h"

#include "GuiTestHelpers.h"
#include "platform/NavigationController.h"
#include "platform/Window.h"

#include <QUrlQuery>

namespace workorder_testing {

using namespace optical_testing;

inline const QString orderUuid = QStringLiteral("0A000000-0000-4000-8000-000000000012");
inline const QString customerUuid = QStringLiteral("C0000000-0000-4000-8000-000000000001");
inline const QString loadedModifyTime = QStringLiteral("2026-12-14T10:00:00");

// Amounts go out as text with two decimals, and the row's value is price times quantity: price 10
// and quantity 3 give "10.00", "3.00" and "30.00". Type and number together make the product code,
// so row 2 of type FRM is FRM2.
inline QJsonObject rowJson(const QString& id, int number, const QString& type, double price, double quantity,
                           const QString& parent = {}, int state = 1)
{
    QJsonObject row{{"OrderDetailId", id},
                    {"OrderId", orderUuid},
                    {"OrderDetailRowNumber", number},
                    {"RowType", type},
                    {"ProductCode", type + QString::number(number)},
                    {"ProductName", QStringLiteral("Item ") + QString::number(number)},
                    {"StyleId", 100 + number},
                    {"OrderedQuantity", QString::number(quantity, 'f', 2)},
                    {"GrossUnitValueVatIncluded", QString::number(price, 'f', 2)},
                    {"NetRowValueVatIncluded", QString::number(price * quantity, 'f', 2)},
                    {"VatRate", "0.22"},
                    {"SaleState", state}};
    // A row without a parent lacks the key altogether, rather than carrying an empty text.
    if (!parent.isEmpty())
        row["ParentOrderDetailId"] = parent;
    return row;
}

// Pads the number with zeros to twelve digits, so 9 ends in 000000000009 and different numbers
// give different ids.
inline QString rowUuid(int number)
{
    return QStringLiteral("B0000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
}

// Two pairs of glasses of a frame and two lenses each, and one product: 9 rows.
inline QJsonArray twoGlassesAndAProduct(int firstState = 1, int secondState = 1)
{
    // Numbers run from 1 to 9: glasses at 1 and 5, their parts at 2 to 4 and 6 to 8, the product
    // at 9. The two states reach only the GL rows; the others keep state 1.
    QJsonArray rows;
    int number = 1;
    for (int pair = 0; pair < 2; ++pair) {
        // Taken before the number moves on, because the three part rows name it as their parent.
        const QString glasses = rowUuid(number);
        rows.append(rowJson(glasses, number++, "GL", 100, 1, {}, pair == 0 ? firstState : secondState));
        // The increment stands outside the call: with rowUuid(number) and number++ as arguments of
        // one call, their order would not be fixed and the id could belong to another row.
        rows.append(rowJson(rowUuid(number), number, "FRM", 60, 1, glasses)), ++number;
        rows.append(rowJson(rowUuid(number), number, "LNR", 20, 1, glasses)), ++number;
        rows.append(rowJson(rowUuid(number), number, "LNL", 20, 1, glasses)), ++number;
    }
    rows.append(rowJson(rowUuid(number), number, "OTH", 10, 3));
    return rows;
}

// The back office of one order. Each read answers from the fields as they are at that time.
struct OrderBackOffice
{
    // The total agrees with the default rows: two glasses at 100 and a product at 3 times 10 make
    // 230. The parts (60 + 20 + 20) are already in the 100 of their glasses; adding them again
    // would give 430. Changing the rows does not change this total.
    QJsonObject order{{"OrderId", orderUuid},
                      {"OrderNumber", 12},
                      {"CreateContactId", customerUuid},
                      {"CreateStoreId", 12},
                      {"CreateTime", "2026-12-14T09:30:00"},
                      {"ModifyTime", loadedModifyTime},
                      {"NetValueVatIncluded", "230.00"},
                      {"GrossValueVatIncluded", "230.00"},
                      {"SaleState", 1},
                      {"Contacts", QJsonObject{{"ContactId", customerUuid}, {"FirstName", "Anna"}, {"LastName", "Rossi"}}}};
    QJsonArray rows = twoGlassesAndAProduct();
    QJsonArray actions;
    // The modification time the check reads: the loaded one, another one, or none (empty).
    QString serverModifyTime = loadedModifyTime;
    // Makes the reads of the order answer 500, except the modification-time check, which is
    // answered before this flag is looked at.
    bool orderFails = false;
    bool rowsFail = false;
    bool actionsFail = false;
    // The save's ResultCode; none: no answer.
    std::optional<int> saveResult = 0;

    // The handlers capture this object by its address, so it must stay alive and in place for as
    // long as the server may call them.
    void install(FakeHttpServer& server)
    {
        server.onRequest([](const FakeHttpServer::Request& r) { return r.path == odataPath + "Orders"; },
                         [this](const FakeHttpServer::Request& r) {
                             // Decoded first, since a client may send the $ of a query option as
                             // %24 and the texts looked for below hold a plain $.
                             const QString target = QUrl::fromPercentEncoding(r.target);
                             if (target.contains(QLatin1String("$select=ModifyTime"))) {
                                 QJsonArray value;
                                 // An empty time gives an empty list with status 200, not an
                                 // error.
                                 if (!serverModifyTime.isEmpty())
                                     value.append(QJsonObject{{"ModifyTime", serverModifyTime}});
                                 return Reply::json(200, opticalList(value));
                             }
                             if (orderFails)
                                 return Reply::withStatus(500);
                             // The order as filed, read before a save: its time as the server has it.
                             if (!target.contains(QLatin1String("$expand"))) {
                                 // Works on a copy, so the order keeps its own time. With
                                 // serverModifyTime at 11:00, this read and the check say 11:00
                                 // while the expanded read still says 10:00: that is how a test
                                 // plays a change made after loading.
                                 QJsonObject filed = order;
                                 filed.remove(QStringLiteral("ModifyTime"));
                                 if (!serverModifyTime.isEmpty())
                                     filed.insert(QStringLiteral("ModifyTime"), serverModifyTime);
                                 return Reply::json(200, opticalList({filed}));
                             }
                             return Reply::json(200, opticalList({order}));
                         });
        server.onRequest([](const FakeHttpServer::Request& r) { return r.path == odataPath + "OrderDetails"; },
                         [this](const FakeHttpServer::Request&) {
                             return rowsFail ? Reply::withStatus(500) : Reply::json(200, opticalList(rows));
                         });
        server.onRequest([](const FakeHttpServer::Request& r) { return r.path == odataPath + "OrderActions"; },
                         [this](const FakeHttpServer::Request&) {
                             return actionsFail ? Reply::withStatus(500) : Reply::json(200, opticalList(actions));
                         });
        server.onRequest([](const FakeHttpServer::Request& r) { return r.path == enginePath + "WorkOrder/SaveWorkOrder"; },
                         [this](const FakeHttpServer::Request&) {
                             // Asks whether there is a code, not what it is: the default 0 is a
                             // code and gets sent.
                             if (!saveResult)
                                 return Reply::closeWithoutAnswer();
                             // The status is 200 whatever the code, so a refusal shows only in
                             // ResultCode. Nothing is stored: a test that wants a new modification
                             // time after a save sets it itself.
                             return Reply::json(200, opticalJson({{"ResultCode", *saveResult}, {"ResultMessage", "x"}}));
                         });
        // A fixed answer, given when installing; no field changes it.
        server.on("GET", odataPath + "PosPaymentTypes", Reply::json(200, opticalList({})));
    }
};

// A tablet-sized window whose navigation has a root screen and, pushed over it, the screen
// under test.
struct ScreenStage
{
    std::unique_ptr<Window> window;
    QPointer<NavigationController> navigation;

    void show(ViewController* screen)
    {
        navigation = new NavigationController(new ViewController);
        window = testing_support::showInWindow(navigation);
        // Sized before the push, so the screen under test comes into a window that already has its
        // final size.
        window->resize(820, 1180);
        testing_support::push(navigation, screen);
    }
    void close()
    {
        // The window goes first, then the events still waiting are run, so that they do not spill
        // into the next test.
        window.reset();
        testing_support::flushEvents();
    }
};

// Compares the path without its query, so the check and the full read of Orders are both found;
// the target tells them apart. The requests are copies in the server's order, and the list is
// empty if there were none.
inline QList<FakeHttpServer::Request> requestsTo(const FakeHttpServer& server, const QByteArray& path)
{
    QList<FakeHttpServer::Request> found;
    for (const auto& request : server.requests()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

}
