// The prescription editor on the offscreen display against a fake back office: its modes and
// layouts, the pickers and entry alerts, the record behind the fields, validation, creating
// and updating, the performer, the more menu and printing.
#include "ClinicalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "platform/NavigationItem.h"
#include "optical/clinical/ClinicalStatusDetailViewController.h"
#include "optical/clinical/ClinicalStatusWrites.h"
#include "optical/clinical/CustomUITextField.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "ui/PopupSelectorViewController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

using namespace clinical_testing;
using namespace testing_support;
using namespace clinical;

namespace {
using EditorText = std::optional<QString>;

// Some pairs are incomplete on purpose of the checks: the left axis has no cylinder and the right
// prism has no base, so a test can tell what the record holds from what a field shows. The
// optician is given by name and object, without OpticianId; a test that needs the id sets it
// itself.
std::shared_ptr<ClinicalStatus> savedPrescription(const QString& type)
{
    auto status = std::make_shared<ClinicalStatus>();
    status->ClinicalStatusId = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    // An update must send this number unchanged, while a create takes the next one from the
    // server.
    status->ClinicalStatusNumber = 7;
    status->ContactId = customer()->ContactId;
    status->Contact = customer();
    status->PrescriptionType = type;
    status->MeasurementMethod = QStringLiteral("T");
    status->PERFORMED_BY_TYPE = QStringLiteral("OP");
    status->PERFORMED_BY_NAME = QStringLiteral("Giulia Ottica");
    auto optician = std::make_shared<SecuritySystemUser>();
    optician->userName = QStringLiteral("Giulia Ottica");
    status->Optician = optician;
    status->R_DIST_SPHERE = QStringLiteral("-2.00");
    status->R_DIST_CYLINDER = QStringLiteral("-0.75");
    status->R_DIST_AXIS = QStringLiteral("90");
    status->L_DIST_SPHERE = QStringLiteral("-1.00");
    status->L_DIST_AXIS = QStringLiteral("30");
    status->R_DIST_PD = QStringLiteral("31.5");
    status->L_DIST_PD = QStringLiteral("32");
    status->R_DIST_PRISM1 = QStringLiteral("1.00");
    status->R_DIST_RB = QStringLiteral("8.6");
    // Set so that the update test can see the time left out of the request and still present in
    // the record.
    status->TransferTime = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
    return status;
}
}

// Each test opens the editor in a window, acts on it through tapField, choose and endEditingOf or
// by calling its methods, and then compares three places: the field's text, copyClinicalStatus and
// the requests the server logged. Qt Test runs init and cleanup around every test and every data
// row, so server replies, permissions and alerts start afresh each time.
class PrescriptionEditorTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<Window> window_;
    // Becomes null by itself when the controller is destroyed.
    QPointer<NavigationController> navigation_;
    // The prescription the test's editor saves: what the write road keeps of it goes with the test.
    std::shared_ptr<ClinicalStatus> opened_;

    // The refused list holds a name that is one letter longer than the real permission, so a check
    // by substring instead of by whole entry would wrongly allow editing.
    void allowEditing(bool allowed)
    {
        SettingsController::shared().setTextList(SettingsController::Keys::loggedInUserPermissions,
                                                 allowed ? QStringList{"CANSELL", "CANMODIFYPRESCRIPTION"}
                                                         : QStringList{"CANSELL", "CANMODIFYPRESCRIPTIONS"});
    }

    // Shows the editor on top of an empty root screen and returns it once the sphere values have
    // arrived, or null when the screen cannot be made. The result of the wait is dropped, so a
    // list that never comes shows up in the test's own checks after five seconds. Because of the
    // root screen, a stack of two means that the editor is open and a stack of one that it has
    // left.
    ClinicalStatusDetailViewController* open(std::shared_ptr<ClinicalStatus> status, bool isNew)
    {
        auto* editor = Storyboard::instantiate<ClinicalStatusDetailViewController>(QStringLiteral("Main"),
                                                                                    QStringLiteral("clinicalStatus"));
        if (!editor)
            return nullptr;
        opened_ = status;
        // The mode, the record and the customer are set before the push, so they are in place when
        // the editor appears. Original and copy are the same object here, which lets a test follow
        // the editor's changes through the pointer it passed in.
        editor->isNew = isNew;
        editor->originalClinicalStatus = status;
        editor->copyClinicalStatus = status;
        editor->contact = status->Contact;
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        window_->resize(1024, 1366);
        push(navigation_, editor);
        (void)QTest::qWaitFor([editor] { return !editor->sphereDataSource.isEmpty(); }, 5000);
        return editor;
    }

    // Leaves the defaults to the editor and fills in only the customer and the type. The second
    // wait is needed because the proposed performer comes with the users' reply, not with the
    // picker values. If no name is proposed, it runs its full five seconds.
    ClinicalStatusDetailViewController* openNew(const QString& type)
    {
        auto status = std::make_shared<ClinicalStatus>();
        status->ContactId = customer()->ContactId;
        status->Contact = customer();
        status->PrescriptionType = type;
        auto* editor = open(status, true);
        if (editor)
            (void)QTest::qWaitFor([editor] { return !editor->tfPerformedByName->text().isEmpty(); }, 5000);
        return editor;
    }

    // Begins editing a field as a tap does; the picker writes its starting value.
    static void tapField(QLineEdit* field)
    {
        // Processing the events delivers what the focus change has posted, so the picker's
        // starting value or the entry alert is there when the call returns.
        field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    // Moves the wheel without animation and tells the editor directly, so the value is written
    // when the call returns. Rows count from 0 in the editor's own order; component 1 is the
    // second wheel of the double picker.
    static void choose(ClinicalStatusDetailViewController* editor, PickerView* picker, int row, int component = 0)
    {
        picker->selectRow(row, component, false);
        editor->didSelectRow(picker, row, component);
    }
    // Ends the entry by taking the focus away, without Done or Clear. The tests look at derived
    // values, such as an addition, after this step.
    static void endEditingOf(QLineEdit* field)
    {
        field->clearFocus();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // Runs once before all tests. The screens must be registered first, since open() asks the
    // storyboard for the editor by name. The stub takes the document viewer's identifier, so
    // printing pushes an object whose properties the test can read.
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
        registerPopupSelectorScreens();
        Storyboard::registerScreen<StubDocumentViewer>(QStringLiteral("Main"), QStringLiteral("documentDetailViewController"));
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        // Stored in lower case while the user list serves it in upper case, so the signed-in user
        // is proposed only if the ids are compared without regard to case.
        UserDefaults::standard().setString(SettingsController::Keys::loggedInUserId, loggedInUserId.toLower());
        opticalStore();
        servePrescriptionOffice(server_);
        allowEditing(true);
        // The recorder is shared by all tests; without this, last() and count() could report an
        // alert of the test before.
        AlertRecorder::instance().clear();
    }
    // Also runs when a test stops at a failed check, so the clock, the language and the open
    // window do not reach the next test. The window goes first, while the record it shows still
    // exists.
    void cleanup()
    {
        window_.reset();
        // Every saved prescription here has the same id, so what the write road remembers under
        // its key would otherwise meet the next test that opens one.
        if (opened_)
            WriteRoad::shared().forget(clinicalwrites::key(*opened_));
        opened_.reset();
        Clock::setSource({});
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    // Runs the same checks for both types; the type only decides which of the two sections is
    // expected to be hidden and whether the base curve shows.
    void layoutsFollowTheTypeAndTheTab_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("glasses") << "GL";
        QTest::newRow("contact lenses") << "CL";
    }
    void layoutsFollowTheTypeAndTheTab()
    {
        QFETCH(QString, type);
        auto* editor = open(savedPrescription(type), false);
        QVERIFY(editor);
        QWidget* shown = type == "GL" ? editor->glView.data() : editor->clView.data();
        QWidget* hidden = type == "GL" ? editor->clView.data() : editor->glView.data();
        QVERIFY(hidden->isHidden());
        // Hiding alone is not enough: the section must also give up its height, or a gap would
        // remain.
        QCOMPARE(editor->sectionHeight(hidden), 0);
        QCOMPARE(editor->sectionHeight(shown), 111);
        QCOMPARE(editor->sectionHeight(editor->headerView), 132);
        QCOMPARE(editor->sectionHeight(editor->footerView), 132);
        QVERIFY(!editor->field("rFarSph")->font().bold());
        // One field shows two record values: cylinder -0.75 and axis 90, joined by an x.
        QCOMPARE(editor->field("rFarCylAx")->text(), QStringLiteral("-0.75x90"));
        // The left cylinder is missing: an axis alone shows nothing.
        QCOMPARE(editor->field("lFarCylAx")->text(), QString());
        // The total is not in the record but is summed from the two halves: 31.5 + 32 = 63.5.
        QCOMPARE(editor->field("farDpTotal")->text(), QStringLiteral("63.5"));
        QCOMPARE(editor->field("rFarPrism1")->text(), QString()); // a prism without its base
        // The record holds 8.6 for both types, but the glasses layout leaves the field empty.
        QCOMPARE(editor->field("rFarBC")->text(), type == "CL" ? QStringLiteral("8.6") : QString());

        // Tab 3 shows the near distance alone. Each section loses 60, which is two rows of 30: 111
        // becomes 51 and the header's 132 becomes 72.
        editor->selectDistanceTab(3);
        QCOMPARE(editor->sectionHeight(shown), 51);
        QCOMPARE(editor->sectionHeight(editor->headerView), 72);
        QCOMPARE(editor->lastDistanceType, EditorText("N"));
        QVERIFY(editor->field("rNearSph")->font().bold());
        QVERIFY(editor->distanceRow(Distance::Far, 2)->isHidden());
        // The maximum height goes to 0 as well, while the near row keeps its 30, so the remaining
        // row moves up into the space.
        QCOMPARE(editor->distanceRow(Distance::Far, 2)->maximumHeight(), 0);
        QCOMPARE(editor->distanceRow(Distance::Near, 2)->maximumHeight(), 30);

        // Back from a screen pushed on top: the near tab again, refilled from the record.
        editor->copyClinicalStatus->R_NEAR_SPHERE = QStringLiteral("+0.50");
        push(navigation_, new ViewController);
        // The value was written to the record and not to the field, so the field can show it only
        // if the editor refills itself when it comes back.
        pop(navigation_);
        QCOMPARE(editor->tabBar->currentIndex(), 3);
        QCOMPARE(editor->field("rNearSph")->text(), QStringLiteral("+0.50"));
        // The far additions must stay disabled after the refill, too.
        QVERIFY(!editor->field("rFarAdd")->isEnabled());
        QVERIFY(!editor->field("lFarAdd")->isEnabled());
    }

    // Read-only needs both conditions: a saved record and a user without the permission. The end
    // of the test shows that the same user may still fill in a new one.
    void withoutThePermissionASavedPrescriptionIsReadOnly()
    {
        // Withdrawn before opening, so the editor starts out read-only.
        allowEditing(false);
        auto status = savedPrescription("GL");
        auto* editor = open(status, false);
        QVERIFY(editor);
        QVERIFY(editor->isReadOnly());
        // Disabling the content widget disables every field in it, and a disabled Qt widget takes
        // no focus, which is why the tap below has no effect.
        QVERIFY(!editor->scrollView->widget()->isEnabled());
        tapField(editor->field("rFarSph"));
        QVERIFY(!editor->field("rFarSph")->hasFocus());
        QVERIFY(!editor->save->isEnabled());
        // Save never sends; the more menu offers only Print and Cancel.
        editor->saveClinicalStatus();
        // Called directly, past the menu that would not offer it, so the method itself must
        // refuse. A transposition would have turned -2.00 into -2.75.
        editor->transposeCylinders();
        QCOMPARE(status->R_DIST_SPHERE, EditorText("-2.00"));
        editor->moreButton->trigger();
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Print"), localized("Cancel")}));
        AlertRecorder::instance().tap(localized("Cancel"));
        // The bare service path matches an update of any record there.
        QVERIFY(!lastRequest(server_, "PATCH", odataPath));
        // Cancel leaves at once: nothing was changed.
        editor->navigationItem()->leftBarButtonItem()->trigger();
        // Only the root screen is left, without a question having been answered.
        QCOMPARE(navigation_->viewControllers().size(), 1);

        // The same user creates a new prescription: all of it is editable.
        auto* fresh = openNew("GL");
        // The permission is still withdrawn at this point; being new is what makes the record
        // editable.
        QVERIFY(fresh && !fresh->isReadOnly());
        QVERIFY(fresh->scrollView->widget()->isEnabled());
    }

    void aNewPrescriptionProposesItsDefaults()
    {
        // The clock must be set before the editor opens, because the expiry date is proposed from
        // it: two years on, 10 March 2026 gives 10 March 2028.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 30)); });
        auto* editor = openNew("GL");
        QVERIFY(editor);
        const ClinicalStatus& status = *editor->copyClinicalStatus;
        QCOMPARE(status.MeasurementMethod, EditorText("T"));
        QCOMPARE(status.ExpiryDate.date(), QDate(2028, 3, 10));
        QCOMPARE(editor->tfPerformedByType->text(), localized("Optician"));
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Giulia Ottica"));
        // The proposal puts the user's id in the record at once, whereas the name is only on
        // screen.
        QCOMPARE(status.OpticianId, std::optional<QUuid>(QUuid::fromString(loggedInUserId)));
        // The name reaches the record later, when the header fields are applied, for example on
        // saving.
        QVERIFY(!status.PERFORMED_BY_NAME);
        // Proposed defaults do not count as a change, so there is nothing to save yet.
        QVERIFY(!editor->save->isEnabled());
    }

    void cancelAsksOnlyAfterAChange()
    {
        auto* editor = open(savedPrescription("GL"), false);
        QVERIFY(editor);
        // Opening the picker and leaving it again is enough to count as a change, even though this
        // field already has a value.
        tapField(editor->field("lFarSph"));
        endEditingOf(editor->field("lFarSph"));
        QVERIFY(editor->save->isEnabled());
        editor->navigationItem()->leftBarButtonItem()->trigger();
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized("Are you sure you want to cancel? All changes will be lost!"));
        // No closes the question and keeps the editor open, so the button has to be pressed again
        // to try Yes.
        QVERIFY(AlertRecorder::instance().tap(localized("No")));
        QCOMPARE(navigation_->topViewController(), editor);
        editor->navigationItem()->leftBarButtonItem()->trigger();
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QCOMPARE(navigation_->viewControllers().size(), 1);
    }

    // Checks the rule addition = sphere at that distance - far sphere in both directions: a new
    // near sphere gives the addition, a new intermediate addition gives the sphere.
    void spheresAndAdditionsDeriveEachOther()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        // An empty sphere starts in the middle of its list (texts first, then numbers
        // ascending), an empty addition at the top.
        tapField(editor->field("rFarSph"));
        // The list is Plano, -2.00, -1.00, +0.50, +1.00; the middle of five is row 2, which is
        // -1.00.
        QCOMPARE(editor->field("rFarSph")->text(), QStringLiteral("-1.00"));
        choose(editor, editor->pickerViewSimple, 1); // -2.00
        endEditingOf(editor->field("rFarSph"));
        tapField(editor->field("rNearSph"));
        choose(editor, editor->pickerViewSimple, 3); // +0.50
        endEditingOf(editor->field("rNearSph"));
        // +0.50 - (-2.00) = 2.50, written to the record as well as to the field.
        QCOMPARE(editor->copyClinicalStatus->R_NEAR_ADD, EditorText("2.50"));
        QCOMPARE(editor->field("rNearAdd")->text(), QStringLiteral("2.50"));

        // An intermediate addition: the sphere follows and the other eye's empty addition copies it.
        tapField(editor->field("rInterAdd"));
        // The first of 0.75, 1.00, 2.00 and 2.50, as an addition starts at row 0.
        QCOMPARE(editor->field("rInterAdd")->text(), QStringLiteral("0.75"));
        choose(editor, editor->pickerViewSimple, 2); // 2.00
        endEditingOf(editor->field("rInterAdd"));
        // -2.00 + 2.00 = 0, which is written as Plano and not as 0.00.
        QCOMPARE(editor->copyClinicalStatus->R_INTER_SPHERE, EditorText("Plano"));
        // The left eye had no intermediate addition, so it takes over the right one's 2.00, in the
        // field and in the record.
        QCOMPARE(editor->field("lInterAdd")->text(), QStringLiteral("2.00"));
        QCOMPARE(editor->copyClinicalStatus->L_INTER_ADD, EditorText("2.00"));
    }

    // Covers the case where one input of the rule is missing. With no far sphere nothing can be
    // derived, and the near spheres the user entered must survive the entry of an addition.
    void anAdditionNeverErasesSpheresTypedWithoutTheFarOne()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        // Near spheres without a far sphere, then an intermediate addition, whose picker
        // writes its first value on opening.
        tapField(editor->field("rNearSph"));
        choose(editor, editor->pickerViewSimple, 3); // +0.50
        endEditingOf(editor->field("rNearSph"));
        tapField(editor->field("lNearSph"));
        choose(editor, editor->pickerViewSimple, 4); // +1.00
        endEditingOf(editor->field("lNearSph"));
        tapField(editor->field("rInterAdd"));
        endEditingOf(editor->field("rInterAdd"));
        // The picker's first value was written on opening, without a row being chosen, so a
        // recalculation has been triggered by now.
        QCOMPARE(editor->copyClinicalStatus->R_INTER_ADD, EditorText("0.75"));
        QCOMPARE(editor->copyClinicalStatus->R_NEAR_SPHERE, EditorText("+0.50"));
        QCOMPARE(editor->copyClinicalStatus->L_NEAR_SPHERE, EditorText("+1.00"));
        QCOMPARE(editor->field("rNearSph")->text(), QStringLiteral("+0.50"));
        QCOMPARE(editor->field("lNearSph")->text(), QStringLiteral("+1.00"));
        // Accepts a missing value as well as an empty text, since both mean that no sphere was
        // derived.
        QVERIFY(editor->copyClinicalStatus->R_INTER_SPHERE.value_or(QString()).isEmpty());

        // With the far sphere both inputs are there and the additions follow the spheres.
        tapField(editor->field("rFarSph"));
        choose(editor, editor->pickerViewSimple, 2); // -1.00
        endEditingOf(editor->field("rFarSph"));
        // +0.50 - (-1.00) = 1.50.
        QCOMPARE(editor->copyClinicalStatus->R_NEAR_ADD, EditorText("1.50"));
        QCOMPARE(editor->field("rNearAdd")->text(), QStringLiteral("1.50"));
        // The left eye still has no far sphere, so its near sphere is left alone although the
        // right eye was recalculated.
        QCOMPARE(editor->copyClinicalStatus->L_NEAR_SPHERE, EditorText("+1.00"));
    }

    // Cylinder and axis share one field but are entered in two steps: the picker gives the
    // cylinder, then an alert asks for the axis. Applying the alert stores both; cancelling it
    // drops the cylinder too.
    void aCylinderStaysOnlyWithItsAxis()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        // The pointer is kept because the same field is read again after every step.
        auto* cylinder = editor->field("rFarCylAx");
        tapField(cylinder);
        choose(editor, editor->pickerViewSimple, 1); // -0.75
        // Nothing after the x means that the axis is still to come.
        QCOMPARE(cylinder->text(), QStringLiteral("-0.75x"));
        // Done ends the picker and brings up the axis alert; the events must be processed before
        // the alert can be read.
        editor->donePicker();
        QCoreApplication::processEvents();
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("AXIS OD-Far"));
        QVERIFY(AlertRecorder::instance().fillTextField(0, QStringLiteral("0")));
        // An axis of 0 is not accepted: Apply, the first action, stays disabled until the text is
        // valid, as 90 is.
        QVERIFY(!AlertRecorder::instance().openAlert()->actions().first()->isEnabled());
        QVERIFY(AlertRecorder::instance().fillTextField(0, QStringLiteral("90")));
        QVERIFY(AlertRecorder::instance().tap(localized("Apply")));
        QCOMPARE(cylinder->text(), QStringLiteral("-0.75x90"));
        QCOMPARE(editor->copyClinicalStatus->R_DIST_CYLINDER, EditorText("-0.75"));
        QCOMPARE(editor->copyClinicalStatus->R_DIST_AXIS, EditorText("90"));

        // The near cylinder starts from the far one; cancelling its axis removes it.
        auto* near = editor->field("rNearCylAx");
        tapField(near);
        // No row was chosen here; -0.75 comes from the far distance of the same eye.
        QCOMPARE(near->text(), QStringLiteral("-0.75x"));
        editor->donePicker();
        QCoreApplication::processEvents();
        // The alert, too, starts from the far value, so Apply alone would have given -0.75x90.
        QCOMPARE(AlertRecorder::instance().last().fields.value(0).text, QStringLiteral("90"));
        QVERIFY(AlertRecorder::instance().tap(localized("Cancel")));
        QCOMPARE(near->text(), QString());
        // The record must lose the cylinder as well, or a value without its axis would be saved
        // while the field looks empty.
        QVERIFY(!editor->copyClinicalStatus->R_NEAR_CYLINDER);

        // Clear empties the field and both held values; leaving it empty enables nothing.
        auto* left = editor->field("lFarCylAx");
        // The entries above have enabled Save, so it is switched off by hand to see whether
        // clearing an empty field switches it on again.
        editor->save->setEnabled(false);
        tapField(left);
        editor->cancelPicker();
        QCoreApplication::processEvents();
        QCOMPARE(left->text(), QString());
        QVERIFY(!editor->save->isEnabled());
    }

    // A prism and its base are picked together on a double picker, shown in one field and stored
    // in two record fields.
    void prismsComeFromTwoWheels()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        auto* prism = editor->field("lInterPrism2");
        tapField(prism);
        // Both wheels start at row 0: prism 0.50 and base 90, joined by a space.
        QCOMPARE(prism->text(), QStringLiteral("0.50 90"));
        // Turns only the second wheel, to 270; the prism from the first wheel must stay in the
        // text.
        choose(editor, editor->pickerViewDouble, 1, 1);
        QCOMPARE(prism->text(), QStringLiteral("0.50 270"));
        editor->donePicker();
        QCoreApplication::processEvents();
        // After Done the text has been split again into the prism and the base.
        QCOMPARE(editor->copyClinicalStatus->L_INTER_PRISM2, EditorText("0.50"));
        QCOMPARE(editor->copyClinicalStatus->L_INTER_BASE2, EditorText("270"));
        tapField(prism);
        editor->cancelPicker();
        QCoreApplication::processEvents();
        // Clear must remove the pair in both places: the values the editor holds for this eye and
        // distance, and the record.
        QVERIFY(!editor->held(Eye::Left, Distance::Inter).prism2);
        QVERIFY(!editor->copyClinicalStatus->L_INTER_BASE2);
    }

    void entryAlertsKeepToTheirRange()
    {
        // Contact lenses, because the base curve belongs to that layout.
        auto* editor = openNew("CL");
        QVERIFY(editor);
        tapField(editor->field("rFarBC"));
        auto& alerts = AlertRecorder::instance();
        QCOMPARE(alerts.last().title, QStringLiteral("BC OD-FAR"));
        AlertController* open = alerts.openAlert();
        // Apply is enabled before anything has been typed; the range is checked only when the text
        // changes.
        QVERIFY(open->actions().first()->isEnabled());
        // 4.9 is refused and 15 is accepted, so the lower limit lies above 4.9 and 15 is still
        // within the upper one.
        alerts.fillTextField(0, QStringLiteral("4.9"));
        QVERIFY(!open->actions().first()->isEnabled());
        alerts.fillTextField(0, QString());
        QVERIFY(!open->actions().first()->isEnabled()); // an empty text changes nothing
        alerts.fillTextField(0, QStringLiteral("15"));
        QVERIFY(open->actions().first()->isEnabled());
        alerts.tap(localized("Apply"));
        // The text is rewritten with one decimal, 15 becoming 15.0, and the record receives the
        // same text.
        QCOMPARE(editor->field("rFarBC")->text(), QStringLiteral("15.0"));
        QCOMPARE(editor->copyClinicalStatus->R_DIST_RB, EditorText("15.0"));
        // A neighbouring value of the same eye and distance must not be filled in by this entry.
        QVERIFY(!editor->copyClinicalStatus->R_DIST_PRISM1);

        // Semi-PDs make the total; a total splits into halves; a total that is no number
        // empties its distance only.
        editor->copyClinicalStatus->R_NEAR_PD = QStringLiteral("30.0");
        // Puts 30.0 on screen as a witness: the later changes to the far total must leave the near
        // distance untouched.
        editor->showNearValues();
        // Enters the two halves one after the other; the total can be complete only after the
        // second.
        for (const auto& [name, text] : {std::pair{"rFarSdp", "31"}, std::pair{"lFarSdp", "32.5"}}) {
            tapField(editor->field(name));
            alerts.fillTextField(0, QString::fromLatin1(text));
            alerts.tap(localized("Apply"));
        }
        QCOMPARE(editor->field("rFarSdp")->text(), QStringLiteral("31.0"));
        // 31.0 + 32.5 = 63.5.
        QCOMPARE(editor->field("farDpTotal")->text(), QStringLiteral("63.5"));
        tapField(editor->field("farDpTotal"));
        QCOMPARE(alerts.last().title, QString());
        alerts.fillTextField(0, QStringLiteral("63.5"));
        alerts.tap(localized("Apply"));
        // 63.5 / 2 = 31.75 for each eye. The second decimal is kept here, since rounding to one
        // would make the halves add up to something other than the total.
        QCOMPARE(editor->field("lFarSdp")->text(), QStringLiteral("31.75"));
        QCOMPARE(editor->copyClinicalStatus->R_DIST_PD, EditorText("31.75"));
        // Apply before typing applies the starting text by the same rules.
        editor->field("farDpTotal")->setText(QStringLiteral("sixty"));
        // The alert takes over the text "sixty" from the field. As nothing is typed, Apply is
        // still enabled and the text reaches the conversion, which empties the far halves.
        tapField(editor->field("farDpTotal"));
        alerts.tap(localized("Apply"));
        QCOMPARE(editor->field("rFarSdp")->text(), QString());
        // The near value set earlier is still there, so only the far distance was emptied.
        QCOMPARE(editor->field("rNearSdp")->text(), QStringLiteral("30.0"));
    }

    void savingCreatesWithTheNextNumber_data()
    {
        QTest::addColumn<int>("highest"); // -1: no prescription in the store
        QTest::addColumn<qint64>("number");
        // The number is the highest one in the store plus one: 41 gives 42.
        QTest::newRow("after 41") << 41 << qint64(42);
        // An empty list gives 2 and not 1 as the first number.
        QTest::newRow("an empty store") << -1 << qint64(2);
    }
    // Follows a create from the entry to the request: one POST, the next number, the id the record
    // already had, and no related objects in the body.
    void savingCreatesWithTheNextNumber()
    {
        QFETCH(int, highest);
        QFETCH(qint64, number);
        // init has already served 41 as the highest number, so the office is set up again here
        // with the number of the data row.
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        UserDefaults::standard().setString(SettingsController::Keys::loggedInUserId, loggedInUserId);
        allowEditing(true);
        servePrescriptionOffice(server_, highest < 0 ? std::nullopt : std::optional<qint64>(highest));
        auto* editor = openNew("GL");
        QVERIFY(editor);
        // The record has its id before it is saved; the server receives it and does not assign it.
        const QString id = editor->copyClinicalStatus->ClinicalStatusId;
        tapField(editor->field("rFarSph"));
        endEditingOf(editor->field("rFarSph"));
        // The two triggers follow each other with no events processed in between, so the second
        // arrives while the first save is still under way.
        editor->save->trigger();
        editor->save->trigger(); // a second tap sends nothing more
        // The editor leaves the stack once the create has succeeded, so this also waits for the
        // answer.
        QVERIFY(QTest::qWaitFor([this] { return navigation_->viewControllers().size() == 1; }, 10000));
        const auto created = lastRequest(server_, "POST", odataPath + "ClinicalStatus");
        QVERIFY(created);
        // lastRequest would not notice a duplicate, so the creates are counted over the whole log.
        int posts = 0;
        for (const auto& request : server_.requests())
            posts += request.method == "POST" ? 1 : 0;
        QCOMPARE(posts, 1);
        const QJsonObject body = requestBody(*created);
        QCOMPARE(body.value("ClinicalStatusNumber").toInteger(), number);
        QCOMPARE(body.value("ClinicalStatusId").toString().toUpper(), id.toUpper());
        // The value the picker wrote on opening, the middle of the list, is saved without any row
        // having been chosen.
        QCOMPARE(body.value("R_DIST_SPHERE").toString(), QStringLiteral("-1.00"));
        // Type and name of the performer come from the header fields, which saving copies into the
        // record first.
        QCOMPARE(body.value("PERFORMED_BY_TYPE").toString(), QStringLiteral("OP"));
        QCOMPARE(body.value("PERFORMED_BY_NAME").toString(), QStringLiteral("Giulia Ottica"));
        QCOMPARE(body.value("MeasurementMethod").toString(), QStringLiteral("T"));
        // The linked objects must stay out of the body. The second argument makes a failure name
        // the key concerned.
        for (const char* key : {"Contact", "Contacts", "Prescriber", "Optician"})
            QVERIFY2(!body.contains(key), key);
        // A field that is left out and a field sent as null are both accepted.
        QVERIFY(!body.contains("TransferTime") || body.value("TransferTime").isNull());
    }

    void aNumberNotReadCreatesNothing()
    {
        // Takes the place of the number's reply from init, so the test relies on the handler added
        // last being asked first.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "GET" && request.target.contains("ClinicalStatusNumber");
        }, [](const FakeHttpServer::Request&) { return Reply::withStatus(500); });
        auto* editor = openNew("GL");
        QVERIFY(editor);
        // Nothing has been entered, so Save is enabled by hand before the direct call.
        editor->save->setEnabled(true);
        editor->saveClinicalStatus();
        // The number is read before the create is sent, so a failure here must stop the save with
        // no POST.
        QVERIFY(QTest::qWaitFor([] { return AlertRecorder::instance().last().title == "No network connection!"; }, 10000));
        QVERIFY(!lastRequest(server_, "POST", odataPath));
        QCOMPARE(navigation_->topViewController(), editor);
        // A refused create keeps the editor and its values.
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        UserDefaults::standard().setString(SettingsController::Keys::loggedInUserId, loggedInUserId);
        servePrescriptionOffice(server_);
        // A 400 is an answer, unlike a broken connection, and it leads to a different message.
        server_.on("POST", odataPath + "ClinicalStatus", Reply::withStatus(400));
        // The same editor saves again without being reopened, so the failed attempt must have left
        // it ready for another.
        editor->saveClinicalStatus();
        QVERIFY(QTest::qWaitFor([] {
            return AlertRecorder::instance().last().message
                == localized("The operation cannot be completed for the moment. Please try again later.");
        }, 10000));
        QCOMPARE(navigation_->topViewController(), editor);
    }

    // A create carried out whose answer was lost: the next Save looks the prescription up by its
    // id and, found, updates it under the first number; the number is read once.
    void aCreateWhoseAnswerWasLostKeepsItsFirstNumber_data()
    {
        QTest::addColumn<int>("lookedUp"); // the look-up's status
        QTest::addColumn<QString>("written"); // the retry's write, none when nothing is sent
        // The three rows are the possible outcomes of the look-up. Found means update, not found
        // means create again, and an error leaves it open whether the record exists, so sending
        // anything would risk a duplicate.
        QTest::newRow("filed: updated") << 200 << "PATCH";
        QTest::newRow("not filed: created again") << 404 << "POST";
        QTest::newRow("cannot be told: nothing is sent") << 500 << "";
    }
    void aCreateWhoseAnswerWasLostKeepsItsFirstNumber()
    {
        QFETCH(int, lookedUp);
        QFETCH(QString, written);
        // The counter is shared with the handler, which answers only the first create by closing
        // the connection and each later one with a 201.
        auto creates = std::make_shared<int>(0);
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "POST" && request.path == odataPath + "ClinicalStatus";
        }, [creates](const FakeHttpServer::Request&) { return ++*creates == 1 ? Reply::closeWithoutAnswer() : Reply::withStatus(201); });
        // The editor opens before the look-up handler is added, because the handler's reply needs
        // the id of the new record.
        auto* editor = openNew("GL");
        QVERIFY(editor);
        const QString id = editor->copyClinicalStatus->ClinicalStatusId;
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "GET" && request.path.startsWith(odataPath + "ClinicalStatus(");
        }, [lookedUp, id](const FakeHttpServer::Request&) {
            // Only a 200 carries the record's id; for the other rows the status alone has to
            // decide.
            return lookedUp == 200 ? Reply::json(200, QJsonDocument(QJsonObject{{"ClinicalStatusId", id}}).toJson())
                                   : Reply::json(lookedUp, "{}");
        });
        tapField(editor->field("rFarSph"));
        endEditingOf(editor->field("rFarSph"));
        editor->save->trigger();
        QVERIFY(QTest::qWaitFor([] { return AlertRecorder::instance().last().title == "No network connection!"; }, 10000));
        QCOMPARE(navigation_->topViewController(), editor);
        // 41 + 1 = 42. The number stays in the record although the create was not confirmed, so
        // the retry can use it again.
        QCOMPARE(editor->copyClinicalStatus->ClinicalStatusNumber, 42);

        // Clears the log of the first attempt, so that the list compared below holds only what the
        // second Save asks.
        server_.clear();
        AlertRecorder::instance().clear();
        // A change made between the two attempts must be part of what is finally written.
        editor->tvNotes->setPlainText(QStringLiteral("Rivedere tra sei mesi"));
        editor->save->trigger();
        QVERIFY(server_.waitForRequestTo(odataPath + "ClinicalStatus(guid'" + id.toLatin1() + "')").has_value());
        // The look-up has arrived by now; the pause gives the write, or a request that should not
        // be there, time to be logged before the log is read.
        QTest::qWait(300);
        QStringList asked;
        // Cuts off the common service path, leaving entries such as "POST ClinicalStatus".
        for (const auto& request : server_.requests())
            asked << QString::fromLatin1(request.method + ' ' + request.path.mid(odataPath.size()));
        // The comparison is exact and in order: the look-up first, then at most one write. A
        // second read of the number would show up here as an extra entry.
        QStringList expected{"GET ClinicalStatus(guid'" + id + "')"};
        if (written == QLatin1String("PATCH"))
            expected << "PATCH ClinicalStatus(guid'" + id + "')";
        else if (written == QLatin1String("POST"))
            expected << "POST ClinicalStatus";
        QTRY_COMPARE(asked.size(), expected.size());
        QCOMPARE(asked, expected);
        // When the look-up failed, the user is told and the editor stays open with its values.
        // There is no write to examine, so the test ends here.
        if (written.isEmpty()) {
            QTRY_COMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
            QCOMPARE(navigation_->topViewController(), editor);
            return;
        }
        QVERIFY(QTest::qWaitFor([this] { return navigation_->viewControllers().size() == 1; }, 10000));
        // The write is the last request logged, whether it was an update or a second create.
        const QJsonObject body = requestBody(server_.requests().last());
        QCOMPARE(body.value("ClinicalStatusId").toString().toUpper(), id.toUpper());
        // Both ways keep the 42 of the first attempt; a new number would be a second identity for
        // the same prescription.
        QCOMPARE(body.value("ClinicalStatusNumber").toInteger(), 42);
        QCOMPARE(body.value("NOTES").toString(), QStringLiteral("Rivedere tra sei mesi"));
        // The alerts were cleared before the second Save, so a retry that succeeds must show none.
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void savingUpdatesWithTheModifyTime()
    {
        // A fixed time makes the ModifyTime in the request predictable; it is sent to the second
        // and without a time zone.
        Clock::setSource([] { return QDateTime(QDate(2026, 5, 4), QTime(11, 12, 13)); });
        auto status = savedPrescription("GL");
        auto* editor = open(status, false);
        QVERIFY(editor);
        // A saved prescription that was not changed has Save disabled, so it is enabled by hand.
        editor->save->setEnabled(true);
        editor->saveClinicalStatus();
        QVERIFY(QTest::qWaitFor([this] { return navigation_->viewControllers().size() == 1; }, 10000));
        // An update names the record in its path, in the form ClinicalStatus(guid'...').
        const auto patch = lastRequest(server_, "PATCH", odataPath + "ClinicalStatus(guid'");
        QVERIFY(patch);
        QVERIFY(patch->path.contains(status->ClinicalStatusId.toLatin1()));
        const QJsonObject body = requestBody(*patch);
        QCOMPARE(body.value("ModifyTime").toString(), QStringLiteral("2026-05-04T11:12:13"));
        // An update keeps the number of the record and does not take the next one.
        QCOMPARE(body.value("ClinicalStatusNumber").toInteger(), 7);
        QCOMPARE(body.value("R_DIST_CYLINDER").toString(), QStringLiteral("-0.75"));
        QCOMPARE(body.value("R_DIST_PRISM1").toString(), QStringLiteral("1.00")); // held, though not shown
        QVERIFY(!body.contains("TransferTime") || body.value("TransferTime").isNull());
        // The editor's own record keeps its transfer time and customer.
        QVERIFY(status->TransferTime);
        // open() gave the editor this very object, so these checks would fail if saving removed
        // the customer or the time from the record instead of from what is sent.
        QVERIFY(status->Contact);
    }

    void theExpiryDateComesFromItsPicker()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        // The tap starts the date entry; the date is then set on the picker and passed on by
        // calling showExpiryDate directly.
        tapField(editor->tfExpiryDate);
        editor->datePicker->setDate(QDate(2029, 6, 30));
        editor->showExpiryDate();
        // Shown as day/month/year.
        QCOMPARE(editor->tfExpiryDate->text(), QStringLiteral("30/06/2029"));
        // Clear empties only the text: the record still takes the picker's date.
        editor->cancelDateButton();
        QCoreApplication::processEvents();
        QCOMPARE(editor->tfExpiryDate->text(), QString());
        // Clearing the date counts as a change like any other entry.
        QVERIFY(editor->save->isEnabled());
        editor->applyHeaderFields();
        // The date is taken from the picker and not from the field's text, which is empty at this
        // point.
        QCOMPARE(editor->copyClinicalStatus->ExpiryDate.date(), QDate(2029, 6, 30));
        // The same call turns the type shown on screen into its code, OP for the optician.
        QCOMPARE(editor->copyClinicalStatus->PERFORMED_BY_TYPE, EditorText("OP"));
    }

    // There are two checks in a fixed order: a performer is always needed, while measured values
    // are needed only when the store's setup asks for them.
    void validationAsksForPerformerAndValues()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        editor->tfPerformedByName->setText(QString());
        QVERIFY(!editor->validateFields());
        QCOMPARE(AlertRecorder::instance().last().message, localized("Optician not selected"));
        editor->tfPerformedByName->setText(QStringLiteral("Giulia Ottica"));
        QVERIFY(editor->validateFields()); // validation off: no values needed
        // The setting is changed while the editor is open and takes effect at once, so it is read
        // at each validation.
        opticalStore([](StoreSetup_Result& setup) { setup.enableClinicalStatusValidation = true; });
        QVERIFY(!editor->validateFields());
        QCOMPARE(AlertRecorder::instance().last().message, localized("ClinicalStatusDetailValidateFields"));
        // One filled field is enough, and even a single space counts, as the text is not trimmed.
        editor->field("lNearCylAx")->setText(QStringLiteral(" "));
        QVERIFY(editor->validateFields());
    }

    // Transposing rewrites the same lens with the opposite cylinder sign; switching the notation
    // changes how the axes are counted. Both act on the record and must show in the fields.
    void theMoreMenuTransposesAndSwitchesNotation()
    {
        auto* editor = open(savedPrescription("GL"), false);
        QVERIFY(editor);
        auto& alerts = AlertRecorder::instance();
        editor->moreButton->trigger();
        QCOMPARE(alerts.last().actionTitles, (QStringList{"Transpose", "Switch to Internazionale", localized("Print"),
                                                          localized("Cancel")}));
        alerts.tap(QStringLiteral("Transpose"));
        // The cylinder is added to the sphere: -2.00 + (-0.75) = -2.75.
        QCOMPARE(editor->field("rFarSph")->text(), QStringLiteral("-2.75"));
        // The cylinder changes its sign and the axis turns by 90: 90 + 90 = 180.
        QCOMPARE(editor->field("rFarCylAx")->text(), QStringLiteral("+0.75x180"));
        QCOMPARE(editor->copyClinicalStatus->L_DIST_AXIS, EditorText("30")); // no cylinder, no turn
        QVERIFY(editor->save->isEnabled());

        editor->moreButton->trigger();
        alerts.tap(QStringLiteral("Switch to Internazionale"));
        // The method changes as soon as the entry is chosen; the question that follows concerns
        // only the left axes.
        QCOMPARE(editor->copyClinicalStatus->MeasurementMethod, EditorText("I"));
        QCOMPARE(alerts.last().message, localizedFormat("ConverAxisToT/I", "Internazionale"));
        alerts.tap(localized("Yes"));
        // The left axis is mirrored: 180 - 30 = 150. The right one keeps its 180.
        QCOMPARE(editor->copyClinicalStatus->L_DIST_AXIS, EditorText("150"));
        QCOMPARE(editor->copyClinicalStatus->R_DIST_AXIS, EditorText("180"));
        editor->moreButton->trigger();
        // The second entry now offers the way back, so its title follows the record's current
        // method.
        QCOMPARE(alerts.last().actionTitles.value(1), QStringLiteral("Switch to Tabo"));
        alerts.tap(localized("Cancel"));

        // A new record offers no print; without the permission no transposition.
        auto* fresh = openNew("CL");
        // Withdrawn after the editor has opened: the menu asks for the permission each time it is
        // shown.
        allowEditing(false);
        fresh->moreButton->trigger();
        QCOMPARE(alerts.last().actionTitles, (QStringList{"Switch to Internazionale", localized("Cancel")}));
        alerts.tap(localized("Cancel"));
        fresh->copyClinicalStatus->R_DIST_AXIS = QStringLiteral("20");
        // Called directly after a right axis has been set, so there is no left axis that would
        // need converting.
        fresh->switchAxisNotation(QStringLiteral("Internazionale"));
        QCOMPARE(fresh->copyClinicalStatus->MeasurementMethod, EditorText("I"));
        QCOMPARE(alerts.last().title, QString()); // only right axes: nothing asked
    }

    // Walks through the performer types on one editor. At each change it checks that the name on
    // screen, the optician's id and the prescriber's id agree, so that never both ids are left in
    // the record.
    void thePerformerChoosesAmongItsKind()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        auto& alerts = AlertRecorder::instance();
        // The picker sits inside a navigation controller that the editor presents. Until both are
        // there and the rows are loaded the list is empty, so the lambda also serves as the
        // condition to wait for.
        auto pickerRows = [editor]() -> QStringList {
            auto* navigation = qobject_cast<NavigationController*>(editor->presentedViewController());
            auto* picker = navigation ? qobject_cast<PopupSelectorViewController*>(navigation->topViewController()) : nullptr;
            QStringList names;
            if (picker && picker->dataSource) {
                for (const auto& row : *picker->dataSource)
                    names << row->displayName();
            }
            return names;
        };
        // A real click, because the name field opens a screen of its own and not one of the
        // wheels.
        QTest::mouseClick(editor->tfPerformedByName, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !pickerRows().isEmpty(); }, 5000));
        // Two of the three users have the role OP; the optometrist must not be offered.
        QCOMPARE(pickerRows(), (QStringList{"Giulia Ottica", "Luca Ottico"}));
        // The picker has to go before the type can be changed and another picker presented.
        editor->dismiss(false);
        flushEvents();

        // Optometrist: the name and both ids go, even though both types are users.
        tapField(editor->tfPerformedByType);
        choose(editor, editor->pickerViewSimple, 1);
        endEditingOf(editor->tfPerformedByType);
        QCOMPARE(editor->tfPerformedByName->text(), QString());
        QVERIFY(!editor->copyClinicalStatus->OpticianId);
        QCOMPARE(editor->copyClinicalStatus->PERFORMED_BY_TYPE, EditorText("OM"));
        QCOMPARE(performerRows(editor), (QStringList{"Marco Optometrista"}));

        // An oculist: the prescriber replaces the optician.
        editor->copyClinicalStatus->OpticianId = QUuid::fromString(otherOptometristId);
        // The id and the object are put in by hand, so that choosing a prescriber has both to
        // remove.
        editor->copyClinicalStatus->Optician = std::make_shared<SecuritySystemUser>();
        auto prescriber = std::make_shared<Prescriber>();
        prescriber->prescriberId = QUuid::fromString(prescriberId);
        prescriber->name = QStringLiteral("Dott. Bianchi");
        // The choice comes in one of several arguments and the others stay empty: here a
        // prescriber from the list, further down the name of a person to be added.
        editor->performerChosen(prescriber, nullptr, std::nullopt);
        QCOMPARE(editor->copyClinicalStatus->PrescriberId, std::optional<QUuid>(prescriber->prescriberId));
        QVERIFY(!editor->copyClinicalStatus->OpticianId && !editor->copyClinicalStatus->Optician);
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Dott. Bianchi"));

        // A user added from the picker gets the reply's id.
        server_.on("POST", enginePath + "Users/AddUserAndUserRole",
                   Reply::json(200, R"({"ResultCode":0,"UserId":"5A1B2C3D-0000-4000-8000-000000000009"})"));
        // The type on screen is still Optometrist, so the new name goes to the users' service and
        // not to the prescribers.
        editor->performerChosen(nullptr, nullptr, QStringLiteral("Nuova Optometrista"));
        // The id exists only once the server has answered, hence the wait before the comparison.
        QVERIFY(QTest::qWaitFor([editor] { return editor->copyClinicalStatus->OpticianId.has_value(); }, 10000));
        QCOMPARE(editor->copyClinicalStatus->OpticianId->toString(QUuid::WithoutBraces).toUpper(),
                 QStringLiteral("5A1B2C3D-0000-4000-8000-000000000009"));
        // The prescriber chosen before must give way to the new user.
        QVERIFY(!editor->copyClinicalStatus->PrescriberId);
        const auto added = lastRequest(server_, "POST", enginePath + "Users/AddUserAndUserRole");
        QVERIFY(added);
        // The role sent for the new user is the type selected in the editor.
        QCOMPARE(requestBody(*added).value("RoleCode").toString(), QStringLiteral("OM"));
        // A refusal shows the server's message and keeps the performer.
        server_.on("POST", enginePath + "Users/AddUserAndUserRole",
                   Reply::json(200, R"({"ResultCode":3,"ResultMessage":"User exists"})"));
        editor->performerChosen(nullptr, nullptr, QStringLiteral("Altro"));
        // The refusal arrives as a 200 whose ResultCode is not 0, so the HTTP status alone would
        // pass it as a success.
        QVERIFY(QTest::qWaitFor([&] { return alerts.last().message == "User exists"; }, 10000));
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Nuova Optometrista"));

        // The customer: a disabled name field with the customer's full name.
        tapField(editor->tfPerformedByType);
        // Row 3 is the customer, whose name is taken from the contact and cannot be edited.
        choose(editor, editor->pickerViewSimple, 3);
        endEditingOf(editor->tfPerformedByType);
        QVERIFY(!editor->tfPerformedByName->isEnabled());
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Sara Ferrandi"));
    }

    // The performer type chosen on its picker, as staff choose it: the name beside it stays
    // while the type does, whether it was proposed or saved, and goes with another type.
    void choosingThePerformerTypeKeepsItsName_data()
    {
        // typeRow counts in the editor's list: 0 Optician, 1 Optometrist, 2 Oculist, 3 the
        // customer. The last column tells whether the optician's id may remain in the record.
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("typeRow");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("optician");
        QTest::newRow("a new prescription, Optician as proposed: the proposed name stays")
            << true << 0 << "Giulia Ottica" << true;
        QTest::newRow("a new prescription, Optometrist: the name goes") << true << 1 << "" << false;
        QTest::newRow("a new prescription, the customer: her name") << true << 3 << "Sara Ferrandi" << false;
        QTest::newRow("a saved prescription, Optician again: its name stays") << false << 0 << "Giulia Ottica" << true;
        QTest::newRow("a saved prescription, Oculist: the name goes") << false << 2 << "" << false;
    }
    void choosingThePerformerTypeKeepsItsName()
    {
        QFETCH(bool, isNew);
        QFETCH(int, typeRow);
        QFETCH(QString, name);
        QFETCH(bool, optician);
        auto* editor = isNew ? openNew("GL") : open(savedPrescription("GL"), false);
        QVERIFY(editor);
        // The saved record comes without this id; it is added so that the test can see whether the
        // id stays or goes with the type.
        if (!isNew)
            editor->copyClinicalStatus->OpticianId = QUuid::fromString(loggedInUserId);
        // New and saved prescriptions start with the same name, so the expectations differ only
        // through the chosen type.
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Giulia Ottica"));
        tapField(editor->tfPerformedByType);
        choose(editor, editor->pickerViewSimple, typeRow);
        endEditingOf(editor->tfPerformedByType);
        // Each row of the list is a pair: the code for the record first, the text for the screen
        // second.
        QCOMPARE(editor->tfPerformedByType->text(), editor->performedByTypeDataSource.at(typeRow).second);
        QCOMPARE(editor->tfPerformedByName->text(), name);
        QCOMPARE(editor->copyClinicalStatus->PERFORMED_BY_TYPE, EditorText(editor->performedByTypeDataSource.at(typeRow).first));
        // When the name goes, the record holds an empty text, not a missing value.
        QCOMPARE(editor->copyClinicalStatus->PERFORMED_BY_NAME, EditorText(name));
        QCOMPARE(editor->copyClinicalStatus->OpticianId.has_value(), optician);
        // Saving asks who performed the examination only when no name is left.
        AlertRecorder::instance().clear();
        // With an empty name validation fails and shows its alert; with a name it passes without
        // that alert.
        QCOMPARE(editor->validateFields(), !name.isEmpty());
        QCOMPARE(AlertRecorder::instance().count() > 0
                     && AlertRecorder::instance().last().message == localized("Optician not selected"),
                 name.isEmpty());
    }

    // The signed-in user is only proposed: a performer chosen before the users arrive stays.
    void aPerformerChosenBeforeTheUsersArriveStays()
    {
        // The reply is prepared but held back, so the test decides when the users arrive.
        server_.on("GET", odataPath + "WSGetUserAndRole", Reply::json(200, opticalList(usersAndRoles())).hold());
        auto status = std::make_shared<ClinicalStatus>();
        status->ContactId = customer()->ContactId;
        status->Contact = customer();
        status->PrescriptionType = QStringLiteral("GL");
        // Uses open() and not openNew(), which would wait its full time for a name that cannot
        // come yet.
        auto* editor = open(status, true);
        QVERIFY(editor);
        // The users must have been asked for before the type is chosen; otherwise the late arrival
        // would not be tested.
        QVERIFY(QTest::qWaitFor([this] { return server_.heldCount() > 0; }, 5000));
        QCOMPARE(editor->tfPerformedByName->text(), QString());
        tapField(editor->tfPerformedByType);
        choose(editor, editor->pickerViewSimple, 2);
        endEditingOf(editor->tfPerformedByType);
        QCOMPARE(editor->tfPerformedByType->text(), localized("Oculist"));
        HttpClient& office = StateController::shared().sessionManager();
        // Exactly the held request is still open, so the count dropping to 0 means that the users'
        // answer has come in.
        QCOMPARE(office.outstandingRequests(), 1);
        QVERIFY(server_.releaseHeld());
        QVERIFY(QTest::qWaitFor([&office] { return office.outstandingRequests() == 0; }, 10000));
        // Lets the work that follows the answer finish, since a proposal made too late would
        // overwrite the choice only then.
        flushEvents();
        QCOMPARE(editor->tfPerformedByType->text(), localized("Oculist"));
        // The name is still empty, so the chosen type alone must be enough to hold back the
        // proposal.
        QCOMPARE(editor->tfPerformedByName->text(), QString());
        QVERIFY(!editor->copyClinicalStatus->OpticianId);
        QCOMPARE(editor->copyClinicalStatus->PERFORMED_BY_TYPE, EditorText("OC"));
    }

    void aNewPrescriberIsChosenAtOnce()
    {
        auto* editor = openNew("GL");
        QVERIFY(editor);
        // Setting the text is enough: the type shown in the field decides where a new name is
        // sent.
        editor->tfPerformedByType->setText(localized("Oculist"));
        // The reply has no body, so the prescriber's id cannot come from the server.
        server_.on("POST", odataPath + "Prescribers", Reply::withStatus(201));
        editor->performerChosen(nullptr, nullptr, QStringLiteral("Dott. Verdi"));
        QVERIFY(QTest::qWaitFor([editor] { return editor->copyClinicalStatus->PrescriberId.has_value(); }, 10000));
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Dott. Verdi"));
        const auto created = lastRequest(server_, "POST", odataPath + "Prescribers");
        QVERIFY(created);
        const QJsonObject body = requestBody(*created);
        QCOMPARE(body.value("Name").toString(), QStringLiteral("Dott. Verdi"));
        // The type's code is sent with the name, and the store number is the 12 given to the fake
        // office.
        QCOMPARE(body.value("Type").toString(), QStringLiteral("OC"));
        QCOMPARE(body.value("StoreId").toInteger(), 12);
        // The prescribers held by the editor are empty after the addition, so no older list can
        // lack the new one.
        QVERIFY(editor->prescribersDataSource.isEmpty());
        // The second attempt is refused; the message then joins two texts with a line break, and
        // the prescriber chosen before stays.
        server_.on("POST", odataPath + "Prescribers", Reply::withStatus(400));
        editor->performerChosen(nullptr, nullptr, QStringLiteral("Dott. Rossi"));
        QVERIFY(QTest::qWaitFor([] {
            return AlertRecorder::instance().last().message
                == localized("The prescriber cannot be added for the moment, try again later.") + "\n" + localized("WriteRefused");
        }, 10000));
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Dott. Verdi"));
    }

    void theUserPickerHasNoAddButtonForOneClient()
    {
        // The client name has to be in the store's setup before the picker is made, because it
        // decides whether the add button is hidden.
        opticalStore([](StoreSetup_Result& setup) { setup.clientName = QStringLiteral("Vintor!"); });
        auto* editor = openNew("GL");
        QVERIFY(editor);
        editor->choosePerformer();
        QVERIFY(QTest::qWaitFor([editor] { return editor->presentedViewController(); }, 10000));
        auto* navigation = qobject_cast<NavigationController*>(editor->presentedViewController());
        QVERIFY(navigation);
        auto* picker = qobject_cast<PopupSelectorViewController*>(navigation->topViewController());
        QVERIFY(picker);
        QVERIFY(picker->shouldBeAddButtonHidden);
        // The proposed type is Optician, and its code is part of the name of the list the picker
        // shows.
        QCOMPARE(picker->dataSourceType, QStringLiteral("SecuritySystemUser_OP"));
    }

    void printingOpensTheServersDocument()
    {
        auto status = savedPrescription("GL");
        auto* editor = open(status, false);
        QVERIFY(editor);
        // The request itself succeeds with a 200; the ResultCode other than 0 marks the failure,
        // and the server's message goes to the user as it is.
        server_.on("POST", enginePath + "GetClinicalStatusReport",
                   Reply::json(200, R"({"ResultCode":2,"ErrorMessage":"Template missing","Document":""})"));
        editor->printPrescription();
        QVERIFY(QTest::qWaitFor([] { return AlertRecorder::instance().last().message == "Template missing"; }, 10000));
        QCOMPARE(navigation_->topViewController(), editor);
        // Replaces the reply, so the same editor can print after the failure.
        server_.on("POST", enginePath + "GetClinicalStatusReport",
                   Reply::json(200, R"({"ResultCode":0,"ErrorMessage":"","Document":"JVBERi0xLjQK"})"));
        editor->printPrescription();
        // The cast gives null for any other screen, so the wait ends only when the viewer is on
        // top.
        QVERIFY(QTest::qWaitFor([this] { return qobject_cast<StubDocumentViewer*>(navigation_->topViewController()); }, 10000));
        auto* viewer = qobject_cast<StubDocumentViewer*>(navigation_->topViewController());
        QCOMPARE(viewer->viewTitle, QStringLiteral("Prescription.pdf"));
        // The document is handed over as the text found in the reply; turning it into a file is
        // left to the viewer.
        QCOMPARE(viewer->binaryData, QStringLiteral("JVBERi0xLjQK"));
        // Compares pointers: the viewer gets the customer object of the record itself.
        QCOMPARE(viewer->contact, status->Contact);
        // The result can be dereferenced here because the viewer has opened, which takes an
        // answered request.
        const QJsonObject body = requestBody(*lastRequest(server_, "POST", enginePath + "GetClinicalStatusReport"));
        QCOMPARE(body.value("StoreId").toInteger(), 12);
        QCOMPARE(body.value("ClinicalStatusId").toString().toUpper(), status->ClinicalStatusId);
    }

private:
    // Opens the performer picker, reads its rows and closes it again so that another can be
    // presented. It does not wait for the rows, so it suits a test in which the users have already
    // been loaded; otherwise the list is empty.
    static QStringList performerRows(ClinicalStatusDetailViewController* editor)
    {
        QStringList names;
        editor->choosePerformer();
        auto* navigation = qobject_cast<NavigationController*>(editor->presentedViewController());
        auto* picker = navigation ? qobject_cast<PopupSelectorViewController*>(navigation->topViewController()) : nullptr;
        if (picker && picker->dataSource) {
            for (const auto& row : *picker->dataSource)
                names << row->displayName();
        }
        editor->dismiss(false);
        flushEvents();
        return names;
    }
};

// Registers the class with the test runner. The moc file is included below because a Q_OBJECT
// class defined in a .cpp file needs its generated code compiled in that same file.
BREVAN_TEST(PrescriptionEditorTests)
#include "PrescriptionEditorTests.moc"
