/*
 * Checks the body sent for a product search, the decoding of the page that comes back, and how
 * brands, producer lines, features and feature values answer the common filter calls. Ids, parent
 * ids and names are what place a facet in the filter tree, so the tests pin down what happens when
 * their keys are missing. The language is process-wide state, and cleanup puts it back to English
 * after the heading test has switched it.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Localization.h"
#include "records/ProductSearchRecords.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

class ProductSearchRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        Localization::setLanguage(QStringLiteral("en"));
    }

    void searchBodyLeavesOutOnlyTheUnsetText()
    {
        ProductsFilterRequest request;
        request.top = 20;
        request.selectedFamilyCodes = {QStringLiteral("OCC")};
        request.selectedProducerIds = {4, 9};
        // Empty lists and empty texts are sent as [] and "", and zero numbers as 0. FilterString
        // is the exception: unset, it has no key at all, and it appears once it is given a text,
        // as checked below.
        QCOMPARE(toJSONObject(request), object(R"({"StoreId": 0, "Top": 20, "Skip": 0, "OrderBy": "",
            "SelectedProductFamilyIds": [], "SelectedProductFamilyCodes": ["OCC"],
            "SelectedProductSubfamilyIds": [], "SelectedProductSubfamilyCodes": [], "CriteriaXPO": "",
            "SelectedProducerIds": [4, 9], "SelectedProducerLineIds": [], "SelectedFeatureIds": [],
            "SelectedFeatureValueIds": [], "ShouldLoadFilters": false})"));
        request.filterString = QStringLiteral("ray");
        QCOMPARE(toJSONObject(request).value(QLatin1String("FilterString")).toString(), QStringLiteral("ray"));
    }

    void replyFillsThePageAndKeepsEmptyListsForMissingFacets()
    {
        auto reply = decodeRecord<ProductsFilterResponse>(object(R"({"ProductsCount": 41,
            "ProductsView": [{"ProductId": "P1", "ProductCode": "OC1", "SalePrice": "12.346", "SoldQuantity": 3},
                             {"ProductId": "P2", "ProductName": "Sole", "SalePrice": 12.5}],
            "ProducersView": [{"ProducerId": 4, "ProducerName": "Luce", "ProductsNumber": 12}]})"));
        QCOMPARE(reply->productsCount, 41);
        // The reply names neither facet, and their lists must be empty and usable without a check
        // for a missing list.
        QVERIFY(reply->featureValuesView.isEmpty() && reply->featuresView.isEmpty());
        const auto first = reply->productsView.at(0);
        // In this reply the code arrives as "ProductCode" but lands in the field Code. The amount
        // text "12.346" below is rounded to 12.35.
        QCOMPARE(first->Code, QStringLiteral("OC1"));
        QCOMPARE(first->SalePrice, 12.35);
        QVERIFY(first->Name.isEmpty());
        QCOMPARE(reply->productsView.at(1)->SalePrice, 0.0); // a number is not an amount text
        QCOMPARE(reply->producersView.at(0)->productCount(), 12);
    }

    void facetsAnswerAsFilters()
    {
        // Without a ProducerId the brand's id falls back to 0. Its parent is -1, the same number
        // the Brands heading in the last test has as its id.
        auto brand = decodeRecord<ProducersView>(object(R"({"ProducerName": "Luce"})"));
        QCOMPARE(brand->filterId(), 0);
        QCOMPARE(brand->filterParentId(), -1);
        QCOMPARE(brand->filterName(), QStringLiteral("Luce"));

        auto line = decodeRecord<ProducerLinesView>(object(R"({"ProducerId": 4, "ProducerLineId": 7})"));
        QCOMPARE(line->filterParentId(), 4);
        QCOMPARE(line->filterId(), 7);
        // A line without a ProducerId has no parent at all, which callers must tell apart from
        // parent 0 or -1.
        QVERIFY(!decodeRecord<ProducerLinesView>(QJsonObject())->filterParentId());

        // A feature has no parent, while a feature value below answers with its FeatureId as
        // parent, here 2.
        auto feature = decodeRecord<FeaturesView>(object(R"({"FeatureName": "Forma"})"));
        QCOMPARE(feature->filterId(), 0);
        QVERIFY(!feature->filterParentId());

        auto value = decodeRecord<FeatureValuesView>(object(R"({"FeatureId": 2, "FeatureValueId": 5,
            "FeatureValue": "Tonda"})"));
        QCOMPARE(value->filterParentId(), 2);
        QCOMPARE(value->filterName(), QStringLiteral("Tonda"));

        IFilters* filter = value.get();
        // The two marks are independent: asking for a filter to be checked does not make it
        // checked. The plain pointer does not own the record, so value has to outlive it.
        filter->setShouldBeChecked(true);
        QVERIFY(filter->shouldBeChecked() && !filter->isChecked());
        QVERIFY(dynamic_cast<FeatureValuesView*>(filter->filterObject()) == value.get());
    }

    void brandsHeadingIsLocalised()
    {
        // The heading is built while the language is English and asked for its name after the
        // switch to Italian. Getting "Marchi" shows that the name is translated on request, not
        // fixed at construction.
        const Brand heading(-1, QStringLiteral("Brands"), 0);
        QCOMPARE(heading.filterId(), -1);
        QCOMPARE(heading.filterParentId(), -1);
        Localization::setLanguage(QStringLiteral("it"));
        QCOMPARE(heading.filterName(), QStringLiteral("Marchi"));
    }
};

BREVAN_TEST(ProductSearchRecordsTests)
#include "ProductSearchRecordsTests.moc"
