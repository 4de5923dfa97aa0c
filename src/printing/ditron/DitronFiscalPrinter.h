#pragma once
#include "backoffice/IPrinter.h"
#include "platform/HttpResponse.h"
#include "printing/ditron/TXTReceiptFiscalPrinter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Movement;
class PTTransactionResult;
class Receipt;
class ShoppingCart;
class WorkOrder;

// The driver of the web ECR fiscal printer: plain HTTP to the printer's "/ecrwec/" service
// with Basic authorization, documents in its text command language (TXTReceiptFiscalPrinter).
//
// A document is printed in a session: init, the whole document as one batch file, close;
// the caller gets the batch's result. The result of every request comes from its HTTP
// status alone: no answer is NoReply, a status below 300 Printed, anything else NotPrinted.
// The printer hands back no numbers, and this driver shows no alerts.
//
// The user name and password are read once per operation: the setting "ST_DITRONUSER" and
// the credential store's "ST_DITRONPASSWORD", each falling back to the application's
// configuration ("DitronUser", "DitronPassword"). Neither is ever written to the console.
//
// Each request shows the progress overlay and the network indicator; its completion runs
// before they are released, so a chain that goes on from a completion keeps the overlay up
// without a flicker. A job keeps the driver alive until its completion has run.
class DitronFiscalPrinter : public IPrinter,
                            public IAdvanceSlipPrinter,
                            public std::enable_shared_from_this<DitronFiscalPrinter>
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Step = std::function<void(PrintResult)>;
    using Document = TXTReceiptFiscalPrinter;
    using Copies = std::pair<Document, Document>;

    static inline const QString userSetting = QStringLiteral("ST_DITRONUSER");
    static inline const QString passwordAccount = QStringLiteral("ST_DITRONPASSWORD");
    static inline const QString configuredUserKey = QStringLiteral("DitronUser");
    static inline const QString configuredPasswordKey = QStringLiteral("DitronPassword");

    // The printer's address: "ST_FISCALPRINTER", else the built-in fiscal printer address.
    DitronFiscalPrinter();
    ~DitronFiscalPrinter() override;

    // A host or address, with a port when it has one; used as it is.
    QString ecrIpAddress;
    const QString ecrWEC_init = QStringLiteral("/ecrwec/init");
    const QString ecrWEC_close = QStringLiteral("/ecrwec/close");
    const QString ecrWEC_cmd = QStringLiteral("/ecrwec/cmd");
    const QString ecrWEC_cmd_batch = QStringLiteral("/ecrwec/cmd/batch");
    // The bodies: a single command (no request uses this one: the day close's command goes
    // without its async field) and a batch file.
    static inline const QString ecrWEC_cmd_body = QStringLiteral("cmd=%1&async=%2");
    static inline const QString ecrWEC_cmd_batch_body = QStringLiteral("file=%1&content=%2&async=%3");
    const QString FISCALEXPENSETYPE_AD = QStringLiteral("AD");
    const QString FISCALEXPENSETYPE_AA = QStringLiteral("AA");

    // How long a request may stay silent before it counts as unanswered (60 s).
    static void setRequestTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds requestTimeout();

    // ---- IPrinter -------------------------------------------------------------------------
    // The receipt of the group whose top row is `parentDetailId` (the work-order screen's
    // selected row).
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> workOrder, std::optional<QString> parentDetailId,
                                   PrintCompletion completion) override;
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    // Not printed on this printer: Printed at once.
    void printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    // Not printed on this printer: Printed at once.
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder> workOrder, PrintCompletion completion) override;
    // One copy of the advance slip, in a session of its own.
    void printAdvanceSlipCopy(std::shared_ptr<WorkOrder> workOrder, AdvanceSlipCopy copy, PrintCompletion completion) override;
    void printGiftReceipt(std::shared_ptr<Receipt> receipt, QList<std::shared_ptr<Movement>> rows,
                          QList<std::shared_ptr<ReceiptPayment>> payments, PrintCompletion completion) override;
    void printSignatureCopies(std::shared_ptr<PTTransactionResult> terminalReply, PrintCompletion completion) override;
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                              PrintCompletion completion) override;
    // Printed or NotPrinted, never NoReply.
    void printZReport(PrintCompletion completion) override;
    // 0 at once: the printer has no counters to read.
    void readPrinterCounter(int index, CounterCompletion completion) override;
    // Printed or NotPrinted, never NoReply. Sent without opening a session.
    void printNonFiscalText(const QString& text, PrintCompletion completion) override;
    // No text, at once.
    void readPrinterSerialNumber(TextCompletion completion) override;
    // Printed at once: receipts are reprinted by receipt printers only.
    void reprintReceipt(const QString& receiptText, const QString& barcode, PrintCompletion completion) override;
    // No text, at once.
    void queryPrinterStatus(TextCompletion completion) override;

    // The settings screen's connection test: opens a session and closes it again. Printed
    // only when the printer accepted both with the stored credentials.
    void testConnection(Step completion);
    // Its second half, on the init request's result: NoReply and NotPrinted are the answer;
    // after Printed the answer is the close request's own result.
    void finishConnectionTest(const Headers& headers, PrintResult initResult, Step completion);

    // ---- Transport -------------------------------------------------------------------------
    // The authorization header of the stored credentials, read once for the operation.
    static void loadHeaders(std::function<void(Headers headers)> next);
    static Headers headersFor(const QString& user, const QString& password);
    // "http://" + ecrIpAddress + path.
    QByteArray requestUrl(const QString& path) const;

    void openSession(const Headers& headers, Step completion);
    void closeSession(const Headers& headers, Step completion);
    // The batch, then the close request; `completion` gets the batch's result.
    void sendBatch(const Headers& headers, const Document& document, Step completion);
    // After a batch reply: the close request, then `completion` with the batch's result,
    // whatever the close gave.
    void closeAfterBatch(const Headers& headers, PrintResult batchResult, Step completion);
    // The batch request alone.
    void postBatch(const Headers& headers, const Document& document, Step completion);
    // One command outside a batch (the day close).
    void sendCommand(const Headers& headers, const QString& command, Step completion);
    static PrintResult replyResult(const HttpResponse& response);

    // A document as form-encoded content: "%", "+", "&" and ";" escaped first, so that the
    // printer's form decoding gives back the text; then blank "+", "=" "%3D", "," "%2C" and
    // CR LF "%0d%0a".
    static QString batchContent(const QString& text);
    // "file=batch.txt&content=" + the content + "&async=false".
    static QByteArray batchBody(const Document& document);

    // A document in a session: init; on Printed the document is built from the state of that
    // moment and sent with sendDocument().
    void runSessionChain(std::function<std::optional<Document>()> build, PrintCompletion completion);
    // In an open session: the document sent with sendBatch(). One that could not be built
    // (none) is not sent: the session is closed and the answer is NotPrinted.
    void sendDocument(const Headers& headers, const std::optional<Document>& document, PrintCompletion completion);
    // In an open session: two copies posted at once. Once both have answered the session is
    // closed; the answer is what the two came to (copiesResult: NotPrinted only when both were
    // refused, NoReply when one may be out without the other). No copies (they could not be
    // built): the session is closed and the answer is NotPrinted.
    void sendCopies(const Headers& headers, const std::optional<Copies>& copies, PrintCompletion completion);

    // ---- Steps, each run once the printer has opened the session ----------------------------
    void sendAdvanceSlipCopies(const Headers& headers, std::shared_ptr<WorkOrder> workOrder,
                               PrintCompletion completion);
    void sendGiftReceipt(const Headers& headers, std::shared_ptr<Receipt> receipt,
                         const QList<std::shared_ptr<Movement>>& rows, PrintCompletion completion);
    void sendSignatureCopies(const Headers& headers, std::shared_ptr<PTTransactionResult> terminalReply,
                             PrintCompletion completion);
    void sendCardPaymentSlip(const Headers& headers, std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                             PrintCompletion completion);
    // The day close on the init's result: anything but Printed is NotPrinted and nothing more
    // is sent; else the close command, then closeAfterZReport() on its result.
    void sendZReportCommand(const Headers& headers, PrintResult initResult, PrintCompletion completion);
    // The close request, then Printed when the command printed, else NotPrinted.
    void closeAfterZReport(const Headers& headers, PrintResult commandResult, PrintCompletion completion);
    // The close request after the free text's batch, then Printed when it printed, else
    // NotPrinted.
    void closeAfterNonFiscalText(const Headers& headers, PrintResult batchResult, PrintCompletion completion);

    // ---- Documents -------------------------------------------------------------------------
    // False when the cart cannot be written: a row without product, department or finite
    // figures, or a payment without an amount.
    bool buildCartReceipt(Document& builder, const ShoppingCart& cart) const;
    // Once the receipt is built, writes the department of each row it examined into the
    // order; a refused receipt changes no row. False when a row whose VAT has no department
    // keeps the sold row or one of its components off the receipt, the sold row's figures are
    // not finite, the order has no Barcode, or a payment no amount.
    bool buildWorkOrderReceipt(Document& builder, WorkOrder& order, const std::optional<QString>& parentDetailId) const;
    // The deductible value of the group sold (medicaldevices::workOrderGroupTotal).
    double groupTotal(const WorkOrder& order, const std::optional<QString>& parentDetailId) const;
    // The medical-device footer with the deductible total; nothing for 0.
    void addMedicalDeviceFooter(Document& builder, double total) const;

    // None without the advance amount of the order's branch.
    std::optional<Document> advanceSlipCopy(const WorkOrder& order, bool customerCopy) const;
    // False without the receipt's code, number or cash register.
    bool buildGiftReceipt(Document& builder, const Receipt& receipt, const QList<std::shared_ptr<Movement>>& rows) const;
    Document signatureCopy(const QString& ticket, bool storeCopy) const;
    // None for an amount that is not finite.
    std::optional<Document> cardPaymentSlip(const PTTransactionResult* terminalReply, double amount) const;
    static Document nonFiscalTextDocument(const QString& text);

private:
    // Opens a session with the operation's credentials; `opened` goes on from Printed, any
    // other result is the answer.
    void withSession(PrintCompletion completion, std::function<void(const Headers&, PrintCompletion)> opened);
    // Closes the session of a document that cannot be sent; the answer is NotPrinted.
    void abandonSession(const Headers& headers, PrintCompletion completion);

    enum class Body { Json, Form };
    void post(const QString& path, const Headers& headers, Body kind, const QByteArray& body, Step completion);
};
