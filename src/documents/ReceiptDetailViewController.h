#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class CartItemCustomCell;
class Contact;
class MJBadgeBarButton;
class Movement;
class QLabel;
class QTableWidget;
class Receipt;

// Sold rows that can be put back into the cart: the rows of one receipt (receipt mode), or
// what one customer bought in some product families (purchases mode, when `contact` is set).
// The rows are the shared state's row list, read at each use and loaded again each time the
// screen is about to appear. The bag button with its badge opens the cart; in receipt mode the
// info button opens the receipt's payment details ("TransactionStatusViewController").
//
// Made by identifier ("Main", "receiptDetailViewController"); the opener sets, by property:
//   receipt      std::shared_ptr<Receipt>, receipt mode
//   contact      std::shared_ptr<Contact>, purchases mode, with
//   familliesId  QList<qint64>, the product families (at least one)
class ReceiptDetailViewController : public ViewController
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<Receipt> receipt MEMBER receipt)
    Q_PROPERTY(std::shared_ptr<Contact> contact MEMBER contact)
    Q_PROPERTY(QList<qint64> familliesId MEMBER familliesId)
public:
    explicit ReceiptDetailViewController(QWidget* parent = nullptr);
    ~ReceiptDetailViewController() override;

    // ---- Outlets ----------------------------------------------------------------------------
    QPointer<QLabel> nrOfProducts;
    QPointer<QLabel> receiptTotal;
    QPointer<QTableWidget> tableView;
    QPointer<MJBadgeBarButton> btnBarBadge;

    // ---- State ------------------------------------------------------------------------------
    std::shared_ptr<Receipt> receipt;
    std::shared_ptr<Contact> contact;
    QList<qint64> familliesId;

    bool isPurchasesMode() const { return contact != nullptr; }

    void setupBarButtons();
    void updateSummary();
    void reloadData();
    // The cart's quantities summed and cut to a whole number, as decimal text.
    static QString cartQuantityText();

    // ---- Actions ----------------------------------------------------------------------------
    void viewShoppingBag();
    void openCart();
    void infoButton_Click();
    void addRowToCart(int row);
    void showProductAddedToCart();

    CartItemCustomCell* cellAt(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildView();
    void rowsLoaded(bool loaded);
    void fillCell(CartItemCustomCell* cell, const Movement& movement) const;
};
