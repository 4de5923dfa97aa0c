// The simulated back office reads requests as strictly as the real services: an OData query
// whose filter or parameters do not read is refused, and a body whose fields do not bind to
// the record the service keeps is refused with nothing of it carried out. What the app's own
// operations send is taken.
#include "SimTestSupport.h"
#include "TestRegistry.h"

#include "records/Mapper.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "sim/ODataQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

using namespace sim_testing;

namespace {
// Both bases are kept as bytes so a test can build a request target with plain +. The operation
// name is appended directly, with no slash put in between.
const QByteArray odata = sim::BackOffice::odataBase.toUtf8();
const QByteArray engine = sim::BackOffice::engineBase.toUtf8();

// A sale as the app's own record writes it: one row, paid in cash, with its numbers.
QJsonObject appSale()
{
    // The figures agree with each other: one piece at 120 gives a row of 120, paid by one cash
    // payment of 120. A test that alters one field therefore starts from a sale that is accepted,
    // and the refund test can expect a total of 120.
    PromoShoppingCart cart;
    cart.storeId = 1;
    cart.cashRegister = 1;
    cart.transactionNumber = 7;
    cart.transactionSign = 1;
    cart.receiptFiscalNumber = 12;
    cart.zReportNumber = 3;
    cart.cashierUserId = QUuid::fromString(QStringLiteral("3f1b6c2e-7a41-4d0e-9c55-1a2b3c4d5e01"));
    auto item = std::make_shared<PromoCartItem>();
    item->productCode = QStringLiteral("MON0003");
    item->originalUnitValueVatIncluded = 120;
    item->quantity = 1;
    item->grossUnitValueVatIncluded = 120;
    item->netRowValueVatIncluded = 120;
    cart.items = {item};
    auto cash = std::make_shared<Payment>();
    cash->paymentTypeId = 1;
    cash->amount = 120;
    cart.payments = {cash};
    // The cart goes through the app's own encoder and is parsed back, so tests can change it by
    // key while the other fields keep the JSON types the app sends, number or text.
    return QJsonDocument::fromJson(encodeJSONBody(cart)).object();
}

QByteArray bodyOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}
}

// Checks the query rules at two depths: filters() calls the reader directly, with no store behind
// it, while requests() and the quote test send whole targets to a simulated office. Qt Test pairs
// each slot with the _data slot of the same name and runs it once per row, so column names must
// match the QFETCH names.
class ODataQueryTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The whole expression is read; what does not read is refused, wherever it stands.
    void filters_data()
    {
        // A bare string literal in a row is stored by Qt Test as a QString, which fits this column
        // without a conversion.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("reads");
        // As the app's operations write them.
        QTest::newRow("a number") << "StoreId eq 1" << true;
        QTest::newRow("a day and its time") << "Day eq datetime'2026-12-14T00:00:00'" << true;
        QTest::newRow("a day alone") << "Day eq datetime'2026-12-14' and StoreId eq 1" << true;
        QTest::newRow("an identifier in parentheses") << "ReceiptId eq (guid'0f8fad5b-d9cb-469f-a165-70867728950e')" << true;
        QTest::newRow("a text with a doubled quote") << "substringof('O''Neil',Name) or substringof('O''Neil',Code)" << true;
        QTest::newRow("null and true") << "Signature eq null and StoreId eq 1 and IsActive eq true" << true;
        QTest::newRow("two barcodes") << "StoreId eq 1 and (Barcode eq '0800123456789' or Barcode eq '800123456789')" << true;
        // The barcode search over joined names: concat nested in concat, a slash path into
        // Contacts, and an outer pair of parentheses around the whole "or". The two adjacent
        // literals form one filter text.
        QTest::newRow("names joined") << "CreateStoreId eq 1 and ((substringof('ros',concat(concat(Contacts/FirstName,' '),"
                                         "Contacts/LastName)) or substringof('ros',Barcode)))"
                                      << true;
        QTest::newRow("blanks around") << "  StoreId eq 1  " << true;
        // Broken.
        QTest::newRow("parentheses left open") << "StoreId eq 1 and ((" << false;
        QTest::newRow("a comparison without its value") << "StoreId eq" << false;
        // The quote after O closes the text, so Neil stands where a comma is due. The accepted
        // form is the doubled quote, 'O''Neil'.
        QTest::newRow("an undoubled quote") << "substringof('O'Neil',Name)" << false;
        QTest::newRow("a quote left open") << "Name eq 'Rossi" << false;
        // substringof is the older OData function for this, with the searched text first; contains
        // came with version 4 and is refused here.
        QTest::newRow("an unknown function") << "contains(Name,'x')" << false;
        QTest::newRow("an unknown operator") << "StoreId equals 1" << false;
        // A quoted text is a well-formed value, but a filter has to yield true or false. The next
        // row puts the same value on one side of "and", where a condition is needed too.
        QTest::newRow("a value, not a condition") << "'x'" << false;
        QTest::newRow("and of a value") << "StoreId eq 1 and 'x'" << false;
        QTest::newRow("a wrong identifier") << "ReceiptId eq guid'not-a-guid'" << false;
        // Shaped like a date, but month 13 and day 45 do not exist, so the literal's content has
        // to be checked as well as its form.
        QTest::newRow("a wrong day") << "Day eq datetime'2026-13-45T00:00:00'" << false;
        // A complete comparison comes first, so a reader that stopped once it had a condition
        // would accept this. The leftover parenthesis must make it fail.
        QTest::newRow("text after the end") << "StoreId eq 1)" << false;
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(bool, reads);
        QString error;
        const auto read = sim::odata::Filter::read(filter, &error);
        // The reader's own message is shown when the outcome differs from the row's expectation.
        QVERIFY2(read.has_value() == reads, qPrintable(error));
        // The error text is part of the contract: empty when the filter reads, filled when it is
        // refused, so a caller has something to report.
        QCOMPARE(error.isEmpty(), reads);
    }

    // A refused filter or parameter gets the service's error and no answer of the operation.
    void requests_data()
    {
        // The target is the whole path and query, already percent-encoded where the row needs it.
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        // The well-formed sign-in from which the next rows differ by one thing: the quotes left
        // off the texts, quotes put around the store number, or the register left out.
        const QByteArray quoted = "ValidateUser?UserName='demo'&Password='Vista2026'&StoreId=1&CashRegister=1";
        QTest::newRow("sign-in with quoted texts") << odata + quoted << 200;
        QTest::newRow("sign-in without quotes") << odata + "ValidateUser?UserName=demo&Password=Vista2026&StoreId=1&CashRegister=1" << 400;
        QTest::newRow("sign-in with a quoted store") << odata + "ValidateUser?UserName='demo'&Password='Vista2026'&StoreId='1'&CashRegister=1" << 400;
        QTest::newRow("sign-in without a register") << odata + "ValidateUser?UserName='demo'&Password='Vista2026'&StoreId=1" << 400;
        QTest::newRow("a table name without quotes") << odata + "GetNextProgressiveAndIncrement?StoreId=1&TableName=ProductCode" << 400;
        QTest::newRow("a table name") << odata + "GetNextProgressiveAndIncrement?StoreId=1&TableName='ProductCode'" << 200;
        // This operation lives under another service path, so the row spells out the full target
        // instead of using the odata base. The m suffix marks 20.0 as an OData decimal literal.
        // The QByteArray wrapper is needed because a bare literal would be stored as a QString and
        // not fit the column.
        QTest::newRow("an amount") << QByteArray("/Ostrela/v4/paymentterminalodata/dataservice.svc/WSExchangeAmount?"
                                                 "IpAddress='127.0.0.1'&Port=9100&TerminalId='T1'&Amount=20.0m")
                                   << 200;
        QTest::newRow("an amount that is a text") << QByteArray("/Ostrela/v4/paymentterminalodata/dataservice.svc/WSExchangeAmount?"
                                                                "IpAddress='127.0.0.1'&Port=9100&TerminalId='T1'&Amount='20'")
                                                  << 400;
        QTest::newRow("a filter left open") << odata + "Receipts?$filter=" + QUrl::toPercentEncoding("StoreId eq 1 and ((") << 400;
        // The filter is well formed, but StoreId is compared with a text. That can be judged only
        // against the fields of Receipts, so it is tested through the office and not in filters().
        QTest::newRow("a store compared with a text") << odata + "Receipts?$filter=" + QUrl::toPercentEncoding("StoreId eq 'one'") << 400;
        QTest::newRow("a page that is no number") << odata + "WSProductsView?$top=ten" << 400;
        QTest::newRow("an unknown option") << odata + "WSProductsView?$search=x" << 400;
        // Here %20 stands on both sides of the equals sign, so the decoded name ends in a blank
        // and the value starts with one. The option must still be taken as $filter.
        QTest::newRow("the filter's name with blanks") << odata + "ProductFamilies?$orderby=Name&$filter%20=%20" + QUrl::toPercentEncoding("substringof('Mon',Name)") << 200;
        QTest::newRow("families in another order") << odata + "ProductFamilies?$orderby=Code" << 200;
        // Paired with the next row: ProductId compares with a quoted text and is accepted, while
        // the bare number 5 is refused for the same field.
        QTest::newRow("a product's styles") << odata + "WSStylesView?$filter="
                + QUrl::toPercentEncoding("StoreId eq 1 and ProductId eq 'x'") << 200;
        QTest::newRow("a product's styles by an id that is a number") << odata + "WSStylesView?$filter="
                + QUrl::toPercentEncoding("StoreId eq 1 and ProductId eq 5") << 400;
        QTest::newRow("a barcode look-up in another order") << odata + "WSBarcodeInfo?$top=1&$orderby=Name&$filter="
                + QUrl::toPercentEncoding("StoreId eq 1 and Barcode eq '0800123456789'") << 200;
    }
    // Each row gets a store of its own, so what one request changes, such as the counter behind
    // GetNextProgressiveAndIncrement, cannot affect the next row.
    void requests()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        SimulatedStore store;
        const FakeHttpServer::Reply reply = askOffice(*store.office, "GET", target);
        QCOMPARE(reply.status, status);
        if (status == 400) {
            // The error must have the nested OData shape, odata.error, then message, then value,
            // for a client to find the text in it.
            QVERIFY(replyObject(reply).value("odata.error").toObject().value("message").toObject().contains("value"));
            // UserId would show that a sign-in answer had been sent along with the error.
            QVERIFY(!replyObject(reply).contains("UserId"));
        }
    }

    // The sign-in reads the texts as the service does: the doubled quote is one quote.
    void aQuoteInAUserNameIsOneQuote()
    {
        SimulatedStore store;
        // 'd''emo' reads as d'emo, a name the store does not have, so the reply is a normal 200
        // with an empty list. Had the quotes been dropped, it would have matched demo.
        const auto reply = askOffice(*store.office, "GET", odata + "WSGetUserAndRole?Username='d''emo'");
        QCOMPARE(reply.status, 200);
        QCOMPARE(replyObject(reply).value("value").toArray().size(), 0);
        // The control for the check above: demo does exist and gives one row, so the empty list
        // came from the quote and not from a lookup that finds nobody.
        const auto demo = askOffice(*store.office, "GET", odata + "WSGetUserAndRole?Username='demo'");
        QCOMPARE(replyObject(demo).value("value").toArray().size(), 1);
    }
};

// Posts bodies to the engine's operations and tells two kinds of refusal apart. A body that does
// not bind gets status 400 and ResultCode 1; one that binds but cannot be carried out gets status
// 200 with a ResultCode other than 0. The sale and voucher tests also look into the office's own
// data, since a reply alone would not show what was kept.
class RequestBodyTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each field of a saved sale as the back office keeps it; a wrong type is refused and the
    // sale is not saved.
    void savedSales_data()
    {
        QTest::addColumn<QString>("key");   // "Payments[0].Amount": a field of the first payment
        QTest::addColumn<QJsonValue>("value"); // undefined: the field left out
        QTest::addColumn<bool>("saved");
        // The empty key means no change, so the value is not used. A default QJsonValue is null,
        // which differs from Undefined, the mark for leaving a field out.
        QTest::newRow("as the app writes it") << QString() << QJsonValue() << true;
        QTest::newRow("the store as a text") << "StoreId" << QJsonValue("nine") << false;
        QTest::newRow("the store left out") << "StoreId" << QJsonValue(QJsonValue::Undefined) << false;
        // JSON has one number type, so 1.5 arrives as a number just as 1 does; the fraction is
        // what must be refused.
        QTest::newRow("the store with a fraction") << "StoreId" << QJsonValue(1.5) << false;
        QTest::newRow("the payments as a text") << "Payments" << QJsonValue("cash") << false;
        QTest::newRow("the payments left out") << "Payments" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("no transaction number") << "TransactionNumber" << QJsonValue(QJsonValue::Undefined) << false;
        // A plain JSON number is refused for RestValue, and so is a text that is not a number, as
        // the next row shows.
        QTest::newRow("the rest as a number") << "RestValue" << QJsonValue(0.5) << false;
        QTest::newRow("the rest as a word") << "RestValue" << QJsonValue("none") << false;
        QTest::newRow("the cashier not a GUID") << "CashierUserId" << QJsonValue("demo") << false;
        QTest::newRow("the lottery flag as a text") << "HasLotteryCode" << QJsonValue("false") << false;
        // Number fields are not interchangeable: Amount and the unit price are refused as texts,
        // while Quantity is refused as a number. Each must keep the form the app's encoder gives
        // it.
        QTest::newRow("an amount as a text") << "Payments[0].Amount" << QJsonValue("120.00") << false;
        QTest::newRow("a payment without its type") << "Payments[0].PaymentTypeId" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("a quantity as a number") << "Items[0].Quantity" << QJsonValue(1) << false;
        QTest::newRow("a price as a text") << "Items[0].OriginalUnitValueVatIncluded" << QJsonValue("120") << false;
        QTest::newRow("a row that is no object") << "Items[0]" << QJsonValue("MON0003") << false;
        // An unknown key is ignored and the sale is saved, so extra fields do not count as a
        // binding error.
        QTest::newRow("a key the service does not know") << "Colour" << QJsonValue("blue") << true;
    }
    void savedSales()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, saved);
        QJsonObject sale = appSale();
        if (!key.isEmpty()) {
            // "List[0].Field" or "List[0]" or "Field".
            const QString list = key.section(QLatin1Char('['), 0, 0);
            // section() gives back the whole text when there is no bracket, so equality means a
            // plain field of the sale. For "Payments[0].Amount" the list is "Payments" and the
            // field "Amount"; for "Items[0]" the field is empty and the row itself is replaced.
            if (list == key) {
                if (value.isUndefined())
                    sale.remove(key);
                else
                    sale.insert(key, value);
            } else {
                // Qt's JSON containers are values, so rows and row are copies. Each has to be put
                // back into its parent after the change, or the sale would be sent unaltered.
                QJsonArray rows = sale.value(list).toArray();
                const QString field = key.section(QLatin1Char('.'), 1);
                if (field.isEmpty()) {
                    rows[0] = value;
                } else {
                    QJsonObject row = rows.at(0).toObject();
                    if (value.isUndefined())
                        row.remove(field);
                    else
                        row.insert(field, value);
                    rows[0] = row;
                }
                sale.insert(list, rows);
            }
        }
        SimulatedStore store;
        const auto reply = askOffice(*store.office, "POST", engine + "Transaction/SaveShoppingCart", bodyOf(sale));
        // The office's stored sales are compared first: a refusal that still kept the sale would
        // be the worse failure, and the reply could not reveal it.
        QCOMPARE(store.office->savedSales().size(), saved ? 1 : 0);
        QCOMPARE(reply.status, saved ? 200 : 400);
        // The default of -1 keeps a missing ResultCode from passing as 0, the code for success.
        const qint64 resultCode = replyObject(reply).value("ResultCode").toInteger(-1);
        QCOMPARE(resultCode, saved ? 0 : 1);
        // The refusal must name the field at fault. The key is cut to its last part and then at
        // the bracket: "Payments[0].Amount" gives "Amount", "Items[0]" gives "Items", and
        // "StoreId" stays as it is.
        if (!saved)
            QVERIFY2(replyObject(reply).value("ResultMessage").toString().contains(key.section(QLatin1Char('.'), -1).section(QLatin1Char('['), 0, 0)),
                     qPrintable(replyObject(reply).value("ResultMessage").toString()));
    }

    // A saved sale is listed among the receipts of its day with its total unsigned and its
    // sign apart, as the service lists them: a refund counts as its total times -1.
    void aSavedRefundIsListedWithItsSign()
    {
        QJsonObject refund = appSale();
        refund.insert("TransactionSign", -1);
        QJsonArray rows = refund.value("Items").toArray();
        QJsonObject row = rows.at(0).toObject();
        // Every amount as the app writes it, its sign turned.
        for (const char* key : {"Quantity", "NetRowValueVatIncluded"}) {
            // The sign is turned without changing the JSON type, because a wrong type would be
            // refused: a text "1" becomes "-1", a number 120 becomes -120. Unit prices stay
            // positive.
            const QJsonValue value = row.value(key);
            row.insert(key, value.isString() ? QJsonValue("-" + value.toString()) : QJsonValue(-value.toDouble()));
        }
        rows[0] = row;
        refund.insert("Items", rows);
        // The money given back is a payment of its amount, as the app's refund writes it.
        SimulatedStore store;
        QCOMPARE(askOffice(*store.office, "POST", engine + "Transaction/SaveShoppingCart", bodyOf(refund)).status, 200);
        // appSale() sets no date, so the sale is looked up under the current day.
        const QByteArray today = QDate::currentDate().toString("yyyy-MM-dd").toLatin1();
        const auto reply = askOffice(*store.office, "GET", odata + "Receipts?$filter=" + QUrl::toPercentEncoding("Day eq datetime'" + today + "' and StoreId eq 1"));
        QCOMPARE(reply.status, 200);
        const QJsonArray receipts = replyObject(reply).value("value").toArray();
        QCOMPARE(receipts.size(), 1);
        // Going through QVariant reads the total whether it is sent as a number or as a text. The
        // row amount was -120, so 120 here with -1 below shows that the sign is held once, not
        // twice.
        QCOMPARE(receipts.first().toObject().value("TotalAmount").toVariant().toDouble(), 120.0);
        QCOMPARE(receipts.first().toObject().value("TransactionSign").toInteger(), -1);
    }

    // The other writes bind their records too.
    void otherWrites_data()
    {
        // The operation is the path after the engine base. The bodies are raw JSON, so a row can
        // hold shapes the app's own records could not produce.
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("a gift card") << QByteArray("Vouchers/CreateVoucher")
                                     << QByteArray(R"({"VoucherGeneratorCode":"REGALO","Amount":75,"StoreId":1,"CashRegister":1})") << 200;
        QTest::newRow("a gift card of ten") << QByteArray("Vouchers/CreateVoucher")
                                            << QByteArray(R"({"VoucherGeneratorCode":"REGALO","Amount":"ten","StoreId":1,"CashRegister":1})")
                                            << 400;
        QTest::newRow("a card enrolment without its store") << QByteArray("Fidelity/RequestVirtualFidelity")
                                                            << QByteArray(R"({"FirstName":"Nora","LastName":"Valli"})") << 400;
        // The digits are right, but they come as a JSON number where a text is needed.
        QTest::newRow("a decoded code as a number") << QByteArray("DecodeBarcode/DecodeBarcode")
                                                    << QByteArray(R"({"Barcode":8001234567890,"StoreId":1,"CashRegister":1,"Filter":{}})")
                                                    << 400;
        QTest::newRow("a cart to price whose row is a text") << QByteArray("ShoppingCartV2")
                                                             << QByteArray(R"({"Items":["MON0003"],"StoreId":1,"CashRegister":1})") << 400;
        // An empty array is valid JSON, so this tests the demand for an object and not the
        // parsing.
        QTest::newRow("a body that is no object") << QByteArray("Vouchers/ValidateVoucher/1") << QByteArray("[]") << 400;
        // A complete search that is accepted as it stands; the rows after it each change one part
        // of it.
        const QByteArray search = R"({"StoreId":1,"Top":100,"Skip":0,"OrderBy":"SoldQuantity desc","SelectedProductFamilyIds":[1],)"
                                  R"("SelectedProductFamilyCodes":[],"SelectedProductSubfamilyIds":[],"SelectedProductSubfamilyCodes":[],)"
                                  R"("CriteriaXPO":"","SelectedProducerIds":[],"SelectedProducerLineIds":[],"SelectedFeatureIds":[],)"
                                  R"("SelectedFeatureValueIds":[],"ShouldLoadFilters":true})";
        // Works on a copy, so search stays intact for the other rows. The "from" text must occur
        // in it exactly: if it did not, the body would remain valid and the row would get 200
        // instead of 400. Keep both in step when editing search.
        const auto searchWith = [&search](const char* from, const char* to) { return QByteArray(search).replace(from, to); };
        QTest::newRow("a product search") << QByteArray("ProductsFilter/LoadProducts") << search << 200;
        QTest::newRow("a product search with family ids as texts")
            << QByteArray("ProductsFilter/LoadProducts") << searchWith("[1]", R"(["1"])") << 400;
        // The comma is removed together with the field, so the body stays valid JSON and the
        // refusal is about the missing flag.
        QTest::newRow("a product search without its flag for filters")
            << QByteArray("ProductsFilter/LoadProducts") << searchWith(R"(,"ShouldLoadFilters":true)", "") << 400;
        // Top is a number as required, but 0 is out of range, so this refusal concerns the value
        // and not the type.
        QTest::newRow("a product search of no products") << QByteArray("ProductsFilter/LoadProducts") << searchWith(R"("Top":100)", R"("Top":0)")
                                                         << 400;
        QTest::newRow("a product search in an unknown order")
            << QByteArray("ProductsFilter/LoadProducts") << searchWith("SoldQuantity desc", "Name") << 400;
        QTest::newRow("an invoice without its customer")
            << QByteArray("GetInvoice") << QByteArray(R"({"StoreId":1,"CashRegister":1,"ReceiptId":"0f8fad5b-d9cb-469f-a165-70867728950e"})")
            << 400;
        QTest::newRow("an invoice of a receipt as a number")
            << QByteArray("GetInvoice")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"ReceiptId":7,"ContactId":"0f8fad5b-d9cb-469f-a165-70867728950e"})") << 400;
        // "QQ==" is valid Base64, which leaves the missing Name as the attachment's fault. An
        // attachment with a name but bad content is handled differently, in documentRefusals.
        QTest::newRow("a mail whose attachment has no name")
            << QByteArray("Email") << QByteArray(R"({"StoreId":1,"CashRegister":1,"Email":"a@b.it","ReportType":"EMAIL_DOC","Attachments":[{"Document":"QQ=="}]})")
            << 400;
        QTest::newRow("electronic invoices without a period")
            << QByteArray("ElectronicInvoice/Load") << QByteArray(R"({"StoreId":1,"CashRegister":1,"LoadType":"N","Action":"L"})") << 400;
        QTest::newRow("a sender without its type")
            << QByteArray("ElectronicInvoice/AddSender")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"Name":"","FiscalCode":"","Email":"","Telephone":""})") << 400;
        // The company id is the text "1"; documentRefusals sends the number 1 in the same field,
        // and there it binds.
        QTest::newRow("health receipts with the sender company as text")
            << QByteArray("HealthInsurance/Load")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"SenderCompanyId":"1","DateFrom":"2026-01-01T00:00:00","DateTo":"2026-02-01T00:00:00","LoadType":"N","Action":"L"})")
            << 400;
    }
    void otherWrites()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        SimulatedStore store;
        const auto reply = askOffice(*store.office, "POST", engine + operation, body);
        QCOMPARE(reply.status, status);
        if (status == 400)
            QCOMPARE(replyObject(reply).value("ResultCode").toInteger(-1), 1);
    }

    // An order's voucher is redeemed once: the try that finds it active uses it, and any later
    // try (a second send of the same order's, another order's) is not redeemed.
    void anOrderVoucherIsUsedOnce()
    {
        // One store serves the whole test, unlike in the row-driven tests, because what the first
        // try leaves behind is what the later ones must meet.
        SimulatedStore store;
        const QByteArray use = engine + "Transaction/TryUseVoucher?OrderId=%1&VoucherCode=SCONTO10-007&VoucherValue=10.0"
                                        "&UnlockCode=&StoreId=1&CashRegister=1";
        QStringList redeemed;
        // The first two ids are the same order sent twice, the third is another order. Neither the
        // repeat nor the newcomer may redeem the voucher again.
        for (const char* order : {"6F1C2B7A-0D1E-4C55-9A10-3B2C1D0E9F01", "6F1C2B7A-0D1E-4C55-9A10-3B2C1D0E9F01",
                                  "0B5D8E2C-1A3F-4E6B-8C7D-9E0F1A2B3C4D"}) {
            // replace() changes its object in place, so each try fills %1 in a fresh copy of the
            // template.
            const auto reply = askOffice(*store.office, "GET", QByteArray(use).replace("%1", order));
            // A voucher that is not redeemed is still a normal answer with status 200;
            // IsVoucherRedeemed carries the outcome, so a caller must read it.
            QCOMPARE(reply.status, 200);
            redeemed << (replyObject(reply).value("IsVoucherRedeemed").toBool() ? QStringLiteral("redeemed") : QStringLiteral("not"));
        }
        // Comparing the whole list shows every outcome when it fails. The extra parentheses keep
        // the commas in the braces from being taken as macro arguments.
        QCOMPARE(redeemed, (QStringList{"redeemed", "not", "not"}));
        // Read from the office's data and not from a reply, so the use is known to have been
        // recorded on the voucher.
        QCOMPARE(store.office->data().voucher(QStringLiteral("SCONTO10-007"))->value("Status").toInt(), 3);
        // A voucher the store has as used is not redeemed.
        const auto unknown = askOffice(*store.office, "GET", QByteArray(use).replace("%1", "X").replace("SCONTO10-007", "SCONTO-USATO"));
        QVERIFY(!replyObject(unknown).value("IsVoucherRedeemed").toBool());
        // Every try counted, so a repeat shows.
        QCOMPARE(store.office->requestsTo("GET", QStringLiteral("/Transaction/TryUseVoucher")), 4);
    }

    // What binds but cannot be done is refused in the reply, never answered as done.
    void documentRefusals_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("resultCode");
        // Both ids are well-formed GUIDs, so the body binds and the refusal comes from looking the
        // receipt up.
        QTest::newRow("an invoice of an unknown receipt")
            << QByteArray("GetInvoice")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"ReceiptId":"0f8fad5b-d9cb-469f-a165-70867728950e","ContactId":"0f8fad5b-d9cb-469f-a165-70867728950e"})")
            << qint64(1);
        // Document is a text, as the record needs, so the body binds; "%%%" fails when its content
        // is decoded, and that has its own code, 2.
        QTest::newRow("a mail with an attachment that is not Base64")
            << QByteArray("Email")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"Email":"a@b.it","ReportType":"EMAIL_DOC","Attachments":[{"Document":"%%%","Name":"x.pdf"}]})")
            << qint64(2);
        // Email is present but empty, which binds. Attachments is left out, and that does not turn
        // the reply into a 400 either.
        QTest::newRow("a mail without an address")
            << QByteArray("Email") << QByteArray(R"({"StoreId":1,"CashRegister":1,"Email":"","ReportType":"EMAIL_DOC"})") << qint64(1);
        QTest::newRow("an unknown kind of load")
            << QByteArray("ElectronicInvoice/Load")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"DateFrom":"2026-01-01T00:00:00","DateTo":"2026-02-01T00:00:00","LoadType":"X","Action":"L"})")
            << qint64(1);
        // An empty Telephone binds as a text and is refused with code 2, whereas leaving
        // SenderType out, as in otherWrites, fails the binding.
        QTest::newRow("an intermediary without a telephone")
            << QByteArray("ElectronicInvoice/AddSender")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"Name":"S","FiscalCode":"F","Email":"e@x.it","Telephone":"","SenderType":"I"})")
            << qint64(2);
        // The types are right and the period is given; the Action "E" is what is turned down, with
        // a result code and not a 400.
        QTest::newRow("health receipts sent from the till")
            << QByteArray("HealthInsurance/Load")
            << QByteArray(R"({"StoreId":1,"CashRegister":1,"SenderCompanyId":1,"DateFrom":"2026-01-01T00:00:00","DateTo":"2026-02-01T00:00:00","LoadType":"N","Action":"E"})")
            << qint64(1);
    }
    void documentRefusals()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QByteArray, body);
        QFETCH(qint64, resultCode);
        SimulatedStore store;
        const auto reply = askOffice(*store.office, "POST", engine + operation, body);
        // Status 200 even though the work was refused: a caller that looked at the HTTP status
        // alone would take it as done, so ResultCode has to be checked too.
        QCOMPARE(reply.status, 200);
        QCOMPARE(replyObject(reply).value("ResultCode").toInteger(-1), resultCode);
    }
};

// Both classes use Q_OBJECT in a .cpp file, so the code moc makes for them has to be included at
// the end, after their definitions; without it their meta-objects would be missing at link time.
BREVAN_TEST(ODataQueryTests)
BREVAN_TEST(RequestBodyTests)
#include "StoreRequestRulesTests.moc"
