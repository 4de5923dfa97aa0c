// The product selector behind the popup selector's frame, lens and service lines, and the
// scanner's product route: a product priced alone by the fake promotions engine, shown on the
// product detail screen (a stand-in here) and handed on from there.
#include "AlertRecorder.h"
#include "FakeCamera.h"
#include "GuiTestHelpers.h"
#include "SaleTestSupport.h"
#include "TestRegistry.h"

#include "platform/Localization.h"
#include "platform/MachineCode.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Vibration.h"
#include "platform/Window.h"
#include "records/CatalogueLookupRecords.h"
#include "records/WorkOrderViews.h"
#include "sale/PopupSelectorSecondChildViewController.h"
#include "ui/MenuCartScreen.h"
#include "ui/PopupSelectorChildViewController.h"
#include "ui/PopupSelectorViewController.h"
#include "ui/ScannerViewController.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <limits>

using namespace sale_testing;
using namespace testing_support;

namespace {
// The product detail screen of the catalogue, standing in: it keeps what it is given.
class StubProductDetail : public ViewController
{
    Q_OBJECT
public:
    // The screens under test hand the product over as a property named "cartItem", so the name is
    // part of the contract. If nothing was set, the empty variant converts to a null pointer,
    // which the tests check before they read the item.
    std::shared_ptr<ShoppingCartItem> cartItem() const { return property("cartItem").value<std::shared_ptr<ShoppingCartItem>>(); }
    IProductSelectorListener* listener() const
    {
        // The delegate travels as a plain QObject pointer, so the interface has to be found with a
        // dynamic_cast. The result is null both for a missing delegate and for an object that does
        // not implement the interface.
        return dynamic_cast<IProductSelectorListener*>(property("delegate").value<QObject*>());
    }
};

// The cart screen of the current menu, standing in.
class StubCartScreen : public ViewController
{
    Q_OBJECT
};

// The common start of each product list request, in decoded form; the test rows append their own
// conditions to it. StoreId 12 is the store given to useFakeBackOffice in init, so the two must
// change together.
const QString kSelect = QStringLiteral("WSProductsView?$select=ProductId,Name,Code,ProducerId,ProducerLineId&$filter=StoreId eq 12");
// Row 0 is P-1 and row 1 is P-2. The tests pick rows by position, so the order matters. A row's
// title joins name and code, as in "Aviator 55 - AV55".
const QByteArray kProducts = R"({"value":[{"ProductId":"P-1","Name":"Aviator 55","Code":"AV55"},{"ProductId":"P-2","Name":"Aviator 58","Code":"AV58"}]})";
// The style behind P-1. Its price of 120.00 matches the gross value that the pricing test puts in
// the engine's reply.
const QByteArray kStyle = R"({"value":[{"ProductId":"P-1","Code":"AV55","Name":"Aviator 55","Barcode":"8001234567890","SalePrice":"120.00","VatId":4,"VatRate":"22"}]})";

// What the fake back office was asked, decoded, after the OData base.
QStringList odataRequests(const FakeHttpServer& server)
{
    // Engine calls are left out because their targets do not start with the OData base. Decoding
    // lets the tests compare readable filters instead of escaped ones, and the requests keep the
    // order in which they arrived.
    QStringList targets;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests) {
        if (request.target.startsWith(odataPath))
            targets.append(QUrl::fromPercentEncoding(request.target.mid(odataPath.size())));
    }
    return targets;
}

// Turns a selection into text so that calls can be compared as a string list. A null product or
// record gives just the prefix, so it shows up as a failed comparison and not as a crash.
QString describe(const PickerObject& selection)
{
    if (const auto* product = std::get_if<std::shared_ptr<WSBarcodeInfo>>(&selection))
        return QStringLiteral("product:") + (*product ? (*product)->Code : QString());
    if (const auto* record = std::get_if<std::shared_ptr<INameable>>(&selection))
        return QStringLiteral("record:") + (*record ? (*record)->displayName() : QString());
    return QStringLiteral("other");
}
}

// Tests the third level of the picker. openLine builds the two levels above it and chooses a line,
// the fake server answers the requests, and calls_ collects whatever reaches the opener.
class PopupSelectorSecondChildViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Presents the picker. Each init makes a new one and puts it in window_, so pointers to
    // screens must not be carried from one test to the next.
    ViewController* host_ = nullptr;
    std::unique_ptr<Window> window_;
    // The selections the opener received, as describe writes them, with " with a parent" added
    // when a parent came along.
    QStringList calls_;

    // Null when nothing is presented, for instance after the picker has closed, so use it only
    // while the picker is open.
    NavigationController* picker() const { return qobject_cast<NavigationController*>(host_->presentedViewController()); }

    // The first level of `type` with one producer row, its line chosen on the second level.
    PopupSelectorSecondChildViewController* openLine(const QString& type, std::optional<qint64> parentId,
                                                      std::optional<qint64> keyId)
    {
        // The two levels take rows through the INameable interface, so one pair of pointers serves
        // both record types below.
        std::shared_ptr<INameable> maker;
        std::shared_ptr<INameable> line;
        // Service lines come as a different record type from frame and lens lines. Both branches
        // fill the same values: a maker with key 7 and parent 0, and a line whose parent and key
        // are chosen by the test.
        if (type == QLatin1String("ServicesProducer")) {
            auto row = std::make_shared<WSTreatmentsProducerLinesView>();
            row->name = QStringLiteral("Lab");
            row->keyId = 7;
            row->parentId = 0;
            maker = row;
            auto member = std::make_shared<WSTreatmentsProducerLinesView>();
            member->name = QStringLiteral("Coatings");
            member->parentId = parentId;
            member->keyId = keyId;
            line = member;
        } else {
            auto row = std::make_shared<ProducerLinesViewRow>();
            row->name = QStringLiteral("Rayo");
            row->keyId = 7;
            row->parentId = 0;
            maker = row;
            auto member = std::make_shared<ProducerLinesViewRow>();
            member->name = QStringLiteral("Aviator");
            member->parentId = parentId;
            member->keyId = keyId;
            line = member;
        }
        auto* first = Storyboard::instantiate<PopupSelectorViewController>(QStringLiteral("Main"), QStringLiteral("popupSelectorViewController"));
        // The parent is recorded as well, so a test that expects plain "product:AV55" also proves
        // that no parent was passed.
        first->itemSelectedCallback = [this](const PickerObject& selection, const std::optional<PickerObject>& parent) {
            calls_.append(describe(selection) + (parent ? QStringLiteral(" with a parent") : QString()));
        };
        first->dataSource = NameableList{maker};
        first->dataSourceType = type;
        // The picker is reached through host_ from here on, so the events are flushed before
        // picker() is used to push the next level.
        host_->present(new NavigationController(first), true);
        flushEvents();
        // The maker's lines, as the first level shows them.
        auto* child = Storyboard::instantiate<PopupSelectorChildViewController>(QStringLiteral("Main"), QStringLiteral("popupSelectorChildViewController"));
        // The second level gets the same callback as the first. A product chosen further down can
        // then still reach calls_.
        child->itemSelectedCallback = first->itemSelectedCallback;
        child->dataSource = NameableList{line};
        child->dataSourceType = type;
        push(picker(), child);
        // From here on, calls_ holds only what choosing the line, or a later step, causes.
        calls_.clear();
        // Choosing the line asks for its products, and the product level opens only after a usable
        // answer.
        child->didSelectRow(0);
        // The short wait gives the request time to raise the progress overlay. Without it the next
        // wait could see a count of 0 before the work had begun and return at once.
        QTest::qWait(20);
        (void)QTest::qWaitFor([] { return ProgressOverlay::current().count() == 0; });
        flushEvents();
        // If the product level did not open, the lines are still on top and the cast gives null.
        // The tests for failing lines rely on this.
        return qobject_cast<PopupSelectorSecondChildViewController*>(picker()->topViewController());
    }

private Q_SLOTS:
    void initTestCase()
    {
        installSaleServices();
        registerSaleScreens();
        registerPopupSelectorScreens();
        Storyboard::registerScreen<StubProductDetail>(QStringLiteral("Main"), QStringLiteral("productDetailViewController"));
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        // The default product list for each test. A test that registers the same route again
        // replaces this answer.
        server_.on("GET", odataPath + "WSProductsView", Reply::json(200, kProducts));
        AlertRecorder::install();
        // One test switches to Italian. Setting English here keeps the titles and alert texts
        // expected by the others independent of the order in which tests run.
        Localization::setLanguage(QStringLiteral("en"));
        calls_.clear();
        host_ = new ViewController;
        window_ = showInWindow(host_);
        window_->resize(768, 1024);
    }
    void cleanup()
    {
        // The screens go first and their pending events are flushed. Then the overlay must return
        // to 0, so that unfinished work of one test does not spill into the next.
        window_.reset();
        flushEvents();
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void aLineListsItsProductsAndSearchesWithinThem_data()
    {
        // "family" is the code the selector stores, while "opening" and "search" are the complete
        // decoded requests before and after typing.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("search");
        // Frames and lenses share one filter shape: enabled products of the producer and line,
        // limited to one family code. The search text is looked for in both name and code.
        QTest::newRow("frames") << "FrameProducer" << "MNT"
                                << kSelect + " and ProducerId eq 7 and DisableTime eq null and ProducerLineId eq 30 and ProductFamilyCode eq 'MNT'"
                                << kSelect + " and ProducerId eq 7 and DisableTime eq null and ProducerLineId eq 30 and ProductFamilyCode eq 'MNT'"
                                             " and (substringof('avi',Name) or substringof('avi',Code))";
        QTest::newRow("lenses") << "LensProducer" << "LOF"
                                << kSelect + " and ProducerId eq 7 and DisableTime eq null and ProducerLineId eq 30 and ProductFamilyCode eq 'LOF'"
                                << kSelect + " and ProducerId eq 7 and DisableTime eq null and ProducerLineId eq 30 and ProductFamilyCode eq 'LOF'"
                                             " and (substringof('avi',Name) or substringof('avi',Code))";
        // Services differ in three ways: there is no DisableTime condition, two family codes are
        // joined with "or", and the search looks only at the name. The stored family
        // "ServicesAndTreatments" never appears in the filter itself.
        QTest::newRow("services and treatments")
            << "ServicesProducer" << "ServicesAndTreatments"
            << kSelect + " and ProducerId eq 7 and ProducerLineId eq 30 and (ProductFamilyCode eq 'SRV' or ProductFamilyCode eq 'TRT')"
            << kSelect + " and ProducerId eq 7 and ProducerLineId eq 30 and (ProductFamilyCode eq 'SRV' or ProductFamilyCode eq 'TRT')"
                         " and substringof('avi',Name)";
    }
    void aLineListsItsProductsAndSearchesWithinThem()
    {
        QFETCH(QString, type);
        QFETCH(QString, family);
        QFETCH(QString, opening);
        QFETCH(QString, search);
        // The line carries its producer as a negative parent id. -7 becomes "ProducerId eq 7" in
        // the request, while the selector keeps -7 as its selectedParentId.
        PopupSelectorSecondChildViewController* selector = openLine(type, -7, 30);
        QVERIFY(selector);
        // Comparing the whole list also proves that opening the level sends exactly one OData
        // request.
        QCOMPARE(odataRequests(server_), QStringList{opening});
        // Choosing a line is only a step on the way, so the opener must not hear of it yet.
        QCOMPARE(calls_, QStringList());
        QCOMPARE(selector->title(), QStringLiteral("Products"));
        QCOMPARE(selector->dataSourceType, QStringLiteral("WSProductsView"));
        QCOMPARE(selector->selectedParentId, qint64(-7));
        QCOMPARE(selector->selectedChildId, qint64(30));
        QCOMPARE(selector->selectedFamilyCode, std::optional<QString>(family));
        QCOMPARE(selector->rowTitles(), (QStringList{QStringLiteral("Aviator 55 - AV55"), QStringLiteral("Aviator 58 - AV58")}));
        QVERIFY(selector->searchBar()->isVisible());
        // With this flag a left item would sit beside the back button and not replace it. No left
        // item is set, so the way back to the lines stays visible.
        QVERIFY(selector->navigationItem()->leftItemsSupplementBackButton());
        QVERIFY(!selector->navigationItem()->leftBarButtonItem());

        // Forgets the opening request, so that the next comparison sees the search alone.
        server_.clear();
        server_.on("GET", odataPath + "WSProductsView", Reply::json(200, R"({"value":[{"ProductId":"P-2","Name":"Aviator 58","Code":"AV58"}]})"));
        selector->searchBar()->setText(QStringLiteral("avi"));
        // Typing only schedules a search. Firing it by hand avoids waiting for the delay, and the
        // true result shows that one was pending.
        QVERIFY(selector->firePendingSearch());
        QTRY_COMPARE(selector->rowTitles(), QStringList{QStringLiteral("Aviator 58 - AV58")});
        QCOMPARE(odataRequests(server_), QStringList{search});

        // A failed search keeps the rows.
        server_.on("GET", odataPath + "WSProductsView", Reply::withStatus(500));
        // Cancelling the search asks for the list again, and this time the server answers 500.
        selector->cancelSearch();
        // The order matters: first the second request must have arrived, then the overlay must be
        // gone. Checking the overlay first could pass before the request had started.
        QTRY_COMPARE(server_.requests().size(), 2);
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
        QCOMPARE(selector->rowTitles(), QStringList{QStringLiteral("Aviator 58 - AV58")});
    }

    void aLineWithoutProducerOrIdOpensNothing_data()
    {
        QTest::addColumn<std::optional<qint64>>("parentId");
        QTest::addColumn<std::optional<qint64>>("keyId");
        // The columns are optional so that a missing id can be told apart from an id of 0.
        QTest::newRow("no producer") << std::optional<qint64>() << std::optional<qint64>(30);
        // The producer id is the negated parent id. The smallest qint64 is -9223372036854775808
        // and its opposite is one more than the largest qint64, so there is no valid producer to
        // ask for.
        QTest::newRow("a producer beyond the integers") << std::optional<qint64>(std::numeric_limits<qint64>::min())
                                                        << std::optional<qint64>(30);
        QTest::newRow("no line id") << std::optional<qint64>(-7) << std::optional<qint64>();
    }
    void aLineWithoutProducerOrIdOpensNothing()
    {
        QFETCH(std::optional<qint64>, parentId);
        QFETCH(std::optional<qint64>, keyId);
        // This must come before the call. QTest then expects exactly this message and fails the
        // test if it never appears.
        QTest::ignoreMessage(QtInfoMsg, "PopupSelector: the line names no producer or no line id");
        QVERIFY(!openLine(QStringLiteral("FrameProducer"), parentId, keyId));
        // The line is refused before anything is sent, so the server sees no request at all.
        QCOMPARE(server_.requests().size(), 0);
        // Two levels remain: the makers and their lines.
        QCOMPARE(picker()->viewControllers().size(), 2);
    }

    void failedProductListStaysOnTheLines()
    {
        // Replaces the list from init with a connection that closes without a reply.
        server_.on("GET", odataPath + "WSProductsView", Reply::closeWithoutAnswer());
        QVERIFY(!openLine(QStringLiteral("LensProducer"), -7, 30));
        QCOMPARE(picker()->viewControllers().size(), 2);
        // A failed list is silent: the user stays on the lines and no alert is shown.
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void aChosenProductIsPricedAloneAndGoesToTheOpener_data() { addLanguageRows(); }
    void aChosenProductIsPricedAloneAndGoesToTheOpener()
    {
        QFETCH(QString, language);
        // Set before the screens are built, because they take their texts in the current language.
        Localization::setLanguage(language);
        server_.on("GET", odataPath + "WSStyleInfo", Reply::json(200, kStyle));
        // The engine's reply in PricedRow order: gross 120, discount 24, net 96, nothing
        // distributed, promotion 5. Net is 120 - 24 = 96, a value that differs from the product's
        // own price and so can only come from the engine.
        server_.on("POST", enginePath + "ShoppingCartV2", Reply::json(200, engineReply({{120, 24, 96, 0, {5}}})));
        PopupSelectorSecondChildViewController* selector = openLine(QStringLiteral("FrameProducer"), -7, 30);
        QVERIFY(selector);
        grabToPng(window_.get(), QStringLiteral("product_selector_list_") + language);
        // Drops the recorded list request; the routes registered above keep answering.
        server_.clear();
        // Kept to show later that pricing the product neither replaced the cart of the current
        // sale nor added a row to it.
        const auto saleCart = StateController::shared()._shoppingCart;

        selector->didSelectRow(0);
        // Four levels: makers, lines, products and the product detail.
        QTRY_COMPARE(picker()->viewControllers().size(), 4);
        // Only the default style of the chosen product in this store is asked for. Row 0 is P-1,
        // hence the id in the filter.
        QCOMPARE(odataRequests(server_),
                 QStringList{QStringLiteral("WSStyleInfo?$top=1&$filter=StoreId eq 12 and ProductId eq 'P-1' and IsDefault eq true")});
        // The last request is the one to the engine, sent once the style is known. Its single item
        // shows that the product is priced alone.
        const QJsonArray items = bodyOf(server_.requests().last())["Items"].toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject()["ProductCode"].toString(), QStringLiteral("AV55"));

        auto* detail = qobject_cast<StubProductDetail*>(picker()->topViewController());
        QVERIFY(detail);
        QVERIFY(detail->cartItem());
        QCOMPARE(detail->cartItem()->NetRowValue, 96.0);
        // Both pointers must lead to the same object: the product on the detail screen is also the
        // shared state's current product.
        QCOMPARE(detail->cartItem()->barcodeInfo, StateController::shared()._barcodeInfo);
        QCOMPARE(StateController::shared()._shoppingCart, saleCart);
        QVERIFY(saleCart->cartItems.isEmpty());

        IProductSelectorListener* listener = detail->listener();
        // The cast converts the selector to the interface type, so that both sides are compared as
        // pointers to the same base.
        QCOMPARE(listener, static_cast<IProductSelectorListener*>(selector));
        QCOMPARE(listener->actionTitle(), localized(QStringLiteral("Add to WO")));
        // The line above only proves that the text goes through the translation table. This one
        // pins the actual wording, because a missing translation would look the same on both sides
        // there.
        QCOMPARE(listener->actionTitle(), language == QLatin1String("it") ? QStringLiteral("Aggiungi alla busta") : QStringLiteral("Add to WO"));
        QVERIFY(listener->isActionEnabled());
        QVERIFY(!listener->isBagButtonEnabled());
        QCOMPARE(listener->badgeCount(), 0);

        // Added there: the product reaches the opener without a parent, and the picker closes.
        listener->productSelected(detail->cartItem()->barcodeInfo, detail);
        flushEvents();
        // Just one call, and no parent with it.
        QCOMPARE(calls_, QStringList{QStringLiteral("product:AV55")});
        QVERIFY(!host_->presentedViewController());
    }

    void aProductWithoutStyleOrAnswerStaysOnTheList_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // An empty list is a valid answer, meaning the product has no default style. It therefore
        // gets its own message and not the network one.
        QTest::newRow("no default style") << Reply::json(200, R"({"value":[]})") << "Brevan"
                                          << "This product does not have a barcode!";
        QTest::newRow("no answer") << Reply::withStatus(503) << "No network connection!"
                                   << "Check your internet settings and try again";
        // The reply has status 200, but "value" is a number. It is treated like a missing answer,
        // not like an empty list.
        QTest::newRow("a style list that is no list") << Reply::json(200, R"({"value":7})") << "No network connection!"
                                                      << "Check your internet settings and try again";
    }
    void aProductWithoutStyleOrAnswerStaysOnTheList()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        server_.on("GET", odataPath + "WSStyleInfo", reply);
        PopupSelectorSecondChildViewController* selector = openLine(QStringLiteral("FrameProducer"), -7, 30);
        QVERIFY(selector);
        // Row 1 is P-2. The replies here do not depend on the product, so any row would do.
        selector->didSelectRow(1);
        AlertRecorder& alerts = AlertRecorder::instance();
        QTRY_COMPARE(alerts.count(), 1);
        QCOMPARE(alerts.last().title, title);
        QCOMPARE(alerts.last().message, message);
        // Compared as a pointer: the very same list is still on top, not a new one.
        QCOMPARE(picker()->topViewController(), selector);
        // Leaves time for a pricing request that should not come. The count of 2 then covers only
        // the product list and the style.
        QTest::qWait(20);
        QCOMPARE(server_.requests().size(), 2);
        QVERIFY(calls_.isEmpty());
    }
};

// Tests the scanner's way to the same detail screen: a code drawn into a camera frame is decoded
// by the fake back office, priced by the fake engine and shown.
class ScannerProductTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<Window> window_;
    NavigationController* navigation_ = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        installSaleServices();
        registerScannerScreens();
        Storyboard::registerScreen<StubProductDetail>(QStringLiteral("Main"), QStringLiteral("productDetailViewController"));
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("12"), QStringLiteral("3"));
        AlertRecorder::install();
        FakeCamera::install();
    }
    void cleanup()
    {
        window_.reset();
        flushEvents();
        // The source installed by the test refers to its local variables, so it must not stay in
        // place after the test has ended.
        MenuCartScreen::setSource({});
        // Puts back the factory without a camera, so that later tests do not get the fake one.
        CaptureDevice::setFactory(CaptureDevice::noCamera());
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void aScannedProductIsShownPricedForTheMenusCart_data()
    {
        QTest::addColumn<bool>("withCartScreen");
        QTest::newRow("the menu keeps a cart screen") << true;
        QTest::newRow("the menu keeps none") << false;
    }
    void aScannedProductIsShownPricedForTheMenusCart()
    {
        QFETCH(bool, withCartScreen);
        // Declared before the scanner is shown and released only after window_ is reset below,
        // because the detail screen keeps a pointer to it.
        StubCartScreen cartScreen;
        // The row decides whether the menu has a cart screen; null stands for a menu that keeps
        // none.
        MenuCartScreen::setSource([&]() -> ViewController* { return withCartScreen ? &cartScreen : nullptr; });
        server_.on("POST", enginePath + "DecodeBarcode/DecodeBarcode",
                   Reply::json(200, R"({"ResultType":1,"ResultObject":{"ProductId":"P-9","Code":"LS1","Name":"Lens spray","Barcode":"8001234567897","SalePrice":"10.00","VatId":4,"VatRate":"22"}})"));
        // Gross 10, discount 2, net 8, promotion 3. The net of 8 below shows that the engine's
        // price arrived.
        server_.on("POST", enginePath + "ShoppingCartV2", Reply::json(200, engineReply({{10, 2, 8, 0, {3}}})));
        const auto saleCart = StateController::shared()._shoppingCart;
        auto* scanner = Storyboard::instantiate<ScannerViewController>(QStringLiteral("Main"), QStringLiteral("scannerViewController"));
        navigation_ = new NavigationController(scanner);
        window_ = showInWindow(navigation_);

        // The scan has to log this one-word message. QTest fails the test if it does not.
        QTest::ignoreMessage(QtInfoMsg, "Product");
        // The last digit is the check digit. The first twelve, weighted 1 and 3 in turn, add up to
        // 103, and 7 brings that to 110, a multiple of ten. A changed number needs a new check
        // digit.
        const QImage code = MachineCodes::draw(QStringLiteral("8001234567897"), CodeType::EAN13, QSize(320, 160));
        // The 320 by 160 code is drawn at 80, 80 in a 480 by 320 frame, which leaves 80 white
        // pixels on each side. A barcode needs such a blank margin to be found.
        QImage frame(480, 320, QImage::Format_RGB32);
        frame.fill(Qt::white);
        // The painter is a temporary, so it has finished with the frame before the frame is fed to
        // the camera.
        QPainter(&frame).drawImage(80, 80, code);
        FakeCamera::made()->feed(frame);

        // The scanner and the detail screen on top of it.
        QTRY_COMPARE(navigation_->viewControllers().size(), 2);
        auto* detail = qobject_cast<StubProductDetail*>(navigation_->topViewController());
        QVERIFY(detail && detail->cartItem());
        QCOMPARE(detail->cartItem()->NetRowValue, 8.0);
        QCOMPARE(detail->cartItem()->barcodeInfo->Code, QStringLiteral("LS1"));
        QCOMPARE(StateController::shared()._barcodeInfo, detail->cartItem()->barcodeInfo);
        // The detail screen's listener is the menu's cart screen. Without one the delegate is
        // null, yet the product is still shown with its price.
        QCOMPARE(detail->property("delegate").value<QObject*>(), withCartScreen ? static_cast<QObject*>(&cartScreen) : nullptr);
        QCOMPARE(StateController::shared()._shoppingCart, saleCart);
        QVERIFY(saleCart->cartItems.isEmpty());
        // One request to decode and one to price. The decoded reply already holds the whole
        // product, so no style is looked up.
        QCOMPARE(server_.requests().size(), 2);
        QCOMPARE(bodyOf(server_.requests().last())["Items"].toArray().size(), 1);
        QCOMPARE(AlertRecorder::instance().count(), 0);
        // Takes the screens down while cartScreen still exists.
        window_.reset();
        flushEvents();
    }
};

BREVAN_TEST(PopupSelectorSecondChildViewControllerTests)
BREVAN_TEST(ScannerProductTests)
#include "ProductSelectorTests.moc"
