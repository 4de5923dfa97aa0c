/*
 * Loads one document, decodes it from Base64, shows it, and lets the user print it or mail it to
 * the contact. viewDidLoad() builds the widgets, derives the MIME type from the title and calls
 * loadDocument(), which leads to displayDocument() or showDocumentFailure() once bytes or a reply
 * are there. The Base64 text in binaryData is the shared state: display, print and mail each read
 * it from there, while MINEType steers how it is fetched and shown. Replies may come after the
 * screen is gone, so the loading and mailing callbacks hold it through a QPointer.
 */
#include "documents/DocumentDetailViewController.h"

#include "documents/DocumentTexts.h"
#include "documents/DocumentView.h"

#include "backoffice/StateController.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/PrintInteraction.h"
#include "records/Contact.h"
#include "records/DocumentRecords.h"
#include "records/Report.h"
#include "records/SalesDocumentRecords.h"
#include "records/Transforms.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One row of the type table: a file name's ending, dot included, and the MIME type it stands for.
// Because of the dot, a name such as "mypdf" does not match.
struct MimeSuffix
{
    const char* suffix;
    const char* type;
};

// The first matching suffix wins; compared with case ("JPG" is no picture).
constexpr MimeSuffix viewerMimeTypes[] = {
    {".pdf", "application/pdf"}, {".png", "image/png"},       {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},     {".tif", "image/tiff"},      {".tiff", "image/tiff"},
    {".rtf", "application/rtf"}, {".xls", "application/vnd.ms-excel"},
};

// A picture on one A4 page, for the print dialog, which prints PDF documents.
QByteArray pictureAsPdf(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return {};
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Page size and resolution are set before the painter starts, since they fix the first page
    // and the viewport read below.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(150);
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    // Fills the page in one direction and keeps the proportions, enlarging small pictures too: on
    // a page of 1200 x 1700 a 600 x 600 picture becomes 1200 x 1200, placed at the top left.
    const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), fitted), image);
    // Finishes the PDF, so that its closing part is in the byte array before it is returned.
    painter.end();
    return pdf;
}

}

DocumentDetailViewController::DocumentDetailViewController(QWidget* parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("documentDetailViewController"));
}

DocumentDetailViewController::~DocumentDetailViewController() = default;

// "Prescription.pdf" gives "application/pdf"; "scan.JPG" matches no row and gives an empty string,
// which displayDocument() reports as an unsupported type.
QString DocumentDetailViewController::mimeTypeOf(const QString& fileName)
{
    for (const MimeSuffix& entry : viewerMimeTypes) {
        if (fileName.endsWith(QLatin1String(entry.suffix), Qt::CaseSensitive))
            return QString::fromLatin1(entry.type);
    }
    return {};
}

QString DocumentDetailViewController::reportTypeOf(const std::optional<qint64>& documentType)
{
    // An unset type equals neither number and so falls through to the general report type.
    if (documentType == 0)
        return QStringLiteral("EMAIL_INV");
    if (documentType == 1)
        return QStringLiteral("EMAIL_PRV");
    return QStringLiteral("EMAIL_DOC");
}

void DocumentDetailViewController::buildView()
{
    // A QWidget subclass paints its style sheet's background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("DocumentDetailViewController { background: #F2F2F7; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(12);
    webView = new DocumentView(this);
    webView->setObjectName(QStringLiteral("webView"));
    printButton = documenttexts::documentActionButton(QStringLiteral("printButton"), localized(QStringLiteral("Print")), this);
    emailButton = documenttexts::documentActionButton(QStringLiteral("emailButton"), localized(QStringLiteral("Email")), this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(emailButton);
    buttons->addStretch(1);
    layout->addWidget(webView, 1);
    layout->addLayout(buttons);
    connect(printButton, &QPushButton::clicked, this, [this] { printButton_Click(); });
    connect(emailButton, &QPushButton::clicked, this, [this] { emailButton_Click(); });
}

// The order matters: loadDocument() switches off the buttons that buildView() makes, and chooses
// its source by the MIME type set just before it.
void DocumentDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildView();
    mimeTypeFromTitle();
    loadDocument();
}

void DocumentDetailViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    setTitle(viewTitle.value_or(QString()));
}

void DocumentDetailViewController::mimeTypeFromTitle()
{
    MINEType = viewTitle ? mimeTypeOf(*viewTitle) : QString();
}

// Picks the source in a fixed order: a layout id wins even over bytes already set, then come the
// bytes, then the document id. With none of the three the view stays empty. Both buttons stay off
// until displayDocument() turns them on.
void DocumentDetailViewController::loadDocument()
{
    printButton->setEnabled(false);
    emailButton->setEnabled(false);
    if (layoutId) {
        loadDataReport();
        return;
    }
    if (binaryData) {
        displayDocument();
        return;
    }
    if (!documentId)
        return;
    if (MINEType.contains(QLatin1String("image"))) {
        QPointer<DocumentDetailViewController> self(this);
        StateController::shared().getDocumentData(
            contact ? contact->ContactId : QString(), *documentId,
            [self](std::optional<QList<std::shared_ptr<Document>>> documents) {
                if (!self)
                    return;
                // No reply, an empty list and a null first entry are all failures; further entries
                // are ignored.
                if (!documents || documents->isEmpty() || !documents->first()) {
                    self->showDocumentFailure();
                    return;
                }
                self->binaryData = documents->first()->binaryData;
                self->displayDocument();
            });
        return;
    }
    loadDataReport();
}

// Serves documents with a layout and those that are not pictures. A missing report counts as an
// empty document; the reply is kept in binaryData for display, print and mail.
void DocumentDetailViewController::loadDataReport()
{
    QPointer<DocumentDetailViewController> self(this);
    StateController::shared().loadDataReport(documentId.value_or(QString()), [self](std::shared_ptr<ReportResult> report) {
        if (!self)
            return;
        self->binaryData = report ? report->document : QString();
        // An empty document is a failed report: its own text says why when it has one.
        if (self->binaryData->isEmpty() && !self->MINEType.isEmpty()) {
            self->showDocumentFailure(report ? report->errorMessage : QString());
            return;
        }
        // Also reached with an empty document when the MIME type is empty: the alert is then the
        // one about the unsupported type.
        self->displayDocument();
    });
}

// Checks the type first, then the bytes, and enables the buttons according to what could be shown.
void DocumentDetailViewController::displayDocument()
{
    if (MINEType.isEmpty()) {
        Util::showAlert(Util::kAppTitle, localized(QStringLiteral("The document type is not supported")), this);
        return;
    }
    const std::optional<QByteArray> bytes = binaryData ? strictBase64(*binaryData) : std::nullopt;
    if (!bytes || bytes->isEmpty()) {
        showDocumentFailure();
        return;
    }
    // The bytes are good enough to mail, but there is nothing to draw, so printing stays off as
    // loadDocument() left it.
    if (MINEType == QLatin1String("application/rtf") || MINEType == QLatin1String("application/vnd.ms-excel")) {
        webView->showMessage(localized(QStringLiteral("DocumentCannotBeShown")));
        emailButton->setEnabled(true);
        return;
    }
    // Of the types in the table, only the image types are left beside PDF here. A picture that Qt
    // cannot read, for instance a TIFF without its image plugin, comes back as false.
    const bool shown = MINEType == QLatin1String("application/pdf") ? webView->showPdf(*bytes)
                                                                    : webView->showPicture(*bytes);
    if (!shown) {
        showDocumentFailure();
        return;
    }
    printButton->setEnabled(true);
    emailButton->setEnabled(true);
}

void DocumentDetailViewController::showDocumentFailure(const QString& message)
{
    printButton->setEnabled(false);
    emailButton->setEnabled(false);
    Util::showAlert(Util::kAppTitle,
                    message.isEmpty() ? localized(QStringLiteral("An error has occured.\nPlease try again!")) : message, this);
}

void DocumentDetailViewController::printButton_Click()
{
    printData();
}

void DocumentDetailViewController::printData()
{
    // Decoded anew from binaryData, since displayDocument() does not keep the decoded bytes.
    const std::optional<QByteArray> bytes = binaryData ? strictBase64(*binaryData) : std::nullopt;
    if (!bytes || bytes->isEmpty())
        return;
    // A PDF goes to the dialog unchanged, anything else as a picture on a page; a picture that
    // cannot be loaded gives no bytes and nothing is printed.
    const QByteArray pdf = MINEType == QLatin1String("application/pdf") ? *bytes : pictureAsPdf(*bytes);
    if (pdf.isEmpty())
        return;
    PrintInteraction::present({viewTitle.value_or(QString()), {pdf}}, [](bool) {});
}

void DocumentDetailViewController::emailButton_Click()
{
    if (contact && contact->Email && !contact->Email->isEmpty()) {
        mailDocument();
        return;
    }
    Util::showAlert(Util::kAppTitle, localized(QStringLiteral("This contact doesn't have an email address.")), this);
}

// Builds the mail from the current fields and sends it. While mailing_ is set a further call
// returns at once, so a second click does not start a second mail.
void DocumentDetailViewController::mailDocument(bool again)
{
    if (mailing_ || !contact || !contact->Email)
        return;
    QList<std::shared_ptr<EmailAttachment>> attachments;
    if (binaryData) {
        auto attachment = std::make_shared<EmailAttachment>();
        // As held: the bytes travel as the back office or the report sent them.
        attachment->document = *binaryData;
        attachment->name = viewTitle.value_or(QString());
        attachments << attachment;
    }
    auto request = EmailRequest::init(*contact->Email, reportTypeOf(documentTypeId), attachments);
    // Type 0 with document id "42" gives the name "EMAIL_INV/42"; without an id the name ends at
    // the slash.
    const sendonce::Write mail =
        sendonce::mail(reportTypeOf(documentTypeId) + QLatin1Char('/') + documentId.value_or(QString()), request, this);
    QPointer<DocumentDetailViewController> self(this);
    const auto told = [self](const WriteOutcome& outcome) {
        if (self) {
            // Cleared before the result is shown, because the alerts there lead back into
            // mailDocument(), which does nothing while the flag is set.
            self->mailing_ = false;
            self->showMailResult(outcome);
        }
    };
    // The flag takes the call's own result, so a send that returns false leaves the e-mail button
    // working.
    mailing_ = again ? sendonce::sendAgain(mail, told) : sendonce::send(mail, told, [self] {
        if (self)
            self->mailing_ = false;
    });
}

// Sorts the outcome three ways: done, lost, and anything else, which is a plain failure offering
// Retry.
void DocumentDetailViewController::showMailResult(const WriteOutcome& outcome)
{
    if (outcome.isDone()) {
        Util::showAutoDismissAlert(this, localized(QStringLiteral("The email was sent successfully!")), 1.5);
        return;
    }
    QPointer<DocumentDetailViewController> self(this);
    if (outcome.kind == WriteOutcome::Kind::Lost) {
        // It may have gone: sent again only by the staff's choice.
        sendonce::tellLost(this, localized(QStringLiteral("EmailMayHaveBeenSent")), localized(QStringLiteral("SendAgain")), [self] {
            if (self)
                self->mailDocument(true);
        });
        return;
    }
    AlertController* alert = documenttexts::retryAlert(QStringLiteral("Error"), QStringLiteral("The email could not be sent!"), [self] {
        if (self)
            self->mailDocument();
    });
    // The reason goes on a line of its own below the alert's localised message.
    alert->setMessage(alert->message() + QLatin1Char('\n') + sendonce::reasonOf(outcome));
    present(alert, true);
}
