// The simulated back office's answers to what the sale, payment and shell screens call besides
// the sale itself: fiscal-code checks, style look-ups, a receipt's rows and a customer's
// purchases (with what she bought of each family), registration mails, the barcode wedge's decoder, vouchers sold and loyalty enrolment.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/FiscalCodes.h"
#include "sim/JsonValues.h"
#include "sim/ProductPictures.h"

#include <QMap>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace sim {
using namespace replies;

// The outcome of the check is itself the answer, so a code that fails it gets a normal reply and
// not a refusal.
FakeHttpServer::Reply BackOffice::validateFiscalCode(const Call& call)
{
    return value(isValidFiscalCode(call.parameterText(QStringLiteral("FiscalCode"))));
}

// Joins products to their styles, one row a style: a product with three styles gives three rows,
// one with none gives no row. The rows carry no picture yet; styleInfo adds it.
QJsonArray BackOffice::productStyles() const
{
    QJsonArray styles;
    for (const QJsonValue& value : data_.products()) {
        const QJsonObject product = value.toObject();
        const QJsonArray own = data_.stylesOf(product.value(QLatin1String("ProductId")).toString());
        for (qsizetype at = 0; at < own.size(); ++at) {
            const QJsonObject style = own.at(at).toObject();
            // A fresh copy for this style, so that what one style writes does not carry over into
            // the next one's row.
            QJsonObject styled = product;
            // The style's values replace the product's of the same name. A key the style lacks
            // reads as undefined, and inserting an undefined value removes the key, so the
            // product's own value does not show through in its place.
            for (const char* key : {"StyleId", "Barcode", "ColorName", "SizeCode", "AvailableStockQuantity"})
                styled.insert(QLatin1String(key), style.value(QLatin1String(key)));
            // The default is simply the first style in the order stylesOf gives them, so that
            // order matters here.
            styled.insert(QStringLiteral("IsDefault"), at == 0);
            styles.append(styled);
        }
    }
    return styles;
}

// The picture goes in through the function handed to yield and not in productStyles, which keeps
// the building of the full list free of drawing.
FakeHttpServer::Reply BackOffice::styleInfo(const Call& call)
{
    return yield(call, productStyles(), [this](const QJsonObject& row) { return withPicture(row); });
}

// Puts two sources into one row shape: the stored receipts, then the sales saved in sales_. Both
// movements and contactBestsellers read the result, so a field changed here changes both answers.
// The rows come in the order of their sources, not by time; movements does its own sorting.
QList<QJsonObject> BackOffice::receiptRows() const
{
    QList<QJsonObject> rows;
    // The past weeks' receipts keep their rows; each row is its receipt's customer's.
    for (const QJsonValue& value : data_.pastReceipts()) {
        const QJsonObject receipt = value.toObject();
        for (const QJsonValue& movement : receipt.value(QLatin1String("Movements")).toArray()) {
            QJsonObject row = movement.toObject();
            // The movement does not have to name its customer: the receipt's ContactId is written
            // over whatever the row held. contactBestsellers groups by this field.
            row.insert(QStringLiteral("ContactId"), receipt.value(QLatin1String("ContactId")));
            rows.append(row);
        }
    }
    // A saved sale's rows, from the cart the app sent: each at what it was paid, the share of a
    // discount spread over the sale taken off, so that the rows come to the receipt's total.
    for (const QJsonValue& value : sales_) {
        const QJsonObject sale = value.toObject();
        // An advance sold no goods (an older store kept it as a row without a product).
        if (isAdvance(sale))
            continue;
        // The receipt's id is also the namespace from which the ids of its rows are derived below.
        const QString receiptId = sale.value(QLatin1String("TransactionId")).toString();
        // Counts the rows of this sale from 1. It is raised while MovementId is built and read
        // again for MovementNumber.
        int number = 0;
        for (const QJsonValue& itemValue : sale.value(QLatin1String("Items")).toArray()) {
            const QJsonObject item = itemValue.toObject();
            // The barcode decides first and the product code is tried when it finds nothing. An
            // item that neither identifies still gives a row, without the product's fields.
            auto product = data_.productByBarcode(item.value(QLatin1String("Barcode")).toString());
            if (!product && !item.value(QLatin1String("ProductCode")).toString().isEmpty())
                product = data_.productByCode(item.value(QLatin1String("ProductCode")).toString());
            // An item without a readable quantity counts as one piece, and one without a
            // distributed discount has nothing taken off.
            const double quantity = numberOf(item.value(QLatin1String("Quantity"))).value_or(1);
            const double distributed = numberOf(item.value(QLatin1String("DistributedDiscount"))).value_or(0);
            // The item's own net row value is used when it has one, otherwise unit value times
            // quantity; the distributed share comes off in both cases. Two pieces at 50 with no
            // net value and a share of 10 give 50 * 2 - 10 = 90, so 45 a piece, and the 10 is
            // added to the row's discount.
            const double row = numberOf(item.value(QLatin1String("NetRowValueVatIncluded")))
                                   .value_or(numberOf(item.value(QLatin1String("OriginalUnitValueVatIncluded"))).value_or(0) * quantity)
                - distributed;
            // Entries in braces are evaluated from first to last, so MovementId must stay ahead of
            // MovementNumber: it raises the counter that the other reads. The id is a name-based
            // UUID of the receipt's id and "row1", "row2" and so on, so the same row has the same
            // id at each request. A quantity of zero gets a unit value of 0 instead of a division
            // by zero.
            QJsonObject movement{
                {QStringLiteral("MovementId"),
                 QUuid::createUuidV5(QUuid::fromString(receiptId), QStringLiteral("row%1").arg(++number)).toString(QUuid::WithoutBraces)},
                {QStringLiteral("MovementTime"), receiptOf(sale).value(QLatin1String("CreateTime"))},
                {QStringLiteral("MovementNumber"), number},
                {QStringLiteral("StoreId"), sale.value(QLatin1String("StoreId"))},
                {QStringLiteral("CashRegister"), sale.value(QLatin1String("CashRegister"))},
                {QStringLiteral("StyleId"), item.value(QLatin1String("StyleId"))},
                {QStringLiteral("GrossUnitValueVatIncluded"), numberOf(item.value(QLatin1String("OriginalUnitValueVatIncluded"))).value_or(0)},
                {QStringLiteral("NetRowValueVatIncluded"), cents(row)},
                {QStringLiteral("NetUnitValueVatIncluded"), quantity != 0 ? cents(row / quantity) : 0.0},
                {QStringLiteral("Quantity"), quantity},
                {QStringLiteral("TotalDiscountValue"),
                 cents(numberOf(item.value(QLatin1String("RowDiscountValue"))).value_or(0) + distributed)},
                {QStringLiteral("ReceiptId"), receiptId},
                {QStringLiteral("ReceiptNumber"), sale.value(QLatin1String("TransactionNumber"))},
                {QStringLiteral("ContactId"), sale.value(QLatin1String("ContactId"))},
            };
            // These fields come from the catalogue and not from the cart. A row without a product
            // lacks ProductFamilyId, so contactBestsellers finds no family for it and passes over
            // it.
            if (product) {
                movement.insert(QStringLiteral("WSStyleInfo"), withPicture(*product));
                // The family id is written as text. contactBestsellers therefore reads it through
                // numberOf, as toInteger on a JSON text would give 0.
                movement.insert(QStringLiteral("ProductFamilyId"), QString::number(product->value(QLatin1String("ProductFamilyId")).toInteger()));
                movement.insert(QStringLiteral("VatId"), product->value(QLatin1String("VatId")));
                movement.insert(QStringLiteral("VatRate"), product->value(QLatin1String("VatRate")));
                movement.insert(QStringLiteral("MedicalDevice"), product->value(QLatin1String("MedicalDevice")));
            }
            rows.append(movement);
        }
    }
    return rows;
}

FakeHttpServer::Reply BackOffice::movements(const Call& call)
{
    // The view's rows newest first, a receipt's in their order; the product under both
    // navigations (the answer keeps the one the query expands).
    QList<QJsonObject> rows = receiptRows();
    // Times are compared as text, which puts them in order of time as long as they are written in
    // one form with the largest unit first. Rows of the same time go by their number, and rows
    // equal in both keep the order of receiptRows, because the sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const QString timeA = a.value(QLatin1String("MovementTime")).toString();
        const QString timeB = b.value(QLatin1String("MovementTime")).toString();
        if (timeA != timeB)
            return timeA > timeB;
        return a.value(QLatin1String("MovementNumber")).toInteger() < b.value(QLatin1String("MovementNumber")).toInteger();
    });
    QJsonArray view;
    for (QJsonObject& row : rows) {
        // Copies the product under the second name. A row without a product has no WSStyleInfo,
        // and inserting the undefined value leaves WSBarcodeInfo out as well.
        row.insert(QStringLiteral("WSBarcodeInfo"), row.value(QLatin1String("WSStyleInfo")));
        view.append(row);
    }
    return yield(call, view);
}

// Adds up the rows of receiptRows in a map keyed by customer and family, then answers one row for
// each pair.
FakeHttpServer::Reply BackOffice::contactBestsellers(const Call& call)
{
    // What each customer bought of each family, from the rows of her receipts: the pieces and
    // the money (refunds take theirs off), the year of her last purchase of it.
    QHash<qint64, QString> familyNames;
    // Serves twice: it gives the family's name, and it tells which family ids are known, so that
    // rows of other families are left out.
    for (const QJsonValue& value : data_.families())
        familyNames.insert(value.toObject().value(QLatin1String("ProductFamilyId")).toInteger(),
                           value.toObject().value(QLatin1String("Name")).toString());
    // A sorted map, so the view comes out by customer and then by family id, whatever the order of
    // the receipts.
    QMap<std::pair<QString, qint64>, QJsonObject> sold;
    for (const QJsonObject& row : receiptRows()) {
        // Upper case is for the key alone, so that one customer's id written in different cases
        // makes one group. The answer keeps the spelling found in the row.
        const QString contactId = row.value(QLatin1String("ContactId")).toString().toUpper();
        const qint64 family = numberOf(row.value(QLatin1String("ProductFamilyId"))).value_or(0);
        // A sale without a customer belongs to nobody here, and a row without a product reads as
        // family 0.
        if (contactId.isEmpty() || !familyNames.contains(family))
            continue;
        // The first row of a pair creates an empty object, whose missing numbers read as 0, so the
        // sums below need no separate start. Two pieces for 90 and then a refund of -1 piece for
        // -45 leave 1 piece and 45.
        QJsonObject& bought = sold[{contactId, family}];
        bought.insert(QStringLiteral("ContactId"), row.value(QLatin1String("ContactId")));
        bought.insert(QStringLiteral("ProductFamilyId"), family);
        bought.insert(QStringLiteral("ProductFamilyName"), familyNames.value(family));
        bought.insert(QStringLiteral("Quantity"), bought.value(QLatin1String("Quantity")).toDouble()
                                                      + numberOf(row.value(QLatin1String("Quantity"))).value_or(0));
        // The sum goes through cents after each addition, so that small floating-point remainders
        // do not build up over many rows.
        bought.insert(QStringLiteral("SalesNetValue"), cents(bought.value(QLatin1String("SalesNetValue")).toDouble()
                                                             + numberOf(row.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0)));
        // CreateTime holds a year and not a full time. The larger year wins, so the rows may come
        // in whatever order: 2023 after 2024 leaves 2024.
        bought.insert(QStringLiteral("CreateTime"),
                      std::max<qint64>(bought.value(QLatin1String("CreateTime")).toInteger(),
                                       localTime(row.value(QLatin1String("MovementTime")).toString()).date().year()));
    }
    QJsonArray view;
    for (const QJsonObject& bought : std::as_const(sold))
        view.append(bought);
    return yield(call, view);
}

// The call is not read, so the answer does not depend on whom the mail was meant for.
FakeHttpServer::Reply BackOffice::sendConfirmationEmail(const Call&)
{
    // Nothing is mailed from the simulator; the request is taken.
    return value(true);
}

// Checks the two required fields, looks for the address in registrations_, and then adds it there.
// The password has to be present but is not kept.
FakeHttpServer::Reply BackOffice::registerNewUser(const Call& call)
{
    const QString email = call.parameterText(QStringLiteral("Email"));
    if (email.isEmpty() || call.parameterText(QStringLiteral("Password")).isEmpty())
        return badRequest(QStringLiteral("Email and password are required"));
    // One registration an address: the user name is the address, and a second is answered
    // without a user.
    for (const QJsonValue& registered : std::as_const(registrations_)) {
        // Letter case does not make a second address. The answer is a normal reply whose UserId is
        // null, so the caller must look at UserId or the message to see that nothing was
        // registered.
        if (registered.toObject().value(QLatin1String("Email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return json({{QStringLiteral("odata.metadata"), QStringLiteral("/Ostrela/v4/contactsodata/dataservice.svc/$metadata")},
                         {QStringLiteral("UserId"), QJsonValue()},
                         {QStringLiteral("ResponseMessage"), QStringLiteral("Utente già registrato")}});
    }
    registrations_.append(QJsonObject{{QStringLiteral("Email"), email}, {QStringLiteral("Name"), call.parameterText(QStringLiteral("Name"))}});
    // The user id is a name-based UUID of the address as typed, so the same text gives the same id
    // in another run too.
    return json({{QStringLiteral("odata.metadata"), QStringLiteral("/Ostrela/v4/contactsodata/dataservice.svc/$metadata")},
                 {QStringLiteral("UserId"), QUuid::createUuidV5(QUuid(), email).toString(QUuid::WithoutBraces)},
                 {QStringLiteral("StoreId"), data_.storeId()},
                 {QStringLiteral("ResponseMessage"), QStringLiteral("OK")}});
}

// Two kinds of failure are kept apart: a body that is not an object is a bad request, while an
// unknown code is a normal reply with ResultCode "1". The code is text here, whereas enrolFidelity
// answers it as a number.
FakeHttpServer::Reply BackOffice::decodeStyleBarcode(const Call& call)
{
    if (!call.bodyIsObject)
        return badRequest(QStringLiteral("the body is not a JSON object"));
    const QString code = call.body.value(QLatin1String("Barcode")).toString().trimmed();
    // The barcode is tried before the product code, so a code typed by hand also finds its
    // product, and a text that fits both goes to the barcode's.
    auto product = data_.productByBarcode(code);
    if (!product)
        product = data_.productByCode(code);
    if (!product)
        return json({{QStringLiteral("ResultCode"), QStringLiteral("1")},
                     {QStringLiteral("ResultMessage"), QStringLiteral("Codice non trovato")}});
    // A found product carries no message: the service writes one only when it has something to say.
    return json({{QStringLiteral("Product"), amountsAsText(withPicture(*product), productAmounts)},
                 {QStringLiteral("ResultCode"), QStringLiteral("0")}});
}

// Refusals are normal replies with ResultCode "1" and a message. The voucher is made by data_, and
// no activation is asked for here, as welcomeVoucher does for its own.
FakeHttpServer::Reply BackOffice::createVoucher(const Call& call)
{
    const auto amount = numberOf(call.body.value(QLatin1String("Amount")));
    const QString generator = call.body.value(QLatin1String("VoucherGeneratorCode")).toString();
    // One shape for both refusals below, so that they differ in the message alone.
    const auto refused = [](const QString& message) {
        return json({{QStringLiteral("ResultCode"), QStringLiteral("1")},
                     {QStringLiteral("ResultMessage"), message},
                     {QStringLiteral("ResultErrorDetails"), QString()}});
    };
    // The order of the tests matters: the amount is read with * only after it is known to be
    // there. A missing amount, zero and a negative one are refused alike.
    if (!call.bodyIsObject || !amount || *amount <= 0)
        return refused(QStringLiteral("Importo non valido"));
    // A TransactionNumber that is missing or not a JSON number is passed on as 0. An empty result
    // is answered as an unknown generator.
    const auto voucher = data_.createVoucher(generator, cents(*amount), call.body.value(QLatin1String("TransactionNumber")).toInteger());
    if (!voucher)
        return refused(QStringLiteral("Generatore sconosciuto"));
    return json({{QStringLiteral("VoucherInfo"), *voucher},
                 {QStringLiteral("ResultCode"), QStringLiteral("0")},
                 {QStringLiteral("ResultMessage"), QStringLiteral("OK")}});
}

FakeHttpServer::Reply BackOffice::enrolFidelity(const Call& call)
{
    // Of the customer's data the last name alone is required, and one made of spaces counts as
    // missing.
    if (!call.bodyIsObject || call.body.value(QLatin1String("LastName")).toString().trimmed().isEmpty())
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ErrorMessage"), QStringLiteral("Dati cliente mancanti")}});
    // A typed card keeps its code; a virtual one gets the next free code of the store's series.
    QString barcode = call.body.value(QLatin1String("Barcode")).toString().trimmed();
    if (barcode.isEmpty()) {
        // The counter is padded to nine digits behind the prefix, so 1 gives 298000000001, the
        // twelve digits to which EAN-13 adds its check digit. It is raised at each try, so a code
        // that a customer already holds is passed over and not tried again.
        do {
            barcode = StoreData::ean13(QStringLiteral("298%1").arg(++enrolledCards_, 9, 10, QLatin1Char('0')));
        } while (data_.customerByCard(barcode));
    }
    // The id follows from the card's code alone, so the same code leads to the same customer id.
    const QString customerId = QUuid::createUuidV5(QUuid(), barcode).toString(QUuid::WithoutBraces);
    // Kept under the same id and code as the reply gives, so that the record and what the app was
    // told agree.
    enrolments_.append(QJsonObject{{QStringLiteral("FidelityCustomerId"), customerId},
                                   {QStringLiteral("Barcode"), barcode},
                                   {QStringLiteral("FirstName"), call.body.value(QLatin1String("FirstName"))},
                                   {QStringLiteral("LastName"), call.body.value(QLatin1String("LastName"))}});
    return json({{QStringLiteral("FidelityCustomerId"), customerId},
                 {QStringLiteral("Barcode"), barcode},
                 {QStringLiteral("ResultCode"), 0},
                 {QStringLiteral("ErrorMessage"), QString()}});
}

// The checks run from the store to the customer: is there a generator, is the customer known, has
// she had her voucher. Only then is one created, activated and remembered in welcomeVouchers_.
FakeHttpServer::Reply BackOffice::welcomeVoucher(const Call& call)
{
    // The generator the store's setup names (by its id) gives the voucher; none named, or an
    // unknown one, is a generator not active.
    const QJsonValue named = data_.setup().value(QLatin1String("WelcomeVoucherGeneratorId"));
    // The setup may hold the id as text or as a number. A missing or unreadable one becomes 0,
    // which the search below takes as none named.
    const qint64 generatorId = named.isString() ? named.toString().toLongLong() : named.toInteger();
    QString generatorCode;
    for (const QJsonValue& generator : data_.voucherGenerators()) {
        // The test for above 0 is needed because a generator without an id also reads as 0 and
        // would otherwise match a setup that names none.
        if (generatorId > 0 && generator.toObject().value(QLatin1String("VoucherGeneratorId")).toInteger() == generatorId)
            generatorCode = generator.toObject().value(QLatin1String("VoucherGeneratorCode")).toString();
    }
    // Unlike the replies further down, this one has status 400, and it comes before the customer
    // is looked up.
    if (generatorCode.isEmpty())
        return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ErrorMessage"), QStringLiteral("Generatore non attivo")}}, 400);
    const QString contactId = call.body.value(QLatin1String("ContactId")).toString();
    const auto customer = data_.customerById(contactId);
    // Builds the reply for each outcome from here on. VoucherCode is left out when there is no
    // code, so its presence tells that a voucher was made.
    const auto answer = [](bool valid, bool generated, const QString& code, bool mailed, bool texted) {
        QJsonObject reply{{QStringLiteral("IsContactValid"), valid},
                          {QStringLiteral("ShouldGenerateVoucher"), generated},
                          {QStringLiteral("IsEmailSent"), mailed},
                          {QStringLiteral("IsSMSSent"), texted}};
        if (!code.isEmpty())
            reply.insert(QStringLiteral("VoucherCode"), code);
        return json(reply);
    };
    // An unknown customer is a normal reply with IsContactValid false, not an error status.
    if (!customer)
        return answer(false, false, {}, false, false);
    // One welcome voucher a customer: a second request is answered as one already given.
    for (const QJsonValue& given : std::as_const(welcomeVouchers_)) {
        if (sameId(given.toObject().value(QLatin1String("ContactId")), contactId))
            return answer(true, false, {}, false, false);
    }
    // The amount is fixed at 10. The transaction number is 0, the same value createVoucher passes
    // on when a request has none.
    std::optional<QJsonObject> voucher = data_.createVoucher(generatorCode, 10, 0);
    // Nothing has been recorded at this point, so a later request by the same customer is tried
    // again.
    if (!voucher)
        return answer(true, true, {}, false, false);
    const QString code = voucher->value(QLatin1String("VoucherCode")).toString();
    data_.activateVoucher(code);
    // The customer's id must go in before the voucher is kept: the test for one already given
    // compares this very field.
    voucher->insert(QStringLiteral("ContactId"), customer->value(QLatin1String("ContactId")));
    welcomeVouchers_.append(*voucher);
    // The customer is told by e-mail and by SMS when it has an address and a mobile number.
    const bool mailed = !customer->value(QLatin1String("Email")).toString().trimmed().isEmpty();
    const bool texted = !customer->value(QLatin1String("Mobile")).toString().trimmed().isEmpty();
    return answer(true, true, code, mailed, texted);
}

// Works on its own copy of the product and returns it with ImageIcon set. Drawn icons are kept in
// icons_ by ProductId, which this const method fills as it goes.
QJsonObject BackOffice::withPicture(QJsonObject product) const
{
    const QString id = product.value(QLatin1String("ProductId")).toString();
    auto icon = icons_.constFind(id);
    // Drawn at the first request for this id and reused afterwards. The style rows of a product
    // share its ProductId and so share one icon.
    if (icon == icons_.constEnd())
        icon = icons_.insert(id, productPictureText(product, 96));
    product.insert(QStringLiteral("ImageIcon"), *icon);
    return product;
}

// Builds light rows first, saved photos or numbered places for drawn ones, and leaves the drawing
// to the function given to yield.
FakeHttpServer::Reply BackOffice::productImages(const Call& call)
{
    // Every product's photos; a product saved in this run with its photos shows those. The
    // pictures are drawn for the rows of the answer only.
    QHash<QString, QJsonArray> saved; // by upper-case id
    for (const QJsonValue& value : savedProducts_) {
        const QJsonObject product = value.toObject();
        // The key's presence decides and not its content: a product saved with an empty list shows
        // no photos, while one saved without the key keeps the drawn ones. If an id was saved
        // twice, the later entry replaces the earlier.
        if (product.contains(QLatin1String("ProductImages")))
            saved.insert(product.value(QLatin1String("ProductId")).toString().toUpper(),
                         product.value(QLatin1String("ProductImages")).toArray());
    }
    QJsonArray images;
    for (const QJsonValue& value : data_.products()) {
        const QJsonObject product = value.toObject();
        const QString id = product.value(QLatin1String("ProductId")).toString();
        if (const auto own = saved.constFind(id.toUpper()); own != saved.constEnd()) {
            for (const QJsonValue& image : *own) {
                QJsonObject row = image.toObject();
                // Sets the catalogue's spelling of the id, since the saved list was matched
                // without regard to case.
                row.insert(QStringLiteral("ProductId"), id);
                images.append(row);
            }
            continue;
        }
        // The places are numbered from 1 and the first is the default: a product with three photos
        // gives ids 1, 2 and 3. One with no photos gives no row.
        for (int view = 0; view < photoCountOf(product); ++view)
            images.append(QJsonObject{{QStringLiteral("ProductImageId"), view + 1},
                                      {QStringLiteral("ProductId"), id},
                                      {QStringLiteral("IsDefault"), view == 0}});
    }
    return yield(call, images, [this](QJsonObject row) {
        // A saved photo already holds its picture and goes out unchanged.
        if (row.contains(QLatin1String("ProductImage")))
            return row;
        const auto product = data_.productById(row.value(QLatin1String("ProductId")).toString());
        // Turns the id back into a position in imagesOf, so id 3 takes the entry at 2. This holds
        // because both lists are numbered from the same photoCountOf.
        const int view = int(row.value(QLatin1String("ProductImageId")).toInteger()) - 1;
        return product ? imagesOf(*product).at(view).toObject() : row;
    });
}

}
