// Work-order operations against the fake back office on 127.0.0.1, and a work order priced
// through it.
#include "BackOfficeTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/GenericResponses.h"
#include "records/Mapper.h"
#include "records/PrescriberRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderSupportRecords.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

using namespace backoffice_testing;
using Keys = SettingsController::Keys;

namespace {
// Drives the work-order operations of the shared StateController against a fake HTTP server and
// checks what is sent, what each completion reports and what changes in the current order. Each
// operation has a value here; start() turns that value into a call with fixed arguments and writes
// the completion's value as text, so that one table of rows can cover operations with different
// result types. The tables check request lines, overlays, bodies and replies, while the later
// tests call the controller directly to look at its lists, ids and order objects. The controller
// and its current order are shared by all tests, so init() prepares them before each row and
// cleanup() waits until no overlay is left. The last test prices an order of its own through the
// same server.
enum class WorkOrderCall {
    SearchWorkOrders,
    SearchWorkOrdersOfAContactWithText,
    LoadWorkOrder,
    GetWorkOrderModifyTime,
    FindWorkOrder,
    RemoveExistingRVSAction,
    LoadWorkOrderDetails,
    LoadWorkOrderActions,
    HasOrderActionForReceipt,
    CreateOrderAction,
    ConfirmOrderAndDetails,
    SaveWorkOrderTransaction,
    AssembleKit,
    SaveWorkOrder,
    LoadItemTemplates,
    LoadItemTemplatesByIdAndName,
    GetWorkOrderSMSMessage,
    SendWorkOrderSMS,
    GetDeliveryActionId,
};

// The ids are upper case because the expected request lines are built from these same strings and
// compared byte for byte: the operations must send a string id in the case they were given.
const QString orderId = QStringLiteral("0A000000-0000-4000-8000-000000000001");
const QString orderContactId = QStringLiteral("0C000000-0000-4000-8000-000000000001");
const QString actionId = QStringLiteral("0B000000-0000-4000-8000-000000000001");
const QString glassesRowId = QStringLiteral("0E000000-0000-4000-8000-000000000001");
// Held as a QUuid, not as text, since the operation takes that type. The expected request line has
// 0D000000-... in upper case and without braces, so the operation must convert it; QUuid's own
// text form is lower case with braces.
const QUuid orderReceiptId = QUuid::fromString(QStringLiteral("{0d000000-0000-4000-8000-000000000001}"));

// The words here are the values that the tables expect. A plain bool picks this overload exactly,
// so it never goes through the optional one below.
QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Keeps three outcomes apart: an empty optional becomes the word "null", which a table can tell
// from "false". That matters for a search or a lookup, where "no answer" and "answered no" are
// different results.
QString text(const std::optional<bool>& value)
{
    return value ? text(*value) : QStringLiteral("null");
}

// Text that does not parse, or whose top level is an array, gives an empty object. Comparing
// expected members then fails as it should, but a check that a key is absent passes, so absence
// alone proves nothing about the body.
QJsonObject objectOf(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Builds a row with just the fields that grouping and pricing look at in these tests; everything
// else keeps the defaults of WorkOrderDetail.
std::shared_ptr<WorkOrderDetail> detailRow(const QString& id, const QString& type, double quantity,
                                           const QString& parent = QString())
{
    auto row = std::make_shared<WorkOrderDetail>();
    row->OrderDetailId = id;
    row->RowType = type;
    row->OrderedQuantity = quantity;
    // Without a parent the field stays unset instead of holding an empty string, so the row counts
    // as a top-level one.
    if (!parent.isEmpty())
        row->ParentOrderDetailId = parent;
    return row;
}
}

// Lets the enum travel through QTest::addColumn and QFETCH, which store values as QVariant. The
// macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace, and ahead of the code that uses the type as a column.
Q_DECLARE_METATYPE(WorkOrderCall)

class WorkOrderOperationsTests : public QObject
{
    Q_OBJECT
    using Call = WorkOrderCall;

    // One server lives as long as the test object. Several tests read requests().first() or
    // require requests() to be empty, so they depend on nothing recorded by an earlier row being
    // left when they start.
    FakeHttpServer server_;

    // The same controller comes back on every call, so what one test leaves in _workOrder,
    // _workOrders or transactionId is still there for the next unless init() or the test itself
    // sets it.
    StateController& state() { return StateController::shared(); }

    // Starts one operation; its completion's value, written as text, goes to `done`.
    void start(Call call, std::function<void(QString)> done)
    {
        // The three adapters copy `done`, because the completion runs from the event loop after
        // start() has returned; a reference to the parameter would dangle by then.
        const auto boolean = [done](bool value) { done(text(value)); };
        const auto optionalBoolean = [done](std::optional<bool> value) { done(text(value)); };
        // describe() flattens the outcome into one string, such as "done", "lost 500" or "refused
        // 400: Azione non valida", so kind, status and reason are all checked by one comparison.
        const auto written = [done](const WriteOutcome& outcome) { done(outcome.describe()); };
        // There is no default and each case returns. A new enumerator needs its own case here;
        // without one nothing is started, `done` is never called and the wait in run() ends with
        // no value.
        switch (call) {
        case Call::SearchWorkOrders:
            // No contact and no text, so only the store restricts the search: the first 100 orders
            // from position 0.
            return state().searchWorkOrders(nullptr, 100, 0, std::nullopt, optionalBoolean);
        case Call::SearchWorkOrdersOfAContactWithText: {
            auto contact = std::make_shared<Contact>();
            contact->ContactId = orderContactId;
            // The apostrophe, the spaces and the ampersand are chosen for their trouble: the first
            // must be doubled inside an OData string and the others percent-encoded. Take 20 and
            // skip 40 ask for the third page.
            return state().searchWorkOrders(contact, 20, 40, QStringLiteral("O'Neil & co"), optionalBoolean);
        }
        case Call::LoadWorkOrder:
            return state().loadWorkOrder(boolean);
        case Call::GetWorkOrderModifyTime:
            // A missing time becomes "null". Otherwise the time is printed without zone or
            // milliseconds, so the table's text depends only on the value decoded.
            return state().getWorkOrderModifyTime([done](std::optional<QDateTime> time) {
                done(time ? time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("null"));
            });
        case Call::FindWorkOrder:
            // The result has two levels. An empty optional means the question got no usable
            // answer, while a filled one holding a null pointer means the answer came and no order
            // of that id is there. A caller that merges the two would treat an outage as "not
            // filed".
            return state().findWorkOrder(orderId, [done](std::optional<std::shared_ptr<WorkOrder>> filed) {
                done(!filed ? QStringLiteral("null")
                            : *filed ? QStringLiteral("number %1").arg((*filed)->OrderNumber) : QStringLiteral("none filed"));
            });
        case Call::RemoveExistingRVSAction:
            return state().removeExistingRVSAction(actionId, written);
        case Call::LoadWorkOrderDetails:
            return state().loadWorkOrderDetails(state()._workOrder, boolean);
        case Call::LoadWorkOrderActions:
            return state().loadWorkOrderActions(state()._workOrder, boolean);
        case Call::HasOrderActionForReceipt:
            return state().hasOrderActionForReceipt(orderReceiptId, optionalBoolean);
        case Call::CreateOrderAction: {
            // The action gets a receipt on purpose: postsTheRecordAsItsBody checks that the posted
            // body has no "Receipts" member, which would prove nothing if there were no receipt to
            // leave out.
            auto action = std::make_shared<WorkOrderAction>();
            action->ActionType = QStringLiteral("RA1");
            action->VoucherValue = 50;
            action->receipt = std::make_shared<Receipt>();
            return state().createOrderAction(action, written);
        }
        case Call::ConfirmOrderAndDetails:
            return state().confirmOrderAndDetails(boolean);
        case Call::SaveWorkOrderTransaction:
            return state().saveWorkOrderTransaction(state()._workOrder, written);
        case Call::AssembleKit: {
            // Store and register are strings in this record and end up in the query, so the
            // operation has to check their form before sending;
            // kitAndActionIdsOfAnotherFormSendNothing covers the values it turns down.
            AssembleKit kit;
            kit.storeId = QStringLiteral("3");
            kit.cashRegister = QStringLiteral("2");
            kit.parentId = glassesRowId;
            return state().assembleKit(kit, boolean);
        }
        case Call::SaveWorkOrder:
            return state().saveWorkOrder(state()._workOrder, written);
        case Call::LoadItemTemplates:
        case Call::LoadItemTemplatesByIdAndName: {
            // Both cases share one call. The plain one passes two empty optionals and filters on
            // enabled templates alone; the narrowed one adds id 7 and a name holding quotes, an
            // ampersand and an equals sign.
            const bool narrowed = call == Call::LoadItemTemplatesByIdAndName;
            return state().loadItemTemplates(narrowed ? std::optional<qint64>(7) : std::nullopt,
                                             narrowed ? std::optional<QString>(QStringLiteral("Kit 'A'&x=1"))
                                                      : std::nullopt,
                                             [done](std::optional<QList<std::shared_ptr<ItemTemplate>>> templates) {
                                                 done(templates ? QStringLiteral("%1 items").arg(templates->size())
                                                                : QStringLiteral("null"));
                                             });
        }
        case Call::GetWorkOrderSMSMessage: {
            auto request = std::make_shared<WOSMSMessageRequest>();
            request->StoreId = 3;
            request->CashRegister = 2;
            request->OrderId = orderId;
            request->OrderDetailId = glassesRowId;
            // This operation completes with the raw outcome, and the text has to be decoded from
            // its body. The prefix "Message=" keeps a received text apart from the outcome words:
            // a text that read "done" would show as "Message=done".
            return state().getWorkOrderSMSMessage(request, [done](const WriteOutcome& outcome) {
                // The body is decoded only for a finished call. A refusal, a lost call or a body
                // that cannot be decoded falls through to describe().
                const auto reply = outcome.isDone() ? decodeRecord<WOSMSMessageResponse>(outcome.body) : nullptr;
                done(reply ? QStringLiteral("Message=") + reply->Message : outcome.describe());
            });
        }
        case Call::SendWorkOrderSMS: {
            auto request = std::make_shared<WOSendSMSRequest>();
            request->StoreId = 3;
            request->CashRegister = 2;
            request->OrderId = orderId;
            request->Message = QStringLiteral("Pronti!");
            return state().sendWorkOrderSMS(request, written);
        }
        case Call::GetDeliveryActionId:
            return state().getDeliveryActionId(
                [done](std::optional<QString> id) { done(id ? *id : QStringLiteral("null")); });
        }
    }

    // Runs one operation to its completion.
    std::shared_ptr<Outcome<QString>> run(Call call)
    {
        // The result of wait() is not looked at here. After a timeout the callers notice through
        // `calls`, which stays 0, or through a value that does not match.
        auto done = outcome<QString>();
        start(call, done->completion());
        done->wait();
        return done;
    }

private Q_SLOTS:
    // Qt Test runs this before everything else and skips the other tests if it fails, so a server
    // that could not open its port shows up once instead of as a failure in each row.
    void initTestCase() { QVERIFY(server_.isListening()); }

    // Runs before each row, not just each test function. Store 3 and register 2 set here are the
    // numbers that the expected requests contain, such as CreateStoreId eq 3.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("3"), QStringLiteral("2"));
        // Done after the helper and without a null check, so _workOrder must point to an order at
        // this moment. The operations that take no id argument read this one.
        state()._workOrder->OrderId = orderId;
    }

    // Waits, with the event loop running, until no overlay is counted. An overlay still open from
    // one row would otherwise make the count of exactly 1 in sendsItsRequest fail in the next.
    void cleanup() { QTRY_COMPARE(ProgressOverlay::current().count(), 0); }

    // One row for each way of calling. The whole request line is compared as bytes, so parameter
    // order, encoding and even a trailing encoded space belong to the expectation.
    void sendsItsRequest_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QString>("overlay"); // null: none shown

        // The parentheses belong to the value, because filters write an id as (guid'...'). The
        // service functions further down take guid'...' without them and so build their own text.
        const QByteArray order = "(guid'" + orderId.toLatin1() + "')";
        const QString loading = QStringLiteral("Loading...");
        // The %20 after the skip count and after desc is part of what is sent and must stay in the
        // expected text; tidying it away here would fail the row.
        QTest::newRow("searchWorkOrders")
            << Call::SearchWorkOrders
            << "GET " + odataPath
                   + "Orders?$expand=Contacts&$top=100&$skip=0%20&$orderby=CreateTime%20desc%20&$filter=CreateStoreId%20eq%203"
                     " HTTP/1.1"
            << loading;
        // "O'Neil & co" as it must arrive: the apostrophe doubled for OData, the spaces as %20 and
        // the ampersand as %26. A bare ampersand would end the filter and begin another query
        // parameter.
        const QByteArray text = "'O''Neil%20%26%20co'";
        // The text is looked for in "first last", in "last first" and in the barcode. The outer
        // parentheses hold these three alternatives together; without them the last "or" would let
        // orders of other stores and customers through, since "and" binds tighter than "or" in
        // OData.
        QTest::newRow("searchWorkOrders of a customer, with a text")
            << Call::SearchWorkOrdersOfAContactWithText
            << "GET " + odataPath
                   + "Orders?$expand=Contacts&$top=20&$skip=40%20&$orderby=CreateTime%20desc%20&$filter=CreateStoreId%20eq%203"
                     "%20and%20CreateContactId%20eq%20(guid'"
                   + orderContactId.toLatin1() + "')%20and%20((substringof(" + text
                   + ",concat(concat(Contacts/FirstName,'%20'),Contacts/LastName))%20or%20substringof(" + text
                   + ",concat(concat(Contacts/LastName,'%20'),Contacts/FirstName)))%20or%20substringof(" + text
                   + ",Barcode)) HTTP/1.1"
            << loading;
        QTest::newRow("loadWorkOrder")
            << Call::LoadWorkOrder
            << "GET " + odataPath + "Orders?$expand=Contacts/FidelityCards/FidelityCardTypes&$filter=OrderId%20eq%20" + order
                   + " HTTP/1.1"
            << loading;
        QTest::newRow("getWorkOrderModifyTime")
            << Call::GetWorkOrderModifyTime
            << "GET " + odataPath + "Orders?$select=ModifyTime&$filter=OrderId%20eq%20" + order + " HTTP/1.1" << loading;
        QTest::newRow("findWorkOrder")
            << Call::FindWorkOrder << "GET " + odataPath + "Orders?$filter=OrderId%20eq%20" + order + " HTTP/1.1" << loading;
        // A function parameter, not a filter: the id comes as guid'...' with no parentheses and no
        // spaces around the equals sign.
        QTest::newRow("removeExistingRVSAction")
            << Call::RemoveExistingRVSAction
            << "GET " + odataPath + "RemoveExistingRVSAction?ActionId=guid'" + actionId.toLatin1() + "' HTTP/1.1"
            << loading;
        QTest::newRow("loadWorkOrderDetails")
            << Call::LoadWorkOrderDetails
            << "GET " + odataPath
                   + "OrderDetails?$expand=FiscalExpenseTypes,OrderDetailDiscounts,OrderDetailGlasses,"
                     "OrderDetailCustomizations/Features,ItemTemplates&$filter=OrderId%20eq%20"
                   + order + " HTTP/1.1"
            << loading;
        QTest::newRow("loadWorkOrderActions")
            << Call::LoadWorkOrderActions
            << "GET " + odataPath + "OrderActions?$expand=Receipts/ReceiptPayments/PosPaymentTypes&$filter=OrderId%20eq%20"
                   + order + " HTTP/1.1"
            << loading;
        // The null QString in the last column, not an empty one, means that no overlay may appear;
        // sendsItsRequest() tells them apart with isNull().
        QTest::newRow("hasOrderActionForReceipt: no overlay")
            << Call::HasOrderActionForReceipt
            << "GET " + odataPath
                   + "OrderActions?$select=OrderActionId&$filter=ReceiptId%20eq%20(guid'0D000000-0000-4000-8000-000000000001')"
                     " HTTP/1.1"
            << QString();
        // The overlay text here has no trailing dots, unlike that of confirmOrderAndDetails and
        // assembleKit. The texts are compared exactly, so the difference counts.
        QTest::newRow("createOrderAction") << Call::CreateOrderAction << "POST " + odataPath + "OrderActions HTTP/1.1"
                                           << QStringLiteral("Please wait");
        QTest::newRow("confirmOrderAndDetails")
            << Call::ConfirmOrderAndDetails
            << "GET " + odataPath + "ConfirmOrderAndDetails?OrderId=guid'" + orderId.toLatin1() + "' HTTP/1.1"
            << QStringLiteral("Please wait...");
        QTest::newRow("saveWorkOrderTransaction")
            << Call::SaveWorkOrderTransaction << "POST " + enginePath + "Transaction/SaveWorkOrder HTTP/1.1"
            << QStringLiteral("Saving...");
        QTest::newRow("assembleKit")
            << Call::AssembleKit
            << "GET " + odataPath + "WSOrdersAssembleKit?StoreId=3&CashRegister=2&ParentOrderDetailId=guid'"
                   + glassesRowId.toLatin1() + "' HTTP/1.1"
            << QStringLiteral("Please wait...");
        QTest::newRow("saveWorkOrder") << Call::SaveWorkOrder << "POST " + enginePath + "WorkOrder/SaveWorkOrder HTTP/1.1"
                                       << QStringLiteral("Saving...");
        QTest::newRow("loadItemTemplates")
            << Call::LoadItemTemplates
            << "GET " + odataPath + "ItemTemplates?$expand=ItemTemplateDetails&$filter=IsEnabled%20eq%20true HTTP/1.1"
            << loading;
        // The name Kit 'A'&x=1 becomes Kit%20''A''%26x%3D1: quotes doubled, then ampersand and
        // equals sign encoded. Left as they are, the last two would read as a parameter named x.
        QTest::newRow("loadItemTemplates by id and name")
            << Call::LoadItemTemplatesByIdAndName
            << "GET " + odataPath
                   + "ItemTemplates?$expand=ItemTemplateDetails&$filter=IsEnabled%20eq%20true%20and%20ItemTemplateId%20eq%207"
                     "%20and%20substringof('Kit%20''A''%26x%3D1',Name) HTTP/1.1"
            << loading;
        QTest::newRow("getWorkOrderSMSMessage")
            << Call::GetWorkOrderSMSMessage << "POST " + enginePath + "WorkOrder/GetSMSMessage HTTP/1.1" << loading;
        QTest::newRow("sendWorkOrderSMS") << Call::SendWorkOrderSMS
                                          << "POST " + enginePath + "WorkOrder/SendSMSNotification HTTP/1.1"
                                          << QStringLiteral("Sending...");
        // Only the two id fields are selected, and the filter joins the order id with the action
        // type RVS, so other actions of the same order do not count.
        QTest::newRow("getDeliveryActionId")
            << Call::GetDeliveryActionId
            << "GET " + odataPath + "OrderActions?$select=OrderActionId,OrderId&$filter=OrderId%20eq%20" + order
                   + "%20and%20ActionType%20eq%20'RVS' HTTP/1.1"
            << loading;
    }
    void sendsItsRequest()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, requestLine);
        QFETCH(QString, overlay);
        auto done = outcome<QString>();
        start(call, done->completion());
        // Checked before the event loop has run again, so the overlay must be up by the time the
        // operation's call returns, not when the request goes out or the reply lands.
        QCOMPARE(ProgressOverlay::current().count(), overlay.isNull() ? 0 : 1);
        if (!overlay.isNull())
            QCOMPARE(ProgressOverlay::current().text(), overlay);
        QVERIFY(done->wait());
        // A completion that ran twice would make a caller act twice, so exactly one call is
        // required, not just at least one.
        QCOMPARE(done->calls, 1);
        // The count is taken inside the completion: the overlay must already be gone when the
        // completion starts, so that whatever it opens or starts is not mixed up with this one.
        QCOMPARE(done->overlayCountDuringCompletion, 0);
        const auto request = server_.requests().first();
        QCOMPARE(request.requestLine, requestLine);
        // Both headers are expected on GET requests too, although those carry no body.
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void postsTheRecordAsItsBody_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("expected"); // members that the body must hold
        QTest::addColumn<QStringList>("absent");
        // The amount is expected as the JSON string "50.0", not as the number 50. QJsonValue
        // compares types as well, so a body with a plain number would fail here.
        QTest::newRow("order action, without its receipt")
            << Call::CreateOrderAction << QByteArray(R"({"ActionType":"RA1","VoucherValue":"50.0"})")
            << QStringList{"Receipts"};
        // "@O" and "@R" stand for the order and the glasses row.
        QTest::newRow("work order with its sale")
            << Call::SaveWorkOrder << QByteArray("{\"OrderId\":\"@O\",\"OrderNumber\":1}") << QStringList{};
        QTest::newRow("work-order transaction") << Call::SaveWorkOrderTransaction
                                                << QByteArray("{\"OrderId\":\"@O\"}") << QStringList{};
        // Store and register are JSON numbers in this record, while AssembleKit holds them as
        // strings; the comparison would reject "3" for 3.
        QTest::newRow("SMS text request")
            << Call::GetWorkOrderSMSMessage
            << QByteArray("{\"StoreId\":3,\"CashRegister\":2,\"OrderId\":\"@O\",\"OrderDetailId\":\"@R\"}")
            << QStringList{};
        QTest::newRow("SMS sending request")
            << Call::SendWorkOrderSMS
            << QByteArray("{\"StoreId\":3,\"CashRegister\":2,\"OrderId\":\"@O\",\"Message\":\"Pronti!\"}")
            << QStringList{};
    }
    void postsTheRecordAsItsBody()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, absent);
        run(call);
        // Only the request is examined. What the operation completes with is the business of
        // completesWithWhatCameBack.
        const QJsonObject body = objectOf(server_.requests().first().body);
        const QJsonObject members =
            objectOf(expected.replace("@O", orderId.toLatin1()).replace("@R", glassesRowId.toLatin1()));
        // Compares just the members named in the row, so the record may gain further members
        // without touching this test. A missing member reads as undefined and does not equal the
        // expected value.
        for (auto it = members.begin(); it != members.end(); ++it)
            QCOMPARE(body.value(it.key()), it.value());
        // Needed because the loop above never notices surplus members: a receipt sent along with
        // the action would go unseen without it.
        for (const QString& key : absent)
            QVERIFY2(!body.contains(key), qPrintable(key));
        // The sale is filled in by the operation and varies too much for the table, so only its
        // presence as an object is required. Both ways of saving an order must carry it.
        if (call == Call::SaveWorkOrder || call == Call::SaveWorkOrderTransaction)
            QVERIFY(body.value("OrderSale").isObject());
    }

    void completesWithWhatCameBack_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("value");

        // The three failures differ in what they prove. The first is an answer with an error
        // status, the second a success status with a body that is not JSON, as a proxy might give,
        // and the third a connection closed with no answer at all.
        const Reply errorObject = Reply::json(500, R"({"odata.error":{"code":"","message":{"value":"down"}}})");
        const Reply notJson = Reply::withStatus(200, "<html>proxy</html>", "text/html");
        const Reply noAnswer = Reply::closeWithoutAnswer();
        const QByteArray get = "GET";
        const QByteArray post = "POST";
        // One operation: its success and its failures (HTTP error, undecodable, no answer).
        const auto rows = [&](const char* name, Call call, const QByteArray& method, const QByteArray& path,
                              const Reply& success, const QString& successValue, const QString& onError,
                              const QString& onUndecodable, const QString& onNoAnswer) {
            // Gives the four rows of an operation a common prefix, for example "loadWorkOrder:
            // success" and "loadWorkOrder: no answer", so that a single one can be run by name.
            const QByteArray base = name;
            QTest::newRow((base + ": success").constData()) << call << method << path << success << successValue;
            QTest::newRow((base + ": HTTP error").constData()) << call << method << path << errorObject << onError;
            QTest::newRow((base + ": undecodable").constData()) << call << method << path << notJson << onUndecodable;
            QTest::newRow((base + ": no answer").constData()) << call << method << path << noAnswer << onNoAnswer;
        };
        const QByteArray orders = odataPath + "Orders";
        const QByteArray actions = odataPath + "OrderActions";
        // The word that text() writes for an empty optional, not a null QString; the two would not
        // compare equal.
        const QString null = QStringLiteral("null");

        rows("searchWorkOrders", Call::SearchWorkOrders, get, orders,
             Reply::json(200, R"({"value":[{"OrderId":"0A000000-0000-4000-8000-000000000009"}]})"), "true", null, null,
             null);
        // Without a search text, an empty answer is reported as false, which still differs from
        // the null of a failed call.
        QTest::newRow("searchWorkOrders: nothing found") << Call::SearchWorkOrders << get << orders
                                                         << Reply::json(200, R"({"value":[]})") << "false";
        // With a text, the same empty answer counts as true: the search worked and its result is
        // no orders. searchPagesReplaceOrAppend shows that the list is emptied in this case.
        QTest::newRow("searchWorkOrders: nothing found for a text")
            << Call::SearchWorkOrdersOfAContactWithText << get << orders << Reply::json(200, R"({"value":[]})")
            << "true";
        // A plain bool leaves no room for reasons, so error status, unreadable body and lost
        // connection all become false.
        rows("loadWorkOrder", Call::LoadWorkOrder, get, orders,
             Reply::json(200, R"({"value":[{"OrderId":"0A000000-0000-4000-8000-000000000001","OrderNumber":9}]})"),
             "true", "false", "false", "false");
        // An order that is not there counts as a failed load, unlike the details and actions
        // below, where an empty list is a valid answer and gives true.
        QTest::newRow("loadWorkOrder: empty list") << Call::LoadWorkOrder << get << orders
                                                   << Reply::json(200, R"({"value":[]})") << "false";
        rows("getWorkOrderModifyTime", Call::GetWorkOrderModifyTime, get, orders,
             Reply::json(200, R"({"value":[{"ModifyTime":"2024-04-03T11:00:00"}]})"), "2024-04-03 11:00:00", null,
             null, null);
        // A row without the field gives the same null as a failed call, so the caller cannot tell
        // from the value which of the two happened.
        QTest::newRow("getWorkOrderModifyTime: no time") << Call::GetWorkOrderModifyTime << get << orders
                                                         << Reply::json(200, R"({"value":[{}]})") << null;
        rows("findWorkOrder", Call::FindWorkOrder, get, orders,
             Reply::json(200, R"({"value":[{"OrderId":"0A000000-0000-4000-8000-000000000001","OrderNumber":9}]})"),
             "number 9", null, null, null);
        // The answer holds an order, but its id ends in 2 where 1 was asked for. The operation
        // must compare ids itself and not take the first row on faith.
        QTest::newRow("findWorkOrder: none of that id")
            << Call::FindWorkOrder << get << orders
            << Reply::json(200, R"({"value":[{"OrderId":"0A000000-0000-4000-8000-000000000002","OrderNumber":9}]})")
            << "none filed";
        // The usual pattern of a write with a result code: 0 is "done", a 500 is "lost 500" and
        // not a refusal, and an answer that cannot be read or never came is "lost" with no status.
        rows("removeExistingRVSAction", Call::RemoveExistingRVSAction, get, odataPath + "RemoveExistingRVSAction",
             Reply::json(200, R"({"ResultCode":0})"), "done", "lost 500", "lost", "lost");
        // The HTTP status is 200 and the refusal sits in the body alone, so a non-zero ResultCode
        // must win over the status; the status is still kept in the description.
        QTest::newRow("removeExistingRVSAction: refused by its code")
            << Call::RemoveExistingRVSAction << get << odataPath + "RemoveExistingRVSAction"
            << Reply::json(200, R"({"ResultCode":3,"ResultMessage":"Consegna fatturata"})") << "refused 200: Consegna fatturata";
        rows("loadWorkOrderDetails", Call::LoadWorkOrderDetails, get, odataPath + "OrderDetails",
             Reply::json(200, R"({"value":[]})"), "true", "false", "false", "false");
        rows("loadWorkOrderActions", Call::LoadWorkOrderActions, get, actions, Reply::json(200, R"({"value":[]})"),
             "true", "false", "false", "false");
        rows("hasOrderActionForReceipt", Call::HasOrderActionForReceipt, get, actions,
             Reply::json(200, R"({"value":[{"OrderActionId":"x"}]})"), "true", null, null, null);
        // An empty list is a definite no. The failures above give null instead, so a caller can
        // avoid taking an outage for "no action yet".
        QTest::newRow("hasOrderActionForReceipt: none") << Call::HasOrderActionForReceipt << get << actions
                                                        << Reply::json(200, R"({"value":[]})") << "false";
        // An entity post: a 2xx is done whatever its body.
        rows("createOrderAction", Call::CreateOrderAction, post, actions, Reply::withStatus(201), "done", "lost 500",
             "done", "lost");
        // A 400 is a refusal and takes its reason from Message, where the 500 above is "lost": the
        // two status classes must not be treated alike.
        QTest::newRow("createOrderAction: refused with its reason")
            << Call::CreateOrderAction << post << actions << Reply::json(400, R"({"Message":"Azione non valida"})")
            << "refused 400: Azione non valida";
        rows("confirmOrderAndDetails", Call::ConfirmOrderAndDetails, get, odataPath + "ConfirmOrderAndDetails",
             Reply::json(200, R"({"value":true})"), "true", "false", "false", "false");
        // The server's own false and any failure end in the same value, so false here means "not
        // confirmed" and no more.
        QTest::newRow("confirmOrderAndDetails: refused") << Call::ConfirmOrderAndDetails << get
                                                         << odataPath + "ConfirmOrderAndDetails"
                                                         << Reply::json(200, R"({"value":false})") << "false";
        rows("saveWorkOrderTransaction", Call::SaveWorkOrderTransaction, post, enginePath + "Transaction/SaveWorkOrder",
             Reply::json(200, R"({"TransactionId":"0F000000-0000-4000-8000-000000000001","ResultCode":0})"),
             "done", "lost 500", "lost", "lost");
        // Message and details are joined with "; ", giving "Ordine bloccato; riga 2".
        QTest::newRow("saveWorkOrderTransaction: refused by its code")
            << Call::SaveWorkOrderTransaction << post << enginePath + "Transaction/SaveWorkOrder"
            << Reply::json(200, R"({"ResultCode":2,"ResultMessage":"Ordine bloccato","ResultErrorDetails":"riga 2"})")
            << "refused 200: Ordine bloccato; riga 2";
        // The body says ResultCode 0, yet the status is 400. The status is decisive, so a zero
        // code in the body must not turn a refused request into a finished one.
        QTest::newRow("saveWorkOrderTransaction: refused by status, a code in the body")
            << Call::SaveWorkOrderTransaction << post << enginePath + "Transaction/SaveWorkOrder"
            << Reply::json(400, R"({"Message":"Richiesta non valida","ResultCode":0})") << "refused 400: Richiesta non valida";
        // Judged by its status alone: an empty 200 is true and so is a 200 with an unreadable
        // body. It is the one GET in this table for which that body is not a failure.
        rows("assembleKit", Call::AssembleKit, get, odataPath + "WSOrdersAssembleKit", Reply::withStatus(200), "true",
             "false", "true", "false");
        rows("saveWorkOrder", Call::SaveWorkOrder, post, enginePath + "WorkOrder/SaveWorkOrder",
             Reply::json(200, R"({"ResultCode":0})"), "done", "lost 500", "lost", "lost");
        QTest::newRow("saveWorkOrder: refused") << Call::SaveWorkOrder << post << enginePath + "WorkOrder/SaveWorkOrder"
                                                << Reply::json(200, R"({"ResultCode":1,"ResultMessage":"x"})")
                                                << "refused 200: x";
        // An object that decodes but has no ResultCode is "lost", not "done". Treating the missing
        // code as 0 would report a save that nothing confirmed.
        QTest::newRow("saveWorkOrder: no result code") << Call::SaveWorkOrder << post
                                                       << enginePath + "WorkOrder/SaveWorkOrder"
                                                       << Reply::json(200, R"({"ResultMessage":"x"})") << "lost";
        rows("loadItemTemplates", Call::LoadItemTemplates, get, odataPath + "ItemTemplates",
             Reply::json(200, R"({"value":[{"ItemTemplateId":7},{"ItemTemplateId":8}]})"), "2 items", null, null, null);
        rows("getWorkOrderSMSMessage", Call::GetWorkOrderSMSMessage, post, enginePath + "WorkOrder/GetSMSMessage",
             Reply::json(200, R"({"Message":"Pronti!","ResultCode":0})"), "Message=Pronti!", "lost 500", "lost",
             "lost");
        // A refusal is never an empty text.
        QTest::newRow("getWorkOrderSMSMessage: refused without a reason")
            << Call::GetWorkOrderSMSMessage << post << enginePath + "WorkOrder/GetSMSMessage" << Reply::withStatus(400)
            << "refused 400";
        rows("sendWorkOrderSMS", Call::SendWorkOrderSMS, post, enginePath + "WorkOrder/SendSMSNotification",
             Reply::json(200, R"({"ResultCode":0})"), "done", "lost 500", "lost", "lost");
        // The value is the action's id itself. No such action and a failed call both give null, as
        // the next row shows.
        rows("getDeliveryActionId", Call::GetDeliveryActionId, get, actions,
             Reply::json(200, R"({"value":[{"OrderActionId":"0B000000-0000-4000-8000-000000000001"}]})"), actionId,
             null, null, null);
        QTest::newRow("getDeliveryActionId: none") << Call::GetDeliveryActionId << get << actions
                                                   << Reply::json(200, R"({"value":[]})") << null;
    }
    void completesWithWhatCameBack()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Reply, reply);
        QFETCH(QString, value);
        // The reply is registered under the bare path, while the requests carry a query; matching
        // therefore does not depend on the exact parameters, which sendsItsRequest checks.
        server_.on(method, path, reply);
        const auto done = run(call);
        QCOMPARE(done->calls, 1);
        QCOMPARE(done->value, value);
        // Failure values such as "false" or "null" are also what an operation gives when it
        // rejects an id and sends nothing. Requiring a request proves that the value came from the
        // reply.
        QVERIFY(!server_.requests().isEmpty());
    }

    void identifiersOfAnotherFormSendNothing_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("value");
        // Its apostrophe would close the guid literal and the rest would become a condition of its
        // own in the filter. A check for the id's form has to stop it before the address is built.
        const QString injected = QStringLiteral("x') or (1 eq 1");
        QTest::newRow("loadWorkOrder") << Call::LoadWorkOrder << injected << "false";
        QTest::newRow("loadWorkOrderDetails") << Call::LoadWorkOrderDetails << injected << "false";
        QTest::newRow("confirmOrderAndDetails") << Call::ConfirmOrderAndDetails << injected << "false";
        QTest::newRow("getDeliveryActionId") << Call::GetDeliveryActionId << injected << "null";
    }
    void identifiersOfAnotherFormSendNothing()
    {
        QFETCH(Call, call);
        QFETCH(QString, orderId);
        QFETCH(QString, value);
        // Replaces the valid id from init(). The column has the same name as the constant at the
        // top, so inside this function orderId is the row's value.
        state()._workOrder->OrderId = orderId;
        // The caller sees the same value as after a failed call, and the completion still has to
        // run; an operation that just returned early would leave the caller waiting.
        QCOMPARE(run(call)->value, value);
        QVERIFY(server_.requests().isEmpty());
    }

    void kitAndActionIdsOfAnotherFormSendNothing_data()
    {
        QTest::addColumn<QString>("storeId"); // null: none
        QTest::addColumn<QString>("parentId");
        // Put into the query unchecked, this would give the request a second CashRegister
        // parameter beside the register 2 of the kit.
        QTest::newRow("store id with a parameter") << "3&CashRegister=9" << glassesRowId;
        QTest::newRow("no store id") << QString() << glassesRowId;
        QTest::newRow("parent that is not an id") << "3" << "x' or 1 eq 1";
    }
    void kitAndActionIdsOfAnotherFormSendNothing()
    {
        QFETCH(QString, storeId);
        QFETCH(QString, parentId);
        // Answers the one call that may go out. Nothing is set up for the kit itself, because each
        // row gives it a value that must stop it.
        server_.on("GET", odataPath + "RemoveExistingRVSAction", Reply::json(200, R"({"ResultCode":0})"));
        AssembleKit kit;
        // A null column leaves the field of the record unset, which is a different case from an
        // empty or malformed text.
        if (!storeId.isNull())
            kit.storeId = storeId;
        kit.cashRegister = QStringLiteral("2");
        kit.parentId = parentId;
        auto assembled = outcome<bool>();
        state().assembleKit(kit, assembled->completion());
        QVERIFY(assembled->wait());
        // False in all three rows: one bad or missing part is enough, even when the other parts
        // are in order.
        QVERIFY(!assembled->value);

        auto removed = outcome<WriteOutcome>();
        // The parent id is reused as an action id. In the first two rows it is a proper id and the
        // call goes through; in the third it is not, and this operation must hold it back too.
        state().removeExistingRVSAction(parentId, removed->completion());
        QVERIFY(removed->wait());
        QCOMPARE(removed->value.isDone(), parentId == glassesRowId);
        // With a proper id exactly one request is recorded, the removal. Had the kit call also
        // sent something, the count would be 2.
        if (parentId == glassesRowId)
            QCOMPARE(server_.requests().size(), 1);
        else
            QVERIFY(server_.requests().isEmpty());
    }

    void searchPagesReplaceOrAppend()
    {
        server_.on("GET", odataPath + "Orders",
                   Reply::json(200, R"({"value":[{"OrderNumber":1},{"OrderNumber":2}]})"));
        // A leftover from an earlier search. Skip 0 starts a new list, so it must vanish: the size
        // becomes 2, not 3.
        state()._workOrders = {std::make_shared<WorkOrder>()};
        auto first = outcome<std::optional<bool>>();
        state().searchWorkOrders(nullptr, 2, 0, std::nullopt, first->completion());
        QVERIFY(first->wait());
        QCOMPARE(state()._workOrders.size(), 2);

        auto next = outcome<std::optional<bool>>();
        // Skip 2 asks for the following page, and its rows go behind the ones present: 2 + 2 = 4.
        // Index 2 is then the first row of the second page, with number 1 again since both pages
        // get the same reply.
        state().searchWorkOrders(nullptr, 2, 2, std::nullopt, next->completion());
        QVERIFY(next->wait());
        QCOMPARE(state()._workOrders.size(), 4);
        QCOMPARE(state()._workOrders[2]->OrderNumber, 1);

        server_.clear();
        // A failed search with skip 0 must not clear the list in advance: all 4 orders stay and
        // the value is empty. The list may be replaced only once an answer is there.
        server_.on("GET", odataPath + "Orders", Reply::withStatus(503));
        auto failed = outcome<std::optional<bool>>();
        state().searchWorkOrders(nullptr, 2, 0, std::nullopt, failed->completion());
        QVERIFY(failed->wait());
        QVERIFY(!failed->value);
        QCOMPARE(state()._workOrders.size(), 4);

        server_.clear();
        server_.on("GET", odataPath + "Orders", Reply::json(200, R"({"value":[]})"));
        auto nothing = outcome<std::optional<bool>>();
        // Here no match is a result, so the value is true and the 4 orders are removed; keeping
        // them would show orders that do not match the text.
        state().searchWorkOrders(nullptr, 2, 0, QStringLiteral("zzz"), nothing->completion());
        QVERIFY(nothing->wait());
        QCOMPARE(nothing->value, std::optional<bool>(true));
        QVERIFY(state()._workOrders.isEmpty());
    }

    void loadedRowsWithAQuantityAreGroupedUnderTheirParents()
    {
        // The rows come in an awkward order: a child before its parent, then a row of quantity 0,
        // then the parent, then another child. Quantities are JSON strings, as in the service's
        // decimal format, and must still be read as numbers.
        const QByteArray rows = R"({"value":[
            {"OrderDetailId":"L","ParentOrderDetailId":"G","RowType":"LNR","OrderedQuantity":"1.0"},
            {"OrderDetailId":"X","RowType":"OTH","OrderedQuantity":"0.0"},
            {"OrderDetailId":"G","RowType":"GL","OrderedQuantity":"1.0"},
            {"OrderDetailId":"F","ParentOrderDetailId":"G","RowType":"FRM","OrderedQuantity":"2.0"}]})";
        server_.on("GET", odataPath + "OrderDetails", Reply::json(200, rows));
        // A row from before the load. It must not survive, since a successful load replaces the
        // rows and does not add to them.
        state()._workOrder->OrderDetail = {detailRow("OLD", "OTH", 1)};
        auto done = outcome<bool>();
        state().loadWorkOrderDetails(state()._workOrder, done->completion());
        QVERIFY(done->wait());
        QVERIFY(done->value);
        QStringList ids;
        for (const auto& row : state()._workOrder->OrderDetail)
            ids << row->OrderDetailId;
        // X is dropped for its zero quantity and OLD is replaced. G comes first, followed by its
        // children, and the FRM row F stands before the LNR row L although L arrived earlier, so
        // the order does not simply follow the reply.
        QCOMPARE(ids, (QStringList{"G", "F", "L"}));
    }

    void failedLoadsKeepTheRowsAndActions_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("HTTP error") << Reply::json(500, R"({"odata.error":{}})");
        QTest::newRow("undecodable") << Reply::withStatus(200, "oops", "text/plain");
        QTest::newRow("no answer") << Reply::closeWithoutAnswer();
    }
    void failedLoadsKeepTheRowsAndActions()
    {
        QFETCH(Reply, reply);
        server_.on("GET", odataPath + "OrderDetails", reply);
        server_.on("GET", odataPath + "OrderActions", reply);
        const auto order = state()._workOrder;
        // Rows and an action are in place beforehand, so that a load which cleared them before its
        // reply came, or on failure, would be caught by the sizes at the end.
        order->OrderDetail = {detailRow("G", "GL", 1), detailRow("F", "FRM", 1, "G")};
        order->OrderAction = {std::make_shared<WorkOrderAction>()};
        auto rows = outcome<bool>();
        // Both loads are started before either is waited for, so they are under way together and
        // each must report its own failure.
        state().loadWorkOrderDetails(order, rows->completion());
        auto actions = outcome<bool>();
        state().loadWorkOrderActions(order, actions->completion());
        QVERIFY(rows->wait());
        QVERIFY(actions->wait());
        QVERIFY(!rows->value);
        QVERIFY(!actions->value);
        QCOMPARE(order->OrderDetail.size(), 2);
        QCOMPARE(order->OrderAction.size(), 1);
    }

    // Rows and actions go only into the order they were asked for: a reply that lands after
    // the screens have opened another order leaves that one alone. The same order read
    // again (a new object of the same id) takes them.
    void loadedRowsAndActionsGoOnlyToTheirOrder_data()
    {
        QTest::addColumn<QString>("currentWhenTheReplyLands"); // "other", "same id", "none"
        QTest::addColumn<bool>("applied");
        QTest::newRow("another order by then") << "other" << false;
        QTest::newRow("the same order read again") << "same id" << true;
        QTest::newRow("no current order") << "none" << false;
    }
    void loadedRowsAndActionsGoOnlyToTheirOrder()
    {
        QFETCH(QString, currentWhenTheReplyLands);
        QFETCH(bool, applied);
        // Long enough for the current order to be swapped while both requests are still open.
        // Without the delay the test would still depend on the event loop alone to keep the
        // replies back.
        const auto slow = std::chrono::milliseconds(150);
        server_.on("GET", odataPath + "OrderDetails",
                   Reply::json(200, R"({"value":[{"OrderDetailId":"N","RowType":"OTH","OrderedQuantity":"1.0"}]})")
                       .after(slow));
        server_.on("GET", odataPath + "OrderActions",
                   Reply::json(200, R"({"value":[{"OrderActionId":"0B000000-0000-4000-8000-000000000002"}]})")
                       .after(slow));
        // Keeps the original object reachable after the swap, so the test can check at the end
        // what happened to it.
        const auto asked = state()._workOrder;
        auto rows = outcome<bool>();
        state().loadWorkOrderDetails(asked, rows->completion());
        auto actions = outcome<bool>();
        state().loadWorkOrderActions(asked, actions->completion());

        std::shared_ptr<WorkOrder> current;
        if (currentWhenTheReplyLands != "none") {
            current = std::make_shared<WorkOrder>();
            // The id is given in lower case while the request was made in upper case: the two must
            // count as the same order, so the comparison has to ignore case. For "other", the new
            // order simply does not get this id.
            if (currentWhenTheReplyLands == "same id")
                current->OrderId = orderId.toLower();
            current->OrderDetail = {detailRow("KEPT", "OTH", 1)};
            // This action has no OrderActionId, whereas the one in the reply has. Whether the
            // first action holds an id therefore shows whether the reply was applied.
            current->OrderAction = {std::make_shared<WorkOrderAction>()};
        }
        state()._workOrder = current;
        QVERIFY(rows->wait());
        QVERIFY(actions->wait());
        // A reply that is not applied is reported as false, even though the server answered
        // properly, so a caller does not go on as if the rows were loaded.
        QCOMPARE(rows->value, applied);
        QCOMPARE(actions->value, applied);
        if (current) {
            QCOMPARE(current->OrderDetail.first()->OrderDetailId, QString::fromLatin1(applied ? "N" : "KEPT"));
            QCOMPARE(current->OrderAction.first()->OrderActionId.has_value(), applied);
        }
        // The object the load was asked for stays empty in each case. With the same id, the rows
        // go into the object that is current when the reply lands, not into the one passed in.
        QVERIFY(asked->OrderDetail.isEmpty());
        // The "none" row leaves a null pointer in the shared controller, and init() writes to
        // _workOrder; an order is put back for whatever runs next.
        state()._workOrder = std::make_shared<WorkOrder>();
    }

    void loadedOrderReplacesTheCurrentOne()
    {
        server_.on("GET", odataPath + "Orders",
                   Reply::json(200, R"({"value":[{"OrderId":"0A000000-0000-4000-8000-000000000001","OrderNumber":9,)"
                                    R"("Contacts":{"ContactId":"0C000000-0000-4000-8000-000000000001"}}]})"));
        // Held to show that loading puts a new object in place instead of filling the old one.
        // Code that kept a pointer from before the load still sees the earlier order.
        const auto before = state()._workOrder;
        auto done = outcome<bool>();
        state().loadWorkOrder(done->completion());
        QVERIFY(done->wait());
        QVERIFY(state()._workOrder != before);
        QCOMPARE(state()._workOrder->OrderNumber, 9);
        QCOMPARE(state()._workOrder->contact->ContactId, orderContactId);
    }

    void createdActionLosesItsReceipt()
    {
        server_.on("POST", odataPath + "OrderActions", Reply::withStatus(201));
        // The receipt is removed from the caller's own object, not from a copy made for sending.
        // Whoever still needs the receipt after the call must hold a pointer to it separately.
        auto action = std::make_shared<WorkOrderAction>();
        action->receipt = std::make_shared<Receipt>();
        auto done = outcome<WriteOutcome>();
        state().createOrderAction(action, done->completion());
        QVERIFY(done->wait());
        QVERIFY(!action->receipt);
    }

    void savedTransactionIdIsKeptOnlyFromAReply_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("kept");
        QTest::newRow("saved") << Reply::json(200, R"({"TransactionId":"0F000000-0000-4000-8000-000000000001",)"
                                                   R"("TransactionNumber":5,"ResultCode":0})")
                               << true;
        QTest::newRow("error object") << Reply::json(500, R"({"Message":"An error has occurred."})") << false;
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << false;
    }
    void savedTransactionIdIsKeptOnlyFromAReply()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, kept);
        server_.on("POST", enginePath + "Transaction/SaveWorkOrder", reply);
        // A recognisable earlier value, so that "kept as it was" can be told from "cleared" when
        // the save fails.
        const QUuid former = QUuid::fromString(QStringLiteral("{01000000-0000-4000-8000-000000000001}"));
        state().transactionId = former;
        auto done = outcome<WriteOutcome>();
        state().saveWorkOrderTransaction(state()._workOrder, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value.isDone(), kept);
        // Compared as QUuid, so the upper case of the reply and the lower case here do not matter.
        // After an error or a lost call the former id must remain, not become empty.
        QCOMPARE(state().transactionId,
                 std::optional<QUuid>(kept ? QUuid::fromString(QStringLiteral("{0f000000-0000-4000-8000-000000000001}"))
                                           : former));
        // The outcome carries the reply's body, so a caller can read further members such as the
        // number from it without the controller storing them.
        if (kept)
            QCOMPARE(done->value.body.value("TransactionNumber").toInteger(), 5);
    }

    void refusedSaveWritesTheServersMessage()
    {
        // Static because the message handler is a plain function pointer: a lambda can convert to
        // one only if it captures nothing, and it can still reach a static. The list outlives the
        // call, hence the clear() below.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines << message; });
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard puts the
        // earlier handler and the default filter rules back on that path too, so later tests do
        // not log into this list.
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        // Switches on all levels of the brevan categories, so that the line is caught whatever its
        // level and default setting.
        QLoggingCategory::setFilterRules(QStringLiteral("brevan.*=true"));
        server_.on("POST", enginePath + "WorkOrder/SaveWorkOrder",
                   Reply::json(200, R"({"ResultCode":2,"ResultMessage":"Ordine bloccato"})"));
        auto done = outcome<WriteOutcome>();
        state().saveWorkOrder(state()._workOrder, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value.describe(), QStringLiteral("refused 200: Ordine bloccato"));
        // contains() on a string list matches whole entries, so the server's message must be
        // logged as a line of its own, without a prefix.
        QVERIFY(lines.contains(QStringLiteral("Ordine bloccato")));
    }

    // A product row is priced by the engine's reply, or keeps its manual discount when none
    // came. A glasses row alone sends an empty component cart, and a failed call is still a
    // failure: the order keeps its totals and is not marked recalculated.
    void orderIsPricedThroughTheBackOffice_data()
    {
        // Crosses two kinds of row with three replies. The glasses rows have no items to be
        // priced, which makes it easy to report success without looking at the reply; their two
        // failing rows guard against that.
        QTest::addColumn<bool>("glassesAlone");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("priced");
        const Reply error = Reply::json(500, R"({"Message":"An error has occurred."})");
        // The engine answers with a gross price of 90 in place of 100 and one effect worth 9.
        // These are the numbers that the product row must show afterwards.
        QTest::newRow("priced") << false
                                << Reply::json(200, R"({"ShoppingCart":{"Items":[{"RowNumber":1,)"
                                                    R"("GrossUnitValueVatIncluded":90,"Quantity":"1.0",)"
                                                    R"("Effects":[{"EffectCategory":"PRV","RowDiscountValue":9,)"
                                                    R"("DiscountCauseId":4,"PromotionId":8}]}]},"ResultCode":0})")
                                << true;
        QTest::newRow("engine error") << false << error << false;
        QTest::newRow("no answer") << false << Reply::closeWithoutAnswer() << false;
        QTest::newRow("glasses alone, priced")
            << true << Reply::json(200, R"({"ShoppingCart":{"Items":[]},"ResultCode":0})") << true;
        QTest::newRow("glasses alone, engine error") << true << error << false;
        QTest::newRow("glasses alone, no answer") << true << Reply::closeWithoutAnswer() << false;
    }
    void orderIsPricedThroughTheBackOffice()
    {
        QFETCH(bool, glassesAlone);
        QFETCH(Reply, reply);
        QFETCH(bool, priced);
        server_.on("POST", enginePath + "ShoppingCartV2", reply);
        auto order = std::make_shared<WorkOrder>();
        auto row = detailRow(glassesRowId, glassesAlone ? "GL" : "OTH", 1);
        // The item in the reply also has RowNumber 1; the two must agree for the reply to concern
        // this row.
        row->OrderDetailRowNumber = 1;
        row->GrossUnitValueVatIncluded = 100;
        // The starting state is consistent: gross 100 less a manual discount of 20 gives the net
        // 80 set below for the row and the order.
        row->addDiscount(1, WorkOrderDiscountType::MA, std::nullopt, 20);
        row->NetRowValueVatIncluded = 80;
        order->OrderDetail = {row};
        order->NetValueVatIncluded = 80;
        auto done = outcome<bool>();
        // Works on an order of its own, not on the controller's current one; the pricing request
        // still goes to the fake server.
        order->recalculate(true, done->completion());
        QVERIFY(done->wait());
        QCOMPARE(done->value, priced);
        QCOMPARE(order->isRecalculated, priced);
        // The replies here carry no order total, and a priced order ends at 0. After a failure the
        // 80 from before must stand, since a total from a half-finished pricing would look like a
        // real one.
        QCOMPARE(order->NetValueVatIncluded, priced ? 0.0 : 80.0);
        const QJsonObject sent = objectOf(server_.requests().first().body);
        // The request is sent in each case. A product row is one item, while a glasses row on its
        // own adds none, so its cart goes out empty.
        QCOMPARE(sent.value("Items").toArray().size(), glassesAlone ? 0 : 1);
        // The remaining checks concern a priced product row, and the glasses row was in no cart.
        if (glassesAlone)
            return;
        // One discount in either case: the engine's PR discount of 9 takes the place of the manual
        // MA one of 20 and is not added to it. When no price came, the manual discount and the
        // gross price of 100 stay.
        QCOMPARE(row->discounts->size(), 1);
        QCOMPARE(row->discounts->first()->DiscountType, QString::fromLatin1(priced ? "PR" : "MA"));
        QCOMPARE(row->DiscountValue, std::optional<double>(priced ? 9 : 20));
        QCOMPARE(row->GrossUnitValueVatIncluded, priced ? 90.0 : 100.0);
    }
};

// The class carries Q_OBJECT inside a .cpp file, so its .moc file has to be included after the
// class definition; without it the slots that Qt Test runs would have no meta-object code.
BREVAN_TEST(WorkOrderOperationsTests)
#include "WorkOrderOperationsTests.moc"
