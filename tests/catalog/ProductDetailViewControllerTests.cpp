// The product detail: its price (struck through under a lower promotional price), stock and
// pictures, the colour and size pickers of the product's styles, and the road by which the
// product reaches the listener, with its prompts, its event and the bag.
#include "CatalogTestSupport.h"
#include "TestRegistry.h"

#include "catalog/ItemTabBar.h"
#include "catalog/PagedPictureView.h"
#include "catalog/ProductDetailViewController.h"
#include "platform/Analytics.h"
#include "platform/NavigationItem.h"
#include "records/CatalogueLookupRecords.h"
#include "sale/CartImages.h"
#include "sale/ShoppingCartItem.h"
#include "ui/MJBadgeBarButton.h"
#include "ui/MenuCartScreen.h"
#include "ui/StrikeLabel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace catalog_testing;

namespace {
// Seven styles, each with its own gap. 3 and 4 share Blue and size 50, so the first of them must
// win; 5 has no barcode and 6 no colour name, which keeps them out of the colours; 7 is Blue
// without a size or a stock quantity. Style 2 has a stock of 0 and is still offered as a size. The
// tests below count on both the order and the gaps.
const QByteArray kStyles = R"({"value":[)"
                           R"({"StyleId":1,"Barcode":"B-BLACK-50","ColorId":1,"ColorName":"Black","SizeId":50,"SizeCode":"50","AvailableStockQuantity":4},)"
                           R"({"StyleId":2,"Barcode":"B-BLACK-52","ColorId":1,"ColorName":"Black","SizeId":52,"SizeCode":"52","AvailableStockQuantity":0},)"
                           R"({"StyleId":3,"Barcode":"B-BLUE-50","ColorId":2,"ColorName":"Blue","SizeId":50,"SizeCode":"50","AvailableStockQuantity":7},)"
                           R"({"StyleId":4,"Barcode":"B-BLUE-50B","ColorId":2,"ColorName":"Blue","SizeId":50,"SizeCode":"50"},)"
                           R"({"StyleId":5,"ColorId":3,"ColorName":"Gold","SizeId":50,"SizeCode":"50"},)"
                           R"({"StyleId":6,"Barcode":"B-NONAME","ColorId":4,"SizeId":54,"SizeCode":"54"},)"
                           R"({"StyleId":7,"Barcode":"B-BLUE-NOSIZE","ColorId":2,"ColorName":"Blue"}]})";

// The product of a priced row: a black frame of size 50 at 12.00, 9.50 after promotions.
std::shared_ptr<ShoppingCartItem> pricedRow(double gross = 12, double net = 9.5)
{
    // Product and row are built anew on each call, so a test may change its row before opening the
    // detail without touching another's. Fields not set here, such as the picture, the serial
    // number flag and the decimals, keep their defaults.
    auto product = std::make_shared<WSBarcodeInfo>();
    product->ProductId = QStringLiteral("P-1");
    product->Code = QStringLiteral("AV55");
    product->Name = QStringLiteral("Aviator 55");
    product->Barcode = QStringLiteral("B-BLACK-50");
    product->ColorName = QStringLiteral("Black");
    product->SizeCode = QStringLiteral("50");
    product->SalePrice = gross;
    product->AvailableStockQuantity = 4;
    product->Description = QStringLiteral("A metal frame");
    auto row = std::make_shared<ShoppingCartItem>();
    row->barcodeInfo = product;
    row->GrossUnitValue = gross;
    row->NetRowValue = net;
    return row;
}

QStringList names(const QList<std::shared_ptr<ProductAttribute>>& choices)
{
    QStringList list;
    // A missing id turns into -1 and a missing name into nothing, so an incomplete choice shows up
    // in the comparison instead of throwing.
    for (const auto& choice : choices)
        list << QStringLiteral("%1 %2").arg(choice->id.value_or(-1)).arg(choice->name.value_or(QString()));
    return list;
}

QJsonArray images(int count, bool withPictures = true)
{
    QJsonArray list;
    // Ids count from 1 and the hue moves by 90 a picture, so images(3) gives hues 0, 90 and 180.
    // Without pictures the "ProductImage" key is left out altogether, not sent empty.
    for (int n = 0; n < count; ++n) {
        QJsonObject image{{"ProductImageId", n + 1}, {"ProductId", "P-1"}};
        if (withPictures)
            image.insert("ProductImage", pngBase64(QColor::fromHsv(n * 90, 200, 200), 40));
        list.append(image);
    }
    return list;
}
}

// Each test sets the row, the listener's flags and the server's replies first, then opens a
// detail, because the screen takes these in as it opens. The listener records what is handed over
// and events_ what is logged. Q_OBJECT in a .cpp file is why the .moc include stands at the end.
class ProductDetailViewControllerTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Made afresh in init() and dropped in cleanup(), so no screen lives on into the next test.
    // The detail pointers the tests hold belong to it and die with it.
    std::unique_ptr<CatalogueHost> host_;
    RecordingListener listener_;
    // Filled by the sink that initTestCase() sets and emptied before each test.
    QList<std::pair<QString, Analytics::Parameters>> events_;

    // The default argument is evaluated on each call, so two calls without a row get two separate
    // products.
    ProductDetailViewController* openDetail(std::shared_ptr<ShoppingCartItem> row = pricedRow())
    {
        auto* detail = host_->open<ProductDetailViewController>(QStringLiteral("productDetailViewController"),
                                                               [&](ProductDetailViewController* screen) {
                                                                   screen->setProperty("cartItem", QVariant::fromValue(row));
                                                                   // The listener travels as a plain QObject*, so the
                                                                   // variant holds exactly that type and not a
                                                                   // RecordingListener*.
                                                                   screen->setProperty("delegate", QVariant::fromValue<QObject*>(&listener_));
                                                               });
        // Waits for the replies to be worked in; the tests read labels, pictures and choices
        // straight after this returns.
        settled();
        return detail;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerCatalogueForTests();
        // The sink captures this test object, so it has to be taken away again in
        // cleanupTestCase() before the object goes.
        Analytics::setSink([this](const QString& name, const Analytics::Parameters& parameters) { events_.append({name, parameters}); });
    }
    void cleanupTestCase() { Analytics::setSink(nullptr); }
    void init()
    {
        host_ = startInStore(server_);
        // Default replies for the two requests a detail makes. A test that needs another answer
        // calls on() again for the same path, and must do so before openDetail().
        server_.on("GET", odataPath + "WSStylesView", Reply::json(200, kStyles));
        server_.on("GET", odataPath + "ProductImages", Reply::json(200, QJsonDocument(QJsonObject{{"value", images(1)}}).toJson()));
        listener_.handed.clear();
        // The test object is shared by the tests, so flags that one of them turned off are turned
        // on again here.
        listener_.bag = true;
        listener_.action = true;
        listener_.badge = 0;
        events_.clear();
    }
    void cleanup()
    {
        // The screens go first, and then whatever they had started is waited for, so that no late
        // answer reaches the next test.
        host_.reset();
        QVERIFY(settled());
        // The source set by theBagOpensTheCart() would otherwise stay in place for later tests.
        MenuCartScreen::setSource(nullptr);
    }

    // What it shows of the row and its product, and what it asks the back office.
    void theProductAsPriced()
    {
        ProductDetailViewController* detail = openDetail();
        QVERIFY(detail);
        // Compares the pointers: on opening, the detail works on the row's own product.
        QCOMPARE(detail->barcodeInfo, detail->cartItem()->barcodeInfo);
        QCOMPARE(detail->title(), QStringLiteral("Details"));
        QCOMPARE(detail->lfName->text(), QStringLiteral("Aviator 55"));
        QCOMPARE(detail->lfCode->text(), QStringLiteral("AV55"));
        QCOMPARE(detail->lfColor->text(), QStringLiteral("Black"));
        QCOMPARE(detail->lfSize->text(), QStringLiteral("50"));
        QCOMPARE(detail->lfBarcode->text(), QStringLiteral("B-BLACK-50"));
        QCOMPARE(detail->tvDescription->toPlainText(), QStringLiteral("A metal frame"));
        QCOMPARE(detail->tabBar->tags(), (QList<int>{0, 1, 2}));
        QCOMPARE(detail->tabBar->title(0), QStringLiteral("Black"));
        QCOMPARE(detail->tabBar->title(1), QStringLiteral("50"));
        QCOMPARE(detail->tabBar->title(2), QStringLiteral("Add to cart"));
        // The whole list is compared, so a third request or a changed filter fails here as well.
        QCOMPARE(odataTargets(server_), (QStringList{"ProductImages?$filter=ProductId eq 'P-1'",
                                                     "WSStylesView?$filter=StoreId eq 12 and ProductId eq 'P-1'"}));
    }

    void price_data()
    {
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("promotion"); // empty: hidden
        QTest::newRow("lowered by the engine") << 12.0 << 9.5 << "12.00 €" << "9.50 €";
        // 10.004 and 10.001 differ as numbers, but both show as 10.00, so no promotion may appear:
        // the comparison has to be made on cents.
        QTest::newRow("the same cents") << 10.004 << 10.001 << "10.00 €" << "";
        QTest::newRow("not lowered") << 10.0 << 10.0 << "10.00 €" << "";
        // A net value above the gross one is no promotion either; the list price stands alone and
        // unstruck.
        QTest::newRow("raised") << 10.0 << 11.0 << "10.00 €" << "";
    }
    void price()
    {
        QFETCH(double, gross);
        QFETCH(double, net);
        QFETCH(QString, price);
        QFETCH(QString, promotion);
        ProductDetailViewController* detail = openDetail(pricedRow(gross, net));
        QCOMPARE(detail->lfPrice->text(), price);
        // The strike and the promotional price go together: both are there or neither is, and an
        // empty expected text stands for neither.
        QCOMPARE(detail->lfPrice->isStruckThrough(), !promotion.isEmpty());
        QCOMPARE(detail->lfPromoPrice->isVisible(), !promotion.isEmpty());
        if (promotion.isEmpty())
            return;
        QCOMPARE(detail->lfPromoPrice->text(), promotion);
        QCOMPARE(detail->lfPrice->struckThickness(), StrikeLabel::kThick);
        QCOMPARE(detail->lfPrice->struckLength(), -1);
        QCOMPARE(detail->lfPromoPrice->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    void stock_data()
    {
        QTest::addColumn<std::optional<qint64>>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << std::optional<qint64>(0) << "Out of stock";
        QTest::newRow("below zero") << std::optional<qint64>(-2) << "Out of stock";
        QTest::newRow("one") << std::optional<qint64>(1) << "Stock: 1";
        // An absent quantity is not the same as 0: the label stays empty instead of saying that
        // the product is out of stock.
        QTest::newRow("not sent") << std::optional<qint64>() << "";
    }
    void stock()
    {
        QFETCH(std::optional<qint64>, quantity);
        QFETCH(QString, text);
        auto row = pricedRow();
        row->barcodeInfo->AvailableStockQuantity = quantity;
        ProductDetailViewController* detail = openDetail(row);
        QCOMPARE(detail->lfStock->text(), text);
    }

    void pictures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("dots");
        QTest::addColumn<bool>("fallback"); // the default picture
        const auto reply = [](const QJsonArray& list) { return Reply::json(200, QJsonDocument(QJsonObject{{"value", list}}).toJson()); };
        QTest::newRow("three photos") << reply(images(3)) << true << 3 << true << false;
        QTest::newRow("one photo") << reply(images(1)) << true << 1 << false << false;
        // The answer does hold photos, so the icon does not step in, yet none has a picture to
        // show: no page at all.
        QTest::newRow("photos without pictures") << reply(images(2, false)) << true << 0 << false << false;
        // An empty list is a valid answer, and here the product's own icon becomes the single
        // page.
        QTest::newRow("no photo: the icon") << reply({}) << true << 1 << false << false;
        QTest::newRow("no photo and no icon") << reply({}) << false << 1 << false << true;
        // A failed request is treated differently from an empty list: the default picture is shown
        // although the row has an icon.
        QTest::newRow("no answer") << Reply::closeWithoutAnswer() << true << 1 << false << true;
    }
    void pictures()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, icon);
        QFETCH(int, pages);
        QFETCH(bool, dots);
        QFETCH(bool, fallback);
        // Replaces the reply of init() and has to come before openDetail(), which sends the
        // request.
        server_.on("GET", odataPath + "ProductImages", reply);
        auto row = pricedRow();
        if (icon) {
            QImage picture(6, 6, QImage::Format_RGB32);
            picture.fill(Qt::green);
            row->barcodeInfo->ImageIcon = picture;
        }
        ProductDetailViewController* detail = openDetail(row);
        QCOMPARE(detail->images.size(), pages);
        QCOMPARE(detail->imageScrollView->pageViews().size(), pages);
        QCOMPARE(detail->pageControl->isVisible(), dots);
        // value(0) gives a null image for an empty list, so a missing page fails the comparison
        // instead of reading past the end.
        if (fallback)
            QCOMPARE(detail->images.value(0), cartimages::defaultProduct());
        // Dots are expected just for the row with three photos, which is why the checks below can
        // use fixed page numbers.
        if (!dots)
            return;
        QCOMPARE(detail->pageControl->numberOfPages(), 3);
        QCOMPARE(detail->pageControl->currentPage(), 0);
        const int width = detail->imageScrollView->pageWidth();
        // Pages lie side by side, each as wide as the view: page n starts at n times the width, so
        // the third one starts at 2 * width.
        QCOMPARE(detail->imageScrollView->contentSize(), QSize(3 * width, detail->imageScrollView->viewport()->height()));
        QCOMPARE(detail->imageScrollView->pageViews().at(2)->geometry().x(), 2 * width);
        // The dots move the pictures; the pictures, once they rest, move the dots.
        detail->pageControl->setCurrentPage(2);
        detail->pictures->changePage();
        // The move may take a while, so the offset is polled until it arrives rather than read
        // once.
        QTRY_COMPARE(detail->imageScrollView->contentOffset(), 2 * width);
        // A third of the way past page 1 still counts as page 1: with a width of 300 the offset is
        // 400, and 400 / 300 is 1.33. The offset is set without animation, and the end of the
        // scrolling is then reported by hand.
        detail->imageScrollView->setContentOffset(width + width / 3, false);
        detail->pictures->scrollViewDidEndDecelerating();
        QCOMPARE(detail->pageControl->currentPage(), 1);
    }

    // Colours of the styles with a barcode, a colour id and a name; sizes of the current
    // colour's such styles, each id once, in the styles' order.
    void variantChoices()
    {
        ProductDetailViewController* detail = openDetail();
        QCOMPARE(names(detail->colorChoices()), (QStringList{"1 Black", "2 Blue"}));
        // The row is Black, so the sizes come from styles 1 and 2. Size 52 is listed although its
        // stock is 0: stock plays no part in the choice.
        QCOMPARE(names(detail->sizeChoicesForColor()), (QStringList{"50 50", "52 52"}));
        // A name with "&" shows as it is on its item, not as a shortcut.
        detail->applyColor(QStringLiteral("Black & White"));
        // Qt reads a single "&" in a button's text as the mark of a shortcut and draws "&&" as one
        // "&". The button therefore holds the doubled form, while title() gives back the name as
        // it was set.
        QCOMPARE(detail->tabBar->findChild<QToolButton*>(QStringLiteral("colorItem"))->text(), QStringLiteral("Black && White"));
        QCOMPARE(detail->tabBar->title(0), QStringLiteral("Black & White"));
        detail->applyColor(QStringLiteral("Blue"));
        // Styles 3 and 4 both have size 50 and style 7 has none, so one entry is left.
        QCOMPARE(names(detail->sizeChoicesForColor()), QStringList{"50 50"});

        // The pickers: anchored on the middle of their item, the chosen entry applied.
        detail->tabBarDidSelectItem(ProductDetailViewController::ColorItem);
        auto* navigation = qobject_cast<NavigationController*>(detail->presentedViewController());
        QVERIFY(navigation);
        QCOMPARE(navigation->modalPresentationStyle(), ViewController::ModalPresentationStyle::Popover);
        QCOMPARE(navigation->popoverSourceWidget(), detail->tabBar.data());
        // Three items share the bar equally. The middle of the colour item is itemWidth / 2, and
        // that of the size item lies one whole item further on.
        const int itemWidth = detail->tabBar->width() / 3;
        QCOMPARE(navigation->popoverSourceRect().x(), itemWidth / 2);
        QCOMPARE(navigation->preferredContentSize(), QSize(200, 200));
        auto* picker = qobject_cast<PopupSelectorViewController*>(navigation->topViewController());
        QCOMPARE(picker->rowTitles(), (QStringList{"Black", "Blue"}));
        // Row 1 is Blue, the second title. The events are flushed next so that the popover is gone
        // before the detail is looked at again.
        picker->didSelectRow(1);
        flushEvents();
        QVERIFY(!detail->presentedViewController());
        QCOMPARE(detail->lfColor->text(), QStringLiteral("Blue"));
        QCOMPARE(detail->tabBar->title(0), QStringLiteral("Blue"));
        // A colour clears the size; the style it then names is that colour's without a size
        // (here one without a stock quantity).
        QCOMPARE(detail->lfSize->text(), QString());
        QCOMPARE(detail->tabBar->title(1), QString());
        QVERIFY(!detail->barcodeInfo->SizeCode);
        // With the size cleared, styles 3 and 4 no longer match, and style 7, which is Blue and
        // has no size, is the one found.
        QCOMPARE(detail->barcodeInfo->StyleId, std::optional<qint64>(7));
        QCOMPARE(detail->lfBarcode->text(), QStringLiteral("B-BLUE-NOSIZE"));
        QCOMPARE(detail->lfStock->text(), QString());
        // A colour of no style without a size: nothing is named.
        detail->variantPicked(std::make_shared<ProductAttribute>(std::optional<qint64>(1), std::optional<QString>(QStringLiteral("Black"))),
                              ProductDetailViewController::ColorItem);
        QVERIFY(!detail->barcodeInfo->StyleId);
        QVERIFY(!detail->barcodeInfo->Barcode);
        QCOMPARE(detail->lfBarcode->text(), QString());
        // Back to Blue, since the size picker offers the sizes of the current colour.
        detail->applyColor(QStringLiteral("Blue"));

        detail->tabBarDidSelectItem(ProductDetailViewController::SizeItem);
        navigation = qobject_cast<NavigationController*>(detail->presentedViewController());
        QCOMPARE(navigation->popoverSourceRect().x(), itemWidth + itemWidth / 2);
        picker = qobject_cast<PopupSelectorViewController*>(navigation->topViewController());
        QCOMPARE(picker->rowTitles(), QStringList{"50"});
        picker->didSelectRow(0);
        flushEvents();
        QCOMPARE(detail->barcodeInfo->SizeCode, std::optional<QString>(QStringLiteral("50")));
        // Styles 3 and 4 both fit Blue and 50; the first in the list wins, which also gives the
        // barcode and the stock of 7 below.
        QCOMPARE(detail->barcodeInfo->StyleId, std::optional<qint64>(3));
        QCOMPARE(detail->lfBarcode->text(), QStringLiteral("B-BLUE-50"));
        QCOMPARE(detail->lfStock->text(), QStringLiteral("Stock: 7"));
        // The first variant's price and stock stay the product's.
        QCOMPARE(detail->barcodeInfo->SalePrice, 12.0);
        // The label says 7, the chosen style's stock, while the product's own field keeps the 4 it
        // was opened with. Code that reads the field does not see the stock of the chosen style.
        QCOMPARE(detail->barcodeInfo->AvailableStockQuantity, std::optional<qint64>(4));
    }

    void handOver_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("priceRequired");
        QTest::addColumn<int>("decimals");
        // A flat list in pairs: the message at an even place, the text to type right after it. An
        // empty list means that no prompt is expected.
        QTest::addColumn<QStringList>("prompts"); // each prompt's message and what is typed
        // The parts are joined by spaces, so "12 1 " with its trailing space means an empty serial
        // number.
        QTest::addColumn<QString>("handed");      // price, quantity, serial number
        QTest::addColumn<bool>("event");
        QTest::newRow("plain") << false << false << 0 << QStringList() << "12 1 " << true;
        // The serial number takes precedence: although a price and two decimals are asked for as
        // well, there is a single prompt, and the price stays 12 and the quantity 1.
        QTest::newRow("serial number, price too") << true << true << 2 << QStringList{"Enter the serial number", "SN-9"}
                                                  << "12 1 SN-9" << false;
        QTest::newRow("price") << false << true << 0 << QStringList{"Enter the price", "7"} << "7 1 " << false;
        QTest::newRow("price, then quantity") << false << true << 2
                                              << QStringList{"Enter the price", "8.5", "Enter the quantity", "2.5"}
                                              << "8.5 2.5 " << false;
        // Decimals alone call for a quantity. "0.250" is expected back as 0.25 because it is
        // handed over as a number, not as the text typed.
        QTest::newRow("quantity") << false << false << 3 << QStringList{"Enter the quantity", "0.250"} << "12 0.25 " << false;
    }
    // The action hands the product over after the prompts it needs; the event only on the
    // direct road; the badge follows the listener.
    void handOver()
    {
        QFETCH(bool, serial);
        QFETCH(bool, priceRequired);
        QFETCH(int, decimals);
        QFETCH(QStringList, prompts);
        QFETCH(QString, handed);
        QFETCH(bool, event);
        auto row = pricedRow();
        row->barcodeInfo->hasSerialNumber = serial;
        row->barcodeInfo->IsPriceChangeRequired = priceRequired;
        row->barcodeInfo->DecimalPlaces = decimals;
        ProductDetailViewController* detail = openDetail(row);
        QCOMPARE(detail->btnBarBadge->badgeValue(), QStringLiteral("0"));
        detail->tabBarDidSelectItem(ProductDetailViewController::ActionItem);
        for (int at = 0; at < prompts.size(); at += 2) {
            // Checked before typing, so a prompt that is missing or comes in the wrong order fails
            // here.
            QCOMPARE(AlertRecorder::instance().last().message, prompts.at(at));
            QVERIFY(AlertRecorder::instance().fillTextField(0, prompts.at(at + 1)));
            // The confirming action comes first in each prompt, but its title differs between
            // them, "Apply" for the serial number and "OK" for price and quantity, so it is tapped
            // by position.
            QVERIFY(AlertRecorder::instance().tap(AlertRecorder::instance().last().actionTitles.first()));
        }
        // Exactly one hand-over, however many prompts came before it.
        QCOMPARE(listener_.handed.size(), 1);
        const RecordingListener::Handed& got = listener_.handed.first();
        QCOMPARE(got.product, detail->barcodeInfo);
        QCOMPARE(got.screen.data(), static_cast<ViewController*>(detail));
        // Unless a price is typed, the one handed over is 12, the list price, and not the
        // promotional 9.5.
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(got.price).arg(got.quantity).arg(got.serialNumber), handed);
        QCOMPARE(detail->btnBarBadge->badgeValue(), QStringLiteral("1"));
        QCOMPARE(events_.size(), event ? 1 : 0);
        if (!event)
            return;
        QCOMPARE(events_.first().first, QStringLiteral("add_to_cart"));
        const Analytics::Parameters parameters = events_.first().second;
        QCOMPARE(parameters.value("currency").toString(), QStringLiteral("EUR"));
        QCOMPARE(parameters.value("value").toDouble(), 12.0);
        // Each step falls back to an empty value, so a missing or malformed "items" fails the
        // comparison below instead of crashing.
        const QVariantMap item = parameters.value("items").toList().value(0).toMap();
        QCOMPARE(item, (QVariantMap{{"item_name", "Aviator 55"}, {"item_category", "AV55"}, {"item_id", "P-1"}, {"price", 12.0}}));
    }

    // Without a size the action asks for one first; an empty serial number asks again;
    // Cancel hands nothing over.
    void thePromptsHoldTheProductBack()
    {
        auto row = pricedRow();
        // The product is Black and that colour has sizes to choose from, so the action opens the
        // size picker before the serial number can be asked for.
        row->barcodeInfo->SizeCode.reset();
        row->barcodeInfo->hasSerialNumber = true;
        ProductDetailViewController* detail = openDetail(row);
        detail->tabBarDidSelectItem(ProductDetailViewController::ActionItem);
        auto* navigation = qobject_cast<NavigationController*>(detail->presentedViewController());
        QVERIFY(navigation);
        QCOMPARE(navigation->popoverSourceRect().x(), detail->tabBar->width() / 3 + detail->tabBar->width() / 3 / 2);
        // Closed without a choice. The action does not carry on by itself afterwards; it has to be
        // selected again.
        navigation->dismiss(false);
        flushEvents();
        QVERIFY(listener_.handed.isEmpty());

        // Sets the size without the picker. Size 52 is the style with a stock of 0, and the action
        // goes on to its prompt all the same.
        detail->applySize(QStringLiteral("52"));
        detail->tabBarDidSelectItem(ProductDetailViewController::ActionItem);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{"Apply", "Cancel"}));
        // Nothing has been typed, so the serial number is empty; the same prompt comes back and
        // the count rises from 1 to 2.
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Apply")));
        QCOMPARE(AlertRecorder::instance().count(), 2); // asked again
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Cancel")));
        QVERIFY(listener_.handed.isEmpty());

        // Without a size and no size to choose: it goes as it is.
        row = pricedRow();
        row->barcodeInfo->ProductId = QStringLiteral("P-2");
        row->barcodeInfo->SizeCode.reset();
        // With no styles there are no sizes, so a picker would have nothing to offer. The reply is
        // changed before the second detail opens.
        server_.on("GET", odataPath + "WSStylesView", Reply::json(200, R"({"value":[]})"));
        detail = openDetail(row);
        detail->tabBarDidSelectItem(ProductDetailViewController::ActionItem);
        // The two attempts above handed nothing over, so this one entry is the product without a
        // size.
        QCOMPARE(listener_.handed.size(), 1);
    }

    void promptTexts_data()
    {
        // Picks the prompt as well as its precision: 0 opens the price prompt, and another value
        // opens the quantity prompt with that many decimals.
        QTest::addColumn<int>("decimals"); // 0: the price prompt
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("price: two decimals") << 0 << "12.34" << true;
        QTest::newRow("price: three decimals") << 0 << "12.345" << false;
        QTest::newRow("price: letters") << 0 << "abc" << false;
        // A sale row's price and quantity are above 0, as the cart's.
        QTest::newRow("price: zero") << 0 << "0" << false;
        QTest::newRow("price: a cent") << 0 << "0.01" << true;
        QTest::newRow("price: negative") << 0 << "-5" << false;
        QTest::newRow("price: empty") << 0 << "" << false;
        QTest::newRow("quantity: negative") << 2 << "-2.5" << false;
        QTest::newRow("quantity: zero") << 2 << "0" << false;
        // Well formed for two decimals, yet its value is 0: the check has to look at the number
        // and not just at the shape of the text.
        QTest::newRow("quantity: zero with decimals") << 2 << "0.00" << false;
        QTest::newRow("quantity: too many decimals") << 2 << "1.234" << false;
        QTest::newRow("quantity: a half") << 2 << "2.5" << true;
    }
    void promptTexts()
    {
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ProductDetailViewController* detail = openDetail();
        if (decimals == 0) {
            detail->askPrice();
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Aviator 55"));
            QCOMPARE(AlertRecorder::instance().last().fields.value(0).text, QString());
            // The price starts empty, so OK is disabled until a valid price is typed.
            QVERIFY(!detail->alertPriceChange->actions().first()->isEnabled());
        } else {
            detail->askQuantity(decimals);
            // The quantity starts at 1, written with the decimals asked for, so two give "1.00",
            // and it can be confirmed as it stands.
            QCOMPARE(AlertRecorder::instance().last().fields.value(0).text, QStringLiteral("1.00"));
            QVERIFY(detail->alertChangeQuantity->actions().first()->isEnabled());
        }
        QVERIFY(AlertRecorder::instance().fillTextField(0, text));
        AlertController* prompt = decimals == 0 ? detail->alertPriceChange.data() : detail->alertChangeQuantity.data();
        // The text is judged as it is typed: the action's state changes without a tap, and the
        // prompt stays open.
        QCOMPARE(prompt->actions().first()->isEnabled(), accepted);
        QCOMPARE(prompt->actions().first()->title(), QStringLiteral("OK"));
        QCOMPARE(prompt->actions().last()->style(), AlertAction::Style::Destructive);
    }

    // Only a listener with the action gets a tab bar; only one with the bag gets the bag.
    void theListenerDecidesTheBars()
    {
        // Set before opening, because the bars are built from the listener's answers at that time.
        listener_.action = false;
        listener_.bag = false;
        ProductDetailViewController* detail = openDetail();
        QVERIFY(!detail->tabBar->isVisible());
        // Both are checked: no badge button was made, and nothing else took its place in the
        // navigation bar.
        QVERIFY(!detail->btnBarBadge);
        QVERIFY(!detail->navigationItem()->rightBarButtonItem());
    }

    // The bag goes back to a cart screen of the stack without animation, or opens the menu's.
    void theBagOpensTheCart()
    {
        auto* menuCart = new StandInScreen;
        menuCart->setObjectName(QStringLiteral("menuCart"));
        // The source holds a guarded pointer, so once the screen has been deleted it returns null
        // rather than a dangling address.
        MenuCartScreen::setSource([menuCart = QPointer<ViewController>(menuCart)] { return menuCart.data(); });
        ProductDetailViewController* detail = openDetail();
        QCOMPARE(detail->btnBarBadge->contentView()->size(), QSize(35, 35));
        QCOMPARE(detail->btnBarBadge->badgeOriginX(), 20.0);
        QCOMPARE(detail->btnBarBadge->badgeOriginY(), -4.0);
        // Set to true first, so that the false read below can only come from opening the cart
        // through the bag.
        menuCart->setProperty("isSlideButtonEnabled", true);
        QVERIFY(clickButton(host_->navigation(), QStringLiteral("shoppingBag")));
        QCOMPARE(host_->top(), static_cast<ViewController*>(menuCart));
        QCOMPARE(menuCart->property("isSlideButtonEnabled").toBool(), false);
        host_.reset();
        flushEvents();
    }

    void lookOfTheDetail_data() { addLanguageRows(); }
    void lookOfTheDetail()
    {
        QFETCH(QString, language);
        // Comes before openDetail(), so that the screen's texts are made in this language.
        Localization::setLanguage(language);
        // Three photos, so that the dots are part of the picture too.
        server_.on("GET", odataPath + "ProductImages", Reply::json(200, QJsonDocument(QJsonObject{{"value", images(3)}}).toJson()));
        ProductDetailViewController* detail = openDetail();
        // The listener's count changes after the detail has opened, and the badge takes it up when
        // refreshBadge() is called.
        listener_.badge = 2;
        detail->refreshBadge();
        const QImage picture = grabToImage(host_->navigation(), QStringLiteral("catalogue-detail-") + language);
        QVERIFY(!picture.isNull());
        // The list price is struck through: a line of its text's colour across the middle.
        const QRect line = detail->lfPrice->strikeRect().translated(areaIn(picture, host_->navigation(), detail->lfPrice).topLeft());
        // At least as many dark pixels as the line is wide, which is one full row of it. The
        // tolerance of 90 leaves room for smoothed edges.
        QVERIFY(countNear(picture, line, Qt::black, 90) >= line.width());
        QVERIFY(countNear(picture, areaIn(picture, host_->navigation(), detail->lfPromoPrice), Qt::red, 80) > 10);
        QVERIFY(detail->pageControl->isVisible());
        QVERIFY(detail->tabBar->height() >= 44);
        // Italian has its own expected text; any other language row is held to the English one.
        QCOMPARE(detail->lfStock->text(), language == QLatin1String("it") ? QStringLiteral("Disponibilità: 4") : QStringLiteral("Stock: 4"));
    }
};

BREVAN_TEST(ProductDetailViewControllerTests)

#include "ProductDetailViewControllerTests.moc"
