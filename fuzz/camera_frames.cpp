// The camera's code reader process and its messages. The first byte picks what the rest is:
//   even: what the helper reads on its input, message after message, each handled as the helper
//         does (its frame read, the codes of a stand-in decoder written back) and also read as
//         an answer, as the app reads the helper's output; codes read are written again and
//         must read back the same;
//   odd:  a frame as a camera gives it (width and height up to 255 each, zero included, with
//         a flag each, eight pixel formats, the codes looked for, then the rows of pixels),
//         written as a message and read back: the same frame, or its grey picture.
// The code library's own decoder is left out: it crashes on some frames (findings/), and that
// is why it runs in a process of its own.
#include "FuzzSupport.h"

#include "platform/CodeReaderMessages.h"

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const QImage::Format cameraFrameFormats[] = {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Grayscale8,
                                             QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Mono,
                                             QImage::Format_RGB16, QImage::Format_Grayscale16};
const CodeType cameraCodeTypes[] = {CodeType::EAN8, CodeType::EAN13, CodeType::PDF417, CodeType::Code39,
                                    CodeType::Code128, CodeType::UPCE, CodeType::Code93, CodeType::QR};

[[noreturn]] void cameraFault(const char* what)
{
    std::fprintf(stderr, "==brevan-fuzz== %s\n", what);
    std::abort();
}

// Codes made up from a frame's first row, as a decoder might find them: a count, then each
// code's type, whether it has text and its text, raw bytes read as UTF-8.
QList<MachineReadableCode> standInDecode(const QImage& frame, const QList<CodeType>& types)
{
    QList<MachineReadableCode> codes;
    if (frame.isNull() || types.isEmpty())
        return codes;
    const qsizetype rowBytes = (qsizetype(frame.width()) * frame.depth() + 7) / 8;
    const QByteArray row(reinterpret_cast<const char*>(frame.constScanLine(0)), rowBytes);
    const int count = row.isEmpty() ? 0 : uchar(row.at(0)) % (CodeReaderMessages::kMaxCodes + 3);
    for (int i = 0; i < count; ++i) {
        MachineReadableCode code;
        code.type = types.at(i % types.size());
        const qsizetype from = qMin<qsizetype>(row.size(), 1 + i * 7);
        const QByteArray text = row.mid(from, i * 5);
        if (i % 3 != 1)
            code.text = QString::fromUtf8(text);
        codes.append(code);
    }
    return codes;
}

bool sameCodes(const QList<MachineReadableCode>& a, const QList<MachineReadableCode>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).type != b.at(i).type || a.at(i).text != b.at(i).text)
            return false;
    }
    return true;
}

// Codes written must read back as written (less those the writer leaves out).
void checkCodesTravel(const QList<MachineReadableCode>& codes)
{
    QList<MachineReadableCode> kept;
    for (const MachineReadableCode& code : codes) {
        if (kept.size() < CodeReaderMessages::kMaxCodes
            && (!code.text || code.text->toUtf8().size() <= CodeReaderMessages::kMaxTextBytes))
            kept.append(code);
    }
    const QByteArray message = CodeReaderMessages::writeCodes(codes);
    QByteArray stream = message;
    QByteArray body;
    if (CodeReaderMessages::takeMessage(stream, CodeReaderMessages::kMaxCodesMessage, body)
            != CodeReaderMessages::Take::Message
        || !stream.isEmpty())
        cameraFault("written codes are not one whole message");
    const auto read = CodeReaderMessages::readCodes(body);
    if (!read || !sameCodes(*read, kept))
        cameraFault("written codes read back otherwise");
}

void helperInput(const QByteArray& input)
{
    QByteArray stream = input;
    for (;;) {
        QByteArray body;
        if (CodeReaderMessages::takeMessage(stream, CodeReaderMessages::kMaxFrameMessage, body)
            != CodeReaderMessages::Take::Message)
            return;
        if (const auto answer = CodeReaderMessages::answerFrame(body, standInDecode)) {
            QByteArray answerStream = *answer;
            QByteArray answerBody;
            if (CodeReaderMessages::takeMessage(answerStream, CodeReaderMessages::kMaxCodesMessage, answerBody)
                    != CodeReaderMessages::Take::Message
                || !CodeReaderMessages::readCodes(answerBody))
                cameraFault("the helper's answer does not read");
        }
        if (const auto codes = CodeReaderMessages::readCodes(body))
            checkCodesTravel(*codes);
    }
}

void cameraFrame(const uint8_t* data, size_t size)
{
    constexpr size_t header = 6;
    if (size < header)
        return;
    const int width = data[0] % 2 ? data[1] : data[1] / 8;
    const int height = data[2] % 2 ? data[3] : data[3] / 8;
    const QImage::Format format = cameraFrameFormats[data[4] % std::size(cameraFrameFormats)];
    QImage frame(width, height, format);
    if (!frame.isNull()) {
        if (format == QImage::Format_Indexed8)
            frame.setColorCount(0); // a palette the frame does not fill
        frame.fill(0);
        // The rows come packed one after another, as a camera hands them over.
        const qsizetype rowBytes = (qsizetype(width) * frame.depth() + 7) / 8;
        const uint8_t* pixels = data + header;
        size_t left = size - header;
        for (int y = 0; y < height && left > 0; ++y) {
            const size_t bytes = std::min<size_t>(static_cast<size_t>(rowBytes), left);
            std::memcpy(frame.scanLine(y), pixels, bytes);
            pixels += bytes;
            left -= bytes;
        }
    }
    QList<CodeType> types;
    for (unsigned bit = 0; bit < std::size(cameraCodeTypes); ++bit) {
        if (data[5] & (1u << bit))
            types.append(cameraCodeTypes[bit]);
    }
    const QByteArray message = CodeReaderMessages::writeFrame(frame, types);
    if (message.isEmpty()) {
        if (!frame.isNull() && !types.isEmpty())
            cameraFault("a small frame was not written");
        return;
    }
    QByteArray stream = message;
    QByteArray body;
    if (CodeReaderMessages::takeMessage(stream, CodeReaderMessages::kMaxFrameMessage, body)
            != CodeReaderMessages::Take::Message
        || !stream.isEmpty())
        cameraFault("a written frame is not one whole message");
    const auto request = CodeReaderMessages::readFrame(body);
    if (!request)
        cameraFault("a written frame does not read");
    // Indexed and mono frames go grey, indices past their colour table black.
    QImage expected = frame;
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
        QList<QRgb> table = frame.colorTable();
        table.resize(1 << frame.depth(), qRgb(0, 0, 0));
        expected.setColorTable(table);
        expected = expected.convertToFormat(QImage::Format_Grayscale8);
    }
    if (request->types != types || request->frame != expected)
        cameraFault("a written frame reads back otherwise");
    checkCodesTravel(standInDecode(request->frame, request->types));
}
}

BREVAN_FUZZ_TARGET
{
    if (size < 1)
        return 0;
    if (data[0] % 2)
        cameraFrame(data + 1, size - 1);
    else
        helperInput(fuzzing::bytes(data + 1, size - 1));
    return 0;
}
