/*
 * Builds the strings that receipts and slips share, from the caller's values or from the shared
 * settings and till state. The functions return text or lists of lines and send nothing to a
 * printer. Amounts are rounded on their decimal digits instead of by floating-point arithmetic, so
 * the result follows the number as it reads.
 */
#include "printing/PrintTexts.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "records/NumberText.h"
#include "records/StoreSetupRecords.h"

#include <cmath>
#include <string>

namespace printtext {

QString currencyCode()
{
    return SettingsController::shared().userSettings()->currencyId;
}

QString medicalMark(const std::optional<bool>& medicalDevice)
{
    const bool opticalStore = SettingsController::shared().storeSetupSettings()->isOpticalClient;
    return opticalStore && medicalDevice.value_or(false) ? QStringLiteral("(DM) ") : QString();
}

QStringList medicalDeviceLines(const QString& totalText, const QString& currency)
{
    return {rule(30),
            QStringLiteral("(DM)=DISPOSITIVO MEDICO"),
            QStringLiteral("Prod. con marcatura CE"),
            QStringLiteral("dir. 93/42/CEE e ss.mm"),
            rule(30),
            QStringLiteral("Valore tot. detraibile nella"),
            QStringLiteral("dich. dei redditi: %1 %2").arg(totalText, currency),
            rule(30)};
}

QString ticketLine(TicketLine style)
{
    // Reads the shared transaction number at the moment of the call, so the text changes once that
    // number does.
    return ticketLine(style, StateController::shared().newTransactionNumber, StateController::cashRegister());
}

QString tillLine()
{
    return QStringLiteral("ZOV Izirov ") + QString::number(StateController::cashRegister());
}

QString ticketLine(TicketLine style, qint64 transactionNumber, qint64 cashRegister)
{
    const QString number = QString::number(transactionNumber);
    const QString till = QString::number(cashRegister);
    switch (style) {
    case TicketLine::WorkOrder:
        return QStringLiteral("TK. ") + number + QStringLiteral(" / ZOV Izirov ") + till;
    case TicketLine::Short:
        return QStringLiteral("Tk ") + number + QStringLiteral(" ZOV Izirov ") + till;
    case TicketLine::Sale:
        break;
    }
    return QStringLiteral("Tk. ") + number + QStringLiteral(" / ZOV Izirov ") + till;
}

QString rule(int width, QChar c)
{
    // A negative width gives an empty line.
    return QString(std::max(0, width), c);
}

QStringList fiscalCodeLines(const QString& fiscalCode)
{
    return {rule(36, u'*'), localized(QStringLiteral("PrintTicketFiscalCode")),
            rule(9, u'*') + QLatin1Char(' ') + fiscalCode + QLatin1Char(' ') + rule(9, u'*')};
}

QString maskedCode(const QString& code)
{
    if (code.size() <= 4)
        return code;
    return QString(code.size() - 4, QLatin1Char('*')) + code.right(4);
}

QString maskedPan(const QString& pan)
{
    qsizetype digits = 0;
    for (const QChar c : pan)
        digits += c.isDigit() ? 1 : 0;
    if (digits <= 4)
        return pan;
    QString masked = pan;
    // Counts only the digits still in the clear, so separators don't use up the quota: "1234-5678"
    // has 8 digits, 4 are masked, and the result is "****-5678".
    qsizetype toMask = digits - 4;
    for (qsizetype i = 0; i < masked.size() && toMask > 0; ++i) {
        if (masked.at(i).isDigit()) {
            masked[i] = QLatin1Char('*');
            --toMask;
        }
    }
    return masked;
}

QString pointsLine(const QString& label, qint64 points, int width)
{
    const QString number = QString::number(points);
    // With a width of 35 and the number 120, the label gets 32 characters. A number wider than the
    // line leaves no room for the label and is printed whole.
    const qsizetype room = std::max<qsizetype>(0, width - number.size());
    return label.left(room).leftJustified(room, QLatin1Char(' ')) + number;
}

QStringList storeTextLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Empty parts are kept, so blank lines inside the text survive and a closing CR LF gives a
    // last empty line.
    return text.split(QStringLiteral("\r\n"));
}

namespace {
// The shortest decimal text that reads back as the value, in plain notation ("12.5", "0.00001",
// "10000000000000000.0"): the application's one number text for machines.
std::string plainDigits(double value)
{
    return decimalText(value).value_or(QString()).toStdString();
}
}

QString commandAmount(double value)
{
    if (!std::isfinite(value))
        return {};
    std::string digits = plainDigits(value);
    const bool negative = !digits.empty() && digits.front() == '-';
    // The sign is set aside so that rounding works on the magnitude, and is put back at the end.
    if (negative)
        digits.erase(0, 1);
    const std::size_t point = digits.find('.');
    std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // At least three decimals are needed: two are kept, and "rest" must not be empty when its
    // first digit is read. "12.5" becomes 12 and 500.
    if (fraction.size() < 3)
        fraction.append(3 - fraction.size(), '0');

    std::string kept = whole + fraction.substr(0, 2);
    const std::string rest = fraction.substr(2);
    bool up = false;
    if (rest.front() > '5') {
        up = true;
    } else if (rest.front() == '5') {
        const bool beyondHalf = rest.find_first_not_of('0', 1) != std::string::npos;
        // On an exact half the last kept digit decides: 0.125 keeps 012, whose 2 is even, and
        // stays; 1.275 keeps 127, whose 7 is odd, and goes up to 128.
        up = beyondHalf || (kept.back() - '0') % 2 == 1;
    }
    if (up) {
        std::size_t at = kept.size();
        // Carries through the nines: 9.999 keeps 999, which turns into 000 and then gets a leading
        // 1, giving 10.00.
        while (at > 0) {
            --at;
            if (kept[at] == '9') {
                kept[at] = '0';
            } else {
                ++kept[at];
                break;
            }
            if (at == 0)
                kept.insert(kept.begin(), '1');
        }
    }
    // Tested after rounding, so that -0.001 prints as "0.00" without a minus sign.
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    std::string text = kept.substr(0, kept.size() - 2) + '.' + kept.substr(kept.size() - 2);
    if (negative && !zero)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}
