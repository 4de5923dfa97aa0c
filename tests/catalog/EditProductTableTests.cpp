// The product editor's main tab: a product's fields as it opens, typed prices and stock, the
// lists behind the family, producer, size and colour fields, the generated code and barcode.
#include "ProductEditorTestSupport.h"
#include "TestRegistry.h"

#include "records/StoreSetupRecords.h"
#include "ui/ScannerViewController.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace editor_testing;

namespace {
// Drives the product editor's tab with clicks, key presses and direct calls to its handlers, and
// compares three things: what the widgets show, what the shared CustomProduct record holds, and
// which requests reached a fake HTTP server. A test that needs replies registers them by path,
// then opens a product through openTab, which empties the request and alert records so that later
// counts start from zero. The host that editors open in is rebuilt for each test and data row,
// while the server object is shared by them. Replies arrive through the event loop, so settled()
// must run before their effects are read.
const QByteArray kProgressivePath = odataPath + "GetNextProgressiveAndIncrement";
}

class EditProductTableTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Holds the host for one test or data row: init() creates it and cleanup() destroys it, so no
    // editor state should be carried from one row to the next.
    std::unique_ptr<CatalogueHost> host_;
    // Points at the editor opened last and does not own it. As a QPointer it turns null when the
    // editor is deleted, instead of dangling.
    QPointer<EditProductTabBarViewController> editor_;

    // Opens the product in a new editor and returns its tab, or null when no editor came. It waits
    // for the opening to finish before clearing, so requests and alerts caused by the opening
    // itself are not counted later. Clearing the server drops the recorded requests but not the
    // registered replies: tests register those before calling this and rely on them afterwards.
    EditProductTableViewController* openTab(const std::shared_ptr<CustomProduct>& product)
    {
        editor_ = openEditor(*host_, product);
        settled();
        server_.clear();
        AlertRecorder::instance().clear();
        return editor_ ? editor_->editProductTableViewController.data() : nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first init(), so the seams and screens are in place
    // before any host starts.
    void initTestCase()
    {
        installUiTestSeams();
        registerEditorsForTests();
        registerScannerScreens();
    }
    void init() { host_ = startInStore(server_); }
    // Destroys the host first and then waits, so work still queued by the closed screens runs out
    // here and not inside the next test. A wait that does not settle fails the test that caused
    // it.
    void cleanup()
    {
        host_.reset();
        QVERIFY(settled());
    }

    // An existing product opens filled, its code and stock fixed, and from then on its record
    // sends a stock of 0; a new one opens empty and open to typing.
    void fieldsAsTheProductOpens()
    {
        auto product = existingProduct();
        EditProductTableViewController* tab = openTab(product);
        QVERIFY(tab);
        QCOMPARE(tab->tfCode->text(), QStringLiteral("RB3025"));
        QVERIFY(!tab->tfCode->isEnabled());
        QVERIFY(!tab->btGenerateCode->isEnabled());
        QCOMPARE(tab->tfName->text(), QStringLiteral("Aviator"));
        QCOMPARE(tab->tfSubfamily->text(), QStringLiteral("Frames / Metal"));
        QCOMPARE(tab->tfProducerLine->text(), QStringLiteral("Sole / Classic"));
        QCOMPARE(tab->tfColor->text(), QStringLiteral("Sole / Gold"));
        QCOMPARE(tab->tfSize->text(), QStringLiteral("58"));
        QCOMPARE(tab->tfBarcode->text(), QStringLiteral("8053672000019"));
        QCOMPARE(tab->tfSalePrice->text(), QStringLiteral("129.90"));
        QCOMPARE(tab->tfAcqPrice->text(), QStringLiteral("60.00"));
        QCOMPARE(tab->tfStock->text(), QStringLiteral("4"));
        QVERIFY(!tab->tfStock->isEnabled());
        QCOMPARE(product->stockQty, std::optional<qint64>(0));
        QCOMPARE(tab->tvDescription->toPlainText(), QStringLiteral("Metal frame"));
        // Filling the fields on opening must not count as an edit, so saving stays off until the
        // user changes something.
        QVERIFY(!editor_->saveButton->isEnabled());
        // The placeholders became captions on the fields' right.
        QCOMPARE(tab->tfName->placeholderText(), QString());
        QVERIFY(producteditor::fieldCaption(tab->tfName));
        QCOMPARE(producteditor::fieldCaption(tab->tfName)->text(), QStringLiteral("Name"));

        // Pairs show only when both names are there.
        auto partial = existingProduct();
        // Takes one name out of each pair and keeps the other. The family and colour names alone
        // are not shown as half a pair: the whole field stays blank.
        partial->productSubfamilyName.reset();
        partial->colorGroupName.reset();
        EditProductTableViewController* second = openTab(partial);
        QCOMPARE(second->tfSubfamily->text(), QString());
        QCOMPARE(second->tfColor->text(), QString());

        auto fresh = std::make_shared<CustomProduct>();
        EditProductTableViewController* empty = openTab(fresh);
        for (QLineEdit* field : std::as_const(empty->fields)) {
            QCOMPARE(field->text(), QString());
            QVERIFY(field->isEnabled());
        }
        QVERIFY(empty->btGenerateCode->isEnabled());
        // The stock field of a new product is blank, yet its record already holds 0 and not an
        // absent value.
        QCOMPARE(fresh->stockQty, std::optional<qint64>(0));
    }

    // Qt Test runs this before typedPricesAndStock and then calls that slot once per row, with
    // init() and cleanup() around each. The field column is the name findWidget looks up; stored
    // is kept as text and turned into a double for the comparison, so one column serves both
    // prices and stock.
    void typedPricesAndStock_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("notice");
        QTest::newRow("a price ends with two decimals") << "tfSalePrice" << "12.3" << "12.30" << "12.3" << "";
        // Keys arrive one at a time: 12.34 is accepted and the final 5 is refused, so the price is
        // cut at two decimals and not rounded.
        QTest::newRow("a third decimal cannot be typed") << "tfAcqPrice" << "12.345" << "12.34" << "12.34" << "";
        QTest::newRow("letters cannot be typed in a price") << "tfSalePrice" << "1a2" << "12.00" << "12" << "";
        QTest::newRow("a stock of 100 is quiet") << "tfStock" << "100" << "100" << "100" << "";
        QTest::newRow("a stock of 101 is very high") << "tfStock" << "101" << "101" << "101"
                                                     << "The stock is very high!";
        // Only the point is refused. The 5 after it still lands, so typing 2.5 leaves 25 in both
        // the field and the record.
        QTest::newRow("a decimal stock cannot be typed") << "tfStock" << "2.5" << "25" << "25" << "";
    }
    void typedPricesAndStock()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, notice);
        auto product = std::make_shared<CustomProduct>();
        EditProductTableViewController* tab = openTab(product);
        auto* edit = findWidget<QLineEdit>(tab, field);
        QVERIFY(edit);
        QTest::keyClicks(edit, typed);
        // Typing alone turns saving on; the user does not have to leave the field first.
        QVERIFY(editor_->saveButton->isEnabled());
        // The end of editing is called by hand because the test never moves the focus away. This
        // is the step that turns a typed 12.3 into the shown 12.30, while the record keeps the
        // number 12.3.
        tab->textFieldDidEndEditing(edit);
        QCOMPARE(edit->text(), shown);
        // Brings the three possible targets to one type. A price that was never stored stays empty
        // and fails the next check; an absent stock becomes -1, which matches no expected value in
        // the table.
        const std::optional<double> value = field == "tfSalePrice" ? product->salePrice
                                            : field == "tfAcqPrice" ? product->acqPrice
                                                                    : std::optional<double>(double(product->stockQty.value_or(-1)));
        QVERIFY(value);
        QCOMPARE(*value, stored.toDouble());
        // Without an expected notice, no alert of any kind may have appeared since openTab cleared
        // the recorder.
        if (notice.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().count(), 0);
        } else {
            QVERIFY(AlertRecorder::instance().last().isNotice());
            QCOMPARE(AlertRecorder::instance().last().message, notice);
        }
    }

    // Text that does not read as a number leaves the record's value; a paste is held to the
    // same rules as typing.
    void unreadableOrPastedTextLeavesTheRecord()
    {
        auto product = std::make_shared<CustomProduct>();
        product->salePrice = 12.5;
        EditProductTableViewController* tab = openTab(product);
        // Gives the field a text and then empties it, so editing ends on text with no number in
        // it. The 12.5 set on the record beforehand must survive.
        tab->tfSalePrice->setText(QStringLiteral("12.5"));
        tab->tfSalePrice->clear();
        tab->textFieldDidEndEditing(tab->tfSalePrice);
        QCOMPARE(product->salePrice, std::optional<double>(12.5));
        // insert() puts the whole text in at once, as a paste does. 1e5 is a valid number in
        // exponent notation, but it is refused whole and the field stays empty, unlike typed keys,
        // where only the bad character is dropped.
        tab->tfSalePrice->insert(QStringLiteral("1e5"));
        QCOMPARE(tab->tfSalePrice->text(), QString());
    }

    // Size and colour need what comes before them; the four list fields take no keyboard.
    void listFieldsNeedWhatComesFirst_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("a size needs the size class") << "tfSize" << "SizeClass is required!";
        QTest::newRow("a colour needs the producer") << "tfColor" << "Producer is required!";
    }
    // Starts from a record with neither size class nor producer. The tab must notice this before
    // it asks the server, so besides the message the test expects no request and no picker. It
    // waits first, so a late request would still be caught.
    void listFieldsNeedWhatComesFirst()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        EditProductTableViewController* tab = openTab(std::make_shared<CustomProduct>());
        auto* edit = findWidget<QLineEdit>(tab, field);
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().message, message);
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(!tab->presentedViewController());
    }

    // The producer and its line, then the colours of the producer's colour group: a new line
    // empties the colour; a typed colour keeps the group's id and has no colour id.
    void producerLineThenColour_data()
    {
        // The groups column is the server's answer to the search for a colour group with the
        // producer's name; groupId is the id the colour list must then be opened with.
        QTest::addColumn<QByteArray>("groups");
        QTest::addColumn<qint64>("groupId");
        QTest::newRow("the producer's colour group") << QByteArray(R"({"value":[{"ColorGroupId":12,"Name":"Sole"}]})")
                                                     << qint64(12);
        QTest::newRow("no group of that name: -1") << QByteArray(R"({"value":[]})") << qint64(-1);
    }
    void producerLineThenColour()
    {
        QFETCH(QByteArray, groups);
        QFETCH(qint64, groupId);
        server_.on("GET", odataPath + "Producers", Reply::json(200, R"({"value":[{"ProducerId":3,"Name":"Sole"}]})"));
        server_.on("GET", odataPath + "ColorGroups", Reply::json(200, groups));
        server_.on("GET", odataPath + "Colors", Reply::json(200, R"({"value":[{"ColorId":5,"Name":"Gold","ColorGroupId":12}]})"));
        auto product = std::make_shared<CustomProduct>();
        // Seeds a colour so that the later check for an absent name proves the new line cleared
        // it, and not merely that it was never set.
        product->colorName = QStringLiteral("Old colour");
        EditProductTableViewController* tab = openTab(product);

        QTest::mouseClick(tab->tfProducerLine, Qt::LeftButton);
        QVERIFY(settled());
        PopupSelectorViewController* picker = presentedPicker(tab);
        QVERIFY(picker);
        QCOMPARE(picker->dataSourceType, QStringLiteral("Producer"));
        QCOMPARE(picker->rowTitles(), QStringList{"Sole"});
        QVERIFY(!picker->shouldBeSearchBarHidden);
        QVERIFY(choose(tab, row<Producer>([](Producer& p) { p.producerId = 3; p.name = QStringLiteral("Sole"); })));
        // The line is handed straight to the tab's selection handler. The tab must still remember
        // the producer chosen just before, since the text and the record below combine both
        // choices.
        tab->popupItemSelected(row<ProducerLine>([](ProducerLine& l) {
                                   l.producerLineId = 31;
                                   l.producerId = 3;
                                   l.name = QStringLiteral("Classic");
                               }),
                               std::nullopt);
        QCOMPARE(tab->tfProducerLine->text(), QStringLiteral("Sole / Classic"));
        QCOMPARE(product->producerId, std::optional<qint64>(3));
        QCOMPARE(product->producerName, std::optional<QString>("Sole"));
        QCOMPARE(product->producerLineId, std::optional<qint64>(31));
        QVERIFY(!product->colorName);
        QVERIFY(editor_->saveButton->isEnabled());

        QTest::mouseClick(tab->tfColor, Qt::LeftButton);
        QVERIFY(settled());
        picker = presentedPicker(tab);
        QVERIFY(picker);
        QCOMPARE(picker->dataSourceType, QStringLiteral("Color"));
        QVERIFY(!picker->shouldBeAddButtonHidden);
        // The test for a value comes first so that an empty parentItem is never read. The picker
        // must carry the group id itself, as a qint64.
        QCOMPARE(picker->parentItem.has_value() && std::get<qint64>(*picker->parentItem) == groupId, true);
        // The fake server answers by path and returns the same colour whatever the filter, so the
        // filter is checked on the request itself: it ends in 12 for the found group and in -1
        // when there is none.
        QVERIFY(odataTargets(server_).contains(QStringLiteral("Colors?$orderby=Name&$filter=ColorGroupId eq %1").arg(groupId)));
        QVERIFY(choose(tab, QStringLiteral("Rose")));
        QCOMPARE(tab->tfColor->text(), QStringLiteral("Rose"));
        QCOMPARE(product->colorName, std::optional<QString>("Rose"));
        QCOMPARE(product->colorGroupId, std::optional<qint64>(groupId));
        QCOMPARE(product->colorGroupName, std::optional<QString>("Sole"));
        QVERIFY(!product->colorId);

        // A colour row, unlike a typed name, brings its own id, so colorId is filled again after
        // the typed Rose had left it empty.
        tab->popupItemSelected(row<Color>([](Color& c) {
                                   c.colorId = 5;
                                   c.colorGroupId = 12;
                                   c.name = QStringLiteral("Gold");
                               }),
                               std::nullopt);
        // After a choice the field shows the colour's name alone, whereas a product opened with
        // both names shows the pair, as in Sole / Gold.
        QCOMPARE(tab->tfColor->text(), QStringLiteral("Gold"));
        QCOMPARE(product->colorId, std::optional<qint64>(5));
    }

    // The family, then its subfamily: the family's size class and VAT follow from the server.
    void familyThenSubfamilyBringsSizeClassAndVat()
    {
        server_.on("GET", odataPath + "ProductFamilies", Reply::json(200, R"({"value":[{"ProductFamilyId":7,"Name":"Frames"}]})"));
        server_.on("GET", odataPath + "SizeClasses", Reply::json(200, R"({"value":[{"SizeClassId":5,"Name":"CLB"}]})"));
        server_.on("GET", odataPath + "Vats", Reply::json(200, R"({"value":[{"VatId":2,"Code":"22","Name":"VAT 22%"}]})"));
        server_.on("GET", odataPath + "Sizes", Reply::json(200, R"({"value":[{"SizeId":9,"Code":"52","SizeClassId":5}]})"));
        auto product = std::make_shared<CustomProduct>();
        EditProductTableViewController* tab = openTab(product);
        QTest::mouseClick(tab->tfSubfamily, Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(presentedPicker(tab)->dataSourceType, QStringLiteral("Family"));
        // The family row carries only the ids 5 and 2. The names CLB and VAT 22%, and the code 22,
        // can reach the record only through the SizeClasses and Vats replies.
        QVERIFY(choose(tab, row<ProductFamily>([](ProductFamily& f) {
                           f.productFamilyId = 7;
                           f.name = QStringLiteral("Frames");
                           f.sizeClassId = 5;
                           f.vatId = 2;
                       })));
        tab->popupItemSelected(row<ProductSubfamily>([](ProductSubfamily& s) {
                                   s.productSubfamilyId = 71;
                                   s.productFamilyId = 7;
                                   s.name = QStringLiteral("Metal");
                               }),
                               std::nullopt);
        // The size class and VAT are fetched after the choice, so their fields may be read only
        // once those replies are in.
        QVERIFY(settled());
        QCOMPARE(tab->tfSubfamily->text(), QStringLiteral("Frames / Metal"));
        QCOMPARE(product->productFamilyId, std::optional<qint64>(7));
        QCOMPARE(product->productFamilyName, std::optional<QString>("Frames"));
        QCOMPARE(product->productSubfamilyId, std::optional<qint64>(71));
        QCOMPARE(product->sizeClassId, std::optional<qint64>(5));
        QCOMPARE(product->sizeClassName, std::optional<QString>("CLB"));
        QCOMPARE(product->vatCode, std::optional<QString>("22"));
        QCOMPARE(product->vatName, std::optional<QString>("VAT 22%"));
        QVERIFY(odataTargets(server_).contains("SizeClasses?$filter=SizeClassId eq 5"));
        QVERIFY(odataTargets(server_).contains("Vats?$filter=VatId eq 2"));

        // Now the sizes of that class open.
        QTest::mouseClick(tab->tfSize, Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(presentedPicker(tab)->rowTitles(), QStringList{"52"});
        QVERIFY(choose(tab, row<Size>([](Size& s) {
                           s.sizeId = 9;
                           s.code = QStringLiteral("52");
                       })));
        QCOMPARE(tab->tfSize->text(), QStringLiteral("52"));
        QCOMPARE(product->sizeId, std::optional<qint64>(9));
    }

    void failedListsSayNoConnection_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("producers") << "tfProducerLine" << odataPath + "Producers";
        QTest::newRow("families") << "tfSubfamily" << odataPath + "ProductFamilies";
        QTest::newRow("sizes") << "tfSize" << odataPath + "Sizes";
        QTest::newRow("colour group") << "tfColor" << odataPath + "ColorGroups";
        QTest::newRow("colours") << "tfColor" << odataPath + "Colors";
    }
    void failedListsSayNoConnection()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, path);
        // This good reply must be registered before the failing one. In the colour group row both
        // use the same path and the later registration wins; in the colours row the group must be
        // found first, so that the failure hits the colour list.
        server_.on("GET", odataPath + "ColorGroups", Reply::json(200, R"({"value":[{"ColorGroupId":12,"Name":"Sole"}]})"));
        server_.on("GET", path, Reply::closeWithoutAnswer());
        auto product = std::make_shared<CustomProduct>();
        // The size class and the producer's name get the clicks past the checks for required
        // fields, so that the requests really go out.
        product->sizeClassId = 5;
        product->producerName = QStringLiteral("Sole");
        EditProductTableViewController* tab = openTab(product);
        QTest::mouseClick(findWidget<QLineEdit>(tab, field), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QVERIFY(!presentedPicker(tab));
        // A list that failed to load is not an edit, so saving stays off.
        QVERIFY(!editor_->saveButton->isEnabled());
    }

    // One number per screen, and only a number that came counts: a message is shown and the
    // next tap asks again; a tap while the question is out does nothing.
    void productCodeFromTheProgressive_data()
    {
        QTest::addColumn<Reply>("first");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("alert");
        // Counts the requests since the tab opened: 1 means the number already received was used
        // again, 2 means the server was asked once more. The two quick clicks at the start count
        // as the first tap.
        QTest::addColumn<int>("requestsAfterSecondTap");
        // The number is padded with zeros to at least four digits, so 7 gives 0007, while 12345 is
        // longer than that and is not cut.
        QTest::newRow("7 is ART0007") << Reply::json(200, R"({"ResultCode":7})") << "ART0007" << "" << 1;
        QTest::newRow("1234 is ART1234") << Reply::json(200, R"({"ResultCode":1234})") << "ART1234" << "" << 1;
        QTest::newRow("12345 stays whole") << Reply::json(200, R"({"ResultCode":12345})") << "ART12345" << "" << 1;
        QTest::newRow("a message only asks again")
            << Reply::json(200, R"({"ResultMessage":"Numbering closed"})") << "" << "Numbering closed" << 2;
        QTest::newRow("nothing asks again") << Reply::json(200, "{}") << "" << "" << 2;
    }
    void productCodeFromTheProgressive()
    {
        QFETCH(Reply, first);
        QFETCH(QString, code);
        QFETCH(QString, alert);
        QFETCH(int, requestsAfterSecondTap);
        server_.on("GET", kProgressivePath, first);
        auto product = std::make_shared<CustomProduct>();
        EditProductTableViewController* tab = openTab(product);
        tab->btGenerateCode->click();
        // Clicked again before the event loop can deliver the reply, so this tap falls while the
        // first question is still out and must add no request.
        tab->btGenerateCode->click();
        QVERIFY(settled());
        QCOMPARE(requestsTo(server_, kProgressivePath), 1);
        QCOMPARE(odataTargets(server_).first(), QStringLiteral("GetNextProgressiveAndIncrement?StoreId=12&TableName='ProductCode'"));
        QCOMPARE(tab->tfCode->text(), code);
        // An absent code is read as an empty text, so the rows that bring no number compare equal
        // whether or not the record holds a value.
        QCOMPARE(product->code.value_or(QString()), code);
        QCOMPARE(editor_->saveButton->isEnabled(), !code.isEmpty());
        if (!alert.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Not allowed"));
            QCOMPARE(AlertRecorder::instance().last().message, alert);
        }
        // The user changes the code; the next tap puts the server's back, or asks again.
        tab->tfCode->setText(QStringLiteral("MINE"));
        // The record is set by hand because setText() does not emit textEdited as a user's typing
        // would.
        product->code = QStringLiteral("MINE");
        // Replaces the first reply with 42 to tell the two paths apart. After a first answer of 7
        // the tap restores ART0007 and 42 is never fetched; after an answer without a number it
        // asks again and gets ART0042.
        server_.on("GET", kProgressivePath, Reply::json(200, R"({"ResultCode":42})"));
        tab->btGenerateCode->click();
        QVERIFY(settled());
        QCOMPARE(requestsTo(server_, kProgressivePath), requestsAfterSecondTap);
        QCOMPARE(tab->tfCode->text(), code.isEmpty() ? QStringLiteral("ART0042") : code);
        QCOMPARE(product->code, std::optional<QString>(tab->tfCode->text()));
    }

    // The server's barcode, or the camera's: either replaces a typed one; an empty reply
    // changes nothing.
    void barcodeGeneratedOrScanned()
    {
        server_.on("GET", odataPath + "GenerateBarcode", Reply::json(200, R"({"value":"2000000000015"})"));
        auto product = std::make_shared<CustomProduct>();
        EditProductTableViewController* tab = openTab(product);
        tab->btBarcodeGenerate->click();
        QVERIFY(settled());
        QCOMPARE(odataTargets(server_).first(), QStringLiteral("GenerateBarcode?BarcodeTypeId=1&StyleId=1&IsDefault=true"));
        QCOMPARE(tab->tfBarcode->text(), QStringLiteral("2000000000015"));
        QCOMPARE(product->barcode, std::optional<QString>("2000000000015"));

        server_.on("GET", odataPath + "GenerateBarcode", Reply::json(200, R"({"value":""})"));
        tab->btBarcodeGenerate->click();
        QVERIFY(settled());
        QCOMPARE(product->barcode, std::optional<QString>("2000000000015"));

        tab->btBarcodeScanner->click();
        flushEvents();
        QVERIFY(qobject_cast<ScannerViewController*>(host_->top()));
        // Stands in for the camera by calling the tab's handler directly. The handler must also
        // close the scanner, which is why the editor is expected on top again afterwards.
        tab->codeScanned(QStringLiteral("8001234567890"), {});
        QVERIFY(settled());
        QCOMPARE(host_->top(), editor_.data());
        QCOMPARE(tab->tfBarcode->text(), QStringLiteral("8001234567890"));
        QCOMPARE(product->barcode, std::optional<QString>("8001234567890"));
    }

    // Section headers alternate purple and green.
    void sectionHeadersAlternate()
    {
        EditProductTableViewController* tab = openTab(std::make_shared<CustomProduct>());
        // Guards the loop below, which reads three headers. Sections 0 and 2 are purple and
        // section 1 is green.
        QVERIFY(tab->tableView->sectionCount() >= 3);
        for (int section = 0; section < 3; ++section) {
            QLabel* header = tab->tableView->header(section);
            QCOMPARE(header->height(), 25);
            QCOMPARE(header->palette().color(QPalette::Window).name(),
                     section % 2 ? QStringLiteral("#00801a") : QStringLiteral("#800080"));
            QCOMPARE(header->text(), QStringList({"Product", "Classification", "Barcode"}).at(section));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated .moc has to be included after it
// for the slots to be found and run.
BREVAN_TEST(EditProductTableTests)

#include "EditProductTableTests.moc"
