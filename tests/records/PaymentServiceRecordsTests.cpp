/*
 * Checks how payment records move between JSON and C++ objects, and where a value comes from when
 * the JSON leaves it out: a default, a saved device setting or the subclass's own reading. The
 * round-trip tests decode an object, encode it again and compare the result with what went in. The
 * request tests save texts in the shared UserDefaults before they construct a request, because
 * construction is when the settings are read. That store outlives a single test, so both keys are
 * cleared ahead of each one.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/PaymentServiceRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class PaymentServiceRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without it the last row of
    // the settings table would leave an unreadable store behind, and
    // usedPointsAreSentOnlyWhenGiven, which expects the built-in store 1 and register 1, would
    // fail.
    void init()
    {
        UserDefaults::standard().remove(DeviceSettings::storeIdKey);
        UserDefaults::standard().remove(DeviceSettings::cashRegisterKey);
    }

    void repliesTravelBackUnchanged()
    {
        // The flags are a mix of true and false, so an encoder that left out false values would
        // fail here.
        const QJsonObject type = object(R"({"PosPaymentTypeId": 4, "Name": "Contanti", "IsMoneyMovementEnabled": true,
            "Code": "CASH", "CategoryCode": "CASH", "IsEnabled": true, "PaymentIndex": 1, "BackColor1": "FFFFFF",
            "BackColor2": "000000", "ExternalCode": "01", "IsRefundEnabled": false, "RoundingMode": "F"})");
        QCOMPARE(compactRoundTrip<PaymentType>(type), compact(type));

        // "odata.metadata" is one flat key with a dot in it, not a path into a nested object. STAN
        // has to stay text, since a number would lose the leading zeros of "000123".
        const QJsonObject terminal = object(R"({"odata.metadata": "m", "IsTransactionOK": true,
            "TransactionMessage": "OK", "STAN": "000123", "PAN": "************1234", "Ticket": "ESITO OK",
            "CardType": "DebitCard"})");
        QCOMPARE(compactRoundTrip<PTTransactionResult>(terminal), compact(terminal));

        const QJsonObject pending = object(R"({"Id": "p-1", "CustomerName": "Mario", "AmountToPay": 1250,
            "Status": "PENDING", "Currency": "EUR"})");
        QCOMPARE(compactRoundTrip<PendingPayment>(pending), compact(pending));
    }

    void paymentTypeWithoutCodeIsListedByName()
    {
        // A missing Code stays unset instead of turning into an empty text, and the display name
        // does not need it. With no Name either, the display name is empty.
        auto type = decodeRecord<PaymentType>(object(R"({"PosPaymentTypeId": 4, "Name": "Contanti"})"));
        QVERIFY(!type->Code.has_value());
        QCOMPARE(type->displayName(), QStringLiteral("Contanti"));
        QCOMPARE(PaymentType().displayName(), QString());
    }

    void copyOfAPaymentTypeIsIndependentButSharesItsIcon()
    {
        PaymentType type;
        type.Name = QStringLiteral("Contanti");
        type.Code = QStringLiteral("CASH");
        QImage icon(8, 8, QImage::Format_ARGB32);
        icon.fill(Qt::green);
        type.ImageIcon = icon;

        auto copy = type.copy();
        copy->Name = QStringLiteral("Cash");
        QCOMPARE(type.Name, QStringLiteral("Contanti"));
        QCOMPARE(copy->Code, QStringLiteral("CASH"));
        // QImage shares its pixels between copies, and cacheKey stays the same until one of them
        // is changed or deep-copied. Equal keys therefore show that copy() did not duplicate the
        // pixel data.
        QCOMPARE(copy->ImageIcon->cacheKey(), type.ImageIcon->cacheKey());
    }

    void pendingPaymentsAreReadByTheSubclassItself()
    {
        // The list arrives under "satispayPayments" but is held in PendingPayments. The second
        // entry spells its key "id", which must fill Id just as "Id" does.
        auto reply = decodeDefaultResponse<GetPendingPaymentsResponse>(object(R"({"ResultCode": 0,
            "ResultMessage": "ok", "satispayPayments": [{"Id": "p-1", "AmountToPay": 12.5}, {"id": "p-2"}]})"));
        QCOMPARE(reply->resultCode, 0);
        QCOMPARE(reply->resultMessage, QStringLiteral("ok"));
        QCOMPARE(reply->PendingPayments.size(), 2);
        QCOMPARE(reply->PendingPayments.at(0)->AmountToPay, 12.5); // as sent: not divided here
        QCOMPARE(reply->PendingPayments.at(1)->Id, QStringLiteral("p-2"));
        // Whatever spelling was read, the key is written as "Id", and the amount that was never
        // set is left out.
        QCOMPARE(toJSONObject(*reply->PendingPayments.at(1)).keys(), QStringList({"Id"}));

        // Through the base class's construction too.
        std::shared_ptr<DefaultResponse> base = std::make_shared<GetPendingPaymentsResponse>();
        // The call goes through a base pointer, so the list is filled only if initWithJSON
        // dispatches to the subclass. The cast back is valid because the object was made as a
        // GetPendingPaymentsResponse.
        base->initWithJSON(object(R"({"satispayPayments": [{"Id": "p-3"}]})"));
        QCOMPARE(std::static_pointer_cast<GetPendingPaymentsResponse>(base)->PendingPayments.size(), 1);

        // An empty array and a missing key must give the same empty list, and neither may stop the
        // result code and message from being read.
        for (const char* empty : {R"({"ResultCode": 0, "ResultMessage": "none", "satispayPayments": []})",
                                  R"({"ResultCode": 0, "ResultMessage": "none"})"}) {
            auto none = decodeDefaultResponse<GetPendingPaymentsResponse>(object(empty));
            QVERIFY(none->PendingPayments.isEmpty());
            QCOMPARE(none->resultCode, 0);
            QCOMPARE(none->resultMessage, QStringLiteral("none"));
        }
    }

    void cardInfoRequestTakesStoreAndCashRegisterFromTheSettings()
    {
        // Only the register is saved, so the store falls back to its built-in 1. A setting that is
        // absent does not count as unreadable. The saved text "3" goes out as the number 3.
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("3"));
        GetCardInfoRequest request(QStringLiteral("1234"));
        QVERIFY(request.unreadableSetting.isEmpty());
        QCOMPARE(compact(toJSONObject(request)),
                 compact(object(R"({"StoreId": 1, "CashRegister": 3, "Barcode": "1234"})")));

        // Built from JSON: the settings first, then the object's keys.
        auto decoded = decodeRecord<GetRedemptionRulesRequest>(object(R"({"Barcode": "b"})"));
        QCOMPARE(decoded->storeId, 1);
        QCOMPARE(decoded->cashRegister, 3);
        QCOMPARE(decoded->barcode, QStringLiteral("b"));
        // points is a plain number that starts at 0, while usedPoints is optional, so "not given"
        // can be told from a zero.
        QCOMPARE(decoded->points, 0);
        QVERIFY(!decoded->usedPoints.has_value());
    }

    // In the storeId column -1 means that the text must be refused. A row for the text "-1" itself
    // would not fit this table, because the test would then expect an unreadable setting.
    void settingTextsMustBeWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("storeId");
        QTest::newRow("plain") << "12" << qint64(12);
        QTest::newRow("plus sign") << "+12" << qint64(12);
        QTest::newRow("minus sign") << "-4" << qint64(-4);
        QTest::newRow("leading space") << " 12" << qint64(-1);
        QTest::newRow("trailing space") << "12 " << qint64(-1);
        // An empty saved text is refused, unlike a setting that was never saved, which gives the
        // built-in store.
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("sign alone") << "+" << qint64(-1);
        // This is 2^63, one more than the largest qint64, 9223372036854775807.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(-1);
    }
    void settingTextsMustBeWholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, storeId);
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, text);
        // The register gets a readable text so that the store is the one setting that can be
        // reported. For "12 " the request holds store -1 and names storeIdKey; for "-4" it holds
        // -4 and names nothing.
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("1"));
        GetCardInfoRequest request(QStringLiteral("1"));
        QCOMPARE(request.storeId, storeId);
        QCOMPARE(request.unreadableSetting.isEmpty(), storeId != -1);
        if (storeId == -1)
            QCOMPARE(request.unreadableSetting, DeviceSettings::storeIdKey);
    }

    void usedPointsAreSentOnlyWhenGiven()
    {
        QVERIFY(!toJSONObject(*std::make_shared<GetRedemptionRulesRequest>(QStringLiteral("1"), 40))
                     .contains(QLatin1String("UsedPoints")));
        // A zero that was passed in must reach the body, so the encoder has to ask whether
        // usedPoints is set, not whether it is non-zero.
        GetRedemptionRulesRequest withZero(QStringLiteral("1"), 40, 0);
        QCOMPARE(compact(toJSONObject(withZero)),
                 compact(object(R"({"StoreId": 1, "CashRegister": 1, "Barcode": "1", "Points": 40, "UsedPoints": 0})")));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
BREVAN_TEST(PaymentServiceRecordsTests)
#include "PaymentServiceRecordsTests.moc"
