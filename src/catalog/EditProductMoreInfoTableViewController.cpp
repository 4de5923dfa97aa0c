/*
 * Ties a column of switches and three stepper-driven measures to optional fields of the edited
 * product. Two binding tables pair each control with a pointer to its field: loadProduct walks
 * them to fill the controls from the record, and the change handlers walk them the other way and
 * then enable the save button. The tables read the outlets when called, so viewDidLoad must have
 * created the controls first. A new control needs both a row in viewDidLoad and an entry in its
 * table, or its changes never reach the record.
 */
#include "catalog/EditProductMoreInfoTableViewController.h"

#include "catalog/IProductTabBarModel.h"
#include "catalog/ProductEditorForm.h"
#include "platform/Localization.h"
#include "platform/Stepper.h"
#include "platform/Switch.h"
#include "records/ProductEditorRecords.h"

#include <QEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

// The pointer to member lets one loop read and write every switch's field, as in
// (*product).*field. Bindings hold raw pointers and are built anew for each use, not stored.
struct EditProductMoreInfoTableViewController::SwitchBinding
{
    Switch* control;
    std::optional<bool> CustomProduct::*field;
};

// Adds the field that displays the number, which has to be updated together with the stepper.
struct EditProductMoreInfoTableViewController::StepperBinding
{
    Stepper* control;
    QLineEdit* text;
    std::optional<qint64> CustomProduct::*field;
};

EditProductMoreInfoTableViewController::EditProductMoreInfoTableViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("editProductMoreInfoTableViewController"));
}

EditProductMoreInfoTableViewController::~EditProductMoreInfoTableViewController() = default;

// Control and field names do not always agree: isEnabled, for example, drives isSyncEnabled, and
// woSaleEnabled drives isWorkOrderSaleEnabled. Before viewDidLoad the outlets are null, and so are
// the controls in this list.
QList<EditProductMoreInfoTableViewController::SwitchBinding> EditProductMoreInfoTableViewController::switchBindings() const
{
    return {
        {isPriceChangedRequired, &CustomProduct::isPriceChangeRequired},
        {isManualVoucher, &CustomProduct::isManualVoucher},
        {hasSerialNumber, &CustomProduct::hasSerialNumber},
        {medicalDevice, &CustomProduct::medicalDevice},
        {isSensitive, &CustomProduct::isSensitive},
        {isReplenishable, &CustomProduct::isReplenishable},
        {isReorderable, &CustomProduct::isReorderable},
        {isNickelFree, &CustomProduct::isNickelFree},
        {isEnabled, &CustomProduct::isSyncEnabled},
        {posSaleEnabled, &CustomProduct::isPosSaleEnabled},
        {woSaleEnabled, &CustomProduct::isWorkOrderSaleEnabled},
        {outOfStockEnabled, &CustomProduct::isOutOfStockEnabled},
        {isDiscountEnabled, &CustomProduct::isDiscountEnabled},
    };
}

QList<EditProductMoreInfoTableViewController::StepperBinding> EditProductMoreInfoTableViewController::stepperBindings() const
{
    return {
        {stepperVolume, tfVolumeInCm3, &CustomProduct::volumeInCm3},
        {stepperWeight, tfWeightInGrams, &CustomProduct::weightInGrams},
        {stepperReorderQty, tfMinReorderQty, &CustomProduct::minReorderQty},
    };
}

void EditProductMoreInfoTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* table = new producteditor::EditorTable(this);
    layout->addWidget(table);

    // Fills the outlet passed in and returns the plain pointer for the row. The handler captures
    // that pointer because all switches share switchChanged, which finds the field by comparing it
    // with the bindings.
    const auto makeSwitch = [this](QPointer<Switch>& outlet, const QString& name) {
        outlet = new Switch(this);
        outlet->setObjectName(name);
        connect(outlet, &Switch::valueChanged, this, [this, control = outlet.data()](bool on) { switchChanged(control, on); });
        return outlet.data();
    };
    table->addSection(QStringLiteral("Sale"));
    table->addRow(makeSwitch(isPriceChangedRequired, QStringLiteral("isPriceChangedRequired")), QStringLiteral("Price change required"));
    table->addRow(makeSwitch(isManualVoucher, QStringLiteral("isManualVoucher")), QStringLiteral("Manual voucher"));
    table->addRow(makeSwitch(hasSerialNumber, QStringLiteral("hasSerialNumber")), QStringLiteral("Serial number"));
    table->addRow(makeSwitch(medicalDevice, QStringLiteral("medicalDevice")), QStringLiteral("Medical device"));
    table->addRow(makeSwitch(isSensitive, QStringLiteral("isSensitive")), QStringLiteral("Sensitive"));
    table->addRow(makeSwitch(posSaleEnabled, QStringLiteral("posSaleEnabled")), QStringLiteral("Sale in the shop"));
    table->addRow(makeSwitch(woSaleEnabled, QStringLiteral("woSaleEnabled")), QStringLiteral("Sale in work orders"));
    table->addRow(makeSwitch(outOfStockEnabled, QStringLiteral("outOfStockEnabled")), QStringLiteral("Out of stock sale"));
    table->addRow(makeSwitch(isDiscountEnabled, QStringLiteral("isDiscountEnabled")), QStringLiteral("Discount enabled"));
    table->addSection(QStringLiteral("Logistics"));
    table->addRow(makeSwitch(isReplenishable, QStringLiteral("isReplenishable")), QStringLiteral("Replenishable"));
    table->addRow(makeSwitch(isReorderable, QStringLiteral("isReorderable")), QStringLiteral("Reorderable"));
    table->addRow(makeSwitch(isNickelFree, QStringLiteral("isNickelFree")), QStringLiteral("Nickel free"));
    table->addRow(makeSwitch(isEnabled, QStringLiteral("isEnabled")), QStringLiteral("Synchronised"));

    // Builds the number field and its stepper as a pair for one row, the field first. The maximum
    // differs by measure: 1000000 for the volume, 100000 for the other two.
    const auto makeStepper = [this](QPointer<Stepper>& outlet, QPointer<QLineEdit>& text, const QString& name,
                                    const QString& textName, double maximum) {
        outlet = new Stepper(this);
        outlet->setObjectName(name);
        outlet->maximumValue = maximum;
        text = new QLineEdit(this);
        text->setObjectName(textName);
        // Read-only blocks typing but not setText, so the handlers can still update the number.
        // The focus policy and the event filter keep clicks from activating the field.
        text->setReadOnly(true);
        text->setFocusPolicy(Qt::NoFocus);
        text->installEventFilter(this);
        connect(outlet, &Stepper::valueChanged, this,
                [this, control = outlet.data()](double value) { stepperChanged(control, value); });
        return QList<QWidget*>{text.data(), outlet.data()};
    };
    table->addSection(QStringLiteral("Measures"));
    table->addRow(makeStepper(stepperVolume, tfVolumeInCm3, QStringLiteral("stepperVolume"),
                              QStringLiteral("tfVolumeInCm3"), 1000000));
    table->addRow(makeStepper(stepperWeight, tfWeightInGrams, QStringLiteral("stepperWeight"),
                              QStringLiteral("tfWeightInGrams"), 100000));
    table->addRow(makeStepper(stepperReorderQty, tfMinReorderQty, QStringLiteral("stepperReorderQty"),
                              QStringLiteral("tfMinReorderQty"), 100000));
    // The fields exist only once makeStepper has run, and the placeholders must be set before the
    // loop below moves them.
    tfVolumeInCm3->setPlaceholderText(localized(QStringLiteral("Volume (cm3)")));
    tfWeightInGrams->setPlaceholderText(localized(QStringLiteral("Weight (g)")));
    tfMinReorderQty->setPlaceholderText(localized(QStringLiteral("Minimum reorder quantity")));
    // Each measure keeps its name beside its value.
    for (QLineEdit* field : {tfVolumeInCm3.data(), tfWeightInGrams.data(), tfMinReorderQty.data()})
        producteditor::moveFieldPlaceholder(field);
}

// The record is fetched again at each appearance, so the controls show what it holds now.
void EditProductMoreInfoTableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    loadProduct();
}

void EditProductMoreInfoTableViewController::loadProduct()
{
    product = delegate ? delegate->editedProduct() : nullptr;
    if (!product)
        return;
    // A field with no value leaves its switch as it stands, so an unset flag is not written to the
    // control as off.
    for (const SwitchBinding& binding : switchBindings()) {
        if (binding.control && ((*product).*binding.field).has_value())
            binding.control->setOn(*((*product).*binding.field));
    }
    for (const StepperBinding& binding : stepperBindings()) {
        const std::optional<qint64>& value = (*product).*binding.field;
        if (!value || !binding.control)
            continue;
        // The number is shown as a whole here, such as 250, because the record keeps integers; a
        // change through the stepper shows it with a decimal part, such as 251.0.
        binding.control->setValue(double(*value));
        binding.text->setText(QString::number(*value));
    }
}

// Without a record the change is dropped and the save button is not touched. Otherwise the
// matching field gets a definite true or false, even if it was unset before.
void EditProductMoreInfoTableViewController::switchChanged(Switch* changed, bool on)
{
    if (!product)
        return;
    for (const SwitchBinding& binding : switchBindings()) {
        if (binding.control == changed)
            (*product).*binding.field = on;
    }
    if (delegate)
        delegate->enableSaveButton();
}

void EditProductMoreInfoTableViewController::stepperChanged(Stepper* changed, double value)
{
    // Infinity and NaN are turned away because converting them to an integer is undefined.
    if (!product || !std::isfinite(value))
        return;
    for (const StepperBinding& binding : stepperBindings()) {
        if (binding.control != changed)
            continue;
        // The field shows the fraction but the record drops it: 12.75 is displayed as 12.75 and
        // stored as 12. Truncation goes toward zero, so -1.5 would be stored as -1.
        binding.text->setText(steppedValueText(value));
        (*product).*binding.field = qint64(std::trunc(value));
    }
    if (delegate)
        delegate->enableSaveButton();
}

// Writes the value with at most six decimals and at least one: 2.5 starts as 2.500000 and ends as
// 2.5.
QString EditProductMoreInfoTableViewController::steppedValueText(double value)
{
    QString text = QString::number(value, 'f', 6);
    // The decimal point stops the trimming, so zeros of the whole part survive: 100.000000 becomes
    // "100." and not "1".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // A whole number is left with a bare point, and one zero is put back: "12." becomes "12.0",
    // and zero becomes "0.0".
    if (text.endsWith(QLatin1Char('.')))
        text.append(QLatin1Char('0'));
    return text;
}

// Returning true swallows the event before the field sees it, which also covers focus set from
// code despite the no-focus policy. Other events, painting among them, must pass on or the fields
// would not be drawn.
bool EditProductMoreInfoTableViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The three fields change through their steppers only.
    if ((watched == tfVolumeInCm3 || watched == tfWeightInGrams || watched == tfMinReorderQty)
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        return true;
    return ViewController::eventFilter(watched, event);
}
