// The simulated store's work orders and customer documents, read through the app's own
// operations: an order of every state with its customer, rows and actions, the store's list
// of orders, and a customer's documents.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/Contact.h"
#include "records/DocumentRecords.h"
#include "records/LoyaltyRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"

#include <QImage>
#include <QSet>
#include <QtTest>
#include <cmath>

using namespace sim_testing;

namespace {
// The two ids are compared without regard to case, so the same guid written in capitals by one
// side and in small letters by the other still counts as one. Comparing with == would tell them
// apart.
bool sameId(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The pattern has neither a zone nor fractions of a second, so the result is in local time. Text
// that carries either of them, or a value that is not text, gives an invalid QDateTime.
QDateTime localTime(const QJsonValue& text)
{
    return QDateTime::fromString(text.toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}
}

// Each test builds its own SimulatedStore, so nothing one test does reaches another. The app's
// operations answer later: a test hands over a completion, waits for it, and only then reads the
// value or the lists the operation left in the StateController.
class StoreOrdersTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // There is one row for each SaleState from 0 to 6. The glasses header has its own numbering,
    // which does not follow the sale's: a sale in state 2 has its header in state 4, and a closed
    // sale, 5, has it in 2.
    void ordersOfEveryStateReadWhole_data()
    {
        // The casts to qint64 in the rows are needed: QtTest checks each value against the exact
        // type of its column, and a plain 0 would be an int.
        QTest::addColumn<qint64>("saleState");
        QTest::addColumn<qint64>("rowState"); // the glasses header's
        QTest::addColumn<QString>("actions"); // their types, in order
        QTest::newRow("quotation") << qint64(0) << qint64(0) << "";
        QTest::newRow("not confirmed") << qint64(1) << qint64(1) << "";
        QTest::newRow("preparing") << qint64(2) << qint64(4) << "RA1";
        // The action types are written as the test joins them, with one space between: the list
        // RA1, RAN becomes "RA1 RAN". A different order or a missing action therefore fails the
        // comparison.
        QTest::newRow("partially ready") << qint64(3) << qint64(10) << "RA1 RAN";
        QTest::newRow("ready") << qint64(4) << qint64(9) << "RA1 SMS";
        QTest::newRow("closed") << qint64(5) << qint64(2) << "RA1 SMS RVS";
        QTest::newRow("canceled") << qint64(6) << qint64(11) << "CCC";
    }
    // Picks the first seeded order in the wanted state, then follows the app's path to it: search
    // by customer, load the order, load its rows, load its actions. What the app read is compared
    // at each step with the office's own data or with what an earlier step loaded.
    void ordersOfEveryStateReadWhole()
    {
        QFETCH(qint64, saleState);
        QFETCH(qint64, rowState);
        QFETCH(QString, actions);
        SimulatedStore store;
        StateController& state = store.connect();
        const sim::StoreData& data = store.office->data();
        QJsonObject seeded;
        // The first match is enough. toInteger gives 0 for a missing number, so an order without a
        // SaleState would be taken for a quotation.
        for (const QJsonValue& value : data.workOrders()) {
            if (value.toObject().value(QLatin1String("SaleState")).toInteger() == saleState) {
                seeded = value.toObject();
                break;
            }
        }
        QVERIFY(!seeded.isEmpty());
        const QString orderId = seeded.value(QLatin1String("OrderId")).toString();
        const QJsonObject customer = data.customerById(seeded.value(QLatin1String("CreateContactId")).toString()).value();

        // Among its customer's orders, newest first.
        auto contact = std::make_shared<Contact>();
        // Only the id is filled in, as that is what the search is to narrow by; the loop below
        // checks that each order returned belongs to this customer.
        contact->ContactId = customer.value(QLatin1String("ContactId")).toString();
        auto listed = outcome<std::optional<bool>>();
        state.searchWorkOrders(contact, 20, 0, std::nullopt, listed->completion());
        QVERIFY(listed->wait());
        // The whole optional is compared, so an answer of false and no answer at all both fail.
        QCOMPARE(listed->value, std::optional(true));
        std::shared_ptr<WorkOrder> found;
        for (qsizetype i = 0; i < state._workOrders.size(); ++i) {
            const auto& order = state._workOrders.at(i);
            QVERIFY(sameId(order->CreateContactId.value_or(QString()), contact->ContactId));
            QCOMPARE(order->contact->LastName, customer.value(QLatin1String("LastName")).toString());
            // Two orders may share a creation time, hence >= and not >. The first order has none
            // before it to compare with.
            if (i > 0)
                QVERIFY(state._workOrders.at(i - 1)->CreateTime >= order->CreateTime);
            if (sameId(order->OrderId, orderId))
                found = order;
        }
        // The search asked for 20 orders from the start, so this also fails if the seeded order
        // comes later than the customer's twentieth.
        QVERIFY(found);

        // Loaded with its customer's card and card type and the consents the customer gave.
        state._workOrder = found;
        auto loaded = outcome<bool>();
        state.loadWorkOrder(loaded->completion());
        QVERIFY(loaded->wait());
        QVERIFY(loaded->value);
        // Taken from the state again after the load, so the checks hold whether the load filled
        // the found object or put another in its place.
        const auto order = state._workOrder;
        QCOMPARE(order->SaleState, saleState);
        QVERIFY(!order->saleStateText().isEmpty());
        QCOMPARE(order->OrderNumber, seeded.value(QLatin1String("OrderNumber")).toInteger());
        QVERIFY(order->contact->FidelityCard && order->contact->FidelityCard->fidelityCardType);
        // Compared as an optional, so a consent that was not loaded fails even where the
        // customer's answer was false.
        QCOMPARE(order->contact->AuthMarketingNotifications,
                 std::optional(customer.value(QLatin1String("AuthMarketingNotifications")).toBool()));
        QVERIFY(order->fidelityPoints() > 0);
        auto modified = outcome<std::optional<QDateTime>>();
        state.getWorkOrderModifyTime(modified->completion());
        QVERIFY(modified->wait());
        // Both times must be there before the next line dereferences them; a failed QVERIFY leaves
        // the test function at once. The action times further down rely on ModifyTime being set
        // too.
        QVERIFY(modified->value && order->ModifyTime);
        QCOMPARE(*modified->value, *order->ModifyTime);

        // The glasses' header over a frame and two lenses of the catalogue, at its prices.
        auto rows = outcome<bool>();
        state.loadWorkOrderDetails(order, rows->completion());
        QVERIFY(rows->wait());
        QVERIFY(rows->value);
        QStringList types;
        for (const auto& row : std::as_const(order->OrderDetail))
            types << row->RowType.value_or(QString());
        // The order of the rows matters for what follows: first() is taken as the header and
        // mid(1) as its three components.
        QCOMPARE(types, QStringList({"GL", "FRM", "LNR", "LNL"}));
        const auto& header = order->OrderDetail.first();
        QCOMPARE(header->SaleState, rowState);
        QVERIFY(header->orderDetailGlasses && header->orderDetailGlasses->LensRightSphere);
        // The header's value is already the sum of its components, so only the three rows under it
        // are added up. With components of 100, 50 and 50 the header and the order must both say
        // 200; adding all four rows would give 400.
        double components = 0;
        for (const auto& row : order->OrderDetail.mid(1)) {
            QVERIFY(sameId(row->ParentOrderDetailId.value_or(QString()), header->OrderDetailId));
            const auto product = data.productByCode(row->ProductCode.value_or(QString()));
            QVERIFY(product);
            QCOMPARE(row->GrossUnitValueVatIncluded, product->value(QLatin1String("SalePrice")).toDouble());
            components += row->NetRowValueVatIncluded;
        }
        QCOMPARE(header->NetRowValueVatIncluded, components);
        QCOMPARE(order->NetValueVatIncluded, components);

        // Its actions in order, in its time; a paid one with its receipt, which is the order's.
        auto done = outcome<bool>();
        state.loadWorkOrderActions(order, done->completion());
        QVERIFY(done->wait());
        QVERIFY(done->value);
        QStringList actionTypes;
        for (const auto& action : std::as_const(order->OrderAction)) {
            actionTypes << action->ActionType.value_or(QString());
            // An action comes strictly after the order's creation and no later than its last
            // change, though it may be that very change.
            QVERIFY(action->CreateTime && *action->CreateTime > order->CreateTime && *action->CreateTime <= *order->ModifyTime);
            if (!action->ReceiptId)
                continue;
            // Having a ReceiptId is not enough: the receipt itself must have been loaded with the
            // action for the checks below.
            QVERIFY(action->receipt);
            QCOMPARE(action->receipt->totalAmount, action->Amount);
            // The receipt holds its order as a QUuid while the order has its id as text. Parsing
            // the text removes any difference of case, so sameId is not needed here.
            QCOMPARE(action->receipt->orderId, std::optional(QUuid::fromString(order->OrderId)));
            QCOMPARE(action->receipt->receiptPayments.size(), 1);
            QVERIFY(action->receipt->receiptPayments.first()->posPaymentTypes->CategoryCode);
            auto ofReceipt = outcome<std::optional<bool>>();
            state.hasOrderActionForReceipt(action->receipt->receiptId, ofReceipt->completion());
            QVERIFY(ofReceipt->wait());
            QCOMPARE(ofReceipt->value, std::optional(true));
        }
        QCOMPARE(actionTypes.join(QLatin1Char(' ')), actions);
        // An absent advance becomes -1, so that it cannot pass for an advance of 0.
        QCOMPARE(order->advancePaidTotal(), order->AdvancePayedValue.value_or(-1));
    }

    void listsAndFindsTheStoresOrders()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const sim::StoreData& data = store.office->data();
        // The same on every start; the orders' receipts are counted in their days' closes.
        const sim::StoreData again(data.today());
        QCOMPARE(again.workOrders(), data.workOrders());
        QCOMPARE(again.documents(), data.documents());
        // For each close, the receipts of the same Day are counted and summed afresh, and both
        // figures must agree with those the close states.
        for (const QJsonValue& close : data.dayCloses()) {
            qint64 count = 0;
            double total = 0;
            for (const QJsonValue& receipt : data.pastReceipts()) {
                if (receipt.toObject().value(QLatin1String("Day")) == close.toObject().value(QLatin1String("Day"))) {
                    ++count;
                    total += receipt.toObject().value(QLatin1String("TotalAmount")).toDouble();
                }
            }
            QCOMPARE(close.toObject().value(QLatin1String("ReceiptCount")).toInteger(), count);
            // Adding doubles leaves a tail, so the sum is rounded to cents: 0.1 + 0.2 gives
            // 0.30000000000000004, which becomes 30 and then 0.3.
            QCOMPARE(close.toObject().value(QLatin1String("TotalAmount")).toDouble(), std::round(total * 100) / 100);
        }

        // Every order of the store, newest first, in every state; two pages make the first twenty.
        auto all = outcome<std::optional<bool>>();
        // Without a contact or a text the search covers the whole store. The size check below
        // holds only while the store has no more than 100 orders.
        state.searchWorkOrders(nullptr, 100, 0, std::nullopt, all->completion());
        QVERIFY(all->wait());
        QCOMPARE(state._workOrders.size(), data.workOrders().size());
        QSet<qint64> states;
        QStringList newestFirst;
        for (const auto& order : std::as_const(state._workOrders)) {
            states.insert(order->SaleState);
            newestFirst << order->OrderId;
        }
        // A set drops repeats, so this asks for at least one order in each state and none in any
        // other.
        QCOMPARE(states, QSet<qint64>({0, 1, 2, 3, 4, 5, 6}));
        // A skip of 0 starts the list anew and a skip of 10 adds to it. After both calls the list
        // holds orders 0 to 9 and 10 to 19; had the first page not replaced the full list read
        // above, the comparison would fail.
        for (qint64 skip : {0, 10}) {
            auto page = outcome<std::optional<bool>>();
            state.searchWorkOrders(nullptr, 10, skip, std::nullopt, page->completion());
            QVERIFY(page->wait());
        }
        QStringList paged;
        for (const auto& order : std::as_const(state._workOrders))
            paged << order->OrderId;
        QCOMPARE(paged, newestFirst.mid(0, 20));

        // By a customer's name either way round, in any case, and by the order's barcode.
        const QJsonObject seeded = data.workOrders().first().toObject();
        const QJsonObject customer = data.customerById(seeded.value(QLatin1String("CreateContactId")).toString()).value();
        const QString first = customer.value(QLatin1String("FirstName")).toString();
        const QString last = customer.value(QLatin1String("LastName")).toString();
        for (const QString& text : {QString(last + QLatin1Char(' ') + first).toLower(), first + QLatin1Char(' ') + last}) {
            auto byName = outcome<std::optional<bool>>();
            state.searchWorkOrders(nullptr, 100, 0, text, byName->completion());
            QVERIFY(byName->wait());
            // Checked first because the loop below would pass on an empty list.
            QVERIFY(!state._workOrders.isEmpty());
            for (const auto& order : std::as_const(state._workOrders))
                QCOMPARE(order->contact->LastName, last);
        }
        auto byBarcode = outcome<std::optional<bool>>();
        // The barcode goes in the same argument as a name does; it must lead to exactly one order.
        state.searchWorkOrders(nullptr, 100, 0, seeded.value(QLatin1String("Barcode")).toString(), byBarcode->completion());
        QVERIFY(byBarcode->wait());
        QCOMPARE(state._workOrders.size(), 1);
        QVERIFY(sameId(state._workOrders.first()->OrderId, seeded.value(QLatin1String("OrderId")).toString()));

        // A receipt of an ordinary sale belongs to no order.
        const QJsonObject sale = data.pastReceipts().first().toObject();
        // Makes sure the first past receipt is an ordinary sale. If the data changed so that it
        // belonged to an order, the test would stop here and not at the answer below.
        QVERIFY(!sale.contains(QLatin1String("OrderId")));
        auto plain = outcome<std::optional<bool>>();
        state.hasOrderActionForReceipt(QUuid::fromString(sale.value(QLatin1String("ReceiptId")).toString()), plain->completion());
        QVERIFY(plain->wait());
        QCOMPARE(plain->value, std::optional(false));
    }

    // Reads the kinds of document first, then the customer's count and list, and last a single
    // document with its content, using each answer to check the next.
    void servesTheCustomersDocuments()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject customer = store.office->data().customers().first().toObject();
        const QString contactId = customer.value(QLatin1String("ContactId")).toString();

        auto types = outcome<bool>();
        state.loadAttachmentTypes(types->completion());
        QVERIFY(types->wait());
        QVERIFY(types->value && state._documentTypes);
        QHash<qint64, QString> typeNames;
        for (const auto& type : std::as_const(*state._documentTypes))
            typeNames.insert(type->attachmentTypeId.value_or(0), type->displayName());
        // The names are keyed by id, so four entries mean four distinct ids; kinds sharing an id,
        // or lacking one, would fall together.
        QCOMPARE(typeNames.size(), 4);

        // This callback takes two arguments, so the answer goes into a slot of its own. The slot
        // is shared with the callback, which keeps it alive should the answer come after the wait
        // has ended. A failure is stored as -1, which ends the wait at once and can never equal a
        // number of documents.
        auto counted = std::make_shared<std::optional<qint64>>();
        state.loadContactDocumentIds(contactId, [counted](bool ok, qint64 count) {
            *counted = ok ? std::optional(count) : std::optional<qint64>(-1);
        });
        QVERIFY(QTest::qWaitFor([counted] { return counted->has_value(); }, 15000));
        auto listed = outcome<std::optional<QList<std::shared_ptr<Document>>>>();
        state.loadContactDocuments(contactId, listed->completion());
        QVERIFY(listed->wait());
        QVERIFY(listed->value);
        const QList<std::shared_ptr<Document>> documents = *listed->value;
        QVERIFY(documents.size() >= 3);
        QCOMPARE(qint64(documents.size()), counted->value());
        // Newest first, each of a known kind, none with its data; the consent form signed when
        // the customer gave the consents.
        std::shared_ptr<Document> consent;
        for (qsizetype i = 0; i < documents.size(); ++i) {
            const auto& document = documents.at(i);
            QCOMPARE(document->documentTypeName, typeNames.value(document->documentType.value_or(0)));
            QVERIFY(!document->binaryData);
            if (i > 0)
                QVERIFY(*documents.at(i - 1)->createTime >= *document->createTime);
            // Kind 1 is the consent form. With several of them the last assignment wins, which is
            // the oldest, as the list runs newest first.
            if (document->documentType == 1)
                consent = document;
        }
        QVERIFY(consent);
        QCOMPARE(consent->createTime, std::optional(localTime(customer.value(QLatin1String("PrivacySignTime")))));

        // One document with its page as scanned.
        const auto scanned = std::find_if(documents.cbegin(), documents.cend(), [](const auto& document) {
            return document->name && document->name->endsWith(QLatin1String(".jpg"));
        });
        QVERIFY(scanned != documents.cend());
        auto read = outcome<std::optional<QList<std::shared_ptr<Document>>>>();
        state.getDocumentData(contactId, (*scanned)->documentId.value_or(QString()), read->completion());
        QVERIFY(read->wait());
        QVERIFY(read->value);
        QCOMPARE(read->value->size(), 1);
        QVERIFY(read->value->first()->binaryData);
        // The content travels as base64 text, which is plain ASCII, so toLatin1 loses nothing.
        // QImage finds the format from the bytes themselves and gives a null image if it cannot
        // decode them.
        const QImage page = QImage::fromData(QByteArray::fromBase64(read->value->first()->binaryData->toLatin1()));
        QVERIFY(!page.isNull());
        QVERIFY(page.height() > 100);

        // A customer the store does not know has none.
        auto none = outcome<std::optional<QList<std::shared_ptr<Document>>>>();
        // A freshly made guid matches no customer. The answer must be an empty list, which is not
        // the same as the missing value of a failed read.
        state.loadContactDocuments(QUuid::createUuid().toString(QUuid::WithoutBraces), none->completion());
        QVERIFY(none->wait());
        QVERIFY(none->value && none->value->isEmpty());
    }
};

BREVAN_TEST(StoreOrdersTests)
#include "StoreOrdersTests.moc"
