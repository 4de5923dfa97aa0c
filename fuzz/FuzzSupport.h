#pragma once
// What the fuzz targets share. Each target gives its body after BREVAN_FUZZ_TARGET (the input
// is `data`, `size`); the support makes the Qt application (offscreen) that the readers expect,
// points settings and data folders into a temporary folder of the run, and times each input:
// one that takes over 100 ms of processor time (BREVAN_FUZZ_SLOW_MS) twice in a row is a
// finding and stops the run.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#define BREVAN_FUZZ_TARGET int brevanFuzzInput(const uint8_t* data, size_t size)

int brevanFuzzInput(const uint8_t* data, size_t size);

namespace fuzzing {

// The input as bytes, without copying (valid while the call lasts).
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input as text, as the readers get text from a device or a reply: UTF-8, broken
// sequences replaced.
inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A folder of this run, emptied of nothing: for readers that read files.
QString scratchFolder();

}
