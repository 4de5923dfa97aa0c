// The fiscal printer's non-fiscal slips: voucher, advance, signature copies, card slip, free
// text, loyalty slip and gift receipt.
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "printing/PrintTexts.h"
#include "printing/PrintingLog.h"
#include "printing/epson-fiscal/FiscalXml.h"
#include "printing/epson-fiscal/XMLWorkOrderNonFiscal.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/LoyaltyRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "sale/ShoppingCart.h"

#include <QRegularExpression>
#include <cmath>

using printtext::pointsLine;
using printtext::storeTextLines;

namespace {
using fiscalxml::storeSetup;
using fiscalxml::loginReply;

// Clock's time is turned to local time before formatting, so slips show the time of day at the
// till.
QString now(const QString& format)
{
    return Clock::now().toLocalTime().toString(format);
}

// Only the key is translated; the value goes in as given. With key "Order" and value "15" the line
// is the translated word followed by ": 15".
QString labelled(const char* key, const QString& value)
{
    return localized(QString::fromLatin1(key)) + QStringLiteral(": ") + value;
}

// The slip comes back already begun, so a caller adds its lines and then has to call endDocument
// before handing it to sendNonFiscal.
XMLWorkOrderNonFiscal newSlip()
{
    XMLWorkOrderNonFiscal slip;
    slip.beginNonFiscal();
    return slip;
}

// An amount that can stand for a whole number of points.
bool fitsWholeNumber(double amount)
{
    // The finite test rejects NaN and infinity. The limit of 1e15 is below 2^53, so whole amounts
    // under it are exact in a double, and the cast to qint64 in loyaltySlipCopy stays in range.
    return std::isfinite(amount) && std::fabs(amount) < 1e15;
}
}

// The flag decides only whether the XML goes to logDocument; the job is sent either way. The
// signature copies and the card slip pass false, which keeps the terminal's ticket text and card
// fields out of that log.
void EpsonFiscalPrinter::sendNonFiscal(const XMLWorkOrderNonFiscal& document, PrintCompletion completion, bool logged)
{
    if (logged)
        logDocument(document.xml);
    sendPrintJob(document.xml, std::move(completion));
}

// ---- Voucher -------------------------------------------------------------------------------

void EpsonFiscalPrinter::printVoucher(std::shared_ptr<EffectVoucher> voucher, PrintCompletion completion)
{
    // The caller still gets an outcome through the completion, so a voucher without lines is
    // reported as NotPrinted and no blank slip is sent.
    if (!voucher || voucher->printableTicketLines.isEmpty()) {
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    // The capture runs from the colon to the next whitespace, and the mark may stand anywhere in
    // the line. "Barcode:12345 abc" yields 12345, and the rest of that line is not printed.
    static const QRegularExpression barcodeMark(QStringLiteral("Barcode:(\\S+)"));
    XMLWorkOrderNonFiscal slip = newSlip();
    for (const QString& line : std::as_const(voucher->printableTicketLines)) {
        const QRegularExpressionMatch match = barcodeMark.match(line);
        if (match.hasMatch())
            slip.addBarcode(match.captured(1));
        else
            slip.addNormalLine(line);
    }
    slip.endDocument();
    sendNonFiscal(slip, std::move(completion), true);
}

// ---- Advance slip --------------------------------------------------------------------------

std::optional<XMLWorkOrderNonFiscal> EpsonFiscalPrinter::advanceSlipCopy(const WorkOrder& order,
                                                                         bool customerCopy) const
{
    // The advance shown is the one required in the order's own currency, else the one paid.
    const std::optional<double> advance = order.CurrencyId ? order.AdvanceRequiredValue : order.AdvancePayedValue;
    // An order that has a CurrencyId but no AdvanceRequiredValue ends here as well, since
    // AdvancePayedValue is not tried as a fallback. The contact is needed for the client line
    // below.
    if (!advance || !order.contact)
        return std::nullopt;
    // The argument of value_or is evaluated in any case, so loginReply() has to be available even
    // when the order brings its own currency.
    const QString currency = order.CurrencyId.value_or(loginReply()->currencyId);
    const auto setup = storeSetup();
    XMLWorkOrderNonFiscal slip = newSlip();
    slip.addNormalLine(localized(QStringLiteral("ADVANCE NR.")) + QLatin1Char(' ')
                       + QString::number(printtext::advanceNumber(order)));
    slip.addNormalLine(QString());
    // This is the day the order was created, not the day of printing, so a copy printed later
    // carries the same date.
    slip.addNormalLine(labelled("Date", order.CreateTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    slip.addNormalLine(labelled("Order", QString::number(order.OrderNumber)));
    slip.addNormalLine(labelled("Client", order.contact->fullName()));
    if (order.contact->FiscalCode)
        slip.addNormalLine(labelled("PrintAdvanceFiscalCode", *order.contact->FiscalCode));
    slip.addNormalLine(QString());
    slip.addNormalLine(labelled("Advance value", formatAmount(*advance) + QLatin1Char(' ') + currency));
    slip.addNormalLine(labelled("Total order", formatAmount(order.NetValueVatIncluded) + QLatin1Char(' ') + currency));
    // The store's two messages go on the customer's copy alone. Apart from them, the two copies
    // differ just in the closing label.
    if (customerCopy) {
        slip.addNormalLines(storeTextLines(setup->advanceMessageLine1));
        slip.addNormalLines(storeTextLines(setup->advanceMessageLine2));
    }
    slip.addNormalLine(QString());
    slip.addNormalLine(localized(customerCopy ? QStringLiteral("CustomerCopy") : QStringLiteral("StoreCopy")));
    slip.endDocument();
    return slip;
}

void EpsonFiscalPrinter::printAdvancePaymentSlip(std::shared_ptr<WorkOrder> workOrder, PrintCompletion completion)
{
    // Both copies are built before either is sent, so an order that cannot fill a slip leaves no
    // single copy on paper.
    const auto customerCopy = workOrder ? advanceSlipCopy(*workOrder, true) : std::nullopt;
    const auto storeCopy = workOrder ? advanceSlipCopy(*workOrder, false) : std::nullopt;
    if (!customerCopy || !storeCopy) {
        qCWarning(lcPrinting) << "Advance slip not sent: the work order has no advance value or no customer";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    // The 2 has to match the number of sendNonFiscal calls below that receive copyDone; change
    // them together.
    const auto copyDone = collectCopies(2, std::move(completion));
    sendNonFiscal(*customerCopy, copyDone, true);
    sendNonFiscal(*storeCopy, copyDone, true);
}

// Prints one copy with the same builder as printAdvancePaymentSlip, so its contents match. With a
// single job the completion goes straight to sendNonFiscal without collectCopies, and a copy value
// other than Customer yields the store copy.
void EpsonFiscalPrinter::printAdvanceSlipCopy(std::shared_ptr<WorkOrder> workOrder, AdvanceSlipCopy copy,
                                              PrintCompletion completion)
{
    const auto slip = workOrder ? advanceSlipCopy(*workOrder, copy == AdvanceSlipCopy::Customer) : std::nullopt;
    if (!slip) {
        qCWarning(lcPrinting) << "Advance slip copy not sent: the work order has no advance value or no customer";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    sendNonFiscal(*slip, std::move(completion), true);
}

// ---- Signature copies ----------------------------------------------------------------------

XMLWorkOrderNonFiscal EpsonFiscalPrinter::signatureCopy(const QString& ticket, bool storeCopy) const
{
    XMLWorkOrderNonFiscal slip = newSlip();
    slip.addNormalLine(QString());
    slip.addNormalLine(localized(storeCopy ? QStringLiteral("***STORE COPY***") : QStringLiteral("***CLIENT COPY***")));
    slip.addNormalLine(QString());
    // The ticket is cut at CR LF pairs only, so a lone line feed stays inside its line. Empty
    // parts are kept, which preserves the blank lines of the terminal's layout.
    const QStringList lines = ticket.split(QStringLiteral("\r\n"));
    for (const QString& line : lines)
        slip.addNormalLine(line);
    slip.addNormalLine(QString());
    // Only the store's copy asks for a signature, as it is the one the customer signs.
    if (storeCopy) {
        slip.addNormalLine(localized(QStringLiteral("Customer signature")));
        slip.addNormalLine(QString());
    }
    slip.addNormalLine(printtext::tillLine());
    // This is the moment the copy is built, not a time taken from the terminal's ticket.
    slip.addNormalLine(now(QStringLiteral("yyyy-MM-dd HH:mm")));
    slip.addNormalLine(QString());
    slip.endDocument();
    return slip;
}

void EpsonFiscalPrinter::printSignatureCopies(std::shared_ptr<PTTransactionResult> terminalReply,
                                              PrintCompletion completion)
{
    // Only a missing ticket is refused. One that is present but empty passes, and its copies then
    // hold a blank line between the heading and the till details.
    if (!terminalReply || !terminalReply->ticket) {
        qCWarning(lcPrinting) << "Signature copies not sent: the terminal sent no ticket";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    const auto copyDone = collectCopies(2, std::move(completion));
    // Each call builds its own document from the same ticket, with the store copy sent first.
    sendNonFiscal(signatureCopy(*terminalReply->ticket, true), copyDone, false);
    sendNonFiscal(signatureCopy(*terminalReply->ticket, false), copyDone, false);
}

// ---- Card slip -----------------------------------------------------------------------------

void EpsonFiscalPrinter::printCardPaymentSlip(std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                                              PrintCompletion completion)
{
    // Only the amount can stop this slip. A null terminalReply is accepted, unlike in
    // printSignatureCopies, and leaves the fields it would fill empty.
    if (!std::isfinite(amount)) {
        qCWarning(lcPrinting) << "Card slip not sent: its amount is not a number";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    // Taking a pointer to member lets one helper cover both gaps: a null reply and an unset field
    // each give an empty string. The labels still print, so a missing stan leaves "STAN: " with
    // nothing after it.
    const auto field = [&terminalReply](std::optional<QString> PTTransactionResult::*member) {
        return terminalReply ? ((*terminalReply).*member).value_or(QString()) : QString();
    };
    const QString stars = printtext::rule(24, u'*');
    XMLWorkOrderNonFiscal slip = newSlip();
    slip.addNormalLine(QString());
    slip.addNormalLine(QStringLiteral("ACQUISTO"));
    slip.addNormalLine(QStringLiteral("DATA ") + now(QStringLiteral("yyyy-MM-dd HH:mm")));
    slip.addNormalLine(QStringLiteral("TML: ")
                       + SettingsController::shared().text(SettingsController::Keys::terminalId).value_or(QString()));
    // The card number passes through maskedPan before it reaches the slip. Any further line that
    // shows it has to do the same.
    slip.addNormalLine(QStringLiteral("PAN: ") + printtext::maskedPan(field(&PTTransactionResult::pan)));
    // This line is fixed text; no expiry date is read from the terminal's reply.
    slip.addNormalLine(QStringLiteral("SCAD. xx/xx/xx"));
    slip.addNormalLine(QStringLiteral("STAN: ") + field(&PTTransactionResult::stan));
    slip.addNormalLine(QString());
    slip.addNormalLine(loginReply()->currencyId + QLatin1Char(' ') + printtext::commandAmount(amount));
    slip.addNormalLine(QString());
    // The terminal's message stands between two identical rows of 24 asterisks, so it is framed
    // even when it is empty.
    slip.addNormalLine(stars);
    slip.addNormalLine(field(&PTTransactionResult::transactionMessage));
    slip.addNormalLine(stars);
    slip.endDocument();
    sendNonFiscal(slip, std::move(completion), false);
}

// ---- Free text -----------------------------------------------------------------------------

void EpsonFiscalPrinter::printNonFiscalText(const QString& text, PrintCompletion completion)
{
    XMLWorkOrderNonFiscal slip = newSlip();
    // Blank lines are kept: "A\n\nB" prints three lines with an empty one in the middle, and a
    // trailing line feed adds an empty line at the end. Empty text still sends a slip with one
    // blank line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        slip.addNormalLine(line);
    slip.endDocument();
    sendNonFiscal(slip, std::move(completion), true);
}

// ---- Loyalty slip --------------------------------------------------------------------------

QStringList EpsonFiscalPrinter::storeReferenceLines(qint64 transactionNumber)
{
    const SettingsController& settings = SettingsController::shared();
    const QString storeCode = settings.text(SettingsController::Keys::storeCode).value_or(QString());
    const QString cashRegister = DeviceSettings::cashRegisterText();
    const std::optional<QString> userCode = settings.text(SettingsController::Keys::loggedInUserCode);
    // Both values are filled in by a single arg call, so a percent sign and digit inside the store
    // code is not taken for a place marker.
    QStringList lines{QStringLiteral("PDV.%1  C.%2").arg(storeCode, cashRegister)};
    // Without a logged-in user the second line is left blank, so the result has two lines on
    // either path and the slip keeps its height.
    if (!userCode) {
        lines << QString();
        return lines;
    }
    const QString date = localized(QStringLiteral("Date")) + QLatin1Char(' ') + now(QStringLiteral("dd/MM/yyyy"));
    // Zero means there is no transaction number to show. With number 57 and user 12 the line
    // begins "TK.57  OP.12 "; with 0 it begins "OP.12 ". The date follows in both cases.
    if (transactionNumber != 0)
        lines << QStringLiteral("TK.%1  OP.%2 ").arg(QString::number(transactionNumber), *userCode) + date;
    else
        lines << QStringLiteral("OP.%1 ").arg(*userCode) + date;
    return lines;
}

std::optional<XMLWorkOrderNonFiscal> EpsonFiscalPrinter::loyaltySlipCopy(const ShoppingCart& cart,
                                                                         bool customerCopy) const
{
    // Only the cart's first voucher is printed; further ones are not looked at, even if the first
    // is null.
    const std::shared_ptr<VoucherInfo> voucher = cart.vouchersInfo.isEmpty() ? nullptr : cart.vouchersInfo.first();
    // These checks cover what is dereferenced or cast below. The first payment must have a name
    // even when the cart holds several payments and the name is not printed.
    if (!voucher || !voucher->generator || !fitsWholeNumber(voucher->amount) || cart.payments.isEmpty()
        || !cart.payments.first() || !cart.payments.first()->name)
        return std::nullopt;
    const VoucherGenerator& generator = *voucher->generator;
    const auto setup = storeSetup();
    const auto reply = loginReply();
    XMLWorkOrderNonFiscal slip = newSlip();
    slip.addNormalLine(localized(customerCopy ? QStringLiteral("CustomerCopy") : QStringLiteral("StoreCopy")));
    slip.addNormalLine(QString());
    slip.addNormalLine(reply->companyName);
    slip.addNormalLine(QString());
    slip.addNormalLine(generator.voucherGeneratorName);
    slip.addNormalLine(formatAmount(voucher->amount) + reply->currencyId);
    slip.addNormalLine(QString());
    // The reference line appears only when a single payment of type CR settled the cart. A payment
    // named "X" with loanNo 123 gives "N. X: 123", and a missing loanNo leaves the part after the
    // colon empty.
    if (cart.payments.size() == 1) {
        const Payment& payment = *cart.payments.first();
        if (payment.paymentType && payment.paymentType->Code == QLatin1String("CR"))
            slip.addNormalLine(QStringLiteral("N. ") + payment.name.value_or(QString()) + QStringLiteral(": ")
                               + payment.loanNo.value_or(QString()));
    }
    const auto card = cart.contact ? cart.contact->FidelityCard : nullptr;
    // All four conditions must hold for the points block. The client name is compared in capitals,
    // so its letter case in the setup does not matter, and a cart without a contact or card takes
    // the plain branch.
    const bool pointsBlock = card && setup->clientName.toUpper() == QLatin1String("VINTOR!")
        && generator.voucherType == VoucherType::FIN && generator.categoryCode == VoucherCategory::GFT;
    if (pointsBlock) {
        const QString hyphens = printtext::rule(35);
        slip.addNormalLine(hyphens);
        // The earlier balance is printed only if the setup asks for it, and shows as 0 when the
        // card carries no cardInfo.
        if (setup->ECRMPrintPreviousPointsBalance)
            slip.addNormalLine(pointsLine(localized(QStringLiteral("Saldo Punti Precedente")),
                                          card->cardInfo ? card->cardInfo->availablePointsAmount : 0));
        // Fractions are cut toward zero, not rounded: an amount of 12.90 gives 12 points. The cast
        // relies on the fitsWholeNumber check above.
        slip.addNormalLine(pointsLine(localized(QStringLiteral("Punti maturati")), qint64(std::trunc(voucher->amount))));
        if (!setup->ECRMFidelityMessage.isEmpty())
            slip.addNormalLines(storeTextLines(setup->ECRMFidelityMessage));
        slip.addNormalLine(hyphens);
        // Both branches print the voucher code once; here it comes after the closing rule and is
        // followed by a blank line.
        slip.addBarcode(voucher->voucherCode);
        slip.addNormalLine(QString());
    } else {
        slip.addBarcode(voucher->voucherCode);
    }
    slip.addNormalLines(storeTextLines(generator.message));
    slip.addNormalLine(QString());
    // A voucher with no start date shows the current day as the start of its validity.
    const QString validFrom = voucher->validityStartDate.value_or(Clock::now()).toLocalTime().toString(
        QStringLiteral("dd/MM/yyyy"));
    const QString validTo = voucher->expiryDate().toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    // The translated text must contain %1 for the start and %2 for the end; a translation may put
    // them in either order.
    slip.addNormalLine(localized(QStringLiteral("ValidFromTo")).arg(validFrom, validTo));
    const qint64 number = StateController::shared().newTransactionNumber;
    // A transaction number of 1 is passed on as 0, so the slip leaves out the TK part; 2 and above
    // are printed as they are.
    slip.addNormalLines(storeReferenceLines(number == 1 ? 0 : number));
    // The card lines are added only for a GFT voucher at its creation; other voucher actions leave
    // them out.
    if (generator.categoryCode == VoucherCategory::GFT && voucher->voucherAction == VoucherStates::Creation) {
        const QStringList lines = voucherCardLines(*voucher);
        for (const QString& line : lines)
            slip.addNormalLine(line);
    }
    slip.endDocument();
    return slip;
}

void EpsonFiscalPrinter::printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    // As with the advance slip, both copies must build before one is sent. They hold the same data
    // and differ in the heading.
    const auto customerCopy = cart ? loyaltySlipCopy(*cart, true) : std::nullopt;
    const auto storeCopy = cart ? loyaltySlipCopy(*cart, false) : std::nullopt;
    if (!customerCopy || !storeCopy) {
        qCWarning(lcPrinting) << "Loyalty slip not sent: no voucher with a whole amount, or no named payment";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    const auto copyDone = collectCopies(2, std::move(completion));
    sendNonFiscal(*customerCopy, copyDone, true);
    sendNonFiscal(*storeCopy, copyDone, true);
}

// ---- Gift receipt --------------------------------------------------------------------------

void EpsonFiscalPrinter::printGiftReceipt(std::shared_ptr<Receipt> receipt, QList<std::shared_ptr<Movement>> rows,
                                          QList<std::shared_ptr<ReceiptPayment>>, PrintCompletion completion)
{
    // The three optional values are dereferenced further down, so each must be present before the
    // slip is begun.
    if (!receipt || !receipt->receiptBarcode || !receipt->receiptNumber || !receipt->cashRegister) {
        qCWarning(lcPrinting) << "Gift receipt not sent: the receipt has no code, number or cash register";
        completeLater(std::move(completion), PrintResult::NotPrinted);
        return;
    }
    XMLWorkOrderNonFiscal slip = newSlip();
    // Items appear by barcode and name, with no price, and the payments parameter is unused. Rows
    // without barcodeInfo are skipped, and with no rows left the footer and receipt code still
    // print.
    for (const auto& row : std::as_const(rows)) {
        if (!row || !row->barcodeInfo)
            continue;
        // An item without a barcode still gets its name line.
        if (row->barcodeInfo->Barcode)
            slip.addNormalLine(*row->barcodeInfo->Barcode);
        slip.addNormalLine(row->barcodeInfo->Name);
        slip.addNormalLine(QString());
    }
    slip.addNormalLine(QString());
    slip.addNormalLines(storeTextLines(storeSetup()->receiptFooter));
    slip.addNormalLine(QString());
    // This is the code of the receipt itself; the items' barcodes above are plain text lines.
    slip.addBarcode(*receipt->receiptBarcode);
    slip.addNormalLine(QString());
    slip.addNormalLine(
        printtext::ticketLine(printtext::TicketLine::Sale, *receipt->receiptNumber, *receipt->cashRegister));
    // The receipt's own creation time is used rather than the current time, so printing it again
    // later gives the same line.
    slip.addNormalLine(receipt->createTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    slip.addDisplayText(localized(QStringLiteral("Thank You!")));
    slip.endDocument();
    sendNonFiscal(slip, std::move(completion), true);
}
