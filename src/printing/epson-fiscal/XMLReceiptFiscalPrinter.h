#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Payment;
class ShoppingCart;

// Writes one fiscal receipt (or refund) for the fiscal printer: the SOAP envelope, then one
// element per line, each preceded by NEWLINE. Made for one document, filled, read once.
//
// Every text printed (descriptions, messages, display texts) is escaped; amounts and
// quantities are written with two decimals (printtext::commandAmount). An amount that is not
// a finite number has no text: the builder remembers it, and such a document must not be
// sent (amountsWritable()).
class XMLReceiptFiscalPrinter
{
public:
    // Message types of printRecMessage: lines of the sale rows, lines after the payments.
    static constexpr int rowMessage = 4;
    static constexpr int trailerMessage = 2;

    XMLReceiptFiscalPrinter();

    const QString NEWLINE;
    // The document written so far.
    QString xml;

    // The openings: a sale receipt begins with beginFiscalReceipt, a refund does not.
    void beginFiscalReceipt();
    void beginRefund();

    // One printRecMessage; the counter takes its next value as the message's index.
    void addMessage(const QString& text, int messageType, int& index);
    void addRecMessage(const QString& text, int messageType, int& index);
    void addRecMessageLines(const QStringList& texts, int messageType, int& index);

    void addRecItem(const QString& description, double quantity, double unitPrice, qint64 department);
    void addRecRefund(const QString& description, double quantity, double unitPrice, qint64 department);
    void addItemAdjustment(const QString& description, int adjustmentType, double amount);
    // One subtotal adjustment per cart-wide effect without a promotion id, in list order.
    void addSubtotalDiscounts(const ShoppingCart& cart);
    void addBarcode(const QString& code);
    // One printRecTotal per payment in order, cash last and once: a negative DISCOUNT payment
    // and every later cash payment are left out, as is a payment without an amount.
    void addPaymentTotals(const QList<std::shared_ptr<Payment>>& payments, int defaultIndex);
    void addRecTotal(const QString& description, double amount, int paymentType, int index);
    void addDisplayText(const QString& text);
    // Closes the receipt and the document.
    void endReceipt();
    // The lottery command, with no line feed before it. A code longer than 16 characters has
    // no place in the command: nothing is written and the answer is false.
    bool addLotteryCode(const QString& code);
    static constexpr qsizetype maxLotteryCodeLength = 16;

    // False once an amount, price or quantity given to the builder was not a finite number.
    bool amountsWritable() const { return amountsWritable_; }
    // Whether `value` can stand on the document; one that cannot marks the document as not
    // to be sent.
    bool acceptAmount(double value);

    // The printRecTotal payment type of a payment type's category code (trimmed, any case):
    // CHECK 1, EFT 2, DISCOUNT and VOUCHER 6, anything else 0.
    static int paymentTypeOfCategory(const std::optional<QString>& categoryCode);

private:
    // commandAmount of the value, remembered when it has none.
    QString amount(double value);
    QString saleLine(const QString& element, const QString& description, double quantity, double unitPrice,
                     qint64 department);

    bool amountsWritable_ = true;
};
