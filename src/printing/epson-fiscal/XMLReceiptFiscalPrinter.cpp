/*
 * Builds one fiscal receipt or refund as a growing string: the constructor writes the envelope
 * head and the add methods append their elements to xml. Text already appended is not moved, so
 * calls must follow the order of the printed document, from an opening through rows, discounts and
 * totals to endReceipt(). Amounts pass through a check that clears one flag for the whole document
 * when a value is not finite, so amountsWritable() is to be read after the document is filled.
 */
#include "printing/epson-fiscal/XMLReceiptFiscalPrinter.h"

#include "platform/Localization.h"
#include "platform/XmlText.h"
#include "printing/PrintTexts.h"
#include "printing/epson-fiscal/FiscalXml.h"
#include "records/PromotionRecords.h"
#include "sale/ShoppingCart.h"

#include <cmath>

using printtext::commandAmount;
using xmltext::escaped;

namespace {
bool isCash(const Payment& payment)
{
    // The code is compared exactly, so "cash" in lower case does not count, nor does a payment
    // without a type.
    return payment.paymentType && payment.paymentType->Code == QLatin1String("CASH");
}
}

XMLReceiptFiscalPrinter::XMLReceiptFiscalPrinter() : NEWLINE(fiscalxml::NEWLINE), xml(fiscalxml::envelopeHead())
{
}

bool XMLReceiptFiscalPrinter::acceptAmount(double value)
{
    // NaN and both infinities clear the flag. A later finite value does not set it again, so one
    // bad amount marks the whole document.
    if (!std::isfinite(value))
        amountsWritable_ = false;
    return std::isfinite(value);
}

QString XMLReceiptFiscalPrinter::amount(double value)
{
    // The element is still written when the value is refused; only the flag tells that the
    // document must not be sent.
    acceptAmount(value);
    return commandAmount(value);
}

QString XMLReceiptFiscalPrinter::saleLine(const QString& element, const QString& description, double quantity,
                                          double unitPrice, qint64 department)
{
    // All five places are filled by one arg() call, which does not look for markers in inserted
    // text: a description such as "Offer %3" is printed as it is.
    return QStringLiteral("<%1  operator=\"1\" font=\"1\" description=\"%2\" quantity=\"%3\" unitPrice=\"%4\" "
                          "department=\"%5\" justification=\"1\" />")
        .arg(element, escaped(description), amount(quantity), amount(unitPrice), QString::number(department));
}

void XMLReceiptFiscalPrinter::beginFiscalReceipt()
{
    xml += NEWLINE + QStringLiteral("<printerFiscalReceipt>") + NEWLINE + QStringLiteral("<beginFiscalReceipt/>");
}

void XMLReceiptFiscalPrinter::beginRefund()
{
    xml += NEWLINE + QStringLiteral("<printerFiscalReceipt>");
}

void XMLReceiptFiscalPrinter::addMessage(const QString& text, int messageType, int& index)
{
    addRecMessage(text, messageType, index);
}

void XMLReceiptFiscalPrinter::addRecMessage(const QString& text, int messageType, int& index)
{
    // Raised before use, so a counter at 0 gives the first message index 1. It belongs to the
    // caller, and the numbering runs on across calls that pass the same variable.
    ++index;
    xml += NEWLINE
        + QStringLiteral("<printRecMessage  operator=\"1\" messageType=\"%1\" index=\"%2\" font=\"1\" message=\"%3\" />")
              .arg(QString::number(messageType), QString::number(index), escaped(text));
}

void XMLReceiptFiscalPrinter::addRecMessageLines(const QStringList& texts, int messageType, int& index)
{
    for (const QString& text : texts)
        addRecMessage(text, messageType, index);
}

void XMLReceiptFiscalPrinter::addRecItem(const QString& description, double quantity, double unitPrice,
                                         qint64 department)
{
    xml += NEWLINE + saleLine(QStringLiteral("printRecItem"), description, quantity, unitPrice, department);
}

void XMLReceiptFiscalPrinter::addRecRefund(const QString& description, double quantity, double unitPrice,
                                           qint64 department)
{
    xml += NEWLINE + saleLine(QStringLiteral("printRecRefund"), description, quantity, unitPrice, department);
}

void XMLReceiptFiscalPrinter::addItemAdjustment(const QString& description, int adjustmentType, double amount)
{
    // The parameter hides the method of the same name, hence this->amount, which also checks the
    // value.
    xml += NEWLINE
        + QStringLiteral("<printRecItemAdjustment operator=\"1\" font=\"1\" description=\"%1\" adjustmentType=\"%2\" "
                         "amount=\"%3\" justification=\"2\" />")
              .arg(escaped(description), QString::number(adjustmentType), this->amount(amount));
}

void XMLReceiptFiscalPrinter::addSubtotalDiscounts(const ShoppingCart& cart)
{
    if (!cart.effects)
        return;
    for (const auto& effect : *cart.effects) {
        if (!effect || effect->promotionId)
            continue;
        // Only a missing name is replaced by the localised word; an empty one is kept.
        const QString description = effect->promotionName.value_or(localized(QStringLiteral("Discount")));
        xml += NEWLINE
            + QStringLiteral("<printRecSubtotalAdjustment operator=\"1\" font=\"1\" description=\"%1\" "
                             "adjustmentType=\"1\" amount=\"%2\" justification=\"2\" />")
                  .arg(escaped(description), amount(effect->rowDiscountValue));
    }
}

void XMLReceiptFiscalPrinter::addBarcode(const QString& code)
{
    xml += NEWLINE + fiscalxml::barcodeElement(code);
}

int XMLReceiptFiscalPrinter::paymentTypeOfCategory(const std::optional<QString>& categoryCode)
{
    if (!categoryCode)
        return 0;
    const QString category = categoryCode->trimmed().toUpper();
    if (category == QLatin1String("CHECK"))
        return 1;
    if (category == QLatin1String("EFT"))
        return 2;
    if (category == QLatin1String("DISCOUNT") || category == QLatin1String("VOUCHER"))
        return 6;
    return 0;
}

void XMLReceiptFiscalPrinter::addPaymentTotals(const QList<std::shared_ptr<Payment>>& payments, int defaultIndex)
{
    // The first cash payment is looked up beforehand so that the main loop can pass over cash and
    // leave it for the end. With cash 20 followed by EFT 30, the EFT total is written first, then
    // the cash.
    std::shared_ptr<Payment> cash;
    for (const auto& payment : payments) {
        if (payment && isCash(*payment)) {
            cash = payment;
            break;
        }
    }
    for (const auto& payment : payments) {
        if (!payment || !payment->amount)
            continue;
        const std::optional<QString> category =
            payment->paymentType ? payment->paymentType->CategoryCode : std::optional<QString>();
        // This test takes the category as stored, without the trimming and upper-casing that
        // paymentTypeOfCategory() does.
        if (category == QLatin1String("DISCOUNT") && *payment->amount < 0)
            continue;
        if (cash && isCash(*payment))
            continue;
        // The index rule reads the category exactly as stored.
        const bool indexOne = category == QLatin1String("TICKET") || category == QLatin1String("EFT");
        // Type and index can therefore differ for one category: "EFT" gives type 2 and index 1,
        // "eft" gives type 2 and defaultIndex, "TICKET" gives type 0 and index 1.
        addRecTotal(payment->name.value_or(QString()), *payment->amount, paymentTypeOfCategory(category),
                    indexOne ? 1 : defaultIndex);
    }
    // Cash has the fixed type 0 and index 0, whatever defaultIndex is.
    if (cash && cash->amount)
        addRecTotal(cash->name.value_or(QString()), *cash->amount, 0, 0);
}

void XMLReceiptFiscalPrinter::addRecTotal(const QString& description, double amount, int paymentType, int index)
{
    xml += NEWLINE
        + QStringLiteral("<printRecTotal  operator=\"1\" font=\"1\" description=\"%1\" payment=\"%2\" paymentType=\"%3\" "
                         "index=\"%4\" justification=\"2\" />")
              .arg(escaped(description), this->amount(amount), QString::number(paymentType),
                   QString::number(index));
}

void XMLReceiptFiscalPrinter::addDisplayText(const QString& text)
{
    xml += NEWLINE + fiscalxml::displayTextElement(text);
}

void XMLReceiptFiscalPrinter::endReceipt()
{
    // Closes what either opening began, and the envelope with it, so nothing may be appended
    // inside the receipt afterwards.
    xml += NEWLINE + QStringLiteral("<endFiscalReceipt  operator=\"1\" />") + NEWLINE
        + QStringLiteral("</printerFiscalReceipt>") + fiscalxml::envelopeTail();
}

bool XMLReceiptFiscalPrinter::addLotteryCode(const QString& code)
{
    // Checked before padding, because leftJustified() does not shorten a longer code and the
    // fields after it would shift.
    if (code.size() > maxLotteryCodeLength)
        return false;
    // The data has 22 characters before escaping: "ABCD1234" becomes "01ABCD1234", eight spaces
    // and "0000". Escaping comes last, so that an escape sequence does not count towards the
    // width.
    const QString data = QStringLiteral("01") + code.leftJustified(16, QLatin1Char(' ')) + QStringLiteral("0000");
    xml += QStringLiteral("<printerCommand><directIO command=\"1135\" data=\"%1\" /></printerCommand>")
               .arg(escaped(data));
    return true;
}
