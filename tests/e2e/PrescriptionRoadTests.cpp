// A customer's new prescription through the app's screens against the simulated store: the
// history opened for her, a glasses prescription made with the pickers and the axis alert, a
// new optician added from the people picker, saved under the store's next number, then found
// at the top of her history and printed: the printed document is the store's document of that
// record. Changed in one value and saved again, the store keeps the same record, changed in
// that value only.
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

#include <QBuffer>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QTemporaryDir>

using namespace e2e_testing;

class PrescriptionRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

    // The text of a PDF's pages, one line per page.
    static QString pdfText(const QByteArray& bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        if (pdf.status() != QPdfDocument::Status::Ready)
            return QStringLiteral("(not a PDF)");
        QString text;
        for (int page = 0; page < pdf.pageCount(); ++page)
            text += pdf.getAllText(page).text() + u'\n';
        return text;
    }

    // The store's own document of a prescription, asked of it as the service is asked.
    static QByteArray storeDocument(StoreOnLoopback& store, const QString& clinicalStatusId)
    {
        FakeHttpServer::Request request;
        request.method = "POST";
        request.path = sim::BackOffice::engineBase.toUtf8() + "GetClinicalStatusReport";
        request.target = request.path;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QJsonDocument(QJsonObject{{"StoreId", 1}, {"ClinicalStatusId", clinicalStatusId}}).toJson();
        const QJsonObject reply = QJsonDocument::fromJson(store.office->answer(request).body).object();
        return QByteArray::fromBase64(reply.value("Document").toString().toLatin1());
    }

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

        // Optician: the picker lists the store's one, and another is added from it.
        tapField(editor->tfPerformedByType);
        chooseValue(editor, localized("Optician"));
        QCOMPARE(editor->tfPerformedByName->text(), QString());
        editor->choosePerformer();
        settle();
        auto* pickerNavigation = qobject_cast<NavigationController*>(editor->presentedViewController());
        QVERIFY(pickerNavigation);
        auto* picker = qobject_cast<PopupSelectorViewController*>(pickerNavigation->topViewController());
        QVERIFY(picker && picker->dataSource);
        QStringList listed;
        for (const auto& user : *picker->dataSource)
            listed << (user ? user->displayName() : QString());
        QCOMPARE(listed, QStringList{QStringLiteral("ottico")});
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
        const QByteArray printed = QByteArray::fromBase64(viewer->binaryData.value_or(QString()).toLatin1());
        QVERIFY(printed.startsWith("%PDF"));
        settle();

        // The printed document is the store's document of that record, and shows what the store
        // keeps: its number, her name, each value.
        const QString id = kept.value("ClinicalStatusId").toString();
        const QString printedText = pdfText(printed);
        QCOMPARE(printedText, pdfText(storeDocument(store, id)));
        QVERIFY2(printedText.contains(QStringLiteral("Prescrizione n. %1").arg(highest + 1)), qPrintable(printedText));
        QVERIFY(printedText.contains(contact->FirstName + u' ' + contact->LastName));
        for (const char* key : {"R_DIST_SPHERE", "R_DIST_CYLINDER", "R_DIST_AXIS", "R_NEAR_SPHERE", "R_NEAR_ADD"})
            QVERIFY2(printedText.contains(QLatin1String(key) + QStringLiteral(": ") + kept.value(QLatin1String(key)).toString()), key);

        // ---- Changed: the left far sphere, saved over the same record ----
        testing_support::pop(navigation);
        settle();
        QCOMPARE(navigation->topViewController(), static_cast<ViewController*>(reopened));
        QVERIFY(reopened->save);
        tapField(reopened->field("lFarSph"));
        chooseValue(reopened, QStringLiteral("-1.25"));
        QVERIFY(reopened->save->isEnabled());
        reopened->save->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(navigation->topViewController() == history, 15000);
        settle();
        QCOMPARE(AlertRecorder::instance().openAlert(), nullptr);

        // The store keeps one record, changed in that value only, under its number.
        const QJsonArray writes = store.office->savedClinicalStatuses();
        QCOMPARE(writes.size(), 2);
        const QJsonObject updated = writes.last().toObject();
        QCOMPARE(updated.value("ClinicalStatusId").toString().toUpper(), id.toUpper());
        QCOMPARE(updated.value("L_DIST_SPHERE").toString(), QStringLiteral("-1.25"));
        // Its modification time is the update's (the same second as the creation, at times).
        const auto timeOf = [](const QJsonObject& record, const char* key) {
            return QDateTime::fromString(record.value(QLatin1String(key)).toString().left(19), Qt::ISODate);
        };
        QVERIFY(timeOf(updated, "ModifyTime").isValid());
        QVERIFY(timeOf(updated, "ModifyTime") >= timeOf(kept, "ModifyTime"));
        QStringList changed;
        for (auto it = updated.begin(); it != updated.end(); ++it) {
            if (kept.value(it.key()) != it.value() && it.key() != QLatin1String("ModifyTime"))
                changed << it.key();
        }
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (!updated.contains(it.key()))
                changed << it.key();
        }
        QCOMPARE(changed, QStringList{"L_DIST_SPHERE"});
        QCOMPARE(history->numberOfRows(), 2);
        QCOMPARE(StateController::shared()._clinicalStatus.first()->L_DIST_SPHERE, std::optional<QString>("-1.25"));
        QCOMPARE(pdfText(storeDocument(store, id)).contains(QStringLiteral("L_DIST_SPHERE: -1.25")), true);
    }
};

BREVAN_TEST(PrescriptionRoadTests)
#include "PrescriptionRoadTests.moc"
