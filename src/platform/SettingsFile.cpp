#include "platform/SettingsFile.h"

#include "platform/PrivateFiles.h"

#include <QFileDevice>
#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

// A settings file is a few kilobytes; anything far larger is not one.
constexpr qint64 kSettingsFileLimit = 4 * 1024 * 1024;

int settingsHexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// %XX and %UXXXX in a key; a broken escape stays as it stands.
QString unescapedSettingsKey(const QString& text)
{
    QString key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%') {
            const bool wide = i + 1 < text.size() && text.at(i + 1) == u'U';
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype from = wide ? i + 2 : i + 1;
            if (from + digits <= text.size()) {
                int value = 0;
                bool ok = true;
                for (qsizetype d = 0; d < digits && ok; ++d) {
                    const int v = settingsHexValue(text.at(from + d));
                    ok = v >= 0;
                    value = value * 16 + v;
                }
                if (ok) {
                    key += QChar(char16_t(value));
                    i = from + digits - 1;
                    continue;
                }
            }
        }
        key += c == u'\\' ? QChar(u'/') : c;
    }
    return key;
}

QString escapedSettingsKey(const QString& key)
{
    QString text;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
                           || u == u'-' || u == u'.';
        if (plain)
            text += c;
        else if (u == u'/')
            text += u'\\';
        else if (u < 256)
            text += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            text += QStringLiteral("%U%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

// A value's text from `at` to the end of its line (lines joined by a backslash at their end):
// quotes group, backslash escapes, unquoted commas separate list items, an unquoted ";" starts a
// comment. Leaves `at` after the line.
QStringList readSettingsValue(const QString& text, qsizetype& at)
{
    QStringList items;
    QString item;
    bool quoted = false;
    qsizetype keptLength = 0; // the item's length without trailing unquoted blanks
    auto endItem = [&] {
        item.truncate(keptLength);
        items.append(item);
        item.clear();
        keptLength = 0;
    };
    while (at < text.size() && (text.at(at) == u' ' || text.at(at) == u'\t'))
        ++at;
    bool comment = false;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c == u'\n' || c == u'\r')
            break;
        ++at;
        if (comment)
            continue;
        if (c == u'\\' && at < text.size()) {
            const QChar e = text.at(at++);
            switch (e.unicode()) {
            case u'\r':
            case u'\n':
                // The value goes on after the next line's indentation.
                if (e == u'\r' && at < text.size() && text.at(at) == u'\n')
                    ++at;
                while (at < text.size() && (text.at(at) == u' ' || text.at(at) == u'\t'))
                    ++at;
                continue;
            case u'a': item += u'\a'; break;
            case u'b': item += u'\b'; break;
            case u'f': item += u'\f'; break;
            case u'n': item += u'\n'; break;
            case u'r': item += u'\r'; break;
            case u't': item += u'\t'; break;
            case u'v': item += u'\v'; break;
            case u'x': {
                int value = 0;
                int digits = 0;
                while (digits < 4 && at < text.size() && settingsHexValue(text.at(at)) >= 0) {
                    value = value * 16 + settingsHexValue(text.at(at++));
                    ++digits;
                }
                item += QChar(char16_t(value));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int value = e.unicode() - u'0';
                    for (int digits = 1; digits < 3 && at < text.size() && text.at(at) >= u'0' && text.at(at) <= u'7'; ++digits)
                        value = value * 8 + (text.at(at++).unicode() - u'0');
                    item += QChar(char16_t(value));
                } else {
                    item += e;
                }
            }
            keptLength = item.size();
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
            keptLength = item.size();
            continue;
        }
        if (!quoted && c == u',') {
            endItem();
            while (at < text.size() && (text.at(at) == u' ' || text.at(at) == u'\t'))
                ++at;
            continue;
        }
        if (!quoted && c == u';') {
            comment = true;
            continue;
        }
        item += c;
        if (quoted || (c != u' ' && c != u'\t'))
            keptLength = item.size();
    }
    endItem();
    return items;
}

// What a value's text stands for: "@@…" an "@…" text, "@Invalid()" nothing, "@String(…)" the
// text inside; any other "@Type(…)" is kept as the text it is, never decoded.
QVariant settingsValueOfText(const QString& text)
{
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (text == QLatin1String("@Invalid()"))
        return QVariant();
    if (text.startsWith(QLatin1String("@String(")) && text.endsWith(u')'))
        return text.mid(8, text.size() - 9);
    return text;
}

QString escapedSettingsValue(const QString& value)
{
    bool quote = value.isEmpty() ? false : (value.front().isSpace() || value.back().isSpace());
    QString text;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': text += QLatin1String("\\\\"); break;
        case u'"': text += QLatin1String("\\\""); break;
        case u'\n': text += QLatin1String("\\n"); break;
        case u'\r': text += QLatin1String("\\r"); break;
        case u'\t': text += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || u == 0x7f) {
                // Always four digits, so a hex digit after it is not read into it.
                text += QStringLiteral("\\x%1").arg(int(u), 4, 16, QLatin1Char('0'));
            } else {
                if (u == u',' || u == u';' || u == u'=' || u == u'#')
                    quote = true;
                text += c;
            }
        }
    }
    return quote ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

QString settingsValueText(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("@Invalid()");
    if (value.metaType().id() == QMetaType::QStringList) {
        const QStringList items = value.toStringList();
        if (items.isEmpty())
            return QStringLiteral("@Invalid()");
        QStringList escaped;
        for (QString item : items) {
            if (item.startsWith(u'@'))
                item.prepend(u'@');
            escaped.append(escapedSettingsValue(item));
        }
        // One item is written with a trailing comma so that it reads back as a list.
        return items.size() == 1 ? escaped.first() + QLatin1String(",") : escaped.join(QLatin1String(", "));
    }
    QString text = value.toString();
    if (text.startsWith(u'@'))
        text.prepend(u'@');
    return escapedSettingsValue(text);
}

} // namespace

namespace settingsfile {

bool read(QIODevice& device, QSettings::SettingsMap& map)
{
    if (device.size() > kSettingsFileLimit)
        return false;
    // Read as it comes, in pieces: a short file costs what it holds, and a device that cannot
    // tell its size is held to the limit too.
    QByteArray bytes;
    while (bytes.size() <= kSettingsFileLimit) {
        const QByteArray piece = device.read(std::min<qint64>(16 * 1024, kSettingsFileLimit + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > kSettingsFileLimit)
        return false;
    const QString text = QString::fromUtf8(bytes);
    QString section;
    qsizetype at = 0;
    while (at < text.size()) {
        // One line: blank, comment, section or key = value.
        while (at < text.size() && (text.at(at) == u'\n' || text.at(at) == u'\r' || text.at(at) == u' ' || text.at(at) == u'\t'))
            ++at;
        if (at >= text.size())
            break;
        qsizetype end = at;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QChar first = text.at(at);
        if (first == u';' || first == u'#') {
            at = end;
            continue;
        }
        if (first == u'[') {
            const qsizetype close = text.indexOf(u']', at);
            if (close < 0 || close > end) {
                at = end; // a broken section line
                continue;
            }
            // [General] holds the top-level keys; a section named General is written escaped.
            const QString name = text.mid(at + 1, close - at - 1).trimmed();
            section = name.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString() : unescapedSettingsKey(name);
            at = end;
            continue;
        }
        const qsizetype equals = text.indexOf(u'=', at);
        if (equals < 0 || equals > end) {
            at = end; // a line without "=" holds no value
            continue;
        }
        const QString key = unescapedSettingsKey(text.mid(at, equals - at).trimmed());
        at = equals + 1;
        const QStringList items = readSettingsValue(text, at);
        if (key.isEmpty())
            continue;
        const QString fullKey = section.isEmpty() ? key : section + u'/' + key;
        if (items.size() == 1) {
            map.insert(fullKey, settingsValueOfText(items.first()));
        } else {
            QStringList list = items;
            if (list.size() == 2 && list.last().isEmpty())
                list.removeLast(); // a single item written with its trailing comma
            for (QString& item : list) {
                if (item.startsWith(QLatin1String("@@")))
                    item.remove(0, 1);
            }
            map.insert(fullKey, list);
        }
    }
    return true;
}

bool write(QIODevice& device, const QSettings::SettingsMap& map)
{
    // The settings' own file is new at every write: the owner's alone before anything is in it.
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        privatefiles::narrow(*file);
    std::map<QString, QStringList> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        sections[section].append(escapedSettingsKey(key) + QLatin1Char('=') + settingsValueText(it.value()));
    }
    QByteArray out;
    for (const auto& [section, lines] : sections) {
        if (!out.isEmpty())
            out += '\n';
        // A top-level key lives in [General]; a section really named General is escaped.
        const QString name = section.isEmpty() ? QStringLiteral("General")
                             : section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("%47eneral")
                                 : escapedSettingsKey(section);
        out += '[' + name.toUtf8() + "]\n";
        for (const QString& line : lines)
            out += line.toUtf8() + '\n';
    }
    return device.write(out) == out.size();
}

QSettings::Format format()
{
    static const QSettings::Format registered = QSettings::registerFormat(QStringLiteral("ini"), &read, &write);
    return registered;
}

} // namespace settingsfile
