// The customer editors' privacy: the consent screen at save, the signature pad, the batch of
// privacy reports made with the signature, and printing or e-mailing them.
#include "customers/ContactEditorViewController.h"
#include "customers/ScreenPush.h"

#include "customers/SignatureText.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/NavigationController.h"
#include "platform/Switch.h"
#include "records/AuthorizationRecords.h"
#include "records/DeviceSettings.h"
#include "records/SalesDocumentRecords.h"
#include "records/StoreSetupRecords.h"
#include "records/Transforms.h"
#include "ui/ScreenHelpers.h"
#include "ui/SendOnce.h"

#include <QLineEdit>
#include <QTimer>

namespace {
// The store setup writes this text where a consent has no report. hasPrivacyReportTypes and
// requestPrivacyReports both compare against it, so the value must match the setup's exactly, case
// included.
const QString kNoReport = QStringLiteral("None");
// Used twice after a sent e-mail: as 1.5 seconds for the notice (1500 / 1000.0, since whole-number
// division would give 1) and as 1500 ms for the wait before the next step.
constexpr int kEmailNoticeMs = 1500;
}

// ---- The consent screen ------------------------------------------------------------------------

void ContactEditorViewController::openConsentScreen()
{
    // Reached from afterValidation, which has already cleared `saving`. The editor is the
    // delegate, so the signed request comes back through authorizationSaved, and that is where the
    // save starts again.
    auto request = std::make_shared<AuthorizationRequest>();
    request->reason = QStringLiteral("Privacy - ") + firstName->text() + QLatin1Char(' ') + lastName->text();
    auto* consent = new AuthorizationDetailViewController;
    consent->authorizationRequest = request;
    consent->delegate = this;
    pushOnNavigation(this, consent);
}

// Copies the signed consents into the editor's switches and takes up the save that the consent
// screen interrupted. The signature is kept in `signatureImage`, so the later reports step can use
// it without opening the pad.
void ContactEditorViewController::authorizationSaved(std::shared_ptr<AuthorizationRequest> request)
{
    if (!request)
        return;
    signatureImage = request->signatureImage;
    // A consent without an answer counts as not given: the switch goes off.
    authSensitiveData->setOn(request->AuthSensitiveData.value_or(false));
    authMarketingAnalysis->setOn(request->AuthMarketingAnalysis.value_or(false));
    authMarketingNotification->setOn(request->AuthMarketingNotifications.value_or(false));
    authThirdPartyAnalysis->setOn(request->AuthThirdPartiesAnalysis.value_or(false));
    // Both flags are set whatever the answers were, so the reports step after the save asks for
    // the reports of all four consents. They must be set before saveContact, whose after-save
    // steps read them.
    isMarketingAgreementChanged = true;
    isSensitiveDataChanged = true;
    // Back on the editor first (the consent screen and the pad close), so that the save and its
    // after-save steps show their alerts on it.
    if (NavigationController* navigation = navigationController(); navigation && navigation->topViewController() != this)
        navigation->popToViewController(this, true);
    // A save already under way carries the consents just given.
    if (!saving)
        saveContact();
}

// ---- The step "reports" and the signature ------------------------------------------------------

bool ContactEditorViewController::hasPrivacyReportTypes() const
{
    // The local pointer keeps the setup alive while the loop below holds addresses of its fields.
    const std::shared_ptr<StoreSetup_Result> setup = storeSetup();
    for (const QString* type : {&setup->authSensitiveDataReportType, &setup->authMarketingNotificationsReportType,
                                &setup->authMarketingAnalysisReportType, &setup->authThirdPartiesAnalysisReportType}) {
        if (*type != kNoReport)
            return true;
    }
    return false;
}

// One step of the after-save chain, started by runStep. It finishes by calling runNextJob,
// directly or at the end of the batch, printing or mailing; until that call the remaining jobs and
// endOfSave wait.
void ContactEditorViewController::runReportsStep()
{
    if (!(isMarketingAgreementChanged || isSensitiveDataChanged) || !hasPrivacyReportTypes()) {
        runNextJob();
        return;
    }
    // An image left by the consent screen or an earlier signing is used again; the pad opens only
    // when there is none or it is null.
    if (signatureImage && !signatureImage->isNull())
        requestPrivacyReports();
    else
        openSignaturePad();
}

void ContactEditorViewController::openSignaturePad()
{
    auto* pad = new SignatureWriterViewController;
    pad->delegate = this;
    pushOnNavigation(this, pad);
}

// Second way into the batch, after the pad. The image must be stored before the requests are made,
// since requestPrivacyReport reads it from the member.
void ContactEditorViewController::signatureCaptured(const QImage& image, const QByteArray&)
{
    signatureImage = image;
    requestPrivacyReports();
    NavigationController* navigation = navigationController();
    // The pad is popped only while it is on top, so that another screen is not closed in its
    // place.
    if (navigation && qobject_cast<SignatureWriterViewController*>(navigation->topViewController()))
        navigation->popViewController(true);
}

// ---- The batch --------------------------------------------------------------------------------------

void ContactEditorViewController::requestPrivacyReports()
{
    // Builds the list of report types, resets the results and sends one request per type. One flag
    // covers the sensitive data consent, the other the three remaining ones. With SNS for the
    // first, MRK for the other three and both flags set, the list is SNS, MRK: two requests, not
    // four.
    const std::shared_ptr<StoreSetup_Result> setup = storeSetup();
    const struct
    {
        const QString& type;
        bool changed;
    } consents[] = {
        {setup->authSensitiveDataReportType, isSensitiveDataChanged},
        {setup->authMarketingAnalysisReportType, isMarketingAgreementChanged},
        {setup->authMarketingNotificationsReportType, isMarketingAgreementChanged},
        {setup->authThirdPartiesAnalysisReportType, isMarketingAgreementChanged},
    };
    reportsType.clear();
    // "None" names no report and is never asked for.
    for (const auto& consent : consents) {
        if (consent.changed && !consent.type.isEmpty() && consent.type != kNoReport && !reportsType.contains(consent.type))
            reportsType.append(consent.type);
    }
    pdfReports.clear();
    reportDocuments_.clear();
    finishedReports = 0;
    // The number taken here marks this batch; a reply carrying an older number no longer moves the
    // count.
    const quint64 batch = ++reportBatch_;
    if (reportsType.isEmpty()) {
        runNextJob();
        return;
    }
    QPointer<ContactEditorViewController> self(this);
    // The loop walks its own copy, so a change to `reportsType` during the requests cannot disturb
    // it.
    const QStringList codes = reportsType;
    for (const QString& code : codes) {
        requestPrivacyReport(code, [self, batch] {
            if (!self || self->reportBatch_ != batch)
                return;
            // Failed reports count too. The list is complete before the first request goes out, so
            // with two types the first reply makes the count 1 and the second makes it 2 and opens
            // the choice, once.
            if (++self->finishedReports == self->reportsType.size())
                self->showPrivacyReportChoice();
        });
    }
}

// Asks for one report and calls `finished` once its reply is handled, whether a document came, an
// error was shown or nothing could be sent. Skipping that call on some path would leave the batch
// short of its count and the after-save chain waiting.
void ContactEditorViewController::requestPrivacyReport(const QString& reportType, std::function<void()> finished)
{
    QPointer<ContactEditorViewController> self(this);
    const QString titleKey = reportFailureTitleKey();
    const auto handle = [self, reportType, titleKey, finished](std::shared_ptr<ReportResult> result) {
        if (!self)
            return;
        const ReportResult reply = result ? *result : ReportResult();
        if (reply.resultCode != 0) {
            auto* alert = new AlertController(localized(titleKey), localized(reply.errorMessage));
            alert->addAction(Util::kOkTitle, AlertAction::Style::Default);
            self->present(alert, true);
        } else if (const std::optional<QByteArray> document = strictBase64(reply.document)) {
            // A document that does not decode adds nothing to print or to mail.
            self->reportDataPdf = *document;
            // Kept twice: `pdfReports` holds the documents in order of arrival for printing,
            // `reportDocuments_` holds them by type so that the mail can name its attachments.
            self->pdfReports.append(*document);
            self->reportDocuments_.insert(reportType, *document);
        }
        finished();
    };
    const std::optional<qint64> store = DeviceSettings::storeId();
    const QUuid customer(contact->ContactId);
    // A ContactId that is not a valid UUID gives a null QUuid and ends here as well. The zero
    // timer runs `handle` from the event loop, after the caller has finished, so signatureCaptured
    // has already asked for the pad to close when the alert appears.
    if (!store || customer.isNull()) {
        // Nothing that names the store or the customer: not sent, told as a refusal.
        QTimer::singleShot(0, this, [handle] { handle(nullptr); });
        return;
    }
    auto request = DataReportRequest::init();
    request->storeId = *store;
    request->reportType = reportType;
    request->contactId = customer;
    request->signature = privacySignatureText(signatureImage.value_or(QImage()));
    request->signatureImage = signatureImage.value_or(QImage());
    StateController::shared().getDataReport(request, handle);
}

void ContactEditorViewController::showPrivacyReportChoice()
{
    auto* choice = new AlertController(localized(QStringLiteral("Privacy Report")), QString(), AlertController::Style::Alert);
    QPointer<ContactEditorViewController> self(this);
    // An e-mail only with a report to attach: without one it would say nothing.
    if (contact->Email && !contact->Email->isEmpty() && !reportDocuments_.isEmpty()) {
        choice->addAction(localized(QStringLiteral("Send by email")), AlertAction::Style::Default, [self] {
            if (self)
                self->emailPrivacyReports();
        });
    }
    // Offered even when no document came; printPrivacyReports then simply goes on with the next
    // step.
    choice->addAction(localized(QStringLiteral("Print")), AlertAction::Style::Default, [self] {
        if (self)
            self->printPrivacyReports();
    });
    present(choice, true);
}

void ContactEditorViewController::printPrivacyReports()
{
    if (pdfReports.isEmpty()) {
        runNextJob();
        return;
    }
    Report report;
    report.jobName = QStringLiteral("Reports");
    QPointer<ContactEditorViewController> self(this);
    // The chain goes on whatever the print dialog reports, so a cancelled print does not hold up
    // the remaining steps.
    report.presentPrintItems(pdfReports, [self](bool) {
        if (self)
            self->runNextJob();
    });
}

void ContactEditorViewController::emailPrivacyReports(bool again)
{
    QList<std::shared_ptr<EmailAttachment>> attachments;
    // Follows the order of `reportsType`, not the order in which the replies arrived.
    for (const QString& code : std::as_const(reportsType)) {
        auto attachment = std::make_shared<EmailAttachment>();
        if (const std::optional<QByteArray> document = reportDocument(code))
            attachment->document = base64Lines(*document);
        else
            continue; // a report that did not come is not mailed
        if (code == QLatin1String("MRK"))
            attachment->name = localized(QStringLiteral("Privacy Report")) + QStringLiteral(".pdf");
        else if (code == QLatin1String("SNS"))
            attachment->name = localized(QStringLiteral("Sensitive Data Report")) + QStringLiteral(".pdf");
        attachments.append(attachment);
    }
    if (attachments.isEmpty()) {
        // No report came: there is nothing to send.
        runNextJob();
        return;
    }
    auto request = EmailRequest::init(contact->Email.value_or(QString()), QStringLiteral("EMAIL_PRV"), attachments);
    QPointer<ContactEditorViewController> self(this);
    const auto next = [self] {
        if (self)
            self->runNextJob();
    };
    // The key joins the template and the customer's id, so a retry for the same customer carries
    // the same key.
    const sendonce::Write mail = sendonce::mail(QStringLiteral("EMAIL_PRV/") + contact->ContactId, request, this);
    const auto told = [self, next](const WriteOutcome& outcome) {
        if (!self)
            return;
        if (outcome.isDone()) {
            Util::showAutoDismissAlert(self, localized(QStringLiteral("The email was sent successfully!")),
                                       kEmailNoticeMs / 1000.0);
            // The next step waits as long as the notice is shown, so that its own alerts do not
            // meet it. With the editor as context, the timer is dropped if the editor is destroyed
            // first.
            QTimer::singleShot(kEmailNoticeMs, self, next);
            return;
        }
        if (outcome.kind == WriteOutcome::Kind::Lost) {
            // It may have gone: sent again only by the staff's choice.
            sendonce::tellLost(self, localized(QStringLiteral("EmailMayHaveBeenSent")), localized(QStringLiteral("SendAgain")),
                               [self] {
                                   if (self)
                                       self->emailPrivacyReports(true);
                               },
                               next);
            return;
        }
        auto* failure = new AlertController(localized(QStringLiteral("Error")), localized(QStringLiteral("The email could not be sent!"))
                                                                                   + QLatin1Char('\n') + sendonce::reasonOf(outcome));
        // Retry builds the mail afresh and sends it the ordinary way, without `again`, which is
        // kept for a lost outcome.
        failure->addAction(localized(QStringLiteral("Retry")), AlertAction::Style::Default, [self] {
            if (self)
                self->emailPrivacyReports();
        });
        // Giving up the mail still runs the remaining after-save steps; the customer is already
        // saved by now.
        failure->addAction(localized(QStringLiteral("Cancel")), AlertAction::Style::Destructive, next);
        self->present(failure, true);
    };
    // Not taken while the mail is out or its question open: that one's outcome goes on.
    if (again)
        sendonce::sendAgain(mail, told);
    else
        sendonce::send(mail, told, next);
}
