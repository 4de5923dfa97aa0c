#pragma once
#include "optical/workorders/WorkOrderSMSViewControllerDelegate.h"
#include "platform/MessageComposer.h"
#include "platform/ViewController.h"

#include <QDate>
#include <QPointer>

class DatePicker;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The text message of a work order to its customer: the server's wording, its "@DeliveryDate"
// filled with the chosen delivery date, sent through the device's message composer or the
// server's SMS service (the store setup's SMSProvider). Every way out tells the opener
// (smsFinished).
class WorkOrderSMSViewController : public ViewController, public MessageComposeDelegate
{
    Q_OBJECT
public:
    explicit WorkOrderSMSViewController(QWidget* parent = nullptr);

    static inline const QString deliveryDatePlaceholder = QStringLiteral("@DeliveryDate");
    static inline const QString deliveryDateFormat = QStringLiteral("dd/MM/yyyy");
    static constexpr int refreshDelayMs = 500;

    QPointer<QLineEdit> tfDeliveryDate;
    QPointer<QPlainTextEdit> tvMessage;
    QPointer<QPushButton> btCancel;
    QPointer<QPushButton> btSend;
    QPointer<QLabel> lfDeliveryDate;
    QPointer<DatePicker> deliveryDatePicker;

    WorkOrderSMSViewControllerDelegate* delegate = nullptr;
    QString orderId;
    QString orderDetailId;
    QString phoneNumber;
    QString originalMessage;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadMessage();
    void refreshMessage();
    void handleDatePicker();
    void todayButton();
    void doneButton();
    void btCancel_Click();
    void btSend_Click();
    void sendWithDeviceComposer();
    // `again`: the staff chose to send it again after a lost answer.
    void sendThroughServer(bool again = false);
    void messageComposeViewController(MessageComposer* composer, MessageClient::Result result) override;

    bool isRefreshPending() const;

private:
    void tfDeliveryDate_EditDidBegin();
    void setDefaultDeliveryDate();
    void showDeliveryDate(const QDate& date);
    void setDeliveryDateShown(bool shown);
    void finish();
    // "Retry" runs `retry`; "Cancel" finishes.
    // The text of `key`, and under it `reason` when given.
    void askRetryOrFinish(const QString& key, std::function<void()> retry, const QString& reason = {});

    QPointer<QTimer> refreshTimer_;
};

class WorkOrder;

namespace workordersms {

// Makes the SMS screen for the order's row (`orderDetailId` empty for the whole order), its back
// button hidden, and pushes it on `from`'s navigation stack; null without a stack.
WorkOrderSMSViewController* open(ViewController* from, const WorkOrder& order, const QString& orderDetailId,
                                 WorkOrderSMSViewControllerDelegate* delegate);
// The detail screen's SMS button: when the order records an SMS already, "AnSMSIsAlreadySent"
// asks first ("Yes" opens, "No" does nothing); otherwise it opens at once.
void askThenOpen(ViewController* from, const WorkOrder& order, const QString& orderDetailId,
                 WorkOrderSMSViewControllerDelegate* delegate);

}
