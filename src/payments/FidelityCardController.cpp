/*
 * Shows a customer's loyalty points and vouchers next to the sale being built, and lets points pay
 * for part of it. viewDidLoad builds the widgets, takes price and points from the cart, then asks
 * for the card's status and the vouchers. Choosing a redemption rule changes usedPoints,
 * pointsDiscount and purchaseValue on this screen only; applyPoints writes them to the cart,
 * recalculates it and closes. A tapped voucher goes to the delegate, except the welcome row, which
 * asks for a new voucher. Replies reach the screen through a QPointer, so one that comes after it
 * is gone is dropped.
 */
#include "payments/FidelityCardController.h"

#include "payments/LoyaltyWrites.h"
#include "payments/PaymentMath.h"
#include "payments/RedemptionRulesCustomCell.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "records/Contact.h"
#include "records/DeviceSettings.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/PromotionRecords.h"
#include "records/StoreSetupRecords.h"
#include "sale/FidelityCardControllerDelegate.h"
#include "sale/ShoppingCart.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using paymentmath::cents;

namespace {
// Can be null, so callers check it. The result shares ownership: the cart a method works on stays
// alive until that method ends, even if the shared state moves to another one.
std::shared_ptr<ShoppingCart> currentCart()
{
    return StateController::shared()._shoppingCart;
}

// The money value of the loyalty points already in the cart.
double pointsEffectsValue(const ShoppingCart& cart)
{
    double sum = 0;
    if (cart.effects) {
        for (const auto& effect : *cart.effects) {
            // Effects with another cause stay out of the sum. Points effects of 3 and 2 beside a
            // promotion of 4 give 5; a cart without an effects list gives 0.
            if (effect && effect->discountCauseId == Effect::loyaltyPointsDiscountCauseId)
                sum += effect->rowDiscountValue;
        }
    }
    return sum;
}

// The card box and the voucher box: rounded, bordered, white, with a soft shadow.
QFrame* box(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector is the frame's own object name, so border and background apply to the box and
    // are not inherited by the labels and lists inside it. The name must therefore be set on the
    // frame and be the same in both places.
    frame->setStyleSheet(QStringLiteral("#%1 { background-color: white; border: 1px solid rgb(211, 211, 211);"
                                        " border-radius: 10px; }")
                             .arg(name));
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(10);
    frame->setGraphicsEffect(shadow);
    return frame;
}

// A voucher row: its name and, below, its code.
QWidget* voucherCell(const QString& title, const QString& detail, const QColor& background)
{
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("VoucherCell"));
    cell->setAttribute(Qt::WA_StyledBackground);
    cell->setStyleSheet(QStringLiteral("#VoucherCell { background-color: rgb(%1, %2, %3); } QLabel { color: white; }")
                            .arg(background.red())
                            .arg(background.green())
                            .arg(background.blue()));
    auto* titleLabel = new QLabel(title, cell);
    titleLabel->setObjectName(QStringLiteral("textLabel"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    auto* detailLabel = new QLabel(detail, cell);
    detailLabel->setObjectName(QStringLiteral("detailTextLabel"));
    detailLabel->setStyleSheet(QStringLiteral("font-size: 13px;"));
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(0);
    layout->addWidget(titleLabel);
    layout->addWidget(detailLabel);
    return cell;
}

const QColor kSystemBlue(0, 122, 255);
const QColor kSystemGreen(52, 199, 89);
}

FidelityCardController::FidelityCardController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("fidelityCardController"));
}

FidelityCardController::~FidelityCardController() = default;

// The same object is kept twice: as a QObject, and as the interface through which the chosen
// voucher is reported. The cast gives null for an object that does not implement the interface,
// and a tapped voucher is then reported to nobody.
void FidelityCardController::setDelegateObject(QObject* object)
{
    delegateObject_ = object;
    delegate = dynamic_cast<FidelityCardControllerDelegate*>(object);
}

// ---- Opening -----------------------------------------------------------------------------------

void FidelityCardController::viewDidLoad()
{
    ViewController::viewDidLoad();
    fidelityView = box(this, QStringLiteral("fidelityView"));
    lfPoints = new QLabel(fidelityView);
    lfPoints->setObjectName(QStringLiteral("lfPoints"));
    lfPoints->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    lbType = new QLabel(fidelityView);
    lbType->setObjectName(QStringLiteral("lbType"));
    auto* points = new QGridLayout;
    points->setVerticalSpacing(8);
    // Each entry carries the address of a label member, so the loop below can create the label and
    // store it in that member.
    const QList<QPair<QString, QPointer<QLabel>*>> rows{{QStringLiteral("AvailablePoints"), &lbAvailablePoints},
                                                       {QStringLiteral("BlockedPoints"), &lbBlockedPoints},
                                                       {QStringLiteral("TotalPoints"), &lbTotalPoints},
                                                       {QStringLiteral("UsedPoints"), &lbUsedPoints}};
    // In the same order as `rows`: the loop matches the two by index, so a row added or moved in
    // one must be added or moved in the other.
    const QStringList names{QStringLiteral("lbAvailablePoints"), QStringLiteral("lbBlockedPoints"),
                            QStringLiteral("lbTotalPoints"), QStringLiteral("lbUsedPoints")};
    for (int row = 0; row < rows.size(); ++row) {
        auto* caption = new QLabel(localized(rows[row].first), fidelityView);
        auto* value = new QLabel(QStringLiteral("0"), fidelityView);
        value->setObjectName(names[row]);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
        *rows[row].second = value;
        points->addWidget(caption, row, 0);
        points->addWidget(value, row, 1);
    }
    btUsePoints = new QPushButton(localized(QStringLiteral("UsePoints")), fidelityView);
    btUsePoints->setObjectName(QStringLiteral("btUsePoints"));
    btUsePoints->hide();
    btCancel = new QPushButton(fidelityView);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(255, 59, 48); }"));
    btCancel->hide();
    tlRedemptionRules = new QListWidget(fidelityView);
    tlRedemptionRules->setObjectName(QStringLiteral("tlRedemptionRules"));
    tlRedemptionRules->setSelectionMode(QAbstractItemView::SingleSelection);
    tlRedemptionRules->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btUsePoints);
    buttons->addWidget(btCancel);
    auto* cardLayout = new QVBoxLayout(fidelityView);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(lfPoints);
    cardLayout->addWidget(lbType);
    cardLayout->addLayout(points);
    cardLayout->addLayout(buttons);
    cardLayout->addWidget(tlRedemptionRules, 1);
    cardLayout->addStretch(0);

    voucherView = box(this, QStringLiteral("voucherView"));
    lfVouchers = new QLabel(voucherView);
    lfVouchers->setObjectName(QStringLiteral("lfVouchers"));
    lfVouchers->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    tvVouchers = new QListWidget(voucherView);
    tvVouchers->setObjectName(QStringLiteral("tvVouchers"));
    tvVouchers->setSpacing(2);
    auto* voucherLayout = new QVBoxLayout(voucherView);
    voucherLayout->setContentsMargins(20, 20, 20, 20);
    voucherLayout->setSpacing(12);
    voucherLayout->addWidget(lfVouchers);
    voucherLayout->addWidget(tvVouchers, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addWidget(fidelityView, 1);
    layout->addWidget(voucherView, 1);

    // Made without a title; setUpAppearance sets it together with the other texts.
    btApply = new BarButtonItem(QString(), [this] { applyPoints(); }, this);
    btApply->setObjectName(QStringLiteral("btApply"));
    navigationItem()->setRightBarButtonItem(btApply);

    // 1.
    setUpAppearance();
    // 2.
    connect(btUsePoints, &QPushButton::clicked, this, &FidelityCardController::loadRedemptionRules);
    connect(btCancel, &QPushButton::clicked, this, &FidelityCardController::cancelPoints);
    connect(tlRedemptionRules, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { rowSelected(tlRedemptionRules, tlRedemptionRules->row(item)); });
    connect(tvVouchers, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { rowSelected(tvVouchers, tvVouchers->row(item)); });
    // 3. and 4.
    if (const auto cart = currentCart()) {
        // The screen starts from what the cart already has. The net value has earlier points taken
        // off, and the discount is recovered from the cart's points effects. With no such effects
        // pointsDiscount stays unset rather than becoming 0.
        purchaseValue = cart->netValue;
        usedPoints = cart->usedPoints;
        const double value = pointsEffectsValue(*cart);
        if (value > 0)
            pointsDiscount = value;
    }
    if (usedPoints) {
        lbUsedPoints->setText(QString::number(*usedPoints));
        btCancel->show();
    }
    // 5. and 6., both at once.
    if (fidelityCard) {
        // The reply can arrive after the screen was closed, hence the guarded pointer in the
        // callback.
        StateController::shared().getFidelityCardInfo(
            std::make_shared<GetCardInfoRequest>(fidelityCard->cardBarcode),
            [self = QPointer<FidelityCardController>(this)](std::shared_ptr<FidelityResponse> reply) {
                if (self)
                    self->cardInfoAnswered(reply);
            });
    } else {
        // Without a card there is nothing to ask, and the screen goes the way of a missing reply:
        // an alert, and zeros in the labels.
        cardInfoAnswered(nullptr);
    }
    // Does not wait for the card's status, so the two replies may come in either order; neither
    // handler relies on the other having run.
    reloadVouchers();
}

// Uses the button and label members without checking them, so viewDidLoad calls it only after
// creating them all.
void FidelityCardController::setUpAppearance()
{
    setTitle(localized(QStringLiteral("FidelityCard")) + QStringLiteral(" / ") + localized(QStringLiteral("Vouchers")));
    btApply->setTitle(localized(QStringLiteral("Apply")));
    btCancel->setText(localized(QStringLiteral("Cancel")));
    lfPoints->setText(localized(QStringLiteral("Points")));
    lfVouchers->setText(localized(QStringLiteral("Vouchers")));
}

// The used points are left out on purpose: that label shows what this screen or the cart has
// chosen, not what the card service reported, and a failed status request does not change it.
void FidelityCardController::resetPointLabels()
{
    for (QLabel* label : {lbAvailablePoints.data(), lbBlockedPoints.data(), lbTotalPoints.data()}) {
        if (label)
            label->setText(QStringLiteral("0"));
    }
}

// Unlike the end of cardInfoAnswered, which can only show the button, this also hides it when less
// than one point is available.
void FidelityCardController::showUsePointsButton()
{
    btUsePoints->setVisible(availablePoints >= 1);
}

void FidelityCardController::cardInfoAnswered(const std::shared_ptr<FidelityResponse>& reply)
{
    // A reply that carries neither an error nor the card's points says nothing either.
    if (!reply || (!reply->error && !reply->cardInfo)) {
        Util::showAlert(this, localized(QStringLiteral("Could not read fidelity card status.")), Util::kAppTitle);
        resetPointLabels();
    } else if (reply->error) {
        // The service gave its own reason, so that text is shown instead of the general one.
        Util::showAlert(this, reply->error->userFriendlyMessage, Util::kAppTitle);
        resetPointLabels();
    } else {
        const CardInfo& info = *reply->cardInfo;
        availablePoints = info.availablePointsAmount;
        lbAvailablePoints->setText(QString::number(info.availablePointsAmount));
        lbBlockedPoints->setText(QString::number(info.blockedPointsAmount));
        lbTotalPoints->setText(QString::number(info.totalPointsAmount));
    }
    if (availablePoints >= 1)
        btUsePoints->show();
}

// ---- Redemption rules --------------------------------------------------------------------------

void FidelityCardController::loadRedemptionRules()
{
    const QString barcode = fidelityCard ? fidelityCard->cardBarcode : QString();
    // Sends the points chosen on this screen, which may not be in the cart yet, along with the
    // available ones. When a rule was already chosen, the request therefore carries the raised
    // count.
    StateController::shared().getRedemptionRules(
        std::make_shared<GetRedemptionRulesRequest>(barcode, availablePoints, usedPoints),
        [self = QPointer<FidelityCardController>(this)](const WriteOutcome& outcome) {
            if (self)
                self->rulesAnswered(outcome);
        });
}

// Sorts the outcome from the most specific reason to the least. A refusal with messages shows
// them; a refusal without any, a send that did not finish and a body that cannot be decoded share
// the general alert; a decoded reply may still carry its own error text. In all of these the
// button stays, so the rules can be asked for again.
void FidelityCardController::rulesAnswered(const WriteOutcome& outcome)
{
    // A refusal, with or without its reason, is never a list of rules.
    if (outcome.kind == WriteOutcome::Kind::Refused && !outcome.messages.isEmpty()) {
        Util::showAlert(this, outcome.message(), Util::kAppTitle);
        return;
    }
    const auto reply = outcome.isDone() ? decodeRecord<GetRedemptionRulesResponse>(outcome.body) : nullptr;
    if (!reply) {
        Util::showAlert(this, localized(QStringLiteral("Could not load fidelity redemption rules.")), Util::kAppTitle);
        return;
    }
    if (reply->errorMessage) {
        Util::showAlert(this, *reply->errorMessage, Util::kAppTitle);
        return;
    }
    // A reply without a list is passed over silently, while an empty list goes on and opens the
    // table.
    if (!reply->rules)
        return;
    QList<std::shared_ptr<RedemptionRule>> received;
    bool anyWorth = false;
    for (const auto& rule : *reply->rules) {
        if (!rule)
            continue;
        // Null entries are dropped here, which is why cellForRow and rowSelected can dereference a
        // rule after checking only the index.
        received.append(rule);
        anyWorth = anyWorth || (rule->requiredPoints != 0 && rule->redemptionValue != 0);
    }
    // The new list is taken over only if at least one rule has both points and a value other than
    // 0. Otherwise `rules` keeps what it held, and the table below is filled from that.
    if (anyWorth)
        rules = received;
    btUsePoints->hide();
    tlRedemptionRules->show();
    reloadTable(tlRedemptionRules, int(rules.size()));
}

// Decides both how a rule is shown and whether a tap on it counts. The points must cover those
// already chosen plus the rule's, and the rest of the price must cover its value. With 150
// available and 100 in use, a rule of 50 passes and one of 60 does not; with 8 left to pay, a rule
// worth 10 does not pass however many points there are.
bool FidelityCardController::isRuleEnabled(const RedemptionRule& rule) const
{
    // A rule that costs no points or is worth nothing (or no number) is shown, never chosen:
    // it would give money away or take points for nothing.
    if (rule.requiredPoints <= 0 || !std::isfinite(rule.redemptionValue) || !(cents(rule.redemptionValue) > 0))
        return false;
    qint64 needed = 0;
    // Both numbers come from outside this method, so their sum may not fit in 64 bits. The builtin
    // then returns true and the rule is off, instead of a wrapped negative sum passing the
    // comparison below.
    if (__builtin_add_overflow(usedPoints.value_or(0), rule.requiredPoints, &needed))
        return false;
    // Both amounts go through cents() so that a rule worth exactly the remaining price is not
    // turned down over a floating-point remainder.
    return availablePoints >= needed && cents(purchaseValue) >= cents(rule.redemptionValue);
}

// ---- Tables ------------------------------------------------------------------------------------

int FidelityCardController::rowHeight(const QListWidget* table, int row) const
{
    Q_UNUSED(row);
    return table == tlRedemptionRules || table == tvVouchers ? kRowHeight : 0;
}

QWidget* FidelityCardController::cellForRow(const QListWidget* table, int row) const
{
    if (table == tlRedemptionRules && row >= 0 && row < rules.size()) {
        const RedemptionRule& rule = *rules[row];
        auto* cell = new RedemptionRulesCustomCell;
        cell->lbRequiredPoints->setText(QString::number(rule.requiredPoints) + QLatin1Char(' ')
                                        + localized(QStringLiteral("points")));
        cell->lbRedemptionValue->setText(paymentmath::amountText(rule.redemptionValue));
        const bool enabled = isRuleEnabled(rule);
        cell->setLabelsOpacity(enabled ? 1.0 : 0.2);
        // reloadTable reads this property back to decide whether the row can be used, so the look
        // of the cell and the state of its row come from the same check.
        cell->setProperty("ruleEnabled", enabled);
        return cell;
    }
    if (table == tvVouchers && row >= 0 && row < vouchers.size()) {
        const ContactVoucher& voucher = *vouchers[row];
        // The welcome row is an offer made by this screen, not a voucher held yet, so its marker
        // code is not shown and it has its own colour.
        const bool welcome = voucher.voucherCode == kWelcomeVoucherCode;
        return voucherCell(voucher.voucherName.value_or(QString()), welcome ? QString() : voucher.voucherCode.value_or(QString()),
                           welcome ? kSystemGreen : kSystemBlue);
    }
    // For another table or a row out of range, so that reloadTable has a widget to place in each
    // case.
    return new QWidget;
}

// `count` is the size of the list behind the table, as each row number is used as an index into
// `rules` or `vouchers`. Creating an item with the table as parent already appends it, and the
// table then owns the item and the cell set on it.
void FidelityCardController::reloadTable(QListWidget* table, int count)
{
    table->clear();
    for (int row = 0; row < count; ++row) {
        auto* item = new QListWidgetItem(table);
        item->setSizeHint(QSize(0, rowHeight(table, row)));
        QWidget* cell = cellForRow(table, row);
        if (table == tlRedemptionRules && !cell->property("ruleEnabled").toBool())
            item->setFlags(Qt::NoItemFlags);
        table->setItemWidget(item, cell);
    }
}

void FidelityCardController::rowSelected(const QListWidget* table, int row)
{
    if (table == tlRedemptionRules) {
        // Checked again at the tap: the cells show how points and price stood when the table was
        // filled.
        if (row < 0 || row >= rules.size() || !isRuleEnabled(*rules[row]))
            return;
        const RedemptionRule& rule = *rules[row];
        // Rules add up until Cancel. With nothing chosen and 20 to pay, a rule of 100 points worth
        // 5 gives 100 used points, a discount of 5 and 15 left to pay; choosing it again gives
        // 200, 10 and 10. The cart is not touched before Apply.
        usedPoints = usedPoints.value_or(0) + rule.requiredPoints;
        pointsDiscount = cents(pointsDiscount.value_or(0) + rule.redemptionValue);
        purchaseValue = cents(purchaseValue - rule.redemptionValue);
        lbUsedPoints->setText(QString::number(*usedPoints));
        btCancel->show();
        showUsePointsButton();
        // Closes the list after each choice. Another rule means asking again through the button,
        // which brings cells worked out with the new totals.
        tlRedemptionRules->hide();
        return;
    }
    if (table == tvVouchers) {
        if (row < 0 || row >= vouchers.size())
            return;
        const ContactVoucher& voucher = *vouchers[row];
        if (voucher.voucherCode == kWelcomeVoucherCode)
            generateWelcomeVoucher();
        else if (FidelityCardControllerDelegate* receiver = delegate.get())
            receiver->voucherChosen(voucher.voucherCode.value_or(QString()));
        // Clears the highlight, so the row does not look chosen once its tap has been handled.
        tvVouchers->clearSelection();
    }
}

// ---- Cancel and apply --------------------------------------------------------------------------

void FidelityCardController::cancelPoints()
{
    // Unset rather than 0: applyPoints compares this with the cart's own value, and unset is what
    // tells a cart with points that they are to be taken back.
    usedPoints = std::nullopt;
    pointsDiscount = std::nullopt;
    // The cart still has its old points discount, so that is added back to get the price without
    // points. A net value of 40 with 10 from points gives 50. Without a cart the price stays as it
    // was.
    if (const auto cart = currentCart())
        purchaseValue = cents(cart->netValue + pointsEffectsValue(*cart));
    lbUsedPoints->setText(QStringLiteral("0"));
    btCancel->hide();
    showUsePointsButton();
    tlRedemptionRules->hide();
}

void FidelityCardController::applyPoints()
{
    // Stops a second tap while the cart is being recalculated, so the points are set and the
    // recalculation started once.
    if (applying_)
        return;
    const auto cart = currentCart();
    // The same points as in the cart, or none in both, means nothing to change, and the screen
    // closes without a recalculation.
    if (!cart || usedPoints == cart->usedPoints) {
        closeAfterCartUpdate();
        return;
    }
    applying_ = true;
    cart->setUsedPoints(usedPoints, pointsDiscount);
    // The screen closes only when the recalculation reports back, so the cart has been worked
    // through with the new points by then.
    cart->recalculate([self = QPointer<FidelityCardController>(this)] {
        if (self)
            self->closeAfterCartUpdate();
    });
}

void FidelityCardController::closeAfterCartUpdate()
{
    if (NavigationController* navigation = navigationController()) {
        // popViewController acts on the top of the stack. If another screen was pushed over this
        // one, or this one has already left, popping would close the wrong screen.
        if (navigation->topViewController() == this)
            navigation->popViewController(true);
    }
}

// ---- Vouchers ----------------------------------------------------------------------------------

void FidelityCardController::reloadVouchers()
{
    auto request = std::make_shared<ContactVouchersRequest>();
    // The list is asked for by the card's contact, while the welcome offer relies on `contact`.
    // Each may be there without the other; with no card the id sent is empty.
    request->contactId = fidelityCard ? fidelityCard->contactId : QString();
    StateController::shared().loadContactVouchers(
        request, [self = QPointer<FidelityCardController>(this)](std::shared_ptr<ContactVouchersResponse> reply) {
            if (self)
                self->vouchersAnswered(reply);
        });
}

// The offer needs three things: a voucher generator in the store's setup whose id reads as a whole
// number, a customer marked as not a legal person, and a customer record created today.
bool FidelityCardController::offersWelcomeVoucher() const
{
    const auto storeSetup = SettingsController::shared().storeSetupSettings();
    if (!storeSetup || !storeSetup->welcomeVoucherGeneratorId || storeSetup->welcomeVoucherGeneratorId->isEmpty()
        || !DeviceSettings::parseWholeNumber(*storeSetup->welcomeVoucherGeneratorId))
        return false;
    // Without the customer there is nobody to give it to.
    if (!contact || contact->IsLegalPerson != false)
        return false;
    // Both times are turned to local time before the dates are compared, so "today" is the store
    // device's day. At UTC+2 a record created at 23:30 UTC belongs to the next day, 01:30 local.
    return contact->CreateTime.isValid()
        && contact->CreateTime.toLocalTime().date() == Clock::now().toLocalTime().date();
}

void FidelityCardController::vouchersAnswered(const std::shared_ptr<ContactVouchersResponse>& reply)
{
    // Emptied even when there is no reply, so old rows do not stay; the welcome row can still be
    // added below. Null vouchers are skipped, which lets the other methods dereference the
    // entries.
    vouchers.clear();
    QStringList codes;
    if (reply) {
        for (const auto& voucher : std::as_const(reply->contactVouchers)) {
            if (voucher) {
                vouchers.append(voucher);
                codes << voucher->voucherCode.value_or(QString());
            }
        }
    }
    // After a lost answer the welcome voucher is offered again only when it has not come.
    if (offersWelcomeVoucher() && !loyaltywrites::welcomeVoucherAmong(contact->ContactId, codes)) {
        auto welcome = std::make_shared<ContactVoucher>();
        welcome->contactId = contact->ContactId;
        welcome->voucherCode = kWelcomeVoucherCode;
        welcome->voucherName = localized(QStringLiteral("GenerateWelcomeVoucher"));
        vouchers.append(welcome);
    }
    reloadTable(tvVouchers, int(vouchers.size()));
}

void FidelityCardController::generateWelcomeVoucher()
{
    // The codes the customer holds at this moment go with the write. The offer row is left out, as
    // its code is only this screen's marker.
    QStringList held;
    for (const auto& voucher : std::as_const(vouchers)) {
        if (voucher->voucherCode != kWelcomeVoucherCode)
            held << voucher->voucherCode.value_or(QString());
    }
    const QString contactId = contact ? contact->ContactId : QString();
    // A second tap while it is asked for adds nothing.
    WriteRoad::shared().submit(loyaltywrites::welcomeVoucher(contactId, held, this),
                               [self = QPointer<FidelityCardController>(this)](const WriteOutcome& outcome) {
                                   if (self)
                                       self->welcomeVoucherAnswered(outcome);
                               });
}

// Turns each outcome into a reload or a message. The list is read again where a voucher has come
// or may have come; a refused or unsent request leaves it as it is, with the offer still there to
// tap.
void FidelityCardController::welcomeVoucherAnswered(const WriteOutcome& outcome)
{
    const QString warning = localized(QStringLiteral("Warning"));
    switch (outcome.kind) {
    case WriteOutcome::Kind::Done: {
        // Found among the customer's vouchers after a lost answer: it came.
        if (outcome.lookedUp) {
            reloadVouchers();
            return;
        }
        const auto reply = decodeRecord<WelcomeVoucherResponse>(outcome.body);
        // A body that cannot be decoded is handled as a default-constructed answer and goes
        // through the same checks, so it needs no branch of its own.
        const WelcomeVoucherResponse answer = reply ? *reply : WelcomeVoucherResponse();
        if (answer.shouldGenerateVoucher && answer.voucherCode && !answer.voucherCode->isEmpty()) {
            reloadVouchers();
            return;
        }
        // Reached when no usable code came. If a voucher was due, its code is missing and that is
        // reported as an error; if none was due, a valid contact is told it already has one, and
        // any other that required fields are missing.
        const QString key = answer.shouldGenerateVoucher ? QStringLiteral("GenerateVoucherError")
            : answer.isContactValid                      ? QStringLiteral("VoucherAlreadyGeneratedForContact")
                                                         : QStringLiteral("GenerateVoucherMandatoryFields");
        Util::showAlert(this, localized(key), warning);
        return;
    }
    case WriteOutcome::Kind::Refused:
        Util::showAlert(this, localized(QStringLiteral("WelcomeVoucherRefused")).arg(sendonce::reasonOf(outcome)), warning);
        return;
    case WriteOutcome::Kind::Unsent:
        Util::showAlert(this, localized(QStringLiteral("WelcomeVoucherNotAsked")).arg(sendonce::reasonOf(outcome)), warning);
        return;
    case WriteOutcome::Kind::Lost:
        // It may have been generated: the vouchers read again tell whether to offer it again.
        Util::showAlert(this, localized(QStringLiteral("WelcomeVoucherMayHaveBeenGenerated")), warning);
        reloadVouchers();
        return;
    }
}
