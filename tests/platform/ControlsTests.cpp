/*
 * Drives a stepper, a switch, a segmented control, a picker and a date picker both through their
 * setters and through simulated taps. The recurring check is that a value set by code stays silent
 * while a tap is told, counted by a QSignalSpy or, for the picker, by the list its delegate fills.
 * Each spy must exist before the calls it is to count. Every test builds its own controls on the
 * stack, so no state passes from one to the next.
 */
#include "GuiTestHelpers.h"
#include "TestRegistry.h"

#include "platform/DatePicker.h"
#include "platform/PickerView.h"
#include "platform/PickerWheel.h"
#include "platform/SegmentedControl.h"
#include "platform/Stepper.h"
#include "platform/Switch.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace testing_support;

namespace {
// Makers in the first component, the series of the chosen maker in the second.
class Catalogue : public PickerViewDataSource, public PickerViewDelegate
{
public:
    QList<QStringList> components;
    // Holds "component/row" entries in call order, so row 1 of the first wheel reads "0/1".
    QStringList chosen;

    int numberOfComponents(PickerView*) override { return int(components.size()); }
    // QList::value gives an empty list for a component out of range, so a stale index yields no
    // rows and an empty title instead of an assertion.
    int numberOfRows(PickerView*, int component) override { return int(components.value(component).size()); }
    QString titleForRow(PickerView*, int row, int component) override { return components.value(component).value(row); }
    void didSelectRow(PickerView*, int row, int component) override
    {
        chosen << QStringLiteral("%1/%2").arg(component).arg(row);
    }
};

// Clicks at the centre of the segment's rectangle in the control's own coordinates, so the control
// needs its size before the call.
void tapSegment(SegmentedControl& control, int index)
{
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(index).center());
}
}

// Qt Test runs each private slot as a test. The class sits in a .cpp file, so the moc output has
// to be included after it.
class ControlsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A stepper steps within its bounds and tells only the user's taps.
    void aStepperTellsOnlyTheUsersSteps()
    {
        Stepper stepper;
        stepper.maximumValue = 3;
        stepper.stepValue = 2;
        // 5 is above the maximum of 3, so the value is held at 3.
        stepper.setValue(5);
        QCOMPARE(stepper.value(), 3.0);
        QSignalSpy changes(&stepper, &Stepper::valueChanged);
        // No minimum is set, so this rests on the default one: at 0 the decrement button must
        // already be off.
        stepper.setValue(0);
        QVERIFY(!stepper.decrementButton()->isEnabled());
        QCOMPARE(changes.count(), 0);
        stepper.incrementButton()->click();
        // The first click goes from 0 to 2; the second would reach 4 and is held at 3. Both change
        // the value, hence two signals.
        stepper.incrementButton()->click();
        QCOMPARE(stepper.value(), 3.0);
        QCOMPARE(changes.count(), 2);
        QVERIFY(!stepper.incrementButton()->isEnabled());
        // Called directly, this gets past the disabled button, yet at the maximum nothing changes
        // and nothing is told.
        stepper.increment();
        QCOMPARE(changes.count(), 2);
        QVERIFY(stepper.incrementButton()->minimumHeight() >= 36);
    }

    void aSwitchTellsOnlyTheUsersTurns()
    {
        Switch control;
        control.show();
        QSignalSpy changes(&control, &Switch::valueChanged);
        control.setOn(true);
        QVERIFY(control.isOn());
        QCOMPARE(changes.count(), 0);
        // The switch is on, so the tap turns it off and the signal carries false.
        QTest::mouseClick(&control, Qt::LeftButton);
        QVERIFY(!control.isOn());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toBool(), false);
        control.setEnabled(false);
        QTest::mouseClick(&control, Qt::LeftButton);
        QVERIFY(!control.isOn());
        QCOMPARE(changes.count(), 1);
        QVERIFY(control.sizeHint().height() >= 44);
    }

    void aSegmentedControlTellsOnlyTheUsersChoice()
    {
        SegmentedControl control({QStringLiteral("Fiscal"), QStringLiteral("Non-fiscal")});
        control.resize(300, 44);
        control.show();
        QSignalSpy changes(&control, &SegmentedControl::valueChanged);
        control.setSelectedSegmentIndex(0);
        tapSegment(control, 0); // already selected
        QCOMPARE(changes.count(), 0);
        tapSegment(control, 1);
        QCOMPARE(control.selectedSegmentIndex(), 1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toInt(), 1);

        control.setEnabled(false);
        // Segment 1 is selected, so a tap that got through would show as index 0.
        tapSegment(control, 0);
        QCOMPARE(control.selectedSegmentIndex(), 1);
        QCOMPARE(changes.count(), 1);

        // The selection follows its segment; a selection outside the segments is none.
        control.insertSegment(QStringLiteral("Other"), 0, false);
        // "Non-fiscal" was at 1 and moves to 2 when "Other" goes in before it.
        QCOMPARE(control.selectedSegmentIndex(), 2);
        control.removeSegment(2, false);
        QCOMPARE(control.selectedSegmentIndex(), SegmentedControl::kNoSegment);
        control.setSelectedSegmentIndex(5);
        QCOMPARE(control.selectedSegmentIndex(), SegmentedControl::kNoSegment);
        QCOMPARE(control.numberOfSegments(), 2);
        QCOMPARE(control.titleForSegment(1), QStringLiteral("Fiscal"));
    }

    void aPickerKeepsItsSelectionAcrossReloadsAndTellsOnlyTaps()
    {
        Catalogue catalogue;
        catalogue.components = {{"EPSON", "DITRON"}, {"TM-M10", "TM-M30", "TM-P20"}};
        PickerView picker;
        // The picker is given plain pointers; the catalogue is declared first and so is destroyed
        // after the picker.
        picker.setDataSource(&catalogue);
        picker.setDelegate(&catalogue);
        picker.reloadAllComponents();
        QCOMPARE(picker.numberOfComponents(), 2);
        QCOMPARE(picker.titleForRow(2, 1), QStringLiteral("TM-P20"));
        QCOMPARE(picker.selectedRow(1), 0);

        // The row comes before the component: this is row 2 of component 1.
        picker.selectRow(2, 1, true);
        QCOMPARE(picker.selectedRow(1), 2);
        QVERIFY(catalogue.chosen.isEmpty());
        picker.wheel(0)->tapRow(1);
        QCOMPARE(catalogue.chosen, QStringList{"0/1"});

        // Fewer rows: the selection moves to the last one; a component that goes takes its selection.
        catalogue.components = {{"EPSON", "DITRON"}, {"TM-T20"}};
        // Component 1 had row 2 selected and now has one row, so it falls back to 0; component 0
        // keeps row 1.
        picker.reloadAllComponents();
        QCOMPARE(picker.selectedRow(0), 1);
        QCOMPARE(picker.selectedRow(1), 0);
        catalogue.components = {{"EPSON"}};
        picker.reloadAllComponents();
        QCOMPARE(picker.numberOfComponents(), 1);
        QCOMPARE(picker.selectedRow(1), -1);
        catalogue.components = {};
        picker.reloadAllComponents();
        QCOMPARE(picker.numberOfComponents(), 0);
    }

    void dateWheelsStayWithinTheMonthAndTheLimits()
    {
        DatePicker picker;
        QSignalSpy changes(&picker, &DatePicker::dateChanged);
        picker.setMinimumDate(QDate(2024, 1, 15));
        picker.setMaximumDate(QDate(2024, 12, 31));
        picker.setDate(QDate(2023, 6, 1)); // before the earliest
        QCOMPARE(picker.date(), QDate(2024, 1, 15));
        picker.setDate(QDate(2024, 1, 31));
        QCOMPARE(changes.count(), 0);

        // Wheel 0 holds days, 1 months and 2 years, with rows counted from zero. Row 1 is
        // February, and 2024 is a leap year, so the day wheel shrinks to 29 rows. Month and day
        // both change, but one signal is expected.
        picker.wheel(1)->tapRow(1); // February: the 31st becomes the 29th
        QCOMPARE(picker.date(), QDate(2024, 2, 29));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.last().first().toDate(), QDate(2024, 2, 29));
        QCOMPARE(picker.wheel(0)->count(), 29);

        picker.wheel(1)->tapRow(0); // January the 29th is fine
        picker.wheel(0)->tapRow(0); // the 1st is before the earliest
        QCOMPARE(picker.date(), QDate(2024, 1, 15));
        // Both limits lie in 2024, so the year wheel offers that year alone.
        QCOMPARE(picker.wheel(2)->titles(), QStringList{"2024"});
    }
};

BREVAN_TEST(ControlsTests)

#include "ControlsTests.moc"
