#include "sale/SaleClosing.h"

#include "sale/CardChargeNote.h"
#include "sale/FiscalPrintRun.h"
#include "sale/GivenUpSales.h"
#include "sale/JournalTakings.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/PrintedSaleState.h"
#include "sale/SavedSaleLookup.h"
#include "sale/ShoppingCart.h"

#include "backoffice/IPrinter.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteRoad.h"
#include "platform/AlertController.h"
#include "platform/AlertTextField.h"
#include "platform/Clock.h"
#include "platform/DispatchGroup.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Contact.h"
#include "records/Formatting.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QSet>
#include <QTimer>
#include <cmath>

namespace {

const QString printEvent = QStringLiteral("print_ticket");
const QString saveEvent = QStringLiteral("save_payment");
const QString salesName = QStringLiteral("Receipts");
const QString refundsName = QStringLiteral("Refunds");
const QString paymentName = QStringLiteral("Payment");
const QString printerDisabledText = QStringLiteral("Printer disabled.Try save transaction without printer.");
const QString noConnectionPrintText = QStringLiteral("Error print.No network connection!");
const QString saveFailedKey = QStringLiteral("Could not save the transaction, check your connection and try again later.");

QSet<QString>& closingIds()
{
    static QSet<QString> ids;
    return ids;
}

bool isVoucherSale(TicketType type)
{
    return type == TicketType::FinancialVoucher || type == TicketType::MultiUseVoucher;
}

bool isReceiptOrRefund(TicketType type)
{
    return type == TicketType::Receipt || type == TicketType::Refund;
}

// What comes out of a sale of that kind: a gift voucher sold alone is its voucher, a multi-use
// voucher's sale a fiscal receipt before its voucher.
givenupsales::Document outDocumentOf(TicketType type)
{
    switch (type) {
    case TicketType::FinancialVoucher:
        return givenupsales::Document::GiftVoucher;
    case TicketType::MultiUseVoucher:
        return givenupsales::Document::VoucherReceipt;
    case TicketType::Refund:
        return givenupsales::Document::CreditNote;
    default:
        return givenupsales::Document::Receipt;
    }
}

// The number the staff find a sale's document by: a gift voucher's code, that of the voucher the
// sale made and printed (the customer may hold its slip: it is voided by it), else
// `receiptNumber`.
QString outDocumentNumber(TicketType type, const PromoShoppingCart* record, const cartsnapshot::SaleFacts& facts,
                          const QString& receiptNumber)
{
    if (outDocumentOf(type) != givenupsales::Document::GiftVoucher)
        return receiptNumber;
    if (const std::shared_ptr<CartVouchers> sold = record ? record->vouchers.value(0) : nullptr; sold && !sold->voucherCode.isEmpty())
        return sold->voucherCode;
    return facts.voucherToActivate ? facts.voucherToActivate->voucherCode : QString();
}

void console(const QString& line)
{
    qInfo().noquote() << line;
}

void logPrint(const QString& name, const QString& text)
{
    Util::logAnalyticsEvent(printEvent, name, text);
}

void logSave(const QString& text)
{
    Util::logAnalyticsEvent(saveEvent, paymentName, text);
}

std::optional<QUuid> uuidOf(const QString& text)
{
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString printedText(const QString& prefix)
{
    return prefix + QString::number(StateController::shared().receiptFiscalNumber) + QStringLiteral(".Try save transaction.");
}

void takePaymentResult(ShoppingCart& cart, const QList<std::shared_ptr<Payment>>& payments, double totalPayed,
                       double change)
{
    cart.payments = payments;
    cart.change = change;
    cart.totalPayed = totalPayed;
}

void addFidelityCard(PromoShoppingCart& record, const ShoppingCart& cart)
{
    if (!cart.fidelityCard)
        return;
    record.fidelityCardId = uuidOf(cart.fidelityCard->contactId);
    auto payback = std::make_shared<PaybackCard>();
    payback->cardNumber = cart.fidelityCard->cardBarcode;
    payback->fidelityCardId = record.fidelityCardId;
    record.paybackCard = payback;
}

}

// ---- Making one ---------------------------------------------------------------------------------

SaleClosing::SaleClosing(ViewController* screen, Road road)
    : QObject(screen)
    , screen_(screen)
    , road_(road)
    , printRun_(FiscalPrintRun::create())
{
}

SaleClosing::SaleClosing(ViewController* screen, std::shared_ptr<ShoppingCart> cart, cartsnapshot::SaleFacts facts,
                         std::optional<QString> lotteryCode)
    : SaleClosing(screen, Road::Till)
{
    cart_ = cart ? std::move(cart) : std::make_shared<ShoppingCart>();
    facts_ = std::move(facts);
    lotteryCode_ = std::move(lotteryCode);
    journalId_ = PendingSalesJournal::newId();
    paidAt_ = Clock::now();
    closingIds().insert(journalId_);
}

SaleClosing* SaleClosing::fromJournal(ViewController* screen, const PendingSalesJournal::Entry& entry)
{
    std::optional<cartsnapshot::SaleFacts> facts = cartsnapshot::readSale(entry.sale);
    const std::optional<cartsnapshot::Snapshot> snapshot = cartsnapshot::read(entry.cart);
    std::shared_ptr<PromoShoppingCart> record;
    if (!entry.record.isEmpty()) {
        record = decodeRecord<PromoShoppingCart>(entry.record);
        if (!record || !record->transactionNumber)
            return nullptr;
    }
    // A sale without its record is closed from its cart; an entry of an older version has a
    // record and no sale facts.
    if (!record && (!facts || !snapshot))
        return nullptr;
    if (!facts) {
        facts = cartsnapshot::SaleFacts();
        facts->ticketType = record->transactionSign.value_or(1) < 0 ? TicketType::Refund : TicketType::Receipt;
        facts->fiscalCode = record->clientFiscalCode;
    }
    if (record)
        facts->transactionNumber = record->transactionNumber;
    auto* closing = new SaleClosing(screen, Road::Recovery);
    closing->facts_ = *facts;
    closing->record_ = record;
    closing->cart_ = snapshot ? snapshot->cart : std::make_shared<ShoppingCart>();
    closing->hasCart_ = snapshot.has_value();
    closing->lotteryCode_ = snapshot ? snapshot->lotteryCode : std::nullopt;
    if (snapshot && snapshot->creditNoteNumber && !closing->facts_.creditNoteNumber)
        closing->facts_.creditNoteNumber = snapshot->creditNoteNumber;
    closing->journalId_ = entry.id;
    closing->paidAt_ = entry.paidAt;
    closing->sendDays_ = entry.sendDays;
    closing->receiptNumbersRecorded_ = entry.receiptNumbersRecorded;
    // Its receipt may have come out before the stop: nothing in the entry says it did not.
    closing->receiptInDoubtFromJournal_ = record && !entry.receiptNumbersRecorded && !closing->facts_.documentedByInvoice;
    closing->charges_ = entry.charges;
    if (closing->receiptInDoubtFromJournal_)
        closing->takings_ = journaltakings::read(entry.sale);
    closingIds().insert(entry.id);
    return closing;
}

bool SaleClosing::adoptJournalEntry(const QString& id)
{
    if (id.isEmpty() || busy_ || !active_)
        return false;
    if (id == journalId_)
        return true;
    // The entry written so far (if any) stays until the sale's own is written under the new
    // one: until then a crash still finds the sale.
    formerJournalIds_.append(journalId_);
    journalId_ = id;
    closingIds().insert(journalId_);
    return true;
}

SaleClosing::~SaleClosing()
{
    closingIds().remove(journalId_);
    for (const QString& former : std::as_const(formerJournalIds_))
        closingIds().remove(former);
}

bool SaleClosing::isClosing(const QString& journalId)
{
    return closingIds().contains(journalId);
}

// ---- The steps ----------------------------------------------------------------------------------

void SaleClosing::pause(std::function<void()> resume)
{
    busy_ = false;
    resume_ = std::move(resume);
    emit paused();
}

void SaleClosing::writeJournal()
{
    if (!writeEntry()) {
        qWarning().noquote() << "The paid sale could not be written to the pending-sales journal" << journalId_;
        tellJournalNotWritten(screen_, journalId_);
    }
}

bool SaleClosing::noteCharges(const QJsonArray& charges)
{
    if (!active_ || busy_)
        return false;
    const QJsonArray before = std::exchange(charges_, charges);
    if (writeEntry())
        return true;
    charges_ = before;
    return false;
}

bool SaleClosing::writeEntry()
{
    PendingSalesJournal::Entry entry;
    entry.id = journalId_;
    entry.kind = PendingSalesJournal::kindCart;
    entry.paidAt = paidAt_;
    entry.sendDays = sendDays_;
    entry.receiptNumbersRecorded = receiptNumbersRecorded_;
    if (record_)
        entry.record = toJSONObject(*record_);
    if (cart_)
        entry.cart = cartsnapshot::write(*cart_, lotteryCode_, facts_.creditNoteNumber);
    entry.sale = cartsnapshot::writeSale(facts_);
    // Only while its receipt may be out: another sale's print may have noted its first later
    // read in the entry meanwhile, which is kept.
    if (takings_ && (!record_ || receiptNumbersRecorded_))
        takings_.reset();
    journaltakings::takeLaterRead(takings_, journalId_);
    journaltakings::write(entry.sale, takings_);
    entry.charges = charges_;
    if (!PendingSalesJournal::write(entry))
        return false;
    removeFormerEntries();
    return true;
}

void SaleClosing::removeFormerEntries()
{
    for (const QString& former : std::exchange(formerJournalIds_, {})) {
        PendingSalesJournal::remove(former);
        closingIds().remove(former);
    }
}

QString SaleClosing::logNumbers() const
{
    return QStringLiteral("transaction %1, receipt %2")
        .arg(facts_.transactionNumber ? QString::number(*facts_.transactionNumber) : QStringLiteral("none"))
        .arg(record_ ? QString::number(record_->receiptFiscalNumber.value_or(0)) : QStringLiteral("none"));
}

// ---- Reports and the roads in -----------------------------------------------------------------

void SaleClosing::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed, double change,
                                    std::optional<Standing> standing)
{
    if (!active_ || busy_) {
        console(QStringLiteral("Payments completed ignored: the sale is being closed."));
        return;
    }
    busy_ = true;
    // The payments as they stand now (after a Cancel the staff may have taken them another
    // way), in the journal before any request or print; the card charges noted meanwhile are
    // among them.
    charges_ = {};
    // The cart as it stands is the sale: changed since its record was made, the record is made
    // again with the sale's numbers, unless what came out or went out of it holds the cart.
    const bool changed = standing && record_ && differsFromRecord(*standing);
    if (changed && cartLocked()) {
        qWarning().noquote() << "The cart of a sale whose receipt or save is out was changed:" << logNumbers();
        takePayments(payments, totalPayed, change);
        writeJournal();
        busy_ = false;
        tellHeld();
        return;
    }
    if (standing && (changed || !record_)) {
        facts_.fiscalCode = standing->fiscalCode;
        lotteryCode_ = standing->lotteryCode;
        if (isReceiptOrRefund(facts_.ticketType) && isReceiptOrRefund(standing->ticketType))
            facts_.ticketType = standing->ticketType;
    }
    if (changed) {
        console(QStringLiteral("The sale's cart changed since its record was made: made again with its numbers."));
        record_.reset();
        resume_ = nullptr;
    }
    takePayments(payments, totalPayed, change);
    writeJournal();
    if (record_) {
        // The user cancelled a failed step: the same sale goes on from there with its numbers.
        if (std::function<void()> resume = std::exchange(resume_, nullptr))
            resume();
        else
            busy_ = false;
        return;
    }
    requestNumbers();
}

void SaleClosing::takePayments(const QList<std::shared_ptr<Payment>>& payments, double totalPayed, double change)
{
    takePaymentResult(*cart_, payments, totalPayed, change);
    if (!record_)
        return;
    record_->payments = cart_->payments;
    record_->restValue = cart_->change;
    // Set again from the first payment when the sale is saved.
    record_->issuedVoucherCode.reset();
    if (isVoucherSale(facts_.ticketType))
        markVoucherPayment();
}

void SaleClosing::markVoucherPayment()
{
    const std::shared_ptr<VoucherInfo> voucher = cart_->vouchersInfo.value(0);
    const std::shared_ptr<Payment> first = cart_->payments.value(0);
    if (!voucher || !first)
        return;
    if (facts_.ticketType == TicketType::FinancialVoucher)
        first->VoucherCode = voucher->voucherCode;
    first->VoucherGeneratorId = voucher->generator ? voucher->generator->voucherGeneratorId : 0;
}

void SaleClosing::closeFromPayment()
{
    busy_ = true;
    writeJournal();
    requestNumbers();
}

void SaleClosing::resumeAtTill()
{
    busy_ = false;
    if (!record_)
        return;
    QPointer<SaleClosing> self(this);
    resume_ = [self] {
        if (!self)
            return;
        if (self->receiptInDoubt() || (self->voucherDocumentInDoubt() && SettingsController::shared().printer()))
            self->askPrintOrSend();
        else
            self->send();
    };
}

bool SaleClosing::receiptInDoubt() const
{
    if (!record_ || !receiptInDoubtFromJournal_ || receiptNumbersRecorded_ || facts_.documentedByInvoice || !hasCart_)
        return false;
    // As the login's offer: a printer to print it on, and a cart that prints (a voucher sold
    // alone has no rows).
    return SettingsController::shared().printer() && (!cart_->cartItems.isEmpty() || isVoucherSale(facts_.ticketType));
}

void SaleClosing::askPrintOrSend()
{
    QPointer<SaleClosing> self(this);
    const auto again = [self] {
        if (self)
            self->askPrintOrSend();
    };
    if (!screen_) {
        pause(again);
        return;
    }
    busy_ = true;
    const QString day = formatTextDate(paidAt_.date());
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")),
                                      localized(textKeyOfKind(QStringLiteral("PendingSaleWithoutReceipt"))).arg(day, numberText()));
    alert->addAction(localized(QStringLiteral("Print and send")), AlertAction::Style::Default, [self] {
        if (self)
            self->printAndSend();
    });
    alert->addAction(localized(QStringLiteral("Send only")), AlertAction::Style::Default, [self] {
        if (self)
            self->send();
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self, again] {
        if (self)
            self->pause(again);
    });
    screen_->present(alert, true);
}

bool SaleClosing::voucherDocumentInDoubt() const
{
    return record_ && hasCart_ && facts_.ticketType == TicketType::MultiUseVoucher && facts_.fiscalPrinted
           && !facts_.voucherDocumentPrinted;
}

QString SaleClosing::textKeyOfKind(const QString& key) const
{
    // A gift voucher sold alone prints the voucher and no fiscal receipt (staff told of a
    // receipt would look for one that does not exist); a multi-use voucher prints a fiscal
    // receipt, then the voucher; any other sale its receipt. Each row: the key for a sale of
    // goods, then for the two voucher sales.
    struct KindKeys
    {
        const char* goods;
        const char* giftVoucher;
        const char* multiUseVoucher;
        // A refund prints a credit note, and pays out.
        const char* refund;
    };
    static constexpr KindKeys byKind[] = {
        {"PendingSaleWithoutReceipt", "PendingGiftVoucherMayNotBePrinted", "PendingMultiUseVoucherMayNotBePrinted",
         "PendingRefundWithoutReceipt"},
        {"PendingSaleWithReceipt", "PendingGiftVoucherPrinted", "PendingMultiUseVoucherPrinted", "PendingRefundWithReceipt"},
        {"PendingSaleNotPrinted", "PendingGiftVoucherNotPrinted", "PendingMultiUseVoucherNotPrinted", "PendingRefundNotPrinted"},
        {"PendingSaleNumberedNotClosed", nullptr, nullptr, "PendingRefundNumberedNotClosed"},
        {"PendingSaleToSend", nullptr, nullptr, "PendingRefundToSend"},
        {"PendingSaleNotNumbered", nullptr, nullptr, "PendingRefundNotNumbered"},
    };
    const TicketType type = facts_.ticketType;
    // Its receipt out, its voucher maybe not.
    if (key == QLatin1String("PendingSaleWithoutReceipt") && voucherDocumentInDoubt())
        return QStringLiteral("PendingMultiUseVoucherDocumentMayNotBePrinted");
    for (const KindKeys& keys : byKind) {
        if (key != QLatin1String(keys.goods))
            continue;
        const char* own = type == TicketType::FinancialVoucher  ? keys.giftVoucher
                          : type == TicketType::MultiUseVoucher ? keys.multiUseVoucher
                          : type == TicketType::Refund          ? keys.refund
                                                                : nullptr;
        if (own)
            return QString::fromLatin1(own);
    }
    return key;
}

// ---- The cart while the sale is paused ----------------------------------------------------------

SaleClosing::Stage SaleClosing::stage() const
{
    if (!active_)
        return Stage::Closed;
    if (receiptNumbersRecorded_ || facts_.fiscalPrinted)
        return Stage::ReceiptOut;
    if (printRun_->unresolved() || voucherDocumentUnanswered_ || (record_ && receiptInDoubtFromJournal_))
        return Stage::ReceiptMaybeOut;
    if (!sendDays_.isEmpty() && !saveFoundAbsent_)
        return Stage::SaveSent;
    return Stage::Open;
}

bool SaleClosing::cartLocked() const
{
    const Stage now = stage();
    return now == Stage::ReceiptMaybeOut || now == Stage::ReceiptOut || now == Stage::SaveSent;
}

bool SaleClosing::allowCartChange(std::function<void()> freed)
{
    if (!active_ || busy_)
        return true;
    if (cartLocked()) {
        tellHeld(std::move(freed));
        return false;
    }
    // A voucher sale's payments left give the till a fresh cart: the sale keeps its own.
    if (isVoucherSale(facts_.ticketType))
        return true;
    if (record_) {
        // Made again, with the sale's numbers, from the cart it has when it is paid next; the
        // journal holds the sale without it meanwhile, to be closed from its cart after a stop.
        console(QStringLiteral("The paused sale's cart may change: its record is made again when it is paid."));
        record_.reset();
        resume_ = nullptr;
        writeJournal();
    }
    return true;
}

QString SaleClosing::numberText() const
{
    return QString::number(facts_.transactionNumber.value_or(0));
}

QString SaleClosing::receiptNumberText() const
{
    if (facts_.ticketType == TicketType::Refund)
        return facts_.creditNoteNumber ? QString::number(*facts_.creditNoteNumber) : QString();
    // A gift voucher sold alone prints no fiscal receipt; a multi-use voucher's sale prints one.
    const qint64 number = record_ && facts_.ticketType != TicketType::FinancialVoucher ? record_->receiptFiscalNumber.value_or(0) : 0;
    return number > 0 ? QString::number(number) : QString();
}

QString SaleClosing::receiptOutText() const
{
    return givenupsales::documentOutText(outDocumentOf(facts_.ticketType),
                                         outDocumentNumber(facts_.ticketType, record_.get(), facts_, receiptNumberText()));
}

void SaleClosing::tellHeld(std::function<void()> freed)
{
    if (!screen_ || !active_ || busy_)
        return;
    QPointer<SaleClosing> self(this);
    const QString number = numberText();
    const bool refund = facts_.ticketType == TicketType::Refund;
    const bool voucher = isVoucherSale(facts_.ticketType);
    auto* alert = new AlertController(localized(QStringLiteral("SaleHeldTitle")), QString());
    // Each action runs while the sale is still paused as it was told.
    const auto offer = [alert, self](const char* title, std::function<void(SaleClosing&)> step) {
        alert->addAction(localized(QString::fromLatin1(title)), AlertAction::Style::Default, [self, step = std::move(step)] {
            if (self && self->active_ && !self->busy_)
                step(*self);
        });
    };
    const auto freeIt = [freed](SaleClosing& sale) { sale.freeTheCart(freed); };
    switch (stage()) {
    case Stage::ReceiptOut: {
        const QString receipt = receiptNumberText();
        const QString key = voucher ? QStringLiteral("VoucherSaleHeldByItsVoucher")
                                    : (refund ? QStringLiteral("RefundHeldByItsCreditNote") : QStringLiteral("SaleHeldByItsReceipt"));
        const QString named = receipt.isEmpty() ? QString()
                                                : localized(refund ? QStringLiteral("HeldCreditNoteName") : QStringLiteral("HeldReceiptName")).arg(receipt);
        alert->setMessage(localized(key).arg(number, named));
        offer("Finish the sale", &SaleClosing::finishAsPrinted);
        offer("Finish later", &SaleClosing::putAside);
        break;
    }
    case Stage::ReceiptMaybeOut:
        if (voucher) {
            // Its voucher is its goods: asked as after a login, printed now or sent as printed.
            alert->setMessage(localized(textKeyOfKind(QStringLiteral("PendingSaleWithoutReceipt")))
                                  .arg(formatTextDate(paidAt_.date()), number));
            offer("Print and send", &SaleClosing::printAndSend);
            offer("Send only", &SaleClosing::send);
            break;
        }
        alert->setMessage(localized(refund ? QStringLiteral("RefundHeldMayBePrinted") : QStringLiteral("SaleHeldMayBePrinted")).arg(number));
        offer("It was printed", &SaleClosing::staffSayPrinted);
        offer("It was not printed", freeIt);
        break;
    case Stage::SaveSent:
        alert->setMessage(localized(QStringLiteral("SaleHeldBySave")).arg(number));
        offer("Look it up", [self, freeIt](SaleClosing& sale) {
            sale.lookUpSentSave(
                [self, freeIt] {
                    if (self)
                        freeIt(*self);
                },
                [self](const WriteOutcome& outcome) {
                    if (!self || !self->screen_)
                        return;
                    // Another receipt under its number, or the back office could not tell: held.
                    const QString key = outcome.kind == WriteOutcome::Kind::Refused ? QStringLiteral("SavedSaleConflict")
                                                                                     : QStringLiteral("SaleHeldLookUpFailed");
                    Util::showAlert(localized(QStringLiteral("Warning")),
                                    localized(key).arg(self->numberText()), self->screen_);
                });
        });
        offer("Finish later", &SaleClosing::putAside);
        break;
    case Stage::Open:
    case Stage::Closed:
        delete alert;
        return;
    }
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel);
    screen_->present(alert, true);
}

void SaleClosing::takeAsPrinted()
{
    console(QStringLiteral("The staff say the receipt that may have come out was printed: ") + logNumbers());
    receiptInDoubtFromJournal_ = false;
    takings_.reset();
    printRun_->release();
    if (!record_)
        return;
    // Its numbers never came back: saved without them, and told so.
    withoutReceiptNumber_ = true;
    takeReceiptNumbers(0, std::nullopt);
}

void SaleClosing::freeTheCart(const std::function<void()>& freed)
{
    // A receipt sent without an answer is looked for on the printer's takings first, as Retry
    // looks for it: counted there, it came out, whatever the staff were told or remember.
    const bool wasBusy = std::exchange(busy_, true);
    QPointer<SaleClosing> self(this);
    const auto counted = [self] {
        console(QStringLiteral("The staff say the receipt was not printed, but the printer counted it: ") + self->logNumbers());
        self->tellCountedByPrinter();
        self->takeAsPrinted();
        self->finishAsPrinted();
    };
    if (!printRun_->unresolved() && receiptInDoubtFromJournal_ && takings_) {
        // Of an earlier run: only a move of exactly its amount on the same printer and day is it.
        judgeKeptTakings([self, wasBusy, freed, counted](journaltakings::Verdict verdict) {
            if (!self)
                return;
            self->busy_ = wasBusy;
            if (verdict == journaltakings::Verdict::CameOut)
                counted();
            else
                self->releaseTheCart(freed);
        });
        return;
    }
    printRun_->checkNotPrinted([self, wasBusy, freed, counted](bool cameOut) {
        if (!self)
            return;
        self->busy_ = wasBusy;
        if (!cameOut) {
            self->releaseTheCart(freed);
            return;
        }
        counted();
    });
}

void SaleClosing::tellCountedByPrinter()
{
    if (screen_)
        Util::showAlert(screen_, localized(QStringLiteral("SaleHeldCountedByPrinter")).arg(numberText()), Util::kAppTitle);
}

void SaleClosing::staffSayPrinted()
{
    QPointer<SaleClosing> self(this);
    const bool wasBusy = std::exchange(busy_, true);
    const auto asSaid = [self, wasBusy] {
        self->busy_ = wasBusy;
        self->takeAsPrinted();
        self->finishAsPrinted();
    };
    if (printRun_->unresolved()) {
        printRun_->checkPrinted([self, wasBusy, asSaid](FiscalPrintRun::Check check) {
            if (!self)
                return;
            if (check != FiscalPrintRun::Check::NotCounted)
                return asSaid();
            self->busy_ = wasBusy;
            self->tellNotCounted();
        });
        return;
    }
    if (receiptInDoubtFromJournal_ && takings_) {
        judgeKeptTakings([self, wasBusy, asSaid](journaltakings::Verdict verdict) {
            if (!self)
                return;
            if (verdict != journaltakings::Verdict::NotCounted)
                return asSaid();
            self->busy_ = wasBusy;
            self->tellNotCounted();
        });
        return;
    }
    asSaid();
}

void SaleClosing::tellNotCounted()
{
    console(QStringLiteral("The printer's takings show no receipt of the sale said to be printed: ") + logNumbers());
    if (!screen_) {
        QPointer<SaleClosing> self(this);
        pause([self] { if (self) self->tellNotCounted(); });
        return;
    }
    QPointer<SaleClosing> self(this);
    // Held meanwhile: never saved as printed without a receipt.
    auto* alert = new AlertController(localized(QStringLiteral("SaleHeldTitle")),
                                      localized(QStringLiteral("SaleHeldNotCountedByPrinter")).arg(numberText()));
    // Asked as a step of its own (the login's "Send only") or over the held sale.
    alert->addAction(localized(QStringLiteral("Print the receipt")), AlertAction::Style::Default, [self] {
        if (self && self->active_)
            self->printNotCounted();
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self] {
        // A step under way stays paused where it was; the held sale stays held.
        if (self && self->busy_)
            self->pause([self] { if (self) self->tellNotCounted(); });
    });
    screen_->present(alert, true);
}

void SaleClosing::printNotCounted()
{
    console(QStringLiteral("The receipt the printer did not count is printed: ") + logNumbers());
    if (printRun_->unresolved()) {
        printRun_->printAfterCheck();
        busy_ = true;
        resume_ = nullptr;
        printSaleDocument();
        return;
    }
    printAndSend();
}

qint64 SaleClosing::takingsCents() const
{
    if (!record_ || (facts_.ticketType != TicketType::Receipt && facts_.ticketType != TicketType::MultiUseVoucher))
        return 0;
    const Money amount = Money::fromAmountOr(savedsale::saleAmount(*record_));
    return amount.isPositive() ? amount.cents() : 0;
}

void SaleClosing::judgeKeptTakings(std::function<void(journaltakings::Verdict)> done)
{
    journaltakings::judgeNow(takings_, journalId_, printRun_, std::move(done));
}

void SaleClosing::releaseTheCart(const std::function<void()>& freed)
{
    console(QStringLiteral("The held sale's cart is free again, its payments kept: ") + logNumbers());
    receiptInDoubtFromJournal_ = false;
    takings_.reset();
    printRun_->release();
    record_.reset();
    resume_ = nullptr;
    writeJournal();
    if (freed)
        freed();
}

void SaleClosing::finishAsPrinted()
{
    busy_ = true;
    const std::function<void()> resume = std::exchange(resume_, nullptr);
    // A receipt or refund that came out is sent from here: the step it stopped at may have been
    // its print.
    if (isReceiptOrRefund(facts_.ticketType)) {
        send();
        return;
    }
    // A voucher sale goes on from its own step (its voucher document, or its save).
    if (resume) {
        resume();
        return;
    }
    if (facts_.ticketType == TicketType::MultiUseVoucher && facts_.fiscalPrinted && !facts_.voucherDocumentPrinted) {
        printVoucherAgain();
        return;
    }
    send();
}

void SaleClosing::lookUpSentSave(std::function<void()> absent, std::function<void(const WriteOutcome&)> untold)
{
    if (!record_) {
        absent();
        return;
    }
    const bool wasBusy = std::exchange(busy_, true);
    QPointer<SaleClosing> self(this);
    const bool taken = WriteRoad::shared().lookUpThen(
        saleWrite(),
        [self, wasBusy, absent = std::move(absent)] {
            if (!self)
                return;
            self->busy_ = wasBusy;
            self->saveFoundAbsent_ = true;
            absent();
        },
        [self, wasBusy, untold = std::move(untold)](const WriteOutcome& outcome) {
            if (!self)
                return;
            if (outcome.isDone()) {
                self->foundByLookUp_ = true;
                self->foundSaved(QUuid(outcome.filedId));
                return;
            }
            self->busy_ = wasBusy;
            untold(outcome);
        });
    // A write of the sale still out (its answer not yet come): nothing was looked up.
    if (!taken)
        busy_ = wasBusy;
}

void SaleClosing::putAside()
{
    console(QStringLiteral("The sale is set aside, to be finished after the next login: ") + logNumbers());
    writeJournal();
    active_ = false;
    busy_ = false;
    if (screen_)
        Util::showAlert(screen_, localized(QStringLiteral("SaleSetAside")).arg(numberText()), Util::kAppTitle);
    emit setAside();
}

// What the record says of the sale, without what the closing itself adds on the way (payments,
// the receipt's numbers and text, the register, the time).
QJsonObject SaleClosing::contentOf(PromoShoppingCart& record)
{
    QJsonObject content = toJSONObject(record);
    for (const char* key : {"Payments", "RestValue", "ReceiptFiscalNumber", "ZReportNumber", "FiscalPrinterSN",
                            "ReceiptLines", "IssuedVoucherCode", "TransactionTime", "CashierUserId", "StoreId",
                            "CashRegister", "TransactionNumber"})
        content.remove(QLatin1String(key));
    return content;
}

bool SaleClosing::differsFromRecord(const Standing& standing) const
{
    if (!record_ || !hasCart_ || !isReceiptOrRefund(facts_.ticketType) || !isReceiptOrRefund(standing.ticketType))
        return false;
    const auto text = [](const std::optional<QString>& code) { return code.value_or(QString()).trimmed(); };
    if (text(standing.lotteryCode) != text(lotteryCode_))
        return true;
    return contentOf(*makeRecord(standing.ticketType, standing.fiscalCode, standing.lotteryCode)) != contentOf(*record_);
}

void SaleClosing::recordThePrintedCart()
{
    if (!record_ || !hasCart_ || receiptNumbersRecorded_ || printRun_->unresolved() || !isReceiptOrRefund(facts_.ticketType))
        return;
    std::shared_ptr<PromoShoppingCart> printed = makeRecord(facts_.ticketType, facts_.fiscalCode, lotteryCode_);
    if (contentOf(*printed) == contentOf(*record_))
        return;
    qWarning().noquote() << "The sale's record differed from the cart about to print: made again from the cart." << logNumbers();
    record_ = std::move(printed);
    writeJournal();
}

void SaleClosing::send()
{
    busy_ = true;
    // The staff say its receipt came out: where the printer's takings show none counted since
    // it was sent, they are told so and offered to print it, never saved as printed unasked.
    if (receiptInDoubtFromJournal_ && takings_ && !printRun_->unresolved()) {
        QPointer<SaleClosing> self(this);
        judgeKeptTakings([self](journaltakings::Verdict verdict) {
            if (!self)
                return;
            if (verdict == journaltakings::Verdict::NotCounted) {
                self->tellNotCounted();
                return;
            }
            self->sendAsPrinted();
        });
        return;
    }
    sendAsPrinted();
}

void SaleClosing::sendAsPrinted()
{
    // Sent without printing: a receipt that came out in an earlier run never gave back its
    // number, and none is guessed (a later receipt's could be another sale's).
    const bool fiscal = facts_.ticketType == TicketType::Receipt || facts_.ticketType == TicketType::Refund
                        || facts_.ticketType == TicketType::MultiUseVoucher;
    if (record_ && fiscal && !facts_.documentedByInvoice && record_->receiptFiscalNumber.value_or(0) == 0
        && (receiptNumbersRecorded_ || SettingsController::shared().printer()))
        withoutReceiptNumber_ = true;
    retrySave();
}

void SaleClosing::printAndSend()
{
    busy_ = true;
    // The staff say the receipt did not come out: this run's print tells from now on.
    receiptInDoubtFromJournal_ = false;
    voucherDocumentUnanswered_ = false;
    // The look-up made just before the print stands for the save that follows it.
    QPointer<SaleClosing> self(this);
    WriteRoad::shared().lookUpThen(
        saleWrite(),
        [self] {
            if (!self)
                return;
            // A receipt of an earlier run that may be out is looked for on the printer's takings
            // just before it would print again: moved by exactly its amount, it came out.
            journaltakings::recheckBeforePrinting(self->takings_, self->journalId_, *self->printRun_);
            self->printSaleDocument();
        },
        [self](const WriteOutcome& outcome) {
            if (!self)
                return;
            if (outcome.kind != WriteOutcome::Kind::Lost) {
                self->saveAnswered(outcome);
                return;
            }
            auto* alert = new AlertController(localized(QStringLiteral("No network connection!")),
                                              localized(QStringLiteral("Check your internet settings and try again")));
            alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self] {
                if (self)
                    self->printAndSend();
            });
            alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self] {
                if (self)
                    self->pause([self] { if (self) self->printAndSend(); });
            });
            if (self->screen_)
                self->screen_->present(alert, true);
        });
}

// ---- Numbers --------------------------------------------------------------------------------------

void SaleClosing::numberMissing()
{
    if (!screen_)
        return;
    QPointer<SaleClosing> self(this);
    auto* alert = new AlertController(localized(QStringLiteral("No network connection!")),
                                      localized(QStringLiteral("Check your internet settings and try again")));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self] {
        if (self)
            self->requestNumbers();
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self] {
        if (self)
            self->pause([self] { if (self) self->requestNumbers(); });
    });
    screen_->present(alert, true);
}

void SaleClosing::withTransactionNumber(std::function<void()> next)
{
    if (facts_.transactionNumber) {
        next();
        return;
    }
    QPointer<SaleClosing> self(this);
    StateController::shared().getNextTransactionNumber([self, next = std::move(next)](bool obtained) {
        if (!self)
            return;
        console(QStringLiteral("Get next receipt number finished: ") + QString::number(StateController::shared().newTransactionNumber));
        if (!obtained)
            return self->numberMissing();
        self->facts_.transactionNumber = StateController::shared().newTransactionNumber;
        self->writeJournal();
        next();
    });
}

void SaleClosing::requestNumbers()
{
    QPointer<SaleClosing> self(this);
    StateController& state = StateController::shared();
    switch (facts_.ticketType) {
    case TicketType::Receipt:
        withTransactionNumber([self] { self->completeReceiptSale(); });
        return;
    case TicketType::Refund: {
        auto group = DispatchGroup::create();
        if (!facts_.creditNoteNumber) {
            group->enter();
            state.getNextProgressive(QStringLiteral("StoreCreditNote"), [self, group](std::optional<qint64> number) {
                console(QStringLiteral("Get next credit note number finished: ")
                        + (number ? QString::number(*number) : QStringLiteral("none")));
                if (number) {
                    StateController::shared().nextCreditNoteNumber = *number;
                    if (self)
                        self->facts_.creditNoteNumber = number;
                }
                group->leave();
            });
        }
        if (!facts_.transactionNumber) {
            group->enter();
            state.getNextTransactionNumber([self, group](bool obtained) {
                console(QStringLiteral("Get next receipt number finished: ") + QString::number(StateController::shared().newTransactionNumber));
                if (obtained && self)
                    self->facts_.transactionNumber = StateController::shared().newTransactionNumber;
                group->leave();
            });
        }
        group->notify([self] {
            if (!self)
                return;
            console(QStringLiteral("Finished all requests."));
            if (!self->facts_.creditNoteNumber || !self->facts_.transactionNumber)
                return self->numberMissing();
            self->completeRefundSale();
        });
        return;
    }
    case TicketType::FinancialVoucher:
    case TicketType::MultiUseVoucher:
        // Without a number nothing is created: the voucher would carry a number no sale has.
        withTransactionNumber([self] { self->createSoldVoucher(); });
        return;
    case TicketType::AdvancePayment:
    case TicketType::ChangeVoucherToMoney:
    case TicketType::ReturnAdvance:
        busy_ = false;
        return;
    }
}

void SaleClosing::createSoldVoucher()
{
    const std::shared_ptr<CreateVoucherRequest> request = facts_.voucherToCreate;
    if (facts_.voucherCreated == true || !request || request->voucherGeneratorCode.isEmpty()) {
        // A voucher this sale made keeps the state it was made in.
        completeVoucherSale(facts_.voucherCreated == true && facts_.voucherToActivate ? facts_.voucherToActivate->status
                                                                                      : std::nullopt);
        return;
    }
    // The back office cannot look a voucher up by its sale: a creation sent before whose answer
    // never came may have made it.
    if (facts_.voucherCreationSent) {
        askBeforeCreatingAgain();
        return;
    }
    sendVoucherCreation();
}

void SaleClosing::sendVoucherCreation()
{
    busy_ = true;
    const std::shared_ptr<CreateVoucherRequest> request = facts_.voucherToCreate;
    request->transactionNumber = *facts_.transactionNumber;
    // Sent again after a lost answer, it is the same request.
    if (!facts_.voucherCreationSent)
        request->transactionTime = Clock::now();
    facts_.voucherCreationSent = true;
    writeJournal();
    WriteRoad::Write write;
    write.key = soldVoucherKey();
    write.mode = WriteRoad::Mode::Create;
    write.screen = screen_;
    // A failure that comes once its screen has left is told over the screen showing then; the
    // journal keeps the creation as sent, to be asked about at the next login.
    write.failureNotice = localized(QStringLiteral("PendingSaleNotClosed")).arg(QString::number(*facts_.transactionNumber));
    write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().createVoucherWrite(request, [sent](const WriteOutcome& outcome) { sent(outcome); });
    };
    QPointer<SaleClosing> self(this);
    const bool taken = WriteRoad::shared().submit(std::move(write), [self](const WriteOutcome& outcome) {
        console(QStringLiteral("Create voucher finished"));
        if (self)
            self->voucherCreationAnswered(outcome);
    });
    if (!taken)
        busy_ = false;
}

void SaleClosing::voucherCreationAnswered(const WriteOutcome& outcome)
{
    QPointer<SaleClosing> self(this);
    const auto again = [self] {
        if (self)
            self->createSoldVoucher();
    };
    if (outcome.isDone()) {
        const auto reply = decodeRecord<CreateVoucherResponse>(outcome.body);
        if (reply && reply->voucherInfo) {
            facts_.voucherToActivate = reply->voucherInfo;
            facts_.voucherToActivate->voucherAction = VoucherStates::Creation;
            facts_.voucherCreated = true;
            completeVoucherSale(reply->voucherInfo->status);
            return;
        }
        // Made, but without the voucher to sell: the same as an answer that never came.
    }
    if (outcome.kind == WriteOutcome::Kind::Refused || outcome.kind == WriteOutcome::Kind::Unsent) {
        // Not made: the payment screens stay, and a new confirmation tries it again with the
        // same number. Nothing of the sale is saved.
        facts_.voucherCreationSent = false;
        writeJournal();
        pause(again);
        if (screen_) {
            Util::showAlert(screen_,
                            outcome.kind == WriteOutcome::Kind::Refused
                                ? outcome.message(localized(QStringLiteral("WriteRefused")))
                                : outcome.message(localized(QStringLiteral("Check your internet settings and try again"))),
                            outcome.kind == WriteOutcome::Kind::Refused ? Util::kAppTitle
                                                                        : localized(QStringLiteral("No network connection!")));
        }
        return;
    }
    askBeforeCreatingAgain();
}

QString SaleClosing::soldVoucherKey() const
{
    return WriteRoad::key(QStringLiteral("SoldVoucher"), journalId_);
}

void SaleClosing::askBeforeCreatingAgain()
{
    QPointer<SaleClosing> self(this);
    const auto resume = [self] {
        if (self)
            self->askBeforeCreatingAgain();
    };
    if (!screen_) {
        pause(resume);
        return;
    }
    busy_ = true;
    auto* alert = new AlertController(localized(QStringLiteral("SoldVoucherUnknownTitle")),
                                      localized(QStringLiteral("SoldVoucherMayBeCreated"))
                                          .arg(numberText()));
    alert->addAction(localized(QStringLiteral("It was created")), AlertAction::Style::Default, [self] {
        if (self)
            self->askFoundVoucherCode();
    });
    alert->addAction(localized(QStringLiteral("Create it again")), AlertAction::Style::Destructive, [self] {
        if (self)
            self->sendVoucherCreation();
    });
    alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [self] {
        if (self)
            self->confirmVoucherGiveUp();
    });
    // Cancel leaves the sale paid, its voucher unresolved: a new confirmation asks again.
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self, resume] {
        if (self)
            self->pause(resume);
    });
    screen_->present(alert, true);
}

void SaleClosing::askFoundVoucherCode()
{
    QPointer<SaleClosing> self(this);
    if (!screen_) {
        pause([self] { if (self) self->askBeforeCreatingAgain(); });
        return;
    }
    const std::shared_ptr<CreateVoucherRequest> request = facts_.voucherToCreate;
    auto* alert = new AlertController(localized(QStringLiteral("SoldVoucherFoundTitle")),
                                      localized(QStringLiteral("SoldVoucherFoundMessage"))
                                          .arg(numberText(),
                                               formatAmount(request ? request->amount : 0)));
    alert->addTextField([](AlertTextField* field) {
        field->setObjectName(QStringLiteral("tfVoucherCode"));
        field->setPlaceholderText(localized(QStringLiteral("Voucher code")));
    });
    const QPointer<AlertController> asked(alert);
    AlertAction* use = alert->addAction(localized(QStringLiteral("Use this voucher")), AlertAction::Style::Default, [self, asked] {
        const QList<AlertTextField*> fields = asked ? asked->textFields() : QList<AlertTextField*>();
        if (self)
            self->checkFoundVoucher(fields.isEmpty() ? QString() : fields.first()->text());
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self] {
        if (self)
            self->askBeforeCreatingAgain();
    });
    alert->setPreferredAction(use);
    screen_->present(alert, true);
}

void SaleClosing::checkFoundVoucher(const QString& typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty()) {
        askFoundVoucherCode();
        return;
    }
    auto request = std::make_shared<ValidateVoucherRequest>();
    request->voucherCode = code;
    QPointer<SaleClosing> self(this);
    StateController::shared().validateVoucher(request, [self, code](std::shared_ptr<ValidateVoucherResponse> reply) {
        if (!self)
            return;
        const std::shared_ptr<VoucherInfo> voucher = reply ? reply->voucherInfo : nullptr;
        if (!reply || reply->resultCode != QLatin1String("0") || !voucher
            || voucher->voucherCode.compare(code, Qt::CaseInsensitive) != 0) {
            const QString said = reply ? reply->resultMessage.trimmed() : QString();
            self->foundVoucherNotTaken(said.isEmpty() ? localized(QStringLiteral("SoldVoucherNotRead")).arg(code) : said);
            return;
        }
        // Only the voucher this sale's creation made: another sale's voucher is never sold again.
        const std::shared_ptr<CreateVoucherRequest> asked = self->facts_.voucherToCreate;
        const bool sameGenerator = asked && voucher->generator
                                   && voucher->generator->voucherGeneratorCode.compare(asked->voucherGeneratorCode, Qt::CaseInsensitive) == 0;
        const bool sameAmount = asked && std::llround(voucher->amount * 100) == std::llround(asked->amount * 100);
        const bool sameSale = voucher->transactionNumber.trimmed() == self->numberText();
        const VoucherStatus status = voucher->status.value_or(VoucherStatus::Inactive);
        const bool unspent = status == VoucherStatus::Inactive || status == VoucherStatus::ValidityNotStarted
                             || status == VoucherStatus::Active;
        if (!sameGenerator || !sameAmount || !sameSale || !unspent) {
            qWarning().noquote() << "The voucher typed for the sale is not the one it made:" << code << "generator"
                                 << sameGenerator << "amount" << sameAmount << "sale" << sameSale << "status" << caseName(status);
            self->foundVoucherNotTaken(localized(QStringLiteral("SoldVoucherNotThisSale"))
                                           .arg(code, self->numberText()));
            return;
        }
        console(QStringLiteral("The sale's voucher was found made: ") + code);
        self->facts_.voucherToActivate = voucher;
        self->facts_.voucherToActivate->voucherAction = VoucherStates::Creation;
        self->facts_.voucherCreated = true;
        self->writeJournal();
        self->completeVoucherSale(voucher->status);
    });
}

void SaleClosing::foundVoucherNotTaken(const QString& why)
{
    QPointer<SaleClosing> self(this);
    if (!screen_) {
        pause([self] { if (self) self->askBeforeCreatingAgain(); });
        return;
    }
    AlertController* alert = Util::showAlert(screen_, why, Util::kAppTitle);
    // Back to the question once it has closed (it also closes as its screen is taken down).
    QObject::connect(alert, &AlertController::dismissed, this, [self] {
        QTimer::singleShot(0, self, [self] { self->askBeforeCreatingAgain(); });
    });
}

void SaleClosing::confirmVoucherGiveUp()
{
    QPointer<SaleClosing> self(this);
    if (!screen_) {
        pause([self] { if (self) self->askBeforeCreatingAgain(); });
        return;
    }
    askToGiveUp(QStringLiteral("SoldVoucherGiveUpQuestion"), [self] {
        if (self)
            self->askBeforeCreatingAgain();
    });
}

std::shared_ptr<PromoShoppingCart> SaleClosing::buildTransaction() const
{
    StateController& state = StateController::shared();
    std::shared_ptr<PromoShoppingCart> record = cart_->toPromoShoppingCart();
    record->contactId = cart_->contact ? uuidOf(cart_->contact->ContactId) : std::nullopt;
    record->clientFiscalCode = facts_.fiscalCode;
    record->transactionSign = 1;
    record->cashierUserId = facts_.cashierUserId;
    record->transactionNumber = facts_.transactionNumber;
    // The shared numbers are those of the last receipt printed, maybe another sale's: the
    // record takes only what its own receipt hands back.
    record->receiptFiscalNumber = 0;
    record->zReportNumber.reset();
    record->fiscalPrinterSN = state.fiscalPrinterSN;
    const auto login = SettingsController::shared().userSettings();
    if (!login || login->countryCode != QLatin1String("ITA"))
        record->transactionTime = paidAt_.toString(QStringLiteral("yyyyMMddHHmmss"));
    return record;
}

std::shared_ptr<PromoShoppingCart> SaleClosing::makeRecord(TicketType type, const std::optional<QString>& fiscalCode,
                                                           const std::optional<QString>& lotteryCode) const
{
    std::shared_ptr<PromoShoppingCart> record = buildTransaction();
    const bool refund = type == TicketType::Refund;
    record->clientFiscalCode = fiscalCode;
    record->transactionSign = refund ? -1 : 1;
    record->restValue = cart_->change;
    if (!refund)
        record->hasLotteryCode = StateController::shared().isLotteryEnabled() && lotteryCode && !lotteryCode->isEmpty();
    // The sale's own card, or none: never the card of whatever cart the till shows now.
    record->fidelityCardId.reset();
    record->paybackCard.reset();
    addFidelityCard(*record, *cart_);
    return record;
}

void SaleClosing::completeReceiptSale()
{
    StateController& state = StateController::shared();
    record_ = makeRecord(TicketType::Receipt, facts_.fiscalCode, lotteryCode_);
    writeJournal();
    if (!state.countryVats()) {
        QPointer<SaleClosing> self(this);
        state.loadCountryVats([self](bool) {
            if (self)
                self->countryVatsLoaded();
        });
        return;
    }
    countryVatsLoaded();
}

void SaleClosing::countryVatsLoaded()
{
    if (facts_.documentedByInvoice)
        saveTransaction();
    else
        printReceipt();
}

void SaleClosing::completeRefundSale()
{
    record_ = makeRecord(TicketType::Refund, facts_.fiscalCode, lotteryCode_);
    writeJournal();
    printRefund();
}

void SaleClosing::completeVoucherSale(std::optional<VoucherStatus> createdStatus)
{
    const std::shared_ptr<VoucherInfo> voucher = facts_.voucherToActivate ? facts_.voucherToActivate
                                                                           : std::make_shared<VoucherInfo>();
    // A voucher sold without a row of its own (one of another kind, kept by an earlier version
    // as a multi-use voucher) has no goods a fiscal receipt could print: it is sold as a gift
    // card is, its voucher document alone.
    if ((voucher->generator && voucher->generator->isFinancialVoucher())
        || (facts_.ticketType == TicketType::MultiUseVoucher && hasCart_ && cart_->cartItems.isEmpty()))
        facts_.ticketType = TicketType::FinancialVoucher;
    record_ = buildTransaction();
    record_->transactionSign = 1;
    if (facts_.ticketType == TicketType::FinancialVoucher) {
        record_->resetFiscalData();
    } else {
        record_->receiptType = QStringLiteral("E");
        record_->receiptFiscalNumber = 0;
    }
    record_->restValue = cart_->change;
    addFidelityCard(*record_, *cart_);
    cart_->vouchersInfo = {voucher};
    auto sold = std::make_shared<CartVouchers>();
    sold->voucherCode = voucher->voucherCode;
    sold->categoryCode = VoucherCategory::GFT;
    sold->voucherStatus = VoucherStatus::Inactive;
    sold->amount = voucher->amount;
    sold->voucherAction = !createdStatus || *createdStatus == VoucherStatus::Inactive ? QStringLiteral("A") : QStringLiteral("N");
    record_->vouchers = {sold};
    markVoucherPayment();
    writeJournal();
    printVoucherSale();
}

// ---- Printing ----------------------------------------------------------------------------------

void SaleClosing::printSaleDocument()
{
    switch (facts_.ticketType) {
    case TicketType::Refund:
        printRefund();
        return;
    case TicketType::FinancialVoucher:
    case TicketType::MultiUseVoucher:
        printVoucherSale();
        return;
    default:
        if (facts_.documentedByInvoice)
            saveTransaction();
        else
            printReceipt();
        return;
    }
}

void SaleClosing::showPrintFailure(std::function<void()> retry, const QString& notPrintedKey)
{
    if (!screen_)
        return;
    QPointer<SaleClosing> self(this);
    auto* alert = new AlertController(localized(QStringLiteral("Something went wrong")), localized(notPrintedKey));
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, retry);
    // Cancel leaves the sale paid and unsaved; a new confirmation takes it on from the print.
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [self, retry] {
        if (self)
            self->pause(retry);
    });
    screen_->present(alert, true);
}

void SaleClosing::takeReceiptNumbers(qint64 receiptNumber, std::optional<qint64> zReportNumber)
{
    StateController& state = StateController::shared();
    record_->receiptFiscalNumber = receiptNumber;
    record_->zReportNumber = zReportNumber;
    record_->fiscalPrinterSN = state.fiscalPrinterSN;
    takeReceiptText();
    receiptNumbersRecorded_ = true;
    writeJournal();
}

// Some printers hand back the receipt's text, kept with the sale for reprints. A cart taken
// from the journal has none: the record kept it.
void SaleClosing::takeReceiptText()
{
    if (cart_->receiptLines && !cart_->receiptLines->isEmpty())
        record_->receiptLines = cart_->receiptLines;
}

void SaleClosing::fiscalPrint(bool refund, std::function<void()> retry, std::function<void()> printed)
{
    const QString eventName = refund ? refundsName : salesName;
    const QString printedPrefix = refund ? QStringLiteral("Refund printed : ") : QStringLiteral("Receipt printed : ");
    const QString notPrinted = refund ? QStringLiteral("Error print.Refund not printed!") : QStringLiteral("Error print.Receipt not printed!");
    const std::shared_ptr<ShoppingCart> cart = cart_;
    // Only a sale's receipt above 0.00 moves the printer's takings: for anything else they are
    // never compared. The read made before it goes is in the journal before it goes.
    const qint64 cents = refund ? 0 : takingsCents();
    printRun_->setCountsTakings(cents > 0);
    printRun_->setJournalId(journalId_);
    QPointer<SaleClosing> owner(this);
    printRun_->setBeforeSend([owner, cents](const FiscalPrintRun::Takings& read) {
        if (!owner)
            return;
        owner->takings_ = journaltakings::keptBefore(read, cents);
        owner->writeJournal();
    });
    const PrintedSaleState sale{facts_.transactionNumber.value_or(0),
                                facts_.creditNoteNumber.value_or(StateController::shared().nextCreditNoteNumber),
                                facts_.fiscalCode, lotteryCode_};
    FiscalPrintRun::Job job = [refund, cart, sale](IPrinter& printer, IPrinter::PrintCompletion done) {
        IPrinter::PrintCompletion restored = sale.standIn(std::move(done));
        // The driver writes the new receipt's numbers here: none may be left from another print.
        StateController& state = StateController::shared();
        state.receiptFiscalNumber = 0;
        state.zReportNumber = 0;
        if (refund)
            printer.printRefundReceipt(cart, std::move(restored));
        else
            printer.printShoppingCartReceipt(cart, std::move(restored));
    };
    QPointer<SaleClosing> self(this);
    printRun_->run(screen_, std::move(job), [self, eventName, printedPrefix, notPrinted, retry, printed](FiscalPrintRun::Result result) {
        if (!self)
            return;
        StateController& state = StateController::shared();
        switch (result) {
        case FiscalPrintRun::Result::Printed:
            logPrint(eventName, printedText(printedPrefix));
            self->takings_.reset();
            self->takeReceiptNumbers(state.receiptFiscalNumber, state.zReportNumber);
            printed();
            return;
        case FiscalPrintRun::Result::PrintedWithoutNumbers:
            // Printed, but its numbers never came back: the sale is saved without them, and
            // the user told so once it is.
            state.receiptFiscalNumber = 0;
            state.zReportNumber = 0;
            logPrint(eventName, printedText(printedPrefix));
            self->withoutReceiptNumber_ = true;
            self->takings_.reset();
            // Found out on the printer's takings, not printed again: the staff are told.
            if (self->printRun_->foundOnRecheck())
                self->tellCountedByPrinter();
            self->takeReceiptNumbers(0, std::nullopt);
            printed();
            return;
        case FiscalPrintRun::Result::NoReply: {
            logPrint(eventName, noConnectionPrintText);
            // Sent without an answer, it may have come out (the next attempt resolves it); the
            // printer silent before it went, it did not.
            const bool ofRefund = eventName == refundsName;
            const bool mayBeOut = self->printRun_->unresolved();
            // A credit note moves none of the printer's takings: nothing can confirm it but the staff.
            self->showPrintFailure(retry, mayBeOut ? (ofRefund ? QStringLiteral("RefundMayBePrintedRetryAsks")
                                                               : QStringLiteral("ReceiptMayBePrintedRetryChecks"))
                                                   : (ofRefund ? QStringLiteral("RefundNotPrintedPrinterSilent")
                                                               : QStringLiteral("ReceiptNotPrintedPrinterSilent")));
            return;
        }
        case FiscalPrintRun::Result::NotPrinted:
            logPrint(eventName, notPrinted);
            // Nothing came out: no takings to compare any more.
            if (std::exchange(self->takings_, std::nullopt))
                self->writeJournal();
            self->showPrintFailure(retry, QStringLiteral("Receipt not printed!"));
            return;
        }
    });
}

void SaleClosing::printReceipt()
{
    busy_ = true;
    if (!SettingsController::shared().printer()) {
        logPrint(salesName, printerDisabledText);
        saveTransaction();
        return;
    }
    recordThePrintedCart();
    QPointer<SaleClosing> self(this);
    fiscalPrint(false, [self] { if (self) self->printReceipt(); }, [self] { if (self) self->saveTransaction(); });
}

void SaleClosing::printRefund()
{
    busy_ = true;
    if (!SettingsController::shared().printer()) {
        logPrint(refundsName, printerDisabledText);
        saveTransaction();
        return;
    }
    recordThePrintedCart();
    QPointer<SaleClosing> self(this);
    fiscalPrint(true, [self] { if (self) self->printRefund(); }, [self] { if (self) self->saveTransaction(); });
}

void SaleClosing::printVoucherDocument(std::function<void()> printed)
{
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!printer) {
        logPrint(salesName, printerDisabledText);
        saveTransaction();
        return;
    }
    QPointer<SaleClosing> self(this);
    // The slip names the sale's own number, whatever number the run handed out last.
    const PrintedSaleState sale{facts_.transactionNumber.value_or(0), StateController::shared().nextCreditNoteNumber,
                                facts_.fiscalCode, lotteryCode_};
    printer->printLoyaltyPointsSlip(cart_, sale.standIn([self, printed](PrintResult result) {
        if (!self)
            return;
        const auto retry = [self] {
            if (self)
                self->printVoucherAgain();
        };
        switch (result) {
        case PrintResult::Printed:
            logPrint(salesName, printedText(QStringLiteral("Receipt printed : ")));
            self->voucherDocumentUnanswered_ = false;
            printed();
            return;
        case PrintResult::NoReply:
            logPrint(salesName, noConnectionPrintText);
            self->voucherDocumentUnanswered_ = true;
            self->showPrintFailure(retry, QStringLiteral("VoucherMayBePrinted"));
            return;
        case PrintResult::NotPrinted:
            logPrint(salesName, QStringLiteral("Error print.Receipt not printed!"));
            // Refused now, the one sent before without an answer may still be out.
            self->showPrintFailure(retry, self->voucherDocumentUnanswered_ ? QStringLiteral("VoucherMayBePrinted")
                                                                           : QStringLiteral("VoucherNotPrinted"));
            return;
        }
    }));
}

void SaleClosing::printVoucherAgain()
{
    // A multi-use voucher's receipt is out, its voucher sent without an answer: the staff say
    // whether the voucher came out before it prints again, as after a login.
    if (facts_.ticketType == TicketType::MultiUseVoucher && facts_.fiscalPrinted && voucherDocumentUnanswered_
        && SettingsController::shared().printer()) {
        askPrintOrSend();
        return;
    }
    if (stage() != Stage::ReceiptMaybeOut) {
        printVoucherSale();
        return;
    }
    // Its voucher may be out: the staff say whether it came out before it prints again.
    QPointer<SaleClosing> self(this);
    pause([self] {
        if (self)
            self->printVoucherAgain();
    });
    tellHeld();
}

void SaleClosing::printVoucherSale()
{
    busy_ = true;
    QPointer<SaleClosing> self(this);
    if (!SettingsController::shared().printer()) {
        logPrint(salesName, printerDisabledText);
        saveTransaction();
        return;
    }
    if (facts_.ticketType != TicketType::MultiUseVoucher) {
        // A financial voucher: no fiscal receipt, the voucher document alone.
        printVoucherDocument([self] {
            if (!self)
                return;
            self->record_->resetFiscalData();
            self->receiptNumbersRecorded_ = true;
            self->saveTransaction();
        });
        return;
    }
    // The voucher document noted as out before the save: after a stop it is not asked about.
    const auto save = [self] {
        if (!self)
            return;
        self->facts_.voucherDocumentPrinted = true;
        self->writeJournal();
        self->saveTransaction();
    };
    if (facts_.fiscalPrinted) {
        printVoucherDocument(save);
        return;
    }
    fiscalPrint(false, [self] { if (self) self->printVoucherSale(); },
                [self, save] {
                    if (!self)
                        return;
                    self->facts_.fiscalPrinted = true;
                    self->writeJournal();
                    self->printVoucherDocument(save);
                });
}

// ---- Saving -------------------------------------------------------------------------------------

void SaleClosing::transactionSaved(const QUuid& id, qint64 number)
{
    if (foundByLookUp_ && screen_)
        Util::showAlert(screen_, localized(QStringLiteral("SaleFoundSaved")).arg(QString::number(facts_.transactionNumber.value_or(number))),
                        Util::kAppTitle);
    if (withoutReceiptNumber_ && screen_) {
        const qint64 cashRegister = record_ && record_->cashRegister ? *record_->cashRegister : StateController::cashRegister();
        Util::showAlert(screen_,
                        localized(QStringLiteral("SavedWithoutReceiptNumber"))
                            .arg(QString::number(facts_.transactionNumber.value_or(number)), QString::number(cashRegister)),
                        Util::kAppTitle);
    }
    PendingSalesJournal::remove(journalId_);
    removeFormerEntries();
    printRun_->release();
    active_ = false;
    busy_ = false;
    logSave(QStringLiteral("Transaction succeeded - ") + uuidText(id) + QStringLiteral(" [") + QString::number(number)
            + QStringLiteral("]"));
    emit saved(id, number);
}

void SaleClosing::foundSaved(const QUuid& receiptId)
{
    StateController::shared().transactionId = receiptId;
    const qint64 number = record_ ? record_->transactionNumber.value_or(0) : 0;
    bool unprintable = false;
    if (record_) {
        unprintable = !StateController::printEffectVouchers(record_->effectVouchers);
        for (const auto& voucher : std::as_const(record_->effectVouchers)) {
            if (voucher && !voucher->isRowDiscountEffect && voucher->printableTicketLines.isEmpty())
                unprintable = true;
        }
    }
    if (!unprintable || !screen_) {
        transactionSaved(receiptId, number);
        return;
    }
    busy_ = true;
    QPointer<SaleClosing> self(this);
    Util::showWarningAlert(screen_, localized(QStringLiteral("FoundSaleVouchersNotPrinted")).arg(QString::number(number)),
                           [self, receiptId, number] {
                               if (self)
                                   self->transactionSaved(receiptId, number);
                           });
}

WriteRoad::Write SaleClosing::saleWrite()
{
    WriteRoad::Write write;
    write.key = WriteRoad::key(QStringLiteral("Sale"), journalId_);
    write.mode = WriteRoad::Mode::Create;
    write.sentOn = sendDays_;
    write.screen = screen_;
    // Its print or save not done once its screen has left: told over the screen showing then.
    write.failureNotice = localized(QStringLiteral("PendingSaleNotClosed"))
                              .arg(record_ ? QString::number(record_->transactionNumber.value_or(0)) : QString());
    QPointer<SaleClosing> self(this);
    write.send = [self](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        if (!self || !self->record_) {
            sent(WriteOutcome::unsent());
            return;
        }
        // The journal holds the record exactly as it is sent, and the days it is sent on: the
        // back office files it under the day it arrives.
        self->sendDays_ = attempt.sendDays;
        self->saveFoundAbsent_ = false;
        self->writeJournal();
        StateController& state = StateController::shared();
        // The routes open only what this save hands back.
        state.transactionId.reset();
        state.saveShoppingCartWrite(self->record_, [sent](const WriteOutcome& outcome) { sent(outcome); });
    };
    // The sale by its own keys: its register, number and amount among the receipts of the days.
    write.lookUp = [self](const QList<QDate>& days, std::function<void(WriteRoad::Found)> found) {
        if (!self || !self->record_) {
            found({});
            return;
        }
        savedsale::lookUp(*self->record_, days,
                          [found = std::move(found)](const savedsale::Answer& answer) { found(savedsale::found(answer)); });
    };
    return write;
}

void SaleClosing::saveTransaction()
{
    busy_ = true;
    takeReceiptText();
    if (!cart_->payments.isEmpty()) {
        const std::shared_ptr<Payment>& first = cart_->payments.first();
        if (first && first->paymentType && first->paymentType->Code == QLatin1String("CR"))
            record_->issuedVoucherCode = first->VoucherCode;
    }
    QPointer<SaleClosing> self(this);
    WriteRoad::shared().submit(saleWrite(), [self](const WriteOutcome& outcome) {
        if (self)
            self->saveAnswered(outcome);
    });
}

// What a save or a look-up came to. A sale found filed is saved; a receipt of its number that
// differs is told as such; a refusal keeps its warning for the retries that cannot tell.
void SaleClosing::saveAnswered(const WriteOutcome& outcome)
{
    if (outcome.isDone()) {
        if (outcome.lookedUp) {
            foundSaved(QUuid(outcome.filedId));
            return;
        }
        const auto reply = decodeRecord<TransactionResponse>(outcome.body);
        transactionSaved(reply->transactionId, reply->transactionNumber);
        return;
    }
    if (outcome.lookedUp) {
        if (outcome.kind == WriteOutcome::Kind::Refused)
            showConflict();
        else
            showSaveFailure();
        return;
    }
    QString logged;
    const auto reply = decodeRecord<TransactionResponse>(outcome.body);
    if (outcome.kind != WriteOutcome::Kind::Refused) {
        saveWarning_ = localized(saveFailedKey);
        logged = saveFailedKey;
    } else {
        // 1 with its message; 2, and any code the back office may add, with its details too; a
        // refusal that says nothing there (an error message, a status) with what it says.
        QString message;
        if (reply)
            message = reply->resultCode == 1 ? reply->resultMessage
                                             : joinSentences(reply->resultMessage, reply->resultErrorDetails);
        saveWarning_ = logged = message.isEmpty() ? outcome.message(localized(saveFailedKey)) : message;
    }
    showSaveFailure();
    logSave(logged);
}

// The first send may have arrived with its answer lost: the receipts of the days it may be
// filed under tell, and a sale found there is not sent again.
void SaleClosing::retrySave()
{
    busy_ = true;
    if (!record_)
        return;
    QPointer<SaleClosing> self(this);
    WriteRoad::shared().lookUpThen(
        saleWrite(), [self] { if (self) self->saveTransaction(); },
        [self](const WriteOutcome& outcome) {
            if (self)
                self->saveAnswered(outcome);
        });
}

void SaleClosing::showConflict()
{
    qWarning().noquote() << "A receipt of this register with the pending sale's number differs from it:" << logNumbers();
    if (!screen_)
        return;
    QPointer<SaleClosing> self(this);
    const QString number = QString::number(record_->transactionNumber.value_or(0));
    AlertController* alert =
        Util::showAlert(localized(QStringLiteral("Warning")), localized(QStringLiteral("SavedSaleConflict")).arg(number), screen_);
    // Once it has closed (it also closes as its screen is taken down).
    QObject::connect(alert, &AlertController::dismissed, this, [self] {
        QTimer::singleShot(0, self, [self] { self->showSaveFailure(); });
    });
}

void SaleClosing::showSaveFailure()
{
    if (!screen_)
        return;
    QPointer<SaleClosing> self(this);
    auto* alert = new AlertController(localized(QStringLiteral("Warning")), saveWarning_.isEmpty() ? localized(saveFailedKey) : saveWarning_);
    const auto retry = [self] {
        if (self)
            self->retrySave();
    };
    // A paid sale, printed or not, is never dropped by a plain OK: Retry, a confirmed give-up,
    // or Cancel, which keeps it (the next confirmation, or the next login, takes it on).
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, retry);
    alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [self] {
        if (self)
            self->confirmGiveUp();
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self, retry] {
        if (self)
            self->pause(retry);
    });
    screen_->present(alert, true);
}

void SaleClosing::confirmGiveUp()
{
    if (!screen_)
        return;
    QPointer<SaleClosing> self(this);
    const auto ask = [self] {
        if (self)
            self->askToGiveUp(QStringLiteral("PendingSaleGiveUpQuestion"), [self] {
                if (self)
                    self->showSaveFailure();
            });
    };
    // A save that went out may have been filed: looked up first, and a sale found there is
    // finished as saved, never given up while the back office holds it.
    if (sendDays_.isEmpty() || saveFoundAbsent_) {
        ask();
        return;
    }
    lookUpSentSave(ask, [self, ask](const WriteOutcome& outcome) {
        if (!self)
            return;
        // Another receipt under its number: not this sale, which may be given up.
        if (outcome.kind == WriteOutcome::Kind::Refused && outcome.lookedUp) {
            ask();
            return;
        }
        if (!self->screen_)
            return;
        AlertController* alert = Util::showAlert(
            localized(QStringLiteral("Warning")),
            localized(QStringLiteral("SaleGiveUpLookUpFailed")).arg(self->numberText()),
            self->screen_);
        QObject::connect(alert, &AlertController::dismissed, self, [self] {
            QTimer::singleShot(0, self, [self] {
                if (self && self->active_)
                    self->showSaveFailure();
            });
        });
    });
}

QList<givenupsales::Paid> SaleClosing::paymentLines() const
{
    const QList<std::shared_ptr<Payment>> payments = cart_ ? cart_->payments : QList<std::shared_ptr<Payment>>();
    // The cash the drawer kept: what was tendered less the change given back.
    QList<givenupsales::Paid> lines = givenupsales::paidOf(payments, cart_ ? cart_->change : 0);
    QList<std::shared_ptr<Payment>> named;
    for (const auto& payment : payments) {
        if (payment && !givenupsales::paidOf(*payment).text.isEmpty())
            named << payment;
    }
    const QSet<QString> stans = cardcharges::stansOf(named);
    // Charges noted while it was paid again, not among its payments: approved, or never answered.
    for (const CardChargeNote& note : cardcharges::read(charges_)) {
        if (note.state == CardChargeNote::State::Refused || (!note.stan().isEmpty() && stans.contains(note.stan())))
            continue;
        lines << givenupsales::paidOf(note);
    }
    return lines;
}

// A give-up asked first: the question (naming the sale's number, the receipt that came out and
// what it was paid) with "Give up", which drops the unsaved sale, and "Cancel", which goes back to
// where the staff were.
void SaleClosing::askToGiveUp(const QString& questionKey, std::function<void()> cancelled)
{
    QPointer<SaleClosing> self(this);
    QStringList message{localized(questionKey).arg(numberText())};
    if (stage() == Stage::ReceiptOut)
        message << receiptOutText();
    const QList<givenupsales::Paid> payments = paymentLines();
    const bool refund = facts_.ticketType == TicketType::Refund;
    if (!payments.isEmpty())
        message << localized(refund ? QStringLiteral("GiveUpPaidOut") : QStringLiteral("GiveUpPaid"))
                       .arg(givenupsales::told(payments, refund).join(QStringLiteral("\n")));
    auto* alert = new AlertController(localized(QStringLiteral("PendingSaleTitle")), message.join(QStringLiteral("\n\n")));
    alert->addAction(localized(QStringLiteral("Give up")), AlertAction::Style::Destructive, [self] {
        if (!self || !self->active_)
            return;
        self->abandonUnsavedSale();
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, std::move(cancelled));
    screen_->present(alert, true);
}

void SaleClosing::abandonUnsavedSale()
{
    const QList<givenupsales::Paid> payments = paymentLines();
    const QString receipt = stage() == Stage::ReceiptOut ? receiptOutText() : QString();
    // What the customer paid stays named for the day close, so that the drawer's count is explained.
    if (!payments.isEmpty()) {
        givenupsales::Sale given;
        given.id = journalId_;
        given.paidAt = paidAt_;
        given.transactionNumber = facts_.transactionNumber;
        given.refund = facts_.ticketType == TicketType::Refund;
        given.receipt = receipt;
        if (!receipt.isEmpty()) {
            given.document = outDocumentOf(facts_.ticketType);
            given.documentNumber = outDocumentNumber(facts_.ticketType, record_.get(), facts_, receiptNumberText());
        }
        given.payments = payments;
        if (!givenupsales::note(given))
            qWarning().noquote() << "The given-up sale could not be noted for the day close:" << logNumbers();
    }
    PendingSalesJournal::remove(journalId_);
    removeFormerEntries();
    WriteRoad::shared().forget(saleWrite().key);
    WriteRoad::shared().forget(soldVoucherKey());
    printRun_->release();
    active_ = false;
    busy_ = false;
    electronicPayments_.clear();
    for (const auto& payment : cart_ ? cart_->payments : QList<std::shared_ptr<Payment>>()) {
        if (!payment || !payment->paymentType || payment->paymentType->CategoryCode != QLatin1String("EFT"))
            continue;
        const std::optional<QString>& code = payment->paymentType->Code;
        if (!code || (*code != QLatin1String("DCOFF") && *code != QLatin1String("CCOFF")))
            electronicPayments_.append(payment);
    }
    qWarning().noquote() << "Sale given up without a save" << (road_ == Road::Till ? "at the till:" : "after a login:")
                         << logNumbers() << "paid:" << givenupsales::textsOf(payments).join(QStringLiteral("; "));
    if (!payments.isEmpty() && screen_) {
        const bool refund = facts_.ticketType == TicketType::Refund;
        QStringList told{localized(refund ? QStringLiteral("GivenUpPaidOut") : QStringLiteral("GivenUpPaid"))
                             .arg(numberText(), givenupsales::told(payments, refund).join(QStringLiteral("\n")))};
        if (!receipt.isEmpty())
            told << receipt;
        QPointer<SaleClosing> self(this);
        Util::showWarningAlert(screen_, told.join(QStringLiteral("\n\n")), [self] {
            if (self)
                emit self->givenUp();
        });
        return;
    }
    emit givenUp();
}
