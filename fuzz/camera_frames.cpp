// The camera's code reader on arbitrary frames: the first four bytes give the frame's width
// and height (up to 255 each, zero included), the fifth its pixel format, the sixth the codes
// looked for (one bit each); the rest fills its pixels, row after row.
#include "FuzzSupport.h"

#include "platform/MachineCode.h"

#include <QImage>
#include <cstring>

namespace {
const QImage::Format cameraFrameFormats[] = {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Grayscale8,
                                             QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_Mono,
                                             QImage::Format_RGB16, QImage::Format_Grayscale16};
const CodeType cameraCodeTypes[] = {CodeType::EAN8, CodeType::EAN13, CodeType::PDF417, CodeType::Code39,
                                    CodeType::Code128, CodeType::UPCE, CodeType::Code93, CodeType::QR};
}

BREVAN_FUZZ_TARGET
{
    constexpr size_t header = 6;
    if (size < header)
        return 0;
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
    (void)MachineCodes::read(frame, types);
    return 0;
}
