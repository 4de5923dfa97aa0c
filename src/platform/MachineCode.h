#pragma once
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>
#include <optional>

// The kinds of machine-readable code the camera recognises.
enum class CodeType { EAN8, EAN13, PDF417, Code39, Code128, UPCE, Code93, QR };

// One code found in a picture. A code whose content is not text (a QR code of raw bytes) has
// no text.
struct MachineReadableCode
{
    CodeType type = CodeType::QR;
    std::optional<QString> text;
};

namespace MachineCodes {

// The first code of the types asked for that `picture` shows, as a list of at most one; empty
// when there is none or the picture is empty. Safe to call on any thread.
QList<MachineReadableCode> read(const QImage& picture, const QList<CodeType>& types);

// `text` drawn as a code of `type`, black on a white margin, at least `size` where the code
// allows; a null picture when the text cannot be written so (letters in an EAN code, say).
QImage draw(const QString& text, CodeType type, const QSize& size);
// A linear code (EAN, UPC, Code 39, 93, 128) drawn to fill exactly `size`: the widest whole
// number of pixels per module that leaves the quiet zone of `quietModules` modules on each
// side inside the picture, bars the full height, centred on white. Null when even one pixel
// per module does not fit, or the text cannot be written as that code: a squeezed code reads
// back wrong, or as part of itself.
QImage drawFitted(const QString& text, CodeType type, const QSize& size, int quietModules = 10);
// A QR code holding raw bytes rather than text.
QImage drawBytes(const QByteArray& bytes, const QSize& size);

// "EAN-13", "QR" and so on, for the console.
QString typeName(CodeType type);

}
