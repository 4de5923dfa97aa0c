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
#include "platform/BarButtonItem.h"
#include "platform/Localization.h"
#include "platform/Switch.h"
#include "records/ProductEditorRecords.h"
#include "ui/PopupSelectorScreen.h"

#include <QJsonDocument>
#include <QLineEdit>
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
        QTest::keyClicks(tab->tfName, QStringLiteral("Tonda Blu"));
        tab->textFieldDidEndEditing(tab->tfName);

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
        QTest::keyClicks(tab->tfSalePrice, QStringLiteral("129.9"));
        tab->textFieldDidEndEditing(tab->tfSalePrice);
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
};

BREVAN_TEST(ProductEditorRoadTests)

#include "ProductEditorRoadTests.moc"
