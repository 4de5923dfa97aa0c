/*
 * Decides by syntax alone whether typed text is an acceptable server or printer address; nothing
 * is resolved or contacted. The text is cut into views at brackets, colons and dots, and small
 * checks judge each piece. Printer text is routed by its prefix to the host or the Bluetooth
 * check, and without a prefix either may accept it. The functions keep no state between calls
 * beyond one compiled pattern.
 */
#include "platform/HostAddress.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>

namespace {
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isPort(QStringView text)
{
    if (text.isEmpty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return false;
    // Five digits at most, so the conversion cannot overflow: 65536 converts and then fails the
    // range.
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

// Expects parts already known to be non-empty and all digits, as isHostName() ensures: toInt()
// gives 0 for other text, which would pass as a number.
bool isIPv4(const QList<QStringView>& parts)
{
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        if (part.size() > 3 || part.toInt() > 255)
            return false;
    }
    return true;
}

// Letters, digits and hyphens, 1 to 63 of them, neither first nor last a hyphen.
bool isLabel(QStringView text)
{
    if (text.isEmpty() || text.size() > 63 || text.front() == QLatin1Char('-') || text.back() == QLatin1Char('-'))
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return isAsciiDigit(c) || c == QLatin1Char('-') || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

bool isHostName(QStringView text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    // Empty parts are kept, so "a..b" and "printer.local." fail in isLabel().
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    bool digitsOnly = true;
    for (QStringView part : parts) {
        if (!isLabel(part))
            return false;
        digitsOnly = digitsOnly && std::all_of(part.begin(), part.end(), isAsciiDigit);
    }
    // Digits only: then a real IPv4 address (not 999.1.1.1, nor 10.1).
    return !digitsOnly || isIPv4(parts);
}
}

namespace HostAddress {

bool isHost(const QString& text)
{
    QStringView host(text);
    QStringView port;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        const QStringView inside = host.sliced(1, close - 1);
        const QStringView rest = host.sliced(close + 1);
        if (!rest.isEmpty() && (!rest.startsWith(QLatin1Char(':')) || !isPort(rest.sliced(1))))
            return false;
        // A zone ("%eth0") would need escaping in an address: not taken.
        QHostAddress address;
        return !inside.contains(QLatin1Char('%')) && address.setAddress(inside.toString())
            && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // The first colon splits, so an IPv6 address without brackets fails: "fe80::1" leaves ":1" as
    // the port.
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        port = host.sliced(colon + 1);
        host = host.first(colon);
        if (!isPort(port))
            return false;
    }
    return isHostName(host);
}

bool isBluetoothAddress(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2}){5}$"));
    return pattern.match(text).hasMatch();
}

bool isPrinterAddress(const QString& text)
{
    if (text.startsWith(QLatin1String("TCP:")))
        return isHost(text.mid(4));
    if (text.startsWith(QLatin1String("BT:")))
        return isBluetoothAddress(text.mid(3));
    return isHost(text) || isBluetoothAddress(text);
}

}
