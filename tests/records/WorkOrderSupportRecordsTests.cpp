/*
 * Checks the records that support a work order: kit templates with their rows, row customizations
 * with their feature, and clinical parameters. Most tests decode a fixture and compare what is
 * written back, which shows both lost values and defaults that slip into the output. The clock is
 * fixed before each test and released after it, because a new kit template stamps itself with the
 * current time.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "records/WorkOrderSupportRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class WorkOrderSupportRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With a source that returns the same moment at each call, a default time can be compared
    // exactly.
    void init() { Clock::setSource([] { return fixedNow; }); }
    void cleanup() { Clock::setSource(nullptr); }

    void kitTemplateTravelsBackUnchanged()
    {
        const QJsonObject fixture = object(R"({"ItemTemplateId": 11, "Code": "KIT1", "Name": "Kit progressivo",
            "ProductId": "7F1B2C3D-4E5F-6789-ABCD-EF0123456789", "Price": "199.0",
            "ModifyTime": "2025-12-01T08:15:00", "IsEnabled": true, "MinimumAdvanceRequired": 30,
            "ItemTemplateDetails": [
                {"ItemTemplateDetailId": 1, "ItemTemplateId": 11, "RowType": "FRM", "MinQuantity": "1.0",
                 "Quantity": "1.0", "ProductsCriteria": "ProductFamilyCode eq 'MO'", "Price": "59.9"},
                {"ItemTemplateDetailId": 2, "ItemTemplateId": 11, "RowType": "LNR", "MinQuantity": "0.0",
                 "Quantity": "1.0", "ProductsCriteria": ""}]})");
        auto kit = decodeRecord<ItemTemplate>(fixture);
        QCOMPARE(kit->modifyTime, QDateTime(QDate(2025, 12, 1), QTime(8, 15)));
        QCOMPARE(kit->itemTemplateDetails.size(), 2);
        // A row without Price stays unset instead of becoming 0; otherwise the comparison below
        // would find an extra "Price" in the second row.
        QVERIFY(!kit->itemTemplateDetails.at(1)->price.has_value());
        // QJsonObject keeps its keys sorted, so the order of keys in the fixture does not matter
        // here, while the order of the array's rows does.
        QCOMPARE(compact(toJSONObject(*kit)), compact(fixture));

        // The reply wraps its rows in "value"; items() gives them in the order received, so index
        // 1 is "B".
        auto list = decodeRecord<ItemTemplateResponse>(object(R"({"value": [{"Code": "A"}, {"Code": "B"}]})"));
        QCOMPARE(list->items().size(), 2);
        QCOMPARE(list->items().at(1)->code, QStringLiteral("B"));
    }

    void newKitTemplateIsEmptyAndStampedNow()
    {
        ItemTemplate kit;
        QCOMPARE(kit.modifyTime, fixedNow);
        // A new kit has no price at all, which differs from a price of 0; the minimum advance does
        // start at 0.
        QVERIFY(!kit.price.has_value());
        QVERIFY(kit.itemTemplateDetails.isEmpty());
        QCOMPARE(kit.minimumAdvanceRequired, 0);
        // A reply without a time keeps the moment the record was made.
        QCOMPARE(decodeRecord<ItemTemplate>(object(R"({"Code": "K"})"))->modifyTime, fixedNow);
    }

    void kitTemplateIsListedAsNameDashCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << "Kit progressivo" << "KIT1" << "Kit progressivo - KIT1";
        // The separator is added even when a part is empty, and nothing is trimmed: two empty
        // parts give " - ".
        QTest::newRow("neither") << "" << "" << " - ";
        QTest::newRow("code only") << "" << "KIT1" << " - KIT1";
    }
    void kitTemplateIsListedAsNameDashCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        ItemTemplate kit;
        kit.name = name;
        kit.code = code;
        QCOMPARE(kit.displayName(), shown);
    }

    void customizationAlwaysHoldsItsFeature()
    {
        // Feature is set from construction on, so code can read through it without a null check.
        QVERIFY(WorkOrderDetailCustomizations().Feature);

        const QJsonObject fixture = object(R"({"OrderDetailCustomizationId": "c-1", "OrderDetailId": "r-1",
            "FeatureId": 5, "FeatureValue": "Blu", "Features": {"FeatureId": 5, "Name": "Colore lente"}})");
        auto customization = decodeRecord<WorkOrderDetailCustomizations>(fixture);
        QCOMPARE(customization->Feature->name, QStringLiteral("Colore lente"));
        QCOMPARE(toJSONObject(*customization).value(QLatin1String("Features")).toObject()
                     .value(QLatin1String("Name")).toString(),
                 QStringLiteral("Colore lente"));

        // Neither null nor a value that is not an object may clear the feature: both leave a
        // usable one.
        QVERIFY(decodeRecord<WorkOrderDetailCustomizations>(object(R"({"Features": null})"))->Feature);
        QVERIFY(decodeRecord<WorkOrderDetailCustomizations>(object(R"({"Features": 3})"))->Feature);
    }

    void clinicalParametersTravelBackUnchanged()
    {
        const QJsonObject fixture = object(R"({"ClinicalParameterId": 3, "Name": "Sphere", "Value": "-1.25"})");
        QCOMPARE(compact(toJSONObject(*decodeRecord<ClinicalParameter>(fixture))), compact(fixture));
        // Missing keys are not filled with zeroes or empty texts: a parameter read from nothing
        // writes nothing.
        QCOMPARE(compact(toJSONObject(*decodeRecord<ClinicalParameter>(QJsonObject()))), QByteArray("{}"));
    }
};

BREVAN_TEST(WorkOrderSupportRecordsTests)
#include "WorkOrderSupportRecordsTests.moc"
