// The prescription editor's values without its screen: where a picker starts, the ranges of
// the entry alerts, the totals and halves of the pupillary distance, the cylinder text, and
// the two rewrites of a whole record.
#include "TestRegistry.h"

#include "optical/clinical/PrescriptionValues.h"
#include "records/ClinicalStatus.h"

#include <QTest>

using namespace clinical;

namespace {
using OptionalText = std::optional<QString>;
// Plano stands at index 2, the middle of five entries, so row 2 in the table below means the
// middle and row 0 the first. Adding or removing an entry here shifts those row numbers.
const QStringList valuesSpheres{QStringLiteral("-1.00"), QStringLiteral("-0.50"), QStringLiteral("Plano"),
                                QStringLiteral("+0.50"), QStringLiteral("+1.00")};
}
// QTest stores its table cells by meta type and QFETCH reads them back by it, so the optional has
// to be declared before it can be a column. The macro specialises a Qt template, which is why it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(OptionalText)

class PrescriptionValuesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty text and an absent value are different inputs. The flag matters for an empty text
    // only: true gives row 0, false the middle. An absent value goes to the middle even with the
    // flag set, a listed value goes to its own index, and a text that is not in the list selects
    // no row.
    void pickersStartWhereTheValueIs_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<OptionalText>("value");
        QTest::addColumn<bool>("firstForEmpty");
        QTest::addColumn<int>("row"); // -1: none
        QTest::newRow("empty sphere: middle") << valuesSpheres << OptionalText(QString()) << false << 2;
        QTest::newRow("empty addition: first") << valuesSpheres << OptionalText(QString()) << true << 0;
        QTest::newRow("no value: middle") << valuesSpheres << OptionalText() << true << 2;
        QTest::newRow("a listed value") << valuesSpheres << OptionalText(QStringLiteral("+1.00")) << false << 4;
        QTest::newRow("a value not listed") << valuesSpheres << OptionalText(QStringLiteral("+9.00")) << false << -1;
        // Half of a size of 0 would be row 0, which an empty list does not have, so the answer
        // must be no row at all.
        QTest::newRow("an empty list") << QStringList() << OptionalText(QString()) << false << -1;
        // The middle is the size divided by two: 4 / 2 = 2, the upper of the two central rows,
        // just as 5 / 2 = 2 for the spheres.
        QTest::newRow("an even list") << QStringList{"a", "b", "c", "d"} << OptionalText() << false << 2;
    }
    void pickersStartWhereTheValueIs()
    {
        QFETCH(QStringList, items);
        QFETCH(OptionalText, value);
        QFETCH(bool, firstForEmpty);
        QFETCH(int, row);
        // Rows count from 0, so -1 can stand for "no row" without hiding a real answer.
        QCOMPARE(initialRow(items, value, firstForEmpty).value_or(-1), row);
    }

    // Unlike initialRow, an absent prism and an empty one both start at row 0. The middle of these
    // two entries would be 2 / 2 = 1, so the first two checks would notice if the middle rule were
    // used here. A value that is not listed, or an empty list, still gives no row.
    void prismWheelsStartAtTheTop()
    {
        const QStringList prisms{QStringLiteral("0.50"), QStringLiteral("1.00")};
        QCOMPARE(initialPrismRow(prisms, std::nullopt), std::optional<int>(0));
        QCOMPARE(initialPrismRow(prisms, QString()), std::optional<int>(0));
        QCOMPARE(initialPrismRow(prisms, QStringLiteral("1.00")), std::optional<int>(1));
        QVERIFY(!initialPrismRow(prisms, QStringLiteral("2.00")));
        QVERIFY(!initialPrismRow({}, QString()));
    }

    // Both the number and the way it is written count. The bounds belong to the range, so 5 and 15
    // pass for BC while 4.9 fails. The entries are stored as int because only plain types and
    // QString are used as columns here; the test casts them back.
    void entryAlertsAcceptTheirRangeOnly_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("BC below") << int(Entry::BC) << "4.9" << false;
        QTest::newRow("BC low bound") << int(Entry::BC) << "5" << true;
        QTest::newRow("BC high bound") << int(Entry::BC) << "15" << true;
        QTest::newRow("BC comma") << int(Entry::BC) << "7,5" << false;
        // The value would be 10, inside 5 to 15, so this row fails for its notation alone. The
        // comma and the leading blank around it make the same point with 7,5 and 7.
        QTest::newRow("BC exponent") << int(Entry::BC) << "1e1" << false;
        QTest::newRow("BC blank") << int(Entry::BC) << " 7" << false;
        QTest::newRow("diameter 20") << int(Entry::Diameter) << "20.0" << true;
        QTest::newRow("diameter 20.01") << int(Entry::Diameter) << "20.01" << false;
        QTest::newRow("semi-PD 80") << int(Entry::Sdp) << "80" << true;
        QTest::newRow("semi-PD 19.9") << int(Entry::Sdp) << "19.9" << false;
        QTest::newRow("total 40") << int(Entry::Total) << "40" << true;
        QTest::newRow("total 160.5") << int(Entry::Total) << "160.5" << false;
        QTest::newRow("axis 1") << int(Entry::Axis) << "1" << true;
        // An axis is a whole number from 1 to 180. A plus sign is allowed, but a decimal part is
        // not, even when the number lies inside the range as 90.5 does.
        QTest::newRow("axis +180") << int(Entry::Axis) << "+180" << true;
        QTest::newRow("axis 0") << int(Entry::Axis) << "0" << false;
        QTest::newRow("axis 90.5") << int(Entry::Axis) << "90.5" << false;
        // Twenty digits do not fit a 64-bit integer, whose largest value has nineteen. The text
        // must be refused, not wrapped round to some number that might land between 1 and 180.
        QTest::newRow("axis huge") << int(Entry::Axis) << "99999999999999999999" << false;
    }
    void entryAlertsAcceptTheirRangeOnly()
    {
        QFETCH(int, entry);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(entryAccepted(Entry(entry), text), accepted);
    }

    // The titles are compared letter by letter, and the kinds differ: BC writes the far distance
    // as FAR, the axis writes it as Far, and Sdp is titled DP. Sharing one distance suffix between
    // the kinds would change a title.
    void entryTitlesAndRanges()
    {
        QCOMPARE(entryTitle(Entry::BC, Eye::Right, Distance::Far), QStringLiteral("BC OD-FAR"));
        QCOMPARE(entryTitle(Entry::Diameter, Eye::Left, Distance::Inter), QStringLiteral("DIAMETER OS-Inter"));
        QCOMPARE(entryTitle(Entry::Sdp, Eye::Left, Distance::Near), QStringLiteral("DP OS-Near"));
        QCOMPARE(entryTitle(Entry::Axis, Eye::Right, Distance::Far), QStringLiteral("AXIS OD-Far"));
        // The total gets an empty title whichever eye is passed, so a caller has to supply its own
        // heading.
        QCOMPARE(entryTitle(Entry::Total, Eye::Right, Distance::Far), QString());
        QCOMPARE(entryRange(Entry::Total).rangeText, QStringLiteral("40.0-160.0"));
        QCOMPARE(entryRange(Entry::Axis).rangeText, QStringLiteral("1-180"));
    }

    // A half that is absent or does not read adds nothing to the total: 31 with no other half
    // gives 31.0, and abc with 30 gives 30.0. When neither half has a value the total is an empty
    // text, not 0.0, so a blank pair stays blank.
    void pupillaryDistances()
    {
        QCOMPARE(pdTotalText(QStringLiteral("31.5"), QStringLiteral("32")), QStringLiteral("63.5"));
        QCOMPARE(pdTotalText(QStringLiteral("31"), std::nullopt), QStringLiteral("31.0"));
        QCOMPARE(pdTotalText(QStringLiteral("abc"), QStringLiteral("30")), QStringLiteral("30.0"));
        QCOMPARE(pdTotalText(QString(), QString()), QString());
        // The half is not cut to one decimal: 63.5 / 2 keeps both digits as 31.75, while 64 / 2
        // still shows one as 32.0. Formatting it with oneDecimalText would lose the quarter
        // millimetre.
        QCOMPARE(halfOfTotal(QStringLiteral("63.5")), OptionalText(QStringLiteral("31.75")));
        QCOMPARE(halfOfTotal(QStringLiteral("64")), OptionalText(QStringLiteral("32.0")));
        QVERIFY(!halfOfTotal(QStringLiteral("sixty")));
        QCOMPARE(oneDecimalText(QStringLiteral("31")), OptionalText(QStringLiteral("31.0")));
        QVERIFY(!oneDecimalText(QStringLiteral("x")));
    }

    // The text is built only when cylinder and axis are both there. With either one missing the
    // result is empty, so half a pair such as "-0.75x" is not shown.
    void cylinderNeedsAnAxis()
    {
        QCOMPARE(cylinderAxisText(QStringLiteral("-0.75"), QStringLiteral("90")), QStringLiteral("-0.75x90"));
        QCOMPARE(cylinderAxisText(QStringLiteral("-1.25"), QStringLiteral("180")), QStringLiteral("-1.25x180"));
        QCOMPARE(cylinderAxisText(QString(), QStringLiteral("90")), QString());
        QCOMPARE(cylinderAxisText(QStringLiteral("-0.75"), std::nullopt), QString());
    }

    // The rewrite adds the cylinder to the sphere, changes the cylinder's sign and turns the axis
    // by 90 degrees. In the first row -2.00 + -1.00 = -3.00, -1.00 becomes +1.00, and 90 becomes
    // 180. Results carry two decimals and a plus sign when positive.
    void transposition_data()
    {
        QTest::addColumn<OptionalText>("sphere");
        QTest::addColumn<OptionalText>("cylinder");
        QTest::addColumn<OptionalText>("axis");
        QTest::addColumn<OptionalText>("newSphere");
        QTest::addColumn<OptionalText>("newCylinder");
        QTest::addColumn<OptionalText>("newAxis");
        QTest::newRow("minus cylinder") << OptionalText("-2.00") << OptionalText("-1.00") << OptionalText("90")
                                        << OptionalText("-3.00") << OptionalText("+1.00") << OptionalText("180");
        // Two edges in one row: the sum +1.00 + -1.00 is written 0.00 without a sign, and 91 + 90
        // = 181 wraps to 1.
        QTest::newRow("sphere to zero") << OptionalText("+1.00") << OptionalText("-1.00") << OptionalText("91")
                                        << OptionalText("0.00") << OptionalText("+1.00") << OptionalText("1");
        QTest::newRow("plus cylinder") << OptionalText("+0.50") << OptionalText("+0.75") << OptionalText("100")
                                       << OptionalText("+1.25") << OptionalText("-0.75") << OptionalText("10");
        QTest::newRow("axis 0 and 180") << OptionalText("-1.00") << OptionalText("-0.50") << OptionalText("0")
                                        << OptionalText("-1.50") << OptionalText("+0.50") << OptionalText("90");
        // A cylinder of 0 still counts as a cylinder, so the axis turns from 180 to 90 and the
        // text is rewritten as 0.00. Changing the sign must not produce -0.00.
        QTest::newRow("zero cylinder") << OptionalText("-1.00") << OptionalText("0") << OptionalText("180")
                                       << OptionalText("-1.00") << OptionalText("0.00") << OptionalText("90");
        QTest::newRow("Plano sphere is zero") << OptionalText("Plano") << OptionalText("-1.00") << OptionalText("90")
                                              << OptionalText("-1.00") << OptionalText("+1.00") << OptionalText("180");
        // The axis turns only with its sphere and cylinder; an eye whose values do not read, or
        // whose new values would not read back, stays whole.
        QTest::newRow("an exponent") << OptionalText("1e1") << OptionalText("-1.00") << OptionalText("90")
                                     << OptionalText("1e1") << OptionalText("-1.00") << OptionalText("90");
        // Twice 9.99e307 is 1.998e308, above the largest double of about 1.798e308, so the sum
        // would be infinite. The three texts have to come out exactly as they went in.
        QTest::newRow("a non-finite sum") << OptionalText("9.99e307") << OptionalText("9.99e307") << OptionalText("90")
                                          << OptionalText("9.99e307") << OptionalText("9.99e307") << OptionalText("90");
        // A number of 125 nines is about 1e125, which a double holds easily, so this row is not an
        // overflow like the one before. What stops the rewrite here is the length of the written
        // result.
        QTest::newRow("a sum too long to read back")
            << OptionalText(QString(125, QLatin1Char('9'))) << OptionalText("-1.00") << OptionalText("90")
            << OptionalText(QString(125, QLatin1Char('9'))) << OptionalText("-1.00") << OptionalText("90");
        // Without a cylinder there is nothing to rewrite, and the axis of 45 must not turn on its
        // own.
        QTest::newRow("no cylinder") << OptionalText("-1.00") << OptionalText() << OptionalText("45")
                                     << OptionalText("-1.00") << OptionalText() << OptionalText("45");
        // The last character is a letter o. An axis that does not read does not hold back the
        // other two values: -1.00 + -1.00 = -2.00 is written and the axis text stays.
        QTest::newRow("axis not a number") << OptionalText("-1.00") << OptionalText("-1.00") << OptionalText("9o")
                                           << OptionalText("-2.00") << OptionalText("+1.00") << OptionalText("9o");
    }
    void transposition()
    {
        QFETCH(OptionalText, sphere);
        QFETCH(OptionalText, cylinder);
        QFETCH(OptionalText, axis);
        QFETCH(OptionalText, newSphere);
        QFETCH(OptionalText, newCylinder);
        QFETCH(OptionalText, newAxis);
        // Each distance gets a fresh record, so a value left by the previous one cannot make a
        // check pass.
        for (Distance distance : kDistances) {
            ClinicalStatus status;
            recordValue(status, Eye::Left, distance, QStringLiteral("SPHERE")) = sphere;
            recordValue(status, Eye::Left, distance, QStringLiteral("CYLINDER")) = cylinder;
            recordValue(status, Eye::Left, distance, QStringLiteral("AXIS")) = axis;
            transposeCylinders(status);
            QCOMPARE(recordValue(status, Eye::Left, distance, QStringLiteral("SPHERE")), newSphere);
            QCOMPARE(recordValue(status, Eye::Left, distance, QStringLiteral("CYLINDER")), newCylinder);
            QCOMPARE(recordValue(status, Eye::Left, distance, QStringLiteral("AXIS")), newAxis);
            // The right eye was never filled in. The rewrite reads a missing sphere as plano in
            // some cases, so this makes sure that it does not write one into an eye that has no
            // cylinder.
            QVERIFY(!recordValue(status, Eye::Right, distance, QStringLiteral("SPHERE")));
        }
    }

    // One distance is never left with the two cylinder forms: both eyes turn, or neither.
    void transpositionTurnsADistanceWhole_data()
    {
        QTest::addColumn<QStringList>("before"); // right sphere, cylinder, axis, left sphere, cylinder, axis
        QTest::addColumn<QStringList>("after");  // "-" for no value
        // The right sphere is absent and counts as 0: 0 + -1.00 = -1.00, so a sphere appears where
        // there was none. The left eye turns as usual, -0.50 + -1.00 = -1.50.
        QTest::newRow("a cylinder without a sphere is over plano")
            << QStringList{"-", "-1.00", "90", "-0.50", "-1.00", "90"}
            << QStringList{"-1.00", "+1.00", "180", "-1.50", "+1.00", "180"};
        // The left eye has a sphere but no cylinder. That is no obstacle: it has no cylinder form
        // to disagree with, so the right eye turns alone, with 10 + 90 = 100 for its axis.
        QTest::newRow("an empty sphere is plano too")
            << QStringList{"", "+0.75", "10", "+1.00", "-", "-"}
            << QStringList{"+0.75", "-0.75", "100", "+1.00", "-", "-"};
        // The right eye could turn to -3.00, +1.00 and 180 by itself. It is held back because the
        // left sphere does not read, which would leave the left cylinder in its old form.
        QTest::newRow("an eye that does not read keeps the other as it was")
            << QStringList{"-2.00", "-1.00", "90", "1e1", "-0.50", "45"}
            << QStringList{"-2.00", "-1.00", "90", "1e1", "-0.50", "45"};
        QTest::newRow("a cylinder that does not read keeps both")
            << QStringList{"-2.00", "-1.00", "90", "-1.00", "-x", "45"}
            << QStringList{"-2.00", "-1.00", "90", "-1.00", "-x", "45"};
        QTest::newRow("both eyes read: both turn")
            << QStringList{"-2.00", "-1.00", "90", "+1.25", "-0.50", "170"}
            << QStringList{"-3.00", "+1.00", "180", "+0.75", "+0.50", "80"};
    }
    void transpositionTurnsADistanceWhole()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const QStringList suffixes{"SPHERE", "CYLINDER", "AXIS"};
        // A QStringList cannot hold an absent value, so "-" stands for one. An empty string passes
        // through as a present but empty text, which is a separate case in the table.
        const auto text = [](const QString& value) { return value == QLatin1String("-") ? OptionalText() : OptionalText(value); };
        for (Distance distance : kDistances) {
            ClinicalStatus status;
            // Indexes 0 to 2 are the right eye and 3 to 5 the left, and the remainder picks the
            // suffix: i = 4 is the left CYLINDER. Both eyes must be in place before the one call
            // below, since the decision to turn is taken for the pair.
            for (int i = 0; i < 6; ++i)
                recordValue(status, i < 3 ? Eye::Right : Eye::Left, distance, suffixes.at(i % 3)) = text(before.at(i));
            transposeCylinders(status);
            for (int i = 0; i < 6; ++i)
                QCOMPARE(recordValue(status, i < 3 ? Eye::Right : Eye::Left, distance, suffixes.at(i % 3)), text(after.at(i)));
        }
    }

    void transposingTwiceGivesTheValuesBack()
    {
        ClinicalStatus status;
        status.R_NEAR_SPHERE = QStringLiteral("-2.00");
        status.R_NEAR_CYLINDER = QStringLiteral("-1.25");
        status.R_NEAR_AXIS = QStringLiteral("35");
        // The first call gives -3.25, +1.25 and 125. The second gives -3.25 + 1.25 = -2.00, then
        // -1.25, and 125 + 90 = 215, which wraps to 35.
        transposeCylinders(status);
        transposeCylinders(status);
        QCOMPARE(status.R_NEAR_SPHERE, OptionalText("-2.00"));
        QCOMPARE(status.R_NEAR_CYLINDER, OptionalText("-1.25"));
        QCOMPARE(status.R_NEAR_AXIS, OptionalText("35"));
    }

    // A left axis is replaced by 180 minus itself, so 30 becomes 150. Right axes are not touched,
    // and a text that does not read, such as x1, stays as it is.
    void leftAxesTurnTo180MinusThemselves()
    {
        ClinicalStatus status;
        status.L_DIST_AXIS = QStringLiteral("30");
        status.L_NEAR_AXIS = QStringLiteral("180");
        status.L_INTER_AXIS = QStringLiteral("x1");
        status.R_DIST_AXIS = QStringLiteral("30");
        QVERIFY(hasLeftAxes(status));
        convertLeftAxes(status);
        QCOMPARE(status.L_DIST_AXIS, OptionalText("150"));
        // 180 - 180 is written as 0 and not folded back to 180, unlike the wrap in
        // transposeCylinders.
        QCOMPARE(status.L_NEAR_AXIS, OptionalText("0"));
        QCOMPARE(status.L_INTER_AXIS, OptionalText("x1"));
        QCOMPARE(status.R_DIST_AXIS, OptionalText("30"));
        ClinicalStatus rightOnly;
        rightOnly.R_DIST_AXIS = QStringLiteral("30");
        // An empty text counts as no axis, and the right axis set above does not count either, so
        // there is nothing to convert.
        rightOnly.L_DIST_AXIS = QString();
        QVERIFY(!hasLeftAxes(rightOnly));
    }

    void fieldsAndKeys()
    {
        QCOMPARE(fieldName(Eye::Right, Distance::Far, Kind::Sph), QStringLiteral("rFarSph"));
        QCOMPARE(fieldName(Eye::Left, Distance::Inter, Kind::CylAx), QStringLiteral("lInterCylAx"));
        QCOMPARE(fieldName(Eye::Right, Distance::Near, Kind::ACC), QStringLiteral("rNearACC"));
        QCOMPARE(totalName(Distance::Inter), QStringLiteral("interDpTotal"));
        QCOMPARE(recordKey(Eye::Left, Distance::Near, QStringLiteral("RB")), QStringLiteral("L_NEAR_RB"));
        // Every key the editor writes is a field of the record; the far distance has no addition.
        for (Eye eye : kEyes) {
            for (Distance distance : kDistances) {
                // recordText is given a key and no record, so a true result says that the key is
                // known, not that a value is stored. A suffix misspelt in the lookup would fail
                // here for its eye and distance.
                for (const char* suffix : {"SPHERE", "CYLINDER", "AXIS", "PRISM1", "BASE1", "PRISM2", "BASE2", "RB",
                                           "DIAMETER", "PD", "ACUITY", "ACUITYAIDED"})
                    QVERIFY(recordText(recordKey(eye, distance, QString::fromLatin1(suffix))));
            }
        }
        QVERIFY(!recordText(QStringLiteral("R_DIST_ADD")));
        QVERIFY(recordText(QStringLiteral("L_INTER_ADD")));
    }
};

BREVAN_TEST(PrescriptionValuesTests)
#include "PrescriptionValuesTests.moc"
