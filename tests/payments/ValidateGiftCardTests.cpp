// The gift-card screen: the check against the fake voucher service, the receipt text and its
// print-out, the rules for using a voucher, the lottery code and the camera scanner.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "payments/ValidateGiftCardViewController.h"
#include "platform/Clock.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace payments_testing;

namespace {
// Stands in for the camera scanner: keeps what its opener set.
class ScannerStub : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QObject* delegate MEMBER delegate)
    Q_PROPERTY(bool isSlideButtonVisible MEMBER isSlideButtonVisible)
public:
    // Set by name through the property above, so the opening screen need not know this type;
    // aScannedCodeIsChecked compares it with the gift-card screen.
    QObject* delegate = nullptr;
    // Starts true so that finding it false later proves the opener turned it off.
    bool isSlideButtonVisible = true;
};

// A voucher as the voucher service describes it.
// Statuses, types and categories travel as their raw numbers.
enum : int { Inactive, ValidityNotStarted, Active, Used, Expired, Disabled, MaxUseCountExceeded, NoStatus = -1 };
// Numbered from 0 in this order, so FIN travels as 1 and DSC as 2. Reordering the names would
// change the JSON that the tests send.
enum : int { ECN, FIN, DSC };

// A generator passed in replaces the default one whole; nothing is merged. With {"VoucherType",
// FIN} alone, the reply has no family name and no message, which is enough for the payment rules
// but not for the receipt text.
QJsonObject voucherJson(int status, double amount = 50, const QJsonObject& generator = {})
{
    QJsonObject info{{"VoucherCode", "GC-1"},
                     {"Amount", amount},
                     {"CurrencyId", "EUR"},
                     {"ActivationTime", "2024-05-01T10:00:00"},
                     {"SalePaymentCategory", "CASH"},
                     {"Generator", generator.isEmpty() ? QJsonObject{{"VoucherGeneratorName", "Spring gift"},
                                                                     {"VoucherType", FIN},
                                                                     {"Message", "Thank you!"}}
                                                       : generator}};
    // NoStatus leaves the key out instead of sending -1, so the screen meets a reply that has no
    // status at all.
    if (status != NoStatus)
        info.insert("Status", status);
    return info;
}

// Wraps the voucher in the reply's envelope. The default code and message also feed the row
// without a status, which expects them back as "OK(0)".
QByteArray validateReply(const QJsonObject& info, const QString& code = "0", const QString& message = "OK")
{
    return QJsonDocument(QJsonObject{{"VoucherInfo", info}, {"ResultCode", code}, {"ResultMessage", message}})
        .toJson(QJsonDocument::Compact);
}

// Writes each acceptance as one line of payment type code, voucher code and amount, such as "GIFT
// GC-1 30". An empty list therefore means the screen never handed a voucher over.
class RecordingOpener : public QObject, public ValidateGiftCardViewControllerDelegate
{
    Q_OBJECT
public:
    QStringList calls;
    void giftCardAccepted(std::shared_ptr<PaymentType> type, std::shared_ptr<VoucherInfo> voucher, double amount) override
    {
        // The star applies to type->Code, an optional that must hold a value here. QString::number
        // drops needless zeros, so 30.0 is written "30" and 30.01 stays "30.01"; the expected
        // outcomes are spelled the same way.
        calls << *type->Code + " " + voucher->voucherCode + " " + QString::number(amount);
    }
};
}

class ValidateGiftCardTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    RecordingOpener opener_;
    std::unique_ptr<Window> window_;
    NavigationController* navigation_ = nullptr;
    // A QPointer turns null when the screen is destroyed, so it can't dangle between one test's
    // window and the next.
    QPointer<ValidateGiftCardViewController> screen_;

    // Builds a fresh root, navigation stack and window for each call, then pushes the screen with
    // its inputs already set. By default 30 is left to pay, no payment has been taken and the
    // ticket is a receipt.
    ValidateGiftCardViewController* open(double remaining = 30, QList<std::shared_ptr<Payment>> taken = {},
                                         TicketType ticket = TicketType::Receipt)
    {
        auto* root = new ViewController;
        navigation_ = new NavigationController(root);
        window_ = showInWindow(navigation_);
        screen_ = Storyboard::instantiate<ValidateGiftCardViewController>("Main", "validateGiftCardViewController");
        // Starts as "GC" on purpose: vouchers whose family names no payment type are expected to
        // end up as "GIFT", so a test can see that the screen changed it.
        screen_->paymentType = typeWithCode("GC");
        screen_->remainingValueToPay = remaining;
        screen_->payments = taken;
        screen_->ticketType = ticket;
        screen_->delegate = &opener_;
        push(navigation_, screen_);
        return screen_;
    }

    // Checks `code` against a reply made of `info`.
    void check(const QJsonObject& info, const QString& code = "GC-1")
    {
        // The reply has to be in place before the click, because the click is what sends the
        // request.
        server_.on("POST", enginePath + "Vouchers/ValidateVoucher/1", Reply::json(200, validateReply(info)));
        screen_->tfBarcode->setText(code);
        QTest::mouseClick(screen_->btCheckBarcode, Qt::LeftButton);
        // A failed QVERIFY returns from this helper only, not from the test that called it; the
        // caller's own checks still run afterwards.
        QVERIFY(server_.waitForRequests(1));
        // Waits for either outcome, an alert for a refusal or an enabled button for a valid
        // voucher. On a second check in the same test the button may still be enabled from the
        // first, so this can return early and the caller must wait for its own result.
        QTRY_VERIFY(AlertRecorder::instance().count() > 0 || screen_->btUseGiftCard->isEnabled());
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerPaymentScreens();
        // The scan button opens the scanner by this storyboard name, so the stub has to be
        // registered under exactly the same one.
        Storyboard::registerScreen<ScannerStub>("Main", "scannerViewController");
    }
    // Qt runs this before each test and each data row. The 3 and 2 given to the fake back office
    // come back as StoreId and CashRegister in the request, and the 2 again as "C.2" in the
    // printed footer.
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("3"), QStringLiteral("2"));
        StateController::shared()._paymentType = storePaymentTypes();
        logInStore(true);
        removePrinter();
        opener_.calls.clear();
        // The recorder is shared by all tests; an alert left over from an earlier one would end
        // the wait in check() at once.
        AlertRecorder::instance().clear();
    }
    // Qt also runs this after a failed test, so a scripted printer or an open window doesn't reach
    // the next row.
    void cleanup()
    {
        removePrinter();
        window_.reset();
    }

    void theCodeIsSentTrimmedAndBlanksSendNothing()
    {
        open();
        QVERIFY(!screen_->btUseGiftCard->isEnabled());
        QVERIFY(!screen_->btPrintGiftCard->isEnabled());
        QCOMPARE(screen_->title(), QStringLiteral("Gift card"));
        screen_->tfBarcode->setText(QStringLiteral("  \n "));
        // Called directly because check() waits for a request, and for blank input none may come.
        screen_->checkBarcode();
        // Leaves time for a wrongly sent request to arrive; without the pause the list would be
        // empty whatever the screen did.
        QTest::qWait(30);
        QVERIFY(server_.requests().isEmpty());
        check(voucherJson(Active), QStringLiteral(" GC-1\n"));
        const QJsonObject body = bodyOf(server_.requests().first());
        // The whole body is compared, so an extra field fails too. The store and till were given
        // as strings in init() but must travel as numbers, and the code must have lost its blank
        // and line break.
        QCOMPARE(body, (QJsonObject{{"StoreId", 3}, {"CashRegister", 2}, {"VoucherCode", "GC-1"}}));
    }

    void eachStatusHasItsMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("inactive") << int(Inactive) << localized("VoucherInactive").arg("GC-1");
        QTest::newRow("not started") << int(ValidityNotStarted) << localized("VoucherValidityNotStarted").arg("GC-1");
        QTest::newRow("used") << int(Used) << localized("VoucherUsed").arg("GC-1");
        QTest::newRow("expired") << int(Expired) << localized("VoucherExpired").arg("GC-1");
        // The only status message that names the voucher's family, the default generator's "Spring
        // gift", in place of the code.
        QTest::newRow("disabled names the family") << int(Disabled) << localized("VoucherDisabled").arg("Spring gift");
        QTest::newRow("used up") << int(MaxUseCountExceeded) << localized("VoucherMaxUsed").arg("GC-1");
        QTest::newRow("no status: the reply's message and code") << int(NoStatus) << "OK(0)";
    }
    // Checks a valid voucher first, so that the buttons are on and the receipt is filled. Only
    // then does the refusal prove that it switches them off and empties the text, instead of
    // finding them that way.
    void eachStatusHasItsMessage()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        open();
        check(voucherJson(Active));
        QVERIFY(screen_->btUseGiftCard->isEnabled());
        // Forgets the first request; otherwise it could already satisfy the wait for one request
        // in the second check.
        server_.clear();
        check(voucherJson(status));
        // Needed because the button is still enabled from the valid voucher, which lets check()
        // return before the refusal has been shown.
        QTRY_VERIFY(AlertRecorder::instance().count() > 0);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().message, message);
        QVERIFY(!screen_->btUseGiftCard->isEnabled());
        QVERIFY(!screen_->btPrintGiftCard->isEnabled());
        QCOMPARE(screen_->tvGiftCardReceipt->toPlainText(), QString());
        // The refused voucher stays on the screen object, although nothing can be done with it
        // through the buttons.
        QCOMPARE(screen_->voucherInfo->voucherCode, QStringLiteral("GC-1"));
    }

    void aFailedCheckShowsAnEmptyCodeInBrackets()
    {
        open();
        // The connection closes without a reply, so there is neither message nor code. The same
        // pattern that gives "OK(0)" then leaves only "()". check() can't be used here, as it sets
        // up a good reply.
        server_.on("POST", enginePath + "Vouchers/ValidateVoucher/1", Reply::closeWithoutAnswer());
        screen_->tfBarcode->setText("GC-1");
        screen_->checkBarcode();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("()"));
    }

    void theReceiptTextHasTwoOrThreeLinesAndTheMessage()
    {
        open();
        QJsonObject info = voucherJson(Active);
        check(info);
        // The activation time 2024-05-01T10:00:00 appears day first and without its hour.
        const QString line1 = localized("VoucherSettingsLine1").arg("GC-1", localized("Active"), "01/05/2024");
        // The amount always has two decimals here: 50 is shown as "50.00" after the currency.
        const QString line3 = localized("VoucherSettingsLine3").arg("GC-1", "EUR", "50.00");
        QCOMPARE(screen_->tvGiftCardReceipt->toPlainText(), line1 + "\n" + line3 + "\nThank you!");
        // With both validity dates present a second line goes between the other two; the first
        // check, without them, expects no gap in its place.
        info.insert("ValidityStartDate", "2024-05-01T00:00:00");
        info.insert("ValidityEndDate", "2025-04-30T00:00:00");
        server_.clear();
        check(info);
        const QString line2 = localized("VoucherSettingsLine2").arg("01/05/2024", "30/04/2025");
        // Retried because the button is still enabled from the first check, so the old text may be
        // on the screen when check() returns.
        QTRY_COMPARE(screen_->tvGiftCardReceipt->toPlainText(), line1 + "\n" + line2 + "\n" + line3 + "\nThank you!");
    }

    // Only a definite "not printed" raises an alert. A printer that gives no answer is passed over
    // in silence, as is a successful print.
    void thePrintOutEndsWithTheFooter_data()
    {
        QTest::addColumn<int>("printed");
        QTest::addColumn<bool>("withUser");
        QTest::addColumn<bool>("alert");
        QTest::newRow("printed, with operator") << int(PrintResult::Printed) << true << false;
        QTest::newRow("not printed") << int(PrintResult::NotPrinted) << false << true;
        QTest::newRow("no answer says nothing") << int(PrintResult::NoReply) << false << false;
    }
    void thePrintOutEndsWithTheFooter()
    {
        QFETCH(int, printed);
        QFETCH(bool, withUser);
        QFETCH(bool, alert);
        auto printer = installScriptedPrinter();
        printer->answers = {PrintResult(printed)};
        UserDefaults::standard().setString(SettingsController::Keys::storeCode, QStringLiteral("MI01"));
        if (withUser)
            UserDefaults::standard().setString(SettingsController::Keys::loggedInUserCode, QStringLiteral("42"));
        // A fixed clock makes the footer's date predictable: 3 June 2024 prints as 03/06/2024.
        Clock::setSource([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 30)); });
        open();
        check(voucherJson(Active));
        const QString receipt = screen_->tvGiftCardReceipt->toPlainText();
        // Cleared here so that the count at the end covers only what printing itself said.
        AlertRecorder::instance().clear();
        QTest::mouseClick(screen_->btPrintGiftCard, Qt::LeftButton);
        // The brackets are needed because + binds tighter than ?:. With an operator the second
        // line holds the user code and the date; without one it is empty and the job ends in the
        // line break after "C.2".
        const QString footer = "PDV.MI01  C.2\n" + (withUser ? "OP.42 " + localized("Date") + " 03/06/2024" : QString());
        QCOMPARE(printer->jobs, QStringList{"text " + receipt + "\n\n" + footer});
        // The footer goes to the printer only; the text on the screen must stay as it was.
        QCOMPARE(screen_->tvGiftCardReceipt->toPlainText(), receipt);
        // Gives a late alert time to appear, which matters for the rows that expect none.
        QTest::qWait(30);
        QCOMPARE(AlertRecorder::instance().count(), alert ? 1 : 0);
        if (alert)
            QCOMPARE(AlertRecorder::instance().last().message, localized("Receipt not printed!"));
        Clock::setSource(nullptr);
    }

    void aVoucherWorthNoNumberPaysNothing_data()
    {
        QTest::addColumn<double>("amount");
        QTest::newRow("infinite") << qInf();
        QTest::newRow("below any number") << -qInf();
        QTest::newRow("not a number") << qQNaN();
    }
    void aVoucherWorthNoNumberPaysNothing()
    {
        QFETCH(double, amount);
        open();
        check(voucherJson(Active));
        // JSON has no way to write infinity or NaN, so a valid voucher is checked first and its
        // amount overwritten here and on the screen. The old 50 would be refused too, but as more
        // than the 30 left; the expected message therefore shows that the new amount was judged.
        screen_->voucherInfo->amount = amount;
        screen_->amount = amount;
        QTest::mouseClick(screen_->btUseGiftCard, Qt::LeftButton);
        QVERIFY(opener_.calls.isEmpty());
        QCOMPARE(AlertRecorder::instance().last().message, localized("VoucherInvalidForPayment"));
    }

    void withoutPrinterNothingIsPrintedOrSaid()
    {
        open();
        check(voucherJson(Active));
        const QString receipt = screen_->tvGiftCardReceipt->toPlainText();
        AlertRecorder::instance().clear();
        screen_->printVoucherReceipt();
        QCOMPARE(screen_->tvGiftCardReceipt->toPlainText(), receipt);
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    // An outcome with a space is the line the opener records; one without is the key of the
    // refusal text. The amounts are measured against the 30 that the test leaves to pay.
    void aVoucherPaysOnlyWithinTheRules_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QJsonObject>("generator");
        QTest::addColumn<QString>("taken"); // the code of a voucher payment already taken, or ""
        QTest::addColumn<bool>("takenCumulative");
        QTest::addColumn<QString>("outcome"); // the refusal's key, or the delegate's call
        const QJsonObject fin{{"VoucherType", FIN}};
        const QJsonObject finCumulative{{"VoucherType", FIN}, {"Cumulative", true}};
        QTest::newRow("worth exactly what is left") << 30.0 << fin << "" << false << "GIFT GC-1 30";
        QTest::newRow("a cent more") << 30.01 << fin << "" << false << "VoucherValueGreaterThanValueToPay";
        // A scalable voucher may be worth more than what is left, and its full 30.01 is passed on,
        // not cut to 30. The rows below show that this does not let a negative amount through.
        QTest::newRow("a cent more, scalable") << 30.01 << QJsonObject{{"VoucherType", FIN}, {"IsScalable", true}} << ""
                                               << false << "GIFT GC-1 30.01";
        QTest::newRow("worth nothing") << 0.0 << fin << "" << false << "VoucherInvalidForPayment";
        QTest::newRow("worth less than nothing") << -50.0 << fin << "" << false << "VoucherInvalidForPayment";
        QTest::newRow("worth less than nothing, scalable")
            << -50.0 << QJsonObject{{"VoucherType", FIN}, {"IsScalable", true}} << "" << false
            << "VoucherInvalidForPayment";
        // 0.004 is above zero but comes to 0.00 in cents, so it counts as worth nothing.
        QTest::newRow("worth less than a cent") << 0.004 << fin << "" << false << "VoucherInvalidForPayment";
        // This voucher is not cumulative either, so two refusals would fit. The repeated code has
        // to win over VoucherNonCumulative.
        QTest::newRow("the same code again") << 20.0 << fin << "GC-1" << true << "VoucherAlreadyAdded";
        QTest::newRow("second voucher, this one not cumulative") << 20.0 << fin << "GC-9" << true
                                                                 << "VoucherNonCumulative";
        // Together with its neighbours this shows that both vouchers must be cumulative; one of
        // the two is not enough.
        QTest::newRow("second voucher, the first not cumulative") << 20.0 << finCumulative << "GC-9" << false
                                                                  << "VoucherNonCumulative";
        QTest::newRow("second voucher, both cumulative") << 20.0 << finCumulative << "GC-9" << true << "GIFT GC-1 20";
        QTest::newRow("discount voucher redeemed as FIN")
            << 20.0 << QJsonObject{{"VoucherType", DSC}, {"RedemptionType", "FIN"}} << "" << false << "GIFT GC-1 20";
        QTest::newRow("discount voucher, lower-case fin")
            << 20.0 << QJsonObject{{"VoucherType", ECN}, {"RedemptionType", "fin"}} << "" << false
            << "VoucherInvalidForPayment";
        // The family's own code picks the payment type. The rows without it expect "GIFT".
        QTest::newRow("its family's payment type") << 20.0
                                                   << QJsonObject{{"VoucherType", FIN}, {"PosPaymentTypeCode", "GC"}}
                                                   << "" << false << "GC GC-1 20";
        QTest::newRow("a payment type the store lacks")
            << 20.0 << QJsonObject{{"VoucherType", FIN}, {"PosPaymentTypeCode", "NOPE"}} << "" << false
            << "PaymentTypeNotFound";
    }
    void aVoucherPaysOnlyWithinTheRules()
    {
        QFETCH(double, amount);
        QFETCH(QJsonObject, generator);
        QFETCH(QString, taken);
        QFETCH(bool, takenCumulative);
        QFETCH(QString, outcome);
        QList<std::shared_ptr<Payment>> payments;
        if (!taken.isEmpty()) {
            auto first = payment("GC", 10);
            first->VoucherCode = taken;
            first->voucherInfo = std::make_shared<VoucherInfo>();
            // Relies on a new VoucherInfo already holding a generator, since none is created here.
            first->voucherInfo->generator->cumulative = takenCumulative;
            payments << first;
        }
        open(30, payments);
        // An active voucher enables the button whatever it is worth, even 0 or -50. The payment
        // rules are applied only on the click below.
        check(voucherJson(Active, amount, generator));
        QTest::mouseClick(screen_->btUseGiftCard, Qt::LeftButton);
        if (outcome.contains(' ')) {
            QCOMPARE(opener_.calls, QStringList{outcome});
            // section takes the first word of the outcome, for example "GIFT" from "GIFT GC-1 30".
            // The screen was opened with "GC", so this also shows that its payment type was
            // replaced.
            QCOMPARE(screen_->paymentType->Code, std::optional<QString>(outcome.section(' ', 0, 0)));
        } else {
            QVERIFY(opener_.calls.isEmpty());
            QCOMPARE(AlertRecorder::instance().last().title, localized("Not allowed"));
            // This refusal is the only one whose text has a place for an argument, the unknown
            // code.
            const QString message = outcome == "PaymentTypeNotFound" ? localized(outcome).arg("NOPE") : localized(outcome);
            QCOMPARE(AlertRecorder::instance().last().message, message);
        }
    }

    void aVoucherPaymentIsKnownByItsVoucherCodeOrCategory_data()
    {
        QTest::addColumn<QString>("voucherCode");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("isVoucher");
        QTest::newRow("a voucher code") << "GC-3" << "" << true;
        // Blanks don't count as a code, so the decision falls to the category, and CASH isn't a
        // voucher. The next row shows that case and surrounding blanks in the category are
        // ignored.
        QTest::newRow("a blank voucher code") << "  " << "CASH" << false;
        QTest::newRow("voucher category, lower case with blanks") << "" << " voucher " << true;
        QTest::newRow("no category") << "" << "" << false;
    }
    void aVoucherPaymentIsKnownByItsVoucherCodeOrCategory()
    {
        QFETCH(QString, voucherCode);
        QFETCH(QString, category);
        QFETCH(bool, isVoucher);
        Payment taken;
        // An empty column leaves the field unset instead of storing an empty string.
        if (!voucherCode.isEmpty())
            taken.VoucherCode = voucherCode;
        if (!category.isEmpty())
            taken.paymentType->CategoryCode = category;
        QCOMPARE(ValidateGiftCardViewController::isVoucherPayment(taken), isVoucher);
    }

    // Yes uses the voucher and drops the lottery code; No keeps the code and hands nothing over.
    // An advance payment goes through unasked and keeps its code.
    void aLotteryCodeAsksBeforeAVoucherSoldInCash_data()
    {
        QTest::addColumn<int>("ticket");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("codeKept");
        QTest::newRow("receipt, No") << int(TicketType::Receipt) << "No" << 0 << true;
        QTest::newRow("receipt, Yes") << int(TicketType::Receipt) << "Yes" << 1 << false;
        QTest::newRow("advance: no question") << int(TicketType::AdvancePayment) << "" << 1 << true;
    }
    void aLotteryCodeAsksBeforeAVoucherSoldInCash()
    {
        QFETCH(int, ticket);
        QFETCH(QString, answer);
        QFETCH(int, calls);
        QFETCH(bool, codeKept);
        StateController::shared().lotteryCode = QStringLiteral("ABCD1234");
        // 60 left to pay covers the voucher's 50, so the amount rule can't refuse it before the
        // question is asked.
        open(60, {}, *ticketTypeFromRawValue(ticket));
        check(voucherJson(Active));
        QTest::mouseClick(screen_->btUseGiftCard, Qt::LeftButton);
        if (!answer.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().last().message, localized("ConfirmDeleteLotteryCodePaymentCategoryCode"));
            QVERIFY(AlertRecorder::instance().tap(answer));
        }
        QCOMPARE(opener_.calls.size(), calls);
        QCOMPARE(StateController::shared().lotteryCode.has_value(), codeKept);
    }

    void aScannedCodeIsChecked()
    {
        open();
        QTest::mouseClick(screen_->btScanBarcode, Qt::LeftButton);
        auto* scanner = qobject_cast<ScannerStub*>(navigation_->topViewController());
        QVERIFY(scanner);
        // The screen must set itself as the delegate, otherwise a scanned code would have nowhere
        // to go.
        QCOMPARE(scanner->delegate, static_cast<QObject*>(screen_.data()));
        QVERIFY(!scanner->isSlideButtonVisible);
        // Set up before the scan, because a scanned code is checked without a click on the check
        // button.
        server_.on("POST", enginePath + "Vouchers/ValidateVoucher/1", Reply::json(200, validateReply(voucherJson(Active))));
        // A sideways cast from QObject to the scanner's interface, which only dynamic_cast can
        // make. The empty function stands for the callback that comes with the code.
        dynamic_cast<ScannerViewControllerDelegate*>(scanner->delegate)->codeScanned("GC-1", [] {});
        // Lets the scanner leave the navigation stack before the top screen is compared.
        flushEvents();
        QCOMPARE(navigation_->topViewController(), screen_.data());
        QCOMPARE(screen_->tfBarcode->text(), QStringLiteral("GC-1"));
        QTRY_VERIFY(screen_->btUseGiftCard->isEnabled());
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Set before the screen is opened, so that its texts are made in the row's language.
        Localization::setLanguage(language);
        open(50);
        window_->resize(1024, 768);
        check(voucherJson(Active));
        flushEvents();
        QCOMPARE(AlertRecorder::instance().count(), 0);
        QVERIFY(screen_->btUseGiftCard->isEnabled() && screen_->btPrintGiftCard->isEnabled());
        QCOMPARE(screen_->btUseGiftCard->text(), localized("Use"));
        QVERIFY(screen_->tvGiftCardReceipt->toPlainText().contains("GC-1"));
        QVERIFY(screen_->tvGiftCardReceipt->toPlainText().contains("50.00"));
        QVERIFY(screen_->btUseGiftCard->height() >= 44 && screen_->btCheckBarcode->height() >= 44);
        grabToPng(window_.get(), "gift_card_valid_" + language);
        Localization::setLanguage(QStringLiteral("en"));
    }
};

BREVAN_TEST(ValidateGiftCardTests)
#include "ValidateGiftCardTests.moc"
