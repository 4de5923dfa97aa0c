/*
 * Reads and draws barcodes through zxing-cpp, with one constant table translating between CodeType
 * and the library's formats in both directions. Reading converts the picture to greyscale, lets
 * the library search it and maps the results back. Drawing has two paths: draw and drawBytes leave
 * the scaling to the library through drawContent, while drawFitted asks for the bare modules and
 * scales them itself. Exceptions the library throws while reading or encoding are caught and
 * logged, and the caller gets an empty list or a null picture instead, so results must be tested
 * before use.
 */
#include "platform/MachineCode.h"

// zxing-cpp hands out text as UTF-8 std::string with this.
#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QDebug>
#include <algorithm>
#include <exception>

namespace {

struct TypeRow
{
    CodeType type;
    ZXing::BarcodeFormat format;
    const char* name;
};

// Reading, drawing and naming all depend on this table: a CodeType without a row is ignored by
// read, gives a null picture when drawn and has an empty name. Lookups stop at the first match, so
// each type and each format should appear once.
constexpr TypeRow kTypes[] = {
    {CodeType::EAN8, ZXing::BarcodeFormat::EAN8, "EAN-8"},
    {CodeType::EAN13, ZXing::BarcodeFormat::EAN13, "EAN-13"},
    {CodeType::PDF417, ZXing::BarcodeFormat::PDF417, "PDF417"},
    {CodeType::Code39, ZXing::BarcodeFormat::Code39, "Code 39"},
    {CodeType::Code128, ZXing::BarcodeFormat::Code128, "Code 128"},
    {CodeType::UPCE, ZXing::BarcodeFormat::UPCE, "UPC-E"},
    {CodeType::Code93, ZXing::BarcodeFormat::Code93, "Code 93"},
    {CodeType::QR, ZXing::BarcodeFormat::QRCode, "QR"},
};

const TypeRow* rowOf(CodeType type)
{
    for (const TypeRow& row : kTypes) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

const TypeRow* rowOf(ZXing::BarcodeFormat format)
{
    for (const TypeRow& row : kTypes) {
        if (row.format == format)
            return &row;
    }
    return nullptr;
}

QImage pictureOf(const ZXing::BitMatrix& matrix)
{
    QImage picture(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        // Rows are addressed through scanLine because QImage pads each to a multiple of four
        // bytes: a picture 30 pixels wide takes 32 bytes per row. A set module becomes black, 0,
        // and the rest white, 255.
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x)
            line[x] = matrix.get(x, y) ? 0 : 255;
    }
    return picture;
}

template <class Content>
QImage drawContent(const Content& content, ZXing::BarcodeFormat format, const QSize& size,
                   ZXing::CharacterSet encoding = ZXing::CharacterSet::Unknown)
{
    try {
        ZXing::MultiFormatWriter writer(format);
        writer.setMargin(10);
        if (encoding != ZXing::CharacterSet::Unknown)
            writer.setEncoding(encoding);
        // A default QSize is -1 by -1; raising each side to at least 1 asks the writer for its
        // smallest drawing instead of passing on a negative size.
        return pictureOf(writer.encode(content, qMax(1, size.width()), qMax(1, size.height())));
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("Code not drawn: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
}

}

namespace MachineCodes {

QList<MachineReadableCode> read(const QImage& picture, const QList<CodeType>& types)
{
    QList<MachineReadableCode> codes;
    if (picture.isNull() || types.isEmpty())
        return codes;
    ZXing::BarcodeFormats formats;
    for (CodeType type : types) {
        if (const TypeRow* row = rowOf(type))
            formats |= row->format;
    }
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels without copying them, so grey must stay alive and unchanged
    // until ReadBarcodes returns. The row length is passed because padding can make it longer than
    // the width.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // One code is all the camera wants. Looking for more makes the reader merge a 1D code seen
    // on several scan lines, and the library's build checks that merge with an assertion that
    // a real barcode fails: the whole process would abort.
    hints.setMaxNumberOfSymbols(1);
    ZXing::Results results;
    try {
        results = ZXing::ReadBarcodes(view, hints);
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("Code reader failed: %1").arg(QString::fromUtf8(error.what()));
        return codes;
    }
    for (const ZXing::Result& result : results) {
        const TypeRow* row = rowOf(result.format());
        if (!result.isValid() || !row)
            continue;
        MachineReadableCode code;
        code.type = row->type;
        const ZXing::ContentType content = result.contentType();
        // A code with binary content is still reported, with its type but no text, so the caller
        // can tell it from finding nothing.
        if (content != ZXing::ContentType::Binary && content != ZXing::ContentType::UnknownECI) {
            const std::string text = result.text();
            // The length is passed explicitly so that a zero character inside the content does not
            // cut the text short.
            code.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        codes.append(code);
    }
    return codes;
}

QImage draw(const QString& text, CodeType type, const QSize& size)
{
    const TypeRow* row = rowOf(type);
    if (!row)
        return {};
    // Beyond Latin-1 the text travels as UTF-8, announced in the code (where the code allows).
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    return drawContent(text.toStdWString(), row->format, size,
                       latin1 ? ZXing::CharacterSet::Unknown : ZXing::CharacterSet::UTF8);
}

QImage drawFitted(const QString& text, CodeType type, const QSize& size, int quietModules)
{
    // QR and PDF417 are refused because the drawing below repeats the first row of modules over
    // the full height, which is right only for linear codes.
    const TypeRow* row = rowOf(type);
    if (!row || type == CodeType::QR || type == CodeType::PDF417 || text.isEmpty() || size.isEmpty()
        || quietModules < 0)
        return {};
    // Text beyond Latin-1 is refused here, where draw would switch to UTF-8.
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (!latin1)
        return {};
    // One pixel per module and no margin: the picture's first row is the code's modules.
    ZXing::BitMatrix modules;
    try {
        ZXing::MultiFormatWriter writer(row->format);
        writer.setMargin(0);
        modules = writer.encode(text.toStdWString(), 1, 1);
    } catch (const std::exception& error) {
        qInfo().noquote() << QStringLiteral("Code not drawn: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
    const qint64 width = modules.width();
    // An EAN-13 code has 95 modules; with 10 quiet modules on each side it needs 115. A picture
    // 300 pixels wide gives 300 / 115 = 2 pixels per module, and one 110 wide gives 0 and is
    // refused. The 64-bit sum keeps a very large quietModules from overflowing.
    const qint64 pixelsPerModule = width > 0 ? size.width() / (width + 2 * qint64(quietModules)) : 0;
    if (pixelsPerModule < 1)
        return {};
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(255);
    // In the same example the bars take 190 pixels and start at 55, so the quiet zone is wider
    // than the 20 pixels required. When the spare width is odd, the extra pixel falls on the
    // right.
    const int left = int((size.width() - width * pixelsPerModule) / 2);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = picture.scanLine(y);
        for (int module = 0; module < int(width); ++module) {
            if (!modules.get(module, 0))
                continue;
            // The bars stay inside the row because width times pixelsPerModule never exceeds the
            // picture's width.
            uchar* bar = line + left + module * pixelsPerModule;
            std::fill(bar, bar + pixelsPerModule, uchar(0));
        }
    }
    return picture;
}

QImage drawBytes(const QByteArray& bytes, const QSize& size)
{
    // Each byte travels as the character of that number, written unconverted.
    std::wstring content;
    content.reserve(size_t(bytes.size()));
    // The cast through uchar matters where char is signed: byte 0xFF must become character 255,
    // not a negative value widened to something outside the byte range.
    for (char byte : bytes)
        content.push_back(wchar_t(uchar(byte)));
    return drawContent(content, ZXing::BarcodeFormat::QRCode, size, ZXing::CharacterSet::BINARY);
}

QString typeName(CodeType type)
{
    const TypeRow* row = rowOf(type);
    return row ? QString::fromLatin1(row->name) : QString();
}

}
