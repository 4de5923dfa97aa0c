/*
 * Shows the text message of a work order, lets the staff edit it and sends it. workordersms::open
 * sets the order's ids and pushes the screen; at each appearance the server's wording is loaded
 * into originalMessage, and refreshMessage builds the visible text from it and the picker's date.
 * Sending takes tvMessage as it stands, through the device's composer or the server. Replies and
 * alert buttons come back later, so their callbacks hold the screen in a QPointer and check it
 * first. The ways out run through finish, which leaves taking the screen away to the delegate.
 */
#include "optical/workorders/WorkOrderSMSViewController.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/AlertController.h"
#include "platform/BarButtonItem.h"
#include "platform/Clock.h"
#include "platform/DatePicker.h"
#include "platform/InputViews.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "platform/Toolbar.h"
#include "records/DeviceSettings.h"
#include "records/Mapper.h"
#include "records/PrescriberRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/Contact.h"
#include "records/WorkOrder.h"
#include "records/WorkOrderRequests.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton* smsButton(const QString& name, const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setMinimumSize(140, 50);
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 18px; color: #1E8FFF; background: white;"
                                         " border: 1px solid #1E8FFF; border-radius: 5px; padding: 0 16px; }"));
    return button;
}

// The store and the till as whole numbers; none when a setting does not read (nothing is sent).
std::optional<std::pair<qint64, qint64>> smsStoreAndRegister()
{
    const std::optional<qint64> store = DeviceSettings::storeId();
    const std::optional<qint64> till = DeviceSettings::cashRegister();
    if (!store || !till)
        return std::nullopt;
    return std::make_pair(*store, *till);
}

// Missing store settings count as no provider, so the message then goes through the device's
// composer.
bool serverSendsSms()
{
    const auto setup = SettingsController::shared().storeSetupSettings();
    return setup && !setup->SMSProvider.isEmpty();
}

}

// The picker and the timer are made here, ahead of the view, because viewDidLoad connects the
// picker and gives it its first date.
WorkOrderSMSViewController::WorkOrderSMSViewController(QWidget* parent) : ViewController(parent)
{
    deliveryDatePicker = new DatePicker;
    deliveryDatePicker->setObjectName(QStringLiteral("deliveryDatePicker"));
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(refreshDelayMs);
    connect(refreshTimer_, &QTimer::timeout, this, &WorkOrderSMSViewController::refreshMessage);
}

void WorkOrderSMSViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("WorkOrderSMSViewController { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* dateRow = new QHBoxLayout;
    lfDeliveryDate = new QLabel(localized(QStringLiteral("Delivery date")), this);
    lfDeliveryDate->setObjectName(QStringLiteral("lfDeliveryDate"));
    lfDeliveryDate->setStyleSheet(QStringLiteral("font-size: 17px; color: #1C1C1E;"));
    tfDeliveryDate = new QLineEdit(this);
    tfDeliveryDate->setObjectName(QStringLiteral("tfDeliveryDate"));
    // Read only, with focus by click alone: a click begins the editing that brings up the picker,
    // and no date can be typed.
    tfDeliveryDate->setReadOnly(true);
    tfDeliveryDate->setFocusPolicy(Qt::ClickFocus);
    tfDeliveryDate->setMinimumHeight(44);
    tfDeliveryDate->setAlignment(Qt::AlignCenter);
    tfDeliveryDate->setStyleSheet(QStringLiteral("font-size: 18px;"));
    dateRow->addWidget(lfDeliveryDate);
    dateRow->addWidget(tfDeliveryDate, 1);
    layout->addLayout(dateRow);

    tvMessage = new QPlainTextEdit(this);
    tvMessage->setObjectName(QStringLiteral("tvMessage"));
    tvMessage->setStyleSheet(QStringLiteral("font-size: 18px; border: 1px solid #C7C7CC; border-radius: 5px;"));
    layout->addWidget(tvMessage, 1);

    auto* buttons = new QHBoxLayout;
    btCancel = smsButton(QStringLiteral("btCancel"), localized(QStringLiteral("Cancel")), this);
    btSend = smsButton(QStringLiteral("btSend"), localized(QStringLiteral("Send")), this);
    buttons->addWidget(btCancel);
    buttons->addStretch(1);
    buttons->addWidget(btSend);
    layout->addLayout(buttons);
    connect(btCancel, &QPushButton::clicked, this, &WorkOrderSMSViewController::btCancel_Click);
    connect(btSend, &QPushButton::clicked, this, &WorkOrderSMSViewController::btSend_Click);

    setTitle(localized(QStringLiteral("SendSMS")));
    InputViews::onBeginEditing(tfDeliveryDate, this, [this] { tfDeliveryDate_EditDidBegin(); });
    connect(deliveryDatePicker, &DatePicker::dateChanged, this, &WorkOrderSMSViewController::handleDatePicker);
    // Comes after the widgets are built: showDeliveryDate skips a field that does not exist yet,
    // and the default would not be shown.
    setDefaultDeliveryDate();
}

// Runs at each appearance, so coming back to the screen loads the wording again. The date row
// stays hidden until refreshMessage has found the placeholder in the answer.
void WorkOrderSMSViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setDeliveryDateShown(false);
    loadMessage();
}

void WorkOrderSMSViewController::setDefaultDeliveryDate()
{
    // Counted in calendar days, so 30 January gives 1 February, shown as 01/02 and the year.
    const QDate date = Clock::now().date().addDays(2);
    deliveryDatePicker->setDate(date, true);
    showDeliveryDate(date);
}

void WorkOrderSMSViewController::showDeliveryDate(const QDate& date)
{
    if (tfDeliveryDate)
        tfDeliveryDate->setText(date.toString(deliveryDateFormat));
}

void WorkOrderSMSViewController::setDeliveryDateShown(bool shown)
{
    if (lfDeliveryDate)
        lfDeliveryDate->setVisible(shown);
    if (tfDeliveryDate)
        tfDeliveryDate->setVisible(shown);
}

// A store or till that does not read and a call that failed both end in `answered`, so the staff
// get the same question, Retry or Cancel. Retry runs this method from its start and so reads the
// settings again.
void WorkOrderSMSViewController::loadMessage()
{
    QPointer<WorkOrderSMSViewController> self(this);
    // Only a reply with ResultCode 0 carries the text; a refusal (with or without its reasons)
    // is never taken for an empty message.
    const auto answered = [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        // An outcome that is done but whose body gives no record leaves `reply` null and is
        // handled like a failure.
        const auto reply = outcome.isDone() ? decodeRecord<WOSMSMessageResponse>(outcome.body) : nullptr;
        if (reply) {
            self->originalMessage = reply->Message;
            self->refreshMessage();
            return;
        }
        self->askRetryOrFinish(QStringLiteral("CannotGetSMSMessage"), [self] {
            if (self)
                self->loadMessage();
        });
    };
    const auto storeAndRegister = smsStoreAndRegister();
    if (!storeAndRegister) {
        answered(WriteOutcome::unsent());
        return;
    }
    auto request = std::make_shared<WOSMSMessageRequest>();
    request->StoreId = storeAndRegister->first;
    request->CashRegister = storeAndRegister->second;
    request->OrderId = orderId;
    request->OrderDetailId = orderDetailId;
    StateController::shared().getWorkOrderSMSMessage(request, answered);
}

// Starts from originalMessage each time and not from the visible text, where the placeholder is
// gone after the first replacement and a later date could no longer be put in. What was typed into
// tvMessage is replaced. "Ready on @DeliveryDate" with 5 March 2024 becomes "Ready on 05/03/2024".
void WorkOrderSMSViewController::refreshMessage()
{
    // This refresh makes a waiting one needless; left running, the timer would fire later and
    // overwrite what was typed in between.
    refreshTimer_->stop();
    if (originalMessage.contains(deliveryDatePlaceholder)) {
        setDeliveryDateShown(true);
        QString text = originalMessage;
        text.replace(deliveryDatePlaceholder, deliveryDatePicker->date().toString(deliveryDateFormat));
        tvMessage->setPlainText(text);
    } else {
        // Without the placeholder a date would change nothing in the text, so its row is hidden.
        setDeliveryDateShown(false);
        tvMessage->setPlainText(originalMessage);
    }
}

bool WorkOrderSMSViewController::isRefreshPending() const
{
    return refreshTimer_ && refreshTimer_->isActive();
}

// Limits the choice to today through one month ahead, worked out anew whenever editing begins, so
// a screen left open past midnight does not keep yesterday as its first day. addMonths stays on
// real dates: 31 January gives the last day of February.
void WorkOrderSMSViewController::tfDeliveryDate_EditDidBegin()
{
    const QDate today = Clock::now().date();
    deliveryDatePicker->setMinimumDate(today);
    deliveryDatePicker->setMaximumDate(today.addMonths(1));
    auto* today_ = new BarButtonItem(localized(QStringLiteral("Today")), [this] { todayButton(); });
    today_->setObjectName(QStringLiteral("todayButton"));
    auto* done = new BarButtonItem(localized(QStringLiteral("Done")), [this] { doneButton(); });
    done->setObjectName(QStringLiteral("doneButton"));
    done->setStyle(BarButtonItem::Style::Done);
    InputViews::setPickerInput(tfDeliveryDate, deliveryDatePicker, QSize(width(), deliveryDatePicker->sizeHint().height()),
                               QStringLiteral("deliveryDateContainer"), QStringLiteral("deliveryDateToolbar"),
                               {today_, nullptr, done});
    // Brings the field and the message in line with the picker even when the staff change nothing,
    // should the new limits have moved its date.
    handleDatePicker();
}

// The field shows the new date at once and the message follows when the timer ends. start() sets a
// running timer back to its full 500 ms: changes at 0, 200 and 400 ms give one refresh at about
// 900 ms.
void WorkOrderSMSViewController::handleDatePicker()
{
    showDeliveryDate(deliveryDatePicker->date());
    // A quick run of changes refreshes the text once, after the last one.
    refreshTimer_->start();
}

void WorkOrderSMSViewController::todayButton()
{
    const QDate today = Clock::now().date();
    showDeliveryDate(today);
    // With the picker's signals blocked, setDate cannot reach handleDatePicker and start the
    // timer; the message is refreshed directly instead.
    QSignalBlocker quiet(deliveryDatePicker);
    deliveryDatePicker->setDate(today, true);
    refreshMessage();
}

void WorkOrderSMSViewController::doneButton()
{
    if (tfDeliveryDate)
        tfDeliveryDate->clearFocus();
}

void WorkOrderSMSViewController::btCancel_Click()
{
    finish();
}

void WorkOrderSMSViewController::btSend_Click()
{
    if (serverSendsSms())
        sendThroughServer();
    else
        sendWithDeviceComposer();
}

// Only this way of sending uses phoneNumber; the server's request carries the order's id and no
// number. The screen is the composer's delegate, so messageComposeViewController goes on from
// here.
void WorkOrderSMSViewController::sendWithDeviceComposer()
{
    auto* composer = new MessageComposer(this);
    composer->setBody(tvMessage->toPlainText());
    composer->setRecipients({phoneNumber});
    composer->setMessageComposeDelegate(this);
    composer->present(this);
}

// The result is not looked at: whatever it was, the composer is closed and the screen finishes.
void WorkOrderSMSViewController::messageComposeViewController(MessageComposer* composer, MessageClient::Result)
{
    composer->dismiss();
    finish();
}

// The answer goes one of three ways: done shows an alert and finishes on OK, lost asks whether to
// send again, and the rest offer Retry with the reason. Only the choice after a lost answer passes
// `again` as true; Retry is a plain send.
void WorkOrderSMSViewController::sendThroughServer(bool again)
{
    QPointer<WorkOrderSMSViewController> self(this);
    const auto answered = [self](const WriteOutcome& outcome) {
        if (!self)
            return;
        if (outcome.isDone()) {
            auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("SMSSentSuccessfully")));
            alert->addAction(Util::kOkTitle, AlertAction::Style::Default, [self] {
                if (self)
                    self->finish();
            });
            self->present(alert, true);
            return;
        }
        // Has to be tested before the general failure below, whose Retry would not tell the staff
        // that a message may already be out.
        if (outcome.kind == WriteOutcome::Kind::Lost) {
            // It may have gone: sent again only by the staff's choice.
            sendonce::tellLost(self, localized(QStringLiteral("SMSMayHaveBeenSent")), localized(QStringLiteral("SendAgain")),
                               [self] {
                                   if (self)
                                       self->sendThroughServer(true);
                               },
                               [self] {
                                   if (self)
                                       self->finish();
                               });
            return;
        }
        self->askRetryOrFinish(QStringLiteral("CannotSendSMS"),
                               [self] {
                                   if (self)
                                       self->sendThroughServer();
                               },
                               sendonce::reasonOf(outcome));
    };
    const auto storeAndRegister = smsStoreAndRegister();
    if (!storeAndRegister) {
        answered(WriteOutcome::unsent());
        return;
    }
    auto request = std::make_shared<WOSendSMSRequest>();
    request->StoreId = storeAndRegister->first;
    request->CashRegister = storeAndRegister->second;
    request->OrderId = orderId;
    // Read when the request is built, so edits made before the tap are included. The `send`
    // callback holds this request, so calling it again carries the same text.
    request->Message = tvMessage->toPlainText();
    sendonce::Write sms;
    // The slash keeps the two ids apart: "1" with "23" gives "1/23" and "12" with "3" gives
    // "12/3", where plain joining would give "123" for both. For a whole order the second part is
    // empty, as in "12/".
    sms.write.key = WriteRoad::key(QStringLiteral("WorkOrderSMS"), orderId + QLatin1Char('/') + orderDetailId);
    sms.write.screen = this;
    sms.write.failureNotice = localized(QStringLiteral("SMSNotSentNotice"));
    sms.write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().sendWorkOrderSMS(request, std::move(sent));
    };
    sms.question = localized(QStringLiteral("SMSSendAgainQuestion"));
    sms.sendAgainTitle = localized(QStringLiteral("SendAgain"));
    sms.lostNotice = localized(QStringLiteral("SMSMayHaveBeenSent"));
    // Not taken while the SMS is out or its question open: that one's outcome goes on.
    if (again)
        sendonce::sendAgain(sms, answered);
    else
        sendonce::send(sms, answered);
}

// `retry` is run just as it was passed, so the callers check in it that the screen still exists;
// Cancel makes its own check. A reason goes on a second line under the message.
void WorkOrderSMSViewController::askRetryOrFinish(const QString& key, std::function<void()> retry, const QString& reason)
{
    QPointer<WorkOrderSMSViewController> self(this);
    auto* alert = new AlertController(Util::kAppTitle, reason.isEmpty() ? localized(key) : localized(key) + QLatin1Char('\n') + reason);
    alert->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, std::move(retry));
    alert->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, [self] {
        if (self)
            self->finish();
    });
    present(alert, true);
}

// The delegate is a plain pointer that is not owned here, so the opener has to outlive the screen
// or clear it. Nothing is popped here, because that is the opener's part.
void WorkOrderSMSViewController::finish()
{
    if (delegate)
        delegate->smsFinished();
}

WorkOrderSMSViewController* workordersms::open(ViewController* from, const WorkOrder& order, const QString& orderDetailId,
                                               WorkOrderSMSViewControllerDelegate* delegate)
{
    NavigationController* navigation = from ? from->navigationController() : nullptr;
    if (!navigation)
        return nullptr;
    auto* screen = Storyboard::instantiate<WorkOrderSMSViewController>(QStringLiteral("Main"),
                                                                      QStringLiteral("WorkOrderSMSViewController"));
    if (!screen)
        return nullptr;
    // With no back button the staff leave through Cancel or after sending, and those ways tell the
    // delegate.
    screen->navigationItem()->setHidesBackButton(true, true);
    screen->orderId = order.OrderId;
    screen->orderDetailId = orderDetailId;
    screen->delegate = delegate;
    // Without a contact or a mobile number the screen still opens, with phoneNumber empty.
    if (order.contact && order.contact->Mobile)
        screen->phoneNumber = *order.contact->Mobile;
    // Pushed only after the fields are set: viewWillAppear loads the message with orderId and
    // orderDetailId, which must be in place by then.
    navigation->pushViewController(screen, true);
    return screen;
}

void workordersms::askThenOpen(ViewController* from, const WorkOrder& order, const QString& orderDetailId,
                               WorkOrderSMSViewControllerDelegate* delegate)
{
    // An empty list gives false and null entries are passed over, so only a recorded action of
    // type "SMS" brings up the question.
    const bool smsSent = std::any_of(order.OrderAction.cbegin(), order.OrderAction.cend(), [](const auto& action) {
        return action && action->ActionType == QStringLiteral("SMS");
    });
    if (!smsSent) {
        open(from, order, orderDetailId, delegate);
        return;
    }
    QPointer<ViewController> opener(from);
    // The answer comes after this function has returned, when the caller's `order` may be gone, so
    // the alert keeps a copy. `delegate` is captured as a plain pointer and must still be alive
    // then.
    const std::shared_ptr<WorkOrder> kept = order.copy();
    auto* alert = new AlertController(Util::kAppTitle, localized(QStringLiteral("AnSMSIsAlreadySent")));
    alert->addAction(localized(QStringLiteral("Yes")), AlertAction::Style::Default, [opener, kept, orderDetailId, delegate] {
        if (opener)
            open(opener, *kept, orderDetailId, delegate);
    });
    alert->addAction(localized(QStringLiteral("No")), AlertAction::Style::Default, [] {});
    from->present(alert, true);
}
