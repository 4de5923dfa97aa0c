// The receipt printer driver's slips (advance payment, card-payment signature copies and
// terminal slip, voucher, gift receipt), the reprint of a stored receipt, the connection check
// and the answers of a printer without fiscal memory.
#include "printing/epson-receipt/EpsonNonFiscalPrinter.h"

#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/XmlText.h"
#include "printing/PrintTexts.h"
#include "printing/PrintingLog.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/PaymentServiceRecords.h"
#include "records/ProductRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "sale/ShoppingCart.h"

#include <QXmlStreamReader>
#include <cmath>

using printtext::currencyCode;
using printtext::storeTextLines;

namespace {
// This number goes to addBarcode as the type. reprintDocument writes its XML by hand and names the
// same symbology as text, so a change here has to be made there too.
constexpr int kCode93 = 9;

// Posts the answer to the main thread instead of calling back from inside the print call. The
// lambda holds its own copy of the completion, which therefore outlives the caller's reference. An
// empty completion posts nothing.
void answerLater(const IPrinter::PrintCompletion& completion, PrintResult result)
{
    if (completion)
        postToMainThread([completion, result] { completion(result); });
}

// Converts to the local zone before formatting: a time held in UTC as 23:30 prints the next day's
// date in a zone one hour ahead.
QString localDate(const QDateTime& time, const QString& format)
{
    return time.toLocalTime().toString(format);
}


// The reply of the printer's web service: whether its response says the job was refused.
bool refused(const QByteArray& body)
{
    // Only the first response element decides, and only the exact text "false" counts as a
    // refusal. A missing attribute reads as empty and so is no refusal. An empty or malformed body
    // ends the loop, because the reader reports its end on an error too, and is likewise not a
    // refusal.
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("response"))
            return reader.attributes().value(QLatin1String("success")) == QLatin1String("false");
    }
    return false;
}
}

// ---- Advance payment ----------------------------------------------------------------------------

void EpsonNonFiscalPrinter::addAdvanceCopy(const WorkOrder& order, bool clientCopy)
{
    // Appends one complete copy, cut included, to the document that printAdvanceCopies has opened.
    // It neither opens nor sends anything itself, so several copies can follow each other in one
    // job.
    const auto setup = SettingsController::shared().storeSetupSettings();
    const QString currency = currencyCode();
    epson.addCenteredLines(storeTextLines(setup->receiptHeader));
    epson.addEmptyLine();
    epson.addTextAlign(0);
    epson.addLine(localized(QStringLiteral("ADVANCE NR.")) + QLatin1Char(' ')
                  + QString::number(printtext::advanceNumber(order)));
    epson.addEmptyLine();
    epson.addLine(localized(QStringLiteral("Date")) + QStringLiteral(": ")
                  + localDate(order.CreateTime, QStringLiteral("dd/MM/yyyy")));
    epson.addLine(localized(QStringLiteral("Order")) + QStringLiteral(": ") + QString::number(order.OrderNumber));
    epson.addLine(localized(QStringLiteral("Client")) + QStringLiteral(": ")
                  + (order.contact ? order.contact->fullName() : QString()));
    // Without a fiscal code the whole line is left out, whereas the client line above is printed
    // even without a contact, with nothing after its label.
    if (order.contact && order.contact->FiscalCode)
        epson.addLine(localized(QStringLiteral("PrintAdvanceFiscalCode")) + QStringLiteral(": ")
                      + *order.contact->FiscalCode);
    epson.addEmptyLine();
    epson.addLine(localized(QStringLiteral("Advance value")) + QStringLiteral(": ")
                  + formatAmount(order.AdvancePayedValue.value_or(0)) + QLatin1Char(' ') + currency);
    epson.addLine(localized(QStringLiteral("Total order")) + QStringLiteral(": ") + formatAmount(order.NetValueVatIncluded)
                  + QLatin1Char(' ') + currency);
    if (clientCopy) {
        // Split even when empty: an empty message prints one empty line.
        epson.addLeftLines(setup->advanceMessageLine1.split(QStringLiteral("\r\n")));
        epson.addLeftLines(setup->advanceMessageLine2.split(QStringLiteral("\r\n")));
        epson.addEmptyLine();
        epson.addLine(localized(QStringLiteral("***CLIENT COPY***")));
    } else {
        epson.addEmptyLine();
        epson.addLine(localized(QStringLiteral("***STORE COPY***")));
    }
    epson.addClosingAndCut();
}

void EpsonNonFiscalPrinter::printAdvanceCopies(const std::shared_ptr<WorkOrder>& workOrder, std::initializer_list<bool> clientCopies,
                                               PrintCompletion completion)
{
    // The test is for a missing advance, not for zero: an order whose advance is set to 0 still
    // gets its slip.
    if (!workOrder || !workOrder->AdvancePayedValue) {
        qCInfo(lcPrinting) << "Receipt printer: an advance slip without an advance is not printed";
        answerLater(completion, PrintResult::NotPrinted);
        return;
    }
    // The completion is handed over here, so from this point on the answer belongs to the document
    // slot. That is why a failed beginDocument returns without answering again.
    if (!beginDocument(std::move(completion)))
        return;
    // The copies share one document and therefore one answer, while each brings its own cut and
    // comes out as a separate slip.
    for (const bool clientCopy : clientCopies)
        addAdvanceCopy(*workOrder, clientCopy);
    endDocument();
}

void EpsonNonFiscalPrinter::printAdvancePaymentSlip(std::shared_ptr<WorkOrder> workOrder, PrintCompletion completion)
{
    // The order of the list is the order on paper: the client's copy comes first, then the
    // store's.
    printAdvanceCopies(workOrder, {true, false}, std::move(completion));
}

void EpsonNonFiscalPrinter::printAdvanceSlipCopy(std::shared_ptr<WorkOrder> workOrder, AdvanceSlipCopy copy,
                                                 PrintCompletion completion)
{
    // Any value other than Customer gives the store copy.
    printAdvanceCopies(workOrder, {copy == AdvanceSlipCopy::Customer}, std::move(completion));
}

// ---- Card payment ------------------------------------------------------------------------------

void EpsonNonFiscalPrinter::addSignatureCopy(const QStringList& ticket, bool storeCopy)
{
    // Adds one copy of the terminal's text to the open document, with its own cut at the end, so
    // the two copies of printSignatureCopies separate. Both carry the same ticket and differ in
    // the heading and the signature block.
    epson.addEmptyLine();
    epson.addTextAlign(0);
    epson.addLine(localized(storeCopy ? QStringLiteral("***STORE COPY***") : QStringLiteral("***CLIENT COPY***")));
    epson.addEmptyLine();
    epson.addLines(ticket);
    epson.addEmptyLine();
    if (storeCopy) {
        epson.addLine(localized(QStringLiteral("Customer signature")));
        epson.addEmptyLine();
    }
    epson.addTicketLine(printtext::tillLine());
    epson.addEmptyLine();
    epson.addDateLine();
    epson.addEmptyLine();
    epson.addCut();
}

void EpsonNonFiscalPrinter::printSignatureCopies(std::shared_ptr<PTTransactionResult> terminalReply,
                                                 PrintCompletion completion)
{
    // A ticket that is present but empty passes this check and prints as one blank line between
    // the heading and the till line, because splitting an empty text still gives one empty part.
    if (!terminalReply || !terminalReply->ticket) {
        qCInfo(lcPrinting) << "Receipt printer: no terminal receipt to copy";
        answerLater(completion, PrintResult::NotPrinted);
        return;
    }
    if (!beginDocument(std::move(completion)))
        return;
    // Empty parts are kept, so the terminal's blank lines survive: "A", two line breaks and "B"
    // become three printed lines. The ticket is split once and shared by both copies.
    const QStringList ticket = terminalReply->ticket->split(QStringLiteral("\r\n"));
    addSignatureCopy(ticket, true);
    addSignatureCopy(ticket, false);
    endDocument();
}

void EpsonNonFiscalPrinter::printCardPaymentSlip(std::shared_ptr<PTTransactionResult> terminalReply, double amount,
                                                 PrintCompletion completion)
{
    if (!terminalReply)
        terminalReply = std::make_shared<PTTransactionResult>();
    if (!beginDocument(std::move(completion)))
        return;
    const SettingsController& settings = SettingsController::shared();
    epson.addEmptyLine();
    epson.addTextAlign(0);
    // Size, like style and alignment, stays in force until it is changed. Only the title is double
    // height, so the size has to go back to 1, 1 before the next line.
    epson.addTextSize(1, 2);
    epson.addLine(QStringLiteral("ACQUISTO"));
    epson.addTextSize(1, 1);
    epson.addLine(QStringLiteral("DATA ") + localDate(Clock::now(), QStringLiteral("yyyy-MM-dd HH:mm")));
    epson.addLine(QStringLiteral("TML: ") + settings.text(SettingsController::Keys::terminalId).value_or(QString()));
    // Only the last four digits of the card number are ever printed.
    epson.addLine(QStringLiteral("PAN: ") + printtext::maskedPan(terminalReply->pan.value_or(QString())));
    epson.addLine(QStringLiteral("SCAD. xx/xx/xx"));
    epson.addLine(QStringLiteral("STAN: ") + terminalReply->stan.value_or(QString()));
    epson.addEmptyLine();
    epson.addLine(currencyCode() + QLatin1Char(' ') + printtext::commandAmount(amount));
    epson.addEmptyLine();
    // The third argument is emphasis: the terminal's message and its star rules print bold. The
    // matching call after the second rule turns it off again, otherwise the emphasis would run on
    // into whatever follows in the document.
    epson.addTextStyle(0, 0, 1, 0);
    // The rule is 24 stars wide whatever the configured number of columns.
    const QString stars = printtext::rule(24, u'*');
    epson.addLine(stars);
    epson.addLine(terminalReply->transactionMessage.value_or(QString()));
    epson.addLine(stars);
    epson.addTextStyle(0, 0, 0, 0);
    epson.addEmptyLine();
    epson.addCut();
    endDocument();
}

// ---- Voucher -------------------------------------------------------------------------------------

void EpsonNonFiscalPrinter::addVoucherCopy(const VoucherInfo& voucher, bool clientCopy)
{
    // A voucher without a generator is printed with an empty one, which spares null checks on the
    // name and the message below.
    const auto generator = voucher.generator ? voucher.generator : std::make_shared<VoucherGenerator>();
    epson.addCenteredLines(storeTextLines(SettingsController::shared().storeSetupSettings()->receiptHeader));
    epson.addEmptyLine();
    epson.addTextAlign(0);
    epson.addLine(localized(clientCopy ? QStringLiteral("***CLIENT COPY***") : QStringLiteral("***STORE COPY***")));
    epson.addEmptyLine();
    epson.addLine(generator->voucherGeneratorName);
    epson.addLine(formatAmount(voucher.amount) + currencySymbol(currencyCode()));
    epson.addEmptyLine();
    // A long code comes out as a QR code instead, since addBarcode makes that choice from the
    // code's length and the paper's columns.
    epson.addBarcode(voucher.voucherCode, kCode93);
    epson.addEmptyLine();
    epson.addLeftLines(storeTextLines(generator->message));
    epson.addEmptyLine();
    // Both dates must be set for the line to appear, yet the end date printed comes from
    // expiryDate() and not from validityEndDate. The check and the printed value are thus two
    // different sources.
    if (voucher.validityStartDate && voucher.validityEndDate) {
        // The voucher's own end of validity, as every slip of the sale prints it.
        epson.addLine(localized(QStringLiteral("ValidFromTo"))
                          .arg(localDate(*voucher.validityStartDate, QStringLiteral("dd/MM/yyyy")),
                               localDate(voucher.expiryDate(), QStringLiteral("dd/MM/yyyy"))));
    }
    epson.addEmptyLine();
    // The text already contains a line break, so this one call prints the store line and, when a
    // user is logged in, the operator and date line. Without a transaction number the ticket
    // number is left out.
    epson.addLine(Printer::formatStoreLines(std::nullopt));
    epson.addClosingAndCut();
}

void EpsonNonFiscalPrinter::printLoyaltyPointsSlip(std::shared_ptr<ShoppingCart> cart, PrintCompletion completion)
{
    // Only the first voucher of the cart is printed. A missing cart, an empty list and a null
    // first entry all end in the same NotPrinted answer.
    const std::shared_ptr<VoucherInfo> voucher =
        cart && !cart->vouchersInfo.isEmpty() ? cart->vouchersInfo.first() : nullptr;
    if (!voucher) {
        qCInfo(lcPrinting) << "Receipt printer: no voucher to print";
        answerLater(completion, PrintResult::NotPrinted);
        return;
    }
    if (!beginDocument(std::move(completion)))
        return;
    // Both copies go into one document and share its single answer; each one ends with its own
    // cut.
    addVoucherCopy(*voucher, true);
    addVoucherCopy(*voucher, false);
    endDocument();
}

// ---- Gift receipt --------------------------------------------------------------------------------

void EpsonNonFiscalPrinter::printGiftReceipt(std::shared_ptr<Receipt> receipt, QList<std::shared_ptr<Movement>> rows,
                                             QList<std::shared_ptr<ReceiptPayment>>, PrintCompletion completion)
{
    // The code is required because the slip ends with it as a barcode, and it is dereferenced
    // there without another check. Empty rows do not stop the slip: header, footer and code are
    // still printed. The payments are ignored, and no price appears.
    if (!receipt || !receipt->receiptBarcode) {
        qCInfo(lcPrinting) << "Receipt printer: a gift receipt without receipt code is not printed";
        answerLater(completion, PrintResult::NotPrinted);
        return;
    }
    if (!beginDocument(std::move(completion)))
        return;
    const auto setup = SettingsController::shared().storeSetupSettings();
    epson.addLogo(48, 49);
    epson.addCenteredLines(storeTextLines(setup->receiptHeader));
    for (const auto& movement : rows) {
        if (!movement)
            continue;
        // A row without barcode information still prints, with an empty name line and no code
        // line.
        const auto info = movement->barcodeInfo ? movement->barcodeInfo : std::make_shared<WSBarcodeInfo>();
        if (info->Barcode) {
            epson.addTextAlign(0);
            epson.addLine(*info->Barcode);
        }
        epson.addTextAlign(0);
        // A missing quantity counts as 1. Only values above 1 get a line of their own before the
        // name, such as "3x"; 1, 0.5 or a negative quantity print the name alone.
        const double quantity = movement->quantity.value_or(1);
        if (quantity > 1)
            epson.addLine(formatWholeNumber(quantity) + QStringLiteral("x  "));
        epson.addLine(info->Name);
        epson.addEmptyLine();
    }
    epson.addLeftLines(storeTextLines(setup->receiptFooter));
    epson.addBarcode(*receipt->receiptBarcode, kCode93);
    epson.addEmptyLine();
    epson.addLine(Printer::formatStoreLines(std::nullopt));
    epson.addClosingAndCut();
    endDocument();
}

// ---- Reprint ---------------------------------------------------------------------------------------

QString EpsonNonFiscalPrinter::reprintDocument(const QString& receiptText, const QString& barcode)
{
    using xmltext::escaped;
    // Builds the commands as XML text without touching the printer object's command buffer, so a
    // reprint cannot mix with a document being put together there. The order of the elements is
    // the order on paper.
    QString commands = QStringLiteral("<logo key1=\"48\" key2=\"49\"/>");
    commands += QStringLiteral("<text align=\"center\"/>");
    commands += QStringLiteral("<text dw=\"false\" dh=\"true\"/>");
    // The line feed reference is added after escaping. Inside the escaped text its ampersand would
    // be escaped as well, and the paper would show the characters instead of a new line.
    commands += QStringLiteral("<text>") + escaped(localized(QStringLiteral("REPRINT"))) + QStringLiteral("&#10;</text>");
    commands += QStringLiteral("<text dw=\"false\" dh=\"false\"/>");
    commands += QStringLiteral("<text>&#10;</text>");
    commands += QStringLiteral("<text align=\"left\"/>");
    // Empty parts are kept so that the blank lines of the stored receipt are reprinted.
    const QStringList lines = receiptText.split(QStringLiteral("\r\n"));
    for (const QString& line : lines)
        commands += QStringLiteral("<text>") + escaped(line) + QStringLiteral("&#10;</text>");
    // The code is written as a barcode whatever its length; the switch to a QR code that
    // addBarcode makes does not apply here.
    commands += QStringLiteral("<text align=\"center\"/>");
    commands += QStringLiteral("<barcode type=\"code93\" hri=\"below\" font=\"font_a\" width=\"2\" height=\"80\">")
        + escaped(barcode) + QStringLiteral("</barcode>");
    commands += QStringLiteral("<cut type=\"feed\"/>");
    return Epos2Printer::document(commands);
}

void EpsonNonFiscalPrinter::reprintReceipt(const QString& receiptText, const QString& barcode,
                                           PrintCompletion completion)
{
    // The reprint goes out as its own HTTP request and uses neither beginDocument nor the
    // printer's connection. The overlay and the activity indicator started here are both ended in
    // the reply handler, which has to keep the pair balanced on every outcome.
    ProgressOverlay::current().show(localized(QStringLiteral("Printing")) + QStringLiteral("..."));
    NetworkActivityIndicator::begin();
    const QString document = reprintDocument(receiptText, barcode);
    qCDebug(lcPrintingDocuments).noquote() << document;
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = StateController::fiscalPrinterUrl().toUtf8();
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml")}};
    request.body = document.toUtf8();
    // The lambda captures the completion and not this object, so the printer may be replaced while
    // the request is on its way.
    HttpClient::shared().send(request, [completion](const HttpResponse& response) {
        NetworkActivityIndicator::end();
        ProgressOverlay::current().hide();
        PrintResult result = PrintResult::Printed;
        // This case must come first: the status is dereferenced in the next branch and is only
        // read once a response has arrived. NoReply stays apart from NotPrinted because a lost
        // answer does not tell whether paper came out.
        if (!response.arrived()) {
            qCInfo(lcPrinting).noquote() << "Receipt printer: no answer to the reprint:" << response.error;
            result = PrintResult::NoReply;
        } else if (*response.status >= 300 || refused(response.body)) {
            // Reached by a status of 300 or more, or by a lower one whose body says
            // success="false". A status of 200 with a body that has no response element counts as
            // Printed.
            qCInfo(lcPrinting) << "Receipt printer: the reprint was refused, status" << *response.status;
            result = PrintResult::NotPrinted;
        }
        if (completion)
            completion(result);
    });
}

// ---- Connection check and the answers of a printer without fiscal memory ---------------------------

int EpsonNonFiscalPrinter::checkConnection()
{
    // A document on its way to the printer keeps the connection: the check does not take it.
    if (!epson.printer || awaiting_)
        return 255;
    // Kept alive while the check waits for the printer, also when the settings replace it.
    const auto self = shared_from_this();
    // The wrapped check ends by disconnecting and clearing the command buffer, which would cut off
    // a document still waiting for its answer. The awaiting_ test above prevents that.
    return epson.checkConnection();
}

// A receipt printer has no day close, counters or identity: these answer at once, inside the
// call, and touch neither the printer nor the document slot.

void EpsonNonFiscalPrinter::printZReport(PrintCompletion completion)
{
    // Answers Printed although no paper comes out, so a caller that waits for the day close
    // carries on as after a successful one.
    if (completion)
        completion(PrintResult::Printed);
}

// The requested counter is ignored; each one reads as zero.
void EpsonNonFiscalPrinter::readPrinterCounter(int, CounterCompletion completion)
{
    if (completion)
        completion(0.0);
}

// The text is dropped and still reported as Printed, so callers must not take this answer as proof
// of a paper slip.
void EpsonNonFiscalPrinter::printNonFiscalText(const QString&, PrintCompletion completion)
{
    if (completion)
        completion(PrintResult::Printed);
}

// An empty optional stands for "no serial number", which differs from an empty text.
void EpsonNonFiscalPrinter::readPrinterSerialNumber(TextCompletion completion)
{
    if (completion)
        completion(std::nullopt);
}

void EpsonNonFiscalPrinter::queryPrinterStatus(TextCompletion completion)
{
    if (completion)
        completion(std::nullopt);
}
