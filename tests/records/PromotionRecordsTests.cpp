/*
 * Checks the cart, payment, voucher, transaction and price change records exchanged with the
 * promotion engine. Carts and their parts are decoded from replies, changed in memory and written
 * back, and the tests fix which fields travel, in which number form, and what stands in when a key
 * is missing. Some records hold pointers to shared objects, so the tests also establish where a
 * change made through one record is seen through another. A replaced UUID source is process-wide
 * and is put back by cleanup.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UuidSource.h"
#include "records/PromotionRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// A priced cart as the engine sends it back, in exactly the form the records write.
const char* pricedCartFixture = R"({
    "Items": [{
        "RowNumber": 2, "ProductCode": "RB3025", "ProductName": "Aviator", "Barcode": "8053672000001",
        "StyleId": 77, "OriginalUnitValueVatIncluded": 129.9, "Quantity": "2.0",
        "CanApplyPromotions": true, "VatId": 1, "NewVatRate": 22, "OriginalVatRate": 22,
        "FiscalExpenseTypeId": 3, "SerialNumber": "SN1", "RowType": "1", "ItemTemplateCode": "",
        "ProductFamilyName": "Sun", "ProductFamilyCode": "SO", "ProductSubfamilyName": "Metal",
        "ProductSubfamilyCode": "MT", "GrossUnitValueVatIncluded": 129.9, "RowDiscountValue": 25.98,
        "DistributedDiscount": 1.5, "NetRowValueVatIncluded": 232.32,
        "Effects": [{"RowNumber": 2, "PromotionId": 9, "PromotionName": "2x", "RowDiscountValue": 25.98,
                     "RowDiscountPercent": 10, "EffectCategory": "ROW", "PromotionCode": "P9",
                     "TriggerVoucherCode": "V1", "DiscountCauseId": 4, "EffectVoucherGeneratorId": 0}]
    }],
    "CartVouchers": [{"VoucherCode": "GC1", "CategoryCode": 3, "VoucherStatus": 2, "Amount": "20.5",
                      "VoucherAction": "R"}],
    "TransactionNumber": 815, "StoreId": 12, "CashRegister": 2,
    "Payments": [{"PaymentTypeId": 1, "Amount": 211.82, "STAN": "S", "PAN": "****1234", "Ticket": "T",
                  "VoucherCode": "GC1", "VoucherGeneratorId": 5, "VoucherCategoryCode": "GFT",
                  "VoucherType": "FIN", "LoanNo": "L7"}],
    "ContactId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
    "OrderId": "1A1B2C3D-4E5F-6789-ABCD-EF0123456789",
    "FidelityCardId": "2A1B2C3D-4E5F-6789-ABCD-EF0123456789",
    "ClientCode": "C", "ClientFiscalCode": "RSSMRA80A01H501U",
    "PaybackCard": {"FidelityCardId": "2A1B2C3D-4E5F-6789-ABCD-EF0123456789", "CardNumber": "990001",
                    "Action": "X", "TotalPointsAmount": 120, "AvailablePointsAmount": 100,
                    "BlockedPointsAmount": 20},
    "TransactionTime": "20260105102030", "AllowSendToHealthInsurance": false, "TransactionSign": 1,
    "CashierUserId": "3A1B2C3D-4E5F-6789-ABCD-EF0123456789",
    "ReceiptFiscalNumber": 57, "ZReportNumber": 12, "FiscalPrinterSN": "99MEY000001",
    "RestValue": "1.5", "UsedPoints": 100,
    "Effects": [{"RowNumber": 1, "RowDiscountValue": 5, "RowDiscountPercent": 0, "DiscountCauseId": -2,
                 "EffectVoucherGeneratorId": 0}],
    "ReceiptLines": "line", "ReceiptType": "E", "HasLotteryCode": true,
    "EffectVouchers": [{"Code": "EV1", "VoucherGeneratorId": 8, "Value": 10.1,
                        "EffectVoucherGeneratorCode": "G8", "IsRowDiscountEffect": true,
                        "PrintableTicketLines": ["Buono", "10,10"],
                        "ContactId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "PromotionId": 9}],
    "IssuedVoucherCode": "IV1"
})";
}

class PromotionRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Removes the fixed UUID set by repliesWithoutADecodedBodyAreRecognisable, so later tests do
    // not receive that same id.
    void cleanup() { UuidSource::setSource(nullptr); }

    void pricedCartTravelsBackUnchanged()
    {
        // The fixture mixes two number forms that must survive: the item's Quantity, the cart
        // voucher's Amount and RestValue are amount texts, while unit values, discounts and
        // payment amounts are plain numbers. Its ids are in upper case because that is how they
        // are written back.
        const QJsonObject fixture = object(pricedCartFixture);
        auto cart = decodeRecord<PromoShoppingCart>(fixture);
        QCOMPARE(cart->items.size(), 1);
        QCOMPARE(cart->items.first()->quantity, 2.0);
        QCOMPARE(cart->items.first()->effects->first()->promotionId, 9);
        // A cart voucher sends its category as the number 3, while the payment in the same fixture
        // carries the text "GFT" under VoucherCategoryCode. The two keys are not interchangeable.
        QCOMPARE(cart->vouchers.first()->categoryCode, VoucherCategory::GFT);
        QCOMPARE(cart->vouchers.first()->amount, 20.5);
        QCOMPARE(cart->paybackCard->availablePointsAmount, 100);
        QCOMPARE(cart->effects->first()->discountCauseId, Effect::loyaltyPointsDiscountCauseId);
        QCOMPARE(cart->effectVouchers.first()->printableTicketLines.size(), 2);
        // The field checks above show that nested values reach the right members. This one shows
        // that nothing is lost, added or changed in form on the way back.
        QCOMPARE(compact(toJSONObject(*cart)), compact(fixture));
    }

    void newCartWritesListsAndDefaultsOnly()
    {
        PromoShoppingCart cart;
        // Goes through the encoded bytes and parses them again, so the body is tested as sent.
        // Unset optional fields have no key, leaving seven: the four lists, the rest value, the
        // receipt type and the lottery mark.
        const QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(cart)).object();
        QCOMPARE(compact(body), compact(object(R"({"Items": [], "CartVouchers": [], "Payments": [],
            "EffectVouchers": [], "RestValue": "0.0", "ReceiptType": "", "HasLotteryCode": false})")));
    }

    void quantityIsAmountTextButRowValuesArePlainNumbers()
    {
        PromoCartItem item;
        item.quantity = 2;
        item.grossUnitValueVatIncluded = 10.5;
        const QJsonObject body = toJSONObject(item);
        // The same kind of C++ number is written in two ways: the quantity 2 becomes the text
        // "2.0", while the unit value 10.5 stays a JSON number. Exchanging the forms would change
        // the body the engine receives.
        QCOMPARE(body.value(QLatin1String("Quantity")).toString(), QStringLiteral("2.0"));
        QVERIFY(body.value(QLatin1String("GrossUnitValueVatIncluded")).isDouble());
        QCOMPARE(body.value(QLatin1String("GrossUnitValueVatIncluded")).toDouble(), 10.5);
        QCOMPARE(body.value(QLatin1String("RowNumber")).toInteger(), 1);
        QCOMPARE(body.value(QLatin1String("CanApplyPromotions")).toBool(), true);

        // A reply's quantity is read to cents, like every amount text.
        QCOMPARE(decodeRecord<PromoCartItem>(object(R"({"Quantity": "1.004"})"))->quantity, 1.0);
        // The double nearest to 1.005 lies slightly below it, so multiplying by 100 and rounding
        // would give 1.0. Expecting 1.01 means that the decimal text decides the rounding.
        QCOMPARE(decodeRecord<PromoCartItem>(object(R"({"Quantity": "1.005"})"))->quantity, 1.01);
    }

    void resetFiscalDataMakesAFinancialTransactionAndIsIdempotent()
    {
        // Fills both what the reset must clear and what it must keep, so that neither outcome can
        // pass merely because a field was empty from the start.
        PromoShoppingCart cart;
        for (int i = 0; i < 3; ++i)
            cart.items.append(std::make_shared<PromoCartItem>());
        cart.payments.append(std::make_shared<Payment>());
        cart.transactionNumber = 815;
        cart.restValue = 1.5;
        cart.receiptType = QStringLiteral("E");
        cart.receiptFiscalNumber = 57;
        cart.zReportNumber = 12;
        cart.fiscalPrinterSN = QStringLiteral("99MEY000001");

        // The second pass resets a cart that is already reset and must find the same state, so
        // calling it twice is harmless. The items go, while the payment, transaction number and
        // rest value stay.
        for (int pass = 0; pass < 2; ++pass) {
            cart.resetFiscalData();
            QVERIFY(cart.items.isEmpty());
            QCOMPARE(cart.receiptType, QStringLiteral("F"));
            // The fiscal number becomes 0, whereas the Z report number and printer serial below
            // become unset and so drop out of the written body.
            QCOMPARE(cart.receiptFiscalNumber, 0);
            QVERIFY(!cart.zReportNumber.has_value());
            QVERIFY(!cart.fiscalPrinterSN.has_value());
            QCOMPARE(cart.payments.size(), 1);
            QCOMPARE(cart.transactionNumber, 815);
            QCOMPARE(cart.restValue, 1.5);
        }
        // The fiscal number is sent as 0, not left out.
        QCOMPARE(toJSONObject(cart).value(QLatin1String("ReceiptFiscalNumber")).toInteger(-1), 0);
    }

    void newCartVoucherIsARedemptionWithoutOptionalKeys()
    {
        // The voucher code is written even when empty, and the action starts as "R". Amount,
        // category and status stay out until they are set.
        CartVouchers voucher;
        QCOMPARE(compact(toJSONObject(voucher)), compact(object(R"({"VoucherCode": "", "VoucherAction": "R"})")));
    }

    void deviceOnlyFieldsNeverTravel()
    {
        // A payment: the type, its name and the voucher stay on the device.
        auto type = std::make_shared<PaymentType>();
        type->PosPaymentTypeId = 4;
        type->Name = QStringLiteral("Contanti");
        type->Code = QStringLiteral("CASH");
        auto payment = Payment::initWithPaymentType(type, 12.5);
        payment->voucherInfo = std::make_shared<VoucherInfo>();
        // The body holds two keys, the type's id and the amount. The type object, its name and the
        // voucher info are dropped, so whoever needs them after decoding has to attach them again.
        QCOMPARE(compact(toJSONObject(*payment)), compact(object(R"({"PaymentTypeId": 4, "Amount": 12.5})")));

        // "Name" is put into the reply to show that it is not read back either.
        auto decoded = decodeRecord<Payment>(object(R"({"PaymentTypeId": 4, "Name": "Contanti", "Amount": 12.5})"));
        QCOMPARE(decoded->paymentTypeId, 4);
        QVERIFY(!decoded->name.has_value());
        // A decoded payment does have a type object, but a blank one: its id is unset although
        // paymentTypeId is 4. Code must use paymentTypeId here, and a non-null pointer does not
        // mean that the type is known.
        QVERIFY(decoded->paymentType);
        QVERIFY(!decoded->paymentType->PosPaymentTypeId.has_value());
        QVERIFY(!decoded->paymentType->Code.has_value());
        QVERIFY(!decoded->voucherInfo);

        // An effect: the manual-discount mark.
        Effect manual;
        // The mark is set to true because false is the default. After a round trip it is false
        // again, so it cannot be relied on for an effect that came from a reply.
        manual.isManualDiscount = true;
        const QJsonObject effect = toJSONObject(manual);
        QVERIFY(!effect.contains(QLatin1String("IsManualDiscount")));
        QVERIFY(!decodeRecord<Effect>(effect)->isManualDiscount);
    }

    void paymentForATypeHoldsTheTypeItself()
    {
        auto type = std::make_shared<PaymentType>();
        type->PosPaymentTypeId = 7;
        type->Name = QStringLiteral("Bancomat");
        auto payment = Payment::initWithPaymentType(type, 30.0);
        QCOMPARE(payment->paymentTypeId, 7);
        QCOMPARE(payment->name, QStringLiteral("Bancomat"));
        QCOMPARE(payment->amount, 30.0);
        // Compares addresses: the payment points to the caller's PaymentType, not to a copy, so a
        // later change to that object is visible through the payment.
        QCOMPARE(payment->paymentType.get(), type.get());
        QVERIFY(!payment->STAN.has_value());
        QVERIFY(!payment->VoucherCode.has_value());
        QVERIFY(!payment->loanNo.has_value());
    }

    void effectVoucherValueKeepsSinglePrecision()
    {
        // The field is a float, so 10.1 is stored as the nearest float, which differs from the
        // double 10.1. Widening it when writing would send about 10.1000004, and the value would
        // no longer match the one received.
        auto voucher = decodeRecord<EffectVoucher>(object(R"({"Value": 10.1})"));
        QCOMPARE(voucher->value, 10.1f);
        QVERIFY(double(voucher->value) != 10.1);
        // Written as the float's own shortest decimal, not its widened binary value.
        QCOMPARE(toJSONObject(*voucher).value(QLatin1String("Value")).toDouble(), 10.1);
        // Beyond the float range the value is not taken.
        QCOMPARE(decodeRecord<EffectVoucher>(object(R"({"Value": 1e300})"))->value, 0.0f);
    }

    void repliesWithoutADecodedBodyAreRecognisable()
    {
        // Must come before the TransactionResponse below is constructed, since a new response
        // takes its transaction id from this source.
        UuidSource::setSource([] { return QUuid(QStringLiteral("{5A1B2C3D-4E5F-6789-ABCD-EF0123456789}")); });

        PromoEngineResponse unpriced;
        // A new response already owns an empty cart, so the cart pointer says nothing about
        // success. The unset result code is the sign that no reply was decoded.
        QVERIFY(unpriced.shoppingCart);
        QVERIFY(unpriced.shoppingCart->items.isEmpty());
        QVERIFY(!unpriced.resultCode.has_value());
        // A null cart in a reply does not take the cart away.
        QVERIFY(decodeRecord<PromoEngineResponse>(object(R"({"ShoppingCart": null, "ResultCode": 0})"))->shoppingCart);
        // A value of the wrong type is treated like null: the cart made at construction stays in
        // place, and callers can use it without a null check.
        QVERIFY(decodeRecord<PromoEngineResponse>(object(R"({"ShoppingCart": "x"})"))->shoppingCart);

        TransactionResponse unsaved;
        // Here the sign is the result code -1, as a successful reply has 0. The transaction number
        // starts at 1 and looks like a real one, so it must not be used to tell whether the
        // transaction was saved.
        QCOMPARE(unsaved.resultCode, -1);
        QCOMPARE(unsaved.transactionNumber, 1);
        QCOMPARE(unsaved.transactionId, QUuid(QStringLiteral("{5A1B2C3D-4E5F-6789-ABCD-EF0123456789}")));

        // Values from the reply replace the defaults, including the generated id. The id arrives
        // in lower case and is written in upper case, so ids should be compared as QUuid values
        // and not as raw text.
        auto saved = decodeRecord<TransactionResponse>(object(R"({
            "TransactionId": "6a1b2c3d-4e5f-6789-abcd-ef0123456789", "TransactionNumber": 816,
            "ResultCode": 0, "ResultMessage": "", "EffectVouchers": [{"Code": "EV1"}]})"));
        QCOMPARE(saved->resultCode, 0);
        QCOMPARE(saved->transactionNumber, 816);
        QCOMPARE(UuidTransform::text(saved->transactionId), QStringLiteral("6A1B2C3D-4E5F-6789-ABCD-EF0123456789"));
        QCOMPARE(saved->effectVouchers.first()->code, QStringLiteral("EV1"));

        auto mail = decodeRecord<DefaultPromoEngineResponse>(object(R"({"ResultCode": 1, "ErrorMessage": "smtp"})"));
        QCOMPARE(mail->resultCode, 1);
        QCOMPARE(mail->errorMessage, QStringLiteral("smtp"));
    }

    void priceChangeResultSharesTheItemsDiscountCause()
    {
        PriceChangeItem item;
        QCOMPARE(item.rowNumber, 1);
        // A new item already has a discount cause object, which the result created below takes
        // over.
        QVERIFY(item.discountCause);
        item.rowNumber = 3;
        item.netRowValue = 90;
        item.grossUnitValue = 100;
        item.discountValue = 10;
        item.discountPercentage = 10;
        item.effectCategory = QStringLiteral("ROW");

        auto result = PriceChangeResult::initFromItem(item);
        // The net and gross values land in fields with VatIncluded in their names and keep their
        // numbers: 90 and 100 are carried over without adding VAT.
        QCOMPARE(result->rowNumber, 3);
        QCOMPARE(result->netRowValueVatIncluded, 90.0);
        QCOMPARE(result->grossUnitValueVatIncluded, 100.0);
        QCOMPARE(result->discountValue, 10.0);
        QCOMPARE(result->discountPercentage, 10.0);
        QCOMPARE(result->effectCategory, QStringLiteral("ROW"));
        QVERIFY(result->canApplyPromotions);
        // The cause is shared, not copied: a code set through the result appears in the item too.
        // Giving the result a cause of its own would break this link.
        result->discountCause->code = QStringLiteral("SC10");
        QCOMPARE(item.discountCause->code, QStringLiteral("SC10"));
    }
};

BREVAN_TEST(PromotionRecordsTests)
#include "PromotionRecordsTests.moc"
