/*
 * Turns XML property-list text into nested QVariants by recursive descent over a single
 * QXmlStreamReader. read() checks the plist root and hands its first child to readValue(), which
 * passes containers to readDict() or readArray(); these call it back for their elements with the
 * depth one higher. The reader's position is the shared state, so each function must consume
 * exactly its own element. A failure at any level returns nullopt and gives up the whole document,
 * so no partial result comes out.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// Deep enough for any form; a deeper document is refused rather than recursed into.
constexpr int kMaxDepth = 64;

std::optional<QVariant> readValue(QXmlStreamReader& xml, int depth);

std::optional<QVariant> readDict(QXmlStreamReader& xml, int depth)
{
    QVariantMap map;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key")
            return std::nullopt;
        // Leaves the reader on the key's end element, so the next start element must be the value;
        // a key without one fails the whole dict.
        const QString key = xml.readElementText();
        if (xml.hasError() || !xml.readNextStartElement())
            return std::nullopt;
        std::optional<QVariant> value = readValue(xml, depth + 1);
        if (!value)
            return std::nullopt;
        // A repeated key keeps its last value, because insert() replaces.
        map.insert(key, *value);
    }
    // The loop stops at the dict's end and on a parse error alike; only hasError() tells them
    // apart.
    return xml.hasError() ? std::nullopt : std::optional<QVariant>(map);
}

std::optional<QVariant> readArray(QXmlStreamReader& xml, int depth)
{
    QVariantList list;
    while (xml.readNextStartElement()) {
        std::optional<QVariant> value = readValue(xml, depth + 1);
        if (!value)
            return std::nullopt;
        list.append(*value);
    }
    return xml.hasError() ? std::nullopt : std::optional<QVariant>(list);
}

// Called with the reader on the value's start element; leaves it on its end element.
std::optional<QVariant> readValue(QXmlStreamReader& xml, int depth)
{
    // The top value has depth 0, so depth 64 is still read and 65 is refused.
    if (depth > kMaxDepth)
        return std::nullopt;
    const QStringView name = xml.name();
    if (name == u"dict")
        return readDict(xml, depth);
    if (name == u"array")
        return readArray(xml, depth);
    if (name == u"true" || name == u"false") {
        // Compared before skipping: name is a view into the reader's own data and may not outlive
        // the move to another token.
        const bool value = name == u"true";
        xml.skipCurrentElement();
        return QVariant(value);
    }
    const QString tag = name.toString();
    const QString text = xml.readElementText();
    if (xml.hasError())
        return std::nullopt;
    bool ok = true;
    if (tag == u"string")
        return QVariant(text);
    if (tag == u"integer") {
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (tag == u"real") {
        const double value = text.trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (tag == u"date") {
        const QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        return value.isValid() ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (tag == u"data")
        return QVariant(QByteArray::fromBase64(text.simplified().remove(QLatin1Char(' ')).toLatin1()));
    return std::nullopt;
}

}

namespace PropertyList {

std::optional<QVariant> read(const QByteArray& data)
{
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement())
        return std::nullopt;
    std::optional<QVariant> value = readValue(xml, 0);
    if (!value)
        return std::nullopt;
    // Nothing but the end of the plist may follow.
    if (xml.readNextStartElement() || xml.hasError())
        return std::nullopt;
    return value;
}

std::optional<QVariantMap> bundleDictionary(const QString& name)
{
    // A slash would let the name reach into another resource directory.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    QFile file(QStringLiteral(":/bundle/%1.plist").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QVariant> value = read(file.readAll());
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

}
