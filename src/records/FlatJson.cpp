#include "records/FlatJson.h"

#include <QJsonArray>

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>

namespace {
// Deeper documents are left to QJsonDocument, which has its own limit.
constexpr std::size_t maximumDepth = 512;
// Objects with more members than this get a key index; smaller ones are searched in turn.
constexpr quint32 indexedMembers = 8;

// True when the bytes are well-formed UTF-8 without a NUL byte (QJsonDocument refuses
// malformed UTF-8; a NUL would end the text the reader sees early).
bool isCleanUtf8(QByteArrayView bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        // Plain ASCII, eight bytes at a time.
        while (end - at >= 8) {
            quint64 word;
            std::memcpy(&word, at, 8);
            const bool hasZero = ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
            if ((word & 0x8080808080808080ull) != 0 || hasZero)
                break;
            at += 8;
        }
        if (at == end)
            break;
        const unsigned char lead = *at;
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        if (end - at < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((at[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (at[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

// True when the text holds a surrogate code point in UTF-8 (0xED then 0xA0 to 0xBF). A body
// read as clean UTF-8 has none, so after the reader unescaped its texts in place one can come
// only from an escape of a lone low surrogate ("\uDC00"), which the reader lets through and
// QJsonDocument reads as that one UTF-16 unit, not as bytes that would read as three U+FFFD.
bool holdsEncodedSurrogate(QByteArrayView text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while ((at = static_cast<const char*>(std::memchr(at, 0xED, std::size_t(end - at)))) != nullptr) {
        if (end - at > 1 && static_cast<unsigned char>(at[1]) >= 0xA0)
            return true;
        ++at;
    }
    return false;
}

// A JSON number as QJsonDocument holds it: a whole number within 64 bits keeps its exact
// value (and reads as the nearest double); anything else is a double. Out of the range of a
// double either way (1e400, 1e-400) it is refused, as QJsonDocument refuses it.
bool readNumber(const char* text, std::size_t length, double& value, std::optional<qint64>& exact)
{
    const char* const end = text + length;
    if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
        qint64 whole = 0;
        const auto result = std::from_chars(text, end, whole);
        if (result.ec == std::errc() && result.ptr == end) {
            exact = whole;
            value = double(whole);
            return true;
        }
    }
    const auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    // 2.0 is held as the whole number 2, and -0.0 as 0.
    if (std::trunc(value) == value && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
        exact = static_cast<qint64>(value);
        value = double(*exact);
    }
    return true;
}
}

// Appends the values of a document in the order they are met, keeping the members of each
// open object aside until the object ends, so that an object's members lie together.
class FlatJsonBuilder
{
public:
    // Building from values handed over one by one: their texts are copied.
    explicit FlatJsonBuilder(std::size_t depthLimit)
        : depthLimit_(depthLimit)
    {
    }
    // Building from a body read in place: the reader unescapes each text where it stands in
    // `body`, which the document keeps, so texts are not copied.
    FlatJsonBuilder(QByteArray body, std::size_t depthLimit)
        : depthLimit_(depthLimit)
    {
        const auto expected = std::size_t(body.size());
        document_.nodes_.reserve(expected / 12 + 4);
        document_.members_.reserve(expected / 20 + 4);
        document_.numbers_.reserve(expected / 40 + 4);
        document_.text_ = std::move(body);
        inPlace_ = document_.text_.data();
    }

    char* inPlace() const { return inPlace_; }

    bool null() { return append(FlatJson::Node{FlatJson::Kind::Null}); }
    bool boolean(bool value)
    {
        FlatJson::Node node{FlatJson::Kind::Bool};
        node.boolean = value;
        return append(node);
    }
    bool number(double value, std::optional<qint64> exact)
    {
        FlatJson::Node node{FlatJson::Kind::Number};
        node.offset = quint32(document_.numbers_.size());
        document_.numbers_.push_back({value, exact});
        return append(node);
    }
    bool string(const char* text, std::size_t length)
    {
        FlatJson::Node node{FlatJson::Kind::String};
        node.offset = appendText(text, length);
        node.size = quint32(length);
        return append(node);
    }
    bool key(const char* text, std::size_t length)
    {
        FlatJson::Member member;
        member.keyOffset = appendText(text, length);
        member.keyLength = quint32(length);
        member.hash = FlatJson::keyHash(text, qsizetype(length));
        member.value = FlatJson::Index(document_.nodes_.size());
        pending_.push_back(member);
        return true;
    }
    bool startObject() { return open(FlatJson::Kind::Object); }
    bool startArray() { return open(FlatJson::Kind::Array); }
    bool endObject()
    {
        const Open object = open_.back();
        open_.pop_back();
        FlatJson::Node& node = document_.nodes_[object.node];
        node.end = FlatJson::Index(document_.nodes_.size());
        node.offset = quint32(document_.members_.size());
        node.size = quint32(pending_.size() - object.firstPending);
        document_.members_.insert(document_.members_.end(), pending_.begin() + qsizetype(object.firstPending),
                                  pending_.end());
        pending_.resize(object.firstPending);
        if (node.size > indexedMembers)
            index(node);
        return true;
    }
    bool endArray()
    {
        const Open array = open_.back();
        open_.pop_back();
        document_.nodes_[array.node].end = FlatJson::Index(document_.nodes_.size());
        return true;
    }

    bool complete() const { return open_.empty() && !document_.nodes_.empty(); }
    FlatJson take() { return std::move(document_); }

private:
    struct Open
    {
        FlatJson::Index node = 0;
        std::size_t firstPending = 0;
    };

    quint32 appendText(const char* text, std::size_t length)
    {
        if (inPlace_)
            return quint32(text - inPlace_);
        const auto offset = quint32(document_.text_.size());
        document_.text_.append(text, qsizetype(length));
        return offset;
    }

    bool append(FlatJson::Node node)
    {
        // The document is an object; anything else at the top is not a record.
        if (document_.nodes_.empty() && node.kind != FlatJson::Kind::Object)
            return false;
        if (document_.nodes_.size() >= std::numeric_limits<FlatJson::Index>::max() - 1)
            return false;
        if (!open_.empty()) {
            FlatJson::Node& parent = document_.nodes_[open_.back().node];
            if (parent.kind == FlatJson::Kind::Array)
                ++parent.size;
        }
        node.end = FlatJson::Index(document_.nodes_.size() + 1);
        document_.nodes_.push_back(node);
        return true;
    }

    bool open(FlatJson::Kind kind)
    {
        if (open_.size() >= depthLimit_)
            return false;
        const auto index = FlatJson::Index(document_.nodes_.size());
        if (!append(FlatJson::Node{kind}))
            return false;
        open_.push_back({index, pending_.size()});
        return true;
    }

    // Open addressing over the member indexes; a later member with the same key takes the
    // earlier one's slot, so that the last one wins as in QJsonDocument.
    void index(FlatJson::Node& node)
    {
        quint32 size = 16;
        while (size < node.size * 2)
            size *= 2;
        node.slotsOffset = quint32(document_.slots_.size());
        node.slotsMask = size - 1;
        document_.slots_.resize(document_.slots_.size() + size, -1);
        qint32* keyIndex = document_.slots_.data() + node.slotsOffset;
        for (quint32 i = 0; i < node.size; ++i) {
            const quint32 memberIndex = node.offset + i;
            const FlatJson::Member& member = document_.members_[memberIndex];
            for (quint32 slot = member.hash & node.slotsMask;; slot = (slot + 1) & node.slotsMask) {
                if (keyIndex[slot] < 0
                    || document_.keyIs(document_.members_[quint32(keyIndex[slot])],
                                       QLatin1StringView(document_.text_.constData() + member.keyOffset,
                                                         member.keyLength),
                                       member.hash)) {
                    keyIndex[slot] = qint32(memberIndex);
                    break;
                }
            }
        }
    }

    std::size_t depthLimit_;
    char* inPlace_ = nullptr;
    FlatJson document_;
    std::vector<Open> open_;
    std::vector<FlatJson::Member> pending_;
};

// The events of the streaming JSON reader, handed to the builder.
class FlatJsonReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FlatJsonReader>
{
public:
    explicit FlatJsonReader(FlatJsonBuilder& builder)
        : builder_(builder)
    {
    }

    bool Null() { return builder_.null(); }
    bool Bool(bool value) { return builder_.boolean(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        double value = 0;
        std::optional<qint64> exact;
        return readNumber(text, length, value, exact) && builder_.number(value, exact);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) { return builder_.string(text, length); }
    bool Key(const char* text, rapidjson::SizeType length, bool) { return builder_.key(text, length); }
    bool StartObject() { return builder_.startObject(); }
    bool EndObject(rapidjson::SizeType) { return builder_.endObject(); }
    bool StartArray() { return builder_.startArray(); }
    bool EndArray(rapidjson::SizeType) { return builder_.endArray(); }
    // With numbers read as text, the reader never calls these.
    bool Default() { return false; }

private:
    FlatJsonBuilder& builder_;
};

namespace {
void appendValue(FlatJsonBuilder& builder, const QJsonValue& value);

void appendObject(FlatJsonBuilder& builder, const QJsonObject& object)
{
    builder.startObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QByteArray key = it.key().toUtf8();
        builder.key(key.constData(), std::size_t(key.size()));
        appendValue(builder, it.value());
    }
    builder.endObject();
}

void appendValue(FlatJsonBuilder& builder, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        builder.boolean(value.toBool());
        break;
    case QJsonValue::Double:
        builder.number(value.toDouble(), JsonScalar::exactIntegerOf(value));
        break;
    case QJsonValue::String: {
        const QByteArray text = value.toString().toUtf8();
        builder.string(text.constData(), std::size_t(text.size()));
        break;
    }
    case QJsonValue::Array:
        builder.startArray();
        for (const QJsonValue& element : value.toArray())
            appendValue(builder, element);
        builder.endArray();
        break;
    case QJsonValue::Object:
        appendObject(builder, value.toObject());
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        builder.null();
        break;
    }
}
}

std::optional<FlatJson> FlatJson::parse(const QByteArray& body)
{
    // QJsonDocument skips a byte-order mark.
    const qsizetype start = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The reader stops at a NUL, which a QByteArray always has after its bytes.
    if (!isCleanUtf8(QByteArrayView(body).sliced(start)) || body.size() >= std::numeric_limits<qint32>::max())
        return std::nullopt;
    QByteArray text = body;
    text.detach();
    FlatJsonBuilder builder(std::move(text), maximumDepth);
    FlatJsonReader handler(builder);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(builder.inPlace() + start);
    const rapidjson::ParseResult result
        = reader.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag>(stream, handler);
    if (result.IsError() || !builder.complete())
        return std::nullopt;
    FlatJson document = builder.take();
    if (holdsEncodedSurrogate(document.text_))
        return std::nullopt;
    return document;
}

FlatJson FlatJson::fromObject(const QJsonObject& object)
{
    FlatJsonBuilder builder(std::numeric_limits<std::size_t>::max());
    appendObject(builder, object);
    return builder.take();
}

bool FlatJson::keyIs(const Member& member, QLatin1StringView key, quint32 hash) const
{
    return member.hash == hash && member.keyLength == quint32(key.size())
           && std::memcmp(text_.constData() + member.keyOffset, key.data(), std::size_t(key.size())) == 0;
}

std::optional<FlatJson::Index> FlatJson::member(Index object, QLatin1StringView key, quint32 hash) const
{
    const Node& node = nodes_[object];
    if (node.kind != Kind::Object)
        return std::nullopt;
    if (node.slotsMask == 0) {
        for (quint32 i = node.size; i-- > 0;) {
            const Member& candidate = members_[node.offset + i];
            if (keyIs(candidate, key, hash))
                return candidate.value;
        }
        return std::nullopt;
    }
    const qint32* keyIndex = slots_.data() + node.slotsOffset;
    for (quint32 slot = hash & node.slotsMask;; slot = (slot + 1) & node.slotsMask) {
        if (keyIndex[slot] < 0)
            return std::nullopt;
        const Member& candidate = members_[quint32(keyIndex[slot])];
        if (keyIs(candidate, key, hash))
            return candidate.value;
    }
}

JsonScalar FlatJson::scalar(Index node) const
{
    const Node& value = nodes_[node];
    JsonScalar scalar;
    scalar.kind = value.kind;
    switch (value.kind) {
    case Kind::Bool:
        scalar.boolean = value.boolean;
        break;
    case Kind::Number:
        scalar.number = numbers_[value.offset].value;
        scalar.exactInteger = numbers_[value.offset].exactInteger;
        break;
    case Kind::String:
        scalar.text = QUtf8StringView(text_.constData() + value.offset, value.size);
        break;
    default:
        break;
    }
    return scalar;
}
