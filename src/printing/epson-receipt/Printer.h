#pragma once
#include "platform/Epos2Printer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Payment;

// The receipt printer as the receipt driver writes to it: one printer object of the saved
// series, its connection target from the saved address, line and block operations that add
// commands to the printer's buffer while keeping a plain-text copy of every line, the column
// layouts for the saved paper width, and the hand-over of the buffer in one transaction.
//
// `result` holds the code of the latest printer call only, so a document can check just its
// last command.
class Printer
{
public:
    // A printer without printer object (nothing can be printed through it).
    Printer() = default;
    // The printer object of "ST_PRINTERROWNUMBER", its target, and `owner` told the results.
    explicit Printer(Epos2PtrReceiveDelegate* owner);

    std::unique_ptr<Epos2Printer> printer;
    int result = 0;
    QString target;
    QString newLine = QStringLiteral("\n");
    static constexpr int barcodeWidth = 2;
    static constexpr int barcodeHeight = 80;
    QString receiptLines;

    // "TCP:" or "BT:" + the saved printer address (see the implementation for the rules).
    void setupTarget();

    void applyFontSetting();
    // The kit's commands, each code kept in `result`: alignment 0 left, 1 centre; size (1, 1)
    // normal, (1, 2) double height; style switches 0 or 1 and colour; cut 0 feeds, then cuts.
    void addTextAlign(int alignment);
    void addTextSize(int width, int height);
    void addTextStyle(int reverse, int underline, int emphasis, int color);
    void addCut(int type = 0);
    void addLine(const QString& text);
    void addLines(const QStringList& texts);
    void addAlignedLines(const QStringList& texts, int alignment);
    void addCenteredLines(const QStringList& texts);
    void addLeftLines(const QStringList& texts);
    void addEmptyLine();
    void addLogo(int key1, int key2);
    void addCurrencyHeader();
    void addTaxHeader();
    void addTotalBlock(const QString& label, const QList<std::shared_ptr<Payment>>& payments, double total,
                       double change);
    void addTransactionFiscalCode();
    void addFiscalCodeLines(const QString& fiscalCode);
    // A barcode, or a QR Code when the text is too long for one on this paper.
    void addBarcode(const QString& text, int type);
    void addQRCode(const QString& text);
    void addTicketLine();
    void addTicketLine(const QString& line);
    void addDateLine();
    void addClosingAndCut();
    // 0 when the document went to the printer, 255 on any failure (then disconnected, buffer
    // cleared). The connection stays open on success: the print result closes it.
    int sendToPrinter();
    // After the print result: the connection closed and the command buffer emptied.
    void finishPrint();
    // Empties the command buffer of a document that is not sent.
    void clearCommandBuffer();
    // The whole document the command buffer makes, for the console.
    QString document() const;
    // Connects, reads the status and disconnects: the disconnect's code (0) when the printer
    // is connected without error, else 255 (disconnected, buffer cleared).
    int checkConnection();

    // ---- Layouts on `columns` characters per line -------------------------------------
    // "ST_PRINTERCOLUMNS", 42 when 0 or absent.
    static int columns();
    static bool needsQRCode(const QString& text, int columns);
    static QString formatItemLine(int columns, const QString& label, const QString& vatCode, double amount);
    static QString formatAmountLine(int columns, const QString& label, double amount);
    static QString formatTaxHeader(int columns, const QString& currencyCode, const QString& taxAbbreviation);
    static QString formatCurrencyHeader(int columns, const QString& currencyCode);
    static QString formatVatColumns(int columns, const QString& first, const QString& second, const QString& third,
                                    const QString& fourth);
    // The store and cash-register line and the operator line, joined by a line feed.
    static QString formatStoreLines(const std::optional<qint64>& transactionNumber);

private:
    // Connects and reads the status: whether the printer is connected without error.
    bool connectReady();
    // The currency code of the login reply.
    static QString currencyCode();
    int call(int code) { return result = code; }
};
