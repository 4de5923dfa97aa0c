#pragma once
#include "platform/MachineCode.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The messages between the app and its code reader process (brevan-codereader), which decodes
// camera frames where a crash of the code library cannot reach the app.
//
// Every message is a 4-byte big-endian length and that many bytes: a kind, the version, then
//   a frame:  width, height (32 bits each), pixel format (8 bits), bytes per line (32 bits),
//             the code types looked for (8 bits, one per CodeType), the rows of pixels;
//   codes:    their count (8 bits), then each code's type (8 bits), whether it has text (8 bits),
//             its UTF-8 text's length (32 bits) and the text.
// All numbers are big-endian. The readers refuse a message that is short, long, of another kind
// or version, or holds a number out of range: a message never decides how much is read.
namespace CodeReaderMessages {

constexpr quint8 kVersion = 1;
constexpr quint8 kFrameKind = 0x46;     // 'F'
constexpr quint8 kCodesKind = 0x43;     // 'C'

constexpr int kMaxSide = 8192;
constexpr qsizetype kMaxPixelBytes = 64 * 1024 * 1024;
constexpr qsizetype kFrameHeaderBytes = 2 + 4 + 4 + 1 + 4 + 1;
constexpr qsizetype kMaxFrameMessage = kFrameHeaderBytes + kMaxPixelBytes;
constexpr int kMaxCodes = 8;
constexpr qsizetype kMaxTextBytes = 8192;
constexpr qsizetype kMaxCodesMessage = 3 + kMaxCodes * (6 + kMaxTextBytes);

struct FrameRequest
{
    QImage frame;
    QList<CodeType> types;
};

// The frame and the types as one whole message, length first. A frame of a pixel format that does
// not travel goes as grey; empty when there is nothing to read (no picture, no type) or the frame
// is over the limits.
QByteArray writeFrame(const QImage& frame, const QList<CodeType>& types);
// The frame of a message's body (what follows the length); null on anything out of order.
std::optional<FrameRequest> readFrame(const QByteArray& body, QString* error = nullptr);

// The codes as one whole message, length first: the first kMaxCodes, less any whose text is over
// kMaxTextBytes (a text cut short would be another code).
QByteArray writeCodes(const QList<MachineReadableCode>& codes);
// The codes of a message's body; null on anything out of order.
std::optional<QList<MachineReadableCode>> readCodes(const QByteArray& body, QString* error = nullptr);

// The code reader process's work on one message: the codes that `decode` finds in the frame of
// `body`, as a whole answer; null when the body is no frame (the helper then stops: the app
// sends none such, and what follows cannot be trusted).
using Decode = std::function<QList<MachineReadableCode>(const QImage&, const QList<CodeType>&)>;
std::optional<QByteArray> answerFrame(const QByteArray& body, const Decode& decode, QString* error = nullptr);

enum class Take { Incomplete, Message, Broken };
// Takes the first whole message off the front of `stream` into `body` (without its length).
// Incomplete while its bytes have not all come; Broken when the length is zero or over
// `maxBody`: the stream cannot be followed any more.
Take takeMessage(QByteArray& stream, qsizetype maxBody, QByteArray& body);

}
