// A card payment on the card reader, through a scripted card-reader service, and the desktop's
// own service, which has no reader.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "platform/UuidSource.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace payments_testing;

namespace {
// Answers as a test scripts it, later on the main thread as the service does.
class ScriptedCardReader : public CardReader, public std::enable_shared_from_this<ScriptedCardReader>
{
public:
    // The reader starts logged in, so a test goes straight to the checkout unless it turns this
    // off.
    bool loggedIn = true;
    std::optional<CardReaderMerchant> merchant = CardReaderMerchant{QStringLiteral("EUR")};
    // The login's answer, and whether a successful login logs the merchant in.
    std::optional<CardReaderError> loginError;
    // This is what isCheckoutInProgress reports right after checkout() returns. The completion is
    // delivered even when it is false.
    bool startsCheckout = true;
    // Result and error are handed on as they are, so leaving both unset scripts an answer that has
    // neither.
    std::optional<CardCheckoutResult> result;
    std::optional<CardReaderError> checkoutError;
    int logins = 0;
    QList<CardCheckoutRequest> checkouts;
    bool inProgress = false;

    bool isLoggedIn() const override { return loggedIn; }
    void presentLogin(ViewController*, bool, LoginCompletion completion) override
    {
        // The attempt is counted at once but answered later, so a test can check the count before
        // the event loop runs. The lambda holds a shared pointer to keep the reader alive until
        // the answer, which needs the reader to be created by make_shared.
        ++logins;
        postToMainThread([self = shared_from_this(), completion] {
            // The state changes before the completion runs, because the code that continues from
            // there asks for the merchant, and currentMerchant gives nothing while logged out.
            if (!self->loginError)
                self->loggedIn = true;
            completion(!self->loginError, self->loginError);
        });
    }
    std::optional<CardReaderMerchant> currentMerchant() const override { return loggedIn ? merchant : std::nullopt; }
    void checkout(const CardCheckoutRequest& request, ViewController*, CheckoutCompletion completion) override
    {
        checkouts.append(request);
        inProgress = startsCheckout;
        postToMainThread([self = shared_from_this(), completion] {
            // The checkout is marked as finished before the completion runs, so code called from
            // it does not see a checkout still open.
            self->inProgress = false;
            completion(self->result, self->checkoutError);
        });
    }
    bool isCheckoutInProgress() const override { return inProgress; }
};

// The code is optional so that a test can pass std::nullopt for an approval that names no
// transaction.
CardCheckoutResult approved(const QVariantMap& info, std::optional<QString> code = QStringLiteral("TX-9"))
{
    CardCheckoutResult result;
    result.success = true;
    result.transactionCode = std::move(code);
    result.additionalInfo = info;
    return result;
}

// The card's details sit in a nested map under "card". The type named there is what the payment's
// type is matched against.
QVariantMap readerCardInfo(const QString& type, const QString& last4 = QStringLiteral("4242"))
{
    return {{"transaction_code", "TX-9"}, {"card", QVariantMap{{"last_4_digits", last4}, {"type", type}}}};
}
}

class CardReaderTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    RecordingHolder holder_;
    std::shared_ptr<ScriptedCardReader> reader_;

private Q_SLOTS:
    void initTestCase()
    {
        registerPaymentScreens();
    }
    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        StateController::shared()._paymentType = storePaymentTypes();
        // This type gives a card named VISA something to match. Its id, 40, is what the first test
        // finds on the payment.
        StateController::shared()._paymentType.append(paymentType(40, "VISA", "CC09", "EFT"));
        logInStore(true);
        // The holder is a member and outlives a single test, so completions from the previous one
        // have to go before they are counted again.
        holder_.completions.clear();
        AlertRecorder::instance().clear();
        reader_ = std::make_shared<ScriptedCardReader>();
        CardPaymentService::setReader(reader_);
        // A fixed id makes the transaction id of the checkout predictable, so it can be compared
        // as a whole.
        UuidSource::setSource([] { return QUuid(QStringLiteral("{6f1c1d3a-2b4e-4c5d-8e9f-0a1b2c3d4e5f}")); });
    }
    void cleanup()
    {
        // The reader and the id source are global, so both are reset here and later tests do not
        // run against this script.
        CardPaymentService::setReader(nullptr);
        UuidSource::setSource(nullptr);
    }

    // The ticket is 20 and the payment is 20, so nothing is left to pay and the holder is told
    // exactly once. The wait is needed because the reader answers through the event loop.
    void anApprovedCheckoutIsAddedWithItsCardAndCompletesTheTicket()
    {
        reader_->result = approved(readerCardInfo("VISA"));
        EventRecorder events;
        ConsoleRecorder console;
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(reader_->checkouts.size(), 1);
        const CardCheckoutRequest& request = reader_->checkouts[0];
        QCOMPARE(request.total, QStringLiteral("20.0"));
        QCOMPARE(request.title, QStringLiteral("Brevan"));
        QCOMPARE(request.currencyCode, QStringLiteral("EUR"));
        // The id is written in capitals and without braces, though the source above gives it in
        // small letters with them.
        QCOMPARE(request.foreignTransactionId, QStringLiteral("your-unique-identifier-6F1C1D3A-2B4E-4C5D-8E9F-0A1B2C3D4E5F"));
        const Payment& taken = *screens.payments->payments.value(0);
        // The payment was started as SU, but the card named VISA, so the type with that name takes
        // its place, along with its id.
        QCOMPARE(taken.paymentType->Name, std::optional<QString>("VISA"));
        QCOMPARE(taken.paymentTypeId, std::optional<qint64>(40));
        QCOMPARE(taken.STAN, std::optional<QString>("TX-9"));
        QCOMPARE(taken.PAN, std::optional<QString>("**** **** **** 4242"));
        // The ticket text is compact JSON, with no blank after the colon, and the search depends
        // on that.
        QVERIFY(taken.Ticket && taken.Ticket->contains("\"last_4_digits\":\"4242\""));
        QVERIFY(AlertRecorder::instance().alerts().size() >= 1);
        QCOMPARE(AlertRecorder::instance().alerts().first().message, localized("Thank You") + " - TX-9");
        QCOMPARE(events.texts("save_payment"), QStringList{"Payment | Payment confirmed: VISA)-20.0"});
        // The filter keeps only the lines that start with these two words, so other console output
        // does not matter. Their order does.
        QCOMPARE(ConsoleRecorder::lines().filter(QRegularExpression("^(result_transaction|success)")),
                 (QStringList{"result_transaction==TX-9", "success"}));
    }

    // No payment type is called DINERS, so there is nothing to switch to and the payment keeps the
    // type it was started with.
    void aCardNamingNoTypeStaysACardReaderPayment()
    {
        reader_->result = approved(readerCardInfo("DINERS"));
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        QTRY_COMPARE(holder_.completions.size(), 1);
        QCOMPARE(screens.payments->payments.value(0)->paymentType->Code, std::optional<QString>("SU"));
    }

    // The card has been charged, so the payment must be recorded even without a code or card
    // details. The missing fields stay absent and are not filled with empty texts.
    void anApprovalWithoutItsDetailsIsStillAdded()
    {
        reader_->result = approved({}, std::nullopt);
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        QTRY_COMPARE(holder_.completions.size(), 1);
        const Payment& taken = *screens.payments->payments.value(0);
        QVERIFY(!taken.STAN);
        QVERIFY(!taken.PAN);
        QCOMPARE(taken.paymentType->Code, std::optional<QString>("SU"));
    }

    // An empty alert text means that no alert may appear. Code 21 means "not logged in" only
    // together with the service's own error domain; the same number from another domain gets the
    // general message.
    void aCheckoutThatDidNotChargeAddsNothing_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("event");
        QTest::newRow("cancelled") << "cancelled" << localized("No charge (cancelled)") << "Payment | No charge (cancelled)";
        QTest::newRow("not logged in, code 21") << "error 21" << localized("Not logged in")
                                                << "Payment | Error during checkout: reader asleep";
        QTest::newRow("another error") << "error 5" << localized("Error.Please try again later!")
                                       << "Payment | Error during checkout: reader asleep";
        QTest::newRow("another domain's 21") << "other 21" << localized("Error.Please try again later!")
                                             << "Payment | Error during checkout: reader asleep";
        QTest::newRow("neither result nor error") << "nothing" << ""
                                                  << "Payment | No error and no result should not happen";
    }
    void aCheckoutThatDidNotChargeAddsNothing()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, alert);
        QFETCH(QString, event);
        if (outcome == "cancelled") {
            reader_->result = CardCheckoutResult{false, QStringLiteral("TX-0"), {}};
        } else if (outcome.startsWith("error") || outcome.startsWith("other")) {
            // The outcome text carries the number after its blank: "error 21" gives the service's
            // domain and 21, "other 21" a foreign domain and 21.
            const QString domain = outcome.startsWith("error") ? CardPaymentService::kErrorDomain : QStringLiteral("Other");
            reader_->checkoutError = CardReaderError{domain, outcome.section(' ', 1).toLongLong(), "reader asleep"};
        }
        EventRecorder events;
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        QTRY_COMPARE(events.texts("save_payment"), QStringList{event});
        if (!alert.isEmpty())
            QCOMPARE(AlertRecorder::instance().last().message, alert);
        else
            QCOMPARE(AlertRecorder::instance().count(), 0);
        // After a failed checkout the payment screen is still on top and no longer charging, so
        // the user can try again.
        QVERIFY(screens.payments->payments.isEmpty());
        QCOMPARE(screens.navigation->topViewController(), screens.newPayment.data());
        QVERIFY(!screens.newPayment->isCharging());
    }

    void aLoginComesFirstAndTheCheckoutFollowsForTheSamePayment()
    {
        reader_->loggedIn = false;
        reader_->result = approved(readerCardInfo("VISA"));
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "15");
        // The login is requested within the tap itself, so this needs no wait. The checkout then
        // starts from the login's completion, without a second tap.
        QCOMPARE(reader_->logins, 1);
        QTRY_COMPARE(screens.payments->payments.size(), 1);
        // 20 - 15 leaves 5, so the payment is added but the ticket is not completed.
        QVERIFY2(holder_.completions.isEmpty(), "5 is still to pay");
        QCOMPARE(reader_->checkouts.value(0).total, QStringLiteral("15.0"));
    }

    void aSecondTapWhileTheLoginIsOpenAddsNothing()
    {
        reader_->loggedIn = false;
        reader_->result = approved(readerCardInfo("VISA"));
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        // The event loop has not run since the first tap, so the login is still unanswered at this
        // point. The second tap must not open another login or queue another checkout.
        pay(screens.newPayment, "SU", "20");
        QCOMPARE(reader_->logins, 1);
        QTRY_COMPARE(holder_.completions.size(), 1);
        // A second checkout would arrive late, after the first one had completed the ticket, so
        // the test gives it time to show up before counting.
        QTest::qWait(50);
        QCOMPARE(reader_->checkouts.size(), 1);
        QCOMPARE(screens.payments->payments.size(), 1);
    }

    void aFailedLoginStartsNothing()
    {
        reader_->loggedIn = false;
        reader_->loginError = CardReaderError{CardPaymentService::kErrorDomain, 3, "wrong password"};
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        // There is no event to wait for when nothing should happen, so a short fixed wait lets the
        // login's answer arrive first.
        QTest::qWait(30);
        QVERIFY(reader_->checkouts.isEmpty());
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    void noMerchantOrNoStartIsSaid_data()
    {
        QTest::addColumn<bool>("withCurrency");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("message");
        QTest::newRow("a merchant without currency") << false << true << "Not logged in!";
        QTest::newRow("the checkout does not start") << true << false << "Failed to start checkout";
    }
    void noMerchantOrNoStartIsSaid()
    {
        QFETCH(bool, withCurrency);
        QFETCH(bool, starts);
        QFETCH(QString, message);
        // This is a merchant without a currency, not an absent merchant. A checkout cannot be
        // requested without one.
        if (!withCurrency)
            reader_->merchant = CardReaderMerchant{};
        reader_->startsCheckout = starts;
        reader_->checkoutError = CardReaderError{CardPaymentService::kErrorDomain, 5, "never started"};
        EventRecorder events;
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        // The message is checked straight after the tap because it is given in the same call. The
        // reader's own error comes later through the event loop and must not be needed for it.
        QCOMPARE(AlertRecorder::instance().alerts().value(0).message, localized(message));
        QCOMPARE(events.texts("save_payment").value(0), "Payment | " + message);
        QVERIFY(screens.payments->payments.isEmpty());
    }

    void aZeroTotalStartsNoCheckout()
    {
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        EventRecorder events;
        // The checkout is called directly with a payment of 0, without going through the payment
        // form. It has to return silently: no request, no event, no alert.
        screens.newPayment->startCardReaderCheckout(payment("SU", 0));
        QTest::qWait(20);
        QVERIFY(reader_->checkouts.isEmpty());
        QVERIFY(events.events.isEmpty());
        QCOMPARE(AlertRecorder::instance().count(), 0);
    }

    // With no reader set, reader() still returns a service, one that is not logged in and has no
    // merchant. Paying therefore leads to its login, which shows a message in place of a form.
    void theDesktopSaysItHasNoReader()
    {
        CardPaymentService::setReader(nullptr);
        QVERIFY(!CardPaymentService::reader().isLoggedIn());
        QVERIFY(!CardPaymentService::reader().currentMerchant());
        PaymentScreens screens = openPaymentScreens(&holder_, 20);
        pay(screens.newPayment, "SU", "20");
        flushEvents();
        ViewController* login = screens.newPayment->presentedViewController();
        QVERIFY(login);
        auto* message = findWidget<QLabel>(login, QStringLiteral("lfMessage"));
        QVERIFY(message);
        QCOMPARE(message->text(), localized("CardReaderNotAvailable"));
        QVERIFY(clickButton(login, QStringLiteral("btClose")));
        flushEvents();
        QVERIFY(!screens.newPayment->presentedViewController());
        QCOMPARE(AlertRecorder::instance().count(), 0);
        QVERIFY(screens.payments->payments.isEmpty());
        // Closing the message counts as a login that did not succeed. The charging state must end
        // with it, or the screen would stay blocked for another kind of payment.
        QVERIFY(!screens.newPayment->isCharging());
    }
};

BREVAN_TEST(CardReaderTests)
#include "CardReaderTests.moc"
