// How much reading records costs against parsing the JSON: decodes a 10,000-row list reply
// of a record with every kind of field (40 plain and transformed fields, a picture, an
// enumeration, a nested record and a list of records) and prints the time QJsonDocument takes
// to parse the same bytes, the time decodeRecord() takes to parse and map them, and their
// ratio (best of nine turns each, in processor time). Run it with TZ set and without: dates are
// local times.

#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "platform/MemoryTuning.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <ctime>

namespace {
enum class Shade { Light = 1, Dark = 2 };
}

template <>
struct RawValues<Shade>
{
    static const QList<QPair<Shade, QJsonValue>>& table()
    {
        static const QList<QPair<Shade, QJsonValue>> values{{Shade::Light, 1}, {Shade::Dark, 2}};
        return values;
    }
};

namespace {
// The small record that a row nests once and lists twice.
class Part : public Record
{
public:
    QString code;
    std::optional<double> price;

    void mapping(JsonMap& map) override
    {
        map("Code", code);
        map("Price", price, amountTransform);
    }
};

class WideRow : public Record
{
public:
    QString texts[10];
    qint64 numbers[6] = {};
    double decimals[2] = {};
    bool flags[4] = {};
    std::optional<double> amounts[8];
    std::optional<double> quantity;
    std::optional<QUuid> ids[4];
    std::optional<QDateTime> dates[4];
    std::optional<QString> note;
    std::optional<QImage> picture;
    std::optional<Shade> shade;
    std::shared_ptr<Part> part;
    std::optional<QList<std::shared_ptr<Part>>> parts;

    void mapping(JsonMap& map) override
    {
        static const char* textKeys[] = {"Code", "Name", "Description", "Brand", "Line", "Colour", "Size",
                                         "Barcode", "Family", "Subfamily"};
        static const char* numberKeys[] = {"StoreId", "CashRegister", "Pieces", "Stock", "Sort", "Kind"};
        static const char* decimalKeys[] = {"Weight", "Ratio"};
        static const char* flagKeys[] = {"IsActive", "IsGift", "IsKit", "IsVisible"};
        static const char* amountKeys[] = {"Price", "NetPrice", "Vat", "Discount", "Cost", "Total", "Paid",
                                           "Rest"};
        static const char* idKeys[] = {"ProductId", "StyleId", "ContactId", "OrderId"};
        static const char* dateKeys[] = {"CreateTime", "UpdateTime", "DeliveryDate", "DisableTime"};
        for (int i = 0; i < 10; ++i)
            map(JsonKey(QLatin1StringView(textKeys[i])), texts[i]);
        for (int i = 0; i < 6; ++i)
            map(JsonKey(QLatin1StringView(numberKeys[i])), numbers[i]);
        for (int i = 0; i < 2; ++i)
            map(JsonKey(QLatin1StringView(decimalKeys[i])), decimals[i]);
        for (int i = 0; i < 4; ++i)
            map(JsonKey(QLatin1StringView(flagKeys[i])), flags[i]);
        for (int i = 0; i < 8; ++i)
            map(JsonKey(QLatin1StringView(amountKeys[i])), amounts[i], amountTransform);
        map("Quantity", quantity, quantityTransform);
        for (int i = 0; i < 4; ++i)
            map(JsonKey(QLatin1StringView(idKeys[i])), ids[i], uuidTransform);
        for (int i = 0; i < 4; ++i)
            map(JsonKey(QLatin1StringView(dateKeys[i])), dates[i], dateTransform);
        map("Note", note);
        map("Picture", picture, imageTransform);
        map("Shade", shade, rawValueTransform<Shade>);
        map("Part", part);
        map("Parts", parts);
    }
};

std::shared_ptr<Part> part(int row, int index)
{
    auto part = std::make_shared<Part>();
    part->code = QStringLiteral("P%1-%2").arg(row).arg(index);
    part->price = index + 0.5;
    return part;
}

QImage thumbnail()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

QByteArray makeReply(int rows)
{
    QJsonArray value;
    for (int r = 0; r < rows; ++r) {
        WideRow row;
        for (int i = 0; i < 10; ++i)
            row.texts[i] = QStringLiteral("text %1 of row %2").arg(i).arg(r);
        for (int i = 0; i < 6; ++i)
            row.numbers[i] = r * 10 + i;
        row.decimals[0] = r * 0.5;
        row.decimals[1] = 1.25;
        row.flags[r % 4] = true;
        for (int i = 0; i < 8; ++i)
            row.amounts[i] = (r % 1000) + i * 0.25;
        row.quantity = 1.5;
        for (int i = 0; i < 4; ++i)
            row.ids[i] = QUuid::createUuid();
        for (int i = 0; i < 4; ++i)
            row.dates[i] = QDateTime(QDate(2026, 1 + i, 1 + r % 28), QTime(10, 20, 30));
        row.note = QStringLiteral("note");
        // Lists of products rarely carry their pictures: one row in a hundred here.
        if (r % 100 == 0)
            row.picture = thumbnail();
        row.shade = r % 2 ? Shade::Light : Shade::Dark;
        row.part = part(r, 0);
        row.parts = QList<std::shared_ptr<Part>>{part(r, 1), part(r, 2)};
        value.append(toJSONObject(row));
    }
    QJsonObject reply;
    reply.insert(QLatin1String("odata.metadata"), QStringLiteral("https://host/$metadata#Rows"));
    reply.insert(QLatin1String("value"), value);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

bool decodesAsWritten(const QByteArray& body)
{
    const QJsonArray rows = QJsonDocument::fromJson(body).object().value(QLatin1String("value")).toArray();
    const auto decoded = decodeRecord<ODataListResponse<WideRow>>(body);
    if (!decoded || decoded->items().size() != rows.size()) {
        std::fprintf(stderr, "the reply did not decode\n");
        return false;
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (!decoded->items().at(r)->picture && toJSONObject(*decoded->items().at(r)) != rows.at(r).toObject()) {
            std::fprintf(stderr, "row %lld did not decode as written\n", qlonglong(r));
            return false;
        }
    }
    return true;
}

// Milliseconds of processor time this thread has used: on a busy machine the wall clock
// also counts the time other processes had the processor.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

template <class F>
double timed(F work)
{
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}
}

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    const QByteArray body = makeReply(10000);
    // What is timed must be right: every row but those with a picture (whose PNG need not
    // come back byte for byte) writes back the object it was read from. The check's own
    // values are gone before the timing starts, so that neither side works in a heap they
    // left behind.
    if (!decodesAsWritten(body))
        return 1;
    std::size_t sink = 0;
    // The two take turns, so that a change in the machine's load weighs on both alike.
    double parse = 1e99;
    double full = 1e99;
    for (int run = 0; run < 9; ++run) {
        parse = std::min(parse, timed([&] { sink += QJsonDocument::fromJson(body).object().size(); }));
        full = std::min(full, timed([&] { sink += decodeRecord<ODataListResponse<WideRow>>(body)->items().size(); }));
    }
    std::printf("body %.1f MB, 10000 rows of 44 fields, TZ %s\n", body.size() / 1e6,
                qEnvironmentVariableIsSet("TZ") ? qPrintable(qEnvironmentVariable("TZ")) : "unset");
    std::printf("parse only:      %8.1f ms of processor time\n", parse);
    std::printf("parse + mapping: %8.1f ms of processor time\n", full);
    std::printf("ratio:           %8.2f\n", full / parse);
    return sink == 0 ? 1 : 0;
}
