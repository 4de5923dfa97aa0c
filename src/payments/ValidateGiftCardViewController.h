#pragma once
#include "payments/ValidateGiftCardViewControllerDelegate.h"

#include "platform/DelegatePointer.h"
#include "platform/ViewController.h"
#include "records/SaleEnums.h"
#include "ui/ScannerViewControllerDelegate.h"

#include <QList>
#include <QPointer>
#include <memory>

class Payment;
class PaymentType;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ValidateVoucherResponse;
class VoucherInfo;

// Checks a gift card or voucher code with the back office and, when the voucher is valid and
// may pay this sale, hands it to `delegate` as a payment. The voucher's details show as a short
// receipt text, which can be printed with a footer naming store, cash register, operator and
// date.
//
// Made by identifier ("Main", "validateGiftCardViewController") by the new-payment screen,
// which sets `paymentType`, `payments`, `remainingValueToPay`, `ticketType` and `delegate`.
class ValidateGiftCardViewController : public ViewController, public ScannerViewControllerDelegate
{
    Q_OBJECT
public:
    explicit ValidateGiftCardViewController(QWidget* parent = nullptr);
    ~ValidateGiftCardViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLineEdit> tfBarcode;
    QPointer<QPushButton> btCheckBarcode;
    QPointer<QPushButton> btScanBarcode;
    QPointer<QPushButton> btPrintGiftCard;
    QPointer<QPushButton> btUseGiftCard;
    QPointer<QPlainTextEdit> tvGiftCardReceipt;

    // ---- Set by the opener --------------------------------------------------------------------
    std::shared_ptr<PaymentType> paymentType;
    QList<std::shared_ptr<Payment>> payments;
    double remainingValueToPay = 0;
    TicketType ticketType = TicketType::Receipt;
    DelegatePointer<ValidateGiftCardViewControllerDelegate> delegate;

    // ---- Kept by the screen -------------------------------------------------------------------
    // The last voucher found valid, and its value.
    std::shared_ptr<VoucherInfo> voucherInfo;
    double amount = 0;

    // ---- Actions and operations ---------------------------------------------------------------
    void checkBarcode();
    void showValidationResult(const std::shared_ptr<ValidateVoucherResponse>& reply);
    void showVoucherReceipt();
    void printVoucherReceipt();
    QString slipFooter() const;
    void useGiftCard();
    bool canUseVoucher();
    static bool isVoucherPayment(const Payment& payment);
    void acceptGiftCard();
    void openScanner();
    bool textFieldShouldReturn();
    void dismissKeyboard();

    void codeScanned(const QString& code, const std::function<void()>& restartCapture) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setUseAndPrintEnabled(bool enabled);
    void blinkCode(const QColor& colour);
};
