#pragma once
#include "backoffice/IPrinter.h"
#include "platform/Epos2Printer.h"
#include "printing/epson-receipt/Printer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class ShoppingCartItem;
class VatDetail;
class VoucherInfo;

// The driver of an Epson receipt printer without fiscal memory: it writes every document line
// by line through its Printer and learns from the printer's result whether it was printed
// (Printed or NotPrinted; an unreachable printer is NotPrinted, never NoReply).
//
// One document at a time: a document started while another waits for its print result gets
// NotPrinted without printing. The slot is free again before a completion runs, so a
// completion may start the next document. A document sent keeps the driver alive until its
// result has come, also when the settings store has replaced it.
class EpsonNonFiscalPrinter : public IPrinter,
                              public IAdvanceSlipPrinter,
                              public Epos2PtrReceiveDelegate,
                              public std::enable_shared_from_this<EpsonNonFiscalPrinter>
{
public:
    EpsonNonFiscalPrinter();
    ~EpsonNonFiscalPrinter() override;

    PrintCompletion completionHandler = [](PrintResult) {};
    Printer epson;
    double totalMedicalDevicesValue = 0;
    const QString FISCALEXPENSETYPE_AD = QStringLiteral("AD");
    const QString FISCALEXPENSETYPE_AA = QStringLiteral("AA");

    // ---- IPrinter -------------------------------------------------------------------------
    void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> workOrder, std::optional<QString> parentRowId,
                                   PrintCompletion completion) override;
    void printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    void printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    // The slip of the cart's first voucher.
    void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) override;
    void printAdvancePaymentSlip(std::shared_ptr<WorkOrder> workOrder, PrintCompletion completion) override;
    // One copy of the advance slip, as a document of its own.
    void printAdvanceSlipCopy(std::shared_ptr<WorkOrder> workOrder, AdvanceSlipCopy copy, PrintCompletion completion) override;
    void printGiftReceipt(std::shared_ptr<Receipt> receipt, QList<std::shared_ptr<Movement>> rows,
                          QList<std::shared_ptr<ReceiptPayment>> payments, PrintCompletion completion) override;
    void printSignatureCopies(std::shared_ptr<PTTransactionResult> terminalReply, PrintCompletion completion) override;
    void printCardPaymentSlip(std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                              PrintCompletion completion) override;
    // A receipt printer has no day close, counters or identity: these answer at once, before
    // they return.
    void printZReport(PrintCompletion completion) override;
    void readPrinterCounter(int index, CounterCompletion completion) override;
    void printNonFiscalText(const QString& text, PrintCompletion completion) override;
    void readPrinterSerialNumber(TextCompletion completion) override;
    // Posts the stored receipt text to the printer's web service (not through the document
    // slot): Printed when the printer accepted it, NotPrinted when it refused, NoReply
    // without an answer.
    void reprintReceipt(const QString& receiptText, const QString& barcode, PrintCompletion completion) override;
    void queryPrinterStatus(TextCompletion completion) override;

    // Connects, reads the status and disconnects: the disconnect's code (0) when the printer
    // is connected without error, else 255.
    int checkConnection();

    void onPtrReceive(Epos2Printer* printer, int code, const Epos2PrinterStatusInfo& status,
                      const QString& printJobId) override;

    // ---- Blocks of the documents ----------------------------------------------------------
    void addVatDetails(const ShoppingCart& cart);
    void addWorkOrderVatDetails(const WorkOrder& order, const std::optional<QString>& parentRowId);
    void sumCartMedicalDevices(const ShoppingCart& cart);
    void sumWorkOrderMedicalDevices(const WorkOrder& order, const std::optional<QString>& parentRowId);
    void addMedicalDeviceFooter();
    void addRefundLines(const ShoppingCart& cart);

    // The reprint's ePOS-Print document for a stored receipt text (lines split at CR LF).
    static QString reprintDocument(const QString& receiptText, const QString& barcode);

private:
    // Takes the document slot and starts a document; false (the completion answered) when
    // it cannot be printed.
    bool beginDocument(PrintCompletion completion);
    // Hands the document over; its completion runs with the print result.
    void endDocument();
    void finishDocument(PrintResult result);
    // The text of the sale: every printed line, line feeds as carriage returns.
    QString saleText() const;

    void addCartItem(const ShoppingCartItem& item);
    // Adds the work order's rows under the group; the total of their net values.
    double addWorkOrderRows(const WorkOrder& order, const std::optional<QString>& parentRowId);
    void addVatLines(const QList<VatDetail>& details);

    void addAdvanceCopy(const WorkOrder& order, bool clientCopy);
    // The advance slip's copies, in order (true: the client's), as one document.
    void printAdvanceCopies(const std::shared_ptr<WorkOrder>& workOrder, std::initializer_list<bool> clientCopies,
                            PrintCompletion completion);
    void addSignatureCopy(const QStringList& ticket, bool storeCopy);
    void addVoucherCopy(const VoucherInfo& voucher, bool clientCopy);

    bool awaiting_ = false;
    // Keeps the driver alive while its document waits for the print result.
    std::shared_ptr<EpsonNonFiscalPrinter> pending_;
};
