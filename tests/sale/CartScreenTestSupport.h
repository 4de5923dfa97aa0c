#pragma once
// What the cart screen tests share: the screen in a navigation controller on a window, talking
// to a fake back office whose promotions engine prices the rows it is sent; stand-ins for the
// screens of other areas that the cart opens by identifier; replies of the universal decoder.

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"
#include "SaleTestSupport.h"

#include "platform/AlertSheetPresenter.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/PromotionRecords.h"
#include "records/VoucherRecords.h"
#include "sale/CartItemCustomCell.h"
#include "sale/SearchBarcodeViewController.h"
#include "sale/ShoppingCartViewController.h"
#include "ui/PopupSelectorViewController.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>

namespace cart_testing {

using namespace sale_testing;
using namespace testing_support;

inline const QByteArray enginePathV2 = enginePath + "ShoppingCartV2";
inline const QByteArray decoderPath = enginePath + "DecodeBarcode/DecodeBarcode";
inline const QByteArray wedgeDecoderPath = enginePath + "DecodeStylesAndBarcodes/DecodeBarcode";

// The identifiers of other areas' screens that the cart opens.
inline const QStringList stubIdentifiers{
    QStringLiteral("scannerViewController"),        QStringLiteral("contactsViewController"),
    QStringLiteral("productDetailViewController"),  QStringLiteral("detailViewController"),
    QStringLiteral("LegalPersonDetailViewController"), QStringLiteral("editViewController"),
    QStringLiteral("EditLegalPersonViewController"), QStringLiteral("fidelityCardController"),
    QStringLiteral("cartVoucherViewController"),    QStringLiteral("productViewFamilyUserControl"),
    QStringLiteral("paymentViewController"),        QStringLiteral("newPaymentViewController"),
    QStringLiteral("InvoiceViewController"),
};

// A stand-in for a screen of another area: the cart sets its fields as dynamic properties.
class StubScreen : public ViewController
{
    Q_OBJECT
public:
    explicit StubScreen(const QString& identifier)
    {
        setObjectName(identifier);
        setTitle(identifier);
    }
    QObject* delegateObject() const { return property("delegate").value<QObject*>(); }
    template <class T>
    std::shared_ptr<T> field(const char* name) const
    {
        return property(name).value<std::shared_ptr<T>>();
    }
};

inline void registerCartScreens()
{
    installSaleServices();
    registerSaleScreens();
    registerPopupSelectorScreens();
    for (const QString& identifier : stubIdentifiers)
        Storyboard::registerScreen(QStringLiteral("Main"), identifier, [identifier] { return new StubScreen(identifier); });
}

inline double number(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

// The promotions engine of the fake back office: each row comes back priced at its gross unit
// value times its quantity, less its own discount; a product with a promotion gets that unit
// discount (and promotion 7) while promotions may apply.
struct FakeEngine
{
    QHash<QString, double> unitPromotions;
    qint64 resultCode = 0;
    QList<QJsonObject> bodies;

    int requests() const { return int(bodies.size()); }

    void install(FakeHttpServer& server)
    {
        server.onRequest([](const FakeHttpServer::Request& request) { return request.path == enginePathV2; },
                         [this](const FakeHttpServer::Request& request) {
                             const QJsonObject body = bodyOf(request);
                             bodies.append(body);
                             QJsonArray items;
                             for (const QJsonValue& value : body.value("Items").toArray()) {
                                 const QJsonObject item = value.toObject();
                                 const double gross = number(item.value("GrossUnitValueVatIncluded"));
                                 const double quantity = number(item.value("Quantity"));
                                 double discount = number(item.value("RowDiscountValue"));
                                 QJsonObject priced{{"RowNumber", item.value("RowNumber")},
                                                    {"GrossUnitValueVatIncluded", gross},
                                                    {"DistributedDiscount", 0},
                                                    {"Quantity", item.value("Quantity")}};
                                 const QString code = item.value("ProductCode").toString();
                                 if (item.value("CanApplyPromotions").toBool(true) && unitPromotions.contains(code)) {
                                     discount = unitPromotions.value(code) * quantity;
                                     priced.insert("Effects", QJsonArray{QJsonObject{{"RowNumber", item.value("RowNumber")},
                                                                                     {"PromotionId", 7},
                                                                                     {"RowDiscountValue", discount}}});
                                 }
                                 priced.insert("RowDiscountValue", discount);
                                 priced.insert("NetRowValueVatIncluded", std::round((gross * quantity - discount) * 100) / 100);
                                 items.append(priced);
                             }
                             const QJsonObject reply{{"ShoppingCart", QJsonObject{{"Items", items}}}, {"ResultCode", resultCode}};
                             return Reply::json(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
                         });
    }
};

// A decoder reply of `type` (ResultTypes' number) carrying `object`.
inline Reply decoded(int type, const QJsonObject& object = {}, const QString& message = QStringLiteral("OK"))
{
    QJsonObject reply{{"ResultType", type}, {"ResultMessage", message}};
    if (!object.isEmpty())
        reply.insert("ResultObject", object);
    return Reply::json(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

inline QJsonObject productJson(const QString& code, double price, const QJsonObject& extra = {})
{
    QJsonObject product{{"ProductId", "P-" + code}, {"Code", code},           {"Name", "Product " + code},
                        {"SalePrice", QString::number(price, 'f', 2)}, {"VatId", 4}, {"VatRate", "22.0"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        product.insert(it.key(), it.value());
    return product;
}

// The three ways a request fails: an HTTP error, a body that is no record, no answer.
inline void addFailureRows()
{
    QTest::addColumn<Reply>("failure");
    QTest::newRow("HTTP 500") << Reply::withStatus(500, "Internal Server Error", "text/plain");
    QTest::newRow("a body that is not JSON") << Reply::json(200, "<html>maintenance</html>");
    QTest::newRow("no answer") << Reply::closeWithoutAnswer();
}

inline std::shared_ptr<ShoppingCart> sale()
{
    return StateController::shared()._shoppingCart;
}

// The base of the cart screen tests: a fresh fake back office and shared state per test, the
// cart screen at the root of a navigation controller on a 1024 x 768 window.
class CartScreenTestBase : public QObject
{
    Q_OBJECT
protected:
    // A new server per test: its rules are the test's own.
    std::unique_ptr<FakeHttpServer> server_;
    FakeEngine engine_;
    std::unique_ptr<Window> window_;
    QPointer<NavigationController> navigation_;
    QPointer<ShoppingCartViewController> cart_;
    QList<TicketType> payments_;

    AlertRecorder& alerts() { return AlertRecorder::instance(); }

    // Opens the typed-code screen and types `code` with Return.
    void typeCode(const QString& code)
    {
        QVERIFY(clickButton(cart_, QStringLiteral("buttonBarcodeSearch")));
        auto* search = qobject_cast<SearchBarcodeViewController*>(topScreen());
        QVERIFY(search);
        QTest::keyClicks(search->tfBarcode, code);
        QTest::keyClick(search->tfBarcode, Qt::Key_Return);
        settle();
    }

    void setUpBackOffice()
    {
        server_ = std::make_unique<FakeHttpServer>();
        QVERIFY(server_->isListening());
        useFakeBackOffice(*server_, QStringLiteral("12"), QStringLiteral("3"));
        engine_ = FakeEngine();
        engine_.install(*server_);
        server_->on("GET", odataPath + "PosPaymentTypes", Reply::json(200, R"({"value":[]})"));
        logInWithEuros();
        SettingsController::shared().setStoreSetupSettings(std::make_shared<StoreSetup_Result>());
        Localization::setLanguage(QStringLiteral("en"));
        alerts().clear();
        payments_.clear();
    }

    // The cart screen shown, its first repricing answered.
    void showCart()
    {
        cart_ = Storyboard::instantiate<ShoppingCartViewController>(QStringLiteral("Main"),
                                                                    QStringLiteral("shoppingCartViewController"));
        QVERIFY(cart_);
        connect(cart_, &ShoppingCartViewController::paymentPreparationRequested, this,
                [this](TicketType type) { payments_.append(type); });
        navigation_ = new NavigationController(cart_);
        window_ = showInWindow(navigation_);
        window_->resize(1024, 768);
        settle();
    }

    void tearDownCart()
    {
        window_.reset();
        flushEvents();
        SettingsController::shared().setUserSettings(nullptr);
        SettingsController::shared().setStoreSetupSettings(nullptr);
    }

    // Waits until no request is out and what came back has been handled.
    void settle()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ProgressOverlay::current().count(), 0, 10000);
        QTest::qWait(30);
        flushEvents();
    }

    // Rows of the current cart, priced by the engine, shown in the table.
    void fillCart(std::initializer_list<std::shared_ptr<WSBarcodeInfo>> products)
    {
        for (const auto& product : products)
            sale()->addItem(product);
        bool done = false;
        sale()->recalculate([&done] { done = true; });
        QTRY_VERIFY(done);
        cart_->quantity.clear();
        cart_->snapshotQuantities();
        cart_->refreshTotals();
    }

    int requestsTo(const QByteArray& path) const
    {
        int count = 0;
        for (const auto& request : server_->requests()) {
            if (request.path == path)
                ++count;
        }
        return count;
    }

    // The last request sent to `path`; an empty one when none was.
    FakeHttpServer::Request lastRequestTo(const QByteArray& path) const
    {
        const QList<FakeHttpServer::Request> requests = server_->requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->path == path)
                return *it;
        }
        return {};
    }

    ViewController* topScreen() const { return navigation_ ? navigation_->topViewController() : nullptr; }

    // A tap on an item row as the user makes it.
    void tapRow(int row)
    {
        QTableWidget* table = cart_->tableView;
        QVERIFY(table);
        const QRect rect = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // A tap on a button of the edit strip at table row `strip`.
    void tapStrip(int strip, const QString& button)
    {
        auto* cell = qobject_cast<CartItemEditCustomCell*>(cart_->tableView->cellWidget(strip, 0));
        QVERIFY(cell);
        QVERIFY(clickButton(cell, button));
    }

    QStringList alertMessages() const
    {
        QStringList messages;
        for (const auto& entry : AlertRecorder::instance().alerts())
            messages << entry.message;
        return messages;
    }
};

// Shows alerts through the standard in-window presenter for the life of a test (pictures).
struct StandardPresenterInUse
{
    StandardPresenterInUse() { AlertPresenter::setCurrent(&AlertPresenter::standard()); }
    ~StandardPresenterInUse() { AlertPresenter::setCurrent(&AlertRecorder::instance()); }
};

}

Q_DECLARE_METATYPE(TicketType)
Q_DECLARE_METATYPE(std::optional<bool>)
