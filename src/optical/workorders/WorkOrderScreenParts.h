#pragma once
// What the work-order screens share: amounts with the currency, the bundle's pictures (or our
// drawings of them), a plain one-column table and screens made from the opener's storyboard.

#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QTableWidget;
class QWidget;
class ViewController;
class WorkOrderDetail;

namespace workorderscreen {

// The value as formatAmount writes it, a space and the login's currency symbol.
QString amountText(double value);
// The bundle picture of that name ("glasses.png", "frame.png", "lens.png", "services.png",
// "defaultProduct.png", "Cancel.png", "GreenBag.png", "Ok.png", "glasses50.png",
// "defaultProduct50.png", "eye50.png"), else our drawing of it.
QImage bundleImage(const QString& name);
QPixmap bundlePicture(const QString& name);
// A plain-text label named `name`, its font `pixelSize` high, bold when asked.
QLabel* plainLabel(QWidget* parent, const QString& name, int pixelSize, bool bold = false);
// The screen of that identifier from the opener's storyboard ("Main" when it has none).
ViewController* instantiate(const ViewController* opener, const QString& identifier);
// The same, without a warning when no such screen is registered (screens that come later).
ViewController* instantiateIfRegistered(const ViewController* opener, const QString& identifier);
// After "−" or "+" changed a row's quantity: its discounts follow it
// (WorkOrderDetail::fitDiscountsToQuantity), the store's discount causes looked up first when
// one of them names a cause; then `done`. Without the causes every discount counts as given by
// hand.
void fitDiscountsToQuantity(const std::shared_ptr<WorkOrderDetail>& row, std::function<void()> done);

}
