/*
 * Copies text one UTF-16 unit at a time, replacing XML's special characters and dropping those the
 * format can't hold.
 */
#include "platform/XmlText.h"

namespace xmltext {

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // Each "continue" in this switch moves the loop on to the next character; only "break"
        // reaches the checks below.
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&apos;"); continue;
        case '\t':
        case '\n':
        case '\r': out += c; continue;
        case 0xFFFE:
        case 0xFFFF: continue;
        default: break;
        }
        if (c.unicode() < 0x20)
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                out += c;
                // Steps over the pair's second half, so a low surrogate met by the loop itself has
                // no partner.
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out += c;
    }
    return out;
}

}
