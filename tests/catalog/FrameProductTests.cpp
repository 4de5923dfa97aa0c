// The frame editor: its checks before a save, the save and the copy, the code and barcode, the
// lists behind its fields (the producer's from the cache), the caliber from the "CLB" sizes, and
// the walk to the next empty field.
#include "ProductEditorTestSupport.h"
#include "TestRegistry.h"

#include "catalog/FrameProductTableViewController.h"
#include "catalog/ProductFamilyViewController.h"
#include "platform/NavigationItem.h"
#include "records/StoreSetupRecords.h"
#include "ui/ScannerViewController.h"

#include <QPushButton>

using namespace editor_testing;

namespace {
// The canned replies to a save are registered on this path. It sits under the engine prefix, while
// the lists, the code number and the generated barcode are asked under the OData prefix.
const QByteArray kFrameSavePath = enginePath + "CustomProduct";
}

// The tests drive a real editor screen against a fake server. A test registers its replies, opens
// the frame, acts through keys, clicks or direct calls of the screen's handlers, lets the work
// settle, and then compares the fields, the record in productFrame, the recorded alerts and the
// requests the server saw. The alert recorder and the language are shared by the whole process, so
// openFrame clears the first and the look test puts back the second.
class FrameProductTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Owns the running store session with its screens. It is made in init and dropped in cleanup,
    // so a frame pointer returned by openFrame must not be kept beyond its test.
    std::unique_ptr<CatalogueHost> host_;

    // Opens the editor with family 7 already on its record, as the families screen would leave it.
    // The saved ProductFamilyId and the filter of the subfamily list are later compared with this
    // 7.
    FrameProductTableViewController* openFrame()
    {
        auto* frame = host_->open<FrameProductTableViewController>(QStringLiteral("frameProductTableViewController"),
                                                                   [](FrameProductTableViewController* screen) {
                                                                       screen->productFrame->productFamilyId = 7;
                                                                       screen->productFrame->productFamilyName =
                                                                           QStringLiteral("Frames");
                                                                   });
        // What the opening itself asks for has to end before the two clears below, or its requests
        // and alerts would be counted as the test's own.
        settled();
        // This forgets the requests seen so far but keeps the registered replies: tests register
        // theirs before calling openFrame and still get them answered afterwards.
        server_.clear();
        // typedValues expects a count of exactly one alert, so nothing from an earlier data row
        // may remain in the shared recorder.
        AlertRecorder::instance().clear();
        return frame;
    }
    // Sets the text without the end-editing call that the typing tests make. A save after this
    // helper can therefore pass its checks only if they look at the fields themselves.
    static void fill(QLineEdit* field, const QString& text)
    {
        field->setText(text);
    }

private Q_SLOTS:
    // Qt Test runs this once before the first test. The screens must be registered by then,
    // because host_->open finds them by their identifier strings.
    void initTestCase()
    {
        installUiTestSeams();
        registerEditorsForTests();
        registerScannerScreens();
    }
    // Runs before each test and again before each data row, so a row starts with a newly started
    // store session and no screen left from the row before.
    void init() { host_ = startInStore(server_); }
    void cleanup()
    {
        // The screens go first and the wait comes second, so that work still under way when they
        // are destroyed ends here and does not run into the next test.
        host_.reset();
        QVERIFY(settled());
    }

    // The families screen gives the editor's own record the frame family.
    void theFamiliesScreenOpensItOnItsOwnRecord()
    {
        // The id and name in this reply are what the editor must show: 7 and "Frames" come back in
        // the title and on the record below.
        server_.on("GET", odataPath + "ProductFamilies",
                   Reply::json(200, R"({"value":[{"ProductFamilyId":7,"Code":"MNT","Name":"Frames"}]})"));
        auto* families = host_->open<ProductFamilyViewController>(QStringLiteral("productViewFamilyUserControl"),
                                                                  [](ProductFamilyViewController* screen) {
                                                                      screen->setProperty("isSlideButtonEnabled", true);
                                                                  });
        QVERIFY(settled());
        // The families have to be loaded before this call, since the editor takes its family from
        // them; hence the settled check just above.
        families->openFrameEditor();
        flushEvents();
        auto* frame = qobject_cast<FrameProductTableViewController*>(host_->top());
        QVERIFY(frame);
        QCOMPARE(frame->title(), QStringLiteral("Frames"));
        QCOMPARE(frame->productFrame->productFamilyId, std::optional<qint64>(7));
        QCOMPARE(frame->productFrame->productFamilyName, std::optional<QString>("Frames"));
        QCOMPARE(frame->tfSalePrice->placeholderText(), QStringLiteral("€"));
        QCOMPARE(frame->navigationItem()->leftBarButtonItem()->title(), QStringLiteral("Cancel"));
        QVERIFY(frame->saveButton->isEnabled());
    }

    // The checks read the fields: code, name, then colour and caliber only with a barcode.
    void whatASaveNeeds_data()
    {
        // The five texts are matched to the fields by position, so their order must stay the same
        // as in the list of fields built in whatASaveNeeds.
        QTest::addColumn<QStringList>("filled"); // code, name, barcode, colour, caliber
        QTest::addColumn<QString>("message");
        // Everything except the code is filled, which shows that the code alone is enough to stop
        // a save. The next row leaves four fields empty and expects only the name's message, which
        // fixes the order of the checks.
        QTest::newRow("no code, all else there") << QStringList{"", "Round", "200", "Gold", "52"} << "Code is required!";
        QTest::newRow("no name") << QStringList{"ART0001", "", "", "", ""} << "Name is required!";
        // An empty message stands for a save that goes through. With no barcode the two later
        // checks are skipped, although colour and caliber are both empty.
        QTest::newRow("no barcode: no colour, no caliber needed") << QStringList{"ART0001", "Round", "", "", ""} << "";
        QTest::newRow("a barcode needs the colour") << QStringList{"ART0001", "Round", "200", "", ""} << "Colour is required!";
        QTest::newRow("then the caliber") << QStringList{"ART0001", "Round", "200", "Gold", ""} << "Caliber is required!";
        QTest::newRow("everything") << QStringList{"ART0001", "Round", "200", "Gold", "52"} << "";
    }
    // One body serves both outcomes: it fills the five fields, triggers Save, and then tells a
    // sent save from a refused one by whether the row names a message.
    void whatASaveNeeds()
    {
        QFETCH(QStringList, filled);
        QFETCH(QString, message);
        server_.on("POST", kFrameSavePath, Reply::json(200, R"({"ResultCode":0})"));
        FrameProductTableViewController* frame = openFrame();
        const QList<QLineEdit*> fields{frame->tfCode, frame->tfName, frame->tfBarcode, frame->tfColor, frame->tfEye};
        for (int i = 0; i < fields.size(); ++i)
            fill(fields.at(i), filled.at(i));
        frame->saveButton->trigger();
        QVERIFY(settled());
        // A save that passes sends one request and ends in the question about duplicating. A
        // refused one shows its message and sends nothing, so the check has to come before the
        // request.
        if (message.isEmpty()) {
            QCOMPARE(savedProducts(server_).size(), 1);
            QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Do you want to duplicate this product"));
        } else {
            QCOMPARE(AlertRecorder::instance().last().message, message);
            QVERIFY(savedProducts(server_).isEmpty());
        }
    }

    // "Yes" keeps form and record for a second save of the same data; taps while the save is
    // out add nothing; "No" closes.
    void savedFramesCanBeSavedAgain()
    {
        server_.on("POST", kFrameSavePath, Reply::json(200, R"({"ResultCode":0})"));
        FrameProductTableViewController* frame = openFrame();
        // Real key presses followed by the end-editing call take the road of a user, which moves
        // the text from the field into the record that is saved.
        QTest::keyClicks(frame->tfCode, QStringLiteral("ART0001"));
        frame->textFieldDidEndEditing(frame->tfCode);
        QTest::keyClicks(frame->tfName, QStringLiteral("Round"));
        frame->textFieldDidEndEditing(frame->tfName);
        frame->saveButton->trigger();
        // No events run between the two triggers, so the first save is still unanswered here. The
        // count of one below shows that the second tap was dropped and not queued.
        frame->saveButton->trigger();
        QVERIFY(settled());
        QCOMPARE(savedProducts(server_).size(), 1);
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("Brevan"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Yes")));
        // Nothing is typed again before this save. The whole bodies are then compared, so a field
        // lost or changed by the first save or by "Yes" would show up.
        frame->saveButton->trigger();
        QVERIFY(settled());
        const QList<QJsonObject> saved = savedProducts(server_);
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0), saved.at(1));
        QCOMPARE(saved.at(0).value("ProductCode").toString(), QStringLiteral("ART0001"));
        QCOMPARE(saved.at(0).value("ProductFamilyId").toInteger(), 7);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("No")));
        QVERIFY(settled());
        QVERIFY(host_->top() != frame);
    }

    // Nothing disables the frame's Save: Cancel always asks; "No" stays, "Yes" leaves unsaved.
    void cancelAlwaysAsks()
    {
        FrameProductTableViewController* frame = openFrame();
        // Nothing has been typed at this point, and the question still comes: it does not depend
        // on there being changes.
        frame->navigationItem()->leftBarButtonItem()->trigger();
        QCOMPARE(AlertRecorder::instance().last().message,
                 QStringLiteral("Are you sure you want to cancel? All changes will be lost!"));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("No")));
        QCOMPARE(host_->top(), frame);
        // The question is asked anew after "No", so the first answer must leave the Cancel button
        // working.
        frame->navigationItem()->leftBarButtonItem()->trigger();
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Yes")));
        QVERIFY(settled());
        QVERIFY(host_->top() != frame);
        QVERIFY(savedProducts(server_).isEmpty());
    }

    // The field is given by its object name, and "stored" is a double for prices and stock alike,
    // so that one test body can serve the three fields.
    void typedValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("notice");
        QTest::newRow("12.5 shows 12.50") << "tfSalePrice" << "12.5" << "12.50" << 12.5 << false;
        // The extra digit is dropped, not rounded: rounding 1.239 would give 1.24, while both the
        // field and the record must hold 1.23.
        QTest::newRow("no third decimal") << "tfAcqPrice" << "1.239" << "1.23" << 1.23 << false;
        // This row and the next sit on both sides of the limit: 100 passes in silence, 101 is
        // stored as well but brings the notice.
        QTest::newRow("a stock of 100") << "tfStockQty" << "100" << "100" << 100.0 << false;
        QTest::newRow("a stock of 101") << "tfStockQty" << "101" << "101" << 101.0 << true;
    }
    void typedValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        QFETCH(bool, notice);
        FrameProductTableViewController* frame = openFrame();
        auto* edit = findWidget<QLineEdit>(frame, field);
        // Key presses reach the field one at a time, so whatever it does to single characters
        // while typing takes part in the test; setText would go past that.
        QTest::keyClicks(edit, typed);
        frame->textFieldDidEndEditing(edit);
        QCOMPARE(edit->text(), shown);
        // A reference, not a copy: the second comparison, made after the field was emptied, reads
        // the record as it is then.
        const CustomProduct& record = *frame->productFrame;
        // A missing value reads as -1, which no row expects, so a record that was not filled fails
        // the comparison and does not pass as zero.
        const double value = field == "tfSalePrice"  ? record.salePrice.value_or(-1)
                             : field == "tfAcqPrice" ? record.acqPrice.value_or(-1)
                                                     : double(record.stockQty.value_or(-1));
        QCOMPARE(value, stored);
        QCOMPARE(AlertRecorder::instance().count() == 1 && AlertRecorder::instance().last().message == "The stock is very high!",
                 notice);
        // Emptied afterwards, the record keeps the value.
        edit->clear();
        frame->textFieldDidEndEditing(edit);
        QCOMPARE(field == "tfSalePrice" ? record.salePrice.value_or(-1)
                 : field == "tfAcqPrice" ? record.acqPrice.value_or(-1)
                                         : double(record.stockQty.value_or(-1)),
                 stored);
    }

    // One number per screen: a later tap puts it back into a changed field.
    void codeAndBarcode()
    {
        // The reply holds just the number. The expected "ART0042" shows what the screen adds: the
        // prefix, and zeros up to four digits.
        server_.on("GET", odataPath + "GetNextProgressiveAndIncrement", Reply::json(200, R"({"ResultCode":42})"));
        server_.on("GET", odataPath + "GenerateBarcode", Reply::json(200, R"({"value":"2000000000015"})"));
        FrameProductTableViewController* frame = openFrame();
        frame->btGenerateCode->click();
        QVERIFY(settled());
        QCOMPARE(frame->tfCode->text(), QStringLiteral("ART0042"));
        frame->tfCode->setText(QStringLiteral("MINE"));
        // The typed "MINE" is replaced by the same code. As the request count below stays at one,
        // the number must come from the screen's memory and not from a second call, which would
        // use up another number.
        frame->btGenerateCode->click();
        QVERIFY(settled());
        QCOMPARE(frame->tfCode->text(), QStringLiteral("ART0042"));
        QCOMPARE(frame->productFrame->code, std::optional<QString>("ART0042"));
        QCOMPARE(requestsTo(server_, odataPath + "GetNextProgressiveAndIncrement"), 1);

        frame->btBarcodeGenerator->click();
        QVERIFY(settled());
        QCOMPARE(frame->productFrame->barcode, std::optional<QString>("2000000000015"));
        frame->btBarcodeScanner->click();
        flushEvents();
        QVERIFY(qobject_cast<ScannerViewController*>(host_->top()));
        // The test calls the handler itself, as no camera is involved, and passes an empty second
        // argument. Afterwards the frame is on top again, so handling the code also closes the
        // scanner.
        frame->codeScanned(QStringLiteral("8001234567890"), {});
        QVERIFY(settled());
        QCOMPARE(host_->top(), frame);
        QCOMPARE(frame->tfBarcode->text(), QStringLiteral("8001234567890"));
        QCOMPARE(frame->productFrame->barcode, std::optional<QString>("8001234567890"));
    }

    // The producer's list comes from the cache once filled; every other list is asked again.
    void listsAndTheirPickers()
    {
        server_.on("GET", odataPath + "Producers", Reply::json(200, R"({"value":[{"ProducerId":3,"Code":"SO","Name":"Sole"}]})"));
        server_.on("GET", odataPath + "ProductAttributes0", Reply::json(200, R"({"value":[{"ProductAttribute0Id":1,"Name":"18"}]})"));
        FrameProductTableViewController* frame = openFrame();
        // Two rounds over the same two fields make the cache visible: after four openings the
        // producers were asked once and the bridge attributes twice.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(frame->tfProducerAndLine, Qt::LeftButton);
            QVERIFY(settled());
            PopupSelectorViewController* picker = presentedPicker(frame);
            QVERIFY(picker);
            QCOMPARE(picker->dataSourceType, QStringLiteral("Producer"));
            QCOMPARE(picker->title(), QStringLiteral("Producers"));
            // The picker has to be gone before the next click, or presentedPicker could still find
            // the old one and the type check would look at the wrong list.
            frame->dismiss(false);
            flushEvents();
            QTest::mouseClick(frame->tfBridge, Qt::LeftButton);
            QVERIFY(settled());
            picker = presentedPicker(frame);
            QVERIFY(picker);
            QCOMPARE(picker->dataSourceType, QStringLiteral("Bridge"));
            QVERIFY(picker->shouldBeSearchBarHidden);
            frame->dismiss(false);
            flushEvents();
        }
        QCOMPARE(requestsTo(server_, odataPath + "Producers"), 1);
        QCOMPARE(requestsTo(server_, odataPath + "ProductAttributes0"), 2);
    }

    // The colour needs a line; a new line empties it; a typed colour keeps the group's id.
    void colourFollowsTheLine()
    {
        // Both lists are empty on purpose. Without a colour group to take an id from, the screen
        // uses -1, which is then seen in the filter of the colour request and on the record.
        server_.on("GET", odataPath + "ColorGroups", Reply::json(200, R"({"value":[]})"));
        server_.on("GET", odataPath + "Colors", Reply::json(200, R"({"value":[]})"));
        FrameProductTableViewController* frame = openFrame();
        QTest::mouseClick(frame->tfColor, Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().message, QStringLiteral("Producer is required!"));
        // The choices are handed straight to itemSelected, without a picker. The producer comes
        // before its line, as in use: the line's name then takes over the field, while the
        // producer's code "SO" stays on the record.
        frame->itemSelected(row<Producer>([](Producer& p) {
                                p.name = QStringLiteral("Sole");
                                p.code = QStringLiteral("SO");
                            }),
                            std::nullopt);
        frame->itemSelected(row<ProducerLine>([](ProducerLine& l) {
                                l.producerId = 3;
                                l.producerLineId = 31;
                                l.name = QStringLiteral("Classic");
                            }),
                            std::nullopt);
        QCOMPARE(frame->tfProducerAndLine->text(), QStringLiteral("Classic"));
        QCOMPARE(frame->productFrame->producerCode, std::optional<QString>("SO"));
        QTest::mouseClick(frame->tfColor, Qt::LeftButton);
        QVERIFY(settled());
        QVERIFY(odataTargets(server_).contains("Colors?$orderby=Name&$filter=ColorGroupId eq -1"));
        // "Rose" is in no list, since the server returned none, so this is the typed case: the
        // record gets the name and group -1, but no colour id.
        QVERIFY(choose(frame, QStringLiteral("Rose")));
        QCOMPARE(frame->productFrame->colorGroupId, std::optional<qint64>(-1));
        QCOMPARE(frame->productFrame->colorName, std::optional<QString>("Rose"));
        QVERIFY(!frame->productFrame->colorId);
        // The second line needs no producer or id here. Its selection alone must empty both the
        // colour field and the colour name on the record, as a colour belongs to the line it was
        // chosen for.
        frame->itemSelected(row<ProducerLine>([](ProducerLine& l) { l.name = QStringLiteral("Sport"); }), std::nullopt);
        QCOMPARE(frame->tfColor->text(), QString());
        QVERIFY(!frame->productFrame->colorName);
    }

    // The three replies separate three outcomes: a picker, an alert, or neither. That is why
    // opening and alerting are two columns and not one.
    void caliberFromTheFirstSizeClass_data()
    {
        QTest::addColumn<QByteArray>("classes");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("alert");
        // Two classes come back and the first one counts: the record must end with class 5 and
        // "CLB", not with 6 and "CLB2".
        QTest::newRow("the first class's sizes") << QByteArray(R"({"value":[{"SizeClassId":5,"Name":"CLB"},{"SizeClassId":6,"Name":"CLB2"}]})")
                                                 << true << false;
        QTest::newRow("no class is no connection") << QByteArray(R"({"value":[]})") << false << true;
        // The class has an id but no name. The walk through the requests stops quietly, without a
        // picker and without an alert.
        QTest::newRow("a class without a name opens nothing") << QByteArray(R"({"value":[{"SizeClassId":5}]})") << false
                                                               << false;
    }
    void caliberFromTheFirstSizeClass()
    {
        QFETCH(QByteArray, classes);
        QFETCH(bool, opens);
        QFETCH(bool, alert);
        server_.on("GET", odataPath + "SizeClasses", Reply::json(200, classes));
        server_.on("GET", odataPath + "Sizes", Reply::json(200, R"({"value":[{"SizeId":9,"Code":"52","SizeClassId":5}]})"));
        FrameProductTableViewController* frame = openFrame();
        QTest::mouseClick(frame->tfEye, Qt::LeftButton);
        QVERIFY(settled());
        // The classes are asked before the sizes, because the class that is found decides which
        // sizes belong in the picker.
        QVERIFY(odataTargets(server_).first().startsWith("SizeClasses?"));
        QVERIFY(odataTargets(server_).first().contains("CLB"));
        QCOMPARE(presentedPicker(frame) != nullptr, opens);
        QCOMPARE(AlertRecorder::instance().count() > 0, alert);
        if (!opens)
            return;
        QCOMPARE(presentedPicker(frame)->title(), QStringLiteral("Calibers"));
        // One choice fills several places: the field, the label under the measures, and the
        // record, which takes the class name and class id 5 as well as the size's own id 9.
        QVERIFY(choose(frame, presentedPicker(frame)->dataSource->first()));
        QCOMPARE(frame->tfEye->text(), QStringLiteral("52"));
        QCOMPARE(frame->lfIMGEye->text(), QStringLiteral("52"));
        QCOMPARE(frame->productFrame->sizeClassName, std::optional<QString>("CLB"));
        QCOMPARE(frame->productFrame->sizeClassId, std::optional<qint64>(5));
        QCOMPARE(frame->productFrame->sizeId, std::optional<qint64>(9));
    }

    // Return walks on to the next empty field of its group; a list field on the way opens its
    // list; a group's end closes the keyboard. A choice walks on once its picker has closed.
    void walkToTheNextEmptyField()
    {
        server_.on("GET", odataPath + "Companies", Reply::json(200, R"({"value":[{"CompanyId":8,"Name":"Ottica Sud"}]})"));
        server_.on("GET", odataPath + "ProductSubfamilies",
                   Reply::json(200, R"({"value":[{"ProductSubfamilyId":71,"ProductFamilyId":7,"Name":"Metal"}]})"));
        server_.on("GET", odataPath + "Materials", Reply::json(200, R"({"value":[{"MaterialId":3,"Name":"Acetate"}]})"));
        FrameProductTableViewController* frame = openFrame();
        // The empty entries end the groups. With 20 entries and gaps at 5, 11, 15 and 19, the
        // groups hold 5, 5, 3 and 3 fields, 16 in all. A field added to the form shifts these
        // positions.
        QCOMPARE(frame->fields.size(), 20);
        for (int end : {5, 11, 15, 19})
            QVERIFY(!frame->fields.at(end));
        // Filling these three leaves the supplier as the one empty field after the code in the
        // first group, so a single Return has to pass over three fields.
        frame->tfName->setText(QStringLiteral("Round"));
        frame->tfBarcode->setText(QStringLiteral("200"));
        frame->tfProducerAndLine->setText(QStringLiteral("Classic"));
        frame->textFieldShouldReturn(frame->tfCode);
        QVERIFY(settled());
        // Code, then name and barcode filled, line filled: the supplier's list opens.
        QCOMPARE(frame->currentTextField.data(), frame->tfSupplier.data());
        QCOMPARE(presentedPicker(frame)->dataSourceType, QStringLiteral("Supplier"));
        // The choice fills the supplier and starts the walk again. The next entry is the gap at
        // position 5, so the walk ends there and does not go on into the second group.
        QVERIFY(choose(frame, presentedPicker(frame)->dataSource->first()));
        QVERIFY(settled());
        // The group ends after the supplier: nothing more opens.
        QVERIFY(!presentedPicker(frame));
        QCOMPARE(frame->tfSupplier->text(), QStringLiteral("Ottica Sud"));

        // The second walk starts from a list field in another group. Choosing the subfamily must
        // lead on to the material, whose list opens without a click.
        QTest::mouseClick(frame->tfLensType, Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(presentedPicker(frame)->dataSourceType, QStringLiteral("ProductSufamily"));
        QVERIFY(choose(frame, presentedPicker(frame)->dataSource->first()));
        QVERIFY(settled());
        QCOMPARE(frame->productFrame->productSubfamilyId, std::optional<qint64>(71));
        // The material, next and empty, opens its own list.
        PopupSelectorViewController* next = presentedPicker(frame);
        QVERIFY(next);
        QCOMPARE(next->dataSourceType, QStringLiteral("Material"));
        QVERIFY(odataTargets(server_).contains("ProductSubfamilies?$filter=ProductFamilyId eq 7 &$orderby=Name"));
    }

    // The form in English and Italian: its four groups under coloured headers, its labels
    // localized, the chosen caliber repeated under the measures.
    void theFormAsTheUserSeesIt_data()
    {
        addLanguageRows();
    }
    void theFormAsTheUserSeesIt()
    {
        QFETCH(QString, language);
        // The language is set before the screen is opened, so that its labels are made in the
        // language under test.
        Localization::setLanguage(language);
        FrameProductTableViewController* frame = openFrame();
        frame->itemSelected(row<Size>([](Size& s) { s.code = QStringLiteral("52"); }), std::nullopt);
        frame->tfName->setText(QStringLiteral("Round"));
        const QImage picture = grabToImage(host_->navigation(), QStringLiteral("frame-editor-") + language);
        QCOMPARE(frame->tableView->sectionCount(), 4);
        // A point two pixels in from the header's corner shows its background and stays clear of
        // the caption.
        QVERIFY(isNear(colourIn(picture, host_->navigation(), frame->tableView->header(1), QPoint(2, 2)), QColor(0, 128, 26)));
        QCOMPARE(frame->lfEye->text(), language == "it" ? QStringLiteral("Calibro") : QStringLiteral("Caliber"));
        QCOMPARE(frame->lfIMGEye->text(), QStringLiteral("52"));
        // Every control whole in its row, each caption on its field's text line; the name's
        // field with its bottom border, the code's button with its rounded corners.
        QVERIFY2(rowFaults(frame->tableView).isEmpty(), qPrintable(rowFaults(frame->tableView).join(QStringLiteral("; "))));
        // The sample is the middle of the lowest pixel row, where the border is drawn. The
        // tolerance of 12 allows for small differences in how the line is painted.
        QVERIFY(isNear(colourIn(picture, host_->navigation(), frame->tfName, QPoint(frame->tfName->width() / 2, frame->tfName->height() - 1)),
                       QColor(0xC7, 0xC7, 0xCC), 12));
        // With rounded corners the corner pixel shows what lies behind the button, so it must
        // differ from a pixel near the middle of the bottom edge. With square corners the two
        // would match.
        QVERIFY(!isNear(colourIn(picture, host_->navigation(), frame->btGenerateCode, QPoint(0, frame->btGenerateCode->height() - 1)),
                        colourIn(picture, host_->navigation(), frame->btGenerateCode, QPoint(frame->btGenerateCode->width() / 2,
                                                                                             frame->btGenerateCode->height() - 2)),
                        12));
        // Scrolled to its end, the last row clear of the window's edge.
        QVERIFY(endsClearOfTheBottom(frame->tableView));
        // A second picture, taken after the table was scrolled to its end, keeps the lower rows
        // that the first one may not show.
        grabToPng(host_->navigation(), QStringLiteral("frame-editor-end-") + language);
        // The language is shared by the process, and other tests compare English texts.
        Localization::setLanguage(QStringLiteral("en"));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file: without
// it the code moc generates for the class would not be compiled, and linking would fail.
BREVAN_TEST(FrameProductTests)

#include "FrameProductTests.moc"
