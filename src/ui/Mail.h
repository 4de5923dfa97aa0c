#pragma once
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class MailComposer;
class ViewController;

// Prepares a message in the mail composer and presents it on a screen. Made per use: fill the
// fields, then presentComposer(). The presenting screen should be the composer's
// MailComposeDelegate, which dismisses the composer when the user is done.
class Mail
{
public:
    struct MailAttachment
    {
        QByteArray attachment;
        QString attachmentType;
        QString attachmentName;
    };

    Mail();
    ~Mail();
    Mail(const Mail&) = delete;
    Mail& operator=(const Mail&) = delete;

    QPointer<MailComposer> mailComposeVC;
    QPointer<ViewController> viewController;
    std::optional<QString> email;
    std::optional<QString> subject;
    QString message;
    // HTML when true; plain text when false or never set.
    std::optional<bool> isHTMLMessage;
    QList<MailAttachment> mailAttachments;

    // Fills the composer from the fields and presents it on viewController (nothing is shown
    // without one).
    void presentComposer();
};

// "Could Not Send Email" with one "OK", on `screen`: the device has no mail client set up.
void showMailUnavailableAlert(ViewController* screen);
