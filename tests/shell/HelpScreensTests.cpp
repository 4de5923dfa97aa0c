/*
 * Drives the help list and the screens behind its three rows: a problem report by mail, and two
 * about pages. One window with a navigation controller is built for the whole class, and before
 * each test init() installs a recording mail client and an alert recorder and pops back to the
 * list. Tests act by clicking a row or by calling didSelectRow() directly, let the events run, and
 * then look at the recorded mail, the alerts or the top screen. Because the screens are shared, a
 * test that changes global state puts it back itself.
 */
#include "GuiTestHelpers.h"
#include "AlertRecorder.h"
#include "RecordingMailClient.h"
#include "TestRegistry.h"

#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/BarButtonItem.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "shell/AboutAppViewController.h"
#include "shell/AboutUsViewController.h"
#include "shell/HelpScreens.h"
#include "shell/HelpViewController.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>

using namespace testing_support;

// Lets the outcome be stored in a test data column and fetched again; the macro has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(MailComposeDelegate::Result)

class HelpScreensTests : public QObject
{
    Q_OBJECT
private:
    // Not owned here, and renewed by init() for each test, so a pointer kept from an earlier test
    // must not be used.
    RecordingMailClient* client = nullptr;
    NavigationController* navigation = nullptr;
    HelpViewController* help = nullptr;
    // Keeps the shown screens alive; navigation and help are plain pointers into it and are valid
    // only until cleanupTestCase() resets it.
    std::unique_ptr<Window> window;

    HelpCustomCell* cell(int row) const
    {
        // The result is null when the row has no widget or one of another type, so a test checks
        // it before reading the cell.
        return qobject_cast<HelpCustomCell*>(help->tableView->itemWidget(help->tableView->item(row)));
    }
    void tapRow(int row)
    {
        const QRect rect = help->tableView->visualItemRect(help->tableView->item(row));
        // visualItemRect() is in the viewport's coordinates, so the click goes to the viewport and
        // not to the list itself. The events are flushed afterwards so that the row's action has
        // run when this returns.
        QTest::mouseClick(help->tableView->viewport(), Qt::LeftButton, {}, rect.center());
        flushEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The identifiers must be registered before the storyboard can build the help screen by
        // name.
        registerHelpScreens();
        help = Storyboard::instantiate<HelpViewController>(QStringLiteral("Second"), QStringLiteral("helpViewController"));
        QVERIFY(help);
        navigation = new NavigationController(help);
        window = showInWindow(navigation);
        window->resize(1180, 820);
        flushEvents();
    }
    void init()
    {
        client = &RecordingMailClient::install();
        AlertRecorder::install();
        // The about page tests leave their screen on the stack, so each test starts by returning
        // to the list, without animation.
        navigation->popToRootViewController(false);
        flushEvents();
    }
    void cleanupTestCase()
    {
        // The screens go first, while the mail client is still installed; only then is the client
        // taken away.
        window.reset();
        MailClient::setCurrent(nullptr);
    }

    void rowsShowTheirTitlesAndImages()
    {
        QCOMPARE(help->title(), QStringLiteral("Help"));
        QCOMPARE(help->tableView->count(), 3);
        const QStringList titles{QStringLiteral("Report a problem"), QStringLiteral("About us"), QStringLiteral("About app")};
        const QStringList images{QStringLiteral("error.png"), QStringLiteral("Info.png"), QStringLiteral("logo.jpg")};
        for (int row = 0; row < 3; ++row) {
            QVERIFY(cell(row));
            QCOMPARE(cell(row)->title->text(), titles.at(row));
            // The pixmap only tells that some image was loaded, so which image belongs to the row
            // is checked by its name on the next line.
            QVERIFY(!cell(row)->defaultImage->pixmap().isNull());
            QCOMPARE(HelpViewController::rowImageName(row), images.at(row));
        }
        QVERIFY(help->navigationItem()->leftBarButtonItem());
        QCOMPARE(help->navigationItem()->leftBarButtonItem()->objectName(), QStringLiteral("leftMenuButton"));
        grabToPng(window.get(), QStringLiteral("help"));
    }

    void reportingAProblemPreparesThePlainTextReport()
    {
        QPointer<HelpViewController> screen = help;
        tapRow(0);
        QCOMPARE(client->sent.size(), 1);
        const MailMessage& report = client->sent.first();
        QCOMPARE(report.recipients, QStringList{QStringLiteral("support@brevan.example")});
        QCOMPARE(report.subject, QStringLiteral("Reporting the problem"));
        QCOMPARE(report.body, QString());
        QVERIFY(!report.isHtml);
        QVERIFY(report.attachments.isEmpty());
        QCOMPARE(AlertRecorder::instance().count(), 0);
        // The help screen, as the composer's delegate, has closed it.
        QVERIFY(help->findChildren<MailComposer*>().isEmpty());
    }

    void withoutAMailClientTheAlertShowsAndNothingIsSent()
    {
        // Affects this test's client only, as init() installs one again. No screen opens in this
        // case, so the tapped row must be deselected without anyone coming back to the list.
        client->available = false;
        tapRow(0);
        QVERIFY(client->sent.isEmpty());
        auto& alerts = AlertRecorder::instance();
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().title, QStringLiteral("Could Not Send Email"));
        QCOMPARE(alerts.last().from.data(), static_cast<QWidget*>(help));
        QVERIFY(help->tableView->selectedItems().isEmpty());
    }

    void everyOutcomeClosesTheComposer_data()
    {
        QTest::addColumn<MailComposeDelegate::Result>("result");
        QTest::newRow("sent") << MailComposeDelegate::Result::Sent;
        QTest::newRow("saved") << MailComposeDelegate::Result::Saved;
        QTest::newRow("cancelled") << MailComposeDelegate::Result::Cancelled;
        QTest::newRow("failed") << MailComposeDelegate::Result::Failed;
    }
    void everyOutcomeClosesTheComposer()
    {
        QFETCH(MailComposeDelegate::Result, result);
        // The composer is made by hand and the delegate method called directly, so each outcome
        // can be tried without a mail client producing it. Its deletion may be deferred, hence the
        // flush before the QPointer is checked.
        QPointer<MailComposer> composer = new MailComposer(help);
        help->mailComposeController(composer, result, QString());
        flushEvents();
        QVERIFY(!composer);
    }

    void aboutRowsOpenTheirScreensAndComingBackLeavesNoRowSelected_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("about us") << 1 << QStringLiteral("aboutUsViewController");
        QTest::newRow("about app") << 2 << QStringLiteral("aboutAppViewController");
    }
    void aboutRowsOpenTheirScreensAndComingBackLeavesNoRowSelected()
    {
        QFETCH(int, row);
        QFETCH(QString, identifier);
        tapRow(row);
        QCOMPARE(navigation->viewControllers().size(), 2);
        QCOMPARE(navigation->topViewController()->storyboardIdentifier(), identifier);
        // The row stays selected while its screen is on top and is cleared only by coming back, so
        // the check is made on both sides of the pop.
        QVERIFY(!help->tableView->selectedItems().isEmpty());
        pop(navigation);
        QCOMPARE(navigation->topViewController(), static_cast<ViewController*>(help));
        QVERIFY(help->tableView->selectedItems().isEmpty());
    }

    void aboutUsShowsTheConfiguredContactDetails()
    {
        // Set before the screen is opened, which is when the address is read, and removed right
        // after so that no later test sees it.
        qputenv("BREVAN_MakerSecondEmail", "orders@maker.example");
        help->didSelectRow(1);
        flushEvents();
        qunsetenv("BREVAN_MakerSecondEmail");
        auto* about = qobject_cast<AboutUsViewController*>(navigation->topViewController());
        QVERIFY(about);
        QCOMPARE(about->title(), QStringLiteral("About us"));
        QVERIFY(about->textView->isReadOnly());
        const QString text = about->textView->toPlainText();
        QCOMPARE(text, QString(localized(QStringLiteral("CompanyInfo")) + QStringLiteral(
            "\n\ninfo@brevan.example\norders@maker.example"
            "\n\nPhone: +39 02 5550 1200\nMobile: +39 333 555 0199\nFax: +39 02 5550 1201"
            "\n\nVia dell'Esempio 12\n20121 Milano (MI)\nItalia\nSite: www.brevan.example")));
        const QString html = about->textView->toHtml();
        // The links differ from the visible text: the phone number loses its spaces in the tel
        // link, and the site, shown without a scheme, gets https.
        QVERIFY(html.contains(QStringLiteral("href=\"mailto:orders@maker.example\"")));
        QVERIFY(html.contains(QStringLiteral("href=\"tel:+390255501200\"")));
        QVERIFY(html.contains(QStringLiteral("href=\"https://www.brevan.example\"")));
        grabToPng(window.get(), QStringLiteral("about_us"));
    }

    void aboutAppShowsTheVersions_data()
    {
        QTest::addColumn<QString>("wsVersion");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no back-office version") << QString() << QStringLiteral("App version 1.0.0");
        QTest::newRow("with back-office version") << QStringLiteral("3.2.1")
                                                  << QStringLiteral("App version 1.0.0 - Ws version 3.2.1");
    }
    void aboutAppShowsTheVersions()
    {
        QFETCH(QString, wsVersion);
        QFETCH(QString, expected);
        // Set before the screen opens, as the label is filled from the shared state. An empty
        // string drops the whole " - Ws version" part; "3.2.1" is appended after the app version.
        StateController::shared().wsVersionString = wsVersion;
        help->didSelectRow(2);
        flushEvents();
        auto* about = qobject_cast<AboutAppViewController*>(navigation->topViewController());
        QVERIFY(about);
        QCOMPARE(about->title(), QStringLiteral("About app"));
        QCOMPARE(about->lfAppVersion->text(), expected);
        QVERIFY(!about->textView->toPlainText().isEmpty());
        if (!wsVersion.isEmpty())
            grabToPng(window.get(), QStringLiteral("about_app"));
        // The state controller is shared by the whole program, so the version is cleared again for
        // whatever runs next.
        StateController::shared().wsVersionString.clear();
    }
};

// The class has Q_OBJECT and is defined in this source file, so its moc output has to be included
// below it.
BREVAN_TEST(HelpScreensTests)
#include "HelpScreensTests.moc"
