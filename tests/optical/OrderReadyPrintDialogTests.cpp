// The conformity declaration of an order made ready, through the real print dialog on the
// offscreen display with the real busy panel: the dialog opens once the panel has gone, takes a
// tap on its Cancel as a user's, and speaks the till's language.
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "backoffice/ProgressOverlay.h"
#include "optical/OpticalScreens.h"
#include "optical/workorders/PrepareViewController.h"
#include "optical/workorders/WorkOrderReturn.h"
#include "platform/ImagePicker.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/PrintInteraction.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "printing/discovery/PrinterChoiceServices.h"
#include "printing/label/DiscoverTableViewController.h"
#include "records/Contact.h"
#include "ui/ActivityView.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace optical_testing;
using namespace testing_support;

namespace {

const QString dialogOrderRowId = QStringLiteral("3D5F7A9B-1C2E-4F6A-8B0C-2E4F6A8C0D13");

class DialogOrderScreen : public ViewController
{
};

std::shared_ptr<WorkOrder> dialogOrder()
{
    auto order = std::make_shared<WorkOrder>();
    order->OrderId = QStringLiteral("8E1A3C5D-7F9B-4D2E-A6C8-0B2D4F6A8C1E");
    order->OrderNumber = 58;
    order->Barcode = QStringLiteral("WO000058");
    order->contact = std::make_shared<Contact>();
    order->contact->FirstName = QStringLiteral("Lia");
    order->contact->LastName = QStringLiteral("Serra");
    auto row = std::make_shared<WorkOrderDetail>();
    row->OrderDetailId = dialogOrderRowId;
    row->ProductName = QStringLiteral("Frame");
    order->OrderDetail.append(row);
    return order;
}

QPrintDialog* shownPrintDialog()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// What became of the tap on the dialog's Cancel, sent as the user's click is: through the
// application, where the busy panel's filter takes every tap while it is up.
struct CancelTap
{
    bool dialogSeen = false;
    bool panelUpWithDialog = false;
    QString buttonTexts; // Print and Cancel
    QString title;
    QString grabName; // the dialog's picture, as shown
    bool closedByTap = false;
};

}

class OrderReadyPrintDialogTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<Window> window_;
    QPointer<NavigationController> navigation_;

    PrepareViewController* openPrepare()
    {
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        window_->resize(820, 1180);
        window_->activateWindow();
        push(navigation_, new DialogOrderScreen);
        auto* screen = Storyboard::instantiate<PrepareViewController>(QStringLiteral("Main"), QStringLiteral("prepareViewController"));
        screen->workOrder = dialogOrder();
        screen->parentDetailId = dialogOrderRowId;
        push(navigation_, screen);
        return screen;
    }

    // Taps Cancel as soon as the dialog shows, from a timer, so that the tap is sent even while
    // a loop of the dialog's own runs. A dialog the tap did not close is closed after a second,
    // so that a failing run ends.
    void tapCancelWhenShown(CancelTap& tap)
    {
        auto* poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [&tap, poll] {
            QPrintDialog* dialog = shownPrintDialog();
            if (!dialog)
                return;
            poll->stop();
            poll->deleteLater();
            tap.dialogSeen = true;
            tap.panelUpWithDialog = ActivityView::isIgnoringInput() || ProgressOverlay::current().isShown();
            tap.title = dialog->windowTitle();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
            if (!cancel) {
                dialog->reject();
                return;
            }
            QPushButton* print = buttons->button(QDialogButtonBox::Ok);
            tap.buttonTexts = (print ? print->text() : QString()) + QLatin1Char('|') + cancel->text();
            grabToPng(dialog, tap.grabName);
            QPointer<QPrintDialog> target(dialog);
            QTest::mouseClick(cancel, Qt::LeftButton);
            tap.closedByTap = !target || !target->isVisible();
            QTimer::singleShot(1000, target, [target] {
                if (target && target->isVisible())
                    target->reject();
            });
        });
        poll->start();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerOpticalScreens();
        installPrinterChoiceServices();
        workorderreturn::setDetailMatcher([](const ViewController* screen) { return dynamic_cast<const DialogOrderScreen*>(screen); });
        ActivityView::install();
    }
    void cleanupTestCase()
    {
        workorderreturn::setDetailMatcher({});
        PrintInteraction::setPresenter({});
        ProgressOverlay::setCurrent(nullptr);
    }
    void init()
    {
        // The sheet printer's own dialog, as the application installs it.
        installPrinterChoiceServices();
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore();
        AlertRecorder::instance().clear();
        ImagePicker::setAvailability([](ImagePicker::SourceType) { return false; });
    }
    void cleanup()
    {
        window_.reset();
        Localization::setLanguage(QStringLiteral("en"));
        ImagePicker::setAvailability({});
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        flushEvents();
    }

    void theDeclarationsDialogTakesTheTapOnCancel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("buttons"); // Print and Cancel in the till's language
        QTest::newRow("English") << "en" << "&Print|Cancel";
        QTest::newRow("Italian") << "it" << "Stam&pa|Annulla";
    }
    void theDeclarationsDialogTakesTheTapOnCancel()
    {
        QFETCH(QString, language);
        QFETCH(QString, buttons);
        Localization::setLanguage(language);
        server_.on("GET", odataPath + "WSOrdersAssembleKit", Reply::withStatus(200, "{}", "application/json"));
        server_.on("POST", enginePath + "GetConformityReport",
                   Reply::json(200, opticalJson({{"ResultCode", 0}, {"Document", QString::fromLatin1(QByteArray("%PDF-1.4 x").toBase64())}})));
        auto* screen = openPrepare();
        CancelTap tap;
        tap.grabName = QStringLiteral("print-dialog-") + language;
        tapCancelWhenShown(tap);
        QVERIFY(clickButton(screen, QStringLiteral("btAssemble")));

        QTRY_VERIFY_WITH_TIMEOUT(tap.dialogSeen, 15000);
        QVERIFY2(!tap.panelUpWithDialog, "the print dialog opened under the busy panel");
        QTRY_VERIFY(!shownPrintDialog());
        QVERIFY2(tap.closedByTap, "the tap on Cancel did not reach the print dialog");
        QCOMPARE(tap.title, QStringLiteral("Conformity"));
        QCOMPARE(tap.buttonTexts, buttons);
        // Not printed, and the order's last step follows: the label printer's choice.
        QTRY_VERIFY(qobject_cast<DiscoverTableViewController*>(navigation_->topViewController()));
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }
};

BREVAN_TEST(OrderReadyPrintDialogTests)
#include "OrderReadyPrintDialogTests.moc"
