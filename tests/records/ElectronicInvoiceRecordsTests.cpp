/*
 * Checks what a new electronic invoice request takes from the device settings, the clock and the
 * login, and what a decoded reply holds when its result code is absent. Settings, clock and login
 * company are shared by the whole process, so the first are cleared before a test and the other
 * two reset after it. A test sets them before it builds a request, then compares the whole JSON.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/ElectronicInvoiceRecords.h"
#include "records/RecordContext.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class ElectronicInvoiceRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        UserDefaults::standard().removeAll();
    }
    void cleanup()
    {
        Clock::setSource(nullptr);
        RecordContext::setLoginCompanyId(-1);
    }

    void newRequestsTakeStoreRegisterAndCompany()
    {
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 2), QTime(18, 0, 0)); });
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("3"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("1"));
        RecordContext::setLoginCompanyId(7);
        ElectronicInvoiceRequest load;
        QCOMPARE(toJSONObject(load), object(R"({"StoreId": 3, "CashRegister": 1, "CompanyId": 7,
            "DateFrom": "2026-03-02T18:00:00", "DateTo": "2026-03-02T18:00:00", "LoadType": "N",
            "Action": "L"})"));

        // A register text that isn't a number leaves the sender request intact: its JSON has store
        // 3 and company 7 but no CashRegister key.
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("uno"));
        EIAddSenderRequest sender;
        sender.senderType = QStringLiteral("D");
        QCOMPARE(toJSONObject(sender), object(R"({"StoreId": 3, "CompanyId": 7, "Name": "", "FiscalCode": "",
            "Email": "", "Telephone": "", "SenderType": "D"})"));
    }

    void replyWithoutResultIsAFailure()
    {
        auto reply = decodeRecord<ElectronicInvoiceResponse>(object(R"({"ElectronicInvoiceCount": 4,
            "SenderType": "I", "Name": "Studio Bianchi"})"));
        // An absent ResultCode leaves -1, while the keys that did arrive are still read.
        QCOMPARE(reply->resultCode, -1);
        QCOMPARE(reply->electronicInvoiceCount, 4);
        QCOMPARE(reply->name, QStringLiteral("Studio Bianchi"));
        QVERIFY(reply->errorMessage.isEmpty());
    }
};

BREVAN_TEST(ElectronicInvoiceRecordsTests)
#include "ElectronicInvoiceRecordsTests.moc"
