// A customer's document: the picture's size and name rules, the form's check, the upload's body,
// and the answers that keep or close the screen.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "customers/AddDocumentViewController.h"
#include "platform/ImagePicker.h"
#include "records/DocumentRecords.h"

#include <QBuffer>
#include <QPushButton>

using namespace customers_testing;

namespace {
// Drives the new-document form through a real navigation stack while a fake HTTP server plays the
// back office and a scripted function stands in for the camera and gallery. A test sets its server
// replies first, opens the screen, fills in picture, name and type, presses Save, then checks the
// posted JSON, the recorded alerts and which screen is on top. The cached document types, the
// picker hooks and the alert list live outside the test object, so setup and cleanup put them back
// between runs. Replies must be in place before the action that asks for them.
const QByteArray documentTypesPath = odataPath + "AttachmentTypes";
const QByteArray documentSavePath = enginePath + "Attachment/SaveAttachments";
const QByteArray documentsPath = odataPath + "WSDocumentsView";

// The customer's documents as the store lists them: id, name and type of each.
QByteArray documentsReply(const QList<std::tuple<const char*, const char*, int>>& documents)
{
    // An empty argument still yields {"value":[]}, a good answer with no documents, which differs
    // from a failed request.
    QJsonArray list;
    for (const auto& [id, name, type] : documents)
        list.append(QJsonObject{{"DocumentId", id}, {"Name", name}, {"DocumentType", type}});
    return QJsonDocument(QJsonObject{{"value", list}}).toJson();
}

QImage documentPhoto(int width, int height)
{
    QImage photo(width, height, QImage::Format_RGB32);
    // QImage leaves the pixels of a new image uninitialised, so the fill gives the encoder defined
    // content.
    photo.fill(QColor(200, 180, 120));
    return photo;
}
}

class AddDocumentTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    // Held by pointer so that cleanup() can destroy the screens' world while the server still has
    // its replies.
    std::unique_ptr<CustomersWorld> world_;
    // What the next pick hands back; nullopt plays a cancelled pick. init() does not reset it, so
    // a test sets it before its first click on a picture button.
    std::optional<QImage> nextPicture_;
    // The source and the editing flag of each pick, in order, so that a test can tell a camera
    // request from a gallery one.
    QList<std::pair<ImagePicker::SourceType, bool>> asked_;

    // Returns a screen whose two types have arrived. The result of the wait is not passed on, so
    // callers rely on the two-type reply that init() sets, and then index documentTypes directly.
    AddDocumentViewController* open()
    {
        auto* screen = Storyboard::instantiate<AddDocumentViewController>(QStringLiteral("Main"),
                                                                          QStringLiteral("addDocumentViewController"));
        // Set before the push so that the screen has its customer from the start; the same id must
        // come back as TableKey in the upload.
        screen->setProperty("contactId", QStringLiteral("5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"));
        push(world_->navigation(), screen);
        (void)QTest::qWaitFor([screen] { return screen->documentTypes.size() == 2; });
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCustomerScreens();
        // The machine running the tests may have no camera, so both sources are declared
        // available.
        ImagePicker::setAvailability([](ImagePicker::SourceType) { return true; });
        // Completes before it returns: after click() on a picture button the form already holds
        // the picture, and no waiting is needed.
        ImagePicker::setPresenter([this](ViewController*, ImagePicker::SourceType source, bool editing, ImagePicker::Completion done) {
            asked_.append({source, editing});
            done(nextPicture_);
        });
    }
    void cleanupTestCase()
    {
        // The presenter captures this object, so it must not stay installed after the tests end.
        ImagePicker::setPresenter({});
        ImagePicker::setAvailability({});
    }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        signInStore();
        // The types are cached in a shared object; clearing them makes the screen ask the server
        // again instead of reusing an earlier test's list.
        StateController::shared()._documentTypes = std::nullopt;
        // The ids 3 and 5 differ from the list positions 0 and 1, so an upload that sent the
        // position instead of the id would be caught.
        server_.on("GET", documentTypesPath,
                   Reply::json(200, listReply({QJsonObject{{"AttachmentTypeId", 3}, {"Description", "Carta d'identità"}},
                                               QJsonObject{{"AttachmentTypeId", 5}, {"Description", "Ricetta"}}})));
        server_.on("GET", documentsPath, Reply::json(200, documentsReply({})));
        AlertRecorder::instance().clear();
        asked_.clear();
        // Built last, once the replies and the sign-in that its screens may need are in place.
        world_ = std::make_unique<CustomersWorld>();
    }

    void cleanup()
    {
        world_.reset();
        server_.clear();
        // A progress overlay left up would show that a request was started and not finished.
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void pictureAndNameRules()
    {
        // The longer side comes down to 800 and the shape is kept: 4032 x 3024 is 4:3, hence 800 x
        // 600. A picture already within the limit is not enlarged.
        QCOMPARE(AddDocumentViewController::sizedForUpload(documentPhoto(4032, 3024)).size(), QSize(800, 600));
        QCOMPARE(AddDocumentViewController::sizedForUpload(documentPhoto(3024, 4032)).size(), QSize(600, 800));
        QCOMPARE(AddDocumentViewController::sizedForUpload(documentPhoto(640, 480)).size(), QSize(640, 480));
        // The limit counts points, not pixels: 1600 x 1200 at ratio 2 is 800 x 600 points, so all
        // its pixels are kept.
        QImage retina = documentPhoto(1600, 1200);
        retina.setDevicePixelRatio(2);
        QCOMPARE(AddDocumentViewController::sizedForUpload(retina).size(), QSize(1600, 1200));
        // The ending is compared with case: "ricetta.PNG" does not count as a picture name and
        // gains ".jpg", while "ricetta.png" goes out unchanged.
        for (const auto& [name, sent] : {std::pair{"ricetta", "ricetta.jpg"}, {"ricetta.PNG", "ricetta.PNG.jpg"},
                                         {"ricetta.png", "ricetta.png"}, {"a.jpeg", "a.jpeg"}, {"a.jpg", "a.jpg"}})
            QCOMPARE(AddDocumentViewController::uploadName(QLatin1String(name)), QLatin1String(sent));
    }

    void theFormAndTheUpload()
    {
        server_.on("POST", documentSavePath, Reply::json(200, R"({"ResultCode":0,"ResultMessage":"Saved"})"));
        AddDocumentViewController* screen = open();
        QVERIFY(!screen->saveButton->isEnabled());
        nextPicture_ = documentPhoto(4032, 3024);
        screen->cameraButton->click();
        QCOMPARE(asked_.value(0), (std::pair{ImagePicker::SourceType::Camera, false}));
        screen->tfDocumentName->setText(QStringLiteral("ricetta"));
        // Picture and name are there but no type yet; Save needs all three, and clearing the name
        // below disables it again.
        QVERIFY(!screen->saveButton->isEnabled());
        screen->documentTypeChosen(screen->documentTypes.at(1));
        QVERIFY(screen->saveButton->isEnabled());
        screen->tfDocumentName->clear();
        QVERIFY(!screen->saveButton->isEnabled());
        screen->tfDocumentName->setText(QStringLiteral("ricetta"));
        // A cancelled pick keeps the picture.
        nextPicture_ = std::nullopt;
        screen->galleryButton->click();
        QCOMPARE(asked_.value(1), (std::pair{ImagePicker::SourceType::PhotoLibrary, true}));
        QVERIFY(screen->saveButton->isEnabled());

        screen->saveButton->click();
        // A successful save goes back to the first screen of the stack.
        QTRY_COMPARE(world_->top(), world_->navigation()->viewControllers().first());
        const QJsonObject sent = QJsonDocument::fromJson(lastRequestTo(server_, documentSavePath).body).object();
        QCOMPARE(sent.value("Name").toString(), QStringLiteral("ricetta.jpg"));
        QCOMPARE(sent.value("TableName").toString(), QStringLiteral("Contacts"));
        QCOMPARE(sent.value("TableKey").toString(), QStringLiteral("5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"));
        QCOMPARE(sent.value("AttachmentTypeId").toInt(), 5);
        QCOMPARE(sent.value("StoreId").toInt(), 1);
        const QString data = sent.value("BinaryData").toString();
        // The Base64 text is broken by CRLF into lines of 64 characters, which is 48 bytes of
        // picture per line.
        const QStringList lines = data.split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines.first().size(), 64);
        QImage decoded;
        // fromBase64 skips characters outside its alphabet by default, so the line breaks need not
        // be removed first.
        QVERIFY(decoded.loadFromData(QByteArray::fromBase64(data.toLatin1()), "JPEG"));
        QCOMPARE(decoded.size(), QSize(800, 600));
    }

    void answersThatKeepOrCloseTheScreen()
    {
        // The refusal arrives as HTTP 200 with a nonzero ResultCode, so the status alone does not
        // decide success.
        server_.on("POST", documentSavePath, Reply::json(200, R"({"ResultCode":4,"ResultMessage":"Cliente sconosciuto"})"));
        AddDocumentViewController* screen = open();
        nextPicture_ = documentPhoto(640, 480);
        screen->cameraButton->click();
        screen->tfDocumentName->setText(QStringLiteral("carta.png"));
        screen->documentTypeChosen(screen->documentTypes.at(0));
        screen->saveButton->click();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        // The store's reason is told.
        QCOMPARE(AlertRecorder::instance().last().message, localized("AttachmentNotSaved").arg("Cliente sconosciuto"));
        QCOMPARE(world_->top(), screen);
        QCOMPARE(screen->tfDocumentName->text(), QStringLiteral("carta.png"));

        // Cancel with a complete form asks; No stays, Yes leaves.
        screen->backButtonPressed();
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Yes"), localized("No")}));
        QVERIFY(AlertRecorder::instance().tap(localized("Yes")));
        QTRY_VERIFY(world_->top() != screen);

        // The types not read: told, then the screen closes.
        StateController::shared()._documentTypes = std::nullopt;
        server_.on("GET", documentTypesPath, Reply::withStatus(500));
        // open() is not used here, since it would wait for two types that this reply never
        // delivers.
        auto* failed = Storyboard::instantiate<AddDocumentViewController>(QStringLiteral("Main"), QStringLiteral("addDocumentViewController"));
        push(world_->navigation(), failed);
        // Alerts add up through the test: the refused save, the question on leaving, and now the
        // failed types.
        QTRY_COMPARE(AlertRecorder::instance().count(), 3);
        QVERIFY(AlertRecorder::instance().tap(QStringLiteral("OK")));
        QTRY_VERIFY(world_->top() != failed);
    }

    // A Save after a lost answer looks the document up among the customer's documents: one of
    // its name and type that was not there before it first went is the one it stored.
    void aLostUploadIsLookedUpAmongTheCustomersDocuments_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("it was stored") << true;
        QTest::newRow("it was not") << false;
    }
    void aLostUploadIsLookedUpAmongTheCustomersDocuments()
    {
        QFETCH(bool, stored);
        // An older document of the same name and type: not the one this upload would make.
        const auto older = std::make_tuple("0A000000-0000-4000-8000-00000000000A", "ricetta.jpg", 5);
        // Served before the screen opens, so the older document is already listed when the first
        // upload goes out.
        server_.on("GET", documentsPath, Reply::json(200, documentsReply({older})));
        server_.on("POST", documentSavePath, Reply::closeWithoutAnswer());
        AddDocumentViewController* screen = open();
        nextPicture_ = documentPhoto(640, 480);
        screen->cameraButton->click();
        screen->tfDocumentName->setText(QStringLiteral("ricetta"));
        screen->documentTypeChosen(screen->documentTypes.at(1));
        screen->saveButton->click();
        QTRY_COMPARE(AlertRecorder::instance().count(), 1);
        QCOMPARE(AlertRecorder::instance().last().message, localized("AttachmentAnswerLost"));

        // The stored document has a new id but the same name and type as the older one, so the id
        // alone tells them apart.
        if (stored)
            server_.on("GET", documentsPath,
                       Reply::json(200, documentsReply({std::make_tuple("0B000000-0000-4000-8000-00000000000B", "ricetta.jpg", 5), older})));
        server_.on("POST", documentSavePath, Reply::json(200, R"({"ResultCode":0,"ResultMessage":"Saved"})"));
        screen->saveButton->click();
        QTRY_VERIFY(world_->top() != screen);
        const auto requests = server_.requests();
        // When the lookup finds the document, the second Save closes the screen without posting,
        // leaving 1 upload. Otherwise it posts again: the lost one plus the retry make 2.
        QCOMPARE(std::count_if(requests.cbegin(), requests.cend(), [](const auto& r) { return r.path == documentSavePath; }),
                 stored ? 1 : 2);
    }
};

BREVAN_TEST(AddDocumentTests)
#include "AddDocumentTests.moc"
