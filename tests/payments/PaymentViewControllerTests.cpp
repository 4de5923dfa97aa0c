// The payments screen: totals, cash rounding, removing payments (a Satispay one voided first),
// going back, a ticket of 0 and the lottery-code rule of work-order receipts.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "payments/PaymentMath.h"
#include "payments/RemovableRowsTable.h"
#include "platform/BarButtonItem.h"
#include "records/SalesDocumentRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace payments_testing;

// Checks the money arithmetic on its own, then drives the payments screens inside a navigation
// stack and reads back their rows, labels, buttons and alerts. A payment enters either through the
// new-payment screen or by a direct call to paymentAdded, and what comes out is seen in a
// recording holder, an alert recorder and the requests that reached a fake HTTP server. Store
// settings, payment types, the work order and the lottery code sit in one shared StateController,
// so a test sets them before the step that reads them. Texts are compared as English literals in
// many places, which ties those tests to the current language.
class PaymentMathTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this table with the function of the same name without _data and runs that
    // function once per row, so the two names must change together.
    void centsRoundTheDecimalValueHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // 1.265 has no exact double, so rounding the stored binary value could go either way. The
        // expected 1.27 fixes the rule on the decimal value a person reads.
        QTest::newRow("a half cent up") << 1.265 << "1.27";
        // The same 1.265 reached by multiplication, whose last bits may differ from the literal
        // above. Both must give 1.27.
        QTest::newRow("a half cent of a sum") << 0.22 * 5.75 << "1.27";
        QTest::newRow("a negative half away from zero") << -1.265 << "-1.27";
        QTest::newRow("just under a half") << 1.2649 << "1.26";
        // The subtraction can leave a value a hair off 12.30, and that remainder must not reach
        // the text.
        QTest::newRow("a binary remainder") << 12.34 - 0.04 << "12.30";
        // -0.001 rounds to zero, and the text must then lose its minus sign.
        QTest::newRow("negative zero") << -0.001 << "0.00";
        QTest::newRow("large amount") << 123456789.125 << "123456789.13";
    }
    void centsRoundTheDecimalValueHalvesAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        // The text and the number are checked against the same expectation, so twoDecimals and
        // cents cannot drift apart in how they round.
        QCOMPARE(paymentmath::twoDecimals(value), shown);
        QCOMPARE(QString::number(paymentmath::cents(value), 'f', 2), shown);
    }

    void amountsShowTwoDecimalsAndTheStoreCurrency()
    {
        // This class has no init of its own, so the currency that amountText appends has to be set
        // here first.
        logInWithEuros();
        QCOMPARE(paymentmath::amountText(12.5), QStringLiteral("12.50 \u20AC"));
        // An amount that is not a number gives an empty text, without even the currency sign.
        QCOMPARE(paymentmath::amountText(std::numeric_limits<double>::quiet_NaN()), QString());
        // plainText keeps one decimal for a whole number and adds no currency. An absent value
        // reads as zero, not as an empty text.
        QCOMPARE(paymentmath::plainText(20.0), QStringLiteral("20.0"));
        QCOMPARE(paymentmath::plainText(std::optional<double>()), QStringLiteral("0.0"));
    }
};

class PaymentViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Stands in for the owner of the screens: it records finished payments, can declare them held,
    // and counts how often it was told so or left. It outlives the screens opened in a test, which
    // get its address.
    RecordingHolder holder_;

private Q_SLOTS:
    void initTestCase()
    {
        registerPaymentScreens();
    }
    // Qt Test calls this before each test function and again before each data row. The server and
    // the holder are members shared by all tests here, so counts left from one row would spoil
    // exact checks such as completions.size() in the next.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        // Replaces the whole list of types, so a test that removes a type or changes its rounding
        // mode does not affect the next one.
        StateController::shared()._paymentType = storePaymentTypes();
        logInStore(true);
        holder_.completions.clear();
        holder_.resets = 0;
        holder_.held = false;
        holder_.heldTold = 0;
        holder_.leaves = 0;
        // Tests read the last alert or expect none at all, so alerts from an earlier test must be
        // gone.
        AlertRecorder::instance().clear();
    }

    // Steps are 0.05 apart. The rounding row holds total minus rounded cash: 12.34 - 12.30 = 0.04
    // when the cash drops, 12.34 - 12.35 = -0.01 when it rises. Cash and rounding row together
    // therefore always make up the total, and the change is 0.00.
    void cashIsRoundedToFiveCents_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("changeLabel");
        const QString euro = QStringLiteral(" \u20AC");
        QTest::newRow("down: the cash drops to the step below")
            << 12.34 << "12.34" << "D" << QStringList{"Cash : 12.30" + euro, "Round down : 0.04" + euro} << "Change 0.00" + euro;
        QTest::newRow("nearest: the cash rises to the step above")
            << 12.34 << "12.34" << "F" << QStringList{"Cash : 12.35" + euro, "Round up : -0.01" + euro} << "Change 0.00" + euro;
        QTest::newRow("nearest: the cash drops to the nearer step")
            << 12.32 << "12.32" << "F" << QStringList{"Cash : 12.30" + euro, "Round down : 0.02" + euro} << "Change 0.00" + euro;
        // Values such as 12.35, 12.45 and 12.30 have no exact double, so dividing by 0.05 may land
        // just beside a whole step. No rounding row may come of that.
        QTest::newRow("a total on a step, down") << 12.35 << "12.35" << "D" << QStringList{"Cash : 12.35" + euro}
                                                 << "Change 0.00" + euro;
        QTest::newRow("a total on a step, nearest") << 12.45 << "12.45" << "F" << QStringList{"Cash : 12.45" + euro}
                                                    << "Change 0.00" + euro;
        QTest::newRow("a whole total") << 12.30 << "12.30" << "F" << QStringList{"Cash : 12.30" + euro}
                                       << "Change 0.00" + euro;
        // The cash handed over stays 20.00 and only the amount due is rounded: 20.00 + 0.04 -
        // 12.34 = 7.70, the same as 20.00 - 12.30.
        QTest::newRow("more cash than the total keeps its amount")
            << 12.34 << "20" << "D" << QStringList{"Cash : 20.00" + euro, "Round down : 0.04" + euro} << "Change 7.70" + euro;
        // Cash of 10 leaves the ticket open, so nothing is rounded yet: 12.34 - 10.00 = 2.34 still
        // to pay.
        QTest::newRow("less cash than the total is not rounded") << 12.34 << "10" << "D"
                                                                 << QStringList{"Cash : 10.00" + euro} << "To pay 2.34" + euro;
        QTest::newRow("no rounding mode") << 12.34 << "12.34" << "" << QStringList{"Cash : 12.34" + euro}
                                          << "Change 0.00" + euro;
    }
    void cashIsRoundedToFiveCents()
    {
        QFETCH(double, total);
        QFETCH(QString, cash);
        QFETCH(QString, mode);
        QFETCH(QStringList, rows);
        QFETCH(QString, changeLabel);
        StateController::shared()._paymentType = storePaymentTypes(mode);
        // An empty mode in the table means no mode at all, so the value is cleared instead of
        // being left as an empty string.
        if (mode.isEmpty())
            typeWithCode("CASH")->RoundingMode = std::nullopt;
        PaymentScreens screens = openPaymentScreens(&holder_, total);
        pay(screens.newPayment, "CASH", cash);
        // The new-payment screen leaves the stack through the event loop, so the events have to
        // run before the top screen is checked.
        flushEvents();
        QCOMPARE(screens.navigation->topViewController(), screens.payments.data());
        QCOMPARE(rowTexts(screens.payments), rows);
        QCOMPARE(screens.payments->lfChange->text(), changeLabel);
        // The label's wording tells the state: it starts with To pay while money is missing, and
        // with Change once the total is covered.
        const bool paid = !changeLabel.startsWith("To pay");
        // Print and Add exclude each other: a covered total can be printed and takes no further
        // payment, an open one the reverse.
        QCOMPARE(screens.payments->btPrintTicket->isEnabled(), paid);
        QCOMPARE(screens.payments->addButton()->isEnabled(), !paid);
        // What travels on carries no binary remainder.
        for (const auto& taken : std::as_const(screens.payments->payments))
            QCOMPARE(*taken->amount, paymentmath::cents(*taken->amount));
    }

    // Each row takes away one of the conditions for rounding 12.34 in cash. The ticket type
    // travels as an int and is turned back into the enum when the screens open.
    void roundingNeedsAReceiptTheStoreSettingAndARoundingType_data()
    {
        QTest::addColumn<int>("ticket");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("roundDownType");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("changeLabel");
        const QString euro = QStringLiteral(" \u20AC");
        QTest::newRow("refund") << int(TicketType::Refund) << true << true << QStringList{"Cash : 12.34" + euro}
                                << "Change 0.00" + euro;
        QTest::newRow("rounding off in the store") << int(TicketType::Receipt) << false << true
                                                   << QStringList{"Cash : 12.34" + euro} << "Change 0.00" + euro;
        // The cash has already dropped to 12.30 when no type is found to carry the difference, so
        // 0.04 stays open instead of vanishing from the sums.
        QTest::newRow("no round-down type: the difference stays to pay")
            << int(TicketType::Receipt) << true << false << QStringList{"Cash : 12.30" + euro} << "To pay 0.04" + euro;
    }
    void roundingNeedsAReceiptTheStoreSettingAndARoundingType()
    {
        QFETCH(int, ticket);
        QFETCH(bool, enabled);
        QFETCH(bool, roundDownType);
        QFETCH(QStringList, rows);
        QFETCH(QString, changeLabel);
        // Logs in again over the login made in init, which had rounding switched on.
        logInStore(enabled);
        if (!roundDownType)
            StateController::shared()._paymentType.removeAll(typeWithCode("ROUNDDOWN"));
        // The third argument true brings up the new-payment screen, which pay needs. Tests that
        // pass false start on the payments screen and add payments directly.
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34, true, *ticketTypeFromRawValue(ticket));
        pay(screens.newPayment, "CASH", "12.34");
        QCOMPARE(rowTexts(screens.payments), rows);
        QCOMPARE(screens.payments->lfChange->text(), changeLabel);
    }

    void removingCashTakesItsRoundingRowAlong()
    {
        // After the cheque 7.34 is open, so the cash is rounded against 7.30 and brings a row of
        // 0.04. The rows are then 0 cheque, 1 cash and 2 rounding.
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34, false);
        screens.payments->paymentAdded(payment("CHECK", 5));
        screens.payments->paymentAdded(payment("CASH", 20));
        QCOMPARE(rowTexts(screens.payments).size(), 3);
        RemovableRowsTable* table = screens.payments->tableView;
        QVERIFY(table->isEditing());
        QVERIFY(table->removeButton(1) && table->removeButton(1)->isVisible());
        // A rounding row exists only because of its cash payment. Taken off alone, it would leave
        // 0.04 unexplained in the sums.
        QVERIFY2(!table->removeButton(2), "a rounding row offers no Remove");
        table->removeButton(1)->click();
        flushEvents();
        QCOMPARE(rowTexts(screens.payments), QStringList{"Cheque : 5.00 \u20AC"});
        // 12.34 - 5.00 = 7.34. Had the rounding row stayed behind, this would read 7.30.
        QCOMPARE(screens.payments->lfChange->text(), QStringLiteral("To pay 7.34 \u20AC"));
        QVERIFY(!screens.payments->btPrintTicket->isEnabled());
        QVERIFY(screens.payments->addButton()->isEnabled());
    }

    void anElectronicPaymentIsRemovedOnlyAfterYes()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 30, false);
        screens.payments->paymentAdded(payment("EP1", 10));
        // confirmRemovePayment only asks; the payment goes when Yes is tapped. After No the list
        // is untouched and the question can be put again.
        screens.payments->confirmRemovePayment(0);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Warning"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("ConfirmRemoveElectronicPayment"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{"Yes", "No"}));
        QVERIFY(AlertRecorder::instance().tap("No"));
        QCOMPARE(screens.payments->payments.size(), 1);
        screens.payments->confirmRemovePayment(0);
        QVERIFY(AlertRecorder::instance().tap("Yes"));
        QCOMPARE(screens.payments->payments.size(), 0);
        // An EP1 payment is dropped from the list locally. Only the Satispay tests below expect a
        // call to the back office.
        QVERIFY(server_.requests().isEmpty());
    }

    // An HTTP status of 200 is not enough: the payment goes only with ResultCode 0. An empty alert
    // column means that no message is expected after the answer.
    void aSatispayPaymentGoesOnlyWhenTheBackOfficeVoidsIt_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("removed");
        QTest::newRow("voided") << Reply::json(200, R"({"ResultCode":0})") << QString() << true;
        QTest::newRow("Satispay unreachable") << Reply::json(200, R"({"ResultCode":9})")
                                              << localized("SatispayConnectionError") << false;
        QTest::newRow("internal error, code 10") << Reply::json(200, R"({"ResultCode":10})")
                                                 << localized("SatispayInternalError") << false;
        // Without a readable answer nobody knows whether the void took effect. The payment stays
        // listed and the message adds that the outcome is unknown, unlike codes 9 and 10, where
        // the back office did answer.
        QTest::newRow("no answer: it may have gone through")
            << Reply::closeWithoutAnswer()
            << localized("SatispayUnexpextedError") + "\n\n" + localized("SatispayOutcomeUnknown") << false;
        QTest::newRow("a gateway's error: it may have gone through")
            << Reply::withStatus(502, "<html><h1>502 Bad Gateway</h1></html>", "text/html")
            << localized("SatispayUnexpextedError") + "\n\n" + localized("SatispayOutcomeUnknown") << false;
    }
    void aSatispayPaymentGoesOnlyWhenTheBackOfficeVoidsIt()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, alert);
        QFETCH(bool, removed);
        server_.on("POST", enginePath + "Satispay/VoidPayment", reply);
        PaymentScreens screens = openPaymentScreens(&holder_, 30, false);
        auto satispay = payment("EPSTP", 12.5);
        // The STAN is what identifies the payment to the back office: it comes back as id=sp-42 in
        // the request checked below.
        satispay->STAN = QStringLiteral("sp-42");
        screens.payments->paymentAdded(satispay);
        screens.payments->confirmRemovePayment(0);
        QCOMPARE(AlertRecorder::instance().last().message, localized("SatispayRemovePaymentMessage"));
        QVERIFY(AlertRecorder::instance().tap("Yes"));
        // Yes only starts the void. The payment must still be listed here, since it goes only once
        // the answer has arrived.
        QCOMPARE(screens.payments->payments.size(), 1);
        QVERIFY(server_.waitForRequests(1));
        QCOMPARE(server_.requests().first().target,
                 enginePath + "Satispay/VoidPayment?storeId=1&cashRegister=1&id=sp-42&amount=12.5");
        QTRY_COMPARE(screens.payments->payments.isEmpty(), removed);
        // In the failing rows the comparison above holds at once, before any answer. The pause
        // gives a wrong removal time to show up, and the next line checks again.
        QTest::qWait(50);
        QCOMPARE(screens.payments->payments.isEmpty(), removed);
        if (!alert.isEmpty()) {
            // The reply may come after the wait above on a loaded machine.
            QTRY_COMPARE(AlertRecorder::instance().last().message, alert);
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        }
    }

    // The rows start as cheque, Satispay, ticket. While the void is pending the cheque goes, so
    // Satispay moves from row 1 to row 0 and the ticket to row 1. Removing by the remembered row
    // number would then take off the ticket.
    void aVoidRemovesItsOwnPaymentWhateverRowItHasReached()
    {
        // The delay keeps the void pending long enough for the list to change underneath it.
        server_.on("POST", enginePath + "Satispay/VoidPayment",
                   Reply::json(200, R"({"ResultCode":0})").after(std::chrono::milliseconds(300)));
        PaymentScreens screens = openPaymentScreens(&holder_, 40, false);
        auto cheque = payment("CHECK", 10);
        auto satispay = payment("EPSTP", 12.5);
        auto ticket = payment("TICKET", 5);
        for (const auto& taken : {cheque, satispay, ticket})
            screens.payments->paymentAdded(taken);
        screens.payments->removePayment(1);
        // Asking again while the void is pending must neither send a second request nor take
        // anything off. The count of 1 at the end checks this.
        screens.payments->removePayment(1);
        QVERIFY2(server_.waitForRequests(1), "the void is on its way");
        screens.payments->removePayment(0);
        QCOMPARE(screens.payments->payments, (QList<std::shared_ptr<Payment>>{satispay, ticket}));
        QTRY_COMPARE(screens.payments->payments, (QList<std::shared_ptr<Payment>>{ticket}));
        QTest::qWait(50);
        QCOMPARE(server_.requests().size(), 1);
    }

    // Only a receipt with a payment on a total above zero stays. A refund may be left with its
    // payment, and so may a ticket of 0, whose cash payment of 0 holds no money.
    void goingBackIsRefusedOnlyWithPaymentsToKeep_data()
    {
        QTest::addColumn<int>("ticket");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("withPayment");
        QTest::addColumn<bool>("stays");
        QTest::newRow("receipt with a payment") << int(TicketType::Receipt) << 20.0 << true << true;
        QTest::newRow("receipt without payments") << int(TicketType::Receipt) << 20.0 << false << false;
        QTest::newRow("refund with a payment") << int(TicketType::Refund) << 20.0 << true << false;
        QTest::newRow("a ticket of 0") << int(TicketType::Receipt) << 0.0 << true << false;
    }
    void goingBackIsRefusedOnlyWithPaymentsToKeep()
    {
        QFETCH(int, ticket);
        QFETCH(double, total);
        QFETCH(bool, withPayment);
        QFETCH(bool, stays);
        QList<std::shared_ptr<Payment>> taken;
        // The payment equals the total, so the row with a total of 0.0 gets a cash payment of 0.
        if (withPayment)
            taken << payment("CASH", total);
        PaymentScreens screens = openPaymentScreens(&holder_, total, false, *ticketTypeFromRawValue(ticket), taken);
        // The navigation's standard back button is hidden so that Back runs through the screen's
        // own button, where leaving can be refused.
        QVERIFY(screens.payments->navigationItem()->hidesBackButton());
        screens.payments->backButton()->trigger();
        flushEvents();
        QCOMPARE(screens.navigation->topViewController() == screens.payments.data(), stays);
        if (stays) {
            QCOMPARE(AlertRecorder::instance().last().title, localized("Not allowed"));
            QCOMPARE(AlertRecorder::instance().last().message, localized("BackToCart"));
        }
    }

    // A ticket whose payments are held (its receipt came out) is told as held at the first Back,
    // before anything asks for a payment to be taken off; none can be taken off.
    void aHeldTicketIsToldAtTheFirstBackAndKeepsItsPayments()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 30, false, TicketType::Receipt,
                                                    {payment("CASH", 10), payment("EP1", 20)});
        // Shows that the button was there before the hold, so its absence further down is an
        // effect of the signal.
        QVERIFY(screens.payments->tableView->removeButton(0));
        // Held once the screen shows (a receipt out, then Cancel): its rows lose their buttons.
        holder_.held = true;
        // Setting the flag alone tells the screen nothing; this signal makes it draw its rows
        // again without remove buttons.
        emit holder_.paymentsHeldChanged();
        flushEvents();
        QVERIFY(!screens.payments->canRemovePayment(0));
        QVERIFY(!screens.payments->canRemovePayment(1));
        QVERIFY(!screens.payments->tableView->removeButton(0));
        screens.payments->backButton()->trigger();
        flushEvents();
        // The holder does the telling, so the screen shows no alert of its own and does not leave.
        QCOMPARE(holder_.heldTold, 1);
        QCOMPARE(holder_.leaves, 0);
        QVERIFY(AlertRecorder::instance().alerts().isEmpty());
        QCOMPARE(screens.navigation->topViewController(), screens.payments.data());
        // Held since the rows were drawn: a tap on a remove button is told, and takes nothing off.
        screens.payments->confirmRemovePayment(1);
        flushEvents();
        QCOMPARE(holder_.heldTold, 2);
        QCOMPARE(screens.payments->payments.size(), 2);
        QCOMPARE(screens.navigation->topViewController(), screens.payments.data());
        holder_.held = false;
    }

    // The cash payment of 0 stands for the settled ticket: it already covers the total, so
    // printing is open, while adding and removing are closed.
    void aTicketOfZeroIsPaidByItsCashPaymentOfZero()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 0, false, TicketType::Receipt, {payment("CASH", 0)});
        QVERIFY(screens.payments->btPrintTicket->isEnabled());
        QVERIFY(!screens.payments->addButton()->isEnabled());
        QVERIFY(!screens.payments->tableView->isEditing());
        QVERIFY(!screens.payments->canRemovePayment(0));
        QCOMPARE(screens.payments->lfTotal->text(), QStringLiteral("Total 0.00 \u20AC"));
        QTest::mouseClick(screens.payments->btPrintTicket, Qt::LeftButton);
        // Checked straight after the click without running events, so the holder must be called
        // within the click itself.
        QCOMPARE(holder_.completions.size(), 1);
        QCOMPARE(holder_.completions[0].payments.size(), 1);
        // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing against
        // 0.0. The remainder must therefore be exactly zero.
        QCOMPARE(holder_.completions[0].remaining, 0.0);
    }

    void aRefundOffersNoRemoval()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 20, false, TicketType::Refund, {payment("CASH", 20)});
        QVERIFY(!screens.payments->canRemovePayment(0));
        QVERIFY(!screens.payments->tableView->removeButton(0));
    }

    // What decides is the category of the payment made for the earlier advance. The ticket itself
    // is paid by EP1 in all three rows, so the current payment cannot be what raises the question.
    void aWorkOrderReceiptAsksToDropTheLotteryCodeAfterACashAdvance_data()
    {
        QTest::addColumn<QString>("advanceCategory");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("completions");
        QTest::addColumn<bool>("codeKept");
        QTest::newRow("cash advance, No") << "CASH" << "No" << 0 << true;
        QTest::newRow("cash advance, Yes") << "CASH" << "Yes" << 1 << false;
        QTest::newRow("card advance: no question") << "EFT" << "" << 1 << true;
    }
    void aWorkOrderReceiptAsksToDropTheLotteryCodeAfterACashAdvance()
    {
        QFETCH(QString, advanceCategory);
        QFETCH(QString, answer);
        QFETCH(int, completions);
        QFETCH(bool, codeKept);
        auto advancePayment = std::make_shared<ReceiptPayment>();
        advancePayment->posPaymentTypes = paymentType(1, "Advance", "X", advanceCategory);
        auto receipt = std::make_shared<Receipt>();
        // The screen has to follow this chain to find the advance: work order, its action, that
        // action's receipt, the receipt's payments and finally their type's category.
        receipt->receiptPayments = {advancePayment};
        auto advance = std::make_shared<WorkOrderAction>();
        advance->ActionType = QStringLiteral("RA1");
        advance->ActionState = 1;
        advance->receipt = receipt;
        auto workOrder = std::make_shared<WorkOrder>();
        workOrder->OrderAction = {advance};
        StateController::shared()._workOrder = workOrder;
        StateController::shared().lotteryCode = QStringLiteral("ABCD1234");

        PaymentScreens screens = openPaymentScreens(&holder_, 20, false, TicketType::Receipt, {payment("EP1", 20)});
        // The property is set by name. With a wrong name Qt would quietly create a dynamic
        // property, and the screen would not see a work-order receipt.
        screens.payments->setProperty("receiptType", int(rawValue(ReceiptType::WorkOrder)));
        QTest::mouseClick(screens.payments->btPrintTicket, Qt::LeftButton);
        if (!answer.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().last().message, localized("ConfirmDeleteLotteryCodePaymentCategoryCode"));
            QVERIFY(AlertRecorder::instance().tap(answer));
        }
        // No stops the printing and keeps the code, so nothing is completed. Yes drops the code
        // and goes on to complete once, with no second click on print.
        QCOMPARE(holder_.completions.size(), completions);
        QCOMPARE(StateController::shared().lotteryCode.has_value(), codeKept);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34);
        // A fixed size makes the pictures comparable between languages. The events must run
        // afterwards so that the layout is done before heights are measured.
        screens.window->resize(1024, 768);
        flushEvents();
        // The new-payment screen: the amount proposed, the enabled types listed, touch-sized.
        NewPaymentViewController* next = screens.newPayment;
        QCOMPARE(next->tfTotal->text(), QStringLiteral("12.34"));
        QCOMPARE(next->lfTotal->text(), localized("ValueToPay"));
        QVERIFY(next->tableView->count() >= 10);
        QVERIFY(next->tableView->visualItemRect(next->tableView->item(0)).height() >= 44);
        QVERIFY(next->tfTotal->height() >= 40);
        // Has to come before the payment below, which takes this screen off the stack.
        grabToPng(screens.window.get(), "new_payment_" + language);

        // Cash of the whole total, rounded down to the step below.
        pay(next, "CASH", "12.34");
        flushEvents();
        PaymentViewController* payments = screens.payments;
        QCOMPARE(payments->title(), localized("Payment"));
        QCOMPARE(payments->tableView->rowCount(), 2);
        // The same text is expected in each language, unlike the labels below, which go through
        // localized.
        QCOMPARE(payments->tableView->rowText(1), QStringLiteral("Round down : 0.04 \u20AC"));
        QCOMPARE(payments->lfTotal->text(), localized("Total") + QStringLiteral(" 12.34 \u20AC"));
        QCOMPARE(payments->lfChange->text(), localized("Change") + QStringLiteral(" 0.00 \u20AC"));
        QVERIFY(payments->btPrintTicket->isVisible() && payments->btPrintTicket->isEnabled());
        QCOMPARE(payments->btPrintTicket->text(), localized("PrintTicket"));
        QVERIFY(payments->btPrintTicket->height() >= 44);
        QVERIFY(payments->tableView->removeButton(0) && payments->tableView->removeButton(0)->isVisible());
        QVERIFY(!payments->tableView->removeButton(1));
        grabToPng(screens.window.get(), "payments_cash_rounded_" + language);
        // The language is shared by the whole process, and the tests after this one compare
        // English literals.
        Localization::setLanguage(QStringLiteral("en"));
    }

    // The second argument names the screen that hands the payment over, and each such sender is
    // heard once. The total of 30 is never reached, so the ticket's being paid already cannot
    // explain the refusal of the second payment.
    void aScreenThatHandedItsPaymentOverHandsNoSecond()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 30, false);
        QObject leaving;
        QObject another;
        screens.payments->paymentAdded(payment("CHECK", 10), &leaving);
        screens.payments->paymentAdded(payment("TICKET", 5), &leaving);
        QCOMPARE(rowTexts(screens.payments), QStringList{"Cheque : 10.00 €"});
        screens.payments->paymentAdded(payment("TICKET", 5), &another);
        // Without a sender there is nothing to count against, so the payment is taken.
        screens.payments->paymentAdded(payment("EP1", 7));
        QCOMPARE(rowTexts(screens.payments),
                 (QStringList{"Cheque : 10.00 €", "Meal ticket : 5.00 €", "Card terminal : 7.00 €"}));
    }

    void aPaymentIsTakenOnceAndTheScreenNeverPopsItself()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 30, false);
        auto cheque = payment("CHECK", 10);
        screens.payments->paymentAdded(cheque);
        // No sender is given here, so the repeat has to be recognised by the payment object
        // itself.
        screens.payments->paymentAdded(cheque);
        flushEvents();
        QCOMPARE(screens.payments->payments.size(), 1);
        QCOMPARE(screens.navigation->topViewController(), screens.payments.data());
        // Two screens remain, with payments on top. If paymentAdded popped the stack itself, it
        // would remove the payments screen here, as no new-payment screen lies above it.
        QCOMPARE(screens.navigation->viewControllers().size(), 2);
    }
};

// The moc file is included at the end because these Q_OBJECT classes are declared in a .cpp file,
// and its generated code needs their full definitions first.
BREVAN_TEST(PaymentMathTests)
BREVAN_TEST(PaymentViewControllerTests)
#include "PaymentViewControllerTests.moc"
