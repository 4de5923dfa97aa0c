// The product list: what each load asks the faceted search (the request written in full every
// time), the next page as the last row shows, the labels above the list, the sort sheet, a
// tapped product's detail, and the editing a store may allow.
#include "CatalogTestSupport.h"
#include "TestRegistry.h"

#include "catalog/ProductDetailViewController.h"
#include "catalog/ProductViewController.h"
#include "platform/GestureRecognizer.h"
#include "platform/SearchBar.h"
#include "records/ProductEditorRecords.h"
#include "sale/ShoppingCartItem.h"
#include "ui/ListCells.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <cmath>

using namespace catalog_testing;

namespace {
const QByteArray kSearchPath = enginePath + "ProductsFilter/LoadProducts";

// A reply's facets: two brands and one feature with two values.
QJsonObject facets()
{
    // The ids differ so a mix-up shows: marking the first brand and the second value must come out
    // in a request as producer 1 and feature value 52, not as positions 0 and 1 or as the
    // feature's id 5.
    return QJsonObject{{"ProducersView", QJsonArray{QJsonObject{{"ProducerId", 1}, {"ProducerName", "Lucenti"}, {"ProductsNumber", 4}},
                                                    QJsonObject{{"ProducerId", 2}, {"ProducerName", "Solaria"}, {"ProductsNumber", 2}}}},
                       {"FeaturesView", QJsonArray{QJsonObject{{"FeatureId", 5}, {"FeatureName", "Shape"}, {"ProductsNumber", 6}}}},
                       {"FeatureValuesView",
                        QJsonArray{QJsonObject{{"FeatureId", 5}, {"FeatureValueId", 51}, {"FeatureValue", "Round"}, {"ProductsNumber", 3}},
                                   QJsonObject{{"FeatureId", 5}, {"FeatureValueId", 52}, {"FeatureValue", "Oval"}, {"ProductsNumber", 3}}}}};
}

// Builds the id lists as JSON arrays, so that an expected body can be compared with a sent one as
// a whole. Array equality goes by order too, so {1, 2} does not match {2, 1}.
QJsonArray numbers(std::initializer_list<qint64> values)
{
    QJsonArray array;
    for (qint64 value : values)
        array.append(value);
    return array;
}
}

// A test runs between init and cleanup: init brings up a host and the default search reply,
// openList opens the screen and waits, the test acts on the screen and waits again, and lastBody
// or searchBodies reads what the fake server was asked. The latest reply lives in
// StateController::shared() rather than in the screen, so marks made on it reach the list without
// being passed along, and openList puts a new one there before a list opens.
class ProductViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Made by init and dropped by cleanup, so no screen of one test is left for the next. It
    // stands after server_, so it would also be destroyed first if it were still held at the end.
    std::unique_ptr<CatalogueHost> host_;
    // Its address is what the screens get as their delegate. One object serves the whole class, so
    // init empties what it recorded.
    RecordingListener listener_;

    // Opens a list with its inputs set by property name before its first load. An invalid QVariant
    // as the filter leaves the list without a search text, and the request then has no
    // FilterString key; empty families and subfamilies make it a plain text search.
    ProductViewController* openList(const QString& title, const QList<qint64>& families, const QList<qint64>& subfamilies,
                                     const QVariant& filter)
    {
        // The shared reply outlives a screen. Without a new one, brands and values marked in an
        // earlier list or test would still be there when this list opens.
        StateController::shared().productsFilterResponse = std::make_shared<ProductsFilterResponse>();
        auto* list = host_->open<ProductViewController>(QStringLiteral("productViewController"), [&](ProductViewController* screen) {
            screen->setTitle(title);
            screen->setProperty("selectedFamilyIds", QVariant::fromValue(families));
            screen->setProperty("selectedSubfamilyIds", QVariant::fromValue(subfamilies));
            screen->setProperty("filterString", filter);
            screen->setProperty("delegate", QVariant::fromValue<QObject*>(&listener_));
        });
        // Waits for the load made on opening, so callers can read its request and its rows
        // straight away. The result is dropped here; callers find a load that did not come through
        // by what they compare.
        settled();
        return list;
    }

    // The body of the newest search request. With no request yet it gives an empty object, so a
    // comparison fails with a readable difference instead of reaching into an empty list.
    QJsonObject lastBody() const
    {
        const QList<QJsonObject> bodies = searchBodies(server_);
        return bodies.isEmpty() ? QJsonObject() : bodies.last();
    }

    // Marks the shared reply's first brand and second value as chosen on the filter screens.
    static void chooseOnTheFilterScreens()
    {
        // Needs a reply with the facets above already loaded, as it indexes both lists without
        // checking their size. It sets only the pending mark, as the filter screens do; the brand
        // counts as checked, and the ids go into a request, once filtersApplied has run.
        const auto reply = StateController::shared().productsFilterResponse;
        reply->producersView.at(0)->setShouldBeChecked(true);
        reply->featureValuesView.at(1)->setShouldBeChecked(true);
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
        // The reply a test gets unless it registers another for the same path, which has to happen
        // before openList, since opening already loads. It holds four products, a total of 4 and
        // the facets.
        server_.on("POST", kSearchPath, Reply::json(200, productsPage(1, 4, 4, facets())));
        listener_.handed.clear();
    }
    void cleanup()
    {
        // The screens go first and the wait comes second, so whatever they leave running ends
        // inside this test and not during the next one.
        host_.reset();
        QVERIFY(settled());
    }

    // A subfamily's list: every load writes the whole request; a search starts afresh, the
    // cancel of a search reloads the whole subfamily, a sort keeps the search and the filters.
    void loadsOfAListOpenedForASubfamily()
    {
        ProductViewController* list = openList(QStringLiteral("Metal"), {7}, {71}, QVariant());
        QVERIFY(list);
        QCOMPARE(list->searchBar->placeholder(), QStringLiteral("Search Metal"));
        // Compared as a whole object, so a key too many fails as well as one missing. That is how
        // the absence of FilterString is checked here. The later expectations are copies of this
        // body with just the changed keys replaced.
        const QJsonObject first{{"StoreId", 12},
                                {"Top", 100},
                                {"Skip", 0},
                                {"OrderBy", "SoldQuantity desc"},
                                {"SelectedProductFamilyIds", numbers({7})},
                                {"SelectedProductFamilyCodes", QJsonArray{}},
                                {"SelectedProductSubfamilyIds", numbers({71})},
                                {"SelectedProductSubfamilyCodes", QJsonArray{}},
                                {"CriteriaXPO", ""},
                                {"SelectedProducerIds", QJsonArray{}},
                                {"SelectedProducerLineIds", QJsonArray{}},
                                {"SelectedFeatureIds", QJsonArray{}},
                                {"SelectedFeatureValueIds", QJsonArray{}},
                                {"ShouldLoadFilters", true}};
        QCOMPARE(lastBody(), first);

        // Filters applied: the marks become the ids, the filter lists stay.
        chooseOnTheFilterScreens();
        // The argument is empty: the ids are taken from the marks in the shared reply, brand 1 and
        // value 52, which makes the label count two.
        list->filtersApplied({});
        QVERIFY(settled());
        QJsonObject filtered = first;
        filtered.insert("SelectedProducerIds", numbers({1}));
        filtered.insert("SelectedFeatureValueIds", numbers({52}));
        filtered.insert("ShouldLoadFilters", false);
        QCOMPARE(lastBody(), filtered);
        QCOMPARE(list->lfFilter->text(), QStringLiteral("2 Filters"));
        // The server answers this load with new, unmarked facets too. The mark is still there
        // because the list asked with ShouldLoadFilters false and kept the filter lists it had;
        // taking the new ones would lose the choice.
        QVERIFY(StateController::shared().productsFilterResponse->producersView.at(0)->isChecked());

        // A sort keeps the filters.
        list->applySort(QStringLiteral("Newest"), ProductViewController::kNewest);
        QVERIFY(settled());
        // Built on the filtered body and not on the first one, so the check covers the ids and the
        // false ShouldLoadFilters that have to survive the sort.
        filtered.insert("OrderBy", "CreateTime desc");
        QCOMPARE(lastBody(), filtered);
        QCOMPARE(list->lfSort->text(), QStringLiteral("Newest"));

        // Two characters search nothing; three search afresh, without the chosen filters.
        const int loads = searchBodies(server_).size();
        list->searchBar->setText(QStringLiteral("ab"));
        list->searchBarSearchButtonClicked();
        QCOMPARE(searchBodies(server_).size(), loads);
        list->searchBar->setText(QStringLiteral("abc"));
        list->searchBarSearchButtonClicked();
        QVERIFY(settled());
        // Starts again from the first body: the chosen ids are gone and ShouldLoadFilters is true
        // again, since the filter lists have to fit the new text. Only the sort chosen before
        // carries over.
        QJsonObject searched = first;
        searched.insert("OrderBy", "CreateTime desc");
        searched.insert("FilterString", "abc");
        QCOMPARE(lastBody(), searched);
        QCOMPARE(list->lfFilter->text(), QStringLiteral("0 Filters"));

        // The cancel reloads the whole subfamily, without the text.
        list->searchBarCancelButtonClicked();
        QVERIFY(settled());
        // Taking the key out, rather than setting it to an empty text, matches a filterString
        // without a value. The sort still stays, so the cancel is not a return to the very first
        // request.
        searched.remove("FilterString");
        QCOMPARE(lastBody(), searched);
        QVERIFY(!list->filterString);
        QCOMPARE(list->searchBar->text(), QString());
        QVERIFY(!list->searchBar->showsCancelButton());
    }

    // A text search's list: the cancel keeps the list and its search, which sorts, filters
    // and next pages go on sending; typing alone searches nothing.
    void loadsOfAListOpenedForASearch()
    {
        ProductViewController* list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        QCOMPARE(list->searchBar->text(), QStringLiteral("abc"));
        QCOMPARE(lastBody().value("FilterString").toString(), QStringLiteral("abc"));
        QCOMPARE(lastBody().value("ShouldLoadFilters").toBool(), true);

        // Typed, not searched, then cancelled: the list and its search stay.
        QTest::keyClicks(list->searchBar->searchField(), QStringLiteral("xyz"));
        // The field already holds the searched "abc", so the typed letters are added to it.
        // filterString follows the typing at once, without a request, which is why the cancel has
        // something to put back.
        QCOMPARE(list->filterString, std::optional<QString>(QStringLiteral("abcxyz")));
        const int loads = searchBodies(server_).size();
        list->searchBarCancelButtonClicked();
        QCOMPARE(searchBodies(server_).size(), loads);
        // The cancel returns to the text last searched, not to an empty one. If "abcxyz" stayed,
        // the filters and the sort below would send a search the user never started.
        QCOMPARE(list->filterString, std::optional<QString>(QStringLiteral("abc")));

        chooseOnTheFilterScreens();
        list->filtersApplied({});
        QVERIFY(settled());
        QCOMPARE(lastBody().value("FilterString").toString(), QStringLiteral("abc"));
        QCOMPARE(lastBody().value("SelectedProducerIds").toArray(), numbers({1}));
        list->applySort(QStringLiteral("Price desc."), ProductViewController::kPriceDescending);
        QVERIFY(settled());
        QCOMPARE(lastBody().value("FilterString").toString(), QStringLiteral("abc"));
        QCOMPARE(lastBody().value("OrderBy").toString(), QStringLiteral("Price desc"));
        // The sort follows the filters here, so the value chosen before must still be in its
        // request, next to the text of the search.
        QCOMPARE(lastBody().value("SelectedFeatureValueIds").toArray(), numbers({52}));
        QCOMPARE(lastBody().value("ShouldLoadFilters").toBool(), false);
    }

    // A store id setting that is no whole number: nothing is asked, and the store is told.
    void aStoreIdThatDoesNotReadAsksNothing()
    {
        // Set before the list opens, because opening loads. The leading 12, the usual store's id
        // in these tests, must not be read out of "12a": the whole text has to be a number or no
        // request goes out.
        UserDefaults::standard().setString(SettingsController::Keys::storeId, QStringLiteral("12a"));
        ProductViewController* list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        QVERIFY(list);
        QVERIFY(searchBodies(server_).isEmpty());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QCOMPARE(list->tableView->count(), 0);
    }

    void nextPageFollowsTheLastRow_data()
    {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("secondPage"); // -1: none is asked
        // A page asks for 100 rows, so 99 already means the end. The last two cases differ in what
        // comes after a full page: 40 more rows, or a request that is answered with none.
        QTest::newRow("a short first page") << 99 << -1;
        QTest::newRow("a full page, then more") << 100 << 40;
        QTest::newRow("a full page, then none") << 100 << 0;
    }
    // The 100th row shown asks for the page after the rows loaded; an empty page stops the
    // pages until a new first page. A next page's rows join those shown, which keep their cells.
    void nextPageFollowsTheLastRow()
    {
        QFETCH(int, firstPage);
        QFETCH(int, secondPage);
        // The total is 500 in each case, well above the rows loaded. With 99 rows still no page is
        // asked for, so it is the length of the first page and not the total that decides.
        server_.on("POST", kSearchPath, Reply::json(200, productsPage(1, firstPage, 500)));
        ProductViewController* list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        QCOMPARE(list->tableView->count(), firstPage);
        QCOMPARE(searchBodies(server_).size(), 1);
        // A QPointer turns null when its cell is deleted. The comparison after the next page
        // therefore fails if the list was rebuilt, even if a new cell came to lie at the old
        // address.
        const QPointer<ProductCustomCell> firstCell(list->cellForRow(0));
        QVERIFY(firstCell);
        // A row gets its cell only when it is shown, and that is also the moment the next page is
        // asked for. If the last row had a cell already, the scroll below would prove nothing.
        QVERIFY(!list->cellForRow(firstPage - 1));
        if (secondPage >= 0)
            server_.on("POST", kSearchPath, Reply::json(200, productsPage(firstPage + 1, secondPage, 500)));
        int insertions = 0;
        // Connected after the first page is in, so only the next page's rows are counted: one
        // signal for 40 rows, none for an empty page.
        connect(list->tableView->model(), &QAbstractItemModel::rowsInserted, list, [&insertions] { ++insertions; });
        list->tableView->scrollToBottom();
        QVERIFY(settled());
        QVERIFY(list->cellForRow(firstPage - 1));
        // The page's rows come in one insertion, not one by one.
        QCOMPARE(insertions, secondPage > 0 ? 1 : 0);
        if (secondPage < 0) {
            QCOMPARE(searchBodies(server_).size(), 1);
            return;
        }
        QCOMPARE(searchBodies(server_).size(), 2);
        const QJsonObject next = lastBody();
        QCOMPARE(next.value("Skip").toInt(), 100);
        QCOMPARE(next.value("Top").toInt(), 100);
        QCOMPARE(next.value("FilterString").toString(), QStringLiteral("abc"));
        QCOMPARE(next.value("ShouldLoadFilters").toBool(), false);
        QCOMPARE(list->tableView->count(), firstPage + secondPage);
        // The flag tells whether the latest page had products: true after 40 rows, false after
        // none. False is the state in which the last row no longer asks.
        QCOMPARE(list->lastRequestReturnData, secondPage > 0);
        QCOMPARE(list->cellForRow(0), firstCell.data());
        // The end again: after an empty page nothing more is asked; after a page with
        // products, the one after the rows loaded.
        server_.on("POST", kSearchPath, Reply::json(200, productsPage(1, 0, 500)));
        // Going to the top first makes the last row come into view anew. After an empty page that
        // is the same 100th row as before, and it must now stay quiet.
        list->tableView->scrollToTop();
        list->tableView->scrollToBottom();
        QVERIFY(settled());
        if (secondPage == 0) {
            QCOMPARE(searchBodies(server_).size(), 2);
            return;
        }
        QCOMPARE(searchBodies(server_).size(), 3);
        // A second page of 40 does not end the paging although it is short: the 140th row asks
        // with Skip 140. The empty answer then leaves the 140 rows as they are and clears the
        // flag.
        QCOMPARE(lastBody().value("Skip").toInt(), firstPage + secondPage);
        QCOMPARE(list->tableView->count(), firstPage + secondPage);
        QVERIFY(!list->lastRequestReturnData);
    }

    void labelsAboveTheList_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("producers");
        QTest::addColumn<int>("values");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("count");
        QTest::newRow("none") << "en" << 0 << 0 << "0 Filters" << "Products: 1234";
        QTest::newRow("one brand") << "en" << 1 << 0 << "1 Filter" << "Products: 1234";
        QTest::newRow("a brand and a value") << "en" << 1 << 1 << "2 Filters" << "Products: 1234";
        QTest::newRow("one brand, Italian") << "it" << 1 << 0 << "1 Filtro" << "Prodotti: 1234";
    }
    // The count is the reply's, not the rows loaded; the filters count brands and values.
    void labelsAboveTheList()
    {
        QFETCH(QString, language);
        QFETCH(int, producers);
        QFETCH(int, values);
        QFETCH(QString, filters);
        QFETCH(QString, count);
        Localization::setLanguage(language);
        server_.on("POST", kSearchPath, Reply::json(200, productsPage(1, 3, 1234)));
        ProductViewController* list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        QCOMPARE(list->lfNumberOfProducts->text(), count);
        // The parentheses matter: they make a list of that many copies of one id, where braces
        // would make a list of the two numbers. With 0 the list is empty. The label goes by the
        // sizes, so one brand and one value read "2 Filters".
        list->selectedProducerIds = QList<qint64>(producers, 1);
        list->selectedFeatureValueIds = QList<qint64>(values, 2);
        // The lists were set directly, past the filter screens and without a load, so the label
        // and totalFiltersCount have to be brought up to date by hand.
        list->updateFilterLabel();
        QCOMPARE(list->lfFilter->text(), filters);
        QCOMPARE(list->totalFiltersCount, producers + values);
        QCOMPARE(list->cellForRow(0)->productTitle()->text(), QStringLiteral("Product 1"));
        // The back office's names are text, not markup.
        QCOMPARE(list->cellForRow(0)->productTitle()->textFormat(), Qt::PlainText);
        QCOMPARE(list->cellForRow(0)->productSubtitle()->textFormat(), Qt::PlainText);
        QCOMPARE(list->cellForRow(0)->productSubtitle()->text(), QStringLiteral("C1"));
        QVERIFY(list->cellForRow(0)->productImage()->pixmap().width() > 0);
    }

    // The sheet under the sort box; Cancel changes and loads nothing.
    void sortSheet()
    {
        ProductViewController* list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        QCOMPARE(list->lfSort->text(), QStringLiteral("Bestsellers"));
        const int loads = searchBodies(server_).size();
        list->btSortProducts_Click();
        const AlertRecorder::Entry sheet = AlertRecorder::instance().last();
        QCOMPARE(sheet.style, AlertController::Style::ActionSheet);
        QCOMPARE(sheet.title, QString());
        QCOMPARE(sheet.actionTitles, (QStringList{"Bestsellers", "Newest", "Price ascending", "Price descending", "Cancel"}));
        // The sheet has to know the box it belongs to, so that it opens at the sort box and not
        // just somewhere on the screen.
        QCOMPARE(AlertRecorder::instance().openAlert()->sourceWidget(), list->viewSort.data());
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Cancel")));
        QCOMPARE(searchBodies(server_).size(), loads);
        QCOMPARE(list->sortTypeString, QStringLiteral("SoldQuantity desc"));

        list->btSortProducts_Click();
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Price ascending")));
        QVERIFY(settled());
        // One choice has three texts: "Price ascending" on the sheet, "Price asc." in the label
        // and "Price asc" in the request. Changing the label must leave the request's text alone.
        QCOMPARE(list->lfSort->text(), QStringLiteral("Price asc."));
        QCOMPARE(lastBody().value("OrderBy").toString(), QStringLiteral("Price asc"));
        QCOMPARE(lastBody().value("ShouldLoadFilters").toBool(), false);
    }

    void aTappedProductOpensItsDetail_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("alert"); // empty: the detail opens
        // The part shared by the queries, ending in "and " so that a row only adds how the style
        // is picked: by the barcode if the product has one, otherwise by IsDefault.
        const QString style = QStringLiteral("WSStyleInfo?$top=1&$filter=StoreId eq 12 and ProductId eq 'P-1' and ");
        const Reply found = Reply::json(200, R"({"value":[{"ProductId":"P-1","Code":"C1","Name":"Product 1","SalePrice":"12.00"}]})");
        QTest::newRow("by its barcode") << 0 << style + "Barcode eq '8000000000001'" << found << "";
        QTest::newRow("without a barcode: its default style") << 1 << style + "IsDefault eq true" << found << "";
        QTest::newRow("no style") << 0 << style + "Barcode eq '8000000000001'" << Reply::json(200, R"({"value":[]})")
                                  << "This product does not have a barcode!";
        QTest::newRow("no answer") << 0 << style + "Barcode eq '8000000000001'" << Reply::closeWithoutAnswer()
                                   << "No network connection!";
    }
    void aTappedProductOpensItsDetail()
    {
        QFETCH(int, row);
        QFETCH(QString, query);
        QFETCH(Reply, reply);
        QFETCH(QString, alert);
        // A made page is taken apart to add a second product to it. Both rows have the id P-1, so
        // one style reply and one start of the query serve for either row.
        QJsonObject page = QJsonDocument::fromJson(productsPage(1, 1)).object();
        QJsonArray products = page.value("ProductsView").toArray();
        // The second product has no barcode.
        products.append(QJsonObject{{"ProductId", "P-1"}, {"ProductCode", "C1"}, {"ProductName", "Product 1"}});
        page.insert("ProductsView", products);
        server_.on("POST", kSearchPath, Reply::json(200, QJsonDocument(page).toJson()));
        server_.on("GET", odataPath + "WSStyleInfo", reply);
        server_.on("POST", enginePath + "ShoppingCartV2", Reply::json(200, engineReply({PricedRow(12, 2.5, 9.5)})));
        ProductViewController* list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        // Forgets the requests made while opening, so the first target read below is the tap's.
        // The replies registered above stay in force; the detail could not open without them.
        server_.clear();
        list->didSelectRow(row);
        QVERIFY(settled());
        QCOMPARE(odataTargets(server_).value(0), query);
        if (!alert.isEmpty()) {
            QCOMPARE(host_->top(), list);
            const AlertRecorder::Entry shown = AlertRecorder::instance().last();
            // The two alerts carry their text in different places: the lost connection in the
            // title, the missing barcode in the message. Either place is accepted here, and the
            // barcode alert's title is checked on its own.
            QVERIFY2(shown.title == alert || shown.message == alert, qPrintable(shown.title + " / " + shown.message));
            if (alert.startsWith(QLatin1String("This product")))
                QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
            return;
        }
        auto* detail = qobject_cast<ProductDetailViewController*>(host_->top());
        QVERIFY(detail);
        QCOMPARE(detail->cartItem()->GrossUnitValue, 12.0);
        // 9.5 is found only in the cart engine's answer, since the style's price is 12.00. The
        // detail's item has therefore been priced by the engine before it is read here.
        QCOMPARE(detail->cartItem()->NetRowValue, 9.5);
        QCOMPARE(detail->delegateObject(), static_cast<QObject*>(&listener_));
    }

    // Editing by the row action or a long press of a second, only where the store allows it.
    void editingWhereTheStoreAllowsIt()
    {
        // Set before the list opens, and a new list is opened after it changes to true. The test
        // thus says nothing about a list that is already open when the setting changes.
        setEditingProducts(false);
        ProductViewController* list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        QVERIFY(!list->canEditRow(0));
        QVERIFY(list->editActionsForRow(0).isEmpty());
        QVERIFY(GestureRecognizer::recognizersOf(list->tableView->viewport()).isEmpty());
        pop(host_->navigation());

        setEditingProducts(true);
        list = openList(QStringLiteral("Products"), {}, {}, QStringLiteral("abc"));
        const QList<ProductViewController::RowAction> actions = list->editActionsForRow(2);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0).title, QStringLiteral("Edit"));
        server_.clear();
        server_.on("GET", odataPath + "WSProductInfo", Reply::json(200, R"({"value":[]})"));
        // Row 2 is the third product, hence P-3 in the query. The product is read again from the
        // store before editing; with an empty answer the list stays on top.
        actions.at(0).handler();
        QVERIFY(settled());
        QCOMPARE(odataTargets(server_),
                 QStringList{"WSProductInfo?$top=1&$filter=ProductId eq 'P-3' and StoreId eq 12&$expand=ProductImages"});
        QCOMPARE(host_->top(), list);

        server_.on("GET", odataPath + "WSProductInfo", Reply::json(200, R"({"value":[{"ProductId":"P-1","ProductCode":"C1"}]})"));
        const QList<GestureRecognizer*> recognizers = GestureRecognizer::recognizersOf(list->tableView->viewport());
        QCOMPARE(recognizers.size(), 1);
        auto* press = qobject_cast<LongPressGestureRecognizer*>(recognizers.first());
        QVERIFY(press);
        QCOMPARE(press->minimumPressDuration(), 1.0);
        const QPoint onFirstRow = list->tableView->visualItemRect(list->tableView->item(0)).center();
        // The finger stays down while the test waits: the editor must open once the second is
        // over, not on lifting. That is why touchEnded comes only after the editor is on top.
        press->touchBegan(onFirstRow, 0);
        QTRY_COMPARE_WITH_TIMEOUT(host_->top()->objectName(), QStringLiteral("editProductTabBarViewController"), 5000);
        const auto product = host_->top()->property("product").value<std::shared_ptr<CustomProduct>>();
        QVERIFY(product);
        QCOMPARE(product->code, std::optional<QString>(QStringLiteral("C1")));
        press->touchEnded(onFirstRow, 1500);
    }

    // The count is read while it blinks: every colour it takes on its white box is at least as
    // dark as the blink's red, and it ends black.
    void theCountStaysReadableWhileItBlinks_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::newRow("the list's first page") << false;
        QTest::newRow("the list again with filters") << true;
    }
    void theCountStaysReadableWhileItBlinks()
    {
        QFETCH(bool, filtered);
        // Notes the text colour at each palette change of the watched label. Sampling on a timer
        // could miss a short step of the blink. The filter returns false, so the label still
        // handles the event and repaints.
        struct ColoursShown : QObject
        {
            QList<QColor> colours;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::PaletteChange)
                    colours << static_cast<QWidget*>(watched)->palette().color(QPalette::WindowText);
                return false;
            }
        } shown;
        // The text's luminance over the white box, as the eye sees it (sRGB).
        const auto luminanceOnWhite = [](const QColor& text) {
            const auto linear = [alpha = text.alphaF()](float channel) {
                // Lays the colour over white by its opacity before working out how bright it
                // looks; a higher result is fainter on white. Opaque red gives 0.2126. Black at
                // half opacity becomes 0.5 per channel, about 0.214 after the curve, and so
                // already counts as fainter than red.
                const double over = channel * alpha + (1.0 - alpha);
                return over <= 0.04045 ? over / 12.92 : std::pow((over + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(text.redF()) + 0.7152 * linear(text.greenF()) + 0.0722 * linear(text.blueF());
        };
        const double red = luminanceOnWhite(Qt::red);
        ProductViewController* list = nullptr;
        if (filtered) {
            list = openList(QStringLiteral("Metal"), {7}, {71}, QVariant());
            // Opening blinks the count as well. Waiting until no animation is left under the label
            // keeps that first blink out of the colours noted for the second.
            QTRY_VERIFY_WITH_TIMEOUT(list->lfNumberOfProducts->findChildren<QAbstractAnimation*>().isEmpty(), 8000);
            list->lfNumberOfProducts->installEventFilter(&shown);
            chooseOnTheFilterScreens();
            list->filtersApplied({});
        } else {
            // openList cannot serve here, as it returns when the first load is over. The view is
            // loaded inside the callback so that the label exists and is watched before the blink
            // starts.
            StateController::shared().productsFilterResponse = std::make_shared<ProductsFilterResponse>();
            list = host_->open<ProductViewController>(QStringLiteral("productViewController"), [&](ProductViewController* screen) {
                screen->setProperty("selectedFamilyIds", QVariant::fromValue(QList<qint64>{7}));
                screen->loadViewIfNeeded();
                screen->lfNumberOfProducts->installEventFilter(&shown);
            });
        }
        QVERIFY(list);
        QVERIFY(settled());
        QTRY_VERIFY_WITH_TIMEOUT(shown.colours.contains(QColor(Qt::red)), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(list->lfNumberOfProducts->findChildren<QAbstractAnimation*>().isEmpty(), 8000);
        list->lfNumberOfProducts->removeEventFilter(&shown);
        // Guards the loop below, which would pass with nothing noted. More than three colours also
        // means that the blink's steps were seen, not only its red and its black.
        QVERIFY(shown.colours.size() > 3);
        for (const QColor& colour : std::as_const(shown.colours)) {
            // Red is itself among the colours compared, so the small margin keeps rounding from
            // failing it against its own value.
            QVERIFY2(luminanceOnWhite(colour) <= red + 1e-6,
                     qPrintable(QStringLiteral("%1 at %2 % reads fainter than red").arg(colour.name()).arg(colour.alphaF() * 100)));
        }
        QCOMPARE(list->lfNumberOfProducts->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(list->lfNumberOfProducts->text(), QStringLiteral("Products: 4"));
    }

    void lookOfTheList_data() { addLanguageRows(); }
    // A grab in each language: the boxes above the list hold their texts, the rows their
    // pictures.
    void lookOfTheList()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        ProductViewController* list = openList(QStringLiteral("Metal"), {7}, {71}, QVariant());
        chooseOnTheFilterScreens();
        // The count blinks red and comes back black. Every colour it takes is noted as it is set,
        // so a machine slow to settle cannot miss the red.
        struct ColoursShown : QObject
        {
            QList<QColor> colours;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::PaletteChange)
                    colours << static_cast<QWidget*>(watched)->palette().color(QPalette::WindowText);
                return false;
            }
        } shown;
        list->lfNumberOfProducts->installEventFilter(&shown);
        list->filtersApplied({});
        QVERIFY(settled());
        QTRY_VERIFY_WITH_TIMEOUT(shown.colours.contains(QColor(Qt::red)), 5000);
        list->lfNumberOfProducts->removeEventFilter(&shown);
        // At rest means three things together: black text, no fade or a fully opaque one, and no
        // animation left. Black alone could be a moment within the blink, and the grab would then
        // show a half-faded count. A label without an opacity effect counts as opaque.
        const auto shownPlain = [list] {
            const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(list->lfNumberOfProducts->graphicsEffect());
            return list->lfNumberOfProducts->palette().color(QPalette::WindowText) == QColor(Qt::black)
                && (!fade || fade->opacity() == 1.0) && list->lfNumberOfProducts->findChildren<QAbstractAnimation*>().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownPlain(), 8000);
        const QImage picture = grabToImage(host_->navigation(), QStringLiteral("catalogue-list-") + language);
        QVERIFY(!picture.isNull());
        QCOMPARE(list->lfFilter->text(), language == QLatin1String("it") ? QStringLiteral("2 Filtri") : QStringLiteral("2 Filters"));
        const QRect box = areaIn(picture, host_->navigation(), list->viewCount);
        QVERIFY(box.height() >= 44);
        // A flat, empty box would have a single colour; text drawn with smoothed edges brings
        // several. The check works the same in both languages, as it does not depend on the words.
        QVERIFY(colourCount(picture, box) > 2);
        const QRect row = areaIn(picture, host_->navigation(), list->cellForRow(0)->productImage());
        QVERIFY(colourCount(picture, row) > 1);
    }
};

BREVAN_TEST(ProductViewControllerTests)

#include "ProductViewControllerTests.moc"
