#include "optical/workorders/WorkOrderDeliverySale.h"

#include "optical/workorders/WorkOrderPayments.h"
#include "optical/workorders/WorkOrderReturn.h"

#include "backoffice/NetworkController.h"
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
#include "backoffice/WriteRoad.h"
#include "sale/SavedSaleLookup.h"
#include "ui/ScreenHelpers.h"


namespace {

const QString deliverySaveFailedKey = QStringLiteral("Could not save the transaction, check your connection and try again later.");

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

WorkOrderDeliverySale::~WorkOrderDeliverySale() = default;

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
        if (payment && payment->paymentType && payment->paymentType->Code == QLatin1String("ADV"))
            used += Money::fromAmountOr(payment->amount.value_or(0));
    }
    return used;
}

// ---- After the payments -------------------------------------------------------------------------

void WorkOrderDeliverySale::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double totalPayed, double change)
{
    if (closing_ || !facts_.selectedRow)
        return;
    closing_ = true;
    payments_ = std::move(payments);
    totalPayed_ = totalPayed;
    change_ = change;
    paidAt_ = Clock::now();
    journalId_ = PendingSalesJournal::newId();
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
    StateController::shared().getWorkOrderModifyTime([self](std::optional<QDateTime> time) {
        if (!self || !self->screen_)
            return;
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
            self->askRetry(localized(QStringLiteral("No network connection!")),
                           localized(QStringLiteral("Check your internet settings and try again")),
                           [self] { self->withTransactionNumber(); }, [self] { self->giveUp(); }, localized(QStringLiteral("Cancel")),
                           false);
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
    if (!order || !order->VoucherCode || order->VoucherCode->isEmpty() || !order->VoucherValue) {
        withCountryVats();
        return;
    }
    QPointer<WorkOrderDeliverySale> self(this);
    StateController::shared().tryUseVoucher([self](std::shared_ptr<UseVoucherResult> reply) {
        if (!self || !self->screen_)
            return;
        AlertController* alert = nullptr;
        if (!reply) {
            NetworkController::showNoConnectionAlert(self->screen_);
            // A voucher refused ends the sale before its receipt: the payments are the user's.
            self->giveUp();
            return;
        }
        if (reply->shouldVoucherBeUnlocked && !reply->isVoucherUnlocked)
            alert = Util::showNotAllowedAlert(self->screen_, localized(QStringLiteral("ErrorUnlockVoucher")));
        else if (!reply->isVoucherRedeemed)
            alert = Util::showNotAllowedAlert(self->screen_, localized(QStringLiteral("ErrorRedeemVoucher")));
        if (alert) {
            QObject::connect(alert, &AlertController::dismissed, self, [self] {
                if (self)
                    self->giveUp();
            });
            return;
        }
        self->withCountryVats();
    });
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
        self->askRetry(localized(QStringLiteral("Something went wrong")), localized(QStringLiteral("Receipt not printed!")),
                       [self] { self->withCountryVats(); }, [self] { self->giveUp(); }, localized(QStringLiteral("Cancel")), false);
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
    if (!printRun_)
        printRun_ = FiscalPrintRun::create();
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    const std::optional<QString> parent = facts_.deliveredGroupId;
    FiscalPrintRun::Job job = [order, parent](IPrinter& printer, IPrinter::PrintCompletion done) {
        StateController& state = StateController::shared();
        state.receiptFiscalNumber = 0;
        state.zReportNumber = 0;
        printer.printWorkOrderSaleReceipt(order, parent, std::move(done));
    };
    QPointer<WorkOrderDeliverySale> self(this);
    printRun_->run(QPointer<ViewController>(screen_), job, [self](FiscalPrintRun::Result result) {
        if (!self)
            return;
        switch (result) {
        case FiscalPrintRun::Result::Printed:
        case FiscalPrintRun::Result::PrintedWithoutNumbers:
            self->receiptPrinted(result == FiscalPrintRun::Result::Printed);
            return;
        case FiscalPrintRun::Result::NoReply:
            logDeliveryPrint(QStringLiteral("Error print.No network connection!"));
            self->showPrintFailure();
            return;
        case FiscalPrintRun::Result::NotPrinted:
            logDeliveryPrint(QStringLiteral("Error print.Receipt not printed!"));
            self->showPrintFailure();
            return;
        }
    });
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
    printed_ = true;
    writeJournal();
    saveDeliveryTransaction();
}

void WorkOrderDeliverySale::showPrintFailure()
{
    // A receipt whose print went unanswered may have come out: on Cancel it stays in the journal
    // and is offered again after the next login.
    QPointer<WorkOrderDeliverySale> self(this);
    askRetry(localized(QStringLiteral("Something went wrong")), localized(QStringLiteral("Receipt not printed!")),
             [self] { self->printDeliveryReceipt(); },
             [self] { self->giveUp(self->printRun_ && self->printRun_->unresolved()); }, localized(QStringLiteral("Cancel")),
             false);
}

// ---- Saving ---------------------------------------------------------------------------------------------

void WorkOrderDeliverySale::saveDeliveryTransaction()
{
    if (const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder)
        order->cutToDelivery(facts_.deliveredGroupId);
    sendDays_.append(Clock::now().date());
    writeJournal();
    QPointer<WorkOrderDeliverySale> self(this);
    StateController::shared().saveWorkOrderTransaction(record_, [self](std::shared_ptr<TransactionResponse> reply) {
        if (!self)
            return;
        if (!reply) {
            self->saveAnswered(-1, {}, {}, 0);
            return;
        }
        self->saveAnswered(reply->resultCode,
                           reply->resultCode == 2 ? reply->resultMessage + QStringLiteral(" ") + reply->resultErrorDetails
                                                  : reply->resultMessage,
                           reply->transactionId, reply->transactionNumber);
    });
}

void WorkOrderDeliverySale::saveAnswered(qint64 resultCode, const QString& message, const QUuid& transactionId,
                                         qint64 transactionNumber)
{
    if (resultCode == 0) {
        deliverySaved(transactionId, transactionNumber);
        return;
    }
    // Only 0 is a save: any other code, an unknown one too, is a refusal that keeps its warning.
    saveWarning_ = resultCode == -1 ? localized(deliverySaveFailedKey) : message;
    logDeliverySave(resultCode == -1 ? deliverySaveFailedKey : message);
    showSaveFailure();
}

void WorkOrderDeliverySale::showSaveFailure()
{
    QPointer<WorkOrderDeliverySale> self(this);
    askRetry(localized(QStringLiteral("Warning")), saveWarning_, [self] { self->retrySave(); }, [self] { self->giveUp(); },
             Util::kOkTitle, true);
}

// The first send may have arrived with its answer lost: the receipts of the days it may be filed
// under tell, and a sale found there is not sent again.
void WorkOrderDeliverySale::retrySave()
{
    savedsale::SoughtSale sought;
    sought.transactionNumber = transactionNumber_.value_or(0);
    sought.cashRegister = record_->workOrderSale->CashRegister;
    sought.amount = facts_.amount;
    sought.transactionTime = record_->workOrderSale->transactionTime;
    const QList<QDate> days = WriteRoad::daysToRead(paidAt_.date(), sendDays_, Clock::now().date());
    savedsale::resendUnlessSaved(
        sought, days, this,
        [this, number = sought.transactionNumber](const QUuid& receiptId) { deliverySaved(receiptId, number); },
        [this] { saveDeliveryTransaction(); }, [this] { showSaveFailure(); });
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
    Q_EMIT saved();
    if (screen_)
        workorderreturn::returnToWorkOrderDetail(screen_);
}

// ---- Ending -----------------------------------------------------------------------------------------------

void WorkOrderDeliverySale::giveUp(bool keepInJournal)
{
    if (keepInJournal)
        journalId_.clear();
    else
        dropJournal();
    if (printRun_ && !keepInJournal)
        printRun_->release();
    checkUnregisteredPayments();
}

void WorkOrderDeliverySale::checkUnregisteredPayments()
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
    if (electronicPayments_.isEmpty() || !screen_) {
        leave();
        return;
    }
    Util::showWarningAlert(screen_, localized(QStringLiteral("ElectronicPaymentsNotRegistred")), leave);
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
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    workorderpayments::writeJournal({.journalId = journalId_, .kind = journalKind, .paidAt = paidAt_, .sendDays = sendDays_,
                                     .printed = printed_, .receiptNumbersRecorded = printed_,
                                     .transactionNumber = transactionNumber_, .amount = facts_.amount, .payments = payments_,
                                     .record = record_ ? toJSONObject(*record_) : QJsonObject(),
                                     .orderId = order ? order->OrderId : QString(), .extra = {}});
}

void WorkOrderDeliverySale::dropJournal()
{
    workorderpayments::dropJournal(journalId_);
}
