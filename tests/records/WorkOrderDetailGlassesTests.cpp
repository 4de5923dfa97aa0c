/*
 * Checks how the glasses record of an order row reads and writes JSON, copies itself and puts the
 * prescription into text. One JSON fixture feeds the reading and copy tests: it is decoded,
 * checked by field, then written back and compared as a whole object. The summary test works from
 * a table instead and fills a new record by hand for each table row. No test leaves state behind
 * for another.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "records/WorkOrderDetailGlasses.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// The id is in lower case and two measures, 52.004 and 12, are not in the form they are written
// in, so a round trip changes exactly these three values. The near flags are absent, which must
// stay apart from a flag that is false.
const char* glassesJson = R"({
    "OrderDetailId": "5e1f0000-0000-4000-8000-00000000000a",
    "ClinicalStatusId": "7D4C1E0A-1111-4222-8333-944455556666",
    "GlassesDistanceType": "FN",
    "FrameSuppliedByCustomer": true,
    "FrameA": "52",
    "LensLeftIsFar": false,
    "LensRightIsFar": true,
    "LensRightSphere": "-1.25",
    "LensLeftAdd": "2.00",
    "LensRightDiameter": 65,
    "LensLength": "52.004",
    "SPDFarRight": "31.5",
    "CornealDistanceLeft": "12",
    "PantoscopicAngle": 8,
    "LiabilityConfirmed": true,
    "AllowSendToFactory": false,
    "FilterCategory": "2"
})";
}

class WorkOrderDetailGlassesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void glassesDataTravelsUnderItsOwnNames()
    {
        const auto glasses = decodeRecord<WorkOrderDetailGlasses>(object(glassesJson));
        QCOMPARE(UuidTransform::text(glasses->OrderDetailId), QStringLiteral("5E1F0000-0000-4000-8000-00000000000A"));
        QCOMPARE(glasses->LensRightSphere, QStringLiteral("-1.25"));
        QCOMPARE(glasses->LensRightDiameter, 65);
        QCOMPARE(glasses->LensLength, 52.0); // measures read rounded to cents
        QCOMPARE(glasses->LensLeftIsFar, false);
        QVERIFY(!glasses->LensLeftIsNear.has_value());

        // Whole objects are compared, so a key lost, added or renamed on the way fails here even
        // when the fields above read well.
        QJsonObject expected = object(glassesJson);
        expected.insert(QStringLiteral("OrderDetailId"), QStringLiteral("5E1F0000-0000-4000-8000-00000000000A"));
        expected.insert(QStringLiteral("LensLength"), QStringLiteral("52.0"));
        expected.insert(QStringLiteral("CornealDistanceLeft"), QStringLiteral("12.0"));
        QCOMPARE(toJSONObject(*glasses), expected);
        // A sphere typed as a number is not a text: it does not read.
        QVERIFY(!decodeRecord<WorkOrderDetailGlasses>(object(R"({"LensRightSphere": -1.25})"))->LensRightSphere);
    }

    void aNewRecordHasAFreshRowIdAndNothingElse()
    {
        WorkOrderDetailGlasses glasses;
        QVERIFY(!glasses.OrderDetailId.isNull());
        const QJsonObject written = toJSONObject(glasses);
        // keys() is sorted, hence the order. The frame flag is written though nothing set it, so
        // it has a value from the start.
        QCOMPARE(written.keys(), QStringList({QStringLiteral("FrameSuppliedByCustomer"), QStringLiteral("OrderDetailId")}));
        // With true as second argument the unset fields are written too; mapping one more field
        // changes this count.
        QCOMPARE(toJSONObject(glasses, true).size(), 80);
    }

    void aCopyIsIndependent()
    {
        const auto source = decodeRecord<WorkOrderDetailGlasses>(object(glassesJson));
        const auto copy = source->copy();
        QCOMPARE(copy->OrderDetailId, source->OrderDetailId);
        QCOMPARE(toJSONObject(*copy), toJSONObject(*source));
        copy->LensRightSphere = QStringLiteral("+0.50");
        copy->SPDFarRight = 30.0;
        QCOMPARE(source->LensRightSphere, QStringLiteral("-1.25"));
        QCOMPARE(source->SPDFarRight, 31.5);
    }

    void prescriptionSummary_data()
    {
        QTest::addColumn<QString>("sphere");
        QTest::addColumn<QString>("cylinder");
        QTest::addColumn<QString>("prism1");
        QTest::addColumn<QString>("base1");
        QTest::addColumn<int>("use"); // 0 unset, 1 far, 2 near, 3 far and near
        QTest::addColumn<double>("far"); // -1: unset
        QTest::addColumn<double>("near");
        QTest::addColumn<QString>("line");
        QTest::newRow("full far")
            << "+1.00" << "-0.50" << "" << "" << 1 << 32.0 << -1.0 << "OD: +1.00 -0.50 x 90 ADD 2.00 PD 32.0";
        // An empty sphere leaves its separator, hence two blanks, while an empty cylinder in the
        // rows below leaves none. With neither use flag set no PD is printed, though both
        // distances are known.
        QTest::newRow("empty sphere keeps its blank")
            << "" << "-0.75" << "" << "" << 0 << 32.0 << 30.0 << "OD:  -0.75 x 90 ADD 2.00";
        // The far flag wins when both are set, and a distance of 0 hides PD instead of falling
        // back on 30.0.
        QTest::newRow("far distance 0 shows none, not the near one")
            << "+1.00" << "" << "" << "" << 3 << 0.0 << 30.0 << "OD: +1.00 x 90 ADD 2.00";
        QTest::newRow("near only")
            << "+1.00" << "" << "" << "" << 2 << 32.0 << 30.0 << "OD: +1.00 x 90 ADD 2.00 PD 30.0";
        QTest::newRow("far made but unmeasured")
            << "+1.00" << "" << "" << "" << 1 << -1.0 << 30.0 << "OD: +1.00 x 90 ADD 2.00";
        QTest::newRow("prism without base")
            << "+1.00" << "" << "1.5" << "" << 2 << -1.0 << 31.5 << "OD: +1.00 x 90 ADD 2.00 Prisma1 1.5 PD 31.5";
        QTest::newRow("prism with base")
            << "+1.00" << "" << "1.5" << "UP" << 0 << -1.0 << -1.0 << "OD: +1.00 x 90 ADD 2.00 Prisma1 1.5 Base1 UP";
    }
    void prescriptionSummary()
    {
        QFETCH(QString, sphere);
        QFETCH(QString, cylinder);
        QFETCH(QString, prism1);
        QFETCH(QString, base1);
        QFETCH(int, use);
        QFETCH(double, far);
        QFETCH(double, near);
        QFETCH(QString, line);

        WorkOrderDetailGlasses glasses;
        QCOMPARE(glasses.prescriptionSummary(), QStringLiteral("OD: \nOS: "));

        // Set on the right eye, and mirrored on the left eye to check that it reads its own.
        glasses.LensRightSphere = glasses.LensLeftSphere = sphere;
        glasses.LensRightCylinder = glasses.LensLeftCylinder = cylinder;
        glasses.LensRightAxis = glasses.LensLeftAxis = QStringLiteral("90");
        glasses.LensRightAdd = glasses.LensLeftAdd = QStringLiteral("2.00");
        glasses.LensRightPrism1 = glasses.LensLeftPrism1 = prism1;
        glasses.LensRightBase1 = glasses.LensLeftBase1 = base1;
        // use is a bit mask: 3 has bits 1 and 2, so both flags are true, while 2 makes far false.
        // 0 leaves them unset, which is not the same as false.
        if (use != 0) {
            glasses.LensRightIsFar = glasses.LensLeftIsFar = (use & 1) != 0;
            glasses.LensRightIsNear = glasses.LensLeftIsNear = (use & 2) != 0;
        }
        if (far >= 0)
            glasses.SPDFarRight = glasses.SPDFarLeft = far;
        if (near >= 0)
            glasses.SPDNearRight = glasses.SPDNearLeft = near;

        // The table gives the right eye only; the first three characters, OD:, are swapped in a
        // copy to get the left line.
        const QString left = QString(line).replace(0, 3, QStringLiteral("OS:"));
        QCOMPARE(glasses.prescriptionSummary(), line + QLatin1Char('\n') + left);
        // Once the eyes differ, the right line must stay as it was and the left one must show the
        // new sphere.
        glasses.LensLeftSphere = QStringLiteral("-4.00");
        QVERIFY(glasses.prescriptionSummary().startsWith(line + QLatin1String("\nOS: -4.00")));
    }
};

BREVAN_TEST(WorkOrderDetailGlassesTests)
#include "WorkOrderDetailGlassesTests.moc"
