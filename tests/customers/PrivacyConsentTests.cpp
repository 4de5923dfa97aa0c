// The editors' privacy: the report batch after a save (the signature pad, one request per code,
// the signature's bytes, printing or e-mailing), the consent screen at save and the list of the
// store's pending consent requests.
#include "CustomersTestSupport.h"
#include "TestRegistry.h"

#include "customers/AuthorizationDetailViewController.h"
#include "customers/SignatureText.h"
#include "platform/PrintInteraction.h"
#include "platform/Switch.h"
#include "records/AuthorizationRecords.h"

#include <QBuffer>
#include <QListWidget>
#include <QPainter>

using namespace customers_testing;

namespace {
// Runs the editors, the consent screen and the request list against a fake HTTP server, then
// checks the requests sent, the screen on top and the alerts shown. init signs a store in, sets
// the answers a save needs and builds a fresh world, and cleanup takes the world down before it
// clears the server. The report cases go through saveUntilThePad, hand a drawn signature to the
// editor, call settle and then read what server_, AlertRecorder, delegate_ and printed_ collected.
// Cases that need other store settings sign in again before they open a screen.
const QByteArray privacyReportPath = enginePath + "GetDataReport";
const QByteArray privacyEmailPath = enginePath + "Email";
const QByteArray privacyRequestsPath = odataPath + "AuthorizationRequests";

// A PDF long enough that its Base64 runs over several lines of 64.
QByteArray privacyPdf(const QByteArray& name)
{
    // For a three-letter name this is 9 + 3 + 1 + 120 + 6 = 139 bytes, so 188 Base64 characters:
    // two full lines of 64 and one of 60. The mail check counts on those two full lines, and the
    // name inside tells one document from another.
    return "%PDF-1.4 " + name + " " + QByteArray(120, 'x') + "\n%%EOF";
}

// Code 0 goes with a document and another code with an error text; the editor is expected to look
// at the code, since HTTP status is 200 in both cases.
QByteArray reportReply(int code, const QString& document, const QString& error = {})
{
    return jsonBytes({{"ResultCode", code}, {"ErrorMessage", error}, {"Document", document}});
}

// A signature drawn on a 600 × 250 pad at scale 2.
QImage drawnSignature()
{
    QImage image(1200, 500, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    // Set before the painter opens, so the painter works in pad units: the line from (20, 200) to
    // (580, 40) covers pixels (40, 400) to (1160, 80).
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 5));
    painter.drawLine(20, 200, 580, 40);
    return image;
}
}

// One object runs all the cases, so its fields outlast a single case and init has to reset them.
class PrivacyConsentTests : public QObject
{
    Q_OBJECT

    FakeHttpServer server_;
    std::unique_ptr<CustomersWorld> world_;
    // Its saved list is how a case sees that a save has ended, and that it ended once.
    RecordingSaveDelegate delegate_;
    // Jobs that reached the fake presenter; an empty list proves that printing was skipped.
    QList<PrintInteraction::Job> printed_;

    // Answers the lookups a save may make, with no duplicates found, and accepts both a POST of a
    // new contact and a PATCH of a stored one. A case adds only its own privacy answers.
    void serveSave()
    {
        server_.on("GET", countriesPath, Reply::json(200, countriesReply()));
        server_.on("GET", fiscalCodePath, Reply::json(200, R"({"value":"DMCNNA80C45H501O"})"));
        server_.on("GET", duplicatesPath, Reply::json(200, listReply({})));
        server_.on("GET", progressivePath, Reply::json(200, R"({"ResultCode":12})"));
        server_.on("POST", contactsPath, Reply::withStatus(201));
        // Matched by the start of the path, because a PATCH address carries the contact's key
        // after contactsPath.
        server_.onRequest([](const FakeHttpServer::Request& request) {
            return request.method == "PATCH" && request.path.startsWith(contactsPath);
        }, [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
    }

    // Saves a customer whose consents changed; returns the editor once the signature pad is up.
    EditViewController* saveUntilThePad(std::shared_ptr<Contact> contact)
    {
        // The wait below drops its result, so countries that never load show up only in the
        // caller's later checks. The function itself returns as soon as validateData does; a
        // caller that expects the pad waits for it with QTRY_VERIFY.
        EditViewController* editor = world_->openPerson(contact, false, &delegate_);
        (void)QTest::qWaitFor([] { return StateController::shared().countries().has_value(); });
        editor->authMarketingAnalysis->setOn(true);
        editor->authSensitiveData->setOn(false);
        editor->validateData();
        return editor;
    }

    // Waits until the work started by the last step is over. A timeout here leaves only this
    // function, so the caller still runs on with the failure recorded.
    void settle()
    {
        // Gives queued work time to start and raise its overlay; without the pause the count could
        // be 0 before anything had begun.
        QTest::qWait(50);
        QTRY_COMPARE_WITH_TIMEOUT(ProgressOverlay::current().count(), 0, 10000);
        flushEvents();
    }

    // Compares the whole path, so a request to one keyed entry is not counted under its
    // collection.
    QList<FakeHttpServer::Request> requestsTo(const QByteArray& path) const
    {
        QList<FakeHttpServer::Request> found;
        for (const auto& request : server_.requests()) {
            if (request.path == path)
                found << request;
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCustomerScreens();
        // Stands in for the print dialog: it notes the job and answers false at once, so no case
        // waits for a user.
        PrintInteraction::setPresenter([this](const PrintInteraction::Job& job, std::function<void(bool)> done) {
            printed_.append(job);
            done(false);
        });
    }
    // The presenter's lambda holds this object, so it is taken out before the object goes.
    void cleanupTestCase() { PrintInteraction::setPresenter({}); }

    void init()
    {
        useFakeBackOffice(server_, QStringLiteral("1"), QStringLiteral("1"));
        serveClusters(server_);
        serveSave();
        signInStore([](StoreSetup_Result& setup) {
            // Four settings chosen to give two requests: two consents share MRK, which must be
            // asked once, and "None" must not be asked at all.
            setup.authSensitiveDataReportType = QStringLiteral("SNS");
            setup.authMarketingAnalysisReportType = QStringLiteral("MRK");
            setup.authMarketingNotificationsReportType = QStringLiteral("MRK");
            setup.authThirdPartiesAnalysisReportType = QStringLiteral("None");
        });
        // A fixed time keeps results that depend on the date the same on every run.
        Clock::setSource([] { return testNow; });
        // The delegate, the print list and the alert recorder outlive a case; what they kept would
        // spoil the counts of the next one.
        delegate_.saved.clear();
        printed_.clear();
        AlertRecorder::instance().clear();
        world_ = std::make_unique<CustomersWorld>();
    }

    void cleanup()
    {
        // The screens go first, while the server still has its answers. The final wait makes sure
        // no overlay stays up, as a leftover one would hold settle in the next case until its
        // timeout.
        world_.reset();
        server_.clear();
        Clock::setSource({});
        QTRY_COMPARE(ProgressOverlay::current().count(), 0);
    }

    void signatureBytes()
    {
        // One image at scale 2 and one at scale 1 whose height does not divide evenly. The second
        // is never filled, since only its size and alpha channel are looked at.
        for (const QImage& image : {drawnSignature(), QImage(QSize(333, 100), QImage::Format_ARGB32)}) {
            const QString text = privacySignatureText(image);
            // The signature travels as one unbroken line, unlike the mailed documents, which are
            // cut into lines.
            QVERIFY(!text.contains('\n') && !text.contains('\r'));
            QImage decoded;
            QVERIFY(decoded.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG"));
            const double scale = image.devicePixelRatio();
            // The result is 200 units wide with the height rounded up before scaling. The 1200 ×
            // 500 pad gives 83.3, so 84, and at scale 2 a picture of 400 × 168; 333 × 100 gives
            // 60.06, so 200 × 61.
            QCOMPARE(decoded.width(), qRound(200 * scale));
            QCOMPARE(decoded.height(), qRound(std::ceil(200.0 * image.height() / image.width()) * scale));
            QVERIFY(decoded.hasAlphaChannel());
        }
        // A null image has no width to divide by and must give an empty text.
        QCOMPARE(privacySignatureText(QImage()), QString());
    }

    void theBatchAsksEachCodeOnceAndMailsThem()
    {
        // Each answer's document carries the code that was asked for, so the mail check can tell
        // which report ended up in which attachment.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == privacyReportPath; },
                          [](const FakeHttpServer::Request& request) {
                              const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                              const QByteArray code = body.value("ReportType").toString().toLatin1();
                              return Reply::json(200, reportReply(0, QString::fromLatin1(privacyPdf(code).toBase64())));
                          });
        server_.on("POST", privacyEmailPath, Reply::json(200, R"({"ResultCode":0})"));
        EditViewController* editor = saveUntilThePad(storedCustomer());
        QTRY_VERIFY(qobject_cast<SignatureWriterViewController*>(world_->top()));
        auto* pad = qobject_cast<SignatureWriterViewController*>(world_->top());
        QVERIFY(pad->delegate);
        // Calls the delegate as the pad would, so nothing has to be drawn with the mouse.
        pad->delegate->signatureCaptured(drawnSignature(), {});
        settle();
        QCOMPARE(world_->top(), editor);

        // Sensitive data first, the marketing code once, "None" never.
        const auto reports = requestsTo(privacyReportPath);
        QCOMPARE(reports.size(), 2);
        QCOMPARE(editor->reportsType, (QStringList{"SNS", "MRK"}));
        // The parsed object serves for the values and the number of keys only; QJsonObject sorts
        // its keys, so the order has to be read from the raw bytes.
        const QJsonObject sent = QJsonDocument::fromJson(reports.first().body).object();
        QCOMPARE(sent.keys().size(), 5);
        // The service reads the keys in this order.
        const QByteArray raw = reports.first().body;
        // Each search starts where the last key was found. A key that is missing or comes too
        // early gives -1, which is below from and fails with the key's name.
        qsizetype from = 0;
        for (const char* key : {"\"StoreId\":", "\"ContactId\":", "\"UserId\":", "\"Signature\":", "\"ReportType\":"}) {
            const qsizetype at = raw.indexOf(key, from);
            QVERIFY2(at >= from, key);
            from = at;
        }
        // Compared as text, so both ids must be upper case and without braces.
        QCOMPARE(sent.value("ContactId").toString(), QStringLiteral("5A1E0C2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"));
        QCOMPARE(sent.value("UserId").toString(), QStringLiteral("3F1B6C2E-7A41-4D0E-9C55-1A2B3C4D5E01"));
        QCOMPARE(sent.value("StoreId").toInt(), 1);
        // Encoding the same drawing again must give the same text; signatureBytes checks what that
        // text holds.
        QCOMPARE(sent.value("Signature").toString(), privacySignatureText(drawnSignature()));

        // The choice, then the e-mail with both documents under their names.
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Privacy Report"));
        QCOMPARE(AlertRecorder::instance().last().actionTitles, (QStringList{localized("Send by email"), localized("Print")}));
        QVERIFY(AlertRecorder::instance().tap(localized("Send by email")));
        settle();
        // value(0) on an empty list gives a default request, so a mail that was never sent fails
        // the comparisons below instead of crashing.
        const QJsonObject mail = QJsonDocument::fromJson(requestsTo(privacyEmailPath).value(0).body).object();
        QCOMPARE(mail.value("ReportType").toString(), QStringLiteral("EMAIL_PRV"));
        QCOMPARE(mail.value("Email").toString(), QStringLiteral("anna@mail.example"));
        const QJsonArray attachments = mail.value("Attachments").toArray();
        QCOMPARE(attachments.size(), 2);
        // The attachments keep the order of reportsType: SNS first, then MRK.
        QCOMPARE(attachments.at(0).toObject().value("Name").toString(), localized("Sensitive Data Report") + ".pdf");
        QCOMPARE(attachments.at(1).toObject().value("Name").toString(), localized("Privacy Report") + ".pdf");
        const QString document = attachments.at(1).toObject().value("Document").toString();
        // Only the first two lines are measured, because the third is the shorter rest of 60.
        QVERIFY(document.contains(QStringLiteral("\r\n")));
        for (const QString& line : document.split(QStringLiteral("\r\n")).mid(0, 2))
            QCOMPARE(line.size(), 64);
        // fromBase64 skips the line breaks by default, so the text can be decoded as it was sent.
        QCOMPARE(QByteArray::fromBase64(document.toLatin1()), privacyPdf("MRK"));
        // The notice closes by itself, then the save ends.
        QTRY_COMPARE_WITH_TIMEOUT(delegate_.saved.size(), 1, 4000);
    }

    // No report came (one refused, one that does not decode): nothing to print, and no e-mail
    // offered, whether the customer has an address or not.
    void aRefusedOrBrokenReportAddsNothing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("no address") << QString();
        QTest::newRow("an address") << QStringLiteral("anna@mail.example");
    }
    void aRefusedOrBrokenReportAddsNothing()
    {
        QFETCH(QString, email);
        // The two codes fail in different ways, so neither path can leave a document in
        // pdfReports.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.path == privacyReportPath; },
                          [](const FakeHttpServer::Request& request) {
                              const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                              if (body.value("ReportType").toString() == QLatin1String("SNS"))
                                  return Reply::json(200, reportReply(3, QString(), QStringLiteral("No template")));
                              // ResultCode is 0, so only the decoding can turn this document down;
                              // the line feed inside the text is what spoils it.
                              return Reply::json(200, reportReply(0, QStringLiteral("JVBE\nRi0x")));
                          });
        auto contact = storedCustomer();
        contact->Email = email;
        EditViewController* editor = saveUntilThePad(contact);
        QTRY_VERIFY(qobject_cast<SignatureWriterViewController*>(world_->top()));
        // Goes to the editor directly, not through the pad's delegate as the batch case does.
        editor->signatureCaptured(drawnSignature(), {});
        settle();
        QTRY_COMPARE(AlertRecorder::instance().last().title, localized("Privacy Report"));
        // The choice of what to do comes after the refusal, so last() no longer shows it and the
        // whole list is searched. A count of 1 means the refusal was told once.
        const auto refusals = [] {
            int found = 0;
            for (const auto& alert : AlertRecorder::instance().alerts())
                found += alert.title == localized("Could Not Save Data Report") && alert.message == "No template";
            return found;
        };
        QCOMPARE(refusals(), 1);
        QVERIFY(editor->pdfReports.isEmpty());
        // Only Print; nothing to print, so the save goes on at once.
        QCOMPARE(AlertRecorder::instance().last().actionTitles, QStringList{localized("Print")});
        QVERIFY(AlertRecorder::instance().tap(localized("Print")));
        settle();
        // The presenter notes every job it gets, so an empty list shows that Print led straight on
        // to the end of the save.
        QVERIFY(printed_.isEmpty());
        QVERIFY(requestsTo(privacyEmailPath).isEmpty());
        QCOMPARE(delegate_.saved.size(), 1);
    }

    void noReportNoSignature()
    {
        // Replaces the sign-in made by init and sets no report types, so the save is expected to
        // run through without asking for a signature.
        signInStore();
        EditViewController* editor = saveUntilThePad(storedCustomer());
        settle();
        QCOMPARE(delegate_.saved.size(), 1);
        QVERIFY(requestsTo(privacyReportPath).isEmpty());
        QVERIFY(!editor->signatureImage);
    }

    void theConsentScreenAtSave()
    {
        // With these settings validateData brings up the consent screen before the pad. "Y" makes
        // a consent required and "H" hides its row, as the checks below show.
        signInStore([](StoreSetup_Result& setup) {
            setup.privacySignedExternally = QStringLiteral("Y");
            setup.authMarketingNotificationsRequirements = QStringLiteral("Y");
            setup.authSensitiveDataRequirements = QStringLiteral("Y");
            setup.authThirdPartiesAnalysisRequirements = QStringLiteral("H");
        });
        auto contact = storedCustomer(true);
        // The empty last name accounts for the space at the end of the expected title.
        contact->LastName = QString();
        EditLegalPersonViewController* editor = world_->openCompany(contact, false, &delegate_);
        (void)QTest::qWaitFor([] { return StateController::shared().countries().has_value(); });
        editor->email->setText(QStringLiteral("info@ottica.example"));
        editor->validateData();
        QTRY_VERIFY(qobject_cast<AuthorizationDetailViewController*>(world_->top()));
        auto* consent = qobject_cast<AuthorizationDetailViewController*>(world_->top());
        QCOMPARE(consent->title(), QStringLiteral("Privacy - Ottica D'Amico srl "));
        QVERIFY(consent->svAuthThirdPartiesAnalysis.stackView->isHidden());
        QVERIFY(!consent->svAuthSensitiveData.control->isOn());

        // Both required consents off: only the first in order is told.
        consent->svAuthMarketingAnalysis.control->click();
        // Refused while a required consent is off: an alert is shown and the consent screen stays
        // on top, with no pad.
        consent->goToSignature();
        QCOMPARE(AlertRecorder::instance().last().message, localized("MaketingNotificationReq"));
        QCOMPARE(world_->top(), consent);
        // The refused try leaves the switches as they were, so marketing analysis stays on and
        // only the two required ones are clicked.
        consent->svAuthMarketingNotifications.control->click();
        consent->svAuthSensitiveData.control->click();
        consent->goToSignature();
        auto* pad = qobject_cast<SignatureWriterViewController*>(world_->top());
        QVERIFY(pad);
        pad->delegate->signatureCaptured(drawnSignature(), {});
        settle();
        // Back on the editor, saved with the consents as signed, nothing sent by the consent screen.
        QTRY_COMPARE(delegate_.saved.size(), 1);
        QVERIFY(requestsTo(privacyRequestsPath).isEmpty());
        QVERIFY(editor->signatureImage);
        // The editor writes to the same Contact the test holds. The fields are optional, so the
        // comparison also tells a given consent from one never asked.
        QCOMPARE(contact->AuthMarketingNotifications, std::optional<bool>(true));
        QCOMPARE(contact->AuthMarketingAnalysis, std::optional<bool>(true));
        QCOMPARE(contact->AuthSensitiveData, std::optional<bool>(true));
    }

    void consentScreenLook_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void consentScreenLook()
    {
        QFETCH(QString, language);
        // The language is shared by the whole program, so it is set before the screen is built and
        // put back to English at the end for the cases that follow.
        Localization::setLanguage(language);
        signInStore([](StoreSetup_Result& setup) {
            setup.authMarketingNotificationsDescription = QStringLiteral("Consento a ricevere comunicazioni commerciali.");
            setup.authMarketingAnalysisDescription = QStringLiteral("Consento all'analisi delle mie abitudini di acquisto.");
            setup.authSensitiveDataDescription = QStringLiteral("Consento al trattamento dei dati sulla mia salute visiva.");
            setup.authThirdPartiesAnalysisRequirements = QStringLiteral("H");
        });
        auto* consent = new AuthorizationDetailViewController;
        // Filled in before the push, so the screen already has its reason when it is shown.
        consent->authorizationRequest->reason = QStringLiteral("Privacy - Anna Neri");
        push(world_->navigation(), consent);
        consent->svAuthSensitiveData.control->click();
        flushEvents();
        Window* window = world_->window();
        // The language is part of the name, so the two rows keep separate pictures.
        const QImage picture = grabToImage(window, QStringLiteral("customers-consent-") + language);
        QVERIFY(consent->svAuthThirdPartiesAnalysis.stackView->isHidden());
        // The store's text in its black-bordered box, the given consent's switch on.
        QVERIFY(countNear(picture, areaIn(picture, window, consent->svAuthSensitiveData.textView), QColor(0, 0, 0), 90) > 30);
        QVERIFY(colourIn(picture, window, consent->svAuthSensitiveData.control, QPoint(10, 15)).green() > 150);
        QVERIFY(consent->svAuthSensitiveData.control->height() >= 31);
        Localization::setLanguage(QStringLiteral("en"));
    }

    void thePendingRequests()
    {
        // One request has a reason and one has none, so both ways of naming a row are covered.
        server_.on("GET", privacyRequestsPath,
                   Reply::json(200, listReply({QJsonObject{{"AuthorizationRequestId", 41}, {"Reason", "Privacy - Anna Neri"}},
                                               QJsonObject{{"AuthorizationRequestId", 42}}})));
        // Matched by method alone, because the path carries the request's id; the PATCH answer
        // from serveSave covers contacts only.
        server_.onRequest([](const FakeHttpServer::Request& request) { return request.method == "PATCH"; },
                          [](const FakeHttpServer::Request&) { return Reply::withStatus(204); });
        auto* list = Storyboard::instantiate<AuthorizationRequestsViewController>(QStringLiteral("Main"),
                                                                                 QStringLiteral("authorizationRequestsViewController"));
        push(world_->navigation(), list);
        QTRY_COMPARE(list->tableView->count(), 2);
        // Request 42 has no reason, so its row falls back to the general word.
        QCOMPARE(list->tableView->item(1)->text(), localized("Privacy"));
        // The reasons start where every list's text does.
        flushEvents();
        const QImage picture = grabToImage(world_->window(), QStringLiteral("customers-authorization-requests"));
        // The row's rectangle is relative to the list's viewport and is moved to window
        // coordinates, which the picture uses.
        const QRect firstRow = list->tableView->visualItemRect(list->tableView->item(0))
                                   .translated(list->tableView->viewport()->mapTo(world_->window(), QPoint(0, 0)));
        // The left edge is moved out to the window's edge, so textStart counts from there and not
        // from the list.
        const int textStart = inkStart(picture, firstRow.adjusted(-firstRow.left(), 0, 0, 0), QColor(0x1c, 0x1c, 0x1e));
        QVERIFY2(textStart >= 16 && textStart <= 18, qPrintable(QString::number(textStart)));
        // Only unsigned requests of the signed-in store are asked for.
        QVERIFY(lastQueryTo(server_, privacyRequestsPath).contains("Signature eq null and StoreId eq 1"));
        // Row 1 is request 42. Its title stays empty: the fallback word belongs to the list alone.
        list->openAuthorizationDetail(1);
        auto* consent = qobject_cast<AuthorizationDetailViewController*>(world_->top());
        QVERIFY(consent);
        QCOMPARE(consent->title(), QString());
        consent->svAuthSensitiveData.control->click();
        consent->goToSignature();
        auto* pad = qobject_cast<SignatureWriterViewController*>(world_->top());
        QVERIFY(pad);
        pad->delegate->signatureCaptured(drawnSignature(), {});
        // One signature closes both the pad and the consent screen. Opened from the list, the
        // consent screen sends the answer itself, whereas at save the editor does so with the
        // contact.
        QTRY_COMPARE(world_->top(), list);
        const FakeHttpServer::Request patch = lastRequestTo(server_, privacyRequestsPath + "(42)");
        QCOMPARE(patch.method, QByteArray("PATCH"));
        const QJsonObject sent = QJsonDocument::fromJson(patch.body).object();
        // A single switch was turned on, so the others must not go out as given.
        QCOMPARE(sent.value("AuthSensitiveData").toBool(), true);
        QCOMPARE(sent.value("AuthMarketingAnalysis").toBool(), false);
        QCOMPARE(sent.value("Signature").toString(), privacySignatureText(drawnSignature()));
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated .moc has to be included after it.
BREVAN_TEST(PrivacyConsentTests)
#include "PrivacyConsentTests.moc"
