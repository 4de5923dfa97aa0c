#pragma once
#include "backoffice/IPrinter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// What the settings screen needs of the printing library, beside the drivers of
// PrinterRegistry: the receipt-printer series with the characters per line of each font, and
// the two connection tests that need a driver. The printing library registers them at
// start-up; until then there are no series, and both tests end as if the printer had not
// answered.
class PrinterSettingsServices
{
public:
    // The series names of a maker and printer type, in the order the settings keep their index in.
    using SeriesNames = std::function<QStringList(const QString& maker, qint64 printerType)>;
    // Per series, in the same order: the characters per line of each of its fonts.
    using SeriesColumns = std::function<QList<QList<int>>(const QString& maker, qint64 printerType)>;
    // Opens and closes a session on the Ditron fiscal printer at `address`. Completes once, on
    // the main thread: Printed when both succeeded, NotPrinted when the printer refused,
    // NoReply when it did not answer.
    using DitronConnectionTest = std::function<void(const QString& address, std::function<void(PrintResult)> completion)>;
    // Connects to the receipt printer of the saved settings ("ST_FISCALPRINTER",
    // "ST_PRINTERROWNUMBER") within kConnectionTimeout, reads its status and disconnects.
    // Completes once, on the main thread, with kConnected or kNotConnected. It must not hold
    // the main thread while it waits: the window keeps painting.
    using ReceiptPrinterCheck = std::function<void(std::function<void(int code)> completion)>;

    static constexpr int kConnected = 0;
    static constexpr int kNotConnected = 255;
    static constexpr std::chrono::milliseconds kConnectionTimeout{15000};

    // A null function takes the registration away.
    static void setSeriesNames(SeriesNames names);
    static void setSeriesColumns(SeriesColumns columns);
    static void setDitronConnectionTest(DitronConnectionTest test);
    static void setReceiptPrinterCheck(ReceiptPrinterCheck check);

    // Empty without a registration.
    static QStringList printerSeriesNames(const QString& maker, qint64 printerType);
    // Never empty: one empty list when the maker and type have no series.
    static QList<QList<int>> printerSeriesColumns(const QString& maker, qint64 printerType);

    // The two tests run under the progress overlay ("Please wait...") and the network activity
    // indicator, which are gone when the completion runs. A test whose registration has not
    // answered by the answer deadline ends as without an answer; a later answer is ignored.
    static void testDitronConnection(const QString& address, std::function<void(PrintResult)> completion);
    static void checkReceiptPrinterConnection(std::function<void(int code)> completion);

    // How long the tests wait for their registration: a little beyond the connection timeout.
    static std::chrono::milliseconds answerDeadline();
    // Tests shorten it; zero or less restores the default.
    static void setAnswerDeadline(std::chrono::milliseconds deadline);
};
