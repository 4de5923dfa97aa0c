#pragma once
// What the catalogue tests share: the fake back office's catalogue replies, a product listener
// that records what it gets, and a window whose navigation stack the catalogue screens go on.

#include "../sale/SaleTestSupport.h"

#include "AlertRecorder.h"
#include "GuiTestHelpers.h"

#include "catalog/CatalogScreens.h"
#include "platform/HttpClient.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "records/ProductSearchRecords.h"
#include "ui/IProductSelectorListener.h"
#include "ui/PopupSelectorViewController.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace catalog_testing {

using namespace sale_testing;
using namespace testing_support;

// Receives the products handed over, as the cart would; counts them on its badge.
class RecordingListener : public QObject, public IProductSelectorListener
{
    Q_OBJECT
public:
    struct Handed
    {
        std::shared_ptr<WSBarcodeInfo> product;
        QPointer<ViewController> screen;
        // The product's values when handed (the record itself changes afterwards).
        QString barcode;
        double price = 0;
        double quantity = 0;
        QString serialNumber;
    };
    QList<Handed> handed;
    QString title = QStringLiteral("Add to cart");
    bool bag = true;
    bool action = true;
    int badge = 0;

    void productSelected(std::shared_ptr<WSBarcodeInfo> product, ViewController* caller) override
    {
        handed.append({product, caller, product ? product->Barcode.value_or(QString()) : QString(),
                       product ? product->SalePrice : 0, product ? product->quantity : 0,
                       product ? product->serialNumber.value_or(QString()) : QString()});
        ++badge;
    }
    QString actionTitle() const override { return title; }
    bool isBagButtonEnabled() const override { return bag; }
    int badgeCount() const override { return badge; }
    bool isActionEnabled() const override { return action; }
};

// Stands in for the screens the catalogue opens but does not own (the editors, the cart).
class StandInScreen : public ViewController
{
    Q_OBJECT
};

inline QString pngBase64(const QColor& colour, int side = 8)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// A page of the faceted search: products "Product <n>" coded "C<n>", from `first` on,
// `count` of them, the whole count `total` (the page's size when negative).
inline QByteArray productsPage(int first, int count, qint64 total = -1, const QJsonObject& facets = {})
{
    QJsonArray products;
    for (int n = first; n < first + count; ++n)
        products.append(QJsonObject{{"ProductId", QStringLiteral("P-%1").arg(n)},
                                    {"ProductCode", QStringLiteral("C%1").arg(n)},
                                    {"ProductName", QStringLiteral("Product %1").arg(n)},
                                    {"Barcode", QStringLiteral("80000000%1").arg(n, 5, 10, QLatin1Char('0'))},
                                    {"SalePrice", "10.00"}});
    QJsonObject reply = facets;
    reply.insert("ProductsView", products);
    reply.insert("ProductsCount", total < 0 ? count : total);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The faceted search's bodies that reached the fake back office, in order.
inline QList<QJsonObject> searchBodies(const FakeHttpServer& server)
{
    QList<QJsonObject> bodies;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests) {
        if (request.path == enginePath + "ProductsFilter/LoadProducts")
            bodies.append(bodyOf(request));
    }
    return bodies;
}

// The OData requests that reached the fake back office, decoded, after the OData base.
inline QStringList odataTargets(const FakeHttpServer& server)
{
    QStringList targets;
    const QList<FakeHttpServer::Request> requests = server.requests();
    for (const auto& request : requests) {
        if (request.target.startsWith(odataPath))
            targets.append(QUrl::fromPercentEncoding(request.target.mid(odataPath.size())));
    }
    return targets;
}

// A window with a navigation stack whose root stands in for the screen that opens the
// catalogue; the catalogue's screens registered, with stand-ins for the editors.
class CatalogueHost
{
public:
    CatalogueHost()
    {
        root_ = new StandInScreen;
        root_->setObjectName(QStringLiteral("opener"));
        navigation_ = new NavigationController(root_);
        window_ = showInWindow(navigation_);
        window_->resize(1024, 768);
        flushEvents();
    }
    ~CatalogueHost()
    {
        window_.reset();
        flushEvents();
    }
    NavigationController* navigation() const { return navigation_; }
    ViewController* top() const { return navigation_ ? navigation_->topViewController() : nullptr; }
    ViewController* root() const { return root_; }

    // Makes the screen of that identifier and pushes it, as an opener does after setting it.
    template <class Screen>
    Screen* open(const QString& identifier, const std::function<void(Screen*)>& set = {})
    {
        auto* screen = Storyboard::instantiate<Screen>(QStringLiteral("Main"), identifier);
        if (!screen)
            return nullptr;
        if (set)
            set(screen);
        push(navigation_, screen);
        return screen;
    }

private:
    QPointer<ViewController> root_;
    QPointer<NavigationController> navigation_;
    std::unique_ptr<Window> window_;
};

// Per test class: the screens, stand-ins for the editors, and the picker.
inline void registerCatalogueForTests()
{
    installSaleServices();
    registerSaleScreens();
    registerCatalogScreens();
    registerPopupSelectorScreens();
    for (const char* identifier : {"editProductTabBarViewController", "frameProductTableViewController"})
        Storyboard::registerScreen<StandInScreen>(QStringLiteral("Main"), QLatin1String(identifier));
}

inline void setEditingProducts(bool enabled)
{
    auto setup = std::make_shared<StoreSetup_Result>();
    setup->isEditingProductsEnabled = enabled;
    SettingsController::shared().setStoreSetupSettings(setup);
}

// Where each catalogue test starts: store 12 on the fake back office, signed in with euros,
// in English, alerts recorded, a store that edits products; a fresh window for the screens.
inline std::unique_ptr<CatalogueHost> startInStore(FakeHttpServer& server)
{
    useFakeBackOffice(server, QStringLiteral("12"), QStringLiteral("3"));
    AlertRecorder::install();
    Localization::setLanguage(QStringLiteral("en"));
    logInWithEuros();
    setEditingProducts(true);
    return std::make_unique<CatalogueHost>();
}

// Waits until no request is out and its answer has been handled.
// Waits until no progress overlay shows and no request is out (some lists load without the
// overlay), twice over, since an answer may send the next request.
inline bool settled()
{
    const auto quiet = [] {
        return ProgressOverlay::current().count() == 0 && HttpClient::shared().outstandingRequests() == 0;
    };
    bool done = true;
    for (int round = 0; round < 2 && done; ++round) {
        done = QTest::qWaitFor(quiet, 15000);
        QTest::qWait(20);
        flushEvents();
    }
    return done;
}

}
