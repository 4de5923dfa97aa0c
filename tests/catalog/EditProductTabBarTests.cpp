// The product editor's container: its four tabs over one record, the guard in front of the
// features, the required fields in their order, the code check of a new product, the save's
// replies and the way out.
#include "ProductEditorTestSupport.h"
#include "TestRegistry.h"

#include "platform/NavigationItem.h"
#include "platform/TabBarItem.h"

using namespace editor_testing;

namespace {
// These paths carry no query. Replies are registered and requests are counted by path alone, so
// the filter of the code check has to be read from the full target, through odataTargets.
const QByteArray kCodeCheckPath = odataPath + "WSProductInfo";
const QByteArray kSavePath = enginePath + "CustomProduct";
// An OData reply with no rows. It serves twice: for the code check it means no product has the
// code yet, and in init() it means the product has no feature values.
const QByteArray kCodeFree = R"({"value":[]})";
const QByteArray kValuesPath = odataPath + "WSProductsGetFeaturesForProduct";
// One feature value as the store returns it. The tests recognise it in the posted body by its
// FeatureValueId of 41, under FeaturesForProduct.
const QByteArray kRoundValue = R"({"value":[{"ProductFeatureId":9,"FeatureId":4,"FeatureName":"Shape",)"
                               R"("FeatureValueId":41,"FeatureValue":"Round"}]})";
}

// Each test registers the replies it needs on the fake server, opens the editor, triggers its
// buttons, waits with settled() and then compares three outcomes: the requests that arrived, the
// alerts recorded and the screen left on top. Replies must be registered before the action that
// asks for them. A slot ending in _data fills the table for the test of the same name, which then
// runs once per row.
class EditProductTabBarTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Made anew by init() and dropped by cleanup(), so no row sees the navigation stack or the
    // screens of the one before.
    std::unique_ptr<CatalogueHost> host_;

    // The editor on `product`, as after a first change of the user's (Save enabled) unless told.
    EditProductTabBarViewController* open(const std::shared_ptr<CustomProduct>& product, bool changed = true)
    {
        // The order matters. The requests made while the editor loads must be over before the
        // server and the recorder are cleared, or they would be counted with those of the action
        // under test.
        EditProductTabBarViewController* editor = openEditor(*host_, product);
        settled();
        if (editor && changed)
            editor->enableSaveButton();
        // Clearing forgets the recorded requests but keeps the registered replies, which is why
        // tests may call server_.on() before open() and still get those replies when they save.
        server_.clear();
        AlertRecorder::instance().clear();
        return editor;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installUiTestSeams();
        registerEditorsForTests();
    }
    // Qt Test calls this before every test function and every data row. A test that later
    // registers its own reply for the feature values' path replaces the empty one given here.
    void init()
    {
        host_ = startInStore(server_);
        // An existing product's values, which its save waits for: none unless a test gives some.
        server_.on("GET", kValuesPath, Reply::json(200, kCodeFree));
    }
    void cleanup()
    {
        // The window goes first, then any request still out is waited for, so that a late answer
        // cannot reach the next row. A request that never ends fails the row here.
        host_.reset();
        QVERIFY(settled());
    }

    // The opener's record is the one every tab edits; the title, the tabs and the buttons.
    void tabsShareTheOpenersRecord()
    {
        auto product = existingProduct();
        // Passing false leaves Save as the editor itself set it. Otherwise open() would enable it
        // and the check below that it starts disabled would fail.
        EditProductTabBarViewController* editor = open(product, false);
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("RB3025"));
        QCOMPARE(editor->viewControllers().size(), 4);
        QVERIFY(editor->editProductTableViewController);
        QVERIFY(editor->editProductFeaturesTableViewController);
        QVERIFY(editor->editProductAttributesTableViewController);
        QVERIFY(editor->editProductMoreInfoTableViewController);
        // This compares the pointers, not the values: a tab working on an equal copy would fail,
        // since its edits would never reach the record that is saved.
        QCOMPARE(editor->editProductTableViewController->product, product);
        QCOMPARE(editor->viewControllers().at(0)->tabBarItem()->title(), QStringLiteral("Product"));
        QCOMPARE(editor->viewControllers().at(1)->tabBarItem()->title(), QStringLiteral("Features"));
        QCOMPARE(editor->viewControllers().at(2)->tabBarItem()->title(), QStringLiteral("Attributes"));
        QCOMPARE(editor->navigationItem()->rightBarButtonItem(), editor->saveButton.data());
        QVERIFY(!editor->saveButton->isEnabled());
        QCOMPARE(editor->navigationItem()->leftBarButtonItem()->title(), QStringLiteral("Cancel"));

        // The second editor goes on the same navigation stack, above the first. A record with
        // nothing set gives the title for a new product.
        EditProductTabBarViewController* fresh = open(std::make_shared<CustomProduct>());
        QCOMPARE(fresh->title(), QStringLiteral("New"));
    }

    void featuresNeedFamilyAndSubfamily_data()
    {
        QTest::addColumn<bool>("family");
        QTest::addColumn<bool>("subfamily");
        QTest::newRow("both: the features open") << true << true;
        QTest::newRow("a family without a subfamily is refused") << true << false;
        QTest::newRow("a subfamily without a family is refused") << false << true;
    }
    void featuresNeedFamilyAndSubfamily()
    {
        QFETCH(bool, family);
        QFETCH(bool, subfamily);
        // Only the two ids are set, because the guard of the features tab goes by ids. The
        // required fields checked on saving differ: there it is the subfamily's name that counts.
        auto product = std::make_shared<CustomProduct>();
        if (family)
            product->productFamilyId = 7;
        if (subfamily)
            product->productSubfamilyId = 71;
        // When the guard lets the tab open, its list of features gets an empty answer instead of
        // an unregistered path.
        server_.on("GET", odataPath + "Features", Reply::json(200, R"({"value":[]})"));
        EditProductTabBarViewController* editor = open(product);
        QVERIFY(editor);
        // Any other tab is always allowed.
        editor->setSelectedIndex(2);
        // Starting from tab 2 makes a refusal visible as staying there, and tells it apart from a
        // fall back to the first tab.
        QCOMPARE(editor->selectedIndex(), 2);
        // The tab is clicked, as a user would do it, so the guard is met on the way a tap takes
        // and not through setSelectedIndex.
        QTest::mouseClick(editor->tabButton(1), Qt::LeftButton);
        flushEvents();
        const bool allowed = family && subfamily;
        // With a family but no subfamily, allowed is true && false, so the index must still be 2
        // and a notice must have been shown. With both it becomes 1.
        QCOMPARE(editor->selectedIndex(), allowed ? 1 : 2);
        if (!allowed) {
            const AlertRecorder::Entry notice = AlertRecorder::instance().last();
            QVERIFY(notice.isNotice());
            QCOMPARE(notice.message, QStringLiteral("Family and subfamily are required for the features"));
        }
        QVERIFY(settled());
    }

    // Checked in order, the first missing one alone reported; blanks count as present.
    void requiredFieldsInTheirOrder_data()
    {
        // The first column is a key that the test's if chain turns into a change of the record. An
        // empty message means that the save must go through.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("no code") << "code" << "Code is required!";
        QTest::newRow("an empty name") << "name" << "Name is required!";
        QTest::newRow("no subfamily") << "subfamily" << "Subfamily is required!";
        // Four fields are missing here and only the size class is reported, which shows that it is
        // checked before the other three.
        QTest::newRow("no size class, nor VAT, colour, barcode") << "size class and after" << "Size Class is required!";
        QTest::newRow("no VAT") << "vat" << "Vat is required!";
        QTest::newRow("no colour") << "color" << "Colour is required!";
        QTest::newRow("an empty barcode") << "barcode" << "Barcode is required!";
        QTest::newRow("a name of blanks passes") << "blank name" << "";
    }
    void requiredFieldsInTheirOrder()
    {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        // The record starts complete, so the field taken away is the only possible cause of the
        // message. Missing is tried both as no value (the code) and as an empty text (the name,
        // the barcode).
        auto product = completeNewProduct();
        if (missing == "code")
            product->code.reset();
        else if (missing == "name")
            product->name = QString();
        else if (missing == "subfamily")
            product->productSubfamilyName.reset();
        else if (missing == "size class and after") {
            product->sizeClassName.reset();
            product->vatCode.reset();
            product->colorName.reset();
            product->barcode.reset();
        } else if (missing == "vat")
            product->vatCode.reset();
        else if (missing == "color")
            product->colorName.reset();
        else if (missing == "barcode")
            product->barcode = QString();
        else if (missing == "blank name")
            product->name = QStringLiteral("   ");
        // The server would accept both the check and the save. If a missing field did not stop the
        // editor, the product would therefore turn up among the saved ones and not fail for some
        // other reason.
        server_.on("GET", kCodeCheckPath, Reply::json(200, kCodeFree));
        server_.on("POST", kSavePath, Reply::json(200, R"({"ResultCode":0})"));
        EditProductTabBarViewController* editor = open(product);
        editor->saveButton->trigger();
        QVERIFY(settled());
        if (message.isEmpty()) {
            QCOMPARE(savedProducts(server_).size(), 1);
        } else {
            QCOMPARE(AlertRecorder::instance().last().message, message);
            // The required fields come before the code check, so an incomplete product must not
            // cause even that request.
            QCOMPARE(requestsTo(server_, kCodeCheckPath), 0);
            QVERIFY(savedProducts(server_).isEmpty());
        }
    }

    // A new product's code is checked first; only a free code is saved, and a check without an
    // answer says so rather than calling the code taken.
    void newProductsCodeIsCheckedFirst_data()
    {
        QTest::addColumn<Reply>("check");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("saves");
        // The question about a copy comes after a successful save, so seeing it here shows that
        // the check passed and the save was accepted.
        QTest::newRow("a free code is saved")
            << Reply::json(200, kCodeFree) << "Brevan" << "Do you want to duplicate this product" << 1;
        // A single returned row is enough to make the code taken. The message repeats the code,
        // and no save follows.
        QTest::newRow("a taken code is not")
            << Reply::json(200, R"({"value":[{"ProductCode":"ABC"}]})") << "Brevan"
            << "This product code ABC is already taken" << 0;
        // Neither this row nor the next gives an answer about the code. Both must end in the
        // connection message with 0 saves, as saving could otherwise duplicate a code.
        QTest::newRow("no answer is no connection")
            << Reply::closeWithoutAnswer() << "No network connection!" << "Check your internet settings and try again" << 0;
        QTest::newRow("a refusal is no connection")
            << Reply::json(500, R"({"odata.error":{"message":{"value":"busy"}}})") << "No network connection!"
            << "Check your internet settings and try again" << 0;
    }
    void newProductsCodeIsCheckedFirst()
    {
        QFETCH(Reply, check);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, saves);
        server_.on("GET", kCodeCheckPath, check);
        server_.on("POST", kSavePath, Reply::json(200, R"({"ResultCode":0})"));
        EditProductTabBarViewController* editor = open(completeNewProduct(QStringLiteral("ABC")));
        editor->saveButton->trigger();
        QVERIFY(settled());
        const AlertRecorder::Entry shown = AlertRecorder::instance().last();
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.message, message);
        QCOMPARE(savedProducts(server_).size(), saves);
        // Holds for every row, including those where the check fails, because the server records
        // the request before its reply matters. The target is compared after percent-decoding, so
        // spaces and quotes stand as written here.
        QVERIFY(odataTargets(server_).contains(QStringLiteral("WSProductInfo?$select=ProductCode&$filter=ProductCode eq 'ABC'")));
    }

    // An empty title means that no alert at all may appear. An empty message beside a title means
    // that only the title is compared.
    void saveRepliesDecideWhatFollows_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::newRow("an existing product saved closes at once")
            << true << Reply::json(200, R"({"ResultCode":0})") << "" << "" << true;
        // The editor stays open behind the question, since the answer decides whether it closes.
        QTest::newRow("a new product saved offers a copy")
            << false << Reply::json(200, R"({"ResultCode":0})") << "Brevan" << "Do you want to duplicate this product"
            << false;
        QTest::newRow("a refusal with its message")
            << true << Reply::json(200, R"({"ResultCode":-2,"ResultMessage":"Code already used"})") << "Brevan"
            << "Code already used" << false;
        // Without a ResultMessage there is nothing of the server's to show, so a general text
        // takes its place, under a title of its own.
        QTest::newRow("a refusal without message")
            << true << Reply::json(200, R"({"ResultCode":3})") << "Oops, something went wrong"
            << "The operation cannot be completed for the moment. Please try again later." << false;
        // Only an explicit 0 counts as success. A missing ResultCode must not be read as 0, or
        // this reply would close the editor.
        QTest::newRow("a reply without result code is no success")
            << true << Reply::json(200, R"({"ResultMessage":"Later"})") << "Brevan" << "Later" << false;
        QTest::newRow("no answer") << true << Reply::closeWithoutAnswer() << "No network connection!" << "" << false;
    }
    void saveRepliesDecideWhatFollows()
    {
        QFETCH(bool, existing);
        QFETCH(Reply, reply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        auto product = existing ? existingProduct() : completeNewProduct();
        server_.on("GET", kCodeCheckPath, Reply::json(200, kCodeFree));
        server_.on("POST", kSavePath, reply);
        EditProductTabBarViewController* editor = open(product);
        editor->enableSaveButton();
        editor->saveButton->trigger();
        QVERIFY(settled());
        // One post is expected for every reply, also when it is refused or the connection drops:
        // the editor does not retry by itself.
        QCOMPARE(savedProducts(server_).size(), 1);
        // Only the address is compared. Once closed, the editor may already be destroyed, so it
        // must not be used after this point.
        QCOMPARE(host_->top() != editor, closed);
        if (title.isEmpty()) {
            QCOMPARE(AlertRecorder::instance().count(), 0);
            return;
        }
        const AlertRecorder::Entry shown = AlertRecorder::instance().last();
        QCOMPARE(shown.title, title);
        if (!message.isEmpty())
            QCOMPARE(shown.message, message);
    }

    // "Yes" keeps the record as it was, which a further save sends again as a new product, its
    // code checked again; "No" closes the editor.
    void duplicateKeepsTheRecordForAnotherSave()
    {
        server_.on("GET", kCodeCheckPath, Reply::json(200, kCodeFree));
        server_.on("POST", kSavePath, Reply::json(200, R"({"ResultCode":0})"));
        auto product = completeNewProduct();
        EditProductTabBarViewController* editor = open(product);
        editor->saveButton->trigger();
        QVERIFY(settled());
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{"Yes", "No"}));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("Yes")));
        QCOMPARE(host_->top(), editor);
        // The id must stay unset after the first save. It is what makes the second save one of a
        // new product, with its code checked again.
        QVERIFY(!product->productId);
        editor->saveButton->trigger();
        QVERIFY(settled());
        // One check for each of the two saves. The bodies compared next must be equal, so the
        // first save left nothing behind in the record.
        QCOMPARE(requestsTo(server_, kCodeCheckPath), 2);
        const QList<QJsonObject> saved = savedProducts(server_);
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0), saved.at(1));
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("No")));
        QVERIFY(settled());
        QVERIFY(host_->top() != editor);
    }

    // Save acts once: taps while the check or the save is out send nothing more.
    void saveActsOnce()
    {
        // The check's answer is held back while the taps come, whatever the machine's speed.
        server_.on("GET", kCodeCheckPath, Reply::json(200, kCodeFree).hold());
        server_.on("POST", kSavePath, Reply::json(200, R"({"ResultCode":0})"));
        EditProductTabBarViewController* editor = open(completeNewProduct());
        editor->saveButton->trigger();
        // The saving state is set at once by the trigger, before any answer. The second tap thus
        // falls into it even if the request has not yet reached the server.
        QVERIFY(editor->isSaving());
        editor->saveButton->trigger();
        // Once the check is held at the server, the third tap is certain to come while it is out.
        // Then the answer is released and the save may follow.
        QTRY_COMPARE(server_.heldCount(), 1);
        editor->saveButton->trigger();
        QVERIFY(server_.releaseHeld());
        QVERIFY(settled());
        QCOMPARE(requestsTo(server_, kCodeCheckPath), 1);
        QCOMPARE(savedProducts(server_).size(), 1);
    }

    // Typing still going on reaches the record before the save: the whole record is sent, the
    // keys of every tab among it, the product's values as the store has them.
    void theWholeRecordIsPosted()
    {
        server_.on("POST", kSavePath, Reply::json(200, R"({"ResultCode":0})"));
        server_.on("GET", kValuesPath, Reply::json(200, kRoundValue));
        auto product = existingProduct();
        // A value that belongs to another tab than the name edited below, to show that the save
        // gathers the record as a whole.
        product->attribute5Id = 55;
        auto image = std::make_shared<ProductImages>();
        QImage picture(4, 2, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        image->ProductImage = picture;
        product->productImages = {image};
        EditProductTabBarViewController* editor = open(product);
        EditProductTableViewController* main = editor->editProductTableViewController;
        main->tfName->setText(QStringLiteral("Aviator Large"));
        // The focus stays in the field when Save is triggered, so the typing has not been ended by
        // leaving it. The new name reaches the body only if the save takes it over first.
        main->tfName->setFocus();
        flushEvents();
        editor->saveButton->trigger();
        QVERIFY(settled());
        const QList<QJsonObject> saved = savedProducts(server_);
        QCOMPARE(saved.size(), 1);
        const QJsonObject body = saved.first();
        QCOMPARE(body.value("ProductName").toString(), QStringLiteral("Aviator Large"));
        // The key is matched exactly as spelled, with its double a. QJsonObject gives an undefined
        // value for an absent key, which would read as 0 and not 55.
        QCOMPARE(body.value("Aattribute5Id").toInteger(), 55);
        // The price travels as text. Sent as a JSON number, toString() would give an empty string
        // and the comparison would see 0.
        QCOMPARE(body.value("AcquisitionPrice").toString().toDouble(), 60.0);
        // An existing product's stock is not sent from here.
        QCOMPARE(body.value("AvailableStockQuantity").toInteger(), 0);
        QCOMPARE(body.value("FeaturesForProduct").toArray().first().toObject().value("FeatureValueId").toInteger(), 41);
        QCOMPARE(body.value("ProductImages").toArray().size(), 1);
    }

    // An existing product is saved with the values the store has for it: the save waits for
    // them, and without them (their read failed) nothing is sent and the user is told; the next
    // Save reads them again.
    void aSaveWaitsForTheProductsValues()
    {
        server_.on("POST", kSavePath, Reply::json(200, R"({"ResultCode":0})"));
        server_.on("GET", kValuesPath, Reply::json(200, kRoundValue).hold());
        auto product = existingProduct();
        EditProductTabBarViewController* editor = open(product);
        editor->saveButton->trigger();
        QTRY_COMPARE(server_.heldCount(), 1);
        // A wait that must run out: for 300 ms no save may arrive while the values are held. The
        // editor must still count as saving meanwhile, so that further taps are ignored.
        QVERIFY(!server_.waitForRequestTo(kSavePath, 300));
        QVERIFY(editor->isSaving());
        QVERIFY(server_.releaseHeld());
        QVERIFY(settled());
        const QList<QJsonObject> saved = savedProducts(server_);
        QCOMPARE(saved.size(), 1);
        const QJsonArray values = saved.first().value("FeaturesForProduct").toArray();
        QCOMPARE(values.size(), 1);
        // The record was opened without this value, so 41 in the body can only come from the
        // answer that was held.
        QCOMPARE(values.first().toObject().value("FeatureValueId").toInteger(), 41);
    }

    void aSaveWithoutTheProductsValuesSendsNothing()
    {
        server_.on("POST", kSavePath, Reply::json(200, R"({"ResultCode":0})"));
        server_.on("GET", kValuesPath, Reply::json(503, R"({"odata.error":{"message":{"value":"busy"}}})"));
        auto product = existingProduct();
        EditProductTabBarViewController* editor = open(product);
        editor->saveButton->trigger();
        QVERIFY(settled());
        QVERIFY(savedProducts(server_).isEmpty());
        QCOMPARE(AlertRecorder::instance().last().message,
                 QStringLiteral("The product's features could not be read, so it was not saved: saved now, it would "
                                "lose them. Check the connection and save again."));
        // The editor stays open with the user's changes, so the save can be tried again from the
        // same record.
        QCOMPARE(host_->top(), editor);

        // Registering the path again replaces the failing reply for the second attempt.
        server_.on("GET", kValuesPath, Reply::json(200, kRoundValue));
        editor->saveButton->trigger();
        QVERIFY(settled());
        // One read failed and one succeeded. The failure is not remembered, and the second Save
        // asks the store again before posting.
        QCOMPARE(requestsTo(server_, kValuesPath), 2);
        const QList<QJsonObject> saved = savedProducts(server_);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().value("FeaturesForProduct").toArray().size(), 1);
        QVERIFY(host_->top() != editor);
    }

    // The change comes from open() calling enableSaveButton(), without any field being edited.
    // That alone is enough for Cancel to ask.
    void cancelAsksOnlyAfterAChange_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("nothing changed: closes at once") << false << "" << true;
        QTest::newRow("changed, Yes: closes") << true << "Yes" << true;
        QTest::newRow("changed, No: stays") << true << "No" << false;
    }
    void cancelAsksOnlyAfterAChange()
    {
        QFETCH(bool, changed);
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        EditProductTabBarViewController* editor = open(existingProduct(), changed);
        editor->navigationItem()->leftBarButtonItem()->trigger();
        // An empty answer marks the row where no question may appear. In the others the question
        // must be there before it can be tapped.
        if (!answer.isEmpty()) {
            const AlertRecorder::Entry question = AlertRecorder::instance().last();
            QCOMPARE(question.title, QStringLiteral("Brevan"));
            QCOMPARE(question.message, QStringLiteral("Are you sure you want to cancel? All changes will be lost!"));
            QCOMPARE(question.actionTitles, (QStringList{"Yes", "No"}));
            QVERIFY(AlertRecorder::instance().tap(answer));
        } else {
            QCOMPARE(AlertRecorder::instance().count(), 0);
        }
        QVERIFY(settled());
        QCOMPARE(host_->top() != editor, closed);
        // Checked for every answer: leaving with Yes discards the changes and must not save them
        // on the way out.
        QVERIFY(savedProducts(server_).isEmpty());
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its generated .moc has to be included
// after it, as below. Without that the slots and the meta-object would be missing at link time.
BREVAN_TEST(EditProductTabBarTests)

#include "EditProductTabBarTests.moc"
