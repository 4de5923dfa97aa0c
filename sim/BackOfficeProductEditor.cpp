// The simulated back office's answers to the product editors: the size classes and sizes, the
// producers with their lines, colour groups and colours, seasons, materials, the ten generic
// attribute lists with the store's own labels, the features of a family with their values,
// new barcodes, and the products saved (kept for the run, and found by their code afterwards).
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace sim {
using namespace replies;

namespace {

// Two lists one after the other.
QJsonArray editorJoined(QJsonArray first, const QJsonArray& second)
{
    // The first list is taken by value, so appending to it leaves the caller's array, often one of
    // the store's own, unchanged.
    for (const QJsonValue& value : second)
        first.append(value);
    return first;
}

// One row of a fixed pick list. The pointers refer to string literals, which live as long as the
// program, so entries can be copied freely. Ids are unique only within their table; lines and
// colours are combined with a producer's id before they are sent.
struct EditorEntry
{
    qint64 id;
    const char* code;
    const char* name;
};

// Position matters: index 0 is the class of frames and sunglasses, index 1 that of all other
// families, and the functions below index the table directly.
const EditorEntry kSizeClasses[] = {{1, "CLB", "Calibri montature"}, {2, "TU", "Taglia unica"}};
// The code is what a product's SizeCode is compared with in editorRecordOf. The names stay empty
// because sizes() does not send them.
const EditorEntry kCalibers[] = {{101, "48", ""}, {102, "50", ""}, {103, "52", ""}, {104, "54", ""}, {105, "56", ""}};
// The codes must be digits only, since seasons() sends them as numbers.
const EditorEntry kSeasons[] = {{1, "2026", "Primavera-Estate 2026"}, {2, "2027", "Autunno-Inverno 2026"}};
const EditorEntry kMaterials[] = {{1, "ACE", "Acetato"}, {2, "MET", "Metallo"}, {3, "TIT", "Titanio"}};
// Ids must stay below 10, because a line's public id is the producer's id times 10 plus this one.
// Products are spread over the table by n % 2, so it needs both entries.
const EditorEntry kLineNames[] = {{1, "CL", "Classic"}, {2, "SP", "Sport"}};
// The store's colours, in every producer's colour group.
const EditorEntry kColorNames[] = {{1, "NER", "Nero"},  {2, "ORO", "Oro"},  {3, "TAR", "Tartaruga"},  {4, "ARG", "Argento"},
                                   {5, "BLU", "Blu"},   {6, "HAV", "Havana"}, {7, "TRA", "Trasparente"}};

// The generic attribute lists: bridges, temples, then the others, ages and genders.
QList<EditorEntry> attributeEntries(int list)
{
    // editorRecordOf picks entries by position, so lists 0, 1 and 9 must keep at least three
    // entries and list 8 at least two. Lists 2 to 7 share the default pair.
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

// The check digit of the twelve digits of an EAN-13.
int eanCheckDigit(const QString& twelve)
{
    // Digits are weighted 1, 3, 1, 3 and so on from the left. For 200000000001 the sum is 2 * 1 +
    // 1 * 3 = 5, so the check digit is 5 and the barcode 2000000000015.
    int sum = 0;
    for (int index = 0; index < 12; ++index)
        sum += (twelve.at(index).digitValue()) * (index % 2 ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

}

// Frames (MNT) and sunglasses (SOL) get the caliber class, any other code, even an empty one, the
// single-size class. editorRecordOf makes the same choice on its own, so a change to the rule
// belongs in both places.
QJsonObject BackOffice::sizeClassOfFamily(const QString& familyCode)
{
    const EditorEntry& entry = familyCode == QLatin1String("MNT") || familyCode == QLatin1String("SOL") ? kSizeClasses[0]
                                                                                                      : kSizeClasses[1];
    return {{QStringLiteral("SizeClassId"), entry.id}, {QStringLiteral("SizeClassName"), QString::fromUtf8(entry.name)}};
}

FakeHttpServer::Reply BackOffice::sizeClasses(const Call& call)
{
    QJsonArray found;
    for (const EditorEntry& entry : kSizeClasses)
        found.append(QJsonObject{{QStringLiteral("SizeClassId"), entry.id}, {QStringLiteral("Code"), QLatin1String(entry.code)},
                                 {QStringLiteral("Name"), QString::fromUtf8(entry.name)}});
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::sizes(const Call& call)
{
    // The calibers of frames and sunglasses, and the one size of the rest.
    QJsonArray found;
    for (const EditorEntry& entry : kCalibers)
        found.append(QJsonObject{{QStringLiteral("SizeId"), entry.id}, {QStringLiteral("Code"), QLatin1String(entry.code)},
                                 {QStringLiteral("SizeClassId"), kSizeClasses[0].id}});
    // 201 is the id editorRecordOf writes for products that are not frames or sunglasses; the two
    // must agree, or the editor's record would name a size missing from this list.
    found.append(QJsonObject{{QStringLiteral("SizeId"), 201}, {QStringLiteral("Code"), QStringLiteral("TU")},
                             {QStringLiteral("SizeClassId"), kSizeClasses[1].id}});
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::producers(const Call& call)
{
    QJsonArray found;
    for (const QJsonValue& value : data_.producers()) {
        const QJsonObject producer = value.toObject();
        // Only these three keys are passed on; whatever else the store keeps of a producer stays
        // out of the answer.
        found.append(QJsonObject{{QStringLiteral("ProducerId"), producer.value(QLatin1String("ProducerId"))},
                                 {QStringLiteral("Code"), producer.value(QLatin1String("Code"))},
                                 {QStringLiteral("Name"), producer.value(QLatin1String("Name"))}});
    }
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::producerLines(const Call& call)
{
    QJsonArray found;
    for (const QJsonValue& value : data_.producers()) {
        const qint64 producerId = value.toObject().value(QLatin1String("ProducerId")).toInteger();
        for (const EditorEntry& line : kLineNames)
            found.append(QJsonObject{{QStringLiteral("ProducerLineId"), producerId * 10 + line.id},
                                     {QStringLiteral("Code"), QLatin1String(line.code)},
                                     {QStringLiteral("Name"), QLatin1String(line.name)},
                                     {QStringLiteral("ProducerId"), producerId}});
    }
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::producerLineTree(const Call& call)
{
    // Each view's families: frames, lenses, or services and treatments.
    QStringList families{QStringLiteral("MNT")};
    // Any operation other than the two named here is answered with the frames' tree.
    if (call.operation == QLatin1String("WSLensProducerLinesView"))
        families = {QStringLiteral("LOF")};
    else if (call.operation == QLatin1String("WSTreatmentsProducerLinesView"))
        families = {QStringLiteral("SRV"), QStringLiteral("TRT")};
    // The producers that make products of those families, each with the lines those products
    // are of.
    QMap<qint64, QSet<qint64>> lines;
    for (const QJsonValue& value : data_.products()) {
        const QJsonObject product = value.toObject();
        const qint64 producerId = product.value(QLatin1String("ProducerId")).toInteger();
        // Products without a producer are skipped. The set keeps each line once, however many
        // products are of it.
        if (producerId > 0 && families.contains(product.value(QLatin1String("ProductFamilyCode")).toString()))
            lines[producerId].insert(producerLineOf(product));
    }
    QJsonArray tree;
    // Walking the store's producers instead of the map keeps their order and gives access to their
    // names. Producers with no product of the wanted families are left out.
    for (const QJsonValue& value : data_.producers()) {
        const QJsonObject producer = value.toObject();
        const qint64 producerId = producer.value(QLatin1String("ProducerId")).toInteger();
        if (!lines.contains(producerId))
            continue;
        tree.append(QJsonObject{{QStringLiteral("ParentId"), 0}, {QStringLiteral("KeyId"), -producerId},
                                {QStringLiteral("Name"), producer.value(QLatin1String("Name"))}});
        for (const EditorEntry& line : kLineNames) {
            // A line is listed only when some product found above is of it, so a producer may show
            // one line or both.
            if (lines.value(producerId).contains(producerId * 10 + line.id))
                tree.append(QJsonObject{{QStringLiteral("ParentId"), -producerId},
                                        {QStringLiteral("KeyId"), producerId * 10 + line.id},
                                        {QStringLiteral("Name"), QLatin1String(line.name)}});
        }
    }
    return yield(call, tree);
}

// One colour group per producer, named like it.
FakeHttpServer::Reply BackOffice::colorGroups(const Call& call)
{
    QJsonArray found;
    for (const QJsonValue& value : data_.producers()) {
        const QJsonObject producer = value.toObject();
        // The group takes the producer's id as its own; colors() and editorRecordOf rely on this
        // when they write ColorGroupId.
        found.append(QJsonObject{{QStringLiteral("ColorGroupId"), producer.value(QLatin1String("ProducerId"))},
                                 {QStringLiteral("Name"), producer.value(QLatin1String("Name"))}});
    }
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::colors(const Call& call)
{
    // The store's colours in every colour group.
    QJsonArray found;
    for (const QJsonValue& value : data_.producers()) {
        const qint64 groupId = value.toObject().value(QLatin1String("ProducerId")).toInteger();
        // The colour's id is made from the group's: group 7 with colour 3 gives 703. The ids in
        // kColorNames must therefore stay below 100 for groups not to overlap, and editorRecordOf
        // builds the same number.
        for (const EditorEntry& colour : kColorNames)
            found.append(QJsonObject{{QStringLiteral("ColorId"), groupId * 100 + colour.id},
                                     {QStringLiteral("Code"), QLatin1String(colour.code)},
                                     {QStringLiteral("Name"), QLatin1String(colour.name)},
                                     {QStringLiteral("ColorGroupId"), groupId}});
    }
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::seasons(const Call& call)
{
    QJsonArray found;
    // The code is kept as text in the shared entry type and turned into a number here, so this is
    // the one list whose Code is not a string.
    for (const EditorEntry& season : kSeasons)
        found.append(QJsonObject{{QStringLiteral("SeasonId"), season.id},
                                 {QStringLiteral("Code"), QString::fromLatin1(season.code).toLongLong()},
                                 {QStringLiteral("Name"), QString::fromUtf8(season.name)},
                                 {QStringLiteral("IsEnabled"), true}});
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::materials(const Call& call)
{
    QJsonArray found;
    for (const EditorEntry& material : kMaterials)
        found.append(QJsonObject{{QStringLiteral("MaterialId"), material.id},
                                 {QStringLiteral("Code"), QLatin1String(material.code)},
                                 {QStringLiteral("Name"), QLatin1String(material.name)}});
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::productAttributes(const Call& call)
{
    // The last character of the operation's name selects the list, and also the name of the id
    // key: a name ending in 8 serves the ages under ProductAttribute8Id. A last character that is
    // not a digit reads as 0.
    const int number = call.operation.right(1).toInt();
    const QString idKey = QStringLiteral("ProductAttribute%1Id").arg(number);
    QJsonArray found;
    const QList<EditorEntry> entries = attributeEntries(number);
    for (const EditorEntry& entry : entries)
        found.append(QJsonObject{{idKey, entry.id}, {QStringLiteral("Code"), QString::fromUtf8(entry.code)},
                                 {QStringLiteral("Name"), QString::fromUtf8(entry.name)}});
    return yield(call, found);
}

// The features of the family (by its code in the seed) or of the subfamily, each with its
// visible values; a feature belongs to the families the seed names.
FakeHttpServer::Reply BackOffice::features(const Call& call)
{
    QJsonArray found;
    // The kit family is kept apart from the store's other families and is joined here so that its
    // features are listed too.
    for (const QJsonValue& familyValue : editorJoined(data_.families(), QJsonArray{data_.kitFamily()})) {
        const QString familyCode = familyValue.toObject().value(QLatin1String("Code")).toString();
        const qint64 familyId = familyValue.toObject().value(QLatin1String("ProductFamilyId")).toInteger();
        // Numbering starts again for each family and counts only the features that belong to it,
        // so the indexes run 1, 2, 3 without gaps.
        int sortIndex = 0;
        for (const QJsonValue& value : editorJoined(data_.features(), data_.glassesFeatures())) {
            const QJsonObject feature = value.toObject();
            // A feature named by two families is listed twice, once under each ProductFamilyId,
            // with a SortIndex of its own in each.
            if (!feature.value(QLatin1String("Families")).toArray().contains(familyCode))
                continue;
            QJsonObject entry{{QStringLiteral("FeatureId"), feature.value(QLatin1String("FeatureId"))},
                              {QStringLiteral("ProductFamilyId"), familyId},
                              {QStringLiteral("Name"), feature.value(QLatin1String("Name"))},
                              {QStringLiteral("IsVisible"), true},
                              {QStringLiteral("IsRequired"), feature.value(QLatin1String("IsRequired")).toBool(false)},
                              {QStringLiteral("SortIndex"), ++sortIndex}};
            // The glasses' features carry their code, how a value is entered and their default.
            for (const char* key : {"Code", "EditorType", "DefaultValueId"}) {
                // These keys are copied only when present, so a feature without them gets no null
                // entries.
                if (feature.contains(QLatin1String(key)))
                    entry.insert(QLatin1String(key), feature.value(QLatin1String(key)));
            }
            QJsonArray values;
            for (const QJsonValue& valueEntry : feature.value(QLatin1String("Values")).toArray()) {
                // The value is copied before the feature's id and the visible flag are added; the
                // store's own data stays as it was.
                QJsonObject listed = valueEntry.toObject();
                listed.insert(QStringLiteral("FeatureId"), feature.value(QLatin1String("FeatureId")));
                listed.insert(QStringLiteral("IsVisible"), true);
                values.append(listed);
            }
            entry.insert(QStringLiteral("FeatureValues"), values);
            found.append(entry);
        }
    }
    return yield(call, found);
}

FakeHttpServer::Reply BackOffice::featureValues(const Call& call)
{
    QJsonArray found;
    // Features are walked once, without their families, so a value appears a single time here even
    // when features() repeats its feature for several families.
    for (const QJsonValue& value : editorJoined(data_.features(), data_.glassesFeatures())) {
        const QJsonObject feature = value.toObject();
        // The order of the values restarts at 1 within each feature.
        int sortIndex = 0;
        for (const QJsonValue& valueEntry : feature.value(QLatin1String("Values")).toArray()) {
            QJsonObject listed = valueEntry.toObject();
            listed.insert(QStringLiteral("FeatureId"), feature.value(QLatin1String("FeatureId")));
            listed.insert(QStringLiteral("SortIndex"), ++sortIndex);
            listed.insert(QStringLiteral("IsVisible"), true);
            found.append(listed);
        }
    }
    return yield(call, found);
}

// The values of a product saved in this run; of the seed's products, the values the catalogue
// gives it (a chosen value of each feature of its family), then a frame's measures.
FakeHttpServer::Reply BackOffice::productFeatures(const Call& call)
{
    const QString productId = call.parameterText(QStringLiteral("ProductId"));
    QJsonArray found;
    // n is the number in the last four characters of the product's code. An unknown product, or a
    // code that does not end in digits, gives 0.
    const int n = data_.productById(productId).value_or(QJsonObject()).value(QLatin1String("Code")).toString().right(4).toInt();
    for (const qint64 valueId : data_.featureValuesOf(productId)) {
        for (const QJsonValue& value : data_.features()) {
            const QJsonObject feature = value.toObject();
            for (const QJsonValue& choice : feature.value(QLatin1String("Values")).toArray()) {
                // The store gives only value ids, so the feature that owns each one is found by
                // searching all the features' choices.
                if (choice.toObject().value(QLatin1String("FeatureValueId")).toInteger() != valueId)
                    continue;
                const qint64 featureId = feature.value(QLatin1String("FeatureId")).toInteger();
                // n has at most four digits, so multiplying by 100000 keeps the features' ranges
                // apart: feature 12 of a product whose code ends in 0034 gets 1200034.
                found.append(QJsonObject{{QStringLiteral("ProductFeatureId"), featureId * 100000 + n},
                                         {QStringLiteral("FeatureId"), featureId},
                                         {QStringLiteral("FeatureName"), feature.value(QLatin1String("Name"))},
                                         {QStringLiteral("FeatureValueId"), valueId},
                                         {QStringLiteral("FeatureValue"), choice.toObject().value(QLatin1String("Value"))}});
            }
        }
    }
    for (const QJsonValue& measure : data_.frameMeasuresOf(productId))
        found.append(measure);
    // A record saved in this run replaces the list built above as a whole instead of being merged
    // with it. If it carries no FeaturesForProduct, the answer is an empty list.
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
    // The pattern accepts exactly one digit, so the captured number is always a valid row of the
    // ten in kAttributeLabels. Being static, it is compiled once.
    static const QRegularExpression attribute(QStringLiteral("^ProductAttribute([0-9])$"));
    const QRegularExpressionMatch match = attribute.match(name);
    // A name or category outside the generic attributes is answered with null, not with an error.
    if (category != QLatin1String("General") || !match.hasMatch())
        return value(QJsonValue::Null);
    // Any language other than Italian, a missing one included, gets the English label.
    return value(QString::fromUtf8(kAttributeLabels[match.captured(1).toInt()][italian ? 0 : 1]));
}

// A new EAN-13 of the store's own prefix "200", never one a product has.
FakeHttpServer::Reply BackOffice::generateBarcode(const Call&)
{
    while (true) {
        // Three digits of prefix and nine of the padded counter make the twelve the check digit
        // needs. The counter rises on every attempt, so a barcode that turns out to be taken is
        // not tried again, and two calls give different barcodes even if the first was never
        // saved.
        const QString twelve = QStringLiteral("200") + QString::number(++generatedBarcodes_).rightJustified(9, QLatin1Char('0'));
        const QString barcode = twelve + QString::number(eanCheckDigit(twelve));
        bool taken = false;
        // Both the catalogue and the records saved in this run are searched, since either may hold
        // the barcode.
        for (const QJsonValue& value : data_.products())
            taken = taken || value.toObject().value(QLatin1String("Barcode")).toString() == barcode;
        for (const QJsonValue& value : std::as_const(savedProducts_))
            taken = taken || value.toObject().value(QLatin1String("Barcode")).toString() == barcode;
        if (!taken)
            return value(barcode);
    }
}

// What an editor's record changes of the catalogue's product (WSBarcodeInfo's keys): only the
// keys it carries, its VAT, family and subfamily as the store's lists name them.
QJsonObject BackOffice::catalogueChangesOf(const QJsonObject& record) const
{
    // The id goes in unconditionally, because the record of changes has to say which product it is
    // for; everything after it depends on what the editor sent.
    QJsonObject changes{{QStringLiteral("ProductId"), record.value(QLatin1String("ProductId"))}};
    // An explicit null counts as not carried. An editor can therefore overwrite a field, but
    // cannot clear it by sending null.
    const auto carried = [&record](const char* key) {
        const QJsonValue value = record.value(QLatin1String(key));
        return !value.isUndefined() && !value.isNull();
    };
    // Copies a value under the catalogue's name for it, which may differ from the editor's:
    // ProductCode becomes Code, and IsOutOfStockEnabled becomes IsOutOfStockSaleEnabled.
    // editorRecordOf maps the names the other way, so a new field usually needs a line in both.
    const auto take = [&](const char* from, const char* to) {
        if (carried(from))
            changes.insert(QLatin1String(to), record.value(QLatin1String(from)));
    };
    take("ProductCode", "Code");
    take("ProductName", "Name");
    take("StyleId", "StyleId");
    take("ProducerId", "ProducerId");
    take("ProducerCode", "ProducerCode");
    take("ProducerName", "ProducerName");
    take("Description", "Description");
    take("ColorName", "ColorName");
    take("SizeCode", "SizeCode");
    take("IsPriceChangeRequired", "IsPriceChangeRequired");
    take("HasSerialNumber", "HasSerialNumber");
    take("MedicalDevice", "MedicalDevice");
    take("IsPosSaleEnabled", "IsPosSaleEnabled");
    take("IsWorkOrderSaleEnabled", "IsWorkOrderSaleEnabled");
    take("IsOutOfStockEnabled", "IsOutOfStockSaleEnabled");
    take("IsDiscountEnabled", "IsDiscountEnabled");
    take("AvailableStockQuantity", "AvailableStockQuantity");
    // An empty barcode is left out of the changes instead of being sent as an empty value.
    if (!record.value(QLatin1String("Barcode")).toString().isEmpty())
        changes.insert(QStringLiteral("Barcode"), record.value(QLatin1String("Barcode")));
    // A price that cannot be read as a number is dropped, and the rest of the record is still
    // applied.
    if (const auto price = numberOf(record.value(QLatin1String("SalePrice"))))
        changes.insert(QStringLiteral("SalePrice"), cents(*price));
    // The editor sends only the VAT's code; the id, rate and printer department come from the
    // store's list. A code not in that list changes none of these keys.
    for (const QJsonValue& value : data_.vats()) {
        const QJsonObject vat = value.toObject();
        if (!carried("VatCode") || vat.value(QLatin1String("Code")).toString() != record.value(QLatin1String("VatCode")).toString())
            continue;
        // The list holds percentages and the catalogue fractions: a Rate of 22 is stored as 0.22,
        // under both pairs of VAT keys.
        const double rate = vat.value(QLatin1String("Rate")).toDouble() / 100;
        changes.insert(QStringLiteral("VatId"), vat.value(QLatin1String("VatId")));
        changes.insert(QStringLiteral("VatRate"), rate);
        changes.insert(QStringLiteral("WOVatId"), vat.value(QLatin1String("VatId")));
        changes.insert(QStringLiteral("WOVatRate"), rate);
        changes.insert(QStringLiteral("FiscalPrinterDepartment"), vat.value(QLatin1String("FiscalPrinterDepartment")));
    }
    // The family's code and name are taken from the store's list, not from the record, so the
    // three keys always agree with each other.
    for (const QJsonValue& value : data_.families()) {
        const QJsonObject family = value.toObject();
        if (!carried("ProductFamilyId") || family.value(QLatin1String("ProductFamilyId")).toInteger() != record.value(QLatin1String("ProductFamilyId")).toInteger())
            continue;
        changes.insert(QStringLiteral("ProductFamilyId"), family.value(QLatin1String("ProductFamilyId")));
        changes.insert(QStringLiteral("ProductFamilyCode"), family.value(QLatin1String("Code")));
        changes.insert(QStringLiteral("ProductFamilyName"), family.value(QLatin1String("Name")));
        // The subfamily is looked for only inside the matched family. One that belongs to another
        // family is ignored, and only the family's keys are changed.
        for (const QJsonValue& entry : family.value(QLatin1String("Subfamilies")).toArray()) {
            const QJsonObject subfamily = entry.toObject();
            if (subfamily.value(QLatin1String("Id")).toInteger() != record.value(QLatin1String("ProductSubfamilyId")).toInteger())
                continue;
            changes.insert(QStringLiteral("ProductSubfamilyId"), subfamily.value(QLatin1String("Id")));
            changes.insert(QStringLiteral("ProductSubfamilyCode"), subfamily.value(QLatin1String("Code")));
            changes.insert(QStringLiteral("ProductSubfamilyName"), subfamily.value(QLatin1String("Name")));
        }
    }
    return changes;
}

// The product editors' record of a product of the catalogue, as "WSProductInfo" gives it: its
// size class and size, its producer's line, its colour in the producer's colour group and the
// generic attributes of a frame, all from the lists the editors pick from.
QJsonObject BackOffice::editorRecordOf(const QJsonObject& product) const
{
    const QString familyCode = product.value(QLatin1String("ProductFamilyCode")).toString();
    // This number stands in for choices the catalogue does not hold: the line and the generic
    // attributes are derived from it, so the same product gets the same ones on every read.
    const int n = product.value(QLatin1String("Code")).toString().right(4).toInt();
    const bool isFrame = familyCode == QLatin1String("MNT") || familyCode == QLatin1String("SOL");
    QJsonObject vat;
    // The catalogue's product refers to its VAT by id, while the editors work with the code and
    // name, which are looked up here.
    for (const QJsonValue& entry : data_.vats()) {
        if (entry.toObject().value(QLatin1String("VatId")) == product.value(QLatin1String("VatId")))
            vat = entry.toObject();
    }
    // Inserting an undefined value into a QJsonObject leaves the key out, so a field the product
    // lacks, or a VAT that was not found, is absent from the record.
    QJsonObject record{
        {QStringLiteral("StoreId"), data_.storeId()},
        {QStringLiteral("ProductId"), product.value(QLatin1String("ProductId"))},
        {QStringLiteral("StyleId"), product.value(QLatin1String("StyleId"))},
        {QStringLiteral("ProductCode"), product.value(QLatin1String("Code"))},
        {QStringLiteral("ProductName"), product.value(QLatin1String("Name"))},
        {QStringLiteral("Barcode"), product.value(QLatin1String("Barcode"))},
        {QStringLiteral("ProducerId"), product.value(QLatin1String("ProducerId"))},
        {QStringLiteral("ProducerCode"), product.value(QLatin1String("ProducerCode"))},
        {QStringLiteral("ProducerName"), product.value(QLatin1String("ProducerName"))},
        {QStringLiteral("ProductFamilyId"), product.value(QLatin1String("ProductFamilyId"))},
        {QStringLiteral("ProductFamilyName"), product.value(QLatin1String("ProductFamilyName"))},
        {QStringLiteral("ProductSubfamilyId"), product.value(QLatin1String("ProductSubfamilyId"))},
        {QStringLiteral("ProductSubfamilyName"), product.value(QLatin1String("ProductSubfamilyName"))},
        {QStringLiteral("VatCode"), vat.value(QLatin1String("Code"))},
        {QStringLiteral("VatName"), vat.value(QLatin1String("Name"))},
        {QStringLiteral("UnitOfMeasureName"), product.value(QLatin1String("UnitOfMeasure"))},
        {QStringLiteral("Description"), product.value(QLatin1String("Description"))},
        {QStringLiteral("IsPriceChangeRequired"), product.value(QLatin1String("IsPriceChangeRequired"))},
        {QStringLiteral("HasSerialNumber"), product.value(QLatin1String("HasSerialNumber"))},
        {QStringLiteral("MedicalDevice"), product.value(QLatin1String("MedicalDevice"))},
        {QStringLiteral("IsPosSaleEnabled"), product.value(QLatin1String("IsPosSaleEnabled"))},
        {QStringLiteral("IsWorkOrderSaleEnabled"), product.value(QLatin1String("IsWorkOrderSaleEnabled"))},
        {QStringLiteral("IsOutOfStockEnabled"), product.value(QLatin1String("IsOutOfStockSaleEnabled"))},
        {QStringLiteral("IsDiscountEnabled"), product.value(QLatin1String("IsDiscountEnabled"))},
        {QStringLiteral("SalePrice"), product.value(QLatin1String("SalePrice"))},
        {QStringLiteral("AvailableStockQuantity"), product.value(QLatin1String("AvailableStockQuantity"))},
    };
    // Frames and sunglasses by caliber, the rest in one size.
    const EditorEntry& sizeClass = kSizeClasses[isFrame ? 0 : 1];
    record.insert(QStringLiteral("SizeClassId"), sizeClass.id);
    record.insert(QStringLiteral("SizeClassName"), QString::fromUtf8(sizeClass.name));
    // A frame whose size is not among the calibers gets neither SizeId nor SizeCode, so the record
    // never names a size that sizes() does not offer.
    if (isFrame) {
        const QString size = product.value(QLatin1String("SizeCode")).toString();
        for (const EditorEntry& caliber : kCalibers) {
            if (size == QLatin1String(caliber.code)) {
                record.insert(QStringLiteral("SizeId"), caliber.id);
                record.insert(QStringLiteral("SizeCode"), size);
            }
        }
    } else {
        record.insert(QStringLiteral("SizeId"), 201);
        record.insert(QStringLiteral("SizeCode"), QStringLiteral("TU"));
    }
    const qint64 producerId = product.value(QLatin1String("ProducerId")).toInteger();
    // Without a producer there is no line and no colour group, so all the keys of both are left
    // out.
    if (producerId > 0) {
        // The same index as in producerLineOf, so that the name matches the id: a code ending in
        // 0035 gives 35 % 2 = 1, the Sport line, which for producer 7 has the id 72.
        const EditorEntry& line = kLineNames[n % 2];
        record.insert(QStringLiteral("ProducerLineId"), producerLineOf(product));
        record.insert(QStringLiteral("ProducerLineName"), QLatin1String(line.name));
        const QString colour = product.value(QLatin1String("ColorName")).toString();
        // The catalogue knows the colour by name only. A name that is not in the table adds no
        // colour keys at all.
        for (const EditorEntry& entry : kColorNames) {
            if (colour != QLatin1String(entry.name))
                continue;
            record.insert(QStringLiteral("ColorGroupId"), producerId);
            record.insert(QStringLiteral("ColorGroupName"), product.value(QLatin1String("ProducerName")));
            record.insert(QStringLiteral("ColorId"), producerId * 100 + entry.id);
            record.insert(QStringLiteral("ColorName"), colour);
        }
    }
    if (isFrame) {
        // The bridge as the frame's measures give it, the temple, the age and the gender.
        const std::pair<int, int> attributes[] = {{0, n % 3}, {1, (n + 1) % 3}, {8, n % 5 == 0 ? 1 : 0}, {9, n % 3}};
        // Each pair is a list number and a position in it. For n = 35 they are bridge 2 (20),
        // temple 0 (135), age 1 (Bambino, as 35 is a multiple of 5) and gender 2 (Unisex).
        for (const auto& [list, index] : attributes) {
            // The entry is copied because attributeEntries returns a temporary list; a reference
            // into it would dangle after this statement.
            const EditorEntry entry = attributeEntries(list).at(index);
            // The service spells attribute 5's key with a doubled "A"; no frame carries it.
            record.insert(QStringLiteral("Attribute%1Id").arg(list), entry.id);
            record.insert(QStringLiteral("Attribute%1Code").arg(list), QString::fromUtf8(entry.code));
            record.insert(QStringLiteral("Attribute%1Name").arg(list), QString::fromUtf8(entry.name));
        }
    }
    return record;
}

// Gives 0, which is no line's id, to a product without a producer. Otherwise the parity of the
// code's last four digits picks the line, so the result does not depend on the order of the calls.
qint64 BackOffice::producerLineOf(const QJsonObject& product) const
{
    const qint64 producerId = product.value(QLatin1String("ProducerId")).toInteger();
    if (producerId <= 0)
        return 0;
    const int n = product.value(QLatin1String("Code")).toString().right(4).toInt();
    return producerId * 10 + kLineNames[n % 2].id;
}

// The products the editors read: the catalogue's (the new ones saved among them), each as
// saved in this run when it was.
QList<QJsonObject> BackOffice::editorRecords() const
{
    // Saved records are indexed by id first, so the walk over the catalogue needs one lookup per
    // product. Upper-casing both sides makes ids match whatever their case.
    QHash<QString, QJsonObject> saved; // by upper-case id
    for (const QJsonValue& value : savedProducts_)
        saved.insert(value.toObject().value(QLatin1String("ProductId")).toString().toUpper(), value.toObject());
    QList<QJsonObject> records;
    for (const QJsonValue& value : data_.products()) {
        const QString id = value.toObject().value(QLatin1String("ProductId")).toString().toUpper();
        // A saved record is returned whole, exactly as kept, and is not merged with the one
        // derived from the catalogue.
        records.append(saved.contains(id) ? saved.value(id) : editorRecordOf(value.toObject()));
    }
    return records;
}

// A new product needs a code and a barcode no product has, and gets its id and style; a product
// of the store is replaced by what was sent, its stock kept the store's. Another store's product, or an id
// the store does not have, is refused.
FakeHttpServer::Reply BackOffice::saveCustomProduct(const Call& call)
{
    // A copy of the request, completed with the id, style and stock further down. All the checks
    // come before the first change to the catalogue, so a refused save leaves nothing half done.
    QJsonObject product = call.body;
    const QString code = product.value(QLatin1String("ProductCode")).toString();
    const QString productId = product.value(QLatin1String("ProductId")).toString();
    // A refusal is an ordinary reply whose ResultCode is not 0. The codes used below are 1 for the
    // store, 2 for an empty code, 3 for a code in use, 4 for an unknown product and 5 for a
    // barcode in use.
    const auto refused = [](int resultCode, const QString& message) {
        return json({{QStringLiteral("ResultCode"), resultCode}, {QStringLiteral("ResultMessage"), message}});
    };
    if (product.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return refused(1, QStringLiteral("The store %1 is not this store").arg(product.value(QLatin1String("StoreId")).toInteger()));
    if (code.trimmed().isEmpty())
        return refused(2, QStringLiteral("The product code is empty"));
    // Built once and used by both searches below; it covers the catalogue with this run's saves in
    // place.
    const QList<QJsonObject> records = editorRecords();
    // An empty id marks a new product and must match no record, otherwise the checks below could
    // take an existing product for the one being saved.
    const auto sameProduct = [&productId](const QJsonObject& record) {
        return !productId.isEmpty() && sameId(record.value(QLatin1String("ProductId")), productId);
    };
    const bool known = std::any_of(records.begin(), records.end(), sameProduct);
    if (!productId.isEmpty() && !known)
        return refused(4, QStringLiteral("The product %1 does not exist").arg(productId));
    // The product's own record is passed over, so it can be saved again under its present code.
    // Case is ignored: "ab1" collides with "AB1" of another product.
    const bool taken = std::any_of(records.begin(), records.end(), [&](const QJsonObject& record) {
        return !sameProduct(record) && record.value(QLatin1String("ProductCode")).toString().compare(code, Qt::CaseInsensitive) == 0;
    });
    if (taken)
        return refused(3, QStringLiteral("The product code %1 is already used").arg(code));
    const QString barcode = product.value(QLatin1String("Barcode")).toString();
    // A record without a barcode skips this check. With one, the only product allowed to hold it
    // already is the one being saved.
    if (!barcode.isEmpty()) {
        const auto holder = data_.productByBarcode(barcode);
        if (holder && (productId.isEmpty() || !sameId(holder->value(QLatin1String("ProductId")), productId)))
            return refused(5, QStringLiteral("The barcode %1 is already used").arg(barcode));
    }
    // The id has to exist before the changes are derived, since catalogueChangesOf copies it into
    // them.
    if (productId.isEmpty())
        product.insert(QStringLiteral("ProductId"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // One catalogue: every view reads the product as saved. The store keeps its own count of an
    // existing product's stock (the editors send none), and gives a new one its style.
    const QJsonObject kept = data_.putProduct(catalogueChangesOf(product));
    // Style and stock are read back from what the catalogue now holds, so the saved record and the
    // catalogue give the same answer.
    product.insert(QStringLiteral("StyleId"), kept.value(QLatin1String("StyleId")));
    product.insert(QStringLiteral("AvailableStockQuantity"), kept.value(QLatin1String("AvailableStockQuantity")));
    // Replacing in place keeps one saved record per product. Appending each time would leave older
    // versions in the list that productFeatures and editorRecords walk.
    bool replaced = false;
    for (qsizetype index = 0; index < savedProducts_.size(); ++index) {
        if (sameId(savedProducts_.at(index).toObject().value(QLatin1String("ProductId")),
                   product.value(QLatin1String("ProductId")).toString())) {
            savedProducts_.replace(index, product);
            replaced = true;
        }
    }
    if (!replaced)
        savedProducts_.append(product);
    // The reply carries only the result, not the id given to a new product, which has to be read
    // back afterwards.
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

}
