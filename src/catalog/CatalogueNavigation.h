#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QListWidget;
class QObject;
class ViewController;
class WSBarcodeInfo;

// What the catalogue screens share on their way from one screen to the next. The product
// listener (an IProductSelectorListener, the cart screen from the menu) travels from screen to
// screen as the "delegate" property, a QObject, unchanged; only the product detail calls it.
namespace catalogue {

// A screen of `from`'s storyboard ("Main" for a screen made directly); null, with a console
// line, when none is registered under `identifier`.
ViewController* instantiate(const ViewController* from, const QString& identifier);
// Pushes `screen` on `from`'s navigation controller, animated; without one `screen` is deleted
// and the answer is false.
bool push(ViewController* from, ViewController* screen);

// The product list ("productViewController") for a new search: the shared search reply is
// emptied first, so that it shows nothing of an older search, and the listener is set.
ViewController* newProductList(const ViewController* from, QObject* listener);

// Has a copy of `product` priced alone by the promotions engine in a cart of its own (never
// the sale's), then pushes the product detail on `from` with the priced row ("cartItem") and
// the listener. `unpriced` runs instead when nothing could be priced; neither runs once `from`
// is gone.
void openPricedProduct(ViewController* from, const std::shared_ptr<WSBarcodeInfo>& product, QObject* listener,
                       std::function<void()> unpriced);

// A list of plain names, one touch-sized row each (the families, the subfamilies), and the
// names it shows.
void showNameRows(QListWidget* table, const QStringList& names, int rowHeight);
QStringList nameRows(const QListWidget* table);

// Whether a product look-up found a product: the state keeps an empty record when it found none.
bool isFoundProduct(const std::shared_ptr<WSBarcodeInfo>& product);
// Looks up the product at a code that `screen` read with the camera (loadBarcodeInfo); once the
// back office has answered, `answered` runs with its product in the state's _barcodeInfo. A
// code that could not be looked up says nothing of the code: the connection is told instead,
// and its Ok scans again. Nothing runs once `screen` is gone.
void lookUpScannedCode(ViewController* screen, const QString& code, const std::function<void()>& restartCapture,
                       std::function<void()> answered);
// The store setup's "IsEditingProductsEnabled" (on while no setup has been read).
bool isEditingProductsEnabled();
// An opener's whole number: a number, or a text of a whole number; none for anything else.
std::optional<qint64> wholeNumberOf(const QVariant& value);

}
