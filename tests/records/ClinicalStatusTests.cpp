/*
 * Checks a prescription record from its default values through JSON decoding and encoding, copying
 * and conversion to the nested form, and ends with the small records of the report call. A shared
 * JSON sample feeds most of the tests, and a field-list macro lets the checks run over the
 * refraction fields by name. New records take their store, times and user from process-wide state,
 * so a test sets that state before it builds a record, and cleanup() resets it afterwards. The
 * expected JSON is derived from the sample by editing just the places where reading normalises a
 * value.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/ClinicalStatus.h"
#include "records/DeviceSettings.h"
#include "records/RecordContext.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// The names of the 80 refraction fields, in declaration order.
QStringList refractionNames()
{
    QStringList names;
// The # operator turns each field identifier into its text, so a field added to the list shows up
// here without an edit.
#define BREVAN_NAME(name) names << QStringLiteral(#name);
    BREVAN_REFRACTION_FIELDS(BREVAN_NAME)
#undef BREVAN_NAME
    return names;
}

// Every refraction field of a record, by name, for checks over all 80.
template <class R>
QHash<QString, std::optional<QString>> refractionValues(const R& record)
{
    // As a template this serves both ClinicalStatus and ClinicalStatusNested, so the two hashes
    // can be compared directly. It stops compiling if either type lacks a listed field.
    QHash<QString, std::optional<QString>> values;
#define BREVAN_VALUE(name) values.insert(QStringLiteral(#name), record.name);
    BREVAN_REFRACTION_FIELDS(BREVAN_VALUE)
#undef BREVAN_VALUE
    return values;
}

// Several values are irregular on purpose of the checks below: ExpiryDate has a fraction of a
// second, ModifyTime ends in Z, PrescriberId and OpticianId are in lower case, and
// SecuritySystemUser1 is an empty object. Tidying them up would empty those checks of meaning.
const char* prescriptionJson = R"({
    "ClinicalStatusId": "7D4C1E0A-1111-4222-8333-944455556666",
    "ClinicalStatusNumber": 41,
    "StoreId": 3,
    "ContactId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789",
    "Contacts": {"ContactId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "FirstName": "Anna", "LastName": "Neri"},
    "ExpiryDate": "2024-05-01T10:00:00.123",
    "CreateTime": "2024-04-01T09:30:00",
    "CreateUserId": "AB000000-0000-0000-0000-000000000001",
    "ModifyTime": "2024-04-02T08:00:00Z",
    "DisableTime": "2024-05-01T10:00:00",
    "TransferTime": "2024-05-01T10:00:00",
    "ReceiveTime": "2024-05-01T10:00:00",
    "FirstTransferTime": "2024-05-01T10:00:00",
    "PERFORMED_BY_TYPE": "OPT",
    "NOTES": "controllo annuale",
    "R_DIST_SPHERE": "+1.25",
    "R_DIST_CYLINDER": "-0.50",
    "R_DIST_AXIS": "90",
    "R_NEAR_ADD": "2.00",
    "L_DIST_SPHERE": "Plano",
    "L_INTER_SEG_HEIGHT": "18",
    "R_NEAR_DIAMETER": "14.2",
    "PrescriptionType": "GL",
    "MeasurementMethod": "T",
    "PrescriberId": "c0ffee00-0000-4000-8000-000000000001",
    "Prescribers": {"PrescriberId": "C0FFEE00-0000-4000-8000-000000000001", "Name": "Dr. Rossi", "Region": "MI"},
    "OpticianId": "0e000000-0000-4000-8000-000000000002",
    "SecuritySystemUser1": {}
})";
}

class ClinicalStatusTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this after each test and each data row, also when a check has failed and left
    // the test early, so a fixed clock or a stored setting can't leak into the next one.
    void cleanup()
    {
        Clock::setSource(nullptr);
        UserDefaults::standard().remove(DeviceSettings::storeIdKey);
        RecordContext::setLoginUserId(std::nullopt);
    }

    // Each row gives the stored text and the store a new record must end up with. Text counts only
    // if it is a number as a whole: "+7" gives 7, while "12a" gives 1 and not 12.
    void aNewPrescriptionTakesTheDeviceStoreOrStore1_data()
    {
        QTest::addColumn<QVariant>("setting"); // invalid: no setting at all
        QTest::addColumn<qint64>("storeId");
        QTest::newRow("number") << QVariant(QStringLiteral("12")) << qint64(12);
        QTest::newRow("signed") << QVariant(QStringLiteral("+7")) << qint64(7);
        QTest::newRow("trailing letter") << QVariant(QStringLiteral("12a")) << qint64(1);
        QTest::newRow("empty") << QVariant(QString()) << qint64(1);
        QTest::newRow("no setting: the default store") << QVariant() << qint64(1);
    }
    void aNewPrescriptionTakesTheDeviceStoreOrStore1()
    {
        QFETCH(QVariant, setting);
        QFETCH(qint64, storeId);
        // An invalid variant stands for a missing key. Writing its toString() would store an empty
        // text instead and merely repeat the "empty" row.
        if (setting.isValid())
            UserDefaults::standard().setString(DeviceSettings::storeIdKey, setting.toString());
        // The setting is read while the record is being constructed, so it must be stored before
        // these temporaries are built.
        QCOMPARE(ClinicalStatus().StoreId, storeId);
        QCOMPARE(ClinicalStatusNested().StoreId, storeId);
    }

    void aNewPrescriptionIsFreshAndEmpty()
    {
        const QDateTime now(QDate(2024, 3, 4), QTime(11, 12, 13));
        // The lambda captures the time by value and returns the same moment on each call, which
        // allows the exact comparisons of the three dates below.
        Clock::setSource([now] { return now; });
        const QUuid user = QUuid::fromString(QStringLiteral("{ab000000-0000-0000-0000-0000000000cd}"));
        RecordContext::setLoginUserId(user);

        // Clock and user must both be in place by now, because the constructor copies them into
        // the record.
        const ClinicalStatus status;
        QVERIFY(UuidTransform::parse(status.ClinicalStatusId));
        QVERIFY(UuidTransform::parse(status.ContactId));
        // A text that equals its own upper-case form has no lower-case hex digits left.
        QCOMPARE(status.ClinicalStatusId, status.ClinicalStatusId.toUpper());
        QCOMPARE(status.ContactId, status.ContactId.toUpper());
        QVERIFY(status.ClinicalStatusId != status.ContactId);
        QCOMPARE(status.ClinicalStatusNumber, 0);
        QCOMPARE(status.CreateTime, now);
        QCOMPARE(status.ExpiryDate, now);
        QCOMPARE(status.ModifyTime, now);
        // The user is held as a QUuid, and the record stores it as text in upper case without the
        // braces.
        QCOMPARE(status.CreateUserId, QStringLiteral("AB000000-0000-0000-0000-0000000000CD"));
        for (const auto& value : refractionValues(status))
            QVERIFY(!value.has_value());
        QVERIFY(!status.Contact && !status.Prescriber && !status.Optician);

        // With nobody logged in the field stays unset; it does not become the text of a null
        // identifier.
        RecordContext::setLoginUserId(std::nullopt);
        QVERIFY(!ClinicalStatus().CreateUserId.has_value());
    }

    void aPrescriptionTravelsBothWays()
    {
        const auto status = decodeRecord<ClinicalStatus>(object(prescriptionJson));
        QCOMPARE(status->ClinicalStatusId, QStringLiteral("7D4C1E0A-1111-4222-8333-944455556666"));
        QCOMPARE(status->ClinicalStatusNumber, 41);
        QCOMPARE(status->StoreId, 3);
        // The sample says 10:00:00.123. QDateTime compares milliseconds too, so this passes only
        // if reading drops the fraction.
        QCOMPARE(status->ExpiryDate, QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        // The expected value is 08:00 local time, so the Z in the sample must not shift the hour
        // by the zone's offset.
        QCOMPARE(status->ModifyTime, QDateTime(QDate(2024, 4, 2), QTime(8, 0)));
        QVERIFY(status->Contact);
        QCOMPARE(status->Contact->FirstName, QStringLiteral("Anna"));
        QVERIFY(status->Prescriber);
        QCOMPARE(status->Prescriber->displayName(), QStringLiteral("Dr. Rossi - MI"));
        // An empty object is enough to create the nested record; it is not treated like a missing
        // key.
        QVERIFY(status->Optician);
        QCOMPARE(status->R_DIST_SPHERE, QStringLiteral("+1.25"));
        QCOMPARE(status->L_INTER_SEG_HEIGHT, QStringLiteral("18"));
        QCOMPARE(status->R_NEAR_DIAMETER, QStringLiteral("14.2"));
        QVERIFY(!status->L_DIST_CYLINDER.has_value());
        // The sample has this identifier in lower case, and its text form comes out in upper case.
        QCOMPARE(UuidTransform::text(*status->PrescriberId), QStringLiteral("C0FFEE00-0000-4000-8000-000000000001"));
        // Dates bound without a date transform never read.
        QVERIFY(!status->DisableTime && !status->TransferTime && !status->ReceiveTime
                && !status->FirstTransferTime);

        const QJsonObject written = toJSONObject(*status);
        // Starting from the sample and editing it means that a field lost or altered on the way
        // shows up as a difference.
        QJsonObject expected = object(prescriptionJson);
        for (const char* key : {"DisableTime", "TransferTime", "ReceiveTime", "FirstTransferTime"})
            expected.remove(QLatin1String(key));
        // Dates are written to the second with no fraction and no zone suffix, so these two differ
        // from what was read.
        expected.insert(QStringLiteral("ExpiryDate"), QStringLiteral("2024-05-01T10:00:00"));
        expected.insert(QStringLiteral("ModifyTime"), QStringLiteral("2024-04-02T08:00:00"));
        expected.insert(QStringLiteral("PrescriberId"), QStringLiteral("C0FFEE00-0000-4000-8000-000000000001"));
        expected.insert(QStringLiteral("OpticianId"), QStringLiteral("0E000000-0000-4000-8000-000000000002"));
        // The nested records follow their own mappings; compare everything else exactly.
        QJsonObject own = written;
        for (const char* key : {"Contacts", "Prescribers", "SecuritySystemUser1"}) {
            // Presence is checked before the key is removed; otherwise an object missing from the
            // output would go unnoticed.
            QVERIFY(own.value(QLatin1String(key)).isObject());
            own.remove(QLatin1String(key));
            expected.remove(QLatin1String(key));
        }
        // Whole-object equality also fails on a key that should not have been written.
        QCOMPARE(own, expected);
    }

    void aPrescriptionReadWithoutAnIdKeepsItsFreshOne()
    {
        // A null identifier leaves the one made by the constructor in place, so a decoded record
        // can still be identified.
        const auto status = decodeRecord<ClinicalStatus>(object(R"({"ClinicalStatusId": null, "NOTES": "x"})"));
        QVERIFY(UuidTransform::parse(status->ClinicalStatusId));
        QCOMPARE(status->NOTES, QStringLiteral("x"));
    }

    void aCopySharesOnlyTheNestedObjects()
    {
        const auto source = decodeRecord<ClinicalStatus>(object(prescriptionJson));
        const auto copy = source->copy();
        QCOMPARE(toJSONObject(*copy), toJSONObject(*source));
        // Comparing shared pointers compares addresses, so these lines prove that both records
        // point to the same objects, not to equal ones.
        QCOMPARE(copy->Contact, source->Contact);
        QCOMPARE(copy->Prescriber, source->Prescriber);
        QCOMPARE(copy->Optician, source->Optician);

        copy->R_DIST_SPHERE = QStringLiteral("-3.00");
        copy->ExpiryDate = copy->ExpiryDate.addDays(30);
        QCOMPARE(source->R_DIST_SPHERE, QStringLiteral("+1.25"));
        QCOMPARE(source->ExpiryDate, QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        // The change made through the copy appears in the source. Code that edits a nested record
        // after copy() therefore edits it for both owners.
        copy->Contact->FirstName = QStringLiteral("Anna Maria");
        QCOMPARE(source->Contact->FirstName, QStringLiteral("Anna Maria"));
    }

    void theNestedFormCarriesEveryValueButNoObjects()
    {
        auto status = decodeRecord<ClinicalStatus>(object(prescriptionJson));
        const QStringList names = refractionNames();
        // This count and the body size further down have to change together with the field list.
        QCOMPARE(names.size(), 80);
        QJsonObject allValues;
        // Each field gets a different value, "v0" to "v79", so two fields swapped in toNested()
        // can't go unnoticed.
        for (qsizetype i = 0; i < names.size(); ++i)
            allValues.insert(names[i], QStringLiteral("v%1").arg(i));
        JsonMap reader(allValues);
        // Mapping onto the decoded record replaces the refraction values and leaves the
        // identifiers and dates read earlier, which are compared below.
        status->mapping(reader);

        const auto nested = status->toNested();
        QCOMPARE(refractionValues(*nested), refractionValues(*status));
        QCOMPARE(nested->ClinicalStatusId, status->ClinicalStatusId);
        QCOMPARE(nested->CreateTime, status->CreateTime);
        QCOMPARE(nested->PrescriberId, status->PrescriberId);
        QCOMPARE(nested->OpticianId, status->OpticianId);
        QCOMPARE(nested->PrescriptionType, status->PrescriptionType);

        // The create and update bodies write unset values as null, never the three objects.
        const QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(*nested, true)).object();
        for (const char* key : {"Contacts", "Prescribers", "SecuritySystemUser1"})
            QVERIFY2(!body.contains(QLatin1String(key)), key);
        // QJsonValue::isNull() is false for a missing key, so this shows that the key is present
        // and holds null.
        QVERIFY(body.value(QLatin1String("PERFORMED_BY_NAME")).isNull());
        QCOMPARE(body.value(QLatin1String("R_NEAR_DIAMETER")).toString(), allValues.value(QLatin1String("R_NEAR_DIAMETER")).toString());
        // Every field but the four dates that never travel.
        QCOMPARE(body.size(), 80 + 15);

        // Read back, the nested form ignores the objects.
        const auto reread = decodeRecord<ClinicalStatusNested>(object(prescriptionJson));
        // The sample contains the Contacts object, but nothing of it is left when the reread
        // record is written again.
        QCOMPARE(toJSONObject(*reread).contains(QLatin1String("Contacts")), false);
        QCOMPARE(reread->R_DIST_AXIS, QStringLiteral("90"));
    }

    void theReportRequestSendsOnlyStoreAndPrescription()
    {
        ClinicalStatusReportRequest request;
        // Unlike a new prescription, the request does not take the device's store; it starts at 0
        // and the caller has to set it.
        QCOMPARE(request.storeId, 0);
        QVERIFY(request.jobName.isEmpty() && request.htmlTemplateFileName.isEmpty());
        request.storeId = 12;
        request.jobName = QStringLiteral("Clinical Status");
        const QJsonObject body = toJSONObject(request);
        // QJsonObject returns its keys sorted, so the list is alphabetical. The job name was set
        // above and is still absent from the body.
        QCOMPARE(body.keys(), QStringList({QStringLiteral("ClinicalStatusId"), QStringLiteral("StoreId")}));
        QCOMPARE(body.value(QLatin1String("StoreId")).toInteger(), 12);
        QCOMPARE(body.value(QLatin1String("ClinicalStatusId")).toString(), UuidTransform::text(request.clinicalStatusId));

        const auto result = decodeRecord<ClinicalStatusReportResult>(object(R"({"Document": "JVBERi0="})"));
        // The reply has no result code, and the default of -1 keeps that case apart from a code of
        // 0.
        QCOMPARE(result->resultCode, -1);
        QCOMPARE(result->document, QStringLiteral("JVBERi0="));
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this .cpp and not
// in a header.
BREVAN_TEST(ClinicalStatusTests)
#include "ClinicalStatusTests.moc"
