/*
 * Turns camera frames, and the codes found in them, into length-prefixed binary messages and back.
 * A frame message from writeFrame is cut out of the receiver's byte stream by takeMessage;
 * answerFrame then parses it, runs the decoder and builds the codes message that readCodes parses.
 * The writers put a four-byte length in front, while the readers expect the body without it. Both
 * readers check each field before using it and refuse a body with bytes missing or left over.
 */
#include "platform/CodeReaderMessages.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace CodeReaderMessages {
// Within the namespace: the helpers' names stay clear of other files of a unity batch.
namespace {

// The pixel formats a frame travels in as it is; any other goes as grey. Formats with a colour
// table (indexed, mono) are among the others: their pixels mean nothing without it.
constexpr QImage::Format kTravellingFormats[] = {
    QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGB32,
    QImage::Format_ARGB32,     QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
    QImage::Format_BGR888,     QImage::Format_RGB16,      QImage::Format_RGBX8888,
    QImage::Format_RGBA8888,
};

// A type's position here is its number in a codes message and its bit in a frame's type byte, so
// both sides need the same order. EAN13, at position 1, travels as number 1 or as bit value 2.
constexpr CodeType kCodeTypes[] = {CodeType::EAN8,    CodeType::EAN13, CodeType::PDF417, CodeType::Code39,
                                   CodeType::Code128, CodeType::UPCE,  CodeType::Code93, CodeType::QR};
static_assert(std::size(kCodeTypes) <= 8, "the code types travel as one byte of bits");

// The parameter is an int so that an unchecked byte from a message can be compared before it is
// cast to the enum.
bool travels(int format)
{
    return std::any_of(std::begin(kTravellingFormats), std::end(kTravellingFormats),
                       [format](QImage::Format travelling) { return int(travelling) == format; });
}

// The frame as grey. A colour table shorter than its indices reach is filled out with black
// first: Qt's conversion would read past its end.
QImage greyOf(const QImage& frame)
{
    const bool indexed = frame.format() == QImage::Format_Indexed8 || frame.format() == QImage::Format_Mono
        || frame.format() == QImage::Format_MonoLSB;
    // Depth 8 needs 256 entries and depth 1 needs 2, so an Indexed8 frame with 16 colours gets 240
    // black ones added.
    if (indexed && frame.colorCount() < (1 << frame.depth())) {
        QList<QRgb> table = frame.colorTable();
        table.resize(1 << frame.depth(), qRgb(0, 0, 0));
        QImage padded = frame;
        padded.setColorTable(table);
        return padded.convertToFormat(QImage::Format_Grayscale8);
    }
    return frame.convertToFormat(QImage::Format_Grayscale8);
}

// Gives -1 for a type outside the table; the writers leave such types out.
int codeTypeNumber(CodeType type)
{
    for (int number = 0; number < int(std::size(kCodeTypes)); ++number) {
        if (kCodeTypes[number] == type)
            return number;
    }
    return -1;
}

// Big-endian numbers appended to a message.
class Writer
{
public:
    void u8(quint8 value) { bytes_.append(char(value)); }
    void u32(quint32 value)
    {
        // The number 258 becomes the bytes 0, 0, 1, 2.
        char big[4];
        qToBigEndian(value, big);
        bytes_.append(big, 4);
    }
    void raw(const char* data, qsizetype size) { bytes_.append(data, size); }
    void reserve(qsizetype size) { bytes_.reserve(size); }

    // The message with its length in front.
    QByteArray message() const
    {
        QByteArray whole;
        whole.reserve(4 + bytes_.size());
        char big[4];
        qToBigEndian(quint32(bytes_.size()), big);
        whole.append(big, 4);
        whole.append(bytes_);
        return whole;
    }

private:
    QByteArray bytes_;
};

// Reads a message's body front to back; every read checks what is left first.
class Reader
{
public:
    explicit Reader(const QByteArray& body) : body_(body) {}

    bool u8(quint8& value)
    {
        if (left() < 1)
            return false;
        value = quint8(body_.at(at_++));
        return true;
    }
    bool u32(quint32& value)
    {
        if (left() < 4)
            return false;
        value = qFromBigEndian<quint32>(body_.constData() + at_);
        at_ += 4;
        return true;
    }
    // `size` bytes, not copied; null when fewer are left.
    const char* raw(qsizetype size)
    {
        // A negative size must be refused here, as it would pass the comparison with left() and
        // move the position backwards.
        if (size < 0 || left() < size)
            return nullptr;
        const char* bytes = body_.constData() + at_;
        at_ += size;
        return bytes;
    }
    qsizetype left() const { return body_.size() - at_; }

private:
    // This is a reference, so the body must outlive the reader, and so must any use of the
    // pointers raw() returns.
    const QByteArray& body_;
    qsizetype at_ = 0;
};

// Value cannot be deduced from the arguments, so each caller names it.
template <class Value>
std::optional<Value> refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

bool readHeader(Reader& reader, quint8 kind, const char* what, QString* error)
{
    quint8 readKind = 0;
    quint8 version = 0;
    if (!reader.u8(readKind) || !reader.u8(version)) {
        if (error)
            *error = QStringLiteral("%1: cut short").arg(QLatin1String(what));
        return false;
    }
    if (readKind != kind || version != kVersion) {
        if (error)
            *error = QStringLiteral("%1: kind %2 version %3").arg(QLatin1String(what)).arg(readKind).arg(version);
        return false;
    }
    return true;
}

}

QByteArray writeFrame(const QImage& frame, const QList<CodeType>& types)
{
    quint8 typeBits = 0;
    for (CodeType type : types) {
        const int number = codeTypeNumber(type);
        // A type listed twice sets the same bit again. EAN8 and QR together give 1 + 128 = 129.
        if (number >= 0)
            typeBits |= quint8(1u << number);
    }
    // An empty array means there is nothing to send, which callers must tell apart from a message.
    if (frame.isNull() || typeBits == 0 || frame.width() > kMaxSide || frame.height() > kMaxSide)
        return {};
    const QImage sent = travels(int(frame.format())) ? frame : greyOf(frame);
    if (sent.isNull() || sent.sizeInBytes() > kMaxPixelBytes)
        return {};
    Writer writer;
    writer.reserve(kFrameHeaderBytes + sent.sizeInBytes());
    writer.u8(kFrameKind);
    writer.u8(kVersion);
    writer.u32(quint32(sent.width()));
    writer.u32(quint32(sent.height()));
    writer.u8(quint8(sent.format()));
    writer.u32(quint32(sent.bytesPerLine()));
    writer.u8(typeBits);
    // The rows go out with their padding, which is why bytesPerLine is sent too. In an image
    // allocated by Qt, 10 pixels of RGB888 fill 30 bytes of a 32-byte row.
    writer.raw(reinterpret_cast<const char*>(sent.constBits()), sent.sizeInBytes());
    return writer.message();
}

std::optional<FrameRequest> readFrame(const QByteArray& body, QString* error)
{
    Reader reader(body);
    if (!readHeader(reader, kFrameKind, "frame", error))
        return std::nullopt;
    quint32 width = 0;
    quint32 height = 0;
    quint8 format = 0;
    quint32 bytesPerLine = 0;
    quint8 typeBits = 0;
    if (!reader.u32(width) || !reader.u32(height) || !reader.u8(format) || !reader.u32(bytesPerLine)
        || !reader.u8(typeBits))
        return refuse<FrameRequest>(error, QStringLiteral("frame: cut short"));
    if (width == 0 || height == 0 || width > quint32(kMaxSide) || height > quint32(kMaxSide))
        return refuse<FrameRequest>(error, QStringLiteral("frame: size %1 x %2").arg(width).arg(height));
    if (!travels(format))
        return refuse<FrameRequest>(error, QStringLiteral("frame: pixel format %1").arg(format));
    if (typeBits == 0)
        return refuse<FrameRequest>(error, QStringLiteral("frame: no code type"));
    const QImage::Format pixelFormat = QImage::Format(format);
    // All in 64 bits: the sides are at most 8192, the bytes per line anything up to 2^32.
    const qint64 rowBytes = (qint64(width) * QImage::toPixelFormat(pixelFormat).bitsPerPixel() + 7) / 8;
    const qint64 pixelBytes = qint64(bytesPerLine) * qint64(height);
    // Ten pixels of RGB888 need (10 * 24 + 7) / 8 = 30 bytes. With a shorter line, the copy of the
    // last row would read past the end of the body.
    if (qint64(bytesPerLine) < rowBytes || pixelBytes > kMaxPixelBytes)
        return refuse<FrameRequest>(error, QStringLiteral("frame: %1 bytes per line").arg(bytesPerLine));
    // The exact match is what lets the row loop below use raw() without checking for null.
    if (reader.left() != pixelBytes)
        return refuse<FrameRequest>(
            error, QStringLiteral("frame: %1 bytes of pixels, %2 expected").arg(reader.left()).arg(pixelBytes));
    FrameRequest request;
    request.frame = QImage(int(width), int(height), pixelFormat);
    if (request.frame.isNull())
        return refuse<FrameRequest>(error, QStringLiteral("frame: no memory for %1 x %2").arg(width).arg(height));
    // Rows are copied one at a time because the sender's line length may differ from the new
    // image's. raw() steps over the whole line, while only the pixel bytes are copied.
    for (quint32 y = 0; y < height; ++y)
        std::memcpy(request.frame.scanLine(int(y)), reader.raw(bytesPerLine), size_t(rowBytes));
    // The types come back in table order and without duplicates, whatever order the sender listed
    // them in.
    for (int number = 0; number < int(std::size(kCodeTypes)); ++number) {
        if (typeBits & (1u << number))
            request.types.append(kCodeTypes[number]);
    }
    return request;
}

QByteArray writeCodes(const QList<MachineReadableCode>& codes)
{
    QList<MachineReadableCode> sent;
    for (const MachineReadableCode& code : codes) {
        if (sent.size() == kMaxCodes)
            break;
        // A code with an unknown type or too long a text is dropped and does not use up a place
        // under kMaxCodes. The length counts UTF-8 bytes, not characters.
        if (codeTypeNumber(code.type) < 0 || (code.text && code.text->toUtf8().size() > kMaxTextBytes))
            continue;
        sent.append(code);
    }
    Writer writer;
    writer.u8(kCodesKind);
    writer.u8(kVersion);
    writer.u8(quint8(sent.size()));
    for (const MachineReadableCode& code : sent) {
        const QByteArray text = code.text ? code.text->toUtf8() : QByteArray();
        writer.u8(quint8(codeTypeNumber(code.type)));
        // The flag keeps a code without text apart from one whose text is empty, since both have
        // length 0.
        writer.u8(code.text ? 1 : 0);
        writer.u32(quint32(text.size()));
        writer.raw(text.constData(), text.size());
    }
    return writer.message();
}

std::optional<QList<MachineReadableCode>> readCodes(const QByteArray& body, QString* error)
{
    using Codes = QList<MachineReadableCode>;
    Reader reader(body);
    if (!readHeader(reader, kCodesKind, "codes", error))
        return std::nullopt;
    quint8 count = 0;
    if (!reader.u8(count))
        return refuse<Codes>(error, QStringLiteral("codes: cut short"));
    if (count > kMaxCodes)
        return refuse<Codes>(error, QStringLiteral("codes: %1 of them").arg(count));
    Codes codes;
    for (int index = 0; index < count; ++index) {
        quint8 type = 0;
        quint8 hasText = 0;
        quint32 length = 0;
        if (!reader.u8(type) || !reader.u8(hasText) || !reader.u32(length))
            return refuse<Codes>(error, QStringLiteral("codes: cut short"));
        // The type is used as an index into the table below, so it has to be checked first. A
        // length without text is a contradiction and is refused as well.
        if (type >= std::size(kCodeTypes) || hasText > 1 || length > quint32(kMaxTextBytes)
            || (!hasText && length != 0))
            return refuse<Codes>(error, QStringLiteral("codes: code %1 out of range").arg(index));
        // For length 0 this is a non-null pointer even at the end of the body, so null does mean
        // missing bytes.
        const char* text = reader.raw(qsizetype(length));
        if (!text)
            return refuse<Codes>(error, QStringLiteral("codes: cut short"));
        MachineReadableCode code;
        code.type = kCodeTypes[type];
        if (hasText) {
            // Stateless makes a character cut off at the end an error instead of holding it back
            // for a next call.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The conversion happens when the result becomes a QString; with auto, hasError()
            // would be asked before any decoding.
            const QString decoded = utf8(QByteArrayView(text, qsizetype(length)));
            if (utf8.hasError())
                return refuse<Codes>(error, QStringLiteral("codes: code %1 is not UTF-8").arg(index));
            code.text = decoded;
        }
        codes.append(code);
    }
    if (reader.left() != 0)
        return refuse<Codes>(error, QStringLiteral("codes: %1 bytes after the last").arg(reader.left()));
    return codes;
}

std::optional<QByteArray> answerFrame(const QByteArray& body, const Decode& decode, QString* error)
{
    const std::optional<FrameRequest> request = readFrame(body, error);
    if (!request)
        return std::nullopt;
    // Finding no codes still yields a message with count 0, so nullopt tells the caller that the
    // request itself could not be read.
    return writeCodes(decode(request->frame, request->types));
}

// Call this repeatedly until it stops returning Message, as one read may bring several. With
// length 10 and 17 bytes in the stream, 4 + 10 are removed and 3 stay for the next call.
// Incomplete leaves the stream as it is, to be appended to.
Take takeMessage(QByteArray& stream, qsizetype maxBody, QByteArray& body)
{
    if (stream.size() < 4)
        return Take::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(stream.constData());
    // The length is judged before the body has arrived, so an oversized message is refused without
    // buffering it. Nothing is removed, so another call on the same stream gives Broken again.
    if (length == 0 || qint64(length) > qint64(maxBody))
        return Take::Broken;
    if (stream.size() - 4 < qsizetype(length))
        return Take::Incomplete;
    body = stream.mid(4, qsizetype(length));
    stream.remove(0, 4 + qsizetype(length));
    return Take::Message;
}

}
