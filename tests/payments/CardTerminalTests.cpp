// A card payment on the payment terminal, through the fake back office's terminal service and a
// scripted printer: approved, refused, a protocol error, no answer, and an approval whose
// screens have gone.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "sale/PendingSalesJournal.h"

#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace payments_testing;

// QTest::addColumn and QFETCH carry values by meta type, and the refused-card rows use
// std::optional<bool> as a column. The macro specialises a Qt template, so it has to stand at
// global scope, ahead of the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// A holder that notes the charges in the pending-sales journal, as the cart does.
class JournalHolder : public RecordingHolder
{
public:
    // Holds the notes and the id of the journal entry. Tests read both directly to see what was
    // kept of a charge, and use the id to look the entry up in the journal.
    cardcharges::PayingEntry paying;
    bool noteCardCharge(const CardChargeNote& note) override
    {
        // The result goes straight back to the caller, and it matters: a charge whose note fails
        // is not sent. The amount is a constant, so this holder suits tickets opened for 20.
        return paying.note(note, PendingSalesJournal::kindCart, {}, QJsonObject{{"amount", 20}});
    }
    QList<CardChargeNote> notedCardCharges() const override { return paying.notes; }
};

// Alerts shown as the till shows them, for the pictures.
struct StandardPresenterInUse
{
    // Works by scope. While an object of this type lives, alerts are drawn in the window and
    // AlertRecorder gets none, so a test must look for buttons with shownAlertButton instead of
    // calling tap(). The destructor also runs when a failed check returns early, and it always
    // puts the recorder back, whatever was current before.
    StandardPresenterInUse() { AlertPresenter::setCurrent(&AlertPresenter::standard()); }
    ~StandardPresenterInUse() { AlertPresenter::setCurrent(&AlertRecorder::instance()); }
};

// The button of that title on the alert shown in `window`, if any.
QPushButton* shownAlertButton(QWidget* window, const QString& title)
{
    // Cards are found by object name, and hidden ones are passed over, so a card that is no longer
    // shown but still a child of the window does not count. The title must equal the button's text
    // exactly, so callers pass it localized. The null result lets callers poll with QTRY_VERIFY
    // until the alert appears.
    for (QWidget* card : window->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
        if (!card->isVisible())
            continue;
        for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
            if (button->text() == title)
                return button;
        }
    }
    return nullptr;
}

// How many alerts said `message`.
int told(const QString& message)
{
    const auto& alerts = AlertRecorder::instance().alerts();
    // Matches by containment, so an alert that adds more text after the message still counts, and
    // an empty message would match every alert. The count covers everything recorded since init
    // last cleared the recorder. The cast gives QCOMPARE the same type as its int literals.
    return int(std::count_if(alerts.cbegin(), alerts.cend(), [&message](const auto& alert) { return alert.message.contains(message); }));
}
}

// Each test scripts the fake server, and the printer where it needs one, opens the payment screens
// on a ticket, pays through them and polls for the outcome in the alerts, the events, the holder
// and the server's request list. Slots ending in _data supply rows to the slot of the same name,
// which runs once per row with init before it and cleanup after it. The server and the holder are
// shared by all tests, so what init does not reset a test must undo itself.
class CardTerminalTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // The screens get a plain pointer to it, and as a member it outlives the screens, which are
    // locals of the tests. Its kept charges are not reset by init; tests that set them clear them
    // with a scope guard.
    RecordingHolder holder_;

    PaymentScreens openForTwenty()
    {
        // A ticket of 20 is completed by a single payment of 20, or by 12 and then 8, which is how
        // the tests reach a completion.
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        return screens;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerPaymentScreens();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        useTerminalOf(server_);
        // Assigned afresh before each row because some tests remove a type from this shared list
        // or put one in front of it.
        StateController::shared()._paymentType = storePaymentTypes();
        logInStore(true);
        // Having no printer is the starting state; a test that wants one installs it and scripts
        // its answers.
        removePrinter();
        holder_.completions.clear();
        holder_.resets = 0;
        holder_.notes.clear();
        holder_.notesFail = false;
        AlertRecorder::instance().clear();
    }
    // Runs after a failed test as well, so a scripted printer does not stay installed for whatever
    // runs next.
    void cleanup() { removePrinter(); }

    void anApprovedCardTakesTheTypeOfItsKind_data()
    {
        QTest::addColumn<QString>("cardType");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<bool>("withFallbackType");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("debit card") << "DebitCard" << "" << true << "Debit card";
        // Case does not matter and the brand need not be on the first line: the first line names
        // no known type, the second holds "visa", so Visa is taken.
        QTest::newRow("credit card named on the second line")
            << "CreditCard" << "ACQUIRER 55\r\nvisa 1234\r\nTOTAL 20.00" << true << "Visa";
        QTest::newRow("credit card named nowhere") << "CreditCard" << "CARD XYZ\r\nTOTAL" << true << "Credit card";
        // The same kind of ticket as the row above but with the general credit card type missing,
        // so the choice falls one step further, to the terminal's own type.
        QTest::newRow("credit card named nowhere, no such type") << "CreditCard" << "CARD XYZ" << false << "Card terminal";
        // With no ticket the terminal's own type is expected even though CC1 is in the list.
        // creditCardCode on its own gives CC1 for an empty text, so the two cases must not be
        // merged.
        QTest::newRow("credit card without a ticket") << "CreditCard" << "" << true << "Card terminal";
        QTest::newRow("another kind of card") << "PrepaidCard" << "" << true << "Card terminal";
    }
    void anApprovedCardTakesTheTypeOfItsKind()
    {
        QFETCH(QString, cardType);
        QFETCH(QString, ticket);
        QFETCH(bool, withFallbackType);
        QFETCH(QString, typeName);
        // Takes out the type that the brand search falls back on; init restores the list before
        // the next row.
        if (!withFallbackType)
            StateController::shared()._paymentType.removeAll(typeWithCode("CC1"));
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, cardType, ticket)));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        // The QTRY and QCOMPARE macros return from the test when they fail, so the dereference of
        // value(0) below is reached only after a completed ticket, not with an empty list.
        QTRY_COMPARE(holder_.completions.size(), 1);
        // The whole query is compared, because its form matters as much as its values: text is in
        // single quotes, the port is bare, and the amount 20 goes out as 20.0m.
        QCOMPARE(server_.requests().first().target,
                 exchangePath + "?IpAddress='10.0.0.7'&Port=1024&TerminalId='T1'&Amount=20.0m");
        const Payment& taken = *screens.payments->payments.value(0);
        QCOMPARE(taken.paymentType->Name, std::optional<QString>(typeName));
        QCOMPARE(taken.name, std::optional<QString>(typeName));
        QCOMPARE(taken.paymentTypeId, taken.paymentType->PosPaymentTypeId);
        QCOMPARE(taken.STAN, std::optional<QString>("000123"));
        QCOMPARE(taken.PAN, std::optional<QString>("************4321"));
        // An empty ticket text is expected as no value at all, not as an empty string.
        QCOMPARE(taken.Ticket, ticket.isEmpty() ? std::optional<QString>() : std::optional<QString>(ticket));
        // Without a printer the missing print is only logged. The payment is added without anyone
        // tapping an alert, unlike the case where a printer is there and fails.
        QCOMPARE(events.texts("print_TerminalPos"), QStringList{"Receipts | No printer connected!"});
        QCOMPARE(events.texts("save_payment"), QStringList{"Payment | Payment confirmed: " + typeName + "-20.0"});
        // Once the payment is added, the new-payment screen has left the stack and the list of
        // payments is on top.
        QCOMPARE(screens.navigation->topViewController(), screens.payments.data());
    }

    void anApprovalIsAddedOnceItsCopiesArePrintedOrTheWarningIsRead_data()
    {
        // The print result travels as an int and is cast back to PrintResult in the test.
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("event");
        // The warning's text: copies the printer did not answer for may be out, never "not printed".
        QTest::addColumn<QString>("told");
        QTest::newRow("printed") << int(PrintResult::Printed) << "Receipts | Receipt printed!" << QString();
        QTest::newRow("not printed") << int(PrintResult::NotPrinted) << "Receipts | Error print.Receipt not printed!"
                                     << "PosSuccessfulPaymentButNotPrinted";
        QTest::newRow("printer unreachable") << int(PrintResult::NoReply) << "Receipts | Error print.No network connection!"
                                             << "PosSuccessfulPaymentCopiesMayBePrinted";
    }
    void anApprovalIsAddedOnceItsCopiesArePrintedOrTheWarningIsRead()
    {
        QFETCH(int, printed);
        QFETCH(QString, event);
        // Inside this slot the name hides the counting function told(); here it is the key of the
        // expected warning, empty in the row that expects none.
        QFETCH(QString, told);
        auto printer = installScriptedPrinter();
        printer->answers = {PrintResult(printed)};
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, "DebitCard")));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(events.texts("print_TerminalPos"), QStringList{event});
        // The copies are tied to the payment by its STAN, the same number the approved payment
        // carries.
        QCOMPARE(printer->jobs, QStringList{"signature copies 000123"});
        if (PrintResult(printed) != PrintResult::Printed) {
            QCOMPARE(AlertRecorder::instance().last().title, localized("Warning"));
            QCOMPARE(AlertRecorder::instance().last().message, localized(told));
            // Gives the event loop time to run, so a payment added too early would show up in the
            // next check. Without the wait the list could be empty merely because nothing had been
            // processed yet.
            QTest::qWait(20);
            QVERIFY2(screens.payments->payments.isEmpty(), "added only once the warning is read");
            // The charge still counts as running while the warning is unread; the tap on OK is
            // what lets the payment be added.
            QVERIFY(screens.newPayment->isCharging());
            QVERIFY(AlertRecorder::instance().tap("OK"));
        }
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(screens.payments->payments.size(), 1);
    }

    void aPrinterAnsweringTwiceAddsThePaymentOnce()
    {
        auto printer = installScriptedPrinter();
        // The printer calls back twice for one job. The first answer adds the payment, and the
        // second must neither add it again, nor complete the ticket again, nor log a second print
        // event.
        printer->answerTimes = 2;
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true)));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(holder_.completions.size(), 1);
        // Leaves time for the second answer to take effect; the first completion alone would not
        // show whether it was ignored.
        QTest::qWait(50);
        QCOMPARE(holder_.completions.size(), 1);
        QCOMPARE(screens.payments->payments.size(), 1);
        QCOMPARE(events.texts("print_TerminalPos").size(), 1);
    }

    void aRefusedCardIsNeverAdded_data()
    {
        QTest::addColumn<std::optional<bool>>("approved");
        QTest::addColumn<int>("printed"); // -1: no printer
        QTest::addColumn<QString>("printEvent");
        QTest::addColumn<QString>("alertKey");
        QTest::newRow("refused, slip printed") << std::optional<bool>(false) << int(PrintResult::Printed)
                                               << "Receipts | Receipt printed!" << "PosUnsuccessfulPayment";
        QTest::newRow("refused, slip not printed") << std::optional<bool>(false) << int(PrintResult::NotPrinted)
                                                   << "Receipts | Error print.Receipt not printed!"
                                                   << "PosUnsuccessfulPaymentAndNotPrinted";
        // For a refusal both kinds of print failure give the same message, whereas an approval
        // tells a printer that failed apart from one that did not answer.
        QTest::newRow("refused, printer unreachable") << std::optional<bool>(false) << int(PrintResult::NoReply)
                                                      << "Receipts | Error print.No network connection!"
                                                      << "PosUnsuccessfulPaymentAndNotPrinted";
        QTest::newRow("refused without printer: nothing said printed")
            << std::optional<bool>(false) << -1 << "Receipts | No printer connected!" << "PosUnsuccessfulPayment";
        // An absent flag must end like an explicit false: only a true approval may add a payment.
        QTest::newRow("no approval flag counts as refused") << std::optional<bool>() << int(PrintResult::Printed)
                                                            << "Receipts | Receipt printed!" << "PosUnsuccessfulPayment";
    }
    void aRefusedCardIsNeverAdded()
    {
        QFETCH(std::optional<bool>, approved);
        QFETCH(int, printed);
        QFETCH(QString, printEvent);
        QFETCH(QString, alertKey);
        // Declared outside the branch so that its jobs can be read at the end; it stays null in
        // the row without a printer, where the value -1 stands for no PrintResult.
        std::shared_ptr<ScriptedPrinter> printer;
        if (printed >= 0) {
            printer = installScriptedPrinter();
            printer->answers = {PrintResult(printed)};
        }
        // The terminal's text is followed to three places: the second line of the alert, the
        // save_payment event and the slip that is printed.
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(approved, "CARD DECLINED")));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(events.texts("print_TerminalPosError"), QStringList{printEvent});
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized(alertKey) + "\nCARD DECLINED");
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(events.texts("save_payment"), QStringList{"Payment | Transaction refused: CARD DECLINED"});
        // Refusals log their print under an event name of their own, so the name used for
        // approvals must stay unused here.
        QVERIFY(events.texts("print_TerminalPos").isEmpty());
        if (printer)
            QCOMPARE(printer->jobs, QStringList{"card slip CARD DECLINED 20"});
        QTest::qWait(20);
        QVERIFY(screens.payments->payments.isEmpty());
        QCOMPARE(screens.navigation->topViewController(), screens.newPayment.data());
        QVERIFY2(!screens.newPayment->isCharging(), "another payment may be chosen");
    }

    void aProtocolErrorResetsTheHoldersPaymentStateOnOk()
    {
        auto printer = installScriptedPrinter();
        // The printer keeps its callback instead of answering. That shows the order: the alert is
        // up while the slip is still pending, and the holder's state is reset by the tap on OK,
        // not by the alert appearing or by the printer.
        printer->holding = true;
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(false, "IAE_PROTOCOL_ERROR 05")));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(printer->held.size(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized("Warning"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("IAE_PROTOCOL_ERROR_MSG"));
        QVERIFY2(events.texts("print_TerminalPosError").isEmpty(), "the protocol error logs no print of its own");
        QCOMPARE(holder_.resets, 0);
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QCOMPARE(holder_.resets, 1);
        // Calls the kept callback after the reset. The late answer must still be logged and must
        // not add a payment.
        printer->held.takeFirst()(PrintResult::Printed);
        QCOMPARE(events.texts("print_TerminalPosError"), QStringList{"Receipts | Receipt printed!"});
        QVERIFY(screens.payments->payments.isEmpty());
    }

    void aProtocolErrorKeepsAnApprovedPaymentHeld()
    {
        // The ticket is 40 with 20 already paid by card, so the second charge fails while a
        // payment with a STAN is held. Resetting then would lose money already taken, so another
        // message is shown and no reset follows.
        auto first = payment("EP1", 20);
        first->STAN = QStringLiteral("000122");
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(false, "IAE_PROTOCOL_ERROR 05")));
        PaymentScreens screens = openPaymentScreens(&holder_, 40, true, TicketType::Receipt, {first});
        pay(screens.newPayment, "EP1", "20");
        QTRY_VERIFY(told(localized("ProtocolErrorPaymentsKept")) == 1);
        QCOMPARE(told(localized("IAE_PROTOCOL_ERROR_MSG")), 0);
        AlertRecorder::instance().tap("OK");
        QTest::qWait(20);
        QCOMPARE(holder_.resets, 0);
        // The list compares shared pointers, so the very same payment object must still be there,
        // not an equal copy.
        QCOMPARE(screens.payments->payments, QList<std::shared_ptr<Payment>>{first});
    }

    // Noted with the holder before the terminal is asked, then as it answers, before the slip.
    void aChargeIsNotedBeforeItGoesOutAndAsItIsAnswered_data()
    {
        // The answer is 0 for an approval, 1 for a refusal and 2 for a connection closed without a
        // reply. The states are those noted, in order, up to that point.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("states");
        using State = CardChargeNote::State;
        QTest::newRow("approved") << 0 << QList<int>{int(State::Sent), int(State::Approved)};
        QTest::newRow("refused") << 1 << QList<int>{int(State::Sent), int(State::Refused)};
        QTest::newRow("never answered") << 2 << QList<int>{int(State::Sent)};
    }
    void aChargeIsNotedBeforeItGoesOutAndAsItIsAnswered()
    {
        QFETCH(int, answer);
        QFETCH(QList<int>, states);
        auto printer = installScriptedPrinter();
        // Stops each answered charge between the terminal's reply and the end of its slip, so the
        // notes read below are those made before the printer has answered.
        printer->holding = true;
        server_.on("GET", exchangePath,
                   answer == 2 ? Reply::closeWithoutAnswer()
                               : Reply::json(200, answer == 0 ? terminalReply(true) : terminalReply(false, "CARD DECLINED")));
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        // A charge without a reply prints nothing, so the end of charging is the only thing to
        // wait for.
        if (answer == 2)
            QTRY_VERIFY(!screens.newPayment->isCharging());
        else
            QTRY_COMPARE(printer->held.size(), 1);
        QList<int> noted;
        for (const CardChargeNote& note : std::as_const(holder_.notes)) {
            noted << int(note.state);
            // Notes count in cents, so 20 becomes 2000. This holder keeps one record for each
            // call, and the shared id shows that they tell of one charge and not of two.
            QCOMPARE(note.cents, 2000);
            QCOMPARE(note.id, holder_.notes.first().id);
        }
        QCOMPARE(noted, states);
        if (answer == 0) {
            QCOMPARE(holder_.notes.last().stan(), QStringLiteral("000123"));
            QVERIFY2(screens.payments->payments.isEmpty(), "noted approved before its slip is out");
            printer->held.takeFirst()(PrintResult::Printed);
            QTRY_COMPARE(screens.payments->payments.size(), 1);
        } else if (answer == 1) {
            printer->held.takeFirst()(PrintResult::Printed);
        }
    }

    void aChargeThatCannotBeNotedIsNotSent()
    {
        holder_.notesFail = true;
        // The terminal would approve if it were asked, so a charge sent by mistake would show both
        // as a request and as a payment.
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true)));
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(told(localized("CardChargeNotNoted")), 1);
        QTest::qWait(50);
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(screens.payments->payments.isEmpty());
        QVERIFY(!screens.newPayment->isCharging());
    }

    // A charge the journal cannot note does not go out, and that is told once, with what to do;
    // nothing of it is kept, so the next charge, once the journal can be written, asks nothing.
    void aChargeTheJournalCannotNoteIsToldOnceAndLeavesNothing()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Under a file: no folder can be made there.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        // Opening for writing creates the file. It has to exist, since it is the regular file in
        // the middle of the path that makes creating the folder fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PendingSalesJournal::setDirectory(blocker.fileName() + QStringLiteral("/pending-sales"));
        // Declared after the temporary folder, so it runs first and the journal stops pointing
        // there before the folder is deleted. It also runs when a check fails midway.
        const auto restore = qScopeGuard([] { PendingSalesJournal::setDirectory({}); });
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, "DebitCard")));
        JournalHolder holder;
        PaymentScreens screens = openPaymentScreens(&holder, 20);
        pay(screens.newPayment, "EP1", "20");
        // The count is checked, then checked again after a pause, so a second alert for the same
        // failure would be caught even if it came late.
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QTest::qWait(50);
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, localized("CardChargeNotNoted"));
        QVERIFY(server_.requests().isEmpty());
        // Neither a note nor an entry id may remain. A leftover sent note would make the next
        // charge look like one that may already have gone through.
        QVERIFY(holder.paying.notes.isEmpty());
        QVERIFY(holder.paying.id.isEmpty());
        QVERIFY(AlertRecorder::instance().tap("OK"));

        PendingSalesJournal::setDirectory(folder.filePath(QStringLiteral("pending-sales")));
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(holder.completions.size(), 1);
        QCOMPARE(server_.requests().size(), 1);
        // Still the one alert from the failed attempt: the second charge went out without the
        // question about charging again.
        QCOMPARE(AlertRecorder::instance().count(), 1);
        holder.paying.drop();
    }

    // A charge whose answer never came, or whose answer is not the service's own (a server's
    // error, a gateway's page in front of it), may have gone through: nothing is added, its note
    // stays sent, and the next charge goes only once the staff say so (the terminal alone can
    // tell). Paid in the end, the ticket names it before it is handed back.
    void noAnswerMayHaveChargedAndAddsNothing_data()
    {
        QTest::addColumn<Reply>("first");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("charges");
        QTest::newRow("the next charge cancelled") << Reply::closeWithoutAnswer() << "Cancel" << 1;
        QTest::newRow("charged again on the staff's word") << Reply::closeWithoutAnswer() << "Charge again" << 2;
        // A reply did arrive in this row, but it is not the service's own, so it says nothing of
        // the charge and is treated like silence.
        QTest::newRow("a gateway's page")
            << Reply::withStatus(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html") << "Cancel" << 1;
        QTest::newRow("a gateway's time-out, charged again") << Reply::withStatus(504) << "Charge again" << 2;
        // What decides is the missing ResultCode, not the status: the same status 500 with a
        // ResultCode of 1 counts as a refusal in aRefusalOfTheServiceIsToldWithItsReason.
        QTest::newRow("a server error with a message but no result code")
            << Reply::json(500, R"({"Message":"An error has occurred."})") << "Cancel" << 1;
    }
    void noAnswerMayHaveChargedAndAddsNothing()
    {
        QFETCH(Reply, first);
        QFETCH(QString, answer);
        QFETCH(int, charges);
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == exchangePath; },
                          [this, first](const FakeHttpServer::Request&) {
                              // The request being answered is already in the list when the handler
                              // runs, so a size of 1 means the first charge. Later ones are
                              // approved, which lets one handler serve both halves of the test.
                              return server_.requests().size() == 1 ? first
                                                                    : Reply::json(200, terminalReply(true, {}, "DebitCard"));
                          });
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(events.texts("save_payment"), QStringList{"Payment | Transaction failed on terminal pos"});
        QCOMPARE(AlertRecorder::instance().last().title, localized("OutcomeUnknownTitle"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("OutcomeUnknown"));
        QVERIFY(screens.payments->payments.isEmpty());
        QVERIFY(!screens.newPayment->isCharging());
        QCOMPARE(holder_.notes.size(), 1);
        QCOMPARE(holder_.notes.first().state, CardChargeNote::State::Sent);
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QTest::qWait(200); // a charge sent again would reach the terminal meanwhile
        QCOMPARE(server_.requests().size(), 1);

        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ChargeAgainQuestion").arg("20.00"));
        // The question holds the charge back: until it is answered, the terminal has had the first
        // request and no other.
        QCOMPARE(server_.requests().size(), 1);
        QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        // Cancel leaves the total at 1, and Charge again brings it to 2. The first note must stay
        // sent in both cases, because a new charge says nothing about the old one.
        QTRY_COMPARE(server_.requests().size(), charges);
        QCOMPARE(holder_.notes.first().state, CardChargeNote::State::Sent);
        if (charges == 1)
            return;
        // Paid: the charge without an answer is named before the ticket goes, once.
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("UnansweredChargesAtClose").arg("20.00"));
        QVERIFY(holder_.completions.isEmpty());
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(screens.payments->payments.size(), 1);
        // Confirming again completes the ticket a second time without repeating the alert, so the
        // completions reach 2 while the naming is still counted once.
        screens.payments->confirmPayments();
        QCOMPARE(holder_.completions.size(), 2);
        QCOMPARE(told(localized("UnansweredChargesAtClose").arg("20.00")), 1);
    }

    // What the ticket knows of a charge without an answer outlives the new-payment screen: the
    // ticket's next screen asks too, and the ticket's entry keeps it across a restart.
    void aChargeWithoutAnAnswerIsAskedAboutOnTheTicketsNextScreen()
    {
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == exchangePath; },
                          [this](const FakeHttpServer::Request&) {
                              return server_.requests().size() == 1 ? Reply::closeWithoutAnswer()
                                                                    : Reply::json(200, terminalReply(true, {}, "DebitCard"));
                          });
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_VERIFY(!screens.newPayment->isCharging());
        QVERIFY(AlertRecorder::instance().tap("OK"));
        pop(screens.navigation);
        // Waits until the first screen is really destroyed, so that nothing it remembered can help
        // the next one. The new screen is then taken from the navigation stack, since
        // screens.newPayment pointed at the old one.
        QTRY_VERIFY(!screens.newPayment);
        screens.payments->openNewPayment();
        auto* next = qobject_cast<NewPaymentViewController*>(screens.navigation->topViewController());
        QVERIFY(next);
        pay(next, "EP1", "20");
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ChargeAgainQuestion").arg("20.00"));
        QCOMPARE(server_.requests().size(), 1);
    }

    // A ticket taken back after a restart, its entry holding a charge that never had an answer:
    // a card's is asked about before the first card goes out (once), and named when the ticket is
    // paid; a Satispay payment's is named as one, to check in the Satispay service, and asks
    // nothing of the terminal.
    void chargesWithoutAnAnswerFromBeforeARestart_data()
    {
        QTest::addColumn<bool>("satispay");
        QTest::addColumn<QString>("named");
        QTest::newRow("a card charge") << false << localized("UnansweredChargesAtClose").arg("5.00");
        // A Satispay payment is named with its STAN after the amount, so 500 cents and sp-7 become
        // "5.00 (Satispay sp-7)".
        QTest::newRow("a Satispay payment") << true << localized("UnansweredSatispayAtClose").arg("5.00 (Satispay sp-7)");
    }
    void chargesWithoutAnAnswerFromBeforeARestart()
    {
        QFETCH(bool, satispay);
        QFETCH(QString, named);
        CardChargeNote left = CardChargeNote::sent(500);
        if (satispay) {
            left.kind = CardChargeNote::Kind::Satispay;
            left.payment = payment("EPSTP", 5);
            left.payment->STAN = QStringLiteral("sp-7");
        }
        // Stands in for what a ticket's entry gives back after a restart, and is set before the
        // screens are opened. The guard is needed because init leaves kept alone.
        holder_.kept = {left};
        const auto forget = qScopeGuard([this] { holder_.kept.clear(); });
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, "DebitCard")));
        PaymentScreens screens = openForTwenty();
        // Paying 12 and then 8 keeps the ticket open after the first card. That separates the
        // question, due before the first card, from the naming, due only when the 20 is covered.
        pay(screens.newPayment, "EP1", "12");
        if (!satispay) {
            QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ChargeAgainQuestion").arg("5.00"));
            QTest::qWait(50);
            // The waiting charge must not reach the terminal before the staff have answered.
            QVERIFY(server_.requests().isEmpty());
            QVERIFY(AlertRecorder::instance().tap(localized("Charge again")));
        }
        QTRY_COMPARE(screens.payments->payments.size(), 1);
        screens.payments->openNewPayment();
        auto* next = qobject_cast<NewPaymentViewController*>(screens.navigation->topViewController());
        QVERIFY(next);
        pay(next, "EP1", "8");
        QTRY_COMPARE(server_.requests().size(), 2);
        QTRY_COMPARE(AlertRecorder::instance().last().message, named);
        // Counted over the whole test: the card charge was asked about before the first payment
        // and not again before the second, and the Satispay one never.
        QCOMPARE(told(localized("ChargeAgainQuestion").arg("5.00")), satispay ? 0 : 1);
        QVERIFY(holder_.completions.isEmpty());
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(holder_.completions.first().payments.size(), 2);
    }

    // A charge the service refuses (by status or by result code) never reached the terminal:
    // its reason is told, nothing is added, and the next charge goes without a question.
    void aRefusalOfTheServiceIsToldWithItsReason_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("by status") << 400 << QByteArray(R"({"Message":"Terminale non configurato","ResultCode":1})");
        QTest::newRow("by result code") << 200 << QByteArray(R"({"ResultCode":1,"ResultMessage":"Terminale non configurato"})");
        // The service's own result code outweighs the server error status, so this is a certain
        // refusal and not an unknown outcome.
        QTest::newRow("by its failure code under a server error")
            << 500 << QByteArray(R"({"ResultCode":1,"ResultMessage":"Terminale non configurato"})");
    }
    void aRefusalOfTheServiceIsToldWithItsReason()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == exchangePath; },
                          [this, status, body](const FakeHttpServer::Request&) {
                              return server_.requests().size() == 1 ? Reply::json(status, body)
                                                                    : Reply::json(200, terminalReply(true, {}, "DebitCard"));
                          });
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(AlertRecorder::instance().last().message, QStringLiteral("Terminale non configurato"));
        QCOMPARE(AlertRecorder::instance().last().title, localized("Transaction failed"));
        QVERIFY(screens.payments->payments.isEmpty());
        QVERIFY(!screens.newPayment->isCharging());
        QVERIFY(AlertRecorder::instance().tap("OK"));

        pay(screens.newPayment, "EP1", "20");
        // No alert is tapped between the payment and this second request, so the charge must have
        // gone out without a question.
        QTRY_COMPARE(server_.requests().size(), 2);
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(screens.payments->payments.size(), 1);
    }

    // A charge whose request cannot even be made (a terminal port that is no number) never left
    // the till: that is certain. It is told as not sent, its note in the ticket's journal entry
    // says not charged, and the next card goes without a question, nor is it named when the
    // ticket is paid.
    void aChargeThatNeverLeftTheTillIsToldAsNotSent()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        PendingSalesJournal::setDirectory(folder.filePath(QStringLiteral("pending-sales")));
        const auto restore = qScopeGuard([] { PendingSalesJournal::setDirectory({}); });
        // The port is not a number, so no request can be built and the failure happens before
        // anything is sent.
        UserDefaults::standard().setString(SettingsController::Keys::terminalPort, QStringLiteral("10a"));
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, "DebitCard")));
        EventRecorder events;
        JournalHolder holder;
        PaymentScreens screens = openPaymentScreens(&holder, 20);
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, localized("Transaction failed"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("ChargeNotSent"));
        QCOMPARE(events.texts("save_payment"), QStringList{"Payment | Transaction not sent to terminal pos"});
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(screens.payments->payments.isEmpty());
        QVERIFY(!screens.newPayment->isCharging());
        // The journal entry holds one note for the charge: the sent note made beforehand has
        // become refused, not been joined by a second one. It is refused that makes
        // mayHaveCharged() false and lets the next card go unasked.
        QCOMPARE(holder.paying.notes.size(), 1);
        QCOMPARE(holder.paying.notes.first().state, CardChargeNote::State::Refused);
        QVERIFY(!holder.paying.mayHaveCharged());
        // Reads the entry back from the journal by its id, so the state is checked as it was
        // stored and not only as the holder has it in memory.
        const std::optional<PendingSalesJournal::Entry> kept = PendingSalesJournal::entry(holder.paying.id);
        QVERIFY(kept);
        const QList<CardChargeNote> written = cardcharges::read(kept->charges);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().state, CardChargeNote::State::Refused);
        QVERIFY(AlertRecorder::instance().tap("OK"));

        UserDefaults::standard().setString(SettingsController::Keys::terminalPort, QStringLiteral("1024"));
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(holder.completions.size(), 1);
        QCOMPARE(server_.requests().size(), 1);
        // Only the first failure was ever told: there was no question before the second card and
        // no naming when the ticket was paid.
        QCOMPARE(AlertRecorder::instance().count(), 1);
        holder.paying.drop();
    }

    void otherChoicesWaitWhileTheTerminalIsAsked()
    {
        // The delayed reply leaves a window in which the terminal has been asked but has not
        // answered. waitForRequests makes sure that window has opened before the other choices are
        // tried.
        server_.on("GET", exchangePath,
                   Reply::json(200, terminalReply(true, {}, "DebitCard")).after(std::chrono::milliseconds(300)));
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QVERIFY(server_.waitForRequests(1));
        // Both a cash payment and a second card must be dropped, not queued: in the end there is
        // one request and one row.
        pay(screens.newPayment, "CASH", "20");
        pay(screens.newPayment, "EP1", "20");
        QVERIFY(screens.payments->payments.isEmpty());
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(server_.requests().size(), 1);
        QCOMPARE(rowTexts(screens.payments), QStringList{"Debit card : 20.00 \u20AC"});
    }

    void anApprovalOutlivesTheNewPaymentScreen()
    {
        server_.on("GET", exchangePath,
                   Reply::json(200, terminalReply(true, {}, "DebitCard")).after(std::chrono::milliseconds(200)));
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QVERIFY(server_.waitForRequests(1));
        pop(screens.navigation);
        // The screen that started the charge is gone well before the delayed reply, so the
        // approval has to reach the list of payments without it.
        QVERIFY(!screens.newPayment);
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(rowTexts(screens.payments), QStringList{"Debit card : 20.00 \u20AC"});
    }

    void anApprovalWhoseTicketHasGoneIsNamed()
    {
        server_.on("GET", exchangePath,
                   Reply::json(200, terminalReply(true, {}, "DebitCard")).after(std::chrono::milliseconds(200)));
        EventRecorder events;
        ConsoleRecorder console;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QVERIFY(server_.waitForRequests(1));
        // Takes away the list of payments too, and flushEvents lets the pending deletion happen.
        // The approval then has no ticket to go to, while the card has been charged.
        screens.navigation->popToRootViewController(false);
        flushEvents();
        QVERIFY(!screens.payments);
        QTRY_VERIFY(!events.texts("print_TerminalPos").isEmpty());
        // The alert gives the type, the amount and the STAN, enough to find the payment again by
        // hand. The event and the console keep the same failure on record.
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     localized("ApprovedPaymentNotAdded").arg("Debit card", "20.00 \u20AC", "000123"));
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QVERIFY(events.texts("save_payment").contains("Payment | Approved payment not added: Debit card-20.0 - 000123"));
        QVERIFY(ConsoleRecorder::lines().filter("Approved payment not added").size() == 1);
        QVERIFY(holder_.completions.isEmpty());
    }

    // The question before a card and the naming when the ticket is paid, as staff see them.
    void chargesWithoutAnAnswerPictures_data() { addLanguageRows(); }
    void chargesWithoutAnAnswerPictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // Later tests expect English texts, so the language is put back even when a check fails.
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        // Amounts are in cents: 12345 is 123.45, and the others below are 9.90 and 50.00. Two
        // cards and one Satispay payment let the pictures show a list of charges instead of a
        // single one.
        CardChargeNote card = CardChargeNote::sent(12345);
        CardChargeNote satispay = CardChargeNote::sent(5000);
        satispay.kind = CardChargeNote::Kind::Satispay;
        satispay.payment = payment("EPSTP", 50);
        satispay.payment->STAN = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
        holder_.kept = {card, CardChargeNote::sent(990), satispay};
        const auto forget = qScopeGuard([this] { holder_.kept.clear(); });
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, "DebitCard")));
        PaymentScreens screens = openForTwenty();
        screens.window->resize(1024, 768);
        flushEvents();
        // Created before the payment so that its alerts are drawn in the window. From here on the
        // recorder sees nothing, and the buttons have to be clicked.
        const StandardPresenterInUse presenter;
        pay(screens.newPayment, "EP1", "20");
        QPushButton* again = nullptr;
        // The assignment sits inside the polled condition, so each try looks the button up anew
        // and the pointer is set once one is visible. The extra parentheses mark the assignment as
        // intended.
        QTRY_VERIFY((again = shownAlertButton(screens.window.get(), localized("Charge again"))));
        QVERIFY(shownAlertButton(screens.window.get(), localized("Cancel")));
        grabToPng(screens.window.get(), "charge_again_" + language);
        QTest::mouseClick(again, Qt::LeftButton);
        QPushButton* ok = nullptr;
        QTRY_VERIFY((ok = shownAlertButton(screens.window.get(), QStringLiteral("OK"))));
        grabToPng(screens.window.get(), "charges_unanswered_at_close_" + language);
        QVERIFY(holder_.completions.isEmpty());
        QTest::mouseClick(ok, Qt::LeftButton);
        // A single click on OK completes the ticket, so the card charges and the Satispay payment
        // are named together in one alert.
        QTRY_COMPARE(holder_.completions.size(), 1);
    }

    // A charge refused by the service, one never sent and one without an answer, as staff see
    // them: the title says what became of the charge, the message why, each its own sentence.
    void failedChargesPictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("failure");
        for (const char* language : {"en", "it"}) {
            // Two languages by three failures give six rows, named for example "refused en"; the
            // same two words go into the name of the picture.
            for (const char* failure : {"refused", "not_sent", "unknown"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(failure, language))) << language << failure;
        }
    }
    void failedChargesPictures()
    {
        QFETCH(QString, language);
        QFETCH(QString, failure);
        Localization::setLanguage(language);
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        // With this port no request is made, so the server's closed connection, set up below for
        // both other failures, plays no part in this row.
        if (failure == QLatin1String("not_sent"))
            UserDefaults::standard().setString(SettingsController::Keys::terminalPort, QStringLiteral("10a"));
        server_.on("GET", exchangePath,
                   failure == QLatin1String("refused")
                       ? Reply::json(200, R"({"ResultCode":1,"ResultMessage":"Terminale non configurato."})")
                       : Reply::closeWithoutAnswer());
        PaymentScreens screens = openForTwenty();
        screens.window->resize(1024, 768);
        flushEvents();
        const StandardPresenterInUse presenter;
        pay(screens.newPayment, "EP1", "20");
        QPushButton* ok = nullptr;
        QTRY_VERIFY((ok = shownAlertButton(screens.window.get(), QStringLiteral("OK"))));
        grabToPng(screens.window.get(), "charge_" + failure + "_" + language);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Waits until the alert is no longer visible, which shows that the click on OK really
        // closed it.
        QTRY_VERIFY(!shownAlertButton(screens.window.get(), QStringLiteral("OK")));
    }

    void aCreditCardBrandIsFoundInTheTicketLines_data()
    {
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("code");
        QTest::newRow("brand on a later line") << "SHOP\r\nMASTERCARD DEBIT\r\n" << "CC01";
        // The order of the lines decides, not the order of the types: VISA stands first, so the
        // result is CC02 although MASTERCARD would match as well.
        QTest::newRow("first matching line wins") << "VISA\r\nMASTERCARD" << "CC02";
        QTest::newRow("lower case") << "visa electron" << "CC02";
        // The name is looked for anywhere in the line, not as a whole word.
        QTest::newRow("a name inside a word") << "XVISA" << "CC02";
        QTest::newRow("no brand") << "AMEX 1234" << "CC1";
        QTest::newRow("empty ticket") << "" << "CC1";
    }
    void aCreditCardBrandIsFoundInTheTicketLines()
    {
        QFETCH(QString, ticket);
        QFETCH(QString, code);
        // A reference to the shared list, so the type put in front below is seen by
        // creditCardCode. A copy would leave the search unchanged.
        auto& types = StateController::shared()._paymentType;
        // A brand without a name matches nothing.
        auto unnamed = paymentType(30, QString(), "CC03", "EFT");
        // Placed first, so it is the first candidate for every line. If a missing name were
        // treated as empty text it would be contained in any line, and each row would give CC03.
        unnamed->Name = std::nullopt;
        types.prepend(unnamed);
        QCOMPARE(NewPaymentViewController::creditCardCode(ticket), code);
    }
};

// The moc file included below is needed because the class with Q_OBJECT is defined in this source
// file and not in a header.
BREVAN_TEST(CardTerminalTests)
#include "CardTerminalTests.moc"
