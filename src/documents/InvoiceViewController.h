#pragma once
#include "platform/ViewController.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class DocumentView;
class GiftReceipt;
class Movement;
class QPushButton;
class Receipt;
class ReceiptPayment;

// The document of one sale, to print and to e-mail to its customer: the invoice (a PDF the
// back office issues now, or the one it issued before) or the gift receipt (filled here from
// the receipt's rows, printed on the store's printer). "Finish" goes back to the cart.
//
// Made by identifier ("Main", "InvoiceViewController"); the opener sets, by property:
//   receiptId               QString, the receipt to load when `receipt` is not set
//   receipt                 std::shared_ptr<Receipt>
//   isInvoice               bool, false for the gift receipt (true when not set)
//   isNewInvoice            bool, false for a past sale: no "Finish" (true when not set)
//   isCreateInvoiceEnabled  bool, false to show the invoice already issued (true when not set)
class InvoiceViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(QString receiptId MEMBER receiptId)
    Q_PROPERTY(std::shared_ptr<Receipt> receipt MEMBER receipt)
    Q_PROPERTY(bool isInvoice MEMBER isInvoice)
    Q_PROPERTY(bool isNewInvoice MEMBER isNewInvoice)
    Q_PROPERTY(bool isCreateInvoiceEnabled MEMBER isCreateInvoiceEnabled)
public:
    explicit InvoiceViewController(QWidget* parent = nullptr);
    ~InvoiceViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<DocumentView> invoiceWebView;
    QPointer<QPushButton> printButton;
    QPointer<QPushButton> mailButton;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<Receipt> receipt;
    QString receiptId;
    std::optional<QList<std::shared_ptr<Movement>>> movements;
    QList<std::shared_ptr<ReceiptPayment>> receiptPayments;
    std::unique_ptr<GiftReceipt> giftReceipt;
    QByteArray document;
    QString HTMLContent;
    bool isInvoice = true;
    bool isNewInvoice = true;
    bool isCreateInvoiceEnabled = true;

    void showDocument();
    void showLoadError();
    void addFinishButton();
    void returnToCart();
    void checkContactEmail();
    void printGiftReceipt();
    // `again`: the staff chose to send it again after a lost answer.
    void sendDocumentByEmail(bool again = false);

    // ---- Actions ----------------------------------------------------------------------------
    void printButton_Click();
    void mailButton_Click();
    void returnToShoppingCart();

protected:
    void viewDidLoad() override;

private:
    void buildView();
    void loadReceipt();
    void loadRows();
    void loadPayments();
    void loadIssuedInvoice();
    void receiptArrived(std::shared_ptr<Receipt> loaded);
    void rowsArrived(std::optional<QList<std::shared_ptr<Movement>>> rows);
    void paymentsArrived(QList<std::shared_ptr<ReceiptPayment>> payments);
    void showPdfText(const QString& base64);
    // "Error" / "An error has occured." with Retry (`retry`) and Cancel (back to the cart).
    void showLoadAlert(void (InvoiceViewController::*retry)());
    void showReportFailure(const QString& errorMessage);

    bool printing_ = false;
    bool mailing_ = false;
    bool failed_ = false;
};
