#pragma once
// Completed sales and the documents made from them: receipts with their payments and rows,
// invoices, the e-mail request that sends documents, and the VAT summary of a printed sale.

#include "records/Contact.h"
#include "records/DocumentRecords.h"
#include "records/GenericResponses.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"
#include "records/PaymentServiceRecords.h"
#include "records/ProductRecords.h"
#include "records/PlaceholderId.h"
#include "records/Report.h"

// One payment of a receipt ("ReceiptPayments") with its payment type.
class ReceiptPayment : public Record
{
public:
    ReceiptPayment();

    QUuid receiptPaymentId;
    QUuid receiptId;
    qint64 posPaymentTypeId = 0;
    double amount = 0;
    // Never unset.
    std::shared_ptr<PaymentType> posPaymentTypes;

    void mapping(JsonMap& map) override;
};
using ReceiptPaymentResponse = ODataListResponse<ReceiptPayment>;

// The header of a saved sale ("Receipts"). Totals count with transactionSign; receiptType is
// "E" (economic) or "F" (financial).
class Receipt : public Record
{
public:
    // A fresh receiptId and createTime now, also for a receipt read from a reply.
    Receipt();

    QUuid receiptId;
    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    std::optional<QDateTime> day;
    QDateTime createTime;
    std::optional<qint64> receiptNumber;
    std::optional<QString> invoiceNumber;
    // The customer, under the key "Contacts2".
    std::shared_ptr<Contact> contact;
    std::optional<double> totalAmount;
    std::optional<double> discountValue;
    std::optional<QString> fiscalCode;
    std::optional<qint64> transactionSign;
    std::optional<QString> receiptBarcode;
    QList<std::shared_ptr<ReceiptPayment>> receiptPayments;
    std::optional<QUuid> orderId;
    QString receiptType;
    std::optional<QUuid> contactId;
    // The printed text of the receipt, reprinted from here.
    std::optional<QString> receiptLines;
    std::optional<qint64> zReportNumber;
    std::optional<QString> fiscalPrinterSN;
    bool hasLotteryCode = false;

    void mapping(JsonMap& map) override;
};
using ReceiptsResponse = ODataListResponse<Receipt>;

// One sold row of a receipt, from "WSMovementsView"; the product comes under "WSStyleInfo" or,
// as some queries expand it, "WSBarcodeInfo".
class Movement : public Record
{
public:
    Movement();

    QUuid movementId;
    // Never travels: bound without a date transform.
    std::optional<QDateTime> movementTime;
    std::optional<qint64> movementNumber;
    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    std::optional<qint64> styleId;
    std::optional<double> grossUnitValueVatIncluded;
    std::optional<double> netRowValueVatIncluded;
    std::optional<double> netUnitValueVatIncluded;
    std::optional<double> netRowValueVatExcluded;
    std::optional<double> quantity;
    std::optional<double> totalDiscountValue;
    QUuid receiptId;
    std::optional<qint64> receiptNumber;
    // Never unset.
    std::shared_ptr<WSBarcodeInfo> barcodeInfo;
    std::optional<QString> contactId;
    std::optional<QString> productFamilyId;
    std::optional<qint64> vatId;
    std::optional<double> vatRate;
    std::optional<qint64> fiscalExpenseTypeId;
    std::optional<bool> medicalDevice;

    void mapping(JsonMap& map) override;
};
using MovementsResponse = ODataListResponse<Movement>;

// The invoice issued for a receipt ("Invoices"); pdfDocument is Base64 of the PDF.
class LoadedInvoice : public Record
{
public:
    LoadedInvoice();

    QString invoiceNumber;
    // Never unset.
    std::shared_ptr<Contact> contact;
    QString pdfDocument;

    void mapping(JsonMap& map) override;
};
using LoadInvoiceResponse = ODataListResponse<LoadedInvoice>;

// "GetInvoice": the invoice of a receipt or work order as a PDF. Only the own fields travel;
// the Report part names the print job.
class InvoiceRequest : public Record, public Report
{
    PlaceholderId receiptMadeWith_;
    PlaceholderId contactMadeWith_;

public:
    // Job name "Invoice".
    static std::shared_ptr<InvoiceRequest> init();
    // Fresh identifiers, no Report texts: the request as read from JSON.
    InvoiceRequest() = default;

    qint64 storeId = 0;
    qint64 cashRegister = 0;
    QUuid receiptId = receiptMadeWith_.id();
    QUuid contactId = contactMadeWith_.id();
    std::optional<QUuid> orderId;
    bool isOpticalClient = true;

    void mapping(JsonMap& map) override;

    // False while receiptId or contactId still holds the random placeholder it was made
    // with: the request then names no real receipt or customer and must not be sent.
    bool hasReferenceId() const
    {
        return receiptMadeWith_.isReplacedIn(receiptId) && contactMadeWith_.isReplacedIn(contactId);
    }
};

// Reply of "GetInvoice": on resultCode 0 the document and its number.
class InvoiceResult : public ReportResult
{
public:
    InvoiceResult();

    QUuid invoiceId;
    QString invoiceNumber;

    void mapping(JsonMap& map) override;
};

// A file attached to an e-mail: Base64 text and file name.
class EmailAttachment : public Record
{
public:
    QString document;
    QString name;

    void mapping(JsonMap& map) override;
};

// "Email": the back office sends a mail chosen by reportType ("EMAIL_INV", "EMAIL_PRV", …)
// with the attachments. Store and cash register come from the settings whenever one is made
// (0 when a setting is not a whole number).
class EmailRequest : public Record
{
public:
    static std::shared_ptr<EmailRequest> init(const QString& email,
                                              const std::optional<QString>& reportType,
                                              const std::optional<QList<std::shared_ptr<EmailAttachment>>>&
                                                  attachments = std::nullopt);
    EmailRequest();

    qint64 storeId = 0;
    qint64 cashRegister = 0;
    QString email;
    std::optional<QString> subject;
    std::optional<QString> body;
    std::optional<QString> reportType;
    QList<std::shared_ptr<EmailAttachment>> attachments;
    // Never sent: the key of the setting that did not read when the request was made (its
    // field is then 0); empty when every one read. Such a request is not sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

class WorkOrder;

// One line of the VAT summary printed under a sale. Not a JSON record.
class VatDetail
{
public:
    qint64 vatId = 0;
    // A fraction of the taxable value: 0.22 for 22 %.
    double vatRate = 0;
    QString code;
    double totalNetValueVatIncluded = 0;

    // round2(vatRate × round2(total / (1 + vatRate))), halves away from zero.
    double vatAmount() const;
    // total − vatAmount, not rounded again.
    double vatBase() const;

    // A sold row as the summary sees it: the cart's item (VatId and VatRate of its product,
    // NetRowValue).
    struct Row
    {
        std::optional<qint64> vatId;
        std::optional<double> vatRate;
        double netValue = 0;
    };

    // One line per VAT id in order of first appearance, summing the rows of that id; rows
    // without a VAT id are left out. A line's rate is that of its first row with a rate;
    // a VAT id none of whose rows has a rate gives no line (a console line says so). The
    // code is that of the first cached country VAT with the id and a code, else empty.
    static QList<VatDetail> collectForCart(const QList<Row>& items);
    // The same over the rows a work-order delivery sells (VatId, VatRate,
    // NetRowValueVatIncluded of WorkOrder::deliveredSaleRows): a glasses row's components, or
    // the row itself when it has none, each once. No group, no lines.
    static QList<VatDetail> collectForWorkOrder(const WorkOrder& order, const std::optional<QString>& deliveredGroupId);
};

// ---- Records of the invoice entity and two replies, defined by the back office's model;
// ---- field names follow its keys.

class InvoiceDetail : public Record
{
public:
    InvoiceDetail();

    qint64 StoreId = 0;
    QUuid InvoiceId;
    double NetValueVatExcluded = 0;
    qint64 VatId = 0;
    double VatRate = 0;
    double VatValue = 0;
    double NetValueVatIncluded = 0;

    void mapping(JsonMap& map) override;
};

class Invoice : public Record
{
public:
    std::optional<qint64> StoreId;
    std::optional<QString> InvoiceNumber;
    std::optional<QString> InvoiceDate;
    std::optional<QString> DocumentType;
    std::optional<qint64> SourceCompanyId;
    std::optional<qint64> PaymentTypeId;
    std::optional<QString> Notes;
    double GrossValueVatExcluded = 0;
    std::optional<double> Discount;
    double VatValue = 0;
    double NetValueVatIncluded = 0;
    std::optional<QString> CurrencyId;
    std::optional<QString> PdfDocument;
    std::optional<QString> ReceiptId;
    std::optional<QString> ContactId;
    // Under the key "InvoiceDetail".
    QList<std::shared_ptr<InvoiceDetail>> InvoiceDetails;

    void mapping(JsonMap& map) override;
};

using InvoiceResponse = DefaultResponse;

class CertifyInvoiceResponse : public Record
{
public:
    std::optional<qint64> resultCode;
    std::optional<QString> resultMessage;
    std::optional<QString> InvoiceNumber;
    std::optional<QDateTime> InvoiceDate;

    void mapping(JsonMap& map) override;
};
