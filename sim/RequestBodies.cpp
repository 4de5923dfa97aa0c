/*
 * Checks JSON request bodies against tables of expected fields and puts the first mismatch into
 * words. Small builders make the Field entries, and each schema function keeps its table in a
 * function-local static and returns a reference to it. A caller passes a body and one of these
 * schemas to fault, which walks the fields in table order and hands each present value to
 * checkValue. For objects and lists of objects checkValue calls fault again with the nested
 * schema, and the path to the bad value is put together as the calls return. An empty result means
 * the body fits.
 */
#include "sim/RequestBodies.h"

#include <QDate>
#include <QImage>
#include <QDateTime>
#include <QJsonArray>
#include <QTime>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>

namespace sim::bodies {
namespace {

// Gives only the JSON type, not the value, so that it fits after "not" in a refusal. Undefined
// leaves the switch and becomes "nothing".
QString described(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a truth value");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// The counterpart of described: each phrase must read well before "was expected". The switch has
// no default, so a compiler that warns about unhandled enumerators can point out a Kind added
// without its wording.
QString wanted(Kind kind)
{
    switch (kind) {
    case Kind::WholeNumber: return QStringLiteral("a whole number");
    case Kind::Number: return QStringLiteral("a number");
    case Kind::DecimalText: return QStringLiteral("a decimal number as text");
    case Kind::Text: return QStringLiteral("a text");
    case Kind::Truth: return QStringLiteral("true or false");
    case Kind::Identifier: return QStringLiteral("a GUID");
    case Kind::Record: return QStringLiteral("an object");
    case Kind::Records: return QStringLiteral("a list of objects");
    case Kind::Texts: return QStringLiteral("a list of texts");
    case Kind::WholeNumbers: return QStringLiteral("a list of whole numbers");
    case Kind::DateTime: return QStringLiteral("a date and time");
    case Kind::DateTimeOrEmpty: return QStringLiteral("a date and time or an empty text");
    case Kind::CompactTime: return QStringLiteral("a time as yyyyMMddHHmmss");
    case Kind::Picture: return QStringLiteral("a PNG or JPEG picture in Base64");
    }
    return {};
}

// Whole numbers the service keeps (64-bit, and exact in a double).
constexpr double largestWhole = 9007199254740992.0;

// Returns an empty text when the value fits, otherwise a message that begins with `where`. That is
// only the key at this level, as the callers further out put their own part in front. fault
// filters out null and missing values before calling, so a null that arrives here would be refused
// like any other wrong type.
QString checkValue(const QString& where, const QJsonValue& value, const Field& field)
{
    // Builds the usual message from the two wordings, for example "Quantity: a decimal number as
    // text was expected, not a number".
    const auto refused = [&] { return QStringLiteral("%1: %2 was expected, not %3").arg(where, wanted(field.kind), described(value)); };
    switch (field.kind) {
    case Kind::WholeNumber: {
        const double number = value.toDouble();
        if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > largestWhole)
            return refused();
        return {};
    }
    case Kind::Number:
        return value.isDouble() && std::isfinite(value.toDouble()) ? QString() : refused();
    case Kind::DecimalText: {
        // One to 18 digits, then optionally a point with one to 10 more. "2.0" and "-15" pass;
        // ".5", "+2", "1,5" and "1e3" do not. The expression is static so that it is built once
        // and not for each value.
        static const QRegularExpression decimal(QStringLiteral("^-?\\d{1,18}(\\.\\d{1,10})?$"));
        return value.isString() && decimal.match(value.toString()).hasMatch() ? QString() : refused();
    }
    case Kind::Text:
        return value.isString() ? QString() : refused();
    case Kind::DateTime:
    case Kind::DateTimeOrEmpty:
        if (!value.isString())
            return refused();
        // The empty text is let through for DateTimeOrEmpty alone. The message quotes at most 40
        // characters to stay short, and arg with both texts in one call fills the places together,
        // so a "%1" inside the quoted text is not taken for a place to fill.
        return isDateTimeText(value.toString()) || (field.kind == Kind::DateTimeOrEmpty && value.toString().isEmpty())
            ? QString()
            : QStringLiteral("%1: a date and time was expected, not \"%2\"").arg(where, value.toString().left(40));
    case Kind::CompactTime: {
        static const QRegularExpression digits(QStringLiteral("^\\d{14}$"));
        const QString text = value.toString();
        // The digits fix the shape, and the parse then checks the calendar: "20240230120000" has
        // its 14 digits but is refused, as February has no 30th.
        return value.isString() && digits.match(text).hasMatch()
                && QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmmss")).isValid()
            ? QString()
            : QStringLiteral("%1: a time as yyyyMMddHHmmss was expected, not \"%2\"").arg(where, text.left(40));
    }
    case Kind::Picture:
        if (!value.isString())
            return refused();
        // A picture can be very long text, so only its first 24 characters go into the message.
        return isPictureText(value.toString())
            ? QString()
            : QStringLiteral("%1: a PNG or JPEG picture in Base64 was expected, not \"%2\"").arg(where, value.toString().left(24));
    case Kind::Truth:
        return value.isBool() ? QString() : refused();
    case Kind::Identifier:
        // fromString gives the null GUID for text it cannot read, and isNull detects that. The
        // GUID made only of zeros is equal to it and is therefore refused too.
        return value.isString() && !QUuid::fromString(value.toString()).isNull() ? QString() : refused();
    case Kind::Record:
        if (!value.isObject())
            return refused();
        // `nested` is dereferenced without a test, so a field of kind Record or Records must carry
        // a schema; the builders record and records see to that. The inner message starts with the
        // inner key, so joining with a point gives, for example, "PaybackCard.Action: a text was
        // expected, not a number".
        if (const QString problem = fault(value.toObject(), *field.nested); !problem.isEmpty())
            return where + QLatin1Char('.') + problem;
        return {};
    case Kind::Records: {
        if (!value.isArray())
            return refused();
        const QJsonArray list = value.toArray();
        // Entries are checked in order and the first bad one ends the search. The index counts
        // from 0: a second cart item without a quantity gives "Items[1].Quantity: required, and
        // missing". An empty list passes, even for a required field.
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(where).arg(i);
            // A null entry is refused here, unlike a null field, which fault treats as absent.
            if (!list.at(i).isObject())
                return QStringLiteral("%1: an object was expected, not %2").arg(at, described(list.at(i)));
            if (const QString problem = fault(list.at(i).toObject(), *field.nested); !problem.isEmpty())
                return at + QLatin1Char('.') + problem;
        }
        return {};
    }
    case Kind::Texts: {
        if (!value.isArray())
            return refused();
        // The message names the list but not the position of the entry. A null entry is refused,
        // while an empty list or an empty text in it passes.
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isString())
                return QStringLiteral("%1: a list of texts holds %2").arg(where, described(item));
        }
        return {};
    }
    case Kind::WholeNumbers: {
        if (!value.isArray())
            return refused();
        // Each entry goes through the WholeNumber case above, so the limits for single numbers and
        // lists cannot drift apart. Only whether a message came back matters; its wording is
        // replaced by one about the list.
        const Field element{field.key, Kind::WholeNumber};
        for (const QJsonValue& item : value.toArray()) {
            if (!checkValue(where, item, element).isEmpty())
                return QStringLiteral("%1: a list of whole numbers holds %2").arg(where, described(item));
        }
        return {};
    }
    }
    // Reached only by a kind without a case above, and it accepts the value. A new Kind therefore
    // needs its own case here, or its fields would go unchecked.
    return {};
}

// The builders keep the tables below short. A field is optional unless `required` is passed as
// true; compactTime, texts and wholes have no such parameter, so their fields are optional
// throughout.
Field whole(const char* key, bool required = false) { return {QLatin1String(key), Kind::WholeNumber, required}; }
Field number(const char* key, bool required = false) { return {QLatin1String(key), Kind::Number, required}; }
Field decimalText(const char* key, bool required = false) { return {QLatin1String(key), Kind::DecimalText, required}; }
Field text(const char* key, bool required = false) { return {QLatin1String(key), Kind::Text, required}; }
Field truth(const char* key, bool required = false) { return {QLatin1String(key), Kind::Truth, required}; }
Field identifier(const char* key, bool required = false) { return {QLatin1String(key), Kind::Identifier, required}; }
Field dateTime(const char* key, bool required = false) { return {QLatin1String(key), Kind::DateTime, required}; }
Field compactTime(const char* key) { return {QLatin1String(key), Kind::CompactTime, false}; }
Field texts(const char* key) { return {QLatin1String(key), Kind::Texts, false}; }
Field wholes(const char* key) { return {QLatin1String(key), Kind::WholeNumbers, false}; }
// Only the address of `nested` is stored, so the schema must outlive the field. The function-local
// statics below meet this; a temporary passed here would leave the pointer dangling.
Field record(const char* key, const Schema& nested, bool required = false) { return {QLatin1String(key), Kind::Record, required, &nested}; }
Field records(const char* key, const Schema& nested, bool required = false) { return {QLatin1String(key), Kind::Records, required, &nested}; }

// The static is built on the first call and stays at one address for the rest of the run, which
// the pointers in Field::nested rely on. Building it on demand also means that one schema can use
// another without depending on the order in which globals are set up. The other schema functions
// follow the same pattern.
const Schema& effect()
{
    static const Schema schema{QStringLiteral("Effect"),
                               {whole("RowNumber"), whole("PromotionId"), text("PromotionName"), number("RowDiscountValue"),
                                number("RowDiscountPercent"), text("EffectCategory"), text("PromotionCode"),
                                text("TriggerVoucherCode"), whole("DiscountCauseId"), whole("EffectVoucherGeneratorId")}};
    return schema;
}

// Quantity is the one required field, and it must be JSON text: "2.0" passes, the number 2 is
// refused. The prices and discounts beside it are JSON numbers.
const Schema& cartItem()
{
    static const Schema schema{
        QStringLiteral("PromoCartItem"),
        {whole("RowNumber"), text("ProductCode"), text("ProductName"), text("Barcode"), whole("StyleId"),
         number("OriginalUnitValueVatIncluded"), decimalText("Quantity", true), truth("CanApplyPromotions"), whole("VatId"),
         number("NewVatRate"), number("OriginalVatRate"), whole("FiscalExpenseTypeId"), text("SerialNumber"), text("RowType"),
         text("ItemTemplateCode"), text("ProductFamilyName"), text("ProductFamilyCode"), text("ProductSubfamilyName"),
         text("ProductSubfamilyCode"), number("GrossUnitValueVatIncluded"), number("RowDiscountValue"),
         number("DistributedDiscount"), number("NetRowValueVatIncluded"), records("Effects", effect())}};
    return schema;
}

// A payment of a priced cart may still be open; a saved sale's says what it paid and how.
const Schema& payment(bool saved)
{
    static const auto fields = [](bool required) {
        return QList<Field>{whole("PaymentTypeId", required), number("Amount", required), text("STAN"), text("PAN"),
                            text("Ticket"), text("VoucherCode"), whole("VoucherGeneratorId"), text("VoucherCategoryCode"),
                            text("VoucherType"), text("LoanNo")};
    };
    static const Schema open{QStringLiteral("Payment"), fields(false)};
    static const Schema paid{QStringLiteral("Payment"), fields(true)};
    return saved ? paid : open;
}

const Schema& cartVoucher()
{
    static const Schema schema{QStringLiteral("CartVouchers"),
                               {text("VoucherCode", true), whole("CategoryCode"), whole("VoucherStatus"), decimalText("Amount"),
                                text("VoucherAction")}};
    return schema;
}

const Schema& effectVoucher()
{
    static const Schema schema{QStringLiteral("EffectVoucher"),
                               {text("Code"), whole("VoucherGeneratorId"), number("Value"), text("EffectVoucherGeneratorCode"),
                                truth("IsRowDiscountEffect"), texts("PrintableTicketLines"), identifier("ContactId"),
                                whole("PromotionId")}};
    return schema;
}

const Schema& paybackCard()
{
    static const Schema schema{QStringLiteral("PaybackCard"),
                               {identifier("FidelityCardId"), text("CardNumber"), text("Action"), whole("TotalPointsAmount"),
                                whole("AvailablePointsAmount"), whole("BlockedPointsAmount")}};
    return schema;
}

// One list serves both carts, so a field added here reaches pricing and saving alike. `saved`
// makes TransactionNumber and Payments required and picks the stricter payment table. Required
// asks only for presence: a saved sale with "Payments": [] still fits.
QList<Field> cartFields(bool saved)
{
    return {records("Items", cartItem(), true),
            records("CartVouchers", cartVoucher()),
            whole("TransactionNumber", saved),
            whole("StoreId", true),
            whole("CashRegister", true),
            records("Payments", payment(saved), saved),
            identifier("ContactId"),
            identifier("OrderId"),
            identifier("FidelityCardId"),
            text("ClientCode"),
            text("ClientFiscalCode"),
            record("PaybackCard", paybackCard()),
            compactTime("TransactionTime"),
            truth("AllowSendToHealthInsurance"),
            whole("TransactionSign"),
            identifier("CashierUserId"),
            whole("ReceiptFiscalNumber"),
            whole("ZReportNumber"),
            text("FiscalPrinterSN"),
            decimalText("RestValue"),
            whole("UsedPoints"),
            records("Effects", effect()),
            text("ReceiptLines"),
            text("ReceiptType"),
            truth("HasLotteryCode"),
            records("EffectVouchers", effectVoucher()),
            text("IssuedVoucherCode")};
}
}

bool isDateTimeText(const QString& text)
{
    // The groups are year, month, day, hour, minute and second. The time is optional as a whole,
    // and seconds, fraction and zone are optional within it; a zone without a time does not match.
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,7})?)?(?:Z|[+-]\\d{2}:\\d{2})?)?$"));
    const QRegularExpressionMatch match = shape.match(text);
    // The pattern sees only digits, so QDate decides whether the day exists: "2028-02-29" passes
    // and "2027-02-29" does not, as 2027 is no leap year.
    if (!match.hasMatch() || !QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()).isValid())
        return false;
    // No hour means a date alone, which is enough. When the seconds are left out, their capture is
    // empty and toInt gives 0, so "T10:30" is tested as 10:30:00. QTime refuses hour 24 and second
    // 60.
    return match.captured(4).isEmpty()
        || QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()).isValid();
}

// Runs from the cheap checks to the costly one: alphabet, length, Base64 decoding, file signature,
// and last a full decode of the picture.
bool isPictureText(const QString& text)
{
    QByteArray encoded;
    encoded.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        const char16_t u = c.unicode();
        // The ":" of a "data:image/png;base64," prefix is outside this set, so only the bare
        // Base64 is accepted. "=" is let through at any position here, and the strict decoding
        // below judges the padding. What passes is ASCII, so the cast to char loses nothing.
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/' || u == '=';
        if (!alphabet)
            return false;
        encoded.append(char(u));
    }
    // Padded Base64 comes in groups of four characters, counted here without the blanks: "QUI="
    // passes this step and "QUI" does not. The empty text needs its own test, as 0 is also a
    // multiple of four.
    if (encoded.isEmpty() || encoded.size() % 4 != 0)
        return false;
    // By default Qt skips characters it cannot decode; this option makes it report an error
    // instead, which the test below reads.
    const auto bytes = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return false;
    // The leading bytes tell the two formats apart, and the matching format name is then given to
    // QImage. The signature alone is not enough: a file cut off after it yields a null image and
    // is refused. Qt reads JPEG through an image plugin, so a build without that plugin refuses
    // all JPEG pictures.
    const bool png = (*bytes).startsWith("\x89PNG\r\n\x1a\n");
    const bool jpeg = (*bytes).startsWith("\xFF\xD8\xFF");
    return (png || jpeg) && !QImage::fromData(*bytes, png ? "PNG" : "JPG").isNull();
}

// Stops at the first fault in the order of the schema, not of the body, so the same body gives the
// same message each time. It calls itself through checkValue for nested records, which ends
// because no schema here contains itself.
QString fault(const QJsonObject& body, const Schema& schema)
{
    for (const Field& field : schema.fields) {
        const QJsonValue value = body.value(field.key);
        // A null counts as missing: fine for an optional field, "required, and missing" for a
        // required one. Keys are looked up exactly, so a key in another case is missing too.
        if (value.isUndefined() || value.isNull()) {
            if (field.required)
                return QStringLiteral("%1: required, and missing").arg(field.key);
            continue;
        }
        if (const QString problem = checkValue(field.key, value, field); !problem.isEmpty())
            return problem;
    }
    return {};
}

// Shares its name with savedSale but not its table: here Payments and TransactionNumber may be
// absent.
const Schema& pricedCart()
{
    static const Schema schema{QStringLiteral("PromoShoppingCart"), cartFields(false)};
    return schema;
}

const Schema& savedSale()
{
    static const Schema schema{QStringLiteral("PromoShoppingCart"), cartFields(true)};
    return schema;
}

const Schema& decodeRequest()
{
    // Must be static like the schema itself, since the Filter field keeps a pointer to it. The
    // Filter object is required but its three flags are not, so "Filter": {} passes while a null
    // Filter is refused.
    static const Schema filter{QStringLiteral("DecodeFilter"),
                               {truth("AllowDownloadContactOnProcessFidelity"), truth("AllowProcessFidelityAfterContact"),
                                truth("AllowProcessContactAfterFidelity")}};
    static const Schema schema{QStringLiteral("DecodeBarcodeRequest"),
                               {text("Barcode", true), whole("StoreId", true), whole("CashRegister", true),
                                record("Filter", filter, true)}};
    return schema;
}

// Has the same schema name as decodeRequest but asks for less: a body without CashRegister and
// Filter fits here and is refused there.
const Schema& styleDecodeRequest()
{
    static const Schema schema{QStringLiteral("DecodeBarcodeRequest"), {text("Barcode", true), whole("StoreId", true)}};
    return schema;
}

const Schema& voucherValidation()
{
    static const Schema schema{QStringLiteral("ValidateVoucherRequest"),
                               {whole("StoreId", true), whole("CashRegister", true), text("VoucherCode", true)}};
    return schema;
}

// TransactionTime is written with dashes here, as in "2024-01-31T12:00:00"; the compact
// "20240131120000" that the carts take is refused. Amount is a JSON number, so "10.00" as text
// does not fit.
const Schema& voucherCreation()
{
    static const Schema schema{QStringLiteral("CreateVoucherRequest"),
                               {text("VoucherGeneratorCode", true), number("Amount", true), whole("StoreId", true),
                                whole("CashRegister", true), whole("TransactionNumber"), dateTime("TransactionTime")}};
    return schema;
}

const Schema& cardInfoRequest()
{
    static const Schema schema{QStringLiteral("GetCardInfoRequest"),
                               {whole("StoreId", true), whole("CashRegister", true), text("Barcode", true)}};
    return schema;
}

// Barcode, Points and UsedPoints may all be absent, so the store and the cash register alone make
// a valid body.
const Schema& redemptionRulesRequest()
{
    static const Schema schema{QStringLiteral("GetRedemptionRulesRequest"),
                               {whole("StoreId", true), whole("CashRegister", true), text("Barcode"), whole("Points"),
                                whole("UsedPoints")}};
    return schema;
}

// ContactId is plain text here, so its form is not checked, whereas the carts require a GUID under
// the same key.
const Schema& contactVouchersRequest()
{
    static const Schema schema{QStringLiteral("ContactVouchersRequest"),
                               {whole("StoreId", true), whole("CashRegister", true), text("ContactId")}};
    return schema;
}

const Schema& welcomeVoucherRequest()
{
    static const Schema schema{QStringLiteral("WelcomeVoucherRequest"),
                               {whole("StoreId", true), whole("CashRegister", true), text("UserId"), text("ContactId")}};
    return schema;
}

// BirthDate is written out as a Field because no builder covers its kind. It may be absent, null,
// empty text or a valid date; "unknown" is refused.
const Schema& fidelityEnrolment()
{
    static const Schema schema{
        QStringLiteral("RegisterClientFidelityRequest"),
        {whole("StoreId", true), whole("CashRegister", true), text("Barcode"), text("FirstName"), text("LastName"),
         {QStringLiteral("BirthDate"), Kind::DateTimeOrEmpty}, whole("Gender"), text("StreetName"), text("StreetNo"), text("PostalCode"), text("City"),
         text("Mobile"), text("Email"), text("Region"), text("FiscalCode"), truth("SensitiveData"),
         truth("MarketingContent"), truth("ProfilingContent"), text("FidelityCustomerId"), text("RepositoryType")}};
    return schema;
}

// The id lists take whole numbers and the code lists take texts. For each of them a missing key,
// null and an empty list all pass. ShouldLoadFilters has to be sent even when it is false.
const Schema& productsFilterRequest()
{
    static const Schema schema{
        QStringLiteral("ProductsFilterRequest"),
        {whole("StoreId", true), whole("Top", true), whole("Skip", true), text("OrderBy", true), text("FilterString"),
         wholes("SelectedProductFamilyIds"), texts("SelectedProductFamilyCodes"), wholes("SelectedProductSubfamilyIds"),
         texts("SelectedProductSubfamilyCodes"), text("CriteriaXPO"), wholes("SelectedProducerIds"),
         wholes("SelectedProducerLineIds"), wholes("SelectedFeatureIds"), wholes("SelectedFeatureValueIds"),
         truth("ShouldLoadFilters", true)}};
    return schema;
}

const Schema& customProduct()
{
    // An entry needs its ProductImage, but the icon may be left out. If the icon is sent it must
    // be a readable picture as well, and empty text does not count as one. A fault reads like
    // "ProductImages[0].ProductImage: required, and missing".
    static const Schema image{QStringLiteral("ProductImages"),
                              {whole("ProductImageId"), identifier("ProductId"), {QStringLiteral("ProductImage"), Kind::Picture, true},
                               {QStringLiteral("ProductImageIcon"), Kind::Picture}, truth("IsDefault")}};
    static const Schema feature{QStringLiteral("FeaturesForProduct"),
                                {whole("ProductFeatureId"), whole("FeatureId", true), text("FeatureName"),
                                 // A typed value (a frame's measure) has no value id.
                                 whole("FeatureValueId"), text("FeatureValue")}};
    // Only StoreId, ProductCode and ProductName are required. The two prices are decimal texts
    // such as "129.90", while the volume, weight and stock figures are whole JSON numbers. The
    // image and feature tables above must stay static, as this one points to them.
    static const Schema schema{
        QStringLiteral("CustomProduct"),
        {whole("StoreId", true), identifier("ProductId"), whole("StyleId"), text("ProductCode", true),
         text("ProductName", true), text("Barcode"), whole("ProducerId"), text("ProducerCode"), text("ProducerName"),
         whole("ProducerLineId"), text("ProducerLineName"), whole("SupplierId"), text("SupplierName"), whole("SeasonId"),
         whole("MaterialId"), text("MaterialName"), whole("ColorGroupId"), text("ColorGroupName"), whole("ColorId"),
         text("ColorName"), whole("ProductSubfamilyId"), text("ProductSubfamilyName"), whole("ProductFamilyId"),
         text("ProductFamilyName"), whole("SizeClassId"), text("SizeClassName"), whole("SizeId"), text("SizeCode"),
         text("VatCode"), text("Description"), truth("IsPriceChangeRequired"), truth("IsManualVoucher"),
         truth("HasSerialNumber"), truth("MedicalDevice"), truth("IsSensitive"), truth("IsReplenishable"),
         truth("IsReorderable"), truth("IsNickelFree"), truth("IsPosSaleEnabled"), truth("IsWorkOrderSaleEnabled"),
         truth("IsOutOfStockEnabled"), truth("IsDiscountEnabled"), truth("IsSyncEnabled"), whole("VolumeInCm3"),
         whole("WeightInGrams"), whole("MinReorderQty"), decimalText("SalePrice"), decimalText("AcquisitionPrice"),
         whole("AvailableStockQuantity"), whole("Attribute0Id"), whole("Attribute1Id"), whole("Aattribute5Id"),
         whole("Attribute8Id"), whole("Attribute9Id"), records("ProductImages", image),
         records("FeaturesForProduct", feature)}};
    return schema;
}


// ---- The work-order writes ------------------------------------------------------------------------

const Schema& workOrderTransaction()
{
    // The sale's own Payments are required and those of the order around it are optional, yet both
    // use the strict table: an entry in either list needs PaymentTypeId and Amount. VoucherValue
    // must be sent even when no voucher was used, for example as "0". CashierUserId and ContactId
    // are plain texts here, not GUIDs as in the carts.
    static const Schema sale{QStringLiteral("OrderSale"),
                             {records("Payments", payment(true), true), whole("StoreId", true), whole("CashRegister", true),
                              text("ActionType", true), text("CashierUserId"), text("ContactId"), text("ContactFiscalCode"),
                              decimalText("TotalAmount", true), decimalText("RestValue"), whole("TransactionNumber", true),
                              whole("TransactionSign", true), decimalText("VoucherValue", true), compactTime("TransactionTime")}};
    static const Schema schema{QStringLiteral("Order"),
                               {identifier("OrderId", true), record("OrderSale", sale, true), records("Payments", payment(true))}};
    return schema;
}

// OrderId must be a GUID, but OrderDetailId is any text, even an empty one, as long as it is
// present.
const Schema& workOrderSmsRequest()
{
    static const Schema schema{QStringLiteral("WOSMSMessageRequest"),
                               {whole("StoreId", true), whole("CashRegister", true), identifier("OrderId", true),
                                text("OrderDetailId", true)}};
    return schema;
}

// Takes the Message text where workOrderSmsRequest takes OrderDetailId; a body made for one is
// refused by the other.
const Schema& workOrderSmsSend()
{
    static const Schema schema{QStringLiteral("WOSendSMSRequest"),
                               {whole("StoreId", true), whole("CashRegister", true), identifier("OrderId", true),
                                text("Message", true)}};
    return schema;
}

// The same fields as workOrderSmsRequest, kept as a table of its own with its own name, so a
// change to one does not reach the other.
const Schema& workOrderEmailRequest()
{
    static const Schema schema{QStringLiteral("EmailWORequest"),
                               {whole("StoreId", true), whole("CashRegister", true), identifier("OrderId", true),
                                text("OrderDetailId", true)}};
    return schema;
}

}
