/*
 * Builds a printer document as text in cmd: the add methods format a command and addLine() appends
 * it with its line end. Free text passes through cleaned() and codes through barcodeCode() on the
 * way, because an apostrophe or line end inside a parameter would change what the printer reads.
 * Payments need canClose() asked first, since addPaymentLines() passes over one without an amount
 * in silence.
 */
#include "printing/ditron/TXTReceiptFiscalPrinter.h"

#include "printing/PrintTexts.h"
#include "records/NumberText.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"

#include <cmath>

using printtext::commandAmount;

// Appends the command as given. It cannot be cleaned here, because its own apostrophes delimit the
// parameters, so callers clean the texts first.
void TXTReceiptFiscalPrinter::addLine(const QString& command)
{
    cmd += command + CRLF;
}

void TXTReceiptFiscalPrinter::addMessageLine(const QString& text)
{
    addLine(QStringLiteral("PRMSG RIGA='") + cleaned(text) + QLatin1Char('\''));
}

void TXTReceiptFiscalPrinter::addNonFiscalLine(const QString& text)
{
    addLine(QStringLiteral("NOFIS RIGA='") + cleaned(text) + QLatin1Char('\''));
}

void TXTReceiptFiscalPrinter::addMessageLines(const QStringList& texts)
{
    for (const QString& text : texts)
        addMessageLine(text);
}

void TXTReceiptFiscalPrinter::addNonFiscalLines(const QStringList& texts)
{
    for (const QString& text : texts)
        addNonFiscalLine(text);
}

void TXTReceiptFiscalPrinter::addSaleLine(const QString& description, qint64 department, double quantity,
                                          double unitPrice)
{
    // quantityPart() brings its own leading blank and closing comma, so the parameters stay
    // separated with or without it.
    addLine(QStringLiteral("VEND REP=") + QString::number(department) + QStringLiteral(", PRE=")
            + commandAmount(unitPrice) + QLatin1Char(',') + quantityPart(quantity) + QStringLiteral(" DES='")
            + cleaned(description) + QLatin1Char('\''));
}

void TXTReceiptFiscalPrinter::addDiscountLine(double amount)
{
    addLine(QStringLiteral("SCONTO VAL=") + commandAmount(amount));
}

void TXTReceiptFiscalPrinter::addPaymentLines(const QList<std::shared_ptr<Payment>>& payments)
{
    for (const auto& payment : payments) {
        if (!payment || !payment->amount)
            continue;
        // A payment without a type has no category, which paymentKind() turns into 1.
        const std::optional<QString> category =
            payment->paymentType ? payment->paymentType->CategoryCode : std::optional<QString>();
        addLine(QStringLiteral("ALLEG ON"));
        addLine(QStringLiteral("CHIUS T=") + QString::number(paymentKind(category)) + QStringLiteral(", IMP=")
                + commandAmount(*payment->amount));
    }
}

void TXTReceiptFiscalPrinter::addReceiptBarcodeLine(const QString& code)
{
    addLine(QStringLiteral("ALLEG RIGA='") + barcodeCode(code) + QStringLiteral("', barcode=120"));
}

void TXTReceiptFiscalPrinter::addNonFiscalBarcodeLine(const QString& code)
{
    addLine(QStringLiteral("NOFIS RIGA='") + barcodeCode(code) + QStringLiteral("', barcode=120"));
}

QString TXTReceiptFiscalPrinter::cleaned(const QString& text)
{
    // Each character is swapped for one blank, so the length stays: "L'Aquila" followed by CR LF
    // becomes "L Aquila" and two blanks.
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return result;
}

QString TXTReceiptFiscalPrinter::barcodeCode(const QString& code)
{
    // An apostrophe would end the parameter early and a line end start a new command.
    const bool breaksLine = code.contains(QLatin1Char('\'')) || code.contains(QLatin1Char('\n'))
        || code.contains(QLatin1Char('\r'));
    return breaksLine ? cleaned(code) : code;
}

QString TXTReceiptFiscalPrinter::quantityPart(double quantity)
{
    // Compared exactly: 1.0 is left out, 0.999 is written.
    if (quantity == 1)
        return QString();
    return QStringLiteral(" QTY=") + decimalText(quantity).value_or(QString()) + QLatin1Char(',');
}

int TXTReceiptFiscalPrinter::paymentKind(const std::optional<QString>& categoryCode)
{
    if (!categoryCode)
        return 1;
    // The codes match in exact case: "check" falls through to 1.
    if (*categoryCode == QLatin1String("CHECK"))
        return 3;
    if (*categoryCode == QLatin1String("TICKET"))
        return 4;
    if (*categoryCode == QLatin1String("EFT"))
        return 5;
    return 1;
}

// True for an empty list, for which addPaymentLines() writes nothing. NaN and infinity are refused
// here because addPaymentLines() does not test for them.
bool TXTReceiptFiscalPrinter::canClose(const QList<std::shared_ptr<Payment>>& payments)
{
    for (const auto& payment : payments) {
        if (!payment || !payment->amount || !std::isfinite(*payment->amount))
            return false;
    }
    return true;
}
