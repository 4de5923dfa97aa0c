// A new product made in the product editor, through the app's screens against the simulated
// store: its code from the store's numbering, its family and subfamily (which bring the size
// class and VAT), producer line and colour from the pickers, a barcode from the back office, a
// typed price and a flag of the more-info tab; the product the back office keeps holds them.
#include "StoreOnLoopback.h"
#include "TestRegistry.h"

#include "catalog/EditProductMoreInfoTableViewController.h"
#include "catalog/EditProductTabBarViewController.h"
#include "catalog/EditProductTableViewController.h"
#include "catalog/ProductFamilyViewController.h"
#include "catalog/PagedPictureView.h"
#include "catalog/ProductPhotoStrip.h"
#include "catalog/ProductSubfamilyViewController.h"
#include "catalog/ProductViewController.h"
#include "platform/BarButtonItem.h"
#include "platform/ImagePicker.h"
#include "platform/Localization.h"
#include "platform/Switch.h"
#include "records/ProductEditorRecords.h"
#include "sale/ShoppingCartItem.h"
#include "ui/PopupSelectorScreen.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e_testing;

namespace {
// Taps the row titled `title` of the picker that `screen` presents, at whatever level it is.
bool pickRow(ViewController* screen, const QString& title)
{
    auto* navigation = qobject_cast<NavigationController*>(screen->presentedViewController());
    auto* picker = navigation ? qobject_cast<PopupSelectorScreen*>(navigation->topViewController()) : nullptr;
    if (!picker)
        return false;
    const int row = int(picker->rowTitles().indexOf(title));
    if (row < 0)
        return false;
    picker->didSelectRow(row);
    settle();
    return true;
}

// Taps the field, types `text` and leaves the field for the next one (Tab), as a user does:
// the field commits what it holds when it loses the focus.
void typeAndLeave(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(!field->hasFocus());
}
// Taps a row of a list as a user would.
void editorTapRow(QListWidget* table, int row)
{
    QVERIFY(table && row >= 0 && row < table->count());
    table->scrollToItem(table->item(row));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row)).center());
    settle();
}

// A picture as a camera gives one: a red photo with a blue band.
QImage editorPhoto()
{
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(Qt::red);
    for (int y = 150; y < 250; ++y) {
        for (int x = 0; x < 300; ++x)
            photo.setPixel(x, y, qRgb(0, 0, 255));
    }
    return photo;
}
}

class ProductEditorRoadTests : public QObject
{
    Q_OBJECT

    QTemporaryDir journal_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(journal_.isValid());
        installApp(journal_.path());
        Localization::setLanguage(QStringLiteral("en"));
    }
    void cleanupTestCase() { PendingSalesJournal::setDirectory({}); }

    void aNewProductIsMadeAndKeptByTheBackOffice()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);

        // The catalogue's first screen from the menu; its add button, "Others".
        auto* families = Storyboard::instantiate<ProductFamilyViewController>(QStringLiteral("Main"),
                                                                              QStringLiteral("productViewFamilyUserControl"));
        families->setProperty("isSlideButtonEnabled", true);
        app.mainNavigation()->pushViewController(families, false);
        settle();
        families->addNewProduct();
        QVERIFY(AlertRecorder::instance().tap(localized(QStringLiteral("Others"))));
        settle();
        auto* editor = qobject_cast<EditProductTabBarViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("New"));
        EditProductTableViewController* tab = editor->editProductTableViewController;

        tab->btGenerateCode->click();
        settle();
        const QString code = tab->tfCode->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^ART[0-9]{4}$")).match(code).hasMatch(), qPrintable(code));
        typeAndLeave(tab->tfName, QStringLiteral("Tonda Blu"));

        QTest::mouseClick(tab->tfSubfamily, Qt::LeftButton);
        settle();
        QVERIFY(pickRow(tab, QStringLiteral("Montature")));
        QVERIFY(pickRow(tab, QStringLiteral("Metallo")));
        QCOMPARE(tab->tfSubfamily->text(), QStringLiteral("Montature / Metallo"));
        QTest::mouseClick(tab->tfProducerLine, Qt::LeftButton);
        settle();
        QVERIFY(pickRow(tab, QStringLiteral("Lucenti")));
        QVERIFY(pickRow(tab, QStringLiteral("Classic")));
        QTest::mouseClick(tab->tfColor, Qt::LeftButton);
        settle();
        QVERIFY(pickRow(tab, QStringLiteral("Oro")));
        QCOMPARE(tab->tfColor->text(), QStringLiteral("Oro"));
        tab->btBarcodeGenerate->click();
        settle();
        const QString barcode = tab->tfBarcode->text();
        QCOMPARE(barcode.size(), 13);
        typeAndLeave(tab->tfSalePrice, QStringLiteral("129.9"));
        QCOMPARE(tab->tfSalePrice->text(), QStringLiteral("129.90"));

        QTest::mouseClick(editor->tabButton(3), Qt::LeftButton);
        settle();
        auto* moreInfo = editor->editProductMoreInfoTableViewController.data();
        QTest::mouseClick(moreInfo->isNickelFree, Qt::LeftButton);

        QVERIFY(editor->saveButton->isEnabled());
        editor->saveButton->trigger();
        settle();
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Do you want to duplicate this product"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("No")));
        settle();
        QVERIFY(app.mainNavigation()->topViewController() != editor);

        const QJsonArray kept = store.office->savedProducts();
        QCOMPARE(kept.size(), 1);
        const QJsonObject product = kept.first().toObject();
        QCOMPARE(product.value("ProductCode").toString(), code);
        QCOMPARE(product.value("ProductName").toString(), QStringLiteral("Tonda Blu"));
        QCOMPARE(product.value("SalePrice").toString().toDouble(), 129.9);
        QCOMPARE(product.value("ProductFamilyId").toInteger(), 1);
        QCOMPARE(product.value("ProductSubfamilyId").toInteger(), 11);
        QCOMPARE(product.value("SizeClassName").toString(), QStringLiteral("Calibri montature"));
        QCOMPARE(product.value("VatCode").toString(), QStringLiteral("22"));
        QCOMPARE(product.value("ProducerLineName").toString(), QStringLiteral("Classic"));
        QCOMPARE(product.value("ColorName").toString(), QStringLiteral("Oro"));
        QCOMPARE(product.value("ColorGroupId").toInteger(), 1);
        QCOMPARE(product.value("Barcode").toString(), barcode);
        QCOMPARE(product.value("IsNickelFree").toBool(), true);
        QCOMPARE(product.value("StoreId").toInteger(), 1);
    }

    // A new product whose save was carried out but whose answer was lost: the next Save finds it
    // by its code and saves it again as the product the store made (its id), with the name
    // changed meanwhile; the store keeps one product.
    void aNewProductWhoseAnswerWasLostIsKeptOnce()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder::instance().clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        auto product = std::make_shared<CustomProduct>();
        product->code = QStringLiteral("ART9100");
        product->name = QStringLiteral("Tonda Blu");
        product->productFamilyId = 1;
        product->productFamilyName = QStringLiteral("Montature");
        product->productSubfamilyId = 11;
        product->productSubfamilyName = QStringLiteral("Metallo");
        product->sizeClassId = 1;
        product->sizeClassName = QStringLiteral("Calibri montature");
        product->vatCode = QStringLiteral("22");
        product->colorName = QStringLiteral("Oro");
        product->barcode = QStringLiteral("2009999000017");
        auto* editor = Storyboard::instantiate<EditProductTabBarViewController>(QStringLiteral("Main"),
                                                                                 QStringLiteral("editProductTabBarViewController"));
        editor->setProperty("product", QVariant::fromValue(product));
        app.mainNavigation()->pushViewController(editor, false);
        settle();
        editor->enableSaveButton();

        sim::Fault lost;
        lost.pattern = QStringLiteral("*/CustomProduct");
        lost.kind = sim::Fault::Kind::DropAfter;
        lost.once = true;
        store.office->faults().add(lost);
        editor->saveButton->trigger();
        settle();
        QTRY_COMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QCOMPARE(store.office->savedProducts().size(), 1);
        AlertRecorder::instance().openAlert()->dismiss();
        settle();

        editor->editProductTableViewController->tfName->setText(QStringLiteral("Tonda Verde"));
        editor->editProductTableViewController->textFieldDidEndEditing(editor->editProductTableViewController->tfName);
        store.server.clear();
        editor->saveButton->trigger();
        settle();
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Do you want to duplicate this product"));
        const QJsonArray kept = store.office->savedProducts();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().toObject().value("ProductName").toString(), QStringLiteral("Tonda Verde"));
        // Looked up by its code, then saved under the id the store gave it.
        const auto saved = store.server.waitForRequestTo(QByteArray("/Ostrela/v4/PromoEngine/api/CustomProduct"), 0);
        QVERIFY(saved);
        QCOMPARE(QJsonDocument::fromJson(saved->body).object().value("ProductId").toString(),
                 kept.first().toObject().value("ProductId").toString());
        // The record on screen is still a new product: "Yes" makes another one.
        QVERIFY(!product->productId);
    }

    // A product of the catalogue opened from its list, its price changed and a photo added:
    // the store keeps it as it was but for these, with its feature values, and serves it so.
    void anExistingProductIsKeptChangedInItsPriceWithAPhoto()
    {
        StoreOnLoopback store;
        store.configure();
        AppWindow app;
        AlertRecorder& alerts = AlertRecorder::instance();
        alerts.clear();
        app.showLogin();
        app.signIn(demoUser, demoPassword);
        const sim::StoreData& data = store.office->data();
        ImagePicker::setAvailability([](ImagePicker::SourceType) { return true; });
        ImagePicker::setPresenter([](ViewController*, ImagePicker::SourceType, bool, ImagePicker::Completion done) {
            done(editorPhoto());
        });

        // The frames of metal, from the catalogue; the first one's Edit action.
        auto* families = Storyboard::instantiate<ProductFamilyViewController>(QStringLiteral("Main"),
                                                                              QStringLiteral("productViewFamilyUserControl"));
        families->setProperty("isSlideButtonEnabled", true);
        app.mainNavigation()->pushViewController(families, false);
        settle();
        editorTapRow(families->tableView, int(families->rowTitles().indexOf(QStringLiteral("Montature"))));
        auto* subfamilies = qobject_cast<ProductSubfamilyViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(subfamilies);
        editorTapRow(subfamilies->tableView, int(subfamilies->rowTitles().indexOf(QStringLiteral("Metallo"))));
        auto* list = qobject_cast<ProductViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(list);
        QTRY_VERIFY(list->tableView->count() > 0);
        const QList<ProductViewController::RowAction> actions = list->editActionsForRow(0);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().title, localized(QStringLiteral("Edit")));
        actions.first().handler();
        settle();
        auto* editor = qobject_cast<EditProductTabBarViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(editor && editor->product);
        const QString productId = editor->product->productId.value_or(QString());
        QVERIFY(!productId.isEmpty());

        // The product as the store gave it to the editor.
        QJsonObject before;
        for (const auto& request : store.server.requests()) {
            if (request.path.endsWith("/WSProductInfo"))
                before = QJsonDocument::fromJson(store.office->answer(request).body).object().value("value").toArray().first().toObject();
        }
        QCOMPARE(before.value("ProductId").toString().toUpper(), productId.toUpper());
        const double oldPrice = before.value("SalePrice").toString().toDouble();
        QVERIFY(oldPrice > 0);
        const double newPrice = oldPrice + 10.5;

        // The price typed over the old one and left; a photo from the pictures folder.
        EditProductTableViewController* tab = editor->editProductTableViewController;
        QTest::mouseClick(tab->tfSalePrice, Qt::LeftButton);
        QTRY_VERIFY(tab->tfSalePrice->hasFocus());
        tab->tfSalePrice->selectAll();
        QTest::keyClicks(tab->tfSalePrice, QString::number(newPrice, 'f', 2));
        QTest::keyClick(tab->tfSalePrice, Qt::Key_Tab);
        QTRY_VERIFY(!tab->tfSalePrice->hasFocus());
        QCOMPARE(tab->tfSalePrice->text(), QString::number(newPrice, 'f', 2));
        ProductPhotoStrip* strip = tab->photoStrip;
        const int photosBefore = strip->pageControl()->numberOfPages();
        strip->showPhotoMenu();
        QVERIFY(alerts.tap(QStringLiteral("Choose Photo")));
        settle();
        QCOMPARE(strip->pageControl()->numberOfPages(), photosBefore + 1);

        QVERIFY(editor->saveButton->isEnabled());
        editor->saveButton->trigger();
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(app.mainNavigation()->topViewController() != editor, 15000);

        // What the store keeps: the product as it was but for its price, its feature values as
        // the store has them, and the photo.
        const QJsonArray kept = store.office->savedProducts();
        QCOMPARE(kept.size(), 1);
        const QJsonObject product = kept.first().toObject();
        // Its stock is not the editor's to change: the editor sends none for an existing
        // product, and the store keeps its own count.
        QStringList changed;
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (product.value(it.key()) != it.value())
                changed << it.key();
        }
        changed.sort();
        QCOMPARE(changed, (QStringList{"ProductImages", "SalePrice"}));
        QCOMPARE(product.value("SalePrice").toString().toDouble(), newPrice);
        QCOMPARE(product.value("AvailableStockQuantity").toInteger(), before.value("AvailableStockQuantity").toInteger());
        QVERIFY(before.value("AvailableStockQuantity").toInteger() > 0);
        // Its values: the catalogue's by their value id, a frame's measures typed (no value id).
        QList<qint64> values;
        QStringList typed;
        for (const QJsonValue& entry : product.value("FeaturesForProduct").toArray()) {
            const QJsonObject value = entry.toObject();
            if (value.value("FeatureValueId").toInteger() != 0)
                values << value.value("FeatureValueId").toInteger();
            else
                typed << QStringLiteral("%1=%2").arg(value.value("FeatureId").toInteger()).arg(value.value("FeatureValue").toString());
        }
        std::sort(values.begin(), values.end());
        typed.sort();
        QList<qint64> seeded = data.featureValuesOf(productId);
        std::sort(seeded.begin(), seeded.end());
        QStringList measures;
        for (const QJsonValue& entry : data.frameMeasuresOf(productId)) {
            const QJsonObject measure = entry.toObject();
            measures << QStringLiteral("%1=%2").arg(measure.value("FeatureId").toInteger()).arg(measure.value("FeatureValue").toString());
        }
        measures.sort();
        QVERIFY(!seeded.isEmpty());
        QCOMPARE(values, seeded);
        QCOMPARE(typed, measures);
        // Its photos: the one it had, then the one added, as the strip scaled it.
        const auto photoOf = [](const QJsonValue& entry) {
            QImage photo;
            photo.loadFromData(QByteArray::fromBase64(entry.toObject().value("ProductImage").toString().toLatin1()));
            return photo.convertToFormat(QImage::Format_ARGB32);
        };
        const QJsonArray photosBeforeSave = before.value("ProductImages").toArray();
        const QJsonArray photos = product.value("ProductImages").toArray();
        QCOMPARE(photosBeforeSave.size(), photosBefore);
        QCOMPARE(photos.size(), photosBefore + 1);
        for (int photo = 0; photo < photosBefore; ++photo)
            QCOMPARE(photoOf(photos.at(photo)), photoOf(photosBeforeSave.at(photo)));
        const QImage expected = ProductPhotoStrip::scaledPhoto(editorPhoto()).value().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(photoOf(photos.last()).size(), expected.size());
        QCOMPARE(photoOf(photos.last()), expected);

        // Opened again, the editor reads it as kept.
        actions.first().handler();
        settle();
        editor = qobject_cast<EditProductTabBarViewController*>(app.mainNavigation()->topViewController());
        QVERIFY(editor);
        QCOMPARE(editor->editProductTableViewController->tfSalePrice->text(), QString::number(newPrice, 'f', 2));
        QCOMPARE(editor->editProductTableViewController->photoStrip->pageControl()->numberOfPages(), photosBefore + 1);
        ImagePicker::setPresenter({});
        ImagePicker::setAvailability({});

        // Sold at the till by its code: at its new price, the store's stock as it was.
        const QString code = before.value("ProductCode").toString();
        QVERIFY(app.openCart());
        app.typeCode(code);
        const auto cart = StateController::shared()._shoppingCart;
        QTRY_VERIFY_WITH_TIMEOUT(cart->cartItems.size() == 1 && cart->isRecalculated, 10000);
        const auto sold = cart->cartItems.first();
        QCOMPARE(sold->barcodeInfo->Code, code);
        QCOMPARE(std::llround(sold->GrossUnitValue * 100), std::llround(newPrice * 100));
        QCOMPARE(sold->barcodeInfo->AvailableStockQuantity, std::optional<qint64>(before.value("AvailableStockQuantity").toInteger()));
        NewPaymentViewController* entry = app.openPayment();
        QVERIFY(entry);
        QVERIFY(AppWindow::pay(entry, QStringLiteral("CASH"), sold->NetRowValue));
        settle();
        if (auto* payments = qobject_cast<PaymentViewController*>(app.top()))
            QTest::mouseClick(payments->btPrintTicket, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store.office->savedSales().size() == 1, 15000);
        settle();
        const QJsonObject item = store.office->savedSales().first().toObject().value("Items").toArray().first().toObject();
        QCOMPARE(item.value("ProductCode").toString(), code);
        QCOMPARE(std::llround(item.value("OriginalUnitValueVatIncluded").toDouble() * 100), std::llround(newPrice * 100));
    }
};

BREVAN_TEST(ProductEditorRoadTests)

#include "ProductEditorRoadTests.moc"
