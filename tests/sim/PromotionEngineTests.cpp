// The simulated promotions engine prices carts by its rules, read back by the app's own
// repricing request.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/PromotionRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace sim_testing;

namespace {
// One cart row as a test writes it. cartOf turns it into a PromoCartItem; a negative quantity
// means goods given back, and the defaults make {code, price} a single piece open to promotions.
struct Row
{
    QString code;
    double price;
    double quantity = 1;
    bool promotable = true;
};

// What one priced row came back with.
struct Priced
{
    // The row's own promotion, signed as the row: a row given back carries a negative discount.
    double discount;
    // The row's share of a voucher or of the points' value. It is reported beside the net and not
    // taken out of it: SCONTO10 over 60.0 and 30.0 gives 6.67 and 3.33, while the nets stay 60.0
    // and 30.0.
    double distributed;
    // Price times quantity less discount, so 89.9 with 17.98 off leaves 71.92.
    double net;
};
}
// QTest columns hold only types known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace that holds the structs.
Q_DECLARE_METATYPE(QList<Row>)
Q_DECLARE_METATYPE(QList<Priced>)

class PromotionEngineTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs pricesByTheRules once for each row added here, matching the two by the _data
    // suffix. The expected list has one entry per cart row, in cart order.
    void pricesByTheRules_data()
    {
        // The column names must match those the QFETCH lines of pricesByTheRules ask for, types
        // included.
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("vouchers");
        QTest::addColumn<QList<Priced>>("expected");

        QTest::newRow("no promotion for frames") << QList<Row>{{"MON0001", 120.0}} << QStringList{}
                                                 << QList<Priced>{{0, 0, 120.0}};
        // 20% off sunglasses, rounded half away from zero on the cents.
        QTest::newRow("percentage off a family") << QList<Row>{{"SOL0001", 89.9}, {"MON0001", 100.0}}
                                                 << QStringList{} << QList<Priced>{{17.98, 0, 71.92}, {0, 0, 100.0}};
        // The percentage is taken of the whole row and rounded once: 20% of 20.06 is 4.012, so
        // 4.01. Rounding each piece first would give 2.01 twice, 4.02.
        QTest::newRow("percentage of a row of two") << QList<Row>{{"SOL0002", 10.03, 2}} << QStringList{}
                                                    << QList<Priced>{{4.01, 0, 16.05}};
        // The same goods as the percentage case above, so the false in fourth place alone keeps
        // the 17.98 from being given.
        QTest::newRow("row that takes no promotion") << QList<Row>{{"SOL0001", 89.9, 1, false}} << QStringList{}
                                                     << QList<Priced>{{0, 0, 89.9}};
        // Goods given back: priced by the promotions that priced them sold, their discount
        // negative as their value; their pieces paired among those given back.
        QTest::newRow("a row given back") << QList<Row>{{"SOL0001", 89.9, -1}} << QStringList{} << QList<Priced>{{-17.98, 0, -71.92}};
        // The two rows do not cancel out before pricing: each gets its own discount, and the nets
        // add up to zero.
        QTest::newRow("a piece sold and one given back")
            << QList<Row>{{"SOL0001", 89.9}, {"SOL0001", 89.9, -1}} << QStringList{}
            << QList<Priced>{{17.98, 0, 71.92}, {-17.98, 0, -71.92}};
        // Two pieces given back form a pair of their own: the value is -50.0, half of one piece is
        // -12.5, and the net is -37.5.
        QTest::newRow("a pair of contact lenses given back")
            << QList<Row>{{"LAC0001", 25.0, -2}} << QStringList{} << QList<Priced>{{-12.5, 0, -37.5}};
        // Pairs are not made across sold and given back. The two sold make one pair, 12.5 off
        // 50.0, and the single lens given back stays unpaired at its full -30.0.
        QTest::newRow("one contact lens given back beside two sold")
            << QList<Row>{{"LAC0001", 25.0, 2}, {"LAC0002", 30.0, -1}} << QStringList{}
            << QList<Priced>{{12.5, 0, 37.5}, {0, 0, -30.0}};
        // The flag holds for returns as well: the piece goes back at its full value, with no
        // negative discount.
        QTest::newRow("a row given back that takes no promotion")
            << QList<Row>{{"SOL0001", 89.9, -1, false}} << QStringList{} << QList<Priced>{{0, 0, -89.9}};
        // A voucher is spread over the goods sold only.
        QTest::newRow("a voucher beside goods given back")
            << QList<Row>{{"MON0001", 60.0}, {"SOLU0001", 30.0, -1}} << QStringList{"SCONTO10"}
            << QList<Priced>{{0, 10.0, 60.0}, {0, 0, -30.0}};
        // The cheaper of each pair at half price, whatever the order of the rows.
        QTest::newRow("second item at half price") << QList<Row>{{"LAC0001", 20.0}, {"LAC0002", 30.0}}
                                                   << QStringList{} << QList<Priced>{{10.0, 0, 10.0}, {0, 0, 30.0}};
        // Three pieces hold one pair and one left over, so a single half price is given: 75.0 less
        // 12.5 is 62.5.
        QTest::newRow("half price in one row of three")
            << QList<Row>{{"LAC0001", 25.0, 3}} << QStringList{} << QList<Priced>{{12.5, 0, 62.5}};
        // Without a second piece there is no pair, so no discount.
        QTest::newRow("one contact lens alone") << QList<Row>{{"LAC0001", 25.0}} << QStringList{}
                                                << QList<Priced>{{0, 0, 25.0}};
        // The voucher is spread over the rows by their value, the last taking the rest.
        QTest::newRow("voucher spread over the rows")
            << QList<Row>{{"MON0001", 60.0}, {"SOLU0001", 30.0}} << QStringList{"SCONTO10"}
            << QList<Priced>{{0, 6.67, 60.0}, {0, 3.33, 30.0}};
        // The voucher gives no more than the goods are worth: 4.0 of its 10 are spread and the
        // remainder is not carried anywhere in the reply's row.
        QTest::newRow("voucher larger than the cart") << QList<Row>{{"SOLU0001", 4.0}} << QStringList{"SCONTO10"}
                                                      << QList<Priced>{{0, 4.0, 4.0}};
        // A numbered voucher of the series takes off as the voucher itself.
        QTest::newRow("a voucher of the series") << QList<Row>{{"MON0001", 60.0}, {"SOLU0001", 30.0}}
                                                 << QStringList{"SCONTO10-042"} << QList<Priced>{{0, 6.67, 60.0}, {0, 3.33, 30.0}};
    }

    // Sends each cart through the app's own calculatePromotions by way of price(), then compares
    // the reply row by row with the table.
    void pricesByTheRules()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, vouchers);
        QFETCH(QList<Priced>, expected);
        // The store must live as long as the requests do, since the shared state returned by
        // connect() points at its server.
        SimulatedStore store;
        StateController& state = store.connect();

        // price() gives null when no reply came, so the check below has to come before the reply
        // is read.
        const auto reply = price(state, rows, vouchers);
        QVERIFY(reply);
        QCOMPARE(reply->resultCode, std::optional<qint64>(0));
        // Checked before the loop, which indexes the reply's items by the expected list's
        // positions.
        QCOMPARE(reply->shoppingCart->items.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const auto& item = reply->shoppingCart->items[i];
            // The reply's value is an optional, so a row returned without any discount value fails
            // too, even where the discount expected is 0.
            QCOMPARE(item->rowDiscountValue, std::optional(expected[i].discount));
            QCOMPARE(item->distributedDiscount, expected[i].distributed);
            QCOMPARE(item->netRowValueVatIncluded, std::optional(expected[i].net));
            // The unit price comes back as it was sent: a promotion shows in the row's discount
            // and net, not in a lowered unit price.
            QCOMPARE(item->grossUnitValueVatIncluded, std::optional(rows[i].price));
            // A discount shows which promotion gave it.
            QCOMPARE(item->effects && !item->effects->isEmpty(), expected[i].discount != 0);
        }
    }

    // A refusal is an answer, not a failed request: the reply arrives and its result code is 1
    // instead of 0.
    void refusesVouchersItCannotApply()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        // The last two are near misses of the numbered series: SCONTO10-042 is accepted in the
        // pricing table, while 1000 after the dash, or nothing after it, is refused.
        for (const QString& code : {QStringLiteral("NONESISTE"), QStringLiteral("SCONTO-USATO"), QStringLiteral("SCONTO10-1000"),
                                    QStringLiteral("SCONTO10-")}) {
            // The cart itself is one that prices without trouble, so only the voucher code can
            // cause the refusal.
            const auto reply = price(state, {{"MON0001", 60.0}}, {code});
            QVERIFY(reply);
            QCOMPARE(reply->resultCode, std::optional<qint64>(1));
        }
    }

    // The points' value is spread like a voucher after the promotions; the card must hold the
    // points, and on save they leave it.
    void redeemsTheCardHoldersPoints_data()
    {
        QTest::addColumn<qint64>("extraPoints");   // asked beyond what the card holds (0: all of them)
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("resultCode");
        QTest::addColumn<QList<Priced>>("expected");
        // 9.0 over 60.0 and 30.0 goes two to one: 6.0 and 3.0.
        QTest::newRow("spread by value") << qint64(0) << 9.0 << qint64(0)
                                         << QList<Priced>{{0, 6.0, 60.0}, {0, 3.0, 30.0}};
        // 500.0 is cut to the cart's 90.0, so each row's share equals its whole value.
        QTest::newRow("worth more than the cart") << qint64(0) << 500.0 << qint64(0)
                                                  << QList<Priced>{{0, 60.0, 60.0}, {0, 30.0, 30.0}};
        // One point more than the card holds is enough for a refusal. Nothing is expected of the
        // rows, as the test ends once it has seen the result code.
        QTest::newRow("more points than the card holds") << qint64(1) << 9.0 << qint64(1) << QList<Priced>{};
    }

    // Prices a cart that spends points, then saves a sale spending the same points and tries to
    // spend them again.
    void redeemsTheCardHoldersPoints()
    {
        QFETCH(qint64, extraPoints);
        QFETCH(double, value);
        QFETCH(qint64, resultCode);
        QFETCH(QList<Priced>, expected);
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject customer = store.office->data().customers().at(4).toObject();
        // Reads the balance from the store's data on every call. The customer object above is a
        // copy from the start of the test and would keep showing the old points.
        const auto holds = [&store, &customer] {
            return store.office->data().customerById(customer.value("ContactId").toString())->value("FidelityCards")
                .toObject().value("CardInfo").toObject().value("AvailablePointsAmount").toInteger();
        };
        const qint64 available = holds();
        // With an empty card the accepted cases would spend nothing, and the balance check after
        // the save would prove nothing.
        QVERIFY(available > 0);

        auto cart = cartOf({{"MON0001", 60.0}, {"SOLU0001", 30.0}}, {});
        // The card is named by its holder's ContactId, here and in the sale saved below.
        cart->fidelityCardId = QUuid::fromString(customer.value("ContactId").toString());
        cart->usedPoints = available + extraPoints;
        // The number of points travels in usedPoints, their worth in money in a cart-level effect
        // marked by its discount cause. The engine is given both.
        auto points = std::make_shared<Effect>();
        points->discountCauseId = Effect::loyaltyPointsDiscountCauseId;
        points->rowDiscountValue = value;
        cart->effects = QList<std::shared_ptr<Effect>>{points};
        auto reply = outcome<std::shared_ptr<PromoEngineResponse>>();
        state.calculatePromotions(cart, reply->completion());
        QVERIFY(reply->wait() && reply->value);
        QCOMPARE(reply->value->resultCode, std::optional(resultCode));
        // A refused cart has no prices to compare, and the save below is only for points that were
        // accepted.
        if (resultCode != 0)
            return;
        const PromoShoppingCart& priced = *reply->value->shoppingCart;
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(priced.items[i]->distributedDiscount, expected[i].distributed);
        QVERIFY(priced.effects);
        // The reply's cart may hold other effects or null entries, so the points' effect is found
        // by its cause and not by position.
        const auto given = std::find_if(priced.effects->begin(), priced.effects->end(), [](const auto& effect) {
            return effect && effect->discountCauseId == Effect::loyaltyPointsDiscountCauseId;
        });
        QVERIFY(given != priced.effects->end());
        // The effect reports what was really given: 9.0 stays 9.0, and 500.0 comes back as 90.0,
        // the value of the two rows.
        QCOMPARE((*given)->rowDiscountValue, std::min(value, 90.0));

        // Saved, the points leave the card; the same points a second time are refused.
        QJsonObject sale{{"Items", QJsonArray{}},  {"Payments", QJsonArray{}}, {"StoreId", 1},
                         {"CashRegister", 1},       {"TransactionNumber", 1}, {"TransactionSign", 1},
                         {"UsedPoints", available}, {"FidelityCardId", customer.value("ContactId").toString().toUpper()}};
        // This save goes straight to the back office as a raw request, without the app's state.
        // There is no query, so path and target are the same.
        FakeHttpServer::Request save;
        save.method = "POST";
        save.path = save.target = BackOffice::engineBase.toUtf8() + "Transaction/SaveShoppingCart";
        save.body = QJsonDocument(sale).toJson();
        QCOMPARE(QJsonDocument::fromJson(store.office->answer(save).body).object().value("ResultCode").toInt(), 0);
        // All the points held were spent and the sale has no rows that could credit new ones, so
        // the balance is exactly 0.
        QCOMPARE(holds(), 0);
        // A new transaction number makes this a different sale, so the refusal is about the points
        // and not about a number used twice.
        sale.insert("TransactionNumber", 2);
        save.body = QJsonDocument(sale).toJson();
        const QJsonObject again = QJsonDocument::fromJson(store.office->answer(save).body).object();
        QCOMPARE(again.value("ResultCode").toInt(), 1);
        QCOMPARE(again.value("ResultMessage").toString(), QStringLiteral("Punti fedelta' non disponibili"));
        // The refused sale is not kept.
        QCOMPARE(store.office->savedSales().size(), 1);
    }

    // A sale with a loyalty card credits the points its receipt prints: one for every whole
    // spend of the card type's amount (1.00) of what the rows were paid; a return takes back
    // those of what it gives back, never below none. A sale without a card credits none.
    void aCardSaleCreditsItsPointsAndAReturnTakesThemBack_data()
    {
        QTest::addColumn<int>("sign");
        QTest::addColumn<double>("net");      // the row's net, signed as the till sends it
        QTest::addColumn<double>("spread");   // a discount spread over the sale
        QTest::addColumn<bool>("card");
        QTest::addColumn<qint64>("added");    // to the points held; -1000000 for all of them
        QTest::newRow("a sale of 123.45") << 1 << 123.45 << 0.0 << true << qint64(123);
        // The points follow what was paid: 100.00 less 10.50 is 89.50, which holds 89 whole units.
        QTest::newRow("a sale paid less a spread discount") << 1 << 100.0 << 10.5 << true << qint64(89);
        QTest::newRow("a sale of 0.99") << 1 << 0.99 << 0.0 << true << qint64(0);
        QTest::newRow("a return of 50.00") << -1 << -50.0 << 0.0 << true << qint64(-50);
        // Taking 5000 points would leave the balance below zero, so it stops at 0. The marker
        // value stands for that, as the table does not know the balance.
        QTest::newRow("a return worth more than the card holds") << -1 << -5000.0 << 0.0 << true << qint64(-1000000);
        QTest::newRow("a sale without a card") << 1 << 123.45 << 0.0 << false << qint64(0);
    }
    void aCardSaleCreditsItsPointsAndAReturnTakesThemBack()
    {
        QFETCH(int, sign);
        QFETCH(double, net);
        QFETCH(double, spread);
        QFETCH(bool, card);
        QFETCH(qint64, added);
        SimulatedStore store;
        const QJsonObject customer = store.office->data().customers().at(4).toObject();
        const auto holds = [&store, &customer] {
            return store.office->data().customerById(customer.value("ContactId").toString())->value("FidelityCards")
                .toObject().value("CardInfo").toObject().value("AvailablePointsAmount").toInteger();
        };
        const qint64 before = holds();
        // The amount is positive for a sale and a return alike: a net of -50.0 gives 50.0, and the
        // direction is told by the transaction sign.
        const double paid = std::abs(net) - spread;
        QJsonObject sale{{"StoreId", 1},
                         {"CashRegister", 1},
                         {"TransactionNumber", 3},
                         {"TransactionSign", sign},
                         {"ContactId", customer.value("ContactId")},
                         {"Items", QJsonArray{QJsonObject{{"RowNumber", 1},
                                                          {"ProductCode", "SOLU0001"},
                                                          {"Quantity", sign < 0 ? "-1" : "1"},
                                                          {"NetRowValueVatIncluded", net},
                                                          {"DistributedDiscount", spread}}}},
                         {"Payments", QJsonArray{QJsonObject{{"PaymentTypeId", 1}, {"Amount", paid}}}}};
        // ContactId is in the sale either way, so the row without a card shows that points are
        // credited by FidelityCardId and not for a known customer alone.
        if (card)
            sale.insert("FidelityCardId", customer.value("ContactId").toString().toUpper());
        FakeHttpServer::Request save;
        save.method = "POST";
        save.path = save.target = BackOffice::engineBase.toUtf8() + "Transaction/SaveShoppingCart";
        save.body = QJsonDocument(sale).toJson();
        const QJsonObject reply = QJsonDocument::fromJson(store.office->answer(save).body).object();
        // The default of -1 makes a reply without a result code fail instead of passing as 0.
        QCOMPARE(reply.value("ResultCode").toInt(-1), 0);
        QCOMPARE(holds(), added == -1000000 ? 0 : before + added);
    }

    // Sunglasses sold under their family's promotion with a loyalty card, then given back: the
    // return is priced as the sale was, pays back what the sale took and takes back the points
    // it gave.
    void aReturnGivesBackWhatWasPaidAndThePointsGiven()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject customer = store.office->data().customers().at(4).toObject();
        const auto holds = [&store, &customer] {
            return store.office->data().customerById(customer.value("ContactId").toString())->value("FidelityCards")
                .toObject().value("CardInfo").toObject().value("AvailablePointsAmount").toInteger();
        };
        const qint64 before = holds();
        // The price is read from the store's own data, so the test does not depend on what the
        // product costs.
        const double listed = store.office->data().productByCode("SOL0002")->value("SalePrice").toDouble();
        qint64 number = 0;
        // Priced by the engine, then saved with the card, paid (or paid back) in cash.
        const auto sell = [&](double quantity) -> std::optional<double> {
            // Gives the row's net, or nothing when pricing or saving fails, so that the caller's
            // QVERIFY catches either step. The quantity's sign decides between a sale and a
            // return.
            auto cart = cartOf({{"SOL0002", listed, quantity}}, {});
            auto reply = outcome<std::shared_ptr<PromoEngineResponse>>();
            state.calculatePromotions(cart, reply->completion());
            if (!reply->wait() || !reply->value || reply->value->resultCode != std::optional<qint64>(0))
                return std::nullopt;
            // The cart that is saved is the one the engine sent back, so its discounts and nets
            // reach the save as priced.
            std::shared_ptr<PromoShoppingCart> priced = reply->value->shoppingCart;
            const double net = priced->items.first()->netRowValueVatIncluded.value_or(0);
            // The counter lives outside the lambda, so the sale and its return get different
            // numbers.
            priced->transactionNumber = ++number;
            priced->transactionSign = quantity < 0 ? -1 : 1;
            priced->contactId = QUuid::fromString(customer.value("ContactId").toString());
            priced->fidelityCardId = priced->contactId;
            auto cash = std::make_shared<Payment>();
            cash->paymentTypeId = 1;
            cash->amount = std::abs(net);
            priced->payments = {cash};
            auto saved = outcome<std::shared_ptr<TransactionResponse>>();
            state.saveShoppingCart(priced, saved->completion());
            if (!saved->wait() || !saved->value || saved->value->resultCode != std::optional<qint64>(0))
                return std::nullopt;
            return net;
        };
        const auto paid = sell(1);
        QVERIFY(paid);
        // Proves that a promotion was applied; at full price the return would not show that
        // discounts are reversed too.
        QVERIFY(*paid < listed);
        const qint64 given = holds() - before;
        // Whole units only: a sale paid 71.92 would give 71 points.
        QCOMPARE(given, qint64(std::floor(*paid)));
        const auto paidBack = sell(-1);
        QVERIFY(paidBack);
        QCOMPARE(*paidBack, -*paid);
        // The return takes back as many points as the sale gave, fraction dropped both times, so
        // nothing is gained or lost.
        QCOMPARE(holds(), before);
    }

private:
    // Builds the cart the tests send: store 1 and register 1, as connect() sets them, with rows
    // numbered from 1 in the order given.
    static std::shared_ptr<PromoShoppingCart> cartOf(const QList<Row>& rows, const QStringList& vouchers)
    {
        auto cart = std::make_shared<PromoShoppingCart>();
        cart->storeId = 1;
        cart->cashRegister = 1;
        qint64 number = 0;
        for (const Row& row : rows) {
            auto item = std::make_shared<PromoCartItem>();
            item->rowNumber = ++number;
            item->productCode = row.code;
            // Only the original unit price is filled in; discounts and nets are left for the
            // engine to work out.
            item->originalUnitValueVatIncluded = row.price;
            item->quantity = row.quantity;
            item->canApplyPromotions = row.promotable;
            cart->items.append(item);
        }
        for (const QString& code : vouchers) {
            auto voucher = std::make_shared<CartVouchers>();
            voucher->voucherCode = code;
            cart->vouchers.append(voucher);
        }
        return cart;
    }

    // Prices a cart and waits for the answer. Null means that no completion came; a refusal still
    // gives a reply, with its result code.
    static std::shared_ptr<PromoEngineResponse> price(StateController& state, const QList<Row>& rows,
                                                      const QStringList& vouchers)
    {
        auto cart = cartOf(rows, vouchers);
        auto reply = outcome<std::shared_ptr<PromoEngineResponse>>();
        state.calculatePromotions(cart, reply->completion());
        return reply->wait() ? reply->value : nullptr;
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so its moc output has to
// be included below it.
BREVAN_TEST(PromotionEngineTests)
#include "PromotionEngineTests.moc"
