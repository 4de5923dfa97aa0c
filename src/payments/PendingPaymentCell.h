#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

class PendingPayment;
class QLabel;
class QPushButton;

// What a pending Satispay payment's row asks of its screen.
class PendingPaymentCellDelegate
{
public:
    virtual ~PendingPaymentCellDelegate() = default;
    virtual void acceptPendingPayment(std::shared_ptr<PendingPayment> pendingPayment) = 0;
    virtual void cancelPendingPayment(std::shared_ptr<PendingPayment> pendingPayment) = 0;
};

// The row of one pending Satispay payment: customer, amount and currency, with Accept and
// Cancel. The screen fills the labels and sets whether Accept is enabled.
class PendingPaymentCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 49;

    explicit PendingPaymentCell(QWidget* parent = nullptr);

    QPointer<QLabel> lfCustomerName;
    QPointer<QLabel> lfPrice;
    QPointer<QLabel> lfCurrency;
    QPointer<QPushButton> btAccept;
    QPointer<QPushButton> btCancel;
    std::shared_ptr<PendingPayment> pendingPayment;
    // Not owned: the screen, which outlives its rows.
    PendingPaymentCellDelegate* delegate = nullptr;

    // Without a delegate they do nothing.
    void btAccept_Click();
    void btCancel_Click();
};
