// The catalogue's first screen: the families as the back office lists them, the searches it
// starts, the scanner's codes (found and not), and the new-product choice of a menu screen.
#include "CatalogTestSupport.h"
#include "LookupFaults.h"
#include "TestRegistry.h"

#include "catalog/ProductFamilyViewController.h"
#include "catalog/ProductSubfamilyViewController.h"
#include "catalog/ProductViewController.h"
#include "catalog/ProductDetailViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"
#include "platform/SearchBar.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ProductEditorRecords.h"
#include "sale/ShoppingCartItem.h"
#include "ui/ScannerViewController.h"

#include <QListWidget>
#include <QToolButton>
#include <QTest>

using namespace catalog_testing;

namespace {
// The three rows cover three cases: "MNT" is the code that the frame editor looks for, the second
// is an ordinary family, and the third has the same letters in lower case and no name, so it gives
// an empty row title and must not pass for the frame family.
const QByteArray kFamilies = R"({"value":[{"ProductFamilyId":7,"Code":"MNT","Name":"Frames"},)"
                             R"({"ProductFamilyId":8,"Code":"SOL","Name":"Sunglasses"},{"ProductFamilyId":9,"Code":"mnt"}]})";
// Replies are registered under this bare path, while the requests are checked with their query,
// such as "ProductFamilies?$orderby=Name".
const QByteArray kFamiliesPath = odataPath + "ProductFamilies";
}

// Qt Test runs every test function and data row on one object of this class, so the members
// outlive a single test. init() and cleanup() therefore build and drop the host around each run,
// and a test starts from openFamilies() with a screen that has its list.
class ProductFamilyViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Built by init() and dropped by cleanup(), so no screen outlives its test. It is declared
    // after the server, so it would also be destroyed before it.
    std::unique_ptr<CatalogueHost> host_;
    // Handed to the screens as a plain QObject pointer. The tests compare that pointer to prove
    // that a screen passes its listener on to the next one.
    RecordingListener listener_;

    // The families screen pushed as an opener would, with the families' reply ready.
    ProductFamilyViewController* openFamilies(bool menuScreen, const QByteArray& families = kFamilies)
    {
        // Registered before the screen opens, because the screen asks for its families as it
        // appears.
        server_.on("GET", kFamiliesPath, Reply::json(200, families));
        auto* screen = host_->open<ProductFamilyViewController>(QStringLiteral("productViewFamilyUserControl"),
                                                                [this, menuScreen](ProductFamilyViewController* families) {
                                                                    // The inner `families` is the screen and hides the
                                                                    // reply's bytes of the same name, which the lambda
                                                                    // does not capture.
                                                                    families->setProperty("isSlideButtonEnabled", menuScreen);
                                                                    families->setProperty("delegate", QVariant::fromValue<QObject*>(&listener_));
                                                                });
        // Lets the reply arrive, so that callers can read the rows at once. QVERIFY cannot wrap it
        // here: on failure it returns without a value, which a function returning a pointer does
        // not allow. Callers check the pointer instead.
        settled();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerCatalogueForTests();
        // The scan button's test casts the top screen to the real ScannerViewController, so the
        // scanner's screens are needed beside the catalogue's.
        registerScannerScreens();
    }
    void init()
    {
        host_ = startInStore(server_);
        // The listener is the same object for the whole run, so what an earlier test handed it has
        // to go.
        listener_.handed.clear();
    }
    void cleanup()
    {
        // The screens go first, then whatever they still had under way is waited for, so that it
        // cannot run into the next test.
        host_.reset();
        QVERIFY(settled());
    }

    // The list is asked for without a text every time the screen shows, the last one shown
    // while it comes; a failure keeps it and says so.
    void familiesAreAskedForOnEveryAppearance()
    {
        ProductFamilyViewController* families = openFamilies(true);
        QVERIFY(families);
        QCOMPARE(odataTargets(server_), QStringList{"ProductFamilies?$orderby=Name"});
        QCOMPARE(families->rowTitles(), (QStringList{"Frames", "Sunglasses", ""}));
        QCOMPARE(families->title(), QStringLiteral("Products"));
        QCOMPARE(families->searchBar->placeholder(), QStringLiteral("Search"));

        // Takes the place of the good reply for the same path, so the next appearance fails while
        // the rows of the first one are on show.
        server_.on("GET", kFamiliesPath, Reply::json(500, R"({"odata.error":{}})"));
        // Opening a family and popping it again is what makes the families screen appear a second
        // time.
        families->didSelectRow(1);
        QVERIFY(settled());
        pop(host_->navigation());
        QVERIFY(settled());
        // Counts one target instead of comparing the whole list, since the screen pushed in
        // between can send requests of its own. Two means one request for each appearance.
        QCOMPARE(odataTargets(server_).count("ProductFamilies?$orderby=Name"), 2);
        QCOMPARE(families->rowTitles(), (QStringList{"Frames", "Sunglasses", ""}));
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
    }

    void barButtonsFollowTheRoleAndTheStore_data()
    {
        // The last two columns are the expected result: the menu button follows menuScreen alone,
        // while the add button needs both menuScreen and editing. The picker row proves the second
        // half, with editing on and still no add button.
        QTest::addColumn<bool>("menuScreen");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("menuButton");
        QTest::addColumn<bool>("addButton");
        QTest::newRow("menu screen, editing store") << true << true << true << true;
        QTest::newRow("menu screen, store without editing") << true << false << true << false;
        QTest::newRow("picker, editing store") << false << true << false << false;
    }
    void barButtonsFollowTheRoleAndTheStore()
    {
        QFETCH(bool, menuScreen);
        QFETCH(bool, editing);
        QFETCH(bool, menuButton);
        QFETCH(bool, addButton);
        // Set before the screen opens, so that the screen finds the store's setting when it
        // appears.
        setEditingProducts(editing);
        ProductFamilyViewController* families = openFamilies(menuScreen);
        QVERIFY(families);
        const NavigationItem* item = families->navigationItem();
        // The pointer check makes a missing button count as "not there" instead of crashing, and
        // the name check does the same for some other button in that place.
        QCOMPARE(item->leftBarButtonItem() && item->leftBarButtonItem()->objectName() == "leftMenuButton", menuButton);
        QCOMPARE(item->rightBarButtonItem() && item->rightBarButtonItem()->objectName() == "addNewProduct", addButton);
    }

    // A family opens its subfamilies with its name, its id and the listener; the family list
    // itself never changes for a search, which needs three characters.
    void familiesAndSearchesOpenTheirScreens()
    {
        ProductFamilyViewController* families = openFamilies(false);
        QVERIFY(families);
        families->didSelectRow(0);
        auto* subfamilies = qobject_cast<ProductSubfamilyViewController*>(host_->top());
        QVERIFY(subfamilies);
        QCOMPARE(subfamilies->title(), QStringLiteral("Frames"));
        // Row 0 is the family with ProductFamilyId 7 in kFamilies.
        QCOMPARE(subfamilies->productFamilyId, std::optional<qint64>(7));
        QCOMPARE(subfamilies->delegate(), static_cast<QObject*>(&listener_));
        QVERIFY(settled());
        pop(host_->navigation());
        QVERIFY(settled());
        // A family without a name: a subfamily screen without a title.
        families->didSelectRow(2);
        QVERIFY(qobject_cast<ProductSubfamilyViewController*>(host_->top()));
        QCOMPARE(host_->top()->title(), QString());
        pop(host_->navigation());
        QVERIFY(settled());

        // An older search's reply is gone before the list opens.
        StateController::shared().productsFilterResponse->productsCount = 99;
        // The reply carries a count of 3, unlike the 99 planted above. The check for 3 further
        // down therefore proves that the count comes from this search and not from the older one.
        server_.on("POST", enginePath + "ProductsFilter/LoadProducts", Reply::json(200, productsPage(1, 3)));
        families->searchBarTextDidBeginEditing();
        QVERIFY(families->searchBar->showsCancelButton());
        // Two characters are one too few: the search button must neither open a list nor post a
        // search. "abc" below is the shortest text that does both.
        families->searchBar->setText(QStringLiteral("ab"));
        families->searchBarSearchButtonClicked();
        QCOMPARE(host_->top(), families);
        QVERIFY(searchBodies(server_).isEmpty());
        families->searchBar->setText(QStringLiteral("abc"));
        families->searchBarSearchButtonClicked();
        auto* list = qobject_cast<ProductViewController*>(host_->top());
        QVERIFY(list);
        QCOMPARE(list->filterString, std::optional<QString>(QStringLiteral("abc")));
        QCOMPARE(list->title(), QStringLiteral("Products"));
        QCOMPARE(list->delegate(), static_cast<QObject*>(&listener_));
        QVERIFY(settled());
        // Exactly one body shows that the refused "ab" was not sent later either.
        QCOMPARE(searchBodies(server_).size(), 1);
        QCOMPARE(searchBodies(server_).at(0).value("FilterString").toString(), QStringLiteral("abc"));
        QCOMPARE(StateController::shared().productsFilterResponse->productsCount, 3);

        pop(host_->navigation());
        QVERIFY(settled());
        families->searchBarCancelButtonClicked();
        QCOMPARE(families->searchBar->text(), QString());
        QVERIFY(!families->searchBar->showsCancelButton());
        QVERIFY(!families->searchActive);
        QCOMPARE(families->rowTitles(), (QStringList{"Frames", "Sunglasses", ""}));
        // The family list is never asked for with the text.
        for (const QString& target : odataTargets(server_)) {
            // Subfamily targets begin with another word and are passed over, so only the family
            // list's own requests are compared.
            if (target.startsWith(QLatin1String("ProductFamilies")))
                QCOMPARE(target, QStringLiteral("ProductFamilies?$orderby=Name"));
        }
    }

    // The scan button opens the camera scanner as a reading tool of this screen.
    void scanButtonOpensTheScannerForThisScreen()
    {
        ProductFamilyViewController* families = openFamilies(true);
        QVERIFY(clickButton(families, QStringLiteral("btScanBarcode")));
        auto* scanner = qobject_cast<ScannerViewController*>(host_->top());
        QVERIFY(scanner);
        // The scanner reports to the families screen and not to the listener, because the screen
        // looks the code up itself in codeScanned() and passes the listener on to the detail it
        // opens.
        QCOMPARE(scanner->property("delegate").value<QObject*>(), static_cast<QObject*>(families));
        QCOMPARE(scanner->property("isSlideButtonVisible").toBool(), false);
    }

    void scannedCodesAreLookedUp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("query");
        // The queries are compared as whole strings, so spacing and the order of the options count
        // too, including the space before "&$filter" in the next row.
        QTest::newRow("EAN-13") << "8001234567890"
                                << "WSBarcodeInfo?$filter=StoreId eq 12 and Barcode eq '8001234567890'";
        // A 13-digit code with a leading zero may be stored without it, so both forms are asked
        // for. In descending text order '123456789012' comes before '0123456789012', so with
        // $top=1 the short form wins when both exist.
        QTest::newRow("EAN-13 with a leading zero")
            << "0123456789012"
            << "WSBarcodeInfo?$top=1&$orderby=Barcode desc &$filter=StoreId eq 12 and (Barcode eq '0123456789012' or Barcode eq '123456789012')";
        // A quote inside an OData string is written twice, so A'1 becomes 'A''1'. Undoubled, it
        // would end the string early.
        QTest::newRow("a quote") << "A'1" << "WSBarcodeInfo?$filter=StoreId eq 12 and Barcode eq 'A''1'";
    }
    // A code the back office does not know: the alert titled with the code, twice for two
    // scans, and OK scans again; a known code opens its detail, priced alone.
    void scannedCodesAreLookedUp()
    {
        QFETCH(QString, code);
        QFETCH(QString, query);
        ProductFamilyViewController* families = openFamilies(true);
        // Forgets the request that filled the family list, so that the comparison after the loop
        // sees the two lookups alone.
        server_.clear();
        server_.on("GET", odataPath + "WSBarcodeInfo", Reply::json(200, R"({"value":[]})"));
        int restarts = 0;
        const auto restart = [&restarts] { ++restarts; };
        for (int scan = 1; scan <= 2; ++scan) {
            families->codeScanned(code, restart);
            QVERIFY(settled());
            // The same code twice must give two alerts: a repeated scan is not swallowed as a
            // duplicate.
            QCOMPARE(AlertRecorder::instance().count(), scan);
            QCOMPARE(AlertRecorder::instance().last().title, code);
            QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Barcode not found!"));
            QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{"OK"});
            QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
            QCOMPARE(restarts, scan);
        }
        QCOMPARE(odataTargets(server_), (QStringList{query, query}));

        // Keeps the sale's cart from before the pricing, to compare the pointer afterwards. It may
        // be null, which the last check allows for.
        const std::shared_ptr<ShoppingCart> sale = StateController::shared()._shoppingCart;
        server_.on("GET", odataPath + "WSBarcodeInfo",
                   Reply::json(200, R"({"value":[{"ProductId":"P-1","Code":"RB1","Name":"Aviator","SalePrice":"12.00"}]})"));
        // The 9.5 expected in NetRowValue can only come from this reply, since the lookup gives a
        // SalePrice of 12.00. That proves the detail shows the engine's price.
        server_.on("POST", enginePath + "ShoppingCartV2", Reply::json(200, engineReply({PricedRow(12, 2.5, 9.5)})));
        families->codeScanned(code, restart);
        QVERIFY(settled());
        auto* detail = qobject_cast<ProductDetailViewController*>(host_->top());
        QVERIFY(detail);
        QCOMPARE(detail->barcodeInfo->Code, QStringLiteral("RB1"));
        QCOMPARE(detail->cartItem()->NetRowValue, 9.5);
        QCOMPARE(detail->delegateObject(), static_cast<QObject*>(&listener_));
        // Still 2 from the loop: a code that is found opens its detail without starting the
        // scanner again.
        QCOMPARE(restarts, 2);
        // The sale's cart is not the one that priced it.
        QCOMPARE(StateController::shared()._shoppingCart, sale);
        QVERIFY(!sale || sale->cartItems.isEmpty());
    }

    // A code that could not be looked up may well be the store's: never "not found", but the
    // connection named, to try again; its Ok scans again.
    void aScannedCodeNotLookedUpNamesTheConnection_data()
    {
        QTest::addColumn<Reply>("reply");
        for (const auto& [name, reply] : lookupFaults())
            QTest::newRow(name) << reply;
        // Status 200 alone does not make an answer. A body that cannot be read counts as a failed
        // lookup, not as an empty list, which would wrongly say "not found".
        QTest::newRow("a body that is not JSON") << Reply::withStatus(200, "x", "text/plain");
    }
    void aScannedCodeNotLookedUpNamesTheConnection()
    {
        QFETCH(Reply, reply);
        ProductFamilyViewController* families = openFamilies(true);
        // Set after the families have loaded and for the lookup's path alone, so the one alert
        // counted below belongs to the scan.
        server_.on("GET", odataPath + "WSBarcodeInfo", reply);
        int restarts = 0;
        families->codeScanned(QStringLiteral("8001234567890"), [&restarts] { ++restarts; });
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, kNotLookedUpTitle);
        QCOMPARE(AlertRecorder::instance().last().message, kNotLookedUp);
        // This alert's button is spelled "Ok", whereas the "not found" alert has "OK"; the tests
        // name each button by its exact title.
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Ok")));
        QCOMPARE(restarts, 1);
        QCOMPARE(host_->top(), families);
    }

    // "Add new product": frames go to the first family coded exactly "MNT"; without one the
    // store is told; other products go to the product editor with a new record.
    void newProductChoice()
    {
        ProductFamilyViewController* families = openFamilies(true);
        families->addNewProduct();
        const AlertRecorder::Entry choice = AlertRecorder::instance().last();
        QCOMPARE(choice.title, QStringLiteral("Add new product"));
        QCOMPARE(choice.message, QString());
        QCOMPARE(choice.style, AlertController::Style::Alert);
        QCOMPARE(choice.actionTitles, (QStringList{"Frame", "Others", "Cancel"}));
        // The two choices carry 25 by 25 pictures; the invalid QSize() stands for Cancel, which
        // has none.
        QCOMPARE(choice.actionImageSizes, (QList<QSize>{QSize(25, 25), QSize(25, 25), QSize()}));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Frame")));
        ViewController* editor = host_->top();
        // The editor is checked by its object name and its properties, so this test does not
        // depend on the editor's class.
        QCOMPARE(editor->objectName(), QStringLiteral("frameProductTableViewController"));
        QCOMPARE(editor->title(), QStringLiteral("Frames"));
        const auto frame = editor->property("productFrame").value<std::shared_ptr<CustomProduct>>();
        QVERIFY(frame);
        // 7 is the id of the "MNT" row, so the new frame arrives with its family already filled
        // in.
        QCOMPARE(frame->productFamilyId, std::optional<qint64>(7));
        QCOMPARE(frame->productFamilyName, std::optional<QString>(QStringLiteral("Frames")));
        pop(host_->navigation());

        families->addNewProduct();
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Others")));
        QCOMPARE(host_->top()->objectName(), QStringLiteral("editProductTabBarViewController"));
        const auto product = host_->top()->property("product").value<std::shared_ptr<CustomProduct>>();
        QVERIFY(product);
        // The editor gets a product object, but one without an id, which is what sets a new record
        // apart from an existing one.
        QVERIFY(!product->productId);
        pop(host_->navigation());
        QVERIFY(settled());

        // Only a lower-case "mnt": no frame family.
        server_.on("GET", kFamiliesPath, Reply::json(200, R"({"value":[{"ProductFamilyId":9,"Code":"mnt","Name":"x"}]})"));
        // Opening a row and popping it makes the screen ask again, which brings in the list
        // without "MNT".
        families->didSelectRow(0);
        pop(host_->navigation());
        QVERIFY(settled());
        // Called directly, past the choice alert, so the last alert recorded is the one about the
        // missing family.
        families->openFrameEditor();
        QCOMPARE(host_->top(), families);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("There is no product family with the code MNT."));
    }

    void lookOfTheFamilies_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("menuScreen");
        QTest::newRow("menu screen, English") << "en" << true;
        QTest::newRow("menu screen, Italian") << "it" << true;
        QTest::newRow("picker, English") << "en" << false;
        QTest::newRow("picker, Italian") << "it" << false;
    }
    // A grab of each: touch-sized rows whose names start where every list's text does, search
    // bar and scan button; the add button only on the menu's screen.
    void lookOfTheFamilies()
    {
        QFETCH(QString, language);
        QFETCH(bool, menuScreen);
        // Set before the screen opens, so that its title and texts are made in this language.
        Localization::setLanguage(language);
        ProductFamilyViewController* families = openFamilies(menuScreen);
        QVERIFY(families);
        QCOMPARE(families->title(), language == QLatin1String("it") ? QStringLiteral("Prodotti") : QStringLiteral("Products"));
        // The whole window is grabbed, not just the screen, so that the navigation bar and its add
        // button are in the picture.
        QWidget* window = host_->navigation()->window();
        const QImage picture = grabToImage(window, QStringLiteral("catalogue-families-%1-%2")
                                                       .arg(menuScreen ? QStringLiteral("menu") : QStringLiteral("picker"), language));
        QVERIFY(!picture.isNull());
        QVERIFY(families->tableView->visualItemRect(families->tableView->item(0)).height() >= 44);
        // The list gives the row's place within its viewport, so it is moved to window coordinates
        // to match the picture.
        const QRect firstRow = families->tableView->visualItemRect(families->tableView->item(0))
                                   .translated(families->tableView->viewport()->mapTo(window, QPoint(0, 0)));
        // Looks for the names' dark text colour within the first row. The start may lie from 16 to
        // 18, and a failure prints the measured value.
        const int textStart = inkStart(picture, firstRow, QColor(0x1c, 0x1c, 0x1e));
        QVERIFY2(textStart >= 16 && textStart <= 18, qPrintable(QString::number(textStart)));
        QVERIFY(families->searchBar->height() >= 44);
        QVERIFY(families->btScanBarcode->height() >= 44);
        // An area with nothing drawn in it would be one flat colour, so several colours show that
        // the button's content was painted.
        QVERIFY(colourCount(picture, areaIn(picture, window, families->btScanBarcode)) > 2);
        auto* add = host_->navigation()->findChild<QToolButton*>(QStringLiteral("addNewProduct"));
        // On a picker the button may be missing or merely hidden; both count as not shown.
        QCOMPARE(add && add->isVisible(), menuScreen);
        if (add && menuScreen) {
            // One side of touch size is enough here, unlike the search bar and the scan button,
            // whose height is checked.
            QVERIFY(add->height() >= 44 || add->width() >= 44);
            QVERIFY(colourCount(picture, areaIn(picture, window, add)) > 1);
        }
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would not be linked.
BREVAN_TEST(ProductFamilyViewControllerTests)

#include "ProductFamilyViewControllerTests.moc"
