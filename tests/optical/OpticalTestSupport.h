#pragma once
// What the optical tests share: a work order holding one pair of glasses with its components,
// kit templates, a signed-in store whose setup a test adjusts, and the fake back office.

#include "../backoffice/BackOfficeTestSupport.h"

#include "backoffice/SettingsController.h"
#include "optical/configurator/GlassesConfiguration.h"
#include "records/StoreSetupRecords.h"
#include "records/WorkOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace optical_testing {

using namespace backoffice_testing;

inline const QString glassesRowId = QStringLiteral("6B1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C01");

inline QByteArray opticalJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray opticalList(const QJsonArray& values)
{
    return opticalJson({{"odata.metadata", "m"}, {"value", values}});
}

// The promotions engine of the fake back office: prices every cart as it was sent.
inline void serveEchoEngine(FakeHttpServer& server)
{
    server.onRequest([](const FakeHttpServer::Request& request) { return request.path == enginePath + "ShoppingCartV2"; },
                     [](const FakeHttpServer::Request& request) {
                         const QJsonObject cart = QJsonDocument::fromJson(request.body).object();
                         const QJsonObject reply{{"ShoppingCart", QJsonObject{{"Items", cart.value("Items")}}},
                                                 {"ResultCode", 0}};
                         return Reply::json(200, opticalJson(reply));
                     });
}

// A store signed in with the euro, its setup as `change` leaves it.
inline std::shared_ptr<StoreSetup_Result> opticalStore(const std::function<void(StoreSetup_Result&)>& change = {})
{
    auto login = std::make_shared<UserValidationResponse>();
    login->countryCode = QStringLiteral("ITA");
    login->currencyId = QStringLiteral("EUR");
    SettingsController::shared().setUserSettings(login);
    auto setup = std::make_shared<StoreSetup_Result>();
    if (change)
        change(*setup);
    SettingsController::shared().setStoreSetupSettings(setup);
    return setup;
}

// A component of `type` under the glasses row, worth `price` × `quantity`, numbered `number`.
inline std::shared_ptr<WorkOrderDetail> component(const QString& type, double price, double quantity = 1,
                                                  qint64 number = 0, const QString& code = {})
{
    auto row = std::make_shared<WorkOrderDetail>();
    row->RowType = type;
    row->ParentOrderDetailId = glassesRowId;
    row->GrossUnitValueVatIncluded = price;
    row->OriginalPrice = price;
    row->OrderedQuantity = quantity;
    row->NetRowValueVatIncluded = price * quantity;
    row->VatRate = 0.22;
    row->SaleState = 1;
    row->OrderDetailRowNumber = number;
    row->ProductCode = code.isEmpty() ? type + QString::number(number) : code;
    row->ProductName = QStringLiteral("Product ") + row->ProductCode.value_or(QString());
    row->StyleId = 100 + number;
    return row;
}

// An order whose first row is the glasses row (unit price `glassesPrice`) and whose other rows
// are its components.
inline std::shared_ptr<WorkOrder> glassesOrder(const QList<std::shared_ptr<WorkOrderDetail>>& parts,
                                               double glassesPrice = 0)
{
    auto order = std::make_shared<WorkOrder>();
    auto glasses = std::make_shared<WorkOrderDetail>();
    glasses->OrderDetailId = glassesRowId;
    glasses->RowType = QStringLiteral("GL");
    glasses->OrderedQuantity = 1;
    glasses->GrossUnitValueVatIncluded = glassesPrice;
    glasses->NetRowValueVatIncluded = glassesPrice;
    glasses->VatRate = 0.22;
    glasses->VatId = 4;
    glasses->SaleState = 1;
    glasses->OrderDetailRowNumber = 1;
    order->OrderDetail.append(glasses);
    for (const auto& part : parts)
        order->OrderDetail.append(part);
    return order;
}

inline std::shared_ptr<ItemTemplateDetail> kitDetail(const QString& type, std::optional<double> price = std::nullopt,
                                                     double minQuantity = 0, const QString& criteria = {})
{
    auto detail = std::make_shared<ItemTemplateDetail>();
    detail->rowType = type;
    detail->price = price;
    detail->minQuantity = minQuantity;
    detail->productsCriteria = criteria;
    return detail;
}

inline std::shared_ptr<ItemTemplate> kit(const QList<std::shared_ptr<ItemTemplateDetail>>& details,
                                         std::optional<double> price = std::nullopt)
{
    auto kit = std::make_shared<ItemTemplate>();
    kit->itemTemplateId = 7;
    kit->code = QStringLiteral("KIT7");
    kit->name = QStringLiteral("Progressive kit");
    kit->productId = QStringLiteral("P-KIT");
    kit->price = price;
    kit->itemTemplateDetails = details;
    return kit;
}

// A product as the lookups return it.
inline WSBarcodeInfo product(const QString& code, double price, std::optional<double> woVatRate = 0.22)
{
    WSBarcodeInfo info;
    info.ProductId = QStringLiteral("P-") + code;
    info.Code = code;
    info.Name = QStringLiteral("Name ") + code;
    info.Barcode = QStringLiteral("800") + code;
    info.StyleId = 42;
    info.SalePrice = price;
    info.WOVatId = 9;
    info.WOVatRate = woVatRate;
    info.IsWorkOrderSaleEnabled = true;
    return info;
}

// The discounts of a row as "TYPE value cause" texts, in order.
inline QStringList discountTexts(const WorkOrderDetail& row)
{
    QStringList texts;
    if (!row.discounts)
        return texts;
    for (const auto& discount : *row.discounts) {
        texts << QStringLiteral("%1 %2 %3")
                     .arg(discount->DiscountType)
                     .arg(discount->DiscountValue.value_or(0), 0, 'f', 2)
                     .arg(discount->DiscountCauseId.value_or(0));
    }
    return texts;
}

// An existing pair of glasses of `shared` opened in a configuration with `template`.
inline std::shared_ptr<GlassesConfiguration> openExisting(const std::shared_ptr<WorkOrder>& shared,
                                                          std::shared_ptr<ItemTemplate> kitTemplate)
{
    auto configuration = std::make_shared<GlassesConfiguration>();
    configuration->isNewConfigurator = false;
    configuration->glasses = shared->OrderDetail.first()->copy();
    configuration->itemTemplate = std::move(kitTemplate);
    configuration->load(shared);
    return configuration;
}

} // namespace optical_testing
