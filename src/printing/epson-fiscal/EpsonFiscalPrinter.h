#pragma once
#include "backoffice/IPrinter.h"
#include "platform/HttpResponse.h"
#include "printing/epson-fiscal/FiscalReply.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Contact;
class Payment;
class FidelityCard;
class VoucherInfo;
class XMLReceiptFiscalPrinter;
class XMLWorkOrderNonFiscal;

// The driver of an Epson fiscal printer on the store's network: every job is one POST of a
// fiscal XML document to the printer's web service (StateController::fiscalPrinterUrl(),
// read when the job is sent), and every answer a SOAP envelope saying whether it printed.
//
// Every print job's answer writes the receipt's fiscal number and the Z report number into
// the shared state (0 when the answer has none). A refusal shows a "Warning" with the
// printer's error, and an accepted job on a printer that is not idle a "Warning" with its
// status; the job's completion runs once the user has closed it. A job keeps the driver
// alive until its completion has run, also when the settings store has replaced it.
class EpsonFiscalPrinter : public IPrinter,
                           public IVoucherPrinter,
                           public IAdvanceSlipPrinter,
                           public ICounterReadPrinter,
                           public std::enable_shared_from_this<EpsonFiscalPrinter>
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using PrinterStatus = FiscalPrinterStatus;
    using PrinterError = FiscalPrinterError;
    // The next step of a job that reads values out of the answer.
    using ReplyStep = std::function<void(const FiscalReply& reply)>;

    EpsonFiscalPrinter();
    ~EpsonFiscalPrinter() override;

    // The header set of the firmware query; the other jobs send the application's default set.
    Headers headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml")}};
    // The deductible medical-device value of the receipt being built.
    double totalMedicalDevicesValue = 0;
    QString FISCALEXPENSETYPE_AD = QStringLiteral("AD");
    QString FISCALEXPENSETYPE_AA = QStringLiteral("AA");

    // How long a request may stay silent before it counts as unanswered (60 s).
    static void setRequestTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds requestTimeout();

    // ---- IPrinter -------------------------------------------------------------------------
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> workOrder, std::optional<QString> parentRowId,
                                   PrintCompletion completion) override;
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    void printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder> workOrder, PrintCompletion completion) override;
    void printGiftReceipt(std::shared_ptr<Receipt> receipt, QList<std::shared_ptr<Movement>> rows,
                          QList<std::shared_ptr<ReceiptPayment>> payments, PrintCompletion completion) override;
    void printSignatureCopies(std::shared_ptr<PTTransactionResult> terminalReply, PrintCompletion completion) override;
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                              PrintCompletion completion) override;
    void printZReport(PrintCompletion completion) override;
    void readPrinterCounter(int index, CounterCompletion completion) override;
    void printNonFiscalText(const QString& text, PrintCompletion completion) override;
    void readPrinterSerialNumber(TextCompletion completion) override;
    // Receipts are reprinted by receipt printers only: nothing is sent, the answer is printed.
    void reprintReceipt(const QString& receiptText, const QString& barcode, PrintCompletion completion) override;
    void queryPrinterStatus(TextCompletion completion) override;

    // The ticket lines of a voucher the sale issued; "Barcode:<code>" prints <code> as a barcode.
    void printVoucher(std::shared_ptr<EffectVoucher> voucher, PrintCompletion completion) override;
    // One copy of the advance slip, as a non-fiscal document of its own.
    void printAdvanceSlipCopy(std::shared_ptr<WorkOrder> workOrder, AdvanceSlipCopy copy, PrintCompletion completion) override;
    // The counter read of readPrinterCounter, telling a silent printer apart.
    void readCounter(int index, CounterReadCompletion completion) override;

    // ---- Receipt sections (also used by the work-order receipt and the slips) ---------------
    // The whole cart receipt as it is sent; none when a row cannot be written.
    std::optional<QString> cartReceiptDocument(const ShoppingCart& cart);
    // The sale rows; false, with part of them written, when a row has no product or no
    // fiscal department: such a receipt must not be sent.
    bool addCartRows(const ShoppingCart& cart, XMLReceiptFiscalPrinter& builder, int& rowIndex);
    void addCartLoyaltySection(XMLReceiptFiscalPrinter& builder, const ShoppingCart& cart, int& trailerIndex);
    void addCartFiscalCode(XMLReceiptFiscalPrinter& builder, int& trailerIndex);
    void addCartGiftCards(XMLReceiptFiscalPrinter& builder, const ShoppingCart& cart, int& trailerIndex);
    void addWorkOrderLoyaltySection(XMLReceiptFiscalPrinter& builder, const WorkOrder& order, int& trailerIndex);
    void addWorkOrderFiscalCode(XMLReceiptFiscalPrinter& builder, const WorkOrder& order, int& trailerIndex);
    void addWorkOrderGiftCards(XMLReceiptFiscalPrinter& builder, const WorkOrder& order, int& trailerIndex);
    // The medical-device footer for totalMedicalDevicesValue; nothing unless it is above 0.
    void addMedicalDeviceFooter(XMLReceiptFiscalPrinter& builder, int& trailerIndex);
    // totalMedicalDevicesValue of one work-order group (medicaldevices::workOrderGroupTotal).
    void groupTotal(const WorkOrder& order, const std::optional<QString>& parentRowId);
    // The refunded rows, as positive values; false when a row has no product or department.
    bool addRefundRows(const ShoppingCart& cart, XMLReceiptFiscalPrinter& builder, int& rowIndex);
    void addRefundLoyaltySection(XMLReceiptFiscalPrinter& builder, const ShoppingCart& cart, int& trailerIndex);

    // The lines of a gift card on receipts and slips.
    static QStringList voucherCardLines(const VoucherInfo& voucher);
    // The store, cash register and operator lines of the loyalty slip; number 0 for none.
    static QStringList storeReferenceLines(qint64 transactionNumber);

    // ---- Transport -------------------------------------------------------------------------
    // The answer of a print job: the shared state's numbers, the alerts, then the result.
    void handleReply(const HttpResponse& response, PrintCompletion completion);
    // The same reading and alerts for the jobs that read values: only the fiscal receipt
    // number is stored, and the answer goes on to `next`.
    void handleReplyText(const HttpResponse& response, ReplyStep next);
    // ---- Day close, counters and identity ---------------------------------------------------
    // The two requests of the serial-number read; each hands what it read to `next`.
    virtual void readSerialNumberPart(TextCompletion next);
    virtual void readPrinterStatusPart(TextCompletion next);
    // A whole document around one command block.
    static QString wrapInEnvelope(const QString& commandBlock);
    // The counter in responseData (characters 11 to 19, in ten-thousandths); none when the
    // reply has no responseData or it does not read (no answer is no counter of 0).
    static std::optional<double> readCounterValue(const FiscalReply& reply);
    // The serial number: the third piece of the first answer, the RT type, the second piece,
    // then the first. Absent without an RT type or with a first answer shorter than 12.
    static std::optional<QString> joinSerialNumber(const std::optional<QString>& responseData,
                                                   const std::optional<QString>& rtType);

protected:
    enum class Progress { Shown, Untouched };

    // Posts one document to the printer; `handler` gets the answer on the main thread, after
    // the overlay and network indicator the job took are released.
    void send(const QString& document, const Headers& headerSet, Progress progress,
              std::function<void(const HttpResponse&)> handler);
    // Sends a print job and reads its answer with handleReply().
    void sendPrintJob(const QString& document, PrintCompletion completion);
    // A finished receipt or refund: written to the console and sent; NotPrinted without
    // sending when one of its amounts is not a number.
    void sendReceipt(const XMLReceiptFiscalPrinter& builder, PrintCompletion completion);
    // Writes a document to the documents category of the console.
    static void logDocument(const QString& document);
    // Completes on the next pass of the event loop, never inside the caller.
    static void completeLater(PrintCompletion completion, PrintResult result);

    // Shows the "Warning" alert over the top screen; `closed` runs once it has gone.
    static void showWarning(const QString& message, std::function<void()> closed);

private:
    void sendNonFiscal(const XMLWorkOrderNonFiscal& document, PrintCompletion completion, bool logged);
    XMLWorkOrderNonFiscal signatureCopy(const QString& ticket, bool storeCopy) const;
    std::optional<XMLWorkOrderNonFiscal> advanceSlipCopy(const WorkOrder& order, bool customerCopy) const;
    std::optional<XMLWorkOrderNonFiscal> loyaltySlipCopy(const ShoppingCart& cart, bool customerCopy) const;
    void addLoyaltyBlock(XMLReceiptFiscalPrinter& builder, const std::shared_ptr<FidelityCard>& card,
                         bool pointsBlock, qint64 pointsEarned, int& trailerIndex) const;
    void addFiscalCodeBlock(XMLReceiptFiscalPrinter& builder, const std::optional<QString>& fiscalCode,
                            int& trailerIndex) const;
    void addGiftCardBlock(XMLReceiptFiscalPrinter& builder, const QList<std::shared_ptr<Payment>>& payments,
                          int& trailerIndex) const;
    void addHealthSystemOptOut(XMLReceiptFiscalPrinter& builder, const std::optional<bool>& allowSend,
                               int& trailerIndex) const;
};
