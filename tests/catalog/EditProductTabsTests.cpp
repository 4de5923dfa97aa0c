// The product editor's other three tabs: the flags and measures of more info, the features of
// the family with their values, and the attributes chosen from the server's lists.
#include "ProductEditorTestSupport.h"
#include "TestRegistry.h"

#include "platform/Stepper.h"
#include "platform/Switch.h"
#include "records/StoreSetupRecords.h"

#include <QUrl>

using namespace editor_testing;

namespace {
// These paths serve twice: as the key under which the fake server answers, and as the key by which
// the tests count or pick out requests. Both sides compare the path alone, without the query, so
// one constant covers every filter.
const QByteArray kFeaturesPath = odataPath + "Features";
const QByteArray kProductFeaturesPath = odataPath + "WSProductsGetFeaturesForProduct";
const QByteArray kResourcePath = odataPath + "GetCustomResource";
// Features 4 and 6 come back in this order, and the tests rely on it: row 0 of the features tab is
// Shape and row 1 is Rim.
const QByteArray kTwoFeatures = R"({"value":[{"FeatureId":4,"Name":"Shape"},{"FeatureId":6,"Name":"Rim"}]})";

// The labels of the generic attributes, each answered on its own name.
void answerAttributeLabels(FakeHttpServer& server, const QList<int>& unanswered = {})
{
    // The handler runs long after this function has returned, so it captures the list by value; a
    // captured reference to the default argument would dangle.
    server.onRequest(
        [](const FakeHttpServer::Request& request) { return request.path == kResourcePath; },
        [unanswered](const FakeHttpServer::Request& request) {
            // The name sits between quotes in the query, so the target is decoded before it is
            // searched. For n = 5 the text looked for is Name='ProductAttribute5', and the answer
            // is "Label 5".
            const QString target = QUrl::fromPercentEncoding(request.target);
            for (int n = 0; n < 10; ++n) {
                if (target.contains(QStringLiteral("Name='ProductAttribute%1'").arg(n)))
                    return unanswered.contains(n) ? FakeHttpServer::Reply::json(200, "{}")
                                                  : FakeHttpServer::Reply::json(
                                                        200, QStringLiteral(R"({"value":"Label %1"})").arg(n).toUtf8());
            }
            // Any other resource name gets a 404. An unanswered label differs from that: it is a
            // 200 whose body has no value, so the request succeeds and only the label is missing.
            return FakeHttpServer::Reply::withStatus(404);
        });
}
}

// The name an attribute's field shows: its caption, or nothing.
QString attributeName(const EditProductAttributesTableViewController* tab, int n)
{
    // The caption can be null, so it is checked before it is read. A field without a caption and
    // one with an empty caption both give an empty string.
    const QLabel* caption = producteditor::fieldCaption(tab->attribute[n]);
    return caption ? caption->text() : QString();
}

// Drives the product editor through its tab buttons against a fake HTTP server. Each test prepares
// answers and a record, opens the editor on that record with open(), moves with selectTab(), and
// then checks three things: what the widgets show, what was written into the shared record, and
// which requests went out. init() builds a fresh host with default answers for the features and
// the labels, so a test that needs other answers registers them before the tab that asks is
// selected.
class EditProductTabsTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Made anew for every test and reset in cleanup(). The server is declared before it and so
    // outlives it on destruction, while the editor is held by a QPointer, which turns null by
    // itself once the editor is deleted.
    std::unique_ptr<CatalogueHost> host_;
    QPointer<EditProductTabBarViewController> editor_;

    // The record is passed as a shared pointer and the test keeps its own copy, which is how it
    // can read what the tabs write without asking the editor.
    void open(const std::shared_ptr<CustomProduct>& product)
    {
        editor_ = openEditor(*host_, product);
        settled();
    }
    // Clicks the real button, so the switch takes the same path as a user's. Index 0 is the
    // product tab, 1 features, 2 attributes and 3 more info. The result is the base type: callers
    // cast it, and a wrong index shows up as a null cast. The outcome of settled() is not
    // returned, so tests that depend on it check it again themselves.
    ViewController* selectTab(int index)
    {
        QTest::mouseClick(editor_->tabButton(index), Qt::LeftButton);
        flushEvents();
        settled();
        return editor_->selectedViewController();
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test.
    void initTestCase()
    {
        installUiTestSeams();
        registerEditorsForTests();
    }
    // Qt Test runs this before each test and again before each row of a data-driven one, so no row
    // sees the host of the row before it.
    void init()
    {
        host_ = startInStore(server_);
        server_.on("GET", kFeaturesPath, Reply::json(200, kTwoFeatures));
        answerAttributeLabels(server_);
    }
    // The host goes first, then the wait: whatever its removal leaves pending must finish here, or
    // it would run on into the next test. Qt Test calls this after a failed test too.
    void cleanup()
    {
        host_.reset();
        QVERIFY(settled());
    }

    // ---- More info -----------------------------------------------------------------------

    void newProductsFlags()
    {
        // The record is left just as its constructor makes it, so the states expected below are
        // the defaults for a product on which nobody has set a flag.
        auto product = std::make_shared<CustomProduct>();
        open(product);
        auto* tab = qobject_cast<EditProductMoreInfoTableViewController*>(selectTab(3));
        QVERIFY(tab);
        const QList<QPair<Switch*, bool>> expected{
            {tab->isPriceChangedRequired, false}, {tab->isManualVoucher, false}, {tab->hasSerialNumber, false},
            {tab->medicalDevice, false},          {tab->isSensitive, false},     {tab->isReplenishable, true},
            {tab->isReorderable, true},           {tab->isNickelFree, false},    {tab->isEnabled, true},
            {tab->posSaleEnabled, true},          {tab->woSaleEnabled, true},    {tab->outOfStockEnabled, true},
            {tab->isDiscountEnabled, true},
        };
        // The switch's object name is the failure message, as the line number would be the same
        // for all thirteen.
        for (const auto& [control, on] : expected)
            QVERIFY2(control->isOn() == on, qPrintable(control->objectName()));

        // The switch named isEnabled is the sync flag, and only that.
        QTest::mouseClick(tab->isEnabled, Qt::LeftButton);
        // The switch started on, so one click stores false. The sale and discount flags must still
        // hold true, which shows the click reached one field only, and that single change is
        // enough to enable saving.
        QCOMPARE(product->isSyncEnabled, std::optional<bool>(false));
        QCOMPARE(product->isPosSaleEnabled, std::optional<bool>(true));
        QCOMPARE(product->isDiscountEnabled, std::optional<bool>(true));
        QVERIFY(editor_->saveButton->isEnabled());
    }

    // A step shows the value with a decimal and stores it truncated; coming back shows the
    // record's whole number; measures never stepped stay absent.
    void steppersWriteTheirMeasures()
    {
        // No measure is set on this record, so the steppers start from zero and each expected
        // number is simply the sum of the steps made.
        auto product = std::make_shared<CustomProduct>();
        open(product);
        auto* tab = qobject_cast<EditProductMoreInfoTableViewController*>(selectTab(3));
        // Three steps of one from zero: the field reads 3.0 and the record holds 3.
        for (int i = 0; i < 3; ++i)
            tab->stepperVolume->incrementButton()->click();
        QCOMPARE(tab->tfVolumeInCm3->text(), QStringLiteral("3.0"));
        QCOMPARE(product->volumeInCm3, std::optional<qint64>(3));
        // A fractional step tells truncation from rounding: one step gives 2.5, the field shows
        // 2.5 and the record gets 2, where rounding up would have given 3.
        tab->stepperWeight->stepValue = 2.5;
        tab->stepperWeight->increment();
        QCOMPARE(tab->tfWeightInGrams->text(), QStringLiteral("2.5"));
        QCOMPARE(product->weightInGrams, std::optional<qint64>(2));
        // The reorder quantity was never stepped, so it must stay absent and not become zero.
        QVERIFY(!product->minReorderQty);
        // Leaving and returning makes the tab fill its fields from the record again. The half gram
        // that was only on screen is gone: 2.5 becomes 2, and 3.0 becomes 3.
        selectTab(0);
        selectTab(3);
        QCOMPARE(tab->tfVolumeInCm3->text(), QStringLiteral("3"));
        QCOMPARE(tab->tfWeightInGrams->text(), QStringLiteral("2"));
        // The fields take no typing.
        QTest::mouseClick(tab->tfMinReorderQty, Qt::LeftButton);
        // A click on an editable field would give it the focus; here the stepper is the way to
        // change the value.
        QVERIFY(!tab->tfMinReorderQty->hasFocus());
        // The stepped form keeps one decimal even for a whole number, unlike the text shown for a
        // stored value.
        QCOMPARE(EditProductMoreInfoTableViewController::steppedValueText(250), QStringLiteral("250.0"));
    }

    void existingProductsMeasuresAndFlags()
    {
        // Sets one measure and two flags and leaves the weight absent, so that filled and empty
        // values are checked on the same tab.
        auto product = existingProduct();
        product->volumeInCm3 = 250;
        product->isNickelFree = true;
        product->isSyncEnabled = false;
        open(product);
        auto* tab = qobject_cast<EditProductMoreInfoTableViewController*>(selectTab(3));
        QCOMPARE(tab->tfVolumeInCm3->text(), QStringLiteral("250"));
        // The stepper must start from the stored value as well as the field; otherwise the first
        // step would count from zero and overwrite 250.
        QCOMPARE(tab->stepperVolume->value(), 250.0);
        // An absent measure shows as empty text, not as 0.
        QCOMPARE(tab->tfWeightInGrams->text(), QString());
        QVERIFY(tab->isNickelFree->isOn());
        QVERIFY(!tab->isEnabled->isOn());
        // Filling the controls from the record must not count as an edit, so saving stays disabled
        // until the user changes something.
        QVERIFY(!editor_->saveButton->isEnabled());
    }

    // ---- Features ------------------------------------------------------------------------

    // An existing product's values and its family's features come side by side; leaving and
    // coming back asks for nothing again and keeps the values.
    void existingProductsFeatures()
    {
        // The product has a value for feature 4 only. Feature 6 belongs to the family but has no
        // value, which gives one filled row and one empty row.
        server_.on("GET", kProductFeaturesPath,
                   Reply::json(200, R"({"value":[{"ProductFeatureId":1,"FeatureId":4,"FeatureName":"Shape",)"
                                    R"("FeatureValueId":41,"FeatureValue":"Round"}]})"));
        auto product = existingProduct();
        open(product);
        auto* tab = qobject_cast<EditProductFeaturesTableViewController*>(selectTab(1));
        QVERIFY(tab);
        QVERIFY(settled());
        // The header joins the family and subfamily names with a dash; the family stands alone
        // when the subfamily has no name, as pickedValuesGoIntoTheRecord() checks.
        QCOMPARE(tab->header()->text(), QStringLiteral("Frames - Metal"));
        QCOMPARE(tab->cells().size(), 2);
        QCOMPARE(tab->cells().at(0)->tfCustomText->text(), QStringLiteral("Round"));
        QCOMPARE(tab->cells().at(1)->tfCustomText->text(), QString());
        QCOMPARE(producteditor::fieldCaption(tab->cells().at(1)->tfCustomText)->text(), QStringLiteral("Rim"));
        // The features are asked for by family or subfamily, here 7 and 71, so that those set on
        // either level are listed together.
        QVERIFY(odataTargets(server_).contains(
            QStringLiteral("Features?$expand=FeatureValues&$orderby=SortIndex&$filter=ProductFamilyId eq 7 or ProductSubfamilyId eq 71")));
        // Rows come from the family's features, entries from the product's values. The empty Rim
        // row must not add an entry to the record.
        QCOMPARE(product->featuresForProduct.size(), 1);

        selectTab(0);
        selectTab(1);
        // Still one request after coming back: with the subfamily unchanged, the list already
        // loaded is used again.
        QCOMPARE(requestsTo(server_, kFeaturesPath), 1);
        QCOMPARE(product->featuresForProduct.size(), 1);

        // Another subfamily empties the values and lists its own features; a failed list keeps
        // the old rows on screen.
        product->productSubfamilyId = 72;
        // The connection is now dropped for the new list. The values must be emptied all the same,
        // since they belong to the old subfamily, while the two rows stay because nothing came to
        // replace them.
        server_.on("GET", kFeaturesPath, Reply::closeWithoutAnswer());
        selectTab(0);
        selectTab(1);
        QVERIFY(product->featuresForProduct.isEmpty());
        QCOMPARE(tab->cells().size(), 2);
        // The request must have gone out with subfamily 72, which shows that the rows stayed
        // because the list failed and not because no list was asked for.
        QVERIFY(odataTargets(server_).contains(
            QStringLiteral("Features?$expand=FeatureValues&$orderby=SortIndex&$filter=ProductFamilyId eq 7 or ProductSubfamilyId eq 72")));
    }

    // The product's values and the family's features come back in either order; each fills
    // only its own part.
    void productValuesAndFeaturesInEitherOrder_data()
    {
        QTest::addColumn<bool>("valuesFirst");
        QTest::newRow("the product's values first") << true;
        QTest::newRow("the family's features first") << false;
    }
    void productValuesAndFeaturesInEitherOrder()
    {
        QFETCH(bool, valuesFirst);
        // Both answers are held back, so the test decides which of the two the client receives
        // first.
        server_.on("GET", kProductFeaturesPath,
                   Reply::json(200, R"({"value":[{"FeatureId":4,"FeatureValueId":41,"FeatureValue":"Round"}]})").hold());
        server_.on("GET", kFeaturesPath, Reply::json(200, kTwoFeatures).hold());
        auto product = existingProduct();
        open(product);
        // The button is clicked directly because selectTab() also waits for things to settle, and
        // they cannot while both answers are held.
        QTest::mouseClick(editor_->tabButton(1), Qt::LeftButton);
        QTRY_COMPARE(server_.heldCount(), 2);
        // The two requests may arrive in either order, so the index to release depends on which
        // came first. If the features came first and the values are wanted first, the flags differ
        // and index 1 is released; if they agree, index 0 is.
        const bool valuesCameFirst = server_.requests().first().path == kProductFeaturesPath;
        QVERIFY(server_.releaseHeld(valuesFirst == valuesCameFirst ? 0 : 1));
        // Once one answer is gone the other is the only one left, at index 0 whichever was
        // released before.
        QTRY_COMPARE(server_.heldCount(), 1);
        QVERIFY(server_.releaseHeld(0));
        QVERIFY(settled());
        auto* tab = editor_->editProductFeaturesTableViewController.data();
        // Both orders must end alike: one entry, two rows, and the value matched to its feature by
        // id.
        QCOMPARE(product->featuresForProduct.size(), 1);
        QCOMPARE(tab->cells().size(), 2);
        QCOMPARE(tab->cells().at(0)->tfCustomText->text(), QStringLiteral("Round"));
    }

    // The ten labels answered newest first still title their own fields.
    void labelsInAnyOrder()
    {
        // Drops the immediate label answers given by init(), so that the held ones below are the
        // ones used.
        server_.clear();
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == kResourcePath; },
                          [](const FakeHttpServer::Request& request) {
                              const QString target = QUrl::fromPercentEncoding(request.target);
                              // Takes the text after the word ProductAttribute and keeps its first
                              // character: from ProductAttribute7' that is 7. One character is
                              // enough because the labels run from 0 to 9.
                              const int n = target.section(QStringLiteral("ProductAttribute"), 1, 1).left(1).toInt();
                              return FakeHttpServer::Reply::json(200, QStringLiteral(R"({"value":"Label %1"})").arg(n).toUtf8()).hold();
                          });
        open(std::make_shared<CustomProduct>());
        QTest::mouseClick(editor_->tabButton(2), Qt::LeftButton);
        // The client asks on six connections at most: the last held is answered first, then
        // the next ones come.
        for (int released = 0; released < 10; ++released) {
            // Each pass waits for at least one held request and releases exactly one, so ten
            // passes answer the ten labels. Waiting for a fixed number would stall, as the number
            // held at once changes along the way.
            QTRY_VERIFY(server_.heldCount() > 0);
            QVERIFY(server_.releaseHeld(server_.heldCount() - 1));
        }
        QVERIFY(settled());
        // Each label carries the number from its own request, so an answer put on the wrong field
        // would show here as a wrong digit.
        auto* tab = editor_->editProductAttributesTableViewController.data();
        for (int n = 0; n < 10; ++n)
            QCOMPARE(attributeName(tab, n), QStringLiteral("Label %1").arg(n));
    }

    // A failed first list does not wipe a product's values: only a change of family does.
    void aFailedFirstListKeepsTheValues()
    {
        // The list fails on the very first load, when there is no earlier family to compare with.
        // That must not be taken for a change of family, which would empty the product's values.
        server_.on("GET", kFeaturesPath, Reply::closeWithoutAnswer());
        server_.on("GET", kProductFeaturesPath,
                   Reply::json(200, R"({"value":[{"FeatureId":4,"FeatureValueId":41,"FeatureValue":"Round"}]})"));
        auto product = existingProduct();
        open(product);
        selectTab(1);
        QVERIFY(settled());
        QCOMPARE(product->featuresForProduct.size(), 1);
    }

    // A value for a feature without an entry adds one; a second value changes that entry.
    void pickedValuesGoIntoTheRecord()
    {
        // One value is offered, for feature 6, so the picker must show a single row and the choice
        // can only be that one.
        server_.on("GET", odataPath + "FeatureValues",
                   Reply::json(200, R"({"value":[{"FeatureValueId":61,"FeatureId":6,"Value":"Full"}]})"));
        auto product = completeNewProduct();
        // Without a subfamily name the header must be the family's name alone, with no dash after
        // it.
        product->productSubfamilyName.reset();
        open(product);
        auto* tab = qobject_cast<EditProductFeaturesTableViewController*>(selectTab(1));
        QVERIFY(settled());
        QCOMPARE(tab->header()->text(), QStringLiteral("Frames"));
        FeaturesCustomCell* rim = tab->cells().at(1);
        QTest::mouseClick(rim->tfCustomText, Qt::LeftButton);
        QVERIFY(settled());
        // The values are asked for by feature, and only the visible ones.
        QVERIFY(odataTargets(server_).contains(QStringLiteral("FeatureValues?$orderby=SortIndex&$filter=FeatureId eq 6 and IsVisible eq true")));
        PopupSelectorViewController* picker = presentedPicker(tab);
        QVERIFY(picker);
        // The kind tells the picker what it lists, while the title is the feature's own name.
        QCOMPARE(picker->dataSourceType, QStringLiteral("Feature Values"));
        QCOMPARE(picker->title(), QStringLiteral("Rim"));
        QCOMPARE(picker->rowTitles(), QStringList{"Full"});
        QVERIFY(choose(tab, picker->dataSource->first()));
        // The rows are made again as the tab shows once more.
        rim = tab->cells().at(1);
        QCOMPARE(rim->tfCustomText->text(), QStringLiteral("Full"));
        // The record had no entry for Rim, so the choice adds one. It has no ProductFeatureId,
        // unlike the entries a server answer brings, and takes the feature's id and name along
        // with the value's id.
        QCOMPARE(product->featuresForProduct.size(), 1);
        const auto entry = product->featuresForProduct.first();
        QVERIFY(!entry->productFeatureId);
        QCOMPARE(entry->featureId, std::optional<qint64>(6));
        QCOMPARE(entry->featureName, std::optional<QString>("Rim"));
        QCOMPARE(entry->featureValueId, std::optional<qint64>(61));
        QVERIFY(editor_->saveButton->isEnabled());

        // A second value for the same feature 6, handed straight to the tab without going through
        // the picker.
        auto other = std::make_shared<FeatureValues>();
        other->featureId = 6;
        other->featureValueId = 62;
        other->value = QStringLiteral("Half");
        tab->featureValueSelected(rim->feature, other);
        // The count stays at one, and the entry read before the call now holds 62 and Half: the
        // existing object was changed in place, not replaced by a new one.
        QCOMPARE(product->featuresForProduct.size(), 1);
        QCOMPARE(entry->featureValueId, std::optional<qint64>(62));
        QCOMPARE(entry->featureValue, std::optional<QString>("Half"));
    }

    // ---- Attributes ----------------------------------------------------------------------

    // Ten labels asked side by side; each answer titles its own field, a missing one none.
    void attributeLabelsFromTheServer()
    {
        // Registers the labels again with number 3 left out: its answer succeeds but holds no
        // value.
        server_.clear();
        answerAttributeLabels(server_, {3});
        open(std::make_shared<CustomProduct>());
        auto* tab = qobject_cast<EditProductAttributesTableViewController*>(selectTab(2));
        QVERIFY(tab);
        QVERIFY(settled());
        // Exactly one request per label, so none is repeated and the missing one is not asked for
        // again.
        QCOMPARE(requestsTo(server_, kResourcePath), 10);
        for (int n = 0; n < 10; ++n)
            QCOMPARE(attributeName(tab, n), n == 3 ? QString() : QStringLiteral("Label %1").arg(n));
        // The language in the query is the one held by StateController, so the expected text is
        // built from it and not written out.
        QVERIFY(odataTargets(server_).contains(
            QStringLiteral("GetCustomResource?Name='ProductAttribute5'&Category='General'&LanguageISOCode='%1'")
                .arg(StateController::shared().languageCode)));
    }

    void whatTheFieldsShow_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("a new product shows VAT and size class only") << false;
        QTest::newRow("an existing product shows every value") << true;
    }
    void whatTheFieldsShow()
    {
        QFETCH(bool, existing);
        auto product = existing ? existingProduct() : completeNewProduct();
        // The three names are set on both kinds of product. The new one therefore has a supplier,
        // an attribute and a theme in its record, and its empty fields show that the tab leaves
        // them out and not that there was nothing to show.
        product->supplierName = QStringLiteral("Ottica Sud");
        product->attribute5Name = QStringLiteral("Large");
        product->themeName = QStringLiteral("Summer");
        open(product);
        auto* tab = qobject_cast<EditProductAttributesTableViewController*>(selectTab(2));
        // Compared with the record and not with a fixed text, as the two kinds of product may hold
        // different VAT names; an absent name must give an empty field.
        QCOMPARE(tab->tfVat->text(), product->vatName.value_or(QString()));
        QCOMPARE(tab->tfSizeClass->text(), QStringLiteral("CLB"));
        QCOMPARE(tab->tfSupplier->text(), existing ? QStringLiteral("Ottica Sud") : QString());
        QCOMPARE(tab->attribute[5]->text(), existing ? QStringLiteral("Large") : QString());
        QCOMPARE(tab->tfTheme->text(), existing ? QStringLiteral("Summer") : QString());
    }

    // Each list field opens its picker as the table says; the display-only fields nothing.
    void listsOpenTheirPickers_data()
    {
        // Each row names the field's object name, the path and body of its list, and then what the
        // picker must have: its kind, its title, and whether the search bar and the add button are
        // shown.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("searchShown");
        QTest::addColumn<bool>("addShown");
        QTest::newRow("size class") << "tfSizeClass" << odataPath + "SizeClasses"
                                    << QByteArray(R"({"value":[{"SizeClassId":5,"Name":"CLB"}]})") << "SizeClass"
                                    << "Size Classes" << true << false;
        QTest::newRow("VAT") << "tfVat" << odataPath + "Vats" << QByteArray(R"({"value":[{"VatId":2,"Code":"22","Name":"VAT 22%"}]})")
                             << "Vat" << "Vats" << true << false;
        QTest::newRow("season") << "tfSeason" << odataPath + "Seasons" << QByteArray(R"({"value":[{"SeasonId":1,"Name":"Summer"}]})")
                                << "Season" << "Seasons" << true << false;
        // Supplier and material offer the add button and no search bar, the reverse of the other
        // rows. These are the two whose typed names choicesWriteTheRecord() tries out.
        QTest::newRow("supplier") << "tfSupplier" << odataPath + "Companies"
                                  << QByteArray(R"({"value":[{"CompanyId":8,"Name":"Ottica Sud"}]})") << "Supplier"
                                  << "Suppliers" << false << true;
        QTest::newRow("material") << "tfMaterial" << odataPath + "Materials"
                                  << QByteArray(R"({"value":[{"MaterialId":3,"Name":"Acetate"}]})") << "Material"
                                  << "Materials" << false << true;
        // The title is the label the server gave for the field, not the name of the kind.
        QTest::newRow("attribute 5 with its label") << "attribute5" << odataPath + "ProductAttributes5"
                                                    << QByteArray(R"({"value":[{"ProductAttribute5Id":55,"Name":"Large","Code":"L"}]})")
                                                    << "Product Attribute5" << "Label 5" << true << false;
        // Label 3 is left unanswered in the test, so the title falls back to the name of the kind.
        QTest::newRow("attribute 3 without a label") << "attribute3" << odataPath + "ProductAttributes3"
                                                     << QByteArray(R"({"value":[{"ProductAttribute3Id":33,"Name":"Matt"}]})")
                                                     << "Product Attribute3" << "Product Attribute3" << true << false;
    }
    void listsOpenTheirPickers()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, list);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(bool, searchShown);
        QFETCH(bool, addShown);
        server_.clear();
        answerAttributeLabels(server_, {3});
        server_.on("GET", path, Reply::json(200, list));
        auto product = std::make_shared<CustomProduct>();
        open(product);
        auto* tab = qobject_cast<EditProductAttributesTableViewController*>(selectTab(2));
        QVERIFY(settled());
        // The field is found by its object name, which lets one test body serve every row.
        QTest::mouseClick(findWidget<QLineEdit>(tab, field), Qt::LeftButton);
        // Some lists load without the progress overlay: wait for the picker itself.
        QTRY_VERIFY_WITH_TIMEOUT(presentedPicker(tab), 15000);
        QVERIFY(settled());
        PopupSelectorViewController* picker = presentedPicker(tab);
        QVERIFY(picker);
        QCOMPARE(picker->dataSourceType, kind);
        QCOMPARE(picker->title(), title);
        // The picker's flags say what is hidden and the table says what is shown, hence the
        // negation.
        QCOMPARE(picker->shouldBeSearchBarHidden, !searchShown);
        QCOMPARE(picker->shouldBeAddButtonHidden, !addShown);
        QCOMPARE(picker->rowTitles().size(), 1);
        QVERIFY(choose(tab, picker->dataSource->first()));
        // The choice must reach both the field's text and the save button, whichever list it came
        // from.
        QVERIFY(!findWidget<QLineEdit>(tab, field)->text().isEmpty());
        QVERIFY(editor_->saveButton->isEnabled());
    }

    // What a choice writes: the VAT's code and name only, an attribute's three fields, a typed
    // supplier or material without an id.
    void choicesWriteTheRecord()
    {
        auto product = std::make_shared<CustomProduct>();
        open(product);
        auto* tab = qobject_cast<EditProductAttributesTableViewController*>(selectTab(2));
        // A row picked from a list is recognised by its own type, so the second argument stays
        // empty. It is needed only for typed text, further down.
        tab->attributePicked(row<Vat>([](Vat& v) {
                                 v.vatId = 2;
                                 v.code = QStringLiteral("22");
                                 v.name = QStringLiteral("VAT 22%");
                             }),
                             std::nullopt);
        QCOMPARE(product->vatCode, std::optional<QString>("22"));
        QCOMPARE(product->vatName, std::optional<QString>("VAT 22%"));
        tab->attributePicked(row<ProductAttribute5>([](ProductAttribute5& a) {
                                 a.id = 55;
                                 a.name = QStringLiteral("Large");
                                 a.code = QStringLiteral("L");
                             }),
                             std::nullopt);
        QCOMPARE(product->attribute5Id, std::optional<qint64>(55));
        QCOMPARE(product->attribute5Name, std::optional<QString>("Large"));
        QCOMPARE(product->attribute5Code, std::optional<QString>("L"));
        // The key is expected with its doubled letter, exactly as written here. The test fixes
        // that spelling in the JSON, so changing it in the record changes what is sent.
        QCOMPARE(toJSONObject(*product).value("Aattribute5Id").toInteger(), 55);
        QCOMPARE(tab->attribute[5]->text(), QStringLiteral("Large"));
        // An id is set first so that its removal can be seen. Typing a name must drop it, or the
        // record would pair the new name with supplier 8.
        product->supplierId = 8;
        tab->attributePicked(QStringLiteral("New Optics"), PickerObject(std::type_index(typeid(Company))));
        QVERIFY(!product->supplierId);
        QCOMPARE(product->supplierName, std::optional<QString>("New Optics"));
        QCOMPARE(tab->tfSupplier->text(), QStringLiteral("New Optics"));
        // Plain text does not say which field it is for, so the type passed beside it does:
        // Company leads to the supplier and Material to the material.
        tab->attributePicked(QStringLiteral("Wood"), PickerObject(std::type_index(typeid(Material))));
        QCOMPARE(product->materialName, std::optional<QString>("Wood"));
        QVERIFY(!product->materialId);
        QVERIFY(editor_->saveButton->isEnabled());
    }

    void failuresAndDisplayOnlyFields()
    {
        server_.on("GET", odataPath + "Companies", Reply::closeWithoutAnswer());
        open(std::make_shared<CustomProduct>());
        auto* tab = qobject_cast<EditProductAttributesTableViewController*>(selectTab(2));
        QVERIFY(settled());
        // Opening the tab has already asked for the labels. The record of requests and the alerts
        // are emptied here, so that the checks below see only what the clicks cause.
        server_.clear();
        AlertRecorder::instance().clear();
        QTest::mouseClick(tab->tfTheme, Qt::LeftButton);
        QTest::mouseClick(tab->tfProductType, Qt::LeftButton);
        QVERIFY(settled());
        // Neither display-only field may ask the server for a list, and the theme field must not
        // take the focus either.
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(!tab->tfTheme->hasFocus());
        QTest::mouseClick(tab->tfSupplier, Qt::LeftButton);
        QVERIFY(settled());
        // The failed supplier list ends in an alert, opens no picker, and leaves the record
        // unchanged, so there is still nothing to save.
        QCOMPARE(AlertRecorder::instance().last().title, QStringLiteral("No network connection!"));
        QVERIFY(!presentedPicker(tab));
        QVERIFY(!editor_->saveButton->isEnabled());
    }

    // Every tab of a new and of an existing product, in English and Italian: the coloured
    // headers show, and the first section's header reads its localized title.
    void tabsAsTheUserSeesThem_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("existing");
        QTest::newRow("en, new") << "en" << false;
        QTest::newRow("en, existing") << "en" << true;
        QTest::newRow("it, existing") << "it" << true;
    }
    void tabsAsTheUserSeesThem()
    {
        QFETCH(QString, language);
        QFETCH(bool, existing);
        // Set before the editor is opened, so that its texts are made in this language.
        Localization::setLanguage(language);
        server_.on("GET", kProductFeaturesPath,
                   Reply::json(200, R"({"value":[{"FeatureId":4,"FeatureValueId":41,"FeatureValue":"Round"}]})"));
        std::shared_ptr<CustomProduct> product = existing ? existingProduct() : completeNewProduct();
        if (existing) {
            // Fills fields on the attributes and more info tabs, so that captions, borders and
            // widths are checked with text in place and not only on empty fields.
            product->attribute0Name = QStringLiteral("Titanio");
            product->attribute9Name = QStringLiteral("Collezione primavera");
            product->volumeInCm3 = 250;
            product->weightInGrams = 32;
            product->minReorderQty = 2;
        }
        open(product);
        // In the order of the tab buttons, since the same index selects the tab and names its
        // picture, as in product-editor-moreinfo-existing-en.
        const char* const names[] = {"product", "features", "attributes", "moreinfo"};
        for (int index = 0; index < 4; ++index) {
            ViewController* tab = selectTab(index);
            QVERIFY(settled());
            // The labels may reach their captions a little later, and the picture must not be
            // taken before that, so the last one is waited for.
            if (auto* attributes = qobject_cast<EditProductAttributesTableViewController*>(tab))
                QTRY_COMPARE(attributeName(attributes, 9), QStringLiteral("Label 9"));
            const QString name = QStringLiteral("product-editor-%1-%2-%3").arg(names[index], existing ? "existing" : "new", language);
            const QImage picture = grabToImage(host_->navigation(), name);
            auto* header = tab->findChild<QLabel*>(QStringLiteral("sectionHeader0"));
            QVERIFY(header);
            QVERIFY(header->isVisible());
            // Samples the picture two pixels in from the header's corner, where the background
            // shows, and accepts a colour near purple and not only the exact one.
            QVERIFY(isNear(colourIn(picture, host_->navigation(), header, QPoint(2, 2)), QColor(128, 0, 128)));
            if (index == 2)
                QCOMPARE(header->text(), language == "it" ? QStringLiteral("Acquisto") : QStringLiteral("Purchase"));
            auto* table = tab->findChild<producteditor::EditorTable*>();
            if (!table)
                continue; // the features' own list
            // Every control whole in its row; the fields in sight with their bottom border.
            QVERIFY2(rowFaults(table).isEmpty(), qPrintable(rowFaults(table).join(QStringLiteral("; "))));
            const QList<QLineEdit*> fields = table->findChildren<QLineEdit*>();
            // Borders are looked for in the grabbed picture and not in the widgets' settings, so a
            // border that is set but covered by something else still counts as missing.
            QVERIFY2(bordersDrawn(picture, host_->navigation(), table).isEmpty(),
                     qPrintable(bordersDrawn(picture, host_->navigation(), table).join(QStringLiteral("; "))));
            // Every filled field keeps its name in sight.
            QVERIFY2(uncaptionedFields(fields).isEmpty(), qPrintable(uncaptionedFields(fields).join(QStringLiteral("; "))));
            if (auto* attributes = qobject_cast<EditProductAttributesTableViewController*>(tab); attributes && existing) {
                QCOMPARE(attributes->attribute[0]->text(), QStringLiteral("Titanio"));
                QCOMPARE(producteditor::fieldCaption(attributes->attribute[0])->text(), QStringLiteral("Label 0"));
                QCOMPARE(producteditor::fieldCaption(attributes->attribute[9])->text(), QStringLiteral("Label 9"));
            }
            if (auto* moreInfo = qobject_cast<EditProductMoreInfoTableViewController*>(tab)) {
                for (const auto& [stepper, value] : {std::pair<Stepper*, QLineEdit*>{moreInfo->stepperVolume, moreInfo->tfVolumeInCm3},
                                                     {moreInfo->stepperWeight, moreInfo->tfWeightInGrams},
                                                     {moreInfo->stepperReorderQty, moreInfo->tfMinReorderQty}}) {
                    // One control at the row's end: its buttons side by side; the value takes
                    // the rest of the row.
                    const QRect minus(stepper->decrementButton()->mapTo(stepper->parentWidget(), QPoint(0, 0)),
                                      stepper->decrementButton()->size());
                    const QRect plus(stepper->incrementButton()->mapTo(stepper->parentWidget(), QPoint(0, 0)),
                                     stepper->incrementButton()->size());
                    // QRect::right() is the last pixel inside, so touching buttons differ by one:
                    // if minus covers 0 to 31 and plus starts at 32, the difference is 1. Anything
                    // larger is a gap.
                    QVERIFY2(plus.left() - minus.right() <= 1, qPrintable(stepper->objectName()));
                    QCOMPARE(plus.top(), minus.top());
                    // Leaves a margin of 16 pixels: in a row 400 wide the last pixel of the
                    // stepper is 383, and 384 to 399 stay free.
                    QCOMPARE(stepper->geometry().right(), stepper->parentWidget()->width() - 17);
                    QVERIFY(value->geometry().right() < stepper->geometry().left());
                    // Guards against the value being squeezed: it must be more than three times as
                    // wide as the stepper.
                    QVERIFY(value->width() > 3 * stepper->width());
                    if (existing)
                        QVERIFY(!value->text().isEmpty());
                }
                QCOMPARE(producteditor::fieldCaption(moreInfo->tfMinReorderQty)->text(), localized("Minimum reorder quantity"));
            }
            // Scrolled to its end, the last row clear of the window's edge.
            QVERIFY(endsClearOfTheBottom(table));
            // A second picture, because scrolling brings other fields into sight and their borders
            // could not be checked in the first.
            const QImage end = grabToImage(host_->navigation(), name + QStringLiteral("-end"));
            QVERIFY2(bordersDrawn(end, host_->navigation(), table).isEmpty(),
                     qPrintable(bordersDrawn(end, host_->navigation(), table).join(QStringLiteral("; "))));
        }
        // The language is a static setting that outlasts this row, so English is put back for the
        // tests that follow.
        Localization::setLanguage(QStringLiteral("en"));
    }
};

BREVAN_TEST(EditProductTabsTests)

#include "EditProductTabsTests.moc"
