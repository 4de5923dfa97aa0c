// The work-order and prescription report requests know whether they name a real order or
// prescription, or still the random placeholder they were made with.
#include "TestRegistry.h"

#include "records/ClinicalStatus.h"
#include "records/PrescriberRecords.h"

#include <QJsonObject>
#include <QTest>

// Each test takes one request type through the same steps: fresh, given an id in code, and decoded
// from JSON. hasReferenceId() is the only thing asked, so it alone has to tell a chosen id from a
// made-up one.
class ReportReferenceTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void workOrderReportNamesAnOrderOnlyOnceOneIsGiven()
    {
        WorkOrderReportRequest request;
        QVERIFY(!request.hasReferenceId());
        request.orderId = QUuid::fromString(QStringLiteral("0A000000-0000-4000-8000-000000000001"));
        QVERIFY(request.hasReferenceId());
        // A null id counts as no order, so clearing the field takes the reference back.
        request.orderId = QUuid();
        QVERIFY(!request.hasReferenceId());

        // An id read from JSON must count as given, just like one assigned in code.
        const QJsonObject read{{"StoreId", 3}, {"OrderId", "0A000000-0000-4000-8000-000000000002"}};
        QVERIFY(decodeRecord<WorkOrderReportRequest>(read)->hasReferenceId());
    }

    void prescriptionReportNamesAPrescriptionOnlyOnceOneIsGiven()
    {
        ClinicalStatusReportRequest request;
        QVERIFY(!request.hasReferenceId());
        request.clinicalStatusId = QUuid::fromString(QStringLiteral("0C000000-0000-4000-8000-000000000001"));
        QVERIFY(request.hasReferenceId());

        const QJsonObject read{{"StoreId", 3}, {"ClinicalStatusId", "0C000000-0000-4000-8000-000000000002"}};
        QVERIFY(decodeRecord<ClinicalStatusReportRequest>(read)->hasReferenceId());
    }
};

BREVAN_TEST(ReportReferenceTests)
#include "ReportReferenceTests.moc"
