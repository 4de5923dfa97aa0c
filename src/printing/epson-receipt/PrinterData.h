#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The receipt-printer series the settings offer and the characters per line of each of their
// fonts. A series' position is the series code the settings keep and the printer is made with.
class PrinterData
{
public:
    // The series of "EPSON INTELLIGENT (NON FISCAL)" with printer type 1 (receipt printer);
    // empty for any other maker (compared exactly) or type.
    static QStringList printerSeriesNames(const QString& maker, qint64 printerType);
    // Per series, in the same order, the characters per line by font (font 1 first); one empty
    // list for any other maker or type.
    static QList<QList<int>> printerSeriesColumns(const QString& maker, qint64 printerType);
};
