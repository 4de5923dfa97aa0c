// Every reply of the simulated back office, as the app's own operation asks for it, read
// through the record the app reads it with: each value the record maps must come through as
// sent (an amount as decimal text, a text as a text, a whole number as a number, ...), and the
// values the screens show must be there at all.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "backoffice/WriteOutcome.h"

#include "backoffice/DefaultsController.h"
#include "backoffice/SettingsController.h"
#include "records/AuthorizationRecords.h"
#include "records/BarcodeDecoderRecords.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ClinicalStatus.h"
#include "records/ContainerRecords.h"
#include "records/Contact.h"
#include "records/CustomerCompanionRecords.h"
#include "records/DayCloseRecords.h"
#include "records/DeviceSettings.h"
#include "records/DocumentRecords.h"
#include "records/ElectronicInvoiceRecords.h"
#include "records/GenericResponses.h"
#include "records/HealthInsuranceRecords.h"
#include "records/LoyaltyRecords.h"
#include "records/PlaceRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/ProductEditorRecords.h"
#include "records/ProductRecords.h"
#include "records/ProductSearchRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderSupportRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/PrescriberRecords.h"
#include "records/WorkOrderRequests.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <cmath>

using namespace sim_testing;

namespace {
// Writes a value for a fault message in a few characters: a text is cut to 40, since some hold
// whole pictures, and an object or list is only named. QJsonDocument holds nothing but objects and
// lists, so any other value is put in a list of one and the brackets are taken off: [12.5] gives
// 12.5.
QString shown(const QJsonValue& value)
{
    if (value.isString())
        return QLatin1Char('"') + value.toString().left(40) + QLatin1Char('"');
    if (value.isObject())
        return QStringLiteral("an object");
    if (value.isArray())
        return QStringLiteral("a list");
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Whether two texts say the same: identifiers in either case, amounts to the cent, dates to
// the second (the app reads the first 19 characters), pictures as long as both are there.
bool sameText(const QString& sent, const QString& read)
{
    // Two texts over 200 characters are taken as the same without a look at their content. This is
    // for pictures and documents, which need only be present on both sides; a long text cut to 200
    // characters or fewer is still noticed.
    if (sent.compare(read, Qt::CaseInsensitive) == 0 || (sent.size() > 200 && read.size() > 200))
        return true;
    bool sentNumber = false;
    bool readNumber = false;
    const double a = sent.toDouble(&sentNumber);
    const double b = read.toDouble(&readNumber);
    if (sentNumber && readNumber)
        return std::fabs(a - b) < 0.00501;
    // Nineteen characters reach from the year to the seconds of an ISO date and time, so fractions
    // and a time zone after them are ignored. The length is asked of the sent text only; a shorter
    // text that was read cannot equal its first nineteen characters.
    return sent.size() >= 19 && sent.left(19) == read.left(19);
}

// What was sent against what the record read of it (its own writing, unset as null); only
// the keys the record maps are compared.
void compare(const QString& where, const QJsonValue& sent, const QJsonValue& read, QStringList& faults)
{
    // Undefined and null mean different things on the read side. A key missing from the record's
    // own writing is one the record does not map, and is passed over here; a null is a key it maps
    // but did not fill, and is a fault below. A null that was sent asks nothing of the record.
    if (sent.isNull() || sent.isUndefined() || read.isUndefined())
        return;
    // The JSON types must be the same before the values are looked at, so an amount sent as
    // "99.50" and written back as 99.5 is a fault even though the amounts agree.
    if (read.isNull() || sent.type() != read.type()) {
        faults << QStringLiteral("%1: sent %2, read %3").arg(where, shown(sent), read.isNull() ? QStringLiteral("nothing") : shown(read));
        return;
    }
    if (sent.isObject()) {
        const QJsonObject object = sent.toObject();
        const QJsonObject readObject = read.toObject();
        // Goes through the keys that were sent, so a key found only in the record's writing is not
        // compared. The path grows with each step: starting from an empty text, the name of a
        // first element is reported as .value[0].Name.
        for (auto it = object.begin(); it != object.end(); ++it)
            compare(where + QLatin1Char('.') + it.key(), it.value(), readObject.value(it.key()), faults);
    } else if (sent.isArray()) {
        const QJsonArray array = sent.toArray();
        const QJsonArray readArray = read.toArray();
        // Lists of different length give one fault and are not compared further, since from the
        // first missing element on, each would be held against the wrong partner.
        if (array.size() != readArray.size()) {
            faults << QStringLiteral("%1: sent %2 elements, read %3").arg(where).arg(array.size()).arg(readArray.size());
            return;
        }
        for (qsizetype i = 0; i < array.size(); ++i)
            compare(where + QStringLiteral("[%1]").arg(i), array.at(i), readArray.at(i), faults);
    } else if (sent.isString() ? !sameText(sent.toString(), read.toString()) : sent != read) {
        // Only texts get the tolerance of sameText. Numbers and booleans have to be equal exactly.
        faults << QStringLiteral("%1: sent %2, read %3").arg(where, shown(sent), shown(read));
    }
}

// The values at a path of keys; "*" takes every element of a list.
void valuesAt(const QJsonValue& value, QStringList path, QList<QJsonValue>& found)
{
    // The path is passed by value, so every call shortens a copy of its own. That matters for "*",
    // where all the elements must go on with the same remaining keys. A missing key ends as one
    // undefined value in found, while an empty list adds nothing at all; readBack takes both as
    // not read.
    if (path.isEmpty()) {
        found.append(value);
        return;
    }
    const QString key = path.takeFirst();
    if (key == QLatin1String("*")) {
        // toArray() of anything but a list is empty, so a "*" in the wrong place finds no values
        // instead of failing here.
        for (const QJsonValue& element : value.toArray())
            valuesAt(element, path, found);
    } else {
        valuesAt(value.toObject().value(key), path, found);
    }
}

// The faults of one reply read as R, and the shown values (paths of keys) it lacks.
template <RecordType R>
QStringList readBack(const QByteArray& body, const QStringList& shownValues)
{
    // The body is taken apart twice: as plain JSON, which is what was sent, and by decodeRecord,
    // which is what the app makes of it. The two are then compared by keys, so no row has to list
    // the expected values.
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    const auto record = decodeRecord<R>(body);
    // A body that does not decode is one fault on its own; there would be nothing to compare it
    // with.
    if (!record)
        return {QStringLiteral("no record")};
    // With true the record also writes the fields it has not set, as null. Compare relies on this
    // to tell a value that was lost from a key the record does not know.
    const QJsonObject read = toJSONObject(*record, true);
    QStringList faults;
    compare(QString(), sent, read, faults);
    // Compare alone would accept a reply that leaves a value out, as it only follows what was
    // sent. These paths name what must be there. "value.*.Name" asks for the name in every element
    // under value, and an empty list fails, because all_of would otherwise be true for no
    // elements.
    for (const QString& path : shownValues) {
        QList<QJsonValue> values;
        valuesAt(read, path.split(QLatin1Char('.')), values);
        const bool set = !values.isEmpty() && std::all_of(values.begin(), values.end(), [](const QJsonValue& value) {
            // Zero, in either form, and an empty text count as not read, since they are also what
            // a field holds when nothing was filled in. A path may therefore be listed only if
            // every element of the reply has a real value there.
            return !value.isNull() && !value.isUndefined() && value != QJsonValue(QString()) && value != QJsonValue(0)
                && value != QJsonValue(QStringLiteral("0"));
        });
        if (!set)
            faults << QStringLiteral("%1: not read").arg(path);
    }
    return faults;
}

// Starts an operation with a completion of T and waits for it.
template <class T, class Start>
bool completes(Start start)
{
    // T has to be named by the caller because start takes its completion as auto and gives nothing
    // to deduce it from. Only the fact that an answer came is returned: an operation that
    // completes with a null pointer or a refusal still counts, and its reply is judged afterwards
    // by readBack.
    auto done = outcome<T>();
    start(done->completion());
    return done->wait();
}
}

// A single test holds one long table instead of a slot for each operation, because the rows build
// on each other: the sign-in, a sale that is then looked up, a work order loaded and then saved, a
// container saved, listed and deleted. A new row goes after those whose results it uses, and one
// that changes or deletes something goes after those that still read it.
class StoreReplyTypesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First the ids and requests are picked from the store's data, then the table is written, and
    // only at the end do its rows run in order. For each, the operation runs through the
    // StateController, the reply that left the office is caught on the way, and that body is read
    // again through the record named in the row. Faults are gathered over all rows and reported
    // together.
    void everyReplyReadsAsSent()
    {
        // One store and one controller for the whole table; what a row leaves in either is there
        // for the next.
        SimulatedStore store;
        StateController& state = store.connect();
        const sim::StoreData& data = store.office->data();
        // The stock side's records, filled as the rows run.
        auto box = std::make_shared<ProductContainer>();
        // Set by loadEntranceGoods, then replaced by the fuller record of
        // loadEntranceGoodsDetails, whose rows are posted after that. The lambdas hold it by
        // reference, so each sees what the one before has left.
        std::shared_ptr<EntranceGoods> delivery;
        // Each reply as it left the simulator, by the path it answered.
        QHash<QByteArray, QByteArray> replies;
        store.server.onRequest(
            [](const FakeHttpServer::Request& request) {
                // The geocoder is let in by its own path, as it lies outside the path of the back
                // office; without it the two place rows would have no recorded reply.
                return request.path.startsWith("/Ostrela/v4/") || request.path == sim::BackOffice::geocoderPath.toUtf8();
            },
            [&](const FakeHttpServer::Request& request) {
                // The office answers as usual and its reply is passed on untouched, so the app
                // works with the same bytes that readBack checks.
                const FakeHttpServer::Reply reply = store.office->answer(request);
                // Only the last part of the path is the key, so several operations share one:
                // Orders, Load, Companies and json, for example. A later reply replaces an earlier
                // one, which is why the loop clears the key before each row.
                replies.insert(request.path.mid(request.path.lastIndexOf('/') + 1), reply.body);
                return reply;
            });

        const QJsonObject frame = data.productByCode(QStringLiteral("MON0003")).value();
        const QString frameBarcode = frame.value(QLatin1String("Barcode")).toString();
        // The customer has to have all that the rows take from it: a contact id, a fidelity card,
        // a fiscal code and a first prescription. Another position in the list will only do if
        // that customer has them too.
        const QJsonObject customer = data.customers().at(4).toObject();
        const QString contactId = customer.value(QLatin1String("ContactId")).toString();
        const QString card = customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString();
        const QJsonObject pastReceipt = data.pastReceipts().at(0).toObject();
        const QString receiptId = pastReceipt.value(QLatin1String("ReceiptId")).toString();
        // The first ten characters are the date without the time, the form in which
        // loadReceiptsOfDay is given its day.
        const QString receiptDay = pastReceipt.value(QLatin1String("Day")).toString().left(10);
        const QString orderId = data.workOrders().at(0).toObject().value(QLatin1String("OrderId")).toString();
        QString documentId;
        for (const QJsonValue& document : data.documents()) {
            // The loop does not stop at a match, so the last document of the customer is the one
            // kept. If there were none, documentId would stay empty.
            if (document.toObject().value(QLatin1String("ContactId")).toString() == contactId)
                documentId = document.toObject().value(QLatin1String("DocumentId")).toString();
        }
        // The first kit's product, and an order delivered with its delivery action.
        const QString kitProductId = data.itemTemplates().at(0).toObject().value(QLatin1String("ProductId")).toString();
        QString deliveredOrderId;
        QString deliveryActionId;
        for (const QJsonValue& action : data.workOrderActions()) {
            // Here the first match is kept: once deliveryActionId is filled, the later actions are
            // passed over. The order's id is taken from the same action, so the two belong
            // together when the action is looked up and then removed.
            if (deliveryActionId.isEmpty() && action.toObject().value(QLatin1String("ActionType")).toString() == QLatin1String("RVS")) {
                deliveryActionId = action.toObject().value(QLatin1String("OrderActionId")).toString();
                deliveredOrderId = action.toObject().value(QLatin1String("OrderId")).toString();
            }
        }
        // Added before any row runs, so that the list of pending payments has an entry and the row
        // that accepts a payment has an id to name.
        const QString satispayId = store.office->addSatispayPayment(QStringLiteral("Lia Conti"), 12.5);
        // A sale of the frame to the customer, priced by the engine and then saved.
        auto cart = std::make_shared<PromoShoppingCart>();
        cart->storeId = 1;
        cart->cashRegister = 1;
        cart->transactionNumber = 1;
        cart->transactionSign = 1;
        // With the contact set, the sale belongs to the customer whose card and vouchers other
        // rows ask for.
        cart->contactId = QUuid::fromString(contactId);
        cart->transactionTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        auto item = std::make_shared<PromoCartItem>();
        item->rowNumber = 1;
        item->productCode = QStringLiteral("MON0003");
        // Price and row value start out equal, with no discount. The same cart goes first to
        // calculatePromotions and then to saveShoppingCart, so both work on one object.
        item->originalUnitValueVatIncluded = frame.value(QLatin1String("SalePrice")).toDouble();
        item->netRowValueVatIncluded = item->originalUnitValueVatIncluded;
        item->quantity = 1;
        cart->items.append(item);
        auto cash = std::make_shared<Payment>();
        cash->paymentTypeId = 1;
        // The cash covers the full price of the single piece, so the payment matches the sale as
        // it is set up here.
        cash->amount = item->originalUnitValueVatIncluded;
        cart->payments.append(cash);
        // Filled by the saveShoppingCart row and used by the next one to read the receipt of that
        // sale.
        std::shared_ptr<TransactionResponse> saved;
        // The geocoding service on the same server, asked with the store's places key.
        UserDefaults::standard().setString(SettingsController::Keys::geocodingService,
                                           QStringLiteral("http://") + backoffice_testing::hostOf(store.server));
        // The key comes from the same setup the simulated service belongs to, not from a constant,
        // so the two cannot drift apart.
        DefaultsController::shared().googleApiKey = data.setup().value(QLatin1String("APIKeyGooglePlaces")).toString();
        const QString fiscalCode = customer.value(QLatin1String("FiscalCode")).toString();
        // A past receipt with a customer, to invoice and mail.
        QJsonObject invoicedReceipt;
        for (const QJsonValue& receipt : data.pastReceipts()) {
            // Not every receipt has a customer, and an invoice needs one. The first that has a
            // ContactId is kept; the check for an empty object stops later ones from replacing it.
            if (invoicedReceipt.isEmpty() && receipt.toObject().contains(QLatin1String("ContactId")))
                invoicedReceipt = receipt.toObject();
        }
        // The request names the receipt and its own customer, both from invoicedReceipt, and not
        // the customer chosen above, who may be another.
        const auto invoiceRequest = InvoiceRequest::init();
        invoiceRequest->storeId = 1;
        invoiceRequest->cashRegister = 1;
        invoiceRequest->receiptId = QUuid::fromString(invoicedReceipt.value(QLatin1String("ReceiptId")).toString());
        invoiceRequest->contactId = QUuid::fromString(invoicedReceipt.value(QLatin1String("ContactId")).toString());
        auto attachment = std::make_shared<EmailAttachment>();
        attachment->document = QStringLiteral("JVBERi0xLjQK");
        attachment->name = QStringLiteral("Invoice.pdf");
        const auto mail = EmailRequest::init(QStringLiteral("anna@example.com"), QStringLiteral("EMAIL_INV"),
                                             QList<std::shared_ptr<EmailAttachment>>{attachment});
        const auto sender = std::make_shared<EIAddSenderRequest>();
        sender->name = QStringLiteral("Studio Rossi");
        sender->fiscalCode = QStringLiteral("RSSMRA70A01H501U");
        sender->email = QStringLiteral("fatture@rossi.it");
        sender->telephone = QStringLiteral("06 1234567");
        sender->senderType = QStringLiteral("I");
        const auto health = HealthInsuranceRequest::init();
        health->senderCompanyId = 1;
        // Counted back from the day of the simulated data and not from the computer's clock, so
        // the year always covers the receipts that data holds around its own day.
        health->dateFrom = QDateTime(data.today().addYears(-1), QTime(0, 0));

        // One operation and how its reply is checked. Since run and read are separate, the loop
        // can make sure that a reply was caught before it tries to read it.
        struct Row
        {
            // Used only to begin the fault messages. Where one operation has several rows, a word
            // in brackets tells them apart.
            const char* operation;
            QByteArray path; // the last part of the path it asks
            // Starts the operation, waits for it, and tells whether it completed. It is called
            // when the loop reaches the row, not when the table is built, so it sees what earlier
            // rows have left in the captured variables.
            std::function<bool()> run;
            // Every readBack<R> has the same signature whatever its record, so a plain function
            // pointer lets one list hold rows for many record types.
            QStringList (*read)(const QByteArray&, const QStringList&);
            // Left empty where nothing is required beyond reading as sent. The reply is still
            // compared in full, but a value it leaves out is then not noticed.
            QStringList shownValues;
        };
        const QList<Row> rows{
            {"validateUser", "ValidateUser",
             [&] {
                 // The sign-in comes first because later rows depend on the user it leaves in the
                 // settings. The completion is wrapped so that those settings are written before
                 // the operation counts as done.
                 return completes<std::shared_ptr<UserValidationResponse>>([&](auto done) {
                     state.validateUser(QStringLiteral("demo"), QStringLiteral("Vista2026"), false,
                                        [done](std::shared_ptr<UserValidationResponse> reply) {
                                            // Signed in, as the login screen leaves it.
                                            SettingsController::shared().setUserSettings(reply);
                                            UserDefaults::standard().setString(SettingsController::Keys::loggedInUserName,
                                                                               QStringLiteral("demo"));
                                            // Without a reply or an id nothing is stored. The id
                                            // is written without braces and in upper case;
                                            // saveStoreDayClose gets it back through
                                            // DeviceSettings.
                                            if (reply && reply->userId)
                                                UserDefaults::standard().setString(
                                                    SettingsController::Keys::loggedInUserId,
                                                    reply->userId->toString(QUuid::WithoutBraces).toUpper());
                                            // Called last: completes() stops waiting at this
                                            // point, and the next row may start at once.
                                            done(reply);
                                        });
                 });
             },
             &readBack<UserValidationResponse>, {"CurrencyId", "CompanyId", "StoreSetup_Result.ReceiptHeader"}},
            {"loadStoreSetupSettings", "GetSettingsFromStoreSetup",
             [&] { return completes<std::shared_ptr<StoreSetup_Result>>([&](auto done) { state.loadStoreSetupSettings(done); }); },
             &readBack<StoreSetup_Result>, {"ReceiptHeader"}},
            {"loadCompany", "Companies",
             [&] { return completes<std::shared_ptr<Company>>([&](auto done) { state.loadCompany(done); }); },
             &readBack<CompaniesResponse>, {"value.*.Name"}},
            {"loadStores", "Stores",
             [&] { return completes<bool>([&](auto done) { state.loadStores(backoffice_testing::hostOf(store.server), std::nullopt, done); }); },
             &readBack<StoresResponse>, {"value.*.Name"}},
            {"loadUsersAndRoles", "WSGetUserAndRole",
             [&] {
                 // The completion's type is spelt out in full here, optional and list included,
                 // because it must be the very type the operation answers with.
                 return completes<std::optional<QList<std::shared_ptr<UserRole>>>>(
                     [&](auto done) { state.loadUsersAndRoles(std::nullopt, done); });
             },
             &readBack<UserRolesResponse>, {"value.*.UserName"}},
            {"loadPaymentTypes", "PosPaymentTypes",
             [&] { return completes<bool>([&](auto done) { state.loadPaymentTypes(done); }); },
             &readBack<PaymentTypesResponse>, {"value.*.Name", "value.*.PosPaymentTypeId"}},
            {"loadVats", "Vats", [&] { return completes<bool>([&](auto done) { state.loadVats(std::nullopt, done); }); },
             &readBack<VatsResponse>, {"value.*.Name"}},
            {"loadCountryVats", "CountryVats", [&] { return completes<bool>([&](auto done) { state.loadCountryVats(done); }); },
             &readBack<CountryVatsResponse>, {"value.*.FiscalPrinterDepartment"}},
            {"loadProductFamilies", "ProductFamilies",
             [&] { return completes<bool>([&](auto done) { state.loadProductFamilies(std::nullopt, done); }); },
             &readBack<ProductFamiliesResponse>, {"value.*.Name"}},
            {"loadProductSubfamilies", "ProductSubfamilies",
             [&] {
                 return completes<bool>([&](auto done) {
                     // The family is that of the frame, so the reply has subfamilies to show; an
                     // empty list would fail the required name.
                     state.loadProductSubfamilies(frame.value(QLatin1String("ProductFamilyId")).toInteger(), std::nullopt, done);
                 });
             },
             &readBack<ProductSubfamiliesResponse>, {"value.*.Name"}},
            {"loadBarcodeInfo", "WSBarcodeInfo",
             [&] { return completes<std::optional<bool>>([&](auto done) { state.loadBarcodeInfo(frameBarcode, done); }); },
             &readBack<WSBarcodeInfoResponse>, {"value.*.SalePrice", "value.*.VatRate"}},
            {"loadStyleInfoByStyleId", "WSStyleInfo",
             [&] {
                 // This row and the next ask the same path, WSStyleInfo, once by the style's
                 // number and once by the product's code. Both replies are read through the record
                 // used for barcodes.
                 return completes<std::optional<bool>>(
                     [&](auto done) { state.loadStyleInfoByStyleId(frame.value(QLatin1String("StyleId")).toInteger(), done); });
             },
             &readBack<WSBarcodeInfoResponse>, {"value.*.SalePrice"}},
            {"loadStyleInfoByCode", "WSStyleInfo",
             [&] {
                 return completes<std::optional<bool>>([&](auto done) { state.loadStyleInfoByCode(QStringLiteral("MON0003"), done); });
             },
             &readBack<WSBarcodeInfoResponse>, {"value.*.SalePrice"}},
            {"getProductIcon", "WSProductsView",
             [&] {
                 // The operation ends in a QImage, but what is checked is the reply it was made
                 // from, which must have an ImageIcon in every element.
                 return completes<std::optional<QImage>>([&](auto done) { state.getProductIcon(QStringLiteral("MON0003"), done); });
             },
             &readBack<WSProductsViewResponse>, {"value.*.ImageIcon"}},
            {"loadProductImages", "ProductImages",
             [&] {
                 return completes<bool>(
                     [&](auto done) { state.loadProductImages(frame.value(QLatin1String("ProductId")).toString(), done); });
             },
             &readBack<ProductImagesResponse>, {"value.*.ProductImage"}},
            {"decodeBarcode", "DecodeBarcode",
             [&] {
                 // The decoder is asked about three kinds of code in turn: a product's barcode, a
                 // customer's card and a voucher. Only the product must show a price, so the other
                 // two rows name no required values.
                 return completes<std::shared_ptr<DecodeBarcodeResult>>(
                     [&](auto done) { state.decodeBarcode(DecodeBarcodeRequest::init(frameBarcode, nullptr), done); });
             },
             &readBack<DecodeBarcodeResult>, {"ResultObject.SalePrice"}},
            {"decodeBarcode (card)", "DecodeBarcode",
             [&] {
                 return completes<std::shared_ptr<DecodeBarcodeResult>>(
                     [&](auto done) { state.decodeBarcode(DecodeBarcodeRequest::init(card, nullptr), done); });
             },
             &readBack<DecodeBarcodeResult>, {}},
            {"decodeBarcode (voucher)", "DecodeBarcode",
             [&] {
                 return completes<std::shared_ptr<DecodeBarcodeResult>>(
                     [&](auto done) { state.decodeBarcode(DecodeBarcodeRequest::init(QStringLiteral("REGALO50"), nullptr), done); });
             },
             &readBack<DecodeBarcodeResult>, {}},
            {"decodeStylesAndBarcode", "DecodeBarcode",
             [&] {
                 // A different request of the same short name, from another namespace. It goes to
                 // the same DecodeBarcode path, yet its reply is read through the matching
                 // DecodeStylesAndBarcodes result, so the two records are checked separately.
                 auto request = std::make_shared<DecodeStylesAndBarcodes::DecodeBarcodeRequest>();
                 request->barcode = frameBarcode;
                 request->storeId = 1;
                 return completes<std::shared_ptr<DecodeStylesAndBarcodes::DecodeBarcodeResult>>(
                     [&](auto done) { state.decodeStylesAndBarcode(request, done); });
             },
             &readBack<DecodeStylesAndBarcodes::DecodeBarcodeResult>, {}},
            {"calculatePromotions", "ShoppingCartV2",
             [&] {
                 // Has to run before the sale is saved, as the next row sends the same cart.
                 return completes<std::shared_ptr<PromoEngineResponse>>([&](auto done) { state.calculatePromotions(cart, done); });
             },
             &readBack<PromoEngineResponse>, {}},
            {"saveShoppingCart", "SaveShoppingCart",
             [&] {
                 return completes<std::shared_ptr<TransactionResponse>>([&](auto done) {
                     // Wraps the completion to keep the reply, since the id of the transaction
                     // exists only once the sale is saved. It is stored before done is called, so
                     // the next row finds it.
                     state.saveShoppingCart(cart, [&saved, done](std::shared_ptr<TransactionResponse> reply) {
                         saved = reply;
                         done(reply);
                     });
                 });
             },
             &readBack<TransactionResponse>, {"TransactionId"}},
            {"getReceipt (the sale)", "Receipts",
             [&] {
                 // Reads back the sale saved just before, by its transaction id. If that save gave
                 // no reply, an empty id is asked for instead of using a null pointer, and the
                 // fault shows up in this row too.
                 return completes<std::shared_ptr<Receipt>>(
                     [&](auto done) { state.getReceipt(saved ? saved->transactionId.toString(QUuid::WithoutBraces) : QString(), done); });
             },
             &readBack<ReceiptsResponse>, {"value.*.TotalAmount", "value.*.CreateTime"}},
            {"getNextTransactionNumber", "GetNextTransactionNumber",
             [&] { return completes<bool>([&](auto done) { state.getNextTransactionNumber(done); }); },
             &readBack<IntegerResponse>, {"value"}},
            {"getNextProgressive", "GetNextProgressiveAndIncrement",
             [&] {
                 return completes<std::optional<qint64>>([&](auto done) { state.getNextProgressive(QStringLiteral("WorkOrders"), done); });
             },
             &readBack<DefaultResponse>, {"ResultCode"}},
            {"getServiceVersion", "GetVersion", [&] { return completes<bool>([&](auto done) { state.getServiceVersion(done); }); },
             &readBack<StringResponse>, {"value"}},
            {"validateFiscalCodeCheckDigit", "ValidateFiscalCodeCheckDigit",
             [&] {
                 return completes<bool>([&](auto done) {
                     // The customer's own fiscal code is used, so the answer must be true: the
                     // record's value has to be set, and it is compared with what was sent.
                     state.validateFiscalCodeCheckDigit(customer.value(QLatin1String("FiscalCode")).toString(), done);
                 });
             },
             &readBack<ValidateFiscalCodeCheckDigitResponse>, {"value"}},
            {"registerNewUser", "RegisterNewUser",
             [&] {
                 return completes<WriteOutcome>([&](auto done) {
                     state.registerNewUser(QStringLiteral("Ottica Nuova"), QStringLiteral("01234567890"), QStringLiteral("Como"),
                                           QStringLiteral("nuova@example.com"), QStringLiteral("031 555 0101"),
                                           QStringLiteral("Nuova2026"), done);
                 });
             },
             &readBack<StoreInformationResponse>, {"UserId", "StoreId"}},
            {"loadDiscountCauses", "DiscountCauses",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<DiscountCauses>>>>(
                     [&](auto done) { state.loadDiscountCauses(std::nullopt, done); });
             },
             &readBack<DiscountCausesResponse>, {"value.*.Name"}},
            {"loadVoucherGenerators", "VoucherGenerators",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<VoucherGenerators>>>>(
                     [&](auto done) { state.loadVoucherGenerators(done); });
             },
             &readBack<VoucherGeneratorsResponse>, {"value.*.Name", "value.*.CodeAssignmentMode"}},
            {"validateVoucher", "1",
             [&] {
                 // The path asked ends in "1", which is therefore the key under which this reply
                 // is caught. The voucher is the one the decoder was shown above.
                 auto request = std::make_shared<ValidateVoucherRequest>();
                 request->voucherCode = QStringLiteral("REGALO50");
                 return completes<std::shared_ptr<ValidateVoucherResponse>>([&](auto done) { state.validateVoucher(request, done); });
             },
             &readBack<ValidateVoucherResponse>, {"VoucherInfo.VoucherCode"}},
            {"createVoucher", "CreateVoucher",
             [&] {
                 // Makes a new voucher from a generator named by its code, where the welcome
                 // voucher further down depends on a generator named by its id in the store's
                 // setup.
                 auto request = std::make_shared<CreateVoucherRequest>();
                 request->voucherGeneratorCode = QStringLiteral("REGALO");
                 request->amount = 75;
                 request->transactionNumber = 1;
                 return completes<std::shared_ptr<CreateVoucherResponse>>([&](auto done) { state.createVoucher(request, done); });
             },
             &readBack<CreateVoucherResponse>, {"VoucherInfo.VoucherCode"}},
            {"getFidelityCardInfo", "GetCardInfo",
             [&] {
                 // The card is that of the customer picked at the top, so a card the office knows
                 // is asked for.
                 return completes<std::shared_ptr<FidelityResponse>>(
                     [&](auto done) { state.getFidelityCardInfo(std::make_shared<GetCardInfoRequest>(card), done); });
             },
             &readBack<FidelityResponse>, {}},
            {"getRedemptionRules", "GetRedemptionRules",
             [&] {
                 return completes<WriteOutcome>(
                     [&](auto done) { state.getRedemptionRules(std::make_shared<GetRedemptionRulesRequest>(card, 300), done); });
             },
             &readBack<GetRedemptionRulesResponse>, {}},
            {"requestVirtualFidelity", "RequestVirtualFidelity",
             [&] {
                 auto request = std::make_shared<RegisterClientFidelityRequest>();
                 request->firstName = QStringLiteral("Nora");
                 request->lastName = QStringLiteral("Valli");
                 return completes<WriteOutcome>([&](auto done) { state.requestVirtualFidelity(request, done); });
             },
             &readBack<RegisterClientFidelityResponse>, {"Barcode"}},
            {"tryGenerateWelcomeVoucher", "TryGenerateWelcomeVoucherForContact",
             [&] {
                 // A store whose setup names its welcome-voucher generator.
                 store.office->data().setSetupValue(QStringLiteral("WelcomeVoucherGeneratorId"), QStringLiteral("1"));
                 // The setup value written just above stays for the rest of the run, as the store
                 // is shared by all rows.
                 auto request = std::make_shared<WelcomeVoucherRequest>();
                 request->contactId = contactId;
                 return completes<WriteOutcome>([&](auto done) { state.tryGenerateWelcomeVoucher(request, done); });
             },
             &readBack<WelcomeVoucherResponse>, {"VoucherCode"}},
            {"loadContactVouchers", "GetContactVouchers",
             [&] {
                 // Comes after the welcome voucher was asked for the same contact. No value is
                 // required, so the row does not depend on that request having made one.
                 auto request = std::make_shared<ContactVouchersRequest>();
                 request->contactId = contactId;
                 return completes<std::shared_ptr<ContactVouchersResponse>>([&](auto done) { state.loadContactVouchers(request, done); });
             },
             &readBack<ContactVouchersResponse>, {}},
            {"loadFidelityCardTypes", "GetFidelityCardTypes",
             [&] { return completes<bool>([&](auto done) { state.loadFidelityCardTypes(done); }); },
             &readBack<FidelityCardTypeEngineResponse>, {"FidelityCardTypes.*.SpendAmountForPoint"}},
            {"loadSatispayPendingPayments", "GetPendingPaymentsList",
             [&] {
                 // Runs before the payment is accepted, while the one added at the top is still
                 // waiting.
                 return completes<std::shared_ptr<GetPendingPaymentsResponse>>(
                     [&](auto done) { state.loadSatispayPendingPayments(false, done); });
             },
             &readBack<GetPendingPaymentsResponse>, {}},
            {"acceptSatispayPayment", "AcceptPayment",
             [&] { return completes<WriteOutcome>([&](auto done) { state.acceptSatispayPaymentWrite(satispayId, done); }); },
             &readBack<DefaultResponse>, {}},
            {"requestTerminalPayment", "WSExchangeAmount",
             [&] {
                 return completes<std::shared_ptr<PTTransactionResult>>([&](auto done) { state.requestTerminalPayment(42.5, done); });
             },
             &readBack<PTTransactionResult>, {}},
            {"loadReceiptsOfDay", "Receipts",
             [&] { return completes<bool>([&](auto done) { state.loadReceiptsOfDay(receiptDay, done); }); },
             &readBack<ReceiptsResponse>, {"value.*.TotalAmount", "value.*.Contacts2.LastName"}},
            {"loadReceiptPayments", "ReceiptPayments",
             [&] {
                 // The type of each payment lies in a nested object, PosPaymentTypes, and its name
                 // is required; it would be missing if the query did not ask for the related
                 // record.
                 return completes<QList<std::shared_ptr<ReceiptPayment>>>(
                     [&](auto done) { state.loadReceiptPayments(receiptId, done); });
             },
             // The payments' types, as the query selects them.
             &readBack<ReceiptPaymentResponse>, {"value.*.PosPaymentTypes.Name"}},
            {"loadReceiptMovements", "WSMovementsView",
             [&] { return completes<bool>([&](auto done) { state.loadReceiptMovements(QUuid::fromString(receiptId), done); }); },
             &readBack<MovementsResponse>, {"value.*.NetRowValueVatIncluded"}},
            {"loadFiscalDayCloses", "FiscalDayClosesViewer",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<FiscalDayClosesViewer>>>>([&](auto done) {
                     // The range is counted back from the data's own day. It has to contain at
                     // least one close, because the required values fail on an empty list.
                     state.loadFiscalDayCloses(data.today().addDays(-21).toString(Qt::ISODate), data.today().toString(Qt::ISODate), done);
                 });
             },
             &readBack<FiscalDayClosesViewerResponse>, {"value.*.FiscalDayCloseId", "value.*.User"}},
            {"loadStoreDayCloses", "StoreDayCloses",
             [&] {
                 // Three unset limits, so the closes are not narrowed down. The required cause
                 // code is under moneyMovements, at the top level of the reply and not under
                 // value.
                 return completes<std::shared_ptr<StoreDayClosesResponse>>(
                     [&](auto done) { state.loadStoreDayCloses(std::nullopt, std::nullopt, std::nullopt, done); });
             },
             &readBack<StoreDayClosesResponse>, {"moneyMovements.*.CauseCode"}},
            {"saveStoreDayClose", "StoreDayCloses",
             [&] {
                 auto close = StoreDayClosesRequest::init();
                 close->storeId = 1;
                 close->cashRegister = 1;
                 // The user stored by the sign-in row. If that failed, a null id is sent, so this
                 // line has no missing value to trip over.
                 close->userId = DeviceSettings::loggedInUserId().value_or(QUuid());
                 // The values are set apart from their defaults, one of them negative, so that the
                 // sign and the decimals are part of what is sent and read.
                 close->cashDifference = -2.5;
                 close->notes = QStringLiteral("Resto sbagliato");
                 close->vat1Value = 120.5;
                 return completes<WriteOutcome>([&](auto done) { state.saveStoreDayClose(close, done); });
             },
             &readBack<StoreDayClosesResponse>, {"storeDayCloseId", "notes", "moneyMovements.*.Amount"}},
            {"loadSales", "WSSalesView",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<Sales>>>>([&](auto done) { state.loadSales(done); });
             },
             &readBack<SalesResponse>, {"value.*.Year", "value.*.Month", "value.*.Total"}},
            {"loadFamilySales", "WSFamilySalesView",
             [&] {
                 // Read through the record for a customer's bestsellers, although these are sales
                 // by family. The required values include the family's id and name, so that use of
                 // the record is checked as well.
                 return completes<QList<std::shared_ptr<ContactBestseller>>>([&](auto done) { state.loadFamilySales(done); });
             },
             &readBack<ContactBestsellerResponse>,
             {"value.*.CreateTime", "value.*.ProductFamilyId", "value.*.ProductFamilyName", "value.*.SalesNetValue"}},
            {"loadCommissions", "WSCommissionsView",
             [&] {
                 return completes<bool>([&](auto done) {
                     // A week back from the data's day; each commission in the reply must have its
                     // day and an amount other than zero.
                     state.loadCommissions(data.today().addDays(-7).toString(Qt::ISODate), data.today().toString(Qt::ISODate), done);
                 });
             },
             &readBack<CommissionsResponse>, {"value.*.Day", "value.*.SalesAmount"}},
            {"searchWorkOrders", "Orders",
             [&] { return completes<std::optional<bool>>([&](auto done) { state.searchWorkOrders(nullptr, 20, 0, std::nullopt, done); }); },
             &readBack<WorkOrdersResponse>, {"value.*.Contacts.LastName"}},
            {"loadWorkOrder", "Orders",
             [&] {
                 // A bare order holding only its id is enough to start: loadWorkOrder works on
                 // state._workOrder. The rows for details, actions, saving, confirming and the
                 // advance all go on with that order, so they have to stay behind this one.
                 state._workOrder = std::make_shared<WorkOrder>();
                 state._workOrder->OrderId = orderId;
                 return completes<bool>([&](auto done) { state.loadWorkOrder(done); });
             },
             &readBack<WorkOrdersResponse>, {}},
            {"loadWorkOrderDetails", "OrderDetails",
             [&] { return completes<bool>([&](auto done) { state.loadWorkOrderDetails(state._workOrder, done); }); },
             &readBack<WorkOrderDetailsResponse>, {}},
            {"loadWorkOrderActions", "OrderActions",
             [&] { return completes<bool>([&](auto done) { state.loadWorkOrderActions(state._workOrder, done); }); },
             &readBack<WorkOrderActionsResponse>, {}},
            {"saveWorkOrder", "SaveWorkOrder",
             [&] {
                 // As the detail screen sends it: with the sale's store and till.
                 state._workOrder->workOrderSale->StoreId = 1;
                 state._workOrder->workOrderSale->CashRegister = 1;
                 // Sends the order as the three loading rows left it, apart from the store and
                 // till set on its sale.
                 return completes<WriteOutcome>([&](auto done) { state.saveWorkOrder(state._workOrder, done); });
             },
             &readBack<DefaultResponse>, {"ResultMessage"}},
            {"confirmOrderAndDetails", "ConfirmOrderAndDetails",
             [&] { return completes<bool>([&](auto done) { state.confirmOrderAndDetails(done); }); },
             &readBack<BooleanResponse>, {"value"}},
            {"getWorkOrderSMSMessage", "GetSMSMessage",
             [&] {
                 // Asks only for the text of the message. Sending it is the next row, with a
                 // request type of its own that also carries the text.
                 auto request = std::make_shared<WOSMSMessageRequest>();
                 request->StoreId = 1;
                 request->CashRegister = 1;
                 request->OrderId = orderId;
                 return completes<WriteOutcome>([&](auto done) { state.getWorkOrderSMSMessage(request, done); });
             },
             &readBack<WOSMSMessageResponse>, {"Message"}},
            {"sendWorkOrderSMS", "SendSMSNotification",
             [&] {
                 auto request = std::make_shared<WOSendSMSRequest>();
                 request->StoreId = 1;
                 request->CashRegister = 1;
                 request->OrderId = orderId;
                 request->Message = QStringLiteral("Pronti il 17/12/2026");
                 return completes<WriteOutcome>([&](auto done) { state.sendWorkOrderSMS(request, done); });
             },
             &readBack<DefaultResponse>, {}},
            {"saveWorkOrderTransaction", "SaveWorkOrder",
             [&] {
                 // An advance of 20.00 in cash on the order.
                 auto advance = state._workOrder->copy();
                 // From here on the work is done on the copy: its rows and actions are cleared, so
                 // only the payment is sent, while the lists loaded in state._workOrder are left
                 // alone.
                 auto cash = std::make_shared<PaymentType>();
                 cash->Code = QStringLiteral("CASH");
                 cash->PosPaymentTypeId = 1;
                 const auto payment = Payment::initWithPaymentType(cash, 20);
                 advance->OrderDetail.clear();
                 advance->OrderAction.clear();
                 advance->payments = {payment};
                 // The same payment object is put both in the order and in its sale, so the amount
                 // cannot differ between the two.
                 advance->workOrderSale->payments = {payment};
                 advance->workOrderSale->StoreId = 1;
                 advance->workOrderSale->CashRegister = 1;
                 advance->workOrderSale->ActionType = QStringLiteral("RA1");
                 // The total is that of the whole order, while the payment and the voucher value
                 // are the 20 paid now. An advance is thus sent with both figures, and they are
                 // not meant to be equal.
                 advance->workOrderSale->TotalAmount = advance->NetValueVatIncluded;
                 advance->workOrderSale->TransactionNumber = 7;
                 advance->workOrderSale->TransactionSign = 1;
                 advance->workOrderSale->VoucherValue = 20;
                 // Goes to SaveWorkOrder like the plain save above, but its reply is read as a
                 // TransactionResponse, with the id and number of a transaction in place of a
                 // message.
                 return completes<WriteOutcome>([&](auto done) { state.saveWorkOrderTransaction(advance, done); });
             },
             &readBack<TransactionResponse>, {"TransactionId", "TransactionNumber"}},
            {"tryUseVoucher", "TryUseVoucher",
             [&] { return completes<std::shared_ptr<UseVoucherResult>>([&](auto done) { state.tryUseVoucher(done); }); },
             &readBack<UseVoucherResult>, {}},
            {"getDocumentData", "WSDocumentsView",
             [&] {
                 // Asks for one document of one customer, found at the top by the same ContactId,
                 // so the two ids belong together.
                 return completes<std::optional<QList<std::shared_ptr<Document>>>>(
                     [&](auto done) { state.getDocumentData(contactId, documentId, done); });
             },
             &readBack<DocumentsResponse>, {}},
            {"loadAttachmentTypes", "AttachmentTypes",
             [&] { return completes<bool>([&](auto done) { state.loadAttachmentTypes(done); }); },
             &readBack<DocumentTypesResponse>, {}},
            {"loadFilteredProducts", "LoadProducts",
             [&] {
                 // The frames of a brand, a page with the filters to choose from.
                 auto request = std::make_shared<ProductsFilterRequest>();
                 // The page and its filters come in a single reply. Every product in it must have
                 // a name, a code and an icon, not only the first, so the family chosen has to be
                 // one whose products all have pictures.
                 request->storeId = 1;
                 request->top = 100;
                 request->orderBy = QStringLiteral("SoldQuantity desc");
                 request->selectedFamilyIds = {frame.value(QLatin1String("ProductFamilyId")).toInteger()};
                 // Without this the reply would have no need to bring the producers, features and
                 // feature values, and six of the required paths lie in those lists.
                 request->shouldLoadFilters = true;
                 return completes<std::optional<bool>>([&](auto done) { state.loadFilteredProducts(request, done); });
             },
             &readBack<ProductsFilterResponse>,
             {"ProductsView.*.ProductName", "ProductsView.*.ProductCode", "ProductsView.*.ImageIcon", "ProductsCount",
              "ProducersView.*.ProducerName", "ProducersView.*.ProductsNumber", "FeaturesView.*.FeatureName",
              "FeatureValuesView.*.FeatureValue", "FeatureValuesView.*.ProductsNumber"}},
            {"getProductInfo", "WSProductInfo",
             [&] {
                 // The answer is a single product, but the reply carries it in a list under value
                 // like the other views, hence the "*" in the paths.
                 return completes<std::shared_ptr<CustomProduct>>(
                     [&](auto done) { state.getProductInfo(frame.value(QLatin1String("ProductId")).toString(), done); });
             },
             &readBack<CustomProductResponse>, {"value.*.ProductCode", "value.*.ProductName", "value.*.SalePrice"}},
            {"loadStyles", "WSStylesView",
             [&] {
                 return completes<bool>(
                     [&](auto done) { state.loadStyles(frame.value(QLatin1String("ProductId")).toString(), [done] { done(true); }); });
             },
             &readBack<WSStylesViewResponse>,
             {"value.*.StyleId", "value.*.ColorName", "value.*.SizeCode", "value.*.Barcode"}},
            {"searchContacts", "Contacts",
             [&] {
                 return completes<std::optional<bool>>([&](auto done) { state.searchContacts(100, 0, std::nullopt, done); });
             },
             &readBack<ContactsResponse>,
             {"value.*.LastName", "value.*.FiscalCode", "value.*.CreateTime"}},
            {"searchContactOnCentralDB", "SearchContactOnCentralDB",
             [&] {
                 // Leaves the contacts it finds in state._contacts, where the next row looks for
                 // the fiscal code to download.
                 return completes<bool>([&](auto done) { state.searchContactOnCentralDB(QStringLiteral("Brambilla"), done); });
             },
             &readBack<ContactsResponse>, {"value.*.FiscalCode", "value.*.BirthDate"}},
            {"downloadContactFromCentralDB", "DownloadContactFromCentralDB",
             [&] {
                 // Taken from the first contact the search has just found. An empty list or a
                 // contact without a code gives an empty text, so the row still runs and its reply
                 // decides.
                 const QString code = state._contacts.isEmpty() ? QString() : state._contacts.first()->FiscalCode.value_or(QString());
                 return completes<std::optional<bool>>([&](auto done) { state.downloadContactFromCentralDB(code, done); });
             },
             &readBack<BooleanResponse>, {"value"}},
            {"downloadContactByContactId", "DownloadContactByContactId",
             [&] {
                 // Searches again under another name, so that the download by id does not ask for
                 // the contact the row before has fetched. The && starts the download only once
                 // the search has completed, since it needs the list.
                 return completes<bool>([&](auto done) { state.searchContactOnCentralDB(QStringLiteral("Castelli"), done); })
                     && completes<std::optional<bool>>([&](auto done) {
                            // value(0) gives a null pointer for an empty list, where first() may
                            // not be called; the id is then sent empty.
                            state.downloadContactByContactId(state._contacts.value(0) ? state._contacts.value(0)->ContactId : QString(),
                                                             done);
                        });
             },
             &readBack<BooleanResponse>, {"value"}},
            {"searchContactDuplicates", "SearchContactDuplicates",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<ContactDuplicate>>>>([&](auto done) {
                     // Only the fiscal code is given and the other terms are left unset, so the
                     // duplicates found are matched by it. As the code is that of a known
                     // customer, at least one must come back.
                     state.searchContactDuplicates(std::nullopt, fiscalCode, std::nullopt, std::nullopt, std::nullopt,
                                                   std::nullopt, 1, false, false, done);
                 });
             },
             &readBack<ContactDuplicatesResponse>, {"value.*.LastName", "value.*.CardBarcode", "value.*.DuplicateKey"}},
            {"getFiscalCode", "GetFiscalCode",
             [&] {
                 return completes<std::optional<QString>>([&](auto done) {
                     // The birth date is given at noon, so a conversion between time zones less
                     // than twelve hours apart cannot move it to another day.
                     state.getFiscalCode(QStringLiteral("Nora"), QStringLiteral("Valli"), QStringLiteral("Como"), QStringLiteral("F"),
                                         QDateTime(QDate(1990, 5, 17), QTime(12, 0)), done);
                 });
             },
             &readBack<FiscalCodeResponse>, {"value"}},
            {"decodeFiscalCode", "DecodeFiscalCode",
             [&] {
                 // Takes the customer's code apart again. The date, the city, the region and the
                 // gender all have to come out of it.
                 return completes<std::shared_ptr<DecodeFiscalCodeResponse>>([&](auto done) { state.decodeFiscalCode(fiscalCode, done); });
             },
             &readBack<DecodeFiscalCodeResponse>, {"BirthDate", "BirthCity", "Region", "Gender"}},
            {"getNextContactProgressive", "GetContactsNextProgressiveAndIncrement",
             [&] { return completes<std::shared_ptr<DefaultResponse>>([&](auto done) { state.getNextContactProgressive(done); }); },
             &readBack<DefaultResponse>, {"ResultCode"}},
            {"loadCountries", "Countries", [&] { return completes<bool>([&](auto done) { state.loadCountries(done); }); },
             &readBack<CountriesResponse>, {"value.*.Name", "value.*.CodeISO2", "value.*.CountryId"}},
            {"loadCities", "Cities",
             [&] { return completes<bool>([&](auto done) { state.loadCities(QStringLiteral("Co"), done); }); },
             &readBack<CitiesResponse>, {"value.*.Name", "value.*.Code", "value.*.RegionCode"}},
            {"geocodePlace", "json",
             [&] {
                 // Goes to the geocoding address stored in the settings at the top, and the reply
                 // is caught under "json", the last part of that path.
                 return completes<std::shared_ptr<GoogleAddress>>(
                     [&](auto done) { state.geocodePlace(QStringLiteral("ChIJsim-como-vittorio-emanuele-12"), done); });
             },
             &readBack<GoogleAddress>,
             {"status", "results.*.formatted_address", "results.*.address_components.*.long_name",
              "results.*.geometry.location.lat"}},
            {"findPlacePredictions", "json",
             [&] {
                 // Read through the same record as the place above, but with other required
                 // values: here the place_id of every result matters, being what geocodePlace
                 // takes.
                 return completes<std::shared_ptr<GoogleAddress>>(
                     [&](auto done) { state.findPlacePredictions(QStringLiteral("Via Dante Milano"), done); });
             },
             &readBack<GoogleAddress>, {"status", "results.*.place_id", "results.*.formatted_address"}},
            {"getInvoice", "GetInvoice",
             [&] {
                 // Makes the invoice of the receipt chosen at the top and must come before the
                 // next row, which asks for the invoices of that same receipt.
                 return completes<std::shared_ptr<InvoiceResult>>([&](auto done) { state.getInvoice(invoiceRequest, done); });
             },
             &readBack<InvoiceResult>, {"Document", "InvoiceNumber"}},
            {"loadReceiptInvoice", "Invoices",
             [&] {
                 return completes<std::shared_ptr<LoadedInvoice>>([&](auto done) {
                     // At least one invoice has to be listed for the receipt, with its document
                     // and number, as an empty list counts as not read.
                     state.loadReceiptInvoice(invoicedReceipt.value(QLatin1String("ReceiptId")).toString(), done);
                 });
             },
             &readBack<LoadInvoiceResponse>, {"value.*.PdfDocument", "value.*.InvoiceNumber"}},
            {"sendEmail", "Email", [&] { return completes<WriteOutcome>([&](auto done) { state.sendEmail(mail, done); }); },
             &readBack<DefaultPromoEngineResponse>, {}},
            {"loadContactClusters", "ContactClusters",
             [&] {
                 // The links saved in the next row name a cluster by number, so this list is where
                 // a screen would get such a number from.
                 return completes<std::optional<QList<std::shared_ptr<ContactClusters>>>>(
                     [&](auto done) { state.loadContactClusters(done); });
             },
             &readBack<ContactClustersResponse>, {"value.*.Name", "value.*.ContactClusterId"}},
            {"saveContactClusterDetails", "SaveContactClusterDetails",
             [&] {
                 auto links = std::make_shared<SaveContactClusterDetailsRequest>();
                 // The contact is named twice, on the request and on the link in it, and both have
                 // to be the same customer.
                 links->contactId = contactId;
                 auto link = std::make_shared<ContactClusterDetails>();
                 link->contactClusterId = 2;
                 link->contactId = contactId;
                 link->isEnabled = true;
                 links->contactClusterDetails = {link};
                 return completes<WriteOutcome>([&](auto done) { state.saveContactClusterDetails(links, done); });
             },
             &readBack<DefaultResponse>, {"ResultMessage"}},
            {"getDataReport", "GetDataReport",
             [&] {
                 auto report = DataReportRequest::init();
                 report->storeId = 1;
                 report->contactId = QUuid::fromString(contactId);
                 report->reportType = QStringLiteral("MRK");
                 // A small picture stands for the signature. The pixels of a new QImage are not
                 // initialised, so it is filled before it is saved.
                 QImage drawn(40, 20, QImage::Format_ARGB32);
                 drawn.fill(Qt::black);
                 QByteArray png;
                 QBuffer buffer(&png);
                 // The buffer has to be open for writing before save() can put the PNG into it;
                 // the bytes then land in png, which is encoded as base64 because JSON carries
                 // text only.
                 buffer.open(QIODevice::WriteOnly);
                 drawn.save(&buffer, "PNG");
                 report->signature = QString::fromLatin1(png.toBase64());
                 return completes<std::shared_ptr<ReportResult>>([&](auto done) { state.getDataReport(report, done); });
             },
             &readBack<ReportResult>, {"Document"}},
            {"loadAppointments", "Appointments",
             [&] { return completes<bool>([&](auto done) { state.loadAppointments(std::nullopt, done); }); },
             &readBack<AppointmentsResponse>, {"value.*.Subject", "value.*.UniqueID", "value.*.StartDate"}},
            {"addElectronicInvoiceSender", "AddSender",
             [&] {
                 // The answer is a plain DefaultResponse with no value required, so the row asks
                 // only that the reply reads as sent.
                 return completes<WriteOutcome>([&](auto done) { state.addElectronicInvoiceSender(sender, done); });
             },
             &readBack<DefaultResponse>, {}},
            {"loadElectronicInvoice", "Load",
             [&] {
                 return completes<WriteOutcome>([&](auto done) {
                     auto request = std::make_shared<ElectronicInvoiceRequest>();
                     // The year back from the data's day has to contain invoices, since a count of
                     // zero is taken as not read.
                     request->dateFrom = QDateTime(data.today().addYears(-1), QTime(0, 0));
                     state.loadElectronicInvoice(request, done);
                 });
             },
             &readBack<ElectronicInvoiceResponse>, {"ElectronicInvoiceCount", "Name", "SenderType"}},
            {"loadHealthInsurance", "Load",
             [&] {
                 // Its path ends in Load like that of the electronic invoices just before.
                 // Clearing the key before each row is what keeps the earlier reply from being
                 // read here as the wrong record.
                 return completes<WriteOutcome>([&](auto done) { state.loadHealthInsurance(health, done); });
             },
             &readBack<HealthInsuranceResponse>,
             {"HealthInsuranceReceipts.*.TotalAmount", "HealthInsuranceReceipts.*.ContactName"}},
            // The product editors.
            {"loadSizeClasses", "SizeClasses",
             [&] { return completes<bool>([&](auto done) { state.loadSizeClasses(QStringLiteral("CLB"), done); }); },
             &readBack<SizeClassesResponse>, {"value.*.SizeClassId", "value.*.Name"}},
            {"getSizeClass", "SizeClasses",
             [&] { return completes<std::shared_ptr<SizeClass>>([&](auto done) { state.getSizeClass(1, done); }); },
             &readBack<SizeClassesResponse>, {"value.*.Name"}},
            {"loadSizes", "Sizes", [&] { return completes<bool>([&](auto done) { state.loadSizes(1, done); }); },
             &readBack<SizesResponse>, {"value.*.SizeId", "value.*.Code"}},
            {"loadProducers", "Producers",
             [&] { return completes<bool>([&](auto done) { state.loadProducers(std::nullopt, done); }); },
             &readBack<ProducersResponse>, {"value.*.ProducerId", "value.*.Name"}},
            {"loadProducerLines", "ProducerLines",
             [&] { return completes<bool>([&](auto done) { state.loadProducerLines(1, std::nullopt, done); }); },
             &readBack<ProducerLinesResponse>, {"value.*.ProducerLineId", "value.*.Name", "value.*.ProducerId"}},
            {"getColorGroup", "ColorGroups",
             [&] {
                 // A colour group has the name of its producer, so the first producer's name must
                 // find one.
                 return completes<std::shared_ptr<ColorGroup>>(
                     [&](auto done) { state.getColorGroup(data.producers().at(0).toObject().value(QLatin1String("Name")).toString(), done); });
             },
             &readBack<ColorGroupsResponse>, {"value.*.ColorGroupId", "value.*.Name"}},
            {"loadColors", "Colors", [&] { return completes<bool>([&](auto done) { state.loadColors(1, std::nullopt, done); }); },
             &readBack<ColorsResponse>, {"value.*.ColorId", "value.*.Name", "value.*.ColorGroupId"}},
            {"loadSeasons", "Seasons", [&] { return completes<bool>([&](auto done) { state.loadSeasons(std::nullopt, done); }); },
             &readBack<SeasonsResponse>, {"value.*.SeasonId", "value.*.Name"}},
            {"loadMaterials", "Materials",
             [&] {
                 // The short lists of the editors follow one pattern: all are asked for without a
                 // filter, and every element must have its id and its name. An entry with the id 0
                 // would fail, as zero counts as not read.
                 return completes<std::optional<QList<std::shared_ptr<Material>>>>([&](auto done) { state.loadMaterials(done); });
             },
             &readBack<MaterialResponse>, {"value.*.MaterialId", "value.*.Name"}},
            {"loadProductAttributes0", "ProductAttributes0",
             [&] {
                 // Attributes 0 and 9 have separate records with their own names for the id, so
                 // each needs a row; a key misspelt in one would not show in the other.
                 return completes<std::optional<QList<std::shared_ptr<ProductAttribute0>>>>(
                     [&](auto done) { state.loadProductAttributes0(done); });
             },
             &readBack<ProductAttribute0Response>, {"value.*.ProductAttribute0Id", "value.*.Name"}},
            {"loadProductAttributes9", "ProductAttributes9",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<ProductAttribute9>>>>(
                     [&](auto done) { state.loadProductAttributes9(done); });
             },
             &readBack<ProductAttribute9Response>, {"value.*.ProductAttribute9Id", "value.*.Name"}},
            {"loadFeatures", "Features",
             [&] {
                 // Family 1 with subfamily 11. The last required path has two stars, so every
                 // feature listed must bring its values along, and each of those must have a text.
                 return completes<std::optional<QList<std::shared_ptr<Features>>>>(
                     [&](auto done) { state.loadFeatures(1, 11, done); });
             },
             &readBack<FeaturesResponse>, {"value.*.FeatureId", "value.*.Name", "value.*.FeatureValues.*.Value"}},
            {"loadFeatureValues", "FeatureValues",
             [&] {
                 // Asks for the values of feature 1 alone, where loadFeatures gets them nested in
                 // their features. The FeatureId required here ties each value to its feature.
                 return completes<std::optional<QList<std::shared_ptr<FeatureValues>>>>(
                     [&](auto done) { state.loadFeatureValues(1, done); });
             },
             &readBack<FeatureValuesResponse>, {"value.*.FeatureValueId", "value.*.Value", "value.*.FeatureId"}},
            {"getCustomResource", "GetCustomResource",
             [&] {
                 // The reply has a single text under value and not a list, hence StringResponse
                 // and a path without a star.
                 return completes<std::optional<QString>>(
                     [&](auto done) { state.getCustomResource(QStringLiteral("ProductAttribute0"), QStringLiteral("General"), done); });
             },
             &readBack<StringResponse>, {"value"}},
            {"generateBarcode", "GenerateBarcode",
             [&] { return completes<QString>([&](auto done) { state.generateBarcode(1, 1, true, done); }); },
             &readBack<FiscalCodeResponse>, {"value"}},
            {"saveCustomProduct", "CustomProduct",
             [&] {
                 // Only the form of the reply is checked here and no value is required. Whether a
                 // product is accepted and kept is tested in StoreProductEditorTests.
                 auto product = std::make_shared<CustomProduct>();
                 product->code = QStringLiteral("ART9001");
                 product->name = QStringLiteral("Tonda");
                 product->salePrice = 99.5;
                 return completes<WriteOutcome>([&](auto done) { state.saveCustomProduct(product, done); });
             },
             &readBack<DefaultResponse>, {}},
            {"loadProductFeatures", "WSProductsGetFeaturesForProduct",
             [&] {
                 // The id is a fixed one and not taken from the data, so no values are required of
                 // the reply. A later row asks the same for the frame, where they are.
                 return completes<std::optional<QList<std::shared_ptr<FeaturesForProduct>>>>(
                     [&](auto done) { state.loadProductFeatures(QStringLiteral("7D1E0C44-0000-4000-8000-000000000001"), done); });
             },
             &readBack<FeaturesForProductResponse>, {}},
            {"loadItemTemplates", "ItemTemplates",
             [&] {
                 // Each kit must bring its rows, and each of those a type and a minimum quantity
                 // above or below zero, since zero would be taken as not read.
                 return completes<std::optional<QList<std::shared_ptr<ItemTemplate>>>>(
                     [&](auto done) { state.loadItemTemplates(std::nullopt, std::nullopt, done); });
             },
             &readBack<ItemTemplateResponse>,
             {"value.*.Name", "value.*.Code", "value.*.ProductId", "value.*.ItemTemplateDetails.*.RowType",
              "value.*.ItemTemplateDetails.*.MinQuantity"}},
            {"loadStyleInfoByBarcode (kit product)", "WSStyleInfo",
             [&] {
                 // The product's id is what is passed here, not a barcode. The kit's product must
                 // come back with the rate and the id of the VAT used for work orders.
                 return completes<std::optional<bool>>([&](auto done) { state.loadStyleInfoByBarcode(kitProductId, std::nullopt, done); });
             },
             &readBack<WSBarcodeInfoResponse>, {"value.*.WOVatRate", "value.*.WOVatId", "value.*.StyleId"}},
            {"getProductInfo (kit product)", "WSProductInfo",
             [&] { return completes<std::shared_ptr<CustomProduct>>([&](auto done) { state.getProductInfo(kitProductId, done); }); },
             &readBack<CustomProductResponse>, {"value.*.ProductFamilyId", "value.*.ProductSubfamilyId"}},
            {"loadFeatures (glasses)", "Features",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<Features>>>>(
                     [&](auto done) { state.loadFeatures(data.kitFamily().value(QLatin1String("ProductFamilyId")).toInteger(), 71, done); });
             },
             &readBack<FeaturesResponse>, {"value.*.Code", "value.*.Name"}},
            {"loadProductFeatures (frame)", "WSProductsGetFeaturesForProduct",
             [&] {
                 // The counterpart of the row with the fixed id: for the frame every value must
                 // have its feature's id and name and a text of its own. No value id is required,
                 // as a typed measure has none.
                 return completes<std::optional<QList<std::shared_ptr<FeaturesForProduct>>>>(
                     [&](auto done) { state.loadProductFeatures(frame.value(QLatin1String("ProductId")).toString(), done); });
             },
             &readBack<FeaturesForProductResponse>, {"value.*.FeatureId", "value.*.FeatureValue", "value.*.FeatureName"}},
            {"getDeliveryActionId", "OrderActions",
             [&] {
                 // Replaces the order the earlier rows worked on, so any row that needs the former
                 // one has to stand above this. Again only the id is filled in, as the operation
                 // takes the order from the state.
                 state._workOrder = std::make_shared<WorkOrder>();
                 state._workOrder->OrderId = deliveredOrderId;
                 return completes<std::optional<QString>>([&](auto done) { state.getDeliveryActionId(done); });
             },
             &readBack<WorkOrderActionsResponse>, {"value.*.OrderActionId"}},
            {"removeExistingRVSAction", "RemoveExistingRVSAction",
             [&] {
                 // Removes the action that the row before has just looked up. In the other order
                 // that row would find no action and fail on its required id.
                 return completes<WriteOutcome>([&](auto done) { state.removeExistingRVSAction(deliveryActionId, done); });
             },
             &readBack<DefaultResponse>, {"ResultMessage"}},
            {"loadClinicalStatuses", "ClinicalStatus",
             [&] {
                 // The related contact and user are nested objects, and their names are required
                 // in every element, so the reply has to bring them along for each status of this
                 // customer.
                 return completes<std::optional<bool>>(
                     [&](auto done) { state.loadClinicalStatuses(contactId, std::nullopt, 100, 0, done); });
             },
             &readBack<ClinicalStatusResponse>,
             {"value.*.ClinicalStatusNumber", "value.*.R_DIST_SPHERE", "value.*.Contacts.LastName",
              "value.*.SecuritySystemUser1.UserName", "value.*.CreateTime"}},
            {"getLastClinicalStatusNumber", "ClinicalStatus",
             [&] { return completes<std::optional<qint64>>([&](auto done) { state.getLastClinicalStatusNumber(done); }); },
             &readBack<ClinicalStatusResponse>, {"value.*.ClinicalStatusNumber"}},
            {"loadClinicalParameters", "ClinicalParameters",
             [&] { return completes<bool>([&](auto done) { state.loadClinicalParameters(done); }); },
             &readBack<ClinicalParameterResponse>, {"value.*.Name", "value.*.Value"}},
            {"loadPrescribers", "Prescribers",
             [&] {
                 // Asked without a search text, so the reply lists the prescribers without
                 // narrowing them by one.
                 return completes<std::optional<QList<std::shared_ptr<Prescriber>>>>(
                     [&](auto done) { state.loadPrescribers(std::nullopt, done); });
             },
             &readBack<PrescriberResponse>, {"value.*.PrescriberId", "value.*.Name"}},
            {"addUserAndUserRole", "AddUserAndUserRole",
             [&] {
                 // Adds a user with a role given by its code. The new user's id must be in the
                 // reply, since that is the only value the row requires.
                 auto user = std::make_shared<UserRequest>();
                 user->username = QStringLiteral("Nuova Ottica");
                 user->roleCode = QStringLiteral("OP");
                 return completes<WriteOutcome>([&](auto done) { state.addUserAndUserRole(user, done); });
             },
             &readBack<UserResponse>, {"UserId"}},
            {"getClinicalStatusReport", "GetClinicalStatusReport",
             [&] {
                 auto request = std::make_shared<ClinicalStatusReportRequest>();
                 request->storeId = data.storeId();
                 // The id of the customer's first prescription serves as the clinical status id.
                 // For a customer without prescriptions the chain would end in an empty text and a
                 // null id.
                 request->clinicalStatusId = QUuid::fromString(
                     customer.value(QLatin1String("Prescriptions")).toArray().first().toObject().value(QLatin1String("PrescriptionId")).toString());
                 return completes<std::shared_ptr<ClinicalStatusReportResult>>(
                     [&](auto done) { state.getClinicalStatusReport(request, done); });
             },
             &readBack<ClinicalStatusReportResult>, {"Document"}},
            // The stock side: a container saved with the frame, listed, its rows read back, then
            // deleted; the entrances, one with its rows, its counts posted; the suppliers.
            {"saveProductContainer", "SaveProductContainerAndDetails",
             [&] {
                 box->productContainerName = QStringLiteral("Vetrina");
                 // The row is made by the container from the frame as the app would read it: the
                 // catalogue's JSON is decoded as a WSBarcodeInfo first. The result is used
                 // without a check, so the frame's JSON has to decode.
                 auto row = box->detailForProduct(*decodeRecord<WSBarcodeInfo>(frame));
                 // Must not be zero, as the row that reads the container back requires a quantity
                 // in each product.
                 row->quantity = 2;
                 row->rowId = 0;
                 box->productContainerDetails = {row};
                 // The same box is passed to the load and delete rows below, so all three speak of
                 // one container.
                 return completes<WriteOutcome>([&](auto done) { state.saveProductContainer(box, done); });
             },
             &readBack<ProductContainerResult>, {}},
            {"loadProductContainers", "ProductContainers",
             [&] {
                 // Lists the containers while the one saved above still exists, so the list cannot
                 // be empty when its name and time are required.
                 return completes<std::optional<QList<std::shared_ptr<ProductContainer>>>>(
                     [&](auto done) { state.loadProductContainers(done); });
             },
             &readBack<ProductContainerResponse>, {"value.*.ProductContainerName", "value.*.CreateTime"}},
            {"loadProductContainerDetails", "GetProductContainerDetails",
             [&] {
                 // Read through the DecodeStylesAndBarcodes result: the rows of a container come
                 // back as products with a quantity, not as the details that were saved.
                 return completes<std::shared_ptr<DecodeStylesAndBarcodes::DecodeStylesResult>>(
                     [&](auto done) { state.loadProductContainerDetails(box, done); });
             },
             &readBack<DecodeStylesAndBarcodes::DecodeStylesResult>, {"Products.*.Quantity", "Products.*.Barcode"}},
            {"deleteProductContainer", "DeleteProductContainerAndDetails",
             [&] {
                 // Stands last of the four, since the two rows above need the container to be
                 // there.
                 return completes<WriteOutcome>([&](auto done) { state.deleteProductContainer(box, done); });
             },
             &readBack<ProductContainerResult>, {}},
            {"loadEntranceGoods", "GetEntranceGoods",
             [&] {
                 return completes<std::optional<QList<std::shared_ptr<EntranceGoods>>>>([&](auto done) {
                     // The completion is wrapped to keep the first entrance, whose id the next row
                     // needs. The search terms are left unset so that the list is not narrowed to
                     // nothing.
                     state.loadEntranceGoods(false, std::nullopt, std::nullopt, std::nullopt,
                                             [&, done](std::optional<QList<std::shared_ptr<EntranceGoods>>> list) {
                                                 // An unset or empty list leaves delivery null, and
                                                 // the next rows check for that before they use it.
                                                 if (list && !list->isEmpty())
                                                     delivery = list->first();
                                                 done(list);
                                             });
                 });
             },
             &readBack<EntranceGoodsResponse>, {"EntranceGoods.*.DocumentNumber", "EntranceGoods.*.DocumentDate", "EntranceGoods.*.DocumentQuantity"}},
            {"loadEntranceGoodsDetails", "GetEntranceGoodsAndDetails",
             [&] {
                 return completes<std::shared_ptr<EntranceGoods>>([&](auto done) {
                     // If the list gave no entrance a null id is asked for, so a failure above
                     // shows as a fault here and does not stop the run.
                     state.loadEntranceGoodsDetails(delivery ? delivery->entranceGoodsId : QUuid(),
                                                    [&, done](std::shared_ptr<EntranceGoods> entrance) {
                                                        // From now on delivery is the entrance with its
                                                        // rows, which the list's version is not relied on to
                                                        // have. A null answer replaces it too.
                                                        delivery = entrance;
                                                        done(entrance);
                                                    });
                 });
             },
             &readBack<EntranceGoodsAndDetailsResponse>,
             {"EntranceGoodsAndDetails.EntranceGoodsDetails.*.ProductName",
              "EntranceGoodsAndDetails.EntranceGoodsDetails.*.ProductSalePrice"}},
            {"postEntranceGoodsDetails", "PostEntranceGoodsDetails",
             [&] {
                 // Posts the rows just as they were loaded, and an empty list if there is no
                 // entrance. The list is taken before the operation starts and captured by the
                 // lambda inside.
                 const auto rows = delivery ? delivery->entranceGoodsOrderDetails : QList<std::shared_ptr<EntranceGoodsDetails>>();
                 return completes<WriteOutcome>([&](auto done) { state.postEntranceGoodsDetails(rows, done); });
             },
             &readBack<DefaultResponse>, {"ResultMessage"}},
            {"loadSuppliers", "Companies",
             [&] {
                 // Asks the path Companies, as loadCompany did near the top, but here the id of
                 // each company is required as well as its name.
                 return completes<std::optional<QList<std::shared_ptr<Company>>>>(
                     [&](auto done) { state.loadSuppliers(std::nullopt, done); });
             },
             &readBack<CompaniesResponse>, {"value.*.Name", "value.*.CompanyId"}},
        };

        // Faults are gathered and not raised one by one, so a single run shows all the values that
        // did not come through.
        QStringList faults;
        for (const Row& row : rows) {
            // Drops any reply an earlier row left under the same key. Without this, an operation
            // that asked nothing could pass on the answer to another.
            replies.remove(row.path);
            // Two things must hold: the operation completed, and the path named in the row was
            // really asked. An operation that completes without a request, or asks somewhere else,
            // is reported as having no reply.
            if (!row.run() || !replies.contains(row.path)) {
                faults << QLatin1String(row.operation) + QStringLiteral(" got no reply");
                // The run goes on with the next row even so; rows that build on the failed one use
                // their empty fallbacks and may add faults of their own. The first fault listed is
                // therefore the one to look at first.
                continue;
            }
            // The body read is the last one caught under the key, so if an operation asks the same
            // path more than once, only its final reply is checked.
            for (const QString& fault : row.read(replies.value(row.path), row.shownValues))
                faults << QLatin1String(row.operation) + QStringLiteral(" ") + fault;
        }
        // One line each: a failure message would be cut short.
        for (const QString& fault : std::as_const(faults))
            qWarning().noquote() << fault;
        // The count includes the operations that got no reply, one for each, next to the values
        // that were lost or changed.
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 values not read as sent (above)").arg(faults.size())));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the code made by moc has to be included
// at the end, after the class it refers to.
BREVAN_TEST(StoreReplyTypesTests)
#include "StoreReplyTypesTests.moc"
