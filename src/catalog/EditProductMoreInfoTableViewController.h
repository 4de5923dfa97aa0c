#pragma once
#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class CustomProduct;
class IProductTabBarModel;
class QLineEdit;
class Stepper;
class Switch;

// The product editor's "more info" tab: thirteen sale and logistics flags as switches, and the
// volume, weight and minimum reorder quantity, each a stepper beside a field that shows its
// value and takes no typing. Every change goes straight into the editor's record. The tab takes
// the record anew each time it is shown, so it follows what the other tabs changed.
class EditProductMoreInfoTableViewController : public ViewController
{
    Q_OBJECT
public:
    explicit EditProductMoreInfoTableViewController(QWidget* parent = nullptr);
    ~EditProductMoreInfoTableViewController() override;

    // ---- Outlets (the names the storyboard gave them; isEnabled edits isSyncEnabled) ----------
    QPointer<Switch> isPriceChangedRequired;
    QPointer<Switch> isManualVoucher;
    QPointer<Switch> hasSerialNumber;
    QPointer<Switch> medicalDevice;
    QPointer<Switch> isSensitive;
    QPointer<Switch> isReplenishable;
    QPointer<Switch> isReorderable;
    QPointer<Switch> isNickelFree;
    QPointer<Switch> isEnabled;
    QPointer<Switch> posSaleEnabled;
    QPointer<Switch> woSaleEnabled;
    QPointer<Switch> outOfStockEnabled;
    QPointer<Switch> isDiscountEnabled;
    QPointer<QLineEdit> tfVolumeInCm3;
    QPointer<QLineEdit> tfWeightInGrams;
    QPointer<QLineEdit> tfMinReorderQty;
    QPointer<Stepper> stepperVolume;
    QPointer<Stepper> stepperWeight;
    QPointer<Stepper> stepperReorderQty;

    std::shared_ptr<CustomProduct> product;
    IProductTabBarModel* delegate = nullptr;

    void loadProduct();
    // The text a stepper's field shows after a step: at least one decimal (250.0, 2.5).
    static QString steppedValueText(double value);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SwitchBinding;
    struct StepperBinding;
    QList<SwitchBinding> switchBindings() const;
    QList<StepperBinding> stepperBindings() const;
    void switchChanged(Switch* changed, bool on);
    void stepperChanged(Stepper* changed, double value);
};
