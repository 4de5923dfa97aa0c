// The Satispay screen against the fake back office: the pending payments in cents, accepting
// and cancelling one, the busy flag that pauses the polls, and the reply check.
#include "PaymentsTestSupport.h"
#include "TestRegistry.h"

#include "payments/SatispayViewController.h"
#include "records/GenericResponses.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace payments_testing;

namespace {
// Plays the screen that opened the Satispay screen. It keeps the very payment object it is given,
// so a test can check that it is the sale's own and not a copy.
class RecordingSatispayOpener : public QObject, public SatispayDelegate
{
    Q_OBJECT
public:
    QList<std::shared_ptr<Payment>> accepted;
    void satispayPaymentAccepted(std::shared_ptr<Payment> payment) override { accepted.append(payment); }
};

// A result code other than 0 turns this into a well-formed reply that reports a failure, as the
// poll tests need.
QByteArray pendingList(const QJsonArray& payments, int resultCode = 0)
{
    return QJsonDocument(QJsonObject{{"ResultCode", resultCode}, {"satispayPayments", payments}})
        .toJson(QJsonDocument::Compact);
}

// The amount is in cents, so 1250 stands for 12.50. With nullopt the key is left out altogether,
// which the screen must tell apart from an amount that differs.
QJsonObject pending(const QString& id, const QString& customer, std::optional<double> cents)
{
    QJsonObject entry{{"id", id}, {"CustomerName", customer}, {"Currency", "EUR"}, {"Status", "PENDING"}};
    if (cents)
        entry.insert("AmountToPay", *cents);
    return entry;
}

// The OK button of the alert shown in `window`, if any.
QPushButton* shownOk(QWidget* window)
{
    // Searches the real widgets, for the tests that draw their alerts instead of recording them.
    // Cards that are not visible are passed over, so an alert already closed but still in the
    // widget tree is not clicked again.
    for (QWidget* card : window->findChildren<QWidget*>(QStringLiteral("alertCard"))) {
        if (!card->isVisible())
            continue;
        for (QPushButton* button : card->findChildren<QPushButton*>(QStringLiteral("alertButton"))) {
            if (button->text() == QStringLiteral("OK"))
                return button;
        }
    }
    return nullptr;
}

// These hold the path alone. They are compared with a request's `path`; a check on its `target`
// has to add the query, such as "?storeId=1&cashRegister=1".
const QByteArray listPath = enginePath + "Satispay/GetPendingPaymentsList";
const QByteArray acceptPath = enginePath + "Satispay/AcceptPayment";
const QByteArray cancelPath = enginePath + "Satispay/CancelPayment";
}

// One object runs all the test slots, so init() renews what they share: the back office's answers,
// the payment types, the login and the recorded alerts. Most slots then call open(), click in a
// row, answer the recorded question by tapping it, and wait for the request to finish. The alert
// count includes the question itself, so a failure told after it makes two.
class SatispayTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    RecordingSatispayOpener opener_;
    // Declared after the server and the opener, so it is destroyed before them: the screens inside
    // talk to both.
    std::unique_ptr<Window> window_;
    NavigationController* navigation_ = nullptr;
    // Becomes null by itself when the window takes the screen with it.
    QPointer<SatispayViewController> screen_;

    // The screen for a sale's Satispay payment of `amount`, its first list read, its timer
    // stopped so that the test drives the polls.
    SatispayViewController* open(double amount = 12.5)
    {
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        screen_ = Storyboard::instantiate<SatispayViewController>("Main", "SatispayViewController");
        // The delegate and the payment are set before the push, since the screen starts its first
        // read on being shown and compares the listed amounts with the payment. The default of
        // 12.5 matches the rows of Ada and Di.
        screen_->delegate = &opener_;
        screen_->payment = payment("EPSTP", amount);
        push(navigation_, screen_);
        // Waits for the request and then for the end of loading. The second wait alone could pass
        // before the read had begun.
        server_.waitForRequests(1);
        (void)QTest::qWaitFor([this] { return !screen_->isLoading; });
        // From here a list read happens when a test asks for it, so request counts do not depend
        // on how long the test takes.
        if (screen_->timer)
            screen_->timer->stop();
        return screen_;
    }

    int requestsTo(const QByteArray& path) const
    {
        // Counts by path alone, whatever the query or method, over the requests the server still
        // remembers.
        int count = 0;
        for (const auto& request : server_.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done once, before a test first asks the storyboard for a screen by name.
        registerPaymentScreens();
    }
    void init()
    {
        // The store and the register are both "1", which is where storeId=1 and cashRegister=1 in
        // the expected requests come from.
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        // Four cases for a sale of 12.50: two rows with the right amount, one with another amount
        // and one with none. Having two matches lets a test show that the clicked row, not the
        // amount, decides which id is sent.
        server_.on("GET", listPath,
                   Reply::json(200, pendingList({pending("a", "Ada", 1250), pending("b", "Bob", 1000),
                                                 pending("c", "Cy", std::nullopt), pending("d", "Di", 1250)})));
        // Has to come before open(), whose payment() looks up EPSTP in this list.
        StateController::shared()._paymentType = storePaymentTypes();
        logInStore(true);
        opener_.accepted.clear();
        // The recorder is a single shared object, so alerts left by the test before would upset
        // the counts.
        AlertRecorder::instance().clear();
    }
    // Destroys the screens after each test, whether it passed or not, so that no poll timer runs
    // on into the next.
    void cleanup() { window_.reset(); }

    void pendingPaymentsAreListedFromCentsAndOnlyTheSaleAmountCanBeAccepted()
    {
        open(12.5);
        QCOMPARE(server_.requests().first().target, listPath + "?storeId=1&cashRegister=1");
        QCOMPARE(screen_->title(), QStringLiteral("Satispay"));
        QCOMPARE(screen_->tableView->count(), 4);
        // Cents divided by 100 and shown with two decimals: 1250 becomes 12.50. The entry without
        // an amount shows 0.00.
        const QStringList prices{"12.50", "10.00", "0.00", "12.50"};
        // The sale's 12.5 makes 1250 cents, which the first and last rows match. Cancelling is
        // open for all four, whatever their amount.
        const QList<bool> acceptable{true, false, false, true};
        for (int row = 0; row < 4; ++row) {
            PendingPaymentCell* cell = screen_->cellAt(row);
            QVERIFY(cell);
            QCOMPARE(cell->lfPrice->text(), prices[row]);
            QCOMPARE(cell->lfCurrency->text(), QStringLiteral("EUR"));
            QCOMPARE(cell->btAccept->isEnabled(), acceptable[row]);
            QVERIFY(cell->btCancel->isEnabled());
            QCOMPARE(screen_->tableView->item(row)->sizeHint().height(), PendingPaymentCell::kRowHeight);
        }
        QCOMPARE(screen_->cellAt(0)->lfCustomerName->text(), QStringLiteral("Ada"));
        // The 0.00 on screen is display alone; the record keeps the amount unset, so it cannot be
        // taken for a real zero.
        QVERIFY2(!screen_->pendingPayments[2]->AmountToPay, "listed without an amount");
        QVERIFY(!screen_->showActivityDialog);
    }

    void theAcceptedPendingPaymentNamesTheSalePayment()
    {
        server_.on("PUT", acceptPath, Reply::json(200, R"({"ResultCode":0})"));
        open();
        // Row 3 is Di, with the same amount as Ada in row 0. A screen that chose by amount would
        // send id=a and fail below.
        QTest::mouseClick(screen_->cellAt(3)->btAccept, Qt::LeftButton);
        const AlertRecorder::Entry question = AlertRecorder::instance().last();
        QCOMPARE(question.title, QStringLiteral("Brevan"));
        QCOMPARE(question.message, localized("SatispayAcceptPaymentMessage"));
        QCOMPARE(question.actionTitles, (QStringList{localized("Yes"), localized("No")}));
        // The question is recorded instead of drawn, and the tap runs the action behind its
        // button. The accept request goes out after this, not on the click.
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QTRY_COMPARE(opener_.accepted.size(), 1);
        QCOMPARE(server_.requests().last().target, acceptPath + "?storeId=1&cashRegister=1&id=d");
        // The same object, not an equal one: the sale's payment itself is handed on, with the
        // pending payment's id as its STAN.
        QCOMPARE(opener_.accepted[0], screen_->payment);
        QCOMPARE(screen_->payment->STAN, std::optional<QString>("d"));
        QVERIFY(!screen_->isLoading);
    }

    void pollsWaitWhileAConfirmationIsOpen()
    {
        open();
        // A baseline, so the checks below count just what happens after the question is opened.
        const int reads = requestsTo(listPath);
        QTest::mouseClick(screen_->cellAt(0)->btAccept, Qt::LeftButton);
        // Busy from the moment the question is shown, before any request is sent. This is what
        // holds back the polls.
        QVERIFY(screen_->isLoading);
        screen_->loadPendingPayments();
        screen_->loadPendingPayments();
        // A request that must not come cannot be waited for, so the test gives a wrongly sent one
        // a short time to arrive.
        QTest::qWait(30);
        QCOMPARE(requestsTo(listPath), reads);
        // One action at a time: the other row's buttons do nothing meanwhile.
        QTest::mouseClick(screen_->cellAt(1)->btCancel, Qt::LeftButton);
        // Still the first question alone: the click on the other row asked nothing.
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QVERIFY(AlertRecorder::instance().tap(localized("No")));
        // Answering No must release the busy flag too; otherwise the list would stop refreshing
        // for as long as the screen is open.
        QVERIFY(!screen_->isLoading);
        screen_->loadPendingPayments();
        QVERIFY(server_.waitForRequests(reads + 1));
        QCOMPARE(requestsTo(listPath), reads + 1);
        QVERIFY(opener_.accepted.isEmpty());
    }

    void noAnswerToAnAcceptLeavesTheSaleUnchangedAndSaysSo()
    {
        server_.on("PUT", acceptPath, Reply::closeWithoutAnswer());
        open();
        QTest::mouseClick(screen_->cellAt(0)->btAccept, Qt::LeftButton);
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        // The question is the first alert and the message about the lost answer the second.
        QTRY_COMPARE(AlertRecorder::instance().count(), 2);
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized("SatispayUnexpextedError") + "\n\n" + localized("SatispayOutcomeUnknown"));
        QVERIFY(opener_.accepted.isEmpty());
        // No STAN is written unless the accept is known to have gone through, so the sale's
        // payment stays as it was before the click.
        QVERIFY(!screen_->payment->STAN);
        QVERIFY(!screen_->isLoading);
    }

    // The same payment accepted again after an answer that never came answers its first note:
    // accepted, nothing is left to check; refused, the first accept may have gone through, and
    // its note stays of unknown outcome.
    void anAcceptMadeAgainAnswersTheNoteLeftUnknown_data()
    {
        // The `second` column is the reply to the repeated accept; `state` is that of the last
        // note, and `left` is what the ticket still lists as unanswered.
        QTest::addColumn<Reply>("second");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("left");
        QTest::newRow("accepted") << Reply::json(200, R"({"ResultCode":0})") << int(CardChargeNote::State::Approved) << "";
        QTest::newRow("refused") << Reply::json(200, R"({"ResultCode":1,"ResultMessage":"Pagamento non in attesa"})")
                                 << int(CardChargeNote::State::Sent) << "12.50 (Satispay a)";
    }
    void anAcceptMadeAgainAnswersTheNoteLeftUnknown()
    {
        QFETCH(Reply, second);
        QFETCH(int, state);
        QFETCH(QString, left);
        server_.onRequest([](const FakeHttpServer::Request& r) { return r.path == acceptPath; },
                          [this, second](const FakeHttpServer::Request&) {
                              // The request being answered is already counted, so the first accept
                              // sees 1 and gets the 504, and the next one sees 2 and gets the
                              // reply under test.
                              return requestsTo(acceptPath) == 1 ? Reply::withStatus(504) : second;
                          });
        RecordingHolder holder;
        // The ticket sits in a window of its own, without a new-payment screen. The Satispay
        // screen is linked to it by `paymentsScreen`, which is how the notes reach the holder.
        PaymentScreens ticket = openPaymentScreens(&holder, 12.5, false);
        open();
        screen_->paymentsScreen = ticket.payments.data();
        for (int accept = 0; accept < 2; ++accept) {
            QTest::mouseClick(screen_->cellAt(0)->btAccept, Qt::LeftButton);
            QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
            QTRY_COMPARE(requestsTo(acceptPath), accept + 1);
            // The busy flag has to be down before the next round, as a click made while it is up
            // does nothing.
            QTRY_VERIFY(!screen_->isLoading);
        }
        QTRY_COMPARE(int(holder.notes.last().state), state);
        // One id for all notes: the second accept takes up the note left by the first instead of
        // starting another, which would leave the first open for good.
        for (const CardChargeNote& note : std::as_const(holder.notes))
            QCOMPARE(note.id, holder.notes.first().id);
        // With the second accept approved the ticket lists nothing. Refused, it still names 12.50
        // and the id a, since that refusal does not tell what became of the first attempt.
        QCOMPARE(cardcharges::describe(ticket.payments->unansweredCharges()), left);
    }

    // An accept is noted with the ticket as a Satispay payment before it goes, then as it is
    // answered; one whose answer never came, or is not the service's own (a server's error, a
    // gateway's page), stays noted as sent, is told as one to check in the Satispay service, and
    // is kept by the ticket to be named when it is paid.
    void anAcceptIsNotedAsSatispayAndAServerErrorLeavesItUnknown_data()
    {
        // The `states` column lists the notes in order. Two entries mean the service gave an
        // answer; a lone Sent means the outcome is unknown.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("told"); // empty: accepted
        using State = CardChargeNote::State;
        const QString unknown = localized("SatispayUnexpextedError") + "\n\n" + localized("SatispayOutcomeUnknown");
        QTest::newRow("accepted") << Reply::json(200, R"({"ResultCode":0})") << QList<int>{int(State::Sent), int(State::Approved)}
                                  << QString();
        // The status is 500, yet the body holds a result code and a reason from the service, so
        // this counts as a refusal and not as an unknown outcome.
        QTest::newRow("refused by the service") << Reply::json(500, R"({"ResultCode":1,"ResultMessage":"Pagamento scaduto"})")
                                                << QList<int>{int(State::Sent), int(State::Refused)} << "Pagamento scaduto";
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << QList<int>{int(State::Sent)} << unknown;
        // Status and body contradict each other. Neither success nor refusal may be concluded, so
        // no payment is added and the note stays as sent.
        QTest::newRow("a server error claiming success") << Reply::json(500, R"({"ResultCode":0})") << QList<int>{int(State::Sent)}
                                                         << unknown;
        QTest::newRow("a gateway's page") << Reply::withStatus(502, "<html>Bad Gateway</html>", "text/html")
                                          << QList<int>{int(State::Sent)} << unknown;
    }
    void anAcceptIsNotedAsSatispayAndAServerErrorLeavesItUnknown()
    {
        QFETCH(Reply, reply);
        QFETCH(QList<int>, states);
        QFETCH(QString, told);
        server_.on("PUT", acceptPath, reply);
        RecordingHolder holder;
        PaymentScreens ticket = openPaymentScreens(&holder, 12.5, false);
        open();
        // Set after the first list read and before the click; the accept is noted through this
        // link.
        screen_->paymentsScreen = ticket.payments.data();
        QTest::mouseClick(screen_->cellAt(0)->btAccept, Qt::LeftButton);
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QTRY_VERIFY(!screen_->isLoading);
        // Waits for the number of notes first, so the comparison of states below sees the full
        // list.
        QTRY_COMPARE(holder.notes.size(), states.size());
        QList<int> noted;
        for (const CardChargeNote& note : std::as_const(holder.notes)) {
            noted << int(note.state);
            QCOMPARE(note.kind, CardChargeNote::Kind::Satispay);
            QCOMPARE(note.stan(), QStringLiteral("a"));
            // The note holds whole cents: 12.50 is 1250.
            QCOMPARE(note.cents, 1250);
        }
        QCOMPARE(noted, states);
        if (told.isEmpty()) {
            QTRY_COMPARE(opener_.accepted.size(), 1);
            return;
        }
        QTRY_COMPARE(AlertRecorder::instance().last().message, told);
        QVERIFY(opener_.accepted.isEmpty());
        // A single state is Sent with no answer after it, so the ticket keeps the charge to be
        // checked. With two, the refusal has settled it and nothing is listed.
        const bool unknown = states.size() == 1;
        QCOMPARE(cardcharges::describe(ticket.payments->unansweredCharges()), unknown ? QStringLiteral("12.50 (Satispay a)") : QString());
    }

    // A refused accept tells the back office's own reason, whether it refuses by status or by
    // result code, and the sale gets no payment; a code without a reason keeps its own text.
    void aRefusedAcceptTellsTheBackOfficesReason_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("told");
        // The reason comes in a different field in each of the first three rows: Message,
        // ResultMessage and ErrorMessage. All must reach the staff unchanged.
        QTest::newRow("by status") << 400 << QByteArray(R"({"Message":"Pagamento scaduto","ResultCode":1})")
                                   << QStringLiteral("Pagamento scaduto");
        QTest::newRow("by result code") << 200 << QByteArray(R"({"ResultCode":1,"ResultMessage":"Pagamento non trovato"})")
                                        << QStringLiteral("Pagamento non trovato");
        // The result code is 0, but an error message beside it is enough to make it a refusal.
        QTest::newRow("by an error message") << 200 << QByteArray(R"({"ResultCode":0,"ErrorMessage":"Servizio sospeso"})")
                                             << QStringLiteral("Servizio sospeso");
        // With no reason in the reply the text is chosen by the code, the same one the reply check
        // gives for 8.
        QTest::newRow("a code without a reason") << 200 << QByteArray(R"({"ResultCode":8})")
                                                 << localized("SatispayAuthenticationError");
    }

    void aRefusedAcceptTellsTheBackOfficesReason()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, told);
        server_.on("PUT", acceptPath, Reply::json(status, body));
        open();
        QTest::mouseClick(screen_->cellAt(0)->btAccept, Qt::LeftButton);
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        // The second alert is the refusal; the first was the question.
        QTRY_COMPARE(AlertRecorder::instance().count(), 2);
        QCOMPARE(AlertRecorder::instance().last().message, told);
        QVERIFY(opener_.accepted.isEmpty());
        QVERIFY(!screen_->payment->STAN);
        QVERIFY(!screen_->isLoading);
    }

    void theAmountsAreComparedAgainBeforeTheAccept()
    {
        open();
        QTest::mouseClick(screen_->cellAt(0)->btAccept, Qt::LeftButton);
        // Changed between the question and the Yes. The row was acceptable when clicked, at 1250
        // cents, but the sale is now 1200, so the accept must not be sent.
        screen_->payment->amount = 12.0;
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QTest::qWait(30);
        QCOMPARE(requestsTo(acceptPath), 0);
        // The busy flag is released on this way out as well, although no request was made.
        QVERIFY(!screen_->isLoading);
        // Nor can a row whose Accept is off be accepted another way.
        screen_->acceptPendingPayment(screen_->pendingPayments[1]);
        // Row 1 is 10.00 against a sale of 12.00, so the direct call stops before asking; the one
        // alert is the earlier question.
        QCOMPARE(AlertRecorder::instance().count(), 1);
    }

    void aCancelledPendingPaymentIsRefreshedWithTheOverlay()
    {
        server_.on("PUT", cancelPath, Reply::json(200, R"({"ResultCode":0})"));
        open();
        // Bob's amount is not the sale's, which does not matter for a cancel.
        QTest::mouseClick(screen_->cellAt(1)->btCancel, Qt::LeftButton);
        QCOMPARE(AlertRecorder::instance().last().message, localized("SatispayCancelPaymentMessage"));
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QTRY_VERIFY(!screen_->isLoading);
        // The cancel is still the last request, as the timer is stopped. The flag checked next is
        // on for the read that follows, whereas it was off after the first list read.
        QCOMPARE(server_.requests().last().target, cancelPath + "?storeId=1&cashRegister=1&id=b");
        QVERIFY(screen_->showActivityDialog);
        QVERIFY(opener_.accepted.isEmpty());
    }

    void failingPollsShowOneAlertAtATime()
    {
        open();
        // Replaced after open(), so the first read succeeds and the failures start with the polls
        // below.
        server_.on("GET", listPath, Reply::json(200, pendingList({}, 9)));
        for (int poll = 0; poll < 3; ++poll) {
            screen_->loadPendingPayments();
            // Each poll must end before the next is asked for; a call made during a read would be
            // dropped and the loop would test fewer than three failures.
            QTRY_VERIFY(!screen_->isLoading);
        }
        // Three failed polls but one alert, because the first has not been answered yet. Otherwise
        // a lost connection would pile up a message every three seconds.
        QCOMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, localized("SatispayConnectionError"));
        // The four rows of the first read are gone, so nothing out of date can be accepted.
        QCOMPARE(screen_->tableView->count(), 0);
        QVERIFY(AlertRecorder::instance().tap("OK"));
        screen_->loadPendingPayments();
        // Once the alert is answered, the next failure is told again.
        QTRY_COMPARE(AlertRecorder::instance().count(), 2);
    }

    void theReplyCheckNamesEachFailure_data()
    {
        // The code is optional, so that a reply without a code can be told from one with the code
        // 0, the single value that passes.
        QTest::addColumn<std::optional<qint64>>("code");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<QString>("message"); // empty: passes
        const QString unexpected = localized("SatispayUnexpextedError");
        QTest::newRow("0 passes") << std::optional<qint64>(0) << true << "";
        QTest::newRow("6") << std::optional<qint64>(6) << true << localized("SatispayNotConfiguratedError");
        QTest::newRow("7") << std::optional<qint64>(7) << true << localized("SatispayInternalError");
        QTest::newRow("10") << std::optional<qint64>(10) << true << localized("SatispayInternalError");
        QTest::newRow("8") << std::optional<qint64>(8) << true << localized("SatispayAuthenticationError");
        QTest::newRow("9") << std::optional<qint64>(9) << true << localized("SatispayConnectionError");
        // Codes without a text of their own, a negative code, no code and no reply at all share
        // the general message, so none of them passes in silence.
        QTest::newRow("11") << std::optional<qint64>(11) << true << unexpected;
        QTest::newRow("negative") << std::optional<qint64>(-1) << true << unexpected;
        QTest::newRow("no code") << std::optional<qint64>() << true << unexpected;
        QTest::newRow("no reply") << std::optional<qint64>() << false << unexpected;
    }
    void theReplyCheckNamesEachFailure()
    {
        QFETCH(std::optional<qint64>, code);
        QFETCH(bool, replied);
        QFETCH(QString, message);
        DefaultResponse reply;
        reply.resultCode = code;
        // The check is static and needs just a widget to show its alert on, so there is no screen
        // and no server here.
        QWidget host;
        const bool passed = SatispayViewController::checkSatispayResult(&host, replied ? &reply : nullptr);
        // An empty expected message stands for a pass, and a pass must show no alert.
        QCOMPARE(passed, message.isEmpty());
        QCOMPARE(AlertRecorder::instance().count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
            QCOMPARE(AlertRecorder::instance().last().message, message);
        }
    }

    void thePollsEveryThreeSecondsUntilTheScreenIsCovered()
    {
        // Built by hand because open() stops the timer that is being tested here.
        navigation_ = new NavigationController(new ViewController);
        window_ = showInWindow(navigation_);
        screen_ = Storyboard::instantiate<SatispayViewController>("Main", "SatispayViewController");
        screen_->payment = payment("EPSTP", 12.5);
        push(navigation_, screen_);
        QVERIFY(screen_->timer);
        QCOMPARE(screen_->timer->interval(), 3000);
        QVERIFY(screen_->timer->isActive());
        push(navigation_, new ViewController);
        // Lets the events of the push run before the timer is looked at.
        flushEvents();
        QVERIFY(!screen_->timer);
        pop(navigation_);
        QCOMPARE(navigation_->topViewController(), screen_.data());
        // Coming back does not start the polls again: the timer is removed on being covered and
        // not made anew.
        QVERIFY2(!screen_->timer, "the polls do not come back");
    }

    // An accept joins the ticket through the new-payment screen, or, answered after that
    // screen has gone, straight on the payments screen while it is open, as the card roads do.
    void anAcceptedPaymentJoinsTheTicket_data()
    {
        QTest::addColumn<bool>("leaveFirst");
        QTest::newRow("answered on the new-payment screen") << false;
        QTest::newRow("answered after the new-payment screen went") << true;
    }
    void anAcceptedPaymentJoinsTheTicket()
    {
        QFETCH(bool, leaveFirst);
        // The answer is held back for 300 ms, so that in the second case the screens are left
        // while the accept is still on its way.
        server_.on("PUT", acceptPath, Reply::json(200, R"({"ResultCode":0})").after(std::chrono::milliseconds(300)));
        RecordingHolder holder;
        EventRecorder events;
        // A total of 30 against a payment of 12.50 leaves 17.50 open, so the ticket is not paid in
        // full by this one payment.
        PaymentScreens screens = openPaymentScreens(&holder, 30);
        // Choosing the type opens the Satispay screen in the way the application does, with its
        // links to the other screens set by the application's code and not by the test.
        pay(screens.newPayment, "EPSTP", "12.50");
        auto* satispay = qobject_cast<SatispayViewController*>(screens.navigation->topViewController());
        QVERIFY(satispay);
        QTRY_COMPARE(satispay->tableView->count(), 4);
        QTest::mouseClick(satispay->cellAt(0)->btAccept, Qt::LeftButton);
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        if (leaveFirst) {
            screens.navigation->popToViewController(screens.payments, false);
            // Waits until the new-payment screen is destroyed and not just off the stack; the
            // answer must then find its way without it.
            QTRY_VERIFY(!screens.newPayment);
        }
        QTRY_COMPARE(screens.payments->payments.size(), 1);
        flushEvents();
        QCOMPARE(screens.navigation->topViewController(), screens.payments.data());
        QCOMPARE(rowTexts(screens.payments), QStringList{"Satispay : 12.50 \u20AC"});
        QCOMPARE(screens.payments->payments[0]->STAN, std::optional<QString>("a"));
        // The event writes the amount without a trailing zero, as 12.5, while the row on the
        // screen shows 12.50.
        QCOMPARE(events.texts("payment").last(), QStringLiteral("Payment | Payment selected: Satispay-12.5"));
        QCOMPARE(AlertRecorder::instance().count(), 1); // the question alone: nothing reported as left out
        QVERIFY2(holder.completions.isEmpty(), "the print-ticket button completes it");
    }

    // Satispay has taken the money: with no ticket left to take it, the staff are told.
    void anAcceptedPaymentWithNoTicketLeftIsReported()
    {
        // Made on its own, with no payments screen behind it, so the payment has nowhere to go.
        NewPaymentViewController newPayment;
        auto sale = payment("EPSTP", 12.5);
        // Set by hand to what an accept would have left there; the message names it so that the
        // staff can find the payment in the service.
        sale->STAN = QStringLiteral("a");
        newPayment.satispayPaymentAccepted(sale);
        QCOMPARE(AlertRecorder::instance().last().message,
                 localized("ApprovedPaymentNotAdded").arg("Satispay", "12.50 \u20AC", "a"));
    }

    // An accept that could not be noted, and one whose answer was a gateway's page, as staff
    // see them.
    void failurePictures_data() { addLanguageRows(); }
    void failurePictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        // A guard and not a last line, because a failed check returns at once and would leave the
        // other tests in this language.
        const auto english = qScopeGuard([] { Localization::setLanguage(QStringLiteral("en")); });
        server_.on("PUT", acceptPath,
                   Reply::withStatus(502, "<html>Bad Gateway</html>", "text/html").after(std::chrono::milliseconds(100)));
        RecordingHolder holder;
        // On for the first pass alone: the accept cannot be noted, so it is not sent. The second
        // pass notes it and gets the gateway's page.
        holder.notesFail = true;
        PaymentScreens ticket = openPaymentScreens(&holder, 12.5, false);
        open(12.5);
        window_->resize(1024, 768);
        screen_->paymentsScreen = ticket.payments.data();
        for (const QString& name : {QStringLiteral("satispay_not_noted_"), QStringLiteral("satispay_outcome_unknown_")}) {
            QTest::mouseClick(screen_->cellAt(0)->btAccept, Qt::LeftButton);
            // Switched after the question has been recorded, so that the alert that follows is
            // drawn and can be pictured. The guard puts the recorder back at the end of each pass,
            // ready for the next question.
            AlertPresenter::setCurrent(&AlertPresenter::standard());
            const auto recorder = qScopeGuard([] { AlertPresenter::setCurrent(&AlertRecorder::instance()); });
            QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
            QTRY_VERIFY(!screen_->isLoading);
            QPushButton* ok = nullptr;
            // The assignment inside the check is repeated until the button appears, so `ok` ends
            // up as the button that was found.
            QTRY_VERIFY((ok = shownOk(window_.get())));
            grabToPng(window_.get(), name + language);
            QTest::mouseClick(ok, Qt::LeftButton);
            flushEvents();
            holder.notesFail = false;
        }
        // One accept for two passes: the one that could not be noted did not go out.
        QCOMPARE(requestsTo(acceptPath), 1);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        Localization::setLanguage(language);
        open(12.5);
        window_->resize(1024, 768);
        // Lets the new window size take effect before the button's height is measured and the
        // picture is taken.
        flushEvents();
        // Accept on for the sale's amount, off for another amount and for none.
        QVERIFY(screen_->cellAt(0)->btAccept->isEnabled());
        QVERIFY(!screen_->cellAt(1)->btAccept->isEnabled());
        QVERIFY(!screen_->cellAt(2)->btAccept->isEnabled());
        QVERIFY(screen_->cellAt(0)->btAccept->isVisible());
        QVERIFY(screen_->cellAt(0)->btAccept->height() >= 40);
        QCOMPARE(screen_->cellAt(0)->lfPrice->text(), QStringLiteral("12.50"));
        grabToPng(window_.get(), "satispay_pending_" + language);
        Localization::setLanguage(QStringLiteral("en"));
    }
};

// The moc include below is needed because classes with Q_OBJECT are defined in this source file,
// and it has to come after them.
BREVAN_TEST(SatispayTests)
#include "SatispayTests.moc"
