#pragma once
#include "sale/MasterViewControllerDelegate.h"

#include "platform/ViewController.h"

#include <QPointer>
#include <memory>

class AlertController;
class Contact;
class QLabel;
class QPushButton;
class Receipt;

// One saved receipt: its number, total, payments, customer and date, with the ways on from it:
// create or open its invoice, open the receipt document, reprint it on a receipt printer, back to
// the cart. Shown right after a sale (with "Skip" and no back button) and as the payment details
// of a past receipt.
//
// Made by identifier ("Main", "TransactionStatusViewController"). The opener sets, by property,
// before pushing it:
//   receiptId         QString, the receipt's identifier (GUID text)
//   isNewTransaction  bool, false for a past receipt (true when not set)
// The receipt is read again from the back office each time the screen is about to appear.
// Other screens are opened by identifier with their fields as properties: the customer list
// "contactsViewController" (delegate, isSlideButtonEnabled), the customer editors
// "editViewController" / "EditLegalPersonViewController" (contact, isNew) and the document
// screen "InvoiceViewController" (receipt, isInvoice, isNewInvoice, isCreateInvoiceEnabled).
class TransactionStatusViewController : public ViewController, public MasterViewControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString receiptId MEMBER receiptId)
    Q_PROPERTY(bool isNewTransaction MEMBER isNewTransaction)
public:
    explicit TransactionStatusViewController(QWidget* parent = nullptr);
    ~TransactionStatusViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLabel> statusTextLabel;
    QPointer<QLabel> totalLabel;
    QPointer<QLabel> cashLabel;
    QPointer<QLabel> contactLabel;
    QPointer<QLabel> dateLabel;
    QPointer<QLabel> imageView;
    QPointer<QPushButton> createInvoiceButton;
    QPointer<QPushButton> openReceiptButton;
    QPointer<QPushButton> reprintReceipt;

    // ---- State ------------------------------------------------------------------------------
    QString receiptId;
    // The receipt last loaded; the customer chosen here changes only this copy.
    std::shared_ptr<Receipt> receipt;
    bool isInvoiceIssued = false;
    bool isNewTransaction = true;

    // ---- Actions ----------------------------------------------------------------------------
    void createInvoiceButton_Click();
    void openReceiptButton_Click();
    void reprintReceipt_Click();
    // Pops, without animation, to the lowest cart screen of the stack; nothing without one.
    void returnToShoppingCart();

    // The customer list used as a picker hands back the chosen customer.
    void contactSelected(std::shared_ptr<Contact> contact) override;

    // Reads the receipt and shows it; the error alert offers a retry.
    void loadReceipt();
    void showReceipt(std::shared_ptr<Receipt> loaded);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildView();
    void openContactPicker();
    void editReceiptContact();
    // The invoice screen for the loaded receipt; `closePicker` first goes back one screen.
    void openInvoice(bool closePicker = false);
    void askInvoiceConfirmation(bool closePicker);
    void warnDestinationCodeMissing(bool closePicker);
    // Pushes a screen of another area made by identifier; false when none is registered.
    bool pushByIdentifier(const QString& identifier, const std::function<void(ViewController*)>& setUp);
};
