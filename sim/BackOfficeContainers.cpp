// The simulated back office's stock side: the store's product containers (listed, saved whole
// with their rows, deleted, and their rows read back as products with the counted quantity),
// and the goods entrances received from suppliers (listed by a filter, read with their rows,
// and their counted quantities posted), with the suppliers the entrance filter picks from.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"
#include "sim/RequestBodies.h"

#include <QUuid>
#include <algorithm>
#include <array>

namespace sim {
using namespace replies;

namespace {

// The nested schema is passed on as a pointer, so whatever it points to has to outlive the field;
// productContainerRecord keeps its row schema static for that reason.
bodies::Field stockField(const char* key, bodies::Kind kind, bool required = false, const bodies::Schema* nested = nullptr)
{
    return {QLatin1String(key), kind, required, nested};
}

// One posted goods-entrance row: the nine keys of the record, no more is read.
const bodies::Schema& entranceRowSchema()
{
    using bodies::Kind;
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid for callers.
    static const bodies::Schema schema{
        QStringLiteral("EntranceGoodsDetails"),
        {stockField("EntranceGoodsId", Kind::Identifier, true), stockField("EntranceGoodsDetailId", Kind::Identifier, true),
         stockField("ProductId", Kind::Text, true), stockField("ProductCode", Kind::Text, true),
         stockField("ProductName", Kind::Text, true), stockField("ProductSalePrice", Kind::DecimalText, true),
         stockField("ProductSaleDiscount", Kind::DecimalText, true),
         stockField("ProductDocumentQuantity", Kind::WholeNumber, true),
         stockField("ProductRevealedQuantity", Kind::WholeNumber, true)}};
    return schema;
}

// Carries no fraction and no zone. Text written with it is 19 characters long, the length
// isServerDate cuts to before reading.
const QString kServerDate = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

bool isServerDate(const QString& text)
{
    // Anything after the seconds is ignored: "2026-03-01T09:30:00.250" is read as
    // "2026-03-01T09:30:00" and passes. A bare "2026-03-01" lacks the time part and fails.
    return QDateTime::fromString(text.left(19), kServerDate).isValid();
}

// A GUID of the engine's query: plain text, with or without braces.
std::optional<QString> queryGuid(const QString& text)
{
    // Malformed or empty text gives the null id, and so does the all-zero GUID, so these are all
    // turned down together.
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return std::nullopt;
    // Upper case without braces is the form the seeded entrances use for their ids as well.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The texts are later read as Latin-1, so accented letters typed into a UTF-8 source would come
// out wrong; keep them to plain ASCII.
struct StockSupplier
{
    qint64 id;
    const char* code;
    const char* name;
};

// Serves both the supplier list and the source names on the entrances, so the ids here must agree
// with those in stockEntranceSeeds. Id 0 must stay unused, because a seed with 0 is treated as a
// transfer between stores.
const StockSupplier kStockSuppliers[] = {{301, "FOL", "Forniture Ottiche Lombarde S.r.l."},
                                         {302, "LAD", "Lenti Adriatiche S.p.A."},
                                         {303, "MAL", "Montature Alpine S.r.l."}};

// The entrances the store has received: supplier (0 for a transfer from another store), the
// document's age in days, the certification's age (none: not certified), and the rows as
// (product index, document quantity, revealed quantity).
struct StockEntranceSeed
{
    qint64 supplierId;
    const char* documentNumber;
    int documentAgeDays;
    int certifiedAgeDays; // -1: not certified
    // Read only when certifiedAgeDays is 0 or more, so it may be null on an entrance that is not
    // certified.
    const char* entranceNumber;
    // The product index wraps round the catalogue's size: with 30 products, index 40 picks product
    // 10.
    QList<std::array<int, 3>> rows;
};

// The order of the seeds matters: an entrance's id and its rows' ids are worked out from its
// position, so a new seed belongs at the end if the existing ids are to stay the same.
const QList<StockEntranceSeed>& stockEntranceSeeds()
{
    static const QList<StockEntranceSeed> seeds{
        {301, "DDT 118/2026", 2, -1, nullptr, {{{0, 2, 0}}, {{1, 1, 0}}, {{2, 3, 0}}}},
        {302, "DDT 77/2026", 5, -1, nullptr, {{{40, 6, 6}}, {{41, 4, 3}}}},
        {303, "FT 2026-0412", 12, -1, nullptr, {{{3, 1, 0}}, {{4, 2, 0}}}},
        {301, "DDT 96/2026", 25, 20, "EM-0007", {{{5, 2, 2}}, {{6, 1, 1}}}},
        {0, "TR 12/2026", 1, -1, nullptr, {{{7, 1, 0}}}},
    };
    return seeds;
}

// Adds up the two quantities over the entrance's rows and writes them beside the rows, replacing
// earlier totals. The rows must still be in the object, or both totals become 0. The second seed,
// with rows 6/6 and 4/3, gets a document quantity of 10 and a revealed quantity of 9.
QJsonObject entranceHeader(QJsonObject entrance)
{
    qint64 document = 0;
    qint64 revealed = 0;
    for (const QJsonValue& row : entrance.value(QLatin1String("EntranceGoodsDetails")).toArray()) {
        document += row.toObject().value(QLatin1String("ProductDocumentQuantity")).toInteger();
        revealed += row.toObject().value(QLatin1String("ProductRevealedQuantity")).toInteger();
    }
    entrance.insert(QStringLiteral("DocumentQuantity"), document);
    entrance.insert(QStringLiteral("RevealedQuantity"), revealed);
    return entrance;
}

// An entrance counts as certified only when both keys hold text. The answer decides the
// IsCertified filter and also closes the entrance to further counts in postEntranceGoodsDetails.
bool isCertifiedEntrance(const QJsonObject& entrance)
{
    return entrance.value(QLatin1String("CertifyTime")).isString() && entrance.value(QLatin1String("EntranceNumber")).isString();
}

}

namespace bodies {

// The container as the engine binds it ("SaveProductContainerAndDetails"), rows under "Details".
const Schema& productContainerRecord()
{
    using bodies::Kind;
    // Static because the schema below keeps its address. StyleId is optional at this level, yet
    // saveProductContainer refuses a row without it, so the two checks have to be read together.
    static const Schema row{
        QStringLiteral("ProductContainerDetails"),
        {stockField("ProductContainerId", Kind::Identifier, true), stockField("StyleId", Kind::WholeNumber),
         stockField("Quantity", Kind::WholeNumber, true), stockField("StoreOrderDetailId", Kind::Identifier),
         stockField("ProductContainerRowId", Kind::Identifier, true), stockField("SeasonId", Kind::WholeNumber),
         stockField("RowId", Kind::WholeNumber)}};
    static const Schema schema{
        QStringLiteral("ProductContainer"),
        {stockField("ProductContainerId", Kind::Identifier, true), stockField("ProductContainerName", Kind::Text, true),
         stockField("StoreId", Kind::WholeNumber, true), stockField("ProductContainerTypeId", Kind::WholeNumber),
         stockField("CreateTime", Kind::DateTime, true), stockField("Notes", Kind::Text),
         stockField("DeliveryStoreId", Kind::WholeNumber), stockField("CauseId", Kind::WholeNumber),
         stockField("TransferTime", Kind::DateTime), stockField("EntranceGoodsId", Kind::Identifier),
         stockField("Details", Kind::Records, true, &row)}};
    return schema;
}

}

// ---- Suppliers ------------------------------------------------------------------------------------

QJsonArray BackOffice::suppliers() const
{
    QJsonArray companies;
    for (const StockSupplier& supplier : kStockSuppliers)
        companies.append(QJsonObject{{QStringLiteral("CompanyId"), supplier.id},
                                     {QStringLiteral("Code"), QLatin1String(supplier.code)},
                                     {QStringLiteral("Name"), QLatin1String(supplier.name)},
                                     {QStringLiteral("Type"), QStringLiteral("SUP")}});
    return companies;
}

// ---- Product containers ------------------------------------------------------------------------------

FakeHttpServer::Reply BackOffice::productContainers(const Call& call)
{
    // There is no filter here: whatever containers_ holds is listed, in its stored order.
    QJsonArray listed;
    for (const QJsonValue& value : std::as_const(containers_)) {
        // A copy, so taking the rows out below leaves the stored container whole for
        // productContainerDetails.
        QJsonObject container = value.toObject();
        // The list carries no rows.
        container.remove(QStringLiteral("Details"));
        listed.append(container);
    }
    return yield(call, listed);
}

// Saves a container by its id: a known id is replaced and a new one appended. The store, the
// creation date and the rows are checked before anything is stored, so a refusal leaves both lists
// as they were. An empty row list passes, which gives an empty container.
FakeHttpServer::Reply BackOffice::saveProductContainer(const Call& call)
{
    // A business refusal carries a numeric ResultCode 1 and an Italian ErrorMessage; a creation
    // date that cannot be read goes through bodyRefusal instead.
    const auto refused = [](const QString& message) {
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ErrorMessage"), message}});
    };
    const QJsonObject container = call.body;
    if (container.value(QLatin1String("StoreId")).toInteger() != data_.storeId())
        return refused(QStringLiteral("Negozio sconosciuto"));
    if (!isServerDate(container.value(QLatin1String("CreateTime")).toString()))
        return bodyRefusal(QStringLiteral("CreateTime: a date was expected"));
    // Brought to upper case without braces, so the rows and the stored containers are compared
    // with one fixed spelling of the id.
    const QString id = QUuid::fromString(container.value(QLatin1String("ProductContainerId")).toString())
                           .toString(QUuid::WithoutBraces)
                           .toUpper();
    for (const QJsonValue& value : container.value(QLatin1String("Details")).toArray()) {
        const QJsonObject row = value.toObject();
        if (!sameId(row.value(QLatin1String("ProductContainerId")), id))
            return refused(QStringLiteral("Riga di un altro contenitore"));
        // Zero is accepted; only negative counts are refused.
        if (row.value(QLatin1String("Quantity")).toInteger() < 0)
            return refused(QStringLiteral("Quantità non valida"));
        // The key is tested first because a missing StyleId would read as 0 and could then match a
        // product whose own StyleId is 0 or missing.
        if (!row.contains(QLatin1String("StyleId")) || !productByStyle(row.value(QLatin1String("StyleId")).toInteger()))
            return refused(QStringLiteral("Articolo sconosciuto"));
    }
    // Keeps a record of every accepted save, while containers_ holds the current state. Saving one
    // container twice leaves two entries here and a single one there.
    savedContainers_.append(container);
    for (qsizetype i = 0; i < containers_.size(); ++i) {
        if (sameId(containers_.at(i).toObject().value(QLatin1String("ProductContainerId")), id)) {
            // The new body takes the old one's place entirely, with no merging: a row left out of
            // it is gone. The container keeps its position in the list.
            containers_.replace(i, container);
            return json({{QStringLiteral("ResultCode"), 0}});
        }
    }
    containers_.append(container);
    return json({{QStringLiteral("ResultCode"), 0}});
}

// A missing or malformed id is a bad request, while a well-formed id that matches nothing gets
// ResultCode 1. Deleting the same container twice therefore succeeds once and then reports that it
// does not exist. The record in savedContainers_ is left alone.
FakeHttpServer::Reply BackOffice::deleteProductContainer(const Call& call)
{
    const auto id = queryGuid(call.query.value(QStringLiteral("ProductContainerId")));
    if (!id)
        return badRequest(QStringLiteral("ProductContainerId: a GUID was expected"));
    for (qsizetype i = 0; i < containers_.size(); ++i) {
        if (sameId(containers_.at(i).toObject().value(QLatin1String("ProductContainerId")), *id)) {
            // The function returns straight after the removal, so the shifted indexes are not used
            // again.
            containers_.removeAt(i);
            return json({{QStringLiteral("ResultCode"), 0}});
        }
    }
    return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ErrorMessage"), QStringLiteral("Contenitore inesistente")}});
}

// Joins a container's saved rows to the catalogue through StyleId. Unlike saving and deleting,
// this reply gives ResultCode as text, "0" or "1", and puts the refusal under ResultMessage.
FakeHttpServer::Reply BackOffice::productContainerDetails(const Call& call)
{
    const auto id = queryGuid(call.query.value(QStringLiteral("ProductContainerId")));
    const QString storeText = call.query.value(QStringLiteral("StoreId"));
    bool storeRead = false;
    // The flag is needed because text that is not a number converts to 0, which would otherwise
    // pass for a real store number.
    const qint64 store = storeText.toLongLong(&storeRead);
    if (!id || !storeRead)
        return badRequest(QStringLiteral("ProductContainerId and StoreId are required"));
    if (store != data_.storeId())
        return json({{QStringLiteral("ResultCode"), QStringLiteral("1")},
                     {QStringLiteral("ResultMessage"), QStringLiteral("Negozio sconosciuto")}});
    QJsonArray products;
    for (const QJsonValue& value : std::as_const(containers_)) {
        const QJsonObject container = value.toObject();
        if (!sameId(container.value(QLatin1String("ProductContainerId")), *id))
            continue;
        for (const QJsonValue& detail : container.value(QLatin1String("Details")).toArray()) {
            const QJsonObject row = detail.toObject();
            auto product = productByStyle(row.value(QLatin1String("StyleId")).toInteger());
            // A row whose style is not in the catalogue is left out of the reply without an error.
            if (!product)
                continue;
            // The amounts are converted before the quantity goes in, so Quantity keeps the form in
            // which it was saved and replaces one the product may carry. Two rows of the same
            // style give two entries; their quantities are not added up.
            QJsonObject counted = amountsAsText(*product, productAmounts).toObject();
            counted.insert(QStringLiteral("Quantity"), row.value(QLatin1String("Quantity")));
            products.append(counted);
        }
    }
    // A container the store has not saved holds nothing yet.
    return json({{QStringLiteral("Products"), products}, {QStringLiteral("ResultCode"), QStringLiteral("0")}});
}

// Searches the catalogue from the start and returns a copy of the first match. A product without a
// StyleId reads as 0 here, so callers should not pass 0 to mean "none".
std::optional<QJsonObject> BackOffice::productByStyle(qint64 styleId) const
{
    for (const QJsonValue& value : data_.products()) {
        const QJsonObject product = value.toObject();
        if (product.value(QLatin1String("StyleId")).toInteger() == styleId)
            return product;
    }
    return std::nullopt;
}

// ---- Goods entrance ----------------------------------------------------------------------------------

QJsonArray& BackOffice::entrances()
{
    // The filled array stops a second seeding, which would wipe no counts but add duplicates. With
    // no products nothing is built, as the index below is taken modulo their number; a later call
    // tries again.
    if (!entrances_.isEmpty() || data_.products().isEmpty())
        return entrances_;
    const QJsonArray products = data_.products();
    // Document and certification dates are counted back from 9:30 on the store's current day. If
    // that day is 2026-03-10, an age of 2 gives "2026-03-08T09:30:00".
    const QDateTime morning(data_.today(), QTime(9, 30));
    int number = 0;
    for (const StockEntranceSeed& seed : stockEntranceSeeds()) {
        ++number;
        // The position is padded to the last 12 digits: the first entrance ends in 000000007001.
        // Ids are thus the same on each run, as long as the seeds keep their order.
        const QString id = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(7000 + number, 12, 10, QLatin1Char('0')))
                               .toString(QUuid::WithoutBraces)
                               .toUpper();
        QJsonArray rows;
        int line = 0;
        for (const auto& [index, declared, counted] : seed.rows) {
            const QJsonObject product = products.at(index % products.size()).toObject();
            ++line;
            // The row id is the entrance's number times 100 plus the line, so the second
            // entrance's first row ends in 201. An entrance must stay within 100 rows, since row
            // 101 of the first would also give 201.
            rows.append(QJsonObject{
                {QStringLiteral("EntranceGoodsId"), id},
                {QStringLiteral("EntranceGoodsDetailId"),
                 QUuid::fromString(QStringLiteral("{00000000-0000-4000-9000-%1}").arg(number * 100 + line, 12, 10, QLatin1Char('0')))
                     .toString(QUuid::WithoutBraces)
                     .toUpper()},
                {QStringLiteral("ProductId"), product.value(QLatin1String("ProductId"))},
                {QStringLiteral("ProductCode"), product.value(QLatin1String("Code"))},
                {QStringLiteral("ProductName"), product.value(QLatin1String("Name"))},
                {QStringLiteral("ProductSalePrice"), amountsAsText(QJsonObject{{QStringLiteral("SalePrice"), product.value(QLatin1String("SalePrice"))}}, productAmounts)
                                                         .toObject()
                                                         .value(QLatin1String("SalePrice"))},
                {QStringLiteral("ProductSaleDiscount"), QStringLiteral("0")},
                {QStringLiteral("ProductDocumentQuantity"), declared},
                {QStringLiteral("ProductRevealedQuantity"), counted}});
        }
        QJsonObject entrance{{QStringLiteral("EntranceGoodsId"), id},
                             {QStringLiteral("DocumentNumber"), QLatin1String(seed.documentNumber)},
                             {QStringLiteral("DocumentDate"), morning.addDays(-seed.documentAgeDays).toString(kServerDate)},
                             {QStringLiteral("EntranceGoodsDetails"), rows}};
        // For an uncertified entrance both keys are left out altogether, which is what
        // isCertifiedEntrance looks for.
        if (seed.certifiedAgeDays >= 0) {
            entrance.insert(QStringLiteral("CertifyTime"), morning.addDays(-seed.certifiedAgeDays).toString(kServerDate));
            entrance.insert(QStringLiteral("EntranceNumber"), QLatin1String(seed.entranceNumber));
        }
        for (const StockSupplier& supplier : kStockSuppliers) {
            if (supplier.id == seed.supplierId) {
                entrance.insert(QStringLiteral("SourceSupplierId"), supplier.id);
                entrance.insert(QStringLiteral("SourceSupplierName"), QLatin1String(supplier.name));
            }
        }
        // A transfer gets a source store and no SourceSupplierId; the supplier filter relies on
        // that key being absent.
        if (seed.supplierId == 0) {
            entrance.insert(QStringLiteral("SourceStoreId"), 2);
            entrance.insert(QStringLiteral("SourceStoreName"), QStringLiteral("Ottica Vista del Lago - Como"));
        }
        // The totals are worked out before storing, so the list can show them without carrying the
        // rows.
        entrances_.append(entranceHeader(entrance));
    }
    return entrances_;
}

// Lists the entrance headers that pass the date, supplier and certification filters together. All
// five keys must be in the query, but only StoreId needs a value: the others may be empty, which
// switches that filter off.
FakeHttpServer::Reply BackOffice::entranceGoods(const Call& call)
{
    const auto text = [&call](const char* key) { return call.query.value(QLatin1String(key)); };
    bool storeRead = false;
    const qint64 store = text("StoreId").toLongLong(&storeRead);
    const QString from = text("FromDate");
    const QString to = text("ToDate");
    const QString supplier = text("SupplierId");
    const QString certified = text("IsCertified");
    for (const char* key : {"StoreId", "FromDate", "ToDate", "SupplierId", "IsCertified"}) {
        if (!call.query.contains(QLatin1String(key)))
            return badRequest(QStringLiteral("%1 is required").arg(QLatin1String(key)));
    }
    const QDate fromDay = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
    const QDate toDay = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
    bool supplierRead = false;
    const qint64 supplierId = supplier.toLongLong(&supplierRead);
    // The two dates come as a pair: one filled and the other empty is refused, as is a day that
    // does not exist, such as 2026-02-30. IsCertified takes only "true", "false" or nothing.
    if (!storeRead || from.isEmpty() != to.isEmpty() || (!from.isEmpty() && (!fromDay.isValid() || !toDay.isValid()))
        || (!supplier.isEmpty() && !supplierRead)
        || !(certified.isEmpty() || certified == QLatin1String("true") || certified == QLatin1String("false")))
        return badRequest(QStringLiteral("The request is invalid."));
    // A store other than this one gets an empty list with an error message, not a bad request.
    if (store != data_.storeId())
        return json({{QStringLiteral("EntranceGoods"), QJsonArray()}, {QStringLiteral("ErrorMessage"), QStringLiteral("Negozio sconosciuto")}});
    QJsonArray listed;
    for (const QJsonValue& value : std::as_const(entrances())) {
        QJsonObject entrance = value.toObject();
        const QDate day = localTime(entrance.value(QLatin1String("DocumentDate")).toString()).date();
        // Both end days are included, and only the day is compared: with both dates set to
        // 2026-03-08, a document of 9:30 that day is listed. A start later than the end lists
        // nothing.
        if (!from.isEmpty() && (day < fromDay || day > toDay))
            continue;
        // A transfer has no supplier id and reads as -1 here, so a filter of 0 does not bring
        // transfers up.
        if (!supplier.isEmpty() && entrance.value(QLatin1String("SourceSupplierId")).toInteger(-1) != supplierId)
            continue;
        // "false" keeps the uncertified entrances and is not the same as an empty value, which
        // keeps both kinds.
        if (!certified.isEmpty() && isCertifiedEntrance(entrance) != (certified == QLatin1String("true")))
            continue;
        // The list carries the headers only.
        entrance.remove(QStringLiteral("EntranceGoodsDetails"));
        listed.append(entrance);
    }
    return json({{QStringLiteral("EntranceGoods"), listed}});
}

// Returns one entrance whole, rows and totals included. An unknown id gives a null record with an
// error message, while a malformed one is a bad request.
FakeHttpServer::Reply BackOffice::entranceGoodsAndDetails(const Call& call)
{
    const auto id = queryGuid(call.query.value(QStringLiteral("EntranceGoodsId")));
    if (!id)
        return badRequest(QStringLiteral("EntranceGoodsId: a GUID was expected"));
    for (const QJsonValue& value : std::as_const(entrances())) {
        if (sameId(value.toObject().value(QLatin1String("EntranceGoodsId")), *id))
            return json({{QStringLiteral("EntranceGoodsAndDetails"), value.toObject()}});
    }
    return json({{QStringLiteral("EntranceGoodsAndDetails"), QJsonValue::Null},
                 {QStringLiteral("ErrorMessage"), QStringLiteral("Entrata merci inesistente")}});
}

// Takes a list of counted rows and works in two passes: the first finds where each row lives, the
// second writes the quantities. An empty list passes both and is answered with Ok.
FakeHttpServer::Reply BackOffice::postEntranceGoodsDetails(const Call& call)
{
    if (!call.bodyIsList)
        return bodyRefusal(QStringLiteral("a list of EntranceGoodsDetails was expected"));
    const auto refused = [](const QString& message) {
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), message}});
    };
    // A reference to the stored array, not a copy, so the replacements in the second pass are what
    // later reads see.
    QJsonArray& all = entrances();
    // Every row is checked before any is kept: a refused post changes nothing.
    QList<std::pair<qsizetype, qsizetype>> places;
    for (qsizetype i = 0; i < call.bodyList.size(); ++i) {
        const QJsonValue value = call.bodyList.at(i);
        if (!value.isObject())
            return bodyRefusal(QStringLiteral("[%1]: an object was expected").arg(i));
        const QJsonObject row = value.toObject();
        // The schema check comes before the quantity is read, because a missing or non-numeric
        // value would read as 0 and pass the test for negatives. The list position is put in front
        // of the fault to show which row is meant.
        if (const QString fault = bodies::fault(row, entranceRowSchema()); !fault.isEmpty())
            return bodyRefusal(QStringLiteral("[%1].%2").arg(i).arg(fault));
        // Only negative counts are refused. A count above the document quantity is accepted.
        if (row.value(QLatin1String("ProductRevealedQuantity")).toInteger() < 0)
            return refused(QStringLiteral("Quantità non valida"));
        std::optional<std::pair<qsizetype, qsizetype>> place;
        for (qsizetype e = 0; e < all.size() && !place; ++e) {
            const QJsonObject entrance = all.at(e).toObject();
            if (!sameId(entrance.value(QLatin1String("EntranceGoodsId")), row.value(QLatin1String("EntranceGoodsId")).toString()))
                continue;
            // One row of a certified entrance refuses the whole post, including rows that belong
            // to open entrances.
            if (isCertifiedEntrance(entrance))
                return refused(QStringLiteral("Entrata merci già certificata"));
            const QJsonArray rows = entrance.value(QLatin1String("EntranceGoodsDetails")).toArray();
            for (qsizetype r = 0; r < rows.size(); ++r) {
                // The row is looked for only inside the entrance it names, so a real row id sent
                // with another entrance's id ends as an unknown row.
                if (sameId(rows.at(r).toObject().value(QLatin1String("EntranceGoodsDetailId")),
                           row.value(QLatin1String("EntranceGoodsDetailId")).toString()))
                    place = std::pair{e, r};
            }
        }
        if (!place)
            return refused(QStringLiteral("Riga sconosciuta"));
        // One place is added for each posted row, so places and the posted list share their
        // indexes; the second pass depends on it.
        places.append(*place);
    }
    for (qsizetype i = 0; i < places.size(); ++i) {
        const auto [e, r] = places.at(i);
        // Read afresh for each row, since several rows may belong to one entrance: working from an
        // earlier copy would undo the counts just written. The stored indexes stay right because
        // entries are replaced, not moved.
        QJsonObject entrance = all.at(e).toObject();
        QJsonArray rows = entrance.value(QLatin1String("EntranceGoodsDetails")).toArray();
        QJsonObject kept = rows.at(r).toObject();
        // Only the counted quantity is taken from the post; names, prices and document quantities
        // stay as stored. If a row is posted twice, the later count stands.
        kept.insert(QStringLiteral("ProductRevealedQuantity"), call.bodyList.at(i).toObject().value(QLatin1String("ProductRevealedQuantity")));
        rows.replace(r, kept);
        entrance.insert(QStringLiteral("EntranceGoodsDetails"), rows);
        // The totals are refreshed with each write. Posting counts 2, 1 and 3 for the first seed
        // moves its revealed total from 0 to 2, then 3, then 6.
        all.replace(e, entranceHeader(entrance));
        // Records the row as it was sent, with all its keys, in the order of posting.
        postedEntranceRows_.append(call.bodyList.at(i));
    }
    return json({{QStringLiteral("ResultCode"), 0}, {QStringLiteral("ResultMessage"), QStringLiteral("Ok")}});
}

}
