/*
 * Carries the catalogue from screen to screen: it builds a screen by name, hands it its data as Qt
 * properties and pushes it. Pricing and code look-ups answer through callbacks, so those hold the
 * opening screen in a QPointer and stop when it is gone. The product search reply and the scanned
 * product are shared through StateController instead of being passed along. The remaining helpers
 * fill and read lists of names and turn loosely typed input into checked values.
 */
#include "catalog/CatalogueNavigation.h"

#include "backoffice/SettingsController.h"
#include "backoffice/StateController.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "records/ProductRecords.h"
#include "records/ProductSearchRecords.h"
#include "records/StoreSetupRecords.h"
#include "sale/ShoppingCartItem.h"
#include "platform/ListRowDelegate.h"
#include "ui/ProductPricing.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <QListWidget>
#include <QPointer>
#include <limits>

namespace catalogue {

ViewController* instantiate(const ViewController* from, const QString& identifier)
{
    const QString storyboard = from && !from->storyboardName().isEmpty() ? from->storyboardName() : QStringLiteral("Main");
    return Storyboard::instantiate(storyboard, identifier);
}

bool push(ViewController* from, ViewController* screen)
{
    // The screen is handed over here: on success it goes to the navigation controller, without one
    // it is deleted, so a caller must not touch it after false.
    if (!screen)
        return false;
    NavigationController* navigation = from ? from->navigationController() : nullptr;
    if (!navigation) {
        delete screen;
        return false;
    }
    navigation->pushViewController(screen, true);
    return true;
}

ViewController* newProductList(const ViewController* from, QObject* listener)
{
    ViewController* list = instantiate(from, QStringLiteral("productViewController"));
    if (!list)
        return nullptr;
    // A new reply object takes the place of the old one, and only once the list exists; a failed
    // instantiate leaves the earlier reply as it was.
    StateController::shared().productsFilterResponse = std::make_shared<ProductsFilterResponse>();
    list->setProperty("delegate", QVariant::fromValue(listener));
    return list;
}

void openPricedProduct(ViewController* from, const std::shared_ptr<WSBarcodeInfo>& product, QObject* listener,
                       std::function<void()> unpriced)
{
    // Without a product nothing is priced and `unpriced` does not run either.
    if (!product)
        return;
    QPointer<ViewController> screen(from);
    QPointer<QObject> receiver(listener);
    // The pricing gets a copy, so the caller's record stays as it was.
    ProductPricing::priceAlone(product->copy(), [screen, receiver, unpriced = std::move(unpriced)](
                                                    std::shared_ptr<ShoppingCartItem> pricedRow) {
        if (!screen)
            return;
        if (!pricedRow) {
            qInfo().noquote() << QStringLiteral("Catalogue: the product could not be priced");
            if (unpriced)
                unpriced();
            return;
        }
        ViewController* detail = instantiate(screen, QStringLiteral("productDetailViewController"));
        if (!detail)
            return;
        detail->setProperty("cartItem", QVariant::fromValue(pricedRow));
        // A listener that has gone in the meantime arrives as a null pointer, not a dangling one.
        // The type is spelled out so that the property holds a QObject*, as in newProductList().
        detail->setProperty("delegate", QVariant::fromValue<QObject*>(receiver.data()));
        push(screen, detail);
    });
}

void showNameRows(QListWidget* table, const QStringList& names, int rowHeight)
{
    if (!table)
        return;
    // Drawn as every list's rows of names are.
    if (!dynamic_cast<ListRowDelegate*>(table->itemDelegate()))
        table->setItemDelegate(new ListRowDelegate(ListRowDelegate::Kind::Titles, rowHeight, table));
    table->clear();
    for (const QString& name : names) {
        // Giving the table as parent appends the item and makes the table its owner.
        auto* item = new QListWidgetItem(name, table);
        item->setSizeHint(QSize(0, rowHeight));
    }
}

QStringList nameRows(const QListWidget* table)
{
    QStringList names;
    for (int row = 0; table && row < table->count(); ++row)
        names << table->item(row)->text();
    return names;
}

bool isFoundProduct(const std::shared_ptr<WSBarcodeInfo>& product)
{
    return product && !(product->Code.isEmpty() && product->ProductId.isEmpty());
}

void lookUpScannedCode(ViewController* screen, const QString& code, const std::function<void()>& restartCapture,
                       std::function<void()> answered)
{
    // restartCapture is captured by copy, because the caller's reference may be gone when the
    // answer comes.
    StateController::shared().loadBarcodeInfo(
        code, [screen = QPointer<ViewController>(screen), restartCapture, answered = std::move(answered)](std::optional<bool> found) {
            if (!screen)
                return;
            // Either value means that the back office answered, so `answered` also runs for false;
            // what was found is for isFoundProduct() to tell. Only an empty optional means there
            // was no answer.
            if (found.has_value())
                answered();
            else
                Util::showNoConnectionAndResumeScanning(screen, restartCapture);
        });
}

bool isEditingProductsEnabled()
{
    const std::shared_ptr<StoreSetup_Result> setup = SettingsController::shared().storeSetupSettings();
    // Without a setup the answer is the default of a freshly made record, so that default is kept
    // in one place.
    return setup ? setup->isEditingProductsEnabled : StoreSetup_Result().isEditingProductsEnabled;
}

std::optional<qint64> wholeNumberOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        // " 42 " gives 42; "4.5", "12a" and an empty text give none.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Values above the largest qint64 give none; a plain cast would turn them negative.
        return number <= qulonglong(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(number)) : std::nullopt;
    }
    default:
        // A property may hold the optional itself, and an empty one comes back as none. Other
        // types end below, so a double gives none even when it is 5.0.
        if (value.metaType() == QMetaType::fromType<std::optional<qint64>>())
            return value.value<std::optional<qint64>>();
        return std::nullopt;
    }
}

}
