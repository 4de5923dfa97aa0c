#pragma once
// A journal's sale offered after the login, taken on by "Print and send", whose screen leaves
// while the look-up that comes first is out, and what its receipt takes of the shared state:
// what the delivery and advance tests share.

#include "AlertRecorder.h"
#include "FakeHttpServer.h"
#include "GuiTestHelpers.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "printing/PrintTexts.h"
#include "sale/PendingSalesJournal.h"

#include <QTest>
#include <optional>

namespace optical_testing {

using testing_support::AlertRecorder;
using testing_support::FakeHttpServer;

// The offer is showing on `navigation`'s screen: "Print and send" is tapped and, while its
// look-up of `receiptsPath` is held, another screen from the menu takes the offer's place. Back
// once the look-up has answered and one alert has come of it (the only one recorded).
inline void printAndSendThenLeave(NavigationController* navigation, FakeHttpServer& server, const QByteArray& receiptsPath)
{
    QTRY_COMPARE(AlertRecorder::instance().last().title, localized("PendingSaleTitle"));
    QVERIFY(AlertRecorder::instance().tap(localized("Print and send")));
    QVERIFY(server.waitForRequestTo(receiptsPath));
    navigation->setViewControllers({new ViewController});
    testing_support::flushEvents();
    AlertRecorder::instance().clear();
    QVERIFY(server.releaseHeld());
    QTRY_COMPARE(AlertRecorder::instance().alerts().size(), 1);
    testing_support::flushEvents();
}

// The staff were told once, by a notice, that `entry`'s sale was not closed; the journal still
// holds it, its receipt not recorded.
inline void toldNotClosedAndKept(const PendingSalesJournal::Entry& entry)
{
    const QList<AlertRecorder::Entry> told = AlertRecorder::instance().alerts();
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().isNotice());
    QCOMPARE(told.first().title,
             localized("PendingSaleNotClosed").arg(qint64(entry.sale.value(QLatin1String("transactionNumber")).toDouble())));
    const QList<PendingSalesJournal::Entry> left = PendingSalesJournal::entries();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, entry.id);
    QVERIFY(!left.first().receiptNumbersRecorded);
}

// What a receipt going to the printer now takes of the shared state, read as the drivers read
// it: the ticket line of its trailer, the transaction its barcode encodes (-1: none read), its
// customer's fiscal code and its lottery code.
struct ReceiptStanding
{
    QString ticketLine;
    qint64 barcodeTransaction = -1;
    std::optional<QString> fiscalCode;
    std::optional<QString> lotteryCode;

    static ReceiptStanding now(printtext::TicketLine style)
    {
        const StateController& state = StateController::shared();
        // "41", the store (4 digits), the register (2), the day (yyMMdd), the transaction, "0".
        const QString barcode = state.receiptBarcode();
        bool read = false;
        const qint64 number = barcode.mid(14, barcode.size() - 15).toLongLong(&read);
        return {printtext::ticketLine(style), read ? number : -1, state.contactFiscalCodeForTransaction, state.lotteryCode};
    }
};

} // namespace optical_testing
