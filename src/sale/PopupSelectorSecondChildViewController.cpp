/*
 * Lists the products of one producer's line and carries a tapped one through store lookup, pricing
 * and the detail screen back to whoever opened the selector. openProductsOfLine requests the list
 * first and pushes the screen when it arrives, leaving on it the ids and family code that later
 * searches reuse. dataSourceType decides how the screen behaves: product rows can be searched and
 * open their details, while a tap on any other row is the final choice and closes the screen. The
 * reply callbacks written here hold their screen by QPointer and stop when it is gone.
 */
#include "sale/PopupSelectorSecondChildViewController.h"

#include "backoffice/NetworkController.h"
#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/NavigationItem.h"
#include "platform/Storyboard.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ProductRecords.h"
#include "records/WorkOrderViews.h"
#include "ui/PopupSelectorChildViewController.h"
#include "ui/ProductPricing.h"
#include "ui/ScreenHelpers.h"

#include <QDebug>
#include <limits>

namespace {
// openProductsOfLine marks the screen with this type. Without it filterDataSourceWithSearchText
// does nothing and didSelectRow treats the row as a plain choice.
const QString kProductsType = QStringLiteral("WSProductsView");
const QStringList kServiceFamilies = {QStringLiteral("SRV"), QStringLiteral("TRT")};

using ProductsCompletion = std::function<void(std::optional<QList<std::shared_ptr<WSProductView>>>)>;

// The products of a producer and line: the service and treatment families together, or one
// family (none: every family).
void searchLineProducts(qint64 producerId, qint64 lineId, const std::optional<QString>& familyCode,
                        const std::optional<QString>& text, ProductsCompletion completion)
{
    // An absent familyCode compares unequal to the combined code, so it goes on to searchProducts
    // as none. The combined code is a marker, not a family: it is replaced here by the two real
    // codes.
    StateController& state = StateController::shared();
    if (familyCode == PopupSelectorSecondChildViewController::kServicesAndTreatments)
        state.searchProductsInFamilies(producerId, lineId, kServiceFamilies, text, std::move(completion));
    else
        state.searchProducts(producerId, lineId, familyCode, text, std::move(completion));
}

// A line carries its producer negated in parentId; none when it has no parentId or the producer
// would not fit.
std::optional<qint64> producerOf(std::optional<qint64> parentId)
{
    // The smallest qint64 has no positive counterpart, so negating it would overflow, which is
    // undefined. Otherwise a parentId of -42 gives producer 42.
    if (!parentId || *parentId == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -*parentId;
}

// Lets a new screen come from the same storyboard as the screen that opens it.
QString storyboardOf(const ViewController& screen)
{
    return screen.storyboardName().isEmpty() ? QStringLiteral("Main") : screen.storyboardName();
}
}

PopupSelectorSecondChildViewController::PopupSelectorSecondChildViewController(QWidget* parent)
    : PopupSelectorScreen(parent)
{
    setObjectName(QStringLiteral("popupSelectorSecondChildViewController"));
}

void PopupSelectorSecondChildViewController::openProductsOfLine(PopupSelectorChildViewController& child,
                                                                const std::shared_ptr<INameable>& line)
{
    // Two row types carry the same pair of ids. Any other row, or a null one, leaves both empty
    // and ends at the check below.
    std::optional<qint64> parentId;
    std::optional<qint64> keyId;
    if (const auto row = std::dynamic_pointer_cast<ProducerLinesViewRow>(line)) {
        parentId = row->parentId;
        keyId = row->keyId;
    } else if (const auto row = std::dynamic_pointer_cast<WSTreatmentsProducerLinesView>(line)) {
        parentId = row->parentId;
        keyId = row->keyId;
    }
    const std::optional<qint64> producer = producerOf(parentId);
    if (!producer || !keyId) {
        qInfo().noquote() << QStringLiteral("PopupSelector: the line names no producer or no line id");
        return;
    }
    // Just the two producer types have a family of their own. Every other type falls through to
    // services and treatments, so a new type added to the child selector would list those until it
    // gets a branch here.
    const QString type = child.dataSourceType;
    QString familyCode;
    if (type == QLatin1String("FrameProducer"))
        familyCode = QStringLiteral("MNT");
    else if (type == QLatin1String("LensProducer"))
        familyCode = QStringLiteral("LOF");
    else
        familyCode = kServicesAndTreatments;

    // The reply may come after the child selector has been destroyed. The QPointer then reads null
    // and nothing is pushed.
    QPointer<PopupSelectorChildViewController> level(&child);
    searchLineProducts(*producer, *keyId, familyCode, std::nullopt,
                       [level, parent = *parentId, key = *keyId, familyCode](std::optional<QList<std::shared_ptr<WSProductView>>> products) {
                           NavigationController* navigation = level ? level->navigationController() : nullptr;
                           // A reply without a list opens nothing, but an empty list still opens
                           // the screen, where another text can be searched.
                           if (!products || !navigation)
                               return;
                           auto* selector = Storyboard::instantiate<PopupSelectorSecondChildViewController>(
                               storyboardOf(*level), QStringLiteral("popupSelectorSecondChildViewController"));
                           if (!selector)
                               return;
                           selector->shouldBeSearchBarHidden = false;
                           selector->itemSelectedCallback = level->productSelectorCallback();
                           selector->dataSource = toNameables(*products);
                           selector->dataSourceType = kProductsType;
                           // Kept as the line had it, still negated, because
                           // filterDataSourceWithSearchText runs it through producerOf again: -42
                           // is stored and 42 is searched.
                           selector->selectedParentId = parent;
                           selector->selectedChildId = key;
                           selector->selectedFamilyCode = familyCode;
                           selector->setTitle(localized(QStringLiteral("Products")));
                           selector->navigationItem()->setLeftItemsSupplementBackButton(true);
                           navigation->pushViewController(selector, true);
                       });
}

void PopupSelectorSecondChildViewController::filterDataSourceWithSearchText(const std::optional<QString>& text)
{
    // A screen whose ids were never set has parentId 0, which producerOf accepts, so it is the
    // type check that stops a search there.
    const std::optional<qint64> producer = producerOf(selectedParentId);
    if (dataSourceType != kProductsType || !producer)
        return;
    searchLineProducts(*producer, selectedChildId, selectedFamilyCode, text,
                       rowsFromReply<PopupSelectorSecondChildViewController, WSProductView>(this));
}

void PopupSelectorSecondChildViewController::didSelectRow(int row)
{
    const std::shared_ptr<INameable> record = recordAt(row);
    if (!record)
        return;
    if (dataSourceType != kProductsType) {
        // The callback is called from a local copy, so it stays alive even if the call replaces
        // itemSelectedCallback.
        if (const PickerCallback callback = itemSelectedCallback)
            callback(record, parentItem);
        dismiss(true);
        return;
    }
    const auto product = std::dynamic_pointer_cast<WSProductView>(record);
    if (!product)
        return;
    // The product's default style in this store is what is sold.
    std::shared_ptr<StateController> state = StateController::sharedPointer();
    QPointer<PopupSelectorSecondChildViewController> self(this);
    // The reply leaves the style in the controller's _barcodeInfo, so the lambda keeps the
    // controller itself alive until then, while this screen is only watched.
    state->loadStyleInfoByBarcode(product->ProductId, std::nullopt, [self, state](std::optional<bool> found) {
        if (!self)
            return;
        // The answer has three states: false means the lookup answered that there is no style,
        // none means there was no answer. `!found` below tests for the missing answer and not for
        // false, so this case has to be handled first.
        if (found == false) {
            Util::showAlert(self, localized(QStringLiteral("This product does not have a barcode!")), Util::kAppTitle);
            return;
        }
        if (!found || !state->_barcodeInfo) {
            NetworkController::showNoConnectionAlert(self);
            return;
        }
        self->showProductDetail(state->_barcodeInfo);
    });
}

void PopupSelectorSecondChildViewController::showProductDetail(std::shared_ptr<WSBarcodeInfo> style)
{
    QPointer<PopupSelectorSecondChildViewController> self(this);
    ProductPricing::priceAlone(std::move(style), [self](std::shared_ptr<ShoppingCartItem> row) {
        NavigationController* navigation = self ? self->navigationController() : nullptr;
        if (!navigation)
            return;
        // A product without a price is only logged; the user stays on the list and can tap again.
        if (!row) {
            qInfo().noquote() << QStringLiteral("PopupSelector: the product could not be priced");
            return;
        }
        ViewController* detail = Storyboard::instantiate(storyboardOf(*self), QStringLiteral("productDetailViewController"));
        if (!detail)
            return;
        // The detail screen is known here just as a ViewController, so it gets its row and its
        // listener as named properties. Both are set before the push, so that they are in place
        // when it is shown.
        detail->setProperty("cartItem", QVariant::fromValue(row));
        detail->setProperty("delegate", QVariant::fromValue<QObject*>(self.data()));
        navigation->pushViewController(detail, true);
    });
}

void PopupSelectorSecondChildViewController::productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController*)
{
    // The opener receives the style from the detail screen, not the WSProductView row that was
    // tapped. Unlike the plain choice in didSelectRow, nothing is dismissed here.
    if (const PickerCallback callback = itemSelectedCallback)
        callback(std::move(product), parentItem);
}

QString PopupSelectorSecondChildViewController::actionTitle() const
{
    return localized(QStringLiteral("Add to WO"));
}
