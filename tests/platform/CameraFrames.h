#pragma once
// Frames and helpers shared by the camera's tests (CameraCaptureTests, CodeReaderTests).
#include "platform/MachineCode.h"

#include <QFile>
#include <QImage>
#include <QMetaType>
#include <QPainter>
#include <QStringList>
#include <cstring>

Q_DECLARE_METATYPE(CodeType)

namespace camera_frames {

inline const QList<CodeType> kEveryType = {CodeType::EAN8,    CodeType::EAN13,  CodeType::PDF417, CodeType::Code39,
                                           CodeType::Code128, CodeType::UPCE,   CodeType::Code93, CodeType::QR};

// "EAN-13:5901234123457 QR:…", or empty: the codes as one text to compare.
inline QString describe(const QList<MachineReadableCode>& codes)
{
    QStringList parts;
    for (const MachineReadableCode& code : codes)
        parts.append(MachineCodes::typeName(code.type) + QLatin1Char(':') + code.text.value_or(QStringLiteral("<no text>")));
    return parts.join(QLatin1Char(' '));
}

// A camera frame: the code in the middle of a larger grey picture.
inline QImage frameShowing(const QImage& code, const QSize& size = QSize(640, 480))
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(200, 200, 200));
    QPainter painter(&frame);
    painter.drawImage((frame.width() - code.width()) / 2, (frame.height() - code.height()) / 2, code);
    return frame;
}

// The 248×50 grey frame on which the code library's PDF417 decoder reads a wild address (an
// input of the camera_frames fuzz target as it was then: width and height with a flag each,
// pixel format, code types, then the rows of pixels; the rows it does not fill are black).
inline QImage pdf417CrashFrame()
{
    QFile file(QStringLiteral(FUZZ_FINDINGS_DIR "/camera_frames-pdf417-segv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray input = file.readAll();
    if (input.size() < 6)
        return {};
    const auto byte = [&](int at) { return int(uchar(input.at(at))); };
    const int width = byte(0) % 2 ? byte(1) : byte(1) / 8;
    const int height = byte(2) % 2 ? byte(3) : byte(3) / 8;
    QImage frame(width, height, QImage::Format_Grayscale8);
    frame.fill(0);
    const char* pixels = input.constData() + 6;
    qsizetype left = input.size() - 6;
    for (int y = 0; y < height && left > 0; ++y) {
        const qsizetype bytes = qMin<qsizetype>(width, left);
        std::memcpy(frame.scanLine(y), pixels, size_t(bytes));
        pixels += bytes;
        left -= bytes;
    }
    return frame;
}

}
