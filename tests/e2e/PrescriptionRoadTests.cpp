// A customer's new prescription through the app's screens against the simulated store: the
// history opened for her, a glasses prescription made with the pickers and the axis alert, a
// new optician added from the people picker, saved under the store's next number, then found
// at the top of her history and printed from what the store kept.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "documents/DocumentDetailViewController.h"
#include "documents/DocumentsScreens.h"
#include "optical/OpticalScreens.h"
#include "optical/clinical/ClinicalStatusDetailViewController.h"
#include "optical/clinical/ClinicalStatusViewContoller.h"
#include "optical/clinical/CustomUITextField.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationItem.h"
#include "records/ClinicalStatus.h"

#include <QTemporaryDir>

using namespace e2e_testing;

class PrescriptionRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

    static void tapField(QLineEdit* field)
    {
        field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    static void chooseValue(ClinicalStatusDetailViewController* editor, const QString& value)
    {
        const QStringList items = editor->pickerItems();
        const int row = int(items.indexOf(value));
        QVERIFY2(row >= 0, qPrintable(value));
        editor->pickerViewSimple->selectRow(row, 0, false);
        editor->didSelectRow(editor->pickerViewSimple, row, 0);
        editor->donePicker();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerOpticalScreens();
        registerDocumentScreens();
        Localization::setLanguage(QStringLiteral("en"));
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aNewPrescriptionIsKeptNumberedAndPrinted()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        // The history of one customer, as her dashboard opens it.
        const QJsonObject customer = store.office->data().customers().at(7).toObject();
        auto contact = std::make_shared<Contact>();
        contact->ContactId = customer.value("ContactId").toString();
        contact->FirstName = customer.value("FirstName").toString();
        contact->LastName = customer.value("LastName").toString();
        auto* history = Storyboard::instantiate<ClinicalStatusViewContoller>(QStringLiteral("Main"), QStringLiteral("history"));
        QVERIFY(history);
        history->contact = contact;
        history->isAddNewCSEnable = true;
        history->isSlideMenuEnabled = false;
        history->loadRecentClinicalStatus = false;
        NavigationController* navigation = SlideMenu::replaceMainScreen(app.customerList(), history);
        QVERIFY(navigation);
        settle();
        QCOMPARE(history->numberOfRows(), 1); // the prescription she came with
        const qint64 highest = 50;            // one seeded prescription per customer

        history->addCSButton->click();
        QVERIFY(AlertRecorder::instance().tap(localized("Glasses")));
        auto* editor = qobject_cast<ClinicalStatusDetailViewController*>(navigation->topViewController());
        QVERIFY(editor);
        settle();
        QVERIFY(!editor->sphereDataSource.isEmpty());

        // Optician; the store has none yet, so one is added from the picker.
        tapField(editor->tfPerformedByType);
        chooseValue(editor, localized("Optician"));
        QCOMPARE(editor->tfPerformedByName->text(), QString());
        editor->choosePerformer();
        settle();
        auto* pickerNavigation = qobject_cast<NavigationController*>(editor->presentedViewController());
        QVERIFY(pickerNavigation);
        auto* picker = qobject_cast<PopupSelectorViewController*>(pickerNavigation->topViewController());
        QVERIFY(picker && picker->dataSource && picker->dataSource->isEmpty());
        QCOMPARE(picker->dataSourceType, QStringLiteral("SecuritySystemUser_OP"));
        picker->itemSelectedCallback(QStringLiteral("Giulia Ottica"), std::nullopt);
        editor->dismiss(false);
        settle();
        QCOMPARE(editor->tfPerformedByName->text(), QStringLiteral("Giulia Ottica"));

        // Far sphere -2.00 with a cylinder of -0.75 at 90 degrees; near sphere +0.50.
        tapField(editor->field("rFarSph"));
        chooseValue(editor, QStringLiteral("-2.00"));
        tapField(editor->field("rFarCylAx"));
        chooseValue(editor, QStringLiteral("-0.75"));
        QVERIFY(AlertRecorder::instance().fillTextField(0, QStringLiteral("90")));
        QVERIFY(AlertRecorder::instance().tap(localized("Apply")));
        tapField(editor->field("rNearSph"));
        chooseValue(editor, QStringLiteral("+0.50"));
        QCOMPARE(editor->field("rNearAdd")->text(), QStringLiteral("2.50"));
        editor->save->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(navigation->topViewController() == history, 15000);
        settle();

        // What the store kept.
        const QJsonArray saved = store.office->savedClinicalStatuses();
        QCOMPARE(saved.size(), 1);
        const QJsonObject kept = saved.first().toObject();
        QCOMPARE(kept.value("ClinicalStatusNumber").toInteger(), highest + 1);
        QCOMPARE(kept.value("ContactId").toString().toUpper(), contact->ContactId.toUpper());
        QCOMPARE(kept.value("PrescriptionType").toString(), QStringLiteral("GL"));
        QCOMPARE(kept.value("R_DIST_SPHERE").toString(), QStringLiteral("-2.00"));
        QCOMPARE(kept.value("R_DIST_CYLINDER").toString(), QStringLiteral("-0.75"));
        QCOMPARE(kept.value("R_DIST_AXIS").toString(), QStringLiteral("90"));
        QCOMPARE(kept.value("R_NEAR_SPHERE").toString(), QStringLiteral("+0.50"));
        QCOMPARE(kept.value("R_NEAR_ADD").toString(), QStringLiteral("2.50"));
        QCOMPARE(kept.value("PERFORMED_BY_TYPE").toString(), QStringLiteral("OP"));
        QCOMPARE(kept.value("PERFORMED_BY_NAME").toString(), QStringLiteral("Giulia Ottica"));
        QCOMPARE(kept.value("MeasurementMethod").toString(), QStringLiteral("T"));
        QVERIFY(!kept.value("OpticianId").toString().isEmpty());

        // Back in her history, newest first; opened and printed from the store's copy.
        QCOMPARE(history->numberOfRows(), 2);
        const auto first = StateController::shared()._clinicalStatus.first();
        QCOMPARE(first->ClinicalStatusNumber, highest + 1);
        QCOMPARE(first->Optician ? first->Optician->userName : std::nullopt, std::optional<QString>("Giulia Ottica"));
        history->selectRow(0);
        auto* reopened = qobject_cast<ClinicalStatusDetailViewController*>(navigation->topViewController());
        QVERIFY(reopened);
        settle();
        QCOMPARE(reopened->field("rFarCylAx")->text(), QStringLiteral("-0.75x90"));
        QCOMPARE(reopened->tfPerformedByName->text(), QStringLiteral("Giulia Ottica"));
        reopened->printPrescription();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DocumentDetailViewController*>(navigation->topViewController()), 15000);
        auto* viewer = qobject_cast<DocumentDetailViewController*>(navigation->topViewController());
        QCOMPARE(viewer->viewTitle, std::optional<QString>("Prescription.pdf"));
        QVERIFY(QByteArray::fromBase64(viewer->binaryData.value_or(QString()).toLatin1()).startsWith("%PDF"));
        settle();
    }
};

BREVAN_TEST(PrescriptionRoadTests)
#include "PrescriptionRoadTests.moc"
