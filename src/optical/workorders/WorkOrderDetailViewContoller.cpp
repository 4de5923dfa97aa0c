// The detail screen: its widgets, loading the order with its rows and actions, the totals and
// the voucher line, Edit / Done / Cancel with the save and the order-change check, and which
// buttons are enabled when.
#include "optical/workorders/WorkOrderDetailViewContoller.h"

#include "optical/workorders/WorkOrderInfoViewController.h"
#include "optical/workorders/WorkOrderPricing.h"
#include "optical/workorders/WorkOrderScreenParts.h"
#include "optical/workorders/WorkOrderWrites.h"

#include "backoffice/NetworkController.h"
#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "backoffice/WriteRoad.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/TextMessaging.h"
#include "records/StoreSetupRecords.h"
#include "records/VoucherRecords.h"
#include "records/WorkOrder.h"
#include "ui/ScreenHelpers.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using workorderscreen::amountText;

namespace {
// Each top-level row could be delivered alone: ready (state 9), or being prepared (4) without
// components to assemble.
bool everyTreeDeliverable(const WorkOrder& order)
{
    // Null rows and components are passed over, so a component's own state does not count here. A
    // row in state 4 with two components makes the answer false; the same row without components
    // does not. An order without rows gives true.
    for (const auto& row : order.OrderDetail) {
        if (!row || !workorder_pricing::isTopLevel(*row))
            continue;
        const bool preparedAlone = row->SaleState == 4 && workorder_pricing::componentsOf(order, *row).isEmpty();
        if (row->SaleState != 9 && !preparedAlone)
            return false;
    }
    return true;
}

QPushButton* toolButton(QWidget* parent, const QString& name, const QString& key)
{
    auto* button = new QPushButton(localized(key), parent);
    button->setObjectName(name);
    button->setMinimumHeight(44);
    button->setMinimumWidth(88);
    return button;
}

// A line edit that looks like a label: it cannot be typed into or focused, but unlike a QLabel it
// can carry a clear action at its end.
QLineEdit* labelField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setMinimumHeight(36);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 17px; }"));
    return field;
}

// Draws the clear symbol in code, a grey disc with a white cross, so it needs no image file.
QIcon clearIcon()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC7, 0xC7, 0xCC));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
    return QIcon(picture);
}

std::shared_ptr<StoreSetup_Result> detailStoreSetup()
{
    return SettingsController::shared().storeSetupSettings();
}
}

WorkOrderDetailViewContoller::WorkOrderDetailViewContoller(QWidget* parent)
    : ViewController(parent), alertLotteryCode(new AlertController(QString(), QString(), AlertController::Style::Alert, this))
{
    setObjectName(QStringLiteral("workOrderDetail"));
}

WorkOrderDetailViewContoller::~WorkOrderDetailViewContoller() = default;

// The order lives in the shared state, not in this screen, and may be null. Methods take it into a
// local pointer once, which keeps it alive for their whole run even if the shared one is replaced.
std::shared_ptr<WorkOrder> WorkOrderDetailViewContoller::order()
{
    return StateController::shared()._workOrder;
}

// Builds the widgets and connects them. viewDidLoad calls it before anything that fills them;
// methods that can run earlier test their widget for null.
void WorkOrderDetailViewContoller::buildView()
{
    // Without this attribute a QWidget subclass does not paint the background given in its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("WorkOrderDetailViewContoller { background: white; }"
                                 " QPushButton { font-size: 16px; padding: 6px 12px; border-radius: 8px;"
                                 " background: #007AFF; color: white; }"
                                 " QPushButton:disabled { background: #D1D1D6; color: #8E8E93; }"));
    topView = new QWidget(this);
    topView->setObjectName(QStringLiteral("topView"));
    addButton = toolButton(topView, QStringLiteral("addButton"), QStringLiteral("Add"));
    searchButton = toolButton(topView, QStringLiteral("searchButton"), QStringLiteral("Scan"));
    keyboardSearchButton = toolButton(topView, QStringLiteral("keyboardSearchButton"), QStringLiteral("Type code"));
    moreInfoButton = toolButton(topView, QStringLiteral("moreInfoButton"), QStringLiteral("Info"));
    btSendSMS = toolButton(topView, QStringLiteral("btSendSMS"), QStringLiteral("SMS"));
    btLotteryCode = toolButton(topView, QStringLiteral("btLotteryCode"), QStringLiteral("LotteryCode"));
    tfLotteryCode = labelField(topView, QStringLiteral("tfLotteryCode"));
    tfLotteryCode->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #C7C7CC; border-radius: 6px; font-size: 17px; }"));
    tfLotteryCode->setMaximumWidth(160);
    // The filter is what turns a tap on the field into the question for the code; see eventFilter.
    tfLotteryCode->installEventFilter(this);
    auto* clearLottery = tfLotteryCode->addAction(clearIcon(), QLineEdit::TrailingPosition);
    clearLottery->setObjectName(QStringLiteral("clearLotteryCode"));
    connect(clearLottery, &QAction::triggered, this, [this] { clearLotteryCode(); });
    auto* tools = new QHBoxLayout(topView);
    tools->setContentsMargins(12, 8, 12, 8);
    tools->setSpacing(8);
    for (QWidget* widget : {addButton.data(), searchButton.data(), keyboardSearchButton.data(), moreInfoButton.data(),
                            btSendSMS.data()})
        tools->addWidget(widget);
    tools->addStretch();
    tools->addWidget(btLotteryCode);
    tools->addWidget(tfLotteryCode);

    paidValue = new QLabel(this);
    paidValue->setObjectName(QStringLiteral("paidValue"));
    totalValue = new QLabel(this);
    totalValue->setObjectName(QStringLiteral("totalValue"));
    for (QLabel* label : {paidValue.data(), totalValue.data()}) {
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("font-size: 17px;"));
    }
    totalValue->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    lfDiscountValue = labelField(this, QStringLiteral("lfDiscountValue"));
    lfVoucherCode = labelField(this, QStringLiteral("lfVoucherCode"));
    auto* clearVoucher = lfVoucherCode->addAction(clearIcon(), QLineEdit::TrailingPosition);
    clearVoucher->setObjectName(QStringLiteral("clearVoucher"));
    // Hidden until refreshVoucherLine finds a voucher that may be taken off.
    clearVoucher->setVisible(false);
    connect(clearVoucher, &QAction::triggered, this, [this] { voucherClearTapped(); });
    auto* totals = new QGridLayout;
    totals->setContentsMargins(16, 4, 16, 4);
    totals->setHorizontalSpacing(24);
    totals->addWidget(lfDiscountValue, 0, 0);
    totals->addWidget(paidValue, 0, 1, Qt::AlignRight);
    totals->addWidget(lfVoucherCode, 1, 0);
    totals->addWidget(totalValue, 1, 1, Qt::AlignRight);

    tableView = Util::plainTable(this, QStringLiteral("tableView"));
    tableView->setColumnCount(2);
    // The cell takes the width that is left, while the second column keeps the fixed width that
    // reloadTable sets for checkmarks or buttons.
    tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    tableView->setColumnWidth(1, 44);
    tableView->setStyleSheet(QStringLiteral("QTableWidget#tableView { border-top: 1px solid #E5E5EA;"
                                            " border-bottom: 1px solid #E5E5EA; }"));
    // Taps on edit lines and components are ignored, so the selection holds even table rows of
    // top-level order rows. A second tap on a selected row takes it out again.
    connect(tableView, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row % 2 == 1 || !orderRowAt(row) || !workorder_pricing::isTopLevel(*orderRowAt(row)))
            return;
        if (selected_.contains(row))
            deselectRow(row);
        else
            selectRow(row);
    });

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(12, 8, 12, 12);
    actions->setSpacing(12);
    buttonPayment = toolButton(this, QStringLiteral("buttonPayment"), QStringLiteral("Print"));
    advanceButton = toolButton(this, QStringLiteral("advanceButton"), QStringLiteral("Advance"));
    assembleButton = toolButton(this, QStringLiteral("assembleButton"), QStringLiteral("Assemble"));
    deliverButton = toolButton(this, QStringLiteral("deliverButton"), QStringLiteral("Deliver"));
    for (QPushButton* button : {buttonPayment.data(), advanceButton.data(), assembleButton.data(), deliverButton.data()})
        actions->addWidget(button, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topView);
    layout->addLayout(totals);
    layout->addWidget(tableView, 1);
    layout->addLayout(actions);

    connect(addButton, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::addButton_Click);
    connect(searchButton, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::searchButton_Click);
    connect(keyboardSearchButton, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::keyboardSearchButton_Click);
    connect(moreInfoButton, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::moreInfoButton_Click);
    connect(btSendSMS, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::btSendSMS_Click);
    connect(btLotteryCode, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::btLotteryCode_Click);
    connect(buttonPayment, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::paymentButton_Click);
    connect(advanceButton, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::advanceButton_Click);
    connect(assembleButton, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::assembleButton_Click);
    connect(deliverButton, &QPushButton::clicked, this, &WorkOrderDetailViewContoller::deliverButton_Click);
}

bool WorkOrderDetailViewContoller::eventFilter(QObject* watched, QEvent* event)
{
    // The lottery field is never edited in place: a tap asks for the code.
    if (watched == tfLotteryCode && event->type() == QEvent::MouseButtonPress) {
        // Returning true swallows the press, so the field does not handle it too. The clear action
        // is a child button with its own events, so a tap on it does not come through here.
        askLotteryCode();
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

void WorkOrderDetailViewContoller::viewDidLoad()
{
    // The base class goes first, then the widgets are built, since the calls after that work on
    // them.
    ViewController::viewDidLoad();
    buildView();
    // The signal reports a key for whichever write changed, so keys other than the current order's
    // are ignored. When the save of this order goes out, Edit is disabled, and when it is
    // answered, Edit comes back.
    connect(&WriteRoad::shared(), &WriteRoad::outChanged, this, [this](const QString& key) {
        if (const auto current = order(); current && key == workorderwrites::key(*current))
            editButtonItem()->setEnabled(!WriteRoad::shared().isOut(key));
    });
    updateEditButton();
    refreshVoucherLine();
    // Resets the code in the shared state as well, so one left from before does not appear on this
    // screen.
    clearLotteryCode();
}

// Runs at the first showing and again when the user returns from a pushed screen, so it has to
// bring the screen up to date from any earlier state.
void WorkOrderDetailViewContoller::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // A paid delivery being closed works on the order as it was paid; it is read again once the
    // closing ends.
    if (!deliverySale_ || !deliverySale_->isClosing())
        loadOrder();
    updateBackButton();
    electronicPayments.clear();
    selectedOrderDetail.reset();
    styleLotteryControls();
    // The lottery controls start hidden and empty, and come back below only if the lottery is
    // enabled. A code already in the shared state is shown again, so it survives a visit to
    // another screen.
    btLotteryCode->hide();
    tfLotteryCode->hide();
    tfLotteryCode->clear();
    if (BarButtonItem* right = navigationItem()->rightBarButtonItem())
        right->setEnabled(true);
    if (StateController::shared().isLotteryEnabled()) {
        showLotteryLabel();
        btLotteryCode->show();
        tfLotteryCode->show();
        if (const auto& code = StateController::shared().lotteryCode)
            tfLotteryCode->setText(*code);
    }
}

void WorkOrderDetailViewContoller::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // An edit line left open would still be open on return.
    collapseEditLine();
}

// ---- Loading ---------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::loadOrder()
{
    // There are three cases. A new order exists only in memory, so it is prepared and shown
    // without asking the server for it.
    if (isNew) {
        prepareNewOrder();
        refreshTotals();
        resetActionButtons();
        reloadTable();
        return;
    }
    // While editing, the order in memory holds changes that are not saved yet. Reading it from the
    // server would lose them, so only the display is refreshed.
    if (isEditing()) {
        StateController::shared().loadPaymentTypes([](bool) {});
        refreshTotals();
        resetActionButtons();
        reloadTable();
        return;
    }
    // The answer may arrive after the screen is gone; the guarded pointer is then null and the
    // callback stops.
    const QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().loadWorkOrder([self](bool loaded) {
        if (!self)
            return;
        if (!loaded) {
            NetworkController::showNoConnectionAlert(self);
            self->disableOrderButtons();
            return;
        }
        self->orderLoaded();
    });
}

// Continues once the order itself is there. The rows are asked for next, and the actions after the
// rows, so a failure on the way stops the steps that depend on it.
void WorkOrderDetailViewContoller::orderLoaded()
{
    // Fetched ahead for later use; this screen does not wait for the result.
    StateController::shared().loadPaymentTypes([](bool) {});
    const auto loaded = order();
    if (loaded && workorder_pricing::hasVoucher(*loaded) && !loaded->isVoucherCumulative) {
        // The callback uses no member of the screen, so it needs no guard for it. It reads the
        // current order again when the answer arrives, because there may be none by then.
        StateController::shared().getVoucherGeneratorByPrefix(*loaded->VoucherCode,
                                                              [](std::shared_ptr<VoucherGenerators> generator) {
                                                                  const auto current = order();
                                                                  if (generator && current)
                                                                      current->isVoucherCumulative = generator->cumulative;
                                                              });
    }
    loadOrderRows();
    // Has to follow loadOrderRows: setEditingButtons(false) there enables Assemble, Deliver and
    // SMS together with the rest, and this turns them off until a row is ticked.
    resetActionButtons();
    updateEditButton();
    reloadTable();
}

void WorkOrderDetailViewContoller::loadOrderRows()
{
    setEditingButtons(isEditing());
    const auto current = order();
    if (!current)
        return;
    // The title is the order number with the contact's last and first name, such as "1024 - Last
    // First". Without a contact it ends after the dash.
    setTitle(QString::number(current->OrderNumber) + QStringLiteral(" - ")
             + (current->contact ? current->contact->LastName + QLatin1Char(' ') + current->contact->FirstName : QString()));
    const QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().loadWorkOrderDetails(current, [self](bool loaded) {
        if (self)
            self->rowsLoaded(loaded);
    });
}

// With the rows in place it shows totals and table at once. The advance button is set later, when
// the actions have arrived as well.
void WorkOrderDetailViewContoller::rowsLoaded(bool loaded)
{
    // Without its rows the order may not be saved (it would go without them) nor charged.
    if (!loaded) {
        NetworkController::showNoConnectionAlert(this);
        disableOrderButtons();
        return;
    }
    const QPointer<WorkOrderDetailViewContoller> self(this);
    StateController::shared().loadWorkOrderActions(order(), [self](bool actionsLoaded) {
        if (!self)
            return;
        // Without the actions the advances already paid are unknown.
        if (!actionsLoaded) {
            NetworkController::showNoConnectionAlert(self);
            self->disableOrderButtons();
            return;
        }
        self->updateAdvanceButton();
    });
    refreshTotals();
    fillQuantities();
    reloadTable();
}

void WorkOrderDetailViewContoller::fillQuantities()
{
    if (const auto current = order()) {
        for (const auto& row : std::as_const(current->OrderDetail))
            quantity.append(row ? row->OrderedQuantity : 0);
    }
}

// Gives a new order its starting values: the current store, no actions yet and state 1. It runs
// each time loadOrder is called for a new order and leaves the rows alone.
void WorkOrderDetailViewContoller::prepareNewOrder()
{
    setEditingButtons(isEditing());
    const auto current = order();
    if (!current)
        return;
    current->CreateStoreId = StateController::storeId();
    current->LastActionIndex = 0;
    current->SaleState = 1;
    setTitle(localized(QStringLiteral("New")) + QStringLiteral(" - ")
             + (current->contact ? current->contact->LastName + QLatin1Char(' ') + current->contact->FirstName : QString()));
    refreshTotals();
}

// Shows the amounts the order holds and calculates none, so code that changes rows has to
// recalculate first. Amounts that are not set appear as 0. Without an order, or before the view is
// built, nothing happens.
void WorkOrderDetailViewContoller::refreshTotals()
{
    const auto current = order();
    if (!current || !paidValue)
        return;
    paidValue->setText(localized(QStringLiteral("Advance")) + QStringLiteral(": ")
                       + amountText(current->AdvancePayedValue.value_or(0)));
    totalValue->setText(localized(QStringLiteral("Total")) + QStringLiteral(": ") + amountText(current->NetValueVatIncluded));
    lfDiscountValue->setText(localized(QStringLiteral("Discount")) + QStringLiteral(": ")
                             + amountText(current->DiscountValue.value_or(0)));
    refreshVoucherLine();
}

void WorkOrderDetailViewContoller::refreshVoucherLine()
{
    const auto current = order();
    if (!current || !lfVoucherCode)
        return;
    // The action can be found by name because addAction with an icon makes the line edit its
    // parent.
    QAction* clear = lfVoucherCode->findChild<QAction*>(QStringLiteral("clearVoucher"));
    if (workorder_pricing::hasVoucher(*current)) {
        lfVoucherCode->setText(localized(QStringLiteral("VoucherCode")) + QStringLiteral(": ") + *current->VoucherCode);
        lfVoucherCode->show();
        // A voucher with an unlock code cannot be cleared here; without one, the clear symbol
        // shows during editing. That is why setEditing calls this method again after a change of
        // mode.
        const bool unlocked = current->VoucherUnlockCode && !current->VoucherUnlockCode->isEmpty();
        if (clear)
            clear->setVisible(isEditing() && !unlocked);
    } else {
        lfVoucherCode->setText(localized(QStringLiteral("Discount")) + QStringLiteral(": ")
                               + amountText(current->DiscountValue.value_or(0)));
        if (clear)
            clear->setVisible(false);
        lfVoucherCode->hide();
    }
}

// ---- Edit, Done and Cancel -------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::updateEditButton()
{
    const auto current = order();
    // An order in state 4 can still be edited, one in state 5 cannot and loses the button. A new
    // order keeps it whatever its state says.
    const bool closed = !isNew && current && current->SaleState > 4;
    navigationItem()->setRightBarButtonItem(closed ? nullptr : editButtonItem());
    // Edit is not offered while a save of the order is out: a change made meanwhile would look
    // saved, and the answer would leave editing without it.
    editButtonItem()->setEnabled(!current || !WriteRoad::shared().isOut(workorderwrites::key(*current)));
    // A new order opens in editing mode and an existing one outside it, so the mode is brought in
    // line with isNew. The base class is called directly, because this class's own setEditing
    // would start a save on leaving editing.
    if (isEditing() != isNew) {
        ViewController::setEditing(isNew, true);
        selected_.clear();
        reloadTable();
    }
}

// While editing, the normal back button gives way to Cancel, so that leaving goes through the
// question in backButtonPressed. It must be called again after each change of mode.
void WorkOrderDetailViewContoller::updateBackButton()
{
    if (isEditing()) {
        auto* cancel = new BarButtonItem(localized(QStringLiteral("Cancel")), [this] { backButtonPressed(); });
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setStyle(BarButtonItem::Style::Done);
        navigationItem()->setLeftBarButtonItem(cancel);
        navigationItem()->setHidesBackButton(true);
    } else {
        navigationItem()->setLeftBarButtonItem(nullptr);
        navigationItem()->setHidesBackButton(false);
    }
}

// Handles Edit and Done. Switching on prepares the buttons; switching off checks the amounts and
// starts the save. Without an order the mode does not change.
void WorkOrderDetailViewContoller::setEditing(bool editing, bool animated)
{
    const auto current = order();
    if (!current)
        return;
    // Orders past state 4 do not change mode. The selection is cleared because a tick and an
    // opened edit line share the same list but mean different things.
    if (current->SaleState <= 4 && editing != isEditing()) {
        ViewController::setEditing(editing, animated);
        selected_.clear();
        reloadTable();
    }
    if (isEditing()) {
        setEditingButtons(true);
    } else if (!editing) {
        // The total may not fall below what is already paid. With an advance of 100.00, a total of
        // 100.00 is saved, while 80.00 is refused with an alert. Both sides are turned into Money
        // first, so the comparison does not depend on binary fractions.
        if (Money::fromAmountOr(current->NetValueVatIncluded) >= Money::fromAmountOr(current->AdvancePayedValue.value_or(0))) {
            saveOrder();
        } else {
            showPaidValueTooHigh();
            // Editing is already off at this point, so an existing order is read from the server
            // again and replaces the refused changes. A new order is just prepared and shown
            // again.
            loadOrder();
        }
        collapseEditLine();
    }
    updateBackButton();
    refreshVoucherLine();
}

// Equality has to be proven: a missing server time, order or modification time counts as changed.
bool WorkOrderDetailViewContoller::checkOrderUnchanged(const std::optional<QDateTime>& serverTime) const
{
    const auto current = order();
    return serverTime && current && current->ModifyTime && *serverTime == *current->ModifyTime;
}

// Sends the order as it stands in memory and returns without waiting; saveAnswered deals with the
// result.
void WorkOrderDetailViewContoller::saveOrder()
{
    const auto current = order();
    if (!current)
        return;
    // If the store setup allows changing work orders, the order goes out with fixed rights:
    // products may be added, while contact, prices and promotions may not be changed.
    if (const auto setup = detailStoreSetup(); setup && setup->posAllowModifyWorkOrder) {
        current->posAllowModifyContact = false;
        current->posAllowAddProducts = true;
        current->posAllowChangePrices = false;
        current->posAllowApplyPromotions = false;
    }
    // The sale part carries the store and cash register where the save is made, so both are set
    // anew before each submit.
    current->workOrderSale->StoreId = StateController::storeId();
    current->workOrderSale->CashRegister = StateController::cashRegister();
    const QPointer<WorkOrderDetailViewContoller> self(this);
    // The order-change check goes with the save: Edit waits for both (updateEditButton).
    WriteRoad::shared().submit(workorderwrites::save(current, isNew, this), [self](const WriteOutcome& outcome) {
        if (self)
            self->saveAnswered(outcome);
    });
}

void WorkOrderDetailViewContoller::saveAnswered(const WriteOutcome& outcome)
{
    if (outcome.isDone()) {
        // Has to come before the two calls below. With isNew still true, loadOrder would prepare a
        // new order instead of reading the saved one, and updateEditButton would switch editing
        // back on.
        isNew = false;
        loadOrder();
        updateEditButton();
        return;
    }
    // Not saved: the screen goes back to editing with what the user made, for another Done or
    // Cancel (which asks before dropping it).
    setEditing(true, false);
    if (workorderwrites::orderChanged(outcome)) {
        Util::showNotAllowedAlert(this, localized(QStringLiteral("OrderChanged")));
        // Follows setEditing(true), which has just enabled Add, Scan and Type code; in the
        // opposite order they would stay usable on an order that was changed elsewhere.
        setActionButtonsEnabled(false);
        return;
    }
    // A refusal shows the server's message, with a general text to fall back on. For the other
    // kinds there is no such message, so the connection alert is shown. Done has returned above
    // and is listed to complete the cases.
    switch (outcome.kind) {
    case WriteOutcome::Kind::Refused:
        Util::showErrorAlert(this, outcome.message(localized(
                                       QStringLiteral("The operation cannot be completed for the moment. Please try again later."))));
        return;
    case WriteOutcome::Kind::Lost:
    case WriteOutcome::Kind::Unsent:
    case WriteOutcome::Kind::Done:
        NetworkController::showNoConnectionAlert(this);
        return;
    }
}

// Shows the message alone; setEditing decides what happens to the order afterwards.
void WorkOrderDetailViewContoller::showPaidValueTooHigh()
{
    auto* alert = new AlertController(localized(QStringLiteral("InvalidOperation")),
                                      localized(QStringLiteral("PaidValueIsHigherMessage")));
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default, {});
    present(alert, true);
}

// Outside editing the screen closes at once. During editing the user is asked first: Yes leaves
// without a save, and No has no handler, so the alert just closes and editing goes on.
void WorkOrderDetailViewContoller::backButtonPressed()
{
    auto* navigation = navigationController();
    if (!isEditing()) {
        if (navigation)
            navigation->popViewController(true);
        return;
    }
    auto* alert = new AlertController(Util::kAppTitle,
                                      localized(QStringLiteral("Are you sure you want to cancel? All changes will be lost!")));
    const QPointer<WorkOrderDetailViewContoller> self(this);
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [self] {
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, {});
    present(alert, true);
}

// ---- Buttons ---------------------------------------------------------------------------------------------

void WorkOrderDetailViewContoller::setEditingButtons(bool editing)
{
    // The two groups are opposites: adding products belongs to editing, while printing, paying,
    // assembling, delivering and SMS work on a saved order. This is a coarse switch;
    // resetActionButtons and updateButtonsForSelection narrow it afterwards.
    for (QPushButton* button : {addButton.data(), searchButton.data(), keyboardSearchButton.data()})
        button->setEnabled(editing);
    for (QPushButton* button : {buttonPayment.data(), advanceButton.data(), assembleButton.data(), deliverButton.data(),
                                btSendSMS.data()})
        button->setEnabled(!editing);
}

// The state with no row ticked: printing needs a saved order outside editing, and the other three
// wait for a selection. The advance button is left alone, since it depends on the loaded actions.
void WorkOrderDetailViewContoller::resetActionButtons()
{
    buttonPayment->setEnabled(isNew ? false : !isEditing());
    assembleButton->setEnabled(false);
    deliverButton->setEnabled(false);
    btSendSMS->setEnabled(false);
}

// Used when the order or its parts could not be loaded. Besides the buttons it takes away Edit, so
// an incomplete order cannot be changed and saved.
void WorkOrderDetailViewContoller::disableOrderButtons()
{
    setActionButtonsEnabled(false);
    navigationItem()->setRightBarButtonItem(nullptr);
}

void WorkOrderDetailViewContoller::setActionButtonsEnabled(bool enabled)
{
    for (QPushButton* button : {addButton.data(), searchButton.data(), keyboardSearchButton.data(),
                                buttonPayment.data(), advanceButton.data(), assembleButton.data(), deliverButton.data(),
                                btSendSMS.data()})
        button->setEnabled(enabled);
}

// Called when the actions have arrived and again when the last row is unticked, because a ticked
// row switches the button off.
void WorkOrderDetailViewContoller::updateAdvanceButton()
{
    const auto current = order();
    advanceButton->setEnabled(current && workorder_pricing::canTakeAdvance(*current));
}

bool WorkOrderDetailViewContoller::smsRuleAllows() const
{
    const auto setup = detailStoreSetup();
    const QString provider = setup ? setup->SMSProvider : QString();
    const auto current = order();
    const bool hasMobile = current && current->contact && current->contact->Mobile && !current->contact->Mobile->isEmpty();
    // Without a provider in the store setup the device itself must be able to send texts, and the
    // contact's number is not checked here. With a provider the device does not matter, but the
    // contact needs a mobile number. A missing setup counts as no provider.
    return (TextMessaging::canSendText() && provider.isEmpty()) || (hasMobile && !provider.isEmpty());
}

// Sets the buttons from the order's state and the selected trees; selectRow and deselectRow call
// it after each change outside editing. The cases are tested in order and each one returns, so a
// later case can rely on the earlier ones not holding.
void WorkOrderDetailViewContoller::updateButtonsForSelection()
{
    const auto current = order();
    if (!current)
        return;
    // From state 5 on there is nothing left to assemble or deliver, whatever is ticked. Print and
    // Advance keep the state they had.
    if (current->SaleState >= 5) {
        assembleButton->setEnabled(false);
        deliverButton->setEnabled(false);
        btSendSMS->setEnabled(false);
        return;
    }
    // With the last tick gone the screen returns to actions on the whole order: printing, and an
    // advance if the order can take one. The remembered row id is dropped with the selection.
    if (selected_.isEmpty()) {
        buttonPayment->setEnabled(true);
        deliverButton->setEnabled(false);
        assembleButton->setEnabled(false);
        btSendSMS->setEnabled(false);
        parentDetailId.reset();
        updateAdvanceButton();
        return;
    }
    // An advance belongs to the whole order, so a ticked row switches it off.
    advanceButton->setEnabled(false);
    if (selected_.size() > 1) {
        // One sale records one tree, or the whole order with every row ticked and every tree
        // ready to go: several trees short of the whole order are not delivered together.
        deliverButton->setEnabled(WorkOrderDeliverySale::tickedRows(*current, selectedOrderDetail.get())
                                      == WorkOrderDeliverySale::Ticked::WholeOrder
                                  && everyTreeDeliverable(*current));
        assembleButton->setEnabled(false);
        buttonPayment->setEnabled(false);
        btSendSMS->setEnabled(false);
        return;
    }
    buttonPayment->setEnabled(true);
    // selected_ holds table rows, so table row 6 stands for order row 3.
    const int orderRow = selected_.first() / 2;
    const auto row = current->OrderDetail.value(orderRow);
    // A missing row gets -1, which matches none of the states below.
    const qint64 state = row ? row->SaleState : -1;
    if (row && (state == 9 || state == 4)) {
        parentDetailId = row->OrderDetailId;
        // A row in state 4 with components has to be assembled before it can be delivered. In
        // state 9, or in state 4 without components, it can go out directly, and the customer may
        // be told by SMS. This is the rule everyTreeDeliverable applies to the whole order.
        if (state == 4 && workorder_pricing::isTopLevel(*row) && groupSize(orderRow) > 0) {
            deliverButton->setEnabled(false);
            assembleButton->setEnabled(true);
            btSendSMS->setEnabled(false);
        } else {
            deliverButton->setEnabled(true);
            assembleButton->setEnabled(false);
            btSendSMS->setEnabled(smsRuleAllows());
        }
        return;
    }
    // In other states a single ticked row leaves only Print available.
    assembleButton->setEnabled(false);
    deliverButton->setEnabled(false);
    btSendSMS->setEnabled(false);
}

// ---- Information and lottery code --------------------------------------------------------------------------

void WorkOrderDetailViewContoller::moreInfoButton_Click()
{
    openOrderInfo();
}

void WorkOrderDetailViewContoller::openOrderInfo()
{
    auto* info = qobject_cast<WorkOrderInfoViewController*>(
        workorderscreen::instantiate(this, QStringLiteral("WorkOrderInfoViewController")));
    if (!info || !navigationController())
        return;
    info->workOrder = order();
    // Notes follow the mode of this screen at the moment of opening: they can be changed while
    // editing and just read otherwise.
    info->isNotesEditable = isEditing();
    navigationController()->pushViewController(info, true);
}

// Clears the shared state and the field together, so that the two do not differ. The field may not
// be built yet, hence the test.
void WorkOrderDetailViewContoller::clearLotteryCode()
{
    StateController::shared().lotteryCode.reset();
    if (tfLotteryCode)
        tfLotteryCode->clear();
}

// The code is kept and shown in capitals, so "ab12cd" becomes "AB12CD" in both places. It is not
// checked here; a caller has to do that before.
void WorkOrderDetailViewContoller::setLotteryCode(const QString& code)
{
    const QString upper = code.toUpper();
    StateController::shared().lotteryCode = upper;
    if (tfLotteryCode)
        tfLotteryCode->setText(upper);
}
