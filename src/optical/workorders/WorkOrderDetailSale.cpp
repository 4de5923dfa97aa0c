// The detail screen's road to the customer: delivery (the checks before payment, the payment
// screens with the advance already paid as a row, then the closing of WorkOrderDeliverySale),
// assembly (the preparation screen), the advance and SMS buttons, the two reports and the
// receipt lottery's code.
#include "optical/workorders/WorkOrderDetailViewContoller.h"

#include "optical/workorders/PayAdvenceViewController.h"
#include "optical/workorders/PrepareViewController.h"
#include "optical/workorders/WorkOrderDeliverySale.h"
#include "optical/workorders/WorkOrderSMSViewController.h"
#include "optical/workorders/WorkOrderScreenParts.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/AlertTextField.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "records/Contact.h"
#include "records/DocumentRecords.h"
#include "records/PaymentServiceRecords.h"
#include "records/PrescriberRecords.h"
#include "records/PromotionRecords.h"
#include "records/SaleEnums.h"
#include "records/Report.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderDetail.h"
#include "ui/ScreenHelpers.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Joined directly to each sentence lotteryRefusal returns, which is why those sentences end with a
// space.
const QString lotteryRefusalTail = QStringLiteral("Cancella il codice della lotteria prima di effettuare la vendita.");

}

// ---- Delivery and assembly ------------------------------------------------------------------------

void WorkOrderDetailViewContoller::deliverButton_Click()
{
    checkDelivery();
}

void WorkOrderDetailViewContoller::assembleButton_Click()
{
    checkAssembly();
}

// Gate in front of delivery, assembly and the advance. For a saved order next runs later, from the
// back office's reply, so a caller can't count on it having run when this returns, and next must
// check for itself that the screen still exists.
void WorkOrderDetailViewContoller::whenOrderUnchanged(std::function<void()> next)
{
    // A new order skips the question, and next runs before this method returns.
    if (isNew) {
        next();
        return;
    }
    // The reply can come after the screen is closed; the QPointer is null by then and the reply is
    // dropped.
    QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().getWorkOrderModifyTime([self, next = std::move(next)](std::optional<QDateTime> time) {
        if (!self)
            return;
        // When the time received does not pass, next is discarded. The user gets the alert and has
        // to press the button again.
        if (!self->checkOrderUnchanged(time)) {
            Util::showNotAllowedAlert(self, localized(QStringLiteral("OrderChanged")));
            return;
        }
        next();
    });
}

// A true result means the user is already being led through a kept sale, so callers must stop
// there and start no payment of their own.
bool WorkOrderDetailViewContoller::offerKeptSale()
{
    // With no order, a new one, or a delivery that is closing right now, the answer is false and
    // the caller carries on.
    const std::shared_ptr<WorkOrder> current = order();
    // The delivery being closed here is its own: it ends before anything else is paid.
    if (!current || isNew || (deliverySale_ && deliverySale_->isClosing()))
        return false;
    QPointer<WorkOrderDetailViewContoller> self(this);
    // Taken on, or left for later: the order is read again as the back office has it now.
    return advancerecovery::offerKeptSale(this, current->OrderId, [self] {
        if (self)
            self->loadOrder();
    });
}

// The steps run in a fixed order: a kept sale first, then the voucher rule on the rows in memory,
// then the question to the back office, and only after its reply startDeliverySale.
void WorkOrderDetailViewContoller::checkDelivery()
{
    const std::shared_ptr<WorkOrder> current = order();
    if (!current)
        return;
    // A paid delivery or advance of the order kept unfinished is finished first: the customer
    // does not pay again.
    if (offerKeptSale())
        return;
    // With a voucher, one unticked row is enough to refuse: three rows with two ticked show the
    // message and nothing is asked of the back office. Null rows are skipped, and a missing or
    // empty code leaves the ticks to openDeliveryPayment.
    if (current->VoucherCode && !current->VoucherCode->isEmpty()) {
        for (const auto& row : std::as_const(current->OrderDetail)) {
            if (row && !row->isChecked) {
                // An order that carries a voucher is delivered only as a whole.
                Util::showAlert(this, localized(QStringLiteral("WorkOrderDetailViewControllerDeliverButtonMessage")), Util::kAppTitle);
                return;
            }
        }
    }
    QPointer<WorkOrderDetailViewContoller> self(this);
    whenOrderUnchanged([self] {
        if (self)
            self->startDeliverySale();
    });
}

// Goes through the same change check as a delivery, but offers no kept sale and does not look at
// the voucher, since the preparation screen is opened without a payment.
void WorkOrderDetailViewContoller::checkAssembly()
{
    QPointer<WorkOrderDetailViewContoller> self(this);
    whenOrderUnchanged([self] {
        if (self)
            self->openPreparation();
    });
}

void WorkOrderDetailViewContoller::openPreparation()
{
    const std::shared_ptr<WorkOrder> current = order();
    if (!current)
        return;
    const auto setup = SettingsController::shared().storeSetupSettings();
    // The name is compared in upper case, so its spelling in the settings may vary in case. When
    // no setup is loaded the chain's rule is skipped and the screen opens.
    if (setup && setup->clientName.toUpper() == QLatin1String("VINTOR!")) {
        // The chain's stores prepare a pair only once both its lenses came in (states 6 and 7).
        if (!parentDetailId)
            return;
        // Only the lens rows under the chosen parent count; lenses of other pairs in the order are
        // passed over. With the right lens in state 7 and the left in state 5, the left one stops
        // the preparation. A parent without lens rows passes.
        for (const auto& row : std::as_const(current->OrderDetail)) {
            if (!row || !row->ParentOrderDetailId || *row->ParentOrderDetailId != *parentDetailId)
                continue;
            if ((row->RowType == QStringLiteral("LNR") || row->RowType == QStringLiteral("LNL")) && row->SaleState != 6
                && row->SaleState != 7) {
                Util::showNotAllowedAlert(this, localized(QStringLiteral("WorkOrderDetailDeliveryValidationMessage")));
                return;
            }
        }
    }
    // The cast gives null when no screen was created, and the next check covers that together with
    // a missing navigation controller.
    auto* preparation = qobject_cast<PrepareViewController*>(workorderscreen::instantiate(this, QStringLiteral("prepareViewController")));
    if (!preparation || !navigationController()) {
        delete preparation;
        return;
    }
    // The screen gets the same order object as this one, not a copy, so changes made to it there
    // are seen here too.
    preparation->workOrder = current;
    preparation->parentDetailId = parentDetailId;
    navigationController()->pushViewController(preparation, true);
}

void WorkOrderDetailViewContoller::advanceButton_Click()
{
    // Comes before the change check for the same reason as in checkDelivery: an earlier paid sale
    // has to be settled before new money is taken.
    if (offerKeptSale())
        return;
    QPointer<WorkOrderDetailViewContoller> self(this);
    whenOrderUnchanged([self] {
        // The navigation controller is looked up when the reply arrives, not when the button is
        // pressed, because the screen may have left the stack in between.
        if (!self || !self->navigationController())
            return;
        if (ViewController* advance = workorderscreen::instantiate(self, QStringLiteral("PayAdvenceViewController")))
            self->navigationController()->pushViewController(advance, true);
    });
}

void WorkOrderDetailViewContoller::btSendSMS_Click()
{
    const std::shared_ptr<WorkOrder> current = order();
    if (!current)
        return;
    // With no parent row chosen an empty id is passed instead of a row's.
    workordersms::askThenOpen(this, *current, parentDetailId.value_or(QString()), this);
}

void WorkOrderDetailViewContoller::smsFinished()
{
    // Pops only when another screen lies on top. Without the comparison, a finish reported while
    // this screen is on top would close the order itself.
    if (navigationController() && navigationController()->topViewController() != this)
        navigationController()->popViewController(true);
}

// ---- The sale: before the payments -------------------------------------------------------------------

void WorkOrderDetailViewContoller::startDeliverySale()
{
    // Runs after the change check, and decides whether the health insurance question comes before
    // the payment. Each path that goes on ends in openDeliveryPayment.
    const std::shared_ptr<WorkOrder> current = order();
    if (!current)
        return;
    // Only the first row is looked at: if it carries glasses data, its filter category must be
    // filled in. An order with no rows, or whose first row has no glasses data, passes.
    if (!current->OrderDetail.isEmpty() && current->OrderDetail.first() && current->OrderDetail.first()->orderDetailGlasses) {
        const std::optional<QString>& filter = current->OrderDetail.first()->orderDetailGlasses->FilterCategory;
        if (!filter || filter->isEmpty()) {
            Util::showNotAllowedAlert(this, localized(QStringLiteral("FilterCategoryIsMandatory")));
            return;
        }
    }
    // The sale is made for the selected row; the buttons are only enabled with one.
    if (!selectedOrderDetail)
        return;
    // A row that can't be sent to health insurance goes straight to payment, without a fiscal code
    // check and without touching AllowSendToHealthInsurance.
    if (!current->canSendDetailToHealthInsurance(*selectedOrderDetail)) {
        openDeliveryPayment();
        return;
    }
    // A missing contact or code becomes an empty string, which is still put through the check
    // rather than skipping it.
    const QString fiscalCode = current->contact && current->contact->FiscalCode ? *current->contact->FiscalCode : QString();
    QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().validateFiscalCodeCheckDigit(fiscalCode, [self](bool valid) {
        if (!self)
            return;
        // Shared by the three buttons that go on. The answer has to be stored before the payment
        // opens, because openDeliveryPayment runs the lottery rules and they read it: a Yes
        // together with a lottery code is refused there.
        const auto pay = [self](std::optional<bool> send) {
            if (!self)
                return;
            if (const std::shared_ptr<WorkOrder> current = order())
                current->AllowSendToHealthInsurance = send;
            self->openDeliveryPayment();
        };
        AlertController* alert = nullptr;
        // A valid code stores true or false according to the button. An invalid one offers no
        // choice about sending, only whether to go on at all.
        if (valid) {
            alert = new AlertController(localized(QStringLiteral("Information")),
                                        localized(QStringLiteral("Do you want to send the receipt to Health Insurance?")));
            alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [pay] { pay(true); });
            alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [pay] { pay(false); });
        } else {
            alert = new AlertController(localized(QStringLiteral("Warning")),
                                        localized(QStringLiteral("Fiscal code is invalid.\nThe receipt will not be sent to Health Insurance")));
            // Going on with an invalid code empties the answer instead of storing false. The
            // lottery rules treat the empty value as not sent.
            alert->addAction(localized(QStringLiteral("Continue anyway")), AlertAction::Style::Default, [pay] { pay(std::nullopt); });
            alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [] {});
        }
        self->present(alert, true);
    });
}

// Returns the first rule broken, or an empty string when the order may take part. The rules are
// tried in order, so an order that breaks two of them shows just the earlier message.
QString WorkOrderDetailViewContoller::lotteryRefusal(const WorkOrder& order)
{
    // The comparison is made in cents: a total of 99 cents is refused, 100 cents passes.
    if (Money::fromAmountOr(order.NetValueVatIncluded) < Money::fromCents(100))
        return QStringLiteral("Valore totale scontrino deve essere maggiore di 1 EUR per participare alla lotteria! ");
    // An order without a contact, or a contact whose kind is not recorded, is not refused here.
    if (order.contact && order.contact->IsLegalPerson.value_or(false))
        return QStringLiteral("Il contatto associato alla vendita deve essere una persona individuale! ");
    if (order.AllowSendToHealthInsurance.value_or(false))
        return QStringLiteral("Non e possibile partecipare alla lotteria se lo scontrino viene inviato alla sistema Tessera Sanitaria! ");
    return {};
}

// Shows the refusal itself, so a caller only has to stop on false. With no order there is nothing
// to refuse and the result is true.
bool WorkOrderDetailViewContoller::checkLotteryRules()
{
    const std::shared_ptr<WorkOrder> current = order();
    const QString refusal = current ? lotteryRefusal(*current) : QString();
    if (refusal.isEmpty())
        return true;
    Util::showNotAllowedAlert(this, refusal + lotteryRefusalTail);
    return false;
}

// Null has two meanings: no advance is held, or the store has no payment type to carry it.
// openDeliveryPayment tells them apart by looking at the advance total again.
std::shared_ptr<Payment> WorkOrderDetailViewContoller::makeAdvancePayment(Money delivered)
{
    const std::shared_ptr<WorkOrder> current = order();
    const Money advance = current ? Money::fromAmountOr(current->advancePaidTotal()) : Money();
    if (!current || !advance.isPositive())
        return nullptr;
    std::shared_ptr<PaymentType> advanceType;
    for (const auto& type : std::as_const(StateController::shared()._paymentType)) {
        if (type && type->Code == QLatin1String("ADV")) {
            advanceType = type;
            break;
        }
    }
    if (!advanceType)
        return nullptr;
    // The row takes the smaller of the two sums. An advance of 80 against a delivery of 50 gives
    // 50; an advance of 30 against the same delivery gives 30 and leaves 20 to pay.
    const Money amount = Money::min(advance, delivered).clampedTo(advance);
    // The type is copied, so that changes made through this payment don't reach the list shared by
    // the whole program.
    auto payment = Payment::initWithPaymentType(std::make_shared<PaymentType>(*advanceType), amount.amount());
    payment->paymentTypeId = advanceType->PosPaymentTypeId;
    payment->name = advanceType->Name;
    return payment;
}

// Everything that can refuse the delivery comes before the old sale is replaced. After that the
// order matters: the new sale must exist before it can take on left card charges, and those must
// be known before the amount still to pay and the screens to open can be settled.
void WorkOrderDetailViewContoller::openDeliveryPayment()
{
    StateController& state = StateController::shared();
    const std::shared_ptr<WorkOrder> current = order();
    NavigationController* navigation = navigationController();
    if (!current || !selectedOrderDetail || !navigation)
        return;
    // The lottery rules count only when the lottery is enabled and a code is held.
    if (state.isLotteryEnabled() && state.lotteryCode && !checkLotteryRules())
        return;
    // A sale that is closing must not be replaced: further down the existing one has its charges
    // dropped and is scheduled for deletion.
    if (deliverySale_ && deliverySale_->isClosing())
        return;
    // One sale records one tree, or every tree at the order's total; other ticks deliver nothing
    // (the deliver button is off for them).
    const WorkOrderDeliverySale::Ticked ticked = WorkOrderDeliverySale::tickedRows(*current, selectedOrderDetail.get());
    if (ticked != WorkOrderDeliverySale::Ticked::OneTree && ticked != WorkOrderDeliverySale::Ticked::WholeOrder)
        return;
    const bool everyRow = ticked == WorkOrderDeliverySale::Ticked::WholeOrder;
    // A whole order is charged at the order's own total, not at a sum of its rows; a single tree
    // at the net value of the selected row.
    const Money total = Money::fromAmountOr(everyRow ? current->NetValueVatIncluded
                                                     : selectedOrderDetail->NetRowValueVatIncluded);
    // Used only when there is no advance row. A positive advance without a row has been refused by
    // then, so nothing that still needs subtracting is lost.
    const Money remaining = total - Money::fromAmountOr(current->advancePaidTotal());
    // The advance row is reckoned before anything is pushed: a negative amount opens nothing.
    const std::shared_ptr<Payment> advance = makeAdvancePayment(total);
    // An advance held that no payment type can carry would be asked again in full: nothing
    // opens until the store has the advance's type.
    if (!advance && Money::fromAmountOr(current->advancePaidTotal()).isPositive()) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("AdvanceWithoutPaymentType")));
        return;
    }
    // What is left once the advance row is counted. A total of 200 with 50 paid ahead gives a row
    // of 50 and 150 to pay; a total of 40 with the same 50 gives a row of 40 and nothing to pay.
    const Money amount = advance ? total - Money::fromAmountOr(advance->amount.value_or(0)) : remaining;
    if (amount.isNegative()) {
        Util::showNotAllowedAlert(this, QStringLiteral("You can not have the receipt with the negative value"));
        return;
    }
    ViewController* summary = workorderscreen::instantiate(this, QStringLiteral("paymentViewController"));
    if (!summary)
        return;
    // The full total, with the advance still in it, because the advance is listed among the
    // payments. Passing the reduced amount would count it twice.
    summary->setProperty("totalValueToPay", total.amount());
    // The summary answers to this screen, whose payment methods further down hand the calls on to
    // deliverySale_.
    summary->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    summary->setProperty("ticketType", int(TicketType::Receipt));
    summary->setProperty("receiptType", int(ReceiptType::WorkOrder));
    deliveryAmount_ = total.amount();
    WorkOrderDeliverySale::Facts facts;
    facts.isNew = isNew;
    facts.selectedRow = selectedOrderDetail;
    // Tells the sale what is delivered: the order's id when every row goes, otherwise the id of
    // the selected row.
    facts.deliveredGroupId = everyRow ? current->OrderId : selectedOrderDetail->OrderDetailId;
    facts.amount = total.amount();
    if (deliverySale_) {
        // Never paid: its card charges stay in the journal, for the new sale to take on.
        deliverySale_->dropCardCharges();
        // Deletion waits for the event loop, so a sale that still has a call on the stack is not
        // destroyed in the middle of it.
        deliverySale_->deleteLater();
    }
    deliverySale_ = new WorkOrderDeliverySale(this, facts);
    // The handler below reads the sale that sent the signal, not deliverySale_, which may point to
    // a newer one by then.
    const QPointer<WorkOrderDeliverySale> sale(deliverySale_);
    // A stopped sale hands its electronic payments back to the screen before the lottery code is
    // cleared; the saved handler below does not take them over.
    connect(deliverySale_, &WorkOrderDeliverySale::stopped, this, [this, sale] {
        if (sale)
            electronicPayments = sale->electronicPayments();
        clearLotteryCode();
        // Already on top (nothing to pop back from): the order is read again here.
        if (navigationController() && navigationController()->topViewController() == this)
            loadOrder();
    });
    connect(deliverySale_, &WorkOrderDeliverySale::saved, this, [this] {
        clearLotteryCode();
        if (navigationController() && navigationController()->topViewController() == this)
            loadOrder();
    });
    // The card charges an earlier delivery or advance of the order left unpaid come along
    // (after a Back, or from before a restart): those never answered are asked about before
    // the next card, those approved are among the payments again.
    QList<std::shared_ptr<Payment>> payments;
    if (advance)
        payments.append(advance);
    // Approved charges come off the amount one by one. With 150 to pay and one approved card of
    // 100, the entry screen asks for 50; with an approved card of 150 nothing is left and only the
    // summary opens.
    Money left = amount;
    for (const auto& approved : deliverySale_->takeLeftCardCharges(current->OrderId)) {
        payments.append(approved);
        left -= Money::fromAmountOr(approved->amount.value_or(0));
    }
    if (!payments.isEmpty())
        summary->setProperty("payments", QVariant::fromValue(payments));
    // Covers zero and also approved charges above the amount, so the entry screen is not opened
    // with nothing to collect.
    if (!left.isPositive()) {
        navigation->pushViewController(summary, true);
        return;
    }
    ViewController* entry = workorderscreen::instantiate(this, QStringLiteral("newPaymentViewController"));
    if (!entry) {
        // The charges were already taken on by the new sale, so they are let go again before
        // giving up. The summary was not pushed and has no other owner to rely on here, so it is
        // deleted by hand.
        deliverySale_->dropCardCharges();
        delete summary;
        return;
    }
    // The entry screen answers to the summary, not to this screen, and starts from the same
    // payments the summary was given.
    entry->setProperty("delegate", QVariant::fromValue<QObject*>(summary));
    entry->setProperty("payments", summary->property("payments"));
    entry->setProperty("remainingValueToPay", left.amount());
    entry->setProperty("ticketType", int(TicketType::Receipt));
    // The summary goes in first and without animation, so it lies beneath the entry screen and
    // going back from there leads to it.
    navigation->pushViewController(summary, false);
    navigation->pushViewController(entry, true);
}

// ---- The sale: after the payments ----------------------------------------------------------------------

void WorkOrderDetailViewContoller::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double, double,
                                                     double totalValuePayed, double change)
{
    // The sums before the paid total are left unnamed and unused; the sale gets the payments, the
    // total paid and the change. A call that comes before any sale was made is ignored.
    if (!deliverySale_)
        return;
    deliverySale_->paymentsCompleted(std::move(payments), totalValuePayed, change);
}

bool WorkOrderDetailViewContoller::noteCardCharge(const CardChargeNote& note)
{
    // With no sale there is nothing to note the charge in, and the answer is true; otherwise the
    // sale's own answer is passed on.
    return !deliverySale_ || deliverySale_->noteCardCharge(note);
}

QList<CardChargeNote> WorkOrderDetailViewContoller::notedCardCharges() const
{
    return deliverySale_ ? deliverySale_->notedCardCharges() : QList<CardChargeNote>();
}

void WorkOrderDetailViewContoller::paymentStateReset()
{
    // Once the closing holds paid payments it ends the sale itself.
    if (deliverySale_ && deliverySale_->isClosing())
        return;
    // The sale object stays after its charges are dropped. The next openDeliveryPayment finds it
    // and replaces it.
    if (deliverySale_)
        deliverySale_->dropCardCharges();
    clearLotteryCode();
    returnToWorkOrderDetail(this);
}

// ---- Reports ---------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::paymentButton_Click()
{
    askPrintQuestion();
}

void WorkOrderDetailViewContoller::askPrintQuestion()
{
    QPointer<WorkOrderDetailViewContoller> self(this);
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("PrintQuestion")));
    alert->addAction(localized(QStringLiteral("Work Order")), AlertAction::Style::Default, [self] {
        if (self)
            self->openWorkOrderReport();
    });
    alert->addAction(localized(QStringLiteral("Conformity")), AlertAction::Style::Default, [self] {
        if (self)
            self->openConformityReport();
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [] {});
    present(alert, true);
}

// Both reports end here. The file name goes to the viewer as a property, while the readable title
// is set on the screen itself.
void WorkOrderDetailViewContoller::openReport(const QString& document, const QString& fileName, const QString& title)
{
    NavigationController* navigation = navigationController();
    // The viewer is created only when there is a navigation controller to push it on, so none is
    // left without an owner.
    ViewController* viewer = navigation ? workorderscreen::instantiate(this, QStringLiteral("documentDetailViewController")) : nullptr;
    if (!viewer)
        return;
    const std::shared_ptr<WorkOrder> current = order();
    viewer->setProperty("contact", QVariant::fromValue(current ? current->contact : nullptr));
    viewer->setProperty("binaryData", document);
    viewer->setProperty("viewTitle", fileName);
    viewer->setTitle(title);
    navigation->pushViewController(viewer, true);
}

namespace {

// A report that failed, or came without a document, opens no viewer: its message says why.
bool workOrderReportUsable(ViewController* screen, const std::shared_ptr<ReportResult>& result)
{
    // A result code of zero is not enough: the document must also have content, or the viewer
    // would open with nothing to show.
    if (result && result->resultCode == 0 && !result->document.isEmpty())
        return true;
    // A missing result and one with an empty message both fall back to the general text.
    const QString message = result && !result->errorMessage.isEmpty() ? result->errorMessage
                                                                       : localized(QStringLiteral("An error has occured.\nPlease try again!"));
    Util::showAlert(Util::kAppTitle, message, screen);
    return false;
}

}

void WorkOrderDetailViewContoller::openWorkOrderReport()
{
    const std::shared_ptr<WorkOrder> current = order();
    if (!current)
        return;
    auto request = std::make_shared<WorkOrderReportRequest>();
    request->orderId = QUuid(current->OrderId);
    QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().getWorkOrderReport(request, [self](std::shared_ptr<WorkOrderReportResult> result) {
        if (self && workOrderReportUsable(self, result))
            self->openReport(result->document, QStringLiteral("WorkOrderReport.pdf"), QStringLiteral("WorkOrder Report"));
    });
}

void WorkOrderDetailViewContoller::openConformityReport()
{
    // Only a top-level row of type GL has a conformity report. A lens row under it is refused by
    // its parent id, even though it belongs to the same glasses.
    if (!selectedOrderDetail || selectedOrderDetail->ParentOrderDetailId || selectedOrderDetail->RowType != QStringLiteral("GL")) {
        Util::showAlert(this, localized(QStringLiteral("GlassesNotSelected")), Util::kAppTitle);
        return;
    }
    auto request = ConformityReportRequest::init();
    request->orderDetailId = QUuid(selectedOrderDetail->OrderDetailId);
    QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().getConformityReport(request, [self](std::shared_ptr<ReportResult> result) {
        if (self && workOrderReportUsable(self, result))
            self->openReport(result->document, QStringLiteral("Conformity.pdf"), QStringLiteral("Conformity Report"));
    });
}

// ---- The receipt lottery's code ------------------------------------------------------------------------

void WorkOrderDetailViewContoller::askLotteryCode()
{
    QPointer<WorkOrderDetailViewContoller> self(this);
    auto* alert = new AlertController(QStringLiteral("Codice Lotteria"), QStringLiteral("Inserisci il codice lotteria"));
    // The field starts with the code already held, so Ok without typing keeps it, and emptying the
    // field removes it.
    alert->addTextField([](AlertTextField* field) { field->setText(StateController::shared().lotteryCode.value_or(QString())); });
    alert->addAction(localized(QStringLiteral("Ok")), AlertAction::Style::Default, [self, alert] {
        if (!self)
            return;
        // The text is read when Ok is pressed. Should the alert have no field, an empty text is
        // passed on and takeLotteryCode clears the code.
        const QList<AlertTextField*> fields = alert->textFields();
        self->takeLotteryCode(fields.isEmpty() || !fields.first() ? QString() : fields.first()->text());
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [] {});
    alertLotteryCode = alert;
    present(alert, true);
}

void WorkOrderDetailViewContoller::takeLotteryCode(const QString& typed)
{
    // Spaces around the code are dropped before counting, so eight characters with a space after
    // them are accepted. Seven are refused, and a code held from before stays. Only the length is
    // checked, not the characters.
    const QString code = typed.trimmed();
    if (code.isEmpty())
        clearLotteryCode();
    else if (code.size() == 8)
        setLotteryCode(code);
    else
        Util::showNotAllowedAlert(this, QStringLiteral("Codice lotteria deve avere 8 caratteri!"));
}

void WorkOrderDetailViewContoller::showLotteryLabel()
{
    // The label's object name marks the work as done, so a repeated call adds no second label. The
    // name looked up here must match the one set below.
    if (!tfLotteryCode || tfLotteryCode->findChild<QLabel*>(QStringLiteral("lotteryLabel")))
        return;
    const QString text = QStringLiteral(" Codice Lotteria");
    auto* label = new QLabel(text, tfLotteryCode);
    label->setObjectName(QStringLiteral("lotteryLabel"));
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(199, 199, 204); background: transparent; border: none;"));
    // Measured with the same font the label was given; another font would give a width that cuts
    // the text or leaves a gap.
    const int width = QFontMetrics(font).horizontalAdvance(text);
    label->setFixedSize(width, tfLotteryCode->height());
    label->move(2, 0);
    // Typed text starts to the right of the label. For a label 90 wide, which ends at 92, the
    // margin is 94 and the field is fixed at 226, leaving 132 beside it.
    tfLotteryCode->setTextMargins(width + 4, 0, 0, 0);
    // Room for the label and a whole code beside it.
    tfLotteryCode->setMinimumWidth(width + 136);
    tfLotteryCode->setMaximumWidth(width + 136);
    tfLotteryCode->setPlaceholderText(QString());
}

void WorkOrderDetailViewContoller::styleLotteryControls()
{
    const QString look = QStringLiteral("border: 1px solid lightgray; border-radius: 10px; background-color: white;");
    // Either control may be missing, and the other is still styled.
    for (QWidget* control : {static_cast<QWidget*>(btLotteryCode.data()), static_cast<QWidget*>(tfLotteryCode.data())}) {
        if (!control)
            continue;
        const bool field = control == tfLotteryCode.data();
        // The class name in front limits the style to controls of that class, so the border does
        // not spread to the label lying inside the field.
        control->setStyleSheet(QStringLiteral("%1 { %2 color: %3; font-size: %4px; }")
                                   .arg(QString::fromLatin1(control->metaObject()->className()), look,
                                        field ? QStringLiteral("black") : QStringLiteral("#007AFF"),
                                        field ? QStringLiteral("15") : QStringLiteral("17")));
        // The shadow is added once. Setting a new effect on each call would make Qt delete the one
        // in place and build it again for nothing.
        if (!qobject_cast<QGraphicsDropShadowEffect*>(control->graphicsEffect())) {
            auto* shadow = new QGraphicsDropShadowEffect(control);
            shadow->setColor(QColor(0, 0, 0, 128));
            shadow->setOffset(0, 1);
            shadow->setBlurRadius(10);
            control->setGraphicsEffect(shadow);
        }
    }
}
