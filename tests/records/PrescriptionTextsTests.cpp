/*
 * Checks how a clinical status is classified by distance, shown as text and turned into the
 * glasses of a work order, and how the numbers typed into it are read. The filled spheres decide
 * the distance, which in turn decides the summary and the lens values that are taken. The last
 * tests cover the arithmetic between far sphere, addition and the other sphere, where unset, empty
 * and unreadable texts have different effects. Most tests are tables in which "-" stands for an
 * unset value, because a QString column cannot hold an empty optional.
 */
#include "TestRegistry.h"

#include "records/ClinicalStatus.h"
#include "records/PrescriptionTexts.h"
#include "records/WorkOrderDetailGlasses.h"

#include <QTest>

namespace {
using Text = std::optional<QString>;

// A null pointer gives an unset value, while "" gives a value that is set but empty. The
// distinction matters because the record fields are optional texts.
Text text(const char* value)
{
    return value ? Text(QString::fromUtf8(value)) : std::nullopt;
}

// A prescription with the three spheres of the right eye as given (null: unset).
ClinicalStatus withSpheres(const char* far, const char* near, const char* inter)
{
    ClinicalStatus status;
    status.R_DIST_SPHERE = text(far);
    status.R_NEAR_SPHERE = text(near);
    status.R_INTER_SPHERE = text(inter);
    return status;
}
}

class PrescriptionTextsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Far comes before near and near before intermediate, both in the code and in the choice of
    // summary. With no sphere at all, the code and the summary fall back to far while the list of
    // distances stays empty.
    void distanceCodesFollowTheFilledSpheres_data()
    {
        QTest::addColumn<QString>("far");
        QTest::addColumn<QString>("near");
        QTest::addColumn<QString>("inter");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("distances");
        QTest::addColumn<QString>("summary"); // which summary prescriptionSummary gives
        // "-" stands for unset.
        QTest::newRow("none") << "-" << "-" << "-" << "F" << "" << "far";
        QTest::newRow("far") << "+1.00" << "-" << "-" << "F" << "Far" << "far";
        QTest::newRow("near") << "-" << "+2.00" << "-" << "N" << "Near" << "near";
        QTest::newRow("inter") << "-" << "-" << "+1.50" << "I" << "Intermediate" << "intermediate";
        QTest::newRow("far and near") << "+1.00" << "+2.00" << "-" << "FN" << "Far - Near" << "far";
        QTest::newRow("far and inter") << "+1.00" << "-" << "+1.50" << "FI" << "Far - Intermediate" << "far";
        QTest::newRow("near and inter") << "-" << "+2.00" << "+1.50" << "NI" << "Near - Intermediate" << "near";
        // The code has room for two distances, so the intermediate one is dropped from "FN",
        // though the distances text still names all three.
        QTest::newRow("all three") << "+1.00" << "+2.00" << "+1.50" << "FN" << "Far - Near - Intermediate" << "far";
        // A sphere that is set to an empty text counts as missing, the same as an unset one.
        QTest::newRow("empty text is missing") << "" << "" << "" << "F" << "" << "far";
        // The text is not trimmed before the check, so a single blank makes the near distance
        // count as filled.
        QTest::newRow("a space is filled") << "-" << " " << "-" << "N" << "Near" << "near";
    }
    void distanceCodesFollowTheFilledSpheres()
    {
        QFETCH(QString, far);
        QFETCH(QString, near);
        QFETCH(QString, inter);
        QFETCH(QString, code);
        QFETCH(QString, distances);
        QFETCH(QString, summary);
        const auto value = [](const QString& s) { return s == QLatin1String("-") ? Text() : Text(s); };
        // Spheres of the left eye count the same as the right eye's.
        ClinicalStatus status;
        // The eyes are mixed on purpose: in the row "far and near" the far sphere belongs to the
        // left eye and the near one to the right, and the code must still be "FN".
        status.L_DIST_SPHERE = value(far);
        status.R_NEAR_SPHERE = value(near);
        status.L_INTER_SPHERE = value(inter);
        // Cylinders and additions do not count.
        status.R_DIST_CYLINDER = QStringLiteral("-0.50");
        status.R_INTER_ADD = QStringLiteral("1.00");

        QCOMPARE(distanceTypeCode(status.distanceType()), code);
        QCOMPARE(status.distancesText(), distances);
        const QString expected = summary == QLatin1String("far")    ? status.farSummary()
                                 : summary == QLatin1String("near") ? status.nearSummary()
                                                                    : status.intermediateSummary();
        QCOMPARE(status.prescriptionSummary(), expected);
    }

    void summariesShowSphereCylinderAxisAndTheNearAddition()
    {
        ClinicalStatus status;
        // Both eyes keep their line and label even when there is nothing to show.
        QCOMPARE(status.farSummary(), QStringLiteral("OD: \nOS: "));

        status.R_DIST_SPHERE = QStringLiteral("+1.25");
        status.R_DIST_CYLINDER = QStringLiteral("-0.50");
        status.R_DIST_AXIS = QStringLiteral("90");
        status.R_NEAR_ADD = QStringLiteral("2.00");
        status.L_DIST_SPHERE = QStringLiteral("+1.00");
        // The addition comes from the near fields although this is the far summary. The left line
        // ends after its sphere, since absent parts add no blanks.
        QCOMPARE(status.prescriptionSummary(), QStringLiteral("OD: +1.25 -0.50 x 90 ADD 2.00\nOS: +1.00"));

        // A cylinder without a sphere starts the line with its blank.
        status.L_NEAR_CYLINDER = QStringLiteral("-0.75");
        // The sphere is now set but empty and must be shown like an unset one.
        status.L_NEAR_SPHERE = QString();
        // The cylinder brings its own leading blank, so "OS: " is followed by a second blank and
        // then -0.75. In the same way the right eye, with no near sphere or cylinder, shows two
        // blanks before ADD.
        QCOMPARE(status.nearSummary(), QStringLiteral("OD:  ADD 2.00\nOS:  -0.75"));

        // The intermediate line shows the near addition, not its own.
        status.R_INTER_SPHERE = QStringLiteral("+0.75");
        status.R_INTER_ADD = QStringLiteral("1.00");
        // 1.00 is set as the intermediate addition and must not appear; 2.00 is still the near
        // addition from above.
        QCOMPARE(status.intermediateSummary(), QStringLiteral("OD: +0.75 ADD 2.00\nOS: "));
    }

    // The match is exact: "gl" is not taken for "GL", and an unknown or unset type gives an empty
    // text, not a fallback name.
    void prescriptionTypeTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        QTest::newRow("glasses") << "GL" << "Glasses";
        QTest::newRow("contact lenses") << "CL" << "Contact Lens";
        QTest::newRow("lower case") << "gl" << "";
        QTest::newRow("unset") << "-" << "";
    }
    void prescriptionTypeTexts()
    {
        QFETCH(QString, type);
        QFETCH(QString, shown);
        ClinicalStatus status;
        if (type != QLatin1String("-"))
            status.PrescriptionType = type;
        QCOMPARE(status.prescriptionTypeText(), shown);
    }

    void farPrescriptionsBecomeGlassesWithTheFarValues()
    {
        // Far and near are both filled, which makes the type "FN". The lens must then take the far
        // sphere -1.00 and not the near +1.00.
        ClinicalStatus status = withSpheres("-1.00", "+1.00", nullptr);
        status.R_DIST_CYLINDER = QStringLiteral("-0.25");
        status.L_DIST_AXIS = QStringLiteral("180");
        status.R_DIST_PRISM1 = QStringLiteral("1.0");
        status.L_DIST_BASE2 = QStringLiteral("IN");
        status.R_NEAR_ADD = QStringLiteral("2.00");
        status.R_INTER_ADD = QStringLiteral("1.00");
        status.R_DIST_PD = QStringLiteral("31.5");
        status.L_DIST_PD = QStringLiteral("31,5");
        status.R_NEAR_PD = QStringLiteral("29");
        const QUuid row = QUuid::createUuid();

        const auto glasses = status.toWorkOrderDetailGlasses(row);
        QCOMPARE(glasses->OrderDetailId, row);
        // The status holds its id as text and the glasses hold it as a UUID; converting it back
        // must give exactly the same text.
        QCOMPARE(UuidTransform::text(*glasses->ClinicalStatusId), status.ClinicalStatusId);
        QCOMPARE(glasses->GlassesDistanceType, QStringLiteral("FN"));
        QCOMPARE(glasses->LensSaleType, QStringLiteral("IDE"));
        QCOMPARE(glasses->LensRightSphere, QStringLiteral("-1.00"));
        QCOMPARE(glasses->LensRightCylinder, QStringLiteral("-0.25"));
        QCOMPARE(glasses->LensLeftAxis, QStringLiteral("180"));
        QCOMPARE(glasses->LensRightPrism1, QStringLiteral("1.0"));
        QCOMPARE(glasses->LensLeftBase2, QStringLiteral("IN"));
        // Fields are carried over one by one: the left axis arrives above although the left sphere
        // was never filled.
        QVERIFY(!glasses->LensLeftSphere.has_value());
        // For "FN" the near addition is used, so the intermediate 1.00 must not end up here.
        QCOMPARE(glasses->LensRightAdd, QStringLiteral("2.00"));
        QCOMPARE(glasses->SPDFarRight, 31.5);
        QVERIFY(!glasses->SPDFarLeft.has_value()); // a decimal comma does not read
        // The near distance of 29 was filled in, but a prescription that is treated as far passes
        // on only its far pupillary distances.
        QVERIFY(!glasses->SPDNearRight.has_value());
        // The use flags are the configurator's to set.
        QVERIFY(!glasses->LensRightIsFar && !glasses->LensRightIsNear && !glasses->LensRightIsIntermediate);
    }

    void nearAndIntermediatePrescriptionsTakeTheirOwnValues()
    {
        // Near and intermediate give "NI": sphere and pupillary distance come from the near
        // fields, the addition from the intermediate ones. The far distance of 32 is ignored.
        ClinicalStatus nearInter = withSpheres(nullptr, "+2.00", "+1.00");
        nearInter.R_NEAR_ADD = QStringLiteral("2.50");
        nearInter.R_INTER_ADD = QStringLiteral("1.25");
        nearInter.R_NEAR_PD = QStringLiteral("30");
        nearInter.R_DIST_PD = QStringLiteral("32");
        auto glasses = nearInter.toWorkOrderDetailGlasses(QUuid::createUuid());
        QCOMPARE(glasses->GlassesDistanceType, QStringLiteral("NI"));
        QCOMPARE(glasses->LensRightSphere, QStringLiteral("+2.00"));
        QCOMPARE(glasses->LensRightAdd, QStringLiteral("1.25")); // the intermediate addition
        QCOMPARE(glasses->SPDNearRight, 30.0);
        QVERIFY(!glasses->SPDFarRight.has_value());

        ClinicalStatus inter = withSpheres(nullptr, nullptr, "+1.00");
        inter.R_INTER_CYLINDER = QStringLiteral("-0.50");
        inter.R_NEAR_ADD = QStringLiteral("2.50");
        inter.R_INTER_ADD = QStringLiteral("1.25");
        inter.R_INTER_PD = QStringLiteral("31");
        inter.R_NEAR_PD = QStringLiteral("30");
        glasses = inter.toWorkOrderDetailGlasses(QUuid::createUuid());
        QCOMPARE(glasses->GlassesDistanceType, QStringLiteral("I"));
        QCOMPARE(glasses->LensRightSphere, QStringLiteral("+1.00"));
        QCOMPARE(glasses->LensRightCylinder, QStringLiteral("-0.50"));
        // An intermediate prescription on its own takes no addition, although both 2.50 and 1.25
        // are filled in.
        QVERIFY(!glasses->LensRightAdd.has_value());
        // The intermediate distance of 31 goes into neither field, and the near distance of 30 is
        // not used in its place.
        QVERIFY(!glasses->SPDNearRight.has_value() && !glasses->SPDFarRight.has_value());
    }

    // readDecimal accepts a sign, ASCII digits and one point; readNumber also accepts an unset
    // optional and the word "Plano". The refused rows matter because an ordinary floating-point
    // conversion would accept some of them, such as "1e1" as 10.
    void prescriptionValuesReadAsPlainDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decimal"); // readDecimal, "-": none
        QTest::addColumn<QString>("value");   // readNumber, "-": none
        QTest::newRow("signed with two decimals") << "-1.25" << "-1.25" << "-1.25";
        // The expected texts are the parsed number printed again, so the plus sign and the final
        // zero of "+0.50" are gone.
        QTest::newRow("a plus sign") << "+0.50" << "0.5" << "0.5";
        QTest::newRow("whole") << "2" << "2" << "2";
        QTest::newRow("a point and digits") << ".5" << "0.5" << "0.5";
        QTest::newRow("digits and a point") << "5." << "5" << "5";
        QTest::newRow("Plano is zero as a value only") << "Plano" << "-" << "0";
        // The word is compared with its case, so capitals do not read as zero.
        QTest::newRow("Plano in capitals") << "PLANO" << "-" << "-";
        QTest::newRow("an exponent") << "1e1" << "-" << "-";
        QTest::newRow("an exponent with a point") << "9.99e307" << "-" << "-";
        QTest::newRow("a decimal comma") << "1,25" << "-" << "-";
        QTest::newRow("a leading blank") << " 1" << "-" << "-";
        QTest::newRow("a trailing blank") << "1 " << "-" << "-";
        QTest::newRow("hexadecimal") << "0x1p1" << "-" << "-";
        QTest::newRow("infinity") << "inf" << "-" << "-";
        QTest::newRow("not a number") << "nan" << "-" << "-";
        // In the first column this is a real minus sign; in the other two the same character means
        // that nothing was read.
        QTest::newRow("a sign alone") << "-" << "-" << "-";
        QTest::newRow("a point alone") << "." << "-" << "-";
        QTest::newRow("two points") << "1.2.3" << "-" << "-";
        QTest::newRow("two signs") << "+-1" << "-" << "-";
        // Unicode counts this character as a digit, so the check has to be for 0 to 9 and not for
        // digits in general.
        QTest::newRow("Arabic-Indic digits") << QString(QChar(0x0661)) << "-" << "-";
        QTest::newRow("empty") << "" << "-" << "-";
        // Two hundred nines would still fit in a double, at about 1e200, so it is the length that
        // gets this text refused.
        QTest::newRow("too long to read") << QString(200, QLatin1Char('9')) << "-" << "-";
    }
    void prescriptionValuesReadAsPlainDecimals()
    {
        QFETCH(QString, text);
        QFETCH(QString, decimal);
        QFETCH(QString, value);
        const auto shown = [](std::optional<double> number) {
            return number ? QString::number(*number) : QStringLiteral("-");
        };
        QCOMPARE(shown(prescription::readDecimal(text)), decimal);
        QCOMPARE(shown(prescription::readNumber(Text(text))), value);
        QVERIFY(!prescription::readNumber(std::nullopt));
    }

    // The addition is the other sphere minus the far one, written with two decimals: 1.25 -
    // (-1.00) gives "2.25". Only a positive result is stored; zero or less clears the field, and a
    // sphere that is missing or empty leaves it untouched.
    void additionFromSpheres_data()
    {
        QTest::addColumn<QString>("far");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("addition"); // "-": unset
        // The addition held before is "9.99".
        QTest::newRow("positive difference") << "-1.00" << "+1.25" << "2.25";
        QTest::newRow("equal spheres unset it") << "+2.00" << "+2.00" << "-";
        QTest::newRow("a negative difference unsets it") << "+2.00" << "+1.00" << "-";
        QTest::newRow("far missing keeps it") << "-" << "+1.25" << "9.99";
        QTest::newRow("far empty keeps it") << "" << "+1.25" << "9.99";
        QTest::newRow("other missing keeps it") << "-1.00" << "-" << "9.99";
        QTest::newRow("other empty keeps it") << "-1.00" << "" << "9.99";
        QTest::newRow("Plano counts as 0") << "Plano" << "+0.75" << "0.75";
        // A filled text that does not read counts as 0 instead of stopping the calculation, so
        // 0.50 - 0 is stored. This differs from an empty text, which keeps the old value.
        QTest::newRow("comma counts as 0") << "1,00" << "+0.50" << "0.50";
        // Read as -1, the far sphere would give 2.00; the expected 1.00 shows that it was taken as
        // 0.
        QTest::newRow("an exponent counts as 0") << "-1e0" << "1" << "1.00";
        // 0.125 is exact in binary, so this is a true half. Rounding to the even digit would give
        // 0.12.
        QTest::newRow("a half goes away from zero") << "0" << "0.125" << "0.13";
    }
    void additionFromSpheres()
    {
        QFETCH(QString, far);
        QFETCH(QString, other);
        QFETCH(QString, addition);
        const auto value = [](const QString& s) { return s == QLatin1String("-") ? Text() : Text(s); };
        // No row produces 9.99 by calculation, so finding it afterwards means the field was left
        // alone. The call below needs its leading "::" because inside the class the bare name
        // means this test slot.
        Text written = QStringLiteral("9.99");
        ::additionFromSpheres(value(far), value(other), written);
        QCOMPARE(written, value(addition));
    }

    // The reverse calculation: far sphere plus addition, so -2.00 + 2.50 gives "+0.50". A zero
    // result is written as the word "Plano", and a missing or empty input keeps the old sphere.
    void sphereFromAddition_data()
    {
        QTest::addColumn<QString>("addition");
        QTest::addColumn<QString>("far");
        QTest::addColumn<QString>("sphere"); // "-": unset
        // The sphere held before is "+9.00".
        QTest::newRow("zero is Plano") << "2.00" << "-2.00" << "Plano";
        QTest::newRow("positive has a plus") << "2.50" << "-2.00" << "+0.50";
        QTest::newRow("negative") << "1.50" << "-2.00" << "-0.50";
        QTest::newRow("from Plano") << "1.75" << "Plano" << "+1.75";
        QTest::newRow("no addition keeps it") << "-" << "-2.00" << "+9.00";
        QTest::newRow("an empty addition keeps it") << "" << "-2.00" << "+9.00";
        QTest::newRow("no far sphere keeps it") << "1.50" << "-" << "+9.00";
        QTest::newRow("an empty far sphere keeps it") << "1.50" << "" << "+9.00";
        // As a hexadecimal float this text would be 2 and the sphere +3.00; taken as 0, it leaves
        // the far sphere's own value.
        QTest::newRow("hexadecimal counts as 0") << "0x1p1" << "+1.00" << "+1.00";
        QTest::newRow("an exponent counts as 0") << "1e308" << "-0.50" << "-0.50";
    }
    void sphereFromAddition()
    {
        QFETCH(QString, addition);
        QFETCH(QString, far);
        QFETCH(QString, sphere);
        const auto value = [](const QString& s) { return s == QLatin1String("-") ? Text() : Text(s); };
        // The starting value is again one that no row can calculate, which separates "kept" from
        // "written".
        Text written = QStringLiteral("+9.00");
        ::sphereFromAddition(value(addition), value(far), written);
        QCOMPARE(written, value(sphere));
    }
};

BREVAN_TEST(PrescriptionTextsTests)
#include "PrescriptionTextsTests.moc"
