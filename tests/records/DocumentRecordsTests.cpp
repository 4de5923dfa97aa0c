/*
 * Checks appointments, attachments, document lists and the requests for printed reports. The tests
 * look at which keys are sent, which defaults a record has before anything is filled in, and when
 * a request names a real row or customer. Several records take the store or the user from the
 * stored settings while being built, so those settings are written first, and init() empties them
 * before each test.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/DeviceSettings.h"
#include "records/DocumentRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class DocumentRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row as well, so one row's store or user cannot stand in for a value
    // the next row expects to be missing.
    void init()
    {
        UserDefaults::standard().removeAll();
    }

    void appointmentTravelsUnderItsServerKeysAndKeepsTheEventLocal()
    {
        const QJsonObject reply = object(R"({"UniqueID": 7, "StartDate": "2026-03-02T09:30:00",
            "EndDate": "2026-03-02T10:00:00.000", "AllDay": false, "Subject": "Visita", "Location": "Sala 1",
            "Description": "Controllo", "Status": 1, "Label": 2, "StoreId": 3,
            "ContactId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "EventID": "calendar-1",
            "Contacts": {"FirstName": "Anna"}})");
        auto appointment = decodeRecord<Appointment>(reply);
        // The "EventID" in the reply is ignored; the field is filled only by local code.
        QVERIFY(!appointment->EventID);
        QCOMPARE(appointment->contact->FirstName, QStringLiteral("Anna"));

        // What the create, update and delete calls send: a copy without the customer.
        appointment->EventID = QStringLiteral("calendar-1");
        // Working on a copy lets the customer be dropped from the body while the appointment
        // itself keeps it.
        auto body = appointment->copy();
        body->contact.reset();
        // The expected body is the reply less the customer and the event, with the end time in the
        // encoder's form: "10:00:00.000" is sent back as "10:00:00".
        QJsonObject expected = reply;
        expected.remove(QStringLiteral("Contacts"));
        expected.remove(QStringLiteral("EventID"));
        expected.insert(QStringLiteral("EndDate"), QStringLiteral("2026-03-02T10:00:00"));
        QCOMPARE(toJSONObject(*body), expected);

        // A new appointment, also one read without "Contacts", holds an empty customer.
        QVERIFY(decodeRecord<Appointment>(object("{}"))->contact);
    }

    void appointmentCopySharesOnlyTheCustomer()
    {
        auto source = std::make_shared<Appointment>();
        source->Subject = QStringLiteral("Visita");
        source->EventID = QStringLiteral("calendar-1");
        auto copy = source->copy();
        QCOMPARE(copy->EventID, QStringLiteral("calendar-1"));

        copy->Subject = QStringLiteral("Ritiro");
        QCOMPARE(source->Subject, QStringLiteral("Visita"));
        // The customer is the same object in both appointments, so an edit through the copy
        // changes the source as well.
        copy->contact->FirstName = QStringLiteral("Anna");
        QCOMPARE(source->contact->FirstName, QStringLiteral("Anna"));
        // Resetting drops only the copy's pointer. The source still holds its customer, which is
        // what makes the reset before sending harmless to it.
        copy->contact.reset();
        QVERIFY(source->contact);
    }

    void attachmentTakesStoreAndUserFromTheSettings_data()
    {
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QJsonObject>("body");
        // The identifier is stored in lower case and sent in upper case.
        QTest::newRow("both readable") << "12" << "0a1b2c3d-4e5f-6789-abcd-ef0123456789"
                                       << object(R"({"StoreId": 12, "UserId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789"})");
        // An unreadable setting removes only its own key; the other value is still sent.
        QTest::newRow("user not an identifier") << "12" << "admin" << object(R"({"StoreId": 12})");
        QTest::newRow("store not a number") << "dodici" << "0a1b2c3d-4e5f-6789-abcd-ef0123456789"
                                            << object(R"({"UserId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789"})");
    }
    void attachmentTakesStoreAndUserFromTheSettings()
    {
        QFETCH(QString, storeId);
        QFETCH(QString, userId);
        QFETCH(QJsonObject, body);
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, storeId);
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey, userId);
        // The settings have to be in place by now, because the attachment reads them as it is
        // constructed.
        Attachment attachment;
        QCOMPARE(toJSONObject(attachment), body);
        // Decoding an empty object gives the same result: missing keys do not clear the values
        // taken from the settings.
        QCOMPARE(toJSONObject(*decodeRecord<Attachment>(QJsonObject())), body);
    }

    void documentRowsKeepEmptyTextsForMissingNumbers()
    {
        auto documents = decodeRecord<DocumentsResponse>(object(R"({"value": [
            {"DocumentId": "d1", "Name": "Fattura", "CreateTime": "2026-01-05T10:20:30", "DocumentType": 0,
             "LayoutId": 4, "LayoutType": "A4"}]})"));
        const auto document = documents->items().at(0);
        // A missing number reads as an empty text, not as an unset value. Qt's comparison treats
        // null and empty strings as equal.
        QCOMPARE(document->invoiceNumber, QString());
        QCOMPARE(document->documentTypeName, QString());
        // Type 0 is a real value from the reply and must not be taken for a missing one.
        QCOMPARE(document->documentType, 0);
        QCOMPARE(document->createTime, QDateTime(QDate(2026, 1, 5), QTime(10, 20, 30)));

        auto types = decodeRecord<DocumentTypesResponse>(object(R"({"value": [{"AttachmentTypeId": 1,
            "Description": "Ricetta"}]})"));
        QCOMPARE(types->items().at(0)->displayName(), QStringLiteral("Ricetta"));
    }

    void conformityRequestSendsOnlyItsOwnFieldsAndTellsWhetherItNamesARow()
    {
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("5"));
        // init() prepares a request for printing: it names the job and takes the store from the
        // setting written above.
        auto request = ConformityReportRequest::init();
        QCOMPARE(request->jobName, QStringLiteral("Conformity"));
        QCOMPARE(request->storeId, 5);
        // The job name is not part of the body, while the order row's key is sent even before it
        // has been given an identifier.
        QCOMPARE(toJSONObject(*request).keys(), QStringList({"OrderDetailId", "StoreId"}));
        QVERIFY(!request->hasReferenceId());
        request->orderDetailId = QUuid(QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789"));
        QVERIFY(request->hasReferenceId());

        // As read from JSON: store 0 and no print job.
        auto read = decodeRecord<ConformityReportRequest>(object(R"({"OrderDetailId": "not an id"})"));
        // Decoding does not fall back on the settings: the store is 0 although 5 is stored.
        QCOMPARE(read->storeId, 0);
        QVERIFY(read->jobName.isEmpty());
        // Text that is not a UUID counts as no reference, just like an identifier that was never
        // set.
        QVERIFY(!read->hasReferenceId());
        QVERIFY(decodeRecord<ConformityReportRequest>(
                    object(R"({"OrderDetailId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789"})"))
                    ->hasReferenceId());
    }

    void reportRepliesStartAsRefusals()
    {
        auto result = decodeRecord<ConformityReportResult>(object(R"({"Document": "JVBERi0="})"));
        // A reply without a result code keeps -1, so a missing code cannot pass for a result of 0.
        QCOMPARE(result->resultCode, -1);
        QCOMPARE(result->document, QStringLiteral("JVBERi0="));
        QVERIFY(result->errorMessage.isEmpty());
    }

    void privacyRequestsNeedARealCustomerAndUser()
    {
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey,
                                           QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789"));
        PrivacyReportRequest privacy;
        QCOMPARE(toJSONObject(privacy).keys(), QStringList({"ContactId", "Signature", "StoreId", "UserId"}));
        // The user is readable here, so the missing customer alone is enough for a refusal.
        QVERIFY(!privacy.hasReferenceId());
        privacy.contactId = QUuid::createUuid();
        QVERIFY(privacy.hasReferenceId());
        // This affects only requests built from here on; the one above took its user at
        // construction.
        UserDefaults::standard().setString(DeviceSettings::loggedInUserIdKey, QStringLiteral("admin"));
        PrivacyReportRequest withoutUser;
        withoutUser.contactId = QUuid::createUuid();
        // A customer alone is not enough either: "admin" is not an identifier, so the request has
        // no user.
        QVERIFY(!withoutUser.hasReferenceId());

        // This request needs only the customer. It is accepted below while the stored user is
        // still unreadable.
        RetrieveAndPostDataRequest data;
        QVERIFY(!data.hasReferenceId());
        data.contactId = QUuid::createUuid();
        QVERIFY(data.hasReferenceId());

        // Without "StatusCode" the reply keeps 0: not the 200 of success.
        QCOMPARE(decodeRecord<RetrieveAndPostDataResponse>(object(R"({"StatusMessage": "OK"})"))->statusCode, 0);
    }
};

BREVAN_TEST(DocumentRecordsTests)
#include "DocumentRecordsTests.moc"
