// The simulated back office answers as the real one: each read of a set the app's roads make
// gets its rows, in order, with their values (ServedReads.h), and what the service refuses is
// refused with its status and message: a query naming a member its entity lacks (in $filter,
// $select, $orderby or $expand), a literal of another type than its member's, a filter that is
// no truth value, a function given an argument of another type, an option given twice, a text
// left unquoted, a date that does not read, a photo that is no picture, a reference to a
// customer, user, product, consent request, register or mail type the store does not have, an
// advance that does not add up or is filed twice; and (StoreWriteStrictnessTests) a sale, a work
// order, an appointment or a prescription that names what the store lacks or does not add up.
#include "ServedReads.h"
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace sim_testing;

namespace {
// "O:" stands for the OData service's base, "E:" for the promotions engine's.
QByteArray pathOf(const QString& target)
{
    // The prefix's two characters are cut off and the base is put before the rest: "O:Vats?$top=1"
    // becomes the OData base followed by "Vats?$top=1". A target with neither prefix is left as it
    // is.
    QString path = target;
    if (path.startsWith(QLatin1String("O:")))
        path = sim::BackOffice::odataBase.toString() + path.mid(2);
    else if (path.startsWith(QLatin1String("E:")))
        path = sim::BackOffice::engineBase.toString() + path.mid(2);
    // The query percent-encoded as the app sends it: every character but the separators.
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return path.toUtf8();
    // Only the first question mark parts path and query. Past it "$filter=StoreId eq 1" goes out
    // as "%24filter=StoreId%20eq%201". As & and = are spared throughout, a value in a target
    // cannot itself hold one of them.
    return path.left(mark + 1).toUtf8() + path.mid(mark + 1).toUtf8().toPercentEncoding("&=");
}

// The store's own ids and days in place of the names between braces: its first customer, the
// fifth (who has appointments), its first two work orders and the first one's customer, its first
// receipt and that receipt's customer, the first order's delivery receipt, the first customer's
// prescription and card, a product's id, barcode and another style's barcode by its code
// ("{code:MON0004}", "{barcode:…}", "{styleBarcode:…}"), its first user, the store's day and
// days around it, a picture.
QString filledIn(QString text, const sim::StoreData& data)
{
    // The values are gathered first and put in at the end. They are taken by their place without a
    // check, so the store must have at least two work orders, five customers, a receipt and a
    // user, and the product MON0004.
    const QDate today = data.today();
    const QJsonObject order = data.workOrders().first().toObject();
    const QJsonObject receipt = data.pastReceipts().first().toObject();
    const QJsonObject customer = data.customers().first().toObject();
    // The receipt of the first order's action of type RVS. The loop does not stop at a match, so
    // the last one counts, and with none the name is replaced by an empty text.
    QString actionReceipt;
    for (const QJsonValue& action : data.workOrderActions()) {
        if (action.toObject().value(QLatin1String("OrderId")) == order.value(QLatin1String("OrderId"))
            && action.toObject().value(QLatin1String("ActionType")).toString() == QLatin1String("RVS"))
            actionReceipt = action.toObject().value(QLatin1String("ReceiptId")).toString();
    }
    // The closing brace belongs to the key, so {order} does not match the start of {order2} or
    // {orderContact}, and the order in which the hash is walked does not matter. The
    // prescription's id is put in upper case, the others as the store has them.
    QHash<QString, QString> values{
        {QStringLiteral("{contact}"), customer.value(QLatin1String("ContactId")).toString()},
        {QStringLiteral("{contact5}"), data.customers().at(4).toObject().value(QLatin1String("ContactId")).toString()},
        {QStringLiteral("{order}"), order.value(QLatin1String("OrderId")).toString()},
        {QStringLiteral("{order2}"), data.workOrders().at(1).toObject().value(QLatin1String("OrderId")).toString()},
        {QStringLiteral("{orderContact}"), order.value(QLatin1String("CreateContactId")).toString()},
        {QStringLiteral("{receipt}"), receipt.value(QLatin1String("ReceiptId")).toString()},
        {QStringLiteral("{receiptContact}"), receipt.value(QLatin1String("ContactId")).toString()},
        {QStringLiteral("{actionReceipt}"), actionReceipt},
        {QStringLiteral("{prescription}"),
         customer.value(QLatin1String("Prescriptions")).toArray().first().toObject().value(QLatin1String("PrescriptionId")).toString().toUpper()},
        {QStringLiteral("{card}"), customer.value(QLatin1String("FidelityCards")).toObject().value(QLatin1String("CardBarcode")).toString()},
        {QStringLiteral("{product}"), data.productByCode(QStringLiteral("MON0004")).value().value(QLatin1String("ProductId")).toString()},
        {QStringLiteral("{user}"), data.users().first().toObject().value(QLatin1String("UserId")).toString()},
        {QStringLiteral("{today}"), today.toString(Qt::ISODate)},
        {QStringLiteral("{monthAgo}"), today.addMonths(-1).toString(Qt::ISODate)},
        {QStringLiteral("{monthOn}"), today.addMonths(1).toString(Qt::ISODate)},
        {QStringLiteral("{weekAgo}"), today.addDays(-7).toString(Qt::ISODate)},
    };
    static const QRegularExpression byCode(QStringLiteral("\\{(code|barcode|styleBarcode):(\\w+)\\}"));
    for (QRegularExpressionMatchIterator it = byCode.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QJsonObject product = data.productByCode(match.captured(2)).value_or(QJsonObject());
        const QJsonArray styles = data.stylesOf(product.value(QLatin1String("ProductId")).toString());
        const QString kind = match.captured(1);
        // The key is the whole match with its braces, so these names are replaced by the same loop
        // as the fixed ones. The other style is the second in the list of the product's styles.
        values.insert(match.captured(0), kind == QLatin1String("code") ? product.value(QLatin1String("ProductId")).toString()
                                         : kind == QLatin1String("barcode") ? product.value(QLatin1String("Barcode")).toString()
                                                                            : styles.at(1).toObject().value(QLatin1String("Barcode")).toString());
    }
    // The picture is drawn only for a text that asks for it: a 4 by 4 PNG in Base64, a real one
    // because the service looks at the bytes.
    if (text.contains(QLatin1String("{picture}"))) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        values.insert(QStringLiteral("{picture}"), QString::fromLatin1(png.toBase64()));
    }
    // Every occurrence is replaced. A name not in the hash stays in the text, so a caller with
    // names of its own, such as {newOrder}, must fill them itself.
    for (auto it = values.begin(); it != values.end(); ++it)
        text.replace(it.key(), it.value());
    return text;
}

// A value of a row as the table writes it: a text as it is, a whole number without a fraction,
// null, true or false; a member past a navigation by its path, a list's entry by its index; a
// file's data in base64 followed by "/kind" as the kind of file it holds (jpg, pdf).
QString shownValue(QJsonValue value, const QString& path)
{
    // Each step goes one level deeper: "Prescriptions/0/PrescriptionId" takes the list, its first
    // entry and that entry's id. A step that finds nothing gives an undefined value, from which
    // later steps also get nothing, and the result is "null".
    for (const QString& step : path.split(QLatin1Char('/'))) {
        // The word kind is a step of its own only on a text; on an object it is an ordinary member
        // name. The file is told by its first bytes, so the data itself need not stand in the
        // table.
        if (step == QLatin1String("kind") && value.isString()) {
            const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
            return bytes.startsWith("\xFF\xD8\xFF") ? QStringLiteral("jpg")
                : bytes.startsWith("%PDF-")          ? QStringLiteral("pdf")
                                                     : QStringLiteral("unknown");
        }
        bool index = false;
        const int at = step.toInt(&index);
        value = index ? value.toArray().at(at) : value.toObject().value(step);
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Fifteen significant digits without trailing zeros: 50.0 shows as 50, 149.5 as 149.5, and the
    // last binary digits of a sum do not show.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    // Null, a missing member, and a list or an object that was not stepped into look the same
    // here; whether a member is there at all is checked by the keys of a $select.
    return QStringLiteral("null");
}

// The rows of the table, a row written "value ×N" standing for N rows alike.
QStringList tableRows(const QString& rows)
{
    // An empty table text gives no rows, since empty parts are skipped. "a ×2 | b" gives "a", "a",
    // "b"; a row without a count gives itself once.
    QStringList expanded;
    static const QRegularExpression repeated(QStringLiteral("^(.*) \u00d7(\\d+)$"));
    for (const QString& row : rows.split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = repeated.match(row);
        for (int n = match.hasMatch() ? match.captured(2).toInt() : 1; n > 0; --n)
            expanded << (match.hasMatch() ? match.captured(1) : row);
    }
    return expanded;
}

// An advance of 50.00 on the store's first order, in cash, as the till files it.
QString advance(const QString& sale = QStringLiteral(R"("StoreId":1,"CashRegister":1,"TransactionNumber":901,"TransactionSign":1)"),
                const QString& paid = QStringLiteral("50"))
{
    // The paid amount fills %1 and the sale %2, the reverse of the parameters' order. Amount is a
    // bare number while the totals are texts of 50, so 40 paid leaves the advance short by 10.
    // {order} is left for filledIn.
    return QStringLiteral(R"({"OrderId":"{order}","OrderSale":{"Payments":[{"PaymentTypeId":1,"Amount":%1}],%2,)"
                          R"("ActionType":"RA1","TotalAmount":"50","VoucherValue":"50","RestValue":"0"}})")
        .arg(paid, sale);
}

// A prescription of the store's first customer with one value changed.
QString prescription(const QString& key, const QString& value)
{
    // The id and the number 900 are fixed: the number is what the served rows look for in the
    // reply, and the id is what a change of an existing prescription replaces with that one's own.
    QJsonObject body{{QStringLiteral("ClinicalStatusId"), QStringLiteral("5E0C2A4B-1F6D-4A8E-9B3C-7D2E1F0A9B8C")},
                     {QStringLiteral("ClinicalStatusNumber"), 900},
                     {QStringLiteral("StoreId"), 1},
                     {QStringLiteral("ContactId"), QStringLiteral("{contact}")},
                     {QStringLiteral("ExpiryDate"), QStringLiteral("2028-05-01T00:00:00")},
                     {QStringLiteral("CreateTime"), QStringLiteral("2026-05-01T10:00:00")},
                     {QStringLiteral("R_DIST_SPHERE"), QStringLiteral("-1.25")}};
    // An existing member is overwritten and a new one added: ExpiryDate is replaced, PrescriberId
    // comes on top. The value always goes out as a text.
    body.insert(key, value);
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// ---- Writes that refer to what the store has ------------------------------------------------------

// A sale at the till of one MON0004 (its style, at 120.00) to the store's first customer, paid
// 120.00 in cash, with `changes` ("Key": value pairs, JSON) over the header and `row` over the row.
QString cartSale(const QString& changes = {}, const QString& row = {})
{
    // The defaults add up: one row of 120 against 120 in cash and no change. A test that alters
    // one side must alter the other too, unless the mismatch is its point.
    QJsonObject sale = QJsonDocument::fromJson(QStringLiteral(
                                                    R"({"StoreId":1,"CashRegister":1,"TransactionNumber":905,"TransactionSign":1,)"
                                                    R"("ContactId":"{contact}","RestValue":"0",)"
                                                    R"("Payments":[{"PaymentTypeId":1,"Amount":120}]})")
                                                    .toUtf8())
                           .object();
    // The style stands in quotes only so that the template reads as JSON; refusedWrites replaces
    // quotes and name together by the number.
    QJsonObject item = QJsonDocument::fromJson(QStringLiteral(R"({"RowNumber":1,"ProductCode":"MON0004","StyleId":"{style}",)"
                                                              R"("Quantity":"1","GrossUnitValueVatIncluded":120,)"
                                                              R"("RowDiscountValue":0,"NetRowValueVatIncluded":120})")
                                                   .toUtf8())
                           .object();
    // The pairs get braces round them and are read as an object; an empty text makes {} and
    // changes nothing. They must be valid JSON, as a text that does not read gives an empty object
    // too. A member is replaced whole: new Payments take the place of the list, they are not added
    // to it.
    const auto apply = [](QJsonObject& target, const QString& json) {
        const QJsonObject over = QJsonDocument::fromJson('{' + json.toUtf8() + '}').object();
        for (auto it = over.begin(); it != over.end(); ++it)
            target.insert(it.key(), it.value());
    };
    apply(sale, changes);
    apply(item, row);
    QJsonArray items{item};
    // SecondRow is a name for this helper alone: it is taken out of the header, so that it is sent
    // as a row and not as a member of the sale.
    if (sale.contains(QLatin1String("SecondRow")))
        items.append(sale.take(QLatin1String("SecondRow")));
    sale.insert(QStringLiteral("Items"), items);
    return QString::fromUtf8(QJsonDocument(sale).toJson(QJsonDocument::Compact));
}

// A new order of the store's first customer with one product row of 50.00 at 22 %, saved from
// register 1; `changes` over the header, `row` over the row, "SecondRow" a second row.
QString savedOrder(const QString& changes = {}, const QString& row = {})
{
    // Both amounts of the header are the 50 of the single row, and the service compares the net
    // one with the sum of the rows, so a change to a row's value needs the same change here.
    // {newOrder} and {newRow} are filled by refusedWrites, not by filledIn.
    QJsonObject order = QJsonDocument::fromJson(QStringLiteral(
                                                     R"({"OrderId":"{newOrder}","OrderNumber":0,"CreateContactId":"{contact}",)"
                                                     R"("CreateStoreId":1,"SaleState":1,"NetValueVatIncluded":"50",)"
                                                     R"("GrossValueVatIncluded":"50","OrderSale":{"StoreId":1,"CashRegister":1}})")
                                                     .toUtf8())
                            .object();
    // The rate is a fraction, 0.22 for 22 %, and the tax is the part held in the price: 50 - 50 /
    // 1.22 = 9.02. The amounts are texts, while VatId and the row number are JSON numbers.
    QJsonObject detail = QJsonDocument::fromJson(QStringLiteral(
                                                     R"({"OrderDetailId":"{newRow}","OrderId":"{newOrder}","OrderDetailRowNumber":1,)"
                                                     R"("RowType":"OTH","ProductCode":"SOLU0001","OrderedQuantity":"1",)"
                                                     R"("GrossUnitValueVatIncluded":"50","NetRowValueVatIncluded":"50",)"
                                                     R"("VatId":1,"VatRate":"0.22","VatValue":"9.02","SaleState":1})")
                                                     .toUtf8())
                             .object();
    const auto apply = [](QJsonObject& target, const QString& json) {
        const QJsonObject over = QJsonDocument::fromJson('{' + json.toUtf8() + '}').object();
        for (auto it = over.begin(); it != over.end(); ++it)
            target.insert(it.key(), it.value());
    };
    apply(order, changes);
    apply(detail, row);
    QJsonArray rows{detail};
    if (order.contains(QLatin1String("SecondRow")))
        rows.append(order.take(QLatin1String("SecondRow")));
    order.insert(QStringLiteral("OrderDetails"), rows);
    return QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
}
}

// Two tables on two footings: requests has writes among its rows and gets a new store for each,
// while servedReads only reads and shares one office, built once on the day of its table.
class StoreStrictnessTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<BackOffice> office_;

private Q_SLOTS:
    // Each row is one request and the reply it must get. Several groups set a served row beside
    // their refusals, which shows that the altered part was refused and not the whole request.
    // Names between braces are filled in when the row runs, because its store does not exist yet
    // here.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // a part of the reply

        // Keeps the values in the order of the columns, which the stream operators depend on, and
        // gives the method as a QByteArray: the type streamed must be the column's.
        const auto row = [](const char* name, const char* method, const QString& target, const QString& body, int status,
                            const QString& said) {
            QTest::newRow(name) << QByteArray(method) << target << body << status << said;
        };
        // Members a query names that its entity lacks.
        row("refused: a filter member the kit lacks", "GET",
            "O:ItemTemplates?$expand=ItemTemplateDetails&$filter=IsEnabled eq true and ItemTemplateIdx eq 2", {}, 400,
            "Could not find a property named 'ItemTemplateIdx' on type 'ItemTemplates'.");
        row("refused: an order's rows by a misspelt member", "GET", "O:OrderDetails?$filter=OrderIdd eq guid'{order}'", {}, 400,
            "Could not find a property named 'OrderIdd' on type 'OrderDetails'.");
        // The name is looked up on the type the navigation leads to, so the message names Contacts
        // and not Orders. The spaces before & belong to the values and are encoded with them.
        row("refused: a member past a navigation", "GET",
            "O:Orders?$expand=Contacts&$top=100&$skip=0 &$orderby=CreateTime desc &$filter=CreateStoreId eq 1 and "
            "substringof('ros',Contacts/FirstNam)",
            {}, 400, "Could not find a property named 'FirstNam' on type 'Contacts'.");
        row("refused: a value expanded", "GET", "O:Receipts?$expand=TotalAmount&$filter=StoreId eq 1", {}, 400,
            "is not a navigation property");
        row("refused: sorted by a member the type lacks", "GET", "O:Prescribers?$select=PrescriberId,Name&$orderby=Surname", {},
            400, "Could not find a property named 'Surname' on type 'Prescribers'.");
        // A text left unquoted reads as a member.
        row("refused: a prescription type unquoted", "GET",
            "O:ClinicalStatus?$filter=ContactId eq (guid'{contact}') and StoreId eq 1 and PrescriptionType eq GL "
            "&$expand=Contacts,Prescribers,SecuritySystemUser1&$orderby=CreateTime desc",
            {}, 400, "Could not find a property named 'GL' on type 'ClinicalStatus'.");
        // $select keeps the type's members.
        row("refused: a misspelt member selected", "GET",
            "O:ClinicalStatus?$select=ClinicalStatusNumbr&$top=1&$filter=StoreId eq 1 &$orderby=ClinicalStatusNumber desc", {},
            400, "Could not find a property named 'ClinicalStatusNumbr' on type 'ClinicalStatus'.");
        // A literal of another type than its member's, a filter that is no truth value, a function
        // given an argument of another type, an option given twice, a time of day that is none, a
        // path through a list of entities, an order that is no order.
        row("refused: a name compared with a number", "GET", "O:WSProductsView?$filter=Name eq 5", {}, 400,
            "Operator 'eq' incompatible with operand types 'Edm.String' and 'Edm.Int32'.");
        row("refused: an order's id compared with a text", "GET", "O:OrderDetails?$filter=OrderId eq 'not an id'", {}, 400,
            "Operator 'eq' incompatible with operand types 'Edm.Guid' and 'Edm.String'.");
        row("refused: a store compared with a day", "GET", "O:Receipts?$filter=StoreId lt datetime'2026-12-14'", {}, 400,
            "Operator 'lt' incompatible with operand types 'Edm.Int32' and 'Edm.DateTime'.");
        // Both sides have the same type here, which is why the message names it twice: it is the
        // ordering of truth values that is refused, not the meeting of two types.
        row("refused: a truth value ordered", "GET", "O:DiscountCauses?$filter=IsEnabled gt false", {}, 400,
            "Operator 'gt' incompatible with operand types 'Edm.Boolean' and 'Edm.Boolean'.");
        // Code exists, so this is not the refusal of an unknown member: a lone text is no truth
        // value. Joined by "and", as in the next row, the operand itself is blamed.
        row("refused: a filter that is a text", "GET", "O:WSProductsView?$filter=Code", {}, 400,
            "The $filter expression must evaluate to a single boolean value");
        row("refused: a text joined by and", "GET", "O:WSProductsView?$filter=Code and IsPosSaleEnabled", {}, 400,
            "The operand of 'and' is Edm.String, not Edm.Boolean.");
        row("refused: a number searched in a name", "GET", "O:DiscountCauses?$filter=substringof(5,Name)", {}, 400,
            "No applicable function found for 'substringof'");
        row("refused: a day joined to a text", "GET", "O:Receipts?$filter=concat(Day,'x') eq 'x'", {}, 400,
            "No applicable function found for 'concat'");
        // pathOf spares & and =, so both options reach the service as two. The same rule holds for
        // the plain parameters of a function, as the CashRegister row shows.
        row("refused: the first rows asked twice", "GET", "O:Vats?$top=1&$top=2", {}, 400,
            "Query option '$top' was specified more than once");
        row("refused: two filters", "GET", "O:Vats?$filter=VatId eq 1&$filter=VatId eq 2", {}, 400,
            "Query option '$filter' was specified more than once");
        row("refused: a parameter given twice", "GET", "O:GetNextTransactionNumber?StoreId=1&CashRegister=1&CashRegister=2", {}, 400,
            "Query option 'CashRegister' was specified more than once");
        row("refused: a day at hour 99", "GET", "O:Receipts?$filter=Day eq datetime'2026-12-14T99:00'", {}, 400,
            "Syntax error in $filter");
        row("refused: a day at minute 61", "GET", "O:Appointments?$filter=StartDate ge datetime'2026-12-14T10:61:00'", {}, 400,
            "Syntax error in $filter");
        row("refused: a path through the rows of an order", "GET", "O:Orders?$filter=OrderDetails/ProductCode eq 'MON0001'", {},
            400, "goes through a collection of entities");
        row("refused: an order sideways", "GET", "O:Vats?$orderby=Name sideways", {}, 400, "Syntax error in $orderby at 'Name sideways'.");
        row("refused: a count of another kind", "GET", "O:Vats?$inlinecount=some", {}, 400, "Invalid value 'some' for $inlinecount");
        // The count is of the whole set and not of the page: 4 rows, though $top=1 gives back one.
        // It is written as a text, hence the quotes round the 4.
        row("served: a count of every row", "GET", "O:Vats?$inlinecount=allpages&$top=1", {}, 200, "\"odata.count\":\"4\"");
        // Dates that do not read.
        row("refused: an expiry on no day", "POST", "O:ClinicalStatus", prescription("ExpiryDate", "2028-13-45T99:00:00"), 400,
            "ExpiryDate: a date and time was expected");
        row("refused: an expiry that is no date", "POST", "O:ClinicalStatus", prescription("ExpiryDate", "not a date"), 400,
            "ExpiryDate: a date and time was expected");
        row("refused: a creation on a word", "POST", "O:ClinicalStatus", prescription("CreateTime", "yesterday"), 400,
            "CreateTime: a date and time was expected");
        row("refused: a modification at no hour", "POST", "O:ClinicalStatus", prescription("ModifyTime", "2026-05-01T25:00:00"),
            400, "ModifyTime: a date and time was expected");
        // The same body as in the rows above with a time that reads, so it is the dates that were
        // refused there; the reply gives back the 900 set in prescription().
        row("served: a prescription", "POST", "O:ClinicalStatus", prescription("ModifyTime", "2026-05-01T10:00:00"), 201,
            "\"ClinicalStatusNumber\":900");
        row("refused: a birth date written the Italian way", "POST", "O:Contacts",
            R"({"ContactId":"6D1E2F3A-4B5C-4D6E-8F7A-9B0C1D2E3F4A","FirstName":"Nora","LastName":"Valli","BirthDate":"17/05/1990"})",
            400, "BirthDate: a date and time was expected");
        row("refused: an appointment ending on no day", "POST", "O:Appointments",
            R"({"StartDate":"{today}T10:00:00","EndDate":"2026-12-32T10:30:00","StoreId":1,"Subject":"Visita"})", 400,
            "EndDate: a date and time was expected");
        row("refused: an order changed at no time", "POST", "E:WorkOrder/SaveWorkOrder",
            R"({"OrderId":"{order}","OrderNumber":1,"CreateContactId":"{contact}","CreateStoreId":1,"SaleState":1,)"
            R"("NetValueVatIncluded":"10","GrossValueVatIncluded":"10","ModifyTime":"yesterday","OrderDetails":[],)"
            R"("OrderSale":{"StoreId":1,"CashRegister":1}})",
            400, "ModifyTime: a date and time was expected");
        row("refused: a container made on no day", "POST", "E:ProductContainer/SaveProductContainerAndDetails",
            R"({"ProductContainerId":"7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","ProductContainerName":"Vetrina","StoreId":1,)"
            R"("CreateTime":"soon","Details":[]})",
            400, "CreateTime: a date and time was expected");
        row("refused: a sale's time in another form", "POST", "E:Vouchers/CreateVoucher",
            R"({"VoucherGeneratorCode":"REGALO","Amount":75,"StoreId":1,"CashRegister":1,"TransactionTime":"15/12/2026"})", 400,
            "TransactionTime: a date and time was expected");
        // Photos.
        row("refused: a photo that is a sentence", "POST", "E:CustomProduct",
            R"({"StoreId":1,"ProductCode":"ART9001","ProductName":"Tonda","ProductImages":[{"ProductImage":"not a picture!"}]})",
            400, "ProductImages[0].ProductImage: a PNG or JPEG picture in Base64 was expected");
        // The text here is proper Base64, unlike the sentence above, so the bytes it yields are
        // what is refused: decoding is not enough, they must be a PNG or a JPEG.
        row("refused: a photo that is Base64 of a text", "POST", "E:CustomProduct",
            R"({"StoreId":1,"ProductCode":"ART9001","ProductName":"Tonda","ProductImages":[{"ProductImage":"aGVsbG8gd29ybGQ="}]})",
            400, "a PNG or JPEG picture in Base64 was expected");
        row("served: a product with its photo", "POST", "E:CustomProduct",
            R"({"StoreId":1,"ProductCode":"ART9001","ProductName":"Tonda","ProductImages":[{"ProductImage":"{picture}"}]})", 200,
            "\"ResultCode\":0");
        // References the store does not have.
        row("refused: a consent request the store lacks", "PATCH", "O:AuthorizationRequests(987654)",
            R"({"AuthorizationRequestId":987654,"Signature":"iVBORw0KGgo="})", 404,
            "Resource not found for the segment 'AuthorizationRequests'.");
        // Request 4 exists but has its signature, so it is a conflict (409) and not a missing
        // resource (404). Request 1 below is still open, and signing it answers 204 with nothing
        // to search, hence the empty text.
        row("refused: a consent request signed already", "PATCH", "O:AuthorizationRequests(4)",
            R"({"AuthorizationRequestId":4,"Signature":"iVBORw0KGgo="})", 409, "The consent request 4 is already signed.");
        row("served: a consent request signed", "PATCH", "O:AuthorizationRequests(1)",
            R"({"AuthorizationRequestId":1,"StoreId":1,"Signature":"iVBORw0KGgo=","AuthSensitiveData":true})", 204, {});
        // From here on many refusals come with status 200 and a message in the body, so the status
        // does not tell them from success; the text does.
        row("refused: a privacy report of no customer", "POST", "E:GetDataReport",
            R"({"StoreId":1,"ContactId":"0F8FAD5B-D9CB-469F-A165-70867728950E","UserId":"{user}","Signature":"iVBORw0KGgo=","ReportType":"SNS"})",
            200, "Cliente sconosciuto");
        row("refused: a privacy report by no user", "POST", "E:GetDataReport",
            R"({"StoreId":1,"ContactId":"{contact}","UserId":"0F8FAD5B-D9CB-469F-A165-70867728950E","Signature":"iVBORw0KGgo=","ReportType":"SNS"})",
            200, "Utente sconosciuto");
        row("served: a privacy report", "POST", "E:GetDataReport",
            R"({"StoreId":1,"ContactId":"{contact}","UserId":"{user}","Signature":"iVBORw0KGgo=","ReportType":"SNS"})", 200,
            "\"ResultCode\":0");
        row("refused: a product the store lacks", "POST", "E:CustomProduct",
            R"({"StoreId":1,"ProductId":"0F8FAD5B-D9CB-469F-A165-70867728950E","ProductCode":"ART9001","ProductName":"Tonda"})", 200,
            "The product 0F8FAD5B-D9CB-469F-A165-70867728950E does not exist");
        row("refused: another store's product", "POST", "E:CustomProduct",
            R"({"StoreId":2,"ProductId":"{product}","ProductCode":"MON0004","ProductName":"Tonda"})", 200,
            "The store 2 is not this store");
        row("served: a product of the store changed", "POST", "E:CustomProduct",
            R"({"StoreId":1,"ProductId":"{product}","ProductCode":"MON0004","ProductName":"Tonda","SalePrice":"149.5"})", 200,
            "\"ResultCode\":0");
        // Advances of a work order.
        row("refused: an advance of another store", "POST", "E:Transaction/SaveWorkOrder",
            advance(R"("StoreId":2,"CashRegister":1,"TransactionNumber":901,"TransactionSign":1)"), 200,
            "Cassa o numero di transazione non validi");
        // Store, register, number and sign share one message, so each row of this group alters one
        // of the four and leaves the others as in the default header.
        row("refused: an advance of register 0", "POST", "E:Transaction/SaveWorkOrder",
            advance(R"("StoreId":1,"CashRegister":0,"TransactionNumber":901,"TransactionSign":1)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: an advance of a register the store lacks", "POST", "E:Transaction/SaveWorkOrder",
            advance(R"("StoreId":1,"CashRegister":9,"TransactionNumber":901,"TransactionSign":1)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: an advance without its number", "POST", "E:Transaction/SaveWorkOrder",
            advance(R"("StoreId":1,"CashRegister":1,"TransactionNumber":0,"TransactionSign":1)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: an advance given back", "POST", "E:Transaction/SaveWorkOrder",
            advance(R"("StoreId":1,"CashRegister":1,"TransactionNumber":901,"TransactionSign":-1)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: an advance paid short", "POST", "E:Transaction/SaveWorkOrder",
            advance(R"("StoreId":1,"CashRegister":1,"TransactionNumber":901,"TransactionSign":1)", QStringLiteral("40")), 200,
            "I pagamenti non corrispondono all'acconto");
        // The line "twice" is no part of the JSON: requests() strips it, posts the advance once,
        // which must be taken, and then expects this refusal. Register and number together
        // identify the transaction, here 901 of register 1.
        row("refused: an advance filed twice", "POST", "E:Transaction/SaveWorkOrder", advance() + QStringLiteral("\ntwice"), 200,
            "Transazione 901 della cassa 1 gia' registrata");
        row("served: an advance", "POST", "E:Transaction/SaveWorkOrder", advance(), 200, "\"ResultCode\":0");
        // Day closes and mails.
        row("refused: a day close of a register the store lacks", "POST", "E:StoreDayCloses",
            R"({"UserId":"{user}","StoreId":1,"CashRegister":7,"vat0Value":0,"vat1Value":0,"vat2Value":0,"vat3Value":0,"vat4Value":0})",
            400, "No such cash register: 7");
        row("served: a day close", "POST", "E:StoreDayCloses",
            R"({"UserId":"{user}","StoreId":1,"CashRegister":2,"vat0Value":0,"vat1Value":0,"vat2Value":0,"vat3Value":0,"vat4Value":0})",
            200, "\"storeDayCloseId\"");
        row("refused: a mail of a type the back office has no text for", "POST", "E:Email",
            R"({"StoreId":1,"CashRegister":1,"Email":"a@b.it","ReportType":"EMAIL_XXX"})", 200, "Tipo di e-mail sconosciuto: EMAIL_XXX");
        row("served: a mail of a document", "POST", "E:Email",
            R"({"StoreId":1,"CashRegister":1,"Email":"a@b.it","ReportType":"EMAIL_DOC"})", 200, "\"ResultCode\":0");
        // Fiscal codes.
        row("refused: a code with a wrong check letter", "GET", "O:DecodeFiscalCode?FiscalCode='RSSMRA80A01H50MA'", {}, 400,
            "Codice fiscale non valido.");
        // In an Italian fiscal code a letter may stand for a digit: the M in H50M is a 1. The code
        // differs from the refused one above in its last letter alone, the check letter, which is
        // computed over the characters as written.
        row("served: a code with letters for digits", "GET", "O:DecodeFiscalCode?FiscalCode='RSSMRA80A01H50MM'", {}, 200,
            "\"BirthDate\":\"1980-01-01T00:00:00\"");
        // By the rules of the code the surname gives its first three consonants, SPS; the name has
        // one consonant, so its vowels follow and the accent falls, NOE; then come 01 for the
        // year, M for August, 09 for a man's day of birth, L219 for Torino and the check letter Q.
        row("served: the code of an accented name", "GET",
            "O:GetFiscalCode?FirstName='Noè'&LastName='Esposito'&BirthCity='Torino'&Gender='M'&BirthDate=datetime'2001-08-09'", {},
            200, "SPSNOE01M09L219Q");

    }
    // QtTest calls this once before the tests, wherever it stands in the class, so office_ is
    // there when servedReads runs.
    void initTestCase()
    {
        // Every read of the table is of one store, on the table's day.
        office_ = std::make_unique<BackOffice>(server_, QDate(served_reads::year, served_reads::month, served_reads::day));
    }

    // Each read answers its rows, in order, with their values; a row selected holds what its
    // $select names and nothing else.
    void servedReads_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("members");
        QTest::addColumn<QString>("rows");
        // The texts of the table are read as UTF-8, since the repeat sign × is not ASCII. The
        // query itself serves as the row's name, so a failure names the read that went wrong.
        for (const served_reads::Read& read : served_reads::reads)
            QTest::newRow(read.target) << QString::fromUtf8(read.target) << QString::fromUtf8(read.members)
                                       << QString::fromUtf8(read.rows);
    }
    void servedReads()
    {
        QFETCH(QString, target);
        QFETCH(QString, members);
        QFETCH(QString, rows);
        const sim::StoreData& data = office_->data();
        // The target is completed with the store's ids first and then encoded; the other way round
        // the braces would be escaped and no name would be found.
        const FakeHttpServer::Reply reply = askOffice(*office_, "GET", pathOf(QStringLiteral("O:") + filledIn(target, data)));
        QVERIFY2(reply.status == 200, reply.body.left(400).constData());
        const QJsonObject answer = replyObject(reply);
        // A set's rows, or the one entity read by its key.
        const QJsonArray answered = answer.contains(QLatin1String("value")) ? answer.value(QLatin1String("value")).toArray()
                                                                             : QJsonArray{answer};
        const QStringList shownMembers = members.split(QStringLiteral(", "));
        QStringList shown;
        for (const QJsonValue& row : answered) {
            QStringList values;
            for (const QString& member : shownMembers)
                values << shownValue(row, member);
            shown << values.join(QStringLiteral(", "));
        }
        // Names are filled in before the rows are split and multiplied, so one {order} in a
        // repeated row serves all its copies. Comparing the lists checks the number of rows, their
        // order and their values at once.
        QCOMPARE(shown, tableRows(filledIn(rows, data)));
        const QString select = QUrlQuery(target.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("$select"));
        if (!select.isEmpty()) {
            QStringList selected;
            // A selected path shows in the row as the navigation it starts with:
            // Contacts/FirstName and Contacts/LastName both leave Contacts, which is then counted
            // once.
            for (const QString& path : select.split(QLatin1Char(',')))
                selected << path.section(QLatin1Char('/'), 0, 0);
            selected.removeDuplicates();
            selected.sort();
            for (const QJsonValue& row : answered) {
                QStringList keys = row.toObject().keys();
                // Both lists are sorted, because which members are there matters and their order
                // does not. An extra member fails just as a missing one does.
                keys.sort();
                QCOMPARE(keys, selected);
            }
        }
    }

    // Runs a row of requests_data against a store made for it alone, so that an advance filed or a
    // consent request signed in one row does not change the answer to another.
    void requests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, said);
        SimulatedStore store;
        const QByteArray path = pathOf(filledIn(target, store.office->data()));
        // "twice": the same request once before, taken.
        const bool twice = body.endsWith(QLatin1String("\ntwice"));
        // Six characters: the line break and the word. They go before the body is filled and sent,
        // as they would spoil the JSON.
        if (twice)
            body.chop(6);
        const QByteArray sent = filledIn(body, store.office->data()).toUtf8();
        // The very bytes that are sent again below. A reply without a ResultCode reads as -1 and
        // fails, so the first post is known to be taken.
        if (twice)
            QCOMPARE(replyObject(askOffice(*store.office, method, path, sent)).value(QLatin1String("ResultCode")).toInt(-1), 0);
        const FakeHttpServer::Reply reply = askOffice(*store.office, method, path, sent);
        QVERIFY2(reply.status == status, reply.body.left(400).constData());
        // An empty text is found in any body, so a row that expects none checks its status alone.
        QVERIFY2(QString::fromUtf8(reply.body).contains(said), reply.body.left(400).constData());
    }

    // The appointments of a window are those it holds whole, the time of day counted: one that
    // ends after the window's last moment is left out, as "EndDate le" says.
    void appointmentsAreThoseTheWindowHolds()
    {
        SimulatedStore store;
        // Five days on from today, as the store here is not given a fixed day. The lists are
        // compared whole, so the windows must hold no other appointment of store 1.
        const QDate day = QDate::currentDate().addDays(5);
        // Files one appointment and gives its status. The start serves as Subject too, which is
        // how the searches below tell the two apart.
        const auto put = [&](const QString& start, const QString& end) {
            const QJsonObject appointment{{QStringLiteral("StartDate"), day.toString(Qt::ISODate) + start},
                                          {QStringLiteral("EndDate"), day.toString(Qt::ISODate) + end},
                                          {QStringLiteral("StoreId"), 1},
                                          {QStringLiteral("Subject"), start}};
            return askOffice(*store.office, "POST", pathOf(QStringLiteral("O:Appointments")),
                             QJsonDocument(appointment).toJson(QJsonDocument::Compact))
                .status;
        };
        QCOMPARE(put(QStringLiteral("T09:00:00"), QStringLiteral("T09:30:00")), 201);
        QCOMPARE(put(QStringLiteral("T11:00:00"), QStringLiteral("T11:30:00")), 201);
        // Asks for what starts at or after the first moment and ends at or before the second. The
        // reply's order is put aside by sorting, so the comparisons say which appointments are
        // found, not in what order.
        const auto subjects = [&](const QString& from, const QString& to) {
            const QString target = QStringLiteral("O:Appointments?$filter=StoreId eq 1 and StartDate ge datetime'%1' and EndDate le "
                                                  "datetime'%2'&$orderby=StartDate desc ")
                                       .arg(from, to);
            QStringList found;
            for (const QJsonValue& value : replyObject(askOffice(*store.office, "GET", pathOf(target))).value(QLatin1String("value")).toArray())
                found << value.toObject().value(QLatin1String("Subject")).toString();
            found.sort();
            return found;
        };
        const QString date = day.toString(Qt::ISODate);
        // The first moment is a day alone, so midnight. 09:00 to 09:30 ends before 10:00, while
        // the other appointment ends at 11:30 and is left out.
        QCOMPARE(subjects(date, date + QStringLiteral("T10:00:00")), QStringList{QStringLiteral("T09:00:00")});
        // Times without seconds are read too. The early appointment starts at 09:00, before the
        // window opens at 10:00; the later one, 11:00 to 11:30, ends before 12:00.
        QCOMPARE(subjects(date + QStringLiteral("T10:00"), date + QStringLiteral("T12:00")), QStringList{QStringLiteral("T11:00:00")});
        // A day alone is its first moment: the appointments of that day end after it.
        QCOMPARE(subjects(date, date), QStringList());
        QCOMPARE(subjects(date, day.addDays(1).toString(Qt::ISODate)),
                 (QStringList{QStringLiteral("T09:00:00"), QStringLiteral("T11:00:00")}));
    }
};

BREVAN_TEST(StoreStrictnessTests)

// Writes that refer to what the store has, or must add up, read as strictly as the rest: the
// sale at the till and the work order beside the advance, appointments and prescriptions.
class StoreWriteStrictnessTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Writes naming what the store does not have, or that do not add up, refused as the service
    // refuses them; beside each kind, the same write as the app makes it, taken.
    void refusedWrites_data()
    {
        // The columns are those of requests_data. The word "refused" at the start of a name is not
        // just for reading: refusedWrites looks for it and then checks that no sale was added, so
        // the name of a new refusal must begin with it.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // a part of the reply
        const auto row = [](const char* name, const char* method, const QString& target, const QString& body, int status,
                            const QString& said) {
            QTest::newRow(name) << QByteArray(method) << target << body << status << said;
        };
        // A well-formed id that must belong to no customer, prescriber or user of the store, so
        // that the rows with it are refused for the reference and not for its form.
        const QString nobody = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        // A sale at the till.
        const QString save = QStringLiteral("E:Transaction/SaveShoppingCart");
        row("refused: a sale filed twice", "POST", save, cartSale() + QStringLiteral("\ntwice"), 200,
            "Transazione 905 della cassa 1 gia' registrata");
        row("refused: a sale of 120.00 paid with 1.00", "POST", save, cartSale(R"("Payments":[{"PaymentTypeId":1,"Amount":1}])"), 200,
            "I pagamenti non corrispondono alla vendita");
        // 150 given less 20 of change leaves 130, not the 120 of the row; a change of 30 would
        // fit.
        row("refused: a sale whose change is more than was over", "POST", save,
            cartSale(R"("Payments":[{"PaymentTypeId":1,"Amount":150}],"RestValue":"20")"), 200,
            "I pagamenti non corrispondono alla vendita");
        row("refused: a sale of a register the store lacks", "POST", save, cartSale(R"("CashRegister":9)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: a sale without its number", "POST", save, cartSale(R"("TransactionNumber":0)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: a sale of another store", "POST", save, cartSale(R"("StoreId":2)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: a sale of sign 2", "POST", save, cartSale(R"("TransactionSign":2)"), 200,
            "Cassa o numero di transazione non validi");
        row("refused: a payment of a type the store lacks", "POST", save,
            cartSale(R"("Payments":[{"PaymentTypeId":99,"Amount":120}])"), 200, "Pagamento non valido");
        row("refused: a voucher the store lacks", "POST", save,
            cartSale(R"("Payments":[{"PaymentTypeId":3,"Amount":120,"VoucherCode":"NESSUNO"}])"), 200,
            "Buono sconosciuto: NESSUNO");
        row("refused: a style the store lacks", "POST", save, cartSale({}, R"("StyleId":4242424)"), 200,
            "Articolo sconosciuto: 4242424");
        row("refused: a customer the store lacks", "POST", save, cartSale(QStringLiteral(R"("ContactId":"%1")").arg(nobody)),
            200, "Cliente sconosciuto");
        // Two rows of 120 are paid with 240, so the sum is right and the repeated RowNumber 1 is
        // left as the one reason to refuse.
        row("refused: a row number twice", "POST", save,
            cartSale(R"("Payments":[{"PaymentTypeId":1,"Amount":240}],"SecondRow":{"RowNumber":1,"StyleId":"{style}",)"
                     R"("Quantity":"1","NetRowValueVatIncluded":120})"),
            200, "Riga 1 ripetuta");
        row("served: a sale", "POST", save, cartSale(), 200, "\"ResultCode\":0");
        // 50 by voucher and 80 in cash make 130; less 10 of change, that is the 120 of the row.
        row("served: a sale paid with a voucher and cash, with change", "POST", save,
            cartSale(R"("Payments":[{"PaymentTypeId":3,"Amount":50,"VoucherCode":"REGALO50"},{"PaymentTypeId":1,"Amount":80}],)"
                     R"("RestValue":"10")"),
            200, "\"ResultCode\":0");
        // In a return the sign, the quantity and the row's value turn negative, while the unit
        // price and the payment stay at the default 120.
        row("served: a return", "POST", save, cartSale(R"("TransactionSign":-1)", R"("Quantity":"-1","NetRowValueVatIncluded":-120)"),
            200, "\"ResultCode\":0");
        // A work order saved from the till.
        const QString order = QStringLiteral("E:WorkOrder/SaveWorkOrder");
        // The rows are numbered 1 and 2 but carry the same OrderDetailId, which is what makes them
        // one row sent twice. The order's net value is raised to 100, the sum of both, so that the
        // amounts are not what is refused.
        row("refused: an order row sent twice", "POST", order,
            savedOrder(R"("NetValueVatIncluded":"100","SecondRow":{"OrderDetailId":"{newRow}","OrderId":"{newOrder}",)"
                       R"("OrderDetailRowNumber":2,"OrderedQuantity":"1","GrossUnitValueVatIncluded":"50",)"
                       R"("NetRowValueVatIncluded":"50","SaleState":1})"),
            200, "is sent twice");
        row("refused: an order of a customer the store lacks", "POST", order,
            savedOrder(QStringLiteral(R"("CreateContactId":"%1")").arg(nobody)), 200, "The order's customer is not one of the store's");
        row("refused: an order saved at a register the store lacks", "POST", order,
            savedOrder(R"("OrderSale":{"StoreId":1,"CashRegister":9})"), 200, "The register 9 is not one of the store's");
        // 50.01 against a row of 50.00: not even a cent of tolerance is granted.
        row("refused: an order worth a cent more than its rows", "POST", order, savedOrder(R"("NetValueVatIncluded":"50.01")"),
            200, "The order's value is not its rows'");
        // -1 times -50 is 50, the value the row gives, so the product agrees and only a check of
        // the signs can refuse it.
        row("refused: a row of -1 x -50", "POST", order,
            savedOrder({}, R"("OrderedQuantity":"-1","GrossUnitValueVatIncluded":"-50")"), 200,
            "The row 1 has a negative quantity or value");
        // The header is set to -5 as well, so that it still equals the sum of its rows.
        row("refused: a row of negative value", "POST", order,
            savedOrder(R"("NetValueVatIncluded":"-5")", R"("NetRowValueVatIncluded":"-5")"), 200,
            "The row 1 has a negative quantity or value");
        // 22 is the percentage where the fraction 0.22 is expected. The next row keeps 0.22 but
        // names a VAT the store does not have, and gets the same message.
        row("refused: a VAT rate of 22 for 22 %", "POST", order, savedOrder({}, R"("VatRate":"22")"), 200,
            "The VAT rate of row 1 is not its VAT's");
        row("refused: a VAT the store lacks", "POST", order, savedOrder({}, R"("VatId":9)"), 200,
            "The VAT rate of row 1 is not its VAT's");
        row("served: an order", "POST", order, savedOrder(), 200, "\"ResultCode\":0");
        // Appointments: a change is checked as a new one.
        row("refused: an appointment of a customer the store lacks", "POST", "O:Appointments",
            QStringLiteral(R"({"StartDate":"{today}T10:00:00","EndDate":"{today}T10:30:00","StoreId":1,"ContactId":"%1"})").arg(nobody),
            400, "The ContactId names no customer.");
        // %1 and %2 are start and end, %3 the store as a bare number, and %4 further members,
        // either empty or beginning with a comma. {today} is left for filledIn.
        const QString change = QStringLiteral(R"({"UniqueID":3,"Subject":"Inventario","StartDate":"%1","EndDate":"%2","StoreId":%3%4})");
        row("refused: an appointment changed to end before it starts", "PATCH", "O:Appointments(3)",
            change.arg("{today}T10:00:00", "{today}T09:30:00", "1", ""), 400, "An appointment ends after it starts.");
        row("refused: an appointment moved to store 7", "PATCH", "O:Appointments(3)",
            change.arg("{today}T10:00:00", "{today}T10:30:00", "7", ""), 400, "Unknown store.");
        row("refused: an appointment changed to a customer the store lacks", "PATCH", "O:Appointments(3)",
            change.arg("{today}T10:00:00", "{today}T10:30:00", "1", QStringLiteral(R"(,"ContactId":"%1")").arg(nobody)), 400,
            "The ContactId names no customer.");
        row("served: an appointment moved within its day", "PATCH", "O:Appointments(3)",
            change.arg("{today}T11:00:00", "{today}T11:30:00", "1", ""), 204, {});
        // Prescriptions: who prescribed and who measured are the store's.
        row("refused: a prescription of a prescriber the store lacks", "POST", "O:ClinicalStatus",
            prescription(QStringLiteral("PrescriberId"), nobody), 400, "The PrescriberId names no prescriber.");
        row("refused: a prescription measured by no user of the store", "POST", "O:ClinicalStatus",
            prescription(QStringLiteral("OpticianId"), nobody), 400, "The OpticianId names no user of the store.");
        // The fixed id in the body is swapped for the prescription named in the address, so that
        // both speak of the same one and the prescriber is the one thing wrong.
        row("refused: a prescription changed to a prescriber the store lacks", "PATCH", "O:ClinicalStatus(guid'{prescription}')",
            prescription(QStringLiteral("PrescriberId"), nobody)
                .replace(QStringLiteral("5E0C2A4B-1F6D-4A8E-9B3C-7D2E1F0A9B8C"), QStringLiteral("{prescription}")),
            400, "The PrescriberId names no prescriber.");
        // prescription() changes one member, so the second is put in as text before "StoreId",
        // which the compact JSON holds once. Both people are the store's own, looked up in
        // refusedWrites.
        row("served: a prescription of a prescriber, measured by the optician", "POST", "O:ClinicalStatus",
            prescription(QStringLiteral("PrescriberId"), QStringLiteral("{prescriber}")).replace(
                QStringLiteral("\"StoreId\""), QStringLiteral("\"OpticianId\":\"{optician}\",\"StoreId\"")),
            201, "\"ClinicalStatusNumber\":900");
    }
    // Works as requests() does, with a new store for each row, but first fixes a price and looks
    // up a prescriber and an optician, because the rows refer to them.
    void refusedWrites()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, said);
        SimulatedStore store;
        sim::StoreData& data = store.office->data();
        const QJsonObject product = data.productByCode(QStringLiteral("MON0004")).value();
        // The catalogue prices MON0004 at 120.00 in this test: the sale's rows are its.
        QJsonObject priced = product;
        priced.insert(QStringLiteral("SalePrice"), 120);
        data.putProduct(priced);
        QString prescriber;
        const QJsonArray prescribers = replyObject(askOffice(*store.office, "GET", pathOf(QStringLiteral("O:Prescribers"))))
                                           .value(QLatin1String("value")).toArray();
        if (!prescribers.isEmpty())
            prescriber = prescribers.first().toObject().value(QLatin1String("PrescriberId")).toString();
        QString optician;
        for (const QJsonValue& user : data.users()) {
            if (user.toObject().value(QLatin1String("RoleCode")).toString() == QLatin1String("OP"))
                optician = user.toObject().value(QLatin1String("UserId")).toString();
        }
        // The names filledIn does not know are replaced first and the rest is left to it. {style}
        // is replaced together with its quotes, so the StyleId is sent as a number, not as a text.
        // The new order's ids can be fixed, as the store is new for each row.
        const auto filled = [&](QString text) {
            text.replace(QStringLiteral("\"{style}\""), QString::number(product.value(QLatin1String("StyleId")).toInteger()));
            text.replace(QStringLiteral("{newOrder}"), QStringLiteral("9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"));
            text.replace(QStringLiteral("{newRow}"), QStringLiteral("1B2C3D4E-5F6A-4B7C-9D8E-0F1A2B3C4D5E"));
            text.replace(QStringLiteral("{prescription}"), data.customers().first().toObject().value(QLatin1String("Prescriptions"))
                                                                .toArray().first().toObject().value(QLatin1String("PrescriptionId"))
                                                                .toString().toUpper());
            text.replace(QStringLiteral("{prescriber}"), prescriber);
            text.replace(QStringLiteral("{optician}"), optician);
            return filledIn(text, data);
        };
        const QByteArray path = pathOf(filled(target));
        const bool twice = body.endsWith(QLatin1String("\ntwice"));
        if (twice)
            body.chop(6);
        const QByteArray sent = filled(body).toUtf8();
        if (twice)
            QCOMPARE(replyObject(askOffice(*store.office, method, path, sent)).value(QLatin1String("ResultCode")).toInt(-1), 0);
        // Taken after the first post of a "twice" row, so the sale that was rightly filed is
        // counted on both sides and the refused repeat must leave the number as it is.
        const QList<QJsonObject> salesBefore = [&] {
            QList<QJsonObject> kept;
            for (const QJsonValue& sale : store.office->savedSales())
                kept << sale.toObject();
            return kept;
        }();
        const FakeHttpServer::Reply reply = askOffice(*store.office, method, path, sent);
        QVERIFY2(reply.status == status, reply.body.left(400).constData());
        QVERIFY2(QString::fromUtf8(reply.body).contains(said), reply.body.left(400).constData());
        // A refused sale is not filed.
        if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("refused")))
            QCOMPARE(store.office->savedSales().size(), salesBefore.size());
    }
};

BREVAN_TEST(StoreWriteStrictnessTests)
#include "StoreStrictnessTests.moc"
