/*
 * Checks how the authorization and data report records pass between JSON and memory: which keys
 * are written, what a fresh or empty record holds, and how the logged-in user id reaches a new
 * report request. The records are decoded from small literals or made by init(), then compared
 * field by field or as written JSON. The user id lives in the shared UserDefaults store, so a case
 * has to save or remove it before it calls DataReportRequest::init().
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/AuthorizationRecords.h"
#include "records/DeviceSettings.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class AuthorizationRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Qt Test runs init() ahead of each test function, so a user id saved by one case can't
        // leak into the next.
        UserDefaults::standard().removeAll();
    }

    void authorizationRequestTravelsWithoutItsDrawnSignature()
    {
        const QJsonObject json = object(R"({"AuthorizationRequestId": 12, "StoreId": 3, "CashRegister": 1,
            "Reason": "Privacy - Anna Rossi", "Signature": "iVBORw0=", "Document": "JVBERi0=",
            "AuthMarketingNotifications": true, "AuthMarketingAnalysis": false, "AuthSensitiveData": true,
            "AuthThirdPartiesAnalysis": false})");
        auto request = decodeRecord<AuthorizationRequest>(json);
        // The image is set in memory alone; comparing with the source object shows it adds no key
        // and leaves the Signature text as read.
        request->signatureImage = QImage(4, 4, QImage::Format_ARGB32);
        QCOMPARE(toJSONObject(*request), json);

        auto pending = decodeRecord<AuthorizationRequestResponse>(object(R"({"value": [{"AuthorizationRequestId": 1}]})"));
        QVERIFY(!pending->items().at(0)->signature && !pending->items().at(0)->reason);
    }

    void dataReportRequestMadeOnTheDeviceNamesItsPrintJob()
    {
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey,
                                           QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789"));
        auto request = DataReportRequest::init();
        QCOMPARE(request->jobName, QStringLiteral("Sensitive_Data"));
        QVERIFY(request->htmlTemplateFileName.isEmpty() && request->HTMLContent.isEmpty());
        QCOMPARE(request->reportType, QStringLiteral("SNS"));
        QCOMPARE(request->storeId, 0);
        const QJsonObject body = toJSONObject(*request);
        // QJsonObject sorts its keys, hence the alphabetical list. The job name and the HTML
        // fields are absent from it.
        QCOMPARE(body.keys(), QStringList({"ContactId", "ReportType", "Signature", "StoreId", "UserId"}));
        // The id was saved in lower case but is sent in upper case.
        QCOMPARE(body.value(QLatin1String("UserId")).toString(), QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789"));

        // A decoded request doesn't get the job name that init() sets, though the report type
        // defaults to SNS both ways.
        auto read = decodeRecord<DataReportRequest>(QJsonObject());
        QVERIFY(read->jobName.isEmpty());
        QCOMPARE(read->reportType, QStringLiteral("SNS"));
    }

    void dataReportRequestTellsWhetherItNamesARealCustomerAndUser()
    {
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey,
                                           QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789"));
        auto request = DataReportRequest::init();
        QVERIFY(!request->hasReferenceId());
        request->contactId = QUuid::createUuid();
        QVERIFY(request->hasReferenceId());

        // The user is read when init() runs, so the key must go before the second request is made;
        // a contact alone is then not enough.
        UserDefaults::standard().remove(DeviceSettings::loggedInUserIdKey);
        auto withoutUser = DataReportRequest::init();
        withoutUser->contactId = QUuid::createUuid();
        QVERIFY(!withoutUser->hasReferenceId());
    }

    void dataReportReplyStartsAsARefusal()
    {
        auto result = decodeRecord<DataReportResult>(QJsonObject());
        // A reply without a ResultCode reads as -1, which keeps it apart from a code of 0.
        QCOMPARE(result->resultCode, -1);
        QVERIFY(result->errorMessage.isEmpty() && result->document.isEmpty());
    }
};

BREVAN_TEST(AuthorizationRecordsTests)
#include "AuthorizationRecordsTests.moc"
