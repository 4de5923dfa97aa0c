// A card payment on the payment terminal, through the fake back office's terminal service and a
// scripted printer: approved, refused, a protocol error, no answer, and an approval whose
// screens have gone.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include <QTest>

using namespace payments_testing;

Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// How many alerts said `message`.
int told(const QString& message)
{
    const auto& alerts = AlertRecorder::instance().alerts();
    return int(std::count_if(alerts.cbegin(), alerts.cend(), [&message](const auto& alert) { return alert.message.contains(message); }));
}
}

class CardTerminalTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    RecordingHolder holder_;

    PaymentScreens openForTwenty()
    {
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
        StateController::shared()._paymentType = storePaymentTypes();
        logInStore(true);
        removePrinter();
        holder_.completions.clear();
        holder_.resets = 0;
        holder_.notes.clear();
        holder_.notesFail = false;
        AlertRecorder::instance().clear();
    }
    void cleanup() { removePrinter(); }

    void anApprovedCardTakesTheTypeOfItsKind_data()
    {
        QTest::addColumn<QString>("cardType");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<bool>("withFallbackType");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("debit card") << "DebitCard" << "" << true << "Debit card";
        QTest::newRow("credit card named on the second line")
            << "CreditCard" << "ACQUIRER 55\r\nvisa 1234\r\nTOTAL 20.00" << true << "Visa";
        QTest::newRow("credit card named nowhere") << "CreditCard" << "CARD XYZ\r\nTOTAL" << true << "Credit card";
        QTest::newRow("credit card named nowhere, no such type") << "CreditCard" << "CARD XYZ" << false << "Card terminal";
        QTest::newRow("credit card without a ticket") << "CreditCard" << "" << true << "Card terminal";
        QTest::newRow("another kind of card") << "PrepaidCard" << "" << true << "Card terminal";
    }
    void anApprovedCardTakesTheTypeOfItsKind()
    {
        QFETCH(QString, cardType);
        QFETCH(QString, ticket);
        QFETCH(bool, withFallbackType);
        QFETCH(QString, typeName);
        if (!withFallbackType)
            StateController::shared()._paymentType.removeAll(typeWithCode("CC1"));
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, cardType, ticket)));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(server_.requests().first().target,
                 exchangePath + "?IpAddress='10.0.0.7'&Port=1024&TerminalId='T1'&Amount=20.0m");
        const Payment& taken = *screens.payments->payments.value(0);
        QCOMPARE(taken.paymentType->Name, std::optional<QString>(typeName));
        QCOMPARE(taken.name, std::optional<QString>(typeName));
        QCOMPARE(taken.paymentTypeId, taken.paymentType->PosPaymentTypeId);
        QCOMPARE(taken.STAN, std::optional<QString>("000123"));
        QCOMPARE(taken.PAN, std::optional<QString>("************4321"));
        QCOMPARE(taken.Ticket, ticket.isEmpty() ? std::optional<QString>() : std::optional<QString>(ticket));
        QCOMPARE(events.texts("print_TerminalPos"), QStringList{"Receipts | No printer connected!"});
        QCOMPARE(events.texts("save_payment"), QStringList{"Payment | Payment confirmed: " + typeName + "-20.0"});
        QCOMPARE(screens.navigation->topViewController(), screens.payments.data());
    }

    void anApprovalIsAddedOnceItsCopiesArePrintedOrTheWarningIsRead_data()
    {
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("event");
        QTest::newRow("printed") << int(PrintResult::Printed) << "Receipts | Receipt printed!";
        QTest::newRow("not printed") << int(PrintResult::NotPrinted) << "Receipts | Error print.Receipt not printed!";
        QTest::newRow("printer unreachable") << int(PrintResult::NoReply) << "Receipts | Error print.No network connection!";
    }
    void anApprovalIsAddedOnceItsCopiesArePrintedOrTheWarningIsRead()
    {
        QFETCH(int, printed);
        QFETCH(QString, event);
        auto printer = installScriptedPrinter();
        printer->answers = {PrintResult(printed)};
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true, {}, "DebitCard")));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(events.texts("print_TerminalPos"), QStringList{event});
        QCOMPARE(printer->jobs, QStringList{"signature copies 000123"});
        if (PrintResult(printed) != PrintResult::Printed) {
            QCOMPARE(AlertRecorder::instance().last().title, localized("Warning"));
            QCOMPARE(AlertRecorder::instance().last().message, localized("PosSuccessfulPaymentButNotPrinted"));
            QTest::qWait(20);
            QVERIFY2(screens.payments->payments.isEmpty(), "added only once the warning is read");
            QVERIFY(screens.newPayment->isCharging());
            QVERIFY(AlertRecorder::instance().tap("OK"));
        }
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(screens.payments->payments.size(), 1);
    }

    void aPrinterAnsweringTwiceAddsThePaymentOnce()
    {
        auto printer = installScriptedPrinter();
        printer->answerTimes = 2;
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true)));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(holder_.completions.size(), 1);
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
        QTest::newRow("refused, printer unreachable") << std::optional<bool>(false) << int(PrintResult::NoReply)
                                                      << "Receipts | Error print.No network connection!"
                                                      << "PosUnsuccessfulPaymentAndNotPrinted";
        QTest::newRow("refused without printer: nothing said printed")
            << std::optional<bool>(false) << -1 << "Receipts | No printer connected!" << "PosUnsuccessfulPayment";
        QTest::newRow("no approval flag counts as refused") << std::optional<bool>() << int(PrintResult::Printed)
                                                            << "Receipts | Receipt printed!" << "PosUnsuccessfulPayment";
    }
    void aRefusedCardIsNeverAdded()
    {
        QFETCH(std::optional<bool>, approved);
        QFETCH(int, printed);
        QFETCH(QString, printEvent);
        QFETCH(QString, alertKey);
        std::shared_ptr<ScriptedPrinter> printer;
        if (printed >= 0) {
            printer = installScriptedPrinter();
            printer->answers = {PrintResult(printed)};
        }
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(approved, "CARD DECLINED")));
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(events.texts("print_TerminalPosError"), QStringList{printEvent});
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized(alertKey) + "\nCARD DECLINED");
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(events.texts("save_payment"), QStringList{"Payment | Transaction refused: CARD DECLINED"});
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
        printer->held.takeFirst()(PrintResult::Printed);
        QCOMPARE(events.texts("print_TerminalPosError"), QStringList{"Receipts | Receipt printed!"});
        QVERIFY(screens.payments->payments.isEmpty());
    }

    void aProtocolErrorKeepsAnApprovedPaymentHeld()
    {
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
        QCOMPARE(screens.payments->payments, QList<std::shared_ptr<Payment>>{first});
    }

    // Noted with the holder before the terminal is asked, then as it answers, before the slip.
    void aChargeIsNotedBeforeItGoesOutAndAsItIsAnswered_data()
    {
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
        printer->holding = true;
        server_.on("GET", exchangePath,
                   answer == 2 ? Reply::closeWithoutAnswer()
                               : Reply::json(200, answer == 0 ? terminalReply(true) : terminalReply(false, "CARD DECLINED")));
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        if (answer == 2)
            QTRY_VERIFY(!screens.newPayment->isCharging());
        else
            QTRY_COMPARE(printer->held.size(), 1);
        QList<int> noted;
        for (const CardChargeNote& note : std::as_const(holder_.notes)) {
            noted << int(note.state);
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
        server_.on("GET", exchangePath, Reply::json(200, terminalReply(true)));
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(told(localized("CardChargeNotNoted")), 1);
        QTest::qWait(50);
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(screens.payments->payments.isEmpty());
        QVERIFY(!screens.newPayment->isCharging());
    }

    // A charge whose answer never came may have gone through: nothing is added, and the next
    // charge on the screen goes only once the staff say so (the terminal alone can tell).
    void noAnswerMayHaveChargedAndAddsNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("charges");
        QTest::newRow("the next charge cancelled") << "Cancel" << 1;
        QTest::newRow("charged again on the staff's word") << "Charge again" << 2;
    }
    void noAnswerMayHaveChargedAndAddsNothing()
    {
        QFETCH(QString, answer);
        QFETCH(int, charges);
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == exchangePath; },
                          [this](const FakeHttpServer::Request&) {
                              return server_.requests().size() == 1 ? Reply::closeWithoutAnswer()
                                                                    : Reply::json(200, terminalReply(true, {}, "DebitCard"));
                          });
        EventRecorder events;
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(events.texts("save_payment"), QStringList{"Payment | Transaction failed on terminal pos"});
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized("Transaction failed") + "\n\n" + localized("OutcomeUnknown"));
        QVERIFY(screens.payments->payments.isEmpty());
        QVERIFY(!screens.newPayment->isCharging());
        QVERIFY(AlertRecorder::instance().tap("OK"));
        QTest::qWait(200); // a charge sent again would reach the terminal meanwhile
        QCOMPARE(server_.requests().size(), 1);

        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(AlertRecorder::instance().last().message, localized("ChargeAgainQuestion").arg("20.00"));
        QCOMPARE(server_.requests().size(), 1);
        QVERIFY(AlertRecorder::instance().tap(localized(answer)));
        QTRY_COMPARE(server_.requests().size(), charges);
        QTRY_COMPARE(holder_.completions.size(), charges - 1);
        QCOMPARE(screens.payments->payments.size(), charges - 1);
    }

    // A charge the service refuses (by status or by result code) never reached the terminal:
    // its reason is told, nothing is added, and the next charge goes without a question.
    void aRefusalOfTheServiceIsToldWithItsReason_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("by status") << 400 << QByteArray(R"({"Message":"Terminale non configurato","ResultCode":1})");
        QTest::newRow("by result code") << 200 << QByteArray(R"({"ResultCode":1,"ResultMessage":"Terminale non configurato"})");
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
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     localized("Transaction failed") + "\n" + QStringLiteral("Terminale non configurato"));
        QVERIFY(screens.payments->payments.isEmpty());
        QVERIFY(!screens.newPayment->isCharging());
        QVERIFY(AlertRecorder::instance().tap("OK"));

        pay(screens.newPayment, "EP1", "20");
        QTRY_COMPARE(server_.requests().size(), 2);
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(screens.payments->payments.size(), 1);
    }

    void otherChoicesWaitWhileTheTerminalIsAsked()
    {
        server_.on("GET", exchangePath,
                   Reply::json(200, terminalReply(true, {}, "DebitCard")).after(std::chrono::milliseconds(300)));
        PaymentScreens screens = openForTwenty();
        pay(screens.newPayment, "EP1", "20");
        QVERIFY(server_.waitForRequests(1));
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
        screens.navigation->popToRootViewController(false);
        flushEvents();
        QVERIFY(!screens.payments);
        QTRY_VERIFY(!events.texts("print_TerminalPos").isEmpty());
        QTRY_COMPARE(AlertRecorder::instance().last().message,
                     localized("ApprovedPaymentNotAdded").arg("Debit card", "20.00 \u20AC", "000123"));
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QVERIFY(events.texts("save_payment").contains("Payment | Approved payment not added: Debit card-20.0 - 000123"));
        QVERIFY(ConsoleRecorder::lines().filter("Approved payment not added").size() == 1);
        QVERIFY(holder_.completions.isEmpty());
    }

    void aCreditCardBrandIsFoundInTheTicketLines_data()
    {
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("code");
        QTest::newRow("brand on a later line") << "SHOP\r\nMASTERCARD DEBIT\r\n" << "CC01";
        QTest::newRow("first matching line wins") << "VISA\r\nMASTERCARD" << "CC02";
        QTest::newRow("lower case") << "visa electron" << "CC02";
        QTest::newRow("a name inside a word") << "XVISA" << "CC02";
        QTest::newRow("no brand") << "AMEX 1234" << "CC1";
        QTest::newRow("empty ticket") << "" << "CC1";
    }
    void aCreditCardBrandIsFoundInTheTicketLines()
    {
        QFETCH(QString, ticket);
        QFETCH(QString, code);
        auto& types = StateController::shared()._paymentType;
        // A brand without a name matches nothing.
        auto unnamed = paymentType(30, QString(), "CC03", "EFT");
        unnamed->Name = std::nullopt;
        types.prepend(unnamed);
        QCOMPARE(NewPaymentViewController::creditCardCode(ticket), code);
    }
};

BREVAN_TEST(CardTerminalTests)
#include "CardTerminalTests.moc"
