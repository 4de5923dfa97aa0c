/*
 * Checks the barcode decoder's records in both directions. For replies, ResultType picks the typed
 * field that ResultObject is decoded into, and filledFields() reduces the record to a list of
 * names that the data rows can compare. For requests, init() reads the store and cash register
 * from the shared UserDefaults store, so a case saves its settings first and cleanup() empties
 * them afterwards. The remaining cases cover the filter that goes with each request and the
 * separate product decoder records under DecodeStylesAndBarcodes.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UserDefaults.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/PlaceRecords.h"
#include "records/ProductRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"

#include <QJsonDocument>
#include <QTest>

using namespace records_testing;

namespace {
// The names of the record fields a reply filled.
QStringList filledFields(const DecodeBarcodeResult& result)
{
    // Names come out in the order of the table below, not in the order of decoding, so an expected
    // list must follow it: a customer's card gives contact before fidelityCard.
    QStringList fields;
    const QList<QPair<const char*, bool>> all{
        {"product", bool(result.product)},   {"voucher", bool(result.voucher)},
        {"contact", bool(result.contact)},   {"fidelityCard", bool(result.fidelityCard)},
        {"receipt", bool(result.receipt)},   {"workOrder", bool(result.workOrder)},
        {"fiscalCode", bool(result.fiscalCode)},
    };
    for (const auto& [name, filled] : all) {
        if (filled)
            fields.append(QString::fromLatin1(name));
    }
    return fields;
}
}

class BarcodeDecoderRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // Runs after each test function and each data row, also when one has failed, so settings
        // saved for one row don't reach the next.
        UserDefaults::standard().removeAll();
    }

    void resultObjectFillsTheFieldOfTheResultType_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<ResultTypes>("type");
        QTest::addColumn<QStringList>("filled");
        // Joins the reply as text, with resultObject inserted unquoted so that a row can pass
        // something that isn't an object. For example, reply(3, "[]") ends in "ResultObject": [].
        const auto reply = [](int type, const char* resultObject) {
            return QByteArray(R"({"ResultType": )") + QByteArray::number(type)
                + R"(, "ResultMessage": "m", "ResultCode": "c", "ResultObject": )" + resultObject + "}";
        };
        // The same object serves several types, so the field that gets filled can depend on
        // ResultType alone and not on the keys inside.
        const char* plain = R"({"Name": "n"})";
        QTest::newRow("none") << reply(0, plain) << ResultTypes::None << QStringList();
        QTest::newRow("product") << reply(1, plain) << ResultTypes::Product << QStringList{"product"};
        QTest::newRow("voucher") << reply(2, plain) << ResultTypes::Voucher << QStringList{"voucher"};
        QTest::newRow("contact") << reply(3, plain) << ResultTypes::Contact << QStringList{"contact"};
        QTest::newRow("receipt") << reply(5, plain) << ResultTypes::Receipt << QStringList{"receipt"};
        QTest::newRow("work order") << reply(6, plain) << ResultTypes::WorkOrder << QStringList{"workOrder"};
        QTest::newRow("fiscal code") << reply(7, plain) << ResultTypes::FiscalCode << QStringList{"fiscalCode"};
        // A card is the one type here that can fill two fields. The contact is read when ContactId
        // is a string, even an empty one; a null or missing ContactId, as in the next two rows,
        // leaves just the card.
        QTest::newRow("card of a customer, empty id")
            << reply(4, R"({"ContactId": "", "CardBarcode": "123"})") << ResultTypes::FidelityCard
            << QStringList{"contact", "fidelityCard"};
        QTest::newRow("card, null customer id")
            << reply(4, R"({"ContactId": null, "CardBarcode": "123"})") << ResultTypes::FidelityCard
            << QStringList{"fidelityCard"};
        QTest::newRow("card without customer id")
            << reply(4, R"({"CardBarcode": "123"})") << ResultTypes::FidelityCard << QStringList{"fidelityCard"};
        // A number outside the known types falls back to None and fills nothing, even though an
        // object was sent.
        QTest::newRow("unknown type") << reply(9, plain) << ResultTypes::None << QStringList();
        // The type is kept as sent when its object is missing or, in the next row, is an array;
        // only the typed field stays empty. Code that uses a reply therefore can't take the type
        // as proof that the field is set.
        QTest::newRow("object missing") << QByteArray(R"({"ResultType": 1, "ResultMessage": "m", "ResultCode": "c"})")
                                        << ResultTypes::Product << QStringList();
        QTest::newRow("object not an object") << reply(3, "[]") << ResultTypes::Contact << QStringList();
    }
    void resultObjectFillsTheFieldOfTheResultType()
    {
        QFETCH(QByteArray, reply);
        QFETCH(ResultTypes, type);
        QFETCH(QStringList, filled);
        auto result = decodeRecord<DecodeBarcodeResult>(object(reply));
        QCOMPARE(result->resultType, type);
        QCOMPARE(filledFields(*result), filled);
        // Message and code are checked on each row, so an unknown type or an unusable object must
        // not stop the rest of the reply from being read.
        QCOMPARE(result->resultMessage, QStringLiteral("m"));
        QCOMPARE(result->resultCode, QStringLiteral("c"));
    }

    void cardOfACustomerIsReadAsBothFromOneObject()
    {
        // Mixes keys of both records: FirstName belongs to the contact, CardBarcode to the card,
        // and ContactId is read by both.
        const QByteArray card = R"({"ContactId": "C-1", "CardBarcode": "2900001", "FirstName": "Anna"})";
        auto result = decodeRecord<DecodeBarcodeResult>(object(R"({"ResultType": 4, "ResultObject": )" + card + "}"));
        QCOMPARE(result->contact->ContactId, QStringLiteral("C-1"));
        QCOMPARE(result->contact->FirstName, QStringLiteral("Anna"));
        QCOMPARE(result->fidelityCard->contactId, QStringLiteral("C-1"));
        QCOMPARE(result->fidelityCard->cardBarcode, QStringLiteral("2900001"));

        // Written back, the object is the card's alone.
        const QJsonObject written = toJSONObject(*result);
        QCOMPARE(written.value(QLatin1String("ResultType")).toInteger(), 4);
        const QJsonObject resultObject = written.value(QLatin1String("ResultObject")).toObject();
        QCOMPARE(resultObject.value(QLatin1String("CardBarcode")).toString(), QStringLiteral("2900001"));
        // FirstName was read into the contact, so its absence here shows that the contact isn't
        // merged into the written object.
        QVERIFY(!resultObject.contains(QLatin1String("FirstName")));
        // The reply had no message, and none is written back, not even as an empty string.
        QVERIFY(!written.contains(QLatin1String("ResultMessage")));
    }

    void newResultIsAnEmptyNone()
    {
        auto result = DecodeBarcodeResult::init();
        QCOMPARE(result->resultType, ResultTypes::None);
        QVERIFY(filledFields(*result).isEmpty());
        // ResultType is written even for None, as 0, while the empty message, code and object are
        // left out.
        QCOMPARE(toJSONObject(*result), object(R"({"ResultType": 0})"));
    }

    void requestTakesStoreAndCashRegisterFromTheSettings_data()
    {
        QTest::addColumn<QString>("storeSetting"); // null: never saved
        QTest::addColumn<QString>("cashRegisterSetting");
        QTest::addColumn<bool>("built");
        QTest::addColumn<qint64>("storeId");
        QTest::addColumn<qint64>("cashRegister");
        // A null QString leaves the setting unsaved, and both numbers then default to 1.
        QTest::newRow("defaults") << QString() << QString() << true << 1LL << 1LL;
        QTest::newRow("saved") << "12" << "3" << true << 12LL << 3LL;
        // A leading sign is accepted, so "+7" gives 7 and "-2" gives -2.
        QTest::newRow("plus sign") << "+7" << "-2" << true << 7LL << -2LL;
        // The text isn't trimmed: one space before the digit is enough for init() to give no
        // request. The zeros in the refused rows are fillers, since the test returns before
        // fetching them.
        QTest::newRow("leading space") << " 7" << "1" << false << 0LL << 0LL;
        QTest::newRow("decimal point") << "7" << "1.0" << false << 0LL << 0LL;
        // An empty string is saved as such and refused; it doesn't fall back to the default as an
        // unsaved setting does.
        QTest::newRow("empty") << "" << "1" << false << 0LL << 0LL;
    }
    void requestTakesStoreAndCashRegisterFromTheSettings()
    {
        QFETCH(QString, storeSetting);
        QFETCH(QString, cashRegisterSetting);
        QFETCH(bool, built);
        // The check must be isNull(), as isEmpty() would also skip the "empty" row and turn it
        // into the default case.
        if (!storeSetting.isNull())
            UserDefaults::standard().setString(DeviceSettings::storeIdKey, storeSetting);
        if (!cashRegisterSetting.isNull())
            UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, cashRegisterSetting);

        // The single false in the middle shows up if the second flag is swapped with either of its
        // neighbours on the way to the JSON.
        auto filter = std::make_shared<DecodeFilter>(true, false, true);
        auto request = DecodeBarcodeRequest::init(QStringLiteral("8001234567890"), filter);
        QCOMPARE(bool(request), built);
        // A refused setting gives a null request, so the rows with built set to false must stop
        // before it is dereferenced.
        if (!built)
            return;
        QFETCH(qint64, storeId);
        QFETCH(qint64, cashRegister);
        // The body is parsed again before comparing, so key order and spacing don't matter.
        QCOMPARE(QJsonDocument::fromJson(encodeJSONBody(*request)).object(), object(R"({
            "Barcode": "8001234567890", "StoreId": )" + QByteArray::number(storeId) + R"(,
            "CashRegister": )" + QByteArray::number(cashRegister) + R"(,
            "Filter": {"AllowDownloadContactOnProcessFidelity": true, "AllowProcessFidelityAfterContact": false,
                       "AllowProcessContactAfterFidelity": true}})"));

        // The product decoder's request takes its store from the same setting but has no cash
        // register or filter to send.
        auto productRequest = DecodeStylesAndBarcodes::DecodeBarcodeRequest::init(QStringLiteral("800"));
        QCOMPARE(productRequest->storeId, storeId);
        QCOMPARE(toJSONObject(*productRequest).keys(), QStringList({"Barcode", "StoreId"}));
    }

    void plainRequestReadsNoSettings()
    {
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("12"));
        // Only init() consults the settings. A request built by the plain constructor or by
        // decoding keeps 0, although store 12 is saved.
        DecodeBarcodeRequest request;
        QCOMPARE(request.storeId, 0);
        QCOMPARE(request.cashRegister, 0);
        QVERIFY(request.filter->allowDownloadContactOnProcessFidelity && request.filter->allowProcessFidelityAfterContact
                && request.filter->allowProcessContactAfterFidelity);
        QCOMPARE(decodeRecord<DecodeBarcodeRequest>(object("{}"))->storeId, 0);
    }

    // The decoder's options always travel: a request made or read without them carries the
    // default filter, everything allowed.
    void requestAlwaysCarriesAFilter_data()
    {
        // Names the way the request is made; whichever it is, the same default filter must be
        // written.
        QTest::addColumn<QString>("made");
        QTest::newRow("made without a filter") << "init";
        QTest::newRow("read with a null filter") << "null";
        QTest::newRow("read with a filter that is not an object") << "text";
        QTest::newRow("filter taken away") << "reset";
    }
    void requestAlwaysCarriesAFilter()
    {
        QFETCH(QString, made);
        std::shared_ptr<DecodeBarcodeRequest> request;
        if (made == "init") {
            // With no settings saved the store and cash register default to 1, so a null filter is
            // the one unusual input here.
            request = DecodeBarcodeRequest::init(QStringLiteral("800"), nullptr);
        } else if (made == "reset") {
            request = std::make_shared<DecodeBarcodeRequest>();
            // The filter is cleared after construction, so the default has to be supplied when the
            // record is written.
            request->filter = nullptr;
        } else {
            request = decodeRecord<DecodeBarcodeRequest>(
                object(made == "null" ? R"({"Barcode": "800", "Filter": null})" : R"({"Barcode": "800", "Filter": "x"})"));
        }
        QVERIFY(request);
        QCOMPARE(toJSONObject(*request).value(QLatin1String("Filter")).toObject(),
                 object(R"({"AllowDownloadContactOnProcessFidelity": true, "AllowProcessFidelityAfterContact": true,
                            "AllowProcessContactAfterFidelity": true})"));
    }

    void productDecoderRepliesNameTheirProducts()
    {
        auto one = decodeRecord<DecodeStylesAndBarcodes::DecodeBarcodeResult>(
            object(R"({"Product": {"Barcode": "800"}, "ResultCode": "0"})"));
        QCOMPARE(one->product->Barcode, QStringLiteral("800"));
        // These replies read their product from the Product key; a ResultObject, as the general
        // decoder sends, is ignored.
        QVERIFY(!decodeRecord<DecodeStylesAndBarcodes::DecodeBarcodeResult>(object(R"({"ResultObject": {}})"))->product);

        auto container = decodeRecord<DecodeStylesAndBarcodes::DecodeStylesResult>(
            object(R"({"Products": [{"Barcode": "1"}, {"Barcode": "2"}], "ResultMessage": "ok"})"));
        QCOMPARE(container->products->size(), 2);
        QCOMPARE(container->products->at(1)->Barcode, QStringLiteral("2"));
    }
};

BREVAN_TEST(BarcodeDecoderRecordsTests)
#include "BarcodeDecoderRecordsTests.moc"
