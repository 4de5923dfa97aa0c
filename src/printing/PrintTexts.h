#pragma once
// Texts that every printer driver writes the same way: the medical-device mark and footer,
// the transaction line, rules, the fiscal-code block, masked card and voucher codes, the
// aligned points line, the store's multi-line texts and amounts for a printer's commands and
// slips. (XML text goes through xmltext::escaped.)

#include <QString>
#include <QStringList>
#include <optional>

namespace printtext {

// The currency code of the login reply ("EUR"), as receipts and slips print it.
QString currencyCode();

// "(DM) " before the name of a medical device, in an optical store only; else nothing.
QString medicalMark(const std::optional<bool>& medicalDevice);

// The footer that declares the medical devices' deductible value, after its blank line: the
// rules, the fixed texts and "dich. dei redditi: <total> <currency>".
QStringList medicalDeviceLines(const QString& totalText, const QString& currency);

// The transaction line of receipts and slips.
enum class TicketLine {
    Sale,      // "Tk. 57 / ZOV Izirov 2"
    WorkOrder, // "TK. 57 / ZOV Izirov 2"
    Short,     // "Tk 57 ZOV Izirov 2"
};
// With the sale's transaction number and the till's cash register.
QString ticketLine(TicketLine style = TicketLine::Sale);
// With a stored receipt's numbers.
QString ticketLine(TicketLine style, qint64 transactionNumber, qint64 cashRegister);
// The till alone ("ZOV Izirov 2"), for a slip printed while its sale is being paid (a card's
// signature copies): the sale has no number yet, and the shared one is another sale's.
QString tillLine();

// A line of `width` times `c`.
QString rule(int width, QChar c = QLatin1Char('-'));

// The customer's fiscal code as receipts print it: 36 asterisks, the localised
// "PrintTicketFiscalCode", then the code between nine asterisks and a blank on each side.
QStringList fiscalCodeLines(const QString& fiscalCode);

// A loyalty-card or voucher code as printed: every character but the last 4 as "*"; a code
// of 4 characters or fewer whole.
QString maskedCode(const QString& code);

// A card number (PAN) as printed on any slip: when more than 4 of its digits are in the
// clear, every digit but the last 4 becomes "*". Blanks, dashes and the terminal's own "*"
// stay where they are, so a number the terminal already masked prints as it came.
QString maskedPan(const QString& pan);

// A label and a number on one line of `width` characters: the label cut or padded with
// blanks to leave just room for the number, which ends the line ("-" when negative).
QString pointsLine(const QString& label, qint64 points, int width = 35);

// The store's multi-line texts (receipt footer, advance messages, loyalty message) split at
// every CR LF; the empty text gives no lines.
QStringList storeTextLines(const QString& text);

// An amount, price or quantity for a printer's command, and the plain amount of a card slip
// ("%.2f"): ASCII digits, "." and exactly two decimals, a leading "-" below zero, no
// grouping, never an exponent, whatever the device's locale. The
// digits are the application's machine number text of the value; it is rounded as it reads
// in decimal, an exact half to the even neighbour (0.125 gives 0.12, 1.275 gives 1.28).
// Infinity and not-a-number have no text (empty).
QString commandAmount(double value);

}
