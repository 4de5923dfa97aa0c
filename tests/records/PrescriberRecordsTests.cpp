/*
 * Checks the prescriber, order report and SMS records: which keys they write, what they hold by
 * default and what decoding changes. Identifiers are written in upper case whatever case they
 * arrived in. The report request takes its store from UserDefaults when it is constructed, so the
 * setting has to be saved first, and it is removed again after each test.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/PrescriberRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class PrescriberRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test, even a failed one, so a saved store number does not reach the next.
    void cleanup() { UserDefaults::standard().remove(DeviceSettings::storeIdKey); }

    void aPrescriberTravelsAndIsListedByNameAndRegion()
    {
        const char* json = R"({"PrescriberId": "c0ffee00-0000-4000-8000-000000000001", "Type": "OC",
                               "Name": "Dr. Rossi", "StoreId": 3, "Address": "Via Po 1", "Tel": "02 123",
                               "Notes": "n", "CountryId": 110, "City": "Milano"})";
        const auto prescriber = decodeRecord<Prescriber>(object(json));
        QCOMPARE(prescriber->displayName(), QStringLiteral("Dr. Rossi"));
        // The region follows the name after " - " only once it is set; the JSON above has none, so
        // the first display name is the bare name.
        prescriber->region = QStringLiteral("MI");
        QCOMPARE(prescriber->displayName(), QStringLiteral("Dr. Rossi - MI"));

        QJsonObject expected = object(json);
        // The id was read as "c0ffee00-…" and goes out as "C0FFEE00-…", so text comparisons with
        // the received form must ignore case.
        expected.insert(QStringLiteral("PrescriberId"), QStringLiteral("C0FFEE00-0000-4000-8000-000000000001"));
        expected.insert(QStringLiteral("Region"), QStringLiteral("MI"));
        QCOMPARE(toJSONObject(*prescriber), expected);

        // A new prescriber has only its fresh id to send.
        Prescriber created;
        QCOMPARE(toJSONObject(created).keys(), QStringList{QStringLiteral("PrescriberId")});
    }

    void theReportRequestSendsStoreAndOrderOnly()
    {
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("12"));
        WorkOrderReportRequest request;
        QCOMPARE(request.jobName, QStringLiteral("Order_Report"));
        QCOMPARE(request.storeId, 12);
        const QJsonObject body = toJSONObject(request);
        // keys() returns the names sorted. jobName is held in the request but must not appear in
        // the body.
        QCOMPARE(body.keys(), QStringList({QStringLiteral("OrderId"), QStringLiteral("StoreId")}));
        QCOMPARE(body.value(QLatin1String("StoreId")), QJsonValue(12));
        QCOMPARE(body.value(QLatin1String("OrderId")).toString(), UuidTransform::text(request.orderId));

        const auto decoded = decodeRecord<WorkOrderReportRequest>(body);
        // Since the body has no job name, a decoded request has an empty one; the "Order_Report"
        // of a newly built request does not apply to it.
        QVERIFY(decoded->jobName.isEmpty());
        QCOMPARE(decoded->orderId, request.orderId);

        // A missing code reads as -1, so it cannot be mistaken for the 0 of a reply that did send
        // one.
        QCOMPARE(decodeRecord<WorkOrderReportResult>(object("{}"))->resultCode, -1);
        QCOMPARE(decodeRecord<WorkOrderReportResult>(object(R"({"ResultCode": 0})"))->resultCode, 0);
    }

    void theTwoSMSRequestsDifferInTheirFourthKey()
    {
        WOSMSMessageRequest ask;
        ask.StoreId = 12;
        ask.CashRegister = 2;
        ask.OrderId = QStringLiteral("0A000000-0000-4000-8000-000000000001");
        ask.OrderDetailId = QStringLiteral("0D000000-0000-4000-8000-000000000001");
        WOSendSMSRequest send;
        send.Message = QStringLiteral("I suoi occhiali sono pronti");

        const QJsonObject askBody = toJSONObject(ask);
        QCOMPARE(askBody, object(R"({"StoreId": 12, "CashRegister": 2,
                                     "OrderId": "0A000000-0000-4000-8000-000000000001",
                                     "OrderDetailId": "0D000000-0000-4000-8000-000000000001"})"));
        // Store, register and order were never set, yet they are written with their defaults of 0
        // and empty text, unlike the unset fields of a new prescriber.
        QCOMPARE(toJSONObject(send), object(R"({"StoreId": 0, "CashRegister": 0, "OrderId": "",
                                                 "Message": "I suoi occhiali sono pronti"})"));

        const auto reply = decodeRecord<WOSMSMessageResponse>(object(R"({"Message": "Pronti!", "ResultMessage": "ok"})"));
        QCOMPARE(reply->Message, QStringLiteral("Pronti!"));
        // Here a missing code reads as 0, not as the -1 of WorkOrderReportResult, so the two
        // defaults cannot be treated alike.
        QCOMPARE(reply->ResultCode, 0);
    }
};

BREVAN_TEST(PrescriberRecordsTests)
#include "PrescriberRecordsTests.moc"
