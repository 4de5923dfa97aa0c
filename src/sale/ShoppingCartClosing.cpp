// The closing of a sale on the cart screen: the payment screens' report starts the closing of
// the paid sale (SaleClosing: numbers, record, print, save, journal); once it is saved the sale
// is reset and one route follows, once it is given up the cart is shown again.
#include "sale/ShoppingCartViewController.h"

#include "sale/CardChargeNote.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/PendingSalesJournal.h"
#include "sale/SaleClosing.h"
#include "sale/ShoppingCart.h"

#include "backoffice/ICustomerDiplay.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/Clock.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/NumberText.h"
#include "records/PromotionRecords.h"
#include "records/VoucherRecords.h"

#include <QDebug>
#include <QUuid>

namespace {

// A sale documented by an invoice rather than a fiscal receipt (a setting of the device).
bool documentedByInvoice()
{
    return SettingsController::shared().integer(SettingsController::Keys::fiscalDocumentType) != 0;
}

void consoleLine(const QString& line)
{
    qInfo().noquote() << line;
}

QString upperUuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}

// ---- The payment screens' reports ------------------------------------------------------------

void ShoppingCartViewController::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalValueToPay,
                                                   double remainingValueToPay, double totalValuePayed, double change)
{
    Q_UNUSED(totalValueToPay)
    Q_UNUSED(remainingValueToPay)
    paymentsCompleted(std::move(payments), totalValuePayed, change);
}

SaleClosing* ShoppingCartViewController::closing() const
{
    return closing_;
}

bool ShoppingCartViewController::isClosingSale() const
{
    return closing_ && closing_->holdsPaidSale();
}

bool ShoppingCartViewController::mayChangeCart()
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (!closing_ || !closing_->isActive() || closing_->cart() != cart)
        return true;
    QPointer<ShoppingCartViewController> self(this);
    return closing_->allowCartChange([self] {
        if (self)
            self->cartFreedFromHeldSale();
    });
}

bool ShoppingCartViewController::paymentsHeld() const
{
    return closing_ && closing_->isActive() && closing_->cart() == StateController::shared()._shoppingCart
           && closing_->cartLocked();
}

void ShoppingCartViewController::tellPaymentsHeld(ViewController* paymentsScreen)
{
    Q_UNUSED(paymentsScreen)
    if (!paymentsHeld())
        return;
    QPointer<ShoppingCartViewController> self(this);
    closing_->tellHeld([self] {
        if (self)
            self->cartFreedFromHeldSale();
    });
}

void ShoppingCartViewController::cartFreedFromHeldSale()
{
    // What the customer paid stays: on the payments screen at the next Pay, the card charges
    // of unknown outcome among the sale's noted charges (asked about before a card goes out).
    keptPayments_.clear();
    if (closing_ && closing_->cart()) {
        for (const auto& payment : closing_->cart()->payments) {
            if (payment && !cardcharges::isCashRounding(*payment))
                keptPayments_.append(payment);
        }
    }
    returnToCartScreen();
    refreshTotals();
}

bool ShoppingCartViewController::openKeptPayments(double total)
{
    NavigationController* navigation = navigationController();
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (keptPayments_.isEmpty() || !navigation || !closing_ || !closing_->isActive() || closing_->isBusy()
        || closing_->cart() != cart)
        return false;
    ViewController* summary = makePaymentSummary(total);
    if (!summary)
        return false;
    paying_.drop();
    paying_.resume(closing_->journalId(), closing_->paidAt(), closing_->charges());
    noteChargesOnClosing();
    summary->setProperty("payments", QVariant::fromValue(keptPayments_));
    navigation->pushViewController(summary, true);
    return true;
}

bool ShoppingCartViewController::mayLeavePayments(ViewController* paymentsScreen)
{
    Q_UNUSED(paymentsScreen)
    // Back to the cart, the paused sale's cart may change: unless its receipt or save is out.
    return mayChangeCart();
}

void ShoppingCartViewController::paymentStateReset()
{
    // A sale being closed was paid, and so was one whose cart was freed with its payments: it
    // is saved or given up, never dropped from here.
    if (isClosingSale() || !keptPayments_.isEmpty()) {
        consoleLine(QStringLiteral("Payment state reset ignored: a paid sale is being closed."));
        return;
    }
    if (closing_) {
        // Reported paid once, never numbered: the payments are being taken again. An entry
        // holding a card charge that may have been taken stays, for the next login to name.
        if (!paying_.writeOnto || !paying_.mayHaveCharged())
            PendingSalesJournal::remove(closing_->journalId());
        delete closing_;
    }
    resetSale();
    returnToCartScreen();
}

void ShoppingCartViewController::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed,
                                                   double change)
{
    StateController& state = StateController::shared();
    const std::shared_ptr<ShoppingCart> cart = state._shoppingCart;
    // The payments reported are the sale's from now on.
    keptPayments_.clear();
    payingPayments_.clear();
    if (closing_ && closing_->isActive() && closing_->cart() == cart) {
        // Card charges noted since the closing began (the sale paid again after a Cancel)
        // belong to its sale: their entry becomes the sale's.
        if (!paying_.id.isEmpty() && closing_->adoptJournalEntry(paying_.id))
            paying_.takeId();
        // The sale as it stands at the till goes with its payments: what prints is what is saved.
        closing_->paymentsCompleted(std::move(payments), totalPayed, change,
                                    SaleClosing::Standing{ticketType, state.contactFiscalCodeForTransaction, state.lotteryCode});
        return;
    }
    if (closing_) {
        // The sale it was closing is no longer the current one: its journal entry waits for
        // the next login.
        delete closing_;
    }
    switch (ticketType) {
    case TicketType::Receipt:
    case TicketType::Refund:
    case TicketType::FinancialVoucher:
    case TicketType::MultiUseVoucher:
        break;
    case TicketType::AdvancePayment:
    case TicketType::ChangeVoucherToMoney:
    case TicketType::ReturnAdvance:
        return;
    }
    // A late report, after the sale was saved or given up, finds an empty cart: nothing to close.
    const bool voucherSale = ticketType == TicketType::FinancialVoucher || ticketType == TicketType::MultiUseVoucher;
    if (!cart || (cart->cartItems.isEmpty() && !voucherSale)) {
        consoleLine(QStringLiteral("Payments completed ignored: the cart holds no sale."));
        return;
    }
    closing_ = new SaleClosing(this, cart, saleFacts(), state.lotteryCode);
    // The entry its card charges were noted in becomes the sale's.
    if (!paying_.id.isEmpty())
        closing_->adoptJournalEntry(paying_.takeId());
    watchClosing();
    closing_->paymentsCompleted(std::move(payments), totalPayed, change);
}

void ShoppingCartViewController::watchClosing()
{
    QPointer<ShoppingCartViewController> self(this);
    connect(closing_, &SaleClosing::saved, this, [self] {
        if (!self || !self->closing_)
            return;
        self->promoCart = self->closing_->record();
        self->closing_->deleteLater();
        self->closing_ = nullptr;
        self->afterTransactionSaved();
    });
    connect(closing_, &SaleClosing::givenUp, this, [self] {
        if (!self || !self->closing_)
            return;
        self->electronicPayments.append(self->closing_->electronicPayments());
        self->closing_->deleteLater();
        self->closing_ = nullptr;
        self->abandonUnsavedSale();
    });
    connect(closing_, &SaleClosing::paused, this, &ShoppingCartViewController::paymentsHeldChanged);
    // Finished later: the journal keeps it for the next login and the day close, and the till
    // is clear for the next sale.
    connect(closing_, &SaleClosing::setAside, this, [self] {
        if (!self || !self->closing_)
            return;
        self->closing_->deleteLater();
        self->closing_ = nullptr;
        self->resetSale();
        self->returnToCartScreen();
    });
}

void ShoppingCartViewController::noteChargesOnClosing()
{
    paying_.id = closing_->journalId();
    QPointer<SaleClosing> closing(closing_);
    paying_.writeOnto = [closing](const QJsonArray& charges) { return closing && closing->noteCharges(charges); };
}

cartsnapshot::SaleFacts ShoppingCartViewController::saleFacts() const
{
    const StateController& state = StateController::shared();
    cartsnapshot::SaleFacts facts;
    facts.ticketType = ticketType;
    facts.fiscalCode = state.contactFiscalCodeForTransaction;
    if (const auto userId = SettingsController::shared().text(SettingsController::Keys::loggedInUserId)) {
        const QUuid id(*userId);
        if (!id.isNull())
            facts.cashierUserId = id;
    }
    facts.documentedByInvoice = ticketType == TicketType::Receipt && documentedByInvoice();
    facts.voucherToCreate = financialVoucherToCreate;
    facts.voucherToActivate = financialVoucherToActivate;
    return facts;
}

// ---- Card charges while the sale is paid --------------------------------------------------------

bool ShoppingCartViewController::noteCardCharge(const CardChargeNote& note)
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (!cart)
        return false;
    // The sale is already in the journal, held by its closing (paid again after a Cancel): its
    // charges are noted on that entry, never on one beside it that a restart would offer too.
    if (closing_ && closing_->isActive() && !closing_->isBusy() && closing_->cart() == cart
        && (paying_.id.isEmpty() || paying_.id == closing_->journalId()))
        noteChargesOnClosing();
    return paying_.note(note, PendingSalesJournal::kindCart, payingCartSnapshot(), cartsnapshot::writeSale(saleFacts()));
}

QJsonObject ShoppingCartViewController::payingCartSnapshot() const
{
    const std::shared_ptr<ShoppingCart> cart = StateController::shared()._shoppingCart;
    if (!cart)
        return {};
    // Cash taken before a card is money of the sale as much as the card.
    ShoppingCart paying = *cart;
    paying.payments = payingPayments_;
    return cartsnapshot::write(paying, StateController::shared().lotteryCode, std::nullopt);
}

void ShoppingCartViewController::paymentsChanged(const QList<std::shared_ptr<Payment>>& payments)
{
    // A sale being closed keeps the payments it was reported with.
    if (isClosingSale())
        return;
    payingPayments_ = payments;
    paying_.rewrite(PendingSalesJournal::kindCart, payingCartSnapshot(), cartsnapshot::writeSale(saleFacts()));
}

QList<CardChargeNote> ShoppingCartViewController::notedCardCharges() const
{
    return paying_.notes;
}

bool ShoppingCartViewController::resumePaying(const PendingSalesJournal::Entry& entry)
{
    const std::optional<cartsnapshot::Snapshot> snapshot = cartsnapshot::read(entry.cart);
    const std::optional<cartsnapshot::SaleFacts> facts = cartsnapshot::readSale(entry.sale);
    if (!snapshot || !snapshot->cart || !facts || isClosingSale())
        return false;
    NavigationController* navigation = navigationController();
    if (!navigation)
        return false;
    // An entry not marked paying is a sale's own, paid again after a Cancel: its closing goes
    // on from where it stopped, with its numbers, once the payments are in again.
    SaleClosing* held = nullptr;
    if (!entry.paying) {
        held = SaleClosing::fromJournal(this, entry);
        if (!held)
            return false;
    }
    resetSale();
    if (closing_)
        delete closing_;
    StateController& state = StateController::shared();
    state._shoppingCart = held ? held->cart() : snapshot->cart;
    state.lotteryCode = snapshot->lotteryCode;
    state.contactFiscalCodeForTransaction = facts->fiscalCode;
    ticketType = facts->ticketType;
    if (facts->voucherToCreate)
        financialVoucherToCreate = facts->voucherToCreate;
    if (facts->voucherToActivate)
        financialVoucherToActivate = facts->voucherToActivate;
    // Every note comes back, those never answered too: the payments screen asks about them
    // before the next card goes out, and names them when the sale is paid.
    paying_.resume(entry.id, entry.paidAt, entry.charges);
    // The payments taken before the stop come back with the approved charges (once each). A
    // sale paid again after a Cancel keeps in its entry the payments it was first reported
    // with, which the staff may have taken off since: its approved charges alone come back.
    QList<std::shared_ptr<Payment>> taken;
    for (const auto& payment : held ? QList<std::shared_ptr<Payment>>() : snapshot->cart->payments) {
        if (payment)
            taken.append(payment);
    }
    const QSet<QString> stans = cardcharges::stansOf(taken);
    for (const CardChargeNote& note : cardcharges::inState(paying_.notes, CardChargeNote::State::Approved)) {
        if (note.payment && (note.stan().isEmpty() || !stans.contains(note.stan())))
            taken.append(note.payment);
    }
    payingPayments_ = held ? QList<std::shared_ptr<Payment>>() : taken;
    if (held) {
        closing_ = held;
        held->resumeAtTill();
        watchClosing();
        noteChargesOnClosing();
    }
    refreshTotals();
    returnToCartScreen();

    ViewController* summary = makePaymentSummary(roundToCents(state._shoppingCart->netValue));
    if (!summary)
        return true;
    summary->setProperty("payments", QVariant::fromValue(taken));
    navigation->pushViewController(summary, true);
    return true;
}

// ---- After the save ---------------------------------------------------------------------------

void ShoppingCartViewController::afterTransactionSaved()
{
    const bool byInvoice = documentedByInvoice();
    const bool financial = promoCart && promoCart->receiptType == QLatin1String("F");
    resetSale();
    // The payment screens are done with: nothing on them may close the sale again.
    returnToCartScreen();
    if (byInvoice)
        openInvoice();
    else if (!financial)
        showTransactionStatus();
}

void ShoppingCartViewController::abandonUnsavedSale()
{
    resetSale();
    returnToCartScreen();
}

// ---- Reset and routes ---------------------------------------------------------------------------

void ShoppingCartViewController::resetSale()
{
    paying_.drop();
    keptPayments_.clear();
    payingPayments_.clear();
    giftCardCheckoutCart = nullptr;
    giftCardPaymentViewController = nullptr;
    StateController::shared()._shoppingCart = std::make_shared<ShoppingCart>();
    ticketType = TicketType::Receipt;
    financialVoucherToCreate = std::make_shared<CreateVoucherRequest>();
    financialVoucherToActivate = std::make_shared<VoucherInfo>();
    refreshTotals();
    removeContact();
    removeFidelityCard();
    clearLotteryCode();
    quantity.clear();
    if (const auto display = SettingsController::shared().customerDisplay())
        display->clear();
}

namespace {

void openSavedTransaction(ShoppingCartViewController& cart, const QString& identifier,
                          const std::function<bool(ViewController*)>& push)
{
    const std::optional<QUuid> id = StateController::shared().transactionId;
    if (!id)
        return;
    ViewController* screen = Storyboard::instantiate(QStringLiteral("Main"), identifier);
    if (!screen) {
        consoleLine(QStringLiteral("No screen is registered as ") + identifier);
        return;
    }
    screen->setProperty("receiptId", upperUuidText(*id));
    cart.fiscalCode.reset();
    cart.shoppingCart = nullptr;
    push(screen);
}

}

void ShoppingCartViewController::openInvoice()
{
    openSavedTransaction(*this, QStringLiteral("InvoiceViewController"), [this](ViewController* screen) { return pushScreen(screen); });
}

void ShoppingCartViewController::showTransactionStatus()
{
    openSavedTransaction(*this, QStringLiteral("TransactionStatusViewController"),
                         [this](ViewController* screen) { return pushScreen(screen); });
}

void ShoppingCartViewController::returnToCartScreen()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const QList<ViewController*> stack = navigation->viewControllers();
    for (ViewController* screen : stack) {
        if (qobject_cast<ShoppingCartViewController*>(screen)) {
            navigation->popToViewController(screen, false);
            return;
        }
    }
}
