// The simulated catalogue's facets: each product's brand and feature values, its styles
// (colours and sizes of frames and sunglasses, with their own barcodes and stock), when it
// was created and how many pieces the past weeks sold. Everything is worked out from the
// product's place in its family, so that it is the same on every start and draws nothing
// from the random numbers that price the catalogue.
#include "sim/StoreData.h"

#include <QJsonDocument>

#include <algorithm>

namespace sim {
namespace {
// An entry's place plus one becomes its ColorId (Nero is 1, Trasparente 7), so reordering this
// list renumbers the colours. The names must match those makeCatalogue gives to frames, as they
// are looked up here by text.
const char* const storeColours[] = {"Nero", "Tartaruga", "Oro", "Argento", "Blu", "Havana", "Trasparente"};
const char* const storeSizes[] = {"50", "52", "54", "56"};
// Both counts must equal the lengths of the lists above: they bound the search in indexOf and are
// the divisors that wrap a neighbouring colour or size back to the start.
constexpr int colourCount = 7;
constexpr int sizeCount = 4;
// The ids of the styles made here: far above the products' own.
constexpr qint64 firstVariantStyleId = 500000;

// The result can index the list whatever the name: one that is not in it gives 0, the same as the
// first entry.
int indexOf(const char* const* names, int count, const QString& name)
{
    for (int index = 0; index < count; ++index) {
        if (name == QLatin1String(names[index]))
            return index;
    }
    return 0;
}

// A UPC-A code (twelve digits) from its first eleven: the EAN-13 of the same number with a
// leading zero, without that zero.
QString upcA(const QString& elevenDigits)
{
    // The added zero adds nothing to the sum and moves the first of the eleven digits to a place
    // of weight 3, as UPC-A weighs it. For 60200001001 the sum is 28, so the check digit is 2 and
    // the code 602000010012. Exactly eleven digits must come in, since ean13 sums twelve.
    return StoreData::ean13(QLatin1Char('0') + elevenDigits).mid(1);
}

// The family code must match exactly, case included. A facet without a "Families" list reads as an
// empty array and so describes no family.
bool describes(const QJsonObject& facet, const QString& familyCode)
{
    return facet.value(QLatin1String("Families")).toArray().contains(familyCode);
}
}

// Needs the products of makeCatalogue and must run before makeReceipts, which copies whole
// products into its rows. It fills productsById_ and styles_, from which indexStyles later works
// out productsByStyle_.
void StoreData::makeCatalogueFacets()
{
    // One counter runs through all the products, and it is raised before use, so the first style
    // made here is 500001.
    qint64 styleId = firstVariantStyleId;
    for (qsizetype index = 0; index < products_.size(); ++index) {
        // A copy: nothing inserted below reaches the catalogue until the product is stored back at
        // the end of the loop.
        QJsonObject product = products_.at(index).toObject();
        const QString productId = product.value(QLatin1String("ProductId")).toString();
        const QString familyCode = product.value(QLatin1String("ProductFamilyCode")).toString();
        const qint64 familyId = product.value(QLatin1String("ProductFamilyId")).toInteger();
        // The product's number in its family, from its code (MON0003 is the third).
        const int n = product.value(QLatin1String("Code")).toString().mid(familyCode.size()).toInt();

        // The makers of this family, in the order producers() lists them; that order decides which
        // product gets which maker.
        QList<QJsonObject> makers;
        for (const QJsonValue& producer : producers()) {
            if (describes(producer.toObject(), familyCode))
                makers.append(producer.toObject());
        }
        // A family without makers leaves the three producer keys out, and the test also keeps the
        // remainder below from dividing by zero. With three makers the first and the fourth
        // product share one, since 3 % 3 is 0 again.
        if (!makers.isEmpty()) {
            const QJsonObject maker = makers.at((n - 1) % makers.size());
            product.insert(QStringLiteral("ProducerId"), maker.value(QLatin1String("ProducerId")));
            product.insert(QStringLiteral("ProducerCode"), maker.value(QLatin1String("Code")));
            product.insert(QStringLiteral("ProducerName"), maker.value(QLatin1String("Name")));
        }
        // One value for each feature that describes the family, in the order of features(); a
        // family that no feature describes keeps an empty list.
        QList<qint64> values;
        for (const QJsonValue& featureValue : features()) {
            const QJsonObject feature = featureValue.toObject();
            if (!describes(feature, familyCode))
                continue;
            const QJsonArray choices = feature.value(QLatin1String("Values")).toArray();
            const qint64 featureId = feature.value(QLatin1String("FeatureId")).toInteger();
            // The factor featureId + 1 makes each feature step through its choices at its own
            // pace, so that they do not all change together. Product 3 with feature 2 and five
            // choices takes place 9 % 5 = 4, the last. The choices must not be empty, as their
            // number is the divisor.
            values.append(choices.at((n * (featureId + 1)) % choices.size()).toObject().value(QLatin1String("FeatureValueId")).toInteger());
        }
        // Product ids are lower-cased as keys here, in styles_ and in productsById_; a lookup has
        // to lower-case its id in the same way or it finds nothing.
        featureValues_.insert(productId.toLower(), values);
        // Higher numbers are older: the third product of family 2 was created 3 * 2 + 2 = 8 days
        // ago, at ten in the morning.
        product.insert(QStringLiteral("CreateTime"),
                       timeText(QDateTime(today_.addDays(-(n * 2 + familyId)), QTime(10, 0))));

        // Its own style first, then the other colours and sizes of a frame.
        const auto style = [&](qint64 id, const QJsonValue& barcode, const QString& colour, const QString& size,
                               qint64 stock) {
            // Name and price are read from the product, so all its styles share them. The barcode
            // comes as a JSON value, not as text, so that a style without one can carry null.
            QJsonObject entry{{QStringLiteral("StoreId"), storeId()},
                              {QStringLiteral("StyleId"), id},
                              {QStringLiteral("Barcode"), barcode},
                              {QStringLiteral("ProductId"), productId},
                              {QStringLiteral("ProductName"), product.value(QLatin1String("Name"))},
                              {QStringLiteral("AvailableStockQuantity"), stock},
                              {QStringLiteral("SalePrice"), product.value(QLatin1String("SalePrice"))},
                              {QStringLiteral("Discount"), 0}};
            // A product without a colour or a size gets neither the id nor the name of it, instead
            // of an empty text with an id.
            if (!colour.isEmpty()) {
                entry.insert(QStringLiteral("ColorId"), indexOf(storeColours, colourCount, colour) + 1);
                entry.insert(QStringLiteral("ColorName"), colour);
            }
            if (!size.isEmpty()) {
                entry.insert(QStringLiteral("SizeId"), indexOf(storeSizes, sizeCount, size) + 1);
                entry.insert(QStringLiteral("SizeCode"), size);
            }
            return entry;
        };
        const QString ownColour = product.value(QLatin1String("ColorName")).toString();
        const QString ownSize = product.value(QLatin1String("SizeCode")).toString();
        // The own style repeats the product's id, barcode and stock. It is not put in
        // stylesByBarcode_, because productByBarcode finds that barcode among the products first.
        QJsonArray styles{style(product.value(QLatin1String("StyleId")).toInteger(), product.value(QLatin1String("Barcode")),
                                ownColour, ownSize, product.value(QLatin1String("AvailableStockQuantity")).toInteger())};
        // Only a product with both a colour and a size gets more styles; in makeCatalogue those
        // are the families MNT and SOL.
        if (!ownColour.isEmpty() && !ownSize.isEmpty()) {
            const int colour = indexOf(storeColours, colourCount, ownColour);
            const int size = indexOf(storeSizes, sizeCount, ownSize);
            // Steps of 1 and 3 in a list of seven never come back to the own colour or meet each
            // other. Blu, at place 4, gets Havana at 5 and, past the end, Nero at (4 + 3) % 7 = 0.
            const QStringList colours{ownColour, QLatin1String(storeColours[(colour + 1) % colourCount]),
                                      QLatin1String(storeColours[(colour + 3) % colourCount])};
            // The last size wraps to the first: 56 is joined by 50.
            const QStringList sizes{ownSize, QLatin1String(storeSizes[(size + 1) % sizeCount])};
            // Three colours by two sizes, less the own style, make five, so this runs from 1 to 5
            // and the fifth is the third colour in the other size.
            int made = 0;
            for (int c = 0; c < colours.size(); ++c) {
                for (int s = 0; s < sizes.size(); ++s) {
                    // The first colour in the first size is the own style, which is in the list
                    // already.
                    if (c == 0 && s == 0)
                        continue;
                    ++made;
                    // Sunglasses carry their maker's UPC-A codes, frames the store's EAN-13.
                    const QString number = QStringLiteral("%1%2%3").arg(familyId, 2, 10, QLatin1Char('0')).arg(n, 5, 10, QLatin1Char('0')).arg(made, 3, 10, QLatin1Char('0'));
                    // The number has ten digits (family 2, product 1, style 1 give 0200001001), so
                    // one digit before it makes the eleven that upcA needs and two make the twelve
                    // for ean13. The 21 keeps these codes apart from the products' own, which
                    // begin with 20.
                    QJsonValue barcode = familyCode == QLatin1String("SOL") ? upcA(QLatin1Char('6') + number)
                                                                             : ean13(QStringLiteral("21") + number);
                    // One style of every fourth product has no barcode yet: it cannot be sold.
                    if (n % 4 == 0 && made == 5)
                        barcode = QJsonValue();
                    // The stock falls between 0 and 8 and does not depend on the barcode: product
                    // 4's fifth style has none, yet (28 + 15) % 9 = 7 pieces. It uses up a style
                    // id like the others.
                    const QJsonObject entry = style(++styleId, barcode, colours.at(c), sizes.at(s), (n * 7 + made * 3) % 9);
                    // Every style joins the product's list, but only one with a barcode can be
                    // found by scanning, through an entry holding the product's place and a copy
                    // of the style.
                    styles.append(entry);
                    if (barcode.isString())
                        stylesByBarcode_.insert(barcode.toString(), {index, entry});
                }
            }
        }
        styles_.insert(productId.toLower(), styles);
        productsById_.insert(productId.toLower(), index);
        products_[index] = product;
    }
}

// Adds to sold_ without clearing it, so it is to run once, after makeReceipts; a second run would
// count each sale twice.
void StoreData::countSoldQuantities()
{
    for (const QJsonValue& receipt : std::as_const(receipts_)) {
        for (const QJsonValue& movementValue : receipt.toObject().value(QLatin1String("Movements")).toArray()) {
            const QJsonObject movement = movementValue.toObject();
            const QString productId = movement.value(QLatin1String("WSStyleInfo")).toObject().value(QLatin1String("ProductId")).toString();
            // A movement that gives no quantity counts as one piece; a fraction is cut off when
            // the number is added.
            const double quantity = movement.value(QLatin1String("Quantity")).toDouble(1);
            sold_[productId.toLower()] += qint64(quantity);
        }
    }
}

// Builds the map from style id to the product's place anew, for own styles and the others alike,
// so it can be run again after styles_ or productsById_ change.
void StoreData::indexStyles()
{
    productsByStyle_.clear();
    for (auto it = styles_.cbegin(); it != styles_.cend(); ++it) {
        // Styles whose product has no known place are left out, so a place found in
        // productsByStyle_ came from productsById_.
        const qsizetype index = productsById_.value(it.key(), -1);
        if (index < 0)
            continue;
        for (const QJsonValue& style : it.value())
            productsByStyle_.insert(style.toObject().value(QLatin1String("StyleId")).toInteger(), index);
    }
}

std::optional<QJsonObject> StoreData::productByStyle(qint64 styleId) const
{
    const auto found = productsByStyle_.constFind(styleId);
    if (found == productsByStyle_.constEnd())
        return std::nullopt;
    QJsonObject product = products_.at(*found).toObject();
    // The product already describes its own style, so it goes out unchanged.
    if (product.value(QLatin1String("StyleId")).toInteger() == styleId)
        return product;
    for (const QJsonValue& value : styles_.value(product.value(QLatin1String("ProductId")).toString().toLower())) {
        const QJsonObject style = value.toObject();
        if (style.value(QLatin1String("StyleId")).toInteger() != styleId)
            continue;
        // The style's values cover the product's, so that the caller gets one product that looks
        // like the style sold; price, name and VAT stay the product's. A key the style lacks is
        // removed, since inserting an undefined JSON value does that.
        for (const char* key : {"StyleId", "Barcode", "ColorName", "SizeCode", "AvailableStockQuantity"})
            product.insert(QLatin1String(key), style.value(QLatin1String(key)));
    }
    return product;
}

// Merges the changes into the product with their ProductId, or adds a new product when there is
// none, and brings the indexes and styles in line. Unlike putCustomer it keeps the keys that the
// changes do not name.
QJsonObject StoreData::putProduct(const QJsonObject& changes)
{
    const QString productId = changes.value(QLatin1String("ProductId")).toString().toLower();
    const qsizetype existing = productsById_.value(productId, -1);
    QJsonObject product = existing >= 0 ? products_.at(existing).toObject() : QJsonObject();
    // A new product's place is the present end of the list; it holds because nothing is appended
    // before the product itself.
    const qsizetype index = existing >= 0 ? existing : products_.size();
    // What the catalogue keeps of its own: the count in stock, when the product was made.
    const QJsonObject kept = product;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        product.insert(it.key(), it.value());
    // The merge may have overwritten these four keys, so they are put back from the copy. The old
    // code and barcode leave their indexes before the new ones enter, or a changed barcode would
    // go on finding this product.
    if (existing >= 0) {
        for (const char* key : {"AvailableStockQuantity", "CreateTime", "ProductId", "StyleId"})
            product.insert(QLatin1String(key), kept.value(QLatin1String(key)));
        productsByCode_.remove(kept.value(QLatin1String("Code")).toString().toUpper());
        productsByBarcode_.remove(kept.value(QLatin1String("Barcode")).toString());
    } else {
        // A new product keeps the style id it came with only when that is above zero and unused.
        // Otherwise it takes one more than the highest known: 500041 after 500040, or 1 when there
        // are no styles.
        if (product.value(QLatin1String("StyleId")).toInteger() <= 0
            || productsByStyle_.contains(product.value(QLatin1String("StyleId")).toInteger())) {
            qint64 highest = 0;
            for (auto it = productsByStyle_.cbegin(); it != productsByStyle_.cend(); ++it)
                highest = std::max(highest, it.key());
            product.insert(QStringLiteral("StyleId"), highest + 1);
        }
        product.insert(QStringLiteral("ProductId"), changes.value(QLatin1String("ProductId")));
        product.insert(QStringLiteral("StoreId"), storeId());
        // Overwrites a creation time given in the changes; applyChanges therefore puts the kept
        // time back after calling this.
        product.insert(QStringLiteral("CreateTime"), timeText(QDateTime(today_, QTime::currentTime())));
        if (!product.contains(QLatin1String("AvailableStockQuantity")))
            product.insert(QStringLiteral("AvailableStockQuantity"), 0);
    }
    const QString code = product.value(QLatin1String("Code")).toString();
    const QString barcode = product.value(QLatin1String("Barcode")).toString();
    product.insert(QStringLiteral("Product"), product.value(QLatin1String("ProductSubfamilyName")).toString()
                                                  + QStringLiteral(" - ") + code);
    productsByCode_.insert(code.toUpper(), index);
    // An empty barcode is not indexed, as all products without one would share that single key.
    if (!barcode.isEmpty())
        productsByBarcode_.insert(barcode, index);
    productsById_.insert(productId, index);

    // Its styles: its own with the product's barcode, every one at its price.
    const qint64 ownStyle = product.value(QLatin1String("StyleId")).toInteger();
    QJsonArray styles = styles_.value(productId);
    if (styles.isEmpty())
        styles.append(QJsonObject{{QStringLiteral("StoreId"), storeId()},
                                  {QStringLiteral("StyleId"), ownStyle},
                                  {QStringLiteral("ProductId"), product.value(QLatin1String("ProductId"))},
                                  {QStringLiteral("IsDefault"), true},
                                  {QStringLiteral("AvailableStockQuantity"), product.value(QLatin1String("AvailableStockQuantity"))},
                                  {QStringLiteral("Discount"), 0}});
    // Only the own style takes the product's barcode, or null for an empty one; the others keep
    // theirs. stylesByBarcode_ can stay as it is, because productByBarcode takes neither name nor
    // price from it.
    for (qsizetype at = 0; at < styles.size(); ++at) {
        QJsonObject style = styles.at(at).toObject();
        if (style.value(QLatin1String("StyleId")).toInteger() == ownStyle)
            style.insert(QStringLiteral("Barcode"), barcode.isEmpty() ? QJsonValue() : QJsonValue(barcode));
        style.insert(QStringLiteral("ProductName"), product.value(QLatin1String("Name")));
        style.insert(QStringLiteral("SalePrice"), product.value(QLatin1String("SalePrice")));
        styles.replace(at, style);
        productsByStyle_.insert(style.value(QLatin1String("StyleId")).toInteger(), index);
    }
    styles_.insert(productId, styles);

    if (existing >= 0)
        products_.replace(index, product);
    else
        products_.append(product);
    // Marked under the lower-case id, the key by which takeChanges finds the product's place.
    if (tracking_)
        changedProducts_.insert(productId);
    return product;
}

}
