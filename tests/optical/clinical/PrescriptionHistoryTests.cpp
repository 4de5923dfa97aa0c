// The prescription history in its three modes against a fake back office: the rows, the
// store-wide pages, a customer's list with its add button and type sheet, and the
// configurator's choice handed back.
#include "ClinicalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "optical/clinical/CustomUITextField.h"
#include "optical/clinical/ClinicalStatusDetailViewController.h"
#include "optical/clinical/ClinicalStatusViewContoller.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrlQuery>

using namespace clinical_testing;
using namespace testing_support;

namespace {
// Builds one list row as the back office would send it. Everything that differs between rows comes
// from number, so a test can work out the expected id and date from it.
QJsonObject historyRow(int number, const QString& type, bool legalPerson = false)
{
    // The id ends in number padded with zeros to twelve decimal digits, which keeps ids distinct.
    // The month is 1 + number % 9, so it stays between 1 and 9 and fits the single digit after
    // "2026-0": row 1 is dated February, row 8 September, row 9 January.
    QJsonObject row{{"ClinicalStatusId", QStringLiteral("3F2504E0-4F89-41D3-9A0C-%1").arg(number, 12, 10, QLatin1Char('0'))},
                    {"ClinicalStatusNumber", number},
                    {"StoreId", 12},
                    {"ContactId", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                    {"CreateTime", QStringLiteral("2026-0%1-15T10:00:00").arg(1 + number % 9)},
                    {"ExpiryDate", "2028-01-15T10:00:00"},
                    {"R_DIST_SPHERE", "-1.00"},
                    {"L_DIST_SPHERE", "-1.25"},
                    {"Contacts", QJsonObject{{"ContactId", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                             {"FirstName", "Sara"},
                                             {"LastName", legalPerson ? "Ottica Srl" : "Ferrandi"},
                                             {"IsLegalPerson", legalPerson}}}};
    // An empty type leaves the key out altogether instead of sending an empty string, which is how
    // a test gets a record without a type.
    if (!type.isEmpty())
        row.insert("PrescriptionType", type);
    return row;
}

// Rows are numbered from `from` to from + count - 1, odd ones as GL and even ones as CL. A count
// of 0 gives the empty array that serves as an empty page.
QJsonArray historyRows(int count, int from = 1)
{
    QJsonArray rows;
    for (int n = from; n < from + count; ++n)
        rows.append(historyRow(n, n % 2 ? "GL" : "CL"));
    return rows;
}

// Derives from QObject because the configurator test hands it over as a QObject* inside a
// QVariant. It keeps the shared pointer itself, so the test can check identity and not just equal
// contents.
struct ChoiceRecorder : QObject, ClinicalStatusViewContollerDelegate
{
    std::shared_ptr<ClinicalStatus> chosen;
    void clinicalStatusSelected(std::shared_ptr<ClinicalStatus> status) override { chosen = status; }
};
}

class PrescriptionHistoryTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<Window> window_;
    // A QPointer does not own the controller and turns null once the controller is destroyed.
    QPointer<NavigationController> navigation_;

    // Answers the store's list with `first` rows for the first page and `next` rows per later page.
    void serveStoreList(int first, int next)
    {
        // A test may call this again to change the answers midway, and relies on the newest
        // matching handler being the one that replies.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "GET" && request.path == odataPath + "ClinicalStatus";
        }, [first, next](const FakeHttpServer::Request& request) {
            // Decoded first, so that the "$" and the spaces can be searched for literally.
            const QString target = QUrl::fromPercentEncoding(request.target);
            const bool firstPage = target.contains(QStringLiteral("$skip=0"));
            // Takes the text between "$skip=" and the next space. The digits must run up to a
            // space or the end of the target, because toInt returns 0 for anything else.
            const int skip = target.section(QStringLiteral("$skip="), 1).section(QLatin1Char(' '), 0, 0).toInt();
            // Later pages continue the numbering: with skip = 100 and next = 20 the rows are
            // numbered 101 to 120.
            return Reply::json(200, opticalList(firstPage ? historyRows(first) : historyRows(next, skip + 1)));
        });
    }

    // Puts the history screen into a shown window. The configure callback runs before the push, so
    // the customer, the delegate and the flags are already set when the screen appears and sends
    // its first request.
    ClinicalStatusViewContoller* open(const std::function<void(ClinicalStatusViewContoller*)>& configure = {})
    {
        auto* history = Storyboard::instantiate<ClinicalStatusViewContoller>(QStringLiteral("Main"), QStringLiteral("history"));
        if (!history)
            return nullptr;
        if (configure)
            configure(history);
        // A plain controller sits at the root, so the history is a pushed screen, as it is when
        // opened from another one.
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        window_->resize(1024, 768);
        push(navigation_, history);
        return history;
    }

    // The needle is matched as a plain substring of the decoded target, so write it with a literal
    // "$" and unescaped spaces.
    int countRequests(const QByteArray& needle) const
    {
        int count = 0;
        for (const auto& request : server_.requests())
            count += QUrl::fromPercentEncoding(request.target).contains(QString::fromLatin1(needle)) ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore();
        servePrescriptionOffice(server_);
        // The recorder is shared by all tests, so alerts left from an earlier one would upset the
        // checks on count() and last().
        AlertRecorder::instance().clear();
    }
    void cleanup()
    {
        // The window goes before the events are flushed, so that whatever its teardown posts is
        // handled before the next test starts.
        window_.reset();
        flushEvents();
    }

    void theStoreListComesInPagesOneAtATime()
    {
        serveStoreList(100, 20);
        auto* history = open();
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 100; }, 10000));
        QVERIFY(!history->navigationItem()->rightBarButtonItem());
        // Row 99 is the last of the 100 loaded rows, and showing it is what triggers the next
        // page.
        history->willDisplayRow(99);
        history->willDisplayRow(99); // the page is still on its way: nothing more is asked
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 120; }, 10000));
        QCOMPARE(countRequests("$top=20&$skip=100"), 1);
        QCOMPARE(history->cellForRow(119)->tfTitle->text().isEmpty(), false);

        // An empty page stops the paging until the next appearance starts again from 100.
        serveStoreList(100, 0);
        // The answer to this request is empty, so the row count cannot show that it arrived. The
        // test waits for the pending flag to drop instead.
        history->willDisplayRow(119);
        QVERIFY(QTest::qWaitFor([history] { return !history->isPageRequestPending(); }, 10000));
        QVERIFY(!history->lastRequestReturnData);
        QCOMPARE(history->numberOfRows(), 120);
        history->willDisplayRow(119);
        QCOMPARE(countRequests("$skip=120"), 1);
        // Covering the history and uncovering it again makes it appear a second time. That reloads
        // the first page, so the list falls from 120 rows back to 100, and the flag that allows
        // paging is set again.
        push(navigation_, new ViewController);
        pop(navigation_);
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 100; }, 10000));
        QVERIFY(history->lastRequestReturnData);
    }

    void aShortListAsksForNoPage()
    {
        // 99 is one row short of a full first page, which tells the screen that there is nothing
        // further to fetch.
        serveStoreList(99, 20);
        auto* history = open();
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 99; }, 10000));
        history->willDisplayRow(98);
        // A request that must not happen cannot be waited for, so a wrong one gets 50 ms to reach
        // the server before the count.
        QTest::qWait(50);
        QCOMPARE(countRequests("$top=20"), 0);
    }

    void rowsShowTypeDistancesCustomerAndDate()
    {
        server_.on("GET", odataPath + "ClinicalStatus",
                   Reply::json(200, opticalList({historyRow(1, "GL"), historyRow(2, ""), historyRow(3, "CL", true)})));
        auto* history = open([](ClinicalStatusViewContoller* screen) {
            screen->contact = customer();
            screen->isAddNewCSEnable = true;
            screen->isSlideMenuEnabled = false;
        });
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 3; }, 10000));
        QCOMPARE(history->cellForRow(0)->iconName, QStringLiteral("glasses"));
        // A record without a type gets the lens icon, yet its title has nothing before the dash,
        // as the check on " - " shows.
        QCOMPARE(history->cellForRow(1)->iconName, QStringLiteral("lens"));
        QCOMPARE(history->cellForRow(2)->iconName, QStringLiteral("lens"));
        // The rows carry only the DIST sphere values, so "Far" is the only distance named in the
        // title.
        QCOMPARE(history->cellForRow(0)->tfTitle->text(), localized("Glasses") + " - " + localized("Far"));
        QVERIFY(history->cellForRow(1)->tfTitle->text().startsWith(QStringLiteral(" - ")));
        QCOMPARE(history->cellForRow(0)->tfSubtitle->text(), QStringLiteral("Sara Ferrandi"));
        // This row also has the first name "Sara", but a legal person is shown by the last name
        // alone.
        QCOMPARE(history->cellForRow(2)->tfSubtitle->text(), QStringLiteral("Ottica Srl"));
        // Row 1 falls in month 1 + 1 % 9 = 2, hence February.
        QCOMPARE(history->cellForRow(0)->lfDate->text(), QStringLiteral("15/02/2026"));
        QVERIFY(history->cellForRow(0)->lfDetail->text().contains(QLatin1Char('\n')));
        // A customer's list is whole: it never pages.
        const QString asked = QUrl::fromPercentEncoding(server_.requests().constLast().target);
        QVERIFY(asked.contains(QStringLiteral("ContactId eq (guid'0F8FAD5B-D9CB-469F-A165-70867728950E')")));
        QVERIFY(!asked.contains(QStringLiteral("$top")));
    }

    void theAddButtonCreatesForTheCustomer()
    {
        server_.on("GET", odataPath + "ClinicalStatus", Reply::json(200, opticalList({})));
        auto* history = open([](ClinicalStatusViewContoller* screen) {
            screen->contact = customer();
            screen->isAddNewCSEnable = true;
        });
        // The row count is 0 both before and after an empty answer, so the wait is on
        // lastRequestReturnData, which turns false once the empty list has been handled.
        QVERIFY(QTest::qWaitFor([history] { return !history->lastRequestReturnData; }, 10000));
        QCOMPARE(AlertRecorder::instance().count(), 0); // an empty list is no failure
        QVERIFY(history->addCSButton);
        history->addCSButton->click();
        const auto sheet = AlertRecorder::instance().last();
        QCOMPARE(sheet.title, localized("Prescription type"));
        QCOMPARE(sheet.style, AlertController::Style::ActionSheet);
        QCOMPARE(sheet.actionTitles, (QStringList{localized("Glasses"), localized("Contact Lens"), localized("Cancel")}));
        // value(0) yields an invalid, empty size when no sizes were recorded, so a missing image
        // fails the check without an out-of-range access.
        QVERIFY(!sheet.actionImageSizes.value(0).isEmpty());
        QVERIFY(AlertRecorder::instance().tap(localized("Contact Lens")));
        auto* editor = qobject_cast<ClinicalStatusDetailViewController*>(navigation_->topViewController());
        QVERIFY(editor);
        QVERIFY(editor->isNew);
        // For a new record both pointers lead to the same object, so there is no separate original
        // to compare edits with.
        QCOMPARE(editor->copyClinicalStatus, editor->originalClinicalStatus);
        // The record stores the short code, not the localized label that was tapped.
        QCOMPARE(editor->copyClinicalStatus->PrescriptionType, std::optional<QString>("CL"));
        QCOMPARE(editor->copyClinicalStatus->ContactId, customer()->ContactId);
        QVERIFY(editor->copyClinicalStatus->Contact);
        QCOMPARE(editor->copyClinicalStatus->StoreId, 12);

        // Without a customer the button does nothing.
        history->contact.reset();
        // The type sheet above has already been counted, so the comparison is with the count at
        // this moment and not with zero.
        const int shown = AlertRecorder::instance().count();
        history->insertNewObject();
        QCOMPARE(AlertRecorder::instance().count(), shown);
    }

    void theConfiguratorGetsTheChosenGlasses()
    {
        server_.on("GET", odataPath + "ClinicalStatus", Reply::json(200, opticalList({historyRow(5, "GL")})));
        ChoiceRecorder recorder;
        auto* history = open([&recorder](ClinicalStatusViewContoller* screen) {
            // This test configures the screen through properties looked up by name. setProperty
            // reports no error for an undeclared name, so a misspelling would only show in the
            // checks further down.
            screen->setProperty("delegate", QVariant::fromValue<QObject*>(&recorder));
            screen->setProperty("contact", QVariant::fromValue(customer()));
            screen->setProperty("prescriptionType", QStringLiteral("GL"));
            screen->setProperty("isAddNewCSEnable", false);
            screen->setProperty("isSlideMenuEnabled", false);
        });
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 1; }, 10000));
        // The prescriptionType property is expected to reach the server as a filter, so the
        // narrowing happens in the query.
        QVERIFY(QUrl::fromPercentEncoding(server_.requests().constLast().target)
                    .contains(QStringLiteral("PrescriptionType eq 'GL'")));
        QVERIFY(!history->navigationItem()->rightBarButtonItem());
        QVERIFY(!history->navigationItem()->leftBarButtonItem());
        history->selectRow(0);
        // The delegate must receive the very object held in the shared state, not a copy of it.
        QCOMPARE(recorder.chosen, StateController::shared()._clinicalStatus.first());
        // Choosing only notifies the delegate; the history stays on top and does not navigate by
        // itself.
        QCOMPARE(navigation_->topViewController(), history);
    }

    void aChosenRowOpensTheEditorOnTheSameRecord()
    {
        server_.on("GET", odataPath + "ClinicalStatus", Reply::json(200, opticalList({historyRow(5, "GL")})));
        auto* history = open();
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 1; }, 10000));
        // With no delegate set, the same choice leads to the editor. The tap goes through the
        // table view, so its wiring is covered as well.
        QVERIFY(tapRow(history->tableView, 0));
        auto* editor = qobject_cast<ClinicalStatusDetailViewController*>(navigation_->topViewController());
        QVERIFY(editor);
        QVERIFY(!editor->isNew);
        // Despite its name, copyClinicalStatus is here the same object as the one in the shared
        // list.
        QCOMPARE(editor->copyClinicalStatus, StateController::shared()._clinicalStatus.first());
        QCOMPARE(editor->field("rFarSph")->text(), QStringLiteral("-1.00"));
    }

    // A customer's only prescription is not drawn as chosen before a tap, in the app's active
    // window with the finger that opened the list left over it, in both languages.
    void anOnlyRowLooksUnchosen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void anOnlyRowLooksUnchosen()
    {
        QFETCH(QString, language);
        // Set before the screen is opened, so that its texts are built in this language.
        Localization::setLanguage(language);
        server_.on("GET", odataPath + "ClinicalStatus", Reply::json(200, opticalList({historyRow(5, "GL")})));
        auto* history = open([](ClinicalStatusViewContoller* screen) {
            screen->contact = customer();
            screen->isSlideMenuEnabled = false;
        });
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 1; }, 10000));
        QVERIFY(activateWindow(window_.get()));
        // The keyboard focus lands on the list as it opens, as when the screen before held it.
        history->tableView->setFocus(Qt::OtherFocusReason);
        // The finger is placed at the centre of row 0, in viewport coordinates, where a hover or
        // focus effect would be drawn.
        QVERIFY(returnUnderFinger(navigation_, history->tableView->viewport(),
                                  history->tableView->visualRect(history->tableView->model()->index(0, 0)).center()));
        // The language is part of the picture's name, so the two data rows do not share one file
        // name.
        const QImage picture = grabToImage(window_.get(), QStringLiteral("clinical-only-prescription-") + language);
        QVERIFY(rowLooksUnchosen(picture, window_.get(), history->tableView, 0));
        // The language setting outlives the test, so English is put back for the tests that
        // follow.
        Localization::setLanguage(QStringLiteral("en"));
    }

    void aFailedListKeepsTheRows()
    {
        serveStoreList(3, 0);
        auto* history = open();
        QVERIFY(QTest::qWaitFor([history] { return history->numberOfRows() == 3; }, 10000));
        // Replaces the handler from serveStoreList, so the reload below meets a server error while
        // three rows are on screen.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == odataPath + "ClinicalStatus"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(500); });
        history->loadFirstPage();
        // The rows stay at 3 throughout, so the alert is the sign that the failure has been
        // handled and the counts can be checked.
        QVERIFY(QTest::qWaitFor([] { return AlertRecorder::instance().last().title == "No network connection!"; }, 10000));
        QCOMPARE(history->numberOfRows(), 3);
        // The table widget is checked separately, since it could have been emptied while the
        // screen still reports its rows.
        QCOMPARE(history->tableView->rowCount(), 3);
    }
};

BREVAN_TEST(PrescriptionHistoryTests)
#include "PrescriptionHistoryTests.moc"
