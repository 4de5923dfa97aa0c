// The product list's filter screens: the rows and the chosen values they show, the marks the
// values screen sets on the shared reply, and what closing the filters screen hands back.
#include "CatalogTestSupport.h"
#include "TestRegistry.h"

#include "catalog/FilterCell.h"
#include "catalog/ProductFilterDetailsViewController.h"
#include "catalog/ProductFiltersViewController.h"
#include "catalog/ProductViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/NavigationItem.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace catalog_testing;

namespace {
// Three brands; a feature with two values and one without its feature id; a second feature.
QByteArray facetReply()
{
    const QJsonObject facets{
        {"ProducersView", QJsonArray{QJsonObject{{"ProducerId", 1}, {"ProducerName", "Lucenti"}, {"ProductsNumber", 4}},
                                     QJsonObject{{"ProducerId", 2}, {"ProducerName", "Solaria"}, {"ProductsNumber", 2}},
                                     QJsonObject{{"ProducerName", "No id"}, {"ProductsNumber", 1}}}},
        {"FeaturesView", QJsonArray{QJsonObject{{"FeatureId", 5}, {"FeatureName", "Shape"}, {"ProductsNumber", 6}},
                                    QJsonObject{{"FeatureId", 6}, {"FeatureName", "Lens"}, {"ProductsNumber", 2}}}},
        {"FeatureValuesView",
         QJsonArray{QJsonObject{{"FeatureId", 5}, {"FeatureValueId", 51}, {"FeatureValue", "Round"}, {"ProductsNumber", 3}},
                    QJsonObject{{"FeatureId", 5}, {"FeatureValueId", 52}, {"FeatureValue", "Oval"}, {"ProductsNumber", 2}},
                    QJsonObject{{"FeatureValueId", 59}, {"FeatureValue", "Lost"}, {"ProductsNumber", 1}},
                    QJsonObject{{"FeatureId", 6}, {"FeatureValueId", 61}, {"FeatureValue", "Mirror"}, {"ProductsNumber", 2}}}}};
    return productsPage(1, 4, 4, facets);
}

// Gives the labels row by row: the detail text when `detail` is true, the main text otherwise. A
// row whose widget is not a FilterCell yields "?", so the comparison fails at that row and no null
// pointer is followed.
QStringList texts(QListWidget* table, bool detail)
{
    QStringList shown;
    for (int row = 0; row < table->count(); ++row) {
        auto* cell = qobject_cast<FilterCell*>(table->itemWidget(table->item(row)));
        shown << (cell ? (detail ? cell->detailTextLabel->text() : cell->textLabel->text()) : QStringLiteral("?"));
    }
    return shown;
}
}

class ProductFilterScreensTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CatalogueHost> host_;
    // Set anew by `openFilters` and read again after the filters screen has closed. As a QPointer
    // it turns null when the screen is destroyed.
    QPointer<ProductViewController> list_;

    // The product list with its facets, and its filters screen open over it.
    ProductFiltersViewController* openFilters(const QByteArray& reply = facetReply())
    {
        // The reply is registered before the list opens, so that the list's load finds it.
        server_.on("POST", enginePath + "ProductsFilter/LoadProducts", Reply::json(200, reply));
        // The state controller is shared by all tests in the process. A new, empty reply keeps the
        // marks of an earlier test, or of an earlier call in the same test, out of this one.
        StateController::shared().productsFilterResponse = std::make_shared<ProductsFilterResponse>();
        list_ = host_->open<ProductViewController>(QStringLiteral("productViewController"), [](ProductViewController* screen) {
            screen->setTitle(QStringLiteral("Products"));
            // `closingTheFiltersScreen` looks for this text in the request as "FilterString", to
            // show that applying filters keeps the list's own search text.
            screen->setProperty("filterString", QStringLiteral("abc"));
        });
        settled();
        list_->btFilterProducts_Click();
        flushEvents();
        // The filters screen is presented inside a navigation controller of its own, so the cast
        // goes through that one's top screen. The result is null if nothing, or something else,
        // was presented.
        auto* navigation = qobject_cast<NavigationController*>(list_->presentedViewController());
        return navigation ? qobject_cast<ProductFiltersViewController*>(navigation->topViewController()) : nullptr;
    }

    // Row 0 is the brands, and row n is the feature at n - 1 in the reply: with `facetReply`, row
    // 2 is "Lens". The top screen is read straight after the selection with no events run between,
    // so the push has to take effect at once. The result is null if another screen is on top.
    ProductFilterDetailsViewController* openValues(ProductFiltersViewController* filters, int row)
    {
        filters->didSelectRow(row);
        return qobject_cast<ProductFilterDetailsViewController*>(filters->navigationController()->topViewController());
    }

    // Sends a real click, so the list's own selection handling runs and a second tap on a row
    // undoes the first. `visualItemRect` is in viewport coordinates, which is why the viewport and
    // not the list gets the click.
    static void tapRow(QListWidget* table, int row)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row)).center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerCatalogueForTests();
    }
    void init()
    {
        host_ = startInStore(server_);
    }
    void cleanup()
    {
        // The host goes first, so that the check after it also covers whatever closing the screens
        // sets off.
        host_.reset();
        QVERIFY(settled());
    }

    void rowsOfTheFiltersScreen()
    {
        ProductFiltersViewController* filters = openFilters();
        QVERIFY(filters);
        QCOMPARE(filters->title(), QStringLiteral("Filters"));
        // The brands come first, then the features in the reply's order.
        QCOMPARE(texts(filters->tableView, false), (QStringList{"Brands", "Shape", "Lens"}));
        QCOMPARE(filters->btResetAllFilters->text(), QStringLiteral("Delete all filters"));
        QCOMPARE(filters->navigationItem()->leftBarButtonItem(), filters->btDismiss.data());
        QCOMPARE(filters->navigationItem()->rightBarButtonItem(), filters->btApply.data());
        // Without features: the one row "Brands".
        filters->dismissView();
        flushEvents();
        // The first list is popped as well, because `openFilters` opens another one. The old
        // `filters` pointer must not be used from here on; the next line replaces it.
        pop(host_->navigation());
        filters = openFilters(productsPage(1, 2));
        QCOMPARE(texts(filters->tableView, false), QStringList{"Brands"});
    }

    // Values marked on the values screen show on their row, each in parentheses, in the
    // reply's order; a value without its feature id is under no feature.
    void valuesAreMarkedOnTheSharedReply()
    {
        ProductFiltersViewController* filters = openFilters();
        ProductFilterDetailsViewController* brands = openValues(filters, 0);
        QVERIFY(brands);
        QCOMPARE(brands->title(), QStringLiteral("Brands"));
        // A brand without its id still gets a row, unlike a feature value without its feature id.
        QCOMPARE(texts(brands->tableView, false), (QStringList{"○ Lucenti", "○ Solaria", "○ No id"}));
        QCOMPARE(texts(brands->tableView, true), (QStringList{"(4)", "(2)", "(1)"}));
        // The taps go against the reply's order, Solaria before Lucenti, so the
        // "(Lucenti)(Solaria)" expected further down cannot come from the order of tapping.
        tapRow(brands->tableView, 1);
        tapRow(brands->tableView, 0);
        QCOMPARE(texts(brands->tableView, false), (QStringList{"● Lucenti", "● Solaria", "○ No id"}));
        const auto reply = StateController::shared().productsFilterResponse;
        // A tap sets `shouldBeChecked`, the pending choice. `isChecked`, the applied one, stays
        // false until the filters are applied.
        QVERIFY(reply->producersView.at(0)->shouldBeChecked());
        QVERIFY(!reply->producersView.at(0)->isChecked());
        pop(filters->navigationController());
        // Going back is enough to refresh the rows, with nothing applied yet. Features without a
        // chosen value show an empty text, not empty parentheses.
        QCOMPARE(texts(filters->tableView, true), (QStringList{"(Lucenti)(Solaria)", "", ""}));

        ProductFilterDetailsViewController* shape = openValues(filters, 1);
        // The reply holds four feature values. 51 and 52 belong to feature 5 and are listed here,
        // 61 belongs to feature 6, and 59 names no feature.
        QCOMPARE(texts(shape->tableView, false), (QStringList{"○ Round", "○ Oval"}));
        QCOMPARE(texts(shape->tableView, true), (QStringList{"(3)", "(2)"}));
        pop(filters->navigationController());
        ProductFilterDetailsViewController* lens = openValues(filters, 2);
        QCOMPARE(texts(lens->tableView, false), QStringList{"○ Mirror"});
    }

    // Cancel drops what was chosen since; applying hands it to the list, which loads with
    // the ids; a value applied and then unmarked loses both marks, so a cancel cannot bring it
    // back; deleting all clears every mark and loads without ids.
    void closingTheFiltersScreen()
    {
        ProductFiltersViewController* filters = openFilters();
        ProductFilterDetailsViewController* brands = openValues(filters, 0);
        tapRow(brands->tableView, 0);
        pop(filters->navigationController());
        // The number of searches sent so far. It has to be the same after the cancel, which closes
        // the screen without loading the list again.
        const int loads = searchBodies(server_).size();
        QVERIFY(clickButton(filters->navigationController(), QStringLiteral("dismissView")));
        flushEvents();
        QVERIFY(!list_->presentedViewController());
        QCOMPARE(searchBodies(server_).size(), loads);
        auto reply = StateController::shared().productsFilterResponse;
        // Nothing had been applied, so the cancel takes the pending mark back to unmarked.
        QVERIFY(!reply->producersView.at(0)->shouldBeChecked());

        // A list of its own: its reply is new.
        filters = openFilters();
        // `openFilters` has put a new object in the shared state. The pointer fetched earlier
        // still keeps the old reply alive, and checks on it would say nothing about this screen.
        reply = StateController::shared().productsFilterResponse;
        brands = openValues(filters, 0);
        // Row 1 of the brands is Solaria, id 2, and row 0 of Shape is "Round", id 51. These are
        // the ids the request must carry after applying.
        tapRow(brands->tableView, 1);
        pop(filters->navigationController());
        ProductFilterDetailsViewController* shape = openValues(filters, 1);
        tapRow(shape->tableView, 0);
        pop(filters->navigationController());
        QVERIFY(clickButton(filters->navigationController(), QStringLiteral("applyFilters")));
        QVERIFY(settled());
        QVERIFY(!list_->presentedViewController());
        QCOMPARE(searchBodies(server_).last().value("SelectedProducerIds").toArray(), QJsonArray{2});
        QCOMPARE(searchBodies(server_).last().value("SelectedFeatureValueIds").toArray(), QJsonArray{51});
        QCOMPARE(searchBodies(server_).last().value("FilterString").toString(), QStringLiteral("abc"));
        // Brands and feature values are counted together: one of each makes 2.
        QCOMPARE(list_->lfFilter->text(), QStringLiteral("2 Filters"));
        // Applying turns the pending mark into the applied one.
        QVERIFY(reply->producersView.at(1)->isChecked());

        // Unmarked on the values screen: both marks go, and a cancel leaves it unmarked.
        list_->btFilterProducts_Click();
        flushEvents();
        filters = qobject_cast<ProductFiltersViewController*>(
            qobject_cast<NavigationController*>(list_->presentedViewController())->topViewController());
        brands = openValues(filters, 0);
        QCOMPARE(texts(brands->tableView, false).at(1), QStringLiteral("● Solaria"));
        // The row has to open selected as well as marked, since it is the click on a selected row
        // that unmarks it.
        QVERIFY(brands->tableView->item(1)->isSelected());
        tapRow(brands->tableView, 1);
        // The same object was checked as applied above, so the values screen still works on the
        // reply fetched before the filtered load.
        QVERIFY(!reply->producersView.at(1)->isChecked());
        QVERIFY(!reply->producersView.at(1)->shouldBeChecked());
        pop(filters->navigationController());
        filters->dismissView();
        flushEvents();
        QVERIFY(!reply->producersView.at(1)->shouldBeChecked());

        // Solaria is gone, but "Round" is still applied, so deleting all has a mark left to clear.
        list_->btFilterProducts_Click();
        flushEvents();
        filters = qobject_cast<ProductFiltersViewController*>(
            qobject_cast<NavigationController*>(list_->presentedViewController())->topViewController());
        // This button needs no apply after it: it clears the marks, closes the screen and loads
        // the list by itself.
        QVERIFY(clickButton(filters, QStringLiteral("btResetAllFilters")));
        QVERIFY(settled());
        QVERIFY(!list_->presentedViewController());
        // `toArray` gives an empty array for a missing key too, so this holds whether the request
        // sends an empty list or leaves the key out.
        QCOMPARE(searchBodies(server_).last().value("SelectedProducerIds").toArray(), QJsonArray{});
        QCOMPARE(searchBodies(server_).last().value("SelectedFeatureValueIds").toArray(), QJsonArray{});
        QVERIFY(!reply->featureValuesView.at(0)->isChecked());
        QCOMPARE(list_->lfFilter->text(), QStringLiteral("0 Filters"));
    }

    void lookOfTheFilterScreens_data() { addLanguageRows(); }
    void lookOfTheFilterScreens()
    {
        QFETCH(QString, language);
        // The language is set before the screens open, so that their texts are made in it.
        Localization::setLanguage(language);
        ProductFiltersViewController* filters = openFilters();
        ProductFilterDetailsViewController* brands = openValues(filters, 0);
        // Two brands are marked so that both pictures show chosen values: the dots on the values
        // screen and the names in parentheses on the filters screen.
        tapRow(brands->tableView, 0);
        tapRow(brands->tableView, 1);
        const QImage values = grabToImage(host_->navigation()->window(), QStringLiteral("catalogue-filter-values-") + language);
        QVERIFY(!values.isNull());
        pop(filters->navigationController());
        const QImage rows = grabToImage(host_->navigation()->window(), QStringLiteral("catalogue-filters-") + language);
        const QRect reset = areaIn(rows, host_->navigation()->window(), filters->btResetAllFilters);
        // The reset button has to be drawn in red: more than 20 pixels in its area must come near
        // that colour.
        QVERIFY(countNear(rows, reset, Qt::red, 60) > 20);
        // Ties the picture to its language: Italian has its own word for the brands row, and the
        // other languages tested here show the English one.
        QCOMPARE(texts(filters->tableView, false).at(0), language == QLatin1String("it") ? QStringLiteral("Marchi") : QStringLiteral("Brands"));
    }
};

BREVAN_TEST(ProductFilterScreensTests)

#include "ProductFilterScreensTests.moc"
