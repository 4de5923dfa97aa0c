/*
 * Checks that work-order action, sale and e-mail request records read JSON as expected and write
 * it back. A test decodes a literal, compares single fields, then compares the written object as a
 * whole, so a key that is lost or added fails too. The e-mail request also depends on the store
 * and till in the device's shared settings, so those are set first and removed after each test. Qt
 * Test runs a slot once per row of the _data slot of the same name.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/WorkOrderRequests.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class WorkOrderRequestsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and data row, also after a failed check, so the store and till
    // set by the e-mail test do not stay in the shared defaults for later tests.
    void cleanup()
    {
        UserDefaults::standard().remove(DeviceSettings::storeIdKey);
        UserDefaults::standard().remove(DeviceSettings::cashRegisterKey);
    }

    void actionTypeTexts_data()
    {
        QTest::addColumn<QString>("code"); // "-": unset
        QTest::addColumn<QString>("text");
        QTest::newRow("first advance") << "RA1" << "Advance";
        QTest::newRow("further advance") << "RAN" << "Further advance";
        QTest::newRow("delivery") << "RVS" << "Delivery";
        QTest::newRow("cancellation") << "CCC" << "Cancellation";
        QTest::newRow("return") << "ENB" << "Return";
        QTest::newRow("advance return") << "EBC" << "Advance return";
        QTest::newRow("sms") << "SMS" << "SMS";
        // Codes match by exact case: "ran" is not "RAN". A code without a match gives an empty
        // text, not the code itself.
        QTest::newRow("other case") << "ran" << "";
        QTest::newRow("unknown") << "XYZ" << "";
        QTest::newRow("unset") << "-" << "";
    }
    void actionTypeTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        WorkOrderAction action;
        // For "-" the field stays as the constructor left it; assigning "-" would only test one
        // more unknown code.
        if (code != QLatin1String("-"))
            action.ActionType = code;
        QCOMPARE(action.actionTypeText(), text);
    }

    void anActionTravelsWithItsExpandedReceipt()
    {
        const char* json = R"({"OrderActionId": "AC000000-0000-4000-8000-000000000001",
            "OrderId": "0A000000-0000-4000-8000-000000000001", "ActionIndex": 2, "ActionIndexRowNumber": 2,
            "ActionType": "RAN", "CreateTime": "2024-04-02T10:00:00", "VoucherGeneratorId": 5,
            "VoucherValue": "50.005", "ActionState": 1, "ReceiptId": "0E000000-0000-4000-8000-000000000001",
            "Description": "acconto", "Amount": "230.5", "CreateUserId": "u1",
            "ExpiryTime": "2024-05-01T00:00:00", "ModifyTime": "2024-05-01T00:00:00"})";
        const auto action = decodeRecord<WorkOrderAction>(object(json));
        // The amount text is rounded to two decimals when read: "50.005" becomes 50.01.
        QCOMPARE(action->VoucherValue, 50.01);
        QCOMPARE(action->CreateTime, QDateTime(QDate(2024, 4, 2), QTime(10, 0)));
        // Both keys hold well-formed dates in the JSON, yet the fields stay unset; that is why
        // they are taken out of the expected output below.
        QVERIFY(!action->ExpiryTime && !action->ModifyTime);
        // A ReceiptId alone creates no receipt; only the expanded "Receipts" object does.
        QVERIFY(!action->receipt);

        // Starts from the input, so everything except the three keys changed here must come back
        // exactly as it was sent.
        QJsonObject expected = object(json);
        expected.remove(QStringLiteral("ExpiryTime"));
        expected.remove(QStringLiteral("ModifyTime"));
        // The rounded number is what gets written, not the text that was read.
        expected.insert(QStringLiteral("VoucherValue"), QStringLiteral("50.01"));
        QCOMPARE(toJSONObject(*action), expected);

        // "Receipts" holds a single object despite its plural name, and its payments are decoded
        // with it.
        const auto expanded = decodeRecord<WorkOrderAction>(object(R"({"ActionType": "RA1",
            "Receipts": {"ReceiptNumber": 17, "ReceiptPayments": [{"Amount": "10.0"}, {"Amount": "5.0"}]}})"));
        QVERIFY(expanded->receipt);
        QCOMPARE(expanded->receipt->receiptPayments.size(), 2);
    }

    void aNewSaleIsWrittenWithItsZeroesAndEmptyTexts()
    {
        // A new sale writes zero amounts as the text "0.0" and zero counters as the number 0. Keys
        // without a value, such as ZReportNumber, are absent rather than null.
        const QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(*std::make_shared<WorkOrderSale>())).object();
        QCOMPARE(body, object(R"({"Payments": [], "StoreId": 0, "CashRegister": 0, "ActionType": "",
            "CashierUserId": "", "ContactId": "", "ContactFiscalCode": "", "TotalAmount": "0.0",
            "RestValue": "0.0", "TransactionNumber": 0, "TransactionSign": 0, "ReceiptFiscalNumber": 0,
            "ReceiptLines": "", "HasLotteryCode": false})"));

        const char* json = R"({"Payments": [], "StoreId": 3, "CashRegister": 2, "ActionType": "RVS",
            "AllowSendToHealthInsurance": true, "ParentOrderDetailId": "0D000000-0000-4000-8000-000000000001",
            "CashierUserId": "AB000000-0000-0000-0000-000000000001", "ContactId": "c1", "ContactFiscalCode": "RSSMRA80A01F205X",
            "TotalAmount": "230.5", "RestValue": "9.5", "TransactionNumber": 77, "TransactionSign": 1,
            "ReceiptFiscalNumber": 12, "ReceiptLines": "a\rb", "ZReportNumber": 4, "FiscalPrinterSN": "99MEY0",
            "VoucherValue": "60.0", "TransactionTime": "20240402100000", "HasLotteryCode": true,
            "FidelityCardId": "F1000000-0000-4000-8000-000000000001", "PaybackCard": {}})";
        const auto sale = decodeRecord<WorkOrderSale>(object(json));
        // In the raw literal \r is a JSON escape, decoded to one carriage return, which must
        // survive inside the text.
        QCOMPARE(sale->receiptLines, QStringLiteral("a\rb"));
        // An empty object still makes a card. Its content is not compared: the key is removed from
        // both sides after checking that an object is written.
        QVERIFY(sale->paybackCard);
        QJsonObject written = toJSONObject(*sale);
        QVERIFY(written.value(QLatin1String("PaybackCard")).isObject());
        written.remove(QStringLiteral("PaybackCard"));
        QJsonObject expected = object(json);
        expected.remove(QStringLiteral("PaybackCard"));
        QCOMPARE(written, expected);
    }

    void theEmailRequestTakesTheDeviceStoreAndTill()
    {
        // The settings are kept as text but leave as JSON numbers: "12" is sent as 12. The
        // constructor gets only the two order ids, so store and till must be set beforehand.
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("12"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("1"));
        EmailWORequest request(QStringLiteral("O-1"), QStringLiteral("D-1"));
        QCOMPARE(toJSONObject(request),
                 object(R"({"StoreId": 12, "CashRegister": 1, "OrderId": "O-1", "OrderDetailId": "D-1"})"));

        // Changing the till from 1 to 3 shows that a later request takes the current setting, not
        // the one seen by the first request.
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("3"));
        // Without StoreId and CashRegister in the JSON the device's values stand; a missing
        // OrderDetailId is an empty text.
        const auto decoded = decodeRecord<EmailWORequest>(object(R"({"OrderId": "O-2"})"));
        QCOMPARE(decoded->storeId, 12);
        QCOMPARE(decoded->cashRegister, 3);
        QCOMPARE(decoded->orderId, QStringLiteral("O-2"));
        QVERIFY(decoded->orderDetailId.isEmpty());
    }
};

BREVAN_TEST(WorkOrderRequestsTests)
#include "WorkOrderRequestsTests.moc"
