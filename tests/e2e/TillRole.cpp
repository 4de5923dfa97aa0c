// The till of the kill table (KillTable.h): the app's own start-up on a profile folder, as the
// program's main does it, and a member of staff who works it through its screens. The staff's
// eyes and hands on alerts are the tests' alert recorder; everything else is the app's own.
#include "KillTable.h"
#include "StoreOnLoopback.h"
#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "TestEnvironment.h"
#include "TestRegistry.h"

#include "app/AppScreens.h"
#include "backoffice/ProgressOverlay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderDetailViewContoller.h"
#include "optical/workorders/WorkOrderViewContoller.h"
#include "payments/NewPaymentViewController.h"
#include "payments/PaymentCodes.h"
#include "payments/PaymentViewController.h"
#include "payments/RemovableRowsTable.h"
#include "payments/SatispayViewController.h"
#include "platform/AlertTextField.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "printing/epson-fiscal/EpsonFiscalPrinter.h"
#include "records/DayCloseRecords.h"
#include "records/PromotionRecords.h"
#include "records/WorkOrder.h"
#include "reports/FiscalDayClosesDetailViewController.h"
#include "reports/FiscalDayClosesViewController.h"
#include "sale/CardChargeNote.h"
#include "sale/CartSnapshot.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SearchBarcodeViewController.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartViewController.h"
#include "shell/LeftViewController.h"
#include "shell/LoginViewController.h"
#include "ui/ScreenHelpers.h"
#include "ui/SlideMenuController.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace till {

using testing_support::AlertRecorder;

// How long nothing asked and nothing out counts as the till having settled.
constexpr int kQuietMs = 250;
// The store's gift voucher, as the cart's add button offers it.
const QString giftVoucherKind = QStringLiteral("Carta regalo");

struct Options
{
    QString work;
    QString store;
    QString printer;
    QString order;
    QString product = QStringLiteral("MON0003");
    QStringList cameOut;
    // The vouchers the staff find made at the back office when the till asks.
    QStringList found;
    int silenceMs = 0;
    // How long the till waits for the printer's answer, when not its own default.
    int printSilenceMs = 0;
    // The till set up with no printer: its sales are saved without a receipt.
    bool withoutPrinter = false;
    // What the staff were doing when the till went down (a restart's work finishes it).
    QString was;
    // The staff tap OK wherever it is offered, as they do when in a hurry.
    bool okFirst = false;
};

// The demo customer's loyalty card the staff type when she shows it.
const QString loyaltyCard = QStringLiteral("2900000000056");

QString argumentAfter(const QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QStringLiteral(" / "));
}

QElapsedTimer& sinceStart()
{
    static QElapsedTimer clock;
    return clock;
}

void say(const QStringList& fields)
{
    QStringList line;
    for (const QString& field : fields)
        line << oneLine(field);
    // When, for whoever reads the lines (ms since the start).
    line << QString::number(sinceStart().elapsed());
    std::fputs(qPrintable(line.join(QLatin1Char('\t')) + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The till set up for the store as its staff set it: store 1, register 1, the store's data
// service, card terminal and fiscal printer.
void setUp(const Options& options)
{
    e2e_testing::setTillUp(options.store, options.printer);
    if (options.withoutPrinter)
        UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
    UserDefaults::standard().sync();
}

// A member of staff at the till: works it through its screens and answers what it asks, and
// says everything it was told.
class Staff
{
public:
    Staff(Window& window, Options options)
        : window_(window)
        , options_(std::move(options))
    {
    }

    int work()
    {
        say({QStringLiteral("step"), QStringLiteral("started")});
        if (options_.work == QLatin1String("start"))
            return firstScreens();
        const bool done = signIn() && doWork();
        answerUntilQuiet(2 * kQuietMs);
        say({QStringLiteral("pending"), QString::number(PendingSalesJournal::entries().size())});
        sayWhatTheJournalKeeps();
        if (done) {
            say({QStringLiteral("done")});
            return 0;
        }
        say({QStringLiteral("failed"), failure_});
        return 1;
    }

private:
    // The start alone: what shows first, then a sign-in tried from the login screen.
    int firstScreens()
    {
        waitFor([this] { return top() && !QByteArray(top()->metaObject()->className()).startsWith("SplashScreen"); }, 20000);
        settle();
        say({QStringLiteral("step"), QStringLiteral("shows ") + QString::fromLatin1(top() ? top()->metaObject()->className() : "nothing")});
        if (NavigationController* navigation = mainNavigation(); navigation && !topAs<LoginViewController>())
            navigation->popToRootViewController(false);
        const bool signedIn = topAs<LoginViewController>() && signIn();
        say({QStringLiteral("step"), signedIn ? QStringLiteral("signed in") : QStringLiteral("not signed in")});
        settle();
        say({QStringLiteral("pending"), QString::number(PendingSalesJournal::entries().size())});
        say({QStringLiteral("done")});
        return 0;
    }

    // What each sale left in the journal holds of the customer's money: its cart's payments,
    // and the card charges noted while it was paid that are not among them.
    static void sayWhatTheJournalKeeps()
    {
        for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
            QSet<QString> stans;
            if (const auto snapshot = cartsnapshot::read(entry.cart); snapshot && snapshot->cart) {
                for (const auto& payment : snapshot->cart->payments) {
                    if (!payment || !payment->paymentType)
                        continue;
                    const QString stan = payment->STAN.value_or(QString());
                    stans.insert(stan);
                    say({QStringLiteral("kept"), payment->paymentType->Code.value_or(QString()),
                         QString::number(payment->amount.value_or(0), 'f', 2), stan});
                }
            }
            for (const CardChargeNote& note : cardcharges::read(entry.charges)) {
                if (note.state == CardChargeNote::State::Approved && !stans.contains(note.stan()))
                    say({QStringLiteral("kept"), note.kind == CardChargeNote::Kind::Satispay ? paymentcodes::satispay : QStringLiteral("EP1"),
                         QString::number(double(note.cents) / 100, 'f', 2), note.stan()});
            }
        }
    }

    // ---- Eyes ------------------------------------------------------------------------------
    void look()
    {
        const QList<AlertRecorder::Entry>& alerts = AlertRecorder::instance().alerts();
        for (qsizetype i = reported_; i < alerts.size(); ++i)
            say({QStringLiteral("told"), alerts.at(i).title, alerts.at(i).message, alerts.at(i).actionTitles.join(QLatin1Char('|'))});
        reported_ = alerts.size();
    }

    // Waits for `ready`, answering whatever is asked meanwhile.
    bool waitFor(const std::function<bool()>& ready, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ready()) {
            answerOpenAlert();
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(20);
        }
        look();
        return true;
    }

    static bool busy() { return ProgressOverlay::current().count() > 0; }

    const AlertRecorder::Entry* openEntry() const
    {
        AlertController* open = AlertRecorder::instance().openAlert();
        const QList<AlertRecorder::Entry>& alerts = AlertRecorder::instance().alerts();
        for (auto it = alerts.crbegin(); it != alerts.crend(); ++it) {
            if (open && it->alert == open)
                return &*it;
        }
        return nullptr;
    }

    // ---- Answers -------------------------------------------------------------------------
    bool cameOut(const QString& what) const { return options_.cameOut.contains(what); }

    // What the staff answer: what the printer shows when asked whether something came out,
    // the way on for a sale the till offers, a retry while it helps; a give-up only for a sale left
    // while its card was paid that cannot go back into a sale, its charges reversed at the terminal.
    QString answerTo(const AlertRecorder::Entry& alert)
    {
        const QStringList& actions = alert.actionTitles;
        const auto offered = [&actions](const QString& key) { return actions.contains(localized(key)); };
        if (options_.okFirst && actions.contains(Util::kOkTitle))
            return Util::kOkTitle;
        const QString text = alert.title + QLatin1Char(' ') + alert.message;
        // Staff who leave a failed step: Cancel the first time a retry is offered.
        if (cancelsAFailure() && !cancelled_ && offered(QStringLiteral("Retry")) && offered(QStringLiteral("Cancel"))) {
            cancelled_ = true;
            say({QStringLiteral("step"), QStringLiteral("cancels ") + alert.message});
            return localized(QStringLiteral("Cancel"));
        }
        // Between the Cancel and their answer to the hold, staff who go Back from a held sale's
        // payments never meet a give-up (a save failure's Retry aside): offered there, the
        // round fails. The hold itself they answer as the road goes.
        if (holdsASale() && cancelled_ && !holdAnswered_) {
            if (offered(QStringLiteral("Give up")) && !offered(QStringLiteral("Retry"))) {
                giveUpOnHold_ = alert.title + QStringLiteral(": ") + alert.message;
                return offered(QStringLiteral("Cancel")) ? localized(QStringLiteral("Cancel")) : actions.value(0);
            }
            if (alert.title == localized(QStringLiteral("SaleHeldTitle")) && probingRemove_) {
                removeToldHold_ = true;
                return localized(QStringLiteral("Cancel"));
            }
            if (alert.title == localized(QStringLiteral("SaleHeldTitle")))
                return answerHold(alert);
        }
        // A gift voucher of 50.00 sold: its kind, then its amount.
        if (options_.work == QLatin1String("voucher:sold") && actions.contains(giftVoucherKind))
            return giftVoucherKind;
        if (offered(QStringLiteral("Activate")) && alert.alert && alert.alert->textFields().size() == 2) {
            QTest::keyClicks(alert.alert->textFields().at(1), QStringLiteral("50"));
            return localized(QStringLiteral("Activate"));
        }
        // A sold voucher that may have been created: the one the staff find made is typed in; none
        // found, it is created again.
        if (offered(QStringLiteral("It was created")) && offered(QStringLiteral("Create it again")))
            return localized(options_.found.isEmpty() ? QStringLiteral("Create it again") : QStringLiteral("It was created"));
        if (offered(QStringLiteral("Use this voucher")) && alert.alert && !alert.alert->textFields().isEmpty()) {
            QTest::keyClicks(alert.alert->textFields().first(), options_.found.value(0));
            say({QStringLiteral("step"), QStringLiteral("types the voucher found ") + options_.found.value(0)});
            return localized(QStringLiteral("Use this voucher"));
        }
        // Told of the day's sales still pending, staff who left one close the day all the same
        // and finish it at the next sign-in.
        if (offered(QStringLiteral("CloseDayAnyway"))
            && (options_.work == QLatin1String("dayclose:pending") || options_.was == QLatin1String("dayclose:pending")))
            return localized(QStringLiteral("CloseDayAnyway"));
        if (offered(QStringLiteral("Yes")) && offered(QStringLiteral("No"))) {
            if (text.contains(QLatin1String("Z report"), Qt::CaseInsensitive))
                return localized(cameOut(QStringLiteral("z")) ? QStringLiteral("Yes") : QStringLiteral("No"));
            if (text.contains(QLatin1String("come out"), Qt::CaseInsensitive)) {
                const bool out = cameOut(QStringLiteral("receipt")) || cameOut(QStringLiteral("slip"));
                sayWhatCameOut(out, alert);
                return localized(out ? QStringLiteral("Yes") : QStringLiteral("No"));
            }
            if (text.contains(QLatin1String("Health Insurance"), Qt::CaseInsensitive))
                return localized(QStringLiteral("No"));
            return localized(QStringLiteral("Yes"));
        }
        // Staff who pay an order's sale again by card leave its sale named at the login (left
        // while it was paid) where it is: its charges come with the order's next sale.
        if (paysOrderAgain() && offered(QStringLiteral("Give up")) && !offered(QStringLiteral("Back to the sale"))
            && text.contains(QLatin1String("left while it was being paid"))) {
            leftOrderSale_ = true;
            say({QStringLiteral("step"), QStringLiteral("leaves the order's sale to pay it again")});
            return localized(QStringLiteral("Cancel"));
        }
        // Asked before a card whether to charge again after one that had no answer: they do, the
        // one before named at the close to be reversed.
        if (paysOrderAgain() && offered(QStringLiteral("Charge again"))) {
            say({QStringLiteral("step"), QStringLiteral("charges again")});
            return localized(QStringLiteral("Charge again"));
        }
        // A sale left while its card was paid that cannot go back into a sale (a work order's):
        // given up, and its charges, named in the question, reversed at the terminal.
        if (offered(QStringLiteral("Give up")) && !offered(QStringLiteral("Back to the sale"))
            && (text.contains(QLatin1String("left while it was being paid")) || text.contains(QLatin1String("Reverse these card payments")))) {
            if (text.contains(QLatin1String("Reverse these card payments")))
                say({QStringLiteral("step"), QStringLiteral("reverses at the terminal ") + alert.message});
            return localized(QStringLiteral("Give up"));
        }
        for (const char* way : {"Close the sale", "Back to the sale", "Print it", "Send"}) {
            if (offered(QString::fromLatin1(way)))
                return localized(QString::fromLatin1(way));
        }
        if (offered(QStringLiteral("Send only")) || offered(QStringLiteral("Print and send"))) {
            // Asked about one copy of an advance's slip, the staff look for that copy.
            const QString copy = text.contains(QLatin1String("was the customer's copy printed")) ? QStringLiteral("slip:customer")
                                 : text.contains(QLatin1String("was the store's copy printed")) ? QStringLiteral("slip:store")
                                                                                                : QString();
            const bool out = copy.isEmpty() ? cameOut(QStringLiteral("receipt")) || cameOut(QStringLiteral("slip")) : cameOut(copy);
            const bool printAgain = !out && offered(QStringLiteral("Print and send"));
            sayWhatCameOut(!printAgain, alert);
            return localized(printAgain ? QStringLiteral("Print and send") : QStringLiteral("Send only"));
        }
        if (offered(QStringLiteral("Retry")) && retries_ < 3) {
            ++retries_;
            return localized(QStringLiteral("Retry"));
        }
        if (offered(QStringLiteral("Continue anyway")))
            return localized(QStringLiteral("Continue anyway"));
        if (actions.contains(Util::kOkTitle))
            return Util::kOkTitle;
        if (offered(QStringLiteral("Cancel")))
            return localized(QStringLiteral("Cancel"));
        return actions.value(0);
    }

    // The staff's word on whether a document came out, for the referee: a document printed
    // again for the same goods is theirs only when they said the first did not come out.
    void sayWhatCameOut(bool out, const AlertRecorder::Entry& alert)
    {
        say({QStringLiteral("step"), (out ? QStringLiteral("says it came out: ") : QStringLiteral("says it did not come out: ")) + alert.message});
    }

    // The hold told when the staff go Back from a held sale's payments: a sale whose receipt came
    // out is finished later (the till cleared for the next sale); one whose receipt may be out is
    // answered with what the printer shows; one held by its save is looked up.
    QString answerHold(const AlertRecorder::Entry& alert)
    {
        const QStringList& actions = alert.actionTitles;
        QString wanted;
        if (options_.work == QLatin1String("held:printed")) {
            wanted = QStringLiteral("Finish later");
        } else if (options_.work == QLatin1String("held:save")) {
            wanted = QStringLiteral("Look it up");
        } else {
            const bool out = cameOut(QStringLiteral("receipt"));
            sayWhatCameOut(out, alert);
            wanted = out ? QStringLiteral("It was printed") : QStringLiteral("It was not printed");
        }
        if (!actions.contains(localized(wanted))) {
            holdUnanswerable_ = QStringLiteral("the hold offered %1, not \"%2\": %3").arg(actions.join(QLatin1Char('|')), wanted, alert.message);
            return actions.contains(localized(QStringLiteral("Cancel"))) ? localized(QStringLiteral("Cancel")) : actions.value(0);
        }
        holdAnswered_ = true;
        say({QStringLiteral("step"), QStringLiteral("answers the hold: ") + wanted});
        return localized(wanted);
    }

    // Answers every alert as it comes until nothing has been asked, nor is out, for `quietMs`.
    void answerUntilQuiet(int quietMs)
    {
        QElapsedTimer quiet;
        quiet.start();
        QElapsedTimer total;
        total.start();
        while (quiet.elapsed() < quietMs && total.elapsed() < 60000) {
            if (answerOpenAlert() || busy())
                quiet.restart();
            QTest::qWait(20);
        }
        look();
    }

    // Answers the alert open now, if any; whether there was one.
    bool answerOpenAlert()
    {
        look();
        const AlertRecorder::Entry* alert = openEntry();
        if (!alert || alert->isNotice())
            return false;
        const QString answer = answerTo(*alert);
        say({QStringLiteral("tapped"), answer});
        AlertRecorder::instance().tap(answer);
        return true;
    }

    void settle() { answerUntilQuiet(kQuietMs); }

    // ---- Screens ------------------------------------------------------------------------
    SlideMenuController* container() const { return qobject_cast<SlideMenuController*>(window_.rootViewController()); }
    NavigationController* mainNavigation() const
    {
        SlideMenuController* root = container();
        return root ? qobject_cast<NavigationController*>(root->mainViewController()) : nullptr;
    }
    ViewController* top() const
    {
        NavigationController* navigation = mainNavigation();
        return navigation ? navigation->topViewController() : nullptr;
    }
    template <class Screen>
    Screen* topAs() const
    {
        return qobject_cast<Screen*>(top());
    }

    bool fail(const QString& why)
    {
        failure_ = why;
        return false;
    }

    bool signIn()
    {
        if (!waitFor([this] { return topAs<LoginViewController>() != nullptr; }, 20000))
            return fail(QStringLiteral("the login screen did not show"));
        settle();
        auto* login = topAs<LoginViewController>();
        if (!login)
            return fail(QStringLiteral("the login screen went"));
        QTest::keyClicks(login->tfUsername, e2e_testing::demoUser);
        QTest::keyClicks(login->tfPassword, e2e_testing::demoPassword);
        const int shown = AlertRecorder::instance().count();
        QTest::mouseClick(login->btSignIn, Qt::LeftButton);
        // In, or told why not.
        if (!waitFor([this, shown] { return (top() && !topAs<LoginViewController>()) || AlertRecorder::instance().count() > shown; },
                     20000)
            || topAs<LoginViewController>()) {
            settle();
            return fail(QStringLiteral("the login did not let the staff in"));
        }
        say({QStringLiteral("step"), QStringLiteral("signed in")});
        return true;
    }

    bool openMenu(LeftMenu entry)
    {
        LeftViewController* menu = currentMenuController();
        if (!menu || !menu->tableView)
            return fail(QStringLiteral("no menu"));
        for (int row = 0; row < menu->menus.size(); ++row) {
            if (menu->menus.at(row).key == entry) {
                emit menu->tableView->itemClicked(menu->tableView->item(row));
                settle();
                return true;
            }
        }
        return fail(QStringLiteral("no such menu entry"));
    }

    static bool click(QAbstractButton* button)
    {
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Taps `button` once it shows, again if `came` does not follow (a tap during a screen's
    // slide is lost, as on a device).
    bool tapUntil(const QPointer<QAbstractButton>& button, const std::function<bool()>& came)
    {
        for (int tap = 0; tap < 3; ++tap) {
            if (!waitFor([&button] { return button && button->isVisible() && button->isEnabled(); }, 5000))
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
            if (waitFor(came, 3000))
                return true;
        }
        return false;
    }

    // Types `amount` and chooses the payment type of `code` on the new-payment screen.
    bool pay(const QString& code, double amount)
    {
        if (!waitFor([this] { return topAs<NewPaymentViewController>() != nullptr; }, 15000))
            return fail(QStringLiteral("no payment screen"));
        settle();
        auto* entry = topAs<NewPaymentViewController>();
        if (!entry)
            return fail(QStringLiteral("the payment screen went"));
        say({QStringLiteral("step"), QStringLiteral("pays %1 %2").arg(code, QString::number(amount, 'f', 2))});
        if (!e2e_testing::AppWindow::pay(entry, code, amount))
            return fail(QStringLiteral("no payment type ") + code);
        settle();
        return true;
    }

    // The payments of `kinds` ("cash", "card") for `total` on the payments screen in turn: the
    // first of two takes half, the last what is left; then the receipt, when the till waits
    // for the tap.
    bool payAll(const QStringList& kinds, double total)
    {
        double left = total;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const QString& kind = kinds.at(i);
            const QString code = kind == QLatin1String("card")       ? QStringLiteral("EP1")
                                 : kind == QLatin1String("satispay") ? paymentcodes::satispay
                                                                     : QStringLiteral("CASH");
            const double amount = i + 1 == kinds.size() ? std::round(left * 100) / 100 : std::round(total * 50) / 100;
            if (i > 0) {
                auto* payments = topAs<PaymentViewController>();
                if (!payments || !payments->addButton())
                    return fail(QStringLiteral("no payments screen for the next payment"));
                payments->addButton()->trigger();
            }
            if (!pay(code, amount))
                return false;
            if (code == paymentcodes::satispay && !acceptSatispay(amount))
                return false;
            left -= amount;
        }
        return printIfAsked();
    }

    // On the Satispay screen: the customer's payment of `amount`, once it is listed, accepted
    // (the till asks to confirm); then back to the payments.
    bool acceptSatispay(double amount)
    {
        if (!waitFor([this] { return topAs<SatispayViewController>() != nullptr; }, 15000))
            return fail(QStringLiteral("no Satispay screen"));
        const QPointer<SatispayViewController> screen(topAs<SatispayViewController>());
        const qint64 cents = std::llround(amount * 100);
        const auto customerRow = [screen, cents] {
            for (int row = 0; screen && row < screen->pendingPayments.size(); ++row) {
                const auto& pending = screen->pendingPayments.at(row);
                if (pending && pending->AmountToPay && std::llround(*pending->AmountToPay * 100) == cents && screen->cellAt(row))
                    return row;
            }
            return -1;
        };
        if (!waitFor([&customerRow] { return customerRow() >= 0; }, 15000))
            return fail(QStringLiteral("the customer's Satispay payment is not listed"));
        settle();
        const int row = customerRow();
        if (row < 0 || !click(screen->cellAt(row)->btAccept))
            return fail(QStringLiteral("the Satispay payment cannot be accepted"));
        say({QStringLiteral("step"), QStringLiteral("accepts Satispay ") + screen->pendingPayments.at(row)->Id});
        if (!waitFor([this] { return topAs<PaymentViewController>() != nullptr; }, 20000))
            return fail(QStringLiteral("the accepted payment did not come back to the payments"));
        return true;
    }

    // Back in a sale paid by Satispay, with what is left to pay: the staff check the Satispay
    // payments waiting; the customer's still there, it is accepted (again); gone, the rest is
    // left to be paid otherwise.
    bool payAgainBySatispayIfWaiting()
    {
        settle();
        auto* payments = topAs<PaymentViewController>();
        if (!payments || payments->remainingValueToPay <= 0.005 || !payments->addButton())
            return true;
        const QPointer<PaymentViewController> back(payments);
        const double rest = std::round(payments->remainingValueToPay * 100) / 100;
        payments->addButton()->trigger();
        if (!pay(paymentcodes::satispay, rest))
            return false;
        if (!waitFor([this] { return topAs<SatispayViewController>() != nullptr; }, 15000))
            return fail(QStringLiteral("no Satispay screen"));
        const QPointer<SatispayViewController> screen(topAs<SatispayViewController>());
        const qint64 cents = std::llround(rest * 100);
        // The list comes with its first read.
        const bool waiting = waitFor([screen, cents] {
            return screen && std::any_of(screen->pendingPayments.cbegin(), screen->pendingPayments.cend(), [cents](const auto& pending) {
                       return pending && pending->AmountToPay && std::llround(*pending->AmountToPay * 100) == cents;
                   });
        }, 3000);
        if (waiting)
            return acceptSatispay(rest);
        say({QStringLiteral("step"), QStringLiteral("finds no Satispay payment waiting")});
        if (NavigationController* navigation = mainNavigation(); navigation && back)
            navigation->popToViewController(back, false);
        settle();
        return topAs<PaymentViewController>() != nullptr || fail(QStringLiteral("not back on the payments"));
    }

    // The work words whose staff, their card unanswered, go Back and pay the order's sale again
    // by card; after a restart, they pay it again from its order.
    bool paysOrderAgain() const
    {
        return options_.work.endsWith(QLatin1String(":again")) || options_.was.endsWith(QLatin1String(":again"));
    }

    // On the payment screens an order's sale opened: what is left paid with `code`, unless the
    // payments already there (a card approved before a restart) pay it.
    bool payLeft(const QString& code)
    {
        if (!waitFor([this] { return topAs<NewPaymentViewController>() || topAs<PaymentViewController>(); }, 15000))
            return fail(QStringLiteral("no payment screens"));
        settle();
        if (auto* entry = topAs<NewPaymentViewController>())
            return pay(code, std::round(entry->remainingValueToPay * 100) / 100);
        return true;
    }

    // The card had no answer: the staff take the payments listed off and go Back from the
    // payment screens to the order's sale.
    bool goBackFromPayments()
    {
        NavigationController* navigation = mainNavigation();
        if (navigation && topAs<NewPaymentViewController>())
            navigation->popViewController(false);
        settle();
        auto* payments = topAs<PaymentViewController>();
        if (!payments || !payments->tableView)
            return fail(QStringLiteral("no payments screen to go back from"));
        for (int removed = 0; removed < 3 && payments->tableView->removeButton(0); ++removed)
            takeOff(payments);
        say({QStringLiteral("step"), QStringLiteral("goes back")});
        payments->goBack();
        settle();
        return !topAs<PaymentViewController>() || fail(QStringLiteral("the payments screen did not go back"));
    }

    // The first payment listed taken off: its cash handed back to the customer (said, for the
    // referee, when it goes).
    void takeOff(PaymentViewController* payments)
    {
        const QPointer<PaymentViewController> screen(payments);
        const std::shared_ptr<Payment> first = payments->payments.value(0);
        click(payments->tableView->removeButton(0));
        settle();
        if (first && screen && !screen->payments.contains(first) && first->paymentType)
            say({QStringLiteral("step"), QStringLiteral("hands back %1 %2").arg(first->paymentType->Code.value_or(QString()),
                                                                               QString::number(first->amount.value_or(0), 'f', 2))});
    }

    // The work words whose sale is held after the Cancel of its failed step (its receipt out or
    // maybe out, or its save sent): the staff go Back from its payments to change it.
    bool holdsASale() const { return options_.work.startsWith(QLatin1String("held:")); }

    // The held sale met and answered: after "Finish later", finished at the next sign-in; after
    // "It was not printed", changed on the cart and paid with what it kept.
    bool answerTheHold()
    {
        if (!waitFor([this] { return cancelled_; }, 30000))
            return fail(QStringLiteral("nothing failed to be cancelled: the sale was not held"));
        settle();
        auto* payments = topAs<PaymentViewController>();
        if (!payments || !payments->backButton())
            return fail(QStringLiteral("not on the held sale's payments after the Cancel"));
        // Its payments cannot be taken off: a remove button drawn before the hold tells the hold
        // (left with Cancel) and takes nothing off.
        const QPointer<PaymentViewController> screen(payments);
        if (QPushButton* remove = payments->tableView ? payments->tableView->removeButton(0) : nullptr; remove && remove->isVisible()) {
            const qsizetype listed = payments->payments.size();
            probingRemove_ = true;
            click(remove);
            settle();
            probingRemove_ = false;
            if (!screen)
                return fail(QStringLiteral("the held sale's payments went when a payment's remove was tapped"));
            if (screen->payments.size() != listed)
                return fail(QStringLiteral("a payment of the held sale was taken off"));
            if (!removeToldHold_)
                return fail(QStringLiteral("a payment's remove on the held sale did not tell the hold"));
            if (QPushButton* still = screen->tableView ? screen->tableView->removeButton(0) : nullptr; still && still->isVisible())
                return fail(QStringLiteral("the held sale's payments still show their remove after the hold was told"));
            say({QStringLiteral("step"), QStringLiteral("finds its payments cannot be taken off")});
        }
        payments = screen;
        say({QStringLiteral("step"), QStringLiteral("goes back to change the sale")});
        const int shown = AlertRecorder::instance().count();
        payments->backButton()->trigger();
        if (!waitFor([this] { return holdAnswered_ || !giveUpOnHold_.isEmpty() || !holdUnanswerable_.isEmpty(); }, 10000)) {
            const QList<AlertRecorder::Entry>& alerts = AlertRecorder::instance().alerts();
            const QString told = alerts.size() > shown ? alerts.last().title + QStringLiteral(": ") + alerts.last().message : QStringLiteral("nothing");
            return fail(QStringLiteral("Back from the held sale's payments did not tell the hold; told ") + told);
        }
        if (!giveUpOnHold_.isEmpty())
            return fail(QStringLiteral("a give-up offered on the held sale: ") + giveUpOnHold_);
        if (!holdUnanswerable_.isEmpty())
            return fail(holdUnanswerable_);
        settle();
        if (options_.work == QLatin1String("held:printed"))
            return finishLater();
        if (options_.work != QLatin1String("held:save") && !cameOut(QStringLiteral("receipt")))
            return changeFreedSale();
        return true;
    }

    // Set aside: the till clear for the next sale, the sale kept; sent at the next sign-in.
    bool finishLater()
    {
        const auto clear = [this] {
            const auto cart = StateController::shared()._shoppingCart;
            return topAs<ShoppingCartViewController>() && cart && cart->cartItems.isEmpty() && cart->payments.isEmpty();
        };
        if (!waitFor(clear, 10000))
            return fail(QStringLiteral("the till was not cleared for the next sale"));
        if (PendingSalesJournal::entries().size() != 1)
            return fail(QStringLiteral("the sale set aside is not kept (%1 pending)").arg(PendingSalesJournal::entries().size()));
        say({QStringLiteral("step"), QStringLiteral("finds the till clear")});
        if (!signInAgain())
            return false;
        if (!waitFor([] { return PendingSalesJournal::entries().isEmpty(); }, 20000))
            return fail(QStringLiteral("the sale set aside was not finished at the sign-in"));
        settle();
        say({QStringLiteral("step"), QStringLiteral("finished the sale set aside")});
        return true;
    }

    // Its receipt not printed, the cart is free: a lens solution added, then paid, the payment it
    // kept on the summary and the rest in cash.
    bool changeFreedSale()
    {
        if (!waitFor([this] { return topAs<ShoppingCartViewController>() != nullptr; }, 10000))
            return fail(QStringLiteral("not back on the cart after the receipt was not printed"));
        settle();
        if (!resell(false))
            return false;
        auto* summary = topAs<PaymentViewController>();
        const bool cardKept = summary && std::any_of(summary->payments.cbegin(), summary->payments.cend(), [](const auto& payment) {
                                  return payment && payment->paymentType && payment->paymentType->Code == QLatin1String("EP1");
                              });
        if (!cardKept)
            return fail(QStringLiteral("the changed sale's payments did not open with the card it kept"));
        say({QStringLiteral("step"), QStringLiteral("finds the card kept, %1 left to pay").arg(QString::number(summary->remainingValueToPay, 'f', 2))});
        return printIfAsked();
    }

    // The work words whose staff leave the first failed step with Cancel.
    bool cancelsAFailure() const
    {
        const QString& work = options_.work;
        return work.startsWith(QLatin1String("repaid:")) || holdsASale() || work == QLatin1String("delivery:cancelled")
               || work == QLatin1String("advance:cancelled") || work == QLatin1String("dayclose:pending");
    }

    // After a Cancel: the payments screen with the cash taken off; null when it is not shown or
    // the cash stays.
    PaymentViewController* takeTheCashOff()
    {
        settle();
        auto* payments = topAs<PaymentViewController>();
        if (!payments || !payments->tableView)
            return nullptr;
        for (int removed = 0; removed < 3 && payments->tableView->removeButton(0); ++removed)
            takeOff(payments);
        return payments->payments.isEmpty() ? payments : nullptr;
    }

    // After a Cancel on the payments screen: the customer pays by card instead, the cash taken
    // off first.
    bool payAgainByCard()
    {
        PaymentViewController* payments = takeTheCashOff();
        if (!payments || !payments->addButton())
            return fail(QStringLiteral("the cash could not be taken off"));
        const double rest = std::round(payments->remainingValueToPay * 100) / 100;
        say({QStringLiteral("step"), QStringLiteral("pays again by card")});
        payments->addButton()->trigger();
        if (!pay(QStringLiteral("EP1"), rest))
            return false;
        return printIfAsked();
    }

    // On the cart again after a Cancel: a lens solution typed (and the customer's loyalty card,
    // `withCard`), priced, then Pay, until the payment screens open for the changed sale.
    bool resell(bool withCard)
    {
        if (!typeCode(QStringLiteral("SOLU0001")) || (withCard && !typeCode(loyaltyCard)))
            return false;
        const auto changed = [withCard] {
            const auto cart = StateController::shared()._shoppingCart;
            return cart && cart->cartItems.size() == 2 && (!withCard || cart->fidelityCard) && cart->isRecalculated
                   && cart->netValue > 0.005;
        };
        if (!waitFor(changed, 15000))
            return fail(withCard ? QStringLiteral("the product and the card did not come into the cart")
                                 : QStringLiteral("the lens solution did not come into the cart"));
        settle();
        const double total = StateController::shared()._shoppingCart->netValue;
        say({QStringLiteral("step"), QStringLiteral("resells %1").arg(QString::number(total, 'f', 2))});
        auto* cartScreen = topAs<ShoppingCartViewController>();
        QPointer<QAbstractButton> payButton = cartScreen ? cartScreen->findChild<QPushButton*>(QStringLiteral("buttonPayment")) : nullptr;
        if (!tapUntil(payButton, [this] { return topAs<NewPaymentViewController>() || topAs<PaymentViewController>(); }))
            return fail(QStringLiteral("no payment screens for the changed sale"));
        settle();
        return true;
    }

    // After a Cancel on the payments screen: the cash taken off, back to the cart, a lens
    // solution and the customer's loyalty card added, then the sale paid by card as it stands.
    bool changeAndPayAgain()
    {
        PaymentViewController* payments = takeTheCashOff();
        if (!payments || !payments->backButton())
            return fail(QStringLiteral("the cash could not be taken off"));
        payments->backButton()->trigger();
        if (!waitFor([this] { return topAs<ShoppingCartViewController>() != nullptr; }, 10000))
            return fail(QStringLiteral("not back on the cart"));
        settle();
        if (!resell(true))
            return false;
        const double total = StateController::shared()._shoppingCart->netValue;
        if (auto* summary = topAs<PaymentViewController>(); summary && summary->addButton())
            summary->addButton()->trigger();
        return pay(QStringLiteral("EP1"), std::round(total * 100) / 100) && printIfAsked();
    }

    // The sale left on its screen with Cancel, finished there: back to the cart, and printed
    // (its save sent again).
    bool finishLeftSale()
    {
        if (!openMenu(LeftMenu::shoppingCart))
            return false;
        if (!waitFor([this] { return topAs<PaymentViewController>() != nullptr; }, 10000))
            return fail(QStringLiteral("the sale left is not on its screen"));
        say({QStringLiteral("step"), QStringLiteral("finishes the sale left")});
        if (!printIfAsked())
            return false;
        if (!waitFor([] { return PendingSalesJournal::entries().isEmpty(); }, 20000))
            return fail(QStringLiteral("the sale left was not finished"));
        settle();
        return true;
    }

    // Signs out from the settings and in again: what the till kept is offered at the sign-in.
    bool signInAgain()
    {
        if (!openMenu(LeftMenu::settings))
            return false;
        QPointer<QAbstractButton> logout = top() ? top()->findChild<QPushButton*>(QStringLiteral("btLogout")) : nullptr;
        if (!tapUntil(logout, [this] { return topAs<LoginViewController>() != nullptr; }))
            return fail(QStringLiteral("no sign-out"));
        say({QStringLiteral("step"), QStringLiteral("signed out")});
        return signIn() && recover();
    }

    bool printIfAsked()
    {
        settle();
        // What a refused or lost card left to pay, the customer pays in cash. Cash already taken
        // (before the card, kept over a stop) is one payment: its amount becomes the whole cash,
        // replaced when the till asks.
        if (auto* payments = topAs<PaymentViewController>(); payments && payments->remainingValueToPay > 0.005 && payments->addButton()) {
            double cash = payments->remainingValueToPay;
            for (const auto& payment : std::as_const(payments->payments)) {
                if (payment && payment->paymentType && payment->paymentType->Code == QStringLiteral("CASH"))
                    cash += payment->amount.value_or(0);
            }
            payments->addButton()->trigger();
            if (!pay(QStringLiteral("CASH"), std::round(cash * 100) / 100))
                return false;
            settle();
        }
        // A held sale's staff go Back from it after the Cancel, not on to print it again.
        if (holdsASale() && cancelled_ && !holdAnswered_) {
            settle();
            return true;
        }
        if (auto* payments = topAs<PaymentViewController>(); payments && payments->btPrintTicket->isEnabled()) {
            say({QStringLiteral("step"), QStringLiteral("prints")});
            click(payments->btPrintTicket);
        }
        settle();
        return true;
    }

    // A gift voucher of 50.00 chosen from the empty cart's add button, paid in cash and printed.
    bool sellGiftVoucher()
    {
        if (!openMenu(LeftMenu::shoppingCart))
            return false;
        if (!waitFor([this] { return topAs<ShoppingCartViewController>() != nullptr; }, 10000))
            return fail(QStringLiteral("no cart"));
        settle();
        auto* cart = topAs<ShoppingCartViewController>();
        say({QStringLiteral("step"), QStringLiteral("sells 50.00")});
        if (!cart || !click(cart->btAddNewItem))
            return fail(QStringLiteral("no add button"));
        if (!waitFor([this] { return topAs<NewPaymentViewController>() != nullptr; }, 15000))
            return fail(QStringLiteral("the voucher did not come to its payment"));
        if (!pay(QStringLiteral("CASH"), 50) || !printIfAsked())
            return false;
        const auto sold = [this] { return topAs<ShoppingCartViewController>() && PendingSalesJournal::entries().isEmpty(); };
        if (!waitFor(sold, 20000))
            return fail(QStringLiteral("the voucher's sale did not end on the cart"));
        settle();
        say({QStringLiteral("step"), QStringLiteral("sold")});
        return true;
    }

    bool typeCode(const QString& code)
    {
        auto* cart = topAs<ShoppingCartViewController>();
        QPointer<QAbstractButton> search = cart ? cart->findChild<QPushButton*>(QStringLiteral("buttonBarcodeSearch")) : nullptr;
        if (!tapUntil(search, [this] { return topAs<SearchBarcodeViewController>() != nullptr; }))
            return fail(QStringLiteral("no code screen"));
        auto* entry = topAs<SearchBarcodeViewController>();
        QTest::keyClicks(entry->tfBarcode, code);
        QTest::keyClick(entry->tfBarcode, Qt::Key_Return);
        settle();
        return true;
    }

    bool sell(const QStringList& kinds)
    {
        if (!openMenu(LeftMenu::shoppingCart))
            return false;
        if (!waitFor([this] { return topAs<ShoppingCartViewController>() != nullptr; }, 10000))
            return fail(QStringLiteral("no cart"));
        if (!typeCode(options_.product))
            return false;
        // Its price comes with the cart's recalculation, which may end after the row shows.
        const auto priced = [] {
            const auto cart = StateController::shared()._shoppingCart;
            return cart && cart->cartItems.size() == 1 && cart->isRecalculated && cart->netValue > 0.005;
        };
        if (!waitFor(priced, 10000))
            return fail(QStringLiteral("the product did not come into the cart"));
        const double total = StateController::shared()._shoppingCart->netValue;
        say({QStringLiteral("step"), QStringLiteral("sells %1").arg(QString::number(total, 'f', 2))});
        auto* cartScreen = topAs<ShoppingCartViewController>();
        QPointer<QAbstractButton> payButton = cartScreen ? cartScreen->findChild<QPushButton*>(QStringLiteral("buttonPayment")) : nullptr;
        if (!tapUntil(payButton, [this] { return topAs<NewPaymentViewController>() || topAs<PaymentViewController>(); }))
            return fail(QStringLiteral("no payment screens"));
        if (!payAll(kinds, total))
            return false;
        if (holdsASale()) {
            if (!answerTheHold())
                return false;
            if (options_.work == QLatin1String("held:printed"))
                return true;
        }
        if (cancelled_ && options_.work == QLatin1String("repaid:changed")) {
            if (!changeAndPayAgain())
                return false;
        } else if (cancelled_ && options_.work.startsWith(QLatin1String("repaid:")) && !payAgainByCard()) {
            return false;
        }
        if (cancelled_ && options_.work == QLatin1String("dayclose:pending")) {
            say({QStringLiteral("step"), QStringLiteral("leaves the sale")});
            return true;
        }
        if (!waitFor([this] { return top() && QByteArray(top()->metaObject()->className()) == "TransactionStatusViewController"; },
                     20000))
            return fail(QStringLiteral("the sale did not end on its status"));
        settle();
        say({QStringLiteral("step"), QStringLiteral("sold")});
        return true;
    }

    WorkOrderDetailViewContoller* openOrder()
    {
        if (!openMenu(LeftMenu::workOrders))
            return nullptr;
        if (!waitFor([this] { return topAs<WorkOrderViewContoller>() != nullptr; }, 10000)) {
            fail(QStringLiteral("no work orders"));
            return nullptr;
        }
        auto* list = topAs<WorkOrderViewContoller>();
        settle();
        // The list comes with its read, which may end after the screen shows.
        const QString wanted = options_.order;
        const QPointer<WorkOrderViewContoller> shown(list);
        waitFor([shown, wanted] {
            const auto& orders = StateController::shared()._workOrders;
            return shown && shown->tableView->rowCount() > 0 && std::any_of(orders.cbegin(), orders.cend(), [&wanted](const auto& order) {
                       return order && order->OrderId.compare(wanted, Qt::CaseInsensitive) == 0;
                   });
        }, 10000);
        const auto& orders = StateController::shared()._workOrders;
        for (int i = 0; i < list->tableView->rowCount() && i < orders.size(); ++i) {
            if (!orders.at(i) || orders.at(i)->OrderId.compare(options_.order, Qt::CaseInsensitive) != 0)
                continue;
            list->tableView->scrollToItem(list->tableView->item(i, 0));
            QTest::mouseClick(list->tableView->viewport(), Qt::LeftButton, {},
                              list->tableView->visualRect(list->tableView->model()->index(i, 0)).center());
            settle();
            if (auto* detail = topAs<WorkOrderDetailViewContoller>())
                return detail;
            fail(QStringLiteral("the order did not open"));
            return nullptr;
        }
        fail(QStringLiteral("the order is not listed"));
        return nullptr;
    }

    bool deliver()
    {
        WorkOrderDetailViewContoller* detail = openOrder();
        if (!detail)
            return false;
        QPointer<QTableWidget> table = detail->tableView;
        // The order's rows come with its detail, which may end after the screen shows.
        if (!waitFor([table] { return table && table->rowCount() > 0; }, 10000))
            return fail(QStringLiteral("the order's pairs did not show"));
        // By card, staff who pay the order's sale again; else in cash.
        const QString code = paysOrderAgain() ? QStringLiteral("EP1") : QStringLiteral("CASH");
        for (int attempt = 0;; ++attempt) {
            settle();
            if (!waitFor([table] { return table && table->rowCount() > 0; }, 10000))
                return fail(QStringLiteral("the order's pairs did not show"));
            table->scrollToItem(table->item(0, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
            const QPointer<QPushButton> deliverButton = detail->deliverButton;
            waitFor([deliverButton] { return deliverButton && deliverButton->isEnabled(); }, 5000);
            settle();
            if (!detail->selectedOrderDetail || !click(detail->deliverButton))
                return fail(QStringLiteral("the pair cannot be delivered"));
            const double price = detail->selectedOrderDetail->NetRowValueVatIncluded;
            settle();
            if (!waitFor([this] { return topAs<NewPaymentViewController>() || topAs<PaymentViewController>(); }, 15000))
                return fail(QStringLiteral("no payment screens for the delivery"));
            settle();
            say({QStringLiteral("step"), QStringLiteral("delivers %1").arg(QString::number(price, 'f', 2))});
            if (!payLeft(code))
                return false;
            // The card had no answer: once, Back to the order and the pair delivered again.
            if (!paysOrderAgain() || attempt > 0 || !topAs<NewPaymentViewController>())
                break;
            if (!goBackFromPayments())
                return false;
            if (!waitFor([this, detail] { return top() == detail; }, 10000))
                return fail(QStringLiteral("not back on the order"));
        }
        printIfAsked();
        if (!waitFor([this, detail] { return top() == detail && !detail->deliverySale()->isClosing(); }, 20000))
            return fail(QStringLiteral("the delivery did not end on the order"));
        settle();
        say({QStringLiteral("step"), QStringLiteral("delivered")});
        return true;
    }

    bool payAdvance(const QString& kind)
    {
        WorkOrderDetailViewContoller* detail = openOrder();
        if (!detail)
            return false;
        // Tapped again when the first tap is lost, as in the order screen's slide in.
        if (!tapUntil(QPointer<QAbstractButton>(detail->advanceButton), [this] { return topAs<PayAdvenceViewController>() != nullptr; }))
            return fail(QStringLiteral("no advance screen"));
        settle();
        const QString code = kind == QLatin1String("cash") ? QStringLiteral("CASH") : QStringLiteral("EP1");
        for (int attempt = 0;; ++attempt) {
            auto* advance = topAs<PayAdvenceViewController>();
            if (!advance)
                return fail(QStringLiteral("no advance screen"));
            advance->tfAdvancedPaymentSliderValue->setText(QStringLiteral("50"));
            if (!click(advance->payButton))
                return fail(QStringLiteral("the advance cannot be paid"));
            say({QStringLiteral("step"), QStringLiteral("advance 50.00")});
            if (!payLeft(code))
                return false;
            // The card had no answer: once, Back to the advance and paid again.
            if (!paysOrderAgain() || attempt > 0 || !topAs<NewPaymentViewController>())
                break;
            if (!goBackFromPayments())
                return false;
        }
        printIfAsked();
        if (!waitFor([this, detail] { return top() == detail; }, 20000))
            return fail(QStringLiteral("the advance did not end on the order"));
        settle();
        say({QStringLiteral("step"), QStringLiteral("advance paid")});
        return true;
    }

    bool closeDay() { return sell({QStringLiteral("cash")}) && openDayCloses() && closeTheDay(); }

    bool openDayCloses()
    {
        if (!openMenu(LeftMenu::fiscalDayCloses))
            return false;
        if (!waitFor([this] { return topAs<FiscalDayClosesViewController>() != nullptr; }, 10000))
            return fail(QStringLiteral("no day closes"));
        settle();
        return true;
    }

    // After a restart: the day closed unless the list of closes shows today's.
    bool closeTheDayIfOpen()
    {
        if (!openDayCloses())
            return false;
        const QDate today = Clock::now().toLocalTime().date();
        for (const auto& close : topAs<FiscalDayClosesViewController>()->fiscalDayClosesViewer) {
            if (close && close->day.toLocalTime().date() == today) {
                say({QStringLiteral("step"), QStringLiteral("finds the day closed")});
                return true;
            }
        }
        return closeTheDay();
    }

    bool closeTheDay()
    {
        BarButtonItem* add = topAs<FiscalDayClosesViewController>()->navigationItem()->rightBarButtonItem();
        if (!add)
            return fail(QStringLiteral("no new close"));
        add->trigger();
        if (!waitFor([this] { return topAs<FiscalDayClosesDetailViewController>() != nullptr; }, 10000))
            return fail(QStringLiteral("no close screen"));
        auto* close = topAs<FiscalDayClosesDetailViewController>();
        settle();
        if (!waitFor([close] { return close->save && close->save->isEnabled(); }, 15000))
            return fail(QStringLiteral("the close cannot be saved"));
        say({QStringLiteral("step"), QStringLiteral("closes %1").arg(QString::number(close->PCTotal, 'f', 2))});
        close->save->trigger();
        settle();
        if (!waitFor([close] { return close->fiscalDayCloseId.has_value(); }, 20000))
            return fail(QStringLiteral("the day was not closed"));
        settle();
        say({QStringLiteral("step"), QStringLiteral("closed")});
        return true;
    }

    // After the login: what the till offers is taken on, and a sale it reopens is paid and
    // printed.
    bool recover()
    {
        answerUntilQuiet(2 * kQuietMs);
        // The staff see what the till took on from the journal through before they go on: a
        // sale's look-up, print and save may take longer than a quiet moment (up to a bound: a
        // sale the till keeps is the referee's to judge).
        // An order's sale left while it was paid stays there for the staff to pay it again.
        waitFor([this] {
            const QList<PendingSalesJournal::Entry> left = PendingSalesJournal::entries();
            const bool settled = std::all_of(left.cbegin(), left.cend(),
                                             [this](const PendingSalesJournal::Entry& entry) { return leftOrderSale_ && entry.paying; });
            return settled || topAs<PaymentViewController>();
        }, 20000);
        if (options_.was == QLatin1String("sale:satispay") && !payAgainBySatispayIfWaiting())
            return false;
        for (int round = 0; round < 3 && topAs<PaymentViewController>(); ++round) {
            if (!printIfAsked())
                return false;
            settle();
        }
        say({QStringLiteral("step"), QStringLiteral("recovered")});
        // What was left of the work, done.
        if (options_.was.startsWith(QLatin1String("dayclose")))
            return closeTheDayIfOpen();
        // The order's sale left while it was paid, paid again from the order.
        if (leftOrderSale_ && options_.was == QLatin1String("advance:again"))
            return payAdvance(QStringLiteral("again"));
        if (leftOrderSale_ && options_.was == QLatin1String("delivery:again"))
            return deliver();
        return true;
    }

    // The menu's scanner opened once.
    bool openScanner()
    {
        if (!openMenu(LeftMenu::barcodeScanner))
            return false;
        settle();
        say({QStringLiteral("step"), QStringLiteral("scanner")});
        return true;
    }

    bool doWork()
    {
        const QString& work = options_.work;
        if (work.startsWith(QLatin1String("sale:")))
            return sell(work.mid(5).split(QLatin1Char('+')));
        if (work == QLatin1String("voucher:sold"))
            return sellGiftVoucher();
        if (work.startsWith(QLatin1String("repaid:")))
            return sell({QStringLiteral("cash")});
        // A held sale: paid by card and in cash when it is finished later, else by card.
        if (work == QLatin1String("held:printed"))
            return sell({QStringLiteral("card"), QStringLiteral("cash")});
        if (work.startsWith(QLatin1String("held:")))
            return sell({QStringLiteral("card")});
        if (work == QLatin1String("delivery") || work == QLatin1String("delivery:voucher") || work == QLatin1String("delivery:again"))
            return deliver();
        if (work == QLatin1String("delivery:cancelled"))
            return deliver() && signInAgain();
        if (work == QLatin1String("dayclose:pending"))
            return sell({QStringLiteral("cash")}) && openDayCloses() && closeTheDay() && finishLeftSale();
        if (work == QLatin1String("advance:cancelled"))
            return payAdvance(QStringLiteral("cash")) && signInAgain();
        if (work.startsWith(QLatin1String("advance:")))
            return payAdvance(work.mid(8));
        if (work == QLatin1String("dayclose"))
            return closeDay();
        if (work == QLatin1String("recover"))
            return recover();
        if (work == QLatin1String("scanner"))
            return openScanner();
        if (work == QLatin1String("look")) {
            answerUntilQuiet(2 * kQuietMs);
            return true;
        }
        return fail(QStringLiteral("no such work: ") + work);
    }

    Window& window_;
    Options options_;
    qsizetype reported_ = 0;
    int retries_ = 0;
    // A failed step was left with Cancel (the work words that do so, once).
    bool cancelled_ = false;
    // An order's sale named at the login as left while it was paid was left there.
    bool leftOrderSale_ = false;
    // A held sale's hold answered; or why it could not be (a give-up offered, the road's answer not).
    bool holdAnswered_ = false;
    // A payment's remove tapped on the held sale, and whether that told the hold.
    bool probingRemove_ = false;
    bool removeToldHold_ = false;
    QString giveUpOnHold_;
    QString holdUnanswerable_;
    QString failure_;
};

int tillMain(int argc, char** argv)
{
    sinceStart().start();
    const std::optional<QString> profile = Profile::requested(argc, argv);
    if (!profile || !Profile::use(*profile)) {
        std::fprintf(stderr, "till: no profile folder\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevan"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    initBrevanResources();
    // The staff see and answer alerts through the recorder; no camera; loopback only.
    testing_support::installUiTestSeams();
    testing_support::TestEnvironment::isolateNetworkProbe();
    Localization::setLanguage(QStringLiteral("en"));

    const QStringList arguments = app.arguments();
    Options options;
    options.work = argumentAfter(arguments, QStringLiteral("--staff"));
    options.store = argumentAfter(arguments, QStringLiteral("--store"));
    options.printer = argumentAfter(arguments, QStringLiteral("--printer"));
    options.order = argumentAfter(arguments, QStringLiteral("--order"));
    if (const QString product = argumentAfter(arguments, QStringLiteral("--product")); !product.isEmpty())
        options.product = product;
    options.cameOut = argumentAfter(arguments, QStringLiteral("--came-out")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.found = argumentAfter(arguments, QStringLiteral("--found")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.silenceMs = argumentAfter(arguments, QStringLiteral("--silence-ms")).toInt();
    options.okFirst = arguments.contains(QStringLiteral("--ok-first"));
    options.printSilenceMs = argumentAfter(arguments, QStringLiteral("--print-silence-ms")).toInt();
    options.withoutPrinter = arguments.contains(QStringLiteral("--without-printer"));
    options.was = argumentAfter(arguments, QStringLiteral("--was"));
    if (!options.store.isEmpty())
        setUp(options);
    if (options.silenceMs > 0) {
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(options.silenceMs));
        StateController::setTimeoutLimit(std::chrono::milliseconds(options.silenceMs));
    }
    if (options.printSilenceMs > 0)
        EpsonFiscalPrinter::setRequestTimeout(std::chrono::milliseconds(options.printSilenceMs));

    Window window;
    installAppScreens();
    AppDelegate delegate(&window);
    delegate.didFinishLaunching();
    Staff staff(window, options);
    const int status = staff.work();
    delegate.willTerminate();
    return status;
}

}

BREVAN_TEST_ROLE(till, till::tillMain)
