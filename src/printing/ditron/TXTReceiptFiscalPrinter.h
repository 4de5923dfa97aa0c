#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Payment;

// A document in the web ECR printer's text command language: one command per line, each
// ended by CR LF, nothing before the first or between lines. A fiscal receipt is made of
// message (PRMSG), sale (VEND), discount (SCONTO) and closing (ALLEG ON + CHIUS) lines and
// ends with ALLEG FINE; a non-fiscal document stands between NOFIS APRI and NOFIS CHIUDI.
// Parameters are NAME=value separated by ", ", texts between apostrophes.
//
// The builder checks nothing about the order of lines: the document builders decide it and
// the printer judges the result. It only grows, and is made afresh for each document.
class TXTReceiptFiscalPrinter
{
public:
    static inline const QString CRLF = QStringLiteral("\r\n");

    // The document so far.
    QString cmd;

    // One PRMSG RIGA='…' line per text, in order; nothing for an empty list.
    void addMessageLines(const QStringList& texts);
    // One NOFIS RIGA='…' line per text, in order.
    void addNonFiscalLines(const QStringList& texts);
    // VEND REP=<department>, PRE=<price>,[ QTY=<quantity>,] DES='<description>'; the
    // quantity part only when it is not exactly 1.
    void addSaleLine(const QString& description, qint64 department, double quantity, double unitPrice);
    // For each payment in order: ALLEG ON, then CHIUS T=<kind>, IMP=<amount>. Every payment
    // must carry an amount (see canClose()).
    void addPaymentLines(const QList<std::shared_ptr<Payment>>& payments);

    // The lines the document builders write themselves.
    void addMessageLine(const QString& text);
    void addNonFiscalLine(const QString& text);
    void addDiscountLine(double amount);
    void addReceiptBarcodeLine(const QString& code);
    void addNonFiscalBarcodeLine(const QString& code);
    void addLine(const QString& command);

    // A text as it may stand between apostrophes: every apostrophe, line feed and carriage
    // return becomes a blank; nothing else changes.
    static QString cleaned(const QString& text);
    // A code for a barcode line: as it is, unless it holds one of the characters cleaned()
    // replaces, which would break the line.
    static QString barcodeCode(const QString& code);
    // The quantity as " QTY=<shortest decimal>," or nothing for exactly 1.
    static QString quantityPart(double quantity);
    // The payment kind of a category code: CASH 1, CHECK 3, TICKET 4, EFT 5, anything else 1.
    static int paymentKind(const std::optional<QString>& categoryCode);
    // Whether every payment can be written: present, with a finite amount.
    static bool canClose(const QList<std::shared_ptr<Payment>>& payments);
};
