// The subfamilies of one family: asked for on every appearance, only that family's shown
// whatever the shared list holds, and the product list they and the search open.
#include "CatalogTestSupport.h"
#include "TestRegistry.h"

#include "catalog/ProductSubfamilyViewController.h"
#include "catalog/ProductViewController.h"
#include "platform/SearchBar.h"
#include "records/CatalogueLookupRecords.h"

#include <QTest>

using namespace catalog_testing;

namespace {
const QByteArray kSubfamiliesPath = odataPath + "ProductSubfamilies";
const QByteArray kSubfamilies = R"({"value":[{"ProductSubfamilyId":71,"ProductFamilyId":7,"Name":"Metal"},)"
                                R"({"ProductSubfamilyId":72,"Name":"Acetate"},{"ProductFamilyId":7,"Name":"Without id"},)"
                                R"({"ProductSubfamilyId":81,"ProductFamilyId":8,"Name":"Polarised"}]})";
}

class ProductSubfamilyViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CatalogueHost> host_;
    RecordingListener listener_;

    ProductSubfamilyViewController* openSubfamilies(const QVariant& familyId, const QString& title = QStringLiteral("Frames"))
    {
        auto* screen = host_->open<ProductSubfamilyViewController>(QStringLiteral("productViewSubfamilyUserControl"),
                                                                   [&](ProductSubfamilyViewController* subfamilies) {
                                                                       subfamilies->setTitle(title);
                                                                       subfamilies->setProperty("productFamilyId", familyId);
                                                                       subfamilies->setProperty("delegate", QVariant::fromValue<QObject*>(&listener_));
                                                                   });
        settled();
        return screen;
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
        server_.on("GET", kSubfamiliesPath, Reply::json(200, kSubfamilies));
        server_.on("POST", enginePath + "ProductsFilter/LoadProducts", Reply::json(200, productsPage(1, 2)));
    }
    void cleanup()
    {
        host_.reset();
        QVERIFY(settled());
    }

    // The request names the family; the shared list's entries of another family never show,
    // after a failed request neither; coming back asks again.
    void onlyTheFamilysSubfamiliesShow()
    {
        ProductSubfamilyViewController* subfamilies = openSubfamilies(7);
        QVERIFY(subfamilies);
        QCOMPARE(odataTargets(server_), QStringList{"ProductSubfamilies?$filter=ProductFamilyId eq 7 &$orderby=Name"});
        QCOMPARE(subfamilies->rowTitles(), (QStringList{"Metal", "Acetate", "Without id"}));
        QCOMPARE(subfamilies->searchBar->placeholder(), QStringLiteral("Search in Frames"));
        QCOMPARE(subfamilies->searchBar->scopeButtonTitles(), (QStringList{"Name", "Code", "Barcode"}));

        // Another family's list stays in the shared cache when this family's request fails.
        server_.on("GET", kSubfamiliesPath, Reply::json(200, R"({"value":[{"ProductSubfamilyId":81,"ProductFamilyId":8,"Name":"Polarised"}]})"));
        StateController::shared().loadProductSubfamilies(8, std::nullopt, [](bool) {});
        QVERIFY(settled());
        server_.on("GET", kSubfamiliesPath, Reply::closeWithoutAnswer());
        ProductSubfamilyViewController* other = openSubfamilies(7, QStringLiteral("Again"));
        QCOMPARE(other->rowTitles(), QStringList());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));

        // A family without an id asks nothing and lists nothing.
        server_.clear();
        ProductSubfamilyViewController* none = openSubfamilies(QVariant());
        QVERIFY(!none->productFamilyId);
        QVERIFY(odataTargets(server_).isEmpty());
        QCOMPARE(none->rowTitles(), QStringList());

        // Back on the first: asked again.
        server_.on("GET", kSubfamiliesPath, Reply::json(200, kSubfamilies));
        host_->navigation()->popToViewController(subfamilies, false);
        QVERIFY(settled());
        QCOMPARE(odataTargets(server_), QStringList{"ProductSubfamilies?$filter=ProductFamilyId eq 7 &$orderby=Name"});
        QCOMPARE(subfamilies->rowTitles(), (QStringList{"Metal", "Acetate", "Without id"}));
    }

    // A subfamily opens the list of its family and subfamily, titled with its name, on an
    // empty reply and with the listener; one without both ids opens nothing.
    void aSubfamilyOpensItsProducts()
    {
        ProductSubfamilyViewController* subfamilies = openSubfamilies(7);
        StateController::shared().productsFilterResponse->productsCount = 99;
        QVERIFY(tapRow(subfamilies->tableView, 0));
        auto* list = qobject_cast<ProductViewController*>(host_->top());
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("Metal"));
        QCOMPARE(list->selectedFamilyIds, QList<qint64>{7});
        QCOMPARE(list->selectedSubfamilyIds, QList<qint64>{71});
        QVERIFY(!list->filterString);
        QCOMPARE(list->delegate(), static_cast<QObject*>(&listener_));
        QVERIFY(settled());
        QCOMPARE(StateController::shared().productsFilterResponse->productsCount, 2);
        pop(host_->navigation());
        QVERIFY(settled());

        for (int row : {1, 2}) {
            subfamilies->didSelectRow(row);
            QCOMPARE(host_->top(), subfamilies);
        }
    }

    // The list opens in the app's active window under the finger that tapped its family: no row
    // looks chosen, the first drawn as the others, in both languages.
    void theFirstRowLooksLikeTheOthers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void theFirstRowLooksLikeTheOthers()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        ProductSubfamilyViewController* subfamilies = openSubfamilies(7);
        QCOMPARE(subfamilies->tableView->count(), 3);
        QWidget* window = host_->navigation()->window();
        QVERIFY(activateWindow(window));
        // The keyboard focus lands on the list as it opens, as when the family list held it.
        subfamilies->tableView->setFocus(Qt::OtherFocusReason);
        const QRect first = subfamilies->tableView->visualItemRect(subfamilies->tableView->item(0));
        QVERIFY(returnUnderFinger(host_->navigation(), subfamilies->tableView->viewport(), first.center()));
        const QImage picture = grabToImage(window, QStringLiteral("catalogue-subfamilies-") + language);
        for (int row = 0; row < subfamilies->tableView->count(); ++row)
            QVERIFY(rowLooksUnchosen(picture, window, subfamilies->tableView, row));
        Localization::setLanguage(QStringLiteral("en"));
    }

    // Three characters open the family's products for the text, without a title or a
    // subfamily; two do nothing.
    void aSearchOpensTheFamilysProducts()
    {
        ProductSubfamilyViewController* subfamilies = openSubfamilies(7);
        subfamilies->searchBarTextDidBeginEditing();
        QVERIFY(subfamilies->searchBar->showsCancelButton());
        subfamilies->searchBar->setText(QStringLiteral("ab"));
        subfamilies->searchBarSearchButtonClicked();
        QCOMPARE(host_->top(), subfamilies);
        subfamilies->searchBar->setText(QStringLiteral("abc"));
        subfamilies->searchBarSearchButtonClicked();
        auto* list = qobject_cast<ProductViewController*>(host_->top());
        QVERIFY(list);
        QCOMPARE(list->title(), QString());
        QCOMPARE(list->selectedFamilyIds, QList<qint64>{7});
        QVERIFY(list->selectedSubfamilyIds.isEmpty());
        QCOMPARE(list->filterString, std::optional<QString>(QStringLiteral("abc")));
        QVERIFY(settled());
        pop(host_->navigation());
        QVERIFY(settled());
        subfamilies->searchBarCancelButtonClicked();
        QCOMPARE(subfamilies->searchBar->text(), QString());
        QVERIFY(!subfamilies->searchBar->showsCancelButton());
    }
};

BREVAN_TEST(ProductSubfamilyViewControllerTests)

#include "ProductSubfamilyViewControllerTests.moc"
