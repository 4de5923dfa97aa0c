// A customer's dashboard through the app's screens against the simulated store: her sales as the
// store's receipts add them up, her appointments' badge, a new appointment made from the
// dashboard that the back office keeps, and a prospect taken at the counter with its e-mail.
// The store's privacy: a consent request waiting at the till signed on the pad and kept so; a
// customer's changed consent signed, its report made and kept by the store, and mailed to her.
#include "SignOnPad.h"
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "customers/AppointmentContact.h"
#include "customers/AppointmentsViewController.h"
#include "customers/AuthorizationDetailViewController.h"
#include "customers/CustomerDashboardViewController.h"
#include "customers/EditViewController.h"
#include "customers/ProspectViewController.h"
#include "documents/DocumentDetailViewController.h"
#include "documents/DocumentView.h"
#include "documents/DocumentsScreens.h"
#include "documents/DocumentsViewController.h"
#include "platform/EventScreens.h"
#include "platform/EventStore.h"
#include "platform/Localization.h"
#include "platform/Switch.h"
#include "platform/TabBarItem.h"
#include "records/Formatting.h"
#include "ui/SignatureWriterViewController.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace e2e_testing;

// Each test starts a simulated store and an app window of its own, so what one test saves is not
// in the next one's store. Shared between them are the journal's folder, the settings made in
// initTestCase and static state such as the recorded alerts, which each test clears first.
// Expected values are mostly worked out from the store's data, and the results are read back from
// the store's office.
class CustomerDashboardRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

    // Her dashboard, opened by a tap on her row of the customer list; null when she is not listed.
    static CustomerDashboardViewController* openDashboard(AppWindow& app, const QJsonObject& customer)
    {
        MasterViewController* list = app.customerList();
        if (!list)
            return nullptr;
        int row = -1;
        // The list's rows begin with the last name, then the first name, as in "Conti Lia"; the
        // order here must follow that.
        const QString name = customer.value("LastName").toString() + u' ' + customer.value("FirstName").toString();
        // The loop does not stop at a match, so when several rows begin with the same name the
        // last of them is opened. Tests should pick a customer whose name is not the beginning of
        // another's.
        for (int n = 0; n < list->tableView->count(); ++n) {
            if (list->tableView->item(n)->text().startsWith(name))
                row = n;
        }
        if (row < 0)
            return nullptr;
        // The click goes to a point of the viewport, so the row is first brought into view.
        list->tableView->scrollToItem(list->tableView->item(row));
        QTest::mouseClick(list->tableView->viewport(), Qt::LeftButton, {},
                          list->tableView->visualItemRect(list->tableView->item(row)).center());
        CustomerDashboardViewController* dashboard = nullptr;
        // The condition assigns and tests at once: each try stores the cast of the top screen, and
        // the wait ends when it is no longer null. With no time given, QTest waits up to five
        // seconds; after that the caller gets null.
        if (!QTest::qWaitFor([&] {
                return (dashboard = qobject_cast<CustomerDashboardViewController*>(app.mainNavigation()->topViewController()));
            }))
            return nullptr;
        settle();
        return dashboard;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        registerDocumentScreens();
        Localization::setLanguage(QStringLiteral("en"));
        EventStore::setStorageFile({});
        // The event store's access is set to full here once for all the tests, and not asked for
        // on the way to the appointments.
        EventStore::setAuthorizationStatus(EventStore::AuthorizationStatus::FullAccess);
    }

    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void herDashboardAppointmentsAndAProspect()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        MasterViewController* list = app.customerList();
        QVERIFY(list);

        // The fifth customer of the store: her receipts, as the store keeps them.
        const sim::StoreData& data = store.office->data();
        const QJsonObject customer = data.customers().at(4).toObject();
        const QString contactId = customer.value("ContactId").toString();
        double total = 0;
        int count = 0;
        for (const QJsonValue& value : data.pastReceipts()) {
            const QJsonObject receipt = value.toObject();
            // Ids are compared without regard to case, since the same id may be written in
            // capitals in one place and in small letters in another.
            if (receipt.value("ContactId").toString().compare(contactId, Qt::CaseInsensitive) != 0)
                continue;
            // The sign turns a receipt into an addition or a subtraction, and a receipt without
            // one counts as +1. Receipts of 200 and 50, the second with sign -1, give a total of
            // 150.
            total += receipt.value("TotalAmount").toDouble() * receipt.value("TransactionSign").toInt(1);
            // A receipt with a negative sign counts as well, so the average of the example above
            // is 150 / 2 = 75.
            ++count;
        }
        CustomerDashboardViewController* dashboard = openDashboard(app, customer);
        QVERIFY(dashboard);

        // Her sales, added up as the store's receipts say (the store has some for her); her two
        // appointments of the window.
        QVERIFY2(count > 0, "the fifth customer has receipts in the store's data");
        const QString euro = QStringLiteral("\u20AC");
        QCOMPARE(dashboard->lfTotalSales->text(), formatAmount(total) + euro);
        // The division relies on the check above that she has receipts; with a count of zero there
        // would be no average to compare.
        QCOMPARE(dashboard->lfAvgSales->text(), formatAmount(total / count) + euro);
        // The space after the number matters: without it a count of 1 would also accept a text
        // that begins with 12.
        QVERIFY(dashboard->lfNumberOfSales->text().startsWith(QString::number(count) + u' '));
        QCOMPARE(dashboard->tabBar->item(CustomerDashboardViewController::kAppointmentsTag)->badgeValue(), QStringLiteral("2"));

        // Her appointments, and a new one for her.
        dashboard->tabBar->button(CustomerDashboardViewController::kAppointmentsTag)->click();
        AppointmentsViewController* appointments = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            return (appointments = qobject_cast<AppointmentsViewController*>(app.mainNavigation()->topViewController()));
        }));
        // The rows may come after the screen is shown, so their number is waited for; it has to be
        // the same two that the badge announced.
        QTRY_COMPARE_WITH_TIMEOUT(appointments->tableView->count(), 2, 15000);
        QCOMPARE(appointments->rowTexts(0).first,
                 QStringLiteral("Ritiro occhiali - ") + customer.value("FirstName").toString() + u' '
                     + customer.value("LastName").toString());
        // The editor is presented in a navigation controller of its own over the appointments, so
        // it is reached through the presented controller and not through the main navigation.
        appointments->addNewAppointment();
        auto* editorNavigation = qobject_cast<NavigationController*>(appointments->presentedViewController());
        QVERIFY(editorNavigation);
        auto* editor = qobject_cast<EventEditViewController*>(editorNavigation->topViewController());
        QVERIFY(editor);
        // The day is counted from the store's own today and not from the computer's clock, so the
        // appointment stays in step with the simulated data. It runs from 11:00 to 11:45.
        const QDateTime start(data.today().addDays(2), QTime(11, 0));
        editor->tfTitle->setText(QStringLiteral("Prova lenti a contatto"));
        editor->dtStart->setDateTime(start);
        editor->dtEnd->setDateTime(start.addSecs(45 * 60));
        editor->done();
        // Saving leads past the appointments list straight back to the dashboard, and to the same
        // object as before, since the pointers are compared.
        QVERIFY(QTest::qWaitFor([&] { return app.mainNavigation()->topViewController() == dashboard; }, 15000));
        settle();
        const QJsonArray kept = store.office->appointmentList();
        // This is the store's list and not hers alone, which is why it holds four while her badge
        // will say three. The new appointment is expected at its end.
        QCOMPARE(kept.size(), 4);
        const QJsonObject made = kept.last().toObject();
        QCOMPARE(made.value("Subject").toString(), QStringLiteral("Prova lenti a contatto"));
        QCOMPARE(made.value("ContactId").toString().toUpper(), contactId.toUpper());
        // Dates travel as local time with no zone after them, so the start ends in T11:00:00 and
        // the end in T11:45:00.
        QCOMPARE(made.value("StartDate").toString(), start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        QCOMPARE(made.value("EndDate").toString(), start.addSecs(45 * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        QCOMPARE(made.value("StoreId").toInteger(), data.storeId());
        // Back on her dashboard: three appointments now.
        QTRY_COMPARE(dashboard->tabBar->item(CustomerDashboardViewController::kAppointmentsTag)->badgeValue(), QStringLiteral("3"));

        // A prospect at the counter.
        auto* prospect = Storyboard::instantiate<ProspectViewController>(QStringLiteral("Main"), QStringLiteral("prospectViewController"));
        app.mainNavigation()->pushViewController(prospect, false);
        // The pushed screen gets its pending events handled before the test writes into its fields
        // and turns its switch.
        testing_support::flushEvents();
        prospect->tfFirstName->setText(QStringLiteral("Lia"));
        prospect->tfLastName->setText(QStringLiteral("Conti"));
        prospect->tfEmail->setText(QStringLiteral("lia.conti@mail.example"));
        prospect->tfTel->setText(QStringLiteral("+39 333 1112223"));
        prospect->swAuthSensitiveData->setOn(true);
        prospect->addNewProspect();
        // The e-mail is the sign that the work is done: the prospect is read right after it, so
        // the store must have kept the prospect by the time the mail is sent.
        QVERIFY(QTest::qWaitFor([&] { return !store.office->sentEmails().isEmpty(); }, 15000));
        settle();
        QCOMPARE(store.office->prospects().size(), 1);
        const QJsonObject taken = store.office->prospects().first().toObject();
        QCOMPARE(taken.value("FirstName").toString(), QStringLiteral("Lia"));
        QCOMPARE(taken.value("Tel").toString(), QStringLiteral("+39 333 1112223"));
        QCOMPARE(taken.value("AuthSensitiveData").toBool(), true);
        const QJsonObject mail = store.office->sentEmails().last().toObject();
        QCOMPARE(mail.value("Email").toString(), QStringLiteral("lia.conti@mail.example"));
        QCOMPARE(mail.value("ReportType").toString(), QStringLiteral("EMAIL_PRS"));
        // The form is emptied once the prospect is taken, ready for the next person at the
        // counter.
        QCOMPARE(prospect->tfFirstName->text(), QString());
        // The message of success is the one alert allowed here. Any other fails the test and is
        // printed with its title; no alert at all passes too.
        for (const auto& alert : AlertRecorder::instance().alerts())
            QVERIFY2(alert.title == QStringLiteral("Brevan") && alert.message == localized(QStringLiteral("The email was sent successfully!")),
                     qPrintable(alert.title + QStringLiteral(": ") + alert.message));
        // The contact of the appointments is held outside this test's objects, so it is let go
        // here; otherwise the next test would start with this customer still set.
        appointmentContact.reset();
    }

    // Her documents, from her dashboard: each opens in the viewer as the file its name says, a
    // scanned page as a picture, a report of the store as a PDF.
    void herDocumentsOpen()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const QJsonObject customer = store.office->data().customers().first().toObject();
        QStringList names;
        for (const QJsonValue& document : store.office->data().documents()) {
            if (document.toObject().value("ContactId").toString().compare(customer.value("ContactId").toString(), Qt::CaseInsensitive) == 0)
                names << document.toObject().value("Name").toString();
        }
        // At least one PDF and one picture are required among her documents, or the loop below
        // would pass without trying both ways of showing a file.
        QVERIFY(std::any_of(names.cbegin(), names.cend(), [](const QString& name) { return name.endsWith(".pdf"); }));
        QVERIFY(std::any_of(names.cbegin(), names.cend(), [](const QString& name) { return name.endsWith(".jpg"); }));
        CustomerDashboardViewController* dashboard = openDashboard(app, customer);
        QVERIFY(dashboard);
        dashboard->tabBar->button(CustomerDashboardViewController::kDocumentsTag)->click();
        DocumentsViewController* documents = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            return (documents = qobject_cast<DocumentsViewController*>(app.mainNavigation()->topViewController()));
        }));
        // The cast is there because rowCount() is an int while the list's size is a wider type,
        // and the comparison wants both alike.
        QTRY_COMPARE_WITH_TIMEOUT(documents->tableView->rowCount(), int(names.size()), 15000);
        settle();
        // Each round opens one row, checks the viewer and goes back, so the next click finds the
        // table on top again.
        for (int row = 0; row < documents->tableView->rowCount(); ++row) {
            documents->tableView->scrollToItem(documents->tableView->item(row, 0));
            QTest::mouseClick(documents->tableView->viewport(), Qt::LeftButton, {},
                              documents->tableView->visualRect(documents->tableView->model()->index(row, 0)).center());
            // The pointer starts as null in every round and the previous viewer has been popped,
            // so the wait can only end on the viewer opened by this click.
            DocumentDetailViewController* viewer = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                return (viewer = qobject_cast<DocumentDetailViewController*>(app.mainNavigation()->topViewController()));
            }));
            settle();
            // The order of the rows is not assumed: the viewer's own title says which document was
            // opened, and the kind expected is worked out from that name.
            const QString name = viewer->viewTitle.value_or(QString());
            QVERIFY2(names.contains(name), qPrintable(name));
            // Whatever does not end in .pdf is expected as a picture, so a document of a third
            // kind in the store's data would need a case of its own here.
            const DocumentView::Kind expected = name.endsWith(".pdf") ? DocumentView::Kind::Pdf : DocumentView::Kind::Picture;
            // The viewer may be on top before its file is loaded, so the kind is waited for and
            // not read once.
            QTRY_COMPARE_WITH_TIMEOUT(viewer->webView->kind(), expected, 15000);
            QVERIFY(viewer->printButton->isEnabled());
            // Alerts are looked at in every round, so a failure names the document that raised it.
            for (const auto& alert : AlertRecorder::instance().alerts())
                QFAIL(qPrintable(name + QStringLiteral(": ") + alert.message));
            app.mainNavigation()->popViewController(false);
            settle();
        }
    }

    // The store's consent requests waiting at the till: one is opened, its consents given and
    // signed on the pad; the store keeps it signed with them, and lists it no more.
    void aConsentRequestOfTheStoreIsSigned()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder& alerts = AlertRecorder::instance();
        alerts.clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        auto* requests = Storyboard::instantiate<AuthorizationRequestsViewController>(
            QStringLiteral("Main"), QStringLiteral("authorizationRequestsViewController"));
        QVERIFY(requests);
        // The requests take the place of the customer list as the main screen. The navigation
        // controller returned here is the one the later steps work on, for the consent, the pad
        // and the way back.
        NavigationController* navigation = SlideMenu::replaceMainScreen(app.customerList(), requests);
        QVERIFY(navigation);
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(requests->tableView->count(), 3, 15000);
        QStringList reasons;
        for (int row = 0; row < requests->tableView->count(); ++row)
            reasons << requests->tableView->item(row)->text();
        // The reason serves as the request's identity from here on: as the consent's title, in
        // what the store keeps, and in the search of the list at the end. It must therefore be
        // different from the other two.
        const QString reason = reasons.at(1);
        QVERIFY2(reason.startsWith(QStringLiteral("Privacy - ")), qPrintable(reason));

        // The second: opened by a tap, the required consent and the marketing analysis given,
        // then her signature.
        QListWidgetItem* item = requests->tableView->item(1);
        QTest::mouseClick(requests->tableView->viewport(), Qt::LeftButton, {}, requests->tableView->visualItemRect(item).center());
        // There is no wait here: the consent screen has to be on top as soon as the click returns.
        auto* consent = qobject_cast<AuthorizationDetailViewController*>(navigation->topViewController());
        QVERIFY(consent);
        QCOMPARE(consent->title(), reason);
        // A click turns a switch over and does not set it, so both consents must start as not
        // given for the store to end up with true for them.
        QTest::mouseClick(consent->svAuthSensitiveData.control.data(), Qt::LeftButton);
        QTest::mouseClick(consent->svAuthMarketingAnalysis.control.data(), Qt::LeftButton);
        QVERIFY(tapBarItem(*app.window(), QStringLiteral("nextButton")));
        auto* pad = qobject_cast<SignatureWriterViewController*>(navigation->topViewController());
        QVERIFY(pad);
        signOnPad(pad);
        // The way back to the requests is what shows that the signing has ended, so the store is
        // read only after it. The cast gives both sides of the comparison one type.
        QTRY_COMPARE_WITH_TIMEOUT(navigation->topViewController(), static_cast<ViewController*>(requests), 15000);
        settle();
        QCOMPARE(alerts.count(), 0);

        // What the store keeps: that request, signed with the consents given.
        const QJsonArray signedRequests = store.office->signedRequests();
        QCOMPARE(signedRequests.size(), 1);
        const QJsonObject kept = signedRequests.first().toObject();
        QCOMPARE(kept.value("Reason").toString(), reason);
        QCOMPARE(kept.value("AuthSensitiveData").toBool(), true);
        QCOMPARE(kept.value("AuthMarketingAnalysis").toBool(), true);
        // The two switches not touched must reach the store as not given; this would catch
        // consents sent in the wrong order or all set together.
        QCOMPARE(kept.value("AuthMarketingNotifications").toBool(), false);
        QCOMPARE(kept.value("AuthThirdPartiesAnalysis").toBool(), false);
        // With this option the decoding fails on a character that is not base64; by default it
        // would be skipped and a damaged signature could still pass.
        const auto png = QByteArray::fromBase64Encoding(kept.value("Signature").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        // A PNG file starts with the byte 0x89 and the letters PNG. The result is tested before it
        // is opened, because a failed decoding holds no bytes.
        QVERIFY(png && (*png).startsWith("\x89PNG"));

        // Read again: the two still waiting.
        requests->initData();
        settle();
        // Three requests were waiting and one is signed, so two remain. The search by its exact
        // reason then shows that it was the signed one that left the list.
        QCOMPARE(requests->tableView->count(), 2);
        QVERIFY(requests->tableView->findItems(reason, Qt::MatchExactly).isEmpty());
    }

    // A store that makes a privacy report of its marketing consents: a customer's changed
    // consent is signed on the pad, the store makes and keeps the report, and mails it to her.
    void herChangedConsentIsReportedAndMailed()
    {
        StoreOnLoopback store;
        sim::StoreData& data = store.office->data();
        // The report types are set before the app is configured and signs in, so that it finds
        // them in the store's setup from the start. This is why the data is taken here by a
        // reference that can be changed.
        data.setSetupValue(QStringLiteral("AuthMarketingAnalysisReportType"), QStringLiteral("MRK"));
        data.setSetupValue(QStringLiteral("AuthMarketingNotificationsReportType"), QStringLiteral("MRK"));
        store.configure();
        AppWindow app;
        AlertRecorder& alerts = AlertRecorder::instance();
        alerts.clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        // The sixth customer (no other has her e-mail, or the save would name that one as a
        // duplicate), her editor from her dashboard; the marketing analysis turned.
        const QJsonObject customer = data.customers().at(5).toObject();
        const QString email = customer.value("Email").toString();
        QCOMPARE(std::count_if(data.customers().begin(), data.customers().end(), [&email](const QJsonValue& other) {
                     return other.toObject().value("Email").toString().compare(email, Qt::CaseInsensitive) == 0;
                 }),
                 1);
        const QString contactId = customer.value("ContactId").toString();
        CustomerDashboardViewController* dashboard = openDashboard(app, customer);
        QVERIFY(dashboard);
        QVERIFY(tapBarItem(*app.window(), QStringLiteral("editClinicalStatusButton")));
        // A QPointer turns null by itself when its object is deleted. The end of the test relies
        // on this to see that the editor is gone.
        QPointer<EditViewController> editor;
        QVERIFY(QTest::qWaitFor([&] { return (editor = qobject_cast<EditViewController*>(app.mainNavigation()->topViewController())); }));
        settle();
        // The starting value comes from the store's data, and what follows is compared with its
        // opposite, so the test holds whether the customer had given this consent or not.
        const bool analysis = customer.value("AuthMarketingAnalysis").toBool();
        QCOMPARE(editor->authMarketingAnalysis->isOn(), analysis);
        QTest::mouseClick(editor->authMarketingAnalysis.data(), Qt::LeftButton);
        QCOMPARE(editor->authMarketingAnalysis->isOn(), !analysis);

        // Save: the pad for her signature, then the store's report, then the choice.
        QVERIFY(tapBarItem(*app.window(), QStringLiteral("save")));
        SignatureWriterViewController* pad = nullptr;
        // When the pad does not come, the alerts shown so far are printed before the test fails,
        // since they may tell what stopped the save.
        if (!QTest::qWaitFor([&] { return (pad = qobject_cast<SignatureWriterViewController*>(app.mainNavigation()->topViewController())); }, 15000)) {
            for (const auto& alert : alerts.alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("no signature pad");
        }
        signOnPad(pad);
        // The count is tested first because an empty list has no last alert. The choice is
        // recognised by its title in the current language, so an alert about something else keeps
        // the wait going.
        if (!QTest::qWaitFor([&] { return alerts.count() > 0 && alerts.last().title == localized(QStringLiteral("Privacy Report")); }, 15000)) {
            for (const auto& alert : alerts.alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("no choice of the privacy report");
        }
        const QJsonArray reports = store.office->dataReports();
        // The report must already be with the store when the choice is shown: it is read here with
        // no further wait, before a way of delivering it is chosen.
        QCOMPARE(reports.size(), 1);
        const QJsonObject report = reports.first().toObject();
        QCOMPARE(report.value("ReportType").toString(), QStringLiteral("MRK"));
        QCOMPARE(report.value("ContactId").toString().toUpper(), contactId.toUpper());
        // The report carries the id of the user who signed in, not that of the customer. Both
        // sides are put in capitals so that the case of the letters does not count.
        QCOMPARE(report.value("UserId").toString().toUpper(),
                 data.user(demoUser).value().value("UserId").toString().toUpper());
        // Just the size of the signature is checked, which shows that one came with the request;
        // its picture is not looked at.
        QVERIFY(report.value("SignatureBytes").toInteger() > 0);

        // By e-mail: to her address, with the store's report as its attachment.
        QVERIFY(alerts.tap(localized(QStringLiteral("Send by email"))));
        QVERIFY(QTest::qWaitFor([&] { return !store.office->sentEmails().isEmpty(); }, 15000));
        const QJsonObject mail = store.office->sentEmails().last().toObject();
        // The type of the mail differs from that of the report it carries: EMAIL_PRV here, MRK for
        // the report, and EMAIL_PRS for the prospect's mail in the first test.
        QCOMPARE(mail.value("ReportType").toString(), QStringLiteral("EMAIL_PRV"));
        QCOMPARE(mail.value("Email").toString(), email);
        const QJsonArray attachments = mail.value("Attachments").toArray();
        QCOMPARE(attachments.size(), 1);
        // The attachment is named after the alert's title in the current language with .pdf added,
        // so in English it is "Privacy Report.pdf".
        QCOMPARE(attachments.first().toObject().value("Name").toString(), localized(QStringLiteral("Privacy Report")) + ".pdf");
        const QByteArray document = QByteArray::fromBase64(attachments.first().toObject().value("Bytes").toString().toLatin1());
        QVERIFY(document.startsWith("%PDF"));
        // Latin-1 turns each byte into one character, so the whole file can be searched as text.
        // The type followed by her id ties the attachment to this customer's report, and the case
        // of the id is ignored.
        QVERIFY(QString::fromLatin1(document).contains(QStringLiteral("MRK ") + contactId, Qt::CaseInsensitive));

        // The save ends on the customer list; the store keeps her consent as changed.
        if (!QTest::qWaitFor([&] { return !editor && app.customerList(); }, 15000)) {
            for (const auto& alert : alerts.alerts())
                qWarning().noquote() << "alert:" << alert.title << alert.message;
            QFAIL("the save did not end");
        }
        settle();
        // The customer is asked for again by her id, because the object taken at the start is a
        // copy from before the save and still holds the old consent.
        QCOMPARE(data.customerById(contactId).value().value("AuthMarketingAnalysis").toBool(), !analysis);
    }
};

BREVAN_TEST(CustomerDashboardRoadTests)
#include "CustomerDashboardRoadTests.moc"
