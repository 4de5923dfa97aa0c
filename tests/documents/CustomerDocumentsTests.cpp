// A customer's documents and the document viewer: the list's requests and rows, the way into
// the viewer and the add screen, where the viewer takes its document from, what it shows for
// each kind, printing, the e-mail by document type, failures, and pictures of it.
#include "DocumentsTestSupport.h"
#include "TestRegistry.h"

#include "documents/DocumentDetailViewController.h"
#include "documents/DocumentView.h"
#include "documents/DocumentsViewController.h"
#include "platform/Localization.h"
#include "platform/PrintInteraction.h"
#include "printing/documents/CustomPrintPageRenderer.h"
#include "records/DocumentRecords.h"
#include "ui/ListCells.h"

#include <QBuffer>

using namespace documents_testing;

namespace {

// The OData service answers the list, the type table and a picture's bytes, while the engine
// answers the data report and the mail. documentsPath therefore serves two screens: the list asks
// it for rows, the viewer asks it for BinaryData, and a test tells them apart by the query.
const QByteArray documentsPath = odataPath + "WSDocumentsView";
const QByteArray typesPath = odataPath + "AttachmentTypes";
const QByteArray dataReportPath = enginePath + "GetDataReport/LoadDataReport";
const QByteArray viewerEmailPath = enginePath + "Email";

// Rendered once and kept, so that the text a test hands to the viewer, the text the fake server
// answers with and the text compared afterwards are the same characters. The mail and print tests
// compare byte for byte and rest on this.
QString pdfText()
{
    static const QString text = QString::fromLatin1(
        CustomPrintPageRenderer::renderPDF(QStringLiteral("<h1>Prescrizione</h1><p>OD +1.25</p>"), 20).toBase64());
    return text;
}

// A 40 x 30 picture in one colour, encoded in memory and returned as Base64, the form in which the
// back office sends documents. The TIFF row needs Qt's TIFF image plugin: without it save() writes
// nothing and the text comes back empty.
QString pictureText(const char* format = "PNG")
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString::fromLatin1(bytes.toBase64());
}

// Builds the engine's answer to a data report. Code 0 stands for success; a refusal passes another
// code with its message, as in dataReport(QString(), 2, "Layout non trovato"). A null string is
// written as an empty JSON string, so the three keys are present in both cases.
QByteArray dataReport(const QString& document, int code = 0, const QString& message = {})
{
    return QJsonDocument(QJsonObject{{"ResultCode", code}, {"ErrorMessage", message}, {"Document", document}})
        .toJson(QJsonDocument::Compact);
}

}

// Each test registers the server's replies first, then opens a screen through showList() or
// showViewer(), which return once the first loads are answered, and then checks requests, widgets
// and recorded alerts. Qt Test runs init() and cleanup() around every data row, so a row starts
// with a new server and no alerts, and request counts begin at zero.
class CustomerDocumentsTests : public DocumentsTestBase
{
    Q_OBJECT

    QPointer<DocumentsViewController> list_;
    // Both screens are held through QPointer, which turns null when the screen is destroyed, so a
    // pointer left over from the previous row cannot dangle.
    QPointer<DocumentDetailViewController> viewer_;

    // The contact has to be set before showScreen(), because pushing the screen starts its loads
    // and the documents request filters by that contact's id. Replies the list needs must be
    // registered before this call.
    void showList()
    {
        list_ = make<DocumentsViewController>(QStringLiteral("documentsViewController"));
        QVERIFY(list_);
        list_->setProperty("contact", QVariant::fromValue(decodeRecord<Contact>(customerJson())));
        showScreen(list_);
    }

    // What the opener hands to the viewer. The fields are optional because "not handed over" and
    // "handed over empty" end differently: a viewer without bytes and without an id stays empty in
    // silence, while one given an empty binaryData reports an error. Tests fill it by position, so
    // the order of the fields matters.
    struct Opening
    {
        std::optional<QString> title;
        std::optional<QString> documentId;
        std::optional<qint64> layoutId;
        std::optional<QString> binaryData;
        std::optional<qint64> documentType;
    };

    // Sets just the properties the opening holds and leaves the others at the viewer's own
    // defaults, then pushes the screen. The properties must come before showScreen(), since the
    // viewer picks its source when it loads. The e-mail address belongs to the contact, so a test
    // can open the viewer for a customer without one.
    void showViewer(const Opening& opening, const QString& email = QStringLiteral("anna@example.com"))
    {
        viewer_ = make<DocumentDetailViewController>(QStringLiteral("documentDetailViewController"));
        QVERIFY(viewer_);
        viewer_->setProperty("contact", QVariant::fromValue(decodeRecord<Contact>(
                                            customerJson(QStringLiteral("Anna"), QStringLiteral("Neri"), email))));
        if (opening.title)
            viewer_->setProperty("viewTitle", *opening.title);
        if (opening.documentId)
            viewer_->setProperty("documentId", *opening.documentId);
        if (opening.layoutId)
            viewer_->setProperty("layoutId", *opening.layoutId);
        if (opening.binaryData)
            viewer_->setProperty("binaryData", *opening.binaryData);
        if (opening.documentType)
            viewer_->setProperty("documentTypeId", *opening.documentType);
        showScreen(viewer_);
    }

    bool printEnabled() const { return viewer_->printButton->isEnabled(); }
    bool emailEnabled() const { return viewer_->emailButton->isEnabled(); }

private Q_SLOTS:
    void initTestCase() { registerDocumentTestScreens(); }
    void init() { setUpDocuments(); }
    void cleanup()
    {
        // The printing test installs a presenter that refers to a local list. It is taken out here
        // and not at the end of that test, because a failed check leaves the test early and the
        // next one would then meet a presenter pointing at a list that is gone.
        PrintInteraction::setPresenter(nullptr);
        tearDownDocuments();
    }

    // Covers the list from its first load to a failed reload. The three rows differ in what fills
    // the type column: type 0 with an invoice number gives "Inv. no.17", type 4 with a name gives
    // that name, and a row with neither gives an empty text.
    void theListReadsTheTypesFirstAndShowsItsRows()
    {
        server_->on("GET", typesPath, Reply::json(200, listReply({QJsonObject{{"AttachmentTypeId", 1}}})));
        server_->on("GET", documentsPath,
                    Reply::json(200, listReply({QJsonObject{{"DocumentId", "D-1"}, {"Name", "Fattura.pdf"},
                                                            {"CreateTime", "2026-12-10T10:00:00"}, {"DocumentType", 0},
                                                            {"InvoiceNumber", "17"}},
                                                QJsonObject{{"DocumentId", "D-2"}, {"Name", "scan.png"},
                                                            {"CreateTime", "2026-11-02T09:00:00"}, {"DocumentType", 4},
                                                            {"DocumentTypeName", "Prescrizione"}},
                                                QJsonObject{{"DocumentId", "D-3"}, {"Name", "note.pdf"},
                                                            {"CreateTime", "2026-10-01T09:00:00"}}})));
        showList();
        QStringList paths;
        for (const auto& request : server_->requests())
            paths << QString::fromLatin1(request.path);
        // The order counts here as well as the number: the types are asked for before the
        // documents.
        QCOMPARE(paths, (QStringList{QString::fromLatin1(typesPath), QString::fromLatin1(documentsPath)}));
        // The sorting is asked of the server through $orderby. The fake server sends its rows as
        // written, newest first, so the row checks below say nothing about sorting; this query is
        // what pins it.
        QCOMPARE(queryOf(requestsTo(documentsPath).first()),
                 "$select=DocumentId,Name,CreateTime,DocumentType,InvoiceNumber,DocumentTypeName,LayoutId,LayoutType"
                 "&$filter=ContactId eq '" + customerGuid + "'&$orderby=CreateTime desc");
        QCOMPARE(list_->tableView->rowCount(), 3);
        QCOMPARE(list_->cellAt(0)->lfName()->text(), QStringLiteral("Fattura.pdf"));
        // The day comes first although the language is English: 2026-12-10 is shown as 10/12/2026.
        QCOMPARE(list_->cellAt(0)->lfDate()->text(), QStringLiteral("10/12/2026"));
        QCOMPARE(list_->cellAt(0)->lfType()->text(), QStringLiteral("Inv. no.17"));
        QCOMPARE(list_->cellAt(1)->lfType()->text(), QStringLiteral("Prescrizione"));
        QCOMPARE(list_->cellAt(2)->lfType()->text(), QString());

        // A failed reload keeps the rows and says so.
        server_->on("GET", documentsPath, Reply::withStatus(500));
        // Covering the list with another screen and coming back to it makes it load again, this
        // time against the 500. The counts below show that the documents are read a second time
        // while the types, once known, are not.
        push(navigation_, new StubScreen(QStringLiteral("added")));
        pop(navigation_);
        settle();
        QCOMPARE(requestsTo(typesPath).size(), 1);
        QCOMPARE(requestsTo(documentsPath).size(), 2);
        QCOMPARE(list_->tableView->rowCount(), 3);
        QCOMPARE(alerts().last().message, QStringLiteral("An error has occurred.\nPlease try again!"));
    }

    // Follows one row into the viewer and checks that its fields arrive: DocumentId, Name as the
    // title, DocumentType, LayoutId and the contact. The add screen is a stub registered under the
    // real identifier, so what can be checked there is which screen opened and the contactId it
    // was given.
    void aRowOpensTheViewerAndAddOpensTheAddScreen()
    {
        // An empty list counts as types already read, so the list screen skips that request. The
        // check after showList() expects none, and no reply for typesPath is registered here.
        StateController::shared()._documentTypes = QList<std::shared_ptr<DocumentType>>{};
        server_->on("GET", documentsPath,
                    Reply::json(200, listReply({QJsonObject{{"DocumentId", "D-9"}, {"Name", "Conformity.pdf"},
                                                            {"CreateTime", "2026-12-10T10:00:00"}, {"DocumentType", 1},
                                                            {"LayoutId", 5}}})));
        // The viewer loads as soon as it opens, and a document with a layout comes from the data
        // report, so this answer must be in place before the row is selected.
        server_->on("GET", dataReportPath, Reply::json(200, dataReport(pdfText())));
        showList();
        QCOMPARE(requestsTo(typesPath).size(), 0);
        list_->selectRow(0);
        settle();
        auto* viewer = qobject_cast<DocumentDetailViewController*>(topScreen());
        QVERIFY(viewer);
        QCOMPARE(viewer->documentId, QStringLiteral("D-9"));
        QCOMPARE(viewer->viewTitle, QStringLiteral("Conformity.pdf"));
        QCOMPARE(viewer->documentTypeId, 1);
        QCOMPARE(viewer->layoutId, 5);
        QCOMPARE(viewer->contact->ContactId, customerGuid);
        QCOMPARE(viewer->title(), QStringLiteral("Conformity.pdf"));
        // Takes the viewer off so that the list, with its add button, is the top screen again.
        pop(navigation_);

        QVERIFY(clickButton(window_.get(), QStringLiteral("addButton")));
        settle();
        auto* add = qobject_cast<StubScreen*>(topScreen());
        QVERIFY(add);
        QCOMPARE(add->objectName(), QStringLiteral("addDocumentViewController"));
        QCOMPARE(add->property("contactId").toString(), customerGuid);
    }

    // The table of extensions the viewer knows. The match is case-sensitive and on the whole
    // extension: "PHOTO.JPG" and "sheet.xlsx" both give an empty type, although "photo.jpg" and
    // "sheet.xls" are known.
    void mimeTypesByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "Prescription.pdf" << "application/pdf";
        QTest::newRow("png") << "scan.png" << "image/png";
        QTest::newRow("jpg") << "photo.jpg" << "image/jpeg";
        QTest::newRow("jpeg") << "photo.jpeg" << "image/jpeg";
        QTest::newRow("tif") << "fax.tif" << "image/tiff";
        QTest::newRow("tiff") << "fax.tiff" << "image/tiff";
        QTest::newRow("rtf") << "letter.rtf" << "application/rtf";
        QTest::newRow("xls") << "sheet.xls" << "application/vnd.ms-excel";
        QTest::newRow("upper case is no match") << "PHOTO.JPG" << "";
        QTest::newRow("xlsx is not xls") << "sheet.xlsx" << "";
        QTest::newRow("no extension") << "readme" << "";
    }
    void mimeTypesByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(DocumentDetailViewController::mimeTypeOf(name), type);
    }

    // An empty documentId and a layoutId of -1 mean that the property is not set. "asked" is a
    // part of the one request expected, and empty when there must be none; "alert" is empty when
    // nothing may be reported. The texts in brackets under binaryData are markers, which the test
    // turns into damaged or empty bytes. The kind travels as an int so that the column needs no
    // metatype of its own.
    void whereTheViewerTakesItsDocument_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("documentId");
        QTest::addColumn<qint64>("layoutId");
        QTest::addColumn<QString>("binaryData");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("alert");
        const int pdf = int(DocumentView::Kind::Pdf);
        const int empty = int(DocumentView::Kind::Empty);
        QTest::newRow("a layout: the data report, whatever the name")
            << "scan.pdf" << "D-1" << qint64(5) << pdfText() << "LoadDataReport?AttachmentId=D-1" << pdf << "";
        QTest::newRow("bytes from the opener: no request")
            << "Prescription.pdf" << "" << qint64(-1) << pdfText() << "" << pdf << "";
        QTest::newRow("neither bytes nor id: nothing") << "Prescription.pdf" << "" << qint64(-1) << "" << "" << empty << "";
        // Without a layout the extension decides: a picture's bytes are read from the documents
        // view, other documents come through the data report.
        QTest::newRow("a picture: the documents view")
            << "scan.png" << "D-2" << qint64(-1) << "" << "WSDocumentsView" << int(DocumentView::Kind::Picture) << "";
        QTest::newRow("a TIFF picture from the opener")
            << "fax.tif" << "" << qint64(-1) << pictureText("TIFF") << "" << int(DocumentView::Kind::Picture) << "";
        // "JPG" is not recognised as a picture, so the viewer takes the data report's way. The
        // request succeeds and hands back a good PDF, yet the unknown extension leaves the view
        // empty.
        QTest::newRow("an upper-case extension: fetched, then not supported")
            << "SCAN.JPG" << "D-3" << qint64(-1) << "" << "LoadDataReport?AttachmentId=D-3" << empty
            << "The document type is not supported";
        QTest::newRow("an empty report: the error, not an empty page")
            << "Prescription.pdf" << "" << qint64(-1) << "(empty)" << "" << empty
            << "An error has occurred.\nPlease try again!";
        QTest::newRow("Base64 with a line break")
            << "Prescription.pdf" << "" << qint64(-1) << "(broken)" << "" << empty
            << "An error has occurred.\nPlease try again!";
        QTest::newRow("Base64 cut in transit")
            << "Prescription.pdf" << "" << qint64(-1) << "(cut)" << "" << empty
            << "An error has occurred.\nPlease try again!";
    }
    // Both sources answer in each row, so the single request checked below shows which one the
    // viewer chose and not merely which one was available.
    void whereTheViewerTakesItsDocument()
    {
        QFETCH(QString, title);
        QFETCH(QString, documentId);
        QFETCH(qint64, layoutId);
        QFETCH(QString, binaryData);
        QFETCH(QString, asked);
        QFETCH(int, kind);
        QFETCH(QString, alert);
        server_->onRequest([](const FakeHttpServer::Request& request) { return request.path == dataReportPath; },
                           [](const FakeHttpServer::Request&) { return Reply::json(200, dataReport(pdfText())); });
        server_->on("GET", documentsPath, Reply::json(200, listReply({QJsonObject{{"BinaryData", pictureText()}}})));
        Opening opening{title, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        if (!documentId.isEmpty())
            opening.documentId = documentId;
        if (layoutId >= 0)
            opening.layoutId = layoutId;
        // An empty string is handed over here, which is not the same as leaving binaryData unset.
        // The other two markers damage a good text. QByteArray::fromBase64 by default skips a line
        // break, so "(broken)" passes only if the viewer reads strictly. Cutting three characters
        // leaves one over from the groups of four: 400 characters become 397, which is 99 groups
        // and one more.
        if (binaryData == QLatin1String("(empty)"))
            opening.binaryData = QString();
        else if (binaryData == QLatin1String("(broken)"))
            opening.binaryData = pdfText().insert(64, QStringLiteral("\r\n"));
        else if (binaryData == QLatin1String("(cut)"))
            opening.binaryData = pdfText().chopped(3); // a length no encoder writes
        else if (!binaryData.isEmpty() && layoutId < 0)
            opening.binaryData = binaryData;
        showViewer(opening);
        const auto requests = server_->requests();
        if (asked.isEmpty()) {
            QCOMPARE(requests.size(), 0);
        } else {
            QCOMPARE(requests.size(), 1);
            QVERIFY2(QString::fromLatin1(requests.first().target).contains(asked), requests.first().target.constData());
        }
        // The picture is picked by contact and document together, and just its bytes are selected.
        // The id can be written out because a single row of the table, the one with D-2, goes this
        // way.
        if (asked == QLatin1String("WSDocumentsView"))
            QCOMPARE(queryOf(requests.first()),
                     "$select=BinaryData&$filter=ContactId eq '" + customerGuid + "' and DocumentId eq 'D-2'");
        QCOMPARE(int(viewer_->webView->kind()), kind);
        // In this table printing and mailing go together: both are possible once something is
        // shown, and neither while the view is empty. A document shown as a message parts the two,
        // which the next test covers.
        const bool shown = kind != int(DocumentView::Kind::Empty);
        QCOMPARE(printEnabled(), shown);
        QCOMPARE(emailEnabled(), shown);
        if (alert.isEmpty())
            QCOMPARE(alerts().count(), 0);
        else
            QCOMPARE(alerts().last().message, alert);
    }

    // An RTF file has a known type but no way to be drawn, so the view holds a message in its
    // place. Printing needs something drawn and stays off; the mail needs just the bytes, which
    // did arrive, and stays on.
    void aDocumentThatCannotBeShownCanStillBeMailed()
    {
        server_->on("GET", dataReportPath, Reply::json(200, dataReport(QString::fromLatin1(QByteArray("{\\rtf1 Ciao}").toBase64()))));
        showViewer({QStringLiteral("letter.rtf"), QStringLiteral("D-4"), std::nullopt, std::nullopt, std::nullopt});
        QCOMPARE(viewer_->webView->kind(), DocumentView::Kind::Message);
        QVERIFY(!printEnabled());
        QVERIFY(emailEnabled());
    }

    // The HTTP status is 200 and the refusal sits in ResultCode, so the viewer has to look into
    // the body. The server's own text is shown unchanged, and with no bytes held both buttons stay
    // off.
    void aRefusedReportShowsItsOwnText()
    {
        server_->on("GET", dataReportPath, Reply::json(200, dataReport(QString(), 2, "Layout non trovato")));
        showViewer({QStringLiteral("report.pdf"), QStringLiteral("D-5"), 3, std::nullopt, std::nullopt});
        QCOMPARE(alerts().last().message, QStringLiteral("Layout non trovato"));
        QVERIFY(!printEnabled() && !emailEnabled());
    }

    // Type 0 is mailed as an invoice and type 1 as an estimate; another type, or none, falls back
    // to EMAIL_DOC. In the last row -1 means that the viewer gets no type.
    void theMailCarriesTheBytesAsHeldUnderItsReportType_data()
    {
        QTest::addColumn<qint64>("documentType");
        QTest::addColumn<QString>("reportType");
        QTest::newRow("invoice") << qint64(0) << "EMAIL_INV";
        QTest::newRow("estimate") << qint64(1) << "EMAIL_PRV";
        QTest::newRow("another document") << qint64(4) << "EMAIL_DOC";
        QTest::newRow("no type") << qint64(-1) << "EMAIL_DOC";
    }
    // The first answer is a refusal, the second a success. Retry must send the very same body
    // again, so the two bodies are compared whole before the fields of the last one are checked.
    void theMailCarriesTheBytesAsHeldUnderItsReportType()
    {
        QFETCH(qint64, documentType);
        QFETCH(QString, reportType);
        server_->on("POST", viewerEmailPath, Reply::json(200, R"({"ResultCode":1,"ResultMessage":"Casella piena"})"));
        Opening opening{QStringLiteral("Prescription.pdf"), std::nullopt, std::nullopt, pdfText(), std::nullopt};
        if (documentType >= 0)
            opening.documentType = documentType;
        showViewer(opening);
        QVERIFY(clickButton(viewer_, QStringLiteral("emailButton")));
        settle();
        QCOMPARE(alerts().last().message, QStringLiteral("The email could not be sent!\nCasella piena"));
        // Replaces the refusal before Retry is tapped, since the tap sends the mail again.
        server_->on("POST", viewerEmailPath, Reply::json(200, R"({"ResultCode":0})"));
        QVERIFY(alerts().tap(QStringLiteral("Retry")));
        settle();
        const auto mails = requestsTo(viewerEmailPath);
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails.first().body, mails.last().body);
        const QJsonObject body = bodyOf(mails.last());
        QCOMPARE(body.value("ReportType").toString(), reportType);
        QCOMPARE(body.value("Email").toString(), QStringLiteral("anna@example.com"));
        QCOMPARE(body.value("CashRegister").toInt(), 3);
        // The viewer sets no subject; a missing key and a null are both accepted.
        QVERIFY(!body.contains("Subject") || body.value("Subject").isNull());
        const QJsonObject attachment = body.value("Attachments").toArray().first().toObject();
        // The attachment is the Base64 text as the viewer received it, not a document encoded
        // afresh.
        QCOMPARE(attachment.value("Document").toString(), pdfText());
        QCOMPARE(attachment.value("Name").toString(), QStringLiteral("Prescription.pdf"));
        QCOMPARE(alerts().last().message, QStringLiteral("The email was sent successfully!"));
    }

    // A mail whose answer was lost may have gone: it is told so, and it goes again only when the
    // staff say so, from that alert or from the question a new tap asks.
    void aMailWhoseAnswerWasLostGoesAgainOnlyWhenTheStaffSaySo()
    {
        // The server takes the request and closes the connection, so the viewer cannot know
        // whether the mail went out. This is told apart from a refusal, which offers Retry.
        server_->on("POST", viewerEmailPath, Reply::closeWithoutAnswer());
        showViewer({QStringLiteral("Prescription.pdf"), QStringLiteral("0D000000-0000-4000-8000-00000000000D"), std::nullopt,
                    pdfText(), qint64(4)});
        QVERIFY(clickButton(viewer_, QStringLiteral("emailButton")));
        QTRY_COMPARE(alerts().last().message, localized("EmailMayHaveBeenSent"));
        QCOMPARE(alerts().last().actionTitles, (QStringList{localized("SendAgain"), localized("Cancel")}));
        QVERIFY(alerts().tap(localized("Cancel")));

        // Cancelling the alert does not forget the doubtful mail: the next tap asks first and
        // sends nothing. The settle() before the count gives a wrongly sent mail time to reach the
        // server.
        QVERIFY(clickButton(viewer_, QStringLiteral("emailButton")));
        QTRY_COMPARE(alerts().count(), 2);
        QCOMPARE(alerts().last().message, localized("EmailSendAgainQuestion"));
        QVERIFY(alerts().tap(localized("Cancel")));
        settle();
        QCOMPARE(requestsTo(viewerEmailPath).size(), 1);

        server_->on("POST", viewerEmailPath, Reply::json(200, R"({"ResultCode":0})"));
        // The question comes a third time, because cancelling it did not settle the matter either.
        // With SendAgain exactly one more request goes out, two in total.
        QVERIFY(clickButton(viewer_, QStringLiteral("emailButton")));
        QTRY_COMPARE(alerts().count(), 3);
        QCOMPARE(alerts().last().message, localized("EmailSendAgainQuestion"));
        QVERIFY(alerts().tap(localized("SendAgain")));
        QTRY_COMPARE(alerts().last().message, QStringLiteral("The email was sent successfully!"));
        QCOMPARE(requestsTo(viewerEmailPath).size(), 2);
    }

    // The address is empty but not null, so customerJson() still writes the Email key. The mail
    // button can be tapped; the tap ends in the alert and no request leaves.
    void noAddressNoMail()
    {
        showViewer({QStringLiteral("Prescription.pdf"), std::nullopt, std::nullopt, pdfText(), std::nullopt}, QString(""));
        QVERIFY(clickButton(viewer_, QStringLiteral("emailButton")));
        settle();
        QCOMPARE(alerts().last().message, QStringLiteral("This contact doesn't have an email address."));
        QCOMPARE(requestsTo(viewerEmailPath).size(), 0);
    }

    void printingHandsThePdfUnderTheFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("picture");
        QTest::newRow("a PDF as it is") << "Prescription.pdf" << false;
        QTest::newRow("a picture on a page") << "scan.png" << true;
    }
    // A fake presenter collects the print jobs in place of a real print dialog. The job is named
    // after the document, extension included, and what it carries is a PDF in both rows.
    void printingHandsThePdfUnderTheFileName()
    {
        QFETCH(QString, title);
        QFETCH(bool, picture);
        QList<PrintInteraction::Job> jobs;
        // Answers done(false) at once; the check at the end expects that this raises no alert. The
        // list is captured by reference, which is why cleanup() removes the presenter.
        PrintInteraction::setPresenter([&jobs](const PrintInteraction::Job& job, std::function<void(bool)> done) {
            jobs << job;
            done(false);
        });
        showViewer({title, std::nullopt, std::nullopt, picture ? pictureText() : pdfText(), std::nullopt});
        QVERIFY(clickButton(viewer_, QStringLiteral("printButton")));
        // Checked straight after the click with no waiting, so the job has to be handed over
        // within the click itself.
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().jobName, title);
        QVERIFY(jobs.first().documents.first().startsWith("%PDF"));
        // A PDF goes to the printer as the decoded bytes, untouched. A picture is first put on a
        // page, so for it the PDF signature is the check.
        if (!picture)
            QCOMPARE(jobs.first().documents.first(), QByteArray::fromBase64(pdfText().toLatin1()));
        QCOMPARE(alerts().count(), 0);
    }

    void pictures_data() { addLanguageRows(); }
    void pictures()
    {
        QFETCH(QString, language);
        // Set before the viewer is built so that its texts are made in this language. init() puts
        // English back before the next row.
        Localization::setLanguage(language);
        showViewer({QStringLiteral("Prescription.pdf"), std::nullopt, std::nullopt, pdfText(), std::nullopt});
        const QImage picture = grabToImage(window_.get(), QStringLiteral("documents-viewer-") + language);
        // An empty view would show one or two plain colours; drawn text with its smoothed edges
        // brings more. The button check after it catches a translation too long for its button.
        QVERIFY(colourCount(picture, areaIn(picture, window_.get(), viewer_->webView)) > 2);
        QVERIFY(viewer_->printButton->width() >= viewer_->printButton->sizeHint().width());
    }
};

BREVAN_TEST(CustomerDocumentsTests)

#include "CustomerDocumentsTests.moc"
