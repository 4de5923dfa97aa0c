#pragma once
// What the product editors' tests share: the editor opened as the catalogue opens it, its
// tabs, the list pickers it presents and the back office's replies to its lists.

#include "CatalogTestSupport.h"

#include "catalog/EditProductAttributesTableViewController.h"
#include "catalog/EditProductFeaturesTableViewController.h"
#include "catalog/EditProductMoreInfoTableViewController.h"
#include "catalog/EditProductTabBarViewController.h"
#include "catalog/EditProductTableViewController.h"
#include "catalog/ProductEditorForm.h"
#include "platform/BarButtonItem.h"
#include "records/CatalogueLookupRecords.h"
#include "records/ProductEditorRecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace editor_testing {

using namespace catalog_testing;

// The real editors in place of the catalogue tests' stand-ins.
inline void registerEditorsForTests()
{
    registerCatalogueForTests();
    registerCatalogScreens();
}

// An existing product as the server gives it.
inline std::shared_ptr<CustomProduct> existingProduct()
{
    auto product = std::make_shared<CustomProduct>();
    product->productId = QStringLiteral("7D1E0C44-0000-4000-8000-000000000001");
    product->code = QStringLiteral("RB3025");
    product->name = QStringLiteral("Aviator");
    product->productFamilyId = 7;
    product->productFamilyName = QStringLiteral("Frames");
    product->productSubfamilyId = 71;
    product->productSubfamilyName = QStringLiteral("Metal");
    product->producerId = 3;
    product->producerName = QStringLiteral("Sole");
    product->producerLineName = QStringLiteral("Classic");
    product->colorGroupName = QStringLiteral("Sole");
    product->colorName = QStringLiteral("Gold");
    product->sizeClassId = 5;
    product->sizeClassName = QStringLiteral("CLB");
    product->sizeCode = QStringLiteral("58");
    product->vatCode = QStringLiteral("22");
    product->vatName = QStringLiteral("VAT 22%");
    product->barcode = QStringLiteral("8053672000019");
    product->salePrice = 129.9;
    product->acqPrice = 60;
    product->stockQty = 4;
    product->description = QStringLiteral("Metal frame");
    return product;
}

// A new product whose required fields are all there.
inline std::shared_ptr<CustomProduct> completeNewProduct(const QString& code = QStringLiteral("ART0042"))
{
    auto product = std::make_shared<CustomProduct>();
    product->code = code;
    product->name = QStringLiteral("Round");
    product->productFamilyId = 7;
    product->productFamilyName = QStringLiteral("Frames");
    product->productSubfamilyId = 71;
    product->productSubfamilyName = QStringLiteral("Metal");
    product->sizeClassName = QStringLiteral("CLB");
    product->vatCode = QStringLiteral("22");
    product->colorName = QStringLiteral("Gold");
    product->barcode = QStringLiteral("2000000000015");
    return product;
}

// The editor pushed as the catalogue pushes it, on `product`.
inline EditProductTabBarViewController* openEditor(CatalogueHost& host, const std::shared_ptr<CustomProduct>& product)
{
    auto* editor = host.open<EditProductTabBarViewController>(
        QStringLiteral("editProductTabBarViewController"),
        [product](EditProductTabBarViewController* screen) { screen->setProperty("product", QVariant::fromValue(product)); });
    flushEvents();
    return editor;
}

// The list picker that `screen` presents, or null.
inline PopupSelectorViewController* presentedPicker(const ViewController* screen)
{
    auto* navigation = qobject_cast<NavigationController*>(screen ? screen->presentedViewController() : nullptr);
    return navigation ? qobject_cast<PopupSelectorViewController*>(navigation->topViewController()) : nullptr;
}

// Chooses `item` in the picker that `screen` presents, as the picker hands it back, and closes it.
inline bool choose(ViewController* screen, const PickerObject& item)
{
    PopupSelectorViewController* picker = presentedPicker(screen);
    if (!picker || !picker->itemSelectedCallback)
        return false;
    picker->itemSelectedCallback(item, picker->parentItem);
    screen->dismiss(false);
    flushEvents();
    return true;
}

template <class Record>
std::shared_ptr<INameable> row(const std::function<void(Record&)>& fill)
{
    auto record = std::make_shared<Record>();
    fill(*record);
    return record;
}

// The bodies of the product saves that reached the fake back office.
inline QList<QJsonObject> savedProducts(const FakeHttpServer& server)
{
    QList<QJsonObject> bodies;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests) {
        if (request.method == "POST" && request.path == enginePath + "CustomProduct")
            bodies.append(bodyOf(request));
    }
    return bodies;
}

inline int requestsTo(const FakeHttpServer& server, const QByteArray& path)
{
    int count = 0;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests)
        count += request.path == path ? 1 : 0;
    return count;
}


}
