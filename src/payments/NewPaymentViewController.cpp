/*
 * Takes an amount and a payment type from the user and turns them into a payment for the payments
 * screen. A tap on a row runs choosePaymentType, then confirmAmount, then applyPaymentType, with
 * alerts in between where a question has to be answered. applyPaymentType hands the payment over
 * at once, opens the gift-card or Satispay screen, or starts a card charge. Because alerts and
 * other screens answer later, takesChoices is asked again at these steps, and handedOver_,
 * charging_ and leaving_ record what has happened meanwhile. A card charge lives in a shared
 * CardCharge, so its result can still be delivered after this screen has gone.
 */
#include "payments/NewPaymentViewController.h"
#include "payments/SectionHeader.h"

#include "payments/NewPaymentCharge.h"
#include "payments/PaymentCodes.h"
#include "payments/PaymentMath.h"
#include "payments/PaymentViewController.h"
#include "payments/SatispayViewController.h"
#include "payments/UnaddedPayment.h"
#include "payments/ValidateGiftCardViewController.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/Transforms.h"
#include "records/VoucherRecords.h"
#include "sale/PaymentViewControllerDelegate.h"
#include "ui/ScreenHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

using paymentmath::cents;
using paymentmath::plainText;

namespace {
// A missing type or a type without a name gives an empty string, so callers can build rows and
// messages without checking first.
QString nameOf(const PaymentType* type)
{
    return type ? type->Name.value_or(QString()) : QString();
}

// Gives no value when the text can't be read as a number; callers must handle that apart from a
// real zero.
std::optional<double> numberIn(const QString& text)
{
    return AmountTransform::parseNumberText(text);
}

// The amount field holds an amount or nothing, whatever brings the text in (typing, paste
// from the keyboard or the context menu, a drop, an input method): an edit that would leave
// anything else is undone. Typed keys are held to the stricter rules of
// NewPaymentViewController::canChangeAmountText as well.
class AmountValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Empty text is accepted so the field can be cleared before a new amount is typed.
        // Intermediate is not used: QLineEdit drops an Invalid edit at once, whereas an
        // Intermediate one would stay in the field and hold back returnPressed.
        return input.isEmpty() || isValidAmountText(input) ? Acceptable : Invalid;
    }
};
}

NewPaymentViewController::NewPaymentViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("newPaymentViewController"));
}

NewPaymentViewController::~NewPaymentViewController() = default;

// ---- Properties --------------------------------------------------------------------------------

void NewPaymentViewController::setDelegateObject(QObject* object)
{
    delegateObject_ = object;
    // The cast gives null when the object does not implement the delegate interface, so delegate
    // has to be checked before each use even if an object was set.
    delegate = dynamic_cast<NewPaymentViewControllerDelegate*>(object);
}

int NewPaymentViewController::ticketTypeValue() const
{
    return int(rawValue(ticketType));
}

// A raw value that matches no ticket type is ignored and the earlier type stays in force.
void NewPaymentViewController::setTicketTypeValue(int value)
{
    if (const auto type = ticketTypeFromRawValue(value))
        ticketType = *type;
}

void NewPaymentViewController::setContactIdText(const QString& id)
{
    // An empty id is stored as no contact at all, because the loan check in choosePaymentType asks
    // whether contactId holds a value, not whether its text is empty.
    contactId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// ---- Life cycle --------------------------------------------------------------------------------

void NewPaymentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    lfTotal = new QLabel(this);
    lfTotal->setObjectName(QStringLiteral("lfTotal"));
    lfTotal->setAlignment(Qt::AlignCenter);
    lfTotal->setMinimumHeight(44);
    lfTotal->setAttribute(Qt::WA_StyledBackground);
    lfTotal->setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 244); border: 1px solid rgb(239, 239, 244);"
                                          " color: black; font-size: 17px;"));
    tfTotal = new QLineEdit(this);
    tfTotal->setObjectName(QStringLiteral("tfTotal"));
    tfTotal->setAlignment(Qt::AlignCenter);
    tfTotal->setMinimumHeight(60);
    tfTotal->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold;"));
    tfTotal->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The field owns the validator as its parent, so it is deleted together with the field.
    tfTotal->setValidator(new AmountValidator(tfTotal));
    tableHeader = makeSectionHeader(QString(), this);
    tableView = new QListWidget(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    // Rows are not selectable; a tap arrives through itemClicked instead, so the same type can be
    // tapped again after an alert was answered with No.
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->setStyleSheet(QStringLiteral("QListWidget { font-size: 18px; } QListWidget::item {"
                                            " border-bottom: 1px solid rgb(209, 209, 214); }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(lfTotal);
    layout->addWidget(tfTotal);
    layout->addSpacing(12);
    layout->addWidget(tableHeader);
    layout->addWidget(tableView, 1);

    // Runs after the label, field, header and list have been created, since it fills all four. It
    // also reads remainingValueToPay for the proposed amount, so that value has to be set before
    // the view loads.
    setupPaymentTypes();
    // The field is watched for focus and key presses, and the screen watches itself for mouse
    // presses; eventFilter tells the two apart by the watched object.
    tfTotal->installEventFilter(this);
    installEventFilter(this);
    connect(tableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choosePaymentType(tableView->row(item)); });
    connect(tfTotal, &QLineEdit::returnPressed, this, &NewPaymentViewController::formatAmountField);
}

void NewPaymentViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    tfTotal->setFocus(Qt::OtherFocusReason);
    // With the proposed amount selected, the first digit typed replaces it instead of being added
    // to it.
    selectWholeAmount();
}

void NewPaymentViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Holds when the screen is being taken off its parent, not when another screen is pushed over
    // it. Opening the gift-card or Satispay screen must not count as leaving, because both report
    // back here.
    if (isMovingFromParentViewController())
        leaving_ = true;
}

// Fills the texts and the list of types. Both the list and paymentTypes are cleared first, so
// calling it again does not double the rows.
void NewPaymentViewController::setupPaymentTypes()
{
    setTitle(localized(QStringLiteral("AddNewPayment")));
    lfTotal->setText(localized(QStringLiteral("ValueToPay")));
    tfTotal->setText(paymentmath::twoDecimals(remainingValueToPay));
    paymentTypes.clear();
    for (const auto& type : std::as_const(StateController::shared()._paymentType)) {
        // A type whose IsEnabled is not set counts as disabled. One without a code is still
        // offered, since an empty optional differs from the excluded code.
        if (type && type->IsEnabled.value_or(false) && type->Code != paymentcodes::neverOffered)
            paymentTypes.append(type);
    }
    tableHeader->setText(localized(QStringLiteral("Select payment type for entered amount")));
    tableView->clear();
    // One row is made for each entry of paymentTypes, in the same order. choosePaymentType uses
    // the row number as an index into paymentTypes, so sorting or filtering just one of the two
    // would charge the wrong type.
    for (const auto& type : std::as_const(paymentTypes)) {
        auto* item = new QListWidgetItem(nameOf(type.get()), tableView);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(0, 56));
    }
}

void NewPaymentViewController::selectWholeAmount()
{
    if (tfTotal)
        tfTotal->selectAll();
}

bool NewPaymentViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tfTotal) {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the caret.
            QTimer::singleShot(0, tfTotal, [this] { selectWholeAmount(); });
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            QString replacement;
            // A paste is judged by the whole clipboard text and other keys by the character they
            // type. Keys such as Backspace carry a control character or no text, so replacement
            // stays empty and the field handles them itself.
            if (key->matches(QKeySequence::Paste))
                replacement = QApplication::clipboard()->text();
            else if (!key->text().isEmpty() && key->text().at(0).isPrint())
                replacement = key->text();
            if (!replacement.isEmpty()) {
                // Without a selection the edit is an insertion at the caret with length 0; with
                // one, the selected part is what gets replaced.
                const int start = tfTotal->hasSelectedText() ? tfTotal->selectionStart() : tfTotal->cursorPosition();
                const int length = tfTotal->hasSelectedText() ? int(tfTotal->selectedText().size()) : 0;
                // Returning true swallows the key press, so the field never sees the refused
                // character.
                if (!canChangeAmountText(tfTotal->text(), start, length, replacement))
                    return true;
            }
        }
    } else if (watched == this && event->type() == QEvent::MouseButtonPress) {
        // A tap beside the field ends editing.
        formatAmountField();
    }
    return ViewController::eventFilter(watched, event);
}

// ---- Amount field ------------------------------------------------------------------------------

bool NewPaymentViewController::canChangeAmountText(const QString& current, int start, int length,
                                                   const QString& replacement) const
{
    // An empty replacement is a deletion, which is allowed whatever remains.
    if (replacement.isEmpty())
        return true;
    // When the edit covers the whole text, the old text no longer matters and the new text is
    // judged alone: with 12.00 fully selected, typing 5 is checked as 5. An empty field takes this
    // path too, as start, length and size are all 0.
    if (start == 0 && length == current.size())
        return isValidAmountText(replacement);
    return isValidAmountAfterEdit(current, replacement);
}

// Ends editing and writes the amount back with two decimals. Text that is not a number, such as an
// empty field, stays as it is and is left for confirmAmount to refuse.
void NewPaymentViewController::formatAmountField()
{
    if (!tfTotal)
        return;
    tfTotal->clearFocus();
    if (const auto number = numberIn(tfTotal->text()))
        tfTotal->setText(paymentmath::twoDecimals(*number));
}

// ---- Choosing a type ---------------------------------------------------------------------------

void NewPaymentViewController::choosePaymentType(int row)
{
    // Besides a row out of range, this turns away a tap that comes while the screen no longer
    // takes choices, for example one made after a payment was handed over.
    if (!takesChoices() || row < 0 || row >= paymentTypes.size() || !paymentTypes[row])
        return;
    formatAmountField();
    // The alerts below capture this shared pointer by value, so the type stays alive until they
    // are answered, even if paymentTypes is rebuilt.
    const std::shared_ptr<PaymentType> type = paymentTypes[row];
    if (paymentcodes::hasLotteryCode()) {
        // On a receipt, a type whose category may not go with a lottery code needs the user's
        // consent to drop the code. No leaves both the code and the payments untouched. Other
        // tickets, and categories that are allowed, go straight to the amount.
        if (!paymentcodes::allowedWithLotteryCode(type->CategoryCode) && ticketType == TicketType::Receipt) {
            auto* alert = new AlertController(localized(QStringLiteral("Not allowed")),
                                              localized(QStringLiteral("ConfirmDeleteLotteryCodePaymentCategoryCode")));
            // The alert may be answered after the screen has been destroyed; the QPointer is then
            // null and the answer does nothing.
            alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                             [self = QPointer<NewPaymentViewController>(this), type] {
                                 if (self)
                                     self->clearLotteryCodeAndConfirm(type);
                             });
            alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
            present(alert, true);
            return;
        }
        confirmAmount(type);
        return;
    }
    // A loan needs a contact on the ticket and a number. Once stored, loanNo is kept, so choosing
    // the loan type again on this screen does not ask a second time.
    if (type->Code == paymentcodes::loan && loanNo.isEmpty()) {
        if (!contactId)
            Util::showNotAllowedAlert(this, localized(QStringLiteral("ContactRequiredToFinalizeSale")));
        else
            askLoanNumber(localized(QStringLiteral("Insert LoanNo")).arg(nameOf(type.get())), type);
        return;
    }
    confirmAmount(type);
}

// The code is cleared before the amount is checked, so it stays cleared even if confirmAmount then
// refuses the amount.
void NewPaymentViewController::clearLotteryCodeAndConfirm(const std::shared_ptr<PaymentType>& type)
{
    paymentcodes::clearLotteryCode();
    confirmAmount(type);
}

void NewPaymentViewController::askLoanNumber(const QString& message, const std::shared_ptr<PaymentType>& type)
{
    auto* alert = new AlertController(Util::kAppTitle, message);
    AlertTextField* field = alert->addTextField([](AlertTextField* textField) {
        textField->setKeyboardKind(AlertTextField::KeyboardKind::Number);
    });
    AlertAction* ok = alert->addAction(QStringLiteral("Ok"), AlertAction::Style::Default,
                                       [self = QPointer<NewPaymentViewController>(this), field = QPointer<AlertTextField>(field),
                                        type] {
                                           if (self && field)
                                               self->storeLoanNumber(field->text(), type);
                                       });
    // The field starts empty, so Ok starts disabled and follows the text from then on. This keeps
    // an empty number from reaching storeLoanNumber.
    ok->setEnabled(false);
    field->onTextChanged([ok = QPointer<AlertAction>(ok)](const QString& text) {
        if (ok)
            ok->setEnabled(!text.isEmpty());
    });
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive);
    present(alert, true);
}

void NewPaymentViewController::storeLoanNumber(const QString& number, const std::shared_ptr<PaymentType>& type)
{
    loanNo = number;
    confirmAmount(type);
}

void NewPaymentViewController::confirmAmount(const std::shared_ptr<PaymentType>& type)
{
    // Asked again because an alert may have stood between the tap and this call, and the screen
    // may have stopped taking choices in that time.
    if (!type || !takesChoices())
        return;
    const std::optional<double> number = tfTotal ? numberIn(tfTotal->text()) : std::nullopt;
    // What is paid is the amount in cents: one that rounds to 0.00 pays nothing.
    if (!number || !(cents(*number) > 0)) {
        Util::showAlert(this, localized(QStringLiteral("Please enter a valid value!")), Util::kAppTitle);
        return;
    }
    // The payment is built before the question about an existing one, so that Yes applies the
    // amount confirmed here and not what the field holds by then.
    const std::shared_ptr<Payment> payment = Payment::initWithPaymentType(type, *number);
    if (type->Code == paymentcodes::loan)
        payment->loanNo = loanNo;
    // Yes changes the payment already taken instead of adding a second one; No drops the new
    // payment and leaves the screen open for another choice.
    if (hasPaymentOfSameType(*type)) {
        auto* alert = new AlertController(QString(), localized(QStringLiteral("PaymentTypeAlreadyExist")).arg(nameOf(type.get())));
        const double amount = *number;
        alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                         [self = QPointer<NewPaymentViewController>(this), payment, type, amount] {
                             if (self)
                                 self->applyPaymentType(payment, type, Mode::Replace, amount);
                         });
        alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
        present(alert, true);
        return;
    }
    applyPaymentType(payment, type, Mode::Add, *number);
}

// Cash, cheque and ticket payments are the ones held to a single entry per type. Other codes
// return false, so a second gift card or card payment is added without a question.
bool NewPaymentViewController::hasPaymentOfSameType(const PaymentType& type) const
{
    const QString code = type.Code.value_or(QString());
    if (code != paymentcodes::cash && code != paymentcodes::cheque && code != paymentcodes::ticket)
        return false;
    for (const auto& payment : payments) {
        if (payment && payment->paymentType && payment->paymentType->PosPaymentTypeId == type.PosPaymentTypeId)
            return true;
    }
    return false;
}

// Pops just when this screen is on top, since popping otherwise would remove whatever screen
// covers it.
void NewPaymentViewController::popSelf()
{
    if (NavigationController* navigation = navigationController()) {
        if (navigation->topViewController() == this)
            navigation->popViewController(true);
    }
}

void NewPaymentViewController::handOver(const std::shared_ptr<Payment>& payment)
{
    // Set before the delegate is called, so the screen already counts as finished if paymentAdded
    // leads back into it.
    handedOver_ = true;
    if (NewPaymentViewControllerDelegate* paymentsScreen = delegate.get())
        paymentsScreen->paymentAdded(payment, this);
}

void NewPaymentViewController::applyPaymentType(const std::shared_ptr<Payment>& payment,
                                                const std::shared_ptr<PaymentType>& type, Mode mode, double amount)
{
    if (!payment || !type || !takesChoices())
        return;
    const double x = cents(cents(amount));
    // From here on the payment carries the rounded amount, and the same x goes into the comparison
    // with the remaining value, the terminal charge and the log.
    payment->amount = x;
    const QString code = type->Code.value_or(QString());
    const QString name = nameOf(type.get());
    // Replacing writes the new amount into the first payment of this type already in the list; the
    // newly built payment is not used. The payments screen is then told to redraw itself and its
    // ticket button, as no paymentAdded call reaches it on this path.
    const auto replaceFirst = [this, &type, x] {
        for (const auto& taken : std::as_const(payments)) {
            if (taken && taken->paymentTypeId == type->PosPaymentTypeId) {
                taken->amount = x;
                break;
            }
        }
        // Taken from the delegate before this screen goes.
        NewPaymentViewControllerDelegate* paymentsScreen = delegate.get();
        handedOver_ = true;
        popSelf();
        if (paymentsScreen) {
            paymentsScreen->refreshPayments();
            paymentsScreen->updateTicketButton();
        }
    };

    // Cash is finished before the comparison with the remaining value, so it may exceed it: with
    // 30.00 to pay, 50.00 in cash is taken, while 50.00 by another type is refused below.
    if (code == paymentcodes::cash) {
        QString start;
        if (mode == Mode::Replace) {
            replaceFirst();
            start = QStringLiteral("Payment replaced: ");
        } else {
            handOver(payment);
            start = QStringLiteral("Payment selected: ");
        }
        // Uses locals alone, because the screen may already have been popped by replaceFirst or
        // handOver.
        Util::logAnalyticsEvent(QStringLiteral("payment"), QStringLiteral("Payment"),
                                start + name + QLatin1Char('-') + plainText(x));
        return;
    }

    Util::logAnalyticsEvent(QStringLiteral("payment"), QStringLiteral("Payment"),
                            QStringLiteral("Payment selected: ") + name + QLatin1Char('-') + plainText(x));
    const double remaining = cents(cents(remainingValueToPay));
    // Both sides are rounded in the same way before they are compared, so a stray fraction of a
    // cent in the remaining value does not refuse a payment of exactly the amount shown.
    if (x > remaining) {
        Util::showAlert(this, localized(QStringLiteral("PayMoreNotAllowed")).arg(formatAmount(remaining), name),
                        Util::kAppTitle);
        return;
    }
    if (code == paymentcodes::giftCard) {
        // The type is passed on, not the payment built so far: giftCardAccepted builds its own
        // once the voucher and its value are known.
        openGiftCardScreen(type);
        return;
    }
    if (code == paymentcodes::cardTerminal) {
        startTerminalPayment(payment, x);
        return;
    }
    if (code == paymentcodes::cardReader) {
        // The checkout needs a logged-in reader; otherwise the login is presented first and is
        // given the same payment.
        if (CardPaymentService::reader().isLoggedIn())
            startCardReaderCheckout(payment);
        else
            presentCardReaderLogin(payment);
        return;
    }
    if (code == paymentcodes::satispay) {
        openSatispayScreen(payment);
        return;
    }
    // The remaining types need no answer from another screen or device, so the payment is replaced
    // or handed over right away.
    QString start;
    if (mode == Mode::Replace) {
        replaceFirst();
        start = QStringLiteral("Payment repleced: ");
    } else {
        handOver(payment);
        start = QStringLiteral("Payment selected: ");
    }
    Util::logAnalyticsEvent(QStringLiteral("payment"), QStringLiteral("Payment"),
                            start + name + QStringLiteral(")-") + plainText(x) + QLatin1Char(')'));
}

// ---- Gift card and Satispay --------------------------------------------------------------------

void NewPaymentViewController::openGiftCardScreen(const std::shared_ptr<PaymentType>& type)
{
    auto* screen = Storyboard::instantiate<ValidateGiftCardViewController>(QStringLiteral("Main"),
                                                                          QStringLiteral("validateGiftCardViewController"));
    NavigationController* navigation = navigationController();
    // If either the screen or the navigation is missing, nothing is opened. The new screen has no
    // parent yet, so it is deleted here; deleting null is harmless.
    if (!screen || !navigation) {
        delete screen;
        return;
    }
    screen->delegate = this;
    screen->paymentType = type;
    screen->payments = payments;
    screen->remainingValueToPay = remainingValueToPay;
    screen->ticketType = ticketType;
    navigation->pushViewController(screen, true);
}

void NewPaymentViewController::giftCardAccepted(std::shared_ptr<PaymentType> type, std::shared_ptr<VoucherInfo> voucher,
                                                double amount)
{
    // A second "Use" of the gift-card screen, or one after this screen's payment, takes nothing.
    if (!type || !voucher || !takesChoices())
        return;
    // The gift-card screen is closed before the hand-over, and just when it is the one on top.
    if (NavigationController* navigation = navigationController()) {
        if (qobject_cast<ValidateGiftCardViewController*>(navigation->topViewController()))
            navigation->popViewController(false);
    }
    // A voucher pays no more than what is still due. With a voucher of 50.00 and 30.00 remaining,
    // paid is 30.00; below, initialAmount becomes 50.00 and amount 30.00, so the voucher carries
    // both its full value and the part used.
    const double paid = std::min(amount, remainingValueToPay);
    const std::shared_ptr<Payment> payment = Payment::initWithPaymentType(type, paid);
    payment->VoucherCode = voucher->voucherCode;
    if (voucher->generator) {
        payment->VoucherGeneratorId = voucher->generator->voucherGeneratorId;
        if (voucher->generator->categoryCode == VoucherCategory::GFT)
            payment->VoucherCategoryCode = QStringLiteral("GFT");
        if (voucher->generator->voucherType == VoucherType::FIN)
            payment->VoucherType = QStringLiteral("FIN");
    }
    // The payment shares the voucher object with the caller, so the amounts and the redemption
    // action set next are visible through both.
    payment->voucherInfo = voucher;
    voucher->initialAmount = amount;
    voucher->amount = paid;
    voucher->voucherAction = VoucherStates::Redemption;
    handOver(payment);
    Util::logAnalyticsEvent(QStringLiteral("payment"), QStringLiteral("Payment"),
                            QStringLiteral("Payment selected: ") + nameOf(type.get()) + QStringLiteral(" - ")
                                + plainText(payment->amount));
}

void NewPaymentViewController::openSatispayScreen(const std::shared_ptr<Payment>& payment)
{
    auto* screen = Storyboard::instantiate<SatispayViewController>(QStringLiteral("Main"),
                                                                  QStringLiteral("SatispayViewController"));
    NavigationController* navigation = navigationController();
    if (!screen || !navigation) {
        delete screen;
        return;
    }
    screen->delegate = this;
    // The Satispay screen gets the payments screen as well as this one, besides the payment whose
    // amount has already been rounded and checked against the remaining value.
    screen->paymentsScreen = delegate.get();
    screen->payment = payment;
    navigation->pushViewController(screen, true);
}

void NewPaymentViewController::satispayPaymentAccepted(std::shared_ptr<Payment> payment)
{
    // Unlike giftCardAccepted, this does not ask takesChoices; a missing payment is the one reason
    // to stop.
    if (!payment)
        return;
    if (NavigationController* navigation = navigationController()) {
        if (qobject_cast<SatispayViewController*>(navigation->topViewController()))
            navigation->popViewController(true);
    }
    // Satispay has taken the money: the payment is handed over even when this screen has
    // handed over another meanwhile.
    handedOver_ = true;
    // With no payments screen left to take it, the payment is reported to the user instead of
    // being dropped silently.
    if (NewPaymentViewControllerDelegate* paymentsScreen = delegate.get())
        paymentsScreen->paymentAdded(payment);
    else
        reportUnaddedPayment(*payment, this);
    logSatispayPayment(*payment);
}

// Reads nothing but the payment it is given, so it can run after the hand-over.
void NewPaymentViewController::logSatispayPayment(const Payment& payment)
{
    Util::logAnalyticsEvent(QStringLiteral("payment"), QStringLiteral("Payment"),
                            QStringLiteral("Payment selected: ") + nameOf(payment.paymentType.get()) + QLatin1Char('-')
                                + plainText(payment.amount));
}

// ---- Card charges ------------------------------------------------------------------------------

std::shared_ptr<NewPaymentViewController::CardCharge> NewPaymentViewController::beginCharge(
    const std::shared_ptr<Payment>& payment, double amount)
{
    auto charge = std::make_shared<CardCharge>();
    charge->payment = payment;
    charge->amount = amount;
    // The charge refers to the screen through a QPointer, which turns null when the screen is
    // destroyed; later steps check it before they touch the screen's flags.
    charge->screen = this;
    charge->paymentsScreen = delegate.get();
    // A cross-cast from the delegate interface to the widget behind it. It gives null if the
    // delegate is no widget, and alertHost then has to find another host.
    charge->paymentsScreenWidget = dynamic_cast<QWidget*>(delegate.get());
    // Stays set until endCharge, so each way a charge can finish has to pass through endCharge, or
    // the screen remains marked as charging.
    charging_ = true;
    return charge;
}

void NewPaymentViewController::endCharge(const std::shared_ptr<CardCharge>& charge)
{
    charge->ended = true;
    if (charge->screen)
        charge->screen->charging_ = false;
}

bool NewPaymentViewController::noteChargeSent(CardCharge& charge)
{
    // Asks for the ticket's holder behind the payments screen. Without one there is nobody to keep
    // a note, and true lets the charge go on unnoted.
    PaymentViewControllerDelegate* holder = PaymentViewController::holderOf(charge.paymentsScreen.get());
    if (!holder)
        return true;
    CardChargeNote note = CardChargeNote::sent(Money::fromAmountOr(charge.amount).cents());
    // False tells the caller that the note was not kept and the user has been informed.
    // charge.note is filled after the holder accepts, so noteChargeAnswered has nothing to update
    // for a note that was refused.
    if (!holder->noteCardCharge(note)) {
        Util::showAlert(alertHost(charge), localized(QStringLiteral("CardChargeNotNoted")), Util::kAppTitle);
        return false;
    }
    charge.note = std::move(note);
    return true;
}

void NewPaymentViewController::noteChargeAnswered(CardCharge& charge, bool approved)
{
    PaymentViewControllerDelegate* holder = PaymentViewController::holderOf(charge.paymentsScreen.get());
    // Nothing is recorded when the charge was never noted or the holder has gone since.
    if (!charge.note || !holder)
        return;
    charge.note->state = approved ? CardChargeNote::State::Approved : CardChargeNote::State::Refused;
    // An approved note gets its own copy of the payment, so later changes to the live payment do
    // not alter what was noted. A refused one carries no payment.
    if (approved && charge.payment)
        charge.note->payment = std::make_shared<Payment>(*charge.payment);
    holder->noteCardCharge(*charge.note);
}

// Prefers the screen that started the charge, as long as it exists, and falls back to the payments
// screen's widget.
QWidget* NewPaymentViewController::alertHost(const CardCharge& charge)
{
    if (charge.screen)
        return charge.screen;
    return alertHostOr(charge.paymentsScreenWidget);
}

void NewPaymentViewController::addApprovedCardPayment(const std::shared_ptr<CardCharge>& charge)
{
    // A repeated approval stops here, so the same charge cannot add its payment twice. The flag is
    // set before any outside call, which also covers a call that leads back into this method.
    if (charge->added)
        return;
    charge->added = true;
    endCharge(charge);
    // endCharge has just cleared charging_; marking the screen as handed over keeps it from
    // looking free for another payment.
    if (charge->screen)
        charge->screen->handedOver_ = true;
    const std::shared_ptr<Payment>& payment = charge->payment;
    if (NewPaymentViewControllerDelegate* paymentsScreen = charge->paymentsScreen.get()) {
        paymentsScreen->paymentAdded(payment);
        // Has to follow paymentAdded, so that the check for a fully paid ticket counts this
        // payment.
        paymentsScreen->completeIfPaid();
        return;
    }
    // The ticket it was taken for has gone: it must not be lost from sight.
    reportUnaddedPayment(*payment, alertHost(*charge));
}
