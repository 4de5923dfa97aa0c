#pragma once
#include "platform/DelegatePointer.h"
#include "sale/PriceChangeDelegate.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class AlertAction;
class AlertController;
class AlertTextField;
class PriceChangeItem;

// Changes the price of one row, or gives it a discount, through any one of three linked values:
// the new unit price, the discount percentage and the discount amount per unit. While the user
// types in one field the dialog fills the other two, held to the largest discount the row's
// discount cause allows. The outcome goes to the delegate as a PriceChangeResult.
//
//   auto* dialog = new PriceChangeDialog(row->toPriceChangeItem(), this);
//   present(dialog->alert, true);
//
// The dialog belongs to its alert and goes with it once the alert has closed; any of the three
// actions closes it.
class PriceChangeDialog : public QObject
{
    Q_OBJECT
public:
    PriceChangeDialog(std::shared_ptr<PriceChangeItem> item, PriceChangeDelegate* delegate);
    ~PriceChangeDialog() override;

    QPointer<AlertController> alert;
    std::shared_ptr<PriceChangeItem> item;
    DelegatePointer<PriceChangeDelegate> delegate;
    const int newPriceTextFieldTag = 0;
    const int percentageDiscountTextFieldTag = 1;
    const int valueDiscountTextFieldTag = 2;

    // The cross computation, run on every edit of a field.
    void textFieldDidChange(AlertTextField* textField);

    void applyTapped();
    void clearTapped();
    void cancelTapped();

private:
    void addTextField(int tag, const QString& label, const QString& placeholder);
    AlertTextField* field(int tag) const;
    // Writes a field without running the cross computation for it.
    void setText(int tag, const QString& text);
    // The text as it is kept (at most two decimals, one dropped per edit), written back, read
    // as a typed number.
    std::optional<double> takeNumber(int tag);
    void emptyOtherFields(int tag);
    // Apply off until the next edit, the two other fields emptied.
    void refuse(int tag);
    void showValues(double price, double percentage, double discount);
    // The largest discount, as a fraction of the gross unit value: the cause's, held to 0–1.
    double maxDiscount() const;
    void newPriceChanged(double price);
    void percentageChanged(double percentage);
    void discountValueChanged(double discount);

    QPointer<AlertAction> applyAction_;
    bool writing_ = false;
};
