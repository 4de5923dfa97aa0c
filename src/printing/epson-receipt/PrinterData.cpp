/*
 * Answers which receipt-printer series can be picked for a maker and printer type, and how many
 * characters per line their fonts give. Both lookups read one static table, so the same index in
 * the two results means the same series.
 */
#include "printing/epson-receipt/PrinterData.h"

#include "backoffice/SettingsController.h"

namespace {
struct Series
{
    const char* name;
    QList<int> columns;
};

const QList<Series>& series()
{
    // A row's position is the series code kept in the settings, so a row put in before "TM-M30"
    // would turn a saved 1 into another series.
    static const QList<Series> table = {
        {"TM-M10", {35, 42, 46}},
        {"TM-M30", {48, 57, 64}},
        {"TM-P20", {32, 42, 42, 38, 48}},
        {"TM-P60", {35, 42, 52}},
        {"TM-P60II", {36, 43, 54}},
        {"TM-P80", {36, 43, 54}},
        {"TM-T20", {48, 64}},
        {"TM-T60", {52, 42, 35}},
        {"TM-T70", {56, 42}},
        {"TM-T81", {42, 56}},
        {"TM-T82", {48, 64}},
        {"TM-T83", {48, 64}},
        {"TM-T88", {42, 56}},
        {"TM-T90", {56, 42}},
        {"TM-T90KP", {56, 42}},
        {"TM-U220", {40, 42, 33, 35}},
        {"TM-U330", {40, 42}},
        {"TM-L90", {48, 64}},
        {"TM-H6000", {42, 56}},
    };
    return table;
}

bool isReceiptPrinter(const QString& maker, qint64 printerType)
{
    return maker == SettingsController::epsonIntelligentNonFiscal && printerType == 1;
}
}

QStringList PrinterData::printerSeriesNames(const QString& maker, qint64 printerType)
{
    QStringList names;
    if (!isReceiptPrinter(maker, printerType))
        return names;
    for (const Series& entry : series())
        names << QLatin1String(entry.name);
    return names;
}

QList<QList<int>> PrinterData::printerSeriesColumns(const QString& maker, qint64 printerType)
{
    // One empty list instead of no list: index 0 can still be read here, while printerSeriesNames
    // returns nothing at all.
    if (!isReceiptPrinter(maker, printerType))
        return {QList<int>()};
    static const QList<QList<int>> columns = [] {
        QList<QList<int>> lists;
        for (const Series& entry : series())
            lists << entry.columns;
        return lists;
    }();
    return columns;
}
