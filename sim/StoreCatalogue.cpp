// The simulated catalogue's facets: each product's brand and feature values, its styles
// (colours and sizes of frames and sunglasses, with their own barcodes and stock), when it
// was created and how many pieces the past weeks sold. Everything is worked out from the
// product's place in its family, so that it is the same on every start and draws nothing
// from the random numbers that price the catalogue.
#include "sim/StoreData.h"

#include <QJsonDocument>

namespace sim {
namespace {
const char* const storeColours[] = {"Nero", "Tartaruga", "Oro", "Argento", "Blu", "Havana", "Trasparente"};
const char* const storeSizes[] = {"50", "52", "54", "56"};
constexpr int colourCount = 7;
constexpr int sizeCount = 4;
// The ids of the styles made here: far above the products' own.
constexpr qint64 firstVariantStyleId = 500000;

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
    return StoreData::ean13(QLatin1Char('0') + elevenDigits).mid(1);
}

bool describes(const QJsonObject& facet, const QString& familyCode)
{
    return facet.value(QLatin1String("Families")).toArray().contains(familyCode);
}
}

void StoreData::makeCatalogueFacets()
{
    qint64 styleId = firstVariantStyleId;
    for (qsizetype index = 0; index < products_.size(); ++index) {
        QJsonObject product = products_.at(index).toObject();
        const QString productId = product.value(QLatin1String("ProductId")).toString();
        const QString familyCode = product.value(QLatin1String("ProductFamilyCode")).toString();
        const qint64 familyId = product.value(QLatin1String("ProductFamilyId")).toInteger();
        // The product's number in its family, from its code (MON0003 is the third).
        const int n = product.value(QLatin1String("Code")).toString().mid(familyCode.size()).toInt();

        QList<QJsonObject> makers;
        for (const QJsonValue& producer : producers()) {
            if (describes(producer.toObject(), familyCode))
                makers.append(producer.toObject());
        }
        if (!makers.isEmpty()) {
            const QJsonObject maker = makers.at((n - 1) % makers.size());
            product.insert(QStringLiteral("ProducerId"), maker.value(QLatin1String("ProducerId")));
            product.insert(QStringLiteral("ProducerCode"), maker.value(QLatin1String("Code")));
            product.insert(QStringLiteral("ProducerName"), maker.value(QLatin1String("Name")));
        }
        QList<qint64> values;
        for (const QJsonValue& featureValue : features()) {
            const QJsonObject feature = featureValue.toObject();
            if (!describes(feature, familyCode))
                continue;
            const QJsonArray choices = feature.value(QLatin1String("Values")).toArray();
            const qint64 featureId = feature.value(QLatin1String("FeatureId")).toInteger();
            values.append(choices.at((n * (featureId + 1)) % choices.size()).toObject().value(QLatin1String("FeatureValueId")).toInteger());
        }
        featureValues_.insert(productId.toLower(), values);
        product.insert(QStringLiteral("CreateTime"),
                       timeText(QDateTime(today_.addDays(-(n * 2 + familyId)), QTime(10, 0))));

        // Its own style first, then the other colours and sizes of a frame.
        const auto style = [&](qint64 id, const QJsonValue& barcode, const QString& colour, const QString& size,
                               qint64 stock) {
            QJsonObject entry{{QStringLiteral("StoreId"), storeId()},
                              {QStringLiteral("StyleId"), id},
                              {QStringLiteral("Barcode"), barcode},
                              {QStringLiteral("ProductId"), productId},
                              {QStringLiteral("ProductName"), product.value(QLatin1String("Name"))},
                              {QStringLiteral("AvailableStockQuantity"), stock},
                              {QStringLiteral("SalePrice"), product.value(QLatin1String("SalePrice"))},
                              {QStringLiteral("Discount"), 0}};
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
        QJsonArray styles{style(product.value(QLatin1String("StyleId")).toInteger(), product.value(QLatin1String("Barcode")),
                                ownColour, ownSize, product.value(QLatin1String("AvailableStockQuantity")).toInteger())};
        if (!ownColour.isEmpty() && !ownSize.isEmpty()) {
            const int colour = indexOf(storeColours, colourCount, ownColour);
            const int size = indexOf(storeSizes, sizeCount, ownSize);
            const QStringList colours{ownColour, QLatin1String(storeColours[(colour + 1) % colourCount]),
                                      QLatin1String(storeColours[(colour + 3) % colourCount])};
            const QStringList sizes{ownSize, QLatin1String(storeSizes[(size + 1) % sizeCount])};
            int made = 0;
            for (int c = 0; c < colours.size(); ++c) {
                for (int s = 0; s < sizes.size(); ++s) {
                    if (c == 0 && s == 0)
                        continue;
                    ++made;
                    // Sunglasses carry their maker's UPC-A codes, frames the store's EAN-13.
                    const QString number = QStringLiteral("%1%2%3").arg(familyId, 2, 10, QLatin1Char('0')).arg(n, 5, 10, QLatin1Char('0')).arg(made, 3, 10, QLatin1Char('0'));
                    QJsonValue barcode = familyCode == QLatin1String("SOL") ? upcA(QLatin1Char('6') + number)
                                                                             : ean13(QStringLiteral("21") + number);
                    // One style of every fourth product has no barcode yet: it cannot be sold.
                    if (n % 4 == 0 && made == 5)
                        barcode = QJsonValue();
                    const QJsonObject entry = style(++styleId, barcode, colours.at(c), sizes.at(s), (n * 7 + made * 3) % 9);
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

void StoreData::countSoldQuantities()
{
    for (const QJsonValue& receipt : std::as_const(receipts_)) {
        for (const QJsonValue& movementValue : receipt.toObject().value(QLatin1String("Movements")).toArray()) {
            const QJsonObject movement = movementValue.toObject();
            const QString productId = movement.value(QLatin1String("WSStyleInfo")).toObject().value(QLatin1String("ProductId")).toString();
            const double quantity = movement.value(QLatin1String("Quantity")).toDouble(1);
            sold_[productId.toLower()] += qint64(quantity);
        }
    }
}

}
