#include "optical/workorders/WorkOrderDeliverySale.h"

#include "optical/workorders/OrderCardCharges.h"
#include "optical/workorders/WorkOrderPayments.h"
#include "optical/workorders/WorkOrderReturn.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "sale/FiscalPrintRun.h"
#include "sale/PendingSalesJournal.h"
#include "sale/PrintedSaleState.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QJsonArray>


namespace {

const QString deliverySaveFailedKey = QStringLiteral("Could not save the transaction, check your connection and try again later.");
// What a journalled delivery keeps besides the payments: the row named, what is handed over,
// the money paid and given back, the receipt's lottery code.
const QString journalRowKey = QStringLiteral("rowId");
const QString journalGroupKey = QStringLiteral("groupId");
const QString journalPaidKey = QStringLiteral("totalPayed");
const QString journalChangeKey = QStringLiteral("change");
const QString journalLotteryKey = QStringLiteral("lotteryCode");
const QString journalVoucherSentKey = QStringLiteral("voucherUseSent");
const QString journalVoucherUsedKey = QStringLiteral("voucherUsed");

void logDeliveryPrint(const QString& text)
{
    Util::logAnalyticsEvent(QStringLiteral("print_ticket"), QStringLiteral("Deliver_Receipt"), text);
}

void logDeliverySave(const QString& text)
{
    Util::logAnalyticsEvent(QStringLiteral("save_payment"), QStringLiteral("Payment"), text);
}

std::optional<QUuid> deliveryUuid(const QString& text)
{
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

}

WorkOrderDeliverySale::WorkOrderDeliverySale(ViewController* screen, Facts facts)
    : QObject(screen), screen_(screen), facts_(std::move(facts))
{
}

WorkOrderDeliverySale::~WorkOrderDeliverySale()
{
    // Charges of a delivery never paid stay in the journal for the order's next sale.
    paying_.drop();
}

void WorkOrderDeliverySale::cutOrderToSelectedRow(WorkOrder& order, const QString& rowId)
{
    order.cutToDelivery(rowId);
}

WorkOrderDeliverySale::Ticked WorkOrderDeliverySale::tickedRows(const WorkOrder& order, const WorkOrderDetail* selected)
{
    bool every = true;
    bool any = false;
    bool oneTree = selected != nullptr;
    for (const auto& row : order.OrderDetail) {
        if (!row)
            continue;
        every = every && row->isChecked;
        if (!row->isChecked)
            continue;
        any = true;
        oneTree = oneTree
            && (row.get() == selected || row->OrderDetailId == selected->OrderDetailId
                || row->ParentOrderDetailId == selected->OrderDetailId);
    }
    if (!any)
        return Ticked::Nothing;
    if (every)
        return Ticked::WholeOrder;
    return oneTree ? Ticked::OneTree : Ticked::SeveralTrees;
}

Money WorkOrderDeliverySale::advanceUsed(const QList<std::shared_ptr<Payment>>& payments)
{
    Money used;
    for (const auto& payment : payments) {
        if (payment && workorderpayments::isOrderAdvancePayment(*payment))
            used += Money::fromAmountOr(payment->amount.value_or(0));
    }
    return used;
}

// ---- After the payments -------------------------------------------------------------------------

bool WorkOrderDeliverySale::noteCardCharge(const CardChargeNote& note)
{
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    // The order's number and customer, for the staff to find it should the till stop meanwhile.
    QJsonObject sale{{QStringLiteral("orderId"), order ? order->OrderId : QString()}};
    if (order) {
        sale.insert(QStringLiteral("orderNumber"), order->OrderNumber);
        sale.insert(QStringLiteral("customer"), order->contact ? order->contact->fullName() : QString());
    }
    return paying_.note(note, journalKind, {}, sale);
}

QList<std::shared_ptr<Payment>> WorkOrderDeliverySale::takeLeftCardCharges(const QString& orderId)
{
    return ordercharges::takeLeft(paying_, orderId);
}

void WorkOrderDeliverySale::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed, double change)
{
    if (closing_ || !facts_.selectedRow)
        return;
    closing_ = true;
    payments_ = std::move(payments);
    totalPayed_ = totalPayed;
    change_ = change;
    paidAt_ = Clock::now();
    // The entry its card charges were noted in becomes the delivery's.
    journalId_ = paying_.id.isEmpty() ? PendingSalesJournal::newId() : paying_.takeId();
    if (const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder) {
        orderId_ = order->OrderId;
        orderNumber_ = order->OrderNumber;
    }
    lotteryCode_ = StateController::shared().lotteryCode;
    // In the journal before any request: a paid delivery survives whatever comes next.
    writeJournal();
    completeDeliverySale();
}

void WorkOrderDeliverySale::completeDeliverySale()
{
    if (facts_.isNew) {
        withTransactionNumber();
        return;
    }
    QPointer<WorkOrderDeliverySale> self(this);
    StateController::shared().readWorkOrderModifyTime([self](bool answered, std::optional<QDateTime> time) {
        if (!self || !self->screen_)
            return;
        if (!answered) {
            // A read that failed says nothing of the order: the paid delivery waits, kept.
            workorderpayments::askRetry(self->screen_, self, localized(QStringLiteral("Warning")),
                                        localized(QStringLiteral("OrderChangeTimeNotRead")),
                                        {localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel,
                                         [self] { self->giveUp(true); }},
                                        [self] { self->completeDeliverySale(); });
            return;
        }
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        if (!time || !order || !order->ModifyTime || *time != *order->ModifyTime) {
            // Nothing is printed or saved: the payments taken are the user's to settle.
            AlertController* alert = Util::showNotAllowedAlert(self->screen_, localized(QStringLiteral("OrderChanged")));
            QObject::connect(alert, &AlertController::dismissed, self, [self] {
                if (self)
                    self->giveUp();
            });
            return;
        }
        self->withTransactionNumber();
    });
}

void WorkOrderDeliverySale::withTransactionNumber()
{
    if (transactionNumber_) {
        buildDeliverySale();
        return;
    }
    QPointer<WorkOrderDeliverySale> self(this);
    StateController::shared().getNextTransactionNumber([self](bool obtained) {
        if (!self)
            return;
        if (!obtained) {
            // Never the number held from an earlier sale: nothing goes out without its own.
            // Cancel keeps the paid delivery for the next login.
            self->askRetry(localized(QStringLiteral("No network connection!")),
                           workorderpayments::keptOnCancel(localized(QStringLiteral("Check your internet settings and try again"))),
                           [self] { self->withTransactionNumber(); }, [self] { self->giveUp(true); },
                           localized(QStringLiteral("Cancel")), false);
            return;
        }
        self->transactionNumber_ = StateController::shared().newTransactionNumber;
        self->buildDeliverySale();
    });
}

void WorkOrderDeliverySale::buildDeliverySale()
{
    StateController& state = StateController::shared();
    const std::shared_ptr<WorkOrder> order = state._workOrder;
    if (!order) {
        giveUp();
        return;
    }
    auto sale = std::make_shared<WorkOrderSale>();
    sale->payments = payments_;
    sale->StoreId = DeviceSettings::storeId().value_or(0);
    sale->CashRegister = DeviceSettings::cashRegister().value_or(0);
    sale->ActionType = QStringLiteral("RVS");
    sale->AllowSendToHealthInsurance = order->AllowSendToHealthInsurance;
    sale->ParentOrderDetailId = facts_.selectedRow->OrderDetailId;
    sale->CashierUserId = DeviceSettings::loggedInUserIdText().value_or(QString());
    const std::shared_ptr<Contact> customer = order->contact;
    sale->ContactId = customer ? customer->ContactId : QString();
    sale->ContactFiscalCode = customer ? customer->FiscalCode.value_or(QString()) : QString();
    sale->TotalAmount = order->NetValueVatIncluded;
    sale->RestValue = change_;
    sale->TransactionNumber = *transactionNumber_;
    sale->TransactionSign = 1;
    // The record carries only the numbers of its own receipt: none before it is printed.
    sale->ReceiptFiscalNumber = 0;
    sale->zReportNumber = std::nullopt;
    sale->fiscalPrinterSN = std::nullopt;
    // The advance this sale uses is the one among its own payments, none when it has none.
    sale->VoucherValue = advanceUsed(payments_).amount();
    const auto login = SettingsController::shared().userSettings();
    if (!login || login->countryCode != QLatin1String("ITA"))
        sale->transactionTime = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    sale->hasLotteryCode = state.isLotteryEnabled() && state.lotteryCode && !state.lotteryCode->isEmpty();
    if (customer && customer->FidelityCard) {
        sale->fidelityCardId = deliveryUuid(customer->FidelityCard->contactId);
        auto payback = std::make_shared<PaybackCard>();
        payback->cardNumber = customer->FidelityCard->cardBarcode;
        payback->fidelityCardId = sale->fidelityCardId;
        sale->paybackCard = payback;
    }
    order->payments = payments_;
    order->totalPayed = totalPayed_;
    order->change = change_;
    order->workOrderSale = sale;
    record_ = order->copy();
    record_->workOrderSale = sale;
    record_->cutToDelivery(facts_.deliveredGroupId);
    writeJournal();
    loyaltyCardInfo();
}

void WorkOrderDeliverySale::loyaltyCardInfo()
{
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    const std::shared_ptr<FidelityCard> card = order && order->contact ? order->contact->FidelityCard : nullptr;
    if (!card) {
        redeemOrderVoucher();
        return;
    }
    QPointer<WorkOrderDeliverySale> self(this);
    StateController::shared().getFidelityCardInfo(std::make_shared<GetCardInfoRequest>(card->cardBarcode),
                                                  [self, card](std::shared_ptr<FidelityResponse> reply) {
                                                      if (!self)
                                                          return;
                                                      card->cardInfo = reply ? reply->cardInfo : nullptr;
                                                      self->redeemOrderVoucher();
                                                  });
}

void WorkOrderDeliverySale::redeemOrderVoucher()
{
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    if (voucherUsed_ || !order || !order->VoucherCode || order->VoucherCode->isEmpty() || !order->VoucherValue) {
        withCountryVats();
        return;
    }
    WriteRoad::Write write = voucherWrite();
    // In the journal before it goes: from here on the voucher may be spent.
    voucherSent_ = true;
    writeJournal();
    QPointer<WorkOrderDeliverySale> self(this);
    // A use already out (a second Retry) adds nothing.
    WriteRoad::shared().submit(std::move(write), [self](const WriteOutcome& outcome) {
        if (self)
            self->voucherAnswered(outcome);
    });
}

WriteRoad::Write WorkOrderDeliverySale::voucherWrite()
{
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    const QString code = order ? order->VoucherCode.value_or(QString()) : QString();
    WriteRoad::Write write;
    write.key = WriteRoad::key(QStringLiteral("OrderVoucher"), journalId_);
    write.mode = WriteRoad::Mode::Create;
    // Sent before (in an earlier run too): looked up before it goes again.
    if (voucherSent_)
        write.sentOn = {paidAt_.date()};
    write.screen = screen_;
    // Its use not done once its screen has left: the delivery is not closed, and stays in the
    // journal (its voucher looked up before it goes again).
    write.failureNotice = localized(QStringLiteral("PendingSaleNotClosed"))
                              .arg(transactionNumber_ ? QString::number(*transactionNumber_) : QString());
    write.send = [](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().tryUseVoucherWrite(
            [sent](const WriteOutcome& outcome) {
                if (!outcome.isDone())
                    return sent(outcome);
                // Answered: redeemed, or not (to unlock, or not usable), which uses nothing.
                const auto reply = decodeRecord<UseVoucherResult>(outcome.body);
                if (!reply)
                    return sent(WriteOutcome::lost());
                QStringList reasons;
                if (reply->shouldVoucherBeUnlocked && !reply->isVoucherUnlocked)
                    reasons << localized(QStringLiteral("ErrorUnlockVoucher"));
                else if (!reply->isVoucherRedeemed)
                    reasons << localized(QStringLiteral("ErrorRedeemVoucher"));
                if (reasons.isEmpty())
                    return sent(outcome);
                WriteOutcome refused = WriteOutcome::refused(reasons + writeoutcome::messagesOf(outcome.body), outcome.status);
                sent(refused);
            });
    };
    // The voucher's own state tells whether a use whose answer was lost went through: used, it
    // is this sale's (it was usable when the sale tried it); still active, it was not used.
    write.lookUp = [code](const QList<QDate>&, std::function<void(WriteRoad::Found)> found) {
        auto request = std::make_shared<ValidateVoucherRequest>();
        request->voucherCode = code;
        StateController::shared().validateVoucher(request, [found](std::shared_ptr<ValidateVoucherResponse> reply) {
            WriteRoad::Found answer;
            const std::optional<VoucherStatus> status =
                reply && reply->resultCode == QLatin1String("0") && reply->voucherInfo ? reply->voucherInfo->status : std::nullopt;
            if (status == VoucherStatus::Used)
                answer.state = WriteRoad::Found::State::Done;
            else if (status == VoucherStatus::Active)
                answer.state = WriteRoad::Found::State::Absent;
            found(answer);
        });
    };
    return write;
}

void WorkOrderDeliverySale::voucherAnswered(const WriteOutcome& outcome)
{
    if (outcome.isDone()) {
        voucherUsed_ = true;
        writeJournal();
        withCountryVats();
        return;
    }
    if (!screen_)
        return;
    QPointer<WorkOrderDeliverySale> self(this);
    if (outcome.kind == WriteOutcome::Kind::Refused && !outcome.lookedUp) {
        // Refused: nothing was used. The sale ends before its receipt; the payments are the
        // user's, or, taken on from the journal, it stays for the next login.
        voucherSent_ = false;
        writeJournal();
        AlertController* alert = Util::showNotAllowedAlert(screen_, outcome.message(localized(QStringLiteral("ErrorRedeemVoucher"))));
        QObject::connect(alert, &AlertController::dismissed, this, [self] {
            if (self)
                self->giveUp(self->fromJournal_);
        });
        return;
    }
    if (outcome.kind == WriteOutcome::Kind::Unsent) {
        // Not sent this time; an earlier use may have gone out all the same.
        askRetry(localized(QStringLiteral("No network connection!")),
                 workorderpayments::keptOnCancel(localized(QStringLiteral("Check your internet settings and try again"))),
                 [self] { self->redeemOrderVoucher(); }, [self] { self->giveUp(true); }, localized(QStringLiteral("Cancel")),
                 false);
        return;
    }
    // No answer (a gateway's error page reads as none), or the voucher's state could not be read:
    // it may have been used. Retry looks it up before it goes again; Cancel keeps the paid
    // delivery in the journal.
    askRetry(localized(QStringLiteral("No network connection!")), localized(QStringLiteral("VoucherUseOutcomeUnknown")),
             [self] { self->redeemOrderVoucher(); }, [self] { self->giveUp(true); }, localized(QStringLiteral("Cancel")),
             false);
}

QString WorkOrderDeliverySale::voucherToRestore() const
{
    if (!voucherSent_ && !voucherUsed_)
        return QString();
    if (record_ && record_->VoucherCode && !record_->VoucherCode->isEmpty())
        return *record_->VoucherCode;
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    if (order && order->OrderId.compare(orderId_, Qt::CaseInsensitive) == 0)
        return order->VoucherCode.value_or(QString());
    return QString();
}

void WorkOrderDeliverySale::withCountryVats()
{
    StateController& state = StateController::shared();
    if (state.countryVats()) {
        printDeliveryReceipt();
        return;
    }
    QPointer<WorkOrderDeliverySale> self(this);
    state.loadCountryVats([self](bool loaded) {
        if (!self)
            return;
        if (loaded && StateController::shared().countryVats()) {
            self->printDeliveryReceipt();
            return;
        }
        self->askRetry(localized(QStringLiteral("Something went wrong")),
                       workorderpayments::keptOnCancel(localized(QStringLiteral("Receipt not printed!"))),
                       [self] { self->withCountryVats(); }, [self] { self->giveUp(true); }, localized(QStringLiteral("Cancel")),
                       false);
    });
}

// ---- The receipt ------------------------------------------------------------------------------------

void WorkOrderDeliverySale::printDeliveryReceipt()
{
    // Printed once: a retried save does not print it again.
    if (printed_) {
        saveDeliveryTransaction();
        return;
    }
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!printer) {
        logDeliveryPrint(QStringLiteral("Printer disabled.Try save transaction without printer."));
        printed_ = true;
        writeJournal();
        saveDeliveryTransaction();
        return;
    }
    ensurePrintRun();
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    const std::optional<QString> parent = facts_.deliveredGroupId;
    const qint64 number = transactionNumber_.value_or(0);
    const std::optional<QString> lotteryCode = lotteryCode_;
    QPointer<WorkOrderDeliverySale> self(this);
    // A receipt above 0.00 moves the printer's takings: their read before it goes is in the
    // journal before it goes, for the next run to tell whether it came out.
    const qint64 cents = takingsCents();
    printRun_->setCountsTakings(cents > 0);
    printRun_->setJournalId(journalId_);
    printRun_->setBeforeSend([self, cents](const FiscalPrintRun::Takings& read) {
        if (!self)
            return;
        // From here on the receipt may come out.
        self->printSent_ = true;
        self->takings_ = journaltakings::keptBefore(read, cents);
        self->writeJournal();
    });
    FiscalPrintRun::Job job = [self, order, parent, number, lotteryCode](IPrinter& printer, IPrinter::PrintCompletion done) {
        // In the journal before it goes: from here on the receipt may come out, and a delivery
        // taken on from the journal never prints it again.
        if (self && !self->printSent_) {
            self->printSent_ = true;
            self->writeJournal();
        }
        StateController& state = StateController::shared();
        state.receiptFiscalNumber = 0;
        state.zReportNumber = 0;
        // The trailer and the barcode name the delivery's own number and lottery code, whatever
        // sale the run numbered last (after a login, or one closed while this one waited).
        PrintedSaleState sale = PrintedSaleState::of(state);
        sale.transactionNumber = number;
        sale.lotteryCode = lotteryCode;
        printer.printWorkOrderSaleReceipt(order, parent, sale.standIn(std::move(done)));
    };
    printRun_->run(QPointer<ViewController>(screen_), job, [self](FiscalPrintRun::Result result) {
        if (!self)
            return;
        switch (result) {
        case FiscalPrintRun::Result::Printed:
        case FiscalPrintRun::Result::PrintedWithoutNumbers:
            self->takings_.reset();
            // Found out on the printer's takings, not printed again: the staff are told.
            if (result == FiscalPrintRun::Result::PrintedWithoutNumbers && self->printRun_->foundOnRecheck() && self->screen_)
                Util::showAlert(self->screen_,
                                localized(QStringLiteral("SaleHeldCountedByPrinter")).arg(QString::number(self->transactionNumber_.value_or(0))),
                                Util::kAppTitle);
            self->receiptPrinted(result == FiscalPrintRun::Result::Printed);
            return;
        case FiscalPrintRun::Result::NoReply:
            logDeliveryPrint(QStringLiteral("Error print.No network connection!"));
            // Sent and never answered, it may have come out; not sent (the printer silent
            // before it), it did not.
            self->showPrintFailure(self->printRun_ && self->printRun_->unresolved());
            return;
        case FiscalPrintRun::Result::NotPrinted:
            logDeliveryPrint(QStringLiteral("Error print.Receipt not printed!"));
            // Nothing came out: kept, it is offered to be printed, not asked about.
            if (self->printSent_ || self->takings_) {
                self->printSent_ = false;
                self->takings_.reset();
                self->writeJournal();
            }
            self->showPrintFailure();
            return;
        }
    });
}

void WorkOrderDeliverySale::ensurePrintRun()
{
    if (!printRun_)
        printRun_ = FiscalPrintRun::create();
}

qint64 WorkOrderDeliverySale::takingsCents() const
{
    if (!record_)
        return 0;
    const Money amount = Money::fromAmountOr(workorderpayments::soughtSale(*record_).amount);
    return amount.isPositive() ? amount.cents() : 0;
}

void WorkOrderDeliverySale::receiptPrinted(bool numbered)
{
    StateController& state = StateController::shared();
    logDeliveryPrint(QStringLiteral("Receipt printed : ") + QString::number(state.receiptFiscalNumber)
                     + QStringLiteral(".Try save transaction."));
    const std::shared_ptr<WorkOrderSale> sale = record_->workOrderSale;
    sale->ReceiptFiscalNumber = numbered ? state.receiptFiscalNumber : 0;
    sale->zReportNumber = numbered ? std::optional<qint64>(state.zReportNumber) : std::optional<qint64>(0);
    sale->fiscalPrinterSN = state.fiscalPrinterSN;
    withoutReceiptNumber_ = !numbered;
    printed_ = true;
    writeJournal();
    saveDeliveryTransaction();
}

void WorkOrderDeliverySale::showPrintFailure(bool mayBePrinted)
{
    // Cancel keeps the paid delivery in the journal: it is offered again after the next login,
    // printed there (or asked about, when its print went unanswered).
    QPointer<WorkOrderDeliverySale> self(this);
    askRetry(localized(QStringLiteral("Something went wrong")),
             workorderpayments::keptOnCancel(
                 localized(mayBePrinted ? QStringLiteral("ReceiptMayBePrinted") : QStringLiteral("Receipt not printed!"))),
             [self] { self->printDeliveryReceipt(); }, [self] { self->giveUp(true); }, localized(QStringLiteral("Cancel")),
             false);
}

// ---- Saving ---------------------------------------------------------------------------------------------

WriteRoad::Write WorkOrderDeliverySale::saleWrite()
{
    WriteRoad::Write write;
    write.key = WriteRoad::key(QStringLiteral("Sale"), journalId_);
    write.mode = WriteRoad::Mode::Create;
    write.sentOn = sendDays_;
    write.screen = screen_;
    // Its print or save not done once its screen has left: told over the screen showing then.
    write.failureNotice = localized(QStringLiteral("PendingSaleNotClosed"))
                              .arg(transactionNumber_ ? QString::number(*transactionNumber_) : QString());
    QPointer<WorkOrderDeliverySale> self(this);
    write.send = [self](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        if (!self || !self->record_) {
            sent(WriteOutcome::unsent());
            return;
        }
        // The journal holds the record as it is sent and the days it is sent on: the back office
        // files a save under the day it arrives.
        self->sendDays_ = attempt.sendDays;
        self->writeJournal();
        StateController::shared().saveWorkOrderTransaction(self->record_, std::move(sent));
    };
    // The sale by its record's own keys: its register, number and payments, whatever the device
    // or the screen now say.
    write.lookUp = [record = record_](const QList<QDate>& days, std::function<void(WriteRoad::Found)> found) {
        if (!record) {
            found({});
            return;
        }
        workorderpayments::lookUpSale(workorderpayments::soughtSale(*record), days, std::move(found));
    };
    return write;
}

void WorkOrderDeliverySale::saveDeliveryTransaction()
{
    // The order on the screen is cut to what the sale hands over, as it is saved.
    if (const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        order && order->OrderId.compare(orderId_, Qt::CaseInsensitive) == 0)
        order->cutToDelivery(facts_.deliveredGroupId);
    QPointer<WorkOrderDeliverySale> self(this);
    // A save already out (a second Retry) adds nothing.
    WriteRoad::shared().submit(saleWrite(), [self](const WriteOutcome& outcome) {
        if (self)
            self->saveAnswered(outcome);
    });
}

void WorkOrderDeliverySale::saveAnswered(const WriteOutcome& outcome)
{
    const qint64 number = transactionNumber_.value_or(0);
    if (outcome.isDone()) {
        const auto [id, savedNumber] = workorderpayments::savedSale(outcome, number);
        deliverySaved(id, savedNumber);
        return;
    }
    // Only 0 is a save: any other code, an unknown one too, is a refusal that keeps its warning.
    saveWarning_ = workorderpayments::saveWarning(outcome, number);
    logDeliverySave(outcome.kind == WriteOutcome::Kind::Refused && !outcome.lookedUp ? saveWarning_ : deliverySaveFailedKey);
    showSaveFailure();
}

void WorkOrderDeliverySale::showSaveFailure()
{
    // A paid delivery is never dropped by a plain OK: Retry, a confirmed Give up, or Cancel,
    // which keeps it for the next login.
    QPointer<WorkOrderDeliverySale> self(this);
    // Given up, it leaves the journal: a voucher it may have used is named, to be restored.
    const QString voucher = voucherToRestore();
    QStringList notes = workorderpayments::giveUpNotes(givenUpSale());
    if (!voucher.isEmpty())
        notes << localized(QStringLiteral("GiveUpVoucherToRestore")).arg(voucher);
    workorderpayments::askAfterSaveFailure(
        screen_, this, saveWarning_, transactionNumber_.value_or(0), [self] { self->saveDeliveryTransaction(); },
        [self](bool keepInJournal) { self->giveUp(keepInJournal); }, [self] { self->showSaveFailure(); }, notes);
}

void WorkOrderDeliverySale::deliverySaved(const QUuid& transactionId, qint64 transactionNumber)
{
    dropJournal();
    if (printRun_)
        printRun_->release();
    StateController::shared().lotteryCode.reset();
    logDeliverySave(QStringLiteral("Transaction succeeded - ") + transactionId.toString(QUuid::WithoutBraces) + QStringLiteral(" [")
                    + QString::number(transactionNumber) + QStringLiteral("]"));
    closing_ = false;
    if (withoutReceiptNumber_ && screen_) {
        const auto sale = record_ ? record_->workOrderSale : nullptr;
        const qint64 cashRegister = sale && sale->CashRegister ? sale->CashRegister : StateController::cashRegister();
        Util::showAlert(screen_,
                        localized(QStringLiteral("SavedWithoutReceiptNumber"))
                            .arg(QString::number(transactionNumber_.value_or(transactionNumber)), QString::number(cashRegister)),
                        Util::kAppTitle);
    }
    Q_EMIT saved();
    if (screen_)
        workorderreturn::returnToWorkOrderDetail(screen_);
}

// ---- Taken on from the journal ------------------------------------------------------------------------

WorkOrderDeliverySale* WorkOrderDeliverySale::fromJournal(ViewController* screen, const PendingSalesJournal::Entry& entry)
{
    const QJsonObject& sale = entry.sale;
    std::shared_ptr<WorkOrder> record;
    if (!entry.record.isEmpty()) {
        record = decodeRecord<WorkOrder>(entry.record);
        if (!record || !record->workOrderSale)
            return nullptr;
    }
    Facts facts;
    facts.amount = sale.value(QLatin1String("amount")).toDouble();
    facts.deliveredGroupId = sale.value(journalGroupKey).toString();
    QString rowId = sale.value(journalRowKey).toString();
    if (rowId.isEmpty() && record)
        rowId = record->workOrderSale->ParentOrderDetailId.value_or(QString());
    // An entry of an older version names neither: it can be sent, not closed.
    if (facts.deliveredGroupId.isEmpty())
        facts.deliveredGroupId = rowId;
    if (!record && (rowId.isEmpty() || facts.deliveredGroupId.isEmpty()))
        return nullptr;
    facts.selectedRow = std::make_shared<WorkOrderDetail>();
    facts.selectedRow->OrderDetailId = rowId;
    auto* closing = new WorkOrderDeliverySale(screen, facts);
    closing->fromJournal_ = true;
    closing->journalId_ = entry.id;
    closing->orderId_ = sale.value(QLatin1String("orderId")).toString();
    closing->orderNumber_ = sale.value(QLatin1String("orderNumber")).toInteger(0);
    closing->paidAt_ = entry.paidAt;
    closing->sendDays_ = entry.sendDays;
    closing->payments_ = workorderpayments::paymentsFromJson(sale.value(QLatin1String("payments")).toArray());
    closing->totalPayed_ = sale.value(journalPaidKey).toDouble();
    closing->change_ = sale.value(journalChangeKey).toDouble();
    // A number taken is kept: closing the sale from its payments does not take another.
    if (sale.value(QLatin1String("transactionNumber")).toDouble() > 0)
        closing->transactionNumber_ = qint64(sale.value(QLatin1String("transactionNumber")).toDouble());
    closing->record_ = record;
    closing->printed_ = entry.receiptNumbersRecorded || sale.value(QLatin1String("printed")).toBool();
    // An entry of an older version does not say: its receipt may have gone out.
    closing->printSent_ = !sale.contains(QLatin1String("printSent")) || sale.value(QLatin1String("printSent")).toBool();
    if (sale.value(journalLotteryKey).isString())
        closing->lotteryCode_ = sale.value(journalLotteryKey).toString();
    // An entry of an older version does not say: a delivery with its record may have used its
    // voucher, which is then looked up before it goes again.
    closing->voucherUsed_ = sale.value(journalVoucherUsedKey).toBool();
    closing->voucherSent_ = sale.contains(journalVoucherSentKey) ? sale.value(journalVoucherSentKey).toBool() : record != nullptr;
    if (closing->printSent_ && !closing->printed_)
        closing->takings_ = journaltakings::read(sale);
    return closing;
}

WorkOrderDeliverySale::Stage WorkOrderDeliverySale::stage() const
{
    return workorderpayments::journalStage(transactionNumber_ && record_, printed_, printSent_);
}

void WorkOrderDeliverySale::closeFromPayment()
{
    closing_ = true;
    QPointer<WorkOrderDeliverySale> self(this);
    withJournalledOrder([self] {
        if (self)
            self->completeDeliverySale();
    });
}

void WorkOrderDeliverySale::printAndSend()
{
    closing_ = true;
    QPointer<WorkOrderDeliverySale> self(this);
    withJournalledOrder([self] {
        if (!self)
            return;
        // Printed only when the sale is not filed: a filed one is done without a receipt.
        WriteRoad::shared().lookUpThen(
            self->saleWrite(),
            [self] {
                if (!self)
                    return;
                // A receipt of an earlier run that may be out is looked for on the printer's
                // takings just before it would print again: moved by exactly its amount, it
                // came out.
                self->ensurePrintRun();
                journaltakings::recheckBeforePrinting(self->takings_, self->journalId_, *self->printRun_);
                self->redeemOrderVoucher();
            },
            [self](const WriteOutcome& outcome) {
                if (!self)
                    return;
                if (outcome.kind != WriteOutcome::Kind::Lost) {
                    self->saveAnswered(outcome);
                    return;
                }
                self->askRetry(localized(QStringLiteral("No network connection!")),
                               localized(QStringLiteral("Check your internet settings and try again")),
                               [self] { self->printAndSend(); }, [self] { self->giveUp(true); },
                               localized(QStringLiteral("Cancel")), false);
            });
    });
}

void WorkOrderDeliverySale::send()
{
    // Never printed (sent only because no printer is set up now): the road of a delivery to
    // print resolves its order's voucher first, and saves it without a receipt.
    if (stage() == Stage::NotPrinted) {
        printAndSend();
        return;
    }
    closing_ = true;
    // The staff say its receipt came out: where the printer's takings show none counted since it
    // went, they are told so and offered to print it, never saved as printed unasked.
    if (takings_ && stage() == Stage::PrintUnknown) {
        ensurePrintRun();
        QPointer<WorkOrderDeliverySale> self(this);
        journaltakings::judgeNow(takings_, journalId_, printRun_, [self](journaltakings::Verdict verdict) {
            if (!self)
                return;
            if (verdict == journaltakings::Verdict::NotCounted)
                self->tellNotCounted();
            else
                self->saveAsPrinted();
        });
        return;
    }
    saveAsPrinted();
}

void WorkOrderDeliverySale::tellNotCounted()
{
    qInfo().noquote() << "The printer's takings show no receipt of the delivery said to be printed:" << journalId_;
    if (!screen_) {
        giveUp(true);
        return;
    }
    QPointer<WorkOrderDeliverySale> self(this);
    auto* alert = new AlertController(localized(QStringLiteral("SaleHeldTitle")),
                                      localized(QStringLiteral("SaleHeldNotCountedByPrinter"))
                                          .arg(QString::number(transactionNumber_.value_or(0))));
    alert->addAction(localized(QStringLiteral("Print the receipt")), AlertAction::Style::Default, [self] {
        if (self)
            self->printAndSend();
    });
    // Kept for the next login, never saved as printed without a receipt.
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self] {
        if (self)
            self->giveUp(true);
    });
    screen_->present(alert, true);
}

void WorkOrderDeliverySale::saveAsPrinted()
{
    // Sent without printing: a receipt that came out in an earlier run never gave back its
    // number, and none is guessed (a later receipt's could be another sale's).
    const auto sale = record_ ? record_->workOrderSale : nullptr;
    if (sale && sale->ReceiptFiscalNumber == 0 && (printed_ || SettingsController::shared().printer()))
        withoutReceiptNumber_ = true;
    saveDeliveryTransaction();
}

void WorkOrderDeliverySale::withJournalledOrder(std::function<void()> next)
{
    StateController& state = StateController::shared();
    auto wanted = std::make_shared<WorkOrder>();
    wanted->OrderId = orderId_;
    state._workOrder = wanted;
    QPointer<WorkOrderDeliverySale> self(this);
    const auto unread = [self, next] {
        if (self)
            self->askRetry(localized(QStringLiteral("No network connection!")),
                           localized(QStringLiteral("Check your internet settings and try again")),
                           [self, next] { self->withJournalledOrder(next); }, [self] { self->giveUp(true); },
                           localized(QStringLiteral("Cancel")), false);
    };
    state.loadWorkOrder([self, next, unread](bool loaded) {
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        if (!self)
            return;
        if (!loaded || !order)
            return unread();
        StateController::shared().loadWorkOrderDetails(order, [self, order, next, unread](bool loaded) {
            if (!self)
                return;
            if (!loaded)
                return unread();
            for (const auto& row : std::as_const(order->OrderDetail)) {
                if (row && row->OrderDetailId.compare(self->facts_.selectedRow->OrderDetailId, Qt::CaseInsensitive) == 0)
                    self->facts_.selectedRow = row;
            }
            // An entry of an older version does not name the order's number.
            if (self->orderNumber_ <= 0)
                self->orderNumber_ = order->OrderNumber;
            // The receipt is printed from the order as it was paid.
            order->payments = self->payments_;
            order->totalPayed = self->totalPayed_;
            order->change = self->change_;
            if (self->record_) {
                order->workOrderSale = self->record_->workOrderSale;
                order->AllowSendToHealthInsurance = self->record_->AllowSendToHealthInsurance;
            }
            if (self->lotteryCode_)
                StateController::shared().lotteryCode = self->lotteryCode_;
            next();
        });
    });
}

// ---- Ending -----------------------------------------------------------------------------------------------

void WorkOrderDeliverySale::giveUp(bool keepInJournal)
{
    if (keepInJournal) {
        // Kept for the next login: its payments are still to be saved, not the user's to settle
        // (nor its card payments to record by hand).
        journalId_.clear();
        StateController::shared().lotteryCode.reset();
        closing_ = false;
        Q_EMIT stopped();
        if (!fromJournal_ && screen_)
            workorderreturn::returnToWorkOrderDetail(screen_);
        return;
    }
    // A voucher it may have used was named when the user confirmed.
    if (const QString voucher = voucherToRestore(); !voucher.isEmpty())
        qWarning().noquote() << "A delivery whose order's voucher may have been used was given up:" << journalId_ << voucher;
    // What it took stays named for the day close, so that the drawer's count is explained.
    const QString givenUp = workorderpayments::noteGivenUp(givenUpSale());
    WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("Sale"), journalId_));
    WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("OrderVoucher"), journalId_));
    dropJournal();
    if (printRun_)
        printRun_->release();
    checkUnregisteredPayments(givenUp);
}

workorderpayments::GivenUpSale WorkOrderDeliverySale::givenUpSale() const
{
    workorderpayments::GivenUpSale sale{.journalId = journalId_, .paidAt = paidAt_, .transactionNumber = transactionNumber_,
                                        .orderSale = givenupsales::OrderSale::Delivery, .orderNumber = orderNumber_,
                                        .payments = payments_, .change = change_};
    // Printed without a printer set up is sold without a receipt: none came out.
    if (printed_ && printSent_) {
        sale.document = givenupsales::Document::Receipt;
        const auto record = record_ ? record_->workOrderSale : nullptr;
        if (record && record->ReceiptFiscalNumber > 0)
            sale.documentNumber = QString::number(record->ReceiptFiscalNumber);
    }
    return sale;
}

void WorkOrderDeliverySale::checkUnregisteredPayments(const QString& givenUp)
{
    for (const auto& payment : std::as_const(payments_)) {
        if (payment && workorderpayments::isUnregisteredCardPayment(*payment))
            electronicPayments_.append(payment);
    }
    QPointer<WorkOrderDeliverySale> self(this);
    const auto leave = [self] {
        if (!self)
            return;
        StateController::shared().lotteryCode.reset();
        self->closing_ = false;
        Q_EMIT self->stopped();
        if (self->screen_)
            workorderreturn::returnToWorkOrderDetail(self->screen_);
    };
    if ((givenUp.isEmpty() && electronicPayments_.isEmpty()) || !screen_) {
        leave();
        return;
    }
    Util::showWarningAlert(screen_, givenUp.isEmpty() ? localized(QStringLiteral("ElectronicPaymentsNotRegistred")) : givenUp, leave);
}

void WorkOrderDeliverySale::askRetry(const QString& title, const QString& message, std::function<void()> retry,
                                     std::function<void()> other, const QString& otherTitle, bool otherFirst)
{
    workorderpayments::askRetry(screen_, this, title, message,
                                {otherTitle, otherFirst ? AlertAction::Style::Default : AlertAction::Style::Destructive,
                                 std::move(other)},
                                std::move(retry), otherFirst);
}

// ---- The journal ----------------------------------------------------------------------------------------

void WorkOrderDeliverySale::writeJournal()
{
    QJsonObject extra{{journalRowKey, facts_.selectedRow ? facts_.selectedRow->OrderDetailId : QString()},
                      {journalGroupKey, facts_.deliveredGroupId},
                      {journalPaidKey, totalPayed_},
                      {journalChangeKey, change_}};
    if (lotteryCode_)
        extra.insert(journalLotteryKey, *lotteryCode_);
    extra.insert(journalVoucherSentKey, voucherSent_);
    extra.insert(journalVoucherUsedKey, voucherUsed_);
    // Only while its receipt may be out: another sale's print may have noted its first later
    // read in the entry meanwhile, which is kept.
    if (printed_ || !printSent_)
        takings_.reset();
    journaltakings::takeLaterRead(takings_, journalId_);
    journaltakings::write(extra, takings_);
    workorderpayments::writeJournal({.journalId = journalId_, .kind = journalKind, .paidAt = paidAt_, .sendDays = sendDays_,
                                     .printed = printed_, .printSent = printSent_, .receiptNumbersRecorded = printed_,
                                     .transactionNumber = transactionNumber_, .amount = facts_.amount, .payments = payments_,
                                     .record = record_ ? toJSONObject(*record_) : QJsonObject(), .orderId = orderId_,
                                     .orderNumber = orderNumber_,
                                     .extra = extra});
}

void WorkOrderDeliverySale::dropJournal()
{
    workorderpayments::dropJournal(journalId_);
}
