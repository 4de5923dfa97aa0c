/*
 * Maps receipts, movements, invoices and e-mail requests to and from JSON, and sums sale rows into
 * a VAT summary. Constructors give new records their ids, times and empty nested records, and
 * mapping() then names each wire key once for both reading and writing. The VAT part works apart
 * from the mappings: cart or work-order rows are reduced to a VAT id, a rate and a value, then
 * grouped by id. It takes the code shown for each id from the VAT list in RecordContext, so that
 * list should be loaded first.
 */
#include "records/SalesDocumentRecords.h"

#include "records/WorkOrder.h"

#include "platform/Clock.h"
#include "platform/UuidSource.h"
#include "records/CatalogueLookupRecords.h"
#include "records/DeviceSettings.h"
#include "records/Money.h"
#include "records/NumberText.h"
#include "records/RecordContext.h"
#include "records/RequiredRecord.h"

#include <QDebug>

// ---- Receipts -----------------------------------------------------------------------------

ReceiptPayment::ReceiptPayment()
    : receiptPaymentId(UuidSource::next())
    , receiptId(UuidSource::next())
    , posPaymentTypes(std::make_shared<PaymentType>())
{
}

void ReceiptPayment::mapping(JsonMap& map)
{
    map("ReceiptPaymentId", receiptPaymentId, uuidTransform);
    map("ReceiptId", receiptId, uuidTransform);
    map("PosPaymentTypeId", posPaymentTypeId);
    map("Amount", amount, amountTransform);
    // A null here leaves the empty type made by the constructor, so code can use posPaymentTypes
    // without a null check.
    mapRequired(map, "PosPaymentTypes", posPaymentTypes);
}

// The fresh id and the current time serve a receipt made on the device.
Receipt::Receipt()
    : receiptId(UuidSource::next())
    , createTime(Clock::now())
{
}

void Receipt::mapping(JsonMap& map)
{
    map("ReceiptId", receiptId, uuidTransform);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("Day", day, dateTransform);
    map("CreateTime", createTime, dateTransform);
    map("ReceiptNumber", receiptNumber);
    map("InvoiceNumber", invoiceNumber);
    map("Contacts2", contact);
    map("TotalAmount", totalAmount, amountTransform);
    map("DiscountValue", discountValue, amountTransform);
    map("FiscalCode", fiscalCode);
    map("TransactionSign", transactionSign);
    map("ReceiptBarcode", receiptBarcode);
    map("ReceiptPayments", receiptPayments);
    map("OrderId", orderId, uuidTransform);
    map("ReceiptType", receiptType);
    map("ContactId", contactId, uuidTransform);
    map("ReceiptLines", receiptLines);
    map("ZReportNumber", zReportNumber);
    map("FiscalPrinterSN", fiscalPrinterSN);
    map("HasLotteryCode", hasLotteryCode);
}

Movement::Movement()
    : movementId(UuidSource::next())
    , receiptId(UuidSource::next())
    , barcodeInfo(std::make_shared<WSBarcodeInfo>())
{
}

void Movement::mapping(JsonMap& map)
{
    map("MovementId", movementId, uuidTransform);
    map("MovementTime", movementTime);
    map("MovementNumber", movementNumber);
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("StyleId", styleId);
    map("GrossUnitValueVatIncluded", grossUnitValueVatIncluded, amountTransform);
    map("NetRowValueVatIncluded", netRowValueVatIncluded, amountTransform);
    map("NetUnitValueVatIncluded", netUnitValueVatIncluded, amountTransform);
    map("NetRowValueVatExcluded", netRowValueVatExcluded, amountTransform);
    map("Quantity", quantity, quantityTransform);
    map("TotalDiscountValue", totalDiscountValue, amountTransform);
    map("ReceiptId", receiptId, uuidTransform);
    map("ReceiptNumber", receiptNumber);
    // Some queries expand the product as "WSBarcodeInfo": read either, write "WSStyleInfo".
    if (map.isReading())
        map("WSBarcodeInfo", barcodeInfo, JsonMap::KeepWhenNull);
    // Must come after the WSBarcodeInfo step, because mapRequired falls back to what the field
    // holds at this point. A reply with only WSBarcodeInfo keeps that product, and one with
    // neither keeps the constructor's empty one.
    mapRequired(map, "WSStyleInfo", barcodeInfo);
    map("ContactId", contactId);
    map("ProductFamilyId", productFamilyId);
    map("VatId", vatId);
    map("VatRate", vatRate);
    map("FiscalExpenseTypeId", fiscalExpenseTypeId);
    map("MedicalDevice", medicalDevice);
}

// ---- Invoices -----------------------------------------------------------------------------

LoadedInvoice::LoadedInvoice()
    : contact(std::make_shared<Contact>())
{
}

void LoadedInvoice::mapping(JsonMap& map)
{
    map("InvoiceNumber", invoiceNumber);
    mapRequired(map, "Contacts", contact);
    map("PdfDocument", pdfDocument);
}

// Only the print job's name is set; the store, register and ids are left to the caller.
std::shared_ptr<InvoiceRequest> InvoiceRequest::init()
{
    auto request = std::make_shared<InvoiceRequest>();
    request->jobName = QStringLiteral("Invoice");
    return request;
}

// The job name is not mapped, so it stays on the device.
void InvoiceRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("ReceiptId", receiptId, uuidTransform);
    map("ContactId", contactId, uuidTransform);
    map("OrderId", orderId, uuidTransform);
    map("IsOpticalClient", isOpticalClient);
}

InvoiceResult::InvoiceResult()
    : invoiceId(UuidSource::next())
{
}

void InvoiceResult::mapping(JsonMap& map)
{
    // The base adds the result code, message and document. Without this call the code would stay
    // at its initial -1 even for a successful reply.
    ReportResult::mapping(map);
    map("InvoiceId", invoiceId, uuidTransform);
    map("InvoiceNumber", invoiceNumber);
}

InvoiceDetail::InvoiceDetail()
    : InvoiceId(UuidSource::next())
{
}

void InvoiceDetail::mapping(JsonMap& map)
{
    map("StoreId", StoreId);
    map("InvoiceId", InvoiceId, uuidTransform);
    map("NetValueVatExcluded", NetValueVatExcluded);
    map("VatId", VatId);
    map("VatRate", VatRate);
    map("VatValue", VatValue);
    map("NetValueVatIncluded", NetValueVatIncluded);
}

// Dates, ids and amounts go through without a transform, so each travels in the form of its
// field's own type. Changing a field's type here changes the wire format.
void Invoice::mapping(JsonMap& map)
{
    map("StoreId", StoreId);
    map("InvoiceNumber", InvoiceNumber);
    map("InvoiceDate", InvoiceDate);
    map("DocumentType", DocumentType);
    map("SourceCompanyId", SourceCompanyId);
    map("PaymentTypeId", PaymentTypeId);
    map("Notes", Notes);
    map("GrossValueVatExcluded", GrossValueVatExcluded);
    map("Discount", Discount);
    map("VatValue", VatValue);
    map("NetValueVatIncluded", NetValueVatIncluded);
    map("CurrencyId", CurrencyId);
    map("PdfDocument", PdfDocument);
    map("ReceiptId", ReceiptId);
    map("ContactId", ContactId);
    map("InvoiceDetail", InvoiceDetails);
}

void CertifyInvoiceResponse::mapping(JsonMap& map)
{
    map("ResultCode", resultCode);
    map("ResultMessage", resultMessage);
    map("InvoiceNumber", InvoiceNumber);
    map("InvoiceDate", InvoiceDate, dateTransform);
}

// ---- E-mail -------------------------------------------------------------------------------

void EmailAttachment::mapping(JsonMap& map)
{
    map("Document", document);
    map("Name", name);
}

// A store or register setting that gives no value becomes 0. Both reads share unreadableSetting,
// which mapping() leaves out, so it can inform the device's code but does not travel.
EmailRequest::EmailRequest()
{
    storeId = DeviceSettings::storeId(unreadableSetting).value_or(0);
    cashRegister = DeviceSettings::cashRegister(unreadableSetting).value_or(0);
}

std::shared_ptr<EmailRequest> EmailRequest::init(
    const QString& email, const std::optional<QString>& reportType,
    const std::optional<QList<std::shared_ptr<EmailAttachment>>>& attachments)
{
    auto request = std::make_shared<EmailRequest>();
    request->email = email;
    request->reportType = reportType;
    // Missing attachments become an empty list. Subject and body are not set here and remain for
    // the caller to fill.
    request->attachments = attachments.value_or(QList<std::shared_ptr<EmailAttachment>>());
    return request;
}

void EmailRequest::mapping(JsonMap& map)
{
    map("StoreId", storeId);
    map("CashRegister", cashRegister);
    map("Email", email);
    map("Subject", subject);
    map("Body", body);
    map("ReportType", reportType);
    map("Attachments", attachments);
}

// ---- VAT summary --------------------------------------------------------------------------

double VatDetail::vatAmount() const
{
    return vatOfIncludedValue(totalNetValueVatIncluded, vatRate);
}

double VatDetail::vatBase() const
{
    // Taken as the remainder, so that base and VAT add up to the total again: with a total of
    // 122.00 and VAT of 22.00 the base is 100.00.
    return totalNetValueVatIncluded - vatAmount();
}

namespace {
// Gives an empty code when the list is not loaded or nothing matches. An entry with the right id
// but no code is passed over, so a later entry with the same id can still supply one.
QString countryVatCode(qint64 vatId)
{
    const auto& countryVats = RecordContext::countryVats();
    if (!countryVats)
        return QString();
    for (const auto& countryVat : *countryVats) {
        if (countryVat && countryVat->vatId == vatId && countryVat->code)
            return *countryVat->code;
    }
    return QString();
}

// Groups rows by VAT id in the order the ids first appear. Rows with ids 4, 7, 4 and values 10.10,
// 3.00, 5.05 give two lines: 15.15 for id 4, then 3.00 for id 7.
QList<VatDetail> collect(const QList<VatDetail::Row>& rows)
{
    struct Line
    {
        VatDetail detail;
        // The rows' values, each read in cents once.
        Money total;
        // Tells a missing rate from a real rate of 0, which is valid and keeps its line.
        bool hasRate = false;
    };
    QList<Line> lines;
    for (const VatDetail::Row& row : rows) {
        // A row without a VAT id belongs to no line, so its value is not part of the summary.
        if (!row.vatId)
            continue;
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const Line& l) { return l.detail.vatId == *row.vatId; });
        if (line == lines.end()) {
            Line opened;
            opened.detail.vatId = *row.vatId;
            lines.append(opened);
            // Appending can move the list's storage, so the iterator is taken again and not reused
            // from the search.
            line = lines.end() - 1;
        }
        // Adding in cents avoids the drift of binary fractions: 0.10 and 0.20 make exactly 0.30.
        // The value is added before the rate is looked at, so a row without a rate still counts
        // once another row of its id supplies one.
        line->total += Money::fromAmountOr(row.netValue);
        // The first row of a VAT id should carry the rate; a later row may supply it.
        if (!line->hasRate && row.vatRate) {
            // The first rate found for an id stays; a different rate on a later row of the same id
            // is ignored, though that row's value is still added.
            line->detail.vatRate = *row.vatRate;
            line->hasRate = true;
        }
    }

    QList<VatDetail> details;
    for (Line& line : lines) {
        // VAT cannot be worked out without a rate, so the whole line is dropped with a warning.
        // The totals returned can then add up to less than the rows.
        if (!line.hasRate) {
            qWarning().noquote() << "VAT summary: no rate for VAT id" << line.detail.vatId
                                 << "- its line is left out";
            continue;
        }
        // The amount and the code are filled in only now, when all rows have been added and the
        // line is known to stay.
        line.detail.totalNetValueVatIncluded = line.total.amount();
        line.detail.code = countryVatCode(line.detail.vatId);
        details.append(line.detail);
    }
    return details;
}
}

QList<VatDetail> VatDetail::collectForCart(const QList<Row>& items)
{
    return collect(items);
}

// Reduces the delivered rows of one group to the same three values a cart row supplies, so both
// kinds of sale are summed by the same rules. It relies on deliveredSaleRows() giving no null
// rows.
QList<VatDetail> VatDetail::collectForWorkOrder(const WorkOrder& order, const std::optional<QString>& deliveredGroupId)
{
    QList<Row> rows;
    // Without a delivered group there is nothing to sum, and the result is an empty list, not the
    // whole order.
    if (!deliveredGroupId)
        return collect(rows);
    for (const auto& row : order.deliveredSaleRows(*deliveredGroupId))
        rows.append({row->VatId, row->VatRate, row->NetRowValueVatIncluded});
    return collect(rows);
}
