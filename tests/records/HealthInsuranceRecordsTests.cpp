/*
 * Checks that a health insurance request built by its own init takes store, register and company
 * from settings and login, and is refused when a setting is unreadable. Requests and replies
 * decoded from JSON are checked for the values they keep when keys are absent or of the wrong
 * type, and a full reply is decoded and encoded again to show that nothing is lost. Clock, login
 * company and settings are shared by the process, so they are reset after each test.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/HealthInsuranceRecords.h"
#include "records/RecordContext.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class HealthInsuranceRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The 450 milliseconds are there to tell values apart: a date held in a record keeps them,
        // while its JSON text ends at the seconds.
        Clock::setSource([] { return QDateTime(QDate(2026, 1, 5), QTime(10, 20, 30, 450)); });
    }
    void cleanup()
    {
        Clock::setSource(nullptr);
        RecordContext::setLoginCompanyId(-1);
        UserDefaults::standard().removeAll();
    }

    void requestIsForTheConfiguredStoreAndLoggedInCompany()
    {
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("12"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("3"));
        RecordContext::setLoginCompanyId(8);
        // The settings and the company have to be in place before this call, which turns the
        // stored texts "12" and "3" into numbers.
        auto request = HealthInsuranceRequest::init();
        QCOMPARE(QJsonDocument::fromJson(encodeJSONBody(*request)).object(), object(R"({
            "StoreId": 12, "CashRegister": 3, "CompanyId": 8,
            "DateFrom": "2026-01-05T10:20:30", "DateTo": "2026-01-05T10:20:30",
            "LoadType": "N", "Action": "L", "Receipts": []})"));
        // The comparison above has no SenderCompanyId, so an unset one is left out of the JSON;
        // once set, it is written.
        request->senderCompanyId = 9;
        QCOMPARE(toJSONObject(*request).value(QLatin1String("SenderCompanyId")).toInteger(), 9);
    }

    void requestIsRefusedWithoutWholeNumberSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // The whole text must be a whole number. Nothing is trimmed or cut, so " 12" and "3.0" are
        // refused along with the empty text.
        QTest::newRow("store with a blank") << DeviceSettings::storeIdKey << " 12";
        QTest::newRow("store empty") << DeviceSettings::storeIdKey << "";
        QTest::newRow("cash register with a point") << DeviceSettings::cashRegisterKey << "3.0";
    }
    void requestIsRefusedWithoutWholeNumberSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // With nothing stored the request can be built, so the refusal below comes from the row's
        // text alone. A stored empty text is thus not the same as an absent setting.
        QVERIFY(HealthInsuranceRequest::init()); // the built-in defaults
        UserDefaults::standard().setString(key, text);
        QVERIFY(!HealthInsuranceRequest::init());
    }

    void requestFromJSONReadsNoSettings()
    {
        // A company is logged in on purpose: the decoded request must still have none, as its JSON
        // names none.
        RecordContext::setLoginCompanyId(8);
        auto request = decodeRecord<HealthInsuranceRequest>(object(R"({"Action": "S",
            "Receipts": ["0a1b2c3d-4e5f-6789-abcd-ef0123456789", "not an id"]})"));
        QVERIFY(!request->storeId && !request->cashRegister && !request->companyId);
        // The JSON has no DateFrom, so the clock's time stays, milliseconds included.
        QCOMPARE(request->dateFrom, QDateTime(QDate(2026, 1, 5), QTime(10, 20, 30, 450)));
        QCOMPARE(request->loadType, QStringLiteral("N"));
        QCOMPARE(request->action, QStringLiteral("S"));
        // An entry that isn't an id is dropped without losing the list or the request.
        QCOMPARE(request->receipts.size(), 1);
        // The id arrives in lower case and is written in upper case, so texts can't be compared
        // without regard to case.
        QCOMPARE(toJSONObject(*request).value(QLatin1String("Receipts")).toArray(),
                 QJsonArray({QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789")}));
    }

    void replyWithoutItsKeysKeepsItsStartingValues()
    {
        auto onlyCode = decodeRecord<HealthInsuranceResponse>(object(R"({"ResultCode": 0})"));
        QCOMPARE(onlyCode->resultCode, 0);
        QVERIFY(onlyCode->receipts.isEmpty());
        // Absent settings give an empty object and not null, and that object encodes to no keys at
        // all.
        QVERIFY(onlyCode->settings);
        QVERIFY(toJSONObject(*onlyCode->settings).isEmpty());
        QCOMPARE(onlyCode->errorMessage, QString());

        auto unreadable = decodeRecord<HealthInsuranceResponse>(
            object(R"({"HealthInsuranceReceipts": null, "Settings": "x", "ResultCode": "0", "ErrorMessage": 5})"));
        // The text "0" isn't taken for the number 0, so the code stays at -1. A value of the wrong
        // type acts like an absent key.
        QCOMPARE(unreadable->resultCode, -1);
        QVERIFY(unreadable->settings);
        QVERIFY(unreadable->receipts.isEmpty());
    }

    void replyRowsAndSettingsTravelBothWays()
    {
        const char* reply = R"({
            "HealthInsuranceReceipts": [{
                "HealthInsuranceReceiptId": 1, "ExportTime": "2026-01-04T08:00:00", "ProtocolNumber": "P-1",
                "IssueDate": "2026-01-03T00:00:00",
                "CashRegister": 2, "DocumentFiscalNumber": "0001-0002", "ContactFiscalCode": "RSSNNA80C45H501X",
                "AmountMedicalDevice": "120.5", "AmountOther": "0.0", "CreateTime": "2026-01-03T11:12:13",
                "TotalAmount": "120.5", "ContactName": "Anna Rossi", "PaymentDate": "2026-01-03T11:12:00",
                "ReceiptNumber": 42, "ResultMessage": "ok", "SendStatus": 2, "RowType": "V",
                "ReferenceCashRegister": 1, "ReferenceCreateTime": "2025-12-01T10:00:00",
                "ReferenceReceiptFiscalNumber": "0009-0001", "StoreName": "Centro", "StoreCode": "001"
            }, {"HealthInsuranceReceiptId": 2}],
            "Settings": {"HealthInsuranceSettingsId": 3, "CompanyId": 8, "OwnerType": "C", "Environment": "T",
                "RegionCode": "120", "ASLCode": "201", "SSACode": "999", "User": "u", "Password": "p", "PIN": "1234",
                "SenderCompanyId": 9, "VatCode": "0123", "FiscalCode": "RSSNNA"},
            "ResultCode": 0, "ErrorMessage": ""
        })";
        auto response = decodeRecord<HealthInsuranceResponse>(object(reply));
        QCOMPARE(response->receipts.size(), 2);
        const auto& row = response->receipts.first();
        QCOMPARE(row->sendStatus, 2);
        QCOMPARE(row->accessoryType, HealthInsuranceReceipt::Accessory::None);
        // The second row carries only its id. Its other fields stay unset, and the comparison
        // below shows that they are left out when encoded.
        QVERIFY(!response->receipts.last()->sendStatus);
        QCOMPARE(response->settings->pin, QStringLiteral("1234"));
        // This field is changed so that the next comparison proves it never reaches the JSON,
        // which must still equal the reply received.
        row->accessoryType = HealthInsuranceReceipt::Accessory::Checkmark;
        QCOMPARE(toJSONObject(*response), object(reply));

        HISetSettingsRequest setSettings;
        // The settings of a reply can be sent back as they came. They go under the key Settings,
        // not under the field's own name.
        setSettings.healthInsuranceSettings = response->settings;
        QCOMPARE(toJSONObject(setSettings).value(QLatin1String("Settings")).toObject(),
                 object(reply).value(QLatin1String("Settings")).toObject());
    }
};

BREVAN_TEST(HealthInsuranceRecordsTests)
#include "HealthInsuranceRecordsTests.moc"
