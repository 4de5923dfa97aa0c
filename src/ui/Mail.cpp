/*
 * Collects the parts of a message, copies them into a mail composer at presentation time, and
 * supplies the alert for when mail cannot be sent. Fields changed after presentComposer() do not
 * reach the composer.
 */
#include "ui/Mail.h"

#include "platform/AlertController.h"
#include "platform/Localization.h"
#include "platform/MailComposer.h"
#include "platform/ViewController.h"
#include "ui/ScreenHelpers.h"

Mail::Mail() : mailComposeVC(new MailComposer) { }

Mail::~Mail()
{
    // A composer never presented is still ours.
    if (mailComposeVC && !mailComposeVC->isPresented())
        delete mailComposeVC.data();
}

void Mail::presentComposer()
{
    if (!mailComposeVC)
        return;
    MailComposer* composer = mailComposeVC;
    composer->setNavigationDelegate(viewController.data());
    // A cross-cast: it yields null when the screen does not implement MailComposeDelegate, or when
    // there is no screen.
    composer->setMailComposeDelegate(dynamic_cast<MailComposeDelegate*>(viewController.data()));
    // An unset address or subject leaves the composer's own value alone; one set to an empty
    // string is still passed on.
    if (email)
        composer->setToRecipients({*email});
    if (subject)
        composer->setSubject(*subject);
    for (const MailAttachment& attachment : mailAttachments)
        composer->addAttachmentData(attachment.attachment, attachment.attachmentType, attachment.attachmentName);
    // Plain text unless the caller asked for HTML.
    composer->setMessageBody(message, isHTMLMessage.value_or(false));
    if (viewController)
        composer->present(viewController);
}

void showMailUnavailableAlert(ViewController* screen)
{
    auto* alert = new AlertController(
        localized(QStringLiteral("Could Not Send Email")),
        localized(QStringLiteral("Your device could not send e-mail.  Please check e-mail configuration and try again.")));
    alert->addAction(Util::kOkTitle, AlertAction::Style::Default);
    // Without a screen nothing would take the alert over, so it is deleted here.
    if (screen)
        screen->present(alert, true);
    else
        delete alert;
}
