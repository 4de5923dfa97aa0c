// Pricing a cart with the promotions engine on the fake back office: the request, the reply
// written into rows and totals, the customer display, the voucher-only path, replies that do
// not fit, and repricings that overlap.
#include "SaleTestSupport.h"
#include "TestRegistry.h"

#include "platform/Localization.h"
#include "printing/PrintTexts.h"
#include "records/Formatting.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/PromotionRecords.h"
#include "records/VoucherRecords.h"

#include <QTest>

using namespace sale_testing;
using Keys = SettingsController::Keys;

namespace {
// Registered as the route on the fake server, expected in the request line, and compared with
// request.path, so every place has to use this one constant.
const QByteArray engineOperation = enginePath + "ShoppingCartV2";

// promotionId stays unset here, since effectSummary names a manual effect without reading it. The
// cause 5 is the value the request test finds again in the row that was sent.
std::shared_ptr<Effect> manualDiscount()
{
    auto effect = std::make_shared<Effect>();
    effect->isManualDiscount = true;
    effect->discountCauseId = 5;
    effect->effectCategory = QStringLiteral("PD%");
    effect->rowDiscountValue = 1;
    return effect;
}

// Writes through info->generator, so a newly made VoucherInfo has to come with its generator. The
// cumulative flag decides whether promotions may apply beside the voucher.
std::shared_ptr<VoucherInfo> voucherWorth(const QString& code, double amount, bool cumulative)
{
    auto info = std::make_shared<VoucherInfo>();
    info->voucherCode = code;
    info->amount = amount;
    info->generator->cumulative = cumulative;
    return info;
}

// The owner goes into contactId, from which the request takes FidelityCardId. The fixed barcode is
// what the tests expect as the CardNumber of PaybackCard.
std::shared_ptr<FidelityCard> loyaltyCard(const QString& ownerId)
{
    auto card = std::make_shared<FidelityCard>();
    card->contactId = ownerId;
    card->cardBarcode = QStringLiteral("FC-0042");
    return card;
}

// Counts the calls of a completion.
struct Calls
{
    // Held by shared pointer so that the completions and all copies of this object raise the same
    // number, and a completion that fires late still has a live counter to write to.
    std::shared_ptr<int> count = std::make_shared<int>(0);
    std::function<void()> completion() const
    {
        // Copies the shared pointer into the lambda instead of capturing this, so the completion
        // does not depend on the Calls object still existing.
        return [count = count] { ++*count; };
    }
    int operator*() const { return *count; }
};

// Reduces a row's effects to short texts in list order, so that one comparison checks kind,
// promotion and position. An effect that is not manual must carry a promotionId, because it is
// dereferenced without a check.
QStringList effectSummary(const ShoppingCartItem& row)
{
    QStringList texts;
    // A row whose Effects were never set counts as a row with an empty list. value_or returns the
    // list by value, and the loop keeps that copy alive until it ends.
    for (const auto& effect : row.Effects.value_or(QList<std::shared_ptr<Effect>>()))
        texts << (effect->isManualDiscount ? QStringLiteral("manual") : QStringLiteral("promotion %1").arg(*effect->promotionId));
    return texts;
}
}

// Each test registers a canned reply on server_, builds a cart, reprices it through recalculate()
// and then compares the body sent, the cart's fields and the display. The server lives as long as
// the test object, while the counts of requests and display texts start from zero in each test, so
// init() has to leave a clean state behind.
class CartRecalculationTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Installed anew by init(). Every entry of shown is one write to the display, which lets the
    // tests check both the last text and how often something was written.
    std::shared_ptr<RecordingDisplay> display_;

    // The cart of the running sale, read from the shared state on each call. Tests about the
    // display use it, because carts made with cartOf() leave the display alone.
    std::shared_ptr<ShoppingCart> sale() { return StateController::shared()._shoppingCart; }

    // Reprices and waits for the completion; false when it did not come.
    bool recalculate(const std::shared_ptr<ShoppingCart>& cart, const Calls& calls = {})
    {
        // Taken before the repricing starts because the completion may run inside
        // cart->recalculate() itself, as it does for a voucher sold without rows. Comparing with
        // the earlier count also lets one Calls object serve several repricings.
        const int before = *calls;
        cart->recalculate(calls.completion());
        const bool called = QTest::qWaitFor([&] { return *calls > before; }, 5000);
        // Leaves the event loop running a little longer, so that a second completion or a late
        // display write would show up in the checks that follow.
        QTest::qWait(20);
        return called;
    }

    // Without a request the result is an empty object, so a test fails on the missing value
    // instead of calling last() on an empty list.
    QJsonObject lastBody() const
    {
        return server_.requests().isEmpty() ? QJsonObject() : bodyOf(server_.requests().last());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_.isListening());
        installSaleServices();
    }

    // Runs before every test and every data row. The 12 and 3 are the values the request test
    // reads back as StoreId and CashRegister. The language is set each time because the display
    // test switches to Italian and does not switch back.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        QVERIFY(sale());
        display_ = installRecordingDisplay();
        logInWithEuros();
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanup()
    {
        // Waits for the progress overlays to close before the display and user settings are taken
        // away, so that a repricing still under way does not run into the teardown.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        removeRecordingDisplay();
        SettingsController::shared().setUserSettings(nullptr);
    }

    // ---- The request ------------------------------------------------------------------------

    void theRequestCarriesTheCartAndEveryRow()
    {
        // Each inner list is one row of the reply: gross unit value, row discount, net row value,
        // then optionally the distributed discount, the promotion ids and the names of fields to
        // leave out.
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}, {5, 0, -5}})));
        auto cart = sale();
        cart->addItem(product("A", 10));
        // The quantity of -1 makes this a return: the request has to give it RowType "2" and the
        // quantity "-1.0", while the sold row gets "1".
        auto returned = product("B", 5, -1);
        returned->VatRate.reset();
        returned->StyleId = 31;
        returned->Barcode = QStringLiteral("800123");
        returned->productFamilyCode = QStringLiteral("SUN");
        cart->addItem(returned);
        cart->cartItems.first()->Effects = QList<std::shared_ptr<Effect>>{manualDiscount()};
        cart->contact = std::make_shared<Contact>();
        // Written in lower case on purpose: the request is expected to carry the identifier in
        // upper case, equal to the one on the card.
        cart->contact->ContactId = QStringLiteral("5f0c2b1e-9a3d-4c55-8e21-0b7d6a4f9c10");
        cart->fidelityCard = loyaltyCard(QStringLiteral("5F0C2B1E-9A3D-4C55-8E21-0B7D6A4F9C10"));
        // The voucher is cumulative, which is why CanApplyPromotions is still expected to be true
        // for the first row below.
        cart->vouchersInfo = {voucherWorth(QStringLiteral("V1"), 5, true)};
        cart->receiptType = QStringLiteral("E");
        cart->allowSendToHealthInsurance = true;
        cart->setUsedPoints(20, 1.0);
        QVERIFY(recalculate(cart));

        // One request in all shows that adding rows and setting points, vouchers or customer sent
        // nothing by themselves; the repricing did.
        QCOMPARE(server_.requests().size(), 1);
        QCOMPARE(server_.requests().first().requestLine, "POST " + engineOperation + " HTTP/1.1");
        const QJsonObject body = lastBody();
        QCOMPARE(body["StoreId"].toInt(), 12);
        QCOMPARE(body["CashRegister"].toInt(), 3);
        QCOMPARE(body["ContactId"].toString(), QStringLiteral("5F0C2B1E-9A3D-4C55-8E21-0B7D6A4F9C10"));
        QCOMPARE(body["FidelityCardId"].toString(), QStringLiteral("5F0C2B1E-9A3D-4C55-8E21-0B7D6A4F9C10"));
        QCOMPARE(body["PaybackCard"].toObject()["CardNumber"].toString(), QStringLiteral("FC-0042"));
        QCOMPARE(body["PaybackCard"].toObject()["FidelityCardId"].toString(), body["FidelityCardId"].toString());
        QCOMPARE(body["CartVouchers"].toArray().size(), 1);
        const QJsonObject sentVoucher = body["CartVouchers"].toArray().first().toObject();
        QCOMPARE(sentVoucher["VoucherCode"].toString(), QStringLiteral("V1"));
        QCOMPARE(sentVoucher["VoucherAction"].toString(), QStringLiteral("R"));
        // Amounts and quantities travel as text with a decimal, 5 as "5.0". toString() yields an
        // empty string for a JSON number, so this also checks the type.
        QCOMPARE(sentVoucher["Amount"].toString(), QStringLiteral("5.0"));
        QCOMPARE(body["ReceiptType"].toString(), QStringLiteral("E"));
        QCOMPARE(body["AllowSendToHealthInsurance"].toBool(), true);
        QCOMPARE(body["UsedPoints"].toInt(), 20);
        // The cart has an effect list of its own beside those of the rows. The test does not fill
        // it directly, so this entry comes from building the request.
        QCOMPARE(body["Effects"].toArray().first().toObject()["DiscountCauseId"].toInt(), -2);

        const QJsonArray items = body["Items"].toArray();
        QCOMPARE(items.size(), 2);
        const QJsonObject first = items.at(0).toObject();
        const QJsonObject second = items.at(1).toObject();
        // Row numbers in the request start at 1, although the cart's list starts at 0.
        QCOMPARE(first["RowNumber"].toInt(), 1);
        QCOMPARE(second["RowNumber"].toInt(), 2);
        QCOMPARE(first["RowType"].toString(), QStringLiteral("1"));
        QCOMPARE(second["RowType"].toString(), QStringLiteral("2"));
        QCOMPARE(first["CanApplyPromotions"].toBool(), true);
        QCOMPARE(first["Effects"].toArray().size(), 1);
        QCOMPARE(first["Effects"].toArray().first().toObject()["DiscountCauseId"].toInt(), 5);
        // toArray() would give an empty array for a missing field too, so isArray() is what proves
        // that a row without effects still sends the field.
        QVERIFY(second["Effects"].isArray());
        QCOMPARE(second["Effects"].toArray().size(), 0);
        QCOMPARE(first["ProductCode"].toString(), QStringLiteral("A"));
        // The row has not been priced yet, so original, gross and net value all go out as the
        // product's price of 10.
        QCOMPARE(first["OriginalUnitValueVatIncluded"].toDouble(), 10.0);
        QCOMPARE(first["GrossUnitValueVatIncluded"].toDouble(), 10.0);
        QCOMPARE(first["NetRowValueVatIncluded"].toDouble(), 10.0);
        QCOMPARE(first["NewVatRate"].toDouble(), 22.0);
        QCOMPARE(first["OriginalVatRate"].toDouble(), 22.0);
        QCOMPARE(first["VatId"].toInt(), 4);
        QCOMPARE(second["Quantity"].toString(), QStringLiteral("-1.0"));
        QCOMPARE(second["StyleId"].toInt(), 31);
        QCOMPARE(second["Barcode"].toString(), QStringLiteral("800123"));
        QCOMPARE(second["ProductFamilyCode"].toString(), QStringLiteral("SUN"));
        // A product without a VAT rate sends neither rate.
        QVERIFY(second["NewVatRate"].isUndefined() || second["NewVatRate"].isNull());
        QVERIFY(second["OriginalVatRate"].isUndefined() || second["OriginalVatRate"].isNull());
    }

    // The last three columns hold what the body should contain, with "absent" standing for a field
    // that is missing or not a string. A customer code such as C-123 has to be left out, while the
    // card number is sent even when the card's owner is no identifier.
    void customerAndLoyaltyCardAreSentOnlyAsIdentifiers_data()
    {
        QTest::addColumn<QString>("contactId");
        QTest::addColumn<QString>("cardOwnerId"); // empty: the sale has no card
        QTest::addColumn<bool>("temporaryCart");
        QTest::addColumn<QString>("sentContactId"); // "absent"
        QTest::addColumn<QString>("sentCardId");
        QTest::addColumn<QString>("sentCardNumber");
        const QString guid = QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
        QTest::newRow("identifiers") << guid << guid << false << guid << guid << "FC-0042";
        QTest::newRow("customer code that is no identifier") << "C-123" << guid << false << "absent" << guid
                                                             << "FC-0042";
        QTest::newRow("card of a customer code that is no identifier")
            << guid << "C-123" << false << guid << "absent" << "FC-0042";
        QTest::newRow("no loyalty card") << guid << "" << false << guid << "absent" << "absent";
        QTest::newRow("a product priced alone gets the sale's card")
            << "" << guid << true << "absent" << guid << "FC-0042";
        QTest::newRow("a product priced alone, sale without card") << "" << "" << true << "absent" << "absent"
                                                                   << "absent";
    }
    void customerAndLoyaltyCardAreSentOnlyAsIdentifiers()
    {
        QFETCH(QString, contactId);
        QFETCH(QString, cardOwnerId);
        QFETCH(bool, temporaryCart);
        QFETCH(QString, sentContactId);
        QFETCH(QString, sentCardId);
        QFETCH(QString, sentCardNumber);
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}})));
        // Set on the sale in both modes, since a product priced alone is expected to borrow the
        // sale's card.
        if (!cardOwnerId.isEmpty())
            sale()->fidelityCard = loyaltyCard(cardOwnerId);
        std::shared_ptr<ShoppingCart> cart = temporaryCart ? cartOf({product("A", 10)}) : sale();
        if (temporaryCart) {
            // The temporary cart's own card does not count: only the sale's does.
            cart->fidelityCard = loyaltyCard(QStringLiteral("11111111-2222-3333-4444-555555555555"));
        } else {
            cart->addItem(product("A", 10));
            cart->contact = std::make_shared<Contact>();
            cart->contact->ContactId = contactId;
        }
        QVERIFY(recalculate(cart));
        const QJsonObject body = lastBody();
        // Maps a missing, null or non-string value to the word used in the table. An empty string
        // stays empty, so sending "" instead of leaving the field out would fail.
        const auto text = [](const QJsonValue& value) {
            return value.isString() ? value.toString() : QStringLiteral("absent");
        };
        QCOMPARE(text(body["ContactId"]), sentContactId);
        QCOMPARE(text(body["FidelityCardId"]), sentCardId);
        QCOMPARE(text(body["PaybackCard"].toObject()["CardNumber"]), sentCardNumber);
        QCOMPARE(text(body["PaybackCard"].toObject()["FidelityCardId"]), sentCardId);
    }

    void aVoucherThatDoesNotCombineKeepsPromotionsOff_data()
    {
        QTest::addColumn<bool>("cumulative");
        QTest::newRow("not cumulative") << false;
        QTest::newRow("cumulative") << true;
    }
    void aVoucherThatDoesNotCombineKeepsPromotionsOff()
    {
        QFETCH(bool, cumulative);
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}, {20, 0, 20}})));
        auto cart = cartOf({product("A", 10), product("B", 20)});
        // V2 is cumulative in both cases and only V1 changes, so the first case shows that a
        // single voucher that does not combine turns promotions off for the whole cart.
        cart->vouchersInfo = {voucherWorth(QStringLiteral("V1"), 5, cumulative), voucherWorth(QStringLiteral("V2"), 5, true)};
        QVERIFY(recalculate(cart));
        for (const QJsonValue& item : lastBody()["Items"].toArray())
            QCOMPARE(item.toObject()["CanApplyPromotions"].toBool(), cumulative);
        // Both vouchers are sent either way; the flag affects the promotions of the rows, not the
        // vouchers.
        QCOMPARE(lastBody()["CartVouchers"].toArray().size(), 2);
        // The decision is also written into the cart's own rows, not just into the request.
        for (const auto& row : cart->cartItems)
            QCOMPARE(row->canApplyPromotions, cumulative);
    }

    // Having no rows is not enough to skip the engine. That happens with a voucher sale amount, as
    // in aVoucherSoldWithoutRowsIsTotalledWithoutTheEngine. A reply with zero rows fits a cart
    // with zero rows, so the cart counts as recalculated.
    void anEmptyCartWithoutVoucherAmountIsStillSent()
    {
        server_.on("POST", engineOperation, Reply::json(200, engineReply({})));
        auto cart = std::make_shared<ShoppingCart>();
        QVERIFY(recalculate(cart));
        QCOMPARE(server_.requests().size(), 1);
        QVERIFY(lastBody()["Items"].isArray());
        QCOMPARE(lastBody()["Items"].toArray().size(), 0);
        QVERIFY(cart->isRecalculated);
    }

    // ---- The reply ----------------------------------------------------------------------------

    void discountPercentagesOfARow_data()
    {
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("discountPercentage");
        QTest::addColumn<double>("effectPercent");
        QTest::newRow("a third") << 3.0 << 1.0 << 1.0 << 33.33 << 34.0;
        QTest::newRow("a quarter rounds the even step up") << 10.0 << 2.5 << 1.0 << 25.0 << 26.0;
        QTest::newRow("per unit for the effect, per row for the row") << 10.0 << 5.0 << 2.0 << 50.0 << 26.0;
        QTest::newRow("free item") << 0.0 << 0.0 << 1.0 << 0.0 << 0.0;
        QTest::newRow("quantity 0") << 10.0 << 2.0 << 0.0 << 20.0 << 0.0;
    }
    void discountPercentagesOfARow()
    {
        QFETCH(double, gross);
        QFETCH(double, discount);
        QFETCH(double, quantity);
        QFETCH(double, discountPercentage);
        QFETCH(double, effectPercent);
        // The net value follows from the columns, so each row of the table stays consistent: 10
        // with discount 5 and quantity 2 gives 15. Quantity 0 with discount 2 gives -2.
        server_.on("POST", engineOperation,
                   Reply::json(200, engineReply({{gross, discount, gross * quantity - discount, 0, {901}}})));
        auto cart = cartOf({product("A", gross, quantity)});
        QVERIFY(recalculate(cart));
        const auto row = cart->cartItems.first();
        QCOMPARE(row->GrossUnitValue, gross);
        QCOMPARE(row->DiscountValue, discount);
        QCOMPARE(row->DiscountPercentage, discountPercentage);
        QCOMPARE(row->PromotionId, std::optional<qint64>(901));
        QCOMPARE(row->Effects->size(), 1);
        QCOMPARE(row->Effects->first()->rowDiscountPercent, effectPercent);
        // With a gross value or quantity of zero, a stray division would leave infinity or NaN
        // here.
        QVERIFY(qIsFinite(cart->netValue));
    }

    // The gross total adds one unit price per row, 10 + 20 = 30, although the first row has
    // quantity 3. The net total adds the row nets and takes off the distributed discount, 30 + 20
    // - 5 = 45. The quantity is 3 + 1 = 4.
    void totalsCountOneUnitPerRowAndTheNetAfterSpreadDiscounts()
    {
        const QJsonObject cartFields{{"UsedPoints", 40},
                                     {"CartVouchers", QJsonArray{QJsonObject{{"VoucherCode", "V9"}, {"Amount", "3.0"}}}},
                                     {"Effects", QJsonArray{QJsonObject{{"RowNumber", 1}, {"PromotionId", 55}}}},
                                     {"EffectVouchers", QJsonArray{QJsonObject{{"Code", "EV1"}}}}};
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 30}, {20, 0, 20, 5}}, cartFields)));
        auto cart = cartOf({product("A", 10, 3), product("B", 20, 1)});
        // A repricing by the engine leaves the cart's own discountValue alone, so the 7 must
        // survive. The voucher-only path sets it to 0 instead.
        cart->discountValue = 7;
        QVERIFY(recalculate(cart));
        QCOMPARE(cart->grossValue, 30.0);
        QCOMPARE(cart->quantity, 4.0);
        QCOMPARE(cart->netValue, 45.0);
        QCOMPARE(cart->discountValue, 7.0);
        QCOMPARE(cart->cartItems.at(1)->DistributedDiscount, 5.0);
        QVERIFY(cart->isRecalculated);
        QCOMPARE(cart->usedPoints, std::optional<qint64>(40));
        QCOMPARE(cart->vouchers.size(), 1);
        QCOMPARE(cart->vouchers.first()->voucherCode, QStringLiteral("V9"));
        QCOMPARE(cart->effects->size(), 1);
        QCOMPARE(cart->effectVouchers.size(), 1);
        QCOMPARE(cart->lastPromoEngineResponse->resultCode, std::optional<qint64>(0));

        // A voucher sold without a row adds its amount to a cart that has rows.
        cart->voucherSaleAmount = 50;
        // The same reply is served again, so the difference is the voucher alone: 30 + 50 = 80
        // gross and 45 + 50 = 95 net.
        QVERIFY(recalculate(cart));
        QCOMPARE(cart->grossValue, 80.0);
        QCOMPARE(cart->netValue, 95.0);
    }

    // A value of the engine with sub-cent digits is rounded once, in the cart, halves away
    // from zero: what the screens show and what the fiscal printer is sent are the same cents.
    void rowValuesAreRoundedOnceToCents()
    {
        // 2.675 and 1.005 have no exact binary form and are stored slightly below the half cent,
        // so rounding the stored value as it is would give 2.67 and 1.00.
        server_.on("POST", engineOperation,
                   Reply::json(200, engineReply({{0.125, 0, 0.125}, {2.675, 1.005, 1.675, 0.005}})));
        auto cart = cartOf({product("A", 0.125), product("B", 2.675)});
        QVERIFY(recalculate(cart));
        const auto first = cart->cartItems.at(0);
        const auto second = cart->cartItems.at(1);
        QCOMPARE(first->GrossUnitValue, 0.13);
        QCOMPARE(first->NetRowValue, 0.13);
        QCOMPARE(second->GrossUnitValue, 2.68);
        QCOMPARE(second->DiscountValue, 1.01);
        QCOMPARE(second->NetRowValue, 1.68);
        QCOMPARE(second->DistributedDiscount, 0.01);
        // Totals are sums of rows already rounded: 0.13 + 2.68 = 2.81, where the raw values would
        // add up to 2.80. The net is 0.13 + 1.68 - 0.01 = 1.80.
        QCOMPARE(cart->grossValue, 2.81);
        QCOMPARE(cart->netValue, 1.8);
        // Compares the printer's text with the plain amount text for each value, so that neither
        // formatter can round a cent differently from the other.
        for (const double value : {first->GrossUnitValue, first->NetRowValue, second->GrossUnitValue,
                                   second->DiscountValue, second->NetRowValue, cart->netValue})
            QCOMPARE(printtext::commandAmount(value), formatPlainAmount(value));
    }

    void manualDiscountsOutliveEveryRepricing()
    {
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 2, 8, 0, {301}}})));
        auto cart = cartOf({product("A", 10)});
        // Held across all three repricings: the row is updated in place, so this pointer sees
        // every result.
        const auto row = cart->cartItems.first();
        row->Effects = QList<std::shared_ptr<Effect>>{manualDiscount()};
        QVERIFY(recalculate(cart));
        QCOMPARE(effectSummary(*row), (QStringList{"manual", "promotion 301"}));
        QCOMPARE(row->PromotionId, std::optional<qint64>(301));

        // The next reply's promotions replace the last ones; the manual discount stays first.
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 2, 8, 0, {302, 303}}})));
        QVERIFY(recalculate(cart));
        QCOMPARE(effectSummary(*row), (QStringList{"manual", "promotion 302", "promotion 303"}));
        // With several promotions the row's PromotionId is the first one of the reply, here 302
        // and not 303.
        QCOMPARE(row->PromotionId, std::optional<qint64>(302));

        // Registering the operation again has to win over the earlier reply. This one names no
        // promotion, which must remove the old promotions and clear PromotionId while the manual
        // discount stays.
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 1, 9}})));
        QVERIFY(recalculate(cart));
        QCOMPARE(effectSummary(*row), QStringList{"manual"});
        QVERIFY(!row->PromotionId);
    }

    // ---- Customer display ---------------------------------------------------------------------

    void theDisplayShowsTheLastAdditionOrTheTotal()
    {
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}})));
        auto cart = sale();
        cart->addItem(product("A", 10));
        QVERIFY(recalculate(cart));
        QCOMPARE(display_->shown.last(), (QStringList{"Product A", "EUR 10.00"}));

        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}, {1234.5, 0, 1234.5}})));
        cart->addItem(product("B", 1234.5));
        QVERIFY(recalculate(cart));
        QCOMPARE(display_->shown.last(), (QStringList{"Product B", "EUR 1,234.50"}));

        // A change of another row shows the last addition again, at its current value.
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 20}, {1234.5, 34.5, 1200}})));
        // Changed directly on the row and not through addItem(), so product B remains the last
        // addition.
        cart->cartItems.first()->Quantity = 2;
        QVERIFY(recalculate(cart));
        QCOMPARE(display_->shown.last(), (QStringList{"Product B", "EUR 1,200.00"}));

        // A quantity lowered on the cart screen is no removal: still the last addition.
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}, {1234.5, 34.5, 1200}})));
        cart->cartItems.first()->Quantity = 1;
        // A cleared isItemAdded must not by itself switch the display to the total; it takes a row
        // that has really gone, as with removeItem() below.
        cart->isItemAdded = false;
        QVERIFY(recalculate(cart));
        QCOMPARE(display_->shown.last(), (QStringList{"Product B", "EUR 1,200.00"}));

        server_.on("POST", engineOperation, Reply::json(200, engineReply({{1234.5, 34.5, 1200}})));
        cart->removeItem(0);
        QVERIFY(recalculate(cart));
        QCOMPARE(display_->shown.last(), (QStringList{"TOTAL", "EUR 1,200.00"}));

        // Nothing was added since the removal, so the total is shown once more, now worded in the
        // language set at the time of writing.
        Localization::setLanguage(QStringLiteral("it"));
        QVERIFY(recalculate(cart));
        QCOMPARE(display_->shown.last().first(), QStringLiteral("TOTALE"));
        // One entry for each of the six repricings above, so none of them wrote twice or left the
        // display out.
        QCOMPARE(display_->shown.size(), 6);
    }

    void aTemporaryCartNeverWritesTheDisplay()
    {
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}})));
        auto temporary = cartOf({product("A", 10)});
        QVERIFY(recalculate(temporary));
        QVERIFY(temporary->isRecalculated);

        std::shared_ptr<ShoppingCart> priced;
        // Builds a cart of its own around the product and hands it over when priced. The lambda
        // writes to a local variable, so the test waits for it here.
        ShoppingCart::priceProductAlone(product("B", 10), [&](std::shared_ptr<ShoppingCart> cart) { priced = cart; });
        QTRY_VERIFY(priced);
        QCOMPARE(priced->cartItems.size(), 1);
        QVERIFY(priced->isRecalculated);
        // Pricing a product alone must not put it into the running sale.
        QVERIFY(sale()->cartItems.isEmpty());
        QCOMPARE(display_->shown.size(), 0);
    }

    void aVoucherSoldWithoutRowsIsTotalledWithoutTheEngine()
    {
        auto cart = sale();
        cart->voucherSaleAmount = 50;
        // Leftover values of 3 and 2, set so that the reset to 0 below can be seen.
        cart->discountValue = 3;
        cart->quantity = 2;
        int calls = 0;
        // Called directly and not through the helper, because the next line checks that the
        // completion has already run when recalculate() returns.
        cart->recalculate([&] { ++calls; });
        QCOMPARE(calls, 1);
        QCOMPARE(cart->grossValue, 50.0);
        QCOMPARE(cart->netValue, 50.0);
        QCOMPARE(cart->discountValue, 0.0);
        QCOMPARE(cart->quantity, 0.0);
        QVERIFY(cart->isRecalculated);
        // Gives a request, a display write or a second completion time to appear before the checks
        // that there was none.
        QTest::qWait(50);
        QCOMPARE(server_.requests().size(), 0);
        QCOMPARE(display_->shown.size(), 0);
        QCOMPARE(calls, 1);
    }

    // ---- Replies that do not fit ----------------------------------------------------------------

    void aReplyThatDoesNotFitChangesNothing_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("fewer rows than the cart") << Reply::json(200, engineReply({{11, 0, 11}}));
        QTest::newRow("a row without its gross value")
            << Reply::json(200, engineReply({{11, 0, 11}, {21, 0, 21, 0, {}, {"GrossUnitValueVatIncluded"}}}));
        QTest::newRow("a row without its discount")
            << Reply::json(200, engineReply({{11, 0, 11, 0, {}, {"RowDiscountValue"}}, {21, 0, 21}}));
        QTest::newRow("a row without its net value")
            << Reply::json(200, engineReply({{11, 0, 11}, {21, 0, 21, 0, {}, {"NetRowValueVatIncluded"}}}));
        QTest::newRow("a reply without a cart") << Reply::json(200, R"({"ResultCode":2,"ResultMessage":"No"})");
        QTest::newRow("HTTP 500") << Reply::json(500, R"({"Message":"An error has occurred."})");
        QTest::newRow("not JSON") << Reply::json(200, "<html>busy</html>");
        QTest::newRow("no answer") << Reply::closeWithoutAnswer();
        // Each row is a finite number, but 1e308 + 1e308 exceeds the largest double, about
        // 1.8e308, and becomes infinity. Checking the rows one by one would not catch it; the sums
        // have to be checked too.
        QTest::newRow("totals beyond any number")
            << Reply::json(200, engineReply({{1e308, 0, 1e308}, {1e308, 0, 1e308}}));
    }
    void aReplyThatDoesNotFitChangesNothing()
    {
        QFETCH(Reply, reply);
        // The good first reply fills points, vouchers and effects, so that a bad second one would
        // have something to erase.
        const QJsonObject cartFields{{"UsedPoints", 40},
                                     {"CartVouchers", QJsonArray{QJsonObject{{"VoucherCode", "V9"}}}},
                                     {"Effects", QJsonArray{QJsonObject{{"RowNumber", 1}, {"DiscountCauseId", -2}}}},
                                     {"EffectVouchers", QJsonArray{QJsonObject{{"Code", "EV1"}}}}};
        server_.on("POST", engineOperation,
                   Reply::json(200, engineReply({{10, 1, 9, 0, {401}}, {20, 0, 20}}, cartFields)));
        auto cart = sale();
        cart->addItem(product("A", 10));
        cart->addItem(product("B", 20));
        QVERIFY(recalculate(cart));
        // 9 + 20 = 29, the totals that have to survive the second reply.
        QCOMPARE(cart->netValue, 29.0);
        const auto priced = cart->lastPromoEngineResponse;
        const int displayed = display_->shown.size();

        server_.on("POST", engineOperation, reply);
        cart->cartItems.at(1)->Quantity = 2;
        Calls calls;
        QVERIFY(recalculate(cart, calls));
        // The completion must come exactly once even when the repricing fails, since callers wait
        // for it.
        QCOMPARE(*calls, 1);
        QCOMPARE(cart->grossValue, 30.0);
        QCOMPARE(cart->netValue, 29.0);
        // Still 1 + 1 from the last good pricing, although the second row now holds 2: the totals
        // change together or not at all.
        QCOMPARE(cart->quantity, 2.0);
        QVERIFY(!cart->isRecalculated);
        QVERIFY(cart->lastPromoEngineResponse);
        // The stored response is replaced even by a failed repricing, also when no answer came.
        // isRecalculated, not this field, tells whether the prices are current.
        QVERIFY(cart->lastPromoEngineResponse != priced);
        QCOMPARE(cart->cartItems.at(0)->NetRowValue, 9.0);
        QCOMPARE(cart->cartItems.at(0)->PromotionId, std::optional<qint64>(401));
        QCOMPARE(cart->cartItems.at(1)->GrossUnitValue, 20.0);
        QCOMPARE(cart->usedPoints, std::optional<qint64>(40));
        QCOMPARE(cart->vouchers.size(), 1);
        QCOMPARE(cart->effects->size(), 1);
        QCOMPARE(cart->effectVouchers.size(), 1);
        QCOMPARE(display_->shown.size(), displayed);
    }

    // A reply prices, by position, the rows its request carried: once a row has gone (or
    // another has come in its place), its prices would land on other products.
    void aReplyForRowsTheCartNoLongerHoldsChangesNothing_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a row removed") << false;
        QTest::newRow("a row removed and another added") << true;
    }
    void aReplyForRowsTheCartNoLongerHoldsChangesNothing()
    {
        QFETCH(bool, replaced);
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 0, 10}, {20, 0, 20}, {30, 0, 30}})));
        auto cart = sale();
        for (const char* code : {"A", "B", "C"})
            cart->addItem(product(code, 10));
        QVERIFY(recalculate(cart));
        QCOMPARE(cart->netValue, 60.0);

        // The delay keeps the reply back long enough for the rows to change while the request is
        // under way.
        server_.on("POST", engineOperation,
                   Reply::json(200, engineReply({{11, 1, 10}, {21, 1, 20}, {31, 1, 30}})).after(std::chrono::milliseconds(300)));
        Calls calls;
        cart->recalculate(calls.completion());
        // Counts the first repricing too, hence 2. The request must have left with three rows
        // before one is removed, otherwise it would describe the changed cart.
        QVERIFY(server_.waitForRequests(2));
        cart->removeItem(0);
        // Brings the cart back to three rows, so that comparing the number of rows alone would
        // accept the reply.
        if (replaced)
            cart->addItem(product("D", 40));
        QTRY_COMPARE(*calls, 1);
        QVERIFY(!cart->isRecalculated);
        // B and C moved up one place and keep their own prices of 20 and 30. Applied by position,
        // the reply would have given B the 11 meant for A.
        QCOMPARE(cart->cartItems.at(0)->GrossUnitValue, 20.0);
        QCOMPARE(cart->cartItems.at(1)->GrossUnitValue, 30.0);
        QCOMPARE(cart->cartItems.at(1)->DiscountValue, 0.0);
        // Still 10 + 20 + 30: removing a row does not touch the totals, and the reply that would
        // have renewed them was refused.
        QCOMPARE(cart->netValue, 60.0);
        QCOMPARE(display_->shown.size(), 1);
    }

    // A store or cash-register setting that is not a whole number: the cart is not sent with
    // the field left out, the repricing fails and the cart keeps its prices.
    void aSettingThatIsNoNumberSendsNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("store id") << Keys::storeId;
        QTest::newRow("cash register") << Keys::cashRegister;
    }
    void aSettingThatIsNoNumberSendsNothing()
    {
        QFETCH(QString, key);
        server_.on("POST", engineOperation, Reply::json(200, engineReply({{10, 1, 9}})));
        auto cart = sale();
        cart->addItem(product("A", 10));
        QVERIFY(recalculate(cart));
        QCOMPARE(cart->netValue, 9.0);

        // Starts with digits on purpose: a lenient conversion would read 12 and send the cart, so
        // the whole text has to be a number.
        UserDefaults::standard().setString(key, QStringLiteral("12a"));
        cart->cartItems.first()->Quantity = 2;
        // The completion has to come although no request leaves, so a caller is not left waiting.
        QVERIFY(recalculate(cart));
        QCOMPARE(server_.requests().size(), 1);
        QVERIFY(!cart->isRecalculated);
        QCOMPARE(cart->netValue, 9.0);
        QCOMPARE(cart->cartItems.first()->NetRowValue, 9.0);
    }

    // Two repricings of one cart overlap and are answered in reverse order. The newer reply must
    // decide prices, stored response and display, while both completions still run.
    void anOlderReplyArrivingLastIsDropped()
    {
        // The first request (quantity 1) is answered late, the second (quantity 2) at once.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == engineOperation; },
                          [](const FakeHttpServer::Request& request) {
                              const QJsonObject item = bodyOf(request)["Items"].toArray().first().toObject();
                              // Tells the two requests apart by the quantity they carry. The
                              // result codes 1 and 2 mark which reply was kept; the replacement
                              // relies on engineReply writing "ResultCode":0 without spaces.
                              if (item["Quantity"].toString() == QLatin1String("1.0"))
                                  return Reply::json(200, engineReply({{10, 0, 10}}).replace("\"ResultCode\":0", "\"ResultCode\":1"))
                                      .after(std::chrono::milliseconds(1500));
                              return Reply::json(200, engineReply({{10, 0, 20}}).replace("\"ResultCode\":0", "\"ResultCode\":2"));
                          });
        auto cart = sale();
        cart->addItem(product("A", 10));
        QStringList completions;
        cart->recalculate([&] { completions << QStringLiteral("first"); });
        // The first request must be on the server before the quantity changes, so that it surely
        // carries "1.0" and gets the slow answer.
        QVERIFY(server_.waitForRequests(1));
        cart->cartItems.first()->Quantity = 2;
        cart->recalculate([&] { completions << QStringLiteral("second"); });
        QTRY_COMPARE(completions.size(), 2);
        QTest::qWait(50);
        // The dropped reply still calls its completion, just later, and changes nothing: net 20
        // and result code 2 stay from the second.
        QCOMPARE(completions, (QStringList{"second", "first"}));
        QCOMPARE(cart->netValue, 20.0);
        QCOMPARE(cart->quantity, 2.0);
        QVERIFY(cart->isRecalculated);
        QCOMPARE(cart->lastPromoEngineResponse->resultCode, std::optional<qint64>(2));
        QCOMPARE(display_->shown.size(), 1);
    }
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in this same translation unit.
BREVAN_TEST(CartRecalculationTests)
#include "CartRecalculationTests.moc"
