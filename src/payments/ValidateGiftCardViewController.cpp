/*
 * Takes a voucher as payment: a typed or scanned code is sent for validation, an active voucher is
 * shown as a receipt text, and it can then be printed or handed to `delegate`.
 * showValidationResult stores that voucher in voucherInfo and amount and turns Print and Use on; a
 * refused code turns them off. Use goes through canUseVoucher, which weighs the voucher against
 * `payments` and remainingValueToPay, then perhaps a question about the lottery code, and ends in
 * acceptGiftCard. viewDidLoad makes the widgets, so it must have run before a method that touches
 * them.
 */
#include "payments/ValidateGiftCardViewController.h"

#include "payments/CameraScanner.h"
#include "payments/PaymentCodes.h"
#include "payments/PaymentMath.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "records/DeviceSettings.h"
#include "records/Formatting.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/VoucherRecords.h"
#include "ui/ScreenHelpers.h"

#include <QAbstractAnimation>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kDatePattern = QStringLiteral("dd/MM/yyyy");

// The day is the one at the till's local time: 31 December 2024 23:30 UTC reads 01/01/2025 in a
// UTC+1 zone. A missing date gives an empty text.
QString dateText(const std::optional<QDateTime>& date)
{
    return date ? date->toLocalTime().toString(kDatePattern) : QString();
}

// The buttons' frame colours, and the title's opacity by whether they can be used.
QString buttonStyle(const QString& border, bool enabled)
{
    return QStringLiteral("QPushButton { background-color: white; border: 1px solid %1; border-radius: 5px;"
                          " color: rgba(0, 0, 0, %2); font-weight: bold; }")
        .arg(border, enabled ? QStringLiteral("1.0") : QStringLiteral("0.25"));
}
const QString kBlueBorder = QStringLiteral("rgb(31, 143, 255)");
const QString kGreenBorder = QStringLiteral("rgb(31, 255, 143)");
}

// voucherInfo starts as an empty object and showValidationResult replaces it only with a non-null
// one, so canUseVoucher, showVoucherReceipt and acceptGiftCard dereference it without a test.
ValidateGiftCardViewController::ValidateGiftCardViewController(QWidget* parent)
    : ViewController(parent), paymentType(std::make_shared<PaymentType>()), voucherInfo(std::make_shared<VoucherInfo>())
{
    setObjectName(QStringLiteral("validateGiftCardViewController"));
}

ValidateGiftCardViewController::~ValidateGiftCardViewController() = default;

void ValidateGiftCardViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    tfBarcode = new QLineEdit(this);
    tfBarcode->setObjectName(QStringLiteral("tfBarcode"));
    tfBarcode->setPlaceholderText(localized(QStringLiteral("InsertVoucherBarcode")));
    tfBarcode->setMinimumHeight(52);
    tfBarcode->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    btCheckBarcode = new QPushButton(localized(QStringLiteral("Check")), this);
    btCheckBarcode->setObjectName(QStringLiteral("btCheckBarcode"));
    btScanBarcode = new QPushButton(localized(QStringLiteral("Scan")), this);
    btScanBarcode->setObjectName(QStringLiteral("btScanBarcode"));
    tvGiftCardReceipt = new QPlainTextEdit(this);
    tvGiftCardReceipt->setObjectName(QStringLiteral("tvGiftCardReceipt"));
    tvGiftCardReceipt->setReadOnly(true);
    tvGiftCardReceipt->setTextInteractionFlags(Qt::NoTextInteraction);
    tvGiftCardReceipt->setFocusPolicy(Qt::NoFocus);
    btPrintGiftCard = new QPushButton(localized(QStringLiteral("Print")), this);
    btPrintGiftCard->setObjectName(QStringLiteral("btPrintGiftCard"));
    btUseGiftCard = new QPushButton(localized(QStringLiteral("Use")), this);
    btUseGiftCard->setObjectName(QStringLiteral("btUseGiftCard"));
    // Without a focus policy a click on a button leaves the cursor in the code field.
    for (QPushButton* button : {btCheckBarcode.data(), btScanBarcode.data(), btPrintGiftCard.data(), btUseGiftCard.data()}) {
        button->setMinimumSize(140, 52);
        button->setFocusPolicy(Qt::NoFocus);
    }

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(12);
    codeRow->addWidget(tfBarcode, 1);
    codeRow->addWidget(btCheckBarcode);
    codeRow->addWidget(btScanBarcode);
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(12);
    actionRow->addWidget(btPrintGiftCard, 1);
    actionRow->addWidget(btUseGiftCard, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addLayout(codeRow);
    layout->addWidget(tvGiftCardReceipt, 1);
    layout->addLayout(actionRow);

    connect(btCheckBarcode, &QPushButton::clicked, this, &ValidateGiftCardViewController::checkBarcode);
    connect(btScanBarcode, &QPushButton::clicked, this, &ValidateGiftCardViewController::openScanner);
    connect(btPrintGiftCard, &QPushButton::clicked, this, &ValidateGiftCardViewController::printVoucherReceipt);
    connect(btUseGiftCard, &QPushButton::clicked, this, &ValidateGiftCardViewController::useGiftCard);
    connect(tfBarcode, &QLineEdit::returnPressed, this, &ValidateGiftCardViewController::textFieldShouldReturn);
}

void ValidateGiftCardViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Read at each appearance, so a paymentType set after construction, or changed by
    // acceptGiftCard, reaches the title.
    setTitle(paymentType ? paymentType->Name.value_or(QString()) : QString());
    // The field's font lives here: its own style sheet carries the colour of a blink.
    setStyleSheet(QStringLiteral("#tfBarcode { font-size: 21px; font-weight: bold; }"
                                 " #tvGiftCardReceipt { border: 1px solid rgb(239, 239, 244);"
                                 " background-color: rgb(239, 239, 244); color: black; font-size: 17px; }"));
    tfBarcode->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    btCheckBarcode->setStyleSheet(buttonStyle(kBlueBorder, true));
    btScanBarcode->setStyleSheet(buttonStyle(kBlueBorder, true));
    // Each appearance starts with Use and Print off; only a new check that finds an active voucher
    // turns them on.
    setUseAndPrintEnabled(false);
}

// Presses that no child widget takes arrive here and end the typing.
void ValidateGiftCardViewController::mousePressEvent(QMouseEvent* event)
{
    dismissKeyboard();
    ViewController::mousePressEvent(event);
}

// focusWidget is looked up within this screen, so focus held elsewhere in the window is left
// alone; null means no child has been given focus.
void ValidateGiftCardViewController::dismissKeyboard()
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

// Both buttons change together. The title's opacity is written into the style sheet, which has no
// disabled state of its own, so setEnabled alone would leave the old look.
void ValidateGiftCardViewController::setUseAndPrintEnabled(bool enabled)
{
    btUseGiftCard->setEnabled(enabled);
    btPrintGiftCard->setEnabled(enabled);
    btUseGiftCard->setStyleSheet(buttonStyle(kGreenBorder, enabled));
    btPrintGiftCard->setStyleSheet(buttonStyle(kBlueBorder, enabled));
}

// The Return key does what the Check button does, after taking focus from the field. The signal
// connection ignores the returned value.
bool ValidateGiftCardViewController::textFieldShouldReturn()
{
    dismissKeyboard();
    checkBarcode();
    return true;
}

// ---- Checking ----------------------------------------------------------------------------------

void ValidateGiftCardViewController::checkBarcode()
{
    const QString code = tfBarcode ? tfBarcode->text().trimmed() : QString();
    // Blank input sends no request and leaves the last result on screen.
    if (code.isEmpty())
        return;
    auto request = std::make_shared<ValidateVoucherRequest>();
    request->voucherCode = code;
    // The screen may be closed before the reply comes, hence the QPointer. A null reply changes
    // nothing.
    StateController::shared().validateVoucher(
        request, [self = QPointer<ValidateGiftCardViewController>(this)](std::shared_ptr<ValidateVoucherResponse> reply) {
            if (self && reply)
                self->showValidationResult(reply);
        });
}

// The blink starts half a second after the call. The field is the timer's context object, so the
// timer does nothing once the field is destroyed. When blinkLabel gives an animation, its end
// resets the field's colour.
void ValidateGiftCardViewController::blinkCode(const QColor& colour)
{
    QTimer::singleShot(500, tfBarcode, [field = tfBarcode, colour] {
        QAbstractAnimation* blink = Util::blinkLabel(field.data(), colour, 1000);
        if (blink)
            QObject::connect(blink, &QAbstractAnimation::finished, field, [field] { Util::resetLabelColour(field.data()); });
    });
}

void ValidateGiftCardViewController::showValidationResult(const std::shared_ptr<ValidateVoucherResponse>& reply)
{
    // A reply without a voucher is read as an empty one, so the code below needs no null test.
    const std::shared_ptr<VoucherInfo> found = reply->voucherInfo ? reply->voucherInfo : std::make_shared<VoucherInfo>();
    const QString code = found->voucherCode;
    QString message;
    if (!found->status) {
        // Without a status the reply's own words are shown: message "Unknown" with code "7" gives
        // "Unknown(7)".
        message = reply->resultMessage + QLatin1Char('(') + reply->resultCode + QLatin1Char(')');
    } else {
        // There is no default case: a status not listed would go on to the refusal below with an
        // empty message, so a new VoucherStatus needs a case of its own.
        switch (*found->status) {
        case VoucherStatus::Active:
            // Only an active voucher is stored. This must precede showVoucherReceipt, which reads
            // voucherInfo; amount is what acceptGiftCard later passes on beside the voucher.
            voucherInfo = found;
            amount = found->amount;
            blinkCode(Qt::green);
            showVoucherReceipt();
            setUseAndPrintEnabled(true);
            return;
        case VoucherStatus::Inactive:
            message = localized(QStringLiteral("VoucherInactive")).arg(code);
            break;
        case VoucherStatus::ValidityNotStarted:
            message = localized(QStringLiteral("VoucherValidityNotStarted")).arg(code);
            break;
        case VoucherStatus::Used:
            message = localized(QStringLiteral("VoucherUsed")).arg(code);
            break;
        case VoucherStatus::Expired:
            message = localized(QStringLiteral("VoucherExpired")).arg(code);
            break;
        case VoucherStatus::Disabled:
            // This text names the voucher's generator where the other status texts name its code;
            // without a generator the name is empty.
            message = localized(QStringLiteral("VoucherDisabled"))
                          .arg(found->generator ? found->generator->voucherGeneratorName : QString());
            break;
        case VoucherStatus::MaxUseCountExceeded:
            message = localized(QStringLiteral("VoucherMaxUsed")).arg(code);
            break;
        }
    }
    Util::showAlert(this, message, Util::kAppTitle);
    blinkCode(Qt::red);
    tvGiftCardReceipt->setPlainText(QString());
    // voucherInfo and amount still hold the last active voucher here, if there was one; the
    // disabled buttons keep it from being printed or used.
    setUseAndPrintEnabled(false);
}

void ValidateGiftCardViewController::showVoucherReceipt()
{
    const VoucherInfo& voucher = *voucherInfo;
    QString text = tvGiftCardReceipt->toPlainText();
    if (voucher.status)
        text = localized(QStringLiteral("VoucherSettingsLine1"))
                   .arg(voucher.voucherCode, localized(caseName(*voucher.status)), dateText(voucher.activationTime));
    // The end date decides whether the validity line appears; a missing start date just leaves its
    // place empty.
    if (voucher.validityEndDate)
        text += QLatin1Char('\n')
            + localized(QStringLiteral("VoucherSettingsLine2"))
                  .arg(dateText(voucher.validityStartDate), dateText(voucher.validityEndDate));
    text += QLatin1Char('\n')
        + localized(QStringLiteral("VoucherSettingsLine3"))
              .arg(voucher.voucherCode, voucher.currencyId, formatAmount(voucher.amount));
    text += QLatin1Char('\n') + (voucher.generator ? voucher.generator->message : QString());
    tvGiftCardReceipt->setPlainText(text);
}

// ---- Printing ----------------------------------------------------------------------------------

QString ValidateGiftCardViewController::slipFooter() const
{
    const SettingsController& settings = SettingsController::shared();
    const QString storeCode = settings.text(SettingsController::Keys::storeCode).value_or(QString());
    const QString cashRegister =
        DeviceSettings::cashRegisterText();
    // Store "12" and register "3" give "PDV.12  C.3".
    const QString first = QStringLiteral("PDV.") + storeCode + QStringLiteral("  C.") + cashRegister;
    QString second;
    // The date belongs to the operator's part: with nobody logged in the second line stays empty,
    // though its line break is still written.
    const std::optional<QString> userCode = settings.text(SettingsController::Keys::loggedInUserCode);
    if (userCode && !userCode->isEmpty())
        second = QStringLiteral("OP.") + *userCode + QLatin1Char(' ') + localized(QStringLiteral("Date")) + QLatin1Char(' ')
            + Clock::now().toLocalTime().toString(kDatePattern);
    return first + QLatin1Char('\n') + second;
}

void ValidateGiftCardViewController::printVoucherReceipt()
{
    // The box shows the text with its footer while it is handed to the printer; showVoucherReceipt
    // then rebuilds the plain receipt, on both ways out, so a second print does not carry two
    // footers.
    const QString text = tvGiftCardReceipt->toPlainText() + QStringLiteral("\n\n") + slipFooter();
    tvGiftCardReceipt->setPlainText(text);
    const std::shared_ptr<IPrinter> printer = SettingsController::shared().printer();
    if (!printer) {
        showVoucherReceipt();
        return;
    }
    // Only NotPrinted is reported to the user, and only while this screen exists.
    printer->printNonFiscalText(text, [self = QPointer<ValidateGiftCardViewController>(this)](PrintResult result) {
        if (self && result == PrintResult::NotPrinted)
            Util::showAlert(self, localized(QStringLiteral("Receipt not printed!")), Util::kAppTitle);
    });
    showVoucherReceipt();
}

// ---- Using -------------------------------------------------------------------------------------

void ValidateGiftCardViewController::useGiftCard()
{
    if (!canUseVoucher())
        return;
    // The question is asked only when all three hold: a lottery code is set, the voucher's
    // category is not allowed with one, and the ticket is a Receipt. Otherwise the voucher is
    // accepted at once.
    if (!paymentcodes::hasLotteryCode() || paymentcodes::allowedWithLotteryCode(voucherInfo->salePaymentCategory)
        || ticketType != TicketType::Receipt) {
        acceptGiftCard();
        return;
    }
    auto* alert = new AlertController(localized(QStringLiteral("Not allowed")),
                                      localized(QStringLiteral("ConfirmDeleteLotteryCodePaymentCategoryCode")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default,
                     [self = QPointer<ValidateGiftCardViewController>(this)] {
                         // Cleared before acceptGiftCard, so the receiver gets the voucher with
                         // the lottery code already gone.
                         paymentcodes::clearLotteryCode();
                         if (self)
                             self->acceptGiftCard();
                     });
    // No has no handler: the lottery code stays and the voucher is not handed on.
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default);
    present(alert, true);
}

// One sign is enough: voucher details, a code that is not blank, or the type's category. The
// category is compared without outer spaces or case, so " voucher " counts.
bool ValidateGiftCardViewController::isVoucherPayment(const Payment& payment)
{
    if (payment.voucherInfo)
        return true;
    if (payment.VoucherCode && !payment.VoucherCode->trimmed().isEmpty())
        return true;
    if (!payment.paymentType || !payment.paymentType->CategoryCode)
        return false;
    return payment.paymentType->CategoryCode->trimmed().toUpper() == QLatin1String("VOUCHER");
}

// The checks run in a fixed order and the first that fails picks the alert: value, duplicate,
// combination with other vouchers, amount left to pay, then kind of voucher. True means nothing
// was shown.
bool ValidateGiftCardViewController::canUseVoucher()
{
    const VoucherInfo& voucher = *voucherInfo;
    // A voucher without a generator is judged by a default-made one, so the checks below read its
    // flags without null tests.
    const VoucherGenerator generator = voucher.generator ? *voucher.generator : VoucherGenerator();
    const auto refuse = [this](const char* key) {
        Util::showNotAllowedAlert(this, localized(QString::fromLatin1(key)));
        return false;
    };
    // A voucher pays with its value: one of nothing, below nothing or no number pays nothing.
    if (!std::isfinite(voucher.amount) || !(paymentmath::cents(voucher.amount) > 0))
        return refuse("VoucherInvalidForPayment");
    for (const auto& payment : std::as_const(payments)) {
        // The codes must match exactly, with no trimming or change of case. A payment that has no
        // code at all never matches, even against an empty voucher code.
        if (payment && payment->VoucherCode == voucher.voucherCode)
            return refuse("VoucherAlreadyAdded");
    }
    bool anyVoucherPayment = false;
    // Starts from the new voucher's own flag, since vouchers combine only when the new one and
    // those already paid with are cumulative. A non-cumulative voucher still passes beside cash
    // alone, because anyVoucherPayment then stays false.
    bool allCumulative = generator.cumulative;
    for (const auto& payment : std::as_const(payments)) {
        if (!payment || !isVoucherPayment(*payment))
            continue;
        anyVoucherPayment = true;
        // A payment with voucher details but no generator counts as non-cumulative. One known as a
        // voucher only by its code or category carries no flag and does not block.
        if (payment->voucherInfo && !(payment->voucherInfo->generator && payment->voucherInfo->generator->cumulative))
            allCumulative = false;
    }
    if (anyVoucherPayment && !allCumulative)
        return refuse("VoucherNonCumulative");
    // A voucher that is not scalable must fit in what is left: 25.00 against 20.00 is refused,
    // 20.00 against 20.00 passes. A scalable one skips this check.
    if (!generator.isScalable && paymentmath::cents(voucher.amount) > paymentmath::cents(remainingValueToPay))
        return refuse("VoucherValueGreaterThanValueToPay");
    // FIN in either field is enough; a voucher with neither gets the same text as one without
    // value.
    if (generator.voucherType == VoucherType::FIN || generator.redemptionType == QLatin1String("FIN"))
        return true;
    return refuse("VoucherInvalidForPayment");
}

void ValidateGiftCardViewController::acceptGiftCard()
{
    const auto& generator = voucherInfo->generator;
    QString wanted = generator && generator->paymentTypeCode ? *generator->paymentTypeCode : QString();
    // A missing and an empty payment type code are treated alike: both fall back to the default
    // voucher payment.
    if (wanted.isEmpty())
        wanted = paymentcodes::defaultVoucherPayment;
    // The first type whose code is exactly the wanted one is taken; null entries are skipped.
    for (const auto& type : std::as_const(StateController::shared()._paymentType)) {
        if (type && type->Code == wanted) {
            paymentType = type;
            // When the receiver has gone, nothing is handed on and no alert is shown. The screen
            // does not close itself here.
            if (ValidateGiftCardViewControllerDelegate* receiver = delegate.get())
                receiver->giftCardAccepted(type, voucherInfo, amount);
            return;
        }
    }
    // Said rather than nothing: the store lacks the payment type this voucher is taken under.
    Util::showNotAllowedAlert(this, localized(QStringLiteral("PaymentTypeNotFound")).arg(wanted));
}

// ---- Scanner -----------------------------------------------------------------------------------

void ValidateGiftCardViewController::openScanner()
{
    pushCameraScanner(this, this);
}

void ValidateGiftCardViewController::codeScanned(const QString& code, const std::function<void()>& restartCapture)
{
    Q_UNUSED(restartCapture);
    if (NavigationController* navigation = navigationController()) {
        // Pops only when another screen lies on top and this one is still in the stack; a code
        // that comes while this screen is already on top moves nothing.
        if (navigation->topViewController() != this && navigation->viewControllers().contains(this))
            navigation->popToViewController(this, true);
    }
    // checkBarcode reads the code from the field, so the text must be set first. It replaces what
    // was typed, and from here a scanned code is treated like a typed one.
    tfBarcode->setText(code);
    checkBarcode();
}
