// The simulated back office's answers to the product editors: the size classes and sizes, the
// producers with their lines, colour groups and colours, seasons, materials, the ten generic
// attribute lists with the store's own labels, the features of a family with their values,
// new barcodes, and the products saved (kept for the run, and found by their code afterwards).
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"

#include <QRegularExpression>
#include <QUuid>

namespace sim {
using namespace replies;

namespace {

// Two lists one after the other.
QJsonArray editorJoined(QJsonArray first, const QJsonArray& second)
{
    for (const QJsonValue& value : second)
        first.append(value);
    return first;
}

// The service's refusal of a query it cannot answer.
FakeHttpServer::Reply editorRefusal(const QString& message)
{
    return json({{QStringLiteral("odata.error"),
                  QJsonObject{{QStringLiteral("code"), QString()},
                              {QStringLiteral("message"), QJsonObject{{QStringLiteral("lang"), QStringLiteral("en-US")},
                                                                      {QStringLiteral("value"), message}}}}}},
                400);
}

struct EditorEntry
{
    qint64 id;
    const char* code;
    const char* name;
};

const EditorEntry kSizeClasses[] = {{1, "CLB", "Calibri montature"}, {2, "TU", "Taglia unica"}};
const EditorEntry kCalibers[] = {{101, "48", ""}, {102, "50", ""}, {103, "52", ""}, {104, "54", ""}, {105, "56", ""}};
const EditorEntry kSeasons[] = {{1, "2026", "Primavera-Estate 2026"}, {2, "2027", "Autunno-Inverno 2026"}};
const EditorEntry kMaterials[] = {{1, "ACE", "Acetato"}, {2, "MET", "Metallo"}, {3, "TIT", "Titanio"}};
const EditorEntry kLineNames[] = {{1, "CL", "Classic"}, {2, "SP", "Sport"}};
const EditorEntry kColorNames[] = {{1, "NER", "Nero"}, {2, "ORO", "Oro"}, {3, "TAR", "Tartaruga"}};

// The generic attribute lists: bridges, temples, then the others, ages and genders.
QList<EditorEntry> attributeEntries(int list)
{
    switch (list) {
    case 0: return {{1, "16", "16"}, {2, "18", "18"}, {3, "20", "20"}};
    case 1: return {{1, "135", "135"}, {2, "140", "140"}, {3, "145", "145"}};
    case 8: return {{1, "ADU", "Adulto"}, {2, "BAM", "Bambino"}};
    case 9: return {{1, "D", "Donna"}, {2, "U", "Uomo"}, {3, "X", "Unisex"}};
    default: return {{1, "A", "Standard"}, {2, "B", "Premium"}};
    }
}

// The store's labels of the generic attributes, in Italian and in English.
const char* const kAttributeLabels[10][2] = {
    {"Ponte", "Bridge"},   {"Asta", "Temple"},     {"Linea", "Range"},      {"Finitura", "Finish"},
    {"Lente", "Lens"},     {"Misura", "Fit"},      {"Collezione", "Collection"}, {"Stile", "Style"},
    {"Età", "Age"},        {"Genere", "Gender"},
};

bool orderIsNameOrNone(const QHash<QString, QString>& query)
{
    const QString order = query.value(QStringLiteral("$orderby")).trimmed();
    return order.isEmpty() || order == QLatin1String("Name");
}

bool containsText(const QString& value, const std::optional<QString>& searched)
{
    return !searched || value.contains(*searched, Qt::CaseInsensitive);
}

// The check digit of the twelve digits of an EAN-13.
int eanCheckDigit(const QString& twelve)
{
    int sum = 0;
    for (int index = 0; index < 12; ++index)
        sum += (twelve.at(index).digitValue()) * (index % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

}

QJsonObject BackOffice::sizeClassOfFamily(const QString& familyCode)
{
    const EditorEntry& entry = familyCode == QLatin1String("MNT") || familyCode == QLatin1String("SOL") ? kSizeClasses[0]
                                                                                                      : kSizeClasses[1];
    return {{QStringLiteral("SizeClassId"), entry.id}, {QStringLiteral("SizeClassName"), QString::fromUtf8(entry.name)}};
}

FakeHttpServer::Reply BackOffice::sizeClasses(const Call& call)
{
    if (!orderIsNameOrNone(call.query))
        return editorRefusal(QStringLiteral("SizeClasses are not sorted by that."));
    const auto id = call.filter.wholeNumber(QStringLiteral("SizeClassId"));
    const auto searched = call.filter.searchedText();
    QJsonArray found;
    for (const EditorEntry& entry : kSizeClasses) {
        const QString code = QLatin1String(entry.code);
        const QString name = QString::fromUtf8(entry.name);
        if ((id && *id != entry.id) || !(containsText(name, searched) || containsText(code, searched)))
            continue;
        found.append(QJsonObject{{QStringLiteral("SizeClassId"), entry.id}, {QStringLiteral("Code"), code},
                                 {QStringLiteral("Name"), name}});
    }
    return list(QStringLiteral("SizeClasses"), found);
}

FakeHttpServer::Reply BackOffice::sizes(const Call& call)
{
    const auto sizeClassId = call.filter.wholeNumber(QStringLiteral("SizeClassId"));
    if (!sizeClassId)
        return editorRefusal(QStringLiteral("Sizes are read by their SizeClassId."));
    QJsonArray found;
    if (*sizeClassId == 1) {
        for (const EditorEntry& entry : kCalibers)
            found.append(QJsonObject{{QStringLiteral("SizeId"), entry.id}, {QStringLiteral("Code"), QLatin1String(entry.code)},
                                     {QStringLiteral("SizeClassId"), *sizeClassId}});
    } else if (*sizeClassId == 2) {
        found.append(QJsonObject{{QStringLiteral("SizeId"), 201}, {QStringLiteral("Code"), QStringLiteral("TU")},
                                 {QStringLiteral("SizeClassId"), *sizeClassId}});
    }
    return list(QStringLiteral("Sizes"), found);
}

FakeHttpServer::Reply BackOffice::producers(const Call& call)
{
    if (!orderIsNameOrNone(call.query))
        return editorRefusal(QStringLiteral("Producers are not sorted by that."));
    const auto searched = call.filter.searchedText();
    QList<QJsonObject> found;
    for (const QJsonValue& value : data_.producers()) {
        const QJsonObject producer = value.toObject();
        if (!containsText(producer.value(QLatin1String("Name")).toString(), searched))
            continue;
        found.append(QJsonObject{{QStringLiteral("ProducerId"), producer.value(QLatin1String("ProducerId"))},
                                 {QStringLiteral("Code"), producer.value(QLatin1String("Code"))},
                                 {QStringLiteral("Name"), producer.value(QLatin1String("Name"))}});
    }
    std::stable_sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String("Name")).toString() < b.value(QLatin1String("Name")).toString();
    });
    QJsonArray sorted;
    for (const QJsonObject& producer : std::as_const(found))
        sorted.append(producer);
    return list(QStringLiteral("Producers"), sorted);
}

FakeHttpServer::Reply BackOffice::producerLines(const Call& call)
{
    const auto producerId = call.filter.wholeNumber(QStringLiteral("ProducerId"));
    if (!producerId)
        return editorRefusal(QStringLiteral("ProducerLines are read by their ProducerId."));
    const auto searched = call.filter.searchedText();
    QJsonArray found;
    for (const QJsonValue& value : data_.producers()) {
        if (value.toObject().value(QLatin1String("ProducerId")).toInteger() != *producerId)
            continue;
        for (const EditorEntry& line : kLineNames) {
            if (!containsText(QLatin1String(line.name), searched))
                continue;
            found.append(QJsonObject{{QStringLiteral("ProducerLineId"), *producerId * 10 + line.id},
                                     {QStringLiteral("Code"), QLatin1String(line.code)},
                                     {QStringLiteral("Name"), QLatin1String(line.name)},
                                     {QStringLiteral("ProducerId"), *producerId}});
        }
    }
    return list(QStringLiteral("ProducerLines"), found);
}

// One colour group per producer, named like it.
FakeHttpServer::Reply BackOffice::colorGroups(const Call& call)
{
    const auto name = call.filter.text(QStringLiteral("Name"));
    if (!name)
        return editorRefusal(QStringLiteral("ColorGroups are read by their Name."));
    QJsonArray found;
    for (const QJsonValue& value : data_.producers()) {
        const QJsonObject producer = value.toObject();
        if (producer.value(QLatin1String("Name")).toString() == *name)
            found.append(QJsonObject{{QStringLiteral("ColorGroupId"), producer.value(QLatin1String("ProducerId"))},
                                     {QStringLiteral("Name"), *name}});
    }
    return list(QStringLiteral("ColorGroups"), found);
}

FakeHttpServer::Reply BackOffice::colors(const Call& call)
{
    const auto groupId = call.filter.wholeNumber(QStringLiteral("ColorGroupId"));
    if (!groupId)
        return editorRefusal(QStringLiteral("Colors are read by their ColorGroupId."));
    if (!orderIsNameOrNone(call.query))
        return editorRefusal(QStringLiteral("Colors are not sorted by that."));
    const auto searched = call.filter.searchedText();
    QJsonArray found;
    if (*groupId > 0) {
        for (const EditorEntry& colour : kColorNames) {
            if (!containsText(QLatin1String(colour.name), searched))
                continue;
            found.append(QJsonObject{{QStringLiteral("ColorId"), *groupId * 100 + colour.id},
                                     {QStringLiteral("Code"), QLatin1String(colour.code)},
                                     {QStringLiteral("Name"), QLatin1String(colour.name)},
                                     {QStringLiteral("ColorGroupId"), *groupId}});
        }
    }
    return list(QStringLiteral("Colors"), found);
}

FakeHttpServer::Reply BackOffice::seasons(const Call& call)
{
    const auto searched = call.filter.searchedText();
    QJsonArray found;
    for (const EditorEntry& season : kSeasons) {
        if (!containsText(QString::fromUtf8(season.name), searched))
            continue;
        found.append(QJsonObject{{QStringLiteral("SeasonId"), season.id},
                                 {QStringLiteral("Code"), QString::fromLatin1(season.code).toLongLong()},
                                 {QStringLiteral("Name"), QString::fromUtf8(season.name)},
                                 {QStringLiteral("IsEnabled"), true}});
    }
    return list(QStringLiteral("Seasons"), found);
}

FakeHttpServer::Reply BackOffice::materials(const Call& call)
{
    if (!orderIsNameOrNone(call.query))
        return editorRefusal(QStringLiteral("Materials are not sorted by that."));
    QJsonArray found;
    for (const EditorEntry& material : kMaterials)
        found.append(QJsonObject{{QStringLiteral("MaterialId"), material.id},
                                 {QStringLiteral("Code"), QLatin1String(material.code)},
                                 {QStringLiteral("Name"), QLatin1String(material.name)}});
    return list(QStringLiteral("Materials"), found);
}

FakeHttpServer::Reply BackOffice::productAttributes(const Call& call)
{
    const int number = call.operation.right(1).toInt();
    const QString idKey = QStringLiteral("ProductAttribute%1Id").arg(number);
    QJsonArray found;
    const QList<EditorEntry> entries = attributeEntries(number);
    for (const EditorEntry& entry : entries)
        found.append(QJsonObject{{idKey, entry.id}, {QStringLiteral("Code"), QString::fromUtf8(entry.code)},
                                 {QStringLiteral("Name"), QString::fromUtf8(entry.name)}});
    return list(call.operation, found);
}

// The features of the family (by its code in the seed) or of the subfamily, each with its
// visible values; a feature belongs to the families the seed names.
FakeHttpServer::Reply BackOffice::features(const Call& call)
{
    if (call.query.value(QStringLiteral("$orderby")).trimmed() != QLatin1String("SortIndex"))
        return editorRefusal(QStringLiteral("Features are sorted by SortIndex."));
    const auto familyId = call.filter.wholeNumber(QStringLiteral("ProductFamilyId"));
    const bool expanded = call.query.value(QStringLiteral("$expand")).trimmed() == QLatin1String("FeatureValues");
    QString familyCode;
    for (const QJsonValue& value : editorJoined(data_.families(), QJsonArray{data_.kitFamily()})) {
        if (familyId && value.toObject().value(QLatin1String("ProductFamilyId")).toInteger() == *familyId)
            familyCode = value.toObject().value(QLatin1String("Code")).toString();
    }
    QJsonArray found;
    int sortIndex = 0;
    for (const QJsonValue& value : editorJoined(data_.features(), data_.glassesFeatures())) {
        const QJsonObject feature = value.toObject();
        if (familyCode.isEmpty() || !feature.value(QLatin1String("Families")).toArray().contains(familyCode))
            continue;
        QJsonObject entry{{QStringLiteral("FeatureId"), feature.value(QLatin1String("FeatureId"))},
                          {QStringLiteral("ProductFamilyId"), *familyId},
                          {QStringLiteral("Name"), feature.value(QLatin1String("Name"))},
                          {QStringLiteral("IsVisible"), true},
                          {QStringLiteral("IsRequired"), feature.value(QLatin1String("IsRequired")).toBool(false)},
                          {QStringLiteral("SortIndex"), ++sortIndex}};
        // The glasses' features carry their code, how a value is entered and their default.
        for (const char* key : {"Code", "EditorType", "DefaultValueId"}) {
            if (feature.contains(QLatin1String(key)))
                entry.insert(QLatin1String(key), feature.value(QLatin1String(key)));
        }
        if (expanded) {
            QJsonArray values;
            for (const QJsonValue& valueEntry : feature.value(QLatin1String("Values")).toArray()) {
                QJsonObject listed = valueEntry.toObject();
                listed.insert(QStringLiteral("FeatureId"), feature.value(QLatin1String("FeatureId")));
                listed.insert(QStringLiteral("IsVisible"), true);
                values.append(listed);
            }
            entry.insert(QStringLiteral("FeatureValues"), values);
        }
        found.append(entry);
    }
    return list(QStringLiteral("Features"), found);
}

FakeHttpServer::Reply BackOffice::featureValues(const Call& call)
{
    const auto featureId = call.filter.wholeNumber(QStringLiteral("FeatureId"));
    if (!featureId)
        return editorRefusal(QStringLiteral("FeatureValues are read by their FeatureId."));
    QJsonArray found;
    for (const QJsonValue& value : editorJoined(data_.features(), data_.glassesFeatures())) {
        const QJsonObject feature = value.toObject();
        if (feature.value(QLatin1String("FeatureId")).toInteger() != *featureId)
            continue;
        int sortIndex = 0;
        for (const QJsonValue& valueEntry : feature.value(QLatin1String("Values")).toArray()) {
            QJsonObject listed = valueEntry.toObject();
            listed.insert(QStringLiteral("FeatureId"), *featureId);
            listed.insert(QStringLiteral("SortIndex"), ++sortIndex);
            listed.insert(QStringLiteral("IsVisible"), true);
            found.append(listed);
        }
    }
    return list(QStringLiteral("FeatureValues"), found);
}

// The values of a product saved in this run; of the seed's products, a frame's measures.
FakeHttpServer::Reply BackOffice::productFeatures(const Call& call)
{
    const QString productId = call.parameterText(QStringLiteral("ProductId"));
    QJsonArray found = data_.frameMeasuresOf(productId);
    for (const QJsonValue& value : std::as_const(savedProducts_)) {
        const QJsonObject product = value.toObject();
        if (product.value(QLatin1String("ProductId")).toString().compare(productId, Qt::CaseInsensitive) != 0)
            continue;
        found = product.value(QLatin1String("FeaturesForProduct")).toArray();
    }
    return list(QStringLiteral("WSProductsGetFeaturesForProduct"), found);
}

FakeHttpServer::Reply BackOffice::customResource(const Call& call)
{
    const QString name = call.parameterText(QStringLiteral("Name"));
    const QString category = call.parameterText(QStringLiteral("Category"));
    const bool italian = call.parameterText(QStringLiteral("LanguageISOCode")).compare(QLatin1String("it"), Qt::CaseInsensitive) == 0;
    static const QRegularExpression attribute(QStringLiteral("^ProductAttribute([0-9])$"));
    const QRegularExpressionMatch match = attribute.match(name);
    if (category != QLatin1String("General") || !match.hasMatch())
        return value(QJsonValue::Null);
    return value(QString::fromUtf8(kAttributeLabels[match.captured(1).toInt()][italian ? 0 : 1]));
}

// A new EAN-13 of the store's own prefix "200", never one a product has.
FakeHttpServer::Reply BackOffice::generateBarcode(const Call&)
{
    while (true) {
        const QString twelve = QStringLiteral("200") + QString::number(++generatedBarcodes_).rightJustified(9, QLatin1Char('0'));
        const QString barcode = twelve + QString::number(eanCheckDigit(twelve));
        bool taken = false;
        for (const QJsonValue& value : data_.products())
            taken = taken || value.toObject().value(QLatin1String("Barcode")).toString() == barcode;
        for (const QJsonValue& value : std::as_const(savedProducts_))
            taken = taken || value.toObject().value(QLatin1String("Barcode")).toString() == barcode;
        if (!taken)
            return value(barcode);
    }
}

// A new product needs a code no product has; an existing one is replaced by what was sent.
FakeHttpServer::Reply BackOffice::saveCustomProduct(const Call& call)
{
    QJsonObject product = call.body;
    const QString code = product.value(QLatin1String("ProductCode")).toString();
    const QString productId = product.value(QLatin1String("ProductId")).toString();
    if (code.trimmed().isEmpty())
        return json({{QStringLiteral("ResultCode"), 2}, {QStringLiteral("ResultMessage"), QStringLiteral("The product code is empty")}});
    if (productId.isEmpty()) {
        bool taken = data_.productByCode(code).has_value();
        for (const QJsonValue& value : std::as_const(savedProducts_))
            taken = taken || value.toObject().value(QLatin1String("ProductCode")).toString().compare(code, Qt::CaseInsensitive) == 0;
        if (taken)
            return json({{QStringLiteral("ResultCode"), 3},
                         {QStringLiteral("ResultMessage"), QStringLiteral("The product code %1 is already used").arg(code)}});
        product.insert(QStringLiteral("ProductId"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        savedProducts_.append(product);
    } else {
        bool replaced = false;
        for (qsizetype index = 0; index < savedProducts_.size(); ++index) {
            if (savedProducts_.at(index).toObject().value(QLatin1String("ProductId")).toString() == productId) {
                savedProducts_.replace(index, product);
                replaced = true;
            }
        }
        if (!replaced)
            savedProducts_.append(product);
    }
    return json({{QStringLiteral("ResultCode"), 0}});
}

}
