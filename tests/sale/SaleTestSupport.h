#pragma once
// What the sale tests share: carts of small products, the promotions engine's replies as the
// fake back office sends them, and a customer display that records what it was told.

#include "../backoffice/BackOfficeTestSupport.h"

#include "backoffice/PrinterRegistry.h"
#include "records/ProductRecords.h"
#include "records/StoreSetupRecords.h"
#include "sale/SaleServices.h"
#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <initializer_list>

namespace sale_testing {

using namespace backoffice_testing;

inline std::shared_ptr<WSBarcodeInfo> product(const QString& code, double price, double quantity = 1.0)
{
    auto info = std::make_shared<WSBarcodeInfo>();
    info->Code = code;
    info->Name = QStringLiteral("Product ") + code;
    info->SalePrice = price;
    info->quantity = quantity;
    info->VatId = 4;
    info->VatRate = 22;
    return info;
}

// A cart of one row per product, as the cart screen builds it.
inline std::shared_ptr<ShoppingCart> cartOf(std::initializer_list<std::shared_ptr<WSBarcodeInfo>> products)
{
    auto cart = std::make_shared<ShoppingCart>();
    for (const auto& info : products)
        cart->addItem(info);
    return cart;
}

// One priced row of an engine reply, and the promotions applied to it.
struct PricedRow
{
    PricedRow(double gross, double discount, double net, double distributed = 0, QList<qint64> promotionIds = {},
              QStringList missing = {})
        : gross(gross), discount(discount), net(net), distributed(distributed),
          promotionIds(std::move(promotionIds)), missing(std::move(missing))
    {
    }
    double gross;
    double discount;
    double net;
    double distributed;
    QList<qint64> promotionIds;
    // Keys left out of the row, to send a broken one.
    QStringList missing;
};

inline QByteArray engineReply(const QList<PricedRow>& rows, const QJsonObject& cartFields = {})
{
    QJsonArray items;
    int number = 0;
    for (const PricedRow& row : rows) {
        QJsonObject item{{"RowNumber", ++number},
                         {"GrossUnitValueVatIncluded", row.gross},
                         {"RowDiscountValue", row.discount},
                         {"NetRowValueVatIncluded", row.net},
                         {"DistributedDiscount", row.distributed},
                         {"Quantity", "1.0"}};
        QJsonArray effects;
        for (qint64 id : row.promotionIds)
            effects.append(QJsonObject{{"RowNumber", number}, {"PromotionId", id}, {"RowDiscountValue", row.discount}});
        if (!row.promotionIds.isEmpty())
            item.insert("Effects", effects);
        for (const QString& key : row.missing)
            item.remove(key);
        items.append(item);
    }
    QJsonObject cart = cartFields;
    cart.insert("Items", items);
    return QJsonDocument(QJsonObject{{"ShoppingCart", cart}, {"ResultCode", 0}}).toJson(QJsonDocument::Compact);
}

// The customer display of the settings store, keeping every pair of lines it was sent.
class RecordingDisplay : public ICustomerDiplay
{
public:
    QList<QStringList> shown;
    int clears = 0;
    void clear() override { ++clears; }
    void showLines(const QString& line1, const QString& line2) override { shown.append({line1, line2}); }
};

// Makes a recording display the settings store's customer display.
inline std::shared_ptr<RecordingDisplay> installRecordingDisplay()
{
    auto display = std::make_shared<RecordingDisplay>();
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal, [display] { return display; });
    UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, true);
    UserDefaults::standard().setInteger(SettingsController::Keys::printerType, 1);
    SettingsController::shared().setupPrinter();
    return display;
}

inline void removeRecordingDisplay()
{
    PrinterRegistry::registerCustomerDisplay(CustomerDisplayKind::EpsonNonFiscal, nullptr);
    UserDefaults::standard().setFlag(SettingsController::Keys::enablePrinter, false);
    SettingsController::shared().setupPrinter();
}

// A login of a store selling in euros.
inline void logInWithEuros()
{
    auto login = std::make_shared<UserValidationResponse>();
    login->currencyId = QStringLiteral("EUR");
    SettingsController::shared().setUserSettings(login);
}

// The rows of a test run once in English and once in Italian (column "language").
inline void addLanguageRows()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Italian") << "it";
}

// The request's JSON object; an empty object when the body is not one.
inline QJsonObject bodyOf(const FakeHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

}

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)
