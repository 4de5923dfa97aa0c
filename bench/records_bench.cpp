// How much reading records costs on top of parsing the JSON: decodes a 10,000-row list reply
// of a 40-field record with every kind of field, and prints parse-only time, parse+mapping time
// and their ratio (best of several runs).

#include "records/Mapper.h"
#include "records/ODataListResponse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace {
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
    }
};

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
        value.append(toJSONObject(row));
    }
    QJsonObject reply;
    reply.insert(QLatin1String("odata.metadata"), QStringLiteral("https://host/$metadata#Rows"));
    reply.insert(QLatin1String("value"), value);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

template <class F>
double bestOf(int runs, F work)
{
    double best = 1e99;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray body = makeReply(10000);
    std::size_t sink = 0;
    const double parse = bestOf(7, [&] {
        sink += QJsonDocument::fromJson(body).object().size();
    });
    const double full = bestOf(7, [&] {
        auto reply = decodeRecord<ODataListResponse<WideRow>>(body);
        sink += reply->items().size();
    });
    std::printf("body %.1f MB, 10000 rows of 40 fields\n", body.size() / 1e6);
    std::printf("parse only:      %8.1f ms\n", parse);
    std::printf("parse + mapping: %8.1f ms\n", full);
    std::printf("ratio:           %8.2f\n", full / parse);
    return sink == 0 ? 1 : 0;
}
