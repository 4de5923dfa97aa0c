/*
 * Turns receipt content into commands in the Epos2 printer's buffer and carries that buffer to the
 * device. The add methods only queue, and those that write text also append it to receiptLines,
 * which thereby grows into a plain-text record of the document. Nothing reaches the paper until
 * sendToPrinter connects and sends; after a success the caller still has to run finishPrint, which
 * disconnects and empties the buffer. Alignment, size and font persist between commands, so blocks
 * that change them set them back. The format functions build fixed-width lines from a column
 * count. The add and send methods need a printer object, which the constructor may leave unset.
 */
#include "printing/epson-receipt/Printer.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "printing/PrintTexts.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"

#include <limits>

namespace {
// Both limits are in milliseconds: 15 seconds to connect and 10 to send.
constexpr int connectTimeout = 15000;
constexpr int sendTimeout = 10000;

// A saved integer setting as the printer takes it; none when it does not fit.
std::optional<int> intSetting(const QString& key)
{
    // Checked in 64 bits before the cast, which would otherwise wrap: 4294967297 would turn into 1
    // and pass for a real setting.
    const qint64 value = SettingsController::shared().integer(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// Cut to 3 characters when longer, right-aligned in 3.
QString threeCharacters(const QString& text)
{
    // The fixed width keeps columns aligned: "4" becomes two spaces and "4", "ABCD" becomes "ABC".
    return text.left(3).rightJustified(3, QLatin1Char(' '));
}

QString labelFor(int columns, const QString& label)
{
    // Keeps 11 columns free for the amount at the right: with 42 columns a label is cut to 31
    // characters. Below 11 columns nothing of the label remains.
    return label.left(std::max(0, columns - 11));
}

QString today(const QString& format)
{
    return Clock::now().toLocalTime().toString(format);
}
}

Printer::Printer(Epos2PtrReceiveDelegate* owner)
{
    // Without a usable series number no printer object is created and printer stays empty. Callers
    // test it before they use the connection.
    if (const std::optional<int> series = intSetting(SettingsController::Keys::printerRowNumber))
        printer = Epos2Printer::create(*series, 0);
    setupTarget();
    if (printer)
        printer->setReceiveEventDelegate(owner);
}

void Printer::setupTarget()
{
    // The order of the tests matters. An address that already names its transport is kept, and a
    // dot is looked for before a colon, so a dotted address with a port becomes TCP and not BT. An
    // address with neither leaves target unchanged.
    const QString address = SettingsController::shared().fiscalPrinterAddress();
    if (address.startsWith(QLatin1String("TCP")) || address.startsWith(QLatin1String("BT")))
        target = address;
    else if (address.contains(QLatin1Char('.')))
        target = QStringLiteral("TCP:") + address;
    else if (address.contains(QLatin1Char(':')))
        target = QStringLiteral("BT:") + address;
}

QString Printer::currencyCode()
{
    return printtext::currencyCode();
}

// ---- Lines and blocks ----------------------------------------------------------------------

void Printer::applyFontSetting()
{
    // A font number that does not fit is refused by the printer like any unknown font.
    call(printer->addTextFont(intSetting(SettingsController::Keys::printerFont).value_or(-1)));
}

void Printer::addTextAlign(int alignment)
{
    call(printer->addTextAlign(alignment));
}

void Printer::addTextSize(int width, int height)
{
    call(printer->addTextSize(width, height));
}

void Printer::addTextStyle(int reverse, int underline, int emphasis, int color)
{
    call(printer->addTextStyle(reverse, underline, emphasis, color));
}

void Printer::addCut(int type)
{
    call(printer->addCut(type));
}

void Printer::addLine(const QString& text)
{
    // The text goes both to the printer and to receiptLines. Writing to the printer directly would
    // leave the line out of the record.
    call(printer->addText(text + newLine));
    receiptLines += text + newLine;
}

void Printer::addLines(const QStringList& texts)
{
    for (const QString& text : texts)
        addLine(text);
}

void Printer::addAlignedLines(const QStringList& texts, int alignment)
{
    // An empty list prints nothing, not even the leading blank line, but the alignment still ends
    // at left. A list holding one empty text prints the leading blank line and then its own.
    call(printer->addTextAlign(alignment));
    if (!texts.isEmpty()) {
        addEmptyLine();
        addLines(texts);
    }
    call(printer->addTextAlign(0));
}

void Printer::addCenteredLines(const QStringList& texts)
{
    addAlignedLines(texts, 1);
}

void Printer::addLeftLines(const QStringList& texts)
{
    addAlignedLines(texts, 0);
}

void Printer::addEmptyLine()
{
    call(printer->addText(newLine));
    receiptLines += newLine;
}

void Printer::addLogo(int key1, int key2)
{
    // A logo is addressed by the two keys under which the printer stores it. It leaves no trace in
    // receiptLines.
    call(printer->addTextAlign(1));
    call(printer->addLogo(key1, key2));
    call(printer->addTextAlign(0));
}

void Printer::addCurrencyHeader()
{
    addEmptyLine();
    addLine(formatCurrencyHeader(columns(), currencyCode()));
}

void Printer::addTaxHeader()
{
    addEmptyLine();
    addLine(formatTaxHeader(columns(), currencyCode(), localized(QStringLiteral("TaxAbbreviation"))));
}

void Printer::addTotalBlock(const QString& label, const QList<std::shared_ptr<Payment>>& payments, double total,
                            double change)
{
    const int width = columns();
    addEmptyLine();
    // Only the height doubles. The width stays 1, so the total line, padded for normal characters,
    // still fits the columns.
    call(printer->addTextSize(1, 2));
    addLine(formatAmountLine(width, label, total));
    call(printer->addTextSize(1, 1));
    // Null payments are skipped, while the change line below is printed even when the change is 0.
    for (const auto& payment : payments) {
        if (payment)
            addLine(formatAmountLine(width, payment->name.value_or(QString()), payment->amount.value_or(0)));
    }
    addLine(formatAmountLine(width, localized(QStringLiteral("CHANGE")), change));
}

void Printer::addTransactionFiscalCode()
{
    call(printer->addTextAlign(0));
    const std::optional<QString>& code = StateController::shared().contactFiscalCodeForTransaction;
    if (!code || code->isEmpty())
        return;
    addFiscalCodeLines(*code);
}

void Printer::addFiscalCodeLines(const QString& fiscalCode)
{
    call(printer->addTextAlign(0));
    addEmptyLine();
    addLines(printtext::fiscalCodeLines(fiscalCode));
}

bool Printer::needsQRCode(const QString& text, int columns)
{
    // A barcode is used while twice the length fits the columns: with 42 columns, 21 characters
    // still give a barcode and 22 give a QR code.
    return 2 * qint64(text.size()) > columns;
}

void Printer::addBarcode(const QString& text, int type)
{
    if (needsQRCode(text, columns())) {
        addQRCode(text);
        return;
    }
    call(printer->addTextAlign(1));
    addEmptyLine();
    call(printer->addBarcode(text, type, 2, 0, barcodeWidth, barcodeHeight));
    call(printer->addTextAlign(0));
}

void Printer::addQRCode(const QString& text)
{
    call(printer->addTextAlign(1));
    addEmptyLine();
    call(printer->addSymbol(text, 3, -2, 5, 5, 5));
    addEmptyLine();
    // The readable code under the symbol uses font 1; applyFontSetting then brings the configured
    // font back for the rest of the receipt.
    call(printer->addTextFont(1));
    // Puts a space around each character: "AB1" becomes " A B 1 ".
    QString spaced(1, QLatin1Char(' '));
    for (const QChar c : text) {
        spaced += c;
        spaced += QLatin1Char(' ');
    }
    // No line break is added, so the line stays open until the next text that starts with one,
    // such as an empty line.
    call(printer->addText(spaced));
    receiptLines += spaced;
    applyFontSetting();
    call(printer->addTextAlign(0));
}

void Printer::addTicketLine()
{
    addTicketLine(printtext::ticketLine());
}

void Printer::addTicketLine(const QString& line)
{
    call(printer->addTextAlign(0));
    addEmptyLine();
    addLine(line);
}

void Printer::addDateLine()
{
    call(printer->addTextAlign(0));
    addEmptyLine();
    addLine(today(QStringLiteral("dd-MM-yyyy")));
}

void Printer::addClosingAndCut()
{
    call(printer->addTextAlign(1));
    addEmptyLine();
    call(printer->addTextAlign(0));
    call(printer->addCut(0));
}

bool Printer::connectReady()
{
    // The status is read only after connecting, and the printer must be both connected and free of
    // errors. A false answer can leave the connection open, so callers follow it with finishPrint.
    if (call(printer->connect(target, connectTimeout)) != 0)
        return false;
    const Epos2PrinterStatusInfo status = printer->getStatus();
    return status.getConnection() == 1 && status.getErrorStatus() == Epos2PrinterStatusInfo::NoError;
}

int Printer::sendToPrinter()
{
    // The steps run strictly in this order and the first failure skips the rest, then cleans up
    // and gives 255. After a success the connection and the buffer are left as they are, for the
    // caller to finish.
    if (!connectReady() || call(printer->beginTransaction()) != 0 || call(printer->sendData(sendTimeout)) != 0
        || call(printer->endTransaction()) != 0) {
        finishPrint();
        return 255;
    }
    return result;
}

void Printer::finishPrint()
{
    call(printer->disconnect());
    // The buffer outlives a send. Left uncleared, its commands would be printed again at the start
    // of the next document.
    printer->clearCommandBuffer();
}

void Printer::clearCommandBuffer()
{
    printer->clearCommandBuffer();
}

QString Printer::document() const
{
    return Epos2Printer::document(printer->commandBuffer());
}

int Printer::checkConnection()
{
    const bool ready = connectReady();
    // Runs whether or not the printer was ready, and also drops queued commands, so a check must
    // not fall between building a document and sending it.
    finishPrint();
    return ready ? result : 255;
}

// ---- Layouts -------------------------------------------------------------------------------

int Printer::columns()
{
    return SettingsController::shared().printerColumns();
}

QString Printer::formatItemLine(int columns, const QString& label, const QString& vatCode, double amount)
{
    const QString start = labelFor(columns, label);
    // The amount is followed by a space and the three-character code. With 42 columns, a label of
    // 5 and an amount of 5 characters, the end takes 9 and 28 spaces fill the gap. An oversized
    // amount gets no padding and makes the line longer than the columns.
    const QString end = formatAmount(amount) + QLatin1Char(' ') + threeCharacters(vatCode);
    return start + QString(std::max<qsizetype>(0, columns - start.size() - end.size()), QLatin1Char(' ')) + end;
}

QString Printer::formatAmountLine(int columns, const QString& label, double amount)
{
    const QString start = labelFor(columns, label);
    const QString end = formatAmount(amount);
    return start + QString(std::max<qsizetype>(0, columns - start.size() - end.size()), QLatin1Char(' ')) + end;
}

QString Printer::formatTaxHeader(int columns, const QString& currencyCode, const QString& taxAbbreviation)
{
    // Ends in the same space and three characters as formatItemLine, so the currency stands above
    // the amounts and the tax label above the codes.
    return (currencyCode + QLatin1Char(' ') + threeCharacters(taxAbbreviation)).rightJustified(columns, QLatin1Char(' '));
}

QString Printer::formatCurrencyHeader(int columns, const QString& currencyCode)
{
    return currencyCode.rightJustified(columns, QLatin1Char(' '));
}

QString Printer::formatVatColumns(int columns, const QString& first, const QString& second, const QString& third,
                                  const QString& fourth)
{
    // Three columns share what the code leaves: 42 gives 13 each and fills the line, 40 gives 12
    // each and leaves one column unused. Longer texts are not cut and push the line wider.
    const int width = std::max(0, (columns - 3) / 3);
    return threeCharacters(first) + second.rightJustified(width, QLatin1Char(' '))
        + third.rightJustified(width, QLatin1Char(' ')) + fourth.rightJustified(width, QLatin1Char(' '));
}

QString Printer::formatStoreLines(const std::optional<qint64>& transactionNumber)
{
    const SettingsController& settings = SettingsController::shared();
    const QString storeCode = settings.text(SettingsController::Keys::storeCode).value_or(QString());
    // Both values are filled in by one arg call, so a "%2" inside the store code would not be
    // taken for a placeholder.
    QString lines = QStringLiteral("PDV.%1  C.%2").arg(storeCode, DeviceSettings::cashRegisterText());
    lines += QLatin1Char('\n');
    const std::optional<QString> userCode = settings.text(SettingsController::Keys::loggedInUserCode);
    // Without a logged-in user the result is the store line with its line break, and no date.
    if (!userCode)
        return lines;
    const QString date = localized(QStringLiteral("Date")) + QLatin1Char(' ') + today(QStringLiteral("dd-MM-yyyy"));
    if (transactionNumber)
        lines += QStringLiteral("TK.%1  OP.%2 ").arg(QString::number(*transactionNumber), *userCode) + date;
    else
        lines += QStringLiteral("OP.%1 ").arg(*userCode) + date;
    return lines;
}
