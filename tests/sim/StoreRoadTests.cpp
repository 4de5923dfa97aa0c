// The demo road against the simulated back office, through the app's own operations: what a
// store's day asks of it is answered so that the app reads it.
#include "SimTestSupport.h"
#include "sim/FiscalCodes.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "records/BarcodeDecoderRecords.h"
#include "records/DeviceSettings.h"
#include "records/GenericResponses.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/Contact.h"
#include "records/CustomerCompanionRecords.h"
#include "records/ProductRecords.h"

#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace sim_testing;

namespace {
// Builds an unpaid cart for store 1, register 1, with one unit per row. Original and net price
// start out equal, so a row carries no discount until calculatePromotions hands back priced rows.
// The transaction number is fixed at 1; a test that asks the back office for a number must write
// it over this one before saving.
std::shared_ptr<PromoShoppingCart> cartOf(const QList<std::pair<QString, double>>& rows)
{
    auto cart = std::make_shared<PromoShoppingCart>();
    cart->storeId = 1;
    cart->cashRegister = 1;
    cart->transactionNumber = 1;
    cart->transactionSign = 1;
    // Local time as fourteen digits: 9:05:07 on 14 December 2026 becomes 20261214090507. The clock
    // is the real one, because savedSaleIsAmongTheReceiptsOfItsDay afterwards asks for the
    // receipts of the current date.
    cart->transactionTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    qint64 row = 0;
    for (const auto& [code, price] : rows) {
        auto item = std::make_shared<PromoCartItem>();
        // Incremented before use, so rows are numbered from 1 in the order of the list.
        item->rowNumber = ++row;
        item->productCode = code;
        item->originalUnitValueVatIncluded = price;
        item->netRowValueVatIncluded = price;
        item->quantity = 1;
        cart->items.append(item);
    }
    return cart;
}

// The cart paid in cash, to the cent of its rows.
std::shared_ptr<PromoShoppingCart> paidInCash(std::shared_ptr<PromoShoppingCart> cart)
{
    // The amount is an optional, so it has to hold 0.0 before the loop may add through it. Rows
    // without a net value count as zero. Distributed discounts are not subtracted, which suits a
    // cart straight from cartOf; a cart priced with promotions needs the sum that
    // aSavedSaleIsAmongHerPurchases works out.
    auto cash = std::make_shared<Payment>();
    cash->paymentTypeId = 1;
    cash->amount = 0.0;
    for (const auto& item : std::as_const(cart->items))
        *cash->amount += item->netRowValueVatIncluded.value_or(0);
    // Replaces whatever payments were there, so the sum is never paid twice. The cart is changed
    // in place, and the pointer returned is the one passed in.
    cart->payments = {cash};
    return cart;
}
}

// Each slot builds its own StoreData or SimulatedStore, so the tests share nothing and may run in
// any order. Where the app takes part, connect() gives the StateController, an outcome holder
// lends its completion to one operation, and wait() must succeed before value is read. Some
// operations answer only yes or no and leave their data in the controller, as in _receiptView,
// _movementView or newTransactionNumber, so those members are read after the wait and before the
// next load replaces them.
class StoreRoadTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The seed depends on the date it is given, so a fixed day is used here and the store is built
    // a second time from the same day to compare the catalogues.
    void seededStoreIsWhole()
    {
        sim::StoreData data(QDate(2026, 12, 14));
        QCOMPARE(data.customers().size(), 50);
        QVERIFY(data.products().size() >= 200);
        QSet<QString> barcodes;
        for (const QJsonValue& product : data.products()) {
            const QString barcode = product.toObject().value(QLatin1String("Barcode")).toString();
            QCOMPARE(barcode.size(), 13);
            // ean13 takes the first twelve digits and returns all thirteen. For 400638133393, used
            // below, the digits in odd places add up to 20 and those in even places to 23; 20 + 3
            // * 23 = 89, and 1 more reaches the next multiple of ten, so the check digit is 1.
            QCOMPARE(sim::StoreData::ean13(barcode.left(12)), barcode);
            barcodes.insert(barcode);
        }
        // The set drops repeats, so equal sizes mean that no two products share a barcode. A
        // lookup by barcode depends on that.
        QCOMPARE(barcodes.size(), data.products().size());
        // The same store on every start.
        QCOMPARE(sim::StoreData(QDate(2026, 12, 14)).products(), data.products());
        QVERIFY(!data.pastReceipts().isEmpty());
        // A known EAN-13 for the check digit itself.
        QCOMPARE(sim::StoreData::ean13(QStringLiteral("400638133393")), QStringLiteral("4006381333931"));
    }

    // A larger store (the chain's is 20,000 products and 100,000 customers): its catalogue and
    // customers as many as asked, the demo's customers first, each found by its codes.
    void aLargerStore()
    {
        // The sizes are given as products first, then customers. Both stores are built for the
        // same day, so that their customers can be compared one by one.
        const sim::StoreData chain(QDate(2026, 12, 14), {2000, 3000});
        const sim::StoreData demo(QDate(2026, 12, 14));
        QCOMPARE(chain.products().size(), 2000);
        QCOMPARE(chain.customers().size(), 3000);
        // Compares positions as well as contents: the demo's 50 customers must keep indexes 0 to
        // 49 in the larger store, since tests pick customers by index.
        for (qsizetype i = 0; i < demo.customers().size(); ++i)
            QCOMPARE(chain.customers().at(i), demo.customers().at(i));
        // The last of 3000 customers lies far beyond the demo's 50, so finding it by card and by
        // id shows that the lookups cover the added customers too.
        const QJsonObject last = chain.customers().last().toObject();
        const QString card = last.value("FidelityCards").toObject().value("CardBarcode").toString();
        QCOMPARE(chain.customerByCard(card).value(), last);
        // The id is asked for in upper case here and the product code in lower case below, so
        // neither lookup may depend on how the caller spells the letters.
        QCOMPARE(chain.customerById(last.value("ContactId").toString().toUpper()).value(), last);
        const QJsonObject product = chain.products().at(1500).toObject();
        QCOMPARE(chain.productByBarcode(product.value("Barcode").toString()).value(), product);
        QCOMPARE(chain.productByCode(product.value("Code").toString().toLower()).value(), product);
        // Other tests name this product outright, so growing the catalogue must not lose its code.
        QVERIFY(chain.productByCode(QStringLiteral("MON0003")));
    }

    // Follows the start of a working day: a refused sign-in, a good one, then the store's setup,
    // payment types and VAT rates. All of it goes through one controller, which has to take the
    // good password after the wrong one.
    void signsInAndLoadsTheStore()
    {
        SimulatedStore store;
        StateController& state = store.connect();

        auto wrong = outcome<std::shared_ptr<UserValidationResponse>>();
        state.validateUser(QStringLiteral("demo"), QStringLiteral("wrong"), false, wrong->completion());
        QVERIFY(wrong->wait());
        // A wrong password is still an answered call. The response must be there with its flag
        // set, so a call that brought nothing back fails here instead of passing for a refusal.
        QVERIFY(wrong->value && wrong->value->isUsernameOrPasswordInvalid);

        // The demo password has characters the app encodes by hand.
        auto signedIn = outcome<std::shared_ptr<UserValidationResponse>>();
        state.validateUser(QStringLiteral("demo"), QStringLiteral("Vista2026"), false, signedIn->completion());
        QVERIFY(signedIn->wait());
        QVERIFY(signedIn->value);
        QVERIFY(!signedIn->value->isUsernameOrPasswordInvalid);
        QCOMPARE(signedIn->value->userName, QStringLiteral("demo"));
        QVERIFY(signedIn->value->userPermissions.contains(QStringLiteral("Sales")));
        QVERIFY(signedIn->value->storeSetup);
        // Amounts on the screens carry the store's currency.
        QCOMPARE(signedIn->value->currencySymbol(), QStringLiteral("\u20AC"));

        auto setup = outcome<std::shared_ptr<StoreSetup_Result>>();
        state.loadStoreSetupSettings(setup->completion());
        QVERIFY(setup->wait());
        QVERIFY(setup->value && setup->value->receiptHeader.contains(QStringLiteral("VISTA DEL LAGO")));

        // The completion only says whether the load worked; the types themselves land in
        // state._paymentType, and the VAT rates below in state._vat in the same way.
        auto payments = outcome<bool>();
        state.loadPaymentTypes(payments->completion());
        QVERIFY(payments->wait());
        QVERIFY(payments->value);
        // Five offered at the till, and the advance a delivery counts as paid ("ADV"), not offered.
        QCOMPARE(state._paymentType.size(), 6);
        // A type with no IsEnabled value counts as not offered. Of the six loaded, five must be
        // enabled, which leaves just the advance out.
        QCOMPARE(std::count_if(state._paymentType.cbegin(), state._paymentType.cend(),
                               [](const auto& type) { return type && type->IsEnabled.value_or(false); }),
                 5);

        auto vats = outcome<bool>();
        state.loadVats(std::nullopt, vats->completion());
        QVERIFY(vats->wait());
        QVERIFY(vats->value);
        QCOMPARE(state._vat.size(), 4);
    }

    // One decoder serves products and loyalty cards alike, and resultType tells the caller which
    // part of the answer is filled. The expected values are read from the office's own data, so
    // they follow the seed instead of repeating it.
    void decodesProductsCardsAndVouchers()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject frame = store.office->data().productByCode(QStringLiteral("MON0003")).value();
        // Frames are in the family the catalogue opens the frame editor for.
        QCOMPARE(frame.value(QLatin1String("ProductFamilyCode")).toString(), QStringLiteral("MNT"));
        const QJsonObject customer = store.office->data().customers().at(4).toObject();
        const QString card = customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString();

        // QVERIFY leaves its function with a plain return, which does not fit a lambda that
        // returns a value. A call that gets no answer in time therefore gives null, and each use
        // below checks the pointer first.
        const auto decode = [&state](const QString& code) {
            auto result = outcome<std::shared_ptr<DecodeBarcodeResult>>();
            state.decodeBarcode(DecodeBarcodeRequest::init(code, nullptr), result->completion());
            return result->wait() ? result->value : nullptr;
        };
        // The barcode and the product code typed in lower case must lead to the same product, and
        // the answer carries the code in its stored spelling, MON0003.
        for (const QString& code : {frame.value(QLatin1String("Barcode")).toString(), QStringLiteral("mon0003")}) {
            const auto product = decode(code);
            QVERIFY(product);
            QCOMPARE(product->resultType, ResultTypes::Product);
            QVERIFY(product->product);
            QCOMPARE(product->product->Code, QStringLiteral("MON0003"));
            QCOMPARE(product->product->SalePrice, frame.value(QLatin1String("SalePrice")).toDouble());
        }

        const auto byCard = decode(card);
        QVERIFY(byCard);
        QCOMPARE(byCard->resultType, ResultTypes::FidelityCard);
        QVERIFY(byCard->contact);
        QCOMPARE(byCard->contact->LastName, customer.value(QLatin1String("LastName")).toString());
        QVERIFY(byCard->fidelityCard);

        // A code that matches nothing still gets a response, with type None. Null is left to mean
        // that no answer came.
        const auto unknown = decode(QStringLiteral("0000000000000"));
        QVERIFY(unknown);
        QCOMPARE(unknown->resultType, ResultTypes::None);

        auto gift = outcome<std::shared_ptr<ValidateVoucherResponse>>();
        auto request = std::make_shared<ValidateVoucherRequest>();
        request->voucherCode = QStringLiteral("REGALO50");
        state.validateVoucher(request, gift->completion());
        QVERIFY(gift->wait());
        QVERIFY(gift->value && gift->value->voucherInfo);
        QCOMPARE(gift->value->voucherInfo->amount, 50.0);
        QCOMPARE(gift->value->voucherInfo->status, VoucherStatus::Active);

        // The points are compared with the seeded card of the same customer, read as a 64-bit
        // integer.
        auto points = outcome<std::shared_ptr<FidelityResponse>>();
        state.getFidelityCardInfo(std::make_shared<GetCardInfoRequest>(card), points->completion());
        QVERIFY(points->wait());
        QVERIFY(points->value && points->value->cardInfo);
        QCOMPARE(points->value->cardInfo->availablePointsAmount,
                 customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardInfo")).toObject()
                     .value(QLatin1String("AvailablePointsAmount")).toInteger());
    }

    // Takes a sale along its whole path: number, prices, save, the list of the day, the receipt
    // alone, and the next number. The order matters, since the id that saving leaves in
    // state.transactionId is what the later steps search by.
    void savedSaleIsAmongTheReceiptsOfItsDay()
    {
        SimulatedStore store;
        StateController& state = store.connect();

        // On a fresh store the first number is 1. It arrives in state.newTransactionNumber, from
        // where it is copied into the cart below.
        auto first = outcome<bool>();
        state.getNextTransactionNumber(first->completion());
        QVERIFY(first->wait());
        QVERIFY(first->value);
        QCOMPARE(state.newTransactionNumber, 1);

        auto cart = cartOf({{QStringLiteral("MON0001"), 120.0}, {QStringLiteral("SOLU0001"), 9.5}});
        cart->transactionNumber = state.newTransactionNumber;
        cart->receiptFiscalNumber = 17;
        auto payment = std::make_shared<Payment>();
        payment->paymentTypeId = 1;
        // The sum of the two rows, 120.0 + 9.5, and also the total expected of the saved receipt.
        payment->amount = 129.5;
        cart->payments.append(payment);
        auto priced = outcome<std::shared_ptr<PromoEngineResponse>>();
        state.calculatePromotions(cart, priced->completion());
        QVERIFY(priced->wait());
        QVERIFY(priced->value && priced->value->shoppingCart);
        // Only the rows are taken from the priced cart. The transaction number, fiscal number and
        // payment set above stay those of this cart.
        cart->items = priced->value->shoppingCart->items;

        auto saved = outcome<std::shared_ptr<TransactionResponse>>();
        state.saveShoppingCart(cart, saved->completion());
        QVERIFY(saved->wait());
        QCOMPARE(saved->value->resultCode, 0);
        QVERIFY(state.transactionId);
        QCOMPARE(*state.transactionId, saved->value->transactionId);

        auto receipts = outcome<bool>();
        state.loadReceiptsOfDay(QDate::currentDate().toString(Qt::ISODate), receipts->completion());
        QVERIFY(receipts->wait());
        QVERIFY(receipts->value);
        // The iterator points into _receiptView, so everything about the found receipt is checked
        // before the list for yesterday is loaded into the same member.
        const auto found = std::find_if(state._receiptView.begin(), state._receiptView.end(),
                                        [&](const auto& receipt) { return receipt && receipt->receiptId == *state.transactionId; });
        QVERIFY(found != state._receiptView.end());
        QCOMPARE((*found)->totalAmount, std::optional(129.5));
        // Found by its transaction number, as the closing's saved-sale check looks for it.
        QCOMPARE((*found)->receiptNumber, std::optional<qint64>(cart->transactionNumber));
        // The day's list does not expand the payments; the receipt read alone carries them.
        QVERIFY((*found)->receiptPayments.isEmpty());
        auto alone = outcome<std::shared_ptr<Receipt>>();
        // QUuid writes its text in braces by default; the receipt is asked for by the bare id.
        state.getReceipt(state.transactionId->toString(QUuid::WithoutBraces), alone->completion());
        QVERIFY(alone->wait());
        QVERIFY(alone->value);
        QCOMPARE(alone->value->receiptPayments.size(), 1);
        QVERIFY(alone->value->receiptPayments.first()->posPaymentTypes);

        // Not among the receipts of another day; the next number follows the saved one.
        auto yesterday = outcome<bool>();
        state.loadReceiptsOfDay(QDate::currentDate().addDays(-1).toString(Qt::ISODate), yesterday->completion());
        QVERIFY(yesterday->wait());
        QVERIFY(std::none_of(state._receiptView.begin(), state._receiptView.end(),
                             [&](const auto& receipt) { return receipt && receipt->receiptId == *state.transactionId; }));
        auto next = outcome<bool>();
        state.getNextTransactionNumber(next->completion());
        QVERIFY(next->wait());
        QCOMPARE(state.newTransactionNumber, 2);
    }

    // A sale saved for a customer is among her purchases: its rows under their families at what
    // they were paid, and in what she bought of each family, added to her earlier receipts.
    void aSavedSaleIsAmongHerPurchases()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject customer = store.office->data().customers().at(4).toObject();
        const QString contactId = customer.value(QLatin1String("ContactId")).toString();
        // What she spent by product family id, added up here from her past receipts, so that the
        // office's totals are checked against a separate sum. A family met for the first time
        // starts at zero.
        QHash<qint64, double> spent;
        for (const QJsonValue& value : store.office->data().pastReceipts()) {
            // Ids are compared without regard to case, because the same id may be written in
            // either.
            if (value.toObject().value(QLatin1String("ContactId")).toString().compare(contactId, Qt::CaseInsensitive) != 0)
                continue;
            for (const QJsonValue& row : value.toObject().value(QLatin1String("Movements")).toArray())
                spent[row.toObject().value(QLatin1String("WSStyleInfo")).toObject().value(QLatin1String("ProductFamilyId")).toInteger()] +=
                    row.toObject().value(QLatin1String("NetRowValueVatIncluded")).toDouble();
        }

        auto cart = cartOf({{QStringLiteral("SOL0001"), 150.0}, {QStringLiteral("SOLU0001"), 9.5}});
        cart->contactId = QUuid::fromString(contactId);
        auto priced = outcome<std::shared_ptr<PromoEngineResponse>>();
        state.calculatePromotions(cart, priced->completion());
        QVERIFY(priced->wait());
        QVERIFY(priced->value && priced->value->shoppingCart);
        cart->items = priced->value->shoppingCart->items;
        double paid = 0;
        QHash<QString, double> paidOfCode;
        // What was paid for a row is its net value less the discount distributed on it: 150.0 with
        // 10.0 distributed would count as 140.0. The amount is assigned by code, not added, so
        // this relies on each code standing in a single row, as in this cart.
        for (const auto& item : std::as_const(cart->items)) {
            const QString code = item->productCode.value_or(QString());
            paidOfCode[code] = item->netRowValueVatIncluded.value_or(0) - item->distributedDiscount;
            paid += paidOfCode[code];
        }
        auto cash = std::make_shared<Payment>();
        cash->paymentTypeId = 1;
        cash->amount = paid;
        cart->payments = {cash};
        auto saved = outcome<std::shared_ptr<TransactionResponse>>();
        state.saveShoppingCart(cart, saved->completion());
        QVERIFY(saved->wait());
        QCOMPARE(saved->value->resultCode, 0);
        // The two products sold belong to families 2 and 5. With this sale added, spent holds her
        // earlier receipts and the new one, and its size is the number of families the office
        // should report.
        spent[2] += paidOfCode.value(QStringLiteral("SOL0001"));
        spent[5] += paidOfCode.value(QStringLiteral("SOLU0001"));

        auto best = outcome<QList<std::shared_ptr<ContactBestseller>>>();
        state.loadContactBestsellers(contactId, best->completion());
        QVERIFY(best->wait());
        QCOMPARE(best->value.size(), spent.size());
        for (qsizetype n = 0; n < best->value.size(); ++n) {
            const auto& family = best->value.at(n);
            QVERIFY(family->productFamilyId && family->salesNetValue);
            // The office reports cents, so the sum is rounded the same way before comparing:
            // 159.504 becomes 15950.4, then 15950, then 159.5. A family she never bought from
            // would be looked up as 0 and fail here.
            QCOMPARE(*family->salesNetValue, std::round(spent.value(*family->productFamilyId) * 100) / 100);
            // Families come with the highest spending first; equal amounts may follow each other
            // in either order.
            if (n > 0)
                QVERIFY(*best->value.at(n - 1)->salesNetValue >= *family->salesNetValue);
        }

        auto sunglasses = outcome<bool>();
        // Asks only for the movements of family 2, so the sunglasses of this sale must be in the
        // list and the row of family 5 must not.
        state.loadContactMovements(contactId, {2}, sunglasses->completion());
        QVERIFY(sunglasses->wait());
        QVERIFY(sunglasses->value);
        const auto sold = std::find_if(state._movementView.begin(), state._movementView.end(), [](const auto& row) {
            return row && row->barcodeInfo && row->barcodeInfo->Code == QLatin1String("SOL0001");
        });
        QVERIFY(sold != state._movementView.end());
        QCOMPARE((*sold)->netRowValueVatIncluded, std::optional<double>(std::round(paidOfCode.value(QStringLiteral("SOL0001")) * 100) / 100));
        QCOMPARE((*sold)->receiptId, saved->value->transactionId);
        // all_of is also true for an empty list; the sold row found above already shows that this
        // one is not empty.
        QVERIFY(std::all_of(state._movementView.begin(), state._movementView.end(), [](const auto& row) {
            return row && row->barcodeInfo && row->barcodeInfo->productFamilyId == 2;
        }));
    }

    void savedSalesAndNumbersOutliveTheRun()
    {
        // Declared before both stores, so it is destroyed after them and the folder lasts as long
        // as either one uses it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            // The inner block ends the first run: this store is destroyed before a second one
            // opens the same folder. The folder is set before anything is saved, so that the sale
            // and the numbers are kept there.
            SimulatedStore store;
            QVERIFY(store.office->useDataFolder(folder.path()));
            StateController& state = store.connect();
            auto saved = outcome<std::shared_ptr<TransactionResponse>>();
            state.saveShoppingCart(paidInCash(cartOf({{QStringLiteral("LAC0001"), 20.0}})), saved->completion());
            QVERIFY(saved->wait());
            QCOMPARE(saved->value->resultCode, 0);
            // Each request uses up a number, so two in a row give 1 and 2. The second run must
            // then go on with 3; a counter held only in memory would start again at 1.
            for (qint64 expected : {1, 2}) {
                auto progressive = outcome<std::optional<qint64>>();
                state.getNextProgressive(QStringLiteral("WorkOrders"), progressive->completion());
                QVERIFY(progressive->wait());
                QCOMPARE(progressive->value, std::optional(expected));
            }
        }
        SimulatedStore again;
        QVERIFY(again.office->useDataFolder(folder.path()));
        // Checked before the app connects, so the sale can only have come from the folder.
        QCOMPARE(again.office->savedSales().size(), 1);
        StateController& state = again.connect();
        auto progressive = outcome<std::optional<qint64>>();
        state.getNextProgressive(QStringLiteral("WorkOrders"), progressive->completion());
        QVERIFY(progressive->wait());
        QCOMPARE(progressive->value, std::optional<qint64>(3));
    }

    // The terminal answers in one step. Satispay takes two: the app lists the waiting payments,
    // then accepts one by the id it found in that list.
    void paysAtTheTerminalAndBySatispay()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        auto card = outcome<std::shared_ptr<PTTransactionResult>>();
        state.requestTerminalPayment(42.5, card->completion());
        QVERIFY(card->wait());
        QVERIFY(card->value);
        QCOMPARE(card->value->isTransactionOK, std::optional(true));
        // The ticket prints the amount with two decimals, so 42.5 has to appear as 42.50.
        QVERIFY(card->value->ticket && card->value->ticket->contains(QStringLiteral("42.50")));

        store.office->addSatispayPayment(QStringLiteral("Irene Sormani"), 15.2);
        auto pending = outcome<std::shared_ptr<GetPendingPaymentsResponse>>();
        state.loadSatispayPendingPayments(false, pending->completion());
        QVERIFY(pending->wait());
        QVERIFY(pending->value);
        // The payment added above and two that the store already had. Accepting one leaves the two
        // counted at the end.
        QCOMPARE(pending->value->PendingPayments.size(), 3);
        const QString id = pending->value->PendingPayments.first()->Id;

        auto accepted = outcome<WriteOutcome>();
        state.acceptSatispayPaymentWrite(id, accepted->completion());
        QVERIFY(accepted->wait());
        QVERIFY(accepted->value.isDone());
        // Accepted once: it waits no longer, and a second accept is refused.
        auto again = outcome<WriteOutcome>();
        state.acceptSatispayPaymentWrite(id, again->completion());
        QVERIFY(again->wait());
        // A refusal is a completed call too: wait() succeeds, and the outcome's kind tells it
        // apart from a payment that was accepted.
        QCOMPARE(again->value.kind, WriteOutcome::Kind::Refused);
        QCOMPARE(store.office->data().satispayPayments().size(), 2);
    }
    // What the cart, payment and shell screens ask besides the sale itself.
    void answersTheScreensOtherCalls()
    {
        SimulatedStore store;
        StateController& state = store.connect();
        const QJsonObject customer = store.office->data().customers().at(7).toObject();
        const QString fiscalCode = customer.value(QLatin1String("FiscalCode")).toString();
        QVERIFY(sim::isValidFiscalCode(fiscalCode));
        QString wrongCheck = fiscalCode;
        // Index 15 is the sixteenth and last character, the check character. It becomes A, or B
        // where it already was A, so the changed code always differs from the valid one.
        wrongCheck[15] = wrongCheck.at(15) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        // A known code of the national examples, the seeded one, a wrong check character, and
        // a quote that must stay inside its literal.
        for (const auto& [code, valid] : QList<std::pair<QString, bool>>{{QStringLiteral("RSSMRA85T10A562S"), true},
                                                                        {fiscalCode, true},
                                                                        {wrongCheck, false},
                                                                        {QStringLiteral("' or 1 eq 1"), false}}) {
            auto checked = outcome<bool>();
            state.validateFiscalCodeCheckDigit(code, checked->completion());
            // An invalid code still gets an answer, with false as its value. The code is passed as
            // the message so that a failure inside the loop shows which one it was.
            QVERIFY2(checked->wait(), qPrintable(code));
            QCOMPARE(checked->value, valid);
        }

        const QJsonObject frame = store.office->data().productByCode(QStringLiteral("MON0002")).value();
        auto style = outcome<std::optional<bool>>();
        state.loadStyleInfoByStyleId(frame.value(QLatin1String("StyleId")).toInteger(), style->completion());
        QVERIFY(style->wait());
        // The optional must hold true for a style that exists and false for one that does not; an
        // empty one would fail both checks. The product found is left in state._barcodeInfo.
        QCOMPARE(style->value, std::optional(true));
        QCOMPARE(state._barcodeInfo->Code, QStringLiteral("MON0002"));
        QCOMPARE(state._barcodeInfo->SalePrice, frame.value(QLatin1String("SalePrice")).toDouble());
        auto noStyle = outcome<std::optional<bool>>();
        state.loadStyleInfoByStyleId(999999, noStyle->completion());
        QVERIFY(noStyle->wait());
        QCOMPARE(noStyle->value, std::optional(false));

        // The barcode wedge's decoder.
        auto wedge = outcome<std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult>>();
        // These request and result types share their names with the ones decodeBarcode uses but
        // belong to DecodeStylesAndBarcodes, so the qualifier has to stay.
        state.decodeStylesAndBarcode(DecodeStylesAndBarcodes::DecodeBarcodeRequest::init(frame.value(QLatin1String("Barcode")).toString()),
                                     wedge->completion());
        QVERIFY(wedge->wait());
        QVERIFY(wedge->value && wedge->value->product);
        QCOMPARE(wedge->value->product->Code, QStringLiteral("MON0002"));
        // With its picture, drawn for the product: the same one by every road.
        QVERIFY(wedge->value->product->ImageIcon && !wedge->value->product->ImageIcon->isNull());
        auto icon = outcome<std::optional<QImage>>();
        state.getProductIcon(QStringLiteral("MON0002"), icon->completion());
        QVERIFY(icon->wait());
        QVERIFY(icon->value);
        QCOMPARE(icon->value->size(), QSize(96, 96));
        QCOMPARE(wedge->value->product->ImageIcon->size(), QSize(96, 96));

        // A gift card sold: created inactive, active once its sale is saved.
        auto request = std::make_shared<CreateVoucherRequest>();
        request->voucherGeneratorCode = QStringLiteral("REGALO");
        request->amount = 75;
        // The same number that cartOf gives the cart in which the card is sold below.
        request->transactionNumber = 1;
        auto created = outcome<std::shared_ptr<CreateVoucherResponse>>();
        state.createVoucher(request, created->completion());
        QVERIFY(created->wait());
        QVERIFY(created->value && created->value->voucherInfo);
        const QString giftCode = created->value->voucherInfo->voucherCode;
        QVERIFY(giftCode.startsWith(QStringLiteral("REGALO")));
        QCOMPARE(created->value->voucherInfo->status, std::optional(VoucherStatus::Inactive));
        QCOMPARE(created->value->voucherInfo->amount, 75.0);

        // The frame is sold at its catalogue price and paid in full. The voucher entry added to
        // this cart is what ties the new gift card to the sale, so it must be in place before
        // saving.
        auto cart = paidInCash(cartOf({{frame.value(QLatin1String("Code")).toString(), frame.value(QLatin1String("SalePrice")).toDouble()}}));
        cart->items.first()->barcode = frame.value(QLatin1String("Barcode")).toString();
        auto sold = std::make_shared<CartVouchers>();
        sold->voucherCode = giftCode;
        sold->voucherAction = QStringLiteral("A");
        cart->vouchers = {sold};
        auto saved = outcome<std::shared_ptr<TransactionResponse>>();
        state.saveShoppingCart(cart, saved->completion());
        QVERIFY(saved->wait());
        QCOMPARE(saved->value->resultCode, 0);
        // Read from the office's own record, where the status is a plain number, to show that
        // saving the sale changed the card itself.
        QCOMPARE(store.office->data().voucher(giftCode)->value(QLatin1String("Status")).toInt(), 2);

        // The rows of the sale just saved and of a past receipt.
        auto rows = outcome<bool>();
        // Uses the id left by the save just above, so it has to come after it. The cart had one
        // row, hence one movement.
        state.loadReceiptMovements(*state.transactionId, rows->completion());
        QVERIFY(rows->wait());
        QVERIFY(rows->value);
        QCOMPARE(state._movementView.size(), 1);
        QVERIFY(state._movementView.first()->barcodeInfo);
        QCOMPARE(state._movementView.first()->barcodeInfo->Code, QStringLiteral("MON0002"));
        const QJsonObject past = store.office->data().pastReceipts().first().toObject();
        auto pastRows = outcome<bool>();
        state.loadReceiptMovements(QUuid::fromString(past.value(QLatin1String("ReceiptId")).toString()), pastRows->completion());
        QVERIFY(pastRows->wait());
        QCOMPARE(state._movementView.size(), 1);
        // This past receipt has a single row, so the row's net value must equal the receipt's
        // total.
        QCOMPARE(state._movementView.first()->netRowValueVatIncluded, past.value(QLatin1String("TotalAmount")).toDouble());

        // A virtual loyalty card gets a code of its own.
        auto enrol = std::make_shared<RegisterClientFidelityRequest>();
        enrol->firstName = QStringLiteral("Nora");
        enrol->lastName = QStringLiteral("Valli");
        auto card = outcome<WriteOutcome>();
        state.requestVirtualFidelity(enrol, card->completion());
        QVERIFY(card->wait());
        // Comparing the description instead of a flag makes a failure print what the outcome was.
        QCOMPARE(card->value.describe(), QStringLiteral("done"));
        const auto enrolled = decodeRecord<RegisterClientFidelityResponse>(card->value.body);
        QCOMPARE(enrolled->resultCode, 0);
        // The card code follows the same rule as the product barcodes: thirteen digits, the last
        // one computed from the first twelve.
        QCOMPARE(enrolled->barcode.size(), 13);
        QCOMPARE(sim::StoreData::ean13(enrolled->barcode.left(12)), enrolled->barcode);
    }
};

// The class uses Q_OBJECT inside a .cpp, so its generated moc code has to be included here, after
// the class; without it the meta-object would be undefined when linking.
BREVAN_TEST(StoreRoadTests)
#include "StoreRoadTests.moc"
