// The simulated back office's catalogue: the faceted product search of the product list (a
// page of products, their count and the brands and features still open), a product's full
// record for the product editor, and its styles for the detail's colour and size pickers.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"
#include "sim/ProductPictures.h"

#include <algorithm>

namespace sim {
using namespace replies;

namespace {
// The orders the search sorts by; an empty order sorts by code.
const QStringList catalogueOrders{QString(), QStringLiteral("SoldQuantity desc"), QStringLiteral("CreateTime desc"),
                                  QStringLiteral("Price asc"), QStringLiteral("Price desc")};
// A larger Top is refused and not cut down, so a caller does not take a shortened page for the
// full one.
constexpr qint64 catalogueLargestPage = 1000;

// A field that is missing or not a list gives an empty set, which filteredProducts takes as no
// restriction. Repeated ids fall together, and an entry that is not a number becomes 0.
QSet<qint64> wholeNumbersOf(const QJsonValue& list)
{
    QSet<qint64> numbers;
    for (const QJsonValue& value : list.toArray())
        numbers.insert(value.toInteger());
    return numbers;
}

// The counterpart for codes: a missing list is again an empty set, and an entry that is not text
// becomes an empty text. The codes are later compared with their letter case.
QSet<QString> textsOf(const QJsonValue& list)
{
    QSet<QString> texts;
    for (const QJsonValue& value : list.toArray())
        texts.insert(value.toString());
    return texts;
}

// A product's number in its family (MON0010 is the tenth).
int numberInFamily(const QJsonObject& product)
{
    // Reads the last four characters, so "0010" gives 10. If they are not a number the result is
    // 0, which filteredProducts treats like a tenth product, as 0 is divisible by ten too.
    return product.value(QLatin1String("Code")).toString().right(4).toInt();
}
}

// Refuses what it cannot answer, sorts the products into two lists in one pass, orders and cuts
// the matching one into a page, and on request counts the facets over the wider one. The request
// is read from the body, and the reply is built here without yield.
FakeHttpServer::Reply BackOffice::filteredProducts(const Call& call)
{
    const QJsonObject& body = call.body;
    // Tested before the rest, so a request for another store gets 404 whatever its other fields
    // hold.
    if (body.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("Store not found")}}, 404);
    const qint64 top = body.value(QLatin1String("Top")).toInteger();
    const qint64 skip = body.value(QLatin1String("Skip")).toInteger();
    // A missing Top reads as 0 and is refused, so the page size has to be sent. A missing Skip
    // also reads as 0 and starts at the first product.
    if (top < 1 || top > catalogueLargestPage || skip < 0)
        return badRequest(QStringLiteral("Top must be 1 to %1 and Skip 0 or more").arg(catalogueLargestPage));
    const QString order = body.value(QLatin1String("OrderBy")).toString();
    // The text must match an entry exactly, letter case and spaces included. The sort below picks
    // its rule by position in this list, so moving an entry means changing the positions there.
    if (!catalogueOrders.contains(order))
        return badRequest(QStringLiteral("OrderBy: the order '%1' is not known").arg(order));
    // Refused and not ignored: a criterion passed over in silence would answer with products the
    // caller meant to leave out.
    if (!body.value(QLatin1String("CriteriaXPO")).toString().trimmed().isEmpty())
        return badRequest(QStringLiteral("CriteriaXPO: the simulated store reads no criteria"));

    // Each of these lists restricts the result only when it has entries. Within a list one match
    // is enough, while the lists add up: family 1 or 2, and also producer 5.
    const QSet<qint64> familyIds = wholeNumbersOf(body.value(QLatin1String("SelectedProductFamilyIds")));
    const QSet<QString> familyCodes = textsOf(body.value(QLatin1String("SelectedProductFamilyCodes")));
    const QSet<qint64> subfamilyIds = wholeNumbersOf(body.value(QLatin1String("SelectedProductSubfamilyIds")));
    const QSet<QString> subfamilyCodes = textsOf(body.value(QLatin1String("SelectedProductSubfamilyCodes")));
    const QSet<qint64> producerIds = wholeNumbersOf(body.value(QLatin1String("SelectedProducerIds")));
    const QSet<qint64> lineIds = wholeNumbersOf(body.value(QLatin1String("SelectedProducerLineIds")));
    const QSet<qint64> featureIds = wholeNumbersOf(body.value(QLatin1String("SelectedFeatureIds")));
    const QSet<qint64> valueIds = wholeNumbersOf(body.value(QLatin1String("SelectedFeatureValueIds")));
    // Spaces around the text are dropped, so a blank search is no search.
    const QString text = body.value(QLatin1String("FilterString")).toString().trimmed();

    // The feature of each value, and the values chosen per feature: a product matches one of
    // the values chosen of every feature that has some.
    QHash<qint64, qint64> featureOfValue;
    QHash<qint64, QJsonObject> featureById;
    for (const QJsonValue& value : data_.features()) {
        const QJsonObject feature = value.toObject();
        const qint64 id = feature.value(QLatin1String("FeatureId")).toInteger();
        featureById.insert(id, feature);
        // Products carry value ids without their feature, so this reverse table is what lets the
        // tests below tell which feature a value belongs to.
        for (const QJsonValue& choice : feature.value(QLatin1String("Values")).toArray())
            featureOfValue.insert(choice.toObject().value(QLatin1String("FeatureValueId")).toInteger(), id);
    }
    QHash<qint64, QSet<qint64>> chosenPerFeature;
    // With values 11 and 12 of one feature and 21 of another there are two groups: a product with
    // 12 and 21 passes, one with 11 and 12 does not. A value no feature lists goes under -1 and
    // still has to be matched, so it narrows the result and is not dropped.
    for (qint64 valueId : valueIds)
        chosenPerFeature[featureOfValue.value(valueId, -1)].insert(valueId);

    // Kept apart from the matching products for the facets: counted over this list, the other
    // brands stay on offer after one has been chosen.
    QList<QJsonObject> base; // what the families, subfamilies and text select
    QList<QJsonObject> matching; // and the brands and features chosen
    for (const QJsonValue& value : data_.products()) {
        const QJsonObject product = value.toObject();
        if (!familyIds.isEmpty() && !familyIds.contains(product.value(QLatin1String("ProductFamilyId")).toInteger()))
            continue;
        if (!familyCodes.isEmpty() && !familyCodes.contains(product.value(QLatin1String("ProductFamilyCode")).toString()))
            continue;
        if (!subfamilyIds.isEmpty() && !subfamilyIds.contains(product.value(QLatin1String("ProductSubfamilyId")).toInteger()))
            continue;
        if (!subfamilyCodes.isEmpty() && !subfamilyCodes.contains(product.value(QLatin1String("ProductSubfamilyCode")).toString()))
            continue;
        // The text may stand anywhere in the name, the code or the barcode. Letter case is ignored
        // for the first two.
        if (!text.isEmpty() && !product.value(QLatin1String("Name")).toString().contains(text, Qt::CaseInsensitive)
            && !product.value(QLatin1String("Code")).toString().contains(text, Qt::CaseInsensitive)
            && !product.value(QLatin1String("Barcode")).toString().contains(text))
            continue;
        // Must come before the producer, line and feature tests. Further down, a chosen brand
        // would remove the others from the facets.
        base.append(product);
        const QList<qint64> own = data_.featureValuesOf(product.value(QLatin1String("ProductId")).toString());
        if (!producerIds.isEmpty() && !producerIds.contains(product.value(QLatin1String("ProducerId")).toInteger()))
            continue;
        if (!lineIds.isEmpty() && !lineIds.contains(producerLineOf(product)))
            continue;
        // The product needs some value of every feature asked for, whichever value it is. With no
        // feature chosen all_of is true, so the test lets the product through.
        const bool hasFeatures = std::all_of(featureIds.begin(), featureIds.end(), [&](qint64 featureId) {
            return std::any_of(own.begin(), own.end(), [&](qint64 valueId) { return featureOfValue.value(valueId) == featureId; });
        });
        // Walking a QHash gives its values, so each turn sees the set chosen for one feature. As
        // above, nothing chosen means passed.
        const bool hasValues = std::all_of(chosenPerFeature.begin(), chosenPerFeature.end(), [&](const QSet<qint64>& chosen) {
            return std::any_of(own.begin(), own.end(), [&](qint64 valueId) { return chosen.contains(valueId); });
        });
        if (hasFeatures && hasValues)
            matching.append(product);
    }

    const auto code = [](const QJsonObject& product) { return product.value(QLatin1String("Code")).toString(); };
    // Each order compares its own field first and falls through to the code when the two are
    // equal. That keeps the sequence the same from request to request, so that following pages
    // neither repeat a product nor miss one while the data stays unchanged.
    std::stable_sort(matching.begin(), matching.end(), [&](const QJsonObject& a, const QJsonObject& b) {
        if (order == catalogueOrders.at(1)) {
            const qint64 soldA = data_.soldQuantityOf(a.value(QLatin1String("ProductId")).toString());
            const qint64 soldB = data_.soldQuantityOf(b.value(QLatin1String("ProductId")).toString());
            if (soldA != soldB)
                return soldA > soldB;
        } else if (order == catalogueOrders.at(2)) {
            // Compared as text, newest first, which relies on the times being written in one form
            // with the year in front.
            const QString timeA = a.value(QLatin1String("CreateTime")).toString();
            const QString timeB = b.value(QLatin1String("CreateTime")).toString();
            if (timeA != timeB)
                return timeA > timeB;
        } else if (order == catalogueOrders.at(3) || order == catalogueOrders.at(4)) {
            const double priceA = a.value(QLatin1String("SalePrice")).toDouble();
            const double priceB = b.value(QLatin1String("SalePrice")).toDouble();
            if (priceA != priceB)
                return order == catalogueOrders.at(3) ? priceA < priceB : priceA > priceB;
        }
        // The empty order comes straight here, and the others when their field does not decide.
        return code(a) < code(b);
    });

    QJsonArray page;
    // With 45 matches, Skip 40 and Top 20, the loop takes positions 40 to 44 and gives five
    // products. A Skip past the end gives an empty page, not an error.
    for (qsizetype at = skip; at < matching.size() && page.size() < top; ++at) {
        const QJsonObject product = matching.at(at);
        const QString productId = product.value(QLatin1String("ProductId")).toString();
        // The page has its own field names, such as ProductCode for the record's Code. The icon is
        // fetched here, after the cut, so products outside the page are not drawn.
        QJsonObject view{{QStringLiteral("ProductId"), productId},
                         {QStringLiteral("ProductCode"), product.value(QLatin1String("Code"))},
                         {QStringLiteral("ProductName"), product.value(QLatin1String("Name"))},
                         {QStringLiteral("ImageIcon"), withPicture(product).value(QLatin1String("ImageIcon"))},
                         {QStringLiteral("CreateTime"), product.value(QLatin1String("CreateTime"))},
                         {QStringLiteral("SalePrice"), product.value(QLatin1String("SalePrice"))},
                         {QStringLiteral("SoldQuantity"), data_.soldQuantityOf(productId)}};
        // Every tenth product of a family is listed without its barcode: the app then asks for
        // its default style.
        if (numberInFamily(product) % 10 != 0)
            view.insert(QStringLiteral("Barcode"), product.value(QLatin1String("Barcode")));
        page.append(view);
    }
    // The count is of the matching products and not of the page, so the app can tell how many
    // remain to be fetched.
    QJsonObject reply{{QStringLiteral("ProductsView"), amountsAsText(page, productAmounts)},
                      {QStringLiteral("ProductsCount"), qint64(matching.size())}};
    // Left out unless asked for: a reply without the facets lacks their four fields altogether,
    // and a missing flag reads as false.
    if (body.value(QLatin1String("ShouldLoadFilters")).toBool()) {
        // The facets of what the families, subfamilies and text select, each with its products.
        QMap<QString, QJsonObject> producers; // by name
        QMap<std::pair<QString, QString>, QJsonObject> lines; // by producer's and line's name
        QHash<qint64, qint64> featureCounts;
        QHash<qint64, qint64> valueCounts;
        for (const QJsonObject& product : std::as_const(base)) {
            // A product without a producer adds to no brand or line, but its feature values are
            // still counted below.
            if (product.contains(QLatin1String("ProducerId"))) {
                // The map creates an empty entry for a new name, and its missing ProductsNumber
                // reads as 0, so the first product makes it 1. The name is the key, which also
                // puts the list in order of name.
                QJsonObject& producer = producers[product.value(QLatin1String("ProducerName")).toString()];
                producer.insert(QStringLiteral("ProducerId"), product.value(QLatin1String("ProducerId")));
                producer.insert(QStringLiteral("ProducerName"), product.value(QLatin1String("ProducerName")));
                producer.insert(QStringLiteral("ProductsNumber"), producer.value(QLatin1String("ProductsNumber")).toInteger() + 1);
                const QJsonObject record = editorRecordOf(product);
                // The producer's name is part of the key so that two brands' lines of the same
                // name are counted apart. The line's name comes from the editor record and not
                // from the product itself.
                QJsonObject& line = lines[{product.value(QLatin1String("ProducerName")).toString(),
                                           record.value(QLatin1String("ProducerLineName")).toString()}];
                line.insert(QStringLiteral("ProducerId"), product.value(QLatin1String("ProducerId")));
                line.insert(QStringLiteral("ProducerLineId"), record.value(QLatin1String("ProducerLineId")));
                line.insert(QStringLiteral("ProducerLineName"), record.value(QLatin1String("ProducerLineName")));
                line.insert(QStringLiteral("ProductsNumber"), line.value(QLatin1String("ProductsNumber")).toInteger() + 1);
            }
            for (qint64 valueId : data_.featureValuesOf(product.value(QLatin1String("ProductId")).toString())) {
                ++valueCounts[valueId];
                ++featureCounts[featureOfValue.value(valueId)];
            }
        }
        QJsonArray producerList;
        for (const QJsonObject& producer : std::as_const(producers))
            producerList.append(producer);
        QJsonArray featureList;
        QJsonArray valueList;
        // The result follows the order of the store's own features and not that of the hashes,
        // which have no fixed order.
        for (const QJsonValue& value : data_.features()) {
            const QJsonObject feature = value.toObject();
            const qint64 featureId = feature.value(QLatin1String("FeatureId")).toInteger();
            // A feature that none of the selected products has is not offered, and its values are
            // passed over with it.
            if (!featureCounts.contains(featureId))
                continue;
            featureList.append(QJsonObject{{QStringLiteral("FeatureId"), featureId},
                                           {QStringLiteral("FeatureName"), feature.value(QLatin1String("Name"))},
                                           {QStringLiteral("ProductsNumber"), featureCounts.value(featureId)}});
            for (const QJsonValue& choice : feature.value(QLatin1String("Values")).toArray()) {
                const qint64 valueId = choice.toObject().value(QLatin1String("FeatureValueId")).toInteger();
                // Values go into one flat list for all features, so each carries its FeatureId to
                // be put back under its own. A value without products is left out.
                if (valueCounts.contains(valueId))
                    valueList.append(QJsonObject{{QStringLiteral("FeatureId"), featureId},
                                                 {QStringLiteral("FeatureValueId"), valueId},
                                                 {QStringLiteral("FeatureValue"), choice.toObject().value(QLatin1String("Value"))},
                                                 {QStringLiteral("ProductsNumber"), valueCounts.value(valueId)}});
            }
        }
        reply.insert(QStringLiteral("ProducersView"), producerList);
        QJsonArray lineList;
        for (const QJsonObject& line : std::as_const(lines))
            lineList.append(line);
        reply.insert(QStringLiteral("ProducerLinesView"), lineList);
        reply.insert(QStringLiteral("FeaturesView"), featureList);
        reply.insert(QStringLiteral("FeatureValuesView"), valueList);
    }
    return json(reply);
}

FakeHttpServer::Reply BackOffice::productInfo(const Call& call)
{
    // The product editors' records, the products saved in this run as they were saved; their
    // photos drawn for the rows of the answer, when expanded.
    QJsonArray records;
    // A copy and not a reference, as the next step takes a field out of the record.
    for (QJsonObject record : editorRecords()) {
        // The feature values are read apart (WSProductsGetFeaturesForProduct).
        record.remove(QStringLiteral("FeaturesForProduct"));
        records.append(record);
    }
    // Without the photos in $expand the records go out as they are, and nothing is drawn.
    if (!call.query.value(QStringLiteral("$expand")).contains(QLatin1String("ProductImages")))
        return yield(call, records);
    // Given to yield as a function so that the photos are made for the answer's rows and not for
    // the whole list.
    return yield(call, records, [this](QJsonObject record) {
        // A record that brings its own photos keeps them, an empty list included. For the others
        // they are drawn from the catalogue's product, and if that is not found the field is an
        // empty list, so an expanded record has it either way.
        if (!record.contains(QLatin1String("ProductImages"))) {
            const auto product = data_.productById(record.value(QLatin1String("ProductId")).toString());
            record.insert(QStringLiteral("ProductImages"), product ? imagesOf(*product) : QJsonArray());
        }
        return record;
    });
}

// Gives the styles just as the store holds them. The product's fields are not merged in, which is
// what sets it apart from productStyles.
FakeHttpServer::Reply BackOffice::stylesView(const Call& call)
{
    QJsonArray styles;
    for (const QJsonValue& product : data_.products()) {
        for (const QJsonValue& style : data_.stylesOf(product.toObject().value(QLatin1String("ProductId")).toString()))
            styles.append(style);
    }
    return yield(call, styles);
}

int BackOffice::photoCountOf(const QJsonObject& product)
{
    // Frames and sunglasses in three photos, the other goods in one, the services in none.
    const qint64 familyId = product.value(QLatin1String("ProductFamilyId")).toInteger();
    // A product without a family id reads as 0 and gets one photo. productImages numbers its rows
    // by this count and imagesOf draws by it, so the two stay in step.
    return familyId == 1 || familyId == 2 ? 3 : familyId == 6 ? 0 : 1;
}

// Draws the photos of one product in full, numbered from 1. A product of family 1 gives ids 1, 2
// and 3 with the first as default, and one of family 6 gives an empty list.
QJsonArray BackOffice::imagesOf(const QJsonObject& product) const
{
    QJsonArray images;
    for (int view = 0; view < photoCountOf(product); ++view) {
        // The first photo takes its small icon from withPicture, and so from the icons already
        // kept. The other views are not kept there and are drawn again at each call.
        images.append(QJsonObject{{QStringLiteral("ProductImageId"), view + 1},
                                  {QStringLiteral("ProductId"), product.value(QLatin1String("ProductId"))},
                                  {QStringLiteral("ProductImage"), productPictureText(product, 480, view)},
                                  {QStringLiteral("ProductImageIcon"), view == 0 ? withPicture(product).value(QLatin1String("ImageIcon"))
                                                                                  : QJsonValue(productPictureText(product, 96, view))},
                                  {QStringLiteral("IsDefault"), view == 0}});
    }
    return images;
}

}
