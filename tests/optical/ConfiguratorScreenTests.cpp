// The configurator screen on the offscreen display: opening on a copy and leaving it, the
// kit's slots, the prices drawn in each mode, the total and its summary, price taps, the
// services table, the feature fields, the glasses tabs, and how it looks in English and
// Italian.
#include "LookupFaults.h"
#include "OpticalTestSupport.h"
#include "TestRegistry.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "optical/OpticalScreens.h"
#include "ui/PopupSelectorViewController.h"
#include "optical/configurator/CustomGlassesFeaturesCell.h"
#include "optical/configurator/GlassesPricing.h"
#include "optical/configurator/WOGlassesConfiguratorTabBarController.h"
#include "optical/configurator/WorkOrderConfiguratorViewController.h"
#include "platform/AlertSheetPresenter.h"
#include "platform/BarButtonItem.h"
#include "platform/KeyboardNotifications.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/SegmentedControl.h"
#include "platform/Storyboard.h"
#include "platform/Switch.h"
#include "platform/TabBarItem.h"
#include "platform/Window.h"
#include "records/ProductSearchRecords.h"
#include "sale/CartItemEditCustomCell.h"
#include "optical/WorkOrderDetailCustomCell.h"
#include "ui/ScreenHelpers.h"
#include "ui/StrikeLabel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

using namespace optical_testing;
using namespace testing_support;

namespace {
// Takes the place of a technical data tab and keeps the two pointers it is handed. glassesTabs
// uses two of these and compares their data with the configurator's own object, so an equal but
// separate copy would fail there.
class StubTechnicalData : public ViewController, public GlassesTechnicalDataTab
{
public:
    std::shared_ptr<WorkOrderDetailGlasses> data;
    std::shared_ptr<ClinicalStatus> prescription;
    void setOrderDetailGlasses(std::shared_ptr<WorkOrderDetailGlasses> value) override { data = value; }
    void setClinicalStatus(std::shared_ptr<ClinicalStatus> value) override { prescription = value; }
};

// The product list as the configurator opens it: what it was given.
class StubProductList : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QStringList selectedFamilyCodes MEMBER selectedFamilyCodes)
    Q_PROPERTY(QString criteriaXPO MEMBER criteriaXPO)
    Q_PROPERTY(QObject* delegate MEMBER delegate)
public:
    // The three members are exposed as MEMBER properties, so they can be set by name through the
    // meta-object without knowing this class. They start empty, and slotTapsOpenTheCatalogue
    // compares them with the family, criteria and delegate it expects.
    QStringList selectedFamilyCodes;
    QString criteriaXPO;
    QObject* delegate = nullptr;
};

// The alerts drawn as the store sees them, for as long as this lives.
struct StoreAlertsShown
{
    // The destructor puts back the AlertRecorder, not whatever was current before. Two of these
    // alive at once would therefore lose the drawn alerts as soon as the inner one ends, and a
    // test must expect nothing in the recorder while one lives.
    StoreAlertsShown() { AlertPresenter::setCurrent(&AlertPresenter::standard()); }
    ~StoreAlertsShown() { AlertPresenter::setCurrent(&AlertRecorder::instance()); }
};

// A left swipe of 120 points across row `row` of `table`, as a finger makes it.
void swipeLeft(QTableWidget* table, int row)
{
    // Row positions are in viewport coordinates, which leave out the headers and follow scrolling,
    // so all points are built in the viewport and mapped from there.
    QWidget* viewport = table->viewport();
    const int y = table->rowViewportPosition(row) + std::max(1, table->rowHeight(row)) / 2;
    // Starts 30 pixels in from the right edge and travels left, ending 150 pixels from that edge.
    // The viewport has to be wider than that for the whole swipe to stay inside it.
    QPoint at(viewport->width() - 30, y);
    // Events sent with sendEvent skip Qt's search for the widget under the pointer, so it is done
    // here. Where a cell widget covers the row, its child under the point gets the press, as with
    // a real pointer; otherwise the viewport does.
    QWidget* target = viewport->childAt(at) ? viewport->childAt(at) : viewport;
    // Maps the point into the target for the local position and to the screen for the global one.
    // The target stays the one that was pressed even when the pointer leaves it, which is how Qt
    // delivers a drag while a button is held.
    const auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, target->mapFrom(viewport, point), viewport->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // The order press, moves, release makes the gesture. Moves carry no button of their own and
    // only the held left one; the release carries the left button with none held any more, as Qt
    // reports them.
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 6; ++step)
        send(QEvent::MouseMove, at - QPoint(20 * step, 0), Qt::NoButton, Qt::LeftButton);
    // Released at 120 pixels, the place the sixth move reached (6 steps of 20), so the release
    // adds no travel.
    send(QEvent::MouseButtonRelease, at - QPoint(120, 0), Qt::LeftButton, Qt::NoButton);
    // Lets whatever the gesture has queued happen before the caller looks for the delete button.
    flushEvents();
}

// The prescription history as the configurator opens it: what it was given.
class StubHistory : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate MEMBER delegate)
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QString prescriptionType MEMBER prescriptionType)
    Q_PROPERTY(bool isAddNewCSEnable MEMBER isAddNewCSEnable)
    Q_PROPERTY(bool loadRecentClinicalStatus MEMBER loadRecentClinicalStatus)
public:
    QObject* delegate = nullptr;
    std::shared_ptr<Contact> contact;
    QString prescriptionType;
    // Both flags start as true because the configurator is expected to set them to false. Left
    // untouched they would fail the check in thePrescriptionHistory, whereas a default of false
    // would let it pass without the flags having been set.
    bool isAddNewCSEnable = true;
    bool loadRecentClinicalStatus = true;
};

// One product as the look-up answers it. Just the family varies: scannedCodes passes MNT for
// something that counts as a frame and LOF for something that counts as a lens, while the name
// "Scanned" shows afterwards that the product has reached the slot.
QJsonObject scannedProduct(const QString& family)
{
    return {{"ProductId", "P-S"}, {"Code", "S1"}, {"Name", "Scanned"}, {"StyleId", 61}, {"SalePrice", "70.00"},
            {"WOVatRate", 0.22}, {"ProductFamilyCode", family}};
}

// Counts the saves the configurator reports. One instance serves the whole test class, so init()
// sets the count back to zero; without that a save in one test would be counted in the next.
struct RecordingGlassesDelegate : QObject, WorkOrderConfiguratorViewControllerDelegate
{
    int saves = 0;
    void glassesSaved() override { ++saves; }
};

// Saved glasses: a frame of 100.00 with a manual discount of 10.00, a right lens of 48.00 and
// two services.
std::shared_ptr<WorkOrder> screenOrder()
{
    // The rows add up to the total the tests expect: frame 100 - 10 = 90, lens 48, first service 2
    // x 10 - 5 = 15, second service 6, together 159.00. Changing a price, quantity or discount
    // here changes the literals in kitSlotsAndPriceLabels, servicesTable and looks.
    const auto frame = component("FRM", 100, 1, 2);
    frame->ProductName = QStringLiteral("Aviator Gold");
    frame->addDiscount(3, WorkOrderDiscountType::MC, std::nullopt, 10);
    const auto lens = component("LNR", 48, 1, 3);
    lens->ProductName = QStringLiteral("Progressive 1.6");
    const auto service = component("SRV", 10, 2, 4);
    service->ProductName = QStringLiteral("Anti-reflex");
    // The 5 is taken once from the whole row, not from each piece: 2 x 10 - 5 = 15, the figure
    // servicesTable looks for.
    service->addDiscount(3, WorkOrderDiscountType::MC, std::nullopt, 5);
    const auto mounting = component("SRV", 6, 1, 5);
    mounting->ProductName = QStringLiteral("Mounting");
    auto order = glassesOrder({frame, lens, service, mounting});
    // The glasses row comes first and the components follow in the order given, so the frame is at
    // index 1. priceTaps relies on that index.
    order->OrderDetail.first()->ProductName = QStringLiteral("Progressive kit");
    return order;
}
}

// Each test builds its own order and screen, mostly through open(), and works on the window,
// navigation stack, server and delegate kept here. Qt Test runs init() and cleanup() around each
// test function and each data row, so a test may leave a screen open or an answer configured, but
// must not count on anything from the one before.
class ConfiguratorScreenTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Owns the window on show. Assigning a new one, as a second open() in the same test does,
    // destroys the previous window, so pointers into the earlier screen must not be used after
    // that.
    std::unique_ptr<Window> window_;
    // The tests never delete the controller themselves. As a QPointer this turns null when the
    // controller is destroyed, instead of dangling.
    QPointer<NavigationController> navigation_;
    RecordingGlassesDelegate delegate_;

    // Puts the configurator on top of a plain root controller and returns it, or null when the
    // storyboard gives no such screen. With `existing` true the order must hold at least one row,
    // since its first one is taken as the glasses; with false the screen starts from a kit product
    // of 150.
    WorkOrderConfiguratorViewController* open(std::shared_ptr<WorkOrder> shared, std::shared_ptr<ItemTemplate> kitTemplate,
                                              bool existing = true)
    {
        // The shared order is in place before the screen is made, so the screen never meets the
        // order of an earlier test.
        StateController::shared()._workOrder = shared;
        auto* screen = Storyboard::instantiate<WorkOrderConfiguratorViewController>(
            QStringLiteral("Main"), QStringLiteral("workOrderConfiguratorViewController"));
        if (!screen)
            return nullptr;
        // Everything the screen starts from is filled in before the push further down, because the
        // push is what brings the screen up. The new-glasses branch writes into the barcodeInfo
        // object the configuration already holds rather than replacing it.
        GlassesConfiguration& configuration = screen->configuration();
        configuration.itemTemplate = std::move(kitTemplate);
        if (existing) {
            configuration.isNewConfigurator = false;
            // A copy, as the real caller hands over: the screen's edits must not show in the
            // shared order before a save. featureValuesReachTheGlasses checks the shared row for
            // that.
            configuration.glasses = shared->OrderDetail.first()->copy();
        } else {
            *configuration.barcodeInfo = product(QStringLiteral("KITP"), 150);
        }
        screen->configuratorDelegate = &delegate_;
        // The empty root stays below the configurator, so a stack of size 1 is how the tests
        // recognise that the configurator has closed.
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        // A fixed portrait size, so that layout and the pictures do not depend on the platform's
        // default window size. Tests that need another shape resize after open().
        window_->resize(820, 1180);
        push(navigation_, screen);
        return screen;
    }

private Q_SLOTS:
    // Runs once before the first test. The two stubs are registered under the storyboard names the
    // configurator navigates to; slotTapsOpenTheCatalogue and thePrescriptionHistory cast the top
    // controller to them and would find nothing otherwise.
    void initTestCase()
    {
        installUiTestSeams();
        registerOpticalScreens();
        registerPopupSelectorScreens();
        Storyboard::registerScreen<StubProductList>(QStringLiteral("Main"), QStringLiteral("productViewController"));
        Storyboard::registerScreen<StubHistory>(QStringLiteral("Main"), QStringLiteral("history"));
    }
    // Runs before each test and each data row. The engine and the back office are answering before
    // a screen opens; a test that wants other replies sets them itself before it calls open().
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("1"));
        opticalStore();
        serveEchoEngine(server_);
        // The recorder is shared by all tests, and several of them compare its count with 0 or 1,
        // so what an earlier test recorded has to go first.
        AlertRecorder::instance().clear();
        delegate_.saves = 0;
    }
    void cleanup()
    {
        // The window goes first and the events are flushed last, so deletions and other work the
        // screen has queued are dealt with here and not in the middle of the next test.
        window_.reset();
        // Several tests compare with English literals such as "Total: 159.00€", so a test that
        // switched to Italian must not leave that behind. Qt Test runs cleanup() after a failed
        // test too.
        Localization::setLanguage(QStringLiteral("en"));
        flushEvents();
    }

    // Two halves with a screen each. The count of 0 must be checked in the first, because the
    // recorder is not cleared before the second half, which does raise alerts.
    void backAsksOnlyAfterAChange()
    {
        // Existing glasses, nothing changed: straight back.
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR")}));
        QVERIFY(screen);
        screen->backButton->trigger();
        QCOMPARE(navigation_->viewControllers().size(), 1);
        QCOMPARE(AlertRecorder::instance().count(), 0);

        // New glasses: making the glasses row is a change; "No" stays, "Yes" leaves the shared
        // order as it was.
        const auto shared = std::make_shared<WorkOrder>();
        // An empty shared order and `existing` false: the screen makes the glasses row itself, and
        // that alone makes the back button ask.
        screen = open(shared, kit({kitDetail("FRM")}), false);
        screen->backButton->trigger();
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized("Are you sure you want to cancel? All changes will be lost!"));
        // tap() is wrapped in QVERIFY so that a missing button fails here rather than in a
        // confusing way at the next check.
        QVERIFY(AlertRecorder::instance().tap(localized("No")));
        QCOMPARE(navigation_->topViewController(), screen);
        screen->backButton->trigger();
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QCOMPARE(navigation_->viewControllers().size(), 1);
        // Same object and still without rows: the new glasses row lived in the screen's working
        // order, so leaving has nothing to undo in the shared one.
        QCOMPARE(StateController::shared()._workOrder, shared);
        QVERIFY(shared->OrderDetail.isEmpty());
        QCOMPARE(delegate_.saves, 0);
    }

    // Builds the screen by hand because open() always uses a product that does have the VAT rate;
    // here the last argument of product() is nullopt. The screen still opens, but with its apply
    // button disabled and its frame slot deaf to touches, so the back button is the way out.
    void aKitProductWithoutWorkOrderVatBuildsNothing()
    {
        StateController::shared()._workOrder = std::make_shared<WorkOrder>();
        auto* screen = Storyboard::instantiate<WorkOrderConfiguratorViewController>(
            QStringLiteral("Main"), QStringLiteral("workOrderConfiguratorViewController"));
        *screen->configuration().barcodeInfo = product(QStringLiteral("KITP"), 150, std::nullopt);
        screen->configuration().itemTemplate = kit({kitDetail("FRM")});
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        push(navigation_, screen);
        QCOMPARE(AlertRecorder::instance().last().message, localized("Article cannot be sold in work order."));
        QVERIFY(!screen->applyButton->isEnabled());
        QVERIFY(screen->viewFrame->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(StateController::shared()._workOrder->OrderDetail.isEmpty());
        // No button is tapped in between: with nothing built there is no change to lose, so back
        // closes at once without the question.
        screen->backButton->trigger();
        QCOMPARE(navigation_->viewControllers().size(), 1);
    }

    void applySavesOnceAndCloses()
    {
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR")}));
        // Taken before the apply, since it is the identity that matters: the shared state must end
        // up pointing to this very order, not to the old one with values merged in.
        const auto working = screen->configuration().order;
        screen->applyButton->trigger();
        QCOMPARE(delegate_.saves, 1);
        QCOMPARE(StateController::shared()._workOrder, working);
        QCOMPARE(navigation_->viewControllers().size(), 1);
    }

    // Follows screenOrder() through the slot labels in manual mode. The kit here has a frame, a
    // right lens and a service slot, so the left lens shows both what a slot outside the kit looks
    // like and what an empty one reads.
    void kitSlotsAndPriceLabels()
    {
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("SRV")}));
        QVERIFY(screen);
        // The kit has no left lens: its slot is dimmed and takes no touches.
        QCOMPARE(screen->viewLeftLens->property("alpha").toDouble(), 0.3);
        // The slot and its "more actions" button are checked separately, since a button left
        // active would still open a menu for a slot the kit does not have.
        QVERIFY(screen->viewLeftLens->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(screen->btLeftLensMoreActions->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(screen->viewFrame->property("alpha").toDouble(), 1.0);
        QVERIFY(!screen->viewFrame->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Manual mode (a manual discount): the frame's net in red, its list price struck through.
        QCOMPARE(screen->configuration().discountMode, 0);
        // The mode's number and the segment's index are different scales: manual is mode 0 but
        // segment 1, so neither may be used in place of the other.
        QCOMPARE(screen->sgPriceMode->selectedSegmentIndex(), 1);
        QCOMPARE(screen->lfFrameNetValue->text(), QStringLiteral("90.00 €"));
        QCOMPARE(screen->lfFrameNetValue->palette().color(QPalette::WindowText), QColor(255, 59, 48));
        QCOMPARE(screen->lfFrameGrossValue->text(), QStringLiteral("100.00 €(-10.00 €)"));
        QVERIFY(screen->lfFrameGrossValue->isStruckThrough());
        // Only the list price is crossed out, not the discount in brackets: "100.00 €" is 8
        // characters of the whole text "100.00 €(-10.00 €)".
        QCOMPARE(screen->lfFrameGrossValue->struckLength(), QStringLiteral("100.00 €").size());
        QCOMPARE(screen->lfFrameGrossValue->struckThickness(), StrikeLabel::kThick);
        QCOMPARE(screen->lfRightLensNetValue->text(), QStringLiteral("48.00 €"));
        // Without a discount net and list price are the same, so the list price label is hidden
        // instead of repeating 48.00.
        QVERIFY(screen->lfRighLensGrossValue->isHidden());
        // An empty slot reads as zero rather than blank.
        QCOMPARE(screen->lfLeftLensNetValue->text(), QStringLiteral("0.00 €"));
        // 90 for the frame, 48 for the lens, 15 and 6 for the services: 159. The button writes the
        // euro sign without the space that the slot labels have.
        QCOMPARE(screen->btTotalOrder->text(), QStringLiteral("Total: 159.00€"));
        QCOMPARE(screen->lfKIT->text(), QStringLiteral("Progressive kit"));
    }

    // Each row gives the type of the frame's discount, whether the order lets prices change, and
    // the buttons the summary should then offer. The amounts are the same in all three rows, so
    // only the buttons vary.
    void summaryAndItsActions_data()
    {
        QTest::addColumn<QString>("discountType");
        QTest::addColumn<bool>("pricesChangeable");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("manual, no glasses discount: Clear is disabled")
            << "MC" << true << QStringList{"AddDiscount", "ClearDiscount", "OK"};
        QTest::newRow("automatic: only OK") << "PC" << true << QStringList{"OK"};
        QTest::newRow("prices that may not change: only OK") << "MC" << false << QStringList{"OK"};
    }
    void summaryAndItsActions()
    {
        QFETCH(QString, discountType);
        QFETCH(bool, pricesChangeable);
        QFETCH(QStringList, actions);
        // The amounts behind the expected message: frame 100 + default service 20 = 120 for the
        // glasses, 2 x 15 = 30 extra, less 10 on the frame gives a subtotal of 140. The first two
        // figures are before discounts, which is why the 10 has a line of its own.
        auto shared = glassesOrder({component("FRM", 100, 1, 2), component("SRD", 20, 1, 3), component("SRV", 15, 2, 4)});
        // The code is turned into a type through an optional that is dereferenced unchecked, so a
        // row added to the data must use a code the function knows.
        shared->OrderDetail.at(1)->addDiscount(1, *workOrderDiscountTypeFromCode(discountType), std::nullopt, 10);
        shared->posAllowChangePrices = pricesChangeable;
        auto* screen = open(shared, kit({kitDetail("FRM"), kitDetail("SRV")}));
        QTest::mouseClick(screen->btTotalOrder, Qt::LeftButton);
        const auto summary = AlertRecorder::instance().last();
        QCOMPARE(summary.title, screen->btTotalOrder->text());
        // The default service counts with the glasses; a promotion on a component is a
        // component discount as a manual one is.
        QCOMPARE(summary.message, QStringList({localized("SingleGlasses") + ": 120.00€", localized("Extra") + ": 30.00€",
                                               localized("ComponentDiscount") + ": 10.00€",
                                               localized("Subtotal") + ": 140.00€", localized("Discount") + ": 0.00€"})
                                      .join('\n'));
        QStringList expected;
        // "OK" is drawn as it stands, while the other names are keys to be translated.
        for (const QString& action : actions)
            expected << (action == QLatin1String("OK") ? action : localized(action));
        QCOMPARE(summary.actionTitles, expected);
        // Only the manual row has three buttons. The titles were compared just before, so the
        // Clear action is known to exist when it is asked for. It is disabled because the glasses
        // row itself carries no discount; the 10 belongs to the frame.
        if (actions.size() == 3)
            QVERIFY(!summary.alert->action(localized("ClearDiscount"))->isEnabled());
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
    }

    // One tap on the frame's price with three outcomes: a notice when the kit has set the price, a
    // request for the discount causes when it is free, and silence when the order forbids changes.
    void priceTaps_data()
    {
        QTest::addColumn<bool>("kitPriced");
        QTest::addColumn<bool>("pricesChangeable");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("a kit-priced frame: PriceAlreadySet") << true << true << "PriceAlreadySet";
        QTest::newRow("a free frame: the discount causes") << false << true << "causes";
        QTest::newRow("an order whose prices may not change: nothing") << false << false << "nothing";
    }
    void priceTaps()
    {
        QFETCH(bool, kitPriced);
        QFETCH(bool, pricesChangeable);
        QFETCH(QString, outcome);
        server_.on("GET", odataPath + "DiscountCauses", Reply::json(200, opticalList({})));
        auto shared = screenOrder();
        shared->posAllowChangePrices = pricesChangeable;
        // A frame the kit priced is kept so: the engine leaves it alone.
        if (kitPriced) {
            shared->OrderDetail.at(1)->applyPromoEngine = false;
            shared->OrderDetail.at(1)->IsOriginalPriceChanged = true;
        }
        // The kit detail carries a price of 80 only in the kit-priced case; without one the
        // frame's price is the product's own and may be discounted.
        auto* screen = open(shared, kit({kitDetail("FRM", kitPriced ? std::optional<double>(80) : std::nullopt),
                                         kitDetail("LNR")}));
        server_.clear();
        // Calls the tap handler directly. Whether a real click on the label arrives there is the
        // matter of aTapOnAPriceIsNotATapOnItsSlot.
        screen->framePriceTap();
        if (outcome == QLatin1String("PriceAlreadySet")) {
            QCOMPARE(AlertRecorder::instance().last().message, localized("PriceAlreadySet"));
        } else if (outcome == QLatin1String("causes")) {
            QVERIFY(server_.waitForRequestTo(odataPath + "DiscountCauses"));
            // The row type remembers which slot the discount is for, since the causes arrive later
            // and do not say.
            QCOMPARE(screen->configuration().rowType, QStringLiteral("FRM"));
        } else {
            // Proving that nothing was asked always costs the whole wait, so it is kept to 100 ms
            // instead of the default.
            QVERIFY(!server_.waitForRequestTo(odataPath + "DiscountCauses", 100));
            QCOMPARE(AlertRecorder::instance().count(), 0);
        }
    }

    // The price label lies on top of its slot and both react to a tap. A tap that also went
    // through to the slot would open the product while the user is choosing a discount.
    void aTapOnAPriceIsNotATapOnItsSlot()
    {
        server_.on("GET", odataPath + "DiscountCauses", Reply::json(200, opticalList({})));
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR")}));
        // The layout must have settled before a click by position, or the label could still be
        // without its final place and size.
        flushEvents();
        QTest::mouseClick(screen->lfFrameNetValue, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(server_.waitForRequestTo(odataPath + "DiscountCauses"));
        // Only the price: the slot's product is not looked up.
        QCOMPARE(screen->configuration().productAction, QString());
        QVERIFY(!server_.waitForRequestTo(odataPath + "WSStyleInfo", 100));

        // The counter-check: the same kind of click on the name does reach the slot, so the
        // silence above comes from the price label and not from a slot that never reacts.
        QTest::mouseClick(screen->lfFrameName, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(screen->configuration().productAction, QStringLiteral("view"));
        QVERIFY(server_.waitForRequestTo(odataPath + "WSStyleInfo"));
    }

    // The new discount takes the place of the saved one and is worked out on the list price: 0.2 x
    // 100.00 = 20.00, leaving 80.00. On the net price of 90.00 it would have been 18.00, and added
    // to the old 10.00 it would have left 70.00.
    void aFixedCauseDiscountsTheFrame()
    {
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR")}));
        // The row type and the row to discount are what a price tap leaves behind; they are set
        // here so that the test can start at the chosen cause.
        screen->configuration().rowType = QStringLiteral("FRM");
        screen->configuration().changeDiscountForOrderDetail = screen->configuration().frame;
        auto cause = std::make_shared<DiscountCauses>();
        cause->discountCauseId = 8;
        cause->maxDiscount = 0.2;
        cause->isFixedDiscount = true;
        screen->discountCauseChosen(cause);
        // The change is marked some time after the call, once repricing is through, so the test
        // waits for it before reading the discounts.
        QTRY_VERIFY(screen->configuration().isOrderChanged);
        // The text holds the discount's type, its amount and the id of its cause.
        QCOMPARE(discountTexts(*screen->configuration().frame), QStringList{"MC 20.00 8"});
        QCOMPARE(screen->lfFrameNetValue->text(), QStringLiteral("80.00 €"));
    }

    // Half of 100.00 is taken off locally, then the engine answers 500. The alert reports the
    // failure, and the discount already in the order stays: it is neither rolled back to the saved
    // 10.00 nor left off the screen.
    void aFailedRepricingShowsTheOrdersValues()
    {
        server_.clear();
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == enginePath + "ShoppingCartV2"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(500, "down", "text/plain"); });
        // Opened after the failing answer is in place, so no repricing in this test can succeed.
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR")}));
        screen->configuration().rowType = QStringLiteral("FRM");
        screen->configuration().changeDiscountForOrderDetail = screen->configuration().frame;
        auto cause = std::make_shared<DiscountCauses>();
        // This cause has no id, which is why the expected text ends in 0.
        cause->maxDiscount = 0.5;
        cause->isFixedDiscount = true;
        screen->discountCauseChosen(cause);
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("No network connection!"));
        // The order's values are those before the engine was asked, and the screen shows them.
        QCOMPARE(discountTexts(*screen->configuration().frame), QStringList{"MC 50.00 0"});
        QCOMPARE(screen->lfFrameNetValue->text(), QStringLiteral("50.00 €"));
    }

    // Walks through the table in one go, each step starting from the state the last one left. A
    // service takes two rows, its header at 2n and its buttons at 2n + 1, so two services make
    // four rows; a closed button row stays in the table with height 0.
    void servicesTable()
    {
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("SRV")}));
        QTableWidget* table = screen->tvExtraTreatments;
        QCOMPARE(table->rowCount(), 4);
        // The heights tell in one comparison which service is open: 72 for a header, 40 for an
        // open button row, 0 for a closed one.
        const auto heights = [table] {
            QList<int> values;
            for (int row = 0; row < table->rowCount(); ++row)
                values << table->rowHeight(row);
            return values;
        };
        QCOMPARE(heights(), (QList<int>{72, 0, 72, 0}));
        auto* header = qobject_cast<WorkOrderDetailCustomCell*>(table->cellWidget(0, 0));
        QVERIFY(header);
        QCOMPARE(header->wOHquantity->text(), QStringLiteral("2.0 x "));
        QVERIFY(header->wOHprice->isStruckThrough());
        QVERIFY(header->wOHprice->text().endsWith(QStringLiteral("(-5.00 €)")));
        // 2 x 10.00 less 5.00 is 15.00. The quantity, the crossed-out price with its discount and
        // the amount due sit in three separate labels.
        QVERIFY(header->wOHStatus->text().startsWith(QStringLiteral("15")));
        QCOMPARE(header->wOHStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
        const QImage picture = grabToImage(screen, QStringLiteral("configurator-services"));
        // The palette alone does not prove that the amount can be seen: a label that is covered or
        // cut off would have the right colour too. Counting red pixels in its area of the picture
        // does.
        QVERIFY(countNear(picture, areaIn(picture, screen, header->wOHStatus), QColor(Qt::red), 60) > 10);

        screen->selectServiceRow(0);
        QCOMPARE(heights(), (QList<int>{72, 40, 72, 0}));
        QCOMPARE(screen->configuration().rowType, QStringLiteral("SRV"));
        // Opening the second service closes the first: row 1 goes back to 0 while row 3 gets its
        // 40. At most one button row is open at a time.
        screen->selectServiceRow(2);
        QCOMPARE(heights(), (QList<int>{72, 0, 72, 40}));
        // The minus of a quantity-1 service does nothing; plus has no limit.
        screen->rowQuantityDecreased(3);
        QCOMPARE(screen->configuration().extras.at(1)->OrderedQuantity, 1.0);
        // Row 3 is the button row of the second service, so it is extras.at(1) that goes from 1 to
        // 2.
        screen->rowQuantityIncreased(3);
        QCOMPARE(screen->configuration().extras.at(1)->OrderedQuantity, 2.0);
        QTRY_VERIFY(screen->configuration().isOrderChanged);
        // Repricing refreshes the table, and the open row must survive that, or the buttons would
        // vanish under the finger after each tap.
        QCOMPARE(heights(), (QList<int>{72, 0, 72, 40}));
        // Buttons of another row than the open one do nothing.
        screen->rowQuantityIncreased(1);
        QCOMPARE(screen->configuration().extras.at(0)->OrderedQuantity, 2.0);
        screen->deselectServiceRow(2);
        QCOMPARE(heights(), (QList<int>{72, 0, 72, 0}));
        // The row type is cleared on closing, so that a later action does not take a service to be
        // still selected.
        QVERIFY(screen->configuration().rowType.isEmpty());

        // A left swipe offers deletion only while no service is selected; its button takes the
        // service out of the order.
        screen->selectServiceRow(0);
        // The first swipe is made with a service open and must give no button at all; the second,
        // after closing it, must give one. The order matters, because a button left by the first
        // would make the second pass for nothing.
        swipeLeft(table, 0);
        QVERIFY(!screen->serviceDeleteButton());
        screen->deselectServiceRow(0);
        swipeLeft(table, 0);
        QPushButton* remove = screen->serviceDeleteButton();
        QVERIFY(remove && remove->isVisible());
        QCOMPARE(remove->text(), localized("Delete"));
        QVERIFY(countNear(grabToImage(screen, QStringLiteral("configurator-service-delete")),
                          areaIn(grabToImage(screen, QStringLiteral("configurator-service-delete")), screen, remove),
                          QColor(0xFF, 0x3B, 0x30), 30)
                > 100);
        // Read before the click, since the service is gone from extras afterwards.
        const QString deleted = screen->configuration().extras.at(0)->OrderDetailId;
        QTest::mouseClick(remove, Qt::LeftButton);
        // The two rows of the service leave the table at once; the configuration is given time to
        // follow, hence the waiting comparison after it.
        QCOMPARE(table->rowCount(), 2);
        QTRY_COMPARE(screen->configuration().extras.size(), 1);
        // The service must also be gone from the working order itself, because that is what a save
        // hands over; a table that merely hid it would still have it sold.
        for (const auto& row : screen->configuration().order->OrderDetail)
            QVERIFY(row->OrderDetailId != deleted);
    }

    // The number after TEXT is the greatest length, so TEXT3 takes "A1B" and refuses "A1BC". Empty
    // text must be accepted, or a value could never be deleted, and an editor type without a
    // readable number refuses any character.
    void featureTyping_data()
    {
        QTest::addColumn<QString>("editorType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper-case letters and digits") << "TEXT3" << "A1B" << true;
        QTest::newRow("a fourth character") << "TEXT3" << "A1BC" << false;
        QTest::newRow("a lower-case letter") << "TEXT3" << "a" << false;
        QTest::newRow("a non-ASCII letter") << "TEXT3" << "É" << false;
        QTest::newRow("deleting everything") << "TEXT3" << "" << true;
        QTest::newRow("a length that is no number takes nothing") << "TEXTX" << "A" << false;
    }
    void featureTyping()
    {
        QFETCH(QString, editorType);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // The validator is tried without a field around it; featureValuesReachTheGlasses covers
        // the two together.
        FeatureTextValidator validator(editorType);
        int position = 0;
        // Anything short of Acceptable counts as refused, an Intermediate result included.
        QCOMPARE(validator.validate(text, position) == QValidator::Acceptable, accepted);
    }

    // Joins the validator, the cell and the configuration: typing in the field must store the
    // value with the glasses being edited, while the shared order stays as it was.
    void featureValuesReachTheGlasses()
    {
        auto shared = screenOrder();
        auto* screen = open(shared, kit({kitDetail("FRM")}));
        auto feature = std::make_shared<Features>();
        feature->featureId = 9;
        feature->name = QStringLiteral("Incisione");
        feature->editorType = QStringLiteral("TEXT3");
        feature->isRequired = true;
        CustomGlassesFeaturesCell cell;
        // The cell gets the screen's own configuration, not a copy, so what is typed can be read
        // back from the screen.
        cell.configure(feature, screen->sharedConfiguration());
        // Typed key by key, as pasted or set text would not pass the validator one character at a
        // time. The D would make four characters under TEXT3 and is refused, leaving ABC both in
        // the field and in the configuration.
        QTest::keyClicks(cell.tfGlassesFeatures, QStringLiteral("ABCD"));
        QCOMPARE(cell.tfGlassesFeatures->text(), QStringLiteral("ABC"));
        QCOMPARE(screen->configuration().customizationValue(*feature), std::optional<QString>("ABC"));
        // The asterisk after the name comes from isRequired.
        QCOMPARE(cell.findChild<QLabel*>(QStringLiteral("featureName"))->text(), QStringLiteral("Incisione*"));
        // The shared order keeps no value until saved.
        QVERIFY(shared->OrderDetail.first()->Customizations.isEmpty());
        // Typing a value does not by itself count as a change to the order.
        QVERIFY(!screen->configuration().isOrderChanged);
    }

    // A tap on the prescription opens the order's customer's glasses prescriptions; a long
    // press does nothing; a prescription chosen there becomes the technical data, and the
    // history closes.
    void thePrescriptionHistory()
    {
        auto shared = screenOrder();
        // The contact is put on the order before the screen opens; the history must later receive
        // this same object.
        shared->contact = std::make_shared<Contact>();
        shared->contact->LastName = QStringLiteral("Ferrandi");
        auto* screen = open(shared, kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("LNL")}));
        QLabel* label = screen->lfGlassesClinicalStatus;
        // Press and release are sent apart, with 700 ms of running event loop in between, so that
        // a long-press timer has the chance to fire. The screen must still be on top afterwards.
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::qWait(700);
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(8, 8));
        flushEvents();
        QCOMPARE(navigation_->topViewController(), screen);
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(8, 8));
        flushEvents();
        // The cast gives null unless the top controller is the registered stub, so it also proves
        // that the navigation has happened.
        auto* history = qobject_cast<StubHistory*>(navigation_->topViewController());
        QVERIFY(history);
        QCOMPARE(history->delegate, screen);
        QCOMPARE(history->contact, shared->contact);
        QCOMPARE(history->prescriptionType, QStringLiteral("GL"));
        QVERIFY(!history->isAddNewCSEnable && !history->loadRecentClinicalStatus);

        auto prescription = std::make_shared<ClinicalStatus>();
        // Called on the configurator as its delegate, in the history's place: the stub offers no
        // choice of its own.
        screen->clinicalStatusSelected(prescription);
        QTRY_COMPARE(navigation_->topViewController(), screen);
        QVERIFY(screen->configuration().orderDetailGlasses);
        // The technical data must be one object held in two places. Two equal copies would drift
        // apart as soon as one of them was edited.
        QCOMPARE(screen->configuration().glasses->orderDetailGlasses, screen->configuration().orderDetailGlasses);
        QCOMPARE(screen->lfGlassesClinicalStatus->text(), screen->configuration().orderDetailGlasses->prescriptionSummary());
    }

    void aFeatureFieldStaysAboveTheKeyboard()
    {
        // The features are served before the screen opens, as it asks for them by itself; the wait
        // on the row count shows when the answer has arrived.
        serveTypedFeature();
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("SRV")}));
        // Made lower so that a keyboard of 300 out of 640 can cover the field: the rectangle
        // starts at 340 and reaches down to 640.
        window_->resize(820, 640);
        // The window the user types in.
        QApplication::setActiveWindow(window_.get());
        QTRY_COMPARE(screen->tvCustomGlasses->rowCount(), 1);
        flushEvents();
        auto* cell = qobject_cast<CustomGlassesFeaturesCell*>(screen->tvCustomGlasses->cellWidget(0, 0));
        QVERIFY(cell);
        QWidget* content = screen->scrollView->widget();
        // The margin at rest is measured instead of assumed, so the test holds whatever the layout
        // gives, and each later check is relative to it.
        const int resting = content->contentsMargins().bottom();
        const QRect keyboard(0, 340, 820, 300);

        // Not editing: the keyboard concerns another field.
        KeyboardNotifications::shared().postDidShow(keyboard);
        QCOMPARE(content->contentsMargins().bottom(), resting);
        QTest::mouseClick(cell->tfGlassesFeatures, Qt::LeftButton);
        QTRY_VERIFY(cell->tfGlassesFeatures->hasFocus());
        // The active field is what links the keyboard to this cell: only while it is set does the
        // screen make room.
        QCOMPARE(cell->activeField.data(), cell->tfGlassesFeatures.data());
        KeyboardNotifications::shared().postDidShow(keyboard);
        // The extra 300 at the bottom of the content is what lets the scroll area move a field
        // near the end up above the keyboard.
        QCOMPARE(content->contentsMargins().bottom(), resting + keyboard.height());
        // The lower edge of the field in the scroll area's own coordinates, so the scrolling
        // already done is counted. It has to be above the keyboard's top edge and, by the check
        // after the next, not have been scrolled out at the top.
        const int fieldBottom = cell->tfGlassesFeatures->mapTo(screen->scrollView, QPoint(0, cell->tfGlassesFeatures->height())).y();
        QVERIFY2(fieldBottom <= screen->scrollView->height() - keyboard.height(), qPrintable(QString::number(fieldBottom)));
        QVERIFY(fieldBottom > 0);
        KeyboardNotifications::shared().postWillHide(keyboard);
        QCOMPARE(content->contentsMargins().bottom(), resting);

        // A tap on the features table ends the editing, and the keyboard is no longer followed.
        QTest::mouseClick(cell->tfGlassesFeatures, Qt::LeftButton);
        QTRY_VERIFY(cell->tfGlassesFeatures->hasFocus());
        QWidget* viewport = screen->tvCustomGlasses->viewport();
        // Aims 4 pixels above the bottom of the viewport, at half its width, to hit the table and
        // not the field; a click on the field would keep the focus.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, viewport->height() - 4));
        QVERIFY(!cell->tfGlassesFeatures->hasFocus());
        QVERIFY(!cell->activeField);
        // The same notification that made room a moment ago must now change nothing, since no
        // field of this screen is being edited.
        KeyboardNotifications::shared().postDidShow(keyboard);
        QCOMPARE(content->contentsMargins().bottom(), resting);
    }

    void productsNotForWorkOrders()
    {
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("SRV")}));
        // Plays the part of the product list on top of the configurator, from which the choice is
        // made.
        auto* productScreen = new ViewController;
        push(navigation_, productScreen);
        screen->configuration().rowType = QStringLiteral("SRV");
        auto info = std::make_shared<WSBarcodeInfo>(product(QStringLiteral("S9"), 12));
        info->IsWorkOrderSaleEnabled = false;
        screen->productSelected(info, productScreen);
        QCOMPARE(AlertRecorder::instance().last().message, localized("Article cannot be sold in work order."));
        QVERIFY(AlertRecorder::instance().last().isNotice());
        // The notice must come from the product screen, which is the one on top; the user stays
        // there and can choose another product.
        QCOMPARE(AlertRecorder::instance().last().from.data(), static_cast<QWidget*>(productScreen));
        QCOMPARE(screen->configuration().extras.size(), 2);

        // An allowed one joins the services and the configurator comes back on top.
        info->IsWorkOrderSaleEnabled = true;
        screen->productSelected(info, productScreen);
        QTRY_COMPARE(navigation_->topViewController(), screen);
        QCOMPARE(screen->configuration().extras.size(), 3);
        // Three services at two rows each.
        QCOMPARE(screen->tvExtraTreatments->rowCount(), 6);
    }

    // The expected family and criteria belong to the slot: the criteria must be the one the kit
    // detail of that slot carries, so the two details in the test have different ones and a mix-up
    // would show.
    void slotTapsOpenTheCatalogue_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("criteria");
        QTest::newRow("a tap on the empty left lens") << "tapLeft" << "Left Lens" << "LOF" << "Code = 'LL'";
        QTest::newRow("a long press on the filled frame") << "pressFrame" << "Frames" << "MNT" << "Code = 'FR'";
    }
    void slotTapsOpenTheCatalogue()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, title);
        QFETCH(QString, family);
        QFETCH(QString, criteria);
        auto* screen = open(screenOrder(), kit({kitDetail("FRM", {}, 0, "Code = 'FR'"), kitDetail("LNR"),
                                                kitDetail("LNL", {}, 0, "Code = 'LL'")}));
        // A plain tap opens the list only because the saved order has no left lens. A filled slot
        // shows its product on a tap, so the frame needs the long press to get to the list.
        if (gesture == QLatin1String("tapLeft"))
            screen->leftLensTap();
        else
            screen->slotLongPressed(QStringLiteral("FRM"));
        auto* list = qobject_cast<StubProductList*>(navigation_->topViewController());
        QVERIFY(list);
        QCOMPARE(list->title(), localized(title));
        QCOMPARE(list->selectedFamilyCodes, QStringList{family});
        QCOMPARE(list->criteriaXPO, criteria);
        QCOMPARE(list->delegate, static_cast<QObject*>(screen));
        // The screen must take actions again once the list is open; staying blocked, it would be
        // dead when the user comes back.
        QVERIFY(screen->isActionEnabled());
        // The filter result is shared state, so the list has to start from an empty one and not
        // from the counts of an earlier search.
        QCOMPARE(StateController::shared().productsFilterResponse->productsCount, 0);
    }

    // Duplicate is offered for the right lens when the kit has a left lens slot and that slot is
    // empty; without such a slot there is nowhere to put the copy. Distances concern lenses, so
    // the frame's menu has neither entry.
    void moreActionsMenus_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<bool>("kitHasLeftLens");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("the frame: scan only") << "FRM" << true << QStringList{"Scan", "Cancel"};
        QTest::newRow("a right lens with the left slot free")
            << "LNR" << true << QStringList{"Scan", "Duplicate", "ChangeDistance", "Cancel"};
        QTest::newRow("a right lens, the kit without a left lens")
            << "LNR" << false << QStringList{"Scan", "ChangeDistance", "Cancel"};
    }
    void moreActionsMenus()
    {
        QFETCH(QString, slot);
        QFETCH(bool, kitHasLeftLens);
        QFETCH(QStringList, actions);
        QList<std::shared_ptr<ItemTemplateDetail>> details{kitDetail("FRM"), kitDetail("LNR")};
        if (kitHasLeftLens)
            details << kitDetail("LNL");
        auto* screen = open(screenOrder(), kit(details));
        if (slot == QLatin1String("FRM"))
            screen->btFrameMoreActions_Click();
        else
            screen->btRightLensMoreActions_Click();
        QStringList expected;
        for (const QString& action : actions)
            expected << localized(action);
        const auto menu = AlertRecorder::instance().last();
        QCOMPARE(menu.actionTitles, expected);
        QCOMPARE(menu.actionImageSizes.first(), QSize(25, 25));
        // The rows without Duplicate end here; the remaining one goes on to use it.
        if (!actions.contains(QStringLiteral("Duplicate")))
            return;
        QVERIFY(AlertRecorder::instance().tap(localized("Duplicate")));
        QTRY_COMPARE(screen->lfLeftLensName->text(), QStringLiteral("Progressive 1.6"));
        // The copy has to take the row type of its new slot. With LNR kept from the original the
        // order would hold two right lenses and no left one.
        QCOMPARE(screen->configuration().leftLens->RowType, std::optional<QString>("LNL"));
        QVERIFY(screen->configuration().isOrderChanged);
    }

    void lensDistanceMenu()
    {
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR")}));
        // The chosen distance is part of the technical data, so the configuration is given some
        // before the menu is opened.
        screen->configuration().orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        screen->btRightLensMoreActions_Click();
        QVERIFY(AlertRecorder::instance().tap(localized("ChangeDistance")));
        const auto menu = AlertRecorder::instance().last();
        QCOMPARE(menu.title, QStringLiteral("OD"));
        // Seven distances and Cancel, which is kept last.
        QCOMPARE(menu.actionTitles.size(), 8);
        QCOMPARE(menu.actionTitles.first(), localized("Far"));
        QCOMPARE(menu.actionTitles.last(), localized("Cancel"));
        QVERIFY(AlertRecorder::instance().tap(localized("Near-Intermedio")));
        // The label is the eye's code with the short form of the distance in brackets, here the
        // text behind "NI" for near and intermediate.
        QCOMPARE(screen->lfRightLens->text(), QStringLiteral("OD(") + localized("NI") + QLatin1Char(')'));
        QVERIFY(screen->configuration().isOrderChanged);
    }

    // What a scanned code's look-up brings, as the alert tells it; "scanning again" after its
    // button. A code that could not be looked up names the connection, never "not found".
    void scannedCodes_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<Reply>("lookup");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("outcome");
        // Builds the look-up's answer; an empty family stands for an answer of 200 with no product
        // in it, which is "not found" and not a failure.
        const auto found = [](const QString& family) {
            return Reply::json(200, opticalList(family.isEmpty() ? QJsonArray{} : QJsonArray{scannedProduct(family)}));
        };
        QTest::newRow("no product") << "FRM" << found("") << "OK" << "8001" << "Barcode not found!" << "scanning again";
        QTest::newRow("a lens for the frame")
            << "FRM" << found("LOF") << "OK" << "8001"
            << "This product is not a frame.Please use a valid barcode for this type of component!" << "scanning again";
        QTest::newRow("a frame for the left lens")
            << "LNL" << found("MNT") << "OK" << "8001"
            << "This product is not a lens.Please use a valid barcode for this type of component!" << "scanning again";
        QTest::newRow("a second frame, No") << "FRM" << found("MNT") << "No" << ""
                                            << "You already have a frame.Do you want to replace it?" << "unchanged";
        QTest::newRow("a second frame, Yes") << "FRM" << found("MNT") << "Yes" << ""
                                             << "You already have a frame.Do you want to replace it?" << "replaced";
        QTest::newRow("a right lens over the right lens, Yes")
            << "LNR" << found("LOF") << "Yes" << "" << "You already have a right lens.Do you want to replace it?" << "replaced";
        // One more row for each kind of failed look-up. They expect "Ok" where the other alerts
        // have "OK", so the spelling of the button matters to the tap.
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << "FRM" << reply << "Ok" << kNotLookedUpTitle << kNotLookedUp << "scanning again";
    }
    void scannedCodes()
    {
        QFETCH(QString, slot);
        QFETCH(Reply, lookup);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, outcome);
        server_.on("GET", odataPath + "WSBarcodeInfo", lookup);
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("LNL")}));
        auto* scanner = new ViewController;
        // The scanner lies on top of the configurator, so the top controller tells whether
        // scanning goes on or has ended.
        push(navigation_, scanner);
        // The slot is set before the code arrives, because the check for a frame or a lens depends
        // on which one is being filled.
        screen->configuration().rowType = slot;
        int restarts = 0;
        const auto before = slot == QLatin1String("FRM") ? screen->configuration().frame : screen->configuration().rightLens;
        // The callback is how the scanner is told to go on; it is counted so that a second restart
        // would be noticed as well.
        screen->codeScanned(QStringLiteral("8001"), [&restarts] { ++restarts; });
        // Waits for the answer of the server. Just one alert may have come up by then, so a fault
        // must not be reported on top of a "not found".
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        const auto alert = AlertRecorder::instance().last();
        QCOMPARE(alert.message, localized(message));
        QCOMPARE(alert.title, title);
        // The alerts' own "OK" and "Ok" are not translated.
        QVERIFY(AlertRecorder::instance().tap(answer.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0 ? answer
                                                                                                       : localized(answer)));
        if (outcome == QLatin1String("scanning again")) {
            // Restarted once, after the button and not before, with the scanner still showing.
            QCOMPARE(restarts, 1);
            QCOMPARE(navigation_->topViewController(), scanner);
            return;
        }
        QTRY_COMPARE(navigation_->topViewController(), screen);
        const auto after = slot == QLatin1String("FRM") ? screen->configuration().frame : screen->configuration().rightLens;
        if (outcome == QLatin1String("unchanged")) {
            // Compares the pointers: after "No" the slot holds the very same row, not a rebuilt
            // one.
            QCOMPARE(after, before);
            QVERIFY(!screen->configuration().isOrderChanged);
            return;
        }
        QCOMPARE(after->ProductName, std::optional<QString>("Scanned"));
        // The new product takes over the id of the row it replaces, so the order still sees one
        // and the same row with other contents.
        QCOMPARE(after->OrderDetailId, before->OrderDetailId);
        QVERIFY(screen->configuration().isOrderChanged);
    }

    // The tab controller is given its three pages before it is pushed. It puts the configurator's
    // own back and apply buttons in its navigation bar, so leaving and saving work the same with
    // or without tabs.
    void glassesTabs()
    {
        StateController::shared()._workOrder = screenOrder();
        auto* tabs = Storyboard::instantiate<WOGlassesConfiguratorTabBarController>(
            QStringLiteral("Main"), QStringLiteral("WOGlassesConfiguratorTabBarController"));
        auto* configurator = Storyboard::instantiate<WorkOrderConfiguratorViewController>(
            QStringLiteral("Main"), QStringLiteral("workOrderConfiguratorViewController"));
        QVERIFY(tabs && configurator);
        configurator->configuration().isNewConfigurator = false;
        configurator->configuration().glasses = StateController::shared()._workOrder->OrderDetail.first()->copy();
        configurator->configuration().orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        auto* technical = new StubTechnicalData;
        auto* second = new StubTechnicalData;
        tabs->workOrderConfiguratorViewController = configurator;
        tabs->technicalDataViewController = technical;
        tabs->technicalDataSecondViewController = second;
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        push(navigation_, tabs);
        QCOMPARE(tabs->title(), localized("Configurator"));
        QCOMPARE(tabs->viewControllers().size(), 3);
        QCOMPARE(tabs->viewControllers().at(1)->tabBarItem()->title(), localized("TechnicalData"));
        QCOMPARE(tabs->viewControllers().at(0)->tabBarItem()->title(), localized("SingleGlasses"));
        // The same button objects, not look-alikes: the enabled state and the action of the
        // configurator's buttons then hold for the bar too.
        QCOMPARE(tabs->navigationItem()->rightBarButtonItem(), configurator->applyButton.data());
        QCOMPARE(tabs->navigationItem()->leftBarButtonItem(), configurator->backButton.data());
        QTest::mouseClick(tabs->tabButton(1), Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), 1);
        QCOMPARE(technical->data, configurator->configuration().orderDetailGlasses);
        // Only the first technical tab has been opened, yet the second already has the data as
        // well, and it is the same object, so an edit on one tab is there on the other.
        QCOMPARE(second->data, configurator->configuration().orderDetailGlasses);
    }

    // The message that stops a save without a filter category sends the user to the tab whose
    // field it is, by that tab's title and the field's label, in either language.
    void theFilterCategoryMessageNamesTheTabOfItsField_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void theFilterCategoryMessageNamesTheTabOfItsField()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        StateController::shared()._workOrder = screenOrder();
        auto* tabs = Storyboard::instantiate<WOGlassesConfiguratorTabBarController>(
            QStringLiteral("Main"), QStringLiteral("WOGlassesConfiguratorTabBarController"));
        auto* configurator = Storyboard::instantiate<WorkOrderConfiguratorViewController>(
            QStringLiteral("Main"), QStringLiteral("workOrderConfiguratorViewController"));
        QVERIFY(tabs && configurator);
        configurator->configuration().isNewConfigurator = false;
        configurator->configuration().glasses = StateController::shared()._workOrder->OrderDetail.first()->copy();
        configurator->configuration().orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        tabs->workOrderConfiguratorViewController = configurator;
        // The real technical data screens are used here, unlike in glassesTabs, because the test
        // needs their fields and labels as the user sees them.
        tabs->technicalDataViewController = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("technicalDataViewController"));
        tabs->technicalDataSecondViewController =
            Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("technicalDataSecondViewController"));
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        // Wider than high, unlike the portrait size used by open().
        window_->resize(1180, 820);
        push(navigation_, tabs);

        QString tab;
        QString label;
        // Opens the tabs in turn and stops at the first that shows the field. Each has to be
        // clicked, since the field only counts when it is visible; a hidden one of the same name
        // on another tab would send the user to the wrong place.
        for (int index = 0; index < tabs->viewControllers().size(); ++index) {
            QTest::mouseClick(tabs->tabButton(index), Qt::LeftButton);
            flushEvents();
            ViewController* shown = tabs->viewControllers().at(index);
            if (auto* field = shown->findChild<QLineEdit*>(QStringLiteral("tfCategoriaFiltro")); field && field->isVisible()) {
                tab = shown->tabBarItem()->title();
                label = shown->findChild<QLabel*>(QStringLiteral("lfCategoriaFiltro"))->text();
                break;
            }
        }
        // Without this check an empty tab or label would pass the two that follow, as any text
        // contains the empty string.
        QVERIFY(!tab.isEmpty() && !label.isEmpty());
        const QString message = localized("FilterCategoryIsMandatory");
        QVERIFY2(message.contains(tab), qPrintable(message + QStringLiteral(" / tab ") + tab));
        // Letter case is ignored for the label, because it may stand in mid-sentence in the
        // message; the tab's title has to appear as written.
        QVERIFY2(message.contains(label, Qt::CaseInsensitive), qPrintable(message + QStringLiteral(" / field ") + label));

        // From here on the alert is really drawn, so that it appears in the picture. The recorder
        // returns when this goes out of scope, after the alert has been dismissed.
        const StoreAlertsShown shownAlerts;
        Util::showNotAllowedAlert(tabs, message);
        flushEvents();
        grabToPng(window_.get(), QStringLiteral("configurator-filter-category-") + language);
        tabs->presentedAlert()->dismiss();
        flushEvents();
    }

    // A feature typed as text, in the kit product's family.
    void serveTypedFeature()
    {
        // The first answer gives the kit product its family, the second the features to be typed.
        // This one has a text field of up to 8 characters and is required.
        server_.on("GET", odataPath + "WSProductInfo",
                   Reply::json(200, opticalList({QJsonObject{{"ProductId", "P-KIT"}, {"ProductFamilyId", 8}}})));
        server_.on("GET", odataPath + "Features",
                   Reply::json(200, opticalList({QJsonObject{{"FeatureId", 9}, {"Name", "Incisione"}, {"IsVisible", true},
                                                             {"IsRequired", true}, {"EditorType", "TEXT8"}}})));
    }

    // The two languages, also used as data by theCustomisationBoxHoldsEachFieldWhole and
    // kitPricedPairAndItsAlerts.
    void looks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void looks()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        auto shared = screenOrder();
        auto& glasses = *shared->OrderDetail.first();
        glasses.orderDetailGlasses = std::make_shared<WorkOrderDetailGlasses>();
        // Far and near together make the distance that the right lens label must show as "FN"
        // further down.
        glasses.orderDetailGlasses->LensRightIsFar = true;
        glasses.orderDetailGlasses->LensRightIsNear = true;
        server_.on("GET", odataPath + "WSProductInfo",
                   Reply::json(200, opticalList({QJsonObject{{"ProductId", "P-KIT"}, {"ProductFamilyId", 8}}})));
        server_.on("GET", odataPath + "Features",
                   Reply::json(200, opticalList({QJsonObject{{"FeatureId", 9}, {"Name", "Incisione"}, {"IsVisible", true},
                                                             {"IsRequired", true}, {"EditorType", "TEXT8"}},
                                                 QJsonObject{{"FeatureId", 10}, {"Name", "Colore"}, {"IsVisible", true}}})));
        auto* screen = open(shared, kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("LNL"), kitDetail("SRV")}));
        // The technical data is set after opening, so the labels have to be refreshed by hand;
        // without the reload the lens label would not be sure to show the distance.
        screen->configuration().orderDetailGlasses = glasses.orderDetailGlasses;
        screen->reloadFromOrder();
        screen->selectServiceRow(0);
        QTRY_COMPARE(screen->tvCustomGlasses->rowCount(), 2);
        flushEvents();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("configurator-manual-") + language);
        QVERIFY(countNear(picture, areaIn(picture, window_.get(), screen->lfFrameNetValue), QColor(255, 59, 48), 40) > 10);
        QCOMPARE(screen->lfRightLens->text(), QStringLiteral("OD(") + localized("FN") + QLatin1Char(')'));
        QCOMPARE(screen->sgPriceMode->titleForSegment(1), localized("ManualPrices"));
        // The height of 44 is a lower limit for what a finger has to hit, for the total as for the
        // button that adds services.
        QVERIFY(screen->btTotalOrder->height() >= 44);
        QVERIFY(screen->btAddExtraServices->height() >= 44);

        QTest::mouseClick(screen->btTotalOrder, Qt::LeftButton);
        // The kit has a left lens slot here but the order has no such lens, so the total is still
        // 159.00.
        QCOMPARE(AlertRecorder::instance().last().title, localized("Total") + QStringLiteral(": 159.00€"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
    }

    // The customisation box, in both languages: each field whole inside its row with room
    // around it, its four borders drawn, no two fields touching, and the box as tall as its
    // rows (no empty band under the last).
    void theCustomisationBoxHoldsEachFieldWhole()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        server_.on("GET", odataPath + "WSProductInfo",
                   Reply::json(200, opticalList({QJsonObject{{"ProductId", "P-KIT"}, {"ProductFamilyId", 8}}})));
        server_.on("GET", odataPath + "Features",
                   Reply::json(200, opticalList({QJsonObject{{"FeatureId", 10}, {"Name", "Colore lenti"}, {"IsVisible", true},
                                                             {"IsRequired", true}},
                                                 QJsonObject{{"FeatureId", 9}, {"Name", "Incisione"}, {"IsVisible", true},
                                                             {"EditorType", "TEXT8"}}})));
        auto* screen = open(screenOrder(), kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("LNL"), kitDetail("SRV")}));
        QTableWidget* box = screen->tvCustomGlasses;
        QTRY_COMPARE(box->rowCount(), 2);
        flushEvents();
        // The box must be inside the visible part of the scroll area before the picture is taken,
        // since the borders are looked for in its pixels.
        screen->scrollView->ensureWidgetVisible(box);
        flushEvents();
        const QImage picture = grabToImage(window_.get(), QStringLiteral("configurator-customisation-") + language);
        // The viewport's rectangle in the coordinates of the box, the same that the fields are
        // mapped to, so the two can be compared directly.
        const QRect inside = box->viewport()->geometry();
        const QColor border(0xC7, 0xC7, 0xCC);
        QRect previous;
        for (int row = 0; row < box->rowCount(); ++row) {
            auto* cell = qobject_cast<CustomGlassesFeaturesCell*>(box->cellWidget(row, 0));
            QVERIFY(cell);
            QLineEdit* field = cell->tfGlassesFeatures;
            const QRect area(field->mapTo(box, QPoint(0, 0)), field->size());
            // Put into each failure message, because a bare "false" would not say which row is off
            // or by how much.
            const QString where = QStringLiteral("row %1 at (%2, %3) %4 x %5 in %6 x %7")
                                      .arg(row).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
                                      .arg(inside.width()).arg(inside.height());
            QVERIFY2(area.height() >= CustomGlassesFeaturesCell::kFieldHeight, qPrintable(where));
            // At least 2 pixels of room on all four sides; a field that merely fits would have its
            // border cut or touching the edge.
            QVERIFY2(inside.adjusted(2, 2, -2, -2).contains(area), qPrintable(where));
            if (row > 0)
                QVERIFY2(area.top() - previous.bottom() >= 4, qPrintable(where));
            // Kept for the gap to the next row and, after the loop, as the area of the last field.
            // QRect::bottom() is the last row of pixels inside, so a difference of 4 leaves 3 free
            // rows: bottom 39 and top 43 leave 40 to 42.
            previous = area;
            // Its four borders in the picture, away from the rounded corners.
            const QRect shown = areaIn(picture, window_.get(), field);
            // 12 pixels are left out at each end because of the rounded corners. Each side is then
            // a strip one pixel thick in which more than half must have the border's colour: a
            // field 224 wide gives 200, of which over 100 must match.
            const int across = shown.width() - 24;
            const int down = shown.height() - 24;
            QVERIFY2(countNear(picture, QRect(shown.left() + 12, shown.top(), across, 1), border, 12) > across / 2, qPrintable(where));
            QVERIFY2(countNear(picture, QRect(shown.left() + 12, shown.bottom(), across, 1), border, 12) > across / 2, qPrintable(where));
            QVERIFY2(countNear(picture, QRect(shown.left(), shown.top() + 12, 1, down), border, 12) > down / 2, qPrintable(where));
            QVERIFY2(countNear(picture, QRect(shown.right(), shown.top() + 12, 1, down), border, 12) > down / 2, qPrintable(where));
        }
        // No empty band under the last field: the room under it is the room over the first.
        const int roomOver = box->cellWidget(0, 0)->findChild<QLineEdit*>()->mapTo(box, QPoint(0, 0)).y() - inside.top();
        QCOMPARE(inside.bottom() - previous.bottom(), roomOver);
    }
    void theCustomisationBoxHoldsEachFieldWhole_data() { looks_data(); }

    // A kit-priced pair (a kit of 100.00 over saved components worth 120.00) with its summary,
    // a lens menu and the distance menu as the store's alerts show them.
    void kitPricedPairAndItsAlerts()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // Components of 70 + 25 + 25 = 120 against a kit of 100, so 20 has to be spread by value.
        // A lens gets 20 x 25 / 120 = 4.17, and the frame 11.66 and not the rounded 11.67, so that
        // 11.66 + 4.17 + 4.17 comes to exactly 20.00.
        const auto frame = component("FRM", 70, 1, 2);
        frame->ProductName = QStringLiteral("Aviator Gold");
        const auto right = component("LNR", 25, 1, 3);
        right->ProductName = QStringLiteral("Single vision 1.5");
        const auto left = component("LNL", 25, 1, 4);
        left->ProductName = QStringLiteral("Single vision 1.5");
        // Saved at the kit's 100.00: the 20.00 over it spread as kit discounts.
        for (const auto& [row, share] : {std::pair{frame, 11.66}, std::pair{right, 4.17}, std::pair{left, 4.17}})
            row->addDiscount(glasses_pricing::kitDiscountCauseId, WorkOrderDiscountType::KT, std::nullopt, share);
        auto shared = glassesOrder({frame, right, left});
        auto* screen = open(shared, kit({kitDetail("FRM"), kitDetail("LNR"), kitDetail("LNL")}, 100));
        flushEvents();
        // The mode follows from the saved kit discounts; nothing in the test chooses it.
        QCOMPARE(screen->configuration().discountMode, int(GlassesConfiguration::kitPriceMode));
        QCOMPARE(screen->btTotalOrder->text(), localized("Total") + QStringLiteral(": 100.00€"));
        // 70.00 - 11.66 = 58.34: the frame shows its share of the kit price.
        QCOMPARE(screen->lfFrameNetValue->text(), QStringLiteral("58.34 €"));
        QVERIFY(screen->lfFrameGrossValue->isStruckThrough());
        QCOMPARE(screen->lfFrameGrossValue->text(), QStringLiteral("70.00 €(-11.66 €)"));
        const QImage pair = grabToImage(window_.get(), QStringLiteral("configurator-kit-price-") + language);
        QVERIFY(countNear(pair, areaIn(pair, window_.get(), screen->lfFrameNetValue), QColor(255, 59, 48), 40) > 10);

        // Created after the screen has opened and been checked. All alerts from here on are drawn,
        // so the test finds and taps their cards instead of asking the recorder.
        const StoreAlertsShown shown;
        // Takes the picture and returns the card on show, or null when there is none, more than
        // one, or one with hardly anything drawn on it. The caller's QVERIFY then stops the test
        // before the card is used.
        const auto shownCard = [this](const QString& name) {
            flushEvents();
            QList<QWidget*> cards = window_->findChildren<QWidget*>(QStringLiteral("alertCard"));
            cards.removeIf([](QWidget* card) { return !card->isVisible(); });
            // One alert at a time: the one before it has closed.
            QWidget* card = cards.size() == 1 ? cards.first() : nullptr;
            const QImage picture = grabToImage(window_.get(), name);
            // The card stands out of the darkened screen behind it.
            const bool drawn = card && card->isVisible() && colourCount(picture, areaIn(picture, window_.get(), card)) > 2;
            return drawn ? card : nullptr;
        };
        // Presses the button with that title and reports whether there was one. It returns
        // straight after the click, because the card may be gone by then and its list of buttons
        // must not be walked any further.
        const auto tapOnCard = [](QWidget* card, const QString& title) {
            for (QPushButton* button : card->findChildren<QPushButton*>()) {
                if (button->text() == title) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    flushEvents();
                    return true;
                }
            }
            return false;
        };
        // All label and button texts in one string, so a check can look for an entry without
        // knowing which widget of the card holds it.
        const auto cardTexts = [](QWidget* card) {
            QStringList texts;
            for (QLabel* label : card->findChildren<QLabel*>())
                texts << label->text();
            for (QPushButton* button : card->findChildren<QPushButton*>())
                texts << button->text();
            return texts.join(QLatin1Char('|'));
        };
        QTest::mouseClick(screen->btTotalOrder, Qt::LeftButton);
        QWidget* summary = shownCard(QStringLiteral("configurator-kit-summary-") + language);
        QVERIFY(summary);
        // The glasses are summed before the kit discount: 70 + 25 + 25 = 120.00, while the total
        // on the button is 100.00.
        QVERIFY(cardTexts(summary).contains(localized("SingleGlasses") + QStringLiteral(": 120.00€")));
        // With the price set by the kit the summary offers no further discount.
        QVERIFY(!cardTexts(summary).contains(localized("AddDiscount")));
        // Each card is closed before the next is opened, since shownCard accepts just one visible
        // card.
        QVERIFY(tapOnCard(summary, QStringLiteral("OK")));
        screen->btRightLensMoreActions_Click();
        QWidget* menu = shownCard(QStringLiteral("configurator-lens-menu-") + language);
        QVERIFY(menu);
        QVERIFY(cardTexts(menu).contains(localized("ChangeDistance")));
        QVERIFY(tapOnCard(menu, localized("Cancel")));
        // Opens the distance menu directly, as the lens menu before it was left with Cancel.
        screen->chooseLensDistance(GlassesConfiguration::RowKind::RightLens, QStringLiteral("OD"));
        QWidget* distances = shownCard(QStringLiteral("configurator-lens-distances-") + language);
        QVERIFY(distances);
        QVERIFY(cardTexts(distances).contains(localized("Far-Near-Intermedio")));
        QVERIFY(tapOnCard(distances, localized("Cancel")));
    }
    void kitPricedPairAndItsAlerts_data() { looks_data(); }
};

// The classes with Q_OBJECT are declared in this source file and not in a header, so the moc
// output has to be included at its end, after their definitions.
BREVAN_TEST(ConfiguratorScreenTests)
#include "ConfiguratorScreenTests.moc"
