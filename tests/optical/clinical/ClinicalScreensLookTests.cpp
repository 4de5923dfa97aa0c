// How the prescription and technical-data screens look, in English and Italian: grabbed to
// PNG offscreen, each grab checked for what a broken screen would not show.
#include "ClinicalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/clinical/ClinicalStatusDetailViewController.h"
#include "optical/clinical/ClinicalStatusViewContoller.h"
#include "optical/clinical/ClinicalWidgets.h"
#include "optical/clinical/CustomUITextField.h"
#include "optical/clinical/TechnicalDataSecondViewController.h"
#include "optical/clinical/TechnicalDataViewController.h"
#include "platform/AlertPresenter.h"
#include "platform/BarButtonItem.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/SegmentedControl.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "records/WorkOrderDetailGlasses.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using namespace clinical_testing;
using namespace testing_support;

namespace {
// Long on purpose: looks() needs a name wider than its field and fails if this one fits.
const QString longPerformerName = QStringLiteral("Margherita Bellincioni-Santangelo");

// Makes a new record on each call, so nothing done in one editor reaches the next. The type
// chooses glasses ("GL") or contact lenses ("CL"); the values are the same for both, so one record
// feeds the far, near, prism and contact lens fields. Much of the left eye stays unset.
std::shared_ptr<ClinicalStatus> lookPrescription(const QString& type)
{
    auto status = std::make_shared<ClinicalStatus>();
    status->ClinicalStatusId = QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    status->ContactId = customer()->ContactId;
    status->Contact = customer();
    status->PrescriptionType = type;
    status->MeasurementMethod = QStringLiteral("T");
    status->PERFORMED_BY_TYPE = QStringLiteral("OP");
    auto optician = std::make_shared<SecuritySystemUser>();
    optician->userName = longPerformerName;
    status->Optician = optician;
    status->NOTES = QStringLiteral("Controllo tra un anno");
    status->R_DIST_SPHERE = QStringLiteral("-2.00");
    status->R_DIST_CYLINDER = QStringLiteral("-0.75");
    status->R_DIST_AXIS = QStringLiteral("90");
    status->L_DIST_SPHERE = QStringLiteral("-1.75");
    status->R_NEAR_SPHERE = QStringLiteral("+0.50");
    status->R_NEAR_ADD = QStringLiteral("2.50");
    status->R_DIST_PD = QStringLiteral("31.5");
    status->L_DIST_PD = QStringLiteral("32.0");
    status->R_DIST_ACUITY = QStringLiteral("8/10");
    status->R_DIST_PRISM1 = QStringLiteral("1.00");
    status->R_DIST_BASE1 = QStringLiteral("90");
    status->R_DIST_RB = QStringLiteral("8.6");
    status->R_DIST_DIAMETER = QStringLiteral("14.2");
    return status;
}

// A grab whose field area is drawn: text in several colours, not one flat fill.
bool fieldDrawn(const QImage& picture, const QWidget* root, const QWidget* field)
{
    // A flat fill has one colour and a plain border adds few; the smoothed edges of text bring
    // many more, hence the limit of three.
    return colourCount(picture, areaIn(picture, root, field)) > 3;
}
}

// Each language runs through looks() once, between init() and cleanup(). The screens are shown one
// after another in a window of their own, held in window_, so a screen pointer is good only until
// the next show().
class ClinicalScreensLookTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<Window> window_;
    // Does not own the navigation; a QPointer turns null if the object it points to is destroyed.
    QPointer<NavigationController> navigation_;

    template <class Screen>
    Screen* show(Screen* screen, QSize size = {1024, 1366})
    {
        navigation_ = new NavigationController(new ViewController);
        // The new window is made before the assignment destroys the previous one, so for a moment
        // both exist.
        window_ = showInWindow(navigation_);
        window_->resize(size);
        push(navigation_, screen);
        // Lets layout and painting settle, so that a grab straight after show() has the finished
        // screen.
        flushEvents();
        return screen;
    }

    ClinicalStatusDetailViewController* editor(std::shared_ptr<ClinicalStatus> status)
    {
        auto* screen = Storyboard::instantiate<ClinicalStatusDetailViewController>(QStringLiteral("Main"),
                                                                                    QStringLiteral("clinicalStatus"));
        // Both members are set before the screen is shown, and to the same object: a change made
        // through one is seen through the other.
        screen->copyClinicalStatus = status;
        screen->originalClinicalStatus = status;
        // The wait that follows lasts until the sphere values are there, at most five seconds. Its
        // result is dropped, so after a timeout the caller still gets the screen and its own
        // checks have to fail.
        show(screen);
        (void)QTest::qWaitFor([screen] { return !screen->sphereDataSource.isEmpty(); }, 5000);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        // Needed before any Storyboard::instantiate call below, which finds the screens by name.
        registerOpticalScreens();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore();
        servePrescriptionOffice(server_);
        // Set again before each language, because looks() empties this list halfway to get the
        // read-only editor.
        SettingsController::shared().setTextList(SettingsController::Keys::loggedInUserPermissions,
                                                 {QStringLiteral("CANMODIFYPRESCRIPTION")});
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        // A failed check leaves looks() at once, perhaps while the standard presenter is in place,
        // so the recorder is put back here as well as there.
        AlertPresenter::setCurrent(&AlertRecorder::instance());
        window_.reset();
        // The language is shared by the whole program; left at Italian, it would reach whatever
        // test runs next.
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    void looks_data()
    {
        // The value is both the language to set and the ending of the picture names, so the two
        // runs do not overwrite each other's files.
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }

    void looks()
    {
        QFETCH(QString, language);
        // Set before the first screen is built, so that its texts are made in this language.
        Localization::setLanguage(language);

        // The editor: all distances, then the far tab; glasses and contact lenses; read-only.
        auto* glasses = editor(lookPrescription("GL"));
        QImage picture = grabToImage(window_.get(), "prescription-editor-all-" + language);
        // The fields checked this way are ones that lookPrescription() fills; an empty field could
        // be a flat fill and fail without being broken.
        QVERIFY(fieldDrawn(picture, window_.get(), glasses->field("rFarCylAx")));
        QVERIFY(fieldDrawn(picture, window_.get(), glasses->field("rNearAdd")));
        QCOMPARE(glasses->tabBar->tabText(2), localized("Inter"));
        // Looks for the side label by its colour: more than five pixels close to it must lie
        // within the field's area. The field's own text would not tell whether the label was
        // painted.
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), glasses->tfPerformedByType),
                          clinicalui::sideLabelColour(), 10) > 5);
        // A name longer than its field shows from its first letter, whole in the tooltip.
        QLineEdit* name = glasses->tfPerformedByName;
        QCOMPARE(name->text(), longPerformerName);
        // Guards the checks below: if the name fitted, it would start at its first letter in any
        // case and they would prove nothing.
        QVERIFY2(QFontMetrics(name->font()).horizontalAdvance(longPerformerName) > name->contentsRect().width(),
                 "the name fits: the test shows nothing");
        // QLineEdit puts the cursor at the end when its text is set and scrolls to it, which would
        // show the last letters of a long name.
        QCOMPARE(name->cursorPosition(), 0);
        const int start = name->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(); // where letter 0 is drawn
        // The eight pixels leave room for the margin between the field's edge and its text.
        QVERIFY2(start >= name->contentsRect().left() && start <= name->contentsRect().left() + 8,
                 qPrintable(QStringLiteral("the name starts at x %1").arg(start)));
        QCOMPARE(name->toolTip(), longPerformerName);
        // The tab bar and the screen's own distance are both set to 1, so the grab shows them in
        // agreement.
        glasses->tabBar->setCurrentIndex(1);
        glasses->selectDistanceTab(1);
        flushEvents();
        picture = grabToImage(window_.get(), "prescription-editor-far-" + language);
        QVERIFY(glasses->field("rFarSph")->font().bold());
        // Built from the same localized parts as the label, so the check holds in both languages.
        QCOMPARE(glasses->lfDistance->text(), localized("Glasses") + "-" + localized("Far"));
        QVERIFY(fieldDrawn(picture, window_.get(), glasses->field("rFarPrism1")));

        // A sphere picker under its field, with Clear and Done.
        glasses->field("lFarSph")->setFocus(Qt::MouseFocusReason);
        flushEvents();
        // The panel may be null when nothing is open, so that is tested before its visibility.
        QVERIFY(InputViews::shownPanel() && InputViews::shownPanel()->isVisible());
        picture = grabToImage(window_.get(), "prescription-sphere-picker-" + language);
        QVERIFY(fieldDrawn(picture, window_.get(), InputViews::shownPanel()));
        // Closes the picker before the next editor replaces this window.
        glasses->donePicker();
        flushEvents();

        // The BC alert and the more menu, drawn by the standard presenter.
        AlertPresenter::setCurrent(&AlertPresenter::standard());
        auto* lenses = editor(lookPrescription("CL"));
        // Giving this field the focus opens an alert, where the sphere field above opened a
        // picker.
        lenses->field("rFarBC")->setFocus(Qt::MouseFocusReason);
        flushEvents();
        QVERIFY(lenses->alert && lenses->alert->isShown());
        QCOMPARE(lenses->alert->title(), QStringLiteral("BC OD-FAR"));
        grabToPng(window_.get(), "prescription-bc-alert-" + language);
        // Dismissed before the next grab, or the alert would cover the fields checked there.
        lenses->alert->dismiss();
        flushEvents();
        picture = grabToImage(window_.get(), "prescription-editor-cl-" + language);
        QVERIFY(fieldDrawn(picture, window_.get(), lenses->field("rFarDiameter")));
        lenses->moreButton->trigger();
        flushEvents();
        QVERIFY(lenses->presentedAlert());
        // The count belongs to this case, a contact lens record with the modify permission set; an
        // action added to the menu changes it.
        QCOMPARE(lenses->presentedAlert()->actions().size(), 4);
        grabToPng(window_.get(), "prescription-more-menu-" + language);
        lenses->presentedAlert()->dismiss();
        flushEvents();
        // From here on alerts are recorded again, so one that comes up does not lie over the later
        // pictures.
        AlertPresenter::setCurrent(&AlertRecorder::instance());

        // Emptied before the editor is built; without the permission the same kind of record must
        // open read-only, with its values still drawn.
        SettingsController::shared().setTextList(SettingsController::Keys::loggedInUserPermissions, {});
        auto* readOnly = editor(lookPrescription("GL"));
        picture = grabToImage(window_.get(), "prescription-editor-read-only-" + language);
        QVERIFY(readOnly->isReadOnly());
        QVERIFY(fieldDrawn(picture, window_.get(), readOnly->field("rFarSph")));

        // The history's rows.
        QJsonArray rows;
        // Odd numbers are glasses and even ones contact lenses, created on 11 to 14 February. The
        // id and the date each take n as a single digit, so this loop works up to 9.
        for (int n = 1; n <= 4; ++n) {
            rows.append(QJsonObject{{"ClinicalStatusId", QStringLiteral("3F2504E0-4F89-41D3-9A0C-00000000000%1").arg(n)},
                                    {"ContactId", customer()->ContactId},
                                    {"PrescriptionType", n % 2 ? "GL" : "CL"},
                                    {"CreateTime", "2026-02-1" + QString::number(n) + "T10:00:00"},
                                    {"ExpiryDate", "2028-02-10T10:00:00"},
                                    {"R_DIST_SPHERE", "-1.00"},
                                    {"L_DIST_SPHERE", "-1.25"},
                                    {"R_NEAR_SPHERE", "+1.00"},
                                    {"R_NEAR_ADD", "2.00"},
                                    {"Contacts", QJsonObject{{"FirstName", "Sara"}, {"LastName", "Ferrandi"},
                                                             {"Gender", "F"}, {"IsLegalPerson", false}}}});
        }
        // Set before the history is shown, so that its read finds these four rows.
        server_.on("GET", odataPath + "ClinicalStatus", Reply::json(200, opticalList(rows)));
        auto* history = Storyboard::instantiate<ClinicalStatusViewContoller>(QStringLiteral("Main"), QStringLiteral("history"));
        history->contact = customer();
        history->isAddNewCSEnable = true;
        history->isSlideMenuEnabled = false;
        show(history, {1024, 768});
        // Unlike the wait in editor(), this one fails the test on a timeout, so row 0 is there
        // when its cell is read below.
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 4; }, 10000));
        flushEvents();
        picture = grabToImage(window_.get(), "prescription-history-" + language);
        // The icon is found by its blue. The tolerance of 60 is wider than the 10 used for labels,
        // so paler or blended pixels count too.
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), history->cellForRow(0)->clinicalStatusTypeImage),
                          QColor(0, 122, 255), 60) > 10);
        QVERIFY(history->cellForRow(0)->height() >= 44);

        // The measurements with their units, and the sheet with an external lab and the filter picker.
        auto data = std::make_shared<WorkOrderDetailGlasses>();
        // One record feeds both technical-data screens: the measurements go to the first, the
        // production type and location to the second.
        data->Bridge = 18;
        data->SPDFarRight = 31.5;
        data->SPDFarLeft = 32;
        data->PantoscopicAngle = 8;
        data->ProductionType = QStringLiteral("LE");
        data->ProductionLocationName = QStringLiteral("Laboratorio Como");
        auto* centring = Storyboard::instantiate<TechnicalDataViewController>(QStringLiteral("Main"),
                                                                               QStringLiteral("technicalDataViewController"));
        centring->setOrderDetailGlasses(data);
        show(centring, {1024, 900});
        picture = grabToImage(window_.get(), "technical-data-measurements-" + language);
        // The record sets no decentralization, so this field is checked for its side label's
        // colour and not for a drawn value; the bridge, set to 18, is checked for drawing.
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), centring->field("tfDecentralizationLeft")),
                          clinicalui::sideLabelColour(), 10) > 5);
        QVERIFY(fieldDrawn(picture, window_.get(), centring->field("tfBridge")));
        auto* sheet = Storyboard::instantiate<TechnicalDataSecondViewController>(
            QStringLiteral("Main"), QStringLiteral("technicalDataSecondViewController"));
        // Handed over before the screen is shown, as with the measurements, so that the first
        // picture already has the data.
        sheet->setOrderDetailGlasses(data);
        show(sheet, {1024, 1366});
        sheet->tfCategoriaFiltro->setFocus(Qt::MouseFocusReason);
        flushEvents();
        QVERIFY(InputViews::shownPanel() && InputViews::shownPanel()->isVisible());
        picture = grabToImage(window_.get(), "technical-data-sheet-" + language);
        // The laboratory field must be on show for this record, which has production type "LE" and
        // a laboratory name.
        QVERIFY(sheet->tfLaboratorio->isVisible());
        QVERIFY(fieldDrawn(picture, window_.get(), sheet->sgLaboratorio));
        QCOMPARE(sheet->sgLaboratorio->titleForSegment(1), localized("ExternalLaboratory"));
        // Closes the filter picker while its screen still exists; cleanup() destroys the window
        // next.
        sheet->donePicker();
    }
};

// The .moc include below is needed because a class with Q_OBJECT is declared in this .cpp and not
// in a header.
BREVAN_TEST(ClinicalScreensLookTests)
#include "ClinicalScreensLookTests.moc"
