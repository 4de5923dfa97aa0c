// The new-payment screen: the types offered, the amount field, the checks before a payment is
// taken, the lottery code and loan number, and where each code leads.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "payments/SatispayViewController.h"
#include "payments/ValidateGiftCardViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>

using namespace payments_testing;

// Drives the new-payment screen through Qt Test and checks what it offers, which amounts it
// accepts, which alerts it raises and what reaches the payments list. A typical test opens the
// screens with an amount left to pay, selects a payment code with a typed amount, answers the
// recorded alert if there is one, and reads the resulting rows. Slots ending in _data supply the
// rows for the slot of the same name. The store state, settings and alert recorder are shared
// singletons, so init prepares them again before each test function and each data row.
class NewPaymentViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Handed to the screens when they are opened, it collects ticket completions, which the gift
    // card test expects to stay empty.
    RecordingHolder holder_;

private Q_SLOTS:
    void initTestCase()
    {
        registerPaymentScreens();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        // Answers the request for pending Satispay payments with success and an empty list, so a
        // test that reaches the Satispay screen finds nothing outstanding.
        server_.on("GET", enginePath + "Satispay/GetPendingPaymentsList",
                   Reply::json(200, R"({"ResultCode":0,"satispayPayments":[]})"));
        // Assigned afresh because a test may append its own types to this shared list, and those
        // would otherwise show up in later tests.
        StateController::shared()._paymentType = storePaymentTypes();
        logInStore(true);
        holder_.completions.clear();
        // The recorder outlives each test. Clearing it means last() cannot return an alert left by
        // an earlier one.
        AlertRecorder::instance().clear();
    }

    // Adds two odd types to the store's list before the screen opens. The one whose three trailing
    // settings are all unset must be left out, while the one that only lacks a code must still be
    // offered, so a missing code is no reason to hide a type.
    void onlyEnabledTypesAreOfferedNeverTheSecondTerminal()
    {
        auto& types = StateController::shared()._paymentType;
        types.append(paymentType(20, "Unknown state", "X1", std::nullopt, std::nullopt, std::nullopt));
        auto noCode = paymentType(21, "No code", QString());
        noCode->Code = std::nullopt;
        types.append(noCode);
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34);
        QStringList offered;
        for (const auto& type : std::as_const(screens.newPayment->paymentTypes))
            offered << *type->Name;
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments. The comparison also fixes the order of the types, not only their
        // presence.
        QCOMPARE(offered, (QStringList{"Cash", "Cheque", "Meal ticket", "Loan", "Gift card", "Card terminal", "Card reader",
                                       "Satispay", "Debit card", "Mastercard", "Visa", "Credit card", "Gift", "No code"}));
        // The list has one row per offered type in the same order, so row 1 is Cheque, the second
        // type. The double-tap test relies on this when it turns an index in paymentTypes into a
        // row.
        QCOMPARE(screens.newPayment->tableView->count(), offered.size());
        QCOMPARE(screens.newPayment->tableView->item(1)->text(), QStringLiteral("Cheque"));
        QCOMPARE(screens.newPayment->title(), localized("AddNewPayment"));
        QCOMPARE(screens.newPayment->lfTotal->text(), localized("ValueToPay"));
    }

    void theProposedAmountIsReplacedByTyping()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34);
        QLineEdit* field = screens.newPayment->tfTotal;
        screens.window->activateWindow();
        // Focus arrives asynchronously after the window is activated, so the test waits for it
        // before looking at the selection.
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("12.34"));
        // The whole proposal is selected, which is why the first key typed replaces it instead of
        // being added to it.
        QCOMPARE(field->selectedText(), QStringLiteral("12.34"));
        // The first 5 replaces the selected 12.34, the comma is refused and the second 5 is
        // appended, giving 55.
        QTest::keyClicks(field, QStringLiteral("5,5"));
        QCOMPARE(field->text(), QStringLiteral("55"));
        QTest::keyClick(field, Qt::Key_Backspace);
        // Backspace has left 5. The keys then build 5. and 5.1 and 5.12, and the final 3 is
        // refused as a third decimal.
        QTest::keyClicks(field, QStringLiteral(".123"));
        QCOMPARE(field->text(), QStringLiteral("5.12"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QStringLiteral("5.12"));
        // Text set by code keeps its single decimal until formatAmountField pads it to two, so
        // 12.5 becomes 12.50.
        field->setText(QStringLiteral("12.5"));
        screens.newPayment->formatAmountField();
        QCOMPARE(field->text(), QStringLiteral("12.50"));
    }

    void amountEditsAreCheckedByWhatTheyMake_data()
    {
        QTest::addColumn<QString>("current");
        // start and length give the range of the current text that the typed text replaces. A
        // length of 0 is a plain insertion, and an empty typed text is a deletion.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the whole text replaced by a digit") << "12.34" << 0 << 5 << "5" << true;
        QTest::newRow("the whole text replaced by letters") << "12.34" << 0 << 5 << "ab" << false;
        // Inserting 3 at position 4 of 5.12 would make 5.123, so the edit is refused, whereas 5.1
        // may still grow to 5.12.
        QTest::newRow("a third decimal") << "5.12" << 4 << 0 << "3" << false;
        QTest::newRow("a decimal comma") << "5" << 1 << 0 << "," << false;
        QTest::newRow("a second decimal") << "5.1" << 3 << 0 << "2" << true;
        QTest::newRow("deleting") << "5.12" << 3 << 1 << "" << true;
    }
    void amountEditsAreCheckedByWhatTheyMake()
    {
        QFETCH(QString, current);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(bool, allowed);
        // The check needs no opened window or navigation, so a freshly built screen is enough.
        NewPaymentViewController screen;
        QCOMPARE(screen.canChangeAmountText(current, start, length, typed), allowed);
    }

    // Every road into the field, not only typed keys: what would leave anything but an amount
    // is undone.
    void theAmountFieldHoldsOnlyAnAmountByEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // Three roads times five texts give fifteen rows. A road named neither paste nor drop
        // takes the final branch of the test, the input method.
        for (const char* road : {"paste from the menu", "drop", "input method"}) {
            QTest::addRow("%s: an amount", road) << road << "7.5" << "7.5";
            QTest::addRow("%s: letters", road) << road << "abc" << "";
            // The text arrives in one piece and is undone in one piece. The field ends up empty
            // and does not keep the valid beginning 12.34.
            QTest::addRow("%s: a third decimal", road) << road << "12.345" << "";
            QTest::addRow("%s: an exponent", road) << road << "1e3" << "";
            QTest::addRow("%s: a decimal comma", road) << road << "12,5" << "";
        }
    }
    void theAmountFieldHoldsOnlyAnAmountByEveryRoad()
    {
        QFETCH(QString, road);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34);
        QLineEdit* field = screens.newPayment->tfTotal;
        // The field starts with the proposed 12.34. Emptying it first makes an empty result mean
        // that the whole text was rejected.
        field->clear();
        if (road == "paste from the menu") {
            QGuiApplication::clipboard()->setText(text);
            field->paste();
        } else if (road == "drop") {
            QMimeData data;
            data.setText(text);
            const QPointF at = field->rect().center();
            // Qt delivers a drop to the widget that accepted the drag before it, so the enter
            // event has to be sent first. Both events point to the same data object, which must
            // outlive them.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &drop);
        } else {
            // An input method commits its text without key events, so a filter on key presses
            // alone would not see it.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(field, &commit);
        }
        QCOMPARE(field->text(), kept);
    }

    void anAmountMustBeANumberAboveZero_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "CASH" << "";
        QTest::newRow("zero") << "CASH" << "0";
        QTest::newRow("a point alone") << "CASH" << ".";
        QTest::newRow("negative") << "CASH" << "-5";
        // 0.004 is above zero yet comes to 0.00 in cents, so it must be refused like a zero.
        QTest::newRow("less than a cent on the terminal") << "EP1" << "0.004";
    }
    void anAmountMustBeANumberAboveZero()
    {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34);
        pay(screens.newPayment, code, typed);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("Please enter a valid value!"));
        QVERIFY(!screens.newPayment->isCharging());
        // Pending events are run before the list is checked, so a payment added with a delay would
        // still be caught.
        flushEvents();
        QVERIFY(screens.payments->payments.isEmpty());
        QCOMPARE(screens.navigation->topViewController(), screens.newPayment.data());
    }

    // The screen slides out for a moment after its payment is taken: a second tap meanwhile
    // takes nothing.
    void aSecondTapWhileTheScreenLeavesTakesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("rows");
        const QString euro = QStringLiteral(" €");
        // Cash is rounded: 12.34 is taken as 12.30 and the remaining 0.04 gets a row of its own.
        // The other types take the exact 12.34 in a single row.
        QTest::newRow("cash") << "CASH" << QStringList{"Cash : 12.30" + euro, "Round down : 0.04" + euro};
        QTest::newRow("cheque") << "CHECK" << QStringList{"Cheque : 12.34" + euro};
        QTest::newRow("meal ticket") << "TICKET" << QStringList{"Meal ticket : 12.34" + euro};
    }
    void aSecondTapWhileTheScreenLeavesTakesNothing()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, rows);
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34);
        QListWidget* list = screens.newPayment->tableView;
        int row = 0;
        // Finds the row through the matching index in paymentTypes. The code must be among the
        // offered types, otherwise the index runs past the end and item() returns null.
        while (row < screens.newPayment->paymentTypes.size() && screens.newPayment->paymentTypes[row]->Code != code)
            ++row;
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // With animations off there would be no moment in which the leaving screen could still
        // receive a second tap.
        ViewController::setAnimationsEnabled(true);
        // A failed check returns from the function at once. The guard switches animations off
        // again on that path too, so later tests are not affected.
        const auto restore = qScopeGuard([] { ViewController::setAnimationsEnabled(false); });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // Proves that the screen still exists after the first tap, so the second click really
        // reaches it. The pointer turns null once the screen is destroyed, which the wait below
        // relies on.
        QVERIFY(screens.newPayment);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!screens.newPayment);
        QCOMPARE(rowTexts(screens.payments), rows);
    }

    // What is left to pay, in the refusal to pay more, has two decimals in the store's culture.
    void theAmountLeftIsToldWithTwoDecimals_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("left");
        QTest::newRow("no culture: the device's") << "" << "47.90";
        QTest::newRow("Italian") << "it" << "47,90";
    }
    void theAmountLeftIsToldWithTwoDecimals()
    {
        QFETCH(QString, culture);
        QFETCH(QString, left);
        auto login = std::make_shared<UserValidationResponse>();
        login->currencyId = QStringLiteral("EUR");
        login->twoLettersISOCultureCode = culture;
        // The culture is set before the screens open. 60 is more than the 47.9 left, so the
        // refusal has to print that amount: 47,90 for Italian.
        SettingsController::shared().setUserSettings(login);
        PaymentScreens screens = openPaymentScreens(&holder_, 47.9);
        pay(screens.newPayment, "CHECK", "60");
        QCOMPARE(AlertRecorder::instance().last().message, localized("PayMoreNotAllowed").arg(left, "Cheque"));
    }

    void onlyCashMayPayMoreThanIsLeft()
    {
        EventRecorder events;
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34);
        pay(screens.newPayment, "CHECK", "20");
        QCOMPARE(AlertRecorder::instance().last().message, localized("PayMoreNotAllowed").arg("12.34", "Cheque"));
        // The selection is logged even though the payment is then refused, and the logged amount
        // reads 20.0, unlike the two decimals in the rows.
        QCOMPARE(events.texts("payment"), QStringList{"Payment | Payment selected: Cheque-20.0"});
        QVERIFY(screens.payments->payments.isEmpty());
        pay(screens.newPayment, "CASH", "20");
        flushEvents();
        // The refused cheque left the screen usable, so cash goes through on the same one. The
        // rounding row depends on the 12.34 due, lowered to 12.30, and not on the 20 handed over.
        QCOMPARE(rowTexts(screens.payments), (QStringList{"Cash : 20.00 \u20AC", "Round down : 0.04 \u20AC"}));
        QCOMPARE(events.texts("payment").last(), QStringLiteral("Payment | Payment selected: Cash-20.0"));
    }

    void aSecondCashOrChequeReplacesTheFirstAmount_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("event");
        const QString euro = QStringLiteral(" \u20AC");
        // The new amount takes the place of the old 5.00 and is not added to it. Unlike a first
        // cash payment, 12.34 stays whole and brings no rounding row.
        QTest::newRow("cash, Yes: replaced without rounding")
            << "CASH" << "Yes" << "Cash : 12.34" + euro << "Payment | Payment replaced: Cash-12.34";
        // An empty event tells the test to skip the event check. The first payment keeps its 5.00.
        QTest::newRow("cash, No") << "CASH" << "No" << "Cash : 5.00" + euro << "";
        QTest::newRow("cheque, Yes") << "CHECK" << "Yes" << "Cheque : 12.34" + euro
                                     << "Payment | Payment repleced: Cheque)-12.34)";
    }
    void aSecondCashOrChequeReplacesTheFirstAmount()
    {
        QFETCH(QString, code);
        QFETCH(QString, answer);
        QFETCH(QString, row);
        QFETCH(QString, event);
        EventRecorder events;
        auto first = payment(code, 5);
        PaymentScreens screens = openPaymentScreens(&holder_, 12.34, true, TicketType::Receipt, {first});
        // Sets what is left explicitly, so that the typed 12.34 equals it and the question about
        // the existing payment is asked instead of the refusal to pay more.
        screens.newPayment->remainingValueToPay = 12.34;
        pay(screens.newPayment, code, "12.34");
        QCOMPARE(AlertRecorder::instance().last().title, QString());
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized("PaymentTypeAlreadyExist").arg(*typeWithCode(code)->Name));
        QVERIFY(AlertRecorder::instance().tap(answer));
        flushEvents();
        QCOMPARE(rowTexts(screens.payments), QStringList{row});
        // Both sides are booleans: Yes must lead back to the payments list, and No must not.
        QCOMPARE(screens.navigation->topViewController() == screens.payments.data(), answer == "Yes");
        if (!event.isEmpty())
            QCOMPARE(events.texts("payment").last(), event);
    }

    void theLotteryCodeAllowsOnlyElectronicPaymentsOnAReceipt_data()
    {
        QTest::addColumn<QString>("code");
        // The ticket type travels as an int, which QFETCH handles without registering the enum,
        // and is turned back into a TicketType in the test.
        QTest::addColumn<int>("ticket");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("codeKept");
        QTest::newRow("bank category goes straight on") << "CHECK" << int(TicketType::Receipt) << "" << true << true;
        QTest::newRow("cash on a receipt asks: No") << "CASH" << int(TicketType::Receipt) << "No" << false << true;
        // Accepting cash costs the customer the lottery code: Yes adds the payment and clears the
        // code, while No keeps the code and adds nothing.
        QTest::newRow("cash on a receipt asks: Yes") << "CASH" << int(TicketType::Receipt) << "Yes" << true << false;
        QTest::newRow("cash on a refund does not ask") << "CASH" << int(TicketType::Refund) << "" << true << true;
    }
    void theLotteryCodeAllowsOnlyElectronicPaymentsOnAReceipt()
    {
        QFETCH(QString, code);
        QFETCH(int, ticket);
        QFETCH(QString, answer);
        QFETCH(bool, added);
        QFETCH(bool, codeKept);
        StateController::shared().lotteryCode = QStringLiteral("ABCD1234");
        PaymentScreens screens = openPaymentScreens(&holder_, 10, true, *ticketTypeFromRawValue(ticket));
        pay(screens.newPayment, code, "10");
        // An empty answer stands for a row in which no question is expected, so the payment has to
        // go through without a tap.
        if (!answer.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().last().title, localized("Not allowed"));
            QCOMPARE(AlertRecorder::instance().last().message, localized("ConfirmDeleteLotteryCodePaymentCategoryCode"));
            QVERIFY(AlertRecorder::instance().tap(answer));
        }
        QCOMPARE(screens.payments->payments.size(), added ? 1 : 0);
        QCOMPARE(StateController::shared().lotteryCode.has_value(), codeKept);
    }

    void aLoanNeedsACustomerAndANumber()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 100);
        // With an empty contact the loan stops at the customer check, before the question for the
        // loan number.
        screens.newPayment->setProperty("contactId", QString());
        pay(screens.newPayment, "CR", "40");
        QCOMPARE(AlertRecorder::instance().last().title, localized("Not allowed"));
        QCOMPARE(AlertRecorder::instance().last().message, localized("ContactRequiredToFinalizeSale"));

        screens.newPayment->setProperty("contactId", QStringLiteral("C0FFEE00-0000-0000-0000-000000000001"));
        pay(screens.newPayment, "CR", "40");
        // The entry is copied so that its alert can be examined before and after the number is
        // filled in.
        const AlertRecorder::Entry question = AlertRecorder::instance().last();
        QCOMPARE(question.title, QStringLiteral("Brevan"));
        QCOMPARE(question.message, localized("Insert LoanNo").arg("Loan"));
        QCOMPARE(question.actionTitles, (QStringList{"Ok", localized("Cancel")}));
        // Ok stays disabled while the number is empty, so a loan cannot be confirmed without one.
        QVERIFY(!question.alert->action("Ok")->isEnabled());
        QVERIFY(AlertRecorder::instance().fillTextField(0, QStringLiteral("LN-7")));
        QVERIFY(question.alert->action("Ok")->isEnabled());
        QVERIFY(AlertRecorder::instance().tap("Ok"));
        flushEvents();
        QCOMPARE(screens.payments->payments.size(), 1);
        QCOMPARE(screens.payments->payments[0]->loanNo, std::optional<QString>("LN-7"));
    }

    void eachCodeLeadsToItsOwnScreen()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 30, true, TicketType::AdvancePayment, {payment("CASH", 5)});
        // Of the 30 due, 5 is already paid in cash, which leaves 25. The gift card screen must
        // receive this figure along with the type, the ticket type and the existing payments.
        screens.newPayment->remainingValueToPay = 25;
        pay(screens.newPayment, "GC", "25");
        auto* giftCard = qobject_cast<ValidateGiftCardViewController*>(screens.navigation->topViewController());
        QVERIFY(giftCard);
        QCOMPARE(giftCard->paymentType, typeWithCode("GC"));
        QCOMPARE(giftCard->remainingValueToPay, 25.0);
        QCOMPARE(giftCard->ticketType, TicketType::AdvancePayment);
        QCOMPARE(giftCard->payments.size(), 1);
        QCOMPARE(giftCard->title(), QStringLiteral("Gift card"));
        // Returns to the same new-payment screen so that the next code starts from there.
        pop(screens.navigation);

        pay(screens.newPayment, "EPSTP", "12.5");
        auto* satispay = qobject_cast<SatispayViewController*>(screens.navigation->topViewController());
        QVERIFY(satispay);
        QCOMPARE(satispay->payment->amount, std::optional<double>(12.5));
        QCOMPARE(satispay->payment->paymentType, typeWithCode("EPSTP"));
    }

    void aScalableGiftCardPaysWhatIsLeftAndKeepsItsValue()
    {
        EventRecorder events;
        PaymentScreens screens = openPaymentScreens(&holder_, 30);
        auto voucher = std::make_shared<VoucherInfo>();
        voucher->voucherCode = QStringLiteral("GC-50");
        voucher->amount = 50;
        voucher->generator->voucherGeneratorId = 7;
        voucher->generator->categoryCode = VoucherCategory::GFT;
        voucher->generator->voucherType = VoucherType::FIN;
        // Calls the acceptance step directly, without going through the validation screen. The
        // card holds 50 but only 30 is left to pay, so 30 is taken.
        screens.newPayment->giftCardAccepted(typeWithCode("GC"), voucher, 50);
        flushEvents();
        QCOMPARE(rowTexts(screens.payments), QStringList{"Gift card : 30.00 \u20AC"});
        const Payment& taken = *screens.payments->payments[0];
        QCOMPARE(taken.VoucherCode, std::optional<QString>("GC-50"));
        QCOMPARE(taken.VoucherGeneratorId, std::optional<qint64>(7));
        QCOMPARE(taken.VoucherCategoryCode, std::optional<QString>("GFT"));
        QCOMPARE(taken.VoucherType, std::optional<QString>("FIN"));
        // Compares shared pointers: the payment must hold this very voucher object, not a copy, so
        // the changes checked next belong to the payment as well.
        QCOMPARE(taken.voucherInfo, voucher);
        QCOMPARE(voucher->initialAmount, 50.0);
        // amount now means the part being redeemed, 30, while initialAmount remembers the full 50,
        // so the unspent 20 can still be worked out.
        QCOMPARE(voucher->amount, 30.0);
        QCOMPARE(voucher->voucherAction, std::optional<VoucherStates>(VoucherStates::Redemption));
        QCOMPARE(events.texts("payment"), QStringList{"Payment | Payment selected: Gift card - 30.0"});
        QVERIFY2(holder_.completions.isEmpty(), "only card payments complete the ticket at once");
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc source has to be included here,
// after the class is defined.
BREVAN_TEST(NewPaymentViewControllerTests)
#include "NewPaymentViewControllerTests.moc"
