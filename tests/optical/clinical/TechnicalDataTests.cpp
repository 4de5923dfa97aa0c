// The two technical-data tabs of a pair of glasses: the centring measurements with their
// entry dialogs, formats and info pictures, and the custom-device sheet with its switches,
// laboratory and filter category.
#include "ClinicalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/clinical/TechnicalDataSecondViewController.h"
#include "optical/clinical/TechnicalDataViewController.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/SegmentedControl.h"
#include "platform/Storyboard.h"
#include "platform/Switch.h"
#include "platform/Window.h"
#include "records/WorkOrderDetailGlasses.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace clinical_testing;
using namespace testing_support;

// The tests drive real screens in a shown window and answer their dialogs through the shared
// AlertRecorder. That recorder and the language are global state, so init and cleanup put them
// back around each test.
class TechnicalDataTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window> window_;
    // The pointer does not own the controller and turns null by itself once the controller is
    // destroyed, so a later test cannot reach an old one through it.
    QPointer<NavigationController> navigation_;

    // Builds a screen by its identifier and shows it on top of a plain root controller. The result
    // is null when the screen cannot be made, so callers verify it before use. Callers pass a copy
    // of their shared pointer, so the test and the screen work on the same record and the test can
    // read back what the screen wrote.
    template <class Screen>
    Screen* open(const QString& identifier, std::shared_ptr<WorkOrderDetailGlasses> data)
    {
        auto* screen = Storyboard::instantiate<Screen>(QStringLiteral("Main"), identifier);
        if (!screen)
            return nullptr;
        // The record is set before the push, so the screen already has its data when it comes on
        // display.
        screen->setOrderDetailGlasses(std::move(data));
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        window_->resize(1024, 1000);
        push(navigation_, screen);
        return screen;
    }

    // Opens the dialog of `outlet`, types `text` (one change, as a paste) and taps Apply.
    static void enter(TechnicalDataViewController* screen, const QString& outlet, const std::optional<QString>& text)
    {
        // No text and an empty text mean different things here. Without a text the dialog is
        // applied just as it opened; an empty string replaces what was in it, which is how the
        // tests clear a measurement.
        screen->openEntryDialog(screen->field(outlet));
        if (text)
            AlertRecorder::instance().fillTextField(0, *text);
        AlertRecorder::instance().tap(localized("Apply"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // This runs once, ahead of the tests, because open() asks the storyboard for its screens
        // by identifier and relies on their registration.
        installUiTestSeams();
        registerOpticalScreens();
    }
    void init()
    {
        // Tests read the last or the open alert, so alerts from an earlier test have to be gone
        // first.
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        // QTest calls cleanup after a failed check too, which leaves the test function early. The
        // window goes first, the language returns to English for the next test, and the event loop
        // then handles what is still pending.
        window_.reset();
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    // The number of decimals belongs to the measurement, not to the stored value: 18 shows as
    // 18.00 for the bridge, 31.5 keeps one decimal for the SDP, and an angle has none. A
    // measurement that is absent shows an empty field, not 0.00.
    void storedMeasurementsShowInTheirFormats()
    {
        auto data = std::make_shared<WorkOrderDetailGlasses>();
        data->Bridge = 18;
        data->SPDFarRight = 31.5;
        data->PantoscopicAngle = 8;
        data->CornealDistanceRight = 12;
        data->CornealDistanceLeft = 13.25;
        auto* screen = open<TechnicalDataViewController>(QStringLiteral("technicalDataViewController"), data);
        QVERIFY(screen);
        QCOMPARE(screen->field("tfBridge")->text(), QStringLiteral("18.00"));
        QCOMPARE(screen->field("tfSDPRight")->text(), QStringLiteral("31.5"));
        QCOMPARE(screen->field("tfPantoscopicAngleRight")->text(), QStringLiteral("8"));
        QCOMPARE(screen->field("tfCornealDistanceRight")->text(), QStringLiteral("12.00"));
        QCOMPARE(screen->field("tfCornealDistanceLeft")->text(), QStringLiteral("13.25"));
        QCOMPARE(screen->field("tfLensLengthARight")->text(), QString());
        // Every field shows its unit at its right.
        for (const auto& measure : TechnicalDataViewController::measures()) {
            // The unit is a label inside the text field, so it is looked up among the field's
            // children. The pointer is tested before its visibility, and a failure prints the
            // outlet's name to tell which pass of the loop it was.
            auto* unit = screen->field(QString::fromLatin1(measure.outlet))->findChild<QLabel*>();
            QVERIFY2(unit && unit->isVisible(), measure.outlet);
            QCOMPARE(unit->text(), measure.angle ? QStringLiteral("°") : QStringLiteral("mm"));
        }
        // The "(A)" is added after the translation, so it is the same in any language.
        QCOMPARE(screen->label("lfLensLengthA")->text(), localized("LensLenght") + " (A)");
    }

    // Two things are checked after typing: which text the dialog keeps and whether Apply can be
    // tapped. Surplus decimals are cut off, while a text that is out of range or badly written
    // stays visible with Apply disabled, so the user can correct it.
    void dialogsAcceptTheirRanges_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left"); // what the dialog keeps
        QTest::addColumn<bool>("enabled");
        QTest::newRow("bridge 14") << "tfBridge" << "14" << "14" << true;
        QTest::newRow("bridge 24") << "tfBridge" << "24" << "24" << true;
        QTest::newRow("bridge 13.99") << "tfBridge" << "13.99" << "13.99" << false;
        QTest::newRow("bridge 24.01") << "tfBridge" << "24.01" << "24.01" << false;
        // The third decimal is dropped first and the remaining 18.12 lies within 14 to 24, so
        // Apply is enabled. In the row above, 24.01 has just two decimals, nothing is cut, and it
        // fails the range.
        QTest::newRow("bridge 18.123") << "tfBridge" << "18.123" << "18.12" << true;
        QTest::newRow("bridge comma") << "tfBridge" << "18,5" << "18,5" << false;
        QTest::newRow("SDP 40") << "tfSDPLeft" << "40" << "40" << true;
        QTest::newRow("SDP 40.1") << "tfSDPNearLeft" << "40.1" << "40.1" << false;
        // One decimal is kept by cutting, not by rounding: 32.45 leaves 32.4, where rounding would
        // give 32.5.
        QTest::newRow("SDP 32.45") << "tfSDPRight" << "32.45" << "32.4" << true;
        QTest::newRow("length 999.99") << "tfLensHeightBRight" << "999.99" << "999.99" << true;
        QTest::newRow("length -999.99") << "tfSegmentHeightLeft" << "-999.99" << "-999.99" << true;
        QTest::newRow("length 1000") << "tfDecentralizationLeft" << "1000" << "1000" << false;
        QTest::newRow("angle -1000") << "tfWindingRight" << "-1000" << "-1000" << true;
        QTest::newRow("angle 1001") << "tfWindingRight" << "1001" << "1001" << false;
        // Angles are whole numbers, and here the decimal part is not cut off: 12.5 stays as typed
        // and Apply is disabled. A plus sign is accepted and also stays in the dialog.
        QTest::newRow("angle 12.5") << "tfPantoscopicAngleRight" << "12.5" << "12.5" << false;
        QTest::newRow("angle +7") << "tfPantoscopicAngleRight" << "+7" << "+7" << true;
    }
    void dialogsAcceptTheirRanges()
    {
        QFETCH(QString, outlet);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        QFETCH(bool, enabled);
        auto* screen = open<TechnicalDataViewController>(QStringLiteral("technicalDataViewController"),
                                                         std::make_shared<WorkOrderDetailGlasses>());
        QVERIFY(screen);
        screen->openEntryDialog(screen->field(outlet));
        // The pointer is taken before typing, so the checks below look at the dialog that received
        // the text.
        AlertController* dialog = AlertRecorder::instance().openAlert();
        // The first action is Apply. It starts enabled although the record is empty, because an
        // empty text is a valid entry that clears the measurement.
        QVERIFY(dialog && dialog->actions().first()->isEnabled());
        AlertRecorder::instance().fillTextField(0, typed);
        QCOMPARE(dialog->textFields().first()->text(), left);
        QCOMPARE(dialog->actions().first()->isEnabled(), enabled);
    }

    void applyingWritesTheRecord()
    {
        auto data = std::make_shared<WorkOrderDetailGlasses>();
        data->Bridge = 18;
        auto* screen = open<TechnicalDataViewController>(QStringLiteral("technicalDataViewController"), data);
        QVERIFY(screen);
        screen->openEntryDialog(screen->field("tfSDPLeft"));
        // The title joins the measurement and the eye, which is how the user tells the left dialog
        // from the right one.
        QCOMPARE(AlertRecorder::instance().last().title, localized("SDP") + " " + localized("LeftEye"));
        AlertRecorder::instance().fillTextField(0, QStringLiteral("31.5"));
        AlertRecorder::instance().tap(localized("Apply"));
        QCOMPARE(screen->field("tfSDPLeft")->text(), QStringLiteral("31.5"));
        QCOMPARE(data->SPDFarLeft, std::optional<double>(31.5));
        // The field is written from the number and not from the typed text, so the plus sign
        // accepted by the dialog is gone from the field after Apply.
        enter(screen, "tfPantoscopicAngleRight", QStringLiteral("+7"));
        QCOMPARE(screen->field("tfPantoscopicAngleRight")->text(), QStringLiteral("7"));
        QCOMPARE(data->PantoscopicAngle, std::optional<qint64>(7));
        // Apply at once keeps the value; an emptied dialog clears the field and the record.
        enter(screen, "tfBridge", std::nullopt);
        QCOMPARE(screen->field("tfBridge")->text(), QStringLiteral("18.00"));
        enter(screen, "tfBridge", QString());
        QCOMPARE(screen->field("tfBridge")->text(), QString());
        QVERIFY(!data->Bridge);
        // The left SDP was applied earlier in this test. Clearing the bridge must not take it
        // away.
        QCOMPARE(data->SPDFarLeft, std::optional<double>(31.5));
        // A text that is no number clears the field only.
        screen->field("tfLensLengthARight")->setText(QStringLiteral("4x"));
        enter(screen, "tfLensLengthARight", std::nullopt);
        QCOMPARE(screen->field("tfLensLengthARight")->text(), QString());
        QVERIFY(!data->LensLength);
    }

    // The stored values have more digits than their fields can show. If Apply wrote the whole
    // screen back from its texts, 31.75 would return as 31.8 and 29.25 would lose its second
    // decimal, though the user changed only the bridge.
    void applyingOneMeasurementLeavesTheOthersAsStored()
    {
        auto data = std::make_shared<WorkOrderDetailGlasses>();
        data->SPDFarRight = 31.75;
        data->SPDFarLeft = 29.25;
        data->OpticalCenterHeightRight = 22.125;
        data->WindingAngle = 5;
        auto* screen = open<TechnicalDataViewController>(QStringLiteral("technicalDataViewController"), data);
        QVERIFY(screen);
        QCOMPARE(screen->field("tfSDPRight")->text(), QStringLiteral("31.8")); // shown rounded
        enter(screen, "tfBridge", QStringLiteral("20"));
        QCOMPARE(data->Bridge, std::optional<double>(20));
        QCOMPARE(data->SPDFarRight, std::optional<double>(31.75));
        QCOMPARE(data->SPDFarLeft, std::optional<double>(29.25));
        QCOMPARE(data->OpticalCenterHeightRight, std::optional<double>(22.125));
        QCOMPARE(data->WindingAngle, std::optional<qint64>(5));
    }

    // The screen may be opened with no record at all. Apply must then skip the storing but still
    // format the field, so 20 becomes 20.00.
    void withoutARecordNothingIsStored()
    {
        auto* screen = open<TechnicalDataViewController>(QStringLiteral("technicalDataViewController"), nullptr);
        QVERIFY(screen);
        enter(screen, "tfBridge", QStringLiteral("20"));
        QCOMPARE(screen->field("tfBridge")->text(), QStringLiteral("20.00"));
    }

    // The rows differ in what they explain: lens length and bridge show a picture without a
    // message, the segment height a text, and the pantoscopic angle a text with a picture that can
    // be tapped. The action names are matched as strings, so their spelling and capitals have to
    // stay as they are.
    void infoActionsExplainTheirRow()
    {
        auto* screen = open<TechnicalDataViewController>(QStringLiteral("technicalDataViewController"), nullptr);
        QVERIFY(screen);
        auto& alerts = AlertRecorder::instance();
        for (const char* action : {"lensLength_Click", "bridge_Click"}) {
            screen->showInfo(QString::fromLatin1(action));
            QCOMPARE(alerts.last().message, QString());
            // value(0) gives a default, empty size when there is no picture, so a missing one
            // fails the check instead of reading past the end.
            QCOMPARE(alerts.last().actionImageSizes.value(0).isEmpty(), false);
            alerts.tap(QStringLiteral("OK"));
        }
        screen->showInfo(QStringLiteral("SegmentHeight_Click"));
        QCOMPARE(alerts.last().title, localized("SegmentHeight"));
        QCOMPARE(alerts.last().message, localized("SegmentHeightInfo"));
        alerts.tap(QStringLiteral("OK"));
        screen->showInfo(QStringLiteral("PatoscopicAngle_Click"));
        QCOMPARE(alerts.last().message, localized("PantoscopicAngleInfo"));
        // The picture's action has no title, so it is tapped by an empty one. Tapping it presents
        // another controller over the screen.
        QVERIFY(alerts.tap(QString()));
        QVERIFY(screen->presentedViewController());
        // The presented controller is closed before the next step, so the missing file's alert is
        // raised from a screen with nothing on top of it.
        screen->dismiss(false);
        flushEvents();
        screen->openBundledFile(QStringLiteral("Missing"), QStringLiteral("pdf"));
        QCOMPARE(alerts.last().message, QStringLiteral("Could not load Missing.pdf"));
        QCOMPARE(alerts.last().title, QStringLiteral("Brevan"));
    }

    // The laboratory type is a code in the record and a segment on the sheet: LE is segment 1 with
    // the name field shown, LI is segment 0 with it hidden. A switch whose value is absent from
    // the record shows as off.
    void theSheetMapsTheRecord()
    {
        auto data = std::make_shared<WorkOrderDetailGlasses>();
        data->ProductionType = QStringLiteral("LE");
        data->ProductionLocationName = QStringLiteral("Lab Como");
        data->LiabilityConfirmed = true;
        data->ClinicalStatusWarnings = QStringLiteral("Glare");
        auto* sheet = open<TechnicalDataSecondViewController>(QStringLiteral("technicalDataSecondViewController"), data);
        QVERIFY(sheet);
        QCOMPARE(sheet->sgLaboratorio->selectedSegmentIndex(), 1);
        QVERIFY(sheet->tfLaboratorio->isVisible());
        QCOMPARE(sheet->tfLaboratorio->text(), QStringLiteral("Lab Como"));
        QVERIFY(sheet->swAnalisi->isOn());
        QVERIFY(!sheet->swNecessita1->isOn());
        QCOMPARE(sheet->tvProblematiche1->toPlainText(), QStringLiteral("Glare"));
        QCOMPARE(sheet->tvAnalisi->toPlainText(), localized("LiabilityInfo"));

        // The internal laboratory is stored at once; its name empties at the next end of editing.
        sheet->sgLaboratorio->setSelectedSegmentIndex(0);
        // The index was set from code, so the handler is called by hand to play the user's tap.
        sheet->sgLaboratorio_ValueChanged();
        QCOMPARE(data->ProductionType, std::optional<QString>("LI"));
        QVERIFY(!sheet->tfLaboratorio->isVisible());
        // Switching to the internal laboratory hides the name but leaves it in the record for now.
        // Only the type is stored at this point.
        QCOMPARE(data->ProductionLocationName, std::optional<QString>("Lab Como"));
        sheet->swNecessita2->click();
        QCOMPARE(data->IsPeriodicalControlRequired, std::optional<bool>(true));
        // The view must gain the focus before it can lose it, and losing it is what ends the
        // editing. The text changed below belongs to the other view, which shows that one end of
        // editing stores the whole sheet.
        sheet->tvProblematiche2->setFocus(Qt::MouseFocusReason);
        sheet->tvProblematiche1->setPlainText(QString());
        sheet->tvProblematiche2->clearFocus();
        QCOMPARE(data->ProductionLocationName, std::optional<QString>(QString()));
        QCOMPARE(data->ClinicalStatusWarnings, std::optional<QString>(QString())); // empty, not absent
        // The category was absent before. Storing the sheet writes its empty field as an empty
        // text, so code that reads the record must treat both as "none".
        QCOMPARE(data->FilterCategory, std::optional<QString>(QString()));
    }

    // With nothing stored, gaining the focus already puts the first row's text in the field, so
    // Done without turning the wheel stores row 0. The record changes at Done, not while the wheel
    // turns.
    void theFilterCategoryComesFromItsPicker()
    {
        auto data = std::make_shared<WorkOrderDetailGlasses>();
        auto* sheet = open<TechnicalDataSecondViewController>(QStringLiteral("technicalDataSecondViewController"), data);
        QVERIFY(sheet);
        QCOMPARE(sheet->filterCategoryDataSource.size(), 6);
        sheet->tfCategoriaFiltro->setFocus(Qt::MouseFocusReason);
        QCOMPARE(sheet->tfCategoriaFiltro->text(), localized("Filtro 00"));
        QVERIFY(InputViews::inputView(sheet->tfCategoriaFiltro));
        sheet->donePicker();
        QCOMPARE(data->FilterCategory, std::optional<QString>(localized("Filtro 00")));

        // A stored category opens on its row; one that matches nothing stays until the wheel turns.
        data->FilterCategory = localized("Filtro 03");
        // The record was changed behind the screen's back, so the sheet has to load it again
        // before the picker can open on the new value.
        sheet->showGlassesData();
        sheet->tfCategoriaFiltro->setFocus(Qt::MouseFocusReason);
        QCOMPARE(sheet->pickerViewSimple->selectedRow(0), 3);
        sheet->donePicker();
        data->FilterCategory = QStringLiteral("Old category");
        sheet->showGlassesData();
        sheet->tfCategoriaFiltro->setFocus(Qt::MouseFocusReason);
        // No row matches this text. The wheel has to stand somewhere, but its row must not replace
        // the text, or just opening and closing the picker would lose an old category.
        QCOMPARE(sheet->tfCategoriaFiltro->text(), QStringLiteral("Old category"));
        sheet->donePicker();
        QCOMPARE(data->FilterCategory, std::optional<QString>("Old category"));
        sheet->tfCategoriaFiltro->setFocus(Qt::MouseFocusReason);
        sheet->pickerViewSimple->selectRow(2, 0, false);
        // selectRow moves the wheel from code, and the call to didSelectRow plays the report that
        // follows when a user turns it. From here the wheel's row replaces the old text.
        sheet->didSelectRow(sheet->pickerViewSimple, 2, 0);
        sheet->donePicker();
        QCOMPARE(data->FilterCategory, std::optional<QString>(localized("Filtro 02")));
    }

    // The stored text is the translated one, so a record may hold a category in another language
    // than the current one. It shows as stored until the field gains the focus. It is then found
    // on row 3, shown in English, and stored in English by Done.
    void aCategorySavedInItalianOpensOnItsRowInEnglish()
    {
        Localization::setLanguage(QStringLiteral("en"));
        auto data = std::make_shared<WorkOrderDetailGlasses>();
        data->FilterCategory = QStringLiteral("Categoria 3");
        auto* sheet = open<TechnicalDataSecondViewController>(QStringLiteral("technicalDataSecondViewController"), data);
        QVERIFY(sheet);
        QCOMPARE(sheet->tfCategoriaFiltro->text(), QStringLiteral("Categoria 3"));
        sheet->tfCategoriaFiltro->setFocus(Qt::MouseFocusReason);
        QCOMPARE(sheet->pickerViewSimple->selectedRow(0), 3);
        QCOMPARE(sheet->tfCategoriaFiltro->text(), QStringLiteral("Category 3"));
        sheet->donePicker();
        QCOMPARE(data->FilterCategory, std::optional<QString>("Category 3"));
    }
};

BREVAN_TEST(TechnicalDataTests)
#include "TechnicalDataTests.moc"
