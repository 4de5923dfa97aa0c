/*
 * Tests the sales document records by decoding small JSON fixtures, checking fields and writing
 * records back, and tests the VAT summaries computed from cart and work order rows. Some results
 * depend on shared state: the clock, the user defaults and the cached country VATs. init() clears
 * the last two and cleanup() puts the clock back, so a test must set what it needs before it
 * builds a record or collects VAT lines. Fixtures are compared as JSON objects, where key order is
 * irrelevant but a number and its text differ.
 */
#include "RecordsTestSupport.h"
#include "TestRegistry.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "records/CatalogueLookupRecords.h"
#include "records/DeviceSettings.h"
#include "records/RecordContext.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace records_testing;

namespace {
// A receipt as "Receipts" sends it, with its payments expanded.
const char* const receiptReply = R"({
    "ReceiptId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "StoreId": 3, "CashRegister": 1,
    "Day": "2026-03-02T00:00:00", "CreateTime": "2026-03-02T17:45:12", "ReceiptNumber": 42,
    "InvoiceNumber": "F-12", "TotalAmount": "122.0", "DiscountValue": "5.5", "FiscalCode": "RSSMRA80A01H501U",
    "TransactionSign": -1, "ReceiptBarcode": "0003000142", "ReceiptType": "E",
    "OrderId": "11111111-2222-3333-4444-555555555555", "ContactId": "66666666-7777-8888-9999-AAAAAAAAAAAA",
    "ReceiptLines": "RIGA 1", "ZReportNumber": 9, "FiscalPrinterSN": "99MEX012345", "HasLotteryCode": true,
    "ReceiptPayments": [{"ReceiptPaymentId": "BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF",
                         "ReceiptId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "PosPaymentTypeId": 1,
                         "Amount": "122.0", "PosPaymentTypes": {"PosPaymentTypeId": 1, "Name": "Contanti"}}]
})";

std::shared_ptr<CountryVat> countryVat(qint64 vatId, std::optional<QString> code)
{
    auto vat = std::make_shared<CountryVat>();
    vat->vatId = vatId;
    vat->code = std::move(code);
    return vat;
}

VatDetail::Row vatRow(std::optional<qint64> vatId, std::optional<double> rate, double value)
{
    return VatDetail::Row{vatId, rate, value};
}

std::shared_ptr<WorkOrderDetail> orderRow(const QString& id, std::optional<qint64> vatId, double value)
{
    auto detail = std::make_shared<WorkOrderDetail>();
    detail->OrderDetailId = id;
    detail->VatId = vatId;
    detail->VatRate = 0.22;
    detail->NetRowValueVatIncluded = value;
    return detail;
}
}

using VatRows = QList<VatDetail::Row>;
// Lines as VAT id and cents.
using CentsByVat = QList<QPair<qint64, qint64>>;
using VatLines = QList<VatDetail>;
Q_DECLARE_METATYPE(VatRows)
Q_DECLARE_METATYPE(VatLines)

class SalesDocumentRecordsTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each data row, so settings and
    // VATs left by one case do not reach the next.
    void init()
    {
        UserDefaults::standard().removeAll();
        RecordContext::setCountryVats(std::nullopt);
    }
    // Runs after a failed check too, so a fixed clock does not leak into later tests.
    void cleanup()
    {
        Clock::setSource(nullptr);
    }

    // The comparison looks at types as well: TotalAmount arrives as the text "122.0" and must
    // leave as that text, not as the number 122, and the identifiers must keep their upper case.
    void receiptTravelsBothWays()
    {
        const QJsonObject reply = object(receiptReply);
        auto receipt = decodeRecord<Receipt>(reply);
        QCOMPARE(receipt->receiptPayments.size(), 1);
        QCOMPARE(receipt->receiptPayments.at(0)->posPaymentTypes->displayName(), QStringLiteral("Contanti"));
        QCOMPARE(toJSONObject(*receipt), reply);
    }

    // The clock must be fixed before the Receipt is constructed, because createTime is filled
    // then. A new receipt writes just five keys; ReceiptType and HasLotteryCode are among them
    // even when empty or false.
    void newReceiptIsStampedNowAndReadsItsCustomerFromContacts2()
    {
        const QDateTime now(QDate(2026, 3, 2), QTime(18, 0, 0));
        Clock::setSource([now] { return now; });
        Receipt receipt;
        QCOMPARE(receipt.createTime, now);
        QVERIFY(!receipt.receiptId.isNull());
        QVERIFY(receipt.receiptPayments.isEmpty() && receipt.receiptType.isEmpty() && !receipt.hasLotteryCode);
        QCOMPARE(toJSONObject(receipt).keys(),
                 QStringList({"CreateTime", "HasLotteryCode", "ReceiptId", "ReceiptPayments", "ReceiptType"}));

        // The customer is read from Contacts2; the same object under Contacts leaves contact null.
        QVERIFY(!decodeRecord<Receipt>(object(R"({"Contacts": {"FirstName": "Anna"}})"))->contact);
        QCOMPARE(decodeRecord<Receipt>(object(R"({"Contacts2": {"FirstName": "Anna"}})"))->contact->FirstName,
                 QStringLiteral("Anna"));
    }

    // A null, or a text where an object belongs, must still leave a nested record to point to, and
    // code reading these pointers after decoding may rely on that. The payment also gets non-null
    // identifiers and an amount of 0 when the reply has none.
    void nestedRecordsThatCannotBeUnsetSurviveNull()
    {
        auto payment = decodeRecord<ReceiptPayment>(object(R"({"PosPaymentTypes": null})"));
        QVERIFY(payment->posPaymentTypes);
        QCOMPARE(payment->amount, 0.0);
        QVERIFY(!payment->receiptPaymentId.isNull() && !payment->receiptId.isNull());
        QVERIFY(decodeRecord<Movement>(object(R"({"WSStyleInfo": "x"})"))->barcodeInfo);
        QVERIFY(decodeRecord<LoadedInvoice>(object(R"({"Contacts": null})"))->contact);
    }

    // Quantities keep their three decimals, 1.005 staying 1.005, while money is rounded to cents,
    // 12.345 becoming 12.35. MovementTime is in the JSON, yet the field stays unset after
    // decoding.
    void movementRowReadsItsProductAndKeepsQuantitiesExact()
    {
        auto movement = decodeRecord<Movement>(object(R"({"MovementTime": "2026-03-02T17:45:12",
            "Quantity": "1.005", "NetRowValueVatIncluded": "12.345", "VatRate": 0.22,
            "WSStyleInfo": {"Name": "Occhiale", "VatId": 3}})"));
        QVERIFY(!movement->movementTime);
        QCOMPARE(movement->quantity, 1.005);
        QCOMPARE(movement->netRowValueVatIncluded, 12.35);
        QCOMPARE(movement->vatRate, 0.22);
        QCOMPARE(movement->barcodeInfo->Name, QStringLiteral("Occhiale"));
    }

    void movementProductUnderEitherKey_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::newRow("the row's own key") << R"({"WSStyleInfo": {"Name": "Occhiale"}})" << "Occhiale";
        QTest::newRow("the barcode expansion") << R"({"WSBarcodeInfo": {"Name": "Lente"}})" << "Lente";
        // Precedence cannot come from the order in the text, since QJsonObject keeps its keys
        // sorted: WSStyleInfo wins although WSBarcodeInfo is written first.
        QTest::newRow("both: the row's own key wins")
            << R"({"WSBarcodeInfo": {"Name": "Lente"}, "WSStyleInfo": {"Name": "Occhiale"}})" << "Occhiale";
        QTest::newRow("own key null, the expansion stays")
            << R"({"WSBarcodeInfo": {"Name": "Lente"}, "WSStyleInfo": null})" << "Lente";
        QTest::newRow("neither: an empty product") << R"({})" << "";
        QTest::newRow("expansion not an object") << R"({"WSBarcodeInfo": 7})" << "";
    }
    void movementProductUnderEitherKey()
    {
        QFETCH(QString, json);
        QFETCH(QString, name);
        const auto movement = decodeRecord<Movement>(object(json.toUtf8()));
        QVERIFY(movement->barcodeInfo);
        QCOMPARE(movement->barcodeInfo->Name, name);
        // Written back under the row's own key only.
        const QJsonObject written = toJSONObject(*movement);
        QVERIFY(written.contains(QLatin1String("WSStyleInfo")));
        QVERIFY(!written.contains(QLatin1String("WSBarcodeInfo")));
    }

    // init() fills in the job name, while a decoded request keeps it empty. The name is not among
    // the body's keys.
    void invoiceRequestBodyAndReferences()
    {
        auto request = InvoiceRequest::init();
        QCOMPARE(request->jobName, QStringLiteral("Invoice"));
        QVERIFY(decodeRecord<InvoiceRequest>(QJsonObject())->jobName.isEmpty());
        const QJsonObject body = QJsonDocument::fromJson(encodeJSONBody(*request)).object();
        // The key list is checked as well as the values, because toInteger() gives 0 for a missing
        // StoreId too.
        QCOMPARE(body.keys(),
                 QStringList({"CashRegister", "ContactId", "IsOpticalClient", "ReceiptId", "StoreId"}));
        QCOMPARE(body.value(QLatin1String("StoreId")).toInteger(), 0);
        QCOMPARE(body.value(QLatin1String("IsOpticalClient")).toBool(), true);
        const QString receiptId = body.value(QLatin1String("ReceiptId")).toString();
        QCOMPARE(receiptId, receiptId.toUpper());

        // A reference needs both identifiers: the receipt alone is not enough, receipt and contact
        // together are. The body above has both keys even while this test is still false.
        QVERIFY(!request->hasReferenceId());
        request->receiptId = QUuid::createUuid();
        QVERIFY(!request->hasReferenceId());
        request->contactId = QUuid::createUuid();
        QVERIFY(request->hasReferenceId());

        auto result = decodeRecord<InvoiceResult>(object(R"({"ResultCode": 0, "Document": "JVBERi0=",
            "InvoiceNumber": "12/2026", "InvoiceId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789"})"));
        QCOMPARE(result->resultCode, 0);
        QCOMPARE(result->invoiceNumber, QStringLiteral("12/2026"));
        QCOMPARE(result->invoiceId, QUuid(QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789")));
    }

    // Store and register are saved as the texts "4" and "2" before init() runs, and the body holds
    // them as the numbers 4 and 2. Without attachments the list is still sent, as [], and no key
    // for a message text appears.
    void emailRequestSendsAnEmptyAttachmentListAndNoText()
    {
        UserDefaults::standard().setString(DeviceSettings::storeIdKey, QStringLiteral("4"));
        UserDefaults::standard().setString(DeviceSettings::cashRegisterKey, QStringLiteral("2"));
        auto request = EmailRequest::init(QStringLiteral("anna@example.com"), QStringLiteral("EMAIL_PRS"));
        QCOMPARE(toJSONObject(*request), object(R"({"StoreId": 4, "CashRegister": 2,
            "Email": "anna@example.com", "ReportType": "EMAIL_PRS", "Attachments": []})"));

        auto attachment = std::make_shared<EmailAttachment>();
        attachment->document = QStringLiteral("JVBERi0=");
        attachment->name = QStringLiteral("Invoice.pdf");
        request = EmailRequest::init(QStringLiteral("a@b.it"), QStringLiteral("EMAIL_INV"),
                                     QList<std::shared_ptr<EmailAttachment>>{attachment});
        QCOMPARE(toJSONObject(*request).value(QLatin1String("Attachments")).toArray().at(0).toObject(),
                 object(R"({"Document": "JVBERi0=", "Name": "Invoice.pdf"})"));
    }

    // Rows with the same VAT id are added into one line; rows without an id produce none.
    void vatSummaryCollectsOneLinePerVatId_data()
    {
        QTest::addColumn<VatRows>("rows");
        QTest::addColumn<VatLines>("expected");
        QTest::newRow("no VAT ids") << VatRows{vatRow({}, 0.22, 10), vatRow({}, {}, 5)} << VatLines{};
        // Id 3 comes first and sums 10 + 2.5 = 12.5 at the 0.22 of its first row, not the later
        // 0.10. Id 1 has no entry in the cached VATs, so its code is empty.
        QTest::newRow("first appearance order, rate of the first row")
            << VatRows{vatRow(3, 0.22, 10), vatRow(1, 0.04, 5), vatRow(3, 0.10, 2.5)}
            << VatLines{{3, 0.22, "IVA22", 12.5}, {1, 0.04, "", 5}};
        // The first row has no rate, so the line takes 0.22 from the second; the amounts still add
        // up, 10 + 2 = 12.
        QTest::newRow("a later row supplies a missing rate")
            << VatRows{vatRow(3, {}, 10), vatRow(3, 0.22, 2)} << VatLines{{3, 0.22, "IVA22", 12}};
        // Each 0.105 becomes 0.11 before adding, giving 0.22; adding first would give 0.21.
        QTest::newRow("each row read in cents: 0.105 + 0.105")
            << VatRows{vatRow(3, 0.22, 0.105), vatRow(3, 0.22, 0.105)} << VatLines{{3, 0.22, "IVA22", 0.22}};
    }
    void vatSummaryCollectsOneLinePerVatId()
    {
        QFETCH(VatRows, rows);
        QFETCH(VatLines, expected);
        // Id 3 is listed twice, first without a code. The expected IVA22 means that the entry
        // without one must not hide the later one.
        RecordContext::setCountryVats(QList<std::shared_ptr<CountryVat>>{
            countryVat(3, std::nullopt), countryVat(2, QStringLiteral("IVA10")), countryVat(3, QStringLiteral("IVA22"))});
        const VatLines lines = VatDetail::collectForCart(rows);
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].vatId, expected[i].vatId);
            QCOMPARE(lines[i].vatRate, expected[i].vatRate);
            QCOMPARE(lines[i].code, expected[i].code);
            QCOMPARE(lines[i].totalNetValueVatIncluded, expected[i].totalNetValueVatIncluded);
        }
    }

    // Id 5 has an amount but no rate in any row, so its line is dropped with a warning while id 1
    // stays.
    void vatLineWithoutAnyRateIsLeftOutAndReported()
    {
        // Has to come before the call that warns; Qt Test also fails the test if the expected
        // message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no rate for VAT id 5")));
        const VatLines lines = VatDetail::collectForCart({vatRow(5, {}, 10), vatRow(1, 0.22, 3)});
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).vatId, 1);
        QCOMPARE(lines.at(0).code, QString()); // no cached country VATs
    }

    // The rows a delivery sells, each once: a glasses row's components, a row without any
    // itself. Glasses G (100.00 at id 1) over frame F 60.00 (id 1) and lens L 40.00 (id 2), a
    // product P 30.00 (id 1); lines as cents per VAT id.
    void workOrderSummaryTakesTheDeliveredRows_data()
    {
        QTest::addColumn<std::optional<QString>>("group");
        QTest::addColumn<CentsByVat>("lines");
        using Lines = CentsByVat;
        QTest::newRow("the glasses: their components") << std::optional<QString>("G") << Lines{{1, 6000}, {2, 4000}};
        QTest::newRow("the product alone") << std::optional<QString>("P") << Lines{{1, 3000}};
        // O is the order's own id and selects everything: id 1 gets 60.00 + 30.00 = 90.00 and id 2
        // gets 40.00. The 100.00 of G is left out, since F and L already make it up.
        QTest::newRow("every row") << std::optional<QString>("O") << Lines{{1, 9000}, {2, 4000}};
        // Without a group, or with an id the order does not have, the summary is empty rather than
        // covering the whole order.
        QTest::newRow("no group") << std::optional<QString>() << Lines{};
        QTest::newRow("a group the order lacks") << std::optional<QString>("X") << Lines{};
    }
    void workOrderSummaryTakesTheDeliveredRows()
    {
        QFETCH(std::optional<QString>, group);
        QFETCH(CentsByVat, lines);
        WorkOrder order;
        order.OrderId = QStringLiteral("O");
        auto frame = orderRow(QStringLiteral("F"), 1, 60);
        frame->ParentOrderDetailId = QStringLiteral("G");
        auto lens = orderRow(QStringLiteral("L"), 2, 40);
        lens->ParentOrderDetailId = QStringLiteral("G");
        lens->VatRate = 0.04;
        // The null entry checks that a gap in the list is skipped.
        order.OrderDetail = {orderRow(QStringLiteral("G"), 1, 100), frame, lens, nullptr, orderRow(QStringLiteral("P"), 1, 30)};
        CentsByVat found;
        for (const VatDetail& line : VatDetail::collectForWorkOrder(order, group))
            found.append({line.vatId, qint64(std::llround(line.totalNetValueVatIncluded * 100))});
        QCOMPARE(found, lines);
    }

    // Totals include VAT, so the amount is total * rate / (1 + rate): 100 * 0.22 / 1.22 gives
    // 18.03 and 10 * 0.04 / 1.04 gives 0.38, in cents. In these rows amount and base add up to the
    // total again.
    void vatAmountAndBaseAreRoundedToCents_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("base");
        QTest::newRow("22 % of 100") << 0.22 << 100.0 << 18.03 << 81.97;
        QTest::newRow("4 % of 10") << 0.04 << 10.0 << 0.38 << 9.62;
        QTest::newRow("exempt") << 0.0 << 50.0 << 0.0 << 50.0;
    }
    void vatAmountAndBaseAreRoundedToCents()
    {
        QFETCH(double, rate);
        QFETCH(double, total);
        QFETCH(double, amount);
        QFETCH(double, base);
        VatDetail line;
        line.vatRate = rate;
        line.totalNetValueVatIncluded = total;
        QCOMPARE(line.vatAmount(), amount);
        QCOMPARE(line.vatBase(), base);
    }

    // Invoice amounts are JSON numbers in both directions, unlike the receipt's, which travel as
    // texts such as "122.0".
    void invoiceEntityTravelsAsPlainNumbers()
    {
        const QJsonObject json = object(R"({"StoreId": 3, "InvoiceNumber": "12", "GrossValueVatExcluded": 100.5,
            "VatValue": 22.11, "NetValueVatIncluded": 122.61, "InvoiceDetail": [{"StoreId": 3,
            "InvoiceId": "0A1B2C3D-4E5F-6789-ABCD-EF0123456789", "NetValueVatExcluded": 100.5, "VatId": 1,
            "VatRate": 0.22, "VatValue": 22.11, "NetValueVatIncluded": 122.61}]})");
        QCOMPARE(toJSONObject(*decodeRecord<Invoice>(json)), json);
    }
};

BREVAN_TEST(SalesDocumentRecordsTests)
#include "SalesDocumentRecordsTests.moc"
