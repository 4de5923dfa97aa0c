#include "sale/PendingSaleRecovery.h"

#include "records/Formatting.h"
#include "sale/CardChargeNote.h"
#include "sale/CartSnapshot.h"
#include "sale/GivenUpSales.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SaleClosing.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartViewController.h"

#include "backoffice/SettingsController.h"
#include "platform/AlertController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "shell/LeftViewController.h"
#include "records/PromotionRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {

void offerNext(QPointer<ViewController> screen, QSet<QString> offered);

QHash<QString, PendingSaleTaker>& pendingSaleTakers()
{
    static QHash<QString, PendingSaleTaker> takers;
    return takers;
}

// Runs `then` once the alert has closed, on a later pass of the event loop: an alert also closes
// as its screen is taken down, and the next offer must find that screen gone.
void afterClosed(AlertController* alert, std::function<void()> then)
{
    QObject::connect(alert, &AlertController::dismissed, [then = std::move(then)] { QTimer::singleShot(0, then); });
}

// The journal's files that cannot be read are renamed so that they are not read again, and the
// user is told once; the sales that can be read are offered after that.
void setAsideUnreadable(QPointer<ViewController> screen, const std::function<void()>& then)
{
    QStringList unreadable;
    PendingSalesJournal::entries(&unreadable);
    if (unreadable.isEmpty()) {
        then();
        return;
    }
    for (const QString& name : std::as_const(unreadable)) {
        const std::optional<QString> renamed = PendingSalesJournal::setAside(name);
        qWarning().noquote() << "A pending sale could not be read:" << QDir(PendingSalesJournal::directory()).filePath(name)
                             << (renamed ? QStringLiteral("(set aside as %1)").arg(*renamed) : QStringLiteral("(not renamed)"));
    }
    if (!screen)
        return;
    AlertController* alert = Util::showAlert(localized(QStringLiteral("PendingSaleTitle")),
                                             localized(QStringLiteral("PendingSaleUnreadable")), screen);
    afterClosed(alert, then);
}

void tell(QPointer<ViewController> screen, QSet<QString> offered, const QString& key)
{
    if (!screen)
        return;
    AlertController* alert = Util::showAlert(screen, localized(key), Util::kAppTitle);
    afterClosed(alert, [screen, offered] { offerNext(screen, offered); });
}

// What the user is offered for a pending sale, by how far its closing went.
enum class Offer { Close, PrintOrSend, SendOnly, Send };

Offer offerFor(const SaleClosing& closing)
{
    if (!closing.record())
        return Offer::Close;
    // Its receipt out, its voucher maybe not: the voucher alone may be printed.
    if (closing.voucherDocumentInDoubt())
        return SettingsController::shared().printer() ? Offer::PrintOrSend : Offer::SendOnly;
    if (closing.receiptNumbersRecorded() || closing.facts().documentedByInvoice)
        return Offer::Send;
    // A voucher sold alone has a cart without rows.
    const bool printable = SettingsController::shared().printer() && closing.hasCart()
                           && (!closing.cart()->cartItems.isEmpty() || closing.facts().ticketType == TicketType::FinancialVoucher
                               || closing.facts().ticketType == TicketType::MultiUseVoucher);
    return printable ? Offer::PrintOrSend : Offer::SendOnly;
}

// What a sale not yet closed has: no number yet, a number, or a number and a gift voucher
// that may have been created.
QString closeMessage(const SaleClosing& closing, const QString& day)
{
    const cartsnapshot::SaleFacts& facts = closing.facts();
    if (!facts.transactionNumber)
        return localized(closing.textKeyOfKind(QStringLiteral("PendingSaleNotNumbered"))).arg(day);
    const QString number = QString::number(*facts.transactionNumber);
    if (facts.voucherCreationSent && facts.voucherCreated != true)
        return localized(QStringLiteral("PendingVoucherSaleInDoubt")).arg(day, number);
    return localized(closing.textKeyOfKind(QStringLiteral("PendingSaleNumberedNotClosed"))).arg(day, number);
}

void offer(QPointer<ViewController> screen, QSet<QString> offered, SaleClosing* closing)
{
    QPointer<SaleClosing> taken(closing);
    auto printing = std::make_shared<bool>(false);
    const auto done = [screen, offered, taken](const QString& key) {
        if (taken)
            taken->deleteLater();
        tell(screen, offered, key);
    };
    QObject::connect(closing, &SaleClosing::saved, closing, [done] { done(QStringLiteral("PendingSaleSent")); });
    QObject::connect(closing, &SaleClosing::givenUp, closing, [screen, offered, taken] {
        if (taken)
            taken->deleteLater();
        offerNext(screen, offered);
    });
    QObject::connect(closing, &SaleClosing::paused, closing, [done, taken, printing] {
        const bool notPrinted = *printing && taken && !taken->receiptNumbersRecorded();
        done(notPrinted ? taken->textKeyOfKind(QStringLiteral("PendingSaleNotPrinted")) : QStringLiteral("PendingSaleNotSent"));
    });

    const QString day = formatTextDate(closing->paidAt().date());
    const std::optional<qint64> transaction = closing->facts().transactionNumber;
    const QString number = transaction ? QString::number(*transaction) : QStringLiteral("-");
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), QString());
    const auto later = [screen, offered, taken] {
        if (taken)
            taken->deleteLater();
        offerNext(screen, offered);
    };
    switch (offerFor(*closing)) {
    case Offer::Close:
        alert->setMessage(closeMessage(*closing, day));
        alert->addAction(localized(QStringLiteral("Close the sale")), AlertAction::Style::Default, [taken] {
            if (taken)
                taken->closeFromPayment();
        });
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, later);
        break;
    case Offer::PrintOrSend:
    case Offer::SendOnly:
        alert->setMessage(localized(closing->textKeyOfKind(QStringLiteral("PendingSaleWithoutReceipt"))).arg(day, number));
        if (offerFor(*closing) == Offer::PrintOrSend)
            alert->addAction(localized(QStringLiteral("Print and send")), AlertAction::Style::Default, [taken, printing] {
                *printing = true;
                if (taken)
                    taken->printAndSend();
            });
        alert->addAction(localized(QStringLiteral("Send only")), AlertAction::Style::Default, [taken] {
            if (taken)
                taken->send();
        });
        alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, later);
        break;
    case Offer::Send:
        alert->setMessage(localized(closing->textKeyOfKind(closing->receiptNumbersRecorded() ? QStringLiteral("PendingSaleWithReceipt")
                                                                                              : QStringLiteral("PendingSaleToSend")))
                              .arg(day, number));
        alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [taken] {
            if (taken)
                taken->send();
        });
        break;
    }
    screen->present(alert, true);
}

// The sale goes back to the cart, its approved card payments on its payments screen, the rest
// to pay.
bool resumeInCart(const PendingSalesJournal::Entry& entry)
{
    LeftViewController* menu = currentMenuController();
    if (!menu)
        return false;
    menu->openMenuEntry(LeftMenu::shoppingCart);
    auto* cart = qobject_cast<ShoppingCartViewController*>(menu->shoppingCartView.data());
    return cart && cart->resumePaying(entry);
}

// The first line of a sale left while it was being paid: its day, and for an order's sale the
// order's number and customer (an entry of an older version keeps only the order's id).
QString payingSaleLeftText(const PendingSalesJournal::Entry& entry)
{
    const QString day = formatTextDate(entry.paidAt.date());
    const qint64 orderNumber = entry.sale.value(QLatin1String("orderNumber")).toInteger(0);
    if (entry.kind == PendingSalesJournal::kindCart || orderNumber <= 0)
        return localized(QStringLiteral("PayingSaleLeft")).arg(day);
    const QString customer = entry.sale.value(QLatin1String("customer")).toString().simplified();
    if (customer.isEmpty())
        return localized(QStringLiteral("PayingOrderSaleLeft")).arg(QString::number(orderNumber), day);
    return localized(QStringLiteral("PayingOrderSaleLeftFor")).arg(QString::number(orderNumber), customer, day);
}

// The payments a sale left while being paid had taken besides its charges (cash before a card),
// as the staff are told them: "Cash 94.45".
QList<givenupsales::Paid> paymentsBesideCharges(const PendingSalesJournal::Entry& entry, const QList<CardChargeNote>& charges)
{
    QSet<QString> stans;
    for (const CardChargeNote& note : charges) {
        if (!note.stan().isEmpty())
            stans.insert(note.stan());
    }
    QList<givenupsales::Paid> lines;
    const std::optional<cartsnapshot::Snapshot> snapshot = cartsnapshot::read(entry.cart);
    for (const auto& payment : snapshot && snapshot->cart ? snapshot->cart->payments : QList<std::shared_ptr<Payment>>()) {
        if (!payment || stans.contains(payment->STAN.value_or(QString()).trimmed()))
            continue;
        if (const givenupsales::Paid line = givenupsales::paidOf(*payment); !line.text.isEmpty())
            lines << line;
    }
    return lines;
}

// A sale left while being paid, given up for good: what it took stays named for the day close,
// as a sale given up at the till does.
void noteGivenUp(const PendingSalesJournal::Entry& entry, const QList<givenupsales::Paid>& others, const QList<CardChargeNote>& taken)
{
    givenupsales::Sale given;
    given.id = entry.id;
    given.paidAt = entry.paidAt;
    if (entry.kind == PendingSalesJournal::kindCart) {
        if (const std::optional<cartsnapshot::SaleFacts> facts = cartsnapshot::readSale(entry.sale)) {
            given.transactionNumber = facts->transactionNumber;
            given.refund = facts->ticketType == TicketType::Refund;
        }
    } else {
        // A work order's sale notes its numbers among its own keys; the close names its order.
        if (const qint64 number = entry.sale.value(QLatin1String("transactionNumber")).toInteger(0); number > 0)
            given.transactionNumber = number;
        given.orderSale = entry.kind == PendingSalesJournal::kindWorkOrderAdvance    ? givenupsales::OrderSale::Advance
                          : entry.kind == PendingSalesJournal::kindWorkOrderDelivery ? givenupsales::OrderSale::Delivery
                                                                                     : givenupsales::OrderSale::None;
        given.orderNumber = std::max<qint64>(0, entry.sale.value(QLatin1String("orderNumber")).toInteger(0));
    }
    given.payments = others;
    for (const CardChargeNote& charge : taken)
        given.payments << givenupsales::paidOf(charge);
    if (!givenupsales::note(given))
        qWarning().noquote() << "The given-up sale could not be noted for the day close:" << entry.id;
}

// The payments of `others` that go back some way, as the staff are told them: "Cash 4.00".
QStringList textsOfWays(const QList<givenupsales::Paid>& others, std::initializer_list<givenupsales::Way> ways)
{
    QStringList texts;
    for (const givenupsales::Paid& paid : others) {
        if (std::find(ways.begin(), ways.end(), paid.way) != ways.end())
            texts << paid.text;
    }
    return texts;
}

// A sale left while it was being paid, with card charges noted: each is named (amount, STAN),
// the approved ones go back into their sale or, given up, are to be reversed at the terminal;
// one never answered is told as of unknown outcome. A Satispay payment is named as one, to be
// checked (or refunded) in the Satispay service.
void offerPaying(QPointer<ViewController> screen, QSet<QString> offered, const PendingSalesJournal::Entry& entry)
{
    using Kind = CardChargeNote::Kind;
    const QList<CardChargeNote> charges = cardcharges::read(entry.charges);
    const QList<CardChargeNote> approved = cardcharges::inState(charges, CardChargeNote::State::Approved);
    const QList<CardChargeNote> unknown = cardcharges::inState(charges, CardChargeNote::State::Sent);
    // What was taken besides the charges (cash before a card): named as they are. A sale's own
    // entry (paid again after a Cancel) keeps the payments it was first reported with, which
    // the staff may have taken off since: its charges alone are named.
    const QList<givenupsales::Paid> others = entry.paying ? paymentsBesideCharges(entry, charges) : QList<givenupsales::Paid>();
    if (approved.isEmpty() && unknown.isEmpty() && others.isEmpty()) {
        // Only refused charges: nothing was taken.
        PendingSalesJournal::remove(entry.id);
        offerNext(screen, offered);
        return;
    }
    QStringList lines{payingSaleLeftText(entry)};
    const auto name = [&lines](const QString& key, const QList<CardChargeNote>& notes) {
        if (!notes.isEmpty())
            lines << localized(key).arg(cardcharges::describe(notes));
    };
    name(QStringLiteral("PayingSaleApproved"), cardcharges::ofKind(approved, Kind::Card));
    name(QStringLiteral("PayingSaleSatispayAccepted"), cardcharges::ofKind(approved, Kind::Satispay));
    name(QStringLiteral("PayingSaleUnknown"), cardcharges::ofKind(unknown, Kind::Card));
    name(QStringLiteral("PayingSaleSatispayUnknown"), cardcharges::ofKind(unknown, Kind::Satispay));
    if (!others.isEmpty())
        lines << localized(QStringLiteral("PayingSaleAlsoTaken")).arg(givenupsales::textsOf(others).join(QStringLiteral(", ")));
    // An order's sale goes back to its order, whose next advance or delivery takes its charges on.
    if (entry.kind != PendingSalesJournal::kindCart)
        lines << localized(QStringLiteral("PayingOrderSaleAgain"));
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), lines.join(QStringLiteral("\n\n")));
    const auto later = [screen, offered] { offerNext(screen, offered); };
    // A cart sale goes back to the cart; a work order's is paid again from its order.
    if (entry.kind == PendingSalesJournal::kindCart)
        alert->addAction(localized(QStringLiteral("Back to the sale")), AlertAction::Style::Default, [screen, offered, entry] {
            if (resumeInCart(entry))
                return;
            tell(screen, offered, QStringLiteral("PayingSaleNotResumed"));
        });
    alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [screen, offered, entry, others, taken = approved + unknown] {
        if (!screen)
            return;
        QSet<QString> again = offered;
        again.remove(entry.id);
        using Way = givenupsales::Way;
        // Each payment is named where its money goes back: a card (one taken on a terminal of
        // its own too) at the terminal, Satispay in its service, cash and the rest to the customer.
        QStringList cards = textsOfWays(others, {Way::Card, Way::CardInDoubt});
        QStringList satispay = textsOfWays(others, {Way::Satispay, Way::SatispayInDoubt});
        const QStringList handBack = textsOfWays(others, {Way::Cash, Way::Other, Way::NotNoted});
        if (const QList<CardChargeNote> charged = cardcharges::ofKind(taken, CardChargeNote::Kind::Card); !charged.isEmpty())
            cards.prepend(cardcharges::describe(charged));
        if (const QList<CardChargeNote> charged = cardcharges::ofKind(taken, CardChargeNote::Kind::Satispay); !charged.isEmpty())
            satispay.prepend(cardcharges::describe(charged));
        QStringList asked;
        if (!cards.isEmpty())
            asked << localized(QStringLiteral("PayingSaleGiveUpQuestion")).arg(cards.join(QStringLiteral(", ")));
        if (!satispay.isEmpty())
            asked << localized(cards.isEmpty() ? QStringLiteral("PayingSaleGiveUpSatispayQuestion")
                                               : QStringLiteral("PayingSaleGiveUpSatispay"))
                         .arg(satispay.join(QStringLiteral(", ")));
        if (!handBack.isEmpty())
            asked << localized(asked.isEmpty() ? QStringLiteral("PayingSaleGiveUpHandBackQuestion") : QStringLiteral("PayingSaleGiveUpHandBack"))
                         .arg(handBack.join(QStringLiteral(", ")));
        auto* question = new AlertController(localized(QStringLiteral("PendingSaleTitle")), asked.join(QStringLiteral("\n\n")));
        question->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [screen, offered, entry, others, taken] {
            qWarning().noquote() << "A sale left while being paid was given up:" << entry.id;
            noteGivenUp(entry, others, taken);
            PendingSalesJournal::remove(entry.id);
            QTimer::singleShot(0, [screen, offered] { offerNext(screen, offered); });
        });
        question->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel,
                            [screen, again] { QTimer::singleShot(0, [screen, again] { offerNext(screen, again); }); });
        screen->present(question, true);
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [later] { QTimer::singleShot(0, later); });
    screen->present(alert, true);
}

void offerNext(QPointer<ViewController> screen, QSet<QString> offered)
{
    if (!screen)
        return;
    for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
        if (offered.contains(entry.id) || SaleClosing::isClosing(entry.id) || cardcharges::payingNow().contains(entry.id))
            continue;
        if (entry.paying) {
            // Left while being paid, whatever closes it once paid.
            offered.insert(entry.id);
            offerPaying(screen, offered, entry);
            return;
        }
        if (entry.kind != PendingSalesJournal::kindCart) {
            const PendingSaleTaker taker = pendingSaleTakers().value(entry.kind);
            offered.insert(entry.id);
            if (!taker) {
                // A kind nothing here takes on (written by another version, or damaged): set
                // aside and told like an entry that does not read, never skipped unseen.
                const std::optional<QString> renamed = PendingSalesJournal::setAside(entry.id + QStringLiteral(".json"));
                qWarning().noquote() << "A pending sale of a kind nothing takes on:" << entry.kind << entry.id
                                     << (renamed ? QStringLiteral("(set aside as %1)").arg(*renamed) : QStringLiteral("(not renamed)"));
                tell(screen, offered, QStringLiteral("PendingSaleUnreadable"));
                return;
            }
            taker(screen, entry.id, [screen, offered] { offerNext(screen, offered); });
            return;
        }
        offered.insert(entry.id);
        if (cardcharges::mayHaveCharged(cardcharges::read(entry.charges))) {
            // A sale paid again after a Cancel, left with a card charge out: it goes back to
            // the till with the payments it has, its charges named, once.
            offerPaying(screen, offered, entry);
            return;
        }
        SaleClosing* closing = SaleClosing::fromJournal(screen, entry);
        if (!closing) {
            // It reads, but not as a sale that can be taken on: it is set aside like one that
            // does not read.
            const std::optional<QString> renamed = PendingSalesJournal::setAside(entry.id + QStringLiteral(".json"));
            qWarning().noquote() << "A pending sale could not be taken on:" << entry.id
                                 << (renamed ? QStringLiteral("(set aside as %1)").arg(*renamed) : QStringLiteral("(not renamed)"));
            tell(screen, offered, QStringLiteral("PendingSaleUnreadable"));
            return;
        }
        offer(screen, offered, closing);
        return;
    }
}

}

void setPendingSaleTaker(const QString& kind, PendingSaleTaker taker)
{
    if (taker)
        pendingSaleTakers().insert(kind, std::move(taker));
    else
        pendingSaleTakers().remove(kind);
}

void offerPendingSales(ViewController* screen)
{
    // The given-up sales a day close may still name are of the last few days.
    givenupsales::forgetBefore(Clock::now().toLocalTime().date().addDays(-7));
    QPointer<ViewController> target(screen);
    const auto offer = [target] { setAsideUnreadable(target, [target] { offerNext(target, {}); }); };
    if (PendingSalesJournal::isWritable() || !screen) {
        offer();
        return;
    }
    qWarning().noquote() << "The pending-sales folder cannot be written:" << PendingSalesJournal::directory();
    afterClosed(Util::showAlert(localized(QStringLiteral("PendingSaleTitle")), localized(QStringLiteral("JournalFolderNotWritable")),
                                screen),
                offer);
}

void tellJournalNotWritten(ViewController* screen, const QString& entryId)
{
    static QSet<QString> told;
    if (told.contains(entryId))
        return;
    ViewController* over = screen ? screen : Util::topMostScreen();
    if (!over)
        return;
    told.insert(entryId);
    Util::showWarningAlert(over, localized(QStringLiteral("JournalEntryNotWritten")), {});
}
