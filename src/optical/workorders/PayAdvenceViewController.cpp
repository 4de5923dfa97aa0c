#include "optical/workorders/PayAdvenceViewController.h"

#include "optical/workorders/OrderCardCharges.h"
#include "optical/workorders/WorkOrderPayments.h"
#include "optical/workorders/WorkOrderPricing.h"
#include "optical/workorders/WorkOrderReturn.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/Mapper.h"
#include "records/NumberText.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "records/WorkOrderSupportRecords.h"
#include "sale/CartSnapshot.h"
#include "sale/FiscalPrintRun.h"
#include "sale/PendingSalesJournal.h"
#include "sale/PrintedSaleState.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"
#include "ui/ScreenHelpers.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QValidator>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString advanceSaveFailedKey = QStringLiteral("Could not save the transaction, check your connection and try again later.");
const QString advanceSlipKind = QStringLiteral("slip");
const QString advanceReceiptKind = QStringLiteral("receipt");

// Up to the next multiple of 5.00 (an amount already on one stays).
Money upToFive(Money amount)
{
    constexpr qint64 five = 500;
    const qint64 cents = amount.cents();
    const qint64 whole = cents / five * five;
    return Money::fromCents(whole < cents ? whole + five : whole);
}

// A text read wholly as a number with a point: no blanks, no exponent, nothing after it.
std::optional<double> advanceNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool read = false;
    const double value = text.toDouble(&read);
    if (!read || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::shared_ptr<StoreSetup_Result> advanceSetup()
{
    return SettingsController::shared().storeSetupSettings();
}

// "yyyyMMddHHmmss" of now, only outside Italy.
std::optional<QString> advanceTransactionTime()
{
    const auto login = SettingsController::shared().userSettings();
    if (login && login->countryCode == QLatin1String("ITA"))
        return std::nullopt;
    return Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Every road into the amount field (typing, pasting, setting it) keeps a number with at most
// two decimals; the field may be empty while it is edited.
class AdvanceAmountValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return input.isEmpty() || isValidAmountText(input) ? Acceptable : Invalid;
    }
};

void logSaveEvent(const QString& text)
{
    Util::logAnalyticsEvent(QStringLiteral("save_payment"), QStringLiteral("Payment"), text);
}

}

PayAdvenceViewController::PayAdvenceViewController(QWidget* parent) : ViewController(parent)
{
}

PayAdvenceViewController::~PayAdvenceViewController()
{
    // Charges of an attempt never paid stay in the journal for the order's next sale.
    paying_.drop();
}

// ---- Amounts ------------------------------------------------------------------------------------

PayAdvenceViewController::AdvanceValues PayAdvenceViewController::advanceValues(const WorkOrder& order, qint64 storePercentage)
{
    qint64 kitPercentage = 0;
    for (const auto& row : order.OrderDetail) {
        if (row && row->itemTemplate)
            kitPercentage = row->itemTemplate->minimumAdvanceRequired;
    }
    // In cents: what is left is the order's net value less what was delivered and the advances.
    AdvanceValues values;
    values.remaining = workorder_pricing::remainingToPay(order);
    const Money hundred = Money::fromCents(100);
    if (storePercentage == 100) {
        values.recommended = values.remaining;
    } else if (storePercentage < kitPercentage) {
        const Money part = Money::share(values.remaining, Money::fromCents(kitPercentage), hundred);
        // Rounded up to five, but never past what is left: with 3.00 left the kit's half is 3.00.
        values.recommended = (kitPercentage == 100 ? part : upToFive(part)).clampedTo(values.remaining);
        values.minimum = values.recommended;
    } else {
        values.recommended = upToFive(Money::share(values.remaining, Money::fromCents(storePercentage), hundred));
    }
    return values;
}

QString PayAdvenceViewController::amountFieldText(Money amount)
{
    return fixedDecimalText(amount.amount(), 2).value_or(QStringLiteral("0.00"));
}

void PayAdvenceViewController::calculateAdvanceValues()
{
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    if (!order)
        return;
    const auto setup = advanceSetup();
    const AdvanceValues values = advanceValues(*order, setup ? setup->advanceRequiredValue : 0);
    remainingValueToPay = values.remaining;
    recomandedValueToPay = values.recommended;
    minimumAdvanceRequired = values.minimum;
}

// The slider moves in cents; its maximum stands for the remaining value exactly.
Money PayAdvenceViewController::sliderValue() const
{
    if (!advancedPaymentSlider)
        return Money();
    if (advancedPaymentSlider->value() >= advancedPaymentSlider->maximum())
        return Money::max(Money(), remainingValueToPay);
    return Money::fromCents(advancedPaymentSlider->value());
}

void PayAdvenceViewController::setSliderValue(Money value)
{
    if (!advancedPaymentSlider)
        return;
    QSignalBlocker quiet(advancedPaymentSlider);
    advancedPaymentSlider->setValue(sliderPosition(value));
}

int PayAdvenceViewController::sliderPosition(Money value)
{
    return int(std::clamp<qint64>(value.cents(), 0, std::numeric_limits<int>::max()));
}

void PayAdvenceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("PayAdvenceViewController { background: white; }"));
    setTitle(localized(QStringLiteral("Advance")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(24);

    lfRemaining = new QLabel(this);
    lfRemaining->setObjectName(QStringLiteral("lfRemaining"));
    lfRemaining->setStyleSheet(QStringLiteral("font-size: 18px; color: #6D6D72;"));
    layout->addWidget(lfRemaining);

    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    advancedPaymentSlider = new QSlider(Qt::Horizontal, this);
    advancedPaymentSlider->setObjectName(QStringLiteral("advancedPaymentSlider"));
    advancedPaymentSlider->setMinimumHeight(44);
    advancedPaymentSlider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: #C7C7CC; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #1E8FFF; border-radius: 2px; }"
        "QSlider::handle:horizontal { background: white; border: 1px solid #C7C7CC; width: 28px; height: 28px;"
        " margin: -12px 0; border-radius: 14px; }"));
    tfAdvancedPaymentSliderValue = new QLineEdit(this);
    tfAdvancedPaymentSliderValue->setObjectName(QStringLiteral("tfAdvancedPaymentSliderValue"));
    tfAdvancedPaymentSliderValue->setFixedSize(160, 50);
    tfAdvancedPaymentSliderValue->setAlignment(Qt::AlignCenter);
    tfAdvancedPaymentSliderValue->setStyleSheet(QStringLiteral("font-size: 22px; border: 1px solid #C7C7CC; border-radius: 5px;"));
    tfAdvancedPaymentSliderValue->setValidator(new AdvanceAmountValidator(tfAdvancedPaymentSliderValue));
    row->addWidget(advancedPaymentSlider, 1);
    row->addWidget(tfAdvancedPaymentSliderValue);
    layout->addLayout(row);

    payButton = new QPushButton(localized(QStringLiteral("Pay")), this);
    payButton->setObjectName(QStringLiteral("payButton"));
    payButton->setMinimumHeight(56);
    payButton->setStyleSheet(QStringLiteral("QPushButton { font-size: 20px; color: white; background: #1E8FFF; border-radius: 5px; }"
                                            "QPushButton:disabled { background: #A7CFFF; }"));
    layout->addWidget(payButton);
    layout->addStretch(1);

    calculateAdvanceValues();
    advancedPaymentSlider->setMinimum(0);
    advancedPaymentSlider->setMaximum(sliderPosition(remainingValueToPay));
    setSliderValue(Money::min(recomandedValueToPay, Money::max(Money(), remainingValueToPay)));
    tfAdvancedPaymentSliderValue->setText(amountFieldText(sliderValue()));
    lfRemaining->setText(localized(QStringLiteral("Remaining")) + QStringLiteral(": ") + formatAmount(remainingValueToPay.amount()));

    connect(advancedPaymentSlider, &QSlider::valueChanged, this, &PayAdvenceViewController::advancePaymentSlider_ValueChanged);
    connect(tfAdvancedPaymentSliderValue, &QLineEdit::textEdited, this, &PayAdvenceViewController::textFieldDidChange);
    connect(tfAdvancedPaymentSliderValue, &QLineEdit::returnPressed, tfAdvancedPaymentSliderValue, &QWidget::clearFocus);
    connect(payButton, &QPushButton::clicked, this, &PayAdvenceViewController::payAdvancedPayment_Click);
}

void PayAdvenceViewController::advancePaymentSlider_ValueChanged()
{
    const Money value = sliderValue();
    if (remainingValueToPay < value || advancedPaymentSlider->value() >= advancedPaymentSlider->maximum()) {
        tfAdvancedPaymentSliderValue->setText(amountFieldText(remainingValueToPay));
    } else if (value < minimumAdvanceRequired) {
        tfAdvancedPaymentSliderValue->setText(amountFieldText(minimumAdvanceRequired));
        setSliderValue(minimumAdvanceRequired);
    } else {
        tfAdvancedPaymentSliderValue->setText(amountFieldText(value));
        setSliderValue(value);
    }
}

bool PayAdvenceViewController::shouldChangeCharacters(int start, int length, const QString& replacement)
{
    const QString current = tfAdvancedPaymentSliderValue->text();
    if (replacement.isEmpty())
        return true;
    if (start == 0 && length == current.size())
        return isValidAmountText(replacement);
    return isValidAmountAfterEdit(current, replacement);
}

void PayAdvenceViewController::textFieldDidChange()
{
    QString text = tfAdvancedPaymentSliderValue->text();
    if (text.isEmpty()) {
        setSliderValue(Money());
        return;
    }
    const std::optional<double> number = advanceNumber(text);
    std::optional<Money> typed = number ? Money::fromAmount(*number) : std::nullopt;
    if (!typed || typed->isNegative()) {
        tfAdvancedPaymentSliderValue->setText(QStringLiteral("0"));
        typed = Money();
    }
    const Money value = *typed;
    if (value > remainingValueToPay) {
        tfAdvancedPaymentSliderValue->setText(amountFieldText(remainingValueToPay));
        setSliderValue(remainingValueToPay);
    } else if (value < minimumAdvanceRequired) {
        tfAdvancedPaymentSliderValue->setText(amountFieldText(minimumAdvanceRequired));
        setSliderValue(minimumAdvanceRequired);
    } else {
        setSliderValue(value);
    }
}

// ---- Paying ---------------------------------------------------------------------------------------

void PayAdvenceViewController::payAdvancedPayment_Click()
{
    if (tfAdvancedPaymentSliderValue->text().isEmpty())
        tfAdvancedPaymentSliderValue->setText(QStringLiteral("0"));
    // In cents: what the field holds is what the payment screens ask and the advance records.
    const std::optional<double> typed = advanceNumber(tfAdvancedPaymentSliderValue->text());
    const std::optional<Money> amount = typed ? Money::fromAmount(*typed) : std::nullopt;
    if (!amount)
        return;
    StateController& state = StateController::shared();
    if (!amount->isPositive()) {
        if (!state._workOrder)
            return;
        QPointer<PayAdvenceViewController> self(this);
        // One confirmation out per order; after a lost answer the next tap reads the order first.
        workorderpayments::confirmOrder(*state._workOrder, this, [self](const WriteOutcome& outcome) {
            if (!self)
                return;
            // Nothing was paid: a confirmation not done keeps the user here, told.
            if (!outcome.isDone()) {
                Util::showWarningAlert(self, workorderpayments::confirmationFailure(outcome, localized(advanceSaveFailedKey)), [] {});
                return;
            }
            if (const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder)
                order->SaleState = std::max<qint64>(order->SaleState, 2);
            self->returnToWorkOrderDetail();
        });
        return;
    }
    if (isPreparingAdvanceCart || isAdvancePaymentActive || !state._workOrder)
        return;
    previousAdvancePayedValue = state._workOrder->AdvancePayedValue;
    workOrderShoppingCart = state._shoppingCart;
    isAdvancePaymentActive = true;
    state._workOrder->AdvancePayedValue = amount->amount();
    const auto setup = advanceSetup();
    const QString type = setup ? setup->posWorkOrderAdvanceType.trimmed().toUpper() : QString();
    if (type == QLatin1String("MLT")) {
        ticketType = TicketType::Receipt;
        prepareAdvanceCart(amount->amount());
    } else {
        ticketType = TicketType::AdvancePayment;
        openPaymentScreens();
    }
}

void PayAdvenceViewController::prepareAdvanceCart(double amount)
{
    isPreparingAdvanceCart = true;
    payButton->setEnabled(false);
    workOrderShoppingCart = StateController::shared()._shoppingCart;
    QPointer<PayAdvenceViewController> self(this);
    StateController::shared().makeMultiUseAdvanceCart(amount, [self](std::shared_ptr<ShoppingCart> cart) {
        if (self)
            self->advanceCartBuilt(std::move(cart));
    });
}

void PayAdvenceViewController::advanceCartBuilt(std::shared_ptr<ShoppingCart> cart)
{
    if (!cart) {
        resetAdvance(true);
        Util::showNotAllowedAlert(this, localized(QStringLiteral("Something went wrong")));
        return;
    }
    if (!navigationController()) {
        resetAdvance(true);
        return;
    }
    StateController& state = StateController::shared();
    advanceShoppingCart = cart;
    cart->contact = state._workOrder ? state._workOrder->contact : nullptr;
    state._shoppingCart = cart;
    QPointer<PayAdvenceViewController> self(this);
    cart->recalculate([self] {
        if (self)
            self->advanceCartReady();
    });
}

void PayAdvenceViewController::advanceCartReady()
{
    if (!advanceShoppingCart)
        return;
    isPreparingAdvanceCart = false;
    payButton->setEnabled(true);
    if (navigationController() && StateController::shared()._shoppingCart == advanceShoppingCart)
        loadAdvanceVoucherGenerator();
    else
        resetAdvance(true);
}

void PayAdvenceViewController::loadAdvanceVoucherGenerator()
{
    const auto first = advanceShoppingCart && !advanceShoppingCart->cartItems.isEmpty() ? advanceShoppingCart->cartItems.first() : nullptr;
    const std::optional<qint64> styleId = first && first->barcodeInfo ? first->barcodeInfo->StyleId : std::nullopt;
    if (!styleId) {
        resetAdvance(true);
        Util::showNotAllowedAlert(this, localized(QStringLiteral("Something went wrong")));
        return;
    }
    QPointer<PayAdvenceViewController> self(this);
    StateController::shared().getVoucherGeneratorForStyle(*styleId, [self](std::shared_ptr<VoucherGenerators> generator) {
        if (!self)
            return;
        if (self->advanceShoppingCart && StateController::shared()._shoppingCart == self->advanceShoppingCart && generator
            && generator->voucherGeneratorId > 0) {
            self->advanceVoucherGeneratorId = generator->voucherGeneratorId;
            self->openPaymentScreens();
            return;
        }
        self->resetAdvance(true);
        Util::showNotAllowedAlert(self, localized(QStringLiteral("Something went wrong")));
    });
}

void PayAdvenceViewController::openPaymentScreens()
{
    NavigationController* navigation = navigationController();
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    ViewController* summary = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("paymentViewController"));
    ViewController* entry = Storyboard::instantiate(QStringLiteral("Main"), QStringLiteral("newPaymentViewController"));
    if (!navigation || !order || !summary || !entry) {
        delete summary;
        delete entry;
        resetAdvance(true);
        return;
    }
    const double amount = order->AdvancePayedValue.value_or(0);
    // The card charges an earlier attempt on the order left come along (after a Back, or from
    // before a restart): those never answered are asked about before the next card, those
    // approved are among the payments again.
    const QList<std::shared_ptr<Payment>> approved = ordercharges::takeLeft(paying_, order->OrderId);
    Money left = Money::fromAmountOr(amount);
    for (const auto& payment : approved)
        left -= Money::fromAmountOr(payment->amount.value_or(0));
    summary->setProperty("totalValueToPay", amount);
    summary->setProperty("delegate", QVariant::fromValue<QObject*>(this));
    summary->setProperty("ticketType", int(ticketType));
    summary->setProperty("payments", QVariant::fromValue(approved));
    if (!left.isPositive()) {
        delete entry;
        navigation->pushViewController(summary, true);
        return;
    }
    entry->setProperty("delegate", QVariant::fromValue<QObject*>(summary));
    entry->setProperty("payments", summary->property("payments"));
    entry->setProperty("remainingValueToPay", left.amount());
    entry->setProperty("ticketType", int(ticketType));
    navigation->pushViewController(summary, false);
    navigation->pushViewController(entry, true);
}

// ---- After the payments -----------------------------------------------------------------------

void PayAdvenceViewController::paymentsCompleted(QList<std::shared_ptr<Payment>> payments, double, double,
                                                 double totalValuePayed, double change)
{
    if (!isAdvancePaymentActive)
        return;
    if (closing_) {
        // The user cancelled a failed print: the same advance goes on from there, with the
        // payments it was paid with.
        if (std::function<void()> resume = std::exchange(resume_, nullptr))
            resume();
        return;
    }
    closing_ = true;
    paidPayments_ = std::move(payments);
    totalPayed_ = totalValuePayed;
    change_ = change;
    paidAt_ = Clock::now();
    // The receipt of a multi-use advance carries the lottery code it was paid with, kept with its
    // cart for a print after a login.
    lotteryCode_ = StateController::shared().lotteryCode;
    // The entry its card charges were noted in becomes the advance's.
    journalId_ = paying_.id.isEmpty() ? PendingSalesJournal::newId() : paying_.takeId();
    // In the journal before any request: a paid advance survives whatever comes next.
    writeJournal();
    afterPayments();
}

void PayAdvenceViewController::afterPayments()
{
    QPointer<PayAdvenceViewController> self(this);
    StateController::shared().readWorkOrderModifyTime([self](bool answered, std::optional<QDateTime> time) {
        if (!self)
            return;
        if (!answered) {
            // A read that failed says nothing of the order: the paid advance waits, kept.
            self->askRetry(localized(QStringLiteral("Warning")), localized(QStringLiteral("OrderChangeTimeNotRead")),
                           {localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel,
                            [self] { self->giveUpAfterPayment(true); }},
                           [self] { self->afterPayments(); });
            return;
        }
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        if (!time || !order || !order->ModifyTime || *time != *order->ModifyTime) {
            // Nothing is printed or saved: the payments taken are the user's to settle.
            const bool slip = self->ticketType == TicketType::AdvancePayment;
            if (slip)
                self->legacyAdvanceWorkOrder = nullptr;
            AlertController* alert = Util::showNotAllowedAlert(self, localized(QStringLiteral("OrderChanged")));
            QObject::connect(alert, &AlertController::dismissed, self, [self] {
                if (self)
                    self->giveUpAfterPayment();
            });
            return;
        }
        self->withTransactionNumber();
    });
}

void PayAdvenceViewController::withTransactionNumber()
{
    if (transactionNumber_) {
        ticketType == TicketType::AdvancePayment ? buildAdvanceSaleTransaction() : buildAdvanceReceiptTransaction();
        return;
    }
    QPointer<PayAdvenceViewController> self(this);
    StateController::shared().getNextTransactionNumber([self](bool obtained) {
        if (!self)
            return;
        if (!obtained) {
            self->numberMissing();
            return;
        }
        self->transactionNumber_ = StateController::shared().newTransactionNumber;
        self->withTransactionNumber();
    });
}

void PayAdvenceViewController::numberMissing()
{
    // Cancel keeps the paid advance for the next login, where it is closed from its payments.
    askRetry(localized(QStringLiteral("No network connection!")),
             workorderpayments::keptOnCancel(localized(QStringLiteral("Check your internet settings and try again"))),
             {localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [this] { giveUpAfterPayment(true); }},
             [this] { withTransactionNumber(); });
}

void PayAdvenceViewController::askRetry(const QString& title, const QString& message, const OtherChoice& other,
                                        std::function<void()> retry, bool otherFirst)
{
    workorderpayments::askRetry(this, this, title, message, other, std::move(retry), otherFirst);
}

std::shared_ptr<WorkOrder> PayAdvenceViewController::slipRecord(const WorkOrder& order, const QList<std::shared_ptr<Payment>>& payments,
                                                                double totalPayed, double change, qint64 transactionNumber)
{
    auto sale = std::make_shared<WorkOrderSale>();
    sale->payments = payments;
    sale->StoreId = DeviceSettings::storeId().value_or(0);
    sale->CashRegister = DeviceSettings::cashRegister().value_or(0);
    sale->ActionType = QStringLiteral("RA1");
    sale->CashierUserId = DeviceSettings::loggedInUserIdText().value_or(QString());
    sale->ContactId = order.contact ? order.contact->ContactId : QString();
    sale->ContactFiscalCode = order.contact ? order.contact->FiscalCode.value_or(QString()) : QString();
    sale->TotalAmount = order.NetValueVatIncluded;
    sale->RestValue = change;
    sale->TransactionNumber = transactionNumber;
    sale->TransactionSign = 1;
    sale->VoucherValue = totalPayed - change;
    sale->transactionTime = advanceTransactionTime();
    auto copy = order.copy();
    copy->payments = payments;
    copy->totalPayed = totalPayed;
    copy->change = change;
    copy->OrderDetail.clear();
    copy->OrderAction.clear();
    copy->workOrderSale = sale;
    return copy;
}

void PayAdvenceViewController::buildAdvanceSaleTransaction()
{
    StateController& state = StateController::shared();
    if (!isAdvancePaymentActive || ticketType != TicketType::AdvancePayment || !state._workOrder)
        return;
    legacyAdvanceWorkOrder = slipRecord(*state._workOrder, paidPayments_, totalPayed_, change_, *transactionNumber_);
    advanceTransactionValue = totalPayed_ - change_;
    writeJournal();
    printAdvance();
}

std::shared_ptr<PromoShoppingCart> PayAdvenceViewController::receiptRecord(ShoppingCart& cart, const WorkOrder& order,
                                                                          const QList<std::shared_ptr<Payment>>& payments,
                                                                          double totalPayed, double change, qint64 transactionNumber)
{
    const QUuid orderId(order.OrderId);
    if (cart.cartItems.size() != 1 || orderId.isNull())
        return nullptr;
    cart.payments = payments;
    cart.change = change;
    cart.totalPayed = totalPayed;
    auto record = cart.toPromoShoppingCart();
    record->transactionSign = 1;
    record->restValue = change;
    record->transactionNumber = transactionNumber;
    const QUuid contactId = order.contact ? QUuid(order.contact->ContactId) : QUuid();
    record->contactId = contactId.isNull() ? std::nullopt : std::optional<QUuid>(contactId);
    record->orderId = orderId;
    record->clientFiscalCode = order.contact ? order.contact->FiscalCode : std::nullopt;
    if (const std::optional<QString> cashier = DeviceSettings::loggedInUserIdText()) {
        const QUuid id(*cashier);
        record->cashierUserId = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
    }
    record->transactionTime = advanceTransactionTime();
    return record;
}

void PayAdvenceViewController::buildAdvanceReceiptTransaction()
{
    StateController& state = StateController::shared();
    const std::shared_ptr<WorkOrder> order = state._workOrder;
    if (advanceShoppingCart && state._shoppingCart == advanceShoppingCart && order)
        promoCart = receiptRecord(*advanceShoppingCart, *order, paidPayments_, totalPayed_, change_, *transactionNumber_);
    if (!promoCart) {
        AlertController* alert = Util::showNotAllowedAlert(this, localized(QStringLiteral("Something went wrong")));
        QPointer<PayAdvenceViewController> self(this);
        QObject::connect(alert, &AlertController::dismissed, this, [self] {
            if (self)
                self->giveUpAfterPayment();
        });
        return;
    }
    advanceTransactionValue = totalPayed_ - change_;
    writeJournal();
    printAdvance();
}

// ---- Printing -------------------------------------------------------------------------------------

void PayAdvenceViewController::printAdvance()
{
    QPointer<PayAdvenceViewController> self(this);
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (ticketType == TicketType::AdvancePayment) {
        if (!legacyAdvanceWorkOrder)
            return;
        // Printed once: a retried save does not print it again.
        if (printed_ || !printer) {
            saveAdvance();
            return;
        }
        if (const auto copies = std::dynamic_pointer_cast<IAdvanceSlipPrinter>(printer)) {
            printSlipCopy(copies);
            return;
        }
        // In the journal before it goes: from here on the slip may come out (a refusal may be one
        // copy's of two), and an advance taken on from the journal does not print it again.
        printSent_ = true;
        writeJournal();
        printer->printAdvancePaymentSlip(legacyAdvanceWorkOrder, [self](PrintResult result) {
            if (!self)
                return;
            if (result == PrintResult::Printed) {
                self->printed_ = true;
                self->writeJournal();
                self->saveAdvance();
                return;
            }
            self->showPrintFailure();
        });
        return;
    }

    if (printed_) {
        saveAdvance();
        return;
    }
    if (!advanceShoppingCart || StateController::shared()._shoppingCart != advanceShoppingCart
        || SettingsController::shared().printerType() != 0 || !printer) {
        AlertController* alert = Util::showNotAllowedAlert(this, localized(QStringLiteral("Check printer is available")));
        QObject::connect(alert, &AlertController::dismissed, this, [self] {
            if (self)
                self->giveUpAfterPayment();
        });
        return;
    }
    if (!printRun_)
        printRun_ = FiscalPrintRun::create();
    const std::shared_ptr<ShoppingCart> cart = advanceShoppingCart;
    const qint64 number = transactionNumber_.value_or(0);
    const std::optional<QString> fiscalCode = promoCart ? promoCart->clientFiscalCode : std::nullopt;
    const std::optional<QString> lotteryCode = lotteryCode_;
    FiscalPrintRun::Job job = [self, cart, number, fiscalCode, lotteryCode](IPrinter& printer, IPrinter::PrintCompletion done) {
        // In the journal before it goes: from here on the receipt may come out, and an advance
        // taken on from the journal never prints it again.
        if (self && !self->printSent_) {
            self->printSent_ = true;
            self->writeJournal();
        }
        StateController& state = StateController::shared();
        state.receiptFiscalNumber = 0;
        state.zReportNumber = 0;
        // The receipt names the advance's own number, its order's customer and the lottery code
        // it was paid with, as the receipt printed after a login does: the shared state holds
        // the cart's customer, and whatever sale the run numbered last.
        PrintedSaleState sale = PrintedSaleState::of(state);
        sale.transactionNumber = number;
        sale.fiscalCode = fiscalCode;
        sale.lotteryCode = lotteryCode;
        printer.printShoppingCartReceipt(cart, sale.standIn(std::move(done)));
    };
    const auto run = [self, job] {
        if (!self)
            return;
        self->printRun_->run(QPointer<ViewController>(self.data()), job, [self](FiscalPrintRun::Result result) {
            if (!self)
                return;
            StateController& state = StateController::shared();
            if (result == FiscalPrintRun::Result::Printed || result == FiscalPrintRun::Result::PrintedWithoutNumbers) {
                const bool numbered = result == FiscalPrintRun::Result::Printed;
                self->promoCart->receiptFiscalNumber = numbered ? state.receiptFiscalNumber : 0;
                self->promoCart->zReportNumber = numbered ? state.zReportNumber : 0;
                self->promoCart->fiscalPrinterSN = state.fiscalPrinterSN;
                self->printed_ = true;
                Util::logAnalyticsEvent(QStringLiteral("print_ticket"), QStringLiteral("Receipts"),
                                        QStringLiteral("Receipt printed : ") + QString::number(state.receiptFiscalNumber)
                                            + QStringLiteral(".Try save transaction."));
                self->writeJournal();
                self->saveAdvance();
                return;
            }
            Util::logAnalyticsEvent(QStringLiteral("print_ticket"), QStringLiteral("Receipts"),
                                    QStringLiteral("Error print.Receipt not printed!"));
            // Nothing came out: kept, it is offered to be printed, not sent without its receipt.
            if (result == FiscalPrintRun::Result::NotPrinted && self->printSent_) {
                self->printSent_ = false;
                self->writeJournal();
            }
            // Sent and never answered, it may have come out.
            self->showPrintFailure(result == FiscalPrintRun::Result::NoReply && self->printRun_->unresolved());
        });
    };
    // The serial number first; the receipt's document then goes out under the printer's hold.
    printer->readPrinterSerialNumber([run](std::optional<QString> serial) {
        if (serial && !serial->isEmpty())
            StateController::shared().fiscalPrinterSN = *serial;
        run();
    });
}

void PayAdvenceViewController::printSlipCopy(const std::shared_ptr<IAdvanceSlipPrinter>& printer)
{
    if (!slipCopies_)
        slipCopies_.emplace();
    // A copy sent without an answer may be out: printed again only on the staff's word that it
    // did not come out.
    if (const std::optional<AdvanceSlipCopy> doubt = slipCopies_->inDoubt()) {
        askAboutCopy(*doubt);
        return;
    }
    const std::optional<AdvanceSlipCopy> copy = slipCopies_->next();
    if (!copy) {
        printed_ = true;
        writeJournal();
        saveAdvance();
        return;
    }
    // In the journal before it goes: from here on this copy may come out.
    slipCopies_->of(*copy) = workorderpayments::SlipCopies::State::Sent;
    printSent_ = true;
    writeJournal();
    QPointer<PayAdvenceViewController> self(this);
    printer->printAdvanceSlipCopy(legacyAdvanceWorkOrder, *copy, [self, copy](PrintResult result) {
        if (!self || !self->slipCopies_)
            return;
        self->slipCopies_->answered(*copy, result);
        if (result == PrintResult::Printed) {
            // The other copy next, or the save once both are out.
            self->printAdvance();
            return;
        }
        if (result == PrintResult::NotPrinted)
            self->printSent_ = self->slipCopies_->anySent();
        self->writeJournal();
        self->showPrintFailure();
    });
}

void PayAdvenceViewController::askAboutCopy(AdvanceSlipCopy copy)
{
    using workorderpayments::SlipCopies;
    const bool customer = copy == AdvanceSlipCopy::Customer;
    auto* alert = new AlertController(Util::kAppTitle, localized(customer ? QStringLiteral("AdvanceCustomerCopyQuestion")
                                                                          : QStringLiteral("AdvanceStoreCopyQuestion")));
    QPointer<PayAdvenceViewController> self(this);
    // It came out: the other copy next when it is still missing, or the save. It did not: it is
    // printed again.
    const auto answered = [self, copy](bool cameOut) {
        if (!self || !self->slipCopies_)
            return;
        self->slipCopies_->of(copy) = cameOut ? SlipCopies::State::Printed : SlipCopies::State::NotSent;
        self->printSent_ = self->slipCopies_->anySent();
        self->writeJournal();
        self->printAdvance();
    };
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [answered] { answered(true); });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [answered] { answered(false); });
    // Not known yet: as a failed print's Cancel, a new confirmation of the payments asks again.
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Cancel, [self] {
        if (self)
            self->resume_ = [self] {
                if (self)
                    self->printAdvance();
            };
    });
    present(alert, true);
}

void PayAdvenceViewController::showPrintFailure(bool mayBePrinted)
{
    // The slip: Cancel only closes the alert. The advance stays paid and pending (in the
    // journal, offered after the next login if the app goes); a new confirmation of its
    // payments prints it again. The receipt: Cancel keeps it in the journal, offered again after
    // the next login (printed there, or asked about when its print went unanswered).
    const bool slip = ticketType == TicketType::AdvancePayment;
    QString title = mayBePrinted ? QStringLiteral("ReceiptMayBePrinted") : QStringLiteral("Receipt not printed!");
    QString message = localized(QStringLiteral("Check printer is available"));
    // A slip's copy sent without an answer may be out: Retry asks about it before it prints.
    if (const std::optional<AdvanceSlipCopy> doubt = slip && slipCopies_ ? slipCopies_->inDoubt() : std::nullopt) {
        title = *doubt == AdvanceSlipCopy::Customer ? QStringLiteral("AdvanceCustomerCopyMayBePrinted")
                                                    : QStringLiteral("AdvanceStoreCopyMayBePrinted");
        message = localized(QStringLiteral("AdvanceCopyRetryAsks"));
    }
    askRetry(localized(title), slip ? message : workorderpayments::keptOnCancel(message),
             {localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive,
              [this, slip] {
                  if (slip)
                      resume_ = [this] { printAdvance(); };
                  else
                      giveUpAfterPayment(true);
              }},
             [this] { printAdvance(); });
}

// ---- Saving -----------------------------------------------------------------------------------------

WriteRoad::Write PayAdvenceViewController::advanceWrite()
{
    WriteRoad::Write write;
    write.key = WriteRoad::key(QStringLiteral("Sale"), journalId_);
    write.mode = WriteRoad::Mode::Create;
    write.sentOn = sendDays_;
    write.screen = this;
    // Its save not done once the screen has left: told over the screen showing then.
    write.failureNotice = localized(QStringLiteral("PendingSaleNotClosed"))
                              .arg(transactionNumber_ ? QString::number(*transactionNumber_) : QString());
    QPointer<PayAdvenceViewController> self(this);
    write.send = [self](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        const bool slip = self && self->ticketType == TicketType::AdvancePayment;
        if (!self || (slip ? !self->legacyAdvanceWorkOrder : !self->promoCart)) {
            sent(WriteOutcome::unsent());
            return;
        }
        // The journal holds the record as it is sent and the days it is sent on.
        self->sendDays_ = attempt.sendDays;
        self->writeJournal();
        if (slip) {
            StateController::shared().saveWorkOrderTransaction(self->legacyAdvanceWorkOrder, std::move(sent));
            return;
        }
        self->promoCart->receiptLines = self->advanceShoppingCart ? self->advanceShoppingCart->receiptLines : std::nullopt;
        StateController::shared().saveShoppingCartWrite(self->promoCart, [sent](const WriteOutcome& outcome) { sent(outcome); });
    };
    // The advance by its record's own keys: its register, number and payments.
    const std::optional<savedsale::SoughtSale> sought =
        ticketType == TicketType::AdvancePayment
            ? (legacyAdvanceWorkOrder ? std::optional(workorderpayments::soughtSale(*legacyAdvanceWorkOrder)) : std::nullopt)
            : (promoCart ? std::optional(workorderpayments::soughtSale(*promoCart)) : std::nullopt);
    write.lookUp = [sought](const QList<QDate>& days, std::function<void(WriteRoad::Found)> found) {
        if (!sought) {
            found({});
            return;
        }
        workorderpayments::lookUpSale(*sought, days, std::move(found));
    };
    return write;
}

void PayAdvenceViewController::saveAdvance()
{
    QPointer<PayAdvenceViewController> self(this);
    // Once sent, the road looks the advance up before it is sent again; a save already out (a
    // second Retry) adds nothing.
    WriteRoad::shared().submit(advanceWrite(), [self](const WriteOutcome& outcome) {
        if (self)
            self->saveAnswered(outcome);
    });
}

void PayAdvenceViewController::saveAnswered(const WriteOutcome& outcome)
{
    const qint64 number = transactionNumber_.value_or(0);
    if (outcome.isDone()) {
        const auto [id, savedNumber] = workorderpayments::savedSale(outcome, number);
        advanceSaved(id, savedNumber);
        return;
    }
    // Only 0 is a save: any other code, an unknown one too, is a refusal.
    saveWarning_ = workorderpayments::saveWarning(outcome, number);
    logSaveEvent(outcome.kind == WriteOutcome::Kind::Refused && !outcome.lookedUp ? saveWarning_ : advanceSaveFailedKey);
    showSaveFailure();
}

void PayAdvenceViewController::showSaveFailure()
{
    // A paid advance is never dropped by a plain OK: Retry, a confirmed Give up, or Cancel,
    // which keeps it for the next login.
    QPointer<PayAdvenceViewController> self(this);
    workorderpayments::askAfterSaveFailure(
        this, this, saveWarning_, transactionNumber_.value_or(0), [self] { self->saveAdvance(); },
        [self](bool keepInJournal) { self->giveUpAfterPayment(keepInJournal); }, [self] { self->showSaveFailure(); },
        workorderpayments::giveUpNotes(givenUpSale()));
}

void PayAdvenceViewController::advanceSaved(const QUuid& transactionId, qint64 transactionNumber)
{
    // A multi-use advance's receipt stays in the journal until its action is on the order: a
    // kill before that is taken on after the next login, which registers it.
    if (ticketType == TicketType::AdvancePayment)
        dropJournal();
    logSaveEvent(QStringLiteral("Transaction succeeded - ") + transactionId.toString(QUuid::WithoutBraces) + QStringLiteral(" [")
                 + QString::number(transactionNumber) + QStringLiteral("]"));
    if (printRun_)
        printRun_->release();
    if (ticketType == TicketType::AdvancePayment) {
        resetAdvance(false);
        returnToWorkOrderDetail();
        return;
    }
    registerAdvanceAction(transactionId);
}

// ---- The action on the work order -------------------------------------------------------------------

void PayAdvenceViewController::registerAdvanceAction(const QUuid& transactionId)
{
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    if (!order)
        return;
    if (!workorderpayments::advanceActionOf(*order, transactionId.toString(QUuid::WithoutBraces))) {
        if (!advanceTransactionValue || !advanceVoucherGeneratorId) {
            Util::showWarningAlert(this, localized(QStringLiteral("Something went wrong")), [] {});
            return;
        }
        workorderpayments::addAdvanceAction(*order, transactionId, *advanceTransactionValue, advanceVoucherGeneratorId);
    }
    QPointer<PayAdvenceViewController> self(this);
    // One registration of the receipt out at a time: a second OK adds nothing. After a lost
    // answer the road looks the action up before it posts it again.
    workorderpayments::registerAdvanceAction(order, transactionId, this, [self, transactionId](const WriteOutcome& outcome) {
        if (!outcome.isDone()) {
            self->registrationWarning(transactionId, outcome);
            return;
        }
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        if (order && order->SaleState == 1)
            self->confirmOrder();
        else
            self->finishAdvance();
    });
}

void PayAdvenceViewController::registrationWarning(const QUuid& transactionId, const WriteOutcome& outcome)
{
    QPointer<PayAdvenceViewController> self(this);
    // A refusal tells its own reasons; no answer (or nothing sent), the connection.
    const QString message = outcome.kind == WriteOutcome::Kind::Refused ? outcome.message(localized(advanceSaveFailedKey))
                                                                        : localized(advanceSaveFailedKey);
    Util::showWarningAlert(this, message, [self, transactionId] {
        if (self)
            self->registerAdvanceAction(transactionId);
    });
}

void PayAdvenceViewController::confirmOrder()
{
    QPointer<PayAdvenceViewController> self(this);
    const std::shared_ptr<WorkOrder> current = StateController::shared()._workOrder;
    if (!current)
        return;
    // After a lost answer the order is read before the confirmation goes again.
    workorderpayments::confirmOrder(*current, this, [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
        if (outcome.isDone()) {
            if (order)
                order->SaleState = std::max<qint64>(order->SaleState, 2);
            self->finishAdvance();
            return;
        }
        Util::showWarningAlert(self, workorderpayments::confirmationFailure(outcome, localized(advanceSaveFailedKey)), [self] {
            if (!self)
                return;
            const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
            if (order && order->SaleState == 1)
                self->confirmOrder();
            else
                self->finishAdvance();
        });
    });
}

void PayAdvenceViewController::finishAdvance()
{
    dropJournal();
    resetAdvance(false);
    returnToWorkOrderDetail();
}

// ---- Ending ---------------------------------------------------------------------------------------

void PayAdvenceViewController::giveUpAfterPayment(bool keepInJournal)
{
    if (keepInJournal) {
        // Kept for the next login: its payments are still to be saved, not the user's to settle
        // (nor its card payments to record by hand).
        journalId_.clear();
        resetAdvance(true);
        returnToWorkOrderDetail();
        return;
    }
    // What it took stays named for the day close, so that the drawer's count is explained.
    const QString givenUp = workorderpayments::noteGivenUp(givenUpSale());
    WriteRoad::shared().forget(WriteRoad::key(QStringLiteral("Sale"), journalId_));
    dropJournal();
    if (printRun_)
        printRun_->release();
    checkUnregisteredPayments(givenUp);
}

workorderpayments::GivenUpSale PayAdvenceViewController::givenUpSale() const
{
    const bool slip = ticketType == TicketType::AdvancePayment;
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    workorderpayments::GivenUpSale sale{.journalId = journalId_, .paidAt = paidAt_, .transactionNumber = transactionNumber_,
                                        .orderSale = givenupsales::OrderSale::Advance, .orderNumber = order ? order->OrderNumber : 0,
                                        .payments = paidPayments_, .change = change_};
    if (printed_) {
        sale.document = slip ? givenupsales::Document::AdvanceSlip : givenupsales::Document::Receipt;
        if (const qint64 number = slip ? workorderpayments::slipNumber(legacyAdvanceWorkOrder.get())
                                       : (promoCart ? promoCart->receiptFiscalNumber.value_or(0) : 0);
            number > 0)
            sale.documentNumber = QString::number(number);
    }
    return sale;
}

void PayAdvenceViewController::checkUnregisteredPayments(const QString& givenUp)
{
    const QList<std::shared_ptr<Payment>> payments =
        legacyAdvanceWorkOrder ? legacyAdvanceWorkOrder->payments
                               : (!paidPayments_.isEmpty() ? paidPayments_
                                                           : (StateController::shared()._shoppingCart
                                                                  ? StateController::shared()._shoppingCart->payments
                                                                  : QList<std::shared_ptr<Payment>>()));
    electronicPayments.clear();
    for (const auto& payment : payments) {
        if (payment && workorderpayments::isUnregisteredCardPayment(*payment))
            electronicPayments.append(payment);
    }
    QPointer<PayAdvenceViewController> self(this);
    const auto leave = [self] {
        if (!self)
            return;
        self->resetAdvance(true);
        self->returnToWorkOrderDetail();
    };
    if (givenUp.isEmpty() && electronicPayments.isEmpty()) {
        leave();
        return;
    }
    Util::showWarningAlert(this, givenUp.isEmpty() ? localized(QStringLiteral("ElectronicPaymentsNotRegistred")) : givenUp, leave);
}

bool PayAdvenceViewController::noteCardCharge(const CardChargeNote& note)
{
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    QJsonObject sale{{QStringLiteral("orderId"), order ? order->OrderId : QString()},
                     {QStringLiteral("advance"), ticketType == TicketType::AdvancePayment ? advanceSlipKind : advanceReceiptKind}};
    // The order's number and customer, for the staff to find it should the till stop meanwhile.
    if (order) {
        sale.insert(QStringLiteral("orderNumber"), order->OrderNumber);
        sale.insert(QStringLiteral("customer"), order->contact ? order->contact->fullName() : QString());
    }
    return paying_.note(note, journalKind, {}, sale);
}

QList<CardChargeNote> PayAdvenceViewController::notedCardCharges() const
{
    return paying_.notes;
}

void PayAdvenceViewController::paymentStateReset()
{
    if (closing_)
        return;
    resetAdvance(true);
    returnToWorkOrderDetail();
}

void PayAdvenceViewController::resetAdvance(bool putBack)
{
    if (!isAdvancePaymentActive)
        return;
    paying_.drop();
    StateController& state = StateController::shared();
    if (workOrderShoppingCart)
        state._shoppingCart = workOrderShoppingCart;
    if (putBack && state._workOrder)
        state._workOrder->AdvancePayedValue = previousAdvancePayedValue;
    advanceShoppingCart.reset();
    workOrderShoppingCart.reset();
    previousAdvancePayedValue.reset();
    advanceTransactionValue.reset();
    advanceVoucherGeneratorId.reset();
    legacyAdvanceWorkOrder.reset();
    promoCart.reset();
    paidPayments_.clear();
    transactionNumber_.reset();
    lotteryCode_.reset();
    printed_ = false;
    printSent_ = false;
    slipCopies_.reset();
    resume_ = nullptr;
    sendDays_.clear();
    closing_ = false;
    isPreparingAdvanceCart = false;
    isAdvancePaymentActive = false;
    if (payButton)
        payButton->setEnabled(true);
}

void PayAdvenceViewController::returnToWorkOrderDetail()
{
    workorderreturn::returnToWorkOrderDetail(this);
}

void PayAdvenceViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Back from the payment screens without paying: the attempt is dropped.
    if (isAdvancePaymentActive && !closing_)
        resetAdvance(true);
    electronicPayments.clear();
}

void PayAdvenceViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (isMovingFromParentViewController() && !closing_)
        resetAdvance(true);
}

// ---- The journal --------------------------------------------------------------------------------------

void PayAdvenceViewController::writeJournal()
{
    const bool slip = ticketType == TicketType::AdvancePayment;
    QJsonObject record;
    if (slip && legacyAdvanceWorkOrder)
        record = toJSONObject(*legacyAdvanceWorkOrder);
    else if (!slip && promoCart)
        record = toJSONObject(*promoCart);
    QJsonObject extra{{QStringLiteral("advance"), slip ? advanceSlipKind : advanceReceiptKind},
                      {QStringLiteral("totalPayed"), totalPayed_},
                      {QStringLiteral("change"), change_}};
    if (slipCopies_)
        slipCopies_->write(extra);
    // What the action on the order needs once the receipt of a multi-use advance is saved.
    if (advanceVoucherGeneratorId)
        extra.insert(QStringLiteral("voucherGeneratorId"), double(*advanceVoucherGeneratorId));
    const std::shared_ptr<WorkOrder> order = StateController::shared()._workOrder;
    workorderpayments::writeJournal({.journalId = journalId_, .kind = journalKind, .paidAt = paidAt_, .sendDays = sendDays_,
                                     .printed = printed_, .printSent = printed_ || printSent_,
                                     .receiptNumbersRecorded = printed_ && !slip, .transactionNumber = transactionNumber_,
                                     .amount = totalPayed_ - change_, .payments = paidPayments_, .record = record,
                                     // The receipt's cart, to print it after a restart.
                                     .cart = !slip && advanceShoppingCart ? cartsnapshot::write(*advanceShoppingCart, lotteryCode_, std::nullopt)
                                                                          : QJsonObject(),
                                     .orderId = order ? order->OrderId : QString(), .orderNumber = order ? order->OrderNumber : 0,
                                     .extra = extra});
}

void PayAdvenceViewController::dropJournal()
{
    workorderpayments::dropJournal(journalId_);
}
