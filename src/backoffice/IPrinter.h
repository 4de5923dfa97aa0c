#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class EffectVoucher;
class Movement;
class PTTransactionResult;
class Receipt;
class ReceiptPayment;
class ShoppingCart;
class WorkOrder;

// What a print job came to. Callers tell the three apart in this order: no usable reply
// (treat as a connection failure), printed, not printed.
enum class PrintResult {
    NotPrinted = 0, // the printer refused the job or did not print it
    Printed = 1,
    NoReply = 2, // no connection, time-out, or an answer that cannot be read; of a document of
                 // several copies, some of it may be out (copiesResult)
};

// The optional yes/no form some drivers work with: absent is no reply.
constexpr PrintResult printResult(std::optional<bool> printed)
{
    return !printed ? PrintResult::NoReply : (*printed ? PrintResult::Printed : PrintResult::NotPrinted);
}

// What a document printed in several copies came to, from each copy's result: printed when
// every copy printed, not printed only when no copy may have (each one refused). Otherwise a
// copy may be out without the whole being printed (one unanswered, or one printed beside one
// refused): that is no reply, a print that may have come out, never a "not printed".
inline PrintResult copiesResult(const QList<PrintResult>& copies)
{
    if (!copies.isEmpty() && !copies.contains(PrintResult::NotPrinted) && !copies.contains(PrintResult::NoReply))
        return PrintResult::Printed;
    if (!copies.contains(PrintResult::Printed) && !copies.contains(PrintResult::NoReply))
        return PrintResult::NotPrinted;
    return PrintResult::NoReply;
}

// The completion of each copy of a document printed in `count` copies, answered in any order:
// once every copy has answered, `done` gets what they came to (copiesResult).
inline std::function<void(PrintResult)> collectCopies(qsizetype count, std::function<void(PrintResult)> done)
{
    auto results = std::make_shared<QList<PrintResult>>();
    return [results, count, done = std::move(done)](PrintResult result) {
        results->append(result);
        if (results->size() == count)
            done(copiesResult(*results));
    };
}

// The printer driver protocol. The settings store owns the current driver; screens ask it
// for the driver at each use and keep no reference. Every operation is called on the main
// thread, returns once the job is handed over and calls its completion exactly once, on the
// main thread. A driver that does not support an operation completes at once with a fixed
// answer. A job already sent keeps running when the driver is replaced, so drivers keep
// themselves alive (shared_from_this) until their completions have run.
class IPrinter
{
public:
    using PrintCompletion = std::function<void(PrintResult)>;
    using TextCompletion = std::function<void(std::optional<QString>)>;
    // A counter's value; none when the printer did not answer the read (or its answer gave no
    // value that reads), which is no 0: the counter is unknown.
    using CounterCompletion = std::function<void(std::optional<double>)>;

    virtual ~IPrinter() = default;

    // The fiscal receipt of one group of a work order: the row with that id and the rows under it;
    // the order's own OrderId names every top-level row with the rows under it (the whole order
    // delivered at once).
    virtual void printWorkOrderSaleReceipt(std::shared_ptr<WorkOrder> workOrder, std::optional<QString> parentRowId,
                                           PrintCompletion completion) = 0;
    virtual void printShoppingCartReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) = 0;
    virtual void printRefundReceipt(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) = 0;
    // Non-fiscal: the customer's loyalty points and the cart's vouchers.
    virtual void printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion) = 0;
    virtual void printAdvancePaymentSlip(std::shared_ptr<WorkOrder> workOrder, PrintCompletion completion) = 0;
    // Non-fiscal list of the sold items without prices.
    virtual void printGiftReceipt(std::shared_ptr<Receipt> receipt, QList<std::shared_ptr<Movement>> rows,
                                  QList<std::shared_ptr<ReceiptPayment>> payments, PrintCompletion completion) = 0;
    // The customer's and the store's copy of an accepted card payment, with a signature line.
    virtual void printSignatureCopies(std::shared_ptr<PTTransactionResult> terminalReply,
                                      PrintCompletion completion) = 0;
    // The terminal's slip of a refused card payment and its amount.
    virtual void printCardPaymentSlip(std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                                      PrintCompletion completion) = 0;
    virtual void printZReport(PrintCompletion completion) = 0;
    // One of the fiscal counters; 0 when the driver has none, no value when unanswered.
    virtual void readPrinterCounter(int index, CounterCompletion completion) = 0;
    virtual void printNonFiscalText(const QString& text, PrintCompletion completion) = 0;
    // No text when the driver cannot read it.
    virtual void readPrinterSerialNumber(TextCompletion completion) = 0;
    // A copy of an earlier receipt from its stored text and its receipt code.
    virtual void reprintReceipt(const QString& receiptText, const QString& barcode, PrintCompletion completion) = 0;
    // The printer's firmware release; no text when the driver cannot read it.
    virtual void queryPrinterStatus(TextCompletion completion) = 0;
};

// What a driver that prints the vouchers a sale generated adds to the protocol (the Epson
// fiscal drivers). The saving of a sale asks the current driver for it with dynamic_cast;
// a driver without it does not print vouchers.
class IVoucherPrinter
{
public:
    virtual ~IVoucherPrinter() = default;

    // Prints the voucher's ticket lines; the completion gets the job's result.
    virtual void printVoucher(std::shared_ptr<EffectVoucher> voucher, IPrinter::PrintCompletion completion) = 0;
};

// The two copies of an advance's slip, in the order they are printed.
enum class AdvanceSlipCopy { Customer, Store };

// What a driver that prints each copy of an advance's slip as a job of its own adds to the
// protocol. The advance's road asks the current driver for it with dynamic_cast and then notes
// each copy as it goes and as it comes out, so that a till stopped between the two knows which
// copy may be missing; with a driver without it the two copies go as one job
// (printAdvancePaymentSlip).
class IAdvanceSlipPrinter
{
public:
    virtual ~IAdvanceSlipPrinter() = default;

    // The one copy of the order's advance slip; the completion gets that job's result.
    virtual void printAdvanceSlipCopy(std::shared_ptr<WorkOrder> workOrder, AdvanceSlipCopy copy,
                                      IPrinter::PrintCompletion completion) = 0;
};

// What a driver that tells a counter read its printer never answered (no connection, or a
// time-out) from one answered without a value that reads adds to the protocol (the Epson
// fiscal drivers). The fiscal print of a sale asks the current driver for it with
// dynamic_cast, so that a printer silent at one read is not waited on again for the others;
// with a driver without it every read counts as answered, and its counters are never compared
// (the drivers without counters answer 0).
class ICounterReadPrinter
{
public:
    // One read: the value as readPrinterCounter gives it, and whether the printer answered.
    struct CounterRead
    {
        CounterRead() = default;
        CounterRead(std::optional<double> read, bool wasAnswered) : value(read), answered(wasAnswered) {}

        std::optional<double> value;
        bool answered = true;
        // The reply's status shows no document open: a receipt held open (paper out) has not
        // moved the counters yet, so a read beside one tells nothing of it.
        bool noDocumentOpen = true;
        // The printer's day: the Z report number the reply carries, when it carries one.
        std::optional<qint64> zReportNumber;
    };
    using CounterReadCompletion = std::function<void(CounterRead)>;

    virtual ~ICounterReadPrinter() = default;

    virtual void readCounter(int index, CounterReadCompletion completion) = 0;
};
